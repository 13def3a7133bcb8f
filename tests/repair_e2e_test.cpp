// The repair area end to end: glfdbm-cli on sample shops made by
// "glfdb sample", as the main application and a shop user start it.
#include <sys/stat.h>

#include "e2e_support.h"
#include "platform/files.h"
#include "repair/test_support.h"

namespace glf::repair::testing {
namespace {

using platform::DatabaseLock;
using platform::FileExists;
using platform::testing::TestFolder;

using e2e::Bytes;
using e2e::MakeSample;
using e2e::Result;
using e2e::RunCli;

// Row counts of one table in each of the four sample databases; the defaulted == compares all four
// at once.
struct Counts {
  std::int64_t customers, summary, inventory, orders;
  bool operator==(const Counts&) const = default;
};
Counts CountsIn(const TestFolder& shop) {
  return {RowCount(shop / "gearloft.mdb", "Customer"),
          RowCount(shop / "mgmtdata.mdb", "Summary"),
          RowCount(shop / "shopdata.mdb", "Inventory"),
          RowCount(shop / "w_orders.mdb", "Orders")};
}

// The log lines of a run that repairs all four databases, in order: all four "Beginning" lines,
// then all four successes.
const std::vector<std::string> kAllRepaired = {
    "Beginning repair of gearloft.mdb ...",
    "Beginning repair of mgmtdata.mdb ...",
    "Beginning repair of shopdata.mdb ...",
    "Beginning repair of w_orders.mdb ...",
    "gearloft.mdb repaired successfully",
    "mgmtdata.mdb repaired successfully",
    "shopdata.mdb repaired successfully",
    "w_orders.mdb repaired successfully",
};

TEST(RepairEndToEnd, DamagedSampleShopIsRepairedUnattended) {
  TestFolder shop;
  MakeSample(shop.Path(), "corrupt:shopdata.mdb,nulls,queries");
  const std::int64_t customers = RowCount(shop / "gearloft.mdb", "Customer");
  ASSERT_GT(customers, 0);
  // The automatic run, started with the words "1111" "/X".
  const Result r = RunCli({"--data", shop.Path(), "--no-pause", "1111", "/X"});
  EXPECT_EQ(r.status, 0) << r.output;
  auto log = LogTexts(shop / "repair.log");
  // The damaged file may already fail the evaluation at start-up.
  std::vector<std::string> expected = kAllRepaired;
  // When the start-up check already flagged shopdata.mdb, its line comes first in the log and is
  // expected there.
  if (!log.empty() && log[0] == "ShopData.MDB file requires repair.") {
    expected.insert(expected.begin(), log[0]);
  }
  // What the salvage saved follows the damaged database's first line (the
  // figures are the engine's).
  const std::string salvaged =
      "The repair of shopdata.mdb salvaged a damaged file: ";
  // Places the salvage line straight after shopdata's "Beginning" line, e.g. [..., "Beginning
  // repair of shopdata.mdb ...", salvaged, "Beginning repair of w_orders.mdb ...", ...].
  expected.insert(std::find(expected.begin(), expected.end(),
                            "Beginning repair of shopdata.mdb ...") +
                      1,
                  salvaged);
  // rfind(salvaged, 0) == 0 is a prefix test; matching lines are cut to the prefix so that the
  // engine's figures after the colon are not compared.
  for (std::string& line : log) {
    if (line.rfind(salvaged, 0) == 0) line.resize(salvaged.size());
  }
  EXPECT_EQ(log, expected);
  EXPECT_EQ(RowCount(shop / "gearloft.mdb", "Customer"), customers);
  // Each database leaves a backup whose name differs in case from the database's own name.
  for (const char* backup :
       {"Gearloft.BAK", "MgmtData.BAK", "ShopData.BAK", "W_Orders.BAK"}) {
    EXPECT_TRUE(FileExists(platform::PosixFileSystem(), shop / backup))
        << backup;
  }
  // The standard queries are back (user queries survive a single repair).
  const auto queries = QueryNames(shop / "gearloft.mdb");
  for (const char* q : {"Active Customers", "Autos by CustID",
                        "Customer by CustID", "Customers by Name"}) {
    EXPECT_NE(std::find(queries.begin(), queries.end(), q), queries.end()) << q;
  }
  // After programs.log appears, it is polled up to 200 times at 50 ms, about ten seconds, for
  // "Gearloft.exe" followed by two tabs.
  ASSERT_TRUE(WaitForFile(shop / "programs.log"));
  // The main application is started with no arguments.
  bool restarted = false;
  for (int i = 0; i < 200 && !restarted; ++i) {
    restarted = Bytes(shop / "programs.log").find("Gearloft.exe\t\t") !=
                std::string::npos;
    if (!restarted) ::usleep(50000);
  }
  EXPECT_TRUE(restarted) << Bytes(shop / "programs.log");
}

// The failure path: exit status 1, the failure lines, and every database
// still holds its data.
TEST(RepairEndToEnd, HeldOrUnrepairableDatabaseFailsTheRun) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Holder>(TestFolder&)> arrange;
    std::vector<std::string> mustLog;
  };
  const Case cases[] = {
      {"held exclusively",
       [](TestFolder& s) {
         return std::make_unique<Holder>(s / "gearloft.mdb",
                                         DatabaseLock::Mode::Exclusive);
       },
       {"Unable to repair gearloft.mdb.  The database is currently in use.",
        "Unable to repair gearloft.mdb"}},
      {"held shared",
       [](TestFolder& s) {
         return std::make_unique<Holder>(s / "w_orders.mdb",
                                         DatabaseLock::Mode::Shared);
       },
       {"Unable to repair w_orders.mdb.  The database is currently in use.",
        "Unable to repair w_orders.mdb"}},
      {"header destroyed",
       [](TestFolder& s) {
         shell::testing::DamageFile(s / "mgmtdata.mdb");
         return std::unique_ptr<Holder>();
       },
       {"MgmtData.MDB file requires repair.", "Unable to repair mgmtdata.mdb"}},
  };
  // Each case gets a freshly made shop, so the damage or lock of one case cannot reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder shop;
    MakeSample(shop.Path(), "");
    const Counts before = CountsIn(shop);
    // mgmtdata.mdb is read before and after the arrange step; the two copies differ only in the
    // case that damages it.
    const std::string mgmt = Bytes(shop / "mgmtdata.mdb");
    auto holder = c.arrange(shop);
    const std::string damaged = Bytes(shop / "mgmtdata.mdb");
    const Result r =
        RunCli({"--data", shop.Path(), "--no-pause", "1111", "/X"});
    // The lock is released before the checks so that the row counts can open the held database.
    holder.reset();
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("One or more of the databases could not be "
                            "repaired."),
              std::string::npos)
        << r.output;
    const auto log = LogTexts(shop / "repair.log");
    for (const std::string& line : c.mustLog) {
      EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    }
    // The main application must not have been started: either programs.log is absent or it has no
    // Gearloft.exe line.
    EXPECT_FALSE(
        FileExists(platform::PosixFileSystem(), shop / "programs.log") &&
        Bytes(shop / "programs.log").find("Gearloft.exe") != std::string::npos);
    Counts after = CountsIn(shop);
    // A database damaged by the arrange step must be left byte for byte as it was, and its Summary
    // count is taken from before, since it cannot be read.
    if (mgmt != damaged) {
      EXPECT_EQ(Bytes(shop / "mgmtdata.mdb"), damaged);
      after.summary = before.summary;
    }
    EXPECT_EQ(after, before);
  }
}

// The three runs share one shop in sequence, so each run starts from the state the previous one
// left.
TEST(RepairEndToEnd, RepairAndResetOptions) {
  TestFolder shop;
  MakeSample(shop.Path(), "queries");
  Result r =
      RunCli({"--data", shop.Path(), "--no-pause", "--repair", "ShopData.mdb"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Compacting complete."), std::string::npos)
      << r.output;
  EXPECT_TRUE(FileExists(platform::PosixFileSystem(), shop / "ShopData.BAK"));

  // The sample holds two archive files, which the expected message counts.
  r = RunCli({"--data", shop.Path(), "--no-pause", "--repair", "*.arc"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Repair and compacting complete on all 2 archive "
                          "files."),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(FileExists(platform::PosixFileSystem(), shop / "Other.BAK"));

  r = RunCli(
      {"--data", shop.Path(), "--yes", "--reset-queries", "w_orders.mdb"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Query Def restoration complete."),
            std::string::npos);
  // After the reset, w_orders.mdb holds 10 query definitions.
  EXPECT_EQ(QueryNames(shop / "w_orders.mdb").size(), 10u);
}

// Root ignores permission bits: the utility runs as "nobody" on a data
// folder it cannot write.
TEST(RepairEndToEnd, ReadOnlyDataFolder) {
  TestFolder shop;
  MakeSample(shop.Path(), "");
  const Counts before = CountsIn(shop);
  // Records each file as "name:contents", so any change to a name or to a byte shows in the later
  // comparison.
  std::vector<std::string> files;
  for (const auto& name :
       platform::FindFiles(platform::PosixFileSystem(), shop.Path(), "*")) {
    files.push_back(name + ":" + Bytes(shop / name));
  }
  // Mode 0555 keeps the folder readable and searchable but takes away write permission from
  // everyone.
  ASSERT_EQ(::chmod(shop.Path().c_str(), 0555), 0);
  // The automatic run and a repair both fail and say why.
  const std::string outcome = RunAsNobody([&] {
    std::string said;
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"1111", "/X"},
          std::vector<std::string>{"--repair", "gearloft.mdb"}}) {
      std::vector<std::string> args = {"--data", shop.Path(), "--no-pause"};
      args.insert(args.end(), words.begin(), words.end());
      const Result r = RunCli(args);
      said += std::to_string(r.status) + ":" + r.output + "\n";
    }
    return said;
  });
  ::chmod(shop.Path().c_str(), 0700);
  // RunAsNobody reports "cannot drop root" instead of running, and the test is then skipped.
  if (outcome == "cannot drop root") GTEST_SKIP() << outcome;
  const std::string readOnly =
      "glfdbm-cli: the data folder " + shop.Path() + " is read-only";
  // Both runs must end with status 1: the first result starts with "1:", the second follows a
  // newline.
  EXPECT_EQ(outcome.rfind("1:", 0), 0u) << outcome;
  EXPECT_NE(outcome.find("\n1:"), std::string::npos) << outcome;
  // find and rfind give different positions only when the read-only message occurs at least twice;
  // with one occurrence or none they are equal.
  EXPECT_NE(outcome.find(readOnly), outcome.rfind(readOnly)) << outcome;
  std::vector<std::string> after;
  for (const auto& name :
       platform::FindFiles(platform::PosixFileSystem(), shop.Path(), "*")) {
    after.push_back(name + ":" + Bytes(shop / name));
  }
  // No file was added, removed, renamed or changed by either run.
  EXPECT_EQ(after, files);
  EXPECT_EQ(CountsIn(shop), before);
}

}  // namespace
}  // namespace glf::repair::testing
