// The file operations the database engine makes on its files, behind one
// interface: open, read, write, truncate, sync, byte-range locks, rename
// without replacing, link, delete and sync of a folder. The engine takes a
// FileSystem (PosixFileSystem() unless told otherwise) and does all of its
// file work through it, SQLite's own reads and writes included, so a test
// can put a file system between the engine and the disk that fails a chosen
// step or loses power (fault_filesystem.h).
//
// Every failure raises glf::Error with a description naming the file and the
// errno value as its code (ENOSPC: "Disk full: '<path>'.").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace glf::platform {

// What tells one state of a file from another without reading it: the file
// (device and inode), its size, and the times of its last change of contents
// and of status. The status time is set by the system on every write,
// truncation, rename or link and cannot be set back by a program.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// One open file.
class File {
 public:
  virtual ~File() = default;

  // Reads up to `n` bytes at `offset`; returns how many were read (fewer
  // only at the end of the file).
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer,
                             std::size_t n) = 0;
  // Writes all `n` bytes at `offset`, growing the file as needed.
  virtual void WriteAt(std::uint64_t offset, const void* data,
                       std::size_t n) = 0;
  virtual void Truncate(std::uint64_t size) = 0;
  virtual std::uint64_t Size() = 0;
  // Returns once the contents and the size are on the disk.
  virtual void Sync() = 0;

  // Advisory locks on byte ranges, held by this open file alone: two opens
  // of one file conflict, also inside one process, and closing one open
  // never drops the locks of another. Locks of other programs (POSIX record
  // locks) conflict with them as well.
  enum class Lock { kNone, kShared, kExclusive };
  // Sets the lock on [offset, offset + length) (kNone releases it); false,
  // changing nothing, when another holder's lock is in the way. Never waits.
  virtual bool LockRange(std::uint64_t offset, std::uint64_t length,
                         Lock lock) = 0;
  // True when another holder has any lock on a byte of the range.
  virtual bool LockedElsewhere(std::uint64_t offset, std::uint64_t length) = 0;

  // The file's stamp as it is now; false when this file system cannot give
  // one (then nothing may take the file for unchanged).
  virtual bool Stamp(FileStamp* out) {
    (void)out;
    return false;
  }
};

class FileSystem {
 public:
  enum class Mode {
    kRead,       // an existing file, read only
    kReadWrite,  // an existing file
    kCreate,     // read and write, made when missing
    kCreateNew,  // read and write; raises when the name exists
  };
  virtual ~FileSystem() = default;

  // Opens `path`; a file made by kCreate / kCreateNew gets `permissions`
  // (less the process's umask). Raises when it cannot be opened.
  virtual std::unique_ptr<File> Open(const std::string& path, Mode mode,
                                     unsigned permissions = 0644) = 0;
  // Renames `from` to `to`; raises "File already exists: '<to>'." when `to`
  // exists (never replaces it, not even one made a moment before).
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Gives the file `from` the second name `to` (a hard link); raises when
  // `to` exists or the file system has no links (errno EPERM, EXDEV ...).
  virtual void Link(const std::string& from, const std::string& to) = 0;
  // Removes the name `path`; false when there was none.
  virtual bool Delete(const std::string& path) = 0;
  // Returns once the names made, renamed and removed in `folder` ("" is the
  // working folder) are on the disk.
  virtual void SyncFolder(const std::string& folder) = 0;
};

// The file system of this machine, through POSIX calls (the default).
FileSystem& PosixFileSystem();

// Syncs the file `path` through `fs` (opens it for reading and syncs it).
void SyncFileThrough(FileSystem& fs, const std::string& path);

}  // namespace glf::platform
