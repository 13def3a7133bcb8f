/*
 * Turns the plain values of the Ui seam into the numbers and text that front ends show: progress
 * becomes a percent and a bar label, and icons and controls get their names. Each function reads
 * only its argument and keeps no state, so any front end may call them in any order.
 */
#include "shell/ui.h"

#include "platform/progress.h"

namespace glf::shell {

int Progress::Percent() const { return platform::ProgressPercent(done, total); }

std::string Progress::Text() const {
  // Percent is worked out once and joined to the time-left text with two spaces. A negative
  // secondsLeft is passed to TimeLeftText unchanged.
  return std::to_string(Percent()) + "%  " +
         platform::TimeLeftText(secondsLeft);
}

const char* IconName(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information:
      return "information";
    case MsgIcon::Exclamation:
      return "exclamation";
    case MsgIcon::Critical:
      return "critical";
    case MsgIcon::Question:
      return "question";
    case MsgIcon::None:
      break;
  }
  // MsgIcon::None leaves the switch and arrives here, as does any value outside the enumerators.
  // Both print as "message".
  return "message";
}

// Every button set except the lone OK counts as a question, so OKCancel and RetryCancel count as
// much as YesNo does.
bool AsksQuestion(MsgButtons buttons) { return buttons != MsgButtons::OK; }

const char* ControlName(ControlId id) {
  switch (id) {
    case ControlId::None:
      return "None";
    case ControlId::optGearloft:
      return "optGearloft";
    case ControlId::optShopData:
      return "optShopData";
    case ControlId::optMgmtData:
      return "optMgmtData";
    case ControlId::optWOrders:
      return "optWOrders";
    case ControlId::optOther:
      return "optOther";
    case ControlId::txtOther:
      return "txtOther";
    case ControlId::List1:
      return "List1";
    case ControlId::cmdRepair:
      return "cmdRepair";
    case ControlId::cmdMileage:
      return "cmdMileage";
    case ControlId::cmdSource:
      return "cmdSource";
    case ControlId::cmdClose:
      return "cmdClose";
    case ControlId::cmdConvert:
      return "cmdConvert";
    case ControlId::cmdCompact:
      return "cmdCompact";
    case ControlId::Command1:
      return "Command1";
  }
  // Only a value outside the enumerators gets here, since each of the fifteen ControlId values has
  // its own case.
  return "?";
}

}  // namespace glf::shell
