// The data corrections end to end, on sample shops made by "glfdb sample"
// with every data damage word: the window's repair command (the core with
// the test Ui, as the window drives it), the console's --repair and the
// automatic run. Each repair leaves no empty field that a correction set
// visits, gives recent service records their due dates back, keeps one due
// record per vehicle and service, fills prices, allocation customers,
// receivable payment identifiers and technicians, normalises the marketing
// sources, writes its count lines and the ledger; a second repair changes
// nothing.
#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "app/commands.h"
#include "corrections/hooks.h"
#include "corrections/ledger.h"
#include "corrections/test_support.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "repair/hooks.h"
#include "repair/test_support.h"
#include "run_program.h"
#include "shell/test_ui.h"

namespace glf::corrections::testing {
namespace {

using engine::Value;
using platform::testing::TestFolder;
using shell::MsgIcon;

constexpr const char* kAllDamage = "nulls,history,prices,ids,sources";

// Runs glfdbm-cli with `args` (no shell); its exit status and output.
std::pair<int, std::string> RunCli(const std::vector<std::string>& args) {
  const glf::testing::RunResult r =
      glf::testing::RunProgram(GLF_CLI_PATH, args);
  return {r.status, r.output};
}

void MakeShop(const std::string& folder, const std::string& damage) {
  const std::string command = std::string("'") + GLFDB_PATH + "' sample '" +
                              folder + "' --customers 60 --seed 11" +
                              (damage.empty() ? "" : " --damage " + damage) +
                              " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// Every row of every table of the four databases and the archives, sorted
// per table.
std::string Dump(const std::string& shop) {
  std::string dump;
  for (const char* file : {"gearloft.mdb", "mgmtdata.mdb", "shopdata.mdb",
                           "w_orders.mdb", "Arch2020.arc", "Arch2021.arc"}) {
    engine::DBEngine engine;
    std::vector<engine::TableDef> tables =
        engine.OpenDatabase(shop + file)->TableDefs();
    for (const engine::TableDef& t : tables) {
      auto rows = RowsOf(shop + file, "SELECT * FROM [" + t.Name + "]");
      std::sort(rows.begin(), rows.end());
      dump += std::string(file) + " " + t.Name + "\n";
      for (const auto& r : rows) dump += r + "\n";
    }
  }
  return dump;
}

// The (table, field) pairs the correction sets visit, per database; the
// management set's "invoices"/"HazWaste" names no field and is left out.
const std::map<std::string, std::vector<std::string>> kVisited = {
    {"gearloft.mdb", {"customer.custid",         "customer.name",
                      "customer.city",           "customer.state",
                      "customer.zipcode",        "customer.source",
                      "customer.Carfax",         "automobile.autoid",
                      "automobile.autoyear",     "automobile.automake",
                      "automobile.autolicplate", "automobile.AutoOptions",
                      "employees.name",          "employees.address1",
                      "employees.city",          "employees.state",
                      "employees.zipcode",       "employees.homephone",
                      "employees.nickname",      "employees.idnumber",
                      "employees.startdate",     "employees.payrate",
                      "history.serviceno"}},
    {"shopdata.mdb",
     {"supplier.suppid",
      "supplier.suppliername",
      "supplier.city",
      "supplier.state",
      "supplier.zip",
      "supplier.phone",
      "supplier.contact",
      "inventory.InvPartNo",
      "inventory.InvBrand",
      "inventory.InvPartDesc",
      "inventory.InvCondition",
      "inventory.SuppID",
      "inventory.InvLastCost",
      "inventory.InvPrice",
      "inventory.InvStock",
      "inventory.InvGroup",
      "inventory.MatrixID",
      "inventory.Cat",
      "tasks.TaskID",
      "tasks.TaskDescription",
      "category.name",
      "category.cat",
      "Cores.WDate",
      "Cores.CoreID",
      "Cores.CoreNumber",
      "Cores.CoreDesc",
      "Cores.CustID",
      "Cores.SuppID"}},
    {"mgmtdata.mdb",
     {"orders.PartsTax", "orders.LaborTax", "orders.WarPTax", "orders.WarLTax",
      "orders.EmplID", "orders.NonTaxable", "orders.Misc2", "orders.Misc1",
      "orders.Freight", "orders.Restock", "orders.Supplies",
      "orders.Commission", "orders.WarSuppl", "orders.WarTotal",
      "orders.WarHaz", "orders.HazWaste", "orders.Total", "orders.ptaxrate",
      "orders.ltaxrate"}},
    {"w_orders.mdb",
     {"tasks.taskdescription", "parts.partno", "parts.partdesc",
      "parts.PartBrand", "orders.custid", "orders.autoid",
      "payments.ordernumber"}},
    {"Arch2020.arc",
     {"tasks.taskdescription", "parts.partno", "parts.partdesc",
      "parts.PartBrand", "orders.custid", "orders.autoid",
      "payments.ordernumber"}},
};

std::size_t Empties(const std::string& path, const std::string& pair) {
  const auto dot = pair.find('.');
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  auto rs = db->OpenRecordset("SELECT " + pair.substr(dot + 1) + " FROM " +
                              pair.substr(0, dot));
  std::size_t empties = 0;
  for (; !rs->Eof(); rs->MoveNext()) empties += rs->Get(0).IsEmpty();
  return empties;
}

// What the damage left for the corrections, or what they left behind.
struct Findings {
  std::size_t emptyFields = 0;       // in the visited pairs
  std::size_t recentWithoutDue = 0;  // restorable recent service records
  std::size_t duplicateDues = 0;     // due records beyond one per service
  std::size_t emptyPrices = 0;
  std::size_t allocationsWithoutCustomer = 0;
  std::size_t receivablesWithoutId = 0;
  std::size_t tasksWithoutTech = 0;
  std::size_t shortSources = 0;
  bool operator==(const Findings&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Findings& f) {
    return os << "empty fields " << f.emptyFields << ", recent without due "
              << f.recentWithoutDue << ", duplicate dues " << f.duplicateDues
              << ", empty prices " << f.emptyPrices
              << ", allocations without customer "
              << f.allocationsWithoutCustomer << ", receivables without id "
              << f.receivablesWithoutId << ", tasks without tech "
              << f.tasksWithoutTech << ", short sources " << f.shortSources;
  }
};

// `archives`: the archive's visited fields count too.
Findings Inspect(const std::string& shop, double today, bool archives) {
  Findings f;
  for (const auto& [file, pairs] : kVisited) {
    if (!archives && file.find(".arc") != std::string::npos) continue;
    for (const std::string& pair : pairs)
      f.emptyFields += Empties(shop + file, pair);
  }
  const std::string gearloft = shop + "gearloft.mdb";
  // Recent records without a due date whose vehicle and service have a
  // profile interval (multi-use, both intervals set).
  for (const std::string& row :
       RowsOf(gearloft,
              "SELECT AutoID, ServiceNo FROM History WHERE LastDate > ? And "
              "DueDate Is Null And AutoID Is Not Null And LastMileage Is Not "
              "Null And ServiceNo <> 0",
              {Value::Date(today - 124)})) {
    const auto bar = row.find('|');
    const auto type =
        RowsOf(gearloft, "SELECT ProfileType FROM Automobile WHERE AutoID=?",
               {Value(row.substr(0, bar))});
    if (type.empty() || type[0] == "NULL" || type[0] == "X") continue;
    const auto profile = RowsOf(
        gearloft,
        "SELECT SingleUse, Mileage, Months FROM Profiles WHERE ProfileType=? "
        "And ServiceNo=?",
        {Value(type[0]), Value(std::stod(row.substr(bar + 1)))});
    if (!profile.empty() && profile[0].rfind("False|", 0) == 0 &&
        profile[0].find("|0|") == std::string::npos &&
        profile[0].find("NULL") == std::string::npos &&
        profile[0].substr(profile[0].size() - 2) != "|0")
      ++f.recentWithoutDue;
  }
  std::set<std::string> dues;
  for (const std::string& row :
       RowsOf(gearloft,
              "SELECT AutoID, ServiceNo FROM History WHERE DueDate Is Not Null "
              "And AutoID Is Not Null"))
    f.duplicateDues += !dues.insert(row).second;
  f.emptyPrices = RowsOf(shop + "shopdata.mdb",
                         "SELECT InvPartNo FROM Inventory WHERE InvPrice Is "
                         "Null Or InvPriceW Is Null Or InvPriceC Is Null Or "
                         "InvPriceS Is Null")
                      .size();
  f.allocationsWithoutCustomer =
      RowsOf(
          shop + "mgmtdata.mdb",
          "SELECT PayID FROM Allocations WHERE CustID Is Null Or CustID = ''")
          .size();
  f.receivablesWithoutId =
      RowsOf(shop + "mgmtdata.mdb",
             "SELECT OrderNumber FROM Payments WHERE Left(OrderNumber,2)='AR' "
             "And Void=False And (PayID Is Null Or PayID <= 0)")
          .size();
  f.tasksWithoutTech =
      RowsOf(shop + "w_orders.mdb",
             "SELECT OrderNumber FROM Tasks WHERE Tech Is Null "
             "Or Tech = ''")
          .size();
  f.shortSources = RowsOf(gearloft,
                          "SELECT Source FROM Customer WHERE Source Is Null Or "
                          "Len(Trim(Source)) < 2")
                       .size();
  return f;
}

double Today() {
  const platform::LocalDateTime now = platform::SystemClock().Now();
  return std::floor(platform::ToDateSerial({now.year, now.month, now.day}));
}

// The count and failure lines a repair of all four databases writes (time
// stamps cut off), in order.
std::vector<std::string> ErrorLines(const std::string& shop) {
  std::vector<std::string> lines;
  for (const std::string& line : repair::testing::Lines(shop + "Errorlog.DAT"))
    lines.push_back(line.substr(line.find(": ") + 2));
  return lines;
}

bool HasLineEnding(const std::vector<std::string>& lines,
                   const std::string& end) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.size() > end.size() &&
           l.compare(l.size() - end.size(), end.size(), end) == 0 &&
           std::isdigit(static_cast<unsigned char>(l[0]));
  });
}

const char* const kInvoicesLine =
    "Unable to perform null data correction for Table: invoices Field: "
    "HazWaste.  Error: Unknown field 'HazWaste' in table 'Invoices'.";

// The first repair of a damaged shop: everything the damage left is
// corrected, each correction writes its line, the ledger holds the changes.
void ExpectCorrected(const std::string& shop, const Findings& damaged,
                     bool archives) {
  EXPECT_GT(damaged.emptyFields, 0u);
  EXPECT_GT(damaged.recentWithoutDue, 0u);
  EXPECT_GT(damaged.duplicateDues, 0u);
  EXPECT_GT(damaged.emptyPrices, 0u);
  EXPECT_GT(damaged.allocationsWithoutCustomer, 0u);
  EXPECT_GT(damaged.receivablesWithoutId, 0u);
  EXPECT_GT(damaged.tasksWithoutTech, 0u);
  EXPECT_GT(damaged.shortSources, 0u);
  EXPECT_EQ(Inspect(shop, Today(), archives), Findings());
  const auto lines = ErrorLines(shop);
  for (const char* end :
       {" null fields corrected.", " recommended services restored.",
        " duplicate recommendation records removed.",
        " source records repaired successfully.",
        " null prices resolved in the inventory listing.",
        " Customer Identifiers resolved in allocation table.",
        " Null PayIDs resolved in the payments table."})
    EXPECT_TRUE(HasLineEnding(lines, end)) << end;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kInvoicesLine), 1);
  EXPECT_GT(repair::testing::Lines(shop + kLedgerName).size(),
            damaged.emptyFields);
}

// A second repair of the corrected shop: no count line, no ledger line, the
// same rows; only the invoices line comes again.
void ExpectNothingMore(const std::string& shop,
                       const std::function<void()>& repairAll) {
  const std::string before = Dump(shop);
  const auto lines = ErrorLines(shop);
  const auto ledger = repair::testing::Lines(shop + kLedgerName);
  repairAll();
  auto added = ErrorLines(shop);
  added.erase(added.begin(), added.begin() + static_cast<long>(lines.size()));
  EXPECT_EQ(added, std::vector<std::string>{kInvoicesLine});
  EXPECT_EQ(repair::testing::Lines(shop + kLedgerName), ledger);
  EXPECT_EQ(Dump(shop), before);
}

// The window: the repair command of each database and the archive pass,
// through the core with the test Ui (every message it shows is expected).
TEST(CorrectionsEndToEnd, WindowRepairOfADamagedShop) {
  TestFolder shop;
  MakeShop(shop.Path(), kAllDamage);
  const Findings damaged = Inspect(shop.Path(), Today(), true);
  ASSERT_GT(Empties(shop / "Arch2020.arc", "tasks.taskdescription"), 0u);

  const std::string previous = platform::CurrentFolder();
  platform::SetCurrentFolder(shop.Path());
  platform::FakeClock clock(platform::SystemClock().Now());
  shell::TestUi ui(&clock);
  shell::MainForm form(ui, clock);
  app::Commands commands(form);
  form.Form_Load("", shop.Path());
  form.Form_Paint();
  auto repairAll = [&] {
    for (shell::ControlId option :
         {shell::ControlId::optGearloft, shell::ControlId::optShopData,
          shell::ControlId::optWOrders, shell::ControlId::optMgmtData}) {
      ui.Expect(
          "Repair complete.\r\nClick Ok to begin compacting the database to "
          "conserve disk space.",
          MsgIcon::Information);
      ui.Expect("Compacting complete.", MsgIcon::Information);
      form.Option_Click(option);
      form.cmdRepair_Click();
    }
    ui.Expect("Repair and compacting complete on all 2 archive files.",
              MsgIcon::Information);
    form.Option_Click(shell::ControlId::optOther);
    form.txtOther_Change("*.arc");
    form.cmdRepair_Click();
    ui.Verify();
  };
  repairAll();
  ExpectCorrected(shop.Path(), damaged, true);
  ExpectNothingMore(shop.Path(), repairAll);
  platform::SetCurrentFolder(previous);
}

// The console: glfdbm-cli --repair for each database and the archives.
TEST(CorrectionsEndToEnd, ConsoleRepairOfADamagedShop) {
  TestFolder shop;
  MakeShop(shop.Path(), kAllDamage);
  const Findings damaged = Inspect(shop.Path(), Today(), true);
  auto repairAll = [&] {
    for (const char* name :
         {"gearloft.mdb", "shopdata.mdb", "w_orders.mdb", "mgmtdata.mdb"}) {
      const auto [status, output] =
          RunCli({"--data", shop.Path(), "--no-pause", "--repair", name});
      EXPECT_EQ(status, 0) << output;
      EXPECT_NE(output.find("[information] Repair complete."),
                std::string::npos)
          << output;
      EXPECT_NE(output.find("[information] Compacting complete."),
                std::string::npos)
          << output;
    }
    const auto [status, output] =
        RunCli({"--data", shop.Path(), "--no-pause", "--repair", "*.arc"});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Repair and compacting complete on all 2 archive "
                          "files."),
              std::string::npos)
        << output;
  };
  repairAll();
  ExpectCorrected(shop.Path(), damaged, true);
  ExpectNothingMore(shop.Path(), repairAll);
}

// The automatic run, as the main application starts it (the four
// databases, not the archives).
TEST(CorrectionsEndToEnd, AutomaticRunOfADamagedShop) {
  TestFolder shop;
  MakeShop(shop.Path(), kAllDamage);
  const Findings damaged = Inspect(shop.Path(), Today(), false);
  auto repairAll = [&] {
    const auto [status, output] =
        RunCli({"--data", shop.Path(), "--no-pause", "1111", "/X"});
    EXPECT_EQ(status, 0) << output;
  };
  repairAll();
  ExpectCorrected(shop.Path(), damaged, false);
  const auto log = repair::testing::LogTexts(shop / "repair.log");
  EXPECT_NE(
      std::find(log.begin(), log.end(), "gearloft.mdb repaired successfully"),
      log.end());
  ExpectNothingMore(shop.Path(), repairAll);
}

// The exact error-log lines of each database's correction chain, in their
// order (time stamps cut off), on one damaged shop repaired database by
// database from the console: the reference a change that reorders, loses
// or adds a line fails. An archive pass reports no count.
TEST(CorrectionsEndToEnd, EachChainWritesItsLinesInItsOrder) {
  TestFolder shop;
  MakeShop(shop.Path(), kAllDamage);
  const std::vector<std::pair<std::string, std::vector<std::string>>> chains = {
      {"gearloft.mdb",
       {"5 recommended services restored.",
        "6 duplicate recommendation records removed.",
        "9 source records repaired successfully.",
        "72 null fields corrected."}},
      {"shopdata.mdb",
       {"9 null prices resolved in the inventory listing.",
        "79 null fields corrected."}},
      {"w_orders.mdb", {"25 null fields corrected."}},
      {"mgmtdata.mdb",
       {kInvoicesLine, "3 Customer Identifiers resolved in allocation table.",
        "4 Null PayIDs resolved in the payments table.",
        "57 null fields corrected."}},
      {"*.arc", {}}};
  for (const auto& [name, lines] : chains) {
    SCOPED_TRACE(name);
    const std::size_t before = ErrorLines(shop.Path()).size();
    const auto [status, output] =
        RunCli({"--data", shop.Path(), "--no-pause", "--repair", name});
    EXPECT_EQ(status, 0) << output;
    auto added = ErrorLines(shop.Path());
    added.erase(added.begin(), added.begin() + static_cast<long>(before));
    EXPECT_EQ(added, lines);
  }
}

// A healthy shop: the corrections find nothing to do.
TEST(CorrectionsEndToEnd, HealthyShopIsLeftAsItIs) {
  TestFolder shop;
  MakeShop(shop.Path(), "");
  const std::string before = Dump(shop.Path());
  const auto [status, output] =
      RunCli({"--data", shop.Path(), "--no-pause", "1111", "/X"});
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(ErrorLines(shop.Path()), std::vector<std::string>{kInvoicesLine});
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), shop / kLedgerName));
  EXPECT_EQ(Dump(shop.Path()), before);
}

}  // namespace
}  // namespace glf::corrections::testing
