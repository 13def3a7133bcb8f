// File operations on POSIX with the Windows behaviour the utility expects.
//
// Names resolve component by component: an exact match first, otherwise the
// first entry of the folder whose name equals the component without regard
// to case; once a component matches nothing, the rest of the path is kept as
// given. Deletes and renames of a database hold its lock file exclusively
// while they run (so nobody can open it meanwhile) and sync the folder.
// Copies run in a short-lived child process: opening and closing the source
// in this process would drop the POSIX locks SQLite holds on it here.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/lockfile.h"
#include "platform/names.h"
#include "platform/posix_util.h"

namespace glf::platform {

namespace internal {

std::string ErrnoDescription(int err, const std::string& path) {
  const std::string quoted = "'" + path + "'.";
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return "File not found: " + quoted;
    case EACCES:
    case EPERM:
    case EROFS:
      return "Permission denied: " + quoted;
    case EEXIST:
    case ENOTEMPTY:
      return "File already exists: " + quoted;
    case EBUSY:
    case ETXTBSY:
      return "The file '" + path + "' is in use.";
    case ENOSPC:
    case EDQUOT:
      return "Disk full: " + quoted;
    case ELOOP:
      return "The file '" + path +
             "' is a symbolic link, which is never followed.";
    default:
      return std::string(std::strerror(err)) + ": " + quoted;
  }
}

void ThrowErrno(int err, const std::string& path) {
  throw Error(ErrnoDescription(err, path), err);
}

}  // namespace internal

using internal::ThrowErrno;

namespace {

// stat() that follows links; false when the entry does not exist.
bool StatPath(const std::string& path, struct stat* st) {
  return !path.empty() && ::stat(path.c_str(), st) == 0;
}

bool ExistsAnyKind(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::string FolderForSync(const std::string& path) {
  std::string folder = FolderOf(path);
  return folder.empty() ? "." : folder;
}

// Raises when `resolved` is not an existing normal file.
void RequireFile(const std::string& resolved, const std::string& given) {
  struct stat st;
  if (!StatPath(resolved, &st)) ThrowErrno(errno, given);
  if (!S_ISREG(st.st_mode)) ThrowErrno(ENOENT, given);
}

// When the database `path` has a lock file, takes its write lock into
// `guard` so that nobody opens the database while it is deleted or renamed.
// Raises "The file '<given>' is in use." when someone holds it.
void HoldWhileChanging(const std::string& path, const std::string& given,
                       DatabaseLock& guard) {
  if (!LockIfFree(path, guard)) {
    throw Error("The file '" + given + "' is in use.", EBUSY);
  }
}

// Bytes copied by the child; encodes failures as an exit status.
constexpr int kDestinationFlag = 0x80;

[[noreturn]] void CopyInChild(const char* from, const char* to, int toFlags,
                              mode_t mode) {
  int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) _exit(errno & 0x7f);
  int out = ::open(to, toFlags, mode);
  if (out < 0) _exit((errno & 0x7f) | kDestinationFlag);
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::unlink(to);
      _exit(err & 0x7f);
    }
    if (n == 0) break;
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::unlink(to);
        _exit((err & 0x7f) | kDestinationFlag);
      }
      done += w;
    }
  }
  if (::fsync(out) != 0 || ::close(out) != 0) {
    int err = errno;
    ::unlink(to);
    _exit((err & 0x7f) | kDestinationFlag);
  }
  _exit(0);
}

// Runs CopyInChild in a forked child and raises its failure here.
void CopyThroughChild(const std::string& from, const std::string& givenFrom,
                      const std::string& to, const std::string& givenTo,
                      int toFlags, mode_t mode) {
  pid_t pid = ::fork();
  if (pid < 0) ThrowErrno(errno, givenFrom);
  if (pid == 0) CopyInChild(from.c_str(), to.c_str(), toFlags, mode);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) ThrowErrno(errno, givenFrom);
  }
  if (!WIFEXITED(status)) ThrowErrno(EIO, givenTo);
  int code = WEXITSTATUS(status);
  if (code == 0) return;
  int err = code & 0x7f;
  if (err == 0) err = EIO;
  ThrowErrno(err, (code & kDestinationFlag) ? givenTo : givenFrom);
}

int LinkFlag(Links links) { return links == Links::Refuse ? O_NOFOLLOW : 0; }

// Writes `text` to a file opened with `flags` (O_CREAT added).
void WriteWithFlags(const std::string& path, const std::string& text, int flags,
                    bool sync) {
  std::string resolved = ResolvePath(path);
  int fd =
      ::open(resolved.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) ThrowErrno(errno, path);
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ThrowErrno(err, path);
    }
    done += static_cast<std::size_t>(w);
  }
  if (sync && ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ThrowErrno(err, path);
  }
  if (::close(fd) != 0) ThrowErrno(errno, path);
}

}  // namespace

std::string ResolvePath(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path.front() == '/';
  const bool trailing = path.back() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  std::string current = absolute ? "/" : "";
  bool resolving = true;
  std::size_t i = 0;
  bool missing = false;  // parts[i] is known not to exist as spelled
  // Every database open resolves its file and its lock file. When the path
  // as spelled exists (the usual case), every shorter prefix exists too and
  // the walk below would keep every name: one look at the whole path stands
  // for all of the walk's. When only its folder exists as spelled, the walk
  // starts at the last name.
  if (!parts.empty()) {
    std::string folder = current;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) folder += parts[k] + '/';
    if (ExistsAnyKind(folder + parts.back())) {
      current = folder + parts.back();
      i = parts.size();
    } else if (folder != current && ExistsAnyKind(folder)) {
      current = folder;
      i = parts.size() - 1;
      missing = true;
    }
  }
  for (; i < parts.size(); ++i) {
    std::string name = parts[i];
    if (resolving && name != "." && name != ".." &&
        (missing || !ExistsAnyKind(current + name))) {
      resolving = false;
      if (DIR* dir = ::opendir(current.empty() ? "." : current.c_str())) {
        while (dirent* e = ::readdir(dir)) {
          if (NamesEqual(e->d_name, name)) {
            name = e->d_name;
            resolving = true;
            break;
          }
        }
        ::closedir(dir);
      }
    }
    current += name;
    if (i + 1 < parts.size()) current += '/';
  }
  if (trailing && (current.empty() || current.back() != '/')) current += '/';
  return current;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return StatPath(ResolvePath(path), &st) && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return StatPath(ResolvePath(path), &st) && S_ISDIR(st.st_mode);
}

std::uint64_t FileSize(const std::string& path) {
  std::string resolved = ResolvePath(path);
  RequireFile(resolved, path);
  struct stat st;
  if (!StatPath(resolved, &st)) ThrowErrno(errno, path);
  return static_cast<std::uint64_t>(st.st_size);
}

namespace {

// Raises unless `held` is the caller's exclusive lock on `path`.
void RequireHeld(const std::string& path, const DatabaseLock& held) {
  if (!held.HoldsExclusively(path)) {
    throw Error("The file '" + path + "' is not held by this process.", EPERM);
  }
}

// DeleteFile's work; `held` is the caller's lock on the file, or null when
// the file's lock must be taken here.
void Delete(const std::string& path, const DatabaseLock* held, FileSystem& fs) {
  std::string resolved = ResolvePath(path);
  struct stat st;
  if (::lstat(resolved.c_str(), &st) != 0) ThrowErrno(errno, path);
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) ThrowErrno(ENOENT, path);
  DatabaseLock guard;
  if (!held) HoldWhileChanging(resolved, path, guard);
  if (!fs.Delete(resolved)) ThrowErrno(ENOENT, path);
  guard.Release();
  fs.SyncFolder(FolderForSync(resolved));
}

// RenameFile's work; `held` as for Delete.
void Rename(const std::string& from, const std::string& to,
            const DatabaseLock* held, FileSystem& fs) {
  std::string source = ResolvePath(from);
  RequireFile(source, from);
  std::string target = ResolvePath(to);
  if (ExistsAnyKind(target)) ThrowErrno(EEXIST, to);
  DatabaseLock guard;
  if (!held) HoldWhileChanging(source, from, guard);
  // Never replaces (FileSystem::Rename): a name made between the check and
  // the rename makes it fail.
  try {
    fs.Rename(source, target);
  } catch (const Error& e) {
    if (e.Code() <= 0) throw;
    ThrowErrno(e.Code(), e.Code() == EEXIST ? to : from);
  }
  guard.Release();
  std::string fromFolder = FolderForSync(source);
  std::string toFolder = FolderForSync(target);
  fs.SyncFolder(fromFolder);
  if (toFolder != fromFolder) fs.SyncFolder(toFolder);
}

}  // namespace

void DeleteFile(const std::string& path, FileSystem& fs) {
  Delete(path, nullptr, fs);
}

void DeleteHeldFile(const std::string& path, const DatabaseLock& held,
                    FileSystem& fs) {
  RequireHeld(path, held);
  Delete(path, &held, fs);
}

void RenameFile(const std::string& from, const std::string& to,
                FileSystem& fs) {
  Rename(from, to, nullptr, fs);
}

void RenameHeldFile(const std::string& from, const std::string& to,
                    const DatabaseLock& held, FileSystem& fs) {
  RequireHeld(from, held);
  Rename(from, to, &held, fs);
}

void WriteNewTextFile(const std::string& path, const std::string& text,
                      FileSystem& fs) {
  const std::string resolved = ResolvePath(path);
  struct stat st;
  if (::lstat(resolved.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) ThrowErrno(ELOOP, path);
    if (!S_ISREG(st.st_mode)) ThrowErrno(EEXIST, path);
    fs.Delete(resolved);
  }
  // O_EXCL: a name (a link too) that appears meanwhile makes it fail.
  std::unique_ptr<File> file;
  try {
    file = fs.Open(resolved, FileSystem::Mode::kCreateNew, 0666);
  } catch (const Error& e) {
    if (e.Code() <= 0) throw;
    ThrowErrno(e.Code(), path);
  }
  file->WriteAt(0, text.data(), text.size());
  file->Sync();
}

void CopyFile(const std::string& from, const std::string& to,
              bool failIfExists) {
  std::string source = ResolvePath(from);
  RequireFile(source, from);
  std::string target = ResolvePath(to);
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  if (ExistsAnyKind(target)) {
    if (failIfExists) ThrowErrno(EEXIST, to);
  } else {
    flags |= O_EXCL;
  }
  struct stat st;
  if (!StatPath(source, &st)) ThrowErrno(errno, from);
  CopyThroughChild(source, from, target, to, flags, st.st_mode & 0777);
  SyncFolder(FolderForSync(target));
}

namespace {

// Greedy wildcard match of folded texts with one backtracking point for the
// last '*'; '?' takes one whole character.
bool MatchFolded(const std::string& name, const std::string& pattern) {
  std::size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '?') {
      ++n;
      while (n < name.size() &&
             (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      break;
    }
  }
  if (n == name.size()) {
    while (p < pattern.size() && pattern[p] == '*') ++p;
    if (p == pattern.size()) return true;
  }
  // As on the original platform, a pattern ending in ".*" also matches a
  // name without any dot ("DBF*.*" lists "DBF1").
  if (pattern.size() >= 2 &&
      pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos) {
    return MatchFolded(name, pattern.substr(0, pattern.size() - 2));
  }
  return false;
}

}  // namespace

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  return MatchFolded(FoldName(name), FoldName(pattern));
}

std::vector<std::string> FindFiles(const std::string& folder,
                                   const std::string& pattern) {
  std::vector<std::string> names;
  std::string dirPath = folder.empty() ? "./" : ResolvePath(folder);
  if (dirPath.back() != '/') dirPath += '/';
  DIR* dir = ::opendir(dirPath.c_str());
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) return names;
    ThrowErrno(errno, folder);
  }
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    bool regular = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      regular = StatPath(dirPath + name, &st) && S_ISREG(st.st_mode);
    }
    if (regular && MatchesPattern(name, pattern)) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

void SyncFolder(const std::string& folder) {
  std::string resolved = folder.empty() ? "." : ResolvePath(folder);
  int fd = ::open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, folder);
  // Some file systems cannot sync a folder; they report EINVAL.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    int err = errno;
    ::close(fd);
    ThrowErrno(err, folder);
  }
  ::close(fd);
}

void SyncFile(const std::string& path) {
  // Like a copy, the sync runs in a child so that closing the descriptor
  // does not drop this process's POSIX locks on the file.
  std::string resolved = ResolvePath(path);
  RequireFile(resolved, path);
  pid_t pid = ::fork();
  if (pid < 0) ThrowErrno(errno, path);
  if (pid == 0) {
    int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) _exit(errno & 0x7f);
    if (::fsync(fd) != 0 && errno != EINVAL) _exit(errno & 0x7f);
    _exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) ThrowErrno(errno, path);
  }
  if (!WIFEXITED(status)) ThrowErrno(EIO, path);
  if (WEXITSTATUS(status) != 0) ThrowErrno(WEXITSTATUS(status), path);
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadTextFile(const std::string& path, Links links) {
  std::string resolved = ResolvePath(path);
  int fd = ::open(resolved.c_str(), O_RDONLY | LinkFlag(links) | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, path);
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ThrowErrno(err == EISDIR ? ENOENT : err, path);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

void AppendTextFile(const std::string& path, const std::string& text,
                    Links links) {
  WriteWithFlags(path, text, O_APPEND | LinkFlag(links), false);
}

void WriteTextFile(const std::string& path, const std::string& text,
                   Links links) {
  const std::string resolved = ResolvePath(path);
  struct stat st;
  const bool exists = ::lstat(resolved.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    if (links == Links::Refuse) ThrowErrno(ELOOP, path);
    // The link's target is rewritten in place, as before: replacing the
    // name would turn the link into a file of its own.
    WriteWithFlags(path, text, O_TRUNC, true);
    return;
  }
  // The text goes to a new file beside the old one, synced, then renamed
  // over it: a reader or a crash finds the old text or the new, never an
  // emptied or half-written file. The temporary name carries the process
  // and a counter, and is created exclusively, so that two writers (also
  // on two workstations) never share it.
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = resolved + ".~" + std::to_string(::getpid()) + "-" +
           std::to_string(++counter) + ".tmp";
    fd = ::open(temp.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    // A folder that takes no new name (its file can still be written):
    // the file is rewritten in place.
    if (errno == EACCES || errno == EPERM) {
      WriteWithFlags(path, text, O_TRUNC | LinkFlag(links), true);
      return;
    }
    ThrowErrno(errno, path);
  }
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    ThrowErrno(err, path);
  };
  if (exists && ::fchmod(fd, st.st_mode & 07777) != 0) fail(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(w);
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    ThrowErrno(err, path);
  }
  if (::rename(temp.c_str(), resolved.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    ThrowErrno(err, path);
  }
  SyncFolder(FolderForSync(resolved));
}

std::string MapWindowsPath(const std::string& windowsPath) {
  std::string path = windowsPath;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.size() < 2 || path[1] != ':' || (path[0] != 'c' && path[0] != 'C')) {
    return path;
  }
  std::string rest = path.substr(2);
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  const char* drive = std::getenv("GLFDBM_DRIVE_C");
  std::string root = (drive && *drive) ? drive : "/";
  if (root.back() != '/') root += '/';
  return root + rest;
}

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n < 0) ThrowErrno(errno, "/proc/self/exe");
  return FolderOf(std::string(buffer, static_cast<std::size_t>(n)));
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) ThrowErrno(errno, ".");
  std::string folder = buffer;
  if (folder.back() != '/') folder += '/';
  return folder;
}

void SetCurrentFolder(const std::string& folder) {
  std::string resolved = ResolvePath(folder);
  if (resolved.empty() || ::chdir(resolved.c_str()) != 0) {
    int err = resolved.empty() ? ENOENT : errno;
    if (err == ENOENT || err == ENOTDIR) {
      throw Error("Path not found: '" + folder + "'.", err);
    }
    ThrowErrno(err, folder);
  }
}

}  // namespace glf::platform
