// The state one repair command shares with the data corrections it runs.
// The repair command resets it when it starts and hands it to every
// correction hook (repair::CorrectionHooks); the corrections read the Other
// database's name from it and add what they corrected to its count.
#pragma once

#include <cstdint>
#include <string>

namespace glf::repair {

struct RepairRun {
  // The Other database being repaired: txtOther's trimmed text, or the
  // archive of an archive pass (a name of the working folder).
  std::string OtherDbName;
  // Corrections made by this repair command; 64-bit, so no shop can
  // overflow it. The command reports it in the error log when it ends.
  std::int64_t NullFixCount = 0;
  // Set when the change ledger of the corrections could not be written and
  // that was reported in the error log, so a ledger that cannot be written
  // is reported once per repair command.
  bool LedgerFailureReported = false;
};

}  // namespace glf::repair
