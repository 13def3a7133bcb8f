// The automatic repair run. Steps:
//   1. For each position of the repair mask holding "1" (gearloft, mgmtdata,
//      shopdata, w_orders): log the start line, select the database's option
//      and run the repair command.
//   2. Test all four databases (TestDatabases) and log the success line of
//      every requested database that passed.
//   3. All four usable: say so, start the main application (data folder +
//      short name + ".exe", no arguments, no shell) and end the process.
//      Otherwise: log the failure line of every database that failed, beep,
//      show the restore message and enable Exit.
#include <array>

#include "platform/process.h"
#include "repair/repair_commands.h"
#include "shell/guard.h"

namespace glf::repair {

using schema::Kind;
using shell::MsgButtons;
using shell::MsgIcon;

namespace {

// Character i of the repair mask and of the status string is kMask[i].
constexpr const std::array<Kind, 4>& kMask = schema::kAllKinds;

}  // namespace

std::string RepairCommands::TestDatabases() {
  std::string status = "0000";
  for (std::size_t i = 0; i < kMask.size(); ++i) {
    const schema::DatabaseFacts& facts = schema::FactsOf(kMask[i]);
    const std::string path = form_.DataPath(facts.file);
    const bool ok = shell::Try([&] {
      engine::ScopedDatabase db(form_.engine().OpenDatabase(path));
      auto rs =
          db->OpenRecordset(facts.testQuery, engine::RecordsetType::Dynaset);
      rs->Close();
    });
    if (!ok) status[i] = '1';
  }
  return status;
}

shell::AutoRunOutcome RepairCommands::AutoRepair() {
  shell::MainForm& f = form_;
  const std::string& line = f.run.CommandLine;
  auto requested = [&](std::size_t i) {
    return i < line.size() && line[i] == '1';
  };

  f.Pause(0.5f);
  // A database the repair command could not repair (in use, compaction or
  // rename failed) is not reported as repaired even when it still opens.
  std::string unrepaired = "0000";
  for (std::size_t i = 0; i < kMask.size(); ++i) {
    if (!requested(i)) continue;
    f.AutoLog("Beginning repair of " +
              std::string(schema::FactsOf(kMask[i]).file) + " ...");
    f.SelectOption(shell::OptionOf(kMask[i]));
    f.cmdRepair_Click();
    if (LastRepairFailed()) unrepaired[i] = '1';
  }
  f.Pause(1.0f);
  std::string status = TestDatabases();
  for (std::size_t i = 0; i < kMask.size(); ++i) {
    if (unrepaired[i] == '1') status[i] = '1';
  }
  for (std::size_t i = 0; i < kMask.size(); ++i) {
    if (requested(i) && status[i] == '0') {
      f.AutoLog(std::string(schema::FactsOf(kMask[i]).file) +
                " repaired successfully");
    }
  }
  f.Pause(0.3f);

  if (status == "0000") {
    f.ui().MessageBox("Repairs successful.  " + f.run.DisplayName +
                          " system will now be re-started.",
                      MsgIcon::Information, MsgButtons::OK,
                      shell::kDefaultTitle);
    platform::StartProgram(f.DataPath(f.run.ShortName + ".exe"), {},
                           platform::WindowStyle::Normal);
    f.End(0);
  }
  for (std::size_t i = 0; i < kMask.size(); ++i) {
    if (status[i] == '1') {
      f.AutoLog("Unable to repair " +
                std::string(schema::FactsOf(kMask[i]).file));
    }
  }
  f.DoEvents();
  f.ui().Beep();
  f.ui().MessageBox(
      "One or more of the databases could not be repaired.  You should "
      "restore from your most recent backup.  For additional help, contact "
      "Quarlend Software technical support.  Click the Exit button to exit "
      "this utility.",
      MsgIcon::Critical, MsgButtons::OK, shell::kDefaultTitle);
  f.form.Command1.Enabled = true;
  f.ui().FormChanged();
  return shell::AutoRunOutcome::Failed;
}

}  // namespace glf::repair
