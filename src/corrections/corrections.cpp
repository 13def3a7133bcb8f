/*
 * The constructors differ only in which RepairRun the chain and its ledger count in.
 */
#include "corrections/corrections.h"

namespace glf::corrections {

Corrections::Corrections(shell::MainForm& form, repair::RepairRun& run)
    : form_(form), run_(run), ledger_(form, run) {}

// ownRun_ is declared before run_ and ledger_, so it exists before they bind to it.
Corrections::Corrections(shell::MainForm& form)
    : form_(form), run_(ownRun_), ledger_(form, ownRun_) {}

}  // namespace glf::corrections
