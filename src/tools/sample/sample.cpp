// Building a sample shop folder:
//   1. check the folder (created when missing, must hold no file);
//   2. build the shop model from the seed;
//   3. write the four databases and the two archives, each with its stored
//      queries, in the chosen format;
//   4. write the four templates, Version.dat, Gearloft.ini and the two
//      program stand-ins;
//   5. apply the data damage through the engine, then the file damage.
#include "tools/sample/sample.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <ostream>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"
#include "schema/schema.h"
#include "schema/standard_queries.h"
#include "schema/templates.h"
#include "tools/sample/damage.h"
#include "tools/sample/gen.h"

namespace glf::sample {
namespace {

using QueryList = std::vector<std::pair<std::string, std::string>>;

// Accepts the text only when std::stoll used every character and the value lies in [lo, hi]. A
// parse failure from stoll (no digits, or out of long long range) is caught and turned into used =
// 0, so every rejection gives the same message naming the option and the range.
long long ParseNumber(const std::string& option, const std::string& text,
                      long long lo, long long hi) {
  std::size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // used != text.size() refuses trailing text: for "12x" stoll stops with used = 2 of 3, so the
  // argument is refused instead of being read as 12.
  if (used == 0 || used != text.size() || v < lo || v > hi)
    throw std::invalid_argument(option + " needs a whole number from " +
                                std::to_string(lo) + " to " +
                                std::to_string(hi) + ", not '" + text + "'");
  return v;
}

// The shape is checked here (exactly ten characters, dashes at positions 4 and 7) before
// engine::ParseDateText sees the text, so "03/01/2025" is refused here whatever that parser would
// do with it.
int ParseDay(const std::string& text) {
  double serial = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !engine::ParseDateText(text, &serial))
    throw std::invalid_argument("--today needs a date yyyy-mm-dd, not '" +
                                text + "'");
  // Only the whole-day part of the serial is kept.
  return static_cast<int>(serial);
}

// Splits on commas and drops empty pieces: "a,,b," gives {"a", "b"} and "" gives nothing. On the
// last piece comma is npos, so comma - start wraps to a huge count and substr takes the rest of
// the text.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    std::string w = text.substr(start, comma - start);
    if (!w.empty()) words.push_back(w);
    if (comma == std::string::npos) return words;
    start = comma + 1;
  }
}

// A null log makes the build silent. Each line is flushed so that progress shows while the slow
// steps run.
void Say(std::ostream* log, const std::string& line) {
  if (log) *log << line << '\n' << std::flush;
}

// The schema is the newer one only when the shop is 32-bit and not --structure old. The file
// format follows format32 on its own, so a 32-bit old-structure shop gets the builder's tables in
// the 32-bit file format. The stored queries are chosen by file name, so archives get the
// work-orders set. era reaches only the work-orders writer.
void WriteDatabase(engine::DBEngine& engine, const SampleOptions& o,
                   const ShopModel& m, schema::Kind kind,
                   const std::string& fileName, int era) {
  const auto& sch =
      schema::SchemaOf(kind, o.NewStructure() ? schema::Structure::Jet32Template
                                              : schema::Structure::Jet16);
  DbWriter db(engine, o.folder + fileName, sch,
              o.format32 ? engine::kFormatOption32 : engine::kFormatOption16,
              StandardQueries(fileName), o.mode);
  switch (kind) {
    case schema::Kind::Gearloft:
      WriteGearloft(m, db);
      break;
    case schema::Kind::MgmtData:
      WriteMgmtData(m, db);
      break;
    case schema::Kind::ShopData:
      WriteShopData(m, db);
      break;
    case schema::Kind::WOrders:
      WriteWOrders(m, db, era);
      break;
  }
  db.Finish();
}

// A stand-in for one of the product's programs: notes each call in
// programs.log beside itself, wherever it is started from.
void WriteProgram(const std::string& folder, const std::string& name) {
  // The script finds its own folder from $0, with CDPATH emptied so that cd neither follows it nor
  // echoes. programs.log therefore lands beside the script whatever the working folder. Its line
  // holds name, all arguments joined by $*, and the local time, separated by tabs.
  const std::string text =
      "#!/bin/sh\n"
      "# Stand-in for the product's " +
      name +
      " in a sample shop folder:\n"
      "# notes its name, arguments and time in programs.log beside it.\n"
      "dir=$(CDPATH= cd -- \"$(dirname -- \"$0\")\" && pwd) || exit 1\n"
      "printf '%s\\t%s\\t%s\\n' '" +
      name +
      "' \"$*\" "
      "\"$(date '+%Y-%m-%d %H:%M:%S')\" >> \"$dir/programs.log\"\n";
  platform::FileSystem& fs = platform::PosixFileSystem();
  const std::string path = folder + name;
  // An earlier file at the path is removed first so the CreateNew open below starts from no file.
  if (platform::StatusOf(fs, path).exists()) platform::DeleteFile(fs, path);
  // Made executable from the start.
  auto file = fs.Open(path, platform::FileSystem::Mode::CreateNew, 0755,
                      platform::Links::Refuse);
  file->WriteAt(0, text.data(), text.size());
  file->Sync();
}

// `path` made absolute against the working folder.
std::string Absolute(const std::string& path) {
  // A path beginning with '/' is kept as it is. Any other path, the empty one included, gets the
  // current folder put in front.
  return !path.empty() && path.front() == '/'
             ? path
             : platform::CurrentFolder() + path;
}

// Makes `folder` and every missing folder above it.
void MakeFolders(platform::FileSystem& fs, const std::string& folder) {
  // Walks the absolute path one slash at a time and makes each missing prefix. For "/a/b/": "/a",
  // then "/a/b", then "/a/b/", which already exists and is skipped. Errors from MakeFolder are
  // swallowed; the caller checks FolderExists afterwards and reports the failure there.
  std::string made;
  std::size_t at = 0;
  const std::string path = Absolute(folder);
  while (at < path.size()) {
    const std::size_t slash = path.find('/', at + 1);
    made = path.substr(0, slash == std::string::npos ? path.size() : slash);
    at = slash == std::string::npos ? path.size() : slash;
    if (!made.empty() && !platform::FolderExists(fs, made)) {
      try {
        fs.MakeFolder(made);
      } catch (const glf::Error&) {
      }
    }
  }
}

// The help: the viewer in the folder "Help" that the shop's location file
// names (by its full path, so the help is found from any working folder),
// and the installer beside the databases.
void WriteHelp(const std::string& folder) {
  // Made absolute because quarlend.loc records this path and must work from any working folder.
  // kHelpFolder ends in '/', so the recorded path does too.
  const std::string help = Absolute(folder + kHelpFolder);
  platform::FileSystem& fs = platform::PosixFileSystem();
  if (!platform::FolderExists(fs, help)) {
    try {
      fs.MakeFolder(help);
    } catch (const glf::Error&) {
    }
  }
  // A failed MakeFolder is only detected here, by looking for the folder afterwards.
  if (!platform::FolderExists(fs, help))
    throw glf::Error("Could not make the folder '" + help + "'.");
  WriteProgram(help, "winhelp.exe");
  WriteProgram(folder, "WinHelp70.exe");
  platform::WriteTextFile(platform::PosixFileSystem(), folder + "quarlend.loc",
                          "[Quarlend]\r\nGLFHLP=" + help + "\r\n");
}

// era 0 gives "Arch2020.arc" and era 1 gives "Arch2021.arc". BuildSample writes the current books
// with era 2.
std::string ArchiveName(int era) {
  // The archives hold the two years before the current books.
  const int year = 2020 + era;
  return "Arch" + std::to_string(year) + ".arc";
}

}  // namespace

const char* const kSampleUsage =
    "DIR [--format 16|32] [--structure new|old] [--customers N] [--seed S] "
    "[--damage WHAT,...] [--today yyyy-mm-dd] [--writer engine|bulk]";

// An argument longer than two characters that starts with "--" must be a known option. It always
// takes the next argument as its value, even when that value starts with "--". Any other argument
// is the folder, and only one is allowed. A repeated option overwrites the earlier value, except
// --damage, whose words accumulate. Damage words are validated only once all arguments are read.
SampleOptions ParseSampleArgs(const std::vector<std::string>& args, int today) {
  SampleOptions o;
  o.today = today;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      static const char* const kOptions[] = {
          "--format", "--structure", "--customers", "--seed",
          "--damage", "--today",     "--writer"};
      if (std::find(std::begin(kOptions), std::end(kOptions), a) ==
          std::end(kOptions))
        throw std::invalid_argument("unknown option " + a);
      if (i + 1 >= args.size())
        throw std::invalid_argument(a + " needs a value");
      const std::string& v = args[++i];
      if (a == "--format") {
        if (v != "16" && v != "32")
          throw std::invalid_argument("--format is 16 or 32");
        o.format32 = v == "32";
      } else if (a == "--structure") {
        if (v != "new" && v != "old")
          throw std::invalid_argument("--structure is new or old");
        o.oldStructure = v == "old";
      } else if (a == "--customers") {
        o.customers = static_cast<int>(ParseNumber(a, v, 1, kMaxCustomers));
      } else if (a == "--seed") {
        // The seed range is 0 to 2^62.
        o.seed = static_cast<std::uint64_t>(ParseNumber(a, v, 0, (1LL << 62)));
      } else if (a == "--damage") {
        for (auto& w : SplitWords(v)) o.damage.push_back(w);
      } else if (a == "--today") {
        o.today = ParseDay(v);
      } else if (a == "--writer") {
        if (v != "engine" && v != "bulk")
          throw std::invalid_argument("--writer is engine or bulk");
        o.mode = v == "engine" ? WriteMode::Engine : WriteMode::Bulk;
      }
    } else if (o.folder.empty()) {
      o.folder = a;
    } else {
      throw std::invalid_argument("more than one folder given: " + a);
    }
  }
  if (o.folder.empty())
    throw std::invalid_argument("the folder DIR is missing");
  // The trailing '/' lets every later step build a path as folder + name.
  if (o.folder.back() != '/') o.folder += '/';
  ValidateDamage(o.damage);
  return o;
}

// An empty set from the name lookup means the name is not one of the databases, so the work-orders
// set is used. The pairs keep the set's creation order.
std::vector<std::pair<std::string, std::string>> StandardQueries(
    const std::string& fileName) {
  // Archives have the work-orders structure and get its queries.
  const auto* set = &schema::StandardQueriesOf(fileName);
  if (set->empty()) set = &schema::StandardQueriesOf(schema::Kind::WOrders);
  std::vector<std::pair<std::string, std::string>> r;
  for (const schema::StandardQuery& q : *set) r.emplace_back(q.name, q.sql);
  return r;
}

// The folder is made and checked for emptiness before anything is written, so a refused folder is
// left untouched. One model, built from the seed, feeds the four databases, both archives and the
// data damage.
void BuildSample(engine::DBEngine& engine, const SampleOptions& o,
                 std::ostream* log) {
  platform::FileSystem& fs = platform::PosixFileSystem();
  MakeFolders(fs, o.folder);
  if (!platform::FolderExists(fs, o.folder))
    throw glf::Error("Could not make the folder '" + o.folder + "'.");
  if (!fs.List(o.folder).empty())
    throw glf::Error("The folder '" + o.folder +
                     "' is not empty; a sample shop needs an empty folder.");

  // The elapsed time is measured on the steady clock from after the folder check. For example,
  // 1250 ms is written as " (1.25 s)" with exactly two decimals.
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    // Written without regard to the process locale: "1.25", never "1,25".
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, ms.count() / 1000.0,
                      std::chars_format::fixed, 2)
            .ptr;
    return " (" + std::string(text, end) + " s)";
  };
  const ShopModel m = BuildModel(o.customers, o.seed, o.NewStructure());
  Say(log, "Model: " + std::to_string(m.customers.size()) + " customers, " +
               std::to_string(m.vehicles.size()) + " vehicles, " +
               std::to_string(m.orders.size()) + " orders" + elapsed());

  for (const schema::DatabaseFacts& d : schema::Databases()) {
    // The current books are written with era 2, after the two archive eras.
    WriteDatabase(engine, o, m, d.kind, d.file, 2);
    Say(log, std::string(d.file) + " written" + elapsed());
  }
  for (int era = 0; era < 2; ++era) {
    WriteDatabase(engine, o, m, schema::Kind::WOrders, ArchiveName(era), era);
    Say(log, ArchiveName(era) + " written" + elapsed());
  }

  schema::WriteTemplates(engine, o.folder);
  // The format code is chosen by format32 alone, independent of --structure.
  platform::WriteTextFile(
      platform::PosixFileSystem(), o.folder + "Version.dat",
      std::string("[Version Of Databases]\r\nDatabaseString=") +
          (o.format32 ? "1111" : "0000") + "\r\n");
  platform::WriteTextFile(platform::PosixFileSystem(),
                          o.folder + "Gearloft.ini",
                          "[Gearloft]\r\nDATAVERSION=4.10\r\n");
  WriteProgram(o.folder, "ChkData.exe");
  WriteProgram(o.folder, "Gearloft.exe");
  WriteHelp(o.folder);
  Say(log,
      "Templates, Version.dat, Gearloft.ini and programs written" + elapsed());

  // The data damage goes through the engine first, then the file damage. Both get the same words
  // and seed, so damage repeats for equal options.
  if (!o.damage.empty()) {
    ApplyDataDamage(engine, o.folder, m, o.damage, o.today, o.seed);
    ApplyFileDamage(o.folder, o.damage, o.seed);
    Say(log, "Damage applied" + elapsed());
  }
}

// Today's default is the system date at midnight as a day serial. Only std::invalid_argument from
// parsing gives exit 2 with the usage text. The engine is constructed inside the second try, so a
// failure there, like any exception from the build, gives 1 and its message.
int RunSampleCommand(const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
  SampleOptions o;
  try {
    const platform::LocalDateTime now = platform::SystemClock().Now();
    o = ParseSampleArgs(args, static_cast<int>(platform::ToDateSerial(
                                  {now.year, now.month, now.day, 0, 0, 0})));
  } catch (const std::invalid_argument& e) {
    err << "sample: " << e.what() << "\nusage: sample " << kSampleUsage << "\n";
    return 2;
  }
  try {
    engine::DBEngine engine;
    BuildSample(engine, o, &out);
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace glf::sample
