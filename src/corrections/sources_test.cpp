// Marketing-source verification on customer databases of both structures.
#include "corrections/sources.h"

#include "corrections/test_support.h"
#include "platform/files.h"
#include "repair/test_support.h"

namespace glf::corrections::testing {
namespace {

using engine::Value;
using schema::Kind;

// Adds to the fixture the seeding and reading of customer source codes; each helper works on
// gearloft.mdb in the test folder unless another file is named.
class SourcesTest : public CorrectionsTest {
 protected:
  // Customers 1000001, 1000002 ... with these codes, in table order.
  void Customers(const std::vector<Value>& codes,
                 const std::string& file = "gearloft.mdb") {
    // CustID is the text of 1000001 plus the index, so the third code (i = 2) goes to customer
    // 1000003; every record gets the same Name, since only Source is looked at.
    for (std::size_t i = 0; i < codes.size(); ++i)
      Exec(file, "INSERT INTO Customer (CustID, Name, Source) VALUES (?, ?, ?)",
           {Value(std::to_string(1000001 + i)), Value("N"), codes[i]});
  }
  std::vector<std::string> Codes(const std::string& file = "gearloft.mdb") {
    // Values come back as the query output shows them, so a null Source reads as "NULL" (see the
    // rolled-back test).
    return Rows(file, "SELECT Source FROM Customer");
  }
};

// Four of the eight codes are mended: null and "" become "~~~0", and "5" and " 7 " become "~~~5"
// and "~~~7"; "12", "ABCD", the four blanks and " AB " are left exactly as they were.
TEST_F(SourcesTest, VerifySourcesMendsMissingAndOneCharacterCodes) {
  Make(Kind::Gearloft);
  Customers({Value("5"), Value(), Value("12"), Value("ABCD"), Value("    "),
             Value(""), Value(" 7 "), Value(" AB ")});
  VerifySources(form);
  EXPECT_EQ(Codes(),
            (std::vector<std::string>{"~~~5", "~~~0", "12", "ABCD", "    ",
                                      "~~~0", "~~~7", " AB "}));
  // One count line covers the four saves, and each save has one ledger line with its old and new
  // value; a null old value is written as \N and an empty one as nothing between the tabs.
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{
                            "4 source records repaired successfully."});
  EXPECT_EQ(Ledger(),
            (std::vector<std::string>{
                "update\tgearloft.mdb\tCustomer\tCustID=1000001\tSource\t"
                "Text(4)\t5\t~~~5",
                "update\tgearloft.mdb\tCustomer\tCustID=1000002\tSource\t"
                "Text(4)\t\\N\t~~~0",
                "update\tgearloft.mdb\tCustomer\tCustID=1000006\tSource\t"
                "Text(4)\t\t~~~0",
                "update\tgearloft.mdb\tCustomer\tCustID=1000007\tSource\t"
                "Text(4)\t 7 \t~~~7"}));

  // A second run finds nothing to do.
  VerifySources(form);
  // The counts stay at one and four, so a run that mends nothing adds neither a count line nor a
  // ledger line.
  EXPECT_EQ(ErrorLog().size(), 1u);
  EXPECT_EQ(Ledger().size(), 4u);
}

// Six of the seven codes change: "12" gives "~~12", " AB " gives "~~AB", the four blanks give
// "~~~~", and both null and "" give "~~~0"; only "ABCD" stays.
TEST_F(SourcesTest, VerifySourceFieldPadsEveryShortCodeAndTrimsAll) {
  Make(Kind::Gearloft);
  Customers({Value("5"), Value(), Value("12"), Value("ABCD"), Value("    "),
             Value(" AB "), Value("")});
  VerifySourceField(form);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"~~~5", "~~~0", "~~12", "ABCD",
                                               "~~~~", "~~AB", "~~~0"}));
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{
                            "6 customer record source fields were updated."});
  EXPECT_EQ(Ledger().size(), 6u);
  // The last ledger line is customer 1000007, whose empty old value shows as an empty column.
  EXPECT_EQ(Ledger().back(),
            "update\tgearloft.mdb\tCustomer\tCustID=1000007\tSource\t"
            "Text(4)\t\t~~~0");

  VerifySourceField(form);
  EXPECT_EQ(ErrorLog().size(), 1u);
  EXPECT_EQ(Ledger().size(), 6u);
}

// Counts past the 16-bit range (32,767) on a large shop: the null-field
// count of the repair command and a routine's count line.
TEST_F(SourcesTest, CountsGoPastTheSixteenBitRange) {
  // 33000 is above 32,767, the largest signed 16-bit count.
  constexpr int kCustomers = 33000;
  Make(Kind::Gearloft);
  {
    engine::DBEngine engine;
    auto db = engine.OpenDatabase(Path("gearloft.mdb"));
    // The records are inserted in one transaction and without a Source, so all 33000 have a null
    // code for VerifySources to mend.
    engine.BeginTrans();
    for (int i = 0; i < kCustomers; ++i)
      db->Execute("INSERT INTO Customer (CustID, Name) VALUES (?, 'N')",
                  {Value(std::to_string(1000000 + i))});
    engine.CommitTrans();
    db->Close();
  }
  // The null-field repair runs over the same 33000 records, and its count has to reach all of
  // them.
  corrections.FixNullField("gearloft.mdb", "customer", "city", false, "?");
  EXPECT_EQ(corrections.run().NullFixCount, kCustomers);
  VerifySources(form);
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{
                            "33000 source records repaired successfully."});
}

// Saves whose commit fails (another connection reading the database keeps
// it from committing) are rolled back: no count line, no ledger line.
TEST_F(SourcesTest, RolledBackSavesAreNotCounted) {
  Make(Kind::Gearloft);
  Customers({Value("5"), Value(), Value("7")});
  engine::DBEngine other;
  auto db = other.OpenDatabase(Path("gearloft.mdb"));
  other.BeginTrans();
  auto rs = db->OpenRecordset("SELECT Source FROM Customer");
  // The recordset is read before the routine runs, and the transaction and recordset are closed
  // only after it returns, so the other connection's hold lasts through every save.
  ASSERT_FALSE(rs->Eof());
  VerifySources(form);
  other.Rollback();
  rs->Close();
  db->Close();
  const auto log = ErrorLog();
  ASSERT_EQ(log.size(), 1u);
  // The only log line is the failure, starting with the routine's name; no count line follows, and
  // the codes, NULL included, are as they were inserted.
  EXPECT_EQ(log[0].rfind("VerifySources ", 0), 0u) << log[0];
  EXPECT_EQ(Codes(), (std::vector<std::string>{"5", "NULL", "7"}));
  EXPECT_TRUE(Ledger().empty());
}

TEST_F(SourcesTest, VerifySourcesNeedsTheMarketingSourceStructure) {
  // The older structure has no table "Ver" (and one-character codes).
  Make(Kind::Gearloft, "", schema::Structure::Jet16);
  Customers({Value("5"), Value()});
  // With the 16-bit structure VerifySources does nothing: no change, no count line and no failure
  // line.
  VerifySources(form);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"5", "NULL"}));
  EXPECT_TRUE(ErrorLog().empty());
  EXPECT_TRUE(Ledger().empty());
}

TEST_F(SourcesTest, MissingOrHeldDatabase) {
  // Only VerifySourceField logs in these four calls, once for the missing file and once for the
  // held one.
  VerifySources(form);  // no database: the marker is missing, silence
  VerifySourceField(form);
  Make(Kind::Gearloft);
  Customers({Value("5")});
  {
    repair::testing::Holder holder(Path("gearloft.mdb"),
                                   platform::DatabaseLock::Mode::Exclusive);
    VerifySources(form);  // cannot see the marker: silence
    VerifySourceField(form);
  }
  const auto log = ErrorLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "VerifySourceField Could not find file '" +
                        Path("gearloft.mdb") + "'.");
  EXPECT_EQ(log[1].rfind("VerifySourceField The database '", 0), 0u) << log[1];
  EXPECT_EQ(Codes(), std::vector<std::string>{"5"});
  EXPECT_TRUE(Ledger().empty());
}

// A customer table whose codes are unique: the second record's save fails
// with a duplicate, which ends the routine after the first was saved.
TEST_F(SourcesTest, FailedSaveEndsTheRoutineAndIsNotCounted) {
  {
    engine::DBEngine engine;
    auto db =
        engine.CreateDatabase(Path("gearloft.mdb"), engine::kLocaleGeneral);
    engine::TableDef customer;
    customer.Name = "Customer";
    customer.Fields.Append({"CustID", engine::FieldType::Text, 7});
    customer.Fields.Append({"Name", engine::FieldType::Text, 20});
    // Source is Text(5) here, and the "Code" index on it makes the codes unique (as the comment
    // above the test says).
    customer.Fields.Append({"Source", engine::FieldType::Text, 5, 0, true});
    customer.Indexes.Append({"Cust", "+CustID", true});
    customer.Indexes.Append({"Code", "+Source", false, true});
    db->AppendTableDef(customer);
    // Table Ver with a Source field lets VerifySources see the marketing-source structure.
    engine::TableDef ver;
    ver.Name = "Ver";
    ver.Fields.Append({"Source", engine::FieldType::Integer});
    db->AppendTableDef(ver);
    db->Close();
  }
  struct Case {
    void (*routine)(shell::MainForm&);
    std::vector<Value> codes;
    std::string prefix, countLine;
  };
  // In the first case "1" is saved as "~~~1", then "" becomes "~~~0", which the third record
  // already holds, so that save fails; in the second case "~1 " trims and pads to "~~~1", a
  // duplicate of the first.
  const Case cases[] = {
      {VerifySources,
       {Value("1"), Value(""), Value("~~~0")},
       "VerifySources The changes you requested to the table 'Customer'",
       "1 source records repaired successfully."},
      {VerifySourceField,
       {Value("1"), Value("~1 "), Value("2")},
       "VerifySourceField The changes you requested to the table 'Customer'",
       "1 customer record source fields were updated."},
  };
  for (const Case& c : cases) {
    // Each case starts from an emptied Customer table and a deleted error log, so the checks below
    // see only this routine's lines.
    Exec("gearloft.mdb", "DELETE FROM Customer");
    Customers(c.codes);
    if (platform::FileExists(platform::PosixFileSystem(), Path("Errorlog.DAT")))
      platform::DeleteFile(platform::PosixFileSystem(), Path("Errorlog.DAT"));
    c.routine(form);
    const auto log = ErrorLog();
    // The failure line comes first, then the count line, which counts only the one save that
    // succeeded.
    ASSERT_EQ(log.size(), 2u) << c.prefix;
    EXPECT_EQ(log[0].rfind(c.prefix, 0), 0u) << log[0];
    EXPECT_EQ(log[1], c.countLine);
    const auto codes = Codes();
    EXPECT_EQ(codes[0], "~~~1");
    EXPECT_EQ(codes[1],
              c.codes[1].AsText());  // the failed save changed nothing
    EXPECT_EQ(codes[2], c.codes[2].AsText());  // the walk ended
  }
}

}  // namespace
}  // namespace glf::corrections::testing
