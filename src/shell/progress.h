// Long work's progress shown through the Ui: the work reports how far it is
// (done of total, through a platform::ProgressFn), and the reporter shows it
// with the time left, paced for a person (platform::ProgressPacer): nothing
// until the work has run a second, then at most once a second.
//
//   {
//     shell::ProgressReporter progress(ui, clock, "Compacting Gearloft.MDB");
//     engine.CompactDatabase(src, dst, progress.Callback());
//   }  // the bar goes
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/progress.h"
#include "shell/ui.h"

namespace glf::shell {

class ProgressReporter {
 public:
  // The work starts now (the pace is measured from here).
  ProgressReporter(Ui& ui, platform::Clock& clock, std::string what);
  // Ends the progress on the Ui when any was shown.
  ~ProgressReporter();
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // The work is `done` of `total` units: shown when a report is due.
  void Report(std::int64_t done, std::int64_t total);
  // A callback for the work that reports to this reporter (which must
  // outlive the work).
  platform::ProgressFn Callback();

 private:
  Ui& ui_;
  platform::ProgressPacer pacer_;
  Progress progress_;
};

}  // namespace glf::shell
