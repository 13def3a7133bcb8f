// What reporting progress costs, and how well its time left holds: long work
// of a sample shop run without a progress callback and with the one the
// utility gives (the shell's ProgressReporter on the machine's clock, to a Ui
// that only counts), alternately, and the median of each.
//
//   progress_bench [CUSTOMERS [ROUNDS]]  (a sample shop of that size is built
//                                         first; defaults 20000 and 3)
//   progress_bench --shop DIR [ROUNDS [WORK ...]]
//                                        (a sample shop built before; only
//                                         the WORK named: compaction,
//                                         salvage, copy)
//
// The work: the compaction of w_orders.mdb; the salvage of a copy of it with
// ten pages zeroed; the record copy of gearloft.mdb into an empty file of
// its structure. For each: the medians of the processor time (which other
// work on the machine hardly disturbs) and of the time passed, and the
// cost in percent of the processor time (the target is under 2%). Then, for
// one more run with the callback, the progress as a person sees it: at each
// report, the time, the share shown, the time left shown and the time the
// work really still took.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "convert/record_copier.h"
#include "engine/engine.h"
#include "engine/salvage.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/progress.h"
#include "silent_ui.h"
#include "tools/sample/sample.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using glf::platform::ProgressFn;

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The processor time this process has used, in seconds.
double ProcessorSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Times {
  double processor = 0;
  double passed = 0;
};

// A Ui that counts the progress it is shown and keeps what it was shown.
class CountingUi : public glf::bench::SilentUi {
 public:
  void ShowProgress(const glf::shell::Progress& p) override {
    shown.push_back({Since(start), p.Percent(), p.secondsLeft});
  }
  struct Shown {
    double at;
    int percent;
    double left;
  };
  Clock::time_point start = Clock::now();
  std::vector<Shown> shown;
};

// One piece of work: `prepare` (not timed) then `run` with a callback, or
// an empty one.
struct Work {
  const char* name;
  std::function<void()> prepare;
  std::function<void(const ProgressFn&)> run;
};

Times Timed(const Work& w, bool withProgress, CountingUi* ui = nullptr) {
  w.prepare();
  glf::platform::SystemClock clock;
  CountingUi local;
  CountingUi& shown = ui ? *ui : local;
  shown.start = Clock::now();
  const auto t0 = Clock::now();
  const double p0 = ProcessorSeconds();
  if (withProgress) {
    glf::shell::ProgressReporter reporter(shown, clock, w.name);
    w.run(reporter.Callback());
  } else {
    w.run({});
  }
  return Times{ProcessorSeconds() - p0, Since(t0)};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Measure(const Work& w, int rounds) {
  std::vector<double> withoutCpu, withCpu, withoutWall, withWall;
  for (int i = 0; i < rounds; ++i) {
    const Times a = Timed(w, false), b = Timed(w, true);
    withoutCpu.push_back(a.processor);
    withoutWall.push_back(a.passed);
    withCpu.push_back(b.processor);
    withWall.push_back(b.passed);
  }
  const double a = Median(withoutCpu), b = Median(withCpu);
  std::printf(
      "%-12s without callback %7.3f s (%7.3f s passed)   with callback "
      "%7.3f s (%7.3f s passed)   cost %+.2f%%\n",
      w.name, a, Median(withoutWall), b, Median(withWall), (b - a) / a * 100);
  std::fflush(stdout);
}

void Timeline(const Work& w) {
  CountingUi ui;
  const double total = Timed(w, true, &ui).passed;
  std::printf("%s as shown (%.2f s in all):\n", w.name, total);
  std::printf("  %8s %6s %12s %12s\n", "at", "shown", "left shown",
              "really left");
  for (const auto& s : ui.shown) {
    std::printf("  %7.2fs %5d%% %11.2fs %11.2fs\n", s.at, s.percent, s.left,
                total - s.at);
  }
  std::fflush(stdout);
}

// Zeroes ten pages spread over the second to last pages of `path`.
void Damage(const std::string& path) {
  const std::uintmax_t size = fs::file_size(path);
  const std::uintmax_t page = 4096, pages = size / page;
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  const std::string zeros(page, '\0');
  for (std::uintmax_t k = 1; k <= 10; ++k) {
    f.seekp(static_cast<std::streamoff>((1 + (pages - 1) * k / 11) * page));
    f.write(zeros.data(), static_cast<std::streamsize>(page));
  }
}

void Remove(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

int main(int argc, char** argv) {
  std::string shop;
  int rounds = 3;
  std::vector<std::string> only;
  int customers = 20000;
  const fs::path root = fs::temp_directory_path() /
                        ("glf-progress-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);
  if (argc > 2 && std::string(argv[1]) == "--shop") {
    shop = fs::absolute(argv[2]).string() + "/";
    if (argc > 3) rounds = std::atoi(argv[3]);
    for (int i = 4; i < argc; ++i) only.emplace_back(argv[i]);
  } else {
    if (argc > 1) customers = std::atoi(argv[1]);
    if (argc > 2) rounds = std::atoi(argv[2]);
    shop = (root / "shop").string() + "/";
    const auto t0 = Clock::now();
    glf::engine::DBEngine engine;
    glf::sample::SampleOptions options;
    options.folder = shop;
    options.customers = customers;
    glf::sample::BuildSample(engine, options);
    std::printf("sample shop with %d customers: %.1f s\n", customers,
                Since(t0));
  }
  rounds = std::max(rounds, 1);
  const std::string work = (root / "work").string() + "/";
  fs::create_directories(work);
  auto& posix = glf::platform::PosixFileSystem();
  auto copy = [&](const std::string& from, const std::string& to) {
    Remove(to);
    glf::platform::CopyFile(posix, from, to);
  };
  std::printf("w_orders.mdb %.1f MB, gearloft.mdb %.1f MB\n",
              static_cast<double>(fs::file_size(shop + "w_orders.mdb")) / 1e6,
              static_cast<double>(fs::file_size(shop + "gearloft.mdb")) / 1e6);

  const std::string orders = work + "w_orders.mdb";
  const std::string compacted = work + "compacted.mdb";
  copy(shop + "w_orders.mdb", orders);
  Work compaction{"compaction", [&] { Remove(compacted); },
                  [&](const ProgressFn& fn) {
                    glf::engine::DBEngine engine;
                    engine.CompactDatabase(orders, compacted, fn);
                  }};

  const std::string damaged = work + "damaged.mdb";
  const std::string victim = work + "victim.mdb";
  copy(shop + "w_orders.mdb", damaged);
  Damage(damaged);
  Work salvage{"salvage",
               [&] {
                 Remove(work + "victim.DMG");
                 copy(damaged, victim);
               },
               [&](const ProgressFn& fn) {
                 glf::engine::SalvageDatabase(victim, posix, fn);
               }};

  const std::string customersDb = work + "gearloft.mdb";
  const std::string target = work + "target.mdb";
  copy(shop + "gearloft.mdb", customersDb);
  Work copier{"record copy",
              [&] {
                Remove(target);
                glf::engine::DBEngine engine;
                auto source = engine.OpenDatabase(
                    customersDb, glf::engine::OpenMode::Shared, true);
                auto made =
                    engine.CreateDatabase(target, glf::engine::kLocaleGeneral);
                for (const auto& def : source->TableDefs())
                  made->AppendTableDef(def);
              },
              [&](const ProgressFn& fn) {
                glf::engine::DBEngine engine;
                auto source = engine.OpenDatabase(
                    customersDb, glf::engine::OpenMode::Shared, true);
                auto into = engine.OpenDatabase(target);
                glf::convert::CopyHooks hooks;
                hooks.progress = fn;
                glf::convert::CopyAllTables(engine, *source, *into, hooks);
              }};

  std::vector<const Work*> works;
  for (const Work* w : {&compaction, &salvage, &copier}) {
    const std::string key = w == &copier ? "copy" : w->name;
    if (only.empty() || std::find(only.begin(), only.end(), key) != only.end())
      works.push_back(w);
  }
  for (const Work* w : works) Measure(*w, rounds);
  for (const Work* w : works) Timeline(*w);

  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
