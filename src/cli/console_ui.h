// The console Ui: every message box is one line on the output
//   [information] text        ([exclamation], [critical], [question],
//                              [message] for a box without icon)
// with a CR LF inside the text printed as a newline; a box with more than an
// OK button is a question and its line ends with " -> yes" or " -> no".
// Questions are answered from --yes / --no, else by asking on the terminal
// (the prompt goes to the error stream), else No. Every line added to the
// main window's status list is printed as "status: " + text, and so is every
// new text of the status panel of a modal window while it is shown.
// Progress of long work is printed on the progress stream, when there is
// one, as "progress: <what> <percent>% <time left>" (platform/progress.h).
#pragma once

#include <cstdio>
#include <string>

#include "cli/options.h"
#include "shell/form_state.h"
#include "shell/ui.h"

namespace glf::cli {

class ConsoleUi : public shell::Ui {
 public:
  // `in` is read for answers only when `answer` is Ask and `interactive`.
  // `progress` (may be null: no progress lines) gets the progress lines.
  ConsoleUi(std::FILE* out, std::FILE* in, Answer answer, bool interactive,
            std::FILE* progress = nullptr);

  // The form whose status list is echoed.
  void Attach(const shell::MainFormState* form) { form_ = form; }
  // Prints the status lines added since the last call, and the modal
  // window's status panel when its text changed.
  void FlushStatus();

  shell::MsgAnswer MessageBox(const std::string& text, shell::MsgIcon icon,
                              shell::MsgButtons buttons,
                              const std::string& title) override;
  void Beep() override {}
  void SetWaitPointer(bool) override {}
  void DoEvents() override;
  void ShowModal(shell::ModalWindow& window) override;
  void CloseModal(shell::ModalWindow&) override {}
  void EndProgram(int status) override;
  void SetFocus(shell::ControlId) override {}
  void FormChanged() override { FlushStatus(); }
  void ShowProgress(const shell::Progress& progress) override;
  void EndProgress() override {}

  bool ended() const { return ended_; }
  int exitStatus() const { return exitStatus_; }

 private:
  bool AskYes(const std::string& text);

  std::FILE* out_;
  std::FILE* in_;
  std::FILE* progress_;
  Answer answer_;
  bool interactive_;
  const shell::MainFormState* form_ = nullptr;
  std::size_t statusPrinted_ = 0;
  const shell::ModalWindow* modal_ = nullptr;  // the window shown, if any
  std::string modalStatus_;                    // its panel text last printed
  bool ended_ = false;
  int exitStatus_ = 0;
};

// The text with every CR LF (and lone CR) turned into a newline.
std::string ConsoleText(const std::string& text);

}  // namespace glf::cli
