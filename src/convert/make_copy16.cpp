// frmMakeCopy16: the load handler, the 16-bit copier and the conversion run
// by Go:
//   1. the format code emptied, each database's present format noted;
//   2. for database 1 to 4: status text, the builder's work file, records
//      copied, old file aside, work file in (errors: a message box);
//   3. "DBF*.*" cleaned up, the window hidden, the two messages;
//   4. from here errors are logged: cmdMileage hidden, the automatic panel,
//      each database repaired, then tested;
//   5. the success lines, or the failure line when any step failed; the
//      panel hidden, the window closed.
#include "convert/make_copy16.h"

#include "convert/convert_commands.h"
#include "schema/builder.h"
#include "shell/guard.h"

namespace glf::convert {

using shell::MsgAnswer;
using shell::MsgButtons;
using shell::MsgIcon;
using shell::Try;

FrmMakeCopy16::FrmMakeCopy16(ConvertCommands& commands)
    : ConversionWindow(commands, "Convert to 16 bit database") {}

void FrmMakeCopy16::Load() {
  shell::MainForm& f = form();
  shell::Ui& ui = f.ui();
  CenterForm();
  AskForBackup("Did you make a backup of your data???");
  ui.MessageBox("You must click GO on the next window that " + f.run.LineBreak +
                    "pops up to run the conversion utility.",
                MsgIcon::None, MsgButtons::OK, shell::kDefaultTitle);
}

bool FrmMakeCopy16::CopyRecords(const std::string& source,
                                const std::string& target,
                                const std::string& label) {
  CopyRun run;
  run.source = source;
  run.target = target;
  run.tables = tableNames_;
  run.statusFormat = " table to 16 bit ... ";
  return ConversionWindow::CopyRecords(run, label);
}

void FrmMakeCopy16::Go() {
  shell::MainForm& f = form();
  shell::Ui& ui = f.ui();
  digits_ = commands_.ProbeFormats('1');
  recordDigits_ = true;
  f.run.FormatCode.clear();
  conversionFailed_ = false;
  onError = [&](const std::string&) {
    ui.MessageBox("There has been a file access error.", MsgIcon::Exclamation,
                  MsgButtons::OK, shell::kDefaultTitle);
  };

  for (schema::Kind kind : kConversionOrder) {
    const schema::DatabaseFacts& d = schema::FactsOf(kind);
    tableNames_.clear();
    ui.SetWaitPointer(true);
    ShowStatus(std::string("Converting ") + d.title + " to 16 bit ... ");
    ConversionItem item;
    item.label = d.label;
    item.database = d.label;
    item.source = f.DataPath(d.label);
    item.work = WorkFile(WorkNumber(kind), 16);
    item.kind = kind;
    item.build = [&] {
      schema::BuildContext ctx{f.engine(), f.run.DataFolder, tableNames_,
                               [&](const std::string& text) {
                                 ui.MessageBox(text, MsgIcon::None,
                                               MsgButtons::OK,
                                               shell::kDefaultTitle);
                               }};
      schema::BuildDatabase(kind, ctx, f.DataPath(item.work));
    };
    item.copy = [&] {
      return CopyRecords(item.source, f.DataPath(item.work), item.label);
    };
    ConvertItem(item, TargetDigit());
    ui.SetWaitPointer(false);
  }

  CleanUpAndAnnounce();

  // From here every error is logged; the failure flag keeps what the
  // conversion set.
  onError = [&](const std::string&) {
    Try([&] {
      f.AutoLog(
          "There has been an error repairing one of you data files restore "
          "from backup");
    });
  };
  f.form.cmdMileage.Visible = false;
  ui.FormChanged();
  RepairDatabases({kConversionOrder.begin(), kConversionOrder.end()});
}

}  // namespace glf::convert
