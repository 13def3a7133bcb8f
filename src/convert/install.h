// Installs the conversion area into a main window: the hooks
// cmdConvert_Click, cmdMileage_Click and cmdSource_Click of
// shell::MainFormHooks, and at load the recovery of a conversion a killed
// run left half done.
#pragma once

#include "convert/convert_commands.h"
#include "shell/main_form.h"

namespace glf::convert {

// Creates the form's ConvertCommands (installing the repair area it drives
// when needed) and fills its hooks. Calling it again keeps the commands
// already installed.
void Install(shell::MainForm& form);

// The ConvertCommands installed in `form` (installing them when needed).
ConvertCommands& CommandsOf(shell::MainForm& form);

}  // namespace glf::convert
