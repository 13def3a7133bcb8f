// The F1 help launcher of the main window (ShowHelp): finds the help folder
// in the settings table, else in the location file (and then remembers it in
// the settings table), starts the help viewer "winhelp.exe" there at the
// utility's topic, or offers the help installer "winhelp70.exe" of the
// working folder when there is no folder or no viewer.
//
// Folder values are Windows paths as the product stores them ("C:\Help\"):
// the files are found through the drive-C mapping (platform::MapWindowsPath)
// and without regard to case; a value that is already a POSIX path works
// too. The viewer's argument keeps the stored text unchanged. Programs are
// started as a path and an argument list, never through a shell, and never
// waited for; a program that cannot be started is reported in one
// exclamation message box and the utility goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "help/settings_table.h"
#include "shell/main_form.h"

namespace glf::help {

// The topic of the main window.
inline constexpr std::int16_t kMainWindowHelpContext = 68;

// The viewer's argument: "|", the context in at least three digits ("068"),
// and the help folder, joined without blanks or quotes.
std::string ViewerArgument(std::int16_t context, const std::string& folder);

class HelpLauncher {
 public:
  using Starter = std::function<void(const std::string& program,
                                     const std::vector<std::string>& args)>;

  // Works on `form`'s run state (command line, working folder, product
  // identity) and Ui. Uses an engine of its own for the settings table, so
  // an F1 pressed while a command works never joins its transaction.
  explicit HelpLauncher(shell::MainForm& form);

  // F1: does nothing with "/H1" or "/H2" on the command line (any case);
  // otherwise opens the help at `context` or offers its installation.
  void ShowHelp(std::int16_t context);

  // This workstation's location code, worked out on first use and kept for
  // the run; a refused /LC or GLFDBM_LOCCODE value is reported then, once.
  const std::string& LocationCode();

  // The settings table of "gearloft.mdb" in the working folder.
  SettingsTable Settings();

  // Starts a program detached (platform::StartProgram in a normal window);
  // tests replace it to see what would be started.
  Starter start;

 private:
  void StartOrReport(const std::string& what, const std::string& program,
                     const std::vector<std::string>& args);
  void OfferInstallation(const std::string& kind);

  shell::MainForm& form_;
  engine::DBEngine engine_;
  std::optional<std::string> locationCode_;
};

}  // namespace glf::help
