// The change ledger of the corrections: every field they change and every
// record they delete is a line of "repair-changes.log" in the working
// folder (format: ledger_format.h; files, journal and lock:
// ledger_files.h). A line reaches the ledger exactly when its change is
// committed: the saves of a correction pass are committed in groups; a
// group's lines are journalled before its commit, the commit records the
// group in the database, and the lines move into the ledger after it. A
// group rolled back leaves no line; a run stopped between commit and move
// leaves the lines in the journal, which the next repair of that database
// (Ledger::Settle) or `glfdb ledger` moves in.
//
// A ledger that cannot be written never stops a correction: its first
// failure in a repair command is reported in the error log ("Unable to
// write the change ledger repair-changes.log: " and the description; the
// repair run's LedgerFailureReported), later ones are silent. The files are
// never opened through a symbolic link.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corrections/ledger_files.h"
#include "corrections/ledger_format.h"
#include "engine/engine.h"
#include "repair/repair_run.h"
#include "shell/main_form.h"

namespace glf::corrections {

// The fields that name a row of `table` in the ledger (the key column), in
// table order: the primary-key fields or, without a primary key, every
// field but Memo and Long Binary ones. Raises the engine's error when the
// table is missing.
std::vector<std::string> IdentityFields(engine::Database& db,
                                        const std::string& table);

// The ledger of one main window, in its working folder. The run (its
// identifier and its change and group numbers) is the window's: one run
// per start of the utility. A failure is reported once per `repairRun`.
class Ledger {
 public:
  Ledger(shell::MainForm& form, repair::RepairRun& repairRun)
      : form_(form), repairRun_(repairRun) {}

  // The ledger's files in the working folder.
  LedgerFiles Files() const;
  // The run's identifier, made at its first use.
  std::string Run();
  // The next save's number in the run (1, 2 ...), and the next group's
  // identifier ("<run>:<n>").
  std::int64_t NextChange();
  std::string NextGroup();
  // The time column of a line made now.
  std::string Stamp() const;
  // The database column of the database at `path`.
  std::string DatabaseColumn(const std::string& path) const;

  // The steps of a group (LedgerFiles), never raising: a failure is
  // reported (see above). Journal returns whether the group is journalled.
  bool Journal(const std::string& id, const std::string& database,
               const std::string& lines) noexcept;
  void Move(const std::string& id, const std::string& lines) noexcept;
  void Drop(const std::string& id) noexcept;
  // Appends lines without the journal (a group that could not be
  // journalled).
  void Append(const std::string& lines) noexcept;

  // Settles the journal's groups of the database at `path` and removes its
  // marks (LedgerFiles::Settle); for the repair, before and after the
  // engine's repair of the file. Never raises; a failure is reported.
  void Settle(const std::string& path) noexcept;

  // Saves per group of a correction pass (Changes).
  int groupSize = 500;

 private:
  void Report(const std::exception& e) noexcept;

  shell::MainForm& form_;
  repair::RepairRun& repairRun_;
};

// The saves of one correction pass on one table of one database. An engine
// transaction is open from construction: the pass's reads take the
// database's read lock once instead of once per record, and its saves are
// committed in groups of up to the ledger's groupSize rows (the group's
// journal and ledger writes cost two syncs), each group with its lines (see
// above). A group that fails to commit is rolled back by the engine and its
// lines are dropped.
//
// A routine's count of changes is kept here too (`counted`, optional): a
// counted save adds 1 to it only once it is committed, so a group that is
// rolled back is never reported as changed.
class Changes {
 public:
  // `db` is the database the record sets given to Update and Delete read
  // (it stays open while the Changes lives); `identity` names the fields
  // that identify a row, and those record sets must hold them; `counted`,
  // when given, receives the committed counted saves.
  Changes(shell::MainForm& form, Ledger& ledger, engine::Database& db,
          std::string table, std::vector<std::string> identity,
          std::int64_t* counted = nullptr);
  // Commits what is pending; errors are dropped (call Commit to see them).
  ~Changes();
  Changes(const Changes&) = delete;
  Changes& operator=(const Changes&) = delete;

  // Saves the row being edited in `rs` (Recordset::Update) and queues a line
  // for each field of `before` (name and value before the edit) whose value
  // the save changed; a `count`ed save adds to the count once committed.
  // Raises the save's error (nothing queued).
  void Update(engine::Recordset& rs,
              const std::vector<std::pair<std::string, engine::Value>>& before,
              bool count = true);
  // Deletes the current row of `rs` and queues its line: `field` (whose
  // emptiness was the reason) with its old value, and every field of the
  // record set; counted. Raises the delete's error (nothing queued).
  void Delete(engine::Recordset& rs, const std::string& field);
  // Commits the open group and moves its lines in. Raises the commit's
  // error (the group is then rolled back and its lines dropped).
  void Commit();

  // Saves made (rows updated or deleted), committed or not.
  std::int64_t saves() const { return saves_; }

 private:
  void Begin();
  void Saved(bool count);
  LedgerLine Start(engine::Recordset& rs, LedgerAction action,
                   const std::string& field);

  shell::MainForm& form_;
  Ledger& ledger_;
  engine::Database& db_;
  std::string database_;  // the database column
  std::string table_;
  std::vector<std::string> identity_;
  std::int64_t* counted_;
  bool open_ = false;  // an engine transaction of ours is open
  int inGroup_ = 0;
  std::int64_t saves_ = 0;
  std::int64_t pendingCount_ = 0;  // counted saves not yet committed
  std::string pending_;
};

}  // namespace glf::corrections
