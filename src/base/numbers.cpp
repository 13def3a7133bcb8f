/*
 * Each number is checked against the decimal grammar character by character, and only then does
 * std::from_chars compute its value. ParseNumberText trims the whitespace at both ends and, for
 * TruthWords::Numbers, maps True and False before it hands the rest to ParseDecimal, which does
 * the checking.
 */
#include "base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/text.h"

namespace glf::base {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseDecimal(std::string_view t, double* out) {
  std::size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) ++i;
  // The sign is skipped and applied at the end, so from_chars never sees it and a '+' is accepted;
  // "-0" keeps its sign bit through the final negation.
  const std::size_t start = i;
  // The order of magnitude of the number, for a result out of range.
  long long intDigits = 0, leadingFractionZeros = 0;
  bool digits = false, significant = false;
  for (; i < t.size() && IsDigit(t[i]); ++i) {
    digits = true;
    significant = significant || t[i] != '0';
    // Integer digits are counted from the first nonzero one, so "00120" gives 3 and "000" gives 0.
    if (significant) ++intDigits;
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && IsDigit(t[i]); ++i) {
      digits = true;
      significant = significant || t[i] != '0';
      // Zeros after the point that come before the first nonzero digit: "0.004" gives 2.
      if (!significant) ++leadingFractionZeros;
    }
  }
  if (!digits) return false;
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool negativeExp = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == t.size() || !IsDigit(t[i])) return false;
    for (; i < t.size() && IsDigit(t[i]); ++i)
      exponent = std::min(exponent * 10 + (t[i] - '0'), 100000LL);
    if (negativeExp) exponent = -exponent;
  }
  if (i != t.size()) return false;
  double d = 0;
  const auto r = std::from_chars(t.data() + start, t.data() + t.size(), d,
                                 std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small to tell from zero reads as zero; too large is no number.
    const long long order =
        (intDigits > 0 ? intDigits - 1 : -(leadingFractionZeros + 1)) +
        exponent;
    if (order >= 0) return false;
    d = 0;
  } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    return false;
  }
  if (!std::isfinite(d)) return false;
  *out = negative ? -d : d;
  return true;
}

bool ParseNumberText(std::string_view text, double* out, TruthWords words) {
  const std::string t = TrimWhitespace(text);
  if (t.empty()) return false;
  if (words == TruthWords::Numbers) {
    if (AsciiEqualNoCase(t, "true")) return *out = -1, true;
    if (AsciiEqualNoCase(t, "false")) return *out = 0, true;
  }
  return ParseDecimal(t, out);
}

}  // namespace glf::base
