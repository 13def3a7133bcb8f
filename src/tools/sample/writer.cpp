// Creating and filling one sample database:
//   1. create the file through the engine, begin an engine transaction,
//      append the tables, store the queries;
//   2. add rows through a record set per table (engine mode) or the
//      engine's bulk load per table (bulk mode), in the same transaction;
//   3. Finish commits and closes; the destructor rolls back what was not
//      committed.
#include "tools/sample/writer.h"

#include <cctype>
#include <stdexcept>

#include "platform/error.h"
#include "platform/names.h"
#include "schema/null_field_sets.h"

namespace glf::sample {
namespace {

using engine::FieldType;
using engine::Value;

constexpr std::int64_t kCacheKib = 384 * 1024;

}  // namespace

// ---- TableRows -------------------------------------------------------------

TableRows::TableRows(DbWriter& owner, const schema::Table& table)
    : owner_(owner), table_(table) {
  for (std::size_t i = 0; i < table.Fields.size(); ++i) {
    const schema::Field& f = table.Fields[i];
    index_[platform::FoldName(f.Name)] = static_cast<int>(i);
    clean_.push_back(engine::DefaultValueOf(
        f.Type, f.ZeroLengthText == schema::ZeroLength::Allowed));
  }
  if (owner.mode_ == WriteMode::Engine) {
    rs_ = owner.db_->OpenRecordset(table.Name, engine::RecordsetType::Dynaset);
  } else {
    append_ = owner.db_->AppendRows(table.Name);
  }
  Reset();
}

TableRows::TableRows(TableRows&& o) noexcept
    : owner_(o.owner_),
      table_(o.table_),
      index_(std::move(o.index_)),
      clean_(std::move(o.clean_)),
      row_(std::move(o.row_)),
      rs_(std::move(o.rs_)),
      append_(std::move(o.append_)),
      count_(o.count_) {}

TableRows::~TableRows() {
  if (rs_) {
    try {
      rs_->Close();
    } catch (...) {
    }
  }
}

void TableRows::Reset() { row_ = clean_; }

void TableRows::Set(std::string_view field, Value value) {
  auto it = index_.find(platform::FoldName(field));
  if (it == index_.end())
    throw std::logic_error("sample generator: no field " + std::string(field) +
                           " in " + table_.Name);
  row_[static_cast<std::size_t>(it->second)] = std::move(value);
}

void TableRows::Add() {
  // The engine converts each value by its field's rules ("Table.Field" in
  // the text of a refusal) before it writes anything.
  if (rs_) {
    rs_->AddNew();
    for (std::size_t i = 0; i < row_.size(); ++i)
      rs_->Set(static_cast<int>(i), row_[i]);
    rs_->Update();
  } else {
    append_->Add(row_);
  }
  ++count_;
  Reset();
}

// ---- DbWriter ---------------------------------------------------------------

DbWriter::DbWriter(
    engine::DBEngine& engine, const std::string& path,
    const schema::Schema& schema, int formatOption,
    const std::vector<std::pair<std::string, std::string>>& queries,
    WriteMode mode)
    : engine_(engine), path_(path), schema_(schema), mode_(mode) {
  db_ = engine.CreateDatabase(path, engine::kLocaleGeneral, formatOption);
  try {
    // The indexes of the largest tables stay in memory until the commit
    // writes them once.
    db_->SetCacheSize(kCacheKib);
    // The definitions and the rows go into one transaction: one sync to
    // disk instead of one per table, query and row.
    engine.BeginTrans();
    inTransaction_ = true;
    for (const schema::Table& t : schema.Tables)
      db_->AppendTableDef(schema::ToTableDef(t));
    // The engine's indexes of the empty values of the fields the null-field
    // correction visits, before the rows: a new shop never pays a scan.
    schema::KeepEmptiesIndexes(*db_, schema.kind);
    for (const auto& [name, sql] : queries) db_->CreateQueryDef(name, sql);
  } catch (...) {
    Close();
    throw;
  }
}

DbWriter::~DbWriter() { Close(); }

TableRows DbWriter::Rows(const std::string& table) {
  const schema::Table* t = schema_.FindTable(table);
  if (!t)
    throw std::logic_error("sample generator: no table " + table + " in " +
                           path_);
  return TableRows(*this, *t);
}

void DbWriter::Finish() {
  if (inTransaction_) {
    inTransaction_ = false;
    engine_.CommitTrans();
  }
  Close();
}

void DbWriter::Close() noexcept {
  if (inTransaction_) {
    inTransaction_ = false;
    try {
      engine_.Rollback();
    } catch (...) {
    }
  }
  if (db_) {
    db_->Close();
    db_.reset();
  }
}

}  // namespace glf::sample
