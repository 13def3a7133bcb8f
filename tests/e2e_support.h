// For end-to-end tests: running glfdbm-cli and glfdb as a shop's user or the
// main application starts them (no shell), sample shops made by
// "glfdb sample", and waiting for what a detached program leaves behind.
// The test program defines GLF_CLI_PATH and GLFDB_PATH.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace glf::e2e {

using Result = glf::testing::RunResult;

// Runs `program` with `args` (no shell, stdin from /dev/null, this process's
// environment) and collects what it prints.
inline Result Run(const std::string& program,
                  const std::vector<std::string>& args) {
  return glf::testing::RunProgram(program, args);
}

inline Result RunCli(const std::vector<std::string>& args) {
  return Run(GLF_CLI_PATH, args);
}

inline Result RunGlfdb(const std::vector<std::string>& args) {
  return Run(GLFDB_PATH, args);
}

// A sample shop in `folder` ("glfdb sample"), with `damage` (may be "").
inline void MakeSample(const std::string& folder, const std::string& damage) {
  std::vector<std::string> args = {"sample", folder,   "--customers",
                                   "60",     "--seed", "7"};
  if (!damage.empty()) {
    args.push_back("--damage");
    args.push_back(damage);
  }
  const Result r = RunGlfdb(args);
  ASSERT_EQ(r.status, 0) << r.output;
}

// The bytes of a file; "" when it cannot be read.
inline std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits (up to a generous limit, so a slow machine never fails it) until the
// file at `path` holds `text`.
inline bool WaitForText(const std::string& path, const std::string& text) {
  for (int i = 0; i < 1200; ++i) {
    if (Bytes(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace glf::e2e
