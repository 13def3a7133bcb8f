// The composition of the utility: one Commands object owns the command
// objects of every area that serves the main window and wires the window's
// hooks to them. It sits above the shell and the areas, so the shell depends
// on nothing above it. Each front end (window, console, the end-to-end
// tests) makes one after the form and before Form_Load, and keeps it as
// long as the form runs.
#pragma once

#include "convert/convert_commands.h"
#include "help/help_launcher.h"
#include "repair/repair_commands.h"
#include "shell/main_form.h"

namespace glf::app {

class Commands {
 public:
  // Makes the areas' objects for `form` and wires its hooks (commands.cpp
  // shows every connection in one place). `form` must outlive this object.
  explicit Commands(shell::MainForm& form);
  // Empties the form's hooks: they call into this object.
  ~Commands();
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  // In the order they are made; the conversion drives the repair commands
  // (and through them the corrections, which fill the repair's correction
  // hooks).
  repair::RepairCommands repair;
  convert::ConvertCommands convert;
  help::HelpLauncher help;

 private:
  shell::MainForm& form_;
};

}  // namespace glf::app
