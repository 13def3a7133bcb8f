/*
 * Tests the file layer of files.h against the real POSIX file system, each test building its files
 * in a fresh TestFolder and checking both the results and the exact error descriptions. Touch
 * creates files through WriteTextFile itself, so the case-resolving write path runs underneath
 * many other tests. Raised turns a glf::Error into its description, so an expected message can be
 * compared with EXPECT_EQ. Tests that change process-wide state (the working folder, an
 * environment variable) restore it at their end, so later tests see it unchanged.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "base/text.h"
#include "platform/error.h"
#include "platform/lockfile.h"
#include "platform/test_folder.h"

namespace glf::platform {
namespace {

using ::testing::ElementsAre;
using testing::TestFolder;
using ::testing::UnorderedElementsAre;

// WriteTextFile resolves the name without regard to case, so touching "A.txt" while "a.txt" exists
// rewrites "a.txt". Tests that need two case twins create them with std::ofstream instead. With
// the default Links::Refuse, touching a name that is a symbolic link raises.
void Touch(const std::string& path, const std::string& text = "x") {
  WriteTextFile(platform::PosixFileSystem(), path, text);
}

// Runs `call` and returns the description it raised ("" when none).
template <typename F>
std::string Raised(F call) {
  // Only glf::Error is caught; any other exception escapes and fails the test. An empty result
  // means the call returned normally, so EXPECT_NE(..., "") checks only that something was raised,
  // not what.
  try {
    call();
  } catch (const Error& e) {
    return e.Description();
  }
  return "";
}

TEST(ResolvePath, MatchesEveryComponentWithoutRegardToCase) {
  TestFolder dir;
  ASSERT_EQ(::mkdir((dir / "Data").c_str(), 0755), 0);
  Touch(dir / "Data/Gearloft.MDB");

  // Both the folder "DATA" and the name "gearloft.mdb" are matched without regard to case, and the
  // result carries the spelling found on disk.
  EXPECT_EQ(ResolvePath(platform::PosixFileSystem(), dir / "DATA/gearloft.mdb"),
            dir / "Data/Gearloft.MDB");
  // A trailing '/' survives resolution: "data/" becomes "Data/".
  EXPECT_EQ(ResolvePath(platform::PosixFileSystem(), dir / "data/"),
            dir / "Data/");
  // The folder as spelled exists: only the last name is looked up.
  EXPECT_EQ(ResolvePath(platform::PosixFileSystem(), dir / "Data/gearloft.mdb"),
            dir / "Data/Gearloft.MDB");
  // A path that exists as spelled keeps it, "." included, "//" made one.
  EXPECT_EQ(ResolvePath(platform::PosixFileSystem(),
                        dir.Path() + "//Data/./Gearloft.MDB"),
            dir / "Data/./Gearloft.MDB");
  // The "." is kept and the doubled slash collapsed also when a component needs resolving.
  EXPECT_EQ(ResolvePath(platform::PosixFileSystem(),
                        dir.Path() + "//data/./GEARLOFT.mdb"),
            dir / "Data/./Gearloft.MDB");
  // A missing last component keeps its spelling below the resolved folder.
  EXPECT_EQ(ResolvePath(platform::PosixFileSystem(), dir / "data/New.mdb"),
            dir / "Data/New.mdb");
  // Nothing below a missing folder is resolved.
  EXPECT_EQ(ResolvePath(platform::PosixFileSystem(), dir / "Nope/DATA"),
            dir / "Nope/DATA");

  EXPECT_TRUE(
      FileExists(platform::PosixFileSystem(), dir / "data/GEARLOFT.mdb"));
  // A folder is not a file, and below a file is not a folder: FileExists and FolderExists never
  // both hold for one name.
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), dir / "data"));
  EXPECT_TRUE(FolderExists(platform::PosixFileSystem(), dir / "DATA"));
  EXPECT_TRUE(FolderExists(platform::PosixFileSystem(), dir / "DATA/"));
  EXPECT_FALSE(
      FolderExists(platform::PosixFileSystem(), dir / "data/gearloft.mdb"));
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), dir / "data/other.mdb"));
}

TEST(ResolvePath, PrefersTheExactName) {
  TestFolder dir;
  // Made directly: WriteTextFile would find "a.txt" for "A.txt".
  std::ofstream(dir / "a.txt") << "lower";
  std::ofstream(dir / "A.txt") << "upper";
  // With "a.txt" and "A.txt" both present, each spelling resolves to itself. The exact match wins
  // before the case-insensitive scan, so neither twin shadows the other.
  EXPECT_EQ(ResolvePath(platform::PosixFileSystem(), dir / "A.txt"),
            dir / "A.txt");
  EXPECT_EQ(ResolvePath(platform::PosixFileSystem(), dir / "a.txt"),
            dir / "a.txt");
  // ReadTextFile goes through the same exact-first rule, so it reads "upper" and not the
  // lower-case twin.
  EXPECT_EQ(ReadTextFile(platform::PosixFileSystem(), dir / "A.txt"), "upper");
}

TEST(ResolvePath, WorksOnRelativePaths) {
  TestFolder dir;
  Touch(dir / "Repair.LOG");
  std::string old = CurrentFolder();
  SetCurrentFolder(dir.Path());
  // A relative path is resolved against the working folder and stays relative: no folder is
  // prefixed to the result.
  EXPECT_EQ(ResolvePath(platform::PosixFileSystem(), "repair.log"),
            "Repair.LOG");
  EXPECT_TRUE(FileExists(platform::PosixFileSystem(), "REPAIR.log"));
  // Appending under the lower-case spelling extends the existing "Repair.LOG" rather than creating
  // a second file. Touch wrote "x", hence "xline\r\n".
  AppendTextFile(platform::PosixFileSystem(), "repair.log", "line\r\n");
  EXPECT_EQ(ReadTextFile(platform::PosixFileSystem(), dir / "Repair.LOG"),
            "xline\r\n");
  // Restores the working folder, so later tests do not run inside this test's folder.
  SetCurrentFolder(old);
}

TEST(FileSize, ReportsBytesAndNamesAMissingFile) {
  TestFolder dir;
  Touch(dir / "Five.bin", "12345");
  // "12345" is 5 bytes, found under the differently cased "five.BIN".
  EXPECT_EQ(FileSize(platform::PosixFileSystem(), dir / "five.BIN"), 5u);
  std::string missing = dir / "none.bin";
  EXPECT_EQ(Raised([&] { FileSize(platform::PosixFileSystem(), missing); }),
            "File not found: '" + missing + "'.");
}

TEST(DeleteFile, DeletesWithoutRegardToCaseAndRaisesWhenMissing) {
  TestFolder dir;
  Touch(dir / "Old.BAK");
  // Deleted through a lower-case spelling of "Old.BAK".
  DeleteFile(platform::PosixFileSystem(), dir / "old.bak");
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), dir / "Old.BAK"));
  std::string missing = dir / "old.bak";
  // The message quotes the path as the caller spelled it.
  EXPECT_EQ(Raised([&] { DeleteFile(platform::PosixFileSystem(), missing); }),
            "File not found: '" + missing + "'.");
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  // A folder is not a normal file: DeleteFile raises (the exact text is not pinned here) and
  // leaves the folder in place.
  EXPECT_NE(
      Raised([&] { DeleteFile(platform::PosixFileSystem(), dir / "sub"); }),
      "");
  EXPECT_TRUE(FolderExists(platform::PosixFileSystem(), dir / "sub"));
}

TEST(DeleteFile, RefusesADatabaseInUseAndRemovesAStaleLockFile) {
  TestFolder dir;
  std::string db = dir / "gearloft.mdb";
  Touch(db);
  {
    // A shared lock is enough to make the database count as in use; the lock ends with the inner
    // scope.
    DatabaseLock lock(platform::PosixFileSystem(), db,
                      DatabaseLock::Mode::Shared);
    EXPECT_EQ(Raised([&] {
                // The message names the caller's spelling "GEARLOFT.MDB", not the resolved name.
                DeleteFile(platform::PosixFileSystem(), dir / "GEARLOFT.MDB");
              }),
              "The file '" + dir / "GEARLOFT.MDB" + "' is in use.");
    EXPECT_TRUE(FileExists(platform::PosixFileSystem(), db));
  }
  // A lock file nobody holds (left by a crashed program) does not count.
  Touch(db + ".ldb");
  DeleteFile(platform::PosixFileSystem(), db);
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), db));
  // The unheld lock file goes together with the database.
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), db + ".ldb"));
}

TEST(RenameFile, NeverReplacesANameInAnyCase) {
  TestFolder dir;
  Touch(dir / "gearloft.mdb", "new");
  Touch(dir / "Gearloft.BAK", "old");
  // "GEARLOFT.bak" differs from the existing "Gearloft.BAK" only in case, so the name counts as
  // taken.
  std::string to = dir / "GEARLOFT.bak";
  EXPECT_EQ(Raised([&] {
              RenameFile(platform::PosixFileSystem(), dir / "gearloft.mdb", to);
            }),
            "File already exists: '" + to + "'.");
  EXPECT_EQ(ReadTextFile(platform::PosixFileSystem(), dir / "gearloft.mdb"),
            "new");
  EXPECT_EQ(ReadTextFile(platform::PosixFileSystem(), dir / "Gearloft.BAK"),
            "old");
  // Exactly the two original names remain: the refused rename created no third entry.
  EXPECT_THAT(FindFiles(platform::PosixFileSystem(), dir.Path(), "*"),
              UnorderedElementsAre("gearloft.mdb", "Gearloft.BAK"));
}

TEST(RenameFile, RenamesWithoutRegardToCase) {
  TestFolder dir;
  ASSERT_EQ(::mkdir((dir / "Data").c_str(), 0755), 0);
  Touch(dir / "Data/GLF-TEMP.MDB", "compacted");
  // Both the source and the target folder are resolved ("DATA" becomes "Data"). The missing target
  // name keeps the spelling "gearloft.mdb".
  RenameFile(platform::PosixFileSystem(), dir / "data/glf-temp.mdb",
             dir / "DATA/gearloft.mdb");
  EXPECT_EQ(
      ReadTextFile(platform::PosixFileSystem(), dir / "Data/gearloft.mdb"),
      "compacted");
  EXPECT_FALSE(
      FileExists(platform::PosixFileSystem(), dir / "Data/GLF-TEMP.MDB"));
  std::string missing = dir / "Data/GLF-TEMP.MDB";
  // The source is gone after the rename, so a second rename of it raises "File not found".
  EXPECT_EQ(Raised([&] {
              RenameFile(platform::PosixFileSystem(), missing, dir / "x.mdb");
            }),
            "File not found: '" + missing + "'.");
}

TEST(RenameFile, RefusesADatabaseInUse) {
  TestFolder dir;
  std::string db = dir / "w_orders.mdb";
  Touch(db);
  // An exclusive lock blocks the rename, as a shared one blocked the delete above.
  DatabaseLock lock(platform::PosixFileSystem(), db,
                    DatabaseLock::Mode::Exclusive);
  EXPECT_EQ(Raised([&] {
              RenameFile(platform::PosixFileSystem(), db, dir / "w_orders.bak");
            }),
            "The file '" + db + "' is in use.");
  EXPECT_TRUE(FileExists(platform::PosixFileSystem(), db));
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), dir / "w_orders.bak"));
  lock.Release();
  // Once the lock is released, the same rename succeeds.
  RenameFile(platform::PosixFileSystem(), db, dir / "w_orders.bak");
  EXPECT_TRUE(FileExists(platform::PosixFileSystem(), dir / "w_orders.bak"));
  // After release and rename, no lock file is left under the old database name.
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), db + ".ldb"));
}

TEST(CopyFile, CopiesAndNeverReplacesOrFollowsALink) {
  TestFolder dir;
  Touch(dir / "Gearloft.db", "template");
  // The source is found through the upper-case spelling "GEARLOFT.DB".
  CopyFile(PosixFileSystem(), dir / "GEARLOFT.DB", dir / "DBF1_32.mdb");
  EXPECT_EQ(ReadTextFile(PosixFileSystem(), dir / "DBF1_32.mdb"), "template");

  Touch(dir / "Other.db", "other");
  // "dbf1_32.MDB" differs from the copy just made only in case, so CopyFile refuses it.
  std::string to = dir / "dbf1_32.MDB";
  EXPECT_EQ(Raised([&] { CopyFile(PosixFileSystem(), dir / "Other.db", to); }),
            "File already exists: '" + to + "'.");
  // The refused copy leaves the existing file's contents untouched.
  EXPECT_EQ(ReadTextFile(PosixFileSystem(), dir / "DBF1_32.mdb"), "template");

  // A link under the target's name (also a dangling one) is a name taken:
  // the copy never writes through it.
  TestFolder outside;
  const std::string target = outside / "important.txt";
  // Each round removes the old target and the old link, recreates the target only when the link
  // should point at a file, and plants a fresh link.
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    ::unlink(target.c_str());
    if (!dangling) Touch(target, "keep");
    ::unlink((dir / "DBF2_32.mdb").c_str());
    ASSERT_EQ(::symlink(target.c_str(), (dir / "DBF2_32.mdb").c_str()), 0);
    EXPECT_NE(Raised([&] {
                CopyFile(PosixFileSystem(), dir / "Other.db",
                         dir / "DBF2_32.mdb");
              }),
              "");
    // A dangling link must not have had its target created through it; a link to a file must have
    // left that file unchanged.
    if (dangling) {
      EXPECT_FALSE(StatusOf(PosixFileSystem(), target).exists());
    } else {
      EXPECT_EQ(ReadTextFile(PosixFileSystem(), target), "keep");
    }
  }
  // A link as the source is not a file to copy.
  EXPECT_EQ(Raised([&] {
              // The link left by the loop is not a normal file, so CopyFile reports it as not
              // found, with the same text as a missing name.
              CopyFile(PosixFileSystem(), dir / "DBF2_32.mdb", dir / "y.db");
            }),
            "File not found: '" + (dir / "DBF2_32.mdb") + "'.");

  std::string missing = dir / "none.db";
  EXPECT_EQ(Raised([&] { CopyFile(PosixFileSystem(), missing, dir / "y.db"); }),
            "File not found: '" + missing + "'.");
  // None of the failed copies left a "y.db" behind.
  EXPECT_FALSE(FileExists(PosixFileSystem(), dir / "y.db"));
}

// The engine's locks are open-file-description locks: a copy or a sync of
// an open database (its own descriptor, opened and closed here) leaves the
// locks of every other open of the file in place.
TEST(CopyFile, KeepsTheLocksOfOtherOpensOfTheSource) {
  TestFolder dir;
  std::string db = dir / "shopdata.mdb";
  Touch(db, "data");
  auto held = PosixFileSystem().Open(db, FileSystem::Mode::ReadWrite);
  // Byte 0 is locked exclusively through this test's own descriptor, which stays open for the
  // whole test.
  ASSERT_TRUE(held->LockRange(0, 1, File::Lock::Exclusive));

  CopyFile(PosixFileSystem(), db, dir / "shopdata.bak");
  SyncFile(PosixFileSystem(), db);

  auto probe = PosixFileSystem().Open(db, FileSystem::Mode::Read);
  // The probe is a separate open, so HeldElsewhere sees the lock of `held`. If closing the
  // descriptors used by CopyFile or SyncFile had dropped that lock, this would fail.
  EXPECT_EQ(probe->HeldElsewhere(0, 1), File::Lock::Exclusive)
      << "the lock was lost";
  EXPECT_EQ(ReadTextFile(PosixFileSystem(), dir / "shopdata.bak"), "data");
}

TEST(FindFiles, ListsNormalVisibleFilesMatchingWithoutRegardToCase) {
  TestFolder dir;
  Touch(dir / "x.arc");
  Touch(dir / "OLD.ARC");
  Touch(dir / ".hidden.arc");
  Touch(dir / "x.arcx");
  Touch(dir / "gearloft.mdb");
  ASSERT_EQ(::mkdir((dir / "folder.arc").c_str(), 0755), 0);
  // "link.arc" is a symbolic link to the normal file "x.arc".
  ASSERT_EQ(::symlink((dir / "x.arc").c_str(), (dir / "link.arc").c_str()), 0);

  // A link, even to a normal file, is not listed: what is found in a data
  // folder is only ever a normal file.
  EXPECT_THAT(FindFiles(platform::PosixFileSystem(), dir.Path(), "*.ARC"),
              UnorderedElementsAre("x.arc", "OLD.ARC"));
  // The folder is spelled with a trailing '/'. Since '?' stands for exactly one character,
  // "OLD.ARC" (three before the dot) is left out.
  EXPECT_THAT(FindFiles(platform::PosixFileSystem(), dir / "", "?.arc"),
              ElementsAre("x.arc"));
  // A pattern without wildcards acts as a case-insensitive lookup of one name.
  EXPECT_THAT(
      FindFiles(platform::PosixFileSystem(), dir.Path(), "GEARLOFT.MDB"),
      ElementsAre("gearloft.mdb"));
  // A missing folder yields an empty list, not an error.
  EXPECT_TRUE(
      FindFiles(platform::PosixFileSystem(), dir / "missing/", "*").empty());
}

TEST(MatchesPattern, WildcardsWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"x.arc", "*.ARC", true},
      {"X.ARC", "*.arc", true},
      {"x.arcx", "*.arc", false},
      {"arc", "*.arc", false},
      {".arc", "*.arc", true},
      {"DBF1_32.mdb", "DBF?_32.*", true},
      {"DBF12_32.mdb", "DBF?_32.*", false},
      {"DBF1", "DBF*.*", true},
      {"a.b.c", "*.c", true},
      {"abc", "a*b*c", true},
      {"abxc", "a*b*c", true},
      {"abx", "a*b*c", false},
      {"", "*", true},
      {"", "?", false},
      {"anything", "*", true},
      {"Gearloft.mdb", "gearloft.mdb", true},
      {"Müller.arc", "MÜLLER.*", true},
      {"Mü.arc", "M?.arc", true},
      {"Mü.arc", "M??.arc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches)
        << c.name << " vs " << c.pattern;
  }
}

TEST(Paths, FolderAndNameParts) {
  EXPECT_EQ(FolderOf("/data/gearloft.mdb"), "/data/");
  EXPECT_EQ(FileNameOf("/data/gearloft.mdb"), "gearloft.mdb");
  EXPECT_EQ(FolderOf("gearloft.mdb"), "");
  EXPECT_EQ(FileNameOf("gearloft.mdb"), "gearloft.mdb");
  EXPECT_EQ(FolderOf("/data/"), "/data/");
  // A path ending in '/' is all folder and has an empty name.
  EXPECT_EQ(FileNameOf("/data/"), "");
}

TEST(MapWindowsPath, MapsDriveCBelowTheConfiguredRoot) {
  const char* saved = std::getenv("GLFDBM_DRIVE_C");
  // The value is copied because setenv and unsetenv may invalidate the pointer returned by getenv.
  std::string keep = saved ? saved : "";
  struct Case {
    const char* windows;
    const char* unset;
    const char* set;  // GLFDBM_DRIVE_C=/srv/c
  } cases[] = {
      {"C:\\Gearloft\\", "/Gearloft/", "/srv/c/Gearloft/"},
      {"c:\\Quarlend\\quarlend.loc", "/Quarlend/quarlend.loc",
       "/srv/c/Quarlend/quarlend.loc"},
      {"C:\\", "/", "/srv/c/"},
      {"C:/Gearloft", "/Gearloft", "/srv/c/Gearloft"},
      {"D:\\Data\\x.mdb", "D:/Data/x.mdb", "D:/Data/x.mdb"},
      {"data\\x.mdb", "data/x.mdb", "data/x.mdb"},
  };
  ::unsetenv("GLFDBM_DRIVE_C");
  // With the variable unset, drive C maps below "/"; "C:/Gearloft" is mapped too. Paths on D: and
  // relative paths only have their backslashes turned into '/'.
  for (const Case& c : cases) EXPECT_EQ(MapWindowsPath(c.windows), c.unset);
  ::setenv("GLFDBM_DRIVE_C", "/srv/c", 1);
  for (const Case& c : cases) EXPECT_EQ(MapWindowsPath(c.windows), c.set);
  ::setenv("GLFDBM_DRIVE_C", "/srv/c/", 1);
  // A trailing '/' in the variable does not double the slash: "/srv/c/" plus "Gearloft" gives
  // "/srv/c/Gearloft/".
  EXPECT_EQ(MapWindowsPath("C:\\Gearloft\\"), "/srv/c/Gearloft/");
  // Restores the variable as it was before the test, or removes it when it was unset.
  if (saved) {
    ::setenv("GLFDBM_DRIVE_C", keep.c_str(), 1);
  } else {
    ::unsetenv("GLFDBM_DRIVE_C");
  }
}

TEST(TextFiles, AppendWriteAndRead) {
  TestFolder dir;
  std::string log = dir / "Errorlog.DAT";
  AppendTextFile(platform::PosixFileSystem(), log, "one\r\n");
  // The second append, under "ERRORLOG.dat", extends the same file.
  AppendTextFile(platform::PosixFileSystem(), dir / "ERRORLOG.dat", "two\r\n");
  EXPECT_EQ(ReadTextFile(platform::PosixFileSystem(), log), "one\r\ntwo\r\n");
  WriteTextFile(platform::PosixFileSystem(), dir / "errorlog.dat", "fresh");
  EXPECT_EQ(ReadTextFile(platform::PosixFileSystem(), log), "fresh");
  // Only one file is in the folder: the appends and the rewrite created no case variant and left
  // no temporary file beside it.
  EXPECT_THAT(FindFiles(platform::PosixFileSystem(), dir.Path(), "*"),
              ElementsAre("Errorlog.DAT"));
  std::string missing = dir / "Version.dat";
  EXPECT_EQ(Raised([&] { ReadTextFile(platform::PosixFileSystem(), missing); }),
            "File not found: '" + missing + "'.");
}

// A writer killed at any moment leaves the old text or the new one whole,
// never an emptied or half-written file; a replaced file keeps its
// permission bits.
TEST(TextFiles, ReplacingIsWholeEvenWhenTheWriterIsKilled) {
  TestFolder dir;
  const std::string path = dir / "Version.dat";
  // The two texts differ in letter and size (1,048,576 and 1,048,583 bytes), so any mix or
  // truncation matches neither.
  const std::string a(1 << 20, 'a'), b((1 << 20) + 7, 'b');
  WriteTextFile(platform::PosixFileSystem(), path, a);
  // The file is set to 0640 before a rewrite, so the check below shows the rename-based
  // replacement keeps the permission bits.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  WriteTextFile(platform::PosixFileSystem(), path, b);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // The child rewrites the file forever, alternating the two texts; it never returns and ends
    // only by SIGKILL.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i)
        WriteTextFile(platform::PosixFileSystem(), path, i % 2 ? a : b);
    }
    ::usleep(static_cast<useconds_t>(1000 + round * 1500));
    ::kill(child, SIGKILL);
    // The kill comes at a growing delay, 1 ms plus 1.5 ms per round (round 19 waits 29.5 ms), so
    // kills land at different points of a write.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Whatever the kill interrupted, the name must hold one whole text.
    const std::string text = ReadTextFile(platform::PosixFileSystem(), path);
    EXPECT_TRUE(text == a || text == b) << "size " << text.size();
  }
}

// A link planted under a log's, a note's or a lock file's name, pointing
// outside the folder (to a file or to nothing): with Links::Refuse nothing
// is read, written or created through it, and the text says why.
TEST(TextFiles, RefuseSymbolicLinksWhenAskedTo) {
  TestFolder dir;
  TestFolder outside;
  const std::string target = outside / "target.txt";
  struct Case {
    const char* name;
    bool dangling;
  };
  // One link points at an existing file outside the folder, the other at nothing.
  const Case cases[] = {{"repair.log", false}, {"Errorlog.DAT", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(target.c_str());
    if (!c.dangling) Touch(target, "outside");
    const std::string link = dir / c.name;
    // The link is made under the exact name, so the first three calls meet it without any case
    // resolution.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const std::string refused =
        "The file '" + link + "' is a symbolic link, which is never followed.";
    // Append, write and read each refuse the link with the same description.
    EXPECT_EQ(Raised([&] {
                AppendTextFile(platform::PosixFileSystem(), link, "x",
                               Links::Refuse);
              }),
              refused);
    EXPECT_EQ(Raised([&] {
                WriteTextFile(platform::PosixFileSystem(), link, "x",
                              Links::Refuse);
              }),
              refused);
    EXPECT_EQ(Raised([&] {
                ReadTextFile(platform::PosixFileSystem(), link, Links::Refuse);
              }),
              refused);
    // The name found without regard to case is refused the same way.
    const std::string upper = base::AsciiUpper(c.name);
    EXPECT_EQ(Raised([&] {
                AppendTextFile(platform::PosixFileSystem(), dir / upper, "x",
                               Links::Refuse);
              }),
              "The file '" + dir / upper +
                  "' is a symbolic link, which is never followed.");
    // The refused calls neither created the dangling target nor changed the existing one.
    if (c.dangling) {
      EXPECT_FALSE(FileExists(platform::PosixFileSystem(), target));
    } else {
      EXPECT_EQ(ReadTextFile(platform::PosixFileSystem(), target), "outside");
    }
    // Followed only when the caller allows it.
    AppendTextFile(platform::PosixFileSystem(), link, "+", Links::Follow);
    // With Links::Follow the append writes through the link: a dangling target is created holding
    // "+", and an existing one gets "+" appended.
    EXPECT_EQ(ReadTextFile(platform::PosixFileSystem(), target),
              c.dangling ? "+" : "outside+");
    ::unlink(link.c_str());
  }
}

// The held variants skip the in-use check that the caller's own lock would
// fail, and only for the lock of that very name.
TEST(HeldFiles, DeleteAndRenameUnderTheCallersOwnLock) {
  TestFolder dir;
  const std::string temp = dir / "GLF-TEMP.MDB";
  Touch(temp);
  // The lock is taken under the lower-case spelling, while the file was created as "GLF-TEMP.MDB".
  DatabaseLock held(platform::PosixFileSystem(), dir / "glf-temp.mdb",
                    DatabaseLock::Mode::Exclusive);
  // Plain DeleteFile meets the caller's own lock and reports the file as in use.
  EXPECT_EQ(Raised([&] { DeleteFile(platform::PosixFileSystem(), temp); }),
            "The file '" + temp + "' is in use.");
  const std::string other = dir / "gearloft.mdb";
  Touch(other);
  // A held lock is accepted only for its own name; for "gearloft.mdb" it is refused.
  EXPECT_EQ(Raised([&] {
              RenameHeldFile(platform::PosixFileSystem(), other, dir / "x.mdb",
                             held);
            }),
            "The file '" + other + "' is not held by this process.");
  {
    // A shared lock of the right name is refused too: only an exclusive one is accepted.
    DatabaseLock shared(platform::PosixFileSystem(), other,
                        DatabaseLock::Mode::Shared);
    EXPECT_EQ(Raised([&] {
                DeleteHeldFile(platform::PosixFileSystem(), other, shared);
              }),
              "The file '" + other + "' is not held by this process.");
  }
  // Never replaces, as RenameFile.
  EXPECT_EQ(Raised([&] {
              // "Gearloft.MDB" differs from the file made at 635 only in case, so the rename is
              // refused.
              RenameHeldFile(platform::PosixFileSystem(), temp,
                             dir / "Gearloft.MDB", held);
            }),
            "File already exists: '" + dir / "Gearloft.MDB" + "'.");
  RenameHeldFile(platform::PosixFileSystem(), temp, dir / "moved.mdb", held);
  EXPECT_TRUE(FileExists(platform::PosixFileSystem(), dir / "moved.mdb"));
  // The lock guards the name, also while no file has it.
  Touch(temp);
  // The file is deleted while the name stays guarded by the lock.
  DeleteHeldFile(platform::PosixFileSystem(), temp, held);
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), temp));
  // Neither the rename nor the delete released the caller's lock.
  EXPECT_TRUE(held.HoldsExclusively(temp));
}

TEST(Folders, CurrentAndExecutableFolders) {
  TestFolder dir;
  ASSERT_EQ(::mkdir((dir / "Work").c_str(), 0755), 0);
  std::string old = CurrentFolder();
  // CurrentFolder ends in '/'.
  EXPECT_EQ(old.back(), '/');
  // "WORK" is resolved to the existing "Work".
  SetCurrentFolder(dir / "WORK");
  char real[4096];
  // The test expects the fully resolved path, so it compares with realpath rather than with dir's
  // own spelling, which may run through a link.
  ASSERT_NE(::realpath((dir / "Work").c_str(), real), nullptr);
  EXPECT_EQ(CurrentFolder(), std::string(real) + "/");
  SetCurrentFolder(old);
  EXPECT_EQ(CurrentFolder(), old);
  std::string missing = dir / "none";
  EXPECT_EQ(Raised([&] { SetCurrentFolder(missing); }),
            "Path not found: '" + missing + "'.");

  std::string exe = ExecutableFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.back(), '/');
  // The test binary, "glf_platform_tests", is expected in the executable's folder.
  EXPECT_TRUE(
      FileExists(platform::PosixFileSystem(), exe + "glf_platform_tests"));
}

}  // namespace
}  // namespace glf::platform
