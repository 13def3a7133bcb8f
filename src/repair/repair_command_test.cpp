/*
 * Runs the repair command end to end on real database files in a test folder. Each test sets up
 * the shop with StartShop and queues the message boxes it expects on the fake ui. It then runs the
 * command through Repair with an option (and, for Other, a typed name). Finally it checks the
 * files, row counts, stored queries, form controls and logs left behind. The hook points of
 * RepairCommands (corrections, onSwapStep) let tests watch or disturb the steps inside a run.
 */
#include <unistd.h>

#include "platform/files.h"
#include "repair/test_support.h"

namespace glf::repair::testing {
namespace {

using platform::DatabaseLock;
using platform::FileExists;
using shell::ControlId;
using shell::MsgIcon;

// FinishRepair's interactive message; these tests expect the form's run.LineBreak between its two
// sentences to be CR LF.
constexpr const char* kRepairComplete =
    "Repair complete.\r\nClick Ok to begin compacting the database to "
    "conserve disk space.";

// One row per database option: its file as the data folder holds it, the backup name the
// compaction leaves, a table each test database holds one row of, the tag LastRepairedDb reports,
// and how many standard queries RestoreQueryDefs creates for it.
struct DbCase {
  ControlId option;
  const char* file;
  const char* backup;
  const char* table;
  const char* tag;
  std::size_t standardQueries;
};

// Same order as kOptionOrder; each tag differs from its file name in case, so LastRepairedDb must
// report the schema tag rather than the file name.
const DbCase kDbCases[] = {
    {ControlId::optGearloft, "gearloft.mdb", "Gearloft.BAK", "Customer",
     "Gearloft.MDB", 4},
    {ControlId::optShopData, "shopdata.mdb", "ShopData.BAK", "Inventory",
     "ShopData.MDB", 1},
    {ControlId::optWOrders, "w_orders.mdb", "W_Orders.BAK", "Orders",
     "W_Orders.MDB", 10},
    {ControlId::optMgmtData, "mgmtdata.mdb", "MgmtData.BAK", "Summary",
     "MgmtData.MDB", 2},
};

// A work-orders database under another name in `folder`.
void MakeWorkOrders(const std::string& path) {
  // The database is built in a scratch folder and then renamed into place, so the test folder's
  // own w_orders.mdb is never touched and `path` may lie in any folder.
  platform::testing::TestFolder scratch;
  engine::DBEngine engine;
  shell::testing::BuildDatabase(engine, scratch.Path(), schema::Kind::WOrders);
  platform::RenameFile(platform::PosixFileSystem(), scratch / "w_orders.mdb",
                       path);
}

// The four databases are repaired one after another in one shop; each must keep its row in both
// the compacted file and the backup.
TEST_F(RepairTest, RepairsCompactsAndKeepsABackupOfEachDatabase) {
  StartShop();
  for (const DbCase& c : kDbCases) {
    SCOPED_TRACE(c.file);
    ui.Expect(kRepairComplete, MsgIcon::Information);
    ui.Expect("Compacting complete.", MsgIcon::Information);
    Repair(c.option);
    ui.Verify();
    EXPECT_EQ(RowCount(Path(c.file), c.table), 1);
    EXPECT_EQ(RowCount(Path(c.backup), c.table), 1);
    EXPECT_EQ(QueryNames(Path(c.file)).size(), c.standardQueries);
    // The database keeps its own file name, the temporary file is gone.
    EXPECT_EQ(platform::FileNameOf(platform::ResolvePath(
                  platform::PosixFileSystem(), Path(c.file))),
              c.file);
    // A completed swap leaves neither the temporary copy nor the swap note behind.
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.MDB")));
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.SWP")));
    EXPECT_EQ(commands().LastRepairedDb(), c.tag);
    // CloseButtonGuard enables cmdClose again when cmdRepair_Click leaves.
    EXPECT_TRUE(form.form.cmdClose.Enabled);
    EXPECT_FALSE(ui.waitPointer);
  }
  // Nothing failed and no null field was corrected, so neither Failed nor FinishRepair wrote an
  // error-log line.
  EXPECT_TRUE(Lines(Path("Errorlog.DAT")).empty());
}

// The early ways out: a message, nothing touched, cmdClose enabled again.
TEST_F(RepairTest, EarlyExitsTouchNothingAndEnableClose) {
  StartShop();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    ControlId option;
    const char* other;
    const char* message;
    MsgIcon icon;
  };
  // Each case leaves before any repair: no option is set, the name trims to empty, or no archive
  // is found. "*.ARC" still selects the archive pass because cmdRepair_Click lowers the text
  // before comparing it.
  const Case cases[] = {
      {"no option", [&] { form.form.optGearloft.Value = false; },
       ControlId::None, "", "No databases were selected for repair.",
       MsgIcon::Exclamation},
      {"other empty", [] {}, ControlId::optOther, "   ",
       "Enter the database name of the other database to be "
       "repaired/compacted.",
       MsgIcon::Information},
      {"no archives", [] {}, ControlId::optOther, "*.ARC",
       "No archive files found.", MsgIcon::Exclamation},
  };
  // Nothing repaired yet; no failed command names a database.
  ASSERT_EQ(commands().LastRepairedDb(), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const int beeps = ui.beeps;
    ui.Expect(c.message, c.icon);
    // ControlId::None clicks the command directly, leaving every option as arranged.
    if (c.option == ControlId::None) {
      form.cmdRepair_Click();
    } else {
      Repair(c.option, c.other);
    }
    ui.Verify();
    // Each early way out beeps exactly once.
    EXPECT_EQ(ui.beeps, beeps + 1);
    EXPECT_TRUE(form.form.cmdClose.Enabled);
    EXPECT_FALSE(ui.waitPointer);
    EXPECT_EQ(commands().LastRepairedDb(), "");
  }
  // Only the empty-name case moves focus, and it moves it to txtOther.
  EXPECT_EQ(ui.focusCalls.back(), ControlId::txtOther);
  EXPECT_TRUE(
      platform::FindFiles(platform::PosixFileSystem(), dir.Path(), "*.BAK")
          .empty());
}

// A database another process holds (shared or exclusively) is reported and
// left alone; in automatic mode the report goes to the activity log.
TEST_F(RepairTest, DatabaseHeldByAnotherProcessIsLeftAlone) {
  StartShop();
  for (auto mode :
       {DatabaseLock::Mode::Shared, DatabaseLock::Mode::Exclusive}) {
    // Holder keeps the file locked for this iteration. Both lock modes must count as in use, since
    // DatabaseInUse reads the lock file rather than opening the database.
    Holder holder(Path("shopdata.mdb"), mode);
    ui.Expect(
        "Unable to repair the database.  The database is currently in "
        "use.",
        MsgIcon::Exclamation);
    Repair(ControlId::optShopData);
    ui.Verify();
    EXPECT_TRUE(form.form.cmdClose.Enabled);
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("ShopData.BAK")));
    // ReportInUse marks the failure as unrepaired, unlike the early ways out above.
    EXPECT_TRUE(commands().LastRepairFailed());
  }
  // In automatic mode ReportInUse writes its line to the activity log instead of showing a box.
  form.ShowAutoPanel();
  Holder holder(Path("w_orders.mdb"), DatabaseLock::Mode::Shared);
  Repair(ControlId::optWOrders);
  EXPECT_EQ(
      LogTexts(Path("repair.log")).back(),
      "Unable to repair w_orders.mdb.  The database is currently in use.");
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("W_Orders.BAK")));
  // The held database keeps its row: it was neither repaired nor compacted.
  EXPECT_EQ(RowCount(Path("w_orders.mdb"), "Orders"), 1);
}

TEST_F(RepairTest, RepeatedRepairOfTheSameDatabaseRemovesItsQueriesFirst) {
  // AllowUnexpected lets the boxes of the four repairs pass without listing them.
  StartShop("", {});
  ui.AllowUnexpected(true);
  const std::string db = Path("gearloft.mdb");
  auto addUserQuery = [&] {
    engine::DBEngine engine;
    auto d = engine.OpenDatabase(db);
    d->CreateQueryDef("Mine", "SELECT * FROM Customer");
    d->Close();
  };
  auto has = [&](const std::string& name) {
    auto names = QueryNames(db);
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  addUserQuery();
  Repair(ControlId::optGearloft);
  EXPECT_TRUE(has("Mine"));  // first repair: nothing removed
  Repair(ControlId::optShopData);
  // RepairFile removes queries only when the tag equals lastRepairedDb_, and the ShopData repair
  // has just replaced that tag.
  Repair(ControlId::optGearloft);
  EXPECT_TRUE(has("Mine"));  // another database in between
  Repair(ControlId::optGearloft);
  EXPECT_FALSE(has("Mine"));  // twice in a row
  // After the removal only the four standard Gearloft queries are restored.
  EXPECT_EQ(QueryNames(db).size(), 4u);
}

// A database the engine's repair had to salvage: an interactive repair
// says what was saved and lost in a box before "Repair complete.".
TEST_F(RepairTest, SalvagedDatabaseSaysWhatWasSavedAndLost) {
  StartShop();
  AddCustomers(Path("gearloft.mdb"), 3000);
  {
    // A primary index names every row, so the lost ones can be counted.
    engine::DBEngine engine;
    auto db = engine.OpenDatabase(Path("gearloft.mdb"));
    db->AppendIndex("Customer", {"PrimaryKey", "+CustID", true, true});
    db->Close();
  }
  const std::int64_t before = RowCount(Path("gearloft.mdb"), "Customer");
  // Damages a leaf of the table, so the engine's repair must salvage the file and loses some
  // Customer rows.
  CorruptTableLeaf(Path("gearloft.mdb"));
  // The salvage box comes first because FinishRepair calls ReportSalvage before its own message.
  ui.ExpectContaining("The repair of gearloft.mdb salvaged a damaged file: ",
                      MsgIcon::Information);
  ui.Expect(kRepairComplete, MsgIcon::Information);
  ui.Expect("Compacting complete.", MsgIcon::Information);
  Repair(ControlId::optGearloft);
  ui.Verify();
  ASSERT_GE(ui.messages.size(), 1u);
  const std::int64_t after = RowCount(Path("gearloft.mdb"), "Customer");
  ASSERT_LT(after, before);
  // Counts are per table: with 3001 rows before and 2950 after, the text must hold "Customer: 2950
  // saved, 51 lost".
  EXPECT_NE(ui.messages[0].text.find("Customer: " + std::to_string(after) +
                                     " saved, " +
                                     std::to_string(before - after) + " lost"),
            std::string::npos)
      << ui.messages[0].text;
}

// Long work shows how far it is: the salvage of a damaged database and the
// compaction after it each report their progress (once they have run a
// second, with the time left) and end it.
TEST_F(RepairTest, LongRepairAndCompactionShowTheirProgress) {
  StartShop();
  AddCustomers(Path("gearloft.mdb"), 3000);
  CorruptTableLeaf(Path("gearloft.mdb"));
  ui.AllowUnexpected(true);
  // Each clock read moves time on by 0.2 seconds, so the work passes the one-second mark at which
  // progress is reported.
  clock.AdvanceOnEachRead(0.2);  // the work takes time as it reports
  Repair(ControlId::optGearloft);
  clock.AdvanceOnEachRead(0);
  std::vector<std::string> works;
  for (const shell::Progress& p : ui.progress) {
    // Consecutive reports of one work collapse into one entry, so the list keeps only the order in
    // which the works ran.
    if (works.empty() || works.back() != p.what) works.push_back(p.what);
    EXPECT_GT(p.total, 0) << p.what;
    EXPECT_LE(p.done, p.total) << p.what;
  }
  EXPECT_EQ(works, (std::vector<std::string>{"Repairing gearloft.mdb",
                                             "Compacting Gearloft.MDB"}));
  // Two works, and each ends its progress exactly once.
  EXPECT_EQ(ui.progressEnds, 2);
  EXPECT_EQ(ui.messages.back().text, "Compacting complete.");
}

TEST_F(RepairTest, ArchivePassRepairsAndCompactsEveryArchive) {
  StartShop();
  const char* archives[] = {"one.arc", "TWO.ARC", "three.Arc"};
  // The three names differ in case and must all be found by "*.arc"; "notes.arc.txt" must not
  // match.
  for (const char* name : archives) MakeWorkOrders(Path(name));
  platform::WriteTextFile(platform::PosixFileSystem(), Path("notes.arc.txt"),
                          "not an archive");

  // The progress shown while each archive is compacted, rounded.
  std::vector<int> progress;
  // ArchivePass updates FloodPercent only after an archive's compaction, so each Compacted step
  // sees the share of the archives before it.
  commands().onSwapStep = [&](SwapStep step) {
    if (step == SwapStep::Compacted) {
      progress.push_back(form.form.panProgress.FloodPercent);
    }
  };
  ui.Expect("Repair and compacting complete on all 3 archive files.",
            MsgIcon::Information);
  Repair(ControlId::optOther, "*.ARC");
  ui.Verify();
  // With count 3, (1*200+3)/6 is 33 and (2*200+3)/6 is 67; the third update gives (3*200+3)/6 =
  // 100.
  EXPECT_EQ(progress, (std::vector<int>{0, 33, 67}));
  // archivePass_ stays true after the pass; only the next cmdRepair_Click clears it.
  EXPECT_TRUE(commands().InArchivePass());
  EXPECT_FALSE(form.form.panProgress.Visible);
  EXPECT_EQ(form.form.panProgress.FloodPercent, 100);
  EXPECT_EQ(form.form.lstArcs.ListCount(), 3);
  // run.OtherDbName and the last repaired tag are left at the last archive in the list.
  EXPECT_EQ(commands().run.OtherDbName, form.form.lstArcs.Items.back());
  EXPECT_EQ(commands().LastRepairedDb(), form.form.lstArcs.Items.back());
  for (const char* name : archives) {
    EXPECT_EQ(RowCount(Path(name), "Orders"), 1);
    EXPECT_EQ(QueryNames(Path(name)).size(), 10u);
  }
  // Each archive is compacted as Other, and just one Other.* file is left in the folder.
  EXPECT_EQ(
      platform::FindFiles(platform::PosixFileSystem(), dir.Path(), "Other.*")
          .size(),
      1u);

  // The next repair is an ordinary one again.
  ui.Expect(kRepairComplete, MsgIcon::Information);
  ui.Expect("Compacting complete.", MsgIcon::Information);
  Repair(ControlId::optGearloft);
  EXPECT_FALSE(commands().InArchivePass());
}

TEST_F(RepairTest, OtherDatabaseNames) {
  StartShop();
  // One name holds spaces and one an apostrophe; the padding added below is trimmed by
  // cmdRepair_Click.
  const char* names[] = {"my old shop.mdb", "o'brien.mdb"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    MakeWorkOrders(Path(name));
    ui.Expect(kRepairComplete, MsgIcon::Information);
    ui.Expect("Compacting complete.", MsgIcon::Information);
    Repair(ControlId::optOther, std::string("  ") + name + " ");
    ui.Verify();
    EXPECT_EQ(commands().run.OtherDbName, name);
    EXPECT_EQ(RowCount(Path(name), "Orders"), 1);
    EXPECT_EQ(QueryNames(Path(name)).size(), 10u);
    // An Other database is backed up as Other.BAK, whatever its own name is.
    EXPECT_EQ(RowCount(Path("Other.BAK"), "Orders"), 1);
  }

  // A name with a folder of its own is repaired and compacted there, with
  // its temporary file and backup in that folder, never joined to the data
  // folder.
  platform::testing::TestFolder elsewhere;
  // A name starting with '/' is returned unchanged by OtherPath instead of being joined to the
  // working folder.
  const std::string outside = elsewhere / "w_orders.mdb";
  MakeWorkOrders(outside);
  const std::string dataBackup = FileBytes(Path("Other.BAK"));
  ui.Expect(kRepairComplete, MsgIcon::Information);
  ui.Expect("Compacting complete.", MsgIcon::Information);
  Repair(ControlId::optOther, outside);
  ui.Verify();
  EXPECT_EQ(QueryNames(outside).size(), 10u);
  EXPECT_EQ(RowCount(outside, "Orders"), 1);
  EXPECT_EQ(RowCount(elsewhere / "Other.BAK", "Orders"), 1);
  EXPECT_FALSE(
      FileExists(platform::PosixFileSystem(), elsewhere / "GLF-TEMP.MDB"));
  // The data folder's Other.BAK is byte for byte unchanged, so the backup went to the other
  // folder.
  EXPECT_EQ(FileBytes(Path("Other.BAK")), dataBackup);
  // The data folder's own w_orders.mdb shares the file name but keeps its row.
  EXPECT_EQ(RowCount(Path("w_orders.mdb"), "Orders"), 1);

  // A name in quotes is taken as typed: no such file.
  ui.Expect(kRepairComplete, MsgIcon::Information);
  // The quotes stay part of the name, so the engine's repair fails quietly. The command still
  // reaches FinishRepair, and the critical error box follows "Repair complete.".
  ui.ExpectContaining("Error: Could not find file", MsgIcon::Critical);
  Repair(ControlId::optOther, "\"o'brien.mdb\"");
  EXPECT_EQ(RowCount(Path("o'brien.mdb"), "Orders"), 1);
}

// The hook points of the corrections run in their places; their count goes
// to the error log.
TEST_F(RepairTest, CorrectionHooksRunInOrderAndTheirCountIsLogged) {
  StartShop();
  std::vector<std::string> calls;
  CorrectionHooks& hooks = commands().corrections;
  // Runs after RepairFile but before Compact, so no backup exists yet.
  hooks.RepairRecomm = [&](RepairRun&) {
    calls.push_back("RepairRecomm");
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(),
                            Path("Gearloft.BAK")));  // before compacting
  };
  hooks.ResolveNullPrices = [&](RepairRun&) {
    calls.push_back("ResolveNullPrices");
  };
  const std::pair<Target, std::string> sets[] = {
      {schema::Kind::Gearloft, "gearloft"},
      {schema::Kind::MgmtData, "mgmtdata"},
      {schema::Kind::ShopData, "shopdata"},
      {schema::Kind::WOrders, "w_orders"},
      {kOther, "other"}};
  for (const auto& [target, name] : sets) {
    // The init-capture copies name, because a structured binding cannot be captured directly
    // before C++20.
    hooks.AfterCompactionOf(target) = [&, name = name](RepairRun& run) {
      calls.push_back("after " + name);
      if (name == "gearloft") {
        EXPECT_TRUE(
            FileExists(platform::PosixFileSystem(), Path("Gearloft.BAK")));
        // Only the Gearloft set adds corrected fields. cmdRepair_Click resets run, so the error
        // log gets just the one count of 3.
        run.NullFixCount = 3;
      }
    };
  }
  ui.AllowUnexpected(true);
  Repair(ControlId::optGearloft);
  Repair(ControlId::optShopData);
  Repair(ControlId::optMgmtData);
  // WOrders and Other are never repaired here, so their sets do not run; each repair's follow-up
  // correction comes before its compaction's set.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "RepairRecomm", "after gearloft", "ResolveNullPrices",
                       "after shopdata", "after mgmtdata"}));
  auto errors = Lines(Path("Errorlog.DAT"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(": 3 null fields corrected."), std::string::npos);

  // An error escaping a correction: the swap is complete, the backup
  // message reports it.
  hooks.AfterCompactionOf(schema::Kind::WOrders) = [](RepairRun&) {
    throw glf::Error("Correction broke.");
  };
  ui.AllowUnexpected(false);
  ui.Expect(kRepairComplete, MsgIcon::Information);
  ui.Expect(
      "An error occurred attempting to backup the database file.  The "
      "previous backup file was in use or unable to be deleted.  The original "
      "file remains intact.  Try compacting later.  Error:Correction broke.",
      MsgIcon::Exclamation);
  Repair(ControlId::optWOrders);
  // The error was reported as a backup failure, yet the swap completed: the backup exists and the
  // database holds its row.
  EXPECT_TRUE(FileExists(platform::PosixFileSystem(), Path("W_Orders.BAK")));
  EXPECT_EQ(RowCount(Path("w_orders.mdb"), "Orders"), 1);
}

}  // namespace
}  // namespace glf::repair::testing
