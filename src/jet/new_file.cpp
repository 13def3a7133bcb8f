// The private folder of a new file:
//   1. the target's name resolved without regard to case, and refused when
//      anything is there (lstat: a link is not followed);
//   2. leftovers of this host's runs for the same target whose process is
//      gone removed;
//   3. the folder made (mkdir, mode 0700); the file is built inside;
//   4. at the end the file synced, renamed to the target without replacing,
//      the folder emptied and removed, the parent folder synced.
#include "jet/new_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"

namespace glf::jet {
namespace {

// This host's name as it may stand in a file name.
std::string HostName() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0')
    return "localhost";
  std::string host(buf);
  for (char& c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
      c = '_';
  return host;
}

std::string FolderOrDot(const std::string& path) {
  std::string folder = platform::FolderOf(path);
  return folder.empty() ? "." : folder;
}

// Removes the folder `name` of the folder open as `parentFd` with what is
// in it: files and links (never followed) and, a few levels deep, folders
// (a nested import's private folder). Never raises.
void RemoveTree(int parentFd, const std::string& name, int depth) {
  int dfd = ::openat(parentFd, name.c_str(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return;
  if (DIR* dir = ::fdopendir(dfd)) {
    std::vector<std::string> folders;
    while (dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
        continue;
      if (::unlinkat(::dirfd(dir), e->d_name, 0) != 0 && errno == EISDIR)
        folders.push_back(e->d_name);
    }
    for (const std::string& f : folders)
      if (depth > 0) RemoveTree(::dirfd(dir), f, depth - 1);
    ::closedir(dir);
  } else {
    ::close(dfd);
  }
  ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

void RemoveFolder(const std::string& path) { RemoveTree(AT_FDCWD, path, 3); }

// Removes "<name>.import-<host>-<pid>" folders in `folder` whose process is
// gone.
void RemoveLeftovers(const std::string& folder, const std::string& name,
                     const std::string& host) {
  const std::string prefix = name + ".import-" + host + "-";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> gone;
  while (dirent* e = ::readdir(dir)) {
    std::string entry = e->d_name;
    if (entry.size() <= prefix.size() ||
        entry.compare(0, prefix.size(), prefix))
      continue;
    std::string digits = entry.substr(prefix.size());
    if (digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) gone.push_back(entry);
  }
  ::closedir(dir);
  for (const std::string& entry : gone) {
    const std::string path = folder + "/" + entry;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      RemoveFolder(path);
  }
}

}  // namespace

NewFile::NewFile(const std::string& target) {
  target_ = platform::ResolvePath(target);
  struct stat st;
  if (::lstat(target_.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode))
      throw glf::Error("The file '" + target +
                       "' is a symbolic link, which is never followed.");
    throw glf::Error("Database '" + target + "' already exists.", 3204);
  }
  const std::string host = HostName();
  const std::string parent = FolderOrDot(target_);
  const std::string name = platform::FileNameOf(target_);
  RemoveLeftovers(parent, name, host);
  folder_ = target_ + ".import-" + host + "-" + std::to_string(::getpid());
  if (::mkdir(folder_.c_str(), 0700) != 0) {
    int err = errno;
    // Only an earlier process with this process's id can have left it.
    if (err == EEXIST && ::lstat(folder_.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
      RemoveFolder(folder_);
      err = ::mkdir(folder_.c_str(), 0700) == 0 ? 0 : errno;
    }
    if (err != 0)
      throw glf::Error("Could not create '" + target + "' (" +
                       std::strerror(err) + ").");
  }
  path_ = folder_ + "/" + name;
}

NewFile::~NewFile() {
  if (!placed_) RemoveFolder(folder_);
}

std::string NewFile::Beside(const std::string& name) const {
  return folder_ + "/" + name;
}

void NewFile::PutInPlace() {
  int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    throw glf::Error("Could not write '" + target_ + "' (" +
                     std::strerror(err) + ").");
  }
  ::close(fd);
  platform::RenameFile(path_, target_);  // never replaces; syncs the folder
  placed_ = true;
  RemoveFolder(folder_);
  platform::SyncFolder(FolderOrDot(target_));
}

}  // namespace glf::jet
