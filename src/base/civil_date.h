// Days and civil dates of the proleptic Gregorian calendar, counted from
// 1 Jan 1970 (day 0), by H. Hinnant's algorithms: exact for every year an
// int holds, negative years included, with no table and no locale.
#pragma once

#include <cstdint>

namespace glf::base {

// The day number of year/month/day. `month` must be 1..12 and `day` 1..31;
// a day past the month's end counts on into the next month (31 Feb is
// 3 Mar), so callers check the day against the month's length first.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);

// The civil date of day number `days`; the inverse of DaysFromCivil.
void CivilFromDays(std::int64_t days, int* year, int* month, int* day);

}  // namespace glf::base
