// The repair area of the main window: the repair command (the one entry
// point to every repair, archives included), the compaction with a backup
// copy, the standard stored queries and the automatic repair run.
//
// One RepairCommands object serves one MainForm (its owner wires the form's
// hooks to it with repair::Wire). Every command runs on the user-interface
// thread, reads and sets the form's state (options, txtOther, cmdClose,
// panProgress, lstArcs), keeps its own (the repair run shared with the
// corrections, the last repaired database, whether an archive pass runs) and
// reports through the form's Ui, AutoLog and WriteErrorLog.
//
// Files it leaves in the data folder: the compacted database under its own
// name, the old file as its backup ("Gearloft.BAK", or "Gearloft.000" to
// "Gearloft.999" when that name is held), and, only after a failure or an
// interrupted run, "GLF-TEMP.MDB" (a complete, verified compacted copy) and
// "GLF-TEMP.SWP" (the note of a swap in progress, see RecoverInterruptedSwap).
//
// Several runs of the utility (on several workstations) may share a data
// folder. The temporary file's names belong to whoever holds the lock of
// "GLF-TEMP.MDB" (its lock file "GLF-TEMP.MDB.ldb", taken exclusively): a
// compaction takes it before it deletes or creates "GLF-TEMP.MDB" and keeps
// it until its swap is complete, and a leftover "GLF-TEMP.SWP" is acted on
// only by the holder. A compaction also holds its database exclusively from
// the start of the copy until the compacted copy is under the database's
// name, so no other connection can write to the file that becomes the
// backup. The swap note, the logs and the lock files are never opened through
// a symbolic link.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/lockfile.h"
#include "repair/repair_run.h"
#include "schema/databases.h"
#include "shell/main_form.h"

namespace glf::repair {

// What a compaction works on: one of the four databases, or, when empty, the
// Other database (txtOther, or the archive of an archive pass).
using Target = std::optional<schema::Kind>;
inline constexpr Target kOther = std::nullopt;

// The temporary file of every compaction and the note of a swap under way.
inline constexpr const char* kTempName = "GLF-TEMP.MDB";
inline constexpr const char* kSwapNote = "GLF-TEMP.SWP";

// The data corrections that run around a repair. Each is empty until the
// corrections area fills it; an empty one is skipped.
struct CorrectionHooks {
  // Each is handed the repair command's RepairRun.
  // Before and after the engine's repair of a database (its path): the
  // change ledger's groups of that database that a stopped run left in
  // the journal are settled (corrections/ledger.h).
  std::function<void(RepairRun&, const std::string&)> SettleLedger;
  // After the repair of the customer database (before the compaction).
  std::function<void(RepairRun&)> RepairRecomm;
  // After the repair of the inventory database (before the compaction).
  std::function<void(RepairRun&)> ResolveNullPrices;
  // After a successful swap, the correction set of the compacted database
  // (AfterCompaction, indexed by schema::Position of its Kind) or of the
  // Other database (AfterOtherCompaction, which works on the run's
  // OtherDbName). A set adds what it corrected to the run's NullFixCount; an
  // error it raises marks the compaction as failed (the backup message).
  using Correction = std::function<void(RepairRun&)>;
  std::array<Correction, 4> AfterCompaction;
  Correction AfterOtherCompaction;

  // The correction set of `target`: one of the two above.
  Correction& AfterCompactionOf(Target target) {
    return target ? AfterCompaction.at(schema::Position(*target))
                  : AfterOtherCompaction;
  }
};

// The moments of a compaction a test can stop at (RepairCommands::onSwapStep).
enum class SwapStep {
  Compacted,   // "GLF-TEMP.MDB" written and verified
  Noted,       // the swap note written
  MovedAside,  // the old file renamed to its backup name
  Swapped,     // the compacted copy renamed to the database's name
  Finished,    // the swap note removed, before the corrections
};

class RepairCommands {
 public:
  explicit RepairCommands(shell::MainForm& form);

  // ---- Repair command -------------------------------------------------------

  // cmdRepair: repairs the selected database (or txtOther's, or every
  // "*.arc" of the working folder), restores its standard stored queries,
  // runs its follow-up correction, compacts it with a backup and runs its
  // corrections. cmdClose is disabled while it works and enabled again on
  // every exit. Never raises (ProgramEnded excepted).
  void cmdRepair_Click();

  // True when another connection of any process holds the database (its
  // lock file is locked). The database's Data control is left released.
  bool DatabaseInUse(schema::Kind kind);
  // Reports one of the four databases as in use: beep, then its in-use line
  // in the activity log (automatic mode) or "Unable to repair the database.
  // The database is currently in use." (exclamation). Marks the command as
  // failed.
  void ReportInUse(schema::Kind kind);

  // ---- Compaction -----------------------------------------------------------

  // The compaction of the selected database (cmdCompact): compacts it into
  // "GLF-TEMP.MDB", keeps the old file as its backup, puts the compacted
  // copy in its place and runs its corrections. The database's name holds a
  // complete database at every moment except between the two renames, when
  // the backup holds the old one and the note records the swap (the renames
  // never start before the note is on disk); a failed second rename puts
  // the old file back. While another run holds the temporary file's lock it
  // waits (wait pointer, the status line "Waiting for another repair in this
  // folder to finish ...") up to tempLockWaitSeconds, then reports the
  // database as in use (ReportInUse; for Other the interactive in-use
  // message). The four databases and bare Other names are compacted in the
  // data folder; an Other name with a folder of its own in that folder (its
  // temporary file, note and "Other.BAK" there). Never raises (ProgramEnded
  // excepted).
  void Compact();

  // The backup name to use for `name` (no folder) in the data folder: the
  // name itself, else the first of "<up to first '.'>000" ... "999" that is
  // absent after an attempt to delete it, else the one with 999. Never
  // raises.
  std::string FreeBackupName(const std::string& name);

  // Completes or undoes a swap that a killed process left half done (the
  // note "GLF-TEMP.SWP" in the data folder exists): when the database's name
  // is free the compacted copy (or, without one, the backup) takes it back;
  // then the note is removed, and so are the leftovers of a killed
  // compaction (RemoveCompactionLeftovers). Only when the temporary file's
  // lock can be taken at once: a run holding it is in the middle of its own
  // swap. A note that names anything but files of its own folder, or that
  // is a link, is left alone and said in the error log. Never raises; does
  // nothing without a note.
  void RecoverInterruptedSwap();

  // Runs at start, before any database is opened: the conversion's swap
  // note (under the conversion lock, writing the data-format code that fits
  // the outcome) and the leftovers of a killed conversion (its work files
  // "DBF*.*" and "GLF-CONV.CPY"), then RecoverInterruptedSwap, then the
  // temporary text files this host's killed processes left in the data and
  // working folders. A note that stays is said in the error log. Never
  // raises.
  void RecoverAtStart();

  // ---- Stored queries -------------------------------------------------------

  // Creates every missing standard query of `kind` ("gearloft.mdb",
  // "shopdata.mdb", "mgmtdata.mdb", "w_orders.mdb", any case; other kinds
  // have none) in the database at `path`. Does nothing when the command line
  // holds "/SQ" in capitals. Never raises; a database that cannot be opened
  // writes its error to the error log once per query.
  void RestoreQueryDefs(const std::string& kind, const std::string& path);
  // Creates the query `name` with `sql` in the database at `path` unless a
  // query of that name exists (its text is then left as it is). Never
  // raises; an open failure goes to the error log.
  void EnsureQueryDef(const std::string& path, const std::string& name,
                      const std::string& sql);
  // Deletes every stored query of the database at `path`. Never raises.
  void RemoveQueryDefs(const std::string& path);
  // The reset command (a double click on panMessage): asks, then removes
  // every stored query of the selected database and restores the standard
  // ones.
  void ResetQueryDefs();

  // ---- Automatic repair run -------------------------------------------------

  // Repairs each database the repair mask names, tests all four, then
  // either restarts the main application and ends the process (End(0)) or
  // logs the failures, enables Command1 (Exit) and returns
  // AutoRunOutcome::Failed. A failure of its own steps (the activity log,
  // starting the main application) raises glf::Error and ends the run where
  // it stands.
  shell::AutoRunOutcome AutoRepair();
  // "0000" when every database opens and yields its test table; a "1" at
  // each position that does not. Writes nothing.
  std::string TestDatabases();

  // True when the last repair command left its database unrepaired: it was
  // in use, or its compaction or a rename failed. The automatic run counts
  // such a database as failed even when it still opens.
  bool LastRepairFailed() const { return repairFailed_; }

  // ---- State ----------------------------------------------------------------

  // The state of the current (or last) repair command that the corrections
  // share.
  RepairRun run;
  // The tag of the database the last repair command repaired ("" none): a
  // second repair of it in a row removes its stored queries first.
  const std::string& LastRepairedDb() const { return lastRepairedDb_; }
  // True while the archive pass of a repair command runs.
  bool InArchivePass() const { return archivePass_; }

  // ---- Hook points ----------------------------------------------------------

  CorrectionHooks corrections;
  // Called at each SwapStep of a compaction (tests stop or disturb it
  // there); empty in the product.
  std::function<void(SwapStep)> onSwapStep;
  // How long a compaction waits for another run's temporary file, on the
  // form's clock.
  double tempLockWaitSeconds = 60;

 private:
  struct Compaction;
  enum class TempLock { Held, Busy, Failed };
  // Takes the lock of `folder`'s GLF-TEMP.MDB into `lock`; with `wait`, keeps
  // trying while another run holds it (see Compact). Busy or Failed leave the
  // lock's error in *error.
  TempLock LockTempFile(const std::string& folder, platform::DatabaseLock& lock,
                        bool wait, std::string* error);
  void ReportTempBusy(Target target);
  // RecoverInterruptedSwap's work in `folder` under `tempLock`; false when a
  // note stays (said in the error log, and in `problem` when given).
  bool RecoverSwapIn(const std::string& folder,
                     const platform::DatabaseLock& tempLock,
                     std::string* problem = nullptr);
  // Removes what a killed compaction leaves under the temporary file's
  // names: "GLF-TEMP.MDB" and the engine's unfinished copy with its
  // journal. Only for the holder of `tempLock`, once no note is left.
  void RemoveCompactionLeftovers(const std::string& folder,
                                 const platform::DatabaseLock& tempLock);
  std::string CompactionFolder(Target target) const;
  std::string FreeBackupNameIn(const std::string& folder,
                               const std::string& name);
  // Marks the running command as failed with `error`; `unrepaired` also
  // makes LastRepairFailed() true (the database was not repaired and
  // compacted: in use, the compaction or a rename failed).
  void Failed(const std::string& error, bool unrepaired = true);
  // True when the folder of `path` holds two names that differ only in case
  // among those a repair and compaction of it use (the database, its lock
  // file and journal, its backups, its kept damaged originals, the
  // temporary file): one error-log line names both, the command is marked
  // as failed, an interactive run shows the line, and the database is left
  // alone.
  bool LeftAloneForCaseTwins(const std::string& path, bool other);
  void RepairOne(schema::Kind kind);
  void RepairOther();
  void ArchivePass();
  void RepairFile(const std::string& tag, const std::string& path,
                  const std::string& kind);
  void FinishRepair();
  // Says what the last engine repair salvaged, when it set rows aside or
  // lost any: an information box in an interactive repair of one database,
  // an activity-log line in automatic mode and in an archive pass.
  void ReportSalvage();
  void CompactTarget(Target target);
  void ReportCompactFailure(Target target, const std::string& error);
  bool Swap(Compaction& c);
  void Step(SwapStep step);
  // The file system of the form's engine: the compaction's deletes, renames,
  // swap note and folder syncs go through it like the engine's own copy.
  platform::FileSystem& Fs();
  std::string OtherPath(const std::string& name) const;

  shell::MainForm& form_;
  bool repairFailed_ = false;
  std::string lastRepairedDb_;
  bool archivePass_ = false;
  std::string salvageSummary_;  // of the last engine repair, "" for none
};

}  // namespace glf::repair
