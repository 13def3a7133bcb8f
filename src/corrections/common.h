// Small helpers the correction routines share (not for other areas).
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"
#include "shell/main_form.h"

namespace glf::corrections::detail {

// The path of a database the routines name: a name with a leading '/' as it
// stands, any other name in the working folder.
inline std::string DbPath(const shell::MainForm& form,
                          const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return form.WorkPath(name);
}

// "a, b, [c]": `fields`, then each of `more` not among them (any case), in
// brackets.
std::string FieldList(std::vector<std::string> fields,
                      const std::vector<std::string>& more);

}  // namespace glf::corrections::detail
