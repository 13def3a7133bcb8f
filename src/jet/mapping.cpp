// Column and value mapping from the reader's stream to the engine. Numbers,
// amounts and dates arrive as their stored bits; the checks here catch what
// the engine would otherwise round or refuse (dates with fractions of a
// second, values outside the engine's date range, numbers that are not
// numbers, decimals with more digits than a Double holds).
#include "jet/mapping.h"

#include <charconv>
#include <cmath>

namespace glf::jet {
namespace {

using engine::FieldType;
using engine::Value;

// Inclusive bounds on the date serial, a count of days held as a double. A Date value outside
// them, or one that is not finite, becomes Lost instead of being handed to the engine.
constexpr double kMinDate = -657434.0;          // 1 Jan 100
constexpr double kMaxDate = 2958465.999988426;  // 31 Dec 9999 23:59:59

// A decimal text without sign noise, leading zeros or trailing fraction
// zeros, for comparing two spellings of one number.
std::string Canonical(std::string s) {
  // The sign is noted and dropped first so that zeros can be trimmed from the digits alone; a '+'
  // is dropped with no other effect.
  bool negative = !s.empty() && s[0] == '-';
  if (negative || (!s.empty() && s[0] == '+')) s.erase(0, 1);
  // Trailing zeros are trimmed only when there is a point, so "500" keeps its zeros; a point left
  // bare at the end goes too.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // Worked example: "-0.0500" becomes "0.0500", then "0.05", then ".05" once the leading zero
  // goes, then "0.05" again, and finally "-0.05". An all-zero text such as "-000.0" ends as "0",
  // so a minus zero never keeps its sign.
  std::size_t lead = s.find_first_not_of('0');
  s = lead == std::string::npos ? "0" : s.substr(lead);
  if (s.empty() || s[0] == '.') s = "0" + s;
  return (negative && s != "0") ? "-" + s : s;
}

}  // namespace

// Zero-length permission is taken from the column flags here but cleared below for every type
// except Text and Memo. The note is written only when a choice had to be made, so a one-to-one
// mapping leaves it as the caller passed it.
engine::FieldDef MapColumn(const ColumnInfo& c, std::string* note,
                           bool* usable) {
  engine::FieldDef f;
  f.Name = c.name;
  f.Attributes =
      (c.flags & kColumnFixed) ? engine::kFixedField : engine::kVariableField;
  if (c.flags & kColumnAutoNumber) f.Attributes |= engine::kAutoIncrField;
  f.AllowZeroLength = (c.flags & kColumnAllowZeroLength) != 0;
  *usable = true;
  switch (static_cast<JetType>(c.type)) {
    case JetType::Boolean:
      f.Type = FieldType::Boolean;
      break;
    case JetType::Byte:
      f.Type = FieldType::Byte;
      break;
    case JetType::Integer:
      f.Type = FieldType::Integer;
      break;
    case JetType::Long:
      f.Type = FieldType::Long;
      break;
    case JetType::Currency:
      f.Type = FieldType::Currency;
      break;
    case JetType::Single:
      f.Type = FieldType::Single;
      break;
    case JetType::Double:
      f.Type = FieldType::Double;
      break;
    case JetType::DateTime:
      f.Type = FieldType::DateTime;
      break;
    case JetType::Text:
      f.Type = FieldType::Text;
      // Sizes outside 1 to 255, including 0, are clamped to 255 with a note.
      f.Size = static_cast<int>(c.size);
      if (f.Size < 1 || f.Size > 255) {
        *note = "a Text field of size " + std::to_string(c.size) +
                " was made Text(255)";
        f.Size = 255;
      }
      break;
    case JetType::Memo:
      f.Type = FieldType::Memo;
      break;
    case JetType::Ole:
      f.Type = FieldType::LongBinary;
      break;
    case JetType::Binary:
      f.Type = FieldType::LongBinary;
      *note = "a Binary field was made Long Binary";
      break;
    case JetType::Guid:
      f.Type = FieldType::Text;
      f.Size = 38;
      *note = "a Replication ID field was made Text(38)";
      break;
    case JetType::Numeric:
      f.Type = FieldType::Double;
      *note = "a Decimal field was made Double";
      break;
    // For an unknown type code, f.Type keeps its default. The definition is not meant for use:
    // usable is false, and the note says the field was left out.
    default:
      *usable = false;
      *note = "its type (code " + std::to_string(c.type) +
              ") has no equivalent here; the field was left out";
      break;
  }
  // Guid columns map to Text, so they keep whatever zero-length flag the column carried.
  if (f.Type != FieldType::Text && f.Type != FieldType::Memo)
    f.AllowZeroLength = false;
  return f;
}

// The output is reset to Null first, so every Lost return leaves Null in out, while Changed
// returns always hold a stored value.
ValueOutcome MapValue(const RowValue& v, Value* out, std::string* problem) {
  *out = Value();
  switch (v.tag) {
    case ValueTag::Null:
      return ValueOutcome::Exact;
    case ValueTag::Unreadable:
      *problem = "could not be read (" + v.problem + ")";
      return ValueOutcome::Lost;
    case ValueTag::False:
    case ValueTag::True:
      *out = Value(v.tag == ValueTag::True);
      return ValueOutcome::Exact;
    case ValueTag::Int:
      *out = Value(static_cast<long long>(v.integer));
      return ValueOutcome::Exact;
    case ValueTag::Currency:
      *out = Value::CurrencyUnits(v.integer);
      return ValueOutcome::Exact;
    case ValueTag::Single:
    case ValueTag::Double:
      // Infinities and NaN are refused; any finite Single or Double maps exactly.
      if (!std::isfinite(v.number)) {
        *problem = "is not a number";
        return ValueOutcome::Lost;
      }
      *out = Value(v.number);
      return ValueOutcome::Exact;
    case ValueTag::Date: {
      // isfinite is tested first because a NaN compares false with both bounds and would otherwise
      // pass.
      if (!std::isfinite(v.number) || v.number < kMinDate ||
          v.number > kMaxDate) {
        *problem = "is outside the dates this engine holds (years 100 to 9999)";
        return ValueOutcome::Lost;
      }
      *out = Value::Date(v.number);
      // The value is stored before this check, so a Changed date still reaches the engine. The gap
      // is measured in seconds (days times 86400) against 0.001 s, so float noise on a
      // whole-second serial stays Exact. If the engine keeps whole seconds, 36892.5 plus a quarter
      // second is off by 0.25 s and is Changed.
      double kept = engine::RoundDateSerial(v.number);
      if (std::fabs(kept - v.number) * 86400.0 > 0.001) {
        *problem = "had fractions of a second, kept to the whole second";
        return ValueOutcome::Changed;
      }
      return ValueOutcome::Exact;
    }
    case ValueTag::Text:
      *out = Value(v.text);
      return ValueOutcome::Exact;
    case ValueTag::PartialText:
      *out = Value(v.text);
      *problem = "was kept as far as it could be read (" + v.problem + ")";
      return ValueOutcome::Changed;
    // Binary bytes travel in the text field and are copied byte for byte.
    case ValueTag::Binary:
      *out = Value::Binary(
          std::vector<std::uint8_t>(v.text.begin(), v.text.end()));
      return ValueOutcome::Exact;
    case ValueTag::Decimal: {
      double d = 0;
      const char* b = v.text.data();
      const char* e = b + v.text.size();
      // from_chars accepts a leading '-' but not a '+', so a '+' is skipped here; Canonical
      // ignores it as well.
      if (b != e && *b == '+') ++b;
      auto r = std::from_chars(b, e, d);
      // The whole text must parse. "12,5" stops at the comma, so ptr falls short of the end and
      // the value is Lost.
      if (r.ec != std::errc() || r.ptr != e || !std::isfinite(d)) {
        *problem = "is not a decimal number";
        return ValueOutcome::Lost;
      }
      *out = Value(d);
      // to_chars without a precision writes the shortest fixed text that reads back as d. If that
      // text differs from the input after Canonical, the input held digits the Double dropped. A
      // failed write is also reported as Changed.
      char buf[400];
      auto w =
          std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
      if (w.ec != std::errc() ||
          Canonical(std::string(buf, w.ptr)) != Canonical(v.text)) {
        *problem = "has more digits than a Double holds and was rounded";
        return ValueOutcome::Changed;
      }
      return ValueOutcome::Exact;
    }
  }
  *problem = "could not be read";
  return ValueOutcome::Lost;
}

}  // namespace glf::jet
