// Compaction of a database file into a new one.
//
//   1. The source must be free: its lock is taken exclusively for the whole
//      run (or the caller holds it, and goes on holding it afterwards); the
//      destination must not exist (in any case).
//   2. The source is read (catalog record, row count of every table) and
//      written with VACUUM INTO to a temporary file in the destination's
//      folder, which keeps the format and locale (they are catalog rows).
//   3. The copy is verified: it opens as one of ours, with the same format
//      and locale, and every table holds the source's number of rows.
// Progress is counted in the pages of the source that the copy reads (the
// source's page cache is emptied first, so that it reads each page in use
// from the file), the bulk of the work; the check and the sync that follow
// are short beside it.
//   4. The copy is synced, renamed to the destination without replacing
//      anything, and the folder is synced.
// Any failure removes the temporary file; the source is never written. A
// full disk is reported as such, naming the copy rather than the source.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "engine/internal/connection.h"
#include "platform/files.h"

namespace glf::engine {

namespace detail {

void RenameNoReplace(platform::FileSystem& fs, const std::string& from,
                     const std::string& to) {
  fs.Rename(from, to);
  fs.SyncFolder(platform::FolderOf(to));
}

// Rows of every table of an open file, by table name.
std::map<std::string, std::int64_t> CountRows(Connection& c) {
  std::vector<std::string> names;
  {
    Stmt s(c.db,
           "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT "
           "LIKE 'sqlite\\_%' ESCAPE '\\'",
           c.path);
    while (s.Step())
      names.push_back(
          reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
  }
  std::map<std::string, std::int64_t> counts;
  for (const auto& n : names) {
    Stmt s(c.db, "SELECT count(*) FROM " + QuoteIdentifier(n), c.path);
    s.Step();
    counts[n] = sqlite3_column_int64(s.get(), 0);
  }
  return counts;
}

void RequireDatabaseFile(platform::FileSystem& fs, const std::string& file,
                         const std::string& shown) {
  const platform::FileInfo info = fs.Status(file);
  if (shown.empty() || !info.exists())
    throw glf::Error("Could not find file '" + shown + "'.", kErrFileNotFound);
  if (info.kind == platform::FileInfo::Kind::Link)
    throw glf::Error("The file '" + shown +
                         "' is a symbolic link, which is never followed: it "
                         "is not a database.",
                     kErrCannotOpen);
  if (!info.file())
    throw glf::Error("The file '" + shown +
                         "' is not a normal file, so it is not a database.",
                     kErrCannotOpen);
}

void DeleteQuietly(platform::FileSystem& fs, const std::string& path) {
  try {
    fs.Delete(path);
  } catch (const glf::Error&) {
  }
}

PagesReadMeter::PagesReadMeter(sqlite3* db, platform::ProgressCounter& counter,
                               std::int64_t base, std::int64_t unitsPerPage)
    : counter_(counter), base_(base), unitsPerPage_(unitsPerPage) {
  if (!counter.reporting()) return;
  bytes_ = ReadCounter(db);
  if (!bytes_) return;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) > 0)
    pageSize_ = static_cast<std::uint64_t>(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  start_ = *bytes_;
  db_ = db;
  // A thousand steps of a statement are a few microseconds of its work.
  sqlite3_progress_handler(db_, 1000, &PagesReadMeter::OnSteps, this);
}

PagesReadMeter::~PagesReadMeter() {
  if (db_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

int PagesReadMeter::OnSteps(void* self) {
  auto* m = static_cast<PagesReadMeter*>(self);
  m->counter_.Set(m->base_ + m->unitsPerPage_ *
                                 static_cast<std::int64_t>(
                                     (*m->bytes_ - m->start_) / m->pageSize_));
  return 0;  // go on
}

std::int64_t PagesInUse(sqlite3* db) {
  auto number = [db](const char* pragma) -> std::int64_t {
    sqlite3_stmt* st = nullptr;
    std::int64_t n = 0;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
  };
  return std::max<std::int64_t>(
      0, number("PRAGMA page_count") - number("PRAGMA freelist_count"));
}

}  // namespace detail

namespace {

// True for the failures of a disk that filled up (SQLite's "full", or the
// errno of a write, sync or rename that ran out of room).
bool IsDiskFull(const glf::Error& e) {
  return e.EngineCode() == kErrDiskFull || e.SystemCode() == ENOSPC ||
         e.SystemCode() == EDQUOT;
}

}  // namespace

void DBEngine::CompactDatabase(const std::string& src, const std::string& dst,
                               const platform::ProgressFn& progress) {
  Compact(src, dst, nullptr, progress);
}

void DBEngine::CompactDatabase(const std::string& src, const std::string& dst,
                               const platform::DatabaseLock& held,
                               const platform::ProgressFn& progress) {
  if (!held.HoldsExclusively(src))
    throw glf::Error(
        "The database '" + src + "' is not held exclusively by this process.",
        kErrOpenedExclusively);
  Compact(src, dst, &held, progress);
}

void DBEngine::Compact(const std::string& src, const std::string& dst,
                       const platform::DatabaseLock* held,
                       const platform::ProgressFn& progress) {
  using detail::Connection;
  platform::FileSystem& fs = fileSystem();
  const std::string srcFile = platform::ResolvePath(fs, src);
  detail::RequireDatabaseFile(fs, srcFile, src);
  const std::string dstFile = platform::ResolvePath(fs, dst);
  if (dst.empty() || fs.Status(dstFile).exists())
    throw glf::Error("Database '" + dst + "' already exists.",
                     kErrDatabaseExists);
  const std::string dstFolder = platform::FolderOf(dstFile);
  if (!dstFolder.empty() && !platform::FolderExists(fs, dstFolder))
    throw glf::Error(
        "Could not create '" + dst + "': the folder does not exist.",
        kErrCannotCreate);

  Connection source;
  source.path = src;
  source.file = srcFile;
  if (!held) {
    source.lock = platform::DatabaseLock(
        fs, srcFile, platform::DatabaseLock::Mode::Exclusive);
  }
  std::string folder = platform::FolderOf(srcFile);
  source.readOnly = !fs.MayWrite(srcFile) || !fs.MayWrite(folder);
  source.db = detail::OpenSqlite(srcFile, src, source.readOnly, fs);
  detail::ReadDatabaseRecord(source);
  const auto counts = detail::CountRows(source);
  platform::ProgressCounter meter(progress);
  meter.SetTotal(meter.reporting() ? detail::PagesInUse(source.db) : 0);

  const std::string temp = dstFile + ".compact-tmp";
  detail::DeleteQuietly(fs, temp);  // a leftover of an interrupted run
  try {
    {
      if (meter.reporting()) sqlite3_db_release_memory(source.db);
      detail::PagesReadMeter pages(source.db, meter, 0);
      detail::Stmt vac(source.db, "VACUUM INTO ?", src);
      detail::BindText(vac.get(), 1, temp);
      vac.Step();
    }
    meter.Finish();

    Connection copy;
    copy.path = dst;
    copy.file = temp;
    copy.db = detail::OpenSqlite(temp, dst, true, fs);
    detail::ReadDatabaseRecord(copy);
    if (copy.format != source.format || copy.locale != source.locale)
      throw glf::Error("The compacted copy of '" + src +
                       "' lost its format or locale.");
    if (detail::CountRows(copy) != counts)
      throw glf::Error("The compacted copy of '" + src +
                       "' does not hold every row of the original.");
    copy.Close();
    platform::SyncFileThrough(fs, temp);
    detail::RenameNoReplace(fs, temp, dstFile);
  } catch (const glf::Error& e) {
    detail::DeleteQuietly(fs, temp);
    detail::DeleteQuietly(fs, temp + "-journal");
    if (IsDiskFull(e))
      throw glf::Error(
          "The disk is full: there is no room for the compacted "
          "copy of '" +
              src + "'.",
          kErrDiskFull);
    throw;
  } catch (...) {
    detail::DeleteQuietly(fs, temp);
    detail::DeleteQuietly(fs, temp + "-journal");
    throw;
  }
}

}  // namespace glf::engine
