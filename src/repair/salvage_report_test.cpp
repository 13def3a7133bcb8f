// The line that says what a salvaging repair saved, set aside and lost.
#include "repair/salvage_report.h"

#include <gtest/gtest.h>

namespace glf::repair {
namespace {

using Count = engine::RepairReport::TableCount;

// Each case compares the whole sentence, so any change to wording, order or sums fails here.
TEST(SalvageSummary, WhatIsSaidAndWhen) {
  // Nothing is set aside or lost, so a salvage of these tables says something only through notes
  // or a kept copy. Its rows sum to 200 + 5 = 205.
  const std::vector<Count> healthy = {
      {"MSysTables", 12, 0, 0}, {"Customer", 200, 0, 0}, {"Orders", 5, 0, 0}};
  // Traced: saved is 180 + 40 + 5 = 225 with the catalog's 12 left out, set aside is 3, and lost
  // is 12 + 1 = 13. Only Customer and Vendor are listed.
  const std::vector<Count> damaged = {{"MSysTables", 12, 0, 0},
                                      {"Customer", 180, 3, 12},
                                      {"Vendor", 40, 0, 1},
                                      {"Orders", 5, 0, 0}};
  struct Case {
    const char* name;
    bool salvaged;
    std::vector<Count> tables;
    std::vector<std::string> notes;
    std::string line;
    // Defaults to "", so only cases that name a path expect the "kept as" sentence, which uses the
    // file name alone.
    std::string kept = "";
  } cases[] = {
      {"healthy repair", false, damaged, {"Index rebuilt."}, ""},
      {"salvaged, nothing missing", true, healthy, {}, ""},
      {"salvaged, nothing missing, original kept",
       true,
       healthy,
       {},
       "The repair of shop.mdb salvaged a damaged file: 205 rows saved. The "
       "damaged file was kept as shop.DMG.",
       "/data/shop.DMG"},
      {"rows set aside and lost",
       true,
       damaged,
       {},
       "The repair of shop.mdb salvaged a damaged file: 225 rows saved, 3 set "
       "aside in its table MSysSalvaged, 13 lost (Customer: 180 saved, 3 set "
       "aside, 12 lost; Vendor: 40 saved, 1 lost)."},
      {"rows lost in an unknown number",
       true,
       {{"MSysTables", 12, 0, 0},
        {"Customer", 180, 0, 12, true},
        {"Orders", 5, 0, 0, true},
        {"Vendor", 40, 0, 0}},
       {"Table 'Orders': 1 pages of its tree could not be read; an unknown "
        "number of rows on them were lost."},
       "The repair of shop.mdb salvaged a damaged file: 225 rows saved, 12 "
       "lost and an unknown number more (Customer: 180 saved, 12 lost and an "
       "unknown number more; Orders: 5 saved, an unknown number lost). Table "
       "'Orders': 1 pages of its tree could not be read; an unknown number of "
       "rows on them were lost."},
      {"catalog tables in any case are not the shop's rows",
       true,
       {{"MSYSTABLES", 12, 0, 0},
        {"msysFields", 40, 0, 0},
        {"Customer", 180, 3, 0}},
       {},
       "The repair of shop.mdb salvaged a damaged file: 180 rows saved, 3 set "
       "aside in its table MSysSalvaged (Customer: 180 saved, 3 set aside)."},
      {"a page that could not be read",
       true,
       healthy,
       {"Table 'Orders': 1 pages of its tree could not be read."},
       "The repair of shop.mdb salvaged a damaged file: 205 rows saved. Table "
       "'Orders': 1 pages of its tree could not be read."},
  };
  // SCOPED_TRACE puts the case name on any failure, since every case shares one EXPECT_EQ.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh report per case, so no notes or tables carry over between cases.
    engine::RepairReport report;
    // With salvaged false, even damaged counts and notes give "", as the first case checks.
    report.Salvaged = c.salvaged;
    report.Tables = c.tables;
    report.Notes = c.notes;
    report.DamagedCopy = c.kept;
    EXPECT_EQ(SalvageSummary("shop.mdb", report), c.line);
  }
}

}  // namespace
}  // namespace glf::repair
