// The Data control: a connection bound to a database name and a record
// source (a table name, a SELECT text or empty), opened by Refresh. The
// windows keep one per database; the null-field correction keeps one bound
// between calls.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"

namespace glf::engine {

class DataControl {
 public:
  explicit DataControl(DBEngine& engine) : engine_(engine) {}
  ~DataControl();

  std::string DatabaseName;
  std::string RecordSource;
  bool Exclusive = false;
  bool ReadOnly = false;
  // The caller's exclusive lock on DatabaseName, when it holds one: the
  // database is then opened under it (DBEngine::OpenDatabase with a held
  // lock) instead of taking a lock of its own. Must outlive the open.
  const platform::DatabaseLock* Held = nullptr;

  // Closes what is open, then opens the database (unless DatabaseName is
  // empty, which leaves the control detached) and, when RecordSource is not
  // empty, a record set on it. Raises the engine's error when either cannot
  // be opened; the control is then detached.
  void Refresh();
  // Opens a record set on RecordSource over the database already open,
  // closing the control's record set first (the database stays open and
  // is not opened again); with no database open it is Refresh. Raises the
  // engine's error when the record set cannot be opened; the control then
  // has no record set but keeps its database.
  void RefreshRecordset();

  // The open record set / database, or null.
  Recordset* recordset() { return recordset_.get(); }
  Database* database() { return database_.get(); }
  // Closes the record set only.
  void CloseRecordset();
  // Closes both.
  void Close();

 private:
  DBEngine& engine_;
  std::shared_ptr<Database> database_;
  std::unique_ptr<Recordset> recordset_;
};

}  // namespace glf::engine
