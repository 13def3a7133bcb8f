// Progress of the engine's long work (compaction, the copy of a readable
// damaged file, the page salvage): what the callback hears is a count that
// only grows, never passes its total, moves through the middle of the work
// and ends at the total, in about a thousand calls at most.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/salvage.h"
#include "engine/salvage/fixture.h"
#include "platform/test_folder.h"

namespace glf::engine {
namespace {

using platform::testing::TestFolder;
using salvage_testing::Db;
using salvage_testing::MakeShopDb;
using salvage_testing::OverwritePage;
using salvage_testing::Pages;
using salvage_testing::Shape;

using Calls = std::vector<std::pair<std::int64_t, std::int64_t>>;

platform::ProgressFn Recorder(Calls* calls) {
  return [calls](std::int64_t done, std::int64_t total) {
    calls->emplace_back(done, total);
  };
}

// The properties every piece of work's progress has; `total`, when not 0,
// is the total it must end at. With `restarts`, the count may start again
// from below that many times (a repair whose copy met damage it cannot read
// through goes on with the salvage, which counts its own work); the last
// run is checked.
void ExpectSoundProgress(Calls calls, std::int64_t total = 0,
                         int restarts = 0) {
  for (std::size_t i = calls.size(); i-- > 1;) {
    if (calls[i].first < calls[i - 1].first) {
      EXPECT_GT(restarts--, 0) << "the count fell at " << i;
      calls.erase(calls.begin(), calls.begin() + static_cast<long>(i));
      i = calls.size();
    }
  }
  ASSERT_FALSE(calls.empty());
  const auto [lastDone, lastTotal] = calls.back();
  EXPECT_GT(lastTotal, 0);
  EXPECT_EQ(lastDone, lastTotal);
  if (total) {
    EXPECT_EQ(lastTotal, total);
  }
  EXPECT_LE(calls.size(), 2100u);
  bool middle = false;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const auto [done, of] = calls[i];
    EXPECT_GE(done, 0) << i;
    if (of > 0) {
      EXPECT_LE(done, of) << i;
    }
    if (i > 0) {
      EXPECT_GE(done, calls[i - 1].first) << i;
    }
    if (of > 0 && done > of / 10 && done < of * 9 / 10) middle = true;
  }
  EXPECT_TRUE(middle) << "no report between a tenth and nine tenths";
}

std::int64_t PagesInUse(const std::string& path) {
  Db d(path, true);
  return std::stoll(d.Scalar("PRAGMA page_count")) -
         std::stoll(d.Scalar("PRAGMA freelist_count"));
}

const Shape kShop{4096, false, 6000, 3000, 1500};

TEST(EngineProgress, CompactionCountsThePagesOfTheSourceInUse) {
  TestFolder dir;
  const std::string src = dir / "shop.mdb";
  MakeShopDb(src, kShop);
  {
    Db d(src);
    d.Exec("DELETE FROM Invoice WHERE rowid % 3 = 0");  // free pages
  }
  Calls calls;
  DBEngine engine;
  engine.CompactDatabase(src, dir / "compacted.mdb", Recorder(&calls));
  ExpectSoundProgress(calls, PagesInUse(src));
  // Without a callback the same work is done and nothing is heard.
  engine.CompactDatabase(src, dir / "again.mdb");
  EXPECT_EQ(salvage_testing::Bytes(dir / "again.mdb").size(),
            salvage_testing::Bytes(dir / "compacted.mdb").size());
}

TEST(EngineProgress, RepairAndSalvageOfDamagedFiles) {
  struct Case {
    const char* name;
    std::string where;  // the page destroyed, a dbstat condition
    bool throughRepair;
    int restarts;  // the copy gave up and the salvage took over
  } cases[] = {
      // An index leaf: SQLite reads through; the file is copied.
      {"index page", "name = 'Customer.ByName' AND pagetype = 'leaf'", true, 0},
      // A table leaf: SQLite cannot read through; the salvage rebuilds.
      {"table page", "name = 'Customer' AND pagetype = 'leaf'", true, 1},
      {"salvage alone", "name = 'Invoice' AND pagetype = 'leaf'", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder dir;
    const std::string path = dir / "shop.mdb";
    MakeShopDb(path, kShop);
    const std::vector<int> pages = Pages(path, c.where);
    ASSERT_GT(pages.size(), 4u);
    OverwritePage(path, pages[3], kShop.pageSize, true);
    Calls calls;
    RepairReport report;
    if (c.throughRepair) {
      DBEngine engine;
      report = engine.RepairDatabase(path, Recorder(&calls));
    } else {
      report =
          SalvageDatabase(path, platform::PosixFileSystem(), Recorder(&calls));
    }
    EXPECT_TRUE(report.Salvaged);
    ExpectSoundProgress(calls, 0, c.restarts);
  }
}

TEST(EngineProgress, ACallbackThatRaisesDoesNotStopTheWork) {
  TestFolder dir;
  const std::string src = dir / "shop.mdb";
  MakeShopDb(src, kShop);
  int calls = 0;
  DBEngine engine;
  engine.CompactDatabase(src, dir / "compacted.mdb",
                         [&](std::int64_t, std::int64_t) {
                           ++calls;
                           throw std::runtime_error("no display");
                         });
  EXPECT_EQ(calls, 1);
  Db d(dir / "compacted.mdb", true);
  EXPECT_EQ(d.Scalar("SELECT count(*) FROM Customer"), "6000");
}

}  // namespace
}  // namespace glf::engine
