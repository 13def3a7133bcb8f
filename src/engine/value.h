// Field types and values of the database engine.
//
// A Value is Null or one typed datum. Conversions follow the rules the
// maintenance routines rely on: "01/01/70" converts to 1 Jan 1970 (two-digit
// years 30-99 are 19xx, 00-29 are 20xx), "0" to the number 0, a number to
// its plain decimal text. A conversion that cannot be made raises glf::Error
// ("Type mismatch.").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glf::engine {

// Field type codes, as the engine reports them.
enum class FieldType : int {
  Boolean = 1,
  Byte = 2,
  Integer = 3,  // 16-bit signed
  Long = 4,     // 32-bit signed
  Currency = 5,
  Single = 6,
  Double = 7,
  DateTime = 8,
  Text = 10,
  LongBinary = 11,
  Memo = 12,
};

// True for the eleven codes above.
bool IsValidFieldType(int code);
// "Boolean", "Byte", "Integer", "Long", "Currency", "Single", "Double",
// "Date/Time", "Text", "Long Binary", "Memo".
const char* FieldTypeName(FieldType t);
// Parses a type code ("10") or a name (any case, "Text", "Date/Time",
// "DateTime", "Date", "LongBinary"); raises on anything else.
FieldType ParseFieldType(const std::string& codeOrName);

// Field attribute bits.
constexpr int kFixedField = 1;
constexpr int kVariableField = 2;
constexpr int kAutoIncrField = 16;

class Value {
 public:
  enum class Kind {
    Null,
    Boolean,
    Integer,
    Double,
    Currency,
    Date,
    Text,
    Binary
  };

  Value() = default;  // Null
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}

  static Value Null() { return Value(); }
  // A currency amount given in ten-thousandths (exactly four decimals).
  static Value CurrencyUnits(std::int64_t tenThousandths);
  static Value FromCurrency(double amount);
  // A date serial: days since 30 Dec 1899, fraction = time of day.
  static Value Date(double serial);
  static Value Binary(std::vector<std::uint8_t> bytes);

  Kind kind() const;
  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  // Null or a zero-length text: what the maintenance routines call empty.
  bool IsEmpty() const;

  // Conversions (raise glf::Error "Type mismatch." when impossible; Null
  // raises "Invalid use of Null.").
  bool AsBool() const;
  std::int64_t AsInt() const;  // rounds half to even like the engine's CInt
  double AsDouble() const;
  std::int64_t AsCurrencyUnits() const;
  double AsDate() const;  // date serial
  // Plain text: numbers in plain decimal, Booleans "True"/"False", dates
  // "mm/dd/yyyy" or "mm/dd/yyyy hh:nn:ss" when there is a time of day.
  // Null gives "".
  std::string AsText() const;
  const std::vector<std::uint8_t>& AsBinary() const;
  // The text of a Text value without a copy; nullptr for other kinds.
  const std::string* IfText() const { return std::get_if<std::string>(&v_); }
  // Makes this value the text `s`; a value that already holds a text keeps
  // its storage, so a reader that fills the same values row after row does
  // not allocate for each.
  void AssignText(std::string_view s) {
    if (std::string* t = std::get_if<std::string>(&v_))
      t->assign(s.data(), s.size());
    else
      v_.emplace<std::string>(s);
  }

  // Exact comparison of kind and datum (Null == Null).
  bool operator==(const Value& o) const { return v_ == o.v_; }
  bool operator!=(const Value& o) const { return !(v_ == o.v_); }

 private:
  struct CurrencyTag {
    std::int64_t units;
    bool operator==(const CurrencyTag&) const = default;
  };
  struct DateTag {
    double serial;
    bool operator==(const DateTag&) const = default;
  };
  std::variant<std::monostate, bool, std::int64_t, double, CurrencyTag, DateTag,
               std::string, std::vector<std::uint8_t>>
      v_;
};

// The value a new record's field of type `t` starts with when nothing is
// given: 0 for the numbers (Currency 0 units, Single and Double 0.0), False
// for a Boolean, the zero-length text for a Text or Memo field that allows
// it (`allowZeroLength`) and Null for one that does not, Null for a
// Date/Time and a Long Binary. The field's own rules always take it.
Value DefaultValueOf(FieldType t, bool allowZeroLength);

// Converts `v` to what a field of type `t` (and Text size `size`) holds,
// applying the engine's rules; raises glf::Error with the engine's
// description when the value does not fit. `fieldLabel` ("Customer.CustID")
// goes into the description.
Value CoerceToField(const Value& v, FieldType t, int size, bool allowZeroLength,
                    const std::string& fieldLabel);
// The same for a value the caller gives up: one the field takes as it is (a
// text into Text or Memo, binary data into Long Binary) is moved, not
// copied. When the call raises, `v` is left as it was.
Value CoerceToField(Value&& v, FieldType t, int size, bool allowZeroLength,
                    const std::string& fieldLabel);

// Parses a date text in the forms the utility writes and reads: "mm/dd/yy",
// "mm/dd/yyyy", optionally followed by "hh:nn[:ss]" and "AM"/"PM", and
// "yyyy-mm-dd[ hh:nn:ss]". Returns false when the text is not a date.
bool ParseDateText(const std::string& text, double* serial);
// "mm/dd/yyyy" and "mm/dd/yyyy hh:nn:ss" of a serial.
std::string FormatDate(double serial);
std::string FormatDateTime(double serial);
// A serial rounded to the whole second, built the one way every date value
// is built (so a stored date and a date literal of the same time are equal).
double RoundDateSerial(double serial);

// The shortest decimal number that reads back as the single-precision `f`
// (0.1f gives 0.1): how a Single field's value is presented.
double ShortestSingle(float f);

// A value as the engine's query output shows it: NULL for Null, numbers in
// plain decimal, Booleans True/False, dates "yyyy-mm-dd hh:nn:ss", binary
// data as 0x followed by hexadecimal digits, text unchanged.
std::string QueryText(const Value& v);

}  // namespace glf::engine
