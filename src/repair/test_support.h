// Helpers for the repair area's tests: a main window installed on a small
// shop in its own folder, readers of database files, and the real faults
// the tests use (another process holding a database, a process that cannot
// write to a folder, a damaged page).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/lockfile.h"
#include "platform/test_nobody.h"
#include "repair/hooks.h"
#include "shell/test_fixture.h"
#include "shell/test_shop.h"

namespace glf::repair::testing {

// A main window with the repair area's commands wired into its hooks.
class RepairTest : public ::testing::Test,
                   public shell::testing::MainFormHarness {
 protected:
  RepairTest() { Wire(form.hooks, commands_); }
  // A shop (the four databases, Version.dat, Gearloft.ini) in the test
  // folder, loaded with `commandLine` and painted.
  void StartShop(const std::string& commandLine = "",
                 const shell::testing::ShopSpec& spec = {});
  RepairCommands& commands() { return commands_; }
  // Selects an option as a click does, then clicks cmdRepair.
  void Repair(shell::ControlId option, const std::string& other = "");
  std::string Path(const std::string& name) { return dir / name; }

 private:
  RepairCommands commands_{form};
};

// Rows of `table` in the database at `path`; -1 when it cannot be read.
std::int64_t RowCount(const std::string& path, const std::string& table);
// The customers of gearloft.mdb at `path` in key order as "CustID=Name;"
// pairs: its contents for a before/after comparison ("" when the database
// cannot be read).
std::string CustomerFingerprint(const std::string& path);
// The stored queries of the database at `path`, sorted.
std::vector<std::string> QueryNames(const std::string& path);
// Adds `rows` customers (CustID from 100) to gearloft.mdb at `path`.
void AddCustomers(const std::string& path, int rows);
// Overwrites the start of the last page of a database file (a user
// table's page in the shops the tests build).
void CorruptPage(const std::string& path);
// Overwrites the middle one of the file's table leaf pages (in a customer
// database with many customers, a page of Customer rows), so that a repair
// must salvage the file and loses that page's rows.
void CorruptTableLeaf(const std::string& path);
// The whole contents of a file ("" when it cannot be read).
std::string FileBytes(const std::string& path);
// The lines of a text file without their CR LF ("" lines dropped); none
// when the file is missing.
std::vector<std::string> Lines(const std::string& path);
// The text after "mm/dd/yyyy hh:nn am " of each activity-log line.
std::vector<std::string> LogTexts(const std::string& path);
// Writes an executable at `path` that creates the file `marker` when run.
void WriteProgram(const std::string& path, const std::string& marker);
// Waits (up to a generous limit) until `path` exists.
bool WaitForFile(const std::string& path);

// Another process holding a database through its lock file, until
// destroyed.
class Holder {
 public:
  Holder(const std::string& database, platform::DatabaseLock::Mode mode);
  ~Holder();
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

 private:
  int pid_ = -1;
};

// Runs `body` in a child process that has given up root for "nobody" (so
// permission bits apply) and returns what it returned ("cannot drop root"
// when that failed).
using platform::testing::RunAsNobody;

}  // namespace glf::repair::testing
