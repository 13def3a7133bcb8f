// Window tests on the offscreen platform: the main window's layout, focus
// order, prompts, keys and small handlers, the automatic panel, and the Qt
// Ui's modal windows. Each test runs the real core on an empty temporary
// data folder (every database is missing); message boxes are answered by a
// recorder, so nothing blocks. Pictures of the main window and of the
// automatic panel are saved into the build folder for review.
#include "gui/main_window.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <memory>

#include "gui/qt_ui.h"
#include "gui/widgets.h"
#include "help/hooks.h"
#include "platform/clock.h"
#include "shell/main_form.h"

namespace glf::gui {
namespace {

using shell::ControlId;
using shell::MsgAnswer;
using shell::MsgIcon;

constexpr const char* kOptionPrompt =
    "Select a database for maintenance using the up/down keys and press TAB "
    "when done.";
constexpr const char* kOtherPrompt =
    "To repair/compact a database not listed, press TAB otherwise select a "
    "database for maintenance using the up key.";
constexpr const char* kTxtOtherPrompt =
    "Enter the complete name of the database (including its extension) to "
    "repair/compact and press TAB when done.";
constexpr const char* kList1Prompt =
    "Select the database structure you want to convert the databases to and "
    "click Convert Databases";
constexpr const char* kRepairPrompt =
    "Press return or click to repair the database selected or press TAB to "
    "continue.";
constexpr const char* kClosePrompt =
    "Press return or click to close this maintenance window or press TAB to "
    "continue.";
constexpr const char* kConvertPrompt =
    "Press ENTER or click Convert Databases to convert the databases to the "
    "structure selected or press TAB to continue.";

// The core with the Qt Ui and the window, in a temporary data folder that is
// also the working folder. Message boxes are recorded and answered with the
// first button; the end of the program is only recorded.
struct Harness {
  explicit Harness(const std::string& commandLine,
                   const std::string& versionCode = "") {
    if (!versionCode.empty()) {
      std::ofstream(dir.filePath("Version.dat").toStdString(), std::ios::binary)
          << "[Version Of Databases]\r\nDatabaseString=" << versionCode
          << "\r\n";
    }
    QDir::setCurrent(dir.path());
    ui.SetQuitOnEnd(false);
    ui.SetAnswerer([this](const QtUi::Message& m) {
      messages.push_back(m);
      return m.buttons == shell::MsgButtons::YesNo ? MsgAnswer::Yes
                                                   : MsgAnswer::OK;
    });
    form.noPause = true;
    window = std::make_unique<MainWindow>(form, ui);
    form.Form_Load(commandLine, dir.path().toStdString() + "/");
  }
  ~Harness() { QDir::setCurrent(QDir::tempPath()); }

  // Shows the window as the program does and waits until the first paint's
  // evaluation has run.
  bool Open() {
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) return false;
    if (!form.AutomaticMode()) form.FocusControl(ControlId::optGearloft);
    return QTest::qWaitFor([&] { return form.run.FirstPaint; }, 5000);
  }

  template <class W = QWidget>
  W* Get(const char* name) const {
    return window->findChild<W*>(QString::fromUtf8(name));
  }
  QWidget* Focused() const { return QApplication::focusWidget(); }
  QString Prompt() const { return Get<Panel3D>("panMessage")->Caption(); }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = Focused() ? Focused() : window.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
  }

  QTemporaryDir dir;
  platform::SystemClock clock;
  QtUi ui;
  shell::MainForm form{ui, clock};
  std::unique_ptr<MainWindow> window;
  std::vector<QtUi::Message> messages;
};

QString ShotPath(const char* name) {
  return QDir(QStringLiteral(GLF_GUI_SHOT_DIR)).filePath(name);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void CaptionsKeepOneAmpersand();
  void LayoutMatchesTheDesign();
  void FirstPaintEvaluatesOnceAndSavesPicture();
  void TabFollowsTheFocusOrderAndPromptsFollowTheFocus();
  void ArrowKeysMoveTheSelectionWithinTheGroup();
  void EscF1ReturnAndCloseBox();
  void ConversionListBeforeAndAfterFirstPaint();
  void ConversionListWith32BitData();
  void AutomaticPanelCoversTheWindow();
  void ModalWindowsNeverBlock();
  void F1OpensTheHelpBeforeAnyControl();
  void ClosingTheAutomaticRunEndsWithFailure();
  void ProgressBarsWhileTheWorkRuns();
};

void MainWindowTest::CaptionsKeepOneAmpersand() {
  const struct {
    const char* caption;
    const char* shown;
  } cases[] = {
      {"tasks && discounts", "tasks & discounts"},
      {"&Close", "Close"},
      {"Con&vert Databases", "Convert Databases"},
      {"a &&& b", "a & b"},
      {"end&", "end"},
      {"", ""},
  };
  for (const auto& c : cases) {
    QCOMPARE(PlainCaption(QString::fromUtf8(c.caption)),
             QString::fromUtf8(c.shown));
  }
  QCOMPARE(QtUi::BoxText("one \r\ntwo\rthree\nfour"),
           QStringLiteral("one \ntwo\nthree\nfour"));
}

void MainWindowTest::LayoutMatchesTheDesign() {
  Harness h("");
  MainWindow& w = *h.window;
  QCOMPARE(w.size(), QSize(529, 407));  // 7935 by 6105 twips
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
  QCOMPARE(w.windowTitle(), QStringLiteral("Quarlend Database Management"));

  // Places in pixels (twips / 15) within the parent; sizes where the design
  // gives them (-1 where it does not).
  const struct {
    const char* name;
    const char* parent;
    int x, y, width, height;
  } places[] = {
      {"Panel3D1", "frmMain", 16, 16, 329, 325},
      {"optGearloft", "Panel3D1", 16, 24, -1, -1},
      {"Label1", "Panel3D1", 136, 8, -1, -1},
      {"optShopData", "Panel3D1", 16, 72, -1, -1},
      {"Label2", "Panel3D1", 136, 64, -1, -1},
      {"optMgmtData", "Panel3D1", 16, 128, -1, -1},
      {"Label4", "Panel3D1", 136, 120, -1, -1},
      {"optWOrders", "Panel3D1", 16, 188, -1, -1},
      {"Label3", "Panel3D1", 136, 180, -1, -1},
      {"optOther", "Panel3D1", 16, 244, -1, -1},
      {"txtOther", "Panel3D1", 136, 244, -1, -1},
      {"Label8_0", "Panel3D1", 293, 267, -1, -1},
      {"Label7", "Panel3D1", 8, 296, -1, -1},
      {"List1", "Panel3D1", 144, 296, -1, -1},
      {"cmdRepair", "frmMain", 360, 16, 153, 149},
      {"cmdMileage", "frmMain", 360, 168, -1, -1},
      {"cmdSource", "frmMain", 360, 204, -1, -1},
      {"cmdClose", "frmMain", 360, 240, -1, -1},
      {"panProgress", "frmMain", 360, 280, -1, -1},
      {"cmdConvert", "frmMain", 360, 312, -1, -1},
      {"panMessage", "frmMain", 17, 352, 493, 39},
      {"panAuto", "frmMain", 16, 16, 5, 381},  // 74 twips wide until shown
      {"Label5", "panAuto", 16, 12, 469, 109},
      {"Label6", "panAuto", 16, 124, -1, -1},
      {"Command1", "panAuto", 376, 116, 105, 25},
      {"lstAuto", "panAuto", 16, 144, 465, 223},
  };
  for (const auto& p : places) {
    QWidget* widget = h.Get(p.name);
    QVERIFY2(widget, p.name);
    QVERIFY2(widget->parentWidget()->objectName() == p.parent, p.name);
    const QRect g = widget->geometry();
    QVERIFY2(g.topLeft() == QPoint(p.x, p.y), p.name);
    if (p.width >= 0) QVERIFY2(g.size() == QSize(p.width, p.height), p.name);
  }
  // Every control of the window lies inside it, except the compact button,
  // which lies outside and is never shown.
  for (const char* name :
       {"Panel3D1", "cmdRepair", "cmdMileage", "cmdSource", "cmdClose",
        "panProgress", "cmdConvert", "panMessage"}) {
    QVERIFY2(w.rect().contains(h.Get(name)->geometry()), name);
  }
  QVERIFY(!w.rect().intersects(h.Get("cmdCompact")->geometry()));
  // The version label of the automatic panel sits at its bottom right.
  const QRect version = h.Get("Label8_1")->geometry();
  const QRect list = h.Get("lstAuto")->geometry();
  QVERIFY(version.top() >= list.bottom());
  QVERIFY(version.bottom() < 381);
  QCOMPARE(version.right(), list.right());

  // Fonts and colours.
  QCOMPARE(w.font().pointSizeF(), 8.25);
  QVERIFY(w.font().bold());
  for (const char* name : {"Label7", "Label5", "Label6"}) {
    QCOMPARE(h.Get(name)->font().pointSizeF(), 9.75);
    QVERIFY2(h.Get(name)->font().bold(), name);
  }
  QCOMPARE(h.Get("Label6")->palette().color(QPalette::WindowText),
           QColor(0, 0, 255));
  for (const char* name : {"Label8_0", "Label8_1"}) {
    QVERIFY2(h.Get(name)->font().pointSizeF() < 8.25, name);
    QCOMPARE(h.Get(name)->palette().color(QPalette::WindowText),
             QColor(128, 128, 128));
  }

  // Captions and the state at opening, as rendered from the form state.
  const struct {
    const char* name;
    const char* caption;
  } captions[] = {
      {"optGearloft", "Gearloft.MDB"},
      {"optShopData", "ShopData.MDB"},
      {"optMgmtData", "MgmtData.MDB"},
      {"optWOrders", "W_Orders.MDB"},
      {"optOther", "Other Database"},
      {"cmdRepair", "&Repair and Compact"},
      {"cmdMileage", "&Update database structure for 7-digit mileage"},
      {"cmdSource", "&Update database structure for Marketing Sources"},
      {"cmdClose", "&Close"},
      {"cmdConvert", "Con&vert Databases"},
      {"Command1", "E&xit"},
  };
  for (const auto& c : captions) {
    QCOMPARE(h.Get<QAbstractButton>(c.name)->text(),
             QString::fromUtf8(c.caption));
  }
  QVERIFY(h.Get<QLabel>("Label2")->text().contains("tasks & discounts"));
  QCOMPARE(h.Get<QLabel>("Label7")->text(), QStringLiteral("Data Conversion:"));
  QCOMPARE(h.Get<QLabel>("Label6")->text(), QStringLiteral("Status Messages:"));
  QVERIFY(h.Get<QLabel>("Label5")->text().startsWith(
      "This Database Repair Utility is repairing your databases"));
  QCOMPARE(h.Get<QLabel>("Label8_0")->text(), QStringLiteral("7.04"));
  QCOMPARE(h.Get<QLabel>("Label8_1")->text(), QStringLiteral("7.04"));
  QVERIFY(h.Get<QRadioButton>("optGearloft")->isChecked());
  QVERIFY(h.Get("txtOther")->isHidden());
  QVERIFY(!h.Get("List1")->isEnabled());
  const QStringList entries = {"Don't Convert", "Database to 16",
                               "Database to 32", "Database from Jet"};
  QCOMPARE(h.Get<QComboBox>("List1")->count(), 4);
  for (int i = 0; i < 4; ++i) {
    QCOMPARE(h.Get<QComboBox>("List1")->itemText(i), entries[i]);
  }
  QCOMPARE(h.Get<QComboBox>("List1")->currentIndex(), 0);
  for (const char* name : {"cmdMileage", "cmdSource", "cmdConvert",
                           "cmdCompact", "panProgress", "panAuto"}) {
    QVERIFY2(h.Get(name)->isHidden(), name);
  }
  QVERIFY(!h.Get("cmdCompact")->isEnabled());
  QVERIFY(!h.Get("Command1")->isEnabled());
  QCOMPARE(h.Prompt(), QString());
}

void MainWindowTest::FirstPaintEvaluatesOnceAndSavesPicture() {
  Harness h("");
  QVERIFY(!h.window->FirstPaintQueued());
  QVERIFY(!h.form.run.FirstPaint);
  QVERIFY(h.messages.empty());
  QVERIFY(h.Open());

  // Every database is missing: one box each, in evaluation order; the last
  // failing of shopdata, w_orders, mgmtdata keeps the selection.
  const char* expected[] = {"Gearloft.MDB", "ShopData.MDB", "W_Orders.MDB",
                            "MgmtData.MDB"};
  QCOMPARE(h.messages.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    QCOMPARE(QString::fromStdString(h.messages[i].text),
             QStringLiteral("Upon preliminary evaluation, the %1 file "
                            "requires repair.")
                 .arg(expected[i]));
    QVERIFY(h.messages[i].icon == MsgIcon::Information);
    QCOMPARE(h.messages[i].title, std::string(shell::kDefaultTitle));
  }
  QVERIFY(h.Get<QRadioButton>("optMgmtData")->isChecked());
  QVERIFY(!h.Get<QRadioButton>("optGearloft")->isChecked());
  // The structure checks cannot open the databases: both updates offered.
  QVERIFY(h.Get("cmdMileage")->isVisible());
  QVERIFY(h.Get("cmdSource")->isVisible());

  // Later paints do not evaluate again.
  h.window->repaint();
  QTest::qWait(50);
  QCOMPARE(h.messages.size(), std::size(expected));

  QCOMPARE(h.Focused(), h.Get("optGearloft"));
  QCOMPARE(h.Prompt(), QString::fromUtf8(kOptionPrompt));
  QVERIFY(h.window->grab().save(ShotPath("frmMain.png")));
}

void MainWindowTest::TabFollowsTheFocusOrderAndPromptsFollowTheFocus() {
  Harness h("");
  QVERIFY(h.Open());
  QCOMPARE(h.Focused(), h.Get("optGearloft"));

  // txtOther hidden, List1 disabled, cmdConvert hidden: they are skipped.
  // cmdMileage and cmdSource have no prompt.
  const struct {
    const char* focus;
    const char* prompt;
  } forward[] = {
      {"cmdRepair", kRepairPrompt},
      {"cmdMileage", ""},
      {"cmdSource", ""},
      {"cmdClose", kClosePrompt},
      {"optGearloft", kOptionPrompt},
  };
  for (const auto& step : forward) {
    h.Key(Qt::Key_Tab);
    QCOMPARE(h.Focused()->objectName(), QString::fromUtf8(step.focus));
    QCOMPARE(h.Prompt(), QString::fromUtf8(step.prompt));
  }
  h.Key(Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(h.Focused(), h.Get("cmdClose"));
  QCOMPARE(h.Prompt(), QString::fromUtf8(kClosePrompt));

  // Enable List1 (right click on its label), choose a conversion and the
  // Other option: txtOther, List1 and cmdConvert join the order.
  QTest::mouseClick(h.Get("Label7"), Qt::RightButton);
  QVERIFY(h.Get("List1")->isEnabled());
  QTest::mouseClick(h.Get("optOther"), Qt::LeftButton);
  QVERIFY(h.Get<QRadioButton>("optOther")->isChecked());
  QVERIFY(h.Get("txtOther")->isVisible());
  QCOMPARE(h.Focused(), h.Get("optOther"));
  QCOMPARE(h.Prompt(), QString::fromUtf8(kOtherPrompt));
  h.form.List1_Select(1);  // "Database to 16"
  QVERIFY(h.Get("cmdConvert")->isVisible());

  const struct {
    const char* focus;
    const char* prompt;
  } full[] = {
      {"txtOther", kTxtOtherPrompt},
      {"List1", kList1Prompt},
      {"cmdRepair", kRepairPrompt},
      {"cmdMileage", ""},
      {"cmdSource", ""},
      {"cmdClose", kClosePrompt},
      {"cmdConvert", kConvertPrompt},
      {"optGearloft", kOptionPrompt},
  };
  for (const auto& step : full) {
    h.Key(Qt::Key_Tab);
    QCOMPARE(h.Focused()->objectName(), QString::fromUtf8(step.focus));
    QCOMPARE(h.Prompt(), QString::fromUtf8(step.prompt));
  }
  // TAB onto the group only moves the focus; the selection stays.
  QVERIFY(h.Get<QRadioButton>("optOther")->isChecked());
  h.Key(Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(h.Focused(), h.Get("cmdConvert"));

  // A mouse click moves the prompt too; leaving a prompted control for one
  // without a prompt empties the panel.
  QTest::mouseClick(h.Get("txtOther"), Qt::LeftButton);
  QCOMPARE(h.Focused(), h.Get("txtOther"));
  QCOMPARE(h.Prompt(), QString::fromUtf8(kTxtOtherPrompt));
  QTest::keyClicks(h.Get("txtOther"), "archive.mdb");
  QCOMPARE(h.form.form.txtOther.Text, std::string("archive.mdb"));
  h.Get("cmdMileage")->setFocus(Qt::MouseFocusReason);
  QCOMPARE(h.Prompt(), QString());
  QVERIFY(h.form.Focus() == ControlId::cmdMileage);
}

void MainWindowTest::ArrowKeysMoveTheSelectionWithinTheGroup() {
  Harness h("");
  QVERIFY(h.Open());
  h.form.Option_Click(ControlId::optGearloft);
  QCOMPARE(h.Focused(), h.Get("optGearloft"));

  // Down along the group to its end (it does not wrap), then up again.
  const struct {
    int key;
    const char* option;
    const char* prompt;
    bool txtOther;
  } steps[] = {
      {Qt::Key_Down, "optShopData", kOptionPrompt, false},
      {Qt::Key_Down, "optMgmtData", kOptionPrompt, false},
      {Qt::Key_Right, "optWOrders", kOptionPrompt, false},
      {Qt::Key_Down, "optOther", kOtherPrompt, true},
      {Qt::Key_Down, "optOther", kOtherPrompt, true},
      {Qt::Key_Up, "optWOrders", kOptionPrompt, false},
      {Qt::Key_Left, "optMgmtData", kOptionPrompt, false},
      {Qt::Key_Up, "optShopData", kOptionPrompt, false},
      {Qt::Key_Up, "optGearloft", kOptionPrompt, false},
      {Qt::Key_Up, "optGearloft", kOptionPrompt, false},
  };
  for (const auto& step : steps) {
    h.Key(step.key);
    const QString option = QString::fromUtf8(step.option);
    QCOMPARE(h.Focused()->objectName(), option);
    QVERIFY2(h.Get<QRadioButton>(step.option)->isChecked(), step.option);
    QCOMPARE(QString(shell::ControlName(h.form.SelectedOption())), option);
    QCOMPARE(h.Prompt(), QString::fromUtf8(step.prompt));
    QCOMPARE(h.Get("txtOther")->isVisible(), step.txtOther);
  }
  // Arrows on another control are that control's own.
  QTest::mouseClick(h.Get("Label7"), Qt::RightButton);
  h.Get("List1")->setFocus(Qt::TabFocusReason);
  h.Key(Qt::Key_Down);
  QVERIFY(h.Get<QRadioButton>("optGearloft")->isChecked());
  QCOMPARE(h.form.form.List1.ListIndex, 1);
}

void MainWindowTest::EscF1ReturnAndCloseBox() {
  Harness h("");
  QVERIFY(h.Open());
  h.messages.clear();

  // F1 and Return reach the core's commands from the controls.
  int helpRuns = 0;
  int repairRuns = 0;
  h.form.hooks.Help = [&] { ++helpRuns; };
  h.form.hooks.cmdRepair_Click = [&] { ++repairRuns; };
  h.Key(Qt::Key_F1);
  QCOMPARE(helpRuns, 1);
  QCOMPARE(repairRuns, 0);
  h.form.FocusControl(ControlId::cmdRepair);
  QCOMPARE(h.Focused(), h.Get("cmdRepair"));
  h.Key(Qt::Key_Return);
  QCOMPARE(repairRuns, 1);
  QCOMPARE(helpRuns, 1);
  QVERIFY(h.messages.empty());

  // While Close is disabled (a repair works) Esc and the close box do
  // nothing.
  h.form.Option_Click(ControlId::optOther);
  h.form.FocusControl(ControlId::txtOther);
  h.form.form.cmdClose.Enabled = false;
  h.window->Render();
  QVERIFY(!h.Get("cmdClose")->isEnabled());
  h.Key(Qt::Key_Escape);
  QVERIFY(!h.form.Ended());
  // Esc from txtOther closes once Close is enabled again.
  h.form.form.cmdClose.Enabled = true;
  h.window->Render();
  QCOMPARE(h.Focused(), h.Get("txtOther"));
  h.Key(Qt::Key_Escape);
  QVERIFY(h.form.Ended());
  QVERIFY(h.ui.ended());
  QCOMPARE(h.ui.exitStatus(), 0);

  // The close box ends an interactive run with 0.
  Harness closing("");
  QVERIFY(closing.Open());
  closing.window->close();
  QVERIFY(closing.ui.ended());
  QCOMPARE(closing.ui.exitStatus(), 0);
}

void MainWindowTest::ConversionListBeforeAndAfterFirstPaint() {
  Harness h("");
  auto* list = h.Get<QComboBox>("List1");
  // Before the first paint a choice shows nothing.
  emit list->activated(1);
  QCOMPARE(h.form.form.List1.ListIndex, 1);
  QVERIFY(h.Get("cmdConvert")->isHidden());
  QVERIFY(h.Open());
  QVERIFY(h.Get("cmdConvert")->isHidden());

  // Only a right click on the label enables the list.
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
    QTest::mouseClick(h.Get("Label7"), button);
    QVERIFY(!list->isEnabled());
  }
  QTest::mouseClick(h.Get("Label7"), Qt::RightButton);
  QVERIFY(list->isEnabled());

  list->setFocus(Qt::TabFocusReason);
  QCOMPARE(h.Prompt(), QString::fromUtf8(kList1Prompt));
  const struct {
    int key;
    const char* entry;
    bool convert;
  } steps[] = {
      {Qt::Key_Down, "Database to 32", true},
      {Qt::Key_Up, "Database to 16", true},
      {Qt::Key_Up, "Don't Convert", false},
      {Qt::Key_Down, "Database to 16", true},
  };
  for (const auto& step : steps) {
    h.Key(step.key);
    QCOMPARE(list->currentText(), QString::fromUtf8(step.entry));
    QCOMPARE(QString::fromStdString(h.form.form.List1.Text()),
             QString::fromUtf8(step.entry));
    QCOMPARE(h.Get("cmdConvert")->isVisible(), step.convert);
  }
}

void MainWindowTest::ConversionListWith32BitData() {
  Harness h("", "1111");
  auto* list = h.Get<QComboBox>("List1");
  const QStringList entries = {"Don't Convert", "Database to 16",
                               "Database is 32", "Database to 32",
                               "Database from Jet"};
  QCOMPARE(list->count(), entries.size());
  for (int i = 0; i < entries.size(); ++i) {
    QCOMPARE(list->itemText(i), entries[i]);
  }
  QCOMPARE(list->currentText(), QStringLiteral("Database is 32"));
  QVERIFY(h.Open());
  QTest::mouseClick(h.Get("Label7"), Qt::RightButton);
  emit list->activated(1);
  QVERIFY(h.Get("cmdConvert")->isVisible());
  emit list->activated(2);
  QVERIFY(h.Get("cmdConvert")->isHidden());
}

void MainWindowTest::AutomaticPanelCoversTheWindow() {
  Harness h("1111 x");
  // Shown at load, before the window is.
  auto* panel = h.Get("panAuto");
  QVERIFY(!panel->isHidden());
  QCOMPARE(panel->geometry(), QRect(16, 16, 505, 381));  // 7575 twips wide
  auto* status = h.Get<QListWidget>("lstAuto");
  QCOMPARE(status->count(), 1);
  QCOMPARE(status->item(0)->text(), QStringLiteral("Checking databases ..."));

  QVERIFY(h.Open());
  // No boxes in automatic mode; each missing database gets its status line.
  QVERIFY(h.messages.empty());
  const QStringList lines = {"Checking databases ...",
                             "Gearloft.MDB file requires repair.",
                             "ShopData.MDB file requires repair.",
                             "W_Orders.MDB file requires repair.",
                             "MgmtData.MDB file requires repair."};
  QCOMPARE(status->count(), lines.size());
  for (int i = 0; i < lines.size(); ++i) {
    QCOMPARE(status->item(i)->text(), lines[i]);
  }
  QCOMPARE(status->currentRow(), lines.size() - 1);

  // The panel covers every other control, also for the keyboard.
  for (const char* name :
       {"Panel3D1", "cmdRepair", "cmdClose", "cmdConvert", "panProgress"}) {
    QVERIFY2(panel->geometry().contains(h.Get(name)->geometry()), name);
  }
  QVERIFY(panel->geometry().intersects(h.Get("panMessage")->geometry()));
  QWidget* top = h.window->childAt(h.Get("cmdRepair")->geometry().center());
  QVERIFY(top == panel || panel->isAncestorOf(top));
  QVERIFY(!h.Get("Command1")->isEnabled());
  for (int i = 0; i < 3; ++i) {
    h.Key(Qt::Key_Tab);
    QCOMPARE(h.Focused(), static_cast<QWidget*>(status));
  }
  QVERIFY(h.window->grab().save(ShotPath("panAuto.png")));

  // Exit, once enabled, is reached by TAB and ends the run with status 1.
  h.form.form.Command1.Enabled = true;
  h.window->Render();
  h.Key(Qt::Key_Tab);
  QCOMPARE(h.Focused(), h.Get("Command1"));
  h.Key(Qt::Key_Return);
  QVERIFY(h.ui.ended());
  QCOMPARE(h.ui.exitStatus(), 1);
}

namespace {

// A modal window that closes itself: in Load, or when its work is done.
class SelfClosingWindow : public shell::ModalWindow {
 public:
  SelfClosingWindow(shell::Ui& ui, bool closeInLoad)
      : ui_(ui), closeInLoad_(closeInLoad) {}
  std::string Caption() const override { return "Convert to 32 bit database"; }
  void Load() override {
    ++loads;
    if (closeInLoad_) ui_.CloseModal(*this);
  }
  void RunUnattended() override {
    ++runs;
    ui_.CloseModal(*this);
  }
  int loads = 0;
  int runs = 0;

 private:
  shell::Ui& ui_;
  bool closeInLoad_;
};

}  // namespace

void MainWindowTest::ModalWindowsNeverBlock() {
  Harness h("");
  QVERIFY(h.Open());

  SelfClosingWindow early(h.ui, true);
  h.ui.ShowModal(early);
  QCOMPARE(early.loads, 1);
  QCOMPARE(early.runs, 0);

  // The stand-in dialog's Go button does the window's work.
  SelfClosingWindow pressed(h.ui, false);
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(),
             QStringLiteral("Convert to 32 bit database"));
    auto* go = dialog->findChild<QPushButton*>("cmdGo");
    QVERIFY(go);
    go->click();
  });
  QTimer watchdog;  // a dialog left open would otherwise hang the test
  watchdog.setSingleShot(true);
  connect(&watchdog, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  watchdog.start(10000);
  h.ui.ShowModal(pressed);
  QVERIFY(watchdog.isActive());
  QCOMPARE(pressed.loads, 1);
  QCOMPARE(pressed.runs, 1);
}

namespace {

// Counts the F1 key events that reach a control.
class F1Spy : public QObject {
 public:
  int seen = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if ((event->type() == QEvent::KeyPress ||
         event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
      ++seen;
    }
    return false;
  }
};

}  // namespace

// F1, with any of Shift, Ctrl and Alt, starts the help viewer once per
// press from whatever control has the focus, and no control sees the key;
// with "/h1" on the command line it does nothing.
void MainWindowTest::F1OpensTheHelpBeforeAnyControl() {
  for (const char* commandLine : {"", "/h1"}) {
    Harness h(commandLine);
    QVERIFY(::setenv("GLFDBM_LOCCODE", "WS01", 1) == 0);
    QDir(h.dir.path()).mkdir("Help");
    std::ofstream(h.dir.filePath("Help/winhelp.exe").toStdString());
    std::ofstream(h.dir.filePath("quarlend.loc").toStdString())
        << "GLFHLP=" << h.dir.filePath("Help").toStdString() << "\r\n";
    help::HelpLauncher launcher(h.form);
    help::Wire(h.form.hooks, launcher);
    std::vector<std::vector<std::string>> started;
    launcher.start = [&](const std::string&,
                         const std::vector<std::string>& args) {
      started.push_back(args);
    };
    QVERIFY(h.Open());
    h.messages.clear();
    F1Spy spy;
    for (const char* name : {"optGearloft", "cmdRepair", "txtOther"}) {
      h.Get(name)->installEventFilter(&spy);
    }
    h.form.Option_Click(ControlId::optOther);
    h.window->Render();
    const std::pair<const char*, Qt::KeyboardModifiers> presses[] = {
        {"optGearloft", Qt::NoModifier},
        {"cmdRepair", Qt::ShiftModifier},
        {"txtOther", Qt::ControlModifier},
        {"txtOther", Qt::AltModifier},
    };
    for (const auto& [name, modifiers] : presses) {
      h.Get(name)->setFocus();
      QTest::keyClick(h.Get(name), Qt::Key_F1, modifiers);
    }
    QCOMPARE(spy.seen, 0);
    QVERIFY(h.messages.empty());
    QVERIFY(!h.form.Ended());
    if (*commandLine) {
      QVERIFY(started.empty());
    } else {
      const std::string folder = h.dir.filePath("Help").toStdString();
      QCOMPARE(started.size(), std::size_t{4});
      QCOMPARE(started[0], std::vector<std::string>{"|068" + folder + "\\"});
    }
    ::unsetenv("GLFDBM_LOCCODE");
  }
}

// In the automatic run Esc and the close box end alike, with status 1: the
// run has not ended in success.
void MainWindowTest::ClosingTheAutomaticRunEndsWithFailure() {
  for (bool closeBox : {false, true}) {
    Harness h("1111 x");
    QVERIFY(h.Open());
    if (closeBox) {
      h.window->close();
    } else {
      h.Key(Qt::Key_Escape);
    }
    QVERIFY(h.ui.ended());
    QCOMPARE(h.ui.exitStatus(), 1);
  }
}

// Long work's progress: in the window, panProgress shows it (over what the
// form state says of the archive pass, which comes back after); in the
// automatic run, a bar in panAuto under the status list. Each is shown only
// while the work runs and moves no other control.
void MainWindowTest::ProgressBarsWhileTheWorkRuns() {
  shell::Progress p;
  p.what = "Compacting W_Orders.MDB";
  p.done = 45;
  p.total = 100;
  p.secondsLeft = 11.5;
  {
    Harness h("");
    QVERIFY(h.Open());
    auto* bar = h.Get<Panel3D>("panProgress");
    QVERIFY(bar->isHidden());
    const QRect convert = h.Get("cmdConvert")->geometry();
    h.ui.ShowProgress(p);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->Flood(), 45);
    QCOMPARE(bar->Caption(), QStringLiteral("45%  0:12 left"));
    QCOMPARE(bar->geometry(), QRect(360, 280, 153, 25));
    QVERIFY(!bar->geometry().intersects(convert));
    QCOMPARE(h.Get("cmdConvert")->geometry(), convert);
    QVERIFY(h.window->grab().save(ShotPath("progress_main.png")));
    h.ui.EndProgress();
    QVERIFY(bar->isHidden());
    // The archive pass's fill is what the form state says, around the work.
    h.form.form.panProgress.Visible = true;
    h.form.form.panProgress.Caption = "Archive 2 of 4";
    h.form.form.panProgress.FloodPercent = 50;
    h.window->Render();
    h.ui.ShowProgress(p);
    QCOMPARE(bar->Flood(), 45);
    h.ui.EndProgress();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->Flood(), 50);
    QCOMPARE(bar->Caption(), QStringLiteral("Archive 2 of 4"));
  }
  {
    Harness h("1111 x");
    QVERIFY(h.Open());
    auto* bar = h.Get<Panel3D>("panAutoProgress");
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget()->objectName(), QStringLiteral("panAuto"));
    QVERIFY(bar->isHidden());
    const QRect list = h.Get("lstAuto")->geometry();
    h.ui.ShowProgress(p);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->Flood(), 45);
    QCOMPARE(bar->Caption(),
             QStringLiteral("Compacting W_Orders.MDB   45%  0:12 left"));
    QCOMPARE(bar->geometry(), QRect(16, 368, 432, 12));
    QVERIFY(bar->geometry().top() > list.bottom());
    QCOMPARE(bar->geometry().left(), list.left());
    QVERIFY(!bar->geometry().intersects(h.Get("Label8_1")->geometry()));
    QVERIFY(h.Get("panAuto")->rect().contains(bar->geometry()));
    QCOMPARE(h.Get("lstAuto")->geometry(), list);
    QVERIFY(h.Get("panProgress")->isHidden());  // under the panel anyway
    QVERIFY(h.window->grab().save(ShotPath("progress_auto.png")));
    h.ui.EndProgress();
    QVERIFY(bar->isHidden());
  }
}

}  // namespace glf::gui

QTEST_MAIN(glf::gui::MainWindowTest)
#include "main_window_test.moc"
