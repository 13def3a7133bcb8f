// Importing a genuine Jet file into the product's current structure of one
// kind of database (gearloft, mgmtdata, shopdata, w_orders): the file is
// imported as it is into a scratch file first (import.h), then the record
// copier of the conversions carries its rows into a copy of the 32-bit
// template of that kind, by table and field name, with the same rules,
// counts and loss report as a conversion.
#pragma once

#include <string>

#include "convert/record_copier.h"
#include "jet/import.h"
#include "schema/schema.h"

namespace glf::convert {

struct KindImportReport {
  jet::ImportReport import;  // genuine file -> scratch file
  CopyReport copy;           // scratch file -> the template's structure
  // Every row of the genuine file reached the new file (values the new
  // structure cannot hold are information, as in a conversion).
  bool Complete() const { return import.Complete() && !copy.Failed(); }
};

// Writes `dst` (nothing may exist under the name) from the template of
// `kind`: the file `templatePath`, or when that is empty the shipped
// template made from the schema. The template's sample rows are deleted
// before the rows of `src` are copied in. Everything is built under a
// private name beside `dst` (new_file.h) and only the finished file appears
// as `dst`; on a failure that raises nothing is left. Raises glf::Error as
// ImportJetFile does, and when the template cannot be copied or emptied.
// The import reports its progress through `options.rows`; the copy through
// the callback `copyProgress` gives when it starts (when given).
KindImportReport ImportJetFileAs(
    const std::string& src, const std::string& dst, schema::Kind kind,
    const std::string& templatePath = "",
    const jet::ImportOptions& options = {},
    const std::function<platform::ProgressFn()>& copyProgress = {});

}  // namespace glf::convert
