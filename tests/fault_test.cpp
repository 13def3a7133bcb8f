// Faults during compaction, repair and salvage. The engine works through a
// file system that counts every write, truncation, sync, creation, rename,
// link, delete and folder sync as one step; for N = 1, 2, ... until the
// operation runs through, step N either fails with an I/O error or is the
// moment the power goes (every change not yet synced is undone on the disk).
// After each: the database under its name is the old one or the complete
// new one, never neither, and nothing half-written claims to be a database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/engine.h"
#include "engine/salvage.h"
#include "platform/fault_filesystem.h"
#include "platform/files.h"
#include "platform/test_folder.h"

namespace {

using glf::engine::DBEngine;
using glf::platform::FaultFileSystem;
using glf::platform::testing::TestFolder;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}
bool Exists(const std::string& path) {
  return glf::platform::FileExists(glf::platform::PosixFileSystem(), path);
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

// Rows of the Customer table of a file that the engine opens and SQLite
// checks whole; -1 otherwise. The engine's open first completes or undoes
// whatever an interrupted run left (a journal, a swap cut in half).
long CompleteRows(const std::string& path) {
  try {
    DBEngine engine;
    auto db = engine.OpenDatabase(path);
    auto rs = db->OpenRecordset("SELECT CustID FROM Customer");
    long n = 0;
    for (; !rs->Eof(); rs->MoveNext()) ++n;
    rs->Close();
    db->Close();
  } catch (const glf::Error&) {
    return -1;
  }
  sqlite3* db = nullptr;
  long n = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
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
          sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(db);
  return n;
}

enum class Fault { IoError, PowerLoss };

// Runs `op` through `fs` with step `at` failing as `fault` says. Returns
// true when the operation ran through without reaching step `at`; then it
// must not have raised.
bool RunWithFault(FaultFileSystem& fs, int at, Fault fault,
                  const std::function<void()>& op) {
  fs.Reset();
  if (fault == Fault::PowerLoss) {
    fs.PowerLossAt(at);
  } else {
    fs.FailAt(at, EIO);
  }
  bool threw = false;
  try {
    op();
  } catch (const glf::Error&) {
    threw = true;
  }
  const bool reached = fs.Steps() >= at;
  fs.Reset();
  if (!reached) {
    EXPECT_FALSE(threw) << "step " << at;
  }
  return !reached;
}

// ---- Compaction ------------------------------------------------------------

TEST(Faults, CompactionLeavesSourceIntactAndNoHalfCopy) {
  for (Fault fault : {Fault::IoError, Fault::PowerLoss}) {
    SCOPED_TRACE(fault == Fault::IoError ? "I/O error" : "power loss");
    TestFolder dir;
    const std::string src = dir / "gearloft.mdb", dst = dir / "GLF-TEMP.MDB";
    MakeDb(src);
    const std::string original = Bytes(src);
    FaultFileSystem fs;
    int at = 1;
    for (; at < 2000; ++at) {
      std::remove(dst.c_str());
      bool done = RunWithFault(fs, at, fault,
                               [&] { DBEngine(fs).CompactDatabase(src, dst); });
      ASSERT_TRUE(Bytes(src) == original) << "step " << at;
      if (Exists(dst)) {
        EXPECT_EQ(CompleteRows(dst), kRows) << "step " << at;
      }
      // A failed step is cleaned up; after a power loss a partly written
      // scratch copy may stay on the disk under its own name (never under
      // the destination's), and the next compaction removes it.
      if (fault == Fault::IoError) {
        EXPECT_FALSE(Exists(dst + ".compact-tmp")) << "step " << at;
      }
      if (done) break;
    }
    EXPECT_GT(at, 5);  // the compaction did take steps that could fail
    EXPECT_EQ(CompleteRows(dst), kRows);
    EXPECT_FALSE(Exists(dst + ".compact-tmp"));
  }
}

// ---- Repair ----------------------------------------------------------------

// Runs the repair of `damaged` (written to the database's name first) with
// every step failing in turn, and checks that afterwards the name holds the
// damaged original byte for byte or a complete result with `repairedRows`
// rows. Returns the number of steps of the repair.
int RepairThroughFaults(Fault fault, const std::string& damaged,
                        long repairedRows) {
  TestFolder dir;
  const std::string db = dir / "gearloft.mdb";
  FaultFileSystem fs;
  int at = 1;
  for (; at < 6000; ++at) {
    WriteBytes(db, damaged);
    bool done =
        RunWithFault(fs, at, fault, [&] { DBEngine(fs).RepairDatabase(db); });
    long rows = CompleteRows(db);  // completes an interrupted swap first
    EXPECT_TRUE(Exists(db)) << "step " << at;
    if (rows != repairedRows) {
      EXPECT_TRUE(Bytes(db) == damaged) << "step " << at << ": " << rows;
    }
    if (done) {
      EXPECT_EQ(rows, repairedRows);
      break;
    }
  }
  return at;
}

// The table's leaf page in the middle of the file overwritten: SQLite cannot
// read through it, so the page-level salvage rebuilds the file.
TEST(Faults, RepairOfUnreadableFileLeavesOriginalOrCompleteResult) {
  TestFolder dir;
  const std::string db = dir / "gearloft.mdb";
  MakeDb(db);
  std::string damaged = Bytes(db);
  const std::size_t page = 4096, victim = damaged.size() / page / 2;
  std::fill(damaged.begin() + victim * page,
            damaged.begin() + (victim + 1) * page, '\0');
  WriteBytes(db, damaged);
  DBEngine().RepairDatabase(db);
  const long repaired = CompleteRows(db);
  ASSERT_GT(repaired, kRows / 2);
  ASSERT_LT(repaired, kRows);
  for (Fault fault : {Fault::IoError, Fault::PowerLoss}) {
    SCOPED_TRACE(fault == Fault::IoError ? "I/O error" : "power loss");
    EXPECT_GT(RepairThroughFaults(fault, damaged, repaired), 5);
  }
}

// A file SQLite reads through but whose check fails (an index page
// overwritten): every row is copied into a fresh file.
TEST(Faults, RepairOfReadableDamagedFileLeavesOriginalOrCompleteResult) {
  TestFolder dir;
  const std::string db = dir / "gearloft.mdb";
  MakeDb(db);
  std::string damaged = Bytes(db);
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw,
                                 "SELECT pageno FROM dbstat WHERE name = "
                                 "'Customer.PrimaryKey' AND pagetype = 'leaf'",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const auto pg = static_cast<std::size_t>(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(raw);
    std::fill(damaged.begin() + (pg - 1) * 4096 + 8,
              damaged.begin() + (pg - 1) * 4096 + 200, '\xEE');
  }
  for (Fault fault : {Fault::IoError, Fault::PowerLoss}) {
    SCOPED_TRACE(fault == Fault::IoError ? "I/O error" : "power loss");
    EXPECT_GT(RepairThroughFaults(fault, damaged, kRows), 5);
  }
}

// A healthy file is repaired in place inside a transaction: whatever step
// fails, every row is there afterwards (SQLite's journal undoes a half-done
// transaction at the next open).
TEST(Faults, RepairOfHealthyFileKeepsEveryRow) {
  for (Fault fault : {Fault::IoError, Fault::PowerLoss}) {
    SCOPED_TRACE(fault == Fault::IoError ? "I/O error" : "power loss");
    TestFolder dir;
    const std::string db = dir / "gearloft.mdb";
    MakeDb(db);
    FaultFileSystem fs;
    int at = 1;
    for (; at < 2000; ++at) {
      bool done =
          RunWithFault(fs, at, fault, [&] { DBEngine(fs).RepairDatabase(db); });
      ASSERT_EQ(CompleteRows(db), kRows) << "step " << at;
      if (done) break;
    }
    EXPECT_GT(at, 2);
  }
}

// A disk that fills while a repair or a compaction writes its new file, at
// any point: the failure says the disk is full (never that the database is
// damaged), and the database stays as it was.
TEST(Faults, FullDiskIsReportedAsSuch) {
  TestFolder dir;
  const std::string db = dir / "gearloft.mdb";
  MakeDb(db);
  const std::string healthy = Bytes(db);
  std::string damaged = healthy;
  std::fill(damaged.begin() + 4096 * 3, damaged.begin() + 4096 * 4, '\0');
  struct Case {
    const char* what;
    const std::string& bytes;
    std::function<void(DBEngine&)> op;
  };
  const Case cases[] = {
      {"salvage", damaged, [&](DBEngine& e) { e.RepairDatabase(db); }},
      {"compaction", healthy,
       [&](DBEngine& e) { e.CompactDatabase(db, dir / "GLF-TEMP.MDB"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultFileSystem fs;
    int failures = 0;
    for (int at = 1; at < 400; ++at) {
      WriteBytes(db, c.bytes);
      std::remove((dir / "GLF-TEMP.MDB").c_str());
      fs.Reset();
      fs.DiskFullAt(at);
      std::string error;
      try {
        DBEngine engine(fs);
        c.op(engine);
      } catch (const glf::Error& e) {
        error = e.Description();
      }
      const bool reached = fs.Steps() >= at;
      fs.Reset();
      if (!reached) break;
      if (error.empty()) continue;  // no write after that step
      ++failures;
      // "The disk is full: ..." (SQLite's writes) or "Disk full: ..." (a
      // rename or sync of ours).
      EXPECT_NE(error.find("isk"), std::string::npos) << error;
      EXPECT_NE(error.find("full"), std::string::npos)
          << "step " << at << ": " << error;
      EXPECT_EQ(error.find("damaged"), std::string::npos)
          << "step " << at << ": " << error;
      // A compaction names the copy that found no room, not the source.
      if (std::string(c.what) == "compaction") {
        EXPECT_EQ(error,
                  "The disk is full: there is no room for the compacted copy "
                  "of '" +
                      db + "'.");
      }
      EXPECT_TRUE(Bytes(db) == c.bytes) << "step " << at;
      EXPECT_FALSE(Exists(dir / "GLF-TEMP.MDB")) << "step " << at;
    }
    EXPECT_GT(failures, 3);
  }
}

}  // namespace
