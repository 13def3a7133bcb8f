// The writers of the four sample databases and the archives: each turns the
// shop model into the rows of every table of its database. Stored queries
// are created with the file (writer.h); the rows go through a DbWriter.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/value.h"
#include "tools/sample/model.h"
#include "tools/sample/prng.h"
#include "tools/sample/writer.h"

namespace glf::sample {

void WriteGearloft(const ShopModel& m, DbWriter& db);
void WriteShopData(const ShopModel& m, DbWriter& db);
void WriteMgmtData(const ShopModel& m, DbWriter& db);
// The work-orders tables with the orders of one era: 2 for the live
// database, 0 or 1 for an archive.
void WriteWOrders(const ShopModel& m, DbWriter& db, int era);

// Helpers shared by the writers.
inline engine::Value Day(int day) { return engine::Value::Date(day); }
inline engine::Value DayTime(int day, int minute) {
  return engine::Value::Date(day + minute / 1440.0);
}
// "916-555-0187"
std::string Phone(Prng& r, const char* area);
// A street address of at most 32 characters.
std::string Street(Prng& r);
// The maintenance interval of a service for a profile type: false when the
// profile has no recommendation for it (type X, single-use services, no
// row for the type).
bool Interval(char profile, int serviceNo, int* miles, int* months);

}  // namespace glf::sample
