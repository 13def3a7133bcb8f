// Puts a converted work file in the place of the database it converts, and
// keeps the old file under its time-stamped name, through the one crash-safe
// swap (platform/swap.h) with the conversion's note "GLF-CONV.SWP" and copy
// aside "GLF-CONV.CPY" (repair/swap_notes.h). The old file is the only
// untouched copy of a shop's data: it is never deleted unless a complete copy
// of it exists under the time-stamped name, and the database's name never
// stays without a file unless the outcome says so (then the note stays for
// the next start, which completes or undoes the swap).
//
// The note holds the database's name, the time-stamped name, the work
// file's name, and the data-format code for the swap done and for the swap
// undone; the code that fits the outcome is recorded in Version.dat before
// the note goes.
//
// Several workstations may share a data folder. The names a conversion uses
// there (the note, the copy aside, the work and scratch files "DBF*") belong
// to the run that holds the conversion lock ("GLF-CONV.ldb", taken
// exclusively) from Go to its end; the recovery at start acts on a note only
// while holding it, so it never touches the swap of a run that is still
// going.
#pragma once

#include <functional>
#include <string>

#include "platform/filesystem.h"
#include "platform/lockfile.h"
#include "repair/swap_notes.h"

namespace glf::convert {

using repair::kConvertCopy;
using repair::kConvertLock;
using repair::kConvertNote;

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
  bool intact = true;    // a file is under the database's name
  std::string error;     // why not, when not swapped
};

// Runs the swap in `dataFolder` (ending in '/'). `held` is the caller's
// exclusive lock on the database, taken before its records were read;
// `record` writes a data-format code. Never raises.
SwapResult SwapIn(platform::FileSystem& fs, const std::string& dataFolder,
                  const SwapNames& names, const platform::DatabaseLock& held,
                  const std::function<void(const std::string&)>& record);

// Takes the conversion lock of `dataFolder` into `lock` without waiting.
// Returns false, holding nothing, when another run holds it (`error` says
// why). Never raises.
bool OwnConversionNames(platform::FileSystem& fs, const std::string& dataFolder,
                        platform::DatabaseLock& lock, std::string* error);

// The time stamp of a converted database's old file: month, day, hour (00 to
// 23), minute, second as ten digits ("1211193015").
std::string TimeStamp(int month, int day, int hour, int minute, int second);

}  // namespace glf::convert
