// The engine object: opening and creating database files (lock file first,
// then SQLite, then the catalog), and one transaction over every database
// the engine has open, kept as one savepoint level per BeginTrans on each
// connection (connections opened meanwhile join at the current depth).
#include <unistd.h>

#include <algorithm>

#include "engine/internal/connection.h"
#include "engine/salvage.h"
#include "platform/files.h"

namespace glf::engine {

using detail::Connection;
using State = detail::EngineState;

struct detail::EngineState {
  explicit EngineState(platform::FileSystem& f) : fs(f) {}
  platform::FileSystem& fs;
  detail::CatalogCache catalogs;
  std::vector<std::weak_ptr<Connection>> conns;
  int depth = 0;

  ~EngineState() {
    for (auto& w : conns)
      if (auto c = w.lock()) c->engine = nullptr;
  }
  std::vector<std::shared_ptr<Connection>> Open() {
    std::vector<std::shared_ptr<Connection>> r;
    std::vector<std::weak_ptr<Connection>> keep;
    for (auto& w : conns) {
      auto c = w.lock();
      if (c && c->IsOpen()) {
        r.push_back(c);
        keep.push_back(w);
      }
    }
    conns.swap(keep);
    return r;
  }
  void Adopt(const std::shared_ptr<Connection>& c, State* self) {
    c->engine = self;
    Open();  // prunes closed ones
    conns.push_back(c);
    while (c->savepoints < depth) c->BeginLevel();
  }
};

namespace detail {

// Reads the database record of the catalog; raises the engine's texts for a
// file that is not one of ours or is damaged.
void ReadDatabaseRecord(Connection& c) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(c.db, "SELECT Key, Value FROM MSysDatabase", -1,
                              &st, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    if ((rc & 0xff) == SQLITE_NOTADB)
      throw glf::Error("Unrecognized database format '" + c.path + "'.",
                       kErrNotADatabase);
    if ((rc & 0xff) == SQLITE_ERROR)
      throw glf::Error("Unrecognized database format '" + c.path + "'.",
                       kErrNotOurFormat);
    ThrowSqlite(c.db, rc, c.path);
  }
  std::string magic;
  c.format = FileFormat::Jet32;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto text = [&](int col) {
      const unsigned char* p = sqlite3_column_text(st, col);
      return std::string(p ? reinterpret_cast<const char*>(p) : "");
    };
    std::string key = text(0), value = text(1);
    if (key == "magic") magic = value;
    if (key == "format")
      c.format = value == "16" ? FileFormat::Jet16 : FileFormat::Jet32;
    if (key == "locale") c.locale = value;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) ThrowSqlite(c.db, rc, c.path);
  if (magic != kMagic)
    throw glf::Error("Unrecognized database format '" + c.path + "'.",
                     kErrNotOurFormat);
}

std::shared_ptr<Connection> OpenConnection(const std::string& path,
                                           OpenMode mode, bool readOnly,
                                           platform::FileSystem& fs,
                                           CatalogCache& catalogs,
                                           const platform::DatabaseLock* held) {
  auto c = std::make_shared<Connection>();
  c->path = path;
  c->mode = mode;
  c->file = platform::ResolvePath(fs, path);
  // A repair that stopped between its two renames left the file aside (or,
  // stopped after them, one more name of the kept original).
  if (!path.empty() && FinishInterruptedSalvage(c->file, fs))
    c->file = platform::ResolvePath(fs, path);
  RequireDatabaseFile(fs, c->file, path);
  if (held) {
    // The caller holds the database exclusively and goes on holding it
    // after this connection closes.
    if (!held->HoldsExclusively(c->file))
      throw glf::Error("The database '" + path +
                           "' is not held exclusively by this process.",
                       kErrOpenedExclusively);
    c->mode = mode = OpenMode::Exclusive;
  } else {
    c->lock = platform::DatabaseLock(
        fs, c->file,
        mode == OpenMode::Exclusive ? platform::DatabaseLock::Mode::Exclusive
                                    : platform::DatabaseLock::Mode::Shared);
  }
  // A file or folder we may not write is opened for reading only: SQLite
  // could not make its journal there.
  std::string folder = platform::FolderOf(c->file);
  const bool writable = fs.MayWrite(c->file) && fs.MayWrite(folder);
  c->readOnly = readOnly || !writable;
  // A read-only open asked for by the caller still opens SQLite for writing
  // where it can, with writes refused: a transaction a killed process left
  // in its journal is then rolled back by the first read, as on any open.
  c->db = OpenSqlite(c->file, path, !writable, fs);
  if (readOnly && writable) c->Exec("PRAGMA query_only=1");
  // An exclusive open keeps SQLite's lock on the file from its first read.
  if (!c->readOnly && mode == OpenMode::Exclusive)
    c->Exec("PRAGMA locking_mode=EXCLUSIVE");
  // The database record and the catalog are read in one read transaction:
  // one shared lock on the file (and one look for a journal left behind)
  // instead of one for every catalog statement, and a catalog that no
  // other process can change halfway through the reading. A failure leaves
  // the transaction open; closing the connection ends it.
  c->Exec("BEGIN");
  ReadDatabaseRecord(*c);
  catalogs.Load(*c);
  c->Exec("COMMIT");
  if (!c->readOnly) {
    c->Exec("PRAGMA journal_mode=DELETE");
    c->Exec("PRAGMA synchronous=FULL");
    // Reads use the usual cache; a transaction raises it (BeginLevel). Both
    // are fixed amounts, whatever the rows.
    c->Exec("PRAGMA cache_size=-" + std::to_string(kReadCacheKiB));
  }
  return c;
}

}  // namespace detail

DBEngine::DBEngine() : DBEngine(platform::PosixFileSystem()) {}
DBEngine::DBEngine(platform::FileSystem& fs)
    : state_(std::make_unique<State>(fs)) {}
DBEngine::~DBEngine() = default;

platform::FileSystem& DBEngine::fileSystem() const { return state_->fs; }

std::shared_ptr<Database> DBEngine::OpenDatabase(const std::string& path,
                                                 OpenMode mode, bool readOnly) {
  auto c = detail::OpenConnection(path, mode, readOnly, state_->fs,
                                  state_->catalogs, nullptr);
  state_->Adopt(c, state_.get());
  return std::shared_ptr<Database>(new Database(c));
}

std::shared_ptr<Database> DBEngine::OpenDatabase(
    const std::string& path, const platform::DatabaseLock& held,
    bool readOnly) {
  auto c = detail::OpenConnection(path, OpenMode::Exclusive, readOnly,
                                  state_->fs, state_->catalogs, &held);
  state_->Adopt(c, state_.get());
  return std::shared_ptr<Database>(new Database(c));
}

std::shared_ptr<Database> DBEngine::CreateDatabase(const std::string& path,
                                                   const std::string& locale,
                                                   int options) {
  platform::FileSystem& fs = fileSystem();
  auto c = std::make_shared<Connection>();
  c->path = path;
  c->file = platform::ResolvePath(fs, path);
  if (path.empty())
    throw glf::Error("Could not create a database without a name.",
                     kErrCannotCreate);
  // Any entry under the name (a link too) makes it taken.
  if (fs.Status(c->file).exists())
    throw glf::Error("Database '" + path + "' already exists.",
                     kErrDatabaseExists);
  std::string folder = platform::FolderOf(c->file);
  if (!folder.empty() && !platform::FolderExists(fs, folder))
    throw glf::Error(
        "Could not create '" + path + "': the folder does not exist.",
        kErrCannotCreate);
  c->format =
      (options & kFormatOption16) ? FileFormat::Jet16 : FileFormat::Jet32;
  c->locale = locale;
  c->lock =
      platform::DatabaseLock(fs, c->file, platform::DatabaseLock::Mode::Shared);
  sqlite3* db = detail::CreateSqlite(
      c->file, state_->fs, "Could not create '" + path + "'", kErrCannotCreate);
  c->db = db;
  sqlite3_busy_timeout(db, 3000);
  try {
    sql::RegisterFunctions(db);
    c->Exec("PRAGMA journal_mode=DELETE");
    c->Exec("PRAGMA synchronous=FULL");
    c->Exec("BEGIN IMMEDIATE");
    detail::CreateCatalog(*c, c->format, locale);
    c->Exec("COMMIT");
    c->LoadCatalog();
  } catch (...) {
    c->Close();
    detail::DeleteQuietly(state_->fs, c->file);
    detail::DeleteQuietly(state_->fs, c->file + "-journal");
    throw;
  }
  state_->Adopt(c, state_.get());
  return std::shared_ptr<Database>(new Database(c));
}

void DBEngine::BeginTrans() {
  auto open = state_->Open();
  for (auto& c : open) c->BeginLevel();
  ++state_->depth;
}

namespace {

void EndTrans(State& s, std::vector<std::shared_ptr<Connection>> open,
              bool commit) {
  // Connections that only read end first: a reader's shared lock on a file
  // would keep a writer to the same file from committing.
  std::stable_partition(
      open.begin(), open.end(), [](const std::shared_ptr<Connection>& c) {
        return sqlite3_txn_state(c->db, nullptr) != SQLITE_TXN_WRITE;
      });
  std::string firstError;
  auto note = [&](const std::string& e) {
    if (firstError.empty()) firstError = e;
  };
  for (auto& c : open) {
    if (c->savepoints < s.depth) continue;
    try {
      // A statement that failed may have made SQLite undo the whole
      // transaction under the engine's levels.
      c->RecoverLevels();
      if (commit && c->transLost && c->savepoints == 1) {
        // The outermost level of a transaction SQLite already undid in part
        // never commits the rest as if it were whole.
        note(
            "The transaction could not be committed: an earlier failure "
            "rolled it back ('" +
            c->path + "').");
        c->UndoAll();
      } else {
        try {
          c->Exec(commit ? "RELEASE glf_trans"
                         : "ROLLBACK TO glf_trans; RELEASE glf_trans");
        } catch (const glf::Error& e) {
          // A level that cannot end as asked is undone with everything
          // under it, so that the level still closes and the file keeps
          // nothing the caller was not told about.
          note(e.Description());
          c->UndoAll();
        }
      }
    } catch (const glf::Error& e) {
      note(e.Description());
    }
    --c->savepoints;
    if (c->savepoints == 0) c->transLost = false;
  }
  --s.depth;
  if (!firstError.empty()) throw glf::Error(firstError);
}

}  // namespace

void DBEngine::CommitTrans() {
  if (state_->depth == 0)
    throw glf::Error("Commit or Rollback without BeginTrans.",
                     kErrNoTransaction);
  EndTrans(*state_, state_->Open(), true);
}

void DBEngine::Rollback() {
  if (state_->depth == 0)
    throw glf::Error("Commit or Rollback without BeginTrans.",
                     kErrNoTransaction);
  EndTrans(*state_, state_->Open(), false);
}

bool DBEngine::InTransaction() const { return state_->depth > 0; }

void DBEngine::Idle() {
  // Record sets never leave a statement running between calls; a statement
  // left busy by anything else is reset so that its read lock goes.
  for (auto& c : state_->Open()) {
    if (c->savepoints > 0) continue;
    for (sqlite3_stmt* st = sqlite3_next_stmt(c->db, nullptr); st;
         st = sqlite3_next_stmt(c->db, st))
      if (sqlite3_stmt_busy(st)) sqlite3_reset(st);
  }
}

}  // namespace glf::engine
