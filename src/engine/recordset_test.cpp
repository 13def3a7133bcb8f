// Record sets: the order of Nulls and zero-length texts, walks that edit and
// delete the rows they walk (each row met once, with and without an index
// serving the order), moves, and what a snapshot refuses.
#include <sqlite3.h>

#include <map>
#include <random>
#include <set>

#include "engine/test_util.h"

namespace glf::engine {
namespace {

using namespace glf::engine::testing;

class RecordsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = engine_.CreateDatabase(dir_ / "walk.mdb", kLocaleGeneral);
    TableDef t;
    t.Name = "T";
    t.Fields.Append(Num("ID", FieldType::Long));
    t.Fields.Append(Text("K", 10, true));  // indexed
    t.Fields.Append(Text("U", 10, true));  // not indexed
    t.Fields.Append(Num("Seq", FieldType::Long));
    t.Indexes.Append(IndexDef{"ByK", "+K", false, false});
    t.Indexes.Append(IndexDef{"BySeq", "+Seq", false, false});
    db_->AppendTableDef(t);
  }
  // Rows 0..n-1: K and U empty (Null or '') on every third and fifth row.
  void Fill(int n) {
    engine_.BeginTrans();
    auto rs = db_->OpenRecordset("T");
    for (int i = 0; i < n; ++i) {
      rs->AddNew();
      rs->Set("ID", i);
      Value key = i % 3 == 0   ? Value()
                  : i % 5 == 0 ? Value("")
                               : Value("N" + std::to_string(100000 + i));
      rs->Set("K", key);
      rs->Set("U", key);
      rs->Set("Seq", (i * 7919) % n);
      rs->Update();
    }
    engine_.CommitTrans();
  }
  // Seq of every row of T in SQLite's order `plain` (on `raw`), and in the
  // record set's order `ours`.
  static std::vector<std::int64_t> SqliteOrder(sqlite3* raw,
                                               const std::string& plain) {
    std::vector<std::int64_t> seqs;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(raw, ("SELECT Seq FROM T ORDER BY " + plain).c_str(),
                           -1, &st, nullptr),
        SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
      seqs.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return seqs;
  }
  static std::vector<std::int64_t> Walk(Recordset& rs) {
    std::vector<std::int64_t> seqs;
    for (; !rs.Eof(); rs.MoveNext()) seqs.push_back(rs.Get(0).AsInt());
    return seqs;
  }
  std::vector<std::int64_t> OurOrder(const std::string& ours) {
    return Walk(*db_->OpenRecordset("select Seq from T order by " + ours));
  }
  TestFolder dir_;
  DBEngine engine_;
  std::shared_ptr<Database> db_;
};

TEST_F(RecordsetTest, NullThenZeroLengthFirstAscendingLastDescending) {
  for (const char* v : {"b", "", "A", "c", "", "B"})
    AddRow(*db_, "T", {Value(1), Value(v), Value(v)});
  AddRow(*db_, "T", {Value(1)});
  for (const char* field : {"K", "U"}) {  // with and without an index
    SCOPED_TRACE(field);
    auto asc = Column(
        *db_, std::string("select ") + field + " from T order by " + field);
    ASSERT_EQ(asc.size(), 7u);
    EXPECT_EQ(asc[0], "<Null>");
    EXPECT_EQ(asc[1], "");
    EXPECT_EQ(asc[2], "");
    EXPECT_EQ(asc[3], "A");
    EXPECT_EQ(asc[6], "c");
    auto desc = Column(*db_, std::string("select ") + field +
                                 " from T order by " + field + " Desc");
    EXPECT_EQ(desc[0], "c");
    EXPECT_EQ(desc[3], "A");
    EXPECT_EQ(desc[4], "");
    EXPECT_EQ(desc[6], "<Null>");
  }
}

// The null-field walk: order by the field, fill each empty value (with "?"
// or a random seven-digit text, both sorting after the empties), stop at the
// first value that is not empty. Every empty row is met exactly once. (The
// walks run inside a transaction only to spare the disk a sync per row.)
TEST_F(RecordsetTest, NullFieldWalkMeetsEachEmptyRowOnce) {
  const int n = 5000;
  Fill(n);
  int empties = 0;
  for (int i = 0; i < n; ++i) empties += i % 3 == 0 || i % 5 == 0;
  std::mt19937 rnd(7);
  for (const char* field : {"K", "U"}) {
    SCOPED_TRACE(field);
    engine_.BeginTrans();
    auto rs = db_->OpenRecordset(std::string("select ") + field +
                                 ", ID from T order by " + field);
    std::set<std::int64_t> seen;
    int count = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
      if (!rs->Get(0).IsEmpty()) break;
      EXPECT_TRUE(seen.insert(rs->Get("id").AsInt()).second) << "visited twice";
      ++count;
      rs->Edit();
      rs->Set(0, count % 2 ? Value("?")
                           : Value(std::to_string(1111110 + rnd() % 8888889)));
      rs->Update();
    }
    EXPECT_EQ(count, empties);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Get(0),
              Value("N100001"));  // the first value that was there before
    engine_.CommitTrans();
  }
  EXPECT_EQ(CountRows(*db_, "select K from T where K Is Null or K = ''"), 0);
}

TEST_F(RecordsetTest, DeletingWalkRemovesEachEmptyRow) {
  Fill(3000);
  engine_.BeginTrans();
  auto rs = db_->OpenRecordset("select K from T order by K");
  int deleted = 0;
  for (; !rs->Eof(); rs->MoveNext()) {
    if (!rs->Get(0).IsEmpty()) break;
    rs->Delete();
    EXPECT_ERROR_HAS(rs->Get(0), "Record is deleted");
    ++deleted;
  }
  engine_.CommitTrans();
  EXPECT_EQ(deleted, 1000 + 600 - 200);
  EXPECT_EQ(CountRows(*db_, "T"), 3000 - deleted);
}

// A full walk that moves every row's key ahead of the walk and deletes some:
// every row is met exactly once, whichever way the order is served.
TEST_F(RecordsetTest, FullWalkWhileKeysMoveAheadVisitsEachRowOnce) {
  const int n = 3000;
  Fill(n);
  const char* sources[] = {"select Seq, ID from T order by Seq",
                           "select Seq, ID from T order by Seq Desc",
                           "select Seq, ID from T order by U, Seq",
                           "select Seq, ID from T order by K, Seq",
                           "select Seq, ID from T order by K Desc, Seq",
                           "select Seq, ID from T where ID >= 0"};
  int round = 0;
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    ++round;
    const std::int64_t before = CountRows(*db_, "T");
    engine_.BeginTrans();
    auto rs = db_->OpenRecordset(source);
    std::set<std::int64_t> seen;
    for (; !rs->Eof(); rs->MoveNext()) {
      std::int64_t id = rs->Get(1).AsInt();
      EXPECT_TRUE(seen.insert(id).second) << "row " << id << " visited twice";
      if (id % 7 == round) {
        rs->Delete();
        continue;
      }
      rs->Edit();
      std::int64_t seq = rs->Get(0).AsInt();
      rs->Set(0, round % 2 ? seq + 100000 : -seq - 100000 * round);
      rs->Update();
      // An added row is never visited.
      if (id % 500 == 0) {
        rs->AddNew();
        rs->Set("Seq", 0);
        rs->Set("ID", -1);
        rs->Update();
      }
    }
    engine_.CommitTrans();
    EXPECT_EQ(static_cast<std::int64_t>(seen.size()), before);
    db_->Execute("DELETE FROM T WHERE ID = -1");
  }
}

// Walks that SQLite must sort (wholly, or within groups of an indexed first
// key) start with bounded chunk sorts and go on with the keyset of the rest:
// the rows come in exactly the order of one SQLite query.
TEST_F(RecordsetTest, SortedWalksKeepTheOrderAcrossTheSwitchToTheKeyset) {
  Fill(3000);
  db_->Execute("UPDATE T SET ID = Null WHERE Seq < 3");  // three Nulls first
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir_ / "walk.mdb").c_str(), &raw,
                            SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  const std::pair<const char*, const char*> orders[] = {
      {"U", "U, rowid"},
      {"U Desc", "U DESC, rowid"},
      {"U, Seq Desc", "U, Seq DESC, rowid"},
      {"K, Seq", "K, Seq, rowid"},  // groups of up to 1000 equal keys
      {"K Desc, U", "K DESC, U, rowid"},
      {"ID", "ID, rowid"},  // the switch after the Nulls, among the values
  };
  for (const auto& [ours, plain] : orders) {
    SCOPED_TRACE(ours);
    const std::vector<std::int64_t> expected = SqliteOrder(raw, plain);
    auto rs =
        db_->OpenRecordset(std::string("select Seq from T order by ") + ours);
    EXPECT_EQ(Walk(*rs), expected);
    rs->MoveLast();
    EXPECT_EQ(rs->Get(0).AsInt(), expected.back());
  }
  sqlite3_close(raw);
}

// The first chunk of a sorted walk reads the Nulls and the values in one
// query; the walk must go on in the right part whichever its last row falls
// in: among the Nulls (ascending, or descending past the few values) or
// among the values.
TEST_F(RecordsetTest, SortedWalksGoOnFromAFirstChunkEndingInEitherPart) {
  Fill(60);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir_ / "walk.mdb").c_str(), &raw,
                            SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  struct Case {
    const char* nulls;  // the rows whose ID becomes Null
    const char* ours;
    const char* plain;
  };
  const Case cases[] = {
      {"Seq >= 3", "ID", "ID, rowid"},            // ends among the Nulls
      {"Seq >= 3", "ID Desc", "ID DESC, rowid"},  // values, then Nulls
      {"Seq < 3", "ID", "ID, rowid"},             // Nulls, then values
      {"Seq < 3", "ID Desc", "ID DESC, rowid"},   // ends among the values
      {"Seq >= 0", "ID Desc", "ID DESC, rowid"},  // only Nulls
      {"Seq < 0", "ID, Seq", "ID, Seq, rowid"},   // no Null at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.nulls) + " / " + c.ours);
    {
      auto all = db_->OpenRecordset("T");
      for (; !all->Eof(); all->MoveNext()) {
        all->Edit();
        all->Set("ID", Value(all->Get("Seq").AsInt() % 7));  // with ties
        all->Update();
      }
    }
    db_->Execute(std::string("UPDATE T SET ID = Null WHERE ") + c.nulls);
    EXPECT_EQ(OurOrder(c.ours), SqliteOrder(raw, c.plain));
  }
  sqlite3_close(raw);
}

TEST_F(RecordsetTest, MovesAndPositions) {
  auto empty = db_->OpenRecordset("T");
  EXPECT_TRUE(empty->Eof());
  EXPECT_TRUE(empty->Bof());
  EXPECT_ERROR_HAS(empty->Get(0), "No current record.");
  EXPECT_ERROR_HAS(empty->MoveNext(), "No current record.");
  empty->MoveLast();
  EXPECT_TRUE(empty->Eof());
  Fill(50);
  for (const char* source :
       {"select ID from T order by Seq", "select ID from T order by U", "T"}) {
    SCOPED_TRACE(source);
    auto rs = db_->OpenRecordset(source);
    EXPECT_FALSE(rs->Bof());
    Value first = rs->Get(0);
    rs->MoveLast();
    Value last = rs->Get(0);
    auto all = Column(*db_, source);
    EXPECT_EQ(last.AsText(), all.back());
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    rs->MoveFirst();
    EXPECT_EQ(rs->Get(0), first);
  }
}

TEST_F(RecordsetTest, FieldsByNameAndPosition) {
  AddRow(*db_, "T", {Value(5), Value("x")});
  auto rs = db_->OpenRecordset("select Seq, K as Key, ID from T");
  ASSERT_EQ(rs->FieldCount(), 3);
  EXPECT_EQ(rs->Field(1).Name, "Key");
  EXPECT_EQ(rs->Field(1).Type, FieldType::Text);
  EXPECT_EQ(rs->Field(1).Size, 10);
  EXPECT_EQ(rs->FieldIndex("KEY"), 1);
  EXPECT_EQ(rs->FieldIndex("U"), -1);
  EXPECT_EQ(rs->Get("id"), Value(5));
  EXPECT_ERROR_HAS(rs->Get("U"), "Item not found in this collection");
  EXPECT_ERROR_HAS(rs->Field(3), "Item not found in this collection");
  EXPECT_ERROR_HAS(rs->Set(0, 1), "without AddNew or Edit");
  rs->Edit();
  rs->Set("Key", "y");
  EXPECT_EQ(rs->Get(1), Value("y"));  // the pending value
  rs->CancelUpdate();
  EXPECT_EQ(rs->Get(1), Value("x"));
}

TEST_F(RecordsetTest, SnapshotsAndCatalogTablesAreReadOnly) {
  AddRow(*db_, "T", {Value(1)});
  auto snap = db_->OpenRecordset("T", RecordsetType::Snapshot);
  EXPECT_FALSE(snap->Updatable());
  EXPECT_ERROR_HAS(snap->Edit(), "read-only");
  EXPECT_ERROR_HAS(snap->AddNew(), "read-only");
  auto cat = db_->OpenRecordset("MSysTables");
  EXPECT_FALSE(cat->Updatable());
  EXPECT_EQ(cat->Get("Name"), Value("T"));
  EXPECT_TRUE(db_->OpenRecordset("T")->Updatable());
}

}  // namespace
}  // namespace glf::engine

namespace glf::engine {
namespace {

using namespace glf::engine::testing;

// A table is opened by its name alone: a name that reads as SQL or names a
// stored query opens that table, never what the text would say.
TEST(OpenTable, NameIsOnlyEverAnIdentifier) {
  TestFolder dir;
  DBEngine engine;
  auto db = engine.CreateDatabase(dir / "names.mdb", kLocaleGeneral);
  for (const char* name : {"T", "Select * from T", "Q"}) {
    TableDef t;
    t.Name = name;
    t.Fields.Append(Num("ID", FieldType::Long));
    db->AppendTableDef(t);
  }
  int id = 0;
  for (const char* name : {"T", "Select * from T", "Q"}) {
    auto add = db->OpenTable(name);
    add->AddNew();
    add->Set("ID", ++id);
    add->Update();
  }
  db->CreateQueryDef("Stored", "select ID from T");
  EXPECT_EQ(db->OpenTable("T")->Get("ID"), Value(1));

  EXPECT_EQ(db->OpenTable("select * FROM t")->Get("ID"), Value(2));
  EXPECT_EQ(db->OpenTable("q")->Get(0), Value(3));
  auto rs = db->OpenTable("T");
  EXPECT_TRUE(rs->Updatable());
  EXPECT_EQ(rs->FieldCount(), 1);
  EXPECT_ERROR_HAS(db->OpenTable("Stored"), "Could not find the table");
  EXPECT_ERROR_HAS(db->OpenTable("T; drop table T"), "Could not find");
  EXPECT_FALSE(db->OpenTable("MSysTables")->Updatable());
  EXPECT_FALSE(db->OpenTable("T", RecordsetType::Snapshot)->Updatable());
}

}  // namespace
}  // namespace glf::engine

namespace glf::engine {
namespace {

using namespace glf::engine::testing;

// Rows queued for saving several to one INSERT end as the same rows, with
// the same rowids, as rows saved one by one with Update; each refused row
// gets the error Update gave it, in order, and a stop drops the rows after.
TEST(QueuedRows, SavedAndRefusedExactlyAsUpdateSavesThem) {
  TestFolder dir;
  DBEngine engine;
  TableDef t;
  t.Name = "T";
  t.Fields.Append(Num("ID", FieldType::Long));
  t.Fields.Append(Text("K", 10));
  t.Fields.Append(Num("Amount", FieldType::Double));
  t.Fields.Append(Text("Note", 20, true));
  t.Indexes.Append(IndexDef{"PrimaryKey", "+ID", true, false});
  t.Indexes.Append(IndexDef{"ByK", "+K", false, true});
  t.Indexes.Append(IndexDef{"ByAmount", "-Amount", false, false});

  // Row i: refused for a duplicate ID or K at the first row, at either edge
  // of an INSERT of fifty, twice in a row, and against a row of the same
  // INSERT; a few rows leave Note unset (another field mask: two inside
  // an INSERT of fifty that refuses nothing) and one sets nothing at all.
  const std::set<int> dupId = {0, 49, 50, 77, 78, 120, 260};
  const std::set<int> dupK = {51, 99, 220, 221};
  const auto fill = [&](Recordset& rs, int i) {
    rs.AddNew();
    if (i == 240) return;
    rs.Set("ID", dupId.count(i) ? (i == 0 ? 1 : i - 1) : i);
    rs.Set("K", dupK.count(i) ? "K" + std::to_string(i - 1)
                              : "K" + std::to_string(i));
    rs.Set("Amount", i * 0.25);
    if (i != 160 && i != 161 && i != 205)
      rs.Set("Note", i % 11 == 0 ? Value() : Value("n"));
  };
  const int rows = 280;
  std::vector<std::string> expectedErrors;
  std::vector<int> refusedRows;

  // The reference: Update, row by row.
  auto one = engine.CreateDatabase(dir / "one.mdb", kLocaleGeneral);
  one->AppendTableDef(t);
  std::int64_t savedOne = 0;
  {
    engine.BeginTrans();
    auto rs = one->OpenTable("T");
    for (int i = 0; i < rows; ++i) {
      fill(*rs, i);
      try {
        rs->Update();
        ++savedOne;
      } catch (const glf::Error& e) {
        rs->CancelUpdate();
        expectedErrors.push_back(e.Description());
        refusedRows.push_back(i);
      }
    }
    engine.CommitTrans();
  }
  // Refusals fall in the first INSERT of fifty, on both sides of its end,
  // two in a row, and in the last, partly filled one.
  ASSERT_GE(refusedRows.size(), 8u);
  EXPECT_TRUE(std::set<int>(refusedRows.begin(), refusedRows.end()).count(49));
  EXPECT_TRUE(std::set<int>(refusedRows.begin(), refusedRows.end()).count(51));

  auto many = engine.CreateDatabase(dir / "many.mdb", kLocaleGeneral);
  many->AppendTableDef(t);
  std::vector<std::string> errors;
  std::int64_t saved = 0;
  {
    engine.BeginTrans();
    auto rs = many->OpenTable("T");
    const Recordset::Refused refused = [&](const glf::Error& e, std::size_t) {
      errors.push_back(e.Description());
      return true;
    };
    for (int i = 0; i < rows; ++i) {
      fill(*rs, i);
      saved += rs->QueueNew(refused);
    }
    saved += rs->WriteQueued(refused);
    engine.CommitTrans();
  }
  EXPECT_EQ(saved, savedOne);
  EXPECT_EQ(errors, expectedErrors);
  const auto dump = [](const std::string& file) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw,
                                 "SELECT rowid, quote(ID), quote(K), "
                                 "quote(Amount), quote(Note) FROM T "
                                 "ORDER BY rowid",
                                 -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < 5; ++c)
        row += std::string(
                   reinterpret_cast<const char*>(sqlite3_column_text(st, c))) +
               "|";
      out.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return out;
  };
  one->Close();
  many->Close();
  const auto expected = dump(dir / "one.mdb");
  EXPECT_EQ(static_cast<std::int64_t>(expected.size()), savedOne);
  EXPECT_EQ(dump(dir / "many.mdb"), expected);

  // A stop at the fourth refused row drops it and the rows queued after it
  // (to the end of its INSERT of fifty); the rows before it are saved.
  const int stopRow = refusedRows[3];
  ASSERT_NE(stopRow % 50, 49);
  auto stop = engine.CreateDatabase(dir / "stop.mdb", kLocaleGeneral);
  stop->AppendTableDef(t);
  std::size_t after = 0;
  std::int64_t savedStop = 0;
  {
    engine.BeginTrans();
    auto rs = stop->OpenTable("T");
    int refusals = 0;
    bool stopped = false;
    const Recordset::Refused refused = [&](const glf::Error&,
                                           std::size_t rowsAfter) {
      if (++refusals < 4) return true;
      after = rowsAfter;
      stopped = true;
      return false;
    };
    for (int i = 0; i < rows && !stopped; ++i) {
      fill(*rs, i);
      savedStop += rs->QueueNew(refused);
    }
    EXPECT_EQ(rs->WriteQueued(refused), 0);  // nothing left queued
    engine.CommitTrans();
  }
  EXPECT_EQ(savedStop, stopRow - 3);
  EXPECT_EQ(after, static_cast<std::size_t>(49 - stopRow % 50));
  stop->Close();
  EXPECT_EQ(dump(dir / "stop.mdb"),
            std::vector<std::string>(expected.begin(),
                                     expected.begin() + (stopRow - 3)));
}

}  // namespace
}  // namespace glf::engine
