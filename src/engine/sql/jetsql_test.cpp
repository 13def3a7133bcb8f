// Tests of the Jet SQL translator: the plans it makes for the statements the
// maintenance routines write, its errors, and - run against a plain SQLite
// database with case-insensitive text columns - the results its WHERE and
// ORDER BY plans give with Nulls, zero-length texts, dates and functions.
#include "engine/sql/jetsql.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/names.h"

namespace glf::engine::sql {
namespace {

using FT = FieldType;

// Serves the translator a fixed set of tables, found by name through platform::NamesEqual. The
// tests rely on that lookup ignoring case, as with "[customer]" and "CUSTOMER". Each lookup is a
// linear scan that returns the first table whose name matches, or nullptr when none does. The
// translator turns nullptr into "The table '<name>' does not exist.".
class FakeSchema : public SchemaLookup {
 public:
  FakeSchema() {
    // Payments mixes Long, Text, Boolean and DateTime fields, so its filters cover numeric, text,
    // Boolean and date comparisons. SqliteRun indexes PayID, PayDate and Void to check that those
    // comparisons can still use an index.
    Add("Payments", {{"PayID", FT::Long, 4},
                     {"OrderNumber", FT::Text, 10},
                     {"Void", FT::Boolean, 1},
                     {"PayDate", FT::DateTime, 8},
                     {"CustID", FT::Text, 7},
                     {"PayStatus", FT::Text, 1}});
    Add("History", {{"AutoID", FT::Text, 10},
                    {"ServiceNo", FT::Integer, 2},
                    {"LastDate", FT::DateTime, 8},
                    {"DueDate", FT::DateTime, 8}});
    Add("Customer", {{"CustID", FT::Text, 7},
                     {"Name", FT::Text, 30},
                     {"Type", FT::Text, 1},
                     {"Source", FT::Text, 20}});
    Add("Orders", {{"OrderNumber", FT::Text, 10}, {"Status", FT::Text, 1}});
    Add("Registry", {{"Name", FT::Text, 30},
                     {"Data", FT::Text, 50},
                     {"LocCode", FT::Text, 4}});
    Add("Automobile", {{"AutoID", FT::Text, 10},
                       {"ProfileType", FT::Text, 2},
                       {"CustID", FT::Text, 7}});
    Add("Profiles", {{"ProfileType", FT::Text, 2},
                     {"ServiceNo", FT::Integer, 2},
                     {"SingleUse", FT::Boolean, 1}});
    // Both the table name and the field name hold a double quote. SelectStatements checks that
    // brackets accept them, and LooksLikeSelectAndQuoteIdentifier checks that QuoteIdentifier
    // doubles the embedded quote.
    Add("Odd \"Name\"", {{"a\"b", FT::Text, 5}});
    Add("Supplier", {{"SupplierName", FT::Text, 30}});
    Add("ARBillings", {{"TDate", FT::DateTime, 8}});
    Add("Summary", {{"Status", FT::Text, 1}});
    Add("Tasks", {{"OrderNumber", FT::Text, 10},
                  {"Status", FT::Text, 1},
                  {"Tech", FT::Text, 4}});
    // Only Currency fields apart from the part number. SummaryOutputs uses them to check that Sum
    // and Avg of a Currency stay Currency rather than Double.
    Add("Inventory", {{"InvPartNo", FT::Text, 20},
                      {"InvPrice", FT::Currency, 8},
                      {"InvPriceW", FT::Currency, 8},
                      {"InvPriceC", FT::Currency, 8},
                      {"InvPriceS", FT::Currency, 8}});
    Add("Allocations", {{"CustID", FT::Text, 7}, {"PmtDate", FT::DateTime, 8}});
    Add("Services", {{"OrderNumber", FT::Text, 10}, {"EmplID", FT::Text, 4}});
    // A table whose text column SQLite compares case by case (one the
    // catalog adopted from a file).
    Add("Adopted", {{"Note", FT::Memo, 0}, {"Num", FT::Long, 4}},
        {false, false});
  }
  // An empty noCase leaves TableShape::NoCase on its default: every Text and Memo field is
  // case-insensitive. Adopted passes explicit false entries, so its Memo column is created without
  // COLLATE NOCASE.
  void Add(std::string name, std::vector<FieldInfo> fields,
           std::vector<bool> noCase = {}) {
    tables_.push_back({std::move(name), std::move(fields), std::move(noCase)});
  }
  // Returns a pointer into tables_. Plans and tests hold on to that pointer, which is why the
  // storage must not move its elements.
  const TableShape* FindTable(const std::string& name) const override {
    for (const TableShape& t : tables_) {
      if (platform::NamesEqual(t.name, name)) return &t;
    }
    return nullptr;
  }

 private:
  // A deque never relocates existing elements on push_back, so pointers returned by FindTable stay
  // valid while Add appends further tables.
  std::deque<TableShape> tables_;
};

// Day serials computed by hand: 1 Jan 2026 is day 46023.
constexpr double kMar14_2026 = 46023 + 31 + 28 + 13;
// The sum of the months January to July is 212 days, so this is 46023 + 212 + 10 = 46245. August 1
// is 46235, and ten days later is August 11. The line above works the same way: 46023 + 59 + 13 =
// 46095, which is March 14.
constexpr double kAug11_2026 = 46023 + 31 + 28 + 31 + 30 + 31 + 30 + 31 + 10;
// 15:04:05 is 54000 + 240 + 5 = 54245 seconds, and 54245 / 86400 ≈ 0.62784 of a day. That is the
// fraction added to a day serial to get that time of day.
constexpr double k150405 = (15 * 3600 + 4 * 60 + 5) / 86400.0;

// Maps plan column indexes back to catalog field names so that expectations can be written as
// names. at() throws on an index outside the table, which fails the test instead of reading past
// the vector.
std::vector<std::string> FieldNames(const TableShape& t,
                                    const std::vector<int>& idx) {
  std::vector<std::string> out;
  for (int i : idx) out.push_back(t.fields.at(i).Name);
  return out;
}

// ---- Plans -------------------------------------------------------------

struct SelectCase {
  std::string text;
  std::string table;
  // {"*"} is a marker, not a field: the loop then expects every field in table order, both as
  // columns and as output names.
  std::vector<std::string> columns;  // field names; {"*"} = all
  // Literals and caller values together, in the order the placeholders appear in the rendered
  // filter.
  std::vector<Value> params;         // the values of the filter, in order
  std::vector<std::pair<std::string, bool>> order;
  // Values for the statement's '?' placeholders. They must match the placeholder count exactly, or
  // ParseSelect raises a parameter-count error.
  std::vector<Value> caller = {};
};

// Checks that each plan has the table, columns, bound values and order terms expected. Several
// cases show that the arguments of functions are bound too: Left(ordernumber,2) contributes 2, and
// Mid(Name,2,1) contributes 2 and 1. Caller values interleave with literals in text order: for
// Name = ? and Type in ('A', ?, "C") with callers {"Smith","B"}, the binding is Smith, A, B, C.
// The Like case shows Jet patterns bound upper-cased, with # and [!..] rewritten as [0-9] and
// [^..].
TEST(JetSqlPlan, SelectStatements) {
  FakeSchema schema;
  const std::vector<SelectCase> cases = {
      {"Select * from Payments where left(ordernumber,2)='AR' and Void=0 "
       "order by PayID Desc",
       "Payments",
       {"*"},
       {2, "AR", 0},
       {{"PayID", true}}},
      {"select * from History where LastDate> #08/11/2026# order by DueDate",
       "History",
       {"*"},
       {Value::Date(kAug11_2026)},
       {{"DueDate", false}}},
      {"select * from Payments where PayDate=#03/14/2026 15:04:05#",
       "Payments",
       {"*"},
       {Value::Date(kMar14_2026 + k150405)},
       {}},
      {"SELECT * FROM Orders WHERE Status Between '6' and '8'",
       "Orders",
       {"*"},
       {"6", "8"},
       {}},
      {"Select * from Customer Where Type <> 'X' Order by Name",
       "Customer",
       {"*"},
       {"X"},
       {{"Name", false}}},
      {"select * from History order by AutoID,ServiceNo,DueDate Desc",
       "History",
       {"*"},
       {},
       {{"AutoID", false}, {"ServiceNo", false}, {"DueDate", true}}},
      {"Select custid from customer order by custid Desc",
       "Customer",
       {"CustID"},
       {},
       {{"CustID", true}}},
      {"select * from Registry where Name='Backup' and LocCode='ALL*'",
       "Registry",
       {"*"},
       {"Backup", "ALL*"},
       {}},
      {"Select * from Automobile where AutoID='O''Brien'",
       "Automobile",
       {"*"},
       {"O'Brien"},
       {}},
      // A spliced value that tries to widen the filter stays one value.
      {"select AutoID,ProfileType from Automobile where AutoID='x'' or "
       "''1''=''1'",
       "Automobile",
       {"AutoID", "ProfileType"},
       {"x' or '1'='1"},
       {}},
      {"select * from Profiles where ProfileType='AB' and ServiceNo=12",
       "Profiles",
       {"*"},
       {"AB", 12},
       {}},
      {"SELECT CustID, Name FROM Customer ORDER BY CustID",
       "Customer",
       {"CustID", "Name"},
       {},
       {{"CustID", false}}},
      {"select InvalidTableName.* from Customer AS InvalidTableName",
       "Customer",
       {"*"},
       {},
       {}},
      {"Select * from Customer ", "Customer", {"*"}, {}, {}},
      {"  sElEcT [Customer].[Name] AS Who, type FROM [customer]  ;  ",
       "Customer",
       {"Name", "Type"},
       {},
       {}},
      {"select * from Customer where Name = ? and Type in ('A', ?, \"C\")",
       "Customer",
       {"*"},
       {"Smith", "A", "B", "C"},
       {},
       {"Smith", "B"}},
      {"select * from Customer where not (Name is null or Type not between "
       "'a' and 'c') and Source is not null",
       "Customer",
       {"*"},
       {"a", "c"},
       {}},
      {"select * from Customer where Name like 'a[!b-c]#?*' and Source not "
       "like '[*]x[^]' and Type Like Null",
       "Customer",
       {"*"},
       {"A[^B-C][0-9]?*", "[*]X^", Value()},
       {}},
      {"select * from Customer where Right(Name, 3) = 'son' and "
       "Mid(Name,2,1)=UCase(Type) and Len(Trim(Source))>=-1.5",
       "Customer",
       {"*"},
       {3, "son", 2, 1, -1.5},
       {}},
      {"select * from Payments where Void = True and PayDate < '3/14/26' and "
       "PayDate <> Null",
       "Payments",
       {"*"},
       {-1, Value::Date(kMar14_2026), Value()},
       {}},
      {"select Name as Who from Customer order by Who desc",
       "Customer",
       {"Name"},
       {},
       {{"Name", true}}},
      {R"(select [a"b] from [odd "name"] where [a"b] = 'x')",
       "Odd \"Name\"",
       {"a\"b"},
       {"x"},
       {}},
  };
  // SCOPED_TRACE labels every failure inside the loop with the statement text, so a mismatch names
  // the case that produced it.
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.text);
    SelectPlan plan = ParseSelect(c.text, schema, c.caller);
    // Dereferenced without a check: every case names one of the FakeSchema tables.
    const TableShape& t = *schema.FindTable(c.table);
    EXPECT_EQ(plan.table, c.table);
    std::vector<std::string> cols = FieldNames(t, plan.columns);
    // For '*' the plan must list every field in table order, and its output names must be the
    // catalog names.
    if (c.columns == std::vector<std::string>{"*"}) {
      std::vector<std::string> all;
      for (const FieldInfo& f : t.fields) all.push_back(f.Name);
      EXPECT_EQ(cols, all);
      EXPECT_EQ(plan.columnNames, all);
    } else {
      // Only columns are compared for explicit lists. Output names, including aliases, are checked
      // in OutputNamesUseAliasElseCatalogCase.
      EXPECT_EQ(cols, c.columns);
    }
    // This equivalence holds for these cases only, because every filter here binds at least one
    // value. ZeroLengthTextIsWrittenAsItsLiteral shows filters with no parameters.
    EXPECT_EQ(plan.where.empty(), c.params.empty());
    EXPECT_TRUE(plan.params == c.params);
    std::vector<std::pair<std::string, bool>> order;
    // Order terms are translated back into field names and directions, so an alias such as Who
    // shows up as the field it names (Name, descending).
    for (const OrderTerm& o : plan.order)
      order.emplace_back(t.fields.at(o.field).Name, o.descending);
    EXPECT_EQ(order, c.order);
  }
}

// The stored queries and record sources the utility opens: each reads its
// table with the filter values and the order it names.
TEST(JetSqlPlan, UtilityStatements) {
  // Only the table, the bound filter values and the order are checked here. The column lists of
  // these statements are left to the other tests.
  FakeSchema schema;
  struct Case {
    std::string text;
    std::string table;
    std::vector<Value> params;
    std::vector<std::pair<std::string, bool>> order;
  };
  const std::vector<Case> cases = {
      {"SELECT * FROM Automobile ORDER BY CustID",
       "Automobile",
       {},
       {{"CustID", false}}},
      {"SELECT * FROM Supplier ORDER BY SupplierName",
       "Supplier",
       {},
       {{"SupplierName", false}}},
      {"SELECT * FROM ARBillings ORDER BY TDate DESC",
       "ARBillings",
       {},
       {{"TDate", true}}},
      {"SELECT * FROM Summary ORDER BY Status",
       "Summary",
       {},
       {{"Status", false}}},
      {"SELECT * FROM Orders WHERE Status Between '2' and '4'",
       "Orders",
       {"2", "4"},
       {}},
      {"SELECT * FROM Tasks WHERE Status = '2'", "Tasks", {"2"}, {}},
      {"SELECT * FROM Payments WHERE PayStatus Between '0' and '1'",
       "Payments",
       {"0", "1"},
       {}},
      {"Select serviceno from history order by serviceno Desc",
       "History",
       {},
       {{"ServiceNo", true}}},
      {"Select ordernumber from payments order by ordernumber",
       "Payments",
       {},
       {{"OrderNumber", false}}},
      {"select InvPartNo,InvPrice,InvPriceW,InvPriceC,InvPriceS from "
       "Inventory",
       "Inventory",
       {},
       {}},
      {"Select * from Allocations order by CustID",
       "Allocations",
       {},
       {{"CustID", false}}},
      {"Select * from Tasks order by Tech", "Tasks", {}, {{"Tech", false}}},
      {"Select * from Services where OrderNumber='W123'",
       "Services",
       {"W123"},
       {}},
      {"Select Source from Customer", "Customer", {}, {}},
      {"Select * from Orders ", "Orders", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SelectPlan plan = ParseSelect(c.text, schema);
    const TableShape& t = *schema.FindTable(c.table);
    EXPECT_EQ(plan.table, c.table);
    EXPECT_EQ(plan.where.empty(), c.params.empty());
    EXPECT_TRUE(plan.params == c.params);
    std::vector<std::pair<std::string, bool>> order;
    for (const OrderTerm& o : plan.order)
      order.emplace_back(t.fields.at(o.field).Name, o.descending);
    EXPECT_EQ(order, c.order);
  }
}

// Lower-case "custid" comes out in catalog case as CustID. A bracketed alias keeps its space as
// given, and the table qualifier "customer." is dropped from the output name.
TEST(JetSqlPlan, OutputNamesUseAliasElseCatalogCase) {
  FakeSchema schema;
  SelectPlan p = ParseSelect(
      "select custid, [NAME] as [Full Name], customer.type from CUSTOMER",
      schema);
  EXPECT_EQ(p.columnNames,
            (std::vector<std::string>{"CustID", "Full Name", "Type"}));
}

// A zero-length text is written as the literal '' (never a bound value), so
// that SQLite can match the condition with an index's own (the engine's
// index of empty values carries the rendering of EmptyCondition); other
// values stay bound.
TEST(JetSqlPlan, ZeroLengthTextIsWrittenAsItsLiteral) {
  // A caller's "" is written as the literal '' just as a typed '' is, so this plan binds nothing
  // at all. The Adopted case shows a text comparison on a column without NOCASE getting COLLATE
  // NOCASE, while the non-empty 'x' stays a bound value.
  FakeSchema schema;
  SelectPlan p = ParseSelect(
      "select * from Registry where Name Is Null Or Name = '' or Data = ?",
      schema, {""});
  EXPECT_EQ(p.where,
            "((\"Name\" IS NULL) OR (\"Name\" = '') OR (\"Data\" = ''))");
  EXPECT_TRUE(p.params.empty());
  // EmptyCondition's Jet text renders, for a text field, as "not (not Null and not empty)". This
  // is the expression that the engine's index of empty values is matched against.
  p = ParseSelect(
      "select * from Registry where " + EmptyCondition("Name", FieldType::Text),
      schema);
  EXPECT_EQ(p.where, "(NOT ((\"Name\" IS NOT NULL) AND (\"Name\" <> '')))");
  EXPECT_TRUE(p.params.empty());
  // For a number field, EmptyCondition checks Null only, because a number cannot be a zero-length
  // text.
  p = ParseSelect("select * from Profiles where " +
                      EmptyCondition("ServiceNo", FieldType::Integer),
                  schema);
  EXPECT_EQ(p.where, "(NOT (\"ServiceNo\" IS NOT NULL))");
  p = ParseSelect("select * from Adopted where Note = '' or Note = 'x'",
                  schema);
  EXPECT_EQ(
      p.where,
      "((\"Note\" COLLATE NOCASE = '') OR (\"Note\" COLLATE NOCASE = ?))");
  EXPECT_TRUE(p.params == std::vector<Value>{Value("x")});
}

// Each literal must bind as a single Date value with the serial shown. Two-digit years 30 to 99
// map to 19xx: 01/01/70 is 25569. Years 00 to 29 map to 20xx: 2029 is 59 years later with 15 leap
// days (1972 to 2028), so 25569 + 59*365 + 15. 12:30 PM adds 0.5 + 1800/86400, and 12:00 am is
// midnight, adding nothing. For 02/29/2024, 46023 - 365 - 366 is January 1, 2024, and adding 59
// days reaches February 29.
TEST(JetSqlPlan, DateLiterals) {
  FakeSchema schema;
  const std::vector<std::pair<std::string, double>> cases = {
      {"#08/11/2026#", kAug11_2026},
      {"#8/11/26#", kAug11_2026},
      {"#2026-08-11#", kAug11_2026},
      {"#03/14/2026 15:04:05#", kMar14_2026 + k150405},
      {"#3/14/2026 3:04:05 PM#", kMar14_2026 + k150405},
      {"#3/14/2026 12:00 am#", kMar14_2026},
      {"#3/14/2026 12:30 PM#", kMar14_2026 + 0.5 + 1800 / 86400.0},
      {"#01/01/70#", 25569},                  // 30-99 are 19xx
      {"#01/01/29#", 25569 + 59 * 365 + 15},  // 00-29 are 20xx
      {"#12/30/1899#", 0},
      {"#02/29/2024#", 46023 - 365 - 366 + 59},
  };
  for (const auto& [lit, serial] : cases) {
    SCOPED_TRACE(lit);
    SelectPlan p =
        ParseSelect("select * from History where LastDate = " + lit, schema);
    ASSERT_EQ(p.params.size(), 1u);
    EXPECT_EQ(p.params[0].kind(), Value::Kind::Date);
    EXPECT_DOUBLE_EQ(p.params[0].AsDate(), serial);
  }
}

// Insert assignments follow the text order of the field list, with each index taken from the
// table. LocCode is field 2 of Registry even though it is named second, and True arrives as the
// Integer -1. In the update, SET placeholders take caller values before WHERE: 7 goes to ServiceNo
// and "A1" to the filter. #1/2/2026# is 46023 + 1 = 46024, bound to DueDate, which is field 3.
TEST(JetSqlPlan, ModifyStatements) {
  FakeSchema schema;
  ModifyPlan ins = ParseModify(
      "INSERT INTO registry (name, [LocCode], Data) VALUES ('Backup', ?, "
      "'it''s')",
      schema, {"ALL*"});
  EXPECT_EQ(ins.kind, ModifyPlan::Kind::Insert);
  EXPECT_EQ(ins.table, "Registry");
  ASSERT_EQ(ins.assignments.size(), 3u);
  EXPECT_EQ(ins.assignments[1].field, 2);
  EXPECT_TRUE(ins.assignments[1].value == Value("ALL*"));
  EXPECT_TRUE(ins.assignments[2].value == Value("it's"));
  EXPECT_EQ(ins.where, "");

  ModifyPlan all =
      ParseModify("insert into Profiles values ('AB', -3, True);", schema);
  ASSERT_EQ(all.assignments.size(), 3u);
  EXPECT_TRUE(all.assignments[1].value == Value(-3));
  EXPECT_TRUE(all.assignments[2].value == Value(-1));

  ModifyPlan upd = ParseModify(
      "update History set DueDate = #1/2/2026#, ServiceNo = ? where AutoID = "
      "? and LastDate is null",
      schema, {7, "A1"});
  EXPECT_EQ(upd.kind, ModifyPlan::Kind::Update);
  ASSERT_EQ(upd.assignments.size(), 2u);
  EXPECT_EQ(upd.assignments[0].field, 3);
  EXPECT_TRUE(upd.assignments[0].value == Value::Date(46024));
  EXPECT_TRUE(upd.assignments[1].value == Value(7));
  EXPECT_FALSE(upd.where.empty());
  EXPECT_TRUE(upd.params == std::vector<Value>{"A1"});

  // All three Jet forms of DELETE ('*', no list, and 'Orders.*') must give the same plan: no
  // assignments and one bound filter value.
  for (const char* text : {"delete * from Orders where Status = '0'",
                           "DELETE FROM orders WHERE Status = '0'",
                           "delete Orders.* from Orders where Status='0'"}) {
    SCOPED_TRACE(text);
    ModifyPlan del = ParseModify(text, schema);
    EXPECT_EQ(del.kind, ModifyPlan::Kind::Delete);
    EXPECT_EQ(del.table, "Orders");
    EXPECT_TRUE(del.assignments.empty());
    EXPECT_FALSE(del.where.empty());
    EXPECT_TRUE(del.params == std::vector<Value>{"0"});
  }
  // No WHERE gives an empty filter, meaning every row.
  EXPECT_EQ(ParseModify("delete from Orders", schema).where, "");
}

// Each message is compared as a prefix: rfind(message, 0) == 0. A case can therefore give just the
// start of a message, such as "Syntax error", when the quoted text is long. The lone-quote cases
// show that spliced quotes end the statement with an error instead of extending the filter.
TEST(JetSqlPlan, Errors) {
  FakeSchema schema;
  struct Case {
    std::string text;
    std::string message;
    std::vector<Value> caller = {};
  };
  const std::vector<Case> selects = {
      {"select * from Nowhere", "The table 'Nowhere' does not exist."},
      {"select Mileage from Customer",
       "Unknown field 'Mileage' in table 'Customer'."},
      {"select * from Customer where Nope = 1",
       "Unknown field 'Nope' in table 'Customer'."},
      {"select * from Customer order by Nope",
       "Unknown field 'Nope' in table 'Customer'."},
      {"select * from Customer where Orders.Name = 'a'",
       "Unknown field 'Orders.Name' in table 'Customer'."},
      // A value with a lone quote breaks the statement instead of changing it.
      {"select * from Registry where Name='O'Brien' and LocCode='A'B'",
       "Syntax error in query expression 'Name='O'Brien' and LocCode='A'B''."},
      {"select * from Automobile where AutoID='O'Brien'",
       "Syntax error in string in query expression"},
      {"select * from Automobile where AutoID='x' or '1'='1",
       "Syntax error in string in query expression"},
      {"select * from Automobile where AutoID='x'; drop table Automobile",
       "Syntax error in query expression 'AutoID='x'; drop table "
       "Automobile'."},
      {"select * from Customer where Name = 'abc",
       "Syntax error in string in query expression"},
      {"select * from History where LastDate > #13/01/2026#",
       "Syntax error in date in query expression"},
      {"select * from History where LastDate > #02/30/2026#",
       "Syntax error in date in query expression"},
      {"select * from History where LastDate > #08/11/2026",
       "Syntax error in date in query expression"},
      {"select * from History where LastDate > 'soon'",
       "Data type mismatch in criteria expression."},
      {"select * from Customer where", "Syntax error in query expression"},
      {"select * from Customer where Name = ", "Syntax error"},
      {"select * from Customer where (Name = 'a'", "Syntax error"},
      {"select * from Customer where Name == 'a'", "Syntax error"},
      {"select * from Customer where Name like '[ab'",
       "Syntax error in pattern string"},
      {"select * from Customer where Name like Type", "Syntax error"},
      {"select * from Customer where Soundex(Name) = 'a'",
       "Undefined function 'Soundex' in expression."},
      {"select * from Customer where Left(Name) = 'a'", "Syntax error"},
      {"select * Customer", "Syntax error"},
      {"select from Customer", "Syntax error"},
      {"select distinct Name from Customer", "Syntax error"},
      {"select * from Customer order Name", "Syntax error"},
      {"select * from Customer where Name = ?",
       "Too few parameters. Expected 1."},
      {"select * from Customer", "Too many parameters. Expected 0.", {1}},
  };
  // ADD_FAILURE runs only when the parse returns without throwing, so a statement that parses
  // records "no error".
  for (const Case& c : selects) {
    SCOPED_TRACE(c.text);
    try {
      ParseSelect(c.text, schema, c.caller);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
  // These go through ParseModify, so a plain SELECT here must raise the invalid-statement message
  // rather than parse.
  const std::vector<Case> modifies = {
      {"insert into Orders (Status) values ('1', '2')",
       "Number of query values and destination fields are not the same."},
      {"insert into Orders values ('1')",
       "Number of query values and destination fields are not the same."},
      {"insert into Orders (Status, status) values ('1', '2')",
       "Duplicate output destination 'Status'."},
      {"update Orders set Status = Status", "Syntax error"},
      {"update Orders set Nope = 1", "Unknown field 'Nope' in table 'Orders'."},
      {"delete from Nowhere", "The table 'Nowhere' does not exist."},
      {"select * from Orders", "Invalid SQL statement"},
  };
  for (const Case& c : modifies) {
    SCOPED_TRACE(c.text);
    try {
      ParseModify(c.text, schema, c.caller);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// Statements nested past the cap raise the syntax error instead of running
// out of stack; chains of And / Or are not nesting.
TEST(JetSqlPlan, NestingIsCapped) {
  // Sixty levels of parentheses or Not parse, and 65 levels raise the error, which places the cap
  // at 64. Twenty thousand levels of parentheses, Not or nested Left must raise the same error
  // rather than exhaust the stack. The message quotes the whole WHERE text.
  FakeSchema schema;
  auto nested = [](int depth, const std::string& open,
                   const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "Name = 'a'";
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  const std::string base = "select * from Customer where ";
  EXPECT_NO_THROW(ParseSelect(base + nested(60, "(", ")"), schema));
  EXPECT_NO_THROW(ParseSelect(base + nested(60, "not ", ""), schema));
  for (const std::string& where :
       {nested(20000, "(", ")"), nested(20000, "not ", ""),
        nested(20000, "Left(", ", 1)"), nested(65, "(", ")")}) {
    try {
      ParseSelect(base + where, schema);
      ADD_FAILURE() << "no error at " << where.substr(0, 20);
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Syntax error (nested too deeply) in query expression '" +
                    where + "'.");
    }
  }
  // A flat chain of 20000 And/Or terms is not nesting and must parse. With the leading Name = 'a',
  // each of its 20001 comparisons binds one value.
  std::string chain = "Name = 'a'";
  for (int i = 0; i < 20000; ++i)
    chain += i % 2 ? " and Type = 'b'" : " or Type = 'c'";
  SelectPlan plan = ParseSelect(base + chain, schema);
  EXPECT_EQ(plan.params.size(), 20001u);
}

// A summary's outputs: names (alias, field, else Expr1000 on) and types.
TEST(JetSqlPlan, SummaryOutputs) {
  // Aggregates without an alias are numbered in output order from Expr1000, and an aliased one
  // (Total) takes no number. Count gives Long, Sum and Avg of an Integer give Double, and Min and
  // Max keep their argument's type, even Boolean. The parameters are the caller's 0 from WHERE,
  // then the literal 1 from HAVING.
  FakeSchema schema;
  SelectPlan p = ParseSelect(
      "select Count(*), ProfileType, Sum(ServiceNo) As Total, "
      "Avg(ServiceNo), Min(ProfileType), Max(SingleUse), Count(SingleUse) "
      "from Profiles where ServiceNo > ? group by ProfileType having "
      "Count(*) > 1 order by Total desc",
      schema, {0});
  EXPECT_TRUE(p.summary);
  EXPECT_TRUE(p.columns.empty());
  std::vector<std::pair<std::string, FT>> outputs;
  for (const FieldInfo& f : p.outputs) outputs.emplace_back(f.Name, f.Type);
  EXPECT_EQ(outputs,
            (std::vector<std::pair<std::string, FT>>{{"Expr1000", FT::Long},
                                                     {"ProfileType", FT::Text},
                                                     {"Total", FT::Double},
                                                     {"Expr1001", FT::Double},
                                                     {"Expr1002", FT::Text},
                                                     {"Expr1003", FT::Boolean},
                                                     {"Expr1004", FT::Long}}));
  EXPECT_TRUE(p.params == (std::vector<Value>{0, 1}));
  SelectPlan money =
      ParseSelect("select Sum(InvPrice), Avg(InvPrice) from Inventory", schema);
  EXPECT_EQ(money.outputs.at(0).Type, FT::Currency);
  EXPECT_EQ(money.outputs.at(1).Type, FT::Currency);
  // A plain field list is not a summary. GROUP BY alone makes one, even without an aggregate.
  EXPECT_FALSE(ParseSelect("select Type from Customer", schema).summary);
  EXPECT_TRUE(
      ParseSelect("select Type from Customer group by Type", schema).summary);
}

TEST(JetSqlPlan, SummaryErrors) {
  // Unlike Errors, these compare the whole message, including the quoted expression. The message
  // for an aggregate inside an aggregate quotes the whole statement.
  FakeSchema schema;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"select Name, Count(*) from Customer",
       "You tried to execute a query that does not include the specified "
       "expression 'Name' as part of an aggregate function."},
      {"select Type, Count(*) from Customer group by Type order by Name",
       "You tried to execute a query that does not include the specified "
       "expression 'Name' as part of an aggregate function."},
      {"select Type from Customer group by Type having Name = 'a'",
       "You tried to execute a query that does not include the specified "
       "expression 'Name' as part of an aggregate function."},
      {"select *, Count(*) from Customer",
       "Cannot group on fields selected with '*'."},
      {"select * from Customer where Count(*) > 1",
       "Cannot have aggregate function in WHERE clause (Count(*) > 1)."},
      {"select Sum(Count(*)) from Customer",
       "Cannot have aggregate function in expression (select Sum(Count(*)) "
       "from Customer)."},
      {"select Sum(Name) from Customer",
       "Data type mismatch in criteria expression."},
      {"select Count(Nope) from Customer",
       "Unknown field 'Nope' in table 'Customer'."},
      {"select Count(*) from Customer group by",
       "Syntax error in query "
       "expression ''."},
      {"select Total(Name) from Customer",
       "Unknown field 'Total' in table "
       "'Customer'."},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      ParseSelect(text, schema);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // An aggregate in a statement that changes rows must be refused as well.
  EXPECT_THROW(ParseModify("delete from Customer where Count(*) > 0", schema),
               Error);
}

TEST(JetSqlPlan, LooksLikeSelectAndQuoteIdentifier) {
  // The character after SELECT may be anything that is not a word character, so "Select*from"
  // counts and "Selection" does not. For "", substr(0, 6) is empty and so cannot equal SELECT.
  EXPECT_TRUE(LooksLikeSelect("  select * from x"));
  EXPECT_TRUE(LooksLikeSelect("\tSELECT\n*"));
  EXPECT_TRUE(LooksLikeSelect("Select*from t"));
  EXPECT_FALSE(LooksLikeSelect("Customer"));
  EXPECT_FALSE(LooksLikeSelect("Selection"));
  EXPECT_FALSE(LooksLikeSelect("delete from x"));
  EXPECT_FALSE(LooksLikeSelect(""));
  EXPECT_EQ(QuoteIdentifier("Name"), "\"Name\"");
  EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
}

// ---- Results on SQLite ------------------------------------------------

// An in-memory SQLite database laid out as the engine stores tables: text
// columns compare without regard to case, dates are REAL serials, Booleans
// the integers -1 / 0.
class SqliteRun : public ::testing::Test {
 protected:
  // Lays out each table as the engine stores it. Text and Memo columns get COLLATE NOCASE unless
  // TableShape::NoCase says otherwise, DateTime columns are REAL serials, and all other types are
  // INTEGER columns. RegisterFunctions runs first so that plans calling glf_left, glf_right and
  // glf_mid can prepare.
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    RegisterFunctions(db_);
    for (const char* name : {"Payments", "History", "Customer", "Orders",
                             "Registry", "Profiles", "Adopted"}) {
      const TableShape& t = *schema_.FindTable(name);
      std::string sql = "CREATE TABLE " + QuoteIdentifier(t.name) + " (";
      for (std::size_t i = 0; i < t.fields.size(); ++i) {
        const FT type = t.fields[i].Type;
        sql += (i ? ", " : "") + QuoteIdentifier(t.fields[i].Name);
        sql += type == FT::Text || type == FT::Memo
                   ? (t.NoCase(static_cast<int>(i)) ? " TEXT COLLATE NOCASE"
                                                    : " TEXT")
               : type == FT::DateTime ? " REAL"
                                      : " INTEGER";
      }
      Exec(sql + ")");
    }
    // Indexes as the engine makes them: one per field, named after it.
    for (const char* x : {"Payments(PayID)", "Payments(PayDate)",
                          "Payments(Void)", "History(ServiceNo)",
                          "Customer(Name)", "Orders(Status)", "Adopted(Num)"}) {
      // Splits a "Table(Field)" spec. For "Payments(PayID)" (15 characters), table is the 8
      // characters before '('. Field starts at 9 and runs 15 - 8 - 2 = 5 characters, which is
      // PayID.
      const std::string spec = x;
      const std::string table = spec.substr(0, spec.find('('));
      const std::string field =
          spec.substr(table.size() + 1, spec.size() - table.size() - 2);
      // The index name is quoted whole, so "Payments.PayID" is a single name containing a dot. The
      // expected EXPLAIN QUERY PLAN lines in IndexesServeTheirFields name the index exactly this
      // way.
      Exec("CREATE INDEX " + QuoteIdentifier(table + "." + field) + " ON " +
           QuoteIdentifier(table) + " (" + QuoteIdentifier(field) + ")");
    }
  }
  void TearDown() override { sqlite3_close(db_); }

  // ASSERT_EQ inside a void helper returns from the helper only. The calling test continues, with
  // SQLite's message and the statement recorded in the failure.
  void Exec(const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
        << (err ? err : "") << " in " << sql;
  }

  // Binds as the engine stores values: Boolean as -1 / 0, Double and Currency as REAL, Date as its
  // REAL serial, Null as NULL, and every other kind as text. SQLITE_TRANSIENT makes SQLite copy
  // the text during the call, so the string AsText returns need not outlive it.
  static void Bind(sqlite3_stmt* st, int i, const Value& v) {
    switch (v.kind()) {
      case Value::Kind::Null:
        sqlite3_bind_null(st, i);
        break;
      case Value::Kind::Boolean:
        sqlite3_bind_int(st, i, v.AsBool() ? -1 : 0);
        break;
      case Value::Kind::Integer:
        sqlite3_bind_int64(st, i, v.AsInt());
        break;
      case Value::Kind::Double:
      case Value::Kind::Currency:
        sqlite3_bind_double(st, i, v.AsDouble());
        break;
      case Value::Kind::Date:
        sqlite3_bind_double(st, i, v.AsDate());
        break;
      default:
        sqlite3_bind_text(st, i, v.AsText().c_str(), -1, SQLITE_TRANSIENT);
        break;
    }
  }

  // The SQLite statement of a SELECT plan (rowid breaks ties), as the
  // engine's record sets run it.
  std::string Sql(const SelectPlan& plan, bool ordered = true) {
    // A summary plan already carries its complete SQLite statement, so it is run as given, without
    // the rowid tie-break.
    if (plan.summary) return plan.sql;
    const TableShape& t = *schema_.FindTable(plan.table);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < plan.columns.size(); ++i)
      sql += (i ? ", " : "") + QuoteIdentifier(t.fields[plan.columns[i]].Name);
    sql += " FROM " + QuoteIdentifier(plan.table);
    if (!plan.where.empty()) sql += " WHERE " + plan.where;
    if (!ordered) return sql;
    sql += " ORDER BY ";
    // Each term is followed by ", ", and rowid closes the list. With no order terms this gives
    // "ORDER BY rowid", so the expected rows are in insertion order.
    for (const OrderTerm& o : plan.order)
      sql += QuoteIdentifier(t.fields[o.field].Name) +
             (o.descending ? " DESC, " : ", ");
    return sql + "rowid";
  }

  // Runs a SELECT plan and returns the first output column of each row as
  // text, "<null>" for Null (all columns, joined by '|', when `all`).
  std::vector<std::string> Select(const std::string& text,
                                  const std::vector<Value>& caller = {},
                                  bool all = false) {
    // Runs the plan and expects it to finish without an SQLite error. Tests that expect a failure
    // use Failure instead.
    SelectPlan plan = ParseSelect(text, schema_, caller);
    std::vector<std::string> rows = Run(Sql(plan), plan.params, all);
    EXPECT_EQ(error_, "") << text;
    return rows;
  }

  // The message SQLite fails a SELECT plan with ("" when it runs).
  std::string Failure(const std::string& text) {
    // Returns error_ as Run left it. Errors raised inside glf_left and the other glf functions
    // come back as "glf:<number>:<text>", the form Fail in functions.cpp builds.
    SelectPlan plan = ParseSelect(text, schema_);
    Run(Sql(plan), plan.params);
    return error_;
  }

  // How SQLite finds the rows of a SELECT plan: the details of EXPLAIN QUERY
  // PLAN, without the order.
  std::string QueryPlan(const std::string& text,
                        const std::vector<Value>& caller = {}) {
    // Unordered, so the detail shows only how the rows are searched. Each row joins every column
    // with '|', and the detail is the text after the last '|'.
    SelectPlan plan = ParseSelect(text, schema_, caller);
    std::string detail;
    for (const std::string& row :
         Run("EXPLAIN QUERY PLAN " + Sql(plan, false), plan.params, true))
      detail += row.substr(row.rfind('|') + 1) + "\n";
    return detail;
  }

  // Runs a modify plan's filter as DELETE and returns the rows deleted.
  int Delete(const std::string& text) {
    // sqlite3_changes reports the rows changed by the most recent completed statement, which here
    // is this DELETE.
    ModifyPlan plan = ParseModify(text, schema_);
    std::string sql = "DELETE FROM " + QuoteIdentifier(plan.table);
    if (!plan.where.empty()) sql += " WHERE " + plan.where;
    Run(sql, plan.params);
    return sqlite3_changes(db_);
  }

  // Prepares, binds and steps one statement. A statement that fails to prepare records a failure
  // and returns no rows, leaving error_ as it was.
  std::vector<std::string> Run(const std::string& sql,
                               const std::vector<Value>& params,
                               bool all = false) {
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql;
      return out;
    }
    // The placeholder count must equal the number of bound values: the plan's SQL holds values
    // only as '?' or as the literal ''.
    EXPECT_EQ(sqlite3_bind_parameter_count(st),
              static_cast<int>(params.size()));
    // SQLite parameter indexes start at 1, so value i goes to placeholder i + 1.
    for (std::size_t i = 0; i < params.size(); ++i)
      Bind(st, static_cast<int>(i) + 1, params[i]);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string row;
      // Only the first column is read unless `all` asks for every column.
      const int n = all ? sqlite3_column_count(st) : 1;
      for (int i = 0; i < n; ++i) {
        // sqlite3_column_text gives nullptr for an SQL NULL, which is shown as "<null>".
        const unsigned char* s = sqlite3_column_text(st, i);
        row += (i ? "|" : "") +
               std::string(s ? reinterpret_cast<const char*>(s) : "<null>");
      }
      out.push_back(row);
    }
    // Any ending other than SQLITE_DONE, such as an error raised by a glf function mid-step, is
    // kept as SQLite's message.
    error_ = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return out;
  }

  using Rows = std::vector<std::string>;
  FakeSchema schema_;
  sqlite3* db_ = nullptr;
  std::string error_;  // of the last Run: SQLite's message, "" when none
};

// Left(ordernumber,2) = 'AR' matches 'AR100', 'ar101' and 'Ar104' regardless of case. It excludes
// 'A', whose Left is 'A', and excludes '' and the Null ordernumber. Void = 0 excludes -1 and the
// Null Void. SQLite sorts the Null PayID first in ascending order and last in descending order.
TEST_F(SqliteRun, ReceivablePaymentsByPayId) {
  Exec(R"(INSERT INTO Payments (PayID, OrderNumber, Void) VALUES
          (5, 'AR100', 0), (NULL, 'ar101', 0), (9, 'AR102', -1),
          (12, 'XX103', 0), (-2, 'Ar104', 0), (7, NULL, 0), (8, 'AR105', NULL),
          (3, 'A', 0), (4, '', 0))");
  const std::string base =
      "Select PayID from Payments where left(ordernumber,2)='AR' and Void=0 "
      "order by PayID";
  // Descending: the highest first, the empty identifier last.
  EXPECT_EQ(Select(base + " Desc"), (Rows{"5", "-2", "<null>"}));
  // Ascending: the empty identifier first, then from the lowest.
  EXPECT_EQ(Select(base), (Rows{"<null>", "-2", "5"}));
}

// NULL sorts before '' in ascending order, and the text keys order without regard to case: A1, b2,
// C3. In the Not In case, 'b2' is excluded as equal to 'B2', and the Null CustID drops out because
// NOT IN with Null is not true.
TEST_F(SqliteRun, EmptyTextsSortNextToNull) {
  Exec(R"(INSERT INTO Customer (CustID, Type) VALUES
          ('b2', 'x'), (NULL, 'A'), ('C3', NULL), ('', ''), ('A1', 'X'))");
  EXPECT_EQ(Select("Select custid from customer order by custid"),
            (Rows{"<null>", "", "A1", "b2", "C3"}));
  EXPECT_EQ(Select("Select custid from customer order by custid Desc"),
            (Rows{"C3", "b2", "A1", "", "<null>"}));
  // <> 'X' leaves out 'x' (case) and Null, keeps the zero-length type.
  EXPECT_EQ(Select("Select * from Customer Where Type <> 'X' Order by CustID"),
            (Rows{"<null>", ""}));
  EXPECT_EQ(Select("select CustID from Customer where Type = '' or Type is "
                   "null order by CustID"),
            (Rows{"", "C3"}));
  EXPECT_EQ(Select("select CustID from Customer where CustID Not In ('A1', "
                   "'B2') order by CustID"),
            (Rows{"", "C3"}));
}

TEST_F(SqliteRun, DatesCompareAsSerials) {
  const double aug11 = kAug11_2026, mar14 = kMar14_2026;
  // Serials are written with std::to_string, which keeps six decimals. That is exact for the
  // whole-day values and close enough for the 10-hour offset, which is used only in > and Between
  // comparisons.
  Exec(
      "INSERT INTO History (AutoID, LastDate, DueDate) VALUES "
      "('same day', " +
      std::to_string(aug11) +
      ", 5), "
      "('later that day', " +
      std::to_string(aug11 + 10 / 24.0) +
      ", NULL), "
      "('next day', " +
      std::to_string(aug11 + 1) +
      ", 3), "
      "('no date', NULL, NULL), "
      "('before', " +
      std::to_string(aug11 - 1) + ", 1)");
  // Midnight of August 11 itself is not greater than the literal, so only the later time and the
  // next day qualify. They are ordered by DueDate with Null first.
  EXPECT_EQ(Select("select * from History where LastDate> #08/11/2026# order "
                   "by DueDate"),
            (Rows{"later that day", "next day"}));
  // The text '08/11/2026' is read as a date because it is compared with a Date/Time field. The
  // range therefore ends at midnight, and the 10:00 row is outside it. Without ORDER BY, the rows
  // come back in rowid order.
  EXPECT_EQ(Select("select * from History where LastDate Between #8/10/26# "
                   "And '08/11/2026'"),
            (Rows{"same day", "before"}));

  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_,
                               "INSERT INTO Payments (PayID, PayDate) VALUES "
                               "(?, ?)",
                               -1, &st, nullptr),
            SQLITE_OK);
  // Serials are bound as exact doubles, so equality with the literal's serial matches row 1 only.
  // Row 2, one second later, does not match.
  const std::vector<std::pair<int, double>> rows = {
      {1, mar14 + k150405},
      {2, mar14 + k150405 + 1 / 86400.0},
      {3, mar14},
      {4, mar14 + 1 + k150405}};
  for (const auto& [id, serial] : rows) {
    sqlite3_bind_int(st, 1, id);
    sqlite3_bind_double(st, 2, serial);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  EXPECT_EQ(Select("select PayID from Payments where PayDate=#03/14/2026 "
                   "15:04:05#"),
            (Rows{"1"}));
  // A caller Date binds as its serial. The midnight value matches only row 3, not the rows later
  // that day.
  EXPECT_EQ(Select("select PayID from Payments where PayDate = ?",
                   {Value::Date(mar14)}),
            (Rows{"3"}));
}

// Between compares texts: '' and 'a' fall outside '6' to '8', and Not Between returns them, while
// the Null status satisfies neither. UCase(OrderNumber) = 'o1' still matches o1 because the
// comparison ignores case. The number 7 matches the text '7'.
TEST_F(SqliteRun, TextComparisonsIgnoreCase) {
  Exec(R"(INSERT INTO Orders VALUES ('o1', '5'), ('o2', '6'), ('o3', '7'),
          ('o4', '8'), ('o5', '9'), ('o6', NULL), ('o7', ''), ('o8', 'a'))");
  EXPECT_EQ(Select("SELECT * FROM Orders WHERE Status Between '6' and '8'"),
            (Rows{"o2", "o3", "o4"}));
  EXPECT_EQ(Select("SELECT * FROM Orders WHERE Status Not Between '6' and "
                   "'8'"),
            (Rows{"o1", "o5", "o7", "o8"}));
  EXPECT_EQ(Select("SELECT * FROM Orders WHERE Status = 'A' or "
                   "UCase(OrderNumber) = 'o1'"),
            (Rows{"o1", "o8"}));
  EXPECT_EQ(Select("SELECT * FROM Orders WHERE left(Status, 5) = 'A'"),
            (Rows{"o8"}));
  EXPECT_EQ(Select("SELECT * FROM Orders WHERE Status = 7"), (Rows{"o3"}));
}

// With '=', the '*' is an ordinary character, so LocCode = 'ALL*' matches 'all*' by case alone and
// not 'ALLX'. With Like, 'all*' is a wildcard and matches three rows. '[*]' matches a literal
// star, which leaves 'all*' and 'ALL*'.
TEST_F(SqliteRun, RegistryRowsMatchLiterally) {
  Exec(R"(INSERT INTO Registry VALUES ('Backup', 'mine', 'LOC1'),
          ('backup', 'all', 'all*'), ('Backup', 'other', 'ALLX'),
          ('x'' or ''1''=''1', 'odd', 'ALL*'))");
  EXPECT_EQ(Select("select Data from Registry where Name='Backup' and "
                   "LocCode='ALL*'"),
            (Rows{"all"}));
  EXPECT_EQ(Select("select Data from Registry where Name='Backup' and "
                   "LocCode='LOC1'"),
            (Rows{"mine"}));
  // The spliced text is one value: it matches the one row named so.
  EXPECT_EQ(Select("select Data from Registry where Name='x'' or ''1''=''1' "
                   "and LocCode='ALL*'"),
            (Rows{"odd"}));
  EXPECT_EQ(Select("select Data from Registry where LocCode Like 'all*'"),
            (Rows{"all", "other", "odd"}));
  EXPECT_EQ(Select("select Data from Registry where LocCode Like 'all[*]'"),
            (Rows{"all", "odd"}));
  // The delete ignores case too, so the three 'Backup' rows go and the spliced-name row stays.
  EXPECT_EQ(Delete("delete from Registry where Name = 'BACKUP'"), 3);
}

// Jet wildcards over case-insensitive text: ? is one character, even the two-byte É of 'Émile',
// and # is one digit. [..] is a set, with ! negating it. A Null Name matches no pattern, not even
// one under Not Like.
TEST_F(SqliteRun, LikeWildcardsAndFunctions) {
  Exec(R"(INSERT INTO Customer (CustID, Name, Source) VALUES
          ('1', 'Anderson', ' Radio '), ('2', 'andy', 'TV'),
          ('3', 'Bob7', NULL), ('4', 'B?b', ''), ('5', NULL, 'Web'),
          ('6', 'Émile', 'x'))");
  struct Case {
    std::string where;
    Rows ids;
    std::vector<Value> caller = {};
  };
  const std::vector<Case> cases = {
      {"Name Like 'and*'", {"1", "2"}},
      {"Name Like ? and Source <> ?", {"2"}, {"AND*", " radio "}},
      {"Name Like 'AND?'", {"2"}},
      {"Name Like 'Bob#'", {"3"}},
      {"Name Like 'B[?]b'", {"4"}},
      {"Name Like '[!a]*'", {"3", "4", "6"}},
      {"Name Like '[a-b]?"
       "?'",
       {"4"}},
      {"Name Not Like '*o*'", {"2", "4", "6"}},
      {"Name Like '?mile'", {"6"}},
      {"Right(Name, 3) = 'SON'", {"1"}},
      {"Right(Name, 10) = 'andy'", {"2"}},
      {"Right(Name, 0) = ''", {"1", "2", "3", "4", "6"}},
      {"Left(Name, 0) = '' and Len(Name) = 4 and Left(Name, 99) = 'ANDY'",
       {"2"}},
      {"Mid(Name, 2, 3) = 'nde'", {"1"}},
      {"Mid(Name, 4) = 'erson'", {"1"}},
      {"Trim(Source) = 'radio' and LTrim(Source) = 'Radio ' and "
       "RTrim(Source) = ' Radio'",
       {"1"}},
      {"LCase(Source) In ('tv', 'web')", {"2", "5"}},
      {"Len(Source) = 0", {"4"}},
      {"Not (Source Is Null)", {"1", "2", "4", "5", "6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(Select("select CustID from Customer where " + c.where, c.caller),
              c.ids);
  }
}

// Comparisons with a number or date field leave its index usable; text
// comparisons ignore case whether or not a NOCASE column takes part.
TEST_F(SqliteRun, IndexesServeTheirFields) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"select * from Payments where PayID = 377777",
       "SEARCH Payments USING INDEX Payments.PayID (PayID=?)"},
      {"select * from Payments where PayID = '377777'",
       "SEARCH Payments USING INDEX Payments.PayID (PayID=?)"},
      {"select * from Payments where PayID between 5 and 9",
       "SEARCH Payments USING INDEX Payments.PayID (PayID>? AND PayID<?)"},
      {"select * from Payments where PayID in (1, 2)",
       "SEARCH Payments USING INDEX Payments.PayID (PayID=?)"},
      {"select * from Payments where PayDate > #08/11/2026#",
       "SEARCH Payments USING INDEX Payments.PayDate (PayDate>?)"},
      {"select * from Payments where Void = True",
       "SEARCH Payments USING INDEX Payments.Void (Void=?)"},
      {"select * from History where ServiceNo = ?",
       "SEARCH History USING INDEX History.ServiceNo (ServiceNo=?)"},
      {"select * from Customer where Name = 'Smith'",
       "SEARCH Customer USING INDEX Customer.Name (Name=?)"},
      {"select * from Orders where Status >= '6'",
       "SEARCH Orders USING INDEX Orders.Status (Status>?)"},
      {"select * from Adopted where Num = 3",
       "SEARCH Adopted USING INDEX Adopted.Num (Num=?)"},
      {"select Count(*) from Payments where PayID = 5",
       "SEARCH Payments USING COVERING INDEX Payments.PayID (PayID=?)"},
  };
  for (const auto& [text, plan] : cases) {
    SCOPED_TRACE(text);
    const std::vector<Value> caller = text.find('?') == std::string::npos
                                          ? std::vector<Value>{}
                                          : std::vector<Value>{"3"};
    EXPECT_EQ(QueryPlan(text, caller), plan + "\n");
  }
  Exec(R"(INSERT INTO Adopted VALUES ('Abc', 1), ('abc', 2), ('ABD', 3))");
  EXPECT_EQ(Select("select Num from Adopted where Note = 'ABC' order by Num"),
            (Rows{"1", "2"}));
  EXPECT_EQ(Select("select Num from Adopted where Note between 'abc' and "
                   "'abc' or Note in ('abd') order by Num"),
            (Rows{"1", "2", "3"}));
}

// Positions and counts out of range: a start beyond the text gives "", a
// count beyond it the whole text, no position wraps; a negative count or a
// start below 1 fails.
TEST_F(SqliteRun, TextFunctionsWithPositionsOutOfRange) {
  // Counts and positions are in characters of UTF-8 text, as glf_left, glf_right and glf_mid read
  // them. Out-of-range values are clamped to 64 bits, not wrapped. For example, 4294967297 is one
  // past 2^32: as a start it gives "" rather than acting as 1, and a length of 4294967296 takes
  // the rest rather than nothing. Left(Name, 2.5) rounds half to even to 2, giving 'An', which
  // equals 'an' without regard to case. The Null name row is never returned except by Is Null.
  Exec(R"(INSERT INTO Customer (CustID, Name) VALUES ('1', 'Anderson'),
          ('2', 'ab'), ('3', NULL), ('4', 'Ærø'))");
  struct Case {
    std::string where;
    Rows ids;
  };
  const std::vector<Case> cases = {
      {"Mid(Name, 4294967295, 1) = 'a'", {}},
      {"Mid(Name, 4294967297, 1) = ''", {"1", "2", "4"}},
      {"Mid(Name, 9223372036854775807) = ''", {"1", "2", "4"}},
      {"Mid(Name, 1e300, 1) = ''", {"1", "2", "4"}},
      {"Mid(Name, 2, 4294967296) = 'b'", {"2"}},
      {"Mid(Name, 1, 0) = ''", {"1", "2", "4"}},
      {"Mid(Name, 2, 1) = 'r'", {"4"}},
      {"Left(Name, 2147483648) = 'Anderson'", {"1"}},
      {"Left(Name, 100) = 'Anderson'", {"1"}},
      {"Left(Name, 4294967296) = 'ab'", {"2"}},
      {"Left(Name, 2.5) = 'an'", {"1"}},
      {"Left(Name, 2) = 'Ær'", {"4"}},
      {"Right(Name, 9223372036854775807) = 'ab'", {"2"}},
      {"Right(Name, 2) = 'rø'", {"4"}},
      {"Left(Name, 3) Is Null", {"3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(Select("select CustID from Customer where " + c.where +
                     " order by CustID"),
              c.ids);
  }
  // The count checks run before the Null test on the text, so these fail even though a row with a
  // Null Name exists. Each failure surfaces as SQLite's error message for the step.
  for (const char* where :
       {"Mid(Name, 0, 1) = 'a'", "Mid(Name, -4294967295) = 'a'",
        "Mid(Name, 1, -1) = 'a'", "Left(Name, -1) = 'a'",
        "Right(Name, -2147483649) = 'a'"}) {
    EXPECT_EQ(Failure(std::string("select * from Customer where ") + where),
              "glf:5:Invalid procedure call or argument.")
        << where;
  }
  // A Null count gives "Invalid use of Null.". A text count that is no number gives "Type
  // mismatch.", because its numeric type stays text.
  EXPECT_EQ(Failure("select * from Customer where Left(Name, Null) = 'a'"),
            "glf:94:Invalid use of Null.");
  EXPECT_EQ(Failure("select * from Customer where Left(Name, 'x') = 'a'"),
            "glf:13:Type mismatch.");
}

// Aggregates skip Nulls; Sum, Min, Max and Avg of no value are Null; groups
// of texts ignore case; Having and Order By see the groups.
TEST_F(SqliteRun, Summaries) {
  // Over all six rows: Count(*) is 6 and Count(ServiceNo) is 4 (1, 2, 12, 4). Sum is 19, Min 1,
  // Max 12 and Avg 19/4 = 4.75. Sum(SingleUse) is -1 + 0 + 0 - 1 = -2.
  Exec(R"(INSERT INTO Profiles VALUES ('AB', 1, -1), ('ab', 2, 0),
          ('AB', NULL, NULL), ('CD', 12, 0), ('EF', NULL, NULL),
          (NULL, 4, -1))");
  EXPECT_EQ(Select("select Count(*), Count(ServiceNo), Sum(ServiceNo), "
                   "Min(ServiceNo), Max(ServiceNo), Avg(ServiceNo), "
                   "Sum(SingleUse) from Profiles",
                   {}, true),
            (Rows{"6|4|19|1|12|4.75|-2"}));
  // No row qualifies, so Count(*) gives 0 and every other aggregate gives Null.
  EXPECT_EQ(Select("select Count(*), Sum(ServiceNo), Min(ProfileType), "
                   "Avg(ServiceNo) from Profiles where ServiceNo > 100",
                   {}, true),
            (Rows{"0|<null>|<null>|<null>"}));
  // 'AB', 'ab' and 'AB' form one group of 3 under NOCASE, with sum 1 + 2 = 3 because the Null is
  // skipped. The Null group sorts first. EF has only a Null ServiceNo, so its Sum is Null.
  EXPECT_EQ(Select("select ProfileType, Count(*) as N, Sum(ServiceNo) from "
                   "Profiles group by ProfileType order by ProfileType",
                   {}, true),
            (Rows{"<null>|1|4", "AB|3|3", "CD|1|12", "EF|1|<null>"}));
  // HAVING drops EF, whose Count(ServiceNo) is 0, and the Null group. The alias N orders AB (2)
  // before CD (1).
  EXPECT_EQ(Select("select ProfileType, Count(ServiceNo) as N from Profiles "
                   "group by ProfileType having Count(ServiceNo) >= 1 and "
                   "ProfileType Is Not Null order by N desc, ProfileType "
                   "desc",
                   {}, true),
            (Rows{"AB|2", "CD|1"}));
  // HAVING without GROUP BY treats the four rows with ServiceNo < 13 as one group. Max of 'AB',
  // 'ab', 'CD' and Null is 'CD'.
  EXPECT_EQ(Select("select Max(ProfileType) from Profiles where ServiceNo < "
                   "13 having Count(*) = 4"),
            (Rows{"CD"}));
  // AB has 3 rows and comes first. The others have 1 row each and are ordered by type, with the
  // Null type first.
  EXPECT_EQ(Select("select ProfileType from Profiles group by ProfileType "
                   "order by Count(*) desc, ProfileType"),
            (Rows{"AB", "<null>", "CD", "EF"}));
}

TEST_F(SqliteRun, BooleansAndNumbers) {
  Exec(R"(INSERT INTO Profiles VALUES ('AB', 1, -1), ('ab', 2, 0),
          ('AB', 12, NULL), ('CD', 12, 0))");
  EXPECT_EQ(Select("select ServiceNo from Profiles where SingleUse = True"),
            (Rows{"1"}));
  EXPECT_EQ(Select("select ServiceNo from Profiles where SingleUse = False "
                   "and ProfileType = 'AB'"),
            (Rows{"2"}));
  EXPECT_EQ(Select("select ServiceNo from Profiles where SingleUse <> 0"),
            (Rows{"1"}));
  EXPECT_EQ(Select("select * from Profiles where ProfileType='ab' and "
                   "ServiceNo=12"),
            (Rows{"AB"}));
  EXPECT_EQ(Select("select ServiceNo from Profiles where ServiceNo = '2' or "
                   "ServiceNo > 11.5 order by ServiceNo desc"),
            (Rows{"12", "12", "2"}));
}

}  // namespace
}  // namespace glf::engine::sql
