// glfdbm: the utility's window.
//
// Steps: Qt takes its own options off the argument list; the remaining words,
// joined by single blanks, are the utility's command line; every area that
// provides commands installs its hooks; the load handler runs (the data
// folder is the executable's folder); the window is shown and its first
// paint starts the evaluation; the event loop runs until the program ends.
// The exit status is the one the core ended with (0 when the window was
// closed).
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <string>

#include "app/commands.h"
#include "gui/conversion_dialog.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "platform/clock.h"
#include "shell/main_form.h"

namespace {

using glf::shell::ControlId;
using glf::shell::MainForm;

int Run(QApplication& app) {
  QStringList words = QCoreApplication::arguments();
  words.removeFirst();  // the program's own path
  const std::string commandLine = words.join(u' ').toStdString();

  glf::platform::SystemClock clock;
  glf::gui::QtUi ui;
  MainForm form(ui, clock);
  glf::gui::MainWindow window(form, ui);
  glf::app::Commands commands(form);
  ui.SetDialogFactory(glf::gui::ConversionDialogs(form));

  form.Form_Load(commandLine);
  if (form.Ended()) return form.ExitStatus();
  window.show();
  if (!form.AutomaticMode()) form.FocusControl(ControlId::optGearloft);
  const int status = app.exec();
  return form.Ended() ? form.ExitStatus() : status;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The program ends when the core ends it (Close, Esc, Exit, the close
  // box), not when a window happens to be the last one closed.
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    return Run(app);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glfdbm: %s\n", e.what());
    return 1;
  }
}
