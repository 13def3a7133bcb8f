// Reading one row's values through libmdb, for the reader program only
// (this header includes libmdb's). Values are taken from the raw bytes of
// the row as libmdb found them, so numbers, dates and amounts keep every bit;
// texts and memos are converted to UTF-8 by libmdb itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/libmdb.h"
#include "jet/stream.h"

namespace glf::jet {

// The last row mdb_fetch_row returned, cracked again so that null flags are
// known (libmdb's own binding cannot tell Null from a zero-length text).
// Returns false when the row cannot be found again on its page.
bool CrackCurrentRow(MdbTableDef* table, std::vector<MdbField>* fields);

// Appends the value of column `col` to a Row payload: its bits, its UTF-8
// text, or a tag saying why it could not be read (or read only in part).
void AppendValue(MdbHandle* mdb, MdbColumn* col, const MdbField& field,
                 PayloadBuilder* out);

// The value as text (texts and memos, numbers in plain decimal), or "" for
// Null: used to read the catalog's own tables.
std::string ValueText(MdbHandle* mdb, MdbColumn* col, const MdbField& field);

}  // namespace glf::jet
