// File operations on POSIX with the Windows behaviour the utility expects.
//
// Names resolve component by component: an exact match first, otherwise the
// first entry of the folder whose name equals the component without regard
// to case; once a component matches nothing, the rest of the path is kept as
// given. Deletes and renames of a database hold its lock file exclusively
// while they run (so nobody can open it meanwhile) and sync the folder.
// Every call goes through the FileSystem it is given.
#include "platform/files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/lockfile.h"
#include "platform/names.h"
#include "platform/posix_util.h"

namespace glf::platform {

namespace detail {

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
  throw Error::System(ErrnoDescription(err, path), err);
}

}  // namespace detail

using detail::ThrowErrno;

namespace {

using Kind = FileInfo::Kind;

std::string FolderForSync(const std::string& path) {
  std::string folder = FolderOf(path);
  return folder.empty() ? "." : folder;
}

// Raises when `resolved` is not an existing normal file (a link is none).
void RequireFile(FileSystem& fs, const std::string& resolved,
                 const std::string& given) {
  if (!fs.Status(resolved).file()) ThrowErrno(ENOENT, given);
}

// When the database `path` has a lock file, takes its write lock into
// `guard` so that nobody opens the database while it is deleted or renamed.
// Raises "The file '<given>' is in use." when someone holds it.
void HoldWhileChanging(FileSystem& fs, const std::string& path,
                       const std::string& given, DatabaseLock& guard) {
  if (!LockIfFree(fs, path, guard)) {
    throw Error::System("The file '" + given + "' is in use.", EBUSY);
  }
}

// Writes all of `text` to `file` from the start.
void WriteAll(File& file, const std::string& text) {
  if (!text.empty()) file.WriteAt(0, text.data(), text.size());
}

// Rethrows a seam error about a resolved path with the caller's name in it.
[[noreturn]] void Rethrow(const Error& e, const std::string& given) {
  if (e.SystemCode() <= 0) throw e;
  ThrowErrno(e.SystemCode(), given);
}

}  // namespace

std::string ResolvePath(FileSystem& fs, const std::string& path) {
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
    if (fs.Status(folder + parts.back()).exists()) {
      current = folder + parts.back();
      i = parts.size();
    } else if (folder != current && fs.Status(folder).exists()) {
      current = folder;
      i = parts.size() - 1;
      missing = true;
    }
  }
  for (; i < parts.size(); ++i) {
    std::string name = parts[i];
    if (resolving && name != "." && name != ".." &&
        (missing || !fs.Status(current + name).exists())) {
      resolving = false;
      std::vector<FolderEntry> entries;
      try {
        entries = fs.List(current);
      } catch (const Error&) {
      }
      for (const FolderEntry& e : entries) {
        if (NamesEqual(e.name, name)) {
          name = e.name;
          resolving = true;
          break;
        }
      }
    }
    current += name;
    if (i + 1 < parts.size()) current += '/';
  }
  if (trailing && (current.empty() || current.back() != '/')) current += '/';
  return current;
}

bool FileExists(FileSystem& fs, const std::string& path) {
  return fs.Status(ResolvePath(fs, path)).file();
}

FileInfo StatusOf(FileSystem& fs, const std::string& path) {
  return fs.Status(ResolvePath(fs, path));
}

bool FolderExists(FileSystem& fs, const std::string& path) {
  return fs.Status(ResolvePath(fs, path), Links::Follow).kind == Kind::Folder;
}

std::uint64_t FileSize(FileSystem& fs, const std::string& path) {
  const FileInfo info = fs.Status(ResolvePath(fs, path));
  if (!info.file()) ThrowErrno(ENOENT, path);
  return info.size;
}

namespace {

// Raises unless `held` is the caller's exclusive lock on `path`.
void RequireHeld(const std::string& path, const DatabaseLock& held) {
  if (!held.HoldsExclusively(path)) {
    throw Error::System("The file '" + path + "' is not held by this process.",
                        EPERM);
  }
}

// DeleteFile's work; `held` is the caller's lock on the file, or null when
// the file's lock must be taken here.
void Delete(FileSystem& fs, const std::string& path, const DatabaseLock* held) {
  const std::string resolved = ResolvePath(fs, path);
  const Kind kind = fs.Status(resolved).kind;
  if (kind != Kind::File && kind != Kind::Link) ThrowErrno(ENOENT, path);
  DatabaseLock guard;
  if (!held) HoldWhileChanging(fs, resolved, path, guard);
  try {
    if (!fs.Delete(resolved)) ThrowErrno(ENOENT, path);
  } catch (const Error& e) {
    Rethrow(e, path);
  }
  guard.Release();
  fs.SyncFolder(FolderForSync(resolved));
}

// RenameFile's work; `held` as for Delete.
void Rename(FileSystem& fs, const std::string& from, const std::string& to,
            const DatabaseLock* held) {
  const std::string source = ResolvePath(fs, from);
  RequireFile(fs, source, from);
  const std::string target = ResolvePath(fs, to);
  if (fs.Status(target).exists()) ThrowErrno(EEXIST, to);
  DatabaseLock guard;
  if (!held) HoldWhileChanging(fs, source, from, guard);
  // Never replaces (FileSystem::Rename): a name made between the check and
  // the rename makes it fail.
  try {
    fs.Rename(source, target);
  } catch (const Error& e) {
    Rethrow(e, e.SystemCode() == EEXIST ? to : from);
  }
  guard.Release();
  const std::string fromFolder = FolderForSync(source);
  const std::string toFolder = FolderForSync(target);
  fs.SyncFolder(fromFolder);
  if (toFolder != fromFolder) fs.SyncFolder(toFolder);
}

}  // namespace

void DeleteFile(FileSystem& fs, const std::string& path) {
  Delete(fs, path, nullptr);
}

void DeleteHeldFile(FileSystem& fs, const std::string& path,
                    const DatabaseLock& held) {
  RequireHeld(path, held);
  Delete(fs, path, &held);
}

void RenameFile(FileSystem& fs, const std::string& from,
                const std::string& to) {
  Rename(fs, from, to, nullptr);
}

void RenameHeldFile(FileSystem& fs, const std::string& from,
                    const std::string& to, const DatabaseLock& held) {
  RequireHeld(from, held);
  Rename(fs, from, to, &held);
}

void WriteNewTextFile(FileSystem& fs, const std::string& path,
                      const std::string& text) {
  const std::string resolved = ResolvePath(fs, path);
  const FileInfo info = fs.Status(resolved);
  if (info.kind == Kind::Link) ThrowErrno(ELOOP, path);
  if (info.exists() && !info.file()) ThrowErrno(EEXIST, path);
  if (info.exists()) fs.Delete(resolved);
  // O_EXCL: a name (a link too) that appears meanwhile makes it fail.
  std::unique_ptr<File> file;
  try {
    file = fs.Open(resolved, FileSystem::Mode::CreateNew, 0666, Links::Refuse);
  } catch (const Error& e) {
    Rethrow(e, path);
  }
  WriteAll(*file, text);
  file->Sync();
}

void CopyFile(FileSystem& fs, const std::string& from, const std::string& to) {
  const std::string source = ResolvePath(fs, from);
  const FileInfo info = fs.Status(source);
  if (!info.file()) ThrowErrno(ENOENT, from);
  const std::string target = ResolvePath(fs, to);
  if (fs.Status(target).exists()) ThrowErrno(EEXIST, to);
  std::unique_ptr<File> in, out;
  try {
    in = fs.Open(source, FileSystem::Mode::Read, 0644, Links::Refuse);
  } catch (const Error& e) {
    Rethrow(e, from);
  }
  try {
    out = fs.Open(target, FileSystem::Mode::CreateNew,
                  info.permissions ? info.permissions : 0644, Links::Refuse);
  } catch (const Error& e) {
    Rethrow(e, to);
  }
  try {
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t at = 0;;) {
      std::size_t n;
      try {
        n = in->ReadAt(at, buffer.data(), buffer.size());
      } catch (const Error& e) {
        Rethrow(e, from);
      }
      if (n == 0) break;
      out->WriteAt(at, buffer.data(), n);
      at += n;
    }
    out->Sync();
    out.reset();
    fs.SyncFolder(FolderForSync(target));
  } catch (...) {
    out.reset();
    try {
      fs.Delete(target);
    } catch (const Error&) {
    }
    throw;
  }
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

std::pair<std::string, std::string> FindCaseTwins(
    FileSystem& fs, const std::string& folder,
    const std::vector<std::string>& patterns) {
  std::vector<FolderEntry> entries;
  try {
    entries = fs.List(folder.empty() ? "" : ResolvePath(fs, folder));
  } catch (const Error&) {
    return {};
  }
  std::vector<std::pair<std::string, std::string>> seen;  // folded, name
  for (const FolderEntry& e : entries) {
    bool used = false;
    for (const std::string& p : patterns)
      used = used || MatchesPattern(e.name, p);
    if (!used) continue;
    const std::string folded = FoldName(e.name);
    for (const auto& [f, name] : seen) {
      if (f == folded && name != e.name) return {name, e.name};
    }
    seen.emplace_back(folded, e.name);
  }
  return {};
}

std::vector<std::string> FindFiles(FileSystem& fs, const std::string& folder,
                                   const std::string& pattern) {
  std::vector<std::string> names;
  const std::string dirPath = folder.empty() ? "" : ResolvePath(fs, folder);
  std::vector<FolderEntry> entries;
  try {
    entries = fs.List(dirPath);
  } catch (const Error& e) {
    if (e.SystemCode() == ENOENT || e.SystemCode() == ENOTDIR) return names;
    Rethrow(e, folder);
  }
  for (const FolderEntry& e : entries) {
    if (e.name.empty() || e.name[0] == '.') continue;
    if (e.kind == Kind::File && MatchesPattern(e.name, pattern))
      names.push_back(e.name);
  }
  return names;
}

void SyncFolder(FileSystem& fs, const std::string& folder) {
  fs.SyncFolder(folder.empty() ? "" : ResolvePath(fs, folder));
}

void SyncFile(FileSystem& fs, const std::string& path) {
  const std::string resolved = ResolvePath(fs, path);
  RequireFile(fs, resolved, path);
  try {
    fs.Open(resolved, FileSystem::Mode::Read, 0644, Links::Refuse)->Sync();
  } catch (const Error& e) {
    Rethrow(e, path);
  }
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsBareName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::string ReadTextFile(FileSystem& fs, const std::string& path, Links links) {
  const std::string resolved = ResolvePath(fs, path);
  std::unique_ptr<File> file;
  try {
    file = fs.Open(resolved, FileSystem::Mode::Read, 0644, links);
  } catch (const Error& e) {
    Rethrow(e, path);
  }
  std::string text;
  char buffer[65536];
  for (std::uint64_t at = 0;;) {
    std::size_t n;
    try {
      n = file->ReadAt(at, buffer, sizeof buffer);
    } catch (const Error& e) {
      Rethrow(e, path);
    }
    if (n == 0) break;
    text.append(buffer, n);
    at += n;
  }
  return text;
}

void AppendTextFile(FileSystem& fs, const std::string& path,
                    const std::string& text, Links links) {
  const std::string resolved = ResolvePath(fs, path);
  try {
    auto file = fs.Open(resolved, FileSystem::Mode::Append, 0666, links);
    if (!text.empty()) file->Append(text.data(), text.size());
  } catch (const Error& e) {
    Rethrow(e, path);
  }
}

namespace {

std::atomic<unsigned> tempCounter{0};

// "<name>.~<host>-<pid>-" : the start of this process's temporary names.
std::string TempPrefix(const std::string& resolved) {
  return resolved + ".~" + HostTag() + "-" + std::to_string(::getpid()) + "-";
}

// Rewrites the file in place (truncate and write), synced.
void RewriteInPlace(FileSystem& fs, const std::string& resolved,
                    const std::string& given, const std::string& text,
                    Links links) {
  try {
    auto file = fs.Open(resolved, FileSystem::Mode::Create, 0666, links);
    file->Truncate(0);
    WriteAll(*file, text);
    file->Sync();
  } catch (const Error& e) {
    Rethrow(e, given);
  }
}

}  // namespace

void WriteTextFile(FileSystem& fs, const std::string& path,
                   const std::string& text, Links links) {
  const std::string resolved = ResolvePath(fs, path);
  const FileInfo info = fs.Status(resolved);
  if (info.kind == Kind::Link) {
    if (links == Links::Refuse) ThrowErrno(ELOOP, path);
    // The link's target is rewritten in place: replacing the name would
    // turn the link into a file of its own.
    RewriteInPlace(fs, resolved, path, text, Links::Follow);
    return;
  }
  if (info.exists() && !info.file()) ThrowErrno(ENOENT, path);
  // The text goes to a new file beside the old one, synced, then renamed
  // over it: a reader or a crash finds the old text or the new, never an
  // emptied or half-written file. The temporary name carries the host, the
  // process and a counter, and is created exclusively, so that two writers
  // (also on two workstations) never share it.
  std::unique_ptr<File> file;
  std::string temp;
  const unsigned permissions = info.exists() ? info.permissions : 0666;
  for (int attempt = 0; !file && attempt < 100; ++attempt) {
    temp = TempPrefix(resolved) + std::to_string(++tempCounter) + ".tmp";
    try {
      file = fs.Open(temp, FileSystem::Mode::CreateNew, permissions,
                     Links::Refuse);
    } catch (const Error& e) {
      if (e.SystemCode() == EEXIST) continue;
      // A folder that takes no new name (its file can still be written):
      // the file is rewritten in place.
      if (e.SystemCode() == EACCES || e.SystemCode() == EPERM) {
        RewriteInPlace(fs, resolved, path, text, links);
        return;
      }
      Rethrow(e, path);
    }
  }
  if (!file) ThrowErrno(EEXIST, temp);
  try {
    WriteAll(*file, text);
    file->Sync();
    file.reset();
    fs.Replace(temp, resolved);
  } catch (const Error& e) {
    file.reset();
    try {
      fs.Delete(temp);
    } catch (const Error&) {
    }
    Rethrow(e, path);
  }
  fs.SyncFolder(FolderForSync(resolved));
}

std::string HostTag() {
  char buffer[256] = {};
  std::string tag;
  if (::gethostname(buffer, sizeof buffer - 1) == 0) {
    for (const char* c = buffer; *c; ++c) {
      const unsigned char u = static_cast<unsigned char>(*c);
      if (std::isalnum(u) || u == '-' || u == '_') tag += *c;
    }
  }
  return tag.empty() ? "host" : tag;
}

int RemoveStaleTempFiles(FileSystem& fs, const std::string& folder) {
  int removed = 0;
  try {
    const std::string prefix = ".~" + HostTag() + "-";
    for (const FolderEntry& e : fs.List(folder)) {
      if (e.kind != Kind::File) continue;
      const auto at = e.name.rfind(prefix);
      if (at == std::string::npos || at == 0) continue;
      // "<pid>-<n>.tmp" after the prefix.
      const std::string tail = e.name.substr(at + prefix.size());
      if (tail.size() < 4 || tail.compare(tail.size() - 4, 4, ".tmp") != 0)
        continue;
      const auto dash = tail.find('-');
      if (dash == std::string::npos || dash == 0 || dash > 9) continue;
      const std::string digits = tail.substr(0, dash);
      if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
      const long pid = std::strtol(digits.c_str(), nullptr, 10);
      if (pid <= 0 || pid == ::getpid()) continue;
      if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
      try {
        std::string path = folder;
        if (!path.empty() && path.back() != '/') path += '/';
        if (fs.Delete(path + e.name)) ++removed;
      } catch (const Error&) {
      }
    }
    if (removed > 0) fs.SyncFolder(folder);
  } catch (const Error&) {
  }
  return removed;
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
  std::string resolved = ResolvePath(PosixFileSystem(), folder);
  if (resolved.empty() || ::chdir(resolved.c_str()) != 0) {
    int err = resolved.empty() ? ENOENT : errno;
    if (err == ENOENT || err == ENOTDIR) {
      throw Error::System("Path not found: '" + folder + "'.", err);
    }
    ThrowErrno(err, folder);
  }
}

}  // namespace glf::platform
