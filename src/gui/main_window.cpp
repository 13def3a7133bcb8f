// frmMain's widgets. Places and sizes are in twips (15 to a pixel) as the
// window was designed; controls inside the database panel and the automatic
// panel are placed relative to their panel.
#include "gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QRadioButton>
#include <QSignalBlocker>
#include <array>
#include <exception>

#include "gui/qt_ui.h"
#include "gui/widgets.h"

namespace glf::gui {

using shell::ControlId;

namespace {

// The window's size in twips.
constexpr int kFormWidth = 7935;
// At 15 twips to a pixel the window is 529 by 407 pixels (7935 / 15 and 6105 / 15). Build() fixes
// it at that size, so it cannot be resized.
constexpr int kFormHeight = 6105;
// The automatic panel's height; its width comes from the form state.
constexpr int kAutoPanelHeight = 5715;

// The text colour of Label6 in the automatic panel.
const QColor kBlue(0, 0, 255);

// Only the Active and Inactive WindowText roles change, so a disabled widget keeps the palette's
// own disabled colour.
void SetTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, color);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
  widget->setPalette(palette);
}

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// isHidden() reports the widget's own flag, not whether its parent is shown. A control inside the
// hidden automatic panel therefore still counts as shown, and setVisible runs only when that flag
// really changes. Render runs after every core call, so unchanged controls are left alone.
void SetVisible(QWidget* widget, bool visible) {
  if (widget->isHidden() == visible) widget->setVisible(visible);
}

// Writes only changed text. This spares relayouts and repaints when Render passes repeat with the
// same state.
template <class W>
void SetText(W* widget, const QString& text) {
  if (widget->text() != text) widget->setText(text);
}

// Copies one button's caption, enabled state and visibility from the form state onto its widget.
void RenderButton(QAbstractButton* widget, const shell::Button& button) {
  SetText(widget, Q(button.Caption));
  widget->setEnabled(button.Enabled);
  SetVisible(widget, button.Visible);
}

// The option group in its visual order: the arrow keys move along it.
constexpr std::array<ControlId, 5> kGroupOrder = {
    ControlId::optGearloft, ControlId::optShopData, ControlId::optMgmtData,
    ControlId::optWOrders, ControlId::optOther};

// Linear search of the five option ids.
bool IsOption(ControlId id) {
  for (ControlId option : kGroupOrder) {
    if (option == id) return true;
  }
  return false;
}

// The TAB stops in focus order. The option group is one stop (optGearloft);
// optWOrders and cmdCompact, late in the focus order, are never reached by
// TAB (the first is part of the group, the second is never shown).
constexpr std::array<ControlId, 8> kTabStops = {
    ControlId::optGearloft, ControlId::txtOther,   ControlId::List1,
    ControlId::cmdRepair,   ControlId::cmdMileage, ControlId::cmdSource,
    ControlId::cmdClose,    ControlId::cmdConvert};

constexpr const char* kLabel1 =
    "This database contains the customer, vehicle and employee listings and "
    "the service tracking data.";
constexpr const char* kLabel2 =
    "This database contains the inventory data, the standard tasks && "
    "discounts, and the vendor list.";
constexpr const char* kLabel4 =
    "This database contains all of the management information generated "
    "during End of Day Processing.";
constexpr const char* kLabel3 =
    "This database contains the estimates, invoices and work orders.";

}  // namespace

// Order matters: Connect needs the widgets Build made. The application-wide filter sends the keys
// and focus events of every control here before the control sees them. The last Render shows the
// form state as it stands when the window is created.
MainWindow::MainWindow(shell::MainForm& form, QtUi& ui, QWidget* parent)
    : QWidget(parent), form_(form), ui_(ui) {
  Build();
  Connect();
  ui_.Attach(this);
  qApp->installEventFilter(this);
  Render();
}

// Undoes the filter and the Ui attachment first, so neither can call into the window while its
// children are destroyed.
MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  ui_.Attach(nullptr);
}

// ---- Building ---------------------------------------------------------------

void MainWindow::Build() {
  setObjectName(QStringLiteral("frmMain"));
  // CustomizeWindowHint with only the title, system menu and close hints leaves out minimize and
  // maximize buttons. The fixed-size hint matches setFixedSize below.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(Px(kFormWidth), Px(kFormHeight));
  ApplyWindowLook(this);

  // The automatic panel is built last, so among the window's children it stacks above the database
  // panel and the buttons.
  BuildDatabasePanel();
  BuildButtons();
  BuildAutoPanel();

  // Qt's own chain, used only where the window does not move the focus
  // itself (a focused control that disappears).
  QWidget* chain[] = {optGearloft_, txtOther_,  List1_,    cmdRepair_,
                      cmdMileage_,  cmdSource_, cmdClose_, cmdConvert_,
                      Command1_,    lstAuto_};
  // Pairs each widget with the next one: ten widgets give nine setTabOrder calls.
  for (std::size_t i = 1; i < std::size(chain); ++i) {
    setTabOrder(chain[i - 1], chain[i]);
  }
}

void MainWindow::BuildDatabasePanel() {
  auto* panel = new Panel3D(this);
  panel->setObjectName(QStringLiteral("Panel3D1"));
  panel->setGeometry(TwipRect(240, 240, 4935, 4875));
  Panel3D1_ = panel;

  // Each option goes into widgets_, so IdOf, WidgetOf and the focus events can map it to its
  // ControlId.
  auto option = [&](ControlId id, int top) {
    auto* button = new QRadioButton(panel);
    button->setObjectName(shell::ControlName(id));
    button->setGeometry(TwipRect(240, top, 1785, 300));
    // Only optGearloft is a TAB stop; the others take the focus by click
    // or by the arrow keys.
    button->setFocusPolicy(id == ControlId::optGearloft ? Qt::StrongFocus
                                                        : Qt::ClickFocus);
    widgets_[id] = button;
    return button;
  };
  // Labels are not put in widgets_; for the core they are no controls.
  auto label = [&](const char* name, const char* caption, int top) {
    auto* text = new QLabel(PlainCaption(QString::fromUtf8(caption)), panel);
    text->setObjectName(QString::fromUtf8(name));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setGeometry(TwipRect(2040, top, 2775, 780));
  };
  // Rows go top to bottom: each option, then its description. Label4 describes optMgmtData and
  // Label3 describes optWOrders.
  optGearloft_ = option(ControlId::optGearloft, 360);
  label("Label1", kLabel1, 120);
  optShopData_ = option(ControlId::optShopData, 1080);
  label("Label2", kLabel2, 960);
  optMgmtData_ = option(ControlId::optMgmtData, 1920);
  label("Label4", kLabel4, 1800);
  optWOrders_ = option(ControlId::optWOrders, 2820);
  label("Label3", kLabel3, 2700);
  optOther_ = option(ControlId::optOther, 3660);

  // Shares the optOther row (top 3660) in the description column, at x 2040.
  txtOther_ = new QLineEdit(panel);
  txtOther_->setObjectName(QStringLiteral("txtOther"));
  txtOther_->setGeometry(TwipRect(2040, 3660, 2775, 315));
  txtOther_->setFont(WindowFont(8.25, false));
  widgets_[ControlId::txtOther] = txtOther_;

  // Lines between the five rows of the choice and above the conversion row.
  int line = 1;
  // Each rule sits between two rows; for example, 915 lies between the optGearloft row (360 + 300)
  // and the Label2 text at 960.
  for (int top : {915, 1755, 2655, 3555, 4335}) {
    auto* rule = new QFrame(panel);
    rule->setObjectName(QStringLiteral("Line%1").arg(line++));
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setGeometry(TwipRect(120, top, 4695, 30));
  }

  // One of two version labels. Label8_[1] sits in the automatic panel; both take their text from
  // f.Label8.
  Label8_[0] = new QLabel(panel);
  Label8_[0]->setObjectName(QStringLiteral("Label8_0"));
  Label8_[0]->setGeometry(TwipRect(4400, 4000, 435, 195));

  // Its mouse release and double click go to the core through Connect.
  Label7_ = new MouseLabel(QString(), panel);
  Label7_->setObjectName(QStringLiteral("Label7"));
  Label7_->setFont(WindowFont(9.75, true));
  Label7_->setGeometry(TwipRect(120, 4440, 1935, 315));

  // Not editable: the user can only pick an entry, and RenderAll writes entries and selection from
  // f.List1.
  List1_ = new QComboBox(panel);
  List1_->setObjectName(QStringLiteral("List1"));
  List1_->setEditable(false);
  List1_->setGeometry(TwipRect(2160, 4440, 2655, 315));
  widgets_[ControlId::List1] = List1_;
}

// Every button sits in the right-hand column at x 5400, 2295 twips wide.
void MainWindow::BuildButtons() {
  auto button = [&](ControlId id, int top, int height) {
    auto* widget = new WrapButton(QString(), this);
    widget->setObjectName(shell::ControlName(id));
    widget->setGeometry(TwipRect(5400, top, 2295, height));
    // StrongFocus: a button takes the focus by TAB and by click.
    widget->setFocusPolicy(Qt::StrongFocus);
    widgets_[id] = widget;
    return widget;
  };
  cmdRepair_ = button(ControlId::cmdRepair, 240, 2235);
  cmdMileage_ = button(ControlId::cmdMileage, 2520, 495);
  cmdSource_ = button(ControlId::cmdSource, 3060, 495);
  cmdClose_ = button(ControlId::cmdClose, 3600, 495);
  cmdConvert_ = button(ControlId::cmdConvert, 4680, 435);
  // The compact command is a step of the repair; its button lies outside
  // the window and is never shown.
  cmdCompact_ = button(ControlId::cmdCompact, 240, 495);
  // x = 7935 + 240 = 8175 twips, to the right of the 7935-twip window. Even when the state makes
  // it visible, it is drawn outside the window.
  cmdCompact_->move(Px(kFormWidth + 240), Px(240));

  // Placed between Close (3600 + 495 = 4095) and Convert (top 4680).
  panProgress_ = new Panel3D(this);
  panProgress_->setObjectName(QStringLiteral("panProgress"));
  panProgress_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panProgress_->setGeometry(TwipRect(5400, 4200, 2295, 375));

  // Spans 5280 to 5865 twips along the bottom, inside the 6105-twip height.
  panMessage_ = new Panel3D(this);
  panMessage_->setObjectName(QStringLiteral("panMessage"));
  panMessage_->setGeometry(TwipRect(250, 5280, 7400, 585));
}

void MainWindow::BuildAutoPanel() {
  panAuto_ = new Panel3D(this);
  panAuto_->setObjectName(QStringLiteral("panAuto"));
  // The 74-twip width holds only until RenderAll sets the width from f.panAuto.Width.
  panAuto_->setGeometry(TwipRect(240, 240, 74, kAutoPanelHeight));
  panAuto_->hide();

  Label5_ = new QLabel(panAuto_);
  Label5_->setObjectName(QStringLiteral("Label5"));
  Label5_->setFont(WindowFont(9.75, true));
  Label5_->setWordWrap(true);
  Label5_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label5_->setGeometry(TwipRect(240, 180, 7035, 1635));

  Label6_ = new QLabel(panAuto_);
  Label6_->setObjectName(QStringLiteral("Label6"));
  Label6_->setFont(WindowFont(9.75, true));
  SetTextColor(Label6_, kBlue);
  Label6_->setGeometry(TwipRect(240, 1860, 2535, 270));

  // Command1 is in widgets_, so its focus changes reach the core. lstAuto is not, so IdOf gives
  // None for it and its focus is never reported.
  Command1_ = new QPushButton(panAuto_);
  Command1_->setObjectName(QStringLiteral("Command1"));
  Command1_->setGeometry(TwipRect(5640, 1740, 1575, 375));
  Command1_->setFocusPolicy(Qt::StrongFocus);
  widgets_[ControlId::Command1] = Command1_;

  lstAuto_ = new QListWidget(panAuto_);
  lstAuto_->setObjectName(QStringLiteral("lstAuto"));
  lstAuto_->setGeometry(TwipRect(240, 2160, 6975, 3345));
  lstAuto_->setFont(WindowFont(8.25, false));

  Label8_[1] = new QLabel(panAuto_);
  Label8_[1]->setObjectName(QStringLiteral("Label8_1"));
  Label8_[1]->setGeometry(TwipRect(6780, 5505, 435, 195));

  // The bar of long work in the automatic run: under the status list, as
  // wide as it up to the version text, shown only while the work runs.
  panAutoProgress_ = new Panel3D(panAuto_);
  panAutoProgress_->setObjectName(QStringLiteral("panAutoProgress"));
  panAutoProgress_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panAutoProgress_->setLineWidth(1);
  panAutoProgress_->setFont(WindowFont(6.75, false));
  panAutoProgress_->setGeometry(TwipRect(240, 5520, 6480, 180));
  panAutoProgress_->hide();

  // Runs only after both version labels exist.
  for (QLabel* version : Label8_) {
    version->setFont(WindowFont(6.75, false));
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetTextColor(version, kDarkGrey);
  }
}

void MainWindow::Connect() {
  // widgets_ holds the QRadioButton that option() stored for each of these ids.
  for (ControlId id : kGroupOrder) {
    auto* button = static_cast<QRadioButton*>(widgets_[id]);
    connect(button, &QRadioButton::clicked, this,
            [this, id] { Call([&] { form_.Option_Click(id); }); });
  }
  // textEdited fires only on the user's typing. RenderAll's setText does not send the text back
  // into the core.
  connect(txtOther_, &QLineEdit::textEdited, this, [this](const QString& t) {
    Call([&] { form_.txtOther_Change(t.toStdString()); });
  });
  // activated fires only on a user's choice, not on RenderAll's setCurrentIndex.
  connect(List1_, &QComboBox::activated, this,
          [this](int index) { Call([&] { form_.List1_Select(index); }); });
  // Right and middle map to their own values. Every other button, left included, is reported as
  // Left.
  connect(Label7_, &MouseLabel::released, this, [this](Qt::MouseButton b) {
    const shell::MouseButton button =
        b == Qt::RightButton    ? shell::MouseButton::Right
        : b == Qt::MiddleButton ? shell::MouseButton::Middle
                                : shell::MouseButton::Left;
    Call([&] { form_.Label7_MouseUp(button); });
  });
  connect(Label7_, &MouseLabel::doubleClicked, this,
          [this] { Call([&] { form_.Label7_DblClick(); }); });
  connect(panMessage_, &Panel3D::doubleClicked, this,
          [this] { Call([&] { form_.panMessage_DblClick(); }); });

  // Wires a parameterless handler of the form, given as a member pointer, to a button's click.
  auto click = [this](QAbstractButton* button, void (shell::MainForm::*f)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, f] { Call([&] { (form_.*f)(); }); });
  };
  click(cmdRepair_, &shell::MainForm::cmdRepair_Click);
  click(cmdMileage_, &shell::MainForm::cmdMileage_Click);
  click(cmdSource_, &shell::MainForm::cmdSource_Click);
  click(cmdClose_, &shell::MainForm::cmdClose_Click);
  click(cmdConvert_, &shell::MainForm::cmdConvert_Click);
  click(Command1_, &shell::MainForm::Command1_Click);
}

// ---- Calls into the core ----------------------------------------------------

template <class F>
void MainWindow::Call(F&& call) {
  // busy_ counts nested core calls. closeEvent reads it to learn whether a command is still
  // working.
  ++busy_;
  try {
    call();
  } catch (const shell::ProgramEnded&) {
    // The program ended; the core's outer code unwinds on its own.
  } catch (const std::exception& e) {
    ui_.MessageBox(e.what(), shell::MsgIcon::Critical, shell::MsgButtons::OK,
                   shell::kDefaultTitle);
  } catch (...) {
    ui_.MessageBox("Unexpected error.", shell::MsgIcon::Critical,
                   shell::MsgButtons::OK, shell::kDefaultTitle);
  }
  // Every exception is caught above, so the count always drops again. After the program ends the
  // form is no longer rendered.
  --busy_;
  if (!form_.Ended()) Render();
}

// paintQueued_ makes only the first paint queue the handler; later paints only draw.
void MainWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (paintQueued_) return;
  paintQueued_ = true;
  // The evaluation (and the automatic run) may take long and run the event
  // loop; it starts after this paint has finished.
  QMetaObject::invokeMethod(
      this, [this] { Call([&] { form_.Form_Paint(); }); },
      Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Once the Ui or the form has ended, the close goes through and the window really closes.
  if (ui_.ended() || form_.Ended()) {
    event->accept();
    return;
  }
  // Otherwise Qt must not close the window by itself; the core decides through End.
  event->ignore();
  // While a command works with Close disabled (a repair), the close box
  // waits for it like Esc does; otherwise closing ends the utility with the
  // status Esc gives.
  if (busy_ > 0 && !form_.form.cmdClose.Enabled) return;
  Call([&] { form_.End(form_.CloseStatus()); });
}

// ---- Rendering --------------------------------------------------------------

void MainWindow::Render() {
  // RenderAll can cause its own Render, for example when setFocus raises FocusIn and so a core
  // call. The inner call only asks for another pass.
  if (rendering_) {
    renderAgain_ = true;  // a focus change caused by rendering
    return;
  }
  rendering_ = true;
  // At most four passes. If the state still changes after the fourth, the widgets keep what that
  // pass wrote.
  for (int pass = 0; pass < 4; ++pass) {
    renderAgain_ = false;
    RenderAll();
    if (!renderAgain_) break;
  }
  rendering_ = false;
}

void MainWindow::RenderAll() {
  const shell::MainFormState& f = form_.form;
  const QString title = Q(f.Caption);
  if (windowTitle() != title) setWindowTitle(title);

  // Index by index in the order of kGroupOrder, so options[i] belongs to the widget of
  // kGroupOrder[i].
  const shell::OptionButton* options[] = {&f.optGearloft, &f.optShopData,
                                          &f.optMgmtData, &f.optWOrders,
                                          &f.optOther};
  bool anySelected = false;
  for (std::size_t i = 0; i < kGroupOrder.size(); ++i) {
    auto* button = static_cast<QRadioButton*>(widgets_[kGroupOrder[i]]);
    SetText(button, Q(options[i]->Caption));
    button->setEnabled(options[i]->Enabled);
    SetVisible(button, options[i]->Visible);
    if (options[i]->Value) {
      anySelected = true;
      if (!button->isChecked()) button->setChecked(true);
    }
  }
  // An auto-exclusive radio button cannot be unchecked while its siblings are unchecked too.
  // Exclusivity is turned off around setChecked(false) so that all five show unselected.
  if (!anySelected) {
    for (ControlId id : kGroupOrder) {
      auto* button = static_cast<QRadioButton*>(widgets_[id]);
      button->setAutoExclusive(false);
      button->setChecked(false);
      button->setAutoExclusive(true);
    }
  }

  // setText moves the cursor to the end, so it runs only when the text differs.
  if (txtOther_->text() != Q(f.txtOther.Text))
    txtOther_->setText(Q(f.txtOther.Text));
  txtOther_->setEnabled(f.txtOther.Enabled);
  SetVisible(txtOther_, f.txtOther.Visible);

  for (int i = 0; i < 2; ++i) {
    SetText(Label8_[i], PlainCaption(Q(f.Label8[i].Caption)));
    SetVisible(Label8_[i], f.Label8[i].Visible);
  }
  SetText(Label7_, PlainCaption(Q(f.Label7.Caption)));
  SetVisible(Label7_, f.Label7.Visible);
  SetText(Label5_, PlainCaption(Q(f.Label5.Caption)));
  SetVisible(Label5_, f.Label5.Visible);
  SetText(Label6_, PlainCaption(Q(f.Label6.Caption)));
  SetVisible(Label6_, f.Label6.Visible);

  {
    // Keeps clear, addItems and setCurrentIndex from emitting signals while the state is copied
    // in.
    const QSignalBlocker block(List1_);
    QStringList items;
    for (const std::string& item : f.List1.Items) items << Q(item);
    QStringList shown;
    for (int i = 0; i < List1_->count(); ++i) shown << List1_->itemText(i);
    if (shown != items) {
      List1_->clear();
      List1_->addItems(items);
    }
    // An index at or past the number of entries shows no selection. For example, ListIndex 3 with
    // three entries becomes -1.
    const int index =
        f.List1.ListIndex < List1_->count() ? f.List1.ListIndex : -1;
    if (List1_->currentIndex() != index) List1_->setCurrentIndex(index);
    List1_->setEnabled(f.List1.Enabled);
    SetVisible(List1_, f.List1.Visible);
  }

  RenderButton(cmdRepair_, f.cmdRepair);
  RenderButton(cmdMileage_, f.cmdMileage);
  RenderButton(cmdSource_, f.cmdSource);
  RenderButton(cmdClose_, f.cmdClose);
  RenderButton(cmdConvert_, f.cmdConvert);
  RenderButton(cmdCompact_, f.cmdCompact);
  RenderButton(Command1_, f.Command1);

  RenderProgress();
  panMessage_->SetCaption(Q(f.panMessage.Caption));
  SetVisible(panMessage_, f.panMessage.Visible);

  // The status list only grows; a list that changed otherwise is rebuilt.
  {
    const auto& items = f.lstAuto.Items;
    // Prefix test: the shown rows must be no more than the state's entries, and each must match
    // its entry. With 3 shown and 5 in the state, all matching, only entries 3 and 4 are added.
    // With 3 shown and 2 in the state, the list is cleared and both entries are added anew.
    bool prefix = static_cast<std::size_t>(lstAuto_->count()) <= items.size();
    for (int i = 0; prefix && i < lstAuto_->count(); ++i) {
      prefix = lstAuto_->item(i)->text() == Q(items[i]);
    }
    if (!prefix) lstAuto_->clear();
    for (std::size_t i = lstAuto_->count(); i < items.size(); ++i) {
      lstAuto_->addItem(Q(items[i]));
    }
    const int row =
        f.lstAuto.ListIndex < lstAuto_->count() ? f.lstAuto.ListIndex : -1;
    if (lstAuto_->currentRow() != row) {
      lstAuto_->setCurrentRow(row);
      // Keeps the selected status line in view as the list grows.
      if (row >= 0) lstAuto_->scrollToItem(lstAuto_->item(row));
    }
  }

  const QRect autoRect = TwipRect(240, 240, f.panAuto.Width, kAutoPanelHeight);
  if (panAuto_->geometry() != autoRect) panAuto_->setGeometry(autoRect);
  // Read before SetVisible, so the focus moves to the status list only when the panel goes from
  // hidden to shown, not on every render.
  const bool autoShown = !panAuto_->isHidden();
  SetVisible(panAuto_, f.panAuto.Visible);
  if (f.panAuto.Visible) {
    panAuto_->raise();
    // The panel covers the other controls; the keyboard must not reach
    // them behind it either.
    if (!autoShown) lstAuto_->setFocus(Qt::OtherFocusReason);
  }
}

void MainWindow::ShowProgress(const shell::Progress* progress) {
  // No progress given and none shown: nothing to draw or take away.
  if (!progress && !progress_) return;
  if (progress) {
    progress_ = *progress;
  } else {
    progress_.reset();
  }
  RenderProgress();
  // Drawn now: the work goes on without a turn of the event loop.
  if (isVisible()) repaint();
}

void MainWindow::RenderProgress() {
  const shell::MainFormState& f = form_.form;
  // At most one of the two is true, and both are false without progress. The form state then
  // drives panProgress, and the automatic bar is hidden.
  const bool inAuto = progress_ && f.panAuto.Visible;
  const bool inPanel = progress_ && !f.panAuto.Visible;
  if (inAuto) {
    // The bar's caption is the work's name, three blanks, then its text.
    panAutoProgress_->SetCaption(Q(progress_->what) + QStringLiteral("   ") +
                                 Q(progress_->Text()));
    panAutoProgress_->SetFlood(progress_->Percent());
  }
  SetVisible(panAutoProgress_, inAuto);
  if (inPanel) {
    panProgress_->SetCaption(Q(progress_->Text()));
    panProgress_->SetFlood(progress_->Percent());
    SetVisible(panProgress_, true);
    // Raised so that it shows above the buttons around it while the work runs.
    panProgress_->raise();
  } else {
    panProgress_->SetCaption(Q(f.panProgress.Caption));
    panProgress_->SetFlood(f.panProgress.FloodPercent);
    SetVisible(panProgress_, f.panProgress.Visible);
  }
}

// ---- Focus and keys ---------------------------------------------------------

ControlId MainWindow::IdOf(const QWidget* widget) const {
  // A linear search of the map's values; None when the widget stands for no control.
  for (const auto& [id, w] : widgets_) {
    if (w == widget) return id;
  }
  return ControlId::None;
}

QWidget* MainWindow::WidgetOf(ControlId control) const {
  auto it = widgets_.find(control);
  return it == widgets_.end() ? nullptr : it->second;
}

void MainWindow::FocusWidget(ControlId control) {
  if (QWidget* widget = WidgetOf(control)) {
    // The core moves the focus for the keyboard: show where it is.
    setAttribute(Qt::WA_KeyboardFocusChange);
    widget->setFocus(Qt::OtherFocusReason);
  }
}

bool MainWindow::CanTabTo(ControlId control) const {
  const QWidget* widget = WidgetOf(control);
  // isVisibleTo(this) judges visibility relative to the window, so it also holds before the window
  // is shown.
  return widget && widget->isVisibleTo(this) && widget->isEnabled();
}

void MainWindow::Tab(bool backward) {
  const int step = backward ? -1 : 1;
  if (!panAuto_->isHidden()) {
    // Within the automatic panel: Exit (once enabled) and the status list.
    QWidget* stops[] = {Command1_, lstAuto_};
    QWidget* current = focusWidget();
    int at = current == Command1_ ? 0 : current == lstAuto_ ? 1 : -1;
    for (int n = 0; n < 2; ++n) {
      at = (at + step + 2) % 2;
      if (stops[at]->isEnabled()) {
        if (stops[at] == Command1_) {
          // Exit's focus goes through the core. The status list has no ControlId, so it is focused
          // directly.
          Call([&] { form_.FocusControl(ControlId::Command1); });
        } else {
          lstAuto_->setFocus(backward ? Qt::BacktabFocusReason
                                      : Qt::TabFocusReason);
        }
        return;
      }
    }
    // Neither stop enabled: the focus stays where it is.
    return;
  }

  const int count = static_cast<int>(kTabStops.size());
  const ControlId current = IdOf(focusWidget());
  // With no known stop focused, forward begins at -1 and so lands on index 0. Backward begins at
  // count, so with 8 stops it lands on (8 - 1 + 8) % 8 = 7, cmdConvert.
  int at = backward ? count : -1;
  // Any option counts as the group's one stop at index 0. TAB from optShopData thus goes to
  // txtOther.
  if (IsOption(current)) {
    at = 0;
  } else {
    for (int i = 0; i < count; ++i) {
      if (kTabStops[i] == current) at = i;
    }
  }
  // Each stop is tried at most once. If none can take the focus, it stays put.
  for (int n = 0; n < count; ++n) {
    at = (at + step + count) % count;
    if (CanTabTo(kTabStops[at])) {
      const ControlId next = kTabStops[at];
      Call([&] { form_.FocusControl(next); });
      return;
    }
  }
}

// An id not in the group leaves at at -1. A forward step then starts at the first option, and a
// backward step finds nothing.
void MainWindow::MoveInGroup(ControlId from, int step) {
  int at = -1;
  for (int i = 0; i < static_cast<int>(kGroupOrder.size()); ++i) {
    if (kGroupOrder[i] == from) at = i;
  }
  // The selection stops at the ends of the group.
  for (at += step; at >= 0 && at < static_cast<int>(kGroupOrder.size());
       at += step) {
    const ControlId next = kGroupOrder[at];
    // Hidden or disabled options are skipped, not stopped at.
    if (!CanTabTo(next)) continue;
    // Selects before focusing, inside one Call, so the form is rendered once after both.
    Call([&] {
      form_.Option_Click(next);
      form_.FocusControl(next);
    });
    return;
  }
}

// Returns true when the key is consumed and must not reach the widget.
bool MainWindow::HandleKey(QWidget* target, QKeyEvent* key) {
  // Shift does not count against plain, so Shift+TAB still tabs.
  const bool plain =
      !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  switch (key->key()) {
    case Qt::Key_Escape:
      Call([&] { form_.KeyEscape(); });
      return true;
    case Qt::Key_F1:
      return true;  // help opens when the key is released
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (!plain) return false;
      // Qt may report Shift+TAB as Key_Backtab or as Key_Tab with Shift; both mean backward.
      Tab(key->key() == Qt::Key_Backtab ||
          (key->modifiers() & Qt::ShiftModifier));
      return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Right: {
      const ControlId id = IdOf(target);
      if (!plain || !IsOption(id)) return false;
      const bool back = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left;
      MoveInGroup(id, back ? -1 : 1);
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // qobject_cast matches QPushButton and its subclasses only. On a disabled button Return is
      // still consumed.
      if (auto* button = qobject_cast<QPushButton*>(target)) {
        if (button->isEnabled()) button->click();
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Installed on the application, the filter sees every object's events. Only widgets inside this
// window are handled; other windows such as message boxes pass through.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) {
    return QWidget::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // F1 with any modifier is the window's own key: no shortcut of a
      // control may take it.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        event->accept();
        return true;
      }
      break;
    case QEvent::KeyPress:
      // After the program has ended, key presses go to the widgets as usual.
      if (!form_.Ended() && HandleKey(widget, static_cast<QKeyEvent*>(event))) {
        return true;
      }
      break;
    case QEvent::KeyRelease: {
      // F1 (Shift, Ctrl and Alt not looked at) opens the help when it is
      // released; a held key's repeats open it once.
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_F1) break;
      if (!form_.Ended() && !key->isAutoRepeat()) {
        Call([&] { form_.KeyF1(); });
      }
      // F1 releases are consumed even when no help opens: after the end, or for a repeat.
      return true;
    }
    case QEvent::FocusIn: {
      const ControlId id = IdOf(widget);
      // The core's focus already equals the id when it moved the focus itself (FocusWidget after
      // FocusControl). GotFocus then does not run twice.
      if (id != ControlId::None && form_.Focus() != id) {
        Call([&] { form_.GotFocus(id); });
      }
      break;
    }
    case QEvent::FocusOut: {
      // Losing the focus to another window (a message box) or to the
      // drop-down of the list is no focus change within the window.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::ActiveWindowFocusReason ||
          reason == Qt::PopupFocusReason) {
        break;
      }
      const ControlId id = IdOf(widget);
      // LostFocus is reported only for the control the core believes focused.
      if (id != ControlId::None && form_.Focus() == id) {
        Call([&] { form_.LostFocus(id); });
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace glf::gui
