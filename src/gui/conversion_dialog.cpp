// The conversion windows' widgets. Places and sizes are in twips (15 to a
// pixel), the client area of the window as the form state gives it.
#include "gui/conversion_dialog.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <exception>

#include "convert/make_copy32.h"
#include "gui/widgets.h"

namespace glf::gui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

void RenderButton(QPushButton* widget, const shell::Button& button) {
  if (widget->text() != Q(button.Caption)) widget->setText(Q(button.Caption));
  widget->setEnabled(button.Enabled);
  if (widget->isHidden() == button.Visible) widget->setVisible(button.Visible);
}

}  // namespace

ConversionDialog::ConversionDialog(convert::ConversionWindow& window,
                                   QWidget* parent)
    : ModalDialog(parent),
      window_(window),
      window32_(dynamic_cast<convert::FrmMakeCopy32*>(&window)) {
  setObjectName(window32_ ? QStringLiteral("frmMakeCopy32")
                          : QStringLiteral("frmMakeCopy16"));
  // A fixed tool window: title and close box only, no task-bar entry.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  ApplyWindowLook(this);
  setFixedSize(Px(window.state.Width), Px(window.state.Height));

  panel_ = new Panel3D(this);
  panel_->setObjectName(window32_ ? QStringLiteral("Pan32")
                                  : QStringLiteral("Pan16"));
  panel_->setGeometry(TwipRect(120, 120, window.state.Width - 240, 735));
  panel_->installEventFilter(this);

  bar_ = new Panel3D(this);
  bar_->setObjectName(QStringLiteral("panCopyProgress"));
  bar_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  bar_->setLineWidth(1);
  bar_->setFont(WindowFont(6.75, false));
  bar_->setGeometry(TwipRect(120, 900, window.state.Width - 240, 165));
  bar_->hide();

  go_ = new QPushButton(this);
  go_->setObjectName(QStringLiteral("cmdGo"));
  go_->setGeometry(TwipRect(840, 1080, 1335, 420));
  go_->setDefault(true);
  exit_ = new QPushButton(this);
  exit_->setObjectName(QStringLiteral("cmdExit"));
  exit_->setGeometry(TwipRect(2760, 1080, 1335, 420));
  connect(go_, &QPushButton::clicked, this,
          [this] { Call([this] { window_.cmdGo_Click(); }); });
  connect(exit_, &QPushButton::clicked, this,
          [this] { Call([this] { window_.cmdExit_Click(); }); });
  setTabOrder(go_, exit_);
  Render();
}

template <class F>
void ConversionDialog::Call(F&& handler) {
  try {
    handler();
  } catch (const shell::ProgramEnded&) {
    // The program ends: the Qt Ui has closed the window and left the loops.
  } catch (const std::exception&) {
    // The core's handlers report their own errors.
  } catch (...) {
  }
  Render();
}

void ConversionDialog::Render() {
  const convert::ConversionWindowState& s = window_.state;
  if (windowTitle() != Q(s.Caption)) setWindowTitle(Q(s.Caption));
  const QPoint place(Px(s.Left), Px(s.Top));
  if (pos() != place) move(place);
  RenderButton(go_, s.cmdGo);
  RenderButton(exit_, s.cmdExit);
  panel_->SetCaption(Q(s.status.Caption));
  // The window is shown by its modal loop; the core only ever hides it.
  if (!s.Visible && isVisible()) hide();
}

bool ConversionDialog::ShowProgress(const shell::Progress* progress) {
  if (progress) {
    bar_->SetCaption(Q(progress->Text()));
    bar_->SetFlood(progress->Percent());
  }
  if (bar_->isHidden() == (progress != nullptr)) bar_->setVisible(progress);
  // Drawn now: the work goes on without a turn of the event loop.
  if (isVisible()) repaint();
  return true;
}

void ConversionDialog::closeEvent(QCloseEvent* event) {
  // The close box closes the window only before Go: a run under way ends
  // by itself, or by Exit.
  if (window_.GoPressed() && window_.state.Visible) {
    event->ignore();
    return;
  }
  ModalDialog::closeEvent(event);
}

bool ConversionDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_ && window32_ &&
      event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Call([this] { window32_->Pan32_Click(); });
    return true;
  }
  return ModalDialog::eventFilter(watched, event);
}

QtUi::DialogFactory ConversionDialogs(shell::MainForm& form) {
  return [&form](shell::ModalWindow& window,
                 QWidget* parent) -> std::unique_ptr<QDialog> {
    auto* conversion = dynamic_cast<convert::ConversionWindow*>(&window);
    if (!conversion) return nullptr;
    if (parent) {
      const QRect frame = parent->frameGeometry();
      form.form.Left = frame.x() * kTwipsPerPixel;
      form.form.Top = frame.y() * kTwipsPerPixel;
      form.form.Width = frame.width() * kTwipsPerPixel;
      form.form.Height = frame.height() * kTwipsPerPixel;
    }
    return std::make_unique<ConversionDialog>(*conversion, parent);
  };
}

}  // namespace glf::gui
