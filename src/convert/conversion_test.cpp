// Conversions of generated sample shops through the launcher: 16 -> 32 -> 16
// with every row of every table both structures have, the values the 16-bit
// structure cannot hold reported, the structure updates, and the archives.
#include <gtest/gtest.h>

#include "convert/make_copy32.h"
#include "convert/test_support.h"
#include "platform/files.h"

namespace glf::convert::testing {
namespace {

using shell::MsgAnswer;
using shell::MsgIcon;

// Rows of the tables both `a` and `b` have, side by side.
void ExpectSameRows(const Counts& a, const Counts& b) {
  for (const auto& [file, tables] : a) {
    for (const auto& [table, rows] : tables) {
      const auto other = b.at(file).find(table);
      if (other == b.at(file).end()) continue;
      EXPECT_EQ(other->second, rows) << file << " " << table;
    }
  }
}

TEST_F(ConvertTest, SixteenToThirtyTwoAndBack) {
  MakeShop(false);
  platform::WriteTextFile(platform::PosixFileSystem(), Path("DBF_stray.txt"),
                          "left by someone");
  StartUtility();
  const Counts before = ShopCounts(dir.Path());
  const auto names =
      Column(Path("gearloft.mdb"), "select Name from Customer order by CustID");

  Choose("Database to 32");
  ExpectLoad32();
  ExpectConverted();
  ExpectCloseQuestion();
  form.cmdConvert_Click();
  ui.Verify();

  EXPECT_EQ(ui.modalCaptions,
            (std::vector<std::string>{"Convert to 32 bit database"}));
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(Path(file)), "3.0");
  EXPECT_TRUE(HasTable(Path("gearloft.mdb"), "Ver"));
  EXPECT_TRUE(HasTable(Path("w_orders.mdb"), "Ver"));
  EXPECT_EQ(StampedCopies(dir.Path()).size(), 4u);
  EXPECT_TRUE(FilesLike(dir.Path(), "DBF*.*").empty());
  EXPECT_EQ(VersionCode(), "1111");
  EXPECT_EQ(form.form.panMessage.Caption,
            "The convertion tool has converted the Database to 32 Bit");
  const Counts at32 = ShopCounts(dir.Path());
  ExpectSameRows(before, at32);
  EXPECT_EQ(at32.at("gearloft.mdb").at("Ver"), 0);  // sample rows cleared
  EXPECT_EQ(
      Column(Path("gearloft.mdb"), "select Name from Customer order by CustID"),
      names);
  for (const char* line : {"Beginning repair of Gearloft.mdb ...",
                           "Beginning repair of W_Orders.mdb ...",
                           "Gearloft.mdb repaired successfully",
                           "MgmtData.mdb repaired successfully",
                           "ShopData.mdb repaired successfully",
                           "W_Orders.mdb repaired successfully"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
  EXPECT_FALSE(form.form.panAuto.Visible);

  // Values only the newer structure holds: a 7-digit mileage and padded
  // marketing sources.
  const std::string firstAuto =
      Column(Path("gearloft.mdb"), "select AutoID from Automobile")[0];
  Execute(Path("gearloft.mdb"),
          "update Automobile set AutoMileage = '1234567' where AutoID = '" +
              firstAuto + "'");
  const auto ids = Column(Path("gearloft.mdb"),
                          "select CustID from Customer order by CustID");
  Execute(
      Path("gearloft.mdb"),
      "update Customer set Source = '~~~7' where CustID = '" + ids[0] + "'");
  Execute(
      Path("gearloft.mdb"),
      "update Customer set Source = '~~12' where CustID = '" + ids[1] + "'");

  // The sources of "~" fill and one character, which the older field holds
  // as that character.
  int padded = 0;
  for (const std::string& source :
       Column(Path("gearloft.mdb"), "select Source from Customer")) {
    padded += source.size() > 1 && source[0] == '~' &&
              source.find_first_not_of('~') == source.size() - 1;
  }
  ASSERT_GT(padded, 1);

  Choose("Database to 16");
  ExpectLoad16();
  ExpectConverted();
  ExpectCloseQuestion();
  form.cmdConvert_Click();
  ui.Verify();

  for (const char* file : kFiles) EXPECT_EQ(VersionOf(Path(file)), "2.0");
  EXPECT_FALSE(HasTable(Path("gearloft.mdb"), "Ver"));
  EXPECT_EQ(StampedCopies(dir.Path()).size(), 8u);
  EXPECT_TRUE(FilesLike(dir.Path(), "DBF*.*").empty());
  EXPECT_EQ(VersionCode(), "0000");
  EXPECT_FALSE(form.form.cmdMileage.Visible);
  ExpectSameRows(before, ShopCounts(dir.Path()));
  EXPECT_EQ(Column(Path("gearloft.mdb"),
                   "select Source from Customer order by CustID")[0],
            "7");
  // Too long for the older field, the code was left empty; the repair's
  // null-field correction then gave it the default "0".
  EXPECT_EQ(Column(Path("gearloft.mdb"),
                   "select Source from Customer order by CustID")[1],
            "0");
  EXPECT_EQ(Column(Path("gearloft.mdb"),
                   "select AutoMileage from Automobile where AutoID = '" +
                       firstAuto + "'"),
            (std::vector<std::string>{"<Null>"}));
  EXPECT_TRUE(Logged(
      "Gearloft.mdb, table Automobile: values the new fields cannot hold (too "
      "long or out of range) left empty: AutoMileage 1 value."));
  EXPECT_TRUE(Logged(
      "Gearloft.mdb, table Customer: values the new fields cannot hold (too "
      "long or out of range) left empty: Source 1 value; sources padded "
      "with \"~\" that the new field cannot hold stored as their one "
      "character (\"~~~5\" as \"5\"): Source " +
      std::to_string(padded) + " values."));
  EXPECT_TRUE(
      Logged("Gearloft.mdb, table Ver: not in the new structure, 0 rows not "
             "copied."));
  EXPECT_EQ(Log().back(), "W_Orders.mdb repaired successfully");
}

// Each database's copy of records shows how far it is once it has run a
// second (a turn of the message loop after each row takes the test Ui's
// tick), with the time left, and ends its bar.
TEST_F(ConvertTest, CopiesOfRecordsShowTheirProgress) {
  MakeShop(false, false, 200);
  StartUtility();
  Choose("Database to 32");
  ExpectLoad32();
  ExpectConverted();
  ExpectCloseQuestion();
  form.cmdConvert_Click();
  ui.Verify();
  std::vector<std::string> works;
  std::int64_t previous = -1;
  for (const shell::Progress& p : ui.progress) {
    if (p.what.rfind("Converting ", 0) != 0) continue;
    if (works.empty() || works.back() != p.what) {
      works.push_back(p.what);
      previous = -1;
    }
    EXPECT_GT(p.total, 0) << p.what;
    EXPECT_LE(p.done, p.total) << p.what;
    EXPECT_GT(p.done, previous) << p.what;
    EXPECT_GE(p.secondsLeft, 0) << p.what;
    previous = p.done;
  }
  EXPECT_EQ(works, (std::vector<std::string>{
                       "Converting Gearloft.mdb", "Converting MgmtData.mdb",
                       "Converting ShopData.mdb", "Converting W_Orders.mdb"}));
  EXPECT_GE(ui.progressEnds, 4);
}

}  // namespace
}  // namespace glf::convert::testing
