// The management database "mgmtdata.mdb", the end-of-day records of the
// current years:
//   1. every invoiced order (status 6 to 9) with its service lines (one per
//      task, with the technician) and its payments (PayID counting up);
//   2. fleet accounts: a receivable payment ("AR" order number) some days
//      after each account invoice, its allocation to that invoice, and the
//      monthly statements (ARBillings) of the last year;
//   3. special-order parts (Inventory), counter sales (Invoices);
//   4. one summary per day (Summary, unique by day) and technicians' time
//      sheets of the last half year.
#include <algorithm>
#include <cmath>
#include <map>

#include "tools/sample/gen.h"
#include "tools/sample/vocab.h"

namespace glf::sample {
namespace {

using engine::Value;

// Rounds to cents, e.g. 12.345 gives 1234.5, rounded to 1235, then 12.35.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// Running totals for one day, filled by the writers before WriteSummary reads them.
struct DayTotals {
  double labor = 0, laborCost = 0, parts = 0, partsCost = 0, tax = 0, haz = 0;
  double supplies = 0, cash = 0, check = 0, visa = 0, mc = 0, disc = 0;
  double acct = 0, ar = 0;
  int units = 0, invoices = 0;
};

// Builds a comma list of the service numbers of the order's tasks, skipping tasks with no service,
// e.g. "3,7".
std::string TaskServices(const ShopModel& m, const OrderRec& o) {
  std::string s;
  for (int k = 0; k < o.nTasks; ++k) {
    const int no = vocab::Tasks()[m.tasks[o.firstTask + k].task].ServiceNo;
    if (no == 0) continue;
    if (!s.empty()) s += ",";
    s += std::to_string(no);
  }
  return s;
}

class MgmtWriter {
 public:
  // days_ has kSpanDays + 60 slots; only the first kSpanDays are written to Summary.
  MgmtWriter(const ShopModel& m, DbWriter& db)
      : m_(m),
        db_(db),
        r_(m.seed ^ 0x6d676d74ULL),
        days_(static_cast<std::size_t>(kSpanDays + 60)) {}

  // The order is needed: WriteOrders fills accountInvoices_ and advances payId_ for
  // WriteReceivables, and WriteSummary must come after every writer that adds to days_.
  void Run() {
    WriteOrders();
    WriteReceivables();
    WriteCounterSales();
    WriteSummary();
    WriteTimeSheets();
  }

 private:
  // Maps a day to its slot counted from the first day of the span, so that first day gives 0 and
  // the reference day gives kSpanDays - 1; days outside are clamped to the first or last slot.
  DayTotals& On(int day) {
    const int i = std::clamp(day - (kReferenceDay - kSpanDays + 1), 0,
                             static_cast<int>(days_.size()) - 1);
    return days_[static_cast<std::size_t>(i)];
  }

  // Writes one payment; PayID goes up by one per call, starting at 5001, and on-account payments
  // ('A') fall due 30 days after the day.
  void WritePayment(TableRows& pays, int day, int minute,
                    const std::string& order, std::uint32_t cust, double amount,
                    char method, bool paid) {
    pays.Set("WDate", Day(day));
    pays.Set("PayDate", DayTime(day, minute));
    pays.Set("OrderNumber", order);
    pays.Set("CustID", CustId(cust));
    pays.Set("Amount", amount);
    pays.Set("Method", std::string(1, method));
    pays.Set("Reference", method == 'K'   ? "Check " + r_.Digits(4)
                          : method == 'A' ? std::string("On account")
                                          : "Auth " + r_.Digits(6));
    pays.Set("PayID", ++payId_);
    pays.Set("PmtID", 1);
    pays.Set("Allocated", amount);
    pays.Set("Paid", paid);
    pays.Set("DueOn", Day(method == 'A' ? day + 30 : day));
    pays.Add();
  }

  // Writes each current invoiced order (status '6' and above) with its service lines,
  // special-order parts and payment, and adds its figures to the day's totals.
  void WriteOrders() {
    auto orders = db_.Rows("Orders");
    auto services = db_.Rows("Services");
    auto pays = db_.Rows("Payments");
    auto inventory = db_.Rows("Inventory");
    const auto kinds = vocab::Tasks();
    for (std::size_t i = m_.CurrentBegin(); i < m_.orders.size(); ++i) {
      const OrderRec& o = m_.orders[i];
      if (o.status < '6') continue;
      const std::string number = o.Number();
      const double total = Round2(o.Total());
      DayTotals& d = On(o.day);
      orders.Set("WDate", Day(o.day));
      orders.Set("ODate", Day(o.day));
      orders.Set("OrderNumber", number);
      orders.Set(
          "Desc",
          std::string(kinds[m_.tasks[o.firstTask].task].Desc).substr(0, 24));
      orders.Set("CustID", CustId(o.cust));
      orders.Set("AutoID", AutoId(o.veh));
      orders.Set("EmplID", m_.employees[o.writer].id);
      orders.Set("Services", TaskServices(m_, o));
      orders.Set("PartsTax", o.tax);
      orders.Set("HazWaste", o.haz);
      orders.Set("Total", total);
      orders.Set("WarSuppl", "COMPANY");
      orders.Set("Commission", Round2(o.labor * 0.1));
      orders.Set("Supplies", o.supplies);
      orders.Set("PTaxRate", kPartsTaxRate * 100);
      orders.Set("NonTaxable", o.labor);
      orders.Add();
      d.labor += o.labor;
      d.parts += o.parts;
      d.partsCost += o.partsCost;
      d.tax += o.tax;
      d.haz += o.haz;
      d.supplies += o.supplies;
      ++d.units;
      ++d.invoices;

      for (int k = 0; k < o.nTasks; ++k) {
        const OrderTask& t = m_.tasks[o.firstTask + k];
        const vocab::Task& kind = kinds[t.task];
        double partsCharge = 0, partsCost = 0;
        // Parts belong to the task whose slot matches taskSlot, so the charge and cost of each
        // line cover only that task's parts.
        for (int p = 0; p < o.nParts; ++p) {
          const OrderPart& op = m_.orderParts[o.firstPart + p];
          if (op.taskSlot != k) continue;
          partsCharge += m_.parts[op.part].price * op.qty;
          partsCost += m_.parts[op.part].cost * op.qty;
        }
        // The labor cost uses actual hours times the technician's pay rate, while the charge and
        // commission below use the task's estimated hours at the shop rate.
        const double laborCost = Round2(t.hours * m_.employees[t.tech].payRate);
        services.Set("WDate", Day(o.day));
        services.Set("AutoID", AutoId(o.veh));
        services.Set("OrderNumber", number);
        services.Set("Warranty", false);
        services.Set("ServiceNo", kind.ServiceNo);
        services.Set("ServiceMiles", m_.vehicles[o.veh].MilesOn(o.day));
        services.Set("LaborCharge", Round2(kind.EstHours * kLaborRate));
        services.Set("LaborCost", laborCost);
        services.Set("PartsCharge", Round2(partsCharge));
        services.Set("PartsCost", Round2(partsCost));
        services.Set("EmplID", m_.employees[t.tech].id);
        services.Set("Commission", Round2(kind.EstHours * kLaborRate * 0.1));
        services.Set("ActHours", static_cast<double>(t.hours));
        services.Set("EstHours", kind.EstHours);
        services.Set("SplitDetail", false);
        services.Set("Description", kind.Desc);
        services.Add();
        d.laborCost += laborCost;
      }

      for (int p = 0; p < o.nParts; ++p) {
        // Parts whose overall index is a multiple of ten count as special-order parts.
        if ((o.firstPart + p) % 10 != 0) continue;  // special-order parts
        const OrderPart& op = m_.orderParts[o.firstPart + p];
        const PartRec& part = m_.parts[op.part];
        inventory.Set("WDate", Day(o.day));
        inventory.Set("PartNumber", part.no);
        inventory.Set("OrderNumber", number);
        inventory.Set("Cost", part.cost);
        inventory.Set("Price", part.price);
        inventory.Set("Quan", static_cast<double>(op.qty));
        inventory.Set("SpecialOrder", true);
        inventory.Set("QuanUsed", static_cast<double>(op.qty));
        inventory.Set("SuppID", SuppId(part.supp));
        inventory.Set("Desc", vocab::Parts()[part.vocab].Desc);
        inventory.Set("Ref", "PO " + std::to_string(7000 + inventory.Count()));
        inventory.Set("EmplID", m_.employees[o.writer].id);
        inventory.Add();
      }

      if (o.status >= '7') {
        // Status '7' pays half, '8' goes on account, '9' is marked paid; e.g. a 250.00 total with
        // status '7' records 125.00.
        const char method = o.status == '8' ? 'A' : o.method;
        const double amount = o.status == '7' ? Round2(total / 2) : total;
        WritePayment(pays, o.day, o.minute, number, o.cust, amount, method,
                     o.status == '9');
        switch (method) {
          case 'C':
            d.cash += amount;
            break;
          case 'K':
            d.check += amount;
            break;
          case 'V':
            d.visa += amount;
            break;
          case 'M':
            d.mc += amount;
            break;
          case 'D':
            d.disc += amount;
            break;
          default:
            d.acct += amount;
            break;
        }
        // On-account invoices at least 20 days old are queued for a receivable payment, which then
        // falls on or before the reference day.
        if (method == 'A' && o.day <= kReferenceDay - 20)
          accountInvoices_.push_back(i);
      }
    }
  }

  // Each queued invoice gets a check payment 20 days later, numbered AR1000001 upward; about 2%
  // are voided, and a voided payment gets no allocation and no day total.
  void WriteReceivables() {
    auto pays = db_.Rows("Payments");
    auto alloc = db_.Rows("Allocations");
    auto bills = db_.Rows("ARBillings");
    // Keyed by customer and 30-day period counted back from the reference day; std::map gives the
    // statements in order of customer, then period.
    std::map<std::pair<std::uint32_t, int>, double> charges;  // cust, month
    int ar = 0;
    for (std::size_t i : accountInvoices_) {
      const OrderRec& o = m_.orders[i];
      const double amount = Round2(o.Total());
      const int day = o.day + 20;
      // Spreads payment times over 9:00 to 16:59, e.g. ar 70 gives 490 % 480 = 10, so minute 550.
      const int minute = 540 + (ar * 7) % 480;
      const std::string number = "AR" + std::to_string(1000001 + ar++);
      const bool voided = r_.Chance(0.02);
      pays.Set("Void", voided);
      WritePayment(pays, day, minute, number, o.cust, amount, 'K', true);
      if (!voided) {
        alloc.Set("PmtDate", DayTime(day, minute));
        // payId_ still holds the ID WritePayment just gave the payment.
        alloc.Set("PayID", payId_);
        alloc.Set("OrderNumber", o.Number());
        alloc.Set("Amount", amount);
        alloc.Set("CustID", CustId(o.cust));
        alloc.Add();
        On(day).ar += amount;
      }
      // Charges of the last 365 days go into the statements, voided payments included.
      if (o.day > kReferenceDay - 365)
        charges[{o.cust, (kReferenceDay - o.day) / 30}] += amount;
    }
    for (const auto& [key, amount] : charges) {
      // Period 0 is the open statement at the reference day; older periods are shown as paid. An
      // invoice 45 days old falls in period 1, so its statement is dated 30 days back and begins
      // 59 days back.
      const int statement = kReferenceDay - key.second * 30;
      bills.Set("WDate", Day(statement));
      bills.Set("LDate", Day(statement - 30));
      bills.Set("TDate", Day(statement));
      bills.Set("SDate", Day(statement - 29));
      bills.Set("CustID", CustId(key.first));
      bills.Set("Charges", Round2(amount));
      bills.Set("Payments", key.second == 0 ? 0.0 : Round2(amount));
      bills.Set("Balance", key.second == 0 ? Round2(amount) : 0.0);
      bills.Set("Days30", key.second == 0 ? Round2(amount) : 0.0);
      bills.Add();
    }
  }

  void WriteCounterSales() {
    auto inv = db_.Rows("Invoices");
    // At least five sales, otherwise one per 30 current orders, spread evenly over the span; e.g.
    // 600 orders give 20 sales one twentieth of the span apart.
    const std::size_t count =
        std::max<std::size_t>(5, (m_.orders.size() - m_.CurrentBegin()) / 30);
    for (std::size_t k = 0; k < count; ++k) {
      const int day = kReferenceDay - kSpanDays + 1 +
                      static_cast<int>(k * kSpanDays / count);
      const PartRec& p = m_.parts[r_.Below(m_.parts.size())];
      const int qty = r_.Between(1, 4);
      const double charge = Round2(p.price * qty);
      const double tax = Round2(charge * kPartsTaxRate);
      inv.Set("WDate", Day(day));
      inv.Set("IDate", Day(day));
      inv.Set("InvoiceNumber", "CS" + std::to_string(100001 + k));
      inv.Set("Desc", "Counter sale");
      inv.Set(
          "CustID",
          CustId(static_cast<std::uint32_t>(r_.Below(m_.customers.size()))));
      // The seller is always employee 1, so the model needs at least two employees.
      inv.Set("EmplID", m_.employees[1].id);
      inv.Set("PartsCharge", charge);
      inv.Set("PartsCost", Round2(p.cost * qty));
      inv.Set("PartsTax", tax);
      inv.Set("Total", Round2(charge + tax));
      inv.Set("PTaxRate", kPartsTaxRate * 100);
      inv.Add();
      On(day).cash += Round2(charge + tax);
      On(day).parts += charge;
      On(day).tax += tax;
    }
  }

  // One row per day of the span, so WDate is unique; only the reference day stays open.
  void WriteSummary() {
    auto sum = db_.Rows("Summary");
    for (std::size_t i = 0; i < static_cast<std::size_t>(kSpanDays); ++i) {
      const DayTotals& d = days_[i];
      const int day = kReferenceDay - kSpanDays + 1 + static_cast<int>(i);
      sum.Set("WDate", Day(day));
      sum.Set("Status", day == kReferenceDay ? "O" : "C");
      sum.Set("CashDrawer", 200.0);
      sum.Set("LaborCharge", Round2(d.labor));
      sum.Set("LaborCost", Round2(d.laborCost));
      sum.Set("PartsCharge", Round2(d.parts));
      sum.Set("PartsCost", Round2(d.partsCost));
      sum.Set("PartsTax", Round2(d.tax));
      sum.Set("HazWaste", Round2(d.haz));
      sum.Set("WOActivity", d.units);
      sum.Set("InvoiceActivity", d.invoices);
      sum.Set("CashIn", Round2(d.cash));
      sum.Set("CheckIn", Round2(d.check));
      sum.Set("MCardIn", Round2(d.mc));
      sum.Set("VisaIn", Round2(d.visa));
      sum.Set("DiscIn", Round2(d.disc));
      sum.Set("AcctIn", Round2(d.acct));
      sum.Set("ARPayments", Round2(d.ar));
      sum.Set("Supplies", Round2(d.supplies));
      sum.Set("Units", std::min(d.units, 32000));
      // Every day before the day preceding the reference day is marked as sent.
      sum.Set("SentToQB", day < kReferenceDay - 1);
      sum.Add();
    }
  }

  void WriteTimeSheets() {
    auto ts = db_.Rows("TimeSheets");
    // Covers the last 181 days; minute 450 plus up to 30 starts each sheet between 7:30 and 8:00,
    // and nine in ten sheets are eight hours.
    for (int day = kReferenceDay - 180; day <= kReferenceDay; ++day) {
      if (day % 7 < 2) continue;  // no Saturdays (0) and Sundays (1)
      for (std::uint16_t t : m_.techs) {
        ts.Set("WDate", Day(day));
        ts.Set("IDNumber", m_.employees[t].id);
        ts.Set("TSDate", DayTime(day, 450 + r_.Between(0, 30)));
        ts.Set("Hours", r_.Chance(0.9) ? 8.0 : 6.5);
        ts.Add();
      }
    }
  }

  const ShopModel& m_;
  DbWriter& db_;
  Prng r_;
  std::vector<DayTotals> days_;
  // Indexes into m_.orders queued by WriteOrders and read by WriteReceivables.
  std::vector<std::size_t> accountInvoices_;
  // Shared by every payment writer; the pre-increment in WritePayment makes 5001 the first ID.
  std::int32_t payId_ = 5000;
};

}  // namespace

// A temporary writer does all the work; its state lasts only for this call.
void WriteMgmtData(const ShopModel& m, DbWriter& db) {
  MgmtWriter(m, db).Run();
}

}  // namespace glf::sample
