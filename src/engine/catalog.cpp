// The catalog: the MSys tables that describe a database file (format,
// locale, tables, fields, indexes, stored queries), read into a cache on
// open and written when tables and indexes are appended. Layout in
// internal/connection.h.
#include <time.h>

#include <algorithm>
#include <map>

#include "engine/catalog_tables.h"
#include "engine/internal/connection.h"

namespace glf::engine::detail {

// The folded text is searched in this order, so a type containing "INT" is Long even if it also
// names a real type. A type matching none of the four texts, including an empty one, becomes Memo.
FieldType TypeOfDeclared(const std::string& declared) {
  const std::string d = FoldName(declared);
  if (d.find("INT") != std::string::npos) return FieldType::Long;
  if (d.find("REAL") != std::string::npos ||
      d.find("FLOA") != std::string::npos ||
      d.find("DOUB") != std::string::npos)
    return FieldType::Double;
  if (d.find("BLOB") != std::string::npos) return FieldType::LongBinary;
  return FieldType::Memo;
}

namespace {

// The translator's view of a table: its fields, and which of their columns
// compare without regard to case (as the engine makes Text and Memo columns;
// a column of a table the catalog adopted may not).
void FillShape(sqlite3* db, TableMeta& t) {
  // The quoted name is stored, and the shape is rebuilt from scratch so that reloading a table
  // does not append duplicates. noCase runs parallel to fields, one entry per field at the same
  // index.
  t.quoted = QuoteIdentifier(t.name);
  t.shape.name = t.name;
  t.shape.fields.clear();
  t.shape.noCase.clear();
  for (const auto& f : t.fields) {
    t.shape.fields.push_back(FieldInfo{f.Name, f.Type, f.Size});
    const char* collation = nullptr;
    // When SQLite reports the column's collation, noCase follows it. When the lookup fails, the
    // Text and Memo rule is used, which matches the COLLATE NOCASE that ColumnType gives those
    // types.
    const bool known = sqlite3_table_column_metadata(
                           db, "main", t.name.c_str(), f.Name.c_str(), nullptr,
                           &collation, nullptr, nullptr, nullptr) == SQLITE_OK;
    t.shape.noCase.push_back(
        known ? collation && NamesEqual(collation, "NOCASE")
              : f.Type == FieldType::Text || f.Type == FieldType::Memo);
  }
}

// SQLite changes schema_version whenever the schema changes. The result is -1 when no row comes
// back, and Reset leaves the cached statement ready for the next call.
int SchemaVersion(Connection& c) {
  Stmt& s = c.Cached("PRAGMA schema_version");
  int v = s.Step() ? sqlite3_column_int(s.get(), 0) : -1;
  s.Reset();
  return v;
}

// sqlite3_column_text returns null for SQL NULL, so NULL and an empty string both read as "".
std::string Text(sqlite3_stmt* st, int col) {
  const unsigned char* p = sqlite3_column_text(st, col);
  return p ? reinterpret_cast<const char*>(p) : "";
}

}  // namespace

// Text and Memo compare without case, and the four integer-like types share INTEGER. Every type
// not listed, Double among them, is stored as REAL.
std::string ColumnType(FieldType t) {
  switch (t) {
    case FieldType::Text:
    case FieldType::Memo:
      return "TEXT COLLATE NOCASE";
    case FieldType::Boolean:
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
      return "INTEGER";
    case FieldType::LongBinary:
      return "BLOB";
    default:
      return "REAL";
  }
}

// Splits on ';', trims spaces only, reads a leading '+' or '-' (minus meaning descending) and
// strips one pair of brackets. For example, "+[Name]; -Due" gives Name ascending and Due
// descending. Because the loop runs while p <= size, an empty list, "A;;B" or a trailing ';'
// reaches an empty entry and throws.
std::vector<IndexColumn> ParseIndexFields(const std::string& fields,
                                          const std::string& indexName) {
  std::vector<IndexColumn> cols;
  std::size_t p = 0;
  while (p <= fields.size()) {
    std::size_t semi = fields.find(';', p);
    std::string one = fields.substr(
        p, semi == std::string::npos ? std::string::npos : semi - p);
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    while (!one.empty() && one.back() == ' ') one.pop_back();
    IndexColumn c;
    if (!one.empty() && (one[0] == '+' || one[0] == '-')) {
      c.descending = one[0] == '-';
      one.erase(0, 1);
    }
    if (one.size() >= 2 && one.front() == '[' && one.back() == ']')
      one = one.substr(1, one.size() - 2);
    if (one.empty())
      throw glf::Error("The index '" + indexName +
                       "' has an empty entry in its field list '" + fields +
                       "'.");
    c.field = one;
    cols.push_back(c);
    if (semi == std::string::npos) break;
    p = semi + 1;
  }
  return cols;
}

}  // namespace glf::engine::detail

namespace glf::engine {
using namespace detail;

// Compares the first four characters ignoring ASCII case. For example, "msysQueries" is a catalog
// name, while "MSy" is too short.
bool IsCatalogTableName(std::string_view table) {
  return table.size() >= 4 &&
         base::AsciiEqualNoCase(table.substr(0, 4), "MSys");
}

// Everything is built into a local vector and assigned at the end, so an error part-way leaves the
// cached tables as they were. Fields and indexes join their table by folded name, and rows naming
// an unknown table are dropped. The catalog tables follow, marked system. schemaVersion is
// recorded last for RefreshCatalog to compare.
void Connection::LoadCatalog() {
  CheckOpen();
  std::vector<TableMeta> loaded;
  std::map<std::string, std::size_t> byName;
  {
    Stmt& s = Cached("SELECT Ordinal, Name FROM MSysTables ORDER BY Ordinal");
    while (s.Step()) {
      TableMeta t;
      t.name = Text(s.get(), 1);
      byName[FoldName(t.name)] = loaded.size();
      loaded.push_back(std::move(t));
    }
    s.Reset();
  }
  {
    Stmt& s = Cached(
        "SELECT TableName, Name, Type, Size, Attributes, AllowZeroLength FROM "
        "MSysFields "
        "ORDER BY TableName, Ordinal");
    while (s.Step()) {
      auto it = byName.find(FoldName(Text(s.get(), 0)));
      if (it == byName.end()) continue;
      FieldDef f;
      f.Name = Text(s.get(), 1);
      int code = sqlite3_column_int(s.get(), 2);
      // An unknown type code is read as Memo instead of failing the load.
      f.Type = IsValidFieldType(code) ? static_cast<FieldType>(code)
                                      : FieldType::Memo;
      f.Size = sqlite3_column_int(s.get(), 3);
      f.Attributes = sqlite3_column_int(s.get(), 4);
      f.AllowZeroLength = sqlite3_column_int(s.get(), 5) != 0;
      loaded[it->second].fields.push_back(f);
    }
    s.Reset();
  }
  {
    Stmt& s = Cached(
        "SELECT TableName, Name, Fields, IsPrimary, IsUnique FROM MSysIndexes "
        "ORDER BY TableName, Ordinal");
    while (s.Step()) {
      auto it = byName.find(FoldName(Text(s.get(), 0)));
      if (it == byName.end()) continue;
      IndexDef x;
      x.Name = Text(s.get(), 1);
      x.Fields = Text(s.get(), 2);
      x.Primary = sqlite3_column_int(s.get(), 3) != 0;
      x.Unique = sqlite3_column_int(s.get(), 4) != 0;
      loaded[it->second].indexes.push_back(x);
    }
    s.Reset();
  }
  // The catalog tables themselves, described from their columns.
  std::vector<std::string> system;
  {
    Stmt& s = Cached(
        "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid");
    while (s.Step()) {
      std::string name = Text(s.get(), 0);
      if (IsCatalogTableName(name)) system.push_back(std::move(name));
    }
    s.Reset();
  }
  for (const auto& name : system) {
    TableMeta t;
    t.name = name;
    t.system = true;
    // Catalog tables have no MSysFields rows, so their fields come from SQLite's own column list:
    // name in column 1 and declared type in column 2.
    Stmt info(db, "PRAGMA table_info(" + QuoteIdentifier(name) + ")", path);
    while (info.Step()) {
      FieldDef f;
      f.Name = Text(info.get(), 1);
      f.Type = TypeOfDeclared(Text(info.get(), 2));
      // Only Long and Double get a byte size (4 and 8); every other type gets 0.
      f.Size = f.Type == FieldType::Long     ? 4
               : f.Type == FieldType::Double ? 8
                                             : 0;
      f.AllowZeroLength = true;
      t.fields.push_back(f);
    }
    loaded.push_back(std::move(t));
  }
  for (auto& t : loaded) FillShape(db, t);
  tables = std::move(loaded);
  schemaVersion = SchemaVersion(*this);
}

void Connection::RefreshCatalog() {
  CheckOpen();
  RecoverLevels();
  if (SchemaVersion(*this) != schemaVersion) LoadCatalog();
}

}  // namespace glf::engine

namespace glf::engine::detail {

namespace {

// At most this many files' catalogs are kept. The entry at the front, the least recently used, is
// dropped first.
constexpr std::size_t kCachedCatalogs = 8;
// How long a file's last change must be past for its catalog to be kept:
// well beyond the time stamps' granularity and a small clock difference
// between a file server and this machine.
constexpr std::int64_t kSettledNs = 3'000'000'000;

// Wall-clock time in nanoseconds, on the same clock as the file change times it is compared with.
std::int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

// A cached catalog is used only inside a transaction whose database stamp could be read, for the
// same file and an equal stamp. A hit moves the entry to the back. A miss drops any stale entry
// and reloads. The result is kept only when the file last changed at least kSettledNs ago; for
// example, a file changed 1 s ago is reloaded next time.
void CatalogCache::Load(Connection& c) {
  DatabaseStamp stamp;
  const bool stamped = sqlite3_txn_state(c.db, "main") != SQLITE_TXN_NONE &&
                       ReadDatabaseStamp(c.db, &stamp);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.file == c.file; });
  if (stamped && it != entries_.end() && it->stamp == stamp) {
    c.tables = it->tables;
    c.schemaVersion = it->schemaVersion;
    std::rotate(it, it + 1, entries_.end());
    return;
  }
  if (it != entries_.end()) entries_.erase(it);
  c.LoadCatalog();
  if (!stamped || NowNs() - stamp.file.changedNs < kSettledNs) return;
  if (entries_.size() >= kCachedCatalogs) entries_.erase(entries_.begin());
  entries_.push_back(Entry{c.file, stamp, c.tables, c.schemaVersion});
}

}  // namespace glf::engine::detail

namespace glf::engine::detail {

// Creates each catalog table marked inEveryFile, then writes three key rows. The format key is
// "16" for Jet16 and "32" for any other format.
void CreateCatalog(Connection& c, FileFormat format,
                   const std::string& locale) {
  for (const CatalogTable& t : kCatalogTables)
    if (t.inEveryFile) c.Exec(CatalogCreateSql(t));
  Stmt ins(c.db, "INSERT INTO MSysDatabase(Key, Value) VALUES (?, ?)", c.path);
  const std::pair<const char*, std::string> rows[] = {
      {"format", format == FileFormat::Jet16 ? "16" : "32"},
      {"locale", locale},
      {"magic", kMagic}};
  for (const auto& [k, v] : rows) {
    BindText(ins.get(), 1, k, false);
    BindText(ins.get(), 2, v);
    ins.Step();
    ins.Reset();
  }
}

// Nothing is written. The first failing rule throws: the name, reserved prefixes, existing tables
// and stored queries, then each field's name, uniqueness, type and Text size, then index names, a
// single primary index and index fields.
void ValidateTableDef(const Connection& c, const TableDef& def) {
  const std::string& n = def.Name;
  if (n.empty() || n.find_first_not_of(' ') == std::string::npos)
    throw glf::Error("A table definition needs a name.", kErrInvalidName);
  // A name shorter than seven characters is compared whole, so it cannot match "sqlite_".
  if (IsCatalogTableName(n) || NamesEqual(n.substr(0, 7), "sqlite_"))
    throw glf::Error(
        "The name '" + n + "' is reserved for the database's own tables.",
        kErrInvalidName);
  if (c.FindTableMeta(n))
    throw glf::Error("Table '" + n + "' already exists.", kErrTableExists);
  {
    // Tables and stored queries share one set of names, compared without case.
    Stmt q(c.db, "SELECT 1 FROM MSysQueries WHERE Name = ? COLLATE NOCASE",
           c.path);
    BindText(q.get(), 1, n);
    if (q.Step())
      throw glf::Error(
          "The name '" + n + "' is already used by a stored query.",
          kErrObjectExists);
  }
  if (def.Fields.Count() == 0)
    throw glf::Error("The table '" + n + "' must have at least one field.",
                     kErrNoField);
  for (std::size_t i = 0; i < def.Fields.Count(); ++i) {
    const FieldDef& f = def.Fields[i];
    const std::string label = n + "." + f.Name;
    if (f.Name.empty() || f.Name.find_first_not_of(' ') == std::string::npos)
      throw glf::Error("Field " + std::to_string(i + 1) + " of the table '" +
                           n + "' has no name.",
                       kErrNoField);
    for (std::size_t j = 0; j < i; ++j)
      if (NamesEqual(def.Fields[j].Name, f.Name))
        throw glf::Error(
            "The table '" + n + "' has the field '" + f.Name + "' twice.",
            kErrDuplicateField);
    if (!IsValidFieldType(static_cast<int>(f.Type)))
      throw glf::Error("The field '" + label + "' has the invalid type code " +
                           std::to_string(static_cast<int>(f.Type)) + ".",
                       kErrInvalidFieldType);
    // Text sizes run from 1 to 255; for example, a size of 0 or 256 is refused.
    if (f.Type == FieldType::Text && (f.Size < 1 || f.Size > 255))
      throw glf::Error("The Text field '" + label +
                           "' needs a size from 1 to 255 (given " +
                           std::to_string(f.Size) + ").",
                       kErrInvalidFieldType);
  }
  std::vector<std::string> names;
  bool primary = false;
  for (const IndexDef& x : def.Indexes) {
    if (x.Name.empty())
      throw glf::Error("An index of the table '" + n + "' has no name.",
                       kErrInvalidIndex);
    for (const auto& other : names)
      if (NamesEqual(other, x.Name))
        throw glf::Error(
            "The table '" + n + "' has the index '" + x.Name + "' twice.",
            kErrIndexExists);
    names.push_back(x.Name);
    if (x.Primary && primary)
      throw glf::Error("The table '" + n + "' has more than one primary index.",
                       kErrInvalidIndex);
    primary = primary || x.Primary;
    for (const auto& col : ParseIndexFields(x.Fields, x.Name)) {
      bool found = false;
      for (const FieldDef& f : def.Fields)
        found = found || NamesEqual(f.Name, col.field);
      if (!found)
        throw glf::Error("The index '" + x.Name + "' names the field '" +
                             col.field + "', which the table '" + n +
                             "' does not have.",
                         kErrNoField);
    }
  }
}

void CreateSqliteIndex(Connection& c, const std::string& table,
                       const std::vector<FieldDef>& fields, const IndexDef& x) {
  std::string cols;
  for (const auto& col : ParseIndexFields(x.Fields, x.Name)) {
    const FieldDef* f = nullptr;
    // The column takes the table field's spelling, not the spelling in the index's list.
    for (const auto& fd : fields)
      if (NamesEqual(fd.Name, col.field)) f = &fd;
    if (!f)
      throw glf::Error("The index '" + x.Name + "' names the field '" +
                           col.field + "', which the table '" + table +
                           "' does not have.",
                       kErrNoField);
    if (!cols.empty()) cols += ", ";
    cols += QuoteIdentifier(f->Name) + (col.descending ? " DESC" : " ASC");
  }
  // A primary index is created UNIQUE too, so SQLite refuses duplicate primary keys.
  bool unique = x.Primary || x.Unique;
  c.Exec(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
         QuoteIdentifier(SqliteIndexName(table, x.Name)) + " ON " +
         QuoteIdentifier(table) + " (" + cols + ")");
}

namespace {

void CreateIndexOn(Connection& c, const std::string& table,
                   const std::vector<FieldDef>& fields, const IndexDef& x,
                   int ordinal) {
  // The SQLite index is created before the catalog row. If it fails, no MSysIndexes row is
  // written.
  CreateSqliteIndex(c, table, fields, x);
  bool unique = x.Primary || x.Unique;
  Stmt ins(c.db,
           "INSERT INTO MSysIndexes(TableName, Ordinal, Name, Fields, "
           "IsPrimary, IsUnique) "
           "VALUES (?, ?, ?, ?, ?, ?)",
           c.path);
  BindText(ins.get(), 1, table);
  BindInt(ins.get(), 2, ordinal);
  BindText(ins.get(), 3, x.Name);
  BindText(ins.get(), 4, x.Fields);
  BindInt(ins.get(), 5, x.Primary ? 1 : 0);
  BindInt(ins.get(), 6, unique ? 1 : 0);
  ins.Step();
}

}  // namespace

// No rules are checked here. The order is the SQLite table, its MSysTables row with ordinal max +
// 1 (1 for the first table), field rows numbered from 1 in definition order, then indexes numbered
// from 1.
void CreateTable(Connection& c, const TableDef& def) {
  std::string cols;
  for (const FieldDef& f : def.Fields) {
    if (!cols.empty()) cols += ", ";
    cols += QuoteIdentifier(f.Name) + " " + ColumnType(f.Type);
  }
  c.Exec("CREATE TABLE " + QuoteIdentifier(def.Name) + " (" + cols + ")");
  {
    Stmt ins(c.db,
             "INSERT INTO MSysTables(Ordinal, Name) "
             "VALUES ((SELECT ifnull(max(Ordinal), 0) + 1 FROM MSysTables), ?)",
             c.path);
    BindText(ins.get(), 1, def.Name);
    ins.Step();
  }
  Stmt ins(c.db,
           "INSERT INTO MSysFields(TableName, Ordinal, Name, Type, Size, "
           "Attributes, "
           "AllowZeroLength) VALUES (?, ?, ?, ?, ?, ?, ?)",
           c.path);
  int ordinal = 0;
  std::vector<FieldDef> fields;
  for (const FieldDef& f : def.Fields) {
    fields.push_back(f);
    BindText(ins.get(), 1, def.Name);
    BindInt(ins.get(), 2, ++ordinal);
    BindText(ins.get(), 3, f.Name);
    BindInt(ins.get(), 4, static_cast<int>(f.Type));
    BindInt(ins.get(), 5, f.Size);
    BindInt(ins.get(), 6, f.Attributes);
    BindInt(ins.get(), 7, f.AllowZeroLength ? 1 : 0);
    ins.Step();
    ins.Reset();
  }
  int i = 0;
  for (const IndexDef& x : def.Indexes)
    CreateIndexOn(c, def.Name, fields, x, ++i);
}

// Only the name and the single-primary rule are checked against the table's indexes. Whether the
// index's fields exist is checked in CreateSqliteIndex.
void CreateIndex(Connection& c, const TableMeta& t, const IndexDef& index,
                 int ordinal) {
  if (index.Name.empty())
    throw glf::Error("An index of the table '" + t.name + "' has no name.",
                     kErrInvalidIndex);
  for (const IndexDef& x : t.indexes) {
    if (NamesEqual(x.Name, index.Name))
      throw glf::Error("The table '" + t.name + "' already has an index '" +
                           index.Name + "'.",
                       kErrIndexExists);
    if (x.Primary && index.Primary)
      throw glf::Error(
          "The table '" + t.name + "' already has a primary index.",
          kErrInvalidIndex);
  }
  CreateIndexOn(c, t.name, t.fields, index, ordinal);
}

}  // namespace glf::engine::detail
