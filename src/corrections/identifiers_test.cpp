// Identifiers and prices: inventory prices, allocation customers,
// receivable payment identifiers, technicians of tasks.
#include "corrections/test_support.h"
#include "platform/files.h"

namespace glf::corrections::testing {
namespace {

using engine::Value;
using schema::Kind;

class IdentifiersTest : public CorrectionsTest {};

TEST_F(IdentifiersTest, ResolveNullPricesFillsListPriceAndLevels) {
  Make(Kind::ShopData);
  struct Item {
    const char* partNo;
    Value price, w, c, s;
    const char* after;
  };
  // Trace: P1 has no list price, so it gets 1 (not counted), and its three empty levels then take
  // that 1 (counted once). P2's empty S level takes 12.5. P3 gets a list price of 1, but its
  // levels are all set, so only P1 and P2 count.
  const Item items[] = {
      {"P1", Value(), Value(), Value(), Value(), "P1|1|1|1|1"},  // counted
      {"P2", Value(12.5), Value(3), Value(4), Value(), "P2|12.5|3|4|12.5"},
      {"P3", Value(), Value(3), Value(4), Value(5), "P3|1|3|4|5"},  // not
      {"P4", Value(8), Value(3), Value(4), Value(5), "P4|8|3|4|5"},
  };
  std::vector<std::string> expected;
  // Rows are read back in table order, so the expected list follows the insert order.
  for (const Item& i : items) {
    Exec("shopdata.mdb",
         "INSERT INTO Inventory (InvPartNo, InvPrice, InvPriceW, InvPriceC, "
         "InvPriceS) VALUES (?, ?, ?, ?, ?)",
         {Value(i.partNo), i.price, i.w, i.c, i.s});
    expected.push_back(i.after);
  }
  corrections.ResolveNullPrices();
  EXPECT_EQ(Rows("shopdata.mdb",
                 "SELECT InvPartNo, InvPrice, InvPriceW, InvPriceC, InvPriceS "
                 "FROM Inventory"),
            expected);
  EXPECT_EQ(ErrorLog(),
            std::vector<std::string>{
                "2 null prices resolved in the inventory listing."});
  // Each changed field gets its own ledger line, counted or not, with the Null old value and the
  // new one; the line identifies each Inventory row by InvPartNo alone.
  EXPECT_EQ(Ledger(),
            (std::vector<std::string>{
                "update\tshopdata.mdb\tInventory\tInvPartNo=P1\tInvPrice\t"
                "Single\t\\N\t1",
                "update\tshopdata.mdb\tInventory\tInvPartNo=P1\tInvPriceW\t"
                "Single\t\\N\t1",
                "update\tshopdata.mdb\tInventory\tInvPartNo=P1\tInvPriceC\t"
                "Single\t\\N\t1",
                "update\tshopdata.mdb\tInventory\tInvPartNo=P1\tInvPriceS\t"
                "Single\t\\N\t1",
                "update\tshopdata.mdb\tInventory\tInvPartNo=P2\tInvPriceS\t"
                "Single\t\\N\t12.5",
                "update\tshopdata.mdb\tInventory\tInvPartNo=P3\tInvPrice\t"
                "Single\t\\N\t1"}));

  // Without the file the open throws, and the pass puts its own prefix before the engine's
  // message.
  platform::DeleteFile(platform::PosixFileSystem(), Path("shopdata.mdb"));
  corrections.ResolveNullPrices();
  EXPECT_EQ(ErrorLog().back(),
            "Unable to resolve null prices in the inventory listing; Could not "
            "find file '" +
                Path("shopdata.mdb") + "'.");
}

class PaymentsTest : public CorrectionsTest {
 protected:
  PaymentsTest() { Make(Kind::MgmtData); }
  void Payment(const Value& payId, const std::string& order, bool isVoid,
               const Value& paid = Value(), const Value& custId = Value()) {
    Exec("mgmtdata.mdb",
         "INSERT INTO Payments (PayID, OrderNumber, Void, PayDate, CustID) "
         "VALUES (?, ?, ?, ?, ?)",
         {payId, Value(order), Value(isVoid), paid, custId});
  }
  void Allocation(const Value& paid, const Value& payId, const Value& custId) {
    Exec("mgmtdata.mdb",
         "INSERT INTO Allocations (PmtDate, PayID, CustID) VALUES (?, ?, ?)",
         {paid, payId, custId});
  }
};

TEST_F(PaymentsTest, ResolvePayIDsNumbersReceivablesAboveTheHighest) {
  // The highest receivable PayID is 9, so numbering starts at 10. Walked upward, AR2's Null gets
  // 10, AR4's 0 gets 11, and AR1's 5 ends the walk.
  Payment(Value(5), "AR1", false);
  Payment(Value(), "AR2", false);
  Payment(Value(9), "AR3", false);
  Payment(Value(0), "AR4", false);
  Payment(Value(), "1001", false);  // not receivable
  Payment(Value(), "AR5", true);    // void
  corrections.ResolvePayIDs();
  // In table order, the non-receivable and the void payment keep their Null.
  EXPECT_EQ(Rows("mgmtdata.mdb", "SELECT PayID FROM Payments"),
            (std::vector<std::string>{"5", "10", "9", "11", "NULL", "NULL"}));
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{
                            "2 Null PayIDs resolved in the payments table."});
  EXPECT_EQ(Ledger().size(), 2u);
  // The first ledger line belongs to AR2, whose identity includes its order number.
  EXPECT_NE(Ledger()[0].find(";OrderNumber=AR2;"), std::string::npos);
  EXPECT_NE(Ledger()[0].find("\tPayID\tLong\t\\N\t10"), std::string::npos)
      << Ledger()[0];

  // Every receivable now has a positive PayID, so the walk stops at the first row and no line is
  // logged.
  corrections.ResolvePayIDs();
  EXPECT_EQ(ErrorLog().size(), 1u);
}

TEST_F(PaymentsTest, ResolvePayIDsReportsItsOwnErrors) {
  // The next identifier does not fit a Long field.
  Payment(Value(2147483647LL), "AR1", false);
  // -1 is walked first and would get 2147483647 + 1 = 2147483648, which the Long field rejects;
  // the error ends the pass.
  Payment(Value(-1), "AR2", false);
  corrections.ResolvePayIDs();
  const auto log = ErrorLog();
  ASSERT_EQ(log.size(), 1u);
  // rfind at position 0 checks that the message starts with this text.
  EXPECT_EQ(log[0].rfind("The value '2147483648' is out of range", 0), 0u)
      << log[0];
  EXPECT_EQ(log[0].substr(log[0].size() - 21), " during ResolvePayIDs");
}

TEST_F(PaymentsTest, ResolveAllocCustIDsTakesThePaymentsCustomer) {
  // Date serials with a fraction; payments and allocations share these exact values, so each
  // allocation finds the payments of its date.
  const Value day1 = Value::Date(45000.5), day2 = Value::Date(45001.25);
  Payment(Value(7), "AR1", false, day1, Value("C000007"));
  Payment(Value(8), "AR2", false, day1, Value("C000008"));
  Payment(Value(9), "AR3", false, day2, Value("C000009"));
  Allocation(Value(), Value(7), Value());        // no date: skipped
  Allocation(day1, Value(8), Value());           // takes C000008
  Allocation(day1, Value(9), Value());           // no payment of that date
  Allocation(day2, Value(9), Value("A12"));      // short: resolved too
  Allocation(day1, Value(7), Value("C000001"));  // proper: the walk ends
  // Ordered by CustID, the three Null ones come first, then "A12", which has three characters and
  // is not proper, then "C000001", whose seven characters end the walk.
  corrections.ResolveAllocCustIDs();
  EXPECT_EQ(Rows("mgmtdata.mdb", "SELECT CustID FROM Allocations"),
            (std::vector<std::string>{"NULL", "C000008", "NULL", "C000009",
                                      "C000001"}));
  EXPECT_EQ(ErrorLog(),
            std::vector<std::string>{
                "2 Customer Identifiers resolved in allocation table."});
  EXPECT_EQ(Ledger().size(), 2u);
  {
    // Both saves went to the ledger as one group (two syncs), not one each.
    engine::DBEngine engine;
    // The engine reads the ledger groups from the file itself; the block ends before the pass runs
    // again.
    EXPECT_EQ(engine.OpenDatabase(Path("mgmtdata.mdb"))->LedgerGroups().size(),
              1u);
  }

  // Now the first identifiers in CustID order are the two unmatched Nulls and then seven-character
  // ones, so nothing more is filled and no second line is logged.
  corrections.ResolveAllocCustIDs();
  EXPECT_EQ(ErrorLog().size(), 1u);
  platform::DeleteFile(platform::PosixFileSystem(), Path("mgmtdata.mdb"));
  corrections.ResolveAllocCustIDs();
  EXPECT_EQ(ErrorLog().back(), "Could not find file '" + Path("mgmtdata.mdb") +
                                   "'. during ResolveAllocCustIDs");
}

TEST_F(PaymentsTest, ClearTechNullTakesTheServiceRecordsEmployee) {
  Make(Kind::WOrders);
  auto task = [&](const char* order, const char* description, double hours,
                  const Value& tech) {
    Exec("w_orders.mdb",
         "INSERT INTO Tasks (OrderNumber, TaskDescription, EstHours, Tech) "
         "VALUES (?, ?, ?, ?)",
         {Value(order), Value(description), Value(hours), tech});
  };
  auto service = [&](const char* order, const Value& description, double hours,
                     const char* employee) {
    Exec("mgmtdata.mdb",
         "INSERT INTO Services (OrderNumber, Description, EstHours, EmplID) "
         "VALUES (?, ?, ?, ?)",
         {Value(order), description, Value(hours), Value(employee)});
  };
  // A quote in the order number is bound as a parameter, so the services of "1'01" are found.
  service("1'01", Value("Oil change"), 1, "E1");
  service("1'01", Value("Brakes"), 2, "E2");
  // This service has no description, so a task matches it by its estimated hours.
  service("1002", Value(), 1.5, "E3");
  service("1002", Value("Oil change"), 1.5, "E4");
  service("1004", Value("Tires"), 1, "E5");
  // Walked in this order: Null technicians first, then zero-length ones.
  task("1'01", "Brakes", 2, Value());       // by description: E2
  task("1002", "Alignment", 1.5, Value());  // by hours: E3
  task("1002", "Wipers", 9, Value(""));     // no match: stays empty
  task("1003", "Lamps", 1, Value(""));      // no services: the fill ends
  task("1004", "Tires", 1, Value(""));      // not reached
  task("1004", "Tires", 1, Value("BOB"));
  corrections.ClearTechNull("w_orders.mdb");
  EXPECT_EQ(Rows("w_orders.mdb", "SELECT Tech FROM Tasks"),
            (std::vector<std::string>{"~E2", "~E3", "", "", "", "BOB"}));
  // Filled tasks are counted in the run's NullFixCount, not in the error log, which stays empty.
  EXPECT_EQ(corrections.run().NullFixCount, 2);
  EXPECT_TRUE(ErrorLog().empty());
  EXPECT_EQ(Ledger().size(), 2u);
  EXPECT_NE(Ledger()[0].find("w_orders.mdb\tTasks\tOrderNumber=1'01;"),
            std::string::npos)
      << Ledger()[0];
  // The old value is Null and the new one "~E3", in the Text(12) Tech field.
  EXPECT_NE(Ledger()[1].find("\tTech\tText(12)\t\\N\t~E3"), std::string::npos)
      << Ledger()[1];

  // Filled tasks no longer have an empty Tech, so a second pass does not fill them again.
  corrections.ClearTechNull("w_orders.mdb");
  EXPECT_EQ(corrections.run().NullFixCount, 2);
  EXPECT_EQ(Ledger().size(), 2u);
}

// A service record that cannot be compared with the task (here the work
// orders of an older file have no EstHours to compare with a service
// without a description) is no match: the walk goes on to the next one.
TEST_F(PaymentsTest, ClearTechNullTakesAFailedComparisonForNoMatch) {
  {
    engine::DBEngine engine;
    // This archive's Tasks table has no EstHours field.
    auto db = engine.CreateDatabase(Path("old.arc"), engine::kLocaleGeneral);
    engine::TableDef tasks;
    tasks.Name = "Tasks";
    tasks.Fields.Append({"OrderNumber", engine::FieldType::Text, 9});
    tasks.Fields.Append({"TaskDescription", engine::FieldType::Text, 40});
    tasks.Fields.Append({"Tech", engine::FieldType::Text, 12});
    db->AppendTableDef(tasks);
    db->Execute(
        "INSERT INTO Tasks (OrderNumber, TaskDescription) VALUES ('1001', "
        "'Brakes')");
    db->Close();
  }
  // A service without a description (Null), then the matching one.
  const char* const services[][2] = {{nullptr, "E1"}, {"Brakes", "E2"}};
  // The first service has no description, so Matches compares hours. Reading the task's missing
  // EstHours throws, which Matches takes as no match, and the walk goes on to the Brakes service
  // (E2).
  for (const auto& [description, employee] : services)
    Exec("mgmtdata.mdb",
         "INSERT INTO Services (OrderNumber, Description, EstHours, EmplID) "
         "VALUES ('1001', ?, 1, ?)",
         {description ? Value(description) : Value(), Value(employee)});
  corrections.ClearTechNull("old.arc");
  EXPECT_EQ(Rows("old.arc", "SELECT Tech FROM Tasks"),
            std::vector<std::string>{"~E2"});
  EXPECT_EQ(corrections.run().NullFixCount, 1);
}

}  // namespace
}  // namespace glf::corrections::testing
