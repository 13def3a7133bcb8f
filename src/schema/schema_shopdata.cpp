// Tables, fields and indexes of the inventory database "shopdata.mdb" in its
// 16-bit structure, in creation order: 12 tables, 129 fields, 24 indexes.
// Columns: name, type, size, attributes, zero-length text rule; index
// field lists are passed to the engine exactly as written here.
// clang-format off
#include "schema/schema_data.h"

namespace glf::schema::detail {
namespace {

using engine::FieldType;
using engine::kFixedField;
using engine::kVariableField;
using enum ZeroLength;

// Category: 2 fields, 2 indexes
constexpr FieldRow kCategoryFields[] = {
    {"Name", FieldType::Text,      20, kVariableField, Allowed},  // 1
    {"Cat",  FieldType::Text,       4, kVariableField, Allowed},  // 2
};
// Two indexes, one per field, each named after the field it sorts. The third member of every
// IndexRow is the primary flag, and it is false on both, so Category gets no primary index. In
// each index array of this file the rows run in case-insensitive alphabetical order of index name.
// The tests read indexes by position, so inserting a row shifts every later one.
constexpr IndexRow kCategoryIndexes[] = {
    {"Cat",  "+Cat", false},  // 1
    {"Name", "+Name", false},  // 2
};

// CrossRef: 3 fields, no index
constexpr FieldRow kCrossRefFields[] = {
    {"RegID",  FieldType::Text,       8, kVariableField, Allowed},  // 1
    {"TaskID", FieldType::Single,     4, kFixedField,    NotApplicable},  // 2
    {"PartNo", FieldType::Text,      16, kVariableField, Allowed},  // 3
};

// Discount: 4 fields, 1 indexes
constexpr FieldRow kDiscountFields[] = {
    {"DiscID",   FieldType::Single,     4, kFixedField,    NotApplicable},  // 1
    {"DiscDesc", FieldType::Text,      16, kVariableField, Allowed},  // 2
    {"DiscType", FieldType::Text,       1, kVariableField, Allowed},  // 3
    {"Discount", FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
};
// The only Discount index is the primary one, on DiscID alone. ExpectSummary in the tests requires
// exactly this name as the table's primary and allows at most one flagged index per table, so a
// second true here fails.
constexpr IndexRow kDiscountIndexes[] = {
    {"ID", "+DiscID", true},  // 1
};

// Inventory: 47 fields, 9 indexes
constexpr FieldRow kInventoryFields[] = {
    {"InvBrand",         FieldType::Text,      12, kVariableField, Allowed},  // 1
    {"InvCondition",     FieldType::Text,       1, kVariableField, Allowed},  // 2
    {"InvPartNo",        FieldType::Text,      16, kVariableField, Allowed},  // 3
    {"InvPartDesc",      FieldType::Text,      24, kVariableField, Allowed},  // 4
    {"InvGroup",         FieldType::Text,       4, kVariableField, Allowed},  // 5
    {"InvApplicability", FieldType::Text,      64, kVariableField, Allowed},  // 6
    {"InvAvgCost",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"InvLastCost",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 8
    {"InvPrice",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"InvPriceW",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 10
    {"InvPriceC",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 11
    {"InvPriceS",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 12
    {"InvStock",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 13
    {"InvOrdered",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 14
    {"InvMinLevel",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 15
    {"InvOrderLevel",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 16
    {"InvJanSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 17
    {"InvFebSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 18
    {"InvMarSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 19
    {"InvAprSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 20
    {"InvMaySales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 21
    {"InvJunSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 22
    {"InvJulSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 23
    {"InvAugSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 24
    {"InvSepSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 25
    {"InvOctSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 26
    {"InvNovSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 27
    {"InvDecSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 28
    {"InvAvgSales",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 29
    {"SuppID",           FieldType::Text,       7, kVariableField, Allowed},  // 30
    {"HazWaste",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 31
    {"Taxable",          FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 32
    {"InvOrderDate",     FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 33
    {"InvMemo",          FieldType::Memo,       0, kVariableField, Allowed},  // 34
    {"InvSuggList",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 35
    {"InvXRef1",         FieldType::Text,      16, kVariableField, Allowed},  // 36
    {"InvXRef2",         FieldType::Text,      16, kVariableField, Allowed},  // 37
    {"InvXRef3",         FieldType::Text,      16, kVariableField, Allowed},  // 38
    {"InvXRef4",         FieldType::Text,      16, kVariableField, Allowed},  // 39
    {"InvXRef5",         FieldType::Text,      16, kVariableField, Allowed},  // 40
    {"OrderRef",         FieldType::Memo,       0, kVariableField, Allowed},  // 41
    {"CoreCharge",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 42
    {"MatrixID",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 43
    {"Cat",              FieldType::Text,       4, kVariableField, Allowed},  // 44
    {"Result",           FieldType::Integer,    2, kFixedField,    NotApplicable},  // 45
    {"Result1",          FieldType::Single,     4, kFixedField,    NotApplicable},  // 46
    {"Result2",          FieldType::Currency,   8, kFixedField,    NotApplicable},  // 47
};
// Entries in an index field list are separated by ';' and each starts with '+' or '-' for its sort
// direction. So "PartGroups" orders by InvGroup, then InvBrand, then InvPartNo, all ascending.
// "PartCost" puts the highest InvLastCost first and breaks ties by ascending part number, and
// "OrderDate" lists the latest InvOrderDate first. PartNumber is the only primary index of the
// nine. Every name after a sign must be a field of kInventoryFields, which the
// IndexFieldListsNameFieldsOfTheirTable test checks for both structures.
constexpr IndexRow kInventoryIndexes[] = {
    {"OrderDate",      "-InvOrderDate", false},  // 1
    {"PartBrands",     "+InvBrand;+InvPartNo", false},  // 2
    {"PartCost",       "-InvLastCost;+InvPartNo", false},  // 3
    {"PartDesc",       "+InvPartDesc", false},  // 4
    {"PartGroups",     "+InvGroup;+InvBrand;+InvPartNo", false},  // 5
    {"PartNumber",     "+InvPartNo", true},  // 6
    {"PartsAvailable", "-InvStock;+InvPartNo", false},  // 7
    {"PartsOnOrder",   "-InvOrdered;+InvPartNo", false},  // 8
    {"PartSupplier",   "+SuppID", false},  // 9
};

// Matrix: 2 fields, 1 indexes
constexpr FieldRow kMatrixFields[] = {
    {"MatrixID",    FieldType::Integer,    2, kFixedField,    NotApplicable},  // 1
    {"Description", FieldType::Text,      24, kVariableField, Allowed},  // 2
};
// A single index on MatrixID with the primary flag false, so Matrix has no primary index and the
// tests' summary expects "" as its primary.
constexpr IndexRow kMatrixIndexes[] = {
    {"ID", "+MatrixID", false},  // 1
};

// Orders: 7 fields, no index
constexpr FieldRow kOrdersFields[] = {
    {"PartNo",    FieldType::Text,      16, kVariableField, Allowed},  // 1
    {"PartDesc",  FieldType::Text,      24, kVariableField, Allowed},  // 2
    {"SuppID",    FieldType::Text,       7, kVariableField, Allowed},  // 3
    {"Cost",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
    {"OrderDate", FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 5
    {"Quantity",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 6
    {"OrderRef",  FieldType::Memo,       0, kVariableField, Allowed},  // 7
};

// Parts: 6 fields, 2 indexes
constexpr FieldRow kPartsFields[] = {
    {"TaskID",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 1
    {"PartNo",    FieldType::Text,      16, kVariableField, Allowed},  // 2
    {"Quantity",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 3
    {"Taxable",   FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 4
    {"SuppID",    FieldType::Text,       7, kVariableField, Allowed},  // 5
    {"PartOrder", FieldType::Integer,    2, kFixedField,    NotApplicable},  // 6
};
// Two single-field ascending indexes on TaskID and PartNo. The primary flag is false on both, so
// no primary index is created for Parts.
constexpr IndexRow kPartsIndexes[] = {
    {"ID",   "+TaskID", false},  // 1
    {"Part", "+PartNo", false},  // 2
};

// Pricing: 5 fields, 3 indexes
constexpr FieldRow kPricingFields[] = {
    {"MatrixID",  FieldType::Integer,    2, kFixedField,    NotApplicable},  // 1
    {"CType",     FieldType::Text,       1, kVariableField, Allowed},  // 2
    {"PLevel",    FieldType::Integer,    2, kFixedField,    NotApplicable},  // 3
    {"Threshold", FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
    {"Margin",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 5
};
// Three single-field ascending indexes, on CType, MatrixID and PLevel, none of them primary. The
// index named "ID" covers MatrixID; the field list, not the index name, is what must match a
// field.
constexpr IndexRow kPricingIndexes[] = {
    {"CType", "+CType", false},  // 1
    {"ID",    "+MatrixID", false},  // 2
    {"Level", "+PLevel", false},  // 3
};

// Supplier: 13 fields, 4 indexes
constexpr FieldRow kSupplierFields[] = {
    {"SupplierName", FieldType::Text,      26, kVariableField, Allowed},  // 1
    {"SuppID",       FieldType::Text,       7, kVariableField, Allowed},  // 2
    {"Address1",     FieldType::Text,      32, kVariableField, Allowed},  // 3
    {"Address2",     FieldType::Text,      16, kVariableField, Allowed},  // 4
    {"City",         FieldType::Text,      16, kVariableField, Allowed},  // 5
    {"State",        FieldType::Text,       2, kVariableField, Allowed},  // 6
    {"Zip",          FieldType::Text,      10, kVariableField, Allowed},  // 7
    {"Phone",        FieldType::Text,      18, kVariableField, Allowed},  // 8
    {"Contact",      FieldType::Text,      16, kVariableField, Allowed},  // 9
    {"FAX",          FieldType::Text,      12, kVariableField, Allowed},  // 10
    {"Comments",     FieldType::Memo,       0, kVariableField, Allowed},  // 11
    {"AcctNo",       FieldType::Text,      16, kVariableField, Allowed},  // 12
    {"CustID",       FieldType::Text,       7, kVariableField, Allowed},  // 13
};
// SupCity and SupZip add SupplierName after City or Zip, so suppliers in the same city or postal
// code come out sorted by name. SupID is the primary index. Its name differs from the field SuppID
// it covers, and only the field list has to name an existing field.
constexpr IndexRow kSupplierIndexes[] = {
    {"Name",    "+SupplierName", false},  // 1
    {"SupCity", "+City;+SupplierName", false},  // 2
    {"SupID",   "+SuppID", true},  // 3
    {"SupZip",  "+Zip;+SupplierName", false},  // 4
};

// Tasks: 13 fields, 2 indexes
constexpr FieldRow kTasksFields[] = {
    {"TaskID",            FieldType::Single,     4, kFixedField,    NotApplicable},  // 1
    {"TaskDescription",   FieldType::Text,      32, kVariableField, Allowed},  // 2
    {"TaskApplicability", FieldType::Text,      64, kVariableField, Allowed},  // 3
    {"ServiceNo",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
    {"DetailedDesc",      FieldType::Memo,       0, kVariableField, Allowed},  // 5
    {"EstHours",          FieldType::Single,     4, kFixedField,    NotApplicable},  // 6
    {"Rate",              FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"LaborTaxable",      FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 8
    {"PartGroup",         FieldType::Text,       1, kVariableField, Allowed},  // 9
    {"FlatRate",          FieldType::Single,     4, kFixedField,    NotApplicable},  // 10
    {"VendID",            FieldType::Text,       7, kVariableField, Allowed},  // 11
    {"Specific",          FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 12
    {"LinkID",            FieldType::Single,     0, kFixedField,    NotApplicable},  // 13
};
// ID on TaskID is the primary index, and the spot checks rely on its position as the first row.
// Serv sorts by ServiceNo and is not primary.
constexpr IndexRow kTasksIndexes[] = {
    {"ID",   "+TaskID", true},  // 1
    {"Serv", "+ServiceNo", false},  // 2
};

// Cores: 12 fields, no index
constexpr FieldRow kCoresFields[] = {
    {"WDate",            FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 1
    {"CoreID",           FieldType::Text,      16, kVariableField, NotSet},  // 2
    {"CoreNumber",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 3
    {"CoreDesc",         FieldType::Text,      24, kVariableField, Allowed},  // 4
    {"Location",         FieldType::Text,      12, kVariableField, NotSet},  // 5
    {"CustID",           FieldType::Text,       7, kVariableField, NotSet},  // 6
    {"Cost",             FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"SuppID",           FieldType::Text,       7, kVariableField, NotSet},  // 8
    {"OrderNumber",      FieldType::Text,       9, kVariableField, NotSet},  // 9
    {"DateSLDINSTL",     FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 10
    {"DateReturned",     FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 11
    {"CondPartReturned", FieldType::Text,      10, kVariableField, NotSet},  // 12
};

// Surcharges: 15 fields, no index
constexpr FieldRow kSurchargesFields[] = {
    {"SurID",       FieldType::Integer,    0, kFixedField,    NotApplicable},  // 1
    {"Description", FieldType::Text,      18, kVariableField, Allowed},  // 2
    {"Amount",      FieldType::Single,     0, kVariableField, NotApplicable},  // 3
    {"Fixed",       FieldType::Boolean,    0, kVariableField, NotApplicable},  // 4
    {"Labor",       FieldType::Boolean,    0, kVariableField, NotApplicable},  // 5
    {"Parts",       FieldType::Boolean,    0, kVariableField, NotApplicable},  // 6
    {"Sublet",      FieldType::Boolean,    0, kVariableField, NotApplicable},  // 7
    {"Surcharge",   FieldType::Boolean,    0, kVariableField, NotApplicable},  // 8
    {"Min",         FieldType::Single,     0, kVariableField, NotApplicable},  // 9
    {"Max",         FieldType::Single,     0, kFixedField,    NotApplicable},  // 10
    {"Acctg",       FieldType::Text,       2, kFixedField,    Allowed},  // 11
    {"Taxable",     FieldType::Boolean,    0, kVariableField, NotApplicable},  // 12
    {"WorkOrders",  FieldType::Boolean,    0, kVariableField, NotApplicable},  // 13
    {"Counters",    FieldType::Boolean,    0, kVariableField, NotApplicable},  // 14
    {"sType",       FieldType::Text,       1, kFixedField,    Allowed},  // 15
};

// Rows are in creation order, and the order matters. The tests compare tables by position, and the
// template structure must keep each of them at the same position. Tables without indexes pass {}
// for the index list, which gives an empty list. Cores is the only table whose text fields use
// NotSet, which refuses zero-length strings. The OnlyTheListedTextFieldsRefuseZeroLength test
// expects exactly its six. The template test lists no resized fields and no added tables for this
// database, so its template structure must match these rows field for field.
constexpr TableRow kTables[] = {
    {"Category", kCategoryFields, kCategoryIndexes},
    {"CrossRef", kCrossRefFields, {}},
    {"Discount", kDiscountFields, kDiscountIndexes},
    {"Inventory", kInventoryFields, kInventoryIndexes},
    {"Matrix", kMatrixFields, kMatrixIndexes},
    {"Orders", kOrdersFields, {}},
    {"Parts", kPartsFields, kPartsIndexes},
    {"Pricing", kPricingFields, kPricingIndexes},
    {"Supplier", kSupplierFields, kSupplierIndexes},
    {"Tasks", kTasksFields, kTasksIndexes},
    {"Cores", kCoresFields, {}},
    {"Surcharges", kSurchargesFields, {}},
};

}  // namespace

// The returned span views kTables, a namespace-scope constexpr array with static storage duration.
// No rows are copied, and the span stays valid for the whole run of the program.
std::span<const TableRow> ShopDataTables() { return kTables; }

}  // namespace glf::schema::detail
// clang-format on
