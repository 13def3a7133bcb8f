// The change ledger: its line format, values that read back exactly, the
// identity of rows with and without a primary key, deleted records in
// full, lines of the earlier format, rotation, the journal's settling, and
// a ledger that cannot be written.
#include "corrections/ledger.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>

#include "corrections/hooks.h"
#include "corrections/test_support.h"
#include "engine/value_text.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "platform/test_folder.h"
#include "repair/hooks.h"
#include "repair/test_support.h"

namespace glf::corrections::testing {
namespace {

using engine::FieldType;
using engine::Value;
using platform::PosixFileSystem;

class LedgerTest : public CorrectionsTest {
 protected:
  LedgerTest() {
    engine::DBEngine engine;
    auto db = engine.CreateDatabase(Path("x.mdb"), engine::kLocaleGeneral);
    engine::TableDef cust;
    cust.Name = "Cust";
    cust.Fields.Append({"Name", FieldType::Text, 20, 0, true});
    cust.Fields.Append({"Id", FieldType::Long});
    cust.Fields.Append({"Since", FieldType::DateTime});
    cust.Indexes.Append({"Key", "-Id", true});
    db->AppendTableDef(cust);
    engine::TableDef parts;
    parts.Name = "Parts";
    parts.Fields.Append({"PartNo", FieldType::Text, 10, 0, true});
    parts.Fields.Append({"Qty", FieldType::Single});
    parts.Fields.Append({"Notes", FieldType::Memo, 0, 0, true});
    parts.Fields.Append({"Pic", FieldType::LongBinary});
    db->AppendTableDef(parts);
    db->Execute("INSERT INTO Cust (Name, Id, Since) VALUES (Null, 7, ?)",
                {Value::Date(45000.25)});
    db->Execute("INSERT INTO Parts (PartNo, Qty, Notes) VALUES ('P1', 2.5, ?)",
                {Value("two\tlines\r\n")});
    db->Close();
  }

  // Edits the first row of `table` in `x.mdb` (setting `field` to `value`)
  // or deletes it, through Changes.
  void Change(const std::string& table, const std::string& field,
              const Value& value, bool remove = false) {
    auto db = form.engine().OpenDatabase(Path("x.mdb"));
    auto rs = db->OpenRecordset("Select * from " + table);
    {
      Changes changes(form, corrections.ledger(), *db, table,
                      IdentityFields(*db, table));
      if (remove) {
        changes.Delete(*rs, field);
      } else {
        const Value before = rs->Get(field);
        rs->Edit();
        rs->Set(field, value);
        changes.Update(*rs, {{field, before}});
      }
      changes.Commit();
    }
    rs->Close();
    db->Close();
  }

  std::vector<LedgerLine> Parsed() {
    std::vector<LedgerLine> lines;
    for (const std::string& text :
         LedgerFiles(PosixFileSystem(), dir.Path()).ReadLines()) {
      LedgerLine l;
      EXPECT_TRUE(ParseLedgerLine(text, &l)) << text;
      lines.push_back(l);
    }
    return lines;
  }
};

TEST_F(LedgerTest, LinesNameTheRowAndEscapeTheValues) {
  Change("Cust", "Name", Value("a\\b\tc\r\nd"));
  Change("Cust", "Id", Value(8));  // the key shows the row after the change
  Change("Parts", "Qty", Value(0));
  Change("Parts", "PartNo", Value(), true);
  const auto raw = repair::testing::Lines(Path(kLedgerName));
  ASSERT_EQ(raw.size(), 5u);
  EXPECT_EQ(raw[0], kLedgerHeader);
  const std::string run = corrections.ledger().Run();
  EXPECT_EQ(raw[1].rfind("2026-12-11 19:30:15+00:00\t" + run + "\t1\t", 0), 0u)
      << raw[1];
  EXPECT_EQ(raw[4].rfind("2026-12-11 19:30:15+00:00\t" + run + "\t4\t", 0), 0u)
      << raw[4];
  EXPECT_EQ(Ledger(),
            (std::vector<std::string>{
                "update\tx.mdb\tCust\tId=7\tName\tText(20)\t\\N\t"
                "a\\\\b\\tc\\r\\nd",
                "update\tx.mdb\tCust\tId=8\tId\tLong\t7\t8",
                "update\tx.mdb\tParts\tPartNo=P1;Qty=0\tQty\tSingle\t2.5\t0",
                "delete\tx.mdb\tParts\tPartNo=P1;Qty=0\tPartNo\tText(10)\tP1\t"
                "\tPartNo=P1;Qty=0;Notes=two\\tlines\\r\\n;Pic=\\N",
            }));
  EXPECT_EQ(IdentityFields(*form.engine().OpenDatabase(Path("x.mdb")), "cust"),
            std::vector<std::string>{"Id"});
  // The group marks are in the database, and the journal is empty.
  EXPECT_EQ(form.engine().OpenDatabase(Path("x.mdb"))->LedgerGroups().size(),
            4u);
  EXPECT_EQ(platform::FileSize(PosixFileSystem(), Path(kJournalName)), 0u);
}

// Any value a field holds reads back from its line as the same value: a
// deleted record carries every field, and each is read by its field's type.
TEST_F(LedgerTest, ValuesReadBackExactly) {
  {
    engine::DBEngine engine;
    auto db = engine.OpenDatabase(Path("x.mdb"));
    engine::TableDef v;
    v.Name = "V";
    v.Fields.Append({"K", FieldType::Long});
    for (auto [name, type] : std::vector<std::pair<const char*, FieldType>>{
             {"T", FieldType::Text},
             {"M", FieldType::Memo},
             {"D", FieldType::Double},
             {"S", FieldType::Single},
             {"C", FieldType::Currency},
             {"Dt", FieldType::DateTime},
             {"B", FieldType::Boolean},
             {"Bin", FieldType::LongBinary},
             {"L", FieldType::Long}})
      v.Fields.Append({name, type, type == FieldType::Text ? 40 : 0, 0, true});
    v.Indexes.Append({"Key", "+K", true});
    db->AppendTableDef(v);
    const struct {
      const char* field;
      Value value;
    } cases[] = {
        {"T", Value()},
        {"T", Value("NULL")},
        {"T", Value("")},
        {"T", Value("\\N")},
        {"T", Value("tab\there")},
        {"T", Value("cr\r\nlf")},
        {"T", Value("back\\slash")},
        {"T", Value(std::string("bad \xff\xfe bytes \xc3"))},
        {"T", Value("semi;colon=equals")},
        {"T", Value("caf\xc3\xa9")},
        {"M", Value("line1\r\nline2\ttab\\")},
        {"D", Value(0.1)},
        {"D", Value(0.30000000000000004)},
        {"D", Value(1e300)},
        {"D", Value(-4.9e-324)},
        {"S", Value(0.1)},
        {"C", Value::CurrencyUnits(123456)},
        {"C", Value::CurrencyUnits(-1)},
        {"Dt", Value::Date(45000.25)},
        {"Dt", Value::Date(-1.5)},
        {"B", Value(true)},
        {"B", Value(false)},
        {"Bin", Value::Binary({0, 9, 255})},
        {"Bin", Value::Binary({})},
        {"L", Value(-2147483647 - 1)},
    };
    int k = 0;
    for (const auto& c : cases)
      db->Execute(
          std::string("INSERT INTO V (K, ") + c.field + ") VALUES (?, ?)",
          {Value(++k), c.value});
    db->Close();
  }
  // A date between seconds cannot come through the engine's own writes; a
  // file written by another program may hold one.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(Path("x.mdb").c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(raw, "INSERT INTO V (K, Dt) VALUES (100, 45000.1234567)",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(raw);

  // The values as the engine reads them, then every row deleted.
  std::map<std::string, std::vector<Value>> before;
  std::vector<engine::FieldInfo> fields;
  {
    auto db = form.engine().OpenDatabase(Path("x.mdb"));
    auto rs = db->OpenRecordset("SELECT * FROM V ORDER BY K");
    for (int i = 0; i < rs->FieldCount(); ++i) fields.push_back(rs->Field(i));
    Changes changes(form, corrections.ledger(), *db, "V",
                    IdentityFields(*db, "V"));
    for (; !rs->Eof(); rs->MoveNext()) {
      std::vector<Value> row;
      for (int i = 0; i < rs->FieldCount(); ++i) row.push_back(rs->Get(i));
      before[engine::ExactText(row[0])] = row;
      changes.Delete(*rs, "T");
    }
    changes.Commit();
  }
  const auto lines = Parsed();
  ASSERT_EQ(lines.size(), before.size());
  for (const LedgerLine& l : lines) {
    ASSERT_EQ(l.record.size(), fields.size());
    const std::vector<Value>& row = before.at(l.key.at(0).second);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      SCOPED_TRACE(l.record[i].first + " = " + l.record[i].second);
      EXPECT_EQ(l.record[i].first, fields[i].Name);
      Value back;
      ASSERT_TRUE(
          engine::ParseExactText(l.record[i].second, fields[i].Type, &back));
      EXPECT_TRUE(back == row[i]) << engine::QueryText(row[i]);
    }
  }
  // The date between seconds is shown to the second and kept exactly.
  EXPECT_EQ(lines.back().record[6].second, "2023-03-15 02:57:47@45000.1234567");
}

TEST_F(LedgerTest, UnchangedFieldsWriteNoLine) {
  Change("Cust", "Id", Value(7));
  EXPECT_TRUE(Ledger().empty());
}

// A line of the earlier format reads, without a run; its "NULL" may have
// been Null or the text, so the line is marked ambiguous.
TEST_F(LedgerTest, EarlierFormatLinesStayReadable) {
  LedgerLine l;
  ASSERT_TRUE(ParseLedgerLine(
      "2026-12-11 19:30:15\tgearloft.mdb\tCustomer\tCustID=1000002\tSource\t"
      "NULL\t~~~0",
      &l));
  EXPECT_TRUE(l.oldFormat);
  EXPECT_TRUE(l.ambiguous);
  EXPECT_TRUE(l.run.empty());
  EXPECT_EQ(l.key, (LedgerPairs{{"CustID", "1000002"}}));
  EXPECT_EQ(l.field, "Source");
  EXPECT_EQ(l.newValue, "~~~0");
  ASSERT_TRUE(ParseLedgerLine(
      "2026-12-11 19:30:15\tx.mdb\tParts\tPartNo=P1\tQty=0\tPartNo\tP1\t"
      "<deleted>\tPartNo=P1\tQty=0\tNotes=two\\tlines\\\\",
      &l));
  EXPECT_FALSE(l.ambiguous);
  EXPECT_EQ(l.action, LedgerAction::Delete);
  EXPECT_EQ(l.key, (LedgerPairs{{"PartNo", "P1"}, {"Qty", "0"}}));
  EXPECT_EQ(l.record.back(),
            (std::pair<std::string, std::string>{"Notes", "two\\tlines\\\\"}));
  EXPECT_FALSE(ParseLedgerLine(kLedgerHeader, &l));
  EXPECT_FALSE(ParseLedgerLine("2026-12-11 19:30:15+00:00\tcut short", &l));

  // A ledger of that format is set aside as the first part: the new lines
  // start a ledger of their own, with its header, and both are read.
  const std::string earlier =
      "2026-12-11 19:30:15\tx.mdb\tCust\tId=7\tName\tNULL\tA";
  platform::WriteTextFile(PosixFileSystem(), Path(kLedgerName),
                          earlier + "\r\n");
  Change("Cust", "Name", Value("B"));
  LedgerFiles files(PosixFileSystem(), dir.Path());
  const auto parts = files.Files();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(repair::testing::Lines(parts[0]),
            std::vector<std::string>{earlier});
  EXPECT_EQ(repair::testing::Lines(parts[1]).at(0), kLedgerHeader);
  const auto lines = files.ReadLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], earlier);
  ASSERT_TRUE(ParseLedgerLine(lines[1], &l));
  EXPECT_EQ(l.newValue, "B");
}

// Past its size the ledger goes on in a numbered part; the parts are read
// in order, each with its header.
TEST_F(LedgerTest, TheLedgerRotatesIntoNumberedParts) {
  LedgerFiles files(PosixFileSystem(), dir.Path());
  files.rotateBytes = 400;
  std::vector<std::string> written;
  for (int i = 0; i < 12; ++i) {
    LedgerLine l;
    l.time = "2026-12-11 19:30:15+01:00";
    l.run = "r";
    l.change = i + 1;
    l.database = "x.mdb";
    l.table = "Cust";
    l.key = {{"Id", std::to_string(i)}};
    l.field = "Name";
    l.type = "Text(20)";
    l.oldValue = "\\N";
    l.newValue = std::string(40, 'a');
    written.push_back(FormatLedgerLine(l));
    files.Append(written.back() + "\r\n");
  }
  const auto parts = files.Files();
  ASSERT_GT(parts.size(), 2u);
  EXPECT_EQ(platform::FileNameOf(parts[0]), "repair-changes.001.log");
  EXPECT_EQ(platform::FileNameOf(parts.back()), kLedgerName);
  for (const std::string& part : parts) {
    EXPECT_EQ(repair::testing::Lines(part).at(0), kLedgerHeader);
    EXPECT_LE(platform::FileSize(PosixFileSystem(), part), 400u);
  }
  EXPECT_EQ(files.ReadLines(), written);
}

// The database column is the path relative to the ledger's folder, and
// reads back as the same path; a time with an offset is one moment.
TEST_F(LedgerTest, DatabasePathsAndTimesReadBack) {
  const struct {
    const char* path;
    const char* column;
  } cases[] = {
      {"/shop/data/gearloft.mdb", "gearloft.mdb"},
      {"/shop/data/sub/x.mdb", "sub/x.mdb"},
      {"/shop/other/x.mdb", "../other/x.mdb"},
      {"/x.arc", "../../x.arc"},
      {"/shop/data/./y/../z.mdb", "z.mdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RelativeToFolder("/shop/data/", c.path), c.column);
    EXPECT_EQ(PathInFolder("/shop/data/", c.column), PathInFolder("", c.path));
  }
  // One moment, told in two offsets; a time that is none.
  std::int64_t a = 0, b = 0;
  ASSERT_TRUE(LedgerTimeToUtc("2026-03-29 03:30:00+02:00", &a));
  ASSERT_TRUE(LedgerTimeToUtc("2026-03-29 01:30:00+00:00", &b));
  EXPECT_EQ(a, b);
  for (const char* bad :
       {"2026-13-01", "2026-03-29 25:00", "yesterday", "2026-03-29 01:30:00+2"})
    EXPECT_FALSE(LedgerTimeToUtc(bad, &a)) << bad;
}

// Writers that share the ledger (workstations, here two threads) take turns
// under its lock: every line arrives whole, once, also across rotations.
TEST_F(LedgerTest, SharedAppendsAndRotationsLoseNoLine) {
  auto writer = [this](const std::string& run) {
    LedgerFiles files(PosixFileSystem(), dir.Path());
    files.rotateBytes = 2000;
    for (int i = 1; i <= 60; ++i) {
      LedgerLine l;
      l.time = "2026-12-11 19:30:15+01:00";
      l.run = run;
      l.change = i;
      l.database = "x.mdb";
      l.table = "Cust";
      l.key = {{"Id", std::to_string(i)}};
      l.field = "Name";
      l.type = "Text(20)";
      l.oldValue = "\\N";
      l.newValue = "A";
      files.Append(FormatLedgerLine(l) + "\r\n");
    }
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  LedgerFiles files(PosixFileSystem(), dir.Path());
  EXPECT_GT(files.Files().size(), 2u);
  std::set<std::string> saves;
  for (const std::string& text : files.ReadLines()) {
    LedgerLine l;
    ASSERT_TRUE(ParseLedgerLine(text, &l)) << text;
    EXPECT_TRUE(saves.insert(l.SaveId()).second) << text;
  }
  EXPECT_EQ(saves.size(), 120u);
}

// The journal's groups: a committed one (its mark in the database) moves
// in once, also when the ledger already holds some of its lines; one never
// committed is dropped; one of a database someone holds stays pending.
TEST_F(LedgerTest, SettlingMovesCommittedGroupsAndDropsTheOthers) {
  LedgerFiles files(PosixFileSystem(), dir.Path());
  const std::string a =
      "2026-12-11 19:30:15+00:00\tr\t1\tupdate\tx.mdb\tCust"
      "\tId=7\tName\tText(20)\t\\N\tA\t\t";
  const std::string b =
      "2026-12-11 19:30:15+00:00\tr\t2\tupdate\tx.mdb\tCust"
      "\tId=7\tName\tText(20)\tA\tB\t\t";
  const std::string c =
      "2026-12-11 19:30:15+00:00\tr\t3\tupdate\tx.mdb\tCust"
      "\tId=7\tName\tText(20)\tB\tC\t\t";
  files.Append(a + "\r\n");  // moved by a run stopped before it settled
  files.Journal("r:1", "x.mdb", a + "\r\n" + b + "\r\n");
  files.Journal("r:2", "x.mdb", c + "\r\n");
  {
    engine::DBEngine engine;
    engine.OpenDatabase(Path("x.mdb"))->MarkLedgerGroup("r:1");
  }
  {
    platform::DatabaseLock held(PosixFileSystem(), Path("x.mdb"),
                                platform::DatabaseLock::Mode::Shared);
    engine::DBEngine engine;
    const SettleReport busy = files.Settle(engine);
    EXPECT_EQ(busy.pending, 2);
    EXPECT_EQ(files.ReadLines(), std::vector<std::string>{a});
  }
  engine::DBEngine engine;
  const SettleReport report = files.Settle(engine);
  EXPECT_EQ(report.moved, 1);
  EXPECT_EQ(report.dropped, 1);
  EXPECT_EQ(report.pending, 0);
  EXPECT_EQ(files.ReadLines(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(platform::FileSize(PosixFileSystem(), Path(kJournalName)), 0u);
  EXPECT_TRUE(engine.OpenDatabase(Path("x.mdb"))->LedgerGroups().empty());
  EXPECT_EQ(files.Settle(engine).moved, 0);
  EXPECT_EQ(files.ReadLines().size(), 2u);
}

// The journal lies in the shared folder: a group naming a database outside
// it is never opened on the journal's word (its marks stay, its lines wait);
// the next repair of that file, which names the file itself, settles it.
TEST_F(LedgerTest, SettlingOpensOnlyDatabasesOfTheFolderOnTheJournalsWord) {
  ASSERT_EQ(::mkdir(Path("elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(::rename(Path("x.mdb").c_str(), Path("elsewhere/x.mdb").c_str()),
            0);
  const std::string line =
      "2026-12-11 19:30:15+00:00\tr\t1\tupdate\telsewhere/x.mdb\tCust"
      "\tId=7\tName\tText(20)\t\\N\tA\t\t";
  LedgerFiles files(PosixFileSystem(), dir.Path());
  files.Journal("r:1", "elsewhere/x.mdb", line + "\r\n");
  {
    engine::DBEngine engine;
    engine.OpenDatabase(Path("elsewhere/x.mdb"))->MarkLedgerGroup("r:1");
  }
  engine::DBEngine engine;
  const SettleReport report = files.Settle(engine);
  EXPECT_EQ(report.pending, 1);
  EXPECT_EQ(report.moved, 0);
  EXPECT_TRUE(files.ReadLines().empty());
  EXPECT_EQ(engine.OpenDatabase(Path("elsewhere/x.mdb"))->LedgerGroups(),
            std::vector<std::string>{"r:1"});
  EXPECT_EQ(files.Settle(engine, Path("elsewhere/x.mdb")).moved, 1);
  EXPECT_EQ(files.ReadLines(), std::vector<std::string>{line});
}

// A run stopped between a group's commit and its move leaves the group in
// the journal: the next repair of that database moves it in; a group whose
// commit never happened is dropped.
TEST_F(LedgerTest, TheNextRepairMovesInWhatAStoppedRunCommitted) {
  repair::RepairCommands commands(form);
  Wire(form, commands.corrections);
  repair::Wire(form.hooks, commands);
  Make(schema::Kind::WOrders, "a.arc");
  const std::string committed =
      "2026-12-11 19:30:15+00:00\tr\t1\tupdate\ta.arc\tTasks"
      "\tOrderNumber=1001\tTech\tText(11)\t\\N\t?\t\t";
  const std::string lost =
      "2026-12-11 19:30:15+00:00\tr\t2\tupdate\ta.arc\tTasks"
      "\tOrderNumber=1002\tTech\tText(11)\t\\N\t?\t\t";
  LedgerFiles files(PosixFileSystem(), dir.Path());
  files.Journal("r:1", "a.arc", committed + "\r\n");
  files.Journal("r:2", "a.arc", lost + "\r\n");
  {
    engine::DBEngine engine;
    engine.OpenDatabase(Path("a.arc"))->MarkLedgerGroup("r:1");
  }
  ASSERT_TRUE(files.ReadLines().empty());
  ui.Expect("Repair and compacting complete on all 1 archive files.",
            shell::MsgIcon::Information);
  form.Option_Click(shell::ControlId::optOther);
  form.txtOther_Change("*.arc");
  form.cmdRepair_Click();
  ui.Verify();
  EXPECT_EQ(files.ReadLines(), std::vector<std::string>{committed});
  EXPECT_EQ(platform::FileSize(PosixFileSystem(), Path(kJournalName)), 0u);
  engine::DBEngine engine;
  EXPECT_TRUE(engine.OpenDatabase(Path("a.arc"))->LedgerGroups().empty());
}

TEST_F(LedgerTest, UnwritableLedgerIsReportedOnceAndChangesGoOn) {
  ASSERT_EQ(::mkdir(Path(kLedgerName).c_str(), 0700), 0);
  Change("Cust", "Name", Value("A"));
  Change("Cust", "Name", Value("B"));
  EXPECT_EQ(Rows("x.mdb", "Select Name from Cust"),
            std::vector<std::string>{"B"});
  const auto log = ErrorLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(
      log[0].rfind("Unable to write the change ledger repair-changes.log: ", 0),
      0u)
      << log[0];
  // The groups wait in the journal for a ledger that can be written.
  ASSERT_EQ(::rmdir(Path(kLedgerName).c_str()), 0);
  engine::DBEngine engine;
  EXPECT_EQ(LedgerFiles(PosixFileSystem(), dir.Path()).Settle(engine).moved, 2);
  EXPECT_EQ(Ledger().size(), 2u);
}

// Within one repair command the ledger's failure is reported once, however
// many correction runs meet it (an archive pass runs one per archive); the
// next repair command reports it again.
TEST_F(LedgerTest, UnwritableLedgerIsReportedOncePerRepairCommand) {
  ASSERT_EQ(::mkdir(Path(kLedgerName).c_str(), 0700), 0);
  repair::RepairCommands commands(form);
  Wire(form, commands.corrections);
  repair::Wire(form.hooks, commands);
  for (const char* name : {"a.arc", "b.arc"}) Make(schema::Kind::WOrders, name);
  auto archivePass = [&] {
    for (const char* name : {"a.arc", "b.arc"})
      Exec(name, "INSERT INTO Tasks (OrderNumber) VALUES ('1001')");
    ui.Expect("Repair and compacting complete on all 2 archive files.",
              shell::MsgIcon::Information);
    form.Option_Click(shell::ControlId::optOther);
    form.txtOther_Change("*.arc");
    form.cmdRepair_Click();
    ui.Verify();
  };
  archivePass();
  auto unwritable = [&] {
    const auto log = ErrorLog();
    return std::count_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("Unable to write the change ledger repair-changes.log: ",
                     0) == 0;
    });
  };
  EXPECT_EQ(unwritable(), 1);
  EXPECT_EQ(Rows("b.arc", "SELECT TaskDescription FROM Tasks"),
            std::vector<std::string>{"?"});
  archivePass();
  EXPECT_EQ(unwritable(), 2);
}

// A link planted under the ledger's name, to a file outside or to nothing,
// is never written through: reported once like any unwritable ledger.
TEST_F(LedgerTest, LinkUnderTheLedgersNameIsNeverFollowed) {
  platform::testing::TestFolder outside;
  const std::string target = outside / "target";
  platform::WriteTextFile(PosixFileSystem(), target, "outside");
  ASSERT_EQ(::symlink(target.c_str(), Path(kLedgerName).c_str()), 0);
  Change("Cust", "Name", Value("A"));
  ASSERT_EQ(ErrorLog().size(), 1u);
  EXPECT_NE(ErrorLog()[0].find("is a symbolic link, which is never followed"),
            std::string::npos)
      << ErrorLog()[0];
  ::unlink(target.c_str());
  Change("Cust", "Name", Value("B"));
  EXPECT_FALSE(platform::FileExists(PosixFileSystem(), target));
  EXPECT_EQ(Rows("x.mdb", "Select Name from Cust"),
            std::vector<std::string>{"B"});
}

}  // namespace
}  // namespace glf::corrections::testing
