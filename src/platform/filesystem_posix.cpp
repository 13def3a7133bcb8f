// The POSIX file system: pread/pwrite, fdatasync, open-file-description
// locks (F_OFD_SETLK), renameat2 without replacing (a hard link and an
// unlink where the file system cannot do that), fsync of a folder. Every
// open is non-blocking and checked with fstat before it is handed out, so a
// fifo or a device under a database's name is refused at once.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/filesystem.h"
#include "platform/posix_util.h"

namespace glf::platform {
namespace {

using detail::ThrowErrno;

class PosixFile : public File {
 public:
  // Takes over the descriptor made by Open; the destructor closes it, and closing it drops the
  // open-file-description locks taken through it, so the locks of a PosixFile last exactly as long
  // as the object.
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  // Loops because pread may return fewer bytes than asked; a return of 0 is the end of the file.
  // Example: on a 10-byte file, ReadAt(8, buf, 5) gets 2 bytes, the next pread at offset 10
  // returns 0, and 2 is returned.
  std::size_t ReadAt(std::uint64_t offset, void* buffer,
                     std::size_t n) override {
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < n) {
      ssize_t r =
          ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        // A signal before any byte was moved retries the same call instead of raising.
        if (errno == EINTR) continue;
        ThrowErrno(errno, path_);
      }
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    return done;
  }

  // Each pass writes at offset + done, so a partial pwrite continues exactly where it stopped;
  // writing past the end grows the file.
  void WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(data);
    while (done < n) {
      ssize_t w =
          ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno, path_);
      }
      done += static_cast<std::size_t>(w);
    }
  }

  void Append(const void* data, std::size_t n) override {
    // One write() where possible: with O_APPEND each lands whole at the end.
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(data);
    while (done < n) {
      // The descriptor carries O_APPEND (Mode::Append in Open), so each write goes to the current
      // end; after a partial write the loop writes the rest as a further write.
      ssize_t w = ::write(fd_, in + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno, path_);
      }
      done += static_cast<std::size_t>(w);
    }
  }

  void Truncate(std::uint64_t size) override {
    // ftruncate is repeated only while it is interrupted; any other failure raises with the file's
    // name.
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) ThrowErrno(errno, path_);
    }
  }

  std::uint64_t Size() override {
    struct stat st;
    // Asks the open file, not the name, so the result follows this file even after it was renamed
    // or its name removed.
    if (::fstat(fd_, &st) != 0) ThrowErrno(errno, path_);
    return static_cast<std::uint64_t>(st.st_size);
  }

  void Sync() override {
    // fdatasync writes the size too when it changed; that is all a later
    // read needs. Some file systems cannot sync a descriptor (EINVAL).
    if (::fdatasync(fd_) != 0 && errno != EINVAL) ThrowErrno(errno, path_);
  }

  bool LockRange(std::uint64_t offset, std::uint64_t length,
                 Lock lock) override {
    struct flock fl = {};
    // None, Shared and Exclusive map to unlock, read lock and write lock; a length of 0 reaches to
    // the end of the file, however far it grows.
    fl.l_type = lock == Lock::None     ? F_UNLCK
                : lock == Lock::Shared ? F_RDLCK
                                       : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    // F_OFD_SETLK never waits; EAGAIN or EACCES means a lock of another holder is in the way, and
    // the kernel then changes nothing, which gives the false result.
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EACCES) return false;
      ThrowErrno(errno, path_);
    }
    return true;
  }

  Lock HeldElsewhere(std::uint64_t offset, std::uint64_t length) override {
    struct flock fl = {};
    // Asking about a write lock makes a lock of any kind held elsewhere conflict; F_UNLCK back
    // means none, otherwise l_type is the type of a conflicting lock. Locks of this same open file
    // never count.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) ThrowErrno(errno, path_);
    return fl.l_type == F_UNLCK   ? Lock::None
           : fl.l_type == F_RDLCK ? Lock::Shared
                                  : Lock::Exclusive;
  }

  bool Stamp(FileStamp* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    // Joins seconds and nanoseconds into one count: 2 s and 5 ns give 2000000005.
    auto ns = [](const timespec& t) {
      return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    out->device = static_cast<std::uint64_t>(st.st_dev);
    out->inode = static_cast<std::uint64_t>(st.st_ino);
    out->size = static_cast<std::uint64_t>(st.st_size);
    out->modifiedNs = ns(st.st_mtim);
    out->changedNs = ns(st.st_ctim);
    return true;
  }

 private:
  int fd_;
  std::string path_;
};

// A fifo, a device or a socket all become Other.
FileInfo::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileInfo::Kind::File;
  if (S_ISDIR(mode)) return FileInfo::Kind::Folder;
  if (S_ISLNK(mode)) return FileInfo::Kind::Link;
  return FileInfo::Kind::Other;
}

class PosixFileSystem_ : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& path, Mode mode,
                             unsigned permissions, Links links) override {
    // O_NONBLOCK: opening a fifo never waits for a writer; the fstat below
    // refuses it (and every other kind of entry but a normal file).
    int flags = O_CLOEXEC | O_NONBLOCK;
    // O_NOFOLLOW makes open fail with ELOOP on a link in the last component, also on a dangling
    // one, so Create never makes a file at a link's target.
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    switch (mode) {
      case Mode::Read:
        flags |= O_RDONLY;
        break;
      case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
      case Mode::Create:
        flags |= O_RDWR | O_CREAT;
        break;
      case Mode::CreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
      case Mode::Append:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), flags, static_cast<mode_t>(permissions));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      // O_NOFOLLOW reports a link as ELOOP (and O_EXCL|O_CREAT as EEXIST,
      // which is right: the name is taken).
      ThrowErrno(errno == EISDIR ? ENOENT : errno, path);
    }
    struct stat st;
    // The check runs on the opened descriptor, not on the name, so the name cannot be swapped
    // between this check and the open; the descriptor is closed before raising.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      ThrowErrno(ENOENT, path);
    }
    // Normal files never block; clear the flag all the same.
    const int fl = ::fcntl(fd, F_GETFL);
    // A failure of F_GETFL just leaves the flag set; the open still succeeds.
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return std::make_unique<PosixFile>(fd, path);
  }

  void Replace(const std::string& from, const std::string& to) override {
    // rename replaces `to` in one step; a failure names `from`.
    if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, from);
  }

  FileInfo Status(const std::string& path, Links links) override {
    FileInfo info;
    struct stat st;
    // An empty path means the working folder, as in List, MayWrite and SyncFolder.
    const std::string name = path.empty() ? "." : path;
    const int rc = links == Links::Refuse ? ::lstat(name.c_str(), &st)
                                          : ::stat(name.c_str(), &st);
    // Any failure, missing or not, yields Kind::Missing, so Status never raises.
    if (rc != 0) return info;
    info.kind = KindOf(st.st_mode);
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    // Keeps the permission bits together with setuid, setgid and sticky, and drops the type bits.
    info.permissions = static_cast<unsigned>(st.st_mode & 07777);
    return info;
  }

  std::vector<FolderEntry> List(const std::string& folder) override {
    std::vector<FolderEntry> entries;
    std::string name = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(name.c_str());
    if (!dir) ThrowErrno(errno, folder.empty() ? "." : folder);
    // The slash lets the lstat below build "<folder>/<entry>"; for "" the prefix is "./".
    if (name.back() != '/') name += '/';
    while (dirent* e = ::readdir(dir)) {
      FolderEntry entry;
      entry.name = e->d_name;
      if (entry.name == "." || entry.name == "..") continue;
      switch (e->d_type) {
        case DT_REG:
          entry.kind = FileInfo::Kind::File;
          break;
        case DT_DIR:
          entry.kind = FileInfo::Kind::Folder;
          break;
        case DT_LNK:
          entry.kind = FileInfo::Kind::Link;
          break;
        // Some file systems give no type in the entry; lstat then looks at the name itself without
        // following a link, and an entry gone meanwhile becomes Other.
        case DT_UNKNOWN: {
          struct stat st;
          entry.kind = ::lstat((name + entry.name).c_str(), &st) == 0
                           ? KindOf(st.st_mode)
                           : FileInfo::Kind::Other;
          break;
        }
        default:
          entry.kind = FileInfo::Kind::Other;
      }
      entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
  }

  bool MayWrite(const std::string& path) override {
    return ::access(path.empty() ? "." : path.c_str(), W_OK) == 0;
  }

  bool RemoveFolder(const std::string& path) override {
    if (::rmdir(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    ThrowErrno(errno, path);
  }

  bool MakeFolder(const std::string& path, unsigned permissions) override {
    if (::mkdir(path.c_str(), static_cast<mode_t>(permissions)) == 0)
      return true;
    const int err = errno;
    struct stat st;
    // lstat, not stat: a link to a folder or a file under the name is not taken as an existing
    // folder, and the original EEXIST is raised.
    if (err == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return false;
    ThrowErrno(err, path);
  }

  void Rename(const std::string& from, const std::string& to) override {
    // RENAME_NOREPLACE fails with EEXIST when `to` exists; the error names `to` for EEXIST and
    // `from` otherwise.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                    RENAME_NOREPLACE) == 0)
      return;
    // EINVAL and ENOSYS mean the file system or the kernel has no such rename; only they fall
    // through to link and unlink.
    if (errno != EINVAL && errno != ENOSYS)
      ThrowErrno(errno, errno == EEXIST ? to : from);
    // The file system cannot rename without replacing: a hard link fails
    // when the target exists, so it never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, to);
    if (::unlink(from.c_str()) != 0) {
      int err = errno;
      ::unlink(to.c_str());
      ThrowErrno(err, from);
    }
  }

  void Link(const std::string& from, const std::string& to) override {
    if (::link(from.c_str(), to.c_str()) != 0)
      ThrowErrno(errno, errno == EEXIST ? to : from);
  }

  bool Delete(const std::string& path) override {
    // unlink removes a link itself, never its target.
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    ThrowErrno(errno, path);
  }

  void SyncFolder(const std::string& folder) override {
    const std::string name = folder.empty() ? "." : folder;
    // O_DIRECTORY makes the open fail on anything but a folder.
    int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) ThrowErrno(errno, name);
    // Some file systems cannot sync a folder; they report EINVAL.
    if (::fsync(fd) != 0 && errno != EINVAL) {
      int err = errno;
      ::close(fd);
      ThrowErrno(err, name);
    }
    ::close(fd);
  }
};

}  // namespace

FileSystem& PosixFileSystem() {
  // Made on the first call and shared by every caller afterwards; it holds no state of its own.
  static PosixFileSystem_ fs;
  return fs;
}

void SyncFileThrough(FileSystem& fs, const std::string& path) {
  // Opened with the defaults (Links::Follow); the temporary File closes its descriptor at the end
  // of this statement.
  fs.Open(path, FileSystem::Mode::Read)->Sync();
}

}  // namespace glf::platform
