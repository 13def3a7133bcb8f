// The salvage's reader of pages (pages.h): the decoding of varints, records
// and b-tree page headers, and the PageFile's reading and walks. Nothing read
// is trusted: each offset, length and page number is checked against the page
// or the file before it is used.
#include "engine/salvage/pages.h"

#include <strings.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace glf::engine::salvage {

namespace {

// The big-endian 16-bit number at `p`.
std::uint32_t Get16(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 8) | p[1];
}

// Reads a varint from [p, end); returns its length, 0 when it runs off.
int GetVarint(const std::uint8_t* p, const std::uint8_t* end,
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

// Reads the header of a table leaf page that ParseBTree refuses because of
// its cell pointers (a page damaged after its header): true when the header
// itself reads as a table leaf's (its type, a cell count whose pointer array
// fits, a first free block, a cell content area and a fragment count that
// all lie within the page). Each pointer outside the cell content area is
// given as 0: its cell is one the page held but that cannot be read.
bool ParseDamagedLeaf(const Bytes& page, std::uint32_t pgno,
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

}  // namespace

bool DecodeRecord(const std::uint8_t* p, std::size_t n, Record* out) {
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

bool LooksLikeSchemaRow(const Record& r, bool strict) {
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

bool ParseBTree(const Bytes& page, std::uint32_t pgno, std::uint32_t usable,
                BTreePage* out) {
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

// ---- PageFile --------------------------------------------------------------

PageFile::PageFile(const std::string& path, platform::FileSystem& fs,
                   platform::ProgressCounter* progress) {
  try {
    file_ = fs.Open(path, platform::FileSystem::Mode::Read);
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

void PageFile::ReadAt(std::uint64_t offset, std::uint8_t* buf,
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
int PageFile::ScorePageSize(std::uint32_t size, std::uint32_t reserved) const {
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

bool PageFile::Special(std::uint32_t pgno) const {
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
bool PageFile::LooksLikePointerMap() const {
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

bool PageFile::ReadPage(std::uint32_t pgno, Bytes* out) const {
  if (pgno < 1 || pgno > pageCount_ || Special(pgno)) return false;
  out->resize(pageSize_);
  ReadAt(static_cast<std::uint64_t>(pgno - 1) * pageSize_, out->data(),
         pageSize_);
  return true;
}

// Follows the free list from the header; stops at a trunk page that is out
// of range, seen before, or holds an impossible leaf count or leaf number.
void PageFile::WalkFreeList() {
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

void PageFile::Classify(platform::ProgressCounter* progress) {
  Bytes buf;
  BTreePage bt;
  for (std::uint32_t pg = 1; pg <= pageCount_; ++pg) {
    if (ReadPage(pg, &buf) && ParseBTree(buf, pg, usable_, &bt)) {
      kind_[pg / 2] |= static_cast<std::uint8_t>(bt.type << (pg % 2 * 4));
    }
    if (progress) progress->Add();
  }
}

bool PageFile::ReadPayload(std::uint32_t pgno, const Bytes& page,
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

void PageFile::ForEachCell(std::uint32_t pgno, const CellFn& fn,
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

PageFile::Holes PageFile::WalkTable(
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

bool PageFile::WalkIndex(std::uint32_t root, PageSet* claimed,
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
