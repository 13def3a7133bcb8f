// The structures of the four databases of the database set, held as data:
// every table, field and index with the exact property values the databases
// are created with. One source of truth for the schema builder (16-bit work
// files), the shipped 32-bit templates, the sample-shop generator and the
// conversions.
//
// Two structures exist per database:
//   Structure::Jet16          the structure the schema builder creates;
//   Structure::Jet32Template  the newer structure the 32-bit templates carry:
//                             the 16-bit structure plus a short list of
//                             changes (see TemplateDelta in schema.cpp).
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/value.h"
#include "schema/databases.h"

namespace glf::schema {

enum class Structure { Jet16, Jet32Template };

// Whether a Text/Memo field gets AllowZeroLength = true (Allowed), keeps the
// engine's default that refuses a zero-length text (NotSet), or is not a
// text field at all (NotApplicable).
enum class ZeroLength { NotApplicable, Allowed, NotSet };

struct Field {
  std::string Name;
  engine::FieldType Type = engine::FieldType::Text;
  int Size = 0;        // characters for Text; the passed width otherwise
  int Attributes = 0;  // engine::kFixedField or engine::kVariableField
  ZeroLength ZeroLengthText = ZeroLength::NotApplicable;
};

struct Index {
  std::string Name;
  std::string Fields;  // "+CustID;-AutoYear;+AutoMake", passed unchanged
  bool Primary = false;
};

struct Table {
  std::string Name;
  std::vector<Field> Fields;
  std::vector<Index> Indexes;

  // The field of that exact name, or nullptr.
  const Field* FindField(const std::string& name) const;
};

struct Schema {
  Kind kind = Kind::Gearloft;
  Structure structure = Structure::Jet16;
  std::vector<Table> Tables;  // creation order

  // The table of that exact name, or nullptr.
  const Table* FindTable(const std::string& name) const;
  int FieldCount() const;
  int IndexCount() const;
};

// The schema of one database in one structure. The objects live for the whole
// program; building them never fails at run time (a broken change list raises
// std::logic_error on first use, which the tests catch).
const Schema& SchemaOf(Kind kind, Structure structure = Structure::Jet16);

// The engine definition of a table: every field with Name, Type, Size and
// Attributes, AllowZeroLength true where the schema allows zero-length text;
// every index with Name, Fields and Primary (Primary false where it is not
// the primary index; Unique left at the engine default).
engine::TableDef ToTableDef(const Table& table);

}  // namespace glf::schema
