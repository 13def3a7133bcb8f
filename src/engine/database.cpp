// An open database: record sets on SQL texts, table and stored-query names;
// statements that change rows (applied with the field rules); table,
// index and stored-query definitions; the list of tables and queries.
#include <optional>

#include "base/text.h"
#include "engine/internal/connection.h"

namespace glf::engine {

using detail::Connection;
using detail::Stmt;

namespace {

// sqlite3_column_text gives null for a NULL column, and this maps it to an empty string. A Null
// name or SQL in MSysQueries therefore reads as "".
std::string Text(sqlite3_stmt* st, int col) {
  const unsigned char* p = sqlite3_column_text(st, col);
  return p ? reinterpret_cast<const char*>(p) : "";
}

// Looks up a stored query by name, ignoring case, on a cached statement. When only existence
// matters, out may be null, as in CreateQueryDef. The Reset runs whether or not a row was found,
// so the cached statement can be used again.
bool FindQuery(Connection& c, const std::string& name, QueryDef* out) {
  Stmt& s = c.Cached(
      "SELECT Name, SQL FROM MSysQueries WHERE Name = ? COLLATE NOCASE");
  detail::BindText(s.get(), 1, name);
  bool found = s.Step();
  if (found && out) *out = QueryDef{Text(s.get(), 0), Text(s.get(), 1)};
  s.Reset();
  return found;
}

TableDef ToTableDef(const detail::TableMeta& t) {
  TableDef d;
  d.Name = t.name;
  for (const auto& f : t.fields) d.Fields.Append(f);
  for (const auto& x : t.indexes) d.Indexes.Append(x);
  return d;
}

}  // namespace

namespace detail {

// Every assigned value is coerced through its field's rules before any SQL is prepared, so a
// coercion error leaves the table untouched. System tables are refused as read-only.
std::int64_t ApplyModify(Connection& c, const sql::ModifyPlan& plan) {
  const TableMeta* t = c.FindTableMeta(plan.table);
  if (!t)
    throw glf::Error("The table '" + plan.table + "' does not exist.",
                     kErrNoSuchTableOrQuery);
  if (t->system)
    throw glf::Error("Cannot update the table '" + t->name +
                         "': the database or object is read-only.",
                     kErrReadOnly);
  std::vector<Value> values;
  std::vector<int> fields;
  for (const auto& a : plan.assignments) {
    // at() throws std::out_of_range when the plan names a field position outside the table.
    const FieldDef& f = t->fields.at(static_cast<std::size_t>(a.field));
    values.push_back(CoerceToField(a.value, f.Type, f.Size, f.AllowZeroLength,
                                   t->name + "." + f.Name));
    fields.push_back(a.field);
  }
  std::string sql;
  // An empty where means the whole table, so a plan without a filter deletes or updates every row.
  const std::string where = plan.where.empty() ? "" : " WHERE " + plan.where;
  switch (plan.kind) {
    case sql::ModifyPlan::Kind::Insert: {
      std::string names, marks;
      for (int f : fields) {
        names += (names.empty() ? "" : ", ") +
                 QuoteIdentifier(t->fields[static_cast<std::size_t>(f)].Name);
        marks += marks.empty() ? "?" : ", ?";
      }
      // With no assignments the INSERT uses DEFAULT VALUES, because an empty "()" column list is
      // not valid SQL.
      sql = fields.empty() ? "INSERT INTO " + t->quoted + " DEFAULT VALUES"
                           : "INSERT INTO " + t->quoted + " (" + names +
                                 ") VALUES (" + marks + ")";
      break;
    }
    case sql::ModifyPlan::Kind::Update: {
      std::string set;
      for (int f : fields)
        set += (set.empty() ? "" : ", ") +
               QuoteIdentifier(t->fields[static_cast<std::size_t>(f)].Name) +
               " = ?";
      // An UPDATE that assigns nothing returns 0 and never reaches the database.
      if (set.empty()) return 0;
      sql = "UPDATE " + t->quoted + " SET " + set + where;
      break;
    }
    case sql::ModifyPlan::Kind::Delete:
      sql = "DELETE FROM " + t->quoted + where;
      break;
  }
  Stmt s(c.db, sql, c.path);
  // Placeholders are numbered in text order. The coerced values take ?1..?n and the plan's params
  // take the following ones, matching SET before WHERE. An INSERT has no WHERE text, so its params
  // are not bound.
  int idx = 1;
  for (std::size_t i = 0; i < values.size(); ++i)
    BindField(s.get(), idx++, values[i],
              t->fields[static_cast<std::size_t>(fields[i])].Type);
  if (plan.kind != sql::ModifyPlan::Kind::Insert)
    for (const Value& p : plan.params) BindParam(s.get(), idx++, p);
  // The count covers the statement just run on c.db. For example, an UPDATE whose WHERE matches 3
  // rows returns 3, however many fields it sets.
  s.Step();
  return sqlite3_changes64(c.db);
}

}  // namespace detail

Database::Database(std::shared_ptr<Connection> c) : conn_(std::move(c)) {}

Database::~Database() { Close(); }

const std::string& Database::Name() const { return conn_->path; }
FileFormat Database::Format() const { return conn_->format; }
std::string Database::Version() const {
  // Only Jet16 reports "2.0"; every other format reports "3.0".
  return conn_->format == FileFormat::Jet16 ? "2.0" : "3.0";
}
std::string Database::Locale() const { return conn_->locale; }
bool Database::IsOpen() const { return conn_->IsOpen(); }

std::unique_ptr<Recordset> Database::OpenRecordset(
    const std::string& source, RecordsetType type,
    const std::vector<Value>& params) {
  Connection& c = *conn_;
  // The catalog is refreshed first so the TableMeta pointers looked up below match the file's
  // current structure.
  c.RefreshCatalog();
  detail::RecordsetSource src;
  // The trimmed name is used for lookups, but a SELECT is parsed from the untrimmed source.
  std::string name = base::TrimWhitespace(source);
  // Copies a parsed plan's table, columns, filter, params and order into src. It throws when the
  // plan's table is not in the catalog.
  auto fromPlan = [&](const sql::SelectPlan& plan) {
    src.table = c.FindTableMeta(plan.table);
    if (!src.table)
      throw glf::Error("The table '" + plan.table + "' does not exist.",
                       kErrNoSuchTableOrQuery);
    src.columns = plan.columns;
    src.columnNames = plan.columnNames;
    src.where = plan.where;
    src.params = plan.params;
    src.order = plan.order;
  };
  std::optional<sql::SelectPlan> plan;
  // Resolution order is SELECT text first, then table name, then stored query. A table therefore
  // shadows a query of the same name, which CreateQueryDef refuses to create.
  if (sql::LooksLikeSelect(name)) {
    plan = sql::ParseSelect(source, c, params);
  } else if (const detail::TableMeta* t = c.FindTableMeta(name)) {
    src.table = t;
    for (std::size_t i = 0; i < t->fields.size(); ++i)
      src.columns.push_back(static_cast<int>(i));
  } else {
    QueryDef q;
    // A blank source fails here without a query lookup.
    if (name.empty() || !FindQuery(c, name, &q))
      throw glf::Error("Could not find the table or query '" + name +
                           "' in the database '" + c.path + "'.",
                       kErrNoSuchTableOrQuery);
    if (!sql::LooksLikeSelect(q.SQL))
      throw glf::Error(
          "The stored query '" + q.Name + "' is not a SELECT query.",
          kErrSelectNotExecutable);
    plan = sql::ParseSelect(q.SQL, c, params);
  }
  // Summary plans get their own record set and skip the updatable rule below.
  if (plan && plan->summary) return detail::MakeSummaryRecordset(conn_, *plan);
  if (plan) fromPlan(*plan);
  // src.table is non-null here because every branch above either set it or threw. The record set
  // is updatable only when it is not a Snapshot, the connection is writable and the table is not a
  // system table.
  src.updatable =
      type != RecordsetType::Snapshot && !c.readOnly && !src.table->system;
  return detail::MakeRecordset(conn_, std::move(src));
}

std::unique_ptr<Recordset> Database::OpenTable(const std::string& table,
                                               RecordsetType type) {
  Connection& c = *conn_;
  c.RefreshCatalog();
  const detail::TableMeta* t = c.FindTableMeta(table);
  if (!t)
    throw glf::Error("Could not find the table '" + table +
                         "' in the database '" + c.path + "'.",
                     kErrNoSuchTableOrQuery);
  detail::RecordsetSource src;
  src.table = t;
  for (std::size_t i = 0; i < t->fields.size(); ++i)
    src.columns.push_back(static_cast<int>(i));
  src.updatable = type != RecordsetType::Snapshot && !c.readOnly && !t->system;
  return detail::MakeRecordset(conn_, std::move(src));
}

std::int64_t Database::RowCount(const std::string& table) {
  Connection& c = *conn_;
  c.RefreshCatalog();
  const detail::TableMeta* t = c.FindTableMeta(table);
  if (!t)
    throw glf::Error("Could not find the table '" + table +
                         "' in the database '" + c.path + "'.",
                     kErrNoSuchTableOrQuery);
  // The statement text contains the table name, so each table gets its own cached count statement.
  detail::Stmt& count = c.Cached("SELECT count(*) FROM " + t->quoted);
  count.Step();
  const std::int64_t rows = sqlite3_column_int64(count.get(), 0);
  count.Reset();
  return rows;
}

std::int64_t Database::Execute(const std::string& sqlText,
                               const std::vector<Value>& params) {
  Connection& c = *conn_;
  // The writable check comes before parsing, so a read-only database refuses even malformed text.
  // SELECT text is refused because Execute only changes rows.
  c.CheckWritable();
  c.RefreshCatalog();
  if (sql::LooksLikeSelect(sqlText))
    throw glf::Error("Cannot execute a select query.", kErrSelectNotExecutable);
  return detail::ApplyModify(c, sql::ParseModify(sqlText, c, params));
}

std::vector<TableDef> Database::TableDefs() const {
  conn_->RefreshCatalog();
  std::vector<TableDef> r;
  // System tables are left out here, though ListTables includes them.
  for (const auto& t : conn_->tables)
    if (!t.system) r.push_back(ToTableDef(t));
  return r;
}

TableDef Database::GetTableDef(const std::string& name) const {
  conn_->RefreshCatalog();
  const detail::TableMeta* t = conn_->FindTableMeta(name);
  if (!t)
    throw glf::Error("The table '" + name +
                         "' does not exist in the database '" + conn_->path +
                         "'.",
                     kErrItemNotFound);
  return ToTableDef(*t);
}

void Database::AppendTableDef(const TableDef& def) {
  Connection& c = *conn_;
  c.CheckWritable();
  c.RefreshCatalog();
  // Validation runs before the savepoint is opened. The catalog is reloaded after the block so the
  // new table is visible to later lookups.
  detail::ValidateTableDef(c, def);
  {
    detail::Savepoint sp(c);
    detail::CreateTable(c, def);
    sp.Release();
  }
  c.LoadCatalog();
}

void Database::AppendIndex(const std::string& table, const IndexDef& index) {
  Connection& c = *conn_;
  c.CheckWritable();
  c.RefreshCatalog();
  const detail::TableMeta* t = c.FindTableMeta(table);
  if (!t || t->system)
    throw glf::Error("The table '" + table +
                         "' does not exist in the database '" + c.path + "'.",
                     kErrItemNotFound);
  {
    detail::Savepoint sp(c);
    // The new index's ordinal is one past the current count; a table with 2 indexes gives the new
    // one 3.
    detail::CreateIndex(c, *t, index, static_cast<int>(t->indexes.size()) + 1);
    sp.Release();
  }
  c.LoadCatalog();
}

std::vector<QueryDef> Database::QueryDefs() const {
  // Reads MSysQueries directly, without a catalog refresh, in Ordinal order, which is creation
  // order.
  Stmt& s = conn_->Cached("SELECT Name, SQL FROM MSysQueries ORDER BY Ordinal");
  std::vector<QueryDef> r;
  while (s.Step()) r.push_back(QueryDef{Text(s.get(), 0), Text(s.get(), 1)});
  s.Reset();
  return r;
}

QueryDef Database::OpenQueryDef(const std::string& name) const {
  QueryDef q;
  if (!FindQuery(*conn_, name, &q))
    throw glf::Error("Item not found in this collection.", kErrItemNotFound);
  return q;
}

QueryDef Database::CreateQueryDef(const std::string& name,
                                  const std::string& sqlText) {
  Connection& c = *conn_;
  c.CheckWritable();
  c.RefreshCatalog();
  // Whitespace-only names are refused, but the name is stored as given, untrimmed.
  if (base::TrimWhitespace(name).empty())
    throw glf::Error("A stored query needs a name.", kErrInvalidName);
  // The new name must match neither a table nor a stored query; the query check ignores case
  // through NOCASE. The SQL text is parsed only to prove it translates, and the result is
  // discarded.
  if (c.FindTableMeta(name) || FindQuery(c, name, nullptr))
    throw glf::Error("Object '" + name + "' already exists.", kErrObjectExists);
  // The text must translate; the values of any '?' are not known yet.
  if (sql::LooksLikeSelect(sqlText))
    (void)sql::ParseSelect(sqlText, c);
  else
    (void)sql::ParseModify(sqlText, c);
  // The ordinal is the current maximum plus one, so the first query in an empty MSysQueries gets
  // 1.
  Stmt& s = c.Cached(
      "INSERT INTO MSysQueries(Ordinal, Name, SQL) "
      "VALUES ((SELECT ifnull(max(Ordinal), 0) + 1 FROM MSysQueries), ?, ?)");
  detail::BindText(s.get(), 1, name);
  detail::BindText(s.get(), 2, sqlText);
  s.Step();
  s.Reset();
  return QueryDef{name, sqlText};
}

void Database::DeleteQueryDef(const std::string& name) {
  Connection& c = *conn_;
  c.CheckWritable();
  Stmt& s = c.Cached("DELETE FROM MSysQueries WHERE Name = ? COLLATE NOCASE");
  detail::BindText(s.get(), 1, name);
  s.Step();
  s.Reset();
  // Read after Reset, the count still belongs to the DELETE. Zero means no query had that name.
  if (sqlite3_changes(c.db) == 0)
    throw glf::Error("Item not found in this collection.", kErrItemNotFound);
}

std::vector<TableListEntry> Database::ListTables() const {
  conn_->RefreshCatalog();
  std::vector<TableListEntry> r;
  // System tables are listed here too, followed by stored queries in ordinal order.
  for (const auto& t : conn_->tables)
    r.push_back(TableListEntry{t.name, kTableTypeTable});
  for (const auto& q : QueryDefs())
    r.push_back(TableListEntry{q.Name, kTableTypeQuery});
  return r;
}

// Also run by the destructor, which is why it must not throw.
void Database::Close() noexcept { conn_->Close(); }

}  // namespace glf::engine
