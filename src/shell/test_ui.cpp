/*
 * Implements TestUi. MessageBox compares each box with the head of the script, takes the scripted
 * answer when text and icon match, and otherwise fails the test unless unexpected boxes are
 * allowed; every box is recorded. DoEvents advances the fake clock, ShowModal runs the window
 * unattended, and EndProgram only records the status. Verify, also run by the destructor, fails
 * for each scripted box never shown.
 */
#include "shell/test_ui.h"

#include <gtest/gtest.h>

namespace glf::shell {

namespace {

// The answer a box gives when nobody scripted it: the harmless choice.
MsgAnswer DefaultAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OK:
      return MsgAnswer::OK;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
      return MsgAnswer::No;
    case MsgButtons::AbortRetryIgnore:
      return MsgAnswer::Abort;
    case MsgButtons::OKCancel:
    // OKCancel and RetryCancel fall through to Cancel.
    case MsgButtons::RetryCancel:
      break;
  }
  return MsgAnswer::Cancel;
}

}  // namespace

TestUi::TestUi(platform::FakeClock* clock, double tick)
    : clock_(clock), tick_(tick) {}

TestUi::~TestUi() { Verify(); }

TestUi& TestUi::Expect(const std::string& text, MsgIcon icon,
                       MsgAnswer answer) {
  script_.push_back({text, false, icon, answer});
  return *this;
}

TestUi& TestUi::ExpectContaining(const std::string& part, MsgIcon icon,
                                 MsgAnswer answer) {
  script_.push_back({part, true, icon, answer});
  return *this;
}

void TestUi::Verify() {
  for (const Expected& e : script_) {
    ADD_FAILURE() << "expected message box not shown: [" << IconName(e.icon)
                  << "] " << e.text;
  }
  script_.clear();
}

MsgAnswer TestUi::MessageBox(const std::string& text, MsgIcon icon,
                             MsgButtons buttons, const std::string& title) {
  MsgAnswer answer = DefaultAnswer(buttons);
  bool matched = false;
  // Only the head is compared, so a box that does not match leaves the script as it was. A later
  // box can then match only that same entry, which keeps the expected order.
  if (!script_.empty()) {
    const Expected& e = script_.front();
    const bool textOk =
        e.partial ? text.find(e.text) != std::string::npos : text == e.text;
    if (textOk && e.icon == icon) {
      answer = e.answer;
      matched = true;
      script_.pop_front();
    }
  }
  if (!matched && !allowUnexpected_) {
    ADD_FAILURE() << "unexpected message box: [" << IconName(icon) << "] "
                  << text
                  << (script_.empty()
                          ? std::string()
                          : "\n  next expected: " + script_.front().text);
  }
  // Unmatched boxes are recorded too, with the default answer.
  messages.push_back({text, icon, buttons, title, answer});
  return answer;
}

void TestUi::DoEvents() {
  ++doEvents;
  // Without a clock, DoEvents only counts.
  if (clock_) clock_->Advance(tick_);
}

void TestUi::ShowModal(ModalWindow& window) {
  modalCaptions.push_back(window.Caption());
  window.Load();
  window.RunUnattended();
}

void TestUi::CloseModal(ModalWindow&) {}

void TestUi::EndProgram(int status) {
  ended = true;
  exitStatus = status;
}

}  // namespace glf::shell
