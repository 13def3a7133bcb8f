// Repair of a database file in place. The file's lock is held exclusively
// throughout; then:
//   1. A replacement interrupted between its two renames is undone first.
//   2. A file SQLite cannot read as a database at all, or whose catalog
//      cannot be read, goes to the page-level salvage (which leaves a file
//      that is not a database untouched and raises). An SQLite file without
//      our catalog is left as it is and the repair raises.
//   3. Healthy (PRAGMA quick_check is "ok"): every index is proven against
//      its rows (index_check.cpp; with a second processor, a read-only
//      connection on a thread of its own takes pieces of the proof while
//      the check runs, CheckHealthy), then, in one transaction, each index
//      that differs is rebuilt (REINDEX) and the catalog is checked against
//      the real tables and fixed.
//   4. Readable with damage (quick_check fails, or the rebuild meets damage or
//      duplicate keys): every row is copied, table by table, into a fresh
//      file with the same catalog beside the old one; rows that break a
//      unique index go to MSysSalvaged; the fresh file is checked, synced
//      and swapped in (old aside, new in, old deleted). A table that cannot
//      be read through sends the file to the salvage instead.
// Progress: the copy of step 4 counts the pages it reads of the old file
// (its page cache emptied first) against the pages it holds in use; the
// salvage counts its own (salvage.h); step 3 reports nothing.
#include <unistd.h>

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "engine/catalog_tables.h"
#include "engine/internal/connection.h"
#include "engine/internal/schema_text.h"
#include "engine/salvage.h"
#include "platform/files.h"

namespace glf::engine {
namespace {

using detail::Connection;
using detail::Stmt;
using platform::FoldName;
using platform::NamesEqual;

constexpr const char* kRepairTmp = ".repair-tmp";

std::string Text(sqlite3_stmt* st, int col) {
  const unsigned char* p = sqlite3_column_text(st, col);
  return p ? reinterpret_cast<const char*>(p) : "";
}

// The names of the file's tables or indexes: folded name -> name as stored.
std::map<std::string, std::string> SchemaNames(Connection& c,
                                               const char* type) {
  std::map<std::string, std::string> r;
  Stmt s(
      c.db,
      std::string("SELECT name FROM sqlite_schema WHERE type = '") + type + "'",
      c.path);
  while (s.Step()) r.emplace(FoldName(Text(s.get(), 0)), Text(s.get(), 0));
  return r;
}

}  // namespace

void detail::CheckCatalog(Connection& c, RepairReport& report) {
  c.LoadCatalog();
  {
    Stmt s(c.db, "SELECT Key FROM MSysDatabase", c.path);
    std::set<std::string> keys;
    while (s.Step()) keys.insert(Text(s.get(), 0));
    if (!keys.count("format")) {
      c.Exec("INSERT INTO MSysDatabase(Key, Value) VALUES ('format', '32')");
      report.Notes.push_back(
          "The format record was missing; the 32-bit format was recorded.");
    }
    if (!keys.count("locale")) {
      c.Exec(std::string(
                 "INSERT INTO MSysDatabase(Key, Value) VALUES ('locale', '") +
             kLocaleGeneral + "')");
      report.Notes.push_back(
          "The locale record was missing; the general locale was recorded.");
    }
  }
  const auto tables = SchemaNames(c, "table");
  const auto indexes = SchemaNames(c, "index");
  std::set<std::string> known;
  for (const auto& t : c.tables) {
    if (t.system) continue;
    // A table the catalog lists without a field takes its fields from its
    // columns, as a table the catalog does not know (below).
    if (t.fields.empty() && tables.count(FoldName(t.name))) continue;
    known.insert(FoldName(t.name));
    if (!tables.count(FoldName(t.name))) {
      std::string cols;
      for (const auto& f : t.fields)
        cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(f.Name) + " " +
                detail::ColumnType(f.Type);
      if (cols.empty()) continue;
      c.Exec("CREATE TABLE " + QuoteIdentifier(t.name) + " (" + cols + ")");
      report.Notes.push_back("The table '" + t.name +
                             "' was missing and was made again, empty.");
    } else {
      std::set<std::string> columns;
      Stmt info(c.db, "PRAGMA table_info(" + QuoteIdentifier(t.name) + ")",
                c.path);
      while (info.Step()) columns.insert(FoldName(Text(info.get(), 1)));
      for (const auto& f : t.fields) {
        if (columns.count(FoldName(f.Name))) continue;
        c.Exec("ALTER TABLE " + QuoteIdentifier(t.name) + " ADD COLUMN " +
               QuoteIdentifier(f.Name) + " " + detail::ColumnType(f.Type));
        report.Notes.push_back("The field '" + t.name + "." + f.Name +
                               "' was missing and was added.");
      }
    }
    for (const auto& x : t.indexes) {
      if (indexes.count(FoldName(detail::SqliteIndexName(t.name, x.Name))))
        continue;
      try {
        detail::CreateSqliteIndex(c, t.name, t.fields, x);
      } catch (const glf::Error& e) {
        // Only an index that names a field the table lacks is passed over.
        if (e.EngineCode() != kErrNoField) throw;
        report.Notes.push_back("The index '" + x.Name + "' of the table '" +
                               t.name + "' was not built: " + e.Description());
        continue;
      }
      report.Notes.push_back("The index '" + x.Name + "' of the table '" +
                             t.name + "' was missing and was built again.");
    }
  }
  // Tables the catalog does not know join it, with fields from their columns.
  for (const auto& [name, real] : tables) {
    if (known.count(name) || IsCatalogTableName(name) ||
        name.rfind("SQLITE_", 0) == 0)
      continue;
    TableDef def;
    def.Name = real;
    Stmt info(c.db, "PRAGMA table_info(" + QuoteIdentifier(real) + ")", c.path);
    while (info.Step()) {
      FieldType t = detail::TypeOfDeclared(Text(info.get(), 2));
      def.Fields.Append(
          FieldDef{Text(info.get(), 1), t,
                   t == FieldType::Long     ? 4
                   : t == FieldType::Double ? 8
                                            : 0,
                   t == FieldType::Memo ? kVariableField : kFixedField, true});
    }
    if (!c.FindTableMeta(real)) {
      Stmt ins(c.db,
               "INSERT INTO MSysTables(Ordinal, Name) VALUES ((SELECT "
               "ifnull(max(Ordinal), 0) + 1 FROM "
               "MSysTables), ?)",
               c.path);
      BindText(ins.get(), 1, real);
      ins.Step();
    }
    Stmt f(c.db,
           "INSERT INTO MSysFields(TableName, Ordinal, Name, Type, Size, "
           "Attributes, AllowZeroLength) "
           "VALUES (?, ?, ?, ?, ?, ?, 1)",
           c.path);
    int ordinal = 0;
    for (const auto& fd : def.Fields) {
      BindText(f.get(), 1, real);
      BindInt(f.get(), 2, ++ordinal);
      BindText(f.get(), 3, fd.Name);
      BindInt(f.get(), 4, static_cast<int>(fd.Type));
      BindInt(f.get(), 5, fd.Size);
      BindInt(f.get(), 6, fd.Attributes);
      f.Step();
      f.Reset();
    }
    report.Notes.push_back("The table '" + real +
                           "' was missing from the catalog and was added.");
  }
  c.LoadCatalog();
}

namespace {

bool QuickCheckOk(Connection& c) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(c.db, "PRAGMA quick_check", -1, &st, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(st);
    return false;
  }
  bool ok = sqlite3_step(st) == SQLITE_ROW && Text(st, 0) == "ok" &&
            sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  return ok;
}

void CountTables(Connection& c, RepairReport& report) {
  for (const auto& t : c.tables) {
    if (t.system) continue;
    Stmt s(c.db, "SELECT count(*) FROM " + t.quoted, c.path);
    s.Step();
    report.Tables.push_back(RepairReport::TableCount{
        t.name, sqlite3_column_int64(s.get(), 0), 0, 0});
  }
}

// Thrown when the old file cannot be read through.
struct Unreadable {};

bool IsDamage(const glf::Error& e) { return e.EngineCode() == kErrDamaged; }

// ---- A damaged file's schema is read, never trusted -------------------------

// While the file is looked at: reading only. Pragmas only to read.
int ReadOnlyAuthorizer(void*, int action, const char* arg1, const char* arg2,
                       const char*, const char*) {
  switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_PRAGMA: {
      const std::string pragma = arg1 ? arg1 : "";
      // The lists the index proof reads (index_check.cpp), of the object
      // named in the argument.
      for (const char* p : {"table_info", "index_list", "index_xinfo"})
        if (NamesEqual(pragma, p)) return SQLITE_OK;
      for (const char* p :
           {"quick_check", "integrity_check", "schema_version", "page_size",
            "encoding", "page_count", "freelist_count"})
        if (NamesEqual(pragma, p) && !arg2) return SQLITE_OK;
      return SQLITE_DENY;
    }
    default:
      return SQLITE_DENY;
  }
}

// While a healthy file is mended in place: no other database attached, and
// nothing done on behalf of a view or a trigger (they are dropped first).
int MendingAuthorizer(void*, int action, const char*, const char*, const char*,
                      const char* inner) {
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH) return SQLITE_DENY;
  return inner ? SQLITE_DENY : SQLITE_OK;
}

// SQLite's defensive settings for a connection to a file that may have been
// made by anyone: no change of the schema by hand, no function of the
// schema that is not marked harmless, no attached database, and an
// authorizer.
void Guard(sqlite3* db, bool reading) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, reading ? 0 : 1, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_set_authorizer(db, reading ? ReadOnlyAuthorizer : MendingAuthorizer,
                         nullptr);
}

// What the check of a file that may be healthy found: whether it passed
// PRAGMA quick_check, the indexes the proof found to rebuild, and what the
// proof raised (damage it met).
struct HealthyCheck {
  bool ok = false;
  std::vector<std::string> rebuild;
  std::exception_ptr error;
};

// PRAGMA quick_check on `c`, and the proof of every index against its rows
// (index_check.cpp). Both only read, and the file's exclusive lock keeps
// every writer out, so with a second processor a second read-only
// connection takes pieces of the proof while `c` runs the check, then both
// take the pieces left; without one, `c` does it all in turn as before. The
// helper is opened here, before its thread starts, so that only reads
// happen on it there. A failed check stops the proof at once.
HealthyCheck CheckHealthy(Connection& c, platform::FileSystem& fs) {
  HealthyCheck out;
  std::unique_ptr<detail::IndexProof> proof;
  std::exception_ptr error;
  try {
    proof = std::make_unique<detail::IndexProof>(c);
  } catch (...) {
    error = std::current_exception();
  }
  const std::size_t pieces = proof ? proof->Pieces() : 0;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  auto prove = [&](Connection& on) {
    for (std::size_t i = 0; !stop && (i = next++) < pieces;) {
      try {
        proof->Run(on, i);
      } catch (...) {
        std::lock_guard<std::mutex> hold(mutex);
        if (!error) error = std::current_exception();
        stop = true;
      }
    }
  };
  Connection helper;
  std::thread worker;
  if (pieces > 1 && std::thread::hardware_concurrency() > 1) {
    try {
      helper.path = c.path;
      helper.file = c.file;
      helper.db = detail::OpenSqlite(c.file, c.path, true, fs);
      Guard(helper.db, true);
      helper.LoadCatalog();
      worker = std::thread([&] { prove(helper); });
    } catch (...) {
      // No helper: `c` takes every piece.
    }
  }
  out.ok = QuickCheckOk(c);
  if (out.ok) {
    prove(c);
  } else {
    stop = true;
    if (worker.joinable()) sqlite3_interrupt(helper.db);
  }
  if (worker.joinable()) worker.join();
  helper.Close();
  if (!out.ok) return out;
  out.error = error;
  if (!error) out.rebuild = proof->Rebuild();
  return out;
}

// Drops every view and trigger of the file (the engine makes none), inside
// the caller's transaction.
void DropViewsAndTriggers(Connection& c, RepairReport& report) {
  std::vector<std::pair<std::string, std::string>> found;
  {
    Stmt s(c.db,
           "SELECT type, name FROM sqlite_schema WHERE type IN ('view', "
           "'trigger')",
           c.path);
    while (s.Step()) found.emplace_back(Text(s.get(), 0), Text(s.get(), 1));
  }
  for (const auto& [type, name] : found) {
    c.Exec((type == "view" ? "DROP VIEW " : "DROP TRIGGER ") +
           QuoteIdentifier(name));
    report.Notes.push_back("The " + type + " '" + name +
                           "', which the engine never makes, was dropped.");
  }
}

// Copies the readable file `old` into a fresh file `fresh`; rows that break
// a unique index are set aside. Raises Unreadable when a read meets damage.
void CopyInto(Connection& old, Connection& fresh, RepairReport& report) {
  fresh.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
  auto copyRows = [&](const std::string& table,
                      const std::vector<std::string>& cols,
                      bool withRowid) -> std::int64_t {
    std::string list, marks;
    for (const auto& col : cols) {
      list += (list.empty() ? "" : ", ") + QuoteIdentifier(col);
      marks += marks.empty() ? "?" : ", ?";
    }
    if (list.empty()) return 0;
    Stmt in(old.db,
            "SELECT " + std::string(withRowid ? "rowid, " : "") + list +
                " FROM " + QuoteIdentifier(table),
            old.path);
    Stmt out(fresh.db,
             "INSERT INTO " + QuoteIdentifier(table) + " (" +
                 (withRowid ? "rowid, " : "") + list + ") VALUES (" +
                 (withRowid ? "?, " : "") + marks + ")",
             fresh.path);
    std::int64_t n = 0;
    int width = static_cast<int>(cols.size()) + (withRowid ? 1 : 0);
    for (;;) {
      bool row;
      try {
        row = in.Step();
      } catch (const glf::Error& e) {
        if (IsDamage(e)) throw Unreadable{};
        throw;
      }
      if (!row) break;
      for (int i = 0; i < width; ++i)
        detail::CheckBind(
            out.get(), sqlite3_bind_value(out.get(), i + 1,
                                          sqlite3_column_value(in.get(), i)));
      out.Step();
      out.Reset();
      ++n;
    }
    return n;
  };
  // The catalog first: its tables with the engine's own definitions (never
  // the file's schema text), its rows as they are, in the columns both have.
  const auto oldTables = SchemaNames(old, "table");
  for (const CatalogTable& ct : kCatalogTables) {
    const std::string name(ct.name);
    const bool inOld = oldTables.count(FoldName(name)) > 0;
    if (!ct.inEveryFile && !inOld) continue;
    fresh.Exec(CatalogCreateSql(ct));
    if (!inOld) continue;
    std::set<std::string> present;
    Stmt info(old.db, "PRAGMA table_info(" + QuoteIdentifier(name) + ")",
              old.path);
    while (info.Step()) present.insert(FoldName(Text(info.get(), 1)));
    std::vector<std::string> cols;
    for (const CatalogColumn& c : ct.columns)
      if (present.count(FoldName(std::string(c.name))))
        cols.emplace_back(c.name);
    copyRows(name, cols, false);
  }
  fresh.LoadCatalog();
  for (const auto& t : fresh.tables) {
    if (t.system) continue;
    std::string cols;
    for (const auto& f : t.fields)
      cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(f.Name) + " " +
              detail::ColumnType(f.Type);
    if (cols.empty()) continue;
    fresh.Exec("CREATE TABLE " + t.quoted + " (" + cols + ")");
    std::set<std::string> present;
    Stmt info(old.db, "PRAGMA table_info(" + t.quoted + ")", old.path);
    while (info.Step()) present.insert(FoldName(Text(info.get(), 1)));
    std::vector<std::string> names;
    for (const auto& f : t.fields)
      if (present.count(FoldName(f.Name))) names.push_back(f.Name);
    RepairReport::TableCount count{t.name, 0, 0, 0};
    count.Saved = copyRows(t.name, names, true);
    // Unique indexes: rows after the first of a duplicate key are set aside.
    for (const auto& x : t.indexes) {
      if (x.Primary || x.Unique) {
        std::string key, notNull, text;
        for (const auto& col : detail::ParseIndexFields(x.Fields, x.Name)) {
          key += (key.empty() ? "" : ", ") + QuoteIdentifier(col.field);
          notNull += (notNull.empty() ? "" : " AND ") +
                     QuoteIdentifier(col.field) + " IS NOT NULL";
        }
        for (const auto& f : t.fields)
          text += (text.empty() ? "" : " || char(9) || ") +
                  ("ifnull(CAST(" + QuoteIdentifier(f.Name) + " AS TEXT), '')");
        std::string dups = " FROM " + t.quoted + " WHERE " + notNull +
                           " AND rowid NOT IN (SELECT min(rowid) FROM " +
                           t.quoted + " GROUP BY " + key + ")";
        if (!SchemaNames(fresh, "table").count("MSYSSALVAGED"))
          fresh.Exec(CatalogCreateSql(*FindCatalogTable("MSysSalvaged")));
        Stmt aside(
            fresh.db,
            "INSERT INTO MSysSalvaged(TableName, Page, Data) SELECT ?, NULL, " +
                text + dups,
            fresh.path);
        detail::BindText(aside.get(), 1, t.name);
        aside.Step();
        std::int64_t n = sqlite3_changes64(fresh.db);
        if (n > 0) {
          fresh.Exec("DELETE" + dups);
          count.SetAside += n;
          count.Saved -= n;
          report.Notes.push_back(std::to_string(n) + " rows of the table '" +
                                 t.name + "' repeated a key of the index '" +
                                 x.Name +
                                 "' and were set aside in MSysSalvaged.");
        }
      }
      detail::CreateSqliteIndex(fresh, t.name, t.fields, x);
    }
    report.Tables.push_back(count);
  }
  // Tables the catalog does not know keep their rows too, in columns of the
  // same affinity (the catalog check then lists them).
  for (const auto& [folded, name] : oldTables) {
    if (IsCatalogTableName(folded) || folded.rfind("SQLITE_", 0) == 0 ||
        fresh.FindTableMeta(folded))
      continue;
    std::string cols;
    std::vector<std::string> names;
    Stmt info(old.db, "PRAGMA table_info(" + QuoteIdentifier(name) + ")",
              old.path);
    while (info.Step()) {
      names.push_back(Text(info.get(), 1));
      cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(names.back()) + " " +
              detail::DeclarationForAffinity(
                  detail::AffinityOf(Text(info.get(), 2)));
    }
    if (names.empty()) continue;
    fresh.Exec("CREATE TABLE " + QuoteIdentifier(name) + " (" + cols + ")");
    report.Tables.push_back(
        RepairReport::TableCount{name, copyRows(name, names, true), 0, 0});
  }
  detail::CheckCatalog(fresh, report);
  fresh.Exec("COMMIT");
}

}  // namespace

std::vector<std::string> DBEngine::CheckIntegrity(const std::string& path) {
  platform::FileSystem& fs = fileSystem();
  const std::string file = platform::ResolvePath(fs, path);
  detail::RequireDatabaseFile(fs, file, path);
  platform::DatabaseLock lock(fs, file, platform::DatabaseLock::Mode::Shared);
  std::vector<std::string> problems;
  Connection c;
  c.path = path;
  c.file = file;
  try {
    c.db = detail::OpenSqlite(file, path, true, fs);
  } catch (const glf::Error& e) {
    problems.push_back("The file '" + path +
                       "' cannot be checked: " + e.Description());
    return problems;
  }
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(c.db, "PRAGMA integrity_check", -1, &st, nullptr);
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && Text(st, 0) != "ok")
      problems.push_back(Text(st, 0));
  }
  if (rc != SQLITE_DONE) {
    problems.push_back("The file '" + path +
                       "' cannot be checked: " + sqlite3_errmsg(c.db) + ".");
  }
  sqlite3_finalize(st);
  return problems;
}

RepairReport DBEngine::RepairDatabase(const std::string& path,
                                      const platform::ProgressFn& progress) {
  platform::FileSystem& fs = fileSystem();
  const std::string file = platform::ResolvePath(fs, path);
  FinishInterruptedSalvage(file, fs);
  detail::RequireDatabaseFile(fs, file, path);
  std::string folder = platform::FolderOf(file);
  if (!fs.MayWrite(file) || !fs.MayWrite(folder))
    throw glf::Error(
        "Cannot repair '" + path + "': the file or its folder is read-only.",
        kErrReadOnly);
  platform::DatabaseLock lock(fs, file,
                              platform::DatabaseLock::Mode::Exclusive);

  RepairReport report;
  bool salvage = false;
  {
    Connection c;
    c.path = path;
    c.file = file;
    c.db = detail::OpenSqlite(file, path, false, fs);
    Guard(c.db, true);
    try {
      detail::ReadDatabaseRecord(c);
      c.LoadCatalog();
    } catch (const glf::Error& e) {
      if (e.EngineCode() == kErrNotOurFormat) throw;
      if (e.EngineCode() != kErrNotADatabase && !IsDamage(e)) throw;
      salvage = true;
    }
    HealthyCheck check;
    if (!salvage) check = CheckHealthy(c, fs);
    if (check.ok) {
      try {
        Guard(c.db, false);
        c.Exec("BEGIN IMMEDIATE");
        DropViewsAndTriggers(c, report);
        if (check.error) std::rethrow_exception(check.error);
        detail::RebuildIndexes(c, check.rebuild);
        detail::CheckCatalog(c, report);
        c.Exec("COMMIT");
        CountTables(c, report);
        return report;
      } catch (const glf::Error& e) {
        sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!IsDamage(e) && e.EngineCode() != kErrDuplicateKey) throw;
        report = RepairReport();
        Guard(c.db, true);
      }
    }
    if (!salvage) {
      // Readable with damage: copy into a fresh file and swap it in.
      const std::string temp = file + kRepairTmp;
      detail::DeleteQuietly(fs, temp);
      platform::ProgressCounter meter(progress);
      try {
        Connection fresh;
        fresh.path = path;
        fresh.file = temp;
        fresh.db = detail::CreateSqlite(
            temp, fs, "Could not write the repaired copy of '" + path + "'");
        if (meter.reporting()) {
          meter.SetTotal(detail::PagesInUse(c.db));
          sqlite3_db_release_memory(c.db);
        }
        {
          detail::PagesReadMeter pages(c.db, meter, 0);
          CopyInto(c, fresh, report);
        }
        if (!QuickCheckOk(fresh))
          throw glf::Error("The repaired copy of '" + path +
                           "' did not check out.");
        fresh.Close();
        c.Close();
        report.DamagedCopy = detail::ReplaceWithRebuilt(fs, file, temp);
        report.Salvaged = true;
        meter.Finish();
        return report;
      } catch (const Unreadable&) {
        detail::DeleteQuietly(fs, temp);
        report = RepairReport();
        salvage = true;
      } catch (const glf::Error& e) {
        detail::DeleteQuietly(fs, temp);
        if (!IsDamage(e)) throw;
        report = RepairReport();
        salvage = true;
      } catch (...) {
        detail::DeleteQuietly(fs, temp);
        throw;
      }
    }
  }
  // SQLite cannot read through the file: rebuild it from its pages.
  return SalvageDatabase(file, fs, progress);
}

}  // namespace glf::engine
