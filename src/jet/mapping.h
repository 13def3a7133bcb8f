// How a genuine file's columns and values become this engine's fields and
// values. Nothing is rounded or dropped without the caller being told: a
// value comes back exact, changed (stored, with a note) or lost (Null, with
// a note).
#pragma once

#include <string>

#include "engine/engine.h"
#include "jet/stream.h"

namespace glf::jet {

// The engine field for a column. Types map one to one where the engine has
// the type; otherwise `note` says what was chosen (a fixed Binary column
// becomes Long Binary, a GUID becomes Text(38), an exact Numeric becomes
// Double). Raises nothing; a type the engine cannot hold at all gives
// `*usable` false.
engine::FieldDef MapColumn(const ColumnInfo& column, std::string* note,
                           bool* usable);

enum class ValueOutcome { Exact, Changed, Lost };

// The engine value for a streamed value (whose tag the reader has checked
// against its column's type); for Changed and Lost `problem` says why (the
// same text for the same cause, so callers can count them).
ValueOutcome MapValue(const RowValue& value, engine::Value* out,
                      std::string* problem);

}  // namespace glf::jet
