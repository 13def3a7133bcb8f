// Small helpers the correction routines share (not for other areas).
#pragma once

#include <cstddef>
#include <memory>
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

// A database opened by a routine, closed when the routine leaves (errors
// of the close are dropped: the routine has nothing left to do with it).
class OpenDb {
 public:
  OpenDb(shell::MainForm& form, const std::string& path)
      : db_(form.engine().OpenDatabase(path)) {}
  ~OpenDb();
  OpenDb(const OpenDb&) = delete;
  OpenDb& operator=(const OpenDb&) = delete;
  engine::Database* operator->() const { return db_.get(); }
  engine::Database& operator*() const { return *db_; }

 private:
  std::shared_ptr<engine::Database> db_;
};

// "a, b, [c]": `fields`, then each of `more` not among them (any case), in
// brackets.
std::string FieldList(std::vector<std::string> fields,
                      const std::vector<std::string>& more);

// `s` without the blanks at both ends.
std::string Trim(const std::string& s);

// Names of tables and fields compared the way the engine compares them
// (platform::NamesEqual: without regard to case, non-ASCII letters too).
bool EqualsNoCase(const std::string& a, const std::string& b);

// The number of characters of a UTF-8 text.
std::size_t CharCount(const std::string& s);

}  // namespace glf::corrections::detail
