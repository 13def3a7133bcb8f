// The marks of the corrections' change ledger: one row of MSysLedger per
// committed group, written on the group's own connection inside its open
// transaction.
#include "engine/internal/connection.h"

namespace glf::engine {

using detail::Connection;
using detail::Stmt;

namespace {

bool HasLedgerTable(Connection& c) {
  Stmt s(c.db,
         "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = "
         "'MSysLedger'",
         c.path);
  return s.Step();
}

}  // namespace

void Database::MarkLedgerGroup(const std::string& id) {
  Connection& c = *conn_;
  c.CheckWritable();
  c.RecoverLevels();
  if (!HasLedgerTable(c))
    c.Exec(CatalogCreateSql(*FindCatalogTable("MSysLedger")));
  Stmt s(c.db, "INSERT INTO MSysLedger(GroupId) VALUES (?)", c.path);
  detail::BindText(s.get(), 1, id);
  s.Step();
}

std::vector<std::string> Database::LedgerGroups() const {
  Connection& c = *conn_;
  c.CheckOpen();
  c.RecoverLevels();
  std::vector<std::string> ids;
  if (!HasLedgerTable(c)) return ids;
  Stmt s(c.db, "SELECT GroupId FROM MSysLedger", c.path);
  while (s.Step()) {
    const unsigned char* p = sqlite3_column_text(s.get(), 0);
    ids.emplace_back(p ? reinterpret_cast<const char*>(p) : "");
  }
  return ids;
}

void Database::ClearLedgerGroups() {
  Connection& c = *conn_;
  c.CheckWritable();
  c.RecoverLevels();
  if (HasLedgerTable(c)) c.Exec("DELETE FROM MSysLedger");
}

}  // namespace glf::engine
