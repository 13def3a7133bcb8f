// The change ledger and the grouped saves of a correction pass.
#include "corrections/ledger.h"

#include <cstdio>

#include "corrections/common.h"
#include "platform/files.h"

namespace glf::corrections {

using engine::Value;

namespace {

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Pair(const std::string& name, const Value& v) {
  return Escape(name) + "=" + LedgerText(v);
}

}  // namespace

std::string LedgerText(const Value& v) { return Escape(engine::QueryText(v)); }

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
        if (detail::EqualsNoCase(k, f.Name)) {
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

void Ledger::Append(const std::string& lines) noexcept {
  if (lines.empty()) return;
  try {
    platform::AppendTextFile(form_.fs(), form_.WorkPath(kLedgerName), lines, 
                             platform::Links::Refuse);
  } catch (const std::exception& e) {
    if (form_.run.LedgerFailureReported) return;
    form_.run.LedgerFailureReported = true;
    form_.WriteErrorLog(std::string("Unable to write the change ledger ") +
                        kLedgerName + ": " + e.what());
  }
}

std::string Ledger::Stamp() const {
  const platform::LocalDateTime t = form_.clock().Now();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year,
                t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

Changes::Changes(shell::MainForm& form, Ledger& ledger, const std::string& path,
                 std::string table, std::vector<std::string> identity,
                 std::int64_t* counted, bool grouped)
    : form_(form),
      ledger_(ledger),
      path_(path),
      table_(std::move(table)),
      identity_(std::move(identity)),
      counted_(counted),
      grouped_(grouped) {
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
  if (!grouped_ || open_) return;
  form_.engine().BeginTrans();
  open_ = true;
}

void Changes::Saved(bool count) {
  ++saves_;
  if (count) ++pendingCount_;
  if (!grouped_) {
    // The save was its own transaction: it is committed.
    if (counted_) *counted_ += pendingCount_;
    pendingCount_ = 0;
    ledger_.Append(pending_);
    pending_.clear();
    return;
  }
  if (++inGroup_ >= kGroup) {
    Commit();
    Begin();
  }
}

void Changes::Commit() {
  inGroup_ = 0;
  if (open_) {
    open_ = false;
    try {
      form_.engine().CommitTrans();
    } catch (...) {
      pending_.clear();
      pendingCount_ = 0;
      throw;
    }
  }
  if (counted_) *counted_ += pendingCount_;
  pendingCount_ = 0;
  ledger_.Append(pending_);
  pending_.clear();
}

std::string Changes::Start() {
  // The file's own name, looked up once a line is made.
  if (database_.empty())
    database_ = Escape(platform::FileNameOf(platform::ResolvePath(form_.fs(), path_)));
  return ledger_.Stamp() + "\t" + database_ + "\t" + Escape(table_);
}

std::string Changes::Identity(engine::Recordset& rs) const {
  std::string s;
  for (const std::string& name : identity_)
    s += "\t" + Pair(name, rs.Get(name));
  return s;
}

void Changes::Update(engine::Recordset& rs,
                     const std::vector<std::pair<std::string, Value>>& before,
                     bool count) {
  Begin();
  rs.Update();
  std::string lines;
  for (const auto& [field, old] : before) {
    const Value now = rs.Get(field);
    if (now == old) continue;
    lines += Start() + Identity(rs) + "\t" + Escape(field) + "\t" +
             LedgerText(old) + "\t" + LedgerText(now) + "\r\n";
  }
  pending_ += lines;
  Saved(count);
}

void Changes::Delete(engine::Recordset& rs, const std::string& field) {
  std::string line = Start() + Identity(rs) + "\t" + Escape(field) + "\t" +
                     LedgerText(rs.Get(field)) + "\t<deleted>";
  for (int i = 0; i < rs.FieldCount(); ++i)
    line += "\t" + Pair(rs.Field(i).Name, rs.Get(i));
  Begin();
  rs.Delete();
  pending_ += line + "\r\n";
  Saved(true);
}

}  // namespace glf::corrections
