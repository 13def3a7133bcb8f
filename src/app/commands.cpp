#include "app/commands.h"

#include "convert/hooks.h"
#include "corrections/hooks.h"
#include "help/hooks.h"
#include "repair/hooks.h"

namespace glf::app {

Commands::Commands(shell::MainForm& form)
    : repair(form), convert(form, repair), help(form), form_(form) {
  // The corrections run inside every repair command.
  corrections::Wire(form, repair.corrections);
  // The main window's buttons, keys and start-up steps.
  repair::Wire(form.hooks, repair);
  convert::Wire(form.hooks, convert);
  help::Wire(form.hooks, help);
}

Commands::~Commands() { form_.hooks = shell::MainFormHooks(); }

}  // namespace glf::app
