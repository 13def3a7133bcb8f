// The data corrections on sample shops, against plain SQLite reads and the
// compaction.
//
//   corrections_bench HEALTHY_SHOP DAMAGED_SHOP [nulls|walks|chains|scaling]
//
// Both are sample shop folders made by "glfdb sample DIR --customers N"
// (DAMAGED_SHOP with "--damage nulls,history,prices,ids,sources"); the
// benchmark works on copies of their databases in a scratch folder. Prints:
//   1. every null-field pass on the damaged copy: the table's rows, the
//      empty records found, the records the walk read and its time, and the
//      time of each correction set;
//   2. the routines that walk a whole table (CheckRecomm, VerifySources,
//      ResolveNullPrices) on the healthy copy against a plain SQLite read of
//      the same rows in the same order on the same file (all of the columns
//      the routine reads). Both sides pay for opening the file (read-write,
//      as a correction must) and preparing their query; each is run once to
//      warm the cache, then the two take turns and the median of each is
//      printed with their ratio;
//   3. per database of the healthy copy: the whole correction chain that a
//      repair runs for it beside the engine's compaction of the file, the
//      median of three turns each;
//   4. the null-field pass against the number of empty records: on copies
//      of the healthy shop's customer database, a field without an index
//      (City) and one with an index (Name) emptied in 0, 10, 100, 1,000 and
//      10,000 records (spread over the table), each pass timed;
//   5. (only with "memory", whose two shops are both healthy, of different
//      sizes) the growth of the peak memory of each walk of 2. while it
//      runs, in a child process, on each shop, and the bytes for each row
//      more.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "corrections/corrections.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/main_form.h"
#include "silent_ui.h"

namespace {

namespace fs = std::filesystem;
using glf::bench::SilentUi;
using glf::corrections::Corrections;
using glf::corrections::PassStats;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since)
      .count();
}

double TimeMs(const std::function<void()>& f) {
  const auto start = Clock::now();
  f();
  return Ms(start);
}

// Copies a file, replacing `to`, and puts the copy on disk: otherwise the
// first pass that syncs the database would pay for writing the whole copy.
void CopyFile(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  const int fd = ::open(to.c_str(), O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) {
    std::fprintf(stderr, "cannot sync %s\n", to.c_str());
    std::exit(1);
  }
  ::close(fd);
}

// Copies the four databases of `from` into `to` (created), replacing them.
void CopyShop(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  for (const char* name :
       {"gearloft.mdb", "mgmtdata.mdb", "shopdata.mdb", "w_orders.mdb"})
    CopyFile(from + name, to + name);
}

sqlite3* OpenSqlite(const std::string& path, int flags = SQLITE_OPEN_READONLY) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  return db;
}

// Rows of a table, counted by SQLite.
long long CountRows(const std::string& path, const std::string& table) {
  sqlite3* db = OpenSqlite(path);
  sqlite3_stmt* st = nullptr;
  long long n = -1;
  if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + table + "\"").c_str(),
                         -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

// A plain SQLite read of every row of `sql` (of its first `limit` rows when
// `limit` is positive), every column fetched, on a connection opened for
// writing as the routine's own is.
void PlainRead(const std::string& path, const std::string& sql, int limit = 0) {
  sqlite3* db = OpenSqlite(path, SQLITE_OPEN_READWRITE);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    std::exit(1);
  }
  long long sink = 0;
  int rows = 0;
  while ((limit <= 0 || rows++ < limit) && sqlite3_step(st) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_TEXT:
          sink += sqlite3_column_bytes(st, i);
          break;
        case SQLITE_NULL:
          break;
        default:
          sink += static_cast<long long>(sqlite3_column_double(st, i));
      }
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (sink == -1) std::puts("");  // keeps the reads
}

// CPU time of this process in milliseconds: the machine is shared, so the
// walks are also compared by the processor time they take.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 +
         static_cast<double>(t.tv_nsec) / 1e6;
}

struct Cost {
  double wall = 0, cpu = 0;
};

Cost Run(const std::function<void()>& f) {
  const double cpu = CpuMs();
  const double wall = TimeMs(f);
  return {wall, CpuMs() - cpu};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// `a` and `b` run once each to warm the cache, then `turns` times in turn
// (so that a busy moment of a shared machine falls on both); the median
// wall and CPU time of each.
std::pair<Cost, Cost> MedianPair(const std::function<void()>& a,
                                 const std::function<void()>& b, int turns) {
  a();
  b();
  std::vector<double> aw, ac, bw, bc;
  for (int i = 0; i < turns; ++i) {
    const Cost x = Run(a), y = Run(b);
    aw.push_back(x.wall);
    ac.push_back(x.cpu);
    bw.push_back(y.wall);
    bc.push_back(y.cpu);
  }
  return {{Median(aw), Median(ac)}, {Median(bw), Median(bc)}};
}

struct Form {
  explicit Form(const std::string& folder) : form(ui, clock) {
    glf::platform::SetCurrentFolder(folder);
    form.run.WorkingFolder = folder;
    form.run.DataFolder = folder;
    form.noPause = true;
  }
  SilentUi ui;
  glf::platform::SystemClock clock;
  glf::shell::MainForm form;
};

void NullPasses(const std::string& folder) {
  std::printf("\n1. Null-field passes on the damaged copy\n");
  std::printf("%-14s %-28s %10s %7s %7s %9s\n", "database", "table.field",
              "rows", "empty", "read", "ms");
  Form f(folder);
  Corrections c(f.form);
  std::string database;
  auto last = Clock::now();
  c.onPass = [&](const std::string& table, const std::string& field,
                 const PassStats& s) {
    const double ms = Ms(last);
    std::printf("%-14s %-28s %10lld %7lld %7lld %9.1f\n", database.c_str(),
                (table + "." + field).c_str(),
                CountRows(folder + database, table),
                static_cast<long long>(s.emptyFound),
                static_cast<long long>(s.recordsRead), ms);
    last = Clock::now();
  };
  struct Set {
    const char* database;
    std::function<void()> run;
  };
  const Set sets[] = {
      {"gearloft.mdb", [&] { c.FixNullsGearloft(); }},
      {"shopdata.mdb", [&] { c.FixNullsShopData(); }},
      {"mgmtdata.mdb", [&] { c.FixNullsMgmtData(); }},
      {"w_orders.mdb", [&] { c.FixNullsWOrders("w_orders.mdb"); }},
  };
  for (const Set& s : sets) {
    database = s.database;
    // The row counts are taken outside the timed passes.
    double counting = 0;
    auto wrapped = c.onPass;
    c.onPass = [&](const std::string& t, const std::string& fl,
                   const PassStats& st) {
      const auto before = Clock::now();
      wrapped(t, fl, st);
      counting += Ms(before);
    };
    c.run().NullFixCount = 0;
    last = Clock::now();
    const double ms = TimeMs(s.run);
    c.onPass = wrapped;
    std::printf(
        "%-14s %-28s %10s %7lld %7s %9.1f  (the set, counting left out)\n",
        s.database, "every pass", "",
        static_cast<long long>(c.run().NullFixCount), "", ms - counting);
  }
}

struct Walk {
  const char* name;
  const char* database;
  const char* table;
  std::function<void(Corrections&)> run;
  // The plain reads of the rows the routine examines, in its order; a
  // routine that stops at the first row of a sorted selection on a
  // healthy shop is compared with reading that first row only.
  std::vector<const char*> plain;
  int limit;
  int turns;
};

// The routines that walk a whole table (or stop early on a healthy shop).
const std::vector<Walk>& Walks() {
  static const std::vector<Walk> walks = {
      {"CheckRecomm",
       "gearloft.mdb",
       "History",
       [](Corrections& c) { c.CheckRecomm(); },
       // The record set breaks ties by the rowid; so does this read.
       {"SELECT rowid, * FROM History ORDER BY AutoID, ServiceNo, DueDate "
        "DESC, rowid"},
       0,
       9},
      {"VerifySources",
       "gearloft.mdb",
       "Customer",
       [](Corrections& c) { c.VerifySources(); },
       {"SELECT rowid, Source, CustID FROM Customer"},
       0,
       21},
      {"ResolveNullPrices",
       "shopdata.mdb",
       "Inventory",
       [](Corrections& c) { c.ResolveNullPrices(); },
       {"SELECT rowid, InvPartNo, InvPrice, InvPriceW, InvPriceC, InvPriceS "
        "FROM Inventory"},
       0,
       101},
      // The records of the last days without a due date: none on a healthy
      // shop, so the whole table is looked through.
      {"RepairRecomm",
       "gearloft.mdb",
       "History",
       [](Corrections& c) { c.RepairRecomm(); },
       {"SELECT rowid, * FROM History WHERE LastDate > julianday('now') - "
        "2415018.5 - 124 AND DueDate IS NULL"},
       0,
       21},
      // The highest receivable PayID, then the receivable payments from the
      // lowest PayID: a healthy shop's first one ends the walk.
      {"ResolvePayIDs",
       "mgmtdata.mdb",
       "Payments",
       [](Corrections& c) { c.ResolvePayIDs(); },
       {"SELECT rowid, * FROM Payments WHERE substr(OrderNumber, 1, 2) = 'AR' "
        "AND Void = 0 ORDER BY PayID DESC, rowid DESC",
        "SELECT rowid, * FROM Payments WHERE substr(OrderNumber, 1, 2) = 'AR' "
        "AND Void = 0 ORDER BY PayID, rowid"},
       1,
       11},
  };
  return walks;
}

void Walkers(const std::string& folder) {
  std::printf(
      "\n2. Whole-table walks on the healthy copy, medians of alternate "
      "turns\n");
  std::printf("%-18s %9s %5s %9s %9s %6s %9s %9s %6s\n", "routine", "rows",
              "turns", "ours ms", "sqlite", "ratio", "ours cpu", "sqlite",
              "ratio");
  Form f(folder);
  for (const Walk& w : Walks()) {
    const auto [ours, plain] = MedianPair(
        [&] {
          Corrections c(f.form);
          w.run(c);
        },
        [&] {
          for (const char* sql : w.plain)
            PlainRead(folder + w.database, sql, w.limit);
        },
        w.turns);
    std::printf("%-18s %9lld %5d %9.2f %9.2f %6.2f %9.2f %9.2f %6.2f\n", w.name,
                CountRows(folder + w.database, w.table), w.turns, ours.wall,
                plain.wall, ours.wall / plain.wall, ours.cpu, plain.cpu,
                ours.cpu / plain.cpu);
  }
}

// The growth of the peak memory of each walk, in a child process of its
// own, on two healthy shops of different sizes, and the bytes it takes for
// each row more.
void Memory(const std::string& small, const std::string& large) {
  std::printf(
      "\n5. Peak memory of each walk (growth while it runs) on two healthy "
      "shops\n");
  std::printf("%-18s %10s %10s %10s %10s %12s\n", "routine", "rows", "KB",
              "rows", "KB", "bytes/row");
  for (const Walk& w : Walks()) {
    long long rows[2] = {};
    long peak[2] = {};
    const std::string* folders[2] = {&small, &large};
    for (int i = 0; i < 2; ++i) {
      const std::string& folder = *folders[i];
      rows[i] = CountRows(folder + w.database, w.table);
      std::unique_ptr<Form> f;
      peak[i] =
          glf::bench::PeakGrowth([&] { f = std::make_unique<Form>(folder); },
                                 [&] {
                                   Corrections c(f->form);
                                   w.run(c);
                                 });
    }
    const double perRow = rows[1] == rows[0]
                              ? 0.0
                              : static_cast<double>(peak[1] - peak[0]) /
                                    static_cast<double>(rows[1] - rows[0]);
    std::printf("%-18s %10lld %10ld %10lld %10ld %12.2f\n", w.name, rows[0],
                peak[0] / 1024, rows[1], peak[1] / 1024, perRow);
  }
}

void Chains(const std::string& folder) {
  std::printf(
      "\n3. Correction chain of each database (healthy) beside its "
      "compaction, medians of three turns\n");
  std::printf("%-14s %-20s %10s %14s\n", "database", "routine", "ms",
              "compaction ms");
  Form f(folder);
  struct Step {
    const char* name;
    std::function<void(Corrections&)> run;
  };
  struct Chain {
    const char* database;
    std::vector<Step> steps;
  };
  const Chain chains[] = {
      {"gearloft.mdb",
       {{"RepairRecomm", [](Corrections& c) { c.RepairRecomm(); }},
        {"FixNullsGearloft", [](Corrections& c) { c.FixNullsGearloft(); }},
        {"CheckRecomm", [](Corrections& c) { c.CheckRecomm(); }},
        {"VerifySources", [](Corrections& c) { c.VerifySources(); }}}},
      {"shopdata.mdb",
       {{"ResolveNullPrices", [](Corrections& c) { c.ResolveNullPrices(); }},
        {"FixNullsShopData", [](Corrections& c) { c.FixNullsShopData(); }}}},
      {"w_orders.mdb",
       {{"FixNullsWOrders",
         [](Corrections& c) { c.FixNullsWOrders("w_Orders.mdb"); }}}},
      {"mgmtdata.mdb",
       {{"FixNullsMgmtData", [](Corrections& c) { c.FixNullsMgmtData(); }},
        {"ResolveAllocCustIDs",
         [](Corrections& c) { c.ResolveAllocCustIDs(); }},
        {"ResolvePayIDs", [](Corrections& c) { c.ResolvePayIDs(); }}}},
  };
  constexpr int kTurns = 3;
  for (const Chain& ch : chains) {
    const std::string temp = folder + "GLF-TEMP.MDB";
    std::vector<double> compactions, chainTimes;
    std::vector<std::vector<double>> stepTimes(ch.steps.size());
    for (int turn = 0; turn < kTurns; ++turn) {
      compactions.push_back(TimeMs([&] {
        f.form.engine().CompactDatabase(folder + ch.database, temp);
      }));
      fs::remove(temp);
      Corrections c(f.form);
      double chain = 0;
      for (std::size_t i = 0; i < ch.steps.size(); ++i) {
        const double ms = TimeMs([&] { ch.steps[i].run(c); });
        stepTimes[i].push_back(ms);
        chain += ms;
      }
      chainTimes.push_back(chain);
    }
    for (std::size_t i = 0; i < ch.steps.size(); ++i)
      std::printf("%-14s %-20s %10.1f\n", ch.database, ch.steps[i].name,
                  Median(stepTimes[i]));
    std::printf("%-14s %-20s %10.1f %14.1f\n", ch.database, "whole chain",
                Median(chainTimes), Median(compactions));
  }
}

// Sets `field` of every (rows / count)-th customer to Null, `count` records
// in all, with SQLite directly on the copy.
void EmptyCustomers(const std::string& path, const std::string& field,
                    long long count, long long rows) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  const long long step = std::max(1LL, rows / std::max(1LL, count));
  const std::string sql = "UPDATE Customer SET \"" + field +
                          "\" = NULL WHERE rowid IN (SELECT rowid FROM "
                          "Customer WHERE rowid % " +
                          std::to_string(step) + " = 0 LIMIT " +
                          std::to_string(count) + ")";
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), error);
    std::exit(1);
  }
  sqlite3_close(db);
}

void Scaling(const std::string& healthy, const std::string& folder) {
  std::printf(
      "\n4. Null-field pass against the empty records (customer database)\n");
  std::printf("%-16s %10s %7s %7s %9s\n", "field", "rows", "empty", "read",
              "ms");
  const long long rows = CountRows(healthy + "gearloft.mdb", "Customer");
  for (const char* field : {"City", "Name"}) {
    for (long long count : {0LL, 10LL, 100LL, 1000LL, 10000LL}) {
      if (count > rows) continue;
      fs::create_directories(folder);
      CopyFile(healthy + "gearloft.mdb", folder + "gearloft.mdb");
      EmptyCustomers(folder + "gearloft.mdb", field, count, rows);
      Form f(folder);
      Corrections c(f.form);
      const double ms = TimeMs([&] {
        c.FixNullField("gearloft.mdb", "customer", field, false, "?");
      });
      std::printf("%-16s %10lld %7lld %7lld %9.1f\n",
                  (std::string(field) +
                   (std::string(field) == "Name" ? " (index)" : ""))
                      .c_str(),
                  rows, static_cast<long long>(c.lastPass().emptyFound),
                  static_cast<long long>(c.lastPass().recordsRead), ms);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: corrections_bench HEALTHY_SHOP DAMAGED_SHOP "
                 "[nulls|walks|chains|scaling]\n"
                 "       corrections_bench SMALL_HEALTHY_SHOP "
                 "LARGE_HEALTHY_SHOP memory\n");
    return 2;
  }
  const std::string only = argc == 4 ? argv[3] : "";
  auto folder = [](std::string s) { return s.back() == '/' ? s : s + "/"; };
  // The benchmark changes its working folder: the shops' paths are made
  // absolute first.
  const std::string healthy = folder(fs::absolute(argv[1]).string()),
                    damaged = folder(fs::absolute(argv[2]).string());
  const std::string scratch =
      (fs::temp_directory_path() /
       ("corrections-bench-" + std::to_string(::getpid())))
          .string() +
      "/";
  if (only == "memory") {
    // Two healthy shops of different sizes, each copied first.
    CopyShop(healthy, scratch + "small/");
    CopyShop(damaged, scratch + "large/");
    Memory(scratch + "small/", scratch + "large/");
    fs::remove_all(scratch);
    return 0;
  }
  std::printf("customers: healthy %lld, damaged %lld\n",
              CountRows(healthy + "gearloft.mdb", "Customer"),
              CountRows(damaged + "gearloft.mdb", "Customer"));
  if (only.empty() || only == "nulls") {
    CopyShop(damaged, scratch + "damaged/");
    NullPasses(scratch + "damaged/");
  }
  if (only.empty() || only == "walks" || only == "chains")
    CopyShop(healthy, scratch + "healthy/");
  if (only.empty() || only == "walks") Walkers(scratch + "healthy/");
  if (only.empty() || only == "chains") Chains(scratch + "healthy/");
  if (only.empty() || only == "scaling") Scaling(healthy, scratch + "scaling/");
  fs::remove_all(scratch);
  return 0;
}
