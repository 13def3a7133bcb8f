// The sample shop generator: `glfdb sample DIR [options]` (and the program
// glfdbm-sample with the same arguments) makes DIR a complete shop data
// folder:
//   gearloft.mdb, mgmtdata.mdb, shopdata.mdb, w_orders.mdb  the four
//       databases in the chosen format (32-bit: the templates' newer
//       structure with the Ver markers, or with --structure old the schema
//       builder's structure; 16-bit: the schema builder's structure), every
//       table filled with consistent rows, and the standard stored queries
//       of each;
//   two archives "Arch2020.arc", "Arch2021.arc" (work-orders structure, the
//   orders of the two years before the current books);
//   the four templates Gearloft.db, MgmtData.db, ShopData.db, W_Orders.db;
//   Version.dat ("1111" or "0000") and Gearloft.ini (DATAVERSION=4.10);
//   ChkData.exe, Gearloft.exe and the help installer WinHelp70.exe, and the
//   help viewer winhelp.exe in the folder "Help/": shell scripts that append
//   a line "<name> TAB <arguments> TAB <yyyy-mm-dd hh:mm:ss>" to
//   programs.log in their own folder;
//   quarlend.loc, the location file, naming the help folder by its full
//   path under GLFHLP.
// Damage (--damage) is applied afterwards, see damage.h.
//
// Output is a function of the options alone: equal options (including an
// equal --today, which only the history damage uses) give byte-identical
// files. The shop's own dates lie before a fixed reference day, 06/28/2024.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "tools/sample/writer.h"

namespace glf::sample {

// The folder of the help viewer in a sample shop.
inline constexpr const char* kHelpFolder = "Help/";

// The largest --customers: every vehicle identifier ("A" + six digits) must
// fit its seven characters.
constexpr int kMaxCustomers = 500000;

struct SampleOptions {
  std::string folder;    // ends in '/'
  bool format32 = true;  // --format 32 (default) or 16
  // --structure old: a 32-bit shop of the structure before the structure
  // updates (the builder's tables: no "Ver" or "Registry" table, 6-digit
  // mileage, 1-character sources), so both update buttons show. A 16-bit
  // shop always has that structure.
  bool oldStructure = false;
  // The newer structure (the templates'): 32-bit and not --structure old.
  bool NewStructure() const { return format32 && !oldStructure; }
  int customers = 200;               // --customers N, 1 to kMaxCustomers
  std::uint64_t seed = 1;            // --seed S
  std::vector<std::string> damage;   // --damage W,...  (words as given)
  int today = 0;                     // --today yyyy-mm-dd as a day serial
  WriteMode mode = WriteMode::Bulk;  // --writer engine|bulk
};

// The usage text of the options (after the verb).
extern const char* const kSampleUsage;

// Parses the arguments after the verb. `today` is the default for --today
// (the current date's serial). Raises glf::tools::UsageError-compatible
// std::invalid_argument with a message on a bad argument.
SampleOptions ParseSampleArgs(const std::vector<std::string>& args, int today);

// The standard stored queries of a database, by its file name in any case
// ("gearloft.mdb" ...; any other name, archives included, gets the
// work-orders set), in creation order.
std::vector<std::pair<std::string, std::string>> StandardQueries(
    const std::string& fileName);

// Builds the shop folder. The folder is created when missing and must not
// hold any file yet (raises glf::Error otherwise, touching nothing). Raises
// glf::Error on any failure; what was written by then stays. Writes a line
// per step to `log` when it is given.
void BuildSample(engine::DBEngine& engine, const SampleOptions& options,
                 std::ostream* log = nullptr);

// Runs the command: parses `args`, builds the sample, reports to `out`.
// Returns 0, 1 (failure reported on `err`) or 2 (usage error).
int RunSampleCommand(const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err);

}  // namespace glf::sample
