// The engine's index of a field's empty values: SQLite reads it for a walk
// over the empty records (the plan shows it), the walk gives the records
// the whole-table walk gave first and in the same order, and the index
// stays out of the catalog, survives compaction and a healthy repair, and
// is made again after a repair that rebuilt the file from its catalog.
#include <sqlite3.h>

#include <fstream>

#include "engine/test_util.h"

namespace glf::engine {
namespace {

using namespace glf::engine::testing;

// Raw SQLite on a file: the rows of a query, columns joined by '|', rows
// by '\n'.
std::string Raw(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  std::string out;
  char* err = nullptr;
  const int rc = sqlite3_exec(
      db, sql.c_str(),
      [](void* o, int n, char** v, char**) {
        auto* s = static_cast<std::string*>(o);
        if (!s->empty()) *s += "\n";
        for (int i = 0; i < n; ++i)
          *s += (i ? "|" : "") + std::string(v[i] ? v[i] : "");
        return 0;
      },
      &out, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
  sqlite3_free(err);
  sqlite3_close(db);
  return out;
}

// Every value of a record set's first field and its CustID (or field 1).
std::vector<std::string> Walk(Database& db, const std::string& source) {
  std::vector<std::string> r;
  auto rs = db.OpenRecordset(source);
  for (; !rs->Eof(); rs->MoveNext()) {
    const Value v = rs->Get(1);
    r.push_back(rs->Get(0).AsText() + "=" +
                (v.IsNull() ? "<Null>" : v.AsText()));
  }
  return r;
}

class EmptiesTest : public ::testing::Test {
 protected:
  // Customer (CustomerDef: Name indexed, Source and Carfax not) with 400
  // rows, Source Null in every 13th and '' in every 17th, Name Null in
  // every 19th and '' in every 23rd, Carfax Null in every 11th; Pay(Id,
  // OrderNumber Long under "-OrderNumber") with Null order numbers in every 9th
  // of 200 rows.
  std::string MakeDb() {
    const std::string path = dir_ / "shop.mdb";
    auto db = engine_.CreateDatabase(path, kLocaleGeneral);
    db->AppendTableDef(CustomerDef());
    TableDef pay;
    pay.Name = "Pay";
    pay.Fields.Append(Text("Id", 10));
    pay.Fields.Append(Text("OrderNumber", 9, true));
    pay.Indexes.Append(IndexDef{"Order", "-OrderNumber", false, false});
    db->AppendTableDef(pay);
    engine_.BeginTrans();
    for (int i = 1; i <= 400; ++i) {
      const Value name = i % 19 == 0   ? Value()
                         : i % 23 == 0 ? Value("")
                                       : Value("n" + std::to_string(i % 50));
      AddRow(*db, "Customer",
             {Value(std::to_string(1000000 + i)), name,
              i % 13 == 0 ? Value() : Value(std::to_string(i % 90)),
              i % 11 == 0 ? Value() : Value(i % 3)});
    }
    for (int i = 1; i <= 200; ++i)
      AddRow(*db, "Pay",
             {Value("p" + std::to_string(i)),
              i % 9 == 0    ? Value()
              : i % 14 == 0 ? Value("")
                            : Value("W" + std::to_string(i % 40))});
    engine_.CommitTrans();
    db->Close();
    // Source refuses a zero-length text; damage leaves them anyway.
    Raw(path,
        "UPDATE Customer SET Source = '' WHERE rowid % 17 = 0 AND "
        "rowid % 13 <> 0");
    return path;
  }
  // The query plan SQLite makes for `sql` on the file, one step a line.
  std::string Plan(const std::string& path, const std::string& sql) {
    return Raw(path, "EXPLAIN QUERY PLAN " + sql);
  }

  TestFolder dir_;
  DBEngine engine_;
};

TEST_F(EmptiesTest, TheWalkReadsTheIndexAndFindsWhatTheWholeTableGave) {
  const std::string path = MakeDb();
  auto db = engine_.OpenDatabase(path);
  struct Case {
    const char* table;
    const char* field;
    FieldType type;
    const char* where;  // the translator's rendering of EmptyCondition
    // The order of equal values: the rowid's, as the record set asks for it
    // (descending where the field's own index runs that way).
    const char* rowid;
  };
  const Case cases[] = {
      {"Customer", "Source", FieldType::Text,
       "(NOT ((\"Source\" IS NOT NULL) AND (\"Source\" <> '')))", "rowid"},
      {"Customer", "Carfax", FieldType::Integer,
       "(NOT (\"Carfax\" IS NOT NULL))", "rowid"},
      {"Customer", "Name", FieldType::Text,
       "(NOT ((\"Name\" IS NOT NULL) AND (\"Name\" <> '')))", "rowid"},
      {"Pay", "OrderNumber", FieldType::Text,
       "(NOT ((\"OrderNumber\" IS NOT NULL) AND (\"OrderNumber\" <> '')))",
       "rowid DESC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.field);
    const std::string order = std::string(" order by ") + c.field;
    const std::string select =
        std::string("select ") + c.field + ", * from " + c.table;
    // The whole-table walk's first records: the empty ones.
    std::vector<std::string> before = Walk(*db, select + order);
    const std::string condition = EmptyCondition(c.field, c.type);
    EXPECT_TRUE(db->KeepEmptiesIndex(c.table, c.field));
    const std::vector<std::string> empties =
        Walk(*db, select + " where " + condition + order);
    ASSERT_FALSE(empties.empty());
    before.resize(empties.size());
    EXPECT_EQ(empties, before);
    // SQLite reads the index, sorting nothing, in the record set's every
    // query shape: the order probe, the Null phase, the phase after it.
    const std::string index =
        std::string("INDEX MSysEmpties.") + c.table + "." + c.field;
    const std::string base = std::string("SELECT rowid FROM \"") + c.table +
                             "\" WHERE (" + c.where + ")";
    const std::string order2 =
        std::string(" ORDER BY \"") + c.field + "\", " + c.rowid;
    const std::string key = std::string(" AND \"") + c.field + "\"";
    for (const std::string& sql :
         {base + order2, base + key + " IS NULL" + order2 + " LIMIT 8",
          base + key + " IS NOT NULL" + order2 + " LIMIT 8"}) {
      const std::string plan = Plan(path, sql);
      EXPECT_NE(plan.find(index), std::string::npos) << sql << "\n" << plan;
      EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
  }
}

TEST_F(EmptiesTest, TheIndexIsHiddenKeptOnceAndRefusedWhereItCannotBe) {
  const std::string path = MakeDb();
  auto db = engine_.OpenDatabase(path);
  const auto defs = db->TableDefs();
  const auto tables = db->ListTables();
  const std::string catalog = Raw(path, "SELECT * FROM MSysIndexes");
  ASSERT_TRUE(db->KeepEmptiesIndex("customer", "SOURCE"));
  const std::string version = Raw(path, "PRAGMA schema_version");
  EXPECT_TRUE(db->KeepEmptiesIndex("Customer", "Source"));  // already there
  EXPECT_EQ(Raw(path, "PRAGMA schema_version"), version);
  EXPECT_EQ(
      Raw(path,
          "SELECT name FROM sqlite_schema WHERE name LIKE 'MSysEmpties%'"),
      "MSysEmpties.Customer.Source");
  // Nothing that lists the database's structure shows it.
  const auto after = db->TableDefs();
  ASSERT_EQ(after.size(), defs.size());
  for (std::size_t i = 0; i < defs.size(); ++i)
    EXPECT_EQ(after[i].Indexes.Count(), defs[i].Indexes.Count());
  EXPECT_EQ(db->ListTables().size(), tables.size());
  EXPECT_EQ(Raw(path, "SELECT * FROM MSysIndexes"), catalog);
  // No such table or field, a catalog table: nothing to keep.
  EXPECT_FALSE(db->KeepEmptiesIndex("Customer", "Nope"));
  EXPECT_FALSE(db->KeepEmptiesIndex("Nope", "Source"));
  EXPECT_FALSE(db->KeepEmptiesIndex("MSysTables", "Name"));
  db->Close();
  // A read-only database keeps what it has and makes nothing.
  auto readOnly = engine_.OpenDatabase(path, OpenMode::Shared, true);
  EXPECT_TRUE(readOnly->KeepEmptiesIndex("Customer", "Source"));
  EXPECT_FALSE(readOnly->KeepEmptiesIndex("Customer", "Carfax"));
  readOnly->Close();
  // The index's name on another table is not this field's index.
  Raw(path,
      "DROP INDEX \"MSysEmpties.Customer.Source\";"
      "CREATE INDEX \"MSysEmpties.Customer.Source\" ON Pay(Id)");
  EXPECT_FALSE(
      engine_.OpenDatabase(path)->KeepEmptiesIndex("Customer", "Source"));
}

TEST_F(EmptiesTest, CompactionKeepsItAndARebuildingRepairLeavesItOut) {
  const std::string path = MakeDb();
  {
    auto db = engine_.OpenDatabase(path);
    ASSERT_TRUE(db->KeepEmptiesIndex("Customer", "Source"));
  }
  const std::string copy = dir_ / "GLF-TEMP.MDB";
  engine_.CompactDatabase(path, copy);
  const std::string listed =
      "SELECT name FROM sqlite_schema WHERE name LIKE 'MSysEmpties%'";
  EXPECT_EQ(Raw(copy, listed), "MSysEmpties.Customer.Source");
  EXPECT_EQ(Raw(copy, "PRAGMA integrity_check"), "ok");
  // A healthy repair rebuilds it with the other indexes and notes nothing.
  EXPECT_TRUE(engine_.RepairDatabase(copy).Notes.empty());
  EXPECT_EQ(Raw(copy, listed), "MSysEmpties.Customer.Source");

  // A damaged index page: the file is rebuilt from its catalog, without
  // the index; it opens, and the next call makes the index again.
  const std::string page = Raw(path,
                               "SELECT pageno FROM dbstat WHERE name = "
                               "'Customer.ByName' AND pagetype = 'leaf' "
                               "LIMIT 1");
  ASSERT_FALSE(page.empty());
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((std::stol(page) - 1) * 4096 + 8);
    f << std::string(200, '\xEE');
  }
  const RepairReport report = engine_.RepairDatabase(path);
  ASSERT_TRUE(report.Salvaged);
  EXPECT_EQ(Raw(path, listed), "");
  auto db = engine_.OpenDatabase(path);
  EXPECT_EQ(CountRows(*db, "Customer"), 400);
  EXPECT_TRUE(db->KeepEmptiesIndex("Customer", "Source"));
  EXPECT_EQ(CountRows(*db, "select * from Customer where " +
                               EmptyCondition("Source", FieldType::Text)),
            400 / 13 + 400 / 17 - 1);  // 221 is both
}

}  // namespace
}  // namespace glf::engine
