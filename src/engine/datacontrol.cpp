// The Data control: Refresh closes what is open, then opens the database and
// the record source; on failure the control is left detached.
#include "engine/datacontrol.h"

namespace glf::engine {

DataControl::~DataControl() { Close(); }

void DataControl::Refresh() {
  Close();
  if (DatabaseName.empty()) return;
  try {
    database_ = Held ? engine_.OpenDatabase(DatabaseName, *Held, ReadOnly)
                     : engine_.OpenDatabase(
                           DatabaseName,
                           Exclusive ? OpenMode::Exclusive : OpenMode::Shared,
                           ReadOnly);
    if (!RecordSource.empty())
      recordset_ = database_->OpenRecordset(RecordSource);
  } catch (...) {
    Close();
    throw;
  }
}

void DataControl::RefreshRecordset() {
  if (!database_) return Refresh();
  CloseRecordset();
  if (!RecordSource.empty())
    recordset_ = database_->OpenRecordset(RecordSource);
}

void DataControl::CloseRecordset() {
  if (recordset_) recordset_->Close();
  recordset_.reset();
}

void DataControl::Close() {
  CloseRecordset();
  if (database_) database_->Close();
  database_.reset();
}

}  // namespace glf::engine
