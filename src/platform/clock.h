// The clock and the random generator are objects passed in, so that tests
// use fakes and never wait for real.
#pragma once

#include <cstdint>
#include <memory>

namespace glf::platform {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// A local date and time with its offset from UTC at that moment (minutes
// east of Greenwich: +60 for UTC+01:00).
struct ZonedDateTime {
  LocalDateTime local;
  int utcOffsetMinutes = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time of day.
  virtual LocalDateTime Now() = 0;
  // The local date and time with its UTC offset, read at one moment (so a
  // change of daylight-saving time never pairs a time with the wrong
  // offset). A clock that knows no time zone gives Now() at offset 0.
  virtual ZonedDateTime ZonedNow() { return {Now(), 0}; }
  // Seconds on a monotonic clock (only differences matter).
  virtual double MonotonicSeconds() = 0;
  // Gives the processor away for up to `seconds` while a pause waits. The
  // machine's clock sleeps; a fake clock returns at once (its time moves
  // only when told).
  virtual void Wait(double seconds) { (void)seconds; }
};

// The machine's clock.
class SystemClock : public Clock {
 public:
  LocalDateTime Now() override;
  ZonedDateTime ZonedNow() override;
  double MonotonicSeconds() override;
  void Wait(double seconds) override;
};

// A clock that stands still until told to move. Now() is `now` advanced by
// the monotonic time that has passed. With AdvanceOnEachRead, each reading
// of the monotonic time also moves it on (work that only reads the clock,
// such as long work's progress, then takes time).
class FakeClock : public Clock {
 public:
  explicit FakeClock(LocalDateTime start = {2026, 12, 11, 19, 30, 15});
  LocalDateTime Now() override;
  double MonotonicSeconds() override {
    const double now = seconds_;
    seconds_ += stepPerRead_;
    return now;
  }
  void Advance(double seconds) { seconds_ += seconds; }
  void AdvanceOnEachRead(double seconds) { stepPerRead_ = seconds; }
  void Set(LocalDateTime t);
  // The UTC offset ZonedNow() gives with Now() (0 unless set).
  ZonedDateTime ZonedNow() override { return {Now(), utcOffsetMinutes}; }
  int utcOffsetMinutes = 0;

 private:
  LocalDateTime start_;
  double seconds_ = 0;
  double startSeconds_ = 0;
  double stepPerRead_ = 0;
};

class Random {
 public:
  virtual ~Random() = default;
  // A uniform number in [0, 1).
  virtual double Next() = 0;
};

// A generator seeded from the clock (or a given seed).
class SystemRandom : public Random {
 public:
  explicit SystemRandom(std::uint64_t seed);
  static std::unique_ptr<SystemRandom> SeededFrom(Clock& clock);
  double Next() override;

 private:
  std::uint64_t state_;
};

// Days from 30 Dec 1899 (the date serial of the database engine) for a local
// date and time, and back.
double ToDateSerial(const LocalDateTime& t);
LocalDateTime FromDateSerial(double serial);

}  // namespace glf::platform
