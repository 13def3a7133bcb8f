// The undo and the ledger's listing. Steps of the undo:
//   1. Settle the journal; read every line of the ledger's files and name
//      each save ("<run>/<change>"; an earlier-format save, which has
//      none, "<time>/<n>": the n-th save of that time stamp).
//   2. A line is undone when a later line undoes its save's field and is
//      not undone itself (newest first, so an undo of an undo counts).
//   3. Select the lines asked for that are not undone, and not an undo of
//      a save also selected; group them by save, newest save first, and by
//      database.
//   4. Per database, held exclusively: a trial in a transaction that is
//      rolled back finds the conflicts. A conflict anywhere (without
//      --force), a database that cannot be used, or a dry run stops here:
//      nothing is changed.
//   5. Per database, held exclusively: a copy is kept and the saves are
//      applied in one transaction whose group of lines goes through the
//      journal like a correction's (journal, mark, commit, folder sync,
//      move).
#include "corrections/undo.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

#include "corrections/common.h"
#include "corrections/ledger_files.h"
#include "corrections/ledger_format.h"
#include "corrections/undo_apply.h"
#include "engine/value_text.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "platform/names.h"
#include "schema/databases.h"

namespace glf::corrections {

namespace {

using undo::Save;

struct Entries {
  std::vector<LedgerLine> lines;
  std::vector<std::string> saves;  // the save each line belongs to
  std::vector<bool> undone;
};

Entries Read(LedgerFiles& files) {
  Entries e;
  std::map<std::string, int> oldSaves;  // per time stamp
  for (const std::string& text : files.ReadLines()) {
    LedgerLine l;
    if (!ParseLedgerLine(text, &l)) continue;
    std::string id;
    if (!l.oldFormat) {
      id = l.SaveId();
    } else {
      // The fields of one earlier-format save follow each other with the
      // same time, database, table and key.
      const bool same = !e.lines.empty() && e.lines.back().oldFormat &&
                        l.action == LedgerAction::Update &&
                        e.lines.back().action == LedgerAction::Update &&
                        e.lines.back().time == l.time &&
                        e.lines.back().database == l.database &&
                        e.lines.back().table == l.table &&
                        e.lines.back().key == l.key;
      id = same ? e.saves.back()
                : l.time + "/" + std::to_string(++oldSaves[l.time]);
    }
    e.lines.push_back(std::move(l));
    e.saves.push_back(std::move(id));
  }
  // Newest first: a line is undone by a later undo line that is not.
  e.undone.assign(e.lines.size(), false);
  std::map<std::string, int> undoing;  // "<save>\n<field>" -> live undos
  for (std::size_t i = e.lines.size(); i-- > 0;) {
    const LedgerLine& l = e.lines[i];
    e.undone[i] =
        undoing.count(e.saves[i] + "\n" + platform::FoldName(l.field)) > 0;
    if (!l.undoes.empty() && !e.undone[i])
      ++undoing[l.undoes + "\n" + platform::FoldName(l.field)];
  }
  return e;
}

bool Selected(const UndoRequest& r, const LedgerLine& l, bool haveSince,
              std::int64_t since) {
  if (!r.run.empty() && l.run != r.run) return false;
  if (haveSince) {
    std::int64_t at = 0;
    if (!LedgerTimeToUtc(l.time, &at) || at < since) return false;
  }
  if (!r.database.empty() && !platform::NamesEqual(l.database, r.database) &&
      !platform::NamesEqual(platform::FileNameOf(l.database), r.database))
    return false;
  if (!r.table.empty() && !platform::NamesEqual(l.table, r.table)) return false;
  return true;
}

// "<base>.UND", else "<base>.U00" to "<base>.U99", beside the database.
std::string KeepCopy(platform::FileSystem& fs, const std::string& path) {
  const std::string folder = platform::FolderOf(path);
  std::string base = platform::FileNameOf(path);
  const auto dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  std::vector<std::string> names{folder + base + ".UND"};
  for (int i = 0; i < 100; ++i)
    names.push_back(folder + base + ".U" + char('0' + i / 10) +
                    char('0' + i % 10));
  for (const std::string& name : names) {
    if (platform::StatusOf(fs, name).exists()) continue;
    platform::CopyFile(fs, path, name);
    return name;
  }
  throw glf::Error("No copy of '" + path + "' can be kept: the names " +
                   names.front() + " to " + names.back() + " are all taken.");
}

class Undoer {
 public:
  Undoer(const UndoRequest& r, platform::Clock& clock, std::ostream& out,
         platform::FileSystem& fs)
      : r_(r),
        clock_(clock),
        out_(out),
        fs_(fs),
        files_(fs, r.folder),
        engine_(fs),
        run_(NewLedgerRun(clock.Now())) {
    for (const schema::DatabaseFacts& info : schema::Databases())
      if (platform::FileExists(fs_, r.folder + info.file))
        shop_.push_back(r.folder + info.file);
  }

  int Run(const std::vector<Save>& saves) {
    // By database, in the order of their newest save.
    std::vector<std::pair<std::string, std::vector<const Save*>>> byDb;
    for (const Save& s : saves) {
      const std::string path = PathInFolder(r_.folder, s.lines[0].database);
      auto it = std::find_if(byDb.begin(), byDb.end(), [&](const auto& d) {
        return platform::NamesEqual(d.first, path);
      });
      if (it == byDb.end()) {
        byDb.push_back({path, {}});
        it = byDb.end() - 1;
      }
      it->second.push_back(&s);
    }
    // Every database is tried first: a conflict anywhere (without --force)
    // or a database that cannot be used leaves every database unchanged,
    // since the saves of one repair span the databases (an identifier
    // drawn in one is copied into the others).
    int status = 0;
    std::size_t conflicts = 0;
    std::vector<Trial> trials;
    for (const auto& [path, list] : byDb) {
      trials.push_back(Try(path, list[0]->lines[0].database, list));
      status |= trials.back().failed ? 1 : 0;
      conflicts += trials.back().conflicts;
    }
    const bool stopped = status != 0 || (conflicts > 0 && !r_.force);
    if (r_.dryRun || stopped) {
      for (std::size_t i = 0; i < byDb.size(); ++i) {
        const std::string& column = byDb[i].second[0]->lines[0].database;
        if (r_.dryRun)
          out_ << "would undo\t" << column << "\t"
               << (stopped ? 0 : trials[i].applicable) << "\n";
        else if (!trials[i].failed)
          out_ << "unchanged\t" << column << "\t" << trials[i].conflicts
               << " conflicts\n";
      }
      return stopped ? 1 : 0;
    }
    for (std::size_t i = 0; i < byDb.size(); ++i)
      if (trials[i].applicable > 0)
        status |= Commit(byDb[i].first, byDb[i].second[0]->lines[0].database,
                         byDb[i].second);
    return status;
  }

 private:
  struct Trial {
    bool failed = false;
    std::size_t conflicts = 0, applicable = 0;
  };

  // Tries `saves` of the database at `path` (its ledger column `column`)
  // in a transaction that is rolled back, printing each conflict.
  Trial Try(const std::string& path, const std::string& column,
            const std::vector<const Save*>& saves) {
    Trial t;
    std::vector<std::string> conflicts;
    try {
      platform::DatabaseLock held(fs_, path,
                                  platform::DatabaseLock::Mode::Exclusive);
      auto db = engine_.OpenDatabase(path, held);
      std::string unused;
      Apply(*db, column, saves, &conflicts, &unused, false);
      db->Close();
    } catch (const glf::Error& e) {
      out_ << "failed\t" << column << "\t" << e.Description() << "\n";
      t.failed = true;
      return t;
    }
    for (const std::string& c : conflicts) out_ << "conflict\t" << c << "\n";
    t.conflicts = conflicts.size();
    t.applicable = saves.size() - conflicts.size();
    return t;
  }

  // Undoes `saves` of the database at `path`, held exclusively, after
  // keeping a copy; returns the exit status.
  int Commit(const std::string& path, const std::string& column,
             const std::vector<const Save*>& saves) {
    platform::DatabaseLock held;
    std::shared_ptr<engine::Database> db;
    std::vector<std::string> conflicts;
    std::string id, lines;
    bool journalled = false;
    try {
      held = platform::DatabaseLock(fs_, path,
                                    platform::DatabaseLock::Mode::Exclusive);
      out_ << "kept\t" << column << "\t" << KeepCopy(fs_, path) << "\n";
      db = engine_.OpenDatabase(path, held);
      Apply(*db, column, saves, &conflicts, &lines, true);
      if (!conflicts.empty() && !r_.force) {
        // Changed between the trial and now: nothing of it is applied.
        engine_.Rollback();
        for (const std::string& c : conflicts)
          out_ << "conflict\t" << c << "\n";
        out_ << "unchanged\t" << column << "\t" << conflicts.size()
             << " conflicts\n";
        return 1;
      }
      id = run_ + ":" + std::to_string(++group_);
      files_.Journal(id, column, lines);
      journalled = true;
      db->MarkLedgerGroup(id);
      engine_.CommitTrans();
    } catch (const glf::Error& e) {
      // Nothing of it is committed.
      try {
        if (engine_.InTransaction()) engine_.Rollback();
        if (journalled) files_.Drop(id);
      } catch (const glf::Error&) {
        // The group stays open in the journal: never committed, the next
        // settling drops it.
      }
      out_ << "failed\t" << column << "\t" << e.Description() << "\n";
      return 1;
    }
    const std::size_t applied = saves.size() - conflicts.size();
    try {
      // Durable before its lines claim it (see corrections/ledger.h).
      fs_.SyncFolder(platform::FolderOf(platform::ResolvePath(fs_, path)));
      files_.Move(id, lines);
    } catch (const glf::Error& e) {
      out_ << "undone\t" << column << "\t" << applied << "\n"
           << "failed\t" << column
           << "\tthe changes are made; their ledger lines wait in the "
              "journal for the next settling: "
           << e.Description() << "\n";
      return 1;
    }
    out_ << "undone\t" << column << "\t" << applied << "\n";
    return 0;
  }

  // Applies the saves in a transaction left open when `keep`, rolled back
  // otherwise; the conflicts and the undo's lines come back.
  void Apply(engine::Database& db, const std::string& column,
             const std::vector<const Save*>& saves,
             std::vector<std::string>* conflicts, std::string* lines,
             bool keep) {
    engine_.BeginTrans();
    try {
      undo::Applier applier(db, shop_, engine_);
      for (const Save* s : saves) {
        undo::Stamp stamp{LedgerStamp(clock_.ZonedNow()), run_, change_ + 1};
        const undo::Outcome o = applier.Apply(*s, stamp);
        if (!o.applied) {
          const LedgerLine& l = s->lines[0];
          conflicts->push_back(column + "\t" + l.table + "\t" +
                               FormatPairs(l.key) + "\t" + o.field + "\t" +
                               engine::EscapeExact(o.conflict));
          continue;
        }
        if (keep) ++change_;
        *lines += o.lines;
      }
    } catch (...) {
      engine_.Rollback();
      throw;
    }
    if (!keep) engine_.Rollback();
  }

  const UndoRequest& r_;
  platform::Clock& clock_;
  std::ostream& out_;
  platform::FileSystem& fs_;
  LedgerFiles files_;
  engine::DBEngine engine_;
  std::string run_;
  std::vector<std::string> shop_;
  std::int64_t change_ = 0;
  int group_ = 0;
};

// Settles the journal, saying what stays pending.
Entries Settled(const UndoRequest& r, platform::FileSystem& fs,
                std::ostream& out) {
  LedgerFiles files(fs, r.folder);
  engine::DBEngine engine(fs);
  const SettleReport report = files.Settle(engine);
  for (const std::string& note : report.notes)
    out << "pending\t" << note << "\n";
  return Read(files);
}

bool SinceOf(const UndoRequest& r, std::int64_t* since) {
  if (r.since.empty()) return false;
  if (!LedgerTimeToUtc(r.since, since))
    throw glf::Error("The time '" + r.since +
                     "' is not of the form yyyy-mm-dd[ hh:nn[:ss]][+hh:mm].");
  return true;
}

}  // namespace

int RunUndo(const UndoRequest& request, platform::Clock& clock,
            std::ostream& out, platform::FileSystem& fs) {
  if (request.run.empty() && request.since.empty())
    throw glf::Error("An undo needs a run or a time to start from.");
  std::int64_t since = 0;
  const bool haveSince = SinceOf(request, &since);
  const Entries e = Settled(request, fs, out);
  // An undo's line whose save is selected too cancels out with it: what
  // was there before both is already there (so undoing "everything since"
  // twice changes nothing the second time).
  std::set<std::string> selected;
  for (std::size_t i = 0; i < e.lines.size(); ++i)
    if (Selected(request, e.lines[i], haveSince, since))
      selected.insert(e.saves[i]);
  std::vector<Save> saves;
  for (std::size_t i = 0; i < e.lines.size(); ++i) {
    if (e.undone[i] || !Selected(request, e.lines[i], haveSince, since) ||
        selected.count(e.lines[i].undoes))
      continue;
    if (saves.empty() || saves.back().id != e.saves[i])
      saves.push_back({e.saves[i], {}});
    saves.back().lines.push_back(e.lines[i]);
  }
  std::reverse(saves.begin(), saves.end());  // newest first
  if (saves.empty()) {
    out << "nothing to undo\n";
    return 0;
  }
  return Undoer(request, clock, out, fs).Run(saves);
}

int ShowLedger(const UndoRequest& request, std::ostream& out,
               platform::FileSystem& fs) {
  std::int64_t since = 0;
  const bool haveSince = SinceOf(request, &since);
  const Entries e = Settled(request, fs, out);
  out << "run\ttime\tdatabase\ttable\trecord\tfield\tchange\n";
  int shown = 0;
  for (std::size_t i = 0; i < e.lines.size(); ++i) {
    const LedgerLine& l = e.lines[i];
    if (!Selected(request, l, haveSince, since)) continue;
    std::string change;
    switch (l.action) {
      case LedgerAction::Update:
        change = l.oldValue + " \xe2\x86\x92 " + l.newValue;
        break;
      case LedgerAction::Delete:
        change = l.oldValue + " \xe2\x86\x92 (record deleted)";
        break;
      case LedgerAction::Insert:
        change = "(record put back) \xe2\x86\x92 " + l.newValue;
        break;
    }
    if (!l.undoes.empty()) change += "  (undoes " + l.undoes + ")";
    if (e.undone[i]) change += "  (undone)";
    out << (l.run.empty() ? "-" : l.run) << "\t" << l.time << "\t"
        << engine::EscapeExact(l.database) << "\t"
        << engine::EscapeExact(l.table) << "\t" << FormatPairs(l.key) << "\t"
        << engine::EscapeExact(l.field) << "\t" << change << "\n";
    ++shown;
  }
  return shown;
}

}  // namespace glf::corrections
