/*
 * Passes a long operation's progress to the Ui only when the pacer says a report is due, along
 * with its estimate of seconds left. On destruction it closes the progress display, but only if
 * one was shown.
 */
#include "shell/progress.h"

#include <utility>

namespace glf::shell {

ProgressReporter::ProgressReporter(Ui& ui, platform::Clock& clock,
                                   std::string what)
    : ui_(ui), pacer_(clock) {
  progress_.what = std::move(what);
}

ProgressReporter::~ProgressReporter() {
  if (pacer_.shown()) ui_.EndProgress();
}

void ProgressReporter::Report(std::int64_t done, std::int64_t total) {
  double left = -1;
  if (!pacer_.Due(done, total, &left)) return;
  progress_.done = done;
  progress_.total = total;
  progress_.secondsLeft = left;
  ui_.ShowProgress(progress_);
}

platform::ProgressFn ProgressReporter::Callback() {
  // The lambda captures this, so the reporter must outlive every copy of the callback.
  return [this](std::int64_t done, std::int64_t total) { Report(done, total); };
}

}  // namespace glf::shell
