// The change ledger end to end, on sample shops made by "glfdb sample" with
// every data damage word: `glfdb ledger undo` gives every table back as the
// repair left it before its corrections, refuses a conflict, skips what it
// undid and can itself be undone; the preview prints the lines the
// following repair writes and changes nothing; and a repair killed at
// random moments leaves a ledger that holds exactly its committed changes
// (undone whole, the shop is as it was).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "app/commands.h"
#include "corrections/hooks.h"
#include "corrections/ledger_files.h"
#include "corrections/ledger_format.h"
#include "corrections/preview.h"
#include "engine/engine.h"
#include "engine/value_text.h"
#include "platform/files.h"
#include "platform/test_folder.h"
#include "repair/hooks.h"
#include "run_program.h"
#include "shell/test_ui.h"
#include "shop_support.h"

namespace glf::corrections::testing {
namespace {

using platform::PosixFileSystem;
using platform::testing::TestFolder;

constexpr const char* kAllDamage = "nulls,history,prices,ids,sources";
const platform::LocalDateTime kStart{2026, 12, 11, 19, 30, 15};

void MakeShop(const std::string& folder, const std::string& damage) {
  const auto r = glf::testing::RunProgram(
      GLFDB_PATH, {"sample", folder, "--customers", "60", "--seed", "11",
                   "--today", "2026-12-11", "--damage", damage});
  ASSERT_EQ(r.status, 0) << r.output;
}

// Every row of every table of the databases and archives, exact and
// sorted per table: tables compared as multisets.
std::string Dump(const std::string& shop) {
  std::string dump;
  for (const std::string& file :
       platform::FindFiles(PosixFileSystem(), shop, "*")) {
    const std::string lower = [&] {
      std::string s = file;
      for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    }();
    // The databases and archives; not what a killed compaction left.
    if (lower.size() < 4 || lower.rfind("glf-", 0) == 0 ||
        (lower.substr(lower.size() - 4) != ".mdb" &&
         lower.substr(lower.size() - 4) != ".arc"))
      continue;
    engine::DBEngine engine;
    auto db = engine.OpenDatabase(shop + file, engine::OpenMode::Shared, true);
    for (const engine::TableDef& t : db->TableDefs()) {
      std::vector<std::string> rows;
      auto rs = db->OpenTable(t.Name, engine::RecordsetType::Snapshot);
      for (; !rs->Eof(); rs->MoveNext()) {
        std::string row;
        for (int i = 0; i < rs->FieldCount(); ++i)
          row += engine::ExactText(rs->Get(i)) + "|";
        rows.push_back(row);
      }
      std::sort(rows.begin(), rows.end());
      dump += file + " " + t.Name + "\n";
      for (const auto& r : rows) dump += r + "\n";
    }
  }
  return dump;
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const platform::FolderEntry& e : PosixFileSystem().List(folder))
    files[e.name] =
        e.kind == platform::FileInfo::Kind::File
            ? platform::ReadTextFile(PosixFileSystem(), folder + e.name)
            : "(not a file)";
  return files;
}

// The window's repair command on the four databases in repair-mask order
// and on the archives, through the core with the test Ui; the corrections
// installed or not.
void RepairInProcess(const std::string& shop, bool corrections,
                     platform::Random* random) {
  const std::string previous = platform::CurrentFolder();
  platform::SetCurrentFolder(shop);
  platform::FakeClock clock(kStart);
  shell::TestUi ui(&clock);
  ui.AllowUnexpected(true);
  shell::MainForm form(ui, clock, random);
  repair::RepairCommands commands(form);
  if (corrections) Wire(form, commands.corrections);
  repair::Wire(form.hooks, commands);
  form.Form_Load("", shop);
  form.Form_Paint();
  for (shell::ControlId option :
       {shell::ControlId::optGearloft, shell::ControlId::optMgmtData,
        shell::ControlId::optShopData, shell::ControlId::optWOrders}) {
    form.Option_Click(option);
    form.cmdRepair_Click();
  }
  form.Option_Click(shell::ControlId::optOther);
  form.txtOther_Change("*.arc");
  form.cmdRepair_Click();
  platform::SetCurrentFolder(previous);
}

glf::testing::RunResult Glfdb(const std::vector<std::string>& args) {
  return glf::testing::RunProgram(GLFDB_PATH, args);
}

// The run of the ledger's last line.
std::string LastRun(const std::string& shop) {
  LedgerLine l;
  EXPECT_TRUE(ParseLedgerLine(
      LedgerFiles(PosixFileSystem(), shop).ReadLines().back(), &l));
  return l.run;
}

TEST(LedgerEndToEnd, UndoGivesBackTheShopAsBeforeTheCorrections) {
  TestFolder source, snapshot, shop;
  MakeShop(source.Path(), kAllDamage);
  e2e::CopyFolder(source.Path(), snapshot.Path());
  e2e::CopyFolder(source.Path(), shop.Path());
  RepairInProcess(snapshot.Path(), false, nullptr);
  platform::SystemRandom random(5);
  RepairInProcess(shop.Path(), true, &random);
  const std::string before = Dump(snapshot.Path());
  const std::string corrected = Dump(shop.Path());
  ASSERT_NE(before, corrected);
  const std::string run = LastRun(shop.Path());

  // A value changed since the repair: refused, nothing changed.
  const auto changed =
      Glfdb({"exec", shop / "gearloft.mdb",
             "UPDATE Customer SET Source = 'ZZZZ' WHERE Source = '~~~0'"});
  ASSERT_EQ(changed.status, 0) << changed.output;
  const std::string withChange = Dump(shop.Path());
  auto r = Glfdb({"ledger", "undo", shop.Path(), "--run", run});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("conflict\tgearloft.mdb\tCustomer\t"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(Dump(shop.Path()), withChange);
  ASSERT_EQ(Glfdb({"exec", shop / "gearloft.mdb",
                   "UPDATE Customer SET Source = '~~~0' WHERE Source = "
                   "'ZZZZ'"})
                .status,
            0);

  r = Glfdb({"ledger", "undo", shop.Path(), "--run", run});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Dump(shop.Path()), before);
  for (const char* kept : {"gearloft.UND", "mgmtdata.UND", "shopdata.UND",
                           "w_orders.UND", "Arch2020.UND"})
    EXPECT_TRUE(platform::FileExists(PosixFileSystem(), shop / kept)) << kept;

  r = Glfdb({"ledger", "undo", shop.Path(), "--run", run});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "nothing to undo\n");
  EXPECT_EQ(Dump(shop.Path()), before);

  const std::string undoRun = LastRun(shop.Path());
  r = Glfdb({"ledger", "undo", shop.Path(), "--run", undoRun});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Dump(shop.Path()), corrected);

  r = Glfdb(
      {"ledger", "show", shop.Path(), "--run", undoRun, "--table", "Customer"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("(undoes " + run + "/"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("(undone)"), std::string::npos);
}

// The preview with the clock and generator the repair then gets prints the
// lines that repair writes (apart from time and run), and leaves the shop
// and the temporary folder as they were.
TEST(LedgerEndToEnd, PreviewPrintsWhatTheRepairWritesAndChangesNothing) {
  TestFolder shop, twin, tmp;
  MakeShop(shop.Path(), kAllDamage);
  e2e::CopyFolder(shop.Path(), twin.Path());
  const char* previousTmp = std::getenv("TMPDIR");
  const std::string savedTmp = previousTmp ? previousTmp : "";
  ::setenv("TMPDIR", tmp.Path().c_str(), 1);
  const auto files = Files(shop.Path());

  PreviewRequest request;
  request.dataFolder = shop.Path();
  request.workingFolder = shop.Path();
  request.mask = "1111";
  platform::FakeClock clock(kStart);
  platform::SystemRandom random(9);
  std::ostringstream out;
  EXPECT_EQ(RunPreview(request, clock, &random, out), 0) << out.str();
  EXPECT_EQ(Files(shop.Path()), files);
  EXPECT_TRUE(PosixFileSystem().List(tmp.Path()).empty());

  std::vector<std::string> previewed, logged;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ledger\t", 0) == 0) {
      // Without the time and run columns.
      const auto a = line.find('\t', 7), b = line.find('\t', a + 1);
      previewed.push_back(line.substr(b));
    } else if (line.rfind("error log\t", 0) == 0) {
      logged.push_back(line.substr(10));
    } else {
      ADD_FAILURE() << line;
    }
  }
  EXPECT_GT(previewed.size(), 100u);

  // The repair itself: the mask's four databases, as the automatic run
  // repairs them.
  {
    const std::string previous = platform::CurrentFolder();
    platform::SetCurrentFolder(twin.Path());
    platform::FakeClock twinClock(kStart);
    shell::TestUi ui(&twinClock);
    ui.AllowUnexpected(true);
    platform::SystemRandom twinRandom(9);
    shell::MainForm form(ui, twinClock, &twinRandom);
    app::Commands commands(form);
    form.Form_Load("", twin.Path());
    for (shell::ControlId option :
         {shell::ControlId::optGearloft, shell::ControlId::optMgmtData,
          shell::ControlId::optShopData, shell::ControlId::optWOrders}) {
      form.Option_Click(option);
      form.cmdRepair_Click();
    }
    platform::SetCurrentFolder(previous);
  }
  std::vector<std::string> written;
  for (const std::string& line :
       LedgerFiles(PosixFileSystem(), twin.Path()).ReadLines()) {
    const auto a = line.find('\t'), b = line.find('\t', a + 1);
    written.push_back(line.substr(b));
  }
  EXPECT_EQ(previewed, written);
  std::vector<std::string> errorLog;
  std::istringstream log(
      platform::ReadTextFile(PosixFileSystem(), twin / "Errorlog.DAT"));
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    errorLog.push_back(line.substr(line.find(": ") + 2));
  }
  EXPECT_EQ(logged, errorLog);
  if (previousTmp) {
    ::setenv("TMPDIR", savedTmp.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// The console's preview: no program started (/X has no effect), the shop's
// files as they were; a database that needs a salvage says so; one that is
// missing cannot be previewed (exit 1).
TEST(LedgerEndToEnd, ConsolePreview) {
  TestFolder shop, tmp;
  MakeShop(shop.Path(), std::string(kAllDamage) + ",corrupt:shopdata.mdb");
  const char* previousTmp = std::getenv("TMPDIR");
  const std::string savedTmp = previousTmp ? previousTmp : "";
  ::setenv("TMPDIR", tmp.Path().c_str(), 1);
  const auto files = Files(shop.Path());
  auto r = glf::testing::RunProgram(
      GLF_CLI_PATH, {"--preview", "--data", shop.Path(), "1111", "/X"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("salvage\tshopdata.mdb\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("ledger\t"), std::string::npos);
  EXPECT_NE(r.output.find("\tshopdata.mdb\tInventory\t"), std::string::npos);
  EXPECT_NE(r.output.find("error log\t"), std::string::npos);
  EXPECT_EQ(Files(shop.Path()), files);
  EXPECT_TRUE(PosixFileSystem().List(tmp.Path()).empty());

  r = glf::testing::RunProgram(
      GLF_CLI_PATH,
      {"--preview", "--data", shop.Path(), "--repair", "Arch2020.arc"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("\tArch2020.arc\tTasks\t"), std::string::npos)
      << r.output;

  platform::DeleteFile(PosixFileSystem(), shop / "w_orders.mdb");
  r = glf::testing::RunProgram(GLF_CLI_PATH,
                               {"--preview", "--data", shop.Path(), "0001"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("failed\tw_orders.mdb\t"), std::string::npos)
      << r.output;
  EXPECT_TRUE(PosixFileSystem().List(tmp.Path()).empty());
  if (previousTmp) {
    ::setenv("TMPDIR", savedTmp.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// The automatic run killed at random moments: after the next start (which
// completes an interrupted swap) the ledger, settled by `glfdb ledger`,
// undoes every correction the databases kept, without a conflict: no line
// is missing and none claims a change that was rolled back.
TEST(LedgerEndToEnd, KilledAtRandomMomentsTheLedgerHoldsTheCommittedChanges) {
  TestFolder source;
  MakeShop(source.Path(), kAllDamage);
  const std::string original = Dump(source.Path());
  double whole = 0;
  {
    TestFolder shop;
    e2e::CopyFolder(source.Path(), shop.Path());
    const auto start = std::chrono::steady_clock::now();
    const auto r = glf::testing::RunProgram(
        GLF_CLI_PATH, {"--data", shop.Path(), "--no-pause", "1111", "/X"});
    whole =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    ASSERT_EQ(r.status, 0) << r.output;
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> moment(0.0, whole);
  for (int run = 0; run < 6; ++run) {
    TestFolder shop;
    e2e::CopyFolder(source.Path(), shop.Path());
    const double after = moment(random);
    SCOPED_TRACE("killed after " + std::to_string(after) + " s of " +
                 std::to_string(whole));
    int output = -1;
    const pid_t child = glf::testing::StartProgram(
        GLF_CLI_PATH, {"--data", shop.Path(), "--no-pause", "1111", "/X"},
        &output);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(after));
    ::kill(child, SIGKILL);
    glf::testing::FinishProgram(child, output);
    glf::testing::RunProgram(GLF_CLI_PATH,
                             {"--data", shop.Path(), "--no-pause"});
    const auto r =
        Glfdb({"ledger", "undo", shop.Path(), "--since", "2000-01-01"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("conflict"), std::string::npos) << r.output;
    EXPECT_EQ(Dump(shop.Path()), original);
  }
}

}  // namespace
}  // namespace glf::corrections::testing
