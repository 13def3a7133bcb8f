/*
 * Joins field names into one comma-separated list for the correction routines.
 */
#include "corrections/common.h"

#include "platform/names.h"

namespace glf::corrections::detail {

std::string FieldList(std::vector<std::string> fields,
                      const std::vector<std::string>& more) {
  for (const std::string& m : more) {
    bool present = false;
    for (const std::string& f : fields)
      present = present || platform::NamesEqual(f, m);
    // The check runs against `fields`, appended names included, so repeats in `more` are added
    // once. For example, {"a","B"} with {"b","c"} gives "a, B, [c]".
    if (!present) fields.push_back("[" + m + "]");
  }
  std::string list;
  for (const std::string& f : fields) list += (list.empty() ? "" : ", ") + f;
  return list;
}

}  // namespace glf::corrections::detail
