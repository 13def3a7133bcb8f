// Value conversions and the field rules of CoerceToField, as tables of cases.
#include "engine/value.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>

#include "engine/value_text.h"
#include "platform/error.h"

namespace glf::engine {
namespace {

// The date serial of 1 Jan 1970, counted from 30 Dec 1899. The 70 years 1900 to 1969 hold 17 leap
// days (1904 through 1968), so 70 × 365 + 17 = 25567, and the two closing days of 1899 bring it to
// 25569.
constexpr double k1Jan1970 = 25569;

// Each row gives a text, whether it parses, and the serial it should give. Time is the fraction of
// a day: "12:00" adds 0.5 and "06:00:00 PM" adds 0.75, since 18 / 24 = 0.75. "12/31/29" lands in
// 2029 and "12/31/30" in 1930.
TEST(DateText, ParsesTheFormsTheRoutinesUse) {
  struct Case {
    const char* text;
    bool ok;
    double serial;
  } cases[] = {
      {"01/01/70", true, k1Jan1970},
      {"1/1/1970", true, k1Jan1970},
      {"12/31/29", true, 47483},  // two-digit years below 30 are 20xx
      {"12/31/30", true, 11323},  // ... and from 30 on 19xx
      {"02/29/2000", true, 36585},
      {"03/05/2024 12:00", true, 45356.5},
      {"03/05/2024 06:00:00 PM", true, 45356.75},
      {"2024-03-05 18:00:00", true, 45356.75},
      {"12/30/1899", true, 0},
      {"02/30/2020", false, 0},
      {"13/01/2020", false, 0},
      {"01/01/70 25:00", false, 0},
      {"abc", false, 0},
      {"", false, 0},
      {"7", false, 0},
  };
  for (const auto& c : cases) {
    // The -1 start is only a placeholder; for a refused text the output is never checked.
    double s = -1;
    EXPECT_EQ(ParseDateText(c.text, &s), c.ok) << c.text;
    if (c.ok) {
      // A few units in the last place are tolerated here, unlike the exact round trip in the next
      // test.
      EXPECT_DOUBLE_EQ(s, c.serial) << c.text;
    }
  }
}

// The round trip must be exact, so formatting and parsing have to agree to the whole second.
TEST(DateText, FormatsAndReadsBackToTheSameSerial) {
  double s;
  ASSERT_TRUE(ParseDateText("07/04/2023 09:05:07", &s));
  EXPECT_EQ(FormatDate(s), "07/04/2023");
  EXPECT_EQ(FormatDateTime(s), "07/04/2023 09:05:07");
  double back;
  ASSERT_TRUE(ParseDateText(FormatDateTime(s), &back));
  EXPECT_EQ(back, s);  // exactly: stored dates equal date literals
  // Adding 0.2 / 86400 (a fifth of a second in days) must round back to the same serial.
  EXPECT_EQ(RoundDateSerial(s + 0.2 / 86400), s);
  // A serial with a time of day prints the time; a whole day such as 25569 prints only the date.
  EXPECT_EQ(Value::Date(s).AsText(), "07/04/2023 09:05:07");
  EXPECT_EQ(Value::Date(k1Jan1970).AsText(), "01/01/1970");
}

TEST(ValueConversion, TextNumbersAndBooleans) {
  EXPECT_EQ(Value(0.1).AsText(), "0.1");
  EXPECT_EQ(Value(-5).AsText(), "-5");
  // A large double is shown with an exponent, not written out digit by digit.
  EXPECT_EQ(Value(1e20).AsText(), "1E+20");
  EXPECT_EQ(Value::FromCurrency(12.5).AsText(), "12.5");
  // Currency keeps four decimals, so -10001 units read as -1.0001.
  EXPECT_EQ(Value::CurrencyUnits(-10001).AsText(), "-1.0001");
  EXPECT_EQ(Value(true).AsText(), "True");
  EXPECT_EQ(Value().AsText(), "");
  EXPECT_EQ(Value("0").AsInt(), 0);
  EXPECT_EQ(Value(" 42 ").AsInt(), 42);
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
  EXPECT_EQ(Value(2.5).AsInt(), 2);  // half to even
  EXPECT_EQ(Value(3.5).AsInt(), 4);
  EXPECT_EQ(Value("-1.5").AsInt(), -2);
  // True as a number is -1, not 1.
  EXPECT_EQ(Value(true).AsInt(), -1);
  EXPECT_DOUBLE_EQ(Value("1.25e2").AsDouble(), 125);
  EXPECT_TRUE(Value("True").AsBool());
  EXPECT_FALSE(Value("0").AsBool());
  EXPECT_EQ(Value("01/01/70").AsDate(), k1Jan1970);
  EXPECT_TRUE(Value().IsEmpty());
  EXPECT_TRUE(Value("").IsEmpty());
  // Only Null and "" count as empty; a space is a real text.
  EXPECT_FALSE(Value(" ").IsEmpty());
}

TEST(ValueConversion, ImpossibleConversionsRaise) {
  // Returns the raised description, or "no error" when nothing raised, so a missing raise fails
  // the comparison instead of passing silently.
  auto text = [](auto f) {
    try {
      f();
    } catch (const glf::Error& e) {
      return e.Description();
    }
    return std::string("no error");
  };
  EXPECT_EQ(text([] { Value("?").AsInt(); }), "Type mismatch.");
  EXPECT_EQ(text([] { Value("").AsDouble(); }), "Type mismatch.");
  EXPECT_EQ(text([] { Value("soon").AsDate(); }), "Type mismatch.");
  // Null raises its own description, not a type mismatch.
  EXPECT_EQ(text([] { Value().AsInt(); }), "Invalid use of Null.");
  EXPECT_EQ(text([] { Value(1).AsBinary(); }), "Type mismatch.");
}

TEST(FieldTypes, CodesAndNames) {
  EXPECT_TRUE(IsValidFieldType(10));
  // 9 is the gap between DateTime (8) and Text (10), and 13 lies past Memo (12).
  EXPECT_FALSE(IsValidFieldType(9));
  EXPECT_FALSE(IsValidFieldType(13));
  EXPECT_EQ(ParseFieldType("date/time"), FieldType::DateTime);
  EXPECT_EQ(ParseFieldType("12"), FieldType::Memo);
  EXPECT_STREQ(FieldTypeName(FieldType::LongBinary), "Long Binary");
  // A numeric text is checked against the valid codes too, so "9" raises.
  EXPECT_THROW(ParseFieldType("9"), glf::Error);
}

// A new record's starting value is what its field holds: the field rules
// store it unchanged, and only a text field that refuses the zero-length
// text, a date and binary data start empty.
TEST(FieldTypes, DefaultValuesFitTheirFields) {
  // Codes 1 to 12 minus the gap at 9 give the eleven types, each checked with and without
  // zero-length text.
  for (int code = 1; code <= 12; ++code) {
    if (!IsValidFieldType(code)) continue;
    const auto t = static_cast<FieldType>(code);
    for (bool zeroLength : {false, true}) {
      const Value v = DefaultValueOf(t, zeroLength);
      // Size 10 is only there to let Text hold its default; the default must come back from the
      // field rules unchanged.
      EXPECT_EQ(CoerceToField(v, t, 10, zeroLength, "T.F"), v)
          << FieldTypeName(t);
      const bool empty =
          t == FieldType::DateTime || t == FieldType::LongBinary ||
          ((t == FieldType::Text || t == FieldType::Memo) && !zeroLength);
      EXPECT_EQ(v.IsNull(), empty) << FieldTypeName(t) << zeroLength;
    }
  }
}

TEST(QueryText, ShowsValuesAsTheQueryOutput) {
  EXPECT_EQ(QueryText(Value()), "NULL");
  EXPECT_EQ(QueryText(Value("a\tb")), "a\tb");  // text unchanged
  EXPECT_EQ(QueryText(Value(true)), "True");
  EXPECT_EQ(QueryText(Value(12.5)), "12.5");
  // 25569.5 is noon on 1 Jan 1970, shown in the query's year-first form.
  EXPECT_EQ(QueryText(Value::Date(25569.5)), "1970-01-01 12:00:00");
  // Each byte becomes two lowercase digits, with its leading zero kept.
  EXPECT_EQ(QueryText(Value::Binary({0x0f, 0xa0})), "0x0fa0");
}

// Boundaries covered: Integer accepts -32768 but not 40000; Byte accepts 0 to 255; Long refuses
// 2147483648, which is 2^31. Currency rounds 1.23456 to 12346 units. A Single keeps 0.1 because
// 0.1f reads back as 0.1, while 1e39 is beyond the float range.
TEST(CoerceToField, AppliesTheFieldRules) {
  using FT = FieldType;
  struct Case {
    Value in;
    FT type;
    int size;
    bool azl;
    // Compared with operator==, so kind and datum must both match: Value(0) is not Value(false).
    Value out;          // expected when `error` is empty
    // Matched as a substring of the description; an empty text means the call must succeed.
    const char* error;  // a part of the expected description
  } cases[] = {
      {Value(), FT::Text, 5, false, Value(), ""},
      {Value(), FT::Integer, 2, false, Value(), ""},
      {Value("abcde"), FT::Text, 5, false, Value("abcde"), ""},
      {Value("abcdef"), FT::Text, 5, false, Value(),
       "The field 'T.F' is too small to accept the amount of data you "
       "attempted to add."},
      {Value("\xC3\xA9t\xC3\xA9"), FT::Text, 3, false,
       Value("\xC3\xA9t\xC3\xA9"), ""},  // 3 characters
      {Value(""), FT::Text, 5, false, Value(),
       "Field 'T.F' cannot be a zero-length string."},
      {Value(""), FT::Text, 5, true, Value(""), ""},
      {Value(""), FT::Memo, 0, true, Value(""), ""},
      {Value(123.5), FT::Text, 10, false, Value("123.5"), ""},
      {Value("0"), FT::Integer, 2, false, Value(0), ""},
      {Value(40000), FT::Integer, 2, false, Value(),
       "out of range for the field 'T.F'"},
      {Value(-32768), FT::Integer, 2, false, Value(-32768), ""},
      {Value(-1), FT::Byte, 1, false, Value(), "out of range"},
      {Value(255), FT::Byte, 1, false, Value(255), ""},
      {Value(2147483648LL), FT::Long, 4, false, Value(), "out of range"},
      {Value("99999999999999999999"), FT::Long, 4, false, Value(),
       "out of range"},
      {Value("?"), FT::Integer, 2, false, Value(),
       "Data type conversion error: the field 'T.F'"},
      {Value("?"), FT::DateTime, 8, false, Value(),
       "Data type conversion error"},
      {Value("01/01/70"), FT::DateTime, 8, false, Value::Date(k1Jan1970), ""},
      {Value(0.1), FT::Single, 4, false, Value(0.1), ""},
      {Value(1e39), FT::Single, 4, false, Value(), "out of range"},
      {Value(1.23456), FT::Currency, 8, false, Value::CurrencyUnits(12346), ""},
      {Value("True"), FT::Boolean, 1, false, Value(true), ""},
      {Value(0), FT::Boolean, 1, false, Value(false), ""},
      {Value("ab"), FT::LongBinary, 0, false, Value::Binary({'a', 'b'}), ""},
      {Value(5), FT::LongBinary, 0, false, Value(),
       "Data type conversion error"},
  };
  int i = 0;
  for (const auto& c : cases) {
    // The row index identifies the failing case, since the table rows carry no names.
    SCOPED_TRACE("case " + std::to_string(i++));
    if (*c.error == 0) {
      EXPECT_EQ(CoerceToField(c.in, c.type, c.size, c.azl, "T.F"), c.out);
    } else {
      try {
        CoerceToField(c.in, c.type, c.size, c.azl, "T.F");
        // Reached only when the coercion did not raise.
        ADD_FAILURE() << "no error";
      } catch (const glf::Error& e) {
        EXPECT_NE(e.Description().find(c.error), std::string::npos)
            << e.Description();
      }
    }
  }
}

}  // namespace
// The exact text is read by the field's type; a text that is no such
// value is refused and leaves the value as it was.
TEST(ExactText, ReadsByTheFieldsTypeAndRefusesWhatIsNone) {
  // "\N" is the Null marker and "\\N" the escaped text "\N", while "NULL" is ordinary text. A date
  // needs the "@serial" part, and Currency refuses a fifth decimal.
  const struct {
    const char* text;
    FieldType type;
    bool ok;
    Value value;
  } cases[] = {
      {"\\N", FieldType::Long, true, Value()},
      {"NULL", FieldType::Text, true, Value("NULL")},
      {"\\\\N", FieldType::Text, true, Value("\\N")},
      {"", FieldType::Text, true, Value("")},
      {"a\\tb\\r\\n\\xff", FieldType::Memo, true,
       Value(std::string("a\tb\r\n\xff"))},
      {"7", FieldType::Text, true, Value("7")},
      {"7", FieldType::Long, true, Value(7)},
      {"", FieldType::Long, false, Value()},
      {"7.5", FieldType::Long, false, Value()},
      {"0.30000000000000004", FieldType::Double, true,
       Value(0.30000000000000004)},
      {"1,5", FieldType::Double, false, Value()},
      {"-12.3456", FieldType::Currency, true, Value::CurrencyUnits(-123456)},
      {"1.23456", FieldType::Currency, false, Value()},
      {"2023-03-15 02:57:47@45000.1234567", FieldType::DateTime, true,
       Value::Date(45000.1234567)},
      {"03/15/2023 02:57:47", FieldType::DateTime, false, Value()},
      {"2023-03-15", FieldType::DateTime, false, Value()},
      {"True", FieldType::Boolean, true, Value(true)},
      {"yes", FieldType::Boolean, false, Value()},
      {"0x00ff", FieldType::LongBinary, true, Value::Binary({0, 255})},
      {"0x0", FieldType::LongBinary, false, Value()},
      {"0xzz", FieldType::LongBinary, false, Value()},
      {"a\\", FieldType::Text, false, Value()},    // a dangling escape
      {"a\\q", FieldType::Text, false, Value()},   // an unknown one
      {"\\x4", FieldType::Text, false, Value()},   // cut short
      {"\\xg0", FieldType::Text, false, Value()},  // not hexadecimal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from "before" shows that a refused text leaves the value untouched.
    Value v("before");
    EXPECT_EQ(ParseExactText(c.text, c.type, &v), c.ok);
    EXPECT_TRUE(v == (c.ok ? c.value : Value("before"))) << v.AsText();
    if (c.ok) {
      Value back;
      // Writing the expected value with ExactText and reading it back must give the same value.
      ASSERT_TRUE(ParseExactText(ExactText(c.value), c.type, &back));
      EXPECT_TRUE(back == c.value);
    }
  }
}

// A Single is presented as the double of its shortest digits: the fast
// path for values with few decimals gives exactly what the digits give.
TEST(ShortestSingle, SameAsTheShortestDigits) {
  // std::to_chars of a float writes its shortest round-trip digits; reading them as a double gives
  // the reference ShortestSingle must match.
  auto digits = [](float f) {
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    return d;
  };
  // Values include one near the float maximum (3.4e38) and a subnormal (1e-40).
  for (float f : {0.1f, 12.99f, 0.001f, 9999999.0f, 1e7f, 3.4e38f, 1e-40f,
                  -7.75f, 0.0f, 123456.7f}) {
    EXPECT_EQ(ShortestSingle(f), digits(f)) << f;
  }
  // Bit patterns below 0x7f800000 (infinity in IEEE-754) are the finite non-negative floats.
  // Stepping by 4099 samples about 520,000 of them, and each is also tested negated.
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 4099) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // ASSERT stops at the first mismatch rather than reporting thousands.
    ASSERT_EQ(ShortestSingle(f), digits(f)) << bits;
    ASSERT_EQ(ShortestSingle(-f), digits(-f)) << bits;
  }
}

}  // namespace glf::engine
