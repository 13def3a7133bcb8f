// The database engine: databases as single SQLite files with our own catalog,
// opened through an engine object, read and written through record sets.
//
// Object model (names as the maintenance routines use them):
//   DBEngine   open / create / repair / compact databases, one transaction
//              over every open database, release of idle locks;
//   Database   record sets on SQL, table or stored-query names, table
//              definitions (TableDefs, Append), stored queries (QueryDefs),
//              ListTables, Version, Close;
//   Recordset  dynaset walk (Eof/Bof, MoveFirst/MoveNext/MoveLast), fields by
//              name or position, AddNew / Edit / Update / Delete, Close;
//   DataControl (datacontrol.h) a connection bound to a database name and a
//              record source, opened by Refresh.
// Every failure raises glf::Error with a description a shop user can act on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"
#include "platform/error.h"
#include "platform/progress.h"

namespace glf::platform {
class DatabaseLock;
class FileSystem;
}  // namespace glf::platform

namespace glf::engine {

class Database;
class Recordset;
class RowAppender;

namespace detail {
struct Connection;   // one open database file (the engine's own)
struct EngineState;  // the databases an engine has open (the engine's own)
}  // namespace detail

// ---- Definitions ---------------------------------------------------------

struct FieldDef {
  std::string Name;
  FieldType Type = FieldType::Text;
  int Size = 0;        // characters for Text; informational otherwise
  int Attributes = 0;  // kFixedField / kVariableField
  bool AllowZeroLength = false;
};

struct IndexDef {
  std::string Name;
  // "+CustID;-AutoYear": sign (+ ascending, - descending) and field name per
  // entry, joined by ';'. A name without sign is ascending.
  std::string Fields;
  bool Primary = false;  // a primary index is unique
  bool Unique = false;
};

// A small ordered collection with Append, as the definition objects have.
template <typename T>
class Collection {
 public:
  void Append(T item) { items_.push_back(std::move(item)); }
  std::size_t Count() const { return items_.size(); }
  const T& operator[](std::size_t i) const { return items_.at(i); }
  T& operator[](std::size_t i) { return items_.at(i); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<T> items_;
};

struct TableDef {
  std::string Name;
  Collection<FieldDef> Fields;
  Collection<IndexDef> Indexes;
};

struct QueryDef {
  std::string Name;
  std::string SQL;
};

// One entry of Database::ListTables.
struct TableListEntry {
  std::string Name;
  int TableType = 0;  // 1 table, 5 stored query
};
constexpr int kTableTypeTable = 1;
constexpr int kTableTypeQuery = 5;

// True when `table` is a name of the engine's own catalog tables (MSysTables,
// MSysFields ...): one that begins with "MSys" in any case, since names
// compare without regard to case and no other letter folds to these four.
// A user table never takes such a name (AppendTableDef refuses it).
bool IsCatalogTableName(std::string_view table);

// ---- Engine --------------------------------------------------------------

enum class FileFormat { Jet16, Jet32 };
constexpr int kFormatOption16 = 16;  // CreateDatabase option: 16-bit format
constexpr int kFormatOption32 = 32;  // the default

constexpr const char* kLocaleGeneral = ";LANGID=0x0409;CP=1252;COUNTRY=0";

enum class OpenMode { Shared, Exclusive };

// What a repair did, for logs and the engine's command-line tool.
struct RepairReport {
  struct TableCount {
    std::string Table;
    std::int64_t Saved = 0;
    std::int64_t SetAside = 0;
    std::int64_t Lost = 0;
    // Rows were lost on pages destroyed whole as well, and no index tells
    // how many: Lost counts only the others ("an unknown number" more).
    bool LostUnknown = false;
  };
  bool Salvaged = false;  // the file was rebuilt from what could be read
  // Where the damaged original was kept when the file was rebuilt
  // ("<folder>/gearloft.DMG"); empty otherwise.
  std::string DamagedCopy;
  std::vector<TableCount> Tables;
  std::vector<std::string> Notes;  // catalog corrections and the like
};

class DBEngine {
 public:
  // An engine whose file work goes through the machine's file system.
  DBEngine();
  // An engine whose file work (SQLite's reads, writes, syncs and locks, and
  // the renames, deletes and syncs of repair and compaction) goes through
  // `fs`, which must outlive the engine and every database it opens.
  explicit DBEngine(platform::FileSystem& fs);
  ~DBEngine();
  DBEngine(const DBEngine&) = delete;
  DBEngine& operator=(const DBEngine&) = delete;

  // Opens a database. Raises "Could not find file '<path>'." when missing,
  // "The database '<path>' is opened exclusively by another user." / "... is
  // in use ..." when a lock conflicts, "Unrecognized database format
  // '<path>'." when the file is not one of ours, "The database '<path>' is
  // damaged and needs repair (...)." when SQLite meets damage.
  // A file or folder this process may not write is opened read-only (record
  // sets not updatable, writes raise "... read-only."); in a read-only folder
  // a shared open works without a lock file and an exclusive open raises.
  // A database opened while a transaction is under way joins it.
  std::shared_ptr<Database> OpenDatabase(const std::string& path,
                                         OpenMode mode = OpenMode::Shared,
                                         bool readOnly = false);
  // Opens a database the caller already holds exclusively (`held`, a
  // platform::DatabaseLock taken on `path` in Exclusive mode) and goes on
  // holding after the database closes, so that nobody can write to it
  // between this reading and what the caller does next (a conversion's
  // swap). The open is exclusive; raises "The database '<path>' is not held
  // exclusively by this process." when `held` is not that lock, otherwise
  // as OpenDatabase.
  std::shared_ptr<Database> OpenDatabase(const std::string& path,
                                         const platform::DatabaseLock& held,
                                         bool readOnly = false);

  // Creates and opens a new, empty database with the locale text and the
  // format option (kFormatOption16, otherwise 32-bit). Raises when the file
  // exists ("Database '<path>' already exists.") or cannot be made (then no
  // file is left).
  std::shared_ptr<Database> CreateDatabase(const std::string& path,
                                           const std::string& locale,
                                           int options = 0);

  // Repairs a database file in place; needs the file free of every
  // connection (else raises the lock's "in use" text). A healthy file gets
  // its indexes proven against their rows (rebuilt where they differ) and
  // its catalog checked against its tables (Notes
  // say what was mended; Tables give the rows). A damaged one is rebuilt
  // from every row that can be read (Salvaged; rows breaking a unique index
  // go to MSysSalvaged and count as SetAside); what SQLite cannot read
  // through goes to the page-level SalvageDatabase (salvage.h). A file that
  // is not a database, or an SQLite file without our catalog, stays as it is
  // and the call raises "Unrecognized database format '<path>'.".
  // `progress`, when given, hears how far the work is: the pages of the
  // file read by a repair that copies it, the pages of a salvage's passes
  // (salvage.h); a healthy file's repair (a check and the proof in place)
  // reports nothing. With a second processor, the check of a healthy file
  // reads through a second, read-only connection on a thread of its own,
  // joined before the call returns.
  RepairReport RepairDatabase(const std::string& path,
                              const platform::ProgressFn& progress = {});

  // SQLite's full integrity check of the database file at `path`, read
  // through the engine's file system while holding the database shared (so
  // that no repair or compaction runs meanwhile); the problems it reports,
  // none for a sound file. Raises "Could not find file '<path>'." when
  // missing and the lock's text when someone holds it exclusively.
  std::vector<std::string> CheckIntegrity(const std::string& path);

  // Compacts `src` (free of connections) into the new file `dst` (must not
  // exist), keeping the format and the locale. The copy is verified and
  // synced before the call returns; on failure `src` is untouched and no
  // `dst` is left behind. A disk that fills raises "The disk is full: there
  // is no room for the compacted copy of '<src>'.".
  // `progress`, when given, hears how far the work is: the pages of `src`
  // the copy reads, of those it holds in use.
  void CompactDatabase(const std::string& src, const std::string& dst,
                       const platform::ProgressFn& progress = {});
  // The same for a caller that already holds `src` exclusively (`held`, a
  // platform::DatabaseLock taken on `src` in Exclusive mode) and keeps holding
  // it after the call, so that no connection can write to `src` between the
  // copy and the moment the caller has put `dst` in its place. Raises "The
  // database '<src>' is not held exclusively by this process." when `held`
  // is not that lock.
  void CompactDatabase(const std::string& src, const std::string& dst,
                       const platform::DatabaseLock& held,
                       const platform::ProgressFn& progress = {});

  // One transaction covering the writes to every database this engine has
  // open (and those opened before CommitTrans); nests. CommitTrans /
  // Rollback without BeginTrans raise "Commit or Rollback without
  // BeginTrans.". Closing a database inside a transaction drops its pending
  // changes. A commit that fails on one database rolls that one back and
  // raises after the others are committed.
  void BeginTrans();
  void CommitTrans();
  void Rollback();
  bool InTransaction() const;

  // Releases idle read locks (lets SQLite drop shared locks of finished
  // statements). Cheap; called from the pause loop.
  void Idle();

  platform::FileSystem& fileSystem() const;

 private:
  // CompactDatabase's work; `held` is the caller's lock on `src`, or null.
  void Compact(const std::string& src, const std::string& dst,
               const platform::DatabaseLock* held,
               const platform::ProgressFn& progress);

  std::unique_ptr<detail::EngineState> state_;
};

// ---- Database ------------------------------------------------------------

enum class RecordsetType { Dynaset, Snapshot, Table };

class Database {
 public:
  ~Database();

  // The path it was opened by.
  const std::string& Name() const;
  FileFormat Format() const;
  // "2.0" for the 16-bit format, "3.0" for the 32-bit format.
  std::string Version() const;
  std::string Locale() const;
  bool IsOpen() const;

  // Opens a record set on a SELECT text, a table name or a stored query's
  // name. `params` bind the '?' placeholders of a SELECT text in order.
  // Updatable (AddNew / Edit / Delete) when it reads one table, unless
  // `type` is Snapshot or the database is read-only.
  std::unique_ptr<Recordset> OpenRecordset(
      const std::string& source, RecordsetType type = RecordsetType::Dynaset,
      const std::vector<Value>& params = {});

  // Opens a record set on every field of the table named `table` (any
  // case, system tables included). The name is only ever an identifier:
  // never read as SQL or as a stored query's name. Raises "Could not find
  // the table '<table>' ..." when there is no such table.
  std::unique_ptr<Recordset> OpenTable(
      const std::string& table, RecordsetType type = RecordsetType::Dynaset);
  // The number of rows of the table named `table` (any case, system tables
  // included), counted without reading them into record sets; the name is
  // only ever an identifier. Raises as OpenTable when there is no such
  // table, and the engine's damage text when the table cannot be read
  // through.
  std::int64_t RowCount(const std::string& table);

  // Keeps up to `kib` KiB of the file's pages in memory (never less than
  // the 8 MiB of the engine's transactions), until the database closes. A
  // loader that adds many rows to indexed tables in one transaction
  // (AppendRows) then writes each index page once, at the commit, instead of
  // spilling it to the file again and again. How much memory that may take is
  // the caller's choice.
  void SetCacheSize(std::int64_t kib);

  // Adds many rows to the table named `table` (any case) at the cost of one
  // prepared insert each (see RowAppender). Raises "Could not find the
  // table '<table>' ..." when there is no such table and the read-only text
  // for a system table or a read-only database.
  std::unique_ptr<RowAppender> AppendRows(const std::string& table);

  // Runs an INSERT, UPDATE or DELETE text with the field rules of the
  // tables; returns the rows affected.
  std::int64_t Execute(const std::string& sql,
                       const std::vector<Value>& params = {});

  // Table definitions in creation order (system tables left out).
  std::vector<TableDef> TableDefs() const;
  // The definition of one table (any case); raises when missing.
  TableDef GetTableDef(const std::string& name) const;
  // Creates a table with its fields and indexes. Raises when the name is
  // taken, a field or index is invalid, or the table has no field.
  void AppendTableDef(const TableDef& def);
  // Adds an index to an existing table (raises when data breaks a primary).
  void AppendIndex(const std::string& table, const IndexDef& index);

  // Keeps the engine's hidden index of the records of `table` whose
  // `field` is empty (EmptyCondition), so that a record set that selects
  // them by that condition reads only them, whatever the table's size.
  // For healthy data the index is empty. It is the engine's storage, not
  // the database's structure: it is in no catalog, TableDefs or list; a
  // compaction keeps it; a repair that rebuilds the file from its catalog
  // (a damaged file) leaves it out, and the next call makes it again.
  // Returns true when the index is there (made now with one pass over the
  // table, or already there: then the call only looks it up); false when
  // it cannot be kept: no such table or field (a catalog table included),
  // a read-only database, a name with ']'. Raises the engine's error when
  // the index cannot be written (the file locked by another writer, a full
  // disk); nothing is left half made.
  bool KeepEmptiesIndex(const std::string& table, const std::string& field);

  // Stored queries.
  std::vector<QueryDef> QueryDefs() const;
  // Raises "Item not found in this collection." when there is no such query.
  QueryDef OpenQueryDef(const std::string& name) const;
  // Stores a new query at once; raises when the name is taken (by a table or
  // a query) or the SQL text does not parse.
  QueryDef CreateQueryDef(const std::string& name, const std::string& sql);
  void DeleteQueryDef(const std::string& name);

  // The groups of the corrections' change ledger committed to this file,
  // kept in the catalog table MSysLedger (made when first needed). A mark
  // is written inside whatever transaction is open, so a group's changes
  // and its mark are committed together or not at all. MarkLedgerGroup
  // raises the engine's error (a read-only database, a mark already
  // there); LedgerGroups gives none for a file without the table;
  // ClearLedgerGroups removes every mark (nothing without the table).
  void MarkLedgerGroup(const std::string& id);
  std::vector<std::string> LedgerGroups() const;
  void ClearLedgerGroups();

  // Tables (type 1) and stored queries (type 5), system tables included,
  // as a snapshot.
  std::vector<TableListEntry> ListTables() const;

  // Closes the database and every record set on it (further use raises).
  // Never fails: what was committed is in the file; a transaction still
  // open is rolled back, as when the program ends. The destructor closes
  // too.
  void Close() noexcept;

 private:
  // Only the engine opens databases (DBEngine::OpenDatabase, CreateDatabase).
  friend class DBEngine;
  explicit Database(std::shared_ptr<detail::Connection> c);

  std::shared_ptr<detail::Connection> conn_;
};

// An open database that is closed when the scope holding it is left,
// however it is left, so that a routine raising half-way leaves no
// connection (and no lock file) behind, even while other owners still hold
// the shared Database. Close() closes it sooner; closing never fails.
class ScopedDatabase {
 public:
  explicit ScopedDatabase(std::shared_ptr<Database> db) noexcept
      : db_(std::move(db)) {}
  ~ScopedDatabase() { Close(); }
  ScopedDatabase(const ScopedDatabase&) = delete;
  ScopedDatabase& operator=(const ScopedDatabase&) = delete;

  Database* operator->() const noexcept { return db_.get(); }
  Database& operator*() const noexcept { return *db_; }
  const std::shared_ptr<Database>& get() const noexcept { return db_; }

  void Close() noexcept {
    if (db_) db_->Close();
  }

 private:
  std::shared_ptr<Database> db_;
};

// The condition, in the engine's SQL, that holds exactly for the records
// whose field `field` of type `type` is empty as Value::IsEmpty sees it
// (Null; for Text and Memo also the zero-length text): "Not ([F] Is Not
// Null)", for Text and Memo "Not ([F] Is Not Null And [F] <> '')". The
// condition of the field's index of empty values (KeepEmptiesIndex): a
// record set that selects by it in the field's order reads that index.
std::string EmptyCondition(const std::string& field, FieldType type);

// ---- Record set ----------------------------------------------------------

struct FieldInfo {
  std::string Name;
  FieldType Type = FieldType::Text;
  int Size = 0;
};

class Recordset {
 public:
  virtual ~Recordset() = default;

  virtual bool Eof() const = 0;
  virtual bool Bof() const = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveNext() = 0;
  virtual void MoveLast() = 0;

  virtual int FieldCount() const = 0;
  virtual const FieldInfo& Field(int index) const = 0;
  // Index of a field by name (any case), -1 when absent.
  virtual int FieldIndex(const std::string& name) const = 0;

  // The current row's value (or the pending value during AddNew / Edit).
  // Raises "No current record." at Eof/Bof and "Item not found in this
  // collection." for an unknown name. The reference stays good until the
  // record set moves, edits, sets, saves or closes: a caller that keeps the
  // value past that copies it.
  virtual const Value& Get(int index) const = 0;
  virtual const Value& Get(const std::string& name) const = 0;
  // Sets a value of the row being added or edited; checks it against the
  // field's type and size at once.
  virtual void Set(int index, const Value& v) = 0;
  virtual void Set(const std::string& name, const Value& v) = 0;
  // The same for a value the caller gives up (moved in when the field takes
  // it as it is; left as it was when the call raises).
  virtual void Set(int index, Value&& v) {
    Set(index, static_cast<const Value&>(v));
  }

  virtual void AddNew() = 0;
  virtual void Edit() = 0;
  // Saves the row being added or edited. An edited row keeps its place in
  // the walk and is not visited again; an added row is not visited.
  virtual void Update() = 0;
  virtual void CancelUpdate() = 0;
  // Bulk adding (a copy of many rows). QueueNew takes the row being added
  // (AddNew, Set) like Update, but saves it later, together with the rows
  // queued after it: several rows to one INSERT, in the order queued, once
  // enough are queued; WriteQueued saves the rest. Each row the engine
  // refuses goes to `refused` with the error Update would have raised for
  // it and the number of queued rows after it still unsaved; it returns
  // whether to go on (false drops those rows unsaved). Both return the rows
  // saved by the call. An error that leaves unknown which rows of one INSERT
  // were saved (anything but a refused row: a full disk, a damaged file)
  // raises, with the queue emptied. Queued rows are not saved by anything
  // else: a walk does not meet them, and closing drops them.
  using Refused =
      std::function<bool(const glf::Error& error, std::size_t rowsAfter)>;
  virtual std::int64_t QueueNew(const Refused& refused) = 0;
  virtual std::int64_t WriteQueued(const Refused& refused) = 0;
  // Deletes the current row; the position stays on it until the next move.
  virtual void Delete() = 0;
  virtual bool Updatable() const = 0;
  virtual void Close() = 0;
};

// ---- Bulk load -----------------------------------------------------------

// Adds rows to one table for a loader that writes many (the sample shop
// generator): no record set, nothing read back, one prepared insert per
// row. Rows go into the engine's transaction when one is open (BeginTrans;
// a loader of many rows opens one, so they reach the disk in one commit),
// else each row is written at once. Holds no lock or statement of its own
// beyond its database's: closing the database ends it (a later Add raises
// "The database '<path>' is closed.").
class RowAppender {
 public:
  virtual ~RowAppender() = default;
  // The table's fields, in field order.
  virtual const std::vector<FieldInfo>& Fields() const = 0;
  // Adds one row: `row` holds one value per field, in field order. Each
  // value is first converted by the field's rules (as Recordset::Set
  // converts it; the values are moved from); raises glf::Error with the
  // engine's text, adding nothing, when one is refused, when `row` does not
  // hold one value per field, or when the row breaks a unique index.
  virtual void Add(std::vector<Value>& row) = 0;
};

}  // namespace glf::engine
