// A Ui for tests: records every call, answers message boxes from a script and
// fails the running test (gtest ADD_FAILURE) on a message it was not told to
// expect, or when an expected message never came.
//
//   platform::FakeClock clock;
//   TestUi ui(&clock);                    // DoEvents advances the fake clock
//   ui.Expect("Database format saved.", MsgIcon::Information);
//   ui.Expect("Do you want ...?", MsgIcon::Question, MsgAnswer::Yes);
//   ... run the core ...
//   ui.Verify();                          // also run by the destructor
//
// Expected messages are matched in order; the text must be equal (or, with
// ExpectContaining, contain the given part) and the icon the same.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/ui.h"

namespace glf::shell {

class TestUi : public Ui {
 public:
  struct Message {
    std::string text;
    MsgIcon icon;
    MsgButtons buttons;
    std::string title;
    MsgAnswer answer;
  };

  // With a clock, each DoEvents advances it by `tick` seconds, so Pause
  // returns without real waiting.
  explicit TestUi(platform::FakeClock* clock = nullptr, double tick = 0.05);
  ~TestUi() override;

  // Scripts the next message box: exact text and icon, and the answer.
  TestUi& Expect(const std::string& text, MsgIcon icon,
                 MsgAnswer answer = MsgAnswer::OK);
  // Scripts the next message box by a part of its text.
  TestUi& ExpectContaining(const std::string& part, MsgIcon icon,
                           MsgAnswer answer = MsgAnswer::OK);
  // Accepts any message box without failing (answered OK / No / Cancel).
  void AllowUnexpected(bool allow) { allowUnexpected_ = allow; }
  // Fails the test for every scripted message not shown yet, and forgets
  // them.
  void Verify();

  MsgAnswer MessageBox(const std::string& text, MsgIcon icon,
                       MsgButtons buttons, const std::string& title) override;
  void Beep() override { ++beeps; }
  void SetWaitPointer(bool wait) override { waitPointer = wait; }
  void DoEvents() override;
  void ShowModal(ModalWindow& window) override;
  void CloseModal(ModalWindow& window) override;
  void EndProgram(int status) override;
  void SetFocus(ControlId control) override { focusCalls.push_back(control); }
  void FormChanged() override { ++formChanges; }
  void ShowProgress(const Progress& p) override { progress.push_back(p); }
  void EndProgress() override { ++progressEnds; }

  // What happened, for the test to check.
  std::vector<Message> messages;
  std::vector<std::string> modalCaptions;  // windows shown, in order
  std::vector<ControlId> focusCalls;
  std::vector<Progress> progress;  // every progress shown, in order
  int progressEnds = 0;
  int beeps = 0;
  int doEvents = 0;
  int formChanges = 0;
  bool waitPointer = false;
  bool ended = false;
  int exitStatus = -1;

 private:
  struct Expected {
    std::string text;
    bool partial;
    MsgIcon icon;
    MsgAnswer answer;
  };
  platform::FakeClock* clock_;
  double tick_;
  std::deque<Expected> script_;
  bool allowUnexpected_ = false;
};

}  // namespace glf::shell
