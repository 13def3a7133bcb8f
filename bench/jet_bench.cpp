// Importing genuine Jet files:
//   1. time of `glfdb import-jet` on the sample file against mdb-export
//      exporting every table of the same file, process starts included
//      (median of the runs);
//   2. peak memory of the reader alone and of the whole import (the larger
//      of glfdb and its reader) for two sizes of one table, to show that
//      both stream: copies of the sample file whose "Order Details" table
//      has its data pages repeated at the end of the file K times.
// The larger files are made here by copying pages and marking the table's
// page map as one libmdb does not know, so that libmdb finds the table's
// pages by looking at every page; no row is written by libmdb.
//   jet_bench [RUNS (default 7)] [K1 (default 10)] [K2 (default 100)]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kPage = 2048;  // the sample is a Jet 3 file

struct Run {
  double seconds = 0;
  long maxRssKb = 0;  // of the process and the children it waited for
  int status = 0;
};

// Runs a program (no shell) with standard output to `out`, and measures it.
Run Measure(const std::vector<std::string>& args, const std::string& out) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // libmdb warns on standard error about the marked page map, page by page.
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copy(args);
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  Run r;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
    std::cerr << "cannot start " << args[0] << '\n';
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&fa);
  rusage ru{};
  wait4(pid, &r.status, 0, &ru);
  r.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  r.maxRssKb = ru.ru_maxrss;
  return r;
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed,
                         decimals);
  return std::string(buf, r.ptr);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One page of the sample file.
std::string Page(std::ifstream& in, std::size_t p) {
  std::string page(kPage, '\0');
  in.seekg(static_cast<std::streamoff>(p * kPage));
  in.read(page.data(), kPage);
  return page;
}

std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// The sample file with the "Order Details" data pages repeated `times` more
// times at the end; returns the number of pages repeated once. Works a page
// at a time: a process started later counts this one's peak memory too
// (the kernel keeps it across the start of a program).
std::size_t Grow(const std::string& sample, int times,
                 const std::string& path) {
  std::ifstream in(sample, std::ios::binary);
  const std::size_t pages = std::filesystem::file_size(sample) / kPage;
  std::vector<std::uint32_t> owner(pages, 0);  // tdef page of a data page
  std::vector<std::size_t> tdefs;
  for (std::size_t p = 3; p < pages; ++p) {
    std::string page = Page(in, p);
    if (page[0] == 1) owner[p] = U32(page, 4);
    if (page[0] == 2 && page.find("Discount") != std::string::npos &&
        page.find("Quantity") != std::string::npos)
      tdefs.push_back(p);
  }
  // The table's definition page: of those naming its columns (a query's may
  // name them too), the one with the most data pages.
  std::size_t tdef = 0;
  std::vector<std::size_t> data;
  for (std::size_t t : tdefs) {
    std::vector<std::size_t> mine;
    for (std::size_t p = 3; p < pages; ++p)
      if (owner[p] == t) mine.push_back(p);
    if (mine.size() > data.size()) {
      tdef = t;
      data = mine;
    }
  }
  std::filesystem::copy_file(sample, path,
                             std::filesystem::copy_options::overwrite_existing);
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  // The page map's row: its type byte set to one libmdb does not know.
  std::uint32_t map = U32(Page(in, tdef), 35);
  std::string mapPage = Page(in, map >> 8);
  std::uint16_t start;
  std::memcpy(&start, mapPage.data() + 0x08 + 2 + 2 * (map & 0xff), 2);
  out.seekp(static_cast<std::streamoff>((map >> 8) * kPage + (start & 0x1fff)));
  out.put(9);
  out.seekp(0, std::ios::end);
  for (int t = 0; t < times; ++t)
    for (std::size_t p : data) out << Page(in, p);
  return data.size();
}

int Arg(int argc, char** argv, int i, int otherwise) {
  if (argc <= i) return otherwise;
  int v = otherwise;
  std::from_chars(argv[i], argv[i] + std::strlen(argv[i]), v);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = std::max(1, Arg(argc, argv, 1, 7));
  int k1 = Arg(argc, argv, 2, 10);
  int k2 = Arg(argc, argv, 3, 100);
  const std::string glfdb = GLFDB_PATH, reader = GLF_JET_READ_PATH,
                    sample = GLF_NWIND;
  const std::string dir =
      (std::filesystem::temp_directory_path() / "glf-jet-bench").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::vector<std::string> tables = {
      "Order Details", "Orders",    "Products",  "Shippers",
      "Categories",    "Customers", "Employees", "Suppliers"};

  std::vector<double> import, exportAll;
  for (int i = 0; i < runs; ++i) {
    const std::string dst = dir + "/import" + std::to_string(i) + ".mdb";
    Run r = Measure({glfdb, "import-jet", sample, dst}, "/dev/null");
    if (r.status != 0) {
      std::cerr << "glfdb import-jet failed\n";
      return 1;
    }
    import.push_back(r.seconds);
    double total = 0;
    for (const std::string& t : tables)
      total += Measure({"/usr/bin/mdb-export", sample, t}, "/dev/null").seconds;
    exportAll.push_back(total);
  }
  double a = Median(import), b = Median(exportAll);
  std::cout << "sample file (nwind.mdb, 8 tables, 3202 rows), median of "
            << runs << " runs, process starts included:\n"
            << "  glfdb import-jet                 " << Fixed(a * 1000, 1)
            << " ms\n"
            << "  mdb-export of every table (8x)   " << Fixed(b * 1000, 1)
            << " ms\n"
            << "  ratio                            " << Fixed(a / b, 2) << "\n";

  std::cout << "peak memory (max RSS), Order Details repeated:\n";
  for (int k : {k1, k2}) {
    const std::string big = dir + "/big" + std::to_string(k) + ".mdb";
    std::size_t pages = Grow(sample, k, big);
    Run rd = Measure({reader, big}, "/dev/null");
    const std::string dst = dir + "/bigimport" + std::to_string(k) + ".mdb";
    Run im = Measure({glfdb, "import-jet", big, dst}, dir + "/report.txt");
    std::ifstream rep(dir + "/report.txt");
    std::string line, rows = "?";
    while (std::getline(rep, line))
      if (line.rfind("Order Details\tread\t", 0) == 0)
        rows = line.substr(19, line.find('\t', 19) - 19);
    std::cout << "  x" << k << " (" << pages << " pages each, " << rows
              << " rows read): reader alone " << rd.maxRssKb
              << " KB, import (glfdb and reader) " << im.maxRssKb << " KB, "
              << Fixed(im.seconds, 2) << " s\n";
  }
  std::filesystem::remove_all(dir);
  return 0;
}
