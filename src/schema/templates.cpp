// Writes a 32-bit template database:
//   1. delete an existing file at the path;
//   2. create a 32-bit database with the General locale;
//   3. append every table of the template structure, in order;
//   4. add each table's sample rows through an updatable record set;
//   5. close the database (also when a step raises).
#include "schema/templates.h"

#include <charconv>
#include <memory>

#include "base/civil_date.h"
#include "base/numbers.h"
#include "platform/error.h"
#include "platform/files.h"
#include "schema/null_field_sets.h"
#include "schema/samples_data.h"

namespace glf::schema {
namespace {

using engine::FieldType;
using engine::Value;

constexpr const char* kLocale = ";LANGID=0x0409;CP=1252;COUNTRY=0";

// Splits on every '|' and keeps empty cells: "a||b" gives a, empty, b; "" gives one empty cell; a
// trailing '|' adds an empty last cell. When no bar is left, substr from start with npos takes the
// rest.
std::vector<std::string> SplitCells(const std::string& text) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    cells.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) return cells;
    start = bar + 1;
  }
}

// Reads exactly `len` characters as an int. It fails when the window runs past the end or
// from_chars stops early, so "3/" is refused while "03" gives 3.
bool ReadInt(const std::string& s, std::size_t pos, std::size_t len, int* out) {
  if (pos + len > s.size()) return false;
  auto [p, ec] = std::from_chars(s.data() + pos, s.data() + pos + len, *out);
  return ec == std::errc() && p == s.data() + pos + len;
}

// "hh:nn" at `pos` as a fraction of a day.
bool ReadTime(const std::string& s, std::size_t pos, double* fraction) {
  // The time must be the last five characters. Worked: "14:30" gives (14 * 60 + 30) / 1440 = 870 /
  // 1440, about 0.604.
  int h = 0, n = 0;
  if (s.size() != pos + 5 || s[pos + 2] != ':' || !ReadInt(s, pos, 2, &h) ||
      !ReadInt(s, pos + 3, 2, &n) || h > 23 || n > 59) {
    return false;
  }
  *fraction = (h * 60 + n) / 1440.0;
  return true;
}

// "mm/dd/yyyy", "mm/dd/yyyy hh:nn" or "hh:nn" as a date serial.
bool ReadDate(const std::string& s, double* serial) {
  // A bare five-character time keeps day zero, so "12:00" yields the serial 0.5.
  if (s.size() == 5) return ReadTime(s, 0, serial);
  int m = 0, d = 0, y = 0;
  if (s.size() < 10 || s[2] != '/' || s[5] != '/' || !ReadInt(s, 0, 2, &m) ||
      !ReadInt(s, 3, 2, &d) || !ReadInt(s, 6, 4, &y) || m < 1 || m > 12 ||
      d < 1 || d > 31) {
    return false;
  }
  double time = 0;
  // Anything after the date must be one space and a full time, so only date strings of length 10
  // or 16 pass. The serial counts days from 12/30/1899: 12/31/1899 gives 1, and "03/05/2024 14:30"
  // adds 0.604 to its day count.
  if (s.size() > 10 && (s[10] != ' ' || !ReadTime(s, 11, &time))) return false;
  *serial = static_cast<double>(base::DaysFromCivil(y, m, d) -
                                base::DaysFromCivil(1899, 12, 30)) +
            time;
  return true;
}

// Text and Memo take the cell verbatim, so an empty cell becomes zero-length text whatever the
// field's zero-length rule. Only non-text fields turn an empty cell into Null. `label`
// (Table.Field) names the cell in the error.
Value CellValue(const Field& field, const std::string& cell,
                const std::string& label) {
  const auto bad = [&] {
    return Error("Sample value '" + cell + "' does not suit " + label + ".");
  };
  switch (field.Type) {
    case FieldType::Text:
    case FieldType::Memo:
      return Value(cell);
    default:
      break;
  }
  if (cell.empty()) return Value::Null();
  switch (field.Type) {
    case FieldType::Boolean:
      if (cell == "Yes" || cell == "True") return Value(true);
      if (cell == "No" || cell == "False") return Value(false);
      throw bad();
    case FieldType::Byte:
    case FieldType::Integer:
    // The whole cell is read as a long long; a leading '+', spaces or a decimal point leave
    // characters unread and raise.
    case FieldType::Long: {
      long long v = 0;
      auto [p, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
      if (ec != std::errc() || p != cell.data() + cell.size()) throw bad();
      return Value(v);
    }
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Currency: {
      double v = 0;
      if (!base::ParseDecimal(cell, &v)) throw bad();
      return field.Type == FieldType::Currency ? Value::FromCurrency(v)
                                               : Value(v);
    }
    case FieldType::DateTime: {
      double serial = 0;
      if (!ReadDate(cell, &serial)) throw bad();
      return Value::Date(serial);
    }
    // Field types not handled above have no sample form and always raise.
    default:
      throw bad();
  }
}

}  // namespace

const std::vector<SampleTable>& SamplesOf(Kind kind) {
  switch (kind) {
    case Kind::Gearloft:
      return detail::GearloftSamples();
    case Kind::MgmtData:
      return detail::MgmtDataSamples();
    case Kind::ShopData:
      return detail::ShopDataSamples();
    case Kind::WOrders:
      return detail::WOrdersSamples();
  }
  throw Error("Unknown database kind.");
}

// Starts from each field's DefaultValueOf, so columns that are left out keep their defaults. Each
// named column then overwrites the field of exactly that name, matched case-sensitively; a column
// named twice keeps its last cell. at() throws std::out_of_range for a row past the end. The count
// error numbers rows from 1: the third row "a|1" against three columns reports row 3 with 2 values
// for 3 fields.
std::vector<Value> SampleRowValues(const Table& table,
                                   const SampleTable& samples,
                                   std::size_t row) {
  std::vector<Value> values;
  for (const Field& f : table.Fields)
    values.push_back(engine::DefaultValueOf(
        f.Type, f.ZeroLengthText == ZeroLength::Allowed));

  const std::vector<std::string> columns = SplitCells(samples.Columns);
  const std::vector<std::string> cells = SplitCells(samples.Rows.at(row));
  if (cells.size() != columns.size()) {
    throw Error("Sample row " + std::to_string(row + 1) + " of " + table.Name +
                " has " + std::to_string(cells.size()) + " values for " +
                std::to_string(columns.size()) + " fields.");
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::size_t i = 0;
    while (i < table.Fields.size() && table.Fields[i].Name != columns[c]) ++i;
    if (i == table.Fields.size()) {
      throw Error("Table " + table.Name + " has no field " + columns[c] + ".");
    }
    values[i] =
        CellValue(table.Fields[i], cells[c], table.Name + "." + columns[c]);
  }
  return values;
}

// ScopedDatabase closes the database if any later step throws; closer.Close() closes it on
// success.
void WriteTemplate(engine::DBEngine& engine, Kind kind,
                   const std::string& path) {
  const Schema& schema = SchemaOf(kind, Structure::Jet32Template);
  const std::vector<SampleTable>& samples = SamplesOf(kind);

  // 1.
  platform::FileSystem& fs = engine.fileSystem();
  if (platform::FileExists(fs, path)) platform::DeleteFile(fs, path);
  // 2.
  std::shared_ptr<engine::Database> db =
      engine.CreateDatabase(path, kLocale, engine::kFormatOption32);
  if (!db) throw Error("Could not create database");
  engine::ScopedDatabase closer(db);

  for (const Table& table : schema.Tables) {
    // 3.
    db->AppendTableDef(ToTableDef(table));
    // 4.
    const SampleTable* rows = nullptr;
    // The loop does not stop at the first match, so if two SampleTables name one table, the last
    // supplies the rows. A table with none stays empty.
    for (const SampleTable& s : samples) {
      if (table.Name == s.Table) rows = &s;
    }
    if (!rows) continue;
    std::unique_ptr<engine::Recordset> rs = db->OpenRecordset(table.Name);
    for (std::size_t r = 0; r < rows->Rows.size(); ++r) {
      const std::vector<Value> values = SampleRowValues(table, *rows, r);
      rs->AddNew();
      // Every field is set by name in table order, defaults included, before Update commits the
      // row.
      for (std::size_t i = 0; i < values.size(); ++i) {
        rs->Set(table.Fields[i].Name, values[i]);
      }
      rs->Update();
    }
    rs->Close();
  }
  // The engine's indexes of the empty values of the fields the null-field
  // correction visits (storage, not structure: a database copied from the
  // template never pays a scan to make them).
  KeepEmptiesIndexes(*db, kind);
  // 5.
  closer.Close();
}

// Plain concatenation: a folder without its trailing '/' glues the name on, so "out" gives
// "outGearloft.db".
void WriteTemplates(engine::DBEngine& engine, const std::string& folder) {
  for (Kind kind : kAllKinds) {
    WriteTemplate(engine, kind, folder + TemplateFileName(kind));
  }
}

}  // namespace glf::schema
