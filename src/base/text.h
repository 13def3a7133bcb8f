// Locale-free text helpers: case of ASCII letters, the two trims the
// utility uses, and the length of a UTF-8 text in characters. None of them
// depends on the process locale (the window sets it from the user's
// settings, and std::tolower or std::isspace would follow it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace glf::base {

// The ASCII letters of `text` in lower or upper case, every other byte as it
// is: for words of the utility's own (switches, kinds, file endings). Names
// of tables, fields and files compare by platform::NamesEqual instead.
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
char AsciiLower(char c);
char AsciiUpper(char c);

// True when `a` and `b` are equal after AsciiUpper.
bool AsciiEqualNoCase(std::string_view a, std::string_view b);

// `text` without the spaces (' ' only) at both ends: the old desktop
// language's Trim, which the form's text boxes and the stored names follow.
// Tabs and line breaks stay.
std::string TrimSpaces(std::string_view text);

// `text` without the whitespace at both ends: ' ', '\t', '\n', '\r', '\f'
// and '\v' (the blanks SQLite skips around a number).
std::string TrimWhitespace(std::string_view text);

// True for the six whitespace bytes TrimWhitespace removes.
bool IsWhitespace(char c);

// The number of characters of a UTF-8 text: every byte but the continuation
// bytes (10xxxxxx) starts one, so a byte that is not valid UTF-8 counts as
// one character of its own.
std::size_t Utf8Length(std::string_view text);

}  // namespace glf::base
