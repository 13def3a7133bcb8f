// The undo's work on one open database (corrections/undo.h): one save of
// the ledger at a time, inside the caller's transaction. For the undo only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corrections/ledger_format.h"
#include "engine/engine.h"

namespace glf::corrections::undo {

// The lines of one save of the ledger, in ledger order, and what an undo
// line names it by.
struct Save {
  std::string id;
  std::vector<LedgerLine> lines;
};

// What the undo's own lines of a save carry besides the change.
struct Stamp {
  std::string time;
  std::string run;
  std::int64_t change = 0;
};

// Whether a save was applied, and if not why.
struct Outcome {
  bool applied = false;
  std::string field;     // the field a conflict concerns
  std::string conflict;  // why it cannot be applied
  std::string lines;     // the undo's ledger lines (CR LF after each)
};

class Applier {
 public:
  // `db` is the database being undone, open and held by the caller;
  // `shopDatabases` are the paths of the shop's databases that may name a
  // filled identifier (opened read-only through `engine` when asked).
  Applier(engine::Database& db, std::vector<std::string> shopDatabases,
          engine::DBEngine& engine);

  // Applies `save` (its database is `db`); its lines get `stamp`.
  Outcome Apply(const Save& save, const Stamp& stamp);

 private:
  using Values = std::vector<std::pair<std::string, engine::Value>>;
  Outcome Update(const Save& save, const engine::TableDef& def,
                 const Stamp& stamp);
  Outcome PutBack(const Save& save, const engine::TableDef& def,
                  const Stamp& stamp);
  Outcome TakeOut(const Save& save, const engine::TableDef& def,
                  const Stamp& stamp);
  // The row set of the table's rows that may hold `values` (narrowed by
  // the fields an index compares exactly; every value is checked again).
  std::unique_ptr<engine::Recordset> Rows(const engine::TableDef& def,
                                          const Values& values);
  // The database and table of another table naming `value` in a field
  // `field`; "" when none does. Raises when a database cannot be read.
  std::string Referenced(const engine::TableDef& def, const std::string& field,
                         const engine::Value& value);
  engine::Database& db_;
  std::vector<std::string> shopDatabases_;
  engine::DBEngine& engine_;
};

}  // namespace glf::corrections::undo
