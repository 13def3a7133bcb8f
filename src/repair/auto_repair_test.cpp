/*
 * Drives the automatic repair through a harnessed main form. Each AutoRun builds a shop folder,
 * writes programs under Gearloft.exe and RivetGH.exe whose runs the tests detect through their
 * marker files, and wires the form's hooks to a RepairCommands bound to that form. A test sets the
 * message box it expects on the ui, calls Start with a command line whose first four characters
 * are the repair mask, then checks Verify, the lines of repair.log, the status list, the backups,
 * whether the form ended and its exit status.
 */
#include "platform/files.h"
#include "repair/test_support.h"

namespace glf::repair::testing {
namespace {

using platform::FileExists;
using shell::MsgIcon;
using Lines_t = std::vector<std::string>;

// All four start lines come before any success line, because AutoRepair logs the starts in its
// repair loop and the successes only after TestDatabases has run.
const Lines_t kAllRepaired = {
    "Beginning repair of gearloft.mdb ...",
    "Beginning repair of mgmtdata.mdb ...",
    "Beginning repair of shopdata.mdb ...",
    "Beginning repair of w_orders.mdb ...",
    "gearloft.mdb repaired successfully",
    "mgmtdata.mdb repaired successfully",
    "shopdata.mdb repaired successfully",
    "w_orders.mdb repaired successfully",
};

constexpr const char* kFailureMessage =
    "One or more of the databases could not be repaired.  You should restore "
    "from your most recent backup.  For additional help, contact Quarlend "
    "Software technical support.  Click the Exit button to exit this "
    "utility.";

// A shop with the main application's programs in place, before the start.
struct AutoRun : shell::testing::MainFormHarness {
  AutoRun() {
    shell::testing::BuildShop(dir.Path());
    WriteProgram(dir / "Gearloft.exe", dir / "started-Gearloft");
    WriteProgram(dir / "RivetGH.exe", dir / "started-RivetGH");
    Wire(form.hooks, commands);
  }
  Lines_t Log() { return LogTexts(dir / "repair.log"); }
  // Built from the base harness's form before the constructor body runs, so Wire already has a
  // live object to connect.
  RepairCommands commands{form};
};

TEST(AutoRepair, SuccessLogsEveryStepRestartsTheMainApplicationAndEnds) {
  struct Case {
    bool privateLabel;
    const char* program;
    const char* display;
  };
  for (const Case& c : {Case{false, "Gearloft", "Quarlend Gearloft"},
                        Case{true, "RivetGH", "RIVET Garage Hub"}}) {
    SCOPED_TRACE(c.program);
    AutoRun run;
    if (c.privateLabel)
      platform::WriteTextFile(platform::PosixFileSystem(),
                              run.dir / "rivetgh.ini", "");
    run.ui.Expect(std::string("Repairs successful.  ") + c.display +
                      " system will now be re-started.",
                  MsgIcon::Information);
    // AutoRepair reads only characters 0 to 3, so " /X" never changes which databases are
    // repaired.
    run.Start("1111 /X");
    run.ui.Verify();
    EXPECT_TRUE(run.form.Ended());
    EXPECT_EQ(run.ui.exitStatus, 0);
    EXPECT_EQ(run.Log(), kAllRepaired);
    // Without its own settings file the private label counts DATAVERSION 0
    // and the status list starts with the check at load.
    Lines_t shown = kAllRepaired;
    if (c.privateLabel) shown.insert(shown.begin(), "Checking databases ...");
    EXPECT_EQ(run.form.form.lstAuto.Items, shown);
    for (const char* backup :
         {"Gearloft.BAK", "MgmtData.BAK", "ShopData.BAK", "W_Orders.BAK"}) {
      EXPECT_TRUE(FileExists(platform::PosixFileSystem(), run.dir / backup))
          << backup;
    }
    // Started with no arguments.
    const std::string marker = run.dir / (std::string("started-") + c.program);
    ASSERT_TRUE(WaitForFile(marker));
    EXPECT_EQ(platform::ReadTextFile(platform::PosixFileSystem(), marker),
              "0\n");
  }
}

// Each case: what is done to the shop, the command line, the activity log
// expected and whether the run succeeds.
TEST(AutoRepair, MaskAndFaults) {
  struct Case {
    const char* name;
    const char* commandLine;
    std::function<std::unique_ptr<Holder>(AutoRun&)> arrange;
    Lines_t log;
    bool succeeds;
  };
  auto nothing = [](AutoRun&) { return std::unique_ptr<Holder>(); };
  // "0000 1111" and "2 0x /X" have no '1' in the first four places: nothing is repaired or logged,
  // every database still tests good, and the run succeeds.
  const Case cases[] = {
      {"no 1 in the mask", "0000 1111", nothing, {}, true},
      {"other characters", "2 0x /X", nothing, {}, true},
      {"unnamed database fails the test",
       "0010 /X",
       [](AutoRun& r) {
         // W_orders is outside the mask "0010", but TestDatabases tests all four, so its failure
         // still leads to a failure line and the critical message.
         shell::testing::DamageFile(r.dir / "w_orders.mdb");
         return std::unique_ptr<Holder>();
       },
       {"W_Orders.MDB file requires repair.",
        "Beginning repair of shopdata.mdb ...",
        "shopdata.mdb repaired successfully", "Unable to repair w_orders.mdb"},
       false},
      {"database held open by another program",
       "1001 /X",
       [](AutoRun& r) {
         // With "1001", the held file makes the repair fail, so unrepaired becomes "1000". Even if
         // gearloft.mdb still opens during the test, the merged status is "1000": only w_orders
         // gets a success line and gearloft gets the final failure line.
         return std::make_unique<Holder>(r.dir / "gearloft.mdb",
                                         platform::DatabaseLock::Mode::Shared);
       },
       {"Beginning repair of gearloft.mdb ...",
        "Unable to repair gearloft.mdb.  The database is currently in use.",
        "Beginning repair of w_orders.mdb ...",
        "w_orders.mdb repaired successfully", "Unable to repair gearloft.mdb"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutoRun run;
    // The holder lives to the end of the iteration, so the lock is held for the whole run.
    auto holder = c.arrange(run);
    if (c.succeeds) {
      run.ui.ExpectContaining("Repairs successful.", MsgIcon::Information);
    } else {
      run.ui.Expect(kFailureMessage, MsgIcon::Critical);
    }
    run.Start(c.commandLine);
    run.ui.Verify();
    EXPECT_EQ(run.Log(), c.log);
    EXPECT_EQ(run.form.Ended(), c.succeeds);
    // Exit is enabled only on the failure path; the success path ends the process instead.
    EXPECT_EQ(run.form.form.Command1.Enabled, !c.succeeds);
    if (!c.succeeds) {
      EXPECT_GT(run.ui.beeps, 0);
      // Exit ends the process with status 1.
      run.form.Command1_Click();
      EXPECT_EQ(run.ui.exitStatus, 1);
    }
  }
}

// A damaged page is salvaged; a file whose header is gone cannot be
// repaired and leads to the failure path with its bytes unchanged.
TEST(AutoRepair, DamagedDatabases) {
  {
    AutoRun run;
    CorruptPage(run.dir / "shopdata.mdb");
    // The salvage path's own messages are not pinned down here.
    run.ui.AllowUnexpected(true);
    run.Start("1111 /X");
    EXPECT_TRUE(run.form.Ended());
    EXPECT_EQ(run.ui.exitStatus, 0);
    // A success line for w_orders as the last line means no failure line followed.
    EXPECT_EQ(run.Log().back(), "w_orders.mdb repaired successfully");
    EXPECT_EQ(RowCount(run.dir / "shopdata.mdb", "Inventory"), 1);
  }
  {
    AutoRun run;
    shell::testing::DamageFile(run.dir / "shopdata.mdb");
    const std::string before = platform::ReadTextFile(
        platform::PosixFileSystem(), run.dir / "shopdata.mdb");
    run.ui.Expect(kFailureMessage, MsgIcon::Critical);
    run.Start("1111 /X");
    const Lines_t log = run.Log();
    // Ten lines: the check at load, four start lines with the shopdata error right after its start
    // (index 4), three success lines and one final failure line.
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[0], "ShopData.MDB file requires repair.");
    EXPECT_EQ(log[3], "Beginning repair of shopdata.mdb ...");
    // A prefix test, because the engine's error text after it varies.
    EXPECT_EQ(log[4].rfind("Unable to repair shopdata.mdb. ", 0), 0u);
    EXPECT_EQ(log[6], "gearloft.mdb repaired successfully");
    EXPECT_EQ(log[7], "mgmtdata.mdb repaired successfully");
    EXPECT_EQ(log[8], "w_orders.mdb repaired successfully");
    EXPECT_EQ(log[9], "Unable to repair shopdata.mdb");
    // A failed compaction leaves the database untouched, so its bytes match the copy taken before
    // the run.
    EXPECT_EQ(platform::ReadTextFile(platform::PosixFileSystem(),
                                     run.dir / "shopdata.mdb"),
              before);
    EXPECT_FALSE(run.form.Ended());
  }
}

// The run's own failure (the main application cannot be started) ends the
// run where it stands: Exit stays disabled and the process does not end.
TEST(AutoRepair, MainApplicationThatCannotStart) {
  AutoRun run;
  // With "0000" every database tests good and the success message appears; only then does starting
  // the missing program fail.
  platform::DeleteFile(platform::PosixFileSystem(), run.dir / "Gearloft.exe");
  run.ui.ExpectContaining("Repairs successful.", MsgIcon::Information);
  run.Start("0000 /X");
  EXPECT_FALSE(run.form.Ended());
  EXPECT_FALSE(run.form.form.Command1.Enabled);
}

}  // namespace
}  // namespace glf::repair::testing
