// The two structure-update commands of the main window: cmdMileage ("&Update
// database structure for 7-digit mileage") and cmdSource ("&Update database
// structure for Marketing Sources").
//
// An update rebuilds the customer and work-orders databases from the shipped
// 32-bit templates, which carry the newer structure, through the 32-bit
// conversion in its structure-update mode (its title names the update).
//   * Data not recorded as 32-bit (the list's text is not "Database is
//     32"): the button hides, "Database to 32" is selected in the enabled
//     list (cmdConvert shows), a beep, and the message asking to convert to
//     32-bit; the ordinary conversion then brings the newer structure.
//   * Data recorded as 32-bit (position 2): after Yes to the update's
//     question, the title is set, the button hides and the conversion
//     launcher runs. For cmdSource, VerifySourceField runs once that
//     conversion has finished, before the launcher's closing question.
//   * No: nothing happens.
// A button once hidden stays hidden for the run.
#pragma once

#include <functional>

#include "shell/main_form.h"

namespace glf::convert {

class StructureUpdates {
 public:
  // Runs the conversion launcher; the function given runs after the
  // conversion (when Go was pressed), before the closing question.
  using Launcher =
      std::function<void(const std::function<void()>& afterConversion)>;

  StructureUpdates(shell::MainForm& form, Launcher launch);

  void cmdMileage_Click();
  void cmdSource_Click();

  // Normalises every customer's marketing source (filled by the
  // corrections); an error it raises goes to the error log.
  std::function<void()> VerifySourceField;

  // The title of the structure update under way ("" none): the caption of
  // its conversion window, which then converts only the databases the
  // update changes. The launcher empties it when the conversion has ended.
  std::string title;

 private:
  void Update(shell::Button& button, const char* question, const char* title,
              bool sources);

  shell::MainForm& form_;
  Launcher launch_;
};

}  // namespace glf::convert
