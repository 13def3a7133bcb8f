// Internal to the engine: what a damaged file's CREATE TABLE text says about
// how its rows are stored (column names in storage order, declared types,
// the column that holds the rowid), and what its CREATE INDEX texts say about
// the rows an index lists, read with a tokenizer and never run.
// Nothing here executes or builds SQL from the text.
#pragma once

#include <string>
#include <vector>

namespace glf::engine::detail {

struct StoredColumn {
  std::string name;
  std::string declared;  // the declared type, words joined by blanks
};

struct StoredLayout {
  std::vector<StoredColumn> columns;  // as stored in each record
  int rowidColumn = -1;  // an INTEGER PRIMARY KEY column: holds the rowid
  bool withoutRowid = false;
};

// Reads "CREATE TABLE name (column definitions [, table constraints])
// [WITHOUT ROWID]". False when the text is not of that shape (damaged, a
// CREATE ... AS SELECT, no column); virtual generated columns, which are not
// stored, are left out.
bool ParseCreateTable(const std::string& sql, StoredLayout* out);

// What a CREATE INDEX text says: the table it is on, and whether a WHERE
// clause limits it to some of the table's rows (a partial index).
struct StoredIndex {
  std::string table;  // unquoted, as written
  bool partial = false;
};

// Reads "CREATE [UNIQUE] INDEX [IF NOT EXISTS] [schema.]name ON table
// (indexed columns) [WHERE condition]". False when the text is not of that
// shape (damaged, anything else after the column list); a condition is only
// found to be there, never read.
bool ParseCreateIndex(const std::string& sql, StoredIndex* out);

// SQLite's column affinity for a declared type: 'I' integer, 'T' text,
// 'B' blob or none, 'R' real, 'N' numeric.
char AffinityOf(const std::string& declared);

// The column declaration the engine gives a column of that affinity when no
// field definition describes it ("INTEGER", "REAL", "TEXT COLLATE NOCASE",
// "NUMERIC", "BLOB").
const char* DeclarationForAffinity(char affinity);

}  // namespace glf::engine::detail
