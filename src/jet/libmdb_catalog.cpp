// The catalog check:
//   1. the file's size against its page size (a file cut short ends inside
//      a page);
//   2. the catalog's definition read again for its declared number of rows
//      and its map of pages;
//   3. each page the map names read from the file: inside it, of the data
//      page type, owned by page 2; the first pages that fail are named;
//   4. the objects libmdb read against the declared number.
// A map entry naming another table's data page is known to occur in large
// healthy files (libmdb skips such a page with a warning): alone, with
// every declared object read, it is no problem.
#include "jet/libmdb_catalog.h"

#include <unistd.h>

#include <cstring>

namespace glf::jet {
namespace {

constexpr std::uint32_t kCatalogPage = 2;  // MSysObjects' definition
constexpr std::size_t kPagesNamed = 20;    // at most, in one problem text

// The page's type byte and owner (the table definition page of a data
// page); false when the page cannot be read whole.
bool PageHeader(int fd, std::uint64_t page, std::uint64_t pageSize,
                std::uint8_t* type, std::uint32_t* owner) {
  unsigned char h[8];
  ssize_t n;
  do {
    n = ::pread(fd, h, sizeof h, static_cast<off_t>(page * pageSize));
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof h)) return false;
  *type = h[0];
  *owner = std::uint32_t(h[4]) | std::uint32_t(h[5]) << 8 |
           std::uint32_t(h[6]) << 16 | std::uint32_t(h[7]) << 24;
  return true;
}

}  // namespace

std::vector<std::string> CheckCatalog(MdbHandle* mdb, int fd,
                                      std::uint64_t fileSize) {
  std::vector<std::string> problems;
  const std::uint64_t pageSize = static_cast<std::uint64_t>(mdb->fmt->pg_size);
  const std::uint64_t pages = fileSize / pageSize;
  if (fileSize % pageSize != 0)
    problems.push_back("the file is " + std::to_string(fileSize) +
                       " bytes, not a whole number of its " +
                       std::to_string(pageSize) + "-byte pages: page " +
                       std::to_string(pages) + " is cut short");

  MdbCatalogEntry self;
  std::memset(&self, 0, sizeof self);
  self.mdb = mdb;
  self.object_type = MDB_TABLE;
  self.table_pg = kCatalogPage;
  std::strcpy(self.object_name, "MSysObjects");
  MdbTableDef* t = mdb_read_table(&self);
  if (!t) {
    problems.push_back("its definition (page 2) cannot be read again");
    return problems;
  }

  std::vector<std::string> bad;
  std::size_t badCount = 0;
  bool onlyOtherTables = true;  // every bad page a data page of a table
  auto badPage = [&](std::uint64_t page, const std::string& why) {
    if (++badCount <= kPagesNamed)
      bad.push_back(std::to_string(page) + " (" + why + ")");
  };
  std::uint64_t previous = 0;
  for (;;) {
    gint32 next =
        mdb_map_find_next(mdb, t->usage_map, static_cast<unsigned>(t->map_sz),
                          static_cast<guint32>(previous));
    if (next == 0) break;
    if (next < 0) {
      problems.push_back("its map of pages cannot be read");
      break;
    }
    const auto page = static_cast<std::uint64_t>(next);
    if (page <= previous) {
      problems.push_back("its map of pages is damaged");
      break;
    }
    previous = page;
    if (page >= pages) {
      // The map names pages in order: the rest lie beyond the end too.
      badPage(page, "beyond the end of the file, as every later one");
      onlyOtherTables = false;
      break;
    }
    std::uint8_t type = 0;
    std::uint32_t owner = 0;
    if (!PageHeader(fd, page, pageSize, &type, &owner)) {
      badPage(page, "it cannot be read");
      onlyOtherTables = false;
    } else if (type != MDB_PAGE_DATA || owner != kCatalogPage) {
      badPage(page, "not one of its data pages");
      onlyOtherTables = onlyOtherTables && type == MDB_PAGE_DATA &&
                        owner != 0 && owner < pages;
    }
  }
  const std::uint64_t declared = t->num_rows;
  const std::uint64_t read = mdb->num_catalog;
  if (badCount > 0 && !(onlyOtherTables && read == declared)) {
    std::string list;
    for (const std::string& b : bad) list += (list.empty() ? "" : ", ") + b;
    if (badCount > bad.size())
      list += " and " + std::to_string(badCount - bad.size()) + " more";
    problems.push_back("pages of it that cannot be read: " + list);
  }

  if (read != declared)
    problems.push_back("it declares " + std::to_string(declared) +
                       " objects and " + std::to_string(read) +
                       (read == 1 ? " was" : " were") + " read");
  mdb_free_tabledef(t);
  return problems;
}

}  // namespace glf::jet
