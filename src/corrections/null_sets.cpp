// The five null-field correction sets: one FixNullField call per row, in
// order; a failed row does not stop the rows after it.
#include <cstdio>
#include <span>

#include "corrections/corrections.h"

namespace glf::corrections {

namespace {

struct Row {
  const char* table;
  const char* field;
  bool unique;
  const char* defaultText;  // nullptr: today's date "mm/dd/yyyy"
};

constexpr Row kGearloft[] = {
    {"customer", "custid", true, "?"},
    {"customer", "name", false, "?"},
    {"customer", "city", false, "?"},
    {"customer", "state", false, "?"},
    {"customer", "zipcode", false, "?"},
    {"customer", "source", false, "0"},
    {"customer", "Carfax", false, "0"},
    {"automobile", "autoid", true, "?"},
    {"automobile", "autoyear", false, "?"},
    {"automobile", "automake", false, "?"},
    {"automobile", "autolicplate", true, "?"},
    {"automobile", "AutoOptions", false, "0000"},
    {"employees", "name", false, "?"},
    {"employees", "address1", false, "?"},
    {"employees", "city", false, "?"},
    {"employees", "state", false, "?"},
    {"employees", "zipcode", false, "?"},
    {"employees", "homephone", false, "?"},
    {"employees", "nickname", false, "?"},
    {"employees", "idnumber", true, "?"},
    {"employees", "startdate", false, "?"},
    {"employees", "payrate", false, "?"},
    {"history", "serviceno", false, "DELETE"},
};

constexpr Row kShopData[] = {
    {"supplier", "suppid", true, "?"},
    {"supplier", "suppliername", false, "?"},
    {"supplier", "city", false, "?"},
    {"supplier", "state", false, "?"},
    {"supplier", "zip", false, "?"},
    {"supplier", "phone", false, "?"},
    {"supplier", "contact", false, "?"},
    {"inventory", "InvPartNo", true, "?"},
    {"inventory", "InvBrand", false, "?"},
    {"inventory", "InvPartDesc", false, "?"},
    {"inventory", "InvCondition", false, "?"},
    {"inventory", "SuppID", true, "?"},
    {"inventory", "InvLastCost", false, "?"},
    {"inventory", "InvPrice", false, "?"},
    {"inventory", "InvStock", false, "?"},
    {"inventory", "InvGroup", false, "0"},
    {"inventory", "MatrixID", false, "0"},
    {"inventory", "Cat", false, "A"},
    {"tasks", "TaskID", true, "?"},
    {"tasks", "TaskDescription", false, "?"},
    {"category", "name", false, "?"},
    {"category", "cat", false, "Z"},
    {"Cores", "WDate", false, nullptr},
    {"Cores", "CoreID", false, "?"},
    {"Cores", "CoreNumber", false, "?"},
    {"Cores", "CoreDesc", false, "?"},
    {"Cores", "CustID", false, "?"},
    {"Cores", "SuppID", false, "?"},
};

// The row for "invoices"/"HazWaste" names a field that table does not have:
// it writes its error line on every compaction, as it always has.
constexpr Row kMgmtData[] = {
    {"orders", "PartsTax", false, "0"},
    {"orders", "LaborTax", false, "0"},
    {"orders", "WarPTax", false, "0"},
    {"orders", "WarLTax", false, "0"},
    {"orders", "EmplID", false, "?"},
    {"orders", "NonTaxable", false, "0"},
    {"orders", "Misc2", false, "0"},
    {"orders", "Misc1", false, "0"},
    {"orders", "Freight", false, "0"},
    {"orders", "Restock", false, "0"},
    {"orders", "Supplies", false, "0"},
    {"orders", "Commission", false, "0"},
    {"orders", "WarSuppl", false, "COMPANY"},
    {"orders", "WarTotal", false, "0"},
    {"orders", "WarHaz", false, "0"},
    {"orders", "HazWaste", false, "0"},
    {"orders", "Total", false, "0"},
    {"invoices", "HazWaste", false, "0"},
    {"orders", "ptaxrate", false, "0"},
    {"orders", "ltaxrate", false, "0"},
};

constexpr Row kWOrders[] = {
    {"tasks", "taskdescription", false, "?"},
    {"parts", "partno", false, "?"},
    {"parts", "partdesc", false, "?"},
    {"parts", "PartBrand", false, "?"},
    {"orders", "custid", true, "?"},
    {"orders", "autoid", true, "?"},
    {"payments", "ordernumber", false, "DELETE"},
};

void RunSet(Corrections& c, platform::Clock& clock, const std::string& database,
            std::span<const Row> rows) {
  for (const Row& row : rows) {
    std::string text;
    if (row.defaultText) {
      text = row.defaultText;
    } else {
      const platform::LocalDateTime now = clock.Now();
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", now.month, now.day,
                    now.year);
      text = buf;
    }
    c.FixNullField(database, row.table, row.field, row.unique, text);
  }
}

}  // namespace

void Corrections::FixNullsGearloft() {
  RunSet(*this, form_.clock(), "gearloft.mdb", kGearloft);
}
void Corrections::FixNullsShopData() {
  RunSet(*this, form_.clock(), "shopdata.mdb", kShopData);
}
void Corrections::FixNullsMgmtData() {
  RunSet(*this, form_.clock(), "mgmtdata.mdb", kMgmtData);
}

void Corrections::FixNullsWOrders(const std::string& database) {
  RunSet(*this, form_.clock(), database, kWOrders);
  ClearTechNull(database);
}

void Corrections::FixNullsOther() {
  FixNullField(form_.run.OtherDbName, "tasks", "taskdescription", false, "?");
}

}  // namespace glf::corrections
