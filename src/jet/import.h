// Importing a genuine Jet file into a new database of this engine: the same
// tables, fields and indexes, the stored queries the engine can hold, and
// every row the reader could read. The genuine file is only ever read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jet/reader.h"
#include "platform/filesystem.h"
#include "platform/progress.h"

namespace glf::jet {

struct TableReport {
  std::string name;          // as the genuine file names it
  std::string importedAs;    // the name in the new file ("" when not created)
  std::int64_t read = 0;     // rows the reader delivered
  std::int64_t written = 0;  // rows saved in the new file
  // Rows of the genuine table that are not in the new file; -1 when the
  // number is unknown (the table's definition could not be read).
  std::int64_t lost = 0;
  std::int64_t valuesLost = 0;     // values left Null in rows written
  std::int64_t valuesChanged = 0;  // values stored with a change (noted)
  std::vector<std::string> notes;
};

struct ImportReport {
  int format = 32;  // 16 or 32: the new file's format
  std::vector<TableReport> tables;
  std::int64_t queriesRead = 0;
  std::int64_t queriesKept = 0;
  std::vector<std::string> queryNotes;
  // Why the file's catalog was not read whole: pages of it damaged or
  // missing, fewer objects read than it declares, object properties that
  // could not be read whole, and the tables it lists that could not be
  // opened. Tables listed on pages that are lost are missing from `tables`,
  // so the import cannot be complete when this is not empty.
  std::vector<std::string> catalogProblems;
  // True when the catalog was read whole and every row and every value of
  // every table was carried over unchanged (stored queries and indexes the
  // engine cannot hold are only noted).
  bool Complete() const;
};

struct ImportOptions {
  ReadOptions read;
  // 16 or 32; by default 32 (the header of a genuine file does not tell the
  // 16-bit format apart from the 32-bit one).
  std::optional<int> format;
  // Called before each table's rows and after every 500th row (a window
  // turns its message loop here); may raise to end the import.
  std::function<void(const std::string& table)> progress;
  // How far the import is, in rows: those read of those the tables'
  // definitions declare (a declared count the file could not hold is
  // damaged and counts none).
  platform::ProgressFn rows;
  // The file system every file step of the import goes through (the
  // machine's when null); must outlive the import.
  platform::FileSystem* fs = nullptr;
};

// Raises glf::Error, before anything is written, when `src` cannot be
// imported: "Could not find file '<src>'.", something that is not a regular
// file (a link, a folder, a pipe: never opened), a database of this engine,
// a file that is neither, an ACE file, an encrypted or password-protected
// file ("... not supported."), or when anything exists under `dst` (a link
// included). Raises also when the reader cannot read the file at all, or
// when writing the new file fails; then no `dst` is left. Otherwise `dst`
// holds what could be read and the report says, table by table, what could
// not. The new file is built under a private name beside `dst` (new_file.h)
// and appears under `dst` only when it is complete and synced, so an import
// that is killed leaves no `dst`.
ImportReport ImportJetFile(const std::string& src, const std::string& dst,
                           const ImportOptions& options = {});

// The report as text: when the catalog was not read whole a first line
// "catalog", "damaged" and one field per problem; one line per table
// (tab-separated: name, "read", n, "written", n, "lost", n or "unknown",
// then one field per note); a last line for the stored queries.
std::string FormatImportReport(const ImportReport& report);

}  // namespace glf::jet
