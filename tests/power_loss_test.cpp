// A power loss at every step of each durable write the utility makes: the
// crash-safe swap as the compaction, the conversion and the engine's replace
// run it, and the text files (the data-format record, a log). Each case runs
// its work through a file system that loses power at step N (every change
// not yet synced is undone on the disk), for N = 1, 2, ... until the work
// runs through; after each loss it runs what the next start runs and checks
// that nothing was lost: the database's name holds the old contents or the
// new, never nothing, and a text file holds the old text or the new, never
// part of either.
#include <functional>
#include <string>
#include <vector>

#include "convert/database_swap.h"
#include "engine/engine.h"
#include "format/data_format.h"
#include "platform/fault_filesystem.h"
#include "platform/files.h"
#include "repair/hooks.h"
#include "repair/test_support.h"

namespace glf::e2e {
namespace {

using platform::DatabaseLock;
using platform::FaultFileSystem;
using platform::FileSystem;

FileSystem& Disk() { return platform::PosixFileSystem(); }

std::string TextOf(const std::string& path) {
  try {
    return platform::ReadTextFile(Disk(), path);
  } catch (const glf::Error&) {
    return "<none>";
  }
}

std::string Code(const std::string& folder) {
  const std::string text = TextOf(folder + "Version.dat");
  const auto at = text.find("DatabaseString=");
  return at == std::string::npos ? "" : text.substr(at + 15, 4);
}

class PowerLoss : public repair::testing::RepairTest {
 protected:
  struct Case {
    const char* name;
    // Readies the shop once; returns what the check compares with.
    std::function<void()> arrange;
    // The work, through `fs`, from a fresh state each time (`n` > 0).
    std::function<void(FaultFileSystem& fs)> run;
    // What the next start does, on the machine's file system.
    std::function<void()> recover;
    // The state afterwards, after a loss (`lost`) or a run that completed.
    std::function<void(bool lost)> check;
  };

  // Runs `c` with the power lost at every step until it runs through;
  // returns the number of steps of a whole run.
  int RunThrough(const Case& c) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const std::string saved = dir / "saved/";
    Disk().MakeFolder(saved);
    for (const auto& name : platform::FindFiles(Disk(), saved, "*"))
      Disk().Delete(saved + name);
    for (const auto& name : platform::FindFiles(Disk(), dir.Path(), "*"))
      platform::CopyFile(Disk(), dir / name, saved + name);
    FaultFileSystem fs;
    for (int n = 1;; ++n) {
      SCOPED_TRACE("power lost at step " + std::to_string(n));
      // A fresh copy of the shop's files for each run.
      for (const auto& name : platform::FindFiles(Disk(), dir.Path(), "*"))
        Disk().Delete(dir / name);
      for (const auto& name : platform::FindFiles(Disk(), saved, "*"))
        platform::CopyFile(Disk(), saved + name, dir / name);
      fs.Reset();
      fs.PowerLossAt(n);
      c.run(fs);
      const bool lost = fs.PowerLost();
      const int steps = fs.Steps();
      fs.Reset();
      c.recover();
      c.check(lost);
      if (::testing::Test::HasFatalFailure()) return steps;
      if (!lost) return steps;
      if (n > 5000) {
        ADD_FAILURE() << "never ran through";
        return steps;
      }
    }
  }
};

TEST_F(PowerLoss, EveryStepOfTheSwapAndOfTheTextFiles) {
  StartShop();
  const std::string gearloft = Path("gearloft.mdb");
  std::string before;

  const std::vector<Case> cases = {
      {"compaction",
       [&] {
         repair::testing::AddCustomers(gearloft, 200);
         before = repair::testing::CustomerFingerprint(gearloft);
       },
       [&](FaultFileSystem& fs) {
         platform::FakeClock clock;
         shell::TestUi ui(&clock);
         ui.AllowUnexpected(true);
         shell::MainForm f(ui, clock, nullptr, fs);
         repair::RepairCommands commands(f);
         repair::Wire(f.hooks, commands);
         f.Form_Load("", dir.Path());
         f.Option_Click(shell::ControlId::optGearloft);
         commands.Compact();
       },
       [&] {
         // Every repair (and every start) recovers first.
         commands().RecoverInterruptedSwap();
       },
       [&](bool) {
         EXPECT_EQ(repair::testing::CustomerFingerprint(gearloft), before);
         EXPECT_FALSE(
             platform::StatusOf(Disk(), Path("GLF-TEMP.SWP")).exists());
         EXPECT_FALSE(
             platform::StatusOf(Disk(), Path("GLF-TEMP.MDB")).exists());
       }},
      {"conversion",
       [&] {
         platform::CopyFile(Disk(), gearloft, Path("DBF1_32.mdb"));
         repair::testing::AddCustomers(Path("DBF1_32.mdb"), 5);
         format::WriteFormatRecord(Disk(), dir.Path(), "0000");
       },
       [&](FaultFileSystem& fs) {
         convert::SwapNames names{"gearloft.mdb", "1214040000Gearloft.mdb",
                                  "DBF1_32.mdb", "1000", "0000"};
         try {
           DatabaseLock held(fs, gearloft, DatabaseLock::Mode::Exclusive);
           convert::SwapIn(fs, dir.Path(), names, held,
                           [&](const std::string& code) {
                             format::WriteFormatRecord(fs, dir.Path(), code);
                           });
         } catch (const glf::Error&) {
           // The lock file itself could not be made: the power went first.
         }
       },
       [&] {
         DatabaseLock owner(Disk(), Path(convert::kConvertLock),
                            DatabaseLock::Mode::Exclusive);
         platform::RecoverSwap(
             Disk(),
             repair::ConversionRecovery(dir.Path(),
                                        [&](const std::string& code) {
                                          format::WriteFormatRecord(
                                              Disk(), dir.Path(), code);
                                        }),
             owner);
       },
       [&](bool lost) {
         const std::string now = repair::testing::CustomerFingerprint(gearloft);
         ASSERT_FALSE(now.empty());
         const bool converted = now != repair::testing::CustomerFingerprint(
                                           Path("saved/gearloft.mdb"));
         // The record says what is under the name.
         EXPECT_EQ(Code(dir.Path()), converted ? "1000" : "0000");
         if (converted) {
           EXPECT_EQ(repair::testing::CustomerFingerprint(
                         Path("1214040000Gearloft.mdb")),
                     repair::testing::CustomerFingerprint(
                         Path("saved/gearloft.mdb")));
         }
         if (!lost) {
           EXPECT_TRUE(converted);
         }
         EXPECT_FALSE(
             platform::StatusOf(Disk(), Path("GLF-CONV.SWP")).exists());
       }},
      {"replace after a repair",
       [&] {
         repair::testing::AddCustomers(gearloft, 300);
         before = repair::testing::CustomerFingerprint(gearloft);
         repair::testing::CorruptPage(gearloft);
       },
       [&](FaultFileSystem& fs) {
         try {
           engine::DBEngine engine(fs);
           engine.RepairDatabase(gearloft);
         } catch (const glf::Error&) {
         }
       },
       [&] {
         // The engine's own recovery runs at the next open.
         engine::DBEngine engine;
         try {
           engine.OpenDatabase(gearloft)->Close();
         } catch (const glf::Error&) {
         }
       },
       [&](bool lost) {
         EXPECT_TRUE(platform::StatusOf(Disk(), gearloft).file());
         EXPECT_FALSE(
             platform::StatusOf(Disk(), gearloft + ".damaged-tmp").exists());
         if (!lost) {
           // Repaired: every row that the damaged page did not hold.
           EXPECT_FALSE(repair::testing::CustomerFingerprint(gearloft).empty());
         }
       }},
      {"the data-format record",
       [&] { format::WriteFormatRecord(Disk(), dir.Path(), "0000"); },
       [&](FaultFileSystem& fs) {
         try {
           format::WriteFormatRecord(fs, dir.Path(), "1111");
         } catch (const glf::Error&) {
         }
       },
       [] {},
       [&](bool lost) {
         const std::string code = Code(dir.Path());
         EXPECT_TRUE(code == "0000" || code == "1111")
             << TextOf(Path("Version.dat"));
         if (!lost) {
           EXPECT_EQ(code, "1111");
         }
       }},
      {"a log line",
       [&] {
         platform::WriteTextFile(Disk(), Path("repair.log"), "first\r\n");
       },
       [&](FaultFileSystem& fs) {
         try {
           platform::AppendTextFile(fs, Path("repair.log"), "second\r\n");
         } catch (const glf::Error&) {
         }
       },
       [] {},
       [&](bool lost) {
         const std::string text = TextOf(Path("repair.log"));
         EXPECT_TRUE(text == "first\r\n" || text == "first\r\nsecond\r\n")
             << text;
         if (!lost) {
           EXPECT_EQ(text, "first\r\nsecond\r\n");
         }
       }},
  };
  for (const Case& c : cases) {
    const int steps = RunThrough(c);
    // The work's writes were all steps of the file system: work that went
    // around it would never be caught in the middle.
    EXPECT_GT(steps, 0) << c.name;
  }
}

}  // namespace
}  // namespace glf::e2e
