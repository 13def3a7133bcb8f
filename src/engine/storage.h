// How the engine stores a value in its SQLite file (Date/Time as a REAL day
// serial, Boolean as -1 / 0, Single rounded to float precision, Currency
// with four decimals), for a writer that fills tables of the engine's layout
// directly, such as the sample shop generator's bulk load.
#pragma once

#include <sqlite3.h>

#include "engine/value.h"

namespace glf::engine {

// Binds `v`, already converted to a field of type `t` (CoerceToField), to
// parameter `idx` of `st`. A text is bound in place: `v` must outlive the
// statement's next reset.
void BindStoredValue(sqlite3_stmt* st, int idx, const Value& v, FieldType t);

}  // namespace glf::engine
