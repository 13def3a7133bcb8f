// The repair commands live in a shared object held by the hooks themselves,
// so they last exactly as long as the form's hooks and can be found again
// from the form.
#include "repair/install.h"

#include <memory>

namespace glf::repair {

namespace {

struct RepairHook {
  std::shared_ptr<RepairCommands> commands;
  void operator()() const { commands->cmdRepair_Click(); }
};

}  // namespace

RepairCommands& CommandsOf(shell::MainForm& form) {
  if (auto* hook = form.hooks.cmdRepair_Click.target<RepairHook>()) {
    return *hook->commands;
  }
  auto commands = std::make_shared<RepairCommands>(form);
  form.hooks.cmdRepair_Click = RepairHook{commands};
  form.hooks.ResetQueryDefs = [commands] { commands->ResetQueryDefs(); };
  form.hooks.AutoRepair = [commands] { return commands->AutoRepair(); };
  // Swaps a killed run left half done are completed or undone at start,
  // before the evaluation opens any database.
  form.hooks.AtLoad.push_back([commands] { commands->RecoverAtStart(); });
  return *commands;
}

void Install(shell::MainForm& form) { CommandsOf(form); }

}  // namespace glf::repair
