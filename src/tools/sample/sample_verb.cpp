// The verb "sample" of the glfdb tool: builds a sample shop data folder (see
// sample.h).
#include <stdexcept>

#include "platform/clock.h"
#include "tools/sample/sample.h"
#include "tools/verb_list.h"
#include "tools/verbs.h"

namespace glf::tools {

int SampleVerb(const std::vector<std::string>& args, std::ostream& out,
               std::ostream& /*err*/) {
  const platform::LocalDateTime now = platform::SystemClock().Now();
  const int today = static_cast<int>(
      platform::ToDateSerial({now.year, now.month, now.day, 0, 0, 0}));
  sample::SampleOptions options;
  try {
    options = sample::ParseSampleArgs(args, today);
  } catch (const std::invalid_argument& e) {
    throw UsageError(e.what());
  }
  engine::DBEngine engine;
  sample::BuildSample(engine, options, &out);
  return 0;
}

}  // namespace glf::tools
