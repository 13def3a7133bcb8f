// Lets every area that provides commands fill the main window's hooks.
//
// An area that fills hooks provides "<area>/install.h" with
// void <area>::Install(shell::MainForm&). This header is included only by
// the front ends (which link those areas' libraries); the shell library
// itself never calls it, so it does not depend on the areas above it.
#pragma once

#include "shell/main_form.h"

#include "convert/install.h"
#include "corrections/install.h"
#include "help/install.h"
#include "repair/install.h"

namespace glf::shell {

// Fills every hook of the main window. The corrections install into the
// repair area's hooks, so they come before it.
inline void InstallCommands(MainForm& form) {
  glf::corrections::Install(form);
  glf::repair::Install(form);
  glf::convert::Install(form);
  glf::help::Install(form);
}

}  // namespace glf::shell
