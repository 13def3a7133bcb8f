// The launcher lives in a shared object held by the hook itself, so it lasts
// exactly as long as the form's hook and can be found again from the form.
#include "help/install.h"

#include <memory>

namespace glf::help {

namespace {

struct HelpHook {
  std::shared_ptr<HelpLauncher> launcher;
  void operator()() const { launcher->ShowHelp(kMainWindowHelpContext); }
};

}  // namespace

HelpLauncher& LauncherOf(shell::MainForm& form) {
  if (auto* hook = form.hooks.Help.target<HelpHook>()) return *hook->launcher;
  auto launcher = std::make_shared<HelpLauncher>(form);
  form.hooks.Help = HelpHook{launcher};
  return *launcher;
}

void Install(shell::MainForm& form) { LauncherOf(form); }

}  // namespace glf::help
