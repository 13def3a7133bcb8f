// The repair command (cmdRepair). Steps:
//   1. Reset NullFixCount and ArchivePass, disable cmdClose (enabled again on
//      every way out), complete a swap a killed run left half done.
//   2. One of the four databases: the in-use test (another connection holds
//      it: report and stop); remove its stored queries when it was also the
//      last one repaired; the change ledger's groups of the database that a
//      stopped run left are settled; the engine's repair; restore its
//      standard queries; its follow-up correction.
//   3. Other: the same on txtOther's name with the work-orders query set, or,
//      for "*.arc", an archive pass that repairs and compacts every archive
//      of the working folder with the progress panel.
//   4. Completion: what the engine's repair salvaged of a damaged file, if
//      it set rows aside or lost any (a message box, or in automatic mode
//      and archive passes an activity-log line); "Repair complete."
//      (interactive), the compaction with its corrections, and the count of
//      corrected null fields in the error log.
// Every step but the in-use test goes on after an error.
#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "repair/repair_commands.h"
#include "repair/salvage_report.h"
#include "shell/guard.h"
#include "shell/progress.h"

namespace glf::repair {

using schema::Kind;
using shell::ControlId;
using shell::MsgButtons;
using shell::MsgIcon;
using shell::Try;

namespace {

// Enables cmdClose when the command leaves, however it leaves.
class CloseButtonGuard {
 public:
  explicit CloseButtonGuard(shell::MainForm& form) : form_(form) {
    form_.form.cmdClose.Enabled = false;
    form_.ui().FormChanged();
  }
  ~CloseButtonGuard() {
    form_.form.cmdClose.Enabled = true;
    form_.ui().FormChanged();
  }
  CloseButtonGuard(const CloseButtonGuard&) = delete;
  CloseButtonGuard& operator=(const CloseButtonGuard&) = delete;

 private:
  shell::MainForm& form_;
};

// The four databases in the order the command looks at their options.
constexpr std::array<Kind, 4> kOptionOrder = {Kind::Gearloft, Kind::ShopData,
                                              Kind::WOrders, Kind::MgmtData};

}  // namespace

RepairCommands::RepairCommands(shell::MainForm& form) : form_(form) {}

std::string RepairCommands::OtherPath(const std::string& name) const {
  if (!name.empty() && name.front() == '/') return name;
  return form_.WorkPath(name);
}

bool RepairCommands::DatabaseInUse(Kind kind) {
  // The check looks at the lock file rather than opening the database: a
  // damaged file cannot be opened, yet it is exactly what needs repair, and
  // a shared open would not notice another shared holder.
  engine::DataControl& control = form_.DataControlOf(kind);
  Try([&] { control.Close(); });
  control.DatabaseName.clear();
  return platform::IsDatabaseInUse(form_.fs(),
                                   form_.DataPath(schema::FactsOf(kind).file));
}

void RepairCommands::cmdRepair_Click() {
  shell::Ui& ui = form_.ui();
  run = RepairRun();
  archivePass_ = false;
  repairFailed_ = false;
  CloseButtonGuard closeGuard(form_);
  RecoverInterruptedSwap();

  if (form_.form.optOther.Value) {
    run.OtherDbName = base::TrimSpaces(form_.form.txtOther.Text);
    if (run.OtherDbName.empty()) {
      Failed("No database name was entered.", false);
      ui.Beep();
      ui.MessageBox(
          "Enter the database name of the other database to be "
          "repaired/compacted.",
          MsgIcon::Information, MsgButtons::OK, shell::kDefaultTitle);
      form_.FocusControl(ControlId::txtOther);
      return;
    }
    ui.SetWaitPointer(true);
    if (base::AsciiLower(form_.form.txtOther.Text) == "*.arc") {
      ArchivePass();
      return;
    }
    if (LeftAloneForCaseTwins(OtherPath(run.OtherDbName), true)) {
      ui.SetWaitPointer(false);
      return;
    }
    RepairOther();
    FinishRepair();
    return;
  }

  const auto selected = std::find_if(
      kOptionOrder.begin(), kOptionOrder.end(),
      [&](Kind kind) { return form_.Option(shell::OptionOf(kind)).Value; });
  if (selected == kOptionOrder.end()) {
    Failed("No databases were selected for repair.", false);
    ui.Beep();
    ui.MessageBox("No databases were selected for repair.",
                  MsgIcon::Exclamation, MsgButtons::OK, shell::kDefaultTitle);
    return;
  }
  const Kind kind = *selected;
  if (DatabaseInUse(kind)) {
    ReportInUse(kind);
    return;
  }
  if (LeftAloneForCaseTwins(form_.DataPath(schema::FactsOf(kind).file), false))
    return;
  RepairOne(kind);
  FinishRepair();
}

void RepairCommands::ReportInUse(Kind kind) {
  Failed("The database is currently in use.");
  form_.ui().Beep();
  if (form_.AutomaticMode()) {
    std::string error;
    if (!Try(
            [&] {
              form_.AutoLog("Unable to repair " +
                            std::string(schema::FactsOf(kind).file) +
                            ".  The database is currently in use.");
            },
            &error)) {
      Failed(error);
    }
    return;
  }
  form_.ui().MessageBox(
      "Unable to repair the database.  The database is currently in use.",
      MsgIcon::Exclamation, MsgButtons::OK, shell::kDefaultTitle);
}

void RepairCommands::Failed(const std::string& error, bool unrepaired) {
  if (unrepaired) repairFailed_ = true;
  form_.lastCommand.Fail(error);
}

void RepairCommands::RepairFile(const std::string& tag, const std::string& path,
                                const std::string& kind) {
  if (lastRepairedDb_ == tag) RemoveQueryDefs(path);
  engine::RepairReport report;
  std::string error;
  // A damaged file may be readable only once repaired: settled after too.
  if (corrections.SettleLedger) corrections.SettleLedger(run, path);
  const bool repaired = Try(
      [&] {
        shell::ProgressReporter progress(
            form_.ui(), form_.clock(),
            "Repairing " + platform::FileNameOf(path));
        report = form_.engine().RepairDatabase(path, progress.Callback());
      },
      &error);
  if (!repaired) {
    Failed(error, false);
  }
  if (corrections.SettleLedger) corrections.SettleLedger(run, path);
  salvageSummary_ = SalvageSummary(platform::FileNameOf(path), report);
  lastRepairedDb_ = tag;
  RestoreQueryDefs(kind, path);
}

void RepairCommands::ReportSalvage() {
  if (salvageSummary_.empty()) return;
  if (form_.AutomaticMode() || archivePass_) {
    Try([&] { form_.AutoLog(salvageSummary_); });
  } else {
    form_.ui().MessageBox(salvageSummary_, MsgIcon::Information, MsgButtons::OK,
                          shell::kDefaultTitle);
  }
  salvageSummary_.clear();
}

bool RepairCommands::LeftAloneForCaseTwins(const std::string& path,
                                           bool other) {
  const std::string name = platform::FileNameOf(path);
  const auto dot = name.rfind('.');
  const std::string base =
      dot == std::string::npos ? name : name.substr(0, dot);
  std::vector<std::string> patterns = {name + "*", base + ".???",
                                       std::string(kTempName) + "*", kSwapNote};
  if (other) patterns.push_back("Other.???");
  const auto [a, b] =
      platform::FindCaseTwins(form_.fs(), platform::FolderOf(path), patterns);
  if (a.empty()) return false;
  const std::string line = name + " was left alone: the names '" + a +
                           "' and '" + b +
                           "' in its folder differ only in case, so neither "
                           "can be taken for the other.";
  form_.WriteErrorLog(line);
  Failed(line);
  if (!form_.AutomaticMode() && !archivePass_) {
    form_.ui().Beep();
    form_.ui().MessageBox(line, MsgIcon::Exclamation, MsgButtons::OK,
                          shell::kDefaultTitle);
  }
  return true;
}

void RepairCommands::RepairOne(Kind kind) {
  const schema::DatabaseFacts& info = schema::FactsOf(kind);
  form_.ui().SetWaitPointer(true);
  RepairFile(info.tag, form_.DataPath(info.file), info.file);
  std::string error;
  if (kind == Kind::Gearloft && corrections.RepairRecomm &&
      !Try([&] { corrections.RepairRecomm(run); }, &error)) {
    Failed(error, false);
  }
  if (kind == Kind::ShopData && corrections.ResolveNullPrices &&
      !Try([&] { corrections.ResolveNullPrices(run); }, &error)) {
    Failed(error, false);
  }
  form_.ui().SetWaitPointer(false);
}

void RepairCommands::RepairOther() {
  const std::string name = run.OtherDbName;
  // An Other database has the work-orders structure and gets its queries.
  RepairFile(name, OtherPath(name), schema::FactsOf(Kind::WOrders).file);
  form_.ui().SetWaitPointer(false);
}

void RepairCommands::ArchivePass() {
  shell::MainFormState& f = form_.form;
  shell::Ui& ui = form_.ui();
  f.lstArcs.Clear();
  Try([&] {
    for (const std::string& name :
         platform::FindFiles(form_.fs(), form_.run.WorkingFolder, "*.arc")) {
      f.lstArcs.AddItem(name);
    }
  });
  if (f.lstArcs.ListCount() == 0) {
    Failed("No archive files found.", false);
    ui.Beep();
    ui.SetWaitPointer(false);
    ui.MessageBox("No archive files found.", MsgIcon::Exclamation,
                  MsgButtons::OK, shell::kDefaultTitle);
    return;
  }
  archivePass_ = true;
  f.panProgress.FloodPercent = 0;
  f.panProgress.Visible = true;
  ui.FormChanged();
  form_.DoEvents();

  const int count = f.lstArcs.ListCount();
  for (int i = 0; i < count; ++i) {
    run.OtherDbName = f.lstArcs.Items[static_cast<std::size_t>(i)];
    if (!LeftAloneForCaseTwins(OtherPath(run.OtherDbName), true)) {
      RepairFile(run.OtherDbName, OtherPath(run.OtherDbName),
                 schema::FactsOf(Kind::WOrders).file);
      ReportSalvage();
      Compact();
    }
    // The share done, rounded to the nearest percent (2 of 3 is 67).
    f.panProgress.FloodPercent = ((i + 1) * 200 + count) / (2 * count);
    ui.FormChanged();
    form_.DoEvents();
  }
  ui.SetWaitPointer(false);
  ui.MessageBox("Repair and compacting complete on all " +
                    std::to_string(count) + " archive files.",
                MsgIcon::Information, MsgButtons::OK, shell::kDefaultTitle);
  f.panProgress.Visible = false;
  ui.FormChanged();
}

void RepairCommands::FinishRepair() {
  ReportSalvage();
  if (!form_.AutomaticMode()) {
    form_.ui().MessageBox("Repair complete." + form_.run.LineBreak +
                              "Click Ok to begin compacting the database to "
                              "conserve disk space.",
                          MsgIcon::Information, MsgButtons::OK,
                          shell::kDefaultTitle);
  }
  Compact();
  if (run.NullFixCount > 0) {
    form_.WriteErrorLog(std::to_string(run.NullFixCount) +
                        " null fields corrected.");
  }
}

}  // namespace glf::repair
