// The schema builder: creates an empty 16-bit database of one of the four
// kinds with every table, field and index of its schema (schema.h), and fills
// the list of its tables for the record copier.
//
// One routine per database, each named BuildDatabase in the module named
// after it: GEARLOFT16 (customer), MGMTDATA16 (management), Shopdata16
// (inventory), W_Orders16 (work orders). All four run the same steps over
// their schema:
//   1. TableNames is emptied.
//   2. An old file is removed: GEARLOFT16, MGMTDATA16 and Shopdata16 delete
//      the data folder's fixed "dbf1_16.mdb", "dbf2_16.mdb", "dbf3_16.mdb"
//      when it exists (that name, not targetPath); W_Orders16 deletes the
//      file at targetPath when it exists.
//   3. The database is created at targetPath with the locale
//      ";LANGID=0x0409;CP=1252;COUNTRY=0" and the option 16 (16-bit format).
//   4. When the engine gives no database without raising, showMessage is
//      called with "Could not create database" and the call returns;
//      TableNames then stays empty.
//   5. Each table in schema order: its name is added to TableNames, then the
//      table is appended with all its fields and then all its indexes.
//   6. The database is closed.
//
// Errors: none are handled. A failure of the file system or the engine (the
// old file in use, the target already existing, a definition refused) raises
// glf::Error to the caller at the failing step. What was done stays: the
// tables already appended are in the file, and TableNames holds the names of
// every table whose definition had begun, the failing one included. The
// database is closed whenever the call is left.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "schema/schema.h"

namespace glf::schema {

struct BuildContext {
  // The engine the database is created with.
  engine::DBEngine& engine;
  // The data folder, ending in '/': where the fixed old-file names live.
  std::string dataFolder;
  // The tables of the file being built, in schema order: those whose
  // definition has begun (all of them once the build is done).
  std::vector<std::string>& TableNames;
  // Shows a plain message box (OK button, no icon) with the given text.
  std::function<void(const std::string&)> showMessage;
};

// The file name the builder of `kind` tests and deletes in the data folder
// before creating ("dbf1_16.mdb" ...); empty for the work-orders builder,
// which tests its targetPath instead.
const char* FixedOldFileName(Kind kind);

// The common routine behind the four modules: builds `kind` in the 16-bit
// structure at targetPath as described above.
void BuildDatabase(Kind kind, BuildContext& ctx, const std::string& targetPath);

namespace GEARLOFT16 {
void BuildDatabase(BuildContext& ctx, const std::string& targetPath);
}
namespace MGMTDATA16 {
void BuildDatabase(BuildContext& ctx, const std::string& targetPath);
}
namespace Shopdata16 {
void BuildDatabase(BuildContext& ctx, const std::string& targetPath);
}
namespace W_Orders16 {
void BuildDatabase(BuildContext& ctx, const std::string& targetPath);
}

}  // namespace glf::schema
