/*
 * Maps each database kind to its option; WOrders, and any value outside the switch, reaches the
 * final optWOrders return.
 */
#include "shell/database_set.h"

namespace glf::shell {

using schema::Kind;

ControlId OptionOf(Kind kind) {
  switch (kind) {
    case Kind::Gearloft:
      return ControlId::optGearloft;
    case Kind::MgmtData:
      return ControlId::optMgmtData;
    case Kind::ShopData:
      return ControlId::optShopData;
    case Kind::WOrders:
      break;
  }
  return ControlId::optWOrders;
}

}  // namespace glf::shell
