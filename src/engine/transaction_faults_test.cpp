// Transactions when SQLite cannot undo: the disk fills up while a rollback
// writes the old pages back. The engine must say so and must never leave a
// connection inside a transaction nobody will end: a write the caller is
// told succeeded is in the file afterwards, and one the caller rolls back
// is not. And a value SQLite refuses to bind is an error, not a Null.
#include <sqlite3.h>

#include <cerrno>

#include "engine/internal/connection.h"
#include "engine/test_util.h"
#include "platform/fault_filesystem.h"

namespace glf::engine {
namespace {

using namespace glf::engine::testing;

class TransactionFaultsTest : public ::testing::Test {
 protected:
  // A table of long texts, so that a transaction outgrows the page cache
  // and its rollback must write pages back to the file.
  std::shared_ptr<Database> MakeDb() {
    auto db = engine_.CreateDatabase(path_, kLocaleGeneral);
    TableDef t;
    t.Name = "Notes";
    t.Fields.Append(FieldDef{"Id", FieldType::Long, 4, kFixedField});
    t.Fields.Append(FieldDef{"Body", FieldType::Memo, 0, kVariableField, true});
    db->AppendTableDef(t);
    return db;
  }
  void Add(Database& db, int id, std::size_t size = 10) {
    db.Execute("INSERT INTO Notes (Id, Body) VALUES (?, ?)",
               {id, std::string(size, 'x')});
  }
  // Enough rows to spill the page cache to the file.
  void AddMany(Database& db, int from) {
    for (int i = 0; i < 250; ++i) Add(db, from + i, 60000);
  }
  // The ids in the file, read by a fresh engine on the real disk.
  std::vector<std::string> Ids() {
    DBEngine fresh;
    auto db = fresh.OpenDatabase(path_);
    return Column(*db, "select Id from Notes where Id < 100 order by Id");
  }
  // Runs a write and says whether it reported success.
  static bool Wrote(const std::function<void()>& write) {
    try {
      write();
      return true;
    } catch (const Error&) {
      return false;
    }
  }

  TestFolder dir_;
  std::string path_ = dir_ / "notes.mdb";
  platform::FaultFileSystem fs_;
  DBEngine engine_{fs_};
};

TEST_F(TransactionFaultsTest, FailedRollbackRaisesAndLeavesNoOpenTransaction) {
  auto db = MakeDb();
  Add(*db, 1);
  engine_.BeginTrans();
  Add(*db, 2);
  AddMany(*db, 1000);
  fs_.DiskFullAt(fs_.Steps() + 1);
  EXPECT_ERROR_HAS(engine_.Rollback(), "The disk is full");
  fs_.Reset();
  EXPECT_FALSE(engine_.InTransaction());
  const bool wrote = Wrote([&] { Add(*db, 3); });
  db->Close();
  EXPECT_EQ(Ids(), wrote ? (std::vector<std::string>{"1", "3"})
                         : (std::vector<std::string>{"1"}));
  // The engine begins and commits again as before.
  auto again = engine_.OpenDatabase(path_);
  engine_.BeginTrans();
  Add(*again, 4);
  engine_.CommitTrans();
  again->Close();
  EXPECT_EQ(Ids().back(), "4");
}

TEST_F(TransactionFaultsTest, FailedInnerRollbackKeepsTheOuterLevel) {
  auto db = MakeDb();
  engine_.BeginTrans();
  Add(*db, 1);
  engine_.BeginTrans();
  Add(*db, 2);
  AddMany(*db, 1000);
  fs_.DiskFullAt(fs_.Steps() + 1);
  EXPECT_ERROR_HAS(engine_.Rollback(), "The disk is full");
  fs_.Reset();
  // One level is left, and it still covers the database: what is written
  // now goes when it is rolled back.
  ASSERT_TRUE(engine_.InTransaction());
  const bool wrote = Wrote([&] { Add(*db, 3); });
  engine_.Rollback();
  EXPECT_FALSE(engine_.InTransaction());
  db->Close();
  EXPECT_EQ(Ids(), std::vector<std::string>{})
      << "the write reported " << (wrote ? "success" : "failure");
}

TEST_F(TransactionFaultsTest, OuterLevelOfAnUndoneTransactionNeverCommits) {
  auto db = MakeDb();
  engine_.BeginTrans();
  Add(*db, 1);
  engine_.BeginTrans();
  Add(*db, 2);
  AddMany(*db, 1000);
  fs_.DiskFullAt(fs_.Steps() + 1);
  EXPECT_ERROR_HAS(engine_.Rollback(), "The disk is full");
  fs_.Reset();
  // Row 1 went with the failed rollback: the commit says so instead of
  // committing what is left as if it were the whole transaction.
  EXPECT_ERROR_HAS(engine_.CommitTrans(), "could not be committed");
  EXPECT_FALSE(engine_.InTransaction());
  db->Close();
  EXPECT_EQ(Ids(), std::vector<std::string>{});
}

// A statement that fails half way inside a transaction, with a disk too full
// for its own undo: nothing written afterwards may commit on its own, and
// the caller's rollback still takes everything away.
TEST_F(TransactionFaultsTest, FailedStepUndoKeepsLaterWritesInTheTransaction) {
  auto db = MakeDb();
  engine_.BeginTrans();
  Add(*db, 1);
  AddMany(*db, 1000);
  fs_.DiskFullAt(fs_.Steps() + 1);
  EXPECT_ERROR_HAS(db->Execute("UPDATE Notes SET Body = ? WHERE Id >= 1000",
                               {std::string(60000, 'y')}),
                   "The disk is full");
  fs_.Reset();
  ASSERT_TRUE(engine_.InTransaction());
  const bool wrote = Wrote([&] { Add(*db, 3); });
  engine_.Rollback();
  EXPECT_FALSE(engine_.InTransaction());
  db->Close();
  EXPECT_EQ(Ids(), std::vector<std::string>{})
      << "the write reported " << (wrote ? "success" : "failure");
}

// A value SQLite refuses to bind is an error, never a Null in its place.
TEST(Binding, RefusedValuesRaise) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, 100);
  detail::Stmt st(raw, "SELECT ?", "memory");
  EXPECT_ERROR_HAS(detail::BindParam(st.get(), 1, Value(std::string(200, 'x'))),
                   "too big");
  EXPECT_ERROR_HAS(detail::BindField(st.get(), 1, Value(std::string(200, 'x')),
                                     FieldType::Memo),
                   "too big");
  EXPECT_ERROR_HAS(detail::BindParam(st.get(), 2, Value(1)), "out of range");
  detail::BindParam(st.get(), 1, Value(std::string(50, 'x')));
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(sqlite3_column_bytes(st.get(), 0), 50);
  st.Finalize();
  sqlite3_close(raw);
}

}  // namespace
}  // namespace glf::engine
