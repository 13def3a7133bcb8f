// Conversions that meet faults, through the launcher on sample shops: a
// work file the builder cannot make, an old file that cannot be moved, a
// failed repair, a missing or damaged template, a damaged old database,
// archives outside the working folder, a window closed without Go; and the
// structure-update commands' two branches.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "convert/database_swap.h"
#include "convert/make_copy32.h"
#include "convert/test_support.h"
#include "corrections/hooks.h"
#include "platform/files.h"

namespace glf::convert::testing {
namespace {

using shell::MsgAnswer;
using shell::MsgIcon;

const char* const kFileAccessError = "There has been a file access error.";
const char* const kFailureLine =
    "A database has not converted correctly it is better to restore from "
    "backup than to continue";

TEST_F(ConvertTest, WorkFileTheBuilderCannotMakeLeavesTheDatabase) {
  MakeShop(true);
  // A folder where the management database's work file would go.
  ASSERT_EQ(::mkdir(Path("DBF2_16.mdb").c_str(), 0700), 0);
  StartUtility();
  Choose("Database to 16");
  ExpectLoad16();
  ui.Expect(kFileAccessError, MsgIcon::Exclamation);
  ExpectConverted();
  ExpectCloseQuestion();
  form.cmdConvert_Click();

  EXPECT_EQ(VersionOf(Path("gearloft.mdb")), "2.0");
  EXPECT_EQ(VersionOf(Path("mgmtdata.mdb")), "3.0");
  EXPECT_EQ(VersionOf(Path("shopdata.mdb")), "2.0");
  EXPECT_TRUE(
      Logged("MgmtData.mdb stays as it was: its new file could not be made."));
  // A file error of the conversion makes the run end with its failure line,
  // and the record says which database has which format.
  EXPECT_TRUE(Logged(kFailureLine));
  EXPECT_FALSE(Logged("Gearloft.mdb repaired successfully"));
  EXPECT_EQ(VersionCode(), "0100");
  EXPECT_EQ(form.run.FormatCode, "0100");
  EXPECT_EQ(StampedCopies(dir.Path()).size(), 3u);
}

// A database another program holds cannot be held for its swap (what that
// program writes would land only in the time-stamped copy): it stays as it
// was under its name, no copy of it is made, the work file goes.
TEST_F(ConvertTest, DatabaseHeldByAnotherProgramStaysUnderItsName) {
  MakeShop(false);
  StartUtility();
  // The rows come from a copy; the database itself is held by another
  // program when its turn comes.
  platform::CopyFile(platform::PosixFileSystem(), Path("gearloft.mdb"),
                     Path("source.mdb"));
  FrmMakeCopy32 window(commands());
  window.BeginDatabaseRun();
  repair::testing::Holder holder(Path("gearloft.mdb"),
                                 platform::DatabaseLock::Mode::Shared);
  ui.Expect(kFileAccessError, MsgIcon::Exclamation);
  EXPECT_FALSE(
      window.ConvertDatabase(schema::Kind::Gearloft, Path("source.mdb")));
  EXPECT_TRUE(window.ConversionFailed());
  EXPECT_EQ(VersionOf(Path("gearloft.mdb")), "2.0");
  EXPECT_TRUE(StampedCopies(dir.Path()).empty());
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), Path("DBF1_32.mdb")));
  EXPECT_NE(Log().back().find("Gearloft.mdb stays as it was: it could not be "
                              "held for its swap (The database '"),
            std::string::npos)
      << Log().back();
  EXPECT_NE(Log().back().find("in use by another user."), std::string::npos)
      << Log().back();
  EXPECT_EQ(window.RecordedCode(), "0000");
}

TEST_F(ConvertTest, FailedRepairEndsTheRunWithTheFailureLine) {
  MakeShop(false);
  StartUtility();
  // The first compaction loses its compacted copy before the swap.
  bool once = false;
  repairCommands().onSwapStep = [&](repair::SwapStep step) {
    if (step == repair::SwapStep::Compacted && !once) {
      once = true;
      // Behind the back of the compaction, which holds the file's lock.
      ASSERT_EQ(::unlink(Path("GLF-TEMP.MDB").c_str()), 0);
    }
  };
  Choose("Database to 32");
  ExpectLoad32();
  ExpectConverted();
  ExpectCloseQuestion();
  form.cmdConvert_Click();
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(Path(file)), "3.0");
  EXPECT_TRUE(Logged(kFailureLine));
  EXPECT_FALSE(Logged("MgmtData.mdb repaired successfully"));
  EXPECT_EQ(VersionCode(), "1111");
  EXPECT_TRUE(commands().LastConversionFailed());
}

// Another workstation's conversion holds the data folder's conversion names:
// this run converts nothing, records nothing and ends as failed.
TEST_F(ConvertTest, GoWhileAnotherConversionRunsConvertsNothing) {
  MakeShop(false);
  StartUtility();
  const std::string code = VersionCode();
  repair::testing::Holder other(Path(kConvertLock),
                                platform::DatabaseLock::Mode::Exclusive);
  Choose("Database to 32");
  ExpectLoad32();
  ui.Expect(kFileAccessError, MsgIcon::Exclamation);
  ExpectCloseQuestion();
  form.cmdConvert_Click();
  ui.Verify();
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(Path(file)), "2.0");
  EXPECT_TRUE(StampedCopies(dir.Path()).empty());
  EXPECT_TRUE(FilesLike(dir.Path(), "DBF*.*").empty());
  EXPECT_EQ(VersionCode(), code);
  EXPECT_TRUE(commands().LastConversionFailed());
  ASSERT_FALSE(Log().empty());
  // The lock's error is quoted without its own full stop.
  EXPECT_EQ(Log().back(),
            "Nothing was converted: the data folder's conversion lock could "
            "not be taken (The database '" +
                Path(kConvertLock) +
                "' is opened exclusively by another user).");
}

// A conversion killed in the middle of a compaction's swap (its repairs): the
// next start puts the database back under its name.
TEST_F(ConvertTest, StartAfterAKillInsideARepairSwapFindsEveryDatabase) {
  MakeShop(false);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StartUtility();
    repairCommands().onSwapStep = [](repair::SwapStep step) {
      if (step == repair::SwapStep::MovedAside) ::_exit(0);  // the kill
    };
    ui.AllowUnexpected(true);
    Choose("Database to 32");
    ExpectLoad32();
    form.cmdConvert_Click();
    ::_exit(1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), Path("gearloft.mdb")));

  StartUtility();
  for (const char* file : kFiles) EXPECT_EQ(VersionOf(Path(file)), "3.0");
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.SWP")));
}

// A template that is missing or is not a database: the copier shows the
// error, then its abort message, and the program ends; the databases
// converted before stay converted, are repaired before the end, and the
// record says so.
TEST_F(ConvertTest, MissingOrDamagedTemplateAborts) {
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "damaged");
    // A fresh window on a fresh shop for each case.
    shell::testing::MainFormHarness h;
    MakeSample(h.dir.Path(), false, false, 8);
    if (missing) {
      platform::DeleteFile(platform::PosixFileSystem(), h.dir / "ShopData.db");
    } else {
      platform::WriteTextFile(platform::PosixFileSystem(),
                              h.dir / "ShopData.db", "not a database");
    }
    WiredCommands wired(h.form);
    h.form.noPause = true;
    h.Start("");
    h.form.List1_Select(2);
    h.ui.Expect(
        "Please make a backup before converting the data.  This is required "
        "to protect your data.",
        MsgIcon::Exclamation);
    h.ui.Expect("Did you make a backup of your data?", MsgIcon::Question,
                MsgAnswer::Yes);
    h.ui.Expect("Click GO on the next window to start the conversion utility.",
                MsgIcon::Information);
    // The template copy fails, then the copier cannot open the work file
    // (nor clear its sample rows) and aborts.
    h.ui.Expect(kFileAccessError, MsgIcon::Exclamation);
    h.ui.ExpectContaining("DBF3_32.mdb", MsgIcon::None);
    h.ui.ExpectContaining("DBF3_32.mdb", MsgIcon::None);
    h.ui.ExpectContaining(
        "An error occurred attempting to create the new "
        "archive file: " +
            h.dir / "DBF3_32.mdb" + ".  Program aborted.  Error: ",
        MsgIcon::Critical);
    h.form.cmdConvert_Click();
    h.ui.Verify();
    EXPECT_TRUE(h.ui.ended);
    EXPECT_EQ(h.ui.exitStatus, 1);
    // The abort is logged, then the two databases already converted are
    // repaired and compacted (their backups) before the end.
    const auto log = repair::testing::LogTexts(h.dir / "repair.log");
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[log.size() - 4].rfind(
                  "ShopData.mdb: An error occurred attempting to create the "
                  "new archive file: " +
                      h.dir / "DBF3_32.mdb" + ".  Program aborted.  Error: ",
                  0),
              0u)
        << log[log.size() - 4];
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"Beginning repair of Gearloft.mdb ...",
                                        "Beginning repair of MgmtData.mdb ...",
                                        kFailureLine}));
    EXPECT_TRUE(platform::FileExists(platform::PosixFileSystem(),
                                     h.dir / "Gearloft.BAK"));
    EXPECT_TRUE(platform::FileExists(platform::PosixFileSystem(),
                                     h.dir / "MgmtData.BAK"));
    EXPECT_FALSE(platform::FileExists(platform::PosixFileSystem(),
                                      h.dir / "ShopData.BAK"));
    EXPECT_EQ(VersionOf(h.dir / "gearloft.mdb"), "3.0");
    EXPECT_EQ(VersionOf(h.dir / "mgmtdata.mdb"), "3.0");
    EXPECT_EQ(VersionOf(h.dir / "shopdata.mdb"), "2.0");
    EXPECT_EQ(VersionOf(h.dir / "w_orders.mdb"), "2.0");
    std::string code;
    for (const auto& line : repair::testing::Lines(h.dir / "Version.dat"))
      if (line.rfind("DatabaseString=", 0) == 0) code = line.substr(15);
    EXPECT_EQ(code, "1100");
  }
}

TEST_F(ConvertTest, DamagedOldDatabaseIsCopiedAsFarAsItReads) {
  MakeShop(false, false, 300, {"corrupt:w_orders.mdb"});
  StartUtility();
  // The evaluation may find the damage and say so; the questions that
  // matter are answered.
  ui.AllowUnexpected(true);
  ui.Expect("Did you make a backup of your data?", MsgIcon::Question,
            MsgAnswer::Yes);
  ExpectCloseQuestion();
  Choose("Database to 32");
  form.cmdConvert_Click();
  EXPECT_FALSE(ui.ended);
  EXPECT_EQ(VersionOf(Path("w_orders.mdb")), "3.0");
  bool reported = false;
  for (const std::string& line : Log())
    reported |= line.rfind("W_Orders.mdb, table ", 0) == 0 &&
                line.find("could not be read") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_TRUE(Logged(kFailureLine));
  // The damaged old file is kept under its time-stamped name.
  bool kept = false;
  for (const auto& name : StampedCopies(dir.Path()))
    kept |= name.substr(10) == "W_Orders.mdb";
  EXPECT_TRUE(kept);
}

TEST_F(ConvertTest, ArchivesAreFoundConvertedAndRepairedInTheDataFolder) {
  // The shop lives in a folder of its own; the utility runs from another.
  const std::string shop = dir / "shop/";
  MakeSample(shop, false, false, 8);
  platform::RenameFile(platform::PosixFileSystem(), shop + "Arch2020.arc",
                       shop + " Old Orders.ARC");
  form.noPause = true;
  form.Form_Load("", shop);
  form.Form_Paint();
  ASSERT_NE(form.run.WorkingFolder, form.run.DataFolder);

  commands().unattended.archives = true;
  Choose("Database to 32");
  ExpectLoad32();
  ui.Expect("Do you want to convert all archive files to 32 bit?",
            MsgIcon::Question, MsgAnswer::Yes);
  ui.Expect(
      "Data conversion complete.  A database repair will be performed on all "
      "archive databases.",
      MsgIcon::Question, MsgAnswer::No);
  ui.Expect("Process complete.", MsgIcon::Information);
  ExpectCloseQuestion();
  form.cmdConvert_Click();
  ui.Verify();

  for (const char* name : {" Old Orders.ARC", "Arch2021.arc"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(VersionOf(shop + name), "3.0");
    EXPECT_TRUE(Logged(std::string(name) + " repaired successfully"));
  }
  EXPECT_EQ(platform::FindFiles(platform::PosixFileSystem(), shop, "Other.BAK")
                .size(),
            1u);
  EXPECT_EQ(
      std::count(form.form.lstAuto.Items.begin(), form.form.lstAuto.Items.end(),
                 std::string("Checking databases ...")),
      2);
  EXPECT_EQ(form.form.panAuto.Width, 7455);
  // The databases and their record are left alone.
  EXPECT_EQ(VersionOf(shop + "gearloft.mdb"), "2.0");
  EXPECT_EQ(form.run.FormatCode, "0000");
}

// Another program (a concurrent automatic repair's compaction) takes a
// converted file exclusively right after its repair: the test that follows
// says the database is in use, not merely that it could not be opened.
TEST_F(ConvertTest, AFileHeldAfterItsRepairIsReportedInUse) {
  struct Case {
    bool archives;
    repair::Target target;  // whose corrections end with the hold
    const char* file;
    std::vector<std::string> lines;  // one after another in the log
  };
  const std::vector<Case> cases = {
      {false,
       schema::Kind::ShopData,
       "shopdata.mdb",
       {"ShopData.mdb could not be opened after its repair.  The database is "
        "currently in use.",
        kFailureLine}},
      {true,
       repair::kOther,
       "Arch2020.arc",
       {"Arch2020.arc could not be opened after its repair.  The database is "
        "currently in use.",
        "Arch2020.arc archive has not converted correctly it is better to "
        "restore from backup than to continue."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    shell::testing::MainFormHarness h;
    MakeSample(h.dir.Path(), false, false, 8);
    WiredCommands wired(h.form);
    h.form.noPause = true;
    h.Start("");
    auto& hook = wired.repair.corrections.AfterCompactionOf(c.target);
    std::unique_ptr<repair::testing::Holder> holder;
    hook = [&, corrections = hook](repair::RepairRun& run) {
      if (corrections) corrections(run);
      // For archives: once the corrections of this archive are done.
      const bool ours = c.target != repair::kOther ||
                        run.OtherDbName.find(c.file) != std::string::npos;
      if (ours && !holder) {
        holder = std::make_unique<repair::testing::Holder>(
            h.dir / c.file, platform::DatabaseLock::Mode::Exclusive);
      }
    };
    wired.convert.unattended.archives = c.archives;
    h.form.List1_Select(2);
    h.ui.Expect(
        "Please make a backup before converting the data.  This is required "
        "to protect your data.",
        MsgIcon::Exclamation);
    h.ui.Expect("Did you make a backup of your data?", MsgIcon::Question,
                MsgAnswer::Yes);
    h.ui.Expect("Click GO on the next window to start the conversion utility.",
                MsgIcon::Information);
    if (c.archives) {
      h.ui.Expect("Do you want to convert all archive files to 32 bit?",
                  MsgIcon::Question, MsgAnswer::Yes);
      h.ui.Expect(
          "Data conversion complete.  A database repair will be performed on "
          "all archive databases.",
          MsgIcon::Question, MsgAnswer::Yes);
      h.ui.Expect("Process complete.", MsgIcon::Information);
    } else {
      h.ui.Expect("Data conversion complete.", MsgIcon::None);
      h.ui.Expect(
          "A database repair will be performed on all databases when the "
          "conversion is completed.",
          MsgIcon::None);
    }
    h.ui.Expect("Do you wish to close the database utility?", MsgIcon::Question,
                MsgAnswer::No);
    h.form.cmdConvert_Click();
    h.ui.Verify();
    EXPECT_TRUE(holder);
    EXPECT_TRUE(wired.convert.LastConversionFailed());
    const auto log = repair::testing::LogTexts(h.dir / "repair.log");
    const auto first = std::find(log.begin(), log.end(), c.lines[0]);
    ASSERT_NE(first, log.end()) << c.lines[0];
    ASSERT_GE(log.end() - first, static_cast<long>(c.lines.size()));
    EXPECT_EQ(std::vector<std::string>(
                  first, first + static_cast<long>(c.lines.size())),
              c.lines);
  }
}

TEST_F(ConvertTest, WindowClosedWithoutGoConvertsAndRecordsNothing) {
  MakeShop(false);
  StartUtility();
  commands().unattended.pressGo = false;
  const std::string before = Read("Version.dat");
  Choose("Database to 32");
  ExpectLoad32();
  ExpectCloseQuestion();
  form.cmdConvert_Click();
  EXPECT_EQ(Read("Version.dat"), before);
  EXPECT_EQ(VersionOf(Path("gearloft.mdb")), "2.0");
  EXPECT_TRUE(form.form.panMessage.Caption.empty());
}

TEST_F(ConvertTest, NoToTheBackupQuestionEndsTheProgram) {
  MakeShop(false);
  StartUtility();
  Choose("Database to 16");
  ui.Expect(
      "Please make a backup before converting the data.  This is required to "
      "protect your data.",
      MsgIcon::Exclamation);
  ui.Expect("Did you make a backup of your data???", MsgIcon::Question,
            MsgAnswer::No);
  ui.Expect("Make a backup then restart the database repair utility.",
            MsgIcon::Information);
  form.cmdConvert_Click();
  EXPECT_TRUE(ui.ended);
  EXPECT_EQ(ui.messages.back().title, "Make a backup");
  EXPECT_EQ(VersionOf(Path("gearloft.mdb")), "2.0");
}

// Data not recorded as 32-bit: either button sends the user to the
// ordinary conversion, and the sources are not touched (the 16-bit field
// cannot hold the padded codes).
TEST_F(ConvertTest, StructureUpdateOfSixteenBitDataAsksForTheConversion) {
  MakeShop(false);
  StartUtility();
  ASSERT_TRUE(form.form.cmdMileage.Visible);
  ASSERT_TRUE(form.form.cmdSource.Visible);
  int verified = 0;
  commands().updates.VerifySourceField = [&] { ++verified; };
  for (bool mileage : {true, false}) {
    ui.Expect(
        "To update the structure of your databases, convert them to 32-bit. "
        "Click the Convert Databases button to begin.",
        MsgIcon::Information);
    if (mileage) {
      form.cmdMileage_Click();
    } else {
      form.cmdSource_Click();
    }
  }
  EXPECT_FALSE(form.form.cmdMileage.Visible);
  EXPECT_FALSE(form.form.cmdSource.Visible);
  EXPECT_EQ(form.form.List1.Text(), "Database to 32");
  EXPECT_TRUE(form.form.List1.Enabled);
  EXPECT_TRUE(form.form.cmdConvert.Visible);
  EXPECT_EQ(verified, 0);
  EXPECT_TRUE(commands().updates.title.empty());
}

TEST_F(ConvertTest, StructureUpdatesOfThirtyTwoBitData) {
  MakeShop(true, true);
  StartUtility();
  ASSERT_EQ(form.form.List1.Text(), "Database is 32");
  const std::string shopdata = Read("shopdata.mdb");
  std::size_t verifiedAt = 0;
  commands().updates.VerifySourceField = [&] {
    verifiedAt = ui.messages.size();
  };

  // No: nothing happens, the sources are not verified.
  ui.Expect(
      "Do you want to update the database structure for additional "
      "Marketing Sources?",
      MsgIcon::Question, MsgAnswer::No);
  form.cmdSource_Click();
  EXPECT_TRUE(form.form.cmdSource.Visible);
  EXPECT_EQ(verifiedAt, 0u);

  ui.Expect("Do you want to update the database structure for 7-digit mileage?",
            MsgIcon::Question, MsgAnswer::Yes);
  ExpectLoad32();
  ExpectConverted();
  ExpectCloseQuestion();
  form.cmdMileage_Click();
  ui.Verify();
  EXPECT_EQ(ui.modalCaptions.back(),
            "Update database structure for 7-digit mileage");
  EXPECT_FALSE(form.form.cmdMileage.Visible);
  EXPECT_TRUE(commands().updates.title.empty());  // for the next conversion
  EXPECT_TRUE(HasTable(Path("gearloft.mdb"), "Ver"));
  EXPECT_TRUE(HasTable(Path("w_orders.mdb"), "Ver"));
  EXPECT_EQ(Read("shopdata.mdb"), shopdata);
  EXPECT_EQ(StampedCopies(dir.Path()).size(), 2u);
  EXPECT_TRUE(Logged("W_Orders.mdb repaired successfully"));
  EXPECT_FALSE(Logged("ShopData.mdb repaired successfully"));
  EXPECT_EQ(VersionCode(), "1111");

  // Yes to the sources: the sources are verified after the conversion,
  // before the closing question.
  ui.Expect(
      "Do you want to update the database structure for additional "
      "Marketing Sources?",
      MsgIcon::Question, MsgAnswer::Yes);
  ExpectLoad32();
  ExpectConverted();
  ExpectCloseQuestion();
  form.cmdSource_Click();
  ASSERT_GT(verifiedAt, 0u);
  EXPECT_EQ(ui.messages[verifiedAt - 1].text,
            "A database repair will be performed on all databases when the "
            "conversion is completed.");
  EXPECT_EQ(ui.messages.back().text,
            "Do you wish to close the database utility?");
  EXPECT_EQ(StampedCopies(dir.Path()).size(), 4u);
}

}  // namespace
}  // namespace glf::convert::testing
