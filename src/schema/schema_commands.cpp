#include "schema/schema_commands.h"

#include <ostream>

#include "engine/engine.h"
#include "platform/files.h"
#include "schema/builder.h"
#include "schema/templates.h"
#include "tools/verbs.h"

namespace glf::schema {

int BuildCommand(const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err) {
  if (args.size() != 2) throw tools::UsageError("KIND and PATH are needed");
  Kind kind;
  if (!ParseKind(args[0], &kind)) {
    throw tools::UsageError("KIND is gearloft, mgmtdata, shopdata or w_orders");
  }
  engine::DBEngine engine;
  std::vector<std::string> tableNames;
  bool failed = false;
  BuildContext ctx{engine, platform::FolderOf(args[1]), tableNames,
                   [&](const std::string& message) {
                     err << message << '\n';
                     failed = true;
                   }};
  BuildDatabase(kind, ctx, args[1]);
  for (const std::string& name : tableNames) out << name << '\n';
  return failed ? 1 : 0;
}

int TemplatesCommand(const std::vector<std::string>& args, std::ostream& out,
                     std::ostream&) {
  std::vector<std::string> words;
  bool force = false;
  for (const std::string& a : args) {
    if (a == "--force") {
      force = true;
    } else {
      words.push_back(a);
    }
  }
  if (words.size() != 1) throw tools::UsageError("DIR is needed");
  std::string folder = words[0];
  if (folder.empty()) folder = "./";
  if (folder.back() != '/') folder += '/';
  // Like every creating verb, never over an existing file unless told to:
  // checked for all four before the first is written.
  if (!force) {
    for (Kind kind : kAllKinds) {
      const std::string path = folder + TemplateFileName(kind);
      if (platform::FileExists(path)) {
        throw glf::Error("Database '" + path +
                             "' already exists; --force replaces the "
                             "templates.",
                         3204);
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
