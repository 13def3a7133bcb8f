// Reading a genuine Jet file through the reader program glfdb-jet-read, in a
// child process, so that libmdb never runs inside the utility.
//
// ReadJetFile starts the reader on the file and hands what it streams to a
// JetSink: the table list, each table's definition, the stored queries, then
// each table's rows. When the reader crashes, stops making progress for the
// time limit, or sends anything that breaks the stream's rules, the unit it
// was reading (one table's definition or rows, or the queries) ends there,
// with whatever arrived kept, and a fresh reader goes on with the next unit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "jet/stream.h"

namespace glf::jet {

// Receives what the reader streams. Calls come in stream order; OnRow only
// between OnRowsBegin and the OnUnitEnd of the same table.
class JetSink {
 public:
  virtual ~JetSink() = default;
  virtual void OnHello(const HelloInfo& hello) = 0;
  // A table's columns; OnIndexes follows when its indexes could be read.
  virtual void OnTable(const TableInfo& table) = 0;
  virtual void OnIndexes(const TableInfo& table) = 0;
  virtual void OnQuery(const QueryInfo& query) = 0;
  virtual void OnRowsBegin(std::uint32_t table) = 0;
  virtual void OnRow(std::uint32_t table, const std::vector<RowValue>& row) = 0;
  // A note the reader sent while reading `unit`.
  virtual void OnNote(std::uint32_t unit, const std::string& text) = 0;
  // A value of `unit` the reader could not read whole (`text` says which
  // and why): one value lost.
  virtual void OnLostValue(std::uint32_t unit, const std::string& text) = 0;
  // The end of a unit: `failure` is empty when the reader finished it, and
  // otherwise says why its read ended early (crash, hang, garbage).
  virtual void OnUnitEnd(std::uint32_t unit, const std::string& failure) = 0;
};

// Unit numbers for a file with `tables` user tables (see stream.h).
inline std::uint32_t DefinitionUnit(std::uint32_t table) { return table; }
inline std::uint32_t QueriesUnit(std::uint32_t tables) { return tables; }
inline std::uint32_t RowsUnit(std::uint32_t tables, std::uint32_t table) {
  return tables + 1 + table;
}

struct ReadOptions {
  // The reader program; empty means FindReaderProgram().
  std::string program;
  // How long the reader may go without sending anything before its unit is
  // given up; the clock starts again with every piece of output.
  std::chrono::milliseconds timeLimit{60000};
};

// The reader program: glfdb-jet-read beside the running executable, else
// the one in the build tree this program was built in. Raises glf::Error
// when there is none.
std::string FindReaderProgram();

// Reads `path` (a genuine Jet file; the caller has identified it) into
// `sink`. Raises glf::Error when the file cannot be read at all (libmdb
// cannot open it or its catalog, or the reader fails before it sends the
// table list); everything later is reported through the sink.
void ReadJetFile(const std::string& path, const ReadOptions& options,
                 JetSink& sink);

// True when a value with tag `tag` may stand in a column of type `type`.
bool TagFitsType(ValueTag tag, std::uint8_t type);

}  // namespace glf::jet
