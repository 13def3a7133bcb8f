// The workstation's location code: the four characters that mark this
// workstation's own rows in the settings table. Taken from the first source
// that gives a usable code:
//   1. "/LC" on the command line (any case) followed directly by the code,
//      up to the next blank ("1111 /LCFR02");
//   2. the environment variable GLFDBM_LOCCODE (unless empty);
//   3. the machine's host name, turned into four characters (letters and
//      digits) by a fixed hash of its lower-cased text: the same on every
//      run of the same workstation.
// A code given by 1 or 2 is refused, with a message, unless it is four
// printable characters without blanks and not "ALL*" in any case (the mark
// of the rows for all workstations).
#pragma once

#include <string>
#include <vector>

namespace glf::help {

inline constexpr const char* kLocationCodeVariable = "GLFDBM_LOCCODE";
inline constexpr const char* kAllWorkstations = "ALL*";

struct LocationCode {
  std::string code;                   // always four characters
  std::vector<std::string> refusals;  // one message per refused code
};

// The rule above on given inputs: `environment` is the variable's value
// (nullptr when it is not set). Pure; for tests and for GetLocationCode.
LocationCode LocationCodeFrom(const std::string& commandLine,
                              const char* environment,
                              const std::string& hostName);

// The rule above on this process: its command line copy, its environment
// and the machine's host name. The caller keeps the result for the run.
LocationCode GetLocationCode(const std::string& commandLine);

}  // namespace glf::help
