// Bad input and real faults: missing and foreign files, damaged and
// truncated databases, a read-only folder, a database held by another
// process, and use after close.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "engine/internal/vfs.h"
#include "engine/test_util.h"
#include "platform/fault_filesystem.h"
#include "platform/files.h"
#include "platform/test_nobody.h"

namespace glf::engine {
namespace {

using namespace glf::engine::testing;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A table t of 3,000 rows of 300-byte texts (about 250 pages of 4 kB), in
// rowid order: enough pages for reads ahead over many of them.
constexpr const char* kRowsTable =
    "CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT); WITH RECURSIVE n(i) AS "
    "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) INSERT INTO t "
    "SELECT i, printf('%0300d', i) FROM n";

class FaultsTest : public ::testing::Test {
 protected:
  std::string MakeDb(const std::string& name) {
    auto db = engine_.CreateDatabase(dir_ / name, kLocaleGeneral);
    db->AppendTableDef(CustomerDef());
    engine_.BeginTrans();
    for (int i = 0; i < 300; ++i)
      AddRow(*db, "Customer",
             {Value(std::to_string(1000000 + i)),
              Value("Name " + std::to_string(i))});
    engine_.CommitTrans();
    db->Close();
    return dir_ / name;
  }
  TestFolder dir_;
  DBEngine engine_;
};

TEST_F(FaultsTest, FilesThatAreNotDatabases) {
  std::mt19937 rnd(3);
  std::string random(8192, '\0');
  for (char& c : random) c = static_cast<char>(rnd());
  const std::string good = MakeDb("good.mdb");
  std::string truncated = ReadBytes(good).substr(0, 4096 + 100);
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"text.mdb", "This is not a database.\r\n",
       "Unrecognized database format '"},
      {"empty.mdb", "", "Unrecognized database format '"},
      {"random.mdb", random, "Unrecognized database format '"},
      {"truncated.mdb", truncated, "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ / c.name;
    WriteBytes(path, c.bytes);
    std::string err = ErrorOf([&] {
      auto db = engine_.OpenDatabase(path);
      CountRows(*db, "Customer");
    });
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_NE(err.find(path), std::string::npos)
        << err;  // the text names the file
    // Compaction refuses it with the open's own text.
    EXPECT_EQ(ErrorOf([&] { engine_.CompactDatabase(path, dir_ / "out.mdb"); }),
              err);
    EXPECT_FALSE(
        platform::FileExists(platform::PosixFileSystem(), dir_ / "out.mdb"));
    if (std::string(c.name) != "truncated.mdb") {
      EXPECT_ERROR_HAS(engine_.RepairDatabase(path),
                       "Unrecognized database format");
      EXPECT_EQ(ReadBytes(path), c.bytes);  // left as it was
    }
  }
  EXPECT_ERROR_HAS(engine_.OpenDatabase(dir_ / "missing.mdb"),
                   "Could not find file '" + (dir_ / "missing.mdb") + "'.");
  EXPECT_ERROR_HAS(engine_.OpenDatabase(""), "Could not find file");
  EXPECT_ERROR_HAS(engine_.RepairDatabase(dir_ / "missing.mdb"),
                   "Could not find file");
  EXPECT_ERROR_HAS(
      engine_.CompactDatabase(dir_ / "missing.mdb", dir_ / "x.mdb"),
      "Could not find file");
}

// The checks of a read-only folder; the first one that fails, or "".
std::string ReadOnlyChecks(const std::string& folder, const std::string& path) {
  DBEngine engine;
  auto check = [](bool ok, const std::string& what) {
    return ok ? std::string() : what;
  };
  std::string r;
  try {
    auto db = engine.OpenDatabase(path);
    r += check(
        CountRows(*db, "select * from Customer where Name Like 'Name 1*'") ==
            111,
        "rows");
    auto rs = db->OpenRecordset("Customer");
    r += check(!rs->Updatable(), "updatable");
    r += check(
        ErrorOf([&] { rs->AddNew(); }).find("read-only") != std::string::npos,
        "AddNew");
    r += check(ErrorOf([&] {
                 db->Execute("DELETE FROM Customer");
               }).find("read-only") != std::string::npos,
               "Execute");
    r += check(ErrorOf([&] {
                 engine.OpenDatabase(path, OpenMode::Exclusive);
               }).find("read-only") != std::string::npos,
               "exclusive open");
  } catch (const glf::Error& e) {
    return e.Description();
  }
  r += check(ErrorOf([&] {
               engine.CreateDatabase(folder + "new.mdb", kLocaleGeneral);
             }) != "no error",
             "create");
  r += check(ErrorOf([&] { engine.RepairDatabase(path); }).find("read-only") !=
                 std::string::npos,
             "repair");
  return r;
}

TEST_F(FaultsTest, ReadOnlyFolderStillReads) {
  const std::string path = MakeDb("gearloft.mdb");
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
  EXPECT_EQ(platform::testing::RunAsNobody(
                [&] { return ReadOnlyChecks(dir_.Path(), path); }),
            "");
  ::chmod(dir_.Path().c_str(), 0755);
}

// A connection that has read a file ahead (a scan forwards, SQLite's check
// walking pages backwards) never answers from those bytes once another
// connection has written the file: every changed row reads back changed,
// looked up from the end of the file first, where the last read-ahead was.
TEST_F(FaultsTest, ReadAheadNeverAnswersWithPagesWrittenSince) {
  const std::string path = dir_ / "ahead.db";
  auto open = [&] {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              detail::VfsName(platform::PosixFileSystem())),
              SQLITE_OK);
    return db;
  };
  auto exec = [](sqlite3* db, const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
  };
  auto text = [](sqlite3* db, const std::string& sql, int key) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_int(st, 1, key);
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    return out;
  };
  sqlite3* writer = open();
  sqlite3* reader = open();
  exec(writer, kRowsTable);
  int round = 0;
  for (const char* pass :
       {"SELECT sum(length(b)) FROM t WHERE a > ?", "PRAGMA quick_check"}) {
    SCOPED_TRACE(pass);
    ++round;
    EXPECT_NE(text(reader, pass, 0), "");
    exec(writer, "UPDATE t SET b = printf('%0300d', -a * " +
                     std::to_string(round) + ") WHERE a % 7 = 0");
    for (int key = 2996; key > 0; key -= 7)
      ASSERT_EQ(
          text(reader, "SELECT b FROM t WHERE a = ?", key),
          text(writer,
               "SELECT printf('%0300d', -? * " + std::to_string(round) + ")",
               key))
          << key;
  }
  sqlite3_close(reader);
  sqlite3_close(writer);
}

// A page that cannot be read (a bad sector) fails alone: a scan reads every
// row of the pages before it, read ahead or not, then stops with an I/O
// error at that page; and the bad place is read no more than twice (the
// read ahead that met it, then the page itself), however many pages before
// it the scan reads.
TEST_F(FaultsTest, ABadPageFailsAloneAndIsNotReadOverAndOver) {
  const std::string path = dir_ / "bad.db";
  // The leaves of t in the table's order, and the cells of each.
  std::vector<int> pages, cells;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, kRowsTable, nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT pageno, ncell FROM dbstat WHERE "
                                 "name = 't' AND pagetype = 'leaf' ORDER BY "
                                 "path",
                                 -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
      pages.push_back(sqlite3_column_int(st, 0));
      cells.push_back(sqlite3_column_int(st, 1));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  // The bad leaf: the thirtieth, right after the one before it, so that a
  // read ahead from the pages before it reaches it.
  constexpr std::size_t kBad = 29;
  ASSERT_GT(pages.size(), kBad + 10);
  ASSERT_EQ(pages[kBad], pages[kBad - 1] + 1);
  int before = 0;
  for (std::size_t i = 0; i < kBad; ++i) before += cells[i];

  platform::FaultFileSystem fs;
  fs.BadByteAt(static_cast<std::uint64_t>(pages[kBad] - 1) * 4096 + 100);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY,
                            detail::VfsName(fs)),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT a FROM t", -1, &st, nullptr),
            SQLITE_OK);
  int rows = 0, rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) ++rows;
  EXPECT_EQ(rc & 0xff, SQLITE_IOERR) << sqlite3_errmsg(db);
  EXPECT_EQ(rows, before);
  EXPECT_GE(fs.BadReads(), 1);
  EXPECT_LE(fs.BadReads(), 2);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(FaultsTest, UnknownNamesAndWrongTypes) {
  const std::string path = MakeDb("gearloft.mdb");
  auto db = engine_.OpenDatabase(path);
  EXPECT_ERROR_HAS(db->OpenRecordset("Nowhere"),
                   "Could not find the table or query 'Nowhere'");
  EXPECT_ERROR_HAS(db->OpenRecordset("select Nope from Customer"), "Nope");
  EXPECT_ERROR_HAS(db->OpenRecordset("select * from Nowhere"), "Nowhere");
  EXPECT_ERROR_HAS(db->GetTableDef("Nowhere"), "does not exist");
  EXPECT_ERROR_HAS(
      db->AppendIndex("Customer", IndexDef{"X", "+Nope", false, false}),
      "Nope");
  EXPECT_ERROR_HAS(db->Execute("UPDATE Customer SET Carfax = 'many'"),
                   "Data type conversion error");
  EXPECT_ERROR_HAS(db->Execute("UPDATE Customer SET Carfax = 40000"),
                   "out of range");
  EXPECT_ERROR_HAS(db->Execute("UPDATE Customer SET Name = 'a name that is far "
                               "too long for thirty'"),
                   "too small");
  // A unique index over data that repeats a key is refused and not left
  // half-made.
  db->Execute("UPDATE Customer SET Name = 'Same'");
  EXPECT_ERROR_HAS(
      db->AppendIndex("Customer", IndexDef{"U", "+Name", false, true}),
      "duplicate values");
  EXPECT_EQ(db->GetTableDef("Customer").Indexes.Count(), 2u);
  db->AppendIndex("Customer", IndexDef{"BySource", "-Source", false, false});
  EXPECT_EQ(db->GetTableDef("Customer").Indexes.Count(), 3u);
}

// Another process holds the database: every open that conflicts fails, and
// so do repair and compaction, with the "in use" texts.
TEST_F(FaultsTest, AnotherProcessHoldsTheDatabase) {
  const std::string path = MakeDb("gearloft.mdb");
  for (OpenMode held : {OpenMode::Shared, OpenMode::Exclusive}) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    if (pid == 0) {
      DBEngine other;
      auto db = other.OpenDatabase(path, held);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(2);
      if (read(done[0], &c, 1) != 1) _exit(3);
      _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_ERROR_HAS(
        engine_.OpenDatabase(path, OpenMode::Exclusive),
        held == OpenMode::Shared ? "in use" : "opened exclusively");
    if (held == OpenMode::Exclusive) {
      EXPECT_ERROR_HAS(engine_.OpenDatabase(path),
                       "opened exclusively by another user");
    } else {
      EXPECT_EQ(CountRows(*engine_.OpenDatabase(path), "Customer"), 300);
    }
    EXPECT_ERROR_HAS(engine_.RepairDatabase(path), "' is ");
    EXPECT_ERROR_HAS(engine_.CompactDatabase(path, dir_ / "GLF-TEMP.MDB"),
                     "' is ");
    EXPECT_FALSE(platform::FileExists(platform::PosixFileSystem(),
                                      dir_ / "GLF-TEMP.MDB"));
    c = 1;
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  }
  EXPECT_NO_THROW(engine_.OpenDatabase(path, OpenMode::Exclusive)->Close());
}

// A record set whose first read meets a damaged page fails to open; the
// database closes cleanly afterwards (the failed record set is not left
// registered with its connection).
TEST_F(FaultsTest, RecordsetFailingOnADamagedPageLeavesTheDatabaseUsable) {
  const std::string path = MakeDb("damaged.mdb");
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(
                raw,
                "SELECT pageno, ncell FROM dbstat WHERE name='Customer' "
                "AND pagetype='leaf' ORDER BY pageno",
                -1, &st, nullptr),
            SQLITE_OK);
  std::vector<int> leaves, cells;
  while (sqlite3_step(st) == SQLITE_ROW) {
    leaves.push_back(sqlite3_column_int(st, 0));
    cells.push_back(sqlite3_column_int(st, 1));
  }
  sqlite3_finalize(st);
  sqlite3_close(raw);
  ASSERT_GE(leaves.size(), 2u);
  const std::int64_t onPage = cells[1];  // the rows the damage destroys
  std::string bytes = ReadBytes(path);
  const std::size_t pageSize = 4096;
  const std::size_t at = (static_cast<std::size_t>(leaves[1]) - 1) * pageSize;
  ASSERT_LE(at + pageSize, bytes.size());
  for (std::size_t i = 0; i < pageSize; ++i)
    bytes[at + i] = static_cast<char>(0xA5 ^ i);
  WriteBytes(path, bytes);

  {
    auto db = engine_.OpenDatabase(path);
    // Ordered by an unindexed field that is Null in every row, highest
    // first: the first move reads every row to find a value.
    EXPECT_ERROR_HAS(
        db->OpenRecordset("select * from Customer order by Source Desc"),
        "The database '" + path + "' is damaged and needs repair (");
    db->Close();
  }
  {
    auto db = engine_.OpenDatabase(path);
    EXPECT_ERROR_HAS(
        db->OpenRecordset("select * from Customer order by Source Desc"),
        "The database '" + path + "' is damaged and needs repair (");
  }  // destroyed without Close
  // The repair loses exactly the rows of the destroyed page.
  RepairReport report;
  ASSERT_NO_THROW(report = engine_.RepairDatabase(path));
  std::int64_t saved = -1, lost = -1;
  for (const auto& t : report.Tables) {
    if (t.Table == "Customer") {
      saved = t.Saved;
      lost = t.Lost;
    }
  }
  EXPECT_EQ(lost, onPage);
  EXPECT_EQ(saved, 300 - onPage);
  EXPECT_EQ(CountRows(*engine_.OpenDatabase(path), "Customer"), 300 - onPage);
}

// Leaves the database at `path` as a process killed in the middle of a
// write transaction does: changed pages in the file, the journal beside it.
void LeaveInterruptedTransaction(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
      _exit(2);
    // A one-page cache spills the changes into the file before the commit.
    const char* sql =
        "PRAGMA cache_size=1; BEGIN IMMEDIATE; "
        "UPDATE Customer SET Name = 'Half written';";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
    _exit(0);  // no commit, no close
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(
      platform::FileExists(platform::PosixFileSystem(), path + "-journal"));
}

// Every open that may write the folder rolls an interrupted transaction
// back, the caller's read-only open included; where nothing may be written
// the error says that the database needs recovery.
TEST_F(FaultsTest, InterruptedTransactionIsRolledBackOnOpen) {
  const std::string path = MakeDb("gearloft.mdb");
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only open" : "writable open");
    LeaveInterruptedTransaction(path);
    auto db = engine_.OpenDatabase(path, OpenMode::Shared, readOnly);
    EXPECT_EQ(CountRows(*db, "Customer"), 300);
    auto rs =
        db->OpenRecordset("select * from Customer where Name = 'Half written'");
    EXPECT_TRUE(rs->Eof());
    rs->Close();
    if (readOnly) {
      EXPECT_ERROR_HAS(db->Execute("DELETE FROM Customer"), "read-only");
    }
    db->Close();
    EXPECT_FALSE(
        platform::FileExists(platform::PosixFileSystem(), path + "-journal"));
  }

  LeaveInterruptedTransaction(path);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
  const std::string error = platform::testing::RunAsNobody([&] {
    DBEngine engine;
    return ErrorOf([&] { engine.OpenDatabase(path, OpenMode::Shared, true); });
  });
  ::chmod(dir_.Path().c_str(), 0755);
  EXPECT_NE(error.find("needs recovery"), std::string::npos) << error;
  EXPECT_TRUE(platform::FileExists(platform::PosixFileSystem(),
                                   path + "-journal"));  // left for later
  EXPECT_EQ(CountRows(*engine_.OpenDatabase(path), "Customer"), 300);
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), path + "-journal"));
}

}  // namespace
}  // namespace glf::engine
