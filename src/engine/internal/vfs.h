// Internal to the engine: the SQLite VFS through which every database file,
// journal and copy of the engine is read, written, synced, locked and
// deleted, built on a platform::FileSystem. SQLite's own temporary files
// (sort spills, statement journals: nameless, deleted on close) go straight
// to SQLite's default VFS.
//
// Locks follow SQLite's protocol on its lock bytes (the shared range, the
// pending and the reserved byte) with the file system's byte-range locks,
// which belong to one open file each: two connections of one process
// conflict like two processes, and closing one never drops the other's
// locks. SQLite in other programs (POSIX record locks on the same bytes)
// takes part in the same protocol.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>

#include "platform/filesystem.h"

namespace glf::engine::detail {

// The name of the VFS over `fs`, registered on first use. The registration
// stays for the life of the process; `fs` must outlive every connection
// opened with it.
const char* VfsName(platform::FileSystem& fs);

// The count of bytes SQLite has read so far from `db`'s main file, kept
// while the connection is open (a pass over the file reads each page it
// needs that the page cache does not hold); null when the file is not read
// through the engine's VFS.
const std::uint64_t* ReadCounter(sqlite3* db);

// The state of a connection's main database file: the file's stamp and
// the header's file change counter and schema cookie (bytes 24-27 and
// 40-43), which every SQLite commit changes. Read while the connection holds
// SQLite's shared lock, so that no commit can come between the two.
struct DatabaseStamp {
  platform::FileStamp file;
  std::array<unsigned char, 8> header{};
  bool operator==(const DatabaseStamp&) const = default;
};
// Reads the stamp of `db`'s main file; false when it cannot tell (a file
// system without stamps, a file not read through the engine's VFS, a
// failed read).
bool ReadDatabaseStamp(sqlite3* db, DatabaseStamp* out);

}  // namespace glf::engine::detail
