// The index of a field's empty values: a partial SQLite index that holds
// only the records whose field is Null (or, for Text and Memo, a
// zero-length text), so that a walk over those records reads them alone
// instead of sorting the whole table. For healthy data it is empty.
//
//   1. The index is the engine's storage, not the database's structure: it
//      has no catalog row, so TableDefs, the record copier and everything
//      else that lists indexes never see it. Its name has the reserved form
//      "MSysEmpties.<table>.<field>"; every catalog index is named
//      "<table>.<index>" after a table whose name cannot begin with "MSys".
//   2. Its condition is EmptyCondition rendered by the translator, exactly
//      as the translator renders that condition in a walk's record source,
//      so that SQLite sees that the walk's WHERE implies the index's.
//   3. It runs in the direction of a catalog index on the field alone, when
//      there is one, so that records of equal value (all Null, all '') come
//      in the order the walk gave them before the index existed.
#include <optional>

#include "engine/internal/connection.h"

namespace glf::engine {

using platform::NamesEqual;

namespace detail {

namespace {

constexpr std::string_view kEmptiesPrefix = "MSysEmpties.";

}  // namespace

std::string EmptiesIndexName(const std::string& table,
                             const std::string& field) {
  return std::string(kEmptiesPrefix) + table + "." + field;
}

bool IsEmptiesIndexName(std::string_view name) {
  return name.size() >= kEmptiesPrefix.size() &&
         NamesEqual(name.substr(0, kEmptiesPrefix.size()), kEmptiesPrefix);
}

}  // namespace detail

// Written as a negation rather than "F Is Null Or F = ''": SQLite would
// read each side of an Or through the index and sort what it found, and a
// Null test alone would be an equality; under a Not, it scans the index in
// its order, and equal values come in the order the walk gave them before.
// The index proof (index_check.cpp, IsEmpty) tells the same values apart
// itself: the two change together.
std::string EmptyCondition(const std::string& field, FieldType type) {
  const std::string f = "[" + field + "]";
  if (type == FieldType::Text || type == FieldType::Memo)
    return "Not (" + f + " Is Not Null And " + f + " <> '')";
  return "Not (" + f + " Is Not Null)";
}

namespace detail {

std::optional<EmptiesIndexText> RenderEmptiesIndex(Connection& c,
                                                   const TableMeta& t,
                                                   const FieldDef& f) {
  // A bracketed name cannot hold ']': such a field has no condition to
  // render (and no walk that could name it).
  if (t.name.find(']') != std::string::npos ||
      f.Name.find(']') != std::string::npos)
    return std::nullopt;
  const sql::SelectPlan plan = sql::ParseSelect(
      "SELECT * FROM [" + t.name + "] WHERE " + EmptyCondition(f.Name, f.Type),
      c);
  // Every value of the condition is a literal; a bound one could never be
  // part of an index.
  if (!plan.params.empty() || plan.where.empty()) return std::nullopt;
  bool descending = false;
  for (const IndexDef& x : t.indexes) {
    try {
      const auto cols = ParseIndexFields(x.Fields, x.Name);
      if (cols.size() == 1 && NamesEqual(cols[0].field, f.Name))
        descending = cols[0].descending;
    } catch (const glf::Error&) {
      // A catalog index with a broken field list says nothing of order.
    }
  }
  EmptiesIndexText r;
  r.create = "CREATE INDEX " +
             QuoteIdentifier(EmptiesIndexName(t.name, f.Name)) + " ON " +
             t.quoted + " (" + QuoteIdentifier(f.Name) +
             (descending ? " DESC" : "") + ") WHERE " + plan.where;
  r.where = plan.where;
  r.zeroLength = f.Type == FieldType::Text || f.Type == FieldType::Memo;
  return r;
}

}  // namespace detail

bool Database::KeepEmptiesIndex(const std::string& table,
                                const std::string& field) {
  Connection& c = *conn_;
  c.CheckOpen();
  c.RefreshCatalog();
  const detail::TableMeta* t = c.FindTableMeta(table);
  if (!t || t->system) return false;
  const int index = t->FieldIndex(field);
  if (index < 0) return false;
  const FieldDef& f = t->fields[static_cast<std::size_t>(index)];
  const std::string name = detail::EmptiesIndexName(t->name, f.Name);
  {
    detail::Stmt& s = c.Cached(
        "SELECT tbl_name FROM sqlite_schema WHERE type = 'index' AND name = ? "
        "COLLATE NOCASE");
    detail::BindText(s.get(), 1, name);
    std::optional<std::string> on;
    if (s.Step()) {
      const unsigned char* p = sqlite3_column_text(s.get(), 0);
      on = p ? reinterpret_cast<const char*>(p) : "";
    }
    s.Reset();
    if (on) return NamesEqual(*on, t->name);
  }
  if (c.readOnly) return false;
  const auto text = detail::RenderEmptiesIndex(c, *t, f);
  if (!text) return false;
  detail::Savepoint sp(c);
  c.Exec(text->create);
  sp.Release();
  return true;
}

}  // namespace glf::engine
