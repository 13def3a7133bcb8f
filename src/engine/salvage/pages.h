// Internal to the salvage: a read-only reader of the pages of a SQLite file
// that trusts nothing it reads. Every structure (header, free list, b-tree
// pages, cells, records, overflow chains) is checked before use; what fails a
// check is reported as unreadable, never followed.
//
// Layout relied on (the documented SQLite 3 file format): a 100-byte header
// (page size at 16, 1 = 65536; reserved bytes per page at 20; free-list trunk
// at 32; largest root page at 52, non-zero with auto-vacuum; text encoding
// at 56), b-tree pages of types 2/5/10/13 with 8- or 12-byte headers and a
// cell pointer array, varints, records of serial types, overflow chains of
// pages whose first 4 bytes name the next page.
#pragma once

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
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

inline std::uint32_t Get16(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 8) | p[1];
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads a varint from [p, end); returns its length, 0 when it runs off.
inline int GetVarint(const std::uint8_t* p, const std::uint8_t* end,
                     std::uint64_t* v) {
  std::uint64_t x = 0;
  for (int i = 0; i < 9; ++i) {
    if (p + i >= end) return 0;
    if (i == 8) {
      *v = (x << 8) | p[i];
      return 9;
    }
    x = (x << 7) | (p[i] & 0x7f);
    if (!(p[i] & 0x80)) {
      *v = x;
      return i + 1;
    }
  }
  return 0;
}

// Decodes a record; false unless the header and the body agree exactly.
inline bool DecodeRecord(const std::uint8_t* p, std::size_t n, Record* out) {
  out->clear();
  const std::uint8_t* end = p + n;
  std::uint64_t hdr;
  int len = GetVarint(p, end, &hdr);
  if (!len || hdr < static_cast<std::uint64_t>(len) || hdr > n) return false;
  std::vector<std::uint64_t> types;
  std::uint64_t body = 0;
  for (const std::uint8_t* q = p + len; q < p + hdr;) {
    std::uint64_t t;
    int l = GetVarint(q, p + hdr, &t);
    if (!l || t == 10 || t == 11) return false;
    q += l;
    static const int kIntSize[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    std::uint64_t size = t < 10 ? kIntSize[t] : (t - 12) / 2;
    if (size > n) return false;
    body += size;
    types.push_back(t);
  }
  if (types.empty() || body != n - hdr) return false;
  const std::uint8_t* d = p + hdr;
  for (auto t : types) {
    Val v;
    if (t == 0) {
      v.type = SQLITE_NULL;
    } else if (t <= 7) {
      static const int kSize[] = {0, 1, 2, 3, 4, 6, 8, 8};
      int size = kSize[t];
      std::uint64_t x = (d[0] & 0x80) && t != 7 ? ~std::uint64_t{0} : 0;
      for (int i = 0; i < size; ++i) x = (x << 8) | d[i];
      d += size;
      if (t == 7) {
        v.type = SQLITE_FLOAT;
        std::memcpy(&v.d, &x, sizeof x);
      } else {
        v.type = SQLITE_INTEGER;
        v.i = static_cast<std::int64_t>(x);
      }
    } else if (t == 8 || t == 9) {
      v.type = SQLITE_INTEGER;
      v.i = t == 9;
    } else {
      std::size_t size = (t - 12) / 2;
      v.type = t % 2 ? SQLITE_TEXT : SQLITE_BLOB;
      v.s.assign(reinterpret_cast<const char*>(d), size);
      d += size;
    }
    out->push_back(std::move(v));
  }
  return true;
}

// True for a record shaped like a row of sqlite_schema; unless `strict`, the
// SQL text may be damaged.
inline bool LooksLikeSchemaRow(const Record& r, bool strict = true) {
  if (r.size() != 5 || r[0].type != SQLITE_TEXT || r[1].type != SQLITE_TEXT ||
      r[2].type != SQLITE_TEXT) {
    return false;
  }
  const std::string& t = r[0].s;
  if (t != "table" && t != "index" && t != "view" && t != "trigger") {
    return false;
  }
  bool rootOk =
      r[3].type == SQLITE_INTEGER || (r[3].type == SQLITE_NULL && t != "table");
  bool sqlOk = !strict || r[4].type == SQLITE_NULL ||
               (r[4].type == SQLITE_TEXT && r[4].s.size() > 6 &&
                strncasecmp(r[4].s.c_str(), "CREATE", 6) == 0);
  return rootOk && sqlOk;
}

// A parsed b-tree page header: its type, right child and cell offsets.
struct BTreePage {
  std::uint8_t type = 0;
  std::uint32_t rightChild = 0;
  std::vector<std::uint32_t> cells;
};

// Parses the b-tree page header of `page` (number `pgno`; page 1's starts at
// byte 100); false when it is not a plausible b-tree page.
inline bool ParseBTree(const Bytes& page, std::uint32_t pgno,
                       std::uint32_t usable, BTreePage* out) {
  std::uint32_t h = pgno == 1 ? 100 : 0;
  if (page.size() < usable || h + 12 > usable) return false;
  const std::uint8_t* p = page.data() + h;
  std::uint8_t t = p[0];
  if (t != kIndexInterior && t != kTableInterior && t != kIndexLeaf &&
      t != kTableLeaf) {
    return false;
  }
  std::uint32_t hsize = t >= kIndexLeaf ? 8 : 12;
  std::uint32_t n = Get16(p + 3);
  std::uint32_t arrayEnd = h + hsize + 2 * n;
  if (arrayEnd > usable) return false;
  out->type = t;
  out->rightChild = hsize == 12 ? Get32(p + 8) : 0;
  out->cells.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t off = Get16(p + hsize + 2 * i);
    if (off < arrayEnd || off + 4 > usable) return false;
    out->cells[i] = off;
  }
  return true;
}

// Reads the header of a table leaf page that ParseBTree refuses because of
// its cell pointers (a page damaged after its header): true when the header
// itself reads as a table leaf's (its type, a cell count whose pointer array
// fits, a first free block, a cell content area and a fragment count that
// all lie within the page). Each pointer outside the cell content area is
// given as 0: its cell is one the page held but that cannot be read.
inline bool ParseDamagedLeaf(const Bytes& page, std::uint32_t pgno,
                             std::uint32_t usable, BTreePage* out) {
  std::uint32_t h = pgno == 1 ? 100 : 0;
  if (page.size() < usable || h + 8 > usable) return false;
  const std::uint8_t* p = page.data() + h;
  if (p[0] != kTableLeaf) return false;
  std::uint32_t n = Get16(p + 3);
  std::uint32_t arrayEnd = h + 8 + 2 * n;
  std::uint32_t freeBlock = Get16(p + 1);
  std::uint32_t content = Get16(p + 5);
  if (content == 0) content = 65536;
  if (arrayEnd > usable || content < arrayEnd || content > usable ||
      (freeBlock && (freeBlock < arrayEnd || freeBlock + 4 > usable)) ||
      p[7] > 60) {
    return false;
  }
  out->type = kTableLeaf;
  out->rightChild = 0;
  out->cells.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t off = Get16(p + 8 + 2 * i);
    out->cells[i] = off >= content && off + 4 <= usable ? off : 0;
  }
  return true;
}

// The database file, opened read-only.
// The salvage's estimate of its work before it knows which pages hold rows,
// in units of progress per page of the file (state.h says what
// each step counts).
inline constexpr std::int64_t kSalvageUnitsPerPage = 16;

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

// ---- PageFile --------------------------------------------------------------

inline PageFile::PageFile(const std::string& path, platform::FileSystem& fs,
                          platform::ProgressCounter* progress) {
  try {
    file_ = fs.Open(path, platform::FileSystem::Mode::kRead);
    fileSize_ = file_->Size();
  } catch (const Error& e) {
    throw Error(e.SystemCode() == ENOENT ? "Could not find file '" + path + "'."
                                         : e.Description());
  }
  if (fileSize_ >= 100) ReadAt(0, header_, 100);
  if (fileSize_ < 512 || std::memcmp(header_, "SQLite format 3", 16) != 0)
    throw Error("Unrecognized database format '" + path + "'.");
  std::uint32_t reserved = header_[20];
  std::uint32_t size = Get16(header_ + 16);
  if (size == 1) size = 65536;
  bool valid = size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
  // The header's page size and reserved bytes stand unless other values
  // explain the pages better (a damaged header byte).
  int best = valid ? ScorePageSize(size, reserved) : -1;
  std::uint32_t chosen = valid ? size : 4096, chosenReserved = reserved;
  for (std::uint32_t r : {reserved, 0u}) {
    for (std::uint32_t s = 512; s <= 65536; s *= 2) {
      int score = ScorePageSize(s, r);
      if (score > best) {
        best = score;
        chosen = s;
        chosenReserved = r;
      }
    }
  }
  pageSizeFromHeader_ = chosen == size && chosenReserved == reserved;
  pageSize_ = chosen;
  usable_ = chosenReserved + 480 <= chosen ? chosen - chosenReserved : chosen;
  pageCount_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>((fileSize_ + chosen - 1) / chosen, 0x7fffffff));
  // UTF-16 only when page 1 does not hold the schema's words in UTF-8 (a
  // damaged encoding field would garble every text).
  std::uint32_t enc = Get32(header_ + 56);
  Bytes first(pageSize_);
  ReadAt(0, first.data(), pageSize_);
  std::string page1(first.begin(), first.end());
  bool utf8Words = page1.find("CREATE TABLE") != std::string::npos;
  encoding_ = utf8Words || (enc != 2 && enc != 3) ? SQLITE_UTF8
              : enc == 2                          ? SQLITE_UTF16LE
                                                  : SQLITE_UTF16BE;
  kind_.assign(pageCount_ / 2 + 1, 0);
  // Pointer-map pages only when page 2 really is one: a damaged auto-vacuum
  // field would otherwise hide b-tree pages.
  if (Get32(header_ + 52) != 0 && LooksLikePointerMap()) {
    autoVacuum_ = Get32(header_ + 64) ? 2 : 1;
  }
  free_.assign(pageCount_ + 1, false);
  WalkFreeList();
  if (progress) progress->SetTotal(kSalvageUnitsPerPage * pageCount_);
  Classify(progress);
}

inline void PageFile::ReadAt(std::uint64_t offset, std::uint8_t* buf,
                             std::size_t len) const {
  // Past the end, or unreadable: zeros.
  std::size_t done = 0;
  try {
    done = file_->ReadAt(offset, buf, len);
  } catch (const Error&) {
  }
  std::memset(buf + done, 0, len - done);
}

// Points for the sampled pages that parse as b-tree pages at this size, more
// for those whose first cell ends exactly at the end of the page, as cells
// are placed from the end of the page.
inline int PageFile::ScorePageSize(std::uint32_t size,
                                   std::uint32_t reserved) const {
  std::uint32_t usable = reserved + 480 <= size ? size - reserved : size;
  std::uint64_t pages = (fileSize_ + size - 1) / size;
  std::uint64_t step = std::max<std::uint64_t>(1, pages / 48);
  int score = 0;
  Bytes buf(size);
  for (std::uint64_t pg = 1; pg <= pages; pg += step) {
    ReadAt((pg - 1) * size, buf.data(), size);
    BTreePage bt;
    if (!ParseBTree(buf, static_cast<std::uint32_t>(pg), usable, &bt)) {
      continue;
    }
    score += 1;
    std::uint32_t top = 0;
    for (auto off : bt.cells) top = std::max(top, off);
    if (bt.cells.empty()) continue;
    // The size of the cell that lies highest.
    const std::uint8_t* p = buf.data() + top;
    const std::uint8_t* end = buf.data() + usable;
    std::uint64_t a = 0, b = 0;
    std::uint64_t cell = 0;
    if (bt.type == kTableInterior) {
      int l = GetVarint(p + 4, end, &a);
      cell = l ? 4 + l : 0;
    } else {
      int skip = bt.type == kIndexInterior ? 4 : 0;
      int l1 = GetVarint(p + skip, end, &a);
      int l2 = bt.type == kTableLeaf && l1 ? GetVarint(p + l1, end, &b) : 0;
      if (l1 && (bt.type != kTableLeaf || l2)) {
        std::uint64_t u = usable;
        std::uint64_t x =
            bt.type == kTableLeaf ? u - 35 : (u - 12) * 64 / 255 - 23;
        std::uint64_t m = (u - 12) * 32 / 255 - 23;
        std::uint64_t local = a;
        if (a > x) {
          std::uint64_t k = m + (a - m) % (u - 4);
          local = (k <= x ? k : m) + 4;
        }
        cell = skip + l1 + l2 + local;
      }
    }
    if (cell && top + cell == usable) score += 4;
  }
  return score;
}

inline bool PageFile::Special(std::uint32_t pgno) const {
  if (static_cast<std::uint64_t>(pgno - 1) * pageSize_ == 0x40000000ULL) {
    return true;  // the lock-byte page
  }
  if (autoVacuum_ && pgno >= 2) {
    std::uint32_t span = usable_ / 5 + 1;
    if ((pgno - 2) % span == 0) return true;  // pointer-map page
  }
  return false;
}

// Page 2 of an auto-vacuum file maps the pages after it: 5-byte entries of a
// type 1..5 and a parent page (none for a root or a free page).
inline bool PageFile::LooksLikePointerMap() const {
  if (pageCount_ < 3) return false;
  Bytes buf(pageSize_);
  ReadAt(pageSize_, buf.data(), pageSize_);
  std::uint32_t entries = std::min(pageCount_ - 2, usable_ / 5);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint8_t* e = buf.data() + 5 * i;
    std::uint32_t parent = Get32(e + 1);
    if (e[0] < 1 || e[0] > 5 || parent > pageCount_ ||
        ((e[0] == 1 || e[0] == 2) && parent != 0)) {
      return false;
    }
  }
  return true;
}

inline bool PageFile::ReadPage(std::uint32_t pgno, Bytes* out) const {
  if (pgno < 1 || pgno > pageCount_ || Special(pgno)) return false;
  out->resize(pageSize_);
  ReadAt(static_cast<std::uint64_t>(pgno - 1) * pageSize_, out->data(),
         pageSize_);
  return true;
}

// Follows the free list from the header; stops at a trunk page that is out
// of range, seen before, or holds an impossible leaf count or leaf number.
inline void PageFile::WalkFreeList() {
  Bytes buf;
  std::uint32_t trunk = Get32(header_ + 32);
  std::uint32_t maxLeaves = usable_ / 4 - 2;
  while (trunk >= 2 && trunk <= pageCount_ && !free_[trunk] &&
         ReadPage(trunk, &buf)) {
    std::uint32_t n = Get32(buf.data() + 4);
    if (n > maxLeaves) break;
    std::vector<std::uint32_t> leaves(n);
    bool ok = true;
    for (std::uint32_t i = 0; i < n && ok; ++i) {
      leaves[i] = Get32(buf.data() + 8 + 4 * i);
      ok = leaves[i] >= 2 && leaves[i] <= pageCount_;
    }
    if (!ok) break;
    free_[trunk] = true;
    ++freePages_;
    for (auto leaf : leaves) {
      if (!free_[leaf]) ++freePages_;
      free_[leaf] = true;
    }
    trunk = Get32(buf.data());
  }
}

inline void PageFile::Classify(platform::ProgressCounter* progress) {
  Bytes buf;
  BTreePage bt;
  for (std::uint32_t pg = 1; pg <= pageCount_; ++pg) {
    if (ReadPage(pg, &buf) && ParseBTree(buf, pg, usable_, &bt)) {
      kind_[pg / 2] |= static_cast<std::uint8_t>(bt.type << (pg % 2 * 4));
    }
    if (progress) progress->Add();
  }
}

inline bool PageFile::ReadPayload(std::uint32_t pgno, const Bytes& page,
                                  std::uint32_t off, std::uint64_t length,
                                  bool tableLeaf, Bytes* out) const {
  std::uint64_t u = usable_;
  std::uint64_t x = tableLeaf ? u - 35 : (u - 12) * 64 / 255 - 23;
  std::uint64_t m = (u - 12) * 32 / 255 - 23;
  if (length > std::uint64_t{pageCount_} * u || length > 1000000000) {
    return false;
  }
  std::uint64_t local = length;
  if (length > x) {
    std::uint64_t k = m + (length - m) % (u - 4);
    local = k <= x ? k : m;
  }
  bool overflow = local < length;
  if (off + local + (overflow ? 4 : 0) > std::min(u, PresentBytes(pgno))) {
    return false;
  }
  out->assign(page.begin() + off, page.begin() + off + local);
  if (!overflow) return true;
  std::uint32_t next = Get32(page.data() + off + local);
  Bytes buf;
  std::uint32_t hops = 0;
  while (out->size() < length) {
    // An overflow page is never a page the free list or a b-tree holds.
    if (++hops > pageCount_ || free_[next < free_.size() ? next : 0] ||
        !ReadPage(next, &buf) || Kind(next)) {
      return false;
    }
    std::uint64_t take = std::min<std::uint64_t>(u - 4, length - out->size());
    if (PresentBytes(next) < take + 4) return false;
    out->insert(out->end(), buf.begin() + 4, buf.begin() + 4 + take);
    next = Get32(buf.data());
  }
  return true;
}

inline void PageFile::ForEachCell(std::uint32_t pgno, const CellFn& fn,
                                  bool* damaged) const {
  Bytes page, payload;
  BTreePage bt;
  if (damaged) *damaged = false;
  if (!ReadPage(pgno, &page)) return;
  if (!ParseBTree(page, pgno, usable_, &bt)) {
    if (!ParseDamagedLeaf(page, pgno, usable_, &bt)) return;
    if (damaged) *damaged = true;
  }
  if (bt.type != kTableLeaf) return;
  const std::uint8_t* end = page.data() + usable_;
  Record rec;
  for (auto off : bt.cells) {
    if (!off) {  // a pointer of a damaged page: the cell cannot be found
      fn(kNoRowid, nullptr);
      continue;
    }
    std::uint64_t length, rowid;
    int l1 = GetVarint(page.data() + off, end, &length);
    int l2 = l1 ? GetVarint(page.data() + off + l1, end, &rowid) : 0;
    if (!l2 || length == 0) {
      fn(kNoRowid, nullptr);
      continue;
    }
    auto id = static_cast<std::int64_t>(rowid);
    if (ReadPayload(pgno, page, off + l1 + l2, length, true, &payload) &&
        DecodeRecord(payload.data(), payload.size(), &rec)) {
      fn(id, &rec);
    } else {
      fn(id, nullptr);
    }
  }
}

inline PageFile::Holes PageFile::WalkTable(
    std::uint32_t root, PageSet* claimed,
    const std::function<void(std::uint32_t)>& onLeaf,
    std::uint32_t* damagedLeaves) const {
  Holes holes;
  std::function<void(std::uint32_t, std::int64_t, std::int64_t, int)> visit =
      [&](std::uint32_t pg, std::int64_t lo, std::int64_t hi, int depth) {
        Bytes page;
        BTreePage bt;
        if (depth > 40 || pg < 1 || pg > pageCount_ || (*claimed)[pg] ||
            !ReadPage(pg, &page)) {
          holes.emplace_back(lo, hi);
          return;
        }
        if (!ParseBTree(page, pg, usable_, &bt)) {
          if (!ParseDamagedLeaf(page, pg, usable_, &bt)) {
            holes.emplace_back(lo, hi);
            return;
          }
          if (damagedLeaves) ++*damagedLeaves;
        } else if (bt.type != kTableLeaf && bt.type != kTableInterior) {
          holes.emplace_back(lo, hi);
          return;
        }
        (*claimed)[pg] = true;
        if (bt.type == kTableLeaf) {
          onLeaf(pg);
          return;
        }
        const std::uint8_t* end = page.data() + usable_;
        std::int64_t prev = lo;
        for (auto off : bt.cells) {
          std::uint64_t key;
          if (!GetVarint(page.data() + off + 4, end, &key)) continue;
          auto k = static_cast<std::int64_t>(key);
          visit(Get32(page.data() + off), prev, k, depth + 1);
          prev = k;
        }
        visit(bt.rightChild, prev, hi, depth + 1);
      };
  visit(root, INT64_MIN, INT64_MAX, 0);
  return holes;
}

inline bool PageFile::WalkIndex(
    std::uint32_t root, PageSet* claimed,
    const std::function<void(const Record&)>* fn) const {
  bool whole = true;
  std::function<void(std::uint32_t, int)> visit = [&](std::uint32_t pg,
                                                      int depth) {
    Bytes page, payload;
    BTreePage bt;
    if (depth > 40 || pg < 1 || pg > pageCount_ || (*claimed)[pg] ||
        !ReadPage(pg, &page) || !ParseBTree(page, pg, usable_, &bt) ||
        (bt.type != kIndexLeaf && bt.type != kIndexInterior)) {
      whole = false;
      return;
    }
    (*claimed)[pg] = true;
    const std::uint8_t* end = page.data() + usable_;
    bool interior = bt.type == kIndexInterior;
    Record rec;
    for (auto off : bt.cells) {
      if (interior) visit(Get32(page.data() + off), depth + 1);
      std::uint32_t p = off + (interior ? 4 : 0);
      std::uint64_t length;
      int l = GetVarint(page.data() + p, end, &length);
      if (!fn) continue;
      if (l && ReadPayload(pg, page, p + l, length, false, &payload) &&
          DecodeRecord(payload.data(), payload.size(), &rec)) {
        (*fn)(rec);
      } else {
        whole = false;
      }
    }
    if (interior) visit(bt.rightChild, depth + 1);
  };
  visit(root, 0);
  return whole;
}

}  // namespace glf::engine::salvage
