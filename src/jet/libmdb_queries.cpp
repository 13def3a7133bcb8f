// Stored queries: the query objects of the catalog, their identifiers from
// MSysObjects and their parts from MSysQueries, one row per part:
//   attribute 1  the query's kind (Flag 1 = select);
//   attribute 3  DISTINCT / DISTINCTROW / TOP n [PERCENT] (Flag bits);
//   attribute 5  a source table (Name1, alias in Name2);
//   attribute 6  an output column (Expression, alias in Name1);
//   attribute 7  a join (several tables: not put together here);
//   attribute 8  WHERE, 9 GROUP BY, 10 HAVING, 11 ORDER BY (Name1 "D": Desc).
#include "jet/libmdb_queries.h"

#include <cctype>
#include <charconv>
#include <map>
#include <string>
#include <vector>

#include "jet/libmdb_values.h"

namespace glf::jet {
namespace {

using Row = std::vector<std::string>;

// Reads every row of a system table, giving the named columns as text.
// False when the table cannot be read at all.
bool ReadCatalogTable(MdbHandle* mdb, const char* name,
                      const std::vector<std::string>& columns,
                      std::vector<Row>* rows) {
  MdbCatalogEntry* entry = nullptr;
  for (unsigned i = 0; i < mdb->num_catalog && !entry; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (e->object_type == MDB_TABLE && std::string(e->object_name) == name)
      entry = e;
  }
  if (!entry) return false;
  MdbTableDef* t = mdb_read_table(entry);
  if (!t) return false;
  if (!mdb_read_columns(t)) {
    mdb_free_tabledef(t);
    return false;
  }
  std::vector<int> index;
  for (const std::string& c : columns) {
    int found = -1;
    for (unsigned i = 0; i < t->num_cols; ++i) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
      if (g_ascii_strcasecmp(col->name, c.c_str()) == 0) found = int(i);
    }
    index.push_back(found);
  }
  mdb_rewind_table(t);
  std::vector<MdbField> fields;
  while (mdb_fetch_row(t)) {
    if (!CrackCurrentRow(t, &fields)) continue;
    Row r;
    for (int i : index) {
      if (i < 0) {
        r.emplace_back();
        continue;
      }
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
      r.push_back(ValueText(mdb, col, fields[i]));
    }
    rows->push_back(std::move(r));
  }
  mdb_free_tabledef(t);
  return true;
}

// A table name as Jet SQL writes it.
std::string SqlName(const std::string& name) {
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
      return "[" + name + "]";
  return name;
}

// Puts a select query's text together from its MSysQueries rows
// (Attribute, Expression, Flag, Name1, Name2); sets *problem when it cannot.
std::string BuildSelect(const std::vector<Row>& parts, std::string* problem) {
  std::string kind, predicate, from, where, having;
  std::vector<std::string> columns, groups, orders;
  bool star = false;
  for (const Row& p : parts) {
    const std::string& attr = p[0];
    const std::string& expr = p[1];
    const std::string& flag = p[2];
    const std::string& name1 = p[3];
    const std::string& name2 = p[4];
    if (attr == "1") {
      kind = flag;
    } else if (attr == "3") {
      int bits = 0;
      std::from_chars(flag.data(), flag.data() + flag.size(), bits);
      star = (bits & 0x01) != 0;
      if (bits & 0x10)
        predicate = " TOP " + name1 + ((bits & 0x20) ? " PERCENT" : "");
      else if (bits & 0x08)
        predicate = " DISTINCTROW";
      else if (bits & 0x02)
        predicate = " DISTINCT";
    } else if (attr == "5") {
      if (!from.empty()) {
        *problem = "the query reads several tables";
        return {};
      }
      from = SqlName(name1);
      if (!name2.empty()) from += " AS " + SqlName(name2);
    } else if (attr == "6") {
      columns.push_back(name1.empty() ? expr : expr + " AS " + SqlName(name1));
    } else if (attr == "7") {
      *problem = "the query joins several tables";
      return {};
    } else if (attr == "8") {
      where = expr;
    } else if (attr == "9") {
      groups.push_back(expr);
    } else if (attr == "10") {
      having = expr;
    } else if (attr == "11") {
      orders.push_back(name1 == "D" ? expr + " DESC" : expr);
    }
  }
  if (kind != "1") {
    *problem = kind.empty() ? "the query's kind is not recorded"
                            : "it is an action or special query (kind " + kind +
                                  "), not a select query";
    return {};
  }
  if (from.empty()) {
    *problem = "the query names no table";
    return {};
  }
  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
    return s;
  };
  std::string cols = join(columns);
  if (star) cols = cols.empty() ? "*" : "*, " + cols;
  if (cols.empty()) {
    *problem = "the query names no column";
    return {};
  }
  std::string sql = "SELECT" + predicate + " " + cols + " FROM " + from;
  if (!where.empty()) sql += " WHERE " + where;
  if (!groups.empty()) sql += " GROUP BY " + join(groups);
  if (!having.empty()) sql += " HAVING " + having;
  if (!orders.empty()) sql += " ORDER BY " + join(orders);
  return sql;
}

}  // namespace

std::uint64_t SendQueries(MdbHandle* mdb,
                          const std::function<void(const QueryInfo&)>& send) {
  std::vector<std::string> names;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (e->object_type == MDB_QUERY) names.push_back(e->object_name);
  }
  if (names.empty()) return 0;
  std::vector<Row> objects, parts;
  const bool haveObjects =
      ReadCatalogTable(mdb, "MSysObjects", {"Id", "Name", "Type"}, &objects);
  const bool haveParts = ReadCatalogTable(
      mdb, "MSysQueries",
      {"Attribute", "Expression", "Flag", "Name1", "Name2", "ObjectId"},
      &parts);
  std::map<std::string, std::string> idOf;  // query name -> object id
  for (const Row& o : objects)
    if (o[2] == "5") idOf[o[1]] = o[0];
  std::map<std::string, std::vector<Row>> partsOf;
  for (Row& p : parts) partsOf[p[5]].push_back(std::move(p));
  for (const std::string& name : names) {
    QueryInfo q;
    q.name = name;
    auto id = idOf.find(name);
    if (!haveObjects || !haveParts) {
      q.problem = "the catalog's query tables cannot be read";
    } else if (id == idOf.end() || !partsOf.count(id->second)) {
      q.problem = "the query's parts are missing from the catalog";
    } else {
      q.sql = BuildSelect(partsOf[id->second], &q.problem);
    }
    send(q);
  }
  return names.size();
}

}  // namespace glf::jet
