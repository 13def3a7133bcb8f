// Service history: due dates given back to recent records, duplicate due
// records removed, the vehicle's profile type.
#include <algorithm>
#include <cmath>

#include "corrections/test_support.h"
#include "platform/files.h"

namespace glf::corrections::testing {
namespace {

using engine::Value;
using schema::Kind;

class HistoryTest : public CorrectionsTest {
 protected:
  // today_ is computed the way RepairRecomm computes its day (the clock's date, floored), so
  // DaysAgo values line up with the pass's 124-day window and with the due dates it writes.
  HistoryTest() {
    Make(Kind::Gearloft);
    const platform::LocalDateTime now = clock.Now();
    today_ = std::floor(platform::ToDateSerial({now.year, now.month, now.day}));
  }
  // A negative count gives a future date: DaysAgo(-5) is five days after today.
  Value DaysAgo(int days) const { return Value::Date(today_ - days); }
  void Vehicle(const std::string& id, const Value& profile) {
    Exec("gearloft.mdb",
         "INSERT INTO Automobile (AutoID, ProfileType) VALUES (?, ?)",
         {Value(id), profile});
  }
  void Profile(int service, const Value& miles, const Value& months,
               bool singleUse) {
    Exec("gearloft.mdb",
         "INSERT INTO Profiles (ProfileType, ServiceNo, Mileage, Months, "
         "SingleUse) VALUES ('A', ?, ?, ?, ?)",
         {Value(service), miles, months, Value(singleUse)});
  }
  // Leaving `due` out inserts a Null DueDate, the only kind of record RepairRecomm selects.
  void History(const Value& autoId, const Value& service, const Value& last,
               const Value& mileage, const Value& due = Value()) {
    Exec("gearloft.mdb",
         "INSERT INTO History (AutoID, ServiceNo, LastDate, LastMileage, "
         "DueDate) VALUES (?, ?, ?, ?, ?)",
         {autoId, service, last, mileage, due});
  }
  std::vector<std::string> Due() {
    return Rows("gearloft.mdb", "SELECT DueDate, DueMileage FROM History");
  }

  double today_ = 0;
};

TEST_F(HistoryTest, RepairRecommGivesRecentRecordsTheirDueDateBack) {
  Vehicle("A1", Value("A"));
  Vehicle("A2", Value("X"));
  Vehicle("A3", Value());
  Vehicle("O'1", Value("A"));  // a quote in the identifier is data
  Profile(5, Value(3000), Value(3), false);
  Profile(6, Value(5000), Value(6), true);  // single use
  Profile(7, Value(), Value(3), false);     // no mileage interval
  Profile(8, Value(0), Value(3), false);    // a zero interval
  // Worked: a last date of today-100 plus 3 months of 30 days gives today-10, and 12000 plus 3000
  // miles gives 15000.
  History(Value("A1"), Value(5), DaysAgo(100), Value(12000));  // filled
  // 130 days ago is outside the 124-day window, so the query never selects this record.
  History(Value("A1"), Value(5), DaysAgo(130), Value(12000));  // too old
  // A profile type of "X" is the same answer GetVehiProfile gives when it finds nothing, so this
  // record is skipped like the two below.
  History(Value("A2"), Value(5), DaysAgo(50), Value(100));     // type X
  History(Value("A3"), Value(5), DaysAgo(50), Value(100));     // no type
  History(Value("A9"), Value(5), DaysAgo(50), Value(100));     // no vehicle
  History(Value("A1"), Value(6), DaysAgo(50), Value(100));     // single use
  History(Value("A1"), Value(7), DaysAgo(50), Value(100));     // no mileage
  History(Value("A1"), Value(8), DaysAgo(50), Value(100));     // zero
  History(Value("A1"), Value(5), DaysAgo(40), Value());        // no mileage
  History(Value("A1"), Value(), DaysAgo(30), Value(100));      // no service
  History(Value("A1"), Value(0), DaysAgo(30), Value(100));     // service 0
  History(Value(), Value(5), DaysAgo(30), Value(100));         // no vehicle
  // today-20 plus 90 days is today+70, shown as DaysAgo(-70); 100 plus 3000 gives 3100.
  History(Value("O'1"), Value(5), DaysAgo(20), Value(100));    // filled
  // This record already has a due date, so the query leaves it and its Null DueMileage untouched.
  History(Value("A1"), Value(5), DaysAgo(60), Value(10), DaysAgo(-5));
  corrections.RepairRecomm();

  const std::string none = "NULL|NULL";
  EXPECT_EQ(Due(), (std::vector<std::string>{
                       engine::QueryText(DaysAgo(10)) + "|15000", none, none,
                       none, none, none, none, none, none, none, none, none,
                       engine::QueryText(DaysAgo(-70)) + "|3100",
                       engine::QueryText(DaysAgo(-5)) + "|NULL"}));
  EXPECT_EQ(ErrorLog(),
            std::vector<std::string>{"2 recommended services restored."});
  // One line per field given back; records without a due date are walked
  // in the engine's order, so the lines are compared as a set.
  auto ledger = Ledger();
  std::sort(ledger.begin(), ledger.end());
  // The row identity lists every field as the row stands after the save, including the new DueDate
  // and DueMileage.
  const std::string a1 =
      "update\tgearloft.mdb\tHistory\tAutoID=A1;ServiceNo=5;LastDate=" +
      engine::QueryText(DaysAgo(100)) +
      ";LastMileage=12000;OrderNumber=\\N;DueDate=" +
      engine::QueryText(DaysAgo(10)) + ";DueMileage=15000;ReminderDate=\\N\t";
  ASSERT_EQ(ledger.size(), 4u);
  // After sorting, A1's lines come before O'1's, and within a record DueDate sorts before
  // DueMileage.
  EXPECT_EQ(ledger[0],
            a1 + "DueDate\tDate/Time\t\\N\t" + engine::QueryText(DaysAgo(10)));
  EXPECT_EQ(ledger[1], a1 + "DueMileage\tDouble\t\\N\t15000");
  // The last 25 characters hold the field name, its type, the Null old value and 3100, so the O'1
  // identity need not be spelled out.
  EXPECT_EQ(ledger[3].substr(ledger[3].size() - 25),
            "DueMileage\tDouble\t\\N\t3100");

  // Both filled records now have due dates and drop out of the query, so neither the log nor the
  // ledger grows.
  corrections.RepairRecomm();  // nothing left to give back
  EXPECT_EQ(ErrorLog().size(), 1u);
  EXPECT_EQ(Ledger().size(), 4u);
}

// A profile type is data too: a quote in it finds its profile row.
TEST_F(HistoryTest, RepairRecommTakesAQuoteInTheProfileTypeAsData) {
  Vehicle("Q1", Value("'"));
  Exec("gearloft.mdb",
       "INSERT INTO Profiles (ProfileType, ServiceNo, Mileage, Months, "
       "SingleUse) VALUES (?, 5, 1000, 2, False)",
       {Value("'")});
  // The profile row gives 1000 miles and 2 months: today-10 plus 60 days is today+50, and 500 plus
  // 1000 is 1500.
  History(Value("Q1"), Value(5), DaysAgo(10), Value(500));
  corrections.RepairRecomm();
  EXPECT_EQ(Due(), std::vector<std::string>{engine::QueryText(DaysAgo(-50)) +
                                            "|1500"});
}

TEST_F(HistoryTest, RepairRecommWithoutDatabaseIsSilent) {
  // Without the file the open throws; RepairRecomm swallows the error without a log line, and
  // GetVehiProfile falls back to "X".
  platform::DeleteFile(platform::PosixFileSystem(), Path("gearloft.mdb"));
  corrections.RepairRecomm();
  EXPECT_TRUE(ErrorLog().empty());
  EXPECT_EQ(corrections.GetVehiProfile("A1"), "X");
}

TEST_F(HistoryTest, CheckRecommKeepsTheLatestDueRecord) {
  auto date = [](int y, int m, int d) {
    return Value::Date(platform::ToDateSerial({y, m, d}));
  };
  // Ordering by DueDate descending walks V1/5 as 9/1, 6/1, 3/1 and then the Null one. The first is
  // kept, the next two are deleted, and the Null one stays because only records with a due date
  // are deleted.
  History(Value("V1"), Value(5), date(2024, 1, 1), Value(1), date(2024, 3, 1));
  History(Value("V1"), Value(5), date(2024, 1, 1), Value(2), date(2024, 9, 1));
  History(Value("V1"), Value(5), date(2024, 1, 1), Value(3));
  History(Value("V1"), Value(5), date(2024, 1, 1), Value(4), date(2024, 6, 1));
  History(Value("V1"), Value(6), date(2024, 1, 1), Value(5), date(2024, 6, 1));
  History(Value("V2"), Value(5), date(2024, 1, 1), Value(6), date(2024, 6, 1));
  // Vehicle text is compared case-sensitively, so "v2" is not a duplicate of "V2".
  History(Value("v2"), Value(5), date(2024, 1, 1), Value(7), date(2024, 7, 1));
  corrections.CheckRecomm();
  EXPECT_EQ(Rows("gearloft.mdb", "SELECT LastMileage FROM History"),
            (std::vector<std::string>{"2", "3", "5", "6", "7"}));
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{
                            "2 duplicate recommendation records removed."});
  const auto ledger = Ledger();
  ASSERT_EQ(ledger.size(), 2u);
  // The first deletion is the 6/1 record: its old DueDate is logged and its new value is empty.
  EXPECT_NE(ledger[0].find("delete\t"), std::string::npos) << ledger[0];
  EXPECT_NE(ledger[0].find("\tDueDate\tDate/Time\t2024-06-01 00:00:00\t\t"),
            std::string::npos)
      << ledger[0];

  corrections.CheckRecomm();
  EXPECT_EQ(ErrorLog().size(), 1u);
  EXPECT_EQ(Ledger().size(), 2u);
}

TEST_F(HistoryTest, CheckRecommFailureEndsItWithItsLine) {
  // A vehicle's record without a service number cannot be compared.
  History(Value("V1"), Value(5), Value(), Value(1), Value::Date(45000));
  // 45000 sorts before 44000 under DueDate descending, so this record is deleted as a duplicate of
  // the first.
  History(Value("V1"), Value(5), Value(), Value(2), Value::Date(44000));
  // A different vehicle goes to the else branch, where reading the Null service as an integer
  // throws; the pass logs the message and stops.
  History(Value("V2"), Value(), Value(), Value(3), Value::Date(45000));
  corrections.CheckRecomm();
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{
                            "Invalid use of Null. during CheckRecomm"});
  // The duplicate met before the failure stays deleted.
  EXPECT_EQ(Rows("gearloft.mdb", "SELECT LastMileage FROM History"),
            (std::vector<std::string>{"1", "3"}));

  platform::DeleteFile(platform::PosixFileSystem(), Path("gearloft.mdb"));
  corrections.CheckRecomm();
  EXPECT_EQ(ErrorLog().back(), "Could not find file '" + Path("gearloft.mdb") +
                                   "'. during CheckRecomm");
}

}  // namespace
}  // namespace glf::corrections::testing
