// Plain state of the main window's controls and of the run. The core reads
// and sets these as the window's controls; the window front end renders them
// after Ui::FormChanged and feeds user input back through MainForm's
// handlers. Nothing here does any work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schema/databases.h"

namespace glf::shell {

struct OptionButton {
  std::string Caption;
  bool Value = false;
  bool Visible = true;
  bool Enabled = true;
};

struct TextBox {
  std::string Text;
  bool Visible = true;
  bool Enabled = true;
};

struct Label {
  std::string Caption;
  bool Visible = true;
};

struct Button {
  std::string Caption;
  bool Visible = true;
  bool Enabled = true;
};

// A list box or a drop-down list. ListIndex is -1 when nothing is selected.
struct ListControl {
  std::vector<std::string> Items;
  int ListIndex = -1;
  bool Visible = true;
  bool Enabled = true;

  // Adds `item` at `index` (at the end when index < 0). The selection keeps
  // pointing at the same entry.
  void AddItem(const std::string& item, int index = -1);
  void Clear() {
    Items.clear();
    ListIndex = -1;
  }
  int ListCount() const { return static_cast<int>(Items.size()); }
  // The selected entry's text, "" when nothing is selected.
  std::string Text() const;
};

// A 3-D panel: caption, width in twips, visibility and (for the progress
// panel) a fill percentage from 0 to 100.
struct Panel {
  std::string Caption;
  int Width = 0;
  bool Visible = true;
  int FloodPercent = 0;
};

// The controls of frmMain that the core reads and sets, with their state when
// the window opens.
struct MainFormState {
  std::string Caption = "Quarlend Database Management";
  // The window's place and size in twips (the front end keeps Left and Top
  // current); the conversion windows centre themselves over it.
  int Left = 0;
  int Top = 0;
  int Width = 7935;
  int Height = 6105;

  // The database choice: one option group, exactly one selected.
  // The four databases' options are captioned with their tags.
  OptionButton optGearloft{schema::FactsOf(schema::Kind::Gearloft).tag, true};
  OptionButton optShopData{schema::FactsOf(schema::Kind::ShopData).tag};
  OptionButton optMgmtData{schema::FactsOf(schema::Kind::MgmtData).tag};
  OptionButton optWOrders{schema::FactsOf(schema::Kind::WOrders).tag};
  OptionButton optOther{"Other Database"};
  TextBox txtOther{"", false};

  Label Label8[2] = {{"", true}, {"", true}};  // version text, both panels
  Label Label7{"Data Conversion:"};
  ListControl List1{{}, -1, true, false};  // conversion choice, disabled

  Button cmdRepair{"&Repair and Compact"};
  Button cmdMileage{"&Update database structure for 7-digit mileage", false};
  Button cmdSource{"&Update database structure for Marketing Sources", false};
  Button cmdClose{"&Close"};
  Button cmdConvert{"Con&vert Databases", false};
  Button cmdCompact{"C&ompact Database", false, false};
  Panel panProgress{"", 0, false, 0};        // archive pass progress
  ListControl lstArcs{{}, -1, false, true};  // archive names, never shown

  Panel panMessage{"", 7400, true, 0};  // the prompt

  // The automatic panel: hidden and 74 twips wide until shown (7575 wide).
  Panel panAuto{"", 74, false, 0};
  Label Label5{
      "This Database Repair Utility is repairing your databases as "
      "necessary.  As a reminder, be sure to always backup your databases "
      "EVERY DAY since that is the best method for protecting your valuable "
      "data.  We recommend using several USB flash drives and rotating "
      "backups between home and work locations to insure there is always "
      "several good backups available."};
  Label Label6{"Status Messages:"};
  Button Command1{"E&xit", true, false};  // enabled when the run fails
  ListControl lstAuto;                    // status lines
};

// The run state: what the whole run shares, fixed at start-up, plus the
// change ledger's numbering, which lasts for the run of the utility. What one
// command area keeps lives in that area's object (the repair run's state in
// repair::RepairCommands and repair::RepairRun, the conversion's in
// convert::ConvertCommands and its windows).
struct RunState {
  std::string VersionText;  // "7.04"
  // The command line as the process received it (argument text, no program
  // path). HasSwitch and the command-line tests read it.
  std::string CommandLine;
  std::string ShortName = "Gearloft";             // or "RivetGH"
  std::string DisplayName = "Quarlend Gearloft";  // or "RIVET Garage Hub"
  std::string DataFolder;                         // ends in '/'
  std::string WorkingFolder;  // the process's working folder, ends in '/'
  std::string LineBreak = "\r\n";
  bool FirstPaint = false;  // set at the very start of the first paint

  // The data-format code text ("0000", "1111", "0101", "" ...).
  std::string FormatCode;
  float DataVersion = 0;  // DATAVERSION of the settings file, 0 if unread

  // The change ledger's run: the identifier of this run of the utility in
  // the ledger (made when the first line is), and the last change and
  // group numbers it gave (corrections/ledger.h).
  std::string LedgerRun;
  std::int64_t LedgerChange = 0;
  std::int64_t LedgerGroup = 0;
};

}  // namespace glf::shell
