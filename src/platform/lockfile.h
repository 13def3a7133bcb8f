// Database locks through a lock file beside the database: the database
// file's own name followed by ".ldb" ("gearloft.mdb.ldb"). A shared open
// holds a read lock, an exclusive open a write lock, on the lock file's first
// byte, taken with open-file-description locks so that two connections
// conflict even inside one process, and any other program can hold a
// database the same way. The lock file is removed when the last holder lets
// go (when no other holder's lock remains).
//
// A folder where the lock file cannot be made (read-only): an existing lock
// file is locked through a read-only descriptor, so Shared works and
// Exclusive raises "Cannot lock '<db>': the folder is read-only."; without a
// lock file, Shared succeeds holding nothing (Held() is false: nobody else
// can make the lock file either, so nobody can hold the database) and
// Exclusive raises the same error.
//
// A lock file is never opened through a symbolic link: a link under the lock
// file's name makes every lock attempt (and LockIfFree) raise "Cannot lock
// '<db>': its lock file '<name>.ldb' is a symbolic link, which is never
// followed.", and IsDatabaseInUse report the database as free.
//
// Every lock file is opened, locked, checked and removed through the
// FileSystem the lock is given (filesystem.h).
#pragma once

#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/filesystem.h"

namespace glf::platform {

class DatabaseLock {
 public:
  enum class Mode { Shared, Exclusive };

  DatabaseLock() = default;
  // Takes the lock without waiting. Raises glf::Error when another holder's
  // lock conflicts: "The database '<db>' is opened exclusively by another
  // user." (someone holds it exclusively) or "The database '<db>' is in use
  // by another user." (Exclusive wanted, others hold it shared); or when the
  // lock file cannot be made (see the read-only rule above). <db> is the
  // path as given.
  DatabaseLock(FileSystem& fs, const std::string& databasePath, Mode mode);
  ~DatabaseLock();
  DatabaseLock(DatabaseLock&& other) noexcept;
  DatabaseLock& operator=(DatabaseLock&& other) noexcept;
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

  bool Held() const { return file_ != nullptr; }
  Mode mode() const { return mode_; }
  // True when this is an exclusive lock on `databasePath`'s lock file (the
  // same file, whatever case the path is written in). Works while the
  // database file itself is absent (renamed away): a lock guards the name.
  bool HoldsExclusively(const std::string& databasePath) const;
  // Lets go of the lock; removes the lock file when nobody else holds it.
  // Never raises.
  void Release();

 private:
  friend bool LockIfFree(FileSystem& fs, const std::string& databasePath,
                         DatabaseLock& guard);

  FileSystem* fs_ = nullptr;
  std::unique_ptr<File> file_;
  Mode mode_ = Mode::Shared;
  std::string lockPath_;
};

// The lock file's path for a database path.
std::string LockFilePath(FileSystem& fs, const std::string& databasePath);

// For deleting or renaming the database file: when its lock file exists,
// takes the lock file's write lock into `guard` (so nobody can open the
// database meanwhile; the caller releases it afterwards, which removes the
// lock file). Returns false, holding nothing, when another holder's lock is
// in the way; true when the database is free (also when there is no lock
// file, and then `guard` holds nothing).
bool LockIfFree(FileSystem& fs, const std::string& databasePath,
                DatabaseLock& guard);

// True when any connection of any process holds the database (its lock file
// exists and has a lock on it).
bool IsDatabaseInUse(FileSystem& fs, const std::string& databasePath);

// True when `e` says that another workstation (or program) holds the
// database, so that waiting may help and a user is told it is in use: the
// lock's "in use by another user" and "opened exclusively by another user",
// the engine's own lock conflict (kErrLocked), and a lock file still
// contended after the retries (EAGAIN). Any other error, an errno that
// shares one of these numbers included, is not.
bool HeldByAnotherWorkstation(const Error& e);

}  // namespace glf::platform
