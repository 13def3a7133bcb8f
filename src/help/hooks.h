// The help area's part of the main window's hooks: Help (F1) runs
// HelpLauncher::ShowHelp with the main window's topic.
#pragma once

#include "help/help_launcher.h"
#include "shell/main_form.h"

namespace glf::help {

// Points the Help hook at `launcher`, which its owner keeps alive while the
// form may run it.
void Wire(shell::MainFormHooks& hooks, HelpLauncher& launcher);

}  // namespace glf::help
