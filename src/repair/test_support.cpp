/*
 * Gives the repair tests their fixture steps and probes: starting a built shop and pressing repair
 * for an option, reading databases back through the engine, and damaging database files page by
 * page. It also reads CRLF line files and the activity log, writes a stub program that leaves a
 * marker, and holds a database lock from a child process. Each probe opens its own engine and
 * closes it before returning, so it sees only what is on disk. CustomerFingerprint and RowCount
 * turn any failure into "" or -1, so tests compare them with plain equality.
 */
#include "repair/test_support.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/engine.h"
#include "platform/files.h"

namespace glf::repair::testing {

void RepairTest::StartShop(const std::string& commandLine,
                           const shell::testing::ShopSpec& spec) {
  shell::testing::BuildShop(dir.Path(), spec);
  Start(commandLine);
}

// The option is clicked first, so txtOther_Change runs with optOther already chosen. `other` is
// used only for optOther.
void RepairTest::Repair(shell::ControlId option, const std::string& other) {
  form.Option_Click(option);
  if (option == shell::ControlId::optOther) form.txtOther_Change(other);
  form.cmdRepair_Click();
}

// Builds "id=name;" pairs in CustID order, so two files compare equal only with the same
// customers. Any engine error gives "", the same as an empty table.
std::string CustomerFingerprint(const std::string& path) {
  try {
    engine::DBEngine engine;
    auto db = engine.OpenDatabase(path);
    auto rs =
        db->OpenRecordset("SELECT CustID, Name FROM Customer ORDER BY CustID");
    std::string text;
    for (; !rs->Eof(); rs->MoveNext()) {
      text += rs->Get("CustID").AsText() + "=" + rs->Get("Name").AsText() + ";";
    }
    rs->Close();
    db->Close();
    return text;
  } catch (const std::exception&) {
    return "";
  }
}

// Returns -1 when the file or table cannot be read, which keeps it apart from a real count of 0.
std::int64_t RowCount(const std::string& path, const std::string& table) {
  try {
    engine::DBEngine engine;
    auto db = engine.OpenDatabase(path);
    auto rs = db->OpenRecordset("SELECT * FROM " + table);
    std::int64_t rows = 0;
    for (; !rs->Eof(); rs->MoveNext()) ++rows;
    rs->Close();
    db->Close();
    return rows;
  } catch (const std::exception&) {
    return -1;
  }
}

// Sorted, so the result does not depend on the order the engine lists queries in.
std::vector<std::string> QueryNames(const std::string& path) {
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  std::vector<std::string> names;
  for (const engine::QueryDef& q : db->QueryDefs()) names.push_back(q.Name);
  db->Close();
  std::sort(names.begin(), names.end());
  return names;
}

// New rows get CustID 100, 101, ... up to 100 + rows - 1, all inside one transaction.
void AddCustomers(const std::string& path, int rows) {
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  engine.BeginTrans();
  auto rs = db->OpenRecordset("Customer");
  for (int i = 0; i < rows; ++i) {
    rs->AddNew();
    rs->Set("CustID", engine::Value(100 + i));
    rs->Set("Name", engine::Value("Customer " + std::to_string(i)));
    rs->Set("Type", engine::Value("A"));
    rs->Update();
  }
  rs->Close();
  engine.CommitTrans();
  db->Close();
}

// Raw bytes with no newline translation. A file that cannot be opened gives "".
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

namespace {

// A database file opened for overwriting pages, with its page size and
// number of pages (from the SQLite header).
struct PageFile {
  explicit PageFile(const std::string& path)
      : f(path, std::ios::in | std::ios::out | std::ios::binary) {
    // SQLite stores the page size big-endian at offset 16. Bytes 0x10 0x00 give 4096, and the
    // value 1 stands for 65536, which does not fit in two bytes.
    f.seekg(16);
    unsigned char size[2] = {0, 0};
    f.read(reinterpret_cast<char*>(size), 2);
    pageSize = (size[0] << 8) | size[1];
    if (pageSize == 1) pageSize = 65536;
    f.seekg(0, std::ios::end);
    // Whole pages only; page n starts at n * pageSize.
    pages = f.tellg() / pageSize;
  }
  void Overwrite(std::streamoff page, std::size_t bytes) {
    const std::string junk(bytes, '\xa5');
    f.seekp(page * pageSize);
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  std::fstream f;
  std::streamoff pageSize = 0;
  std::streamoff pages = 0;
};

}  // namespace

void CorruptPage(const std::string& path) {
  PageFile file(path);
  // Writes 64 bytes over the start of the last page.
  file.Overwrite(file.pages - 1, 64);  // the last page: a table's
}

void CorruptTableLeaf(const std::string& path) {
  PageFile file(path);
  std::vector<std::streamoff> leaves;
  // Page 0 starts with the file header, so its first byte is not a page type.
  for (std::streamoff page = 1; page < file.pages; ++page) {  // not the first
    char type = 0;
    file.f.seekg(page * file.pageSize);
    file.f.read(&type, 1);
    // 0x0D is SQLite's type byte for a table b-tree leaf page.
    if (type == 0x0D) leaves.push_back(page);
  }
  // With no leaf found, the file is left untouched.
  if (leaves.empty()) return;
  // Picks the middle leaf and overwrites the whole page. Leaves 3, 5 and 8 give page 5.
  file.Overwrite(leaves[leaves.size() / 2],
                 static_cast<std::size_t>(file.pageSize));
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  if (!platform::FileExists(platform::PosixFileSystem(), path)) return lines;
  const std::string text =
      platform::ReadTextFile(platform::PosixFileSystem(), path);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // Empty lines are dropped: "a\r\n\r\nb" gives "a" and "b". A lone "\n" stays inside its line.
    if (end > start) lines.push_back(text.substr(start, end - start));
    // Adding 2 steps over the CRLF. After the last line, start passes the text's end and the loop
    // stops.
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> LogTexts(const std::string& path) {
  std::vector<std::string> texts;
  for (const std::string& line : Lines(path)) {
    // "03/07/2024 02:05 pm " is 20 characters.
    texts.push_back(line.size() > 20 ? line.substr(20) : line);
  }
  return texts;
}

// The script writes its argument count into the marker file.
void WriteProgram(const std::string& path, const std::string& marker) {
  // Written aside and renamed, so that a waiter that sees the marker also
  // sees what it says.
  platform::WriteTextFile(platform::PosixFileSystem(), path,
                          "#!/bin/sh\necho \"$#\" > '" + marker +
                              ".part' && mv '" + marker + ".part' '" + marker +
                              "'\n");
  ::chmod(path.c_str(), 0755);
}

// Polls 600 times at 50 ms, about 30 seconds, before giving up.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 600; ++i) {
    if (platform::FileExists(platform::PosixFileSystem(), path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The child takes the lock and reports through the pipe: 'k' once it holds the lock, 'x' if
// locking threw. If the fork fails or the child dies before writing, the read sees end of file, c
// stays 0, and the constructor throws as well.
Holder::Holder(const std::string& database, platform::DatabaseLock::Mode mode) {
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    try {
      platform::DatabaseLock lock(platform::PosixFileSystem(), database, mode);
      (void)!::write(ready[1], "k", 1);
      // Sleeps forever, keeping the lock object alive until the destructor kills the process.
      for (;;) ::pause();
    } catch (...) {
      (void)!::write(ready[1], "x", 1);
    }
    // Reached only after a failed lock. _exit skips the exit handlers and stdio flushes the child
    // inherited from the test process.
    _exit(1);
  }
  ::close(ready[1]);
  char c = 0;
  (void)!::read(ready[0], &c, 1);
  ::close(ready[0]);
  if (c != 'k')
    throw std::runtime_error("the holder could not lock " + database);
}

// SIGKILL cannot be caught. waitpid returns only once the child has ended and been reaped.
Holder::~Holder() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace glf::repair::testing
