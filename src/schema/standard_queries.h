// The standard stored queries of each kind of database, in the order they
// are created. The repair puts missing ones back after every repair; the
// sample shops are made with them.
#pragma once

#include <string>
#include <vector>

#include "schema/databases.h"

namespace glf::schema {

struct StandardQuery {
  const char* name;
  const char* sql;
};

// The standard queries of one of the four databases.
const std::vector<StandardQuery>& StandardQueriesOf(Kind kind);
// The standard queries of the database whose file name `file` is, in any
// case ("gearloft.mdb", "SHOPDATA.MDB"). Any other name has no standard
// queries: an empty list.
const std::vector<StandardQuery>& StandardQueriesOf(const std::string& file);

}  // namespace glf::schema
