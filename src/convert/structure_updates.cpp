/*
 * Handles the two structure-update buttons, which differ only in their texts and in whether the
 * sources check follows. Each click goes through Update. Update either steers the user to the
 * 32-bit conversion, or asks the update's question and, after Yes, records the title, hides the
 * button and calls the launcher. For the sources update, the launcher receives a follow-up that
 * runs VerifySourceField after the conversion and writes any error it reports to the error log.
 */
#include "convert/structure_updates.h"

#include "shell/guard.h"

namespace glf::convert {

using shell::MsgAnswer;
using shell::MsgButtons;
using shell::MsgIcon;

StructureUpdates::StructureUpdates(shell::MainForm& form, Launcher launch)
    : form_(form), launch_(std::move(launch)) {}

void StructureUpdates::cmdMileage_Click() {
  Update(form_.form.cmdMileage,
         "Do you want to update the database structure for 7-digit mileage?",
         "Update database structure for 7-digit mileage", false);
}

void StructureUpdates::cmdSource_Click() {
  Update(form_.form.cmdSource,
         "Do you want to update the database structure for additional "
         "Marketing Sources?",
         "Update database structure for Marketing Sources", true);
}

void StructureUpdates::Update(shell::Button& button, const char* question,
                              const char* title, bool sources) {
  shell::MainFormState& f = form_.form;
  shell::Ui& ui = form_.ui();
  // Only this exact text counts as 32-bit; any other text, empty included, takes the redirect
  // branch.
  if (f.List1.Text() != "Database is 32") {
    // The 16-bit Source field cannot hold the padded codes: the sources are
    // normalised by the conversion's own corrections once the data is
    // 32-bit, not here.
    button.Visible = false;
    // When several entries match, the last one wins; when none matches, ListIndex keeps its old
    // value.
    for (int i = 0; i < f.List1.ListCount(); ++i) {
      if (f.List1.Items[static_cast<std::size_t>(i)] == "Database to 32")
        f.List1.ListIndex = i;
    }
    f.List1.Enabled = true;
    ui.FormChanged();
    // Called after ListIndex is set, so the form reacts to the new selection as it would to a
    // user's click.
    form_.List1_Click();
    ui.Beep();
    ui.MessageBox(
        "To update the structure of your databases, convert them to 32-bit. "
        "Click the Convert Databases button to begin.",
        MsgIcon::Information, MsgButtons::OK, shell::kDefaultTitle);
    return;
  }
  // Data whose text reads 32-bit but is not at position 2 returns with no question and no change.
  if (f.List1.ListIndex != 2) return;
  if (ui.MessageBox(question, MsgIcon::Question, MsgButtons::YesNo,
                    shell::kDefaultTitle) != MsgAnswer::Yes) {
    return;
  }
  // Set before launch_, so the conversion that runs sees which update is under way.
  this->title = title;
  button.Visible = false;
  ui.FormChanged();
  std::function<void()> after;
  // When this is not the sources update, or VerifySourceField is unset, `after` stays empty and
  // the launcher receives an empty function.
  if (sources && VerifySourceField) {
    after = [this] {
      std::string error;
      if (!shell::Try(VerifySourceField, &error))
        form_.WriteErrorLog("VerifySourceField " + error);
    };
  }
  launch_(after);
}

}  // namespace glf::convert
