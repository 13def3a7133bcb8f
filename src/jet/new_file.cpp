// The private folder of a new file:
//   1. the target's name resolved without regard to case, and refused when
//      anything is there (lstat: a link is not followed);
//   2. leftovers of this host's runs for the same target whose process is
//      gone removed;
//   3. the folder made (mkdir, mode 0700); the file is built inside;
//   4. at the end the file synced, renamed to the target without replacing,
//      the folder emptied and removed, the parent folder synced.
#include "jet/new_file.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"

namespace glf::jet {
namespace {

using platform::FileInfo;
using platform::FileSystem;

std::string FolderOrDot(const std::string& path) {
  std::string folder = platform::FolderOf(path);
  return folder.empty() ? "." : folder;
}

// Removes the folder `path` with what is in it: files and links (never
// followed) and, a few levels deep, folders (a nested import's private
// folder). Never raises.
void RemoveTree(FileSystem& fs, const std::string& path, int depth) {
  try {
    if (fs.Status(path).kind != FileInfo::Kind::Folder) return;
    for (const platform::FolderEntry& e : fs.List(path)) {
      const std::string inner = path + "/" + e.name;
      try {
        if (e.kind == FileInfo::Kind::Folder) {
          if (depth > 0) RemoveTree(fs, inner, depth - 1);
        } else {
          fs.Delete(inner);
        }
      } catch (const glf::Error&) {
      }
    }
    fs.RemoveFolder(path);
  } catch (const glf::Error&) {
  }
}

void RemoveFolder(FileSystem& fs, const std::string& path) {
  RemoveTree(fs, path, 3);
}

// Removes "<name>.import-<host>-<pid>" folders in `folder` whose process is
// gone.
void RemoveLeftovers(FileSystem& fs, const std::string& folder,
                     const std::string& name, const std::string& host) {
  const std::string prefix = name + ".import-" + host + "-";
  std::vector<std::string> gone;
  try {
    for (const platform::FolderEntry& e : fs.List(folder)) {
      if (e.kind != FileInfo::Kind::Folder) continue;
      const std::string& entry = e.name;
      if (entry.size() <= prefix.size() ||
          entry.compare(0, prefix.size(), prefix))
        continue;
      std::string digits = entry.substr(prefix.size());
      if (digits.size() > 9 ||
          digits.find_first_not_of("0123456789") != std::string::npos)
        continue;
      const pid_t pid = static_cast<pid_t>(std::stol(digits));
      if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
        gone.push_back(entry);
    }
  } catch (const glf::Error&) {
    return;
  }
  for (const std::string& entry : gone) RemoveFolder(fs, folder + "/" + entry);
}

}  // namespace

NewFile::NewFile(FileSystem& fs, const std::string& target) : fs_(fs) {
  target_ = platform::ResolvePath(fs, target);
  const FileInfo info = fs.Status(target_);
  if (info.kind == FileInfo::Kind::Link)
    throw glf::Error("The file '" + target +
                     "' is a symbolic link, which is never followed.");
  if (info.exists())
    throw glf::Error("Database '" + target + "' already exists.",
                     kErrDatabaseExists);
  const std::string host = platform::HostTag();
  const std::string parent = FolderOrDot(target_);
  const std::string name = platform::FileNameOf(target_);
  RemoveLeftovers(fs, parent, name, host);
  folder_ = target_ + ".import-" + host + "-" + std::to_string(::getpid());
  try {
    if (!fs.MakeFolder(folder_, 0700)) {
      // Only an earlier process with this process's id can have left it.
      RemoveFolder(fs, folder_);
      fs.MakeFolder(folder_, 0700);
    }
  } catch (const glf::Error& e) {
    throw glf::Error("Could not create '" + target + "' (" + e.Description() +
                     ")");
  }
  path_ = folder_ + "/" + name;
}

NewFile::~NewFile() {
  if (!placed_) RemoveFolder(fs_, folder_);
}

std::string NewFile::Beside(const std::string& name) const {
  return folder_ + "/" + name;
}

void NewFile::PutInPlace() {
  try {
    platform::SyncFile(fs_, path_);
  } catch (const glf::Error& e) {
    throw glf::Error("Could not write '" + target_ + "' (" + e.Description() +
                     ")");
  }
  platform::RenameFile(fs_, path_, target_);  // never replaces; syncs
  placed_ = true;
  RemoveFolder(fs_, folder_);
  platform::SyncFolder(fs_, FolderOrDot(target_));
}

}  // namespace glf::jet
