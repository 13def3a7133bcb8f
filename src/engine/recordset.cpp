// The dynaset record set: rows of one table, read on demand.
//
// Reading, when an index (or the rowid) gives the order:
//   1. rows come in chunks (8 rows first, doubling up to 1024), each chunk a
//      fresh query that starts after the last row of the previous one
//      (keyset pagination over the order keys and the rowid), so no
//      statement stays open between moves and nothing is read in advance
//      beyond one chunk;
//   2. Null keys of the first order field form a phase of their own (first
//      ascending, last descending) so that every chunk query seeks the index;
//   3. rows this record set edited or added are skipped when a later chunk
//      meets them again (an edit can move a row's key ahead of the walk);
//   4. when the connection changed data since a chunk was read, each row is
//      read again by rowid before it is shown (a deleted row is skipped).
// When SQLite must sort (no index gives the whole order), the first rows are
// still read in chunks: a chunk query with a LIMIT costs one bounded sort, so
// a walk that stops early (the empty values first, the highest first) never
// sorts the whole table. A walk that goes on switches to the keyset of the
// rows not read yet: their ordered rowids, read once (8 bytes a row), each
// row read by rowid as the walk reaches it. The switch comes after two
// chunks when the whole table must be sorted, and when a chunk shows a group
// of equal first keys larger than itself when an index gives the first key
// (each chunk then re-sorts that group).
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/internal/connection.h"

namespace glf::engine::detail {
namespace {

constexpr int kFirstChunk = 8;
constexpr int kMaxChunk = 1024;
// Chunks read before a walk over a wholly sorted table takes its keyset.
constexpr int kSortedChunks = 2;
// A group of equal first keys at least this large, met in one chunk, makes
// a partly sorted walk take its keyset.
constexpr int kLargeGroup = 256;

// How much of an order SQLite has to sort itself.
enum class Sort { None, Partial, Full };

[[noreturn]] void NoCurrent() {
  throw glf::Error("No current record.", kErrNoCurrentRecord);
}
[[noreturn]] void NotFound(const std::string& name) {
  throw glf::Error("Item not found in this collection" +
                       (name.empty() ? std::string() : " ('" + name + "')") +
                       ".",
                   kErrItemNotFound);
}

class Dynaset final : public RecordsetBase {
 public:
  Dynaset(std::shared_ptr<Connection> c, RecordsetSource src);
  ~Dynaset() override;

  bool Eof() const override { return !hasCur_; }
  bool Bof() const override { return bof_; }
  void MoveFirst() override;
  void MoveNext() override;
  void MoveLast() override;
  int FieldCount() const override { return static_cast<int>(info_.size()); }
  const FieldInfo& Field(int index) const override;
  int FieldIndex(const std::string& name) const override;
  const Value& Get(int index) const override;
  const Value& Get(const std::string& name) const override;
  void Set(int index, const Value& v) override;
  void Set(const std::string& name, const Value& v) override;
  void Set(int index, Value&& v) override;
  void AddNew() override;
  void Edit() override;
  void Update() override;
  std::int64_t QueueNew(const Refused& refused) override;
  std::int64_t WriteQueued(const Refused& refused) override;
  void CancelUpdate() override;
  void Delete() override;
  bool Updatable() const override { return updatable_; }
  void Close() override;
  void Invalidate() override;

 private:
  struct Row {
    std::int64_t rowid = 0;
    std::vector<Value> values;
  };
  enum class EditMode { None, Edit, Add };

  void CheckUsable() const;
  void CheckUpdatable() const;
  // The field a Set may write, after the checks every Set makes.
  const FieldDef& Settable(int index) const;
  int Index(const std::string& name) const;
  std::string Key(int term) const {
    return QuoteIdentifier(table_.fields[order_[term].field].Name);
  }
  Sort PlanSort(bool rowidDesc) const;
  std::string OrderBy(bool reverse) const {
    return OrderBy(reverse, rowidDesc_);
  }
  std::string OrderBy(bool reverse, bool rowidDesc) const;
  std::string BaseWhere() const {
    return where_.empty() ? "1" : "(" + where_ + ")";
  }
  void Restart();
  bool Next(Row* out);
  std::string PhaseCondition(int phase, bool afterLast,
                             std::vector<const Value*>* binds);
  void FetchChunk();
  bool TakeKeyset() const;
  void BuildKeyset();
  bool FetchRow(std::int64_t rowid, Row* out);
  void ReadRow(sqlite3_stmt* st, int first, Row* out) const;
  void Advance();
  // The fields a new row sets (each once) and their values.
  void FieldsSet(const std::vector<char>& dirty,
                 const std::vector<Value>& values, std::vector<int>* fields,
                 std::vector<const Value*>* given) const;
  // INSERT OR FAIL of `rows` rows of `fields` (DEFAULT VALUES, one row,
  // when no field is given); names only as quoted identifiers.
  std::string InsertSql(const std::vector<int>& fields, std::size_t rows) const;
  // Inserts one new row, the rows fields set by `dirty`; raises as Update.
  void InsertOne(const std::vector<char>& dirty,
                 const std::vector<Value>& values);
  // Rows of one INSERT of queued rows: as many as SQLite's limit on
  // parameters allows, at most kQueuedRowsPerInsert; below 2, no batches.
  std::size_t RowsPerInsert() const;

  std::shared_ptr<Connection> c_;
  TableMeta table_;
  std::vector<int> cols_;
  std::vector<FieldInfo> info_;
  std::vector<std::string> labels_;  // "Table.Field" of each column
  std::string where_;
  std::vector<Value> params_;
  std::vector<sql::OrderTerm> order_;
  bool updatable_ = false;
  bool closed_ = false;
  std::string rowid_ = "rowid";  // an alias of the rowid no field hides
  std::string columns_;          // the select list after the rowid
  bool rowidDesc_ = false;
  Sort sort_ = Sort::None;

  // Paged reading. The rows of the last chunk are buffer_[0, filled_); the
  // rows past them keep their storage for the next chunk, so a walk does
  // not allocate a row's values again for every row.
  std::vector<Row> buffer_;
  std::size_t filled_ = 0;
  std::size_t pos_ = 0;
  int phase_ = 0;
  bool haveLast_ = false;
  std::int64_t lastRowid_ = 0;
  std::vector<Value> lastKeys_;
  bool exhausted_ = false;
  int chunk_ = kFirstChunk;
  int chunks_ = 0;           // chunk queries of this pass
  bool largeGroup_ = false;  // the last chunk held one group of first keys
  Value lastRowidValue_;     // lastRowid_ as a bound value
  sqlite3_int64 epoch_ = 0;
  // Keyset reading: the rows not read in chunks.
  std::vector<std::int64_t> keyset_;
  bool keysetBuilt_ = false;
  std::size_t kpos_ = 0;

  bool hasCur_ = false;
  bool bof_ = true;
  bool curDeleted_ = false;
  Row cur_;
  std::unordered_set<std::int64_t> edited_, added_;

  EditMode edit_ = EditMode::None;
  std::vector<Value> pending_;
  std::vector<char> dirty_;
  // Insert statements (of the connection's cache) by the mask of the fields
  // set; the last one used is kept at hand.
  std::unordered_map<std::string, Stmt*> inserts_;
  std::vector<char> lastMask_;
  Stmt** lastInsert_ = nullptr;

  // Rows queued by QueueNew: queue_[0, queued_); the slots past them keep
  // their storage for the next rows.
  struct QueuedRow {
    std::vector<char> dirty;
    std::vector<Value> values;
  };
  std::vector<QueuedRow> queue_;
  std::size_t queued_ = 0;
  // Multi-row inserts by the mask of the fields set (in the connection's
  // cache).
  std::unordered_map<std::string, Stmt*> batchInserts_;
};

Dynaset::Dynaset(std::shared_ptr<Connection> c, RecordsetSource src)
    : c_(std::move(c)),
      table_(*src.table),
      cols_(std::move(src.columns)),
      where_(std::move(src.where)),
      params_(std::move(src.params)),
      order_(std::move(src.order)),
      updatable_(src.updatable) {
  for (std::size_t i = 0; i < cols_.size(); ++i) {
    FieldInfo f = table_.shape.fields.at(static_cast<std::size_t>(cols_[i]));
    if (i < src.columnNames.size() && !src.columnNames[i].empty())
      f.Name = src.columnNames[i];
    info_.push_back(f);
    labels_.push_back(table_.name + "." +
                      table_.fields[static_cast<std::size_t>(cols_[i])].Name);
  }
  for (const char* alias : {"rowid", "_rowid_", "oid"}) {
    if (table_.FieldIndex(alias) < 0) {
      rowid_ = alias;
      break;
    }
  }
  for (int col : cols_)
    columns_ += ", " + QuoteIdentifier(
                           table_.fields[static_cast<std::size_t>(col)].Name);
  for (std::size_t k = 0; k < order_.size(); ++k)
    columns_ += ", " + Key(static_cast<int>(k));
  sort_ = PlanSort(false);
  if (sort_ != Sort::None && !order_.empty() && PlanSort(true) == Sort::None) {
    rowidDesc_ = true;
    sort_ = Sort::None;
  }
  // A record set that cannot read its first rows (a damaged page) never
  // comes to life: it must not stay registered with its connection.
  c_->recordsets.insert(this);
  try {
    MoveFirst();
  } catch (...) {
    c_->recordsets.erase(this);
    throw;
  }
}

Dynaset::~Dynaset() {
  if (!closed_) c_->recordsets.erase(this);
}

Sort Dynaset::PlanSort(bool rowidDesc) const {
  std::string sql = "EXPLAIN QUERY PLAN SELECT " + rowid_ + " FROM " +
                    table_.quoted + " WHERE " + BaseWhere() + " ORDER BY " +
                    OrderBy(false, rowidDesc);
  Stmt s(c_->db, sql, c_->path);
  Sort sort = Sort::None;
  while (s.Step()) {
    const unsigned char* d = sqlite3_column_text(s.get(), 3);
    if (!d) continue;
    const std::string step(reinterpret_cast<const char*>(d));
    if (step.find("TEMP B-TREE") == std::string::npos) continue;
    // "USE TEMP B-TREE FOR RIGHT PART OF ORDER BY": an index gives the
    // first keys and only each group of them is sorted.
    sort = step.find("RIGHT PART") != std::string::npos && sort != Sort::Full
               ? Sort::Partial
               : Sort::Full;
  }
  return sort;
}

std::string Dynaset::OrderBy(bool reverse, bool rowidDesc) const {
  std::string s;
  for (std::size_t k = 0; k < order_.size(); ++k)
    s += Key(static_cast<int>(k)) +
         (order_[k].descending != reverse ? " DESC, " : ", ");
  return s + rowid_ + (rowidDesc != reverse ? " DESC" : "");
}

void Dynaset::CheckUsable() const {
  if (closed_) throw glf::Error("The record set is closed.", kErrObjectClosed);
  c_->CheckOpen();
}

void Dynaset::CheckUpdatable() const {
  CheckUsable();
  if (!updatable_)
    throw glf::Error("Cannot update the table '" + table_.name +
                         "': the database or object is read-only.",
                     kErrReadOnly);
}

void Dynaset::ReadRow(sqlite3_stmt* st, int first, Row* out) const {
  out->values.resize(cols_.size());
  for (std::size_t i = 0; i < cols_.size(); ++i)
    ReadColumnInto(st, first + static_cast<int>(i), info_[i].Type,
                   &out->values[i]);
}

bool Dynaset::FetchRow(std::int64_t rowid, Row* out) {
  Stmt& s = c_->Cached("SELECT " + rowid_ + columns_ + " FROM " +
                       table_.quoted + " WHERE " + rowid_ + " = ?");
  BindInt(s.get(), 1, rowid);
  bool found = s.Step();
  if (found) {
    out->rowid = rowid;
    ReadRow(s.get(), 1, out);
  }
  s.Reset();
  return found;
}

std::string Dynaset::PhaseCondition(int phase, bool afterLast,
                                    std::vector<const Value*>* binds) {
  std::string rowidCond = rowid_ + (rowidDesc_ ? " < ?" : " > ?");
  lastRowidValue_ = Value(static_cast<long long>(lastRowid_));
  auto after = [&](std::size_t from) {
    // after(i) = gt_i OR (eq_i AND after(i+1)); the rowid ends the chain.
    std::string s = rowidCond;
    std::vector<const Value*> b = {&lastRowidValue_};
    for (std::size_t k = order_.size(); k-- > from;) {
      const Value& v = lastKeys_[k];
      std::string key = Key(static_cast<int>(k));
      std::string gt, eq;
      std::vector<const Value*> gb, eb;
      if (v.IsNull()) {
        gt = order_[k].descending ? "0" : key + " IS NOT NULL";
        eq = key + " IS NULL";
      } else {
        gt = order_[k].descending ? "(" + key + " < ? OR " + key + " IS NULL)"
                                  : key + " > ?";
        gb = {&v};
        eq = key + " = ?";
        eb = {&v};
      }
      s = "(" + gt + " OR (" + eq + " AND " + s + "))";
      gb.insert(gb.end(), eb.begin(), eb.end());
      gb.insert(gb.end(), b.begin(), b.end());
      b = std::move(gb);
    }
    binds->insert(binds->end(), b.begin(), b.end());
    return s;
  };
  if (order_.empty()) return afterLast ? after(0) : "1";
  bool desc = order_[0].descending;
  bool nullPhase = (phase == 0) != desc;
  std::string k1 = Key(0);
  if (nullPhase) return k1 + " IS NULL" + (afterLast ? " AND " + after(1) : "");
  if (!afterLast) return k1 + " IS NOT NULL";
  const Value& v = lastKeys_[0];
  *binds = {&v, &v, &v};
  std::string cond = k1 + (desc ? " <= ?" : " >= ?") + " AND (" + k1 +
                     (desc ? " < ?" : " > ?") + " OR (" + k1 + " = ? AND ";
  return cond + after(1) + "))";
}

void Dynaset::FetchChunk() {
  const int phases = order_.empty() ? 1 : 2;
  while (!exhausted_) {
    if (phase_ >= phases) {
      exhausted_ = true;
      return;
    }
    // The condition of this phase, and of "after the last row read". The
    // first chunk of a sorted walk reads both phases at once: SQLite sorts
    // Nulls where the phases put them (first ascending, last descending),
    // so the rows come in the same order, and a first chunk that holds
    // every row (or ends in the first phase) spares a whole look through
    // the table for the other phase.
    const bool bothPhases = phases == 2 && phase_ == 0 && !haveLast_;
    std::vector<const Value*> binds;
    const std::string cond =
        bothPhases ? "1" : PhaseCondition(phase_, haveLast_, &binds);
    Stmt& s = c_->Cached("SELECT " + rowid_ + columns_ + " FROM " +
                         table_.quoted + " WHERE " + BaseWhere() + " AND " +
                         cond + " ORDER BY " + OrderBy(false) + " LIMIT ?");
    int idx = 1;
    for (const Value& p : params_) BindParam(s.get(), idx++, p);
    for (const Value* p : binds) BindParam(s.get(), idx++, *p);
    BindInt(s.get(), idx, chunk_);
    filled_ = 0;
    pos_ = 0;
    ++chunks_;
    const int keyFirst = 1 + static_cast<int>(cols_.size());
    Value firstKey;
    try {
      while (s.Step()) {
        if (filled_ == buffer_.size()) buffer_.emplace_back();
        Row& r = buffer_[filled_];
        r.rowid = sqlite3_column_int64(s.get(), 0);
        ReadRow(s.get(), 1, &r);
        // Only the first row's first key (for the group test below) and
        // the keys of the last row of a full chunk are needed: a chunk with
        // fewer rows ends its phase, and the next phase starts from its
        // beginning, not after a last row.
        if (filled_ == 0 && !order_.empty())
          firstKey = ReadColumnAny(s.get(), keyFirst);
        if (static_cast<int>(filled_) + 1 == chunk_) {
          lastKeys_.resize(order_.size());
          for (std::size_t k = 0; k < order_.size(); ++k)
            lastKeys_[k] =
                ReadColumnAny(s.get(), keyFirst + static_cast<int>(k));
        }
        lastRowid_ = r.rowid;
        ++filled_;
      }
    } catch (...) {
      s.Reset();
      throw;
    }
    s.Reset();
    epoch_ = sqlite3_total_changes64(c_->db);
    const int got = static_cast<int>(filled_);
    largeGroup_ = got >= kLargeGroup && got == chunk_ && !order_.empty() &&
                  firstKey == lastKeys_[0];
    haveLast_ = got > 0 || haveLast_;
    if (bothPhases) {
      // A short chunk read every row; a full one goes on in the phase of
      // its last row.
      const bool lastNull = got == chunk_ && lastKeys_[0].IsNull();
      phase_ =
          got < chunk_ ? phases : (lastNull == order_[0].descending ? 1 : 0);
    } else if (got < chunk_) {
      ++phase_;
      haveLast_ = false;
    }
    chunk_ = std::min(chunk_ * 2, kMaxChunk);
    if (got > 0) return;
  }
}

bool Dynaset::TakeKeyset() const {
  switch (sort_) {
    case Sort::None:
      return false;
    case Sort::Partial:
      return largeGroup_;
    case Sort::Full:
      return chunks_ >= kSortedChunks;
  }
  return false;
}

void Dynaset::BuildKeyset() {
  // The rows after the last one read in chunks: the rest of this phase,
  // then the later phases, each in order.
  keyset_.clear();
  const int phases = order_.empty() ? 1 : 2;
  for (int phase = phase_; phase < phases; ++phase) {
    std::vector<const Value*> binds;
    const std::string cond =
        PhaseCondition(phase, phase == phase_ && haveLast_, &binds);
    Stmt s(c_->db,
           "SELECT " + rowid_ + " FROM " + table_.quoted + " WHERE " +
               BaseWhere() + " AND " + cond + " ORDER BY " + OrderBy(false),
           c_->path);
    int idx = 1;
    for (const Value& p : params_) BindParam(s.get(), idx++, p);
    for (const Value* p : binds) BindParam(s.get(), idx++, *p);
    while (s.Step()) keyset_.push_back(sqlite3_column_int64(s.get(), 0));
  }
  keyset_.shrink_to_fit();
  keysetBuilt_ = true;
  kpos_ = 0;
  exhausted_ = true;
}

bool Dynaset::Next(Row* out) {
  if (keysetBuilt_) {
    while (kpos_ < keyset_.size()) {
      const std::int64_t id = keyset_[kpos_++];
      // A row this record set edited or added before the switch.
      if (edited_.count(id) || added_.count(id)) continue;
      if (FetchRow(id, out)) return true;
    }
    return false;
  }
  for (;;) {
    if (pos_ < filled_) {
      Row& r = buffer_[pos_++];
      if (edited_.count(r.rowid) || added_.count(r.rowid)) continue;
      if (sqlite3_total_changes64(c_->db) != epoch_) {
        if (!FetchRow(r.rowid, out)) continue;
        return true;
      }
      // The buffer's row takes the current row's storage in exchange.
      std::swap(*out, r);
      return true;
    }
    if (exhausted_) return false;
    if (TakeKeyset()) {
      BuildKeyset();
      return Next(out);
    }
    FetchChunk();
  }
}

void Dynaset::Restart() {
  filled_ = 0;
  pos_ = 0;
  phase_ = 0;
  haveLast_ = false;
  exhausted_ = false;
  chunk_ = kFirstChunk;
  chunks_ = 0;
  largeGroup_ = false;
  keyset_.clear();
  keysetBuilt_ = false;
  kpos_ = 0;
  // A new pass meets every row again, also those edited or added before.
  edited_.clear();
  added_.clear();
  edit_ = EditMode::None;
  curDeleted_ = false;
}

void Dynaset::Advance() {
  curDeleted_ = false;
  hasCur_ = Next(&cur_);
}

void Dynaset::MoveFirst() {
  CheckUsable();
  Restart();
  Advance();
  bof_ = !hasCur_;
}

void Dynaset::MoveNext() {
  CheckUsable();
  if (!hasCur_) NoCurrent();
  edit_ = EditMode::None;
  bof_ = false;
  Advance();
}

void Dynaset::MoveLast() {
  CheckUsable();
  Restart();
  // One bounded sort for the last row; the walk then has nothing left.
  Stmt& s = c_->Cached("SELECT " + rowid_ + columns_ + " FROM " +
                       table_.quoted + " WHERE " + BaseWhere() + " ORDER BY " +
                       OrderBy(true) + " LIMIT 1");
  int idx = 1;
  for (const Value& p : params_) BindParam(s.get(), idx++, p);
  hasCur_ = false;
  try {
    if (s.Step()) {
      cur_.rowid = sqlite3_column_int64(s.get(), 0);
      ReadRow(s.get(), 1, &cur_);
      hasCur_ = true;
    }
  } catch (...) {
    s.Reset();
    throw;
  }
  s.Reset();
  exhausted_ = true;
  bof_ = !hasCur_;
}

const FieldInfo& Dynaset::Field(int index) const {
  if (index < 0 || index >= FieldCount()) NotFound(std::to_string(index));
  return info_[static_cast<std::size_t>(index)];
}

int Dynaset::FieldIndex(const std::string& name) const {
  for (std::size_t i = 0; i < info_.size(); ++i)
    if (info_[i].Name == name) return static_cast<int>(i);
  for (std::size_t i = 0; i < info_.size(); ++i)
    if (NamesEqual(info_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

int Dynaset::Index(const std::string& name) const {
  int i = FieldIndex(name);
  if (i < 0) NotFound(name);
  return i;
}

const Value& Dynaset::Get(int index) const {
  CheckUsable();
  if (index < 0 || index >= FieldCount()) NotFound(std::to_string(index));
  if (edit_ != EditMode::None) return pending_[static_cast<std::size_t>(index)];
  if (!hasCur_) NoCurrent();
  if (curDeleted_) throw glf::Error("Record is deleted.", kErrRecordDeleted);
  return cur_.values[static_cast<std::size_t>(index)];
}

const Value& Dynaset::Get(const std::string& name) const {
  return Get(Index(name));
}

const FieldDef& Dynaset::Settable(int index) const {
  CheckUpdatable();
  if (index < 0 || index >= FieldCount()) NotFound(std::to_string(index));
  if (edit_ == EditMode::None)
    throw glf::Error("Update or CancelUpdate without AddNew or Edit.",
                     kErrUpdateWithoutEdit);
  return table_
      .fields[static_cast<std::size_t>(cols_[static_cast<std::size_t>(index)])];
}

void Dynaset::Set(int index, const Value& v) {
  const FieldDef& f = Settable(index);
  const auto i = static_cast<std::size_t>(index);
  pending_[i] = CoerceToField(v, f.Type, f.Size, f.AllowZeroLength, labels_[i]);
  dirty_[i] = 1;
}

void Dynaset::Set(int index, Value&& v) {
  const FieldDef& f = Settable(index);
  const auto i = static_cast<std::size_t>(index);
  pending_[i] = CoerceToField(std::move(v), f.Type, f.Size, f.AllowZeroLength,
                              labels_[i]);
  dirty_[i] = 1;
}

void Dynaset::Set(const std::string& name, const Value& v) {
  Set(Index(name), v);
}

void Dynaset::AddNew() {
  CheckUpdatable();
  pending_.assign(cols_.size(), Value());
  dirty_.assign(cols_.size(), 0);
  edit_ = EditMode::Add;
}

void Dynaset::Edit() {
  CheckUpdatable();
  if (!hasCur_) NoCurrent();
  if (curDeleted_) throw glf::Error("Record is deleted.", kErrRecordDeleted);
  pending_ = cur_.values;
  dirty_.assign(cols_.size(), 0);
  edit_ = EditMode::Edit;
}

void Dynaset::FieldsSet(const std::vector<char>& dirty,
                        const std::vector<Value>& values,
                        std::vector<int>* fields,
                        std::vector<const Value*>* given) const {
  // A field set twice, or by two output names, is written once.
  fields->clear();
  given->clear();
  for (std::size_t i = 0; i < cols_.size(); ++i) {
    if (!dirty[i]) continue;
    auto it = std::find(fields->begin(), fields->end(), cols_[i]);
    if (it != fields->end()) {
      (*given)[static_cast<std::size_t>(it - fields->begin())] = &values[i];
    } else {
      fields->push_back(cols_[i]);
      given->push_back(&values[i]);
    }
  }
}

std::string Dynaset::InsertSql(const std::vector<int>& fields,
                               std::size_t rows) const {
  if (fields.empty())
    return "INSERT OR FAIL INTO " + table_.quoted + " DEFAULT VALUES";
  std::string names, marks, values;
  for (int f : fields) {
    names += (names.empty() ? "" : ", ") +
             QuoteIdentifier(table_.fields[static_cast<std::size_t>(f)].Name);
    marks += marks.empty() ? "?" : ", ?";
  }
  for (std::size_t r = 0; r < rows; ++r)
    values += (r ? ", (" : "(") + marks + ")";
  return "INSERT OR FAIL INTO " + table_.quoted + " (" + names + ") VALUES " +
         values;
}

void Dynaset::InsertOne(const std::vector<char>& dirty,
                        const std::vector<Value>& pending) {
  std::vector<int> fields;
  std::vector<const Value*> values;
  FieldsSet(dirty, pending, &fields, &values);
  // One prepared statement per set of fields given, looked up by mask.
  // OR FAIL: a one-row insert checks every unique index before it writes
  // anything, so a failure leaves nothing behind, and SQLite then needs no
  // statement journal (a copy of every page the row touches) per insert.
  if (dirty != lastMask_ || !lastInsert_) {
    lastMask_ = dirty;
    lastInsert_ = &inserts_[std::string(dirty.begin(), dirty.end())];
  }
  Stmt*& cached = *lastInsert_;
  if (!cached) cached = &c_->Cached(InsertSql(fields, 1));
  Stmt& s = *cached;
  for (std::size_t i = 0; i < fields.size(); ++i)
    BindField(s.get(), static_cast<int>(i + 1), *values[i],
              table_.fields[static_cast<std::size_t>(fields[i])].Type);
  s.Step();
  s.Reset();
  // Only a walk that has rows still to read could meet the new row.
  if (!keysetBuilt_ && !exhausted_)
    added_.insert(sqlite3_last_insert_rowid(c_->db));
}

void Dynaset::Update() {
  CheckUpdatable();
  if (edit_ == EditMode::None)
    throw glf::Error("Update or CancelUpdate without AddNew or Edit.",
                     kErrUpdateWithoutEdit);
  if (edit_ == EditMode::Add) {
    InsertOne(dirty_, pending_);
    edit_ = EditMode::None;
    return;
  }
  std::vector<int> fields;
  std::vector<const Value*> values;
  FieldsSet(dirty_, pending_, &fields, &values);
  if (!fields.empty()) {
    std::string set;
    for (int f : fields)
      set += (set.empty() ? "" : ", ") +
             QuoteIdentifier(table_.fields[static_cast<std::size_t>(f)].Name) +
             " = ?";
    Stmt& s = c_->Cached("UPDATE " + table_.quoted + " SET " + set + " WHERE " +
                         rowid_ + " = ?");
    for (std::size_t i = 0; i < fields.size(); ++i)
      BindField(s.get(), static_cast<int>(i + 1), *values[i],
                table_.fields[static_cast<std::size_t>(fields[i])].Type);
    BindInt(s.get(), static_cast<int>(fields.size() + 1), cur_.rowid);
    s.Step();
    s.Reset();
    if (sqlite3_changes(c_->db) == 0)
      throw glf::Error("Record is deleted.", kErrRecordDeleted);
    edited_.insert(cur_.rowid);
    FetchRow(cur_.rowid, &cur_);
  }
  edit_ = EditMode::None;
}

// Rows of one multi-row INSERT. Fifty rows take most of what writing rows
// together gains (the statement's start, its cursors on the table and every
// index, opened once instead of once a row) with a statement of modest size.
constexpr std::size_t kQueuedRowsPerInsert = 50;

std::size_t Dynaset::RowsPerInsert() const {
  const int limit = sqlite3_limit(c_->db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  const std::size_t columns = std::max<std::size_t>(1, cols_.size());
  return std::min(kQueuedRowsPerInsert,
                  static_cast<std::size_t>(std::max(limit, 0)) / columns);
}

std::int64_t Dynaset::QueueNew(const Refused& refused) {
  CheckUpdatable();
  if (edit_ != EditMode::Add)
    throw glf::Error("Update or CancelUpdate without AddNew or Edit.",
                     kErrUpdateWithoutEdit);
  if (queue_.size() <= queued_) queue_.resize(queued_ + 1);
  QueuedRow& row = queue_[queued_++];
  row.dirty.swap(dirty_);
  row.values.swap(pending_);
  edit_ = EditMode::None;
  return queued_ >= std::max<std::size_t>(RowsPerInsert(), 1)
             ? WriteQueued(refused)
             : 0;
}

std::int64_t Dynaset::WriteQueued(const Refused& refused) {
  CheckUsable();
  const std::size_t n = queued_;
  queued_ = 0;  // emptied whatever happens below
  // A walk that has rows still to read must learn each new row's rowid:
  // rows are then inserted one at a time.
  const std::size_t perInsert =
      (!keysetBuilt_ && !exhausted_) ? 0 : RowsPerInsert();
  std::int64_t saved = 0;
  std::vector<int> fields;
  std::vector<const Value*> values;
  std::size_t i = 0;
  while (i < n) {
    const std::vector<char>& dirty = queue_[i].dirty;
    std::size_t run = 1;
    while (i + run < n && run < perInsert && queue_[i + run].dirty == dirty)
      ++run;
    // A row of no field set goes in alone (DEFAULT VALUES has no
    // multi-row form).
    const bool someField =
        std::find(dirty.begin(), dirty.end(), 1) != dirty.end();
    if (perInsert >= 2 && run == perInsert && someField) {
      FieldsSet(dirty, queue_[i].values, &fields, &values);
      Stmt*& cached = batchInserts_[std::string(dirty.begin(), dirty.end())];
      if (!cached) cached = &c_->Cached(InsertSql(fields, perInsert));
      sqlite3_stmt* st = cached->get();
      int param = 1;
      for (std::size_t r = i; r < i + run; ++r) {
        FieldsSet(dirty, queue_[r].values, &fields, &values);
        for (std::size_t k = 0; k < fields.size(); ++k)
          BindField(st, param++, *values[k],
                    table_.fields[static_cast<std::size_t>(fields[k])].Type);
      }
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) {
        cached->Reset();
        saved += static_cast<std::int64_t>(run);
        i += run;
        continue;
      }
      // OR FAIL: a refused row (a constraint) stops the INSERT before that
      // row is written and keeps the rows before it, which SQLite counts.
      // Any other error may have stopped it halfway through a row, and
      // SQLite may have rolled the transaction back: not known row by row.
      const int before = sqlite3_changes(c_->db);
      sqlite3_reset(st);
      if ((rc & 0xff) != SQLITE_CONSTRAINT || before < 0 ||
          static_cast<std::size_t>(before) >= run) {
        sqlite3_clear_bindings(st);
        ThrowSqlite(c_->db, rc, c_->path);
      }
      sqlite3_clear_bindings(st);
      saved += before;
      i += static_cast<std::size_t>(before);
      // The refused row goes in alone below and raises its own error.
    }
    try {
      InsertOne(queue_[i].dirty, queue_[i].values);
      ++saved;
    } catch (const glf::Error& e) {
      if (!refused(e, n - i - 1)) return saved;
    }
    ++i;
  }
  return saved;
}

void Dynaset::CancelUpdate() {
  CheckUsable();
  if (edit_ == EditMode::None)
    throw glf::Error("Update or CancelUpdate without AddNew or Edit.",
                     kErrUpdateWithoutEdit);
  edit_ = EditMode::None;
}

void Dynaset::Delete() {
  CheckUpdatable();
  edit_ = EditMode::None;
  if (!hasCur_) NoCurrent();
  if (curDeleted_) throw glf::Error("Record is deleted.", kErrRecordDeleted);
  Stmt& s =
      c_->Cached("DELETE FROM " + table_.quoted + " WHERE " + rowid_ + " = ?");
  BindInt(s.get(), 1, cur_.rowid);
  s.Step();
  s.Reset();
  if (sqlite3_changes(c_->db) == 0)
    throw glf::Error("Record is deleted.", kErrRecordDeleted);
  curDeleted_ = true;
}

void Dynaset::Close() {
  if (closed_) return;
  c_->recordsets.erase(this);
  Invalidate();
}

void Dynaset::Invalidate() {
  closed_ = true;
  inserts_.clear();
  batchInserts_.clear();
  queue_.clear();
  queued_ = 0;
  lastMask_.clear();
  lastInsert_ = nullptr;
  hasCur_ = false;
  buffer_.clear();
  buffer_.shrink_to_fit();
  filled_ = 0;
  keyset_.clear();
  keyset_.shrink_to_fit();
  edit_ = EditMode::None;
}

}  // namespace

std::unique_ptr<Recordset> MakeRecordset(std::shared_ptr<Connection> c,
                                         RecordsetSource src) {
  return std::make_unique<Dynaset>(std::move(c), std::move(src));
}

}  // namespace glf::engine::detail
