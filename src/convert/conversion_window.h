// What the two conversion windows (frmMakeCopy32, frmMakeCopy16) share: the
// form state the front ends render (caption, place, Go, Exit, the status
// panel), CenterForm, FileCleanUp, Exit, and the steps of a run that are the
// same in both: one database converted through a work file and the swap, and
// the repairs that follow the conversion.
//
// A window is a modal window of the core (shell::ModalWindow): the launcher
// shows it through the Ui; the window front end renders `state` and calls
// the *_Click handlers; the console and the test Ui call RunUnattended,
// which presses Go. Every handler runs under the main window's handler
// boundary, so nothing it raises reaches the front end.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/database_swap.h"
#include "convert/record_copier.h"
#include "schema/schema.h"
#include "shell/form_state.h"
#include "shell/main_form.h"

namespace glf::convert {

class ConvertCommands;

// The four databases in the order of conversion (the repair mask's order).
inline constexpr std::array<schema::Kind, 4> kConversionOrder = {
    schema::Kind::Gearloft, schema::Kind::MgmtData, schema::Kind::ShopData,
    schema::Kind::WOrders};
// The "n" of a database's work files: 1 to 4, its place in the repair mask
// plus one.
int WorkNumber(schema::Kind kind);
// "DBF<n>_32.mdb" / "DBF<n>_16.mdb".
std::string WorkFile(int n, int bits);

// The form state of a conversion window. Places and sizes are in twips.
struct ConversionWindowState {
  std::string Caption;
  bool Visible = true;
  int Left = 0;
  int Top = 0;
  int Width = 4935;  // the client area
  int Height = 1740;
  shell::Button cmdGo{"&Go"};
  shell::Button cmdExit{"E&xit"};
  shell::Panel status{"", 4695, true, 0};  // Pan32 / Pan16
};

// One database (or archive) to convert: its file, where its rows come from,
// the work file, how the work file is made and how the rows are copied.
struct ConversionItem {
  std::string label;     // the file name the logs use ("Gearloft.mdb")
  std::string database;  // its file name in the data folder
  std::string source;    // the path its rows are read from (usually its own)
  std::string work;      // the work file's name ("DBF1_32.mdb")
  // The database it is, whose digit of the data-format code its swap sets;
  // none for an archive.
  std::optional<schema::Kind> kind;
  // Makes the work file; raises on failure.
  std::function<void()> build;
  // Copies the rows of `source` into the work file. Returns false when the
  // copy did not complete (nothing may replace the database); may end the
  // program (the 32-bit copier's abort).
  std::function<bool()> copy;
};

class ConversionWindow : public shell::ModalWindow {
 public:
  ConversionWindow(ConvertCommands& commands, std::string caption);

  std::string Caption() const override { return state.Caption; }
  const std::string& StatusText() const override {
    return state.status.Caption;
  }
  void RunUnattended() override;

  // Handlers the window front end calls (each under the handler boundary).
  void cmdGo_Click();
  void cmdExit_Click();

  // Centres the window over the main window, 50 twips right of and below
  // the exact centre.
  void CenterForm();
  // Deletes every "DBF*.*" file of the data folder (a link under such a
  // name is removed as a name, never followed); on the first failure shows
  // "There has been an file access error you may continue without error."
  // and stops.
  void FileCleanUp();
  // The same without the message, at the start of a run that owns the
  // names: what a killed run or anyone else left there goes first.
  void RemoveWorkNames();

  // True once Go started a run (the launcher records the format only then).
  bool GoPressed() const { return goPressed_; }
  bool ConversionFailed() const { return conversionFailed_; }
  // The data-format code the run leaves, one digit per database; "" when
  // the run records nothing (an archive run, or no Go).
  std::string RecordedCode() const { return recordDigits_ ? digits_ : ""; }
  // The digit of the format this window converts to ('1' or '0').
  virtual char TargetDigit() const = 0;

  ConversionWindowState state;

 protected:
  // The run Go starts (Go is already disabled).
  virtual void Go() = 0;

  shell::MainForm& form();
  // Blanks the status panel, turns the message loop, shows `text`.
  void ShowStatus(const std::string& text);
  void Hide();
  void Close();
  // Runs a handler's body under the main window's boundary.
  void Handle(const std::function<void()>& body);

  // The error handling of a run: `onError` runs for each failed step
  // (message box, log line) and the run's failure flag is set.
  bool Step(const std::function<void()>& body);
  void Fail(const std::string& logLine);
  std::function<void(const std::string& error)> onError;

  // Converts one item: work file, copy, swap (see database_swap.h). Logs
  // what the copy could not carry over and why a database stayed as it was.
  // Returns true when the work file took the database's name.
  bool ConvertItem(const ConversionItem& item, char targetDigit);
  // The copy of one item through a conversion copier (both windows):
  // opens the old file exclusively and the work file shared, copies the
  // listed tables with the status text per table and a turn of the message
  // loop per row, logs the report. `prepare` runs on the open work file
  // first (the 32-bit copier's sample-row clearing); with `abortOnOpen` a
  // file that cannot be opened ends the program through Abort, else the
  // item fails with a log line.
  struct CopyRun {
    std::string source, target;  // paths
    std::vector<std::string> tables;
    std::string statusFormat;  // " table to 32 bit ... "
    bool abortOnOpen = false;
    std::function<void()> prepare;
  };
  bool CopyRecords(const CopyRun& run, const std::string& label);

  // The load handlers' backup check: the warning, then `question` (Yes and
  // No, title "Warning"); No closes the window, says to make a backup and
  // ends the program.
  void AskForBackup(const std::string& question);

  // The end of the conversion of the databases: "File Clean Up." and
  // FileCleanUp, "Data conversion complete.", the window hidden, the two
  // messages.
  void CleanUpAndAnnounce();
  // The repairs that follow: RepairConverted, then the panel hidden and
  // the window closed.
  void RepairDatabases(const std::vector<schema::Kind>& handled);
  // The automatic panel, the repair command on each database of `handled`,
  // each tested as the automatic run tests them (one that does not open
  // gets its line, which says when another program holds it), then their
  // success lines or the failure line.
  void RepairConverted(const std::vector<schema::Kind>& handled);
  // The repair of one converted archive: the automatic panel (7455 twips),
  // the repair command on it as an Other database (`other` goes into
  // txtOther), a test that it opens and yields its orders, then its success
  // line, or its failure line when this or an earlier step of the run
  // failed. Returns false when its repair or its test failed.
  bool RepairArchive(const std::string& name, const std::string& other);

  // The copier's abort: `message` (the critical message box) also goes to
  // the activity log after `label`; the data-format record is written as
  // the databases stand (database runs); the message box; then every
  // database and archive this run already gave its new file is repaired and
  // tested (a database another program holds is reported in use by the
  // repair command, not repaired), and the program ends with status 1.
  [[noreturn]] void Abort(const std::string& label, const std::string& message);
  // Writes the data-format record of the databases as they stand before
  // the copier's abort ends the program (database runs only).
  void RecordOnAbort();

  // The automatic panel `width` twips wide, visible, with "Checking
  // databases ..." in its status list, then a pause of one second.
  void ShowAutoPanel(int width);
  // Logs "Beginning repair of <label> ...", selects the option (and for an
  // archive puts `other` into txtOther) and runs the repair command.
  // Returns false when the repair command left the file unrepaired.
  struct RepairItem {
    std::string label;        // "Gearloft.mdb", an archive's name
    shell::ControlId option;  // the option selected (optOther for archives)
    std::string other;        // txtOther for an archive
  };
  bool Repair(const RepairItem& item);

  // Go without the conversion lock (another run holds it, or the folder
  // cannot be written): the message box, a log line with `reason`, the run
  // failed, nothing recorded, the window closed.
  void RefuseRun(const std::string& reason);

  ConvertCommands& commands_;
  // The user tables of the file being built, in their order: the 16-bit
  // builder's tables whose definition had begun, or the 32-bit template's
  // tables; the copier copies these.
  std::vector<std::string> tableNames_;
  // The data folder's conversion lock, held while Go runs.
  platform::DatabaseLock namesLock_;
  // The database of the item being converted, held exclusively from before
  // its records are read until its swap is done: a write by another
  // workstation meanwhile would land only in the file that becomes the
  // time-stamped copy.
  platform::DatabaseLock sourceLock_;
  // The data folder's "DBF*.*" names: normal files and links.
  std::vector<std::string> WorkNames();
  bool goPressed_ = false;
  bool conversionFailed_ = false;
  // The format of each database as the run leaves it ("1" 32-bit, "0"
  // 16-bit, mask order), and whether this run records it.
  std::string digits_;
  bool recordDigits_ = false;
  // What this run's swaps gave a new file, in order: the databases, and the
  // archives with the path their repair is given.
  std::vector<schema::Kind> databasesIn_;
  std::vector<std::pair<std::string, std::string>> archivesIn_;
};

// The scratch file a damaged old database is salvaged into for the copy
// (a "DBF*" name, so the clean-up removes what a killed run left).
inline constexpr const char* kSalvageScratch = "DBF0_SV.mdb";

}  // namespace glf::convert
