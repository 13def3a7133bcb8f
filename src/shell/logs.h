// Time stamps and line texts of the logs. The logs themselves are
// MainForm::AutoLog and MainForm::WriteErrorLog (main_form.h); both are
// opened without following a symbolic link (platform::Links::Refuse).
#pragma once

#include <string>

#include "platform/clock.h"

namespace glf::shell {

// "mm/dd/yyyy hh:nn am/pm", the hour on the 12-hour clock (12 at midnight
// and at noon): the activity log's stamp.
std::string ActivityLogStamp(const platform::LocalDateTime& t);
// "mm/dd/yy hh:mm am/pm" with minutes after the hour: the error log's stamp.
std::string ErrorLogStamp(const platform::LocalDateTime& t);

// `text` with every CR and LF turned into a blank: what goes into one line
// of a log, so that a name or an error description can never break it.
std::string OneLine(std::string text);

}  // namespace glf::shell
