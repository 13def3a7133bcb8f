// Whether libmdb read a genuine file's catalog whole, for the reader program
// only (this header includes libmdb's). libmdb reads the catalog, the system
// table MSysObjects whose definition is page 2, by walking the pages its map
// names and skipping, with at most a warning, every page that is not one of
// its data pages; a damaged or missing page costs the objects listed there
// and the file still seems to read. The check goes by the structure instead:
// the file a whole number of pages, every page of the catalog's map inside
// the file and a data page owned by page 2, and as many objects read as the
// catalog's definition declares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/libmdb.h"

namespace glf::jet {

// The catalog's problems after mdb_read_catalog(mdb, MDB_ANY) succeeded,
// one text each; empty when it was read whole. `fd` is the file libmdb
// reads, open for reading, and `fileSize` its size: the pages are checked
// from it, so libmdb's page buffers are left as they were.
std::vector<std::string> CheckCatalog(MdbHandle* mdb, int fd,
                                      std::uint64_t fileSize);

}  // namespace glf::jet
