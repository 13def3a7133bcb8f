// Test helpers: compares the tables of an open database, as the engine
// reports them, with a schema, property by property; lists the engine's
// indexes of empty values a database file holds.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>

#include "engine/engine.h"
#include "platform/names.h"
#include "schema/null_field_sets.h"
#include "schema/schema.h"

namespace glf::schema::testing {

inline void ExpectStructure(const engine::Database& db, const Schema& schema) {
  const std::vector<engine::TableDef> defs = db.TableDefs();
  ASSERT_EQ(defs.size(), schema.Tables.size());
  for (std::size_t k = 0; k < defs.size(); ++k) {
    const engine::TableDef& d = defs[k];
    const Table& t = schema.Tables[k];
    SCOPED_TRACE(t.Name);
    EXPECT_EQ(d.Name, t.Name);
    ASSERT_EQ(d.Fields.Count(), t.Fields.size());
    for (std::size_t i = 0; i < t.Fields.size(); ++i) {
      const engine::FieldDef& df = d.Fields[i];
      const Field& f = t.Fields[i];
      SCOPED_TRACE(f.Name);
      EXPECT_EQ(df.Name, f.Name);
      EXPECT_EQ(df.Type, f.Type);
      EXPECT_EQ(df.Size, f.Size);
      EXPECT_EQ(df.Attributes, f.Attributes);
      EXPECT_EQ(df.AllowZeroLength, f.ZeroLengthText == ZeroLength::Allowed);
    }
    ASSERT_EQ(d.Indexes.Count(), t.Indexes.size());
    for (std::size_t i = 0; i < t.Indexes.size(); ++i) {
      SCOPED_TRACE(t.Indexes[i].Name);
      EXPECT_EQ(d.Indexes[i].Name, t.Indexes[i].Name);
      EXPECT_EQ(d.Indexes[i].Fields, t.Indexes[i].Fields);
      EXPECT_EQ(d.Indexes[i].Primary, t.Indexes[i].Primary);
    }
  }
}

// The file at `path` (closed) holds the engine's index of empty values of
// every field of the null-field set of `kind` that `schema` has, and no
// other.
inline void ExpectEmptiesIndexes(const std::string& path, Kind kind,
                                 const Schema& schema) {
  std::set<std::string> expected, found;
  for (const NullFieldRow& row : NullFieldRows(kind)) {
    for (const Table& t : schema.Tables) {
      if (!platform::NamesEqual(t.Name, row.table)) continue;
      for (const Field& f : t.Fields)
        if (platform::NamesEqual(f.Name, row.field))
          expected.insert("MSysEmpties." + t.Name + "." + f.Name);
    }
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT name FROM sqlite_schema WHERE type = "
                               "'index' AND name LIKE 'MSysEmpties.%'",
                               -1, &st, nullptr),
            SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW)
    found.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(found, expected);
}

}  // namespace glf::schema::testing
