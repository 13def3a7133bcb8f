// The conversions end to end: glfdbm-cli --convert / --update on generated
// sample shops, as a shop user runs them from a console, with the faults a
// shop meets: the program killed at any moment, a disk that fills up, a
// folder it may not write, a database another program holds.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <thread>

#include "convert/database_swap.h"
#include "convert/test_support.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "platform/test_folder.h"
#include "run_program.h"

namespace glf::convert::testing {
namespace {

using glf::testing::RunLimits;
using glf::testing::RunProgram;
using glf::testing::RunResult;
using platform::testing::TestFolder;

// The databases as the logs name them, in mask order.
const char* const kLabels[4] = {"Gearloft.mdb", "MgmtData.mdb", "ShopData.mdb",
                                "W_Orders.mdb"};

RunResult Cli(const std::string& folder, std::vector<std::string> args,
              const RunLimits& limits = {}) {
  args.insert(args.begin(), {"--data", folder, "--no-pause"});
  return RunProgram(GLF_CLI_PATH, args, limits);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> LogOf(const std::string& folder) {
  return repair::testing::LogTexts(folder + "repair.log");
}

bool InLog(const std::string& folder, const std::string& line) {
  const auto log = LogOf(folder);
  return std::find(log.begin(), log.end(), line) != log.end();
}

std::string RecordedCode(const std::string& folder) {
  for (const auto& line : repair::testing::Lines(folder + "Version.dat"))
    if (line.rfind("DatabaseString=", 0) == 0) return line.substr(15);
  return "";
}

// A shop built once per test program; each test copies it.
std::string ShopFolder(bool format32, bool oldStructure, int customers = 40) {
  static TestFolder root;
  const std::string folder =
      root / (std::string(format32 ? "s32" : "s16") +
              (oldStructure ? "old" : "") + std::to_string(customers) + "/");
  if (!platform::FolderExists(platform::PosixFileSystem(), folder))
    MakeSample(folder, format32, oldStructure, customers);
  return folder;
}

void CopyShop(const std::string& from, const std::string& to) {
  for (const std::string& name :
       platform::FindFiles(platform::PosixFileSystem(), from, "*"))
    platform::CopyFile(platform::PosixFileSystem(), from + name, to + name);
}

// Every database of the set is whole: the old file under its name, or the
// new one under its name with the old one under a time-stamped name; the
// data-format record says which; no swap is left half done.
void ExpectNoDatabaseLost(const std::string& folder, const Counts& before,
                          const std::string& oldVersion) {
  std::string digits;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(kFiles[k]);
    const std::string version = VersionOf(folder + kFiles[k]);
    ASSERT_FALSE(version.empty()) << "no database under its name";
    std::vector<std::string> stamped;
    for (const std::string& name : StampedCopies(folder))
      if (name.substr(10) == kLabels[k]) stamped.push_back(name);
    if (version == oldVersion) {
      digits += oldVersion == "3.0" ? '1' : '0';
    } else {
      ASSERT_EQ(stamped.size(), 1u) << "converted without its old file";
      EXPECT_EQ(VersionOf(folder + stamped[0]), oldVersion);
      digits += version == "3.0" ? '1' : '0';
    }
    for (const auto& [table, rows] : TableCounts(folder + kFiles[k])) {
      const auto old = before.at(kFiles[k]).find(table);
      if (old != before.at(kFiles[k]).end()) {
        EXPECT_EQ(rows, old->second) << table;
      }
    }
  }
  EXPECT_EQ(RecordedCode(folder), digits);
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), folder + kConvertNote));
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), folder + kConvertCopy));
}

// A conversion keeps each old file under a name stamped to the second
// ("mmddhhmmss"), and never replaces a file already under that name: a
// conversion started in the same second as the one before would rightly
// refuse. Runs by hand are seconds apart; a test waits for the next second.
void WaitForTheNextSecond() {
  const std::time_t start = std::time(nullptr);
  while (std::time(nullptr) == start)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(ConvertEndToEnd, SixteenToThirtyTwoAndBackTwice) {
  TestFolder shop;
  CopyShop(ShopFolder(false, false), shop.Path());
  const Counts before = ShopCounts(shop.Path());
  const auto names = Column(shop / "gearloft.mdb",
                            "select Name from Customer order by CustID");
  const auto orders = Column(shop / "w_orders.mdb",
                             "select Total from Orders order by OrderNumber");

  RunResult r = Cli(shop.Path(), {"--convert", "32", "--yes"});
  EXPECT_EQ(r.status, 0) << r.output;
  for (const char* part :
       {"[exclamation] Please make a backup before converting the data.",
        "[question] Did you make a backup of your data? -> yes",
        "status: Converting Gearloft to 32 bit ... ",
        "status: Converting Customer table to 32 bit ... ",
        "status: File Clean Up.", "status: Data conversion complete.",
        "status: Checking databases ...",
        "status: W_Orders.mdb repaired successfully",
        "[question] Do you wish to close the database utility? -> yes"}) {
    EXPECT_TRUE(Contains(r.output, part)) << part << "\n" << r.output;
  }
  // Tables only the new structure has are never announced.
  for (const char* table : {"Ver", "Registry"}) {
    EXPECT_FALSE(Contains(
        r.output, std::string("status: Converting ") + table + " table"))
        << table;
  }
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(shop / file), "3.0");
  EXPECT_EQ(RecordedCode(shop.Path()), "1111");
  ExpectNoDatabaseLost(shop.Path(), before, "2.0");

  // A 7-digit mileage only the 32-bit structure holds.
  Execute(
      shop / "w_orders.mdb",
      "update Orders set Mileage = '2345678' where OrderNumber = '" +
          Column(shop / "w_orders.mdb", "select OrderNumber from Orders")[0] +
          "'");
  WaitForTheNextSecond();
  r = Cli(shop.Path(), {"--convert", "16", "--yes"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Contains(r.output, "status: Converting Orders table to 16 bit"));
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(shop / file), "2.0");
  EXPECT_EQ(RecordedCode(shop.Path()), "0000");
  EXPECT_TRUE(InLog(shop.Path(),
                    "W_Orders.mdb, table Orders: values the new fields cannot "
                    "hold (too long or out of range) left empty: Mileage 1 "
                    "value."));

  WaitForTheNextSecond();
  r = Cli(shop.Path(), {"--convert", "32", "--yes"});
  EXPECT_EQ(r.status, 0) << r.output;
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(shop / file), "3.0");
  EXPECT_EQ(StampedCopies(shop.Path()).size(), 12u);
  EXPECT_TRUE(FilesLike(shop.Path(), "DBF*.*").empty());
  const Counts after = ShopCounts(shop.Path());
  for (const auto& [file, tables] : before)
    for (const auto& [table, rows] : tables)
      EXPECT_EQ(after.at(file).at(table), rows) << file << " " << table;
  EXPECT_EQ(Column(shop / "gearloft.mdb",
                   "select Name from Customer order by CustID"),
            names);
  EXPECT_EQ(Column(shop / "w_orders.mdb",
                   "select Total from Orders order by OrderNumber"),
            orders);
}

TEST(ConvertEndToEnd, ArchivesWithBlanksAndCapitals) {
  TestFolder shop;
  CopyShop(ShopFolder(false, false), shop.Path());
  platform::RenameFile(platform::PosixFileSystem(), shop / "Arch2021.arc",
                       shop / "OLD ORDERS 2021.ARC");
  const auto rows = TableCounts(shop / "OLD ORDERS 2021.ARC");

  const RunResult r = Cli(shop.Path(), {"--convert", "archives", "--yes"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Contains(
      r.output,
      "[question] Do you want to convert all archive files to 32 bit? -> yes"));
  EXPECT_TRUE(Contains(r.output, "status: Arc file 32 bit conversion"));
  EXPECT_TRUE(Contains(r.output, "[information] Process complete."));
  for (const char* name : {"Arch2020.arc", "OLD ORDERS 2021.ARC"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(VersionOf(shop / name), "3.0");
    EXPECT_TRUE(HasTable(shop / name, "Ver"));
    EXPECT_TRUE(InLog(shop.Path(),
                      std::string("Beginning repair of ") + name + " ..."));
    EXPECT_TRUE(
        InLog(shop.Path(), std::string(name) + " repaired successfully"));
  }
  EXPECT_EQ(TableCounts(shop / "OLD ORDERS 2021.ARC").at("Orders"),
            rows.at("Orders"));
  EXPECT_EQ(StampedCopies(shop.Path()).size(), 2u);
  // The databases are not touched, nor is their data-format record.
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(shop / file), "2.0");
  EXPECT_EQ(RecordedCode(shop.Path()), "0000");
}

// A shop whose inventory database and one archive are genuine Jet files
// (the Northwind sample: no genuine file of the product's kinds exists):
// the start-up says so, and --convert jet brings every database and archive
// into the 32-bit structure, keeps the genuine files unchanged under their
// time-stamped names, reports what the new structure has no place for, and
// repairs everything.
TEST(ConvertEndToEnd, GenuineJetFilesConvertedFromTheConsole) {
  TestFolder shop;
  CopyShop(ShopFolder(true, false), shop.Path());
  const std::string genuine = repair::testing::FileBytes(GLF_NWIND);
  platform::DeleteFile(platform::PosixFileSystem(), shop / "shopdata.mdb");
  platform::CopyFile(platform::PosixFileSystem(), GLF_NWIND,
                     shop / "shopdata.mdb");
  platform::CopyFile(platform::PosixFileSystem(), GLF_NWIND, shop / "Old.arc");
  const auto customers = TableCounts(shop / "gearloft.mdb").at("Customer");

  const RunResult seen = Cli(shop.Path(), {});
  EXPECT_EQ(seen.status, 0) << seen.output;
  EXPECT_TRUE(Contains(seen.output,
                       "[information] ShopData.MDB is a database of the older "
                       "engine.  Convert it with Database from Jet."))
      << seen.output;

  const RunResult r = Cli(shop.Path(), {"--convert", "jet", "--yes"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Contains(r.output, "status: Data conversion complete."))
      << r.output;
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(shop / file), "3.0");
  EXPECT_EQ(VersionOf(shop / "Old.arc"), "3.0");
  EXPECT_TRUE(TableCounts(shop / "shopdata.mdb").count("Inventory"));
  EXPECT_EQ(TableCounts(shop / "gearloft.mdb").at("Customer"), customers);
  int genuineKept = 0;
  for (const std::string& name : StampedCopies(shop.Path()))
    genuineKept += repair::testing::FileBytes(shop / name) == genuine ? 1 : 0;
  EXPECT_EQ(genuineKept, 2);
  EXPECT_EQ(RecordedCode(shop.Path()), "1111");
  for (const char* line :
       {"ShopData.mdb, table Order Details: not in the new structure, 2155 "
        "rows not copied.",
        "ShopData.mdb repaired successfully", "Old.arc repaired successfully"})
    EXPECT_TRUE(InLog(shop.Path(), line)) << line;
}

// A genuine archive whose catalog lost a page (four of its tables listed
// there): the conversion says so on its failure line and fails instead of
// reporting the archive repaired, and the genuine file is kept unchanged
// under its time-stamped name.
TEST(ConvertEndToEnd, AGenuineArchiveWithADamagedCatalogFailsItsConversion) {
  TestFolder shop;
  CopyShop(ShopFolder(true, false), shop.Path());
  std::string damaged = repair::testing::FileBytes(GLF_NWIND);
  std::fill_n(damaged.begin() + 22 * 2048, 2048, '\0');
  platform::WriteTextFile(platform::PosixFileSystem(), shop / "Old.arc",
                          damaged);

  const RunResult r = Cli(shop.Path(), {"--convert", "jet", "--yes"});
  EXPECT_EQ(r.status, 1) << r.output;
  bool failureLine = false;
  for (const std::string& line : LogOf(shop.Path()))
    failureLine =
        failureLine || line.rfind(
                           "Old.arc: the older engine's catalog could not "
                           "be read whole, tables may be missing (pages of "
                           "it that cannot be read: 22",
                           0) == 0;
  EXPECT_TRUE(failureLine);
  EXPECT_FALSE(InLog(shop.Path(), "Old.arc repaired successfully"));
  EXPECT_TRUE(InLog(shop.Path(),
                    "Old.arc archive has not converted correctly it is better "
                    "to restore from backup than to continue."));
  int genuineKept = 0;
  for (const std::string& name : StampedCopies(shop.Path()))
    genuineKept += repair::testing::FileBytes(shop / name) == damaged ? 1 : 0;
  EXPECT_EQ(genuineKept, 1);
}

TEST(ConvertEndToEnd, StructureUpdatesOnAnOldThirtyTwoBitShop) {
  TestFolder shop;
  CopyShop(ShopFolder(true, true), shop.Path());
  const Counts before = ShopCounts(shop.Path());
  const std::string mgmt = platform::ReadTextFile(platform::PosixFileSystem(),
                                                  shop / "mgmtdata.mdb");

  RunResult r = Cli(shop.Path(), {"--update", "sources", "--yes"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Contains(r.output,
                       "[question] Do you want to update the database "
                       "structure for additional Marketing Sources? -> yes"));
  EXPECT_TRUE(HasTable(shop / "gearloft.mdb", "Ver"));
  EXPECT_TRUE(HasTable(shop / "w_orders.mdb", "Ver"));
  EXPECT_EQ(platform::ReadTextFile(platform::PosixFileSystem(),
                                   shop / "mgmtdata.mdb"),
            mgmt);
  EXPECT_EQ(StampedCopies(shop.Path()).size(), 2u);
  EXPECT_TRUE(InLog(shop.Path(), "Gearloft.mdb repaired successfully"));
  EXPECT_FALSE(InLog(shop.Path(), "MgmtData.mdb repaired successfully"));
  // Every source padded to four characters by VerifySourceField.
  for (const auto& source :
       Column(shop / "gearloft.mdb", "select Source from Customer"))
    EXPECT_EQ(source.size(), 4u) << source;
  const Counts after = ShopCounts(shop.Path());
  for (const auto& [file, tables] : before)
    for (const auto& [table, rows] : tables)
      EXPECT_EQ(after.at(file).at(table), rows) << file << " " << table;
  EXPECT_EQ(RecordedCode(shop.Path()), "1111");

  // The next start finds both markers: neither update is offered.
  r = Cli(shop.Path(), {"--update", "mileage", "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.output, "the 7-digit mileage update is not offered"))
      << r.output;
}

TEST(ConvertEndToEnd, FullDiskLeavesEveryDatabaseUnderItsName) {
  TestFolder shop;
  CopyShop(ShopFolder(false, false, 400), shop.Path());
  const Counts before = ShopCounts(shop.Path());
  // Files may grow to a little more than the templates, not to a database.
  long long limit = 0;
  for (const char* t :
       {"Gearloft.db", "MgmtData.db", "ShopData.db", "W_Orders.db"})
    limit = std::max<long long>(
        limit, platform::FileSize(platform::PosixFileSystem(), shop / t));
  limit += 4096;
  // The customer database's rows do not fit beside its template's tables.
  ASSERT_GT(
      platform::FileSize(platform::PosixFileSystem(), shop / "gearloft.mdb"),
      static_cast<std::uint64_t>(limit));
  const RunResult r =
      Cli(shop.Path(), {"--convert", "32", "--yes"}, RunLimits{limit, -1});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(InLog(shop.Path(),
                    "A database has not converted correctly it is better to "
                    "restore from backup than to continue"));
  EXPECT_TRUE(InLog(shop.Path(),
                    "Gearloft.mdb stays as it was: its records could not be "
                    "copied into the new file, which is discarded."));
  // What does not fit stays as it was (a small database may fit).
  EXPECT_EQ(VersionOf(shop / "gearloft.mdb"), "2.0");
  EXPECT_TRUE(FilesLike(shop.Path(), "DBF*.*").empty());
  ExpectNoDatabaseLost(shop.Path(), before, "2.0");
}

TEST(ConvertEndToEnd, AHeldDatabaseAbortsWithATruthfulRecord) {
  TestFolder shop;
  CopyShop(ShopFolder(false, false), shop.Path());
  const Counts before = ShopCounts(shop.Path());
  RunResult r;
  {
    repair::testing::Holder holder(shop / "shopdata.mdb",
                                   platform::DatabaseLock::Mode::Shared);
    r = Cli(shop.Path(), {"--convert", "32", "--yes"});
  }
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Contains(r.output,
                       "[critical] An error occurred attempting to create the "
                       "new archive file: " +
                           shop / "DBF3_32.mdb" + ".  Program aborted."))
      << r.output;
  EXPECT_EQ(VersionOf(shop / "gearloft.mdb"), "3.0");
  EXPECT_EQ(VersionOf(shop / "mgmtdata.mdb"), "3.0");
  EXPECT_EQ(VersionOf(shop / "shopdata.mdb"), "2.0");
  EXPECT_EQ(VersionOf(shop / "w_orders.mdb"), "2.0");
  EXPECT_EQ(RecordedCode(shop.Path()), "1100");
  ExpectNoDatabaseLost(shop.Path(), before, "2.0");
  // The next start warns about the mixed formats.
  r = Cli(shop.Path(), {"--no"});
  EXPECT_TRUE(Contains(r.output, "Dont mix the data platforms.")) << r.output;
}

TEST(ConvertEndToEnd, ReadOnlyDataFolderChangesNothing) {
  TestFolder shop;
  CopyShop(ShopFolder(false, false), shop.Path());
  const std::string bytes = platform::ReadTextFile(platform::PosixFileSystem(),
                                                   shop / "gearloft.mdb");
  ASSERT_EQ(::chmod(shop.Path().c_str(), 0755), 0);
  const RunResult r =
      Cli(shop.Path(), {"--convert", "32", "--yes"}, RunLimits{-1, 65534});
  ::chmod(shop.Path().c_str(), 0700);
  EXPECT_EQ(r.status, 1) << r.output;
  // The run cannot take the folder's conversion lock, so it starts nothing.
  EXPECT_TRUE(
      Contains(r.output, "[exclamation] There has been a file access error."))
      << r.output;
  EXPECT_EQ(platform::ReadTextFile(platform::PosixFileSystem(),
                                   shop / "gearloft.mdb"),
            bytes);
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(shop / file), "2.0");
  EXPECT_TRUE(StampedCopies(shop.Path()).empty());
}

// What a run left, its time stamps cut off: the activity log (the shop's
// folder written "<shop>/"), Version.dat and the sorted files of the data
// folder (a time-stamped copy's ten digits written "mmddhhmmss").
struct Left {
  std::vector<std::string> log, version, files;
};

Left WhatARunLeft(const std::string& folder) {
  Left left;
  for (std::string line : LogOf(folder)) {
    for (std::size_t at; (at = line.find(folder)) != std::string::npos;)
      line.replace(at, folder.size(), "<shop>/");
    left.log.push_back(line);
  }
  left.version = repair::testing::Lines(folder + "Version.dat");
  for (const std::string& name : FilesLike(folder, "*")) {
    const bool stamped =
        name.size() > 10 && std::all_of(name.begin(), name.begin() + 10,
                                        [](char c) { return std::isdigit(c); });
    left.files.push_back(stamped ? "mmddhhmmss" + name.substr(10) : name);
  }
  std::sort(left.files.begin(), left.files.end());
  return left;
}

// The exact activity log, Version.dat and files each kind of conversion
// leaves on a sample shop, as the reference: a change that reorders, loses
// or adds a line or a file fails here.
TEST(ConvertEndToEnd, WhatEachKindOfConversionLeaves) {
  // The sample shop's files, and what every run adds.
  const std::vector<std::string> kShop = {
      "Arch2020.arc", "Arch2021.arc", "ChkData.exe",   "Gearloft.db",
      "Gearloft.exe", "Gearloft.ini", "MgmtData.db",   "ShopData.db",
      "Version.dat",  "W_Orders.db",  "WinHelp70.exe", "gearloft.mdb",
      "mgmtdata.mdb", "programs.log", "quarlend.loc",  "shopdata.mdb",
      "w_orders.mdb", "repair.log"};
  const std::vector<std::string> kAllRepaired = {
      "Beginning repair of Gearloft.mdb ...",
      "Beginning repair of MgmtData.mdb ...",
      "Beginning repair of ShopData.mdb ...",
      "Beginning repair of W_Orders.mdb ...",
      "Gearloft.mdb repaired successfully",
      "MgmtData.mdb repaired successfully",
      "ShopData.mdb repaired successfully",
      "W_Orders.mdb repaired successfully"};
  const std::vector<std::string> kAllConverted = {
      "mmddhhmmssGearloft.mdb", "mmddhhmmssMgmtData.mdb",
      "mmddhhmmssShopData.mdb", "mmddhhmmssW_Orders.mdb",
      "Gearloft.BAK",           "MgmtData.BAK",
      "ShopData.BAK",           "W_Orders.BAK",
      "Errorlog.DAT",           "repair-changes.log",
      "repair-changes.pending"};
  const std::vector<std::string> kUpdated = {
      "Beginning repair of Gearloft.mdb ...",
      "Beginning repair of W_Orders.mdb ...",
      "Gearloft.mdb repaired successfully",
      "W_Orders.mdb repaired successfully"};
  const std::vector<std::string> kUpdatedFiles = {
      "mmddhhmmssGearloft.mdb", "mmddhhmmssW_Orders.mdb", "Gearloft.BAK",
      "W_Orders.BAK",           "Errorlog.DAT",           "repair-changes.log",
      "repair-changes.pending"};
  auto version = [](const char* code) {
    return std::vector<std::string>{"[Version Of Databases]",
                                    std::string("DatabaseString=") + code};
  };
  struct Case {
    const char* kind;
    bool format32, oldStructure;
    std::vector<std::string> args;
    const char* held;  // a database another program holds, or nullptr
    int status;
    std::vector<std::string> log;  // archives: per archive, see below
    std::vector<std::string> version;
    std::vector<std::string> added;  // files beside the shop's own
  };
  std::vector<std::string> to16 = {
      "Gearloft.mdb, table Customer: values the new fields cannot hold (too "
      "long or out of range) left empty: Source 19 values; sources padded "
      "with \"~\" that the new field cannot hold stored as their one "
      "character (\"~~~5\" as \"5\"): Source 21 values.",
      "Gearloft.mdb, table Ver: not in the new structure, 1 row not copied.",
      "Gearloft.mdb, table Registry: not in the new structure, 4 rows not "
      "copied.",
      "W_Orders.mdb, table Ver: not in the new structure, 1 row not copied."};
  to16.insert(to16.end(), kAllRepaired.begin(), kAllRepaired.end());
  const std::vector<Case> cases = {
      {"16 to 32",
       false,
       false,
       {"--convert", "32", "--yes"},
       nullptr,
       0,
       kAllRepaired,
       version("1111"),
       kAllConverted},
      {"32 to 16",
       true,
       false,
       {"--convert", "16", "--yes"},
       nullptr,
       0,
       to16,
       version("0000"),
       kAllConverted},
      {"mileage",
       true,
       true,
       {"--update", "mileage", "--yes"},
       nullptr,
       0,
       kUpdated,
       version("1111"),
       kUpdatedFiles},
      {"sources",
       true,
       true,
       {"--update", "sources", "--yes"},
       nullptr,
       0,
       kUpdated,
       version("1111"),
       kUpdatedFiles},
      {"archives",
       false,
       false,
       {"--convert", "archives", "--yes"},
       nullptr,
       0,
       {},
       version("0000"),
       {"mmddhhmmssArch2020.arc", "mmddhhmmssArch2021.arc", "Other.BAK"}},
      // The held database stops the run at its copy; the two converted
      // before it are repaired, the work file stays for the next clean-up,
      // and the holder's lock file stays behind it.
      {"abort",
       false,
       false,
       {"--convert", "32", "--yes"},
       "shopdata.mdb",
       1,
       {"ShopData.mdb: An error occurred attempting to create the new archive "
        "file: <shop>/DBF3_32.mdb.  Program aborted.  Error: The database "
        "'<shop>/shopdata.mdb' is in use by another user.",
        "Beginning repair of Gearloft.mdb ...",
        "Beginning repair of MgmtData.mdb ...",
        "A database has not converted correctly it is better to restore from "
        "backup than to continue"},
       version("1100"),
       {"mmddhhmmssGearloft.mdb", "mmddhhmmssMgmtData.mdb", "Gearloft.BAK",
        "MgmtData.BAK", "DBF3_32.mdb", "Errorlog.DAT", "repair-changes.log",
        "repair-changes.pending", "shopdata.mdb.ldb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TestFolder shop;
    CopyShop(ShopFolder(c.format32, c.oldStructure), shop.Path());
    std::vector<std::string> log = c.log;
    if (c.args[1] == "archives") {
      // Each archive in the order of the folder's listing, as the run lists
      // them.
      for (const std::string& name : platform::FindFiles(
               platform::PosixFileSystem(), shop.Path(), "*.arc"))
        log.insert(log.end(), {"Beginning repair of " + name + " ...",
                               name + " repaired successfully"});
    }
    RunResult r;
    {
      std::unique_ptr<repair::testing::Holder> holder;
      if (c.held) {
        holder = std::make_unique<repair::testing::Holder>(
            shop / c.held, platform::DatabaseLock::Mode::Shared);
      }
      r = Cli(shop.Path(), c.args);
    }
    EXPECT_EQ(r.status, c.status) << r.output;
    const Left left = WhatARunLeft(shop.Path());
    EXPECT_EQ(left.log, log);
    EXPECT_EQ(left.version, c.version);
    std::vector<std::string> files = kShop;
    files.insert(files.end(), c.added.begin(), c.added.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(left.files, files);
  }
}

// The console run killed at random moments: afterwards (and after the next
// start, which finishes or undoes a swap the kill interrupted) every
// database is either the old file under its name, or the new one under its
// name with the old one time-stamped; never neither.
TEST(ConvertEndToEnd, KilledAtRandomMomentsLosesNoDatabase) {
  const std::string source = ShopFolder(false, false);
  Counts before;
  double whole = 0;
  {
    TestFolder shop;
    CopyShop(source, shop.Path());
    before = ShopCounts(shop.Path());
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = Cli(shop.Path(), {"--convert", "32", "--yes"});
    whole =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    ASSERT_EQ(r.status, 0) << r.output;
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> moment(0.0, whole);
  for (int run = 0; run < 10; ++run) {
    TestFolder shop;
    CopyShop(source, shop.Path());
    const double after = moment(random);
    SCOPED_TRACE("killed after " + std::to_string(after) + " s of " +
                 std::to_string(whole));
    int output = -1;
    const pid_t child = glf::testing::StartProgram(
        GLF_CLI_PATH,
        {"--data", shop.Path(), "--no-pause", "--convert", "32", "--yes"},
        &output);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(after));
    ::kill(child, SIGKILL);
    glf::testing::FinishProgram(child, output);
    // The next start completes or undoes an interrupted swap.
    Cli(shop.Path(), {"--no"});
    ExpectNoDatabaseLost(shop.Path(), before, "2.0");
  }
}

}  // namespace
}  // namespace glf::convert::testing
