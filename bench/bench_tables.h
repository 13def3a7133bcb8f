// Helpers the benchmarks share: a timer, SQLite calls that end the program
// on failure, and the 20-field inventory-like table with three indexes that
// the engine and copier benchmarks fill with ROWS rows through SQLite
// directly (the engine's own layout: one column per field).
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "engine/engine.h"

namespace glf::bench {

using glf::engine::FieldDef;
using glf::engine::FieldType;
using glf::engine::IndexDef;
using glf::engine::TableDef;

inline double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
      .count();
}

inline void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
  }
}

inline void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), err ? err : "");
    std::exit(1);
  }
}

// Runs the one statement `sql` with `text` bound to its one parameter (a
// file name for ATTACH ? or VACUUM INTO ?, never spliced into the text).
inline void ExecWith(sqlite3* db, const std::string& sql,
                     const std::string& text) {
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, sql.c_str());
  sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
  const int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  Check(rc, db, sql.c_str());
}

inline void FsyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

inline TableDef InventoryLike() {
  TableDef t;
  t.Name = "Inventory";
  auto text = [&](const char* n, int size) {
    t.Fields.Append(
        FieldDef{n, FieldType::Text, size, glf::engine::kVariableField, true});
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
inline void Fill(const std::string& path, long rows) {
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
                                 "Fram",    "Gates", "Moog",     "NGK"};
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

inline long VmKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0)
      return std::atol(line.c_str() + std::strlen(key));
  return -1;
}
// Runs `work` in a child process and returns the growth of the child's
// peak resident memory while it ran, in bytes (-1 on failure). `prepare`
// runs first, outside the measurement.
inline long PeakGrowth(const std::function<void()>& prepare,
                       const std::function<void()>& work) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    if (prepare) prepare();
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = VmKb("VmHWM:");
    work();
    const long growth = (VmKb("VmHWM:") - before) * 1024;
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

}  // namespace glf::bench
