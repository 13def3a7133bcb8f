// Driving the reader program over a file, unit by unit:
//
//   1. Start glfdb-jet-read on the file (from the next unit wanted, skipping
//      the rows of tables whose definition failed), with an environment of
//      its own ("C" locale, nothing that could steer libmdb).
//   2. Read its output with the time limit, split it into frames and check
//      each against the stream's order and the table's definition before the
//      sink sees it.
//   3. When it is done, stop. When it crashes, goes silent or breaks the
//      rules: kill it, end the unit under way with the reason (what arrived
//      is kept), and start a fresh reader after that unit.
#include "jet/reader.h"

#include <limits.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <set>

#include "jet/child.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/process.h"

namespace glf::jet {
namespace {

bool Executable(const std::string& path) {
  return platform::IsExecutableFile(path);
}

// "60", "0.5": a duration in seconds, without regard to the locale.
std::string Seconds(std::chrono::milliseconds ms) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, ms.count() / 1000.0);
  return std::string(buf, r.ptr);
}

std::vector<std::string> ReaderEnvironment() {
  std::vector<std::string> env{"LC_ALL=C"};
  // The sanitizer builds pass their settings on to the reader.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name))
      env.push_back(std::string(name) + "=" + v);
  return env;
}

class Session {
 public:
  Session(const std::string& path, const ReadOptions& options, JetSink& sink)
      : path_(path), options_(options), sink_(sink) {}

  void Run() {
    while (!finished_) RunOneReader();
  }

 private:
  // The first unit a reader started now would send.
  std::uint32_t Expected(std::uint32_t from) const {
    while (skip_.count(from)) ++from;
    return from;
  }
  std::uint32_t LastUnit() const { return 2 * n_; }
  bool IsRowsUnit(std::uint32_t u) const { return u > n_ && u <= LastUnit(); }
  std::uint32_t TableOf(std::uint32_t u) const {
    return u < n_ ? u : u - n_ - 1;
  }

  std::vector<std::string> Arguments() const {
    std::vector<std::string> args{path_};
    if (next_ > 0) {
      args.push_back("--from");
      args.push_back(std::to_string(next_));
    }
    if (!skip_.empty()) {
      std::string list;
      for (std::uint32_t u : skip_)
        list += (list.empty() ? "" : ",") + std::to_string(u);
      args.push_back("--skip");
      args.push_back(list);
    }
    return args;
  }

  void RunOneReader() {
    ChildProcess child(options_.program, Arguments(), ReaderEnvironment());
    FrameSplitter frames;
    helloHere_ = false;
    current_.reset();
    bool done = false;
    std::string failure;
    std::string chunk;
    while (!done && failure.empty()) {
      chunk.clear();
      auto r = child.Read(&chunk, options_.timeLimit);
      if (r == ChildProcess::ReadResult::Timeout) {
        failure = "the reader made no progress for " +
                  Seconds(options_.timeLimit) + " seconds";
        break;
      }
      if (r == ChildProcess::ReadResult::End) break;
      frames.Feed(chunk.data(), chunk.size());
      while (auto f = frames.Next()) {
        failure = Handle(*f, &done);
        if (!failure.empty() || done) break;
      }
      if (failure.empty() && frames.Broken())
        failure = "the reader sent data that cannot be read";
    }
    std::string status = child.Wait(/*kill=*/!done || !failure.empty());
    if (done && failure.empty()) {
      finished_ = true;
      return;
    }
    if (failure.empty())
      failure = status.empty() ? "the reader stopped before the end"
                               : "the reader stopped: " + status;
    std::string said = child.ErrorTail();
    if (!said.empty()) failure += " (its last message: " + said + ")";
    if (!helloHere_) {
      if (!haveHello_)
        throw glf::Error("The file '" + path_ + "' cannot be read: " +
                         (fatal_.empty() ? failure : fatal_) + ".");
      // A fresh reader that cannot even list the tables again will not get
      // further: every unit not read yet ends here.
      for (std::uint32_t u = Expected(next_); u <= LastUnit();
           u = Expected(u + 1))
        sink_.OnUnitEnd(u, failure);
      finished_ = true;
      return;
    }
    std::uint32_t failed = current_ ? *current_ : Expected(next_);
    if (failed > LastUnit()) {  // died after its last unit
      finished_ = true;
      return;
    }
    sink_.OnUnitEnd(failed, failure);
    // No rows without the table's columns (its indexes are not needed).
    if (failed < n_ && !defs_[failed]) skip_.insert(n_ + 1 + failed);
    next_ = failed + 1;
    if (Expected(next_) > LastUnit()) finished_ = true;
  }

  // Handles one frame; returns why the stream is broken, or "".
  std::string Handle(const Frame& f, bool* done) {
    const std::string garbage = "the reader sent data that cannot be read";
    if (f.type == FrameType::Fatal) {
      if (helloHere_ || !DecodeText(f.payload, &fatal_)) return garbage;
      return fatal_;
    }
    if (f.type == FrameType::Hello) {
      HelloInfo h;
      if (helloHere_ || !DecodeHello(f.payload, &h)) return garbage;
      if (haveHello_ && h.tables != hello_.tables)
        return "the file changed while it was read";
      if (!haveHello_) {
        hello_ = h;
        n_ = static_cast<std::uint32_t>(h.tables.size());
        defs_.assign(n_, std::nullopt);
        haveHello_ = true;
        sink_.OnHello(hello_);
      }
      helloHere_ = true;
      return {};
    }
    if (!helloHere_) return garbage;
    switch (f.type) {
      case FrameType::UnitBegin: {
        std::uint32_t u;
        if (current_ || !DecodeUnit(f.payload, &u) || u != Expected(next_) ||
            u > LastUnit())
          return garbage;
        current_ = u;
        rowsHere_ = 0;
        tableHere_ = false;
        indexesHere_ = false;
        if (IsRowsUnit(u) && defs_[TableOf(u)]) sink_.OnRowsBegin(TableOf(u));
        return {};
      }
      case FrameType::Table: {
        TableInfo t;
        if (!current_ || *current_ >= n_ || tableHere_ ||
            !DecodeTable(f.payload, &t) || t.ordinal != *current_ ||
            t.name != hello_.tables[t.ordinal])
          return garbage;
        tableHere_ = true;
        defs_[t.ordinal] = t;
        sink_.OnTable(t);
        return {};
      }
      case FrameType::Indexes: {
        if (!current_ || *current_ >= n_ || !tableHere_ || indexesHere_ ||
            !DecodeIndexes(f.payload, &*defs_[*current_]))
          return garbage;
        indexesHere_ = true;
        sink_.OnIndexes(*defs_[*current_]);
        return {};
      }
      case FrameType::Query: {
        QueryInfo q;
        if (!current_ || *current_ != n_ || !DecodeQuery(f.payload, &q))
          return garbage;
        sink_.OnQuery(q);
        return {};
      }
      case FrameType::Row: {
        if (!current_ || !IsRowsUnit(*current_)) return garbage;
        const std::uint32_t t = TableOf(*current_);
        if (!defs_[t]) return garbage;
        const auto& cols = defs_[t]->columns;
        if (!DecodeRow(f.payload, cols.size(), &row_)) return garbage;
        for (std::size_t i = 0; i < cols.size(); ++i)
          if (!TagFitsType(row_[i].tag, cols[i].type)) return garbage;
        ++rowsHere_;
        sink_.OnRow(t, row_);
        return {};
      }
      case FrameType::Note:
      case FrameType::Lost: {
        std::string text;
        if (!current_ || !DecodeText(f.payload, &text)) return garbage;
        if (f.type == FrameType::Note)
          sink_.OnNote(*current_, text);
        else
          sink_.OnLostValue(*current_, text);
        return {};
      }
      case FrameType::UnitEnd: {
        std::uint32_t u;
        std::uint64_t items;
        if (!current_ || !DecodeUnitEnd(f.payload, &u, &items) ||
            u != *current_)
          return garbage;
        if (IsRowsUnit(u) && items != rowsHere_) return garbage;
        if (u < n_ && items != (tableHere_ ? 1u : 0u)) return garbage;
        current_.reset();
        next_ = u + 1;
        if (u < n_ && !tableHere_) skip_.insert(n_ + 1 + u);
        sink_.OnUnitEnd(u, {});
        return {};
      }
      case FrameType::Done:
        if (current_ || !f.payload.empty() || Expected(next_) <= LastUnit())
          return garbage;
        *done = true;
        return {};
      default:
        return garbage;
    }
  }

  const std::string path_;
  const ReadOptions& options_;
  JetSink& sink_;
  bool finished_ = false;
  bool haveHello_ = false;
  HelloInfo hello_;
  std::uint32_t n_ = 0;
  std::vector<std::optional<TableInfo>> defs_;
  std::uint32_t next_ = 0;
  std::set<std::uint32_t> skip_;
  std::string fatal_;
  // The reader now running.
  bool helloHere_ = false;
  std::optional<std::uint32_t> current_;
  std::uint64_t rowsHere_ = 0;
  bool tableHere_ = false;
  bool indexesHere_ = false;
  std::vector<RowValue> row_;
};

}  // namespace

std::string FindReaderProgram() {
  try {
    const std::string dir = platform::ExecutableFolder();
    if (Executable(dir + "glfdb-jet-read")) return dir + "glfdb-jet-read";
  } catch (const glf::Error&) {
  }
#ifdef GLF_JET_READ_BUILD_PATH
  if (Executable(GLF_JET_READ_BUILD_PATH)) return GLF_JET_READ_BUILD_PATH;
#endif
  throw glf::Error(
      "The reader of older database files (glfdb-jet-read) is not installed "
      "beside the utility.");
}

void ReadJetFile(const std::string& path, const ReadOptions& options,
                 JetSink& sink) {
  ReadOptions o = options;
  if (o.program.empty()) o.program = FindReaderProgram();
  Session(path, o, sink).Run();
}

bool TagFitsType(ValueTag tag, std::uint8_t type) {
  if (tag == ValueTag::Null || tag == ValueTag::Unreadable) return true;
  switch (static_cast<JetType>(type)) {
    case JetType::Boolean:
      return tag == ValueTag::False || tag == ValueTag::True;
    case JetType::Byte:
    case JetType::Integer:
    case JetType::Long:
      return tag == ValueTag::Int;
    case JetType::Currency:
      return tag == ValueTag::Currency;
    case JetType::Single:
      return tag == ValueTag::Single;
    case JetType::Double:
      return tag == ValueTag::Double;
    case JetType::DateTime:
      return tag == ValueTag::Date;
    case JetType::Text:
    case JetType::Memo:
    case JetType::Guid:
      return tag == ValueTag::Text || tag == ValueTag::PartialText;
    case JetType::Binary:
    case JetType::Ole:
      return tag == ValueTag::Binary;
    case JetType::Numeric:
      return tag == ValueTag::Decimal;
  }
  return false;  // a type the reader cannot read gives only Unreadable
}

}  // namespace glf::jet
