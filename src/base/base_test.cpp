#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/civil_date.h"
#include "base/numbers.h"
#include "base/text.h"

namespace glf::base {
namespace {

// The utility's own words change case by ASCII alone: a Latin-1 byte under
// a Latin-1 locale, or a UTF-8 letter, is never changed (std::tolower would
// change 0xC4 under such a locale).
TEST(BaseTextTest, AsciiCaseLeavesEveryOtherByte) {
  const struct {
    std::string in, lower, upper;
  } cases[] = {
      {"Gearloft.MDB", "gearloft.mdb", "GEARLOFT.MDB"},
      {"\xC4rger /x", "\xC4rger /x", "\xC4RGER /X"},
      {"M\xC3\xBCller", "m\xC3\xBCller", "M\xC3\xBCLLER"},
      {"@[`{", "@[`{", "@[`{"},  // the bytes next to the letters
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsciiLower(c.in), c.lower) << c.in;
    EXPECT_EQ(AsciiUpper(c.in), c.upper) << c.in;
    EXPECT_TRUE(AsciiEqualNoCase(c.lower, c.upper)) << c.in;
  }
  EXPECT_FALSE(AsciiEqualNoCase("m\xC3\xBC", "M\xC3\x9C"));  // ü and Ü
  EXPECT_FALSE(AsciiEqualNoCase("MSys", "MSy"));
}

// The two trims differ on purpose: the form's rule takes spaces only, the
// number rule every whitespace byte.
TEST(BaseTextTest, TrimsKeepTheirOwnRule) {
  const struct {
    std::string in, spaces, whitespace;
  } cases[] = {
      {"  Other.mdb  ", "Other.mdb", "Other.mdb"},
      {"\tOther.mdb\r\n", "\tOther.mdb\r\n", "Other.mdb"},
      {" \f 12 \v ", "\f 12 \v", "12"},
      {"a  b", "a  b", "a  b"},
      {"    ", "", ""},
      {" \t ", "\t", ""},
      {"", "", ""},
      {" \xC2\xA0x\xC2\xA0 ", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimSpaces(c.in), c.spaces) << '[' << c.in << ']';
    EXPECT_EQ(TrimWhitespace(c.in), c.whitespace) << '[' << c.in << ']';
  }
}

TEST(BaseTextTest, Utf8LengthCountsCharactersNotBytes) {
  const struct {
    std::string text;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"Kunde", 5},
      {"M\xC3\xBCller", 6},     // ü: two bytes
      {"\xE2\x82\xAC 5", 3},    // €: three bytes
      {"\xF0\x9F\x94\xA7", 1},  // a four-byte character
      {"a\xFF"
       "b",
       3},              // a stray lead byte counts alone
      {"\x80\x80", 0},  // lone continuation bytes do not
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8Length(c.text), c.length) << c.text;
}

TEST(BaseDateTest, DaysFromCivilAcrossLeapYearsAndYearEnds) {
  const struct {
    int y, m, d;
    std::int64_t days;
  } cases[] = {
      {1970, 1, 1, 0},        {1969, 12, 31, -1},
      {1899, 12, 30, -25569},  // day 0 of the date serials
      {1900, 2, 28, -25509},  {1900, 3, 1, -25508},  // 1900: no leap day
      {2000, 2, 29, 11016},   {2000, 3, 1, 11017},   // 2000: a leap day
      {2023, 12, 31, 19722},  {2024, 1, 1, 19723},
      {2024, 2, 29, 19782},   {2024, 12, 31, 20088},
      {100, 1, 1, -683003},   {9999, 12, 31, 2932896},
      {0, 3, 1, -719468},     {-1, 12, 31, -719529},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.y, c.m, c.d), c.days)
        << c.y << '-' << c.m << '-' << c.d;
    int y = 0, m = 0, d = 0;
    CivilFromDays(c.days, &y, &m, &d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.days;
  }
  // Every day of four centuries goes there and back, one day apart.
  for (std::int64_t z = DaysFromCivil(1800, 1, 1);
       z < DaysFromCivil(2200, 1, 1); ++z) {
    int y, m, d;
    CivilFromDays(z, &y, &m, &d);
    ASSERT_EQ(DaysFromCivil(y, m, d), z);
  }
}

// The engine's value conversions take True and False; the salvage reads a
// text as SQLite's numeric affinity does and takes only digits.
TEST(BaseNumberTest, ParseNumberTextForBothReaders) {
  const struct {
    const char* text;
    bool asAffinity;  // TruthWords::Rejected
    bool asValue;     // TruthWords::Numbers
    double number;
  } cases[] = {
      {"12", true, true, 12},
      {" -1.5e2\t", true, true, -150},
      {"\f\v+7\r\n", true, true, 7},
      {".5", true, true, 0.5},
      {"5.", true, true, 5},
      {"1e-400", true, true, 0},  // too small reads as zero
      {"TRUE", false, true, -1},
      {" false ", false, true, 0},
      {"1e400", false, false, 0},  // too large is no number
      {"inf", false, false, 0},
      {"nan", false, false, 0},
      {"+-5", false, false, 0},
      {"1,5", false, false, 0},
      {"0x10", false, false, 0},
      {"1e", false, false, 0},
      {".", false, false, 0},
      {"", false, false, 0},
      {"  ", false, false, 0},
      {"1 2", false, false, 0},
      {"yes", false, false, 0},
  };
  for (const auto& c : cases) {
    double affinity = 99, value = 99;
    EXPECT_EQ(ParseNumberText(c.text, &affinity, TruthWords::Rejected),
              c.asAffinity)
        << '[' << c.text << ']';
    EXPECT_EQ(ParseNumberText(c.text, &value, TruthWords::Numbers), c.asValue)
        << '[' << c.text << ']';
    EXPECT_EQ(affinity, c.asAffinity ? c.number : 99) << c.text;
    EXPECT_EQ(value, c.asValue ? c.number : 99) << c.text;
  }
  double d = 0;
  ASSERT_TRUE(ParseDecimal("-0", &d));
  EXPECT_TRUE(std::signbit(d));
  EXPECT_FALSE(ParseDecimal(" 1", &d));  // ParseDecimal itself trims nothing
}

}  // namespace
}  // namespace glf::base
