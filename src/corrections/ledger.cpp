// The change ledger of a main window and the grouped saves of a correction
// pass. A group's commit:
//   1. its lines go to the journal (synced);
//   2. its mark goes into the database inside the group's transaction, which
//      is then committed (a failed commit drops the journal entry) and made
//      durable (the database's folder synced: the engine's commit deletes
//      its rollback journal without syncing the folder);
//   3. its lines are appended to the ledger (synced) and the journal entry
//      is settled.
// A group that cannot be journalled is committed all the same and its
// lines appended straight away (the ledger's failure is reported).
#include "corrections/ledger.h"

#include "engine/value_text.h"
#include "platform/files.h"
#include "platform/names.h"

namespace glf::corrections {

using engine::Value;

std::vector<std::string> IdentityFields(engine::Database& db,
                                        const std::string& table) {
  const engine::TableDef def = db.GetTableDef(table);
  std::vector<std::string> keys;
  for (const engine::IndexDef& index : def.Indexes) {
    if (!index.Primary) continue;
    // "+A;-B": one field name after each optional sign.
    std::string list = index.Fields + ";";
    std::string::size_type start = 0, end;
    while ((end = list.find(';', start)) != std::string::npos) {
      std::string name = list.substr(start, end - start);
      if (!name.empty() && (name[0] == '+' || name[0] == '-')) name.erase(0, 1);
      if (!name.empty()) keys.push_back(name);
      start = end + 1;
    }
    if (!keys.empty()) break;
  }
  if (!keys.empty()) {
    // Table order, in the catalog's spelling.
    std::vector<std::string> ordered;
    for (const engine::FieldDef& f : def.Fields) {
      for (const std::string& k : keys) {
        if (platform::NamesEqual(k, f.Name)) {
          ordered.push_back(f.Name);
          break;
        }
      }
    }
    return ordered;
  }
  for (const engine::FieldDef& f : def.Fields) {
    if (f.Type != engine::FieldType::Memo &&
        f.Type != engine::FieldType::LongBinary)
      keys.push_back(f.Name);
  }
  return keys;
}

// ---- Ledger -----------------------------------------------------------------

LedgerFiles Ledger::Files() const {
  return LedgerFiles(form_.fs(), form_.run.WorkingFolder);
}

std::string Ledger::Run() {
  if (form_.run.LedgerRun.empty())
    form_.run.LedgerRun = NewLedgerRun(form_.clock().Now());
  return form_.run.LedgerRun;
}

std::int64_t Ledger::NextChange() { return ++form_.run.LedgerChange; }

std::string Ledger::NextGroup() {
  return Run() + ":" + std::to_string(++form_.run.LedgerGroup);
}

std::string Ledger::Stamp() const {
  return LedgerStamp(form_.clock().ZonedNow());
}

std::string Ledger::DatabaseColumn(const std::string& path) const {
  return RelativeToFolder(form_.run.WorkingFolder,
                          platform::ResolvePath(form_.fs(), path));
}

void Ledger::Report(const std::exception& e) noexcept {
  if (repairRun_.LedgerFailureReported) return;
  repairRun_.LedgerFailureReported = true;
  form_.WriteErrorLog(std::string("Unable to write the change ledger ") +
                      kLedgerName + ": " + e.what());
}

bool Ledger::Journal(const std::string& id, const std::string& database,
                     const std::string& lines) noexcept {
  try {
    Files().Journal(id, database, lines);
    return true;
  } catch (const std::exception& e) {
    Report(e);
    return false;
  }
}

void Ledger::Move(const std::string& id, const std::string& lines) noexcept {
  try {
    Files().Move(id, lines);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void Ledger::Drop(const std::string& id) noexcept {
  try {
    Files().Drop(id);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void Ledger::Append(const std::string& lines) noexcept {
  try {
    Files().Append(lines);
  } catch (const std::exception& e) {
    Report(e);
  }
}

void Ledger::Settle(const std::string& path) noexcept {
  try {
    Files().Settle(form_.engine(), path);
  } catch (const std::exception& e) {
    Report(e);
  }
}

// ---- Changes ----------------------------------------------------------------

Changes::Changes(shell::MainForm& form, Ledger& ledger, engine::Database& db,
                 std::string table, std::vector<std::string> identity,
                 std::int64_t* counted)
    : form_(form),
      ledger_(ledger),
      db_(db),
      database_(ledger.DatabaseColumn(db.Name())),
      table_(std::move(table)),
      identity_(std::move(identity)),
      counted_(counted) {
  // The walk itself runs inside the group's transaction too: its reads then
  // take the database's read lock once, not once per record.
  Begin();
}

Changes::~Changes() {
  try {
    Commit();
  } catch (...) {
    // The group is rolled back; the routine has reported its own error.
  }
}

void Changes::Begin() {
  if (open_) return;
  form_.engine().BeginTrans();
  open_ = true;
}

void Changes::Saved(bool count) {
  ++saves_;
  if (count) ++pendingCount_;
  if (++inGroup_ >= ledger_.groupSize) {
    Commit();
    Begin();
  }
}

void Changes::Commit() {
  inGroup_ = 0;
  if (!open_) return;
  open_ = false;
  std::string id;
  bool journalled = false;
  try {
    if (!pending_.empty()) {
      id = ledger_.NextGroup();
      journalled = ledger_.Journal(id, database_, pending_);
      if (journalled) db_.MarkLedgerGroup(id);
    }
  } catch (...) {
    // Without its mark the group cannot be told committed: it is undone.
    try {
      form_.engine().Rollback();
    } catch (...) {
    }
    if (journalled) ledger_.Drop(id);
    pending_.clear();
    pendingCount_ = 0;
    throw;
  }
  try {
    form_.engine().CommitTrans();
  } catch (...) {
    if (journalled) ledger_.Drop(id);
    pending_.clear();
    pendingCount_ = 0;
    throw;
  }
  if (journalled) {
    // The engine's commit ends by deleting the database's rollback journal;
    // until the folder is synced a power loss can bring that journal back
    // and the commit with it undone. Only a durable commit moves its lines.
    try {
      form_.fs().SyncFolder(
          platform::FolderOf(platform::ResolvePath(form_.fs(), db_.Name())));
    } catch (const std::exception&) {
      // Not known durable: the lines stay in the journal for the settling.
      if (counted_) *counted_ += pendingCount_;
      pendingCount_ = 0;
      pending_.clear();
      return;
    }
  }
  if (counted_) *counted_ += pendingCount_;
  pendingCount_ = 0;
  if (journalled) {
    ledger_.Move(id, pending_);
  } else {
    ledger_.Append(pending_);
  }
  pending_.clear();
}

LedgerLine Changes::Start(engine::Recordset& rs, LedgerAction action,
                          const std::string& field) {
  LedgerLine l;
  l.time = ledger_.Stamp();
  l.run = ledger_.Run();
  l.action = action;
  l.database = database_;
  l.table = table_;
  for (const std::string& name : identity_)
    l.key.emplace_back(name, engine::ExactText(rs.Get(name)));
  const engine::FieldInfo& info = rs.Field(rs.FieldIndex(field));
  l.field = info.Name;
  l.type = LedgerTypeText(info.Type, info.Size);
  return l;
}

void Changes::Update(engine::Recordset& rs,
                     const std::vector<std::pair<std::string, Value>>& before,
                     bool count) {
  Begin();
  rs.Update();
  std::string lines;
  std::int64_t change = 0;
  for (const auto& [field, old] : before) {
    const Value now = rs.Get(field);
    if (now == old) continue;
    if (change == 0) change = ledger_.NextChange();
    LedgerLine l = Start(rs, LedgerAction::Update, field);
    l.change = change;
    l.oldValue = engine::ExactText(old);
    l.newValue = engine::ExactText(now);
    lines += FormatLedgerLine(l) + "\r\n";
  }
  pending_ += lines;
  Saved(count);
}

void Changes::Delete(engine::Recordset& rs, const std::string& field) {
  LedgerLine l = Start(rs, LedgerAction::Delete, field);
  l.oldValue = engine::ExactText(rs.Get(field));
  for (int i = 0; i < rs.FieldCount(); ++i)
    l.record.emplace_back(rs.Field(i).Name, engine::ExactText(rs.Get(i)));
  Begin();
  rs.Delete();
  l.change = ledger_.NextChange();
  pending_ += FormatLedgerLine(l) + "\r\n";
  Saved(true);
}

}  // namespace glf::corrections
