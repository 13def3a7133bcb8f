// Marketing-source verification, for callers outside the correction chain
// (the marketing-source structure update calls VerifySourceField).
//
// Both work on "gearloft.mdb" in the working folder through the form's
// engine, write their count and failure lines through the form's
// WriteErrorLog and their changes to the ledger "repair-changes.log" (see
// corrections.h and ledger.h for the exact behaviour). Neither raises, except
// ProgramEnded from a turn of the message loop.
#pragma once

#include "shell/main_form.h"

namespace glf::corrections {

// Mends missing and one-character source codes once the customer database
// has the marketing-source structure (field "Source" in its table "Ver").
void VerifySources(shell::MainForm& form);
// Pads every source code shorter than four characters with "~" (an empty
// one becomes "~~~0") and trims the blanks around every code.
void VerifySourceField(shell::MainForm& form);

}  // namespace glf::corrections
