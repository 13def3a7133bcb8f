// Reading the location file:
//   1. no normal file at the path (any case): "";
//   2. read it in blocks; each line is kept only up to kMaxLocationLine
//      bytes, and only while its start can still be the key and "=";
//   3. the first line that starts with the key (any case) and "=" gives the
//      text after its first "=", blanks trimmed; reading stops there.
#include "help/location_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/text.h"
#include "platform/error.h"
#include "platform/files.h"

namespace glf::help {

namespace {

[[noreturn]] void Unreadable(const std::string& path, int err) {
  throw glf::Error("The location file '" + path + "' could not be read (" +
                   std::strerror(err) + ").");
}

// Follows one line at a time and says when a line has matched.
class LineMatcher {
 public:
  LineMatcher(const std::string& path, const std::string& key)
      : path_(path), prefix_(key + "=") {}

  // Takes one byte of the file; true once a matching line has ended.
  bool Take(char c) {
    if (c == '\r' || c == '\n') return EndLine();
    if (skipping_) return false;
    if (line_.size() < prefix_.size()) {
      if (base::AsciiLower(c) != base::AsciiLower(prefix_[line_.size()])) {
        skipping_ = true;  // not the key: pass over the rest of the line
        return false;
      }
    } else if (line_.size() >= kMaxLocationLine) {
      throw glf::Error("The line for " + prefix_.substr(0, prefix_.size() - 1) +
                       " in the location file '" + path_ +
                       "' is too long to name a folder.");
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      // A NUL or another control character names no folder; stored in the
      // settings table it would send every F1 to the installer.
      throw glf::Error("The line for " + prefix_.substr(0, prefix_.size() - 1) +
                       " in the location file '" + path_ +
                       "' holds a control character, which no folder name "
                       "does.");
    }
    line_.push_back(c);
    return false;
  }

  // The end of the file ends the last line.
  bool Finish() { return EndLine(); }

  std::string Value() const {
    return base::TrimSpaces(line_.substr(prefix_.size()));
  }

 private:
  bool EndLine() {
    const bool matched = !skipping_ && line_.size() >= prefix_.size();
    if (!matched) {
      line_.clear();
      skipping_ = false;
    }
    return matched;
  }

  const std::string& path_;
  const std::string prefix_;
  std::string line_;
  bool skipping_ = false;
};

}  // namespace

std::string ReadIniValue(platform::FileSystem& fs, const std::string& path,
                         const std::string& key) {
  const std::string file = platform::ResolvePath(fs, path);
  if (!platform::FileExists(fs, file)) return "";
  std::unique_ptr<platform::File> in;
  try {
    in = fs.Open(file, platform::FileSystem::Mode::Read, 0644,
                 platform::Links::Refuse);
  } catch (const glf::Error& e) {
    Unreadable(path, e.SystemCode() > 0 ? e.SystemCode() : EIO);
  }

  LineMatcher matcher(path, key);
  char block[65536];
  bool first = true;
  for (std::uint64_t offset = 0;;) {
    std::size_t got;
    try {
      got = in->ReadAt(offset, block, sizeof block);
    } catch (const glf::Error& e) {
      Unreadable(path, e.SystemCode() > 0 ? e.SystemCode() : EIO);
    }
    offset += got;
    if (got == 0) break;
    std::size_t at = 0;
    if (first && got >= 3 && std::memcmp(block, "\xEF\xBB\xBF", 3) == 0) {
      at = 3;  // a UTF-8 byte-order mark
    }
    first = false;
    for (; at < static_cast<std::size_t>(got); ++at) {
      if (matcher.Take(block[at])) return matcher.Value();
    }
  }
  return matcher.Finish() ? matcher.Value() : "";
}

std::string ReadLocationFile(platform::FileSystem& fs, const std::string& key,
                             const std::string& workingFolder,
                             std::vector<std::string>* problems) {
  std::string value;
  for (const std::string& path : {platform::MapWindowsPath(kLocationFile),
                                  workingFolder + kLocationFileName}) {
    try {
      value = ReadIniValue(fs, path, key);
    } catch (const glf::Error& e) {
      value.clear();
      if (problems) problems->push_back(e.Description());
    }
    if (!value.empty()) break;
  }
  return value;
}

}  // namespace glf::help
