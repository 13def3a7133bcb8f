// glfdb registry: the settings table from outside, for support staff.
//   registry get DB NAME        prints the value this workstation reads
//   registry put DB NAME VALUE  stores it as this workstation would
// DB is the customer database (the utility uses "gearloft.mdb" in its
// working folder). The location code comes from GLFDBM_LOCCODE or the host
// name (help/location_code.h); a refused GLFDBM_LOCCODE is said on stderr.
// A database or table that cannot be read or written is an error here
// (exit 1), though the utility itself passes over it in silence.
#include <ostream>

#include "engine/engine.h"
#include "help/location_code.h"
#include "help/settings_table.h"
#include "platform/error.h"
#include "tools/verb_list.h"
#include "tools/verbs.h"

namespace glf::tools {

int RegistryVerb(const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err) {
  if (args.empty() || (args[0] != "get" && args[0] != "put"))
    throw UsageError("registry needs get or put");
  const bool put = args[0] == "put";
  RequireArgs(args, put ? 4 : 3, put ? 4 : 3);

  const help::LocationCode code = help::GetLocationCode("");
  for (const std::string& refusal : code.refusals) err << refusal << '\n';
  engine::DBEngine engine;
  const help::SettingsTable table(engine, args[1], code.code);
  std::string error;
  if (put) {
    if (!table.PutRegistryData(args[2], args[3], &error))
      throw glf::Error("Nothing was stored: " + error);
    return 0;
  }
  const std::string value = table.GetRegistryData(args[2], &error);
  if (!error.empty()) throw glf::Error(error);
  out << EscapeText(value) << '\n';
  return 0;
}

}  // namespace glf::tools
