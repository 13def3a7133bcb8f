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
    {"Name", FieldType::Text,      20, kVariableField, kAllowed},  // 1
    {"Cat",  FieldType::Text,       4, kVariableField, kAllowed},  // 2
};
constexpr IndexRow kCategoryIndexes[] = {
    {"Cat",  "+Cat", false},  // 1
    {"Name", "+Name", false},  // 2
};

// CrossRef: 3 fields, no index
constexpr FieldRow kCrossRefFields[] = {
    {"RegID",  FieldType::Text,       8, kVariableField, kAllowed},  // 1
    {"TaskID", FieldType::Single,     4, kFixedField,    kNotApplicable},  // 2
    {"PartNo", FieldType::Text,      16, kVariableField, kAllowed},  // 3
};

// Discount: 4 fields, 1 indexes
constexpr FieldRow kDiscountFields[] = {
    {"DiscID",   FieldType::Single,     4, kFixedField,    kNotApplicable},  // 1
    {"DiscDesc", FieldType::Text,      16, kVariableField, kAllowed},  // 2
    {"DiscType", FieldType::Text,       1, kVariableField, kAllowed},  // 3
    {"Discount", FieldType::Single,     4, kFixedField,    kNotApplicable},  // 4
};
constexpr IndexRow kDiscountIndexes[] = {
    {"ID", "+DiscID", true},  // 1
};

// Inventory: 47 fields, 9 indexes
constexpr FieldRow kInventoryFields[] = {
    {"InvBrand",         FieldType::Text,      12, kVariableField, kAllowed},  // 1
    {"InvCondition",     FieldType::Text,       1, kVariableField, kAllowed},  // 2
    {"InvPartNo",        FieldType::Text,      16, kVariableField, kAllowed},  // 3
    {"InvPartDesc",      FieldType::Text,      24, kVariableField, kAllowed},  // 4
    {"InvGroup",         FieldType::Text,       4, kVariableField, kAllowed},  // 5
    {"InvApplicability", FieldType::Text,      64, kVariableField, kAllowed},  // 6
    {"InvAvgCost",       FieldType::Single,     4, kFixedField,    kNotApplicable},  // 7
    {"InvLastCost",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 8
    {"InvPrice",         FieldType::Single,     4, kFixedField,    kNotApplicable},  // 9
    {"InvPriceW",        FieldType::Single,     4, kFixedField,    kNotApplicable},  // 10
    {"InvPriceC",        FieldType::Single,     4, kFixedField,    kNotApplicable},  // 11
    {"InvPriceS",        FieldType::Single,     4, kFixedField,    kNotApplicable},  // 12
    {"InvStock",         FieldType::Single,     4, kFixedField,    kNotApplicable},  // 13
    {"InvOrdered",       FieldType::Single,     4, kFixedField,    kNotApplicable},  // 14
    {"InvMinLevel",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 15
    {"InvOrderLevel",    FieldType::Single,     4, kFixedField,    kNotApplicable},  // 16
    {"InvJanSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 17
    {"InvFebSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 18
    {"InvMarSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 19
    {"InvAprSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 20
    {"InvMaySales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 21
    {"InvJunSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 22
    {"InvJulSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 23
    {"InvAugSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 24
    {"InvSepSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 25
    {"InvOctSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 26
    {"InvNovSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 27
    {"InvDecSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 28
    {"InvAvgSales",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 29
    {"SuppID",           FieldType::Text,       7, kVariableField, kAllowed},  // 30
    {"HazWaste",         FieldType::Single,     4, kFixedField,    kNotApplicable},  // 31
    {"Taxable",          FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 32
    {"InvOrderDate",     FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 33
    {"InvMemo",          FieldType::Memo,       0, kVariableField, kAllowed},  // 34
    {"InvSuggList",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 35
    {"InvXRef1",         FieldType::Text,      16, kVariableField, kAllowed},  // 36
    {"InvXRef2",         FieldType::Text,      16, kVariableField, kAllowed},  // 37
    {"InvXRef3",         FieldType::Text,      16, kVariableField, kAllowed},  // 38
    {"InvXRef4",         FieldType::Text,      16, kVariableField, kAllowed},  // 39
    {"InvXRef5",         FieldType::Text,      16, kVariableField, kAllowed},  // 40
    {"OrderRef",         FieldType::Memo,       0, kVariableField, kAllowed},  // 41
    {"CoreCharge",       FieldType::Single,     4, kFixedField,    kNotApplicable},  // 42
    {"MatrixID",         FieldType::Single,     4, kFixedField,    kNotApplicable},  // 43
    {"Cat",              FieldType::Text,       4, kVariableField, kAllowed},  // 44
    {"Result",           FieldType::Integer,    2, kFixedField,    kNotApplicable},  // 45
    {"Result1",          FieldType::Single,     4, kFixedField,    kNotApplicable},  // 46
    {"Result2",          FieldType::Currency,   8, kFixedField,    kNotApplicable},  // 47
};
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
    {"MatrixID",    FieldType::Integer,    2, kFixedField,    kNotApplicable},  // 1
    {"Description", FieldType::Text,      24, kVariableField, kAllowed},  // 2
};
constexpr IndexRow kMatrixIndexes[] = {
    {"ID", "+MatrixID", false},  // 1
};

// Orders: 7 fields, no index
constexpr FieldRow kOrdersFields[] = {
    {"PartNo",    FieldType::Text,      16, kVariableField, kAllowed},  // 1
    {"PartDesc",  FieldType::Text,      24, kVariableField, kAllowed},  // 2
    {"SuppID",    FieldType::Text,       7, kVariableField, kAllowed},  // 3
    {"Cost",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 4
    {"OrderDate", FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 5
    {"Quantity",  FieldType::Single,     4, kFixedField,    kNotApplicable},  // 6
    {"OrderRef",  FieldType::Memo,       0, kVariableField, kAllowed},  // 7
};

// Parts: 6 fields, 2 indexes
constexpr FieldRow kPartsFields[] = {
    {"TaskID",    FieldType::Single,     4, kFixedField,    kNotApplicable},  // 1
    {"PartNo",    FieldType::Text,      16, kVariableField, kAllowed},  // 2
    {"Quantity",  FieldType::Single,     4, kFixedField,    kNotApplicable},  // 3
    {"Taxable",   FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 4
    {"SuppID",    FieldType::Text,       7, kVariableField, kAllowed},  // 5
    {"PartOrder", FieldType::Integer,    2, kFixedField,    kNotApplicable},  // 6
};
constexpr IndexRow kPartsIndexes[] = {
    {"ID",   "+TaskID", false},  // 1
    {"Part", "+PartNo", false},  // 2
};

// Pricing: 5 fields, 3 indexes
constexpr FieldRow kPricingFields[] = {
    {"MatrixID",  FieldType::Integer,    2, kFixedField,    kNotApplicable},  // 1
    {"CType",     FieldType::Text,       1, kVariableField, kAllowed},  // 2
    {"PLevel",    FieldType::Integer,    2, kFixedField,    kNotApplicable},  // 3
    {"Threshold", FieldType::Single,     4, kFixedField,    kNotApplicable},  // 4
    {"Margin",    FieldType::Single,     4, kFixedField,    kNotApplicable},  // 5
};
constexpr IndexRow kPricingIndexes[] = {
    {"CType", "+CType", false},  // 1
    {"ID",    "+MatrixID", false},  // 2
    {"Level", "+PLevel", false},  // 3
};

// Supplier: 13 fields, 4 indexes
constexpr FieldRow kSupplierFields[] = {
    {"SupplierName", FieldType::Text,      26, kVariableField, kAllowed},  // 1
    {"SuppID",       FieldType::Text,       7, kVariableField, kAllowed},  // 2
    {"Address1",     FieldType::Text,      32, kVariableField, kAllowed},  // 3
    {"Address2",     FieldType::Text,      16, kVariableField, kAllowed},  // 4
    {"City",         FieldType::Text,      16, kVariableField, kAllowed},  // 5
    {"State",        FieldType::Text,       2, kVariableField, kAllowed},  // 6
    {"Zip",          FieldType::Text,      10, kVariableField, kAllowed},  // 7
    {"Phone",        FieldType::Text,      18, kVariableField, kAllowed},  // 8
    {"Contact",      FieldType::Text,      16, kVariableField, kAllowed},  // 9
    {"FAX",          FieldType::Text,      12, kVariableField, kAllowed},  // 10
    {"Comments",     FieldType::Memo,       0, kVariableField, kAllowed},  // 11
    {"AcctNo",       FieldType::Text,      16, kVariableField, kAllowed},  // 12
    {"CustID",       FieldType::Text,       7, kVariableField, kAllowed},  // 13
};
constexpr IndexRow kSupplierIndexes[] = {
    {"Name",    "+SupplierName", false},  // 1
    {"SupCity", "+City;+SupplierName", false},  // 2
    {"SupID",   "+SuppID", true},  // 3
    {"SupZip",  "+Zip;+SupplierName", false},  // 4
};

// Tasks: 13 fields, 2 indexes
constexpr FieldRow kTasksFields[] = {
    {"TaskID",            FieldType::Single,     4, kFixedField,    kNotApplicable},  // 1
    {"TaskDescription",   FieldType::Text,      32, kVariableField, kAllowed},  // 2
    {"TaskApplicability", FieldType::Text,      64, kVariableField, kAllowed},  // 3
    {"ServiceNo",         FieldType::Single,     4, kFixedField,    kNotApplicable},  // 4
    {"DetailedDesc",      FieldType::Memo,       0, kVariableField, kAllowed},  // 5
    {"EstHours",          FieldType::Single,     4, kFixedField,    kNotApplicable},  // 6
    {"Rate",              FieldType::Single,     4, kFixedField,    kNotApplicable},  // 7
    {"LaborTaxable",      FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 8
    {"PartGroup",         FieldType::Text,       1, kVariableField, kAllowed},  // 9
    {"FlatRate",          FieldType::Single,     4, kFixedField,    kNotApplicable},  // 10
    {"VendID",            FieldType::Text,       7, kVariableField, kAllowed},  // 11
    {"Specific",          FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 12
    {"LinkID",            FieldType::Single,     0, kFixedField,    kNotApplicable},  // 13
};
constexpr IndexRow kTasksIndexes[] = {
    {"ID",   "+TaskID", true},  // 1
    {"Serv", "+ServiceNo", false},  // 2
};

// Cores: 12 fields, no index
constexpr FieldRow kCoresFields[] = {
    {"WDate",            FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 1
    {"CoreID",           FieldType::Text,      16, kVariableField, kNotSet},  // 2
    {"CoreNumber",       FieldType::Single,     4, kFixedField,    kNotApplicable},  // 3
    {"CoreDesc",         FieldType::Text,      24, kVariableField, kAllowed},  // 4
    {"Location",         FieldType::Text,      12, kVariableField, kNotSet},  // 5
    {"CustID",           FieldType::Text,       7, kVariableField, kNotSet},  // 6
    {"Cost",             FieldType::Single,     4, kFixedField,    kNotApplicable},  // 7
    {"SuppID",           FieldType::Text,       7, kVariableField, kNotSet},  // 8
    {"OrderNumber",      FieldType::Text,       9, kVariableField, kNotSet},  // 9
    {"DateSLDINSTL",     FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 10
    {"DateReturned",     FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 11
    {"CondPartReturned", FieldType::Text,      10, kVariableField, kNotSet},  // 12
};

// Surcharges: 15 fields, no index
constexpr FieldRow kSurchargesFields[] = {
    {"SurID",       FieldType::Integer,    0, kFixedField,    kNotApplicable},  // 1
    {"Description", FieldType::Text,      18, kVariableField, kAllowed},  // 2
    {"Amount",      FieldType::Single,     0, kVariableField, kNotApplicable},  // 3
    {"Fixed",       FieldType::Boolean,    0, kVariableField, kNotApplicable},  // 4
    {"Labor",       FieldType::Boolean,    0, kVariableField, kNotApplicable},  // 5
    {"Parts",       FieldType::Boolean,    0, kVariableField, kNotApplicable},  // 6
    {"Sublet",      FieldType::Boolean,    0, kVariableField, kNotApplicable},  // 7
    {"Surcharge",   FieldType::Boolean,    0, kVariableField, kNotApplicable},  // 8
    {"Min",         FieldType::Single,     0, kVariableField, kNotApplicable},  // 9
    {"Max",         FieldType::Single,     0, kFixedField,    kNotApplicable},  // 10
    {"Acctg",       FieldType::Text,       2, kFixedField,    kAllowed},  // 11
    {"Taxable",     FieldType::Boolean,    0, kVariableField, kNotApplicable},  // 12
    {"WorkOrders",  FieldType::Boolean,    0, kVariableField, kNotApplicable},  // 13
    {"Counters",    FieldType::Boolean,    0, kVariableField, kNotApplicable},  // 14
    {"sType",       FieldType::Text,       1, kFixedField,    kAllowed},  // 15
};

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

std::span<const TableRow> ShopDataTables() { return kTables; }

}  // namespace glf::schema::detail
// clang-format on
