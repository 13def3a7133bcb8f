/*
 * Reads and writes the small text files in a data folder that record format and data versions, and
 * probes a database for a column. Version.dat holds a DatabaseString key; it is read by
 * DataBaseVersionFromConversionRoutine and rewritten whole by WriteFormatRecord, which
 * WriteDatabaseFormat calls after choosing a code. The file <shortName>.ini holds a DataVersion
 * key. Both readers split lines with SplitLines, match keys case-insensitively through SplitKey
 * and turn values into numbers with Val's lenient scan.
 */
#include "format/data_format.h"

#include "base/numbers.h"
#include "base/text.h"
#include "engine/value.h"
#include "platform/error.h"
#include "platform/files.h"

namespace glf::format {

namespace {

const char* const kVersionFile = "Version.dat";

// Splits "name=value" at the first '='; false for a line without one.
bool SplitKey(const std::string& line, std::string* name, std::string* value) {
  // Only the name is upper-cased, so keys match in any case; the value keeps its case and any
  // blanks around it.
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  *name = base::AsciiUpper(line.substr(0, eq));
  *value = line.substr(eq + 1);
  return true;
}

}  // namespace

double Val(const std::string& text) {
  // Gather the characters that can form the number, skipping blanks.
  std::string digits;
  bool sawDigit = false, sawPoint = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Blanks are skipped anywhere, even between digits: " 1 2" reads as 12.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    // A sign counts only as the first character gathered: "5-3" reads 5, and "--5" stops at the
    // second '-' with no digit, giving 0.
    if ((c == '+' || c == '-') && digits.empty()) {
      digits += c;
    } else if ((c >= '0' && c <= '9')) {
      digits += c;
      sawDigit = true;
    } else if (c == '.' && !sawPoint) {
      digits += c;
      sawPoint = true;
    } else {
      break;
    }
  }
  // With no digit gathered, as for "abc" or a lone "-", the result is 0.
  double value = 0;
  // Beyond a double's range: not a number the files hold, 0.
  if (!sawDigit || !base::ParseDecimal(digits, &value)) return 0;
  return value;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // CR, LF and CRLF each end one line; "a\r\n\r\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A text ending in a line break adds no empty last line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

float DataBaseVersionFromConversionRoutine(platform::FileSystem& fs,
                                           const std::string& dataFolder,
                                           std::string& formatCode) {
  // The folder is joined to the name directly, so dataFolder must end with a separator.
  const std::string path = dataFolder + kVersionFile;
  // A missing file counts as format "0000", version 0.
  if (!platform::FileExists(fs, path)) {
    formatCode = "0000";
    return 0;
  }
  const std::string contents = platform::ReadTextFile(fs, path);
  std::string name, value;
  for (const std::string& line : SplitLines(contents)) {
    if (SplitKey(line, &name, &value) && name == "DATABASESTRING") {
      // The loop goes on, so the last DatabaseString line wins. With no such line, formatCode
      // stays as passed in and its own Val is returned.
      formatCode = value.empty() ? "0000" : value;
    }
  }
  return static_cast<float>(Val(formatCode));
}

float ReadDataVersion(platform::FileSystem& fs, const std::string& dataFolder,
                      const std::string& shortName) {
  const std::string path = dataFolder + shortName + ".ini";
  if (!platform::FileExists(fs, path)) {
    throw glf::Error("File not found: '" + path + "'.", kErrNoSuchFile);
  }
  std::string name, value;
  for (const std::string& line : SplitLines(platform::ReadTextFile(fs, path))) {
    if (SplitKey(line, &name, &value) && name == "DATAVERSION") {
      // The first DataVersion line wins; a file with none gives 0 below.
      return static_cast<float>(Val(value));
    }
  }
  return 0;
}

bool WriteDatabaseFormat(platform::FileSystem& fs,
                         const std::string& dataFolder, std::string& formatCode,
                         int listIndex, const std::string& listText) {
  const double value = Val(formatCode);
  // Only a current code worth 0 or 1111 (such as "0000" or "1111") may be changed; otherwise
  // nothing is written and the result is false.
  if (value != 0 && value != 1111) return false;
  // Index 1 wins over the list text. Any other index and text leave the code as it was, and it is
  // rewritten unchanged.
  if (listIndex == 1) {
    formatCode = "0000";
  } else if (listIndex == 2 || listText == "Database to 32") {
    formatCode = "1111";
  }
  WriteFormatRecord(fs, dataFolder, formatCode);
  return true;
}

void WriteFormatRecord(platform::FileSystem& fs, const std::string& dataFolder,
                       const std::string& code) {
  // Replaces the whole file with one section and one key, in CRLF lines that SplitLines and
  // SplitKey read back.
  platform::WriteTextFile(
      fs, dataFolder + kVersionFile,
      "[Version Of Databases]\r\nDatabaseString=" + code + "\r\n");
}

std::string ConvertedPrompt(const std::string& listText) {
  return "The convertion tool has converted the " + listText + " Bit";
}

bool FieldExists(engine::Database& db, const std::string& table,
                 const std::string& field) {
  try {
    // Any exception, whether from an unknown table, an unknown field or the database itself, makes
    // the answer false; success only means the select was accepted.
    auto rs = db.OpenRecordset("select " + field + " from " + table,
                               engine::RecordsetType::Dynaset);
    rs->Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool FieldExists(engine::DBEngine& engine, const std::string& path,
                 const std::string& table, const std::string& field) {
  try {
    // A database that fails to open also gives false.
    engine::ScopedDatabase db(engine.OpenDatabase(path));
    return FieldExists(*db, table, field);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace glf::format
