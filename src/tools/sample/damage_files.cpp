// The damage words: validation, and the file damage done on closed files.
// A corrupted page is chosen from the middle of the file: the first page of
// table rows at or after the middle (wrapping round, page 1 excluded), or
// failing that the first b-tree page, so that SQLite meets the garbage
// where it expects a page header.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "tools/sample/damage.h"
#include "tools/sample/prng.h"

namespace glf::sample {
namespace {

constexpr const char* kDataWords[] = {"nulls", "history", "prices",
                                      "ids",   "sources", "queries"};
constexpr const char* kFileWords[] = {"corrupt:", "truncate:", "missing:"};

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The file of a file word, resolved in the folder without regard to case.
std::string TargetOf(const std::string& folder, const std::string& name) {
  const std::string path =
      platform::ResolvePath(platform::PosixFileSystem(), folder + name);
  if (!platform::FileExists(platform::PosixFileSystem(), path))
    throw glf::Error("Damage: there is no file '" + name + "' in '" + folder +
                     "'.");
  return path;
}

// The first `limit` bytes of a file (all of it when it is shorter).
std::vector<char> ReadHead(const std::string& path, std::uint64_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw glf::Error("Damage: could not read '" + path + "'.");
  std::vector<char> bytes(static_cast<std::size_t>(
      std::min(limit, platform::FileSize(platform::PosixFileSystem(), path))));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw glf::Error("Damage: could not read '" + path + "'.");
  return bytes;
}

// The page size of an SQLite file, 0 when it is none.
std::size_t PageSize(const std::vector<char>& bytes) {
  if (bytes.size() < 100 || std::string(bytes.data(), 15) != "SQLite format 3")
    return 0;
  const unsigned v = (static_cast<unsigned char>(bytes[16]) << 8) |
                     static_cast<unsigned char>(bytes[17]);
  return v == 1 ? 65536 : v;
}

void Corrupt(const std::string& path, Prng& r) {
  const std::vector<char> bytes =
      ReadHead(path, platform::FileSize(platform::PosixFileSystem(), path));
  const std::size_t page = PageSize(bytes);
  std::size_t offset = 0, length = 0;
  if (page == 0 || bytes.size() < 2 * page) {
    // Not a database (or a single page): garbage over its middle half.
    offset = bytes.size() / 4;
    length = std::max<std::size_t>(1, bytes.size() / 2);
  } else {
    // A page of table rows if there is one (reading the table then fails),
    // else any b-tree page (the integrity check fails).
    const std::size_t pages = bytes.size() / page;
    std::size_t chosen = pages / 2;
    bool found = false;
    for (const auto& types :
         {std::vector<int>{13}, std::vector<int>{2, 5, 10}}) {
      for (std::size_t k = 0; k < pages && !found; ++k) {
        const std::size_t p = (pages / 2 + k) % pages;  // 0-based page index
        if (p == 0) continue;
        const int type = static_cast<unsigned char>(bytes[p * page]);
        if (std::find(types.begin(), types.end(), type) != types.end()) {
          chosen = p;
          found = true;
        }
      }
    }
    offset = chosen * page;
    length = page;
  }
  std::vector<char> garbage(length);
  for (char& c : garbage) c = static_cast<char>(r.Next() & 0xff);
  garbage[0] = static_cast<char>(0x77);  // never a valid page type
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  f.flush();
  if (!f)
    throw glf::Error("Damage: could not overwrite a page of '" + path + "'.");
}

void Truncate(const std::string& path) {
  const std::uint64_t size =
      platform::FileSize(platform::PosixFileSystem(), path);
  const std::vector<char> head = ReadHead(path, 100);
  const std::size_t page = PageSize(head);
  std::uint64_t cut = size / 2;
  if (page != 0 && size >= 2 * page) cut = (size / page / 2) * page + page / 2;
  std::error_code ec;
  std::filesystem::resize_file(path, cut, ec);
  if (ec)
    throw glf::Error("Damage: could not cut '" + path + "': " + ec.message());
}

}  // namespace

void ValidateDamage(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    bool known = false;
    for (const char* d : kDataWords) known = known || w == d;
    for (const char* f : kFileWords) {
      if (!StartsWith(w, f)) continue;
      const std::string name = w.substr(std::string(f).size());
      // A name in the folder, never a path: the word must not reach beyond.
      if (name.empty() || name == "." || name == ".." ||
          name.find('/') != std::string::npos ||
          name.find('\\') != std::string::npos)
        throw std::invalid_argument("--damage " + w +
                                    " needs a file name of the folder");
      known = true;
    }
    if (!known)
      throw std::invalid_argument(
          "unknown damage '" + w +
          "' (nulls, history, prices, ids, sources, queries, corrupt:FILE, "
          "truncate:FILE, missing:FILE)");
  }
}

void ApplyFileDamage(const std::string& folder,
                     const std::vector<std::string>& words,
                     std::uint64_t seed) {
  Prng r(seed ^ 0x64616d67ULL);
  for (const std::string& w : words) {
    const std::size_t colon = w.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = w.substr(colon + 1);
    const std::string path = TargetOf(folder, name);
    if (StartsWith(w, "corrupt:")) {
      Corrupt(path, r);
    } else if (StartsWith(w, "truncate:")) {
      Truncate(path);
    } else {
      platform::DeleteFile(platform::PosixFileSystem(), path);
    }
  }
}

}  // namespace glf::sample
