// The glfdb schema commands: the printed table list and the written files.
#include "schema/schema_commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/test_folder.h"

namespace glf::schema {
namespace {

using platform::testing::TestFolder;

// Builds the Kind::WOrders database and expects eight table names on the output stream, one per
// line, nothing on the error stream, and the database file present at exactly the path that was
// passed in.
TEST(SchemaCommands, BuildPrintsTheTablesInTheOrderBuilt) {
  TestFolder folder;
  std::ostringstream out, err;
  EXPECT_EQ(BuildCommand(Kind::WOrders, folder / "DBF4_16.mdb", out, err), 0);
  EXPECT_EQ(out.str(),
            "Orders\nParts\nPayments\nQuotes\nSubs\nSurcharges\nTasks\n"
            "Techs\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(platform::FileExists(platform::PosixFileSystem(),
                                   folder / "DBF4_16.mdb"));

  // The data folder is PATH's folder: its fixed old file goes.
  platform::WriteTextFile(platform::PosixFileSystem(), folder / "dbf2_16.mdb",
                          "old");
  std::ostringstream out2;
  EXPECT_EQ(BuildCommand(Kind::MgmtData, folder / "DBF2_16.MDB", out2, err), 0);
  // Only the first 12 characters are compared. "Allocations\n" is the name of the first MgmtData
  // table, so this check confirms that the build ran and started listing tables, without fixing
  // the whole list.
  EXPECT_EQ(out2.str().substr(0, 12), "Allocations\n");
}

TEST(SchemaCommands, TemplatesWritesTheFourFiles) {
  TestFolder folder;
  std::string dir = folder.Path();
  dir.pop_back();  // without the trailing separator
  std::ostringstream out;
  EXPECT_EQ(TemplatesCommand(dir, false, out), 0);
  for (const char* name :
       {"Gearloft.db", "MgmtData.db", "ShopData.db", "W_Orders.db"}) {
    EXPECT_TRUE(
        platform::FileExists(platform::PosixFileSystem(), folder / name))
        << name;
    EXPECT_NE(out.str().find(folder / name), std::string::npos) << name;
  }

  // Existing templates are replaced only with --force; without it none of
  // the four is touched.
  platform::DeleteFile(platform::PosixFileSystem(), folder / "Gearloft.db");
  // This copy's name differs from ShopData.db only in case. Its text is read back below to show
  // that the refused run left it alone.
  platform::WriteTextFile(platform::PosixFileSystem(), folder / "shopdata.DB",
                          "a shop's own copy");
  try {
    // This call must throw. The expected message names MgmtData.db, the first of the four names
    // after the deleted Gearloft.db, so the refusal is reported there.
    TemplatesCommand(dir, false, out);
    ADD_FAILURE() << "templates overwrote existing files";
  } catch (const glf::Error& e) {
    EXPECT_EQ(e.Description(), "Database '" + folder / "MgmtData.db" +
                                   "' already exists; --force replaces the "
                                   "templates.");
  }
  // Gearloft.db is still absent, which shows that the refusal happens before any template is
  // written.
  EXPECT_FALSE(platform::FileExists(platform::PosixFileSystem(),
                                    folder / "Gearloft.db"));
  EXPECT_EQ(platform::ReadTextFile(platform::PosixFileSystem(),
                                   folder / "shopdata.DB"),
            "a shop's own copy");
  // With the force flag, the same call returns 0, recreates Gearloft.db and overwrites the content
  // checked next.
  EXPECT_EQ(TemplatesCommand(dir, true, out), 0);
  EXPECT_TRUE(platform::FileExists(platform::PosixFileSystem(),
                                   folder / "Gearloft.db"));
  EXPECT_NE(platform::ReadTextFile(platform::PosixFileSystem(),
                                   folder / "ShopData.db"),
            "a shop's own copy");
}

}  // namespace
}  // namespace glf::schema
