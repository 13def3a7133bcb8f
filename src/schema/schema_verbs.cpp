// Registers the schema commands (schema_commands.h) with glfdb.
#include "schema/schema_commands.h"
#include "tools/verbs.h"

namespace glf::schema {
namespace {

const tools::VerbRegistration kBuild("build",
                                     "gearloft|mgmtdata|shopdata|w_orders PATH",
                                     BuildCommand);
const tools::VerbRegistration kTemplates("templates", "DIR [--force]",
                                         TemplatesCommand);

}  // namespace
}  // namespace glf::schema
