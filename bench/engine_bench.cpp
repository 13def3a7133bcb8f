// Engine benchmark: prints the engine's figures beside plain SQLite doing the
// same work on the same file, and the ratio of the two.
//
//   engine_bench [ROWS] [FOLDER]      (defaults: 1000000 rows, a temp folder)
//
// Steps: build a 20-field inventory-like table with ROWS rows (three of them
// with an empty InvGroup), then time
//   1. CompactDatabase            vs VACUUM INTO + fsync;
//   2. copying every row through record sets (AddNew, field by field by
//      name, Update, one transaction) vs INSERT INTO ... SELECT between
//      attached files;
//   3. the null-field walk on the indexed InvGroup (order by the field, stop
//      at the first non-empty value) vs one full scan of the table;
//   4. RepairDatabase of the healthy file vs PRAGMA integrity_check;
//   5. peak memory while walking every row (in a child process), per row.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench_tables.h"
#include "engine/engine.h"

namespace fs = std::filesystem;
using glf::engine::DBEngine;
using glf::engine::FieldDef;
using glf::engine::FieldType;
using glf::engine::IndexDef;
using glf::engine::TableDef;
using glf::engine::Value;

namespace {

using namespace glf::bench;

// Walks every row through a record set in a child process and returns the
// growth of its peak resident memory, in bytes.
long PeakWalkGrowth(const std::string& path) {
  DBEngine engine;
  std::shared_ptr<glf::engine::Database> db;
  return PeakGrowth([&] { db = engine.OpenDatabase(path); },
                    [&] {
                      auto rs = db->OpenRecordset("Select * from Inventory");
                      for (; !rs->Eof(); rs->MoveNext()) (void)rs->Get(2);
                      rs->Close();
                    });
}

void Row(const char* what, double ours, double base, double limit) {
  std::printf("%-44s engine %9.3f s  sqlite %9.3f s  ratio %7.4f  (limit %g)\n",
              what, ours, base, ours / base, limit);
}

}  // namespace

int main(int argc, char** argv) {
  long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  fs::path dir = argc > 2 ? fs::path(argv[2])
                          : fs::temp_directory_path() /
                                ("engine-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string src = (dir / "inventory.mdb").string();
  for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());

  DBEngine engine;
  {
    auto db = engine.CreateDatabase(src, glf::engine::kLocaleGeneral);
    db->AppendTableDef(InventoryLike());
    db->Close();
  }
  double fill = Seconds([&] { Fill(src, rows); });
  std::printf("rows %ld, 20 fields, built in %.1f s, file %.1f MB\n", rows,
              fill, fs::file_size(src) / 1048576.0);

  // 1. Compaction.
  const std::string compacted = (dir / "compacted.mdb").string();
  const std::string vacuumed = (dir / "vacuumed.mdb").string();
  double tVac = Seconds([&] {
    sqlite3* db = nullptr;
    sqlite3_open(src.c_str(), &db);
    ExecWith(db, "VACUUM INTO ?", vacuumed);
    sqlite3_close(db);
    FsyncFile(vacuumed);
  });
  double tCompact = Seconds([&] { engine.CompactDatabase(src, compacted); });
  Row("compact / VACUUM INTO + fsync", tCompact, tVac, 1.5);

  // 2. Copy through record sets.
  const std::string copyDst = (dir / "copy.mdb").string();
  const std::string sqlDst = (dir / "sqlcopy.mdb").string();
  {
    auto db = engine.CreateDatabase(copyDst, glf::engine::kLocaleGeneral);
    db->AppendTableDef(InventoryLike());
    db->Close();
    auto db2 = engine.CreateDatabase(sqlDst, glf::engine::kLocaleGeneral);
    db2->AppendTableDef(InventoryLike());
    db2->Close();
  }
  double tSql = Seconds([&] {
    sqlite3* db = nullptr;
    sqlite3_open(sqlDst.c_str(), &db);
    ExecWith(db, "ATTACH ? AS s", src);
    Exec(db, "BEGIN");
    Exec(db, "INSERT INTO main.Inventory SELECT * FROM s.Inventory");
    Exec(db, "COMMIT");
    sqlite3_close(db);
  });
  double tCopy = Seconds([&] {
    auto in = engine.OpenDatabase(src);
    auto out = engine.OpenDatabase(copyDst);
    auto rsIn = in->OpenRecordset("Select * from Inventory ");
    auto rsOut = out->OpenRecordset("Inventory");
    std::vector<std::string> names;
    for (int i = 0; i < rsIn->FieldCount(); ++i)
      names.push_back(rsIn->Field(i).Name);
    engine.BeginTrans();
    for (; !rsIn->Eof(); rsIn->MoveNext()) {
      rsOut->AddNew();
      for (const auto& n : names) rsOut->Set(n, rsIn->Get(n));
      rsOut->Update();
    }
    engine.CommitTrans();
    rsIn->Close();
    rsOut->Close();
    in->Close();
    out->Close();
  });
  Row("record-set copy / INSERT INTO ... SELECT", tCopy, tSql, 3);

  // 3. Null-field walk vs one full scan.
  double tScan = Seconds([&] {
    sqlite3* db = nullptr;
    sqlite3_open(src.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Inventory", -1, &st, nullptr);
    long n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) n += sqlite3_column_bytes(st, 2) > 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
  });
  long visited = 0;
  double tWalk = Seconds([&] {
    auto db = engine.OpenDatabase(src);
    auto rs =
        db->OpenRecordset("Select InvGroup from Inventory order by InvGroup");
    for (; !rs->Eof(); rs->MoveNext()) {
      if (!rs->Get(0).IsEmpty()) break;
      ++visited;
    }
    rs->Close();
    db->Close();
  });
  Row("null-field walk / full scan", tWalk, tScan, 0.01);
  std::printf("  (empty values visited by the walk: %ld)\n", visited);

  // 4. Repair of the healthy file vs integrity check.
  double tCheck = Seconds([&] {
    sqlite3* db = nullptr;
    sqlite3_open(src.c_str(), &db);
    Exec(db, "PRAGMA integrity_check");
    sqlite3_close(db);
  });
  double tRepair = Seconds([&] { engine.RepairDatabase(src); });
  Row("repair (healthy) / PRAGMA integrity_check", tRepair, tCheck, 2);

  // 5. Peak memory of a full walk.
  long growth = PeakWalkGrowth(src);
  std::printf(
      "peak memory growth walking %ld rows: %.1f MB = %.2f bytes a row "
      "(limit 16)\n",
      rows, growth / 1048576.0, static_cast<double>(growth) / rows);

  fs::remove_all(dir);
  return 0;
}
