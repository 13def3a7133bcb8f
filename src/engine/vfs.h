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

#include "platform/filesystem.h"

namespace glf::engine::detail {

// The name of the VFS over `fs`, registered on first use. The registration
// stays for the life of the process; `fs` must outlive every connection
// opened with it.
const char* VfsName(platform::FileSystem& fs);

}  // namespace glf::engine::detail
