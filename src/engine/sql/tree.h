// The parsed form of a Jet SQL statement, between the parser (parser.cpp)
// and the SQLite renderer (render.cpp). Internal to the translator.
//
// Expressions are trees over the fields of the statement's one table; every
// value of the statement (a literal or a caller's parameter) sits in a leaf,
// so the renderer can bind each one instead of writing it into the SQL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/jetsql.h"
#include "engine/value.h"

namespace glf::engine::sql {

struct Expr {
  enum class Kind {
    Column,     // field
    Value,      // value
    Func,       // name: LEFT RIGHT MID LEN TRIM LTRIM RTRIM UCASE LCASE
    Aggregate,  // name: COUNT SUM MIN MAX AVG; star for Count(*)
    Compare,    // name: = <> < > <= >=
    Between,
    Like,  // kids[1] is the pattern, already a GLOB pattern (or Null)
    In,
    IsNull,
    And,  // two or more kids
    Or,   // two or more kids
    Not
  } kind;
  int field = -1;  // Column: index into the table's fields
  // The type of the expression's result; `typed` false when unknown (a Null
  // value or parameter).
  FieldType type = FieldType::Text;
  bool typed = true;
  int size = 0;  // Column and Min / Max of one: the field's size
  Value value;
  std::string name;
  bool negated = false;  // Not Between / Not Like / Not In / Is Not Null
  bool star = false;     // Count(*)
  std::vector<std::unique_ptr<Expr>> kids;
};
using ExprPtr = std::unique_ptr<Expr>;

// True for Text and Memo.
inline bool IsTextType(FieldType t) {
  return t == FieldType::Text || t == FieldType::Memo;
}

struct SelectItem {
  ExprPtr expr;      // a Column or an Aggregate
  std::string name;  // the output name
};

struct OrderItem {
  ExprPtr expr;     // a Column or an Aggregate; null when `output` is set
  int output = -1;  // an output alias: index into SelectTree::items
  bool descending = false;
};

struct SelectTree {
  const TableShape* table = nullptr;
  std::vector<SelectItem> items;  // '*' already expanded
  ExprPtr where;                  // null: every row
  // Summary queries (an aggregate or GROUP BY): the groups and their
  // condition. A summary's outputs are grouped fields and aggregates only.
  bool summary = false;
  std::vector<ExprPtr> groupBy;  // Columns
  ExprPtr having;                // null: every group
  std::vector<OrderItem> order;
};

struct ModifyTree {
  ModifyPlan::Kind kind = ModifyPlan::Kind::Delete;
  const TableShape* table = nullptr;
  std::vector<Assignment> assignments;  // as ModifyPlan::assignments
  ExprPtr where;                        // null: every row
};

// Parser. Raise glf::Error as described in jetsql.h.
SelectTree ParseSelectTree(const std::string& text, const SchemaLookup& schema,
                           const std::vector<Value>& callerParams);
ModifyTree ParseModifyTree(const std::string& text, const SchemaLookup& schema,
                           const std::vector<Value>& callerParams);

// Renderer: the plans with every value a bound parameter.
SelectPlan RenderSelect(const SelectTree& tree);
ModifyPlan RenderModify(ModifyTree tree);

}  // namespace glf::engine::sql
