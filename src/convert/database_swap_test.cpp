// The swap of a converted database: the old file never deleted without a
// complete copy under its time-stamped name, the name never left without a
// file, and a swap a killed run left at any step completed or undone at the
// next start with the data-format code that fits.
#include "convert/database_swap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/test_folder.h"
#include "repair/test_support.h"

namespace glf::convert {
namespace {

using platform::FileExists;
using platform::ReadTextFile;
using platform::WriteTextFile;
using platform::testing::TestFolder;

std::string Code(const TestFolder& dir) {
  for (const auto& line : repair::testing::Lines(dir / "Version.dat"))
    if (line.rfind("DatabaseString=", 0) == 0) return line.substr(15);
  return "";
}

SwapNames Names() {
  return {"gearloft.mdb", "1211193015Gearloft.mdb", "DBF1_32.mdb", "1000",
          "0000"};
}

TEST(DatabaseSwap, MovesTheOldFileAsideAndRecordsTheNewFormat) {
  TestFolder dir;
  WriteTextFile(dir / "gearloft.mdb", "old");
  WriteTextFile(dir / "DBF1_32.mdb", "new");
  const SwapResult r = SwapIn(dir.Path(), Names());
  EXPECT_TRUE(r.swapped) << r.error;
  EXPECT_FALSE(r.copied);
  EXPECT_EQ(ReadTextFile(dir / "gearloft.mdb"), "new");
  EXPECT_EQ(ReadTextFile(dir / "1211193015Gearloft.mdb"), "old");
  EXPECT_FALSE(FileExists(dir / "DBF1_32.mdb"));
  EXPECT_FALSE(FileExists(dir / kConvertNote));
  EXPECT_EQ(Code(dir), "1000");
}

TEST(DatabaseSwap, AnOldFileThatCannotMoveStaysUnlessCopiedWhole) {
  // The time-stamped name is taken: neither the move nor the copy can use
  // it, and the database stays as it was.
  {
    TestFolder dir;
    WriteTextFile(dir / "gearloft.mdb", "old");
    WriteTextFile(dir / "DBF1_32.mdb", "new");
    WriteTextFile(dir / "1211193015Gearloft.mdb", "someone else's");
    const SwapResult r = SwapIn(dir.Path(), Names());
    EXPECT_FALSE(r.swapped);
    EXPECT_NE(r.error.find("already exists"), std::string::npos) << r.error;
    EXPECT_EQ(ReadTextFile(dir / "gearloft.mdb"), "old");
    EXPECT_EQ(ReadTextFile(dir / "1211193015Gearloft.mdb"), "someone else's");
    EXPECT_FALSE(FileExists(dir / kConvertCopy));
    EXPECT_FALSE(FileExists(dir / kConvertNote));
    EXPECT_EQ(Code(dir), "0000");
  }
  // Another program holds the database: it cannot be moved or deleted, so
  // it stays, and the copy made aside is complete.
  {
    TestFolder dir;
    WriteTextFile(dir / "gearloft.mdb", "old");
    WriteTextFile(dir / "DBF1_32.mdb", "new");
    repair::testing::Holder holder(dir / "gearloft.mdb",
                                   platform::DatabaseLock::Mode::Shared);
    const SwapResult r = SwapIn(dir.Path(), Names());
    EXPECT_FALSE(r.swapped);
    EXPECT_EQ(ReadTextFile(dir / "gearloft.mdb"), "old");
    EXPECT_EQ(ReadTextFile(dir / "1211193015Gearloft.mdb"), "old");
    EXPECT_EQ(ReadTextFile(dir / "DBF1_32.mdb"), "new");
    EXPECT_EQ(Code(dir), "0000");
  }
}

TEST(DatabaseSwap, NoNoteNoSwap) {
  TestFolder dir;
  WriteTextFile(dir / "gearloft.mdb", "old");
  WriteTextFile(dir / "DBF1_32.mdb", "new");
  ::mkdir((dir / kConvertNote).c_str(), 0700);  // the note cannot be written
  const SwapResult r = SwapIn(dir.Path(), Names());
  EXPECT_FALSE(r.swapped);
  EXPECT_EQ(ReadTextFile(dir / "gearloft.mdb"), "old");
  EXPECT_FALSE(FileExists(dir / "1211193015Gearloft.mdb"));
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
    WriteTextFile(dir / kConvertNote, n.database + "\r\n" + n.stamped + "\r\n" +
                                          n.work + "\r\n" + n.codeDone +
                                          "\r\n" + n.codeUndone + "\r\n");
    if (c.database)
      WriteTextFile(dir / n.database, std::string(c.work ? "old" : "new"));
    if (c.stamped) WriteTextFile(dir / n.stamped, "old");
    if (c.work) WriteTextFile(dir / n.work, "new");
    if (c.partialCopy) WriteTextFile(dir / kConvertCopy, "ol");
    RecoverSwap(dir.Path());
    EXPECT_EQ(ReadTextFile(dir / n.database), c.under);
    EXPECT_EQ(Code(dir), c.code);
    EXPECT_FALSE(FileExists(dir / kConvertNote));
    EXPECT_FALSE(FileExists(dir / kConvertCopy));
  }
  // Without a note nothing is touched.
  TestFolder dir;
  WriteTextFile(dir / "DBF1_32.mdb", "new");
  RecoverSwap(dir.Path());
  EXPECT_TRUE(FileExists(dir / "DBF1_32.mdb"));
  EXPECT_FALSE(FileExists(dir / "Version.dat"));
}

// A note whose run is still going (it holds the conversion lock) is that
// run's: the recovery of another start leaves it and the files alone.
TEST(DatabaseSwap, RecoveryLeavesTheSwapOfARunStillGoing) {
  TestFolder dir;
  const SwapNames n = Names();
  WriteTextFile(dir / kConvertNote, n.database + "\r\n" + n.stamped + "\r\n" +
                                        n.work + "\r\n" + n.codeDone + "\r\n" +
                                        n.codeUndone + "\r\n");
  WriteTextFile(dir / n.stamped, "old");  // moved aside a moment ago
  WriteTextFile(dir / n.work, "new");
  {
    repair::testing::Holder run(dir / kConvertLock,
                                platform::DatabaseLock::Mode::Exclusive);
    RecoverSwap(dir.Path());
    EXPECT_TRUE(FileExists(dir / kConvertNote));
    EXPECT_FALSE(FileExists(dir / n.database));
    EXPECT_EQ(ReadTextFile(dir / n.work), "new");
    EXPECT_FALSE(FileExists(dir / "Version.dat"));
  }
  // Once that run is gone (killed), the next start completes the swap.
  RecoverSwap(dir.Path());
  EXPECT_EQ(ReadTextFile(dir / n.database), "new");
  EXPECT_FALSE(FileExists(dir / kConvertNote));
  EXPECT_EQ(Code(dir), "1000");
}

TEST(DatabaseSwap, TimeStampIsMonthDayHourMinuteSecond) {
  EXPECT_EQ(TimeStamp(12, 11, 19, 30, 15), "1211193015");
  EXPECT_EQ(TimeStamp(1, 2, 3, 4, 5), "0102030405");
}

}  // namespace
}  // namespace glf::convert
