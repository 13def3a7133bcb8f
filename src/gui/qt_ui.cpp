/*
 * Implements the Ui interface on Qt. Message boxes go to the test answerer when one is set, else
 * run as application-modal QMessageBoxes. Modal windows of the core run as dialogs recorded in
 * open_, keyed by the window, so CloseModal, EndProgram, progress and form changes can reach
 * whichever dialogs are open. EndProgram sets ended_, which makes ShowModal throw ProgramEnded
 * once its dialog returns. waiting_ tracks whether the wait cursor is pushed, so it is pushed at
 * most once and popped by the destructor if still set.
 */
#include "gui/qt_ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "gui/main_window.h"
#include "shell/main_form.h"

namespace glf::gui {

using shell::MsgAnswer;
using shell::MsgButtons;
using shell::MsgIcon;

namespace {

QMessageBox::Icon BoxIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::Exclamation:
      return QMessageBox::Warning;
    case MsgIcon::Critical:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::None:
      break;
  }
  // MsgIcon::None, and any value the switch does not name, shows no icon.
  return QMessageBox::NoIcon;
}

// The buttons of a set, in the order they are shown; the first is the
// default button.
std::vector<QMessageBox::StandardButton> BoxButtons(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OK:
      return {QMessageBox::Ok};
    case MsgButtons::OKCancel:
      return {QMessageBox::Ok, QMessageBox::Cancel};
    case MsgButtons::AbortRetryIgnore:
      return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case MsgButtons::YesNoCancel:
      return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MsgButtons::YesNo:
      return {QMessageBox::Yes, QMessageBox::No};
    case MsgButtons::RetryCancel:
      return {QMessageBox::Retry, QMessageBox::Cancel};
  }
  // Reached only for a value the switch does not name: one OK button.
  return {QMessageBox::Ok};
}

// The answer for a button pressed; a box closed without one (close box)
// gives the set's refusal.
MsgAnswer AnswerOf(QMessageBox::StandardButton button, MsgButtons buttons) {
  switch (button) {
    case QMessageBox::Ok:
      return MsgAnswer::OK;
    case QMessageBox::Cancel:
      return MsgAnswer::Cancel;
    case QMessageBox::Abort:
      return MsgAnswer::Abort;
    case QMessageBox::Retry:
      return MsgAnswer::Retry;
    case QMessageBox::Ignore:
      return MsgAnswer::Ignore;
    case QMessageBox::Yes:
      return MsgAnswer::Yes;
    case QMessageBox::No:
      return MsgAnswer::No;
    default:
      break;
  }
  // Reached when the pressed button is none of the seven above. For example, a YesNoCancel box
  // closed this way answers Cancel.
  switch (buttons) {
    case MsgButtons::OK:
      return MsgAnswer::OK;
    case MsgButtons::YesNo:
      return MsgAnswer::No;
    case MsgButtons::AbortRetryIgnore:
      return MsgAnswer::Abort;
    default:
      return MsgAnswer::Cancel;
  }
}

}  // namespace

QtUi::~QtUi() {
  // Pops the cursor that SetWaitPointer(true) pushed, so Qt's override-cursor stack is left
  // balanced.
  if (waiting_) QGuiApplication::restoreOverrideCursor();
}

void QtUi::Attach(MainWindow* window) { window_ = window; }

QWidget* QtUi::ParentWidget() const {
  // Boxes and dialogs are parented to the main window only while it is shown; otherwise they are
  // top-level windows.
  if (window_ && window_->isVisible()) return window_;
  return nullptr;
}

QString QtUi::BoxText(const std::string& text) {
  QString out = QString::fromStdString(text);
  // The CR LF pairs are replaced first, so each pair becomes one newline. For example, "a\r\nb"
  // gives "a\nb"; replacing lone CRs first would give two newlines.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(u'\r', u'\n');
  return out;
}

MsgAnswer QtUi::MessageBox(const std::string& text, MsgIcon icon,
                           MsgButtons buttons, const std::string& title) {
  const std::string caption = title.empty() ? shell::kDefaultTitle : title;
  // The answerer gets the caption with the default title already filled in, and no box is built.
  if (answerer_) return answerer_(Message{text, icon, buttons, caption});

  QMessageBox box(ParentWidget());
  box.setWindowTitle(QString::fromStdString(caption));
  // Plain text, so text that looks like markup is shown literally.
  box.setTextFormat(Qt::PlainText);
  box.setText(BoxText(text));
  box.setIcon(BoxIcon(icon));
  box.setWindowModality(Qt::ApplicationModal);
  const auto standard = BoxButtons(buttons);
  QMessageBox::StandardButtons set;
  for (auto b : standard) set |= b;
  box.setStandardButtons(set);
  // The first button of the set is the default, for example Yes for YesNo.
  box.setDefaultButton(standard.front());
  // With a lone OK button, Escape presses OK.
  if (buttons == MsgButtons::OK) box.setEscapeButton(QMessageBox::Ok);
  box.exec();
  return AnswerOf(box.standardButton(box.clickedButton()), buttons);
}

void QtUi::Beep() { QApplication::beep(); }

void QtUi::SetWaitPointer(bool wait) {
  // Repeating the current state does nothing, so each push of the wait cursor has exactly one pop.
  if (wait == waiting_) return;
  waiting_ = wait;
  if (wait) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

void QtUi::DoEvents() { QCoreApplication::processEvents(); }

std::unique_ptr<QDialog> QtUi::GenericDialog(shell::ModalWindow& window,
                                             QWidget* parent) {
  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setWindowTitle(QString::fromStdString(window.Caption()));
  // The layout, label and button are owned by the dialog through Qt parenting; only the dialog
  // itself is held by the unique_ptr.
  auto* layout = new QVBoxLayout(dialog.get());
  auto* caption = new QLabel(QString::fromStdString(window.Caption()));
  caption->setWordWrap(true);
  layout->addWidget(caption);
  auto* go = new QPushButton(QStringLiteral("&Go"));
  go->setObjectName(QStringLiteral("cmdGo"));
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(go);
  layout->addLayout(row);
  dialog->resize(420, 140);
  QDialog* raw = dialog.get();
  // The connection's context is the dialog, so it ends when the dialog is destroyed. `window` is
  // captured by reference; ShowModal destroys the dialog before it returns.
  QObject::connect(go, &QPushButton::clicked, raw, [this, &window, go, raw] {
    // The Go button works once, as the conversion windows' buttons do.
    go->setEnabled(false);
    try {
      window.RunUnattended();
    } catch (const shell::ProgramEnded&) {
    } catch (const std::exception& e) {
      MessageBox(e.what(), MsgIcon::Critical, MsgButtons::OK,
                 shell::kDefaultTitle);
    } catch (...) {
      MessageBox("Unexpected error.", MsgIcon::Critical, MsgButtons::OK,
                 shell::kDefaultTitle);
    }
    // When the work ended the program, rejecting ends this dialog's exec.
    if (ended_) raw->reject();
  });
  return dialog;
}

void QtUi::ShowModal(shell::ModalWindow& window) {
  QWidget* parent = ParentWidget();
  std::unique_ptr<QDialog> dialog;
  // The factory may return null for a window; the generic dialog is then used.
  if (dialogFactory_) dialog = dialogFactory_(window, parent);
  if (!dialog) dialog = GenericDialog(window, parent);
  dialog->setWindowModality(Qt::ApplicationModal);
  // The entry is recorded before Load, so a CloseModal or EndProgram called during Load finds it.
  open_[&window] = OpenWindow{dialog.get(), false};
  try {
    window.Load();
  } catch (...) {
    open_.erase(&window);
    throw;
  }
  // The dialog is not run when Load already closed the window or ended the program.
  if (!open_[&window].closed && !ended_) dialog->exec();
  open_.erase(&window);
  dialog.reset();
  if (ended_) throw shell::ProgramEnded{exitStatus_};
}

void QtUi::CloseModal(shell::ModalWindow& window) {
  auto it = open_.find(&window);
  if (it == open_.end()) return;
  it->second.closed = true;
  // The QPointer is null if the dialog has already been deleted.
  if (it->second.dialog) it->second.dialog->done(QDialog::Accepted);
}

void QtUi::EndProgram(int status) {
  // A second call is ignored, and the first status is kept.
  if (ended_) return;
  ended_ = true;
  exitStatus_ = status;
  SetWaitPointer(false);
  for (auto& [window, open] : open_) {
    // Rejecting every open dialog ends each nested exec; each ShowModal then throws ProgramEnded.
    if (open.dialog) open.dialog->done(QDialog::Rejected);
  }
  if (quitOnEnd_) {
    if (window_) window_->hide();
    // Ends Qt's event loop with `status` as its return code.
    QCoreApplication::exit(status);
  }
}

void QtUi::SetFocus(shell::ControlId control) {
  if (window_) window_->FocusWidget(control);
}

void QtUi::ShowProgress(const shell::Progress& progress) {
  bool drawn = false;
  for (auto& [window, open] : open_) {
    auto* dialog = dynamic_cast<ModalDialog*>(open.dialog.data());
    // Only the first visible ModalDialog whose bar draws the progress gets it. Every other dialog
    // gets null, which takes its bar away. The main window then shows the progress only if no
    // dialog drew it, and otherwise clears its own bar.
    if (dialog && dialog->isVisible() && !drawn) {
      drawn = dialog->ShowProgress(&progress);
    } else if (dialog) {
      dialog->ShowProgress(nullptr);
    }
  }
  if (window_) window_->ShowProgress(drawn ? nullptr : &progress);
}

void QtUi::EndProgress() {
  for (auto& [window, open] : open_) {
    if (auto* dialog = dynamic_cast<ModalDialog*>(open.dialog.data()))
      dialog->ShowProgress(nullptr);
  }
  if (window_) window_->ShowProgress(nullptr);
}

void QtUi::FormChanged() {
  // The main window renders first, then each open ModalDialog; plain QDialogs are skipped.
  if (window_) window_->Render();
  for (auto& [window, open] : open_) {
    if (auto* dialog = dynamic_cast<ModalDialog*>(open.dialog.data())) {
      dialog->Render();
    }
  }
}

}  // namespace glf::gui
