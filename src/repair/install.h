// Installs the repair area into a main window: the hooks cmdRepair_Click,
// ResetQueryDefs and AutoRepair of shell::MainFormHooks.
#pragma once

#include "repair/repair_commands.h"
#include "shell/main_form.h"

namespace glf::repair {

// Creates the form's RepairCommands and fills its three hooks. Calling it
// again keeps the commands already installed (and their correction hooks),
// so an area that fills CorrectionHooks may install first.
void Install(shell::MainForm& form);

// The RepairCommands installed in `form` (installing them when needed), for
// the areas that fill its correction hooks and for tests.
RepairCommands& CommandsOf(shell::MainForm& form);

}  // namespace glf::repair
