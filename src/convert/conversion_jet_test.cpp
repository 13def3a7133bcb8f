// "Database from Jet" on a sample shop whose inventory database and one
// archive are genuine Jet files. No genuine file of the product's kinds
// exists, so the genuine file is the Northwind sample (tests/data/jet) and
// the shipped inventory and work-orders templates are given two of its
// tables ("Customers", "Shippers") as well.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "convert/make_copy_jet.h"
#include "convert/test_support.h"
#include "engine/engine.h"
#include "platform/files.h"

namespace glf::convert::testing {
namespace {

using engine::FieldDef;
using engine::FieldType;
using shell::MsgIcon;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Adds the sample's Customers (some of its fields) and Shippers to a
// template.
void ShareTablesWithTheSample(const std::string& templatePath) {
  engine::DBEngine dbe;
  auto db = dbe.OpenDatabase(templatePath);
  auto field = [](const char* name, FieldType t, int size = 0) {
    FieldDef f;
    f.Name = name;
    f.Type = t;
    f.Size = size;
    return f;
  };
  engine::TableDef customers;
  customers.Name = "Customers";
  customers.Fields.Append(field("CustomerID", FieldType::Text, 5));
  customers.Fields.Append(field("CompanyName", FieldType::Text, 40));
  customers.Fields.Append(field("Country", FieldType::Text, 15));
  customers.Indexes.Append({"PrimaryKey", "+CustomerID", true, true});
  db->AppendTableDef(customers);
  engine::TableDef shippers;
  shippers.Name = "Shippers";
  shippers.Fields.Append(field("ShipperID", FieldType::Long));
  shippers.Fields.Append(field("CompanyName", FieldType::Text, 40));
  db->AppendTableDef(shippers);
  db->Close();
}

TEST_F(ConvertTest, DatabaseFromJetBringsGenuineFilesIntoTheStructure) {
  MakeShop(true);
  const std::string genuine = Bytes(GLF_NWIND);
  platform::DeleteFile(platform::PosixFileSystem(), Path("shopdata.mdb"));
  platform::CopyFile(platform::PosixFileSystem(), GLF_NWIND,
                     Path("ShopData.mdb"));
  platform::CopyFile(platform::PosixFileSystem(), GLF_NWIND, Path("OLD.ARC"));
  ShareTablesWithTheSample(Path("ShopData.db"));
  ShareTablesWithTheSample(Path("W_Orders.db"));
  const auto customersBefore = TableCounts(Path("gearloft.mdb")).at("Customer");

  ui.Expect(
      "ShopData.MDB is a database of the older engine.  Convert it with "
      "Database from Jet.",
      MsgIcon::Information);
  StartUtility();
  Choose(kFromJet);
  EXPECT_TRUE(form.form.cmdConvert.Visible);
  ExpectLoad32();
  ExpectConverted();
  ExpectCloseQuestion();
  form.cmdConvert_Click();
  ui.Verify();

  EXPECT_EQ(ui.modalCaptions,
            (std::vector<std::string>{"Convert databases from Jet to 32 bit"}));
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(Path(file)), "3.0");
  const auto shop = TableCounts(Path("shopdata.mdb"));
  EXPECT_EQ(shop.at("Customers"), 91);
  EXPECT_EQ(shop.at("Shippers"), 3);
  EXPECT_EQ(shop.at("Inventory"), 0);  // the template's sample rows cleared
  EXPECT_EQ(TableCounts(Path("OLD.ARC")).at("Customers"), 91);
  EXPECT_EQ(TableCounts(Path("gearloft.mdb")).at("Customer"), customersBefore);
  // The genuine files are kept, unchanged, under their time-stamped names.
  const auto stamped = StampedCopies(dir.Path());
  ASSERT_EQ(stamped.size(), 5u);
  int genuineKept = 0;
  for (const std::string& name : stamped)
    genuineKept += Bytes(Path(name)) == genuine ? 1 : 0;
  EXPECT_EQ(genuineKept, 2);
  EXPECT_TRUE(FilesLike(dir.Path(), "DBF*.*").empty());
  EXPECT_EQ(VersionCode(), "1111");
  for (const char* line :
       {"ShopData.mdb, table Order Details: not in the new structure, 2155 "
        "rows not copied.",
        "OLD.ARC repaired successfully", "ShopData.mdb repaired successfully",
        "W_Orders.mdb repaired successfully"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
}

// A converted archive that does not open after its repair (here another
// program takes it at once) is not reported as repaired: the Jet run tests
// each archive as the archive run does.
TEST_F(ConvertTest, DatabaseFromJetTestsEachArchiveAfterItsRepair) {
  MakeShop(true);
  platform::CopyFile(platform::PosixFileSystem(), GLF_NWIND, Path("OLD.ARC"));
  ShareTablesWithTheSample(Path("W_Orders.db"));
  StartUtility();
  auto& hook = repairCommands().corrections.AfterCompactionOf(repair::kOther);
  std::unique_ptr<repair::testing::Holder> holder;
  hook = [&, corrections = hook](repair::RepairRun& run) {
    if (corrections) corrections(run);
    holder = std::make_unique<repair::testing::Holder>(
        Path("OLD.ARC"), platform::DatabaseLock::Mode::Exclusive);
  };
  Choose(kFromJet);
  ExpectLoad32();
  ExpectConverted();
  ExpectCloseQuestion();
  form.cmdConvert_Click();
  ui.Verify();

  EXPECT_EQ(VersionOf(Path("OLD.ARC")), "");  // held
  holder.reset();
  EXPECT_EQ(VersionOf(Path("OLD.ARC")), "3.0");
  EXPECT_FALSE(Logged("OLD.ARC repaired successfully"));
  EXPECT_TRUE(
      Logged("OLD.ARC could not be opened after its repair.  The database is "
             "currently in use."));
  EXPECT_TRUE(
      Logged("OLD.ARC archive has not converted correctly it is better to "
             "restore from backup than to continue."));
  EXPECT_TRUE(commands().LastConversionFailed());
}

// A genuine file that cannot be read stays as it was, with its reason, and
// the run ends with its failure line.
TEST_F(ConvertTest, DatabaseFromJetLeavesAnUnreadableGenuineFileAsItWas) {
  MakeShop(true);
  std::string bytes = Bytes(GLF_NWIND);
  bytes[0x14] = 1;  // a Jet 4 header now: with the Jet 3 mask it is garbage
  bytes[0x3e + 3] = static_cast<char>(bytes[0x3e + 3] ^ 0x40);
  platform::DeleteFile(platform::PosixFileSystem(), Path("mgmtdata.mdb"));
  std::ofstream(Path("MgmtData.mdb"), std::ios::binary) << bytes;

  ui.Expect(
      "MgmtData.MDB is a database of the older engine.  Convert it with "
      "Database from Jet.",
      MsgIcon::Information);
  StartUtility();
  Choose(kFromJet);
  ExpectLoad32();
  ui.Expect("There has been a file access error.", MsgIcon::Exclamation);
  ExpectConverted();
  ExpectCloseQuestion();
  form.cmdConvert_Click();
  ui.Verify();

  EXPECT_EQ(Bytes(Path("MgmtData.mdb")), bytes);
  EXPECT_EQ(VersionOf(Path("gearloft.mdb")), "3.0");
  bool reason = false;
  for (const std::string& line : Log())
    reason = reason || line.rfind("MgmtData.mdb stays as it was: ", 0) == 0;
  EXPECT_TRUE(reason);
  EXPECT_TRUE(
      Logged("A database has not converted correctly it is better to restore "
             "from backup than to continue"));
  EXPECT_EQ(VersionCode(), "1011");  // mgmtdata.mdb is still the genuine file
}

}  // namespace
}  // namespace glf::convert::testing
