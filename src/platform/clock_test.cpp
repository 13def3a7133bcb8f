/*
 * Checks the date serial, a day count from 30 Dec 1899 whose fraction is the time of day in
 * 86400ths, in both directions and with rounding to the nearest second. FakeClock is checked to
 * move its date and its monotonic seconds together by Advance, while Set moves only the date.
 * SystemClock is checked for a plausible local time, and SystemRandom for a uniform sequence that
 * repeats per seed and per clock.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace glf::platform {

// EXPECT_EQ on LocalDateTime needs this comparison, and the printer below lets a failed check show
// the date it got.
bool operator==(const LocalDateTime& a, const LocalDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day &&
         a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

std::ostream& operator<<(std::ostream& os, const LocalDateTime& t) {
  return os << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':'
            << t.minute << ':' << t.second;
}

namespace {

TEST(DateSerial, KnownDatesAndRoundTrips) {
  struct Case {
    LocalDateTime t;
    double serial;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},
      {{1899, 12, 31, 0, 0, 0}, 1.0},
      {{1900, 1, 1, 0, 0, 0}, 2.0},
      {{1900, 3, 1, 0, 0, 0}, 61.0},  // 1900 is no leap year
      {{1970, 1, 1, 0, 0, 0}, 25569.0},
      {{1970, 1, 1, 0, 0, 1}, 25569.0 + 1.0 / 86400},
      {{2000, 2, 29, 12, 0, 0}, 36585.5},  // 12 pm (noon), a leap day
      {{2000, 3, 1, 0, 0, 0}, 36586.0},    // 12 am (midnight)
      {{2024, 2, 29, 23, 59, 59}, 45351.0 + 86399.0 / 86400},
      {{2026, 12, 11, 19, 30, 15}, 46367.0 + 70215.0 / 86400},
      // Before 30 Dec 1899 the fraction still counts forward.
      {{1899, 12, 29, 6, 0, 0}, -0.75},
      {{1800, 1, 1, 0, 0, 0}, -36522.0},
      {{1600, 2, 29, 0, 0, 0}, -109512.0},
      {{9999, 12, 31, 23, 59, 59}, 2958465.0 + 86399.0 / 86400},
  };
  // Each case is checked both ways, so a serial that converts back to a different date fails too.
  // For example, 29 Dec 1899 06:00 is day -1 plus 0.25, which gives -0.75.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ToDateSerial(c.t), c.serial) << c.t;
    EXPECT_EQ(FromDateSerial(c.serial), c.t) << c.serial;
  }
}

TEST(DateSerial, RoundsToTheNearestSecond) {
  const double second = 1.0 / 86400;
  // At 0.4 s past the whole second the result rounds down, and at 0.6 s it rounds up.
  EXPECT_EQ(FromDateSerial(25569.0 + 0.4 * second),
            (LocalDateTime{1970, 1, 1, 0, 0, 0}));
  EXPECT_EQ(FromDateSerial(25569.0 + 0.6 * second),
            (LocalDateTime{1970, 1, 1, 0, 0, 1}));
  // Rounding up past midnight moves to the next day.
  EXPECT_EQ(FromDateSerial(25570.0 - 0.2 * second),
            (LocalDateTime{1970, 1, 2, 0, 0, 0}));
}

TEST(FakeClock, AdvancesWithDateArithmetic) {
  FakeClock clock({2024, 2, 28, 23, 59, 30});
  EXPECT_EQ(clock.Now(), (LocalDateTime{2024, 2, 28, 23, 59, 30}));
  // After 29.9 s the clock stands at 23:59:59.9, which Now is expected to report as 23:59:59. The
  // next 0.1 s reaches midnight of the 2024 leap day.
  clock.Advance(29.9);
  EXPECT_EQ(clock.Now(), (LocalDateTime{2024, 2, 28, 23, 59, 59}));
  clock.Advance(0.1);
  EXPECT_EQ(clock.Now(), (LocalDateTime{2024, 2, 29, 0, 0, 0}));
  clock.Advance(86400);
  EXPECT_EQ(clock.Now(), (LocalDateTime{2024, 3, 1, 0, 0, 0}));
  // The monotonic count is 29.9 + 0.1 + 86400 = 86430 seconds.
  EXPECT_DOUBLE_EQ(clock.MonotonicSeconds(), 86430.0);

  clock.Set({1999, 12, 31, 23, 0, 0});
  EXPECT_EQ(clock.Now(), (LocalDateTime{1999, 12, 31, 23, 0, 0}));
  clock.Advance(3600);
  EXPECT_EQ(clock.Now(), (LocalDateTime{2000, 1, 1, 0, 0, 0}));
  // Set moved the date but not the monotonic count, so the count is 86430 + 3600 = 90030.
  EXPECT_DOUBLE_EQ(clock.MonotonicSeconds(), 90030.0);
}

TEST(SystemClock, GivesAPlausibleLocalTime) {
  SystemClock clock;
  LocalDateTime now = clock.Now();
  EXPECT_GE(now.year, 2020);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23 && now.second <= 59);
  double a = clock.MonotonicSeconds();
  EXPECT_GE(clock.MonotonicSeconds(), a);
}

TEST(SystemRandom, UniformReproducibleAndSeededFromTheClock) {
  SystemRandom a(42), b(42), c(43);
  double sum = 0;
  bool differs = false;
  for (int i = 0; i < 10000; ++i) {
    double x = a.Next();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    EXPECT_EQ(x, b.Next());
    differs = differs || x != c.Next();
    sum += x;
  }
  EXPECT_TRUE(differs);
  // The mean of 10000 uniform draws in [0, 1) should lie within 0.02 of 0.5.
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);

  FakeClock one, two, later;
  later.Advance(1);
  // Two default FakeClocks seed the same first value, and a clock one second later seeds a
  // different one.
  EXPECT_EQ(SystemRandom::SeededFrom(one)->Next(),
            SystemRandom::SeededFrom(two)->Next());
  EXPECT_NE(SystemRandom::SeededFrom(one)->Next(),
            SystemRandom::SeededFrom(later)->Next());
}

}  // namespace
}  // namespace glf::platform
