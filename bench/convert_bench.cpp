// Conversion benchmark: prints the record copier's and the whole 32-bit
// conversion's figures beside plain SQLite doing the same work, and the
// ratios, each measured in one run.
//
//   convert_bench [ROWS] [CUSTOMERS]   (defaults: 1000000 rows, 100000
//                                       customers; 0 skips a part)
//
// Steps:
//   1. a 20-field table with three indexes and ROWS rows; copied into an
//      empty table of the same definition by the record copier (record
//      sets, a transaction per table, a hook call a row), and by a plain
//      SQLite program that binds each row of a SELECT to one prepared
//      INSERT, in one transaction;
//   2. peak memory of the copier (in a child process) for a fifth of the
//      rows and for all of them, in bytes a row;
//   3. a 16-bit sample shop of CUSTOMERS customers converted to 32-bit by
//      glfdbm-cli --convert 32 --yes --no-pause (copies, moves, clean-up,
//      the four repairs with their corrections), against the sum of the
//      plain SQLite copy of every table of every database into its
//      template's structure plus one VACUUM INTO of each result, in two
//      forms: a prepared INSERT a row, and a set copy (the source ATTACHed,
//      one INSERT ... SELECT a table with an explicit column list, so not
//      SQLite's page-transfer shortcut);
//   4. the copy phase alone: the record copier over every table of the four
//      databases of the same shop into the emptied templates, against the
//      set copies of step 3 without their VACUUM INTO.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "convert/record_copier.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/names.h"
#include "run_program.h"
#include "schema/databases.h"
#include "schema/schema.h"
#include "tools/sample/sample.h"

namespace fs = std::filesystem;
using glf::engine::DBEngine;
using namespace glf::bench;

namespace {

// The plain SQLite copy of `table` (every column, one prepared INSERT a row
// bound straight from a SELECT, one transaction).
void SqliteCopy(const std::string& src, const std::string& dst,
                const std::string& table, int columns) {
  sqlite3* in = nullptr;
  sqlite3* out = nullptr;
  Check(sqlite3_open(src.c_str(), &in), in, "open source");
  Check(sqlite3_open(dst.c_str(), &out), out, "open target");
  Exec(out, "BEGIN");
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* insert = nullptr;
  const std::string quoted = "\"" + table + "\"";
  Check(sqlite3_prepare_v2(in, ("SELECT * FROM " + quoted).c_str(), -1, &select,
                           nullptr),
        in, "prepare select");
  std::string marks;
  for (int i = 0; i < columns; ++i) marks += i ? ",?" : "?";
  Check(sqlite3_prepare_v2(
            out, ("INSERT INTO " + quoted + " VALUES (" + marks + ")").c_str(),
            -1, &insert, nullptr),
        out, "prepare insert");
  while (sqlite3_step(select) == SQLITE_ROW) {
    for (int i = 0; i < columns; ++i)
      sqlite3_bind_value(insert, i + 1, sqlite3_column_value(select, i));
    Check(sqlite3_step(insert), out, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(select);
  sqlite3_finalize(insert);
  Exec(out, "COMMIT");
  sqlite3_close(in);
  sqlite3_close(out);
}

void EmptyCopyOf(DBEngine& engine, const std::string& path) {
  fs::remove(path);
  auto db = engine.CreateDatabase(path, glf::engine::kLocaleGeneral);
  db->AppendTableDef(InventoryLike());
  db->Close();
}

double CopierSeconds(const std::string& src, const std::string& dst,
                     long* rows) {
  DBEngine engine;
  long turns = 0;
  const double t = Seconds([&] {
    auto in = engine.OpenDatabase(src, glf::engine::OpenMode::Exclusive);
    auto out = engine.OpenDatabase(dst);
    glf::convert::CopyHooks hooks;
    hooks.afterRow = [&] { ++turns; };
    const auto report =
        glf::convert::CopyTables(engine, *in, *out, {"Inventory"}, hooks);
    if (report.Failed()) {
      std::fprintf(stderr, "the copier failed\n");
      std::exit(1);
    }
    out->Close();
    in->Close();
  });
  *rows = turns;
  return t;
}

// Peak resident memory growth of the copier in a child process, in bytes.
long PeakCopyGrowth(const std::string& src, const std::string& dst) {
  return PeakGrowth({}, [&] {
    long rows = 0;
    CopierSeconds(src, dst, &rows);
  });
}

void RowPath(const fs::path& dir, long rows) {
  DBEngine engine;
  const std::string src = (dir / "inventory.mdb").string();
  const std::string small = (dir / "small.mdb").string();
  const std::string base = (dir / "base.mdb").string();
  const std::string ours = (dir / "ours.mdb").string();
  EmptyCopyOf(engine, src);
  Fill(src, rows);
  EmptyCopyOf(engine, small);
  Fill(small, rows / 5);
  std::printf("table: %ld rows, 20 fields, 3 indexes, %.1f MB\n", rows,
              fs::file_size(src) / 1048576.0);

  // Alternate the two, twice, and keep each one's best time: the machine is
  // shared, and the best of two is the fairer figure for both.
  double bestBase = 1e9, bestOurs = 1e9;
  for (int round = 0; round < 2; ++round) {
    EmptyCopyOf(engine, base);
    bestBase = std::min(
        bestBase, Seconds([&] { SqliteCopy(src, base, "Inventory", 20); }));
    EmptyCopyOf(engine, ours);
    long copied = 0;
    bestOurs = std::min(bestOurs, CopierSeconds(src, ours, &copied));
    if (copied != rows) {
      std::fprintf(stderr, "copied %ld of %ld rows\n", copied, rows);
      std::exit(1);
    }
  }
  std::printf(
      "record copier / prepared INSERT loop     copier %8.3f s  sqlite "
      "%8.3f s  ratio %.3f  (limit 1.3)\n",
      bestOurs, bestBase, bestOurs / bestBase);

  EmptyCopyOf(engine, ours);
  const long growthSmall = PeakCopyGrowth(small, ours);
  EmptyCopyOf(engine, ours);
  const long growthLarge = PeakCopyGrowth(src, ours);
  std::printf(
      "copier peak memory growth: %ld rows %.2f MB = %.2f bytes a row; "
      "%ld rows %.2f MB = %.2f bytes a row\n",
      rows / 5, growthSmall / 1048576.0,
      static_cast<double>(growthSmall) / static_cast<double>(rows / 5), rows,
      growthLarge / 1048576.0,
      static_cast<double>(growthLarge) / static_cast<double>(rows));
}

// A copy of `kind`'s template at `target` emptied of its sample rows.
void EmptyTemplate(const std::string& shop, glf::schema::Kind kind,
                   const std::string& target) {
  fs::remove(target);
  fs::copy_file(shop + glf::schema::TemplateFileName(kind), target);
  sqlite3* db = nullptr;
  Check(sqlite3_open(target.c_str(), &db), db, "open template");
  for (const auto& t :
       glf::schema::SchemaOf(kind, glf::schema::Structure::Jet32Template)
           .Tables)
    Exec(db, "DELETE FROM \"" + t.Name + "\"");
  sqlite3_close(db);
}

// The plain SQLite work of a conversion: every table of every database
// copied into a copy of its template emptied of the sample rows (the
// emptying not timed), then one VACUUM INTO of each result.
double SqliteConversion(const std::string& shop, const fs::path& dir) {
  using glf::schema::Kind;
  double total = 0;
  for (Kind kind : glf::schema::kAllKinds) {
    const std::string file = glf::schema::FactsOf(kind).file;
    const std::string target = (dir / ("base_" + file)).string();
    const std::string vacuumed = target + ".vacuum";
    EmptyTemplate(shop, kind, target);
    fs::remove(vacuumed);
    const auto& old =
        glf::schema::SchemaOf(kind, glf::schema::Structure::Jet16);
    total += Seconds([&] {
      for (const auto& t : old.Tables)
        SqliteCopy(shop + file, target, t.Name,
                   static_cast<int>(t.Fields.size()));
      sqlite3* v = nullptr;
      Check(sqlite3_open(target.c_str(), &v), v, "open result");
      ExecWith(v, "VACUUM INTO ?", vacuumed);
      sqlite3_close(v);
      FsyncFile(vacuumed);
    });
  }
  return total;
}

struct SetCopyTimes {
  double copies = 0;  // the INSERT ... SELECT of every table
  double vacuum = 0;  // VACUUM INTO of each result, synced
};

// The set-copy form of a conversion: each database's emptied template gets
// every table of the old database through one INSERT ... SELECT with the
// columns the two share named (in one transaction a database), then one
// VACUUM INTO of the result.
SetCopyTimes SetCopyConversion(const std::string& shop, const fs::path& dir) {
  using glf::schema::Kind;
  SetCopyTimes times;
  for (Kind kind : glf::schema::kAllKinds) {
    const std::string file = glf::schema::FactsOf(kind).file;
    const std::string target = (dir / ("set_" + file)).string();
    const std::string vacuumed = target + ".vacuum";
    EmptyTemplate(shop, kind, target);
    fs::remove(vacuumed);
    const auto& now =
        glf::schema::SchemaOf(kind, glf::schema::Structure::Jet32Template);
    const auto& old =
        glf::schema::SchemaOf(kind, glf::schema::Structure::Jet16);
    std::vector<std::string> statements;
    for (const auto& t : old.Tables) {
      const glf::schema::Table* into = nullptr;
      for (const auto& n : now.Tables)
        if (glf::platform::NamesEqual(n.Name, t.Name)) into = &n;
      if (!into) continue;
      std::string columns;
      for (const auto& f : t.Fields)
        for (const auto& g : into->Fields)
          if (glf::platform::NamesEqual(f.Name, g.Name))
            columns += (columns.empty() ? "\"" : ", \"") + g.Name + "\"";
      statements.push_back("INSERT INTO main.\"" + into->Name + "\" (" +
                           columns + ") SELECT " + columns + " FROM old.\"" +
                           t.Name + "\"");
    }
    sqlite3* db = nullptr;
    times.copies += Seconds([&] {
      Check(sqlite3_open(target.c_str(), &db), db, "open result");
      ExecWith(db, "ATTACH ? AS old", shop + file);
      Exec(db, "BEGIN");
      for (const std::string& sql : statements) Exec(db, sql);
      Exec(db, "COMMIT");
      Exec(db, "DETACH old");
    });
    times.vacuum += Seconds([&] {
      ExecWith(db, "VACUUM INTO ?", vacuumed);
      sqlite3_close(db);
      FsyncFile(vacuumed);
    });
  }
  return times;
}

// The record copier's part of a conversion: every table of each old
// database copied into its emptied template, as the conversion copies them.
double CopierConversion(const std::string& shop, const fs::path& dir) {
  using glf::schema::Kind;
  double total = 0;
  DBEngine engine;
  for (Kind kind : glf::schema::kAllKinds) {
    const std::string file = glf::schema::FactsOf(kind).file;
    const std::string target = (dir / ("copier_" + file)).string();
    EmptyTemplate(shop, kind, target);
    std::vector<std::string> tables;
    for (const auto& t :
         glf::schema::SchemaOf(kind, glf::schema::Structure::Jet16).Tables)
      tables.push_back(t.Name);
    total += Seconds([&] {
      auto in =
          engine.OpenDatabase(shop + file, glf::engine::OpenMode::Exclusive);
      auto out = engine.OpenDatabase(target);
      const auto report = glf::convert::CopyTables(engine, *in, *out, tables,
                                                   glf::convert::CopyHooks{});
      if (report.Failed()) {
        std::fprintf(stderr, "the copier failed on %s\n", file.c_str());
        std::exit(1);
      }
      out->Close();
      in->Close();
    });
  }
  return total;
}

void WholeConversion(const fs::path& dir, int customers) {
  const std::string shop = (dir / "shop").string() + "/";
  const std::string baseShop = (dir / "baseshop").string() + "/";
  glf::sample::SampleOptions o;
  o.folder = shop;
  o.format32 = false;
  o.customers = customers;
  {
    DBEngine engine;
    glf::sample::BuildSample(engine, o);
  }
  fs::create_directories(baseShop);
  for (const auto& e : fs::directory_iterator(shop))
    if (e.is_regular_file())
      fs::copy_file(e.path(), baseShop + e.path().filename().string());
  std::uintmax_t bytes = 0;
  for (const char* f :
       {"gearloft.mdb", "mgmtdata.mdb", "shopdata.mdb", "w_orders.mdb"})
    bytes += fs::file_size(shop + f);
  std::printf("shop: %d customers, 16-bit, the four databases %.1f MB\n",
              customers, bytes / 1048576.0);

  const double base = SqliteConversion(baseShop, dir);
  const SetCopyTimes set = SetCopyConversion(baseShop, dir);
  const double copier = CopierConversion(baseShop, dir);
  glf::testing::RunResult run;
  const double ours = Seconds([&] {
    run = glf::testing::RunProgram(GLF_CLI_PATH, {"--data", shop, "--convert",
                                                  "32", "--yes", "--no-pause"});
  });
  if (run.status != 0) {
    std::fprintf(stderr, "the conversion failed (%d):\n%s", run.status,
                 run.output.c_str());
    std::exit(1);
  }
  std::printf(
      "32-bit conversion / SQLite copies + VACUUM INTO  ours %8.3f s  sqlite "
      "%8.3f s  ratio %.3f  (limit 2.5)\n",
      ours, base, ours / base);
  std::printf(
      "32-bit conversion / set copies + VACUUM INTO    ours %8.3f s  sqlite "
      "%8.3f s  ratio %.3f  (copies %.3f s, VACUUM INTO %.3f s)\n",
      ours, set.copies + set.vacuum, ours / (set.copies + set.vacuum),
      set.copies, set.vacuum);
  std::printf(
      "copy phase / set copies                         copier %8.3f s  "
      "sqlite %8.3f s  ratio %.3f\n",
      copier, set.copies, copier / set.copies);
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int customers = argc > 2 ? std::atoi(argv[2]) : 100000;
  const fs::path dir =
      fs::temp_directory_path() / ("convert-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  if (rows > 0) RowPath(dir, rows);
  if (customers > 0) WholeConversion(dir, customers);
  fs::remove_all(dir);
  return 0;
}
