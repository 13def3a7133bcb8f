// The schema builder against real database files: the exact structure of
// each built database, TableNames, the field rules the structure carries,
// and the old-file rule with its failures.
#include "schema/builder.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/test_folder.h"
#include "schema/structure_check.h"

namespace glf::schema {
namespace {

using engine::Value;
using platform::testing::TestFolder;

struct Module {
  Kind kind;
  void (*build)(BuildContext&, const std::string&);
  const char* workFile;
};
const Module kModules[] = {
    {Kind::Gearloft, &GEARLOFT16::BuildDatabase, "DBF1_16.mdb"},
    {Kind::MgmtData, &MGMTDATA16::BuildDatabase, "DBF2_16.mdb"},
    {Kind::ShopData, &Shopdata16::BuildDatabase, "DBF3_16.mdb"},
    {Kind::WOrders, &W_Orders16::BuildDatabase, "DBF4_16.mdb"},
};

class BuilderTest : public ::testing::Test {
 protected:
  BuildContext Context() {
    return BuildContext{
        engine_, folder_.Path(), names_,
        [this](const std::string& m) { messages_.push_back(m); }};
  }
  int CountRows(engine::Database& db, const std::string& table) {
    auto rs = db.OpenRecordset(table);
    int n = 0;
    for (; !rs->Eof(); rs->MoveNext()) ++n;
    rs->Close();
    return n;
  }
  // Saves one new row of `table` with the given values; raises as the engine
  // does.
  void AddRow(engine::Database& db, const std::string& table,
              const std::vector<std::pair<std::string, Value>>& values) {
    auto rs = db.OpenRecordset(table);
    rs->AddNew();
    try {
      for (const auto& [name, v] : values) rs->Set(name, v);
      rs->Update();
    } catch (...) {
      rs->CancelUpdate();
      rs->Close();
      throw;
    }
    rs->Close();
  }

  TestFolder folder_;
  engine::DBEngine engine_;
  std::vector<std::string> names_{"stale", "entries", "from", "before"};
  std::vector<std::string> messages_;
};

TEST_F(BuilderTest, EachModuleBuildsItsSchemaExactlyAndFillsTableNames) {
  for (const Module& m : kModules) {
    SCOPED_TRACE(KindName(m.kind));
    BuildContext ctx = Context();
    const std::string target = folder_ / m.workFile;
    m.build(ctx, target);

    const Schema& schema = SchemaOf(m.kind, Structure::Jet16);
    ASSERT_EQ(names_.size(), schema.Tables.size());
    for (std::size_t k = 0; k < names_.size(); ++k) {
      EXPECT_EQ(names_[k], schema.Tables[k].Name);
    }

    // Closed by the builder: the file is free for an exclusive open.
    auto db = engine_.OpenDatabase(target, engine::OpenMode::Exclusive);
    EXPECT_EQ(db->Format(), engine::FileFormat::Jet16);
    EXPECT_EQ(db->Locale(), ";LANGID=0x0409;CP=1252;COUNTRY=0");
    testing::ExpectStructure(*db, schema);
    for (const Table& t : schema.Tables)
      EXPECT_EQ(CountRows(*db, t.Name), 0) << t.Name;
    db->Close();
    // Beside the structure, the engine's indexes of empty values.
    testing::ExpectEmptiesIndexes(target, m.kind, schema);
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(BuilderTest, FieldRulesOfTheBuiltStructure) {
  BuildContext ctx = Context();
  GEARLOFT16::BuildDatabase(ctx, folder_ / "DBF1_16.mdb");
  auto db = engine_.OpenDatabase(folder_ / "DBF1_16.mdb");

  // Allowed zero-length Text and Memo take ""; a "not set" Text refuses it.
  EXPECT_NO_THROW(AddRow(
      *db, "Automobile",
      {{"AutoID", "A1"}, {"AutoMake", ""}, {"Notes", ""}, {"Options2", "PS"}}));
  EXPECT_THROW(AddRow(*db, "Automobile", {{"AutoID", "A2"}, {"Options2", ""}}),
               Error);
  EXPECT_THROW(
      AddRow(*db, "Phones", {{"PhoneDesc", ""}, {"PhoneNum", "555-0100"}}),
      Error);
  // Text sizes of the 16-bit structure: AutoMileage holds six characters.
  EXPECT_NO_THROW(
      AddRow(*db, "Automobile", {{"AutoID", "A3"}, {"AutoMileage", "999999"}}));
  EXPECT_THROW(
      AddRow(*db, "Automobile", {{"AutoID", "A4"}, {"AutoMileage", "1000000"}}),
      Error);

  // The primary index refuses a duplicate; a table without one takes it.
  EXPECT_THROW(AddRow(*db, "Automobile", {{"AutoID", "A1"}}), Error);
  AddRow(*db, "History", {{"AutoID", "A1"}, {"ServiceNo", 1}});
  EXPECT_NO_THROW(AddRow(*db, "History", {{"AutoID", "A1"}, {"ServiceNo", 1}}));
  EXPECT_EQ(CountRows(*db, "Automobile"), 2);
  EXPECT_EQ(CountRows(*db, "History"), 2);
  db->Close();

  // The descending primary index of the work orders.
  W_Orders16::BuildDatabase(ctx, folder_ / "DBF4_16.mdb");
  auto wo = engine_.OpenDatabase(folder_ / "DBF4_16.mdb");
  for (const char* order : {"10001", "10003", "10002"})
    AddRow(*wo, "Orders", {{"OrderNumber", order}});
  EXPECT_THROW(AddRow(*wo, "Orders", {{"OrderNumber", "10002"}}), Error);
  AddRow(*wo, "Orders",
         {{"OrderNumber", ""}, {"Mileage", ""}});  // every text takes ""
  wo->Close();
}

TEST_F(BuilderTest, OldWorkFileOfTheDataFolderIsReplaced) {
  // An older database under the fixed name, in other capitals than the
  // builder's own "dbf1_16.mdb".
  auto old =
      engine_.CreateDatabase(folder_ / "DBF1_16.mdb", engine::kLocaleGeneral);
  engine::TableDef t;
  t.Name = "Leftover";
  t.Fields.Append(
      {"X", engine::FieldType::Text, 5, engine::kVariableField, true});
  old->AppendTableDef(t);
  old->Close();

  BuildContext ctx = Context();
  GEARLOFT16::BuildDatabase(ctx, folder_ / "DBF1_16.mdb");
  auto db = engine_.OpenDatabase(folder_ / "DBF1_16.mdb");
  EXPECT_EQ(db->Format(), engine::FileFormat::Jet16);
  testing::ExpectStructure(*db, SchemaOf(Kind::Gearloft));
  db->Close();

  // The work-orders builder replaces whatever stands at its own target.
  platform::WriteTextFile(platform::PosixFileSystem(),
                          folder_ / "Archive-work.mdb", "not a database");
  W_Orders16::BuildDatabase(ctx, folder_ / "Archive-work.mdb");
  auto wo = engine_.OpenDatabase(folder_ / "Archive-work.mdb");
  testing::ExpectStructure(*wo, SchemaOf(Kind::WOrders));
  wo->Close();
}

TEST_F(BuilderTest, OtherTargetThatExistsMakesTheCreationFail) {
  for (const Module& m : {kModules[0], kModules[1], kModules[2]}) {
    SCOPED_TRACE(KindName(m.kind));
    // The fixed name of the data folder is still deleted ...
    platform::WriteTextFile(platform::PosixFileSystem(),
                            folder_ / FixedOldFileName(m.kind), "old");
    // ... but an older file at the other target stays and stops the build.
    platform::WriteTextFile(platform::PosixFileSystem(),
                            folder_ / "Elsewhere.mdb", "old");
    BuildContext ctx = Context();
    EXPECT_THROW(m.build(ctx, folder_ / "Elsewhere.mdb"), Error);
    EXPECT_FALSE(platform::FileExists(platform::PosixFileSystem(),
                                      folder_ / FixedOldFileName(m.kind)));
    EXPECT_EQ(platform::ReadTextFile(platform::PosixFileSystem(),
                                     folder_ / "Elsewhere.mdb"),
              "old");
    // Emptied before the failure; no table was begun.
    EXPECT_TRUE(names_.empty());
    platform::DeleteFile(platform::PosixFileSystem(),
                         folder_ / "Elsewhere.mdb");
  }
}

TEST_F(BuilderTest, OldFileInUseStopsTheBuild) {
  auto held =
      engine_.CreateDatabase(folder_ / "dbf3_16.mdb", engine::kLocaleGeneral);
  BuildContext ctx = Context();
  EXPECT_THROW(Shopdata16::BuildDatabase(ctx, folder_ / "DBF3_16.mdb"), Error);
  EXPECT_TRUE(names_.empty());
  held->Close();
  // Once free, the same call succeeds.
  Shopdata16::BuildDatabase(ctx, folder_ / "DBF3_16.mdb");
  EXPECT_EQ(names_[11], "Surcharges");
}

}  // namespace
}  // namespace glf::schema
