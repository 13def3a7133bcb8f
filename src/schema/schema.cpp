// Builds the schema objects from the constant tables and applies the list of
// changes that makes the newer structure of the 32-bit templates:
//   1. copy the 16-bit tables in order;
//   2. resize the fields the newer structure widens;
//   3. append the tables the newer structure adds.
#include "schema/schema.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "base/text.h"
#include "schema/schema_data.h"

namespace glf::schema {
namespace {

using detail::FieldResize;
using detail::FieldRow;
using detail::IndexRow;
using detail::TableRow;
using engine::FieldType;
using engine::kFixedField;
using engine::kVariableField;
using enum ZeroLength;

// ---- The newer structure: what the 32-bit templates add to the 16-bit one.

// Structure markers: one field per structure update the database carries.
// The values of the one row record the widths they stand for.
constexpr FieldRow kVerFields[] = {
    {"Mileage", FieldType::Integer, 2, kFixedField, NotApplicable},
    {"Source", FieldType::Integer, 2, kFixedField, NotApplicable},
};
constexpr TableRow kVerTable = {"Ver", kVerFields, {}};

// Named settings of the product, per workstation (LocCode) or for all
// workstations (LocCode "ALL*"). Not unique: the main application owns the
// rows; the index serves the lookups by name and location code.
constexpr FieldRow kRegistryFields[] = {
    {"Name", FieldType::Text, 50, kVariableField, Allowed},
    {"Data", FieldType::Text, 255, kVariableField, Allowed},
    {"LocCode", FieldType::Text, 4, kVariableField, Allowed},
};
constexpr IndexRow kRegistryIndexes[] = {
    {"NameLoc", "+Name;+LocCode", false},
};
constexpr TableRow kRegistryTable = {"Registry", kRegistryFields,
                                     kRegistryIndexes};

struct TemplateDelta {
  std::span<const FieldResize> Resized;
  std::span<const TableRow> Added;
};

// Customer: 7-digit vehicle mileage, four-character marketing source codes,
// the structure markers and the settings table.
constexpr FieldResize kGearloftResized[] = {
    {"Automobile", "AutoMileage", 7},
    {"Customer", "Source", 4},
};
constexpr TableRow kGearloftAdded[] = {kVerTable, kRegistryTable};

// Work orders: 7-digit order mileage and the structure markers.
constexpr FieldResize kWOrdersResized[] = {
    {"Orders", "Mileage", 7},
};
constexpr TableRow kWOrdersAdded[] = {kVerTable};

TemplateDelta DeltaOf(Kind kind) {
  switch (kind) {
    case Kind::Gearloft:
      return {kGearloftResized, kGearloftAdded};
    case Kind::WOrders:
      return {kWOrdersResized, kWOrdersAdded};
    default:
      return {};
  }
}

// ---- Construction.

std::span<const TableRow> RowsOf(Kind kind) {
  switch (kind) {
    case Kind::Gearloft:
      return detail::GearloftTables();
    case Kind::MgmtData:
      return detail::MgmtDataTables();
    case Kind::ShopData:
      return detail::ShopDataTables();
    case Kind::WOrders:
      return detail::WOrdersTables();
  }
  throw std::logic_error("unknown database kind");
}

Table MakeTable(const TableRow& row) {
  Table t;
  t.Name = row.Name;
  for (const FieldRow& f : row.Fields) {
    t.Fields.push_back({f.Name, f.Type, f.Size, f.Attributes, f.Zero});
  }
  for (const IndexRow& i : row.Indexes) {
    t.Indexes.push_back({i.Name, i.Fields, i.Primary});
  }
  return t;
}

Schema MakeSchema(Kind kind, Structure structure) {
  Schema s;
  s.kind = kind;
  s.structure = structure;
  for (const TableRow& row : RowsOf(kind)) s.Tables.push_back(MakeTable(row));
  if (structure == Structure::Jet16) return s;

  const TemplateDelta delta = DeltaOf(kind);
  for (const FieldResize& r : delta.Resized) {
    auto t = std::find_if(s.Tables.begin(), s.Tables.end(),
                          [&](const Table& x) { return x.Name == r.Table; });
    if (t == s.Tables.end())
      throw std::logic_error("no table " + std::string(r.Table));
    auto f = std::find_if(t->Fields.begin(), t->Fields.end(),
                          [&](const Field& x) { return x.Name == r.Field; });
    if (f == t->Fields.end())
      throw std::logic_error("no field " + std::string(r.Field));
    f->Size = r.Size;
  }
  for (const TableRow& row : delta.Added) s.Tables.push_back(MakeTable(row));
  return s;
}

}  // namespace

const Field* Table::FindField(const std::string& name) const {
  for (const Field& f : Fields) {
    if (f.Name == name) return &f;
  }
  return nullptr;
}

const Table* Schema::FindTable(const std::string& name) const {
  for (const Table& t : Tables) {
    if (t.Name == name) return &t;
  }
  return nullptr;
}

int Schema::FieldCount() const {
  int n = 0;
  for (const Table& t : Tables) n += static_cast<int>(t.Fields.size());
  return n;
}

int Schema::IndexCount() const {
  int n = 0;
  for (const Table& t : Tables) n += static_cast<int>(t.Indexes.size());
  return n;
}

const Schema& SchemaOf(Kind kind, Structure structure) {
  // Built once, on first use; function-local statics are thread-safe.
  static const std::vector<Schema> all = [] {
    std::vector<Schema> v;
    for (Kind k : kAllKinds) {
      v.push_back(MakeSchema(k, Structure::Jet16));
      v.push_back(MakeSchema(k, Structure::Jet32Template));
    }
    return v;
  }();
  const std::size_t i =
      Position(kind) * 2 + (structure == Structure::Jet16 ? 0 : 1);
  return all.at(i);
}

engine::TableDef ToTableDef(const Table& table) {
  engine::TableDef def;
  def.Name = table.Name;
  for (const Field& f : table.Fields) {
    engine::FieldDef fd;
    fd.Name = f.Name;
    fd.Type = f.Type;
    fd.Size = f.Size;
    fd.Attributes = f.Attributes;
    if (f.ZeroLengthText == ZeroLength::Allowed) fd.AllowZeroLength = true;
    def.Fields.Append(fd);
  }
  for (const Index& i : table.Indexes) {
    engine::IndexDef id;
    id.Name = i.Name;
    id.Fields = i.Fields;
    id.Primary = i.Primary;
    def.Indexes.Append(id);
  }
  return def;
}

}  // namespace glf::schema
