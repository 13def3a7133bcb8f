// Indexed lookup benchmark: one row found by an indexed Long field of a
// 400,000-row table, asked of `glfdb query` and of the `sqlite3` command-line
// tool on the same file, each as a process of its own (start, open, query,
// print, exit), so that the figure is what a support technician waits for.
//
//   lookup_bench [ROWS] [RUNS]        (defaults: 400000 rows, 21 runs)
//
// Steps: build the table through the engine (definition) and SQLite (rows),
// check that both tools print the one row, then run each tool RUNS times,
// alternating, and print the median wall time of each and their ratio.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "engine/engine.h"

namespace fs = std::filesystem;
using namespace glf::bench;
using glf::engine::FieldDef;
using glf::engine::FieldType;
using glf::engine::IndexDef;
using glf::engine::TableDef;

namespace {

// Runs a program with its arguments (no shell), its output to `out`;
// returns its exit status (-1 when it did not exit).
int RunProgram(const std::vector<std::string>& args, const std::string& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 1);
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::stol(argv[1]) : 400000;
  const int runs = argc > 2 ? std::stoi(argv[2]) : 21;
  const fs::path dir =
      fs::temp_directory_path() / ("lookup-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "lookup.mdb").string();
  const std::string out = (dir / "out.txt").string();
  // B holds every number below ROWS once (7919 is prime), so the lookup
  // finds exactly one row whatever ROWS is (377777 with the default).
  const std::string target = std::to_string(377777 % rows);
  const std::string query = "SELECT * FROM Lookup WHERE B = " + target;

  {
    glf::engine::DBEngine engine;
    auto db = engine.CreateDatabase(path, glf::engine::kLocaleGeneral);
    TableDef t;
    t.Name = "Lookup";
    t.Fields.Append(
        FieldDef{"A", FieldType::Long, 4, glf::engine::kFixedField});
    t.Fields.Append(
        FieldDef{"B", FieldType::Long, 4, glf::engine::kFixedField});
    t.Fields.Append(
        FieldDef{"C", FieldType::Text, 30, glf::engine::kVariableField, true});
    t.Fields.Append(
        FieldDef{"D", FieldType::Double, 8, glf::engine::kFixedField});
    t.Fields.Append(
        FieldDef{"E", FieldType::DateTime, 8, glf::engine::kFixedField});
    t.Indexes.Append(IndexDef{"PrimaryKey", "+A", true});
    t.Indexes.Append(IndexDef{"ByB", "+B", false});
    db->AppendTableDef(t);
    db->Close();
  }
  const double fill = Seconds([&] {
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db, "open");
    Exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO Lookup VALUES (?, ?, ?, ?, ?)",
                             -1, &st, nullptr),
          db, "prepare");
    for (long i = 0; i < rows; ++i) {
      const std::string name = "Customer " + std::to_string(i);
      sqlite3_bind_int64(st, 1, i);
      sqlite3_bind_int64(st, 2, (i * 7919) % rows);
      sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 4, static_cast<double>(i % 1000) / 4);
      sqlite3_bind_double(st, 5, 45000.0 + static_cast<double>(i % 900));
      Check(sqlite3_step(st), db, "insert");
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    sqlite3_close(db);
  });
  std::printf("rows %ld, built in %.1f s, file %.1f MB\n", rows, fill,
              static_cast<double>(fs::file_size(path)) / 1048576.0);

  const std::vector<std::string> ours = {GLFDB_PATH, "query", path, query};
  const std::vector<std::string> theirs = {"sqlite3", path, query};
  // Both must find the row before their times mean anything.
  for (const auto* cmd : {&ours, &theirs}) {
    const int rc = RunProgram(*cmd, out);
    const std::string text = ReadFile(out);
    if (rc != 0 || text.find(target) == std::string::npos) {
      std::fprintf(stderr, "%s failed (exit %d): %s\n", (*cmd)[0].c_str(), rc,
                   text.c_str());
      return 1;
    }
  }
  std::vector<double> tOurs, tTheirs;
  for (int i = 0; i < runs; ++i) {
    tOurs.push_back(Seconds([&] { RunProgram(ours, "/dev/null"); }));
    tTheirs.push_back(Seconds([&] { RunProgram(theirs, "/dev/null"); }));
  }
  const double a = Median(tOurs), b = Median(tTheirs);
  std::printf("indexed lookup, process start included (median of %d)\n", runs);
  std::printf("%-44s glfdb %9.4f s  sqlite3 %9.4f s  ratio %6.2f  (limit 2)\n",
              query.c_str(), a, b, a / b);
  fs::remove_all(dir);
  return 0;
}
