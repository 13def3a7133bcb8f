// Helpers shared by the platform's POSIX implementation files (not part of the
// platform's interface).
#pragma once

#include <string>

#include "platform/error.h"

namespace glf::platform::detail {

// The description of a failed call on `path` for an errno value:
// "File not found: '<path>'.", "Permission denied: '<path>'.",
// "File already exists: '<path>'.", or "<reason>: '<path>'.".
std::string ErrnoDescription(int err, const std::string& path);

// Raises glf::Error with ErrnoDescription(err, path) and the errno as code.
[[noreturn]] void ThrowErrno(int err, const std::string& path);

}  // namespace glf::platform::detail
