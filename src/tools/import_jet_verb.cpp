// The glfdb verb import-jet: a genuine Jet file into a new database of this
// engine, with one line per table saying what was read, written and lost;
// with --kind, into the product's current structure of that kind through
// the record copier, whose lines follow.
#include <ostream>

#include "convert/import_kind.h"
#include "jet/import.h"
#include "platform/files.h"
#include "tools/verb_list.h"
#include "tools/verb_progress.h"
#include "tools/verbs.h"

namespace glf::tools {

// Takes a source file and a new file, followed by option pairs: --format 16 or 32, --kind and
// --template. An odd number of arguments or an unknown option is a usage error, as is --template
// without --kind.
int ImportJetVerb(const std::vector<std::string>& given, std::ostream& out,
                  std::ostream& err) {
  std::vector<std::string> args = given;
  VerbProgress progress(args, err);
  if (args.size() < 2 || args.size() % 2 != 0)
    throw UsageError("bad arguments");
  jet::ImportOptions options;
  std::string kindName, templatePath;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    const std::string& value = args[i + 1];
    if (args[i] == "--format") {
      if (value != "16" && value != "32")
        throw UsageError("the format is 16 or 32");
      options.format = value == "16" ? 16 : 32;
    } else if (args[i] == "--kind") {
      kindName = value;
    } else if (args[i] == "--template") {
      templatePath = value;
    } else {
      throw UsageError("unknown option " + args[i]);
    }
  }
  // The import's row progress starts here. For --kind, the copy step gets its own through the
  // lambda passed below.
  options.rows = progress.Start("Importing " + args[0]);
  if (kindName.empty()) {
    if (!templatePath.empty()) throw UsageError("--template goes with --kind");
    jet::ImportReport report = jet::ImportJetFile(args[0], args[1], options);
    out << "format\t" << report.format << '\n'
        << jet::FormatImportReport(report);
    // Exit code 0 requires a complete report. Otherwise the per-table notes are already on stdout,
    // stderr explains the partial result, and the exit code is 1.
    if (report.Complete()) return 0;
    if (!report.catalogProblems.empty())
      err << "The file's catalog could not be read whole (see the catalog "
             "line): tables of it may be missing from the new file.\n";
    err << "Not every row and value could be carried over unchanged (see the "
           "notes above); '"
        << args[1] << "' holds everything that could be read.\n";
    return 1;
  }
  schema::Kind kind;
  // The kind name is checked before ImportJetFileAs runs, so a bad name is rejected as misuse
  // before any file is read.
  if (!schema::ParseKind(kindName, &kind))
    throw UsageError(
        "the kind is gearloft, mgmtdata, shopdata or "
        "w_orders");
  // --kind always produces a 32-bit file. So --format 16 with it is a usage error, and the format
  // line below is always 32.
  if (options.format == 16) throw UsageError("--kind makes a 32-bit file");
  convert::KindImportReport report = convert::ImportJetFileAs(
      args[0], args[1], kind, templatePath, options, [&] {
        return progress.Start("Copying " + args[0] + " into the " + kindName +
                              " structure");
      });
  out << "format\t32\n" << jet::FormatImportReport(report.import);
  // Copy lines are labelled with the source's file name. Information lines come before failure
  // lines, and each is prefixed with "copy" and a tab.
  const std::string label = platform::FileNameOf(args[0]);
  for (const std::string& line : report.copy.InformationLines(label))
    out << "copy\t" << line << '\n';
  for (const std::string& line : report.copy.FailureLines(label))
    out << "copy\t" << line << '\n';
  if (report.Complete()) return 0;
  if (!report.import.catalogProblems.empty())
    err << "The file's catalog could not be read whole (see the catalog "
           "line): tables of it may be missing from the new file.\n";
  err << "Not every row could be carried over (see the lines above); '"
      << args[1] << "' holds everything that could be.\n";
  return 1;
}

}  // namespace glf::tools
