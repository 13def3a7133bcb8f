/*
 * Checks how ProgressCounter thins, clamps and drops its callback, how ProgressPacer delays,
 * spaces and estimates reports against a FakeClock, and what the text helpers format. Each counter
 * test records every callback call through Recorder and then checks the recorded pairs, not the
 * counter's state alone.
 */
#include "platform/progress.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace glf::platform {
namespace {

using Calls = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Appends each reported (done, total) pair to `calls`, so a test can count and order the reports
// after the work ends.
ProgressFn Recorder(Calls* calls) {
  return [calls](std::int64_t done, std::int64_t total) {
    calls->emplace_back(done, total);
  };
}

TEST(ProgressCounter, ReportsAboutAThousandTimesWhateverTheUnits) {
  for (std::int64_t total : {7, 1000, 123457, 5000000}) {
    Calls calls;
    ProgressCounter counter(Recorder(&calls), total);
    for (std::int64_t i = 0; i < total; ++i) counter.Add();
    counter.Finish();
    ASSERT_FALSE(calls.empty());
    // The step is total / 1000 units, so about a thousand reports come from the Add calls, plus
    // one more from Finish. For 7 units the step is at least 1, giving 7 reports plus Finish,
    // which is 8.
    EXPECT_LE(calls.size(), 1010u) << total;
    EXPECT_GE(calls.size(), std::min<std::size_t>(total, 1000)) << total;
    EXPECT_EQ(calls.back(), std::make_pair(total, total));
    for (std::size_t i = 1; i < calls.size(); ++i) {
      EXPECT_LE(calls[i - 1].first, calls[i].first) << total;
      EXPECT_EQ(calls[i].second, total);
    }
  }
}

TEST(ProgressCounter, CountsBeyondTheTotalShowAsTheTotalAndTheTotalCanCome) {
  Calls calls;
  ProgressCounter counter(Recorder(&calls));
  counter.Add(5);  // no total yet: reported as it is
  EXPECT_EQ(calls.back(), std::make_pair(std::int64_t{5}, std::int64_t{0}));
  // Setting the total always reports and shrinks the step from 1000 (the step used with no total)
  // to 1. The next report is then due at 6.
  counter.SetTotal(10);
  EXPECT_EQ(calls.back(), std::make_pair(std::int64_t{5}, std::int64_t{10}));
  counter.Set(14);  // an estimate that fell short
  EXPECT_EQ(calls.back(), std::make_pair(std::int64_t{10}, std::int64_t{10}));
  // Without a callback it only counts.
  ProgressCounter silent;
  silent.SetTotal(3);
  silent.Add(2);
  EXPECT_EQ(silent.done(), 2);
  EXPECT_FALSE(silent.reporting());
}

TEST(ProgressCounter, ACallbackThatRaisesIsCalledNoMore) {
  int calls = 0;
  ProgressCounter counter(
      [&](std::int64_t, std::int64_t) {
        ++calls;
        throw std::runtime_error("no display");
      },
      100);
  // The first Add reports at done 1 and throws. The callback is then dropped and next_ becomes
  // never, so neither these Adds nor Finish call it again.
  for (int i = 0; i < 100; ++i) counter.Add();
  counter.Finish();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(counter.reporting());
  EXPECT_EQ(counter.done(), 100);
}

TEST(ProgressPacer, NothingBeforeASecondThenOnceASecondWithTheTimeLeft) {
  FakeClock clock;
  clock.Advance(500);  // the work does not start at the clock's zero
  ProgressPacer pacer(clock);
  double left = 0;
  EXPECT_FALSE(pacer.Due(10, 100, &left));
  clock.Advance(0.99);
  EXPECT_FALSE(pacer.Due(10, 100, &left));
  EXPECT_FALSE(pacer.shown());
  clock.Advance(0.01);
  ASSERT_TRUE(pacer.Due(25, 100, &left));  // a quarter in one second
  // The pace is measured from the start at 500 with share 0. A quarter took 1 second, so the rest
  // takes 1 * 0.75 / 0.25 = 3.
  EXPECT_DOUBLE_EQ(left, 3.0);
  clock.Advance(0.5);
  EXPECT_FALSE(pacer.Due(30, 100, &left));
  clock.Advance(0.5);
  ASSERT_TRUE(pacer.Due(50, 100, &left));
  EXPECT_DOUBLE_EQ(left, 2.0);
  clock.Advance(1.0);
  // The share falls from 0.5 to 0, so the pace restarts at 503 with share 0. That new base is what
  // the next check uses.
  ASSERT_TRUE(pacer.Due(40, 0, &left));  // no total: no estimate
  EXPECT_LT(left, 0);
  clock.Advance(1.0);
  // 120 is clamped to 100, giving share 1. That makes (504 - 503) * 0 / 1 = 0.
  ASSERT_TRUE(pacer.Due(120, 100, &left));  // past an estimated total
  EXPECT_DOUBLE_EQ(left, 0.0);
}

TEST(ProgressPacer, AShareThatFallsIsPacedAfreshFromThere) {
  FakeClock clock;
  ProgressPacer pacer(clock);
  double left = 0;
  clock.Advance(2.0);
  ASSERT_TRUE(pacer.Due(50, 100, &left));
  EXPECT_DOUBLE_EQ(left, 2.0);
  clock.Advance(0.5);
  EXPECT_FALSE(pacer.Due(10, 100, &left));  // the work turned out larger
  clock.Advance(0.5);
  // The fall at 2.5 set the base share to 0.1. This call's share is not above it, so no estimate.
  ASSERT_TRUE(pacer.Due(10, 100, &left));  // nothing done since then
  EXPECT_LT(left, 0);
  clock.Advance(1.0);
  ASSERT_TRUE(pacer.Due(30, 100, &left));  // 20 points in 1.5 seconds
  // Measured from the base at 2.5 and 0.1, the remaining 0.7 at 0.2 per 1.5 seconds gives 5.25.
  EXPECT_DOUBLE_EQ(left, 1.5 * 70 / 20);
}

TEST(ProgressText, PercentTimeLeftAndTheConsoleLine) {
  struct {
    std::int64_t done, total;
    int percent;
  } percents[] = {{0, 0, 0},     {5, 0, 0},
                  {0, 10, 0},    {1, 3, 33},
                  {2, 3, 66},    {999, 1000, 99},
                  {10, 10, 100}, {11, 10, 100},
                  {-1, 10, 0},   {INT64_MAX / 2, INT64_MAX, 49}};
  for (const auto& c : percents)
    EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent)
        << c.done << " of " << c.total;

  struct {
    double seconds;
    const char* text;
  } times[] = {{-1, "time left unknown"}, {0, "0:00 left"},
               {0.2, "0:01 left"},        {7, "0:07 left"},
               {59.5, "1:00 left"},       {750, "12:30 left"},
               {3723, "1:02:03 left"},    {1e12, "99:59:59 left"}};
  // Whole seconds are rounded up: 0.2 becomes 1 and 59.5 becomes 60. 1e12 is capped at 359999.
  for (const auto& c : times) EXPECT_EQ(TimeLeftText(c.seconds), c.text);

  EXPECT_EQ(ProgressLine("Compacting Gearloft.MDB", 45, 100, 12),
            "progress: Compacting Gearloft.MDB 45% 0:12 left");
  // Each of the CR and the LF becomes its own blank, hence two spaces.
  EXPECT_EQ(ProgressLine("two\r\nlines", 0, 0, -1),
            "progress: two  lines 0% time left unknown");
}

}  // namespace
}  // namespace glf::platform
