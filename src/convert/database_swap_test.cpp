// The swap of a converted database: the old file never deleted without a
// complete copy under its time-stamped name, the name never left without a
// file, and a swap a killed run left at any step completed or undone at the
// next start with the data-format code that fits; a note planted or damaged
// in the shared folder renames nothing and writes no code.
#include "convert/database_swap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "format/data_format.h"
#include "platform/files.h"
#include "platform/test_folder.h"
#include "repair/test_support.h"

namespace glf::convert {
namespace {

using platform::DatabaseLock;
using platform::FileExists;
using platform::testing::TestFolder;

platform::FileSystem& Disk() { return platform::PosixFileSystem(); }

std::string Read(const std::string& path) {
  return platform::ReadTextFile(Disk(), path);
}
void Write(const std::string& path, const std::string& text) {
  platform::WriteTextFile(Disk(), path, text);
}

std::string Code(const TestFolder& dir) {
  if (!FileExists(Disk(), dir / "Version.dat")) return "";
  for (const auto& line : repair::testing::Lines(dir / "Version.dat"))
    if (line.rfind("DatabaseString=", 0) == 0) return line.substr(15);
  return "";
}

SwapNames Names() {
  return {"gearloft.mdb", "1211193015Gearloft.mdb", "DBF1_32.mdb", "1000",
          "0000"};
}

std::string NoteText(const SwapNames& n) {
  return n.database + "\r\n" + n.stamped + "\r\n" + n.work + "\r\n" +
         n.codeDone + "\r\n" + n.codeUndone + "\r\n";
}

// SwapIn as the conversion runs it: the database held, the code written.
SwapResult RunSwap(const TestFolder& dir, const SwapNames& names) {
  DatabaseLock held(Disk(), dir / names.database,
                    DatabaseLock::Mode::Exclusive);
  return SwapIn(Disk(), dir.Path(), names, held, [&](const std::string& code) {
    format::WriteFormatRecord(Disk(), dir.Path(), code);
  });
}

// The recovery the next start runs on the conversion's note.
platform::RecoveryOutcome Recover(const TestFolder& dir) {
  DatabaseLock owner(Disk(), dir / kConvertLock, DatabaseLock::Mode::Exclusive);
  return platform::RecoverSwap(
      Disk(),
      repair::ConversionRecovery(dir.Path(),
                                 [&](const std::string& code) {
                                   format::WriteFormatRecord(Disk(), dir.Path(),
                                                             code);
                                 }),
      owner);
}

TEST(DatabaseSwap, MovesTheOldFileAsideAndRecordsTheNewFormat) {
  TestFolder dir;
  Write(dir / "gearloft.mdb", "old");
  Write(dir / "DBF1_32.mdb", "new");
  const SwapResult r = RunSwap(dir, Names());
  EXPECT_TRUE(r.swapped) << r.error;
  EXPECT_FALSE(r.copied);
  EXPECT_EQ(Read(dir / "gearloft.mdb"), "new");
  EXPECT_EQ(Read(dir / "1211193015Gearloft.mdb"), "old");
  EXPECT_FALSE(FileExists(Disk(), dir / "DBF1_32.mdb"));
  EXPECT_FALSE(FileExists(Disk(), dir / kConvertNote));
  EXPECT_EQ(Code(dir), "1000");
}

TEST(DatabaseSwap, AnOldFileThatCannotMoveStays) {
  // The time-stamped name is taken: neither the move nor the copy can use
  // it, and the database stays as it was.
  TestFolder dir;
  Write(dir / "gearloft.mdb", "old");
  Write(dir / "DBF1_32.mdb", "new");
  Write(dir / "1211193015Gearloft.mdb", "someone else's");
  const SwapResult r = RunSwap(dir, Names());
  EXPECT_FALSE(r.swapped);
  EXPECT_TRUE(r.intact);
  EXPECT_NE(r.error.find("already exists"), std::string::npos) << r.error;
  EXPECT_EQ(Read(dir / "gearloft.mdb"), "old");
  EXPECT_EQ(Read(dir / "1211193015Gearloft.mdb"), "someone else's");
  EXPECT_FALSE(FileExists(Disk(), dir / kConvertCopy));
  EXPECT_FALSE(FileExists(Disk(), dir / kConvertNote));
  EXPECT_EQ(Code(dir), "0000");
}

TEST(DatabaseSwap, NoNoteNoSwap) {
  TestFolder dir;
  Write(dir / "gearloft.mdb", "old");
  Write(dir / "DBF1_32.mdb", "new");
  ::mkdir((dir / kConvertNote).c_str(), 0700);  // the note cannot be written
  const SwapResult r = RunSwap(dir, Names());
  EXPECT_FALSE(r.swapped);
  EXPECT_EQ(Read(dir / "gearloft.mdb"), "old");
  EXPECT_FALSE(FileExists(Disk(), dir / "1211193015Gearloft.mdb"));
}

// The files a killed swap can leave, and what the next start makes of them.
TEST(DatabaseSwap, RecoveryCompletesOrUndoesAnInterruptedSwap) {
  struct Case {
    const char* moment;
    bool database, stamped, work, partialCopy;
    const char* under;  // what is under the database's name afterwards
    const char* code;
  } cases[] = {
      {"note written", true, false, true, false, "old", "0000"},
      {"copy aside begun", true, false, true, true, "old", "0000"},
      {"copy aside done", true, true, true, false, "old", "0000"},
      {"old file moved aside", false, true, true, false, "new", "1000"},
      {"new file in", true, true, false, false, "new", "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    TestFolder dir;
    const SwapNames n = Names();
    Write(dir / kConvertNote, NoteText(n));
    if (c.database) Write(dir / n.database, c.work ? "old" : "new");
    if (c.stamped) Write(dir / n.stamped, "old");
    if (c.work) Write(dir / n.work, "new");
    if (c.partialCopy) Write(dir / kConvertCopy, "ol");
    const auto out = Recover(dir);
    EXPECT_TRUE(out.completed) << out.problem;
    EXPECT_EQ(Read(dir / n.database), c.under);
    EXPECT_EQ(Code(dir), c.code);
    EXPECT_FALSE(FileExists(Disk(), dir / kConvertNote));
    EXPECT_FALSE(FileExists(Disk(), dir / kConvertCopy));
  }
  // Without a note nothing is touched.
  TestFolder dir;
  Write(dir / "DBF1_32.mdb", "new");
  EXPECT_FALSE(Recover(dir).found);
  EXPECT_TRUE(FileExists(Disk(), dir / "DBF1_32.mdb"));
  EXPECT_FALSE(FileExists(Disk(), dir / "Version.dat"));
}

// Notes the conversion never writes: each is refused with a reason, left in
// place, renames nothing and writes no data-format code, also when the
// names it gives are there to be renamed.
TEST(DatabaseSwap, AForgedOrDamagedNoteRenamesNothing) {
  struct Case {
    const char* what;
    std::string note;
  } cases[] = {
      {"a name outside the folder",
       "gearloft.mdb\r\n1211193015Gearloft.mdb\r\n../victim2/source.txt\r\n"
       "1000\r\n0000\r\n"},
      {"an absolute name",
       "/tmp/gearloft.mdb\r\n1211193015Gearloft.mdb\r\nDBF1_32.mdb\r\n1000\r\n"
       "0000\r\n"},
      {"a code that is not one",
       "gearloft.mdb\r\n1211193015Gearloft.mdb\r\nDBF1_32.mdb\r\nGARBAGE\r\n"
       "0000\r\n"},
      {"a work file that is not one",
       "gearloft.mdb\r\n1211193015Gearloft.mdb"
       "\r\nsource.txt\r\n1000\r\n0000\r\n"},
      {"a kept name without its time stamp",
       "gearloft.mdb\r\nGearloft.old\r\nDBF1_32.mdb\r\n1000\r\n0000\r\n"},
      {"codes missing",
       "gearloft.mdb\r\n1211193015Gearloft.mdb\r\n"
       "DBF1_32.mdb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder dir;
    Write(dir / kConvertNote, c.note);
    Write(dir / "DBF1_32.mdb", "new");
    Write(dir / "source.txt", "not a database");
    Write(dir / "1211193015Gearloft.mdb", "old");
    const auto out = Recover(dir);
    EXPECT_TRUE(out.found);
    EXPECT_FALSE(out.completed);
    EXPECT_NE(out.problem.find("was refused"), std::string::npos)
        << out.problem;
    EXPECT_TRUE(FileExists(Disk(), dir / kConvertNote));
    EXPECT_FALSE(FileExists(Disk(), dir / "gearloft.mdb"));
    EXPECT_EQ(Read(dir / "source.txt"), "not a database");
    EXPECT_EQ(Read(dir / "DBF1_32.mdb"), "new");
    EXPECT_FALSE(FileExists(Disk(), dir / "Version.dat"));
  }
  // A note under a link is never read through it.
  TestFolder dir, elsewhere;
  Write(elsewhere / "note", NoteText(Names()));
  ASSERT_EQ(
      ::symlink((elsewhere / "note").c_str(), (dir / kConvertNote).c_str()), 0);
  Write(dir / "DBF1_32.mdb", "new");
  const auto out = Recover(dir);
  EXPECT_NE(out.problem.find("symbolic link"), std::string::npos)
      << out.problem;
  EXPECT_FALSE(FileExists(Disk(), dir / "gearloft.mdb"));
  EXPECT_EQ(Read(dir / "DBF1_32.mdb"), "new");
}

TEST(DatabaseSwap, TimeStampIsMonthDayHourMinuteSecond) {
  EXPECT_EQ(TimeStamp(12, 11, 19, 30, 15), "1211193015");
  EXPECT_EQ(TimeStamp(1, 2, 3, 4, 5), "0102030405");
}

}  // namespace
}  // namespace glf::convert
