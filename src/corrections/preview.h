// The preview of a repair: what the corrections of a repair would change,
// changing nothing.
//
// Each database the request names is copied, with the four databases the
// corrections also read, into a private folder outside the data folder
// (mode 0700 in $TMPDIR, else /tmp); there a main window of its own repairs
// and compacts each named copy with the repair command and runs its
// correction chain, as the repair would. Then the preview prints, on `out`:
//
//   ledger <tab> <line>         each line the repair would add to the
//                               change ledger, its database column naming
//                               the shop's file
//   error log <tab> <text>      each line it would add to the error log
//                               (count and failure lines, without caption
//                               and time)
//   salvage <tab> <database>    a damaged database that the repair would
//                               salvage; the lines are those of the
//                               salvaged copy
//   note <tab> <text>           anything else the repair would say
//   failed <tab> <database> <tab> <why>   a database that could not be
//                               previewed
//
// The shop's files, logs, ledger, data-format record and settings table are
// never written (a database is only read, under a shared lock, while it is
// copied), no program is started and the private folder is removed
// afterwards. With the same clock and random generator the lines equal
// those of the following repair, apart from their time and run; a repair
// draws random identifiers, so otherwise those differ.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/clock.h"
#include "platform/filesystem.h"

namespace glf::corrections {

struct PreviewRequest {
  std::string dataFolder;     // the shop's data folder, ending in '/'
  std::string workingFolder;  // where the ledger is, ending in '/'
  // A repair mask ("1111": gearloft, mgmtdata, shopdata, w_orders), or a
  // database name as for --repair (one of the four, another file, "*.arc").
  std::string mask;
  std::string name;
};

// Runs the preview; 0 when every named database was previewed, 1 when one
// could not be (missing, held exclusively, its copy or repair failed).
// `random` may be null (a generator seeded from the clock).
int RunPreview(const PreviewRequest& request, platform::Clock& clock,
               platform::Random* random, std::ostream& out,
               platform::FileSystem& fs = platform::PosixFileSystem());

}  // namespace glf::corrections
