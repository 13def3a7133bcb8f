/*
 * Runs the tool's command line by looking up the first argument in VerbTable and handing the
 * remaining arguments to that verb. It turns every outcome into an exit code: usage text on `err`
 * with 2 for no or unknown verb, 2 plus the verb's usage line for UsageError, 1 with a message for
 * other exceptions. It also holds the text helpers the verbs share.
 */
#include "tools/verbs.h"

#include <algorithm>
#include <ostream>

#include "engine/value_text.h"
#include "platform/error.h"

namespace glf::tools {

namespace {

void PrintUsage(std::ostream& os) {
  os << "usage: glfdb VERB ARGUMENTS...\n";
  for (const Verb& v : Verbs())
    os << "  glfdb " << v.name << ' ' << v.usage << '\n';
}

}  // namespace

// Returns a copy of the table, so callers may keep or change it freely.
std::vector<Verb> Verbs() { return VerbTable(); }

void RequireArgs(const std::vector<std::string>& args, std::size_t min,
                 std::size_t max) {
  if (args.size() < min) throw UsageError("too few arguments");
  if (args.size() > max) throw UsageError("too many arguments");
}

int RunTool(const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
  if (args.empty()) {
    PrintUsage(err);
    return 2;
  }
  // Checked before the table lookup, so these words print the usage on `out` with status 0.
  if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    PrintUsage(out);
    return 0;
  }
  const std::vector<Verb>& verbs = VerbTable();
  auto found = std::find_if(verbs.begin(), verbs.end(),
                            [&](const Verb& v) { return v.name == args[0]; });
  if (found == verbs.end()) {
    err << "glfdb: unknown verb '" << args[0] << "'\n";
    PrintUsage(err);
    return 2;
  }
  const Verb& verb = *found;
  try {
    // args is non-empty here, so begin()+1 is valid; {"dump","x"} passes {"x"}.
    return verb.run(std::vector<std::string>(args.begin() + 1, args.end()), out,
                    err);
  } catch (const UsageError& e) {
    err << "glfdb " << verb.name << ": " << e.what() << "\n"
        << "usage: glfdb " << verb.name << ' ' << verb.usage << '\n';
    return 2;
  } catch (const Error& e) {
    err << e.Description() << '\n';
    return 1;
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
}

// Only tab, newline and carriage return change; a backslash passes through unchanged, so "a\\tb"
// and "a<tab>b" both print as a\tb.
std::string EscapeText(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string FormatValue(const engine::Value& value) {
  return engine::ExactText(value);
}

}  // namespace glf::tools
