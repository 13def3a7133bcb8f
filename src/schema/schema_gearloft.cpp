// Tables, fields and indexes of the customer database "gearloft.mdb" in its
// 16-bit structure, in creation order: 12 tables, 131 fields, 20 indexes.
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

// Automobile: 24 fields, 4 indexes
constexpr FieldRow kAutomobileFields[] = {
    {"AutoMake",        FieldType::Text,      12, kVariableField, Allowed},  // 1
    {"AutoModel",       FieldType::Text,      16, kVariableField, Allowed},  // 2
    {"AutoYear",        FieldType::Text,       2, kVariableField, Allowed},  // 3
    {"AutoEngDisp",     FieldType::Text,       4, kVariableField, Allowed},  // 4
    {"AutoCyl",         FieldType::Text,       2, kVariableField, Allowed},  // 5
    {"AutoLicPlate",    FieldType::Text,       8, kVariableField, Allowed},  // 6
    {"AutoVIN",         FieldType::Text,      20, kVariableField, Allowed},  // 7
    {"AutoLastIn",      FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 8
    {"AutoMileage",     FieldType::Text,       6, kVariableField, Allowed},  // 9
    {"AutoOptions",     FieldType::Text,       4, kVariableField, Allowed},  // 10
    {"CustID",          FieldType::Text,       7, kVariableField, Allowed},  // 11
    {"AutoID",          FieldType::Text,       7, kVariableField, Allowed},  // 12
    {"ProfileType",     FieldType::Text,       1, kVariableField, Allowed},  // 13
    {"ProdDate",        FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 14
    {"Notes",           FieldType::Memo,       0, kVariableField, Allowed},  // 15
    {"Recommendations", FieldType::Memo,       0, kVariableField, Allowed},  // 16
    {"AveMileage",      FieldType::Double,     8, kFixedField,    NotApplicable},  // 17
    {"CurMileage",      FieldType::Double,     8, kFixedField,    NotApplicable},  // 18
    {"Fleet",           FieldType::Text,      16, kVariableField, Allowed},  // 19
    {"Color",           FieldType::Text,      12, kVariableField, Allowed},  // 20
    {"State",           FieldType::Text,       2, kVariableField, Allowed},  // 21
    {"FullRecom",       FieldType::Memo,       0, kVariableField, Allowed},  // 22
    {"RegID",           FieldType::Text,       8, kVariableField, Allowed},  // 23
    {"Options2",        FieldType::Text,       8, kVariableField, NotSet},  // 24
};
// Each Fields string joins one or more names of the fields above with semicolons, and each name
// carries a leading + or - sign. Every name used here is a declared Automobile field. Only Auto is
// primary, keyed on AutoID alone. AutoCust orders by CustID, then AutoYear with a minus sign, then
// AutoMake. AutoAge uses the same two keys as AutoList but with AutoYear first and signed minus.
// The rows run in name order, not field order. In the fields above, every Text row is
// kVariableField; Options2 alone has the NotSet zero-length rule instead of Allowed.
constexpr IndexRow kAutomobileIndexes[] = {
    {"Auto",     "+AutoID", true},  // 1
    {"AutoAge",  "-AutoYear;+AutoMake", false},  // 2
    {"AutoCust", "+CustID;-AutoYear;+AutoMake", false},  // 3
    {"AutoList", "+AutoMake;+AutoYear", false},  // 4
};

// Config: 13 fields, no index
constexpr FieldRow kConfigFields[] = {
    {"CompanyName",  FieldType::Text,      26, kVariableField, Allowed},  // 1
    {"SerialNumber", FieldType::Text,      32, kVariableField, Allowed},  // 2
    {"BarNumber",    FieldType::Text,      32, kVariableField, Allowed},  // 3
    {"Address1",     FieldType::Text,      32, kVariableField, Allowed},  // 4
    {"Address2",     FieldType::Text,      16, kVariableField, Allowed},  // 5
    {"City",         FieldType::Text,      16, kVariableField, Allowed},  // 6
    {"State",        FieldType::Text,       2, kVariableField, Allowed},  // 7
    {"Zip",          FieldType::Text,      10, kVariableField, Allowed},  // 8
    {"PhoneNumber",  FieldType::Text,      18, kVariableField, Allowed},  // 9
    {"FaxNumber",    FieldType::Text,      12, kVariableField, Allowed},  // 10
    {"ShipDate",     FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 11
    {"InstallDate",  FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 12
    {"Selection",    FieldType::Double,     8, kFixedField,    NotApplicable},  // 13
};

// Customer: 28 fields, 4 indexes
constexpr FieldRow kCustomerFields[] = {
    {"Name",         FieldType::Text,      26, kVariableField, Allowed},  // 1
    {"Address1",     FieldType::Text,      32, kVariableField, Allowed},  // 2
    {"Address2",     FieldType::Text,      16, kVariableField, Allowed},  // 3
    {"City",         FieldType::Text,      16, kVariableField, Allowed},  // 4
    {"State",        FieldType::Text,       2, kVariableField, Allowed},  // 5
    {"ZipCode",      FieldType::Text,      10, kVariableField, Allowed},  // 6
    {"HomePhone",    FieldType::Text,      12, kVariableField, Allowed},  // 7
    {"WorkPhone",    FieldType::Text,      18, kVariableField, Allowed},  // 8
    {"Type",         FieldType::Text,       1, kVariableField, Allowed},  // 9
    {"CustID",       FieldType::Text,       7, kVariableField, Allowed},  // 10
    {"CreditLimit",  FieldType::Single,     4, kFixedField,    NotApplicable},  // 11
    {"AcctBal",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 12
    {"Notes",        FieldType::Memo,       0, kVariableField, Allowed},  // 13
    {"Since",        FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 14
    {"Source",       FieldType::Text,       1, kVariableField, Allowed},  // 15
    {"LastIn",       FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 16
    {"DollarsSpent", FieldType::Single,     4, kFixedField,    NotApplicable},  // 17
    {"Visits",       FieldType::Integer,    2, kFixedField,    NotApplicable},  // 18
    {"QBCust",       FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 19
    {"Tax",          FieldType::Text,       1, kVariableField, Allowed},  // 20
    {"DiscID",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 21
    {"Result",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 22
    {"TermID",       FieldType::Integer,    2, kFixedField,    NotApplicable},  // 23
    {"Interest",     FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 24
    {"BegBal",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 25
    {"Phone1Desc",   FieldType::Text,      12, kVariableField, Allowed},  // 26
    {"Phone2Desc",   FieldType::Text,      12, kVariableField, Allowed},  // 27
    {"CARFAX",       FieldType::Integer,    0, kVariableField, NotApplicable},  // 28
};
// Cust is the primary index, on CustID, a Text field of size 7, the same type and size as
// Automobile's CustID. CustomerType and CustomerZip both take Name as their second key, after Type
// and ZipCode respectively, and CustomerName indexes Name by itself. So Name appears in three of
// the four indexes. None of the Single, Integer, Boolean, DateTime or Memo fields is indexed. As
// in Automobile, each Memo row has size 0 and kVariableField.
constexpr IndexRow kCustomerIndexes[] = {
    {"Cust",         "+CustID", true},  // 1
    {"CustomerName", "+Name", false},  // 2
    {"CustomerType", "+Type;+Name", false},  // 3
    {"CustomerZip",  "+ZipCode;+Name", false},  // 4
};

// Employees: 23 fields, 2 indexes
constexpr FieldRow kEmployeesFields[] = {
    {"Name",         FieldType::Text,      20, kVariableField, Allowed},  // 1
    {"Address1",     FieldType::Text,      32, kVariableField, Allowed},  // 2
    {"Address2",     FieldType::Text,      16, kVariableField, Allowed},  // 3
    {"City",         FieldType::Text,      16, kVariableField, Allowed},  // 4
    {"State",        FieldType::Text,       2, kVariableField, Allowed},  // 5
    {"ZipCode",      FieldType::Text,      10, kVariableField, Allowed},  // 6
    {"HomePhone",    FieldType::Text,      12, kVariableField, Allowed},  // 7
    {"OtherPhone",   FieldType::Text,      18, kVariableField, Allowed},  // 8
    {"NickName",     FieldType::Text,      12, kVariableField, Allowed},  // 9
    {"IDNumber",     FieldType::Text,      11, kVariableField, Allowed},  // 10
    {"StartDate",    FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 11
    {"Specialties",  FieldType::Text,      12, kVariableField, Allowed},  // 12
    {"WorkSchedule", FieldType::Text,       7, kVariableField, Allowed},  // 13
    {"JobClass",     FieldType::Text,      12, kVariableField, Allowed},  // 14
    {"JobGrade",     FieldType::Text,       8, kVariableField, Allowed},  // 15
    {"PayType",      FieldType::Text,       1, kVariableField, Allowed},  // 16
    {"PayRate",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 17
    {"Password",     FieldType::Text,      16, kVariableField, Allowed},  // 18
    {"Security",     FieldType::Text,      16, kVariableField, Allowed},  // 19
    {"LaborCom",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 20
    {"PartsCom",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 21
    {"Status",       FieldType::Text,       1, kVariableField, Allowed},  // 22
    {"Notes",        FieldType::Memo,       0, kVariableField, Allowed},  // 23
};
// Neither Employees index carries the primary flag, so this table has no primary key in the
// schema, not even on IDNumber. IDNumber is Text of size 11, the same name, type and size as
// IDNumber in Labor below and in the management database's TimeSheets. The EmplID columns in the
// management tables are also Text of size 11. Password and Security are plain Text of size 16 with
// no index.
constexpr IndexRow kEmployeesIndexes[] = {
    {"Emp",     "+IDNumber", false},  // 1
    {"EmpName", "+Name", false},  // 2
};

// History: 8 fields, 2 indexes
constexpr FieldRow kHistoryFields[] = {
    {"AutoID",       FieldType::Text,       7, kVariableField, Allowed},  // 1
    {"ServiceNo",    FieldType::Integer,    2, kFixedField,    NotApplicable},  // 2
    {"LastDate",     FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 3
    {"LastMileage",  FieldType::Double,     8, kFixedField,    NotApplicable},  // 4
    {"OrderNumber",  FieldType::Text,       9, kVariableField, Allowed},  // 5
    {"DueDate",      FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 6
    {"DueMileage",   FieldType::Double,     8, kFixedField,    NotApplicable},  // 7
    {"ReminderDate", FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 8
};
// History has no primary index either. ByAuto is on AutoID, the same Text size-7 column that
// Automobile's primary index uses. When carries a minus sign on DueDate. It is the only
// single-field index with a minus sign in either schema file; the other minus signs sit inside
// Automobile's compound indexes. ServiceNo here is Integer of size 2, while Profiles and Services
// declare theirs as Single of size 4.
constexpr IndexRow kHistoryIndexes[] = {
    {"ByAuto", "+AutoID", false},  // 1
    {"When",   "-DueDate", false},  // 2
};

// Labor: 12 fields, 5 indexes
constexpr FieldRow kLaborFields[] = {
    {"IDNumber",    FieldType::Text,      11, kVariableField, Allowed},  // 1
    {"OrderNumber", FieldType::Text,       9, kVariableField, Allowed},  // 2
    {"TaskID",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 3
    {"Description", FieldType::Text,      32, kVariableField, Allowed},  // 4
    {"Date",        FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 5
    {"Time",        FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 6
    {"Hours",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 7
    {"Status",      FieldType::Text,       1, kVariableField, Allowed},  // 8
    {"RecID",       FieldType::Single,     4, kFixedField,    NotApplicable},  // 9
    {"Rate",        FieldType::Single,     4, kFixedField,    NotApplicable},  // 10
    {"WDate",       FieldType::DateTime,   8, kFixedField,    NotApplicable},  // 11
    {"Notes",       FieldType::Memo,       0, kVariableField, Allowed},  // 12
};
// Labor has five indexes, each on exactly one field and none primary. Two are on dates: W on WDate
// and When on Date. RecordID is the only one on a Single column, RecID. TaskID, Hours and Rate
// have no index. OrderNumber is Text of size 9, matching OrderNumber in History and in the
// management tables.
constexpr IndexRow kLaborIndexes[] = {
    {"ID",       "+IDNumber", false},  // 1
    {"Order",    "+OrderNumber", false},  // 2
    {"RecordID", "+RecID", false},  // 3
    {"W",        "+WDate", false},  // 4
    {"When",     "+Date", false},  // 5
};

// Profiles: 5 fields, 1 indexes
constexpr FieldRow kProfilesFields[] = {
    {"ProfileType", FieldType::Text,       1, kVariableField, Allowed},  // 1
    {"ServiceNo",   FieldType::Single,     4, kFixedField,    NotApplicable},  // 2
    {"Mileage",     FieldType::Single,     4, kFixedField,    NotApplicable},  // 3
    {"Months",      FieldType::Single,     4, kFixedField,    NotApplicable},  // 4
    {"SingleUse",   FieldType::Boolean,    1, kFixedField,    NotApplicable},  // 5
};
// Profiles indexes ProfileType without the primary flag. ProfileTypes, the next table in the list,
// marks a field with the same name primary. Both declare it as Text of size 1. Automobile also
// carries a ProfileType field of the same size.
constexpr IndexRow kProfilesIndexes[] = {
    {"Prof", "+ProfileType", false},  // 1
};

// ProfileTypes: 2 fields, 1 indexes
constexpr FieldRow kProfileTypesFields[] = {
    {"ProfileType",     FieldType::Text,       1, kVariableField, Allowed},  // 1
    {"ProfileTypeDesc", FieldType::Text,      32, kVariableField, Allowed},  // 2
};
// Type is the primary index of this two-field table. Its key is the first field, and
// ProfileTypeDesc is left unindexed.
constexpr IndexRow kProfileTypesIndexes[] = {
    {"Type", "+ProfileType", true},  // 1
};

// Services: 3 fields, 1 indexes
constexpr FieldRow kServicesFields[] = {
    {"ServiceNo",   FieldType::Single,     4, kFixedField,    NotApplicable},  // 1
    {"ServiceDesc", FieldType::Text,      32, kVariableField, Allowed},  // 2
    {"Status",      FieldType::Text,       1, kVariableField, Allowed},  // 3
};
// Serv keys this table on ServiceNo, a Single of size 4, and is not primary. History declares its
// own ServiceNo as Integer of size 2. Status, a one-character Text, has no index here, just as
// Status in Labor and Employees has none.
constexpr IndexRow kServicesIndexes[] = {
    {"Serv", "+ServiceNo", false},  // 1
};

// Terms: 5 fields, no index
constexpr FieldRow kTermsFields[] = {
    {"TermID", FieldType::Integer,    2, kFixedField,    NotApplicable},  // 1
    {"Descr",  FieldType::Text,       8, kVariableField, Allowed},  // 2
    {"Type",   FieldType::Text,       1, kVariableField, Allowed},  // 3
    {"Day",    FieldType::Integer,    2, kFixedField,    NotApplicable},  // 4
    {"Delay",  FieldType::Integer,    2, kFixedField,    NotApplicable},  // 5
};

// Phones: 4 fields, no index
constexpr FieldRow kPhonesFields[] = {
    {"PhoneDesc",  FieldType::Text,      12, kVariableField, NotSet},  // 1
    {"PhoneNum",   FieldType::Text,      18, kVariableField, NotSet},  // 2
    {"CustID",     FieldType::Text,       7, kVariableField, Allowed},  // 3
    {"PhoneOrder", FieldType::Integer,    2, kFixedField,    NotApplicable},  // 4
};

// Exempt: 4 fields, no index
constexpr FieldRow kExemptFields[] = {
    {"ExemptID", FieldType::Long,       0, kVariableField, NotApplicable},  // 1
    {"TargetID", FieldType::Integer,    2, kFixedField,    NotApplicable},  // 2
    {"eType",    FieldType::Text,       1, kVariableField, Allowed},  // 3
    {"CustID",   FieldType::Text,       7, kVariableField, Allowed},  // 4
};

// Config, Terms, Phones and Exempt pass {} for their indexes. That yields an empty span, so these
// four tables get fields and no index rows. The other spans bind to the constexpr arrays by
// implicit array-to-span conversion, which takes each element count from the array type. So adding
// or removing a row in a field or index list changes the span size with no count to edit here.
// Phones and Exempt come after Terms, so this list is not in name order.
constexpr TableRow kTables[] = {
    {"Automobile", kAutomobileFields, kAutomobileIndexes},
    {"Config", kConfigFields, {}},
    {"Customer", kCustomerFields, kCustomerIndexes},
    {"Employees", kEmployeesFields, kEmployeesIndexes},
    {"History", kHistoryFields, kHistoryIndexes},
    {"Labor", kLaborFields, kLaborIndexes},
    {"Profiles", kProfilesFields, kProfilesIndexes},
    {"ProfileTypes", kProfileTypesFields, kProfileTypesIndexes},
    {"Services", kServicesFields, kServicesIndexes},
    {"Terms", kTermsFields, {}},
    {"Phones", kPhonesFields, {}},
    {"Exempt", kExemptFields, {}},
};

}  // namespace

// The returned span points at an array with static storage duration, so it stays valid after the
// call and for the rest of the run, and size() reports 12. kTables and every row array live in an
// unnamed namespace, so these names have internal linkage. The management schema file can
// therefore define its own kTables and kServicesFields without a clash, and this function is the
// only way into this data.
std::span<const TableRow> GearloftTables() { return kTables; }

}  // namespace glf::schema::detail
// clang-format on
