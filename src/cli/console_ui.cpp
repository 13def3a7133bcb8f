/*
 * Implements the shell's Ui for a console. Message boxes become one tagged line on `out_`; a
 * question is settled by AskYes and mapped by AnswerFor to the answer its button set expects.
 * FlushStatus echoes new status-list items and changed modal panel text. It runs before each box
 * line, on each DoEvents and FormChanged, after a modal window and in EndProgram, so status lines
 * come before the line they led to. ShowModal keeps the outer window and restores it afterwards,
 * so nested windows echo the right panel.
 */
#include "cli/console_ui.h"

#include "platform/progress.h"

namespace glf::cli {

using shell::MsgAnswer;
using shell::MsgButtons;

// Example: "a\r\nb\rc" becomes "a\nb\nc"; a lone LF is copied unchanged by the else branch.
std::string ConsoleText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // Skipping the LF after a CR makes CR LF one newline rather than two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

// The answer a box gives for yes (the affirmative button) or no.
MsgAnswer AnswerFor(MsgButtons buttons, bool yes) {
  // OK alone answers OK whatever `yes` is. A no gives Abort for AbortRetryIgnore, so Ignore is
  // never returned. Both Yes/No sets fall through to Yes or No, so Cancel is never returned for
  // YesNoCancel.
  switch (buttons) {
    case MsgButtons::OK:
      return MsgAnswer::OK;
    case MsgButtons::OKCancel:
      return yes ? MsgAnswer::OK : MsgAnswer::Cancel;
    case MsgButtons::AbortRetryIgnore:
      return yes ? MsgAnswer::Retry : MsgAnswer::Abort;
    case MsgButtons::RetryCancel:
      return yes ? MsgAnswer::Retry : MsgAnswer::Cancel;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
      break;
  }
  return yes ? MsgAnswer::Yes : MsgAnswer::No;
}

}  // namespace

ConsoleUi::ConsoleUi(std::FILE* out, std::FILE* in, Answer answer,
                     bool interactive, std::FILE* progress)
    : out_(out),
      in_(in),
      progress_(progress),
      answer_(answer),
      interactive_(interactive) {}

void ConsoleUi::ShowProgress(const shell::Progress& p) {
  if (!progress_) return;
  std::fprintf(
      progress_, "%s\n",
      platform::ProgressLine(p.what, p.done, p.total, p.secondsLeft).c_str());
  // Flushing makes each line appear at once on a buffered stream.
  std::fflush(progress_);
}

void ConsoleUi::FlushStatus() {
  bool printed = false;
  if (modal_) {
    const std::string& text = modal_->StatusText();
    // Comparing with the text last seen prints a panel text once however often this runs. An empty
    // text is stored but not printed, so A, then empty, then A prints A twice.
    if (text != modalStatus_) {
      if (!text.empty()) {
        std::fprintf(out_, "status: %s\n", ConsoleText(text).c_str());
        printed = true;
      }
      modalStatus_ = text;
    }
  }
  if (form_) {
    const auto& items = form_->lstAuto.Items;
    // The list is never cleared; should it shrink, start again from its end.
    if (statusPrinted_ > items.size()) statusPrinted_ = items.size();
    // `statusPrinted_` counts items already echoed, so each item is printed once.
    for (; statusPrinted_ < items.size(); ++statusPrinted_) {
      std::fprintf(out_, "status: %s\n",
                   ConsoleText(items[statusPrinted_]).c_str());
      printed = true;
    }
  }
  // Flush only when something was written.
  if (printed) std::fflush(out_);
}

bool ConsoleUi::AskYes(const std::string& text) {
  if (answer_ == Answer::Yes) return true;
  if (answer_ == Answer::No || !interactive_ || !in_) return false;
  for (;;) {
    // The prompt goes to the error stream, so `out_` holds only the tagged lines.
    std::fprintf(stderr, "%s [y/n] ", ConsoleText(text).c_str());
    std::fflush(stderr);
    char line[256];
    if (!std::fgets(line, sizeof line, in_)) return false;  // end of input
    // Only the first character counts: "yes" is yes; "maybe" or an empty line asks again.
    const char c = line[0];
    if (c == 'y' || c == 'Y') return true;
    if (c == 'n' || c == 'N') return false;
  }
}

MsgAnswer ConsoleUi::MessageBox(const std::string& text, shell::MsgIcon icon,
                                MsgButtons buttons, const std::string&) {
  // Flushing first puts pending status lines above this box's line.
  FlushStatus();
  std::string line =
      std::string("[") + shell::IconName(icon) + "] " + ConsoleText(text);
  MsgAnswer result = MsgAnswer::OK;
  if (shell::AsksQuestion(buttons)) {
    const bool yes = AskYes(text);
    result = AnswerFor(buttons, yes);
    // The suffix follows `yes`, not the answer, so OK or Retry also show " -> yes".
    line += yes ? " -> yes" : " -> no";
  }
  // The line is printed after the answer, so the prompt comes before it.
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
  return result;
}

void ConsoleUi::DoEvents() {
  // Nothing else to handle. A turn never sleeps: the copier turns the loop
  // once a row, and pauses wait on the clock between turns.
  FlushStatus();
}

void ConsoleUi::ShowModal(shell::ModalWindow& window) {
  const shell::ModalWindow* outer = modal_;
  modal_ = &window;
  modalStatus_.clear();
  // The destructor brings back the outer window and takes its current panel text as already
  // printed, so that text is not echoed again. It also runs when Load or RunUnattended throws.
  struct Restore {
    ConsoleUi& ui;
    const shell::ModalWindow* outer;
    ~Restore() {
      ui.modal_ = outer;
      ui.modalStatus_ = outer ? outer->StatusText() : std::string();
    }
  } restore{*this, outer};
  window.Load();
  window.RunUnattended();
  // This flush runs before `restore` is destroyed, so the inner window's last panel text is still
  // printed.
  FlushStatus();
}

void ConsoleUi::EndProgram(int status) {
  FlushStatus();
  // Nothing stops here; callers poll ended() and exitStatus().
  ended_ = true;
  exitStatus_ = status;
}

}  // namespace glf::cli
