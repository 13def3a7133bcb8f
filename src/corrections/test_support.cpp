/*
 * Builds the fixture for the correction tests and the readers they check with. The constructor
 * moves the process into a fresh test folder and points the form's working and data folders there,
 * and the destructor restores the previous folder. Make copies an emptied database of the
 * requested structure from a cache kept for the whole test program. Exec and the row readers open
 * a new engine on each call. ErrorLog and Ledger strip the parts of each line that change from run
 * to run, so that tests can compare them exactly.
 */
#include "corrections/test_support.h"

#include <cmath>

#include "platform/files.h"
#include "repair/test_support.h"
#include "schema/builder.h"
#include "schema/templates.h"

namespace glf::corrections::testing {

// For example, value 1111110 gives 0.5/8888889, and 8888889 times that plus 1111110 is 1111110.5,
// whose integer part is the value.
double DrawOf(int value) {
  // int(8888889 r + 1111110) = value for r in the middle of its step.
  return (value - 1111110 + 0.5) / 8888889.0;
}

CorrectionsTest::CorrectionsTest()
    : ui(&clock), form(ui, clock, &random), corrections(form) {
  previous_ = platform::CurrentFolder();
  platform::SetCurrentFolder(dir.Path());
  form.run.WorkingFolder = dir.Path();
  form.run.DataFolder = dir.Path();
}

CorrectionsTest::~CorrectionsTest() { platform::SetCurrentFolder(previous_); }

void CorrectionsTest::Make(schema::Kind kind, const std::string& name,
                           schema::Structure structure) {
  // Each empty database is built once per test program and copied.
  static platform::testing::TestFolder cache;
  const bool newer = structure == schema::Structure::Jet32Template;
  const std::string cached = cache / (std::string(schema::KindName(kind)) +
                                      (newer ? "-32.mdb" : "-16.mdb"));
  // Built only when missing: the newer structure comes from its template and the older one is
  // built table by table, then every table is emptied.
  if (!platform::FileExists(platform::PosixFileSystem(), cached)) {
    engine::DBEngine engine;
    if (newer) {
      schema::WriteTemplate(engine, kind, cached);
    } else {
      std::vector<std::string> tables;
      schema::BuildContext ctx{engine, cache.Path(), tables,
                               [](const std::string&) {}};
      schema::BuildDatabase(kind, ctx, cached);
    }
    auto db = engine.OpenDatabase(cached);
    for (const engine::TableDef& t : db->TableDefs())
      db->Execute("DELETE FROM [" + t.Name + "]");
    db->Close();
  }
  // Each test gets a copy, so its changes never reach the cached file.
  platform::CopyFile(
      platform::PosixFileSystem(), cached,
      Path(name.empty() ? std::string(schema::KindName(kind)) + ".mdb" : name));
}

void CorrectionsTest::Exec(const std::string& name, const std::string& sql,
                           const std::vector<engine::Value>& params) {
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(Path(name));
  db->Execute(sql, params);
  db->Close();
}

std::vector<std::string> RowsOf(const std::string& path, const std::string& sql,
                                const std::vector<engine::Value>& params) {
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  auto rs = db->OpenRecordset(sql, engine::RecordsetType::Snapshot, params);
  std::vector<std::string> rows;
  for (; !rs->Eof(); rs->MoveNext()) {
    std::string row;
    for (int i = 0; i < rs->FieldCount(); ++i)
      row += (i ? "|" : "") + engine::QueryText(rs->Get(i));
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> CorrectionsTest::Rows(const std::string& name,
                                               const std::string& sql) {
  return RowsOf(Path(name), sql);
}

std::vector<std::string> CorrectionsTest::ErrorLog() const {
  std::vector<std::string> texts;
  for (const std::string& line : repair::testing::Lines(dir / "Errorlog.DAT")) {
    const auto colon = line.find(": ");
    // Everything up to the first ": " is the caption and stamp; a line without it is kept whole.
    texts.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  return texts;
}

std::vector<std::string> CorrectionsTest::Ledger() const {
  std::vector<std::string> lines;
  for (const std::string& line : repair::testing::Lines(dir / kLedgerName)) {
    if (line == kLedgerHeader) continue;
    // From the action on: the time, run and change columns differ from run
    // to run; empty columns at the end are left off.
    std::size_t at = 0;
    // The first pass finds the first tab and each later pass searches past the last one found, so
    // "t\tr\tc\tupdate\t..." leaves "update\t..."; a line with fewer than three tabs is kept
    // whole.
    for (int i = 0; i < 3 && at != std::string::npos; ++i)
      at = line.find('\t', at + (i ? 1 : 0));
    std::string rest = at == std::string::npos ? line : line.substr(at + 1);
    while (!rest.empty() && rest.back() == '\t') rest.pop_back();
    lines.push_back(rest);
  }
  return lines;
}

}  // namespace glf::corrections::testing
