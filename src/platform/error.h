// The one exception type of the engine and the platform layer. Its text is the
// description a shop user can act on; the utility puts it into its messages
// and logs unchanged. Its number is either an operating-system errno or one of
// the engine's numbers (platform/error_numbers.h); the two overlap in value
// (EACCES and kErrTypeMismatch are both 13), so an Error records which it
// holds and callers ask for the kind they test.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/error_numbers.h"

namespace glf {

class Error : public std::runtime_error {
 public:
  enum class Kind { None, System, Engine };

  // A failure without a number.
  explicit Error(const std::string& description)
      : std::runtime_error(description) {}
  // A failure with the engine's number `number`.
  Error(const std::string& description, ErrorNumber number)
      : std::runtime_error(description), kind_(Kind::Engine), code_(number) {}
  // A failure with `cause`'s kind and number but the text `description`.
  Error(const std::string& description, const Error& cause)
      : std::runtime_error(description),
        kind_(cause.kind_),
        code_(cause.code_) {}

  // A failure of the operating system with the errno `err`.
  static Error System(const std::string& description, int err) {
    Error e(description);
    e.kind_ = Kind::System;
    e.code_ = err;
    return e;
  }

  const std::string Description() const { return what(); }
  Kind NumberKind() const { return kind_; }
  // The errno of an operating-system failure; 0 for any other.
  int SystemCode() const { return kind_ == Kind::System ? code_ : 0; }
  // The engine's number of an engine failure; 0 for any other.
  int EngineCode() const { return kind_ == Kind::Engine ? code_ : 0; }

 private:
  Kind kind_ = Kind::None;
  int code_ = 0;
};

}  // namespace glf
