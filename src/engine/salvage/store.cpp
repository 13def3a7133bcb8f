/*
 * Keeps the salvage's page lists, child-to-parent links and page groups in three tables of a
 * private SQLite database that the empty name makes temporary. Statements for single inserts and
 * lookups are prepared once and reset after each use. Reads that call back into the store prepare
 * their own statement, so nested reads and appends leave the shared ones alone. Any SQLite failure
 * is raised through ThrowSqlite, naming the salvaged file.
 */
#include "engine/salvage/store.h"

#include <string>

namespace glf::engine::salvage {

using detail::BindInt;
using detail::Stmt;

PageStore::PageStore(const std::string& path, int cacheKiB) : path_(path) {
  int rc = sqlite3_open_v2(
      "", &db_,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
      nullptr);
  // The handle may be set even on failure, so it is closed before the throw; the error number
  // keeps only the primary code (rc & 0xff).
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw glf::Error(
        "Could not open the salvage's temporary store for '" + path_ + "'.",
        static_cast<ErrorNumber>(kErrSqliteBase + (rc & 0xff)));
  }
  sqlite3_extended_result_codes(db_, 1);
  // Journal and sync are off because the store is thrown away. Keying list on (id, seq) returns a
  // list in append order, and keying grp on (grp, page) drops duplicate pages from a group.
  Exec(("PRAGMA cache_size=-" + std::to_string(cacheKiB) +
        "; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA "
        "temp_store=FILE;"
        "CREATE TABLE list(id INTEGER, seq INTEGER, page INTEGER, "
        "PRIMARY KEY(id, seq)) WITHOUT ROWID;"
        "CREATE TABLE link(child INTEGER PRIMARY KEY, parent INTEGER);"
        "CREATE TABLE grp(grp INTEGER, page INTEGER, PRIMARY KEY(grp, page)) "
        "WITHOUT ROWID")
           .c_str());
  append_ =
      Stmt(db_, "INSERT INTO list(id, seq, page) VALUES (?, ?, ?)", path_);
  link_ = Stmt(db_, "INSERT OR IGNORE INTO link(child, parent) VALUES (?, ?)",
               path_);
  parent_ = Stmt(db_, "SELECT parent FROM link WHERE child = ?", path_);
  group_ =
      Stmt(db_, "INSERT OR IGNORE INTO grp(grp, page) VALUES (?, ?)", path_);
}

PageStore::~PageStore() {
  // The statements are finalized first so that the close has nothing left open.
  append_.Finalize();
  link_.Finalize();
  parent_.Finalize();
  group_.Finalize();
  sqlite3_close_v2(db_);
}

void PageStore::Exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) detail::ThrowSqlite(db_, rc, path_);
}

// Steps `st` to its end, calling fn for each row; leaves it reset.
void PageStore::Each(Stmt& st, const std::function<void(sqlite3_stmt*)>& fn) {
  while (st.Step()) fn(st.get());
  st.Reset();
}

void PageStore::Append(PageList* list, std::uint32_t page) {
  // Ids come from lists_, and seq is the count before the append. For example, the first append to
  // a new list, when the store has none yet, writes (0, 0, page) and sets count to 1.
  if (list->id < 0) list->id = lists_++;
  BindInt(append_.get(), 1, list->id);
  BindInt(append_.get(), 2, list->count);
  BindInt(append_.get(), 3, page);
  append_.Step();
  append_.Reset();
  ++list->count;
}

void PageStore::ForEach(const PageList& list,
                        const std::function<void(std::uint32_t)>& fn) {
  if (list.empty()) return;
  // A statement of its own: fn may append, and the lists are read nested.
  Stmt st(db_, "SELECT page FROM list WHERE id = ? ORDER BY seq", path_);
  BindInt(st.get(), 1, list.id);
  Each(st, [&](sqlite3_stmt* s) {
    fn(static_cast<std::uint32_t>(sqlite3_column_int64(s, 0)));
  });
}

void PageStore::Link(std::uint32_t child, std::uint32_t parent) {
  BindInt(link_.get(), 1, child);
  BindInt(link_.get(), 2, parent);
  link_.Step();
  link_.Reset();
}

std::uint32_t PageStore::Parent(std::uint32_t child) {
  BindInt(parent_.get(), 1, child);
  std::uint32_t parent = 0;
  // No row gives 0, so a child linked to parent 0 reads the same as an unlinked one.
  if (parent_.Step())
    parent = static_cast<std::uint32_t>(sqlite3_column_int64(parent_.get(), 0));
  parent_.Reset();
  return parent;
}

// The page lists are kept.
void PageStore::ClearGroups() { Exec("DELETE FROM grp; DELETE FROM link"); }

void PageStore::AddToGroup(std::uint32_t group, std::uint32_t page) {
  BindInt(group_.get(), 1, group);
  BindInt(group_.get(), 2, page);
  group_.Step();
  group_.Reset();
}

void PageStore::ForEachGroup(
    const std::function<void(std::uint32_t, std::int64_t)>& fn) {
  // count(*) gives the group's size; groups with lower first pages come first.
  Stmt st(db_, "SELECT grp, count(*) FROM grp GROUP BY grp ORDER BY min(page)",
          path_);
  Each(st, [&](sqlite3_stmt* s) {
    fn(static_cast<std::uint32_t>(sqlite3_column_int64(s, 0)),
       sqlite3_column_int64(s, 1));
  });
}

void PageStore::ForEachInGroup(std::uint32_t group,
                               const std::function<void(std::uint32_t)>& fn) {
  Stmt st(db_, "SELECT page FROM grp WHERE grp = ? ORDER BY page", path_);
  BindInt(st.get(), 1, group);
  Each(st, [&](sqlite3_stmt* s) {
    fn(static_cast<std::uint32_t>(sqlite3_column_int64(s, 0)));
  });
}

}  // namespace glf::engine::salvage
