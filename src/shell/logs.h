// Time stamps of the two logs. The logs themselves are MainForm::AutoLog and
// MainForm::WriteErrorLog (main_form.h).
#pragma once

#include <string>

#include "platform/clock.h"

namespace glf::shell {

// "mm/dd/yyyy hh:nn am/pm", the hour on the 12-hour clock (12 at midnight
// and at noon): the activity log's stamp.
std::string ActivityLogStamp(const platform::LocalDateTime& t);
// "mm/dd/yy hh:mm am/pm" with minutes after the hour: the error log's stamp.
std::string ErrorLogStamp(const platform::LocalDateTime& t);

}  // namespace glf::shell
