/*
 * Runs the schema's two commands on top of the builder and the template writer. BuildCommand hands
 * BuildDatabase a fresh engine, the target's folder and a reporter that prints each message to
 * `err` and marks the run failed, then lists the table names it gathered. TemplatesCommand puts
 * the folder into one form, refuses existing files unless forced, and writes the four templates
 * with one shared engine.
 */
#include "schema/schema_commands.h"

#include <ostream>

#include "engine/engine.h"
#include "platform/error_numbers.h"
#include "platform/files.h"
#include "schema/builder.h"
#include "schema/templates.h"

namespace glf::schema {

int BuildCommand(Kind kind, const std::string& path, std::ostream& out,
                 std::ostream& err) {
  engine::DBEngine engine;
  std::vector<std::string> tableNames;
  bool failed = false;
  // Builder messages come through this callback instead of being raised, so the names gathered so
  // far are still printed and the result becomes 1.
  BuildContext ctx{engine, platform::FolderOf(path), tableNames,
                   [&](const std::string& message) {
                     err << message << '\n';
                     failed = true;
                   }};
  BuildDatabase(kind, ctx, path);
  for (const std::string& name : tableNames) out << name << '\n';
  return failed ? 1 : 0;
}

int TemplatesCommand(const std::string& folderName, bool force,
                     std::ostream& out) {
  std::string folder = folderName;
  // An empty name means the current folder, and a missing slash is added, so "out" becomes "out/"
  // before each file name is appended.
  if (folder.empty()) folder = "./";
  if (folder.back() != '/') folder += '/';
  // Like every creating verb, never over an existing file unless told to:
  // checked for all four before the first is written.
  if (!force) {
    for (Kind kind : kAllKinds) {
      const std::string path = folder + TemplateFileName(kind);
      if (platform::StatusOf(platform::PosixFileSystem(), path).exists()) {
        throw glf::Error("Database '" + path +
                             "' already exists; --force replaces the "
                             "templates.",
                         kErrDatabaseExists);
      }
    }
  }
  engine::DBEngine engine;
  for (Kind kind : kAllKinds) {
    const std::string path = folder + TemplateFileName(kind);
    WriteTemplate(engine, kind, path);
    out << path << '\n';
  }
  return 0;
}

}  // namespace glf::schema
