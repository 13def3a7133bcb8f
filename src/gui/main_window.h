// frmMain on the screen: every control of the main window at its place, the
// automatic panel over them when the core shows it, and the wiring of clicks,
// focus changes and keys into the core's handlers (shell::MainForm).
//
// Rendering: Render() reads the whole form state (captions, visibility,
// enabled states, list entries, selections, progress) into the widgets; the
// Qt Ui calls it on every form change and the window calls it after every
// core call it makes.
//
// Progress of long work (ShowProgress) is drawn over the form state while
// the work runs: in the automatic run (panAuto shown) by the bar
// panAutoProgress under the status list, otherwise by panProgress, which
// then shows the work's share and time left instead of what the form state
// says of it (the archive pass's fill), and goes back to that afterwards.
//
// Keys: the window sees every key of its controls before they do: Esc goes
// to the core, F1 (any modifiers) is consumed and its release goes to the
// core, TAB and Shift+TAB follow the window's focus order, the
// arrow keys move the selection within the option group, Return presses the
// focused button.
//
// The first paint of the window queues the core's paint handler (the
// preliminary evaluation and, in automatic mode, the automatic run); it never
// runs inside Qt's paint event.
#pragma once

#include <QWidget>
#include <map>
#include <optional>

#include "shell/main_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace glf::gui {

class MouseLabel;
class Panel3D;
class QtUi;
class WrapButton;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  // Builds the window for `form` and attaches it to `ui`, which must be the
  // form's Ui. Every control gets its form name as object name
  // ("optGearloft", "Label8_0", "panAuto" ...).
  MainWindow(shell::MainForm& form, QtUi& ui, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Reads the form state into the widgets. Safe to call at any time, also
  // from inside a handler that it triggers.
  void Render();
  // Gives a control's widget the keyboard focus (the core has already run
  // the focus handlers).
  void FocusWidget(shell::ControlId control);
  // The control a widget stands for, ControlId::None for others.
  shell::ControlId IdOf(const QWidget* widget) const;
  QWidget* WidgetOf(shell::ControlId control) const;

  // True once the first paint has queued the core's paint handler.
  bool FirstPaintQueued() const { return paintQueued_; }

  // Draws the progress of long work at once (no turn of the event loop),
  // or, with null, takes it away.
  void ShowProgress(const shell::Progress* progress);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void BuildDatabasePanel();
  void BuildButtons();
  void BuildAutoPanel();
  void Connect();
  void RenderAll();
  // The progress panels: the work's progress while there is one, else
  // what the form state says.
  void RenderProgress();

  // Runs a call into the core. The core's handlers catch their own errors;
  // this also stops the unwinding of a program end (and anything else) from
  // reaching Qt, then renders the form.
  template <class F>
  void Call(F&& call);

  bool HandleKey(QWidget* target, QKeyEvent* key);
  void MoveInGroup(shell::ControlId from, int step);
  void Tab(bool backward);
  bool CanTabTo(shell::ControlId control) const;

  shell::MainForm& form_;
  QtUi& ui_;

  QWidget* Panel3D1_ = nullptr;
  QRadioButton* optGearloft_ = nullptr;
  QRadioButton* optShopData_ = nullptr;
  QRadioButton* optMgmtData_ = nullptr;
  QRadioButton* optWOrders_ = nullptr;
  QRadioButton* optOther_ = nullptr;
  QLineEdit* txtOther_ = nullptr;
  QLabel* Label8_[2] = {nullptr, nullptr};
  MouseLabel* Label7_ = nullptr;
  QComboBox* List1_ = nullptr;
  WrapButton* cmdRepair_ = nullptr;
  WrapButton* cmdMileage_ = nullptr;
  WrapButton* cmdSource_ = nullptr;
  WrapButton* cmdClose_ = nullptr;
  WrapButton* cmdConvert_ = nullptr;
  WrapButton* cmdCompact_ = nullptr;
  Panel3D* panProgress_ = nullptr;
  Panel3D* panMessage_ = nullptr;
  Panel3D* panAuto_ = nullptr;
  QLabel* Label5_ = nullptr;
  QLabel* Label6_ = nullptr;
  QPushButton* Command1_ = nullptr;
  QListWidget* lstAuto_ = nullptr;
  Panel3D* panAutoProgress_ = nullptr;  // the automatic run's bar
  std::optional<shell::Progress> progress_;

  std::map<shell::ControlId, QWidget*> widgets_;
  bool paintQueued_ = false;
  bool rendering_ = false;
  bool renderAgain_ = false;
  int busy_ = 0;  // core calls running, nested
};

}  // namespace glf::gui
