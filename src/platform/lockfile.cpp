// Database locks on "<db>.ldb" with open-file-description (OFD) locks.
//
// Taking a lock:
//   1. open (create) the lock file; in a read-only folder open it read-only
//      or, when it does not exist, apply the read-only rule of lockfile.h;
//   2. lock byte 0 without waiting (read lock = shared, write = exclusive);
//   3. check that the path still names the inode we locked: a releaser may
//      have removed the file between our open and our lock; if so, start
//      again with a fresh file.
// Releasing: unlock and close, then probe with a fresh descriptor for a
// write lock; when it is granted nobody else holds the database, so the
// file is removed while the probe holds it.
// A conflict seen while a releaser holds its probe is transient (the file is
// about to go): a conflict is only reported after it persists for a few
// short retries on the same inode.
// A lock file is never opened through a symbolic link (O_NOFOLLOW): a link
// planted under its name is refused, so locking never creates or touches a
// file elsewhere.
#include "platform/lockfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/files.h"
#include "platform/posix_util.h"

namespace glf::platform {

using internal::ThrowErrno;

namespace {

// Engine error numbers for the two conflicts.
constexpr int kCodeInUse = 3045;
constexpr int kCodeExclusive = 3356;
constexpr int kAttempts = 50;
constexpr int kConflictRetries = 5;

bool SameFile(int fd, const std::string& path) {
  struct stat a, b;
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct flock ByteZero(short type) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  return fl;
}

int SetLock(int fd, short type) {
  struct flock fl = ByteZero(type);
  int rc;
  do {
    rc = ::fcntl(fd, F_OFD_SETLK, &fl);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// The type of a lock that conflicts with `type` on byte 0, F_UNLCK if none.
short ConflictingLock(int fd, short type) {
  struct flock fl = ByteZero(type);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return F_UNLCK;
  return fl.l_type;
}

bool IsConflict(int err) { return err == EAGAIN || err == EACCES; }

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

Error ReadOnlyError(const std::string& db) {
  return Error("Cannot lock '" + db + "': the folder is read-only.", EROFS);
}

Error LinkError(const std::string& db) {
  return Error("Cannot lock '" + db + "': its lock file '" +
                   FileNameOf(LockFilePath(db)) +
                   "' is a symbolic link, which is never followed.",
               ELOOP);
}

Error ConflictError(const std::string& db, short held) {
  if (held == F_WRLCK) {
    return Error(
        "The database '" + db + "' is opened exclusively by another user.",
        kCodeExclusive);
  }
  return Error("The database '" + db + "' is in use by another user.",
               kCodeInUse);
}

// Removes the lock file when nobody holds a lock on it.
void RemoveIfUnused(const std::string& lockPath) {
  int fd = ::open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (SetLock(fd, F_WRLCK) == 0 && SameFile(fd, lockPath)) {
    ::unlink(lockPath.c_str());
  }
  ::close(fd);
}

}  // namespace

std::string LockFilePath(const std::string& databasePath) {
  return ResolvePath(ResolvePath(databasePath) + ".ldb");
}

DatabaseLock::DatabaseLock(const std::string& databasePath, Mode mode)
    : mode_(mode) {
  const std::string lockPath = LockFilePath(databasePath);
  const short type = mode == Mode::Exclusive ? F_WRLCK : F_RDLCK;
  int conflicts = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                    0666);
    if (fd < 0) {
      int err = errno;
      if (err == ELOOP) throw LinkError(databasePath);
      if (err != EACCES && err != EPERM && err != EROFS) {
        ThrowErrno(err, databasePath);
      }
      // Read-only folder (or lock file): see the rule in lockfile.h.
      if (mode == Mode::Exclusive) throw ReadOnlyError(databasePath);
      fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        if (errno == ENOENT) return;  // Shared, holding nothing.
        if (errno == ELOOP) throw LinkError(databasePath);
        ThrowErrno(errno, databasePath);
      }
    }
    if (SetLock(fd, type) != 0) {
      int err = errno;
      if (!IsConflict(err)) {
        ::close(fd);
        ThrowErrno(err, databasePath);
      }
      short held = ConflictingLock(fd, type);
      bool moved = !SameFile(fd, lockPath);
      ::close(fd);
      if (held != F_UNLCK && !moved && ++conflicts > kConflictRetries) {
        throw ConflictError(databasePath, held);
      }
      if (!moved) Pause();
      continue;
    }
    if (!SameFile(fd, lockPath)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    lockPath_ = lockPath;
    return;
  }
  throw Error("Cannot lock '" + databasePath + "'.", EAGAIN);
}

DatabaseLock::~DatabaseLock() { Release(); }

bool DatabaseLock::HoldsExclusively(const std::string& databasePath) const {
  return fd_ >= 0 && mode_ == Mode::Exclusive &&
         SameFile(fd_, LockFilePath(databasePath));
}

DatabaseLock::DatabaseLock(DatabaseLock&& other) noexcept
    : fd_(other.fd_),
      mode_(other.mode_),
      lockPath_(std::move(other.lockPath_)) {
  other.fd_ = -1;
}

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    mode_ = other.mode_;
    lockPath_ = std::move(other.lockPath_);
    other.fd_ = -1;
  }
  return *this;
}

void DatabaseLock::Release() {
  if (fd_ < 0) return;
  SetLock(fd_, F_UNLCK);
  ::close(fd_);
  fd_ = -1;
  RemoveIfUnused(lockPath_);
}

bool LockIfFree(const std::string& databasePath, DatabaseLock& guard) {
  guard.Release();
  const std::string lockPath = LockFilePath(databasePath);
  int conflicts = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return true;
      if (errno == ELOOP) throw LinkError(databasePath);
      // A lock file we may not write: we can only look.
      fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return errno == ENOENT;
      bool free = ConflictingLock(fd, F_WRLCK) == F_UNLCK;
      ::close(fd);
      return free;
    }
    if (SetLock(fd, F_WRLCK) != 0) {
      bool moved = !SameFile(fd, lockPath);
      ::close(fd);
      if (!moved && ++conflicts > kConflictRetries) return false;
      if (!moved) Pause();
      continue;
    }
    if (!SameFile(fd, lockPath)) {
      ::close(fd);
      continue;
    }
    guard.fd_ = fd;
    guard.mode_ = DatabaseLock::Mode::Exclusive;
    guard.lockPath_ = lockPath;
    return true;
  }
  return false;
}

bool IsDatabaseInUse(const std::string& databasePath) {
  const std::string lockPath = LockFilePath(databasePath);
  int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // No lock file, or a link in its place (opening the database then raises
  // the link's error): nobody holds the database.
  if (fd < 0) return false;
  bool held = ConflictingLock(fd, F_WRLCK) != F_UNLCK;
  ::close(fd);
  return held;
}

}  // namespace glf::platform
