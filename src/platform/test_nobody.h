// For tests of permission faults: runs a check in a child process that has
// given up root's right to read and write anywhere (it becomes "nobody"), so
// permission bits apply also when the tests run as root.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace glf::platform::testing {

// Runs `body` in a forked child (as nobody when this process is root) and
// returns what it returned: "raised: <what>" when it raised, "cannot drop
// root" when the child could not give up root.
inline std::string RunAsNobody(const std::function<std::string()>& body) {
  int result[2];
  if (::pipe(result) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(result[0]);
    std::string outcome = "cannot drop root";
    if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
      try {
        outcome = body();
      } catch (const std::exception& e) {
        outcome = std::string("raised: ") + e.what();
      }
    }
    (void)!::write(result[1], outcome.data(), outcome.size());
    _exit(0);
  }
  ::close(result[1]);
  std::string outcome;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(result[0], buffer, sizeof buffer)) > 0) {
    outcome.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(result[0]);
  ::waitpid(child, nullptr, 0);
  return outcome;
}

}  // namespace glf::platform::testing
