// Start-up (the load handler) and the preliminary evaluation (the first
// paint) of the main window.
//
// Load: version text; command line copy; product identity from the working
// folder as started; TEST switch (data and working folder "C:\Gearloft\",
// else the executable's folder); then, each step guarded: the areas' load
// hooks (work a killed run left half done); start "ChkData.exe 1111" hidden;
// pause 1 s; DATAVERSION; data-format code; random seed; conversion list
// ("Database from Jet" last); automatic panel with "Checking databases ..."
// when the command line has 5+ characters and DATAVERSION <= 3.95; List1
// disabled; mixed-platform warning.
//
// First paint (once): automatic panel for a command line longer than four
// characters; each database opened through its Data control in evaluation
// order, failures reported (message box or activity log; a genuine file of
// the older engine in its own words) and their options selected; then the
// automatic run hook, or the structure-marker checks.
#include <cmath>
#include <cstdint>

#include "base/text.h"
#include "format/data_format.h"
#include "jet/file_kind.h"
#include "platform/files.h"
#include "platform/process.h"
#include "shell/guard.h"
#include "shell/main_form.h"

namespace glf::shell {

namespace {

constexpr const char* kVersionText = "7.04";
constexpr float kAutoDataVersionLimit = 3.95f;

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool ContainsTest(const std::string& commandLine) {
  return base::AsciiUpper(commandLine).find("TEST") != std::string::npos;
}

// The format code's value as a 16-bit integer, rounding half to even; 0 when
// it does not fit.
std::int16_t ToInteger16(float value) {
  const double rounded = std::nearbyint(static_cast<double>(value));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return 0;
  return static_cast<std::int16_t>(rounded);
}

}  // namespace

void MainForm::Form_Load(const std::string& commandLine,
                         const std::string& executableFolder) {
  Boundary([&] { LoadSteps(commandLine, executableFolder); });
}

void MainForm::LoadSteps(const std::string& commandLine,
                         const std::string& executableFolder) {
  run.VersionText = kVersionText;
  form.Label8[0].Caption = run.VersionText;
  form.Label8[1].Caption = run.VersionText;

  run.CommandLine = commandLine;

  // The private-label marker is looked for where the process was started,
  // before the TEST switch can move the working folder.
  run.WorkingFolder = WithSlash(platform::CurrentFolder());
  if (IsPrivateLabel()) {
    run.ShortName = "RivetGH";
    run.DisplayName = "RIVET Garage Hub";
  } else {
    run.ShortName = "Gearloft";
    run.DisplayName = "Quarlend Gearloft";
  }

  run.FirstPaint = false;

  if (ContainsTest(run.CommandLine)) {
    const std::string testFolder =
        WithSlash(platform::MapWindowsPath("C:\\Gearloft\\"));
    run.DataFolder = testFolder;
    std::string error;
    if (Try([&] { platform::SetCurrentFolder(testFolder); }, &error)) {
      run.WorkingFolder = WithSlash(platform::CurrentFolder());
    } else {
      // The test folder is missing: say so instead of failing the start;
      // the evaluation then reports each database it cannot open.
      ui_.Beep();
      ui_.MessageBox(error, MsgIcon::Critical, MsgButtons::OK, kDefaultTitle);
    }
  } else {
    run.DataFolder =
        WithSlash(executableFolder.empty() ? platform::ExecutableFolder()
                                           : executableFolder);
  }

  run.LineBreak = "\r\n";

  // From here on a failing step is skipped.
  for (const auto& recover : hooks.AtLoad) {
    if (recover) Try(recover);
  }
  Try([&] {
    platform::StartProgram(platform::ResolvePath(fs(), DataPath("ChkData.exe")),
                           {"1111"}, platform::WindowStyle::Hidden);
  });
  Try([&] { Pause(1.0f); });

  run.DataVersion = 0;
  Try([&] {
    run.DataVersion =
        format::ReadDataVersion(fs(), run.DataFolder, run.ShortName);
  });

  std::int16_t code = 0;
  Try([&] {
    code = ToInteger16(format::DataBaseVersionFromConversionRoutine(
        fs(), run.DataFolder, run.FormatCode));
  });

  Try([&] {
    if (!ownRandom_) return;  // an injected generator is already seeded
    ownRandom_ = platform::SystemRandom::SeededFrom(clock_);
    random_ = ownRandom_.get();
  });

  Try([&] {
    form.List1.Clear();
    form.List1.AddItem("Don't Convert");
    form.List1.AddItem("Database to 16");
    form.List1.AddItem("Database to 32");
    form.List1.ListIndex = 0;
    List1_Click();
  });
  Try([&] {
    if (code == 1111) {
      form.List1.AddItem("Database is 32", 2);
      form.List1.ListIndex = 2;
    } else {
      form.List1.ListIndex = 0;
    }
    List1_Click();
  });
  // Genuine Jet files brought in: after the other entries, whose positions
  // stay as they are.
  Try([&] { form.List1.AddItem("Database from Jet"); });

  Try([&] {
    if (run.CommandLine.size() >= 5 &&
        run.DataVersion <= kAutoDataVersionLimit) {
      ShowAutoPanel();
      form.lstAuto.AddItem("Checking databases ...");
      ui_.FormChanged();
      Pause(1.0f);
    }
  });

  form.List1.Enabled = false;
  ui_.FormChanged();

  Try([&] {
    if (code != 0 && !(code > 1110)) {
      ui_.MessageBox(
          "You are trying to run one or more databases that are converted to "
          "the 32 bit platform. " +
              run.LineBreak +
              "Recommend converting all the databases to 32 Bit or 16 Bit. "
              "Dont mix the data platforms.",
          MsgIcon::None, MsgButtons::OK, kDefaultTitle);
    }
  });
}

void MainForm::Form_Paint() {
  Boundary([&] { PaintSteps(); });
}

void MainForm::PaintSteps() {
  if (run.FirstPaint) return;
  run.FirstPaint = true;

  if (run.CommandLine.size() > 4 && !form.panAuto.Visible) ShowAutoPanel();

  for (schema::Kind kind : kEvaluationOrder) EvaluateDatabase(kind);

  if (AutomaticMode()) {
    // The run ends where a failure it does not handle itself stands; the
    // paint then returns.
    if (!hooks.AutoRepair) return;
    try {
      autoRun = hooks.AutoRepair();
    } catch (const ProgramEnded&) {
      autoRun = AutoRunOutcome::Ended;
      throw;
    } catch (const std::exception& e) {
      autoRun = AutoRunOutcome::Stopped;
      autoRunError = e.what();
    }
    return;
  }
  CheckStructure();
}

void MainForm::EvaluateDatabase(schema::Kind kind) {
  const schema::DatabaseFacts& info = schema::FactsOf(kind);
  engine::DataControl& control = DataControlOf(kind);
  bool failed = false;
  failed |= !Try([&] { control.DatabaseName = DataPath(info.file); });
  failed |= !Try([&] { control.Refresh(); });
  failed |= !Try([&] { control.CloseRecordset(); });
  // The check leaves the file free of this connection, so that a repair
  // can follow.
  Try([&] { control.Close(); });
  failed |= !Try([&] { control.DatabaseName.clear(); });
  if (!failed) return;

  // A genuine file of the older engine under the database's name is not
  // damaged: it is reported with the way to bring it in.
  std::string logLine = std::string(info.tag) + " file requires repair.";
  std::string message = "Upon preliminary evaluation, the " + logLine;
  if (jet::IsGenuineJetFile(fs(), DataPath(info.file))) {
    message = logLine = std::string(info.tag) +
                        " is a database of the older engine.  Convert it "
                        "with Database from Jet.";
  }
  if (AutomaticMode()) {
    Try([&] { AutoLog(logLine); });
  } else {
    Try([&] {
      ui_.MessageBox(message, MsgIcon::Information, MsgButtons::OK,
                     kDefaultTitle);
    });
  }
  if (kind != schema::Kind::Gearloft) {
    Try([&] { SelectOption(OptionOf(kind)); });
  }
}

void MainForm::CheckStructure() {
  // Bare names: the structure checks look in the working folder.
  const std::string gearloft =
      WorkPath(schema::FactsOf(schema::Kind::Gearloft).file);
  const std::string worders =
      WorkPath(schema::FactsOf(schema::Kind::WOrders).file);
  if (!format::FieldExists(engine_, gearloft, "Ver", "Mileage") ||
      !format::FieldExists(engine_, worders, "Ver", "Mileage")) {
    form.cmdMileage.Visible = true;
  }
  if (!format::FieldExists(engine_, gearloft, "Ver", "Source")) {
    form.cmdSource.Visible = true;
  }
  ui_.FormChanged();
}

}  // namespace glf::shell
