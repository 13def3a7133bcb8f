// glfdb ledger: the change ledger of a shop's folder, for support staff.
//   ledger show DIR [filters]   the ledger as a table a person reads
//   ledger undo DIR (--run RUN | --since TIME) [filters] [--dry-run]
//               [--force]        puts back what the lines changed
// Filters: --run RUN, --since TIME, --database NAME, --table T. Both settle
// the journal's groups first (corrections/ledger_files.h); see
// corrections/undo.h for the undo and its exit status.
#include <ostream>

#include "corrections/undo.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"
#include "tools/verb_list.h"
#include "tools/verbs.h"

namespace glf::tools {

int LedgerVerb(const std::vector<std::string>& args, std::ostream& out,
               std::ostream&) {
  if (args.size() < 2 || (args[0] != "show" && args[0] != "undo"))
    throw UsageError("ledger needs show or undo and a folder");
  const bool undo = args[0] == "undo";
  corrections::UndoRequest request;
  request.folder = args[1];
  if (request.folder.back() != '/') request.folder += '/';
  if (request.folder.front() != '/')
    request.folder = platform::CurrentFolder() + request.folder;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= args.size() || args[i + 1].empty())
        throw UsageError(a + " needs a value");
      *into = args[++i];
    };
    if (a == "--run") {
      value(&request.run);
    } else if (a == "--since") {
      value(&request.since);
    } else if (a == "--database") {
      value(&request.database);
    } else if (a == "--table") {
      value(&request.table);
    } else if (undo && a == "--dry-run") {
      request.dryRun = true;
    } else if (undo && a == "--force") {
      request.force = true;
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  if (!request.run.empty() && !request.since.empty())
    throw UsageError("--run and --since exclude each other");
  if (undo && request.run.empty() && request.since.empty())
    throw UsageError("undo needs --run RUN or --since TIME");
  if (!platform::FolderExists(platform::PosixFileSystem(), request.folder))
    throw glf::Error("Path not found: '" + args[1] + "'.");
  if (!undo) {
    corrections::ShowLedger(request, out);
    return 0;
  }
  platform::SystemClock clock;
  return corrections::RunUndo(request, clock, out);
}

}  // namespace glf::tools
