// The four databases of a shop and what the utility knows of each by name:
// one row per database, indexed by Kind. Every area names a database through
// Kind and takes its names from here; what only one area's window shows (the
// main window's option, a message) stays in that area, indexed by Kind too.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace glf::schema {

// The four databases, in repair-mask order.
enum class Kind {
  Gearloft,  // customer database "gearloft.mdb"
  MgmtData,  // management database "mgmtdata.mdb"
  ShopData,  // inventory database "shopdata.mdb"
  WOrders,   // work-orders database "w_orders.mdb"
};

// In repair-mask order: gearloft, mgmtdata, shopdata, w_orders. This is also
// the order of the data-format code's digits.
inline constexpr std::array<Kind, 4> kAllKinds = {
    Kind::Gearloft, Kind::MgmtData, Kind::ShopData, Kind::WOrders};

// The place of `kind` in kAllKinds (0 to 3): its character of a repair mask
// ("1111") and its digit of the data-format code.
constexpr std::size_t Position(Kind kind) {
  return static_cast<std::size_t>(kind);
}

struct DatabaseFacts {
  Kind kind;
  // "gearloft.mdb": its file in the data folder (names compare in any case),
  // as the repair and the automatic run name it.
  const char* file;
  // "Gearloft.MDB": the main window's option caption; the name the
  // compaction gives the file.
  const char* tag;
  // "Gearloft.mdb": as the conversions' logs name it.
  const char* label;
  // "Gearloft": as the conversions' status texts name it.
  const char* title;
  // "gearloft": the name the glfdb verbs accept.
  const char* toolName;
  // "Gearloft.db": the shipped 32-bit template in the data folder.
  const char* templateFile;
  // "Gearloft.BAK": the compaction's backup name.
  const char* backup;
  // "Customer": what the main window's Data control opens.
  const char* recordSource;
  // "Select * from Customer": what the automatic run's test opens.
  const char* testQuery;
};

// The rows in repair-mask order (kAllKinds).
const std::array<DatabaseFacts, 4>& Databases();
// The row of `kind`.
const DatabaseFacts& FactsOf(Kind kind);

// FactsOf(kind).toolName.
const char* KindName(Kind kind);
// Parses a KindName (any case); returns false for anything else.
bool ParseKind(const std::string& text, Kind* kind);
// FactsOf(kind).templateFile.
const char* TemplateFileName(Kind kind);

}  // namespace glf::schema
