#include "platform/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace glf::platform {

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// Reports over the whole work (the step is a thousandth of the total).
constexpr std::int64_t kSteps = 1000;

}  // namespace

ProgressCounter::ProgressCounter(ProgressFn fn, std::int64_t total)
    : fn_(std::move(fn)), total_(std::max<std::int64_t>(total, 0)) {
  next_ = fn_ ? 0 : kNever;
}

void ProgressCounter::SetTotal(std::int64_t total) {
  total_ = std::max<std::int64_t>(total, 0);
  if (fn_) Report();
}

void ProgressCounter::Finish() {
  done_ = std::max(done_, total_);
  if (fn_) Report();
}

void ProgressCounter::Report() {
  if (!fn_) {
    next_ = kNever;
    return;
  }
  // A count beyond the total (an estimate that fell short) shows as the
  // whole of it; the total shown never shrinks below what was done.
  const std::int64_t shown = total_ > 0 ? std::min(done_, total_) : done_;
  const std::int64_t step = std::max<std::int64_t>(
      1, (total_ > 0 ? total_ : kSteps * kSteps) / kSteps);
  next_ = done_ + step;
  try {
    fn_(shown, total_);
  } catch (...) {
    // Progress is only shown: a display that fails is not the work's
    // failure. It is asked no more.
    fn_ = nullptr;
    next_ = kNever;
  }
}

ProgressPacer::ProgressPacer(Clock& clock)
    : clock_(clock), start_(clock.MonotonicSeconds()), baseTime_(start_) {}

bool ProgressPacer::Due(std::int64_t done, std::int64_t total,
                        double* secondsLeft) {
  const double now = clock_.MonotonicSeconds();
  const double share =
      total > 0
          ? static_cast<double>(std::clamp<std::int64_t>(done, 0, total)) /
                static_cast<double>(total)
          : 0;
  if (share < lastShare_) {
    baseTime_ = now;
    baseShare_ = share;
  }
  lastShare_ = share;
  if (now - start_ < kDelay) return false;
  if (shown_ && now - last_ < kInterval) return false;
  shown_ = true;
  last_ = now;
  if (total <= 0 || share <= baseShare_) {
    *secondsLeft = -1;
  } else {
    *secondsLeft = (now - baseTime_) * (1 - share) / (share - baseShare_);
  }
  return true;
}

int ProgressPercent(std::int64_t done, std::int64_t total) {
  if (total <= 0 || done <= 0) return 0;
  if (done >= total) return 100;
  // Wide enough that done * 100 never overflows.
  return static_cast<int>(static_cast<__int128>(done) * 100 / total);
}

std::string TimeLeftText(double secondsLeft) {
  if (!(secondsLeft >= 0)) return "time left unknown";
  const double capped = std::min(secondsLeft, 359999.0);  // 99:59:59
  const long s = static_cast<long>(std::ceil(capped));
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld left", s / 3600,
                  s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld left", s / 60, s % 60);
  }
  return text;
}

std::string ProgressLine(const std::string& what, std::int64_t done,
                         std::int64_t total, double secondsLeft) {
  std::string line = "progress: " + what;
  for (std::size_t i = 10; i < line.size(); ++i)
    if (line[i] == '\r' || line[i] == '\n') line[i] = ' ';
  return line + " " + std::to_string(ProgressPercent(done, total)) + "% " +
         TimeLeftText(secondsLeft);
}

}  // namespace glf::platform
