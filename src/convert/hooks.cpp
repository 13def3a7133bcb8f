/*
 * Points the three conversion hooks and the source-field check at raw pointers to `commands` and
 * its form, so both must outlive the hooks.
 */
#include "convert/hooks.h"

#include "corrections/sources.h"

namespace glf::convert {

void Wire(shell::MainFormHooks& hooks, ConvertCommands& commands) {
  ConvertCommands* c = &commands;
  hooks.cmdConvert_Click = [c] { c->cmdConvert_Click(); };
  hooks.cmdMileage_Click = [c] { c->updates.cmdMileage_Click(); };
  hooks.cmdSource_Click = [c] { c->updates.cmdSource_Click(); };
  shell::MainForm* f = &c->form;
  c->updates.VerifySourceField = [f] { corrections::VerifySourceField(*f); };
}

}  // namespace glf::convert
