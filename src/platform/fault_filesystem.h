// A file system for tests that fails a chosen step or loses power there.
//
// It passes everything to another file system (the machine's, by default)
// and remembers each change that is not yet on the disk: bytes written or
// cut off by a truncation until the file is synced, files made, renamed,
// linked and deleted until their folder is synced. Each of those changes,
// and each sync, is one step, counted from 1.
//
// A power loss at step n undoes, on the disk, every change not yet synced
// (what a real power loss may drop; it keeps only what fsync made durable),
// step n itself never happens, and from then on every change fails with an
// I/O error while reads still work, so the code under test unwinds with
// errors and the disk stays as the power loss left it. Reset() then turns
// the power back on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/filesystem.h"

namespace glf::platform {

class FaultFileSystem : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& base = PosixFileSystem());

  // Steps taken since the last Reset().
  int Steps() const { return steps_; }
  // Plans a power loss at step `n` (0: none).
  void PowerLossAt(int n) { lossAt_ = n; }
  // Plans a failure of step `n` alone with errno `err` (EIO, ENOSPC ...):
  // the step raises and changes nothing.
  void FailAt(int n, int err) {
    failAt_ = n;
    failErrno_ = err;
  }
  // Plans a full disk from step `n` on: every write from then on raises
  // ENOSPC and changes nothing.
  void DiskFullAt(int n) { fullAt_ = n; }
  // Plans a bad place, as a bad sector is: from now on every read of any
  // file that covers byte `offset` raises EIO and reads nothing. BadReads()
  // counts those reads. Not a step; Reset() leaves it.
  void BadByteAt(std::uint64_t offset) {
    bad_ = true;
    badAt_ = offset;
  }
  int BadReads() const { return badReads_; }
  bool PowerLost() const { return powerLost_; }
  // Power on, no plan, the count at 0; what is on the disk now counts as
  // synced.
  void Reset();

  std::unique_ptr<File> Open(const std::string& path, Mode mode,
                             unsigned permissions = 0644,
                             Links links = Links::Follow) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Replace(const std::string& from, const std::string& to) override;
  FileInfo Status(const std::string& path,
                  Links links = Links::Refuse) override;
  std::vector<FolderEntry> List(const std::string& folder) override;
  bool MakeFolder(const std::string& path,
                  unsigned permissions = 0777) override;
  bool RemoveFolder(const std::string& path) override {
    Step();
    return base_.RemoveFolder(path);
  }
  bool MayWrite(const std::string& path) override {
    return base_.MayWrite(path);
  }
  void Link(const std::string& from, const std::string& to) override;
  bool Delete(const std::string& path) override;
  void SyncFolder(const std::string& folder) override;

 private:
  friend class FaultFile;
  struct Change {
    enum Kind { Bytes, Create, Rename, Link, Delete } kind;
    int file = 0;
    std::string path, to;  // the name (Rename, Link: from and to)
    std::uint64_t offset = 0, oldSize = 0;
    std::string old;  // Bytes: the bytes before; Delete: the contents
    bool durable = false;
  };

  // Counts one step; raises when it is to fail (or the power is off).
  void Step();
  void LosePower();
  int IdOf(const std::string& path);
  std::string PathOf(int id) const;
  void Synced(int id);
  // Notes the name `to` that a rename (or a link) gave the file `from`.
  void Renamed(Change::Kind kind, const std::string& from,
               const std::string& to);

  FileSystem& base_;
  int steps_ = 0, lossAt_ = 0, failAt_ = 0, failErrno_ = 0, fullAt_ = 0;
  bool bad_ = false;
  std::uint64_t badAt_ = 0;
  int badReads_ = 0;
  bool powerLost_ = false;
  int nextId_ = 0;
  std::map<std::string, int> ids_;  // names (absolute) -> file
  std::vector<Change> changes_;
};

}  // namespace glf::platform
