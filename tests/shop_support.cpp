/*
 * Supports end-to-end tests that run glfdbm-cli against copies of a shop. CliRun forks a child
 * that sleeps, sends its output and errors to a numbered file in the scratch folder, then starts
 * the CLI; Wait reaps the child and reads that file back. CopyFolder clones a shop, and
 * Fingerprint turns its four databases into sorted row texts that a test compares before and after
 * runs.
 */
#include "shop_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/engine.h"
#include "platform/files.h"

namespace glf::e2e {

namespace {

// Retries when a signal interrupts waitpid; any other error, or a child ended by a signal, gives
// -1.
int WaitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CliRun::CliRun(const std::vector<std::string>& args, int delayMs,
               const std::string& scratch) {
  static int serial = 0;
  // The static counter gives each run in the process its own file: run1.out, run2.out, and so on.
  outputPath_ = scratch + "run" + std::to_string(++serial) + ".out";
  const int fd =
      ::open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::usleep(static_cast<useconds_t>(delayMs) * 1000);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    std::string program = GLF_CLI_PATH;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{program.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    _exit(127);
  }
  ::close(fd);
}

CliRun::~CliRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // Reaping after the kill leaves no zombie behind.
    WaitStatus(pid_);
  }
}

Result CliRun::Wait() {
  Result r;
  r.status = WaitStatus(pid_);
  // Marks the run as finished so the destructor does not kill that pid again.
  pid_ = -1;
  r.output = Bytes(outputPath_);
  return r;
}

void CopyFolder(const std::string& from, const std::string& to) {
  for (const std::string& name :
       platform::FindFiles(platform::PosixFileSystem(), from, "*")) {
    platform::CopyFile(platform::PosixFileSystem(), from + name, to + name);
    struct stat st;
    if (::stat((from + name).c_str(), &st) == 0) {
      ::chmod((to + name).c_str(), st.st_mode & 0777);
    }
  }
}

std::vector<std::string> RowTexts(const std::string& path) {
  std::vector<std::string> rows;
  try {
    engine::DBEngine engine;
    auto db = engine.OpenDatabase(path, engine::OpenMode::Shared, true);
    for (const engine::TableListEntry& t : db->ListTables()) {
      if (t.TableType != engine::kTableTypeTable ||
          t.Name.rfind("MSys", 0) == 0) {
        continue;
      }
      auto rs = db->OpenRecordset(t.Name, engine::RecordsetType::Snapshot);
      for (; !rs->Eof(); rs->MoveNext()) {
        std::string row = t.Name;
        for (int i = 0; i < rs->FieldCount(); ++i) {
          row += "|" + engine::QueryText(rs->Get(i));
        }
        rows.push_back(row);
      }
      rs->Close();
    }
    db->Close();
  } catch (const std::exception&) {
    // Partial rows are dropped, so a database that fails partway reads as empty.
    rows.clear();
  }
  // Sorting makes the comparison independent of table and row order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::map<std::string, std::vector<std::string>> Fingerprint(
    const std::string& folder) {
  std::map<std::string, std::vector<std::string>> prints;
  for (const char* name :
       {"gearloft.mdb", "mgmtdata.mdb", "shopdata.mdb", "w_orders.mdb"}) {
    prints[name] = RowTexts(folder + name);
  }
  return prints;
}

}  // namespace glf::e2e
