// The conversion commands live in a shared object held by the hooks, so they
// last exactly as long as the form's hooks and can be found again from the
// form.
#include "convert/install.h"

#include <memory>

#include "corrections/sources.h"
#include "repair/install.h"

namespace glf::convert {

namespace {

struct ConvertHook {
  std::shared_ptr<ConvertCommands> commands;
  void operator()() const { commands->cmdConvert_Click(); }
};

}  // namespace

ConvertCommands& CommandsOf(shell::MainForm& form) {
  if (auto* hook = form.hooks.cmdConvert_Click.target<ConvertHook>()) {
    return *hook->commands;
  }
  repair::Install(form);
  auto commands = std::make_shared<ConvertCommands>(form);
  form.hooks.cmdConvert_Click = ConvertHook{commands};
  form.hooks.cmdMileage_Click = [commands] {
    commands->updates.cmdMileage_Click();
  };
  form.hooks.cmdSource_Click = [commands] {
    commands->updates.cmdSource_Click();
  };
  shell::MainForm* f = &form;
  commands->updates.VerifySourceField = [f] {
    corrections::VerifySourceField(*f);
  };
  return *commands;
}

void Install(shell::MainForm& form) { CommandsOf(form); }

}  // namespace glf::convert
