// A fixture for core tests of the main window: its own temporary folder as
// the working (and installation) folder, a fake clock, the test Ui and a
// MainForm on them. The previous working folder comes back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/test_folder.h"
#include "shell/main_form.h"
#include "shell/test_ui.h"

namespace glf::shell::testing {

struct MainFormHarness {
  MainFormHarness() : ui(&clock), form(ui, clock) {
    previous_ = platform::CurrentFolder();
    platform::SetCurrentFolder(dir.Path());
  }
  ~MainFormHarness() { platform::SetCurrentFolder(previous_); }

  // Load and first paint as the window runs them, installed in the test
  // folder.
  void Start(const std::string& commandLine) {
    form.Form_Load(commandLine, dir.Path());
    form.Form_Paint();
  }
  std::string Read(const std::string& name) {
    return platform::ReadTextFile(platform::PosixFileSystem(), dir / name);
  }

  platform::testing::TestFolder dir;
  platform::FakeClock clock;
  TestUi ui;
  MainForm form;

 private:
  std::string previous_;
};

class MainFormTest : public ::testing::Test, public MainFormHarness {};

}  // namespace glf::shell::testing
