#include "shell/database_set.h"

namespace glf::shell {

const std::array<DatabaseInfo, 4>& Databases() {
  static const std::array<DatabaseInfo, 4> kSet = {{
      {Db::Gearloft, "gearloft.mdb", "Gearloft.MDB", ControlId::optGearloft,
       "Customer",
       "Upon preliminary evaluation, the Gearloft.MDB file requires repair.",
       "Gearloft.MDB file requires repair."},
      {Db::MgmtData, "mgmtdata.mdb", "MgmtData.MDB", ControlId::optMgmtData,
       "Orders",
       "Upon preliminary evaluation, the MgmtData.MDB file requires repair.",
       "MgmtData.MDB file requires repair."},
      {Db::ShopData, "shopdata.mdb", "ShopData.MDB", ControlId::optShopData,
       "Inventory",
       "Upon preliminary evaluation, the ShopData.MDB file requires repair.",
       "ShopData.MDB file requires repair."},
      {Db::WOrders, "w_orders.mdb", "W_Orders.MDB", ControlId::optWOrders,
       "Orders",
       "Upon preliminary evaluation, the W_Orders.MDB file requires repair.",
       "W_Orders.MDB file requires repair."},
  }};
  return kSet;
}

const DatabaseInfo& InfoOf(Db db) { return Databases()[static_cast<int>(db)]; }

}  // namespace glf::shell
