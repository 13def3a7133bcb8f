// Translation of the Jet SQL dialect the maintenance routines and support
// staff write into plans the engine runs on SQLite.
//
// One statement reads or writes one table. A plan names the table and the
// fields by their catalog spelling and carries every value of the statement
// (literals and the caller's '?' parameters) as bound parameters: the SQLite
// text holds only double-quoted column names, operators, function names and
// '?' placeholders, never a value. Statements that splice data into the Jet
// text therefore cannot change what the SQLite statement does; a quote that
// breaks the Jet text is a syntax error.
//
// Dialect: SELECT with a field list ('*', names, [bracketed names],
// table.field, AS alias) FROM one table [WHERE expr] [ORDER BY field
// [ASC|DESC], ...]; summaries: SELECT with Count(*), Count(x), Sum(x),
// Min(x), Max(x), Avg(x) [AS alias] and grouped fields, [WHERE expr]
// [GROUP BY field, ...] [HAVING expr] [ORDER BY field, alias or aggregate
// [ASC|DESC], ...]; INSERT INTO t [(fields)] VALUES (values); UPDATE t SET
// f = value, ... [WHERE expr]; DELETE [*] FROM t [WHERE expr]. Keywords and
// names in any case; a trailing ';' is allowed. Expressions: = <> < > <= >=,
// [Not] Between .. And .., And / Or / Not, parentheses (nested at most 64
// deep), Is [Not] Null, [Not] Like with the Jet wildcards * ? # [..] [!..],
// [Not] In (list), Left Right Mid Len Trim LTrim RTrim UCase LCase, literals
// 'text' "text" (a doubled quote is one quote), numbers,
// #mm/dd/yyyy [hh:nn[:ss]] [AM|PM]# dates, True / False (-1 / 0), Null, and
// '?' placeholders.
//
// Semantics kept from Jet: text compares and matches without regard to case
// (text columns carry COLLATE NOCASE; a comparison of texts that involves no
// such column gets it, a comparison with a number or date column does not,
// so that its index serves), a text value compared with a Date/Time field
// is read as a date, Null is never equal to anything. Left(s, n) and
// Right(s, n) give "" for n = 0 and all of s for n beyond its length;
// Mid(s, start[, length]) gives "" for a start beyond s and the rest of s
// for a length beyond it; a negative n or length, or a start below 1,
// raises "Invalid procedure call or argument." when the statement runs; a
// Null text gives Null, a Null number raises "Invalid use of Null.".
// Aggregates skip Nulls: Count(x) counts the values that are not Null,
// Sum / Min / Max / Avg of no such value are Null, Count(*) counts rows.
// Count gives a Long, Sum and Avg a Double (a Currency of Currency), Min and
// Max the type of their argument. Output names: the alias, else the field's
// name, else Expr1000, Expr1001, ... for an aggregate.
//
// Binding: the engine binds plan parameters as it stores field values -
// Date as the REAL day serial (days since 30 Dec 1899, time of day as whole
// seconds / 86400), Boolean as the integer -1 / 0, Currency as its REAL
// amount, Null as NULL. Literals come out as Integer, Double, Text, Date or
// Null values (True / False as the Integers -1 / 0).
//
// Errors raise glf::Error with a description a user can act on:
//   "Syntax error in query expression '<text>'." (stray or missing words,
//   text after the statement; <text> is the WHERE / GROUP BY / HAVING /
//   ORDER BY part when the fault lies there, else the statement), "Syntax
//   error in string ...", "Syntax error in date ...", "Syntax error in
//   pattern string ..." (a quote, '#' or Like '[' that does not close, an
//   invalid date), "Syntax error (nested too deeply) in query expression
//   ...",
//   "The table '<name>' does not exist.",
//   "Unknown field '<name>' in table '<table>'.",
//   "Data type mismatch in criteria expression." (a text that is no date
//   compared with a Date/Time field; Sum or Avg of a text),
//   "Too few parameters. Expected <n>." / "Too many parameters. Expected <n>.",
//   "Undefined function '<name>' in expression.",
//   "Cannot have aggregate function in WHERE clause (<text>).",
//   "Cannot have aggregate function in expression (<text>)." (an aggregate
//   inside an aggregate, or in a statement that changes rows),
//   "You tried to execute a query that does not include the specified
//   expression '<field>' as part of an aggregate function." (a field of a
//   summary that is neither grouped nor aggregated),
//   "Cannot group on fields selected with '*'.",
//   "Number of query values and destination fields are not the same.",
//   "Duplicate output destination '<field>'.",
//   "Invalid SQL statement; expected 'DELETE', 'INSERT', 'SELECT', or
//   'UPDATE'." (ParseModify on another statement).
#pragma once

#include <string>
#include <vector>

struct sqlite3;

#include "engine/engine.h"
#include "engine/internal/identifiers.h"
#include "engine/value.h"

namespace glf::engine::sql {

// A table as the translator sees it: its name in catalog case and its fields
// in table order.
struct TableShape {
  std::string name;
  std::vector<FieldInfo> fields;
  // Per field: true when its SQLite column compares without regard to case
  // (COLLATE NOCASE). Empty: every Text and Memo field does, as the engine
  // creates them.
  std::vector<bool> noCase;
  bool NoCase(int field) const;
};

// Finds tables by name in any case; nullptr when there is no such table. The
// returned shape must stay valid for the duration of the Parse call.
class SchemaLookup {
 public:
  virtual ~SchemaLookup() = default;
  virtual const TableShape* FindTable(const std::string& name) const = 0;
};

struct OrderTerm {
  int field;  // index into TableShape::fields
  bool descending;
};

struct SelectPlan {
  std::string table;  // catalog name of the one table read
  // Table field indexes in output order ('*' = all fields in table order).
  std::vector<int> columns;
  // Output names: the AS alias, else the field name in catalog case.
  std::vector<std::string> columnNames;
  // SQLite boolean expression over double-quoted column names with '?'
  // placeholders; "" = no filter.
  std::string where;
  // Values for the placeholders of `where`, in order.
  std::vector<Value> params;
  std::vector<OrderTerm> order;  // ORDER BY terms, in order

  // A summary (aggregates or GROUP BY) is read-only and is run as one
  // SQLite statement: `sql`, with `params` for its placeholders, gives the
  // outputs described by `outputs` in order. `columns`, `columnNames`,
  // `where` and `order` are then empty.
  bool summary = false;
  std::string sql;
  std::vector<FieldInfo> outputs;
};

// Translates a SELECT text. `callerParams` fill the statement's '?'
// placeholders in text order and must match their number exactly. Raises
// glf::Error as described above; nothing is left behind.
SelectPlan ParseSelect(const std::string& text, const SchemaLookup& schema,
                       const std::vector<Value>& callerParams = {});

struct Assignment {
  int field;  // index into TableShape::fields
  Value value;
};

struct ModifyPlan {
  enum class Kind { Insert, Update, Delete } kind;
  std::string table;  // catalog name
  // Update / Delete filter, as SelectPlan::where; "" = every row.
  std::string where;
  std::vector<Value> params;  // values for the placeholders of `where`
  // Insert: the fields given (all fields in table order when the statement
  // names none) with their values. Update: the SET list in text order.
  // Delete: empty. Values are literals or caller parameters, not yet
  // converted to the field types (the engine applies its field rules).
  std::vector<Assignment> assignments;
};

// Translates an INSERT, UPDATE or DELETE text; '?' placeholders take
// `callerParams` in text order (SET / VALUES before WHERE). Raises
// glf::Error as described above.
ModifyPlan ParseModify(const std::string& text, const SchemaLookup& schema,
                       const std::vector<Value>& callerParams = {});

// Registers on `db` the SQLite functions the plans call (glf_left,
// glf_right, glf_mid). A failure inside one is an SQLite error whose message
// is "glf:<error number>:<description>" (see ThrowSqlite).
void RegisterFunctions(sqlite3* db);

// True when the first word of `text` (after leading blanks) is SELECT in any
// case.
bool LooksLikeSelect(const std::string& text);

}  // namespace glf::engine::sql
