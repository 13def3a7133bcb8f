// The four databases of a shop, in repair-mask order, with what the main
// window needs to know of each.
#pragma once

#include <array>

#include "shell/ui.h"

namespace glf::shell {

enum class Db { Gearloft = 0, MgmtData = 1, ShopData = 2, WOrders = 3 };

struct DatabaseInfo {
  Db db;
  const char* file;          // "gearloft.mdb" (names compare in any case)
  const char* tag;           // "Gearloft.MDB": the option's caption
  ControlId option;          // optGearloft
  const char* recordSource;  // what its Data control opens: "Customer"
  // Preliminary evaluation: the message box text (interactive run) and the
  // activity-log line (automatic mode) when the database cannot be opened.
  const char* evalMessage;
  const char* evalLogLine;
};

// In repair-mask order: gearloft, mgmtdata, shopdata, w_orders.
const std::array<DatabaseInfo, 4>& Databases();
const DatabaseInfo& InfoOf(Db db);

// The order of the preliminary evaluation: gearloft, shopdata, w_orders,
// mgmtdata.
inline constexpr std::array<Db, 4> kEvaluationOrder = {
    Db::Gearloft, Db::ShopData, Db::WOrders, Db::MgmtData};

}  // namespace glf::shell
