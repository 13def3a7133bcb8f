// For the help area's tests: a customer database with the settings table
// "Registry" (Name, Data, LocCode as the product defines them), and its rows.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

namespace glf::help::testing {

struct RegistryRow {
  std::string name;
  engine::Value data;
  std::string locCode;
};

// Creates the database at `path` with an empty "Registry" and `rows` in it.
inline void MakeRegistryDatabase(const std::string& path,
                                 const std::vector<RegistryRow>& rows = {}) {
  engine::DBEngine engine;
  auto db = engine.CreateDatabase(path, engine::kLocaleGeneral);
  engine::TableDef def;
  def.Name = "Registry";
  def.Fields.Append({"Name", engine::FieldType::Text, 50, 0, true});
  def.Fields.Append({"Data", engine::FieldType::Text, 255, 0, true});
  def.Fields.Append({"LocCode", engine::FieldType::Text, 4, 0, true});
  db->AppendTableDef(def);
  auto rs = db->OpenRecordset("Registry");
  for (const RegistryRow& row : rows) {
    rs->AddNew();
    rs->Set("Name", engine::Value(row.name));
    rs->Set("Data", row.data);
    rs->Set("LocCode", engine::Value(row.locCode));
    rs->Update();
  }
  rs->Close();
  db->Close();
}

// Every row of "Registry" as "Name|Data|LocCode" (Null Data as "<null>"),
// in the table's order.
inline std::vector<std::string> RegistryRows(const std::string& path) {
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  auto rs = db->OpenRecordset("Registry");
  std::vector<std::string> rows;
  for (; !rs->Eof(); rs->MoveNext()) {
    const engine::Value data = rs->Get("Data");
    rows.push_back(rs->Get("Name").AsText() + "|" +
                   (data.IsNull() ? "<null>" : data.AsText()) + "|" +
                   rs->Get("LocCode").AsText());
  }
  rs->Close();
  db->Close();
  return rows;
}

}  // namespace glf::help::testing
