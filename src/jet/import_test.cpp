// Importing the genuine sample file (tests/data/jet/nwind.mdb) and damaged
// copies of it made here: every table and row against libmdb's own export
// tool, exact counts for what damage takes, clear errors for files that are
// not to be imported, and the source never changed. Also run under the
// sanitizers.
#include "jet/import.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "engine/engine.h"
#include "jet/child.h"
#include "jet/file_kind.h"
#include "platform/error.h"
#include "platform/test_folder.h"

namespace glf::jet {
namespace {

using platform::testing::TestFolder;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (std::uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// A text field as mdb-export -e writes it: quoted, quotes doubled, CR, LF,
// tab and backslash escaped.
std::string Quoted(const std::string& text) {
  std::string s = "\"";
  for (char c : text) {
    if (c == '"')
      s += "\"\"";
    else if (c == '\r')
      s += "\\r";
    else if (c == '\n')
      s += "\\n";
    else if (c == '\t')
      s += "\\t";
    else if (c == '\\')
      s += "\\\\";
    else
      s += c;
  }
  return s + "\"";
}

template <typename T>
std::string General(T v, int precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general,
                         precision);
  return std::string(buf, r.ptr);
}

// One value of the new file as mdb-export writes the same value of the
// genuine file (-e -b hex -T '%m/%d/%Y %H:%M:%S').
std::string AsExported(const engine::Value& v, engine::FieldType t) {
  using engine::FieldType;
  if (v.IsNull()) return "";
  switch (t) {
    case FieldType::Boolean:
      return v.AsBool() ? "1" : "0";
    case FieldType::Currency: {
      std::int64_t u = v.AsCurrencyUnits();
      std::string sign = u < 0 ? "-" : "";
      std::uint64_t a = u < 0 ? 0 - static_cast<std::uint64_t>(u) : u;
      std::string frac = std::to_string(a % 10000);
      return sign + std::to_string(a / 10000) + "." +
             std::string(4 - frac.size(), '0') + frac;
    }
    case FieldType::Single:
      return General(static_cast<float>(v.AsDouble()), 8);
    case FieldType::Double:
      return General(v.AsDouble(), 16);
    case FieldType::DateTime:
      return Quoted(engine::FormatDateTime(v.AsDate()));
    case FieldType::Text:
    case FieldType::Memo:
      return Quoted(v.AsText());
    case FieldType::LongBinary:
      return Quoted(Hex(v.AsBinary()));
    default:
      return v.AsText();
  }
}

// The rows of a table of the new file, each as one exported line.
std::vector<std::string> EngineRows(engine::Database& db,
                                    const std::string& table) {
  engine::TableDef def = db.GetTableDef(table);
  auto rs = db.OpenTable(table, engine::RecordsetType::Snapshot);
  std::vector<std::string> rows;
  for (; !rs->Eof(); rs->MoveNext()) {
    std::string line;
    for (int i = 0; i < rs->FieldCount(); ++i)
      line += (i ? "," : "") + AsExported(rs->Get(i), def.Fields[i].Type);
    rows.push_back(line);
  }
  return rows;
}

// mdb-export's lines for a table of a genuine file, header left out.
std::vector<std::string> ExportedRows(const std::string& file,
                                      const std::string& table) {
  ChildProcess p(
      "/usr/bin/mdb-export",
      {"-H", "-e", "-b", "hex", "-T", "%m/%d/%Y %H:%M:%S", file, table},
      {"LC_ALL=C"});
  std::string text;
  while (p.Read(&text, std::chrono::seconds(60)) ==
         ChildProcess::ReadResult::Data) {
  }
  EXPECT_EQ(p.Wait(), "");
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos;
       start = nl + 1)
    rows.push_back(text.substr(start, nl - start));
  return rows;
}

// The sample file's tables and their rows as mdb-export gives them.
const std::map<std::string, std::vector<std::string>>& Original() {
  static const auto* rows = [] {
    auto* m = new std::map<std::string, std::vector<std::string>>;
    for (const char* t : {"Order Details", "Orders", "Products", "Shippers",
                          "Categories", "Customers", "Employees", "Suppliers"})
      (*m)[t] = ExportedRows(GLF_NWIND, t);
    return m;
  }();
  return *rows;
}

TEST(JetImport, TheSampleFileImportsWithEveryTableAndRow) {
  TestFolder dir;
  const std::string src = dir / "nwind.mdb", dst = dir / "nwind-new.mdb";
  const std::string original = ReadAll(GLF_NWIND);
  WriteAll(src, original);
  ImportOptions options;
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  options.rows = [&](std::int64_t done, std::int64_t total) {
    progress.emplace_back(done, total);
  };
  ImportReport report = ImportJetFile(src, dst, options);
  EXPECT_EQ(ReadAll(src), original) << "the source was changed";
  EXPECT_TRUE(report.Complete()) << FormatImportReport(report);
  EXPECT_EQ(report.format, 32);
  EXPECT_EQ(report.queriesRead, 22);
  // Progress: the rows read of the rows the definitions declare, growing
  // to the whole.
  std::int64_t rows = 0;
  for (const TableReport& t : report.tables) rows += t.read;
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(rows, rows));
  bool middle = false;
  for (std::size_t i = 0; i < progress.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(progress[i].first, progress[i - 1].first);
    }
    middle = middle ||
             (progress[i].second == rows && progress[i].first > rows / 10 &&
              progress[i].first < rows * 9 / 10);
  }
  EXPECT_TRUE(middle);

  engine::DBEngine dbe;
  auto db = dbe.OpenDatabase(dst);
  ASSERT_EQ(report.tables.size(), Original().size());
  for (const TableReport& t : report.tables) {
    SCOPED_TRACE(t.name);
    const auto& want = Original().at(t.name);
    EXPECT_EQ(t.read, static_cast<std::int64_t>(want.size()));
    EXPECT_EQ(t.written, t.read);
    EXPECT_EQ(t.lost, 0);
    std::vector<std::string> got = EngineRows(*db, t.name);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], want[i]) << "row " << i;
  }
  bool primary = false;
  for (const engine::IndexDef& x : db->GetTableDef("Orders").Indexes)
    primary = primary || (x.Primary && x.Fields == "+OrderID");
  EXPECT_TRUE(primary);
  EXPECT_EQ(db->GetTableDef("Customers").Fields[1].Size, 40);
}

TEST(JetImport, FilesThatAreNotToBeImportedGiveOneClearError) {
  TestFolder dir;
  const std::string sample = ReadAll(GLF_NWIND);
  std::string noHeader = sample;
  std::fill(noHeader.begin(), noHeader.begin() + 0x80, '\0');
  std::string ace = sample;
  ace.replace(4, 15, "Standard ACE DB");
  // The sample made a Jet 4 file whose header carries a database key or a
  // database password (edited under the header's mask).
  auto jet4 = [&](void (*edit)(unsigned char*)) {
    std::string bytes = sample;
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    ToggleHeaderMask(p, false);
    p[0x14] = 1;
    std::memset(p + 0x42, 0, 40);
    edit(p);
    ToggleHeaderMask(p, true);
    return bytes;
  };
  const std::string encrypted = jet4([](unsigned char* p) { p[0x3e] = 0x5a; });
  const std::string password =
      jet4([](unsigned char* p) { std::memcpy(p + 0x42, "s\0e\0c\0", 6); });
  engine::DBEngine()
      .CreateDatabase(dir / "ours.mdb", engine::kLocaleGeneral)
      ->Close();
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"noheader.mdb", noHeader, "is neither a database of the older engine"},
      {"notes.mdb", "Dear customer,\r\n", "is neither a database of the older"},
      {"empty.mdb", "", "is neither a database of the older engine"},
      {"ace.accdb", ace, "(.accdb): not supported."},
      {"key4.mdb", encrypted, "is encrypted: not supported."},
      {"password4.mdb", password,
       "is protected by a database password: not supported."},
      {"ours.mdb", "", "is already a database of this engine"},
      {"missing.mdb", "", "Could not find file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = dir / c.name, dst = dir / "new.mdb";
    if (std::string(c.name) != "ours.mdb" &&
        std::string(c.name) != "missing.mdb")
      WriteAll(src, c.bytes);
    try {
      ImportJetFile(src, dst);
      ADD_FAILURE() << "no error";
    } catch (const glf::Error& e) {
      EXPECT_NE(e.Description().find(c.error), std::string::npos)
          << e.Description();
    }
    EXPECT_FALSE(std::ifstream(dst).good()) << "a new file was left";
  }
  // A new file never replaces an existing one.
  WriteAll(dir / "taken.mdb", "keep me");
  WriteAll(dir / "nwind.mdb", sample);
  EXPECT_THROW(ImportJetFile(dir / "nwind.mdb", dir / "taken.mdb"), glf::Error);
  EXPECT_EQ(ReadAll(dir / "taken.mdb"), "keep me");
}

// A damaged copy of the sample file.
struct Damage {
  std::string name;
  std::string bytes;
};

std::vector<Damage> DamagedCopies() {
  const std::string sample = ReadAll(GLF_NWIND);
  const std::size_t page = 2048, pages = sample.size() / page;
  std::vector<Damage> out;
  for (double at : {0.1, 0.35, 0.6, 0.9, 0.999}) {
    std::size_t n = static_cast<std::size_t>(sample.size() * at);
    out.push_back({"truncated at " + std::to_string(n), sample.substr(0, n)});
  }
  std::mt19937 gen(1995);
  for (int round = 0; round < 4; ++round) {
    std::string zeros = sample, noise = sample;
    for (int k = 0; k < 6; ++k) {
      std::size_t p = 3 + gen() % (pages - 3);
      std::fill_n(zeros.begin() + p * page, page, '\0');
      std::size_t q = 3 + gen() % (pages - 3);
      for (std::size_t i = 0; i < page; ++i)
        noise[q * page + i] = static_cast<char>(gen());
    }
    out.push_back({"zeroed pages " + std::to_string(round), zeros});
    out.push_back({"random pages " + std::to_string(round), noise});
  }
  return out;
}

// Whatever the damage: the parent goes on, the damaged source stays as it
// was, every table's rows in the new file are the ones counted as written,
// and where the table's definition survived, written + lost is exactly the
// number of rows the table had.
TEST(JetImport, DamagedCopiesImportWhatCanBeReadWithExactCounts) {
  ImportOptions options;
  options.read.timeLimit = std::chrono::seconds(20);
  int imported = 0;
  for (const Damage& d : DamagedCopies()) {
    SCOPED_TRACE(d.name);
    TestFolder dir;
    const std::string src = dir / "damaged.mdb", dst = dir / "rescued.mdb";
    WriteAll(src, d.bytes);
    ImportReport report;
    try {
      report = ImportJetFile(src, dst, options);
    } catch (const glf::Error& e) {
      // Only a file whose catalog is gone may fail as a whole.
      EXPECT_NE(e.Description().find("cannot be read"), std::string::npos)
          << e.Description();
      EXPECT_EQ(ReadAll(src), d.bytes);
      continue;
    }
    ++imported;
    EXPECT_EQ(ReadAll(src), d.bytes) << "the source was changed";
    engine::DBEngine dbe;
    auto db = dbe.OpenDatabase(dst);
    for (const TableReport& t : report.tables) {
      SCOPED_TRACE(t.name);
      EXPECT_LE(t.written, t.read);
      if (t.importedAs.empty()) {
        EXPECT_EQ(t.written, 0);
        continue;
      }
      std::vector<std::string> rows = EngineRows(*db, t.importedAs);
      EXPECT_EQ(static_cast<std::int64_t>(rows.size()), t.written);
      auto original = Original().find(t.name);
      ASSERT_NE(original, Original().end());
      const auto total = static_cast<std::int64_t>(original->second.size());
      bool countTrusted = true;
      for (const std::string& n : t.notes)
        if (n.find("row count") != std::string::npos ||
            (n.find("counts ") != std::string::npos &&
             n.find("counts " + std::to_string(total) + " row") ==
                 std::string::npos))
          countTrusted = false;
      if (countTrusted) {
        EXPECT_EQ(t.written + t.lost, std::max(total, t.read));
      }
      if (t.lost > 0 || t.valuesLost > 0 || t.valuesChanged > 0) {
        EXPECT_FALSE(t.notes.empty());
      }
      // A reader stopped by the sanitizers is a fault of ours, not damage.
      for (const std::string& n : t.notes) {
        EXPECT_EQ(n.find("Sanitizer"), std::string::npos) << n;
        EXPECT_EQ(n.find("ABORTING"), std::string::npos) << n;
      }
    }
  }
  EXPECT_GT(imported, 6);
}

// The sample with `bytes` written at `offset`.
std::string Patched(std::size_t offset, const std::string& bytes) {
  std::string file = ReadAll(GLF_NWIND);
  file.replace(offset, bytes.size(), bytes);
  return file;
}

// The sample's catalog (the table MSysObjects, defined on page 2) damaged
// as a disk does it: a page of its rows zeroed, its definition's column
// layout overwritten, the file cut short, a table's definition page zeroed.
// Each import ends incomplete with a catalog line that names what is wrong,
// and what could be read is in the new file, exactly.
TEST(JetImport, ACatalogThatCannotBeReadWholeIsNoSuccess) {
  const std::size_t page = 2048;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<const char*> problems;
    std::vector<const char*> tables;  // the tables still listed
  };
  const std::vector<const char*> survivors = {"Categories", "Customers",
                                              "Employees", "Suppliers"};
  const Case cases[] = {
      {"a catalog page zeroed",
       Patched(22 * page, std::string(page, '\0')),
       {"pages of it that cannot be read: 22 (not one of its data pages)",
        "it declares 103 objects and 81 were read"},
       survivors},
      {"the catalog's definition damaged",
       Patched(4223, "\xff\xff\xff\x7f"),
       {"it declares 103 objects and 0 were read"},
       {}},
      {"the file cut short",
       ReadAll(GLF_NWIND).substr(0, 35537),
       {"the file is 35537 bytes, not a whole number of its 2048-byte pages",
        "pages of it that cannot be read: 18 (beyond the end of the file",
        "it declares 103 objects and 0 were read"},
       {}},
      {"a table's definition zeroed",  // Orders is defined on page 449
       Patched(449 * page, std::string(page, '\0')),
       {"tables it lists that could not be opened: 'Orders'"},
       {"Order Details", "Orders", "Products", "Shippers", "Categories",
        "Customers", "Employees", "Suppliers"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder dir;
    const std::string src = dir / "damaged.mdb", dst = dir / "rescued.mdb";
    WriteAll(src, c.bytes);
    ImportReport report = ImportJetFile(src, dst);
    EXPECT_FALSE(report.Complete());
    const std::string text = FormatImportReport(report);
    EXPECT_EQ(text.rfind("catalog\tdamaged\t", 0), 0u) << text;
    ASSERT_EQ(report.catalogProblems.size(), c.problems.size()) << text;
    for (std::size_t i = 0; i < c.problems.size(); ++i)
      EXPECT_EQ(report.catalogProblems[i].rfind(c.problems[i], 0), 0u)
          << report.catalogProblems[i];
    std::vector<std::string> listed;
    for (const TableReport& t : report.tables) listed.push_back(t.name);
    EXPECT_EQ(listed,
              std::vector<std::string>(c.tables.begin(), c.tables.end()));
    engine::DBEngine dbe;
    auto db = dbe.OpenDatabase(dst);
    for (const TableReport& t : report.tables) {
      if (t.importedAs.empty()) continue;
      EXPECT_EQ(EngineRows(*db, t.importedAs), Original().at(t.name)) << t.name;
    }
  }
}

// One byte makes a long value of the catalog (the properties of the table
// Employees, spread over several pages) point back to its own page, and
// libmdb gathers it for ever. The reader's data-size limit stops that within
// seconds: the value is counted lost on the table's line, everything else
// is read, and no reader ever took much more memory than the limit.
TEST(JetImport, ALongValueWithoutEndCostsTheValueNotTheMachinesMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the reader runs without its data-size limit under the "
                  "address sanitizer";
#endif
  TestFolder dir;
  const std::string src = dir / "one.mdb", dst = dir / "new.mdb";
  WriteAll(src, Patched(1505293, "\xdf"));
  ImportReport report = ImportJetFile(src, dst);
  EXPECT_FALSE(report.Complete());
  EXPECT_TRUE(report.catalogProblems.empty()) << FormatImportReport(report);
  ASSERT_EQ(report.tables.size(), Original().size());
  for (const TableReport& t : report.tables) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.lost, 0);
    EXPECT_EQ(t.written,
              static_cast<std::int64_t>(Original().at(t.name).size()));
    const bool employees = t.name == "Employees";
    EXPECT_EQ(t.valuesLost, employees ? 1 : 0);
    if (employees) {
      ASSERT_EQ(t.notes.size(), 1u);
      EXPECT_NE(t.notes[0].find("Out of memory while reading OLE object"),
                std::string::npos)
          << t.notes[0];
    }
  }
  rusage children;
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LT(children.ru_maxrss, 600L << 10) << "KB";
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The new file appears under its name only when it is whole: an import that
// fails or is killed leaves nothing there (a rerun is not refused, and
// removes what a killed run left), and a link under the name is refused
// without creating the file it points to.
TEST(JetImport, TheNewFileAppearsOnlyWhenItIsWhole) {
  TestFolder dir;
  const std::string dst = dir / "new.mdb";
  ImportOptions stop;
  stop.progress = [](const std::string&) { throw glf::Error("stopped"); };
  EXPECT_THROW(ImportJetFile(GLF_NWIND, dst, stop), glf::Error);
  EXPECT_TRUE(Entries(dir.Path()).empty());

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ImportOptions die;
    die.progress = [](const std::string&) { ::raise(SIGKILL); };
    try {
      ImportJetFile(GLF_NWIND, dst, die);
    } catch (...) {
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = Entries(dir.Path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("new.mdb.import-", 0), 0u) << left[0];
  EXPECT_TRUE(ImportJetFile(GLF_NWIND, dst).Complete());
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"new.mdb"});

  ASSERT_EQ(
      ::symlink((dir / "elsewhere.mdb").c_str(), (dir / "link.mdb").c_str()),
      0);
  try {
    ImportJetFile(GLF_NWIND, dir / "link.mdb");
    ADD_FAILURE() << "no error";
  } catch (const glf::Error& e) {
    EXPECT_NE(e.Description().find("is a symbolic link, which is never "
                                   "followed"),
              std::string::npos)
        << e.Description();
  }
  EXPECT_EQ(Entries(dir.Path()),
            (std::vector<std::string>{"link.mdb", "new.mdb"}));
}

}  // namespace
}  // namespace glf::jet
