// The one crash-safe swap of the utility: a new file takes a database's name
// and the old file is kept under another name of the same folder. The
// compaction (old file kept as the backup), the conversion (old file kept
// under its time-stamped name) and the engine's repair (old file kept aside
// while the rebuilt one moves in) all run these steps.
//
// The steps, every file in one folder:
//   1. The note (when the owner keeps one) is written as a new file, never
//      through a link, and synced with its folder: no note, no swap.
//   2. The database is renamed to its kept name under the caller's exclusive
//      lock on it. When that fails and the owner allows it, the database is
//      copied there instead (through the owner's copy name, synced, then
//      renamed) and deleted; when that fails too the database stays.
//   3. The new file is renamed to the database's name. When that fails the
//      old file goes back under its own name (the undo). A failed undo is
//      never ignored: the outcome says so and the note stays.
//   4. The owner's finish runs (the conversion records the data-format code
//      of the outcome), and the note is removed once a normal file is under
//      the database's exact name.
// Every rename never replaces and is followed by a sync of the folder, so a
// power loss at any step leaves either the old state, the new one, or a
// state the note describes; RecoverSwap then completes the swap when the new
// file is still there and the database's name is free, else puts the old
// file back.
//
// A note is plain text, one CR LF line each: the database's name, the kept
// name, the new file's name, then lines the owner keeps with the swap (the
// conversion's two data-format codes). Names in a note are bare names of the
// note's own folder; the recovery refuses a note that names anything else,
// a note under a link, and a note its owner's check refuses, and then
// renames nothing.
//
// Every swap is owned through a lock (the compaction's temporary file lock,
// the conversion lock): one note per owning lock, so two owners in one
// folder never share a note. The caller holds that lock for the whole swap
// and for the recovery.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "platform/lockfile.h"

namespace glf::platform {

struct SwapNames {
  std::string database;     // the database's bare name, as spelled on disk
  std::string kept;         // where the old file goes
  std::string replacement;  // the new file
  std::vector<std::string> extra;  // the owner's own lines of the note
};

// The moments a swap passes, for tests that stop a run there.
enum class SwapStep { Noted, MovedAside, Swapped, Finished };

struct SwapPlan {
  std::string folder;     // the folder of every name, ending in '/'
  std::string note;       // the note's bare name; "" keeps none
  std::string copyAside;  // the copy's bare name; "" never copies aside
  SwapNames names;
  // The caller's exclusive lock on the database: nobody writes to the old
  // file between the caller's copy of it and the swap. Null only for the
  // engine's own replace, which owns every name through the connection lock
  // its repair holds: its renames then go straight to the file system
  // (never replacing, the folder synced), without the in-use checks.
  const DatabaseLock* databaseLock = nullptr;
  // The caller's exclusive lock on the new file, when it holds one.
  const DatabaseLock* replacementLock = nullptr;
  // Runs before the note goes, with whether the new file took the name.
  std::function<void(bool swapped)> finish;
  std::function<void(SwapStep)> onStep;
};

struct SwapOutcome {
  bool noted = false;    // the note was on disk (false: nothing was renamed)
  bool swapped = false;  // the new file is under the database's name
  bool copied = false;   // the old file was copied to its kept name
  bool intact = true;    // a normal file is under the database's name
  std::string error;     // why not swapped, or why not intact
};

// Runs the swap. Never raises.
SwapOutcome Swap(FileSystem& fs, const SwapPlan& plan);

struct SwapRecovery {
  std::string folder;     // ending in '/'
  std::string note;       // the note's bare name
  std::string copyAside;  // a partial copy aside to remove ("" none)
  // The new file of a note with only two lines (older notes).
  std::string defaultReplacement;
  // The owner's own check of a note's names and lines; false (with a
  // reason) refuses the note.
  std::function<bool(const SwapNames&, std::string* why)> check;
  // Runs when the database's name holds a file again, before the note goes.
  std::function<void(const SwapNames&, bool swapped)> finish;
};

struct RecoveryOutcome {
  bool found = false;      // a note was there
  bool completed = false;  // the note is gone: the swap is complete or undone
  std::string problem;     // why a note stays ("" when none stays)
};

// Completes or undoes the swap that `r.note` describes. The caller holds the
// note's owning lock. Never raises.
RecoveryOutcome RecoverSwap(FileSystem& fs, const SwapRecovery& r,
                            const DatabaseLock& owner);

// The note's text for `names`.
std::string SwapNoteText(const SwapNames& names);

}  // namespace glf::platform
