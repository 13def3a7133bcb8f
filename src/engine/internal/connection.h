// Engine internals shared by the engine's source files (not for callers):
// the open connection with its catalog cache, prepared statements, value
// binding, and the texts of SQLite failures.
//
// Catalog layout of every database file (one SQLite file, rollback journal):
//   MSysDatabase(Key TEXT PRIMARY KEY, Value TEXT)
//       ('format','16'|'32'), ('locale', text), ('magic','glfdb')
//   MSysTables(Ordinal INTEGER PRIMARY KEY, Name TEXT NOT NULL)
//   MSysFields(TableName TEXT, Ordinal INTEGER, Name TEXT, Type INTEGER,
//              Size INTEGER, Attributes INTEGER, AllowZeroLength INTEGER)
//   MSysIndexes(TableName TEXT, Ordinal INTEGER, Name TEXT, Fields TEXT,
//               IsPrimary INTEGER, IsUnique INTEGER)
//   MSysQueries(Ordinal INTEGER PRIMARY KEY, Name TEXT NOT NULL,
//               SQL TEXT NOT NULL)
// Flags are written 1 / 0 (read: nonzero = true). Ordinals count from 1.
// Each user table is a rowid table of its own name with one column per field
// in field order (Text and Memo columns COLLATE NOCASE); each index is a real
// SQLite index named "<table>.<index>" (UNIQUE when primary or unique).
// Besides them, a file may hold the engine's partial indexes of a field's
// empty values, "MSysEmpties.<table>.<field>" (empties.cpp), which have no
// catalog row.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/catalog_tables.h"
#include "engine/engine.h"
#include "engine/internal/identifiers.h"
#include "engine/internal/vfs.h"
#include "engine/sql/jetsql.h"
#include "platform/error_numbers.h"
#include "platform/filesystem.h"
#include "platform/lockfile.h"
#include "platform/names.h"
#include "platform/progress.h"

namespace glf::engine::detail {

// The catalog value that marks a file as one of ours (catalog_tables.h).
constexpr const char* kMagic = "glfdb";
static_assert(std::string_view(kMagic) == kCatalogMagic);

// Names compare by the one rule of platform/names.h.
using platform::FoldName;
using platform::NamesEqual;
// The SQLite index name of a catalog index.
std::string SqliteIndexName(const std::string& table, const std::string& index);
// The name of the engine's index of the empty values of `field` of `table`
// (empties.cpp): a reserved form that no catalog index can take.
std::string EmptiesIndexName(const std::string& table,
                             const std::string& field);
// True for a name of that form. Such an index holds only some of its
// table's rows: it never tells which rows a table has.
bool IsEmptiesIndexName(std::string_view name);
// The SQLite column declaration of a field type ("TEXT COLLATE NOCASE" ...).
std::string ColumnType(FieldType t);
// The field type that stands for a column SQLite declared otherwise (a
// table the catalog does not describe): Long, Double, Long Binary or Memo.
FieldType TypeOfDeclared(const std::string& declared);

// One parsed entry of an index field list ("+A;-B").
struct IndexColumn {
  std::string field;
  bool descending = false;
};
// Parses an index field list; raises on an empty list or an empty name.
std::vector<IndexColumn> ParseIndexFields(const std::string& fields,
                                          const std::string& indexName);

// Raises glf::Error describing the failure `rc` of an SQLite call on the
// database file `path` (the text names the file).
[[noreturn]] void ThrowSqlite(sqlite3* db, int rc, const std::string& path);
// Binding a parameter: each raises (ThrowSqlite's text, naming no file)
// when SQLite refuses the value (too long for it, no memory) or the
// statement has no such parameter, so a value is never left out in silence.
// A text or blob is copied unless `copy` is false; then it must outlive the
// statement's next reset.
void BindText(sqlite3_stmt* st, int idx, std::string_view text,
              bool copy = true);
void BindBlob(sqlite3_stmt* st, int idx, std::string_view bytes,
              bool copy = true);
void BindInt(sqlite3_stmt* st, int idx, std::int64_t v);
void BindDouble(sqlite3_stmt* st, int idx, double v);
void BindNull(sqlite3_stmt* st, int idx);
// Raises when `rc`, the result of binding a parameter of `st`, is a failure.
void CheckBind(sqlite3_stmt* st, int rc);
// The description for a unique-index violation on `table`.
std::string DuplicateText(const std::string& table, const std::string& detail);

// A prepared statement, finalized when destroyed.
class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, const std::string& sql, const std::string& path);
  ~Stmt();
  Stmt(Stmt&& o) noexcept : st_(o.st_), db_(o.db_), path_(std::move(o.path_)) {
    o.st_ = nullptr;
  }
  Stmt& operator=(Stmt&& o) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  sqlite3_stmt* get() const { return st_; }
  explicit operator bool() const { return st_ != nullptr; }
  // Steps once: true on a row, false when done; raises on failure (and
  // resets the statement).
  bool Step();
  void Reset();
  void Finalize();

 private:
  sqlite3_stmt* st_ = nullptr;
  sqlite3* db_ = nullptr;
  std::string path_;
};

// A table as the catalog knows it.
struct TableMeta {
  std::string name;
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;
  bool system = false;  // an MSys catalog table: read-only
  sql::TableShape shape;
  std::string quoted;                              // QuoteIdentifier(name)
  int FieldIndex(const std::string& field) const;  // -1 when absent
};

// A record set registered with its connection so that closing the database
// can invalidate it.
class RecordsetBase : public Recordset {
 public:
  // Finalizes the record set's statements; later use raises.
  virtual void Invalidate() = 0;
};

// One open database file.
// Page cache sizes in KiB. A connection reads with SQLite's usual cache: a
// walk through a table reads each page once, and a larger cache would only
// cost fresh memory for every page it takes in. Transactions get more.
constexpr int kReadCacheKiB = 2000;
constexpr int kTransactionCacheKiB = 8192;

struct Connection : sql::SchemaLookup {
  sqlite3* db = nullptr;
  std::string path;  // as given to the open call
  std::string file;  // the resolved file name
  FileFormat format = FileFormat::Jet32;
  std::string locale;
  bool readOnly = false;
  OpenMode mode = OpenMode::Shared;
  platform::DatabaseLock lock;
  std::vector<detail::TableMeta>
      tables;  // user tables in creation order, then MSys
  int schemaVersion = -1;
  std::set<detail::RecordsetBase*> recordsets;
  EngineState* engine = nullptr;
  int savepoints = 0;  // engine transaction levels begun on this connection
  // SQLite undid the whole transaction while a level was ending (a failed
  // rollback or commit); the levels still open were begun again and may
  // not commit as if nothing had been lost.
  bool transLost = false;
  // The page cache was raised for the engine's transactions.
  bool transactionCache = false;
  std::unordered_map<std::string, detail::Stmt> cache;

  ~Connection() override;
  bool IsOpen() const { return db != nullptr; }
  // Raises "The database '<path>' is closed." when it is.
  void CheckOpen() const;
  void CheckWritable() const;
  // Runs SQL without results; raises on failure.
  void Exec(const std::string& sql);
  // Begins one engine transaction level (a savepoint). A writable
  // connection's page cache grows to kTransactionCacheKiB at its first
  // level, so that a long transaction (a copy of whole tables) does not
  // spill to the file before it commits.
  void BeginLevel();
  // A statement prepared once per connection, reset and unbound.
  detail::Stmt& Cached(const std::string& sql);
  // Reloads the catalog when the file's schema changed since the last load.
  void RefreshCatalog();
  void LoadCatalog();
  // A table by name in any case, or nullptr.
  const detail::TableMeta* FindTableMeta(const std::string& name) const;
  const sql::TableShape* FindTable(const std::string& name) const override {
    const detail::TableMeta* t = FindTableMeta(name);
    return t ? &t->shape : nullptr;
  }
  // Closes everything: record sets, statements, the SQLite handle, the lock.
  void Close();
  // After a rollback or commit failed: undoes the whole SQLite transaction
  // (SQLite may already have done so) and begins again the engine levels
  // below the one that was ending (savepoints - 1 of them), so that later
  // writes stay covered; those levels are marked lost. Raises when the
  // transaction cannot be undone.
  void UndoAll();
  // After a statement or a step's savepoint failed: when SQLite undid the
  // whole transaction with it (as it does when an I/O error or a full disk
  // stops a statement's undo), begins the engine's levels again, marked
  // lost, so that nothing written later commits on its own. Called before
  // every statement the connection prepares or reuses, and before a level
  // ends.
  void RecoverLevels();
};

}  // namespace glf::engine::detail

namespace glf::engine {
// The engine's sources name the connection without its namespace.
using detail::Connection;
}  // namespace glf::engine

namespace glf::engine::detail {

// Value <-> SQLite.
Value ReadColumn(sqlite3_stmt* st, int col, FieldType t);
// The same into `out`, whose text storage is reused when it holds a text.
void ReadColumnInto(sqlite3_stmt* st, int col, FieldType t, Value* out);
Value ReadColumnAny(sqlite3_stmt* st, int col);
// Binds a value already converted to a field's type; a text is bound in
// place, so `v` must outlive the statement's next reset.
void BindField(sqlite3_stmt* st, int idx, const Value& v, FieldType t);
// Binds a statement parameter (dates as REAL serials, Booleans -1 / 0).
void BindParam(sqlite3_stmt* st, int idx, const Value& v);

// Opens an SQLite handle on an existing file, through the VFS over `fs`;
// raises the engine's texts.
sqlite3* OpenSqlite(const std::string& file, const std::string& shownPath,
                    bool readOnly, platform::FileSystem& fs);

// Opens an SQLite handle on `file`, made when missing, through the VFS over
// `fs`, with extended result codes. Raises "<failure> (<SQLite's
// message>)." with the number `code` (kErrSqliteBase plus SQLite's result
// code when `code` is 0).
sqlite3* CreateSqlite(const std::string& file, platform::FileSystem& fs,
                      const std::string& failure, int code = 0);

// Creates the catalog tables in an empty file (inside the caller's
// transaction).
void CreateCatalog(Connection& c, FileFormat format, const std::string& locale);
// Validates a table definition against the catalog of `c`; raises.
void ValidateTableDef(const Connection& c, const TableDef& def);
// Creates the table, its catalog rows and its indexes (caller's transaction).
void CreateTable(Connection& c, const TableDef& def);
// Creates the SQLite index of a catalog index (no catalog row).
void CreateSqliteIndex(Connection& c, const std::string& table,
                       const std::vector<FieldDef>& fields, const IndexDef& x);
// Adds an index to the catalog and creates it (caller's transaction).
void CreateIndex(Connection& c, const TableMeta& t, const IndexDef& index,
                 int ordinal);

// Reads MSysDatabase (format, locale, magic) into `c`; raises
// "Unrecognized database format '<path>'." for a file that is not one of ours
// and the damage text for an unreadable one.
void ReadDatabaseRecord(Connection& c);

// Renames a file through `fs` without ever replacing one (raises when `to`
// exists); the folder is synced. Works on a file whose lock we hold.
void RenameNoReplace(platform::FileSystem& fs, const std::string& from,
                     const std::string& to);
// Removes a file through `fs` if it is there; a failure is ignored (for
// leftovers and cleanup after another failure).
void DeleteQuietly(platform::FileSystem& fs, const std::string& path);
// Raises unless a normal file is under `file` (`shown` is the path the
// caller gave): "Could not find file '<shown>'." when nothing is there, and
// for a symbolic link (never followed) or anything else that is not a
// normal file (a folder, a fifo, a device: never opened) a text that says
// so, with the number of a file that cannot be opened.
void RequireDatabaseFile(platform::FileSystem& fs, const std::string& file,
                         const std::string& shown);

// While it lives, counts for `counter` the pages SQLite reads from the
// main file of `db`, `unitsPerPage` units each after `base` (read with
// SQLite's progress handler, every thousand steps of a statement on `db`):
// the measure of a pass over a file, which reads each page the page cache
// does not hold. Does nothing when the counter reports to nobody or the
// file is not read through the engine's VFS.
class PagesReadMeter {
 public:
  PagesReadMeter(sqlite3* db, platform::ProgressCounter& counter,
                 std::int64_t base, std::int64_t unitsPerPage = 1);
  ~PagesReadMeter();
  PagesReadMeter(const PagesReadMeter&) = delete;
  PagesReadMeter& operator=(const PagesReadMeter&) = delete;

 private:
  static int OnSteps(void* self);

  sqlite3* db_ = nullptr;
  platform::ProgressCounter& counter_;
  const std::uint64_t* bytes_ = nullptr;
  std::uint64_t start_ = 0;
  std::uint64_t pageSize_ = 4096;
  std::int64_t base_ = 0;
  std::int64_t unitsPerPage_ = 1;
};
// The pages of the main file of `db` that hold data (the page count less
// the free list), read from its header; 0 when it cannot tell.
std::int64_t PagesInUse(sqlite3* db);

// The name a database goes under while its rebuilt file takes its place.
inline constexpr const char* kAsideSuffix = ".damaged-tmp";
// Keeps the database `file` under a free name beside it ("<base>.DMG", else
// "<base>.D00" to "<base>.D99"), as a second name of the file or a synced
// copy, the folder synced; returns that path. Raises when every name is
// taken or the copy cannot be made.
std::string KeepDamagedOriginal(platform::FileSystem& fs,
                                const std::string& file);
// Replaces the database `file` with the complete file `rebuilt` (synced
// first), keeping the original with KeepDamagedOriginal; returns where it
// was kept. On failure `file` is the original and `rebuilt` is left to the
// caller.
std::string ReplaceWithRebuilt(platform::FileSystem& fs,
                               const std::string& file,
                               const std::string& rebuilt);
// Makes the catalog agree with the tables, columns and indexes of the file
// (missing format and locale records, tables, fields, indexes; tables the
// catalog does not know), inside the caller's transaction; notes each
// change in `report`.
void CheckCatalog(Connection& c, RepairReport& report);
// The engine's index of the empty values of field `f` of table `t`, as
// KeepEmptiesIndex makes it: the statement that creates it, its condition,
// and whether that condition holds for a zero-length text besides Null.
// None where the field can have no such index (a name that holds ']', a
// condition that does not render without a bound value).
struct EmptiesIndexText {
  std::string create, where;
  bool zeroLength = false;
};
std::optional<EmptiesIndexText> RenderEmptiesIndex(Connection& c,
                                                   const TableMeta& t,
                                                   const FieldDef& f);

// The proof of a healthy file's indexes (index_check.cpp): each index is
// proven against its table's rows (the same entries, in the index's order,
// no unique key repeated), and each one that differs or cannot be proven is
// rebuilt with REINDEX.
// The work is cut into pieces (one pass over a table's rows for all its
// indexes; one pass over each index) that connections to the same file may
// take in any order, two at once, so that a second processor shares it
// evenly whatever the sizes of the tables.
class IndexProof {
 public:
  // Lists the file's tables and their indexes (the schema only; raises on
  // damage).
  explicit IndexProof(Connection& c);
  ~IndexProof();
  IndexProof(const IndexProof&) = delete;
  IndexProof& operator=(const IndexProof&) = delete;
  std::size_t Pieces() const;
  // Reads piece `i` through `c`, a connection to the same file. Only reads;
  // distinct pieces may run at once on distinct connections. Raises on
  // damage.
  void Run(Connection& c, std::size_t i);
  // Once every piece has run: the names to rebuild (an index's, or the
  // table's for all of its indexes), table by table in the file's order.
  std::vector<std::string> Rebuild() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
// REINDEX of each name, inside the caller's transaction; raises as REINDEX
// does (a repeated unique key) and on damage.
void RebuildIndexes(Connection& c, const std::vector<std::string>& names);

// Record sets.
struct RecordsetSource {
  const TableMeta* table = nullptr;
  std::vector<int> columns;
  std::vector<std::string> columnNames;
  std::string where;
  std::vector<Value> params;
  std::vector<sql::OrderTerm> order;
  bool updatable = false;
};
std::unique_ptr<Recordset> MakeRecordset(std::shared_ptr<Connection> c,
                                         RecordsetSource src);
// The read-only record set of a summary plan (summary.cpp).
std::unique_ptr<Recordset> MakeSummaryRecordset(std::shared_ptr<Connection> c,
                                                const sql::SelectPlan& plan);

// Applies an INSERT / UPDATE / DELETE plan with the field rules; returns the
// rows affected.
std::int64_t ApplyModify(Connection& c, const sql::ModifyPlan& plan);

// A savepoint on one connection, rolled back unless released.
class Savepoint {
 public:
  explicit Savepoint(Connection& c);
  ~Savepoint();
  void Release();

 private:
  Connection& c_;
  bool done_ = false;
};

// The catalogs one engine has read, by file, so that opening a file again
// need not read its catalog tables again. An open takes a copy of the
// catalog it read before only when the file's stamp (vfs.h: the file, its
// size and times, its change counter and schema cookie) is what it was
// then: every commit, by SQLite in any process, changes the counter, and
// any other write changes the file's status time. A catalog is kept only
// when that time was settled (a few seconds past) at the reading, so that
// a later write cannot share its time stamp. A few files are kept, the
// most recently opened.
class CatalogCache {
 public:
  // Fills `c.tables` and `c.schemaVersion`, from the cache or from the
  // file. `c` must be inside a read transaction on its file.
  void Load(Connection& c);

 private:
  struct Entry {
    std::string file;
    DatabaseStamp stamp;
    std::vector<TableMeta> tables;
    int schemaVersion = -1;
  };
  std::vector<Entry> entries_;  // least recently opened first
};

}  // namespace glf::engine::detail
