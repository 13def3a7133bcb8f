// glfdb: the engine's command-line tool. Dispatches to the registered verbs
// (see verbs.h); "glfdb help" lists them.
#include <iostream>
#include <string>
#include <vector>

#include "tools/verbs.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = glf::tools::RunTool(args, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
