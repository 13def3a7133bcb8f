// The engine's SQLite VFS over a platform::FileSystem (see internal/vfs.h).
// Each method catches the file system's glf::Error and answers SQLite with the
// matching result code (a full disk is SQLITE_FULL).
#include "engine/internal/vfs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/error.h"

namespace glf::engine::detail {
namespace {

using platform::File;
using platform::FileSystem;

// SQLite's lock bytes (the defaults of every SQLite build).
constexpr std::uint64_t kPendingByte = 0x40000000;
constexpr std::uint64_t kReservedByte = kPendingByte + 1;
constexpr std::uint64_t kSharedFirst = kPendingByte + 2;
constexpr std::uint64_t kSharedSize = 510;

struct VfsFile {
  sqlite3_file base;  // first: SQLite sees a sqlite3_file
  File* file;         // owned
  FileSystem* fs;
  int lock;
  // A journal made by this open: its first sync also syncs the folder, so
  // that the journal is found after a power loss.
  bool syncFolder;
  std::string* folder;  // owned
  // Bytes read through this open: how far a pass over the file has come
  // (ReadCounter).
  std::uint64_t bytesRead;
  // Read-ahead of a database file (not a journal): when SQLite reads on
  // from where its last read ended (or, walking the file backwards as its
  // check of a b-tree page's children does, up to where it began), the
  // next kReadAhead bytes that way are read at once and the reads that
  // follow are answered from them, so that a pass over a file costs one
  // system call for many pages instead of one a page. Only reads under a
  // lock read ahead; what is held is dropped on every write or truncation
  // through this open, whenever its lock goes back to none (another process
  // may then write the file) and when it takes a lock again; while this
  // open holds a lock, nobody else writes the file.
  bool readAhead;
  unsigned char* ahead;  // owned, kReadAhead bytes; aheadSize of them held
  std::size_t aheadSize;
  std::uint64_t aheadAt;
  std::uint64_t lastStart, lastEnd;  // where the last read began and ended
};

// How much a read-ahead reads.
constexpr std::size_t kReadAhead = 64 * 1024;

VfsFile* Of(sqlite3_file* f) { return reinterpret_cast<VfsFile*>(f); }

sqlite3_vfs* Default() { return sqlite3_vfs_find(nullptr); }

bool DiskFull(const glf::Error& e) {
  return e.SystemCode() == ENOSPC || e.SystemCode() == EDQUOT;
}

std::string FolderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? std::string(path, static_cast<std::size_t>(slash - path + 1))
               : std::string();
}

int Close(sqlite3_file* f) {
  VfsFile* v = Of(f);
  delete v->file;
  delete v->folder;
  delete[] v->ahead;
  v->file = nullptr;
  v->folder = nullptr;
  v->ahead = nullptr;
  return SQLITE_OK;
}

void DropReadAhead(VfsFile* v) { v->aheadSize = 0; }

// Answers a read from the bytes read ahead, reading on first when the read
// follows the last one; false when it cannot (the caller then reads the
// file itself, so a failure is always that of the exact read).
bool ReadAhead(VfsFile* v, void* buffer, std::size_t n, std::uint64_t at) {
  const bool inside = at >= v->aheadAt && at - v->aheadAt <= v->aheadSize &&
                      n <= v->aheadSize - (at - v->aheadAt);
  if (!inside) {
    if (n >= kReadAhead) return false;
    std::uint64_t from;
    if (at == v->lastEnd)
      from = at;
    else if (at + n == v->lastStart)
      from = at + n > kReadAhead ? at + n - kReadAhead : 0;
    else
      return false;
    v->aheadSize = 0;
    std::size_t got = 0;
    try {
      got = v->file->ReadAt(from, v->ahead, kReadAhead);
    } catch (const glf::Error&) {
      // A file that fails to read (a bad sector, a broken share) is read
      // page by page from here on: no read is made twice over a place that
      // fails, and every failure is the page's own.
      v->readAhead = false;
      return false;
    }
    if (got < at - from + n) return false;
    v->aheadAt = from;
    v->aheadSize = got;
  }
  std::memcpy(buffer, v->ahead + (at - v->aheadAt), n);
  return true;
}

int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  VfsFile* v = Of(f);
  auto n = static_cast<std::size_t>(amount);
  const auto at = static_cast<std::uint64_t>(offset);
  // Only under a lock: SQLite reads the header once before it takes one.
  const bool answered = v->readAhead && v->lock >= SQLITE_LOCK_SHARED &&
                        ReadAhead(v, buffer, n, at);
  v->lastStart = at;
  v->lastEnd = at + n;
  if (answered) {
    v->bytesRead += n;
    return SQLITE_OK;
  }
  try {
    std::size_t got = v->file->ReadAt(at, buffer, n);
    v->bytesRead += got;
    if (got == n) return SQLITE_OK;
    std::memset(static_cast<char*>(buffer) + got, 0, n - got);
    return SQLITE_IOERR_SHORT_READ;
  } catch (const glf::Error&) {
    return SQLITE_IOERR_READ;
  }
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  DropReadAhead(Of(f));
  try {
    Of(f)->file->WriteAt(static_cast<std::uint64_t>(offset), data,
                         static_cast<std::size_t>(amount));
    return SQLITE_OK;
  } catch (const glf::Error& e) {
    return DiskFull(e) ? SQLITE_FULL : SQLITE_IOERR_WRITE;
  }
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  DropReadAhead(Of(f));
  try {
    Of(f)->file->Truncate(static_cast<std::uint64_t>(size));
    return SQLITE_OK;
  } catch (const glf::Error&) {
    return SQLITE_IOERR_TRUNCATE;
  }
}

int Sync(sqlite3_file* f, int) {
  VfsFile* v = Of(f);
  try {
    v->file->Sync();
  } catch (const glf::Error& e) {
    return DiskFull(e) ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
  }
  if (v->syncFolder) {
    try {
      v->fs->SyncFolder(*v->folder);
    } catch (const glf::Error&) {
      return SQLITE_IOERR_DIR_FSYNC;
    }
    v->syncFolder = false;
  }
  return SQLITE_OK;
}

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  try {
    *size = static_cast<sqlite3_int64>(Of(f)->file->Size());
    return SQLITE_OK;
  } catch (const glf::Error&) {
    return SQLITE_IOERR_FSTAT;
  }
}

bool Set(VfsFile* v, std::uint64_t offset, std::uint64_t length,
         File::Lock lock) {
  return v->file->LockRange(offset, length, lock);
}

int Lock(sqlite3_file* f, int level) {
  VfsFile* v = Of(f);
  if (v->lock >= level) return SQLITE_OK;
  try {
    if (level == SQLITE_LOCK_SHARED) {
      DropReadAhead(v);  // nothing read before the lock is trusted after it
      // No shared lock while a writer waits for the readers to go (it
      // holds the pending byte).
      if (!Set(v, kPendingByte, 1, File::Lock::Shared)) return SQLITE_BUSY;
      bool ok = Set(v, kSharedFirst, kSharedSize, File::Lock::Shared);
      Set(v, kPendingByte, 1, File::Lock::None);
      if (!ok) return SQLITE_BUSY;
      v->lock = SQLITE_LOCK_SHARED;
      return SQLITE_OK;
    }
    if (level == SQLITE_LOCK_RESERVED) {
      if (!Set(v, kReservedByte, 1, File::Lock::Exclusive)) return SQLITE_BUSY;
      v->lock = SQLITE_LOCK_RESERVED;
      return SQLITE_OK;
    }
    // Exclusive: the pending byte first (no new readers), then the shared
    // range once the readers are gone.
    if (v->lock < SQLITE_LOCK_PENDING) {
      if (!Set(v, kPendingByte, 1, File::Lock::Exclusive)) return SQLITE_BUSY;
      v->lock = SQLITE_LOCK_PENDING;
    }
    if (!Set(v, kSharedFirst, kSharedSize, File::Lock::Exclusive))
      return SQLITE_BUSY;
    v->lock = SQLITE_LOCK_EXCLUSIVE;
    return SQLITE_OK;
  } catch (const glf::Error&) {
    return SQLITE_IOERR_LOCK;
  }
}

int Unlock(sqlite3_file* f, int level) {
  VfsFile* v = Of(f);
  // With no lock, another process may write the file.
  if (level == SQLITE_LOCK_NONE) DropReadAhead(v);
  if (v->lock <= level) return SQLITE_OK;
  try {
    if (level == SQLITE_LOCK_SHARED) {
      if (v->lock == SQLITE_LOCK_EXCLUSIVE &&
          !Set(v, kSharedFirst, kSharedSize, File::Lock::Shared))
        return SQLITE_IOERR_RDLOCK;
      Set(v, kPendingByte, 2, File::Lock::None);  // pending and reserved
    } else {
      Set(v, kPendingByte, 2 + kSharedSize, File::Lock::None);
    }
    v->lock = level;
    return SQLITE_OK;
  } catch (const glf::Error&) {
    return SQLITE_IOERR_UNLOCK;
  }
}

int CheckReserved(sqlite3_file* f, int* out) {
  VfsFile* v = Of(f);
  try {
    *out = v->lock >= SQLITE_LOCK_RESERVED ||
           v->file->LockedElsewhere(kReservedByte, 1);
    return SQLITE_OK;
  } catch (const glf::Error&) {
    *out = 0;
    return SQLITE_IOERR_CHECKRESERVEDLOCK;
  }
}

int FileControl(sqlite3_file* f, int op, void* arg) {
  if (op == SQLITE_FCNTL_LOCKSTATE) {
    *static_cast<int*>(arg) = Of(f)->lock;
    return SQLITE_OK;
  }
  if (op == SQLITE_FCNTL_VFSNAME) {
    *static_cast<char**>(arg) = sqlite3_mprintf("glf");
    return SQLITE_OK;
  }
  return SQLITE_NOTFOUND;
}

int SectorSize(sqlite3_file*) { return 4096; }

int DeviceCharacteristics(sqlite3_file*) {
  return SQLITE_IOCAP_POWERSAFE_OVERWRITE;
}

// Version 1: no shared memory (the engine never uses WAL) and no mapping.
const sqlite3_io_methods kMethods = {1,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReserved,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

// A journal gets the permissions of its database, as with SQLite's own VFS.
unsigned PermissionsFor(FileSystem& fs, const char* name, int flags) {
  if (!(flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL |
                 SQLITE_OPEN_WAL)))
    return 0644;
  std::string db = name;
  for (const char* suffix : {"-journal", "-wal"}) {
    std::size_t n = std::strlen(suffix);
    if (db.size() > n && db.compare(db.size() - n, n, suffix) == 0) {
      db.resize(db.size() - n);
      break;
    }
  }
  const platform::FileInfo info = fs.Status(db);
  return info.file() ? (info.permissions & 0777) : 0644;
}

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags,
         int* outFlags) {
  f->pMethods = nullptr;
  if (!name || (flags & SQLITE_OPEN_DELETEONCLOSE))
    return Default()->xOpen(Default(), name, f, flags, outFlags);
  auto* fs = static_cast<FileSystem*>(vfs->pAppData);
  const bool create = flags & SQLITE_OPEN_CREATE;
  FileSystem::Mode mode =
      (flags & SQLITE_OPEN_READONLY)    ? FileSystem::Mode::Read
      : !create                         ? FileSystem::Mode::ReadWrite
      : (flags & SQLITE_OPEN_EXCLUSIVE) ? FileSystem::Mode::CreateNew
                                        : FileSystem::Mode::Create;
  std::unique_ptr<File> file;
  int opened = flags;
  try {
    // A database or journal is never opened through a link: one planted
    // under a journal's name would have SQLite write a file elsewhere.
    file = fs->Open(name, mode, PermissionsFor(*fs, name, flags),
                    platform::Links::Refuse);
  } catch (const glf::Error& e) {
    // A file this process may not write opens for reading, as SQLite's own
    // VFS does it.
    bool denied = e.SystemCode() == EACCES || e.SystemCode() == EPERM ||
                  e.SystemCode() == EROFS || e.SystemCode() == EISDIR;
    if (mode != FileSystem::Mode::ReadWrite || !denied) return SQLITE_CANTOPEN;
    try {
      file =
          fs->Open(name, FileSystem::Mode::Read, 0644, platform::Links::Refuse);
    } catch (const glf::Error&) {
      return SQLITE_CANTOPEN;
    }
    opened = (flags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY;
  }
  VfsFile* v = Of(f);
  v->file = file.release();
  v->fs = fs;
  v->lock = SQLITE_LOCK_NONE;
  v->syncFolder =
      create && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL |
                          SQLITE_OPEN_WAL));
  v->folder = new std::string(FolderOf(name));
  v->bytesRead = 0;
  v->readAhead = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  v->ahead =
      v->readAhead ? new (std::nothrow) unsigned char[kReadAhead] : nullptr;
  v->readAhead = v->ahead != nullptr;
  v->aheadSize = 0;
  v->aheadAt = 0;
  v->lastStart = v->lastEnd = 0;
  f->pMethods = &kMethods;
  if (outFlags) *outFlags = opened;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
  auto* fs = static_cast<FileSystem*>(vfs->pAppData);
  try {
    if (!fs->Delete(name)) return SQLITE_IOERR_DELETE_NOENT;
  } catch (const glf::Error&) {
    return SQLITE_IOERR_DELETE;
  }
  if (syncFolder) {
    try {
      fs->SyncFolder(FolderOf(name));
    } catch (const glf::Error&) {
      return SQLITE_IOERR_DIR_FSYNC;
    }
  }
  return SQLITE_OK;
}

// Whether a file (a hot journal) exists is asked of the file system, as
// SQLite's own VFS does it: a normal file counts when it is not empty. The
// right to write, names, time, randomness and sleeping touch no file:
// SQLite's default VFS answers them.
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  if (flags == SQLITE_ACCESS_EXISTS) {
    auto* fs = static_cast<FileSystem*>(vfs->pAppData);
    const platform::FileInfo info = fs->Status(name);
    *out = info.exists() && (!info.file() || info.size > 0);
    return SQLITE_OK;
  }
  return Default()->xAccess(Default(), name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return Default()->xFullPathname(Default(), name, n, out);
}
int Randomness(sqlite3_vfs*, int n, char* out) {
  return Default()->xRandomness(Default(), n, out);
}
int Sleep(sqlite3_vfs*, int micro) {
  return Default()->xSleep(Default(), micro);
}
int CurrentTime(sqlite3_vfs*, double* t) {
  return Default()->xCurrentTime(Default(), t);
}
int LastError(sqlite3_vfs*, int n, char* out) {
  return Default()->xGetLastError(Default(), n, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) {
  return Default()->xCurrentTimeInt64(Default(), t);
}

struct Registered {
  sqlite3_vfs vfs;
  std::string name;
};

}  // namespace

const char* VfsName(FileSystem& fs) {
  static std::mutex mutex;
  static std::map<FileSystem*, std::unique_ptr<Registered>> registry;
  std::lock_guard<std::mutex> hold(mutex);
  auto& slot = registry[&fs];
  if (!slot) {
    sqlite3_initialize();
    sqlite3_vfs* base = Default();
    slot = std::make_unique<Registered>();
    slot->name = "glf-" + std::to_string(registry.size());
    sqlite3_vfs& v = slot->vfs;
    std::memset(&v, 0, sizeof v);
    v.iVersion = 2;
    v.szOsFile = std::max(static_cast<int>(sizeof(VfsFile)), base->szOsFile);
    v.mxPathname = base->mxPathname;
    v.zName = slot->name.c_str();
    v.pAppData = &fs;
    v.xOpen = Open;
    v.xDelete = Delete;
    v.xAccess = Access;
    v.xFullPathname = FullPathname;
    v.xRandomness = Randomness;
    v.xSleep = Sleep;
    v.xCurrentTime = CurrentTime;
    v.xGetLastError = LastError;
    v.xCurrentTimeInt64 = CurrentTimeInt64;
    if (sqlite3_vfs_register(&v, 0) != SQLITE_OK)
      throw glf::Error("The database engine could not be started.");
  }
  return slot->name.c_str();
}

const std::uint64_t* ReadCounter(sqlite3* db) {
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) !=
          SQLITE_OK ||
      !f || f->pMethods != &kMethods)
    return nullptr;
  return &Of(f)->bytesRead;
}

bool ReadDatabaseStamp(sqlite3* db, DatabaseStamp* out) {
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) !=
          SQLITE_OK ||
      !f || f->pMethods != &kMethods)
    return false;
  VfsFile* v = Of(f);
  unsigned char header[20];
  try {
    if (!v->file->Stamp(&out->file) ||
        v->file->ReadAt(24, header, sizeof header) != sizeof header)
      return false;
  } catch (const glf::Error&) {
    return false;
  }
  // The file change counter (bytes 24-27) and the schema cookie (40-43).
  std::memcpy(out->header.data(), header, 4);
  std::memcpy(out->header.data() + 4, header + 16, 4);
  return true;
}

}  // namespace glf::engine::detail
