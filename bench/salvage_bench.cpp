// Salvage of a large database with ten damaged leaf pages: rows saved out of
// the rows on undamaged pages, the time against one VACUUM INTO of a healthy
// copy, and the salvage's peak memory per row at two sizes.
//   salvage_bench [customers (default 200000)] [invoices (default 100000)]
//   salvage_bench --file DATABASE   (a copy of an existing database, e.g. a
//                                    sample shop's gearloft.mdb)
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Makes or copies the database, damages ten leaf pages and salvages it in a
// child process (so that its peak memory is its own). Prints the figures;
// returns the child's peak resident memory in bytes and the rows on the
// undamaged pages, or -1 when the salvage did not save them all.
struct Outcome {
  long long peakBytes = -1;
  long long rows = 0;
};

Outcome RunOnce(const std::string& source, long customers, long invoices) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "glf-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::exit(1);
  std::string dir = pattern + "/";
  std::string db = dir + "gearloft.mdb";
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
  Exec(h, "VACUUM INTO '" + dir + "vacuumed.mdb'");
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

  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    t0 = std::chrono::steady_clock::now();
    glf::engine::RepairReport r = glf::engine::SalvageDatabase(db);
    double salvage = Seconds(t0);
    long long saved = 0, lost = 0;
    for (auto& t : r.Tables) {
      for (const std::string& table : tables) {
        if (t.Table == table) {
          saved += t.Saved;
          lost += t.Lost;
        }
      }
    }
    long long expected = total - onDamaged;
    std::printf(
        "rows saved: %lld of %lld on undamaged pages (%.4f%%), counted lost: "
        "%lld of %lld\n",
        saved, expected,
        100.0 * static_cast<double>(saved) / static_cast<double>(expected),
        lost, onDamaged);
    std::printf(
        "salvage: %.3f s   VACUUM INTO of the healthy copy: %.3f s   ratio: "
        "%.2f\n",
        salvage, vacuum, salvage / vacuum);
    std::fflush(stdout);
    ::_exit(saved == expected ? 0 : 2);
  }
  int status = 0;
  struct rusage usage = {};
  ::wait4(pid, &status, 0, &usage);
  std::filesystem::remove_all(dir);
  Outcome out;
  out.rows = total - onDamaged;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    out.peakBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
  std::printf("salvage peak memory: %.1f MB\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return out;
}

}  // namespace

// salvage_bench [customers] [invoices]: that database and one a quarter of
// its size, and the memory each further row costs between the two.
// salvage_bench --file DATABASE: a copy of that database.
int main(int argc, char** argv) {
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
