// The conversion area's part of the main window's hooks: cmdConvert_Click,
// cmdMileage_Click and cmdSource_Click (shell::MainFormHooks).
#pragma once

#include "convert/convert_commands.h"
#include "shell/main_form.h"

namespace glf::convert {

// Points those hooks at `commands`, and gives the structure updates the
// corrections' normalisation of the marketing sources. The hooks call into
// `commands`, so its owner keeps it alive while the form may run them.
void Wire(shell::MainFormHooks& hooks, ConvertCommands& commands);

}  // namespace glf::convert
