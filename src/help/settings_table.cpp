// GetRegistryData: open the database, select the row of the name and this
// workstation's code, else the row of the name and "ALL*"; the first row's
// Data. PutRegistryData: the code ("ALL*" for the always-shared names), the
// first row of the name and code edited or a new one added, with Name as
// written, Data and LocCode; saved. Both close what they opened.
#include "help/settings_table.h"

#include <memory>

#include "base/text.h"
#include "help/location_code.h"

namespace glf::help {

namespace {

constexpr const char* kSelectRow =
    "select * from Registry where Name = ? and LocCode = ?";

}  // namespace

bool IsSharedSettingName(const std::string& name) {
  const std::string lower = base::AsciiLower(name);
  for (const char* shared :
       {"dbindex", "winmail", "vmr", "alllogin", "allurl"}) {
    if (lower == shared) return true;
  }
  return false;
}

SettingsTable::SettingsTable(engine::DBEngine& engine, std::string database,
                             std::string locationCode)
    : engine_(engine),
      database_(std::move(database)),
      locationCode_(std::move(locationCode)) {}

std::string SettingsTable::GetRegistryData(const std::string& name,
                                           std::string* error) const {
  try {
    engine::ScopedDatabase db(engine_.OpenDatabase(database_));
    for (const std::string& code :
         {locationCode_, std::string(kAllWorkstations)}) {
      auto rs = db->OpenRecordset(kSelectRow, engine::RecordsetType::Snapshot,
                                  {engine::Value(name), engine::Value(code)});
      if (!rs->Eof()) {
        const engine::Value data = rs->Get("Data");
        return data.IsNull() ? "" : data.AsText();
      }
      rs->Close();
    }
  } catch (const std::exception& e) {
    // Missing, locked or damaged database or table: the setting is empty.
    if (error) *error = e.what();
  }
  return "";
}

bool SettingsTable::PutRegistryData(const std::string& name,
                                    const std::string& value,
                                    std::string* error) const {
  const std::string code =
      IsSharedSettingName(name) ? kAllWorkstations : locationCode_;
  try {
    engine::ScopedDatabase db(engine_.OpenDatabase(database_));
    auto rs = db->OpenRecordset(kSelectRow, engine::RecordsetType::Dynaset,
                                {engine::Value(name), engine::Value(code)});
    if (rs->Eof()) {
      rs->AddNew();
    } else {
      rs->Edit();
    }
    rs->Set("Name", engine::Value(name));
    rs->Set("Data", engine::Value(value));
    rs->Set("LocCode", engine::Value(code));
    rs->Update();
    rs->Close();
    return true;
  } catch (const std::exception& e) {
    // Missing, locked or damaged database or table, or a value the table
    // cannot hold: nothing is stored, and nothing is said.
    if (error) *error = e.what();
  }
  return false;
}

}  // namespace glf::help
