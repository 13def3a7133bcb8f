// Database locks through a lock file beside the database: the database
// file's own name followed by ".ldb" ("gearloft.mdb.ldb"). A shared open
// holds a read lock, an exclusive open a write lock, on the lock file's first
// byte, taken with open-file-description locks so that two connections
// conflict even inside one process, and any other program can hold a
// database the same way. The lock file is removed when the last holder lets
// go (when no other holder's lock remains).
#pragma once

#include <string>

namespace glf::platform {

class DatabaseLock {
 public:
  enum class Mode { Shared, Exclusive };

  DatabaseLock() = default;
  // Takes the lock without waiting. Raises glf::Error when another holder's
  // lock conflicts (the description says the database is in use, or opened
  // exclusively by another user) or the lock file cannot be made.
  DatabaseLock(const std::string& databasePath, Mode mode);
  ~DatabaseLock();
  DatabaseLock(DatabaseLock&& other) noexcept;
  DatabaseLock& operator=(DatabaseLock&& other) noexcept;
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  Mode mode() const { return mode_; }
  // Lets go of the lock; removes the lock file when nobody else holds it.
  void Release();

 private:
  int fd_ = -1;
  Mode mode_ = Mode::Shared;
  std::string lockPath_;
};

// The lock file's path for a database path.
std::string LockFilePath(const std::string& databasePath);

// True when any connection of any process holds the database (its lock file
// exists and has a lock on it).
bool IsDatabaseInUse(const std::string& databasePath);

}  // namespace glf::platform
