#include "repair/hooks.h"

namespace glf::repair {

void Wire(shell::MainFormHooks& hooks, RepairCommands& commands) {
  RepairCommands* c = &commands;
  hooks.cmdRepair_Click = [c] { c->cmdRepair_Click(); };
  hooks.ResetQueryDefs = [c] { c->ResetQueryDefs(); };
  hooks.AutoRepair = [c] { return c->AutoRepair(); };
  // Swaps a killed run left half done are completed or undone at start,
  // before the evaluation opens any database.
  hooks.AtLoad.push_back([c] { c->RecoverAtStart(); });
}

}  // namespace glf::repair
