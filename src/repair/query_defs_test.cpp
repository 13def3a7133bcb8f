/*
 * Tests for restoring the standard stored queries, for the /SQ switch that skips that restore, and
 * for the reset command, which the form runs on a double click of panMessage after asking
 * kResetQuestion. SqlOf and Define read or write one stored query through their own DBEngine,
 * opening and closing the file on each call.
 */
#include "platform/files.h"
#include "repair/test_support.h"

namespace glf::repair::testing {
namespace {

using shell::ControlId;
using shell::MsgAnswer;
using shell::MsgIcon;

constexpr const char* kResetQuestion =
    "Do you want to remove all the Query Defs for the database selected?";

// Returns the SQL text of stored query `name`.
std::string SqlOf(const std::string& path, const std::string& name) {
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  const std::string sql = db->OpenQueryDef(name).SQL;
  db->Close();
  return sql;
}

void Define(const std::string& path, const std::string& name,
            const std::string& sql) {
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  db->CreateQueryDef(name, sql);
  db->Close();
}

// For each kind, all queries are removed and then restored, and exactly its standard names must
// remain. The kind in capitals still matches, and an unknown kind restores none.
TEST_F(RepairTest, RestoreCreatesOnlyMissingStandardQueries) {
  StartShop();
  struct Case {
    const char* kind;
    const char* file;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"gearloft.mdb",
       "gearloft.mdb",
       {"Active Customers", "Autos by CustID", "Customer by CustID",
        "Customers by Name"}},
      {"SHOPDATA.MDB", "shopdata.mdb", {"Suppliers by Name"}},
      {"MgmtData.mdb", "mgmtdata.mdb", {"Billing List", "Summary by Status"}},
      {"w_orders.mdb",
       "w_orders.mdb",
       {"End of Day Invoices", "End of Day Orders", "Estimates Only",
        "Only In Process Tasks", "Only Not Started Tasks", "Open Invoices Only",
        "Open Orders Only", "Open Payments", "Orders by Status",
        "Tasks by Status"}},
      {"other.mdb", "w_orders.mdb", {}},  // an unknown kind has none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string path = Path(c.file);
    commands().RemoveQueryDefs(path);
    commands().RestoreQueryDefs(c.kind, path);
    EXPECT_EQ(QueryNames(path), c.names);
  }
  // An edited standard query keeps its text; a deleted one comes back.
  const std::string db = Path("gearloft.mdb");
  commands().RemoveQueryDefs(db);
  // Customers by Name is redefined with other SQL before the restore, which must keep that SQL.
  Define(db, "Customers by Name", "SELECT * FROM Customer ORDER BY CustID");
  commands().RestoreQueryDefs("gearloft.mdb", db);
  EXPECT_EQ(SqlOf(db, "Customers by Name"),
            "SELECT * FROM Customer ORDER BY CustID");
  EXPECT_EQ(SqlOf(db, "Active Customers"),
            "Select * from Customer Where Type <> 'X' Order by Name");
  // A successful restore writes nothing to the error log.
  EXPECT_TRUE(Lines(Path("Errorlog.DAT")).empty());

  // A database that cannot be opened: one error-log line per query.
  commands().RestoreQueryDefs("w_orders.mdb", Path("missing.mdb"));
  // Ten lines: restoring the ten work-order queries opens the missing file once per query.
  const auto errors = Lines(Path("Errorlog.DAT"));
  ASSERT_EQ(errors.size(), 10u);
  EXPECT_NE(errors[0].find("missing.mdb"), std::string::npos);
  // Each line begins with the fixed log prefix and names the file.
  EXPECT_EQ(errors[0].rfind("Quarlend Database Management ", 0), 0u);
}

// The /SQ check is a case-sensitive substring search. /SQ and x/SQ skip the restore, leaving no
// queries once the reset removes Mine; /sq and /Sq restore Suppliers by Name.
TEST_F(RepairTest, SwitchSQInCapitalsSkipsTheRestore) {
  StartShop("/SQ");
  const std::string db = Path("shopdata.mdb");
  form.Option_Click(ControlId::optShopData);
  for (const char* line : {"/SQ", "x/SQ", "/sq", "/Sq"}) {
    SCOPED_TRACE(line);
    form.run.CommandLine = line;
    Define(db, "Mine", "SELECT * FROM Inventory");
    ui.Expect(kResetQuestion, MsgIcon::Question, MsgAnswer::Yes);
    ui.Expect("Query Def restoration complete.", MsgIcon::Information);
    // The double click asks the reset question and, on Yes, runs the reset.
    form.panMessage_DblClick();
    ui.Verify();
    const bool skipped = std::string(line).find("/SQ") != std::string::npos;
    EXPECT_EQ(QueryNames(db),
              skipped ? std::vector<std::string>{}
                      : std::vector<std::string>{"Suppliers by Name"});
  }
}

// The reset on W_Orders: a No answer changes nothing, a shared lock held elsewhere blocks it, and
// otherwise Mine is replaced by the ten standard queries.
TEST_F(RepairTest, ResetCommand) {
  StartShop();
  const std::string db = Path("w_orders.mdb");
  Define(db, "Mine", "SELECT * FROM Orders");

  // Anything but Yes changes nothing.
  ui.Expect(kResetQuestion, MsgIcon::Question, MsgAnswer::No);
  form.Option_Click(ControlId::optWOrders);
  form.panMessage_DblClick();
  EXPECT_EQ(QueryNames(db), std::vector<std::string>{"Mine"});

  // In use by another process: reported, nothing removed.
  {
    // The holder's lock lasts to the end of this block, so the later reset finds the database
    // free.
    Holder holder(db, platform::DatabaseLock::Mode::Shared);
    ui.Expect(kResetQuestion, MsgIcon::Question, MsgAnswer::Yes);
    ui.Expect(
        "Unable to repair the database.  The database is currently in "
        "use.",
        MsgIcon::Exclamation);
    form.panMessage_DblClick();
    EXPECT_EQ(QueryNames(db), std::vector<std::string>{"Mine"});
  }

  ui.Expect(kResetQuestion, MsgIcon::Question, MsgAnswer::Yes);
  ui.Expect("Query Def restoration complete.", MsgIcon::Information);
  form.panMessage_DblClick();
  EXPECT_EQ(QueryNames(db).size(), 10u);

  // Other: the name as typed (trimmed); empty asks for one.
  ui.Expect(kResetQuestion, MsgIcon::Question, MsgAnswer::Yes);
  ui.Expect("Enter the database name of the other database.",
            MsgIcon::Information);
  // Whitespace-only text trims to empty, so the reset asks for a name and changes nothing.
  form.Option_Click(ControlId::optOther);
  form.txtOther_Change("  ");
  form.panMessage_DblClick();

  // The work-orders file is moved to a name with a space and a different extension, to be reset
  // through Other.
  platform::RenameFile(platform::PosixFileSystem(), db, Path("old orders.arc"));
  Define(Path("old orders.arc"), "Mine", "SELECT * FROM Orders");
  ui.Expect(kResetQuestion, MsgIcon::Question, MsgAnswer::Yes);
  ui.Expect("Query Def restoration complete.", MsgIcon::Information);
  // The leading space is trimmed before the name is stored and resolved.
  form.txtOther_Change(" old orders.arc");
  form.panMessage_DblClick();
  EXPECT_EQ(commands().run.OtherDbName, "old orders.arc");
  // Other always restores the work-orders set, so ten queries result.
  EXPECT_EQ(QueryNames(Path("old orders.arc")).size(), 10u);
  ui.Verify();
  // The reset is not a repair, so no repaired database is recorded.
  EXPECT_EQ(commands().LastRepairedDb(), "");
}

}  // namespace
}  // namespace glf::repair::testing
