/*
 * Serves every per-database name from one static table of four rows. FactsOf indexes it by
 * Position, so the row order must match the Kind enumerators, and the other lookups read single
 * columns of the row they reach.
 */
#include "schema/databases.h"

#include "base/text.h"

namespace glf::schema {

const std::array<DatabaseFacts, 4>& Databases() {
  // Built once, on the first call, and kept for the whole program, so the returned reference and
  // its names stay valid.
  static const std::array<DatabaseFacts, 4> kRows = {{
      {Kind::Gearloft, "gearloft.mdb", "Gearloft.MDB", "Gearloft.mdb",
       "Gearloft", "gearloft", "Gearloft.db", "Gearloft.BAK", "Customer",
       "Select * from Customer"},
      {Kind::MgmtData, "mgmtdata.mdb", "MgmtData.MDB", "MgmtData.mdb",
       "MgmtData", "mgmtdata", "MgmtData.db", "MgmtData.BAK", "Orders",
       "Select * from Summary"},
      {Kind::ShopData, "shopdata.mdb", "ShopData.MDB", "ShopData.mdb",
       "ShopData", "shopdata", "ShopData.db", "ShopData.BAK", "Inventory",
       "Select * from Inventory"},
      {Kind::WOrders, "w_orders.mdb", "W_Orders.MDB", "W_Orders.mdb",
       "W_Orders", "w_orders", "W_Orders.db", "W_Orders.BAK", "Orders",
       "Select * from Orders"},
  }};
  return kRows;
}

const DatabaseFacts& FactsOf(Kind kind) {
  // at() raises std::out_of_range for a Kind outside the four.
  return Databases().at(Position(kind));
}

const char* KindName(Kind kind) { return FactsOf(kind).toolName; }

bool ParseKind(const std::string& text, Kind* kind) {
  // Lowering first makes the match ignore case against the lowercase toolName column: "MgmtData"
  // becomes "mgmtdata" and matches row 1. On no match, *kind keeps whatever it held.
  const std::string lower = base::AsciiLower(text);
  for (const DatabaseFacts& d : Databases()) {
    if (lower == d.toolName) {
      *kind = d.kind;
      return true;
    }
  }
  return false;
}

const char* TemplateFileName(Kind kind) { return FactsOf(kind).templateFile; }

}  // namespace glf::schema
