// The 32-bit templates: their structure (the newer one, with the structure
// markers and the settings table), their sample rows, and the sample tables'
// own consistency.
#include "schema/templates.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/test_folder.h"
#include "schema/structure_check.h"

namespace glf::schema {
namespace {

using engine::FieldType;
using engine::Value;
using platform::testing::TestFolder;

// Counts rows by walking the record set from the first row to Eof, then closes it before
// returning.
int CountRows(engine::Database& db, const std::string& table) {
  auto rs = db.OpenRecordset(table);
  int n = 0;
  for (; !rs->Eof(); rs->MoveNext()) ++n;
  rs->Close();
  return n;
}

// The first row of `table` whose `key` field holds `value`.
Value Lookup(engine::Database& db, const std::string& table,
             const std::string& key, const std::string& value,
             const std::string& field) {
  // Scans linearly and compares the key as text. On a miss it records a non-fatal failure and
  // returns a default Value, so the caller's own EXPECT fails too instead of the test stopping.
  auto rs = db.OpenRecordset(table);
  for (; !rs->Eof(); rs->MoveNext()) {
    if (rs->Get(key).AsText() == value) return rs->Get(field);
  }
  ADD_FAILURE() << "no " << table << " row with " << key << " " << value;
  return Value();
}

// Writes all four templates in one call, then checks each file: 32-bit format, the structure field
// by field against the Jet32Template schema, the set of user tables, and the row counts.
TEST(Templates, FourTemplatesWithTheNewerStructureAndSampleRows) {
  TestFolder folder;
  engine::DBEngine engine;
  WriteTemplates(engine, folder.Path());

  for (Kind kind : kAllKinds) {
    SCOPED_TRACE(KindName(kind));
    const std::string path = folder / TemplateFileName(kind);
    ASSERT_TRUE(platform::FileExists(platform::PosixFileSystem(), path));
    auto db = engine.OpenDatabase(path, engine::OpenMode::Exclusive);
    EXPECT_EQ(db->Format(), engine::FileFormat::Jet32);
    const Schema& schema = SchemaOf(kind, Structure::Jet32Template);
    testing::ExpectStructure(*db, schema);

    // What the template copy lists: every table not beginning with "MSys".
    std::set<std::string> listed, expected;
    for (const auto& e : db->ListTables()) {
      if (e.TableType == engine::kTableTypeTable &&
          e.Name.rfind("MSys", 0) != 0)
        listed.insert(e.Name);
    }
    for (const Table& t : schema.Tables) expected.insert(t.Name);
    EXPECT_EQ(listed, expected);

    for (const Table& t : schema.Tables) {
      const int rows = CountRows(*db, t.Name);
      // Ver holds exactly one row; every other table holds two or three sample rows.
      if (t.Name == "Ver") {
        EXPECT_EQ(rows, 1);
      } else {
        EXPECT_GE(rows, 2) << t.Name;
        EXPECT_LE(rows, 3) << t.Name;
      }
    }
    // The database is closed first because ExpectEmptiesIndexes opens the file itself, read-only,
    // through SQLite.
    db->Close();
    // Beside the structure, the engine's indexes of empty values.
    testing::ExpectEmptiesIndexes(path, kind, schema);
  }
}

// Fields[8] is the ninth field. The sample values "1023877" (seven digits) and "REF2" (four
// characters) must read back whole, matching the sizes 7 and 4 asserted just before them.
TEST(Templates, NewerStructureHoldsWhatTheOldOneCannot) {
  TestFolder folder;
  engine::DBEngine engine;
  WriteTemplate(engine, Kind::Gearloft, folder / "Gearloft.db");
  WriteTemplate(engine, Kind::WOrders, folder / "W_Orders.db");

  auto cust = engine.OpenDatabase(folder / "Gearloft.db");
  const engine::TableDef autos = cust->GetTableDef("Automobile");
  EXPECT_EQ(autos.Fields[8].Name, "AutoMileage");
  EXPECT_EQ(autos.Fields[8].Size, 7);
  EXPECT_EQ(cust->GetTableDef("Customer").Fields[14].Size, 4);
  // Seven-digit mileage and four-character source codes are stored whole.
  EXPECT_EQ(
      Lookup(*cust, "Automobile", "AutoID", "A100002", "AutoMileage").AsText(),
      "1023877");
  EXPECT_EQ(Lookup(*cust, "Customer", "CustID", "C100002", "Source").AsText(),
            "REF2");
  EXPECT_EQ(Lookup(*cust, "Customer", "CustID", "C100001", "Since").AsText(),
            "04/03/2018");
  // The markers as a structure test selects them.
  auto ver = cust->OpenRecordset("select Mileage from Ver");
  ASSERT_FALSE(ver->Eof());
  EXPECT_EQ(ver->Get("Mileage").AsInt(), 7);
  ver->Close();
  EXPECT_EQ(Lookup(*cust, "Registry", "Name", "DBIndex", "LocCode").AsText(),
            "ALL*");
  cust->Close();

  auto wo = engine.OpenDatabase(folder / "W_Orders.db");
  EXPECT_EQ(wo->GetTableDef("Orders").Fields[8].Size, 7);
  auto src = wo->OpenRecordset("select Source from Ver");
  EXPECT_EQ(src->Get("Source").AsInt(), 4);
  src->Close();
  EXPECT_EQ(Lookup(*wo, "Orders", "OrderNumber", "10238", "Mileage").AsText(),
            "1023877");
  wo->Close();
}

// A plain text file is placed at the path first, so the first write must delete a file that is not
// a database. Writing twice then shows that the file is replaced, not added to: Surcharges has 3
// rows, not 6.
TEST(Templates, WritingAgainReplacesTheFile) {
  TestFolder folder;
  engine::DBEngine engine;
  platform::WriteTextFile(platform::PosixFileSystem(), folder / "ShopData.db",
                          "old");
  WriteTemplate(engine, Kind::ShopData, folder / "ShopData.db");
  WriteTemplate(engine, Kind::ShopData, folder / "ShopData.db");
  auto db = engine.OpenDatabase(folder / "ShopData.db");
  EXPECT_EQ(CountRows(*db, "Surcharges"), 3);
  db->Close();
}

// Each sample table must name a table of the template, appear only once and give a full row of
// values for every row. The covered count must equal the schema's table count, so every table has
// exactly one sample table.
TEST(Templates, SampleTablesMatchTheTemplateStructure) {
  for (Kind kind : kAllKinds) {
    const Schema& schema = SchemaOf(kind, Structure::Jet32Template);
    std::set<std::string> covered;
    for (const SampleTable& s : SamplesOf(kind)) {
      const Table* t = schema.FindTable(s.Table);
      ASSERT_NE(t, nullptr) << s.Table;
      EXPECT_TRUE(covered.insert(s.Table).second) << "twice: " << s.Table;
      for (std::size_t r = 0; r < s.Rows.size(); ++r) {
        const std::vector<Value> v = SampleRowValues(*t, s, r);
        ASSERT_EQ(v.size(), t->Fields.size());
      }
    }
    EXPECT_EQ(covered.size(), schema.Tables.size()) << KindName(kind);
  }
}

TEST(Templates, SampleRowValuesDefaultsAndErrors) {
  const Table* cores =
      SchemaOf(Kind::ShopData, Structure::Jet32Template).FindTable("Cores");
  ASSERT_NE(cores, nullptr);
  // Cores field positions used below: 0 WDate, 1 CoreID, 2 CoreNumber, 3 CoreDesc, 6 Cost, 10
  // DateReturned. The second row fails on "x" for Cost before DateReturned is read; the third has
  // two cells for three columns.
  const SampleTable partial{
      "Cores",
      "CoreDesc|Cost|DateReturned",
      {"Starter core|12.5|03/05/2024 14:30", "|x|", "a|1"}};
  const std::vector<Value> v = SampleRowValues(*cores, partial, 0);
  EXPECT_TRUE(v[0].IsNull());       // WDate left out: Null
  EXPECT_TRUE(v[1].IsNull());       // CoreID refuses "": Null
  EXPECT_EQ(v[2].AsDouble(), 0.0);  // CoreNumber left out: 0
  EXPECT_EQ(v[3].AsText(), "Starter core");
  EXPECT_EQ(v[6].AsDouble(), 12.5);
  // 14:30 is stored as the fraction 870 / 1440 of the day and formats back with seconds added.
  EXPECT_EQ(engine::FormatDateTime(v[10].AsDate()), "03/05/2024 14:30:00");
  EXPECT_THROW(SampleRowValues(*cores, partial, 1), Error);  // "x" is no number
  EXPECT_THROW(SampleRowValues(*cores, partial, 2),
               Error);  // two cells for three
  const SampleTable unknown{"Cores", "NoSuchField", {"1"}};
  EXPECT_THROW(SampleRowValues(*cores, unknown, 0), Error);
}

}  // namespace
}  // namespace glf::schema
