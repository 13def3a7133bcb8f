// libFuzzer target for the salvage's reader of database pages: the input is
// a whole database file, damaged in any way. It is read as the salvage reads
// it: the header and page size, the free list and the classification of every
// page, the schema's rows from the tree at page 1, each table and index tree
// they name, every cell of every page, and the orphaned table pages. The
// file is served from memory, so no input touches the disk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/salvage/pages.h"
#include "platform/error.h"
#include "platform/filesystem.h"

namespace {

namespace salvage = glf::engine::salvage;
using glf::platform::File;
using glf::platform::FileSystem;

// A read-only file over the fuzzer's bytes. Any write is a fault of the
// reader, which must never write.
class InputFile : public File {
 public:
  InputFile(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}
  std::size_t ReadAt(std::uint64_t offset, void* buffer,
                     std::size_t n) override {
    if (offset >= size_) return 0;
    std::size_t k = std::min<std::uint64_t>(n, size_ - offset);
    std::memcpy(buffer, data_ + offset, k);
    return k;
  }
  void WriteAt(std::uint64_t, const void*, std::size_t) override { abort(); }
  void Append(const void*, std::size_t) override { abort(); }
  void Truncate(std::uint64_t) override { abort(); }
  std::uint64_t Size() override { return size_; }
  void Sync() override {}
  bool LockRange(std::uint64_t, std::uint64_t, Lock) override { return true; }
  Lock HeldElsewhere(std::uint64_t, std::uint64_t) override {
    return Lock::None;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A file system that holds the one input file; everything else is refused.
class InputFileSystem : public FileSystem {
 public:
  InputFileSystem(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}
  std::unique_ptr<File> Open(const std::string& path, Mode mode, unsigned,
                             glf::platform::Links) override {
    if (path != kName || mode != Mode::Read) abort();
    return std::make_unique<InputFile>(data_, size_);
  }
  void Rename(const std::string&, const std::string&) override { abort(); }
  void Link(const std::string&, const std::string&) override { abort(); }
  void Replace(const std::string&, const std::string&) override { abort(); }
  bool Delete(const std::string&) override { abort(); }
  glf::platform::FileInfo Status(const std::string&,
                                 glf::platform::Links) override {
    abort();
  }
  std::vector<glf::platform::FolderEntry> List(const std::string&) override {
    abort();
  }
  bool MakeFolder(const std::string&, unsigned) override { abort(); }
  bool RemoveFolder(const std::string&) override { abort(); }
  bool MayWrite(const std::string&) override { return false; }
  void SyncFolder(const std::string&) override {}

  static constexpr const char* kName = "input.db";

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

void ReadLikeTheSalvage(const salvage::PageFile& file) {
  salvage::PageSet claimed(file.pageCount() + 1, false);
  std::vector<salvage::Record> schema;
  auto keepSchemaRow = [&](std::int64_t, const salvage::Record* r) {
    if (r && salvage::LooksLikeSchemaRow(*r, /*strict=*/false)) {
      schema.push_back(*r);
    }
  };
  file.WalkTable(1, &claimed, [&](std::uint32_t leaf) {
    file.ForEachCell(leaf, keepSchemaRow);
  });
  std::uint32_t damagedLeaves = 0;
  std::size_t cells = 0;
  auto countCell = [&](std::int64_t, const salvage::Record*) { ++cells; };
  std::function<void(const salvage::Record&)> onEntry =
      [&](const salvage::Record& r) { cells += r.size(); };
  for (const salvage::Record& row : schema) {
    if (row[3].type != SQLITE_INTEGER || row[3].i < 1 ||
        row[3].i > file.pageCount()) {
      continue;
    }
    auto root = static_cast<std::uint32_t>(row[3].i);
    if (row[0].s == "table") {
      file.WalkTable(
          root, &claimed,
          [&](std::uint32_t leaf) { file.ForEachCell(leaf, countCell); },
          &damagedLeaves);
    } else if (row[0].s == "index") {
      file.WalkIndex(root, &claimed, &onEntry);
    }
  }
  for (std::uint32_t pg = 1; pg <= file.pageCount(); ++pg) {
    bool damaged = false;
    file.ForEachCell(pg, countCell, &damaged);
    if (file.IsOrphan(pg, claimed)) {
      file.WalkTable(pg, &claimed, [](std::uint32_t) {});
    }
    (void)file.IsFree(pg);
    (void)file.PresentBytes(pg);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // The record decoder also meets payloads that no page layout vouches for.
  salvage::Record record;
  salvage::DecodeRecord(data, size, &record);

  InputFileSystem fs(data, size);
  std::unique_ptr<salvage::PageFile> file;
  try {
    file = std::make_unique<salvage::PageFile>(InputFileSystem::kName, fs);
  } catch (const glf::Error&) {
    return 0;  // too short, or not a database file at all
  }
  ReadLikeTheSalvage(*file);
  return 0;
}
