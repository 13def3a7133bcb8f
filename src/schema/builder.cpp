// The schema builder. Steps (see builder.h for the contract):
//   1. empty TableNames and size it to N + 1 entries;
//   2. delete the old work file (fixed data-folder name, or targetPath for
//      the work-orders builder);
//   3. create the 16-bit database;
//   4. report a database the engine did not give;
//   5. append each table, its fields before its indexes;
//   6. close the database (also when a step raises).
#include "schema/builder.h"

#include <memory>

#include "platform/files.h"
#include "schema/null_field_sets.h"

namespace glf::schema {
namespace {

// The locale text of the engine's General sort order.
constexpr const char* kLocale = ";LANGID=0x0409;CP=1252;COUNTRY=0";
// The 16-bit file format.
constexpr int kOptions = 16;

}  // namespace

const char* FixedOldFileName(Kind kind) {
  switch (kind) {
    case Kind::Gearloft:
      return "dbf1_16.mdb";
    case Kind::MgmtData:
      return "dbf2_16.mdb";
    case Kind::ShopData:
      return "dbf3_16.mdb";
    case Kind::WOrders:
      return "";
  }
  return "";
}

void BuildDatabase(Kind kind, BuildContext& ctx,
                   const std::string& targetPath) {
  const Schema& schema = SchemaOf(kind, Structure::Jet16);

  // 1. A fresh list.
  ctx.TableNames.clear();

  // 2. The old work file.
  const std::string oldFile = kind == Kind::WOrders
                                  ? targetPath
                                  : ctx.dataFolder + FixedOldFileName(kind);
  if (platform::FileExists(ctx.engine.fileSystem(), oldFile))
    platform::DeleteFile(ctx.engine.fileSystem(), oldFile);

  // 3. The new database.
  std::shared_ptr<engine::Database> db =
      ctx.engine.CreateDatabase(targetPath, kLocale, kOptions);

  // 4. No database and no error.
  if (!db) {
    if (ctx.showMessage) ctx.showMessage("Could not create database");
    return;
  }
  engine::ScopedDatabase closer(db);

  // 5. The tables in schema order.
  for (const Table& table : schema.Tables) {
    ctx.TableNames.push_back(table.Name);
    db->AppendTableDef(ToTableDef(table));
  }
  // The engine's indexes of the empty values of the fields the null-field
  // correction visits (storage, not structure).
  KeepEmptiesIndexes(*db, kind);

  // 6.
  closer.Close();
}

namespace GEARLOFT16 {
void BuildDatabase(BuildContext& ctx, const std::string& targetPath) {
  schema::BuildDatabase(Kind::Gearloft, ctx, targetPath);
}
}  // namespace GEARLOFT16

namespace MGMTDATA16 {
void BuildDatabase(BuildContext& ctx, const std::string& targetPath) {
  schema::BuildDatabase(Kind::MgmtData, ctx, targetPath);
}
}  // namespace MGMTDATA16

namespace Shopdata16 {
void BuildDatabase(BuildContext& ctx, const std::string& targetPath) {
  schema::BuildDatabase(Kind::ShopData, ctx, targetPath);
}
}  // namespace Shopdata16

namespace W_Orders16 {
void BuildDatabase(BuildContext& ctx, const std::string& targetPath) {
  schema::BuildDatabase(Kind::WOrders, ctx, targetPath);
}
}  // namespace W_Orders16

}  // namespace glf::schema
