// For end-to-end tests that start several runs on one shop (with
// e2e_support.h): glfdbm-cli started in the background, copies of a shop,
// and what a test compares before and after: every row of every database.
// The test program defines GLF_CLI_PATH.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/test_folder.h"

namespace glf::e2e {

// glfdbm-cli started in the background, `delayMs` milliseconds after the
// call, its output collected in a file of `scratch` (a folder of its own,
// never the data folder). A run not waited for is killed with the object.
class CliRun {
 public:
  CliRun(const std::vector<std::string>& args, int delayMs,
         const std::string& scratch);
  ~CliRun();
  CliRun(const CliRun&) = delete;
  CliRun& operator=(const CliRun&) = delete;
  // Waits for the run's end: its exit status and what it printed.
  Result Wait();

 private:
  pid_t pid_ = -1;
  std::string outputPath_;
};

// Copies every normal file of `from` into `to` (both ending in '/'),
// keeping the permission bits (the shop's programs stay executable).
void CopyFolder(const std::string& from, const std::string& to);

// Every row of every user table of the database at `path`, one text per
// row ("Table|value|value..." as the query output shows values), sorted;
// empty when it cannot be opened.
std::vector<std::string> RowTexts(const std::string& path);

// RowTexts of the four databases of a shop folder, by file name.
std::map<std::string, std::vector<std::string>> Fingerprint(
    const std::string& folder);

}  // namespace glf::e2e
