/*
 * Drives the main window's start-up evaluation over shops built in a temporary folder, and checks
 * what the user sees for each database state. BuildShop makes a healthy shop, and single files are
 * then deleted, damaged, held or replaced before Start runs the window with a command line.
 * Interactive runs report each failure by message box in kEvaluationOrder and leave the last
 * failing database's option selected. Automatic runs write status lines and repair.log instead,
 * then call the AutoRepair hook. The last test builds shops with and without the structure markers
 * and checks which update buttons appear.
 */
#include <sys/stat.h>

#include <set>

#include "platform/files.h"
#include "platform/lockfile.h"
#include "shell/test_fixture.h"
#include "shell/test_shop.h"

namespace glf::shell {
namespace {

using testing::BuildShop;
using testing::DamageFile;
using testing::MainFormTest;
using testing::ShopSpec;

// Each database has an option of its own captioned with its tag, and a Data
// control of its own that opens its record source.
TEST_F(MainFormTest, EachDatabaseHasItsOwnOptionAndDataControl) {
  // Sets collapse duplicates, so sizes of four prove that each kind maps to a distinct option and
  // a distinct Data control.
  std::set<ControlId> options;
  std::set<const engine::DataControl*> controls;
  for (const schema::DatabaseFacts& d : schema::Databases()) {
    SCOPED_TRACE(d.file);
    options.insert(OptionOf(d.kind));
    controls.insert(&form.DataControlOf(d.kind));
    EXPECT_EQ(form.Option(OptionOf(d.kind)).Caption, d.tag);
    EXPECT_EQ(form.DataControlOf(d.kind).RecordSource, d.recordSource);
  }
  EXPECT_EQ(options.size(), 4u);
  // No database may map to optOther, which is kept for a database not listed.
  EXPECT_EQ(options.count(ControlId::optOther), 0u);
  EXPECT_EQ(controls.size(), 4u);
}

TEST_F(MainFormTest, HealthyShopShowsNothing) {
  BuildShop(dir.Path());
  // An empty command line gives the interactive run, where any problem would appear as a message
  // box.
  Start("");
  EXPECT_TRUE(ui.messages.empty());
  // With no failure, the initial selection optGearloft is left as it was.
  EXPECT_TRUE(form.form.optGearloft.Value);
  EXPECT_FALSE(form.form.cmdMileage.Visible);
  EXPECT_FALSE(form.form.cmdSource.Visible);
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), dir / "repair.log"));
  // Each check leaves its Data control detached and the file free.
  for (const schema::DatabaseFacts& info : schema::Databases()) {
    // Detached means both an empty DatabaseName and no open database object.
    EXPECT_EQ(form.DataControlOf(info.kind).DatabaseName, "");
    EXPECT_EQ(form.DataControlOf(info.kind).database(), nullptr);
    EXPECT_FALSE(
        platform::IsDatabaseInUse(platform::PosixFileSystem(), dir / info.file))
        << info.file;
  }
}

TEST_F(MainFormTest, FailuresReportedInEvaluationOrderAndLastOptionSelected) {
  BuildShop(dir.Path());
  platform::DeleteFile(platform::PosixFileSystem(),
                       dir / "gearloft.mdb");  // missing
  DamageFile(dir / "shopdata.mdb");            // damaged
  // Expectations are queued in the order they must appear, and gearloft comes before shopdata in
  // kEvaluationOrder.
  ui.Expect(
      "Upon preliminary evaluation, the Gearloft.MDB file requires "
      "repair.",
      MsgIcon::Information);
  ui.Expect(
      "Upon preliminary evaluation, the ShopData.MDB file requires "
      "repair.",
      MsgIcon::Information);
  Start("");
  // shopdata is the later of the two failures in kEvaluationOrder, so its option ends up selected.
  EXPECT_TRUE(form.form.optShopData.Value);
  EXPECT_FALSE(form.form.optGearloft.Value);
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), dir / "repair.log"));
  // Without gearloft.mdb both markers count as missing.
  EXPECT_TRUE(form.form.cmdMileage.Visible);
  EXPECT_TRUE(form.form.cmdSource.Visible);
}

TEST_F(MainFormTest, DatabaseHeldExclusivelyOrWithoutItsTableRequiresRepair) {
  BuildShop(dir.Path());
  // A second engine keeps w_orders.mdb open exclusively, so the window's own open of it fails.
  engine::DBEngine other;
  auto held =
      other.OpenDatabase(dir / "w_orders.mdb", engine::OpenMode::Exclusive);
  {  // mgmtdata.mdb without its record-source table "Orders"
    platform::DeleteFile(platform::PosixFileSystem(), dir / "mgmtdata.mdb");
    engine::DBEngine e;
    // The new file is a working database with one unrelated table, so only the missing
    // record-source table can make it fail.
    auto db = e.CreateDatabase(dir / "mgmtdata.mdb", engine::kLocaleGeneral);
    engine::TableDef t;
    t.Name = "Summary";
    engine::FieldDef f;
    f.Name = "Status";
    f.Size = 1;
    t.Fields.Append(f);
    db->AppendTableDef(t);
    db->Close();
  }
  // w_orders precedes mgmtdata in kEvaluationOrder, so its message comes first and mgmtdata's
  // option is left selected.
  ui.Expect(
      "Upon preliminary evaluation, the W_Orders.MDB file requires "
      "repair.",
      MsgIcon::Information);
  ui.Expect(
      "Upon preliminary evaluation, the MgmtData.MDB file requires "
      "repair.",
      MsgIcon::Information);
  Start("");
  EXPECT_TRUE(form.form.optMgmtData.Value);
  // The exclusive handle is closed only after Start, so it covers the whole evaluation.
  held->Close();
}

TEST_F(MainFormTest, AutomaticModeLogsInsteadOfMessagesThenRunsTheHook) {
  BuildShop(dir.Path());
  platform::DeleteFile(platform::PosixFileSystem(), dir / "w_orders.mdb");
  DamageFile(dir / "gearloft.mdb");
  int runs = 0;
  std::vector<std::string> statusAtRun;
  // The hook records its call count and the status list as it stands at that moment, then reports
  // failure.
  form.hooks.AutoRepair = [&] {
    ++runs;
    statusAtRun = form.form.lstAuto.Items;
    return AutoRunOutcome::Failed;
  };
  Start("1111 /SQ");  // DATAVERSION 4: the panel comes at the first paint
  form.Form_Paint();  // a second paint evaluates nothing again
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(ui.messages.empty());
  // Status lines follow kEvaluationOrder, gearloft before w_orders, without the "Upon preliminary
  // evaluation" lead-in that the messages carry.
  EXPECT_EQ(statusAtRun,
            (std::vector<std::string>{"Gearloft.MDB file requires repair.",
                                      "W_Orders.MDB file requires repair."}));
  // Each failure is logged as a line with a leading space and a CRLF ending, and the checking line
  // is not written to the log.
  const std::string log = Read("repair.log");
  EXPECT_NE(log.find(" Gearloft.MDB file requires repair.\r\n"),
            std::string::npos);
  EXPECT_NE(log.find(" W_Orders.MDB file requires repair.\r\n"),
            std::string::npos);
  EXPECT_EQ(log.find("Checking"), std::string::npos);
  // w_orders is the last failure in kEvaluationOrder, so its option is selected even in the
  // automatic run.
  EXPECT_TRUE(form.form.optWOrders.Value);
  // The structure checks belong to the interactive run only.
  EXPECT_FALSE(form.form.cmdMileage.Visible);
}

// A genuine Jet file under a database's name is told apart from damage.
TEST_F(MainFormTest, GenuineJetFileIsReportedAsOneToConvert) {
  BuildShop(dir.Path());
  platform::DeleteFile(platform::PosixFileSystem(), dir / "shopdata.mdb");
  // GLF_NWIND supplies the genuine Jet file, and under shopdata.mdb's name it must draw the
  // convert message rather than the repair one.
  platform::CopyFile(platform::PosixFileSystem(), GLF_NWIND,
                     dir / "shopdata.mdb");
  ui.Expect(
      "ShopData.MDB is a database of the older engine.  Convert it with "
      "Database from Jet.",
      MsgIcon::Information);
  Start("");
  EXPECT_TRUE(form.form.optShopData.Value);
}

TEST_F(MainFormTest, GenuineJetFileIsLoggedAsOneToConvertInTheAutomaticRun) {
  BuildShop(dir.Path());
  platform::DeleteFile(platform::PosixFileSystem(), dir / "gearloft.mdb");
  platform::CopyFile(platform::PosixFileSystem(), GLF_NWIND,
                     dir / "gearloft.mdb");
  // The hook only reports failure, so the logged line comes from the evaluation before it.
  form.hooks.AutoRepair = [] { return AutoRunOutcome::Failed; };
  Start("1111 /SQ");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_NE(
      Read("repair.log")
          .find(" Gearloft.MDB is a database of the older engine.  Convert "
                "it with Database from Jet.\r\n"),
      std::string::npos);
}

TEST_F(MainFormTest, AutomaticRunFailureEndsOnlyTheRun) {
  BuildShop(dir.Path());
  int runs = 0;
  // The hook throws instead of returning, so the failure happens inside the automatic run itself.
  form.hooks.AutoRepair = [&]() -> AutoRunOutcome {
    ++runs;
    throw glf::Error("Path/File access error");
  };
  // With this command line the run reaches the hook exactly once.
  Start("0000 ");
  EXPECT_EQ(runs, 1);
  // Not reported as an unhandled error: the window simply stays, and the
  // run's outcome says why it stopped.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(form.Ended());
  // The thrown description is kept in autoRunError, and the outcome becomes Stopped rather than
  // Failed.
  EXPECT_EQ(form.autoRun, AutoRunOutcome::Stopped);
  EXPECT_EQ(form.autoRunError, "Path/File access error");
}

TEST_F(MainFormTest, UnwritableLogDuringEvaluationIsSkipped) {
  ShopSpec spec;
  spec.dataVersion = "3.95";
  BuildShop(dir.Path(), spec);
  platform::DeleteFile(platform::PosixFileSystem(), dir / "shopdata.mdb");
  platform::DeleteFile(platform::PosixFileSystem(), dir / "mgmtdata.mdb");
  // A folder in the way of the activity log makes every write fail.
  ASSERT_EQ(::mkdir((dir / "repair.log").c_str(), 0700), 0);
  Start("1111 ");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(form.form.optMgmtData.Value);  // the selections still happen
  // Neither failure reaches the status list or a message box; only the checking line is listed.
  EXPECT_EQ(form.form.lstAuto.Items,
            std::vector<std::string>{"Checking databases ..."});
}

// The mileage button shows when gearloft or w_orders lacks its mileage marker, and the source
// button shows when gearloft lacks its source marker.
TEST(StructureCheckTest, ButtonsFollowTheMarkers) {
  struct Case {
    bool gearloftMileage, gearloftSource, wordersMileage;
    bool mileageButton, sourceButton;
  } cases[] = {
      {true, true, true, false, false},
      {true, true, false, true, false},  // work orders lack the mileage marker
      {false, true, true, true, false},
      {true, false, true, false, true},
      {false, false, false, true, true},  // 16-bit style: no "Ver" at all
  };
  for (const Case& c : cases) {
    // A fresh harness per case keeps one shop's folder and window state out of the next case.
    testing::MainFormHarness t;
    ShopSpec spec;
    spec.gearloftMileage = c.gearloftMileage;
    spec.gearloftSource = c.gearloftSource;
    spec.wordersMileage = c.wordersMileage;
    BuildShop(t.dir.Path(), spec);
    t.Start("");
    EXPECT_EQ(t.form.form.cmdMileage.Visible, c.mileageButton);
    EXPECT_EQ(t.form.form.cmdSource.Visible, c.sourceButton);
  }
}

}  // namespace
}  // namespace glf::shell
