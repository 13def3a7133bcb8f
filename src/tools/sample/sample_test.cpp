// The sample shop: a complete, consistent folder, the same for the same
// options, in both formats; the arguments of the command.
#include "tools/sample/sample.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/files.h"
#include "schema/schema.h"
#include "tools/sample/test_util.h"

namespace glf::sample {
namespace {

using engine::Value;
using platform::testing::TestFolder;
using testing::Rows;
using testing::SmallOptions;

// The four main databases, compared file by file in the build tests. The archives are checked
// separately.
const char* const kDatabases[] = {"gearloft.mdb", "mgmtdata.mdb",
                                  "shopdata.mdb", "w_orders.mdb"};

// Reads the whole file as raw bytes for byte-for-byte comparison. A file that cannot be opened
// yields an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first column of each row, as text, in a set. Duplicates collapse, so size() counts distinct
// values.
std::set<std::string> Column(engine::DBEngine& e, const std::string& path,
                             const std::string& sql) {
  std::set<std::string> out;
  for (const auto& row : Rows(e, path, sql)) out.insert(row[0].AsText());
  return out;
}

// One shop is built once for the whole suite in SetUpTestSuite and shared by every SampleShop
// test. Each test gets its own engine_.
class SampleShop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TestFolder;
    engine::DBEngine e;
    BuildSample(e, SmallOptions(folder_->Path()));
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::string Path(const std::string& name) {
    return folder_->Path() + name;
  }
  engine::DBEngine engine_;
  static TestFolder* folder_;
};
TestFolder* SampleShop::folder_ = nullptr;

// Every file, archives included, must have the newer 32-bit table list with version "3.0" and at
// least one row in each table. This is what the suite's default options are expected to produce.
TEST_F(SampleShop, EveryTableOfEveryDatabaseHasRows) {
  using schema::Kind;
  const std::pair<Kind, std::string> files[] = {
      {Kind::Gearloft, "gearloft.mdb"}, {Kind::MgmtData, "mgmtdata.mdb"},
      {Kind::ShopData, "shopdata.mdb"}, {Kind::WOrders, "w_orders.mdb"},
      {Kind::WOrders, "Arch2020.arc"},  {Kind::WOrders, "Arch2021.arc"}};
  for (const auto& [kind, file] : files) {
    auto db = engine_.OpenDatabase(Path(file));
    EXPECT_EQ(db->Version(), "3.0") << file;
    const auto& sch = schema::SchemaOf(kind, schema::Structure::Jet32Template);
    ASSERT_EQ(db->TableDefs().size(), sch.Tables.size()) << file;
    for (const auto& t : sch.Tables) {
      auto rs = db->OpenRecordset(t.Name);
      EXPECT_FALSE(rs->Eof()) << file << " " << t.Name << " is empty";
      rs->Close();
    }
    db->Close();
  }
}

TEST_F(SampleShop, IdentifiersAgreeAcrossTheDatabases) {
  const std::string gl = Path("gearloft.mdb"), wo = Path("w_orders.mdb"),
                    mg = Path("mgmtdata.mdb"), sd = Path("shopdata.mdb");
  const auto customers = Column(engine_, gl, "SELECT CustID FROM Customer");
  const auto vehicles = Column(engine_, gl, "SELECT AutoID FROM Automobile");
  // Exactly 50 distinct customer IDs are expected for the suite's options.
  EXPECT_EQ(customers.size(), 50u);
  for (const auto& row :
       Rows(engine_, gl, "SELECT CustID, AutoID FROM Automobile"))
    EXPECT_TRUE(customers.count(row[0].AsText())) << row[1].AsText();
  for (const auto& row : Rows(engine_, gl, "SELECT AutoID FROM History"))
    EXPECT_TRUE(vehicles.count(row[0].AsText()));
  const auto orders = Column(engine_, wo, "SELECT OrderNumber FROM Orders");
  // Only a lower bound on orders, since the count comes from the model.
  EXPECT_GE(orders.size(), 140u);
  for (const auto& row :
       Rows(engine_, wo, "SELECT CustID, AutoID FROM Orders")) {
    EXPECT_TRUE(customers.count(row[0].AsText()));
    EXPECT_TRUE(vehicles.count(row[1].AsText()));
  }
  for (const char* table : {"Tasks", "Parts", "Payments"})
    for (const auto& n :
         Column(engine_, wo, std::string("SELECT OrderNumber FROM ") + table))
      EXPECT_TRUE(orders.count(n)) << table << " " << n;
  // Every invoiced order's tasks have their service lines in management.
  const auto serviced = Column(engine_, mg, "SELECT OrderNumber FROM Services");
  // Only orders with Status '9' must have service lines in management.
  for (const auto& n :
       Column(engine_, wo, "SELECT OrderNumber FROM Orders WHERE Status = '9'"))
    EXPECT_TRUE(serviced.count(n)) << n;
  const auto parts = Column(engine_, sd, "SELECT InvPartNo FROM Inventory");
  for (const auto& n : Column(engine_, wo, "SELECT PartNo FROM Parts"))
    EXPECT_TRUE(parts.count(n)) << n;
  const auto suppliers = Column(engine_, sd, "SELECT SuppID FROM Supplier");
  for (const auto& n : Column(engine_, sd, "SELECT SuppID FROM Inventory"))
    EXPECT_TRUE(suppliers.count(n)) << n;
  // Allocations point at a payment of the same time and PayID.
  for (const auto& row :
       Rows(engine_, mg, "SELECT PmtDate, PayID, CustID FROM Allocations")) {
    auto pays =
        Rows(engine_, mg,
             "SELECT CustID FROM Payments WHERE PayID = " + row[1].AsText());
    ASSERT_EQ(pays.size(), 1u);
    EXPECT_EQ(pays[0][0].AsText(), row[2].AsText());
  }
}

// Each query selects what a correction would act on, so a clean shop must return no rows.
TEST_F(SampleShop, CleanDataHasNothingForTheCorrections) {
  const std::string gl = Path("gearloft.mdb");
  for (const char* sql :
       {"SELECT CustID FROM Customer WHERE CustID Is Null Or CustID = ''",
        "SELECT AutoID FROM Automobile WHERE AutoID Is Null",
        "SELECT Source FROM Customer WHERE Source Is Null Or Len(Source) < 4",
        "SELECT ServiceNo FROM History WHERE ServiceNo Is Null"})
    EXPECT_TRUE(Rows(engine_, gl, sql).empty()) << sql;
  EXPECT_TRUE(Rows(engine_, Path("shopdata.mdb"),
                   "SELECT InvPrice FROM Inventory WHERE InvPrice Is Null Or "
                   "InvPriceS Is Null")
                  .empty());
  EXPECT_TRUE(Rows(engine_, Path("w_orders.mdb"),
                   "SELECT Tech FROM Tasks WHERE Tech Is Null Or Tech = ''")
                  .empty());
  // One due record per vehicle and service.
  std::set<std::string> seen;
  // Duplicate AutoID/ServiceNo pairs among due records fail when the set insert returns false.
  for (const auto& row :
       Rows(engine_, gl,
            "SELECT AutoID, ServiceNo FROM History WHERE DueDate Is Not Null"))
    EXPECT_TRUE(seen.insert(row[0].AsText() + "/" + row[1].AsText()).second);
}

TEST_F(SampleShop, StoredQueriesAreTheStandardSets) {
  for (const char* file : {"gearloft.mdb", "mgmtdata.mdb", "shopdata.mdb",
                           "w_orders.mdb", "Arch2020.arc"}) {
    auto db = engine_.OpenDatabase(Path(file));
    const auto want = StandardQueries(file);
    const auto have = db->QueryDefs();
    ASSERT_EQ(have.size(), want.size()) << file;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(have[i].Name, want[i].first);
      EXPECT_EQ(have[i].SQL, want[i].second);
      auto rs = db->OpenRecordset(want[i].first);  // each one runs
      rs->Close();
    }
    db->Close();
  }
  EXPECT_EQ(StandardQueries("W_ORDERS.MDB").size(), 10u);
  EXPECT_EQ(StandardQueries("Gearloft.MDB")[3].second,
            "Select * from Customer Where Type <> 'X' Order by Name");
}

// Version.dat must read "1111" for this 32-bit shop.
TEST_F(SampleShop, TextFilesTemplatesAndPrograms) {
  EXPECT_EQ(
      platform::ReadTextFile(platform::PosixFileSystem(), Path("Version.dat")),
      "[Version Of Databases]\r\nDatabaseString=1111\r\n");
  EXPECT_NE(
      platform::ReadTextFile(platform::PosixFileSystem(), Path("Gearloft.ini"))
          .find("\r\nDATAVERSION=4.10\r\n"),
      std::string::npos);
  for (const char* t :
       {"Gearloft.db", "MgmtData.db", "ShopData.db", "W_Orders.db"})
    EXPECT_TRUE(platform::FileExists(platform::PosixFileSystem(), Path(t)))
        << t;
  for (const char* p :
       {"ChkData.exe", "Gearloft.exe", "WinHelp70.exe", "Help/winhelp.exe"}) {
    struct stat st {};
    ASSERT_EQ(::stat(Path(p).c_str(), &st), 0);
    // Only the permission bits are compared, so the scripts must be created 0755.
    EXPECT_EQ(st.st_mode & 0777, 0755u) << p;
  }
  // Started from another folder, a program still logs beside itself.
  const std::string cmd = "cd / && '" + Path("ChkData.exe") + "' 1111 && '" +
                          Path("Gearloft.exe") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string log =
      platform::ReadTextFile(platform::PosixFileSystem(), Path("programs.log"));
  // rfind(..., 0) == 0 checks that the log starts with ChkData's line. Gearloft's empty argument
  // field shows as two adjacent tabs.
  EXPECT_EQ(log.rfind("ChkData.exe\t1111\t", 0), 0u) << log;
  EXPECT_NE(log.find("\nGearloft.exe\t\t"), std::string::npos) << log;
  // The location file names the help folder by its full path.
  EXPECT_EQ(
      platform::ReadTextFile(platform::PosixFileSystem(), Path("quarlend.loc")),
      "[Quarlend]\r\nGLFHLP=" + Path("Help/") + "\r\n");
}

// Two builds with equal options must match in content and in bytes. A third with seed 8 must
// differ in content. Of the archives, only Arch2021.arc is compared byte for byte.
TEST(SampleBuild, SameOptionsSameBytesOtherSeedOtherData) {
  TestFolder a, b, c;
  engine::DBEngine e;
  BuildSample(e, SmallOptions(a.Path(), 30));
  BuildSample(e, SmallOptions(b.Path(), 30));
  SampleOptions other = SmallOptions(c.Path(), 30);
  other.seed = 8;
  BuildSample(e, other);
  for (const char* f : kDatabases) {
    EXPECT_EQ(testing::Dump(e, a / f), testing::Dump(e, b / f)) << f;
    EXPECT_EQ(Bytes(a / f), Bytes(b / f)) << f;
    EXPECT_NE(testing::Dump(e, a / f), testing::Dump(e, c / f)) << f;
  }
  EXPECT_EQ(Bytes(a / "Arch2021.arc"), Bytes(b / "Arch2021.arc"));
}

// The engine and bulk writers must give equal dumped content; their bytes are not compared.
TEST(SampleBuild, BothWritersGiveTheSameContent) {
  TestFolder a, b;
  engine::DBEngine e;
  SampleOptions viaEngine = SmallOptions(a.Path(), 20);
  viaEngine.mode = WriteMode::Engine;
  BuildSample(e, viaEngine);
  BuildSample(e, SmallOptions(b.Path(), 20));
  for (const char* f : kDatabases)
    EXPECT_EQ(testing::Dump(e, a / f), testing::Dump(e, b / f)) << f;
}

// The builder's structure (no "Ver", 1-character sources, 6-digit mileage)
// in the 16-bit format, and in the 32-bit format with --structure old.
TEST(SampleBuild, OldStructureFolders) {
  struct Case {
    bool format32;
    const char* version;  // of each database
    const char* code;     // in Version.dat
  };
  for (const Case& c :
       {Case{false, "2.0", "0000"}, Case{true, "3.0", "1111"}}) {
    SCOPED_TRACE(c.code);
    TestFolder f;
    engine::DBEngine e;
    SampleOptions o = SmallOptions(f.Path(), 20);
    o.format32 = c.format32;
    o.oldStructure = true;
    BuildSample(e, o);
    EXPECT_EQ(
        platform::ReadTextFile(platform::PosixFileSystem(), f / "Version.dat"),
        std::string("[Version Of Databases]\r\nDatabaseString=") + c.code +
            "\r\n");
    for (const char* file : kDatabases) {
      auto db = e.OpenDatabase(f / file);
      EXPECT_EQ(db->Version(), c.version) << file;
      for (const auto& t : db->TableDefs()) {
        EXPECT_NE(t.Name, "Ver") << file;
        EXPECT_NE(t.Name, "Registry") << file;
      }
      db->Close();
    }
    for (const auto& row :
         Rows(e, f / "gearloft.mdb", "SELECT Source FROM Customer"))
      EXPECT_EQ(row[0].AsText().size(), 1u);
    auto db = e.OpenDatabase(f / "gearloft.mdb");
    for (const auto& field : db->GetTableDef("Automobile").Fields) {
      if (field.Name == "AutoMileage") {
        EXPECT_EQ(field.Size, 6);
      }
    }
    db->Close();
    // The templates stay 32-bit and new whatever the shop's format.
    auto t = e.OpenDatabase(f / "Gearloft.db");
    EXPECT_EQ(t->Version(), "3.0");
    EXPECT_EQ(t->GetTableDef("Ver").Name, "Ver");
    t->Close();
  }
}

// A folder holding a file must be refused before any database is written.
TEST(SampleBuild, RefusesAFolderThatHoldsFiles) {
  TestFolder f;
  platform::WriteTextFile(platform::PosixFileSystem(), f / "notes.txt", "mine");
  engine::DBEngine e;
  EXPECT_THROW(BuildSample(e, SmallOptions(f.Path(), 5)), glf::Error);
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), f / "gearloft.mdb"));
}

// --damage is given twice, and its comma-split words accumulate in order. "2025-03-01" must parse
// to serial 45717, and without --today the passed default 100 is kept.
TEST(SampleArgs, Parsing) {
  SampleOptions o =
      ParseSampleArgs({"shop", "--format", "16", "--customers", "12", "--seed",
                       "99", "--damage", "nulls,corrupt:shopdata.mdb",
                       "--damage", "ids", "--today", "2025-03-01"},
                      100);
  EXPECT_EQ(o.folder, "shop/");
  EXPECT_FALSE(o.format32);
  EXPECT_EQ(o.customers, 12);
  EXPECT_EQ(o.seed, 99u);
  EXPECT_EQ(o.damage,
            (std::vector<std::string>{"nulls", "corrupt:shopdata.mdb", "ids"}));
  EXPECT_EQ(o.today, 45717);
  EXPECT_EQ(ParseSampleArgs({"x/"}, 100).today, 100);
  EXPECT_TRUE(ParseSampleArgs({"x/"}, 100).format32);
  EXPECT_FALSE(ParseSampleArgs({"x/"}, 100).oldStructure);
  EXPECT_TRUE(ParseSampleArgs({"x/", "--structure", "old"}, 100).oldStructure);

  // Each case must be refused: no folder, two folders, a bad format, 0 and 500001 customers
  // (outside 1 to kMaxCustomers), trailing text, a missing value, a date without dashes, damage
  // words rejected by ValidateDamage, an unknown option, and an unknown structure.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"a", "b"},
      {"a", "--format", "8"},
      {"a", "--customers", "0"},
      {"a", "--customers", "500001"},
      {"a", "--customers", "12x"},
      {"a", "--seed"},
      {"a", "--today", "03/01/2025"},
      {"a", "--damage", "rust"},
      {"a", "--damage", "missing:../gearloft.mdb"},
      {"a", "--damage", "corrupt:"},
      {"a", "--colour", "red"},
      {"a", "--structure", "older"},
  };
  for (const auto& args : bad)
    EXPECT_THROW(ParseSampleArgs(args, 100), std::invalid_argument)
        << (args.empty() ? "" : args.back());
}

// A bad --format must give exit 2 with the usage on err. A folder that already holds a file must
// give exit 1.
TEST(SampleArgs, CommandExitCodes) {
  std::ostringstream out, err;
  EXPECT_EQ(RunSampleCommand({"x", "--format", "64"}, out, err), 2);
  EXPECT_NE(err.str().find("usage: sample"), std::string::npos);
  TestFolder f;
  platform::WriteTextFile(platform::PosixFileSystem(), f / "busy.txt", "x");
  EXPECT_EQ(RunSampleCommand({f.Path(), "--customers", "3"}, out, err), 1);
}

}  // namespace
}  // namespace glf::sample
