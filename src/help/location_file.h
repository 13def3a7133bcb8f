// The location file: a text file of KEY=value lines that names where the
// product's parts are installed (the help folder under GLFHLP or RGHHLP). It
// is looked for at "c:\Quarlend\quarlend.loc" (below the drive-C root, see
// platform::MapWindowsPath), then as "quarlend.loc" in the working folder.
#pragma once

#include <string>
#include <vector>

#include "platform/filesystem.h"

namespace glf::help {

// The fixed place of the first location file and the bare name of the
// second.
inline constexpr const char* kLocationFile = "c:\\Quarlend\\quarlend.loc";
inline constexpr const char* kLocationFileName = "quarlend.loc";

// The longest line kept while looking for the key; a longer matching line
// is refused (no folder path is that long).
inline constexpr std::size_t kMaxLocationLine = 32768;

// The value of `key` in the file at `path` (resolved without regard to
// case): the first line whose first characters are the key (any case)
// followed directly by "=" gives everything after its first "=", blanks
// trimmed at both ends. Lines end at CR, LF or CR LF; a UTF-8 byte-order
// mark before the first line is skipped; every other line is passed over.
// "" when no normal file is at `path` (a folder counts as none) or no line
// matches. The file is read in blocks, one line at a time, so its size does
// not matter. Raises glf::Error when the file exists but cannot be read,
// when the matching line is longer than kMaxLocationLine, or when its value
// holds a control character (a NUL, a tab ...: no folder name does).
std::string ReadIniValue(platform::FileSystem& fs, const std::string& path,
                         const std::string& key);

// ReadIniValue on the first location file; when that gives "", on
// "quarlend.loc" in `workingFolder` (ending in '/'). A file that cannot be
// read counts as giving "", and its error's description is added to
// `problems` (when given).
std::string ReadLocationFile(platform::FileSystem& fs, const std::string& key,
                             const std::string& workingFolder,
                             std::vector<std::string>* problems = nullptr);

}  // namespace glf::help
