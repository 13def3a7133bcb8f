// Service history after a repair of the customer database.
//
// RepairRecomm walks the history records of the last 124 days that have no
// due date and, for each, looks up the vehicle's profile type and the
// profile row of its service, then writes due date and due mileage from the
// intervals.
//
// CheckRecomm walks all history records by vehicle, service and latest due
// date first, and deletes every due record that follows another of the same
// vehicle and service.
#include <cmath>

#include "corrections/common.h"
#include "corrections/corrections.h"

namespace glf::corrections {

using engine::Value;

namespace {

constexpr int kRecentDays = 124;

// A value read as a number; false when it is empty or no number.
bool ReadNumber(const Value& v, double* out) {
  if (v.IsEmpty()) return false;
  try {
    *out = v.AsDouble();
    return true;
  } catch (const glf::Error&) {
    return false;
  }
}

}  // namespace

std::string Corrections::GetVehiProfile(const std::string& autoId) {
  std::string answer = "X";
  try {
    engine::ScopedDatabase db(
        form_.engine().OpenDatabase(form_.WorkPath("gearloft.mdb")));
    auto rs = db->OpenRecordset(
        "select AutoID,ProfileType from Automobile where AutoID=?",
        engine::RecordsetType::Dynaset, {Value(autoId)});
    if (!rs->Eof()) {
      const Value type = rs->Get("ProfileType");
      if (!type.IsEmpty()) answer = type.AsText();
    }
  } catch (const std::exception&) {
    // Any failure leaves the answer "X".
  }
  return answer;
}

void Corrections::RepairRecomm() {
  std::int64_t count = 0;
  try {
    const std::string path = form_.WorkPath("gearloft.mdb");
    engine::ScopedDatabase db(form_.engine().OpenDatabase(path));
    const platform::LocalDateTime now = form_.clock().Now();
    const double today =
        std::floor(platform::ToDateSerial({now.year, now.month, now.day}));
    // The records without a due date come first in due-date order and the
    // walk ends at the first record with one: so only those are selected
    // (in table order, the order of equal due dates). Selecting all recent
    // records in due-date order would make the engine look through every
    // record with a due date for the first recent one.
    auto rs = db->OpenRecordset(
        "select * from History where LastDate> ? and DueDate Is Null",
        engine::RecordsetType::Dynaset, {Value::Date(today - kRecentDays)});
    Changes changes(form_, ledger_, *db, "History",
                    IdentityFields(*db, "History"), &count);
    for (; !rs->Eof(); rs->MoveNext()) {
      try {
        const Value due = rs->Get("DueDate");
        if (!due.IsEmpty()) break;
        const Value autoId = rs->Get("AutoID");
        if (autoId.IsEmpty()) continue;
        const Value lastDate = rs->Get("LastDate");
        const std::string profile = GetVehiProfile(autoId.AsText());
        if (profile == "X") continue;
        // A record whose mileage, service or intervals cannot be read gets
        // no due date (it never borrows another record's values).
        double lastMileage = 0, service = 0, mileage = 0, months = 0;
        if (!ReadNumber(rs->Get("LastMileage"), &lastMileage)) continue;
        if (!ReadNumber(rs->Get("ServiceNo"), &service) || service == 0)
          continue;
        auto profiles = db->OpenRecordset(
            "select * from Profiles where ProfileType=? and ServiceNo=?",
            engine::RecordsetType::Dynaset, {Value(profile), Value(service)});
        if (profiles->Eof()) continue;
        const Value singleUse = profiles->Get("SingleUse");
        if (singleUse.IsNull() || singleUse.AsBool()) continue;
        if (!ReadNumber(profiles->Get("Mileage"), &mileage) ||
            !ReadNumber(profiles->Get("Months"), &months))
          continue;
        profiles->Close();
        if (mileage == 0 || months == 0) continue;
        const Value dueMileage = rs->Get("DueMileage");
        rs->Edit();
        rs->Set("DueDate", Value::Date(lastDate.AsDate() + months * 30));
        rs->Set("DueMileage", Value(lastMileage + mileage));
        changes.Update(*rs, {{"DueDate", due}, {"DueMileage", dueMileage}});
      } catch (const glf::Error&) {
        // A failed step skips this record; the pass goes on.
      }
    }
    changes.Commit();
  } catch (const std::exception&) {
    // No database or no records to walk: an empty pass, no line.
  }
  if (count > 0)
    form_.WriteErrorLog(std::to_string(count) +
                        " recommended services restored.");
}

void Corrections::CheckRecomm() {
  std::int64_t count = 0;
  try {
    const std::string path = form_.DataPath("gearloft.mdb");
    engine::ScopedDatabase db(form_.engine().OpenDatabase(path));
    auto rs = db->OpenRecordset(
        "select * from History order by AutoID,ServiceNo,DueDate Desc");
    Changes changes(form_, ledger_, *db, "History",
                    IdentityFields(*db, "History"), &count);
    form_.DoEvents();
    const int dueAt = rs->FieldIndex("DueDate");
    const int vehicleAt = rs->FieldIndex("AutoID");
    const int serviceAt = rs->FieldIndex("ServiceNo");
    std::string previousVehicle;
    std::int64_t previousService = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
      const Value autoId = rs->Get(vehicleAt);
      if (autoId.IsEmpty()) continue;
      const std::string vehicle = autoId.AsText();
      if (!rs->Get(dueAt).IsEmpty() && vehicle == previousVehicle &&
          rs->Get(serviceAt).AsInt() == previousService) {
        changes.Delete(*rs, "DueDate");
      } else {
        previousVehicle = vehicle;
        previousService = rs->Get(serviceAt).AsInt();
      }
    }
    changes.Commit();
  } catch (const std::exception& e) {
    form_.WriteErrorLog(std::string(e.what()) + " during CheckRecomm");
    return;
  }
  if (count > 0)
    form_.WriteErrorLog(std::to_string(count) +
                        " duplicate recommendation records removed.");
}

}  // namespace glf::corrections
