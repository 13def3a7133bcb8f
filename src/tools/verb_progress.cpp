/*
 * Decides once, when a long verb starts, whether it shows progress, taking the flag out of its
 * arguments, and then hands out one callback per piece of work that writes paced lines to the
 * error stream. One constructor takes the clock and terminal answer from the caller; the other
 * owns a system clock and asks the operating system.
 */
#include "tools/verb_progress.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

namespace glf::tools {

namespace {

// std::remove shifts every element that differs from `flag` to the front, so every copy is
// dropped, not only the first: {"a", "--progress", "--progress"} becomes {"a"} and the result is
// true.
bool TakeFlag(std::vector<std::string>& args, const std::string& flag) {
  const auto end = std::remove(args.begin(), args.end(), flag);
  const bool found = end != args.end();
  args.erase(end, args.end());
  return found;
}

}  // namespace

VerbProgress::VerbProgress(std::vector<std::string>& args, std::ostream& err,
                           platform::Clock& clock, bool terminal)
    : err_(err), clock_(clock) {
  // TakeFlag is on the left of || so it always runs and strips the flag even when `terminal` alone
  // would turn the lines on.
  on_ = TakeFlag(args, "--progress") || terminal;
}

VerbProgress::VerbProgress(std::vector<std::string>& args, std::ostream& err)
    : err_(err),
      ownClock_(std::make_unique<platform::SystemClock>()),
      clock_(*ownClock_) {
  // A stream other than std::cerr never counts as a terminal, so output captured in a string
  // stream stays off unless --progress was given.
  on_ = TakeFlag(args, "--progress") ||
        (&err == &std::cerr && ::isatty(STDERR_FILENO) != 0);
}

platform::ProgressFn VerbProgress::Start(const std::string& what) {
  if (!on_) return {};
  what_ = what;
  // A new pacer per Start times each piece of work from its own start; an older callback reads
  // pacer_ through `this`, so it now uses the new pacer too.
  pacer_ = std::make_unique<platform::ProgressPacer>(clock_);
  return [this](std::int64_t done, std::int64_t total) {
    double left = -1;
    // The pacer decides whether a line is due and fills `left` with the time-left estimate; -1
    // stays when it gives none.
    if (!pacer_->Due(done, total, &left)) return;
    err_ << platform::ProgressLine(what_, done, total, left) << std::endl;
  };
}

}  // namespace glf::tools
