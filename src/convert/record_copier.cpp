// The record copier. Steps (see record_copier.h for the contract):
//   1. for each listed table of the new file that the old database has:
//      open the old table (only then is the table announced), open the new
//      one, pair their fields by name, copy the rows inside one
//      transaction (saved several to one INSERT), counting refused values,
//      failed saves and a read that breaks off;
//   2. the old tables no listed table matched: counted as left behind;
//   3. the rows an earlier salvage set aside in the old MSysSalvaged;
//   4. tables whose reading broke off: copied again from a salvaged copy of
//      the old file, when the caller gave a scratch name.
// Progress is counted in rows, each weighed by its table's fields plus one:
// before step 1 the rows of the tables it will copy are counted (by the
// engine, without reading them).
#include "convert/record_copier.h"

#include <cctype>
#include <map>
#include <memory>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/names.h"

namespace glf::convert {
namespace {

using engine::Database;
using engine::Recordset;
using engine::Value;

// Engine error numbers that mean the new file itself cannot take more rows
// (the disk is full, the file cannot be written, or it is damaged): the copy
// stops there instead of counting every following row as refused.
bool WriteFailure(int code) {
  return code == kErrDiskFull || code == kErrDiskIo || code == kErrReadOnly ||
         code == kErrLocked || code == kErrDamaged;
}

// Table names compare by the engine's name rule (non-ASCII letters too).
bool SameName(const std::string& a, const std::string& b) {
  return platform::NamesEqual(a, b);
}

// "~~~5" (any number of "~" then one other character): the padded form of a
// one-character marketing source.
bool PaddedSource(const Value& v, std::string* character) {
  const std::string* s = v.IfText();
  if (!s || s->size() < 2) return false;
  const std::size_t first = s->find_first_not_of('~');
  if (first == 0 || first != s->size() - 1) return false;
  *character = s->substr(first);
  return true;
}

void Count(std::vector<std::pair<std::string, std::int64_t>>& counts,
           const std::string& name, std::int64_t n = 1) {
  for (auto& [field, count] : counts) {
    if (field == name) {
      count += n;
      return;
    }
  }
  counts.emplace_back(name, n);
}

// Rows of a table by walking it; -1 when it cannot be read through.
std::int64_t CountRows(Database& db, const std::string& table) {
  try {
    auto rs = db.OpenTable(table, engine::RecordsetType::Snapshot);
    std::int64_t n = 0;
    for (; !rs->Eof(); rs->MoveNext()) ++n;
    return n;
  } catch (const std::exception&) {
    return -1;
  }
}

// A transaction that rolls back unless committed (a hook that ends the
// program unwinds through it).
class Transaction {
 public:
  explicit Transaction(engine::DBEngine& engine) : engine_(engine) {
    engine_.BeginTrans();
  }
  ~Transaction() {
    if (open_) {
      try {
        engine_.Rollback();
      } catch (const std::exception&) {
      }
    }
  }
  void Commit() {
    open_ = false;
    engine_.CommitTrans();
  }

 private:
  engine::DBEngine& engine_;
  bool open_ = true;
};

struct Copier {
  engine::DBEngine& engine;
  const CopyHooks& hooks;
  platform::ProgressCounter progress;
  bool stopped = false;  // the new file cannot take more rows
  std::string stopError;

  // Copies the rows of `from` (a table of `source`) into `to` (of
  // `target`); sets `stopped` when the new file failed. `opened` (may be
  // empty) runs once `from` is open, before anything else.
  void CopyRows(Database& source, const std::string& from, Database& target,
                const std::string& to, TableCopy& tc,
                const std::function<void()>& opened = {});
};

void Copier::CopyRows(Database& source, const std::string& from,
                      Database& target, const std::string& to, TableCopy& tc,
                      const std::function<void()>& opened) {
  std::unique_ptr<Recordset> in, out;
  try {
    in = source.OpenTable(from, engine::RecordsetType::Snapshot);
  } catch (const glf::Error& e) {
    tc.readFailed = true;
    tc.rowsNotRead = -1;
    tc.readError = e.Description();
    return;
  }
  if (opened) opened();
  try {
    out = target.OpenTable(to);
  } catch (const glf::Error& e) {
    stopped = true;
    stopError = e.Description();
    return;
  }

  // Field pairs by name; old fields the new table lacks.
  struct Pair {
    int in, out;
    bool source;  // Customer.Source: the padded-code rule applies
  };
  std::vector<Pair> pairs;
  std::vector<int> leftBehind;
  const bool customer = SameName(to, "Customer");
  for (int i = 0; i < in->FieldCount(); ++i) {
    const std::string& name = in->Field(i).Name;
    const int j = out->FieldIndex(name);
    if (j < 0) {
      leftBehind.push_back(i);
    } else {
      pairs.push_back({i, j, customer && SameName(name, "Source")});
    }
  }
  std::vector<std::int64_t> leftValues(leftBehind.size(), 0);
  std::vector<std::string> outNames;
  for (int j = 0; j < out->FieldCount(); ++j)
    outNames.push_back(out->Field(j).Name);
  std::vector<std::int64_t> refused(outNames.size(), 0);
  std::vector<std::string> leftNames;
  for (int i : leftBehind) leftNames.push_back(in->Field(i).Name);

  const std::int64_t rowUnits = 1 + in->FieldCount();
  // Rows are saved several to one INSERT (Recordset::QueueNew): a row the
  // new table refuses is counted when its INSERT runs, and a failure of the
  // new file then also takes back the rows read after it.
  const Recordset::Refused refusedRow = [&](const glf::Error& e,
                                            std::size_t rowsAfter) {
    if (WriteFailure(e.EngineCode())) {
      // This row and the rest are not taken.
      tc.rowsRead -= 1 + static_cast<std::int64_t>(rowsAfter);
      stopped = true;
      stopError = e.Description();
      return false;
    }
    if (tc.rowsNotAdded++ == 0) tc.addError = e.Description();
    return true;
  };
  // Saving the rows queued; false when the new file failed.
  const auto save = [&](bool all) {
    try {
      tc.rowsAdded +=
          all ? out->WriteQueued(refusedRow) : out->QueueNew(refusedRow);
    } catch (const glf::Error& e) {
      // Not known row by row: nothing of the table is taken.
      stopped = true;
      stopError = e.Description();
    }
    return !stopped;
  };
  Transaction transaction(engine);
  for (;;) {
    try {
      if (in->Eof()) break;
    } catch (const glf::Error& e) {
      tc.readFailed = true;
      tc.readError = e.Description();
      break;
    }
    ++tc.rowsRead;
    try {
      out->AddNew();
    } catch (const glf::Error& e) {
      --tc.rowsRead;  // the new file takes no row at all
      stopped = true;
      stopError = e.Description();
      break;
    }
    for (const Pair& p : pairs) {
      Value v = in->Get(p.in);
      try {
        // Moved in when the field takes it as it is; kept when refused.
        out->Set(p.out, std::move(v));
      } catch (const glf::Error&) {
        std::string one;
        bool shortened = false;
        if (p.source && PaddedSource(v, &one)) {
          try {
            out->Set(p.out, Value(one));
            shortened = true;
          } catch (const glf::Error&) {
          }
        }
        if (shortened) {
          ++tc.sourcesShortened;
        } else {
          ++refused[static_cast<std::size_t>(p.out)];
        }
      }
    }
    for (std::size_t k = 0; k < leftBehind.size(); ++k) {
      if (!in->Get(leftBehind[k]).IsNull()) ++leftValues[k];
    }
    if (!save(false)) break;
    progress.Add(rowUnits);
    if (hooks.afterRow) hooks.afterRow();
    try {
      in->MoveNext();
    } catch (const glf::Error& e) {
      tc.readFailed = true;
      tc.readError = e.Description();
      break;
    }
  }
  if (!stopped) save(true);
  if (tc.readFailed) tc.rowsNotRead = -1;
  if (!stopped) {
    try {
      transaction.Commit();
    } catch (const glf::Error& e) {
      // The commit ends the old file's read too, and a damaged old file can
      // fail there after the new one committed: only rows missing from the
      // new table mean that the new file failed.
      in.reset();
      out.reset();
      if (CountRows(target, to) != tc.rowsAdded) {
        stopped = true;
        stopError = e.Description();
      } else if (!tc.readFailed) {
        tc.readFailed = true;
        tc.readError = e.Description();
      }
    }
  }
  if (stopped) {
    // Nothing of this table reached the new file.
    tc.rowsAdded = 0;
  }

  for (std::size_t k = 0; k < leftNames.size(); ++k)
    Count(tc.fieldsLeftBehind, leftNames[k], leftValues[k]);
  for (std::size_t j = 0; j < outNames.size(); ++j)
    if (refused[j] > 0) Count(tc.valuesNotHeld, outNames[j], refused[j]);
}

// Empties a table of the new file row by row (before a second copy).
void EmptyTable(engine::DBEngine& engine, Database& target,
                const std::string& table) {
  Transaction transaction(engine);
  auto rs = target.OpenTable(table);
  for (; !rs->Eof(); rs->MoveNext()) rs->Delete();
  rs->Close();
  transaction.Commit();
}

void DeleteQuietly(platform::FileSystem& fs, const std::string& path) {
  try {
    if (platform::FileExists(fs, path)) platform::DeleteFile(fs, path);
  } catch (const std::exception&) {
  }
}

// Copies the tables whose reading broke off again, from a salvaged copy of
// the old file.
void CopyFromSalvage(Copier& copier, Database& source, Database& target,
                     std::vector<TableCopy*>& damaged) {
  const std::string scratch = copier.hooks.salvageScratch;
  engine::RepairReport salvage;
  std::shared_ptr<Database> saved;
  platform::FileSystem& fs = copier.engine.fileSystem();
  try {
    DeleteQuietly(fs, scratch);
    platform::CopyFile(fs, source.Name(), scratch);
    salvage = copier.engine.RepairDatabase(scratch);
    saved = copier.engine.OpenDatabase(scratch, engine::OpenMode::Exclusive);
  } catch (const std::exception&) {
    DeleteQuietly(fs, scratch);
    return;  // the counts of the first reading stand
  }
  for (TableCopy* tc : damaged) {
    if (copier.stopped) break;
    const engine::RepairReport::TableCount* counted = nullptr;
    for (const auto& t : salvage.Tables)
      if (SameName(t.Table, tc->table)) counted = &t;
    TableCopy again;
    again.table = tc->table;
    if (copier.progress.reporting()) {
      try {
        copier.progress.SetTotal(
            copier.progress.total() +
            saved->RowCount(tc->table) *
                (1 + static_cast<std::int64_t>(
                         saved->GetTableDef(tc->table).Fields.Count())));
      } catch (const std::exception&) {
      }
    }
    try {
      EmptyTable(copier.engine, target, tc->table);
    } catch (const glf::Error& e) {
      copier.stopped = true;
      copier.stopError = e.Description();
      break;
    }
    copier.CopyRows(*saved, tc->table, target, tc->table, again);
    if (!again.readFailed) {
      again.readError = tc->readError;
      again.salvaged = true;
    }
    again.readFailed = true;
    const std::int64_t lost = counted ? counted->Lost + counted->SetAside : 0;
    // Pages destroyed whole lose rows that nothing counts: no figure then.
    const bool uncounted = counted && counted->LostUnknown;
    again.rowsNotRead = lost > 0 && again.salvaged && !uncounted ? lost : -1;
    again.setAside = tc->setAside;
    *tc = std::move(again);
  }
  saved->Close();
  DeleteQuietly(fs, scratch);
}

// Adds the rows an earlier salvage set aside in the old file's MSysSalvaged
// to the tables they belong to.
void CountSetAside(Database& source, CopyReport& report) {
  bool present = false;
  for (const auto& t : source.ListTables())
    present |= t.TableType == engine::kTableTypeTable &&
               SameName(t.Name, "MSysSalvaged");
  if (!present) return;
  std::map<std::string, std::int64_t> byTable;
  try {
    auto rs = source.OpenTable("MSysSalvaged", engine::RecordsetType::Snapshot);
    for (; !rs->Eof(); rs->MoveNext()) ++byTable[rs->Get("TableName").AsText()];
  } catch (const std::exception&) {
    return;
  }
  for (const auto& [table, n] : byTable) {
    TableCopy* entry = nullptr;
    for (auto& tc : report.tables)
      if (SameName(tc.table, table)) entry = &tc;
    if (!entry) {
      report.tables.push_back(TableCopy{});
      entry = &report.tables.back();
      entry->table = table;
    }
    entry->setAside += n;
  }
}

}  // namespace

CopyReport CopyTables(engine::DBEngine& engine, Database& source,
                      Database& target, const std::vector<std::string>& tables,
                      const CopyHooks& hooks) {
  CopyReport report;
  Copier copier{
      engine, hooks, platform::ProgressCounter(hooks.progress), false, {}};
  std::vector<engine::TableDef> oldTables, newTables;
  try {
    oldTables = source.TableDefs();
    newTables = target.TableDefs();
  } catch (const glf::Error& e) {
    report.complete = false;
    report.error = e.Description();
    return report;
  }
  auto findIn = [](const std::vector<engine::TableDef>& defs,
                   const std::string& name) -> const engine::TableDef* {
    for (const auto& d : defs)
      if (SameName(d.Name, name)) return &d;
    return nullptr;
  };

  // The rows the copy will read, for its progress.
  if (copier.progress.reporting()) {
    std::int64_t units = 0;
    for (const std::string& name : tables) {
      if (name.empty() || engine::IsCatalogTableName(name) ||
          !findIn(newTables, name))
        continue;
      if (const engine::TableDef* from = findIn(oldTables, name)) {
        try {
          units += source.RowCount(from->Name) *
                   (1 + static_cast<std::int64_t>(from->Fields.Count()));
        } catch (const std::exception&) {
          // A damaged table: its rows are not known until read.
        }
      }
    }
    copier.progress.SetTotal(units);
  }

  std::vector<bool> matched(oldTables.size(), false);
  for (const std::string& name : tables) {
    if (name.empty() || engine::IsCatalogTableName(name)) continue;
    const engine::TableDef* to = findIn(newTables, name);
    if (!to) continue;
    const engine::TableDef* from = findIn(oldTables, name);
    if (!from) continue;  // a table only the new structure has
    matched[static_cast<std::size_t>(from - oldTables.data())] = true;
    TableCopy tc;
    tc.table = to->Name;
    // The table is announced only once the old one opened.
    copier.CopyRows(source, from->Name, target, to->Name, tc, [&] {
      if (hooks.beginTable) hooks.beginTable(name);
    });
    report.tables.push_back(std::move(tc));
    if (copier.stopped) break;
  }

  if (!copier.stopped) {
    for (std::size_t k = 0; k < oldTables.size(); ++k) {
      if (matched[k]) continue;
      TableCopy tc;
      tc.table = oldTables[k].Name;
      tc.notInTarget = true;
      tc.rowsLeftBehind = CountRows(source, oldTables[k].Name);
      report.tables.push_back(std::move(tc));
    }
    CountSetAside(source, report);

    std::vector<TableCopy*> damaged;
    for (auto& tc : report.tables)
      if (tc.readFailed) damaged.push_back(&tc);
    if (!damaged.empty() && !hooks.salvageScratch.empty())
      CopyFromSalvage(copier, source, target, damaged);
  }
  // The copy went through to its end: the whole of it is done, whatever
  // the counts estimated (rows that could not be read are not copied).
  if (!copier.stopped) copier.progress.Finish();
  if (copier.stopped) {
    report.complete = false;
    report.error = copier.stopError;
  }
  return report;
}

CopyReport CopyAllTables(engine::DBEngine& engine, Database& source,
                         Database& target, const CopyHooks& hooks) {
  std::vector<std::string> names;
  try {
    for (const auto& d : target.TableDefs()) names.push_back(d.Name);
  } catch (const glf::Error& e) {
    CopyReport report;
    report.complete = false;
    report.error = e.Description();
    return report;
  }
  return CopyTables(engine, source, target, names, hooks);
}

}  // namespace glf::convert
