// The shipped 32-bit template databases ("Gearloft.db", "MgmtData.db",
// "ShopData.db", "W_Orders.db"): each is a 32-bit database holding the newer
// structure of its kind (SchemaOf(kind, Structure::Jet32Template)) and a few
// sample rows in every table, which the 32-bit conversion copies and then
// empties before it copies a shop's records in.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/value.h"
#include "schema/schema.h"

namespace glf::schema {

// Sample rows of one table. `Columns` names the fields given, separated by
// '|'; each row gives their values in the same order and form:
//   Text / Memo          as written ("" is a zero-length text);
//   Boolean              "Yes"/"No" (also "True"/"False");
//   Integer / Long       a decimal integer;
//   Single / Double      a decimal number; Currency: a decimal amount;
//   Date/Time            "mm/dd/yyyy", "mm/dd/yyyy hh:nn" or a time "hh:nn";
//   an empty cell of a non-text field is Null.
// Fields a table's samples leave out get: "" (Text allowing zero-length,
// Memo), Null (Text refusing zero-length, Date/Time), 0 (numbers), No
// (Boolean).
struct SampleTable {
  const char* Table;
  const char* Columns;
  std::vector<const char*> Rows;
};

// The sample rows of every table of the template of `kind`, in table order.
const std::vector<SampleTable>& SamplesOf(Kind kind);

// One sample row as field values, in the table's field order, every field
// present (see SampleTable for the defaults). Raises glf::Error when a column
// names no field of `table`, a row has the wrong number of cells, or a cell
// cannot be read as its field's type.
std::vector<engine::Value> SampleRowValues(const Table& table,
                                           const SampleTable& samples,
                                           std::size_t row);

// Writes the template of `kind` at `path`: an existing file there is deleted
// first (raises when it is in use), then a 32-bit database is created with
// the General locale, every table of the template structure is appended in
// order and given its sample rows. Raises glf::Error on any failure; the
// database is closed in every case, a half-written file stays.
void WriteTemplate(engine::DBEngine& engine, Kind kind,
                   const std::string& path);

// Writes the four templates into `folder` (ending in '/') under their
// TemplateFileName names.
void WriteTemplates(engine::DBEngine& engine, const std::string& folder);

}  // namespace glf::schema
