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
  if (args.size() != 1) throw tools::UsageError("DIR is needed");
  std::string folder = args[0];
  if (folder.empty()) folder = "./";
  if (folder.back() != '/') folder += '/';
  engine::DBEngine engine;
  for (Kind kind : kAllKinds) {
    const std::string path = folder + TemplateFileName(kind);
    WriteTemplate(engine, kind, path);
    out << path << '\n';
  }
  return 0;
}

}  // namespace glf::schema
