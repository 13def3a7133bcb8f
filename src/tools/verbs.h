// The verbs of the engine's command-line tool `glfdb`: one table
// (verb_table.cpp) names each verb with its usage line and function (each in
// a file of this folder, declared in verb_list.h); main() dispatches on the
// first argument.
//
// Exit codes: 0 success, 1 failure (the glf::Error's description on
// stderr), 2 usage error (the usage on stderr).
#pragma once

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/value.h"

namespace glf::tools {

// Raised by a verb whose arguments do not fit its usage (exit code 2).
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

// A verb gets the arguments after its name and writes its result to `out`.
// It returns the exit code (0, or 1 for a failure it has reported itself on
// `err`) and raises glf::Error (exit 1) or UsageError (exit 2).
using VerbFunction = std::function<int(const std::vector<std::string>& args,
                                       std::ostream& out, std::ostream& err)>;

struct Verb {
  std::string name;
  std::string usage;  // the arguments, e.g. "PATH [--format 16|32]"
  VerbFunction run;
};

// Every verb, sorted by name: the table of verb_table.cpp.
const std::vector<Verb>& VerbTable();
std::vector<Verb> Verbs();

// Runs the tool on a full argument list (args[0] is the verb) and returns the
// exit code. "help" (or "--help") lists the verbs on `out`.
int RunTool(const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err);

// Raises UsageError unless `args` has between `min` and `max` entries.
void RequireArgs(const std::vector<std::string>& args, std::size_t min,
                 std::size_t max);

// Output helpers shared by the verbs.
// Text with tab, newline and carriage return written as \t, \n, \r.
std::string EscapeText(const std::string& text);
// A value as one output field, in the exact text that reads back as the
// same value (engine/value_text.h): Null as \N, text with \\, \t, \r, \n
// and \xHH for bytes that are not UTF-8, numbers in their shortest exact
// form, dates "yyyy-mm-dd hh:nn:ss", Booleans True/False, binary data as 0x
// followed by hexadecimal digits.
std::string FormatValue(const engine::Value& value);

}  // namespace glf::tools
