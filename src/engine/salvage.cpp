// Salvage: rebuilds a damaged database file from its pages.
//
// Steps:
//  1. Read the header: the page size is checked against the pages themselves
//     (the header's may be damaged), the page count comes from the file size.
//     Walk the free list, stopping at the first trunk page that does not look
//     like one; its pages hold deleted data and are never read for rows.
//  2. Find the schema rows: walk sqlite_schema from page 1, then scan every
//     other page for cells shaped like schema rows.
//  3. Walk each table's b-tree from its root. Table pages that no root
//     reaches form groups (the subtrees of surviving interior pages); each
//     group goes to the table its records fit best. The catalog tables come
//     first, since their field lists describe the user tables; a table whose
//     schema text is lost is rebuilt from the catalog.
//  4. Write a fresh file beside the damaged one: tables, unique indexes,
//     rows with their rowids (reached pages first, so their copy of a rowid
//     wins), then the other indexes. A row that breaks a field rule or a
//     constraint goes to MSysSalvaged.
//  5. Count lost rows, verify and sync the new file, swap it in.
#include "engine/salvage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

#include "engine/salvage_rules.h"

namespace glf::engine {
namespace {

using salvage::PageFile;
using salvage::Record;
using salvage::Val;
using salvage::Column;
using salvage::AffinityOf;
using salvage::BreaksField;
using salvage::Bind;
using salvage::CatalogCheck;
using salvage::IsNumberText;
using salvage::IsUniqueIndexSql;
using salvage::kCatalog;
using salvage::Lower;
using salvage::Quote;
using salvage::RowText;
using salvage::SameName;
using salvage::TableSqlFromFields;

constexpr const char* kTmpSuffix = ".salvage-tmp";
constexpr const char* kAsideSuffix = ".damaged-tmp";

// ---- Small helpers ---------------------------------------------------------

bool PathExists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

std::string FolderOfPath(const std::string& p) {
  auto slash = p.find_last_of('/');
  return slash == std::string::npos ? "." : p.substr(0, slash + 1);
}

void SyncPath(const std::string& p, bool folder) {
  int fd = ::open(p.c_str(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    throw Error("Could not write '" + p + "' to disk (" + std::strerror(err) +
                ").");
  }
  ::close(fd);
}

void RenamePath(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    throw Error("Could not rename '" + from + "' to '" + to + "' (" +
                std::strerror(errno) + ").");
  }
}

// ---- Tables as the salvage sees them ---------------------------------------

struct Table {
  std::string name;
  std::string sql;  // CREATE TABLE text as recovered or as rebuilt
  std::uint32_t root = 0;
  bool catalogOnly = false;  // schema row lost, rebuilt from the catalog
  std::vector<Column> cols;
  int ipk = -1;  // INTEGER PRIMARY KEY column (holds the rowid)
  std::vector<std::uint32_t> leaves;        // reached from the root
  std::vector<std::uint32_t> orphanLeaves;  // found by scanning
  std::vector<std::pair<std::int64_t, std::int64_t>> holes;
  std::function<bool(const Record&)> looksRight;  // catalog content check
};

struct IndexRow {
  std::string name, table, sql;
  std::uint32_t root = 0;
};

// ---- SQLite connections ----------------------------------------------------

class Conn {
 public:
  Conn(const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw Error("Could not open '" + path + "' (" + msg + ").");
    }
  }
  ~Conn() { Close(); }
  void Close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  sqlite3* get() const { return db_; }
  // Runs SQL; returns the SQLite error text, empty on success.
  std::string TryExec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) {
      return "";
    }
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    return msg;
  }
  void Exec(const std::string& sql) {
    std::string err = TryExec(sql);
    if (!err.empty())
      throw Error("Could not write the repaired database (" + err + ").");
  }

 private:
  sqlite3* db_ = nullptr;
};

class Stmt {
 public:
  Stmt(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) {
      throw Error(std::string("Could not write the repaired database (") +
                  sqlite3_errmsg(db) + ").");
    }
  }
  ~Stmt() { sqlite3_finalize(st_); }
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// Columns of a CREATE TABLE text, learnt by running it in a scratch database.
bool LearnColumns(Conn& scratch, Table* t) {
  if (!scratch.TryExec(t->sql).empty()) return false;
  Stmt st(scratch.get(), "PRAGMA table_info(" + Quote(t->name) + ")");
  t->cols.clear();
  int pkCount = 0, pkCol = -1;
  std::string pkType;
  while (sqlite3_step(st.get()) == SQLITE_ROW) {
    Column c;
    auto text = [&](int i) {
      auto p = sqlite3_column_text(st.get(), i);
      return std::string(p ? reinterpret_cast<const char*>(p) : "");
    };
    c.name = text(1);
    c.affinity = AffinityOf(text(2));
    if (sqlite3_column_int(st.get(), 5) > 0) {
      ++pkCount;
      pkCol = static_cast<int>(t->cols.size());
      pkType = Lower(text(2));
    }
    t->cols.push_back(c);
  }
  if (pkCount == 1 && pkType == "integer") t->ipk = pkCol;
  return !t->cols.empty() &&
         Lower(t->sql).find("without rowid") == std::string::npos;
}

// ---- The salvage itself
// ------------------------------------------------------

class Salvager {
 public:
  explicit Salvager(const std::string& path) : path_(path), file_(path) {}

  RepairReport Run();

 private:
  // Phase 1-3: reading.
  void ReadSchema();
  bool AddTable(Table t);
  void AdoptUnreadable();
  void WalkTables();
  void AssignOrphans(bool catalogOnly);
  void ApplyCatalog();
  std::vector<Record> CatalogRows(const std::string& name);
  double Fit(const Table& t, const Record& r) const;

  // Phase 4-5: writing.
  void WriteNewFile(const std::string& tmp);
  void CopyRows(Conn& out, Table& t, RepairReport::TableCount* count);
  void SetAside(Conn& out, const Table& t, std::uint32_t page, const Record& r);
  bool BreaksFieldRule(const Table& t, const Record& r) const;
  bool IndexedRowids(const Table& t, std::unordered_set<std::int64_t>* ids);
  void Swap(const std::string& tmp);

  Table* Find(const std::string& name) {
    for (auto& t : tables_) {
      if (SameName(t.name, name)) return &t;
    }
    return nullptr;
  }

  std::string path_;
  PageFile file_;
  Conn scratch_{":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY};
  std::vector<Table> tables_;
  std::vector<IndexRow> indexes_;
  std::vector<std::string> others_;  // views and triggers, created last
  std::vector<std::pair<std::string, std::uint32_t>> unreadable_;
  std::vector<std::int32_t> owner_;  // page -> table index + 1, -1 schema
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> setAside_{
      nullptr, sqlite3_finalize};
  RepairReport report_;
};

bool Salvager::AddTable(Table t) {
  if (Find(t.name)) return true;
  if (!LearnColumns(scratch_, &t)) return false;
  tables_.push_back(std::move(t));
  return true;
}

// Tables whose schema row survived with a CREATE text that does not parse:
// the catalog's field list if it has one (with the schema's root page),
// else columns Field1..FieldN for the widest record under the root.
void Salvager::AdoptUnreadable() {
  for (auto& [name, root] : unreadable_) {
    if (Table* t = Find(name)) {
      if (!t->root && root) {
        t->root = root;
        auto w = file_.WalkTable(
            root, &owner_, static_cast<std::int32_t>(t - tables_.data() + 1));
        t->leaves = std::move(w.leaves);
        t->holes = std::move(w.holes);
      }
      continue;
    }
    std::vector<std::int32_t> probe(file_.pageCount() + 1, 0);
    std::size_t width = 0;
    for (auto pg : file_.WalkTable(root, &probe, 1).leaves) {
      file_.ForEachCell(pg, [&](std::int64_t, const Record* r) {
        if (r) width = std::max(width, r->size());
      });
    }
    Table t;
    t.name = name;
    t.root = root;
    t.sql = "CREATE TABLE " + Quote(name) + "(";
    for (std::size_t i = 1; i <= width; ++i) {
      t.sql += (i > 1 ? ", " : "") + Quote("Field" + std::to_string(i));
    }
    t.sql += ")";
    if (!width || !AddTable(std::move(t))) {
      report_.Notes.push_back(
          "The definition of table '" + name +
          "' could not be read; its rows are not restored.");
      continue;
    }
    Table& added = tables_.back();
    auto w = file_.WalkTable(root, &owner_,
                             static_cast<std::int32_t>(tables_.size()));
    added.leaves = std::move(w.leaves);
    added.holes = std::move(w.holes);
    report_.Notes.push_back(
        "The definition of table '" + name +
        "' could not be read; its columns were named Field1 to Field" +
        std::to_string(width) + ".");
  }
}

void Salvager::ReadSchema() {
  owner_.assign(file_.pageCount() + 1, 0);
  // Schema rows: from the tree under page 1, then from any page whose cells
  // are all shaped like schema rows.
  struct SchemaRow {
    std::string type, name, table, sql;
    std::int64_t root = 0, rowid = 0;
  };
  std::vector<SchemaRow> rows;
  std::set<std::string> seen;
  auto take = [&](std::int64_t rowid, const Record& r, bool strict) {
    if (!salvage::LooksLikeSchemaRow(r, strict)) return false;
    SchemaRow s{r[0].s,
                r[1].s,
                r[2].s,
                r[4].type == SQLITE_TEXT ? r[4].s : "",
                r[3].type == SQLITE_INTEGER ? r[3].i : 0,
                rowid};
    if (seen.insert(Lower(s.name)).second) rows.push_back(s);
    return true;
  };
  auto walk = file_.WalkTable(1, &owner_, -1);
  for (auto pg : walk.leaves) {
    file_.ForEachCell(pg, [&](std::int64_t rowid, const Record* r) {
      if (r) take(rowid, *r, false);
    });
  }
  for (std::uint32_t pg = 2; pg <= file_.pageCount(); ++pg) {
    if (owner_[pg] || file_.IsFree(pg) ||
        file_.Kind(pg) != salvage::kTableLeaf) {
      continue;
    }
    std::vector<std::pair<std::int64_t, Record>> cells;
    bool all = true;
    file_.ForEachCell(pg, [&](std::int64_t rowid, const Record* r) {
      if (r && salvage::LooksLikeSchemaRow(*r)) {
        cells.emplace_back(rowid, *r);
      } else {
        all = false;
      }
    });
    if (!all || cells.empty()) continue;
    owner_[pg] = -1;
    for (auto& [rowid, r] : cells)
      take(rowid + (std::int64_t{1} << 40), r, true);
  }
  std::stable_sort(
      rows.begin(), rows.end(),
      [](const SchemaRow& a, const SchemaRow& b) { return a.rowid < b.rowid; });
  for (auto& s : rows) {
    std::uint32_t root = s.root > 0 && s.root <= file_.pageCount()
                             ? static_cast<std::uint32_t>(s.root)
                             : 0;
    if (s.type == "table") {
      if (Lower(s.name).rfind("sqlite_", 0) == 0 || s.sql.empty()) continue;
      Table t;
      t.name = s.name;
      t.sql = s.sql;
      t.root = root;
      if (!AddTable(std::move(t))) unreadable_.emplace_back(s.name, root);
    } else if (s.type == "index") {
      indexes_.push_back({s.name, s.table, s.sql, root});
    } else if (!s.sql.empty()) {
      others_.push_back(s.sql);
    }
  }
  // The catalog tables are always looked for, even when their schema rows
  // are lost.
  for (const auto& c : kCatalog) {
    Table t;
    t.name = c.name;
    t.sql = c.sql;
    t.catalogOnly = true;
    AddTable(std::move(t));
  }
  for (auto& t : tables_) {
    if (t.name.rfind("MSys", 0) == 0) t.looksRight = CatalogCheck(t.name);
  }
}

void Salvager::WalkTables() {
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    Table& t = tables_[i];
    if (!t.root) continue;
    auto w = file_.WalkTable(t.root, &owner_, static_cast<std::int32_t>(i + 1));
    t.leaves = std::move(w.leaves);
    t.holes = std::move(w.holes);
  }
  // Index pages are claimed too, so that a scan never takes them for rows.
  for (auto& ix : indexes_) {
    if (ix.root) file_.WalkIndex(ix.root, &owner_, nullptr);
  }
}

double Salvager::Fit(const Table& t, const Record& r) const {
  if (r.empty() || r.size() > t.cols.size()) return 0;
  if (t.looksRight && !t.looksRight(r)) return 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const Val& v = r[i];
    const Column& c = t.cols[i];
    if (v.type == SQLITE_NULL) continue;
    if (static_cast<int>(i) == t.ipk) return 0;  // stored as NULL
    bool ok = true;
    switch (c.fieldType) {
      case 1:
      case 2:
      case 3:
      case 4:
        ok = v.type == SQLITE_INTEGER;
        break;
      case 5:
      case 6:
      case 7:
      case 8:
        ok = v.type == SQLITE_INTEGER || v.type == SQLITE_FLOAT;
        break;
      case 10:
      case 12:
        ok = v.type == SQLITE_TEXT;
        break;
      case 11:
        ok = v.type == SQLITE_BLOB;
        break;
      default:
        if (c.affinity == 'T')
          ok = v.type == SQLITE_TEXT || v.type == SQLITE_BLOB;
        if (c.affinity == 'I' || c.affinity == 'R' || c.affinity == 'N') {
          ok = v.type != SQLITE_TEXT || !IsNumberText(v.s);
        }
    }
    if (!ok) return 0;
  }
  // A shorter record fits (a column added later), but less surely.
  return r.size() == t.cols.size() ? 1.0 : 0.5;
}

void Salvager::AssignOrphans(bool catalogOnly) {
  auto groups = file_.OrphanGroups(owner_);
  std::size_t unplaced = 0;
  for (auto& g : groups) {
    // Sample the group's records.
    std::vector<Record> sample;
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (auto pg : g) {
      int taken = 0;
      file_.ForEachCell(pg, [&](std::int64_t rowid, const Record* r) {
        if (!r || taken >= 40 || sample.size() >= 600) return;
        sample.push_back(*r);
        ++taken;
        lo = std::min(lo, rowid);
        hi = std::max(hi, rowid);
      });
    }
    if (sample.empty()) continue;
    int best = -1;
    double bestScore = 0;
    int bestRank = -1;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
      const Table& t = tables_[i];
      if (catalogOnly && !t.looksRight) continue;
      double score = 0;
      for (auto& r : sample) score += Fit(t, r);
      score /= static_cast<double>(sample.size());
      if (score < 0.75) continue;
      // Among equal fits: a table with a hole that spans the rows, then one
      // with any hole or without a root, then the first.
      int rank = 0;
      for (auto& [a, b] : t.holes) {
        if (lo > a && hi <= b) rank = 2;
      }
      if (rank == 0 && (!t.holes.empty() || !t.root)) rank = 1;
      if (best < 0 || score > bestScore + 1e-9 ||
          (score > bestScore - 1e-9 && rank > bestRank)) {
        best = static_cast<int>(i);
        bestScore = score;
        bestRank = rank;
      }
    }
    if (best < 0) {
      if (!catalogOnly) unplaced += g.size();
      continue;
    }
    for (auto pg : g) {
      owner_[pg] = best + 1;
      if (file_.Kind(pg) == salvage::kTableLeaf) {
        tables_[best].orphanLeaves.push_back(pg);
      }
    }
  }
  if (unplaced) {
    report_.Notes.push_back(
        std::to_string(unplaced) +
        " pages hold rows that fit no known table; they were left out.");
  }
}

std::vector<Record> Salvager::CatalogRows(const std::string& name) {
  std::vector<Record> rows;
  Table* t = Find(name);
  if (!t) return rows;
  std::set<std::int64_t> seen;
  for (auto* list : {&t->leaves, &t->orphanLeaves}) {
    for (auto pg : *list) {
      file_.ForEachCell(pg, [&](std::int64_t rowid, const Record* r) {
        if (r && seen.insert(rowid).second) {
          Record rec = *r;
          if (t->ipk >= 0 && t->ipk < static_cast<int>(rec.size())) {
            rec[t->ipk] = Val{SQLITE_INTEGER, rowid, 0, {}};
          }
          rec.resize(t->cols.size());
          rows.push_back(rec);
        }
      });
    }
  }
  return rows;
}

void Salvager::ApplyCatalog() {
  auto fieldRows = CatalogRows("MSysFields");
  auto tableRows = CatalogRows("MSysTables");
  // Field lists per table, in field order.
  std::map<std::string, std::vector<std::pair<std::int64_t, Column>>> fields;
  std::map<std::string, std::string> spelled;
  {
    for (auto& r : fieldRows) {
      if (r[0].type != SQLITE_TEXT || r[2].type != SQLITE_TEXT ||
          r[3].type != SQLITE_INTEGER) {
        continue;
      }
      Column c;
      c.name = r[2].s;
      c.fieldType = static_cast<int>(r[3].i);
      c.size = r[4].type == SQLITE_INTEGER ? static_cast<int>(r[4].i) : 0;
      fields[Lower(r[0].s)].emplace_back(
          r[1].type == SQLITE_INTEGER ? r[1].i : 0, c);
      spelled[Lower(r[0].s)] = r[0].s;
    }
  }
  for (auto& [key, list] : fields) {
    std::stable_sort(list.begin(), list.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
  }
  // Tables named by the catalog whose schema rows are lost, in creation order.
  std::vector<std::pair<std::int64_t, std::string>> order;
  {
    for (auto& r : tableRows) {
      if (r[1].type == SQLITE_TEXT) order.emplace_back(r[0].i, r[1].s);
    }
  }
  std::sort(order.begin(), order.end());
  for (auto& [key, name] : spelled) {
    if (std::none_of(order.begin(), order.end(),
                     [&](auto& o) { return SameName(o.second, name); })) {
      order.emplace_back(INT64_MAX, name);
    }
  }
  for (auto& [ord, name] : order) {
    auto f = fields.find(Lower(name));
    if (Find(name) || f == fields.end()) continue;
    std::vector<Column> cols;
    for (auto& [o, c] : f->second) cols.push_back(c);
    Table t;
    t.name = name;
    t.sql = TableSqlFromFields(name, cols);
    t.catalogOnly = true;
    AddTable(std::move(t));
    report_.Notes.push_back(
        "Table '" + name +
        "' was rebuilt from the catalog (its definition was lost).");
  }
  // Field types and sizes for every table the catalog describes.
  for (auto& t : tables_) {
    auto f = fields.find(Lower(t.name));
    if (f == fields.end()) continue;
    for (auto& [o, fc] : f->second) {
      for (auto& c : t.cols) {
        if (SameName(c.name, fc.name)) {
          c.fieldType = fc.fieldType;
          c.size = fc.size;
        }
      }
    }
  }
}

bool Salvager::BreaksFieldRule(const Table& t, const Record& r) const {
  for (std::size_t i = 0; i < r.size() && i < t.cols.size(); ++i) {
    if (BreaksField(r[i], t.cols[i].fieldType, t.cols[i].size)) return true;
  }
  return false;
}

void Salvager::SetAside(Conn& out, const Table& t, std::uint32_t page,
                        const Record& r) {
  if (!setAside_) {
    out.Exec(
        "CREATE TABLE IF NOT EXISTS MSysSalvaged(TableName TEXT, Page "
        "INTEGER, Data TEXT)");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(out.get(),
                       "INSERT INTO MSysSalvaged(TableName, Page, Data) "
                       "VALUES (?, ?, ?)",
                       -1, &st, nullptr);
    setAside_.reset(st);
  }
  sqlite3_stmt* st = setAside_.get();
  std::string data = RowText(r);
  sqlite3_bind_text(st, 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, page);
  sqlite3_bind_text(st, 3, data.c_str(), -1, SQLITE_TRANSIENT);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) {
    throw Error(std::string("Could not write the repaired database (") +
                sqlite3_errmsg(out.get()) + ").");
  }
}

// Inserts the rows of one table: reached pages first, then the pages found by
// scanning; the first copy of a rowid wins.
void Salvager::CopyRows(Conn& out, Table& t, RepairReport::TableCount* count) {
  std::string cols = "rowid", marks = "?";
  for (std::size_t i = 0; i < t.cols.size(); ++i) {
    if (static_cast<int>(i) == t.ipk) continue;
    cols += ", " + Quote(t.cols[i].name);
    marks += ", ?";
  }
  Stmt ins(out.get(), "INSERT INTO " + Quote(t.name) + " (" + cols +
                          ") VALUES (" + marks + ")");
  // An index read whole names every live row: a row on a page outside the
  // table's tree that it does not name is deleted data (from a page the
  // damaged free list no longer lists).
  std::unordered_set<std::int64_t> indexed;
  bool authoritative = IndexedRowids(t, &indexed);
  std::unordered_set<std::int64_t> found;
  std::vector<std::int64_t> failed;
  std::int64_t unreadableCells = 0, duplicates = 0, stale = 0;
  for (auto* list : {&t.leaves, &t.orphanLeaves}) {
    bool orphans = list == &t.orphanLeaves;
    for (auto pg : *list) {
      file_.ForEachCell(pg, [&](std::int64_t rowid, const Record* rec) {
        if (orphans && authoritative && !indexed.count(rowid)) {
          ++stale;
          return;
        }
        if (!rec) {
          if (rowid == salvage::kNoRowid) {
            ++unreadableCells;
          } else {
            failed.push_back(rowid);
          }
          return;
        }
        if (!found.insert(rowid).second) {
          ++duplicates;
          return;
        }
        Record r = *rec;
        if (r.size() > t.cols.size() || BreaksFieldRule(t, r)) {
          SetAside(out, t, pg, r);
          ++count->SetAside;
          return;
        }
        r.resize(t.cols.size());
        sqlite3_stmt* st = ins.get();
        sqlite3_bind_int64(st, 1, rowid);
        int n = 2;
        for (std::size_t i = 0; i < r.size(); ++i) {
          if (static_cast<int>(i) != t.ipk)
            Bind(st, n++, r[i], file_.encoding());
        }
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc == SQLITE_DONE) {
          ++count->Saved;
        } else if ((rc & 0xff) == SQLITE_CONSTRAINT) {
          SetAside(out, t, pg, r);
          ++count->SetAside;
        } else {
          throw Error(std::string("Could not write the repaired database (") +
                      sqlite3_errmsg(out.get()) + ").");
        }
      });
    }
  }
  // Lost: rows known to exist (an index names them, or their cell is there
  // but cannot be decoded) that did not come back, plus cells whose rowid
  // cannot even be read.
  for (auto id : failed) indexed.insert(id);
  std::int64_t missing = 0;
  for (auto id : indexed) missing += !found.count(id);
  count->Lost = unreadableCells + missing;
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
  if (!t.holes.empty()) {
    report_.Notes.push_back(
        "Table '" + t.name + "': " + std::to_string(t.holes.size()) +
        " pages of its tree could not be read" +
        (t.orphanLeaves.empty()
             ? "."
             : "; rows found elsewhere in the file were restored."));
  }
}

// The rowids the indexes of a table name; true when one of them was read
// whole, so that the set holds every live row.
bool Salvager::IndexedRowids(const Table& t,
                             std::unordered_set<std::int64_t>* ids) {
  bool whole = false;
  std::function<void(const Record&)> fn = [&](const Record& r) {
    if (r.size() >= 2 && r.back().type == SQLITE_INTEGER)
      ids->insert(r.back().i);
  };
  for (auto& ix : indexes_) {
    if (!ix.root || !SameName(ix.table, t.name)) continue;
    std::vector<std::int32_t> claimed(file_.pageCount() + 1, 0);
    whole = file_.WalkIndex(ix.root, &claimed, &fn) || whole;
  }
  return whole;
}

void Salvager::WriteNewFile(const std::string& tmp) {
  Conn out(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  out.Exec("PRAGMA page_size=" + std::to_string(file_.pageSize()));
  if (file_.autoVacuum()) {
    out.Exec("PRAGMA auto_vacuum=" + std::to_string(file_.autoVacuum()));
  }
  if (file_.encoding() != SQLITE_UTF8) {
    out.Exec(file_.encoding() == SQLITE_UTF16LE ? "PRAGMA encoding='UTF-16le'"
                                                : "PRAGMA encoding='UTF-16be'");
  }
  auto headerInt = [&](int off) {
    return std::to_string(
        static_cast<std::int32_t>(salvage::Get32(file_.header() + off)));
  };
  out.Exec(
      "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; PRAGMA "
      "user_version=" +
      headerInt(60) + "; PRAGMA application_id=" + headerInt(68));
  out.Exec("BEGIN");
  std::vector<bool> created(tables_.size(), false);
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    Table& t = tables_[i];
    bool hasData = t.root || !t.orphanLeaves.empty();
    if (t.catalogOnly && !hasData && t.name.rfind("MSys", 0) == 0 &&
        !Find("MSysDatabase")->root &&
        Find("MSysDatabase")->orphanLeaves.empty()) {
      continue;  // a plain SQLite file without our catalog: add none
    }
    std::string err = out.TryExec(t.sql);
    if (!err.empty()) {
      report_.Notes.push_back("Table '" + t.name +
                              "' could not be recreated (" + err + ").");
      continue;
    }
    created[i] = true;
  }
  // Indexes: the recovered texts; for a table rebuilt from the catalog, the
  // catalog's index list. Unique ones before the rows, so that rows that
  // collide are set aside; the others after, which is faster.
  std::vector<std::string> unique, plain;
  for (auto& ix : indexes_) {
    Table* t = Find(ix.table);
    if (!t || ix.sql.empty()) continue;
    (IsUniqueIndexSql(ix.sql) ? unique : plain).push_back(ix.sql);
  }
  for (auto& r : CatalogRows("MSysIndexes")) {
    Table* t = r[0].type == SQLITE_TEXT ? Find(r[0].s) : nullptr;
    if (!t || !t->catalogOnly || r[2].type != SQLITE_TEXT ||
        r[3].type != SQLITE_TEXT) {
      continue;
    }
    std::string name = t->name + "." + r[2].s;
    if (std::any_of(indexes_.begin(), indexes_.end(), [&](const IndexRow& ix) {
          return SameName(ix.name, name);
        })) {
      continue;
    }
    std::string cols;
    std::size_t p = 0;
    const std::string& f = r[3].s;
    while (p <= f.size()) {
      std::size_t e = std::min(f.find(';', p), f.size());
      std::string part = f.substr(p, e - p);
      bool desc = !part.empty() && part[0] == '-';
      if (!part.empty() && (part[0] == '-' || part[0] == '+')) part.erase(0, 1);
      if (!part.empty())
        cols += (cols.empty() ? "" : ", ") + Quote(part) +
                (desc ? " DESC" : " ASC");
      p = e + 1;
    }
    bool isUnique = (r[4].type == SQLITE_INTEGER && r[4].i) ||
                    (r[5].type == SQLITE_INTEGER && r[5].i);
    std::string sql = std::string("CREATE ") + (isUnique ? "UNIQUE " : "") +
                      "INDEX " + Quote(name) + " ON " + Quote(t->name) + " (" +
                      cols + ")";
    (isUnique ? unique : plain).push_back(sql);
  }
  // With double-quoted strings off, an index on a column the rebuilt table
  // lacks fails instead of indexing the column's name as a constant.
  auto createAll = [&](const std::vector<std::string>& list, const char* what) {
    for (auto& sql : list) {
      sqlite3_db_config(out.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
      std::string err = out.TryExec(sql);
      sqlite3_db_config(out.get(), SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
      if (!err.empty()) {
        report_.Notes.push_back(std::string(what) +
                                " could not be recreated (" + err +
                                "): " + sql);
      }
    }
  };
  createAll(unique, "An index");
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (!created[i]) continue;
    RepairReport::TableCount count;
    count.Table = tables_[i].name;
    CopyRows(out, tables_[i], &count);
    report_.Tables.push_back(count);
  }
  createAll(plain, "An index");
  createAll(others_, "A view or trigger");
  setAside_.reset();
  out.Exec("COMMIT");
  out.Close();
  // The new file must read back whole before it may replace the old one.
  Conn check(tmp, SQLITE_OPEN_READONLY);
  Stmt qc(check.get(), "PRAGMA quick_check");
  const unsigned char* res = sqlite3_step(qc.get()) == SQLITE_ROW
                                 ? sqlite3_column_text(qc.get(), 0)
                                 : nullptr;
  if (!res || std::strcmp(reinterpret_cast<const char*>(res), "ok") != 0) {
    throw Error("The repaired database did not pass its check.");
  }
}

void Salvager::Swap(const std::string& tmp) {
  std::string aside = path_ + kAsideSuffix;
  std::string folder = FolderOfPath(path_);
  SyncPath(tmp, false);
  SyncPath(folder, true);
  RenamePath(path_, aside);
  try {
    RenamePath(tmp, path_);
  } catch (...) {
    ::rename(aside.c_str(), path_.c_str());
    throw;
  }
  SyncPath(folder, true);
  ::unlink(aside.c_str());
  SyncPath(folder, true);
}

RepairReport Salvager::Run() {
  report_.Salvaged = true;
  ReadSchema();
  WalkTables();
  AssignOrphans(true);  // the catalog first: it describes the other tables
  ApplyCatalog();
  AdoptUnreadable();
  AssignOrphans(false);
  bool any = !indexes_.empty() || !others_.empty();
  for (auto& t : tables_) {
    any = any || t.root || !t.orphanLeaves.empty();
  }
  if (!any) throw Error("Unrecognized database format '" + path_ + "'.");
  if (!file_.pageSizeFromHeader()) {
    report_.Notes.push_back("The page size in the file header was damaged; " +
                            std::to_string(file_.pageSize()) + " was used.");
  }
  std::string tmp = path_ + kTmpSuffix;
  ::unlink(tmp.c_str());
  try {
    WriteNewFile(tmp);
    Swap(tmp);
  } catch (...) {
    ::unlink(tmp.c_str());
    ::unlink((tmp + "-journal").c_str());
    throw;
  }
  return report_;
}

}  // namespace

bool FinishInterruptedSalvage(const std::string& path) {
  std::string aside = path + kAsideSuffix;
  if (!PathExists(aside)) return false;
  if (PathExists(path)) {
    // The new file is in place; only the old copy's delete was missed.
    ::unlink(aside.c_str());
    return false;
  }
  RenamePath(aside, path);
  ::unlink((path + kTmpSuffix).c_str());
  SyncPath(FolderOfPath(path), true);
  return true;
}

RepairReport SalvageDatabase(const std::string& path) {
  FinishInterruptedSalvage(path);
  Salvager s(path);
  return s.Run();
}

}  // namespace glf::engine
