/*
 * Every helper looks at single bytes and compares them with fixed ASCII ranges, so no result
 * depends on the locale. The string forms copy their input and map each byte through the char
 * forms.
 */
#include "base/text.h"

namespace glf::base {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

std::string TrimSpaces(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  // Begin is npos only for an empty or all-space text, so find_last_not_of below always finds a
  // byte; for " \t " it gives begin 1, last 1 and the result "\t".
  if (begin == std::string_view::npos) return {};
  return std::string(
      text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

std::string TrimWhitespace(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsWhitespace(text[b])) ++b;
  while (e > b && IsWhitespace(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  // Each byte that is not 10xxxxxx adds one: "M\xC3\xBCller" has 7 bytes, but 0xBC is a
  // continuation byte, so the count is 6.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace glf::base
