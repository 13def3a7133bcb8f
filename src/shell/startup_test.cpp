/*
 * Tests the main window's load and first paint: the run state, the conversion list for each format
 * code, when the automatic panel appears, how the TEST switch moves the folders, the start of
 * ChkData.exe, and that missing files stay silent. Most tests use MainFormTest, whose temporary
 * folder is both the working and the installation folder. The table-driven tests build a fresh
 * MainFormHarness for each case, so the list, the Ui script and the working folder never carry
 * over between cases. Where "C:\Gearloft\" must resolve inside a test folder, GLFDBM_DRIVE_C is
 * set before Form_Load and unset after it.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "shell/test_fixture.h"
#include "shell/test_shop.h"

namespace glf::shell {
namespace {

using testing::BuildShop;
using testing::MainFormTest;
using testing::ShopSpec;

// The exact text Form_Load builds, with run.LineBreak "\r\n" between the two sentences. Expect
// compares whole texts, so any change to the message must be made here too.
const char* const kMixedWarning =
    "You are trying to run one or more databases that are converted to the "
    "32 bit platform. \r\nRecommend converting all the databases to 32 Bit "
    "or 16 Bit. Dont mix the data platforms.";

// BuildShop's defaults write format code 1111 and DATAVERSION 4. The command line "1111" has four
// characters, one short of the five the load needs for the automatic panel. The clock passes a
// second only through Pause(1.0f) after ChkData.exe, which the fake clock ends through DoEvents
// ticks.
TEST_F(MainFormTest, LoadSetsTheRunState) {
  BuildShop(dir.Path());
  form.Form_Load("1111", dir.Path());
  EXPECT_EQ(form.run.VersionText, "7.04");
  EXPECT_EQ(form.form.Label8[0].Caption, "7.04");
  EXPECT_EQ(form.form.Label8[1].Caption, "7.04");
  // WithSlash appends '/' only when it is missing, so this equality holds only while dir.Path()
  // already ends in '/'.
  EXPECT_EQ(form.run.DataFolder, dir.Path());
  EXPECT_EQ(form.run.WorkingFolder, platform::CurrentFolder());
  EXPECT_EQ(form.run.ShortName, "Gearloft");
  EXPECT_EQ(form.run.DisplayName, "Quarlend Gearloft");
  EXPECT_FALSE(form.run.FirstPaint);
  EXPECT_EQ(form.run.LineBreak, "\r\n");
  EXPECT_FALSE(form.form.List1.Enabled);
  EXPECT_FALSE(form.AutomaticMode());        // four characters: interactive
  EXPECT_GE(clock.MonotonicSeconds(), 1.0);  // the pause after ChkData.exe
}

// Switches are found whatever their case and wherever they stand in the command line. "/H2" and
// "/LC" are absent from it and are not found.
TEST_F(MainFormTest, HasSwitchAnyCaseAnywhere) {
  form.Form_Load("1111 /sq /h1", dir.Path());
  ui.AllowUnexpected(true);
  EXPECT_TRUE(form.HasSwitch("/SQ"));
  EXPECT_TRUE(form.HasSwitch("/H1"));
  EXPECT_TRUE(form.HasSwitch("/h1"));
  EXPECT_FALSE(form.HasSwitch("/H2"));
  EXPECT_FALSE(form.HasSwitch("/LC"));
}

// The conversion list and the mixed-platform warning for each format code.
TEST(StartupListTest, ConversionListFollowsTheFormatCode) {
  // code is written as Version.dat's DatabaseString. Form_Load rounds it to a 16-bit integer, and
  // the case's other fields give the expected list, the selected index and whether the warning
  // shows. Traced: 1111 inserts "Database is 32" at index 2 and selects it. "0110" becomes 110,
  // which is nonzero and not above 1110, so it warns. 1112 neither inserts nor warns. 99999 does
  // not fit and becomes 0, like a missing file.
  struct Case {
    const char* code;  // "" = no Version.dat
    std::vector<std::string> items;
    int selected;
    bool warning;
  } cases[] = {
      {"1111",
       {"Don't Convert", "Database to 16", "Database is 32", "Database to 32",
        "Database from Jet"},
       2,
       false},
      {"0000",
       {"Don't Convert", "Database to 16", "Database to 32",
        "Database from Jet"},
       0,
       false},
      {"",
       {"Don't Convert", "Database to 16", "Database to 32",
        "Database from Jet"},
       0,
       false},
      {"0110",
       {"Don't Convert", "Database to 16", "Database to 32",
        "Database from Jet"},
       0,
       true},
      {"1110",
       {"Don't Convert", "Database to 16", "Database to 32",
        "Database from Jet"},
       0,
       true},
      {"1112",
       {"Don't Convert", "Database to 16", "Database to 32",
        "Database from Jet"},
       0,
       false},
      {"99999",
       {"Don't Convert", "Database to 16", "Database to 32",
        "Database from Jet"},
       0,
       false},  // does not fit a 16-bit integer: 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    testing::MainFormHarness t;
    if (*c.code) {
      platform::WriteTextFile(platform::PosixFileSystem(),
                              t.dir / "Version.dat",
                              std::string("DatabaseString=") + c.code + "\r\n");
    }
    // The script must hold the warning before Form_Load, because MessageBox only compares a box
    // with the script's head at the moment the box shows. TestUi's destructor fails the case if
    // the warning never came.
    if (c.warning) t.ui.Expect(kMixedWarning, MsgIcon::None);
    t.form.Form_Load("", t.dir.Path());
    EXPECT_EQ(t.form.form.List1.Items, c.items);
    EXPECT_EQ(t.form.form.List1.ListIndex, c.selected);
    EXPECT_FALSE(t.form.form.cmdConvert.Visible);  // no handler before paint
  }
}

// The load shows the panel for a command line of five or more characters when DATAVERSION is at
// most 3.95. The first paint shows it for any command line longer than four characters. So "0000 "
// with DATAVERSION 4 gets no panel at load but gets one at paint, and AutoRepair runs. "TEST" has
// only four characters and gets neither.
TEST(StartupAutoTest, AutomaticPanelAtLoadOrAtFirstPaint) {
  struct Case {
    const char* commandLine;
    const char* dataVersion;  // "" = no settings file
    bool panelAtLoad;
    bool panelAfterPaint;
  } cases[] = {
      {"1111", "3.95", false, false},  // four characters: interactive
      {"0000 ", "3.95", true, true},   // 3.95 itself counts as at most 3.95
      {"0000 ", "3.9", true, true},
      {"0000 ", "4", false, true},  // panel only at the first paint
      {"0000 ", "3.951", false, true},
      {"0000 ", "", true, true},  // no settings file: version 0
      {"TEST", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.commandLine) + "|" + c.dataVersion);
    testing::MainFormHarness t;
    ShopSpec spec;
    spec.dataVersion = c.dataVersion;
    BuildShop(t.dir.Path(), spec);
    bool autoRan = false;
    // The hook records that the automatic run started. It returns an outcome without throwing, so
    // Form_Paint returns normally.
    t.form.hooks.AutoRepair = [&] {
      autoRan = true;
      return AutoRunOutcome::Failed;
    };
    // The mapped drive folder has no Gearloft folder, so SetCurrentFolder fails inside Try and a
    // Critical box follows. Allowing unexpected boxes accepts it, and also the failure boxes the
    // evaluation shows at paint.
    if (std::string(c.commandLine) == "TEST") {
      // TEST alone: interactive on the test folder (missing here).
      ::setenv("GLFDBM_DRIVE_C", t.dir.Path().c_str(), 1);
      t.ui.AllowUnexpected(true);
    }
    t.form.Form_Load(c.commandLine, t.dir.Path());
    EXPECT_EQ(t.form.AutomaticMode(), c.panelAtLoad);
    EXPECT_EQ(t.form.form.lstAuto.Items,
              c.panelAtLoad ? std::vector<std::string>{"Checking databases ..."}
                            : std::vector<std::string>{});
    t.form.Form_Paint();
    EXPECT_EQ(t.form.AutomaticMode(), c.panelAfterPaint);
    EXPECT_EQ(autoRan, c.panelAfterPaint);
    if (c.panelAfterPaint) {
      EXPECT_EQ(t.form.form.panAuto.Width, 7575);
    }
    // "Checking databases ..." is not written to the activity log.
    EXPECT_FALSE(platform::FileExists(platform::PosixFileSystem(),
                                      t.dir / "repair.log"));
    ::unsetenv("GLFDBM_DRIVE_C");
  }
}

// The lower-case "test" still counts, because ContainsTest upper-cases the command line. The
// rivetgh.ini in the start folder sets the private label before the folder moves. "Database is 32"
// is selected only if Version.dat was read from the moved data folder, whose last name is
// Gearloft.
TEST_F(MainFormTest,
       TestSwitchMovesBothFoldersAndKeepsThePrivateLabelOfTheStart) {
  // "C:\Gearloft\" maps below the drive folder.
  platform::testing::TestFolder drive;
  ::mkdir((drive / "Gearloft").c_str(), 0700);
  ::setenv("GLFDBM_DRIVE_C", drive.Path().c_str(), 1);
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "rivetgh.ini", "");
  platform::WriteTextFile(platform::PosixFileSystem(),
                          drive / "Gearloft/Version.dat",
                          "DatabaseString=1111\r\n");
  ui.AllowUnexpected(true);  // the databases are missing there
  form.Form_Load("test", dir.Path());
  ::unsetenv("GLFDBM_DRIVE_C");
  EXPECT_EQ(form.run.ShortName, "RivetGH");
  EXPECT_EQ(form.run.DisplayName, "RIVET Garage Hub");
  EXPECT_EQ(platform::FileNameOf(
                form.run.DataFolder.substr(0, form.run.DataFolder.size() - 1)),
            "Gearloft");
  EXPECT_EQ(form.run.WorkingFolder, platform::CurrentFolder());
  EXPECT_NE(form.run.WorkingFolder, dir.Path());
  EXPECT_EQ(form.form.List1.Text(), "Database is 32");  // Version.dat there
}

// IsPrivateLabel runs before the TEST switch changes the working folder, so a marker file only in
// the test folder leaves the Gearloft names.
TEST_F(MainFormTest, PrivateLabelInTheTestFolderOnlyDoesNotCount) {
  platform::testing::TestFolder drive;
  ::mkdir((drive / "Gearloft").c_str(), 0700);
  platform::WriteTextFile(platform::PosixFileSystem(),
                          drive / "Gearloft/rivetgh.ini", "");
  ::setenv("GLFDBM_DRIVE_C", drive.Path().c_str(), 1);
  ui.AllowUnexpected(true);
  form.Form_Load("TEST", dir.Path());
  ::unsetenv("GLFDBM_DRIVE_C");
  EXPECT_EQ(form.run.ShortName, "Gearloft");
}

// ExpectContaining("") matches any text, so any Critical box is accepted. The working folder was
// set before the move failed, so it stays the start folder, and the load goes on with the list.
TEST_F(MainFormTest, MissingTestFolderIsReportedNotFatal) {
  platform::testing::TestFolder drive;  // no Gearloft folder in it
  ::setenv("GLFDBM_DRIVE_C", drive.Path().c_str(), 1);
  ui.ExpectContaining("", MsgIcon::Critical);
  form.Form_Load("TEST", dir.Path());
  ::unsetenv("GLFDBM_DRIVE_C");
  EXPECT_EQ(form.run.WorkingFolder, dir.Path());
  EXPECT_EQ(form.form.List1.Items,  // start-up went on
            (std::vector<std::string>{"Don't Convert", "Database to 16",
                                      "Database to 32", "Database from Jet"}));
  EXPECT_FALSE(form.form.List1.Enabled);
}

TEST_F(MainFormTest, StartsChkDataHiddenWithTheArgument1111) {
  // A stand-in for the companion program that records its arguments.
  const std::string program = dir / "chkdata.exe";  // found in any case
  platform::WriteTextFile(
      platform::PosixFileSystem(), program,
      "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
      "mv \"$(dirname \"$0\")/args.tmp\" "
      "\"$(dirname \"$0\")/args.txt\"\n");
  ::chmod(program.c_str(), 0700);
  form.Form_Load("1111", dir.Path());
  for (int i = 0; i < 500 && !platform::FileExists(platform::PosixFileSystem(),
                                                   dir / "args.txt");
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(
      platform::FileExists(platform::PosixFileSystem(), dir / "args.txt"));
  EXPECT_EQ(Read("args.txt"), "1111\n");
}

// In an empty folder, starting ChkData.exe and reading the settings each fail inside Try without a
// box. DataVersion stays 0 and the format code reads "0000".
TEST_F(MainFormTest, MissingChkDataAndSettingsAreNotReported) {
  form.Form_Load("1111", dir.Path());  // an empty folder: nothing to read
  EXPECT_EQ(form.run.DataVersion, 0.0f);
  EXPECT_EQ(form.run.FormatCode, "0000");
  EXPECT_EQ(ui.messages.size(), 0u);
}

}  // namespace
}  // namespace glf::shell
