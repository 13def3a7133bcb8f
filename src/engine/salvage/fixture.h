// Test fixtures of the salvage tests: real databases in the engine's layout,
// built with SQLite, then damaged on disk. Which rows sit on which page comes
// from SQLite's own dbstat table, not from the salvage's reader.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/catalog_tables.h"
#include "engine/engine.h"

namespace glf::engine::salvage_testing {

using Rows = std::map<std::int64_t, std::string>;  // rowid -> rendered values
using Dump = std::map<std::string, Rows>;          // table -> rows

// ---- SQLite helpers
// ----------------------------------------------------------

struct Db {
  // A read-only open carries no CREATE flag, so a missing file fails the expectation instead of
  // leaving a new empty database behind; the read-write open creates the file.
  explicit Db(const std::string& path, bool readOnly = false) {
    int flags = readOnly ? SQLITE_OPEN_READONLY
                         : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, flags, nullptr), SQLITE_OK);
  }
  // sqlite3_close_v2 does not fail while a statement is still unfinalized: the connection stays
  // open until that statement is finalized, then closes.
  ~Db() { sqlite3_close_v2(db); }
  void Exec(const std::string& sql) {
    char* err = nullptr;
    // sqlite3_exec runs every statement of a semicolon-separated string in turn, which MakeShopDb
    // relies on. A failing ASSERT only returns from Exec, not from the calling test.
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
  }
  // Rows of a query, each column rendered with its storage class.
  std::vector<std::vector<std::string>> Query(const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
      return out;
    }
    // The loop stops at the first result that is not a row, so an error partway through ends the
    // query quietly with the rows read so far.
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        // The storage class is read before sqlite3_column_text, because the text conversion can
        // change what the type call reports. For example, an integer 42 renders as "1:42" and a
        // NULL as "5:".
        int t = sqlite3_column_type(st, i);
        const char* p =
            reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        row.push_back(std::to_string(t) + ":" +
                      (t == SQLITE_NULL
                           ? ""
                           : std::string(p, sqlite3_column_bytes(st, i))));
      }
      out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
  }
  std::string Scalar(const std::string& sql) {
    auto r = Query(sql);
    // Strips the two-character "class:" prefix, which works because every storage class code is
    // one digit. For example, "3:ok" becomes "ok". No row or no column gives "".
    return r.empty() || r[0].empty() ? "" : r[0][0].substr(2);
  }
  sqlite3* db = nullptr;
};

inline std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file into memory. A file that cannot be opened yields "".
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void WriteBytes(const std::string& path, const std::string& data) {
  // Truncates the file, then writes `data` in its place.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// ---- The fixture database
// -----------------------------------------------------

inline const std::vector<std::string> kUserTables = {"Customer", "Invoice",
                                                     "Parts"};

// The sizes are row counts per table. pageSize and autoVacuum only take effect because MakeShopDb
// sets them before any table exists.
struct Shape {
  int pageSize = 1024;
  bool autoVacuum = false;
  int customers = 3000, invoices = 1500, parts = 800;
  // The CREATE text of an index on Customer that comes before the table's
  // other indexes in the file's schema (none when empty).
  std::string indexFirst = "";
};

// A database in the engine's layout: catalog, three tables with indexes,
// text/integer/real values and long memos that need overflow pages.
inline void MakeShopDb(const std::string& path, const Shape& shape = {}) {
  Db d(path);
  d.Exec("PRAGMA page_size=" + std::to_string(shape.pageSize));
  if (shape.autoVacuum) d.Exec("PRAGMA auto_vacuum=FULL");
  // With DELETE journaling no WAL file holds pages outside the database file, so damage written to
  // the file is all the salvage sees. Everything up to the COMMIT is a single transaction.
  d.Exec("PRAGMA journal_mode=DELETE; PRAGMA secure_delete=OFF; BEGIN");
  for (const CatalogTable& t : kCatalogTables)
    if (t.inEveryFile) d.Exec(CatalogCreateSql(t));
  d.Exec(
      "INSERT INTO MSysDatabase VALUES('format','32'),"
      "('locale',';LANGID=0x0409;CP=1252;COUNTRY=0'),('magic','glfdb');"
      "INSERT INTO MSysQueries(Name, SQL) VALUES('qryOpen','SELECT * FROM "
      "Invoice WHERE Amount > 0');");
  struct F {
    const char* table;
    const char* name;
    int type;
    int size;
  };
  const F fields[] = {
      {"Customer", "CustID", 4, 4}, {"Customer", "Name", 10, 40},
      {"Customer", "Notes", 12, 0}, {"Customer", "Balance", 5, 8},
      {"Customer", "Since", 8, 8},  {"Customer", "Active", 1, 1},
      {"Invoice", "InvNo", 4, 4},   {"Invoice", "CustID", 4, 4},
      {"Invoice", "Amount", 5, 8},  {"Invoice", "Memo", 12, 0},
      {"Parts", "PartNo", 10, 12},  {"Parts", "Descr", 10, 60},
      {"Parts", "Qty", 3, 2}};
  // Fields must stay grouped by table: the ordinal restarts at 1 and the MSysTables row is written
  // on each table's first field. For example, Customer's fields get 1 to 6 and Invoice's InvNo
  // gets 1.
  int ordinal = 0;
  std::string last;
  for (const F& f : fields) {
    if (last != f.table) {
      ordinal = 0;
      last = f.table;
      d.Exec(std::string("INSERT INTO MSysTables(Name) VALUES('") + f.table +
             "')");
    }
    d.Exec(std::string("INSERT INTO MSysFields VALUES('") + f.table + "'," +
           std::to_string(++ordinal) + ",'" + f.name + "'," +
           std::to_string(f.type) + "," + std::to_string(f.size) + ",2,0)");
  }
  d.Exec(
      "CREATE TABLE \"Customer\" (\"CustID\" INTEGER, \"Name\" TEXT COLLATE "
      "NOCASE, \"Notes\" TEXT COLLATE NOCASE, \"Balance\" REAL, \"Since\" "
      "REAL, \"Active\" INTEGER);"
      "CREATE TABLE \"Invoice\" (\"InvNo\" INTEGER, \"CustID\" INTEGER, "
      "\"Amount\" REAL, \"Memo\" TEXT COLLATE NOCASE);"
      "CREATE TABLE \"Parts\" (\"PartNo\" TEXT COLLATE NOCASE, \"Descr\" TEXT "
      "COLLATE NOCASE, \"Qty\" INTEGER);");
  // Run before the other CREATE INDEX texts, so this index's schema row comes first.
  if (!shape.indexFirst.empty()) d.Exec(shape.indexFirst);
  d.Exec(
      "CREATE UNIQUE INDEX \"Customer.PrimaryKey\" ON \"Customer\" (\"CustID\" "
      "ASC);"
      "CREATE INDEX \"Customer.ByName\" ON \"Customer\" (\"Name\" ASC);"
      "CREATE UNIQUE INDEX \"Invoice.PrimaryKey\" ON \"Invoice\" (\"InvNo\" "
      "ASC);"
      "CREATE UNIQUE INDEX \"Parts.PrimaryKey\" ON \"Parts\" (\"PartNo\" ASC);"
      "INSERT INTO MSysIndexes VALUES('Customer',1,'PrimaryKey','+CustID',1,1),"
      "('Customer',2,'ByName','+Name',0,0),('Invoice',1,'PrimaryKey','+InvNo',"
      "1,1),"
      "('Parts',1,'PrimaryKey','+PartNo',1,1);");
  // Rowids follow i from 1. For example, i=7 gives Notes NULL, Balance 8.75, Since 36533.5 and
  // Active -1, since odd rows get -1.
  d.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
      std::to_string(shape.customers) +
      ") INSERT INTO Customer SELECT i, 'Customer ' || i, CASE WHEN i%7=0 "
      "THEN NULL ELSE 'note ' || (i*31 % 1000) END, round(i*1.25, 4), "
      "36526 + i + 0.5, CASE WHEN i%2 THEN -1 ELSE 0 END FROM n;");
  // CustID cycles through 1..300. Every 25th memo is 3000+i copies of 'm' followed by i, so i=25
  // gives 3027 characters, more than a page holds, which forces overflow chains.
  d.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
      std::to_string(shape.invoices) +
      ") INSERT INTO Invoice SELECT 100000+i, 1 + i % 300, i * 10.5, CASE "
      "WHEN i%25=0 THEN printf('%.*c', 3000 + i, 'm') || i ELSE 'memo ' || i "
      "END FROM n;");
  // PartNo is zero-padded, as in 'P00001'. Qty wraps at 500.
  d.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
      std::to_string(shape.parts) +
      ") INSERT INTO Parts SELECT printf('P%05d', i), 'Part number ' || i, "
      "i % 500 FROM n;");
  d.Exec("COMMIT");
}

// Every row of every table (catalog included), rendered.
inline Dump DumpAll(const std::string& path) {
  Db d(path, true);
  Dump out;
  // Leaves out SQLite's own tables, whose names start with "sqlite". LIKE ignores case here.
  for (auto& t : d.Query("SELECT name FROM sqlite_schema WHERE type='table' "
                         "AND name NOT LIKE 'sqlite%'")) {
    std::string name = t[0].substr(2);
    for (auto& r : d.Query("SELECT rowid, * FROM \"" + name + "\"")) {
      std::string v;
      // Each value is followed by '|'. For example, the first Parts row renders as
      // "3:P00001|3:Part number 1|1:1|".
      for (std::size_t i = 1; i < r.size(); ++i) v += r[i] + "|";
      // Rows are keyed by rowid, so two dumps match only when the rowids were kept.
      out[name][std::stoll(r[0].substr(2))] = v;
    }
  }
  return out;
}

// Rowids on each leaf page of a table, from dbstat: leaves in key order
// hold the rowids in ascending order.
inline std::map<int, std::vector<std::int64_t>> RowidsByLeaf(
    const std::string& path, const std::string& table) {
  Db d(path, true);
  std::vector<std::int64_t> ids;
  for (auto& r :
       d.Query("SELECT rowid FROM \"" + table + "\" ORDER BY rowid")) {
    ids.push_back(std::stoll(r[0].substr(2)));
  }
  std::map<int, std::vector<std::int64_t>> out;
  std::size_t next = 0;
  // Ordering by path visits the tree depth-first, left to right, so the leaves come in key order
  // and each takes the next ncell rowids.
  for (auto& r : d.Query("SELECT pageno, ncell FROM dbstat WHERE name='" +
                         table + "' AND pagetype='leaf' ORDER BY path")) {
    int pg = std::stoi(r[0].substr(2));
    int n = std::stoi(r[1].substr(2));
    for (int i = 0; i < n && next < ids.size(); ++i)
      out[pg].push_back(ids[next++]);
  }
  // Fails when the leaves' cell counts do not add up to the table's rows.
  EXPECT_EQ(next, ids.size());
  return out;
}

inline std::vector<int> Pages(const std::string& path,
                              const std::string& where) {
  Db d(path, true);
  std::vector<int> out;
  for (auto& r :
       d.Query("SELECT pageno FROM dbstat WHERE " + where + " ORDER BY path")) {
    out.push_back(std::stoi(r[0].substr(2)));
  }
  return out;
}

// The generator is seeded with the page number, so a page always gets the same bytes. Pages count
// from 1: with 1024-byte pages, page 3 covers bytes 2048 to 3071. random=false zeros the page and
// leaves no header.
inline void OverwritePage(const std::string& path, int page, int pageSize,
                          bool random) {
  std::string data = Bytes(path);
  std::mt19937 rng(page);
  for (int i = 0; i < pageSize; ++i) {
    data[static_cast<std::size_t>(page - 1) * pageSize + i] =
        random ? static_cast<char>(rng()) : 0;
  }
  WriteBytes(path, data);
}

// Counts through the engine's own recordset, not through SQLite.
inline std::int64_t CountAll(Database& db, const std::string& table) {
  std::int64_t n = 0;
  auto rs = db.OpenRecordset(table);
  for (; !rs->Eof(); rs->MoveNext()) ++n;
  return n;
}

// Returns nullptr when the report has no entry for the table.
inline const RepairReport::TableCount* CountOf(const RepairReport& r,
                                               const std::string& t) {
  for (auto& c : r.Tables) {
    if (c.Table == t) return &c;
  }
  return nullptr;
}

// The repaired file reads whole, holds exactly `expected`, and nothing of the
// swap is left beside it.
inline void ExpectRepaired(const std::string& path, const Dump& expected) {
  {
    // The braces close this connection before DumpAll opens its own.
    Db d(path, true);
    EXPECT_EQ(d.Scalar("PRAGMA integrity_check"), "ok");
  }
  Dump got = DumpAll(path);
  for (auto& [table, rows] : expected) {
    // operator[] gives an empty row set for a table missing from the file, so its absence shows up
    // as a size mismatch.
    const Rows& g = got[table];
    EXPECT_EQ(g.size(), rows.size()) << table;
    // Map equality compares the rendered values for each rowid, not just the counts.
    EXPECT_TRUE(g == rows) << table << ": rows differ";
  }
  // good() is false when the file cannot be opened, which here means it is gone.
  EXPECT_FALSE(std::ifstream(path + ".salvage-tmp").good());
  EXPECT_FALSE(std::ifstream(path + ".damaged-tmp").good());
}

}  // namespace glf::engine::salvage_testing
