// Lexer of the Jet SQL dialect: one pass over the text, one token at a time
// (blanks skipped, then the kind chosen by the first character).
#include "engine/sql/lexer.h"

#include <algorithm>

#include "engine/value.h"
#include "platform/error.h"

namespace glf::engine::sql {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Builds the message from the text between scope and the end, with trailing blanks and semicolons
// and leading blanks removed. For example, "SELECT x ;  " with scope 0 quotes 'SELECT x'. The what
// text is placed straight after "Syntax error", so callers give it a leading space.
void ThrowSyntaxError(const std::string& text, std::size_t scope,
                      const std::string& what) {
  std::size_t end = text.size();
  while (end > scope && (IsBlank(text[end - 1]) || text[end - 1] == ';')) --end;
  std::size_t begin = std::min(scope, end);
  while (begin < end && IsBlank(text[begin])) ++begin;
  throw Error("Syntax error" + what + " in query expression '" +
              text.substr(begin, end - begin) + "'.");
}

// Every byte from 0x80 up counts as a word character, so the bytes of a multibyte UTF-8 name stay
// together in one word.
bool IsWordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) ||
         c == '_' || c >= 0x80;
}

std::vector<Token> Lex(const std::string& s) {
  std::vector<Token> toks;
  // Every lexing error quotes the whole query, because scope is 0.
  auto fail = [&](const char* what) { ThrowSyntaxError(s, 0, what); };
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    // The token's position is taken after the blanks are skipped, so the End token carries the
    // length of the text.
    Token t{Tok::End, "", 0, i};
    if (i >= s.size()) {
      toks.push_back(t);
      return toks;
    }
    const char c = s[i];
    if (c == '\'' || c == '"') {
      ++i;
      while (true) {
        if (i >= s.size()) fail(" in string");
        if (s[i] == c) {
          // A doubled quote stands for one quote character: 'it''s' gives it's.
          if (i + 1 < s.size() && s[i + 1] == c) {
            t.text += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text += s[i++];
      }
      t.kind = Tok::String;
    } else if (c == '[') {
      const std::size_t close = s.find(']', i + 1);
      // The first ']' closes the name, so names cannot nest, and an empty [] is rejected.
      if (close == std::string::npos || close == i + 1) fail("");
      t.kind = Tok::Name;
      t.text = s.substr(i + 1, close - i - 1);
      i = close + 1;
    } else if (c == '#') {
      const std::size_t close = s.find('#', i + 1);
      if (close == std::string::npos ||
          !ParseDateText(s.substr(i + 1, close - i - 1), &t.date))
        fail(" in date");
      t.kind = Tok::Date;
      i = close + 1;
    } else if (IsDigit(c) ||
               (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      std::size_t j = i;
      while (j < s.size() && (IsDigit(s[j]) || s[j] == '.')) ++j;
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        // The exponent is taken only when a digit follows. In "1e", j stays on 'e', and the check
        // below then fails.
        if (k < s.size() && IsDigit(s[k])) {
          j = k;
          while (j < s.size() && IsDigit(s[j])) ++j;
        }
      }
      // A number that runs straight into a word character, as in "12abc", is rejected.
      if (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j])))
        fail("");
      t.kind = Tok::Number;
      t.text = s.substr(i, j - i);
      i = j;
    } else if (IsWordChar(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
      t.kind = Tok::Word;
      t.text = s.substr(i, j - i);
      i = j;
    } else if (c == '?') {
      t.kind = Tok::Param;
      ++i;
    } else {
      // Each two-character operator comes before its one-character prefix, so "<=" is not split
      // into "<" and "=".
      static const char* kOps[] = {"<>", "<=", ">=", "=", "<", ">", "(",
                                   ")",  ",",  ".",  "*", ";", "-"};
      for (const char* op : kOps) {
        if (s.compare(i, std::char_traits<char>::length(op), op) == 0) {
          t.kind = Tok::Op;
          t.text = op;
          break;
        }
      }
      if (t.kind != Tok::Op) fail("");
      i += t.text.size();
    }
    toks.push_back(std::move(t));
  }
}

}  // namespace glf::engine::sql
