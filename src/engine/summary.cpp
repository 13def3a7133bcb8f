// The record set of a summary query (Count, Sum, Min, Max, Avg, GROUP BY):
// read-only, its rows computed by the plan's one SQLite statement when the
// record set opens and again at each MoveFirst / MoveLast, and held until
// then (one row per group), so no statement stays open between moves.
#include "engine/internal/connection.h"

namespace glf::engine::detail {
namespace {

// rows_ holds the snapshot of the statement's result, and pos_ indexes the current row within it.
// Every write method throws, so the snapshot only changes through Load.
class Summary final : public RecordsetBase {
 public:
  Summary(std::shared_ptr<Connection> c, const sql::SelectPlan& plan)
      : c_(std::move(c)),
        sql_(plan.sql),
        params_(plan.params),
        info_(plan.outputs) {
    // The record set registers with its connection before loading. If the first load throws, the
    // destructor will not run for a half-built object, so the registration is removed here before
    // rethrowing.
    c_->recordsets.insert(this);
    try {
      MoveFirst();
    } catch (...) {
      c_->recordsets.erase(this);
      throw;
    }
  }
  ~Summary() override {
    // closed_ means Close has already removed this record set from the connection's set.
    if (!closed_) c_->recordsets.erase(this);
  }

  bool Eof() const override { return pos_ >= rows_.size(); }
  bool Bof() const override { return bof_; }
  void MoveFirst() override {
    Load();
    pos_ = 0;
    // After a reload, Bof is true only when there are no rows. Then Eof is true as well.
    bof_ = rows_.empty();
  }
  void MoveNext() override {
    CheckUsable();
    // Moving on from the last row is allowed and leaves Eof true. Moving again after that raises
    // "No current record."
    if (Eof()) NoCurrent();
    ++pos_;
    bof_ = false;
  }
  void MoveLast() override {
    Load();
    // On an empty result, 0 equals rows_.size(), so Eof holds just as it does after MoveFirst.
    pos_ = rows_.empty() ? 0 : rows_.size() - 1;
    bof_ = rows_.empty();
  }
  int FieldCount() const override { return static_cast<int>(info_.size()); }
  const FieldInfo& Field(int index) const override {
    if (index < 0 || index >= FieldCount()) NotFound(std::to_string(index));
    return info_[static_cast<std::size_t>(index)];
  }
  int FieldIndex(const std::string& name) const override {
    for (std::size_t i = 0; i < info_.size(); ++i)
      if (NamesEqual(info_[i].Name, name)) return static_cast<int>(i);
    return -1;
  }
  const Value& Get(int index) const override {
    CheckUsable();
    if (Eof()) NoCurrent();
    // This call is made only for its range check, which raises "Item not found" for a bad index.
    Field(index);
    return rows_[pos_][static_cast<std::size_t>(index)];
  }
  const Value& Get(const std::string& name) const override {
    const int i = FieldIndex(name);
    if (i < 0) NotFound(name);
    return Get(i);
  }
  void Set(int, const Value&) override { ReadOnly(); }
  void Set(const std::string&, const Value&) override { ReadOnly(); }
  void AddNew() override { ReadOnly(); }
  void Edit() override { ReadOnly(); }
  void Update() override { ReadOnly(); }
  // ReadOnly never returns, so no return value is needed.
  std::int64_t QueueNew(const Refused&) override { ReadOnly(); }
  std::int64_t WriteQueued(const Refused&) override { return 0; }
  void CancelUpdate() override {
    throw glf::Error("Update or CancelUpdate without AddNew or Edit.",
                     kErrUpdateWithoutEdit);
  }
  void Delete() override { ReadOnly(); }
  bool Updatable() const override { return false; }
  void Close() override {
    if (closed_) return;
    c_->recordsets.erase(this);
    Invalidate();
  }
  void Invalidate() override {
    closed_ = true;
    // Besides emptying the snapshot, shrink_to_fit gives back its memory. closed_ then makes every
    // later read or move raise "The record set is closed."
    rows_.clear();
    rows_.shrink_to_fit();
  }

 private:
  [[noreturn]] static void NoCurrent() {
    throw glf::Error("No current record.", kErrNoCurrentRecord);
  }
  [[noreturn]] static void NotFound(const std::string& name) {
    throw glf::Error("Item not found in this collection ('" + name + "').",
                     kErrItemNotFound);
  }
  [[noreturn]] static void ReadOnly() {
    throw glf::Error("Operation must use an updatable query.",
                     kErrNotUpdatable);
  }
  void CheckUsable() const {
    if (closed_)
      throw glf::Error("The record set is closed.", kErrObjectClosed);
    c_->CheckOpen();
  }
  // Each load runs the statement afresh and rebinds the parameters in order from index 1. Column i
  // is read with the type of output i, so the plan's outputs must match the statement's columns
  // one for one.
  void Load() {
    CheckUsable();
    rows_.clear();
    Stmt s(c_->db, sql_, c_->path);
    int idx = 1;
    for (const Value& p : params_) BindParam(s.get(), idx++, p);
    while (s.Step()) {
      std::vector<Value> row(info_.size());
      for (std::size_t i = 0; i < info_.size(); ++i)
        row[i] = ReadColumn(s.get(), static_cast<int>(i), info_[i].Type);
      rows_.push_back(std::move(row));
    }
  }

  std::shared_ptr<Connection> c_;
  std::string sql_;
  std::vector<Value> params_;
  std::vector<FieldInfo> info_;
  std::vector<std::vector<Value>> rows_;
  std::size_t pos_ = 0;
  bool bof_ = true;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Recordset> MakeSummaryRecordset(std::shared_ptr<Connection> c,
                                                const sql::SelectPlan& plan) {
  return std::make_unique<Summary>(std::move(c), plan);
}

}  // namespace glf::engine::detail
