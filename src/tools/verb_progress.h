// Progress lines of the long glfdb verbs (compact, repair, import-jet):
// "progress: <what> <percent>% <time left>" (platform/progress.h) on the
// error stream, paced as the utility paces them (nothing before the work has
// run a second, then at most one line a second), when the verb was given
// --progress or its error stream is the standard error of a terminal.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/progress.h"

namespace glf::tools {

class VerbProgress {
 public:
  // Takes every "--progress" out of `args`. Lines go to `err` when one was
  // there or `terminal` is true; `clock` paces them and must outlive this.
  VerbProgress(std::vector<std::string>& args, std::ostream& err,
               platform::Clock& clock, bool terminal);
  // The same, `terminal` true when `err` is std::cerr and the standard error
  // is a terminal, paced by the machine's clock.
  VerbProgress(std::vector<std::string>& args, std::ostream& err);

  bool on() const { return on_; }
  // A callback for one piece of work called `what`, whose pace is measured
  // from now; it writes nothing when the lines are off. Valid while this
  // object lives and until the next Start.
  platform::ProgressFn Start(const std::string& what);

 private:
  std::ostream& err_;
  std::unique_ptr<platform::Clock> ownClock_;
  platform::Clock& clock_;
  bool on_ = false;
  std::unique_ptr<platform::ProgressPacer> pacer_;
  std::string what_;
};

}  // namespace glf::tools
