// The customer database "gearloft.mdb":
//   1. per customer and vehicle the figures the orders give (last visit,
//      visits, money spent, the last order of each service per vehicle);
//   2. the reference tables (Config, ProfileTypes, Profiles, Services,
//      Terms), the employees;
//   3. customers with their phones and tax exemptions, their vehicles;
//   4. the service history: per vehicle and service one record of the last
//      time it was done (from the orders, or older visits before them) with
//      its due date and mileage from the vehicle's profile;
//   5. the labor records of the last sixty days;
//   6. in the newer structure the markers (Ver) and settings (Registry).
#include <algorithm>
#include <cmath>

#include "tools/sample/gen.h"
#include "tools/sample/vocab.h"

namespace glf::sample {
namespace {

using engine::Value;

// Each vehicle owns kServices consecutive slots in the lastOrder table, so every ServiceNo a task
// maps to must lie in 1..12; service s of vehicle j sits at j * 12 + s - 1, e.g. service 4 of
// vehicle 2 at index 27.
constexpr int kServices = 12;

// Per-customer figures gathered from the orders; when count is 0 the customer has no orders and
// firstDay and lastDay stay 0, so readers test count before using the days.
struct Visits {
  int lastDay = 0, firstDay = 0, count = 0;
  double spent = 0;
};

// Writes the fixed reference tables, which draw nothing from the Prng and so do not shift the
// random stream of the later writers.
void WriteReference(const ShopModel& m, DbWriter& db) {
  {
    auto t = db.Rows("Config");
    t.Set("CompanyName", "Harbor Street Auto Care");
    // seed % 900000 + 100000 always gives six digits, e.g. seed 1234567 gives 334567 + 100000 =
    // 434567 and "GL-2014-434567".
    t.Set("SerialNumber",
          "GL-2014-" + std::to_string(100000 + m.seed % 900000));
    t.Set("BarNumber", "ARD 00271845");
    t.Set("Address1", "1420 Harbor Street");
    t.Set("City", "Riverton");
    t.Set("State", "CA");
    t.Set("Zip", "95814");
    t.Set("PhoneNumber", "(916) 555-0142");
    t.Set("FaxNumber", "916-555-0143");
    t.Set("ShipDate", Day(kReferenceDay - 3650));
    t.Set("InstallDate", Day(kReferenceDay - 3640));
    t.Set("Selection", 1.0);
    t.Add();
  }
  {
    auto t = db.Rows("ProfileTypes");
    const char* kTypes[][2] = {{"A", "Passenger car, normal use"},
                               {"B", "Light truck, severe use"},
                               {"C", "Fleet vehicle"},
                               {"X", "No maintenance reminders"}};
    for (const auto& [type, desc] : kTypes) {
      t.Set("ProfileType", type);
      t.Set("ProfileTypeDesc", desc);
      t.Add();
    }
  }
  {
    // Only types A, B and C get rows; type X has none, which is what makes Interval return false
    // for it.
    auto t = db.Rows("Profiles");
    for (const char* type : {"A", "B", "C"}) {
      for (const vocab::Service& s : vocab::Services()) {
        const int miles = type[0] == 'A'   ? s.MilesA
                          : type[0] == 'B' ? s.MilesB
                                           : s.MilesC;
        const int months = type[0] == 'A'   ? s.MonthsA
                           : type[0] == 'B' ? s.MonthsB
                                            : s.MonthsC;
        // A zero interval in months means the service is not recommended for this type, so no
        // profile row is written for it.
        if (months == 0) continue;
        t.Set("ProfileType", type);
        t.Set("ServiceNo", s.No);
        t.Set("Mileage", miles);
        t.Set("Months", months);
        t.Set("SingleUse", s.SingleUse);
        t.Add();
      }
    }
  }
  {
    auto t = db.Rows("Services");
    for (const vocab::Service& s : vocab::Services()) {
      t.Set("ServiceNo", s.No);
      t.Set("ServiceDesc", s.Desc);
      t.Set("Status", "A");
      t.Add();
    }
  }
  {
    auto t = db.Rows("Terms");
    struct Term {
      int id;
      const char* descr;
      const char* type;
      int day, delay;
    };
    constexpr Term kTerms[] = {{1, "COD", "C", 0, 0},
                               {2, "Net 30", "N", 0, 30},
                               {3, "10th", "D", 10, 0},
                               {4, "Net 15", "N", 0, 15}};
    for (const Term& x : kTerms) {
      t.Set("TermID", x.id);
      t.Set("Descr", x.descr);
      t.Set("Type", x.type);
      t.Set("Day", x.day);
      t.Set("Delay", x.delay);
      t.Add();
    }
  }
}

// For each employee, draws one street and one phone from r, in that order, so adding a draw here
// changes every customer and vehicle that follows.
void WriteEmployees(const ShopModel& m, DbWriter& db, Prng& r) {
  auto t = db.Rows("Employees");
  for (const EmployeeRec& e : m.employees) {
    const vocab::Place& p = vocab::Places()[e.place];
    t.Set("Name", e.name);
    t.Set("Address1", Street(r));
    t.Set("City", p.City);
    t.Set("State", p.State);
    t.Set("ZipCode", p.Zip);
    t.Set("HomePhone", Phone(r, p.Area));
    t.Set("NickName", e.nick);
    t.Set("IDNumber", e.id);
    t.Set("StartDate", Day(e.startDay));
    t.Set("Specialties", e.tech ? "Brakes" : "Service desk");
    t.Set("WorkSchedule", "MTWTF");
    t.Set("JobClass", e.tech ? "Technician" : "Advisor");
    t.Set("JobGrade", e.tech ? "A" : "S");
    t.Set("PayType", "H");
    t.Set("PayRate", e.payRate);
    // The password is the first eight characters of the nickname plus "1"; substr copes with
    // shorter nicknames.
    t.Set("Password", e.nick.substr(0, 8) + "1");
    t.Set("Security", e.tech ? "Tech" : "Manager");
    t.Set("LaborCom", e.tech ? 0.1 : 0.0);
    t.Set("PartsCom", e.tech ? 0.0 : 0.05);
    t.Set("Status", "A");
    t.Add();
  }
}

// A plate of one digit 1..9, three capital letters and the text of r.Digits(3).
std::string Plate(Prng& r) {
  std::string s = std::to_string(r.Between(1, 9));
  for (int i = 0; i < 3; ++i) s += static_cast<char>('A' + r.Below(26));
  return s + r.Digits(3);
}

// Seventeen characters from a 33-character alphabet that leaves out I, O and Q; sizeof - 1 keeps
// the terminating NUL out of the draw.
std::string Vin(Prng& r) {
  static constexpr char kVin[] = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
  std::string s;
  for (int i = 0; i < 17; ++i) s += kVin[r.Below(sizeof kVin - 1)];
  return s;
}

// Every customer row draws from r in a fixed order, and each Chance that succeeds adds further
// draws, so the names and phones of later customers depend on the outcomes for earlier ones.
void WriteCustomers(const ShopModel& m, DbWriter& db, Prng& r,
                    const std::vector<Visits>& byCust) {
  auto cust = db.Rows("Customer");
  auto phones = db.Rows("Phones");
  auto exempt = db.Rows("Exempt");
  const auto sources =
      m.newStructure ? vocab::SourceCodes4() : vocab::SourceCodes();
  for (std::uint32_t i = 0; i < m.customers.size(); ++i) {
    const CustomerRec& c = m.customers[i];
    const Visits& v = byCust[i];
    const vocab::Place& p = vocab::Places()[c.place];
    const std::string first = r.Pick(vocab::FirstNames());
    const std::string last = r.Pick(vocab::LastNames());
    // Fleet customers ('F') get a company name; others get "Last, First" cut to 26 characters.
    cust.Set("Name", c.type == 'F' ? std::string(r.Pick(vocab::Companies()))
                                   : (last + ", " + first).substr(0, 26));
    cust.Set("Address1", Street(r));
    if (r.Chance(0.15))
      cust.Set("Address2", "Apt " + std::to_string(r.Between(1, 40)));
    cust.Set("City", p.City);
    cust.Set("State", p.State);
    cust.Set("ZipCode", p.Zip);
    cust.Set("HomePhone", Phone(r, p.Area));
    if (r.Chance(0.4))
      cust.Set("WorkPhone",
               "(" + std::string(p.Area) + ") " + Phone(r, p.Area).substr(4));
    cust.Set("Type", std::string(1, c.type));
    cust.Set("CustID", CustId(i));
    cust.Set("CreditLimit", c.type == 'F' ? 5000.0 : 0.0);
    if (c.type == 'F') cust.Set("Notes", "Net 30 fleet account.");
    // With visits, the customer dates from 0 to 400 days before the first order; without any, from
    // 30 to 4000 days before the reference day.
    const int since = v.count ? v.firstDay - r.Between(0, 400)
                              : kReferenceDay - r.Between(30, 4000);
    cust.Set("Since", Day(since));
    cust.Set("Source", r.Pick(sources));
    if (v.count) cust.Set("LastIn", Day(v.lastDay));
    cust.Set("DollarsSpent", std::round(v.spent * 100) / 100);
    // The visit count is capped at 32000.
    cust.Set("Visits", std::min(v.count, 32000));
    cust.Set("QBCust", c.type == 'F');
    cust.Set("Tax", "Y");
    cust.Set("TermID", c.type == 'F' ? 2 : 1);
    cust.Set("Interest", c.type == 'F');
    cust.Set("Phone1Desc", "Home");
    cust.Set("Phone2Desc", "Work");
    cust.Add();
    if (r.Chance(0.6)) {
      phones.Set("PhoneDesc", "Cell");
      phones.Set("PhoneNum", Phone(r, p.Area));
      phones.Set("CustID", CustId(i));
      phones.Set("PhoneOrder", 1);
      phones.Add();
    }
    // Only fleet customers whose index is a multiple of 3 get an exemption; ExemptID is the count
    // of rows written so far plus one, so the IDs run 1, 2, 3.
    if (c.type == 'F' && i % 3 == 0) {
      exempt.Set("ExemptID", static_cast<int>(exempt.Count() + 1));
      exempt.Set("TargetID", 3);
      exempt.Set("eType", "S");
      exempt.Set("CustID", CustId(i));
      exempt.Add();
    }
  }
}

void WriteVehicles(const ShopModel& m, DbWriter& db, Prng& r,
                   const std::vector<int>& lastDay) {
  auto t = db.Rows("Automobile");
  static constexpr const char* kOptions[] = {"AC", "PS", "ACPS", "4W", "TOW"};
  for (std::uint32_t j = 0; j < m.vehicles.size(); ++j) {
    const VehicleRec& v = m.vehicles[j];
    const vocab::Vehicle& kind = vocab::Vehicles()[v.model];
    // A vehicle that never appears in an order is dated 400 to 2000 days before the reference day,
    // and its mileage is taken at that date.
    const int seen =
        lastDay[j] ? lastDay[j] : kReferenceDay - r.Between(400, 2000);
    const int miles = v.MilesOn(seen);
    t.Set("AutoMake", kind.Make);
    t.Set("AutoModel", kind.Model);
    // Pads one-digit years to two characters, e.g. year 7 gives "07".
    t.Set("AutoYear", (v.year < 10 ? "0" : "") + std::to_string(v.year));
    t.Set("AutoEngDisp", kind.EngDisp);
    t.Set("AutoCyl", kind.Cyl);
    t.Set("AutoLicPlate", Plate(r));
    t.Set("AutoVIN", Vin(r));
    t.Set("AutoLastIn", Day(seen));
    t.Set("AutoMileage", std::to_string(miles));
    t.Set("AutoOptions", r.Pick(std::span<const char* const>(kOptions)));
    t.Set("CustID", CustId(v.cust));
    t.Set("AutoID", AutoId(j));
    t.Set("ProfileType", std::string(1, v.profile));
    // (24 - year + 100) % 100 is the vehicle's age in years; year 20 gives 4 years, so 1460 days
    // back; year 98 gives 26. A further 30 to 300 days is subtracted.
    t.Set("ProdDate", Day(kReferenceDay - 365 * ((24 - v.year + 100) % 100) -
                          r.Between(30, 300)));
    // Miles per day times 30.4 gives an average per month, e.g. 35 per day gives 1064.
    t.Set("AveMileage", std::round(v.milesPerDay * 30.4));
    t.Set("CurMileage", miles);
    if (m.customers[v.cust].type == 'F')
      t.Set("Fleet", "Unit " + std::to_string(j % 1000));
    t.Set("Color", vocab::Colors()[v.color]);
    t.Set("State", vocab::Places()[m.customers[v.cust].place].State);
    t.Set("RegID", "R" + std::to_string(1000001 + j));
    t.Set("Options2", "PS");
    t.Add();
  }
}

// Writes one record per vehicle and service: the last order for it when there is one, otherwise,
// until the vehicle holds `wanted` records, a made-up earlier visit.
void WriteHistory(const ShopModel& m, DbWriter& db, Prng& r,
                  const std::vector<std::uint32_t>& lastOrder) {
  auto t = db.Rows("History");
  // The first day of the books kept in the orders.
  const int start = kReferenceDay - kSpanDays + 1;
  for (std::uint32_t j = 0; j < m.vehicles.size(); ++j) {
    const VehicleRec& v = m.vehicles[j];
    // Drawn for every vehicle, even one whose orders already cover the target, so the stream
    // advances the same amount regardless.
    const int wanted = r.Between(3, 8);
    int have = 0;
    for (int s = 1; s <= kServices; ++s)
      have += lastOrder[j * kServices + s - 1] != 0;
    for (int s = 1; s <= kServices; ++s) {
      // lastOrder holds order index plus one; 0 means no order touched this service on this
      // vehicle.
      const std::uint32_t o = lastOrder[j * kServices + s - 1];
      int day = 0;
      std::string number;
      if (o) {
        day = m.orders[o - 1].day;
        number = m.orders[o - 1].Number();
      } else if (have < wanted && r.Chance(0.6)) {
        ++have;
        day = start - r.Between(30, 700);  // a visit before the current books
      } else {
        continue;
      }
      const int miles = v.MilesOn(day);
      t.Set("AutoID", AutoId(j));
      t.Set("ServiceNo", s);
      t.Set("LastDate", Day(day));
      t.Set("LastMileage", miles);
      t.Set("OrderNumber", number);
      int dueMiles = 0, months = 0;
      // Due date and mileage come only from services that have an interval for the profile; the
      // reminder is two weeks before a due date counted as 30 days per month, e.g. 6 months from
      // day 1000 gives due day 1180 and reminder day 1166.
      if (Interval(v.profile, s, &dueMiles, &months)) {
        t.Set("DueDate", Day(day + months * 30));
        t.Set("DueMileage", miles + dueMiles);
        t.Set("ReminderDate", Day(day + months * 30 - 14));
      }
      t.Add();
    }
  }
}

// Labor lines for current orders of the last 60 days; orders with status '0' or '1' are skipped.
void WriteLabor(const ShopModel& m, DbWriter& db) {
  auto t = db.Rows("Labor");
  const auto tasks = vocab::Tasks();
  for (std::size_t i = m.CurrentBegin(); i < m.orders.size(); ++i) {
    const OrderRec& o = m.orders[i];
    if (o.day < kReferenceDay - 60 || o.status == '0' || o.status == '1')
      continue;
    for (int k = 0; k < o.nTasks; ++k) {
      const OrderTask& ot = m.tasks[o.firstTask + k];
      t.Set("IDNumber", m.employees[ot.tech].id);
      t.Set("OrderNumber", o.Number());
      t.Set("TaskID", TaskId(ot.task));
      t.Set("Description", tasks[ot.task].Desc);
      t.Set("Date", Day(o.day));
      // Task k is logged an hour before the order's minute plus 15 minutes per task, as a fraction
      // of a day, e.g. minute 600 and task 2 give 570 / 1440.
      t.Set("Time", Value::Date((o.minute - 60 + 15 * k) / 1440.0));
      t.Set("Hours", static_cast<double>(ot.hours));
      // Statuses '6' and above count as closed.
      t.Set("Status", o.status >= '6' ? "C" : "O");
      // RecID numbers the rows from 1 in the order they are written.
      t.Set("RecID", static_cast<double>(t.Count() + 1));
      t.Set("Rate", kLaborRate);
      t.Set("WDate", Day(o.day));
      t.Add();
    }
  }
}

// Fixed rows that only the newer structure has.
void WriteMarkers(DbWriter& db) {
  auto ver = db.Rows("Ver");
  ver.Set("Mileage", 7);
  ver.Set("Source", 4);
  ver.Add();
  auto reg = db.Rows("Registry");
  const char* kRows[][3] = {{"DBIndex", "1", "ALL*"},
                            {"ReportPrinter", "Front Desk LaserJet", "0001"},
                            {"LastBackup", "06/27/2024", "0001"},
                            {"ReminderDays", "14", "ALL*"}};
  for (const auto& [name, data, loc] : kRows) {
    reg.Set("Name", name);
    reg.Set("Data", data);
    reg.Set("LocCode", loc);
    reg.Add();
  }
}

}  // namespace

void WriteGearloft(const ShopModel& m, DbWriter& db) {
  // The model seed is mixed with a constant that differs from the one MgmtWriter uses, so each
  // database draws its own stream from the same seed.
  Prng r(m.seed ^ 0x67656172ULL);
  std::vector<Visits> byCust(m.customers.size());
  std::vector<int> lastDay(m.vehicles.size(), 0);
  std::vector<std::uint32_t> lastOrder(m.vehicles.size() * kServices, 0);
  // One pass over the orders of every era, skipping status '0', builds the per-customer visits,
  // each vehicle's last order day and the last order of each service per vehicle.
  for (std::size_t i = 0; i < m.orders.size(); ++i) {
    const OrderRec& o = m.orders[i];
    if (o.status == '0') continue;
    Visits& v = byCust[o.cust];
    // firstDay is set from the first counted order in vector order, and lastDay is overwritten by
    // each later one.
    if (!v.count) v.firstDay = o.day;
    v.lastDay = o.day;
    ++v.count;
    v.spent += o.Total();
    lastDay[o.veh] = o.day;
    for (int k = 0; k < o.nTasks; ++k) {
      const int s = vocab::Tasks()[m.tasks[o.firstTask + k].task].ServiceNo;
      // Index plus one is stored so 0 can mean none; a later order for the same vehicle and
      // service replaces an earlier one.
      if (s > 0)
        lastOrder[o.veh * kServices + s - 1] =
            static_cast<std::uint32_t>(i + 1);
    }
  }
  // Employees, customers, vehicles and history share r and must run in this order to reproduce the
  // same database from a seed.
  WriteReference(m, db);
  WriteEmployees(m, db, r);
  WriteCustomers(m, db, r, byCust);
  WriteVehicles(m, db, r, lastDay);
  WriteHistory(m, db, r, lastOrder);
  WriteLabor(m, db);
  if (m.newStructure) WriteMarkers(db);
}

std::string Phone(Prng& r, const char* area) {
  return std::string(area) + "-555-" + r.Digits(4);
}

std::string Street(Prng& r) {
  return std::to_string(r.Between(10, 9999)) + " " + r.Pick(vocab::Streets());
}

// Searches the service list for serviceNo and fills miles and months from the column of the
// profile type; it returns false for a profile other than A, B or C, for a number not in the list,
// for a single-use service, or when either interval is zero.
bool Interval(char profile, int serviceNo, int* miles, int* months) {
  if (profile != 'A' && profile != 'B' && profile != 'C') return false;
  for (const vocab::Service& s : vocab::Services()) {
    if (s.No != serviceNo) continue;
    *miles = profile == 'A' ? s.MilesA : profile == 'B' ? s.MilesB : s.MilesC;
    *months = profile == 'A'   ? s.MonthsA
              : profile == 'B' ? s.MonthsB
                               : s.MonthsC;
    return !s.SingleUse && *months > 0 && *miles > 0;
  }
  return false;
}

}  // namespace glf::sample
