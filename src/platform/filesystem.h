// Every file operation of the utility, behind one interface: open, read,
// write, append, truncate, sync, byte-range locks, rename (without replacing
// or over a file), link, delete, the status of a name, the entries of a
// folder and the sync of a folder. The engine (SQLite's own reads and writes
// included), the lock files, the logs, the notes, the change ledger, the
// data-format record and every copy go through a FileSystem, so a test can
// put one between the utility and the disk that fails a chosen step or loses
// power (fault_filesystem.h). files.h is the policy layer above it (names
// without regard to case, renames that never replace, files in use).
//
// Only normal files are ever opened: a fifo, a device, a socket or a folder
// under the name makes Open raise at once, without blocking. With
// Links::Refuse a symbolic link under the name (also a dangling one) is
// neither opened nor created through.
//
// Every failure raises glf::Error with a description naming the file and the
// errno value as its code (ENOSPC: "Disk full: '<path>'.").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glf::platform {

// Whether the last component of a path may be a symbolic link. What the
// utility makes or reads for itself in a shared folder uses Refuse, so that
// a link planted under the name never makes it read or write a file
// elsewhere.
enum class Links { Follow, Refuse };

// What a name is, as lstat() sees it (a link is never followed).
struct FileInfo {
  enum class Kind { Missing, File, Folder, Link, Other };
  Kind kind = Kind::Missing;
  std::uint64_t size = 0, device = 0, inode = 0;
  unsigned permissions = 0;
  bool exists() const { return kind != Kind::Missing; }
  bool file() const { return kind == Kind::File; }
};

// One entry of a folder.
struct FolderEntry {
  std::string name;
  FileInfo::Kind kind = FileInfo::Kind::Other;  // Link for a link
};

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
  // Writes all `n` bytes at the end of the file in one write, so that lines
  // several processes append never mix (the file was opened Append).
  virtual void Append(const void* data, std::size_t n) = 0;
  virtual void Truncate(std::uint64_t size) = 0;
  virtual std::uint64_t Size() = 0;
  // Returns once the contents and the size are on the disk.
  virtual void Sync() = 0;

  // Advisory locks on byte ranges, held by this open file alone: two opens
  // of one file conflict, also inside one process, and closing one open
  // never drops the locks of another. Locks of other programs (POSIX record
  // locks) conflict with them as well.
  enum class Lock { None, Shared, Exclusive };
  // Sets the lock on [offset, offset + length) (None releases it); false,
  // changing nothing, when another holder's lock is in the way. Never waits.
  virtual bool LockRange(std::uint64_t offset, std::uint64_t length,
                         Lock lock) = 0;
  // True when another holder has any lock on a byte of the range.
  virtual bool LockedElsewhere(std::uint64_t offset, std::uint64_t length) {
    return HeldElsewhere(offset, length) != Lock::None;
  }
  // The strongest lock another holder has on a byte of the range (None
  // when there is none).
  virtual Lock HeldElsewhere(std::uint64_t offset, std::uint64_t length) = 0;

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
    Read,       // an existing file, read only
    ReadWrite,  // an existing file
    Create,     // read and write, made when missing
    CreateNew,  // read and write; raises when the name exists
    Append,     // appends only (File::Append), made when missing
  };
  virtual ~FileSystem() = default;

  // Opens the normal file `path`; a file made by Create, CreateNew or
  // Append gets `permissions` (less the process's umask). Raises when it
  // cannot be opened, when the name is anything but a normal file ("File not
  // found: '<path>'.", never blocking on a fifo), and with Links::Refuse
  // when it is a symbolic link (errno ELOOP: "The file '<path>' is a
  // symbolic link, which is never followed.").
  virtual std::unique_ptr<File> Open(const std::string& path, Mode mode,
                                     unsigned permissions = 0644,
                                     Links links = Links::Follow) = 0;
  // Renames `from` to `to`; raises "File already exists: '<to>'." when `to`
  // exists (never replaces it, not even one made a moment before).
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Gives the file `from` the second name `to` (a hard link); raises when
  // `to` exists or the file system has no links (errno EPERM, EXDEV ...).
  virtual void Link(const std::string& from, const std::string& to) = 0;
  // Renames `from` to `to` in one step, replacing a file under `to` (a
  // reader meets the old file or the new one, never neither). Raises when
  // `from` is missing.
  virtual void Replace(const std::string& from, const std::string& to) = 0;
  // Removes the name `path` (a link itself, never its target); false when
  // there was none.
  virtual bool Delete(const std::string& path) = 0;
  // What `path` names, without following a link in its last component
  // (Kind::Missing when nothing). With Links::Follow a link is followed and
  // a dangling one is Missing. Never raises.
  virtual FileInfo Status(const std::string& path,
                          Links links = Links::Refuse) = 0;
  // The entries of `folder` ("" is the working folder) in directory order,
  // without "." and "..". Raises when the folder cannot be read (errno
  // ENOENT when it is missing).
  virtual std::vector<FolderEntry> List(const std::string& folder) = 0;
  // Makes the folder `path` (its parent must exist) with `permissions`
  // (less the umask); false when a folder already has the name.
  virtual bool MakeFolder(const std::string& path,
                          unsigned permissions = 0777) = 0;
  // Removes the empty folder `path` (never a link); false when there was
  // none.
  virtual bool RemoveFolder(const std::string& path) = 0;
  // True when this process may write the file or folder `path` ("" is the
  // working folder).
  virtual bool MayWrite(const std::string& path) = 0;
  // Returns once the names made, renamed and removed in `folder` ("" is the
  // working folder) are on the disk.
  virtual void SyncFolder(const std::string& folder) = 0;
};

// The file system of this machine, through POSIX calls (the default).
FileSystem& PosixFileSystem();

// Syncs the file `path` through `fs` (opens it for reading and syncs it).
void SyncFileThrough(FileSystem& fs, const std::string& path);

}  // namespace glf::platform
