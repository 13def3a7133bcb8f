// Helpers for the conversion tests: a main window with the conversion area
// installed on a generated sample shop in its own folder, the scripted
// messages of the conversion windows, and readers of what a conversion left
// (formats, tables and their row counts, time-stamped copies, work files).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "convert/hooks.h"
#include "repair/test_support.h"
#include "shell/test_fixture.h"

namespace glf::convert::testing {

// Rows of every user table of every database of the set, by file name
// ("gearloft.mdb") and table name.
using Counts = std::map<std::string, std::map<std::string, std::int64_t>>;

// The database files of a shop in mask order, as the sample names them.
extern const char* const kFiles[4];

// Makes a sample shop (`customers` customers, with the sample's `damage`
// words) in `folder`.
void MakeSample(const std::string& folder, bool format32, bool oldStructure,
                int customers, const std::vector<std::string>& damage = {});

// The conversion area and the repair area it drives, with the corrections
// in every repair, wired into `form`'s hooks as the front ends wire them;
// the hooks are emptied again when this goes.
struct WiredCommands {
  explicit WiredCommands(shell::MainForm& form);
  ~WiredCommands();
  WiredCommands(const WiredCommands&) = delete;
  WiredCommands& operator=(const WiredCommands&) = delete;

  shell::MainForm& form;
  repair::RepairCommands repair;
  ConvertCommands convert;
};

class ConvertTest : public ::testing::Test,
                    public shell::testing::MainFormHarness {
 protected:
  // A sample shop (`customers` customers, with the sample's `damage`
  // words) in the test folder.
  void MakeShop(bool format32, bool oldStructure = false, int customers = 12,
                const std::vector<std::string>& damage = {});
  // Loads and paints the window (its commands are wired from the start).
  void StartUtility();
  // Selects the conversion list entry of that text (as the user does).
  void Choose(const std::string& entry);
  // The messages of the 32-bit / 16-bit window's load handler (backup
  // answered Yes), of the end of a database conversion, and the launcher's
  // closing question (answered No).
  void ExpectLoad32();
  void ExpectLoad16();
  void ExpectConverted();
  void ExpectCloseQuestion();

  std::string Path(const std::string& name) { return dir / name; }
  std::vector<std::string> Log() {
    return repair::testing::LogTexts(Path("repair.log"));
  }
  bool Logged(const std::string& text);
  std::string VersionCode();
  ConvertCommands& commands() { return wired_.convert; }
  repair::RepairCommands& repairCommands() { return wired_.repair; }

 private:
  WiredCommands wired_{form};
};

// "2.0" (16-bit) or "3.0" (32-bit); "" when it does not open.
std::string VersionOf(const std::string& path);
// Every user table of the database at `path` with its rows.
std::map<std::string, std::int64_t> TableCounts(const std::string& path);
Counts ShopCounts(const std::string& folder);
// True when the database at `path` has the table.
bool HasTable(const std::string& path, const std::string& table);
// Names of the files of `folder` matching `pattern`, sorted.
std::vector<std::string> FilesLike(const std::string& folder,
                                   const std::string& pattern);
// The time-stamped copies in `folder`: ten digits and a name.
std::vector<std::string> StampedCopies(const std::string& folder);
// The text of one field of every row of `sql` in the database at `path`.
std::vector<std::string> Column(const std::string& path,
                                const std::string& sql);
// Runs one statement with the engine.
void Execute(const std::string& path, const std::string& sql);

}  // namespace glf::convert::testing
