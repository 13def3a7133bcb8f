// The archive conversion of frmMakeCopy32 (Go in archive mode). Steps:
//   1. list every "*.arc" file of the data folder (any case); none: say so
//      and close;
//   2. for each archive: status text, the work-orders template copied to
//      "DBF4_32.mdb", its records copied in, the archive aside under its
//      time-stamped name and the work file given its name, then the clean-up;
//   3. the message that repairs follow;
//   4. for each archive: RepairArchive (the automatic panel, the repair
//      command on it as an Other database, a test that it opens and yields
//      its orders, and its success or failure line);
//   5. "Process complete.", the panel hidden, the window closed.
// Every step works in the data folder (the list, the copies, the moves and
// the repairs), so they all find the same file. An archive run leaves the
// data-format record alone.
#include "convert/convert_commands.h"
#include "convert/make_copy32.h"
#include "platform/files.h"
#include "shell/guard.h"

namespace glf::convert {

using shell::MsgButtons;
using shell::MsgIcon;
using shell::Try;

namespace {

bool HasOuterBlank(const std::string& name) {
  return !name.empty() && (name.front() == ' ' || name.back() == ' ');
}

}  // namespace

void FrmMakeCopy32::ConvertArcs() {
  shell::MainForm& f = form();
  shell::Ui& ui = f.ui();
  recordDigits_ = false;

  List1.Clear();
  Try([&] {
    for (const std::string& name :
         platform::FindFiles(f.fs(), f.run.DataFolder, "*.arc")) {
      List1.AddItem(name);
    }
  });
  if (List1.ListCount() == 0) {
    ui.Beep();
    ui.MessageBox("There are no archive files to convert.",
                  MsgIcon::Information, MsgButtons::OK, shell::kDefaultTitle);
    Close();
    return;
  }

  conversionFailed_ = false;
  onError = [this](const std::string& e) { FileAccessError(e); };
  tableNames_.clear();
  ui.SetWaitPointer(true);
  ShowStatus("");

  for (const std::string& name : List1.Items) {
    ConvertArchive(name, f.DataPath(name));
    ui.SetWaitPointer(false);
    ShowStatus("File Clean Up.");
    FileCleanUp();
    ShowStatus("Data conversion complete.");
    Hide();
  }

  ui.MessageBox(
      "Data conversion complete.  A database repair will be performed on all "
      "archive databases.",
      MsgIcon::Question, MsgButtons::YesNo, shell::kDefaultTitle);

  RepairArchives(List1.Items);

  ui.MessageBox("Process complete.", MsgIcon::Information, MsgButtons::OK,
                shell::kDefaultTitle);
  f.form.panAuto.Visible = false;
  ui.FormChanged();
  Close();
}

bool FrmMakeCopy32::ConvertArchive(const std::string& name,
                                   const std::string& source) {
  shell::MainForm& f = form();
  ShowStatus("Converting " + name + " ... ");
  ConversionItem item;
  item.label = name;
  item.database = name;
  item.source = source;
  item.work = WorkFile(4, 32);
  item.build = [&] {
    CopyTemplate(schema::Kind::WOrders, f.DataPath(item.work));
  };
  item.copy = [&] {
    return CopyRecords(item.source, f.DataPath(item.work), item.label);
  };
  return ConvertItem(item, TargetDigit());
}

void FrmMakeCopy32::RepairArchives(const std::vector<std::string>& names) {
  shell::MainForm& f = form();
  const bool sameFolder = f.run.WorkingFolder == f.run.DataFolder;
  for (const std::string& name : names) {
    RepairArchive(name,
                  sameFolder && !HasOuterBlank(name) ? name : f.DataPath(name));
  }
}

}  // namespace glf::convert
