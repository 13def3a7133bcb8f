// The five null-field correction sets (null_field_sets.h), row by row.
#include "schema/null_field_sets.h"

namespace glf::schema {

namespace {

// Each row names a table, a field of it, a flag and a text. KeepEmptiesIndexes visits the rows in
// the order written here. This customer set has 23 rows: 7 for customer, 5 for automobile, 10 for
// employees and 1 for history. Table names are spelled in lower case here, while field names mix
// cases ("Carfax", "AutoOptions").
constexpr NullFieldRow kGearloft[] = {
    {"customer", "custid", true, "?"},
    {"customer", "name", false, "?"},
    {"customer", "city", false, "?"},
    {"customer", "state", false, "?"},
    {"customer", "zipcode", false, "?"},
    {"customer", "source", false, "0"},
    {"customer", "Carfax", false, "0"},
    {"automobile", "autoid", true, "?"},
    {"automobile", "autoyear", false, "?"},
    {"automobile", "automake", false, "?"},
    {"automobile", "autolicplate", true, "?"},
    {"automobile", "AutoOptions", false, "0000"},
    {"employees", "name", false, "?"},
    {"employees", "address1", false, "?"},
    {"employees", "city", false, "?"},
    {"employees", "state", false, "?"},
    {"employees", "zipcode", false, "?"},
    {"employees", "homephone", false, "?"},
    {"employees", "nickname", false, "?"},
    {"employees", "idnumber", true, "?"},
    {"employees", "startdate", false, "?"},
    {"employees", "payrate", false, "?"},
    {"history", "serviceno", false, "DELETE"},
};

// The inventory set. The Cores/WDate row holds nullptr where every other row of every set holds a
// text, so any reader of the fourth column must allow for a null pointer. Three rows have the flag
// set: suppid, InvPartNo and inventory's SuppID.
constexpr NullFieldRow kShopData[] = {
    {"supplier", "suppid", true, "?"},
    {"supplier", "suppliername", false, "?"},
    {"supplier", "city", false, "?"},
    {"supplier", "state", false, "?"},
    {"supplier", "zip", false, "?"},
    {"supplier", "phone", false, "?"},
    {"supplier", "contact", false, "?"},
    {"inventory", "InvPartNo", true, "?"},
    {"inventory", "InvBrand", false, "?"},
    {"inventory", "InvPartDesc", false, "?"},
    {"inventory", "InvCondition", false, "?"},
    {"inventory", "SuppID", true, "?"},
    {"inventory", "InvLastCost", false, "?"},
    {"inventory", "InvPrice", false, "?"},
    {"inventory", "InvStock", false, "?"},
    {"inventory", "InvGroup", false, "0"},
    {"inventory", "MatrixID", false, "0"},
    {"inventory", "Cat", false, "A"},
    {"tasks", "TaskID", true, "?"},
    {"tasks", "TaskDescription", false, "?"},
    {"category", "name", false, "?"},
    {"category", "cat", false, "Z"},
    {"Cores", "WDate", false, nullptr},
    {"Cores", "CoreID", false, "?"},
    {"Cores", "CoreNumber", false, "?"},
    {"Cores", "CoreDesc", false, "?"},
    {"Cores", "CustID", false, "?"},
    {"Cores", "SuppID", false, "?"},
};

// The row for "invoices"/"HazWaste" names a field that table does not have:
// it writes its error line on every compaction, as it always has.
constexpr NullFieldRow kMgmtData[] = {
    {"orders", "PartsTax", false, "0"},
    {"orders", "LaborTax", false, "0"},
    {"orders", "WarPTax", false, "0"},
    {"orders", "WarLTax", false, "0"},
    {"orders", "EmplID", false, "?"},
    {"orders", "NonTaxable", false, "0"},
    {"orders", "Misc2", false, "0"},
    {"orders", "Misc1", false, "0"},
    {"orders", "Freight", false, "0"},
    {"orders", "Restock", false, "0"},
    {"orders", "Supplies", false, "0"},
    {"orders", "Commission", false, "0"},
    {"orders", "WarSuppl", false, "COMPANY"},
    {"orders", "WarTotal", false, "0"},
    {"orders", "WarHaz", false, "0"},
    {"orders", "HazWaste", false, "0"},
    {"orders", "Total", false, "0"},
    {"invoices", "HazWaste", false, "0"},
    {"orders", "ptaxrate", false, "0"},
    {"orders", "ltaxrate", false, "0"},
};

// The work-orders set of seven rows. Like the customer set, it ends with a "DELETE" row, here on
// payments/ordernumber, and two of its rows have the flag set.
constexpr NullFieldRow kWOrders[] = {
    {"tasks", "taskdescription", false, "?"},
    {"parts", "partno", false, "?"},
    {"parts", "partdesc", false, "?"},
    {"parts", "PartBrand", false, "?"},
    {"orders", "custid", true, "?"},
    {"orders", "autoid", true, "?"},
    {"payments", "ordernumber", false, "DELETE"},
};

}  // namespace

// Returns a span over one of the arrays above. They are namespace-scope constexpr arrays with
// static storage, so the span stays valid after the call and may be kept. Its size is the array's
// row count, for example 23 for Kind::Gearloft and 7 for Kind::WOrders.
std::span<const NullFieldRow> NullFieldRows(Kind kind) {
  switch (kind) {
    case Kind::Gearloft:
      return kGearloft;
    case Kind::MgmtData:
      return kMgmtData;
    case Kind::ShopData:
      return kShopData;
    case Kind::WOrders:
      return kWOrders;
  }
  // Reached only for a value outside the four enumerators. The empty span then makes
  // KeepEmptiesIndexes do nothing.
  return {};
}

// The builder calls this after every table of the kind has been appended. It makes one
// KeepEmptiesIndex call per row, in row order, so the work-orders kind makes seven calls and the
// customer kind twenty-three.
void KeepEmptiesIndexes(engine::Database& db, Kind kind) {
  for (const NullFieldRow& row : NullFieldRows(kind))
    db.KeepEmptiesIndex(row.table, row.field);
}

}  // namespace glf::schema
