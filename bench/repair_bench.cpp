// The repair command on a large customer database against the plain SQLite
// equivalent of its work.
//
//   repair_bench [CUSTOMERS]   (default 100000)
//
// Builds a sample shop with that many customers, then times
//   ours:   the repair command on gearloft.mdb (engine repair, standard
//           queries, compaction through GLF-TEMP.MDB with the backup swap),
//           with Pause off;
//   sqlite: PRAGMA integrity_check plus VACUUM INTO on a copy of the same
//           file, and VACUUM INTO alone (synced) on another copy;
// and prints the times and the ratios. Then the automatic run: glfdbm-cli
// --no-pause 1111 /X on a copy of the whole shop (the four repairs with
// their corrections, the logs, the restart of the main application) against
// VACUUM INTO of each of the four files (synced), both from the same
// untouched shop; then a second automatic run on the files the first one
// left (compacted, as a shop's files are after its daily run) against
// VACUUM INTO of those files.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_tables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "repair/hooks.h"
#include "run_program.h"
#include "schema/databases.h"
#include "shell/main_form.h"
#include "silent_ui.h"
#include "tools/sample/sample.h"

namespace {

using glf::bench::SilentUi;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since)
      .count();
}

using glf::bench::Check;

// VACUUM INTO `to` of the file `from`, the result synced.
void VacuumInto(const std::string& from, const std::string& to) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(from.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db,
        "open");
  glf::bench::ExecWith(db, "VACUUM INTO ?", to);
  sqlite3_close(db);
  glf::bench::FsyncFile(to);
}

}  // namespace

int main(int argc, char** argv) {
  const int customers = argc > 1 ? std::atoi(argv[1]) : 100000;
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() /
                        ("glf-repair-bench-" + std::to_string(::getpid()));
  const std::string shop = (root / "shop").string() + "/";
  const std::string plain = (root / "plain").string() + "/";
  const std::string autoShop = (root / "auto").string() + "/";
  const std::string autoPlain = (root / "autoplain").string() + "/";
  fs::create_directories(plain);
  fs::create_directories(autoPlain);

  auto start = std::chrono::steady_clock::now();
  {
    glf::engine::DBEngine engine;
    glf::sample::SampleOptions options;
    options.folder = shop;
    options.customers = customers;
    glf::sample::BuildSample(engine, options);
  }
  glf::platform::CopyFile(glf::platform::PosixFileSystem(),
                          shop + "gearloft.mdb", plain + "gearloft.mdb");
  glf::platform::CopyFile(glf::platform::PosixFileSystem(),
                          shop + "gearloft.mdb", plain + "vacuum.mdb");
  fs::copy(shop, autoShop, fs::copy_options::recursive);
  for (glf::schema::Kind kind : glf::schema::kAllKinds) {
    const std::string file = glf::schema::FactsOf(kind).file;
    fs::copy_file(shop + file, autoPlain + file);
  }
  std::printf("sample shop with %d customers: %.2f s, gearloft.mdb %.1f MB\n",
              customers, Seconds(start),
              static_cast<double>(glf::platform::FileSize(
                  glf::platform::PosixFileSystem(), shop + "gearloft.mdb")) /
                  1e6);

  // Ours: the repair command as the automatic run drives it.
  double ours = 0;
  {
    SilentUi ui;
    glf::platform::SystemClock clock;
    glf::shell::MainForm form(ui, clock);
    form.noPause = true;
    form.run.DataFolder = shop;
    form.run.WorkingFolder = shop;
    form.ShowAutoPanel();
    glf::repair::RepairCommands commands(form);
    glf::repair::Wire(form.hooks, commands);
    form.SelectOption(glf::shell::ControlId::optGearloft);
    start = std::chrono::steady_clock::now();
    form.cmdRepair_Click();
    ours = Seconds(start);
    if (!glf::platform::FileExists(glf::platform::PosixFileSystem(),
                                   shop + "Gearloft.BAK")) {
      std::fprintf(stderr, "the repair command left no backup\n");
      return 1;
    }
  }

  // SQLite: integrity check and VACUUM INTO on the copy.
  start = std::chrono::steady_clock::now();
  {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2((plain + "gearloft.mdb").c_str(), &db,
                          SQLITE_OPEN_READWRITE, nullptr),
          db, "open");
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr),
          db, "integrity_check");
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
    glf::bench::ExecWith(db, "VACUUM INTO ?", plain + "gearloft.vacuumed");
    sqlite3_close(db);
  }
  const double plainTime = Seconds(start);
  start = std::chrono::steady_clock::now();
  VacuumInto(plain + "vacuum.mdb", plain + "vacuum.vacuumed");
  const double vacuumTime = Seconds(start);

  std::printf("repair command (ours):              %8.3f s\n", ours);
  std::printf("integrity_check + VACUUM INTO:      %8.3f s\n", plainTime);
  std::printf("ratio ours / sqlite:                %8.2f (target <= 2.5)\n",
              ours / plainTime);
  std::printf("VACUUM INTO alone:                  %8.3f s\n", vacuumTime);
  std::printf("ratio ours / VACUUM INTO:           %8.2f\n", ours / vacuumTime);

  // The automatic run on the untouched copy of the shop, then again on the
  // files it left, as the next day's run finds them (compacted by the run
  // before), each against VACUUM INTO of the four files it started from.
  auto automaticRun = [&](const char* title, const std::string& from) {
    glf::testing::RunResult run;
    auto begin = std::chrono::steady_clock::now();
    run = glf::testing::RunProgram(
        GLF_CLI_PATH, {"--data", autoShop, "--no-pause", "1111", "/X"});
    const double autoTime = Seconds(begin);
    if (run.status != 0) {
      std::fprintf(stderr, "the automatic run failed (%d):\n%s", run.status,
                   run.output.c_str());
      return false;
    }
    begin = std::chrono::steady_clock::now();
    for (glf::schema::Kind kind : glf::schema::kAllKinds) {
      const std::string file = glf::schema::FactsOf(kind).file;
      VacuumInto(from + file, from + file + ".vacuumed");
    }
    const double autoVacuum = Seconds(begin);
    std::printf("%s\n", title);
    std::printf("  automatic run 1111 /X (ours):     %8.3f s\n", autoTime);
    std::printf("  VACUUM INTO of the four files:    %8.3f s\n", autoVacuum);
    std::printf("  ratio automatic run / VACUUM INTO:%8.2f (target <= 1.5)\n",
                autoTime / autoVacuum);
    return true;
  };
  if (!automaticRun("automatic run on the shop as generated:", autoPlain))
    return 1;
  const std::string nextPlain = (root / "nextplain").string() + "/";
  fs::create_directories(nextPlain);
  for (glf::schema::Kind kind : glf::schema::kAllKinds) {
    const std::string file = glf::schema::FactsOf(kind).file;
    fs::copy_file(autoShop + file, nextPlain + file);
  }
  if (!automaticRun("the next automatic run, on the files the first one left:",
                    nextPlain))
    return 1;
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
