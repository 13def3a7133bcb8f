// The activity log "repair.log" and the error log "Errorlog.DAT", both in the
// working folder, appended one CR LF line per call.
#include "shell/logs.h"

#include <cstdio>

#include "format/data_format.h"
#include "platform/files.h"
#include "shell/main_form.h"

namespace glf::shell {

namespace {

// Hour on the 12-hour clock and the "am"/"pm" suffix.
int Hour12(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }
const char* AmPm(int hour) { return hour < 12 ? "am" : "pm"; }

}  // namespace

std::string ActivityLogStamp(const platform::LocalDateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d %s", t.month, t.day,
                t.year, Hour12(t.hour), t.minute, AmPm(t.hour));
  return buf;
}

std::string ErrorLogStamp(const platform::LocalDateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d %s", t.month, t.day,
                ((t.year % 100) + 100) % 100, Hour12(t.hour), t.minute,
                AmPm(t.hour));
  return buf;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

void MainForm::AutoLog(const std::string& text) {
  const std::string line = OneLine(text);
  platform::AppendTextFile(fs(), WorkPath("repair.log"),
                           ActivityLogStamp(clock_.Now()) + " " + line + "\r\n",
                           platform::Links::Refuse);
  form.lstAuto.AddItem(line);
  form.lstAuto.ListIndex = form.lstAuto.ListCount() - 1;
  ui_.FormChanged();
  Pause(0.5f);
}

void MainForm::WriteErrorLog(const std::string& text) noexcept {
  try {
    platform::AppendTextFile(fs(), WorkPath("Errorlog.DAT"),
                             form.Caption + " " + ErrorLogStamp(clock_.Now()) +
                                 ": " + OneLine(text) + "\r\n",
                             platform::Links::Refuse);
  } catch (const std::exception& e) {
    // The error log loses the entry; a front end may say so at its end.
    try {
      if (errorLogLost.empty()) errorLogLost = e.what();
    } catch (...) {
    }
  } catch (...) {
  }
}

bool MainForm::RecordFormat(const std::string& code) noexcept {
  try {
    format::WriteFormatRecord(fs(), run.DataFolder, code);
    return true;
  } catch (const std::exception& e) {
    WriteErrorLog("The data-format record Version.dat was not written: " +
                  std::string(e.what()));
  } catch (...) {
  }
  return false;
}

}  // namespace glf::shell
