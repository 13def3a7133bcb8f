// The swaps of a shop's data folder and the locks that own them. Two owners
// swap databases there, each with a note of its own (platform/swap.h):
//  * the compaction, under the lock of its temporary file "GLF-TEMP.MDB":
//    the note "GLF-TEMP.SWP" (database, backup, "GLF-TEMP.MDB");
//  * the conversion, under the conversion lock (lock file "GLF-CONV.ldb"):
//    the note "GLF-CONV.SWP" (database, time-stamped name, work file
//    "DBF<n>_<bits>.mdb", then the data-format code for the swap done and
//    the one for the swap undone), with its copy aside "GLF-CONV.CPY".
// Each note's check refuses what its owner never writes, so a note planted
// or damaged in the shared folder renames nothing.
#pragma once

#include <functional>
#include <string>

#include "platform/swap.h"

namespace glf::repair {

inline constexpr const char* kConvertNote = "GLF-CONV.SWP";
inline constexpr const char* kConvertCopy = "GLF-CONV.CPY";
// The name the conversion lock guards (its lock file is "GLF-CONV.ldb").
inline constexpr const char* kConvertLock = "GLF-CONV";

// True for a data-format code a note may carry: "" or four digits, each 0
// or 1.
bool ValidFormatCode(const std::string& code);

// The recovery of a compaction's note in `folder`.
platform::SwapRecovery CompactionRecovery(const std::string& folder);

// The recovery of a conversion's note in `folder`; `record` writes the
// data-format code that fits the outcome ("" records nothing).
platform::SwapRecovery ConversionRecovery(
    const std::string& folder,
    std::function<void(const std::string& code)> record);

}  // namespace glf::repair
