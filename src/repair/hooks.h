// The repair area's part of the main window's hooks: cmdRepair_Click,
// ResetQueryDefs, AutoRepair, and at load the recovery of what killed runs
// left half done (shell::MainFormHooks).
#pragma once

#include "repair/repair_commands.h"
#include "shell/main_form.h"

namespace glf::repair {

// Points those hooks at `commands`. The hooks call into `commands`, so its
// owner keeps it alive while the form may run them and empties the hooks
// before it goes.
void Wire(shell::MainFormHooks& hooks, RepairCommands& commands);

}  // namespace glf::repair
