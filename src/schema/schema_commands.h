// The schema's commands, as plain calls (the tool glfdb offers them as its
// verbs "build" and "templates"; its argument parsing lives there):
//   BuildCommand      builds the 16-bit database `kind` at `path`, with
//                     `path`'s folder as the data folder, and writes
//                     its tables to `out` one a line, in the order built;
//                     returns 0, or 1 when the
//                     builder could not create the database (its message on
//                     `err`).
//   TemplatesCommand  writes the four 32-bit templates into `folder` and
//                     writes each file's path to `out`; returns 0. When one
//                     of them exists already, raises "Database '<path>'
//                     already exists; --force replaces the templates." and
//                     writes none, unless `force`.
// Both raise glf::Error on an engine or file failure.
#pragma once

#include <iosfwd>
#include <string>

#include "schema/schema.h"

namespace glf::schema {

int BuildCommand(Kind kind, const std::string& path, std::ostream& out,
                 std::ostream& err);
int TemplatesCommand(const std::string& folder, bool force, std::ostream& out);

}  // namespace glf::schema
