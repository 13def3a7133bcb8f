// The conversion windows frmMakeCopy32 ("Convert to 32 bit database") and
// frmMakeCopy16 ("Convert to 16 bit database") on the screen: a fixed tool
// window without minimise or maximise buttons, kept out of the task bar,
// with the status panel (Pan32 / Pan16) across the top and the buttons "&Go"
// and "E&xit" below it, placed where the core's CenterForm put it (centred
// over the main window).
//
// Render() reads the window's form state (caption, place, visibility, the
// buttons' enabled states, the panel's text); the Qt Ui calls it on every
// form change. Clicks go to the core's handlers: Go, Exit (usable during a
// run, it ends the program), and a click on Pan32 (the archive question).
// The close box closes the window without Go; during a run it does nothing.
// Progress of long work (a copy of records, a Jet file read) is drawn by a
// bar under the status panel, shown only while the work runs.
#pragma once

#include "convert/conversion_window.h"
#include "gui/qt_ui.h"

class QPushButton;

namespace glf::convert {
class FrmMakeCopy32;
}

namespace glf::gui {

class Panel3D;

class ConversionDialog : public ModalDialog {
 public:
  ConversionDialog(convert::ConversionWindow& window, QWidget* parent);

  void Render() override;
  bool ShowProgress(const shell::Progress* progress) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs a core handler; nothing it raises (the end of the program
  // included) reaches Qt.
  template <class F>
  void Call(F&& handler);

  convert::ConversionWindow& window_;
  convert::FrmMakeCopy32* window32_;  // null for frmMakeCopy16
  Panel3D* panel_ = nullptr;
  Panel3D* bar_ = nullptr;  // the progress bar under the status panel
  QPushButton* go_ = nullptr;
  QPushButton* exit_ = nullptr;
};

// The dialog factory of the Qt Ui: a ConversionDialog for a conversion
// window (first noting the main window's place in `form`'s state, which
// CenterForm reads), nothing for any other window.
QtUi::DialogFactory ConversionDialogs(shell::MainForm& form);

}  // namespace glf::gui
