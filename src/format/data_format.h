// The data-format record "Version.dat", the DATAVERSION key of the product
// settings file, and the structure markers of the table "Ver".
//
// Version.dat (in the data folder) is written whole as two CR LF lines:
//   [Version Of Databases]
//   DatabaseString=<code>
// The format code is a text: "0000" all 16-bit, "1111" all 32-bit, a value
// from 1 to 1110 mixed formats. Its value is the number at its start (Val).
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

namespace glf::format {

// The number at the start of `text` as the product's Val reads it: blanks
// and tabs are skipped (also between digits), then an optional sign, digits,
// an optional decimal point with digits; anything else ends the number.
// "" or a text without a leading number gives 0. "0101" gives 101.
double Val(const std::string& text);

// The lines of a text file's contents, split at CR LF, CR or LF.
std::vector<std::string> SplitLines(const std::string& text);

// Sets `formatCode` from "<dataFolder>Version.dat" and returns its value:
//  * no such file: the code becomes "0000", result 0;
//  * otherwise every line whose name (the text before its first '=', in
//    capitals, not trimmed) is DATABASESTRING sets the code to the text after
//    that '=' ("0000" when empty); the last such line wins; a file without
//    one leaves the code as it was.
// Raises glf::Error when the file exists but cannot be read.
float DataBaseVersionFromConversionRoutine(platform::FileSystem& fs,
                                           const std::string& dataFolder,
                                           std::string& formatCode);

// The DATAVERSION number of "<dataFolder><shortName>.ini": the Val of the
// text after the first '=' of the first line whose name, in capitals, is
// DATAVERSION (sections do not matter); 0 when no line has the key. Raises
// glf::Error when the file is missing or cannot be read.
float ReadDataVersion(platform::FileSystem& fs, const std::string& dataFolder,
                      const std::string& shortName);

// Writes Version.dat from the conversion list's choice. Returns false and
// writes nothing when the code's value is neither 0 nor 1111. Otherwise the
// code becomes "0000" for list position 1, "1111" for position 2 or an entry
// text "Database to 32" (else it stays), and the file is replaced by the two
// lines. Raises glf::Error when the file cannot be written (the code has
// then already changed, as the in-memory record of the choice).
bool WriteDatabaseFormat(platform::FileSystem& fs,
                         const std::string& dataFolder, std::string& formatCode,
                         int listIndex, const std::string& listText);

// Replaces Version.dat with the two lines for `code` as it stands (a
// conversion that left databases in two formats records one digit per
// database). Raises glf::Error when the file cannot be written.
void WriteFormatRecord(platform::FileSystem& fs, const std::string& dataFolder,
                       const std::string& code);

// The prompt shown after WriteDatabaseFormat:
// "The convertion tool has converted the <entry> Bit".
std::string ConvertedPrompt(const std::string& listText);

// True when a dynaset on "select <field> from <table>" opens in the database
// at `path` (opened shared through `engine`); false on any failure (missing
// or unreadable file, missing table or field). Nothing is left open.
bool FieldExists(engine::DBEngine& engine, const std::string& path,
                 const std::string& table, const std::string& field);
// The same test on a database already open.
bool FieldExists(engine::Database& db, const std::string& table,
                 const std::string& field);

}  // namespace glf::format
