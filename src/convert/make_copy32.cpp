// frmMakeCopy32: the window's load handler, the status panel, the template
// copy, the 32-bit copier and the database conversion run by Go. The archive
// conversion is in convert_arcs.cpp.
//
// The database conversion, run by Go:
//   1. the format code emptied, the failure flag cleared, each database's
//      present format noted;
//   2. for database 1, 2, 3, 4 (structure update: 1 and 4): status text,
//      template copy, records copied, old file aside, work file in;
//   3. "DBF*.*" cleaned up, the window hidden, the two messages;
//   4. the automatic panel; each converted database repaired, then tested;
//   5. the success lines, or the failure line; the panel hidden, the window
//      closed.
#include "convert/make_copy32.h"

#include "convert/convert_commands.h"
#include "platform/files.h"
#include "schema/schema.h"
#include "shell/guard.h"

namespace glf::convert {

using shell::MsgAnswer;
using shell::MsgButtons;
using shell::MsgIcon;
using shell::Try;

namespace {

constexpr const char* kUpdatePrefix = "Update database structure";

}  // namespace

FrmMakeCopy32::FrmMakeCopy32(ConvertCommands& commands)
    : ConversionWindow(commands, "Convert to 32 bit database") {
  // A structure update's title is the caption from the start.
  if (!commands.updates.title.empty()) state.Caption = commands.updates.title;
}

bool FrmMakeCopy32::StructureUpdate() const {
  return commands_.updates.title.substr(0, 25) == kUpdatePrefix;
}

void FrmMakeCopy32::Load() {
  shell::MainForm& f = form();
  shell::Ui& ui = f.ui();
  if (!commands_.updates.title.empty()) state.Caption = commands_.updates.title;
  CenterForm();
  AskForBackup("Did you make a backup of your data?");
  ui.MessageBox("Click GO on the next window to start the conversion utility.",
                MsgIcon::Information, MsgButtons::OK, shell::kDefaultTitle);
}

void FrmMakeCopy32::RunUnattended() {
  if (commands_.unattended.archives) Pan32_Click();
  ConversionWindow::RunUnattended();
}

void FrmMakeCopy32::Pan32_Click() {
  Handle([&] {
    if (form().ui().MessageBox(
            "Do you want to convert all archive files to 32 bit?",
            MsgIcon::Question, MsgButtons::YesNo,
            shell::kDefaultTitle) != MsgAnswer::Yes) {
      return;
    }
    archiveMode_ = true;
    state.status.Caption = "Arc file 32 bit conversion";
    form().ui().FormChanged();
  });
}

void FrmMakeCopy32::Go() {
  if (archiveMode_) {
    ConvertArcs();
  } else {
    ConvertDatabases();
  }
}

void FrmMakeCopy32::FileAccessError(const std::string&) {
  shell::MainForm& f = form();
  f.ui().MessageBox("There has been a file access error.", MsgIcon::Exclamation,
                    MsgButtons::OK, shell::kDefaultTitle);
  Try([&] {
    f.AutoLog(
        "There has been an error repairing one of you data files restore from "
        "backup");
  });
}

void FrmMakeCopy32::CopyTemplate(schema::Kind kind,
                                 const std::string& workPath) {
  shell::MainForm& f = form();
  platform::CopyFile(f.fs(), f.DataPath(schema::TemplateFileName(kind)),
                     workPath);
  engine::ScopedDatabase db(f.engine().OpenDatabase(workPath));
  std::vector<std::string> names;
  for (const auto& t : db->ListTables()) {
    if (t.TableType != engine::kTableTypeTable) continue;
    if (!engine::IsCatalogTableName(t.Name)) names.push_back(t.Name);
  }
  tableNames_ = names;
  db->Close();
}

void FrmMakeCopy32::ClearNewDatabaseOfSampleData(const std::string& target) {
  shell::MainForm& f = form();
  engine::ScopedDatabase db(f.engine().OpenDatabase(target));
  // One transaction for all the deletes: one write to the disk, not one a
  // row.
  f.engine().BeginTrans();
  try {
    for (const std::string& table : tableNames_) {
      auto rs = db->OpenTable(table);
      while (!rs->Eof()) {
        rs->Delete();
        rs->MoveNext();
      }
      rs->Close();
    }
    f.engine().CommitTrans();
  } catch (...) {
    Try([&] { f.engine().Rollback(); });
    throw;
  }
}

bool FrmMakeCopy32::CopyRecords(const std::string& source,
                                const std::string& target,
                                const std::string& label) {
  CopyRun run;
  run.source = source;
  run.target = target;
  run.tables = tableNames_;
  run.statusFormat = " table to 32 bit ... ";
  run.abortOnOpen = true;
  run.prepare = [&] { ClearNewDatabaseOfSampleData(target); };
  return ConversionWindow::CopyRecords(run, label);
}

bool FrmMakeCopy32::ConvertDatabase(schema::Kind kind,
                                    const std::string& sourcePath) {
  shell::MainForm& f = form();
  const schema::DatabaseFacts& d = schema::FactsOf(kind);
  f.ui().SetWaitPointer(true);
  tableNames_.clear();
  ShowStatus(std::string("Converting ") + d.title + " to 32 bit ... ");
  ConversionItem item;
  item.label = d.label;
  item.database = d.label;
  item.source = sourcePath;
  item.work = WorkFile(WorkNumber(kind), 32);
  item.kind = kind;
  item.build = [&] { CopyTemplate(kind, f.DataPath(item.work)); };
  item.copy = [&] {
    return CopyRecords(item.source, f.DataPath(item.work), item.label);
  };
  const bool converted = ConvertItem(item, TargetDigit());
  f.ui().SetWaitPointer(false);
  return converted;
}

void FrmMakeCopy32::BeginDatabaseRun() {
  digits_ = commands_.ProbeFormats('0');
  recordDigits_ = true;
  form().run.FormatCode.clear();
  conversionFailed_ = false;
  onError = [this](const std::string& e) { FileAccessError(e); };
}

void FrmMakeCopy32::ConvertDatabases() {
  shell::MainForm& f = form();
  BeginDatabaseRun();

  std::vector<schema::Kind> handled;
  for (schema::Kind kind : kConversionOrder) {
    // A structure update converts only the databases whose structure
    // changes: gearloft and w_orders.
    if (StructureUpdate() && kind != schema::Kind::Gearloft &&
        kind != schema::Kind::WOrders)
      continue;
    handled.push_back(kind);
  }
  for (schema::Kind kind : handled)
    ConvertDatabase(kind, f.DataPath(schema::FactsOf(kind).label));

  CleanUpAndAnnounce();
  RepairDatabases(handled);
}

}  // namespace glf::convert
