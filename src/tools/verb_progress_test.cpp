// The progress lines of the long glfdb verbs: on with --progress (taken out
// of the arguments) or a terminal, paced like the utility's, off otherwise.
#include "tools/verb_progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace glf::tools {
namespace {

TEST(VerbProgress, LinesWithTheFlagOrATerminalPacedOnceASecond) {
  struct Case {
    std::vector<std::string> args;
    bool terminal;
    bool on;
  } cases[] = {
      {{"a.mdb", "--progress", "b.mdb"}, false, true},
      {{"a.mdb", "b.mdb"}, true, true},
      {{"a.mdb", "b.mdb"}, false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    std::ostringstream err;
    platform::FakeClock clock;
    VerbProgress progress(args, err, clock, c.terminal);
    EXPECT_EQ(args, (std::vector<std::string>{"a.mdb", "b.mdb"}));
    EXPECT_EQ(progress.on(), c.on);
    platform::ProgressFn report = progress.Start("Compacting a.mdb");
    EXPECT_EQ(static_cast<bool>(report), c.on);
    if (!report) continue;
    // Four seconds of work at 200 units a second, reported every 1/8 s.
    for (int i = 1; i <= 32; ++i) {
      clock.Advance(0.125);
      report(i * 25, 800);
    }
    std::istringstream lines(err.str());
    std::vector<std::string> shown;
    for (std::string line; std::getline(lines, line);) shown.push_back(line);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "progress: Compacting a.mdb 25% 0:03 left",
                         "progress: Compacting a.mdb 50% 0:02 left",
                         "progress: Compacting a.mdb 75% 0:01 left",
                         "progress: Compacting a.mdb 100% 0:00 left"}));
  }
}

}  // namespace
}  // namespace glf::tools
