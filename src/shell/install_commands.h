// Lets every area that provides commands fill the main window's hooks.
//
// An area that fills hooks provides "<area>/install.h" with
// void <area>::Install(shell::MainForm&). This header is included only by
// the front ends (which link those areas' libraries); the shell library
// itself never calls it, so it does not depend on the areas above it.
#pragma once

#include "shell/main_form.h"

#if __has_include("corrections/install.h")
#include "corrections/install.h"
#define GLF_HAVE_CORRECTIONS 1
#endif
#if __has_include("repair/install.h")
#include "repair/install.h"
#define GLF_HAVE_REPAIR 1
#endif
#if __has_include("convert/install.h")
#include "convert/install.h"
#define GLF_HAVE_CONVERT 1
#endif
#if __has_include("help/install.h")
#include "help/install.h"
#define GLF_HAVE_HELP 1
#endif

namespace glf::shell {

inline void InstallCommands([[maybe_unused]] MainForm& form) {
#ifdef GLF_HAVE_CORRECTIONS
  glf::corrections::Install(form);
#endif
#ifdef GLF_HAVE_REPAIR
  glf::repair::Install(form);
#endif
#ifdef GLF_HAVE_CONVERT
  glf::convert::Install(form);
#endif
#ifdef GLF_HAVE_HELP
  glf::help::Install(form);
#endif
}

}  // namespace glf::shell
