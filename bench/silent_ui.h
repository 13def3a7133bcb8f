// A Ui for the benchmarks that drive the main window: nobody in front of
// it, every message box printed to stderr and answered OK.
#pragma once

#include <cstdio>
#include <string>

#include "shell/ui.h"

namespace glf::bench {

class SilentUi : public glf::shell::Ui {
 public:
  glf::shell::MsgAnswer MessageBox(const std::string& text, glf::shell::MsgIcon,
                                   glf::shell::MsgButtons,
                                   const std::string&) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return glf::shell::MsgAnswer::OK;
  }
  void Beep() override {}
  void SetWaitPointer(bool) override {}
  void DoEvents() override {}
  void ShowModal(glf::shell::ModalWindow&) override {}
  void CloseModal(glf::shell::ModalWindow&) override {}
  void EndProgram(int) override {}
  void SetFocus(glf::shell::ControlId) override {}
  void FormChanged() override {}
  void ShowProgress(const glf::shell::Progress&) override {}
  void EndProgress() override {}
};

}  // namespace glf::bench
