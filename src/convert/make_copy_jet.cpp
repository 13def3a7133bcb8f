// The "Database from Jet" run (Go):
//   1. as the 32-bit run: the format code emptied, the failure flag cleared,
//      each database's present format noted;
//   2. for database 1, 2, 3, 4: a genuine Jet file imported into its
//      scratch file, then the 32-bit conversion's step (template copy,
//      records copied from the scratch file, old file aside, work file in),
//      the scratch file removed;
//   3. the same for every "*.arc" file of the data folder that is a genuine
//      Jet file, into the work-orders template;
//   4. "DBF*.*" cleaned up (scratch files a killed run left included), the
//      two messages;
//   5. each converted archive repaired, tested that it opens and yields its
//      orders, with its own line (RepairArchive); then the four databases
//      repaired and tested, their success lines or the failure line, the
//      window closed.
#include "convert/make_copy_jet.h"

#include "jet/file_kind.h"
#include "jet/import.h"
#include "platform/error.h"
#include "platform/files.h"
#include "shell/guard.h"
#include "shell/progress.h"

namespace glf::convert {

using shell::Try;

namespace {

std::string ScratchFile(int n) { return "DBF" + std::to_string(n) + "_JT.mdb"; }

// "<label>, table <T>: <n> rows read from the older engine's file, <n>
// lost (<notes>)."
std::string LossLine(const std::string& label, const jet::TableReport& t) {
  std::string line =
      label + ", table " + t.name + ": " + std::to_string(t.read) +
      " rows read from the older engine's file, " +
      (t.lost < 0 ? std::string("an unknown number") : std::to_string(t.lost)) +
      " lost";
  std::string notes;
  for (const std::string& n : t.notes) notes += (notes.empty() ? "" : "; ") + n;
  return line + (notes.empty() ? "." : " " + InParentheses(notes) + ".");
}

}  // namespace

FrmMakeCopyJet::FrmMakeCopyJet(ConvertCommands& commands)
    : FrmMakeCopy32(commands) {
  state.Caption = "Convert databases from Jet to 32 bit";
}

void FrmMakeCopyJet::RunUnattended() { ConversionWindow::RunUnattended(); }

std::string FrmMakeCopyJet::SourceOf(const std::string& label,
                                     const std::string& file,
                                     const std::string& scratch) {
  shell::MainForm& f = form();
  bool genuine = false;
  Try([&] { genuine = jet::IsGenuineJetFile(f.fs(), file); });
  if (!genuine) return file;
  ShowStatus("Reading " + label + " from Jet ... ");
  jet::ImportOptions options;
  options.progress = [&](const std::string&) { f.DoEvents(); };
  options.fs = &f.fs();
  jet::ImportReport report;
  std::string error;
  const bool imported = Try(
      [&] {
        if (platform::FileExists(f.fs(), scratch))
          platform::DeleteFile(f.fs(), scratch);
        shell::ProgressReporter progress(f.ui(), f.clock(),
                                         "Reading " + label + " from Jet");
        options.rows = progress.Callback();
        report = jet::ImportJetFile(file, scratch, options);
      },
      &error);
  if (!imported) {
    conversionFailed_ = true;
    if (onError) onError(error);
    Fail(label + " stays as it was: " + error);
    return {};
  }
  if (!report.catalogProblems.empty()) {
    std::string problems;
    for (const std::string& p : report.catalogProblems)
      problems += (problems.empty() ? "" : "; ") + p;
    Fail(label +
         ": the older engine's catalog could not be read whole, "
         "tables may be missing (" +
         problems + ").");
  }
  for (const jet::TableReport& t : report.tables) {
    if (t.lost != 0) {
      Fail(LossLine(label, t));
    } else if (t.valuesLost != 0 || t.valuesChanged != 0) {
      Try([&] { f.AutoLog(LossLine(label, t)); });
    }
  }
  return scratch;
}

void FrmMakeCopyJet::Go() {
  shell::MainForm& f = form();
  BeginDatabaseRun();
  // A genuine file is not of the 32-bit format of this engine, whatever the
  // record says: until it is converted, its digit is "0".
  for (schema::Kind kind : kConversionOrder) {
    Try([&] {
      if (jet::IsGenuineJetFile(f.fs(),
                                f.DataPath(schema::FactsOf(kind).label)))
        digits_[schema::Position(kind)] = '0';
    });
  }

  std::vector<schema::Kind> handled;
  for (schema::Kind kind : kConversionOrder) {
    handled.push_back(kind);
    const char* label = schema::FactsOf(kind).label;
    const std::string scratch = f.DataPath(ScratchFile(WorkNumber(kind)));
    const std::string source = SourceOf(label, f.DataPath(label), scratch);
    if (!source.empty()) ConvertDatabase(kind, source);
    Try([&] {
      if (platform::FileExists(f.fs(), scratch))
        platform::DeleteFile(f.fs(), scratch);
    });
  }

  std::vector<std::string> archives;
  Try([&] {
    for (const std::string& name :
         platform::FindFiles(f.fs(), f.run.DataFolder, "*.arc")) {
      if (jet::IsGenuineJetFile(f.fs(), f.DataPath(name)))
        archives.push_back(name);
    }
  });
  std::vector<std::string> converted;
  for (const std::string& name : archives) {
    const std::string scratch = f.DataPath(ScratchFile(5));
    const std::string source = SourceOf(name, f.DataPath(name), scratch);
    if (!source.empty() && ConvertArchive(name, source))
      converted.push_back(name);
    Try([&] {
      if (platform::FileExists(f.fs(), scratch))
        platform::DeleteFile(f.fs(), scratch);
    });
  }
  f.ui().SetWaitPointer(false);

  CleanUpAndAnnounce();
  // Each archive is tested after its repair as the archive run tests it.
  RepairArchives(converted);
  RepairDatabases(handled);
}

}  // namespace glf::convert
