// The C stream stderr replaced by a cookie stream whose writes are split
// into lines and kept in memory, bounded, until the reader takes them.
#include "jet/libmdb_messages.h"

#include <stdio.h>

#include <cstring>

namespace glf::jet {
namespace {

constexpr std::size_t kMaxKept = 100;
constexpr std::size_t kMaxLineBytes = 1000;

struct Capture {
  std::function<int()> tag;
  std::string partial;  // the line being written
  std::vector<LibmdbMessage> kept;
  std::uint64_t dropped = 0;
};

Capture& State() {
  static Capture* c = new Capture;  // lives as long as the stream does
  return *c;
}

void EndLine(Capture& c) {
  std::string line = std::move(c.partial);
  c.partial.clear();
  while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  if (line.empty()) return;
  const int tag = c.tag ? c.tag() : -1;
  for (LibmdbMessage& m : c.kept) {
    if (m.text == line && m.tag == tag) {
      ++m.count;
      return;
    }
  }
  // A long value given up is a value lost: never left out of the count.
  if (c.kept.size() >= kMaxKept && !IsLongValueFailure(line)) {
    ++c.dropped;
    return;
  }
  c.kept.push_back(LibmdbMessage{std::move(line), 1, tag});
}

ssize_t WriteCaptured(void*, const char* data, size_t size) {
  Capture& c = State();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      EndLine(c);
    } else if (c.partial.size() < kMaxLineBytes) {
      c.partial.push_back(data[i]);
    }
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

void CaptureLibmdbMessages() {
  cookie_io_functions_t io{};
  io.write = WriteCaptured;
  FILE* f = fopencookie(nullptr, "w", io);
  if (!f) return;  // libmdb's lines then go to file descriptor 2 as before
  setvbuf(f, nullptr, _IONBF, 0);
  stderr = f;
}

void SetLibmdbMessageTag(std::function<int()> tag) {
  State().tag = std::move(tag);
}

std::vector<LibmdbMessage> TakeLibmdbMessages() {
  Capture& c = State();
  if (!c.partial.empty()) EndLine(c);
  std::vector<LibmdbMessage> out = std::move(c.kept);
  c.kept.clear();
  if (c.dropped > 0) {
    out.push_back(LibmdbMessage{
        std::to_string(c.dropped) + " further messages were left out", 1, -1});
    c.dropped = 0;
  }
  return out;
}

bool IsLongValueFailure(const std::string& text) {
  return text.find("Out of memory while reading OLE object") !=
         std::string::npos;
}

std::string DescribeLibmdbMessage(const LibmdbMessage& m) {
  std::string s = "libmdb: " + m.text;
  if (m.count > 1) s += " (" + std::to_string(m.count) + " times)";
  return s;
}

}  // namespace glf::jet
