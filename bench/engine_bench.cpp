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

#include "engine/engine.h"

namespace fs = std::filesystem;
using glf::engine::DBEngine;
using glf::engine::FieldDef;
using glf::engine::FieldType;
using glf::engine::IndexDef;
using glf::engine::TableDef;
using glf::engine::Value;

namespace {

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
      .count();
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
  }
}

void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), err ? err : "");
    std::exit(1);
  }
}

void FsyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

TableDef InventoryLike() {
  TableDef t;
  t.Name = "Inventory";
  auto text = [&](const char* n, int size) {
    t.Fields.Append(FieldDef{n, FieldType::Text, size, glf::engine::kVariableField, true});
  };
  auto num = [&](const char* n, FieldType ty) {
    t.Fields.Append(FieldDef{n, ty, 4, glf::engine::kFixedField, false});
  };
  text("InvBrand", 12);
  text("InvCondition", 1);
  text("InvPartNo", 16);
  text("InvPartDesc", 24);
  text("InvGroup", 4);
  text("InvApplicability", 64);
  num("InvAvgCost", FieldType::Single);
  num("InvLastCost", FieldType::Single);
  num("InvPrice", FieldType::Single);
  num("InvPriceW", FieldType::Single);
  num("InvPriceC", FieldType::Single);
  num("InvPriceS", FieldType::Single);
  num("InvStock", FieldType::Single);
  num("InvMin", FieldType::Single);
  num("InvMax", FieldType::Single);
  text("SuppID", 7);
  num("InvLastSold", FieldType::DateTime);
  num("InvTaxable", FieldType::Boolean);
  num("MatrixID", FieldType::Single);
  text("Cat", 4);
  t.Indexes.Append(IndexDef{"PartNumber", "+InvPartNo", true});
  t.Indexes.Append(IndexDef{"Group", "+InvGroup", false});
  t.Indexes.Append(IndexDef{"Brand", "+InvBrand;+InvPartNo", false});
  return t;
}

// Fills the table through SQLite directly (the engine's own layout: one
// column per field), so that building the data does not dominate the run.
void Fill(const std::string& path, long rows) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db, "open");
  Exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO Inventory VALUES (?,?,?,?,?,?,?,?,?,?,"
                           "?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr),
        db, "prepare");
  static const char* brands[] = {"ACDelco", "Bosch", "Champion", "Denso",
                                 "Fram", "Gates", "Moog", "NGK"};
  char buf[80];
  for (long i = 0; i < rows; ++i) {
    int c = 1;
    sqlite3_bind_text(st, c++, brands[i % 8], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, c++, i % 10 ? "N" : "R", -1, SQLITE_STATIC);
    std::snprintf(buf, sizeof buf, "P%09ld", i);
    sqlite3_bind_text(st, c++, buf, -1, SQLITE_TRANSIENT);
    std::snprintf(buf, sizeof buf, "Part number %ld", i);
    sqlite3_bind_text(st, c++, buf, -1, SQLITE_TRANSIENT);
    // Three rows have an empty group: two Null, one zero-length.
    if (i == rows / 3 || i == rows / 2)
      sqlite3_bind_null(st, c++);
    else if (i == rows - 7)
      sqlite3_bind_text(st, c++, "", -1, SQLITE_STATIC);
    else {
      std::snprintf(buf, sizeof buf, "G%03ld", i % 500);
      sqlite3_bind_text(st, c++, buf, -1, SQLITE_TRANSIENT);
    }
    sqlite3_bind_text(st, c++, "Fits most domestic cars and light trucks", -1,
                      SQLITE_STATIC);
    for (int k = 0; k < 9; ++k)
      sqlite3_bind_double(st, c++, static_cast<float>((i % 1000) * 0.25 + k));
    std::snprintf(buf, sizeof buf, "%07ld", 1000000 + i % 300);
    sqlite3_bind_text(st, c++, buf, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, c++, 45000.0 + i % 900);
    sqlite3_bind_int(st, c++, i % 2 ? -1 : 0);
    sqlite3_bind_double(st, c++, i % 7);
    sqlite3_bind_text(st, c++, "A", -1, SQLITE_STATIC);
    Check(sqlite3_step(st), db, "insert");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

long VmKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

// Walks every row through a record set in a child process and returns the
// growth of its peak resident memory, in bytes.
long PeakWalkGrowth(const std::string& path) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    DBEngine engine;
    auto db = engine.OpenDatabase(path);
    {
      std::ofstream("/proc/self/clear_refs") << "5";
    }
    long before = VmKb("VmHWM:");
    auto rs = db->OpenRecordset("Select * from Inventory");
    long n = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
      (void)rs->Get(2);
      ++n;
    }
    rs->Close();
    long after = VmKb("VmHWM:");
    long growth = (after - before) * 1024;
    if (write(pipefd[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  close(pipefd[1]);
  long growth = -1;
  if (read(pipefd[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return growth;
}

void Row(const char* what, double ours, double base, double limit) {
  std::printf("%-44s engine %9.3f s  sqlite %9.3f s  ratio %7.4f  (limit %g)\n",
              what, ours, base, ours / base, limit);
}

}  // namespace

int main(int argc, char** argv) {
  long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  fs::path dir = argc > 2 ? fs::path(argv[2])
                          : fs::temp_directory_path() / ("engine-bench-" +
                                                         std::to_string(getpid()));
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
  std::printf("rows %ld, 20 fields, built in %.1f s, file %.1f MB\n", rows, fill,
              fs::file_size(src) / 1048576.0);

  // 1. Compaction.
  const std::string compacted = (dir / "compacted.mdb").string();
  const std::string vacuumed = (dir / "vacuumed.mdb").string();
  double tVac = Seconds([&] {
    sqlite3* db = nullptr;
    sqlite3_open(src.c_str(), &db);
    Exec(db, "VACUUM INTO '" + vacuumed + "'");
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
    Exec(db, "ATTACH '" + src + "' AS s");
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
    auto rs = db->OpenRecordset("Select InvGroup from Inventory order by InvGroup");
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
  std::printf("peak memory growth walking %ld rows: %.1f MB = %.2f bytes a row "
              "(limit 16)\n",
              rows, growth / 1048576.0, static_cast<double>(growth) / rows);

  fs::remove_all(dir);
  return 0;
}
