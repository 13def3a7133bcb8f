// The settings table "Registry" of the customer database: named settings the
// product shares between workstations, one value per workstation (LocCode =
// the workstation's location code) and one for all of them (LocCode
// "ALL*"). Fields Name, Data, LocCode (text); the table is never created or
// altered here. Lookups compare names without regard to case (the engine's
// rule for text); the name and the location code are bound to the
// statements as values, so any text, apostrophes included, is just a name.
//
// Every failure is silent, as the main application expects of the table:
// a database or table that is missing, locked or damaged reads as "" and
// stores nothing.
#pragma once

#include <string>

#include "engine/engine.h"

namespace glf::help {

// The names always stored for all workstations (compared in small letters).
bool IsSharedSettingName(const std::string& name);

class SettingsTable {
 public:
  // `database` is the customer database's path (the utility passes
  // "gearloft.mdb" in the working folder); `locationCode` is this
  // workstation's four-character code. Nothing is opened yet: each call
  // opens the database shared and closes it again.
  SettingsTable(engine::DBEngine& engine, std::string database,
                std::string locationCode);

  // The value of `name`: this workstation's row when it has one, else the
  // row for all workstations, else "". A row whose Data is Null reads as "".
  // A failure reads as ""; its description goes to *error when given (the
  // utility never asks; the support tool does).
  std::string GetRegistryData(const std::string& name,
                              std::string* error = nullptr) const;

  // Stores `value` under `name`, in the row for all workstations when the
  // name is always shared, else in this workstation's row: the first row of
  // that name and code is edited, or a row is added. Name is written as
  // given. Returns false when nothing could be stored, with the description
  // in *error when given; the utility ignores both.
  bool PutRegistryData(const std::string& name, const std::string& value,
                       std::string* error = nullptr) const;

  const std::string& LocationCode() const { return locationCode_; }

 private:
  engine::DBEngine& engine_;
  std::string database_;
  std::string locationCode_;
};

}  // namespace glf::help
