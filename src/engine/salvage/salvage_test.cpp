// Salvage of damaged files (fixtures in fixture.h).
#include "engine/salvage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/catalog_tables.h"
#include "engine/internal/schema_text.h"
#include "engine/salvage/fixture.h"
#include "platform/test_folder.h"

namespace glf::engine {
namespace {

using platform::testing::TestFolder;
using salvage_testing::Bytes;
using salvage_testing::CountAll;
using salvage_testing::CountOf;
using salvage_testing::Db;
using salvage_testing::Dump;
using salvage_testing::DumpAll;
using salvage_testing::ExpectRepaired;
using salvage_testing::kUserTables;
using salvage_testing::MakeShopDb;
using salvage_testing::OverwritePage;
using salvage_testing::Pages;
using salvage_testing::RowidsByLeaf;
using salvage_testing::Rows;
using salvage_testing::Shape;
using salvage_testing::WriteBytes;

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
// row comes back; the same for a table whose root page is gone. A partial
// index lists only some rows, so it never tells which rows of the pages
// found by scanning are live, whoever made it and whatever its text says:
// the engine's index of empty values, another program's, and one whose
// text was rewritten without its WHERE clause, each before the table's
// other indexes.
TEST(Salvage, DamagedInteriorPagesLoseNoRows) {
  const std::string empties =
      "CREATE INDEX \"MSysEmpties.Customer.Notes\" ON \"Customer\" "
      "(\"Notes\") WHERE (NOT ((\"Notes\" IS NOT NULL) AND (\"Notes\" <> "
      "'')))";
  const std::string even =
      "CREATE INDEX \"Customer.Even\" ON \"Customer\" (\"CustID\") /* of a "
      "report */ where \"CustID\" % 2 = 0";
  struct Case {
    const char* table;
    bool root;
    std::string indexFirst = "";
    bool textWithoutWhere = false;
  };
  for (const Case& c :
       {Case{"Customer", false}, Case{"Invoice", true}, Case{"Customer", true},
        Case{"Parts", true}, Case{"Customer", false, empties},
        Case{"Customer", false, even}, Case{"Customer", false, even, true}}) {
    SCOPED_TRACE(std::string(c.table) + (c.root ? " root" : " interior") + " " +
                 c.indexFirst + (c.textWithoutWhere ? " (hidden)" : ""));
    TestFolder dir;
    std::string db = dir / "shop.mdb";
    Shape shape;
    shape.indexFirst = c.indexFirst;
    MakeShopDb(db, shape);
    if (c.textWithoutWhere) {
      Db d(db);
      d.Exec(
          "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = 'CREATE "
          "INDEX \"Customer.Even\" ON \"Customer\" (\"CustID\")' WHERE name "
          "= 'Customer.Even'");
    }
    Dump expected = DumpAll(db);
    auto interior = Pages(
        db, std::string("name='") + c.table + "' AND pagetype='internal'" +
                (c.root ? " AND path='/'" : " AND path<>'/'"));
    ASSERT_FALSE(interior.empty());
    OverwritePage(db, interior[interior.size() / 2], 1024, true);

    RepairReport r = SalvageDatabase(db);
    ExpectRepaired(db, expected);
    EXPECT_EQ(CountOf(r, c.table)->Lost, 0);
    EXPECT_FALSE(CountOf(r, c.table)->LostUnknown);
  }
}

// How a leaf page of Parts is damaged.
enum class Damage {
  PointersCut,  // header kept, every cell pointer after the third broken
  Contents,     // header and pointers kept, the cells overwritten
  Zeroed,       // destroyed whole
};

void DamageLeaf(const std::string& path, int page, Damage damage) {
  std::string data = Bytes(path);
  const std::size_t at = static_cast<std::size_t>(page - 1) * 1024;
  auto get16 = [&](std::size_t off) {
    return static_cast<std::size_t>(
        (static_cast<unsigned char>(data[at + off]) << 8) |
        static_cast<unsigned char>(data[at + off + 1]));
  };
  const std::size_t cells = get16(3), content = get16(5);
  switch (damage) {
    case Damage::PointersCut:
      for (std::size_t i = 3; i < cells; ++i)
        data[at + 8 + 2 * i] = data[at + 9 + 2 * i] = '\xff';
      break;
    case Damage::Contents:
      std::fill(data.begin() + static_cast<long>(at + content),
                data.begin() + static_cast<long>(at + 1024), '\xa5');
      break;
    case Damage::Zeroed:
      std::fill(data.begin() + static_cast<long>(at),
                data.begin() + static_cast<long>(at + 1024), '\0');
      break;
  }
  WriteBytes(path, data);
}

// Leaves of Parts damaged, with its index and without. A leaf whose header
// still reads tells how many cells it held: the rows that come back are
// saved, each other cell is a row lost, counted even when no index names
// them. The rows of a leaf destroyed whole are counted by the index; without
// one, the report says an unknown number more were lost.
TEST(Salvage, RowsLostOnDamagedLeavesAreCounted) {
  const std::pair<const char*, std::vector<Damage>> cases[] = {
      {"pointers cut", {Damage::PointersCut}},
      {"cells overwritten", {Damage::Contents}},
      {"zeroed", {Damage::Zeroed}},
      {"pointers cut, cells overwritten and zeroed",
       {Damage::PointersCut, Damage::Contents, Damage::Zeroed}},
  };
  for (bool indexed : {true, false}) {
    for (const auto& [what, damages] : cases) {
      SCOPED_TRACE(std::string(what) + (indexed ? "" : ", no index"));
      TestFolder dir;
      std::string db = dir / "shop.mdb";
      MakeShopDb(db);
      if (!indexed) {
        Db d(db);
        d.Exec(
            "DROP INDEX \"Parts.PrimaryKey\"; DELETE FROM MSysIndexes WHERE "
            "TableName = 'Parts'");
      }
      Dump expected = DumpAll(db);
      auto leaves = RowidsByLeaf(db, "Parts");
      ASSERT_GT(leaves.size(), 2 * damages.size() + 1);
      std::int64_t counted = 0, uncounted = 0;
      std::vector<std::string> notes;
      for (std::size_t k = 0; k < damages.size(); ++k) {
        auto victim = std::next(
            leaves.begin(),
            static_cast<long>(leaves.size() * (k + 1) / (damages.size() + 1)));
        DamageLeaf(db, victim->first, damages[k]);
        const std::size_t kept = damages[k] == Damage::PointersCut ? 3 : 0;
        for (std::size_t i = kept; i < victim->second.size(); ++i)
          expected["Parts"].erase(victim->second[i]);
        const auto lost =
            static_cast<std::int64_t>(victim->second.size() - kept);
        (damages[k] == Damage::Zeroed ? uncounted : counted) += lost;
        if (damages[k] == Damage::PointersCut)
          notes.push_back(
              "Table 'Parts': 1 damaged pages of its tree were read as far as "
              "they could be; their rows that could not be read are counted "
              "as lost.");
        if (damages[k] == Damage::Zeroed)
          notes.push_back(
              std::string("Table 'Parts': 1 pages of its tree could not be "
                          "read") +
              (indexed ? "."
                       : "; an unknown number of rows on them were lost."));
      }

      RepairReport r = SalvageDatabase(db);
      ExpectRepaired(db, expected);
      const RepairReport::TableCount* c = CountOf(r, "Parts");
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->Saved, static_cast<std::int64_t>(expected["Parts"].size()));
      EXPECT_EQ(c->Lost, indexed ? counted + uncounted : counted);
      EXPECT_EQ(c->LostUnknown, !indexed && uncounted > 0);
      std::vector<std::string> partsNotes;
      for (const std::string& n : r.Notes)
        if (n.rfind("Table 'Parts'", 0) == 0) partsNotes.push_back(n);
      EXPECT_EQ(partsNotes, notes);
    }
  }
}

// Index texts are read for their shape only: the table they are on and
// whether a WHERE clause makes them partial; anything else is unreadable.
TEST(Salvage, IndexTextsAreReadForTheirShape) {
  struct Case {
    const char* sql;
    bool reads;
    const char* table;
    bool partial;
  };
  const Case cases[] = {
      {"CREATE UNIQUE INDEX \"Customer.PrimaryKey\" ON \"Customer\" "
       "(\"CustID\" ASC)",
       true, "Customer", false},
      {"create index if not exists main.i on [Order Lines] (lower(Item), Qty "
       "DESC)",
       true, "Order Lines", false},
      {"CREATE INDEX \"a WHERE b\" ON t ('x')", true, "t", false},
      {"CREATE INDEX i ON t (x) -- where x > 0", true, "t", false},
      {"CREATE INDEX i ON t (x) /* c */ where (x % 2) = 0", true, "t", true},
      {"CREATE INDEX i ON t (x) WHERE", false, "", false},
      {"CREATE INDEX i ON t (x) ORDER BY x", false, "", false},
      {"CREATE INDEX i ON t (x", false, "", false},
      {"CREATE INDEX i ON t ()", false, "", false},
      {"CREATE INDEX i ON t (x) WHERE x = 'open", false, "", false},
      {"CREATE INDEX i ON t", false, "", false},
      {"CREATE TABLE t (x)", false, "", false},
      {"", false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    detail::StoredIndex got;
    ASSERT_EQ(detail::ParseCreateIndex(c.sql, &got), c.reads);
    if (!c.reads) continue;
    EXPECT_EQ(got.table, c.table);
    EXPECT_EQ(got.partial, c.partial);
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

// The schema pages gone and a table the catalog does not know: its rows
// fit no table, and the note counts them as well as its pages.
TEST(Salvage, RowsThatFitNoTableAreCounted) {
  TestFolder dir;
  std::string db = dir / "shop.mdb";
  MakeShopDb(db);
  {
    Db d(db);
    d.Exec(
        "CREATE TABLE Wide (a, b, c, d, e, f, g, h, i);"
        "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE "
        "k<300) INSERT INTO Wide SELECT k, 'wide ' || k, k, k, k, k, k, k, k "
        "FROM n;");
  }
  const auto pages = Pages(db, "name='Wide'");
  ASSERT_GT(pages.size(), 1u);
  std::string data = Bytes(db);
  for (int pg : Pages(db, "name='sqlite_schema'")) {
    std::size_t from = (pg - 1) * 1024 + (pg == 1 ? 100 : 0);
    std::fill(data.begin() + from, data.begin() + pg * 1024, '\0');
  }
  WriteBytes(db, data);

  RepairReport r = SalvageDatabase(db);
  EXPECT_NE(std::find(r.Notes.begin(), r.Notes.end(),
                      std::to_string(pages.size()) +
                          " pages hold 300 rows that fit no known table or "
                          "could not be read; they were left out."),
            r.Notes.end())
      << ::testing::PrintToString(r.Notes);
  EXPECT_EQ(CountOf(r, "Customer")->Saved, 3000);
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
    // Name is Text(40), Qty an Integer (16-bit), Active a Boolean, Balance
    // a Currency ('inf' is text that no numeric column reads as a number).
    d.Exec(
        "INSERT INTO Customer(rowid, CustID, Name) VALUES(501, 501, "
        "printf('%.50c', 'x'));"
        "INSERT INTO Parts(rowid, PartNo, Qty) VALUES(601, 'P90001', 70000);"
        "INSERT INTO Customer(rowid, CustID, Active) VALUES(502, 502, 5);"
        "INSERT INTO Customer(rowid, CustID, Balance) VALUES(503, 503, "
        "x'00ff');"
        "INSERT INTO Customer(rowid, CustID, Balance) VALUES(504, 504, "
        "'inf');");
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
  EXPECT_EQ(texts.count("Customer/504\t\t\tinf\t\t"), 1u);
  EXPECT_EQ(texts.count("Parts/P90001\t\t70000"), 1u);
  // Either copy of the collided key may be the one kept; the other is aside.
  EXPECT_EQ(texts.count("Parts/P00008\tPart number 8\t8") +
                texts.count("Parts/P00008\tPart number 7\t7"),
            1u);
  EXPECT_EQ(aside.size(), 6u);
  EXPECT_EQ(CountOf(r, "Customer")->SetAside, 4);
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
