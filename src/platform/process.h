// Starting programs: a program path and an argument list, detached, never a
// command text given to a shell.
#pragma once

#include <string>
#include <vector>

namespace glf::platform {

enum class WindowStyle { Hidden, Normal };

// True when `path` names a normal file (reached through a link or not)
// that this process may execute.
bool IsExecutableFile(const std::string& path);

// Starts `program` with `args` and does not wait for it. The child is
// detached (its own session; it outlives this process and is reaped
// automatically). Raises glf::Error when the program cannot be started
// (missing, not executable).
void StartProgram(const std::string& program,
                  const std::vector<std::string>& args,
                  WindowStyle style = WindowStyle::Normal);

}  // namespace glf::platform
