// Names in the SQL the engine gives SQLite. Every identifier (table, column,
// index, savepoint) is written through QuoteIdentifier, never spliced in as
// it stands; names compare without regard to case by platform::NamesEqual.
#pragma once

#include <string>
#include <string_view>

namespace glf::engine {

// An SQLite identifier in double quotes, inner quotes doubled: a"b -> "a""b".
std::string QuoteIdentifier(std::string_view name);

}  // namespace glf::engine
