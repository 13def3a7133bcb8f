// The steps both conversion windows share: the window's handlers, CenterForm,
// FileCleanUp, one item converted through its work file and the swap, the
// conversion copier around the record copier, and the repairs afterwards.
#include "convert/conversion_window.h"

#include <cmath>
#include <memory>

#include "convert/convert_commands.h"
#include "engine/datacontrol.h"
#include "format/data_format.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "repair/repair_commands.h"
#include "shell/guard.h"
#include "shell/progress.h"

namespace glf::convert {

using shell::MsgButtons;
using shell::MsgIcon;
using shell::Try;

namespace {

// How the open of a converted file after its repair ended.
enum class Opened { Yes, InUse, No };

// Opens the database at `path` shared and, with `sql`, opens and closes
// the records of that statement.
Opened TestOpen(engine::DBEngine& engine, const std::string& path,
                const char* sql) {
  // Opens the database and, given `sql`, opens and closes that statement's records, closing the
  // database on scope exit. Only a glf::Error can be reported as InUse, when
  // HeldByAnotherWorkstation recognises it; any other std::exception gives No.
  try {
    engine::ScopedDatabase db(engine.OpenDatabase(path));
    if (sql) db->OpenRecordset(sql)->Close();
    return Opened::Yes;
  } catch (const glf::Error& e) {
    return platform::HeldByAnotherWorkstation(e) ? Opened::InUse : Opened::No;
  } catch (const std::exception&) {
    return Opened::No;
  }
}

// The line of a converted file that did not open after its repair; when
// another program holds it, the repair area's words for a database in use.
std::string NotOpenedLine(const std::string& label, bool inUse) {
  // For label "Gearloft.mdb" with inUse true this gives "Gearloft.mdb could not be opened after
  // its repair.  The database is currently in use."; with inUse false the first sentence stands
  // alone.
  return label + " could not be opened after its repair." +
         (inUse ? "  The database is currently in use." : "");
}

}  // namespace

int WorkNumber(schema::Kind kind) {
  // The work number is the database's mask position plus one, so a Kind at position 2 gives 3 and
  // its work file is "DBF3_32.mdb" or "DBF3_16.mdb".
  return static_cast<int>(schema::Position(kind)) + 1;
}

std::string WorkFile(int n, int bits) {
  // WorkFile(4, 32) gives "DBF4_32.mdb"; every such name matches "DBF*.*", so WorkNames finds it
  // and the clean-up and the start of the next run remove it.
  return "DBF" + std::to_string(n) + "_" + std::to_string(bits) + ".mdb";
}

ConversionWindow::ConversionWindow(ConvertCommands& commands,
                                   std::string caption)
    : commands_(commands) {
  state.Caption = std::move(caption);
}

shell::MainForm& ConversionWindow::form() { return commands_.form; }

void ConversionWindow::Handle(const std::function<void()>& body) {
  form().RunHook(body, state.Caption);
}

void ConversionWindow::RunUnattended() {
  // Only when the unattended settings ask for it; otherwise the window waits for the front end to
  // call cmdGo_Click.
  if (commands_.unattended.pressGo) cmdGo_Click();
}

void ConversionWindow::cmdGo_Click() {
  Handle([&] {
    // goPressed_ is set here and never cleared, so a second press, or a press on a disabled Go,
    // does nothing and a window runs Go at most once.
    if (!state.cmdGo.Enabled || goPressed_) return;
    state.cmdGo.Enabled = false;
    goPressed_ = true;
    form().ui().FormChanged();
    // The run owns the data folder's conversion names until it ends.
    std::string busy;
    // Without the data folder's conversion lock nothing is converted: RefuseRun reports `busy` and
    // closes the window, and Go is never reached.
    if (!OwnConversionNames(form().fs(), form().run.DataFolder, namesLock_,
                            &busy)) {
      RefuseRun(busy);
      return;
    }
    // Emptied before Go, so Abort repairs only what this run swapped in.
    databasesIn_.clear();
    archivesIn_.clear();
    // The "DBF*" names are this run's: whatever a killed run or anyone else
    // left under them goes first, a link as a name (never followed).
    RemoveWorkNames();
    Go();
    namesLock_.Release();
  });
}

void ConversionWindow::RefuseRun(const std::string& reason) {
  shell::MainForm& f = form();
  // The failure flag is set and recordDigits_ cleared, so RecordedCode returns "" and the launcher
  // records no format for a refused run.
  conversionFailed_ = true;
  recordDigits_ = false;
  f.ui().MessageBox("There has been a file access error.", MsgIcon::Exclamation,
                    MsgButtons::OK, shell::kDefaultTitle);
  // The log line is written under Try, so a failure to write it still lets the window close.
  Try([&] {
    f.AutoLog(
        "Nothing was converted: the data folder's conversion lock could not "
        "be taken " +
        InParentheses(reason) + ".");
  });
  Close();
}

void ConversionWindow::cmdExit_Click() {
  Handle([&] {
    Close();
    form().End(0);
  });
}

void ConversionWindow::CenterForm() {
  const shell::MainFormState& main = form().form;
  // Worked example: main Left 1000 and Width 9000 give centreX 5500; with Width 4935 the window's
  // Left is lround(5500 - 2467.5 + 50) = 3083. A centre at or below zero leaves that coordinate
  // unchanged.
  const long centreX = std::lround(main.Left + main.Width / 2.0);
  const long centreY = std::lround(main.Top + main.Height / 2.0);
  if (centreX > 0)
    state.Left =
        static_cast<int>(std::lround(centreX - state.Width / 2.0 + 50));
  if (centreY > 0)
    state.Top =
        static_cast<int>(std::lround(centreY - state.Height / 2.0 + 50));
  form().ui().FormChanged();
}

std::vector<std::string> ConversionWindow::WorkNames() {
  // Normal files and links alike: a link is removed as a name, never
  // followed.
  std::vector<std::string> names;
  for (const platform::FolderEntry& e :
       form().fs().List(form().run.DataFolder)) {
    // Only files and links are collected; folders, names starting with '.', and anything not
    // matching "DBF*.*" are left out.
    const bool removable = e.kind == platform::FileInfo::Kind::File ||
                           e.kind == platform::FileInfo::Kind::Link;
    if (removable && !e.name.empty() && e.name[0] != '.' &&
        platform::MatchesPattern(e.name, "DBF*.*"))
      names.push_back(e.name);
  }
  return names;
}

void ConversionWindow::RemoveWorkNames() {
  // Each delete has its own Try, so one name that cannot be removed does not stop the others, and
  // the outer Try covers a failed listing; nothing is reported.
  Try([&] {
    for (const std::string& name : WorkNames())
      Try([&] { platform::DeleteFile(form().fs(), form().DataPath(name)); });
  });
}

void ConversionWindow::FileCleanUp() {
  std::string error;
  // Unlike RemoveWorkNames, a single Try wraps the whole loop, so the first failed delete ends the
  // clean-up and the remaining names stay.
  const bool cleaned = Try(
      [&] {
        for (const std::string& name : WorkNames()) {
          platform::DeleteFile(form().fs(), form().DataPath(name));
        }
      },
      &error);
  if (!cleaned) {
    form().ui().MessageBox(
        "There has been an file access error you may continue without "
        "error.",
        MsgIcon::None, MsgButtons::OK, shell::kDefaultTitle);
    Try([&] { form().AutoLog("File clean up stopped: " + error); });
  }
}

void ConversionWindow::ShowStatus(const std::string& text) {
  // The panel is blanked and the message loop turned once before the new text is set, so the front
  // end renders an empty panel between two texts.
  state.status.Caption.clear();
  form().ui().FormChanged();
  form().DoEvents();
  state.status.Caption = text;
  form().ui().FormChanged();
}

void ConversionWindow::Hide() {
  state.Visible = false;
  form().ui().FormChanged();
}

void ConversionWindow::Close() {
  state.Visible = false;
  form().ui().FormChanged();
  form().ui().CloseModal(*this);
}

bool ConversionWindow::Step(const std::function<void()>& body) {
  std::string error;
  // Returns true when `body` ran without raising; otherwise it sets the run's failure flag, passes
  // the error to onError when one is set, and returns false.
  if (Try(body, &error)) return true;
  conversionFailed_ = true;
  if (onError) onError(error);
  return false;
}

void ConversionWindow::Fail(const std::string& logLine) {
  // The flag is set before the log line, so a failure to log still counts as a failed run.
  conversionFailed_ = true;
  Try([&] { form().AutoLog(logLine); });
}

bool ConversionWindow::ConvertItem(const ConversionItem& item,
                                   char targetDigit) {
  shell::MainForm& f = form();
  const std::string work = f.DataPath(item.work);
  // A name of this database that exists twice in different case would make
  // every step guess which file is meant: the database is left alone.
  const auto [twinA, twinB] = platform::FindCaseTwins(
      f.fs(), f.run.DataFolder,
      {item.database + "*", "??????????" + item.database, item.work});
  if (!twinA.empty()) {
    const std::string line =
        item.label + " stays as it was: the names '" + twinA + "' and '" +
        twinB +
        "' in the data folder differ only in case, so neither can be taken "
        "for the other.";
    f.WriteErrorLog(line);
    Fail(line);
    return false;
  }
  // Held until the swap is done. When someone else holds the database the
  // copy's own exclusive open meets them and says so.
  std::string lockError;
  // A failure to take the lock is only remembered here; the copy goes ahead and Held() is checked
  // before the swap.
  Try(
      [&] {
        sourceLock_ =
            platform::DatabaseLock(f.fs(), f.DataPath(item.database),
                                   platform::DatabaseLock::Mode::Exclusive);
      },
      &lockError);
  // The destructor releases sourceLock_ on every return from this method, and also when an
  // exception leaves it.
  struct Release {
    platform::DatabaseLock& lock;
    ~Release() { lock.Release(); }
  } release{sourceLock_};
  const bool built = Step(item.build);
  // An item without a copy function counts as not copied, and its work file is discarded.
  const bool copied = item.copy ? item.copy() : false;
  bool workThere = false;
  Try([&] { workThere = platform::FileExists(form().fs(), work); });
  auto discardWork = [&] {
    Try([&] {
      if (platform::FileExists(form().fs(), work))
        platform::DeleteFile(form().fs(), work);
    });
  };
  // Checks run in a fixed order: a missing work file, then an incomplete copy, then the lock, then
  // the swap. Each failure before the swap logs a line and removes the work file.
  if (!built || !workThere) {
    Fail(item.label + " stays as it was: its new file could not be made.");
    discardWork();
    return false;
  }
  if (!copied) {
    Fail(item.label +
         " stays as it was: its records could not be copied into the new "
         "file, which is discarded.");
    discardWork();
    return false;
  }

  const platform::LocalDateTime now = f.clock().Now();
  SwapNames names;
  names.database = item.database;
  // The old file is moved aside under TimeStamp(...) followed by the label, so each run's time
  // gives it a separate name.
  names.stamped =
      TimeStamp(now.month, now.day, now.hour, now.minute, now.second) +
      item.label;
  names.work = item.work;
  if (item.kind) {
    names.codeUndone = digits_;
    names.codeDone = digits_;
    // codeDone differs from codeUndone only at this database's position; for example, digits_
    // "0000", target '1' and position 1 give "0100". Archives have no kind and change no digit.
    names.codeDone[schema::Position(*item.kind)] = targetDigit;
  }
  // Without the exclusive hold, writes by another program could land only in the old file once it
  // is moved aside, so the work file is discarded instead.
  if (!sourceLock_.Held()) {
    // Another program holds it: no swap can keep what it writes.
    conversionFailed_ = true;
    if (onError) onError(lockError);
    Fail(item.label + " stays as it was: it could not be held for its swap (" +
         lockError + "); its new file is discarded.");
    discardWork();
    return false;
  }
  const SwapResult swap =
      SwapIn(f.fs(), f.run.DataFolder, names, sourceLock_,
             [&f](const std::string& code) { f.RecordFormat(code); });
  // No discardWork here: the work file and the swap note stay, and the next start uses them to
  // finish or undo the swap.
  if (!swap.intact) {
    // The old file could not be put back: the note stays for the next
    // start, which completes or undoes the swap. Never passed over.
    conversionFailed_ = true;
    if (onError) onError(swap.error);
    Fail(item.label + " could not be swapped and is not under its name (" +
         swap.error + "); the next start of the utility puts it back.");
    return false;
  }
  if (!swap.swapped) {
    conversionFailed_ = true;
    if (onError) onError(swap.error);
    Fail(item.label + " stays as it was: it could not be moved to " +
         names.stamped + " " + InParentheses(swap.error) +
         "; its new file is discarded.");
    discardWork();
    return false;
  }
  // A move that fell back to copy-and-delete still counts as a swap; it is only logged.
  if (swap.copied) {
    Try([&] {
      f.AutoLog(item.label + " could not be moved to " + names.stamped +
                "; it was copied there and then deleted.");
    });
  }
  // digits_ takes the new code only after a completed swap, and the lists record the item so Abort
  // can repair it.
  if (item.kind) {
    digits_ = names.codeDone;
    databasesIn_.push_back(*item.kind);
  } else {
    archivesIn_.emplace_back(item.label, f.DataPath(item.database));
  }
  return true;
}

bool ConversionWindow::CopyRecords(const CopyRun& run,
                                   const std::string& label) {
  shell::MainForm& f = form();
  shell::Ui& ui = f.ui();
  ui.SetWaitPointer(true);
  engine::DataControl DatIn(f.engine());
  engine::DataControl DatOut(f.engine());
  std::string error;
  // Every open step runs; the first error is kept for the report, and with abortOnOpen each
  // failure is also shown in its own message box.
  auto open = [&](const std::function<void()>& body) {
    std::string e;
    if (Try(body, &e)) return;
    if (error.empty()) error = e;
    if (run.abortOnOpen) ui.MessageBox(e, MsgIcon::None, MsgButtons::OK, "");
  };
  open([&] {
    DatIn.Exclusive = true;
    DatIn.DatabaseName = run.source;
    // The database this item swaps is held already (ConvertItem).
    if (sourceLock_.HoldsExclusively(run.source)) DatIn.Held = &sourceLock_;
    DatIn.Refresh();
  });
  open([&] {
    DatOut.DatabaseName = run.target;
    DatOut.Refresh();
  });
  // prepare runs even when an earlier open failed; its error is kept only if nothing failed before
  // it.
  if (run.prepare) open(run.prepare);

  if (!error.empty()) {
    DatIn.Close();
    DatOut.Close();
    // Abort does not return, so the Fail below runs only for runs without abortOnOpen.
    if (run.abortOnOpen) {
      ui.SetWaitPointer(false);
      Abort(label,
            "An error occurred attempting to create the new archive file: " +
                run.target + ".  Program aborted.  Error: " + error);
    }
    Fail(label + " could not be opened for the copy " + InParentheses(error) +
         ".");
    ui.SetWaitPointer(false);
    return false;
  }

  CopyHooks hooks;
  hooks.beginTable = [&](const std::string& table) {
    state.status.Caption = "Converting " + table + run.statusFormat;
    ui.FormChanged();
    f.DoEvents();
  };
  hooks.afterRow = [&] { f.DoEvents(); };
  hooks.salvageScratch = f.DataPath(kSalvageScratch);
  CopyReport report;
  {
    // The inner scope ends the progress reporter before either database is closed.
    shell::ProgressReporter progress(ui, f.clock(), "Converting " + label);
    hooks.progress = progress.Callback();
    report = CopyTables(f.engine(), *DatIn.database(), *DatOut.database(),
                        run.tables, hooks);
  }
  DatOut.Close();
  DatIn.Close();
  for (const std::string& line : report.InformationLines(label))
    Try([&] { f.AutoLog(line); });
  // Each failure line marks the run failed; information lines only go to the log.
  for (const std::string& line : report.FailureLines(label)) Fail(line);
  ui.SetWaitPointer(false);
  // The caller gets report.complete, and ConvertItem swaps the item only when it is true.
  return report.complete;
}

void ConversionWindow::Abort(const std::string& label,
                             const std::string& message) {
  shell::MainForm& f = form();
  shell::Ui& ui = f.ui();
  conversionFailed_ = true;
  Try([&] { f.AutoLog(label + ": " + message); });
  // The format record is written before the message box, so it is kept even if the program stops
  // while the box is open.
  RecordOnAbort();
  ui.Beep();
  ui.MessageBox(message, MsgIcon::Critical, MsgButtons::OK,
                shell::kDefaultTitle);
  // What this run already swapped in is repaired before the end, as the
  // end of a run would have repaired it.
  if (!databasesIn_.empty() || !archivesIn_.empty()) {
    Hide();
    // Archives are repaired before databases, in the order their swaps happened.
    for (const auto& [name, path] : archivesIn_) RepairArchive(name, path);
    if (!databasesIn_.empty()) RepairConverted(databasesIn_);
    f.form.panAuto.Visible = false;
    ui.FormChanged();
  }
  f.End(1);
}

void ConversionWindow::RecordOnAbort() {
  // Archive runs and refused runs have recordDigits_ false, so they leave the record alone.
  if (!recordDigits_) return;
  form().run.FormatCode = digits_;
  form().RecordFormat(digits_);
}

void ConversionWindow::ShowAutoPanel(int width) {
  shell::MainForm& f = form();
  f.form.panAuto.Width = width;
  f.form.panAuto.Visible = true;
  f.form.lstAuto.AddItem("Checking databases ...");
  f.ui().FormChanged();
  f.Pause(1.0f);
}

bool ConversionWindow::Repair(const RepairItem& item) {
  shell::MainForm& f = form();
  // Logging and selecting the option go through Step, but the repair command runs outside it; its
  // result comes from LastRepairFailed.
  Step([&] { f.AutoLog("Beginning repair of " + item.label + " ..."); });
  Step([&] {
    f.SelectOption(item.option);
    if (item.option == shell::ControlId::optOther)
      f.txtOther_Change(item.other);
  });
  f.cmdRepair_Click();
  return !commands_.repair.LastRepairFailed();
}

void ConversionWindow::AskForBackup(const std::string& question) {
  shell::Ui& ui = form().ui();
  ui.MessageBox(
      "Please make a backup before converting the data.  This is required "
      "to protect your data.",
      MsgIcon::Exclamation, MsgButtons::OK, shell::kDefaultTitle);
  // Yes returns and the load goes on; No closes the window, asks for a backup and ends the program
  // with status 0.
  if (ui.MessageBox(question, MsgIcon::Question, MsgButtons::YesNo,
                    "Warning") == shell::MsgAnswer::Yes) {
    return;
  }
  Close();
  ui.MessageBox("Make a backup then restart the database repair utility.",
                MsgIcon::Information, MsgButtons::OK, "Make a backup");
  form().End(0);
}

void ConversionWindow::CleanUpAndAnnounce() {
  shell::Ui& ui = form().ui();
  ShowStatus("File Clean Up.");
  FileCleanUp();
  ShowStatus("Data conversion complete.");
  Hide();
  ui.MessageBox("Data conversion complete.", MsgIcon::None, MsgButtons::OK,
                shell::kDefaultTitle);
  ui.MessageBox(
      "A database repair will be performed on all databases when the "
      "conversion is completed.",
      MsgIcon::None, MsgButtons::OK, shell::kDefaultTitle);
}

bool ConversionWindow::RepairArchive(const std::string& name,
                                     const std::string& other) {
  shell::MainForm& f = form();
  // The archive panel is 7455 twips wide; the database repairs use 7575.
  ShowAutoPanel(7455);
  bool repaired = Repair({name, shell::ControlId::optOther, other});
  if (repaired) {
    // A repaired archive must also open and yield its Orders records; if it does not, repaired
    // becomes false.
    const Opened opened =
        TestOpen(f.engine(), f.DataPath(name), "Select * from Orders");
    if (opened != Opened::Yes) {
      Fail(NotOpenedLine(name, opened == Opened::InUse));
      repaired = false;
    }
  }
  // The log line follows the run's failure flag, not only this archive's result, so an earlier
  // failure gives every later archive the restore-from-backup line.
  if (!repaired) conversionFailed_ = true;
  Step([&] {
    f.AutoLog(conversionFailed_
                  ? name +
                        " archive has not converted correctly it is better "
                        "to restore from backup than to continue."
                  : name + " repaired successfully");
  });
  return repaired;
}

void ConversionWindow::RepairDatabases(
    const std::vector<schema::Kind>& handled) {
  shell::MainForm& f = form();
  RepairConverted(handled);
  f.form.panAuto.Visible = false;
  f.ui().FormChanged();
  Close();
}

void ConversionWindow::RepairConverted(
    const std::vector<schema::Kind>& handled) {
  shell::MainForm& f = form();
  ShowAutoPanel(7575);
  for (schema::Kind kind : handled) {
    // A failed repair sets the flag but the loop goes on, so every handled database is repaired.
    if (!Repair({schema::FactsOf(kind).label, shell::OptionOf(kind), ""}))
      conversionFailed_ = true;
  }
  // Each converted database must open and yield its test table, as the
  // automatic run tests them; one that does not is opened once more to
  // tell a database another program holds from one that fails.
  const std::string status = commands_.repair.TestDatabases();
  for (schema::Kind kind : handled) {
    // The status string is indexed by mask position, and '0' means the database passed; any other
    // character leads to one more open to tell a hold by another program from a failure.
    if (status.at(schema::Position(kind)) == '0') continue;
    const char* label = schema::FactsOf(kind).label;
    const bool inUse =
        TestOpen(f.engine(), f.DataPath(label), nullptr) == Opened::InUse;
    Fail(NotOpenedLine(label, inUse));
  }
  // Any failure during the run, whether conversion, repair or test, gives one restore-from-backup
  // line in place of all the success lines.
  if (conversionFailed_) {
    Step([&] {
      f.AutoLog(
          "A database has not converted correctly it is better to restore "
          "from backup than to continue");
    });
  } else {
    for (schema::Kind kind : handled) {
      Step([&] {
        f.AutoLog(std::string(schema::FactsOf(kind).label) +
                  " repaired successfully");
      });
    }
  }
}

}  // namespace glf::convert
