/*
 * Tests for the compaction that follows a repair, driven through the RepairTest fixture: each test
 * starts the shop's databases in the fixture's folder, runs Repair on one option, and checks the
 * messages ui recorded, row counts and which files remain. They cover how a free backup name is
 * chosen when other programs hold older backups, a leftover temporary file, renames that fail in
 * the middle of the swap, a file that is not a database, a process killed at each swap step, and a
 * read-only folder. Swap steps are observed through commands().onSwapStep, which the tests use to
 * interfere with the run or to kill it at a chosen moment.
 */
#include <signal.h>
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

// Only the start of this message is checked, with ExpectContaining, because the error text follows
// it.
constexpr const char* kBackupFailure =
    "An error occurred attempting to backup the database file.  The previous "
    "backup file was in use or unable to be deleted.  The original file "
    "remains intact.  Try compacting later.  Error:";

// Each case lays down files, holds some of them with shared locks, and expects FreeBackupName to
// return the first name in the order .BAK, .000, .001 that is not held. For example, with .BAK and
// .001 held and .000 free, the result is .000; with all four held, it is .003.
TEST_F(RepairTest, FreeBackupNameTakesTheFirstNameThatCanBeFreed) {
  StartShop();
  auto make = [&](const char* name) {
    platform::WriteTextFile(platform::PosixFileSystem(), Path(name), "old");
  };
  // Files present, the ones held by another program, the name expected.
  struct Case {
    std::vector<const char*> present;
    std::vector<const char*> held;
    const char* expected;
  };
  // The third case holds a lowercase gearloft.bak and still expects .000, so a held file blocks
  // the .BAK name whatever its letter case.
  const Case cases[] = {
      {{}, {}, "Gearloft.BAK"},
      {{"Gearloft.BAK"}, {}, "Gearloft.BAK"},
      {{"gearloft.bak"}, {"gearloft.bak"}, "Gearloft.000"},
      {{"Gearloft.BAK", "Gearloft.000", "Gearloft.001"},
       {"Gearloft.BAK", "Gearloft.001"},
       "Gearloft.000"},
      {{"Gearloft.BAK", "Gearloft.000", "Gearloft.001", "Gearloft.002"},
       {"Gearloft.BAK", "Gearloft.000", "Gearloft.001", "Gearloft.002"},
       "Gearloft.003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    for (const char* name : c.present) make(name);
    // The holders live until the end of this iteration, so their locks are released before the
    // next case.
    std::vector<std::unique_ptr<Holder>> holders;
    for (const char* name : c.held) {
      holders.push_back(
          std::make_unique<Holder>(Path(name), DatabaseLock::Mode::Shared));
    }
    EXPECT_EQ(commands().FreeBackupName("Gearloft.BAK"), c.expected);
    // The returned name is free: an unheld file already under that name has been removed.
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path(c.expected)));
    // Held files are passed over and never deleted.
    for (const char* name : c.held)
      EXPECT_TRUE(FileExists(platform::PosixFileSystem(), Path(name)));
  }
  // A name without a dot comes back unchanged.
  EXPECT_EQ(commands().FreeBackupName("NoDot"), "NoDot");
}

TEST_F(RepairTest, BackupHeldByAnotherProgramMovesToANumberedName) {
  StartShop();
  ui.AllowUnexpected(true);
  // The first repair leaves a one-row backup; after 10 more customers the database has 11 rows.
  Repair(ControlId::optGearloft);
  ASSERT_EQ(RowCount(Path("Gearloft.BAK"), "Customer"), 1);
  AddCustomers(Path("gearloft.mdb"), 10);
  // While .BAK is held, the next backup of the 11 rows goes to .000, and the held .BAK keeps its
  // single row.
  Holder bak(Path("Gearloft.BAK"), DatabaseLock::Mode::Shared);
  Repair(ControlId::optGearloft);
  EXPECT_EQ(RowCount(Path("Gearloft.000"), "Customer"), 11);
  EXPECT_EQ(RowCount(Path("gearloft.mdb"), "Customer"), 11);
  EXPECT_EQ(RowCount(Path("Gearloft.BAK"), "Customer"), 1);
  // bak is still held at this point, so once .000 is held as well, the third backup takes .001.
  std::vector<std::unique_ptr<Holder>> more;
  for (const char* name : {"Gearloft.000"}) {
    more.push_back(
        std::make_unique<Holder>(Path(name), DatabaseLock::Mode::Shared));
  }
  Repair(ControlId::optGearloft);
  EXPECT_EQ(RowCount(Path("Gearloft.001"), "Customer"), 11);
  EXPECT_EQ(ui.messages.back().text, "Compacting complete.");
}

TEST_F(RepairTest, LeftoverTemporaryFileIsReplaced) {
  StartShop();
  // A file from an earlier failed run sits at the temporary name. It is replaced rather than
  // blocking the compaction; afterwards no temporary file remains and the data keeps its one row.
  platform::WriteTextFile(platform::PosixFileSystem(), Path("glf-temp.mdb"),
                          "left from a failed run");
  ui.AllowUnexpected(true);
  Repair(ControlId::optShopData);
  EXPECT_EQ(ui.messages.back().text, "Compacting complete.");
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.MDB")));
  EXPECT_EQ(RowCount(Path("shopdata.mdb"), "Inventory"), 1);
}

// A rename that fails for real: while the compaction holds the database and
// the temporary file, another program that ignores the locks takes the
// backup's name, or moves the compacted copy away. The database keeps a
// complete file under its own name.
TEST_F(RepairTest, FailedRenamesLeaveTheOldFileUnderItsName) {
  StartShop();
  AddCustomers(Path("gearloft.mdb"), 20);
  int corrections = 0;
  // Counts the runs of the correction hook after compaction of the customer database. Both failing
  // cases are expected to run it.
  commands().corrections.AfterCompactionOf(schema::Kind::Gearloft) =
      [&](RepairRun&) { ++corrections; };
  struct Case {
    const char* name;
    SwapStep at;  // where the other program acts
    std::function<void()> act;
    const char* copy;  // where the compacted copy is left
  };
  // In the first case, a file appears under the backup name at Noted, so renaming the database to
  // the backup fails and the copy stays at the temporary name. In the second case, the compacted
  // copy is renamed away at MovedAside, so renaming it onto the database's name fails.
  const Case cases[] = {
      {"first rename", SwapStep::Noted,
       [&] {
         platform::WriteTextFile(platform::PosixFileSystem(),
                                 Path("Gearloft.BAK"), "not ours");
       },
       "GLF-TEMP.MDB"},
      {"second rename", SwapStep::MovedAside,
       [&] {
         ASSERT_EQ(
             ::rename(Path("GLF-TEMP.MDB").c_str(), Path("moved.mdb").c_str()),
             0);
       },
       "moved.mdb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hook captures c by reference; it is replaced for each case and cleared after the loop.
    commands().onSwapStep = [&](SwapStep step) {
      if (step == c.at) c.act();
    };
    ui.Expect(
        "Repair complete.\r\nClick Ok to begin compacting the database "
        "to conserve disk space.",
        MsgIcon::Information);
    ui.ExpectContaining(kBackupFailure, MsgIcon::Exclamation);
    Repair(ControlId::optGearloft);
    ui.Verify();
    // 21 rows: the 20 added customers plus the shop's own one.
    EXPECT_EQ(RowCount(Path("gearloft.mdb"), "Customer"), 21);
    EXPECT_EQ(RowCount(Path(c.copy), "Customer"), 21);
    // A failed swap leaves no swap note behind.
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.SWP")));
    EXPECT_TRUE(commands().LastRepairFailed());
    // Removes the stray copy so the next case starts from one database file.
    platform::DeleteFile(platform::PosixFileSystem(), Path(c.copy));
    // A backup file written by the other program is never overwritten.
    if (FileExists(platform::PosixFileSystem(), Path("Gearloft.BAK"))) {
      EXPECT_EQ(FileBytes(Path("Gearloft.BAK")), "not ours");
    }
  }
  // The corrections ran on the old file both times.
  EXPECT_EQ(corrections, 2);
  // The next run compacts as usual.
  commands().onSwapStep = nullptr;
  ui.AllowUnexpected(true);
  // With the hook cleared, the compaction runs normally and the 21 rows reach Gearloft.BAK.
  Repair(ControlId::optGearloft);
  EXPECT_EQ(ui.messages.back().text, "Compacting complete.");
  EXPECT_EQ(RowCount(Path("Gearloft.BAK"), "Customer"), 21);
}

// A damaged file fails the compaction with a Critical message. Its text must start with the
// compact error; rfind at position 0 is a prefix test.
TEST_F(RepairTest, FileThatIsNoDatabaseFailsTheCompactionAndStaysAsItWas) {
  StartShop();
  ui.AllowUnexpected(true);
  shell::testing::DamageFile(Path("shopdata.mdb"));
  const std::string before = FileBytes(Path("shopdata.mdb"));
  Repair(ControlId::optShopData);
  EXPECT_EQ(ui.messages.back().icon, MsgIcon::Critical);
  EXPECT_EQ(ui.messages.back().text.rfind(
                "An error occurred attempting to compact the database.  "
                "Possibly, there was insufficient room on your hard disk drive "
                "or another user/procedure already had the database file open. "
                " The original database file remains intact.  Error: ",
                0),
            0u);

  // After ShowAutoPanel, the repair shows no message box. The failure instead becomes the last
  // line of repair.log: the fixed prefix followed by error detail.
  form.ShowAutoPanel();
  const std::size_t shown = ui.messages.size();
  Repair(ControlId::optShopData);
  EXPECT_EQ(ui.messages.size(), shown);
  const std::string last = LogTexts(Path("repair.log")).back();
  EXPECT_EQ(last.rfind("Unable to repair shopdata.mdb. ", 0), 0u) << last;
  EXPECT_GT(last.size(), std::string("Unable to repair shopdata.mdb. ").size());
  // The damaged file is left byte for byte, and no backup is made.
  EXPECT_EQ(FileBytes(Path("shopdata.mdb")), before);
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("ShopData.BAK")));
}

// A process killed at any moment of a compaction leaves the database's name
// or its backup with every row, and the next run repairs on.
TEST_F(RepairTest, KilledAtAnyMomentOfACompaction) {
  StartShop();
  // 3000 more customers (3001 rows with the shop's own) make the copy long enough for the parent
  // to catch it in progress.
  AddCustomers(Path("gearloft.mdb"), 3000);
  const std::int64_t rows = 3001;
  struct Case {
    const char* name;
    int step;  // a SwapStep, or -1: while the engine writes the copy
  };
  const Case cases[] = {
      {"during the copy", -1},
      {"compacted", static_cast<int>(SwapStep::Compacted)},
      {"noted", static_cast<int>(SwapStep::Noted)},
      {"moved aside", static_cast<int>(SwapStep::MovedAside)},
      {"swapped", static_cast<int>(SwapStep::Swapped)},
      {"finished", static_cast<int>(SwapStep::Finished)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs the repair in a forked child with its own clock, ui, form and commands, so a
    // kill never takes down the test process. The child's hook raises SIGKILL when the swap
    // reaches the case's step.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::FakeClock clock;
      shell::TestUi childUi(&clock);
      childUi.AllowUnexpected(true);
      shell::MainForm childForm(childUi, clock);
      RepairCommands commands(childForm);
      Wire(childForm.hooks, commands);
      commands.onSwapStep = [&](SwapStep step) {
        if (static_cast<int>(step) == c.step) ::raise(SIGKILL);
      };
      childForm.Form_Load("", dir.Path());
      childForm.Option_Click(ControlId::optGearloft);
      childForm.cmdRepair_Click();
      // _exit ends the child without running atexit handlers or flushing stdio buffers inherited
      // from the parent.
      _exit(0);
    }
    // The busy loop stops once the engine's in-progress or finished copy exists, or once the child
    // has ended, and then kills the child. Because the child may already have exited, a signal is
    // checked only for the step cases.
    if (c.step < 0) {
      // Kill it as soon as the copy is being written (or when it is done).
      while (!FileExists(platform::PosixFileSystem(),
                         Path("GLF-TEMP.MDB.compact-tmp")) &&
             !FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.MDB")) &&
             ::waitpid(child, nullptr, WNOHANG) == 0) {
      }
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (c.step >= 0) {
      EXPECT_TRUE(WIFSIGNALED(status));
    }
    // Between the two renames the database's name may be empty, so every row under either the name
    // or the backup counts as kept.
    const bool kept = RowCount(Path("gearloft.mdb"), "Customer") == rows ||
                      RowCount(Path("Gearloft.BAK"), "Customer") == rows;
    EXPECT_TRUE(kept);

    ui.AllowUnexpected(true);
    // The next run, in the test process, recovers any half-done swap, then repairs and compacts.
    // Afterwards both files hold all 3001 rows, nothing temporary is left, and the four standard
    // customer queries are back.
    Repair(ControlId::optGearloft);
    EXPECT_EQ(ui.messages.back().text, "Compacting complete.");
    EXPECT_EQ(RowCount(Path("gearloft.mdb"), "Customer"), rows);
    EXPECT_EQ(RowCount(Path("Gearloft.BAK"), "Customer"), rows);
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.MDB")));
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.SWP")));
    EXPECT_EQ(QueryNames(Path("gearloft.mdb")).size(), 4u);
  }
}

// Root ignores permission bits: the repair runs in a child that has given
// up root.
TEST_F(RepairTest, ReadOnlyDataFolderLosesNothing) {
  StartShop();
  const std::string before = FileBytes(Path("w_orders.mdb"));
  // Mode 0555 stops a non-root user from creating or renaming files in the folder, so no backup or
  // temporary file can be made.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  // RunAsNobody runs the repair in a process without root and returns the texts shown, one per
  // line. If root cannot be dropped it returns "cannot drop root", and the test is skipped.
  const std::string outcome = RunAsNobody([&] {
    platform::FakeClock clock;
    shell::TestUi childUi(&clock);
    childUi.AllowUnexpected(true);
    shell::MainForm childForm(childUi, clock);
    RepairCommands commands(childForm);
    Wire(childForm.hooks, commands);
    childForm.Form_Load("", dir.Path());
    childForm.Option_Click(ControlId::optWOrders);
    childForm.cmdRepair_Click();
    std::string shown;
    for (const auto& m : childUi.messages) shown += m.text + "\n";
    return shown;
  });
  ::chmod(dir.Path().c_str(), 0700);
  if (outcome == "cannot drop root") GTEST_SKIP() << outcome;
  // The repair itself completes and only the compaction fails, leaving the file unchanged with no
  // backup or temporary file.
  EXPECT_NE(outcome.find("Repair complete."), std::string::npos) << outcome;
  EXPECT_NE(outcome.find("An error occurred attempting to compact the "
                         "database."),
            std::string::npos)
      << outcome;
  EXPECT_EQ(FileBytes(Path("w_orders.mdb")), before);
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("W_Orders.BAK")));
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.MDB")));
}

}  // namespace
}  // namespace glf::repair::testing
