/*
 * Builds shop data folders for tests with the database engine. BuildShop creates each database
 * kind through BuildDatabase, then writes Version.dat and Gearloft.ini from the ShopSpec. Each
 * table gets one row whose texts the engine converts to the field types. Gearloft and WOrders get
 * a "Ver" table with the marker fields the spec asks for. DamageFile overwrites the start of a
 * file so it no longer begins as a database does.
 */
#include "shell/test_shop.h"

#include <fstream>

#include "platform/files.h"

namespace glf::shell::testing {

namespace {

using engine::FieldType;

// Every field allows zero-length text. A size of 0 is left for the types that take no size.
engine::FieldDef Field(const std::string& name, FieldType type, int size = 0) {
  engine::FieldDef f;
  f.Name = name;
  f.Type = type;
  f.Size = size;
  f.AllowZeroLength = true;
  return f;
}

// One table with one row; the row's texts convert to the field types.
void AddTable(engine::Database& db, const std::string& name,
              std::vector<engine::FieldDef> fields,
              const std::vector<std::string>& row) {
  engine::TableDef def;
  def.Name = name;
  for (auto& f : fields) def.Fields.Append(f);
  db.AppendTableDef(def);
  // Values are set by position, so each row's texts must follow the order of the fields. Fields
  // past the end of the row are left unset.
  auto rs = db.OpenRecordset(name);
  rs->AddNew();
  for (std::size_t i = 0; i < row.size(); ++i) {
    rs->Set(static_cast<int>(i), engine::Value(row[i]));
  }
  rs->Update();
  rs->Close();
}

// Without any marker no "Ver" table is made, so the structure check finds neither Mileage nor
// Source. Example: mileage true and source false gives the fields Version and Mileage with the row
// {"7.04", "1"}.
void AddVer(engine::Database& db, bool mileage, bool source) {
  if (!mileage && !source) return;
  std::vector<engine::FieldDef> fields = {
      Field("Version", FieldType::Text, 10)};
  std::vector<std::string> row = {"7.04"};
  if (mileage) {
    fields.push_back(Field("Mileage", FieldType::Long));
    row.push_back("1");
  }
  if (source) {
    fields.push_back(Field("Source", FieldType::Text, 10));
    row.push_back("1");
  }
  AddTable(db, "Ver", fields, row);
}

}  // namespace

void BuildDatabase(engine::DBEngine& engine, const std::string& folder,
                   schema::Kind kind, const ShopSpec& spec) {
  // The path is the folder and file name joined as they are, so folder must end in '/'.
  auto d = engine.CreateDatabase(folder + schema::FactsOf(kind).file,
                                 engine::kLocaleGeneral);
  switch (kind) {
    case schema::Kind::Gearloft:
      AddTable(
          *d, "Customer",
          {Field("CustID", FieldType::Long), Field("Name", FieldType::Text, 40),
           Field("Type", FieldType::Text, 1)},
          {"1", "Smith Garage", "A"});
      AddTable(*d, "Automobile",
               {Field("CustID", FieldType::Long),
                Field("Make", FieldType::Text, 20)},
               {"1", "Ford"});
      AddVer(*d, spec.gearloftMileage, spec.gearloftSource);
      break;
    // ShopData and MgmtData never get "Ver", and WOrders never gets Source, whatever the spec
    // says.
    case schema::Kind::ShopData:
      AddTable(*d, "Inventory",
               {Field("PartNo", FieldType::Text, 20),
                Field("Price", FieldType::Currency)},
               {"P-1", "9.5"});
      AddTable(*d, "Supplier", {Field("SupplierName", FieldType::Text, 40)},
               {"Parts Inc"});
      break;
    case schema::Kind::WOrders:
      AddTable(*d, "Orders",
               {Field("OrderNo", FieldType::Long),
                Field("Status", FieldType::Text, 1)},
               {"100", "2"});
      AddTable(*d, "Tasks",
               {Field("OrderNo", FieldType::Long),
                Field("Status", FieldType::Text, 1)},
               {"100", "1"});
      AddTable(*d, "Payments",
               {Field("OrderNo", FieldType::Long),
                Field("PayStatus", FieldType::Text, 1)},
               {"100", "0"});
      AddVer(*d, spec.wordersMileage, false);
      break;
    case schema::Kind::MgmtData:
      AddTable(*d, "Orders",
               {Field("OrderNo", FieldType::Long),
                Field("Status", FieldType::Text, 1)},
               {"100", "6"});
      AddTable(*d, "Summary",
               {Field("SumDate", FieldType::DateTime),
                Field("Status", FieldType::Text, 1)},
               {"03/15/2023", "1"});
      AddTable(*d, "ARBillings",
               {Field("TDate", FieldType::DateTime),
                Field("Amount", FieldType::Currency)},
               {"03/15/2023", "12"});
      break;
  }
  d->Close();
}

void BuildShop(const std::string& folder, const ShopSpec& spec) {
  engine::DBEngine engine;
  for (schema::Kind kind : schema::kAllKinds) {
    BuildDatabase(engine, folder, kind, spec);
  }
  // An empty formatCode or dataVersion writes no file, which is how tests get a missing
  // Version.dat or settings file. The settings file is always named Gearloft.ini.
  if (!spec.formatCode.empty()) {
    platform::WriteTextFile(
        platform::PosixFileSystem(), folder + "Version.dat",
        "[Version Of Databases]\r\nDatabaseString=" + spec.formatCode + "\r\n");
  }
  if (!spec.dataVersion.empty()) {
    platform::WriteTextFile(
        platform::PosixFileSystem(), folder + "Gearloft.ini",
        "[Gearloft]\r\nDATAVERSION=" + spec.dataVersion + "\r\n");
  }
}

void DamageFile(const std::string& path) {
  // The file is opened for reading and writing, which does not truncate it. Only the first 512
  // bytes change, and a file shorter than that grows to 512.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  const std::string junk(512, '\x5a');
  f.seekp(0);
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

}  // namespace glf::shell::testing
