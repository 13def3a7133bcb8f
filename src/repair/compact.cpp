// The compaction with a backup copy. Steps for the selected target:
//   1. Complete a swap a killed run left half done; delete an old
//      "GLF-TEMP.MDB"; release the database's Data control.
//   2. Compact the database into "GLF-TEMP.MDB" (the engine verifies and
//      syncs the copy, or leaves none). A failure is reported and nothing
//      else happens: the database is untouched.
//   3. Settle the backup name (FreeBackupName), write the swap note.
//   4. Rename the database to its backup name; rename the compacted copy to
//      the database's name. When the second rename fails, the old file goes
//      back under its own name, so the database never goes missing.
//   5. Remove the swap note; run the corrections when the database's file is
//      there; report a failure (the backup message) or "Compacting complete.".
#include <cctype>
#include <cstdio>

#include "platform/files.h"
#include "repair/repair_commands.h"
#include "shell/guard.h"

namespace glf::repair {

using shell::Db;
using shell::MsgButtons;
using shell::MsgIcon;
using shell::Try;

namespace {

struct TargetInfo {
  const char* file;    // the file compacted, in the data folder
  const char* backup;  // the backup base name
};

// Indexed by Target.
constexpr TargetInfo kTargets[] = {
    {"Gearloft.MDB", "Gearloft.BAK"}, {"MgmtData.MDB", "MgmtData.BAK"},
    {"ShopData.MDB", "ShopData.BAK"}, {"W_Orders.MDB", "W_Orders.BAK"},
    {nullptr, "Other.BAK"},
};

std::string Lower(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return s;
}

// The first line of `text` and the rest.
std::pair<std::string, std::string> SplitLine(const std::string& text) {
  const auto end = text.find("\r\n");
  if (end == std::string::npos) return {text, ""};
  return {text.substr(0, end), text.substr(end + 2)};
}

}  // namespace

struct RepairCommands::Compaction {
  Target target;
  std::string name;     // the database's name relative to the data folder
  std::string path;     // its path
  std::string temp;     // GLF-TEMP.MDB's path
  std::string backup;   // the backup's name (data folder)
  bool failed = false;  // the failure flag
  std::string error;    // the most recent error's description
};

void RepairCommands::Step(SwapStep step) {
  if (onSwapStep) onSwapStep(step);
}

void RepairCommands::Compact() {
  shell::MainForm& f = form_;
  Target target;
  if (f.form.optOther.Value) {
    target = Target::Other;
  } else if (f.form.optGearloft.Value) {
    target = Target::Gearloft;
  } else if (f.form.optShopData.Value) {
    target = Target::ShopData;
  } else if (f.form.optWOrders.Value) {
    target = Target::WOrders;
  } else if (f.form.optMgmtData.Value) {
    target = Target::MgmtData;
  } else {
    f.ui().Beep();
    f.ui().MessageBox("No databases were selected for compacting.",
                      MsgIcon::Exclamation, MsgButtons::OK,
                      shell::kDefaultTitle);
    return;
  }
  CompactTarget(target);
}

void RepairCommands::ReportCompactFailure(Target target,
                                          const std::string& error) {
  shell::Ui& ui = form_.ui();
  ui.SetWaitPointer(false);
  ui.Beep();
  if (target != Target::Other && form_.AutomaticMode()) {
    Try([&] {
      form_.AutoLog("Unable to repair " +
                    Lower(kTargets[static_cast<int>(target)].file) + ". " +
                    error);
    });
    return;
  }
  ui.MessageBox(
      "An error occurred attempting to compact the database.  Possibly, there "
      "was insufficient room on your hard disk drive or another "
      "user/procedure already had the database file open.  The original "
      "database file remains intact.  Error: " +
          error,
      MsgIcon::Critical, MsgButtons::OK, shell::kDefaultTitle);
}

void RepairCommands::CompactTarget(Target target) {
  shell::MainForm& f = form_;
  const int index = static_cast<int>(target);
  Compaction c;
  c.target = target;
  c.name = target == Target::Other ? f.run.OtherDbName : kTargets[index].file;
  // An Other name given as a path into the data folder (the conversion's
  // archives when the working folder is elsewhere) names that file.
  if (target == Target::Other &&
      c.name.compare(0, f.run.DataFolder.size(), f.run.DataFolder) == 0) {
    c.name = c.name.substr(f.run.DataFolder.size());
  }
  c.path = f.DataPath(c.name);
  c.temp = f.DataPath(kTempName);

  f.ui().SetWaitPointer(true);
  RecoverInterruptedSwap();
  Try([&] { platform::DeleteFile(c.temp); });

  if (target != Target::Other) {
    c.failed |= !Try(
        [&] {
          engine::DataControl& control =
              f.DataControlOf(static_cast<Db>(index));
          control.Close();
          control.DatabaseName.clear();
        },
        &c.error);
  }
  c.failed |=
      !Try([&] { f.engine().CompactDatabase(c.path, c.temp); }, &c.error);
  if (c.failed) {
    repairFailed_ = true;
    ReportCompactFailure(target, c.error);
    return;
  }
  Step(SwapStep::Compacted);

  c.backup = FreeBackupName(kTargets[index].backup);
  Swap(c);
  if (c.failed) repairFailed_ = true;  // a rename failed

  if (platform::FileExists(c.path)) {
    const auto& correct = corrections.AfterCompaction[index];
    if (correct) c.failed |= !Try(correct, &c.error);
  }
  f.ui().SetWaitPointer(false);

  if (c.failed) {
    f.ui().Beep();
    if (f.AutomaticMode()) return;
    f.ui().MessageBox(
        "An error occurred attempting to backup the database file.  The "
        "previous backup file was in use or unable to be deleted.  The "
        "original file remains intact.  Try compacting later.  Error:" +
            c.error,
        MsgIcon::Exclamation, MsgButtons::OK, shell::kDefaultTitle);
    return;
  }
  if (!f.AutomaticMode() && !f.run.ArchivePass) {
    f.ui().MessageBox("Compacting complete.", MsgIcon::Information,
                      MsgButtons::OK, shell::kDefaultTitle);
  }
}

// The two renames. The note names the database and its backup, so that a
// run killed between the renames can be completed by the next one.
void RepairCommands::Swap(Compaction& c) {
  shell::MainForm& f = form_;
  const std::string backupPath = f.DataPath(c.backup);
  // The database keeps the exact name its file has ("gearloft.mdb").
  const std::string dbFile = platform::ResolvePath(c.path);
  const std::string note = f.DataPath(kSwapNote);
  Try([&] {
    platform::WriteTextFile(note, platform::FolderOf(c.name) +
                                      platform::FileNameOf(dbFile) + "\r\n" +
                                      c.backup + "\r\n");
  });
  Step(SwapStep::Noted);

  const bool aside =
      Try([&] { platform::RenameFile(dbFile, backupPath); }, &c.error);
  c.failed |= !aside;
  if (aside) Step(SwapStep::MovedAside);
  // When the old file could not be moved, its name is still taken: the
  // compacted copy stays as GLF-TEMP.MDB.
  if (aside || !platform::FileExists(dbFile)) {
    if (Try([&] { platform::RenameFile(c.temp, dbFile); }, &c.error)) {
      Step(SwapStep::Swapped);
    } else {
      c.failed = true;
      if (aside) Try([&] { platform::RenameFile(backupPath, dbFile); });
    }
  }
  if (platform::FileExists(dbFile)) Try([&] { platform::DeleteFile(note); });
  Step(SwapStep::Finished);
}

std::string RepairCommands::FreeBackupName(const std::string& name) {
  auto gone = [&](const std::string& candidate) {
    const std::string path = form_.DataPath(candidate);
    Try([&] { platform::DeleteFile(path); });
    bool exists = true;
    Try([&] { exists = platform::FileExists(path); });
    return !exists;
  };
  if (gone(name)) return name;
  const auto dot = name.find('.');
  const std::string stem =
      dot == std::string::npos ? name + "." : name.substr(0, dot + 1);
  std::string candidate;
  for (int counter = 0; counter <= 999; ++counter) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", counter);
    candidate = stem + digits;
    if (gone(candidate)) return candidate;
  }
  return candidate;
}

void RepairCommands::RecoverInterruptedSwap() {
  shell::MainForm& f = form_;
  const std::string note = f.DataPath(kSwapNote);
  Try([&] {
    if (!platform::FileExists(note)) return;
    const auto [name, rest] = SplitLine(platform::ReadTextFile(note));
    const std::string backup = SplitLine(rest).first;
    if (name.empty()) {
      platform::DeleteFile(note);
      return;
    }
    const std::string path = f.DataPath(name);
    const std::string temp = f.DataPath(kTempName);
    if (!platform::FileExists(path)) {
      if (platform::FileExists(temp)) {
        Try([&] { platform::RenameFile(temp, path); });
      } else if (!backup.empty() && platform::FileExists(f.DataPath(backup))) {
        Try([&] { platform::RenameFile(f.DataPath(backup), path); });
      }
    }
    if (platform::FileExists(path)) platform::DeleteFile(note);
  });
}

}  // namespace glf::repair
