// The salvage's memory is a fixed budget: SQLite's page caches and sorters
// stay within the salvage's budget, and its own structures do not grow with
// the rows (page lists go to its temporary store; per page it keeps bits).
// The C++ heap is counted by replacing the global operator new of this test
// program; SQLite's memory by its own high-water mark.
#include <malloc.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "engine/salvage/fixture.h"
#include "engine/salvage/state.h"
#include "platform/test_folder.h"

namespace {

std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void Counted(void* p) {
  const std::int64_t live = g_live +=
      static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void* New(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Counted(p);
  return p;
}

void* NewNoThrow(std::size_t n) noexcept {
  void* p = std::malloc(n ? n : 1);
  if (p) Counted(p);
  return p;
}

void Uncounted(void* p) {
  if (!p) return;
  g_live -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

// Every form that a plain delete may free is replaced (a sanitizer build
// checks that each block is freed by the form that allocated it).
void* operator new(std::size_t n) { return New(n); }
void* operator new[](std::size_t n) { return New(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return NewNoThrow(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return NewNoThrow(n);
}
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  Uncounted(p);
}

namespace glf::engine {
namespace {

using platform::testing::TestFolder;
using salvage_testing::MakeShopDb;
using salvage_testing::OverwritePage;
using salvage_testing::Pages;
using salvage_testing::Shape;

struct Peak {
  std::int64_t sqlite = 0;  // SQLite's high-water mark
  std::int64_t heap = 0;    // the C++ heap's, above what was live before
  std::int64_t pages = 0;
  std::int64_t saved = 0;
};

// Salvages a shop of `scale` times 9,000 rows with an interior page of
// Customer and a leaf of Invoice overwritten: Customer's leaves are found
// by scanning and its index is read for the rowids it names.
Peak Salvage(int scale, const salvage::Budget& budget) {
  TestFolder dir;
  const std::string db = dir / "shop.mdb";
  Shape shape;
  shape.customers = 6000 * scale;
  shape.invoices = 3000 * scale;
  MakeShopDb(db, shape);
  auto interior =
      Pages(db, "name='Customer' AND pagetype='internal' AND path<>'/'");
  auto leaves = Pages(db, "name='Invoice' AND pagetype='leaf'");
  EXPECT_FALSE(interior.empty() || leaves.empty());
  if (interior.empty() || leaves.empty()) return {};
  OverwritePage(db, interior[interior.size() / 2], 1024, true);
  OverwritePage(db, leaves[leaves.size() / 2], 1024, false);

  Peak p;
  p.pages = static_cast<std::int64_t>(std::filesystem::file_size(db) / 1024);
  sqlite3_memory_highwater(1);
  const std::int64_t before = g_live;
  g_peak = before;
  {
    salvage::Salvager s(db, platform::PosixFileSystem(), budget);
    RepairReport r = s.Run();
    for (const auto& t : r.Tables) p.saved += t.Saved;
  }
  p.sqlite = sqlite3_memory_highwater(0);
  p.heap = g_peak - before;
  return p;
}

TEST(SalvageMemory, FixedBudgetWhateverTheSize) {
  salvage::Budget budget;
  budget.pageCacheKiB = 256;
  budget.rowidCacheKiB = 128;
  budget.storeCacheKiB = 128;
  budget.verifyCacheKiB = 256;
  const Peak small = Salvage(2, budget);
  const Peak large = Salvage(8, budget);
  ASSERT_GT(small.saved, 6000);
  ASSERT_GT(large.saved, 3 * small.saved);
  ASSERT_GT(small.sqlite, 0) << "SQLite keeps no memory statistics";
  // SQLite: the page caches and the sorter (as large as the page cache) the
  // budget names, and the connections' own fixed needs; no more for four
  // times the rows.
  const std::int64_t caches =
      1024 *
      (2 * budget.pageCacheKiB + budget.rowidCacheKiB + budget.storeCacheKiB);
  EXPECT_LT(large.sqlite, caches + 512 * 1024);
  EXPECT_LT(large.sqlite, small.sqlite * 11 / 10);
  // The salvage's own heap: bits per page (claims, free list, page types),
  // and buffers as large as the largest record (the fixture's memos grow
  // with the rows); nothing per row.
  EXPECT_LT(large.heap - small.heap,
            2 * (large.pages - small.pages) + 32 * 1024);
}

}  // namespace
}  // namespace glf::engine
