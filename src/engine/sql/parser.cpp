// Parser of the Jet SQL dialect: recursive descent over the tokens of one
// statement into a SelectTree or ModifyTree (tree.h).
//
// Steps for a SELECT:
//   1. find the FROM of the field list and resolve the table first, so that
//      every field of the statement resolves against it (catalog case);
//   2. read the field list: '*', fields and aggregates with their aliases;
//   3. read WHERE, GROUP BY, HAVING and ORDER BY; values (literals and the
//      caller's parameters, taken in text order) go into the leaves;
//   4. for a summary, check that every field outside an aggregate is
//      grouped.
// Nesting (parentheses, Not, function arguments) is capped, so that no
// statement, however deep, can exhaust the stack.
#include <charconv>
#include <optional>
#include <set>

#include "base/numbers.h"
#include "base/text.h"
#include "engine/sql/lexer.h"
#include "engine/sql/tree.h"
#include "platform/error.h"
#include "platform/names.h"

namespace glf::engine::sql {
namespace {

using platform::NamesEqual;

// Cap on depth_, which Nest raises by one for each parenthesised operand, each NOT and each
// function or aggregate argument list; the 65th level raises the syntax error " (nested too
// deeply)" before recursion goes any deeper.
constexpr int kMaxNesting = 64;

// Builds an empty node of kind k; callers then fill in its type, kids, name or value.
ExprPtr Make(Expr::Kind k) {
  auto e = std::make_unique<Expr>();
  e->kind = k;
  return e;
}

// A scalar function's name and the range of argument counts it accepts; ParseFunction raises
// "Undefined function" for a name not in kFunctions and a syntax error for a count outside
// [minArgs, maxArgs].
struct FunctionSpec {
  const char* jet;
  int minArgs, maxArgs;
};
// For example, MID accepts two or three arguments, so MID(x, 2) parses while MID(x) and MID(x, 1,
// 2, 3) fail.
const FunctionSpec kFunctions[] = {
    {"LEFT", 2, 2},  {"RIGHT", 2, 2}, {"MID", 2, 3},
    {"LEN", 1, 1},   {"TRIM", 1, 1},  {"LTRIM", 1, 1},
    {"RTRIM", 1, 1}, {"UCASE", 1, 1}, {"LCASE", 1, 1},
};
// A word from this list followed by '(' goes to ParseAggregate instead of ParseFunction; the word
// is upper-cased before comparing, so Sum and SUM are the same.
const char* const kAggregates[] = {"COUNT", "SUM", "MIN", "MAX", "AVG"};

// The type a value of this kind has in an expression.
void TypeValue(Expr& e) {
  // Sets the node's type from its value's kind; a Null changes no type but marks the node untyped,
  // and the aggregate checks and the renderer's collation choice treat untyped as "type unknown".
  switch (e.value.kind()) {
    case Value::Kind::Null:
      e.typed = false;
      break;
    case Value::Kind::Boolean:
      e.type = FieldType::Boolean;
      break;
    case Value::Kind::Integer:
      e.type = FieldType::Long;
      break;
    case Value::Kind::Double:
      e.type = FieldType::Double;
      break;
    case Value::Kind::Currency:
      e.type = FieldType::Currency;
      break;
    case Value::Kind::Date:
      e.type = FieldType::DateTime;
      break;
    case Value::Kind::Text:
      e.type = FieldType::Text;
      break;
    case Value::Kind::Binary:
      e.type = FieldType::LongBinary;
      break;
  }
}

// Jet Like pattern -> SQLite GLOB pattern over upper-cased text.
// Returns false when a '[' list does not close.
bool JetPatternToGlob(const std::string& jet, std::string* glob) {
  // Trace: "a#[!x-z]*" gives 'A', then "[0-9]", then the set "!X-Z" with negation, emitted as
  // "[^X-Z]", then '*' unchanged, so the result is "A[0-9][^X-Z]*"; '?' and '*' pass through as
  // GLOB wildcards.
  glob->clear();
  for (std::size_t i = 0; i < jet.size(); ++i) {
    const char c = jet[i];
    if (c == '#') {
      *glob += "[0-9]";
    } else if (c == '[') {
      // The list runs to the first ']' after '[', so ']' cannot be a member; with no ']' the
      // function returns false and ParsePredicate raises " in pattern string".
      const std::size_t close = jet.find(']', i + 1);
      if (close == std::string::npos) return false;
      std::string set = base::AsciiUpper(jet.substr(i + 1, close - i - 1));
      i = close;
      // A lone "!" is not a negation: "[!]" keeps the set "!" and emits it as that literal
      // character.
      bool negate = !set.empty() && set[0] == '!' && set.size() > 1;
      if (negate) set.erase(0, 1);
      if (set.empty()) continue;  // "[]" matches the zero-length string
      // A one-member list becomes its bare character ("[a]" gives "A"), except '*', '?' and '[',
      // which stay bracketed so that GLOB reads them literally and not as wildcards.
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
      *glob += base::AsciiUpper(c);
    }
  }
  return true;
}

// Single-use parser of one statement: the constructor lexes it, and then Select or Modify is
// called once. It keeps references to the text, schema and parameters, so these must outlive it.
// FindField and everything that resolves names dereference table_, so they may run only after
// TakeTable.
class Parser {
 public:
  // Lexing runs here, so a string or date that does not close raises before any parsing starts.
  Parser(const std::string& text, const SchemaLookup& schema,
         const std::vector<Value>& callerParams)
      : text_(text),
        schema_(schema),
        callerParams_(callerParams),
        toks_(Lex(text)) {}

  SelectTree Select();
  ModifyTree Modify();

 private:
  // Where aggregates may stand, and what an aggregate elsewhere is called.
  enum class Clause { Where, Expression, Summary };

  // One more level of nesting for as long as it lives.
  class Nest {
   public:
    // The level is taken on construction and given back in the destructor, so depth_ follows the
    // C++ call stack even when a throw unwinds it.
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxNesting) p_.Fail(" (nested too deeply)");
    }
    ~Nest() { --p_.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Parser& p_;
  };

  // Token access.
  const Token& Peek(std::size_t ahead = 0) const {
    // Reading past the end returns the final End token, so lookahead such as Peek(2) never leaves
    // the vector; this relies on Lex always ending with End.
    return toks_[std::min(pos_ + ahead, toks_.size() - 1)];
  }
  bool IsWord(const char* kw, std::size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    // Keywords match whatever their case, because the token text is upper-cased first; a bracketed
    // [Select] is a Name token and never a keyword.
    return t.kind == Tok::Word && base::AsciiUpper(t.text) == kw;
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
    // A missing keyword raises the syntax error with no detail, quoting the statement from scope_
    // on.
    if (!AcceptWord(kw)) Fail();
  }
  void ExpectOp(const char* op) {
    if (!AcceptOp(op)) Fail();
  }
  // scope_ picks the part of the statement that the message quotes: the whole statement until a
  // clause moves it.
  [[noreturn]] void Fail(const std::string& what = "") const {
    ThrowSyntaxError(text_, scope_, what);
  }
  void ExpectEnd() {
    // One trailing ';' is allowed; any other token before End is a syntax error.
    AcceptOp(";");
    if (Peek().kind != Tok::End) Fail();
  }
  static bool IsReserved(const std::string& word);
  static bool IsAggregate(const std::string& word);
  // The statement's text from the clause being read to the end.
  std::string ScopeText() const;

  // Names.
  bool AtName() const {
    const Token& t = Peek();
    // A bracketed name is always a name, even if it is reserved; a bare word is a name only when
    // not reserved, so "[Order]" can name a field and "Order" cannot.
    return t.kind == Tok::Name || (t.kind == Tok::Word && !IsReserved(t.text));
  }
  std::string TakeName() {
    if (!AtName()) Fail();
    return toks_[pos_++].text;
  }
  void TakeTable();
  int FindField(const std::string& name) const;
  int ResolveField(const std::string& name) const;
  ExprPtr TakeColumn();
  void CheckQualifier(const std::string& qualifier,
                      const std::string& rest) const;

  // Values and expressions.
  std::optional<Value> TakeValue();
  ExprPtr ParseOr();
  ExprPtr ParseAnd();
  ExprPtr ParseNot();
  ExprPtr ParsePredicate();
  ExprPtr ParseOperand();
  ExprPtr ParseFunction();
  ExprPtr ParseAggregate();
  ExprPtr ParseCondition(Clause clause);
  void CoerceDates(Expr& e) const;
  void CheckGrouped(const Expr& e, const std::set<int>& grouped) const;
  void CheckParamCount() const;

  const std::string& text_;
  const SchemaLookup& schema_;
  const std::vector<Value>& callerParams_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  std::size_t nextParam_ = 0;
  // Set at the start of WHERE, HAVING, GROUP BY and ORDER BY, and set to 0 for an aggregate in the
  // field list.
  std::size_t scope_ = 0;  // where the quoted part of a syntax error begins
  int depth_ = 0;
  // Aggregate rule for the expression being read: Where rejects them with the WHERE message,
  // Expression with the general one, and Summary allows them.
  Clause clause_ = Clause::Expression;
  // True while an aggregate's argument is read, so Sum(Count(x)) raises the expression error.
  bool inAggregate_ = false;
  // Set by every aggregate that parses; it makes the SELECT a summary.
  bool sawAggregate_ = false;
  const TableShape* table_ = nullptr;
  // Set from "FROM t AS a" or "FROM t a"; CheckQualifier accepts it as well as the table name.
  std::string alias_;
};

// Reserved words can never be bare names; DISTINCT, DISTINCTROW and TOP are on the list so that
// Select can reject them by name and not read them as fields.
bool Parser::IsReserved(const std::string& word) {
  static const char* kReserved[] = {
      "SELECT", "FROM",   "WHERE",    "ORDER",       "BY",      "ASC",
      "DESC",   "AND",    "OR",       "NOT",         "BETWEEN", "LIKE",
      "IN",     "IS",     "NULL",     "TRUE",        "FALSE",   "AS",
      "INSERT", "INTO",   "VALUES",   "UPDATE",      "SET",     "DELETE",
      "GROUP",  "HAVING", "DISTINCT", "DISTINCTROW", "TOP"};
  const std::string u = base::AsciiUpper(word);
  for (const char* r : kReserved) {
    if (u == r) return true;
  }
  return false;
}

bool Parser::IsAggregate(const std::string& word) {
  const std::string u = base::AsciiUpper(word);
  for (const char* a : kAggregates) {
    if (u == a) return true;
  }
  return false;
}

// Example: with scope_ at "Count(x) > 1;" the result is "Count(x) > 1"; the min() keeps a scope_
// past the end from throwing in substr.
std::string Parser::ScopeText() const {
  std::string s = text_.substr(std::min(scope_, text_.size()));
  while (!s.empty() && (s.back() == ' ' || s.back() == ';')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

void Parser::TakeTable() {
  // Unlike other parse failures, an unknown table raises its own error and not the syntax error.
  const std::string name = TakeName();
  table_ = schema_.FindTable(name);
  if (!table_) throw Error("The table '" + name + "' does not exist.");
}

// Linear search with the platform's name comparison; the first match wins, and -1 means no such
// field.
int Parser::FindField(const std::string& name) const {
  for (std::size_t i = 0; i < table_->fields.size(); ++i) {
    if (NamesEqual(table_->fields[i].Name, name)) return static_cast<int>(i);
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

void Parser::CheckQualifier(const std::string& qualifier,
                            const std::string& rest) const {
  // The qualifier must equal the table name or the alias; "u.x" on table t raises Unknown field
  // 'u.x' even when t has a field x.
  if (!NamesEqual(qualifier, table_->name) && !NamesEqual(qualifier, alias_))
    throw Error("Unknown field '" + qualifier + "." + rest + "' in table '" +
                table_->name + "'.");
}

// name | [name] | table.name
ExprPtr Parser::TakeColumn() {
  std::string name = TakeName();
  if (AcceptOp(".")) {
    // The message uses the next token's text before it is known to be a name; TakeName then
    // rejects a token that is not one.
    CheckQualifier(name, Peek().text);
    name = TakeName();
  }
  ExprPtr e = Make(Expr::Kind::Column);
  // The node carries the field's index, type and size from the schema, which CoerceDates, the
  // aggregate type rules and the renderer read.
  e->field = ResolveField(name);
  const FieldInfo& f = table_->fields[static_cast<std::size_t>(e->field)];
  e->type = f.Type;
  e->size = f.Size;
  return e;
}

// Runs after the whole statement so that nextParam_ counts every '?'; two '?' with one caller
// value give "Too few parameters. Expected 2."
void Parser::CheckParamCount() const {
  const std::string expected = std::to_string(nextParam_);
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
    case Tok::Param: {
      ++pos_;
      // Placeholders take caller values in text order; a '?' beyond the supplied values reads as
      // Null so parsing can finish and CheckParamCount reports the count.
      const std::size_t k = nextParam_++;
      return k < callerParams_.size() ? callerParams_[k] : Value();
    }
    case Tok::Number:
    case Tok::Op: {
      bool negative = false;
      if (t.kind == Tok::Op) {
        // A '-' counts only directly before a number; otherwise nothing is consumed and the caller
        // decides.
        if (t.text != "-" || Peek(1).kind != Tok::Number) return std::nullopt;
        negative = true;
        ++pos_;
      }
      // Example: "-" then "12" gives "-12", read as the integer -12; "1.5" stops from_chars before
      // its end and goes to ParseDecimal as 1.5; a value too large for long long also falls
      // through to the double.
      const std::string num = (negative ? "-" : "") + toks_[pos_++].text;
      const char* first = num.data();
      const char* last = num.data() + num.size();
      long long i = 0;
      auto ri = std::from_chars(first, last, i);
      if (ri.ec == std::errc() && ri.ptr == last) return Value(i);
      double d = 0;
      if (!base::ParseDecimal(num, &d)) Fail();
      return Value(d);
    }
    case Tok::Word:
      if (IsWord("TRUE") || IsWord("FALSE")) {
        const bool truth = IsWord("TRUE");
        ++pos_;
        // TRUE and FALSE become the numbers -1 and 0.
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
  // OR binds loosest, then AND, then NOT, then predicates: "a OR b AND c" becomes Or(a, And(b,
  // c)). A chain is flat, so "a OR b OR c" is one Or with three kids, and a lone operand comes
  // back unwrapped.
  ExprPtr first = ParseAnd();
  if (!IsWord("OR")) return first;
  ExprPtr e = Make(Expr::Kind::Or);
  e->type = FieldType::Boolean;
  e->kids.push_back(std::move(first));
  while (AcceptWord("OR")) e->kids.push_back(ParseAnd());
  return e;
}

ExprPtr Parser::ParseAnd() {
  ExprPtr first = ParseNot();
  if (!IsWord("AND")) return first;
  ExprPtr e = Make(Expr::Kind::And);
  e->type = FieldType::Boolean;
  e->kids.push_back(std::move(first));
  while (AcceptWord("AND")) e->kids.push_back(ParseNot());
  return e;
}

ExprPtr Parser::ParseNot() {
  if (AcceptWord("NOT")) {
    // Only NOT recurses here, so it alone needs a level; the AND and OR loops iterate.
    Nest nest(*this);
    ExprPtr e = Make(Expr::Kind::Not);
    e->type = FieldType::Boolean;
    e->kids.push_back(ParseNot());
    return e;
  }
  return ParsePredicate();
}

ExprPtr Parser::ParsePredicate() {
  ExprPtr left = ParseOperand();
  auto predicate = [&](Expr::Kind kind) {
    ExprPtr e = Make(kind);
    e->type = FieldType::Boolean;
    e->kids.push_back(std::move(left));
    return e;
  };
  // Comparisons do not chain: "a = b = c" reads "a = b" and leaves "= c", which then fails at
  // ExpectEnd.
  const Token& t = Peek();
  static const char* kCompare[] = {"=", "<>", "<", ">", "<=", ">="};
  for (const char* op : kCompare) {
    if (t.kind == Tok::Op && t.text == op) {
      ++pos_;
      ExprPtr e = predicate(Expr::Kind::Compare);
      e->name = op;
      e->kids.push_back(ParseOperand());
      // Runs once both sides are read, so a Date/Time field compared with a quoted text gets a
      // date value.
      CoerceDates(*e);
      return e;
    }
  }
  if (AcceptWord("IS")) {
    ExprPtr e = predicate(Expr::Kind::IsNull);
    e->negated = AcceptWord("NOT");
    ExpectWord("NULL");
    return e;
  }
  // NOT is taken here only when BETWEEN, LIKE or IN follows, as in "x NOT IN (1, 2)"; otherwise it
  // is left alone.
  const bool negated = IsWord("NOT") && (IsWord("BETWEEN", 1) ||
                                         IsWord("LIKE", 1) || IsWord("IN", 1));
  if (negated) ++pos_;
  if (AcceptWord("BETWEEN")) {
    ExprPtr e = predicate(Expr::Kind::Between);
    e->negated = negated;
    e->kids.push_back(ParseOperand());
    // This AND belongs to BETWEEN, so in "x BETWEEN 1 AND 5 AND y" only the second AND reaches
    // ParseAnd as a conjunction.
    ExpectWord("AND");
    e->kids.push_back(ParseOperand());
    CoerceDates(*e);
    return e;
  }
  if (AcceptWord("LIKE")) {
    ExprPtr e = predicate(Expr::Kind::Like);
    e->negated = negated;
    // The pattern must be a literal or a '?', so a parameter's pattern is converted while parsing;
    // a column after LIKE is a syntax error.
    std::optional<Value> pattern = TakeValue();
    if (!pattern) Fail();
    ExprPtr p = Make(Expr::Kind::Value);
    if (!pattern->IsNull()) {
      std::string glob;
      // The pattern is upper-cased here because the renderer matches it against upper() of the
      // left operand.
      if (!JetPatternToGlob(pattern->AsText(), &glob))
        Fail(" in pattern string");
      p->value = Value(glob);
    }
    TypeValue(*p);
    e->kids.push_back(std::move(p));
    return e;
  }
  if (AcceptWord("IN")) {
    ExprPtr e = predicate(Expr::Kind::In);
    e->negated = negated;
    ExpectOp("(");
    // The list needs at least one operand; "x IN ()" fails in ParseOperand on ')'.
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
  // Parentheses may hold a full condition and leave no node of their own; "(a OR b) AND c" keeps
  // its grouping through the tree's shape.
  if (AcceptOp("(")) {
    Nest nest(*this);
    ExprPtr inner = ParseOr();
    ExpectOp(")");
    return inner;
  }
  // Values come before names, so TRUE, FALSE and NULL are read as values.
  if (std::optional<Value> v = TakeValue()) {
    ExprPtr e = Make(Expr::Kind::Value);
    e->value = std::move(*v);
    TypeValue(*e);
    return e;
  }
  // Any word followed by '(' is a call: an aggregate name goes to ParseAggregate, any other to
  // ParseFunction, which rejects unknown names.
  if (Peek().kind == Tok::Word && IsOp("(", 1)) {
    return IsAggregate(Peek().text) ? ParseAggregate() : ParseFunction();
  }
  if (!AtName()) Fail();
  return TakeColumn();
}

ExprPtr Parser::ParseFunction() {
  const std::string jet = base::AsciiUpper(Peek().text);
  const FunctionSpec* spec = nullptr;
  for (const FunctionSpec& f : kFunctions) {
    if (jet == f.jet) spec = &f;
  }
  if (!spec)
    throw Error("Undefined function '" + Peek().text + "' in expression.");
  // Skips the name and the '(' that ParseOperand has already seen.
  pos_ += 2;
  Nest nest(*this);
  ExprPtr e = Make(Expr::Kind::Func);
  e->name = jet;
  // LEN alone has a numeric result; every other listed function yields text.
  e->type = jet == "LEN" ? FieldType::Long : FieldType::Text;
  // "F()" yields no arguments and then fails the count check, because each minArgs is at least 1.
  if (!IsOp(")")) {
    do {
      e->kids.push_back(ParseOr());
    } while (AcceptOp(","));
  }
  ExpectOp(")");
  const int n = static_cast<int>(e->kids.size());
  if (n < spec->minArgs || n > spec->maxArgs)
    Fail(" (wrong number of arguments to " + jet + ")");
  return e;
}

// Count(*) | Count(x) | Sum(x) | Min(x) | Max(x) | Avg(x), where the clause
// allows one.
ExprPtr Parser::ParseAggregate() {
  // The WHERE message is checked first; then any place other than a summary, or an aggregate
  // inside another one, gets the expression message.
  if (clause_ == Clause::Where)
    throw Error("Cannot have aggregate function in WHERE clause (" +
                ScopeText() + ").");
  if (clause_ != Clause::Summary || inAggregate_)
    throw Error("Cannot have aggregate function in expression (" + ScopeText() +
                ").");
  ExprPtr e = Make(Expr::Kind::Aggregate);
  e->name = base::AsciiUpper(Peek().text);
  pos_ += 2;
  Nest nest(*this);
  // Only COUNT takes '*'; Sum(*) reaches ParseOr and fails on the '*'.
  if (e->name == "COUNT" && AcceptOp("*")) {
    e->star = true;
  } else {
    inAggregate_ = true;
    e->kids.push_back(ParseOr());
    inAggregate_ = false;
  }
  ExpectOp(")");
  sawAggregate_ = true;
  // arg is null only for Count(*), which takes the COUNT branch, so arg is never read as null.
  const Expr* arg = e->star ? nullptr : e->kids[0].get();
  if (e->name == "COUNT") {
    e->type = FieldType::Long;
  } else if (e->name == "MIN" || e->name == "MAX") {
    // Min and Max keep their argument's type, size and typedness, so Min(NULL) stays untyped.
    e->type = arg->type;
    e->typed = arg->typed;
    e->size = arg->size;
  } else {  // SUM, AVG
    // Sum and Avg reject text and binary; a Currency argument stays Currency, and anything else,
    // an untyped Null included, yields Double, so Sum over a Long field is Double.
    if (arg->typed &&
        (IsTextType(arg->type) || arg->type == FieldType::LongBinary))
      throw Error("Data type mismatch in criteria expression.");
    e->type = arg->typed && arg->type == FieldType::Currency
                  ? FieldType::Currency
                  : FieldType::Double;
  }
  return e;
}

// WHERE / HAVING condition: reads an expression with `clause`'s rule for
// aggregates.
ExprPtr Parser::ParseCondition(Clause clause) {
  // From here on, syntax and aggregate errors quote the statement from the condition's first
  // token.
  scope_ = Peek().begin;
  clause_ = clause;
  ExprPtr e = ParseOr();
  // Leaving the condition restores the default rule for whatever is read next.
  clause_ = Clause::Expression;
  return e;
}

// A text value compared with a Date/Time field is read as a date, as Jet
// does; a text that is no date cannot be compared with one.
void Parser::CoerceDates(Expr& e) const {
  // Converts only when a direct kid is a Date/Time column; in an IN list every text is converted,
  // and a single one that is no date fails the statement.
  bool dateColumn = false;
  for (const ExprPtr& k : e.kids) {
    if (k->kind == Expr::Kind::Column && k->type == FieldType::DateTime)
      dateColumn = true;
  }
  if (!dateColumn) return;
  for (ExprPtr& k : e.kids) {
    if (k->kind != Expr::Kind::Value || k->value.kind() != Value::Kind::Text)
      continue;
    double serial = 0;
    if (!ParseDateText(k->value.AsText(), &serial))
      throw Error("Data type mismatch in criteria expression.");
    k->value = Value::Date(serial);
    k->type = FieldType::DateTime;
  }
}

// Every field outside an aggregate must be one of the groups.
void Parser::CheckGrouped(const Expr& e, const std::set<int>& grouped) const {
  // The walk stops at an aggregate, so a field inside Sum(x) needs no group.
  if (e.kind == Expr::Kind::Aggregate) return;
  // Example: "SELECT a, Sum(b) FROM t GROUP BY c" raises this error naming 'a'.
  if (e.kind == Expr::Kind::Column && !grouped.count(e.field))
    throw Error(
        "You tried to execute a query that does not include the specified "
        "expression '" +
        table_->fields[static_cast<std::size_t>(e.field)].Name +
        "' as part of an aggregate function.");
  for (const ExprPtr& k : e.kids) CheckGrouped(*k, grouped);
}

// ---- Statements --------------------------------------------------------

SelectTree Parser::Select() {
  ExpectWord("SELECT");
  // These words are reserved, so they would fail anyway; naming them here gives a clearer message.
  if (IsWord("DISTINCT") || IsWord("DISTINCTROW") || IsWord("TOP"))
    Fail(" (" + Peek().text + " is not supported)");
  // The table first: the FROM after the field list, outside parentheses.
  const std::size_t itemsBegin = pos_;
  // Pre-scan: skips the field list, counting parentheses so that a FROM inside them is not taken;
  // with no FROM at all, ExpectWord fails at End.
  int parens = 0;
  while (Peek().kind != Tok::End && (parens > 0 || !IsWord("FROM"))) {
    if (IsOp("(")) ++parens;
    if (IsOp(")")) --parens;
    ++pos_;
  }
  ExpectWord("FROM");
  TakeTable();
  // An alias follows AS, or is a bare unreserved word: "FROM t x WHERE" sets x, while in "FROM t
  // WHERE" the reserved WHERE is no alias.
  if (AcceptWord("AS") || (AtName() && Peek().kind == Tok::Word))
    alias_ = TakeName();
  const std::size_t afterFrom = pos_;

  SelectTree tree;
  tree.table = table_;
  // Back to the field list with table_ known; the Summary rule lets aggregates stand there.
  pos_ = itemsBegin;
  clause_ = Clause::Summary;
  bool star = false;
  // Counts aggregates without AS: the first is named "Expr1000" and the next "Expr1001".
  int unnamed = 0;
  do {
    // "t.*" is found by lookahead before TakeColumn could try to resolve '*' as a field.
    const bool qualifiedStar = AtName() && IsOp(".", 1) && IsOp("*", 2);
    if (qualifiedStar || AcceptOp("*")) {
      if (qualifiedStar) {
        CheckQualifier(TakeName(), "*");
        pos_ += 2;  // ".*"
      }
      star = true;
      // Each '*' adds every field in schema order under its schema name, and may appear beside
      // other items.
      for (std::size_t i = 0; i < table_->fields.size(); ++i) {
        ExprPtr e = Make(Expr::Kind::Column);
        e->field = static_cast<int>(i);
        e->type = table_->fields[i].Type;
        e->size = table_->fields[i].Size;
        tree.items.push_back({std::move(e), table_->fields[i].Name});
      }
      // In a do-while, continue goes to the condition, so "*, a" still reads the comma.
      continue;
    }
    SelectItem item;
    if (Peek().kind == Tok::Word && IsOp("(", 1) && IsAggregate(Peek().text)) {
      scope_ = 0;
      item.expr = ParseAggregate();
    } else {
      item.expr = TakeColumn();
      item.name =
          table_->fields[static_cast<std::size_t>(item.expr->field)].Name;
    }
    if (AcceptWord("AS")) {
      item.name = TakeName();
    } else if (item.expr->kind == Expr::Kind::Aggregate) {
      item.name = "Expr" + std::to_string(1000 + unnamed++);
    }
    tree.items.push_back(std::move(item));
  } while (AcceptOp(","));
  // The list must end exactly at the FROM found by the pre-scan; a leftover token, as in "a b
  // FROM", fails here.
  if (!IsWord("FROM")) Fail();
  pos_ = afterFrom;
  clause_ = Clause::Expression;

  if (AcceptWord("WHERE")) tree.where = ParseCondition(Clause::Where);
  if (AcceptWord("GROUP")) {
    ExpectWord("BY");
    scope_ = Peek().begin;
    // GROUP BY takes plain, possibly qualified columns only.
    do {
      tree.groupBy.push_back(TakeColumn());
    } while (AcceptOp(","));
  }
  if (AcceptWord("HAVING")) tree.having = ParseCondition(Clause::Summary);
  // Known before ORDER BY, so that ORDER BY allows aggregates only in a summary.
  tree.summary = sawAggregate_ || !tree.groupBy.empty() || tree.having;
  if (AcceptWord("ORDER")) {
    ExpectWord("BY");
    scope_ = Peek().begin;
    clause_ = tree.summary ? Clause::Summary : Clause::Expression;
    do {
      OrderItem o;
      // An output alias that is no field name names its column.
      if (AtName() && !IsOp(".", 1) && !IsOp("(", 1) &&
          FindField(Peek().text) < 0) {
        for (std::size_t i = 0; i < tree.items.size() && o.output < 0; ++i) {
          if (NamesEqual(tree.items[i].name, Peek().text))
            o.output = static_cast<int>(i);
        }
      }
      if (o.output >= 0) {
        ++pos_;
      } else if (Peek().kind == Tok::Word && IsOp("(", 1) &&
                 IsAggregate(Peek().text)) {
        o.expr = ParseAggregate();
      } else {
        o.expr = TakeColumn();
      }
      if (AcceptWord("DESC")) {
        o.descending = true;
      } else {
        AcceptWord("ASC");
      }
      tree.order.push_back(std::move(o));
    } while (AcceptOp(","));
    clause_ = Clause::Expression;
  }
  ExpectEnd();
  CheckParamCount();
  // A summary reads grouped fields and aggregates only.
  tree.summary = tree.summary || sawAggregate_;
  if (tree.summary) {
    // '*' is rejected in any summary, even when every field is grouped.
    if (star) throw Error("Cannot group on fields selected with '*'.");
    std::set<int> grouped;
    // Groups are kept by field index, so "GROUP BY t.a" and "GROUP BY a" count as the same group.
    for (const ExprPtr& g : tree.groupBy) grouped.insert(g->field);
    for (const SelectItem& it : tree.items) CheckGrouped(*it.expr, grouped);
    if (tree.having) CheckGrouped(*tree.having, grouped);
    for (const OrderItem& o : tree.order) {
      // An order term that names an output has no expr; its item was checked above.
      if (o.expr) CheckGrouped(*o.expr, grouped);
    }
  }
  return tree;
}

ModifyTree Parser::Modify() {
  ModifyTree tree;
  // Assigned values are literals or '?' only; an expression here is a syntax error.
  auto takeValue = [&]() {
    std::optional<Value> v = TakeValue();
    if (!v) Fail();
    return std::move(*v);
  };
  auto column = [&]() { return TakeColumn()->field; };
  if (AcceptWord("INSERT")) {
    tree.kind = ModifyPlan::Kind::Insert;
    ExpectWord("INTO");
    TakeTable();
    std::vector<int> fields;
    if (AcceptOp("(")) {
      do {
        const int f = column();
        // Duplicates are found by field index, so "a" and "t.a" in one column list raise Duplicate
        // output destination.
        for (int g : fields) {
          if (g == f)
            throw Error("Duplicate output destination '" +
                        table_->fields[static_cast<std::size_t>(f)].Name +
                        "'.");
        }
        fields.push_back(f);
      } while (AcceptOp(","));
      ExpectOp(")");
    } else {
      // Without a column list every field is a destination in schema order, so VALUES must give
      // one value per field.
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
    // Example: "(a, b, c)" with two values raises this error.
    if (values.size() != fields.size())
      throw Error(
          "Number of query values and destination fields are not the same.");
    for (std::size_t i = 0; i < fields.size(); ++i)
      tree.assignments.push_back({fields[i], std::move(values[i])});
  } else if (AcceptWord("UPDATE")) {
    tree.kind = ModifyPlan::Kind::Update;
    TakeTable();
    ExpectWord("SET");
    do {
      const int f = column();
      ExpectOp("=");
      tree.assignments.push_back({f, takeValue()});
    } while (AcceptOp(","));
    if (AcceptWord("WHERE")) tree.where = ParseCondition(Clause::Where);
  } else if (AcceptWord("DELETE")) {
    tree.kind = ModifyPlan::Kind::Delete;
    // Accepts "DELETE FROM t", "DELETE * FROM t" and "DELETE x.* FROM t".
    if (!AcceptOp("*") && !IsWord("FROM")) {
      // DELETE table.* FROM table
      TakeName();
      ExpectOp(".");
      ExpectOp("*");
    }
    ExpectWord("FROM");
    TakeTable();
    if (AcceptWord("WHERE")) tree.where = ParseCondition(Clause::Where);
  } else {
    throw Error(
        "Invalid SQL statement; expected 'DELETE', 'INSERT', 'SELECT', or "
        "'UPDATE'.");
  }
  // Every branch that reaches here has called TakeTable, so table_ is set.
  tree.table = table_;
  ExpectEnd();
  CheckParamCount();
  return tree;
}

}  // namespace

// A fresh parser per call; the text, schema and parameters are used only during the call.
SelectTree ParseSelectTree(const std::string& text, const SchemaLookup& schema,
                           const std::vector<Value>& callerParams) {
  return Parser(text, schema, callerParams).Select();
}

ModifyTree ParseModifyTree(const std::string& text, const SchemaLookup& schema,
                           const std::vector<Value>& callerParams) {
  return Parser(text, schema, callerParams).Modify();
}

}  // namespace glf::engine::sql
