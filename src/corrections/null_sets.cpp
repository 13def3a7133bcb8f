// The five null-field correction sets (their rows in
// schema/null_field_sets.h): one FixNullField call per row, in order; a
// failed row does not stop the rows after it.
#include <cstdio>
#include <span>

#include "corrections/corrections.h"
#include "schema/null_field_sets.h"

namespace glf::corrections {

namespace {

using schema::NullFieldRow;

// Each row gets its own text; a row without one gets today's date from the clock, written as
// month/day/year.
void RunSet(Corrections& c, platform::Clock& clock, const std::string& database,
            std::span<const NullFieldRow> rows) {
  for (const NullFieldRow& row : rows) {
    std::string text;
    if (row.defaultText) {
      text = row.defaultText;
    } else {
      const platform::LocalDateTime now = clock.Now();
      // The formatted date is ten characters, and snprintf with sizeof buf cannot write past the
      // buffer.
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", now.month, now.day,
                    now.year);
      text = buf;
    }
    // FixNullField logs its own failure and returns, so a failed row does not stop the rows after
    // it.
    c.FixNullField(database, row.table, row.field, row.unique, text);
  }
}

}  // namespace

void Corrections::FixNullsGearloft() {
  RunSet(*this, form_.clock(), schema::FactsOf(schema::Kind::Gearloft).file,
         schema::NullFieldRows(schema::Kind::Gearloft));
}
void Corrections::FixNullsShopData() {
  RunSet(*this, form_.clock(), schema::FactsOf(schema::Kind::ShopData).file,
         schema::NullFieldRows(schema::Kind::ShopData));
}
void Corrections::FixNullsMgmtData() {
  RunSet(*this, form_.clock(), schema::FactsOf(schema::Kind::MgmtData).file,
         schema::NullFieldRows(schema::Kind::MgmtData));
}

// The work-order database name is passed in rather than fixed, and ClearTechNull runs only after
// all its rows.
void Corrections::FixNullsWOrders(const std::string& database) {
  RunSet(*this, form_.clock(), database,
         schema::NullFieldRows(schema::Kind::WOrders));
  ClearTechNull(database);
}

// The Other set is the single row kOtherNullFieldRow, passed as a span of one, and it runs on
// run_.OtherDbName.
void Corrections::FixNullsOther() {
  RunSet(*this, form_.clock(), run_.OtherDbName,
         {&schema::kOtherNullFieldRow, 1});
}

}  // namespace glf::corrections
