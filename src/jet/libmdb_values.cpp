// Values of one row, read from the bytes libmdb located for each column.
//
//   1. The row is cracked again (mdb_crack_row) to learn which columns are
//      Null and where each value lies on the page.
//   2. Fixed-size values (numbers, amounts, dates) are copied bit for bit.
//   3. Texts go through libmdb's own conversion to UTF-8; characters it could
//      not convert come back as '?', which is noticed by counting and
//      reported with the (partial) text.
//   4. Memos and OLE objects are gathered from their long-value pages with
//      libmdb's chunk reader, bounded by the length the row declares; a chain
//      that ends early gives a partial memo (reported) or an unreadable
//      object.
// Every damaged-data guard here exists because libmdb trusts the file: a
// value that would lead it outside the page, or into one of its loops on
// malformed text, is reported as unreadable instead of handed to libmdb.
#include "jet/libmdb_values.h"

#include <algorithm>
#include <cstring>

namespace glf::jet {
namespace {

constexpr int kOffsetMask = 0x1fff;
constexpr std::size_t kMemoHeader = 12;  // MDB_MEMO_OVERHEAD

// The '?' characters in a text before conversion, and the length that may
// safely be handed to libmdb (an odd trailing byte of a two-byte text would
// make its converter loop for ever).
struct TextScan {
  std::size_t questionMarks = 0;
  std::size_t usable = 0;
};

TextScan ScanText(const unsigned char* s, std::size_t n, bool jet4) {
  TextScan r;
  if (!jet4) {
    r.questionMarks = static_cast<std::size_t>(std::count(s, s + n, '?'));
    r.usable = n;
    return r;
  }
  if (n >= 2 && s[0] == 0xff && s[1] == 0xfe) {
    // Compressed: single bytes, with a 0 byte switching to and from pairs.
    bool compressed = true;
    std::size_t i = 2;
    while (i < n) {
      if (s[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        if (s[i] == '?') ++r.questionMarks;
        ++i;
      } else if (n - i >= 2) {
        if (s[i] == '?' && s[i + 1] == 0) ++r.questionMarks;
        i += 2;
      } else {
        break;  // a lone byte where a pair belongs
      }
    }
    r.usable = i;
    return r;
  }
  r.usable = n - n % 2;
  for (std::size_t i = 0; i + 1 < r.usable; i += 2)
    if (s[i] == '?' && s[i + 1] == 0) ++r.questionMarks;
  return r;
}

// Converts a text or memo's bytes with libmdb; sets *problem when the result
// is not the exact text.
std::string ConvertText(MdbHandle* mdb, const unsigned char* src, std::size_t n,
                        std::string* problem) {
  const bool jet4 = mdb->f->jet_version != MDB_VER_JET3;
  TextScan scan = ScanText(src, n, jet4);
  if (scan.usable < n) *problem = "the text ends in half a character";
  if (scan.usable == 0) return {};
  // At most three bytes of UTF-8 per source byte, plus libmdb's terminator.
  std::string out(3 * scan.usable + 8, '\0');
  std::string in(reinterpret_cast<const char*>(src), scan.usable);
  int got =
      mdb_unicode2ascii(mdb, in.data(), in.size(), out.data(), out.size() - 1);
  out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  if (static_cast<std::size_t>(std::count(out.begin(), out.end(), '?')) >
      scan.questionMarks)
    *problem = "characters that cannot be converted were replaced by '?'";
  return out;
}

// Reads a memo or OLE value's bytes; false with *problem when the long-value
// chain gives out before the declared length.
bool ReadLongValue(MdbHandle* mdb, MdbColumn* col, const MdbField& field,
                   std::string* out, std::string* problem) {
  const unsigned char* pg = mdb->pg_buf;
  const std::uint32_t raw =
      static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, field.start));
  const std::uint32_t declared = raw & 0x3fffffffu;
  if (declared > kMaxValueBytes) {
    *problem = "declares " + std::to_string(declared) +
               " bytes, more than the largest value read (64 MB)";
    return false;
  }
  if ((raw & 0x80000000u) &&
      static_cast<std::size_t>(field.siz) - kMemoHeader != declared) {
    *problem = "the value stored in the row does not have its declared length";
    return false;
  }
  char header[kMemoHeader];
  std::memcpy(header, pg + field.start, kMemoHeader);
  std::vector<char> chunk(2 * MDB_PGSIZE);
  col->cur_value_start = field.start;
  col->cur_value_len = field.siz;
  col->bind_ptr = chunk.data();
  out->clear();
  std::size_t n = mdb_ole_read(mdb, col, header, chunk.size());
  out->append(chunk.data(), std::min(n, chunk.size()));
  // Each further chunk is a page's worth at least; a chain longer than the
  // declared length (a loop in damaged pages) is cut there.
  while (out->size() < declared) {
    n = mdb_ole_read_next(mdb, col, header);
    if (n == 0) break;
    out->append(chunk.data(), std::min(n, chunk.size()));
  }
  col->bind_ptr = nullptr;
  if (out->size() > declared) out->resize(declared);
  if (out->size() < declared) {
    *problem = "only " + std::to_string(out->size()) + " of its " +
               std::to_string(declared) + " bytes could be read";
    return false;
  }
  return true;
}

void Unreadable(PayloadBuilder* out, const std::string& why) {
  out->U8(static_cast<std::uint8_t>(ValueTag::Unreadable));
  out->Str(why);
}

// The fixed size a type's value takes in a row, 0 for variable types.
int FixedSize(int type) {
  switch (type) {
    case MDB_BYTE:
      return 1;
    case MDB_INT:
      return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
      return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
      return 8;
    case MDB_REPID:
      return 16;
    case MDB_NUMERIC:
      return 17;
    default:
      return 0;
  }
}

}  // namespace

bool CrackCurrentRow(MdbTableDef* table, std::vector<MdbField>* fields) {
  MdbHandle* mdb = table->entry->mdb;
  if (table->cur_row == 0 || table->num_cols == 0) return false;
  int start = 0;
  std::size_t len = 0;
  if (mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &len) !=
          0 ||
      len == 0)
    return false;
  std::vector<MdbField> cracked(table->num_cols);
  int n = mdb_crack_row(table, start & kOffsetMask, len, cracked.data());
  if (n < 0) return false;
  // Put the fields in column order.
  fields->assign(table->num_cols, MdbField{});
  std::vector<bool> seen(table->num_cols, false);
  for (const MdbField& f : cracked) {
    if (f.colnum < 0 || f.colnum >= static_cast<int>(table->num_cols) ||
        seen[f.colnum])
      return false;
    seen[f.colnum] = true;
    (*fields)[f.colnum] = f;
  }
  return true;
}

void AppendValue(MdbHandle* mdb, MdbColumn* col, const MdbField& field,
                 PayloadBuilder* out) {
  const int type = col->col_type;
  if (type == MDB_BOOL) {
    // libmdb keeps a Boolean in the null mask: a set bit means True.
    out->U8(static_cast<std::uint8_t>(field.is_null ? ValueTag::False
                                                    : ValueTag::True));
    return;
  }
  if (field.is_null) {
    out->U8(static_cast<std::uint8_t>(ValueTag::Null));
    return;
  }
  const int pageSize = static_cast<int>(mdb->fmt->pg_size);
  if (field.start < 0 || field.siz < 0 || field.start > pageSize ||
      field.siz > pageSize - field.start) {
    Unreadable(out, "the value lies outside its page");
    return;
  }
  const unsigned char* p = mdb->pg_buf + field.start;
  const int fixed = FixedSize(type);
  if (fixed > 0 && field.siz != fixed) {
    Unreadable(out, "the value takes " + std::to_string(field.siz) +
                        " bytes instead of " + std::to_string(fixed));
    return;
  }
  std::string problem;
  switch (type) {
    case MDB_BYTE:
      out->U8(static_cast<std::uint8_t>(ValueTag::Int));
      out->U32(p[0]);
      return;
    case MDB_INT:
      out->U8(static_cast<std::uint8_t>(ValueTag::Int));
      out->U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(
          static_cast<std::int16_t>(mdb_get_int16(mdb->pg_buf, field.start)))));
      return;
    case MDB_LONGINT:
      out->U8(static_cast<std::uint8_t>(ValueTag::Int));
      out->U32(
          static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, field.start)));
      return;
    case MDB_FLOAT:
      out->U8(static_cast<std::uint8_t>(ValueTag::Single));
      out->F32(mdb_get_single(mdb->pg_buf, field.start));
      return;
    case MDB_DOUBLE:
    case MDB_DATETIME:
      out->U8(static_cast<std::uint8_t>(type == MDB_DOUBLE ? ValueTag::Double
                                                           : ValueTag::Date));
      out->F64(mdb_get_double(mdb->pg_buf, field.start));
      return;
    case MDB_MONEY: {
      std::int64_t units;
      std::memcpy(&units, p, sizeof units);  // little-endian hosts only
      out->U8(static_cast<std::uint8_t>(ValueTag::Currency));
      out->I64(units);
      return;
    }
    case MDB_REPID: {
      char* text = mdb_uuid_to_string(mdb->pg_buf, field.start);
      out->U8(static_cast<std::uint8_t>(ValueTag::Text));
      out->Str(text ? text : "");
      g_free(text);
      return;
    }
    case MDB_NUMERIC: {
      char* text = mdb_numeric_to_string(mdb, field.start, col->col_scale,
                                         col->col_prec);
      out->U8(static_cast<std::uint8_t>(ValueTag::Decimal));
      out->Str(text ? text : "");
      g_free(text);
      return;
    }
    case MDB_BINARY:
      out->U8(static_cast<std::uint8_t>(ValueTag::Binary));
      out->Str(std::string_view(reinterpret_cast<const char*>(p),
                                static_cast<std::size_t>(field.siz)));
      return;
    case MDB_TEXT: {
      std::string text =
          ConvertText(mdb, p, static_cast<std::size_t>(field.siz), &problem);
      if (!problem.empty()) {
        out->U8(static_cast<std::uint8_t>(ValueTag::PartialText));
        out->Str(problem);
      } else {
        out->U8(static_cast<std::uint8_t>(ValueTag::Text));
      }
      out->Str(text);
      return;
    }
    case MDB_MEMO:
    case MDB_OLE: {
      if (static_cast<std::size_t>(field.siz) < kMemoHeader) {
        Unreadable(out, "the value's header is cut short");
        return;
      }
      std::string bytes;
      bool whole = ReadLongValue(mdb, col, field, &bytes, &problem);
      if (type == MDB_OLE) {
        if (!whole) {
          Unreadable(out, problem);
          return;
        }
        out->U8(static_cast<std::uint8_t>(ValueTag::Binary));
        out->Str(bytes);
        return;
      }
      if (!whole && bytes.empty()) {
        Unreadable(out, problem);
        return;
      }
      std::string convertProblem;
      std::string text =
          ConvertText(mdb, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), &convertProblem);
      if (problem.empty()) problem = convertProblem;
      if (!problem.empty()) {
        out->U8(static_cast<std::uint8_t>(ValueTag::PartialText));
        out->Str(problem);
      } else {
        out->U8(static_cast<std::uint8_t>(ValueTag::Text));
      }
      out->Str(text);
      return;
    }
    default:
      Unreadable(out,
                 "its type (code " + std::to_string(type) + ") cannot be read");
      return;
  }
}

std::string ValueText(MdbHandle* mdb, MdbColumn* col, const MdbField& field) {
  PayloadBuilder b;
  AppendValue(mdb, col, field, &b);
  std::vector<RowValue> v;
  if (!DecodeRow(b.bytes(), 1, &v)) return {};
  switch (v[0].tag) {
    case ValueTag::Text:
    case ValueTag::PartialText:
    case ValueTag::Decimal:
      return v[0].text;
    case ValueTag::Int:
      return std::to_string(v[0].integer);
    case ValueTag::True:
      return "1";
    case ValueTag::False:
      return "0";
    default:
      return {};
  }
}

}  // namespace glf::jet
