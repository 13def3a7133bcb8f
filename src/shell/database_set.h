// The main window's side of the shop's four databases (their names are in
// schema/databases.h): the option that selects each, and the order of the
// preliminary evaluation.
#pragma once

#include <array>

#include "schema/databases.h"
#include "shell/ui.h"

namespace glf::shell {

// The main window's option of `kind`: optGearloft, optMgmtData, optShopData,
// optWOrders.
ControlId OptionOf(schema::Kind kind);

// The order of the preliminary evaluation: gearloft, shopdata, w_orders,
// mgmtdata.
inline constexpr std::array<schema::Kind, 4> kEvaluationOrder = {
    schema::Kind::Gearloft, schema::Kind::ShopData, schema::Kind::WOrders,
    schema::Kind::MgmtData};

}  // namespace glf::shell
