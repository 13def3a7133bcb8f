// The standard stored queries of each kind of database: restored after every
// repair, removed before a repeated repair and by the reset command.
#include <algorithm>
#include <cctype>
#include <vector>

#include "base/text.h"
#include "repair/repair_commands.h"
#include "schema/standard_queries.h"
#include "shell/guard.h"

namespace glf::repair {

using schema::Kind;
using shell::ControlId;
using shell::MsgButtons;
using shell::MsgIcon;
using shell::Try;

namespace {

// The databases in the order the reset command looks at their options, with
// the name (bare, in the working folder) it removes the queries from; it
// restores them to the database's file.
struct ResetNames {
  // The option whose selection picks this entry.
  Kind kind;
  // A bare file name, resolved in the working folder, whose queries are removed. The restore uses
  // the file from schema::FactsOf(kind) instead.
  const char* removal;
};
// Scanned in order by the reset command; the first entry whose option is set wins.
constexpr ResetNames kResetNames[] = {
    {Kind::Gearloft, "gearloft.mdb"},
    {Kind::ShopData, "ShopData.mdb"},
    {Kind::WOrders, "W_Orders.mdb"},
    {Kind::MgmtData, "MgmtData.mdb"},
};

}  // namespace

// Creates each standard query of `kind` that `path` lacks, calling EnsureQueryDef once per query.
// `kind` is a database file name looked up by StandardQueriesOf, and a kind with no list restores
// nothing. A command line containing /SQ anywhere, matched case-sensitively, skips the restore.
void RepairCommands::RestoreQueryDefs(const std::string& kind,
                                      const std::string& path) {
  if (form_.run.CommandLine.find("/SQ") != std::string::npos) return;
  for (const schema::StandardQuery& q : schema::StandardQueriesOf(kind)) {
    EnsureQueryDef(path, q.name, q.sql);
  }
}

void RepairCommands::EnsureQueryDef(const std::string& path,
                                    const std::string& name,
                                    const std::string& sql) {
  std::shared_ptr<engine::Database> db;
  std::string error;
  // Each query opens the database afresh, so a file that cannot be opened is reported and logged
  // once per standard query.
  if (!Try([&] { db = form_.engine().OpenDatabase(path); }, &error)) {
    Failed(error, false);
    form_.WriteErrorLog(error);
    return;
  }
  // A query that opens already exists and is kept with its text; only a failed create is reported.
  if (!Try([&] { db->OpenQueryDef(name); }) &&
      !Try([&] { db->CreateQueryDef(name, sql); }, &error)) {
    Failed(error, false);
  }
  // A failing close is ignored.
  Try([&] { db->Close(); });
}

// Deletes the stored queries of the database at `path`, reporting each failure and carrying on.
void RepairCommands::RemoveQueryDefs(const std::string& path) {
  std::shared_ptr<engine::Database> db;
  std::string error;
  if (!Try([&] { db = form_.engine().OpenDatabase(path); }, &error)) {
    Failed(error, false);
    return;
  }
  std::vector<engine::TableListEntry> entries;
  // If listing fails, entries stays empty and nothing is deleted.
  if (!Try([&] { entries = db->ListTables(); }, &error)) Failed(error, false);
  for (const engine::TableListEntry& entry : entries) {
    // Only entries whose TableType contains every bit of 5 are treated as stored queries.
    if ((entry.TableType & 5) != 5) continue;
    // The open's outcome is ignored; the delete decides what gets reported.
    Try([&] { db->OpenQueryDef(entry.Name); });
    if (!Try([&] { db->DeleteQueryDef(entry.Name); }, &error)) {
      Failed(error, false);
    }
  }
  Try([&] { db->Close(); });
}

void RepairCommands::ResetQueryDefs() {
  shell::Ui& ui = form_.ui();
  // Asks first; any answer but Yes leaves everything as it was.
  if (ui.MessageBox("Do you want to remove all the Query Defs for the database "
                    "selected?",
                    MsgIcon::Question, MsgButtons::YesNo,
                    shell::kDefaultTitle) != shell::MsgAnswer::Yes) {
    return;
  }
  if (form_.form.optOther.Value) {
    // Other: the trimmed name, resolved by OtherPath, gets the work-orders standard queries.
    run.OtherDbName = base::TrimSpaces(form_.form.txtOther.Text);
    if (run.OtherDbName.empty()) {
      Failed("No database name was entered.", false);
      ui.Beep();
      ui.MessageBox("Enter the database name of the other database.",
                    MsgIcon::Information, MsgButtons::OK, shell::kDefaultTitle);
      form_.FocusControl(ControlId::txtOther);
      return;
    }
    ui.SetWaitPointer(true);
    const std::string path = OtherPath(run.OtherDbName);
    RemoveQueryDefs(path);
    RestoreQueryDefs(schema::FactsOf(Kind::WOrders).file, path);
    ui.SetWaitPointer(false);
  } else {
    const ResetNames* chosen =
        std::find_if(std::begin(kResetNames), std::end(kResetNames),
                     [&](const ResetNames& r) {
                       return form_.Option(shell::OptionOf(r.kind)).Value;
                     });
    // With no option set, the reset beeps, reports, and touches nothing.
    if (chosen == std::end(kResetNames)) {
      Failed("No databases were selected for repair.", false);
      ui.Beep();
      ui.MessageBox("No databases were selected for repair.",
                    MsgIcon::Exclamation, MsgButtons::OK, shell::kDefaultTitle);
      return;
    }
    // A database held by another process is left unchanged.
    if (DatabaseInUse(chosen->kind)) {
      Failed("The database is currently in use.", false);
      ui.Beep();
      ui.MessageBox(
          "Unable to repair the database.  The database is currently in use.",
          MsgIcon::Exclamation, MsgButtons::OK, shell::kDefaultTitle);
      return;
    }
    ui.SetWaitPointer(true);
    const char* restore = schema::FactsOf(chosen->kind).file;
    RemoveQueryDefs(form_.WorkPath(chosen->removal));
    RestoreQueryDefs(restore, form_.WorkPath(restore));
    ui.SetWaitPointer(false);
  }
  // Shown once either branch completes.
  ui.MessageBox("Query Def restoration complete.", MsgIcon::Information,
                MsgButtons::OK, shell::kDefaultTitle);
}

}  // namespace glf::repair
