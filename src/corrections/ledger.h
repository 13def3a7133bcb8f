// The ledger of every change the corrections make: "repair-changes.log" in
// the working folder, appended one line per changed field or deleted record
// (UTF-8, CR LF). Fields of a line, separated by tabs:
//
//   time stamp "yyyy-mm-dd hh:nn:ss"
//   database file name (the file's own name, without its folder)
//   table, as the database spells its name
//   the row's identity, one column per field "name=value": the primary-key
//     fields or, for a table without a primary key, every field but Memo
//     and Long Binary ones; for a changed row as it is after the change, for
//     a deleted row as it was
//   field
//   old value
//   new value, or "<deleted>" for a deleted record, followed by one column
//     "name=value" per field of the deleted record (all of them, so that it
//     can be put back by hand)
//
// Values are written as the engine's query output shows them (Null as NULL,
// dates "yyyy-mm-dd hh:nn:ss"), with a backslash, tab, CR or LF inside a
// value written as \\, \t, \r, \n. The identity columns always hold an '='
// and a field name never does, so the field column is the first one after
// the table without an '='.
//
// The file is never opened through a symbolic link: a link under its name
// counts as a ledger that cannot be written.
// A ledger that cannot be written never stops a correction: its first
// failure in a repair command is reported in the error log (the run state's
// LedgerFailureReported), later ones are silent.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "shell/main_form.h"

namespace glf::corrections {

inline constexpr const char* kLedgerName = "repair-changes.log";

// A value as a ledger field: QueryText with \, tab, CR and LF escaped.
std::string LedgerText(const engine::Value& v);

// The fields that name a row of `table` in the ledger (see above), in
// table order. Raises the engine's error when the table is missing.
std::vector<std::string> IdentityFields(engine::Database& db,
                                        const std::string& table);

class Ledger {
 public:
  explicit Ledger(shell::MainForm& form) : form_(form) {}

  // Appends complete lines (each ending in CR LF). Never raises; the first
  // failure of a repair command writes "Unable to write the change ledger
  // repair-changes.log: " and the description to the error log.
  void Append(const std::string& lines) noexcept;
  // The time stamp of a line made now.
  std::string Stamp() const;

 private:
  shell::MainForm& form_;
};

// The saves of one correction pass on one table. Grouped (the default), an
// engine transaction is open from construction: the pass's reads take the
// database's read lock once instead of once per record, and its saves are
// committed in groups of up to kGroup rows (one sync per group instead of
// one per row); a group's ledger lines are appended once it is committed. A
// group that fails to commit is rolled back by the engine and its lines are
// dropped. Ungrouped, every save is its own transaction and its line is
// appended at once: for a pass whose database has a second connection open
// that a long transaction could block.
//
// A routine's count of changes is kept here too (`counted`, optional): a
// counted save adds 1 to it only once it is committed, so a group that is
// rolled back is never reported as changed.
class Changes {
 public:
  static constexpr int kGroup = 500;

  // `path` is the database's path; `identity` names the fields that
  // identify a row, and the record sets given to Update and Delete must
  // hold them; `counted`, when given, receives the committed counted saves.
  Changes(shell::MainForm& form, Ledger& ledger, const std::string& path,
          std::string table, std::vector<std::string> identity,
          std::int64_t* counted = nullptr, bool grouped = true);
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
  // emptiness was the reason) with its old value, then every field of the
  // record set; counted. Raises the delete's error (nothing queued).
  void Delete(engine::Recordset& rs, const std::string& field);
  // Commits the open group and appends its lines. Raises the commit's
  // error (the group is then rolled back and its lines dropped).
  void Commit();

  // Saves made (rows updated or deleted), committed or not.
  std::int64_t saves() const { return saves_; }

 private:
  void Begin();
  void Saved(bool count);
  std::string Identity(engine::Recordset& rs) const;
  std::string Start();

  shell::MainForm& form_;
  Ledger& ledger_;
  std::string path_;
  std::string database_;  // escaped file name, once known
  std::string table_;
  std::vector<std::string> identity_;
  std::int64_t* counted_;
  bool grouped_;
  bool open_ = false;  // an engine transaction of ours is open
  int inGroup_ = 0;
  std::int64_t saves_ = 0;
  std::int64_t pendingCount_ = 0;  // counted saves not yet committed
  std::string pending_;
};

}  // namespace glf::corrections
