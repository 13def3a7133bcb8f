// Tables, fields and indexes of the work-orders database "w_orders.mdb" in its
// 16-bit structure, in creation order: 8 tables, 97 fields, 22 indexes.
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

// Orders: 22 fields, 9 indexes
constexpr FieldRow kOrdersFields[] = {
    {"OrderNumber",     FieldType::Text,       9, kVariableField, kAllowed},  // 1
    {"CustID",          FieldType::Text,       7, kVariableField, kAllowed},  // 2
    {"AutoID",          FieldType::Text,       7, kVariableField, kAllowed},  // 3
    {"EstWODate",       FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 4
    {"PromisedDate",    FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 5
    {"CompleteDate",    FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 6
    {"PaidDate",        FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 7
    {"WrittenBy",       FieldType::Text,      16, kVariableField, kAllowed},  // 8
    {"Mileage",         FieldType::Text,       6, kVariableField, kAllowed},  // 9
    {"Status",          FieldType::Text,       1, kVariableField, kAllowed},  // 10
    {"RepairInst",      FieldType::Memo,       0, kVariableField, kAllowed},  // 11
    {"Recommendations", FieldType::Memo,       0, kVariableField, kAllowed},  // 12
    {"Statements",      FieldType::Memo,       0, kVariableField, kAllowed},  // 13
    {"DiagScan",        FieldType::Memo,       0, kVariableField, kAllowed},  // 14
    {"Discount",        FieldType::Single,     4, kFixedField,    kNotApplicable},  // 15
    {"DiscType",        FieldType::Text,       1, kVariableField, kAllowed},  // 16
    {"EmplID",          FieldType::Text,      11, kVariableField, kAllowed},  // 17
    {"Total",           FieldType::Single,     4, kFixedField,    kNotApplicable},  // 18
    {"PartsTaxRate",    FieldType::Single,     4, kFixedField,    kNotApplicable},  // 19
    {"LaborTaxRate",    FieldType::Single,     4, kFixedField,    kNotApplicable},  // 20
    {"Archive",         FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 21
    {"Reference",       FieldType::Text,      24, kVariableField, kAllowed},  // 22
};
constexpr IndexRow kOrdersIndexes[] = {
    {"Auto",     "+AutoID", false},  // 1
    {"Cust",     "+CustID", false},  // 2
    {"Date",     "-EstWODate", false},  // 3
    {"Emp",      "+EmplID", false},  // 4
    {"Order",    "-OrderNumber", true},  // 5
    {"Paid",     "-PaidDate", false},  // 6
    {"Promised", "+PromisedDate", false},  // 7
    {"Stat",     "+Status;+OrderNumber", false},  // 8
    {"Writer",   "+WrittenBy", false},  // 9
};

// Parts: 16 fields, 3 indexes
constexpr FieldRow kPartsFields[] = {
    {"OrderNumber",   FieldType::Text,       9, kVariableField, kAllowed},  // 1
    {"TaskID",        FieldType::Single,     4, kFixedField,    kNotApplicable},  // 2
    {"PartNo",        FieldType::Text,      16, kVariableField, kAllowed},  // 3
    {"PartDesc",      FieldType::Text,      24, kVariableField, kAllowed},  // 4
    {"PartCondition", FieldType::Text,       1, kVariableField, kAllowed},  // 5
    {"PartBrand",     FieldType::Text,      12, kVariableField, kAllowed},  // 6
    {"Quantity",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 7
    {"UnitPrice",     FieldType::Single,     4, kFixedField,    kNotApplicable},  // 8
    {"Cost",          FieldType::Single,     4, kFixedField,    kNotApplicable},  // 9
    {"HazWaste",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 10
    {"Taxable",       FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 11
    {"SuppID",        FieldType::Text,       7, kVariableField, kAllowed},  // 12
    {"NonInventory",  FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 13
    {"Archive",       FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 14
    {"SuggList",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 15
    {"HazWasteType",  FieldType::Single,     4, kFixedField,    kNotApplicable},  // 16
};
constexpr IndexRow kPartsIndexes[] = {
    {"Order", "-OrderNumber", false},  // 1
    {"Part",  "+PartNo;+OrderNumber", false},  // 2
    {"Task",  "+TaskID;+OrderNumber", false},  // 3
};

// Payments: 8 fields, 1 indexes
constexpr FieldRow kPaymentsFields[] = {
    {"OrderNumber",  FieldType::Text,       9, kVariableField, kAllowed},  // 1
    {"PayNum",       FieldType::Text,       1, kVariableField, kAllowed},  // 2
    {"PaymentDate",  FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 3
    {"PayMethod",    FieldType::Text,       1, kVariableField, kAllowed},  // 4
    {"PayAmount",    FieldType::Single,     4, kFixedField,    kNotApplicable},  // 5
    {"PayReference", FieldType::Text,      22, kVariableField, kAllowed},  // 6
    {"PayStatus",    FieldType::Text,       1, kVariableField, kAllowed},  // 7
    {"Archive",      FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 8
};
constexpr IndexRow kPaymentsIndexes[] = {
    {"Order", "-OrderNumber", false},  // 1
};

// Quotes: 10 fields, 1 indexes
constexpr FieldRow kQuotesFields[] = {
    {"OrderNumber", FieldType::Text,       9, kVariableField, kAllowed},  // 1
    {"QuoteNum",    FieldType::Text,       1, kVariableField, kAllowed},  // 2
    {"When",        FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 3
    {"Amount",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 4
    {"Auth",        FieldType::Text,      16, kVariableField, kAllowed},  // 5
    {"Reason",      FieldType::Text,      32, kVariableField, kAllowed},  // 6
    {"InPerson",    FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 7
    {"PhoneNum",    FieldType::Text,      18, kVariableField, kAllowed},  // 8
    {"TotalTasks",  FieldType::Single,     4, kFixedField,    kNotApplicable},  // 9
    {"Archive",     FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 10
};
constexpr IndexRow kQuotesIndexes[] = {
    {"Order", "-OrderNumber", false},  // 1
};

// Subs: 11 fields, 2 indexes
constexpr FieldRow kSubsFields[] = {
    {"OrderNumber",  FieldType::Text,       9, kVariableField, kAllowed},  // 1
    {"SuppID",       FieldType::Text,       7, kVariableField, kAllowed},  // 2
    {"Description",  FieldType::Text,      32, kVariableField, kAllowed},  // 3
    {"Amount",       FieldType::Single,     4, kFixedField,    kNotApplicable},  // 4
    {"TaskID",       FieldType::Single,     4, kFixedField,    kNotApplicable},  // 5
    {"DetailedDesc", FieldType::Memo,       0, kVariableField, kAllowed},  // 6
    {"ServiceNo",    FieldType::Single,     4, kFixedField,    kNotApplicable},  // 7
    {"Status",       FieldType::Text,       1, kVariableField, kAllowed},  // 8
    {"Cost",         FieldType::Single,     4, kFixedField,    kNotApplicable},  // 9
    {"Archive",      FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 10
    {"Tax",          FieldType::Text,       1, kVariableField, kAllowed},  // 11
};
constexpr IndexRow kSubsIndexes[] = {
    {"Order", "-OrderNumber", false},  // 1
    {"SupID", "+SuppID", false},  // 2
};

// Surcharges: 8 fields, 1 indexes
constexpr FieldRow kSurchargesFields[] = {
    {"OrderNumber", FieldType::Text,       9, kVariableField, kAllowed},  // 1
    {"Description", FieldType::Text,      18, kVariableField, kAllowed},  // 2
    {"Amount",      FieldType::Single,     4, kFixedField,    kNotApplicable},  // 3
    {"SType",       FieldType::Text,       1, kVariableField, kAllowed},  // 4
    {"Min",         FieldType::Single,     4, kFixedField,    kNotApplicable},  // 5
    {"Acctg",       FieldType::Text,       1, kVariableField, kAllowed},  // 6
    {"Max",         FieldType::Single,     4, kFixedField,    kNotApplicable},  // 7
    {"Archive",     FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 8
};
constexpr IndexRow kSurchargesIndexes[] = {
    {"ByOrder", "+OrderNumber", false},  // 1
};

// Tasks: 17 fields, 5 indexes
constexpr FieldRow kTasksFields[] = {
    {"OrderNumber",     FieldType::Text,       9, kVariableField, kAllowed},  // 1
    {"TaskID",          FieldType::Single,     4, kFixedField,    kNotApplicable},  // 2
    {"TaskDescription", FieldType::Text,      32, kVariableField, kAllowed},  // 3
    {"Status",          FieldType::Text,       1, kVariableField, kAllowed},  // 4
    {"ServiceNo",       FieldType::Single,     4, kFixedField,    kNotApplicable},  // 5
    {"DetailedDesc",    FieldType::Memo,       0, kVariableField, kAllowed},  // 6
    {"EstHours",        FieldType::Single,     4, kFixedField,    kNotApplicable},  // 7
    {"ActHours",        FieldType::Single,     4, kFixedField,    kNotApplicable},  // 8
    {"Rate",            FieldType::Single,     4, kFixedField,    kNotApplicable},  // 9
    {"Tech",            FieldType::Text,      12, kVariableField, kAllowed},  // 10
    {"LaborTaxable",    FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 11
    {"PartGroup",       FieldType::Text,       1, kVariableField, kAllowed},  // 12
    {"Warranty",        FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 13
    {"WarrSuppID",      FieldType::Text,       7, kVariableField, kAllowed},  // 14
    {"Schedule",        FieldType::DateTime,   8, kFixedField,    kNotApplicable},  // 15
    {"Source",          FieldType::Text,       1, kVariableField, kAllowed},  // 16
    {"Archive",         FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 17
};
constexpr IndexRow kTasksIndexes[] = {
    {"Mechanic", "+Tech", false},  // 1
    {"Order",    "-OrderNumber", false},  // 2
    {"Serv",     "+ServiceNo", false},  // 3
    {"Stat",     "+Status;+OrderNumber", false},  // 4
    {"Task",     "+TaskID;+OrderNumber", false},  // 5
};

// Techs: 5 fields, no index
constexpr FieldRow kTechsFields[] = {
    {"OrderNumber", FieldType::Text,       9, kVariableField, kAllowed},  // 1
    {"TechID",      FieldType::Text,      11, kVariableField, kAllowed},  // 2
    {"Task",        FieldType::Single,     4, kFixedField,    kNotApplicable},  // 3
    {"Hours",       FieldType::Single,     4, kFixedField,    kNotApplicable},  // 4
    {"Archive",     FieldType::Boolean,    1, kFixedField,    kNotApplicable},  // 5
};

constexpr TableRow kTables[] = {
    {"Orders", kOrdersFields, kOrdersIndexes},
    {"Parts", kPartsFields, kPartsIndexes},
    {"Payments", kPaymentsFields, kPaymentsIndexes},
    {"Quotes", kQuotesFields, kQuotesIndexes},
    {"Subs", kSubsFields, kSubsIndexes},
    {"Surcharges", kSurchargesFields, kSurchargesIndexes},
    {"Tasks", kTasksFields, kTasksIndexes},
    {"Techs", kTechsFields, {}},
};

}  // namespace

std::span<const TableRow> WOrdersTables() { return kTables; }

}  // namespace glf::schema::detail
// clang-format on
