/*
 * Turns engine values into one-line text and back without loss. ExactText picks the form from the
 * value's kind. Text goes through EscapeExact, which copies valid UTF-8 sequences and hex-escapes
 * every other byte. A double becomes its shortest round-trip decimal. A date becomes a readable
 * form, with the raw serial appended when that form does not read back equal. ParseExactText goes
 * the other way, steered by the field type rather than by the text. The local readers each require
 * the whole text to be consumed, and nothing is written to the output unless parsing succeeds.
 */
#include "engine/value_text.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace glf::engine {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the valid UTF-8 sequence at text[i], 0 when the byte there
// starts none (a stray continuation byte, an overlong form, a surrogate, a
// code point above U+10FFFF, a sequence cut short).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) {
    return static_cast<unsigned char>(text[k]);
  };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t n;
  // Only the second byte's range depends on the lead byte; later bytes need only be continuation
  // bytes (10xxxxxx), so narrowing this one range is enough to reject the bad forms without
  // decoding.
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;   // overlong
    if (c == 0xED) high = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;   // overlong
    if (c == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, so its lead byte is escaped alone
  // and the bytes after it are examined in turn.
  if (i + n > text.size()) return 0;
  // Because low is at least 0x80 and high at most 0xBF, this range test also proves the second
  // byte is a continuation byte.
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return n;
}

// Upper-case digits are accepted too, so reading takes \xAB as well as the \xab that writing
// produces; -1 marks any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// std::to_chars with no format argument gives the shortest text that reads back to the same
// double; 64 bytes is ample for that form.
std::string ShortestDouble(double d) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

bool ReadDouble(std::string_view text, double* out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  double d = 0;
  const auto r = std::from_chars(text.data(), end, d);
  // A partial parse fails: "1.5x" stops before 'x', so r.ptr is not end. std::from_chars also
  // refuses leading blanks and a leading '+'.
  if (r.ec != std::errc() || r.ptr != end) return false;
  *out = d;
  return true;
}

bool ReadInteger(std::string_view text, std::int64_t* out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  std::int64_t n = 0;
  // Text outside the int64 range sets r.ec, so "9223372036854775808" fails instead of wrapping.
  const auto r = std::from_chars(text.data(), end, n);
  if (r.ec != std::errc() || r.ptr != end) return false;
  *out = n;
  return true;
}

// "-12.5" as ten-thousandths; at most four decimals, no exponent.
bool ReadCurrency(std::string_view text, std::int64_t* units) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // Examples: "12." and ".5" fail, and "12.34567" fails for its five decimals; "-12.5" splits into
  // whole "12" and fraction "5".
  if (whole.empty() || fraction.size() > 4) return false;
  if (dot != std::string_view::npos && fraction.empty()) return false;
  std::uint64_t u = 0;
  constexpr std::uint64_t kMax =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (char c : whole) {
    // Refusing once u exceeds (kMax - 9) / 10, before a digit is added, keeps u * 10 + 9 within
    // kMax, so the magnitude always fits int64 and the negation below cannot overflow.
    if (c < '0' || c > '9' || u > (kMax - 9) / 10) return false;
    u = u * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // The fraction is padded with zeros to four places: "-12.5" reads 1, 2, then 5, 0, 0, 0, giving
  // 125000 and then -125000.
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = i < fraction.size() ? fraction[i] : '0';
    if (c < '0' || c > '9' || u > (kMax - 9) / 10) return false;
    u = u * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *units =
      negative ? -static_cast<std::int64_t>(u) : static_cast<std::int64_t>(u);
  return true;
}

// "mm/dd/yyyy hh:nn:ss" rearranged as "yyyy-mm-dd hh:nn:ss".
std::string ReadableDate(double serial) {
  const std::string us = FormatDateTime(serial);
  // Anything FormatDateTime returns that lacks the mm/dd/yyyy shape passes through unchanged;
  // "03/15/2023 02:57:47" becomes "2023" + "-03" + "-15" + " 02:57:47".
  if (us.size() < 19 || us[2] != '/' || us[5] != '/') return us;
  const auto space = us.find(' ');
  return us.substr(6, space - 6) + "-" + us.substr(0, 2) + "-" +
         us.substr(3, 2) + us.substr(space);
}

}  // namespace

std::string EscapeExact(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      default:
        break;
    }
    // Reached for every byte except the four escaped controls; other bytes below 0x80 are valid
    // one-byte sequences and are copied as they are.
    const std::size_t n = Utf8SequenceAt(text, i);
    // An invalid byte is escaped alone and the scan moves one byte on, so ASCII after a bad lead
    // byte is kept. Backslashes are always doubled above, so this \x cannot be mistaken for text.
    if (n == 0) {
      const auto b = static_cast<unsigned char>(c);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++i;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

bool UnescapeExact(std::string_view text, std::string* out) {
  std::string r;
  r.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      r += text[i];
      continue;
    }
    // A lone trailing backslash is a dangling escape and fails.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        r += '\\';
        break;
      case 't':
        r += '\t';
        break;
      case 'r':
        r += '\r';
        break;
      case 'n':
        r += '\n';
        break;
      case ';':
        r += ';';
        break;
      case '=':
        r += '=';
        break;
      case 'x': {
        // i points at 'x', and both hex digits must lie inside the text, so "\x4" at the end
        // fails. Any byte value, including bytes of invalid UTF-8, comes back this way.
        if (i + 2 >= text.size()) return false;
        const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        r += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  *out = std::move(r);
  return true;
}

std::string ExactText(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      // A Text value made of a backslash and N escapes to two backslashes and N, so it never reads
      // back as this marker.
      return "\\N";
    case Value::Kind::Text:
      return EscapeExact(*v.IfText());
    case Value::Kind::Double:
      return ShortestDouble(v.AsDouble());
    case Value::Kind::Date: {
      const double serial = v.AsDate();
      std::string text = ReadableDate(serial);
      double back = 0;
      // The readable form keeps whole seconds only, so a fractional serial fails this round trip
      // and gets '@' and its exact decimal; a serial that survives is written without it.
      if (!ParseDateText(text, &back) || back != serial)
        text += "@" + ShortestDouble(serial);
      return text;
    }
    case Value::Kind::Binary: {
      std::string hex = "0x";
      // Two lower-case digits per byte; an empty binary gives just "0x".
      for (std::uint8_t b : v.AsBinary()) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
      }
      return hex;
    }
    default:  // Boolean, Integer, Currency: their plain text is exact
      return v.AsText();
  }
}

bool ParseExactText(std::string_view text, FieldType type, Value* out) {
  // Checked before the type, so a field of any type can read as Null.
  if (text == "\\N") {
    *out = Value();
    return true;
  }
  switch (type) {
    case FieldType::Text:
    case FieldType::Memo: {
      std::string s;
      if (!UnescapeExact(text, &s)) return false;
      *out = Value(std::move(s));
      return true;
    }
    case FieldType::Boolean:
      // Case matters: "true" fails.
      if (text != "True" && text != "False") return false;
      *out = Value(text == "True");
      return true;
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: {
      std::int64_t n = 0;
      if (!ReadInteger(text, &n)) return false;
      *out = Value(static_cast<long long>(n));
      return true;
    }
    case FieldType::Currency: {
      std::int64_t units = 0;
      if (!ReadCurrency(text, &units)) return false;
      *out = Value::CurrencyUnits(units);
      return true;
    }
    case FieldType::Single:
    case FieldType::Double: {
      double d = 0;
      if (!ReadDouble(text, &d)) return false;
      *out = Value(d);
      return true;
    }
    case FieldType::DateTime: {
      double serial = 0;
      // With '@', only the serial after it is read and the readable part before it is ignored.
      // Without '@', the text must also be 19 characters with a dash at index 4, so text that
      // ParseDateText accepts in another shape is refused.
      const auto at = text.find('@');
      if (at != std::string_view::npos) {
        if (!ReadDouble(text.substr(at + 1), &serial)) return false;
      } else if (!ParseDateText(std::string(text), &serial) ||
                 text.size() != 19 || text[4] != '-') {
        return false;
      }
      *out = Value::Date(serial);
      return true;
    }
    case FieldType::LongBinary: {
      // The even length makes the hex digit count even, so text[i + 1] is always in range in the
      // loop; "0x" alone gives an empty binary.
      if (text.size() < 2 || text[0] != '0' || text[1] != 'x' ||
          text.size() % 2 != 0)
        return false;
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = 2; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
      }
      *out = Value::Binary(std::move(bytes));
      return true;
    }
  }
  // A field type with no case above has no exact form and fails.
  return false;
}

}  // namespace glf::engine
