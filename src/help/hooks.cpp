/*
 * Fills the Help hook with a lambda holding only the launcher's address.
 */
#include "help/hooks.h"

namespace glf::help {

void Wire(shell::MainFormHooks& hooks, HelpLauncher& launcher) {
  HelpLauncher* l = &launcher;
  hooks.Help = [l] { l->ShowHelp(kMainWindowHelpContext); };
}

}  // namespace glf::help
