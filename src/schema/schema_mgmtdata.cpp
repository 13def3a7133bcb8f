// Tables, fields and indexes of the management database "mgmtdata.mdb" in its
// 16-bit structure, in creation order: 9 tables, 162 fields, 32 indexes.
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

// Allocations: 5 fields, 2 indexes
constexpr FieldRow kAllocationsFields[] = {
    {"PmtDate",     FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 1
    {"PayID",       FieldType::Long,       4, kFixedField,    NotApplicable},  // 2
    {"OrderNumber", FieldType::Text,       9, kVariableField, Allowed},  // 3
    {"Amount",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
    {"CustID",      FieldType::Text,       7, kVariableField, NotSet},  // 5
};
// Allocations has two plain indexes and no primary one. ByPID is on PayID, a Long of size 4 with
// the same name, type and size as PayID in Payments. ByWON is on OrderNumber, the Text size-9
// column that recurs across these tables. CustID is the only field in this file with the NotSet
// zero-length rule; every other Text field here uses Allowed.
constexpr IndexRow kAllocationsIndexes[] = {
    {"ByPID", "+PayID", false},  // 1
    {"ByWON", "+OrderNumber", false},  // 2
};

// ARBillings: 15 fields, 5 indexes
constexpr FieldRow kARBillingsFields[] = {
    {"WDate",    FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 1
    {"LDate",    FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 2
    {"TDate",    FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 3
    {"SDate",    FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 4
    {"CustID",   FieldType::Text,       7, kVariableField, Allowed},  // 5
    {"Charges",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 6
    {"Payments", FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"Interest", FieldType::Single,     4, kFixedField,    NotApplicable},  // 8
    {"Fees",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"Balance",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 10
    {"Days30",   FieldType::Single,     4, kFixedField,    NotApplicable},  // 11
    {"Days60",   FieldType::Single,     4, kFixedField,    NotApplicable},  // 12
    {"Days90",   FieldType::Single,     4, kFixedField,    NotApplicable},  // 13
    {"Days120",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 14
    {"ICode",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 15
};
// Five single-field indexes, none primary. Each of the four date indexes is named by the first
// letter of its date field; L, for example, is on LDate. The rows sit in name order, Customer, L,
// S, T, W, which differs from the WDate, LDate, TDate, SDate order in which the fields are
// declared. The ten Single columns, from Charges through ICode, have no index.
constexpr IndexRow kARBillingsIndexes[] = {
    {"Customer", "+CustID", false},  // 1
    {"L",        "+LDate", false},  // 2
    {"S",        "+SDate", false},  // 3
    {"T",        "+TDate", false},  // 4
    {"W",        "+WDate", false},  // 5
};

// Inventory: 13 fields, 3 indexes
constexpr FieldRow kInventoryFields[] = {
    {"WDate",        FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 1
    {"PartNumber",   FieldType::Text,      16, kVariableField, Allowed},  // 2
    {"OrderNumber",  FieldType::Text,       9, kVariableField, Allowed},  // 3
    {"Cost",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
    {"Price",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 5
    {"Quan",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 6
    {"SpecialOrder", FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 7
    {"QuanUsed",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 8
    {"SuppID",       FieldType::Text,       7, kVariableField, Allowed},  // 9
    {"Desc",         FieldType::Text,      24, kVariableField, Allowed},  // 10
    {"Ref",          FieldType::Text,      16, kVariableField, Allowed},  // 11
    {"CashPay",      FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 12
    {"EmplID",       FieldType::Text,      11, kVariableField, Allowed},  // 13
};
// Inventory is indexed three ways, on OrderNumber, PartNumber and WDate, and none of these carries
// the primary flag. PartNumber is Text of size 16. Desc is Text of size 24, the same as Desc in
// Invoices and Orders. SuppID and EmplID have no index here, although Invoices, Orders and
// Services index their EmplID.
constexpr IndexRow kInventoryIndexes[] = {
    {"Order", "+OrderNumber", false},  // 1
    {"Part",  "+PartNumber", false},  // 2
    {"When",  "+WDate", false},  // 3
};

// Invoices: 24 fields, 4 indexes
constexpr FieldRow kInvoicesFields[] = {
    {"WDate",         FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 1
    {"IDate",         FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 2
    {"InvoiceNumber", FieldType::Text,       9, kVariableField, Allowed},  // 3
    {"Desc",          FieldType::Text,      24, kVariableField, Allowed},  // 4
    {"CustID",        FieldType::Text,       7, kVariableField, Allowed},  // 5
    {"EmplID",        FieldType::Text,      11, kVariableField, Allowed},  // 6
    {"NoCharge",      FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 7
    {"PartsCharge",   FieldType::Single,     4, kFixedField,    NotApplicable},  // 8
    {"PartsCost",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"PartsTax",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 10
    {"Total",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 11
    {"Commission",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 12
    {"Discount",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 13
    {"DiscType",      FieldType::Text,       1, kVariableField, Allowed},  // 14
    {"Archive",       FieldType::Text,       8, kVariableField, Allowed},  // 15
    {"Supplies",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 16
    {"Restock",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 17
    {"Freight",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 18
    {"Misc1",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 19
    {"Misc2",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 20
    {"PTaxRate",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 21
    {"LTaxRate",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 22
    {"NonTaxable",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 23
    {"CARFAX",        FieldType::DateTime,   0, kFixedField,    NotApplicable},  // 24
};
// Inv is the primary index, on InvoiceNumber, Text of size 9. The other three indexes, on CustID,
// EmplID and WDate, are plain. Many columns share a name with Orders and have the same type and
// size in both tables: Desc, NoCharge, PartsTax, Total, Commission, Discount, DiscType, Archive,
// Supplies, Restock, Freight, Misc1, Misc2, PTaxRate, LTaxRate and NonTaxable.
constexpr IndexRow kInvoicesIndexes[] = {
    {"Cust", "+CustID", false},  // 1
    {"Emp",  "+EmplID", false},  // 2
    {"Inv",  "+InvoiceNumber", true},  // 3
    {"When", "+WDate", false},  // 4
};

// Orders: 31 fields, 6 indexes
constexpr FieldRow kOrdersFields[] = {
    {"WDate",       FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 1
    {"ODate",       FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 2
    {"OrderNumber", FieldType::Text,       9, kVariableField, Allowed},  // 3
    {"Desc",        FieldType::Text,      24, kVariableField, Allowed},  // 4
    {"CustID",      FieldType::Text,       7, kVariableField, Allowed},  // 5
    {"AutoID",      FieldType::Text,       7, kVariableField, Allowed},  // 6
    {"EmplID",      FieldType::Text,      11, kVariableField, Allowed},  // 7
    {"Services",    FieldType::Text,      36, kVariableField, Allowed},  // 8
    {"NoCharge",    FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 9
    {"LaborTax",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 10
    {"PartsTax",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 11
    {"HazWaste",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 12
    {"Total",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 13
    {"WarLTax",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 14
    {"WarPTax",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 15
    {"WarHaz",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 16
    {"WarTotal",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 17
    {"WarSuppl",    FieldType::Text,       7, kVariableField, Allowed},  // 18
    {"Commission",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 19
    {"Discount",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 20
    {"DiscType",    FieldType::Text,       1, kVariableField, Allowed},  // 21
    {"Archive",     FieldType::Text,       8, kVariableField, Allowed},  // 22
    {"Supplies",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 23
    {"Restock",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 24
    {"Freight",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 25
    {"Misc1",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 26
    {"Misc2",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 27
    {"PTaxRate",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 28
    {"LTaxRate",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 29
    {"NonTaxable",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 30
    {"CARFAX",      FieldType::DateTime,   0, kVariableField, NotApplicable},  // 31
};
// Order is the primary index, on OrderNumber. The other five are plain single-field indexes, which
// gives Orders six, more than any other table in this file. War indexes WarSuppl, which is Text of
// size 7, unlike the four Single columns that share its War prefix. Services is Text of size 36,
// the widest Text field in this file, and has no index.
constexpr IndexRow kOrdersIndexes[] = {
    {"Auto",  "+AutoID", false},  // 1
    {"Cust",  "+CustID", false},  // 2
    {"Emp",   "+EmplID", false},  // 3
    {"Order", "+OrderNumber", true},  // 4
    {"War",   "+WarSuppl", false},  // 5
    {"When",  "+WDate", false},  // 6
};

// Payments: 15 fields, 4 indexes
constexpr FieldRow kPaymentsFields[] = {
    {"WDate",       FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 1
    {"PayDate",     FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 2
    {"OrderNumber", FieldType::Text,       9, kVariableField, Allowed},  // 3
    {"CustID",      FieldType::Text,       7, kVariableField, Allowed},  // 4
    {"Amount",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 5
    {"Method",      FieldType::Text,       1, kVariableField, Allowed},  // 6
    {"Reference",   FieldType::Text,      22, kVariableField, Allowed},  // 7
    {"Void",        FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 8
    {"ICode",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"PayID",       FieldType::Long,       4, kFixedField,    NotApplicable},  // 10
    {"PmtID",       FieldType::Integer,    2, kFixedField,    NotApplicable},  // 11
    {"Allocated",   FieldType::Single,     4, kFixedField,    NotApplicable},  // 12
    {"PrevBal",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 13
    {"Paid",        FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 14
    {"DueOn",       FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 15
};
// ARList is the only index in this file with more than one field: CustID, then PayDate, then
// OrderNumber, all signed plus. No index in this file uses a minus sign. Cust covers ARList's
// leading column on its own. How indexes Method, a Text field of size 1. PayID (Long) and PmtID
// (Integer) are not indexed here, although Allocations indexes its own PayID.
constexpr IndexRow kPaymentsIndexes[] = {
    {"ARList", "+CustID;+PayDate;+OrderNumber", false},  // 1
    {"Cust",   "+CustID", false},  // 2
    {"How",    "+Method", false},  // 3
    {"When",   "+WDate", false},  // 4
};

// Services: 18 fields, 5 indexes
constexpr FieldRow kServicesFields[] = {
    {"WDate",        FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 1
    {"AutoID",       FieldType::Text,       7, kVariableField, Allowed},  // 2
    {"OrderNumber",  FieldType::Text,       9, kVariableField, Allowed},  // 3
    {"Warranty",     FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 4
    {"ServiceNo",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 5
    {"ServiceMiles", FieldType::Double,     8, kFixedField,    NotApplicable},  // 6
    {"LaborCharge",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"LaborCost",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 8
    {"PartsCharge",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"PartsCost",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 10
    {"SubletCharge", FieldType::Single,     4, kFixedField,    NotApplicable},  // 11
    {"SubletCost",   FieldType::Single,     4, kFixedField,    NotApplicable},  // 12
    {"EmplID",       FieldType::Text,      11, kVariableField, Allowed},  // 13
    {"Commission",   FieldType::Single,     4, kFixedField,    NotApplicable},  // 14
    {"ActHours",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 15
    {"EstHours",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 16
    {"SplitDetail",  FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 17
    {"Description",  FieldType::Text,      32, kVariableField, Allowed},  // 18
};
// This Services table is separate from the Services table in the customer database. Both files
// declare kServicesFields and kServicesIndexes, and each set sits in its own unnamed namespace, so
// the names never meet at link time. This one has five single-field indexes, none primary. Its
// ServiceNo is a Single of size 4, the same type and size as ServiceNo in the customer database's
// Services.
constexpr IndexRow kServicesIndexes[] = {
    {"Auto",    "+AutoID", false},  // 1
    {"Emp",     "+EmplID", false},  // 2
    {"Order",   "+OrderNumber", false},  // 3
    {"Service", "+ServiceNo", false},  // 4
    {"When",    "+WDate", false},  // 5
};

// Summary: 37 fields, 2 indexes
constexpr FieldRow kSummaryFields[] = {
    {"WDate",           FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 1
    {"Status",          FieldType::Text,       1, kVariableField, Allowed},  // 2
    {"CashDrawer",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 3
    {"LaborCharge",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
    {"LaborCost",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 5
    {"LaborTax",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 6
    {"PartsCharge",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"PartsCost",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 8
    {"PartsTax",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"SubletCharge",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 10
    {"SubletCost",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 11
    {"HazWaste",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 12
    {"Overhead",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 13
    {"WOActivity",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 14
    {"InvoiceActivity", FieldType::Single,     4, kFixedField,    NotApplicable},  // 15
    {"CashIn",          FieldType::Single,     4, kFixedField,    NotApplicable},  // 16
    {"CheckIn",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 17
    {"ATMIn",           FieldType::Single,     4, kFixedField,    NotApplicable},  // 18
    {"MCardIn",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 19
    {"VisaIn",          FieldType::Single,     4, kFixedField,    NotApplicable},  // 20
    {"AMEXIn",          FieldType::Single,     4, kFixedField,    NotApplicable},  // 21
    {"DiscIn",          FieldType::Single,     4, kFixedField,    NotApplicable},  // 22
    {"AcctIn",          FieldType::Single,     4, kFixedField,    NotApplicable},  // 23
    {"OBCIn",           FieldType::Single,     4, kFixedField,    NotApplicable},  // 24
    {"OtherIn",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 25
    {"WIP Labor",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 26
    {"IndLabor",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 27
    {"ARPayments",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 28
    {"Supplies",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 29
    {"Restock",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 30
    {"Freight",         FieldType::Single,     4, kFixedField,    NotApplicable},  // 31
    {"Misc1",           FieldType::Single,     4, kFixedField,    NotApplicable},  // 32
    {"Misc2",           FieldType::Single,     4, kFixedField,    NotApplicable},  // 33
    {"NonTaxable",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 34
    {"AdjIn",           FieldType::Single,     4, kFixedField,    NotApplicable},  // 35
    {"Units",           FieldType::Integer,    2, kFixedField,    NotApplicable},  // 36
    {"SentToQB",        FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 37
};
// When is the primary index, on WDate, which makes Summary the only table in this file whose
// primary index is on a date. Stat indexes Status, a one-character Text. The field named "WIP
// Labor" contains a space and appears in no index. Units (Integer) and SentToQB (Boolean) are the
// only non-Single fields after Status.
constexpr IndexRow kSummaryIndexes[] = {
    {"Stat", "+Status", false},  // 1
    {"When", "+WDate", true},  // 2
};

// TimeSheets: 4 fields, 1 indexes
constexpr FieldRow kTimeSheetsFields[] = {
    {"WDate",    FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 1
    {"IDNumber", FieldType::Text,      11, kVariableField, Allowed},  // 2
    {"TSDate",   FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 3
    {"Hours",    FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
};
// TimeSheets, the smallest table here, has one plain index, When on WDate. IDNumber is Text of
// size 11, like IDNumber in the customer database's Labor table, and has no index.
constexpr IndexRow kTimeSheetsIndexes[] = {
    {"When", "+WDate", false},  // 1
};

// Nine rows, each with a non-empty field span and a non-empty index span. In the customer
// database, four tables pass {} for their indexes. The first row's name is what
// schema_commands_test expects at the start of the MgmtData build listing. Moving Allocations away
// from the front would therefore change that printed output.
constexpr TableRow kTables[] = {
    {"Allocations", kAllocationsFields, kAllocationsIndexes},
    {"ARBillings", kARBillingsFields, kARBillingsIndexes},
    {"Inventory", kInventoryFields, kInventoryIndexes},
    {"Invoices", kInvoicesFields, kInvoicesIndexes},
    {"Orders", kOrdersFields, kOrdersIndexes},
    {"Payments", kPaymentsFields, kPaymentsIndexes},
    {"Services", kServicesFields, kServicesIndexes},
    {"Summary", kSummaryFields, kSummaryIndexes},
    {"TimeSheets", kTimeSheetsFields, kTimeSheetsIndexes},
};

}  // namespace

// Works like GearloftTables: the span views the static constexpr array, stays valid for the whole
// run, and its size() is 9. kTables has internal linkage, so this function is the only way other
// code reaches these rows.
std::span<const TableRow> MgmtDataTables() { return kTables; }

}  // namespace glf::schema::detail
// clang-format on
