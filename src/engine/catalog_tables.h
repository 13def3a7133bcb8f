// The definitions of the engine's catalog tables, in one place: every new
// file gets them from here, and a repair or salvage rebuilds them from here
// (never from the schema text a damaged file holds).
//
//   MSysDatabase(Key TEXT PRIMARY KEY, Value TEXT)
//       ('format','16'|'32'), ('locale', text), ('magic','glfdb')
//   MSysTables(Ordinal INTEGER PRIMARY KEY, Name TEXT NOT NULL)
//   MSysFields(TableName TEXT, Ordinal INTEGER, Name TEXT, Type INTEGER,
//              Size INTEGER, Attributes INTEGER, AllowZeroLength INTEGER)
//   MSysIndexes(TableName TEXT, Ordinal INTEGER, Name TEXT, Fields TEXT,
//               IsPrimary INTEGER, IsUnique INTEGER)
//   MSysQueries(Ordinal INTEGER PRIMARY KEY, Name TEXT NOT NULL,
//               SQL TEXT NOT NULL)
//   MSysSalvaged(TableName TEXT, Page INTEGER, Data TEXT)
//       made by a repair only: the rows it could not put back, as text.
//   MSysLedger(GroupId TEXT PRIMARY KEY)
//       made when first needed: the groups of the corrections' change
//       ledger committed to this file (Database::MarkLedgerGroup).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/text.h"

namespace glf::engine {

struct CatalogColumn {
  std::string_view name;
  std::string_view declaration;  // the SQLite column declaration
};

struct CatalogTable {
  std::string_view name;
  std::span<const CatalogColumn> columns;
  bool inEveryFile;  // false: made when first needed (MSysSalvaged ...)
};

inline constexpr CatalogColumn kMSysDatabase[] = {{"Key", "TEXT PRIMARY KEY"},
                                                  {"Value", "TEXT"}};
inline constexpr CatalogColumn kMSysTables[] = {
    {"Ordinal", "INTEGER PRIMARY KEY"}, {"Name", "TEXT NOT NULL"}};
inline constexpr CatalogColumn kMSysFields[] = {{"TableName", "TEXT"},
                                                {"Ordinal", "INTEGER"},
                                                {"Name", "TEXT"},
                                                {"Type", "INTEGER"},
                                                {"Size", "INTEGER"},
                                                {"Attributes", "INTEGER"},
                                                {"AllowZeroLength", "INTEGER"}};
inline constexpr CatalogColumn kMSysIndexes[] = {
    {"TableName", "TEXT"}, {"Ordinal", "INTEGER"},   {"Name", "TEXT"},
    {"Fields", "TEXT"},    {"IsPrimary", "INTEGER"}, {"IsUnique", "INTEGER"}};
inline constexpr CatalogColumn kMSysQueries[] = {
    {"Ordinal", "INTEGER PRIMARY KEY"},
    {"Name", "TEXT NOT NULL"},
    {"SQL", "TEXT NOT NULL"}};
inline constexpr CatalogColumn kMSysSalvaged[] = {
    {"TableName", "TEXT"}, {"Page", "INTEGER"}, {"Data", "TEXT"}};

inline constexpr CatalogColumn kMSysLedger[] = {
    {"GroupId", "TEXT PRIMARY KEY"}};

inline constexpr CatalogTable kCatalogTables[] = {
    {"MSysDatabase", kMSysDatabase, true},
    {"MSysTables", kMSysTables, true},
    {"MSysFields", kMSysFields, true},
    {"MSysIndexes", kMSysIndexes, true},
    {"MSysQueries", kMSysQueries, true},
    {"MSysSalvaged", kMSysSalvaged, false},
    {"MSysLedger", kMSysLedger, false},
};

// The catalog value that marks a file as one of ours.
inline constexpr std::string_view kCatalogMagic = "glfdb";

// "CREATE TABLE MSysTables(Ordinal INTEGER PRIMARY KEY, Name TEXT NOT NULL)".
inline std::string CatalogCreateSql(const CatalogTable& t) {
  std::string sql = "CREATE TABLE " + std::string(t.name) + "(";
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    if (i) sql += ", ";
    sql += std::string(t.columns[i].name) + " " +
           std::string(t.columns[i].declaration);
  }
  return sql + ")";
}

// The catalog table of that name (ASCII letters in any case), or nullptr.
inline const CatalogTable* FindCatalogTable(std::string_view name) {
  for (const CatalogTable& t : kCatalogTables)
    if (base::AsciiEqualNoCase(t.name, name)) return &t;
  return nullptr;
}

}  // namespace glf::engine
