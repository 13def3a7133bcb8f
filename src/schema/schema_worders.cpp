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
    {"OrderNumber",     FieldType::Text,       9, kVariableField, Allowed},  // 1
    {"CustID",          FieldType::Text,       7, kVariableField, Allowed},  // 2
    {"AutoID",          FieldType::Text,       7, kVariableField, Allowed},  // 3
    {"EstWODate",       FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 4
    {"PromisedDate",    FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 5
    {"CompleteDate",    FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 6
    {"PaidDate",        FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 7
    {"WrittenBy",       FieldType::Text,      16, kVariableField, Allowed},  // 8
    {"Mileage",         FieldType::Text,       6, kVariableField, Allowed},  // 9
    {"Status",          FieldType::Text,       1, kVariableField, Allowed},  // 10
    {"RepairInst",      FieldType::Memo,       0, kVariableField, Allowed},  // 11
    {"Recommendations", FieldType::Memo,       0, kVariableField, Allowed},  // 12
    {"Statements",      FieldType::Memo,       0, kVariableField, Allowed},  // 13
    {"DiagScan",        FieldType::Memo,       0, kVariableField, Allowed},  // 14
    {"Discount",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 15
    {"DiscType",        FieldType::Text,       1, kVariableField, Allowed},  // 16
    {"EmplID",          FieldType::Text,      11, kVariableField, Allowed},  // 17
    {"Total",           FieldType::Single,     4, kFixedField,    NotApplicable},  // 18
    {"PartsTaxRate",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 19
    {"LaborTaxRate",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 20
    {"Archive",         FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 21
    {"Reference",       FieldType::Text,      24, kVariableField, Allowed},  // 22
};
// Orders' indexes, in creation order, which in every table of this file is also alphabetical by
// index name. Each field in a key carries a leading '+' or '-', and compound keys join fields with
// ';' (Stat is Status, then OrderNumber). Order is the only row in the whole file whose third
// column is true; Parts, Payments, Quotes, Subs and Tasks have the same -OrderNumber key with
// false there. Mileage above is Text 6, while the 32-bit template's Orders field at that position
// has size 7 (templates_test), so a seven-digit reading fits only there.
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
    {"OrderNumber",   FieldType::Text,       9, kVariableField, Allowed},  // 1
    {"TaskID",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 2
    {"PartNo",        FieldType::Text,      16, kVariableField, Allowed},  // 3
    {"PartDesc",      FieldType::Text,      24, kVariableField, Allowed},  // 4
    {"PartCondition", FieldType::Text,       1, kVariableField, Allowed},  // 5
    {"PartBrand",     FieldType::Text,      12, kVariableField, Allowed},  // 6
    {"Quantity",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"UnitPrice",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 8
    {"Cost",          FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"HazWaste",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 10
    {"Taxable",       FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 11
    {"SuppID",        FieldType::Text,       7, kVariableField, Allowed},  // 12
    {"NonInventory",  FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 13
    {"Archive",       FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 14
    {"SuggList",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 15
    {"HazWasteType",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 16
};
// Parts keys: Part and Task both end in +OrderNumber, so rows of one part number or one task are
// ordered by order number within it. TaskID is a Single here, as in Tasks and Subs, so the Task
// key compares numbers, not text.
constexpr IndexRow kPartsIndexes[] = {
    {"Order", "-OrderNumber", false},  // 1
    {"Part",  "+PartNo;+OrderNumber", false},  // 2
    {"Task",  "+TaskID;+OrderNumber", false},  // 3
};

// Payments: 8 fields, 1 indexes
constexpr FieldRow kPaymentsFields[] = {
    {"OrderNumber",  FieldType::Text,       9, kVariableField, Allowed},  // 1
    {"PayNum",       FieldType::Text,       1, kVariableField, Allowed},  // 2
    {"PaymentDate",  FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 3
    {"PayMethod",    FieldType::Text,       1, kVariableField, Allowed},  // 4
    {"PayAmount",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 5
    {"PayReference", FieldType::Text,      22, kVariableField, Allowed},  // 6
    {"PayStatus",    FieldType::Text,       1, kVariableField, Allowed},  // 7
    {"Archive",      FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 8
};
// Payments has only the descending OrderNumber key. PayStatus, which the Open Payments standard
// query filters on, and PaymentDate have no index, so such queries read the table through.
constexpr IndexRow kPaymentsIndexes[] = {
    {"Order", "-OrderNumber", false},  // 1
};

// Quotes: 10 fields, 1 indexes
constexpr FieldRow kQuotesFields[] = {
    {"OrderNumber", FieldType::Text,       9, kVariableField, Allowed},  // 1
    {"QuoteNum",    FieldType::Text,       1, kVariableField, Allowed},  // 2
    {"When",        FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 3
    {"Amount",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
    {"Auth",        FieldType::Text,      16, kVariableField, Allowed},  // 5
    {"Reason",      FieldType::Text,      32, kVariableField, Allowed},  // 6
    {"InPerson",    FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 7
    {"PhoneNum",    FieldType::Text,      18, kVariableField, Allowed},  // 8
    {"TotalTasks",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"Archive",     FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 10
};
// Quotes is keyed, like Payments, only by -OrderNumber. Several quotes of one order are told apart
// by the one-character QuoteNum, which no index covers.
constexpr IndexRow kQuotesIndexes[] = {
    {"Order", "-OrderNumber", false},  // 1
};

// Subs: 11 fields, 2 indexes
constexpr FieldRow kSubsFields[] = {
    {"OrderNumber",  FieldType::Text,       9, kVariableField, Allowed},  // 1
    {"SuppID",       FieldType::Text,       7, kVariableField, Allowed},  // 2
    {"Description",  FieldType::Text,      32, kVariableField, Allowed},  // 3
    {"Amount",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
    {"TaskID",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 5
    {"DetailedDesc", FieldType::Memo,       0, kVariableField, Allowed},  // 6
    {"ServiceNo",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"Status",       FieldType::Text,       1, kVariableField, Allowed},  // 8
    {"Cost",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"Archive",      FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 10
    {"Tax",          FieldType::Text,       1, kVariableField, Allowed},  // 11
};
// The second index is named SupID while its field is SuppID. Both strings go to the engine
// unchanged, so anything that opens this index by name must use SupID.
constexpr IndexRow kSubsIndexes[] = {
    {"Order", "-OrderNumber", false},  // 1
    {"SupID", "+SuppID", false},  // 2
};

// Surcharges: 8 fields, 1 indexes
constexpr FieldRow kSurchargesFields[] = {
    {"OrderNumber", FieldType::Text,       9, kVariableField, Allowed},  // 1
    {"Description", FieldType::Text,      18, kVariableField, Allowed},  // 2
    {"Amount",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 3
    {"SType",       FieldType::Text,       1, kVariableField, Allowed},  // 4
    {"Min",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 5
    {"Acctg",       FieldType::Text,       1, kVariableField, Allowed},  // 6
    {"Max",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"Archive",     FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 8
};
// Surcharges differs from the other tables here: its order key is named ByOrder and runs ascending
// (+OrderNumber), where the rest use Order with -OrderNumber.
constexpr IndexRow kSurchargesIndexes[] = {
    {"ByOrder", "+OrderNumber", false},  // 1
};

// Tasks: 17 fields, 5 indexes
constexpr FieldRow kTasksFields[] = {
    {"OrderNumber",     FieldType::Text,       9, kVariableField, Allowed},  // 1
    {"TaskID",          FieldType::Single,     4, kFixedField,    NotApplicable},  // 2
    {"TaskDescription", FieldType::Text,      32, kVariableField, Allowed},  // 3
    {"Status",          FieldType::Text,       1, kVariableField, Allowed},  // 4
    {"ServiceNo",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 5
    {"DetailedDesc",    FieldType::Memo,       0, kVariableField, Allowed},  // 6
    {"EstHours",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"ActHours",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 8
    {"Rate",            FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"Tech",            FieldType::Text,      12, kVariableField, Allowed},  // 10
    {"LaborTaxable",    FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 11
    {"PartGroup",       FieldType::Text,       1, kVariableField, Allowed},  // 12
    {"Warranty",        FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 13
    {"WarrSuppID",      FieldType::Text,       7, kVariableField, Allowed},  // 14
    {"Schedule",        FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 15
    {"Source",          FieldType::Text,       1, kVariableField, Allowed},  // 16
    {"Archive",         FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 17
};
// Mechanic keys the Tech field, a 12-character text, not the 11-character TechID of Techs or
// EmplID of Orders. Stat and Task repeat the Orders and Parts keys of the same names, each with
// +OrderNumber as the second field. Schedule, the only DateTime in Tasks, has no index.
constexpr IndexRow kTasksIndexes[] = {
    {"Mechanic", "+Tech", false},  // 1
    {"Order",    "-OrderNumber", false},  // 2
    {"Serv",     "+ServiceNo", false},  // 3
    {"Stat",     "+Status;+OrderNumber", false},  // 4
    {"Task",     "+TaskID;+OrderNumber", false},  // 5
};

// Techs: 5 fields, no index
constexpr FieldRow kTechsFields[] = {
    {"OrderNumber", FieldType::Text,       9, kVariableField, Allowed},  // 1
    {"TechID",      FieldType::Text,      11, kVariableField, Allowed},  // 2
    {"Task",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 3
    {"Hours",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
    {"Archive",     FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 5
};

// One row per table, in creation order (alphabetical here), each pairing a table name with its
// field and index arrays. Techs gets {} and so an empty index list. All eight tables have
// OrderNumber as Text 9 in first position. Every Text and Memo field in this file allows
// zero-length text, and every fixed-size field has NotApplicable.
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

// Returns a span over the namespace-scope constexpr array, so it stays valid for the whole run and
// nothing is copied. The extent comes from the array, so adding a row above needs no count changed
// in code.
std::span<const TableRow> WOrdersTables() { return kTables; }

}  // namespace glf::schema::detail
// clang-format on
