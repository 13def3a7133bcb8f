// The work-orders database "w_orders.mdb" and the archives ("*.arc"), which
// share its structure: for every order of the era its header (Orders), its
// tasks with their technician, the parts of each task, payments by status,
// quotes for estimates the customer approved, sublet work, surcharges and
// split technician hours. The newer structure adds the markers (Ver).
#include <algorithm>
#include <cmath>

#include "tools/sample/gen.h"
#include "tools/sample/vocab.h"

namespace glf::sample {
namespace {

using engine::Value;

// Rounds to whole cents by scaling to hundredths and back.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// Task status: 1 not started, 2 in process, C complete.
const char* TaskStatus(const OrderRec& o, int k) {
  if (o.status == '0' || o.status == '1') return "1";
  if (o.status == '2' || o.status == '3') return k == 0 ? "2" : "1";
  return "C";
}

}  // namespace

// Writes every model order of the given era, in model order, with its tasks, parts, payments,
// quotes, sublet work, surcharges and split hours. Era 2 is current; every other era is flagged
// Archive. The seed combines the model seed with a constant plus the era, so each era has its own
// stream. Chance and Digits are called only in some branches, so the rows one order gets change
// the draws of every later order.
void WriteWOrders(const ShopModel& m, DbWriter& db, int era) {
  Prng r(m.seed ^ (0x776f7264ULL + static_cast<std::uint64_t>(era)));
  auto orders = db.Rows("Orders");
  auto tasks = db.Rows("Tasks");
  auto parts = db.Rows("Parts");
  auto pays = db.Rows("Payments");
  auto quotes = db.Rows("Quotes");
  auto subs = db.Rows("Subs");
  auto surcharges = db.Rows("Surcharges");
  auto techs = db.Rows("Techs");
  const auto taskKinds = vocab::Tasks();
  const bool archived = era != 2;
  // Cleared by the first sublet row, which the era's first order always gets.
  bool firstOfEra = true;
  for (const OrderRec& o : m.orders) {
    if (o.era != era) continue;
    const std::string number = o.Number();
    const VehicleRec& v = m.vehicles[o.veh];
    orders.Set("OrderNumber", number);
    orders.Set("CustID", CustId(o.cust));
    orders.Set("AutoID", AutoId(o.veh));
    // Times are set against the order's minute: the estimate 90 minutes before it, and the promise
    // two hours after it but no later than minute 1200. Completion is 10 minutes before it (status
    // 4 and up), and payment at the minute itself (status 9 only).
    orders.Set("EstWODate", DayTime(o.day, o.minute - 90));
    orders.Set("PromisedDate", DayTime(o.day, std::min(o.minute + 120, 1200)));
    if (o.status >= '4')
      orders.Set("CompleteDate", DayTime(o.day, o.minute - 10));
    if (o.status == '9') orders.Set("PaidDate", DayTime(o.day, o.minute));
    orders.Set("WrittenBy", m.employees[o.writer].nick);
    orders.Set("Mileage", std::to_string(v.MilesOn(o.day)));
    orders.Set("Status", std::string(1, o.status));
    // The repair instructions quote the first task's description.
    orders.Set("RepairInst",
               "Customer states: " +
                   std::string(taskKinds[m.tasks[o.firstTask].task].Desc));
    orders.Set("EmplID", m.employees[o.writer].id);
    orders.Set("Total", Round2(o.Total()));
    // The tax rate is stored as a percentage: 0.0775 becomes 7.75.
    orders.Set("PartsTaxRate", kPartsTaxRate * 100);
    orders.Set("LaborTaxRate", 0.0);
    orders.Set("Archive", archived);
    orders.Add();

    for (int k = 0; k < o.nTasks; ++k) {
      const OrderTask& t = m.tasks[o.firstTask + k];
      const vocab::Task& kind = taskKinds[t.task];
      const char* status = TaskStatus(o, k);
      tasks.Set("OrderNumber", number);
      tasks.Set("TaskID", TaskId(t.task));
      tasks.Set("TaskDescription", kind.Desc);
      tasks.Set("Status", status);
      tasks.Set("ServiceNo", kind.ServiceNo);
      tasks.Set("EstHours", kind.EstHours);
      // Only completed tasks record actual hours.
      if (status[0] == 'C') tasks.Set("ActHours", static_cast<double>(t.hours));
      tasks.Set("Rate", kLaborRate);
      tasks.Set("Tech", m.employees[t.tech].nick);
      tasks.Set("LaborTaxable", false);
      tasks.Set("PartGroup", kind.PartGroup);
      // Tasks are scheduled half an hour apart, starting an hour before the order's minute.
      tasks.Set("Schedule", DayTime(o.day, o.minute - 60 + 30 * k));
      tasks.Set("Source", "S");
      tasks.Set("Archive", archived);
      tasks.Add();
      // About a fifth of completed tasks also get a Techs row with the task's hours; the Chance is
      // drawn only for completed tasks.
      if (status[0] == 'C' && r.Chance(0.2)) {
        techs.Set("OrderNumber", number);
        techs.Set("TechID", m.employees[t.tech].id);
        techs.Set("Task", TaskId(t.task));
        techs.Set("Hours", static_cast<double>(t.hours));
        techs.Set("Archive", archived);
        techs.Add();
      }
    }

    for (int k = 0; k < o.nParts; ++k) {
      const OrderPart& op = m.orderParts[o.firstPart + k];
      const PartRec& p = m.parts[op.part];
      const vocab::Part& kind = vocab::Parts()[p.vocab];
      parts.Set("OrderNumber", number);
      // Each part takes the TaskID of its own task, found through its taskSlot among the order's
      // tasks.
      parts.Set("TaskID", TaskId(m.tasks[o.firstTask + op.taskSlot].task));
      parts.Set("PartNo", p.no);
      parts.Set("PartDesc", kind.Desc);
      parts.Set("PartCondition", "N");
      parts.Set("PartBrand", kind.Brand);
      parts.Set("Quantity", static_cast<double>(op.qty));
      parts.Set("UnitPrice", p.price);
      parts.Set("Cost", p.cost);
      parts.Set("Taxable", true);
      parts.Set("SuppID", SuppId(p.supp));
      parts.Set("Archive", archived);
      parts.Set("SuggList", Round2(p.price * 1.1));
      parts.Add();
    }

    const double total = Round2(o.Total());
    // Only statuses 7 to 9 get a payment. Status 7 pays half the total and 8 is charged on account
    // ('A'); both keep PayStatus 1. Status 9 pays in full with PayStatus P.
    if (o.status >= '7') {
      const bool partial = o.status == '7';
      pays.Set("OrderNumber", number);
      pays.Set("PayNum", "1");
      pays.Set("PaymentDate", DayTime(o.day, o.minute));
      pays.Set("PayMethod", std::string(1, o.status == '8' ? 'A' : o.method));
      pays.Set("PayAmount", partial ? Round2(total / 2) : total);
      // The reference follows the order's own method: a check number for K, "On account" for A,
      // otherwise a six-digit authorization.
      pays.Set("PayReference", o.method == 'K'   ? "Check " + r.Digits(4)
                               : o.method == 'A' ? std::string("On account")
                                                 : "Auth " + r.Digits(6));
      pays.Set("PayStatus", o.status == '9' ? "P" : "1");
      pays.Set("Archive", archived);
      pays.Add();
    }
    // About one order in ten, estimates excepted, gets an approved quote for its full total.
    if (o.status != '0' && r.Chance(0.1)) {
      quotes.Set("OrderNumber", number);
      quotes.Set("QuoteNum", "1");
      quotes.Set("When", DayTime(o.day, o.minute - 80));
      quotes.Set("Amount", total);
      quotes.Set("Auth", "Customer");
      quotes.Set("Reason", "Estimate approved");
      quotes.Set("InPerson", r.Chance(0.5));
      quotes.Set("PhoneNum", Phone(r, "916"));
      quotes.Set("TotalTasks", static_cast<double>(o.nTasks));
      quotes.Set("Archive", archived);
      quotes.Add();
    }
    // About 3% of orders, plus the first order of each era, get a sublet row with a random
    // supplier.
    if (r.Chance(0.03) || firstOfEra) {  // every era has sublet work
      subs.Set("OrderNumber", number);
      subs.Set("SuppID", SuppId(static_cast<std::uint32_t>(
                             r.Below(vocab::Suppliers().size()))));
      subs.Set("Description", "Machine shop: resurface rotors");
      subs.Set("Amount", 45.0);
      subs.Set("TaskID", TaskId(m.tasks[o.firstTask].task));
      subs.Set("Status", "C");
      subs.Set("Cost", 30.0);
      subs.Set("Archive", archived);
      subs.Set("Tax", "N");
      subs.Add();
      firstOfEra = false;
    }
    // Shop supplies and hazardous waste each get a row only when the model's amount is positive.
    if (o.supplies > 0) {
      surcharges.Set("OrderNumber", number);
      surcharges.Set("Description", "Shop supplies");
      surcharges.Set("Amount", o.supplies);
      surcharges.Set("SType", "P");
      surcharges.Set("Acctg", "2");
      surcharges.Set("Max", 25.0);
      surcharges.Set("Archive", archived);
      surcharges.Add();
    }
    if (o.haz > 0) {
      surcharges.Set("OrderNumber", number);
      surcharges.Set("Description", "Hazardous waste");
      surcharges.Set("Amount", o.haz);
      surcharges.Set("SType", "F");
      surcharges.Set("Acctg", "H");
      surcharges.Set("Archive", archived);
      surcharges.Add();
    }
  }
  // In the newer structure only, one Ver row is written after all the orders.
  if (m.newStructure) {
    auto ver = db.Rows("Ver");
    ver.Set("Mileage", 7);
    ver.Set("Source", 4);
    ver.Add();
  }
}

}  // namespace glf::sample
