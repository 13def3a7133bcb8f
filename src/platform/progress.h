// Progress of long work: how far it is (units done of a total: pages of a
// compaction or a salvage, rows of a copy), reported by the work through a
// callback, thinned so that reporting costs next to nothing, and paced for a
// person: nothing before the work has run a second, then at most one report
// a second, with the time left.
//
//   work:   ProgressCounter counter(fn, total);  counter.Add() per unit ...
//   shown:  ProgressPacer pacer(clock);          pacer.Due(done, total, &left)
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"

namespace glf::platform {

// How far a piece of work is: `done` of `total` units (0 <= done <= total;
// a total of 0 means it is not known yet). Called from inside the work, on
// its thread: it must return quickly, and it must not raise (a callback that
// does is called no more).
using ProgressFn = std::function<void(std::int64_t done, std::int64_t total)>;

// Counts a piece of work's units and calls a ProgressFn when the count has
// moved on by a thousandth of the total (at least one unit), when the total
// is set, and at Finish: about a thousand calls for the whole work, however
// many units it has, and a comparison per unit otherwise. Without a
// callback it only counts.
class ProgressCounter {
 public:
  explicit ProgressCounter(ProgressFn fn = {}, std::int64_t total = 0);

  // Sets the total and reports.
  void SetTotal(std::int64_t total);
  // Adds to the units done.
  void Add(std::int64_t units = 1) {
    done_ += units;
    if (done_ >= next_) Report();
  }
  // Sets the units done (a count the work keeps elsewhere).
  void Set(std::int64_t done) {
    done_ = done;
    if (done_ >= next_) Report();
  }
  // Reports the whole total done.
  void Finish();

  std::int64_t done() const { return done_; }
  std::int64_t total() const { return total_; }
  bool reporting() const { return static_cast<bool>(fn_); }

 private:
  void Report();

  ProgressFn fn_;
  std::int64_t done_ = 0;
  std::int64_t total_ = 0;
  std::int64_t next_ = 0;  // the count at which the next report is due
};

// Decides when a person is shown a piece of work's progress, and how much
// time is left. The work starts when the pacer is made; a report is due
// once it has run kDelay seconds, then again each kInterval seconds. The
// time left is the rest of the work at the pace so far; when the share done
// falls (the work turned out larger than its estimate, or a step starts
// again another way), the pace is measured afresh from there.
class ProgressPacer {
 public:
  static constexpr double kDelay = 1.0;
  static constexpr double kInterval = 1.0;

  explicit ProgressPacer(Clock& clock);

  // True when a report of `done` of `total` is due now; then *secondsLeft
  // holds the time the rest will take at the pace so far (negative when
  // nothing has been done since the pace was last measured afresh, or the
  // total is not known).
  bool Due(std::int64_t done, std::int64_t total, double* secondsLeft);
  // True once a report was due.
  bool shown() const { return shown_; }

 private:
  Clock& clock_;
  double start_;
  double last_ = 0;  // when a report was last due
  bool shown_ = false;
  // Where the pace is measured from, and the share done at the last call.
  double baseTime_;
  double baseShare_ = 0;
  double lastShare_ = 0;
};

// `done` of `total` in whole percent, rounded down (0 to 100; 0 when the
// total is not known).
int ProgressPercent(std::int64_t done, std::int64_t total);
// "0:07 left", "12:30 left", "1:02:03 left" (rounded up to the second), or
// "time left unknown" for a negative estimate.
std::string TimeLeftText(double secondsLeft);
// The console's line: "progress: <what> <percent>% <time left>", e.g.
// "progress: Compacting Gearloft.MDB 45% 0:12 left". A line break in
// `what` is printed as a blank, so that one report is one line.
std::string ProgressLine(const std::string& what, std::int64_t done,
                         std::int64_t total, double secondsLeft);

}  // namespace glf::platform
