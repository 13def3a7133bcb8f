// The undo of corrections: puts back what the change ledger of a folder
// says a run (or everything since a time) changed, through the engine.
//
// The ledger's lines are read (the journal settled first), those selected
// and not already undone are taken save by save, newest first, and per
// database, while the database is held exclusively as a repair holds it:
//   update  the fields get their old values back; the row is the one of
//           the line's key that holds every new value of the save (a table
//           without a primary key: any one such row, exact duplicates
//           being interchangeable)
//   delete  the record is inserted again whole (AutoNumber values kept)
//   insert  (a record an undo put back) the record is deleted again
// Before a database is changed a copy of it is kept beside it ("<base>.UND",
// else "<base>.U00" to "<base>.U99"); its changes are one transaction, and
// each value put back is a line of the undo's own run in the ledger whose
// "undoes" column names the save it undid. A line whose undo is itself not
// undone is already undone and is skipped: a second undo of a run changes
// nothing.
//
// A save is a conflict, listed and never applied, when: its table, a field
// or the row is gone; a field no longer holds the line's new value; a
// deleted record's key exists again; the field's type or size changed since
// the line; an identifier filled (Customer.CustID, Payments.PayID) is now
// named by a row of another table of the shop's databases; a value cannot
// be read or stored; the table is one of the engine's own (MSys...); or
// it is a line of the earlier format with a "NULL" value. Every database is
// tried first: without `force` a conflict in any of them, or a database that
// cannot be used, leaves all of them unchanged; with it the other saves are
// applied.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/clock.h"
#include "platform/filesystem.h"

namespace glf::corrections {

struct UndoRequest {
  std::string folder;  // the ledger's folder, ending in '/'
  // What to undo: the lines of one run, or every line from a time on
  // ("yyyy-mm-dd[ hh:nn[:ss]][+hh:mm]", local time without an offset); one
  // of the two is needed. Earlier-format lines have no run.
  std::string run;
  std::string since;
  std::string database;  // only lines of this database (path or file name)
  std::string table;     // only lines of this table
  bool dryRun = false;   // say what would be done; change nothing
  bool force = false;    // apply what has no conflict
};

// Runs the undo, printing on `out` one line per conflict ("conflict <tab>
// database <tab> table <tab> key <tab> field <tab> why"), per copy kept
// ("kept <tab> database <tab> copy") and per database ("undone", or
// "unchanged" when stopped, or with --dry-run "would undo" <tab> database
// <tab> saves). Returns 0 when every
// selected save was undone (or there was nothing to do), 1 when a conflict
// kept something back without `force` or a database could not be used.
int RunUndo(const UndoRequest& request, platform::Clock& clock,
            std::ostream& out,
            platform::FileSystem& fs = platform::PosixFileSystem());

// The lines of the ledger of `folder` as a person reads them (run, time,
// database, table, key, field, old -> new), with the filters of `request`
// (its run or since may be empty: every line). The journal is settled
// first. Returns the number of lines shown.
int ShowLedger(const UndoRequest& request, std::ostream& out,
               platform::FileSystem& fs = platform::PosixFileSystem());

}  // namespace glf::corrections
