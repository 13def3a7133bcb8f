// Test helper: compares the tables of an open database, as the engine reports
// them, with a schema, property by property.
#pragma once

#include <gtest/gtest.h>

#include "engine/engine.h"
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
      EXPECT_EQ(df.AllowZeroLength, f.ZeroLengthText == ZeroLength::kAllowed);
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

}  // namespace glf::schema::testing
