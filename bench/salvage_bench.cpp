// Salvage of a large database with ten damaged leaf pages: rows saved out of
// the rows on undamaged pages, the time against one VACUUM INTO of a healthy
// copy, and the salvage's peak memory (VmHWM of a process that does nothing
// else) at two sizes and per row more.
//   salvage_bench [customers (default 200000)] [invoices (default 100000)]
//   salvage_bench --file DATABASE   (a copy of an existing database, e.g. a
//                                    sample shop's gearloft.mdb)
//   salvage_bench --damaged CUSTOMERS INVOICES PATH   (only writes the damaged
//                                    database, e.g. for a heap profiler)
//   salvage_bench --salvage PATH    (only salvages PATH, in place)
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "engine/catalog_tables.h"
#include "engine/salvage.h"

namespace {

void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.substr(0, 60).c_str(),
                 err ? err : "?");
    std::exit(1);
  }
}

std::vector<std::vector<long long>> Query(sqlite3* db, const std::string& sql) {
  std::vector<std::vector<long long>> out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    std::vector<long long> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i)
      row.push_back(sqlite3_column_int64(st, i));
    out.push_back(row);
  }
  sqlite3_finalize(st);
  return out;
}

void MakeDb(const std::string& path, long customers, long invoices) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, "PRAGMA page_size=4096; BEGIN");
  for (const glf::engine::CatalogTable& t : glf::engine::kCatalogTables)
    if (t.inEveryFile) Exec(db, glf::engine::CatalogCreateSql(t));
  Exec(
      db,
      "INSERT INTO MSysDatabase "
      "VALUES('format','32'),('locale',';LANGID=0x0409;CP=1252;COUNTRY=0'),"
      "('magic','glfdb');"
      "INSERT INTO MSysTables(Name) VALUES('Customer'),('Invoice');"
      "INSERT INTO MSysFields "
      "VALUES('Customer',1,'CustID',4,4,1,0),('Customer',2,'Name',10,50,2,0),"
      "('Customer',3,'Balance',5,8,1,0),('Customer',4,'Since',8,8,1,0),"
      "('Invoice',1,'InvNo',4,4,1,0),('Invoice',2,'CustID',4,4,1,0),('Invoice',"
      "3,'Amount',5,8,1,0),"
      "('Invoice',4,'Memo',12,0,2,1);"
      "INSERT INTO MSysIndexes VALUES('Customer',1,'PrimaryKey','+CustID',1,1),"
      "('Invoice',1,'PrimaryKey','+InvNo',1,1),('Invoice',2,'ByCust','+CustID',"
      "0,0);"
      "CREATE TABLE \"Customer\" (\"CustID\" INTEGER, \"Name\" TEXT COLLATE "
      "NOCASE, "
      "\"Balance\" REAL, \"Since\" REAL);"
      "CREATE TABLE \"Invoice\" (\"InvNo\" INTEGER, \"CustID\" INTEGER, "
      "\"Amount\" REAL, "
      "\"Memo\" TEXT COLLATE NOCASE);"
      "CREATE UNIQUE INDEX \"Customer.PrimaryKey\" ON \"Customer\" (\"CustID\" "
      "ASC);"
      "CREATE UNIQUE INDEX \"Invoice.PrimaryKey\" ON \"Invoice\" (\"InvNo\" "
      "ASC);"
      "CREATE INDEX \"Invoice.ByCust\" ON \"Invoice\" (\"CustID\" ASC);");
  Exec(db,
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
           std::to_string(customers) +
           ") INSERT INTO Customer SELECT i, 'Customer ' || i, round(i*1.25, "
           "4), 36526 + i % 9000 FROM n;");
  Exec(db,
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
           std::to_string(invoices) +
           ") INSERT INTO Invoice SELECT i, 1 + i % 5000, i * 10.5, CASE WHEN "
           "i % 40 = 0 "
           "THEN printf('%.*c', 6000, 'm') ELSE 'Brake pads and labour, job ' "
           "|| i END FROM n;");
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since)
      .count();
}

// The peak resident memory of this process (VmHWM), in bytes.
long long PeakBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      std::size_t b = line.find_first_of("0123456789");
      long long kb = 0;
      if (b != std::string::npos)
        std::from_chars(line.data() + b, line.data() + line.size(), kb);
      return kb * 1024;
    }
  }
  return -1;
}

// The salvage of `db` in this process; prints each table's counts, the time
// and the peak memory for the process that started it.
int SalvageChild(const char* db) {
  auto t0 = std::chrono::steady_clock::now();
  glf::engine::RepairReport r;
  try {
    r = glf::engine::SalvageDatabase(db);
  } catch (const glf::Error& e) {
    std::fprintf(stderr, "salvage: %s\n", e.Description().c_str());
    return 1;
  }
  double seconds = Seconds(t0);
  for (auto& t : r.Tables)
    std::printf("%s\t%lld\t%lld\n", t.Table.c_str(),
                static_cast<long long>(t.Saved),
                static_cast<long long>(t.Lost));
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, seconds);
  std::printf("seconds\t%.*s\npeak\t%lld\n", static_cast<int>(end.ptr - buf),
              buf, PeakBytes());
  return 0;
}

// Makes or copies the database, damages ten leaf pages and salvages it in a
// child process (so that its peak memory is its own). Prints the figures;
// returns the child's peak resident memory in bytes and the rows on the
// undamaged pages, or -1 when the salvage did not save them all.
struct Outcome {
  long long peakBytes = -1;
  long long rows = 0;
};

// What the damaged file holds: its user tables, their rows, the rows on the
// damaged pages, and the time of a VACUUM INTO before the damage.
struct Damaged {
  std::vector<std::string> tables;
  long long total = 0, onDamaged = 0;
  double vacuum = 0;
};

Damaged MakeDamaged(const std::string& db, const std::string& source,
                    long customers, long invoices) {
  std::string dir = std::filesystem::absolute(db).parent_path().string() + "/";
  if (!source.empty()) {
    std::filesystem::copy_file(source, db);
    std::printf("database: copy of %s, %.1f MB\n", source.c_str(),
                static_cast<double>(std::filesystem::file_size(db)) / 1e6);
  } else {
    MakeDb(db, customers, invoices);
    std::printf("database: %ld + %ld rows, %.1f MB\n", customers, invoices,
                static_cast<double>(std::filesystem::file_size(db)) / 1e6);
  }

  // The healthy copy's compaction, for comparison.
  sqlite3* h = nullptr;
  sqlite3_open(db.c_str(), &h);
  auto t0 = std::chrono::steady_clock::now();
  glf::bench::ExecWith(h, "VACUUM INTO ?", dir + "vacuumed.mdb");
  double vacuum = Seconds(t0);
  // Ten leaf pages of the user tables, spread evenly over all of their leaf
  // pages; the rows on them from dbstat.
  std::vector<std::string> tables;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT name FROM sqlite_schema WHERE type='table' AND "
                       "name NOT LIKE 'MSys%' AND name NOT LIKE 'sqlite%'",
                       -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
      tables.emplace_back(
          reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  long long total = 0, onDamaged = 0;
  std::vector<std::vector<long long>> leaves;
  for (const std::string& table : tables) {
    total += Query(h, "SELECT count(*) FROM \"" + table + "\"")[0][0];
    for (auto& leaf :
         Query(h, "SELECT pageno, ncell FROM dbstat WHERE name='" + table +
                      "' AND pagetype='leaf' ORDER BY pageno"))
      leaves.push_back(leaf);
  }
  std::vector<long long> victims;
  for (int k = 1; k <= 10 && !leaves.empty(); ++k) {
    auto& leaf = leaves[leaves.size() * static_cast<std::size_t>(k) / 11];
    victims.push_back(leaf[0]);
    onDamaged += leaf[1];
  }
  const long long pageSize = Query(h, "PRAGMA page_size")[0][0];
  sqlite3_close(h);
  {
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    std::string zeros(static_cast<std::size_t>(pageSize), '\0');
    for (auto pg : victims) {
      f.seekp((pg - 1) * pageSize);
      f.write(zeros.data(), pageSize);
    }
  }
  std::filesystem::remove(dir + "vacuumed.mdb");
  return Damaged{tables, total, onDamaged, vacuum};
}

Outcome RunOnce(const std::string& source, long customers, long invoices) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "glf-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::exit(1);
  std::string dir = pattern + "/";
  std::string db = dir + "gearloft.mdb";
  const auto [tables, total, onDamaged, vacuum] =
      MakeDamaged(db, source, customers, invoices);

  // The salvage runs in a freshly started copy of this program, so that its
  // peak memory is its own and not that of the process that built the file.
  std::fflush(stdout);
  int fds[2];
  if (::pipe(fds) != 0) std::exit(1);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl("/proc/self/exe", "salvage_bench", "--salvage", db.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::filesystem::remove_all(dir);
  // The child's lines: "table<TAB>saved<TAB>lost", then "seconds<TAB>S" and
  // "peak<TAB>BYTES".
  long long saved = 0, lost = 0, peak = -1;
  double salvage = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(at, eol - at);
    at = eol + 1;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string key = line.substr(0, tab), rest = line.substr(tab + 1);
    std::size_t tab2 = rest.find('\t');
    auto num = [](const std::string& t) {
      long long v = 0;
      std::from_chars(t.data(), t.data() + t.size(), v);
      return v;
    };
    if (key == "seconds") {
      std::from_chars(rest.data(), rest.data() + rest.size(), salvage);
    } else if (key == "peak") {
      peak = num(rest);
    } else if (tab2 != std::string::npos) {
      for (const std::string& table : tables) {
        if (key == table) {
          saved += num(rest.substr(0, tab2));
          lost += num(rest.substr(tab2 + 1));
        }
      }
    }
  }
  long long expected = total - onDamaged;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak < 0) {
    std::printf("salvage failed\n");
    return Outcome{};
  }
  std::printf(
      "rows saved: %lld of %lld on undamaged pages (%.4f%%), counted lost: "
      "%lld of %lld\n",
      saved, expected,
      100.0 * static_cast<double>(saved) / static_cast<double>(expected), lost,
      onDamaged);
  std::printf(
      "salvage: %.3f s   VACUUM INTO of the healthy copy: %.3f s   ratio: "
      "%.2f\n",
      salvage, vacuum, salvage / vacuum);
  std::printf("salvage peak memory: %.1f MB\n",
              static_cast<double>(peak) / 1e6);
  Outcome out;
  out.rows = expected;
  if (saved == expected) out.peakBytes = peak;
  return out;
}

}  // namespace

// salvage_bench [customers] [invoices]: that database and one a quarter of
// its size, and the memory each further row costs between the two.
// salvage_bench --file DATABASE: a copy of that database.
int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--salvage")
    return SalvageChild(argv[2]);
  if (argc > 4 && std::string(argv[1]) == "--damaged") {
    MakeDamaged(argv[4], "", std::atol(argv[2]), std::atol(argv[3]));
    return 0;
  }
  if (argc > 2 && std::string(argv[1]) == "--file") {
    Outcome o = RunOnce(argv[2], 0, 0);
    if (o.peakBytes < 0) return 2;
    std::printf("peak memory per row: %.1f bytes\n",
                static_cast<double>(o.peakBytes) / static_cast<double>(o.rows));
    return 0;
  }
  long customers = argc > 1 ? std::atol(argv[1]) : 200000;
  long invoices = argc > 2 ? std::atol(argv[2]) : 100000;
  Outcome small = RunOnce("", customers / 4, invoices / 4);
  Outcome large = RunOnce("", customers, invoices);
  if (small.peakBytes < 0 || large.peakBytes < 0) return 2;
  std::printf(
      "memory per row: %.1f bytes at %lld rows, %.1f bytes at %lld rows; "
      "%.2f bytes for each row more\n",
      static_cast<double>(small.peakBytes) / static_cast<double>(small.rows),
      small.rows,
      static_cast<double>(large.peakBytes) / static_cast<double>(large.rows),
      large.rows,
      static_cast<double>(large.peakBytes - small.peakBytes) /
          static_cast<double>(large.rows - small.rows));
  return 0;
}
