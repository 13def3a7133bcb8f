// Stored queries of a genuine file, for the reader program only (this header
// includes libmdb's). libmdb reads the catalog tables MSysObjects and
// MSysQueries; the SQL text of a select query on one table is put together
// from the rows of MSysQueries. The text is only ever stored, never run.
#pragma once

#include <cstdint>
#include <functional>

#include "jet/libmdb.h"
#include "jet/stream.h"

namespace glf::jet {

// Calls `send` once for every stored query of the catalog (in catalog
// order) and returns how many there were. A query whose text cannot be put
// together (several tables, an action query, unreadable catalog rows) is
// sent with an empty text and the reason.
std::uint64_t SendQueries(MdbHandle* mdb,
                          const std::function<void(const QueryInfo&)>& send);

}  // namespace glf::jet
