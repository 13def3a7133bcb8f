// frmMakeCopy32, "Convert to 32 bit database": converts the four databases
// (in structure-update mode only the customer and work-orders databases) to
// the 32-bit format from the shipped templates, or, in archive mode, every
// "*.arc" file of the data folder; then repairs and compacts each converted
// file through the main window's repair command.
//
// Per database: the template copied to the work file "DBF<n>_32.mdb"
// (CopyTemplate), its sample rows deleted and every record copied in
// (CopyRecords, ClearNewDatabaseOfSampleData), the old file moved to its
// time-stamped name and the work file given its name (database_swap.h).
// Then "DBF*.*" is cleaned up, the automatic panel shown, every converted
// database repaired, tested as the automatic run tests them, and the outcome
// logged: each database's success line, or the one failure line when any
// step failed.
#pragma once

#include <string>

#include "convert/conversion_window.h"

namespace glf::convert {

class FrmMakeCopy32 : public ConversionWindow {
 public:
  explicit FrmMakeCopy32(ConvertCommands& commands);

  // The load handler: the update's title as the caption, CenterForm, the backup
  // warning and question (No ends the program), the Go hint.
  void Load() override;
  // Clicks the status panel first when archives are asked for, then Go.
  void RunUnattended() override;
  char TargetDigit() const override { return '1'; }

  // The status panel Pan32 clicked: asks whether to convert all archive
  // files; Yes switches the window into archive mode.
  void Pan32_Click();
  bool ArchiveMode() const { return archiveMode_; }
  // True when the update's title names a structure update: gearloft and
  // w_orders only.
  bool StructureUpdate() const;

  // The first step of a database conversion: the format code emptied, the
  // failure flag cleared, each database's present format noted, file errors
  // shown and logged from here on.
  void BeginDatabaseRun();
  // The per-database step of the database conversion (status text, work
  // file from the template, copy, swap) for the database `kind` with its
  // rows read from `sourcePath` (normally the database's own file; any
  // database of the engine, such as one imported from another format).
  // Returns true when the new file took the database's name. Call it after
  // BeginDatabaseRun.
  bool ConvertDatabase(schema::Kind kind, const std::string& sourcePath);

  // The template module's routine: copies the template of `kind` to
  // `workPath` (replacing a file of that name) and lists its tables other
  // than "MSys*" in tableNames_.
  // Raises glf::Error.
  void CopyTemplate(schema::Kind kind, const std::string& workPath);
  // Deletes the rows of every table tableNames_ lists in
  // the database at `target`, one by one. Raises glf::Error.
  void ClearNewDatabaseOfSampleData(const std::string& target);
  // The 32-bit copier: opens both files (an error ends the program with the
  // abort message), clears the sample rows, copies the listed tables.
  // Returns false when the copy did not complete.
  bool CopyRecords(const std::string& source, const std::string& target,
                   const std::string& label);
  // The archive conversion (Go in archive mode).
  void ConvertArcs();
  // One archive of the data folder, `name`, read from `source` (the archive
  // itself or its import from the older engine) into the work-orders
  // template and swapped in (ConvertItem). True when it went in.
  bool ConvertArchive(const std::string& name, const std::string& source);
  // Each archive of `names` repaired and tested after its repair
  // (RepairArchive). The repair command takes a bare name from the working
  // folder: where that is not the data folder (or the name has blanks the
  // command would trim) it is given the archive's path in the data folder.
  void RepairArchives(const std::vector<std::string>& names);

  // The archive list (hidden).
  shell::ListControl List1{{}, -1, false, true};

 protected:
  void Go() override;

 private:
  void ConvertDatabases();
  void FileAccessError(const std::string& error);

  bool archiveMode_ = false;
};

}  // namespace glf::convert
