// The conversion windows on the offscreen platform: their layout and place
// (centred over the main window, with pictures saved into the build folder
// for review), Go converting a small sample shop through Qt's event loop,
// Exit ending the program in the middle of a copy, the close box before Go,
// and the status panel's archive question. Message boxes are answered by a
// recorder (Yes to questions), so nothing blocks.
#include "gui/conversion_dialog.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <memory>

#include "convert/hooks.h"
#include "convert/make_copy16.h"
#include "convert/make_copy32.h"
#include "engine/engine.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/widgets.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "repair/hooks.h"
#include "tools/sample/sample.h"

namespace glf::gui {
namespace {

using shell::MsgAnswer;

// The main window with the conversion area, on a small 16-bit sample shop
// in a temporary folder that is also the working folder.
struct Harness {
  // Builds a 16-bit sample shop with five customers in the temporary folder and makes that folder
  // the working folder. Message boxes are answered by a recorder that keeps each text and replies
  // Yes to YesNo questions, OK otherwise, so no modal box waits for input.
  Harness() {
    sample::SampleOptions o;
    o.folder = Folder();
    o.format32 = false;
    o.customers = 5;
    o.today = 45471;
    engine::DBEngine engine;
    sample::BuildSample(engine, o);
    // No companion program running on into the folder's removal.
    platform::DeleteFile(platform::PosixFileSystem(), Folder() + "ChkData.exe");
    QDir::setCurrent(dir.path());
    ui.SetQuitOnEnd(false);
    ui.SetAnswerer([this](const QtUi::Message& m) {
      messages.push_back(m.text);
      return m.buttons == shell::MsgButtons::YesNo ? MsgAnswer::Yes
                                                   : MsgAnswer::OK;
    });
    // The factory is set before the form can open a conversion window, so each such window becomes
    // a ConversionDialog. The factory also writes the main window's place into the form state for
    // CenterForm.
    ui.SetDialogFactory(ConversionDialogs(form));
    form.noPause = true;
    window = std::make_unique<MainWindow>(form, ui);
    repair::Wire(form.hooks, repair);
    convert::Wire(form.hooks, commands);
    form.Form_Load("", Folder());
  }
  ~Harness() {
    // The hooks are cleared in the destructor body, before any member dies. They point into
    // commands and repair, which are destroyed before form. The working folder is moved out before
    // the temporary folder is removed.
    form.hooks = shell::MainFormHooks();
    QDir::setCurrent(QDir::tempPath());
  }

  // Ends in "/" because file names are appended to it directly.
  std::string Folder() const { return dir.path().toStdString() + "/"; }
  bool Open() {
    window->move(120, 90);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return false;
    // Waits up to 5 seconds for the form's first paint, so later steps act on a fully loaded main
    // window.
    return QTest::qWaitFor([&] { return form.run.FirstPaint; }, 5000);
  }
  // The index of a conversion list entry.
  int Entry(const char* text) const {
    // An entry that is absent yields the list's size, since find then returns end().
    return static_cast<int>(std::find(form.form.List1.Items.begin(),
                                      form.form.List1.Items.end(), text) -
                            form.form.List1.Items.begin());
  }
  bool Said(const std::string& text) const {
    return std::find(messages.begin(), messages.end(), text) != messages.end();
  }
  std::string Version(const char* file) const {
    engine::DBEngine engine;
    auto db = engine.OpenDatabase(Folder() + file);
    // Tells converted files ("3.0") from unconverted ones ("2.0").
    const std::string v = db->Version();
    db->Close();
    return v;
  }

  // Members are built in this order: form needs ui and clock, and commands needs form and repair.
  QTemporaryDir dir;
  platform::SystemClock clock;
  QtUi ui;
  shell::MainForm form{ui, clock};
  // The conversion area and the repair area it drives.
  repair::RepairCommands repair{form};
  convert::ConvertCommands commands{form, repair};
  std::unique_ptr<MainWindow> window;
  std::vector<std::string> messages;
};

ConversionDialog* OpenDialog() {
  // The first visible ConversionDialog among the top-level widgets, or null when none is shown.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = dynamic_cast<ConversionDialog*>(w); d && d->isVisible())
      return d;
  }
  return nullptr;
}

// Calls `act` on the conversion dialog as soon as `ready` holds for it.
void WhenDialog(const std::function<bool(ConversionDialog*)>& ready,
                const std::function<void(ConversionDialog*)>& act) {
  // cmdConvert_Click runs the dialog's modal loop and returns only when the dialog closes, so the
  // action is queued first on a 5 ms polling timer. The timer is stopped before act runs, because
  // act may spin the event loop (Go runs a whole conversion) and would otherwise fire again.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, ready, act] {
    ConversionDialog* d = OpenDialog();
    if (!d || !ready(d)) return;
    timer->stop();
    timer->deleteLater();
    act(d);
  });
  timer->start(5);
}

QString ShotPath(const char* name) {
  return QDir(QStringLiteral(GLF_GUI_SHOT_DIR)).filePath(name);
}

}  // namespace

class ConversionDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void BothWindowsCentredOverTheMainWindowWithPictures();
  void GoConvertsTheShop();
  void ExitInTheMiddleOfACopyEndsTheProgram();
  void CloseBoxBeforeGoConvertsAndRecordsNothing();
  void StatusPanelClickAsksForTheArchives();
  void ProgressBarUnderTheStatusPanelWhileTheWorkRuns();
};

// The dialogs are made directly through the factory, without the form's modal loop. CenterForm
// runs after the factory, because the factory records the main window's frame that CenterForm
// reads.
void ConversionDialogTest::BothWindowsCentredOverTheMainWindowWithPictures() {
  Harness h;
  QVERIFY(h.Open());
  convert::ConvertCommands& commands = h.commands;
  convert::FrmMakeCopy32 copy32(commands);
  convert::FrmMakeCopy16 copy16(commands);
  struct Case {
    convert::ConversionWindow* window;
    const char* title;
    const char* panel;
    const char* status;
    const char* picture;
  } cases[] = {
      {&copy32, "Convert to 32 bit database", "Pan32",
       "Converting Customer table to 32 bit ... ", "frmMakeCopy32.png"},
      {&copy16, "Convert to 16 bit database", "Pan16",
       "Converting Gearloft to 16 bit ... ", "frmMakeCopy16.png"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QDialog> made =
        ConversionDialogs(h.form)(*c.window, h.window.get());
    auto* dialog = dynamic_cast<ConversionDialog*>(made.get());
    QVERIFY(dialog);
    c.window->CenterForm();
    c.window->state.status.Caption = c.status;
    dialog->Render();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    QCOMPARE(dialog->windowTitle(), QString::fromUtf8(c.title));
    QVERIFY(dialog->windowFlags() & Qt::Tool);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    // Centred over the main window, 50 twips right of and below the centre.
    const QRect main = h.window->frameGeometry();
    const QPoint centre =
        main.topLeft() + QPoint(main.width() / 2, main.height() / 2);
    const QPoint expected =
        centre - QPoint(dialog->width() / 2, dialog->height() / 2);
    // Centring puts the dialog 50 twips right of and below the exact centre, about 3.3 pixels on
    // each axis (50 / 15), or about 6.7 summed. The 8-pixel Manhattan tolerance allows that offset
    // plus rounding.
    QVERIFY((dialog->pos() - expected).manhattanLength() <= 8);
    auto* go = dialog->findChild<QPushButton*>("cmdGo");
    auto* exit = dialog->findChild<QPushButton*>("cmdExit");
    QVERIFY(go && exit);
    QCOMPARE(go->text(), QStringLiteral("&Go"));
    QCOMPARE(exit->text(), QStringLiteral("E&xit"));
    QVERIFY(go->isDefault());
    auto* panel = dialog->findChild<Panel3D*>(c.panel);
    QVERIFY(panel);
    QCOMPARE(panel->Caption(), QString::fromUtf8(c.status));
    QVERIFY(panel->geometry().bottom() < go->geometry().top());
    QVERIFY(dialog->grab().save(ShotPath(c.picture)));
    dialog->hide();
  }
}

void ConversionDialogTest::GoConvertsTheShop() {
  Harness h;
  QVERIFY(h.Open());
  h.form.List1_Select(h.Entry("Database to 32"));
  // These flags are read by a 1 ms watcher during the run, because checks made after the run would
  // only see the final state.
  bool goDisabledDuringTheRun = false;
  bool sawStatus = false;
  WhenDialog([](ConversionDialog*) { return true; },
             [&](ConversionDialog* d) {
               auto* go = d->findChild<QPushButton*>("cmdGo");
               auto* panel = d->findChild<Panel3D*>("Pan32");
               auto* watch = new QTimer(d);
               QObject::connect(watch, &QTimer::timeout, [&, go, panel] {
                 goDisabledDuringTheRun |= !go->isEnabled();
                 sawStatus |= panel->Caption().startsWith("Converting ");
               });
               watch->start(1);
               QTest::mouseClick(go, Qt::LeftButton);
             });
  // Returns only after the dialog's modal loop has ended, so everything after it sees the finished
  // conversion.
  h.form.cmdConvert_Click();
  QVERIFY(!OpenDialog());
  for (const char* file :
       {"gearloft.mdb", "mgmtdata.mdb", "shopdata.mdb", "w_orders.mdb"})
    QCOMPARE(h.Version(file), std::string("3.0"));
  QVERIFY(goDisabledDuringTheRun);
  QVERIFY(sawStatus);
  QVERIFY(h.Said("Data conversion complete."));
  QVERIFY(h.Said("Do you wish to close the database utility?"));
  // Yes to the closing question ends the program.
  QVERIFY(h.ui.ended());
  QCOMPARE(h.ui.exitStatus(), 0);
}

void ConversionDialogTest::ExitInTheMiddleOfACopyEndsTheProgram() {
  Harness h;
  QVERIFY(h.Open());
  h.form.List1_Select(h.Entry("Database to 32"));
  WhenDialog(
      [](ConversionDialog*) { return true; },
      [](ConversionDialog* d) {
        auto* exit = d->findChild<QPushButton*>("cmdExit");
        auto* panel = d->findChild<Panel3D*>("Pan32");
        // Exit as soon as the second database's rows are copied.
        auto* watch = new QTimer(d);
        QObject::connect(watch, &QTimer::timeout, [exit, panel] {
          if (panel->Caption() == "Converting Orders table to 32 bit ... ")
            exit->click();
        });
        // An interval of 0 fires on every event-loop turn, so Exit is clicked as soon as the
        // status names the Orders table. The watcher has the dialog as its parent and dies with
        // it.
        watch->start(0);
        d->findChild<QPushButton*>("cmdGo")->click();
      });
  h.form.cmdConvert_Click();
  // Exit ends the program, so the closing question is never asked. Only the files converted before
  // the click are at "3.0".
  QVERIFY(h.form.Ended());
  QCOMPARE(h.ui.exitStatus(), 0);
  // Gearloft was converted; MgmtData is the old file under its name.
  QCOMPARE(h.Version("gearloft.mdb"), std::string("3.0"));
  QCOMPARE(h.Version("mgmtdata.mdb"), std::string("2.0"));
  QVERIFY(!h.Said("Do you wish to close the database utility?"));
}

void ConversionDialogTest::CloseBoxBeforeGoConvertsAndRecordsNothing() {
  Harness h;
  QVERIFY(h.Open());
  // The record is read first, so it can be compared byte for byte once the window has been closed
  // without Go.
  const std::string before = platform::ReadTextFile(platform::PosixFileSystem(),
                                                    h.Folder() + "Version.dat");
  h.form.List1_Select(h.Entry("Database to 32"));
  WhenDialog([](ConversionDialog*) { return true; },
             [](ConversionDialog* d) { d->close(); });
  h.form.cmdConvert_Click();
  // Without Go nothing is converted, yet the closing question is still asked.
  QCOMPARE(h.Version("gearloft.mdb"), std::string("2.0"));
  QCOMPARE(platform::ReadTextFile(platform::PosixFileSystem(),
                                  h.Folder() + "Version.dat"),
           before);
  QVERIFY(h.Said("Do you wish to close the database utility?"));
}

void ConversionDialogTest::StatusPanelClickAsksForTheArchives() {
  Harness h;
  QVERIFY(h.Open());
  convert::FrmMakeCopy32 window(h.commands);
  // No modal loop is involved: the dialog is shown directly, and the click reaches Pan32_Click
  // through the dialog's event filter.
  std::unique_ptr<QDialog> dialog =
      ConversionDialogs(h.form)(window, h.window.get());
  dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
  auto* panel = dialog->findChild<Panel3D*>("Pan32");
  QTest::mouseClick(panel, Qt::LeftButton);
  // The recorder answers Yes, which turns on archive mode and changes the panel's text.
  QVERIFY(h.Said("Do you want to convert all archive files to 32 bit?"));
  QVERIFY(window.ArchiveMode());
  QCOMPARE(panel->Caption(), QStringLiteral("Arc file 32 bit conversion"));
}

// Long work's progress while a conversion window is open goes to its bar,
// under the status panel and above the buttons, shown only while the work
// runs; the main window shows none of it.
void ConversionDialogTest::ProgressBarUnderTheStatusPanelWhileTheWorkRuns() {
  Harness h;
  QVERIFY(h.Open());
  h.form.List1_Select(h.Entry("Database to 32"));
  bool checked = false;
  QStringList failed;
  WhenDialog(
      [](ConversionDialog*) { return true; },
      [&](ConversionDialog* d) {
        auto* bar = d->findChild<Panel3D*>("panCopyProgress");
        auto* panel = d->findChild<Panel3D*>("Pan32");
        auto* go = d->findChild<QPushButton*>("cmdGo");
        auto* mainBar = h.window->findChild<Panel3D*>("panProgress");
        if (!bar || !panel || !go || !mainBar) {
          d->close();
          return;
        }
        const QRect panelBefore = panel->geometry();
        const bool hiddenBefore = bar->isHidden();
        // 6230 of 10000 gives a flood of 62 percent, and 95 seconds reads "1:35" in the caption.
        shell::Progress p;
        p.what = "Converting Gearloft";
        p.done = 6230;
        p.total = 10000;
        p.secondsLeft = 95;
        h.ui.ShowProgress(p);
        // Failures are collected rather than asserted, because a QVERIFY here would only leave the
        // lambda while the modal loop kept running. The dialog is closed in every path, so
        // cmdConvert_Click returns.
        auto expect = [&](bool ok, const char* what) {
          if (!ok) failed << QString::fromUtf8(what);
        };
        expect(hiddenBefore, "hidden before the work");
        expect(bar->isVisible(), "visible while the work runs");
        expect(bar->Flood() == 62, "value");
        expect(bar->Caption() == QStringLiteral("62%  1:35 left"), "caption");
        // In twips the bar is 120 from the left, 900 from the top and 165 high. Divided by 15 that
        // gives 8, 60 and 11 pixels.
        expect(bar->geometry() == QRect(8, 60, panel->width(), 11), "geometry");
        expect(bar->geometry().top() > panel->geometry().bottom() &&
                   bar->geometry().bottom() < go->geometry().top(),
               "between the status panel and the buttons");
        expect(d->rect().contains(bar->geometry()), "inside the window");
        expect(panel->geometry() == panelBefore, "the status panel stays");
        expect(mainBar->isHidden(), "no bar in the main window");
        expect(d->grab().save(ShotPath("progress_conversion.png")), "picture");
        h.ui.EndProgress();
        expect(bar->isHidden(), "hidden after the work");
        checked = true;
        d->close();
      });
  h.form.cmdConvert_Click();
  // checked proves the lambda actually ran and did not leave early because a widget was missing.
  QVERIFY(checked);
  QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral(", "))));
}

}  // namespace glf::gui

QTEST_MAIN(glf::gui::ConversionDialogTest)
#include "conversion_dialog_test.moc"
