// A child program run with its output piped back: a program path and an
// argument list (never a shell), an explicit environment, standard input
// from /dev/null. The caller reads its standard output in pieces with a time
// limit, keeps the tail of its standard error, and can kill it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace glf::jet {

class ChildProcess {
 public:
  // Starts `program` with `args` and the environment `env` ("NAME=value").
  // Raises glf::Error when it cannot be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env);
  // Kills and reaps a child still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  enum class ReadResult { Data, End, Timeout };
  // Waits up to `limit` for standard output; appends what arrives to `out`.
  // End when the child has closed its output (it has ended or is ending).
  // Standard error is drained meanwhile (see ErrorTail).
  ReadResult Read(std::string* out, std::chrono::milliseconds limit);

  // Kills the child (SIGKILL) if it is still running.
  void Kill();
  // Waits for the child to end and describes how: "" for exit status 0,
  // otherwise "it ended with exit status N" or "it was ended by signal
  // NAME". Kills it first when `kill` is set.
  std::string Wait(bool kill = false);

  // The last line the child wrote to standard error (at most 300 bytes).
  std::string ErrorTail() const;

 private:
  void DrainErrors();

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string errTail_;
  bool reaped_ = false;
  std::string status_;
};

}  // namespace glf::jet
