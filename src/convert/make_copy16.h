// frmMakeCopy16, "Convert to 16 bit database": converts the four databases
// to the 16-bit format, each into a work file "DBF<n>_16.mdb" that the
// schema builder creates empty, then repairs and compacts each of them
// through the main window's repair command.
//
// Per database: the builder makes the work file and lists the tables it
// began, the 16-bit copier copies every record (a file
// it cannot open is logged, not an abort), the old file moves to its
// time-stamped name and the work file takes its name. Then "DBF*.*" is
// cleaned up, cmdMileage hidden, the automatic panel shown, each database
// repaired and tested, and the outcome logged. Errors of the conversion
// steps show "There has been a file access error."; errors from the repairs
// on are logged; both make the run end with the failure line.
#pragma once

#include <string>

#include "convert/conversion_window.h"

namespace glf::convert {

class FrmMakeCopy16 : public ConversionWindow {
 public:
  explicit FrmMakeCopy16(ConvertCommands& commands);

  // The load handler: CenterForm, the backup warning and question (No ends
  // the program), the Go hint.
  void Load() override;
  char TargetDigit() const override { return '0'; }

  // The 16-bit copier: copies the tables the builder listed.
  // Returns false when the files could not be opened or the copy did not
  // complete.
  bool CopyRecords(const std::string& source, const std::string& target,
                   const std::string& label);

 protected:
  void Go() override;
};

}  // namespace glf::convert
