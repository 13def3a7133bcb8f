// A piped child process, started with posix_spawn (no shell, no fork of a
// large parent) and read through poll(), so a child that stops writing is
// noticed when the time limit passes.
#include "jet/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace glf::jet {
namespace {

void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

std::string SignalName(int sig) {
  const char* abbrev = sigabbrev_np(sig);
  return abbrev ? std::string("SIG") + abbrev : std::to_string(sig);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0)
    throw glf::Error("Cannot start " + program + ": " + std::strerror(errno));
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    throw glf::Error("Cannot start " + program + ": " + std::strerror(e));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argStore;
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore(env);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int rc = ::posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(),
                         envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    pid_ = -1;
    throw glf::Error("Cannot start " + program + ": " + std::strerror(rc));
  }
  out_ = outPipe[0];
  err_ = errPipe[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) Wait(true);
  CloseFd(&out_);
  CloseFd(&err_);
}

void ChildProcess::DrainErrors() {
  char buf[4096];
  ssize_t n = ::read(err_, buf, sizeof buf);
  if (n <= 0) {
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) CloseFd(&err_);
    return;
  }
  errTail_.append(buf, static_cast<std::size_t>(n));
  if (errTail_.size() > 4096) errTail_.erase(0, errTail_.size() - 4096);
}

ChildProcess::ReadResult ChildProcess::Read(std::string* out,
                                            std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (out_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return ReadResult::Timeout;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    int n = ::poll(fds, err_ >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadResult::End;
    }
    if (n == 0) return ReadResult::Timeout;
    if (err_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
      DrainErrors();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      ssize_t got = ::read(out_, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        CloseFd(&out_);
        return ReadResult::End;
      }
      out->append(buf, static_cast<std::size_t>(got));
      return ReadResult::Data;
    }
  }
  return ReadResult::End;
}

void ChildProcess::Kill() {
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

std::string ChildProcess::Wait(bool kill) {
  if (pid_ <= 0 || reaped_) return status_;
  if (kill) Kill();
  CloseFd(&out_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // What it wrote to standard error before it ended.
  while (err_ >= 0) DrainErrors();
  reaped_ = true;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    status_ =
        "it ended with exit status " + std::to_string(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    status_ = "it was ended by signal " + SignalName(WTERMSIG(status));
  return status_;
}

std::string ChildProcess::ErrorTail() const {
  std::string t = errTail_;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  std::size_t nl = t.rfind('\n');
  if (nl != std::string::npos) t.erase(0, nl + 1);
  if (t.size() > 300) t.resize(300);
  return t;
}

}  // namespace glf::jet
