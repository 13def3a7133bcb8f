#include "platform/lockfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/test_folder.h"

namespace glf::platform {
namespace {

using Mode = DatabaseLock::Mode;
using testing::TestFolder;

std::string Exclusively(const std::string& db) {
  return "The database '" + db + "' is opened exclusively by another user.";
}
std::string InUse(const std::string& db) {
  return "The database '" + db + "' is in use by another user.";
}

// The description a lock attempt raises, "" when it succeeds.
std::string TryLock(const std::string& db, Mode mode) {
  try {
    DatabaseLock lock(platform::PosixFileSystem(), db, mode);
    return lock.Held() ? "" : "not held";
  } catch (const Error& e) {
    return e.Description();
  }
}

// A link planted as the lock file, to a file outside the folder or to
// nothing: no lock is taken through it and nothing outside is touched.
TEST(DatabaseLock, RefusesALockFileThatIsASymbolicLink) {
  TestFolder dir;
  TestFolder outside;
  const std::string db = dir / "gearloft.mdb";
  WriteTextFile(platform::PosixFileSystem(), db, "");
  const std::string target = outside / "elsewhere";
  const std::string refused = "Cannot lock '" + db +
                              "': its lock file 'gearloft.mdb.ldb' is a "
                              "symbolic link, which is never followed.";
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    ::unlink(target.c_str());
    if (!dangling) WriteTextFile(platform::PosixFileSystem(), target, "keep");
    ASSERT_EQ(::symlink(target.c_str(), (db + ".ldb").c_str()), 0);
    EXPECT_EQ(TryLock(db, Mode::Shared), refused);
    EXPECT_EQ(TryLock(db, Mode::Exclusive), refused);
    DatabaseLock guard;
    EXPECT_THROW(LockIfFree(platform::PosixFileSystem(), db, guard), Error);
    EXPECT_FALSE(IsDatabaseInUse(platform::PosixFileSystem(), db));
    if (dangling) {
      EXPECT_FALSE(FileExists(platform::PosixFileSystem(), target));
    } else {
      EXPECT_EQ(ReadTextFile(platform::PosixFileSystem(), target), "keep");
    }
    ::unlink((db + ".ldb").c_str());
  }
}

TEST(DatabaseLock, SharedLocksCoexistAndConflictWithExclusive) {
  TestFolder dir;
  std::string db = dir / "gearloft.mdb";
  WriteTextFile(platform::PosixFileSystem(), db, "");
  {
    DatabaseLock a(platform::PosixFileSystem(), db, Mode::Shared);
    EXPECT_TRUE(a.Held());
    EXPECT_EQ(TryLock(db, Mode::Shared), "");
    EXPECT_EQ(TryLock(db, Mode::Exclusive), InUse(db));
  }
  {
    DatabaseLock a(platform::PosixFileSystem(), db, Mode::Exclusive);
    EXPECT_EQ(a.mode(), Mode::Exclusive);
    EXPECT_EQ(TryLock(db, Mode::Shared), Exclusively(db));
    EXPECT_EQ(TryLock(db, Mode::Exclusive), Exclusively(db));
    // The lock file name resolves without regard to case.
    std::string upper = dir / "GEARLOFT.MDB";
    EXPECT_EQ(TryLock(upper, Mode::Shared), Exclusively(upper));
  }
  EXPECT_EQ(TryLock(db, Mode::Exclusive), "");
}

// The one test of "another workstation holds it" that the repair, the
// corrections' ledger and the conversion share: the lock's conflicts as
// raised, the engine's lock conflict and a contended lock file, never an
// error of another kind that happens to share a number.
TEST(DatabaseLock, HeldByAnotherWorkstationNamesOnlyTheHoldersErrors) {
  TestFolder dir;
  std::string db = dir / "gearloft.mdb";
  WriteTextFile(platform::PosixFileSystem(), db, "");
  auto raised = [&](Mode mode) -> Error {
    try {
      DatabaseLock lock(platform::PosixFileSystem(), db, mode);
    } catch (const Error& e) {
      return e;
    }
    return Error("no conflict");
  };
  {
    DatabaseLock shared(platform::PosixFileSystem(), db, Mode::Shared);
    EXPECT_TRUE(HeldByAnotherWorkstation(raised(Mode::Exclusive)));
  }
  {
    DatabaseLock exclusive(platform::PosixFileSystem(), db, Mode::Exclusive);
    EXPECT_TRUE(HeldByAnotherWorkstation(raised(Mode::Shared)));
  }
  EXPECT_FALSE(HeldByAnotherWorkstation(raised(Mode::Exclusive)));

  const struct {
    Error error;
    bool held;
  } cases[] = {
      {Error("x", kErrInUse), true},
      {Error("x", kErrOpenedExclusively), true},
      {Error("x", kErrLocked), true},
      {Error::System("x", EAGAIN), true},
      {Error::System("x", kErrInUse), false},  // an errno, not the engine's
      {Error("x", static_cast<ErrorNumber>(EAGAIN)), false},  // not an errno
      {Error::System("x", EACCES), false},
      {Error::System("x", ELOOP), false},
      {Error("x"), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HeldByAnotherWorkstation(c.error), c.held) << c.error.what();
}

TEST(DatabaseLock, LockFileGoesWithTheLastHolder) {
  TestFolder dir;
  std::string db = dir / "mgmtdata.mdb";
  WriteTextFile(platform::PosixFileSystem(), db, "");
  EXPECT_EQ(LockFilePath(platform::PosixFileSystem(), db), db + ".ldb");
  EXPECT_FALSE(IsDatabaseInUse(platform::PosixFileSystem(), db));

  DatabaseLock a(platform::PosixFileSystem(), db, Mode::Shared);
  DatabaseLock b(platform::PosixFileSystem(), db, Mode::Shared);
  EXPECT_TRUE(FileExists(platform::PosixFileSystem(), db + ".ldb"));
  EXPECT_TRUE(IsDatabaseInUse(platform::PosixFileSystem(), db));
  a.Release();
  EXPECT_FALSE(a.Held());
  EXPECT_TRUE(FileExists(platform::PosixFileSystem(), db + ".ldb"));
  EXPECT_TRUE(
      IsDatabaseInUse(platform::PosixFileSystem(), dir / "MgmtData.MDB"));

  DatabaseLock moved(std::move(b));
  EXPECT_FALSE(b.Held());
  EXPECT_TRUE(moved.Held());
  moved.Release();
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), db + ".ldb"));
  EXPECT_FALSE(IsDatabaseInUse(platform::PosixFileSystem(), db));

  // A lock file that nobody holds is not a database in use.
  WriteTextFile(platform::PosixFileSystem(), db + ".ldb", "");
  EXPECT_FALSE(IsDatabaseInUse(platform::PosixFileSystem(), db));
}

// Two threads take and drop locks as fast as they can: an exclusive holder
// must never meet another holder, also while lock files are removed and made
// again between one thread's open and its lock.
TEST(DatabaseLock, ExclusiveHoldersNeverOverlap) {
  TestFolder dir;
  std::string db = dir / "w_orders.mdb";
  WriteTextFile(platform::PosixFileSystem(), db, "");
  std::atomic<int> exclusive{0}, shared{0}, overlaps{0}, granted{0};
  auto worker = [&](int seed) {
    for (int i = 0; i < 1500; ++i) {
      Mode mode = (i + seed) % 3 == 0 ? Mode::Exclusive : Mode::Shared;
      try {
        DatabaseLock lock(platform::PosixFileSystem(), db, mode);
        ++granted;
        if (mode == Mode::Exclusive) {
          if (++exclusive != 1 || shared != 0) ++overlaps;
          --exclusive;
        } else {
          ++shared;
          if (exclusive != 0) ++overlaps;
          --shared;
        }
      } catch (const Error&) {
      }
    }
  };
  std::thread t1(worker, 0), t2(worker, 1);
  t1.join();
  t2.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_GT(granted, 0);
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), db + ".ldb"));
}

// A child process holds the database until the parent writes to a pipe.
class OtherProcess {
 public:
  OtherProcess(const std::string& db, Mode mode) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      char ok = 'n';
      try {
        DatabaseLock lock(platform::PosixFileSystem(), db, mode);
        ok = 'y';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(go[0], &c, 1);
      } catch (...) {
        (void)!::write(ready[1], &ok, 1);
      }
      _exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char c = 'n';
    held_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
    go_ = go[1];
  }
  ~OtherProcess() { Finish(); }
  bool held() const { return held_; }
  void Finish() {
    if (pid_ <= 0) return;
    ::close(go_);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool held_ = false;
};

TEST(DatabaseLock, AnotherProcessHoldingTheDatabase) {
  TestFolder dir;
  std::string db = dir / "shopdata.mdb";
  WriteTextFile(platform::PosixFileSystem(), db, "data");
  {
    OtherProcess other(db, Mode::Shared);
    ASSERT_TRUE(other.held());
    EXPECT_TRUE(IsDatabaseInUse(platform::PosixFileSystem(), db));
    EXPECT_EQ(TryLock(db, Mode::Shared), "");
    EXPECT_EQ(TryLock(db, Mode::Exclusive), InUse(db));
    EXPECT_THROW(DeleteFile(platform::PosixFileSystem(), db), Error);
    EXPECT_THROW(
        RenameFile(platform::PosixFileSystem(), db, dir / "shopdata.bak"),
        Error);
    EXPECT_TRUE(FileExists(platform::PosixFileSystem(), db));
  }
  {
    OtherProcess other(db, Mode::Exclusive);
    ASSERT_TRUE(other.held());
    EXPECT_TRUE(IsDatabaseInUse(platform::PosixFileSystem(), db));
    EXPECT_EQ(TryLock(db, Mode::Shared), Exclusively(db));
    EXPECT_THROW(DeleteFile(platform::PosixFileSystem(), db), Error);
    other.Finish();
    EXPECT_FALSE(IsDatabaseInUse(platform::PosixFileSystem(), db));
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), db + ".ldb"));
  }
  // And the other way: the child cannot take what this process holds.
  DatabaseLock mine(platform::PosixFileSystem(), db, Mode::Shared);
  OtherProcess other(db, Mode::Exclusive);
  EXPECT_FALSE(other.held());
  mine.Release();
  DeleteFile(platform::PosixFileSystem(), db);
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), db));
}

// The read-only rule, checked by a process that cannot write to `dir`;
// returns "" or what went wrong.
std::string ReadOnlyChecks(const std::string& locked, const std::string& free) {
  std::string readOnly = "': the folder is read-only.";
  try {
    // No lock file and none can be made: a shared lock that holds nothing.
    DatabaseLock none(platform::PosixFileSystem(), free, Mode::Shared);
    if (none.Held()) return "shared lock without a lock file claims to hold";
    if (TryLock(free, Mode::Exclusive) != "Cannot lock '" + free + readOnly) {
      return "exclusive without a lock file: " + TryLock(free, Mode::Exclusive);
    }
    // An existing lock file is locked read-only: shared works and is seen.
    DatabaseLock reader(platform::PosixFileSystem(), locked, Mode::Shared);
    if (!reader.Held()) return "shared lock on an existing lock file not held";
    if (!IsDatabaseInUse(platform::PosixFileSystem(), locked))
      return "read-only holder not seen";
    if (TryLock(locked, Mode::Exclusive) !=
        "Cannot lock '" + locked + readOnly) {
      return "exclusive on a lock file: " + TryLock(locked, Mode::Exclusive);
    }
  } catch (const Error& e) {
    return "raised: " + e.Description();
  }
  return "";
}

TEST(DatabaseLock, ReadOnlyFolder) {
  TestFolder dir;
  std::string locked = dir / "locked.mdb";
  std::string free = dir / "free.mdb";
  WriteTextFile(platform::PosixFileSystem(), locked, "");
  WriteTextFile(platform::PosixFileSystem(), free, "");
  WriteTextFile(platform::PosixFileSystem(), locked + ".ldb", "");
  ASSERT_EQ(::chmod((locked + ".ldb").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(ReadOnlyChecks(locked, free), "");
    return;
  }
  // Root ignores permission bits: the checks run in a child that gives up
  // root for the unprivileged "nobody" user.
  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(result[0]);
    std::string outcome = "cannot drop root";
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      outcome = ReadOnlyChecks(locked, free);
    }
    (void)!::write(result[1], outcome.data(), outcome.size());
    _exit(0);
  }
  ::close(result[1]);
  std::string outcome;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(result[0], buffer, sizeof buffer)) > 0) {
    outcome.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(result[0]);
  ::waitpid(child, nullptr, 0);
  if (outcome == "cannot drop root") GTEST_SKIP() << outcome;
  EXPECT_EQ(outcome, "");
  EXPECT_TRUE(FileExists(platform::PosixFileSystem(), locked + ".ldb"));
}

}  // namespace
}  // namespace glf::platform
