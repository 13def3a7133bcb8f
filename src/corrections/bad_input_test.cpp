// Bad input for every routine: a database missing, held by another process,
// not a database at all, or without the tables the routine needs. Each
// writes its own error line (or stays silent where that is its rule), leaves
// every file as it was, and the routines after it still run.
#include <fstream>
#include <sstream>

#include "corrections/hooks.h"
#include "corrections/test_support.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "repair/hooks.h"
#include "repair/test_support.h"

namespace glf::corrections::testing {
namespace {

using engine::Value;
using schema::Kind;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class BadInputTest : public CorrectionsTest {};

TEST_F(BadInputTest, EachRoutineReportsItsOwnFailure) {
  struct Routine {
    const char* name;
    const char* file;  // the database it needs
    std::function<void(Corrections&)> run;
    // The line's text around the error's description; silent when empty.
    std::string before, after;
  };
  const Routine routines[] = {
      {"FixNullField", "gearloft.mdb",
       [](Corrections& c) {
         c.FixNullField("gearloft.mdb", "customer", "name", false, "?");
       },
       "Unable to perform null data correction for Table: customer Field: "
       "name.  Error: ",
       ""},
      {"RepairRecomm", "gearloft.mdb", [](Corrections& c) { c.RepairRecomm(); },
       "", ""},
      {"CheckRecomm", "gearloft.mdb", [](Corrections& c) { c.CheckRecomm(); },
       "", " during CheckRecomm"},
      {"VerifySources", "gearloft.mdb",
       [](Corrections& c) { c.VerifySources(); }, "", ""},
      {"VerifySourceField", "gearloft.mdb",
       [](Corrections& c) { c.VerifySourceField(); }, "VerifySourceField ", ""},
      {"ResolveNullPrices", "shopdata.mdb",
       [](Corrections& c) { c.ResolveNullPrices(); },
       "Unable to resolve null prices in the inventory listing; ", ""},
      {"ResolveAllocCustIDs", "mgmtdata.mdb",
       [](Corrections& c) { c.ResolveAllocCustIDs(); }, "",
       " during ResolveAllocCustIDs"},
      {"ResolvePayIDs", "mgmtdata.mdb",
       [](Corrections& c) { c.ResolvePayIDs(); }, "", " during ResolvePayIDs"},
      {"ClearTechNull", "w_orders.mdb",
       [](Corrections& c) { c.ClearTechNull("w_orders.mdb"); }, "", ""},
  };
  struct Fault {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string description;  // a part of the error's description
  };
  const Fault faults[] = {
      {"missing", [](const std::string&) {}, "Could not find file"},
      {"not a database",
       [](const std::string& path) {
         platform::WriteTextFile(platform::PosixFileSystem(), path,
                                 "This is not a database.\r\n");
       },
       "Unrecognized database format"},
      {"no tables",
       [](const std::string& path) {
         engine::DBEngine engine;
         engine.CreateDatabase(path, engine::kLocaleGeneral)->Close();
       },
       "does not exist"},
      {"held", [](const std::string&) {}, "exclusively"},
  };
  for (const Fault& fault : faults) {
    for (const Routine& r : routines) {
      SCOPED_TRACE(std::string(fault.name) + ": " + r.name);
      const std::string path = Path(r.file);
      if (platform::FileExists(platform::PosixFileSystem(), path))
        platform::DeleteFile(platform::PosixFileSystem(), path);
      if (platform::FileExists(platform::PosixFileSystem(),
                               Path("Errorlog.DAT")))
        platform::DeleteFile(platform::PosixFileSystem(), Path("Errorlog.DAT"));
      std::unique_ptr<repair::testing::Holder> holder;
      if (std::string(fault.name) == "held") {
        Kind kind = Kind::Gearloft;
        schema::ParseKind(std::string(r.file).substr(0, 8), &kind);
        Make(kind);
        holder = std::make_unique<repair::testing::Holder>(
            path, platform::DatabaseLock::Mode::Exclusive);
      } else {
        fault.make(path);
      }
      const std::string bytes =
          platform::FileExists(platform::PosixFileSystem(), path) ? Bytes(path)
                                                                  : "<none>";
      r.run(corrections);
      holder.reset();
      EXPECT_EQ(platform::FileExists(platform::PosixFileSystem(), path)
                    ? Bytes(path)
                    : "<none>",
                bytes);
      const auto log = ErrorLog();
      if (r.before.empty() && r.after.empty()) {
        EXPECT_TRUE(log.empty()) << log[0];
        continue;
      }
      ASSERT_EQ(log.size(), 1u);
      const std::string& line = log[0];
      EXPECT_EQ(line.rfind(r.before, 0), 0u) << line;
      EXPECT_EQ(line.substr(line.size() - r.after.size()), r.after) << line;
      EXPECT_NE(line.find(fault.description), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(Ledger().empty());
}

// A set goes on after a row fails: the management set's row for a field
// the invoices table does not have comes before the rows for the tax rates.
TEST_F(BadInputTest, SetGoesOnAfterAFailedRow) {
  Make(Kind::MgmtData);
  Exec("mgmtdata.mdb",
       "INSERT INTO Orders (OrderNumber, ptaxrate, ltaxrate) VALUES ('1001', "
       "Null, Null)");
  corrections.FixNullsMgmtData();
  EXPECT_EQ(Rows("mgmtdata.mdb", "SELECT ptaxrate, ltaxrate FROM Orders"),
            std::vector<std::string>{"0|0"});
  EXPECT_EQ(ErrorLog().size(), 1u);
}

// An error of ResolvePayIDs is its own: the compaction of the management
// database still ends in "Compacting complete.".
TEST_F(BadInputTest, ResolvePayIDsErrorDoesNotFailTheCompaction) {
  for (Kind kind :
       {Kind::Gearloft, Kind::MgmtData, Kind::ShopData, Kind::WOrders})
    Make(kind);
  Exec("mgmtdata.mdb",
       "INSERT INTO Payments (PayID, OrderNumber, Void) VALUES (?, 'AR1', 0)",
       {Value(2147483647LL)});
  Exec("mgmtdata.mdb",
       "INSERT INTO Payments (PayID, OrderNumber, Void) VALUES (Null, 'AR2', "
       "0)");
  repair::RepairCommands commands(form);
  Wire(form, commands.corrections);
  repair::Wire(form.hooks, commands);
  ui.Expect(
      "Repair complete.\r\nClick Ok to begin compacting the database to "
      "conserve disk space.",
      shell::MsgIcon::Information);
  ui.Expect("Compacting complete.", shell::MsgIcon::Information);
  form.Option_Click(shell::ControlId::optMgmtData);
  form.cmdRepair_Click();
  ui.Verify();
  const auto log = ErrorLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().substr(log.back().size() - 21), " during ResolvePayIDs");
  EXPECT_TRUE(
      platform::FileExists(platform::PosixFileSystem(), Path("MgmtData.BAK")));
}

}  // namespace
}  // namespace glf::corrections::testing
