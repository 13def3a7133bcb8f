// libFuzzer target for the framed stream that the Jet reader's child writes:
// the bytes of a child that may have crashed or been corrupted. The input is
// split into frames twice, whole and in pieces whose sizes come from the
// input, and both splits must give the same frames; each frame is handed to
// the decoder of its type the way the importing parent does (a Row is read
// against the columns of the last Table decoded).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "jet/stream.h"

namespace {

using glf::jet::Frame;
using glf::jet::FrameSplitter;
using glf::jet::FrameType;

// Frames of `data` fed in pieces: piece i is `sizes[i % n]` bytes (all at
// once when `sizes` is empty). `broken` tells whether the splitter gave up.
std::vector<Frame> Split(const std::uint8_t* data, std::size_t size,
                         const std::vector<std::size_t>& sizes, bool* broken) {
  FrameSplitter splitter;
  std::vector<Frame> frames;
  std::size_t at = 0;
  for (std::size_t i = 0; at < size; ++i) {
    std::size_t n = sizes.empty() ? size : sizes[i % sizes.size()];
    if (n > size - at) n = size - at;
    splitter.Feed(reinterpret_cast<const char*>(data) + at, n);
    at += n;
    while (auto f = splitter.Next()) frames.push_back(std::move(*f));
  }
  *broken = splitter.Broken();
  return frames;
}

void DecodeAll(const std::vector<Frame>& frames) {
  std::optional<glf::jet::TableInfo> table;
  for (const Frame& f : frames) {
    std::string text;
    std::uint32_t unit = 0;
    std::uint64_t items = 0;
    switch (f.type) {
      case FrameType::Hello: {
        glf::jet::HelloInfo h;
        glf::jet::DecodeHello(f.payload, &h);
        break;
      }
      case FrameType::Table: {
        glf::jet::TableInfo t;
        if (glf::jet::DecodeTable(f.payload, &t)) table = std::move(t);
        break;
      }
      case FrameType::Indexes:
        if (table) glf::jet::DecodeIndexes(f.payload, &*table);
        break;
      case FrameType::Query: {
        glf::jet::QueryInfo q;
        glf::jet::DecodeQuery(f.payload, &q);
        break;
      }
      case FrameType::Row: {
        std::vector<glf::jet::RowValue> row;
        glf::jet::DecodeRow(f.payload, table ? table->columns.size() : 1, &row);
        break;
      }
      case FrameType::UnitBegin:
        glf::jet::DecodeUnit(f.payload, &unit);
        break;
      case FrameType::UnitEnd:
        glf::jet::DecodeUnitEnd(f.payload, &unit, &items);
        break;
      case FrameType::Note:
      case FrameType::Lost:
      case FrameType::Fatal:
      case FrameType::Done:
        glf::jet::DecodeText(f.payload, &text);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // The first bytes choose the piece sizes (1..16) of the second split.
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < size && i < 4; ++i) {
    sizes.push_back(data[i] % 16 + 1);
  }
  bool brokenWhole = false, brokenPieces = false;
  std::vector<Frame> whole = Split(data, size, {}, &brokenWhole);
  std::vector<Frame> pieces = Split(data, size, sizes, &brokenPieces);
  // How the bytes arrive must not change what they say.
  if (brokenWhole != brokenPieces || whole.size() != pieces.size()) abort();
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (whole[i].type != pieces[i].type ||
        whole[i].payload != pieces[i].payload) {
      abort();
    }
  }
  DecodeAll(whole);
  return 0;
}
