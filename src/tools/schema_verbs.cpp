// The verbs "build" and "templates": the schema's commands
// (schema/schema_commands.h) with their arguments read from the command
// line.
#include "schema/schema_commands.h"
#include "tools/verb_list.h"
#include "tools/verbs.h"

namespace glf::tools {

int BuildVerb(const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err) {
  if (args.size() != 2) throw UsageError("KIND and PATH are needed");
  schema::Kind kind;
  if (!schema::ParseKind(args[0], &kind))
    throw UsageError("KIND is gearloft, mgmtdata, shopdata or w_orders");
  return schema::BuildCommand(kind, args[1], out, err);
}

int TemplatesVerb(const std::vector<std::string>& args, std::ostream& out,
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
  if (words.size() != 1) throw UsageError("DIR is needed");
  return schema::TemplatesCommand(words[0], force, out);
}

}  // namespace glf::tools
