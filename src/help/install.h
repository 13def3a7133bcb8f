// Installs the help area into a main window: the hook Help (F1) of
// shell::MainFormHooks runs HelpLauncher::ShowHelp with the main window's
// topic.
#pragma once

#include "help/help_launcher.h"
#include "shell/main_form.h"

namespace glf::help {

// Creates the form's HelpLauncher and fills its Help hook. Calling it again
// keeps the launcher already installed.
void Install(shell::MainForm& form);

// The HelpLauncher installed in `form` (installing it when needed), for
// tests.
HelpLauncher& LauncherOf(shell::MainForm& form);

}  // namespace glf::help
