// What the engine's repair saved of a damaged database, in words for the
// activity log and the repair's message box.
#pragma once

#include <string>

#include "engine/engine.h"

namespace glf::repair {

// For a repair that salvaged a damaged file and set rows aside, lost rows or
// could not read parts of it, or kept the damaged original beside it: one
// line naming `database` with the rows saved (of its own tables, the
// engine's catalog not counted), set aside (in the database's table
// MSysSalvaged) and lost ("and an unknown number more", or "an unknown
// number lost", where pages were destroyed whole and no index counted their
// rows), then the tables that set aside or lost rows with their figures,
// then the engine's notes of what it could not read, then where the damaged
// original was kept. "" for every other repair. Numbers are plain decimals.
std::string SalvageSummary(const std::string& database,
                           const engine::RepairReport& report);

}  // namespace glf::repair
