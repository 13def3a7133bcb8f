// Several runs of the utility on one data folder, as the workstations of a
// shop start them: repairs of different databases, two automatic runs, and
// a repair while other programs insert rows through the engine. Each round
// starts the runs with random offsets and then checks every database's
// rows against a fingerprint taken before (plus every insert that was
// confirmed), and that each run's exit status tells the truth about it.
//
// Every interleaving has one right outcome, so the test never depends on
// timing: a run may find a database in use and say so (status 1), but never
// report success for what it did not do, and no row may be lost or moved
// to another database. GLF_CONCURRENCY_ROUNDS sets the rounds per scenario
// (a few by default, for CI); GLF_CONCURRENCY_SEED repeats a sequence.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>

#include "engine/engine.h"
#include "platform/files.h"
#include "shop_support.h"

namespace glf::e2e {
namespace {

using platform::FileExists;
using platform::testing::TestFolder;

int Rounds() {
  const char* text = std::getenv("GLF_CONCURRENCY_ROUNDS");
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 4;
}

std::mt19937& Random() {
  static std::mt19937 random = [] {
    const char* text = std::getenv("GLF_CONCURRENCY_SEED");
    const unsigned seed =
        text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10))
             : std::random_device()();
    std::printf("GLF_CONCURRENCY_SEED=%u\n", seed);
    return std::mt19937(seed);
  }();
  return random;
}

int Offset() { return std::uniform_int_distribution<int>(0, 150)(Random()); }

// A sample shop repaired once in sequence, so that the corrections have
// done their work: a later repair of it must leave every row as it is.
class ConcurrencyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new TestFolder;
    MakeSample(base_->Path(), "");
    for (const char* name :
         {"gearloft.mdb", "mgmtdata.mdb", "shopdata.mdb", "w_orders.mdb"}) {
      const Result r =
          RunCli({"--data", base_->Path(), "--no-pause", "--repair", name});
      ASSERT_EQ(r.status, 0) << r.output;
    }
    prints_ = new std::map<std::string, std::vector<std::string>>(
        Fingerprint(base_->Path()));
  }
  static void TearDownTestSuite() {
    delete prints_;
    delete base_;
  }

  // A fresh copy of the shop for one round.
  std::unique_ptr<TestFolder> Shop() {
    auto shop = std::make_unique<TestFolder>();
    CopyFolder(base_->Path(), shop->Path());
    return shop;
  }

  // After a round: no swap left half done, every database has its own rows.
  static void ExpectIntact(const TestFolder& shop) {
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), shop / "GLF-TEMP.SWP"));
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), shop / "GLF-TEMP.MDB"));
    const auto now = Fingerprint(shop.Path());
    for (const auto& [name, rows] : *prints_) {
      EXPECT_TRUE(now.at(name) == rows) << name << " changed";
    }
  }

  static TestFolder* base_;
  static std::map<std::string, std::vector<std::string>>* prints_;
  TestFolder scratch_;
};

TestFolder* ConcurrencyTest::base_ = nullptr;
std::map<std::string, std::vector<std::string>>* ConcurrencyTest::prints_ =
    nullptr;

bool Says(const Result& r, const char* text) {
  return r.output.find(text) != std::string::npos;
}

// A --repair run: success only with its compaction complete; a failure only
// because a database or the temporary file was in use by another run.
void ExpectTruthfulRepair(const Result& r) {
  if (r.status == 0) {
    EXPECT_TRUE(Says(r, "Compacting complete.")) << r.output;
    EXPECT_FALSE(Says(r, "did not complete")) << r.output;
  } else {
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Says(r, "in use") || Says(r, "another user")) << r.output;
  }
}

TEST_F(ConcurrencyTest, RepairsOfDifferentDatabasesAtOnce) {
  const std::vector<std::vector<std::string>> groups = {
      {"gearloft.mdb", "mgmtdata.mdb"},
      {"gearloft.mdb", "mgmtdata.mdb", "w_orders.mdb"},
  };
  for (int round = 0; round < Rounds(); ++round) {
    for (const auto& names : groups) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " +
                   std::to_string(names.size()) + " runs");
      auto shop = Shop();
      std::vector<std::unique_ptr<CliRun>> runs;
      for (const std::string& name : names) {
        runs.push_back(std::make_unique<CliRun>(
            std::vector<std::string>{"--data", shop->Path(), "--no-pause",
                                     "--repair", name},
            Offset(), scratch_.Path()));
      }
      for (auto& run : runs) ExpectTruthfulRepair(run->Wait());
      ExpectIntact(*shop);
    }
  }
}

TEST_F(ConcurrencyTest, TwoAutomaticRunsAtOnce) {
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto shop = Shop();
    std::vector<std::unique_ptr<CliRun>> runs;
    for (int i = 0; i < 2; ++i) {
      runs.push_back(std::make_unique<CliRun>(
          std::vector<std::string>{"--data", shop->Path(), "--no-pause", "1111",
                                   "/X"},
          Offset(), scratch_.Path()));
    }
    for (auto& run : runs) {
      const Result r = run->Wait();
      // Success says so and restarts the main application; a failure is
      // the run's own failure message (a database the other run held).
      if (r.status == 0) {
        EXPECT_TRUE(Says(r, "Repairs successful.")) << r.output;
      } else {
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r,
                         "One or more of the databases could not be "
                         "repaired."))
            << r.output;
      }
    }
    ExpectIntact(*shop);
  }
}

// A writer: inserts `count` customers through the engine, one statement
// each, and reports on `fd` the CustID of every insert that succeeded.
[[noreturn]] void Write(const std::string& path, const std::string& prefix,
                        int count, int fd, useconds_t pause = 2000) {
  for (int i = 0; i < count; ++i) {
    const std::string id = prefix + std::to_string(i);
    try {
      engine::DBEngine engine;
      auto db = engine.OpenDatabase(path);
      db->Execute("INSERT INTO Customer (CustID, Name) VALUES (?, ?)",
                  {engine::Value(id), engine::Value("Writer " + id)});
      db->Close();
      const std::string line = id + "\n";
      if (::write(fd, line.data(), line.size()) < 0) _exit(2);
    } catch (const std::exception&) {
      // Refused (the database was in use): not confirmed, try the next.
    }
    ::usleep(pause);
  }
  _exit(0);
}

TEST_F(ConcurrencyTest, RepairWhileOthersInsertThroughTheEngine) {
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto shop = Shop();
    const std::string db = shop->Path() + "gearloft.mdb";
    int confirmed[2];
    ASSERT_EQ(::pipe(confirmed), 0);
    std::vector<pid_t> writers;
    std::set<std::string> attempted;
    for (const char* prefix : {"WA", "WB"}) {
      for (int i = 0; i < 25; ++i) attempted.insert(prefix + std::to_string(i));
      const int delay = Offset();
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(confirmed[0]);
        ::usleep(static_cast<useconds_t>(delay) * 1000);
        Write(db, prefix, 25, confirmed[1]);
      }
      writers.push_back(pid);
    }
    ::close(confirmed[1]);
    CliRun repair(
        {"--data", shop->Path(), "--no-pause", "--repair", "gearloft.mdb"},
        Offset(), scratch_.Path());
    std::string reported;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(confirmed[0], buffer, sizeof buffer)) > 0) {
      reported.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(confirmed[0]);
    for (pid_t pid : writers) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ExpectTruthfulRepair(repair.Wait());

    // Every confirmed insert is there; nothing else changed.
    std::set<std::string> confirmedIds;
    for (std::size_t start = 0; start < reported.size();) {
      const std::size_t end = reported.find('\n', start);
      confirmedIds.insert(reported.substr(start, end - start));
      start = end + 1;
    }
    // The writers' rows are the ones named "Writer <id>".
    std::vector<std::string> others;
    std::set<std::string> inserted;
    for (const std::string& row : RowTexts(db)) {
      const std::size_t at = row.find("|Writer ");
      if (row.rfind("Customer|", 0) == 0 && at != std::string::npos) {
        const std::size_t from = at + 8;
        const std::string id = row.substr(from, row.find('|', from) - from);
        EXPECT_TRUE(attempted.count(id)) << row;
        inserted.insert(id);
      } else {
        others.push_back(row);
      }
    }
    for (const std::string& id : confirmedIds) {
      EXPECT_TRUE(inserted.count(id)) << "confirmed insert " << id << " lost";
    }
    EXPECT_TRUE(others == prints_->at("gearloft.mdb"));
    for (const char* name : {"mgmtdata.mdb", "shopdata.mdb", "w_orders.mdb"}) {
      EXPECT_TRUE(RowTexts(shop->Path() + name) == prints_->at(name)) << name;
    }
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), *shop / "GLF-TEMP.SWP"));
  }
}

// A conversion while other programs insert customers through the engine:
// the conversion holds each database from the start of its copy to the end
// of its swap, so an insert it confirms to a writer lands in the converted
// database under its name, never only in the time-stamped old file.
TEST_F(ConcurrencyTest, ConversionWhileOthersInsertThroughTheEngine) {
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto shop = Shop();
    const std::string db = shop->Path() + "gearloft.mdb";
    int confirmed[2];
    ASSERT_EQ(::pipe(confirmed), 0);
    std::vector<pid_t> writers;
    for (const char* prefix : {"WA", "WB"}) {
      const int delay = Offset();
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(confirmed[0]);
        ::usleep(static_cast<useconds_t>(delay) * 1000);
        // Slow writers: their inserts span the customer database's copy.
        Write(db, prefix, 80, confirmed[1], 50000);
      }
      writers.push_back(pid);
    }
    ::close(confirmed[1]);
    CliRun conversion(
        {"--data", shop->Path(), "--no-pause", "--yes", "--convert", "16"},
        Offset(), scratch_.Path());
    std::string reported;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(confirmed[0], buffer, sizeof buffer)) > 0) {
      reported.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(confirmed[0]);
    for (pid_t pid : writers) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Result r = conversion.Wait();
    // Success, or a failure that says a database was in use.
    if (r.status != 0) {
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_TRUE(Says(r, "in use") || Says(r, "another user")) << r.output;
    }
    std::set<std::string> inserted;
    for (const std::string& row : RowTexts(db)) {
      const std::size_t at = row.find("|Writer ");
      if (row.rfind("Customer|", 0) == 0 && at != std::string::npos) {
        const std::size_t from = at + 8;
        inserted.insert(row.substr(from, row.find('|', from) - from));
      }
    }
    int count = 0;
    for (std::size_t start = 0; start < reported.size(); ++count) {
      const std::size_t end = reported.find('\n', start);
      const std::string id = reported.substr(start, end - start);
      EXPECT_TRUE(inserted.count(id))
          << "confirmed insert " << id << " is not in the database";
      start = end + 1;
    }
    EXPECT_GT(count, 0) << "no insert was confirmed: the round shows nothing";
  }
}

}  // namespace
}  // namespace glf::e2e
