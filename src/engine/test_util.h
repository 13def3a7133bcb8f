// Helpers for the engine's tests: small table definitions, row filling and
// reading, and the text of an error a call raises.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/test_folder.h"

namespace glf::engine::testing {

using platform::testing::TestFolder;

inline FieldDef Text(const std::string& name, int size, bool azl = false) {
  return FieldDef{name, FieldType::Text, size, kVariableField, azl};
}
inline FieldDef Num(const std::string& name, FieldType t) {
  return FieldDef{name, t, 4, kFixedField, false};
}

// Customer(CustID Text 7 primary, Name Text 30 zero-length allowed,
// Source Text 2, Carfax Integer, Since Date/Time, Balance Currency).
inline TableDef CustomerDef() {
  TableDef t;
  t.Name = "Customer";
  t.Fields.Append(Text("CustID", 7));
  t.Fields.Append(Text("Name", 30, true));
  t.Fields.Append(Text("Source", 2));
  t.Fields.Append(Num("Carfax", FieldType::Integer));
  t.Fields.Append(Num("Since", FieldType::DateTime));
  t.Fields.Append(Num("Balance", FieldType::Currency));
  t.Indexes.Append(IndexDef{"PrimaryKey", "+CustID", true, false});
  t.Indexes.Append(IndexDef{"ByName", "+Name", false, false});
  return t;
}

// Adds one row through a record set on the table: values in field order.
inline void AddRow(Database& db, const std::string& table,
                   const std::vector<Value>& values) {
  auto rs = db.OpenRecordset(table);
  rs->AddNew();
  for (std::size_t i = 0; i < values.size(); ++i)
    rs->Set(static_cast<int>(i), values[i]);
  rs->Update();
  rs->Close();
}

// The values of field `field` of every row of a record set, as text
// ("<Null>" for Null).
inline std::vector<std::string> Column(Database& db, const std::string& source,
                                       int field = 0) {
  std::vector<std::string> r;
  auto rs = db.OpenRecordset(source);
  for (; !rs->Eof(); rs->MoveNext()) {
    Value v = rs->Get(field);
    r.push_back(v.IsNull() ? "<Null>" : v.AsText());
  }
  return r;
}

inline std::int64_t CountRows(Database& db, const std::string& source) {
  std::int64_t n = 0;
  auto rs = db.OpenRecordset(source);
  for (; !rs->Eof(); rs->MoveNext()) ++n;
  return n;
}

// The description of the glf::Error that `f` raises, or "no error".
inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const glf::Error& e) {
    return e.Description();
  }
  return "no error";
}

#define EXPECT_ERROR_HAS(call, part)                                       \
  do {                                                                     \
    std::string glf_err_ = ::glf::engine::testing::ErrorOf([&] { call; }); \
    EXPECT_NE(glf_err_.find(part), std::string::npos) << glf_err_;         \
  } while (0)

}  // namespace glf::engine::testing
