// The main window's small handlers: prompts following the focus, the option
// group, the conversion list, the "Data Conversion:" label, Close / Esc, and
// the buttons whose commands other areas provide (hooks).
#include "platform/error.h"
#include "shell/guard.h"
#include "shell/main_form.h"

namespace glf::shell {

// Controls without a case, such as cmdMileage and cmdSource, get an empty prompt, which callers
// treat as no prompt at all.
const char* MainForm::PromptOf(ControlId control) {
  switch (control) {
    case ControlId::optGearloft:
    case ControlId::optShopData:
    case ControlId::optMgmtData:
    case ControlId::optWOrders:
      return "Select a database for maintenance using the up/down keys and "
             "press TAB when done.";
    case ControlId::optOther:
      return "To repair/compact a database not listed, press TAB otherwise "
             "select a database for maintenance using the up key.";
    case ControlId::txtOther:
      return "Enter the complete name of the database (including its "
             "extension) to repair/compact and press TAB when done.";
    case ControlId::List1:
      return "Select the database structure you want to convert the "
             "databases to and click Convert Databases";
    case ControlId::cmdRepair:
      return "Press return or click to repair the database selected or press "
             "TAB to continue.";
    case ControlId::cmdClose:
      return "Press return or click to close this maintenance window or "
             "press TAB to continue.";
    case ControlId::cmdConvert:
      return "Press ENTER or click Convert Databases to convert the databases "
             "to the structure selected or press TAB to continue.";
    default:
      return "";
  }
}

void MainForm::ClearPrompt() {
  form.panMessage.Caption.clear();
  ui_.FormChanged();
}

void MainForm::GotFocus(ControlId control) {
  Boundary([&] {
    // A repeated report for the current control does nothing, so FocusControl followed by the
    // front end's echo sets the prompt once.
    if (focus_ == control) return;  // the echo of FocusControl
    // The previous control is left first, which clears its prompt, so a control with no prompt
    // leaves the panel empty instead of showing old text.
    if (focus_ != ControlId::None) LostFocus(focus_);
    focus_ = control;
    const char* prompt = PromptOf(control);
    if (*prompt) {
      form.panMessage.Caption = prompt;
      ui_.FormChanged();
    }
  });
}

void MainForm::LostFocus(ControlId control) {
  Boundary([&] {
    // A leave reported for a control that no longer has the focus (the
    // core already moved it on) is stale: the new control's prompt stays.
    if (focus_ != control) return;
    // Only a control that set a prompt clears it, and FormChanged runs only then.
    if (*PromptOf(control)) ClearPrompt();
    focus_ = ControlId::None;
  });
}

void MainForm::FocusControl(ControlId control) {
  // The core's focus moves before the front end is told, so the front end's later GotFocus is the
  // ignored echo and its LostFocus for the old control is stale.
  GotFocus(control);
  ui_.SetFocus(control);
}

void MainForm::Option_Click(ControlId option) {
  Boundary([&] { SelectOption(option); });
}

// Only stores the text, with no redraw.
void MainForm::txtOther_Change(const std::string& text) {
  form.txtOther.Text = text;
}

void MainForm::List1_Select(int index) {
  Boundary([&] {
    // An out-of-range index leaves the selection as it was.
    if (index < 0 || index >= form.List1.ListCount()) return;
    form.List1.ListIndex = index;
    List1_Click();
  });
}

void MainForm::List1_Click() {
  Boundary([&] {
    // Before the first paint the selection is kept, but Convert's visibility is not touched.
    if (!run.FirstPaint) return;
    const std::string text = form.List1.Text();
    // Convert shows for every entry except the two that need no conversion; an empty selection
    // gives "" and so shows it too.
    form.cmdConvert.Visible =
        !(text == "Database is 32" || text == "Don't Convert");
    ui_.FormChanged();
  });
}

void MainForm::Label7_MouseUp(MouseButton button) {
  Boundary([&] {
    // Only the right button enables the list; left and middle clicks do nothing.
    if (button != MouseButton::Right) return;
    form.List1.Enabled = true;
    ui_.FormChanged();
  });
}

void MainForm::Label7_DblClick() {
  Boundary([&] {
    // Entry 0 saves nothing and shows no message.
    if (form.List1.ListIndex == 0) return;
    std::string error;
    // Try turns a failed save into a beep and an exclamation message that carries the error's
    // description, so the error does not leave the handler.
    if (Try([&] { SaveDatabaseFormat(); }, &error)) {
      ui_.MessageBox("Database format saved.", MsgIcon::Information,
                     MsgButtons::OK, kDefaultTitle);
    } else {
      ui_.Beep();
      ui_.MessageBox("The database format could not be saved.  " + error,
                     MsgIcon::Exclamation, MsgButtons::OK, kDefaultTitle);
    }
  });
}

void MainForm::cmdClose_Click() {
  Boundary([&] { End(CloseStatus()); });
}

void MainForm::KeyEscape() {
  Boundary([&] {
    // Esc ends only while Close is enabled, so it cannot end the window during work that disables
    // Close; CloseStatus gives the exit status.
    if (form.cmdClose.Enabled) End(CloseStatus());
  });
}

void MainForm::KeyF1() { RunHook(hooks.Help, "Help"); }

void MainForm::Command1_Click() {
  Boundary([&] {
    // Exit does nothing until it is enabled, and then it always ends with status 1.
    if (form.Command1.Enabled) End(1);
  });
}

// Each hook button passes its command's name to RunHook, and the missing-hook message uses that
// name.
void MainForm::cmdRepair_Click() {
  RunHook(hooks.cmdRepair_Click, "Repair and Compact");
}

void MainForm::cmdMileage_Click() {
  RunHook(hooks.cmdMileage_Click, "The 7-digit mileage update");
}

void MainForm::cmdSource_Click() {
  RunHook(hooks.cmdSource_Click, "The marketing sources update");
}

void MainForm::cmdConvert_Click() {
  RunHook(hooks.cmdConvert_Click, "Database conversion");
}

void MainForm::panMessage_DblClick() {
  RunHook(hooks.ResetQueryDefs, "The stored query reset");
}

}  // namespace glf::shell
