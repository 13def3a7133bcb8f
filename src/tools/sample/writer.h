// Writing one sample database: the file is created through the engine with
// every table of its schema and its stored queries, then rows are added
// table by table inside one engine transaction, either through the
// engine's record sets or through its bulk load (Database::AppendRows). In
// both ways every value first passes the engine's field rules
// (engine::CoerceToField), so a row the engine would refuse raises instead
// of being written.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/value.h"
#include "schema/schema.h"

namespace glf::sample {

enum class WriteMode {
  Engine,  // AddNew / Set / Update on a record set per table
  Bulk,    // the engine's bulk load, one RowAppender per table
};

class DbWriter;

// The rows of one table being added. Set the fields of the row, then Add();
// fields left unset get the empty value of a clean row: "" for Text that
// allows a zero-length value and for Memo, Null for other Text and for
// Date/Time, 0 for numbers, False for Boolean.
class TableRows {
 public:
  // Sets a field of the current row. Raises std::logic_error for a field the
  // table does not have (a generator fault, not a data fault).
  void Set(std::string_view field, engine::Value value);
  // Coerces every value by the field rules (raises glf::Error when one is
  // refused, writing nothing), writes the row and starts a clean one.
  void Add();
  std::int64_t Count() const { return count_; }

  TableRows(TableRows&&) noexcept;
  TableRows& operator=(TableRows&&) = delete;
  ~TableRows();

 private:
  friend class DbWriter;
  TableRows(DbWriter& owner, const schema::Table& table);
  void Reset();

  DbWriter& owner_;
  const schema::Table& table_;
  std::unordered_map<std::string, int> index_;  // lower-case name -> field
  std::vector<engine::Value> clean_;
  std::vector<engine::Value> row_;
  std::unique_ptr<engine::Recordset> rs_;        // engine mode
  std::unique_ptr<engine::RowAppender> append_;  // bulk mode
  std::int64_t count_ = 0;
};

class DbWriter {
 public:
  // Creates the database at `path` (raises when a file is there) in the
  // format option given (engine::kFormatOption16 or 32) with the General
  // locale, appends every table of `schema` in order and stores `queries`
  // (name, SQL) in order. Then opens the transaction the rows go into.
  DbWriter(engine::DBEngine& engine, const std::string& path,
           const schema::Schema& schema, int formatOption,
           const std::vector<std::pair<std::string, std::string>>& queries,
           WriteMode mode);
  // Closes the file; rows not yet committed by Finish are rolled back.
  ~DbWriter();
  DbWriter(const DbWriter&) = delete;
  DbWriter& operator=(const DbWriter&) = delete;

  // The rows of a table of the schema (exact name); several tables may be
  // filled side by side. Every TableRows ends before Finish.
  TableRows Rows(const std::string& table);
  // Commits every row and closes the database. Raises on failure.
  void Finish();

 private:
  friend class TableRows;
  void Close() noexcept;

  engine::DBEngine& engine_;
  std::string path_;
  const schema::Schema& schema_;
  WriteMode mode_;
  std::shared_ptr<engine::Database> db_;
  bool inTransaction_ = false;
};

}  // namespace glf::sample
