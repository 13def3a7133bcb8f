// The shell's pacing of long work's progress: the Ui hears nothing until the
// work has run a second, then at most once a second, with the time left, and
// the bar goes when the work ends (only when one was shown).
#include "shell/progress.h"

#include <gtest/gtest.h>

#include "shell/test_ui.h"

namespace glf::shell {
namespace {

TEST(ProgressReporter, PacedForAPersonWithTheTimeLeft) {
  platform::FakeClock clock;
  TestUi ui(&clock);
  {
    ProgressReporter reporter(ui, clock, "Compacting W_Orders.MDB");
    platform::ProgressFn report = reporter.Callback();
    // A hundred reports in the first 0.99 seconds: none shown.
    for (int i = 1; i <= 100; ++i) {
      clock.Advance(0.0099);
      report(i, 1000);
    }
    EXPECT_TRUE(ui.progress.empty());
    // Then a report every 0.1 second of the 9 seconds left, at a steady
    // pace: one shown a second.
    for (int i = 1; i <= 90; ++i) {
      clock.Advance(0.1);
      report(100 + i * 10, 1000);
    }
    EXPECT_EQ(ui.progressEnds, 0);
  }
  EXPECT_EQ(ui.progressEnds, 1);
  ASSERT_GE(ui.progress.size(), 8u);
  EXPECT_LE(ui.progress.size(), 10u);
  const Progress& first = ui.progress.front();
  EXPECT_EQ(first.what, "Compacting W_Orders.MDB");
  EXPECT_EQ(first.done, 110);  // the first report after a second
  EXPECT_EQ(first.total, 1000);
  EXPECT_EQ(first.Text(), "11%  0:09 left");
  for (std::size_t i = 0; i < ui.progress.size(); ++i) {
    const Progress& p = ui.progress[i];
    if (i > 0) {
      EXPECT_GT(p.done, ui.progress[i - 1].done);
    }
    // At the steady pace of 100 a second, the rest takes (1000 - done) / 100.
    EXPECT_NEAR(p.secondsLeft, (1000 - p.done) / 100.0, 0.1) << i;
  }
}

TEST(ProgressReporter, ShortWorkShowsNothingAndEndsNothing) {
  platform::FakeClock clock;
  TestUi ui(&clock);
  {
    ProgressReporter reporter(ui, clock, "Repairing Gearloft.MDB");
    for (int i = 0; i <= 10; ++i) {
      clock.Advance(0.05);
      reporter.Report(i, 10);
    }
  }
  EXPECT_TRUE(ui.progress.empty());
  EXPECT_EQ(ui.progressEnds, 0);
}

}  // namespace
}  // namespace glf::shell
