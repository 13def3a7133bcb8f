// The conversion area of the main window: the launcher behind cmdConvert
// (Part of every conversion: the window, then the data-format record, then
// the question whether to close the utility), the recovery of a conversion
// a killed run left half done, and what the front ends without a user ask
// of the conversion windows.
//
// One ConvertCommands object serves one MainForm (its owner wires the form's
// hooks to it with convert::Wire) and drives that form's repair commands.
// Everything runs on the user-interface thread.
#pragma once

#include <functional>
#include <string>

#include "convert/structure_updates.h"
#include "repair/repair_commands.h"
#include "shell/main_form.h"

namespace glf::convert {

class ConversionWindow;

// The list entries of the conversion list, as start-up fills it.
inline constexpr const char* kTo16 = "Database to 16";
inline constexpr const char* kTo32 = "Database to 32";
inline constexpr const char* kIs32 = "Database is 32";

class ConvertCommands {
 public:
  ConvertCommands(shell::MainForm& form, repair::RepairCommands& repair);

  // cmdConvert: the launcher. Does nothing at list position 0. Closes the
  // four Data controls, shows frmMakeCopy32 (positions 2 and 3) or
  // frmMakeCopy16 (position 1) modally, empties the update's title once a
  // structure update's conversion has ended, records the data format when
  // Go converted databases (the list's choice when every database has the
  // new format, else one digit per database; nothing after an archive run
  // or a window closed without Go), runs `afterConversion` when Go was
  // pressed, and asks "Do you wish to close the database utility?" (Yes
  // ends the program). Every error of its own steps is skipped.
  void cmdConvert_Click();
  void Launch(const std::function<void()>& afterConversion);

  // True when the last conversion window's run (Go) ended with its failure
  // line: a database or archive that did not convert or repair cleanly.
  bool LastConversionFailed() const { return lastFailed_; }

  // The format of each database of the set now, one digit per database in
  // mask order ("1" 32-bit, "0" 16-bit). A database that cannot be opened
  // counts as the recorded code says at its place, else as `otherwise`.
  std::string ProbeFormats(char otherwise);

  // What a front end without a user does in a conversion window
  // (ModalWindow::RunUnattended): click the status panel first and answer
  // its archive question (archives), and press Go (pressGo).
  struct Unattended {
    bool archives = false;
    bool pressGo = true;
  };
  Unattended unattended;

  shell::MainForm& form;
  // The repair commands of the form: the conversion repairs and tests what
  // it converted through them.
  repair::RepairCommands& repair;
  // The structure-update commands, whose conversion this launcher runs.
  StructureUpdates updates;

 private:
  bool lastFailed_ = false;
};

}  // namespace glf::convert
