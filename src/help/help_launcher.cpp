// ShowHelp, default mode:
//   1. setting name: "RGHHLP" for the private label, else "GLFHLP";
//   2. the help folder from the settings table, a trailing "\" added when
//      it ends in no separator;
//   3. else from the location file; a folder found there gets its "\" and
//      is stored in the settings table; none: offer "An Initial Install";
//   4. "winhelp.exe" in the folder: start it with "|", the context in three
//      digits and the folder; done;
//   5. no viewer: offer "A Re-Install";
//   6. the offer: a Yes/No question; on Yes "winhelp70.exe" of the working
//      folder is started, or, missing, a message says the installation is
//      not available.
// With "/H2" or "/H1" on the command line F1 does nothing.
#include "help/help_launcher.h"

#include <charconv>
#include <cstdlib>

#include "help/location_code.h"
#include "help/location_file.h"
#include "platform/files.h"
#include "platform/process.h"

namespace glf::help {

using shell::MsgAnswer;
using shell::MsgButtons;
using shell::MsgIcon;

namespace {

// A folder value with the "\" it is always used with; one that already ends
// in a separator (also a POSIX "/") is left as it is.
std::string AsFolder(std::string folder) {
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// A path the program starter takes as a path, never as a name to look up.
std::string AsProgramPath(const std::string& path) {
  return path.find('/') == std::string::npos ? "./" + path : path;
}

}  // namespace

std::string ViewerArgument(std::int16_t context, const std::string& folder) {
  const int value = context;
  char digits[8];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, std::abs(value)).ptr;
  std::string number(digits, end);
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  return "|" + std::string(value < 0 ? "-" : "") + number + folder;
}

HelpLauncher::HelpLauncher(shell::MainForm& form) : form_(form) {
  start = [](const std::string& program, const std::vector<std::string>& args) {
    platform::StartProgram(program, args, platform::WindowStyle::Normal);
  };
}

const std::string& HelpLauncher::LocationCode() {
  if (!locationCode_) {
    const help::LocationCode found = GetLocationCode(form_.run.CommandLine);
    locationCode_ = found.code;
    for (const std::string& refusal : found.refusals) {
      form_.ui().Beep();
      form_.ui().MessageBox(refusal, MsgIcon::Exclamation, MsgButtons::OK,
                            shell::kDefaultTitle);
    }
  }
  return *locationCode_;
}

SettingsTable HelpLauncher::Settings() {
  return SettingsTable(engine_, form_.WorkPath("gearloft.mdb"), LocationCode());
}

void HelpLauncher::ShowHelp(std::int16_t context) {
  if (form_.HasSwitch("/H2") || form_.HasSwitch("/H1")) return;

  const std::string name = form_.IsPrivateLabel() ? "RGHHLP" : "GLFHLP";
  const SettingsTable settings = Settings();
  std::string folder = settings.GetRegistryData(name);
  if (folder.empty()) {
    std::vector<std::string> problems;
    folder =
        ReadLocationFile(form_.fs(), name, form_.run.WorkingFolder, &problems);
    if (!problems.empty()) {
      std::string text;
      for (const std::string& p : problems) {
        text += (text.empty() ? "" : form_.run.LineBreak) + p;
      }
      form_.ui().Beep();
      form_.ui().MessageBox(text, MsgIcon::Exclamation, MsgButtons::OK,
                            shell::kDefaultTitle);
    }
    if (folder.empty()) {
      OfferInstallation("An Initial Install");
      return;
    }
    folder = AsFolder(folder);
    settings.PutRegistryData(name, folder);
  } else {
    folder = AsFolder(folder);
  }

  const std::string viewer = platform::ResolvePath(
      form_.fs(), platform::MapWindowsPath(folder + "winhelp.exe"));
  if (platform::FileExists(form_.fs(), viewer)) {
    StartOrReport("help viewer", viewer, {ViewerArgument(context, folder)});
    return;
  }
  OfferInstallation("A Re-Install");
}

void HelpLauncher::OfferInstallation(const std::string& kind) {
  shell::Ui& ui = form_.ui();
  if (ui.MessageBox(kind + " is needed to use the Quarlend Help System.  Would "
                           "you like to perform the installation now?",
                    MsgIcon::Question, MsgButtons::YesNo,
                    shell::kDefaultTitle) != MsgAnswer::Yes) {
    return;
  }
  if (platform::FileExists(form_.fs(), form_.WorkPath("WinHelp70.exe"))) {
    StartOrReport(
        "help installer",
        platform::ResolvePath(form_.fs(), form_.WorkPath("winhelp70.exe")), {});
    return;
  }
  ui.Beep();
  ui.MessageBox(
      "The Help File installation is not available.  Please "
      "re-install " +
          form_.run.DisplayName + " to enable Help File Installation.",
      MsgIcon::Exclamation, MsgButtons::OK, shell::kDefaultTitle);
}

void HelpLauncher::StartOrReport(const std::string& what,
                                 const std::string& program,
                                 const std::vector<std::string>& args) {
  try {
    start(AsProgramPath(program), args);
  } catch (const std::exception& e) {
    form_.ui().Beep();
    form_.ui().MessageBox("The " + what + " could not be started.  " + e.what(),
                          MsgIcon::Exclamation, MsgButtons::OK,
                          shell::kDefaultTitle);
  }
}

}  // namespace glf::help
