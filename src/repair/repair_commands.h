// The repair area of the main window: the repair command (the one entry
// point to every repair, archives included), the compaction with a backup
// copy, the standard stored queries and the automatic repair run.
//
// One RepairCommands object serves one MainForm (repair::Install creates it
// and fills the form's hooks). Every command runs on the user-interface
// thread, reads and sets the form's state (options, txtOther, cmdClose,
// panProgress, lstArcs, the run state's OtherDbName, LastRepairedDb,
// ArchivePass, NullFixCount) and reports through the form's Ui, AutoLog and
// WriteErrorLog.
//
// Files it leaves in the data folder: the compacted database under its own
// name, the old file as its backup ("Gearloft.BAK", or "Gearloft.000" to
// "Gearloft.999" when that name is held), and, only after a failure or an
// interrupted run, "GLF-TEMP.MDB" (a complete, verified compacted copy) and
// "GLF-TEMP.SWP" (the note of a swap in progress, see RecoverInterruptedSwap).
#pragma once

#include <array>
#include <functional>
#include <string>

#include "shell/main_form.h"

namespace glf::repair {

// What a compaction works on: the four databases in repair-mask order, then
// the Other database (txtOther, or the archive of an archive pass).
enum class Target {
  Gearloft = 0,
  MgmtData = 1,
  ShopData = 2,
  WOrders = 3,
  Other = 4
};

// The temporary file of every compaction and the note of a swap under way.
inline constexpr const char* kTempName = "GLF-TEMP.MDB";
inline constexpr const char* kSwapNote = "GLF-TEMP.SWP";

// The data corrections that run around a repair. Each is empty until the
// corrections area fills it; an empty one is skipped.
struct CorrectionHooks {
  // After the repair of the customer database (before the compaction).
  std::function<void()> RepairRecomm;
  // After the repair of the inventory database (before the compaction).
  std::function<void()> ResolveNullPrices;
  // After a successful swap, the correction set of the compacted target
  // (indexed by Target). For Other it works on the run state's OtherDbName.
  // A set adds what it corrected to the run state's NullFixCount; an error
  // it raises marks the compaction as failed (the backup message).
  std::array<std::function<void()>, 5> AfterCompaction;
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
  bool DatabaseInUse(shell::Db db);

  // ---- Compaction -----------------------------------------------------------

  // The compaction of the selected database (cmdCompact): compacts it into
  // "GLF-TEMP.MDB", keeps the old file as its backup, puts the compacted
  // copy in its place and runs its corrections. The database's name holds a
  // complete database at every moment except between the two renames, when
  // the backup holds the old one and the note records the swap; a failed
  // second rename puts the old file back. Never raises (ProgramEnded
  // excepted).
  void Compact();

  // The backup name to use for `name` (no folder) in the data folder: the
  // name itself, else the first of "<up to first '.'>000" ... "999" that is
  // absent after an attempt to delete it, else the one with 999. Never
  // raises.
  std::string FreeBackupName(const std::string& name);

  // Completes or undoes a swap that a killed process left half done (the
  // note "GLF-TEMP.SWP" exists): when the database's name is free the
  // compacted copy (or, without one, the backup) takes it back; then the
  // note is removed. Never raises; does nothing without a note.
  void RecoverInterruptedSwap();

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
  // logs the failures and enables Command1 (Exit). A failure of its own
  // steps (the activity log, starting the main application) raises
  // glf::Error and ends the run where it stands.
  void AutoRepair();
  // "0000" when every database opens and yields its test table; a "1" at
  // each position that does not. Writes nothing.
  std::string TestDatabases();

  // True when the last repair command left its database unrepaired: it was
  // in use, or its compaction or a rename failed. The automatic run counts
  // such a database as failed even when it still opens.
  bool LastRepairFailed() const { return repairFailed_; }

  // ---- Hook points ----------------------------------------------------------

  CorrectionHooks corrections;
  // Called at each SwapStep of a compaction (tests stop or disturb it
  // there); empty in the product.
  std::function<void(SwapStep)> onSwapStep;

 private:
  struct Compaction;
  void RepairOne(shell::Db db);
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
  void Swap(Compaction& c);
  void Step(SwapStep step);
  std::string OtherPath(const std::string& name) const;

  shell::MainForm& form_;
  bool repairFailed_ = false;
  std::string salvageSummary_;  // of the last engine repair, "" for none
};

}  // namespace glf::repair
