// The null-field pass: values by field type, fresh identifiers, deletions,
// what the walk reads, its failures, and Data1 left free.
#include <sqlite3.h>

#include "corrections/test_support.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "repair/test_support.h"

namespace glf::corrections::testing {
namespace {

using engine::FieldType;
using engine::Value;
using schema::Kind;

// Fixture for the null-field pass, built on CorrectionsTest; MakeTypes and Customers set up
// records, and ExpectReleased checks what every pass must leave behind, whether it succeeds or
// fails.
class NullFieldTest : public CorrectionsTest {
 protected:
  // "t.mdb" with table T: Id (Long, primary) and one field of each type.
  void MakeTypes() {
    // Builds the table with its own engine and closes the database, so the pass under test is the
    // only one to open it afterwards.
    engine::DBEngine engine;
    auto db = engine.CreateDatabase(Path("t.mdb"), engine::kLocaleGeneral);
    engine::TableDef t;
    t.Name = "T";
    t.Fields.Append({"Id", FieldType::Long});
    // Only Text gets a size, ten characters; the failure test relies on that width when "eleven
    // char" does not fit Tx.
    for (auto [name, type] : std::vector<std::pair<const char*, FieldType>>{
             {"I", FieldType::Integer},
             {"L", FieldType::Long},
             {"C", FieldType::Currency},
             {"S", FieldType::Single},
             {"D", FieldType::Double},
             {"Dt", FieldType::DateTime},
             {"Tx", FieldType::Text},
             {"M", FieldType::Memo},
             {"B", FieldType::Boolean},
             {"Bt", FieldType::Byte}})
      t.Fields.Append({name, type, type == FieldType::Text ? 10 : 0, 0, true});
    // The unique "+Id" key is what identifies a record in the ledger lines, as in "Id=1".
    t.Indexes.Append({"Key", "+Id", true});
    db->AppendTableDef(t);
    db->Close();
  }
  // Customers with these identifiers (Null allowed), in table order.
  void Customers(const std::vector<Value>& ids) {
    // Names run N0, N1, … by position, so each expected row can be matched to the identifier it
    // was given.
    for (std::size_t i = 0; i < ids.size(); ++i)
      Exec("gearloft.mdb", "INSERT INTO Customer (CustID, Name) VALUES (?, ?)",
           {ids[i], Value("N" + std::to_string(i))});
  }
  // The database is free again and Data1 holds nothing.
  void ExpectReleased(const std::string& file) {
    // The pass must leave Data1 unbound and the file unlocked, with no glfdata1.mdb left in the
    // folder, even after a failure.
    EXPECT_EQ(form.Data1.database(), nullptr);
    EXPECT_TRUE(form.Data1.DatabaseName.empty());
    EXPECT_FALSE(
        platform::IsDatabaseInUse(platform::PosixFileSystem(), Path(file)));
    EXPECT_FALSE(platform::FileExists(platform::PosixFileSystem(),
                                      Path("glfdata1.mdb")));
  }
};

// Record 1 has every field empty and record 2 none, so each of the ten passes meets exactly one
// empty record.
TEST_F(NullFieldTest, EachTypeGetsItsValue) {
  MakeTypes();
  // Tx gets a zero-length text rather than Null, and the pass still treats it as empty.
  Exec("t.mdb", "INSERT INTO T (Id, Tx, M) VALUES (1, '', Null)");
  Exec("t.mdb",
       "INSERT INTO T (Id, I, L, C, S, D, Dt, Tx, M, B, Bt) VALUES "
       "(2, 5, 5, 5, 5, 5, #01/02/2020#, 'x', 'y', True, 5)");
  // Every pass uses the text "dflt", but the expected rows show the numeric fields getting 0 and
  // the date getting 1970-01-01. Boolean and Byte stay NULL.
  for (const char* field :
       {"I", "L", "C", "S", "D", "Dt", "Tx", "M", "B", "Bt"})
    corrections.FixNullField("t.mdb", "T", field, false, "dflt");
  EXPECT_EQ(Rows("t.mdb", "SELECT * FROM T ORDER BY Id"),
            (std::vector<std::string>{
                "1|0|0|0|0|0|1970-01-01 00:00:00|dflt|dflt|NULL|NULL",
                "2|5|5|5|5|5|2020-01-02 00:00:00|x|y|True|5"}));
  // Every empty record met counts, the ones saved unchanged too.
  EXPECT_EQ(corrections.run().NullFixCount, 10);
  // Ten records were met but only eight changed: B and Bt kept NULL, so they write no ledger line.
  EXPECT_TRUE(ErrorLog().empty());
  const auto ledger = Ledger();
  // The ledger lines follow the field order I, L, C, S, D, Dt, Tx, M, so index 6 is Tx. Its old
  // value is blank, while a Null old value is written as \N.
  ASSERT_EQ(ledger.size(), 8u);
  EXPECT_EQ(ledger[0], "update\tt.mdb\tT\tId=1\tI\tInteger\t\\N\t0");
  // A zero-length text, not Null.
  EXPECT_EQ(ledger[6], "update\tt.mdb\tT\tId=1\tTx\tText(10)\t\tdflt");
  ExpectReleased("t.mdb");
}

// Three of the four customers have no identifier, and one random identifier is already held by N1.
TEST_F(NullFieldTest, UniqueTextGetsItsOwnRandomIdentifier) {
  Make(Kind::Gearloft);
  Customers({Value(), Value("5555555"), Value(), Value()});
  // The second draw is taken: drawn again under the primary index.
  random.script = {DrawOf(1234567), DrawOf(5555555), DrawOf(2345678),
                   DrawOf(3456789)};
  // The table and field are named in lower case and still match; the ledger writes the table's own
  // spelling, "Customer" and "CustID". The unique pass ignores the "?" text.
  corrections.FixNullField("gearloft.mdb", "customer", "custid", true, "?");
  EXPECT_EQ(Rows("gearloft.mdb", "SELECT CustID, Name FROM Customer"),
            (std::vector<std::string>{"1234567|N0", "5555555|N1", "2345678|N2",
                                      "3456789|N3"}));
  // Four draws are used but only three records are filled, so the count follows the records, not
  // the draws.
  EXPECT_EQ(corrections.run().NullFixCount, 3);
  EXPECT_EQ(Ledger(), (std::vector<std::string>{
                          "update\tgearloft.mdb\tCustomer\tCustID=1234567\t"
                          "CustID\tText(7)\t\\N\t1234567",
                          "update\tgearloft.mdb\tCustomer\tCustID=2345678\t"
                          "CustID\tText(7)\t\\N\t2345678",
                          "update\tgearloft.mdb\tCustomer\tCustID=3456789\t"
                          "CustID\tText(7)\t\\N\t3456789"}));
  EXPECT_TRUE(ErrorLog().empty());
  ExpectReleased("gearloft.mdb");
}

// Every scripted draw repeats the identifier N0 already holds, so the single empty record can
// never be filled.
TEST_F(NullFieldTest, UniqueTextGivesUpAfterManyCollisions) {
  Make(Kind::Gearloft);
  Customers({Value("5555555"), Value()});
  random.script.assign(100, DrawOf(5555555));
  // The pass gives up: it writes one failure line and no ledger line, and the record stays NULL.
  corrections.FixNullField("gearloft.mdb", "customer", "custid", true, "?");
  EXPECT_EQ(Rows("gearloft.mdb", "SELECT CustID FROM Customer"),
            (std::vector<std::string>{"5555555", "NULL"}));
  const auto log = ErrorLog();
  ASSERT_EQ(log.size(), 1u);
  // rfind with position 0 is a prefix test. The prefix repeats the names as the caller gave them,
  // and the engine's own message follows.
  EXPECT_EQ(log[0].rfind("Unable to perform null data correction for Table: "
                         "customer Field: custid.  Error: The changes you "
                         "requested to the table 'Customer' were not "
                         "successful because they would create duplicate "
                         "values",
                         0),
            0u)
      << log[0];
  EXPECT_TRUE(Ledger().empty());
  ExpectReleased("gearloft.mdb");
}

// Unique numeric fields are numbered upward from the highest value present, in table order. With
// 41 and 7 present, the two empty records get 42 and 43, and 7 plays no part.
TEST_F(NullFieldTest, UniqueNumbersAreConsecutiveAboveTheHighest) {
  struct Case {
    std::vector<Value> ids;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {{Value(41), Value(), Value(7), Value()}, {"41", "42", "7", "43"}},
      {{Value(), Value()}, {"1", "2"}},  // all empty: from 1
      {{}, {}},                          // no records: nothing to do
  };
  // Each case builds a fresh ShopData file and deletes it at the end, so no case sees the records
  // of another.
  for (const Case& c : cases) {
    Make(Kind::ShopData);
    for (std::size_t i = 0; i < c.ids.size(); ++i)
      Exec("shopdata.mdb",
           "INSERT INTO Tasks (TaskID, TaskDescription) VALUES (?, ?)",
           {c.ids[i], Value("T" + std::to_string(i))});
    corrections.FixNullField("shopdata.mdb", "tasks", "TaskID", true, "?");
    EXPECT_EQ(Rows("shopdata.mdb", "SELECT TaskID FROM Tasks"), c.after);
    EXPECT_TRUE(ErrorLog().empty());
    platform::DeleteFile(platform::PosixFileSystem(), Path("shopdata.mdb"));
  }
}

// The text "DELETE" removes each record whose field is empty instead of filling it; the full
// record stays NULL-free.
TEST_F(NullFieldTest, DeleteRemovesTheRecordAndKeepsItInTheLedger) {
  Make(Kind::Gearloft);
  Exec("gearloft.mdb",
       "INSERT INTO History (AutoID, ServiceNo, LastMileage) VALUES "
       "('A100001', Null, 1500)");
  Exec("gearloft.mdb",
       "INSERT INTO History (AutoID, ServiceNo) VALUES ('A100001', 3)");
  corrections.FixNullField("gearloft.mdb", "history", "serviceno", false,
                           "DELETE");
  EXPECT_EQ(Rows("gearloft.mdb", "SELECT AutoID, ServiceNo FROM History"),
            std::vector<std::string>{"A100001|3"});
  // Only the record with the empty ServiceNo counts; the record with ServiceNo 3 is left alone.
  EXPECT_EQ(corrections.run().NullFixCount, 1);
  // The identity lists every field of the deleted record. In the ledger it appears both as the
  // record's key and after the empty new-value column, so all of its values are kept.
  const std::string identity =
      "AutoID=A100001;ServiceNo=\\N;LastDate=\\N;LastMileage=1500;"
      "OrderNumber=\\N;DueDate=\\N;DueMileage=\\N;ReminderDate=\\N";
  EXPECT_EQ(Ledger(), std::vector<std::string>{
                          "delete\tgearloft.mdb\tHistory\t" + identity +
                          "\tServiceNo\tInteger\t\\N\t\t" + identity});
}

// Records 3, 23 and 43 (i % 20 == 3) get a Null CustID. No record has a City, so all 60 have an
// empty City.
TEST_F(NullFieldTest, TheWalkReadsOnlyTheEmptyRecords) {
  Make(Kind::Gearloft);
  std::vector<Value> ids;
  for (int i = 0; i < 60; ++i)
    ids.emplace_back(i % 20 == 3 ? Value()
                                 : Value(std::to_string(2000000 + i)));
  Customers(ids);
  corrections.FixNullField("gearloft.mdb", "customer", "city", false, "?");
  EXPECT_EQ(corrections.lastPass().recordsRead, 60);  // all empty
  // The unique pass reads only the three empty records, not all 60.
  corrections.FixNullField("gearloft.mdb", "customer", "custid", true, "?");
  EXPECT_EQ(corrections.lastPass().emptyFound, 3);
  EXPECT_EQ(corrections.lastPass().recordsRead, 3);
  // The first City pass filled every City with "?", so this pass finds nothing to read.
  corrections.FixNullField("gearloft.mdb", "customer", "city", false, "?");
  EXPECT_EQ(corrections.lastPass().emptyFound, 0);
  EXPECT_EQ(corrections.lastPass().recordsRead, 0);
  // The total is 60 + 3 + 0 = 63, summed over all three passes of the run.
  EXPECT_EQ(corrections.run().NullFixCount, 63);
}

// A database made before the engine kept indexes of empty values: the
// first pass makes the field's index (hidden from the table's definition)
// and corrects exactly what a pass with the index corrects.
TEST_F(NullFieldTest, AFileWithoutTheIndexOfEmptyValuesGetsItOnItsFirstPass) {
  Make(Kind::Gearloft);
  const std::string listed =
      "SELECT name FROM sqlite_schema WHERE name LIKE 'MSysEmpties.%' "
      "AND tbl_name = 'Customer' ORDER BY name";
  // Opens the file with SQLite directly, outside the engine, and joins the first column of each
  // result row with ";", so hidden indexes can be listed or dropped.
  auto raw = [&](const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(Path("gearloft.mdb").c_str(), &db), SQLITE_OK);
    std::string out;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* o, int, char** v, char**) {
          *static_cast<std::string*>(o) += std::string(v[0]) + ";";
          return 0;
        },
        &out, nullptr);
    sqlite3_close(db);
    return out;
  };
  // A freshly made database already has the City index, and dropping it makes the file look like
  // one made before such indexes existed.
  ASSERT_NE(raw(listed).find("MSysEmpties.Customer.City;"), std::string::npos);
  raw("DROP INDEX \"MSysEmpties.Customer.City\"");
  // One of the three customers gets a City, so two records remain empty.
  Customers({Value("2000001"), Value("2000002"), Value("2000003")});
  Exec("gearloft.mdb", "UPDATE Customer SET City = 'Here' WHERE CustID = ?",
       {Value("2000002")});
  // Counts the indexes the engine reports before the pass, so the comparison below shows the
  // rebuilt index stays hidden from the definition.
  const std::size_t indexes = [&] {
    engine::DBEngine engine;
    return engine.OpenDatabase(Path("gearloft.mdb"))
        ->GetTableDef("Customer")
        .Indexes.Count();
  }();
  corrections.FixNullField("gearloft.mdb", "customer", "city", false, "?");
  EXPECT_NE(raw(listed).find("MSysEmpties.Customer.City;"), std::string::npos);
  EXPECT_EQ(corrections.lastPass().recordsRead, 2);
  EXPECT_EQ(
      Rows("gearloft.mdb", "SELECT CustID, City FROM Customer"),
      (std::vector<std::string>{"2000001|?", "2000002|Here", "2000003|?"}));
  engine::DBEngine engine;
  EXPECT_EQ(engine.OpenDatabase(Path("gearloft.mdb"))
                ->GetTableDef("Customer")
                .Indexes.Count(),
            indexes);
}

TEST_F(NullFieldTest, FailuresWriteTheirLineAndEndOnlyTheirPass) {
  MakeTypes();
  Exec("t.mdb", "INSERT INTO T (Id, I) VALUES (1, 32767)");
  Exec("t.mdb", "INSERT INTO T (Id, I) VALUES (2, Null)");
  Exec("t.mdb", "INSERT INTO T (Id, Tx) VALUES (3, Null)");
  struct Case {
    std::string database, table, field;
    bool unique;
    std::string defaultText, error;
  };
  const Case cases[] = {
      {"none.mdb", "T", "I", false, "0",
       "Could not find file '" + Path("none.mdb") + "'."},
      {"t.mdb", "Nope", "I", false, "0", "The table 'Nope' does not exist."},
      {"t.mdb", "T", "Nope", false, "0", "Unknown field 'Nope' in table 'T'."},
      // 32767 + 1 does not fit an Integer field.
      {"t.mdb", "T", "I", true, "0", "The value '32768' is out of range"},
      // Eleven characters do not fit the ten of Tx.
      {"t.mdb", "T", "Tx", false, "eleven char",
       "The field 'T.Tx' is too small"},
  };
  // Each case must add its own log line, with the names as passed, and must still release the
  // database.
  for (const Case& c : cases) {
    corrections.FixNullField(c.database, c.table, c.field, c.unique,
                             c.defaultText);
    const auto log = ErrorLog();
    ASSERT_FALSE(log.empty());
    const std::string prefix =
        "Unable to perform null data correction for "
        "Table: " +
        c.table + " Field: " + c.field + ".  Error: ";
    EXPECT_EQ(log.back().rfind(prefix + c.error, 0), 0u) << log.back();
    ExpectReleased("t.mdb");
  }
  // Exactly one line per case, so no failure wrote twice.
  EXPECT_EQ(ErrorLog().size(), std::size(cases));
  {
    // While another holder keeps t.mdb exclusive, the pass cannot open it and logs the engine's
    // "The database '…" error.
    repair::testing::Holder holder(Path("t.mdb"),
                                   platform::DatabaseLock::Mode::Exclusive);
    corrections.FixNullField("t.mdb", "T", "Tx", false, "?");
  }
  EXPECT_EQ(ErrorLog().back().rfind(
                "Unable to perform null data correction for Table: T Field: "
                "Tx.  Error: The database '",
                0),
            0u);
  // Nothing outside the records being corrected changed.
  EXPECT_EQ(
      Rows("t.mdb", "SELECT Id, I, Tx FROM T ORDER BY Id"),
      (std::vector<std::string>{"1|32767|NULL", "2|NULL|NULL", "3|NULL|NULL"}));
  // No failure left a ledger line either.
  EXPECT_TRUE(Ledger().empty());
}

// The made MgmtData file has no HazWaste field in Invoices, so that row of the set fails on every
// run.
TEST_F(NullFieldTest, ManagementSetWritesItsInvoicesLineOnEveryRun) {
  Make(Kind::MgmtData);
  corrections.FixNullsMgmtData();
  corrections.FixNullsMgmtData();
  const std::string line =
      "Unable to perform null data correction for Table: invoices Field: "
      "HazWaste.  Error: Unknown field 'HazWaste' in table 'Invoices'.";
  // Exactly two identical lines: the other rows of the set log nothing, and the failing row does
  // not stop them.
  EXPECT_EQ(ErrorLog(), (std::vector<std::string>{line, line}));
  ExpectReleased("mgmtdata.mdb");
}

}  // namespace
}  // namespace glf::corrections::testing
