// Values and their conversions: numbers, texts, dates (day serials from
// 30 Dec 1899), currency in ten-thousandths, and the field rules that
// CoerceToField applies before a value is stored.
#include "engine/value.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/civil_date.h"
#include "base/numbers.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/error_numbers.h"
#include "platform/names.h"

namespace glf::engine {
namespace {

using platform::NamesEqual;

// CoerceToField's DateTime case accepts only serials between these two values; the upper one
// includes the last second of the day.
constexpr double kMinDateSerial = -657434.0;          // 1 Jan 100
constexpr double kMaxDateSerial = 2958465.999988426;  // 31 Dec 9999 23:59:59
// AsCurrencyUnits checks whole numbers against this divided by 10000, so that multiplying them by
// 10000 cannot overflow.
constexpr std::int64_t kMaxCurrencyUnits =
    std::numeric_limits<std::int64_t>::max();

[[noreturn]] void TypeMismatch() {
  throw glf::Error("Type mismatch.", kErrTypeMismatch);
}
[[noreturn]] void InvalidNull() {
  throw glf::Error("Invalid use of Null.", kErrInvalidUseOfNull);
}
[[noreturn]] void Overflow() { throw glf::Error("Overflow.", kErrOverflow); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Added to base::DaysFromCivil's day count to form a serial, and subtracted again before
// base::CivilFromDays.
constexpr std::int64_t kSerialOf1970 = 25569;

// m must be between 1 and 12. ParseDateText tests the month first, so an invalid month never
// reaches this lookup. Leap years follow the Gregorian rule: 2000 gives 29, 1900 gives 28.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// The one way a serial is built from a day number and whole seconds, so that
// the same date and time always give the same double.
double ComposeSerial(std::int64_t day, std::int64_t secs) {
  // A negative day carries its time of day as a fraction taken away from the day. For example, day
  // -1 at 06:00 gives -1.25.
  double frac = static_cast<double>(secs) / 86400.0;
  return day < 0 ? static_cast<double>(day) - frac
                 : static_cast<double>(day) + frac;
}

// Splits a serial into its day and whole seconds of the day (the time of day
// of a negative serial is its absolute fraction, as the engine counts it).
void SplitSerial(double serial, std::int64_t* day, std::int64_t* secs) {
  // The fraction is taken as an absolute value, so -1.25 splits into day -1 and 21600 seconds.
  // When a fraction rounds up to a full day, it carries into the day: 0.999999999 gives day 1 and
  // 0 seconds.
  double whole = std::trunc(serial);
  double frac = std::fabs(serial - whole);
  std::int64_t d = static_cast<std::int64_t>(whole);
  std::int64_t s = std::llround(frac * 86400.0);
  if (s >= 86400) {
    s = 0;
    d += serial < 0 ? -1 : 1;
  }
  *day = d;
  *secs = s;
}

// Fifteen significant digits, exponent form for very large or small numbers
// ("1E+20"), whatever the process locale.
std::string FormatDouble(double d) {
  // This also catches -0.0, which would otherwise be written as "-0".
  if (d == 0) return "0";
  char buf[40];
  // Precision 15 in general form turns 0.1 + 0.2 into "0.3" and 1e20 into "1e+20", which the loop
  // below changes to "1E+20".
  const auto r =
      std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

// Trailing zeros of the four decimals are dropped: 12500 gives "1.25", 30000 gives "3", and -5
// gives "-0.0005".
std::string FormatCurrency(std::int64_t units) {
  bool neg = units < 0;
  // Work in unsigned so the lowest value does not overflow on negation.
  std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(units)
                        : static_cast<std::uint64_t>(units);
  std::string s = std::to_string(u / 10000);
  std::uint64_t frac = u % 10000;
  if (frac) {
    // Adding 10000 pads the fraction to four digits: a fraction of 5 becomes "10005", then "0005".
    std::string f = std::to_string(frac + 10000).substr(1);  // four digits
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return neg ? "-" + s : s;
}

// Ties round to even, so 2.5 gives 2 and 3.5 gives 4. The range test is written so that NaN fails
// it too and raises Overflow, as do values at or beyond 2^63.
std::int64_t RoundHalfEven(double d) {
  double r =
      std::nearbyint(d);  // default rounding mode: to nearest, ties to even
  if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) Overflow();
  return static_cast<std::int64_t>(r);
}

}  // namespace

// A Text or Memo field that allows zero-length strings starts as ""; otherwise it starts as Null,
// as do Date/Time and Long Binary.
Value DefaultValueOf(FieldType t, bool allowZeroLength) {
  switch (t) {
    case FieldType::Text:
    case FieldType::Memo:
      return allowZeroLength ? Value("") : Value::Null();
    case FieldType::Boolean:
      return Value(false);
    case FieldType::DateTime:
    case FieldType::LongBinary:
      return Value::Null();
    case FieldType::Currency:
      return Value::CurrencyUnits(0);
    case FieldType::Single:
    case FieldType::Double:
      return Value(0.0);
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
      break;
  }
  return Value(0);
}

// Codes 1 to 8 and 10 to 12 are accepted, and 9 is not.
bool IsValidFieldType(int code) {
  return (code >= 1 && code <= 8) || (code >= 10 && code <= 12);
}

const char* FieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::Boolean:
      return "Boolean";
    case FieldType::Byte:
      return "Byte";
    case FieldType::Integer:
      return "Integer";
    case FieldType::Long:
      return "Long";
    case FieldType::Currency:
      return "Currency";
    case FieldType::Single:
      return "Single";
    case FieldType::Double:
      return "Double";
    case FieldType::DateTime:
      return "Date/Time";
    case FieldType::Text:
      return "Text";
    case FieldType::LongBinary:
      return "Long Binary";
    case FieldType::Memo:
      return "Memo";
  }
  return "Unknown";
}

// A text starting with a digit is tried as a type code first, and a whole number such as "4.0"
// also counts. A number that is not a valid code falls through to the name table and then raises
// "Unknown field type".
FieldType ParseFieldType(const std::string& codeOrName) {
  std::string t = base::TrimWhitespace(codeOrName);
  double n;
  if (!t.empty() && IsDigit(t[0]) &&
      base::ParseNumberText(t, &n, base::TruthWords::Numbers) &&
      n == std::trunc(n) && IsValidFieldType(static_cast<int>(n)))
    return static_cast<FieldType>(static_cast<int>(n));
  static const struct {
    const char* name;
    FieldType type;
  } kNames[] = {{"Boolean", FieldType::Boolean},
                {"Byte", FieldType::Byte},
                {"Integer", FieldType::Integer},
                {"Long", FieldType::Long},
                {"Currency", FieldType::Currency},
                {"Single", FieldType::Single},
                {"Double", FieldType::Double},
                {"Date/Time", FieldType::DateTime},
                {"DateTime", FieldType::DateTime},
                {"Date", FieldType::DateTime},
                {"Text", FieldType::Text},
                {"Long Binary", FieldType::LongBinary},
                {"LongBinary", FieldType::LongBinary},
                {"Memo", FieldType::Memo}};
  for (const auto& e : kNames)
    if (NamesEqual(t, e.name)) return e.type;
  throw glf::Error("Unknown field type '" + codeOrName + "'.");
}

Value Value::CurrencyUnits(std::int64_t tenThousandths) {
  Value v;
  v.v_ = CurrencyTag{tenThousandths};
  return v;
}

// The amount is scaled to ten-thousandths and rounded with ties to even. An amount too large for
// 64 bits raises Overflow.
Value Value::FromCurrency(double amount) {
  return CurrencyUnits(RoundHalfEven(amount * 10000.0));
}

Value Value::Date(double serial) {
  Value v;
  v.v_ = DateTag{serial};
  return v;
}

Value Value::Binary(std::vector<std::uint8_t> bytes) {
  Value v;
  v.v_ = std::move(bytes);
  return v;
}

// The numbering relies on the order of v_'s alternatives: Null, bool, integer, double, currency,
// date, text, and then binary.
Value::Kind Value::kind() const {
  switch (v_.index()) {
    case 0:
      return Kind::Null;
    case 1:
      return Kind::Boolean;
    case 2:
      return Kind::Integer;
    case 3:
      return Kind::Double;
    case 4:
      return Kind::Currency;
    case 5:
      return Kind::Date;
    case 6:
      return Kind::Text;
    default:
      return Kind::Binary;
  }
}

// True for Null and for zero-length text. A zero number or a false Boolean is not empty.
bool Value::IsEmpty() const {
  if (IsNull()) return true;
  const auto* s = std::get_if<std::string>(&v_);
  return s && s->empty();
}

// Text is read as a number, so "0" gives false, "5" gives true, and text that does not parse
// raises Type mismatch.
bool Value::AsBool() const {
  switch (kind()) {
    case Kind::Null:
      InvalidNull();
    case Kind::Boolean:
      return std::get<bool>(v_);
    case Kind::Integer:
      return std::get<std::int64_t>(v_) != 0;
    case Kind::Double:
      return std::get<double>(v_) != 0;
    case Kind::Currency:
      return std::get<CurrencyTag>(v_).units != 0;
    case Kind::Date:
      return std::get<DateTag>(v_).serial != 0;
    case Kind::Text: {
      double d;
      if (!base::ParseNumberText(std::get<std::string>(v_), &d,
                                 base::TruthWords::Numbers))
        TypeMismatch();
      return d != 0;
    }
    case Kind::Binary:
      TypeMismatch();
  }
  TypeMismatch();
}

std::int64_t Value::AsInt() const {
  switch (kind()) {
    case Kind::Null:
      InvalidNull();
    case Kind::Boolean:
      // True converts to -1, matching the -1 / 0 form the engine uses for Booleans.
      return std::get<bool>(v_) ? -1 : 0;
    case Kind::Integer:
      return std::get<std::int64_t>(v_);
    case Kind::Double:
      return RoundHalfEven(std::get<double>(v_));
    // This rounds half to even in integer arithmetic. Division truncates, so r takes u's sign:
    // 25000 gives 2, 35000 gives 4, -25000 gives -2 and -35000 gives -4.
    case Kind::Currency: {
      std::int64_t u = std::get<CurrencyTag>(v_).units;
      std::int64_t q = u / 10000, r = u % 10000;
      if (r > 5000 || (r == 5000 && (q & 1))) ++q;
      if (r < -5000 || (r == -5000 && (q & 1))) --q;
      return q;
    }
    case Kind::Date:
      return RoundHalfEven(std::get<DateTag>(v_).serial);
    case Kind::Text: {
      const std::string& s = std::get<std::string>(v_);
      double d;
      if (!base::ParseNumberText(s, &d, base::TruthWords::Numbers))
        TypeMismatch();
      // Whole numbers beyond a double's exact range keep their digits.
      std::string t = base::TrimWhitespace(s);
      // Texts of more than 15 characters with no decimal point or exponent are read exactly with
      // from_chars, so 17 digits are not rounded through a double. A leading '+' is skipped
      // because from_chars does not accept it, and a value beyond 64 bits raises Overflow.
      if (t.find_first_of(".eE") == std::string::npos && t.size() > 15) {
        const char* first = t.data() + (t[0] == '+' ? 1 : 0);
        long long v = 0;
        const auto r = std::from_chars(first, t.data() + t.size(), v);
        if (r.ec == std::errc::result_out_of_range) Overflow();
        return v;
      }
      return RoundHalfEven(d);
    }
    case Kind::Binary:
      TypeMismatch();
  }
  TypeMismatch();
}

double Value::AsDouble() const {
  switch (kind()) {
    case Kind::Null:
      InvalidNull();
    case Kind::Boolean:
      return std::get<bool>(v_) ? -1 : 0;
    case Kind::Integer:
      return static_cast<double>(std::get<std::int64_t>(v_));
    case Kind::Double:
      return std::get<double>(v_);
    case Kind::Currency:
      // 12500 units give 1.25.
      return static_cast<double>(std::get<CurrencyTag>(v_).units) / 10000.0;
    case Kind::Date:
      return std::get<DateTag>(v_).serial;
    case Kind::Text: {
      double d;
      if (!base::ParseNumberText(std::get<std::string>(v_), &d,
                                 base::TruthWords::Numbers))
        TypeMismatch();
      return d;
    }
    case Kind::Binary:
      TypeMismatch();
  }
  TypeMismatch();
}

// Currency passes through unchanged, and integers are scaled exactly. Everything else goes through
// AsDouble times 10000 rounded half to even, so Null raises Invalid use of Null and unparsable
// text raises Type mismatch.
std::int64_t Value::AsCurrencyUnits() const {
  switch (kind()) {
    case Kind::Currency:
      return std::get<CurrencyTag>(v_).units;
    case Kind::Integer: {
      std::int64_t i = std::get<std::int64_t>(v_);
      if (i > kMaxCurrencyUnits / 10000 || i < -(kMaxCurrencyUnits / 10000))
        Overflow();
      return i * 10000;
    }
    default:
      return RoundHalfEven(AsDouble() * 10000.0);
  }
}

// Text is read as a date, not as a number. Any other value is taken as a serial through AsDouble,
// so true gives -1.0.
double Value::AsDate() const {
  switch (kind()) {
    case Kind::Null:
      InvalidNull();
    case Kind::Date:
      return std::get<DateTag>(v_).serial;
    case Kind::Text: {
      double serial;
      if (!ParseDateText(std::get<std::string>(v_), &serial)) TypeMismatch();
      return serial;
    }
    case Kind::Binary:
      TypeMismatch();
    default:
      return AsDouble();
  }
}

std::string Value::AsText() const {
  switch (kind()) {
    case Kind::Null:
      // Null reads as "", so callers that must tell Null from zero-length text test IsNull first.
      return "";
    case Kind::Boolean:
      return std::get<bool>(v_) ? "True" : "False";
    case Kind::Integer:
      return std::to_string(std::get<std::int64_t>(v_));
    case Kind::Double:
      return FormatDouble(std::get<double>(v_));
    case Kind::Currency:
      return FormatCurrency(std::get<CurrencyTag>(v_).units);
    case Kind::Date: {
      double s = std::get<DateTag>(v_).serial;
      std::int64_t day, secs;
      // A value at midnight prints as a date alone ("01/02/2020"); any other time prints the time
      // too ("01/02/2020 10:00:00").
      SplitSerial(s, &day, &secs);
      return secs ? FormatDateTime(s) : FormatDate(s);
    }
    case Kind::Text:
      return std::get<std::string>(v_);
    case Kind::Binary:
      TypeMismatch();
  }
  TypeMismatch();
}

const std::vector<std::uint8_t>& Value::AsBinary() const {
  if (IsNull()) InvalidNull();
  const auto* b = std::get_if<std::vector<std::uint8_t>>(&v_);
  if (!b) TypeMismatch();
  return *b;
}

// Three forms are accepted: yyyy-mm-dd or yyyy/mm/dd, and m/d/yy or m/d/yyyy with a repeated
// separator, each optionally followed by "h:nn[:ss] [AM|PM]". A time alone is also accepted and
// falls on day 0.
bool ParseDateText(const std::string& text, double* serial) {
  std::string t = base::TrimWhitespace(text);
  std::size_t i = 0;
  // This reads up to maxDigits digits from position i, advances past them and returns how many it
  // read, or 0 when none.
  auto number = [&](int maxDigits, int* out) {
    int n = 0, digits = 0;
    while (i < t.size() && IsDigit(t[i]) && digits < maxDigits) {
      n = n * 10 + (t[i] - '0');
      ++i, ++digits;
    }
    *out = n;
    return digits;
  };
  int y = 1899, m = 12, d = 30;
  bool haveDate = false;
  int a, b, c;
  // The count of leading digits picks the form: four followed by a separator means the year comes
  // first, one or two means the month comes first, and anything else is reread as a time.
  int da = number(4, &a);
  if (da == 0) return false;
  if (i < t.size() && (t[i] == '/' || t[i] == '-') && da == 4) {
    // yyyy-mm-dd
    char sep = t[i++];
    if (!number(2, &b) || i >= t.size() || t[i] != sep) return false;
    ++i;
    if (!number(2, &c)) return false;
    y = a, m = b, d = c, haveDate = true;
  } else if (i < t.size() && (t[i] == '/' || t[i] == '-') && da <= 2) {
    char sep = t[i++];
    if (!number(2, &b) || i >= t.size() || t[i] != sep) return false;
    ++i;
    int dy = number(4, &c);
    // A three-digit year is refused. Years of one or two digits get a century: "1/2/29" is 2029,
    // "1/2/30" is 1930, and "1/2/5" is 2005.
    if (dy == 0 || dy == 3) return false;
    m = a, d = b, y = c;
    if (dy <= 2) y += y < 30 ? 2000 : 1900;
    haveDate = true;
  } else {
    // "10:30" starts with two digits but is followed by ':', so parsing restarts at the beginning
    // as a time of day.
    i = 0;  // a time of day alone
  }
  int hh = 0, nn = 0, ss = 0;
  bool haveTime = false;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size()) {
    // The hour has one or two digits, while minutes and seconds need exactly two: "9:5" is
    // refused.
    if (!number(2, &hh) || i >= t.size() || t[i] != ':') return false;
    ++i;
    if (number(2, &nn) != 2) return false;
    if (i < t.size() && t[i] == ':') {
      ++i;
      if (number(2, &ss) != 2) return false;
    }
    while (i < t.size() && t[i] == ' ') ++i;
    if (i < t.size()) {
      std::string ampm = t.substr(i);
      bool pm = NamesEqual(ampm, "PM"), am = NamesEqual(ampm, "AM");
      if (!pm && !am) return false;
      // With AM or PM, the hour must be between 1 and 12: "12:15 AM" becomes 00:15, and "1:00 PM"
      // becomes 13:00. Any other trailing text is refused.
      if (hh < 1 || hh > 12) return false;
      if (am && hh == 12) hh = 0;
      if (pm && hh != 12) hh += 12;
    }
    haveTime = true;
  }
  if (!haveDate && !haveTime) return false;
  // Day, month and year are checked together, so "02/30/2020" is refused, and years must lie
  // between 100 and 9999.
  if (m < 1 || m > 12 || d < 1 || y < 100 || y > 9999 || d > DaysInMonth(y, m))
    return false;
  if (hh > 23 || nn > 59 || ss > 59) return false;
  std::int64_t day = base::DaysFromCivil(y, m, d) + kSerialOf1970;
  *serial = ComposeSerial(day, hh * 3600 + nn * 60 + ss);
  return true;
}

// This snaps a serial to the nearest whole second by splitting and recomposing it. Equal instants
// are then stored as the same double, so an = comparison on a Date/Time field can match.
double RoundDateSerial(double serial) {
  std::int64_t day, secs;
  SplitSerial(serial, &day, &secs);
  return ComposeSerial(day, secs);
}

// Prints mm/dd/yyyy and ignores any time of day.
std::string FormatDate(double serial) {
  std::int64_t day, secs;
  SplitSerial(serial, &day, &secs);
  int y, m, d;
  base::CivilFromDays(day - kSerialOf1970, &y, &m, &d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
  return buf;
}

// The time is printed on a 24-hour clock, from the whole seconds SplitSerial yields.
std::string FormatDateTime(double serial) {
  std::int64_t day, secs;
  SplitSerial(serial, &day, &secs);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s %02d:%02d:%02d",
                FormatDate(serial).c_str(), static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return buf;
}

double ShortestSingle(float f) {
  // The shortest digits that read back as `f`, read as a double. Most
  // values a shop stores (prices, hours, quantities) have few decimals: for
  // a magnitude from 0.001 to below 10^7 the first count of decimals k whose
  // nearest number m / 10^k reads back as `f` gives the same double as the
  // shortest digits would (m and 10^k are exact, the division rounds once),
  // without writing and reading text. Checked against the text route for
  // every third float of that range, both signs.
  const double x = static_cast<double>(f);
  const double magnitude = std::fabs(x);
  if (magnitude >= 1e-3 && magnitude < 1e7) {
    static constexpr double kPow10[] = {1,   1e1, 1e2, 1e3, 1e4, 1e5,
                                        1e6, 1e7, 1e8, 1e9, 1e10};
    for (double scale : kPow10) {
      // For 1.1f, the scale of 1 gives 1, which is not the float, and the scale of 10 gives 11 /
      // 10 = 1.1, whose float is 1.1f. So 1.1 is returned rather than 1.10000002384.
      const double d = std::nearbyint(x * scale) / scale;
      if (static_cast<float>(d) == f) return d;
    }
  }
  // Values outside the range, or those needing more than ten decimals, take the text route:
  // shortest float digits read back as a double. If formatting fails, the float is widened as it
  // is.
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  if (res.ec != std::errc()) return static_cast<double>(f);
  double d = static_cast<double>(f);
  std::from_chars(buf, res.ptr, d);
  return d;
}

// Null becomes NULL, a date becomes "yyyy-mm-dd hh:mm:ss" by way of platform::FromDateSerial, and
// bytes become lower-case hex after "0x": bytes 0xAB and 0x01 give "0xab01". Everything else uses
// AsText.
std::string QueryText(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return "NULL";
    case Value::Kind::Date: {
      const platform::LocalDateTime t = platform::FromDateSerial(v.AsDate());
      char buf[40];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year,
                    t.month, t.day, t.hour, t.minute, t.second);
      return buf;
    }
    case Value::Kind::Binary: {
      static const char* kHex = "0123456789abcdef";
      std::string hex = "0x";
      for (std::uint8_t b : v.AsBinary()) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
      }
      return hex;
    }
    default:  // Text, Boolean, Integer, Double, Currency
      return v.AsText();
  }
}

namespace {

// The rules a text meets before a Text or Memo field takes it.
void CheckText(const std::string& s, FieldType t, int size,
               bool allowZeroLength, const std::string& fieldLabel) {
  // The zero-length rule is tested first. Length is then counted in UTF-8 characters and applies
  // to Text only; Memo has no size limit here. A size of 7 refuses "12345678".
  if (s.empty() && !allowZeroLength)
    throw glf::Error(
        "Field '" + fieldLabel + "' cannot be a zero-length string.",
        kErrZeroLength);
  if (t == FieldType::Text && static_cast<int>(base::Utf8Length(s)) > size)
    throw glf::Error("The field '" + fieldLabel +
                         "' is too small to accept the amount of data you "
                         "attempted to add.",
                     kErrFieldTooSmall);
}

}  // namespace

// Text bound for Text or Memo, and bytes bound for Long Binary, are moved in without a copy. Every
// other pairing goes through the const overload.
Value CoerceToField(Value&& v, FieldType t, int size, bool allowZeroLength,
                    const std::string& fieldLabel) {
  // A value the field takes as it is moves in; anything else converts.
  if (const std::string* text = v.IfText();
      text && (t == FieldType::Text || t == FieldType::Memo)) {
    CheckText(*text, t, size, allowZeroLength, fieldLabel);
    return std::move(v);
  }
  if (v.kind() == Value::Kind::Binary && t == FieldType::LongBinary)
    return std::move(v);
  return CoerceToField(static_cast<const Value&>(v), t, size, allowZeroLength,
                       fieldLabel);
}

Value CoerceToField(const Value& v, FieldType t, int size, bool allowZeroLength,
                    const std::string& fieldLabel) {
  // Null passes unchanged to every field type; this function does not check whether a field
  // requires a value.
  if (v.IsNull()) return v;
  // A binary value cannot be shown as text, so the message says "(binary data)" instead.
  auto mismatch = [&]() -> glf::Error {
    std::string shown;
    try {
      shown = v.AsText();
    } catch (const glf::Error&) {
      shown = "(binary data)";
    }
    return glf::Error("Data type conversion error: the field '" + fieldLabel +
                          "' (" + FieldTypeName(t) +
                          ") cannot take the value '" + shown + "'.",
                      kErrConversion);
  };
  auto outOfRange = [&](const std::string& range) {
    return glf::Error("The value '" + v.AsText() +
                          "' is out of range for the field '" + fieldLabel +
                          "' (" + FieldTypeName(t) + ": " + range + ").",
                      kErrNumericOverflow);
  };
  // Any Type mismatch or Invalid use of Null raised by the conversions below is replaced with the
  // conversion error naming the field and its type.
  try {
    switch (t) {
      case FieldType::Boolean:
        return Value(v.AsBool());
      case FieldType::Byte:
      case FieldType::Integer:
      case FieldType::Long: {
        // Fractions round to even before the range test: 2.5 into an Integer stores 2, and 255.5
        // into a Byte rounds to 256 and is refused.
        std::int64_t lo = t == FieldType::Byte      ? 0
                          : t == FieldType::Integer ? -32768
                                                    : INT32_MIN;
        std::int64_t hi = t == FieldType::Byte      ? 255
                          : t == FieldType::Integer ? 32767
                                                    : INT32_MAX;
        std::int64_t i;
        try {
          i = v.AsInt();
        } catch (const glf::Error& e) {
          // An Overflow from AsInt, for example from 1e30, is reported as outside the field's own
          // range.
          if (e.EngineCode() == kErrOverflow)
            throw outOfRange(std::to_string(lo) + " to " + std::to_string(hi));
          throw;
        }
        if (i < lo || i > hi)
          throw outOfRange(std::to_string(lo) + " to " + std::to_string(hi));
        return Value(static_cast<long long>(i));
      }
      case FieldType::Currency: {
        std::int64_t units;
        try {
          units = v.AsCurrencyUnits();
        } catch (const glf::Error& e) {
          if (e.EngineCode() == kErrOverflow)
            throw outOfRange("currency amounts");
          throw;
        }
        return Value::CurrencyUnits(units);
      }
      case FieldType::Single: {
        double d = v.AsDouble();
        // The range is tested before narrowing to float. The stored double then comes from
        // ShortestSingle, so 0.1 is stored as 0.1 and not as the float's longer expansion.
        if (std::fabs(d) > FLT_MAX)
          throw outOfRange("single-precision numbers");
        return Value(ShortestSingle(static_cast<float>(d)));
      }
      case FieldType::Double:
        return Value(v.AsDouble());
      case FieldType::DateTime: {
        // Text goes through ParseDateText, and numbers are taken as serials. The 1e-9 allowance
        // admits serials a hair above the last second.
        double s = v.AsDate();
        if (s < kMinDateSerial || s > kMaxDateSerial + 1e-9)
          throw outOfRange("01/01/100 to 12/31/9999");
        return Value::Date(RoundDateSerial(s));
      }
      case FieldType::Text:
      case FieldType::Memo: {
        // A text is checked where it is and copied once.
        std::string converted;
        const std::string* text = v.IfText();
        if (!text) {
          converted = v.AsText();
          text = &converted;
        }
        CheckText(*text, t, size, allowZeroLength, fieldLabel);
        // Only a converted value is moved out; an original text is returned as a copy of v.
        return text == &converted ? Value(std::move(converted)) : v;
      }
      case FieldType::LongBinary:
        if (v.kind() == Value::Kind::Binary) return v;
        // Text becomes its own bytes, while numbers, dates and Booleans raise the conversion
        // error.
        if (v.kind() == Value::Kind::Text) {
          const std::string s = v.AsText();
          return Value::Binary(std::vector<std::uint8_t>(s.begin(), s.end()));
        }
        throw mismatch();
    }
  } catch (const glf::Error& e) {
    if (e.EngineCode() == kErrTypeMismatch ||
        e.EngineCode() == kErrInvalidUseOfNull)
      throw mismatch();
    throw;
  }
  throw mismatch();
}

}  // namespace glf::engine
