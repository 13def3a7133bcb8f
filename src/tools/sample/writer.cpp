// Creating and filling one sample database:
//   1. create the file through the engine, append the tables, store the
//      queries;
//   2. engine mode: begin an engine transaction and add rows through a
//      record set per table; SQLite mode: close the engine's handle, open the
//      file directly, BEGIN, and insert through one prepared statement per
//      table;
//   3. Finish commits and closes; the destructor rolls back what was not
//      committed.
#include "tools/sample/writer.h"

#include <sqlite3.h>

#include <cctype>
#include <stdexcept>

#include "engine/storage.h"
#include "platform/error.h"

namespace glf::sample {
namespace {

using engine::FieldType;
using engine::Value;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

Value CleanValue(const schema::Field& f) {
  switch (f.Type) {
    case FieldType::Text:
      return f.ZeroLengthText == schema::ZeroLength::kAllowed ? Value("")
                                                              : Value();
    case FieldType::Memo:
      return Value("");
    case FieldType::DateTime:
    case FieldType::LongBinary:
      return Value();
    case FieldType::Boolean:
      return Value(false);
    case FieldType::Currency:
      return Value::CurrencyUnits(0);
    case FieldType::Single:
    case FieldType::Double:
      return Value(0.0);
    default:
      return Value(0);
  }
}

void Check(sqlite3* db, int rc, const std::string& what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  throw glf::Error(what + ": " +
                   (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

}  // namespace

// ---- TableRows -------------------------------------------------------------

TableRows::TableRows(DbWriter& owner, const schema::Table& table)
    : owner_(owner), table_(table) {
  std::string names, marks;
  for (std::size_t i = 0; i < table.Fields.size(); ++i) {
    const schema::Field& f = table.Fields[i];
    labels_.push_back(table.Name + "." + f.Name);
    index_[Lower(f.Name)] = static_cast<int>(i);
    clean_.push_back(CleanValue(f));
    names += (i ? ", " : "") + QuoteName(f.Name);
    marks += i ? ", ?" : "?";
  }
  if (owner.mode_ == WriteMode::kEngine) {
    rs_ = owner.db_->OpenRecordset(table.Name, engine::RecordsetType::Dynaset);
  } else {
    const std::string sql = "INSERT INTO " + QuoteName(table.Name) + " (" +
                            names + ") VALUES (" + marks + ")";
    Check(owner.sqlite_,
          sqlite3_prepare_v2(owner.sqlite_, sql.c_str(), -1, &insert_, nullptr),
          "Preparing the rows of " + table.Name);
  }
  Reset();
}

TableRows::TableRows(TableRows&& o) noexcept
    : owner_(o.owner_),
      table_(o.table_),
      labels_(std::move(o.labels_)),
      index_(std::move(o.index_)),
      clean_(std::move(o.clean_)),
      row_(std::move(o.row_)),
      rs_(std::move(o.rs_)),
      insert_(o.insert_),
      count_(o.count_) {
  o.insert_ = nullptr;
}

TableRows::~TableRows() {
  if (insert_) sqlite3_finalize(insert_);
  if (rs_) {
    try {
      rs_->Close();
    } catch (...) {
    }
  }
}

void TableRows::Reset() { row_ = clean_; }

void TableRows::Set(std::string_view field, Value value) {
  auto it = index_.find(Lower(field));
  if (it == index_.end())
    throw std::logic_error("sample generator: no field " + std::string(field) +
                           " in " + table_.Name);
  row_[static_cast<std::size_t>(it->second)] = std::move(value);
}

void TableRows::Add() {
  for (std::size_t i = 0; i < row_.size(); ++i) {
    const schema::Field& f = table_.Fields[i];
    row_[i] = engine::CoerceToField(
        row_[i], f.Type, f.Size,
        f.ZeroLengthText == schema::ZeroLength::kAllowed, labels_[i]);
  }
  if (rs_) {
    rs_->AddNew();
    for (std::size_t i = 0; i < row_.size(); ++i)
      rs_->Set(static_cast<int>(i), row_[i]);
    rs_->Update();
  } else {
    for (std::size_t i = 0; i < row_.size(); ++i)
      engine::BindStoredValue(insert_, static_cast<int>(i + 1), row_[i],
                              table_.Fields[i].Type);
    const int rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    Check(owner_.sqlite_, rc, "Adding a row to " + table_.Name);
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
    // The definitions (and in engine mode the rows) go into one transaction:
    // one sync to disk instead of one per table and query.
    engine.BeginTrans();
    inTransaction_ = true;
    for (const schema::Table& t : schema.Tables)
      db_->AppendTableDef(schema::ToTableDef(t));
    for (const auto& [name, sql] : queries) db_->CreateQueryDef(name, sql);
    if (mode == WriteMode::kEngine) return;
    inTransaction_ = false;
    engine.CommitTrans();
    db_->Close();
    db_.reset();
    Check(
        nullptr,
        sqlite3_open_v2(path.c_str(), &sqlite_, SQLITE_OPEN_READWRITE, nullptr),
        "Opening " + path);
    // The file is new and nobody else knows it yet: a crash can only lose
    // the sample itself, so the load skips the syncs; a large page cache
    // keeps the indexes in memory until the commit writes them once.
    Check(sqlite_,
          sqlite3_exec(sqlite_,
                       "PRAGMA synchronous=OFF; PRAGMA cache_size=-393216",
                       nullptr, nullptr, nullptr),
          "Preparing " + path);
    Check(sqlite_, sqlite3_exec(sqlite_, "BEGIN", nullptr, nullptr, nullptr),
          "Beginning the rows of " + path);
    inTransaction_ = true;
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
  if (mode_ == WriteMode::kEngine) {
    if (inTransaction_) {
      inTransaction_ = false;
      engine_.CommitTrans();
    }
  } else if (inTransaction_) {
    inTransaction_ = false;
    Check(sqlite_, sqlite3_exec(sqlite_, "COMMIT", nullptr, nullptr, nullptr),
          "Committing the rows of " + path_);
  }
  Close();
}

void DbWriter::Close() noexcept {
  if (inTransaction_) {
    inTransaction_ = false;
    try {
      if (db_) {
        engine_.Rollback();
      } else {
        sqlite3_exec(sqlite_, "ROLLBACK", nullptr, nullptr, nullptr);
      }
    } catch (...) {
    }
  }
  if (sqlite_) {
    sqlite3_close_v2(sqlite_);
    sqlite_ = nullptr;
  }
  if (db_) {
    try {
      db_->Close();
    } catch (...) {
    }
    db_.reset();
  }
}

}  // namespace glf::sample
