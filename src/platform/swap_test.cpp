// The one crash-safe swap: its steps, a failed undo that is never passed
// over, the recovery of every state a power loss can leave, and notes that
// the recovery refuses.
#include "platform/swap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/error.h"
#include "platform/fault_filesystem.h"
#include "platform/files.h"
#include "platform/test_folder.h"

namespace glf::platform {
namespace {

using testing::TestFolder;

FileSystem& Disk() { return PosixFileSystem(); }

std::string Read(const std::string& path) {
  try {
    return ReadTextFile(Disk(), path);
  } catch (const Error&) {
    return "<none>";
  }
}

SwapPlan Plan(const TestFolder& dir, const DatabaseLock& held) {
  SwapPlan plan;
  plan.folder = dir.Path();
  plan.note = "NOTE.SWP";
  plan.names = {"gearloft.mdb", "Gearloft.BAK", "NEW.MDB", {"x"}};
  plan.databaseLock = &held;
  return plan;
}

SwapRecovery Recovery(const TestFolder& dir) {
  SwapRecovery r;
  r.folder = dir.Path();
  r.note = "NOTE.SWP";
  return r;
}

TEST(Swap, TheNewFileTakesTheNameAndTheOldOneIsKept) {
  TestFolder dir;
  WriteTextFile(Disk(), dir / "gearloft.mdb", "old");
  WriteTextFile(Disk(), dir / "NEW.MDB", "new");
  DatabaseLock held(Disk(), dir / "gearloft.mdb",
                    DatabaseLock::Mode::Exclusive);
  SwapPlan plan = Plan(dir, held);
  std::vector<SwapStep> steps;
  std::string noteAtAside;
  plan.onStep = [&](SwapStep s) {
    steps.push_back(s);
    if (s == SwapStep::MovedAside) noteAtAside = Read(dir / "NOTE.SWP");
  };
  bool finished = false;
  plan.finish = [&](bool swapped) { finished = swapped; };
  const SwapOutcome out = Swap(Disk(), plan);
  EXPECT_TRUE(out.swapped) << out.error;
  EXPECT_TRUE(out.intact);
  EXPECT_TRUE(finished);
  EXPECT_EQ(steps,
            (std::vector<SwapStep>{SwapStep::Noted, SwapStep::MovedAside,
                                   SwapStep::Swapped, SwapStep::Finished}));
  EXPECT_EQ(noteAtAside, "gearloft.mdb\r\nGearloft.BAK\r\nNEW.MDB\r\nx\r\n");
  EXPECT_EQ(Read(dir / "gearloft.mdb"), "new");
  EXPECT_EQ(Read(dir / "Gearloft.BAK"), "old");
  EXPECT_FALSE(StatusOf(Disk(), dir / "NOTE.SWP").exists());
}

// A twin of the database's name appears between the two renames (another
// workstation): the new file cannot take the name and the old one cannot go
// back. That is said, the note stays, and the next recovery puts the old
// file back once the twin is gone.
TEST(Swap, AFailedUndoIsNeverIgnored) {
  TestFolder dir;
  WriteTextFile(Disk(), dir / "gearloft.mdb", "old");
  WriteTextFile(Disk(), dir / "NEW.MDB", "new");
  DatabaseLock held(Disk(), dir / "gearloft.mdb",
                    DatabaseLock::Mode::Exclusive);
  SwapPlan plan = Plan(dir, held);
  plan.onStep = [&](SwapStep s) {
    if (s == SwapStep::MovedAside)
      std::ofstream(dir / "GEARLOFT.MDB") << "twin";
  };
  const SwapOutcome out = Swap(Disk(), plan);
  EXPECT_FALSE(out.swapped);
  EXPECT_FALSE(out.intact);
  EXPECT_NE(out.error.find("could not be put back under gearloft.mdb"),
            std::string::npos)
      << out.error;
  EXPECT_NE(out.error.find("it is under Gearloft.BAK"), std::string::npos);
  EXPECT_TRUE(StatusOf(Disk(), dir / "NOTE.SWP").file());
  EXPECT_EQ(Read(dir / "Gearloft.BAK"), "old");
  held.Release();

  DatabaseLock owner(Disk(), dir / "OWNER", DatabaseLock::Mode::Exclusive);
  RecoveryOutcome rec = RecoverSwap(Disk(), Recovery(dir), owner);
  EXPECT_FALSE(rec.completed);
  EXPECT_NE(rec.problem.find("could not be completed or undone"),
            std::string::npos)
      << rec.problem;
  ::unlink((dir / "GEARLOFT.MDB").c_str());
  rec = RecoverSwap(Disk(), Recovery(dir), owner);
  EXPECT_TRUE(rec.completed) << rec.problem;
  // The new file was still there and the name free: the swap completes.
  EXPECT_EQ(Read(dir / "gearloft.mdb"), "new");
  EXPECT_EQ(Read(dir / "Gearloft.BAK"), "old");
}

// Notes the recovery refuses: nothing is renamed, the note stays, and the
// problem says why.
TEST(Swap, RecoveryRefusesANoteItCannotTrust) {
  struct Case {
    const char* what;
    std::string note;
    bool link;
    const char* why;
  } cases[] = {
      {"a name outside the folder", "gearloft.mdb\r\nGearloft.BAK\r\n../x\r\n",
       false, "names a file outside its folder"},
      {"an absolute name", "/etc/passwd\r\nGearloft.BAK\r\nNEW.MDB\r\n", false,
       "names a file outside its folder"},
      {"a control character", "gear\tloft.mdb\r\nGearloft.BAK\r\nNEW.MDB\r\n",
       false, "names a file outside its folder"},
      {"the owner's check", "gearloft.mdb\r\nGearloft.BAK\r\nNEW.MDB\r\n",
       false, "not ours"},
      {"a note under a link", "gearloft.mdb\r\nGearloft.BAK\r\nNEW.MDB\r\n",
       true, "symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder dir, elsewhere;
    WriteTextFile(Disk(), dir / "NEW.MDB", "new");
    WriteTextFile(Disk(), dir / "x", "outside");
    if (c.link) {
      WriteTextFile(Disk(), elsewhere / "note", c.note);
      ASSERT_EQ(
          ::symlink((elsewhere / "note").c_str(), (dir / "NOTE.SWP").c_str()),
          0);
    } else {
      WriteTextFile(Disk(), dir / "NOTE.SWP", c.note);
    }
    SwapRecovery r = Recovery(dir);
    r.check = [](const SwapNames&, std::string* why) {
      *why = "not ours";
      return false;
    };
    if (std::string(c.what) != "the owner's check") r.check = nullptr;
    DatabaseLock owner(Disk(), dir / "OWNER", DatabaseLock::Mode::Exclusive);
    const RecoveryOutcome out = RecoverSwap(Disk(), r, owner);
    EXPECT_TRUE(out.found);
    EXPECT_FALSE(out.completed);
    EXPECT_NE(out.problem.find(c.why), std::string::npos) << out.problem;
    EXPECT_NE(out.problem.find("nothing was renamed"), std::string::npos);
    EXPECT_EQ(Read(dir / "NEW.MDB"), "new");
    EXPECT_EQ(Read(dir / "x"), "outside");
    EXPECT_FALSE(StatusOf(Disk(), dir / "gearloft.mdb").exists());
    EXPECT_TRUE(StatusOf(Disk(), dir / "NOTE.SWP").exists());
  }
}

// A power loss at every step of the swap: afterwards, and after the
// recovery the next start runs, the database's name holds the old file or
// the new one, never nothing, and no note is left.
TEST(Swap, APowerLossAtAnyStepIsCompletedOrUndone) {
  bool sawHalfSwap = false;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("power lost at step " + std::to_string(n));
    TestFolder dir;
    WriteTextFile(Disk(), dir / "gearloft.mdb", "old");
    WriteTextFile(Disk(), dir / "NEW.MDB", "new");
    FaultFileSystem fs;
    bool lost = false;
    {
      DatabaseLock held(fs, dir / "gearloft.mdb",
                        DatabaseLock::Mode::Exclusive);
      fs.Reset();
      fs.PowerLossAt(n);
      SwapPlan plan = Plan(dir, held);
      Swap(fs, plan);
      lost = fs.PowerLost();
    }
    fs.Reset();
    // Lost between the two renames: the name is free, the note says why.
    if (!StatusOf(Disk(), dir / "gearloft.mdb").exists()) {
      sawHalfSwap = true;
      EXPECT_TRUE(StatusOf(Disk(), dir / "NOTE.SWP").file());
    }
    DatabaseLock owner(fs, dir / "OWNER", DatabaseLock::Mode::Exclusive);
    const RecoveryOutcome out = RecoverSwap(fs, Recovery(dir), owner);
    EXPECT_TRUE(!out.found || out.completed) << out.problem;
    const std::string under = Read(dir / "gearloft.mdb");
    EXPECT_TRUE(under == "old" || under == "new") << under;
    if (under == "new") {
      EXPECT_EQ(Read(dir / "Gearloft.BAK"), "old");
    }
    EXPECT_FALSE(StatusOf(Disk(), dir / "NOTE.SWP").exists());
    if (!lost) {
      EXPECT_EQ(under, "new");
      EXPECT_GT(n, 5);
      EXPECT_TRUE(sawHalfSwap);
      break;
    }
  }
}

}  // namespace
}  // namespace glf::platform
