// The schema commands of the engine's command-line tool glfdb:
//   glfdb build KIND PATH    builds the 16-bit database KIND (gearloft,
//                            mgmtdata, shopdata, w_orders) at PATH, with
//                            PATH's folder as the data folder, and prints
//                            TableNames one entry a line (entry 0 included,
//                            as an empty line);
//   glfdb templates DIR [--force]
//                            writes the four 32-bit templates into DIR and
//                            prints each file's path; when one of them
//                            exists already, raises "Database '<path>'
//                            already exists; --force replaces the
//                            templates." and writes none, unless --force.
// Each returns the exit code (0; 1 when the builder could not create the
// database, its message on `err`), raises glf::Error on an engine or file
// failure and tools::UsageError on arguments that do not fit.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace glf::schema {

int BuildCommand(const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err);
int TemplatesCommand(const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err);

}  // namespace glf::schema
