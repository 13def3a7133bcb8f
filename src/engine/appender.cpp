// Database::AppendRows: the engine's bulk load. One INSERT of every field,
// prepared once per connection; each row's values pass the field rules
// (CoerceToField) and are bound as the engine stores them (BindField).
#include <algorithm>
#include <string>
#include <utility>

#include "engine/internal/connection.h"

namespace glf::engine {
namespace {

using detail::Stmt;
using detail::TableMeta;

class Appender : public RowAppender {
 public:
  Appender(std::shared_ptr<Connection> c, const TableMeta& t)
      : c_(std::move(c)),
        table_(t.name),
        fields_(t.fields),
        info_(t.shape.fields) {
    std::string names, marks;
    for (const FieldDef& f : fields_) {
      labels_.push_back(table_ + "." + f.Name);
      names += (names.empty() ? "" : ", ") + QuoteIdentifier(f.Name);
      marks += marks.empty() ? "?" : ", ?";
    }
    // OR FAIL: a one-row insert checks every unique index before it writes,
    // so a refused row leaves nothing and needs no statement journal.
    sql_ = "INSERT OR FAIL INTO " + t.quoted + " (" + names + ") VALUES (" +
           marks + ")";
  }

  const std::vector<FieldInfo>& Fields() const override { return info_; }

  void Add(std::vector<Value>& row) override {
    c_->CheckWritable();
    if (row.size() != fields_.size())
      throw glf::Error("A row for the table '" + table_ + "' needs " +
                           std::to_string(fields_.size()) + " values, not " +
                           std::to_string(row.size()) + ".",
                       kErrInvalidArgument);
    for (std::size_t i = 0; i < row.size(); ++i) {
      const FieldDef& f = fields_[i];
      row[i] = CoerceToField(std::move(row[i]), f.Type, f.Size,
                             f.AllowZeroLength, labels_[i]);
    }
    // Prepared once per connection; the lookup also checks that the
    // database is still open and restores lost transaction levels.
    Stmt& s = c_->Cached(sql_);
    for (std::size_t i = 0; i < row.size(); ++i)
      detail::BindField(s.get(), static_cast<int>(i + 1), row[i],
                        fields_[i].Type);
    s.Step();
    s.Reset();
  }

 private:
  std::shared_ptr<Connection> c_;
  std::string table_;
  std::vector<FieldDef> fields_;
  std::vector<FieldInfo> info_;
  std::vector<std::string> labels_;  // "Table.Field" for the rules' texts
  std::string sql_;
};

}  // namespace

void Database::SetCacheSize(std::int64_t kib) {
  // Never below what a transaction of the engine sets.
  conn_->Exec("PRAGMA cache_size=-" + std::to_string(std::max<std::int64_t>(
                                          kib, detail::kTransactionCacheKiB)));
  conn_->transactionCache = true;
}

std::unique_ptr<RowAppender> Database::AppendRows(const std::string& table) {
  Connection& c = *conn_;
  c.CheckWritable();
  c.RefreshCatalog();
  const detail::TableMeta* t = c.FindTableMeta(table);
  if (!t)
    throw glf::Error("Could not find the table '" + table +
                         "' in the database '" + c.path + "'.",
                     kErrNoSuchTableOrQuery);
  if (t->system)
    throw glf::Error(
        "Cannot update '" + t->name + "': the database or object is read-only.",
        kErrReadOnly);
  return std::make_unique<Appender>(conn_, *t);
}

}  // namespace glf::engine
