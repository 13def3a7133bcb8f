// Jet SQL dialect translator.
//
// Steps for one statement:
//   1. Lex the whole text into tokens: words, [bracketed names], quoted
//      strings (doubled quote = one quote), numbers, #date# literals, '?',
//      operators. A string or date that does not close is a syntax error.
//   2. Parse the statement by recursive descent, resolving the table through
//      the SchemaLookup and every field against it (catalog case).
//   3. Parse WHERE into a small expression tree whose leaves are columns and
//      values (literals and caller parameters, taken in text order).
//   4. Render the tree as SQLite text: columns double-quoted, each value a
//      '?' appended to the parameter list in the same order, comparisons with
//      COLLATE NOCASE, Jet functions and Like patterns mapped to SQLite.
#include "engine/jetsql.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>

#include "engine/identifiers.h"
#include "platform/error.h"
#include "platform/names.h"

namespace glf::engine::sql {
namespace {

// ---- Text helpers ------------------------------------------------------

bool IsWordChar(unsigned char c) {
  // Bytes from 0x80 up count as word characters, so each byte of a UTF-8 sequence stays inside a
  // bare word or name instead of being read as an operator.
  return std::isalnum(c) || c == '_' || c >= 0x80;
}

// Only ASCII a-z change; every other byte, including UTF-8 sequences, passes through unchanged, so
// the result does not depend on the C locale.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// ---- Dates -------------------------------------------------------------

// Days from 1 Jan 1970 to the civil date y-m-d (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Moves January and February to the end of the previous year, so a leap day is the last day of
  // its year. Trace for 1 Jan 1970: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and
  // 4*146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Rounds the era down for negative years as well, since integer division truncates toward zero.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March: the month is shifted so March is 0, and (153*m+2)/5
  // gives the days before that month, e.g. 306 for January.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12 before the table is indexed; ParseDateLiteral checks the month range before it
  // calls this.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads the numbers and words of a date literal: "03/14/2026 3:04:05 PM".
struct DateScanner {
  const std::string& s;
  std::size_t i = 0;
  void Blanks() {
    while (i < s.size() && s[i] == ' ') ++i;
  }
  // Reads at most four digits, so a longer run leaves its remaining digits for the next read. The
  // digit count lets the caller tell a two-digit year from a four-digit one. Returns false with i
  // unchanged when no digit is there.
  bool Number(int* value, int* digits) {
    std::size_t start = i;
    long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) &&
           i - start < 4) {
      v = v * 10 + (s[i] - '0');
      ++i;
    }
    *digits = static_cast<int>(i - start);
    *value = static_cast<int>(v);
    return *digits > 0;
  }
  bool Char(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
};

// Parses the text between '#' marks: "mm/dd/yy[yy]" or "yyyy-mm-dd", then
// optionally "hh:nn[:ss]" and "AM"/"PM"; or a time alone. The serial counts
// days from 30 Dec 1899; the time of day is whole seconds / 86400.
std::optional<double> ParseDateLiteral(const std::string& text) {
  DateScanner sc{text};
  sc.Blanks();
  // The default date is the serial's base day, so a time given alone yields only the fraction of a
  // day, with 0 whole days.
  int y = 1899, m = 12, d = 30;
  bool haveDate = false;
  // Lets the scanner rewind when the first number turns out to be the hour of a time alone.
  std::size_t save = sc.i;
  int a, ad, b, bd, c, cd;
  if (sc.Number(&a, &ad)) {
    if (sc.Char('/')) {
      if (!sc.Number(&b, &bd) || !sc.Char('/') || !sc.Number(&c, &cd))
        return std::nullopt;
      // Slashed dates are month/day/year.
      m = a, d = b, y = c;
      // A year of one or two digits is read as 2000-2029 when below 30 and 1930-1999 otherwise:
      // "3/14/26" gives 2026 and "3/14/75" gives 1975.
      if (cd <= 2) y += y < 30 ? 2000 : 1900;
      haveDate = true;
    } else if (ad == 4 && sc.Char('-')) {
      if (!sc.Number(&b, &bd) || !sc.Char('-') || !sc.Number(&c, &cd))
        return std::nullopt;
      y = a, m = b, d = c;
      haveDate = true;
    } else {
      // For example "3:04 PM": the 3 is followed by ':', so scanning restarts at 3 and reads it as
      // the hour.
      sc.i = save;  // a time alone
    }
  }
  // The day is checked against the month's real length, leap years included, so "2/29/2023" is
  // rejected while "2/29/2024" passes.
  if (haveDate && (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) ||
                   y < 100 || y > 9999))
    return std::nullopt;
  sc.Blanks();
  long seconds = 0;
  bool haveTime = false;
  // Whatever is left after the date must be a time of at least "hh:nn". A bare "#5#" gets here
  // with 5 as the hour and fails for lack of ':'.
  if (sc.i < text.size()) {
    int h, hd, n, nd, s = 0, sd;
    if (!sc.Number(&h, &hd) || !sc.Char(':') || !sc.Number(&n, &nd))
      return std::nullopt;
    // A second colon must be followed by the seconds.
    if (sc.Char(':') && !sc.Number(&s, &sd)) return std::nullopt;
    sc.Blanks();
    // Trailing blanks are trimmed, and after the minutes or seconds only "AM", "PM" or nothing may
    // remain.
    std::string rest = Upper(text.substr(sc.i));
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    if (rest == "AM" || rest == "PM") {
      if (h < 1 || h > 12) return std::nullopt;
      // Maps the 12-hour clock: 12 AM becomes 0, 12 PM stays 12, 3 PM becomes 15.
      h = h % 12 + (rest == "PM" ? 12 : 0);
    } else if (!rest.empty()) {
      return std::nullopt;
    }
    // Checks the hour again, because without AM/PM it is read as 0-23.
    if (h > 23 || n > 59 || s > 59) return std::nullopt;
    seconds = h * 3600L + n * 60L + s;
    haveTime = true;
  }
  // Rejects text with neither a date nor a time, such as blanks alone.
  if (!haveDate && !haveTime) return std::nullopt;
  // Whole days relative to 30 Dec 1899: 1 Jan 1900 gives 2. The time 3:04:05 PM adds 54245/86400
  // of a day.
  const double days = static_cast<double>(
      DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) -
      DaysFromCivil(1899, 12, 30));
  const double frac = seconds / 86400.0;
  // Before the base date the serial's sign covers the time of day as well.
  return days < 0 ? days - frac : days + frac;
}

// ---- Lexer -------------------------------------------------------------

enum class Tok { Word, Name, String, Number, Date, Param, Op, End };

struct Token {
  Tok kind;
  std::string text;  // word, bracketed name, string value, number, operator
  // Set only for Date tokens; it holds the serial from ParseDateLiteral.
  double date = 0;
  // Where and ORDER BY copy this into scope_, so that a syntax error quotes the statement from
  // that point.
  std::size_t begin = 0;  // offset in the statement
};

// ---- Expression tree ---------------------------------------------------

struct Expr {
  enum class Kind {
    Column,
    Value,
    Func,
    Compare,
    Between,
    Like,
    In,
    IsNull,
    And,
    Or,
    Not
  } kind;
  // Index into table_->fields, set only for Column nodes.
  int field = -1;  // Column
  // Copied from the schema for Column nodes; CoerceDates reads it to find Date/Time columns.
  FieldType type = FieldType::Text;
  Value value;           // Value
  std::string name;      // Func: Jet name (upper case); Compare: operator
  bool negated = false;  // Not Between / Not Like / Not In / Is Not Null
  // Compare has two kids, Between three, Like two (the second a Value holding the converted
  // pattern), In has the operand followed by its list, Not has one, and Func holds its arguments.
  std::vector<std::unique_ptr<Expr>> kids;
};
using ExprPtr = std::unique_ptr<Expr>;

ExprPtr Make(Expr::Kind k) {
  auto e = std::make_unique<Expr>();
  e->kind = k;
  return e;
}

struct FunctionSpec {
  const char* jet;
  int minArgs, maxArgs;
};
// The only Jet functions ParseOperand accepts, each with its allowed number of arguments; Render
// has a matching SQLite form for each.
const FunctionSpec kFunctions[] = {
    {"LEFT", 2, 2},  {"RIGHT", 2, 2}, {"MID", 2, 3},
    {"LEN", 1, 1},   {"TRIM", 1, 1},  {"LTRIM", 1, 1},
    {"RTRIM", 1, 1}, {"UCASE", 1, 1}, {"LCASE", 1, 1},
};

// Jet Like pattern -> SQLite GLOB pattern over upper-cased text.
// Returns false when a '[' list does not close.
bool JetPatternToGlob(const std::string& jet, std::string* glob) {
  // The output is upper-cased so it can be matched against upper(column), which makes Like
  // case-blind for ASCII letters. '*' and '?' are copied unchanged because GLOB gives them the
  // same meaning.
  glob->clear();
  for (std::size_t i = 0; i < jet.size(); ++i) {
    const char c = jet[i];
    if (c == '#') {
      *glob += "[0-9]";
    } else if (c == '[') {
      // The first ']' closes the list; a ']' cannot be a member of a Jet list here.
      const std::size_t close = jet.find(']', i + 1);
      if (close == std::string::npos) return false;
      std::string set = Upper(jet.substr(i + 1, close - i - 1));
      i = close;
      // A lone "!" is a literal character, not a negation: "[!]" turns into "!".
      bool negate = !set.empty() && set[0] == '!' && set.size() > 1;
      if (negate) set.erase(0, 1);
      if (set.empty()) continue;  // "[]" matches the zero-length string
      // A single plain member is written bare: "[a]" becomes "A". A lone '*', '?' or '[' keeps its
      // brackets so that GLOB reads it literally.
      if (!negate && set.size() == 1 && set[0] != '*' && set[0] != '?' &&
          set[0] != '[') {
        *glob += set;  // a single literal character
        continue;
      }
      // GLOB reads a leading '^' as negation and a leading ']' as a member.
      if (set[0] == '^') set = set.substr(1) + "^";
      *glob += negate ? "[^" : "[";
      *glob += set;
      *glob += ']';
    } else {
      *glob += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return true;
}

// ---- Parser ------------------------------------------------------------

class Parser {
 public:
  // The whole text is lexed at once, so an unclosed string or a bad date is reported before any
  // parsing. The parser holds references to all three arguments; ParseSelect and ParseModify keep
  // them alive for the one call.
  Parser(const std::string& text, const SchemaLookup& schema,
         const std::vector<Value>& callerParams)
      : text_(text), schema_(schema), callerParams_(callerParams) {
    Lex();
  }

  SelectPlan Select();
  ModifyPlan Modify();

 private:
  // Lexing.
  void Lex();
  // Token access.
  const Token& Peek(std::size_t ahead = 0) const {
    // Clamped to the last token, which Lex always makes End, so looking past the end reads End
    // instead of leaving the vector.
    return toks_[std::min(pos_ + ahead, toks_.size() - 1)];
  }
  bool IsWord(const char* kw, std::size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    // Case-blind match; kw must be written in upper case.
    return t.kind == Tok::Word && Upper(t.text) == kw;
  }
  bool IsOp(const char* op, std::size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::Op && t.text == op;
  }
  bool AcceptWord(const char* kw) {
    if (!IsWord(kw)) return false;
    ++pos_;
    return true;
  }
  bool AcceptOp(const char* op) {
    if (!IsOp(op)) return false;
    ++pos_;
    return true;
  }
  void ExpectWord(const char* kw) {
    if (!AcceptWord(kw)) Fail();
  }
  void ExpectOp(const char* op) {
    if (!AcceptOp(op)) Fail();
  }
  [[noreturn]] void Fail(const std::string& what = "") const;
  void ExpectEnd();
  static bool IsReserved(const std::string& word);

  // Names.
  bool AtName() const {
    const Token& t = Peek();
    // A bracketed name is always a name, so "[Select]" can name a field; a bare word is a name
    // only if it is not reserved.
    return t.kind == Tok::Name || (t.kind == Tok::Word && !IsReserved(t.text));
  }
  std::string TakeName();
  void TakeTable();
  int FindField(const std::string& name) const;
  int ResolveField(const std::string& name) const;
  int TakeColumnRef();

  // Values and expressions.
  Value TakeCallerParam();
  std::optional<Value> TakeValue();
  ExprPtr ParseOr();
  ExprPtr ParseAnd();
  ExprPtr ParseNot();
  ExprPtr ParsePredicate();
  ExprPtr ParseOperand();
  void CoerceDates(Expr& e) const;
  std::string Where(std::vector<Value>* params);
  void Render(const Expr& e, std::string* out,
              std::vector<Value>* params) const;
  void CheckParamCount() const;

  const std::string& text_;
  const SchemaLookup& schema_;
  const std::vector<Value>& callerParams_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  // Counts the '?' placeholders consumed so far, across SET values, INSERT values and WHERE, in
  // text order.
  std::size_t nextParam_ = 0;
  // Stays 0 for errors outside a WHERE or ORDER BY, so those errors quote the whole statement.
  std::size_t scope_ = 0;  // where the quoted part of a syntax error begins
  // Set by TakeTable; FindField, TakeColumnRef and Render read through it, so they need TakeTable
  // to have run first.
  const TableShape* table_ = nullptr;
  // Set only by Select, from "FROM t AS a" or "FROM t a".
  std::string alias_;
};

void Parser::Fail(const std::string& what) const {
  std::size_t end = text_.size();
  // Trailing blanks and semicolons are cut from the quote. For "SELECT * FROM T WHERE a = ;" with
  // scope_ at 'a', the message reads "Syntax error in query expression 'a ='."
  while (end > scope_ &&
         (std::isspace(static_cast<unsigned char>(text_[end - 1])) ||
          text_[end - 1] == ';'))
    --end;
  // Keeps begin within the text, even when scope_ lies past the trimmed end.
  std::size_t begin = std::min(scope_, end);
  while (begin < end && std::isspace(static_cast<unsigned char>(text_[begin])))
    ++begin;
  throw Error("Syntax error" + what + " in query expression '" +
              text_.substr(begin, end - begin) + "'.");
}

void Parser::Lex() {
  const std::string& s = text_;
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // begin is recorded after the blanks are skipped, so it points at the token's first character.
    Token t{Tok::End, "", 0, i};
    if (i >= s.size()) {
      toks_.push_back(t);
      return;
    }
    const char c = s[i];
    // Either quote mark opens a string, and only the same mark closes it, so "it's" inside double
    // quotes keeps its apostrophe.
    if (c == '\'' || c == '"') {
      ++i;
      while (true) {
        if (i >= s.size()) Fail(" in string");
        if (s[i] == c) {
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
      // An empty "[]" is a syntax error. A name cannot contain ']'.
      if (close == std::string::npos || close == i + 1) Fail();
      t.kind = Tok::Name;
      t.text = s.substr(i + 1, close - i - 1);
      i = close + 1;
    } else if (c == '#') {
      const std::size_t close = s.find('#', i + 1);
      if (close == std::string::npos) Fail(" in date");
      std::optional<double> serial =
          ParseDateLiteral(s.substr(i + 1, close - i - 1));
      if (!serial) Fail(" in date");
      t.kind = Tok::Date;
      t.date = *serial;
      i = close + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s.size() &&
                std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      std::size_t j = i;
      while (j < s.size() &&
             (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.'))
        ++j;
      // The exponent is taken only when digits follow it. "1e" keeps j at the 'e', and the check
      // below then fails.
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
          j = k;
          while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            ++j;
        }
      }
      // A number followed directly by a word character, such as "12abc", is a syntax error.
      if (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j]))) Fail();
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
      // Two-character operators come first so that "<=" is not lexed as "<" followed by "=". '+'
      // is not an operator, so it fails here.
      static const char* kOps[] = {"<>", "<=", ">=", "=", "<", ">", "(",
                                   ")",  ",",  ".",  "*", ";", "-"};
      for (const char* op : kOps) {
        if (s.compare(i, std::char_traits<char>::length(op), op) == 0) {
          t.kind = Tok::Op;
          t.text = op;
          break;
        }
      }
      if (t.kind != Tok::Op) Fail();
      i += t.text.size();
    }
    toks_.push_back(std::move(t));
  }
}

bool Parser::IsReserved(const std::string& word) {
  // These words cannot be used as bare names; they must be written in brackets.
  static const char* kReserved[] = {
      "SELECT", "FROM", "WHERE",  "ORDER",    "BY",          "ASC",  "DESC",
      "AND",    "OR",   "NOT",    "BETWEEN",  "LIKE",        "IN",   "IS",
      "NULL",   "TRUE", "FALSE",  "AS",       "INSERT",      "INTO", "VALUES",
      "UPDATE", "SET",  "DELETE", "DISTINCT", "DISTINCTROW", "TOP"};
  const std::string u = Upper(word);
  for (const char* r : kReserved) {
    if (u == r) return true;
  }
  return false;
}

void Parser::ExpectEnd() {
  // At most one ';' may end the statement; "...;;" fails.
  AcceptOp(";");
  if (Peek().kind != Tok::End) Fail();
}

std::string Parser::TakeName() {
  if (!AtName()) Fail();
  return toks_[pos_++].text;
}

void Parser::TakeTable() {
  const std::string name = TakeName();
  table_ = schema_.FindTable(name);
  if (!table_) throw Error("The table '" + name + "' does not exist.");
}

// Returns the first field whose name matches by the platform's name comparison, or -1. Catalog
// case is kept because callers read the name back from table_.
int Parser::FindField(const std::string& name) const {
  for (std::size_t i = 0; i < table_->fields.size(); ++i) {
    if (platform::NamesEqual(table_->fields[i].Name, name))
      return static_cast<int>(i);
  }
  return -1;
}

int Parser::ResolveField(const std::string& name) const {
  const int f = FindField(name);
  if (f < 0)
    throw Error("Unknown field '" + name + "' in table '" + table_->name +
                "'.");
  return f;
}

// name | [name] | table.name
int Parser::TakeColumnRef() {
  std::string name = TakeName();
  if (AcceptOp(".")) {
    if (!platform::NamesEqual(name, table_->name) &&
        !platform::NamesEqual(name, alias_))
      throw Error("Unknown field '" + name + "." + Peek().text +
                  "' in table '" + table_->name + "'.");
    name = TakeName();
  }
  return ResolveField(name);
}

Value Parser::TakeCallerParam() {
  ++pos_;
  const std::size_t k = nextParam_++;
  // A '?' beyond the caller's list becomes an empty Value here. CheckParamCount reports the
  // shortfall only after the whole statement parses, so a syntax error is reported first.
  return k < callerParams_.size() ? callerParams_[k] : Value();
}

void Parser::CheckParamCount() const {
  const std::string expected = std::to_string(nextParam_);
  // Both messages give the number of '?' found: two placeholders with three values gives "Too many
  // parameters. Expected 2."
  if (nextParam_ > callerParams_.size())
    throw Error("Too few parameters. Expected " + expected + ".");
  if (nextParam_ < callerParams_.size())
    throw Error("Too many parameters. Expected " + expected + ".");
}

// A literal or a '?' placeholder; nullopt (nothing consumed) otherwise.
std::optional<Value> Parser::TakeValue() {
  const Token& t = Peek();
  switch (t.kind) {
    case Tok::String:
      ++pos_;
      return Value(t.text);
    case Tok::Date:
      ++pos_;
      return Value::Date(t.date);
    case Tok::Param:
      return TakeCallerParam();
    case Tok::Number:
    case Tok::Op: {
      // A '-' counts as a value only when a number follows directly. Otherwise nullopt is returned
      // before anything is consumed.
      bool negative = false;
      if (t.kind == Tok::Op) {
        if (t.text != "-" || Peek(1).kind != Tok::Number) return std::nullopt;
        negative = true;
        ++pos_;
      }
      // The sign is joined to the digits before parsing, so "-9223372036854775808" still fits in a
      // long long.
      const std::string num = (negative ? "-" : "") + toks_[pos_++].text;
      const char* first = num.data();
      const char* last = num.data() + num.size();
      long long i = 0;
      auto ri = std::from_chars(first, last, i);
      // Integers come out as integer Values. "2.5", "1e3" and integers too large for long long
      // fall through to double.
      if (ri.ec == std::errc() && ri.ptr == last) return Value(i);
      double d = 0;
      auto rd = std::from_chars(first, last, d);
      if (rd.ec != std::errc() || rd.ptr != last) Fail();
      return Value(d);
    }
    case Tok::Word:
      if (IsWord("TRUE") || IsWord("FALSE")) {
        const bool truth = IsWord("TRUE");
        ++pos_;
        // TRUE is stored as the integer -1 and FALSE as 0.
        return Value(truth ? -1 : 0);
      }
      if (IsWord("NULL")) {
        ++pos_;
        return Value();
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// ---- Expressions -------------------------------------------------------

ExprPtr Parser::ParseOr() {
  // OR binds loosest and associates to the left: "a OR b OR c" becomes Or(Or(a, b), c).
  ExprPtr left = ParseAnd();
  while (AcceptWord("OR")) {
    ExprPtr e = Make(Expr::Kind::Or);
    e->kids.push_back(std::move(left));
    e->kids.push_back(ParseAnd());
    left = std::move(e);
  }
  return left;
}

ExprPtr Parser::ParseAnd() {
  ExprPtr left = ParseNot();
  while (AcceptWord("AND")) {
    ExprPtr e = Make(Expr::Kind::And);
    e->kids.push_back(std::move(left));
    e->kids.push_back(ParseNot());
    left = std::move(e);
  }
  return left;
}

ExprPtr Parser::ParseNot() {
  // NOT is recursive, so "NOT NOT x" nests two Not nodes, and NOT binds tighter than AND.
  if (AcceptWord("NOT")) {
    ExprPtr e = Make(Expr::Kind::Not);
    e->kids.push_back(ParseNot());
    return e;
  }
  return ParsePredicate();
}

// At most one comparison or test is taken per predicate. In "a = b = c" the second '=' is left
// over, and ExpectEnd then fails.
ExprPtr Parser::ParsePredicate() {
  ExprPtr left = ParseOperand();
  const Token& t = Peek();
  static const char* kCompare[] = {"=", "<>", "<", ">", "<=", ">="};
  for (const char* op : kCompare) {
    if (t.kind == Tok::Op && t.text == op) {
      ++pos_;
      ExprPtr e = Make(Expr::Kind::Compare);
      e->name = op;
      e->kids.push_back(std::move(left));
      e->kids.push_back(ParseOperand());
      CoerceDates(*e);
      return e;
    }
  }
  if (AcceptWord("IS")) {
    ExprPtr e = Make(Expr::Kind::IsNull);
    e->negated = AcceptWord("NOT");
    ExpectWord("NULL");
    e->kids.push_back(std::move(left));
    return e;
  }
  // NOT after an operand is taken only when BETWEEN, LIKE or IN follows, as in "x NOT LIKE 'a*'".
  const bool negated = IsWord("NOT") && (IsWord("BETWEEN", 1) ||
                                         IsWord("LIKE", 1) || IsWord("IN", 1));
  if (negated) ++pos_;
  if (AcceptWord("BETWEEN")) {
    ExprPtr e = Make(Expr::Kind::Between);
    e->negated = negated;
    e->kids.push_back(std::move(left));
    e->kids.push_back(ParseOperand());
    // The bounds are single operands, so in "a BETWEEN 1 AND 2 AND b = 3" only the first AND
    // belongs to BETWEEN.
    ExpectWord("AND");
    e->kids.push_back(ParseOperand());
    CoerceDates(*e);
    return e;
  }
  if (AcceptWord("LIKE")) {
    ExprPtr e = Make(Expr::Kind::Like);
    e->negated = negated;
    e->kids.push_back(std::move(left));
    // The pattern must be a literal or a '?', and it is converted now: a caller's parameter is
    // read from callerParams_ at parse time.
    std::optional<Value> pattern = TakeValue();
    if (!pattern) Fail();
    ExprPtr p = Make(Expr::Kind::Value);
    // A Null pattern is left as the node's default Value and is not converted. Other values,
    // numbers included, are converted through their text.
    if (!pattern->IsNull()) {
      std::string glob;
      if (!JetPatternToGlob(pattern->AsText(), &glob))
        Fail(" in pattern string");
      p->value = Value(glob);
    }
    e->kids.push_back(std::move(p));
    return e;
  }
  if (AcceptWord("IN")) {
    ExprPtr e = Make(Expr::Kind::In);
    e->negated = negated;
    e->kids.push_back(std::move(left));
    // The IN list needs at least one operand.
    ExpectOp("(");
    do {
      e->kids.push_back(ParseOperand());
    } while (AcceptOp(","));
    ExpectOp(")");
    CoerceDates(*e);
    return e;
  }
  return left;
}

ExprPtr Parser::ParseOperand() {
  // A parenthesised group may hold a full OR expression, so "(a = 1 OR b = 2)" comes back as one
  // operand.
  if (AcceptOp("(")) {
    ExprPtr inner = ParseOr();
    ExpectOp(")");
    return inner;
  }
  // Values are tried before names, so TRUE, FALSE, NULL and a negative number are never taken for
  // columns.
  if (std::optional<Value> v = TakeValue()) {
    ExprPtr e = Make(Expr::Kind::Value);
    e->value = std::move(*v);
    return e;
  }
  // A word directly followed by '(' is always a function call; an unknown one throws "Undefined
  // function" rather than being read as a column.
  if (Peek().kind == Tok::Word && IsOp("(", 1)) {
    const std::string jet = Upper(Peek().text);
    const FunctionSpec* spec = nullptr;
    for (const FunctionSpec& f : kFunctions) {
      if (jet == f.jet) spec = &f;
    }
    if (!spec)
      throw Error("Undefined function '" + Peek().text + "' in expression.");
    // Skips the function's name and its '('.
    pos_ += 2;
    ExprPtr e = Make(Expr::Kind::Func);
    e->name = jet;
    if (!IsOp(")")) {
      do {
        e->kids.push_back(ParseOr());
      } while (AcceptOp(","));
    }
    ExpectOp(")");
    const int n = static_cast<int>(e->kids.size());
    // The count is checked after the arguments are parsed: "LEN()" has 0 arguments and fails
    // against LEN's range of 1 to 1.
    if (n < spec->minArgs || n > spec->maxArgs)
      Fail(" (wrong number of arguments to " + jet + ")");
    return e;
  }
  if (!AtName()) Fail();
  ExprPtr e = Make(Expr::Kind::Column);
  e->field = TakeColumnRef();
  e->type = table_->fields[e->field].Type;
  return e;
}

// A text value compared with a Date/Time field is read as a date, as Jet
// does; a text that is no date cannot be compared with one.
void Parser::CoerceDates(Expr& e) const {
  bool dateColumn = false;
  for (const ExprPtr& k : e.kids) {
    if (k->kind == Expr::Kind::Column && k->type == FieldType::DateTime)
      dateColumn = true;
  }
  if (!dateColumn) return;
  for (ExprPtr& k : e.kids) {
    if (k->kind != Expr::Kind::Value || k->value.kind() != Value::Kind::Text)
      continue;
    std::optional<double> serial = ParseDateLiteral(k->value.AsText());
    if (!serial) throw Error("Data type mismatch in criteria expression.");
    k->value = Value::Date(*serial);
  }
}

void Parser::Render(const Expr& e, std::string* out,
                    std::vector<Value>* params) const {
  // Each Value writes one '?' and pushes its value at that moment, so params stays in step with
  // the placeholders even when RIGHT renders its first argument twice.
  auto kid = [&](std::size_t i) { Render(*e.kids[i], out, params); };
  // COLLATE NOCASE on the left operand makes the comparison case-blind for ASCII letters.
  auto collated = [&](std::size_t i) {
    kid(i);
    *out += " COLLATE NOCASE";
  };
  switch (e.kind) {
    case Expr::Kind::Column:
      *out += QuoteIdentifier(table_->fields[e.field].Name);
      break;
    case Expr::Kind::Value:
      *out += '?';
      params->push_back(e.value);
      break;
    case Expr::Kind::Func:
      // LEFT('abcd', 2) becomes substr('abcd', 1, 2), which is 'ab'.
      if (e.name == "LEFT") {
        *out += "substr(", kid(0), *out += ", 1, ", kid(1), *out += ')';
      } else if (e.name == "RIGHT") {
        // The last n characters; all of them when n exceeds the length.
        *out += "substr(", kid(0), *out += ", max(length(", kid(0);
        *out += ") - (", kid(1), *out += "), 0) + 1)";
      } else if (e.name == "MID") {
        *out += "substr(", kid(0), *out += ", ", kid(1);
        // MID's 1-based start carries over to substr unchanged; without a third argument the rest
        // of the text is returned.
        if (e.kids.size() == 3) *out += ", ", kid(2);
        *out += ')';
      } else {
        // kFunctions leaves TRIM as the only name that reaches the final "trim".
        const char* fn = e.name == "LEN"     ? "length"
                         : e.name == "UCASE" ? "upper"
                         : e.name == "LCASE" ? "lower"
                         : e.name == "LTRIM" ? "ltrim"
                         : e.name == "RTRIM" ? "rtrim"
                                             : "trim";
        *out += fn, *out += '(', kid(0), *out += ')';
      }
      break;
    // Every comparison operator, "<>" included, is also valid in SQLite, so the Jet text is copied
    // as it is.
    case Expr::Kind::Compare:
      *out += '(', collated(0), *out += ' ' + e.name + ' ', kid(1);
      *out += ')';
      break;
    case Expr::Kind::Between:
      *out += '(', collated(0);
      *out += e.negated ? " NOT BETWEEN " : " BETWEEN ";
      kid(1), *out += " AND ", kid(2), *out += ')';
      break;
    case Expr::Kind::Like:
      *out += e.negated ? "(NOT (upper(" : "((upper(";
      kid(0), *out += ") GLOB ", kid(1), *out += "))";
      break;
    case Expr::Kind::In:
      *out += '(', collated(0), *out += e.negated ? " NOT IN (" : " IN (";
      for (std::size_t i = 1; i < e.kids.size(); ++i) {
        if (i > 1) *out += ", ";
        kid(i);
      }
      *out += "))";
      break;
    case Expr::Kind::IsNull:
      *out += '(', kid(0), *out += e.negated ? " IS NOT NULL)" : " IS NULL)";
      break;
    case Expr::Kind::And:
    case Expr::Kind::Or:
      *out += '(', kid(0), *out += e.kind == Expr::Kind::And ? " AND " : " OR ";
      kid(1), *out += ')';
      break;
    case Expr::Kind::Not:
      *out += "(NOT ", kid(0), *out += ')';
      break;
  }
}

// WHERE expr, when present: the rendered text (params appended).
std::string Parser::Where(std::vector<Value>* params) {
  // Returns empty text when there is no WHERE. Parameters are appended after anything already in
  // params.
  if (!AcceptWord("WHERE")) return "";
  // Error quotes from here on show only the criteria, not the whole statement.
  scope_ = Peek().begin;
  ExprPtr e = ParseOr();
  std::string out;
  Render(*e, &out, params);
  return out;
}

// ---- Statements --------------------------------------------------------

SelectPlan Parser::Select() {
  ExpectWord("SELECT");
  // "(DISTINCT is not supported)" is appended to the syntax-error message.
  if (IsWord("DISTINCT") || IsWord("DISTINCTROW") || IsWord("TOP"))
    Fail(" (" + Peek().text + " is not supported)");
  struct Item {
    std::string qualifier, name, alias;
    bool star = false;
  };
  // Items are collected as text because the table is not known until after FROM.
  std::vector<Item> items;
  do {
    Item it;
    if (AcceptOp("*")) {
      it.star = true;
    } else {
      it.name = TakeName();
      if (AcceptOp(".")) {
        it.qualifier = it.name;
        it.name.clear();
        if (AcceptOp("*")) {
          it.star = true;
        } else {
          it.name = TakeName();
        }
      }
      if (!it.star && AcceptWord("AS")) it.alias = TakeName();
    }
    items.push_back(std::move(it));
  } while (AcceptOp(","));
  ExpectWord("FROM");
  TakeTable();
  // An alias needs either AS or a bare unreserved word: "FROM T c" takes c, while in "FROM T WHERE
  // ..." WHERE is reserved and is not taken.
  if (AcceptWord("AS") || (AtName() && Peek().kind == Tok::Word))
    alias_ = TakeName();

  SelectPlan plan;
  plan.table = table_->name;
  for (const Item& it : items) {
    // Qualifiers are checked only now, once the alias is known, so "SELECT c.Name FROM Customer c"
    // resolves.
    if (!it.qualifier.empty() &&
        !platform::NamesEqual(it.qualifier, table_->name) &&
        !platform::NamesEqual(it.qualifier, alias_))
      throw Error("Unknown field '" + it.qualifier + "." +
                  (it.star ? "*" : it.name) + "' in table '" + table_->name +
                  "'.");
    if (it.star) {
      // Expands to every field in table order; it may repeat fields listed elsewhere, as in "*,
      // Name".
      for (std::size_t i = 0; i < table_->fields.size(); ++i) {
        plan.columns.push_back(static_cast<int>(i));
        plan.columnNames.push_back(table_->fields[i].Name);
      }
      continue;
    }
    const int f = ResolveField(it.name);
    plan.columns.push_back(f);
    plan.columnNames.push_back(it.alias.empty() ? table_->fields[f].Name
                                                : it.alias);
  }

  plan.where = Where(&plan.params);
  if (AcceptWord("ORDER")) {
    ExpectWord("BY");
    scope_ = Peek().begin;
    do {
      int f = -1;
      // An output alias that is no field name names its column.
      if (AtName() && !IsOp(".", 1) && FindField(Peek().text) < 0) {
        for (std::size_t i = 0; i < plan.columnNames.size() && f < 0; ++i) {
          if (platform::NamesEqual(plan.columnNames[i], Peek().text))
            f = plan.columns[i];
        }
      }
      if (f >= 0) {
        // Skips the alias token; it has already been mapped to its column.
        ++pos_;
      } else {
        f = TakeColumnRef();
      }
      bool desc = false;
      if (AcceptWord("DESC")) {
        desc = true;
      } else {
        // ASC is optional, and ascending is the default.
        AcceptWord("ASC");
      }
      plan.order.push_back({f, desc});
    } while (AcceptOp(","));
  }
  ExpectEnd();
  // Runs after ExpectEnd, so trailing text is reported as a syntax error before any parameter
  // count.
  CheckParamCount();
  return plan;
}

ModifyPlan Parser::Modify() {
  ModifyPlan plan{};
  // INSERT values and SET right-hand sides must be literals or '?'; a column or an expression
  // there is a syntax error.
  auto takeValue = [&]() {
    std::optional<Value> v = TakeValue();
    if (!v) Fail();
    return std::move(*v);
  };
  if (AcceptWord("INSERT")) {
    plan.kind = ModifyPlan::Kind::Insert;
    ExpectWord("INTO");
    TakeTable();
    std::vector<int> fields;
    if (AcceptOp("(")) {
      do {
        const int f = TakeColumnRef();
        for (int g : fields) {
          if (g == f)
            throw Error("Duplicate output destination '" +
                        table_->fields[f].Name + "'.");
        }
        fields.push_back(f);
      } while (AcceptOp(","));
      ExpectOp(")");
    } else {
      // Without a field list, VALUES must supply every field in table order.
      for (std::size_t i = 0; i < table_->fields.size(); ++i)
        fields.push_back(static_cast<int>(i));
    }
    ExpectWord("VALUES");
    ExpectOp("(");
    std::vector<Value> values;
    do {
      values.push_back(takeValue());
    } while (AcceptOp(","));
    ExpectOp(")");
    if (values.size() != fields.size())
      throw Error(
          "Number of query values and destination fields are not the same.");
    // Pairs fields and values by position.
    for (std::size_t i = 0; i < fields.size(); ++i)
      plan.assignments.push_back({fields[i], std::move(values[i])});
  } else if (AcceptWord("UPDATE")) {
    plan.kind = ModifyPlan::Kind::Update;
    TakeTable();
    ExpectWord("SET");
    do {
      const int f = TakeColumnRef();
      ExpectOp("=");
      plan.assignments.push_back({f, takeValue()});
    } while (AcceptOp(","));
    // Any '?' in SET is consumed before the WHERE's, matching their order in the text.
    plan.where = Where(&plan.params);
  } else if (AcceptWord("DELETE")) {
    plan.kind = ModifyPlan::Kind::Delete;
    // Accepts "DELETE FROM T", "DELETE * FROM T" and "DELETE T.* FROM T".
    if (!AcceptOp("*") && !IsWord("FROM")) {
      // DELETE table.* FROM table
      TakeName();
      ExpectOp(".");
      ExpectOp("*");
    }
    ExpectWord("FROM");
    TakeTable();
    plan.where = Where(&plan.params);
  } else {
    throw Error(
        "Invalid SQL statement; expected 'DELETE', 'INSERT', 'SELECT', or "
        "'UPDATE'.");
  }
  // The table name is the schema's, not the statement's spelling.
  plan.table = table_->name;
  ExpectEnd();
  CheckParamCount();
  return plan;
}

}  // namespace

SelectPlan ParseSelect(const std::string& text, const SchemaLookup& schema,
                       const std::vector<Value>& callerParams) {
  // A fresh Parser for each statement, so parameter counting and the alias start anew.
  return Parser(text, schema, callerParams).Select();
}

ModifyPlan ParseModify(const std::string& text, const SchemaLookup& schema,
                       const std::vector<Value>& callerParams) {
  return Parser(text, schema, callerParams).Modify();
}

bool LooksLikeSelect(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  // The six characters are compared case-blind after leading blanks; substr gives fewer characters
  // when the text is shorter.
  if (Upper(text.substr(i, 6)) != "SELECT") return false;
  // "SELECT" must be followed by the end or a character that is not a word character: "select*"
  // passes, "SELECTED" does not.
  return i + 6 == text.size() ||
         !IsWordChar(static_cast<unsigned char>(text[i + 6]));
}

}  // namespace glf::engine::sql
