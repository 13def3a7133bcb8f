// Each damage word leaves the fault it names, and only rows the engine
// accepts; file damage makes SQLite itself report the file.
#include "tools/sample/damage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>

#include "platform/files.h"
#include "tools/sample/test_util.h"

namespace glf::sample {
namespace {

using engine::Value;
using platform::testing::TestFolder;
using testing::kTestToday;
using testing::Rows;
using testing::SmallOptions;

// The number of rows that sql returns from the database at path.
std::size_t Count(engine::DBEngine& e, const std::string& path,
                  const std::string& sql) {
  return Rows(e, path, sql).size();
}

// "ok" or SQLite's complaint about the file (opening included).
std::string IntegrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result;
  // When opening fails, SQLite may still hand back a handle carrying the message. "cannot open"
  // covers the case where it does not, and sqlite3_close_v2 accepts the null handle.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    result = db ? sqlite3_errmsg(db) : "cannot open";
  } else {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) !=
        SQLITE_OK) {
      result = sqlite3_errmsg(db);
    } else {
      const int rc = sqlite3_step(st);
      // Only the first row of integrity_check is read, which is "ok" for a sound file and
      // otherwise the first complaint.
      result = rc == SQLITE_ROW
                   ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                   : sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(db);
  return result;
}

// "ok" when every row of every table of the file reads, else SQLite's error.
std::string ReadAllTables(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "ok";
  // An open failure is not checked here. It shows as an empty table list, and that makes the
  // result SQLite's message.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT name FROM sqlite_schema WHERE type = 'table'",
                         -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      tables.emplace_back(
          reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  }
  sqlite3_finalize(st);
  if (tables.empty()) result = sqlite3_errmsg(db);
  // Every table is tried even after an error, and the last error found is the one returned.
  for (const auto& t : tables) {
    const std::string sql = "SELECT * FROM \"" + t + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      result = sqlite3_errmsg(db);
      continue;
    }
    int rc = SQLITE_ROW;
    // Every row is stepped through, so damage in any leaf page, not just the first, makes
    // sqlite3_step fail.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) result = sqlite3_errmsg(db);
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(db);
  return result;
}

class DataDamage : public ::testing::Test {
 protected:
  // One sample folder, built with all six data words, is shared by the whole suite, so every test
  // reads the result of the same damage.
  static void SetUpTestSuite() {
    folder_ = new TestFolder;
    engine::DBEngine e;
    SampleOptions o = SmallOptions(folder_->Path(), 80);
    o.damage = {"nulls", "history", "prices", "ids", "sources", "queries"};
    BuildSample(e, o);
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::string Path(const std::string& name) {
    return folder_->Path() + name;
  }
  engine::DBEngine e_;
  static TestFolder* folder_;
};
TestFolder* DataDamage::folder_ = nullptr;

// The names differ in case from the damage lists (for example CARFAX and Carfax), so the columns
// resolve without regard to case. IsEmpty counts both Null and zero-length values, and two is the
// least NullSet leaves when its three picks fall on distinct rows.
TEST_F(DataDamage, NullsReachEveryFieldOfTheCorrectionSets) {
  struct Case {
    const char* file;
    const char* table;
    const char* field;
  };
  const Case cases[] = {
      {"gearloft.mdb", "Customer", "CustID"},
      {"gearloft.mdb", "Customer", "Source"},
      {"gearloft.mdb", "Customer", "CARFAX"},
      {"gearloft.mdb", "Automobile", "AutoID"},
      {"gearloft.mdb", "Automobile", "AutoLicPlate"},
      {"gearloft.mdb", "Employees", "IDNumber"},
      {"gearloft.mdb", "Employees", "StartDate"},
      {"gearloft.mdb", "Employees", "PayRate"},
      {"gearloft.mdb", "History", "ServiceNo"},
      {"shopdata.mdb", "Supplier", "SuppID"},
      {"shopdata.mdb", "Inventory", "InvPartNo"},
      {"shopdata.mdb", "Inventory", "Cat"},
      {"shopdata.mdb", "Tasks", "TaskID"},
      {"shopdata.mdb", "Category", "Cat"},
      {"shopdata.mdb", "Cores", "WDate"},
      {"shopdata.mdb", "Cores", "CoreID"},
      {"mgmtdata.mdb", "Orders", "PartsTax"},
      {"mgmtdata.mdb", "Orders", "WarSuppl"},
      {"mgmtdata.mdb", "Orders", "LTaxRate"},
      {"w_orders.mdb", "Tasks", "TaskDescription"},
      {"w_orders.mdb", "Parts", "PartBrand"},
      {"w_orders.mdb", "Orders", "AutoID"},
      {"w_orders.mdb", "Payments", "OrderNumber"},
      {"Arch2020.arc", "Tasks", "TaskDescription"},
  };
  for (const Case& c : cases) {
    std::size_t empty = 0;
    for (const auto& row :
         Rows(e_, Path(c.file),
              std::string("SELECT ") + c.field + " FROM " + c.table))
      empty += row[0].IsEmpty();
    EXPECT_GE(empty, 2u) << c.file << " " << c.table << "." << c.field;
  }
  // Unique identifiers: several Null and one zero-length text.
  const auto ids =
      Rows(e_, Path("gearloft.mdb"), "SELECT CustID FROM Customer");
  std::size_t nulls = 0, zero = 0;
  for (const auto& row : ids) {
    nulls += row[0].IsNull();
    zero += !row[0].IsNull() && row[0].IsEmpty();
  }
  // CustID is pair 0 of its list. With more than 10 rows, rows 0, 5 and 10 are changed, and row 0
  // gets the zero-length text.
  EXPECT_EQ(nulls, 2u);
  EXPECT_EQ(zero, 1u);
}

TEST_F(DataDamage, HistoryLostDueDatesAndDuplicates) {
  const std::string gl = Path("gearloft.mdb");
  std::map<std::string, char> profile;
  for (const auto& row :
       Rows(e_, gl, "SELECT AutoID, ProfileType FROM Automobile"))
    if (!row[0].IsEmpty()) profile[row[0].AsText()] = row[1].AsText()[0];
  std::size_t lost = 0;
  for (const auto& row :
       Rows(e_, gl,
            "SELECT AutoID, LastDate, DueDate, DueMileage FROM History "
            "WHERE DueDate Is Null")) {
    // Rows whose LastDate lies 124 days or more before the test's today are not counted. That
    // keeps just-damaged records, such as the 85-days-back one, and leaves older ones out.
    if (row[1].IsNull() || row[1].AsDate() <= kTestToday - 124) continue;
    ++lost;
    EXPECT_TRUE(row[3].IsNull());
    // Vehicles with profile 'X' must not be among the records that lost their due date.
    EXPECT_NE(profile[row[0].AsText()], 'X');
  }
  EXPECT_GE(lost, 5u);
  std::map<std::string, int> due;
  for (const auto& row :
       Rows(e_, gl,
            "SELECT AutoID, ServiceNo FROM History WHERE DueDate Is Not Null"))
    if (!row[1].IsNull()) ++due[row[0].AsText() + "/" + row[1].AsText()];
  std::size_t tripled = 0;
  // A vehicle and service pair with exactly three due records is an original plus its two added
  // older copies.
  for (const auto& [key, n] : due) tripled += n == 3;
  EXPECT_GE(tripled, 2u);
}

TEST_F(DataDamage, PricesIds) {
  const std::string sd = Path("shopdata.mdb"), mg = Path("mgmtdata.mdb");
  // The three queries match price patterns 0, 1 and 2 of Prices, each of which hits three of the
  // first 12 rows.
  EXPECT_GE(Count(e_, sd,
                  "SELECT * FROM Inventory WHERE InvPrice Is Null And "
                  "InvPriceW Is Not Null"),
            2u);
  EXPECT_GE(Count(e_, sd,
                  "SELECT * FROM Inventory WHERE InvPrice Is Null And "
                  "InvPriceW Is Null "
                  "And InvPriceC Is Null And InvPriceS Is Null"),
            2u);
  EXPECT_GE(Count(e_, sd,
                  "SELECT * FROM Inventory WHERE InvPrice Is Not Null And "
                  "InvPriceS Is Null"),
            2u);

  // Allocations without customer, each with its payment there to supply it.
  const auto allocs = Rows(
      e_, mg, "SELECT PmtDate, PayID FROM Allocations WHERE CustID Is Null");
  EXPECT_GE(allocs.size(), 2u);
  for (const auto& a : allocs) {
    bool found = false;
    for (const auto& p :
         Rows(e_, mg,
              "SELECT PayDate, CustID FROM Payments WHERE PayID = " +
                  a[1].AsText()))
      found = found || (p[0].AsDate() == a[0].AsDate() && !p[1].IsEmpty());
    EXPECT_TRUE(found) << a[1].AsText();
  }
  std::size_t emptyIds = 0, notPositive = 0;
  for (const auto& p :
       Rows(e_, mg,
            "SELECT PayID, Void FROM Payments WHERE OrderNumber Like 'AR*'")) {
    if (p[1].AsBool()) continue;
    emptyIds += p[0].IsNull();
    notPositive += !p[0].IsNull() && p[0].AsInt() <= 0;
  }
  // These are the two Null and two non-positive PayIDs of kIds, since only odd-PayID, non-void
  // receivable payments were changed.
  EXPECT_EQ(emptyIds, 2u);
  EXPECT_EQ(notPositive, 2u);

  // Tasks without technician belong to orders with service lines.
  const auto serviced = Rows(e_, mg, "SELECT OrderNumber FROM Services");
  std::set<std::string> orders;
  for (const auto& s : serviced) orders.insert(s[0].AsText());
  const auto techless =
      Rows(e_, Path("w_orders.mdb"),
           "SELECT OrderNumber FROM Tasks WHERE Tech Is Null Or Tech = ''");
  // Exactly the four tasks Ids changed, each of an order that has service lines in the management
  // database.
  EXPECT_EQ(techless.size(), 4u);
  for (const auto& t : techless)
    EXPECT_TRUE(orders.count(t[0].AsText())) << t[0].AsText();
}

TEST_F(DataDamage, SourcesAndQueries) {
  std::map<std::size_t, std::size_t> byLength;
  std::size_t nulls = 0;
  for (const auto& row :
       Rows(e_, Path("gearloft.mdb"), "SELECT Source FROM Customer")) {
    nulls += row[0].IsNull();
    if (!row[0].IsNull()) ++byLength[row[0].AsText().size()];
  }
  EXPECT_GE(nulls, 2u);
  // Lengths 2 and 3 come only from the codes added when the model has newStructure.
  for (std::size_t len : {0u, 1u, 2u, 3u}) EXPECT_GE(byLength[len], 1u) << len;

  auto names = [&](const char* file) {
    std::map<std::string, std::string> q;
    auto db = e_.OpenDatabase(Path(file));
    for (const auto& d : db->QueryDefs()) q[d.Name] = d.SQL;
    db->Close();
    return q;
  };
  auto gl = names("gearloft.mdb");
  EXPECT_FALSE(gl.count("Active Customers"));
  EXPECT_EQ(gl["Customers by Name"],
            "SELECT * FROM Customer ORDER BY Name DESC");
  EXPECT_TRUE(gl.count("Fleet Customers"));
  EXPECT_FALSE(names("shopdata.mdb").count("Suppliers by Name"));
  auto wo = names("w_orders.mdb");
  EXPECT_FALSE(wo.count("Open Payments"));
  EXPECT_TRUE(wo.count("My Open Orders"));
  EXPECT_EQ(wo.size(), 9u);
}

// The file names are given in other cases than the files on disk, which tests case-blind
// resolution. mgmtdata.mdb and Gearloft.ini are left untouched, so they show that only the named
// files change.
TEST(FileDamage, CorruptTruncateMissing) {
  TestFolder f;
  engine::DBEngine e;
  SampleOptions o = SmallOptions(f.Path(), 40);
  o.damage = {"corrupt:shopdata.mdb", "truncate:W_ORDERS.MDB",
              "missing:Gearloft.MDB", "missing:version.dat"};
  BuildSample(e, o);
  EXPECT_NE(IntegrityOf(f / "shopdata.mdb"), "ok");
  EXPECT_NE(IntegrityOf(f / "w_orders.mdb"), "ok");
  EXPECT_EQ(IntegrityOf(f / "mgmtdata.mdb"), "ok");
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), f / "gearloft.mdb"));
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), f / "Version.dat"));
  EXPECT_TRUE(
      platform::FileExists(platform::PosixFileSystem(), f / "Gearloft.ini"));
  // Reading every row of the corrupted file meets the damage.
  EXPECT_NE(ReadAllTables(f / "shopdata.mdb"), "ok");
  EXPECT_EQ(ReadAllTables(f / "mgmtdata.mdb"), "ok");
  // Cut in the middle of a page.
  const std::string head =
      platform::ReadTextFile(platform::PosixFileSystem(), f / "w_orders.mdb")
          .substr(0, 100);
  // The page size is read from header bytes 16 and 17 as a big-endian number. Truncate cuts at
  // (size / page / 2) * page + page / 2, so the remainder is half a page.
  const unsigned page = (static_cast<unsigned char>(head[16]) << 8) |
                        static_cast<unsigned char>(head[17]);
  EXPECT_EQ(
      platform::FileSize(platform::PosixFileSystem(), f / "w_orders.mdb") %
          page,
      page / 2);
}

TEST(FileDamage, NamedFileMustExist) {
  TestFolder f;
  engine::DBEngine e;
  SampleOptions o = SmallOptions(f.Path(), 5);
  o.damage = {"missing:nothing.mdb"};
  // TargetOf refuses a file word for a file that is not there, and the error passes out of
  // BuildSample.
  EXPECT_THROW(BuildSample(e, o), glf::Error);
}

}  // namespace
}  // namespace glf::sample
