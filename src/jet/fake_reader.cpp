// A stand-in for glfdb-jet-read in the reader's tests: it streams a small
// made-up file (two tables of one Long column each, no stored queries) and
// misbehaves as its first argument says, so that crashes, hangs and garbage
// can be produced on demand:
//   fine          streams everything
//   crash-rows    aborts after 3 rows of table 0
//   hang-rows     stops sending (for ever) after 3 rows of table 0
//   garbage-rows  sends bytes that are no frame after 3 rows of table 0
//   bad-tag       sends a text value in table 0's Long column
//   crash-def     aborts inside the definition of table 1
//   crash-indexes aborts after the columns of table 0, before its indexes
//   fatal         reports that the file cannot be opened
//   silent        sends nothing at all, for ever
//   crash-again   like crash-rows, and a restarted reader dies at once
//   damaged-catalog  streams everything, with a catalog problem in its
//                 table list and a value of table 1's definition lost
// Each reader first notes its own arguments, so tests can see how the parent
// restarted it.
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <set>
#include <string>

#include "jet/stream.h"

namespace {

using namespace glf::jet;

void Send(FrameType type, const std::string& payload) {
  std::string out;
  AppendFrame(&out, type, payload);
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    ssize_t w = ::write(1, p, left);
    if (w <= 0) _exit(5);
    p += w;
    left -= static_cast<std::size_t>(w);
  }
}

[[noreturn]] void Hang() {
  for (;;) ::pause();
}

std::string Row(std::int64_t v, ValueTag tag = ValueTag::Int) {
  PayloadBuilder b;
  RowValue value;
  value.tag = tag;
  value.integer = v;
  value.text = "text";
  EncodeValue(&b, value);
  return b.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  std::uint32_t from = 0;
  std::set<std::uint32_t> skip;
  std::string self;
  for (int i = 1; i < argc; ++i)
    self += (i > 1 ? " " : "") + std::string(argv[i]);
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string_view v = argv[i + 1];
    if (std::string_view(argv[i]) == "--from") {
      std::from_chars(v.data(), v.data() + v.size(), from);
    } else {
      while (!v.empty()) {
        std::uint32_t u = 0;
        std::size_t comma = v.find(',');
        std::from_chars(v.data(), v.data() + std::min(comma, v.size()), u);
        skip.insert(u);
        v = comma == std::string_view::npos ? "" : v.substr(comma + 1);
      }
    }
  }
  const bool restarted = from > 0;
  if (mode == "silent") Hang();
  if (mode == "fatal") {
    Send(FrameType::Fatal, EncodeText("libmdb cannot open the file"));
    return 3;
  }
  if (mode == "crash-again" && restarted) std::abort();
  HelloInfo hello;
  hello.tables = {"First", "Second"};
  if (mode == "damaged-catalog")
    hello.catalogProblems = {"pages of it that cannot be read: 9"};
  Send(FrameType::Hello, EncodeHello(hello));
  bool noted = false;
  for (std::uint32_t unit = from; unit <= 4; ++unit) {
    if (skip.count(unit)) continue;
    Send(FrameType::UnitBegin, EncodeUnit(unit));
    if (!noted) {
      Send(FrameType::Note, EncodeText("started as: " + self));
      noted = true;
    }
    std::uint64_t items = 0;
    if (unit < 2) {
      if (unit == 1 && mode == "crash-def") std::abort();
      if (unit == 1 && mode == "damaged-catalog")
        Send(FrameType::Lost, EncodeText("its properties"));
      TableInfo t;
      t.ordinal = unit;
      t.name = hello.tables[unit];
      t.declaredRows = unit == 0 ? 5 : 2;
      t.columns.push_back(
          ColumnInfo{"ID", static_cast<std::uint8_t>(JetType::Long)});
      Send(FrameType::Table, EncodeTable(t));
      if (unit == 0 && mode == "crash-indexes") std::abort();
      t.indexes.push_back(
          IndexInfo{"PrimaryKey", true, true, false, {{0, false}}});
      Send(FrameType::Indexes, EncodeIndexes(t));
      items = 1;
    } else if (unit > 2) {
      const std::int64_t rows = unit == 3 ? 5 : 2;
      for (std::int64_t r = 0; r < rows; ++r) {
        if (unit == 3 && r == 3) {
          if (mode == "crash-rows" || mode == "crash-again") std::abort();
          if (mode == "hang-rows") Hang();
          if (mode == "garbage-rows") {
            static const char junk[] = "\xff\xff\xff\xff\xff\xff\xff\xff";
            (void)!::write(1, junk, sizeof junk);
            Hang();
          }
        }
        bool bad = mode == "bad-tag" && unit == 3 && r == 1;
        Send(FrameType::Row,
             Row(unit * 100 + r, bad ? ValueTag::Text : ValueTag::Int));
        ++items;
      }
    }
    Send(FrameType::UnitEnd, EncodeUnitEnd(unit, items));
  }
  Send(FrameType::Done, {});
  return 0;
}
