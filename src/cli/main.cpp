// glfdbm-cli: runs the utility's core with the console Ui.
//
// Steps: parse the options; with --data, make DIR the working folder and the
// installation folder; with --preview, print what a repair would change
// (corrections/preview.h) and stop; let every area that provides commands
// install its hooks; run the load handler and the first paint (evaluation
// and, in automatic mode, the automatic run); then --press-f1 (F1 once),
// --repair /
// --reset-queries / --convert / --update; the exit status says how it ended
// (0 normal, 1 failed automatic run, abort, a --repair / --reset-queries with
// a failed step or a conversion that ended with its failure line, 2 usage
// error). A failure is also named on the error stream, with a note
// when the data folder is read-only or an error-log entry was lost.
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "cli/console_ui.h"
#include "cli/options.h"
#include "convert/convert_commands.h"
#include "convert/make_copy_jet.h"
#include "corrections/preview.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"
#include "shell/main_form.h"

namespace {

using glf::shell::ControlId;
using glf::shell::MainForm;

// Says on the error stream what the console cannot show otherwise: a data
// folder this process may not write, an error-log entry that was lost.
void ExplainFailure(const MainForm& form) {
  const std::string& folder = form.run.DataFolder;
  if (!folder.empty() && !form.fs().MayWrite(folder)) {
    std::fprintf(stderr,
                 "glfdbm-cli: the data folder %s is read-only, so its "
                 "databases cannot be repaired\n",
                 folder.c_str());
  }
}

void ReportLostErrorLog(const MainForm& form) {
  if (!form.errorLogLost.empty()) {
    std::fprintf(stderr, "glfdbm-cli: the error log could not be written: %s\n",
                 form.errorLogLost.c_str());
  }
}

// --convert / --update: selects the conversion list's entry (the list first
// enabled as the right click on its label does) and presses Convert, or
// presses a structure-update button. The conversion window's questions are
// answered like every other; with "archives" its status panel is clicked
// first; "jet" is the entry "Database from Jet". Returns the exit status: 1
// when the run ended with its failure line or the program was aborted.
int RunConversion(MainForm& form, glf::convert::ConvertCommands& commands,
                  const glf::cli::Options& options) {
  if (!options.convert.empty()) {
    const std::string entry = options.convert == "16" ? glf::convert::kTo16
                              : options.convert == "jet"
                                  ? glf::convert::kFromJet
                                  : glf::convert::kTo32;
    const auto& items = form.form.List1.Items;
    int index = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i] == entry) index = static_cast<int>(i);
    }
    if (index < 0) {
      std::fprintf(stderr, "glfdbm-cli: the conversion list has no entry %s\n",
                   entry.c_str());
      return 1;
    }
    commands.unattended.archives = options.convert == "archives";
    form.Label7_MouseUp(glf::shell::MouseButton::Right);
    form.List1_Select(index);
    form.cmdConvert_Click();
  } else {
    const bool mileage = options.update == "mileage";
    if (!(mileage ? form.form.cmdMileage : form.form.cmdSource).Visible) {
      std::fprintf(stderr,
                   "glfdbm-cli: the %s update is not offered: the databases "
                   "already have its structure\n",
                   mileage ? "7-digit mileage" : "marketing sources");
      return 1;
    }
    if (mileage) {
      form.cmdMileage_Click();
    } else {
      form.cmdSource_Click();
    }
  }
  if (form.Ended() && form.ExitStatus() != 0) return form.ExitStatus();
  return commands.LastConversionFailed() ? 1 : 0;
}

// Selects the option of `name` (Other with the name in txtOther).
void SelectDatabase(MainForm& form, const std::string& name) {
  const ControlId option = glf::cli::OptionForName(name);
  form.Option_Click(option);
  if (option == ControlId::optOther) form.txtOther_Change(name);
}

int Run(const glf::cli::Options& options) {
  std::string executableFolder;
  if (!options.dataFolder.empty()) {
    if (!glf::platform::FolderExists(glf::platform::PosixFileSystem(),
                                     options.dataFolder)) {
      std::fprintf(stderr, "glfdbm-cli: no such folder: %s\n",
                   options.dataFolder.c_str());
      return 2;
    }
    glf::platform::SetCurrentFolder(options.dataFolder);
    executableFolder = glf::platform::CurrentFolder();
  }

  if (options.preview) {
    // Nothing of the shop is loaded: the preview works on copies.
    glf::corrections::PreviewRequest request;
    request.dataFolder = executableFolder.empty()
                             ? glf::platform::ExecutableFolder()
                             : executableFolder;
    request.workingFolder = glf::platform::CurrentFolder();
    request.name = options.repairName;
    if (request.name.empty())
      request.mask =
          options.commandLine.substr(0, options.commandLine.find(' '));
    glf::platform::SystemClock clock;
    std::ostringstream out;
    const int status =
        glf::corrections::RunPreview(request, clock, nullptr, out);
    std::fputs(out.str().c_str(), stdout);
    return status;
  }

  glf::platform::SystemClock clock;
  // Progress lines go to the error stream when a person watches it, or
  // when asked for.
  const bool progress = options.progress || ::isatty(STDERR_FILENO) != 0;
  glf::cli::ConsoleUi ui(stdout, stdin, options.answer,
                         ::isatty(STDIN_FILENO) != 0,
                         progress ? stderr : nullptr);
  MainForm form(ui, clock);
  form.noPause = options.noPause;
  ui.Attach(&form.form);
  glf::app::Commands commands(form);

  form.Form_Load(options.commandLine, executableFolder);
  if (form.Ended()) return form.ExitStatus();
  form.GotFocus(ControlId::optGearloft);  // the window opens
  form.Form_Paint();
  if (form.Ended()) return form.ExitStatus();
  if (options.pressF1) {
    form.KeyF1();
    if (form.Ended()) return form.ExitStatus();
  }

  if (form.AutomaticMode()) {
    if (form.autoRun == glf::shell::AutoRunOutcome::Failed) {
      // Ended in its failure message.
      ExplainFailure(form);
      ReportLostErrorLog(form);
      return 1;
    }
    if (options.repairName.empty() && options.resetName.empty() &&
        options.convert.empty() && options.update.empty()) {
      std::fprintf(stderr,
                   "glfdbm-cli: the automatic run stopped before it "
                   "finished%s%s\n",
                   form.autoRunError.empty() ? "" : ": ",
                   form.autoRunError.c_str());
      ExplainFailure(form);
      ReportLostErrorLog(form);
      return 1;
    }
  }

  if (!options.convert.empty() || !options.update.empty()) {
    const int status = RunConversion(form, commands.convert, options);
    ui.FlushStatus();
    ReportLostErrorLog(form);
    return status;
  }
  bool failed = false;
  if (!options.repairName.empty() || !options.resetName.empty()) {
    const bool repair = !options.repairName.empty();
    const std::string& name = repair ? options.repairName : options.resetName;
    SelectDatabase(form, name);
    if (repair) {
      form.cmdRepair_Click();
    } else {
      form.panMessage_DblClick();
    }
    ui.FlushStatus();
    failed = form.lastCommand.failed;
    if (failed && !form.Ended()) {
      std::fprintf(stderr, "glfdbm-cli: the %s of %s did not complete: %s\n",
                   repair ? "repair" : "stored query reset", name.c_str(),
                   form.lastCommand.error.c_str());
      ExplainFailure(form);
    }
  }
  ui.FlushStatus();
  ReportLostErrorLog(form);
  if (form.Ended()) return form.ExitStatus();
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  glf::cli::Options options;
  std::string error;
  if (!glf::cli::ParseOptions(args, &options, &error)) {
    std::fprintf(stderr, "glfdbm-cli: %s\n%s", error.c_str(),
                 glf::cli::UsageText());
    return 2;
  }
  if (options.help) {
    std::fputs(glf::cli::UsageText(), stdout);
    return 0;
  }
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glfdbm-cli: %s\n", e.what());
    return 1;
  }
}
