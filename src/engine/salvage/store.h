// Internal to the salvage: the page numbers it collects while reading a
// damaged file (each table's leaf pages, the groups of pages no root
// reaches), kept outside the process's memory so that the salvage's memory
// does not grow with the file.
//
// They live in a private temporary SQLite database (opened with an empty
// name): in a page cache of a fixed size, beyond that in a file of
// SQLite's temporary folder (SQLITE_TMPDIR, TMPDIR, /var/tmp, /usr/tmp or
// /tmp) that SQLite unlinks as it creates it, so that it is gone on every
// path, a crash included, and never lies in the shop's data folder. A file
// whose lists fit the cache never touches the disk.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/internal/connection.h"

namespace glf::engine::salvage {

// A list of pages in the store: its number there (given on the first page
// appended) and its length.
struct PageList {
  std::int64_t id = -1;
  std::int64_t count = 0;
  bool empty() const { return count == 0; }
  std::int64_t size() const { return count; }
};

class PageStore {
 public:
  // `path` is the database being salvaged, named in errors; `cacheKiB` the
  // store's page cache (its sorts get as much). Raises glf::Error when the
  // temporary database cannot be opened.
  PageStore(const std::string& path, int cacheKiB);
  ~PageStore();
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  // Appends a page to a list (the list gets its number on its first page).
  void Append(PageList* list, std::uint32_t page);
  // Calls fn for each page of the list in the order they were appended. fn
  // may append to other lists.
  void ForEach(const PageList& list,
               const std::function<void(std::uint32_t)>& fn);

  // Links between pages (child -> parent); the first link of a child stays.
  void Link(std::uint32_t child, std::uint32_t parent);
  // The parent linked to `child`, 0 when none.
  std::uint32_t Parent(std::uint32_t child);

  // Groups of pages, numbered by the caller. ClearGroups empties them and
  // the links.
  void ClearGroups();
  void AddToGroup(std::uint32_t group, std::uint32_t page);
  // Calls fn(group, pages) for each group, in the order of their lowest
  // pages. fn may append to lists and read groups.
  void ForEachGroup(const std::function<void(std::uint32_t, std::int64_t)>& fn);
  // Calls fn for each page of a group, lowest first.
  void ForEachInGroup(std::uint32_t group,
                      const std::function<void(std::uint32_t)>& fn);

 private:
  void Exec(const char* sql);
  void Each(detail::Stmt& st, const std::function<void(sqlite3_stmt*)>& fn);

  std::string path_;
  sqlite3* db_ = nullptr;
  std::int64_t lists_ = 0;
  detail::Stmt append_, link_, parent_, group_;
};

}  // namespace glf::engine::salvage
