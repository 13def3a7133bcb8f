// The SQLite renderer of the Jet SQL translator: a parsed statement
// (tree.h) as SQLite text, each value a '?' appended to the plan's
// parameters in the order of the text.
//
// Collation: text columns carry COLLATE NOCASE, and SQLite compares with the
// collation of a column operand, so a comparison involving such a column
// needs nothing more. A comparison with a number or date column compares
// numbers and needs nothing either; COLLATE there would keep SQLite from
// using the column's index. Only a comparison of texts where no NOCASE
// column decides (a function's result, a value, a column SQLite declared
// otherwise) gets COLLATE NOCASE on its first text operand.
#include "base/text.h"
#include "engine/internal/identifiers.h"
#include "engine/sql/tree.h"

namespace glf::engine::sql {
namespace {

class Renderer {
 public:
  Renderer(const TableShape& table, std::vector<Value>* params)
      : table_(table), params_(params) {}

  void Render(const Expr& e, std::string* out) const;
  // An ORDER BY term of a summary.
  void RenderOrderTerm(const Expr& e, bool descending, std::string* out) const;

 private:
  // The kid of a comparison that gets COLLATE NOCASE; -1 for none.
  int NoCaseOperand(const Expr& e) const;
  bool IsNoCaseColumn(const Expr& e) const {
    return e.kind == Expr::Kind::Column && IsTextType(e.type) &&
           table_.NoCase(e.field);
  }

  const TableShape& table_;
  std::vector<Value>* params_;
};

int Renderer::NoCaseOperand(const Expr& e) const {
  for (const ExprPtr& k : e.kids) {
    if (k->kind != Expr::Kind::Column) continue;
    if (!IsTextType(k->type) || IsNoCaseColumn(*k)) return -1;
  }
  for (std::size_t i = 0; i < e.kids.size(); ++i) {
    if (e.kids[i]->typed && IsTextType(e.kids[i]->type))
      return static_cast<int>(i);
  }
  return -1;
}

void Renderer::Render(const Expr& e, std::string* out) const {
  const int collated = e.kind == Expr::Kind::Compare ||
                               e.kind == Expr::Kind::Between ||
                               e.kind == Expr::Kind::In
                           ? NoCaseOperand(e)
                           : -1;
  auto kid = [&](std::size_t i) {
    Render(*e.kids[i], out);
    if (static_cast<int>(i) == collated) *out += " COLLATE NOCASE";
  };
  auto args = [&](std::size_t from) {
    for (std::size_t i = from; i < e.kids.size(); ++i) {
      if (i > from) *out += ", ";
      kid(i);
    }
  };
  switch (e.kind) {
    case Expr::Kind::Column:
      *out += QuoteIdentifier(
          table_.fields[static_cast<std::size_t>(e.field)].Name);
      break;
    case Expr::Kind::Value:
      // A zero-length text is written as the literal '' (a constant, never
      // data of any length), so that SQLite can see that a condition such
      // as `F IS NULL OR F = ''` implies the condition of the engine's
      // index of a field's empty values and read that index; against a
      // bound value it would not.
      if (e.value.IsEmpty() && !e.value.IsNull()) {
        *out += "''";
        break;
      }
      *out += '?';
      params_->push_back(e.value);
      break;
    case Expr::Kind::Func: {
      const std::string& n = e.name;
      const char* fn = n == "LEFT"    ? "glf_left"
                       : n == "RIGHT" ? "glf_right"
                       : n == "MID"   ? "glf_mid"
                       : n == "LEN"   ? "length"
                       : n == "UCASE" ? "upper"
                       : n == "LCASE" ? "lower"
                       : n == "LTRIM" ? "ltrim"
                       : n == "RTRIM" ? "rtrim"
                                      : "trim";
      *out += fn, *out += '(', args(0), *out += ')';
      break;
    }
    case Expr::Kind::Aggregate: {
      *out += base::AsciiLower(e.name) + "(";
      if (e.star) {
        *out += '*';
      } else {
        kid(0);
      }
      *out += ')';
      break;
    }
    case Expr::Kind::Compare:
      *out += '(', kid(0), *out += ' ' + e.name + ' ', kid(1), *out += ')';
      break;
    case Expr::Kind::Between:
      *out += '(', kid(0), *out += e.negated ? " NOT BETWEEN " : " BETWEEN ";
      kid(1), *out += " AND ", kid(2), *out += ')';
      break;
    case Expr::Kind::Like:
      *out += e.negated ? "(NOT (upper(" : "((upper(";
      kid(0), *out += ") GLOB ", kid(1), *out += "))";
      break;
    case Expr::Kind::In:
      *out += '(', kid(0), *out += e.negated ? " NOT IN (" : " IN (";
      args(1), *out += "))";
      break;
    case Expr::Kind::IsNull:
      *out += '(', kid(0), *out += e.negated ? " IS NOT NULL)" : " IS NULL)";
      break;
    case Expr::Kind::And:
    case Expr::Kind::Or:
      *out += '(';
      for (std::size_t i = 0; i < e.kids.size(); ++i) {
        if (i > 0) *out += e.kind == Expr::Kind::And ? " AND " : " OR ";
        kid(i);
      }
      *out += ')';
      break;
    case Expr::Kind::Not:
      *out += "(NOT ", kid(0), *out += ')';
      break;
  }
}

void Renderer::RenderOrderTerm(const Expr& e, bool descending,
                               std::string* out) const {
  Render(e, out);
  if (e.typed && IsTextType(e.type) && !IsNoCaseColumn(e))
    *out += " COLLATE NOCASE";
  if (descending) *out += " DESC";
}

FieldInfo OutputInfo(const SelectItem& item) {
  const Expr& e = *item.expr;
  FieldInfo f{item.name, e.typed ? e.type : FieldType::Text, e.size};
  if (e.kind == Expr::Kind::Aggregate &&
      (e.name == "COUNT" || e.name == "SUM" || e.name == "AVG"))
    f.Size = f.Type == FieldType::Long ? 4 : 8;
  return f;
}

}  // namespace

SelectPlan RenderSelect(const SelectTree& tree) {
  const TableShape& t = *tree.table;
  SelectPlan plan;
  plan.table = t.name;
  Renderer r(t, &plan.params);
  if (!tree.summary) {
    for (const SelectItem& it : tree.items) {
      plan.columns.push_back(it.expr->field);
      plan.columnNames.push_back(it.name);
    }
    if (tree.where) r.Render(*tree.where, &plan.where);
    for (const OrderItem& o : tree.order) {
      const Expr& e = o.output >= 0
                          ? *tree.items[static_cast<std::size_t>(o.output)].expr
                          : *o.expr;
      plan.order.push_back({e.field, o.descending});
    }
    return plan;
  }
  plan.summary = true;
  std::string& sql = plan.sql;
  sql = "SELECT ";
  for (std::size_t i = 0; i < tree.items.size(); ++i) {
    if (i > 0) sql += ", ";
    r.Render(*tree.items[i].expr, &sql);
    plan.outputs.push_back(OutputInfo(tree.items[i]));
  }
  sql += " FROM " + QuoteIdentifier(t.name);
  if (tree.where) sql += " WHERE ", r.Render(*tree.where, &sql);
  for (std::size_t i = 0; i < tree.groupBy.size(); ++i) {
    sql += i == 0 ? " GROUP BY " : ", ";
    r.Render(*tree.groupBy[i], &sql);
  }
  if (tree.having) sql += " HAVING ", r.Render(*tree.having, &sql);
  for (std::size_t i = 0; i < tree.order.size(); ++i) {
    const OrderItem& o = tree.order[i];
    sql += i == 0 ? " ORDER BY " : ", ";
    r.RenderOrderTerm(o.output >= 0
                          ? *tree.items[static_cast<std::size_t>(o.output)].expr
                          : *o.expr,
                      o.descending, &sql);
  }
  return plan;
}

ModifyPlan RenderModify(ModifyTree tree) {
  ModifyPlan plan{};
  plan.kind = tree.kind;
  plan.table = tree.table->name;
  plan.assignments = std::move(tree.assignments);
  if (tree.where)
    Renderer(*tree.table, &plan.params).Render(*tree.where, &plan.where);
  return plan;
}

}  // namespace glf::engine::sql
