#include "corrections/corrections.h"

namespace glf::corrections {

Corrections::Corrections(shell::MainForm& form) : form_(form), ledger_(form) {}

}  // namespace glf::corrections
