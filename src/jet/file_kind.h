// What kind of database file a path holds, from its first bytes only: one of
// this engine's files, a genuine Jet file of the older engine (and whether
// its header marks it encrypted or password-protected), a file of the later
// ACE engine, or something else. Reads the file read-only and never links
// libmdb, so the utility can ask it anywhere.
#pragma once

#include <string>

#include "platform/filesystem.h"

namespace glf::jet {

enum class FileKind {
  Missing,     // no such file, or it cannot be opened for reading
  NotRegular,  // a link, a folder, a pipe, a device ...: never opened
  Engine,      // a database of this engine (an SQLite file)
  Jet3,        // "Standard Jet DB", version 0: the 32-bit format
  Jet4,        // "Standard Jet DB", version 1
  Ace,         // "Standard ACE DB" or a later version number (.accdb)
  Other,       // none of these
};

struct FileIdentity {
  FileKind kind = FileKind::Missing;
  // Jet only, from the header after its fixed obfuscation is undone: the
  // pages are encrypted with a database key / a database password is set.
  bool encrypted = false;
  bool passwordProtected = false;
};

// The kind of the file `path` names (resolved without regard to case).
// What lstat does not call a regular file is NotRegular at once and never
// opened; the open itself neither follows a link nor blocks, and the opened
// file must be regular too (a name swapped meanwhile is NotRegular).
// Read through `fs`.
FileIdentity IdentifyFile(platform::FileSystem& fs, const std::string& path);

// True for a Jet 3, Jet 4 or ACE file: a database of the older engine.
bool IsGenuineJetFile(platform::FileSystem& fs, const std::string& path);

// The obfuscation of the header page (bytes 0x18 on, 126 of them in Jet 3
// files and 128 in Jet 4 files) is its own inverse; `page` holds at least
// 0x18 + 128 bytes. Exposed for tests that build headers.
void ToggleHeaderMask(unsigned char* page, bool jet4);

}  // namespace glf::jet
