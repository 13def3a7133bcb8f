// "Database from Jet": the 32-bit conversion run for a shop whose databases
// and archives are genuine Jet files of the older engine. It runs exactly as
// the 32-bit conversion (frmMakeCopy32), with one step before each copy:
// a database (or "*.arc" archive) that is a genuine Jet file is first
// imported as it is into the scratch file "DBF<n>_JT.mdb" (jet/import.h,
// libmdb in a child process); the template of its kind is then filled from
// that scratch file by the record copier, the genuine file moves to its
// time-stamped name and the new file takes its name. A database that is
// already one of this engine is converted from its own file, as the 32-bit
// run does. Then every converted archive and every database is repaired;
// the launcher records "1111" when all four databases are converted.
//
// What the import could not read is logged per table (rows lost fail the
// run, values changed or left empty are information); a genuine file that
// cannot be imported at all (encrypted, password-protected, an ACE file,
// unreadable) stays as it was, with its reason logged.
#pragma once

#include <string>

#include "convert/make_copy32.h"

namespace glf::convert {

// The conversion list's entry for this run (after the other entries).
inline constexpr const char* kFromJet = "Database from Jet";

class FrmMakeCopyJet : public FrmMakeCopy32 {
 public:
  explicit FrmMakeCopyJet(ConvertCommands& commands);
  // Presses Go (there is no archive question: archives come with the run).
  void RunUnattended() override;

 protected:
  void Go() override;

 private:
  // The path to copy `file`'s rows from: the scratch file `scratch` the
  // genuine file was imported into, or the file itself when it is one of
  // this engine's. "" when the import failed (logged, run failed).
  std::string SourceOf(const std::string& label, const std::string& file,
                       const std::string& scratch);
};

}  // namespace glf::convert
