// The compaction with a backup copy. Steps for the selected target:
//   1. Take the lock of the folder's temporary file (GLF-TEMP.MDB's lock
//      file), waiting a bounded time while another run holds it; a run that
//      cannot get it reports the database as in use. Only the holder
//      completes a swap a killed run left half done, deletes an old
//      "GLF-TEMP.MDB" or writes a new one.
//   2. Release the database's Data control and take the database's own lock
//      exclusively: from here until the compacted copy is under the
//      database's name nobody can write to the file that becomes the backup.
//   3. Compact the database into "GLF-TEMP.MDB" (the engine verifies and
//      syncs the copy, or leaves none). A failure is reported and nothing
//      else happens: the database is untouched.
//   4. Settle the backup name (FreeBackupName) and write the swap note; the
//      swap never starts without its note on disk.
//   5. Rename the database to its backup name; rename the compacted copy to
//      the database's name. When the second rename fails, the old file goes
//      back under its own name, so the database never goes missing.
//   6. Remove the swap note, let go of both locks; run the corrections when
//      the database's file is there; report a failure (the backup message)
//      or "Compacting complete.".
#include <cerrno>
#include <cstdio>

#include "base/text.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "platform/swap.h"
#include "repair/repair_commands.h"
#include "repair/swap_notes.h"
#include "shell/guard.h"
#include "shell/progress.h"

namespace glf::repair {

using platform::DatabaseLock;
using platform::Links;
using schema::Kind;
using shell::MsgButtons;
using shell::MsgIcon;
using shell::Try;

namespace {

// The backup name of the Other database.
constexpr const char* kOtherBackup = "Other.BAK";

}  // namespace

struct RepairCommands::Compaction {
  Target target;
  std::string folder;  // the folder of the database, backup and temp file
  std::string path;    // the database's path
  std::string temp;    // GLF-TEMP.MDB's path in that folder
  std::string backup;  // the backup's name (in the folder)
  DatabaseLock tempLock;
  DatabaseLock dbLock;
  bool failed = false;  // the failure flag
  std::string error;    // the most recent error's description
};

platform::FileSystem& RepairCommands::Fs() {
  return form_.engine().fileSystem();
}

void RepairCommands::Step(SwapStep step) {
  if (onSwapStep) onSwapStep(step);
}

void RepairCommands::Compact() {
  shell::MainForm& f = form_;
  Target target;
  if (f.form.optOther.Value) {
    target = kOther;
  } else if (f.form.optGearloft.Value) {
    target = Kind::Gearloft;
  } else if (f.form.optShopData.Value) {
    target = Kind::ShopData;
  } else if (f.form.optWOrders.Value) {
    target = Kind::WOrders;
  } else if (f.form.optMgmtData.Value) {
    target = Kind::MgmtData;
  } else {
    Failed("No databases were selected for compacting.");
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
  Failed(error);
  shell::Ui& ui = form_.ui();
  ui.SetWaitPointer(false);
  ui.Beep();
  if (target && form_.AutomaticMode()) {
    Try([&] {
      form_.AutoLog("Unable to repair " +
                    std::string(schema::FactsOf(*target).file) + ". " + error);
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

std::string RepairCommands::CompactionFolder(Target target) const {
  // An Other name with a folder of its own (also a path into the data
  // folder, as the conversions give an archive) is compacted in that
  // folder; a bare one, like the four databases, in the data folder.
  if (!target && run.OtherDbName.find('/') != std::string::npos) {
    return platform::FolderOf(OtherPath(run.OtherDbName));
  }
  return form_.run.DataFolder;
}

RepairCommands::TempLock RepairCommands::LockTempFile(const std::string& folder,
                                                      DatabaseLock& lock,
                                                      bool wait,
                                                      std::string* error) {
  shell::MainForm& f = form_;
  const std::string temp = folder + kTempName;
  const double start = f.clock().MonotonicSeconds();
  bool announced = false;
  for (;;) {
    try {
      lock = DatabaseLock(Fs(), temp, DatabaseLock::Mode::Exclusive);
      return TempLock::Held;
    } catch (const glf::Error& e) {
      *error = e.Description();
      if (!platform::HeldByAnotherWorkstation(e)) return TempLock::Failed;
    }
    if (!wait || f.clock().MonotonicSeconds() - start >= tempLockWaitSeconds) {
      return TempLock::Busy;
    }
    if (!announced) {
      announced = true;
      f.ui().SetWaitPointer(true);
      f.form.lstAuto.AddItem(
          "Waiting for another repair in this folder to finish ...");
      f.form.lstAuto.ListIndex = f.form.lstAuto.ListCount() - 1;
      f.ui().FormChanged();
    }
    f.DoEvents();
  }
}

void RepairCommands::ReportTempBusy(Target target) {
  if (!target) {
    Failed("The database is currently in use.");
    form_.ui().SetWaitPointer(false);
    form_.ui().Beep();
    form_.ui().MessageBox(
        "Unable to repair the database.  The database is currently in use.",
        MsgIcon::Exclamation, MsgButtons::OK, shell::kDefaultTitle);
    return;
  }
  form_.ui().SetWaitPointer(false);
  ReportInUse(*target);
}

void RepairCommands::CompactTarget(Target target) {
  shell::MainForm& f = form_;
  Compaction c;
  c.target = target;
  c.folder = CompactionFolder(target);
  const std::string& other = run.OtherDbName;
  c.path = target ? c.folder + schema::FactsOf(*target).tag
           : other.find('/') != std::string::npos ? OtherPath(other)
                                                  : f.DataPath(other);
  c.temp = c.folder + kTempName;

  f.ui().SetWaitPointer(true);
  std::string lockError;
  switch (LockTempFile(c.folder, c.tempLock, true, &lockError)) {
    case TempLock::Held:
      break;
    case TempLock::Busy:
      ReportTempBusy(target);
      return;
    case TempLock::Failed:
      ReportCompactFailure(target, lockError);
      return;
  }
  std::string problem;
  if (!RecoverSwapIn(c.folder, c.tempLock, &problem)) {
    // A note of a swap a killed run left half done, that could not be
    // completed or undone, or that is not a note at all: the names it uses
    // stay as they are until someone looks.
    c.tempLock.Release();
    ReportCompactFailure(target, problem);
    return;
  }
  // Usually there is none; a link under the name goes too (only the link).
  RemoveCompactionLeftovers(c.folder, c.tempLock);

  if (target) {
    c.failed |= !Try(
        [&] {
          engine::DataControl& control = f.DataControlOf(*target);
          control.Close();
          control.DatabaseName.clear();
        },
        &c.error);
  }
  c.failed |= !Try(
      [&] {
        c.dbLock = DatabaseLock(Fs(), c.path, DatabaseLock::Mode::Exclusive);
        shell::ProgressReporter progress(
            f.ui(), f.clock(), "Compacting " + platform::FileNameOf(c.path));
        f.engine().CompactDatabase(c.path, c.temp, c.dbLock,
                                   progress.Callback());
      },
      &c.error);
  if (c.failed) {
    // Other runs need not wait for the report.
    c.dbLock.Release();
    c.tempLock.Release();
    ReportCompactFailure(target, c.error);
    return;
  }
  Step(SwapStep::Compacted);

  c.backup = FreeBackupNameIn(
      c.folder, target ? schema::FactsOf(*target).backup : kOtherBackup);
  if (!Swap(c)) {
    // No note, no swap: the database is untouched and the copy goes.
    Try([&] { platform::DeleteHeldFile(Fs(), c.temp, c.tempLock); });
    c.dbLock.Release();
    c.tempLock.Release();
    ReportCompactFailure(target, c.error);
    return;
  }
  c.dbLock.Release();
  c.tempLock.Release();
  if (c.failed) Failed(c.error);  // a rename failed

  if (platform::FileExists(Fs(), c.path)) {
    const auto& correct = corrections.AfterCompactionOf(target);
    std::string error;
    if (correct && !Try([&] { correct(run); }, &error)) {
      c.failed = true;
      c.error = error;
      Failed(error, false);
    }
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
  if (!f.AutomaticMode() && !archivePass_) {
    f.ui().MessageBox("Compacting complete.", MsgIcon::Information,
                      MsgButtons::OK, shell::kDefaultTitle);
  }
}

// The two renames, under both locks, through the one crash-safe swap: the
// note names the database, its backup and the temporary file, so that a run
// killed between the renames can be completed by the next holder of the
// temporary file's lock. Returns false, having renamed nothing, when the
// note could not be put on disk.
bool RepairCommands::Swap(Compaction& c) {
  platform::SwapPlan plan;
  plan.folder = c.folder;
  plan.note = kSwapNote;
  // The database keeps the exact name its file has ("gearloft.mdb").
  plan.names.database =
      platform::FileNameOf(platform::ResolvePath(Fs(), c.path));
  plan.names.kept = c.backup;
  plan.names.replacement = kTempName;
  plan.databaseLock = &c.dbLock;
  plan.replacementLock = &c.tempLock;
  plan.onStep = [this](platform::SwapStep step) {
    switch (step) {
      case platform::SwapStep::Noted:
        Step(SwapStep::Noted);
        break;
      case platform::SwapStep::MovedAside:
        Step(SwapStep::MovedAside);
        break;
      case platform::SwapStep::Swapped:
        Step(SwapStep::Swapped);
        break;
      case platform::SwapStep::Finished:
        Step(SwapStep::Finished);
        break;
    }
  };
  const platform::SwapOutcome out = platform::Swap(Fs(), plan);
  if (!out.noted) {
    c.error = out.error;
    return false;
  }
  if (!out.swapped || !out.intact) {
    c.failed = true;
    c.error = out.error;
  }
  if (!out.intact) {
    // The name is empty and the note stays for the next holder of the
    // temporary file's lock: said in the error log, never passed over.
    form_.WriteErrorLog(out.error);
  }
  return true;
}

std::string RepairCommands::FreeBackupName(const std::string& name) {
  return FreeBackupNameIn(form_.run.DataFolder, name);
}

std::string RepairCommands::FreeBackupNameIn(const std::string& folder,
                                             const std::string& name) {
  auto gone = [&](const std::string& candidate) {
    const std::string path = folder + candidate;
    Try([&] { platform::DeleteFile(Fs(), path); });
    bool exists = true;
    Try([&] { exists = platform::FileExists(Fs(), path); });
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
  DatabaseLock lock;
  std::string error;
  // A run that holds the lock is in the middle of its own swap: its note is
  // not a leftover.
  if (LockTempFile(form_.run.DataFolder, lock, false, &error) !=
      TempLock::Held) {
    return;
  }
  if (RecoverSwapIn(form_.run.DataFolder, lock)) {
    RemoveCompactionLeftovers(form_.run.DataFolder, lock);
  }
}

bool RepairCommands::RecoverSwapIn(const std::string& folder,
                                   const DatabaseLock& tempLock,
                                   std::string* problem) {
  const platform::RecoveryOutcome out =
      platform::RecoverSwap(Fs(), CompactionRecovery(folder), tempLock);
  if (!out.problem.empty()) {
    form_.WriteErrorLog(out.problem);
    if (problem) *problem = out.problem;
  }
  return !out.found || out.completed;
}

void RepairCommands::RecoverAtStart() {
  platform::FileSystem& fs = Fs();
  const std::string& folder = form_.run.DataFolder;
  DatabaseLock conversion;
  if (Try([&] {
        conversion = DatabaseLock(fs, folder + kConvertLock,
                                  DatabaseLock::Mode::Exclusive);
      })) {
    const platform::RecoveryOutcome out = platform::RecoverSwap(
        fs,
        ConversionRecovery(folder,
                           [this](const std::string& code) {
                             if (!code.empty()) form_.RecordFormat(code);
                           }),
        conversion);
    if (!out.problem.empty()) form_.WriteErrorLog(out.problem);
    if (!out.found || out.completed) {
      Try([&] {
        for (const std::string& name :
             platform::FindFiles(fs, folder, "DBF*.*"))
          Try([&] { platform::DeleteFile(fs, folder + name); });
        if (platform::StatusOf(fs, folder + kConvertCopy).exists())
          platform::DeleteFile(fs, folder + kConvertCopy);
      });
    }
    conversion.Release();
  }
  RecoverInterruptedSwap();
  platform::RemoveStaleTempFiles(fs, folder);
  if (form_.run.WorkingFolder != folder)
    platform::RemoveStaleTempFiles(fs, form_.run.WorkingFolder);
}

void RepairCommands::RemoveCompactionLeftovers(const std::string& folder,
                                               const DatabaseLock& tempLock) {
  // The compacted copy of a run that stopped before its swap (the database
  // is whole under its own name: the note is gone) and the engine's
  // unfinished copy and its journal.
  platform::FileSystem& fs = Fs();
  Try([&] {
    if (platform::StatusOf(fs, folder + kTempName).exists())
      platform::DeleteHeldFile(fs, folder + kTempName, tempLock);
  });
  for (const char* suffix : {".compact-tmp", ".compact-tmp-journal"}) {
    const std::string name = folder + kTempName + suffix;
    Try([&] {
      if (platform::StatusOf(fs, name).exists()) platform::DeleteFile(fs, name);
    });
  }
}

}  // namespace glf::repair
