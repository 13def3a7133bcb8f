// Faults during compaction and repair: every write, sync and rename the
// operation makes is counted, and the N-th one either fails with an I/O error
// or ends the process at once (a crash, run in a forked child), for N = 1, 2,
// ... until the operation runs through. After each: the source file is
// intact, and the destination is absent or complete.
//
// SQLite's writes and syncs are counted by a VFS placed over the default one;
// the engine's own renames and syncs by wrappers of the C library calls
// (this program's definitions take precedence over the library's).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/engine.h"
#include "engine/salvage.h"
#include "platform/test_folder.h"

namespace {

// ---- Fault injection
// ---------------------------------------------------------

struct Faults {
  bool armed = false;
  bool crash = false;  // end the process instead of failing
  int count = 0;
  int at = 0;
};
Faults g;
constexpr int kCrashed = 77;

// Counts one step; true when it is the one to fail.
bool Hit() {
  if (!g.armed) return false;
  if (++g.count != g.at) return false;
  if (g.crash) ::_exit(kCrashed);
  return true;
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  if (Hit()) return errno = EIO, -1;
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}
extern "C" int renameat2(int fd1, const char* from, int fd2, const char* to,
                         unsigned flags) {
  if (Hit()) return errno = EIO, -1;
  static auto real =
      Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return real(fd1, from, fd2, to, flags);
}
extern "C" int link(const char* from, const char* to) {
  if (Hit()) return errno = EIO, -1;
  static auto real = Real<int (*)(const char*, const char*)>("link");
  return real(from, to);
}
extern "C" int fsync(int fd) {
  if (Hit()) return errno = EIO, -1;
  static auto real = Real<int (*)(int)>("fsync");
  return real(fd);
}

namespace {

// A VFS that passes everything to the default one, counting writes,
// truncations and syncs of every file.
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
};
sqlite3_vfs* gReal = nullptr;

ShimFile* Shim(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }
sqlite3_file* R(sqlite3_file* f) { return Shim(f)->real; }

int XClose(sqlite3_file* f) {
  int rc = R(f)->pMethods ? R(f)->pMethods->xClose(R(f)) : SQLITE_OK;
  return rc;
}
int XRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  return R(f)->pMethods->xRead(R(f), b, n, o);
}
int XWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  if (Hit()) return SQLITE_IOERR_WRITE;
  return R(f)->pMethods->xWrite(R(f), b, n, o);
}
int XTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Hit()) return SQLITE_IOERR_TRUNCATE;
  return R(f)->pMethods->xTruncate(R(f), size);
}
int XSync(sqlite3_file* f, int flags) {
  if (Hit()) return SQLITE_IOERR_FSYNC;
  return R(f)->pMethods->xSync(R(f), flags);
}
int XFileSize(sqlite3_file* f, sqlite3_int64* s) {
  return R(f)->pMethods->xFileSize(R(f), s);
}
int XLock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
int XUnlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
int XCheck(sqlite3_file* f, int* out) {
  return R(f)->pMethods->xCheckReservedLock(R(f), out);
}
int XControl(sqlite3_file* f, int op, void* arg) {
  return R(f)->pMethods->xFileControl(R(f), op, arg);
}
int XSector(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
int XDevice(sqlite3_file* f) {
  return R(f)->pMethods->xDeviceCharacteristics(R(f));
}

// Version 1 methods: no shared memory (no WAL) and no memory mapping, which
// the engine never uses.
const sqlite3_io_methods kMethods = {
    1,       XClose,  XRead,   XWrite,   XTruncate, XSync,   XFileSize,
    XLock,   XUnlock, XCheck,  XControl, XSector,   XDevice, nullptr,
    nullptr, nullptr, nullptr, nullptr,  nullptr};

int XOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags,
          int* outFlags) {
  ShimFile* s = Shim(f);
  s->real = reinterpret_cast<sqlite3_file*>(s + 1);
  int rc = gReal->xOpen(gReal, name, s->real, flags, outFlags);
  f->pMethods = s->real->pMethods ? &kMethods : nullptr;
  return rc;
}

sqlite3_vfs MakeVfs() {
  gReal = sqlite3_vfs_find(nullptr);
  sqlite3_vfs v = *gReal;
  v.iVersion = 1;
  v.szOsFile = static_cast<int>(sizeof(ShimFile)) + gReal->szOsFile;
  v.zName = "glf-fault";
  v.pAppData = nullptr;
  v.xOpen = XOpen;
  v.xDelete = [](sqlite3_vfs*, const char* n, int d) {
    return gReal->xDelete(gReal, n, d);
  };
  v.xAccess = [](sqlite3_vfs*, const char* n, int fl, int* o) {
    return gReal->xAccess(gReal, n, fl, o);
  };
  v.xFullPathname = [](sqlite3_vfs*, const char* n, int k, char* o) {
    return gReal->xFullPathname(gReal, n, k, o);
  };
  v.xDlOpen = nullptr;
  v.xDlError = nullptr;
  v.xDlSym = nullptr;
  v.xDlClose = nullptr;
  v.xRandomness = [](sqlite3_vfs*, int n, char* o) {
    return gReal->xRandomness(gReal, n, o);
  };
  v.xSleep = [](sqlite3_vfs*, int us) { return gReal->xSleep(gReal, us); };
  v.xCurrentTime = [](sqlite3_vfs*, double* t) {
    return gReal->xCurrentTime(gReal, t);
  };
  v.xGetLastError = [](sqlite3_vfs*, int n, char* o) {
    return gReal->xGetLastError(gReal, n, o);
  };
  return v;
}

// Installs the counting VFS as the default for the whole program.
class FaultEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static sqlite3_vfs vfs = MakeVfs();
    ASSERT_EQ(sqlite3_vfs_register(&vfs, 1), SQLITE_OK);
  }
};
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new FaultEnvironment);

// ---- Fixtures
// -------------------------------------------------------------------

using glf::engine::DBEngine;
using glf::platform::testing::TestFolder;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

constexpr int kRows = 400;

// A database made by the engine: one table with a primary key and memos.
void MakeDb(const std::string& path) {
  DBEngine engine;
  auto db = engine.CreateDatabase(path, glf::engine::kLocaleGeneral);
  glf::engine::TableDef t;
  t.Name = "Customer";
  t.Fields.Append({"CustID", glf::engine::FieldType::Long, 4});
  t.Fields.Append({"Name", glf::engine::FieldType::Text, 40});
  t.Fields.Append({"Notes", glf::engine::FieldType::Memo, 0});
  t.Indexes.Append({"PrimaryKey", "+CustID", true, true});
  db->AppendTableDef(t);
  engine.BeginTrans();
  for (int i = 1; i <= kRows; ++i) {
    db->Execute("INSERT INTO Customer (CustID, Name, Notes) VALUES (?, ?, ?)",
                {i, "Customer " + std::to_string(i),
                 std::string(i % 50 ? 20 : 3000, 'n')});
  }
  engine.CommitTrans();
  db->Close();
}

// Rows in the Customer table of a file that reads whole; -1 otherwise.
long CompleteRows(const std::string& path) {
  sqlite3* db = nullptr;
  long n = -1;
  // Read-write, so that SQLite rolls back a transaction a crash left behind.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW &&
        std::string(reinterpret_cast<const char*>(
            sqlite3_column_text(st, 0))) == "ok") {
      sqlite3_finalize(st);
      st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Customer", -1, &st,
                             nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW) {
        n = sqlite3_column_int(st, 0);
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(db);
  return n;
}

// Runs `op` with step `at` failing (or crashing, in a child). Returns true
// when the operation ran through without reaching step `at`.
template <typename Op>
bool RunWithFault(int at, bool crash, Op op) {
  if (crash) {
    pid_t pid = ::fork();
    if (pid == 0) {
      g = Faults{true, true, 0, at};
      try {
        op();
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(g.count < at ? 0 : 2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == kCrashed)
        << "step " << at << " exit " << code;
    return code == 0;
  }
  g = Faults{true, false, 0, at};
  bool threw = false;
  try {
    op();
  } catch (const glf::Error&) {
    threw = true;
  }
  bool reached = g.count >= at;
  g.armed = false;
  // A failed step may be retried by SQLite and still succeed; a completed
  // operation with no failed step must not raise.
  if (!reached) {
    EXPECT_FALSE(threw) << "step " << at;
  }
  return !reached;
}

// ---- Compaction
// -------------------------------------------------------------------

TEST(Faults, CompactionLeavesSourceIntactAndNoHalfCopy) {
  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "crash" : "I/O error");
    TestFolder dir;
    std::string src = dir / "gearloft.mdb", dst = dir / "GLF-TEMP.MDB";
    MakeDb(src);
    const std::string original = Bytes(src);
    int at = 1;
    for (; at < 2000; ++at) {
      std::remove(dst.c_str());
      std::remove((dst + ".compact-tmp").c_str());
      bool done = RunWithFault(at, crash,
                               [&] { DBEngine().CompactDatabase(src, dst); });
      ASSERT_EQ(Bytes(src), original) << "step " << at;
      if (Exists(dst)) {
        EXPECT_EQ(CompleteRows(dst), kRows) << "step " << at;
      }
      if (!crash && !done) {
        EXPECT_FALSE(Exists(dst + ".compact-tmp")) << "step " << at;
      }
      if (done) break;
    }
    EXPECT_GT(at, 5);  // the compaction did take steps that could fail
    EXPECT_EQ(CompleteRows(dst), kRows);
  }
}

// ---- Repair of a damaged file
// ----------------------------------------------------------

// A file SQLite cannot read through goes to the salvage. Whatever step
// fails, the file under the name is afterwards (once the documented rule
// for an interrupted swap has run) either the damaged original, byte for
// byte, or the complete repaired file.
TEST(Faults, RepairOfDamagedFileLeavesOriginalOrCompleteResult) {
  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "crash" : "I/O error");
    TestFolder dir;
    std::string db = dir / "gearloft.mdb";
    MakeDb(db);
    // A leaf page of the table in the middle of the file overwritten.
    std::string damaged = Bytes(db);
    std::size_t page = 4096;
    std::size_t victim = damaged.size() / page / 2;
    std::fill(damaged.begin() + victim * page,
              damaged.begin() + (victim + 1) * page, '\0');
    long repairedRows = -1;
    int at = 1;
    for (; at < 4000; ++at) {
      std::ofstream(db, std::ios::binary | std::ios::trunc) << damaged;
      bool done =
          RunWithFault(at, crash, [&] { DBEngine().RepairDatabase(db); });
      glf::engine::FinishInterruptedSalvage(db);
      ASSERT_TRUE(Exists(db)) << "step " << at;
      std::string now = Bytes(db);
      if (done) {
        repairedRows = CompleteRows(db);
        break;
      }
      if (now != damaged) {
        long rows = CompleteRows(db);
        EXPECT_GT(rows, 0) << "step " << at;
        EXPECT_LT(rows, kRows) << "step " << at;
      }
    }
    EXPECT_GT(at, 5);
    EXPECT_GT(repairedRows, kRows / 2);
    EXPECT_LT(repairedRows, kRows);
    EXPECT_FALSE(Exists(db + ".damaged-tmp"));
  }
}

// A healthy file is repaired in place inside a transaction: a crash or an
// I/O error at any step leaves every row readable (SQLite's journal undoes
// a half-done transaction at the next open).
TEST(Faults, RepairOfHealthyFileKeepsEveryRow) {
  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "crash" : "I/O error");
    TestFolder dir;
    std::string db = dir / "gearloft.mdb";
    MakeDb(db);
    int at = 1;
    for (; at < 2000; ++at) {
      bool done =
          RunWithFault(at, crash, [&] { DBEngine().RepairDatabase(db); });
      glf::engine::FinishInterruptedSalvage(db);
      ASSERT_EQ(CompleteRows(db), kRows) << "step " << at;
      if (done) break;
    }
    EXPECT_GT(at, 2);
  }
}

}  // namespace
