// The null-field correction sets as data: for each database of the set,
// the (table, field) pairs that the correction after every compaction
// visits, in order, and how each is filled. The corrections run them; every
// new database made from the schemas (the schema builder, the templates,
// the sample shops) gets the engine's index of those fields' empty values,
// so that a pass reads only the damaged records from the start.
#pragma once

#include <span>

#include "engine/engine.h"
#include "schema/schema.h"

namespace glf::schema {

// One row of a set: the names as the set spells them (any case).
struct NullFieldRow {
  const char* table;
  const char* field;
  bool unique;              // a fresh identifier instead of the default
  const char* defaultText;  // "DELETE": delete the record; nullptr: today's
                            // date "mm/dd/yyyy"
};

// The rows of the set of `kind`, in order.
std::span<const NullFieldRow> NullFieldRows(Kind kind);

// The one row of the set for any other database and for archives.
inline constexpr NullFieldRow kOtherNullFieldRow = {"tasks", "taskdescription",
                                                    false, "?"};

// Keeps the engine's index of empty values (Database::KeepEmptiesIndex) of
// every field the set of `kind` visits, in `db`; a row whose table or field
// `db` lacks is passed over. Raises the engine's error when an index cannot
// be written.
void KeepEmptiesIndexes(engine::Database& db, Kind kind);

}  // namespace glf::schema
