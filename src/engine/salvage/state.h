// Internal to the salvage: what it learns of a damaged file while reading it
// (salvage.cpp) and writes into the new file (write.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/internal/connection.h"
#include "engine/salvage/rules.h"
#include "engine/salvage/store.h"
#include "platform/filesystem.h"

namespace glf::engine::salvage {

// A table as the salvage sees it. `cols` is the layout of its records, in
// storage order, from its CREATE text (read, never run) or, where that is
// lost, from the catalog; each column carries what the catalog says of its
// field.
struct Table {
  std::string name;
  std::uint32_t root = 0;
  bool catalogOnly = false;  // schema row lost, layout from the catalog
  std::vector<Column> cols;
  std::vector<Column> fields;  // the catalog's fields, in field order
  int ipk = -1;                // INTEGER PRIMARY KEY column (holds the rowid)
  PageList leaves;             // reached from the root
  PageList orphanLeaves;       // found by scanning
  PageFile::Holes holes;       // pages of its tree destroyed whole
  std::uint32_t damagedLeaves = 0;  // leaves read by their header alone
  std::function<bool(const Record&)> looksRight;  // catalog content check
};

// An index b-tree of the file: read for the rowids it names, never rebuilt
// from its text (the new file's indexes come from the catalog).
// `everyRow`: its CREATE text reads, is on `table`, and has no WHERE clause,
// so that it may list each of the table's rows (a partial index, or one
// whose text is lost, never tells which rows the table has).
struct IndexRoot {
  std::string name, table;
  std::uint32_t root = 0;
  bool everyRow = false;
};

// The memory budget of a salvage (see salvage.h), in KiB: the new file's
// page cache (SQLite's sorter gets as much again for each index it builds),
// the temporary rowid tables' cache, the page store's cache, and the page
// cache of the check of the new file. Tests give smaller ones.
struct Budget {
  int pageCacheKiB = 4096;
  int rowidCacheKiB = 2048;
  int storeCacheKiB = 1024;
  int verifyCacheKiB = 2048;
};

// The file a salvage writes beside the database before the swap.
inline constexpr const char* kTmpSuffix = ".salvage-tmp";

// Progress of a salvage, in units weighed by what each step costs (about
// the time it takes to read a page through), so that the time left comes
// out about right:
//   reading   1 unit a page of the file as it is classified, then the
//             walks of the tables: kReadUnits a page in all;
//   copy      kCopyUnits a leaf page whose rows are copied;
//   indexes   kIndexUnits a page the building of the indexes that are not
//             unique reads of the new file (estimated before as the leaf
//             pages of each such index's table);
//   check     1 unit a page of the new file.
// Until the reading is done, the work is estimated as kSalvageUnitsPerPage
// units a page of the file (pages.h).
inline constexpr std::int64_t kReadUnits = 2;
inline constexpr std::int64_t kCopyUnits = 20;
inline constexpr std::int64_t kIndexUnits = 3;

class Salvager {
 public:
  Salvager(const std::string& path, platform::FileSystem& fs,
           const Budget& budget = Budget(),
           const platform::ProgressFn& progress = {})
      : path_(path),
        fs_(fs),
        budget_(budget),
        progress_(progress),
        file_(path, fs, &progress_),
        store_(path, budget.storeCacheKiB) {}

  RepairReport Run();

 private:
  // Reading (salvage.cpp).
  void ReadSchema();
  bool AddTable(Table t, const std::string& sql);
  void AdoptUnreadable();
  void WalkTables();
  void Walk(Table& t);
  void GroupOrphans();
  void AssignOrphans(bool catalogOnly);
  void ApplyCatalog();
  std::vector<Record> CatalogRows(const std::string& name);
  double Fit(const Table& t, const Record& r) const;
  bool IsOurs();

  // Writing (write.cpp).
  void WriteNewFile(const std::string& tmp);
  void CreateTables(detail::Connection& out, std::vector<bool>* created);
  void CreateIndexes(detail::Connection& out, bool unique);
  void RestoreDatabaseRecord(detail::Connection& out);
  void CopyRows(detail::Connection& out, Table& t,
                RepairReport::TableCount* count);
  void SetAside(detail::Connection& out, const Table& t, std::uint32_t page,
                const Record& r);
  bool BreaksFieldRule(const Table& t, const Record& r) const;
  bool IndexedRowids(detail::Connection& out, const Table& t,
                     detail::Stmt& present, std::int64_t saved);
  void Verify(const std::string& tmp);
  void Swap(const std::string& tmp);

  Table* Find(const std::string& name) {
    for (auto& t : tables_)
      if (NamesEqual(t.name, name)) return &t;
    return nullptr;
  }

  // The units of progress of the reading, the copy and the building of the
  // indexes that are not unique (write.cpp), once the file is read.
  std::int64_t ReadWork() const { return kReadUnits * file_.pageCount(); }
  std::int64_t CopyWork() const;
  std::int64_t IndexWork();

  std::string path_;
  platform::FileSystem& fs_;
  Budget budget_;
  platform::ProgressCounter progress_;  // before file_, which reports to it
  PageFile file_;
  PageStore store_;  // page lists, outside the process's memory
  std::vector<Table> tables_;
  std::vector<IndexRoot> indexes_;
  int viewsAndTriggers_ = 0;  // left out: the engine makes none
  std::vector<std::pair<std::string, std::uint32_t>> unreadable_;
  PageSet claimed_;  // pages a walk or the orphan assignment took
  RepairReport report_;
  std::int64_t indexWork_ = -1;  // IndexWork, once worked out
};

}  // namespace glf::engine::salvage
