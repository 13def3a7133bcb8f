// The composition of the utility: every area that provides commands fills
// the main window's hooks. It sits above the shell and the areas, so the
// shell depends on nothing above it; the two front ends (window and
// console) call it once after making the form.
//
// An area that fills hooks provides "<area>/install.h" with
// void <area>::Install(shell::MainForm&).
#pragma once

#include "shell/main_form.h"

#include "convert/install.h"
#include "corrections/install.h"
#include "help/install.h"
#include "repair/install.h"

namespace glf::app {

// Fills every hook of the main window. The corrections install into the
// repair area's hooks, so they come before it.
inline void InstallCommands(shell::MainForm& form) {
  glf::corrections::Install(form);
  glf::repair::Install(form);
  glf::convert::Install(form);
  glf::help::Install(form);
}

}  // namespace glf::app
