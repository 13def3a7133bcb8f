// The undo of corrections: values and deleted records put back, what was
// undone skipped, the undo undone, conflicts refused, rows of tables
// without a primary key, and the ledger's listing.
#include "corrections/undo.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <tuple>

#include "corrections/ledger.h"
#include "corrections/test_support.h"
#include "platform/files.h"
#include "repair/test_support.h"

namespace glf::corrections::testing {
namespace {

using engine::Value;
using platform::PosixFileSystem;
using schema::Kind;

class UndoTest : public CorrectionsTest {
 protected:
  // A customer database with what the corrections below change: two
  // customers without identifier, short source codes, a customer without
  // a name, duplicate due records, a record without service number.
  void Shop() {
    for (const std::string& name :
         platform::FindFiles(PosixFileSystem(), dir.Path(), "*"))
      platform::DeleteFile(PosixFileSystem(), Path(name));
    form.run.LedgerRun.clear();
    Make(Kind::Gearloft);
    const Value none;
    for (const auto& [id, name, source] :
         std::vector<std::tuple<Value, Value, Value>>{
             {none, Value("N0"), Value("1")},
             {none, Value("N1"), none},
             {Value("1000001"), Value("N2"), Value("5")},
             {Value("1000002"), none, Value("7")}})
      Exec("gearloft.mdb",
           "INSERT INTO Customer (CustID, Name, Source) VALUES (?, ?, ?)",
           {id, name, source});
    const auto day = [](int d) { return Value::Date(45000 + d); };
    for (const auto& [service, mileage, due] :
         std::vector<std::tuple<Value, Value, Value>>{
             {Value(5), Value(1), day(1)},
             {Value(5), Value(2), day(9)},
             {Value(5), Value(2), day(9)},  // an exact duplicate
             {Value(5), Value(3), day(5)},
             {none, Value(4), none}})
      Exec("gearloft.mdb",
           "INSERT INTO History (AutoID, ServiceNo, LastMileage, DueDate) "
           "VALUES ('V1', ?, ?, ?)",
           {service, mileage, due});
  }
  void Correct() {
    random.script = {DrawOf(1234567), DrawOf(2345678)};
    corrections.FixNullField("gearloft.mdb", "customer", "custid", true, "?");
    corrections.FixNullField("gearloft.mdb", "customer", "name", false,
                             "DELETE");
    corrections.VerifySourceField();
    corrections.FixNullField("gearloft.mdb", "history", "serviceno", false,
                             "DELETE");
    corrections.CheckRecomm();
  }
  // Every row of the two tables, sorted.
  std::vector<std::string> State(const std::string& file = "gearloft.mdb") {
    std::vector<std::string> rows;
    for (const char* table : {"Customer", "History"})
      for (const std::string& r :
           Rows(file, std::string("SELECT * FROM ") + table))
        rows.push_back(std::string(table) + "|" + r);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::pair<int, std::string> Undo(UndoRequest r) {
    r.folder = dir.Path();
    std::ostringstream out;
    const int status = RunUndo(r, clock, out);
    return {status, out.str()};
  }
  UndoRequest OfRun(const std::string& run) {
    UndoRequest r;
    r.run = run;
    return r;
  }
  // The run of the ledger's last line.
  std::string LastRun() {
    LedgerLine l;
    EXPECT_TRUE(ParseLedgerLine(
        LedgerFiles(PosixFileSystem(), dir.Path()).ReadLines().back(), &l));
    return l.run;
  }
};

TEST_F(UndoTest, PutsBackWhatARunChangedAndCanBeUndoneItself) {
  Shop();
  const auto before = State();
  Correct();
  const auto corrected = State();
  ASSERT_NE(corrected, before);
  const std::string run = corrections.ledger().Run();

  auto [status, out] = Undo(OfRun(run));
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(State(), before);
  EXPECT_NE(out.find("kept\tgearloft.mdb\t" + dir / "gearloft.UND"),
            std::string::npos)
      << out;
  EXPECT_EQ(State("gearloft.UND"), corrected);

  // A second undo finds everything undone.
  std::tie(status, out) = Undo(OfRun(run));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "nothing to undo\n");
  EXPECT_EQ(State(), before);

  // The undo is a run of its own: undone, the corrections are back; its
  // copy takes the next name.
  const std::string undoRun = LastRun();
  ASSERT_NE(undoRun, run);
  std::tie(status, out) = Undo(OfRun(undoRun));
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(State(), corrected);
  EXPECT_TRUE(platform::FileExists(PosixFileSystem(), Path("gearloft.U00")));
  // ... and the corrections' run can be undone again.
  std::tie(status, out) = Undo(OfRun(run));
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(State(), before);
  EXPECT_EQ(platform::FileSize(PosixFileSystem(), Path(kJournalName)), 0u);

  // Everything since a time before the corrections: each undo cancels out
  // with the save it undid, and the shop is already as it was then.
  UndoRequest since;
  since.since = "2000-01-01";
  std::tie(status, out) = Undo(since);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "nothing to undo\n");
  EXPECT_EQ(State(), before);
}

TEST_F(UndoTest, ConflictsAreListedAndNothingIsChanged) {
  const struct {
    const char* name;
    std::function<void()> after;  // what happened since
    const char* conflict;
    int count;  // saves it stops
  } cases[] = {
      {"a field changed since",
       [this] {
         Exec("gearloft.mdb",
              "UPDATE Customer SET Source = 'ZZZZ' WHERE CustID = '1000001'");
       },
       "the field no longer holds the line's new value (Source holds ZZZZ)", 1},
      {"the row is gone",
       [this] {
         Exec("gearloft.mdb", "DELETE FROM Customer WHERE CustID = '2345678'");
       },
       "the row is gone", 2},  // its identifier and its source
      {"a deleted record's key is taken again",
       [this] {
         Exec("gearloft.mdb",
              "INSERT INTO Customer (CustID, Name) VALUES ('1000002', 'X')");
       },
       "the deleted record's key exists again", 1},
      {"the field's size changed since",
       [this] {
         std::string text =
             platform::ReadTextFile(PosixFileSystem(), Path(kLedgerName));
         for (std::size_t at;
              (at = text.find("\tSource\tText(4)\t")) != std::string::npos;)
           text.replace(at, 16, "\tSource\tText(3)\t");
         platform::WriteTextFile(PosixFileSystem(), Path(kLedgerName), text);
       },
       "the field's type or size changed since (Text(3), now Text(4))", 3},
      {"a line naming one of the engine's own tables",
       [this] {
         std::string text =
             platform::ReadTextFile(PosixFileSystem(), Path(kLedgerName));
         const auto at = text.find("\tCustomer\tCustID=1000002\t");
         ASSERT_NE(at, std::string::npos);
         text.replace(at, 10, "\tMSysTables\t");
         platform::WriteTextFile(PosixFileSystem(), Path(kLedgerName), text);
       },
       "the table MSysTables is the engine's own", 1},
      {"a filled identifier is named by a new row",
       [this] {
         Exec("gearloft.mdb",
              "INSERT INTO Automobile (AutoID, CustID) VALUES ('A9', "
              "'1234567')");
       },
       "the identifier 1234567 is named by rows made since (gearloft.mdb "
       "Automobile)",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shop();
    Correct();
    c.after();
    const auto changed = State();
    UndoRequest r = OfRun(corrections.ledger().Run());
    auto [status, out] = Undo(r);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find(std::string("\t") + c.conflict + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("unchanged\tgearloft.mdb\t" + std::to_string(c.count) +
                       " conflicts"),
              std::string::npos)
        << out;
    EXPECT_EQ(State(), changed);
    EXPECT_FALSE(platform::FileExists(PosixFileSystem(), Path("gearloft.UND")));
    // A dry run says the same and changes nothing either.
    r.dryRun = true;
    EXPECT_EQ(Undo(r).first, 1);
    EXPECT_EQ(State(), changed);
    // Forced, everything else is put back and the conflict stays listed.
    r.dryRun = false;
    r.force = true;
    std::tie(status, out) = Undo(r);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(c.conflict), std::string::npos) << out;
    EXPECT_NE(out.find("undone\tgearloft.mdb\t"), std::string::npos) << out;
    EXPECT_NE(State(), changed);
  }
}

// A line of the earlier format whose value is NULL cannot be told from the
// text "NULL": a conflict; the others of that format are undone.
TEST_F(UndoTest, EarlierFormatLinesUndoOnlyWithoutNull) {
  Shop();
  Exec("gearloft.mdb",
       "UPDATE Customer SET Source = '~~~5' WHERE CustID = '1000001'");
  Exec("gearloft.mdb", "UPDATE Customer SET Name = 'X' WHERE Name Is Null");
  platform::WriteTextFile(
      PosixFileSystem(), Path(kLedgerName),
      "2026-12-10 10:00:00\tgearloft.mdb\tCustomer\tCustID=1000001\tSource\t5"
      "\t~~~5\r\n"
      "2026-12-10 10:00:01\tgearloft.mdb\tCustomer\tCustID=1000002\tName\t"
      "NULL\tX\r\n");
  UndoRequest r;
  r.run = "anything";
  EXPECT_EQ(Undo(r).second, "nothing to undo\n");  // no run in that format
  r.run.clear();
  r.since = "2026-12-10";
  r.force = true;
  const auto [status, out] = Undo(r);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("earlier format"), std::string::npos) << out;
  EXPECT_EQ(Rows("gearloft.mdb",
                 "SELECT Source, Name FROM Customer WHERE CustID = '1000001' "
                 "Or CustID = '1000002' ORDER BY CustID"),
            (std::vector<std::string>{"5|N2", "7|X"}));
}

TEST_F(UndoTest, TheListingShowsEachChange) {
  Shop();
  Correct();
  UndoRequest r;
  r.folder = dir.Path();
  r.table = "customer";
  std::ostringstream out;
  EXPECT_EQ(ShowLedger(r, out), 6);
  EXPECT_NE(out.str().find("\tgearloft.mdb\tCustomer\tCustID=1234567\tCustID"
                           "\t\\N \xe2\x86\x92 1234567\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("\tName\t\\N \xe2\x86\x92 (record deleted)\n"),
            std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace glf::corrections::testing
