// The test file system of fault_filesystem.h. Files are known by an id that
// follows them through renames and links (as an inode would); each change
// not yet synced keeps what it takes to undo it, and a power loss undoes
// them newest first.
#include "platform/fault_filesystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/error.h"
#include "platform/posix_util.h"

namespace glf::platform {
namespace {

// An empty path means the current folder. Normalising makes "/a/./b" and "/a/b" one key in ids_.
std::string Absolute(const std::string& path) {
  return std::filesystem::absolute(path.empty() ? "." : path)
      .lexically_normal()
      .string();
}

// This returns the parent without a trailing slash, the same form SyncFolder compares against.
std::string FolderOfAbsolute(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // symlink_status counts a dangling link as existing, and the error_code overload returns false
  // instead of throwing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A failure while undoing is a fault of the test's own machinery: loud.
[[noreturn]] void UndoFailed(const std::string& what) {
  std::fprintf(stderr, "FaultFileSystem: cannot undo %s\n", what.c_str());
  std::abort();
}

}  // namespace

// Wraps a file of the base system. Each change counts one step and records what undoes it before
// it reaches the base.
class FaultFile : public File {
 public:
  FaultFile(FaultFileSystem& fs, std::unique_ptr<File> base, int id)
      : fs_(fs), base_(std::move(base)), id_(id) {}

  std::size_t ReadAt(std::uint64_t offset, void* buffer,
                     std::size_t n) override {
    // The check is written as a subtraction to avoid overflow. With offset 4096, n 512 and badAt_
    // 4100, the difference 4 < 512 raises; a read of zero bytes never does.
    if (fs_.bad_ && offset <= fs_.badAt_ && fs_.badAt_ - offset < n) {
      ++fs_.badReads_;
      detail::ThrowErrno(EIO, "(bad sector)");
    }
    return base_->ReadAt(offset, buffer, n);
  }
  void WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    // The step comes first, so a planned power loss or failure stops the write before anything is
    // remembered or written.
    fs_.Step();
    if (fs_.fullAt_ && fs_.steps_ >= fs_.fullAt_)
      detail::ThrowErrno(ENOSPC, "(disk full)");
    Remember(offset, offset + n);
    base_->WriteAt(offset, data, n);
  }
  void Append(const void* data, std::size_t n) override {
    fs_.Step();
    if (fs_.fullAt_ && fs_.steps_ >= fs_.fullAt_)
      detail::ThrowErrno(ENOSPC, "(disk full)");
    // The undo record starts at the current end with empty old bytes, so undoing only truncates
    // back to that size.
    const std::uint64_t end = base_->Size();
    Remember(end, end + n);
    base_->Append(data, n);
  }
  void Truncate(std::uint64_t size) override {
    fs_.Step();
    // When the file shrinks, the cut-off tail is kept. When it grows, from is at or past the old
    // size, so only oldSize is kept.
    Remember(size, UINT64_MAX);
    base_->Truncate(size);
  }
  std::uint64_t Size() override { return base_->Size(); }
  void Sync() override {
    fs_.Step();
    base_->Sync();
    // Marking happens only after the base sync succeeds, and then marks every byte change of this
    // file as durable.
    fs_.Synced(id_);
  }
  bool LockRange(std::uint64_t offset, std::uint64_t length,
                 Lock lock) override {
    return base_->LockRange(offset, length, lock);
  }
  Lock HeldElsewhere(std::uint64_t offset, std::uint64_t length) override {
    return base_->HeldElsewhere(offset, length);
  }
  bool Stamp(FileStamp* out) override { return base_->Stamp(out); }

 private:
  // Keeps the bytes of [from, to) as they are and the size, for the undo.
  void Remember(std::uint64_t from, std::uint64_t to) {
    FaultFileSystem::Change c;
    c.kind = FaultFileSystem::Change::Bytes;
    c.file = id_;
    c.offset = from;
    c.oldSize = base_->Size();
    if (from < c.oldSize) {
      c.old.resize(static_cast<std::size_t>(std::min(to, c.oldSize) - from));
      // The second resize shrinks the record to what the base actually returned.
      c.old.resize(base_->ReadAt(from, c.old.data(), c.old.size()));
    }
    fs_.changes_.push_back(std::move(c));
  }

  FaultFileSystem& fs_;
  std::unique_ptr<File> base_;
  int id_;
};

FaultFileSystem::FaultFileSystem(FileSystem& base) : base_(base) {}

void FaultFileSystem::Reset() {
  // ids_ and the bad-sector plan survive. Clearing changes_ makes the disk as it stands now the
  // state a later power loss returns to.
  steps_ = lossAt_ = failAt_ = failErrno_ = fullAt_ = 0;
  powerLost_ = false;
  changes_.clear();
}

void FaultFileSystem::Step() {
  if (powerLost_) detail::ThrowErrno(EIO, "(power lost)");
  ++steps_;
  // steps_ is raised before the compare, so step n throws before doing its work. A plan of 0 never
  // matches.
  if (steps_ == lossAt_) {
    LosePower();
    detail::ThrowErrno(EIO, "(power lost)");
  }
  if (steps_ == failAt_) detail::ThrowErrno(failErrno_, "(step failed)");
}

int FaultFileSystem::IdOf(const std::string& path) {
  auto it = ids_.find(path);
  if (it != ids_.end()) return it->second;
  // The first sight of a name gives it a new id.
  return ids_[path] = ++nextId_;
}

std::string FaultFileSystem::PathOf(int id) const {
  // A linked file has several names; the first one in map order is returned, or "" when none is
  // left.
  for (const auto& [path, file] : ids_)
    if (file == id) return path;
  return "";
}

void FaultFileSystem::Synced(int id) {
  for (Change& c : changes_)
    if (c.kind == Change::Bytes && c.file == id) c.durable = true;
}

std::unique_ptr<File> FaultFileSystem::Open(const std::string& path, Mode mode,
                                            unsigned permissions, Links links) {
  const std::string name = Absolute(path);
  // Only opening a name that is absent counts as a step. Reopening an existing file with Create
  // takes none.
  const bool creates = (mode == Mode::Create || mode == Mode::CreateNew ||
                        mode == Mode::Append) &&
                       !Exists(name);
  if (creates) Step();
  auto file = base_.Open(path, mode, permissions, links);
  int id;
  if (creates) {
    id = ids_[name] = ++nextId_;
    Change c;
    c.kind = Change::Create;
    c.file = id;
    c.path = name;
    changes_.push_back(c);
  } else {
    id = IdOf(name);
  }
  return std::make_unique<FaultFile>(*this, std::move(file), id);
}

void FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  Step();
  base_.Rename(from, to);
  Renamed(Change::Rename, from, to);
}

void FaultFileSystem::Replace(const std::string& from, const std::string& to) {
  Step();
  const std::string a = Absolute(from), b = Absolute(to);
  // The file that loses its name comes back on a power loss before the
  // folder is synced: kept as a delete of its own.
  Change gone;
  gone.kind = Change::Delete;
  gone.path = b;
  const bool replaces = Exists(b);
  if (replaces) {
    // An unreadable target is remembered with empty contents.
    try {
      auto file = base_.Open(b, Mode::Read);
      gone.old.resize(static_cast<std::size_t>(file->Size()));
      gone.old.resize(file->ReadAt(0, gone.old.data(), gone.old.size()));
    } catch (const Error&) {
    }
  }
  base_.Replace(from, to);
  if (replaces) {
    // The id is looked up before the erase, so the recreated file gets back its old id.
    gone.file = IdOf(b);
    ids_.erase(b);
    changes_.push_back(std::move(gone));
  }
  Renamed(Change::Rename, a, b);
}

FileInfo FaultFileSystem::Status(const std::string& path, Links links) {
  return base_.Status(path, links);
}

std::vector<FolderEntry> FaultFileSystem::List(const std::string& folder) {
  return base_.List(folder);
}

bool FaultFileSystem::MakeFolder(const std::string& path,
                                 unsigned permissions) {
  Step();
  return base_.MakeFolder(path, permissions);
}

void FaultFileSystem::Link(const std::string& from, const std::string& to) {
  Step();
  base_.Link(from, to);
  Renamed(Change::Link, from, to);
}

void FaultFileSystem::Renamed(Change::Kind kind, const std::string& from,
                              const std::string& to) {
  const std::string a = Absolute(from), b = Absolute(to);
  Change c;
  c.kind = kind;
  c.file = IdOf(a);
  c.path = a;
  c.to = b;
  // A rename drops the old name, while a link keeps both names on one id.
  if (kind == Change::Rename) ids_.erase(a);
  ids_[b] = c.file;
  changes_.push_back(c);
}

bool FaultFileSystem::Delete(const std::string& path) {
  Step();
  const std::string name = Absolute(path);
  Change c;
  c.kind = Change::Delete;
  if (Exists(name)) {
    try {
      auto file = base_.Open(name, Mode::Read);
      c.old.resize(static_cast<std::size_t>(file->Size()));
      c.old.resize(file->ReadAt(0, c.old.data(), c.old.size()));
    } catch (const Error&) {
      // Not readable (a folder, no right): nothing could be put back.
    }
  }
  // When the base deletes nothing, the step still counts but no change is recorded.
  if (!base_.Delete(path)) return false;
  c.file = IdOf(name);
  c.path = name;
  ids_.erase(name);
  changes_.push_back(std::move(c));
  return true;
}

void FaultFileSystem::SyncFolder(const std::string& folder) {
  Step();
  base_.SyncFolder(folder);
  // "/data/" and "/data" are one folder.
  std::string synced = Absolute(folder);
  while (synced.size() > 1 && synced.back() == '/') synced.pop_back();
  for (Change& c : changes_) {
    if (c.kind == Change::Bytes) continue;
    const bool twoNames = c.kind == Change::Rename || c.kind == Change::Link;
    // Renames and links become durable through the folder of their new name, and creates and
    // deletes through the folder of their own name.
    if (FolderOfAbsolute(twoNames ? c.to : c.path) == synced) c.durable = true;
  }
}

void FaultFileSystem::LosePower() {
  powerLost_ = true;
  // Going newest first means each change is undone while the state it built on still stands.
  // Example: 20 bytes written at offset 50 of a 100-byte file get their old bytes back, then the
  // file is truncated to 100.
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
    const Change& c = *it;
    if (c.durable) continue;
    try {
      switch (c.kind) {
        case Change::Bytes: {
          const std::string path = PathOf(c.file);
          if (path.empty()) break;  // its name is gone as well
          auto file = base_.Open(path, Mode::ReadWrite);
          if (!c.old.empty())
            file->WriteAt(c.offset, c.old.data(), c.old.size());
          file->Truncate(c.oldSize);
          break;
        }
        case Change::Create:
          // A file made since the last sync is removed along with its name.
          base_.Delete(c.path);
          ids_.erase(c.path);
          break;
        case Change::Rename:
          base_.Rename(c.to, c.path);
          ids_.erase(c.to);
          ids_[c.path] = c.file;
          break;
        case Change::Link:
          base_.Delete(c.to);
          ids_.erase(c.to);
          break;
        case Change::Delete: {
          // CreateNew fails if the name has reappeared, which sends the undo to UndoFailed.
          auto file = base_.Open(c.path, Mode::CreateNew);
          if (!c.old.empty()) file->WriteAt(0, c.old.data(), c.old.size());
          ids_[c.path] = c.file;
          break;
        }
      }
    } catch (const Error& e) {
      UndoFailed(c.path + ": " + e.Description());
    }
  }
  // Clearing the list keeps a later power loss from undoing the same changes twice.
  changes_.clear();
}

}  // namespace glf::platform
