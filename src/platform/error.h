// The one exception type of the engine and the platform layer. Its text is the
// description a shop user can act on; the utility puts it into its messages
// and logs unchanged.
#pragma once

#include <stdexcept>
#include <string>

namespace glf {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& description, int code = 0)
      : std::runtime_error(description), code_(code) {}
  const std::string Description() const { return what(); }
  // An engine error number where one applies (0 otherwise).
  int Code() const { return code_; }

 private:
  int code_;
};

}  // namespace glf
