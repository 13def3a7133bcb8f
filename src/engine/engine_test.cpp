// The engine object and databases: files and their catalog, definitions,
// field rules on save, stored queries, statements, transactions, locks
// between connections of one process.
#include "engine/engine.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/datacontrol.h"
#include "engine/test_util.h"

namespace glf::engine {
namespace {

using namespace glf::engine::testing;

// Fixture giving each test its own folder and one engine; dir_ is declared before engine_, so the
// engine is destroyed first and the folder after it.
class EngineTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return dir_ / name; }
  // Creates the database and appends the customer table in one step, so each caller starts with
  // exactly one user table; options go straight to CreateDatabase, as with kFormatOption16 below.
  std::shared_ptr<Database> NewCustomerDb(
      const std::string& name = "gearloft.mdb", int options = 0) {
    auto db = engine_.CreateDatabase(Path(name), kLocaleGeneral, options);
    db->AppendTableDef(CustomerDef());
    return db;
  }
  TestFolder dir_;
  DBEngine engine_;
};

// The inner block ends the first handle before the same file is opened again under another
// spelling of its name.
TEST_F(EngineTest, CreateKeepsFormatLocaleAndCatalog) {
  {
    auto db = NewCustomerDb("old16.mdb", kFormatOption16);
    // A file made with kFormatOption16 reports version 2.0, while a default create reports 3.0, as
    // checked near the end.
    EXPECT_EQ(db->Version(), "2.0");
    EXPECT_EQ(db->Format(), FileFormat::Jet16);
    db->CreateQueryDef("Customers by Name",
                       "SELECT * FROM Customer ORDER BY Name");
  }
  auto db =
      engine_.OpenDatabase(Path("OLD16.MDB"));  // names without regard to case
  EXPECT_EQ(db->Version(), "2.0");
  EXPECT_EQ(db->Locale(), kLocaleGeneral);
  // ListTables, unlike TableDefs, also lists the catalog tables and stored queries, each with its
  // TableType, so the lambda checks name and type together.
  auto tables = db->ListTables();
  auto has = [&](const std::string& n, int type) {
    for (const auto& t : tables)
      if (t.Name == n && t.TableType == type) return true;
    return false;
  };
  EXPECT_TRUE(has("Customer", kTableTypeTable));
  EXPECT_TRUE(has("MSysTables", kTableTypeTable));
  EXPECT_TRUE(has("Customers by Name", kTableTypeQuery));
  ASSERT_EQ(db->TableDefs().size(), 1u);  // system tables left out
  // Table lookup ignores case: "customer" finds "Customer".
  TableDef t = db->GetTableDef("customer");
  ASSERT_EQ(t.Fields.Count(), 6u);
  EXPECT_EQ(t.Fields[3].Name, "Carfax");
  EXPECT_EQ(t.Fields[3].Type, FieldType::Integer);
  // CustID refuses zero-length text while Name accepts it, so the flag is kept per field.
  EXPECT_FALSE(t.Fields[0].AllowZeroLength);
  EXPECT_TRUE(t.Fields[1].AllowZeroLength);
  ASSERT_EQ(t.Indexes.Count(), 2u);
  EXPECT_TRUE(t.Indexes[0].Primary);
  // Index fields are kept as one string of sign-prefixed names, separated by ";" when there are
  // several, as in "+A;-Nope" below.
  EXPECT_EQ(t.Indexes[0].Fields, "+CustID");
  EXPECT_EQ(engine_.CreateDatabase(Path("x.mdb"), kLocaleGeneral)->Version(),
            "3.0");
  // Creating over an existing file fails even when only the case differs, since "Old16.mdb" names
  // the file made as "old16.mdb".
  EXPECT_ERROR_HAS(engine_.CreateDatabase(Path("Old16.mdb"), kLocaleGeneral),
                   "already exists");
  // CreateDatabase makes no folders; a missing parent folder is an error.
  EXPECT_ERROR_HAS(
      engine_.CreateDatabase(Path("nofolder/x.mdb"), kLocaleGeneral),
      "folder does not exist");
}

TEST_F(EngineTest, TableDefinitionsAreValidated) {
  auto db = NewCustomerDb();
  // Builds a valid two-field table T and then applies one change, so each case differs from a
  // valid definition only by the rule under test.
  auto with = [](std::function<void(TableDef&)> change) {
    TableDef t;
    t.Name = "T";
    t.Fields.Append(Text("A", 5));
    t.Fields.Append(Num("B", FieldType::Long));
    change(t);
    return t;
  };
  struct Case {
    TableDef def;
    const char* error;
  } cases[] = {
      {with([](TableDef& t) { t.Name = ""; }), "needs a name"},
      {with([](TableDef& t) { t.Name = "CUSTOMER"; }), "already exists"},
      {with([](TableDef& t) { t.Name = "MSysOwn"; }), "reserved"},
      {with([](TableDef& t) { t.Fields.Clear(); }), "at least one field"},
      {with([](TableDef& t) { t.Fields.Append(Text("a", 3)); }),
       "has the field 'a' twice"},
      {with([](TableDef& t) { t.Fields[1].Type = static_cast<FieldType>(9); }),
       "invalid type code 9"},
      {with([](TableDef& t) { t.Fields[0].Size = 0; }), "size from 1 to 255"},
      {with([](TableDef& t) { t.Fields[0].Size = 256; }), "size from 1 to 255"},
      {with([](TableDef& t) {
         // The second entry "-Nope" names no field of T, so the whole index is refused even though
         // "+A" is valid.
         t.Indexes.Append(IndexDef{"I", "+A;-Nope", false, false});
       }),
       "names the field 'Nope'"},
      {with([](TableDef& t) {
         // Two indexes both marked primary; each alone would be accepted.
         t.Indexes.Append(IndexDef{"P1", "A", true, false});
         t.Indexes.Append(IndexDef{"P2", "B", true, false});
       }),
       "more than one primary index"},
  };
  // Every refused definition must leave the catalog unchanged, which the count of one table checks
  // afterwards.
  for (const auto& c : cases)
    EXPECT_ERROR_HAS(db->AppendTableDef(c.def), c.error);
  EXPECT_EQ(db->TableDefs().size(), 1u);  // nothing half-made
  // Stored queries share the name space with tables: a table named "q" clashes with the query "Q",
  // again without regard to case.
  db->CreateQueryDef("Q", "SELECT * FROM Customer");
  EXPECT_ERROR_HAS(db->AppendTableDef(with([](TableDef& t) { t.Name = "q"; })),
                   "stored query");
}

// Names holding blanks, both quote marks and brackets must survive the catalog, the index, the row
// data and a reopen.
TEST_F(EngineTest, NamesWithBlanksQuotesAndBrackets) {
  auto db = engine_.CreateDatabase(Path("odd.mdb"), kLocaleGeneral);
  TableDef t;
  t.Name = "Odd \"Name\" [x] it's";
  t.Fields.Append(Text("My 'F' \"q\" [b]", 10));
  t.Fields.Append(Num("Plain", FieldType::Long));
  // The index field list names the odd field itself, so splitting on ";" and stripping the sign
  // must not trip over the quotes or brackets inside the name.
  t.Indexes.Append(
      IndexDef{"Idx \"1\"", "-My 'F' \"q\" [b];+Plain", true, false});
  db->AppendTableDef(t);
  AddRow(*db, t.Name, {Value("a\"b'c"), Value(1)});
  AddRow(*db, t.Name, {Value("z"), Value(2)});
  // The table name is looked up without regard to case even when it holds quotes and brackets.
  EXPECT_EQ(Column(*db, "odd \"name\" [x] it's"),
            (std::vector<std::string>{"a\"b'c", "z"}));
  // "Z",2 clashes with the stored "z",2 under the unique two-field index, so the index compares
  // this text field without regard to case.
  EXPECT_ERROR_HAS(AddRow(*db, t.Name, {Value("Z"), Value(2)}),
                   "duplicate values");
  db->Close();
  auto again = engine_.OpenDatabase(Path("odd.mdb"));
  // The index name, quotes and all, is read back from the catalog of the reopened file.
  EXPECT_EQ(again->GetTableDef(t.Name).Indexes[0].Name, "Idx \"1\"");
}

// Each Set checks the value against the field's rules at once; a refused Set leaves the new record
// open for further Sets, as the lines after it show.
TEST_F(EngineTest, SavingAppliesTheFieldRules) {
  auto db = NewCustomerDb();
  auto rs = db->OpenRecordset("Customer");
  rs->AddNew();
  EXPECT_ERROR_HAS(
      rs->Set("CustID", "12345678"),
      "The field 'Customer.CustID' is too small to accept the amount of data");
  EXPECT_ERROR_HAS(rs->Set("Source", ""),
                   "Field 'Customer.Source' cannot be a zero-length string.");
  // Carfax is an Integer field, and 70000 lies outside what it takes; 0 is accepted below.
  EXPECT_ERROR_HAS(rs->Set("Carfax", 70000),
                   "out of range for the field 'Customer.Carfax'");
  // An unreadable date is refused, and the message names the table and field.
  EXPECT_ERROR_HAS(rs->Set("Since", "?"), "Customer.Since");
  EXPECT_ERROR_HAS(rs->Set("Nope", 1), "Item not found in this collection");
  rs->Set("CustID", 1234567);  // a number into Text: its decimal text
  rs->Set("Name", "");
  rs->Set("Carfax", "0");
  rs->Set("Since", "01/01/70");
  // Balance is stored as currency: 10.12346 rounds to 10.1235, read back as 101235 units of one
  // ten-thousandth.
  rs->Set("Balance", 10.12346);
  rs->Update();
  // The duplicate CustID passes Set but fails on Update, where the primary key is checked.
  rs->AddNew();
  rs->Set("CustID", "1234567");
  EXPECT_ERROR_HAS(
      rs->Update(),
      "duplicate values in the index, primary key, or relationship");
  // CancelUpdate drops the refused record so the record set can move to its stored rows.
  rs->CancelUpdate();
  rs->MoveFirst();
  // Field names on Get ignore case, and the number set earlier reads back as its text.
  EXPECT_EQ(rs->Get("custid"), Value("1234567"));
  EXPECT_EQ(rs->Get("Name"), Value(""));
  EXPECT_EQ(rs->Get("Carfax"), Value(0));
  // The two-digit year "70" is stored as 1970.
  EXPECT_EQ(rs->Get("Since").AsText(), "01/01/1970");
  EXPECT_EQ(rs->Get("Balance"), Value::CurrencyUnits(101235));
  // Source was never set, so it reads as Null, not as empty text.
  EXPECT_TRUE(rs->Get("Source").IsNull());
  EXPECT_EQ(rs->Field(3).Type, FieldType::Integer);
  EXPECT_EQ(rs->Field(0).Size, 7);
}

// The bulk load stores what a record set stores, by the same field rules;
// a refused row adds nothing, and the rows belong to the open transaction.
TEST_F(EngineTest, AppendRowsStoresAsRecordSetsDo) {
  auto db = NewCustomerDb();
  // AppendRows accepts the table name in any case and returns a loader whose Fields follow the
  // table's field order; each row is a vector in that order.
  auto rows = db->AppendRows("CUSTOMER");
  ASSERT_EQ(rows->Fields().size(), 6u);
  EXPECT_EQ(rows->Fields()[3].Type, FieldType::Integer);
  // The same values as the record set test, so both paths can be compared field by field below.
  std::vector<Value> row = {Value(1234567), Value(""),         Value(),
                            Value("0"),     Value("01/01/70"), Value(10.12346)};
  rows->Add(row);
  struct Refused {
    std::vector<Value> row;
    const char* error;
  } cases[] = {
      {{Value("12345678"), Value(), Value(), Value(), Value(), Value()},
       "The field 'Customer.CustID' is too small to accept the amount of "
       "data"},
      {{Value("2"), Value(), Value(""), Value(), Value(), Value()},
       "Field 'Customer.Source' cannot be a zero-length string."},
      {{Value("2"), Value(), Value(), Value(70000), Value(), Value()},
       "out of range for the field 'Customer.Carfax'"},
      {{Value("1234567"), Value(), Value(), Value(), Value(), Value()},
       "duplicate values in the index, primary key, or relationship"},
      {{Value("2")}, "A row for the table 'Customer' needs 6 values, not 1."},
  };
  // SCOPED_TRACE adds the expected text to any failure, telling which case failed.
  for (Refused& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_ERROR_HAS(rows->Add(c.row), c.error);
  }
  // Only the first row may be stored; each refused row must have added nothing.
  auto rs = db->OpenRecordset("Customer");
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Get("CustID"), Value("1234567"));
  EXPECT_EQ(rs->Get("Name"), Value(""));
  EXPECT_TRUE(rs->Get("Source").IsNull());
  EXPECT_EQ(rs->Get("Carfax"), Value(0));
  EXPECT_EQ(rs->Get("Since").AsText(), "01/01/1970");
  EXPECT_EQ(rs->Get("Balance"), Value::CurrencyUnits(101235));
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());  // nothing of the refused rows
  rs->Close();

  // The loader came from db, yet the engine's transaction covers its rows: the rollback removes
  // what Add wrote.
  engine_.BeginTrans();
  std::vector<Value> more = {Value("2"), Value("Two"), Value(),
                             Value(),    Value(),      Value()};
  rows->Add(more);
  EXPECT_EQ(CountRows(*db, "Customer"), 2);
  engine_.Rollback();
  EXPECT_EQ(CountRows(*db, "Customer"), 1);

  // A missing table and a catalog table are both refused when the loader is made, before any Add.
  EXPECT_ERROR_HAS(db->AppendRows("Nope"), "Could not find the table 'Nope'");
  EXPECT_ERROR_HAS(db->AppendRows("MSysQueries"), "read-only");
  db->Close();
  // The loader outlives its database's Close but refuses further rows.
  EXPECT_ERROR_HAS(rows->Add(more), "closed");
}

TEST_F(EngineTest, StoredQueries) {
  auto db = NewCustomerDb();
  // Only the first three fields get values here; Bob comes from source X and is left out by the
  // query below.
  AddRow(*db, "Customer", {Value("1"), Value("Bob"), Value("X")});
  AddRow(*db, "Customer", {Value("2"), Value("Al"), Value("A")});
  db->CreateQueryDef(
      "Active Customers",
      "Select * from Customer Where Source <> 'X' Order by Name");
  // The query name matches without regard to case; column 1 is Name, and only "Al" has a source
  // other than 'X'.
  EXPECT_EQ(Column(*db, "active customers", 1), std::vector<std::string>{"Al"});
  // The SQL text is kept exactly as written, case and spacing included.
  EXPECT_EQ(db->OpenQueryDef("ACTIVE CUSTOMERS").SQL,
            "Select * from Customer Where Source <> 'X' Order by Name");
  EXPECT_ERROR_HAS(
      db->CreateQueryDef("Active customers", "SELECT * FROM Customer"),
      "already exists");
  // A query over a missing table is refused when it is created, with the table named in the
  // message, as is bad syntax; neither is kept, so the count stays at one.
  EXPECT_ERROR_HAS(db->CreateQueryDef("Bad", "SELECT * FROM Nowhere"),
                   "Nowhere");
  EXPECT_ERROR_HAS(db->CreateQueryDef("Bad2", "SELECT FROM"), "Syntax error");
  EXPECT_EQ(db->QueryDefs().size(), 1u);
  // After the delete, opening, deleting again and opening as a record set all fail with not found.
  db->DeleteQueryDef("Active Customers");
  EXPECT_ERROR_HAS(db->OpenQueryDef("Active Customers"),
                   "Item not found in this collection.");
  EXPECT_ERROR_HAS(db->DeleteQueryDef("Active Customers"),
                   "Item not found in this collection.");
  EXPECT_ERROR_HAS(db->OpenRecordset("Active Customers"),
                   "Could not find the table or query");
}

TEST_F(EngineTest, ExecuteAppliesTheFieldRules) {
  auto db = NewCustomerDb();
  // Execute returns the number of rows affected; dates are written between # signs.
  EXPECT_EQ(db->Execute("INSERT INTO Customer (CustID, Name, Since) VALUES "
                        "('1', 'A', #01/02/2003#)"),
            1);
  // Each ? is filled in order from the vector of values.
  EXPECT_EQ(db->Execute("INSERT INTO Customer (CustID, Name) VALUES (?, ?)",
                        {Value("2"), Value("B")}),
            1);
  // "123456789" has nine characters against CustID's size of seven, so statements face the same
  // field rules as record sets.
  EXPECT_ERROR_HAS(db->Execute("UPDATE Customer SET CustID = '123456789'"),
                   "too small");
  EXPECT_ERROR_HAS(db->Execute("UPDATE Customer SET Carfax = 99999"),
                   "out of range");
  // WHERE Name = 'a' matches the row named 'A', and '7' given as text is stored in the Integer
  // field.
  EXPECT_EQ(db->Execute("UPDATE Customer SET Carfax = '7' WHERE Name = 'a'"),
            1);
  EXPECT_EQ(Column(*db, "select Carfax from Customer where CustID = '1'"),
            std::vector<std::string>{"7"});
  // #1/2/2003# matches the date stored from #01/02/2003#, so dates compare as values, not as text.
  EXPECT_EQ(Column(*db, "select Name from Customer where Since = #1/2/2003#"),
            std::vector<std::string>{"A"});
  // Only the row '2' was inserted without Since, so one row is deleted.
  EXPECT_EQ(db->Execute("DELETE FROM Customer WHERE Since Is Null"), 1);
  // Execute refuses statements that return rows.
  EXPECT_ERROR_HAS(db->Execute("SELECT * FROM Customer"),
                   "Cannot execute a select query");
}

TEST_F(EngineTest, TransactionsCoverEveryOpenDatabase) {
  auto a = NewCustomerDb("a.mdb");
  auto b = NewCustomerDb("b.mdb");
  // c.mdb is made and closed before the transaction, so that it can be opened while the
  // transaction is open.
  NewCustomerDb("c.mdb")->Close();
  engine_.BeginTrans();
  AddRow(*a, "Customer", {Value("1")});
  AddRow(*b, "Customer", {Value("1")});
  auto c =
      engine_.OpenDatabase(Path("c.mdb"));  // opened during the transaction
  AddRow(*c, "Customer", {Value("1")});
  // The rollback must undo the writes to all three files, including c, which was opened after
  // BeginTrans.
  engine_.Rollback();
  EXPECT_EQ(CountRows(*a, "Customer") + CountRows(*b, "Customer") +
                CountRows(*c, "Customer"),
            0);
  engine_.BeginTrans();
  AddRow(*a, "Customer", {Value("1")});
  AddRow(*b, "Customer", {Value("2")});
  EXPECT_TRUE(engine_.InTransaction());
  // The commit ends the transaction; the counts after the reopen show what reached each file.
  engine_.CommitTrans();
  EXPECT_FALSE(engine_.InTransaction());
  a->Close();
  b->Close();
  EXPECT_EQ(CountRows(*engine_.OpenDatabase(Path("a.mdb")), "Customer"), 1);
  EXPECT_EQ(CountRows(*engine_.OpenDatabase(Path("b.mdb")), "Customer"), 1);
  // Committing with no transaction open is an error.
  EXPECT_ERROR_HAS(engine_.CommitTrans(), "without BeginTrans");
  engine_.Idle();
}

// The change ledger's group marks go with the transaction they are written
// in, stay out of the tables a user sees, and outlive a compaction and a
// repair (a repair that rebuilds the file keeps the catalog's tables).
TEST_F(EngineTest, LedgerMarksGoWithTheirTransaction) {
  auto db = NewCustomerDb("a.mdb");
  EXPECT_TRUE(db->LedgerGroups().empty());
  engine_.BeginTrans();
  AddRow(*db, "Customer", {Value("1")});
  // The mark is written inside the open transaction, so the rollback removes it together with the
  // row.
  db->MarkLedgerGroup("r:1");
  engine_.Rollback();
  EXPECT_TRUE(db->LedgerGroups().empty());
  EXPECT_EQ(CountRows(*db, "Customer"), 0);
  engine_.BeginTrans();
  AddRow(*db, "Customer", {Value("1")});
  db->MarkLedgerGroup("r:2");
  engine_.CommitTrans();
  // A group name that was committed cannot be marked again.
  EXPECT_THROW(db->MarkLedgerGroup("r:2"), glf::Error);  // one per group
  // The ledger's storage does not show among TableDefs; Customer is still the only table.
  EXPECT_EQ(db->TableDefs().size(), 1u);
  db->Close();
  // Compaction writes a.mdb into b.mdb, then the repair works on b.mdb; the mark and the row must
  // survive both.
  engine_.CompactDatabase(Path("a.mdb"), Path("b.mdb"));
  engine_.RepairDatabase(Path("b.mdb"));
  db = engine_.OpenDatabase(Path("b.mdb"));
  EXPECT_EQ(db->LedgerGroups(), std::vector<std::string>{"r:2"});
  // ClearLedgerGroups empties the marks and leaves the table rows as they were.
  db->ClearLedgerGroups();
  EXPECT_TRUE(db->LedgerGroups().empty());
  EXPECT_EQ(CountRows(*db, "Customer"), 1);
}

// Two connections to one file inside one transaction: the one that only
// read must not keep the writer from committing.
TEST_F(EngineTest, TransactionWithAReaderAndAWriterOfOneFile) {
  auto writer = NewCustomerDb("a.mdb");
  AddRow(*writer, "Customer", {Value("1")});
  auto reader = engine_.OpenDatabase(Path("a.mdb"));
  engine_.BeginTrans();
  // The reader reads inside the transaction before the writer writes, and the commit must still
  // succeed.
  EXPECT_EQ(CountRows(*reader, "Customer"), 1);
  AddRow(*writer, "Customer", {Value("2")});
  EXPECT_NO_THROW(engine_.CommitTrans());
  writer->Close();
  reader->Close();
  // Both rows, the one from before and the one from the transaction, are in the file.
  EXPECT_EQ(CountRows(*engine_.OpenDatabase(Path("a.mdb")), "Customer"), 2);
}

// The engine's own tables are every "MSys" name in any case: no other
// letter folds to these four, so the test is one of bytes.
TEST(CatalogTableName, AnyCaseOfTheFourLettersAndNothingElse) {
  // The names show that only the first four bytes count: "mSyS" alone qualifies, "MSy" is too
  // short, and a leading space or an extra letter in front fails.
  const struct {
    const char* name;
    bool catalog;
  } cases[] = {
      {"MSysTables", true},
      {"msysfields", true},
      {"MSYSSALVAGED", true},
      {"mSyS", true},
      {"MSys Anything", true},
      {"MSy", false},
      {"", false},
      {"Customer", false},
      {"XMSysTables", false},
      {" MSysTables", false},
      {"MSy\xC5\xBFTables", false},  // long s, whose capital is S
      {"\xEF\xBC\xAD\xEF\xBC\xB3ysTables", false},  // fullwidth M and S
  };
  // The name goes into the failure message to tell which case failed.
  for (const auto& c : cases)
    EXPECT_EQ(IsCatalogTableName(c.name), c.catalog) << c.name;
}

// A table the engine never makes under a catalog name in another case (a
// file written by another program) is the engine's as well: readable,
// never written, and not among the shop's tables.
TEST_F(EngineTest, CatalogNamesInAnyCaseAreTheEngines) {
  NewCustomerDb()->Close();
  {
    // The raw SQLite connection is closed before the engine opens the file, so the two never hold
    // it at once.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(Path("gearloft.mdb").c_str(), &raw), SQLITE_OK);
    // The stray table is made with SQLite alone, so the engine's catalog never lists it.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE msysStray(A TEXT);"
                           "INSERT INTO msysStray VALUES('x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  auto db = engine_.OpenDatabase(Path("gearloft.mdb"));
  // The stray table can still be read through the engine.
  EXPECT_EQ(db->RowCount("msysStray"), 1);
  // The loader refuses it under yet another spelling of the name.
  EXPECT_ERROR_HAS(db->AppendRows("MSYSSTRAY"), "read-only");
  for (const TableDef& t : db->TableDefs()) EXPECT_EQ(t.Name, "Customer");
}

// The scoped close closes however the scope is left, so the file is free
// for an exclusive open at once.
TEST_F(EngineTest, ScopedDatabaseClosesWhenTheScopeIsLeft) {
  NewCustomerDb()->Close();
  const std::string p = Path("gearloft.mdb");
  std::shared_ptr<Database> kept;
  // OpenRecordset("Nope") throws, leaving the try block, and the ScopedDatabase closes the
  // database as the scope ends.
  try {
    ScopedDatabase db(engine_.OpenDatabase(p));
    kept = db.get();  // another owner does not keep it open
    db->OpenRecordset("Nope");
  } catch (const glf::Error&) {
  }
  // kept shares the Database object, yet it reports closed once the scope is gone.
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->IsOpen());
  // An exclusive open succeeds, so no connection still holds the file.
  EXPECT_NO_THROW(engine_.OpenDatabase(p, OpenMode::Exclusive)->Close());
  ScopedDatabase early(engine_.OpenDatabase(p));
  // Close ends the connection before the scope does; the second Close below must not fail.
  early.Close();
  EXPECT_FALSE(early->IsOpen());
  early.Close();  // closing twice is harmless
}

TEST_F(EngineTest, ClosingInvalidatesRecordSets) {
  auto db = NewCustomerDb();
  AddRow(*db, "Customer", {Value("1")});
  auto rs = db->OpenRecordset("Customer");
  ASSERT_FALSE(rs->Eof());
  db->Close();
  EXPECT_FALSE(db->IsOpen());
  // After the database closes, the record set's reads and moves fail with "closed", and so do new
  // record sets.
  EXPECT_ERROR_HAS(rs->Get(0), "closed");
  EXPECT_ERROR_HAS(rs->MoveNext(), "closed");
  EXPECT_ERROR_HAS(db->OpenRecordset("Customer"), "closed");
  // Closing the record set and dropping both handles after the database is closed must not fail;
  // the record set goes first.
  rs->Close();
  rs.reset();
  db.reset();
}

TEST_F(EngineTest, ConnectionsOfOneProcessConflict) {
  NewCustomerDb()->Close();
  const std::string p = Path("gearloft.mdb");
  {
    auto shared = engine_.OpenDatabase(p);
    auto second = engine_.OpenDatabase(p);  // shared with shared is fine
    // While shared connections are open, exclusive opening, compaction and repair are all refused.
    EXPECT_ERROR_HAS(engine_.OpenDatabase(p, OpenMode::Exclusive), "in use");
    EXPECT_ERROR_HAS(engine_.CompactDatabase(p, Path("GLF-TEMP.MDB")),
                     "in use");
    EXPECT_ERROR_HAS(engine_.RepairDatabase(p), "in use");
  }
  {
    auto mine = engine_.OpenDatabase(p, OpenMode::Exclusive);
    // An exclusive holder blocks even a shared open.
    EXPECT_ERROR_HAS(engine_.OpenDatabase(p), "opened exclusively");
  }
  // Both blocks have ended and their handles are gone, so the exclusive open succeeds; its handle
  // is dropped at once.
  EXPECT_NO_THROW(engine_.OpenDatabase(p, OpenMode::Exclusive));
}

TEST_F(EngineTest, FileIsPlainSqliteWithTheCatalogLayout) {
  NewCustomerDb()->Close();
  sqlite3* db = nullptr;
  // A read-only connection, so the checks cannot change the file.
  ASSERT_EQ(sqlite3_open_v2(Path("gearloft.mdb").c_str(), &db,
                            SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  // Returns the first column of the first row as text, or "" when there is no row or the value is
  // NULL.
  auto one = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
    std::string r =
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0)
            ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
            : "";
    sqlite3_finalize(st);
    return r;
  };
  // The file uses SQLite's rollback journal in delete mode, not WAL.
  EXPECT_EQ(one("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(one("SELECT Value FROM MSysDatabase WHERE Key = 'magic'"), "glfdb");
  EXPECT_EQ(one("SELECT Value FROM MSysDatabase WHERE Key = 'format'"), "32");
  // Ordinal 1 is the first user table in the catalog.
  EXPECT_EQ(one("SELECT Name FROM MSysTables WHERE Ordinal = 1"), "Customer");
  EXPECT_EQ(one("SELECT Type || ',' || Size || ',' || AllowZeroLength FROM "
                "MSysFields "
                "WHERE TableName = 'Customer' AND Name = 'CustID'"),
            "10,7,0");
  // The primary key is stored as an index named PrimaryKey with the field list "+CustID" and
  // IsPrimary set to 1.
  EXPECT_EQ(one("SELECT Fields || ',' || IsPrimary FROM MSysIndexes WHERE Name "
                "= 'PrimaryKey'"),
            "+CustID,1");
  // Each catalog index is also a real SQLite index, named as the table and the index joined by a
  // dot.
  EXPECT_EQ(one("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND "
                "name = 'Customer.PrimaryKey'"),
            "1");
  sqlite3_close(db);
}

// Runs SQL on a file with SQLite alone, as another program would.
void ExecSqlite(const std::string& path, const char* sql) {
  // An ASSERT failure here returns from this helper only; the calling test goes on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An engine keeps the catalogs it read for files that have not changed for
// a few seconds; a file changed since, by SQLite or by any other writer,
// has its catalog read again.
TEST_F(EngineTest, ReopeningAFileSeesEveryChangeToItsCatalog) {
  NewCustomerDb("a.mdb")->Close();
  NewCustomerDb("b.mdb")->Close();
  // c.mdb: b.mdb with another CustID size and b's header (change counter and
  // schema cookie), so that only the file's size and times can tell them.
  std::filesystem::copy_file(Path("b.mdb"), Path("c.mdb"));
  // c.mdb now differs from b.mdb in the CustID size, and SQLite's write has also changed c's
  // header.
  ExecSqlite(Path("c.mdb"),
             "UPDATE MSysFields SET Size = 20 WHERE Name = 'CustID'");
  std::string c = ReadBytes(Path("c.mdb"));
  const std::string b = ReadBytes(Path("b.mdb"));
  // Equal sizes let each replace copy b's four header bytes at the same offset, making c's header
  // match b's.
  ASSERT_EQ(c.size(), b.size());
  c.replace(24, 4, b, 24, 4);
  c.replace(40, 4, b, 40, 4);
  c.replace(92, 4, b, 92, 4);  // the change counter's copy
  // Waiting 3.2 seconds makes both files old enough for the engine to keep the catalogs it reads.
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  // Each call opens a new Database and returns the whole first field, so callers check Size or
  // AllowZeroLength.
  auto custIdSize = [&](const std::string& name) {
    return engine_.OpenDatabase(Path(name))->GetTableDef("Customer").Fields[0];
  };
  for (const char* name : {"a.mdb", "b.mdb"}) {
    custIdSize(name);  // read and kept
    EXPECT_EQ(custIdSize(name).Size, 7) << name;
  }
  // a.mdb is changed through SQLite alone, and the next open must see AllowZeroLength set.
  ExecSqlite(Path("a.mdb"),
             "UPDATE MSysFields SET AllowZeroLength = 1 WHERE Name = 'CustID'");
  EXPECT_TRUE(custIdSize("a.mdb").AllowZeroLength);
  // b.mdb is overwritten with c's bytes, so its size and header are unchanged; only the file's
  // times show the change.
  std::ofstream(Path("b.mdb"), std::ios::binary | std::ios::trunc) << c;
  EXPECT_EQ(custIdSize("b.mdb").Size, 20);
}

}  // namespace
}  // namespace glf::engine

namespace glf::engine {
namespace {

using namespace glf::engine::testing;

TEST(DataControlTest, RefreshOpensBothOrLeavesTheControlDetached) {
  TestFolder dir;
  DBEngine engine;
  engine.CreateDatabase(dir / "gearloft.mdb", kLocaleGeneral)
      ->AppendTableDef(CustomerDef());
  DataControl dat(engine);
  // With no database name, Refresh leaves the control without a database and raises no error.
  dat.Refresh();  // no database name: detached, no error
  EXPECT_EQ(dat.database(), nullptr);
  // The name differs in case from the created file, yet it opens the same file.
  dat.DatabaseName = dir / "GEARLOFT.MDB";
  dat.RecordSource = "Select * from Customer";
  // Exclusive makes Refresh take the file for this control alone.
  dat.Exclusive = true;
  dat.Refresh();
  ASSERT_NE(dat.recordset(), nullptr);
  // Customer has no rows, so the record set starts at Eof.
  EXPECT_TRUE(dat.recordset()->Eof());
  DataControl other(engine);
  other.DatabaseName = dir / "gearloft.mdb";
  // other cannot open the file while dat holds it exclusively, and it stays without a database.
  EXPECT_ERROR_HAS(other.Refresh(), "opened exclusively");
  EXPECT_EQ(other.database(), nullptr);
  // A record source that fails makes Refresh drop the database too, releasing the exclusive lock.
  dat.RecordSource = "Select * from Nowhere";
  EXPECT_ERROR_HAS(dat.Refresh(), "Nowhere");
  EXPECT_EQ(dat.database(), nullptr);  // detached, the lock let go
  // With dat detached, other can now open the file.
  EXPECT_NO_THROW(other.Refresh());
  EXPECT_NE(other.database(), nullptr);
  // The record set is closed before the database.
  other.CloseRecordset();
  other.Close();
}

}  // namespace
}  // namespace glf::engine
