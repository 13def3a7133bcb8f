// Salvage: rebuilds a damaged database file from its pages.
//
// Steps:
//  1. Read the header: the page size is checked against the pages themselves
//     (the header's may be damaged), the page count comes from the file size.
//     Walk the free list, stopping at the first trunk page that does not look
//     like one; its pages hold deleted data and are never read for rows.
//  2. Find the schema rows: walk sqlite_schema from page 1, then scan every
//     other page for cells shaped like schema rows. A table's CREATE text is
//     only read for the layout of its records (internal/schema_text.h), an
//     index's for its table and whether it is partial, never run; views and
//     triggers are left out.
//  3. Walk each table's b-tree from its root (a leaf whose header reads but
//     whose cell pointers do not is read for the cells it can still give
//     and counted for the others). Table pages that no root reaches form
//     groups (the subtrees of surviving interior pages); each group goes to
//     the table its records fit best. The catalog tables come
//     first, since their field lists describe the user tables; a table whose
//     schema text is lost takes its layout from the catalog.
//  4. Write a fresh file beside the damaged one (write.cpp).
//  5. Open it as the engine does and check its catalog, sync it, keep the
//     damaged original beside the database, swap the new file in.
#include "engine/salvage.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/catalog_tables.h"
#include "engine/internal/schema_text.h"
#include "engine/salvage/state.h"
#include "platform/files.h"

namespace glf::engine {
namespace salvage {

// Adds a table with the record layout its CREATE text describes; false
// when the text cannot be read.
bool Salvager::AddTable(Table t, const std::string& sql) {
  if (Find(t.name)) return true;
  detail::StoredLayout layout;
  if (!detail::ParseCreateTable(sql, &layout) || layout.withoutRowid)
    return false;
  for (const auto& c : layout.columns)
    t.cols.push_back(Column{c.name, detail::AffinityOf(c.declared), {}, 0});
  t.ipk = layout.rowidColumn;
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
        Walk(*t);
      }
      continue;
    }
    PageSet probe(file_.pageCount() + 1, false);
    std::size_t width = 0;
    file_.WalkTable(root, &probe, [&](std::uint32_t pg) {
      bool damaged = false;  // its records may be garbage
      file_.ForEachCell(
          pg,
          [&](std::int64_t, const Record* r) {
            if (r && !damaged) width = std::max(width, r->size());
          },
          &damaged);
    });
    Table t;
    t.name = name;
    t.root = root;
    for (std::size_t i = 1; i <= width; ++i)
      t.cols.push_back(Column{"Field" + std::to_string(i), 'B', {}, 0});
    if (!width || Find(name)) {
      report_.Notes.push_back(
          "The definition of table '" + name +
          "' could not be read; its rows are not restored.");
      continue;
    }
    tables_.push_back(std::move(t));
    Walk(tables_.back());
    report_.Notes.push_back(
        "The definition of table '" + name +
        "' could not be read; its columns were named Field1 to Field" +
        std::to_string(width) + ".");
  }
}

void Salvager::ReadSchema() {
  claimed_.assign(file_.pageCount() + 1, false);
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
    if (seen.insert(FoldName(s.name)).second) rows.push_back(s);
    return true;
  };
  file_.WalkTable(1, &claimed_, [&](std::uint32_t pg) {
    file_.ForEachCell(pg, [&](std::int64_t rowid, const Record* r) {
      if (r) take(rowid, *r, false);
    });
  });
  for (std::uint32_t pg = 2; pg <= file_.pageCount(); ++pg) {
    if (claimed_[pg] || file_.IsFree(pg) ||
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
    claimed_[pg] = true;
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
      if (FoldName(s.name).rfind("SQLITE_", 0) == 0 || s.sql.empty()) continue;
      Table t;
      t.name = s.name;
      t.root = root;
      if (!AddTable(std::move(t), s.sql))
        unreadable_.emplace_back(s.name, root);
    } else if (s.type == "index") {
      // Only the text's shape is read: the table it names and whether a
      // WHERE clause follows the columns.
      detail::StoredIndex text;
      const bool everyRow = detail::ParseCreateIndex(s.sql, &text) &&
                            !text.partial && NamesEqual(text.table, s.table);
      indexes_.push_back({s.name, s.table, root, everyRow});
    } else {
      ++viewsAndTriggers_;
    }
  }
  // The catalog tables are always looked for, even when their schema rows
  // are lost: their layout is the engine's own.
  for (const CatalogTable& c : kCatalogTables) {
    if (Find(std::string(c.name))) continue;
    Table t;
    t.name = c.name;
    t.catalogOnly = true;
    AddTable(std::move(t), CatalogCreateSql(c));
  }
  for (auto& t : tables_) {
    if (IsCatalogTableName(t.name)) t.looksRight = CatalogCheck(t.name);
  }
}

// Walks a table's tree from its root: its leaf pages go to its list.
void Salvager::Walk(Table& t) {
  t.damagedLeaves = 0;
  t.holes = file_.WalkTable(
      t.root, &claimed_,
      [&](std::uint32_t pg) {
        store_.Append(&t.leaves, pg);
        progress_.Add();
      },
      &t.damagedLeaves);
}

std::int64_t Salvager::CopyWork() const {
  std::int64_t leaves = 0;
  for (const Table& t : tables_)
    leaves += t.leaves.size() + t.orphanLeaves.size();
  return kCopyUnits * leaves;
}

void Salvager::WalkTables() {
  for (Table& t : tables_) {
    if (t.root) Walk(t);
  }
  // Index pages are claimed too, so that a scan never takes them for rows.
  for (auto& ix : indexes_) {
    if (ix.root) file_.WalkIndex(ix.root, &claimed_, nullptr);
  }
}

// Groups the table pages no walk reached by the subtree of surviving
// interior pages they belong to: each page joins the group of its topmost
// ancestor (loops cut short), numbered by that ancestor.
void Salvager::GroupOrphans() {
  store_.ClearGroups();
  Bytes page;
  BTreePage bt;
  for (std::uint32_t pg = 1; pg <= file_.pageCount(); ++pg) {
    if (!file_.IsOrphan(pg, claimed_) || file_.Kind(pg) != kTableInterior ||
        !file_.ReadPage(pg, &page) ||
        !ParseBTree(page, pg, file_.usable(), &bt)) {
      continue;
    }
    if (file_.IsOrphan(bt.rightChild, claimed_) && bt.rightChild != pg)
      store_.Link(bt.rightChild, pg);
    for (auto off : bt.cells) {
      std::uint32_t kid = Get32(page.data() + off);
      if (file_.IsOrphan(kid, claimed_) && kid != pg) store_.Link(kid, pg);
    }
  }
  for (std::uint32_t pg = 1; pg <= file_.pageCount(); ++pg) {
    if (!file_.IsOrphan(pg, claimed_)) continue;
    std::uint32_t top = pg;
    for (int hops = 0; hops < 64; ++hops) {
      std::uint32_t up = store_.Parent(top);
      if (!up) break;
      top = up;
    }
    store_.AddToGroup(top, pg);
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
    if (!c.type) {
      // The catalog is silent: the column's affinity decides.
      if (c.affinity == 'T')
        ok = v.type == SQLITE_TEXT || v.type == SQLITE_BLOB;
      if (c.affinity == 'I' || c.affinity == 'R' || c.affinity == 'N')
        ok = v.type != SQLITE_TEXT || !IsNumberText(v.s);
    } else {
      switch (*c.type) {
        case FieldType::Boolean:
        case FieldType::Byte:
        case FieldType::Integer:
        case FieldType::Long:
          ok = v.type == SQLITE_INTEGER;
          break;
        case FieldType::Currency:
        case FieldType::Single:
        case FieldType::Double:
        case FieldType::DateTime:
          ok = v.type == SQLITE_INTEGER || v.type == SQLITE_FLOAT;
          break;
        case FieldType::Text:
        case FieldType::Memo:
          ok = v.type == SQLITE_TEXT;
          break;
        case FieldType::LongBinary:
          ok = v.type == SQLITE_BLOB;
          break;
      }
    }
    if (!ok) return 0;
  }
  // A shorter record fits (a column added later), but less surely.
  return r.size() == t.cols.size() ? 1.0 : 0.5;
}

void Salvager::AssignOrphans(bool catalogOnly) {
  GroupOrphans();
  std::int64_t unplaced = 0, unplacedCells = 0;
  store_.ForEachGroup([&](std::uint32_t group, std::int64_t pages) {
    // Sample the group's records; count its cells.
    std::vector<Record> sample;
    std::int64_t lo = INT64_MAX, hi = INT64_MIN, cells = 0;
    store_.ForEachInGroup(group, [&](std::uint32_t pg) {
      int taken = 0;
      file_.ForEachCell(pg, [&](std::int64_t rowid, const Record* r) {
        ++cells;
        if (!r || taken >= 40 || sample.size() >= 600) return;
        sample.push_back(*r);
        ++taken;
        lo = std::min(lo, rowid);
        hi = std::max(hi, rowid);
      });
    });
    // Rows that no table takes are left out, counted.
    auto leaveOut = [&] {
      if (catalogOnly || !cells) return;
      unplaced += pages;
      unplacedCells += cells;
    };
    if (sample.empty()) {
      leaveOut();
      return;
    }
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
      leaveOut();
      return;
    }
    store_.ForEachInGroup(group, [&](std::uint32_t pg) {
      claimed_[pg] = true;
      if (file_.Kind(pg) == salvage::kTableLeaf)
        store_.Append(&tables_[best].orphanLeaves, pg);
    });
  });
  if (unplaced) {
    report_.Notes.push_back(std::to_string(unplaced) + " pages hold " +
                            std::to_string(unplacedCells) +
                            " rows that fit no known table or could not be "
                            "read; they were left out.");
  }
}

std::vector<Record> Salvager::CatalogRows(const std::string& name) {
  std::vector<Record> rows;
  Table* t = Find(name);
  if (!t) return rows;
  std::set<std::int64_t> seen;
  for (const PageList* list : {&t->leaves, &t->orphanLeaves}) {
    store_.ForEach(*list, [&](std::uint32_t pg) {
      bool damaged = false;  // only records that fit are taken from it
      file_.ForEachCell(
          pg,
          [&](std::int64_t rowid, const Record* r) {
            if (r && (!damaged || Fit(*t, *r) > 0) &&
                seen.insert(rowid).second) {
              Record rec = *r;
              if (t->ipk >= 0 && t->ipk < static_cast<int>(rec.size())) {
                rec[t->ipk] = Val{SQLITE_INTEGER, rowid, 0, {}};
              }
              rec.resize(t->cols.size());
              rows.push_back(rec);
            }
          },
          &damaged);
    });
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
      c.type = FieldTypeOf(r[3]);
      c.size = r[4].type == SQLITE_INTEGER ? static_cast<int>(r[4].i) : 0;
      fields[FoldName(r[0].s)].emplace_back(
          r[1].type == SQLITE_INTEGER ? r[1].i : 0, c);
      spelled[FoldName(r[0].s)] = r[0].s;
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
                     [&](auto& o) { return NamesEqual(o.second, name); })) {
      order.emplace_back(INT64_MAX, name);
    }
  }
  for (auto& [ord, name] : order) {
    auto f = fields.find(FoldName(name));
    if (Find(name) || f == fields.end()) continue;
    std::vector<Column> cols;
    for (auto& [o, c] : f->second) cols.push_back(c);
    Table t;
    t.name = name;
    t.cols = cols;
    for (auto& c : t.cols) c.affinity = AffinityOfField(c.type);
    t.catalogOnly = true;
    tables_.push_back(std::move(t));
    report_.Notes.push_back(
        "Table '" + name +
        "' was rebuilt from the catalog (its definition was lost).");
  }
  // Field types and sizes for every table the catalog describes.
  for (auto& t : tables_) {
    auto f = fields.find(FoldName(t.name));
    if (f == fields.end()) continue;
    for (auto& [o, fc] : f->second) {
      bool twice = false;
      for (const Column& known : t.fields)
        twice |= NamesEqual(known.name, fc.name);
      if (!twice) t.fields.push_back(fc);
      for (auto& c : t.cols) {
        if (NamesEqual(c.name, fc.name)) {
          c.type = fc.type;
          c.size = fc.size;
        }
      }
    }
  }
}

bool Salvager::IsOurs() {
  if (!CatalogRows("MSysTables").empty() || !CatalogRows("MSysFields").empty())
    return true;
  for (const Record& r : CatalogRows("MSysDatabase"))
    if (r.size() >= 2 && r[0].type == SQLITE_TEXT && r[0].s == "magic" &&
        r[1].type == SQLITE_TEXT && r[1].s == kCatalogMagic)
      return true;
  return false;
}

RepairReport Salvager::Run() {
  report_.Salvaged = true;
  ReadSchema();
  WalkTables();
  AssignOrphans(true);  // the catalog first: it describes the other tables
  ApplyCatalog();
  AdoptUnreadable();
  AssignOrphans(false);
  // Only a file whose catalog shows it to be one of ours is rebuilt: the
  // result must open as one.
  if (!IsOurs())
    throw Error("Unrecognized database format '" + path_ + "'.",
                kErrNotOurFormat);
  if (viewsAndTriggers_) {
    report_.Notes.push_back(
        std::to_string(viewsAndTriggers_) +
        " views and triggers, which the engine never makes, were left out.");
  }
  if (!file_.pageSizeFromHeader()) {
    report_.Notes.push_back("The page size in the file header was damaged; " +
                            std::to_string(file_.pageSize()) + " was used.");
  }
  // The file is read; the new file will hold about as many pages as there
  // are leaves to copy.
  progress_.Set(ReadWork());
  progress_.SetTotal(ReadWork() + CopyWork() + IndexWork() +
                     CopyWork() / kCopyUnits);
  std::string tmp = path_ + kTmpSuffix;
  detail::DeleteQuietly(fs_, tmp);
  try {
    WriteNewFile(tmp);
    Swap(tmp);
    progress_.Finish();
  } catch (...) {
    detail::DeleteQuietly(fs_, tmp);
    detail::DeleteQuietly(fs_, tmp + "-journal");
    throw;
  }
  return report_;
}

}  // namespace salvage

bool FinishInterruptedSalvage(const std::string& path,
                              platform::FileSystem& fs) {
  std::string aside = path + detail::kAsideSuffix;
  if (!platform::FileExists(fs, aside)) return false;
  if (platform::FileExists(fs, path)) {
    // The new file is in place; only the old copy's delete was missed.
    fs.Delete(aside);
    fs.SyncFolder(platform::FolderOf(path));
    return false;
  }
  detail::RenameNoReplace(fs, aside, path);
  detail::DeleteQuietly(fs, path + salvage::kTmpSuffix);
  fs.SyncFolder(platform::FolderOf(path));
  return true;
}

RepairReport SalvageDatabase(const std::string& path, platform::FileSystem& fs,
                             const platform::ProgressFn& progress) {
  FinishInterruptedSalvage(path, fs);
  salvage::Salvager s(path, fs, salvage::Budget(), progress);
  return s.Run();
}

}  // namespace glf::engine
