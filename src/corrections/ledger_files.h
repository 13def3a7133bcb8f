// The files of the change ledger in one folder, all through one FileSystem
// and never through a symbolic link:
//
//   repair-changes.log          the ledger (ledger_format.h)
//   repair-changes.001.log ...  earlier parts: when an append would take the
//                               ledger past rotateBytes (8 MiB), or the
//                               ledger is of the earlier format (without
//                               the header), the ledger is renamed to the
//                               next free number first
//   repair-changes.pending      the journal of groups not yet in the ledger
//   repair-changes.log.ldb      the lock every writer holds (several
//                               workstations share one ledger)
//
// A group of lines reaches the ledger in three steps (corrections/ledger.h
// says who takes them): Journal() writes the group to the journal and syncs
// it; the caller commits the group's changes together with the group's mark
// in the database (engine::Database::MarkLedgerGroup); Move() appends the
// lines to the ledger, syncs it and settles the journal entry (Drop() when
// the commit failed). Two syncs per group. A run killed, or a power loss,
// between the steps leaves the group in the journal; Settle() later moves
// it into the ledger when its database holds the mark and drops it when
// not, so the ledger holds every committed change once and no change that
// was rolled back.
//
// The journal is text, lines ending in CR LF:
//   group <tab> <id> <tab> <database> <tab> <line count>
//   <the group's ledger lines>
//   end <tab> <id>
//   moved <tab> <id>     or     dropped <tab> <id>
// A group without its end line (cut short by a power loss) was never
// committed. The journal is emptied when every group in it is settled.
//
// Every call raises glf::Error when a file cannot be written or the lock
// cannot be had within lockWaitSeconds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/filesystem.h"

namespace glf::corrections {

inline constexpr const char* kJournalName = "repair-changes.pending";

// What Settle did.
struct SettleReport {
  int moved = 0;    // groups moved into the ledger
  int dropped = 0;  // groups whose changes were never committed
  int pending = 0;  // groups left: their database busy or unreadable
  std::vector<std::string> notes;  // why each group was left
};

class LedgerFiles {
 public:
  static constexpr std::uint64_t kRotateBytes = 8u << 20;

  // `folder` ends in '/'.
  LedgerFiles(platform::FileSystem& fs, std::string folder);

  const std::string& folder() const { return folder_; }
  std::string LedgerPath() const { return folder_ + "repair-changes.log"; }
  std::string JournalPath() const { return folder_ + kJournalName; }

  // Writes the group `id` of `database` (relative to the folder) with its
  // complete lines (each ending in CR LF) to the journal, synced.
  void Journal(const std::string& id, const std::string& database,
               const std::string& lines);
  // Appends the group's lines to the ledger (synced) and settles its entry.
  void Move(const std::string& id, const std::string& lines);
  // Settles the entry of a group that was not committed.
  void Drop(const std::string& id);
  // Appends complete lines to the ledger, synced, without the journal.
  void Append(const std::string& lines);

  // Settles the journal's open groups through `engine`: those of each
  // database of the folder (named in the journal by a bare name) it can
  // hold exclusively at once and open; with `only` (a path the caller
  // chose) those of that database alone, wherever it is. A database
  // elsewhere is never opened on the journal's word alone. A database it
  // settles loses its marks (they are only needed until then). Lines the ledger
  // already holds (a run stopped after its move, before the entry was settled)
  // are not written twice.
  SettleReport Settle(engine::DBEngine& engine, const std::string& only = "");

  // The ledger's files, oldest first: the numbered parts, then the ledger.
  std::vector<std::string> Files();
  // The lines of all files in that order (without CR LF; headers and
  // empty lines left out), one by one or all at once.
  void ForEachLine(const std::function<void(const std::string&)>& visit);
  std::vector<std::string> ReadLines();

  std::uint64_t rotateBytes = kRotateBytes;
  double lockWaitSeconds = 30;

 private:
  struct Group {
    std::string id, database, lines;
    bool complete = false, settled = false;
  };
  class Lock;
  std::vector<Group> ReadJournal();
  // Under the lock: notes each (id, "moved" | "dropped") in the journal,
  // or empties it when no group in it is left open.
  void SettleEntries(
      const std::vector<std::pair<std::string, const char*>>& entries);
  void AppendLocked(const std::string& lines, const Lock& lock);

  platform::FileSystem& fs_;
  std::string folder_;
};

}  // namespace glf::corrections
