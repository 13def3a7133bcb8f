// The ledger's files: the journal, the appends with their rotation, and
// the settling of groups a stopped run left in the journal. Steps of
// Settle, under the ledger's lock:
//   1. Read the journal; the open groups are the complete ones without a
//      "moved" or "dropped" line.
//   2. Per database of an open group (or only the one asked for): hold it
//      exclusively at once and open it, or leave its groups pending (a run
//      that has it open may still be committing). Its marks say which
//      groups were committed.
//   3. The committed groups' lines that the ledger does not hold yet are
//      appended (synced); then the database's marks are removed.
//   4. The journal notes each settled group, or is emptied when none is
//      left open.
#include "corrections/ledger_files.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "base/text.h"
#include "corrections/ledger_format.h"
#include "engine/value_text.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/lockfile.h"

namespace glf::corrections {

using platform::FileSystem;
using platform::Links;

namespace {

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The number of a part's name "repair-changes.<n>.log", -1 for other names.
long PartNumber(const std::string& name) {
  const std::string head = "repair-changes.", tail = ".log";
  if (name.size() <= head.size() + tail.size()) return -1;
  const std::string lower = base::AsciiLower(name);
  if (lower.compare(0, head.size(), head) != 0 ||
      lower.compare(lower.size() - tail.size(), tail.size(), tail) != 0)
    return -1;
  const std::string digits =
      lower.substr(head.size(), lower.size() - head.size() - tail.size());
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stol(digits);
}

}  // namespace

// The ledger's lock, waited for up to lockWaitSeconds.
class LedgerFiles::Lock {
 public:
  explicit Lock(LedgerFiles& files) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration<double>(files.lockWaitSeconds);
    for (;;) {
      try {
        lock_ = platform::DatabaseLock(files.fs_, files.LedgerPath(),
                                       platform::DatabaseLock::Mode::Exclusive);
        return;
      } catch (const glf::Error& e) {
        if (!platform::HeldByAnotherWorkstation(e) ||
            std::chrono::steady_clock::now() >= until)
          throw glf::Error(
              "The change ledger cannot be locked: " + e.Description(), e);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The lock itself: the ledger is renamed under it (rotation).
  const platform::DatabaseLock& held() const { return lock_; }

 private:
  platform::DatabaseLock lock_;
};

LedgerFiles::LedgerFiles(FileSystem& fs, std::string folder)
    : fs_(fs), folder_(std::move(folder)) {}

std::vector<LedgerFiles::Group> LedgerFiles::ReadJournal() {
  const std::string path = platform::ResolvePath(fs_, JournalPath());
  if (!fs_.Status(path, Links::Refuse).exists()) return {};
  std::vector<Group> groups;
  Group* open = nullptr;
  long left = 0;
  for (const std::string& line :
       TextLines(platform::ReadTextFile(fs_, path, Links::Refuse))) {
    if (open && left > 0) {
      open->lines += line + "\r\n";
      --left;
      continue;
    }
    const auto tab = line.find('\t');
    const std::string word = line.substr(0, tab);
    const std::string rest =
        tab == std::string::npos ? "" : line.substr(tab + 1);
    if (word == "group") {
      const auto t1 = rest.find('\t'), t2 = rest.rfind('\t');
      std::string database;
      if (t1 == std::string::npos || t2 == t1 ||
          !engine::UnescapeExact(rest.substr(t1 + 1, t2 - t1 - 1), &database)) {
        open = nullptr;
        continue;
      }
      groups.push_back({rest.substr(0, t1), database, "", false, false});
      open = &groups.back();
      left = std::atol(rest.c_str() + t2 + 1);
    } else if (word == "end") {
      if (open && open->id == rest) open->complete = true;
      open = nullptr;
    } else if (word == "moved" || word == "dropped") {
      for (Group& g : groups)
        if (g.id == rest) g.settled = true;
      open = nullptr;
    } else {
      open = nullptr;  // a torn line
    }
  }
  return groups;
}

void LedgerFiles::Journal(const std::string& id, const std::string& database,
                          const std::string& lines) {
  long count = 0;
  for (char c : lines) count += c == '\n';
  const std::string block =
      "group\t" + id + "\t" + engine::EscapeExact(database) + "\t" +
      std::to_string(count) + "\r\n" + lines + "end\t" + id + "\r\n";
  Lock lock(*this);
  const std::string path = platform::ResolvePath(fs_, JournalPath());
  const bool made = !fs_.Status(path, Links::Refuse).exists();
  auto file = fs_.Open(path, FileSystem::Mode::Append, 0666, Links::Refuse);
  file->Append(block.data(), block.size());
  file->Sync();
  // A new file's name is durable once its folder is synced. (Settled, the
  // journal is emptied, not removed: this is its first group only.)
  if (made) fs_.SyncFolder(folder_);
}

void LedgerFiles::SettleEntries(
    const std::vector<std::pair<std::string, const char*>>& entries) {
  if (entries.empty()) return;
  std::vector<Group> groups = ReadJournal();
  std::string notes;
  for (const auto& [id, how] : entries) {
    for (Group& g : groups)
      if (g.id == id) g.settled = true;
    notes += std::string(how) + "\t" + id + "\r\n";
  }
  const bool open =
      std::any_of(groups.begin(), groups.end(),
                  [](const Group& g) { return g.complete && !g.settled; });
  const std::string path = platform::ResolvePath(fs_, JournalPath());
  if (!open) {
    // Nothing left to settle: the journal starts again empty. Unsynced: a
    // power loss may bring settled groups back, which Settle then settles
    // again (lines already moved are never written twice).
    if (fs_.Status(path, Links::Refuse).exists())
      fs_.Open(path, FileSystem::Mode::ReadWrite, 0666, Links::Refuse)
          ->Truncate(0);
    return;
  }
  fs_.Open(path, FileSystem::Mode::Append, 0666, Links::Refuse)
      ->Append(notes.data(), notes.size());
}

void LedgerFiles::Move(const std::string& id, const std::string& lines) {
  Lock lock(*this);
  AppendLocked(lines, lock);
  SettleEntries({{id, "moved"}});
}

void LedgerFiles::Drop(const std::string& id) {
  Lock lock(*this);
  SettleEntries({{id, "dropped"}});
}

void LedgerFiles::Append(const std::string& lines) {
  if (lines.empty()) return;
  Lock lock(*this);
  AppendLocked(lines, lock);
}

void LedgerFiles::AppendLocked(const std::string& lines, const Lock& lock) {
  std::string path = platform::ResolvePath(fs_, LedgerPath());
  const platform::FileInfo info = fs_.Status(path, Links::Refuse);
  // A ledger of the earlier format (no header) is set aside as a part like
  // a full one, so that every file holds lines of one format only.
  bool earlier = false;
  if (info.file() && info.size > 0) {
    const std::string header = std::string(kLedgerHeader) + "\r\n";
    std::string first(header.size(), '\0');
    first.resize(fs_.Open(path, FileSystem::Mode::Read, 0666, Links::Refuse)
                     ->ReadAt(0, first.data(), first.size()));
    earlier = first != header;
  }
  if (info.file() && info.size > 0 &&
      (earlier || info.size + lines.size() > rotateBytes)) {
    long next = 1;
    for (const std::string& name :
         platform::FindFiles(fs_, folder_, "repair-changes.*.log"))
      next = std::max(next, PartNumber(name) + 1);
    char part[48];
    std::snprintf(part, sizeof part, "repair-changes.%03ld.log", next);
    platform::RenameHeldFile(fs_, path, folder_ + part, lock.held());
    path = LedgerPath();
  }
  auto out = fs_.Open(path, FileSystem::Mode::Append, 0666, Links::Refuse);
  std::string text;
  const std::uint64_t size = out->Size();
  if (size == 0) {
    text = std::string(kLedgerHeader) + "\r\n";
  } else {
    // A line cut short by a power loss is closed, so that it never joins
    // the first line appended now.
    char last = '\n';
    fs_.Open(path, FileSystem::Mode::Read, 0666, Links::Refuse)
        ->ReadAt(size - 1, &last, 1);
    if (last != '\n') text = "\r\n";
  }
  text += lines;
  out->Append(text.data(), text.size());
  out->Sync();
  if (size == 0) fs_.SyncFolder(folder_);  // a new file's name
}

std::vector<std::string> LedgerFiles::Files() {
  std::vector<std::pair<long, std::string>> parts;
  for (const std::string& name :
       platform::FindFiles(fs_, folder_, "repair-changes.*.log")) {
    const long n = PartNumber(name);
    if (n >= 0) parts.emplace_back(n, folder_ + name);
  }
  std::sort(parts.begin(), parts.end());
  std::vector<std::string> files;
  for (auto& [n, path] : parts) files.push_back(path);
  if (platform::FileExists(fs_, LedgerPath()))
    files.push_back(platform::ResolvePath(fs_, LedgerPath()));
  return files;
}

void LedgerFiles::ForEachLine(
    const std::function<void(const std::string&)>& visit) {
  // One file in memory at a time: parts never grow much past rotateBytes.
  for (const std::string& file : Files())
    for (const std::string& line :
         TextLines(platform::ReadTextFile(fs_, file, Links::Refuse)))
      if (!line.empty() && line != kLedgerHeader) visit(line);
}

std::vector<std::string> LedgerFiles::ReadLines() {
  std::vector<std::string> lines;
  ForEachLine([&](const std::string& line) { lines.push_back(line); });
  return lines;
}

SettleReport LedgerFiles::Settle(engine::DBEngine& engine,
                                 const std::string& only) {
  SettleReport report;
  Lock lock(*this);
  std::vector<Group> groups = ReadJournal();
  // The databases to settle, by their resolved paths.
  std::vector<std::string> databases;
  const auto same = [&](const std::string& a, const std::string& b) {
    return platform::ResolvePath(fs_, a) == platform::ResolvePath(fs_, b);
  };
  const std::string onlyPath = only.empty() ? "" : PathInFolder("", only);
  if (!only.empty()) databases.push_back(onlyPath);
  std::set<std::string> elsewhere;  // databases not in the folder, by name
  for (const Group& g : groups) {
    if (!g.complete || g.settled) continue;
    if (!only.empty()) continue;
    // The journal lies in a shared folder, so a name read from it is opened
    // only when it is a bare name of that folder. A group of a database
    // elsewhere (a repair of a file in another folder) waits for the next
    // repair of that file, which names it itself.
    if (!platform::IsBareName(g.database)) {
      ++report.pending;
      elsewhere.insert(g.database);
      continue;
    }
    const std::string path = PathInFolder(folder_, g.database);
    if (std::none_of(databases.begin(), databases.end(),
                     [&](const std::string& d) { return same(d, path); }))
      databases.push_back(path);
  }
  for (const std::string& name : elsewhere)
    report.notes.push_back("the change groups of " + name +
                           " stay pending until that database's next repair");
  std::vector<std::pair<std::string, const char*>> settled;
  for (const std::string& path : databases) {
    std::vector<Group*> mine;
    for (Group& g : groups)
      if (g.complete && !g.settled &&
          same(PathInFolder(folder_, g.database), path))
        mine.push_back(&g);
    platform::DatabaseLock held;
    std::shared_ptr<engine::Database> db;
    std::vector<std::string> marks;
    try {
      held = platform::DatabaseLock(fs_, path,
                                    platform::DatabaseLock::Mode::Exclusive);
      // A commit is durable once its rollback journal's deletion is: only
      // then do the marks say what the file keeps.
      fs_.SyncFolder(platform::FolderOf(platform::ResolvePath(fs_, path)));
      db = engine.OpenDatabase(path, held);
      marks = db->LedgerGroups();
    } catch (const glf::Error& e) {
      if (!mine.empty()) {
        report.pending += static_cast<int>(mine.size());
        report.notes.push_back(std::to_string(mine.size()) +
                               " change groups of " + path +
                               " stay pending: " + e.Description());
      }
      continue;
    }
    const std::set<std::string> committed(marks.begin(), marks.end());
    std::set<std::string> toWrite;
    for (Group* g : mine)
      if (committed.count(g->id))
        for (std::string& line : TextLines(g->lines)) toWrite.insert(line);
    if (!toWrite.empty())
      ForEachLine([&](const std::string& line) { toWrite.erase(line); });
    std::string lines;
    for (Group* g : mine) {
      if (!committed.count(g->id)) continue;
      for (const std::string& line : TextLines(g->lines))
        if (toWrite.count(line)) lines += line + "\r\n";
    }
    if (!lines.empty()) AppendLocked(lines, lock);
    for (Group* g : mine) {
      const bool moved = committed.count(g->id) > 0;
      ++(moved ? report.moved : report.dropped);
      settled.emplace_back(g->id, moved ? "moved" : "dropped");
      g->settled = true;
    }
    if (!marks.empty()) {
      try {
        db->ClearLedgerGroups();
      } catch (const glf::Error&) {
        // The marks stay; the next settling removes them.
      }
    }
    db->Close();
  }
  SettleEntries(settled);
  return report;
}

}  // namespace glf::corrections
