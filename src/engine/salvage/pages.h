// Internal to the salvage: a read-only reader of the pages of a SQLite file
// that trusts nothing it reads. Every structure (header, free list, b-tree
// pages, cells, records, overflow chains) is checked before use; what fails a
// check is reported as unreadable, never followed. The reading is in
// pages.cpp; this header holds what the salvage and the fuzz target of the
// reader use.
//
// Layout relied on (the documented SQLite 3 file format): a 100-byte header
// (page size at 16, 1 = 65536; reserved bytes per page at 20; free-list trunk
// at 32; largest root page at 52, non-zero with auto-vacuum; text encoding
// at 56), b-tree pages of types 2/5/10/13 with 8- or 12-byte headers and a
// cell pointer array, varints, records of serial types, overflow chains of
// pages whose first 4 bytes name the next page.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/filesystem.h"
#include "platform/progress.h"

namespace glf::engine::salvage {

using Bytes = std::vector<std::uint8_t>;
// One bit per page of the file (index = page number): the pages some walk
// has already claimed.
using PageSet = std::vector<bool>;

// One value of a record: the SQLite storage class and its datum (text and
// blob bytes in `s`).
struct Val {
  int type = SQLITE_NULL;
  std::int64_t i = 0;
  double d = 0;
  std::string s;
};
using Record = std::vector<Val>;

constexpr std::uint8_t kIndexInterior = 2;
constexpr std::uint8_t kTableInterior = 5;
constexpr std::uint8_t kIndexLeaf = 10;
constexpr std::uint8_t kTableLeaf = 13;
constexpr std::int64_t kNoRowid = INT64_MIN;

// The big-endian 32-bit number at `p` (page numbers, header fields).
inline std::uint32_t Get32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | p[3];
}

// Decodes a record; false unless the header and the body agree exactly.
bool DecodeRecord(const std::uint8_t* p, std::size_t n, Record* out);

// True for a record shaped like a row of sqlite_schema; unless `strict`, the
// SQL text may be damaged.
bool LooksLikeSchemaRow(const Record& r, bool strict = true);

// A parsed b-tree page header: its type, right child and cell offsets.
struct BTreePage {
  std::uint8_t type = 0;
  std::uint32_t rightChild = 0;
  std::vector<std::uint32_t> cells;
};

// Parses the b-tree page header of `page` (number `pgno`; page 1's starts at
// byte 100); false when it is not a plausible b-tree page.
bool ParseBTree(const Bytes& page, std::uint32_t pgno, std::uint32_t usable,
                BTreePage* out);

// The salvage's estimate of its work before it knows which pages hold rows,
// in units of progress per page of the file (state.h says what each step
// counts).
inline constexpr std::int64_t kSalvageUnitsPerPage = 16;

// The database file, opened read-only.
class PageFile {
 public:
  // Opens `path` through `fs` and reads its header. Raises glf::Error when
  // the file cannot be opened or does not begin with the SQLite header text.
  // `progress`, when given, gets the salvage's first estimate of its work
  // (kSalvageUnitsPerPage a page) and one unit for each page classified.
  PageFile(const std::string& path, platform::FileSystem& fs,
           platform::ProgressCounter* progress = nullptr);
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  std::uint32_t pageSize() const { return pageSize_; }
  std::uint32_t usable() const { return usable_; }
  std::uint32_t pageCount() const { return pageCount_; }
  int encoding() const { return encoding_; }      // SQLITE_UTF8 / UTF16LE / BE
  int autoVacuum() const { return autoVacuum_; }  // 0, 1 full, 2 incremental
  const std::uint8_t* header() const { return header_; }
  bool pageSizeFromHeader() const { return pageSizeFromHeader_; }

  // Reads page `pgno` (zeros past the end of a truncated file); false when
  // the number is out of range or names a page that holds no b-tree data
  // (lock-byte page, pointer-map page).
  bool ReadPage(std::uint32_t pgno, Bytes* out) const;
  // The b-tree type of a page found by the classification pass (0: none).
  std::uint8_t Kind(std::uint32_t pgno) const {
    return (kind_[pgno / 2] >> (pgno % 2 * 4)) & 0xf;
  }
  // True for pages of the free list (deleted data).
  bool IsFree(std::uint32_t pgno) const { return free_[pgno]; }
  std::uint32_t freePages() const { return freePages_; }

  // The full payload of the cell at `off` of `page`, following its overflow
  // chain; false when the chain breaks.
  // `pgno` is the page the cell is on: a cell that runs past the end of a
  // truncated file is not read.
  bool ReadPayload(std::uint32_t pgno, const Bytes& page, std::uint32_t off,
                   std::uint64_t length, bool tableLeaf, Bytes* out) const;
  // Bytes of page `pgno` that the file really holds (less than the page size
  // only for the last page of a truncated file).
  std::uint64_t PresentBytes(std::uint32_t pgno) const {
    std::uint64_t start = static_cast<std::uint64_t>(pgno - 1) * pageSize_;
    return start >= fileSize_
               ? 0
               : std::min<std::uint64_t>(fileSize_ - start, pageSize_);
  }

  // Calls fn(rowid, record) for each cell of a table leaf page, a damaged
  // one included (ParseDamagedLeaf); record is null for a cell that cannot
  // be decoded, rowid kNoRowid when even the rowid cannot be read.
  // `damaged`, when given, is set before the first call: true for a damaged
  // leaf, whose cell pointers, and so the cells they lead to, may be garbage.
  using CellFn = std::function<void(std::int64_t, const Record*)>;
  void ForEachCell(std::uint32_t pgno, const CellFn& fn,
                   bool* damaged = nullptr) const;

  // Walks a table b-tree from `root`, claiming its pages in `claimed` and
  // calling onLeaf with each leaf page in key order; stops at pages already
  // claimed, out of range or not table pages, and returns the rowid range
  // below each as a hole, (lo, hi]. A leaf whose header still reads but
  // whose cell pointers do not (ParseDamagedLeaf) is a leaf too, not a hole:
  // `damagedLeaves`, when given, counts them.
  using Holes = std::vector<std::pair<std::int64_t, std::int64_t>>;
  Holes WalkTable(std::uint32_t root, PageSet* claimed,
                  const std::function<void(std::uint32_t)>& onLeaf,
                  std::uint32_t* damagedLeaves = nullptr) const;
  // Walks an index b-tree, claiming its pages; calls fn with each decodable
  // index record when given. True when every page and entry of the tree
  // could be read.
  bool WalkIndex(std::uint32_t root, PageSet* claimed,
                 const std::function<void(const Record&)>* fn) const;
  // A table page (leaf or interior) that no walk claimed and that is not
  // free: a page of a tree whose root or interior pages were lost.
  bool IsOrphan(std::uint32_t pgno, const PageSet& claimed) const {
    return pgno >= 1 && pgno <= pageCount_ && !claimed[pgno] && !free_[pgno] &&
           (Kind(pgno) == kTableLeaf || Kind(pgno) == kTableInterior);
  }

 private:
  void ReadAt(std::uint64_t offset, std::uint8_t* buf, std::size_t len) const;
  int ScorePageSize(std::uint32_t size, std::uint32_t reserved) const;
  void WalkFreeList();
  void Classify(platform::ProgressCounter* progress);
  bool Special(std::uint32_t pgno) const;
  bool LooksLikePointerMap() const;

  std::unique_ptr<platform::File> file_;
  std::uint64_t fileSize_ = 0;
  std::uint8_t header_[100] = {};
  std::uint32_t pageSize_ = 4096, usable_ = 4096, pageCount_ = 0;
  int encoding_ = SQLITE_UTF8;
  int autoVacuum_ = 0;
  bool pageSizeFromHeader_ = true;
  std::uint32_t freePages_ = 0;
  std::vector<std::uint8_t> kind_;  // two pages a byte, see Kind()
  PageSet free_;
};

}  // namespace glf::engine::salvage
