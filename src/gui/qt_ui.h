// The Ui seam rendered with Qt: real modal message boxes, the beep, the wait
// pointer, one turn of the event loop, modal windows as dialogs, and the end
// of the program as the end of Qt's event loops.
//
// Form changes and core-driven focus moves go to the attached main window.
// Progress goes to the bar of the modal window shown that draws one (a
// conversion window), else to the main window (MainWindow::ShowProgress);
// it is drawn at once, without a turn of the event loop.
// For tests, SetAnswerer replaces the message boxes by a function that gets
// each one and returns the answer (nothing blocks), and SetQuitOnEnd(false)
// makes EndProgram only record the end.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/ui.h"

namespace glf::gui {

class MainWindow;

// A dialog that renders a modal window's form state: while it is shown the
// Qt Ui calls Render on every form change.
class ModalDialog : public QDialog {
 public:
  using QDialog::QDialog;
  virtual void Render() = 0;
  // Draws `progress` in the dialog's bar at once, or takes the bar away
  // (null). Returns false when the dialog has no bar (then the main
  // window shows it).
  virtual bool ShowProgress(const shell::Progress* progress) {
    (void)progress;
    return false;
  }
};

class QtUi : public shell::Ui {
 public:
  struct Message {
    std::string text;
    shell::MsgIcon icon;
    shell::MsgButtons buttons;
    std::string title;
  };
  using Answerer = std::function<shell::MsgAnswer(const Message&)>;
  // Builds the dialog that shows a modal window of the core. Without one,
  // or when it gives none for a window, a generic dialog is used: the
  // window's caption and a Go button that does the window's work.
  using DialogFactory = std::function<std::unique_ptr<QDialog>(
      shell::ModalWindow& window, QWidget* parent)>;

  QtUi() = default;
  ~QtUi() override;

  // The window that renders the main form (may be null).
  void Attach(MainWindow* window);
  // Test hook: message boxes are not shown; `answerer` answers them.
  void SetAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }
  // True (default): EndProgram hides the window and ends Qt's event loops
  // with the status. False: EndProgram only records it.
  void SetQuitOnEnd(bool quit) { quitOnEnd_ = quit; }
  void SetDialogFactory(DialogFactory factory) {
    dialogFactory_ = std::move(factory);
  }

  bool ended() const { return ended_; }
  int exitStatus() const { return exitStatus_; }

  // A message box's text as Qt shows it: CR LF (or a lone CR) becomes a
  // newline.
  static QString BoxText(const std::string& text);

  shell::MsgAnswer MessageBox(const std::string& text, shell::MsgIcon icon,
                              shell::MsgButtons buttons,
                              const std::string& title) override;
  void Beep() override;
  void SetWaitPointer(bool wait) override;
  void DoEvents() override;
  // Calls window.Load(), then runs the window's dialog until CloseModal or
  // its close box ends it. Raises shell::ProgramEnded when the program ended
  // while the window was open, so the core unwinds as after End.
  void ShowModal(shell::ModalWindow& window) override;
  void CloseModal(shell::ModalWindow& window) override;
  void EndProgram(int status) override;
  void SetFocus(shell::ControlId control) override;
  void FormChanged() override;
  void ShowProgress(const shell::Progress& progress) override;
  void EndProgress() override;

 private:
  struct OpenWindow {
    QPointer<QDialog> dialog;
    bool closed = false;
  };
  QWidget* ParentWidget() const;
  std::unique_ptr<QDialog> GenericDialog(shell::ModalWindow& window,
                                         QWidget* parent);

  MainWindow* window_ = nullptr;
  Answerer answerer_;
  DialogFactory dialogFactory_;
  std::map<shell::ModalWindow*, OpenWindow> open_;
  bool quitOnEnd_ = true;
  bool waiting_ = false;
  bool ended_ = false;
  int exitStatus_ = 0;
};

}  // namespace glf::gui
