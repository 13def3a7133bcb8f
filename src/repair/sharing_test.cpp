// A data folder shared with other runs and other programs: the temporary
// file belongs to the holder of its lock, the database stays held from the
// copy to the swap, and the swap note is never written through a link.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "repair/test_support.h"

namespace glf::repair::testing {
namespace {

using platform::DatabaseLock;
using platform::FileExists;
using shell::ControlId;
using shell::MsgIcon;

constexpr const char* kRepairComplete =
    "Repair complete.\r\nClick Ok to begin compacting the database to "
    "conserve disk space.";
constexpr const char* kWaiting =
    "Waiting for another repair in this folder to finish ...";
constexpr const char* kCompactFailure =
    "An error occurred attempting to compact the database.  Possibly, there "
    "was insufficient room on your hard disk drive or another user/procedure "
    "already had the database file open.  The original database file remains "
    "intact.  Error: ";

// The file's identity: a compaction puts a new file under the name, the
// repair before it changes the file in place.
ino_t Inode(const std::string& path) {
  struct stat st = {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Another run holds the temporary file: this one waits its bounded time,
// then reports the database as in use and touches none of the other run's
// files.
TEST_F(RepairTest, AnotherRunsTemporaryFileIsWaitedForThenReportedInUse) {
  StartShop();
  commands().tempLockWaitSeconds = 2;
  platform::WriteTextFile(platform::PosixFileSystem(), Path("GLF-TEMP.MDB"),
                          "the other run's copy");
  platform::WriteTextFile(platform::PosixFileSystem(), Path("GLF-TEMP.SWP"),
                          "gearloft.mdb\r\nX.BAK\r\n");
  Holder other(Path("GLF-TEMP.MDB"), DatabaseLock::Mode::Exclusive);
  const ino_t before = Inode(Path("gearloft.mdb"));
  const double start = clock.MonotonicSeconds();

  ui.Expect(kRepairComplete, MsgIcon::Information);
  ui.Expect("Unable to repair the database.  The database is currently in use.",
            MsgIcon::Exclamation);
  Repair(ControlId::optGearloft);
  ui.Verify();
  EXPECT_GE(clock.MonotonicSeconds() - start, 2.0);
  EXPECT_EQ(form.form.lstAuto.Items.back(), kWaiting);
  EXPECT_TRUE(commands().LastRepairFailed());
  EXPECT_EQ(FileBytes(Path("GLF-TEMP.MDB")), "the other run's copy");
  EXPECT_EQ(FileBytes(Path("GLF-TEMP.SWP")), "gearloft.mdb\r\nX.BAK\r\n");
  EXPECT_EQ(Inode(Path("gearloft.mdb")), before);
  EXPECT_EQ(RowCount(Path("gearloft.mdb"), "Customer"), 1);
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("Gearloft.BAK")));

  // In automatic mode the in-use line goes to the activity log.
  form.ShowAutoPanel();
  Repair(ControlId::optShopData);
  EXPECT_EQ(
      LogTexts(Path("repair.log")).back(),
      "Unable to repair shopdata.mdb.  The database is currently in use.");
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("ShopData.BAK")));
}

// A leftover note (a run killed between its renames) is completed only by
// the holder of the temporary file's lock.
TEST_F(RepairTest, LeftoverSwapIsCompletedOnlyByTheLocksHolder) {
  StartShop();
  ASSERT_EQ(
      ::rename(Path("gearloft.mdb").c_str(), Path("GLF-TEMP.MDB").c_str()), 0);
  platform::WriteTextFile(platform::PosixFileSystem(), Path("GLF-TEMP.SWP"),
                          "gearloft.mdb\r\nGearloft.BAK\r\n");
  {
    Holder other(Path("GLF-TEMP.MDB"), DatabaseLock::Mode::Exclusive);
    commands().RecoverInterruptedSwap();
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("gearloft.mdb")));
    EXPECT_TRUE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.SWP")));
  }
  commands().RecoverInterruptedSwap();
  EXPECT_EQ(RowCount(Path("gearloft.mdb"), "Customer"), 1);
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.SWP")));
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.MDB")));

  // A note that names a file outside its folder is not ours: left alone.
  platform::testing::TestFolder outside;
  platform::WriteTextFile(platform::PosixFileSystem(), outside / "x.mdb",
                          "keep");
  platform::WriteTextFile(platform::PosixFileSystem(), Path("GLF-TEMP.SWP"),
                          outside / "y.mdb\r\n" + outside / "x.mdb\r\n");
  commands().RecoverInterruptedSwap();
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), outside / "y.mdb"));
  EXPECT_EQ(FileBytes(outside / "x.mdb"), "keep");
}

// From the start of the copy to the end of the swap no other connection
// can open the database, so nothing can be written to the file that is
// about to become the backup.
TEST_F(RepairTest, DatabaseStaysHeldFromTheCopyToTheSwap) {
  StartShop();
  std::vector<std::string> refused;
  commands().onSwapStep = [&](SwapStep step) {
    if (step == SwapStep::Finished) return;
    engine::DBEngine writer;
    try {
      auto db = writer.OpenDatabase(Path("gearloft.mdb"));
      db->Execute("DELETE FROM Customer");
    } catch (const glf::Error& e) {
      refused.push_back(e.Description());
    }
  };
  ui.AllowUnexpected(true);
  Repair(ControlId::optGearloft);
  EXPECT_EQ(ui.messages.back().text, "Compacting complete.");
  // Compacted, noted, moved aside (the name is free then), swapped.
  ASSERT_EQ(refused.size(), 4u);
  for (std::size_t i : {0u, 1u, 3u}) {
    EXPECT_NE(refused[i].find("opened exclusively by another user"),
              std::string::npos)
        << refused[i];
  }
  EXPECT_EQ(refused[2].rfind("Could not find file", 0), 0u) << refused[2];
  EXPECT_EQ(RowCount(Path("gearloft.mdb"), "Customer"), 1);
  EXPECT_EQ(RowCount(Path("Gearloft.BAK"), "Customer"), 1);
}

// The swap never starts without its note on disk, and a note is never read
// through a link: a link planted under its name (to a file outside or to
// nothing) is refused by the recovery that every compaction runs first, so
// the compaction fails before any rename, and nothing is read or written
// through the link.
TEST_F(RepairTest, SwapNeverStartsWithoutItsNote) {
  StartShop();
  platform::testing::TestFolder outside;
  const std::string target = outside / "target";
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    ::unlink(target.c_str());
    if (!dangling)
      platform::WriteTextFile(platform::PosixFileSystem(), target, "outside");
    ASSERT_EQ(::symlink(target.c_str(), Path("GLF-TEMP.SWP").c_str()), 0);
    const ino_t before = Inode(Path("w_orders.mdb"));
    ui.Expect(kRepairComplete, MsgIcon::Information);
    ui.Expect(std::string(kCompactFailure) +
                  "The swap note GLF-TEMP.SWP is a symbolic link, which is "
                  "never followed; nothing was renamed.",
              MsgIcon::Critical);
    Repair(ControlId::optWOrders);
    ui.Verify();
    EXPECT_TRUE(commands().LastRepairFailed());
    EXPECT_EQ(Inode(Path("w_orders.mdb")), before);
    EXPECT_EQ(RowCount(Path("w_orders.mdb"), "Orders"), 1);
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("W_Orders.BAK")));
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.MDB")));
    if (dangling) {
      EXPECT_FALSE(FileExists(platform::PosixFileSystem(), target));
    } else {
      EXPECT_EQ(FileBytes(target), "outside");
    }
    ::unlink(Path("GLF-TEMP.SWP").c_str());
  }
}

// What killed runs leave in the data folder goes at the next start, each
// name only by the run that may own it: the compaction's and the
// conversion's leftovers under their locks (free here), the temporary text
// files only of this host and of processes that are gone.
TEST_F(RepairTest, AStartRemovesWhatKilledRunsLeft) {
  shell::testing::BuildShop(dir.Path(), {});
  // A process that has ended: its id names no process now.
  const pid_t gone = ::fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  int status = 0;
  ::waitpid(gone, &status, 0);
  const std::string host = platform::HostTag();
  const std::string deadTemp =
      "Version.dat.~" + host + "-" + std::to_string(gone) + "-1.tmp";
  const std::string liveTemp =
      "Version.dat.~" + host + "-" + std::to_string(::getpid()) + "-7.tmp";
  const std::string otherHost =
      "Version.dat.~" + host + "x-" + std::to_string(gone) + "-1.tmp";
  struct Left {
    std::string name;
    bool goes;
  };
  const std::vector<Left> left = {
      {"GLF-TEMP.MDB", true},
      {"GLF-TEMP.MDB.compact-tmp", true},
      {"GLF-TEMP.MDB.compact-tmp-journal", true},
      {"DBF1_32.mdb", true},
      {"DBF0_SV.mdb", true},
      {"GLF-CONV.CPY", true},
      {deadTemp, true},
      {liveTemp, false},
      {otherHost, false},
  };
  for (const Left& l : left)
    platform::WriteTextFile(platform::PosixFileSystem(), Path(l.name), "x");
  Start("");
  for (const Left& l : left) {
    EXPECT_EQ(
        platform::StatusOf(platform::PosixFileSystem(), Path(l.name)).exists(),
        !l.goes)
        << l.name;
  }
}

}  // namespace
}  // namespace glf::repair::testing
