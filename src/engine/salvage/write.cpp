// The salvage's new file, written through the engine's own connection:
//   1. Tables: each catalog table with the engine's own definition; each
//      user table with the fields the catalog lists (in field order, the
//      engine's column types) and any column its records hold that the
//      catalog does not name; a table the catalog does not know, with the
//      columns of its records. Nothing of the damaged file's schema text is
//      run.
//   2. Unique and primary indexes from the catalog's index rows, then the
//      rows with their rowids (reached pages first, so their copy of a rowid
//      wins; a row that breaks a field rule or an index goes to
//      MSysSalvaged), then the other indexes.
//   3. The database record restored where it was lost, the catalog checked
//      against the tables as in the repair of a healthy file.
//   4. The file opens with the engine's open and every table reads, or the
//      salvage fails and the damaged file stays as it is.
// The rowids an index that lists every live row names (to tell live rows
// from deleted ones and to count the lost ones), and those of cells that
// could not be decoded, go into temporary tables of the new file's
// connection, so memory stays within SQLite's page caches whatever the size
// of the file.
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "engine/catalog_tables.h"
#include "engine/internal/schema_text.h"
#include "engine/salvage.h"
#include "engine/salvage/state.h"

namespace glf::engine::salvage {
namespace {

using detail::BindInt;
using detail::BindText;
using detail::Connection;
using detail::Stmt;

// A column the catalog gives no type is kept as Memo, which holds any text.
FieldType TypeOf(const Column& c) { return c.type.value_or(FieldType::Memo); }

// A statement that fails because of what the damaged file holds (a name
// SQLite refuses, an index on a missing field): worth a note. Anything else
// (a full disk, an I/O error) ends the salvage.
bool RefusedByContent(const glf::Error& e) {
  // ThrowSqlite's number for a refused statement, or an index on a field
  // the table lacks.
  return e.EngineCode() == kErrSqliteBase + SQLITE_ERROR ||
         e.EngineCode() == kErrNoField;
}

// Binds a recovered value as it was stored (a text in the file's encoding);
// raises when SQLite refuses it.
void Bind(sqlite3_stmt* st, int i, const Val& v, int encoding) {
  switch (v.type) {
    case SQLITE_INTEGER:
      detail::BindInt(st, i, v.i);
      break;
    case SQLITE_FLOAT:
      detail::BindDouble(st, i, v.d);
      break;
    case SQLITE_TEXT:
      detail::CheckBind(
          st, sqlite3_bind_text64(st, i, v.s.data(), v.s.size(), SQLITE_STATIC,
                                  static_cast<unsigned char>(encoding)));
      break;
    case SQLITE_BLOB:
      detail::BindBlob(st, i, v.s, false);
      break;
    default:
      detail::BindNull(st, i);
  }
}

// Rows of one INSERT of a table's rows, and the longest text or binary
// value a row waiting for it may hold: the waiting rows keep their storage
// for the next ones, so what they hold stays a fixed amount whatever the
// rows (a row with a longer value is saved on its own).
constexpr std::size_t kRowsPerInsert = 50;
constexpr std::size_t kQueuedValueBytes = 256;

bool Exists(Stmt& lookup, std::int64_t id) {
  BindInt(lookup.get(), 1, id);
  bool found = lookup.Step();
  lookup.Reset();
  return found;
}

}  // namespace

bool Salvager::BreaksFieldRule(const Table& t, const Record& r) const {
  for (std::size_t i = 0; i < r.size() && i < t.cols.size(); ++i) {
    if (BreaksField(r[i], t.cols[i].type, t.cols[i].size)) return true;
  }
  return false;
}

void Salvager::SetAside(Connection& out, const Table& t, std::uint32_t page,
                        const Record& r) {
  {
    Stmt exists(out.db,
                "SELECT 1 FROM sqlite_schema WHERE name = 'MSysSalvaged'",
                path_);
    if (!exists.Step())
      out.Exec(CatalogCreateSql(*FindCatalogTable("MSysSalvaged")));
  }
  Stmt& st = out.Cached(
      "INSERT INTO MSysSalvaged(TableName, Page, Data) VALUES (?, ?, ?)");
  const std::string data = RowText(r);
  BindText(st.get(), 1, t.name, false);
  BindInt(st.get(), 2, page);
  BindText(st.get(), 3, data, false);
  st.Step();
  st.Reset();
}

void Salvager::CreateTables(Connection& out, std::vector<bool>* created) {
  created->assign(tables_.size(), false);
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    Table& t = tables_[i];
    const bool hasData = t.root || !t.orphanLeaves.empty();
    std::string sql;
    if (const CatalogTable* c = FindCatalogTable(t.name)) {
      if (!c->inEveryFile && !hasData) continue;
      t.name = std::string(c->name);
      sql = CatalogCreateSql(*c);
    } else if (IsCatalogTableName(t.name)) {
      report_.Notes.push_back("The table '" + t.name +
                              "', which the engine never makes, was left "
                              "out.");
      continue;
    } else {
      std::string cols;
      for (const Column& f : t.fields)
        cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(f.name) + " " +
                detail::ColumnType(TypeOf(f));
      for (const Column& c : t.cols) {
        bool listed = false;
        for (const Column& f : t.fields) listed |= NamesEqual(f.name, c.name);
        if (!listed)
          cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(c.name) + " " +
                  detail::DeclarationForAffinity(c.affinity);
      }
      sql = "CREATE TABLE " + QuoteIdentifier(t.name) + " (" + cols + ")";
    }
    try {
      out.Exec(sql);
      (*created)[i] = true;
    } catch (const glf::Error& e) {
      if (!RefusedByContent(e)) throw;
      report_.Notes.push_back("Table '" + t.name +
                              "' could not be recreated (" + e.Description() +
                              ").");
    }
  }
}

// The leaf pages of the table of each index that is not unique, in units.
std::int64_t Salvager::IndexWork() {
  if (indexWork_ >= 0) return indexWork_;
  indexWork_ = 0;
  for (const Record& r : CatalogRows("MSysIndexes")) {
    if (r.size() < 6 || r[0].type != SQLITE_TEXT ||
        (r[4].type == SQLITE_INTEGER && r[4].i) ||
        (r[5].type == SQLITE_INTEGER && r[5].i))
      continue;
    if (const Table* t = Find(r[0].s))
      indexWork_ += kIndexUnits * (t->leaves.size() + t->orphanLeaves.size());
  }
  return indexWork_;
}

// The indexes the catalog lists for the user tables: the unique ones, or
// the others.
void Salvager::CreateIndexes(Connection& out, bool unique) {
  for (const Record& r : CatalogRows("MSysIndexes")) {
    if (r.size() < 6 || r[0].type != SQLITE_TEXT || r[2].type != SQLITE_TEXT ||
        r[3].type != SQLITE_TEXT)
      continue;
    Table* t = Find(r[0].s);
    if (!t || FindCatalogTable(t->name) || t->fields.empty()) continue;
    IndexDef x;
    x.Name = r[2].s;
    x.Fields = r[3].s;
    x.Primary = r[4].type == SQLITE_INTEGER && r[4].i;
    x.Unique = r[5].type == SQLITE_INTEGER && r[5].i;
    if ((x.Primary || x.Unique) != unique) continue;
    std::vector<FieldDef> fields;
    for (const Column& f : t->fields)
      fields.push_back(FieldDef{f.name, TypeOf(f), f.size, 0, true});
    try {
      detail::CreateSqliteIndex(out, t->name, fields, x);
    } catch (const glf::Error& e) {
      if (!RefusedByContent(e)) throw;
      report_.Notes.push_back("The index '" + x.Name + "' of the table '" +
                              t->name + "' could not be recreated (" +
                              e.Description() + ").");
    }
  }
}

// The record that makes the file one of ours, where its row was lost (the
// catalog check that follows restores the format and the locale).
void Salvager::RestoreDatabaseRecord(Connection& out) {
  Stmt magic(out.db, "SELECT Value FROM MSysDatabase WHERE Key = 'magic'",
             path_);
  if (magic.Step()) {
    const unsigned char* v = sqlite3_column_text(magic.get(), 0);
    if (v && kCatalogMagic == reinterpret_cast<const char*>(v)) return;
    magic.Finalize();
    out.Exec("DELETE FROM MSysDatabase WHERE Key = 'magic'");
  } else {
    magic.Finalize();
  }
  Stmt ins(out.db, "INSERT INTO MSysDatabase(Key, Value) VALUES ('magic', ?)",
           path_);
  detail::BindText(ins.get(), 1, kCatalogMagic, false);
  ins.Step();
  report_.Notes.push_back(
      "The record that marks the file as a database of this engine was lost "
      "and was written again.");
}

// Inserts the rows of one table: reached pages first, then the pages found by
// scanning; the first copy of a rowid wins.
void Salvager::CopyRows(Connection& out, Table& t,
                        RepairReport::TableCount* count) {
  // The columns of the new table each record position goes to.
  std::vector<int> positions;
  std::string cols = "rowid", marks = "?";
  const CatalogTable* catalog = FindCatalogTable(t.name);
  std::int64_t droppedColumns = 0;
  for (std::size_t i = 0; i < t.cols.size(); ++i) {
    if (static_cast<int>(i) == t.ipk) continue;
    bool known = !catalog;
    if (catalog)
      for (const CatalogColumn& c : catalog->columns)
        known |= NamesEqual(std::string(c.name), t.cols[i].name);
    if (!known) {
      ++droppedColumns;
      continue;
    }
    positions.push_back(static_cast<int>(i));
    cols += ", " + QuoteIdentifier(t.cols[i].name);
    marks += ", ?";
  }
  if (droppedColumns) {
    report_.Notes.push_back("The catalog table '" + t.name + "' had " +
                            std::to_string(droppedColumns) +
                            " columns the engine never makes; their values "
                            "were left out.");
  }
  const std::string quoted = QuoteIdentifier(t.name);
  Stmt ins(out.db,
           "INSERT INTO " + quoted + " (" + cols + ") VALUES (" + marks + ")",
           path_);
  Stmt present(out.db, "SELECT 1 FROM " + quoted + " WHERE rowid = ?", path_);
  Stmt indexed(out.db, "SELECT 1 FROM temp.glf_index WHERE id = ?", path_);
  Stmt aside(out.db, "SELECT 1 FROM temp.glf_aside WHERE id = ?", path_);
  // The rowids of cells that are there but cannot be decoded, with how many
  // cells of the tree gave each (the rowid of a damaged cell may be garbage,
  // the same for several cells, or a live row's).
  Stmt rememberTree(out.db,
                    "INSERT INTO temp.glf_named(id, cells) VALUES (?, 1) ON "
                    "CONFLICT(id) DO UPDATE SET cells = cells + 1",
                    path_);
  Stmt rememberOrphan(
      out.db, "INSERT OR IGNORE INTO temp.glf_named(id, cells) VALUES (?, 1)",
      path_);
  Stmt setAside(out.db, "INSERT OR IGNORE INTO temp.glf_aside(id) VALUES (?)",
                path_);
  // Once the rows of the table's own tree are in, its indexes are read: one
  // that lists every live row (IndexedRowids) tells which rows of the pages
  // outside the tree are deleted data (from pages the damaged free list no
  // longer lists), and which rows did not come back.
  bool listed = false;
  std::int64_t unreadableCells = 0, duplicates = 0, stale = 0, asideRows = 0;
  auto note = [&](Stmt& s, std::int64_t id) {
    BindInt(s.get(), 1, id);
    s.Step();
    s.Reset();
  };
  // The number a query of the temporary rowid tables gives.
  auto number = [&](const std::string& sql) {
    Stmt st(out.db, sql, path_);
    st.Step();
    return sqlite3_column_int64(st.get(), 0);
  };
  const std::string back = "(id IN (SELECT rowid FROM main." + quoted +
                           ") OR id IN (SELECT id FROM temp.glf_aside))";
  // Binds a row's rowid and values from parameter `n` on; returns the
  // parameter after them.
  const auto bindRow = [&](sqlite3_stmt* st, int n, std::int64_t rowid,
                           const Record& rec) {
    Bind(st, n++, Val{SQLITE_INTEGER, rowid, 0, {}}, SQLITE_UTF8);
    for (int i : positions) {
      static const Val kNull;
      const Val& v = i < static_cast<int>(rec.size()) ? rec[i] : kNull;
      Bind(st, n++, v, file_.encoding());
    }
    return n;
  };
  // One row, after the checks of its cell: set aside when it breaks a
  // field rule or an index, counted as a duplicate when an older copy of it
  // is in, else saved.
  const auto take = [&](std::uint32_t pg, std::int64_t rowid,
                        const Record& rec) {
    if (asideRows && Exists(aside, rowid)) {
      ++duplicates;
      return;
    }
    if (rec.size() > t.cols.size() || BreaksFieldRule(t, rec)) {
      SetAside(out, t, pg, rec);
      note(setAside, rowid);
      ++asideRows;
      ++count->SetAside;
      return;
    }
    sqlite3_stmt* st = ins.get();
    bindRow(st, 1, rowid, rec);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) {
      ++count->Saved;
    } else if ((rc & 0xff) == SQLITE_CONSTRAINT) {
      if (Exists(present, rowid)) {
        ++duplicates;  // an older copy of a row already saved
      } else {
        SetAside(out, t, pg, rec);
        note(setAside, rowid);
        ++asideRows;
        ++count->SetAside;
      }
    } else {
      detail::ThrowSqlite(out.db, rc, path_);
    }
  };
  // The rows of the table's own tree are saved several to one INSERT: a
  // statement and its cursors on the table and each unique index once for
  // many rows instead of once a row. A row joins the queue only after the
  // checks `take` makes before its insert; nothing is set aside while rows
  // wait (the queue is saved first), so those checks still hold when the
  // rows are saved. OR FAIL: a row the table refuses stops the INSERT before
  // it is written and keeps the rows before it, which SQLite counts; that
  // row and those after it then go through `take` one by one, which checks
  // each again and decides as before.
  const std::size_t perInsert = std::min<std::size_t>(
      kRowsPerInsert,
      static_cast<std::size_t>(std::max(
          sqlite3_limit(out.db, SQLITE_LIMIT_VARIABLE_NUMBER, -1), 0)) /
          (positions.size() + 1));
  // The INSERT of n rows, made when first needed (a row saved on its own
  // saves the rows waiting before it, however many they are).
  std::map<std::size_t, Stmt> batches;
  const auto batchOf = [&](std::size_t n) -> Stmt& {
    Stmt& b = batches[n];
    if (!b) {
      std::string rows;
      for (std::size_t r = 0; r < n; ++r)
        rows += (r ? ", (" : "(") + marks + ")";
      b = Stmt(
          out.db,
          "INSERT OR FAIL INTO " + quoted + " (" + cols + ") VALUES " + rows,
          path_);
    }
    return b;
  };
  struct Queued {
    std::uint32_t page = 0;
    std::int64_t rowid = 0;
    Record rec;
  };
  std::vector<Queued> queue;
  std::size_t queued = 0;
  const auto save = [&] {
    std::size_t done = 0;
    if (queued >= 2) {
      sqlite3_stmt* st = batchOf(queued).get();
      int n = 1;
      for (std::size_t r = 0; r < queued; ++r)
        n = bindRow(st, n, queue[r].rowid, queue[r].rec);
      const int rc = sqlite3_step(st);
      const int kept = sqlite3_changes(out.db);
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      if (rc == SQLITE_DONE) {
        done = queued;
      } else if ((rc & 0xff) == SQLITE_CONSTRAINT && kept >= 0 &&
                 static_cast<std::size_t>(kept) < queued) {
        done = static_cast<std::size_t>(kept);
      } else {
        detail::ThrowSqlite(out.db, rc, path_);
      }
      count->Saved += static_cast<std::int64_t>(done);
    }
    for (std::size_t r = done; r < queued; ++r)
      take(queue[r].page, queue[r].rowid, queue[r].rec);
    queued = 0;
  };
  const auto enqueue = [&](std::uint32_t pg, std::int64_t rowid,
                           const Record& rec) {
    if (asideRows && Exists(aside, rowid)) {
      ++duplicates;
      return;
    }
    bool alone = rec.size() > t.cols.size() || BreaksFieldRule(t, rec);
    for (const Val& v : rec) alone |= v.s.size() > kQueuedValueBytes;
    if (alone) {
      save();
      take(pg, rowid, rec);
      return;
    }
    if (queue.size() <= queued) queue.resize(queued + 1);
    Queued& q = queue[queued++];
    q.page = pg;
    q.rowid = rowid;
    q.rec = rec;
    if (queued >= perInsert) save();
  };
  for (const PageList* list : {&t.leaves, &t.orphanLeaves}) {
    const bool orphans = list == &t.orphanLeaves;
    if (orphans) {
      save();
      // A rowid of an unreadable cell of the tree that another row of the
      // tree holds is garbage: each such cell is lost.
      unreadableCells +=
          number("SELECT total(cells) FROM temp.glf_named WHERE " + back);
      out.Exec("DELETE FROM temp.glf_named WHERE " + back);
      listed = IndexedRowids(out, t, present, count->Saved);
    }
    store_.ForEach(*list, [&](std::uint32_t pg) {
      progress_.Add(kCopyUnits);
      bool damaged = false;
      file_.ForEachCell(
          pg,
          [&](std::int64_t rowid, const Record* rec) {
            if (orphans && listed && !Exists(indexed, rowid) &&
                !Exists(present, rowid) &&
                !(asideRows && Exists(aside, rowid))) {
              ++stale;
              return;
            }
            // On a damaged leaf a pointer may lead into the middle of other
            // data: only a record that fits the table is taken, and the
            // rowid of any other cell there is not trusted.
            if (damaged && (!rec || Fit(t, *rec) == 0)) {
              ++unreadableCells;
              return;
            }
            if (!rec) {
              if (rowid == kNoRowid) {
                ++unreadableCells;
              } else {
                // It existed: lost unless found later.
                note(orphans ? rememberOrphan : rememberTree, rowid);
              }
              return;
            }
            if (orphans) {
              take(pg, rowid, *rec);
            } else {
              enqueue(pg, rowid, *rec);
            }
          },
          &damaged);
    });
  }
  save();
  // Lost: with an index that lists every live row, the rows it names that
  // did not come back; without one, the cells that are there but could not
  // be read (by their rowid where it reads), and an unknown number more
  // when pages of the tree were destroyed whole.
  if (listed) {
    count->Lost =
        number("SELECT count(*) FROM temp.glf_index WHERE NOT " + back);
  } else {
    // Each unreadable cell, less one for each rowid that came back from a
    // page outside the tree.
    count->Lost = unreadableCells + number("SELECT total(cells - " + back +
                                           ") FROM temp.glf_named");
    count->LostUnknown = !t.holes.empty();
  }
  out.Exec(
      "DELETE FROM temp.glf_named; DELETE FROM temp.glf_aside; DELETE FROM "
      "temp.glf_index");
  if (stale) {
    report_.Notes.push_back(
        "Table '" + t.name + "': " + std::to_string(stale) +
        " deleted rows found outside its tree were left out.");
  }
  if (duplicates) {
    report_.Notes.push_back("Table '" + t.name +
                            "': " + std::to_string(duplicates) +
                            " older copies of rows were left out.");
  }
  if (t.damagedLeaves) {
    report_.Notes.push_back(
        "Table '" + t.name + "': " + std::to_string(t.damagedLeaves) +
        " damaged pages of its tree were read as far as they could be; their "
        "rows that could not be read are counted as lost.");
  }
  if (!t.holes.empty()) {
    std::string rest = ".";
    if (!t.orphanLeaves.empty()) {
      rest = listed ? "; rows found elsewhere in the file were restored."
                    : "; rows found elsewhere in the file were restored, an "
                      "unknown number of others were lost.";
    } else if (!listed) {
      rest = "; an unknown number of rows on them were lost.";
    }
    report_.Notes.push_back("Table '" + t.name +
                            "': " + std::to_string(t.holes.size()) +
                            " pages of its tree could not be read" + rest);
  }
}

// Puts into temp.glf_index the rowids an index of the table names that are
// not `present` in the new table yet, and returns true, for the first index
// that lists every live row of the table: its text says so (IndexRoot's
// everyRow; the engine's index of a field's empty values never does), it was
// read whole, each of its entries ends in a rowid, and it names each of the
// `saved` rows already in the new table, the rows of the table's own tree.
// False, and glf_index empty, when no index does.
bool Salvager::IndexedRowids(Connection& out, const Table& t, Stmt& present,
                             std::int64_t saved) {
  Stmt add(out.db, "INSERT OR IGNORE INTO temp.glf_index(id) VALUES (?)",
           path_);
  std::int64_t named = 0;
  bool malformed = false;
  std::function<void(const Record&)> fn = [&](const Record& r) {
    if (r.size() < 2 || r.back().type != SQLITE_INTEGER) {
      malformed = true;
      return;
    }
    if (Exists(present, r.back().i)) {
      ++named;
      return;
    }
    BindInt(add.get(), 1, r.back().i);
    add.Step();
    add.Reset();
  };
  for (auto& ix : indexes_) {
    if (!ix.root || !ix.everyRow || !NamesEqual(ix.table, t.name) ||
        detail::IsEmptiesIndexName(ix.name)) {
      continue;
    }
    named = 0;
    malformed = false;
    PageSet claimed(file_.pageCount() + 1, false);
    if (file_.WalkIndex(ix.root, &claimed, &fn) && !malformed &&
        named == saved) {
      return true;
    }
    out.Exec("DELETE FROM temp.glf_index");
  }
  return false;
}

void Salvager::WriteNewFile(const std::string& tmp) {
  Connection out;
  out.path = path_;  // failures name the database being repaired
  out.file = tmp;
  out.db = detail::CreateSqlite(
      tmp, fs_, "Could not write the repaired copy of '" + path_ + "'");
  out.Exec("PRAGMA page_size=" + std::to_string(file_.pageSize()));
  if (file_.autoVacuum())
    out.Exec("PRAGMA auto_vacuum=" + std::to_string(file_.autoVacuum()));
  if (file_.encoding() != SQLITE_UTF8) {
    out.Exec(file_.encoding() == SQLITE_UTF16LE ? "PRAGMA encoding='UTF-16le'"
                                                : "PRAGMA encoding='UTF-16be'");
  }
  auto headerInt = [&](int off) {
    return std::to_string(
        static_cast<std::int32_t>(Get32(file_.header() + off)));
  };
  // Fixed page caches for the file and for the temporary rowid tables (the
  // budget in salvage.h); what exceeds them goes to the files.
  out.Exec(
      "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; PRAGMA "
      "cache_size=-" +
      std::to_string(budget_.pageCacheKiB) +
      "; PRAGMA temp_store=FILE; PRAGMA user_version=" + headerInt(60) +
      "; PRAGMA application_id=" + headerInt(68));
  out.Exec("BEGIN");
  out.Exec(
      "CREATE TEMP TABLE glf_named(id INTEGER PRIMARY KEY, cells INTEGER NOT "
      "NULL);"
      "CREATE TEMP TABLE glf_index(id INTEGER PRIMARY KEY);"
      "CREATE TEMP TABLE glf_aside(id INTEGER PRIMARY KEY);"
      "PRAGMA temp.cache_size=-" +
      std::to_string(budget_.rowidCacheKiB));
  std::vector<bool> created;
  CreateTables(out, &created);
  CreateIndexes(out, true);
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (!created[i]) continue;
    RepairReport::TableCount count;
    count.Table = tables_[i].name;
    CopyRows(out, tables_[i], &count);
    report_.Tables.push_back(count);
  }
  progress_.Set(ReadWork() + CopyWork());
  // The other indexes are built with SQLite's sorter, whose memory is the
  // size of the main page cache.
  {
    detail::PagesReadMeter meter(out.db, progress_, ReadWork() + CopyWork(),
                                 kIndexUnits);
    CreateIndexes(out, false);
  }
  progress_.Set(ReadWork() + CopyWork() + IndexWork());
  out.Exec(
      "DROP TABLE temp.glf_named; DROP TABLE temp.glf_index; DROP TABLE "
      "temp.glf_aside");
  RestoreDatabaseRecord(out);
  detail::CheckCatalog(out, report_);
  out.Exec("COMMIT");
  out.Close();
  Verify(tmp);
}

// The new file must open as the engine opens a database and read whole
// before it may replace the old one.
void Salvager::Verify(const std::string& tmp) {
  try {
    Connection c;
    c.path = path_;
    c.file = tmp;
    c.db = detail::OpenSqlite(tmp, path_, true, fs_);
    c.Exec("PRAGMA cache_size=-" + std::to_string(budget_.verifyCacheKiB));
    // The check reads each page of the new file.
    const std::int64_t base = ReadWork() + CopyWork() + IndexWork();
    progress_.SetTotal(base + detail::PagesInUse(c.db));
    detail::PagesReadMeter meter(c.db, progress_, base);
    detail::ReadDatabaseRecord(c);
    c.LoadCatalog();
    Stmt qc(c.db, "PRAGMA quick_check", path_);
    const unsigned char* res =
        qc.Step() ? sqlite3_column_text(qc.get(), 0) : nullptr;
    if (!res || std::string(reinterpret_cast<const char*>(res)) != "ok")
      throw glf::Error("it did not pass its check");
    for (const auto& t : c.tables)
      Stmt(c.db, "SELECT * FROM " + t.quoted, path_).Step();
  } catch (const glf::Error& e) {
    throw glf::Error("The repaired copy of '" + path_ +
                     "' does not open as a database (" + e.Description() +
                     "); the damaged file was left as it is.");
  }
}

void Salvager::Swap(const std::string& tmp) {
  report_.DamagedCopy = detail::ReplaceWithRebuilt(fs_, path_, tmp);
}

}  // namespace glf::engine::salvage
