// Puts a converted work file in the place of the database it converts, and
// keeps the old file under its time-stamped name. The old file is the only
// untouched copy of a shop's data: it is never deleted unless a complete copy
// of it exists under the time-stamped name, and the database's name never
// stays without a file.
//
// The swap, all files in the data folder:
//   1. the note "GLF-CONV.SWP" is written and synced (no note, no swap): the
//      database's name, the time-stamped name, the work file's name, and the
//      data-format code for the swap done and for the swap undone;
//   2. the database is renamed to its time-stamped name; when that fails it
//      is copied there (through "GLF-CONV.CPY", synced, then renamed) and
//      then deleted; when either fails the database stays as it was;
//   3. the work file is renamed to the database's name; when that fails the
//      old file goes back under its own name;
//   4. the data-format record gets the code of the outcome and the note is
//      removed.
// A run killed at any point leaves the note; RecoverSwap (run at the next
// start) completes the swap when the work file is still there and the
// database's name is free, else puts the old file back, and writes the code
// that fits.
//
// Several workstations may share a data folder. The names a conversion uses
// there (the note, the copy aside, the work and scratch files "DBF*") belong
// to the run that holds the conversion lock: the lock file "GLF-CONV.ldb"
// (the lock of the name "GLF-CONV") taken exclusively. A conversion run
// holds it from Go to its end; the recovery acts on a note only while
// holding it, so it never touches the swap of a run that is still going.
#pragma once

#include <string>

#include "platform/lockfile.h"

namespace glf::convert {

inline constexpr const char* kConvertNote = "GLF-CONV.SWP";
inline constexpr const char* kConvertCopy = "GLF-CONV.CPY";
// The name the conversion lock guards (its lock file is "GLF-CONV.ldb").
inline constexpr const char* kConvertLock = "GLF-CONV";

struct SwapNames {
  std::string database;  // the database's file name in the data folder
  std::string stamped;   // its time-stamped name ("1211193015Gearloft.mdb")
  std::string work;      // the work file's name ("DBF1_32.mdb")
  // The data-format codes to record when the work file took the database's
  // name, and when it did not ("" records nothing).
  std::string codeDone;
  std::string codeUndone;
};

// The outcome of a swap.
struct SwapResult {
  bool swapped = false;  // the work file holds the database's name
  bool copied = false;   // the old file was copied aside, not moved
  std::string error;     // why not, when not swapped
};

// Runs the swap in `dataFolder` (ending in '/'). Never raises.
SwapResult SwapIn(const std::string& dataFolder, const SwapNames& names);

// Takes the conversion lock of `dataFolder` into `lock` without waiting.
// Returns false, holding nothing, when another run holds it (`error` says
// why). Never raises.
bool OwnConversionNames(const std::string& dataFolder,
                        platform::DatabaseLock& lock, std::string* error);

// Completes or undoes a swap a killed run left half done (the note exists),
// writes the data-format code that fits, removes a partial "GLF-CONV.CPY" and
// then the note. Never raises; does nothing without a note, or while another
// run holds the conversion lock.
void RecoverSwap(const std::string& dataFolder);

// The time stamp of a converted database's old file: month, day, hour (00 to
// 23), minute, second as ten digits ("1211193015").
std::string TimeStamp(int month, int day, int hour, int minute, int second);

}  // namespace glf::convert
