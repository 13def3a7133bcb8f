// The "skip the failing statement" discipline: Try runs one statement and
// notes its failure instead of passing it on. It catches glf::Error and any
// other std::exception; ProgramEnded (main_form.h) is not one of them and
// passes through, so an ended program still unwinds.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/error.h"

namespace glf::shell {

// Runs `f`. Returns true when it completed; false when it raised, with the
// error's description in *error (when given).
template <typename F>
bool Try(F&& f, std::string* error = nullptr) {
  try {
    std::forward<F>(f)();
    return true;
  } catch (const glf::Error& e) {
    if (error) *error = e.Description();
  } catch (const std::exception& e) {
    if (error) *error = e.what();
  }
  return false;
}

}  // namespace glf::shell
