// glfdbm-sample: builds a sample shop data folder, with the arguments of
// `glfdb sample` (see sample.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/sample/sample.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "help") {
    std::cout << "usage: glfdbm-sample " << glf::sample::kSampleUsage << "\n";
    return args.empty() ? 2 : 0;
  }
  return glf::sample::RunSampleCommand(args, std::cout, std::cerr);
}
