// The raw schema tables of the four databases (16-bit structure), as
// constant data. Internal to the schema library: other code reads the schemas
// through SchemaOf (schema.h).
#pragma once

#include <span>

#include "engine/value.h"
#include "schema/schema.h"

namespace glf::schema::detail {

struct FieldRow {
  const char* Name;
  engine::FieldType Type;
  int Size;
  int Attributes;
  ZeroLength Zero;
};

struct IndexRow {
  const char* Name;
  const char* Fields;
  bool Primary;
};

struct TableRow {
  const char* Name;
  std::span<const FieldRow> Fields;
  std::span<const IndexRow> Indexes;
};

// A field whose size the newer structure changes.
struct FieldResize {
  const char* Table;
  const char* Field;
  int Size;
};

std::span<const TableRow> GearloftTables();
std::span<const TableRow> MgmtDataTables();
std::span<const TableRow> ShopDataTables();
std::span<const TableRow> WOrdersTables();

}  // namespace glf::schema::detail
