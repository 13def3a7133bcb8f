// The glfdb verb import-jet: a genuine Jet file into a new database of this
// engine, with one line per table saying what was read, written and lost.
#include <ostream>

#include "jet/import.h"
#include "tools/verbs.h"

namespace glf::jet {
namespace {

int ImportJet(const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err) {
  if (args.size() != 2 && args.size() != 4)
    throw tools::UsageError("bad arguments");
  ImportOptions options;
  if (args.size() == 4) {
    if (args[2] != "--format")
      throw tools::UsageError("unknown option " + args[2]);
    if (args[3] != "16" && args[3] != "32")
      throw tools::UsageError("the format is 16 or 32");
    options.format = args[3] == "16" ? 16 : 32;
  }
  ImportReport report = ImportJetFile(args[0], args[1], options);
  out << "format\t" << report.format << '\n' << FormatImportReport(report);
  if (report.Complete()) return 0;
  err << "Not every row and value could be carried over unchanged (see the "
         "notes above); '"
      << args[1] << "' holds everything that could be read.\n";
  return 1;
}

const tools::VerbRegistration kImportJet{"import-jet",
                                         "SRC DST [--format 16|32]", ImportJet};

}  // namespace
}  // namespace glf::jet
