// File operations with the behaviour of the shop's original platform, over
// an explicit FileSystem (filesystem.h), the one way the utility touches
// files:
//  * names resolve without regard to case (an exact match is tried first);
//  * a rename never replaces: it fails when the new name exists in any case;
//  * a database file in use (its lock file "<name>.ldb" is locked by any
//    connection of any process) can be neither deleted nor renamed;
//  * deletes and renames are durable: the folder is synced afterwards;
//  * a "file" is a normal file: a symbolic link, a fifo, a device or a
//    folder under a name is never taken for one (FileExists is false, the
//    copies, renames and text functions refuse it).
// Every failure raises glf::Error with a description naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/filesystem.h"

namespace glf::platform {

class DatabaseLock;

// The path of the existing entry that `path` names when its last component is
// compared without regard to case (exact match first); `path` itself when no
// entry matches. Folder components are resolved the same way.
std::string ResolvePath(FileSystem& fs, const std::string& path);

// True when `path` names an existing normal file (any case); false for a
// symbolic link, also one to a normal file, and for anything else.
bool FileExists(FileSystem& fs, const std::string& path);
// What `path` names (any case), without following a link.
FileInfo StatusOf(FileSystem& fs, const std::string& path);
// True when `path` names an existing folder (any case; a link to a folder
// counts: the data folder may be reached through one).
bool FolderExists(FileSystem& fs, const std::string& path);
// Size in bytes of an existing normal file; raises when missing.
std::uint64_t FileSize(FileSystem& fs, const std::string& path);

// Deletes a normal file (or a symbolic link, never its target). Raises when
// it is missing ("File not found: '<path>'."), is a database in use ("The
// file '<path>' is in use."), or cannot be removed. While it runs it holds
// the lock file exclusively (when one exists), so nobody opens the database
// meanwhile; a lock file nobody holds is removed with the database. The
// folder is synced afterwards.
void DeleteFile(FileSystem& fs, const std::string& path);

// Renames the normal file `from` to `to`. Raises when `from` is missing, is
// not a normal file (a link is never renamed) or is in use, or when `to`
// exists (in any case: "File already exists: '<to>'."; also a change of case
// only), or when the rename fails. Never replaces a file, also not one made
// under that exact name between the check and the rename. Both folders are
// synced afterwards.
void RenameFile(FileSystem& fs, const std::string& from, const std::string& to);

// DeleteFile and RenameFile for a caller that holds the file's own database
// lock exclusively (`held`, see DatabaseLock::HoldsExclusively): the in-use
// check, which would meet the caller's own lock, is left out and the lock
// stays held, so nobody can open the name meanwhile. Everything else is as
// above; raises "The file '<path>' is not held by this process." when `held`
// is not that lock.
void DeleteHeldFile(FileSystem& fs, const std::string& path,
                    const DatabaseLock& held);
void RenameHeldFile(FileSystem& fs, const std::string& from,
                    const std::string& to, const DatabaseLock& held);

// Copies the normal file `from` to the new file `to` (made exclusively,
// never through a link) and syncs the copy and its folder. Raises when
// `from` is missing or not a normal file, or when `to` exists in any case
// ("File already exists: '<to>'."); a partial copy is removed. The source
// is read through its own descriptor: the engine's locks are open-file-
// description locks, which closing another descriptor never drops.
void CopyFile(FileSystem& fs, const std::string& from, const std::string& to);

// Names (not paths) of the normal, non-hidden files in `folder` that match
// `pattern` (`*` and `?` wildcards, without regard to case), in directory
// order. Folders, hidden (dot) files, symbolic links and anything else that
// is not a normal file are never listed. A missing folder gives an empty
// list; an unreadable one raises.
std::vector<std::string> FindFiles(FileSystem& fs, const std::string& folder,
                                   const std::string& pattern);

// Two entries of `folder` whose names are equal without regard to case (and
// differ as spelled) and match one of `patterns` (as MatchesPattern): the
// first such pair in directory order, or two empty names when there is
// none. Such twins make a name that ignores case ambiguous: the utility
// never guesses which one is meant. Never raises (an unreadable folder has
// none).
std::pair<std::string, std::string> FindCaseTwins(
    FileSystem& fs, const std::string& folder,
    const std::vector<std::string>& patterns);

// True when `pattern` (`*`, `?`) matches `name` without regard to case. As
// on the original platform a pattern ending in ".*" also matches a name
// without a dot ("DBF*.*" matches "DBF1").
bool MatchesPattern(const std::string& name, const std::string& pattern);

// fsync on a folder, so that a rename or delete in it survives a power loss.
void SyncFolder(FileSystem& fs, const std::string& folder);
// fsync on a normal file.
void SyncFile(FileSystem& fs, const std::string& path);

// The folder of `path` with a trailing '/', or "" for a bare name.
std::string FolderOf(const std::string& path);
// The last component of `path`.
std::string FileNameOf(const std::string& path);
// True when `name` is a bare file name: not empty, not "." or "..", no '/',
// no control character. Names read from a note must be such names.
bool IsBareName(const std::string& name);

// Reads a whole text file; raises when it cannot be opened. The text
// functions resolve the name without regard to case like every other. With
// Links::Refuse (the default) a symbolic link (also a dangling one) under
// the name is neither read, written nor created through: the call raises
// "The file '<path>' is a symbolic link, which is never followed.".
std::string ReadTextFile(FileSystem& fs, const std::string& path,
                         Links links = Links::Refuse);
// Appends text to a file (created when missing) in one write and closes it.
void AppendTextFile(FileSystem& fs, const std::string& path,
                    const std::string& text, Links links = Links::Refuse);
// Replaces a file's contents with text (created when missing) and syncs it.
// The new text is written to a temporary file beside it and renamed over
// the name, so a reader or a crash meets the old text or the new, never
// part of either (the file keeps its permission bits). The temporary name
// carries the host and the process ("<name>.~<host>-<pid>-<n>.tmp", see
// RemoveStaleTempFiles). With Links::Follow a symbolic link under the name
// has its target rewritten in place; a folder that refuses new names has
// the file rewritten in place too.
void WriteTextFile(FileSystem& fs, const std::string& path,
                   const std::string& text, Links links = Links::Refuse);

// Writes a new file `path` holding `text` and syncs it (not its folder). A
// normal file under the name is deleted first; a symbolic link (also a
// dangling one) under it is neither followed nor removed ("... is a symbolic
// link, which is never followed."), and a name that appears between the
// delete and the create makes the call fail.
void WriteNewTextFile(FileSystem& fs, const std::string& path,
                      const std::string& text);

// Removes the temporary files that WriteTextFile left in `folder` when a
// process of this host was killed before its rename: only names of this
// host whose process is gone. Returns how many went. Never raises.
int RemoveStaleTempFiles(FileSystem& fs, const std::string& folder);

// This machine's host name as it appears in temporary names (letters,
// digits, '-' and '_' only; "host" when it has none).
std::string HostTag();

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
