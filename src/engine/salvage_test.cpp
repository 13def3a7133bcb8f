// Salvage of damaged files: fixtures are real databases in the engine's
// layout, built with SQLite, then damaged on disk. Which rows sit on which
// page comes from SQLite's own dbstat table, not from the salvage's reader.
#include "engine/salvage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/catalog_tables.h"
#include "platform/test_folder.h"

namespace glf::engine {
namespace {

using platform::testing::TestFolder;
using Rows = std::map<std::int64_t, std::string>;  // rowid -> rendered values
using Dump = std::map<std::string, Rows>;          // table -> rows

// ---- SQLite helpers
// ----------------------------------------------------------

struct Db {
  explicit Db(const std::string& path, bool readOnly = false) {
    int flags = readOnly ? SQLITE_OPEN_READONLY
                         : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, flags, nullptr), SQLITE_OK);
  }
  ~Db() { sqlite3_close_v2(db); }
  void Exec(const std::string& sql) {
    char* err = nullptr;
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
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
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
    return r.empty() || r[0].empty() ? "" : r[0][0].substr(2);
  }
  sqlite3* db = nullptr;
};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// ---- The fixture database
// -----------------------------------------------------

const std::vector<std::string> kUserTables = {"Customer", "Invoice", "Parts"};

struct Shape {
  int pageSize = 1024;
  bool autoVacuum = false;
  int customers = 3000, invoices = 1500, parts = 800;
};

// A database in the engine's layout: catalog, three tables with indexes,
// text/integer/real values and long memos that need overflow pages.
void MakeShopDb(const std::string& path, const Shape& shape = {}) {
  Db d(path);
  d.Exec("PRAGMA page_size=" + std::to_string(shape.pageSize));
  if (shape.autoVacuum) d.Exec("PRAGMA auto_vacuum=FULL");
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
      "COLLATE NOCASE, \"Qty\" INTEGER);"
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
  d.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
      std::to_string(shape.customers) +
      ") INSERT INTO Customer SELECT i, 'Customer ' || i, CASE WHEN i%7=0 "
      "THEN NULL ELSE 'note ' || (i*31 % 1000) END, round(i*1.25, 4), "
      "36526 + i + 0.5, CASE WHEN i%2 THEN -1 ELSE 0 END FROM n;");
  d.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
      std::to_string(shape.invoices) +
      ") INSERT INTO Invoice SELECT 100000+i, 1 + i % 300, i * 10.5, CASE "
      "WHEN i%25=0 THEN printf('%.*c', 3000 + i, 'm') || i ELSE 'memo ' || i "
      "END FROM n;");
  d.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
      std::to_string(shape.parts) +
      ") INSERT INTO Parts SELECT printf('P%05d', i), 'Part number ' || i, "
      "i % 500 FROM n;");
  d.Exec("COMMIT");
}

// Every row of every table (catalog included), rendered.
Dump DumpAll(const std::string& path) {
  Db d(path, true);
  Dump out;
  for (auto& t : d.Query("SELECT name FROM sqlite_schema WHERE type='table' "
                         "AND name NOT LIKE 'sqlite%'")) {
    std::string name = t[0].substr(2);
    for (auto& r : d.Query("SELECT rowid, * FROM \"" + name + "\"")) {
      std::string v;
      for (std::size_t i = 1; i < r.size(); ++i) v += r[i] + "|";
      out[name][std::stoll(r[0].substr(2))] = v;
    }
  }
  return out;
}

// Rowids on each leaf page of a table, from dbstat: leaves in key order
// hold the rowids in ascending order.
std::map<int, std::vector<std::int64_t>> RowidsByLeaf(
    const std::string& path, const std::string& table) {
  Db d(path, true);
  std::vector<std::int64_t> ids;
  for (auto& r :
       d.Query("SELECT rowid FROM \"" + table + "\" ORDER BY rowid")) {
    ids.push_back(std::stoll(r[0].substr(2)));
  }
  std::map<int, std::vector<std::int64_t>> out;
  std::size_t next = 0;
  for (auto& r : d.Query("SELECT pageno, ncell FROM dbstat WHERE name='" +
                         table + "' AND pagetype='leaf' ORDER BY path")) {
    int pg = std::stoi(r[0].substr(2));
    int n = std::stoi(r[1].substr(2));
    for (int i = 0; i < n && next < ids.size(); ++i)
      out[pg].push_back(ids[next++]);
  }
  EXPECT_EQ(next, ids.size());
  return out;
}

std::vector<int> Pages(const std::string& path, const std::string& where) {
  Db d(path, true);
  std::vector<int> out;
  for (auto& r :
       d.Query("SELECT pageno FROM dbstat WHERE " + where + " ORDER BY path")) {
    out.push_back(std::stoi(r[0].substr(2)));
  }
  return out;
}

void OverwritePage(const std::string& path, int page, int pageSize,
                   bool random) {
  std::string data = Bytes(path);
  std::mt19937 rng(page);
  for (int i = 0; i < pageSize; ++i) {
    data[static_cast<std::size_t>(page - 1) * pageSize + i] =
        random ? static_cast<char>(rng()) : 0;
  }
  WriteBytes(path, data);
}

std::int64_t CountAll(Database& db, const std::string& table) {
  std::int64_t n = 0;
  auto rs = db.OpenRecordset(table);
  for (; !rs->Eof(); rs->MoveNext()) ++n;
  return n;
}

const RepairReport::TableCount* CountOf(const RepairReport& r,
                                        const std::string& t) {
  for (auto& c : r.Tables) {
    if (c.Table == t) return &c;
  }
  return nullptr;
}

// The repaired file reads whole, holds exactly `expected`, and nothing of the
// swap is left beside it.
void ExpectRepaired(const std::string& path, const Dump& expected) {
  {
    Db d(path, true);
    EXPECT_EQ(d.Scalar("PRAGMA integrity_check"), "ok");
  }
  Dump got = DumpAll(path);
  for (auto& [table, rows] : expected) {
    const Rows& g = got[table];
    EXPECT_EQ(g.size(), rows.size()) << table;
    EXPECT_TRUE(g == rows) << table << ": rows differ";
  }
  EXPECT_FALSE(std::ifstream(path + ".salvage-tmp").good());
  EXPECT_FALSE(std::ifstream(path + ".damaged-tmp").good());
}

// ---- Healthy and damaged files
// ------------------------------------------------

TEST(Salvage, HealthyFileComesBackWhole) {
  const Shape shapes[] = {{},
                          {4096, false, 2000, 600, 300},
                          {65536, false, 2000, 600, 300},
                          {1024, true, 2000, 600, 300}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE("page size " + std::to_string(shape.pageSize) +
                 (shape.autoVacuum ? " auto-vacuum" : ""));
    TestFolder dir;
    std::string db = dir / "shop.mdb";
    MakeShopDb(db, shape);
    Dump before = DumpAll(db);
    RepairReport r = SalvageDatabase(db);
    EXPECT_TRUE(r.Salvaged);
    ExpectRepaired(db, before);
    for (auto& t : kUserTables) {
      ASSERT_NE(CountOf(r, t), nullptr) << t;
      EXPECT_EQ(CountOf(r, t)->Saved,
                static_cast<std::int64_t>(before[t].size()));
      EXPECT_EQ(CountOf(r, t)->SetAside, 0);
      EXPECT_EQ(CountOf(r, t)->Lost, 0);
    }
    Db d(db, true);
    EXPECT_EQ(
        d.Scalar("SELECT count(*) FROM sqlite_schema WHERE type='index' AND "
                 "name IN ('Customer.PrimaryKey','Customer.ByName',"
                 "'Invoice.PrimaryKey','Parts.PrimaryKey')"),
        "4");
    EXPECT_EQ(d.Scalar("PRAGMA page_size"), std::to_string(shape.pageSize));
    EXPECT_EQ(d.Scalar("PRAGMA auto_vacuum"), shape.autoVacuum ? "1" : "0");
    EXPECT_EQ(d.Scalar("PRAGMA journal_mode"), "delete");
  }
}

// One leaf page overwritten: every row of every other page comes back, the
// rows of that page are counted as lost (the table's index names them).
TEST(Salvage, DamagedLeafLosesOnlyItsOwnRows) {
  for (const char* table : {"Customer", "Invoice", "Parts"}) {
    for (bool random : {false, true}) {
      SCOPED_TRACE(std::string(table) + (random ? " random" : " zeros"));
      TestFolder dir;
      std::string db = dir / "shop.mdb";
      MakeShopDb(db);
      Dump expected = DumpAll(db);
      auto leaves = RowidsByLeaf(db, table);
      ASSERT_GT(leaves.size(), 10u);
      auto victim =
          std::next(leaves.begin(), static_cast<long>(leaves.size() / 2));
      for (auto id : victim->second) expected[table].erase(id);
      OverwritePage(db, victim->first, 1024, random);

      RepairReport r = SalvageDatabase(db);
      ExpectRepaired(db, expected);
      auto* c = CountOf(r, table);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->Saved, static_cast<std::int64_t>(expected[table].size()));
      EXPECT_EQ(c->Lost, static_cast<std::int64_t>(victim->second.size()));
      EXPECT_EQ(c->SetAside, 0);
    }
  }
}

// An interior page overwritten: its leaves are found by scanning, so every
// row comes back; the same for a table whose root page is gone.
TEST(Salvage, DamagedInteriorPagesLoseNoRows) {
  struct Case {
    const char* table;
    bool root;
  };
  for (Case c : {Case{"Customer", false}, Case{"Invoice", true},
                 Case{"Customer", true}, Case{"Parts", true}}) {
    SCOPED_TRACE(std::string(c.table) + (c.root ? " root" : " interior"));
    TestFolder dir;
    std::string db = dir / "shop.mdb";
    MakeShopDb(db);
    Dump expected = DumpAll(db);
    auto interior = Pages(
        db, std::string("name='") + c.table + "' AND pagetype='internal'" +
                (c.root ? " AND path='/'" : " AND path<>'/'"));
    ASSERT_FALSE(interior.empty());
    OverwritePage(db, interior[interior.size() / 2], 1024, true);

    RepairReport r = SalvageDatabase(db);
    ExpectRepaired(db, expected);
    EXPECT_EQ(CountOf(r, c.table)->Lost, 0);
  }
}

// The schema pages gone: tables, indexes and rows come back from the catalog.
TEST(Salvage, LostSchemaIsRebuiltFromCatalog) {
  TestFolder dir;
  std::string db = dir / "shop.mdb";
  MakeShopDb(db);
  Dump expected = DumpAll(db);
  auto schema = Pages(db, "name='sqlite_schema'");
  ASSERT_FALSE(schema.empty());
  std::string data = Bytes(db);
  for (int pg : schema) {
    std::size_t from = (pg - 1) * 1024 + (pg == 1 ? 100 : 0);
    std::fill(data.begin() + from, data.begin() + pg * 1024, '\0');
  }
  WriteBytes(db, data);

  RepairReport r = SalvageDatabase(db);
  ExpectRepaired(db, expected);
  Db d(db, true);
  EXPECT_EQ(
      d.Scalar("SELECT count(*) FROM sqlite_schema WHERE type='index' AND "
               "name IN ('Customer.PrimaryKey','Customer.ByName',"
               "'Invoice.PrimaryKey','Parts.PrimaryKey')"),
      "4");
  // The primary index is unique again.
  EXPECT_NE(sqlite3_exec(d.db, "INSERT INTO Customer(CustID) VALUES(1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(CountOf(r, "Customer")->Saved, 3000);
  // The engine reads the rebuilt catalog: types, sizes and the primary key.
  DBEngine engine;
  auto opened = engine.OpenDatabase(db);
  TableDef def = opened->GetTableDef("Parts");
  ASSERT_EQ(def.Fields.Count(), 3u);
  EXPECT_EQ(def.Fields[0].Type, FieldType::Text);
  EXPECT_EQ(def.Fields[0].Size, 12);
  EXPECT_EQ(def.Fields[2].Type, FieldType::Integer);
  ASSERT_EQ(def.Indexes.Count(), 1u);
  EXPECT_TRUE(def.Indexes[0].Primary);
  auto rs =
      opened->OpenRecordset("SELECT * FROM Parts WHERE PartNo = 'p00042'");
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Get("Descr").AsText(), "Part number 42");
  rs->Close();
  opened->Close();
}

// A table's CREATE text damaged: its columns come from the catalog, or, when
// the catalog does not describe it either, from its records (and the catalog
// then lists them, so the engine sees the table's fields).
TEST(Salvage, UnreadableTableDefinition) {
  for (bool inCatalog : {true, false}) {
    SCOPED_TRACE(inCatalog ? "catalog knows the table" : "catalog silent");
    TestFolder dir;
    std::string db = dir / "shop.mdb";
    MakeShopDb(db);
    if (!inCatalog) {
      Db d(db);
      d.Exec("DELETE FROM MSysFields WHERE TableName='Parts'");
    }
    Dump expected = DumpAll(db);
    std::string data = Bytes(db);
    const std::string text = "CREATE TABLE \"Parts\" (";
    auto at = data.find(text);
    ASSERT_NE(at, std::string::npos);
    data[at + text.size() - 1] = ')';
    WriteBytes(db, data);

    RepairReport r = SalvageDatabase(db);
    if (!inCatalog) expected.erase("MSysFields");
    ExpectRepaired(db, expected);
    Db d(db, true);
    EXPECT_EQ(
        d.Scalar("SELECT name FROM pragma_table_info('Parts') WHERE cid=2"),
        inCatalog ? "Qty" : "Field3");
    EXPECT_EQ(CountOf(r, "Parts")->Saved, 800);
    DBEngine engine;
    TableDef parts = engine.OpenDatabase(db)->GetTableDef("Parts");
    ASSERT_EQ(parts.Fields.Count(), 3u);
    EXPECT_EQ(parts.Fields[2].Name, inCatalog ? "Qty" : "Field3");
  }
}

// Truncated files: rows on the pages that remain come back; a page cut in
// the middle gives back at most its rows.
TEST(Salvage, TruncatedFile) {
  for (int extra : {0, 300}) {
    SCOPED_TRACE(extra ? "mid-page" : "page boundary");
    TestFolder dir;
    std::string db = dir / "shop.mdb";
    MakeShopDb(db);
    Dump before = DumpAll(db);
    auto leaves = RowidsByLeaf(db, "Customer");
    int cut =
        std::next(leaves.begin(), static_cast<long>(leaves.size() * 2 / 3))
            ->first;
    std::string data = Bytes(db);
    WriteBytes(db, data.substr(0, (cut - 1) * 1024 + extra));

    SalvageDatabase(db);
    Dump got = DumpAll(db);
    std::size_t must = 0, may = 0;
    for (auto& [pg, ids] : leaves) {
      for (auto id : ids) {
        bool has = got["Customer"].count(id) > 0;
        if (has) {
          EXPECT_EQ(got["Customer"][id], before["Customer"][id]);
        }
        if (pg < cut) {
          EXPECT_TRUE(has) << id;
          ++must;
        } else if (pg == cut) {
          may += has;
        } else {
          EXPECT_FALSE(has) << id;
        }
      }
    }
    EXPECT_EQ(got["Customer"].size(), must + may);
    EXPECT_EQ(may == 0, extra == 0);
    for (auto& [id, v] : got["Invoice"]) EXPECT_EQ(v, before["Invoice"][id]);
    EXPECT_EQ(got["MSysFields"], before["MSysFields"]);
  }
}

// Header fields that lie: page count, page size (invalid or another power of
// two), free-list pointers. Nothing is lost.
TEST(Salvage, DamagedHeaderFields) {
  struct Case {
    const char* what;
    int offset;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"page count small", 28, {0, 0, 0, 3}},
      {"page count huge", 28, {0x7f, 0xff, 0xff, 0xff}},
      {"page size invalid", 16, {0x12, 0x34}},
      {"page size doubled", 16, {0x08, 0x00}},
      {"page size zero", 16, {0, 0}},
      {"free list trunk out of range", 32, {0x7f, 0, 0, 1}},
      {"reserved bytes", 20, {32}},
      {"auto-vacuum claimed", 52, {0, 0, 0, 9}},
      {"text encoding UTF-16", 56, {0, 0, 0, 2}},
      {"free list trunk on a live page", 32, {0, 0, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder dir;
    std::string db = dir / "shop.mdb";
    MakeShopDb(db);
    Dump expected = DumpAll(db);
    std::string data = Bytes(db);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      data[c.offset + i] = static_cast<char>(c.bytes[i]);
    }
    WriteBytes(db, data);
    SalvageDatabase(db);
    ExpectRepaired(db, expected);
  }
}

// Rows deleted (their pages went to the free list, contents left in place)
// stay deleted; a broken free list does not stop the salvage.
TEST(Salvage, DeletedRowsStayDeleted) {
  TestFolder dir;
  std::string db = dir / "shop.mdb";
  MakeShopDb(db);
  {
    Db d(db);
    d.Exec(
        "PRAGMA secure_delete=OFF; DELETE FROM Customer WHERE CustID BETWEEN "
        "1000 AND 2499;"
        "DELETE FROM Invoice WHERE InvNo > 100700");
    ASSERT_GT(std::stoi(d.Scalar("PRAGMA freelist_count")), 50);
  }
  ASSERT_NE(Bytes(db).find("Customer 1500"),
            std::string::npos);  // still on disk
  Dump expected = DumpAll(db);
  RepairReport r = SalvageDatabase(db);
  ExpectRepaired(db, expected);
  EXPECT_EQ(CountOf(r, "Customer")->Saved, 1500);
  EXPECT_EQ(CountOf(r, "Customer")->Lost, 0);
}

TEST(Salvage, BrokenFreeListTrunkKeepsLiveRows) {
  TestFolder dir;
  std::string db = dir / "shop.mdb";
  MakeShopDb(db);
  {
    Db d(db);
    d.Exec(
        "PRAGMA secure_delete=OFF; DELETE FROM Customer WHERE CustID > 2000");
  }
  Dump expected = DumpAll(db);
  std::string data = Bytes(db);
  unsigned trunk = (static_cast<unsigned char>(data[32]) << 24) |
                   (static_cast<unsigned char>(data[33]) << 16) |
                   (static_cast<unsigned char>(data[34]) << 8) |
                   static_cast<unsigned char>(data[35]);
  ASSERT_GT(trunk, 1u);
  // The trunk's leaf count made impossible, then its next pointer looped.
  for (int variant = 0; variant < 2; ++variant) {
    std::string broken = data;
    std::size_t at = (trunk - 1) * 1024;
    if (variant == 0) {
      broken[at + 4] = '\x7f';
    } else {
      for (int i = 0; i < 4; ++i) broken[at + i] = data[32 + i];
    }
    WriteBytes(db, broken);
    SalvageDatabase(db);
    // The freed pages are no longer known as free, but the table's index
    // shows their rows as deleted.
    ExpectRepaired(db, expected);
  }
}

// ---- Rows set aside
// ------------------------------------------------------------

// Rows that break their fields' rules or collide on a unique index are kept
// in MSysSalvaged, not dropped and not inserted.
TEST(Salvage, RowsBreakingRulesAreSetAside) {
  TestFolder dir;
  std::string db = dir / "shop.mdb";
  MakeShopDb(db, {1024, false, 100, 50, 100});
  {
    Db d(db);
    // Name is Text(40), Qty an Integer (16-bit), Active a Boolean.
    d.Exec(
        "INSERT INTO Customer(rowid, CustID, Name) VALUES(501, 501, "
        "printf('%.50c', 'x'));"
        "INSERT INTO Parts(rowid, PartNo, Qty) VALUES(601, 'P90001', 70000);"
        "INSERT INTO Customer(rowid, CustID, Active) VALUES(502, 502, 5);"
        "INSERT INTO Customer(rowid, CustID, Balance) VALUES(503, 503, "
        "x'00ff');");
  }
  // A flipped byte in a key makes two rows collide on Parts' primary index:
  // 'P00007' becomes 'P00008' in the table page only.
  auto leaves = RowidsByLeaf(db, "Parts");
  std::string data = Bytes(db);
  std::size_t hit = std::string::npos;
  for (auto& [pg, ids] : leaves) {
    auto at = data.find("P00007Part number 7",
                        static_cast<std::size_t>(pg - 1) * 1024);
    if (at != std::string::npos && at < static_cast<std::size_t>(pg) * 1024) {
      hit = at;
      break;
    }
  }
  ASSERT_NE(hit, std::string::npos);
  data[hit + 5] = '8';
  WriteBytes(db, data);

  RepairReport r = SalvageDatabase(db);
  Db d(db, true);
  auto aside =
      d.Query("SELECT TableName, Page, Data FROM MSysSalvaged ORDER BY rowid");
  std::multiset<std::string> texts;
  for (auto& row : aside)
    texts.insert(row[0].substr(2) + "/" + row[2].substr(2));
  EXPECT_EQ(texts.count("Customer/501\t" + std::string(50, 'x') + "\t\t\t\t"),
            1u);
  EXPECT_EQ(texts.count("Customer/502\t\t\t\t\t5"), 1u);
  EXPECT_EQ(texts.count("Customer/503\t\t\tX'00FF'\t\t"), 1u);
  EXPECT_EQ(texts.count("Parts/P90001\t\t70000"), 1u);
  // Either copy of the collided key may be the one kept; the other is aside.
  EXPECT_EQ(texts.count("Parts/P00008\tPart number 8\t8") +
                texts.count("Parts/P00008\tPart number 7\t7"),
            1u);
  EXPECT_EQ(aside.size(), 5u);
  EXPECT_EQ(CountOf(r, "Customer")->SetAside, 3);
  EXPECT_EQ(CountOf(r, "Customer")->Saved, 100);
  EXPECT_EQ(CountOf(r, "Parts")->SetAside, 2);
  EXPECT_EQ(CountOf(r, "Parts")->Saved, 99);
  EXPECT_EQ(d.Scalar("SELECT count(*) FROM Customer WHERE CustID > 500"), "0");
}

// The catalog's names match the tables' by the rule Windows names follow,
// non-ASCII letters included: the field rules of "KÜNDIGUNG" are those of
// the table "Kündigung".
TEST(Salvage, CatalogNamesMatchWithoutRegardToCase) {
  TestFolder dir;
  std::string db = dir / "shop.mdb";
  MakeShopDb(db, {1024, false, 10, 10, 10});
  {
    Db d(db);
    d.Exec(
        "INSERT INTO MSysTables(Name) VALUES('Kündigung');"
        "INSERT INTO MSysFields VALUES('KÜNDIGUNG',1,'Grund',10,5,2,0);"
        "CREATE TABLE \"Kündigung\" (\"Grund\" TEXT COLLATE NOCASE);"
        "INSERT INTO \"Kündigung\" VALUES('kurz'),('viel zu lang');");
  }
  RepairReport r = SalvageDatabase(db);
  const RepairReport::TableCount* c = CountOf(r, "Kündigung");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Saved, 1);
  EXPECT_EQ(c->SetAside, 1);
  Db d(db, true);
  EXPECT_EQ(d.Scalar("SELECT Data FROM MSysSalvaged"), "viel zu lang");
  EXPECT_EQ(d.Scalar("SELECT Grund FROM \"Kündigung\""), "kurz");
}

// ---- Not a database
// -----------------------------------------------------------

TEST(Salvage, NotADatabaseStaysUntouched) {
  TestFolder dir;
  std::string healthy = dir / "healthy.mdb";
  MakeShopDb(healthy, {1024, false, 200, 50, 50});
  std::string noMagic = Bytes(healthy);
  std::fill(noMagic.begin(), noMagic.begin() + 16, 'Z');
  std::string random(40000, '\0');
  std::mt19937 rng(7);
  for (auto& ch : random) ch = static_cast<char>(rng());
  std::string headerOnly =
      Bytes(healthy).substr(0, 100) + std::string(8092, '\0');
  const std::pair<const char*, std::string> cases[] = {
      {"header magic gone", noMagic},
      {"random bytes", random},
      {"text file", std::string(5000, 'a') + "\r\nGearloft\r\n"},
      {"empty file", ""},
      {"header and nothing else", headerOnly},
  };
  for (auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    std::string db = dir / "broken.mdb";
    WriteBytes(db, content);
    EXPECT_THROW(SalvageDatabase(db), glf::Error);
    EXPECT_EQ(Bytes(db), content);
    EXPECT_FALSE(std::ifstream(db + ".salvage-tmp").good());
    EXPECT_FALSE(std::ifstream(db + ".damaged-tmp").good());
  }
  EXPECT_THROW(SalvageDatabase(dir / "missing.mdb"), glf::Error);
}

// ---- Interrupted swap
// -------------------------------------------------------------

TEST(Salvage, InterruptedSwapIsUndone) {
  TestFolder dir;
  std::string db = dir / "shop.mdb";
  MakeShopDb(db, {1024, false, 100, 10, 10});
  std::string original = Bytes(db);
  // Stopped between the two renames: the original is aside, the name empty.
  WriteBytes(db + ".salvage-tmp", "half");
  ASSERT_EQ(std::rename(db.c_str(), (db + ".damaged-tmp").c_str()), 0);
  EXPECT_TRUE(FinishInterruptedSalvage(db));
  EXPECT_EQ(Bytes(db), original);
  EXPECT_FALSE(std::ifstream(db + ".damaged-tmp").good());
  EXPECT_FALSE(std::ifstream(db + ".salvage-tmp").good());
  // Stopped after the new file was in place: the old copy is only removed.
  WriteBytes(db + ".damaged-tmp", "old");
  EXPECT_FALSE(FinishInterruptedSalvage(db));
  EXPECT_EQ(Bytes(db), original);
  EXPECT_FALSE(std::ifstream(db + ".damaged-tmp").good());
  EXPECT_FALSE(FinishInterruptedSalvage(db));
}

// ---- Random damage
// --------------------------------------------------------------

// Single bytes flipped in 200 places of a small database: the salvage
// returns or raises glf::Error, never crashes or hangs. Every salvage that
// succeeds leaves a file that passes SQLite's check and that the engine
// opens and reads whole, and the damaged bytes kept beside it; every one
// that fails leaves the file as it was.
TEST(Salvage, RandomByteFlipsNeverCrash) {
  TestFolder dir;
  std::string db = dir / "small.mdb";
  MakeShopDb(db, {512, false, 150, 60, 40});
  const std::string healthy = Bytes(db);
  std::mt19937 rng(20240611);
  int repaired = 0;
  for (int i = 0; i < 200; ++i) {
    std::string data = healthy;
    std::size_t at = rng() % data.size();
    data[at] = static_cast<char>(data[at] ^ (1 + rng() % 255));
    WriteBytes(db, data);
    SCOPED_TRACE("byte " + std::to_string(at));
    RepairReport report;
    try {
      report = SalvageDatabase(db);
    } catch (const glf::Error& e) {
      EXPECT_TRUE(Bytes(db) == data) << e.Description();
      EXPECT_FALSE(std::ifstream(dir / "small.DMG").good());
      continue;
    }
    ++repaired;
    EXPECT_EQ(report.DamagedCopy, dir / "small.DMG");
    EXPECT_TRUE(Bytes(dir / "small.DMG") == data);
    std::remove((dir / "small.DMG").c_str());
    {
      Db d(db, true);
      EXPECT_EQ(d.Scalar("PRAGMA quick_check"), "ok");
    }
    DBEngine engine;
    std::shared_ptr<Database> opened;
    ASSERT_NO_THROW(opened = engine.OpenDatabase(db));
    for (const TableDef& t : opened->TableDefs())
      EXPECT_NO_THROW(CountAll(*opened, t.Name)) << t.Name;
    opened->Close();
  }
  EXPECT_GT(repaired, 150);
}

}  // namespace
}  // namespace glf::engine
