// The record copier: copies every row of an old database into a new file of
// another structure, table by table and field by field by name, and counts
// everything it could not carry over.
//
// For each listed table of the new file (in the order given):
//   * the table of the same name (any case) in the old database is read row
//     by row; each field both tables have (by name, any case) is copied, a
//     field only the new table has keeps its default (Null) in every row;
//   * the rows of one table go in inside one engine transaction, committed
//     at the end of the table;
//   * a table only the new structure has (the "Ver" and "Registry" tables
//     converting up) loses nothing and is not reported; the engine's MSys*
//     tables are never copied as user tables.
//
// What could not be carried over is counted per table, in two kinds:
//   information (the run can still end in success): an old table or field
//     the new structure lacks, a value the new field cannot hold (a text
//     longer than a narrower field, a number out of its range), rows set
//     aside in MSysSalvaged by an earlier repair (they stay in the old file);
//   failure: a row whose save failed, rows that could not be read from a
//     damaged old database.
// A marketing source made of "~" fill and one character ("~~~5") that the
// new Customer.Source field cannot hold is stored as that one character and
// counted as information (sourcesShortened).
//
// Reading a damaged table: the rows read so far stay; when a salvage scratch
// path is given, a copy of the old file is salvaged there by the engine's
// repair, the table is emptied and copied again from the salvaged copy, and
// the rows the salvage reports lost or set aside are counted as not read
// (where it reports none, the rows of the damaged pages count as not read,
// number unknown). Without a scratch path (or when the salvage fails) the
// rest of the table counts as not read. Either way the table failed.
//
// Thread: the caller's. Raises only what a hook raises (the hooks may end
// the program); every engine error is counted instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "platform/progress.h"

namespace glf::convert {

// What one table's copy did and could not do.
struct TableCopy {
  std::string table;  // the name as the new structure (or the old one) has it
  std::int64_t rowsRead = 0;
  std::int64_t rowsAdded = 0;

  // Information: what the new structure cannot hold.
  bool notInTarget = false;         // an old table the new structure lacks
  std::int64_t rowsLeftBehind = 0;  // its rows (or -1: could not be counted)
  // Old fields the new table lacks, with the non-empty values they held.
  std::vector<std::pair<std::string, std::int64_t>> fieldsLeftBehind;
  // New fields that refused values, with how many.
  std::vector<std::pair<std::string, std::int64_t>> valuesNotHeld;
  std::int64_t sourcesShortened = 0;  // "~~~5" stored as "5"
  std::int64_t setAside = 0;          // rows in the old MSysSalvaged

  // Failure: rows lost to this copy.
  std::int64_t rowsNotAdded = 0;
  std::string addError;          // the first save failure's description
  bool readFailed = false;       // the old table could not be read through
  std::int64_t rowsNotRead = 0;  // -1: the count is not known
  std::string readError;
  bool salvaged = false;  // copied again from a salvaged copy of the file

  // Something of the information kind above, shortened sources included:
  // the table gets an information line.
  bool LostInformation() const;
  bool Failed() const { return rowsNotAdded > 0 || readFailed; }
};

struct CopyReport {
  std::vector<TableCopy> tables;
  // False when the copy did not complete: the table lists could not be read,
  // or the new file stopped taking rows (the disk is full, the file cannot be
  // written, a commit failed); `error` says why. The new file must then not
  // replace the old one.
  bool complete = true;
  std::string error;

  // Not complete, or some table lost rows.
  bool Failed() const;
  // One activity-log line per table that lost or changed anything
  // (information lines: what the new structure cannot hold, shortened
  // sources, rows set aside; failure lines: rows lost), each beginning with
  // `label` (the old file's name); a quoted error reads once, without its
  // own full stop (InParentheses). For example
  //   "Gearloft.mdb, table Customer: field Fax (340 values) not in the new
  //    structure; values the new fields cannot hold (too long or out of
  //    range) left empty: Source 12 values."
  //   "W_Orders.mdb, table Orders: 3 rows could not be added (<error>)."
  std::vector<std::string> InformationLines(const std::string& label) const;
  std::vector<std::string> FailureLines(const std::string& label) const;
};

struct CopyHooks {
  // Before each listed table's rows, once its old table opened (the status
  // panel): a table the old database lacks, or whose table cannot be
  // opened, is never announced.
  std::function<void(const std::string& table)> beginTable;
  // After each row (one turn of the message loop); may raise to end.
  std::function<void()> afterRow;
  // How far the copy is, in rows, each weighed by its table's fields plus
  // one (a row costs about that much): the rows copied of those the listed
  // tables of the old database hold (counted first, only when there is a
  // callback; a table that cannot be counted adds none). A table copied
  // again from a salvaged copy adds its rows to the total.
  platform::ProgressFn progress;
  // Where a damaged old file may be salvaged (a file name the caller owns,
  // removed before and after); "" copies only what reads without it.
  std::string salvageScratch;
};

// Copies the listed tables of `target` (names of its tables; an empty name,
// an MSys* name or a name the target lacks is skipped) from `source`.
// Tables of `source` that are not listed are reported as left behind.
CopyReport CopyTables(engine::DBEngine& engine, engine::Database& source,
                      engine::Database& target,
                      const std::vector<std::string>& tables,
                      const CopyHooks& hooks = {});

// Copies every user table of `target`, in its order, from `source`: the
// whole of an old database into a new one.
CopyReport CopyAllTables(engine::DBEngine& engine, engine::Database& source,
                         engine::Database& target, const CopyHooks& hooks = {});

// `text` in parentheses, without its final full stops: an error's
// description ("... is in use by another user.") quoted inside a line that
// ends in a full stop of its own reads "(... is in use by another user)."
std::string InParentheses(const std::string& text);

}  // namespace glf::convert
