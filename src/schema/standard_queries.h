// The standard stored queries of each kind of database, in the order they
// are created. The repair puts missing ones back after every repair; the
// sample shops are made with them.
#pragma once

#include <string>
#include <vector>

namespace glf::schema {

struct StandardQuery {
  const char* name;
  const char* sql;
};

// The standard queries of a database kind, named by its file name in any
// case ("gearloft.mdb", "SHOPDATA.MDB", "mgmtdata.mdb", "w_orders.mdb").
// Any other name has no standard queries: an empty list.
const std::vector<StandardQuery>& StandardQueriesOf(const std::string& kind);

}  // namespace glf::schema
