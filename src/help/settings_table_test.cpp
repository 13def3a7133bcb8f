// The settings table's rules (which row wins, the always-shared names, one
// row per name and code, names as written, any text a name) and its silent
// failures; the location code's sources and refusals.
#include "help/settings_table.h"

#include <gtest/gtest.h>

#include <cctype>

#include "help/location_code.h"
#include "help/test_registry.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "platform/test_folder.h"

namespace glf::help {
namespace {

using testing::MakeRegistryDatabase;
using testing::RegistryRows;

class SettingsTableTest : public ::testing::Test {
 protected:
  std::string Path() { return dir_ / "gearloft.mdb"; }
  SettingsTable Table(const std::string& code = "WS01") {
    return SettingsTable(engine_, Path(), code);
  }
  platform::testing::TestFolder dir_;
  engine::DBEngine engine_;
};

TEST_F(SettingsTableTest, WorkstationRowWinsOverTheRowForAll) {
  MakeRegistryDatabase(Path(), {{"GLFHLP", "C:\\All\\", "ALL*"},
                                {"GLFHLP", "C:\\Mine\\", "WS01"},
                                {"GLFHLP", "C:\\Theirs\\", "WS02"},
                                {"OnlyAll", "shared", "ALL*"},
                                {"OnlyOther", "theirs", "WS02"},
                                {"NullMine", engine::Value(), "WS01"},
                                {"NullMine", "from all", "ALL*"}});
  const SettingsTable table = Table();
  EXPECT_EQ(table.GetRegistryData("GLFHLP"), "C:\\Mine\\");
  EXPECT_EQ(table.GetRegistryData("glfhlp"), "C:\\Mine\\");  // any case
  EXPECT_EQ(Table("WS03").GetRegistryData("GLFHLP"), "C:\\All\\");
  EXPECT_EQ(table.GetRegistryData("OnlyAll"), "shared");
  EXPECT_EQ(table.GetRegistryData("OnlyOther"), "");
  EXPECT_EQ(table.GetRegistryData("Missing"), "");
  // This workstation's row came back: its Null is the value, read as "".
  EXPECT_EQ(table.GetRegistryData("NullMine"), "");
  // The code is a text, never a pattern.
  EXPECT_EQ(Table("WS0_").GetRegistryData("OnlyOther"), "");
}

TEST_F(SettingsTableTest, OneRowPerNameAndCodeWithTheNameAsWritten) {
  MakeRegistryDatabase(Path(), {{"GLFHLP", "C:\\Theirs\\", "WS02"}});
  const SettingsTable table = Table();
  table.PutRegistryData("DBIndex", "1");
  table.PutRegistryData("DBIndex", "2");  // edits the same row
  table.PutRegistryData("AllURL", "http://x");
  table.PutRegistryData("GLFHLP", "C:\\First\\");
  table.PutRegistryData("GlfHlp", "C:\\Second\\");  // same name, any case
  // Apostrophes are just part of the name or the value.
  table.PutRegistryData("O'Brien's", "it's");
  EXPECT_EQ(table.GetRegistryData("O'Brien's"), "it's");
  EXPECT_EQ(table.GetRegistryData("O'Brien"), "");
  EXPECT_EQ(RegistryRows(Path()), (std::vector<std::string>{
                                      "GLFHLP|C:\\Theirs\\|WS02",
                                      "DBIndex|2|ALL*",
                                      "AllURL|http://x|ALL*",
                                      "GlfHlp|C:\\Second\\|WS01",
                                      "O'Brien's|it's|WS01",
                                  }));
  for (const char* shared : {"dbindex", "WINMAIL", "Vmr", "AllLogin", "allurl"})
    EXPECT_TRUE(IsSharedSettingName(shared)) << shared;
  EXPECT_FALSE(IsSharedSettingName("GLFHLP"));
  EXPECT_FALSE(IsSharedSettingName("dbindex "));
}

// Missing, locked, damaged database, missing table, a value the table cannot
// hold: reading gives "", writing stores nothing, neither raises.
TEST_F(SettingsTableTest, EveryFailureIsSilent) {
  EXPECT_EQ(Table().GetRegistryData("GLFHLP"), "");
  Table().PutRegistryData("GLFHLP", "C:\\Help\\");
  EXPECT_FALSE(platform::FileExists(platform::PosixFileSystem(), Path()));

  engine_.CreateDatabase(Path(), engine::kLocaleGeneral)->Close();
  Table().PutRegistryData("GLFHLP", "C:\\Help\\");
  EXPECT_EQ(Table().GetRegistryData("GLFHLP"), "");
  platform::DeleteFile(platform::PosixFileSystem(), Path());

  MakeRegistryDatabase(Path(), {{"GLFHLP", "C:\\Help\\", "WS01"}});
  Table().PutRegistryData("GLFHLP", std::string(256, 'x'));
  EXPECT_EQ(Table().GetRegistryData("GLFHLP"), "C:\\Help\\");
  {
    platform::DatabaseLock held(platform::PosixFileSystem(), Path(),
                                platform::DatabaseLock::Mode::Exclusive);
    EXPECT_EQ(Table().GetRegistryData("GLFHLP"), "");
    Table().PutRegistryData("GLFHLP", "C:\\Other\\");
  }
  EXPECT_EQ(RegistryRows(Path()),
            std::vector<std::string>{"GLFHLP|C:\\Help\\|WS01"});

  platform::WriteTextFile(platform::PosixFileSystem(), Path(),
                          "not a database at all");
  EXPECT_EQ(Table().GetRegistryData("GLFHLP"), "");
  Table().PutRegistryData("GLFHLP", "C:\\Help\\");
  EXPECT_EQ(platform::ReadTextFile(platform::PosixFileSystem(), Path()),
            "not a database at all");
}

TEST(LocationCode, SourcesInOrderAndRefusals) {
  struct Case {
    const char* commandLine;
    const char* environment;
    const char* code;  // nullptr: the host name's code
    std::size_t refusals;
  } cases[] = {
      {"1111 /LCFR02 /SQ", "ENV1", "FR02", 0},
      {"/lcab'c", nullptr, "ab'c", 0},
      {"", "ENV1", "ENV1", 0},
      {"", nullptr, nullptr, 0},
      {"", "", nullptr, 0},
      {"/LC", "ENV1", "ENV1", 1},
      {"/LC FR02", "ENV1", "ENV1", 1},
      {"/LCFR023", nullptr, nullptr, 1},
      {"/LCall*", "ENV1", "ENV1", 1},
      {"/LCALL*", "All*", nullptr, 2},
      {"", "TWO WORDS", nullptr, 1},
      {"", "AB\tC", nullptr, 1},
  };
  const std::string hostCode = LocationCodeFrom("", nullptr, "Shop-PC1").code;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine + std::string(" / ") +
                 (c.environment ? c.environment : "unset"));
    const LocationCode got =
        LocationCodeFrom(c.commandLine, c.environment, "Shop-PC1");
    EXPECT_EQ(got.code, c.code ? c.code : hostCode);
    EXPECT_EQ(got.refusals.size(), c.refusals);
  }
  EXPECT_NE(LocationCodeFrom("/LCALL*", nullptr, "x")
                .refusals.at(0)
                .find("\"ALL*\" after /LC is not used"),
            std::string::npos);

  // The host's code: four letters or digits, the same for the same host in
  // any case, another one for another host.
  ASSERT_EQ(hostCode.size(), 4u);
  for (char c : hostCode)
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
  EXPECT_EQ(LocationCodeFrom("", nullptr, "SHOP-pc1").code, hostCode);
  EXPECT_NE(LocationCodeFrom("", nullptr, "Shop-PC2").code, hostCode);
  EXPECT_EQ(LocationCodeFrom("", nullptr, "").code.size(), 4u);
}

}  // namespace
}  // namespace glf::help
