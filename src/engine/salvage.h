// Salvage of a damaged database file: every row that can still be read is
// copied into a fresh file of the same format and catalog, which then takes
// the damaged file's place. The damaged file is only ever read.
#pragma once

#include <string>

#include "engine/engine.h"
#include "platform/filesystem.h"

namespace glf::engine {

// Rebuilds the database file `path` from what its pages still hold. Needs the
// file free of every connection.
//
// What comes back: every row of every table found on a page that is not on
// the free list (rows of deleted pages stay deleted), reached from its
// table's root or found on a page whose records fit the table; rows keep
// their rowids. The catalog (MSys tables), the tables and the indexes are
// recreated from the recovered schema texts, else from the catalog.
//
// Counts per table in the report:
//   Saved    rows inserted into the new file;
//   SetAside rows that break a field's type or size, a NOT NULL, a unique or
//            primary index: their values go, as tab-separated text, into the
//            table MSysSalvaged(TableName, Page, Data) of the new file;
//   Lost     rows known to have existed that did not come back. With an
//            index that lists every live row of the table (its text has no
//            WHERE clause, it reads whole and names every row of the table's
//            own tree; a partial index never counts), the rowids it names
//            that no readable page holds. Without one, each cell of the
//            table's pages that could not be read: a record that cannot be
//            decoded (bad record, broken overflow chain) and, on a leaf whose
//            header still reads but whose cell pointers do not, each cell
//            whose pointer leads nowhere or to a record that does not fit
//            the table.
//   LostUnknown  no such index, and pages of the table's tree destroyed
//            whole (zeroed, no header left): their rows are lost in a
//            number nobody can know; a note gives the pages' count and says
//            "an unknown number".
//
// Replacement: the new file is written as "<path>.salvage-tmp", checked and
// synced; the damaged original is kept beside the database (its name in
// the report's DamagedCopy); then the damaged file is renamed to
// "<path>.damaged-tmp", the new file renamed to `path`, the folder synced,
// and that aside name deleted.
// Should the process stop between the two renames, `path` is missing and
// "<path>.damaged-tmp" holds the untouched original: FinishInterruptedSalvage
// (also run first by every SalvageDatabase call) renames it back.
//
// Memory: a fixed budget, whatever the size of the file. SQLite's share:
// the new file's page cache of 4 MiB (its sorter, for each index built
// after the rows are in, as much again, or 250 pages where that is more),
// the temporary rowid tables' cache of 2 MiB, and the page store's cache
// of 1 MiB (salvage/store.h: each table's leaf pages and the groups of pages
// no root reaches): 11 MiB at most together (pages up to 16 KiB), then 2 MiB
// for the check of the new file once the others are closed, plus each
// connection's fixed needs (schema, statements). The salvage's own: one bit per
// page for the pages claimed and those of the free list, half a byte per page
// for page types, and buffers as large as one page or one record. Everything
// beyond goes to temporary files of SQLite's temporary folder (SQLITE_TMPDIR,
// TMPDIR, /var/tmp, /usr/tmp or /tmp) that are unlinked as they are created, so
// that none outlives the salvage, whatever ends it.
//
// Raises glf::Error, leaving the file untouched and no temporary file behind,
// when the file is missing, is not a database ("Unrecognized database format
// '<path>'."), holds nothing that can be recognised as a table, or the new
// file cannot be written.
// All file work goes through `fs`.
//
// Progress, when `progress` is given, is counted in pages, each weighed by
// what its step costs (salvage/state.h): the pages of the file as it is
// read through, its leaf pages as their rows are copied, the pages the
// building of the new file's indexes reads, and the pages of the new file
// as it is checked.
RepairReport SalvageDatabase(
    const std::string& path,
    platform::FileSystem& fs = platform::PosixFileSystem(),
    const platform::ProgressFn& progress = {});

// Undoes a replacement that was interrupted between its two renames: when
// `path` is missing and "<path>.damaged-tmp" exists, renames that back to
// `path` and deletes a leftover "<path>.salvage-tmp". Returns true when it
// restored the file. Raises glf::Error when the rename fails.
bool FinishInterruptedSalvage(
    const std::string& path,
    platform::FileSystem& fs = platform::PosixFileSystem());

}  // namespace glf::engine
