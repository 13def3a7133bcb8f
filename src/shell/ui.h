// The Ui seam: everything the core asks of the screen goes through this one
// interface. The window front end renders it with real widgets, the console
// front end prints it, and the test Ui (test_ui.h) records it and answers
// from a script.
//
// Contract for every implementation:
//  * calls come from the one user-interface thread;
//  * no call raises an exception into the core;
//  * MessageBox is modal: it returns the button pressed. While it is open the
//    front end may run window events (as a real modal box does).
//  * ShowProgress and EndProgress come from inside engine work: they only
//    draw, and never run a handler of the core (no turn of the message
//    loop).
#pragma once

#include <cstdint>
#include <string>

namespace glf::shell {

// The caption a message box gets when the caller names none.
inline constexpr const char* kDefaultTitle = "Quarlend Database Management";

enum class MsgIcon { None, Information, Exclamation, Critical, Question };

enum class MsgButtons {
  OK,
  OKCancel,
  AbortRetryIgnore,
  YesNoCancel,
  YesNo,
  RetryCancel,
};

enum class MsgAnswer { OK, Cancel, Abort, Retry, Ignore, Yes, No };

// "information", "exclamation", "critical", "question", or "message" for
// MsgIcon::None: the tag the console prints before a message.
const char* IconName(MsgIcon icon);
// True for the button sets that ask a question (more than an OK button).
bool AsksQuestion(MsgButtons buttons);

// The controls of the main window that can hold the focus (and None). Other
// windows (the conversion windows) keep their own focus.
enum class ControlId {
  None,
  optGearloft,
  optShopData,
  optMgmtData,
  optWOrders,
  optOther,
  txtOther,
  List1,
  cmdRepair,
  cmdMileage,
  cmdSource,
  cmdClose,
  cmdConvert,
  cmdCompact,
  Command1,
};

// The name of a control as the window calls it ("optGearloft").
const char* ControlName(ControlId id);

// A modal window of the core (the conversion windows). The core owns the
// object and its form state; the front end shows it.
class ModalWindow {
 public:
  virtual ~ModalWindow() = default;
  // The window's caption ("Convert to 32 bit database").
  virtual std::string Caption() const = 0;
  // The window's load handler; the front end calls it once, when the window
  // is about to be shown.
  virtual void Load() {}
  // What a user of the window does to get its work done (press Go, answer
  // its questions through the Ui). Front ends without a user (the console
  // and the test Ui) call it after Load; the window front end never does.
  virtual void RunUnattended() {}
  // The text of the window's status panel ("" when blank): the console
  // prints each new one as a status line. Cheap: asked once a record copied.
  virtual const std::string& StatusText() const {
    static const std::string kNone;
    return kNone;
  }
};

// How far a long piece of work is, as the Ui shows it: what it is
// ("Compacting Gearloft.MDB"), `done` of `total` units (pages or rows; a
// total of 0 is not known yet), and the time left in seconds (negative:
// not known yet).
struct Progress {
  std::string what;
  std::int64_t done = 0;
  std::int64_t total = 0;
  double secondsLeft = -1;
  // Whole percent done, 0 to 100.
  int Percent() const;
  // "45%  0:12 left": what a bar shows.
  std::string Text() const;
};

class Ui {
 public:
  virtual ~Ui() = default;

  // Shows a modal message box and returns the button pressed. `title` empty
  // means kDefaultTitle.
  virtual MsgAnswer MessageBox(const std::string& text,
                               MsgIcon icon = MsgIcon::None,
                               MsgButtons buttons = MsgButtons::OK,
                               const std::string& title = kDefaultTitle) = 0;

  // Sounds the system beep.
  virtual void Beep() = 0;

  // Shows the hourglass pointer (true) or the normal pointer (false).
  virtual void SetWaitPointer(bool wait) = 0;

  // One turn of the message loop: pending paints, clicks and keys are
  // handled (they may call back into the core) and the call returns.
  virtual void DoEvents() = 0;

  // Shows `window` modally and returns when it has been closed (by
  // CloseModal or by its user). See ModalWindow for who drives it.
  virtual void ShowModal(ModalWindow& window) = 0;
  // Closes a window shown by ShowModal; ShowModal then returns.
  virtual void CloseModal(ModalWindow& window) = 0;

  // Ends the program at once with `status` (0 normal end, 1 an abort or a
  // failed automatic run). A front end that can leave the process (the
  // window) may do so here and never return; one that cannot (tests) records
  // it and returns, and the core then unwinds without doing anything more
  // (see MainForm::End).
  virtual void EndProgram(int status) = 0;

  // Moves the keyboard focus to a control of the main window. The core has
  // already run that control's focus handlers (MainForm::FocusControl); a
  // focus event the front end reports back for it changes nothing.
  virtual void SetFocus(ControlId control) = 0;

  // The main window's form state changed (captions, visibility, lists): the
  // front end repaints what it shows of it. Cheap; called often.
  virtual void FormChanged() = 0;

  // Shows how far long work is (shell/progress.h paces the calls: none
  // before the work has run a second, then at most one a second), until
  // EndProgress: the window draws a bar where the work is shown (the
  // window of a conversion, else the automatic panel when it is shown, else
  // the main window's progress panel), the console prints a "progress:"
  // line. Draws at once, without turning the message loop.
  virtual void ShowProgress(const Progress& progress) = 0;
  // The work whose progress was shown has ended: the bar goes.
  virtual void EndProgress() = 0;
};

}  // namespace glf::shell
