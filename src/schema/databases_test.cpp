// The table of the four databases against an independent statement of every
// name the utility uses for each: the files, logs, backups, templates and
// tests of the repair, the compaction, the conversions and the tools.
#include "schema/databases.h"

#include <gtest/gtest.h>

#include <string>

#include "schema/standard_queries.h"

namespace glf::schema {
namespace {

TEST(Databases, EachRowHoldsTheNamesOfItsDatabaseInRepairMaskOrder) {
  struct Row {
    Kind kind;
    const char *file, *tag, *label, *title, *toolName, *templateFile, *backup,
        *recordSource, *testQuery;
    std::size_t standardQueries;
  };
  const Row expected[] = {
      {Kind::Gearloft, "gearloft.mdb", "Gearloft.MDB", "Gearloft.mdb",
       "Gearloft", "gearloft", "Gearloft.db", "Gearloft.BAK", "Customer",
       "Select * from Customer", 4},
      {Kind::MgmtData, "mgmtdata.mdb", "MgmtData.MDB", "MgmtData.mdb",
       "MgmtData", "mgmtdata", "MgmtData.db", "MgmtData.BAK", "Orders",
       "Select * from Summary", 2},
      {Kind::ShopData, "shopdata.mdb", "ShopData.MDB", "ShopData.mdb",
       "ShopData", "shopdata", "ShopData.db", "ShopData.BAK", "Inventory",
       "Select * from Inventory", 1},
      {Kind::WOrders, "w_orders.mdb", "W_Orders.MDB", "W_Orders.mdb",
       "W_Orders", "w_orders", "W_Orders.db", "W_Orders.BAK", "Orders",
       "Select * from Orders", 10},
  };
  ASSERT_EQ(kAllKinds.size(), std::size(expected));
  for (std::size_t i = 0; i < kAllKinds.size(); ++i) {
    const Row& want = expected[i];
    SCOPED_TRACE(want.file);
    EXPECT_EQ(kAllKinds[i], want.kind);
    EXPECT_EQ(Position(want.kind), i);
    EXPECT_EQ(&Databases()[i], &FactsOf(want.kind));
    const DatabaseFacts& got = FactsOf(want.kind);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_STREQ(got.file, want.file);
    EXPECT_STREQ(got.tag, want.tag);
    EXPECT_STREQ(got.label, want.label);
    EXPECT_STREQ(got.title, want.title);
    EXPECT_STREQ(got.toolName, want.toolName);
    EXPECT_STREQ(KindName(want.kind), want.toolName);
    EXPECT_STREQ(got.templateFile, want.templateFile);
    EXPECT_STREQ(TemplateFileName(want.kind), want.templateFile);
    EXPECT_STREQ(got.backup, want.backup);
    EXPECT_STREQ(got.recordSource, want.recordSource);
    EXPECT_STREQ(got.testQuery, want.testQuery);

    Kind parsed = want.kind == Kind::Gearloft ? Kind::WOrders : Kind::Gearloft;
    EXPECT_TRUE(ParseKind(want.toolName, &parsed));
    EXPECT_EQ(parsed, want.kind);

    // The queries of a database are the same whether named by its kind or
    // by its file name in any case.
    const auto& queries = StandardQueriesOf(want.kind);
    EXPECT_EQ(queries.size(), want.standardQueries);
    EXPECT_EQ(&StandardQueriesOf(std::string(want.tag)), &queries);
  }
  EXPECT_TRUE(StandardQueriesOf(std::string("other.mdb")).empty());
}

}  // namespace
}  // namespace glf::schema
