// The checks and the recovery settings of the data folder's two swap notes.
#include "repair/swap_notes.h"

#include <cctype>

#include "platform/files.h"
#include "platform/names.h"
#include "repair/repair_commands.h"

namespace glf::repair {

// An empty code passes first; otherwise exactly four characters, each 0 or 1. "0110" passes; "012"
// and "01100" fail.
bool ValidFormatCode(const std::string& code) {
  if (code.empty()) return true;
  if (code.size() != 4) return false;
  for (char c : code)
    if (c != '0' && c != '1') return false;
  return true;
}

platform::SwapRecovery CompactionRecovery(const std::string& folder) {
  platform::SwapRecovery r;
  r.folder = folder;
  r.note = kSwapNote;
  r.defaultReplacement = kTempName;
  // The note is accepted only if its new file is the temporary name. On refusal, `why` gets the
  // reason.
  r.check = [](const platform::SwapNames& n, std::string* why) {
    if (!platform::NamesEqual(n.replacement, kTempName)) {
      *why = "its new file is not " + std::string(kTempName);
      return false;
    }
    // This refuses a database or backup that is the temporary file itself, a database equal to its
    // backup, or any field beyond the three names.
    if (platform::NamesEqual(n.database, kTempName) ||
        platform::NamesEqual(n.kept, kTempName) ||
        platform::NamesEqual(n.database, n.kept) || !n.extra.empty()) {
      *why = "its names are not a compaction's";
      return false;
    }
    return true;
  };
  return r;
}

// Unlike the compaction's recovery, this one sets no default replacement but does name a copy
// aside, and it has a finish step.
platform::SwapRecovery ConversionRecovery(
    const std::string& folder,
    std::function<void(const std::string& code)> record) {
  platform::SwapRecovery r;
  r.folder = folder;
  r.note = kConvertNote;
  r.copyAside = kConvertCopy;
  r.check = [](const platform::SwapNames& n, std::string* why) {
    if (!platform::MatchesPattern(n.replacement, "DBF*.*")) {
      *why = "its work file is not one of the conversion's";
      return false;
    }
    // The time-stamped name: ten digits before the name.
    bool stamped = n.kept.size() > 10;
    // At least eleven characters, the first ten digits: "0123456789x.mdb" passes, while
    // "0123456789" alone or "012345678x.mdb" fails.
    for (std::size_t i = 0; stamped && i < 10; ++i)
      stamped = std::isdigit(static_cast<unsigned char>(n.kept[i])) != 0;
    if (!stamped || platform::NamesEqual(n.database, n.replacement)) {
      *why = "its names are not a conversion's";
      return false;
    }
    // Exactly two codes are required because finish below indexes both of them.
    if (n.extra.size() != 2 || !ValidFormatCode(n.extra[0]) ||
        !ValidFormatCode(n.extra[1])) {
      *why = "its data-format codes are not valid";
      return false;
    }
    return true;
  };
  // Records extra[0] when the swap went through and extra[1] when it was undone. A null `record`
  // does nothing.
  r.finish = [record](const platform::SwapNames& n, bool swapped) {
    if (record) record(swapped ? n.extra[0] : n.extra[1]);
  };
  return r;
}

}  // namespace glf::repair
