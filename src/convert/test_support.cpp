/*
 * Builds sample shops, wires the conversion and repair areas into a test main window, scripts the
 * messages of the conversion windows, and reads back what a conversion left. Every reader opens
 * its own engine and database for each call and closes the database before returning, so readers
 * can be called between any two steps of a test. WiredCommands owns the commands it wires into the
 * form's hooks and empties those hooks when it is destroyed.
 */
#include "convert/test_support.h"

#include <algorithm>
#include <cctype>

#include "corrections/hooks.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "repair/hooks.h"
#include "tools/sample/sample.h"

namespace glf::convert::testing {

using shell::MsgAnswer;
using shell::MsgIcon;

const char* const kFiles[4] = {"gearloft.mdb", "mgmtdata.mdb", "shopdata.mdb",
                               "w_orders.mdb"};

void MakeSample(const std::string& folder, bool format32, bool oldStructure,
                int customers, const std::vector<std::string>& damage) {
  sample::SampleOptions o;
  o.folder = folder;
  o.format32 = format32;
  o.oldStructure = oldStructure;
  o.customers = customers;
  o.damage = damage;
  o.today = 45471;
  engine::DBEngine engine;
  sample::BuildSample(engine, o);
}

void ConvertTest::MakeShop(bool format32, bool oldStructure, int customers,
                           const std::vector<std::string>& damage) {
  MakeSample(dir.Path(), format32, oldStructure, customers, damage);
}

// Members are built in declaration order, so repair exists before convert takes it. The hooks are
// then wired: corrections first, then repair, then conversion.
WiredCommands::WiredCommands(shell::MainForm& f)
    : form(f), repair(f), convert(f, repair) {
  corrections::Wire(f, repair.corrections);
  repair::Wire(f.hooks, repair);
  Wire(f.hooks, convert);
}

// Restores default hooks, so the form keeps no hooks into this object's members once they are
// destroyed.
WiredCommands::~WiredCommands() { form.hooks = shell::MainFormHooks(); }

void ConvertTest::StartUtility() {
  // Set before Start, so it is already in force while the window loads.
  form.noPause = true;
  Start("");
}

void ConvertTest::Choose(const std::string& entry) {
  const auto& items = form.form.List1.Items;
  // ASSERT_NE returns from this function on failure, so a missing entry selects nothing.
  const auto it = std::find(items.begin(), items.end(), entry);
  ASSERT_NE(it, items.end()) << entry;
  form.List1_Select(static_cast<int>(it - items.begin()));
}

// The Expect calls are listed in the order the window shows the messages; the backup question is
// answered Yes.
void ConvertTest::ExpectLoad32() {
  ui.Expect(
      "Please make a backup before converting the data.  This is required to "
      "protect your data.",
      MsgIcon::Exclamation);
  ui.Expect("Did you make a backup of your data?", MsgIcon::Question,
            MsgAnswer::Yes);
  ui.Expect("Click GO on the next window to start the conversion utility.",
            MsgIcon::Information);
}

void ConvertTest::ExpectLoad16() {
  ui.Expect(
      "Please make a backup before converting the data.  This is required to "
      "protect your data.",
      MsgIcon::Exclamation);
  // The 16-bit wording differs from the 32-bit one: three question marks, and a last message that
  // has a line break and no icon.
  ui.Expect("Did you make a backup of your data???", MsgIcon::Question,
            MsgAnswer::Yes);
  ui.Expect(
      "You must click GO on the next window that \r\npops up to run the "
      "conversion utility.",
      MsgIcon::None);
}

void ConvertTest::ExpectConverted() {
  ui.Expect("Data conversion complete.", MsgIcon::None);
  ui.Expect(
      "A database repair will be performed on all databases when the "
      "conversion is completed.",
      MsgIcon::None);
}

void ConvertTest::ExpectCloseQuestion() {
  ui.Expect("Do you wish to close the database utility?", MsgIcon::Question,
            MsgAnswer::No);
}

bool ConvertTest::Logged(const std::string& text) {
  const auto log = Log();
  return std::find(log.begin(), log.end(), text) != log.end();
}

std::string ConvertTest::VersionCode() {
  // The rfind at position 0 is a prefix test, and substr(15) drops the 15 characters of
  // "DatabaseString=". For example, "DatabaseString=AB" yields "AB". The first matching line wins;
  // "" is returned when no line matches.
  for (const std::string& line : repair::testing::Lines(Path("Version.dat"))) {
    if (line.rfind("DatabaseString=", 0) == 0) return line.substr(15);
  }
  return "";
}

std::string VersionOf(const std::string& path) {
  // Any std::exception from opening or reading turns into "". A missing or unreadable file
  // therefore reads as no version.
  try {
    engine::DBEngine engine;
    auto db = engine.OpenDatabase(path);
    const std::string v = db->Version();
    db->Close();
    return v;
  } catch (const std::exception&) {
    return "";
  }
}

// Counts rows by walking a snapshot of each table that TableDefs lists. Unlike VersionOf, an
// engine error propagates to the test.
std::map<std::string, std::int64_t> TableCounts(const std::string& path) {
  std::map<std::string, std::int64_t> counts;
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  for (const auto& t : db->TableDefs()) {
    auto rs = db->OpenTable(t.Name, engine::RecordsetType::Snapshot);
    std::int64_t n = 0;
    for (; !rs->Eof(); rs->MoveNext()) ++n;
    counts[t.Name] = n;
  }
  db->Close();
  return counts;
}

Counts ShopCounts(const std::string& folder) {
  Counts counts;
  // The name is appended without a separator, so `folder` must already end with one.
  for (const char* file : kFiles) counts[file] = TableCounts(folder + file);
  return counts;
}

bool HasTable(const std::string& path, const std::string& table) {
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  bool found = false;
  // Uses |= so the whole list is walked; names are compared exactly, with case.
  for (const auto& t : db->TableDefs()) found |= t.Name == table;
  db->Close();
  return found;
}

std::vector<std::string> FilesLike(const std::string& folder,
                                   const std::string& pattern) {
  std::vector<std::string> names =
      platform::FindFiles(platform::PosixFileSystem(), folder, pattern);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> StampedCopies(const std::string& folder) {
  std::vector<std::string> stamped;
  for (const std::string& name : FilesLike(folder, "*")) {
    // A name needs more than ten characters, the first ten digits. "1234567890w_orders.mdb"
    // qualifies; "1234567890" alone does not. The result stays sorted, because FilesLike sorts.
    if (name.size() > 10 &&
        std::all_of(name.begin(), name.begin() + 10,
                    [](char c) { return std::isdigit(c) != 0; })) {
      stamped.push_back(name);
    }
  }
  return stamped;
}

std::vector<std::string> Column(const std::string& path,
                                const std::string& sql) {
  std::vector<std::string> values;
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  auto rs = db->OpenRecordset(sql);
  for (; !rs->Eof(); rs->MoveNext()) {
    const engine::Value v = rs->Get(0);
    // Only the first column is read; Null becomes the text "<Null>".
    values.push_back(v.IsNull() ? "<Null>" : v.AsText());
  }
  rs->Close();
  db->Close();
  return values;
}

void Execute(const std::string& path, const std::string& sql) {
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  db->Execute(sql);
  db->Close();
}

}  // namespace glf::convert::testing
