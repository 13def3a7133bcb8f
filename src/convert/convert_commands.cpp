// The conversion launcher (cmdConvert), the format probe and the recovery at
// load. Launcher steps:
//   1. nothing at list position 0;
//   2. the four Data controls closed;
//   3. frmMakeCopy32 (positions 2, 3), frmMakeCopy16 (position 1) or, for
//      the entry "Database from Jet", the Jet run shown modally;
//   4. a structure update's title emptied once its conversion has ended;
//   5. the data format recorded when Go converted databases: the list's
//      choice (SaveDatabaseFormat) when every database has the new format,
//      else (and always after the Jet run, which the list's choice does not
//      name) one digit per database;
//   6. the caller's follow-up, when Go was pressed;
//   7. "Do you wish to close the database utility?" (Yes ends the program).
#include "convert/convert_commands.h"

#include <memory>

#include "convert/database_swap.h"
#include "convert/make_copy16.h"
#include "convert/make_copy32.h"
#include "convert/make_copy_jet.h"
#include "format/data_format.h"
#include "repair/hooks.h"
#include "shell/guard.h"

namespace glf::convert {

using shell::MsgAnswer;
using shell::MsgButtons;
using shell::MsgIcon;
using shell::Try;

ConvertCommands::ConvertCommands(shell::MainForm& f,
                                 repair::RepairCommands& repairCommands)
    : form(f),
      repair(repairCommands),
      updates(f, [this](const std::function<void()>& afterConversion) {
        Launch(afterConversion);
      }) {}

void ConvertCommands::cmdConvert_Click() { Launch({}); }

void ConvertCommands::Launch(const std::function<void()>& afterConversion) {
  shell::MainForm& f = form;
  const int position = f.form.List1.ListIndex;
  if (position <= 0) return;

  for (engine::DataControl* control :
       {&f.datGearloft, &f.datMgmtData, &f.datShopData, &f.datWOrders}) {
    Try([&] { control->Close(); });
  }

  // "Database from Jet" comes after the other entries: its position
  // depends on whether "Database is 32" is listed, so its text decides.
  const bool fromJet = f.form.List1.Text() == "Database from Jet";
  std::unique_ptr<ConversionWindow> window;
  if (fromJet) {
    window = std::make_unique<FrmMakeCopyJet>(*this);
  } else if (position == 2 || position == 3) {
    window = std::make_unique<FrmMakeCopy32>(*this);
  } else if (position == 1) {
    window = std::make_unique<FrmMakeCopy16>(*this);
  } else {
    return;
  }
  lastFailed_ = false;
  struct NoteOutcome {
    ConvertCommands& c;
    ConversionWindow& w;
    // Also when the program ends inside the window.
    ~NoteOutcome() { c.lastFailed_ = w.GoPressed() && w.ConversionFailed(); }
  } note{*this, *window};
  Try([&] { f.ui().ShowModal(*window); });
  // A structure update ends with its conversion: a later conversion in the
  // same run handles every database again.
  updates.title.clear();

  if (window->GoPressed()) {
    const std::string code = window->RecordedCode();
    if (!code.empty()) {
      if (code == std::string(4, window->TargetDigit()) && !fromJet) {
        Try([&] { f.SaveDatabaseFormat(); });
      } else {
        f.run.FormatCode = code;
        f.RecordFormat(code);
      }
    }
    if (afterConversion) Try(afterConversion);
  }

  if (f.ui().MessageBox("Do you wish to close the database utility?",
                        MsgIcon::Question, MsgButtons::YesNo,
                        "Close Database Utility") == MsgAnswer::Yes) {
    f.cmdClose_Click();
  }
}

std::string ConvertCommands::ProbeFormats(char otherwise) {
  const std::string& recorded = form.run.FormatCode;
  std::string digits;
  for (const schema::DatabaseFacts& info : schema::Databases()) {
    const std::size_t k = digits.size();
    char digit =
        recorded.size() == 4 && (recorded[k] == '0' || recorded[k] == '1')
            ? recorded[k]
            : otherwise;
    Try([&] {
      auto db = form.engine().OpenDatabase(form.DataPath(info.file),
                                           engine::OpenMode::Shared, true);
      digit = db->Format() == engine::FileFormat::Jet16 ? '0' : '1';
      db->Close();
    });
    digits += digit;
  }
  return digits;
}

}  // namespace glf::convert
