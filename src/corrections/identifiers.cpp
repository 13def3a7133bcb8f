// Identifiers and prices that other data can supply:
//   ResolveNullPrices    inventory items in table order: an empty list price
//                        becomes 1, empty price levels the list price;
//   ResolveAllocCustIDs  allocations by customer identifier (empty ones
//                        first): each takes the customer of the payment of
//                        the same date and PayID, until the first proper
//                        seven-character identifier;
//   ResolvePayIDs        receivable, non-void payments by PayID (empty ones
//                        first, then the lowest): consecutive numbers above
//                        the highest, until the first positive one;
//   ClearTechNull        tasks by technician (empty ones first): "~" and the
//                        employee of the matching service record.
#include "base/text.h"
#include "corrections/common.h"
#include "corrections/corrections.h"

namespace glf::corrections {

using engine::Value;

void Corrections::ResolveNullPrices() {
  std::int64_t count = 0;
  try {
    const std::string path = form_.DataPath("shopdata.mdb");
    engine::ScopedDatabase db(form_.engine().OpenDatabase(path));
    std::vector<std::string> identity = IdentityFields(*db, "Inventory");
    auto rs = db->OpenRecordset(
        "select " +
        detail::FieldList(
            {"InvPartNo", "InvPrice", "InvPriceW", "InvPriceC", "InvPriceS"},
            identity) +
        " from Inventory");
    Changes changes(form_, ledger_, *db, "Inventory", std::move(identity),
                    &count);
    const int priceAt = rs->FieldIndex("InvPrice");
    const char* const kLevels[] = {"InvPriceW", "InvPriceC", "InvPriceS"};
    int levelAt[3];
    for (int i = 0; i < 3; ++i) levelAt[i] = rs->FieldIndex(kLevels[i]);
    for (; !rs->Eof(); rs->MoveNext()) {
      if (const Value& listPrice = rs->Get(priceAt); listPrice.IsEmpty()) {
        Value before = listPrice;  // the row's value, kept for the ledger
        rs->Edit();
        rs->Set(priceAt, Value(1));
        changes.Update(*rs, {{"InvPrice", std::move(before)}},
                       false);  // not counted
      }
      std::vector<std::pair<std::string, Value>> filled;
      for (int i = 0; i < 3; ++i) {
        const Value& level = rs->Get(levelAt[i]);
        if (!level.IsEmpty()) continue;
        Value before = level;
        if (filled.empty()) rs->Edit();
        filled.emplace_back(kLevels[i], std::move(before));
      }
      if (filled.empty()) continue;
      const Value price = rs->Get(priceAt);
      for (int i = 0; i < 3; ++i)
        if (rs->Get(levelAt[i]).IsEmpty()) rs->Set(levelAt[i], price);
      changes.Update(*rs, filled);
    }
    changes.Commit();
  } catch (const std::exception& e) {
    form_.WriteErrorLog(
        std::string(
            "Unable to resolve null prices in the inventory listing; ") +
        e.what());
    return;
  }
  if (count > 0)
    form_.WriteErrorLog(std::to_string(count) +
                        " null prices resolved in the inventory listing.");
}

void Corrections::ResolveAllocCustIDs() {
  std::int64_t count = 0;
  try {
    const std::string path = form_.DataPath("mgmtdata.mdb");
    engine::ScopedDatabase db(form_.engine().OpenDatabase(path));
    auto rs = db->OpenRecordset("Select * from Allocations order by CustID");
    // The saves are committed in groups like every pass's; the payments are
    // looked up on the same connection, which no open group can block.
    Changes changes(form_, ledger_, *db, "Allocations",
                    IdentityFields(*db, "Allocations"), &count);
    for (; !rs->Eof(); rs->MoveNext()) {
      const Value custId = rs->Get("CustID");
      if (!custId.IsEmpty() && base::Utf8Length(custId.AsText()) == 7) break;
      const Value paid = rs->Get("PmtDate");
      if (paid.IsEmpty()) continue;  // no date to look the payment up by
      const Value payId = rs->Get("PayID");
      auto payments = db->OpenRecordset(
          "select * from Payments where PayDate=?",
          engine::RecordsetType::Dynaset,
          {Value::Date(engine::RoundDateSerial(paid.AsDate()))});
      for (; !payments->Eof(); payments->MoveNext()) {
        const Value id = payments->Get("PayID");
        if (id.IsNull() || payId.IsNull() || id.AsInt() != payId.AsInt())
          continue;
        rs->Edit();
        rs->Set("CustID", payments->Get("CustID"));
        changes.Update(*rs, {{"CustID", custId}});
        break;
      }
    }
    changes.Commit();
  } catch (const std::exception& e) {
    form_.WriteErrorLog(std::string(e.what()) + " during ResolveAllocCustIDs");
    return;
  }
  if (count > 0)
    form_.WriteErrorLog(std::to_string(count) +
                        " Customer Identifiers resolved in allocation table.");
}

void Corrections::ResolvePayIDs() {
  std::int64_t count = 0;
  try {
    const std::string path = form_.WorkPath("mgmtdata.mdb");
    engine::ScopedDatabase db(form_.engine().OpenDatabase(path));
    const std::string receivable =
        "Select * from Payments where left(ordernumber,2)='AR' and Void=0 "
        "order by PayID";
    std::int64_t next = 0;
    {
      auto top = db->OpenRecordset(receivable + " Desc");
      if (!top->Eof()) {
        const Value highest = top->Get("PayID");
        next = highest.IsEmpty() ? 1 : highest.AsInt() + 1;
      }
    }
    auto rs = db->OpenRecordset(receivable);
    Changes changes(form_, ledger_, *db, "Payments",
                    IdentityFields(*db, "Payments"), &count);
    for (; !rs->Eof(); rs->MoveNext()) {
      form_.DoEvents();
      const Value payId = rs->Get("PayID");
      if (!payId.IsEmpty() && payId.AsInt() > 0) break;
      rs->Edit();
      rs->Set("PayID", Value(static_cast<long long>(next)));
      changes.Update(*rs, {{"PayID", payId}});
      ++next;
    }
    changes.Commit();
  } catch (const std::exception& e) {
    form_.WriteErrorLog(std::string(e.what()) + " during ResolvePayIDs");
    return;
  }
  if (count > 0)
    form_.WriteErrorLog(std::to_string(count) +
                        " Null PayIDs resolved in the payments table.");
}

namespace {

// Whether a service record names the task: the same description, or, for a
// service without one, the same estimated hours. A value that cannot be
// compared is no match.
bool Matches(engine::Recordset& service, engine::Recordset& task) {
  try {
    const Value description = service.Get("Description");
    if (!description.IsEmpty()) {
      const Value wanted = task.Get("TaskDescription");
      return !wanted.IsNull() && description.AsText() == wanted.AsText();
    }
    const Value hours = service.Get("EstHours");
    const Value wanted = task.Get("EstHours");
    return !hours.IsNull() && !wanted.IsNull() &&
           hours.AsDouble() == wanted.AsDouble();
  } catch (const glf::Error&) {
    return false;
  }
}

}  // namespace

void Corrections::ClearTechNull(const std::string& database) {
  try {
    const std::string path = detail::DbPath(form_, database);
    engine::ScopedDatabase orders(form_.engine().OpenDatabase(path));
    engine::ScopedDatabase mgmt(
        form_.engine().OpenDatabase(form_.WorkPath("mgmtdata.mdb")));
    auto tasks = orders->OpenRecordset("Select * from Tasks order by Tech");
    // Each task filled adds 1 to NullFixCount once it is committed.
    Changes changes(form_, ledger_, *orders, orders->GetTableDef("Tasks").Name,
                    IdentityFields(*orders, "Tasks"), &run_.NullFixCount);
    for (; !tasks->Eof(); tasks->MoveNext()) {
      const Value tech = tasks->Get("Tech");
      if (!tech.IsEmpty()) break;
      auto services = mgmt->OpenRecordset(
          "Select * from Services where OrderNumber=?",
          engine::RecordsetType::Dynaset, {tasks->Get("OrderNumber")});
      if (services->Eof()) break;  // an order without service records
      try {
        for (; !services->Eof(); services->MoveNext()) {
          if (!Matches(*services, *tasks)) continue;
          tasks->Edit();
          tasks->Set("Tech", Value("~" + services->Get("EmplID").AsText()));
          changes.Update(*tasks, {{"Tech", tech}});
          break;
        }
      } catch (const glf::Error&) {
        // A failed step is skipped; the fill goes on with the next task.
      }
    }
    changes.Commit();
  } catch (const std::exception&) {
    // Opening a database, or testing a technician or the service list,
    // failed: the fill ends here.
  }
}

}  // namespace glf::corrections
