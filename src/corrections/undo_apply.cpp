// One save undone on an open database. Every name read from the ledger is
// looked up in the database's catalog and only the catalog's spelling is
// used; values are bound as parameters, never part of a statement's text.
// A name the engine's SQL could not hold as an identifier ('[' or ']' in
// it) is read through the whole table instead of a condition.
#include "corrections/undo_apply.h"

#include "corrections/ledger.h"
#include "engine/value_text.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/names.h"

namespace glf::corrections::undo {

using engine::FieldType;
using engine::Value;

namespace {

// Finds a field of `def` by platform::NamesEqual rather than ==, so a ledger name still finds its
// field when spelled differently, for example "custid" finds CustID. The pointer points into `def`
// and is only valid while `def` lives; it is null when no field matches.
const engine::FieldDef* FieldOf(const engine::TableDef& def,
                                const std::string& name) {
  for (const engine::FieldDef& f : def.Fields)
    if (platform::NamesEqual(f.Name, name)) return &f;
  return nullptr;
}

// True when any index of the table is marked primary. PutBack searches for a retaken key only when
// this holds.
bool HasPrimary(const engine::TableDef& def) {
  for (const engine::IndexDef& x : def.Indexes)
    if (x.Primary) return true;
  return false;
}

// A name holding '[' or ']' cannot be written between brackets in a statement. Callers then read
// the whole table and compare each row in code.
bool Plain(const std::string& name) {
  return name.find_first_of("[]") == std::string::npos;
}

// Types whose values a condition compares exactly (Text without regard to
// case: every row is checked again).
bool Comparable(FieldType t) {
  // Types missing from this list, such as Double or Memo, never add a condition in Rows, but Holds
  // still compares their values on every row.
  return t == FieldType::Text || t == FieldType::Long ||
         t == FieldType::Integer || t == FieldType::Byte ||
         t == FieldType::Boolean;
}

// The values of `pairs` read by the table's field types; false with `why`.
bool Resolve(const engine::TableDef& def, const LedgerPairs& pairs,
             std::vector<std::pair<std::string, Value>>* out,
             std::string* why) {
  // Cleared first so that the caller's vector holds only this call's pairs. On failure it keeps
  // those read before the bad one.
  out->clear();
  for (const auto& [name, text] : pairs) {
    const engine::FieldDef* f = FieldOf(def, name);
    if (!f) {
      *why = "the field " + name + " is gone";
      return false;
    }
    Value v;
    if (!engine::ParseExactText(text, f->Type, &v)) {
      *why = "the value '" + text + "' of " + name + " cannot be read as " +
             LedgerTypeText(f->Type, f->Size);
      return false;
    }
    // Stores the catalog's spelling (f->Name), not the ledger's. Later Get, Set and statement text
    // therefore use only names the catalog holds.
    out->emplace_back(f->Name, std::move(v));
  }
  return true;
}

// Compares each value with the row's current value through Value's ==. One mismatch rejects the
// row, and an empty list accepts any row. This makes a narrowed or whole-table read from Rows
// exact.
bool Holds(engine::Recordset& rs,
           const std::vector<std::pair<std::string, Value>>& values) {
  for (const auto& [name, v] : values)
    if (!(rs.Get(name) == v)) return false;
  return true;
}

// The two identifier fields whose filled values other tables may name. Only they make Update
// search the shop's databases through Referenced.
bool IsIdentifier(const std::string& table, const std::string& field) {
  return (platform::NamesEqual(table, "Customer") &&
          platform::NamesEqual(field, "CustID")) ||
         (platform::NamesEqual(table, "Payments") &&
          platform::NamesEqual(field, "PayID"));
}

// An outcome with `applied` left false and no ledger lines, carrying only the field and the
// reason.
Outcome Conflict(const std::string& field, const std::string& why) {
  Outcome o;
  o.field = field;
  o.conflict = why;
  return o;
}

}  // namespace

// `db` and `engine` are kept as references, so the caller must keep both alive as long as the
// Applier is used.
Applier::Applier(engine::Database& db, std::vector<std::string> shopDatabases,
                 engine::DBEngine& engine)
    : db_(db), shopDatabases_(std::move(shopDatabases)), engine_(engine) {}

// Adds "[name] = ?" for each value whose field exists, has a comparable type and a plain name, and
// is not Null (a comparison with Null matches no row in SQL). Parameters follow the marks' order.
// For example, key {CustID=1000001} gives "SELECT * FROM [Customer] WHERE [CustID] = ?" with one
// parameter. With no condition left or an unplain table name, the whole table is opened.
std::unique_ptr<engine::Recordset> Applier::Rows(const engine::TableDef& def,
                                                 const Values& values) {
  std::string where;
  std::vector<Value> params;
  for (const auto& [name, v] : values) {
    const engine::FieldDef* f = FieldOf(def, name);
    if (!f || !Comparable(f->Type) || v.IsNull() || !Plain(name)) continue;
    where += (where.empty() ? "" : " AND ") + ("[" + name + "] = ?");
    params.push_back(v);
  }
  if (where.empty() || !Plain(def.Name)) return db_.OpenTable(def.Name);
  return db_.OpenRecordset("SELECT * FROM [" + def.Name + "] WHERE " + where,
                           engine::RecordsetType::Dynaset, params);
}

// For each shop database, db_ is reused when both paths resolve to the same file, so the database
// being undone is not opened twice; any other is opened and closed here. The first table found
// naming `value` in `field` decides the answer.
std::string Applier::Referenced(const engine::TableDef& def,
                                const std::string& field, const Value& value) {
  for (const std::string& path : shopDatabases_) {
    std::shared_ptr<engine::Database> other;
    engine::Database* db = &db_;
    if (platform::ResolvePath(engine_.fileSystem(), path) !=
        platform::ResolvePath(engine_.fileSystem(), db_.Name())) {
      other = engine_.OpenDatabase(path, engine::OpenMode::Shared, true);
      db = other.get();
    }
    for (const engine::TableDef& t : db->TableDefs()) {
      // Only the undone table in db_ itself is skipped, because its own row holds the value. A
      // table of that name in another shop database is still searched.
      if (db == &db_ && platform::NamesEqual(t.Name, def.Name)) continue;
      const engine::FieldDef* f = FieldOf(t, field);
      if (!f) continue;
      // A condition narrows the snapshot only when both names are plain. Otherwise the whole table
      // is read, and the loop below filters it.
      auto rs =
          Plain(t.Name) && Plain(f->Name)
              ? db->OpenRecordset("SELECT [" + f->Name + "] FROM [" + t.Name +
                                      "] WHERE [" + f->Name + "] = ?",
                                  engine::RecordsetType::Snapshot, {value})
              : db->OpenTable(t.Name, engine::RecordsetType::Snapshot);
      // The value is compared again in code, which both filters a whole-table read and confirms
      // rows that the condition returned.
      for (; !rs->Eof(); rs->MoveNext())
        if (rs->Get(f->Name) == value)
          return platform::FileNameOf(path) + " " + t.Name;
    }
    if (other) other->Close();
  }
  return "";
}

Outcome Applier::Apply(const Save& save, const Stamp& stamp) {
  // `save.lines` must not be empty. The first line decides the table and action for the whole
  // save.
  const LedgerLine& first = save.lines.front();
  // Lines of the earlier format are refused before any table is looked up or row touched.
  for (const LedgerLine& l : save.lines)
    if (l.ambiguous)
      return Conflict(l.field,
                      "a line of the earlier format: its NULL may have been "
                      "Null or the text NULL");
  // The ledger is a file anybody could have edited: a line naming one of
  // the engine's own tables (which no correction changes) is never applied.
  if (engine::IsCatalogTableName(first.table))
    return Conflict(first.field,
                    "the table " + first.table + " is the engine's own");
  // A table missing from the catalog makes GetTableDef raise glf::Error, which becomes a conflict
  // here.
  engine::TableDef def;
  try {
    def = db_.GetTableDef(first.table);
  } catch (const glf::Error&) {
    return Conflict(first.field, "the table " + first.table + " is gone");
  }
  // Engine errors raised while undoing become a conflict on the first line's field instead of
  // leaving Apply.
  try {
    switch (first.action) {
      case LedgerAction::Update:
        return Update(save, def, stamp);
      case LedgerAction::Delete:
        return PutBack(save, def, stamp);
      case LedgerAction::Insert:
        return TakeOut(save, def, stamp);
    }
  } catch (const glf::Error& e) {
    return Conflict(first.field, e.Description());
  }
  // Reached only when the action is none of the three handled above.
  return Conflict(first.field, "unknown action");
}

// Every line is checked before any row is touched. Then the first row with the first line's key
// that still holds every new value gets all old values in one Edit and Update. One undo line per
// field records that reverse change.
Outcome Applier::Update(const Save& save, const engine::TableDef& def,
                        const Stamp& stamp) {
  const LedgerLine& first = save.lines.front();
  std::string why;
  Values key;
  if (!Resolve(def, first.key, &key, &why)) return Conflict(first.field, why);
  struct Field {
    const engine::FieldDef* def;
    Value oldValue, newValue;
  };
  std::vector<Field> fields;
  Values expected;
  for (const LedgerLine& l : save.lines) {
    const engine::FieldDef* f = FieldOf(def, l.field);
    if (!f) return Conflict(l.field, "the field is gone");
    // Lines without a type skip this check. Otherwise the ledger's text must equal the current
    // one; for example "Text(3)" against "Text(4)" is refused.
    const std::string now = LedgerTypeText(f->Type, f->Size);
    if (!l.type.empty() && l.type != now)
      return Conflict(l.field, "the field's type or size changed since (" +
                                   l.type + ", now " + now + ")");
    Field x{f, {}, {}};
    if (!engine::ParseExactText(l.oldValue, f->Type, &x.oldValue) ||
        !engine::ParseExactText(l.newValue, f->Type, &x.newValue))
      return Conflict(l.field, "a value cannot be read as " + now);
    // An identifier filled by the save is checked only when its new value is not empty. If another
    // table now names it, putting the old value back would take it from rows that name it.
    if (IsIdentifier(def.Name, f->Name) && !x.newValue.IsEmpty()) {
      const std::string user = Referenced(def, f->Name, x.newValue);
      if (!user.empty())
        return Conflict(l.field,
                        "the identifier " + engine::ExactText(x.newValue) +
                            " is named by rows made since (" + user + ")");
    }
    expected.emplace_back(f->Name, x.newValue);
    fields.push_back(std::move(x));
  }
  auto rs = Rows(def, key);
  // Only the first mismatch found is kept, for example "Source holds ZZZZ".
  std::string found;  // what a row of the key holds instead
  for (; !rs->Eof(); rs->MoveNext()) {
    if (!Holds(*rs, key)) continue;
    // A row with the key but another value is noted and skipped. The search goes on, because a
    // table may hold more than one row with the same key.
    if (!Holds(*rs, expected)) {
      if (found.empty())
        for (const Field& x : fields)
          if (!(rs->Get(x.def->Name) == x.newValue)) {
            found = x.def->Name + " holds " +
                    engine::ExactText(rs->Get(x.def->Name));
            break;
          }
      continue;
    }
    // The values are read before Edit, so the undo's own line records what the row held before the
    // write.
    std::vector<Value> before;
    for (const Field& x : fields) before.push_back(rs->Get(x.def->Name));
    rs->Edit();
    try {
      for (const Field& x : fields) rs->Set(x.def->Name, x.oldValue);
      rs->Update();
    } catch (const glf::Error& e) {
      // Leaves the recordset's edit mode before the conflict is returned.
      rs->CancelUpdate();
      return Conflict(first.field, "cannot be put back: " + e.Description());
    }
    Outcome o;
    o.applied = true;
    // The key is read from the row after the update, so a line whose key field was itself put back
    // names the row by its restored value.
    const std::vector<std::string> identity = IdentityFields(db_, def.Name);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      LedgerLine l;
      l.time = stamp.time;
      l.run = stamp.run;
      l.change = stamp.change;
      l.database = first.database;
      l.table = def.Name;
      for (const std::string& name : identity)
        l.key.emplace_back(name, engine::ExactText(rs->Get(name)));
      l.field = fields[i].def->Name;
      l.type = LedgerTypeText(fields[i].def->Type, fields[i].def->Size);
      l.oldValue = engine::ExactText(before[i]);
      l.newValue = engine::ExactText(rs->Get(l.field));
      // Marks the save this line reverses. That is how a later undo of the same run finds nothing
      // left to undo.
      l.undoes = save.id;
      o.lines += FormatLedgerLine(l) + "\r\n";
    }
    return o;
  }
  // A row with the key exists but holds other values; otherwise no row with the key exists at all.
  if (!found.empty())
    return Conflict(
        first.field,
        "the field no longer holds the line's new value (" + found + ")");
  return Conflict(first.field, "the row is gone");
}

Outcome Applier::PutBack(const Save& save, const engine::TableDef& def,
                         const Stamp& stamp) {
  const LedgerLine& line = save.lines.front();
  std::string why;
  Values record;
  if (!Resolve(def, line.record, &record, &why))
    return Conflict(line.field, why);
  // A line field missing from the table is not refused here; only an existing field's type or size
  // is compared.
  if (const engine::FieldDef* f = FieldOf(def, line.field);
      f && !line.type.empty() && line.type != LedgerTypeText(f->Type, f->Size))
    return Conflict(line.field, "the field's type or size changed since (" +
                                    line.type + ", now " +
                                    LedgerTypeText(f->Type, f->Size) + ")");
  const std::vector<std::string> identity = IdentityFields(db_, def.Name);
  Values key;
  // Key parts follow the identity fields' order and are matched with ==, because both sides carry
  // the catalog's spelling.
  for (const std::string& name : identity)
    for (const auto& [field, v] : record)
      if (field == name) key.emplace_back(field, v);
  // A key with an empty part (a damaged record's) is no key another record
  // can have taken.
  bool whole = HasPrimary(def);
  // No primary index, or any Null key part, skips the search. For example, a record put back with
  // a Null CustID is inserted without looking for a taken key.
  for (const auto& [field, v] : key) whole = whole && !v.IsNull();
  if (whole) {
    auto rs = Rows(def, key);
    for (; !rs->Eof(); rs->MoveNext())
      if (Holds(*rs, key))
        return Conflict(line.field, "the deleted record's key exists again");
  }
  // Fields the stored record lacks are not set, so they keep whatever the engine gives a new row.
  auto rs = db_.OpenTable(def.Name);
  rs->AddNew();
  try {
    for (const auto& [field, v] : record) rs->Set(field, v);
    rs->Update();
  } catch (const glf::Error& e) {
    rs->CancelUpdate();
    return Conflict(line.field, "cannot be put back: " + e.Description());
  }
  LedgerLine l;
  l.time = stamp.time;
  l.run = stamp.run;
  l.change = stamp.change;
  l.action = LedgerAction::Insert;
  l.database = line.database;
  l.table = def.Name;
  for (const auto& [field, v] : key)
    l.key.emplace_back(field, engine::ExactText(v));
  l.field = line.field;
  // The undo line lists every field of the table in catalog order. A field absent from the stored
  // record is written from a default Value, and the line's own field takes the catalog's spelling.
  for (const engine::FieldDef& f : def.Fields) {
    Value v;
    for (const auto& [field, given] : record)
      if (field == f.Name) v = given;
    if (platform::NamesEqual(f.Name, line.field)) {
      l.field = f.Name;
      l.type = LedgerTypeText(f.Type, f.Size);
      l.newValue = engine::ExactText(v);
    }
    l.record.emplace_back(f.Name, engine::ExactText(v));
  }
  l.undoes = save.id;
  Outcome o;
  o.applied = true;
  o.lines = FormatLedgerLine(l) + "\r\n";
  return o;
}

// Deletes the first row that holds every stored value. A duplicate stays; for example, one of two
// identical History rows remains.
Outcome Applier::TakeOut(const Save& save, const engine::TableDef& def,
                         const Stamp& stamp) {
  const LedgerLine& line = save.lines.front();
  std::string why;
  Values record;
  if (!Resolve(def, line.record, &record, &why))
    return Conflict(line.field, why);
  auto rs = Rows(def, record);
  for (; !rs->Eof(); rs->MoveNext()) {
    if (!Holds(*rs, record)) continue;
    LedgerLine l;
    l.time = stamp.time;
    l.run = stamp.run;
    l.change = stamp.change;
    l.action = LedgerAction::Delete;
    l.database = line.database;
    l.table = def.Name;
    // Key, record and old value are all read from the row before Delete. The Delete line then
    // holds enough to put the row back if this undo is undone.
    for (const std::string& name : IdentityFields(db_, def.Name))
      l.key.emplace_back(name, engine::ExactText(rs->Get(name)));
    // Walks the recordset's own columns, not `def`, so the line records the row as it is read.
    for (int i = 0; i < rs->FieldCount(); ++i) {
      l.record.emplace_back(rs->Field(i).Name, engine::ExactText(rs->Get(i)));
      if (platform::NamesEqual(rs->Field(i).Name, line.field)) {
        l.field = rs->Field(i).Name;
        l.type = LedgerTypeText(rs->Field(i).Type, rs->Field(i).Size);
        l.oldValue = engine::ExactText(rs->Get(i));
      }
    }
    l.undoes = save.id;
    rs->Delete();
    Outcome o;
    o.applied = true;
    o.lines = FormatLedgerLine(l) + "\r\n";
    return o;
  }
  // No row holds all of the stored values, either because it was deleted or because one of them
  // changed.
  return Conflict(line.field, "the record put back is gone or changed");
}

}  // namespace glf::corrections::undo
