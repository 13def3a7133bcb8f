// Import of a genuine Jet file:
//
//   1. Identify the source by its header and refuse what cannot be read
//      (not a regular file, not Jet, ACE, encrypted or password-protected)
//      before anything is written; create the new file under a private
//      name beside the target (which must not exist).
//   2. Read the source through the reader program (reader.h). Each table is
//      created from its definition as it arrives, without indexes; names the
//      engine would not take as plain table or field names are changed, and
//      noted. Stored queries are stored as text where the engine accepts
//      them, and noted where it does not.
//   3. Rows are saved one by one, one transaction per table; a value the
//      engine cannot take leaves its field Null, a row it cannot save is
//      lost; both are counted and noted.
//   4. After a table's rows, its indexes are created; one the data breaks
//      is noted and left out, so no row is lost to an index.
//   5. The counts: rows read, written, and lost against what the table's
//      definition declares; the catalog's problems as the reader found
//      them, with the tables it lists that could not be opened. The whole
//      file is written in one transaction (each table nested in it); a
//      failure of the engine itself removes the new file and raises.
//   6. The new file is synced and renamed to the target.
// Progress counts the rows read against the rows the definitions declare
// (all definitions come before any rows).
#include "jet/import.h"

#include <map>
#include <memory>
#include <set>

#include "base/text.h"
#include "engine/engine.h"
#include "jet/file_kind.h"
#include "jet/mapping.h"
#include "jet/new_file.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/names.h"

namespace glf::jet {
namespace {

using engine::FieldDef;

// A name the engine would read as a statement or refuse as its own.
bool NeedsNewTableName(const std::string& name) {
  if (name.empty() || base::TrimSpaces(name) != name) return true;
  std::string l = base::AsciiLower(name);
  if (l.rfind("msys", 0) == 0 || l.rfind("sqlite_", 0) == 0) return true;
  return l.rfind("select", 0) == 0 &&
         (l.size() == 6 ||
          !(std::isalnum(static_cast<unsigned char>(l[6])) || l[6] == '_'));
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

class ImportSink : public JetSink {
 public:
  ImportSink(engine::Database& db, engine::DBEngine& dbe, ImportReport& report,
             const ImportOptions& options, std::uint64_t fileSize)
      : db_(db),
        dbe_(dbe),
        report_(report),
        progress_(options.progress),
        rows_(options.rows),
        fileSize_(fileSize) {}

  void OnHello(const HelloInfo& hello) override {
    report_.catalogProblems = hello.catalogProblems;
    tables_.resize(hello.tables.size());
    for (std::size_t i = 0; i < hello.tables.size(); ++i)
      tables_[i].report.name = hello.tables[i];
  }

  void OnTable(const TableInfo& info) override {
    Table& t = tables_[info.ordinal];
    t.info = info;
    t.haveDefinition = true;
    engine::TableDef def;
    def.Name = info.name;
    if (NeedsNewTableName(info.name)) {
      def.Name = UniqueTableName("Imported " + base::TrimSpaces(info.name));
      t.report.notes.push_back("imported as '" + def.Name +
                               "' (the engine reserves its name)");
    } else {
      def.Name = UniqueTableName(info.name);
    }
    std::set<std::string> seen;
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
      std::string note;
      bool usable = false;
      FieldDef f = MapColumn(info.columns[i], &note, &usable);
      if (!note.empty())
        t.report.notes.push_back("field '" + info.columns[i].name +
                                 "': " + note);
      if (!usable) {
        t.fieldOf.push_back(-1);
        continue;
      }
      std::string name = base::TrimSpaces(f.Name).empty()
                             ? "Field" + std::to_string(i + 1)
                             : f.Name;
      for (int k = 2; seen.count(platform::FoldName(name)); ++k)
        name = f.Name + "_" + std::to_string(k);
      if (name != f.Name)
        t.report.notes.push_back("field '" + f.Name + "' imported as '" + name +
                                 "'");
      f.Name = name;
      seen.insert(platform::FoldName(name));
      t.fieldOf.push_back(static_cast<int>(def.Fields.Count()));
      def.Fields.Append(f);
    }
    try {
      db_.AppendTableDef(def);
      t.report.importedAs = def.Name;
      t.fields.assign(def.Fields.begin(), def.Fields.end());
      usedNames_.insert(platform::FoldName(def.Name));
    } catch (const glf::Error& e) {
      t.report.notes.push_back("the table could not be created: " +
                               e.Description());
    }
  }

  void OnIndexes(const TableInfo& info) override {
    tables_[info.ordinal].info.indexes = info.indexes;
  }

  void OnQuery(const QueryInfo& q) override {
    ++report_.queriesRead;
    if (q.sql.empty()) {
      report_.queryNotes.push_back("'" + q.name + "' not read: " + q.problem);
      return;
    }
    try {
      db_.CreateQueryDef(q.name, q.sql);
      ++report_.queriesKept;
    } catch (const glf::Error& e) {
      report_.queryNotes.push_back("'" + q.name +
                                   "' not kept: " + e.Description());
    }
  }

  void OnRowsBegin(std::uint32_t table) override {
    if (!rowsCounted_) {
      rowsCounted_ = true;
      std::int64_t total = 0;
      for (const Table& d : tables_)
        if (d.haveDefinition && Trusted(d.info.declaredRows))
          total += d.info.declaredRows;
      rows_.SetTotal(total);
    }
    Table& t = tables_[table];
    t.rowsBegun = true;
    if (progress_) progress_(t.report.name);
    if (t.report.importedAs.empty()) return;
    dbe_.BeginTrans();
    t.rs = db_.OpenTable(t.report.importedAs);
  }

  void OnRow(std::uint32_t table, const std::vector<RowValue>& row) override {
    Table& t = tables_[table];
    rows_.Add();
    if (++t.report.read % 500 == 0 && progress_) progress_(t.report.name);
    if (!t.rs) return;
    t.rs->AddNew();
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row[c].tag == ValueTag::Null) continue;
      const std::string& column = t.info.columns[c].name;
      if (t.fieldOf[c] < 0) {
        Count(t, column, "could not be kept (the field was left out)", true);
        continue;
      }
      engine::Value v;
      std::string problem;
      ValueOutcome outcome = MapValue(row[c], &v, &problem);
      if (outcome == ValueOutcome::Lost) {
        Count(t, column, problem, true);
        continue;
      }
      try {
        t.rs->Set(t.fieldOf[c], v);
        if (outcome == ValueOutcome::Changed) Count(t, column, problem, false);
      } catch (const glf::Error& e) {
        Count(t, column, "left empty: " + e.Description(), true);
      }
    }
    try {
      t.rs->Update();
      ++t.report.written;
    } catch (const glf::Error& e) {
      t.rs->CancelUpdate();
      ++t.rowProblems[e.Description()];
    }
  }

  void OnNote(std::uint32_t unit, const std::string& text) override {
    if (unit < tables_.size()) {
      tables_[unit].report.notes.push_back(text);
    } else if (unit == tables_.size()) {
      report_.queryNotes.push_back(text);
    } else {
      tables_[unit - tables_.size() - 1].report.notes.push_back(text);
    }
  }

  void OnLostValue(std::uint32_t unit, const std::string& text) override {
    const std::size_t n = tables_.size();
    if (unit == n) {  // the stored queries are read from the catalog
      report_.catalogProblems.push_back(text);
      return;
    }
    Table& t = tables_[unit < n ? unit : unit - n - 1];
    ++t.lostValues[text];
    ++t.report.valuesLost;
  }

  void OnUnitEnd(std::uint32_t unit, const std::string& failure) override {
    const std::size_t n = tables_.size();
    if (unit < n) {
      if (!failure.empty())
        tables_[unit].report.notes.push_back(
            "its definition could not be read: " + failure);
      return;
    }
    if (unit == n) {
      if (!failure.empty())
        report_.queryNotes.push_back(
            "the stored queries could not all be read: " + failure);
      return;
    }
    Table& t = tables_[unit - n - 1];
    t.rowsEnded = true;
    if (!failure.empty())
      t.report.notes.push_back("reading its rows stopped: " + failure);
    if (t.rs) {
      t.rs->Close();
      t.rs.reset();
      dbe_.CommitTrans();
    }
    CreateIndexes(t);
  }

  // Fills the report once the reader is done.
  void Finish() {
    rows_.Finish();  // the reader is done: the whole of the work
    std::string unopened;
    for (const Table& t : tables_)
      if (!t.haveDefinition)
        unopened += (unopened.empty() ? "'" : ", '") + t.report.name + "'";
    if (!unopened.empty())
      report_.catalogProblems.push_back(
          "tables it lists that could not be opened: " + unopened);
    for (Table& t : tables_) {
      TableReport& r = t.report;
      for (const auto& [why, count] : t.rowProblems)
        r.notes.push_back(Plural(count, "row", "rows") +
                          " could not be saved: " + why);
      for (const auto& [key, count] : t.valueProblems)
        r.notes.push_back(Plural(count, "value", "values") + " of " + key);
      for (const auto& [text, count] : t.lostValues)
        r.notes.push_back(text + " (" + Plural(count, "value", "values") +
                          " lost)");
      if (!t.haveDefinition) {
        r.lost = -1;
        if (r.notes.empty())
          r.notes.push_back("its definition could not be read");
        report_.tables.push_back(r);
        continue;
      }
      if (!t.rowsEnded && !t.rowsBegun && !r.importedAs.empty())
        r.notes.push_back("its rows could not be read");
      std::int64_t declared = t.info.declaredRows;
      bool trusted = Trusted(t.info.declaredRows);
      if (!trusted)
        r.notes.push_back("its definition's row count (" +
                          std::to_string(declared) + ") is damaged");
      else if (declared != r.read)
        r.notes.push_back("its definition counts " +
                          Plural(declared, "row", "rows"));
      std::int64_t total = trusted ? std::max(declared, r.read) : r.read;
      r.lost = total - r.written;
      report_.tables.push_back(r);
    }
  }

 private:
  struct Table {
    TableInfo info;
    bool haveDefinition = false;
    bool rowsBegun = false;
    bool rowsEnded = false;
    std::vector<int> fieldOf;  // column -> engine field, -1 left out
    std::vector<FieldDef> fields;
    std::unique_ptr<engine::Recordset> rs;
    TableReport report;
    std::map<std::string, std::int64_t> rowProblems;
    std::map<std::string, std::int64_t> valueProblems;
    std::map<std::string, std::int64_t> lostValues;  // outside the rows
  };

  // A row needs a few bytes at least: a declared count beyond what the
  // file could hold is itself damaged and cannot be trusted.
  bool Trusted(std::uint32_t declared) const {
    return declared <= fileSize_ / 4;
  }

  void Count(Table& t, const std::string& column, const std::string& problem,
             bool lost) {
    ++t.valueProblems["'" + column + "' " + problem];
    ++(lost ? t.report.valuesLost : t.report.valuesChanged);
  }

  std::string UniqueTableName(const std::string& base) {
    std::string name = base;
    for (int k = 2; usedNames_.count(platform::FoldName(name)); ++k)
      name = base + " " + std::to_string(k);
    return name;
  }

  void CreateIndexes(Table& t) {
    if (t.report.importedAs.empty()) return;
    for (const IndexInfo& x : t.info.indexes) {
      if (x.foreignKey) continue;  // the far side of a relationship
      engine::IndexDef def;
      def.Name = x.name;
      def.Primary = x.primary;
      def.Unique = x.unique || x.primary;
      std::string problem;
      for (const IndexKey& k : x.keys) {
        int f = t.fieldOf[k.column];
        if (f < 0) {
          problem = "one of its fields was left out";
          break;
        }
        const std::string& name = t.fields[f].Name;
        if (name.find(';') != std::string::npos || name[0] == '+' ||
            name[0] == '-') {
          problem =
              "the field name '" + name + "' cannot be listed in an index";
          break;
        }
        def.Fields += (def.Fields.empty() ? "" : ";") +
                      std::string(k.descending ? "-" : "+") + name;
      }
      if (problem.empty() && def.Fields.empty()) problem = "it has no fields";
      if (problem.empty()) {
        try {
          db_.AppendIndex(t.report.importedAs, def);
          continue;
        } catch (const glf::Error& e) {
          problem = e.Description();
        }
      }
      t.report.notes.push_back("index '" + x.name +
                               "' not created: " + problem);
    }
  }

  engine::Database& db_;
  engine::DBEngine& dbe_;
  ImportReport& report_;
  const std::function<void(const std::string&)>& progress_;
  platform::ProgressCounter rows_;
  const std::uint64_t fileSize_;
  bool rowsCounted_ = false;
  std::vector<Table> tables_;
  std::set<std::string> usedNames_;
};

void CheckSource(platform::FileSystem& fs, const std::string& src) {
  FileIdentity id = IdentifyFile(fs, src);
  switch (id.kind) {
    case FileKind::Missing:
      throw glf::Error("Could not find file '" + src + "'.", kErrFileNotFound);
    case FileKind::NotRegular:
      throw glf::Error("'" + src +
                       "' is not a regular file (a link, a folder, a pipe or "
                       "a device), so it is not a database: never opened.");
    case FileKind::Engine:
      throw glf::Error("'" + src +
                       "' is already a database of this engine; there is "
                       "nothing to import.");
    case FileKind::Other:
      throw glf::Error("'" + src +
                       "' is neither a database of the older engine nor one "
                       "of this engine.");
    case FileKind::Ace:
      throw glf::Error("'" + src +
                       "' is a database of the later ACE engine (.accdb): "
                       "not supported.");
    case FileKind::Jet3:
    case FileKind::Jet4:
      break;
  }
  if (id.passwordProtected)
    throw glf::Error("'" + src +
                     "' is protected by a database password: not supported.");
  if (id.encrypted && id.kind == FileKind::Jet4)
    throw glf::Error("'" + src + "' is encrypted: not supported.");
}

}  // namespace

bool ImportReport::Complete() const {
  if (!catalogProblems.empty()) return false;
  for (const TableReport& t : tables)
    if (t.lost != 0 || t.valuesLost != 0 || t.valuesChanged != 0) return false;
  return true;
}

ImportReport ImportJetFile(const std::string& source, const std::string& dst,
                           const ImportOptions& options) {
  platform::FileSystem& fs =
      options.fs ? *options.fs : platform::PosixFileSystem();
  const std::string src = platform::ResolvePath(fs, source);
  CheckSource(fs, src);
  NewFile target(fs, dst);
  const std::string& built = target.path();
  ImportReport report;
  report.format = options.format.value_or(32);
  engine::DBEngine dbe(fs);
  std::shared_ptr<engine::Database> db = dbe.CreateDatabase(
      built, engine::kLocaleGeneral,
      report.format == 16 ? engine::kFormatOption16 : engine::kFormatOption32);
  try {
    // One transaction over the whole file: the new file is synced to disk
    // once, at the end, instead of after every table and index.
    dbe.BeginTrans();
    ImportSink sink(*db, dbe, report, options, platform::FileSize(fs, src));
    ReadJetFile(src, options.read, sink);
    sink.Finish();
    dbe.CommitTrans();
    db->Close();
  } catch (...) {
    while (dbe.InTransaction()) dbe.Rollback();
    db->Close();
    throw;  // `target` removes what was built
  }
  db.reset();
  target.PutInPlace();
  return report;
}

std::string FormatImportReport(const ImportReport& report) {
  auto clean = [](std::string s) {
    for (char& c : s)
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
  };
  std::string out;
  if (!report.catalogProblems.empty()) {
    out += "catalog\tdamaged";
    for (const std::string& p : report.catalogProblems) out += "\t" + clean(p);
    out += "\n";
  }
  for (const TableReport& t : report.tables) {
    out += clean(t.name) + "\tread\t" + std::to_string(t.read) + "\twritten\t" +
           std::to_string(t.written) + "\tlost\t" +
           (t.lost < 0 ? std::string("unknown") : std::to_string(t.lost));
    for (const std::string& n : t.notes) out += "\t" + clean(n);
    out += "\n";
  }
  out += "stored queries\tread\t" + std::to_string(report.queriesRead) +
         "\tkept\t" + std::to_string(report.queriesKept);
  for (const std::string& n : report.queryNotes) out += "\t" + clean(n);
  out += "\n";
  return out;
}

}  // namespace glf::jet
