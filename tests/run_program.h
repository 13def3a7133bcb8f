// Runs a program of ours as a child process (no shell) for the end-to-end
// tests: its standard input from /dev/null, its output and errors collected
// together. The child may be given a file-size limit (a disk that fills up)
// or another user (a folder it may not write), and a running child can be
// killed at any moment.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace glf::testing {

struct RunResult {
  int status = -1;  // the exit status; -1 when killed by a signal
  std::string output;
};

struct RunLimits {
  long long fileSizeLimit = -1;  // bytes a file may grow to, -1: no limit
  int uid = -1;                  // run as this user (and group), -1: as is
};

// Starts `program` with `args`; its output goes to the pipe whose reading
// end is returned in *output. Returns the child's pid (-1 on failure).
inline pid_t StartProgram(const std::string& program,
                          const std::vector<std::string>& args, int* output,
                          const RunLimits& limits = {}) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    if (limits.fileSizeLimit >= 0) {
      // Writes beyond the limit fail (EFBIG) instead of ending the process.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(limits.fileSizeLimit),
                         static_cast<rlim_t>(limits.fileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (limits.uid >= 0 && (::setgid(static_cast<gid_t>(limits.uid)) != 0 ||
                            ::setuid(static_cast<uid_t>(limits.uid)) != 0)) {
      _exit(126);
    }
    std::vector<char*> argv;
    std::string path = program;
    argv.push_back(path.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    _exit(127);
  }
  ::close(out[1]);
  *output = out[0];
  if (child < 0) ::close(out[0]);
  return child;
}

// Reads the child's output to its end and waits for it.
inline RunResult FinishProgram(pid_t child, int output) {
  RunResult r;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(output, buffer, sizeof buffer)) > 0) {
    r.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(output);
  int status = 0;
  ::waitpid(child, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline RunResult RunProgram(const std::string& program,
                            const std::vector<std::string>& args,
                            const RunLimits& limits = {}) {
  int output = -1;
  const pid_t child = StartProgram(program, args, &output, limits);
  if (child < 0) return {};
  return FinishProgram(child, output);
}

}  // namespace glf::testing
