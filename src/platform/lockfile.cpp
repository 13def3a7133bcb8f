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
// A lock file is never opened through a symbolic link (Links::Refuse): a link
// planted under its name is refused, so locking never creates or touches a
// file elsewhere. Every step goes through the lock's FileSystem.
#include "platform/lockfile.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/files.h"
#include "platform/posix_util.h"

namespace glf::platform {

using detail::ThrowErrno;

namespace {

constexpr int kAttempts = 50;
constexpr int kConflictRetries = 5;

using Lock = File::Lock;

// True when `file` is still the file under `path` (a releaser may have
// removed the name, and someone else made a new file under it).
bool SameFile(FileSystem& fs, File& file, const std::string& path) {
  FileStamp stamp;
  if (!file.Stamp(&stamp)) return true;  // cannot tell: trust the open
  const FileInfo info = fs.Status(path);
  return info.file() && info.device == stamp.device &&
         info.inode == stamp.inode;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

Error ReadOnlyError(const std::string& db) {
  return Error::System("Cannot lock '" + db + "': the folder is read-only.",
                       EROFS);
}

Error LinkError(const std::string& db, const std::string& lockPath) {
  return Error::System("Cannot lock '" + db + "': its lock file '" +
                           FileNameOf(lockPath) +
                           "' is a symbolic link, which is never followed.",
                       ELOOP);
}

Error ConflictError(const std::string& db, Lock held) {
  if (held == Lock::Exclusive) {
    return Error(
        "The database '" + db + "' is opened exclusively by another user.",
        kErrOpenedExclusively);
  }
  return Error("The database '" + db + "' is in use by another user.",
               kErrInUse);
}

// Opens the lock file; null when it does not exist (ReadWrite / Read).
// Raises the link error for a link, and the seam's error otherwise.
std::unique_ptr<File> OpenLockFile(FileSystem& fs, const std::string& lockPath,
                                   const std::string& db,
                                   FileSystem::Mode mode) {
  try {
    return fs.Open(lockPath, mode, 0666, Links::Refuse);
  } catch (const Error& e) {
    if (e.SystemCode() == ELOOP) throw LinkError(db, lockPath);
    if (e.SystemCode() == ENOENT && mode != FileSystem::Mode::Create)
      return nullptr;
    throw;
  }
}

bool IsReadOnly(int err) {
  return err == EACCES || err == EPERM || err == EROFS;
}

// Removes the lock file when nobody holds a lock on it.
void RemoveIfUnused(FileSystem& fs, const std::string& lockPath) {
  try {
    auto file =
        fs.Open(lockPath, FileSystem::Mode::ReadWrite, 0666, Links::Refuse);
    if (file->LockRange(0, 1, Lock::Exclusive) &&
        SameFile(fs, *file, lockPath)) {
      fs.Delete(lockPath);
    }
  } catch (const Error&) {
    // Gone already, a read-only folder, or the disk refuses: it stays.
  }
}

}  // namespace

std::string LockFilePath(FileSystem& fs, const std::string& databasePath) {
  return ResolvePath(fs, ResolvePath(fs, databasePath) + ".ldb");
}

DatabaseLock::DatabaseLock(FileSystem& fs, const std::string& databasePath,
                           Mode mode)
    : fs_(&fs), mode_(mode) {
  const std::string lockPath = LockFilePath(fs, databasePath);
  const Lock type = mode == Mode::Exclusive ? Lock::Exclusive : Lock::Shared;
  int conflicts = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::unique_ptr<File> file;
    try {
      file = OpenLockFile(fs, lockPath, databasePath, FileSystem::Mode::Create);
    } catch (const Error& e) {
      if (e.SystemCode() == ELOOP) throw;
      if (!IsReadOnly(e.SystemCode())) ThrowErrno(e.SystemCode(), databasePath);
      // Read-only folder (or lock file): see the rule in lockfile.h.
      if (mode == Mode::Exclusive) throw ReadOnlyError(databasePath);
      try {
        file = OpenLockFile(fs, lockPath, databasePath, FileSystem::Mode::Read);
      } catch (const Error& e2) {
        if (e2.SystemCode() == ELOOP) throw;
        ThrowErrno(e2.SystemCode(), databasePath);
      }
      if (!file) return;  // Shared, holding nothing.
    }
    bool locked;
    try {
      locked = file->LockRange(0, 1, type);
    } catch (const Error& e) {
      ThrowErrno(e.SystemCode(), databasePath);
    }
    if (!locked) {
      Lock held = Lock::None;
      try {
        held = file->HeldElsewhere(0, 1);
      } catch (const Error&) {
      }
      const bool moved = !SameFile(fs, *file, lockPath);
      file.reset();
      if (held != Lock::None && !moved && ++conflicts > kConflictRetries) {
        throw ConflictError(databasePath, held);
      }
      if (!moved) Pause();
      continue;
    }
    if (!SameFile(fs, *file, lockPath)) continue;
    file_ = std::move(file);
    lockPath_ = lockPath;
    return;
  }
  throw Error::System("Cannot lock '" + databasePath + "'.", EAGAIN);
}

DatabaseLock::~DatabaseLock() { Release(); }

bool DatabaseLock::HoldsExclusively(const std::string& databasePath) const {
  return file_ && mode_ == Mode::Exclusive &&
         SameFile(*fs_, *file_, LockFilePath(*fs_, databasePath));
}

DatabaseLock::DatabaseLock(DatabaseLock&& other) noexcept
    : fs_(other.fs_),
      file_(std::move(other.file_)),
      mode_(other.mode_),
      lockPath_(std::move(other.lockPath_)) {}

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept {
  if (this != &other) {
    Release();
    fs_ = other.fs_;
    file_ = std::move(other.file_);
    mode_ = other.mode_;
    lockPath_ = std::move(other.lockPath_);
  }
  return *this;
}

void DatabaseLock::Release() {
  if (!file_) return;
  try {
    file_->LockRange(0, 1, Lock::None);
  } catch (const Error&) {
  }
  file_.reset();
  RemoveIfUnused(*fs_, lockPath_);
}

bool LockIfFree(FileSystem& fs, const std::string& databasePath,
                DatabaseLock& guard) {
  guard.Release();
  const std::string lockPath = LockFilePath(fs, databasePath);
  int conflicts = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::unique_ptr<File> file;
    try {
      file =
          OpenLockFile(fs, lockPath, databasePath, FileSystem::Mode::ReadWrite);
    } catch (const Error& e) {
      if (e.SystemCode() == ELOOP) throw;
      // A lock file we may not write: we can only look.
      try {
        auto look =
            OpenLockFile(fs, lockPath, databasePath, FileSystem::Mode::Read);
        return !look || look->HeldElsewhere(0, 1) == Lock::None;
      } catch (const Error& e2) {
        if (e2.SystemCode() == ELOOP) throw;
        return false;
      }
    }
    if (!file) return true;
    if (!file->LockRange(0, 1, Lock::Exclusive)) {
      const bool moved = !SameFile(fs, *file, lockPath);
      file.reset();
      if (!moved && ++conflicts > kConflictRetries) return false;
      if (!moved) Pause();
      continue;
    }
    if (!SameFile(fs, *file, lockPath)) continue;
    guard.fs_ = &fs;
    guard.file_ = std::move(file);
    guard.mode_ = DatabaseLock::Mode::Exclusive;
    guard.lockPath_ = lockPath;
    return true;
  }
  return false;
}

bool IsDatabaseInUse(FileSystem& fs, const std::string& databasePath) {
  const std::string lockPath = LockFilePath(fs, databasePath);
  // No lock file, or a link in its place (opening the database then raises
  // the link's error): nobody holds the database.
  try {
    auto file = fs.Open(lockPath, FileSystem::Mode::Read, 0666, Links::Refuse);
    return file->HeldElsewhere(0, 1) != Lock::None;
  } catch (const Error&) {
    return false;
  }
}

bool HeldByAnotherWorkstation(const Error& e) {
  const int code = e.EngineCode();
  return code == kErrInUse || code == kErrOpenedExclusively ||
         code == kErrLocked || e.SystemCode() == EAGAIN;
}

}  // namespace glf::platform
