// Starting a program detached, without a shell.
//
//   1. Find the program: a path resolves without regard to case; a bare name
//      is looked up in the working folder, then along PATH. It must be an
//      executable normal file, or the call raises before anything starts.
//   2. Fork; the child starts a new session and forks again, then exits at
//      once, so the grandchild belongs to init (or the nearest subreaper),
//      which reaps it: no zombie here, and it outlives this process.
//   3. The grandchild execs the program with the argument vector. A
//      close-on-exec pipe reports an exec failure (its errno) to the caller,
//      which waits for the intermediate child and raises on any failure.
// The window style has no meaning on POSIX; the program's standard streams
// go to /dev/null, as a detached window program has no console.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/posix_util.h"

namespace glf::platform {

using detail::ThrowErrno;

namespace {

// The path to execute for `program`, or "" when nothing is found. A program
// named by a path or found in the working folder (the shop's folders) must
// be a normal file there, never a link; one found along PATH (the system's
// own programs, often links) may be reached through a link.
std::string FindProgram(const std::string& program) {
  FileSystem& fs = PosixFileSystem();
  if (program.find('/') != std::string::npos) {
    std::string path = ResolvePath(fs, program);
    return fs.Status(path).file() ? path : "";
  }
  std::string local = ResolvePath(fs, program);
  if (FileExists(fs, local)) return "./" + local;
  const char* pathVar = std::getenv("PATH");
  const std::string path(pathVar != nullptr ? pathVar : "/usr/bin:/bin");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // An empty PATH entry means the working folder.
    std::string candidate =
        end > start ? path.substr(start, end - start) + "/" + program : program;
    candidate = ResolvePath(fs, candidate);
    if (fs.Status(candidate, Links::Follow).file() &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

void WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t w = ::write(fd, p, size);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    size -= static_cast<size_t>(w);
  }
}

// Runs in the grandchild: only async-signal-safe calls.
[[noreturn]] void ExecProgram(const char* path, char* const argv[],
                              int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  int devNull = ::open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    if (devNull > 2) ::close(devNull);
  }
  ::execv(path, argv);
  int err = errno;
  WriteAll(reportFd, &err, sizeof err);
  _exit(127);
}

}  // namespace

bool IsExecutableFile(const std::string& path) {
  return !path.empty() &&
         PosixFileSystem().Status(path, Links::Follow).file() &&
         ::access(path.c_str(), X_OK) == 0;
}

void StartProgram(const std::string& program,
                  const std::vector<std::string>& args, WindowStyle /*style*/) {
  std::string path = FindProgram(program);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    ThrowErrno(ENOENT, program);
  }
  if (::access(path.c_str(), X_OK) != 0) ThrowErrno(EACCES, program);

  // Everything the children need is built before forking.
  std::vector<char*> argv;
  std::string argv0 = program;
  argv.push_back(argv0.data());
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) ThrowErrno(errno, program);
  pid_t child = ::fork();
  if (child < 0) {
    int err = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ThrowErrno(err, program);
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild < 0) {
      int err = errno;
      WriteAll(pipeFds[1], &err, sizeof err);
      _exit(1);
    }
    if (grandchild == 0) ExecProgram(path.c_str(), argv.data(), pipeFds[1]);
    _exit(0);
  }
  ::close(pipeFds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe reaches end of file when the program has been exec'd (the
  // descriptor closes on exec) or the grandchild has died.
  int err = 0;
  ssize_t got;
  do {
    got = ::read(pipeFds[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  ::close(pipeFds[0]);
  if (got == static_cast<ssize_t>(sizeof err)) ThrowErrno(err, program);
}

}  // namespace glf::platform
