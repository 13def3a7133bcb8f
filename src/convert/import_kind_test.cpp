// Importing the genuine sample file into a structure of the product's: no
// genuine file of the product's four kinds exists, so the template here is
// made in the test and shares some tables and fields with the sample file
// (and has a narrower field, a field and a table of its own, sample rows).
#include "convert/import_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/engine.h"
#include "jet/child.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/test_folder.h"

namespace glf::convert {
namespace {

using engine::FieldDef;
using engine::FieldType;
using platform::testing::TestFolder;

FieldDef Field(const char* name, FieldType type, int size = 0) {
  FieldDef f;
  f.Name = name;
  f.Type = type;
  f.Size = size;
  f.AllowZeroLength = type == FieldType::Text;
  return f;
}

// Customers (CompanyName narrower than the sample's 40, a Notes field of its
// own), Shippers, and a table "Ver" the sample lacks; one sample row.
void MakeTemplate(const std::string& path) {
  engine::DBEngine dbe;
  auto db = dbe.CreateDatabase(path, engine::kLocaleGeneral);
  engine::TableDef customers;
  customers.Name = "Customers";
  customers.Fields.Append(Field("CustomerID", FieldType::Text, 5));
  customers.Fields.Append(Field("CompanyName", FieldType::Text, 12));
  customers.Fields.Append(Field("Phone", FieldType::Text, 24));
  customers.Fields.Append(Field("Notes", FieldType::Memo));
  customers.Indexes.Append({"PrimaryKey", "+CustomerID", true, true});
  db->AppendTableDef(customers);
  engine::TableDef shippers;
  shippers.Name = "Shippers";
  shippers.Fields.Append(Field("ShipperID", FieldType::Long));
  shippers.Fields.Append(Field("CompanyName", FieldType::Text, 40));
  db->AppendTableDef(shippers);
  engine::TableDef ver;
  ver.Name = "Ver";
  ver.Fields.Append(Field("Mileage", FieldType::Text, 10));
  db->AppendTableDef(ver);
  db->Execute("INSERT INTO Customers (CustomerID, CompanyName) VALUES (?, ?)",
              {engine::Value("SAMPL"), engine::Value("Sample")});
  db->Close();
}

// The names in `folder`, sorted: nothing of a build is left beside them.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::int64_t Count(engine::Database& db, const std::string& table,
                   const std::function<bool(engine::Recordset&)>& test) {
  std::int64_t n = 0;
  auto rs = db.OpenTable(table, engine::RecordsetType::Snapshot);
  for (; !rs->Eof(); rs->MoveNext()) n += test(*rs) ? 1 : 0;
  return n;
}

TEST(JetImportKind, RowsGoIntoTheTemplatesStructureWithTheCopiersReport) {
  TestFolder dir;
  MakeTemplate(dir / "ShopData.db");
  // What the sample holds, from a plain import.
  jet::ImportJetFile(GLF_NWIND, dir / "plain.mdb");
  engine::DBEngine dbe;
  auto plain = dbe.OpenDatabase(dir / "plain.mdb");
  auto longNames = [](engine::Recordset& rs) {
    return rs.Get("CompanyName").AsText().size() > 12;
  };
  const std::int64_t tooLong = Count(*plain, "Customers", longNames);
  ASSERT_GT(tooLong, 0);

  KindImportReport r =
      ImportJetFileAs(GLF_NWIND, dir / "shopdata.mdb", schema::Kind::ShopData,
                      dir / "ShopData.db");
  EXPECT_TRUE(r.Complete());
  // (plain.mdb is open here: its lock file is there too.)
  EXPECT_EQ(Entries(dir.Path()),
            (std::vector<std::string>{"ShopData.db", "plain.mdb",
                                      "plain.mdb.ldb", "shopdata.mdb"}));
  auto db = dbe.OpenDatabase(dir / "shopdata.mdb");
  auto all = [](engine::Recordset&) { return true; };
  EXPECT_EQ(Count(*db, "Customers", all), 91);  // the sample row is gone
  EXPECT_EQ(Count(*db, "Shippers", all), 3);
  EXPECT_EQ(Count(*db, "Ver", all), 0);
  // The narrower field: values it cannot hold are left at its default and
  // counted; every other field of the row is there.
  EXPECT_EQ(Count(*db, "Customers",
                  [](engine::Recordset& rs) {
                    return rs.Get("CompanyName").IsNull() &&
                           !rs.Get("CustomerID").IsNull();
                  }),
            tooLong);
  bool counted = false, leftBehind = false;
  for (const convert::TableCopy& t : r.copy.tables) {
    if (t.table == "Customers")
      for (const auto& [field, n] : t.valuesNotHeld)
        counted = counted || (field == "CompanyName" && n == tooLong);
    leftBehind = leftBehind || (t.table == "Orders" && t.notInTarget);
  }
  EXPECT_TRUE(counted);
  EXPECT_TRUE(leftBehind);
  EXPECT_FALSE(r.copy.InformationLines("nwind.mdb").empty());
}

TEST(JetImportKind, TheVerbPrintsBothReportsAndLeavesNoScratchFile) {
  TestFolder dir;
  MakeTemplate(dir / "ShopData.db");
  jet::ChildProcess p(GLFDB_PATH,
                      {"import-jet", GLF_NWIND, dir / "new.mdb", "--kind",
                       "shopdata", "--template", dir / "ShopData.db"},
                      {"LC_ALL=C"});
  std::string out;
  while (p.Read(&out, std::chrono::seconds(120)) ==
         jet::ChildProcess::ReadResult::Data) {
  }
  EXPECT_EQ(p.Wait(), "");
  EXPECT_NE(out.find("Customers\tread\t91\twritten\t91\tlost\t0"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("copy\tnwind.mdb, table Customers: "), std::string::npos)
      << out;
  EXPECT_EQ(Entries(dir.Path()),
            (std::vector<std::string>{"ShopData.db", "new.mdb"}));
  // The destination is never replaced.
  jet::ChildProcess again(GLFDB_PATH,
                          {"import-jet", GLF_NWIND, dir / "new.mdb", "--kind",
                           "shopdata", "--template", dir / "ShopData.db"},
                          {"LC_ALL=C"});
  EXPECT_EQ(again.Wait(), "it ended with exit status 1");
}

}  // namespace
}  // namespace glf::convert
