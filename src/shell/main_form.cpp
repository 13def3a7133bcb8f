// MainForm's construction, the handler boundary and the helpers every command
// uses. Start-up and the first paint are in startup.cpp, the window's small
// handlers in handlers.cpp, the logs in logs.cpp.
#include "shell/main_form.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "base/text.h"
#include "format/data_format.h"
#include "platform/files.h"
#include "shell/guard.h"

namespace glf::shell {

namespace {

constexpr int kAutoPanelWidth = 7575;
// The longest wait between two turns of the message loop in a pause.
constexpr double kPauseTurnSeconds = 0.005;

}  // namespace

MainForm::MainForm(Ui& ui, platform::Clock& clock, platform::Random* random,
                   platform::FileSystem& fs)
    : ui_(ui),
      clock_(clock),
      engine_(fs),
      datGearloft(engine_),
      datShopData(engine_),
      datWOrders(engine_),
      datMgmtData(engine_),
      Data1(engine_),
      random_(random) {
  for (const schema::DatabaseFacts& d : schema::Databases()) {
    DataControlOf(d.kind).RecordSource = d.recordSource;
  }
  if (!random_) {
    ownRandom_ = platform::SystemRandom::SeededFrom(clock_);
    random_ = ownRandom_.get();
  }
}

MainForm::~MainForm() = default;

void MainForm::Boundary(const std::function<void()>& body) {
  if (ended_) return;
  ++depth_;
  try {
    body();
  } catch (const ProgramEnded&) {
    if (depth_ > 1) {
      --depth_;
      throw;
    }
  } catch (const std::exception& e) {
    ReportUnhandled(e.what());
  } catch (...) {
    ReportUnhandled("Unexpected error.");
  }
  --depth_;
}

void MainForm::ReportUnhandled(const std::string& description) noexcept {
  if (ended_) return;
  try {
    ui_.Beep();
    ui_.MessageBox(description, MsgIcon::Critical, MsgButtons::OK,
                   kDefaultTitle);
  } catch (...) {
    // A Ui must not raise; if one does, the report is lost, not the program.
  }
}

void MainForm::End(int status) {
  if (!ended_) {
    ended_ = true;
    exitStatus_ = status;
    ui_.EndProgram(status);
  }
  throw ProgramEnded{exitStatus_};
}

void MainForm::DoEvents() {
  ui_.DoEvents();
  if (ended_) throw ProgramEnded{exitStatus_};
}

void MainForm::Pause(float seconds) {
  if (noPause) return;
  const double start = clock_.MonotonicSeconds();
  for (;;) {
    const double left =
        static_cast<double>(seconds) - (clock_.MonotonicSeconds() - start);
    if (!(left > 0)) break;
    DoEvents();
    Try([&] { engine_.Idle(); });
    // The pause waits between turns instead of spinning; a turn of the
    // message loop itself never sleeps (the record copier turns it once a
    // row).
    clock_.Wait(std::min(left, kPauseTurnSeconds));
  }
}

bool MainForm::IsPrivateLabel() const {
  return platform::FileExists(fs(), WorkPath("rivetgh.ini"));
}

bool MainForm::HasSwitch(const std::string& sw) const {
  return base::AsciiUpper(run.CommandLine).find(base::AsciiUpper(sw)) !=
         std::string::npos;
}

void MainForm::ShowAutoPanel() {
  form.panAuto.Width = kAutoPanelWidth;
  form.panAuto.Visible = true;
  ui_.FormChanged();
}

OptionButton& MainForm::Option(ControlId option) {
  switch (option) {
    case ControlId::optGearloft:
      return form.optGearloft;
    case ControlId::optShopData:
      return form.optShopData;
    case ControlId::optMgmtData:
      return form.optMgmtData;
    case ControlId::optWOrders:
      return form.optWOrders;
    case ControlId::optOther:
      return form.optOther;
    default:
      throw glf::Error(std::string("Not an option button: ") +
                       ControlName(option));
  }
}

void MainForm::SelectOption(ControlId option) {
  OptionButton& chosen = Option(option);  // raises for a non-option
  for (ControlId id :
       {ControlId::optGearloft, ControlId::optShopData, ControlId::optMgmtData,
        ControlId::optWOrders, ControlId::optOther}) {
    Option(id).Value = false;
  }
  chosen.Value = true;
  // The option's click handler.
  form.txtOther.Visible = option == ControlId::optOther;
  ui_.FormChanged();
}

ControlId MainForm::SelectedOption() const {
  if (form.optGearloft.Value) return ControlId::optGearloft;
  if (form.optShopData.Value) return ControlId::optShopData;
  if (form.optMgmtData.Value) return ControlId::optMgmtData;
  if (form.optWOrders.Value) return ControlId::optWOrders;
  if (form.optOther.Value) return ControlId::optOther;
  return ControlId::None;
}

engine::DataControl& MainForm::DataControlOf(schema::Kind kind) {
  switch (kind) {
    case schema::Kind::Gearloft:
      return datGearloft;
    case schema::Kind::ShopData:
      return datShopData;
    case schema::Kind::WOrders:
      return datWOrders;
    case schema::Kind::MgmtData:
      break;
  }
  return datMgmtData;
}

void MainForm::SaveDatabaseFormat() {
  if (!format::WriteDatabaseFormat(fs(), run.DataFolder, run.FormatCode,
                                   form.List1.ListIndex, form.List1.Text())) {
    return;
  }
  DoEvents();
  form.panMessage.Caption = format::ConvertedPrompt(form.List1.Text());
  ui_.FormChanged();
}

void MainForm::RunHook(const std::function<void()>& hook,
                       const std::string& what) {
  lastCommand = {};
  Boundary([&] {
    try {
      // The front ends fill every hook before the window opens; one left
      // empty is a fault of the program, reported like any other error.
      if (!hook) throw std::logic_error(what + " has no command installed.");
      hook();
    } catch (const std::exception& e) {
      lastCommand.Fail(e.what());
      throw;
    }
  });
}

}  // namespace glf::shell
