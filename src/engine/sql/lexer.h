// The tokens of a Jet SQL statement, and the syntax error every stage of the
// translator raises. Internal to the translator (sql/*.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace glf::engine::sql {

enum class Tok { Word, Name, String, Number, Date, Param, Op, End };

struct Token {
  Tok kind;
  // Word, bracketed name (without brackets), string value (quotes undone),
  // number as written, operator.
  std::string text;
  double date = 0;        // Date: the day serial
  std::size_t begin = 0;  // offset in the statement
};

// Raises glf::Error "Syntax error<what> in query expression '<part>'.",
// where <part> is `text` from offset `scope` on, without surrounding blanks
// and trailing ';'.
[[noreturn]] void ThrowSyntaxError(const std::string& text, std::size_t scope,
                                   const std::string& what = "");

// Splits a statement into tokens, the last one End. Words are letters,
// digits, '_' and any non-ASCII character; strings are in single or double
// quotes (a doubled quote is one quote); [names] may hold any character but
// ']'; #dates# are read as date literals ("mm/dd/yy[yy]" or "yyyy-mm-dd",
// an optional "hh:nn[:ss]" with AM/PM); operators are <> <= >= = < > ( ) ,
// . * ; - and '?' is a parameter. Raises the syntax error (" in string",
// " in date") for a token that does not close or is not valid.
std::vector<Token> Lex(const std::string& text);

// True for a character that can be part of a word.
bool IsWordChar(unsigned char c);

}  // namespace glf::engine::sql
