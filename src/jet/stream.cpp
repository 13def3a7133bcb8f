// Encoding and decoding of the reader's frames. Every decoder reads through
// a bounds-checked cursor and accepts a payload only when it is consumed
// exactly, so a damaged or hostile stream is refused, never overrun.
#include "jet/stream.h"

#include <cstring>

namespace glf::jet {
namespace {

// Reads little-endian numbers and strings from a payload; any read past the
// end clears ok() and yields zeros.
class Cursor {
 public:
  // Holds a reference to the payload, so the payload must outlive the cursor; each decoder below
  // builds one on its own parameter.
  explicit Cursor(const std::string& s) : s_(s) {}
  bool ok() const { return ok_; }
  // True only when no read failed and every byte was used; decoders return this, so a payload with
  // trailing bytes is refused.
  bool AtEnd() const { return ok_ && pos_ == s_.size(); }

  // Assembles n bytes, least significant first. Once a read fails, ok_ stays false and every later
  // read returns zero, so a decoder can read several fields and test ok() once.
  std::uint64_t Bytes(std::size_t n) {
    // Compares what remains with n instead of computing pos_ + n, which cannot overflow because
    // pos_ never passes the size. Example: a 6-byte payload at pos_ 4 asked for 4 bytes has 2 left
    // and fails.
    if (!ok_ || s_.size() - pos_ < n) {
      ok_ = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s_[pos_ + i]))
           << (8 * i);
    pos_ += n;
    return v;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Bytes(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Bytes(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Bytes(4)); }
  std::uint64_t U64() { return Bytes(8); }
  // Reinterprets the bits with memcpy, the inverse of PayloadBuilder::F64; after a failed read the
  // bits are zero, giving 0.0.
  double F64() {
    std::uint64_t bits = U64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  float F32() {
    std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // The limit is tested before the remaining length, so a length over the limit fails even when
  // the bytes are present; names and problems pass kMaxNameBytes, values keep the default
  // kMaxValueBytes.
  std::string Str(std::uint32_t limit = kMaxValueBytes) {
    std::uint32_t n = U32();
    if (!ok_ || n > limit || s_.size() - pos_ < n) {
      ok_ = false;
      return {};
    }
    std::string r = s_.substr(pos_, n);
    pos_ += n;
    return r;
  }

 private:
  const std::string& s_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// A Table frame declaring more columns than kMaxColumns is refused before any column is allocated.
constexpr std::uint32_t kMaxNameBytes = 4096;
constexpr std::uint32_t kMaxColumns = 4096;

}  // namespace

// ---- Writing -------------------------------------------------------------

void PayloadBuilder::U16(std::uint16_t v) {
  for (int i = 0; i < 2; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PayloadBuilder::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PayloadBuilder::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PayloadBuilder::F64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U64(bits);
}
void PayloadBuilder::F32(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}
// A 4-byte length, then the raw bytes, as Cursor::Str reads them; an empty string is just four
// zero bytes.
void PayloadBuilder::Str(std::string_view s) {
  U32(static_cast<std::uint32_t>(s.size()));
  bytes_.append(s.data(), s.size());
}

// Writes the 5-byte header FrameSplitter::Next parses. Example: a 300-byte Row payload gets 'R',
// 0x2c, 0x01, 0x00, 0x00.
void AppendFrame(std::string* out, FrameType type, const std::string& payload) {
  out->push_back(static_cast<char>(type));
  std::uint32_t n = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(n >> (8 * i)));
  out->append(payload);
}

std::string EncodeHello(const HelloInfo& h) {
  PayloadBuilder b;
  // The magic goes first so DecodeHello can refuse another stream before reading any other field.
  b.Str(kStreamMagic);
  b.U8(h.jetVersion);
  b.U16(h.codePage);
  b.U32(static_cast<std::uint32_t>(h.tables.size()));
  for (const std::string& t : h.tables) b.Str(t);
  b.U32(static_cast<std::uint32_t>(h.catalogProblems.size()));
  for (const std::string& p : h.catalogProblems) b.Str(p);
  return b.bytes();
}

// Indexes are left to EncodeIndexes; DecodeTable clears them, so they only arrive in their own
// frame.
std::string EncodeTable(const TableInfo& t) {
  PayloadBuilder b;
  b.U32(t.ordinal);
  b.Str(t.name);
  b.U32(t.declaredRows);
  b.U16(static_cast<std::uint16_t>(t.columns.size()));
  for (const ColumnInfo& c : t.columns) {
    b.Str(c.name);
    b.U8(c.type);
    b.U32(c.size);
    b.U8(c.flags);
    b.U8(c.precision);
    b.U8(c.scale);
  }
  return b.bytes();
}

std::string EncodeIndexes(const TableInfo& t) {
  PayloadBuilder b;
  b.U32(t.ordinal);
  b.U16(static_cast<std::uint16_t>(t.indexes.size()));
  for (const IndexInfo& x : t.indexes) {
    b.Str(x.name);
    // Bits 1, 2 and 4, unpacked the same way by DecodeIndexes; a primary unique index writes 3.
    b.U8(static_cast<std::uint8_t>((x.primary ? 1 : 0) | (x.unique ? 2 : 0) |
                                   (x.foreignKey ? 4 : 0)));
    b.U8(static_cast<std::uint8_t>(x.keys.size()));
    for (const IndexKey& k : x.keys) {
      b.U16(k.column);
      b.U8(k.descending ? 1 : 0);
    }
  }
  return b.bytes();
}

std::string EncodeQuery(const QueryInfo& q) {
  PayloadBuilder b;
  b.Str(q.name);
  b.Str(q.sql);
  b.Str(q.problem);
  return b.bytes();
}

std::string EncodeUnit(std::uint32_t unit) {
  PayloadBuilder b;
  b.U32(unit);
  return b.bytes();
}

std::string EncodeUnitEnd(std::uint32_t unit, std::uint64_t items) {
  PayloadBuilder b;
  b.U32(unit);
  b.U64(items);
  return b.bytes();
}

std::string EncodeText(std::string_view text) {
  PayloadBuilder b;
  b.Str(text);
  return b.bytes();
}

// Writes the tag, then only the fields that tag uses, in the order DecodeRow reads them. Int keeps
// the low 32 bits of integer; DecodeRow sign-extends them, so -2147483648 travels as 0x80000000.
void EncodeValue(PayloadBuilder* b, const RowValue& v) {
  b->U8(static_cast<std::uint8_t>(v.tag));
  switch (v.tag) {
    case ValueTag::Null:
    case ValueTag::False:
    case ValueTag::True:
      break;
    case ValueTag::Int:
      b->U32(static_cast<std::uint32_t>(v.integer));
      break;
    // Narrowed to float; DecodeRow widens it back, so only values a float holds exactly return
    // unchanged.
    case ValueTag::Single:
      b->F32(static_cast<float>(v.number));
      break;
    case ValueTag::Double:
    case ValueTag::Date:
      b->F64(v.number);
      break;
    case ValueTag::Currency:
      b->I64(v.integer);
      break;
    case ValueTag::Text:
    case ValueTag::Binary:
    case ValueTag::Decimal:
      b->Str(v.text);
      break;
    case ValueTag::Unreadable:
      b->Str(v.problem);
      break;
    // The reason comes before the partial text; DecodeRow reads them in this order with different
    // limits.
    case ValueTag::PartialText:
      b->Str(v.problem);
      b->Str(v.text);
      break;
  }
}

// ---- Reading -------------------------------------------------------------

void FrameSplitter::Feed(const char* data, std::size_t size) {
  if (broken_) return;
  // Drop what has been handed out before the buffer grows again.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > (1u << 20) && start_ * 2 > buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(data, size);
}

std::optional<Frame> FrameSplitter::Next() {
  // Five bytes are the type and length; fewer means waiting, not an error.
  if (broken_ || Pending() < 5) return std::nullopt;
  const char* p = buffer_.data() + start_;
  auto type = static_cast<FrameType>(static_cast<unsigned char>(p[0]));
  // An unknown type byte marks the stream broken instead of waiting, and every later call returns
  // nothing.
  switch (type) {
    case FrameType::Hello:
    case FrameType::UnitBegin:
    case FrameType::Table:
    case FrameType::Indexes:
    case FrameType::Query:
    case FrameType::Row:
    case FrameType::Note:
    case FrameType::Lost:
    case FrameType::UnitEnd:
    case FrameType::Done:
    case FrameType::Fatal:
      break;
    default:
      broken_ = true;
      return std::nullopt;
  }
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i)
    n |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[1 + i]))
         << (8 * i);
  // A length over kMaxPayload breaks the stream before any of its payload is awaited, e.g. the
  // header 'R' ff ff ff ff.
  if (n > kMaxPayload) {
    broken_ = true;
    return std::nullopt;
  }
  // A valid header whose payload has not all arrived leaves start_ alone, so the header is parsed
  // again next call. Example: 7 of a 10-byte payload pending returns nothing.
  if (Pending() - 5 < n) return std::nullopt;
  Frame f{type, buffer_.substr(start_ + 5, n)};
  start_ += 5 + n;
  return f;
}

// Returns false on a wrong magic before out is written; later failures may leave out partly
// filled.
bool DecodeHello(const std::string& payload, HelloInfo* out) {
  Cursor c(payload);
  if (c.Str(kMaxNameBytes) != kStreamMagic) return false;
  out->jetVersion = c.U8();
  out->codePage = c.U16();
  std::uint32_t n = c.U32();
  // Every name takes at least its 4-byte length, so a count over a quarter of the payload cannot
  // fit: a 100-byte payload allows at most 25. This bounds the loop without trusting the count.
  if (!c.ok() || n > payload.size() / 4) return false;
  out->tables.clear();
  for (std::uint32_t i = 0; i < n && c.ok(); ++i)
    out->tables.push_back(c.Str(kMaxNameBytes));
  std::uint32_t problems = c.U32();
  if (!c.ok() || problems > payload.size() / 4) return false;
  out->catalogProblems.clear();
  for (std::uint32_t i = 0; i < problems && c.ok(); ++i)
    out->catalogProblems.push_back(c.Str(kMaxNameBytes));
  return c.AtEnd();
}

// Fields are stored as they are read, so on false out holds a partial table.
bool DecodeTable(const std::string& payload, TableInfo* out) {
  Cursor c(payload);
  out->ordinal = c.U32();
  out->name = c.Str(kMaxNameBytes);
  out->declaredRows = c.U32();
  std::uint16_t cols = c.U16();
  if (!c.ok() || cols > kMaxColumns) return false;
  out->columns.assign(cols, ColumnInfo{});
  for (ColumnInfo& col : out->columns) {
    col.name = c.Str(kMaxNameBytes);
    col.type = c.U8();
    col.size = c.U32();
    col.flags = c.U8();
    col.precision = c.U8();
    col.scale = c.U8();
    if (!c.ok()) return false;
  }
  // Any indexes from an earlier use of out are dropped; they come in their own frame.
  out->indexes.clear();
  return c.AtEnd();
}

bool DecodeIndexes(const std::string& payload, TableInfo* t) {
  Cursor c(payload);
  // The ordinal ties this frame to the table already decoded into t.
  if (c.U32() != t->ordinal) return false;
  std::uint16_t idx = c.U16();
  if (!c.ok()) return false;
  // Built locally and assigned only on full success, so a refused payload leaves t's indexes
  // unchanged.
  std::vector<IndexInfo> indexes(idx);
  for (IndexInfo& x : indexes) {
    x.name = c.Str(kMaxNameBytes);
    std::uint8_t kind = c.U8();
    x.primary = (kind & 1) != 0;
    x.unique = (kind & 2) != 0;
    x.foreignKey = (kind & 4) != 0;
    std::uint8_t keys = c.U8();
    if (!c.ok()) return false;
    x.keys.assign(keys, IndexKey{});
    for (IndexKey& k : x.keys) {
      k.column = c.U16();
      k.descending = c.U8() != 0;
      // Refuses a key outside the table's columns, e.g. column 3 of three, so callers may index
      // t->columns with any accepted key.
      if (!c.ok() || k.column >= t->columns.size()) return false;
    }
  }
  if (!c.AtEnd()) return false;
  t->indexes = std::move(indexes);
  return true;
}

bool DecodeQuery(const std::string& payload, QueryInfo* out) {
  Cursor c(payload);
  out->name = c.Str(kMaxNameBytes);
  out->sql = c.Str();
  out->problem = c.Str(kMaxNameBytes);
  return c.AtEnd();
}

bool DecodeUnit(const std::string& payload, std::uint32_t* unit) {
  Cursor c(payload);
  *unit = c.U32();
  return c.AtEnd();
}

bool DecodeUnitEnd(const std::string& payload, std::uint32_t* unit,
                   std::uint64_t* items) {
  Cursor c(payload);
  *unit = c.U32();
  *items = c.U64();
  return c.AtEnd();
}

bool DecodeText(const std::string& payload, std::string* text) {
  Cursor c(payload);
  *text = c.Str();
  return c.AtEnd();
}

// A row with fewer values than columns fails on a read past the end; one with more fails AtEnd.
bool DecodeRow(const std::string& payload, std::size_t columns,
               std::vector<RowValue>* out) {
  Cursor c(payload);
  out->resize(columns);
  for (RowValue& v : *out) {
    v.tag = static_cast<ValueTag>(c.U8());
    // Cleared because out may be reused; integer and number keep earlier contents unless the tag
    // sets them.
    v.text.clear();
    v.problem.clear();
    switch (v.tag) {
      case ValueTag::Null:
      case ValueTag::False:
      case ValueTag::True:
        break;
      case ValueTag::Int:
        // Going through int32 sign-extends the 4 bytes into the 64-bit field.
        v.integer = static_cast<std::int32_t>(c.U32());
        break;
      case ValueTag::Single:
        v.number = c.F32();
        break;
      case ValueTag::Double:
      case ValueTag::Date:
        v.number = c.F64();
        break;
      case ValueTag::Currency:
        v.integer = static_cast<std::int64_t>(c.U64());
        break;
      case ValueTag::Text:
      case ValueTag::Binary:
      case ValueTag::Decimal:
        v.text = c.Str();
        break;
      case ValueTag::Unreadable:
        v.problem = c.Str(kMaxNameBytes);
        break;
      case ValueTag::PartialText:
        v.problem = c.Str(kMaxNameBytes);
        v.text = c.Str();
        break;
      // An unknown tag refuses the row, since its field sizes are not known.
      default:
        return false;
    }
    if (!c.ok()) return false;
  }
  return c.AtEnd();
}

}  // namespace glf::jet
