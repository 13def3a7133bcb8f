// Clocks, the random generator and date serials.
//
// A date serial counts days from 30 Dec 1899 with the time of day as the
// fraction, in whole seconds: serial = days + seconds / 86400. Before
// 30 Dec 1899 the day count is negative and the fraction still counts
// forward (29 Dec 1899 06:00 is -0.75), so serials sort like the dates they
// stand for. The inverse rounds to the nearest second.
#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "base/civil_date.h"

namespace glf::platform {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

const std::int64_t kEpochDays = base::DaysFromCivil(1899, 12, 30);

// Seconds since 30 Dec 1899 00:00.
std::int64_t ToSeconds(const LocalDateTime& t) {
  return (base::DaysFromCivil(t.year, t.month, t.day) - kEpochDays) *
             kSecondsPerDay +
         t.hour * 3600 + t.minute * 60 + t.second;
}

LocalDateTime FromSeconds(std::int64_t total) {
  std::int64_t days = total / kSecondsPerDay;
  std::int64_t rest = total % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  LocalDateTime t;
  base::CivilFromDays(days + kEpochDays, &t.year, &t.month, &t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

LocalDateTime FromTm(const struct tm& local) {
  LocalDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = std::min(local.tm_sec, 59);  // a leap second reads as :59
  return t;
}

}  // namespace

LocalDateTime SystemClock::Now() {
  time_t now = ::time(nullptr);
  struct tm local = {};
  ::localtime_r(&now, &local);
  return FromTm(local);
}

ZonedDateTime SystemClock::ZonedNow() {
  time_t now = ::time(nullptr);
  struct tm local = {};
  ::localtime_r(&now, &local);
  return {FromTm(local), static_cast<int>(local.tm_gmtoff / 60)};
}

double SystemClock::MonotonicSeconds() {
  struct timespec ts = {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void SystemClock::Wait(double seconds) {
  if (!(seconds > 0)) return;
  struct timespec ts = {};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec =
      static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  ::nanosleep(&ts, nullptr);
}

FakeClock::FakeClock(LocalDateTime start) : start_(start) {}

LocalDateTime FakeClock::Now() {
  const double elapsed = std::floor(seconds_ - startSeconds_);
  return FromSeconds(ToSeconds(start_) + static_cast<std::int64_t>(elapsed));
}

void FakeClock::Set(LocalDateTime t) {
  start_ = t;
  startSeconds_ = seconds_;
}

SystemRandom::SystemRandom(std::uint64_t seed) : state_(seed) {}

std::unique_ptr<SystemRandom> SystemRandom::SeededFrom(Clock& clock) {
  std::uint64_t seed = static_cast<std::uint64_t>(ToSeconds(clock.Now()));
  const double mono = clock.MonotonicSeconds();
  seed ^= static_cast<std::uint64_t>(std::fmod(std::fabs(mono), 1e9) * 1e6)
          << 17;
  std::uint64_t mix = seed;
  return std::make_unique<SystemRandom>(SplitMix64(mix));
}

double SystemRandom::Next() {
  // The top 53 bits of a splitmix64 output, scaled into [0, 1).
  return static_cast<double>(SplitMix64(state_) >> 11) * 0x1.0p-53;
}

double ToDateSerial(const LocalDateTime& t) {
  const std::int64_t days =
      base::DaysFromCivil(t.year, t.month, t.day) - kEpochDays;
  const int seconds = t.hour * 3600 + t.minute * 60 + t.second;
  return static_cast<double>(days) +
         static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay);
}

LocalDateTime FromDateSerial(double serial) {
  // Years 100 to 9999, the range the engine's dates cover.
  constexpr double kFirst = -657434.0;                     // 1 Jan 100
  constexpr double kLast = 2958465.0 + 86399.0 / 86400.0;  // 31 Dec 9999
  if (!std::isfinite(serial)) serial = 0;
  serial = std::clamp(serial, kFirst, kLast);
  const double days = std::floor(serial);
  std::int64_t seconds = std::llround((serial - days) * kSecondsPerDay);
  return FromSeconds(static_cast<std::int64_t>(days) * kSecondsPerDay +
                     seconds);
}

}  // namespace glf::platform
