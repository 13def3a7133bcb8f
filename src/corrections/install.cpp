#include "corrections/install.h"

#include "corrections/corrections.h"
#include "repair/install.h"

namespace glf::corrections {

void Install(shell::MainForm& form) {
  repair::CorrectionHooks& hooks = repair::CommandsOf(form).corrections;
  shell::MainForm* f = &form;
  auto after = [&hooks](repair::Target target) -> std::function<void()>& {
    return hooks.AfterCompaction[static_cast<std::size_t>(target)];
  };
  after(repair::Target::Gearloft) = [f] {
    Corrections c(*f);
    c.VerifySources();
  };
}

}  // namespace glf::corrections
