// File operations with the behaviour of the shop's original platform:
//  * names resolve without regard to case (an exact match is tried first);
//  * a rename never replaces: it fails when the new name exists in any case;
//  * a database file in use (its lock file "<name>.ldb" is locked by any
//    connection of any process) can be neither deleted nor renamed;
//  * deletes and renames are durable: the folder is synced afterwards.
// Every failure raises glf::Error with a description naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/filesystem.h"

namespace glf::platform {

class DatabaseLock;

// Whether a text file's last path component may be a symbolic link. The
// logs, the notes and other files the utility makes for itself in a shared
// folder use Refuse, so that a link planted under their name can never make
// the utility read or write a file elsewhere.
enum class Links { Follow, Refuse };

// The path of the existing entry that `path` names when its last component is
// compared without regard to case (exact match first); `path` itself when no
// entry matches. Folder components are resolved the same way.
std::string ResolvePath(const std::string& path);

// True when `path` names an existing normal file (any case).
bool FileExists(const std::string& path);
// True when `path` names an existing folder (any case).
bool FolderExists(const std::string& path);
// Size in bytes of an existing file; raises when missing.
std::uint64_t FileSize(const std::string& path);

// Deletes a normal file. Raises when it is missing ("File not found:
// '<path>'."), is a database in use ("The file '<path>' is in use."), or
// cannot be removed. While it runs it holds the lock file exclusively (when
// one exists), so nobody opens the database meanwhile; a lock file nobody
// holds is removed with the database.
//
// The delete and the renames below make their change and sync the folder
// through `fs` (the machine's file system unless a test gives another).
void DeleteFile(const std::string& path, FileSystem& fs = PosixFileSystem());

// Renames `from` to `to`. Raises when `from` is missing or in use, or when
// `to` exists (in any case: "File already exists: '<to>'."; also a change of
// case only), or when the rename fails. Never replaces a file, also not one
// made under that exact name between the check and the rename.
void RenameFile(const std::string& from, const std::string& to,
                FileSystem& fs = PosixFileSystem());

// DeleteFile and RenameFile for a caller that holds the file's own database
// lock exclusively (`held`, see DatabaseLock::HoldsExclusively): the in-use
// check, which would meet the caller's own lock, is left out and the lock
// stays held, so nobody can open the name meanwhile. Everything else is as
// above; raises "The file '<path>' is not held by this process." when `held`
// is not that lock.
void DeleteHeldFile(const std::string& path, const DatabaseLock& held,
                    FileSystem& fs = PosixFileSystem());
void RenameHeldFile(const std::string& from, const std::string& to,
                    const DatabaseLock& held,
                    FileSystem& fs = PosixFileSystem());

// Copies a file; the copy is synced to disk. Raises when `from` is missing,
// or when `to` exists (in any case) and `failIfExists` is set; otherwise an
// existing `to` is overwritten. The copy runs in a short-lived child process,
// so this process never opens the source itself (closing a descriptor would
// drop the POSIX locks SQLite holds on an open database here).
void CopyFile(const std::string& from, const std::string& to,
              bool failIfExists = true);

// Names (not paths) of the normal, non-hidden files in `folder` that match
// `pattern` (`*` and `?` wildcards, without regard to case), in directory
// order. Folders and hidden (dot) files are never listed; a link to a normal
// file is. A missing folder gives an empty list; an unreadable one raises.
std::vector<std::string> FindFiles(const std::string& folder,
                                   const std::string& pattern);

// True when `pattern` (`*`, `?`) matches `name` without regard to case. As
// on the original platform a pattern ending in ".*" also matches a name
// without a dot ("DBF*.*" matches "DBF1").
bool MatchesPattern(const std::string& name, const std::string& pattern);

// fsync on a folder, so that a rename or delete in it survives a power loss.
void SyncFolder(const std::string& folder);
// fsync on a file (done by a child process, as for CopyFile).
void SyncFile(const std::string& path);

// The folder of `path` with a trailing '/', or "" for a bare name.
std::string FolderOf(const std::string& path);
// The last component of `path`.
std::string FileNameOf(const std::string& path);

// Reads a whole text file; raises when it cannot be opened. The text
// functions resolve the name without regard to case like every other. With
// Links::Refuse a symbolic link (also a dangling one) under the name is
// neither read, written nor created through: the call raises "The file
// '<path>' is a symbolic link, which is never followed.".
std::string ReadTextFile(const std::string& path, Links links = Links::Follow);
// Appends text to a file (created when missing) and closes it.
void AppendTextFile(const std::string& path, const std::string& text,
                    Links links = Links::Follow);
// Replaces a file's contents with text (created when missing) and syncs it.
// The new text is written to a temporary file beside it and renamed over
// the name, so a reader or a crash meets the old text or the new, never
// part of either (the file keeps its permission bits). A symbolic link
// under the name (with Links::Follow) and a folder that refuses new names
// have the file rewritten in place instead.
void WriteTextFile(const std::string& path, const std::string& text,
                   Links links = Links::Follow);

// Writes a new file `path` holding `text` through `fs` and syncs it (not
// its folder). A normal file under the name is deleted first; a symbolic
// link (also a dangling one) under it is neither followed nor removed
// ("... is a symbolic link, which is never followed."), and a name that
// appears between the delete and the create makes the call fail.
void WriteNewTextFile(const std::string& path, const std::string& text,
                      FileSystem& fs = PosixFileSystem());

// Maps a fixed Windows path of drive C ("C:\Gearloft\", "c:\Quarlend\x.loc")
// below the drive root: "/" unless the environment variable GLFDBM_DRIVE_C
// names another folder. Backslashes become '/'; a path not on drive C is
// returned with its backslashes turned into '/'.
std::string MapWindowsPath(const std::string& windowsPath);

// The executable's own folder, ending in '/'.
std::string ExecutableFolder();
// The process's working folder, ending in '/'.
std::string CurrentFolder();
// Changes the working folder; raises "Path not found: '<folder>'." when it
// does not exist.
void SetCurrentFolder(const std::string& folder);

}  // namespace glf::platform
