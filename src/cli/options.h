// The console front end's command line:
//   glfdbm-cli [--data DIR] [--yes | --no] [--no-pause] [--press-f1]
//              [--progress]
//              [--repair NAME | --reset-queries NAME |
//               --convert 32|16|archives|jet
//               | --update mileage|sources] [WORD ...]
//   glfdbm-cli --preview [--data DIR] (MASK | --repair NAME)
// The WORDs joined by single blanks are the utility's own command line;
// with --preview the first WORD is the repair mask and the others (/X ...)
// change nothing.
#pragma once

#include <string>
#include <vector>

#include "shell/ui.h"

namespace glf::cli {

enum class Answer { Ask, Yes, No };

struct Options {
  std::string dataFolder;  // empty: the executable's folder rules apply
  Answer answer = Answer::Ask;
  bool noPause = false;
  bool pressF1 = false;  // --press-f1: F1 once after start-up
  // --progress: progress lines on the error stream even when it is not a
  // terminal.
  bool progress = false;
  std::string repairName;  // --repair NAME
  std::string resetName;   // --reset-queries NAME
  std::string convert;     // --convert 32|16|archives|jet
  std::string update;      // --update mileage|sources
  bool preview = false;    // --preview: what a repair would change
  std::string commandLine;
  bool help = false;
};

// Parses argv[1..]. Returns false with a message in *error on a usage error
// (unknown option, missing or unknown value, --yes with --no, more than one
// of --repair, --reset-queries, --convert, --update; --preview with any of
// the last three or --press-f1, or without a mask or --repair). "--" ends
// the options;
// a word that does not start with "--" is a WORD (so "/SQ" and "TEST" are
// words).
bool ParseOptions(const std::vector<std::string>& args, Options* options,
                  std::string* error);

// The usage text.
const char* UsageText();

// The option button a database name selects: the four databases by file
// name in any case, optOther for every other name.
shell::ControlId OptionForName(const std::string& name);

}  // namespace glf::cli
