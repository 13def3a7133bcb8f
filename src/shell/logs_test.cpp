/*
 * Checks the two log stamps, the activity log and the error log written through MainForm, and
 * Pause. Each test points the run's working folder at a temporary folder and sets the fixture's
 * fake clock, so stamps are fixed and pauses take no real time. The log tests check the file text,
 * the lstAuto list and the message-loop count together: AutoLog raises before it touches the list
 * or pauses, while WriteErrorLog never raises. The failure tests cover links planted under the log
 * names, folders in the way and a read-only folder run as another user.
 */
#include "shell/logs.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/test_nobody.h"
#include "shell/test_fixture.h"

namespace glf::shell {
namespace {

using testing::MainFormTest;

// Hour 0 must give 12 am and hour 12 must give 12 pm. The error stamp keeps two year digits, so
// 2000 gives ((0)+100)%100 = 0, written "00".
TEST(LogStampTest, TwelveHourClockWithMidnightAndNoon) {
  struct Case {
    platform::LocalDateTime t;
    const char* activity;
    const char* error;
  } cases[] = {
      {{2024, 3, 7, 14, 5, 9}, "03/07/2024 02:05 pm", "03/07/24 02:05 pm"},
      {{2024, 3, 7, 0, 1, 0}, "03/07/2024 12:01 am", "03/07/24 12:01 am"},
      {{2024, 3, 7, 12, 0, 59}, "03/07/2024 12:00 pm", "03/07/24 12:00 pm"},
      {{2024, 12, 31, 11, 59, 0}, "12/31/2024 11:59 am", "12/31/24 11:59 am"},
      {{2000, 1, 2, 23, 30, 0}, "01/02/2000 11:30 pm", "01/02/00 11:30 pm"},
      {{2009, 10, 9, 13, 7, 0}, "10/09/2009 01:07 pm", "10/09/09 01:07 pm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActivityLogStamp(c.t), c.activity);
    EXPECT_EQ(ErrorLogStamp(c.t), c.error);
  }
}

TEST_F(MainFormTest, AutoLogAppendsLinesAndShowsThemInTheStatusList) {
  form.run.WorkingFolder = dir.Path();
  clock.Set({2024, 3, 7, 14, 5, 0});
  form.AutoLog("Beginning repair of gearloft.mdb ...");
  const double afterFirst = clock.MonotonicSeconds();
  // AutoLog ends with Pause(0.5), which is measured on the fake monotonic clock and turns the
  // message loop.
  EXPECT_GE(afterFirst, 0.5);  // the half-second pause ran on the clock
  EXPECT_GT(ui.doEvents, 0);
  // Hour 0 appears as "12:10 am" in the second line.
  clock.Set({2024, 3, 7, 0, 10, 0});
  form.AutoLog("second");
  EXPECT_EQ(Read("repair.log"),
            "03/07/2024 02:05 pm Beginning repair of gearloft.mdb ...\r\n"
            "03/07/2024 12:10 am second\r\n");
  EXPECT_EQ(form.form.lstAuto.Items,
            (std::vector<std::string>{"Beginning repair of gearloft.mdb ...",
                                      "second"}));
  // After two items, ListCount()-1 is 1, so the newest line is selected.
  EXPECT_EQ(form.form.lstAuto.ListIndex, 1);
  EXPECT_FALSE(form.AutomaticMode());  // written although the panel is hidden
}

TEST_F(MainFormTest, AutoLogKeepsEarlierLines) {
  form.run.WorkingFolder = dir.Path();
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "repair.log",
                          "old line\r\n");
  form.AutoLog("new");
  EXPECT_EQ(Read("repair.log").substr(0, 10), "old line\r\n");
  // Skips the 10 characters of the old line and the 20 of "03/07/2024 02:05 pm " (19-character
  // stamp plus blank), since the stamp depends on the fixture's clock.
  EXPECT_EQ(Read("repair.log").substr(10 + 20), "new\r\n");
}

TEST_F(MainFormTest, WriteErrorLogLine) {
  form.run.WorkingFolder = dir.Path();
  clock.Set({2024, 3, 7, 12, 30, 0});
  form.WriteErrorLog("3 null fields corrected.");
  form.WriteErrorLog("x");
  EXPECT_EQ(Read("Errorlog.DAT"),
            "Quarlend Database Management 03/07/24 12:30 pm: 3 null fields "
            "corrected.\r\n"
            "Quarlend Database Management 03/07/24 12:30 pm: x\r\n");
  // Unlike AutoLog, WriteErrorLog never pauses.
  EXPECT_EQ(ui.doEvents, 0);  // no pause
}

// A name or an error description with line breaks stays one log line.
TEST_F(MainFormTest, LineBreaksInALoggedTextBecomeBlanks) {
  form.run.WorkingFolder = dir.Path();
  clock.Set({2024, 3, 7, 12, 30, 0});
  // CR LF becomes two blanks, which gives "x  03/07", and the trailing LF becomes a trailing
  // blank, so the forged stamp cannot begin a line of its own.
  form.AutoLog("Unable to repair x\r\n03/07/2024 12:30 pm forged.mdb\rend\n");
  form.WriteErrorLog("Could not find file 'a\nb'.");
  EXPECT_EQ(Read("repair.log"),
            "03/07/2024 12:30 pm Unable to repair x  03/07/2024 12:30 pm "
            "forged.mdb end \r\n");
  EXPECT_EQ(form.form.lstAuto.Items.back(),
            "Unable to repair x  03/07/2024 12:30 pm forged.mdb end ");
  EXPECT_EQ(Read("Errorlog.DAT"),
            "Quarlend Database Management 03/07/24 12:30 pm: Could not find "
            "file 'a b'.\r\n");
}

// A link planted under a log's name (to a file outside, or dangling) is
// never written through: the activity log raises, the error log loses the
// entry and keeps the reason for the front end.
TEST_F(MainFormTest, LogsAreNeverWrittenThroughALink) {
  form.run.WorkingFolder = dir.Path();
  platform::testing::TestFolder outside;
  // repair.log points at a missing file, so a followed link would create outside/a. Errorlog.DAT
  // points at an existing file, so a followed append would change "keep".
  ASSERT_EQ(::symlink((outside / "a").c_str(), (dir / "repair.log").c_str()),
            0);
  platform::WriteTextFile(platform::PosixFileSystem(), outside / "b", "keep");
  ASSERT_EQ(::symlink((outside / "b").c_str(), (dir / "Errorlog.DAT").c_str()),
            0);
  try {
    form.AutoLog("not written");
    ADD_FAILURE() << "AutoLog wrote through a link";
  } catch (const glf::Error& e) {
    EXPECT_EQ(e.Description(),
              "The file '" + dir / "repair.log" +
                  "' is a symbolic link, which is never followed.");
  }
  form.WriteErrorLog("lost");
  EXPECT_EQ(form.errorLogLost,
            "The file '" + dir / "Errorlog.DAT" +
                "' is a symbolic link, which is never followed.");
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), outside / "a"));
  EXPECT_EQ(platform::ReadTextFile(platform::PosixFileSystem(), outside / "b"),
            "keep");
  // AutoLog raised before AddItem, so nothing was listed.
  EXPECT_TRUE(form.form.lstAuto.Items.empty());
}

TEST_F(MainFormTest, UnwritableLogsErrorLogQuietAutoLogRaises) {
  form.run.WorkingFolder = dir.Path();
  // Folders in the way of both files: no write can succeed, even as root.
  ASSERT_EQ(::mkdir((dir / "Errorlog.DAT").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir / "repair.log").c_str(), 0700), 0);
  form.WriteErrorLog("lost");
  EXPECT_THROW(form.AutoLog("not written"), glf::Error);
  EXPECT_TRUE(form.form.lstAuto.Items.empty());
  // The throw comes before Pause, so the message loop never turns.
  EXPECT_EQ(ui.doEvents, 0);  // no pause either
}

// Run as a user the folder's permissions apply to (also when the tests run
// as root).
TEST_F(MainFormTest, ReadOnlyFolderErrorLogQuietAutoLogRaises) {
  form.run.WorkingFolder = dir.Path();
  // 0555 takes away write permission from everyone but root, which is why the body runs as nobody.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  const std::string outcome = platform::testing::RunAsNobody([&] {
    form.WriteErrorLog("lost");  // quiet: the error log is best effort
    try {
      form.AutoLog("not written");
    } catch (const glf::Error&) {
      return std::string("AutoLog raised");
    }
    return std::string("AutoLog wrote");
  });
  ::chmod(dir.Path().c_str(), 0700);
  EXPECT_EQ(outcome, "AutoLog raised");
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), dir / "Errorlog.DAT"));
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), dir / "repair.log"));
}

TEST_F(MainFormTest, PauseRunsTheMessageLoopOnTheClock) {
  form.Pause(1.0f);
  EXPECT_GE(clock.MonotonicSeconds(), 1.0);
  // These bounds, together with 20 turns for one second, imply 0.05 s of test-clock time per turn
  // (20 × 0.05 = 1.0).
  EXPECT_LT(clock.MonotonicSeconds(), 1.0 + 0.05 + 1e-9);
  EXPECT_EQ(ui.doEvents, 20);

  form.noPause = true;
  form.Pause(1.0f);
  // With noPause, Pause returns before its loop, so the count stays at 20.
  EXPECT_EQ(ui.doEvents, 20);
}

TEST_F(MainFormTest, PauseAcrossMidnightLastsItsDuration) {
  // The pause starts one second before midnight. Because it uses monotonic time, the change of
  // date neither lengthens nor cuts it.
  clock.Set({2024, 3, 7, 23, 59, 59});
  form.Pause(0.3f);
  EXPECT_NEAR(clock.MonotonicSeconds(), 0.3, 0.051);
}

}  // namespace
}  // namespace glf::shell
