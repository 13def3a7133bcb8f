// The reading of CREATE TABLE and CREATE INDEX texts (internal/schema_text.h):
// a tokenizer for SQLite's words, quoted names, strings, numbers and signs,
// then one pass over the parenthesised list (a table's split at its
// top-level commas).
#include "engine/internal/schema_text.h"

#include <cctype>

#include "base/text.h"

namespace glf::engine::detail {
namespace {

struct Token {
  enum Kind { Word, Name, String, Other } kind;
  std::string text;  // a word as written; a name or string unquoted
};

bool WordChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// Splits `sql` into tokens; false on an unterminated quote or comment.
bool Tokenize(const std::string& sql, std::vector<Token>* out) {
  // Walks the text once with `i` and appends to `out`. Tokens already appended stay there when it
  // returns false, so callers should treat `out` as unusable after a failure.
  std::size_t i = 0, n = sql.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      std::size_t end = sql.find("*/", i + 2);
      if (end == std::string::npos) return false;
      i = end + 2;
    } else if (c == '"' || c == '`' || c == '\'' || c == '[') {
      // Brackets close with "]", and every other quote closes with itself. Inside a quote a
      // doubled closing mark stands for one, so 'it''s' yields it's. Brackets have no such escape.
      const char close = c == '[' ? ']' : static_cast<char>(c);
      std::string text;
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= n) return false;
        if (sql[j] == close) {
          if (close != ']' && j + 1 < n && sql[j + 1] == close) {
            text += close;
            ++j;
            continue;
          }
          break;
        }
        text += sql[j];
      }
      // Only single quotes make a String. Double quotes, backticks and brackets all make a Name,
      // and the quotes are not kept in the text.
      out->push_back({c == '\'' ? Token::String : Token::Name, text});
      i = j + 1;
    } else if (WordChar(c)) {
      std::size_t j = i;
      while (j < n && WordChar(static_cast<unsigned char>(sql[j]))) ++j;
      out->push_back({Token::Word, sql.substr(i, j - i)});
      i = j;
    } else {
      // Every remaining byte becomes its own one-character token, such as "(", ")", "," or ".".
      out->push_back({Token::Other, std::string(1, static_cast<char>(c))});
      ++i;
    }
  }
  return true;
}

bool Is(const Token& t, const char* word) {
  // The comparison upper-cases the token, so "create" matches "CREATE". Quoted names never match
  // because their kind is Name.
  return t.kind == Token::Word && base::AsciiUpper(t.text) == word;
}

// These words end the type part of a column definition and begin its constraints.
bool IsConstraintWord(const Token& t) {
  for (const char* w :
       {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT",
        "COLLATE", "REFERENCES", "GENERATED", "AS"})
    if (Is(t, w)) return true;
  return false;
}

// One element of the list: a column definition or a table constraint.
using Element = std::vector<Token>;

}  // namespace

// Fills `out` with the stored columns, the index of an INTEGER primary key column and the WITHOUT
// ROWID flag. It returns false on any shape it does not accept.
bool ParseCreateTable(const std::string& sql, StoredLayout* out) {
  *out = StoredLayout();
  std::vector<Token> t;
  if (!Tokenize(sql, &t)) return false;
  std::size_t i = 0;
  auto word = [&](const char* w) {
    if (i < t.size() && Is(t[i], w)) {
      ++i;
      return true;
    }
    return false;
  };
  if (!word("CREATE")) return false;
  if (!word("TEMP")) word("TEMPORARY");
  if (!word("TABLE")) return false;
  // IF is accepted only as the start of IF NOT EXISTS.
  if (word("IF") && !(word("NOT") && word("EXISTS"))) return false;
  if (i >= t.size() || t[i].kind == Token::Other) return false;
  ++i;  // the name, or the schema before "." and the name
  // For "main.t", the token after the first name is ".", so the dot and the table name are skipped
  // together.
  if (i + 1 < t.size() && t[i].text == "." && t[i].kind == Token::Other) i += 2;
  if (i >= t.size() || t[i].text != "(" || t[i].kind != Token::Other)
    return false;
  ++i;
  // The list up to the matching parenthesis, split at top-level commas.
  std::vector<Element> elements(1);
  // Nested parentheses raise `depth`, so commas inside DECIMAL(10,2) or CHECK(a IN (1,2)) do not
  // split an element. For example, "a INT, b DECIMAL(10,2)" gives two elements.
  int depth = 0;
  for (;; ++i) {
    if (i >= t.size()) return false;
    const Token& k = t[i];
    if (k.kind == Token::Other && k.text == "(") ++depth;
    if (k.kind == Token::Other && k.text == ")") {
      if (depth == 0) break;
      --depth;
    }
    if (depth == 0 && k.kind == Token::Other && k.text == ",") {
      elements.emplace_back();
      continue;
    }
    elements.back().push_back(k);
  }
  ++i;
  if (word("WITHOUT")) {
    if (!word("ROWID")) return false;
    out->withoutRowid = true;
  }
  std::string primaryColumn;  // of a one-column table-level primary key
  bool tableLevelPrimary = false;
  for (const Element& e : elements) {
    // An empty element comes from "()" or a stray comma such as "(a,)".
    if (e.empty()) return false;
    const Token& first = e[0];
    if (Is(first, "CONSTRAINT") || Is(first, "PRIMARY") ||
        Is(first, "UNIQUE") || Is(first, "CHECK") || Is(first, "FOREIGN")) {
      // "CONSTRAINT pk PRIMARY KEY (...)" puts PRIMARY two tokens later.
      std::size_t p = Is(first, "CONSTRAINT") ? 2 : 0;
      if (p + 2 < e.size() && Is(e[p], "PRIMARY") && Is(e[p + 1], "KEY") &&
          e[p + 2].text == "(") {
        tableLevelPrimary = true;
        // One column between the parentheses (a sort order may follow it).
        std::size_t q = p + 3, names = 0;
        // Only the first token inside the parentheses is kept, and each comma counts another
        // column. "(id DESC)" keeps "id", while "(a, b)" is cleared at the next step.
        for (; q < e.size() && e[q].text != ")"; ++q) {
          if (e[q].kind == Token::Other && e[q].text == ",") ++names;
          if (q == p + 3) primaryColumn = e[q].text;
        }
        if (names) primaryColumn.clear();
      }
      continue;
    }
    // A column must start with a word or a name.
    if (first.kind == Token::Other) return false;
    StoredColumn c;
    c.name = first.text;
    std::size_t p = 1;
    // Type words join with single spaces until a constraint word appears. "x UNSIGNED BIG INT NOT
    // NULL" gives declared "UNSIGNED BIG INT". For "VARCHAR(40)", the inner loop jumps to ")" so
    // only "VARCHAR" is kept.
    for (; p < e.size() && !IsConstraintWord(e[p]); ++p) {
      if (e[p].kind == Token::Word || e[p].kind == Token::Name)
        c.declared += (c.declared.empty() ? "" : " ") + e[p].text;
      if (e[p].text == "(") {  // a size such as VARCHAR(40)
        while (p < e.size() && e[p].text != ")") ++p;
      }
    }
    bool primary = false, descending = false, generated = false, stored = false;
    for (std::size_t q = p; q < e.size(); ++q) {
      if (Is(e[q], "PRIMARY") && q + 1 < e.size() && Is(e[q + 1], "KEY")) {
        primary = true;
        // PRIMARY KEY DESC does not make the column the rowid.
        descending = q + 2 < e.size() && Is(e[q + 2], "DESC");
      }
      if (Is(e[q], "AS") && q + 1 < e.size() && e[q + 1].text == "(")
        generated = true;
      if (Is(e[q], "STORED")) stored = true;
    }
    // A generated column without STORED is left out, so indexes into `columns` count only stored
    // columns.
    if (generated && !stored) continue;  // computed on reading, not stored
    // The declared type must be exactly INTEGER in any case, so "INT PRIMARY KEY" does not
    // qualify.
    if (primary && !descending && base::AsciiUpper(c.declared) == "INTEGER")
      out->rowidColumn = static_cast<int>(out->columns.size());
    out->columns.push_back(std::move(c));
  }
  if (out->columns.empty()) return false;
  // A one-column table-level key can also pick the rowid column. Names are compared ignoring case,
  // and this happens only when no column-level key was found.
  if (tableLevelPrimary && out->rowidColumn < 0 && !primaryColumn.empty()) {
    for (std::size_t k = 0; k < out->columns.size(); ++k) {
      if (base::AsciiUpper(out->columns[k].name) ==
              base::AsciiUpper(primaryColumn) &&
          base::AsciiUpper(out->columns[k].declared) == "INTEGER")
        out->rowidColumn = static_cast<int>(k);
    }
  }
  // A WITHOUT ROWID table has no rowid column, whatever keys were seen.
  if (out->withoutRowid) out->rowidColumn = -1;
  return true;
}

// Records the indexed table's name and whether a WHERE clause makes the index partial. UNIQUE and
// the column list are checked but not kept.
bool ParseCreateIndex(const std::string& sql, StoredIndex* out) {
  *out = StoredIndex();
  std::vector<Token> t;
  if (!Tokenize(sql, &t)) return false;
  std::size_t i = 0;
  auto word = [&](const char* w) {
    if (i < t.size() && Is(t[i], w)) {
      ++i;
      return true;
    }
    return false;
  };
  auto other = [&](const char* text) {
    return i < t.size() && t[i].kind == Token::Other && t[i].text == text;
  };
  auto name = [&]() {
    return i < t.size() &&
           (t[i].kind == Token::Word || t[i].kind == Token::Name ||
            t[i].kind == Token::String);
  };
  if (!word("CREATE")) return false;
  word("UNIQUE");
  if (!word("INDEX")) return false;
  if (word("IF") && !(word("NOT") && word("EXISTS"))) return false;
  if (!name()) return false;
  ++i;  // the index's name, or the schema before "." and the name
  if (other(".")) {
    ++i;
    if (!name()) return false;
    ++i;
  }
  if (!word("ON") || !name()) return false;
  out->table = t[i++].text;
  if (!other("(")) return false;
  ++i;
  // The column list up to its matching parenthesis.
  int depth = 1;
  std::size_t inside = 0;
  for (;; ++i) {
    if (i >= t.size()) return false;
    if (other("(")) ++depth;
    // `depth` is lowered only on ")", because the && skips the decrement otherwise.
    if (other(")") && --depth == 0) break;
    ++inside;
  }
  ++i;
  if (!inside) return false;  // no column
  // Text that ends after the list is a full index. Anything else must be WHERE followed by at
  // least one token.
  if (i == t.size()) return true;
  if (!word("WHERE") || i == t.size()) return false;
  out->partial = true;
  return true;
}

// The checks run in order and look for substrings. "FLOATING POINT" contains "INT" and so gives
// 'I', not 'R'. An empty type gives 'B', and an unmatched type such as "DECIMAL" gives 'N'.
char AffinityOf(const std::string& declared) {
  const std::string t = base::AsciiUpper(declared);
  if (t.find("INT") != std::string::npos) return 'I';
  if (t.find("CHAR") != std::string::npos ||
      t.find("CLOB") != std::string::npos ||
      t.find("TEXT") != std::string::npos)
    return 'T';
  if (t.empty() || t.find("BLOB") != std::string::npos) return 'B';
  if (t.find("REAL") != std::string::npos ||
      t.find("FLOA") != std::string::npos ||
      t.find("DOUB") != std::string::npos)
    return 'R';
  return 'N';
}

// Text affinity also gets NOCASE collation. Any letter outside I, R, T and N maps to BLOB.
const char* DeclarationForAffinity(char affinity) {
  switch (affinity) {
    case 'I':
      return "INTEGER";
    case 'R':
      return "REAL";
    case 'T':
      return "TEXT COLLATE NOCASE";
    case 'N':
      return "NUMERIC";
    default:
      return "BLOB";
  }
}

}  // namespace glf::engine::detail
