// The indexes of a healthy file, proven against their tables' rows instead
// of rebuilt blindly. Rebuilding every index sorts every key again, which
// costs several times a copy of the whole file; reading the rows and the
// indexes once each costs far less. For each index:
//   - the rows give a sum of 64-bit hashes of (key values, rowid) and a
//     count, read in one pass over the table for all its indexes;
//   - the index, read in its own order, gives the same sum and count, and
//     each entry must follow the one before it in the index's order (its
//     collation and direction, then the rowid); in a unique index two
//     entries must not share a key without a Null in it.
// The engine's own partial indexes of a field's empty values are proven the
// same way over the rows their condition holds for, when the file's text of
// the index is exactly the one the engine makes for that field today: the
// index is then read with the engine's rendering of the condition, and the
// table pass tells the empty values itself (Null, or for a Text or Memo
// field a text equal to '' under the column's collation), instead of having
// SQLite evaluate one condition for each such index on every row.
// An index that differs in any of these, or that cannot be read this way
// (another partial index, an expression, an unknown collation, a table
// without a rowid), is rebuilt with REINDEX, which also raises as before for a
// unique key that the rows repeat. Only names are taken from the file, and only
// as quoted identifiers (also as the arguments of the read-only pragmas that
// list a table's columns and indexes) or bound values; no schema text is
// run.
#include <cstring>

#include "engine/internal/connection.h"
#include "engine/internal/identifiers.h"
#include "platform/names.h"

namespace glf::engine::detail {
namespace {

std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A value as the comparisons and the hash need it, kept past the next step.
struct Key {
  int type = SQLITE_NULL;
  long double number = 0;  // exact for every 64-bit integer and double
  std::int64_t integer = 0;
  bool isInteger = false;
  std::string bytes;
};

void Read(sqlite3_value* v, Key* k) {
  k->type = sqlite3_value_type(v);
  switch (k->type) {
    case SQLITE_INTEGER:
      k->integer = sqlite3_value_int64(v);
      k->isInteger = true;
      k->number = static_cast<long double>(k->integer);
      break;
    case SQLITE_FLOAT:
      k->isInteger = false;
      k->number = sqlite3_value_double(v);
      break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const void* p = k->type == SQLITE_TEXT
                          ? static_cast<const void*>(sqlite3_value_text(v))
                          : sqlite3_value_blob(v);
      const int n = sqlite3_value_bytes(v);
      k->bytes.assign(static_cast<const char*>(p),
                      p ? static_cast<std::size_t>(n) : 0);
      break;
    }
    default:
      break;
  }
}

// The hash of one value, chained onto `h`. A number hashes by its value, so
// that 5 and 5.0 (equal to SQLite) hash alike; a text or binary value by its
// bytes (`p`, `n`).
std::uint64_t Hash(int type, long double number, std::int64_t integer,
                   bool isInteger, const unsigned char* p, std::size_t n,
                   std::uint64_t h) {
  switch (type) {
    case SQLITE_NULL:
      return Mix(h ^ 0x11);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
      double d = static_cast<double>(number);
      if (isInteger && static_cast<long double>(d) != number)
        return Mix(h ^ Mix(static_cast<std::uint64_t>(integer) ^ 0x22));
      if (d == 0) d = 0;  // -0.0 and 0.0 are one value
      std::uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      return Mix(h ^ Mix(bits ^ 0x33));
    }
    default: {
      std::uint64_t x = h ^ (type == SQLITE_TEXT ? 0x44 : 0x55);
      for (std::size_t i = 0; i < n; ++i) x = (x ^ p[i]) * 0x100000001b3ULL;
      return Mix(x ^ n);
    }
  }
}

std::uint64_t Hash(const Key& k, std::uint64_t h) {
  return Hash(k.type, k.number, k.integer, k.isInteger,
              reinterpret_cast<const unsigned char*>(k.bytes.data()),
              k.bytes.size(), h);
}

// The same for a value read in place, without keeping it.
std::uint64_t Hash(sqlite3_value* v, std::uint64_t h) {
  const int type = sqlite3_value_type(v);
  switch (type) {
    case SQLITE_INTEGER: {
      const std::int64_t i = sqlite3_value_int64(v);
      return Hash(type, static_cast<long double>(i), i, true, nullptr, 0, h);
    }
    case SQLITE_FLOAT:
      return Hash(type, sqlite3_value_double(v), 0, false, nullptr, 0, h);
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const auto* p = static_cast<const unsigned char*>(
          type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v))
                              : sqlite3_value_blob(v));
      const auto n = static_cast<std::size_t>(sqlite3_value_bytes(v));
      return Hash(type, 0, 0, false, p, p ? n : 0, h);
    }
    default:
      return Hash(type, 0, 0, false, nullptr, 0, h);
  }
}

enum class Collation { Binary, NoCase, RTrim };

int CompareBytes(const std::string& a, const std::string& b, Collation coll) {
  std::size_t na = a.size(), nb = b.size();
  if (coll == Collation::RTrim) {
    while (na > 0 && a[na - 1] == ' ') --na;
    while (nb > 0 && b[nb - 1] == ' ') --nb;
  }
  const std::size_t n = std::min(na, nb);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (coll == Collation::NoCase) {  // SQLite folds ASCII letters only
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

// SQLite's order of two values: Null, then numbers by value, then texts by
// the collation, then binary data byte by byte.
int Compare(const Key& a, const Key& b, Collation coll) {
  auto rank = [](int type) {
    switch (type) {
      case SQLITE_NULL:
        return 0;
      case SQLITE_INTEGER:
      case SQLITE_FLOAT:
        return 1;
      case SQLITE_TEXT:
        return 2;
      default:
        return 3;
    }
  };
  const int ra = rank(a.type), rb = rank(b.type);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 0:
      return 0;
    case 1:
      return a.number == b.number ? 0 : (a.number < b.number ? -1 : 1);
    case 2:
      return CompareBytes(a.bytes, b.bytes, coll);
    default:
      return CompareBytes(a.bytes, b.bytes, Collation::Binary);
  }
}

struct Plan {
  std::string name;
  bool unique = false;
  bool verifiable = true;
  std::vector<std::string> columns;  // the key columns, in order
  std::vector<Collation> collations;
  std::vector<bool> descending;
  std::vector<int> at;  // each key column's place in the table pass
  // For an index of empty values: its condition, and whether it also holds
  // for a text equal to ''.
  std::string condition;
  bool zeroLength = false;
  std::uint64_t rowSum = 0, entrySum = 0;
  std::int64_t rows = 0, entries = 0;
  bool rebuild = false;
};

bool IsDamage(const glf::Error& e) { return e.EngineCode() == kErrDamaged; }

std::string Text(sqlite3_stmt* st, int col) {
  const unsigned char* p = sqlite3_column_text(st, col);
  return p ? reinterpret_cast<const char*>(p) : "";
}

// For a partial index that is the engine's index of a field's empty values
// exactly as the engine makes it today: true, with its condition in `p`.
bool EmptiesCondition(Connection& c, const std::string& table, Plan& p) {
  if (!IsEmptiesIndexName(p.name)) return false;
  const TableMeta* t = c.FindTableMeta(table);
  if (!t || t->system || !platform::NamesEqual(t->name, table)) return false;
  for (const FieldDef& f : t->fields) {
    if (EmptiesIndexName(t->name, f.Name) != p.name) continue;
    std::optional<EmptiesIndexText> text;
    try {
      text = RenderEmptiesIndex(c, *t, f);
    } catch (const glf::Error& e) {
      if (IsDamage(e)) throw;
      return false;  // a field the translator cannot name
    }
    if (!text) return false;
    Stmt s(c.db,
           "SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = ?",
           c.path);
    sqlite3_bind_text(s.get(), 1, p.name.c_str(), -1, SQLITE_TRANSIENT);
    if (!s.Step() || sqlite3_column_type(s.get(), 0) != SQLITE_TEXT ||
        Text(s.get(), 0) != text->create)
      return false;
    p.condition = text->where;
    p.zeroLength = text->zeroLength;
    return true;
  }
  return false;
}

// The table's indexes, each with what proving it needs.
std::vector<Plan> PlansOf(Connection& c, const std::string& table) {
  std::vector<Plan> plans;
  {
    // Columns: seq, name, unique, origin, partial.
    Stmt s(c.db, "PRAGMA main.index_list(" + QuoteIdentifier(table) + ")",
           c.path);
    while (s.Step()) {
      Plan p;
      p.name = Text(s.get(), 1);
      p.unique = sqlite3_column_int(s.get(), 2) != 0;
      p.verifiable = sqlite3_column_int(s.get(), 4) == 0;
      plans.push_back(std::move(p));
    }
  }
  for (Plan& p : plans)
    if (!p.verifiable) p.verifiable = EmptiesCondition(c, table, p);
  for (Plan& p : plans) {
    // Columns: seqno, cid, name, desc, coll, key; in the order of seqno.
    Stmt s(c.db, "PRAGMA main.index_xinfo(" + QuoteIdentifier(p.name) + ")",
           c.path);
    while (s.Step()) {
      if (!sqlite3_column_int(s.get(), 5)) continue;  // the rowid after the key
      const std::string coll = Text(s.get(), 4);
      if (sqlite3_column_int(s.get(), 1) < 0 ||
          sqlite3_column_type(s.get(), 2) == SQLITE_NULL)
        p.verifiable = false;  // an expression or the rowid itself
      else if (platform::NamesEqual(coll, "BINARY"))
        p.collations.push_back(Collation::Binary);
      else if (platform::NamesEqual(coll, "NOCASE"))
        p.collations.push_back(Collation::NoCase);
      else if (platform::NamesEqual(coll, "RTRIM"))
        p.collations.push_back(Collation::RTrim);
      else
        p.verifiable = false;
      p.columns.push_back(Text(s.get(), 2));
      p.descending.push_back(sqlite3_column_int(s.get(), 3) != 0);
    }
    if (p.columns.empty()) p.verifiable = false;
    // IsEmpty knows the empty values of one column under a collation that
    // reads '' as itself alone.
    if (!p.condition.empty() &&
        (p.columns.size() != 1 || p.collations.size() != 1 ||
         p.collations[0] == Collation::RTrim))
      p.verifiable = false;
  }
  return plans;
}

// A name for the table's rowid that no column of it hides; empty if none.
std::string RowidName(Connection& c, const std::string& table) {
  std::vector<std::string> columns;
  // Columns: cid, name, type, notnull, dflt_value, pk.
  Stmt s(c.db, "PRAGMA main.table_info(" + QuoteIdentifier(table) + ")",
         c.path);
  while (s.Step()) columns.push_back(Text(s.get(), 1));
  for (const char* name : {"rowid", "_rowid_", "oid"}) {
    bool hidden = false;
    for (const std::string& col : columns)
      hidden |= platform::NamesEqual(col, name);
    if (!hidden) return name;
  }
  return "";
}

// Whether a row belongs in an index of empty values: its value is Null, or
// (`zeroLength`) a text that equals '' under the column's collation, which is
// the index's own: BINARY or NOCASE, under which only '' does. A number or a
// binary value never equals a text.
bool IsEmpty(sqlite3_value* v, bool zeroLength) {
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_NULL) return true;
  if (!zeroLength || type != SQLITE_TEXT) return false;
  return sqlite3_value_bytes(v) == 0;  // zero in any encoding
}

// A table's part of the proof: its indexes, and the columns its pass over
// the rows reads (the rowid first, then each key column once; each proven
// index's `at` gives its key columns' places in that list).
struct TableProof {
  std::string table;
  std::string rowid;
  std::vector<Plan> plans;
  std::vector<Plan*> proven;
  std::string list;
  std::size_t width = 1;
  // Set when the table cannot be read this way: all its indexes are
  // rebuilt.
  bool unreadable = false;
};

void PlanTable(Connection& c, TableProof& t) {
  t.plans = PlansOf(c, t.table);
  if (t.plans.empty()) return;
  t.rowid = RowidName(c, t.table);
  for (Plan& p : t.plans)
    if (p.verifiable && !t.rowid.empty()) t.proven.push_back(&p);
  std::vector<std::string> columns;
  t.list = t.rowid;
  for (Plan* p : t.proven) {
    for (const std::string& col : p->columns) {
      int at = -1;
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == col) at = static_cast<int>(i);
      if (at < 0) {
        at = static_cast<int>(columns.size());
        columns.push_back(col);
        t.list += ", " + QuoteIdentifier(col);
      }
      p->at.push_back(at + 1);
    }
  }
  t.width = columns.size() + 1;
}

// One pass over the table: each index's sum and count from the rows. Writes
// only the rows' side of each plan (rowSum, rows).
void SumRows(Connection& c, TableProof& t) {
  // NOT INDEXED: the rows themselves, never an index that covers the
  // columns read (SQLite would rather scan a narrower covering index, and
  // the index would then be proven against itself).
  Stmt s(c.db,
         "SELECT " + t.list + " FROM main." + QuoteIdentifier(t.table) +
             " NOT INDEXED",
         c.path);
  // The sums are kept here and stored once at the end: the plans sit next
  // to each other in memory, and the other connection may be writing the
  // index side of the same plans meanwhile.
  const std::size_t n = t.proven.size();
  std::vector<std::uint64_t> sums(n, 0);
  std::vector<std::int64_t> counts(n, 0);
  std::vector<sqlite3_value*> row(t.width);
  while (s.Step()) {
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = sqlite3_column_value(s.get(), static_cast<int>(i));
    const std::uint64_t id =
        Mix(static_cast<std::uint64_t>(sqlite3_value_int64(row[0])));
    for (std::size_t k = 0; k < n; ++k) {
      const Plan& p = *t.proven[k];
      if (!p.condition.empty() &&
          !IsEmpty(row[static_cast<std::size_t>(p.at[0])], p.zeroLength))
        continue;
      std::uint64_t h = 0;
      for (int at : p.at) h = Hash(row[static_cast<std::size_t>(at)], h);
      sums[k] += Mix(h ^ id);
      ++counts[k];
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    t.proven[k]->rowSum = sums[k];
    t.proven[k]->rows = counts[k];
  }
}

// One pass over the index in its order: its sum and count, and whether its
// entries are in order and, for a unique index, keys unrepeated. Writes only
// the index's side of its plan (entrySum, entries, rebuild).
void CheckEntries(Connection& c, const std::string& table,
                  const std::string& rowid, Plan& p) {
  std::string list;
  for (const std::string& col : p.columns) list += QuoteIdentifier(col) + ", ";
  Stmt s(c.db,
         "SELECT " + list + rowid + " FROM main." + QuoteIdentifier(table) +
             " INDEXED BY " + QuoteIdentifier(p.name) +
             (p.condition.empty() ? "" : " WHERE " + p.condition),
         c.path);
  const std::size_t n = p.columns.size();
  std::vector<Key> previous(n), current(n);
  std::int64_t previousRowid = 0;
  bool first = true;
  // Kept here and stored once at the end, as in SumRows.
  std::uint64_t sum = 0;
  std::int64_t entries = 0;
  bool rebuild = false;
  while (s.Step()) {
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Read(sqlite3_column_value(s.get(), static_cast<int>(i)), &current[i]);
      h = Hash(current[i], h);
    }
    const std::int64_t id = sqlite3_column_int64(s.get(), static_cast<int>(n));
    sum += Mix(h ^ Mix(static_cast<std::uint64_t>(id)));
    ++entries;
    if (!first && !rebuild) {
      int order = 0;
      bool null = false;
      for (std::size_t i = 0; i < n && order == 0; ++i) {
        order = Compare(previous[i], current[i], p.collations[i]);
        if (p.descending[i]) order = -order;
      }
      for (std::size_t i = 0; i < n; ++i)
        null |= current[i].type == SQLITE_NULL;
      if (order > 0 || (order == 0 && previousRowid >= id) ||
          (order == 0 && p.unique && !null))
        rebuild = true;
    }
    std::swap(previous, current);
    previousRowid = id;
    first = false;
  }
  p.entrySum = sum;
  p.entries = entries;
  p.rebuild = rebuild;
}

}  // namespace

struct IndexProof::State {
  std::vector<TableProof> tables;
  // Each piece: a table, and the place of the index it reads among the
  // table's proven plans, or kRows for the pass over the rows.
  struct Piece {
    std::size_t table;
    std::size_t index;
  };
  static constexpr std::size_t kRows = static_cast<std::size_t>(-1);
  std::vector<Piece> pieces;
  // Per piece: it met something other than damage (no rowid to read, say).
  // Each slot is written by the one connection running that piece.
  std::vector<char> unreadable;
};

IndexProof::IndexProof(Connection& c) : state_(std::make_unique<State>()) {
  {
    Stmt s(c.db,
           "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT "
           "LIKE 'sqlite\\_%' ESCAPE '\\'",
           c.path);
    while (s.Step()) {
      state_->tables.emplace_back();
      state_->tables.back().table = Text(s.get(), 0);
    }
  }
  for (std::size_t i = 0; i < state_->tables.size(); ++i) {
    TableProof& t = state_->tables[i];
    try {
      PlanTable(c, t);
    } catch (const glf::Error& e) {
      if (IsDamage(e)) throw;
      t.unreadable = true;
      continue;
    }
    if (t.proven.empty()) continue;
    state_->pieces.push_back({i, State::kRows});
    for (std::size_t k = 0; k < t.proven.size(); ++k)
      state_->pieces.push_back({i, k});
  }
  state_->unreadable.assign(state_->pieces.size(), 0);
}

IndexProof::~IndexProof() = default;

std::size_t IndexProof::Pieces() const { return state_->pieces.size(); }

void IndexProof::Run(Connection& c, std::size_t i) {
  const State::Piece piece = state_->pieces.at(i);
  TableProof& t = state_->tables[piece.table];
  try {
    if (piece.index == State::kRows)
      SumRows(c, t);
    else
      CheckEntries(c, t.table, t.rowid, *t.proven[piece.index]);
  } catch (const glf::Error& e) {
    if (IsDamage(e)) throw;
    state_->unreadable[i] = 1;
  }
}

std::vector<std::string> IndexProof::Rebuild() const {
  std::vector<bool> unreadable(state_->tables.size(), false);
  for (std::size_t i = 0; i < state_->pieces.size(); ++i)
    if (state_->unreadable[i]) unreadable[state_->pieces[i].table] = true;
  std::vector<std::string> rebuild;
  for (std::size_t i = 0; i < state_->tables.size(); ++i) {
    const TableProof& t = state_->tables[i];
    if (t.unreadable || unreadable[i]) {
      // Not readable this way (no rowid, say): all of the table's indexes
      // are rebuilt.
      rebuild.push_back(t.table);
      continue;
    }
    for (const Plan& p : t.plans) {
      bool sure = false;
      for (const Plan* q : t.proven)
        sure |= q == &p && !p.rebuild && p.rowSum == p.entrySum &&
                p.rows == p.entries;
      if (!sure) rebuild.push_back(p.name);
    }
  }
  return rebuild;
}

void RebuildIndexes(Connection& c, const std::vector<std::string>& names) {
  // The schema-qualified name only ever names a table or an index, never a
  // collation.
  for (const std::string& name : names)
    c.Exec("REINDEX main." + QuoteIdentifier(name));
}

}  // namespace glf::engine::detail
