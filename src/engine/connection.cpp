// One open database file: the SQLite handle, prepared statements, the texts
// of SQLite failures, and the conversion of values to and from columns.
#include "engine/internal/connection.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/internal/vfs.h"

namespace glf::engine::detail {

// Joins a table and index name with a dot, so ("Customer", "PrimaryKey") gives
// "Customer.PrimaryKey".
std::string SqliteIndexName(const std::string& table,
                            const std::string& index) {
  return table + "." + index;
}

// Builds the duplicate-value message; a non-empty detail goes in parentheses before the closing
// period, and an empty one adds nothing.
std::string DuplicateText(const std::string& table, const std::string& detail) {
  std::string s =
      "The changes you requested to the table '" + table +
      "' were not successful because they would create duplicate values in "
      "the index, primary key, or relationship";
  if (!detail.empty()) s += " (" + detail + ")";
  return s + ".";
}

// Always throws. The low byte of rc picks the case, and the extended code from the handle tells
// the subcases apart. With a null handle, both the extended code and the text come from rc alone.
void ThrowSqlite(sqlite3* db, int rc, const std::string& path) {
  int ext = db ? sqlite3_extended_errcode(db) : rc;
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // A failure inside one of the translator's functions:
  // "glf:<error number>:<description>".
  if ((rc & 0xff) == SQLITE_ERROR && msg.rfind("glf:", 0) == 0) {
    // The number is parsed from just after the four-character prefix, and it counts only when a
    // colon follows its digits: "glf:12:Bad name" throws Error("Bad name", 12). Any other shape
    // falls through to the general mapping below.
    int code = 0;
    const auto r =
        std::from_chars(msg.data() + 4, msg.data() + msg.size(), code);
    if (r.ec == std::errc() && *r.ptr == ':')
      throw glf::Error(std::string(r.ptr + 1), static_cast<ErrorNumber>(code));
  }
  // Masking with 0xff drops the extended bits and leaves the primary result code.
  switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
      // Trace: "UNIQUE constraint failed: Customer.CustID, Customer.Name" gives cols
      // "Customer.CustID, Customer.Name", table "Customer" and fields "CustID, Name", so the
      // message ends "(field CustID, Name).". With no colon, cols, table and fields are all empty,
      // and the message has no detail.
      if (ext == SQLITE_CONSTRAINT_UNIQUE ||
          ext == SQLITE_CONSTRAINT_PRIMARYKEY) {
        // "UNIQUE constraint failed: Customer.CustID, Customer.Name"
        std::string cols =
            msg.substr(msg.find(':') == std::string::npos ? msg.size()
                                                          : msg.find(':') + 2);
        std::string table = cols.substr(0, cols.find('.'));
        std::string fields;
        // Splits cols on ", " and strips each part's "Table." prefix. A part without a dot is kept
        // whole.
        for (std::size_t p = 0; p < cols.size();) {
          std::size_t comma = cols.find(", ", p);
          std::string one = cols.substr(
              p, comma == std::string::npos ? std::string::npos : comma - p);
          std::size_t dot = one.find('.');
          if (!fields.empty()) fields += ", ";
          fields += dot == std::string::npos ? one : one.substr(dot + 1);
          if (comma == std::string::npos) break;
          p = comma + 2;
        }
        throw glf::Error(
            DuplicateText(table, fields.empty() ? "" : "field " + fields),
            kErrDuplicateKey);
      }
      // Every other constraint code lands here with SQLite's own text.
      throw glf::Error("The change to '" + path +
                           "' breaks a rule of the table: " + msg + ".",
                       kErrRuleBroken);
    case SQLITE_CORRUPT:
      throw glf::Error("The database '" + path +
                           "' is damaged and needs repair (" + msg + ").",
                       kErrDamaged);
    case SQLITE_NOTADB:
      throw glf::Error("Unrecognized database format '" + path + "'.",
                       kErrNotADatabase);
    // For handles from OpenSqlite, this is reached only after its 3000 ms busy timeout has run
    // out.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      throw glf::Error("The database '" + path +
                           "' is locked by another user; try again later.",
                       kErrLocked);
    case SQLITE_READONLY:
      // A change that was cut off (its journal is beside the file) must be
      // rolled back before anything reads the file, and that needs write
      // access; this connection has none.
      if (ext == SQLITE_READONLY_ROLLBACK)
        throw glf::Error("The database '" + path +
                             "' needs recovery: an interrupted change must be "
                             "rolled back, but the database or its folder is "
                             "read-only.",
                         kErrReadOnly);
      throw glf::Error(
          "Cannot update '" + path + "': the database or object is read-only.",
          kErrReadOnly);
    case SQLITE_FULL:
      throw glf::Error("The disk is full: '" + path + "' cannot grow.",
                       kErrDiskFull);
    case SQLITE_IOERR:
      throw glf::Error("Disk or network error on '" + path + "' (" + msg + ").",
                       kErrDiskIo);
    case SQLITE_CANTOPEN:
      throw glf::Error("Could not open '" + path + "' (" + msg + ").",
                       kErrCannotOpen);
    case SQLITE_NOMEM:
      throw glf::Error("Out of memory while working on '" + path + "'.",
                       kErrOutOfMemory);
    // Unmapped codes become kErrSqliteBase plus the primary code. SQLITE_ERROR without the "glf:"
    // prefix gives kErrSqliteBase + 1.
    default:
      throw glf::Error(msg + " ('" + path + "').",
                       static_cast<ErrorNumber>(kErrSqliteBase + (rc & 0xff)));
  }
}

// ---- Stmt ----------------------------------------------------------------

Stmt::Stmt(sqlite3* db, const std::string& sql, const std::string& path)
    : db_(db), path_(path) {
  // The persistent hint suits statements that Connection::Cached keeps for reuse. On failure the
  // handle is finalized and cleared before ThrowSqlite throws.
  int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &st_, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st_);
    st_ = nullptr;
    ThrowSqlite(db, rc, path);
  }
}

Stmt::~Stmt() { Finalize(); }

// Finalizes its own statement first, then takes the other's. The source is left with a null
// statement, so its destructor does nothing.
Stmt& Stmt::operator=(Stmt&& o) noexcept {
  if (this != &o) {
    Finalize();
    st_ = o.st_;
    db_ = o.db_;
    path_ = std::move(o.path_);
    o.st_ = nullptr;
  }
  return *this;
}

// Returns true for a row and false when done. Any other code resets the statement, so it can run
// again, and then throws through ThrowSqlite.
bool Stmt::Step() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(st_);
  ThrowSqlite(db_, rc, path_);
}

// Also clears the bindings, so a reused cached statement starts with every parameter NULL. That
// drops any static text pointer that BindField bound.
void Stmt::Reset() {
  if (st_) {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
}

// Can be called repeatedly; after the first call it does nothing.
void Stmt::Finalize() {
  if (st_) sqlite3_finalize(st_);
  st_ = nullptr;
}

// ---- Values --------------------------------------------------------------

// The readers take the column's value once and read it through the value
// calls: each column call looks the column up again. The value is read at
// once, on the connection's own thread, before the statement moves on.
Value ReadColumnAny(sqlite3_stmt* st, int col) {
  // The storage class picks the kind of value; the default case covers BLOB. An empty blob gives
  // an empty binary value.
  sqlite3_value* v = sqlite3_column_value(st, col);
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return Value();
    case SQLITE_INTEGER:
      return Value(static_cast<long long>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
      return Value(sqlite3_value_double(v));
    // The text is taken by its byte count, so bytes after an embedded NUL are kept.
    case SQLITE_TEXT: {
      const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return Value(
          std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
    default: {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
      int n = sqlite3_value_bytes(v);
      return Value::Binary(std::vector<std::uint8_t>(p, p + n));
    }
  }
}

// NULL always gives a null value. Otherwise the declared field type converts the stored value when
// its storage class fits, and a mismatch falls to ReadColumnAny below, which keeps the stored
// kind.
void ReadColumnInto(sqlite3_stmt* st, int col, FieldType t, Value* out) {
  sqlite3_value* v = sqlite3_column_value(st, col);
  int storage = sqlite3_value_type(v);
  if (storage == SQLITE_NULL) {
    *out = Value();
    return;
  }
  bool numeric = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
  switch (t) {
    case FieldType::Boolean:
      // Any nonzero number is true, whether it is -1, 1 or 0.5.
      if (numeric) {
        *out = Value(sqlite3_value_double(v) != 0);
        return;
      }
      break;
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
      if (storage == SQLITE_INTEGER) {
        *out = Value(static_cast<long long>(sqlite3_value_int64(v)));
        return;
      }
      // A float in an integer field is rounded by nearbyint, which uses the default
      // round-half-even mode: 2.5 reads as 2 and 3.5 as 4.
      if (storage == SQLITE_FLOAT) {
        *out = Value(
            static_cast<long long>(std::nearbyint(sqlite3_value_double(v))));
        return;
      }
      break;
    case FieldType::Currency:
      // Currency is stored as a double of whole units and read as ten-thousandths: 12.3456 becomes
      // 123456 units.
      if (numeric) {
        *out = Value::CurrencyUnits(
            std::llround(sqlite3_value_double(v) * 10000.0));
        return;
      }
      break;
    case FieldType::Single:
      // The value is narrowed to float precision before ShortestSingle, which matches how
      // BindField stores Single.
      if (numeric) {
        *out =
            Value(ShortestSingle(static_cast<float>(sqlite3_value_double(v))));
        return;
      }
      break;
    case FieldType::Double:
      if (numeric) {
        *out = Value(sqlite3_value_double(v));
        return;
      }
      break;
    case FieldType::DateTime:
      if (numeric) {
        *out = Value::Date(sqlite3_value_double(v));
        return;
      }
      break;
    case FieldType::Text:
    case FieldType::Memo:
      // Any storage except BLOB is read as text, so SQLite renders a stored integer 42 as "42".
      if (storage != SQLITE_BLOB) {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        out->AssignText(std::string_view(
            p, static_cast<std::size_t>(sqlite3_value_bytes(v))));
        return;
      }
      break;
    case FieldType::LongBinary:
      break;
  }
  *out = ReadColumnAny(st, col);
}

Value ReadColumn(sqlite3_stmt* st, int col, FieldType t) {
  Value v;
  ReadColumnInto(st, col, t, &v);
  return v;
}

// The message names the main file as SQLite knows it, or nothing, rather than the path the user
// gave.
void CheckBind(sqlite3_stmt* st, int rc) {
  if (rc == SQLITE_OK) return;
  sqlite3* db = sqlite3_db_handle(st);
  const char* file = sqlite3_db_filename(db, "main");
  ThrowSqlite(db, rc, file ? file : "");
}

// With copy false, SQLite keeps only the pointer, so the caller must keep the bytes alive until
// the statement is reset or rebound.
void BindText(sqlite3_stmt* st, int idx, std::string_view text, bool copy) {
  CheckBind(st, sqlite3_bind_text64(st, idx, text.data(), text.size(),
                                    copy ? SQLITE_TRANSIENT : SQLITE_STATIC,
                                    SQLITE_UTF8));
}

void BindBlob(sqlite3_stmt* st, int idx, std::string_view bytes, bool copy) {
  CheckBind(st, sqlite3_bind_blob64(st, idx, bytes.data(), bytes.size(),
                                    copy ? SQLITE_TRANSIENT : SQLITE_STATIC));
}

void BindInt(sqlite3_stmt* st, int idx, std::int64_t v) {
  CheckBind(st, sqlite3_bind_int64(st, idx, v));
}

void BindDouble(sqlite3_stmt* st, int idx, double v) {
  CheckBind(st, sqlite3_bind_double(st, idx, v));
}

void BindNull(sqlite3_stmt* st, int idx) {
  CheckBind(st, sqlite3_bind_null(st, idx));
}

// Booleans are stored as -1 or 0, currency is stored through AsDouble, and dates as their double
// value.
void BindParam(sqlite3_stmt* st, int idx, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      BindNull(st, idx);
      break;
    case Value::Kind::Boolean:
      BindInt(st, idx, v.AsBool() ? -1 : 0);
      break;
    case Value::Kind::Integer:
      BindInt(st, idx, v.AsInt());
      break;
    case Value::Kind::Double:
    case Value::Kind::Currency:
    case Value::Kind::Date:
      BindDouble(st, idx,
                 v.kind() == Value::Kind::Date ? v.AsDate() : v.AsDouble());
      break;
    case Value::Kind::Text:
      BindText(st, idx, *v.IfText());
      break;
    case Value::Kind::Binary: {
      const auto& b = v.AsBinary();
      BindBlob(
          st, idx,
          std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
      break;
    }
  }
}

// Text is bound without a copy. A Single is rounded to float first, so the stored value matches
// what ReadColumnInto returns. Currency units are scaled down: 123456 is stored as 12.3456.
void BindField(sqlite3_stmt* st, int idx, const Value& v, FieldType t) {
  if (const std::string* s = v.IfText()) {
    // The caller keeps the value alive until the statement is reset.
    BindText(st, idx, *s, false);
    return;
  }
  if (t == FieldType::Single && v.kind() == Value::Kind::Double) {
    BindDouble(st, idx, static_cast<double>(static_cast<float>(v.AsDouble())));
    return;
  }
  if (t == FieldType::Currency && v.kind() == Value::Kind::Currency) {
    BindDouble(st, idx, static_cast<double>(v.AsCurrencyUnits()) / 10000.0);
    return;
  }
  BindParam(st, idx, v);
}

// ---- Connection ----------------------------------------------------------

sqlite3* OpenSqlite(const std::string& file, const std::string& shownPath,
                    bool readOnly, platform::FileSystem& fs) {
  // NOMUTEX fits a connection used on one thread. The file is reached through the VFS built for
  // fs. On failure the handle, which SQLite may allocate even then, is closed before throwing.
  sqlite3* db = nullptr;
  int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
              SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, VfsName(fs));
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw glf::Error("Could not open '" + shownPath + "' (" + msg + ").",
                     kErrCannotOpen);
  }
  // Extended codes let ThrowSqlite tell unique and primary-key failures, and a read-only rollback,
  // apart from the rest.
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 3000);
  try {
    sql::RegisterFunctions(db);
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  return db;
}

// Creates the file if it is missing. Unlike OpenSqlite, it sets no busy timeout and registers no
// functions. A zero code falls back to kErrSqliteBase plus the primary code.
sqlite3* CreateSqlite(const std::string& file, platform::FileSystem& fs,
                      const std::string& failure, int code) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      file.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
      VfsName(fs));
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw glf::Error(
        failure + " (" + msg + ").",
        static_cast<ErrorNumber>(code ? code : kErrSqliteBase + (rc & 0xff)));
  }
  sqlite3_extended_result_codes(db, 1);
  return db;
}

}  // namespace glf::engine::detail

namespace glf::engine {
using namespace detail;

// Wraps the name in double quotes and doubles each quote inside, so a"b becomes "a""b".
std::string QuoteIdentifier(std::string_view name) {
  std::string r = "\"";
  for (char ch : name) {
    if (ch == '"') r += '"';
    r += ch;
  }
  return r + "\"";
}

Connection::~Connection() { Close(); }

void Connection::CheckOpen() const {
  if (!db)
    throw glf::Error("The database '" + path + "' is closed.",
                     kErrObjectClosed);
}

void Connection::CheckWritable() const {
  CheckOpen();
  if (readOnly)
    throw glf::Error(
        "Cannot update '" + path + "': the database or object is read-only.",
        kErrReadOnly);
}

void Connection::Exec(const std::string& sql) {
  CheckOpen();
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  sqlite3_free(err);
  if (rc != SQLITE_OK) ThrowSqlite(db, rc, path);
}

// The larger cache is set once per writable connection. Each level is a named glf_trans savepoint
// stacked on the ones before, and savepoints counts how deep they go.
void Connection::BeginLevel() {
  if (!readOnly && !transactionCache) {
    Exec("PRAGMA cache_size=-" + std::to_string(kTransactionCacheKiB));
    transactionCache = true;
  }
  Exec("SAVEPOINT glf_trans");
  ++savepoints;
}

// RecoverLevels runs first, so that levels SQLite dropped are reopened before the statement runs.
// Statements are keyed by their exact SQL text, and the reset clears earlier bindings.
Stmt& Connection::Cached(const std::string& sql) {
  CheckOpen();
  RecoverLevels();
  auto it = cache.find(sql);
  if (it == cache.end()) it = cache.emplace(sql, Stmt(db, sql, path)).first;
  it->second.Reset();
  return it->second;
}

const TableMeta* Connection::FindTableMeta(const std::string& name) const {
  for (const auto& t : tables)
    if (NamesEqual(t.name, name)) return &t;
  return nullptr;
}

// The set is swapped out before the loop, so the member is already empty while each recordset is
// invalidated. A second call finds a null handle and just resets the counters.
void Connection::Close() {
  std::set<RecordsetBase*> open;
  open.swap(recordsets);
  for (RecordsetBase* r : open) r->Invalidate();
  cache.clear();
  if (db) {
    sqlite3_close_v2(db);
    db = nullptr;
  }
  lock.Release();
  savepoints = 0;
  transLost = false;
}

// Rolls back the whole transaction and throws if SQLite is still in one. It then reopens one
// glf_trans fewer than the depth: a depth of 3 reopens two and sets transLost, while a depth of 1
// reopens none.
void Connection::UndoAll() {
  if (!sqlite3_get_autocommit(db))
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  if (!sqlite3_get_autocommit(db))
    throw glf::Error("The transaction on '" + path +
                     "' could not be rolled back.");
  for (int i = 1; i < savepoints; ++i) Exec("SAVEPOINT glf_trans");
  transLost = savepoints > 1;
}

// When the depth says levels are open but SQLite is in autocommit, it reopens every level and sets
// transLost. A depth of 2 reopens two glf_trans savepoints.
void Connection::RecoverLevels() {
  if (savepoints == 0 || !db || !sqlite3_get_autocommit(db)) return;
  for (int i = 0; i < savepoints; ++i) Exec("SAVEPOINT glf_trans");
  transLost = true;
}

}  // namespace glf::engine

namespace glf::engine::detail {

// Returns the first field that matches the name, or -1 when none does.
int TableMeta::FieldIndex(const std::string& field) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (NamesEqual(fields[i].Name, field)) return static_cast<int>(i);
  return -1;
}

// Opens a glf_step savepoint nested inside any glf_trans levels. The destructor undoes the step
// unless Release ran first.
Savepoint::Savepoint(Connection& c) : c_(c) { c_.Exec("SAVEPOINT glf_step"); }

Savepoint::~Savepoint() {
  if (done_ || !c_.db) return;
  // Undoes the step's changes and then drops its savepoint, both in one exec.
  if (sqlite3_exec(c_.db, "ROLLBACK TO glf_step; RELEASE glf_step", nullptr,
                   nullptr, nullptr) == SQLITE_OK)
    return;
  // SQLite undoes the whole transaction when a savepoint cannot be rolled
  // back; when there was none but this step's, nothing of it stays either.
  try {
    // If undoing the step failed, it ends whatever transaction is left, and RecoverLevels reopens
    // the outer levels that the depth still counts.
    if (!sqlite3_get_autocommit(c_.db))
      sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
    c_.RecoverLevels();
  } catch (const glf::Error&) {
    // The failure that unwound the step is the one the caller hears of.
  }
}

// If RELEASE throws, done_ stays false, so the destructor still rolls the step back.
void Savepoint::Release() {
  c_.Exec("RELEASE glf_step");
  done_ = true;
}

}  // namespace glf::engine::detail
