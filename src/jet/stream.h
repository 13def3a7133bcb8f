// The framed stream between the reader program glfdb-jet-read (the child,
// which alone links libmdb) and the process that imports (the parent).
//
// A frame is one type byte, a payload length (4 bytes, little-endian) and
// the payload. Numbers in payloads are little-endian; a string is a 4-byte
// length and that many bytes (UTF-8 for names and texts).
//
// The child writes, in this order:
//   Hello      the file's Jet version and code page, the user tables' names
//              in catalog order (table i is the i-th name), and what keeps
//              the catalog from having been read whole (empty when it was);
//   then the units it was asked for, each between UnitBegin and UnitEnd:
//     units 0 .. n-1      the definition of table i: a Table frame (its
//                         columns), then an Indexes frame (its indexes) when
//                         libmdb could read them;
//     unit  n             the stored queries (Query frames);
//     units n+1 .. 2n     the rows of table i (Row frames); none for a
//                         table whose definition unit ended without its
//                         Table frame (there are no columns to read);
//   Note frames inside a unit say what the child noticed (a memo shorter
//   than declared, a text with unconvertible characters, a message libmdb
//   wrote); a Lost frame inside a unit says that a value of it could not be
//   read whole (libmdb gave up on a long value, such as a table's
//   properties), which counts as a value lost;
//   Done       after the last unit.
// A Fatal frame (a text) ends the stream when the file cannot be opened.
//
// The parent treats any frame it cannot decode, or that breaks this order,
// as garbage: it ends that unit's read like a crash does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glf::jet {

enum class FrameType : std::uint8_t {
  Hello = 'H',
  UnitBegin = 'U',
  Table = 'T',
  Indexes = 'I',
  Query = 'Q',
  Row = 'R',
  Note = 'N',
  Lost = 'L',
  UnitEnd = 'E',
  Done = 'Z',
  Fatal = 'F',
};

// The largest payload a parent accepts: a row may carry memos of up to
// kMaxValueBytes each.
constexpr std::uint32_t kMaxValueBytes = 64u << 20;
constexpr std::uint32_t kMaxPayload = 512u << 20;
constexpr char kStreamMagic[] = "glfdb-jet-read 2";

// Column types as the file declares them (libmdb's codes).
enum class JetType : std::uint8_t {
  Boolean = 0x01,
  Byte = 0x02,
  Integer = 0x03,
  Long = 0x04,
  Currency = 0x05,
  Single = 0x06,
  Double = 0x07,
  DateTime = 0x08,
  Binary = 0x09,
  Text = 0x0a,
  Ole = 0x0b,
  Memo = 0x0c,
  Guid = 0x0f,
  Numeric = 0x10,
};

// Column flags of a Table frame.
constexpr std::uint8_t kColumnFixed = 1;
constexpr std::uint8_t kColumnAutoNumber = 2;
constexpr std::uint8_t kColumnAllowZeroLength = 4;

// Value tags of a Row frame, one per column in definition order.
enum class ValueTag : std::uint8_t {
  Null = 0,
  False = 1,
  True = 2,
  Int = 3,           // 4-byte signed
  Single = 4,        // 4-byte IEEE bits
  Double = 5,        // 8-byte IEEE bits
  Currency = 6,      // 8-byte signed ten-thousandths
  Date = 7,          // 8-byte IEEE bits: days since 30 Dec 1899
  Text = 8,          // string
  Binary = 9,        // string of bytes
  Unreadable = 10,   // string: why the value could not be read
  PartialText = 11,  // string (why), string (the part that was read)
  Decimal = 12,      // string: exact decimal text, '.' as separator
};

struct ColumnInfo {
  std::string name;
  std::uint8_t type = 0;   // JetType
  std::uint32_t size = 0;  // characters for Text, bytes otherwise
  std::uint8_t flags = 0;
  std::uint8_t precision = 0;  // Numeric only
  std::uint8_t scale = 0;      // Numeric only
};

struct IndexKey {
  std::uint16_t column = 0;  // position in the table's columns
  bool descending = false;
};

struct IndexInfo {
  std::string name;
  bool primary = false;
  bool unique = false;
  bool foreignKey = false;  // the far side of a relationship
  std::vector<IndexKey> keys;
};

struct TableInfo {
  std::uint32_t ordinal = 0;
  std::string name;
  std::uint32_t declaredRows = 0;  // the row count the definition holds
  std::vector<ColumnInfo> columns;
  std::vector<IndexInfo> indexes;  // sent in their own frame
};

struct QueryInfo {
  std::string name;
  std::string sql;      // empty when the text could not be put together
  std::string problem;  // why not, when sql is empty
};

struct HelloInfo {
  std::uint8_t jetVersion = 0;  // 0 Jet 3, 1 Jet 4
  std::uint16_t codePage = 0;
  std::vector<std::string> tables;
  // Why the catalog was not read whole, one text each: pages of it that
  // are damaged or missing, fewer objects than it declares, what libmdb
  // reported while reading it. Empty when it was read whole.
  std::vector<std::string> catalogProblems;
};

struct RowValue {
  ValueTag tag = ValueTag::Null;
  std::int64_t integer = 0;  // Int, Currency
  double number = 0;         // Single, Double, Date
  std::string text;          // Text, Binary, Decimal, PartialText (part)
  std::string problem;       // Unreadable, PartialText
};

// ---- Writing (the child) -------------------------------------------------

// Builds one payload.
class PayloadBuilder {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void U64(std::uint64_t v);
  void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
  void F64(double v);
  void F32(float v);
  void Str(std::string_view s);
  const std::string& bytes() const { return bytes_; }
  void Clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

// Appends a whole frame (type, length, payload) to `out`.
void AppendFrame(std::string* out, FrameType type, const std::string& payload);

std::string EncodeHello(const HelloInfo& h);
std::string EncodeTable(const TableInfo& t);  // without its indexes
std::string EncodeIndexes(const TableInfo& t);
std::string EncodeQuery(const QueryInfo& q);
std::string EncodeUnit(std::uint32_t unit);
std::string EncodeUnitEnd(std::uint32_t unit, std::uint64_t items);
std::string EncodeText(std::string_view text);  // Note, Lost and Fatal

// ---- Reading (the parent) ------------------------------------------------

struct Frame {
  FrameType type = FrameType::Done;
  std::string payload;
};

// Splits a byte stream into frames as bytes arrive. Raises nothing: a bad
// type or an oversized length sets Broken() and no further frame is given.
class FrameSplitter {
 public:
  void Feed(const char* data, std::size_t size);
  // The next whole frame, if one has arrived.
  std::optional<Frame> Next();
  bool Broken() const { return broken_; }
  // Bytes received that do not yet form a whole frame.
  std::size_t Pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

// Decoders: each returns false when the payload is not exactly one well
// formed record of its kind.
bool DecodeHello(const std::string& payload, HelloInfo* out);
bool DecodeTable(const std::string& payload, TableInfo* out);
// The indexes of table `t` (already decoded): its ordinal must match and
// every key must name one of its columns.
bool DecodeIndexes(const std::string& payload, TableInfo* t);
bool DecodeQuery(const std::string& payload, QueryInfo* out);
bool DecodeUnit(const std::string& payload, std::uint32_t* unit);
bool DecodeUnitEnd(const std::string& payload, std::uint32_t* unit,
                   std::uint64_t* items);
bool DecodeText(const std::string& payload, std::string* text);
// A row of exactly `columns` values.
bool DecodeRow(const std::string& payload, std::size_t columns,
               std::vector<RowValue>* out);

// Encodes one row value (the child); `v.tag` chooses the fields used.
void EncodeValue(PayloadBuilder* b, const RowValue& v);

}  // namespace glf::jet
