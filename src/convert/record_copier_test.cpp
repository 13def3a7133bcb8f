// The record copier on small databases built with the engine: fields paired
// by name, what the new structure cannot hold counted apart from what
// failed, the padded marketing source, no record or field limit, a new file
// that stops taking rows, and a damaged old file copied through a salvage.
#include "convert/record_copier.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>

#include "engine/catalog_tables.h"
#include "engine/test_util.h"
#include "platform/files.h"
#include "repair/test_support.h"

namespace glf::convert {
namespace {

using engine::DBEngine;
using engine::FieldType;
using engine::IndexDef;
using engine::TableDef;
using engine::Value;
using namespace engine::testing;

TableDef Customer(int sourceSize, bool withFax, bool withEmail,
                  FieldType visits) {
  TableDef t;
  t.Name = "Customer";
  t.Fields.Append(Text("CustID", 7));
  t.Fields.Append(Text("Name", 30, true));
  t.Fields.Append(Text("Source", sourceSize));
  if (withFax) t.Fields.Append(Text("Fax", 14, true));
  if (withEmail) t.Fields.Append(Text("Email", 40, true));
  t.Fields.Append(Num("Visits", visits));
  t.Indexes.Append(IndexDef{"PrimaryKey", "+CustID", true, false});
  return t;
}

TableDef Simple(const std::string& name) {
  TableDef t;
  t.Name = name;
  t.Fields.Append(Num("ID", FieldType::Long));
  t.Fields.Append(Text("Note", 60, true));
  return t;
}

const TableCopy* Find(const CopyReport& r, const std::string& table) {
  for (const auto& t : r.tables)
    if (t.table == table) return &t;
  return nullptr;
}

class CopierTest : public ::testing::Test {
 protected:
  std::shared_ptr<engine::Database> Create(const std::string& name,
                                           int format) {
    return engine_.CreateDatabase(dir_ / name, engine::kLocaleGeneral, format);
  }
  TestFolder dir_;
  DBEngine engine_;
};

TEST_F(CopierTest, CountsWhatTheNewStructureCannotHoldApartFromFailures) {
  // The old 32-bit file: wide sources, a Fax field, a table the new
  // structure lacks, and a table only it has.
  auto old = Create("old.mdb", engine::kFormatOption32);
  TableDef oldCust = Customer(4, true, false, FieldType::Long);
  oldCust.Indexes.Clear();  // the old file allowed a repeated CustID
  old->AppendTableDef(oldCust);
  old->AppendTableDef(Simple("Gone"));
  old->AppendTableDef(Simple("Notes"));
  const std::vector<std::vector<Value>> rows = {
      {"C1", "Ann", "~~~5", "555-0101", 3},
      {"C2", "Bob", "~~12", Value(), 1},
      {"C3", "Cy", "ABCD", "555-0103", 40000},  // 40000: no Integer
      {"C3", "Cy again", "7", Value(), 2},      // the new key refuses it
      {"C4", "Di", Value(), Value(), 5},
  };
  for (const auto& r : rows) AddRow(*old, "Customer", r);
  for (int i = 0; i < 3; ++i) AddRow(*old, "Gone", {i, "x"});
  AddRow(*old, "Notes", {1, "kept"});

  auto target = Create("new.mdb", engine::kFormatOption16);
  target->AppendTableDef(Customer(1, false, true, FieldType::Integer));
  target->AppendTableDef(Simple("Notes"));
  target->AppendTableDef(Simple("OnlyNew"));

  std::vector<std::string> begun;
  int turns = 0;
  CopyHooks hooks;
  hooks.beginTable = [&](const std::string& t) { begun.push_back(t); };
  hooks.afterRow = [&] { ++turns; };
  const CopyReport r = CopyTables(
      engine_, *old, *target,
      {"Customer", "Notes", "OnlyNew", "MSysTables", "Absent"}, hooks);

  // Only tables that opened in the old file are announced: not OnlyNew,
  // which the old file lacks.
  EXPECT_EQ(begun, (std::vector<std::string>{"Customer", "Notes"}));
  EXPECT_EQ(turns, 6);
  ASSERT_TRUE(r.complete);
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(Column(*target, "select CustID from Customer order by CustID"),
            (std::vector<std::string>{"C1", "C2", "C3", "C4"}));
  EXPECT_EQ(Column(*target, "select Source from Customer order by CustID"),
            (std::vector<std::string>{"5", "<Null>", "<Null>", "<Null>"}));
  EXPECT_EQ(Column(*target, "select Visits from Customer order by CustID"),
            (std::vector<std::string>{"3", "1", "<Null>", "5"}));
  EXPECT_EQ(Column(*target, "select Email from Customer"),
            (std::vector<std::string>(4, "<Null>")));
  EXPECT_EQ(Column(*target, "Notes", 1), (std::vector<std::string>{"kept"}));

  const TableCopy* cust = Find(r, "Customer");
  ASSERT_NE(cust, nullptr);
  EXPECT_EQ(cust->rowsRead, 5);
  EXPECT_EQ(cust->rowsAdded, 4);
  EXPECT_EQ(cust->rowsNotAdded, 1);
  EXPECT_EQ(cust->sourcesShortened, 1);
  EXPECT_EQ(cust->fieldsLeftBehind,
            (std::vector<std::pair<std::string, std::int64_t>>{{"Fax", 2}}));
  EXPECT_EQ(cust->valuesNotHeld,
            (std::vector<std::pair<std::string, std::int64_t>>{{"Source", 2},
                                                               {"Visits", 1}}));
  const TableCopy* gone = Find(r, "Gone");
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(gone->notInTarget);
  EXPECT_EQ(gone->rowsLeftBehind, 3);
  EXPECT_EQ(Find(r, "OnlyNew"), nullptr);  // nothing to lose, not reported
  EXPECT_FALSE(Find(r, "Notes")->LostInformation());

  const auto info = r.InformationLines("old.mdb");
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0],
            "old.mdb, table Customer: field Fax (2 values) not in the new "
            "structure; values the new fields cannot hold (too long or out of "
            "range) left empty: Source 2 values, Visits 1 value; sources "
            "padded with \"~\" that the new field cannot hold stored as their "
            "one character (\"~~~5\" as \"5\"): Source 1 value.");
  EXPECT_EQ(info[1],
            "old.mdb, table Gone: not in the new structure, 3 rows not "
            "copied.");
  const auto failures = r.FailureLines("old.mdb");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("old.mdb, table Customer: 1 row could not be "
                             "added ("),
            std::string::npos)
      << failures[0];
}

TEST_F(CopierTest, NoRecordOrFieldLimit) {
  // More fields than the 65 the window's field list once held, and more
  // rows than the 200,000 of the 16-bit copier's old limit.
  TableDef wide;
  wide.Name = "Wide";
  for (int f = 0; f < 70; ++f)
    wide.Fields.Append(Num("F" + std::to_string(f), FieldType::Long));
  auto old = Create("old.mdb", engine::kFormatOption32);
  old->AppendTableDef(wide);
  old->AppendTableDef(Simple("Long"));
  {
    auto rs = old->OpenTable("Wide");
    rs->AddNew();
    for (int f = 0; f < 70; ++f) rs->Set(f, f * 10);
    rs->Update();
  }
  constexpr int kRows = 200001;
  engine_.BeginTrans();
  {
    auto rs = old->OpenTable("Long");
    for (int i = 0; i < kRows; ++i) {
      rs->AddNew();
      rs->Set(0, i);
      rs->Update();
    }
  }
  engine_.CommitTrans();
  auto target = Create("new.mdb", engine::kFormatOption16);
  target->AppendTableDef(wide);
  target->AppendTableDef(Simple("Long"));

  const CopyReport r = CopyAllTables(engine_, *old, *target);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(CountRows(*target, "Long"), kRows);
  EXPECT_EQ(Column(*target, "select F69 from Wide"),
            (std::vector<std::string>{"690"}));
  EXPECT_EQ(Column(*target, "select ID from Long where ID = 200000"),
            (std::vector<std::string>{"200000"}));
}

// Table and field names are identifiers to the copier: names with quotes,
// blanks, a semicolon and SQL words copy as names and change no statement.
TEST_F(CopierTest, NamesAreIdentifiersNeverSql) {
  const std::string table = "Bob's \"Orders\"; DROP TABLE Keep --";
  TableDef odd;
  odd.Name = table;
  odd.Fields.Append(Num("ID", FieldType::Long));
  odd.Fields.Append(Text("Note' OR '1'='1", 30, true));
  auto old = Create("old.mdb", engine::kFormatOption32);
  old->AppendTableDef(odd);
  old->AppendTableDef(Simple("Keep"));
  AddRow(*old, table, {1, "one"});
  AddRow(*old, table, {2, "two"});
  AddRow(*old, "Keep", {7, "kept"});
  auto target = Create("new.mdb", engine::kFormatOption16);
  target->AppendTableDef(odd);
  target->AppendTableDef(Simple("Keep"));

  const CopyReport r = CopyAllTables(engine_, *old, *target);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(Column(*target, table, 1),
            (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Column(*target, "Keep", 1), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(CountRows(*old, "Keep"), 1);
}

// Tables pair by the engine's name rule, non-ASCII letters included: the
// old "Größe" is the new "GRÖßE", its rows copied and nothing left behind.
TEST_F(CopierTest, TablesPairWithoutRegardToCaseOfEveryLetter) {
  auto old = Create("old.mdb", engine::kFormatOption32);
  old->AppendTableDef(Simple("Größe"));
  AddRow(*old, "Größe", {1, "eins"});
  auto target = Create("new.mdb", engine::kFormatOption32);
  target->AppendTableDef(Simple("GRÖßE"));

  const CopyReport r = CopyAllTables(engine_, *old, *target);
  EXPECT_FALSE(r.Failed());
  ASSERT_EQ(r.tables.size(), 1u);
  EXPECT_EQ(r.tables[0].table, "GRÖßE");
  EXPECT_EQ(Column(*target, "GRÖßE", 1), (std::vector<std::string>{"eins"}));
}

// Rows an earlier repair set aside in MSysSalvaged are information: they
// stay in the old file, and the table itself is never copied as a user
// table.
TEST_F(CopierTest, RowsSetAsideByARepairAreReportedNotCopied) {
  {
    auto old = Create("old.mdb", engine::kFormatOption32);
    old->AppendTableDef(Simple("Notes"));
    AddRow(*old, "Notes", {1, "kept"});
    old->Close();
  }
  // The table as the engine's repair makes it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "old.mdb").c_str(), &raw), SQLITE_OK);
  const std::string sql =
      engine::CatalogCreateSql(*engine::FindCatalogTable("MSysSalvaged")) +
      "; INSERT INTO MSysSalvaged(TableName, Page, Data) VALUES ('Notes', 3, "
      "'x'), ('notes', 4, 'y');";
  EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  auto old = engine_.OpenDatabase(dir_ / "old.mdb");
  auto target = Create("new.mdb", engine::kFormatOption16);
  target->AppendTableDef(Simple("Notes"));

  const CopyReport r = CopyAllTables(engine_, *old, *target);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.InformationLines("old.mdb"),
            (std::vector<std::string>{
                "old.mdb, table Notes: 2 rows set aside by an earlier repair "
                "(MSysSalvaged) stay in the old file."}));
  EXPECT_EQ(Column(*target, "Notes", 1), (std::vector<std::string>{"kept"}));
}

TEST_F(CopierTest, ANewFileThatStopsTakingRowsEndsTheCopyIncomplete) {
  auto old = Create("old.mdb", engine::kFormatOption32);
  old->AppendTableDef(Simple("A"));
  old->AppendTableDef(Simple("B"));
  AddRow(*old, "A", {1, "a"});
  AddRow(*old, "B", {2, "b"});
  {
    auto target = Create("new.mdb", engine::kFormatOption16);
    target->AppendTableDef(Simple("A"));
    target->AppendTableDef(Simple("B"));
    target->Close();
  }
  auto readOnly =
      engine_.OpenDatabase(dir_ / "new.mdb", engine::OpenMode::Shared, true);
  const CopyReport r = CopyAllTables(engine_, *old, *readOnly);
  EXPECT_FALSE(r.complete);
  EXPECT_TRUE(r.Failed());
  EXPECT_NE(r.error.find("read-only"), std::string::npos) << r.error;
  ASSERT_EQ(r.tables.size(), 1u);  // B was never begun
  EXPECT_EQ(r.tables[0].rowsAdded, 0);
  const auto lines = r.FailureLines("old.mdb");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("the copy did not complete"), std::string::npos);
}

TEST_F(CopierTest, DamagedOldFileIsCopiedThroughASalvageAndTheLossCounted) {
  constexpr int kRows = 3000;
  {
    auto old = Create("old.mdb", engine::kFormatOption32);
    old->AppendTableDef(Simple("Small"));
    old->AppendTableDef(Simple("Big"));
    AddRow(*old, "Small", {1, "fine"});
    engine_.BeginTrans();
    auto rs = old->OpenTable("Big");
    for (int i = 0; i < kRows; ++i) {
      rs->AddNew();
      rs->Set(0, i);
      rs->Set(1, "A note long enough to fill many pages of the table " +
                     std::to_string(i));
      rs->Update();
    }
    rs->Close();
    engine_.CommitTrans();
    old->Close();
  }
  repair::testing::CorruptPage(dir_ / "old.mdb");
  const std::string before =
      platform::ReadTextFile(platform::PosixFileSystem(), dir_ / "old.mdb");
  auto old =
      engine_.OpenDatabase(dir_ / "old.mdb", engine::OpenMode::Exclusive);
  auto target = Create("new.mdb", engine::kFormatOption16);
  target->AppendTableDef(Simple("Small"));
  target->AppendTableDef(Simple("Big"));

  CopyHooks hooks;
  hooks.salvageScratch = dir_ / "DBF0_SV.mdb";
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  hooks.progress = [&](std::int64_t done, std::int64_t total) {
    progress.emplace_back(done, total);
  };
  const CopyReport r = CopyAllTables(engine_, *old, *target, hooks);
  EXPECT_TRUE(r.complete) << r.error;
  // The progress never passes its total (the table copied again from the
  // salvage adds its rows to it), only grows, and ends whole.
  ASSERT_FALSE(progress.empty());
  for (std::size_t i = 0; i < progress.size(); ++i) {
    EXPECT_LE(progress[i].first, progress[i].second) << i;
    if (i > 0) {
      EXPECT_GE(progress[i].first, progress[i - 1].first) << i;
    }
  }
  EXPECT_EQ(progress.back().first, progress.back().second);
  EXPECT_TRUE(r.Failed());
  const TableCopy* big = Find(r, "Big");
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(big->readFailed);
  EXPECT_TRUE(big->salvaged);
  // The salvage saves more than the first reading got to, never more rows
  // than there were; what it saved is in the new file.
  EXPECT_GT(big->rowsAdded, 2000);
  EXPECT_LE(big->rowsAdded + std::max<std::int64_t>(big->rowsNotRead, 0),
            kRows);
  EXPECT_EQ(CountRows(*target, "Big"), big->rowsAdded);
  // A row weighs its two fields and one: the salvaged rows are in the total.
  EXPECT_GE(progress.back().second, 3 * big->rowsAdded);
  EXPECT_EQ(Column(*target, "Small", 1), (std::vector<std::string>{"fine"}));
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), dir_ / "DBF0_SV.mdb"));
  // The old file itself is not touched.
  old->Close();
  EXPECT_EQ(
      platform::ReadTextFile(platform::PosixFileSystem(), dir_ / "old.mdb"),
      before);
  const auto lines = r.FailureLines("old.mdb");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("old.mdb, table Big: damaged: " +
                               std::to_string(big->rowsAdded) +
                               " rows saved by a salvage of a copy",
                           0),
            0u)
      << lines[0];
}

// An error's description ends in its own full stop; the line quoting it
// ends in one full stop, not ".).".
TEST(CopyReport, AQuotedErrorReadsOnce) {
  struct Case {
    std::string error;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"database disk image is malformed.",
       "(database disk image is malformed)"},
      {"The database 'x.mdb' is damaged and needs repair (database disk image "
       "is malformed).",
       "(The database 'x.mdb' is damaged and needs repair (database disk "
       "image is malformed))"},
      {"Disk full", "(Disk full)"},
      {"", "()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    CopyReport r;
    TableCopy added;
    added.table = "A";
    added.rowsNotAdded = 2;
    added.addError = c.error;
    TableCopy read;
    read.table = "B";
    read.rowsRead = 5;
    read.readFailed = true;
    read.rowsNotRead = -1;
    read.readError = c.error;
    r.tables = {added, read};
    r.complete = false;
    r.error = c.error;
    EXPECT_EQ(
        r.FailureLines("old.mdb"),
        (std::vector<std::string>{
            "old.mdb, table A: 2 rows could not be added " + c.quoted + ".",
            "old.mdb, table B: the rest of the table after 5 rows could "
            "not be read " +
                c.quoted + ".",
            "old.mdb: the copy did not complete " + c.quoted + "."}));
  }
}

// The old file's table without an index loses leaves: one whose header and
// cell pointers still read (its cells overwritten), and, in the second case,
// one zeroed. The salvage counts the first leaf's lost rows; with the zeroed
// leaf too, the number is unknown and the line gives no figure.
TEST_F(CopierTest, RowsLostOnAPageDestroyedWholeGetNoFigure) {
  for (bool zeroed : {false, true}) {
    SCOPED_TRACE(zeroed ? "a leaf zeroed too" : "cells overwritten only");
    const std::string path = dir_ / (zeroed ? "zeroed.mdb" : "counted.mdb");
    {
      auto old = engine_.CreateDatabase(path, engine::kLocaleGeneral,
                                        engine::kFormatOption32);
      old->AppendTableDef(Simple("Big"));
      engine_.BeginTrans();
      auto rs = old->OpenTable("Big");
      for (int i = 0; i < 3000; ++i) {
        rs->AddNew();
        rs->Set(0, i);
        rs->Set(1,
                "A note long enough to fill many pages " + std::to_string(i));
        rs->Update();
      }
      rs->Close();
      engine_.CommitTrans();
      old->Close();
    }
    std::vector<std::pair<int, int>> leaves;  // page, cells
    int pageSize = 0;
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(
          sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
          SQLITE_OK);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db,
                         "SELECT pageno, ncell, pgsize FROM dbstat WHERE "
                         "name = 'Big' AND pagetype = 'leaf' ORDER BY path",
                         -1, &st, nullptr);
      while (st && sqlite3_step(st) == SQLITE_ROW) {
        leaves.emplace_back(sqlite3_column_int(st, 0),
                            sqlite3_column_int(st, 1));
        pageSize = sqlite3_column_int(st, 2);
      }
      sqlite3_finalize(st);
      sqlite3_close(db);
    }
    ASSERT_GT(leaves.size(), 4u);
    std::string bytes = repair::testing::FileBytes(path);
    const auto [hit, cells] = leaves[leaves.size() / 3];
    const std::size_t at = static_cast<std::size_t>(hit - 1) * pageSize;
    const std::size_t content =
        (static_cast<unsigned char>(bytes[at + 5]) << 8) |
        static_cast<unsigned char>(bytes[at + 6]);
    std::fill(bytes.begin() + static_cast<long>(at + content),
              bytes.begin() + static_cast<long>(at + pageSize), '\xa5');
    if (zeroed) {
      const std::size_t gone =
          static_cast<std::size_t>(leaves[leaves.size() * 2 / 3].first - 1) *
          pageSize;
      std::fill(bytes.begin() + static_cast<long>(gone),
                bytes.begin() + static_cast<long>(gone + pageSize), '\0');
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    auto old = engine_.OpenDatabase(path, engine::OpenMode::Exclusive);
    auto target =
        Create(zeroed ? "new2.mdb" : "new1.mdb", engine::kFormatOption16);
    target->AppendTableDef(Simple("Big"));
    CopyHooks hooks;
    hooks.salvageScratch = dir_ / "DBF0_SV.mdb";
    const CopyReport r = CopyAllTables(engine_, *old, *target, hooks);
    old->Close();
    const TableCopy* big = Find(r, "Big");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->salvaged);
    EXPECT_EQ(big->rowsNotRead, zeroed ? -1 : cells);
    const auto lines = r.FailureLines("old.mdb");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(zeroed ? "could not be read or counted"
                                   : std::to_string(cells) +
                                         " rows could not be read"),
              std::string::npos)
        << lines[0];
  }
}

}  // namespace
}  // namespace glf::convert
