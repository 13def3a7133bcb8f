// Every SELECT the maintenance routines run, against small tables holding
// Nulls, zero-length texts, mixed case and dates: the rows that come back
// and their order.
#include "engine/test_util.h"

namespace glf::engine {
namespace {

using namespace glf::engine::testing;
using FT = FieldType;

// The fixture's tables are small on purpose: each holds the awkward values a routine's statement
// meets, namely Null beside zero-length text, lower case beside upper, negative and missing
// identifiers, and dates with and without a time. The expected orders in the cases below follow
// directly from these rows.
class SqlStatementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = engine_.CreateDatabase(dir_ / "shop.mdb", kLocaleGeneral);
    // Every table and row is created inside one transaction, committed at the end of SetUp, so the
    // cases see the data as it stands after the commit.
    engine_.BeginTrans();
    // Row 3 has a Null Name and a zero-length Source, and row 4 has a lower-case Name and a Null
    // Type. So "Type <> 'X' Order by Name" gives 3 then 1: row 2 is 'X', and row 4's Null Type
    // does not satisfy <>, so it drops out too.
    Table("Customer",
          {Text("CustID", 7), Text("Name", 30, true), Text("Type", 1, true),
           Text("Source", 2, true)},
          {{"1", "Zed", "A", "0"},
           {"2", "Amy", "X", "1"},
           {"3", Value(), "B", ""},
           {"4", "bob", Value(), Value()}},
          {IndexDef{"PrimaryKey", "+CustID", true, false},
           IndexDef{"Name", "+Name", false, false}});
    // A3 has a Null CustID, so ORDER BY CustID lists it before A1 and A2.
    Table("Automobile",
          {Text("AutoID", 10), Text("CustID", 7), Text("ProfileType", 2, true)},
          {{"A1", "1", "P1"}, {"A2", "1", ""}, {"A3", Value(), "P1"}},
          {IndexDef{"CustID", "+CustID", false, false}});
    // The statuses are single characters, so Between compares text. Between '1' and '4' takes '2'
    // and '4' (O2, O3), and O7's Null sorts first under ORDER BY Status.
    Table("Orders", {Text("OrderNumber", 10), Text("Status", 1, true)},
          {{"O1", "0"},
           {"O2", "2"},
           {"O3", "4"},
           {"O4", "6"},
           {"O5", "8"},
           {"O6", "9"},
           {"O7", Value()}});
    // Tech holds Null, "", "t1" and "T2". The expected order O2, O3, O4, O1 puts "t1" before "T2",
    // which a plain byte comparison would not: upper case comes first there.
    Table("Tasks",
          {Text("OrderNumber", 10), Text("Status", 1), Text("Tech", 4, true)},
          {{"O1", "1", "T2"},
           {"O2", "2", Value()},
           {"O3", "2", ""},
           {"O4", "1", "t1"}});
    // "ar3" is lower case and yet matches left(ordernumber,2)='AR'. AR4 is voided, and AR2 has a
    // Null PayID. Descending order therefore gives 5, -2, Null, and ascending gives the reverse.
    Table(
        "Payments",
        {Num("PayID", FT::Long), Text("OrderNumber", 10), Text("PayStatus", 1),
         Num("Void", FT::Boolean), Num("PayDate", FT::DateTime)},
        {{5, "AR1", "0", false, "01/02/2020 10:00:00"},
         {Value(), "AR2", "1", false, "01/02/2020"},
         {3, "XX1", "0", false, Value()},
         {-2, "ar3", "2", false, Value()},
         {7, "AR4", "0", true, Value()}},
        {IndexDef{"PayID", "+PayID", false, false}});
    // One row has a Null AutoID. Under "order by AutoID,ServiceNo,DueDate Desc" it comes first,
    // followed by A1's three rows with their Null DueDate last in the descending order, then A2.
    // That gives <Null>, 12/01/2024, 07/01/2020, <Null>, 09/01/2024.
    Table("History",
          {Text("AutoID", 10), Num("ServiceNo", FT::Integer),
           Num("LastDate", FT::DateTime), Num("DueDate", FT::DateTime)},
          {{"A1", 3, "06/01/2024", Value()},
           {"A1", 3, "06/01/2024", "12/01/2024"},
           {"A1", 3, "01/01/2020", "07/01/2020"},
           {"A2", 1, "06/15/2024", "09/01/2024"},
           {Value(), 1, "01/01/2019", Value()}});
    // The P1/3 row's SingleUse is false and is read back as the text "False".
    Table("Profiles",
          {Text("ProfileType", 2), Num("ServiceNo", FT::Integer),
           Num("SingleUse", FT::Boolean)},
          {{"P1", 3, false}, {"P1", 4, true}});
    // The expected order is Null, "", "A", "b": Null before zero-length text, and "A" before "b"
    // whatever their case.
    Table("Supplier", {Text("SupplierName", 30, true)},
          {{"b"}, {"A"}, {Value()}, {""}});
    // With DESC, the Null date comes last.
    Table("ARBillings", {Num("TDate", FT::DateTime)},
          {{"01/01/2021"}, {Value()}, {"03/01/2021"}});
    Table("Summary", {Text("Status", 1)}, {{"1"}, {"0"}});
    // InvPriceC is a Single holding 1.25, which must read back as exactly "1.25".
    Table("Inventory",
          {Text("InvPartNo", 16), Num("InvPrice", FT::Single),
           Num("InvPriceW", FT::Single), Num("InvPriceC", FT::Single),
           Num("InvPriceS", FT::Single)},
          {{"P2", 1.5, Value(), 1.25, Value()},
           {"P1", Value(), Value(), Value(), Value()}});
    // Ordering by CustID sorts Null, then "", then "12", then "1234567". So the PayIDs come out as
    // 2, 3, 4, 1.
    Table("Allocations", {Text("CustID", 7, true), Num("PayID", FT::Long)},
          {{"1234567", 1}, {Value(), 2}, {"", 3}, {"12", 4}});
    Table("Services", {Text("OrderNumber", 10), Text("Description", 30, true)},
          {{"O1", "Oil"}, {"O2", ""}});
    // The second row's LocCode contains '*'. The case that compares it with '=' finds it as a
    // plain character, and Name='color' still matches "Color".
    Table("Registry", {Text("Name", 30), Text("Data", 50), Text("LocCode", 4)},
          {{"Color", "Red", "AB12"}, {"Color", "Blue", "ALL*"}});
    Table("Ver", {Num("Mileage", FT::Long)}, {{1}});
    engine_.CommitTrans();
  }

  // The definition is appended before any row. AddRow then opens, fills, updates and closes one
  // record set per row, putting the values in field order.
  void Table(const std::string& name, std::vector<FieldDef> fields,
             std::vector<std::vector<Value>> rows,
             std::vector<IndexDef> indexes = {}) {
    TableDef t;
    t.Name = name;
    for (auto& f : fields) t.Fields.Append(f);
    for (auto& x : indexes) t.Indexes.Append(x);
    db_->AppendTableDef(t);
    for (const auto& r : rows) AddRow(*db_, name, r);
  }

  TestFolder dir_;
  DBEngine engine_;
  std::shared_ptr<Database> db_;
};

// Each case opens its statement, reads one field from every row as text and compares the list with
// the expected one. SCOPED_TRACE tags any failure with the SQL that produced it.
TEST_F(SqlStatementsTest, TheRoutinesStatementsGiveTheRowsInOrder) {
  using V = std::vector<std::string>;
  struct Case {
    const char* sql;
    const char* field;  // the field shown
    V expected;
  } cases[] = {
      // Stored queries.
      {"SELECT * FROM Automobile ORDER BY CustID", "AutoID",
       V{"A3", "A1", "A2"}},
      {"SELECT CustID, Name FROM Customer ORDER BY CustID", "Name",
       V{"Zed", "Amy", "<Null>", "bob"}},
      {"SELECT * FROM Customer ORDER BY Name", "Name",
       V{"<Null>", "Amy", "bob", "Zed"}},
      {"Select * from Customer Where Type <> 'X' Order by Name", "CustID",
       V{"3", "1"}},
      {"SELECT * FROM Supplier ORDER BY SupplierName", "SupplierName",
       V{"<Null>", "", "A", "b"}},
      {"SELECT * FROM ARBillings ORDER BY TDate DESC", "TDate",
       V{"03/01/2021", "01/01/2021", "<Null>"}},
      {"SELECT * FROM Summary ORDER BY Status", "Status", V{"0", "1"}},
      {"SELECT * FROM Orders WHERE Status Between '6' and '8'", "OrderNumber",
       V{"O4", "O5"}},
      {"SELECT * FROM Orders WHERE Status Between '2' and '4'", "OrderNumber",
       V{"O2", "O3"}},
      {"SELECT * FROM Orders WHERE Status = '0'", "OrderNumber", V{"O1"}},
      {"SELECT * FROM Orders WHERE Status Between '1' and '4'", "OrderNumber",
       V{"O2", "O3"}},
      {"SELECT * FROM Tasks WHERE Status = '2'", "OrderNumber", V{"O2", "O3"}},
      {"SELECT * FROM Tasks WHERE Status = '1'", "OrderNumber", V{"O1", "O4"}},
      {"SELECT * FROM Payments WHERE PayStatus Between '0' and '1'",
       "OrderNumber", V{"AR1", "AR2", "XX1", "AR4"}},
      {"SELECT * FROM Orders ORDER BY Status", "OrderNumber",
       V{"O7", "O1", "O2", "O3", "O4", "O5", "O6"}},
      {"SELECT * FROM Tasks ORDER BY Status", "OrderNumber",
       V{"O1", "O4", "O2", "O3"}},
      // The null-field engine's two record sources.
      {"Select custid from customer order by custid Desc", "custid",
       V{"4", "3", "2", "1"}},
      {"Select Name from customer order by Name", "Name",
       V{"<Null>", "Amy", "bob", "Zed"}},
      {"Select SupplierName from Supplier order by SupplierName Desc",
       "SupplierName", V{"b", "A", "", "<Null>"}},
      // Service history.
      {"select AutoID,ProfileType from Automobile where AutoID='A1'",
       "ProfileType", V{"P1"}},
      {"select * from History where LastDate> #01/01/2024# order by DueDate",
       "DueDate", V{"<Null>", "09/01/2024", "12/01/2024"}},
      {"select * from Profiles where ProfileType='P1' and ServiceNo=3",
       "SingleUse", V{"False"}},
      {"select * from History order by AutoID,ServiceNo,DueDate Desc",
       "DueDate",
       V{"<Null>", "12/01/2024", "07/01/2020", "<Null>", "09/01/2024"}},
      // Identifiers and prices.
      {"select InvPartNo,InvPrice,InvPriceW,InvPriceC,InvPriceS from Inventory",
       "InvPriceC", V{"1.25", "<Null>"}},
      {"Select * from Allocations order by CustID", "PayID",
       V{"2", "3", "4", "1"}},
      {"select * from Payments where PayDate=#01/02/2020 10:00:00#", "PayID",
       V{"5"}},
      {"Select * from Payments where left(ordernumber,2)='AR' and Void=0 order "
       "by PayID Desc",
       "PayID", V{"5", "-2", "<Null>"}},
      {"Select * from Payments where left(ordernumber,2)='AR' and Void=0 order "
       "by PayID",
       "PayID", V{"<Null>", "-2", "5"}},
      {"Select * from Tasks order by Tech", "OrderNumber",
       V{"O2", "O3", "O4", "O1"}},
      {"Select * from Services where OrderNumber='O1'", "Description",
       V{"Oil"}},
      // Marketing sources, structure markers, copier, settings.
      {"Select Source from Customer", "Source", V{"0", "1", "", "<Null>"}},
      {"select Mileage from Ver", "Mileage", V{"1"}},
      {"Select * from Customer ", "CustID", V{"1", "2", "3", "4"}},
      {"select * from Registry where Name='Color' and LocCode='AB12'", "Data",
       V{"Red"}},
      {"select * from Registry where Name='color' and LocCode='ALL*'", "Data",
       V{"Blue"}},
      {"select * from Registry where Name='Color' and LocCode='ZZ99'", "Data",
       V{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    V got;
    try {
      auto rs = db_->OpenRecordset(c.sql);
      int f = rs->FieldIndex(c.field);
      // An ASSERT failing here returns from the whole test, so the cases after it are not run.
      ASSERT_GE(f, 0);
      for (; !rs->Eof(); rs->MoveNext()) {
        Value v = rs->Get(f);
        // Null is shown as "<Null>" so that it stays distinct from a zero-length text, which shows
        // as "".
        got.push_back(v.IsNull() ? "<Null>" : v.AsText());
      }
    } catch (const glf::Error& e) {
      // A raised error replaces the list with its description. The case then fails showing the
      // message rather than ending the loop.
      got = {"error: " + e.Description()};
    }
    EXPECT_EQ(got, c.expected);
  }
}

// The payment identifier pass: the walk in PayID order renumbers the empty
// and negative identifiers with numbers above the highest, moving each row
// ahead of the walk; every row is renumbered once.
TEST_F(SqlStatementsTest, RenumberingWalkMeetsEachRowOnce) {
  // The descending walk's first row holds the highest PayID among the matched rows (5), so
  // renumbering starts at 6.
  auto top = db_->OpenRecordset(
      "Select * from Payments where left(ordernumber,2)='AR' and Void=0 order "
      "by PayID Desc");
  std::int64_t next = top->Get("PayID").AsInt() + 1;
  // The ascending walk meets Null (AR2), then -2 (ar3), then 5.
  auto rs = db_->OpenRecordset(
      "Select * from Payments where left(ordernumber,2)='AR' and Void=0 order "
      "by PayID");
  int count = 0;
  for (; !rs->Eof(); rs->MoveNext()) {
    Value id = rs->Get("PayID");
    // IsEmpty is true for the Null PayID, so it is renumbered. The walk stops at the first
    // positive identifier, 5, so AR2 becomes 6 and ar3 becomes 7, giving count 2.
    if (!id.IsEmpty() && id.AsInt() > 0) break;
    ++count;
    rs->Edit();
    rs->Set("PayID", next++);
    rs->Update();
  }
  EXPECT_EQ(count, 2);
  // Like 'ar*' matches AR1, AR2 and ar3 regardless of case, and Void = 0 excludes AR4. What
  // remains is 5 plus the two new numbers.
  EXPECT_EQ(Column(*db_,
                   "select PayID from Payments where OrderNumber Like 'ar*' "
                   "and Void = 0 order by PayID"),
            (std::vector<std::string>{"5", "6", "7"}));
}

}  // namespace
}  // namespace glf::engine
