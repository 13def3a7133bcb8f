/*
 * Exercises MainForm's handlers directly, mostly without a shop, with the fixture's ui recording
 * messages, beeps, focus calls and the end. Focus tests call GotFocus, LostFocus and FocusControl
 * in the order a front end would, then read the prompt panel. Option, list and label tests change
 * state through the handlers and check the controls, and the format tests read Version.dat back
 * after Label7's double-click. The remaining tests cover how Esc, Close, Exit and hooked commands
 * end the window or report errors, including an End raised two commands deep.
 */
#include <sys/stat.h>

#include "shell/test_fixture.h"
#include "shell/test_shop.h"

namespace glf::shell {
namespace {

using testing::BuildShop;
using testing::MainFormTest;
using testing::ShopSpec;

// Shared by all four database options.
const char* const kOptionPrompt =
    "Select a database for maintenance using the up/down keys and press TAB "
    "when done.";

TEST_F(MainFormTest, PromptFollowsTheFocus) {
  // Each step gives the focus to one control and expects its prompt; each move also leaves the
  // previous control.
  struct Step {
    ControlId control;
    const char* prompt;
  } steps[] = {
      {ControlId::optGearloft, kOptionPrompt},
      {ControlId::optWOrders, kOptionPrompt},
      {ControlId::optOther,
       "To repair/compact a database not listed, press TAB otherwise select a "
       "database for maintenance using the up key."},
      {ControlId::txtOther,
       "Enter the complete name of the database (including its extension) to "
       "repair/compact and press TAB when done."},
      {ControlId::List1,
       "Select the database structure you want to convert the databases to "
       "and click Convert Databases"},
      {ControlId::cmdRepair,
       "Press return or click to repair the database selected or press TAB to "
       "continue."},
      {ControlId::cmdMileage, ""},  // no prompt: the panel stays empty
      {ControlId::cmdSource, ""},
      {ControlId::cmdClose,
       "Press return or click to close this maintenance window or press TAB "
       "to continue."},
      {ControlId::cmdConvert,
       "Press ENTER or click Convert Databases to convert the databases to "
       "the structure selected or press TAB to continue."},
  };
  // The steps run in sequence, so each step's result depends on leaving the control before it.
  for (const Step& s : steps) {
    form.GotFocus(s.control);
    EXPECT_EQ(form.form.panMessage.Caption, s.prompt) << ControlName(s.control);
    EXPECT_EQ(form.Focus(), s.control);
  }
  // Leaving the focused control clears its prompt and leaves no control focused.
  form.LostFocus(ControlId::cmdConvert);
  EXPECT_EQ(form.form.panMessage.Caption, "");

  // The core moves the focus on; the front end then reports the old
  // control's leave, which must not wipe the new control's prompt.
  form.GotFocus(ControlId::cmdRepair);
  // FocusControl moves the core's focus to cmdClose at once, so cmdRepair's later leave is stale.
  form.FocusControl(ControlId::cmdClose);
  form.LostFocus(ControlId::cmdRepair);
  EXPECT_EQ(form.Focus(), ControlId::cmdClose);
  EXPECT_NE(form.form.panMessage.Caption.find("close this maintenance window"),
            std::string::npos);
}

TEST_F(MainFormTest, OptionGroupShowsTxtOtherOnlyForOther) {
  EXPECT_FALSE(form.form.txtOther.Visible);
  // Selecting optOther shows the text box, which is empty at first.
  form.Option_Click(ControlId::optOther);
  EXPECT_TRUE(form.form.txtOther.Visible);
  EXPECT_EQ(form.form.txtOther.Text, "");
  // The typed name is kept while the box is hidden and is back when optOther is chosen again.
  form.txtOther_Change("old.arc");
  form.Option_Click(ControlId::optShopData);
  EXPECT_FALSE(form.form.txtOther.Visible);
  EXPECT_TRUE(form.form.optShopData.Value);
  EXPECT_FALSE(form.form.optOther.Value);
  form.Option_Click(ControlId::optOther);
  EXPECT_TRUE(form.form.txtOther.Visible);
  EXPECT_EQ(form.form.txtOther.Text, "old.arc");
  EXPECT_EQ(form.SelectedOption(), ControlId::optOther);
  // Summing the bool Values counts the selected options, and exactly one must be selected.
  int selected = 0;
  for (ControlId id :
       {ControlId::optGearloft, ControlId::optShopData, ControlId::optMgmtData,
        ControlId::optWOrders, ControlId::optOther}) {
    selected += form.Option(id).Value;
  }
  EXPECT_EQ(selected, 1);
}

TEST_F(MainFormTest, ConversionListEnabledByRightClickAndShowsConvert) {
  BuildShop(dir.Path());  // format code 1111: four entries
  Start("");
  // The conversion list starts disabled.
  EXPECT_FALSE(form.form.List1.Enabled);
  form.Label7_MouseUp(MouseButton::Left);
  form.Label7_MouseUp(MouseButton::Middle);
  EXPECT_FALSE(form.form.List1.Enabled);
  form.Label7_MouseUp(MouseButton::Right);
  EXPECT_TRUE(form.form.List1.Enabled);

  struct Case {
    int index;
    bool convert;
  } cases[] = {{1, true}, {2, false}, {3, true}, {0, false}};
  for (const Case& c : cases) {
    form.List1_Select(c.index);
    EXPECT_EQ(form.form.cmdConvert.Visible, c.convert) << c.index;
  }
}

TEST_F(MainFormTest, ListSelectionBeforeTheFirstPaintDoesNothing) {
  // Form_Load without a paint leaves run.FirstPaint false.
  form.Form_Load("", dir.Path());
  form.List1_Select(1);
  // The index is still stored; only the Convert update waits for the first paint.
  EXPECT_EQ(form.form.List1.ListIndex, 1);
  EXPECT_FALSE(form.form.cmdConvert.Visible);
}

TEST_F(MainFormTest, DoubleClickOnLabel7SavesTheFormat) {
  ShopSpec spec;
  spec.formatCode = "0000";
  BuildShop(dir.Path(), spec);
  Start("");
  // After start the list is on entry 0 for this format, so the double-click is ignored.
  form.Label7_DblClick();  // "Don't Convert": nothing
  EXPECT_TRUE(ui.messages.empty());

  form.List1_Select(2);  // "Database to 32"
  ui.Expect("Database format saved.", MsgIcon::Information);
  form.Label7_DblClick();
  ui.Verify();
  // Saving rewrites Version.dat with the new code, updates run.FormatCode and puts a conversion
  // notice in the prompt panel.
  EXPECT_EQ(Read("Version.dat"),
            "[Version Of Databases]\r\nDatabaseString=1111\r\n");
  EXPECT_EQ(form.form.panMessage.Caption,
            "The convertion tool has converted the Database to 32 Bit");
  EXPECT_EQ(form.run.FormatCode, "1111");
}

TEST_F(MainFormTest, MixedFormatIsNotWrittenButStillSaysSaved) {
  ShopSpec spec;
  spec.formatCode = "0101";
  BuildShop(dir.Path(), spec);
  // A mixed code draws a warning at start.
  ui.ExpectContaining("Dont mix the data platforms.", MsgIcon::None);
  Start("");
  form.List1_Select(1);
  ui.Expect("Database format saved.", MsgIcon::Information);
  form.Label7_DblClick();
  // The file keeps the mixed code 0101 and the panel stays empty, yet the saved message still
  // appears.
  EXPECT_EQ(Read("Version.dat"),
            "[Version Of Databases]\r\nDatabaseString=0101\r\n");
  EXPECT_EQ(form.form.panMessage.Caption, "");
}

TEST_F(MainFormTest, FailedFormatWriteIsReportedNotCalledSaved) {
  ShopSpec spec;
  spec.formatCode = "0000";
  BuildShop(dir.Path(), spec);
  Start("");
  // A folder under Version.dat's name, made after start has read the file, makes the write fail.
  platform::DeleteFile(platform::PosixFileSystem(), dir / "Version.dat");
  ASSERT_EQ(::mkdir((dir / "Version.dat").c_str(), 0700), 0);
  form.List1_Select(1);
  ui.ExpectContaining("The database format could not be saved.",
                      MsgIcon::Exclamation);
  form.Label7_DblClick();
  // The failure beeps once before its message.
  EXPECT_EQ(ui.beeps, 1);
}

TEST_F(MainFormTest, EscClosesWhileCloseIsEnabled) {
  form.GotFocus(ControlId::txtOther);
  // With Close disabled by hand, Esc does nothing.
  form.form.cmdClose.Enabled = false;  // a repair is running
  form.KeyEscape();
  EXPECT_FALSE(ui.ended);
  form.form.cmdClose.Enabled = true;
  form.KeyEscape();
  EXPECT_TRUE(ui.ended);
  EXPECT_EQ(ui.exitStatus, 0);
  EXPECT_TRUE(form.Ended());
  // Once the window has ended, further handlers leave the exit status at 0.
  form.cmdClose_Click();  // nothing runs once ended
  EXPECT_EQ(form.ExitStatus(), 0);
}

// In the automatic run Esc ends like Exit and the close box: the run has
// not ended in success.
TEST_F(MainFormTest, EscInTheAutomaticRunEndsWithFailureStatus) {
  // Showing the automatic panel is enough for Esc to end with status 1.
  form.ShowAutoPanel();
  form.KeyEscape();
  EXPECT_TRUE(ui.ended);
  EXPECT_EQ(ui.exitStatus, 1);
}

// A command left without its hook is a fault of the program: reported as
// an error of that command, never a silent success.
TEST_F(MainFormTest, MissingHookIsAnError) {
  // The hook is left empty, so the message is Critical, the command is marked failed and one beep
  // sounds.
  ui.Expect("Repair and Compact has no command installed.", MsgIcon::Critical);
  form.cmdRepair_Click();
  EXPECT_TRUE(form.lastCommand.failed);
  EXPECT_EQ(ui.beeps, 1);
}

TEST_F(MainFormTest, ErrorInACommandIsShownNotFatal) {
  form.hooks.cmdConvert_Click = [] {
    throw glf::Error("Could not find file 'Gearloft.db'.");
  };
  ui.Expect("Could not find file 'Gearloft.db'.", MsgIcon::Critical);
  form.cmdConvert_Click();
  EXPECT_FALSE(form.Ended());
}

// The conversion hook calls the repair command, whose hook ends the window with status 1.
TEST_F(MainFormTest, EndInsideANestedCommandStopsEveryCaller) {
  std::vector<std::string> trace;
  form.hooks.cmdRepair_Click = [&] {
    trace.push_back("repair");
    form.End(1);  // an abort message's end
  };
  form.hooks.cmdConvert_Click = [&] {
    trace.push_back("convert");
    form.cmdRepair_Click();  // the conversion drives the repair command
    trace.push_back("after repair");
  };
  form.cmdConvert_Click();
  // "after repair" is never recorded: End unwinds both commands, and no error message is shown for
  // it.
  EXPECT_EQ(trace, (std::vector<std::string>{"convert", "repair"}));
  EXPECT_TRUE(ui.ended);
  EXPECT_EQ(form.ExitStatus(), 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainFormTest, ExitButtonEndsWithFailureStatusOnceEnabled) {
  // Command1 starts disabled, so the first click does nothing.
  form.Command1_Click();
  EXPECT_FALSE(ui.ended);
  form.form.Command1.Enabled = true;
  form.Command1_Click();
  EXPECT_TRUE(ui.ended);
  EXPECT_EQ(ui.exitStatus, 1);
}

TEST_F(MainFormTest, FocusFromTheCoreMovesTheUiFocus) {
  form.GotFocus(ControlId::cmdRepair);
  form.FocusControl(ControlId::txtOther);
  // Only FocusControl calls the ui's SetFocus; a GotFocus from the front end does not.
  EXPECT_EQ(ui.focusCalls, std::vector<ControlId>{ControlId::txtOther});
  EXPECT_EQ(form.Focus(), ControlId::txtOther);
  EXPECT_NE(form.form.panMessage.Caption.find("Enter the complete name"),
            std::string::npos);
  form.GotFocus(ControlId::txtOther);  // the front end's echo changes nothing
  EXPECT_EQ(form.Focus(), ControlId::txtOther);
}

}  // namespace
}  // namespace glf::shell
