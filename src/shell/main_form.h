// The main window frmMain as the core sees it: its form state, the run state,
// the database engine and the Data controls, the injected clock, random
// generator and Ui, the start-up and first-paint handlers, the helpers every
// command uses (Pause, AutoLog, WriteErrorLog, HasSwitch ...) and the small
// handlers of the window. Commands that other areas build (the repair
// command, the automatic run, the conversions, help) are hooks in `hooks`.
//
// Handler boundary: every public handler (Form_Load, Form_Paint, the *_Click
// and focus handlers) catches every error, so nothing a user does ends the
// program with an unhandled error; an error that reaches the boundary is
// shown as a critical message box with its description. End() unwinds to the
// boundary with ProgramEnded, after which Ended() is true.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/datacontrol.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "shell/database_set.h"
#include "shell/form_state.h"
#include "shell/ui.h"

namespace glf::shell {

// Thrown by MainForm::End after Ui::EndProgram returned; caught by the
// handler boundary. Deliberately not a std::exception: the step guards
// (guard.h) must let it pass.
struct ProgramEnded {
  int status;
};

// How the automatic repair run ended (MainForm::autoRun).
enum class AutoRunOutcome {
  NotRun,   // not in automatic mode, or no automatic run installed
  Failed,   // it ended in its failure message; Command1 (Exit) is enabled
  Stopped,  // a step of its own failed (autoRunError says which); Exit stays
            // disabled
  Ended,    // the program ended while it ran (after its success message, or
            // the user closed the window): ExitStatus() says how
};

// How the last command run through a hook ended (MainForm::lastCommand),
// for a front end that reports an exit status. A command records every step
// that failed, also one it reported in a message box or the activity log and
// went past; an error that reaches the handler boundary counts too.
struct CommandOutcome {
  bool failed = false;
  std::string error;  // the first failure's description
  void Fail(const std::string& description) {
    if (!failed) error = description;
    failed = true;
  }
};

// Commands that the areas above the shell fill in. A button whose hook is
// empty reports it as an error; the shell's own tests set only the hooks
// they use.
//
// An area that serves hooks provides "<area>/hooks.h" with a Wire function
// that points them at its command object; app::Commands (app/commands.h)
// owns those objects and wires every hook before Form_Load.
struct MainFormHooks {
  // Run by the load handler once the data and working folders are fixed,
  // before anything reads the data folder (the companion program, the
  // data-format record): an area completes or undoes work that a killed run
  // left half done there. Each runs guarded, in order.
  std::vector<std::function<void()>> AtLoad;
  // The automatic repair run: called at the end of the first paint in
  // automatic mode. It judges its own success: on success it ends the
  // program; a run that ends in its failure message enables Command1 (Exit)
  // and returns AutoRunOutcome::Failed. An error it raises ends the run where
  // it stands (MainForm::autoRun becomes Stopped) and the paint returns.
  std::function<AutoRunOutcome()> AutoRepair;
  // cmdRepair: repairs the database of the selected option (txtOther for
  // Other). Returns in every case and raises nothing.
  std::function<void()> cmdRepair_Click;
  // The stored-query reset, started from the prompt panel (double click).
  std::function<void()> ResetQueryDefs;
  std::function<void()> cmdMileage_Click;
  std::function<void()> cmdSource_Click;
  std::function<void()> cmdConvert_Click;
  // F1 pressed anywhere on the window.
  std::function<void()> Help;
};

enum class MouseButton { Left, Right, Middle };

class MainForm {
  // Declared first: the Data controls below refer to the engine, so it must
  // be built before and destroyed after them.
  Ui& ui_;
  platform::Clock& clock_;
  engine::DBEngine engine_;

 public:
  // `random` may be null: start-up then seeds its own generator from the
  // clock. The engine, and the compaction's renames, deletes and syncs, work
  // through `fs` (the machine's file system; a test may give one that fails
  // a step or loses power), which must outlive the form. Nothing touches the
  // disk before Form_Load.
  MainForm(Ui& ui, platform::Clock& clock, platform::Random* random = nullptr,
           platform::FileSystem& fs = platform::PosixFileSystem());
  ~MainForm();
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // ---- Start-up and first paint ------------------------------------------

  // The load handler. `commandLine` is the argument text without the
  // program's path; `executableFolder` (ending in '/') is where the utility
  // is installed, "" for the running executable's folder. Runs every
  // start-up step in order; the working folder is the process's current
  // folder (changed only by the TEST switch).
  void Form_Load(const std::string& commandLine,
                 const std::string& executableFolder = "");
  // The paint handler: the preliminary evaluation on the first call, then
  // (automatic mode) hooks.AutoRepair or (interactive) the structure checks.
  // Later calls return at once.
  void Form_Paint();

  // ---- Helpers every command uses -----------------------------------------

  // Waits `seconds` on the injected clock's monotonic time (a pause never
  // outlasts its duration, also across midnight), turning the message loop
  // and releasing the engine's idle read locks. Returns at once when
  // `noPause` is set. Raises ProgramEnded when the program ended meanwhile.
  void Pause(float seconds);
  // One turn of the message loop; raises ProgramEnded when a handler run in
  // it ended the program.
  void DoEvents();

  // True when "rivetgh.ini" exists in the working folder.
  bool IsPrivateLabel() const;
  // True when `sw` occurs in the command line, both compared in capitals.
  bool HasSwitch(const std::string& sw) const;
  // Automatic mode: exactly while panAuto is visible.
  bool AutomaticMode() const { return form.panAuto.Visible; }
  // Shows the automatic panel (width 7575 twips, visible).
  void ShowAutoPanel();

  // Appends "mm/dd/yyyy hh:nn am/pm <text>" CR LF to "repair.log" in the
  // working folder, adds `text` to lstAuto and selects it, then pauses half a
  // second. A CR or LF inside `text` becomes a blank (in the file and the
  // list), so one call is one line. Raises glf::Error (and does neither of
  // the last two) when the file cannot be written, also when "repair.log" is
  // a symbolic link (never followed).
  void AutoLog(const std::string& text);
  // Appends "<caption> mm/dd/yy hh:mm am/pm: <text>" CR LF to
  // "Errorlog.DAT" in the working folder, CR and LF in `text` turned into
  // blanks. Never raises; a failed write (also a symbolic link under the
  // name, never followed) is lost, and the first such failure's description
  // is kept in errorLogLost.
  void WriteErrorLog(const std::string& text) noexcept;
  // Writes the data-format record Version.dat of the data folder with
  // `code`. When it cannot be written (a link under its name, a read-only
  // folder, a full disk) the error log says so and why. Never raises;
  // returns whether it was written.
  bool RecordFormat(const std::string& code) noexcept;

  // Selects one option of the database group (deselecting the others) and
  // runs its click handler (txtOther shown for optOther, hidden otherwise).
  // `option` must be one of the five option buttons.
  void SelectOption(ControlId option);
  // The selected option, ControlId::None when none is.
  ControlId SelectedOption() const;
  OptionButton& Option(ControlId option);

  // The Data control of one of the four databases.
  engine::DataControl& DataControlOf(schema::Kind kind);

  // Writes Version.dat from List1's choice and shows the result in the
  // prompt panel (nothing when the format code is mixed). Raises glf::Error
  // when the file cannot be written.
  void SaveDatabaseFormat();

  // The working folder followed by a bare file name.
  std::string WorkPath(const std::string& name) const {
    return run.WorkingFolder + name;
  }
  // The data folder followed by a file name.
  std::string DataPath(const std::string& name) const {
    return run.DataFolder + name;
  }

  // Ends the program at once: Ui::EndProgram(status), then unwinds to the
  // handler boundary. Never returns.
  [[noreturn]] void End(int status);
  bool Ended() const { return ended_; }
  int ExitStatus() const { return exitStatus_; }

  // Runs a command hook under the handler boundary, with lastCommand reset
  // first. An empty hook beeps and shows "<what> is not available in this
  // build." (exclamation); it and an error that reaches the boundary mark
  // lastCommand as failed.
  void RunHook(const std::function<void()>& hook, const std::string& what);

  // ---- Handlers of the window ----------------------------------------------

  // Focus arrived at / left a control (reported by the front end). A
  // control of the prompt table writes its prompt into panMessage; leaving
  // it clears the prompt. Arrival also runs the previous control's leave.
  void GotFocus(ControlId control);
  void LostFocus(ControlId control);
  // Moves the focus from the core: runs the handlers, then Ui::SetFocus.
  void FocusControl(ControlId control);
  // The prompt of a control, "" for one without.
  static const char* PromptOf(ControlId control);
  void ClearPrompt();

  // An option button clicked (or chosen with the arrow keys).
  void Option_Click(ControlId option);
  // txtOther's text edited by the user.
  void txtOther_Change(const std::string& text);
  // The user chose entry `index` of List1; then List1_Click runs.
  void List1_Select(int index);
  // List1's selection handler: after the first paint shows cmdConvert for
  // "Database to 16"/"Database to 32", hides it otherwise.
  void List1_Click();
  void Label7_MouseUp(MouseButton button);  // right button enables List1
  void Label7_DblClick();                   // saves the data format
  // Closing the window (cmdClose, Esc, the close box) ends the utility with
  // CloseStatus().
  void cmdClose_Click();
  void KeyEscape();  // the window's cancel key: cmdClose when it is enabled
  // 0 in an interactive run; 1 in automatic mode, where closing the window
  // ends a run that has not ended in success (a successful run ends by
  // itself), like the Exit button.
  int CloseStatus() const { return AutomaticMode() ? 1 : 0; }
  void KeyF1();           // hooks.Help
  void Command1_Click();  // Exit of the automatic panel: End(1)
  void cmdRepair_Click();
  void cmdMileage_Click();
  void cmdSource_Click();
  void cmdConvert_Click();
  void panMessage_DblClick();  // the stored-query reset

  // ---- State ---------------------------------------------------------------

  MainFormState form;
  RunState run;
  MainFormHooks hooks;
  // How the automatic run ended, and the error that stopped it.
  AutoRunOutcome autoRun = AutoRunOutcome::NotRun;
  std::string autoRunError;
  // The last command run through RunHook (reset when one starts).
  CommandOutcome lastCommand;
  // The first error-log entry that could not be written, "" when none.
  std::string errorLogLost;
  // Pause returns at once (console option).
  bool noPause = false;

  Ui& ui() { return ui_; }
  platform::Clock& clock() { return clock_; }
  platform::Random& random() { return *random_; }
  engine::DBEngine& engine() { return engine_; }
  // The file system every file of the run goes through (the engine's).
  platform::FileSystem& fs() const { return engine_.fileSystem(); }

  engine::DataControl datGearloft;
  engine::DataControl datShopData;
  engine::DataControl datWOrders;
  engine::DataControl datMgmtData;
  // The general-purpose Data control of the null-field correction.
  engine::DataControl Data1;

 private:
  // Runs a handler's body: reports an error that reaches it, swallows
  // ProgramEnded at the outermost handler and passes it on from a nested one
  // (a command run from another command), and runs nothing once ended.
  void Boundary(const std::function<void()>& body);
  void ReportUnhandled(const std::string& description) noexcept;
  void LoadSteps(const std::string& commandLine,
                 const std::string& executableFolder);
  void PaintSteps();
  void EvaluateDatabase(schema::Kind kind);
  void CheckStructure();

  std::unique_ptr<platform::Random> ownRandom_;
  platform::Random* random_;
  ControlId focus_ = ControlId::None;
  int depth_ = 0;  // handlers running, nested
  bool ended_ = false;
  int exitStatus_ = 0;

 public:
  ControlId Focus() const { return focus_; }
};

}  // namespace glf::shell
