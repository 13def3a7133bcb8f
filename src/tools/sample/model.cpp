// Building the shop model:
//   1. employees (a fixed share of them technicians), scaled to the shop;
//   2. inventory items: the vocabulary's parts in numbered variants;
//   3. customers and their vehicles;
//   4. work orders: three per customer in the current years plus a tenth
//      of that in each archive year, spread evenly over the days, each with
//      one to three standard tasks and the parts they use; totals computed
//      the way the shop bills them.
// Every draw comes from one generator seeded with the seed, in this order.
#include "tools/sample/model.h"

#include <algorithm>
#include <cmath>

#include "tools/sample/prng.h"
#include "tools/sample/vocab.h"

namespace glf::sample {
namespace {

// Rounds to whole cents; order totals are rounded at each addition and again at the end.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// Offsets the index by 100001, so index 0 with prefix "C" becomes "C100001".
std::string Padded(const char* prefix, std::uint32_t n) {
  return prefix + std::to_string(100001 + n);
}

// Adds 4 employees plus one per 2500 customers, kept between 4 and 60: 10000 customers give 8.
// Employee 0 is always a technician and employee 1 never is, so techs is never empty, which
// AddOrder's technician draw relies on. Employee 1 also writes most orders.
void AddEmployees(ShopModel& m, Prng& r, int customers) {
  const int count = std::clamp(4 + customers / 2500, 4, 60);
  for (int i = 0; i < count; ++i) {
    EmployeeRec e;
    const std::string first = r.Pick(vocab::FirstNames());
    const std::string last = r.Pick(vocab::LastNames());
    e.name = (first + " " + last).substr(0, 20);
    e.nick = first.substr(0, 12);
    // Each id is three digits, two digits, then 1000 + the employee index, so ids are unique.
    e.id = std::to_string(r.Between(100, 899)) + "-" + r.Digits(2) + "-" +
           std::to_string(1000 + i);
    e.tech =
        i != 1 && (i == 0 || r.Chance(0.7));  // the second one runs the desk
    // Technicians earn 22.00 to 38.00; other employees earn 18.00 to 26.00.
    e.payRate =
        e.tech ? r.Between(2200, 3800) / 100.0 : r.Between(1800, 2600) / 100.0;
    e.startDay = kReferenceDay - r.Between(200, 6000);
    e.place = static_cast<std::uint16_t>(r.Below(vocab::Places().size()));
    if (e.tech) m.techs.push_back(static_cast<std::uint16_t>(i));
    m.employees.push_back(std::move(e));
  }
}

// Creates one part per 40 customers, with at least three variants of each vocabulary part and at
// most 4000 parts. std::clamp requires three times the vocabulary size to be no more than 4000.
// Variants cycle through the vocabulary, so part i is kind i modulo the kind count.
void AddParts(ShopModel& m, Prng& r, int customers) {
  const auto kinds = vocab::Parts();
  const std::size_t count =
      std::clamp<std::size_t>(customers / 40, 3 * kinds.size(), 4000);
  for (std::size_t i = 0; i < count; ++i) {
    PartRec p;
    p.vocab = static_cast<std::uint16_t>(i % kinds.size());
    const vocab::Part& v = kinds[p.vocab];
    // The running index makes each part number unique: the prefix, a dash, then 1000 + i.
    p.no = std::string(v.Prefix) + "-" + std::to_string(1000 + i);
    p.cost = Round2(r.Between(v.CostLo * 100, v.CostHi * 100) / 100.0);
    // The price marks the cost up by 35% to 74%.
    p.price = Round2(p.cost * (1.35 + r.Below(40) / 100.0));
    p.supp = static_cast<std::uint16_t>(r.Below(vocab::Suppliers().size()));
    m.parts.push_back(std::move(p));
  }
}

// Creates the customers and their vehicles in customer order. vehStart records where each
// customer's vehicles begin, plus a final end entry, so it has one more entry than there are
// customers.
void AddCustomers(ShopModel& m, Prng& r, int customers) {
  m.customers.resize(static_cast<std::size_t>(customers));
  m.vehStart.reserve(m.customers.size() + 1);
  for (auto& c : m.customers) {
    // Every sixteenth customer is a fleet account, so that even a small
    // sample has receivables.
    const std::size_t i = static_cast<std::size_t>(&c - m.customers.data());
    // Customers 3, 19, 35 and so on are fleet accounts; each other customer is inactive with
    // chance 0.05, otherwise retail.
    c.type = i % 16 == 3 ? 'F' : r.Chance(0.05) ? 'X' : 'R';
    c.place = static_cast<std::uint16_t>(r.Below(vocab::Places().size()));
    m.vehStart.push_back(static_cast<std::uint32_t>(m.vehicles.size()));
    // Fleets own 2 to 4 vehicles; others own 2 with chance 0.45, otherwise 1. Every customer has
    // at least one vehicle, which AddOrder's vehicle draw relies on.
    const int n = c.type == 'F' ? r.Between(2, 4) : r.Chance(0.45) ? 2 : 1;
    for (int k = 0; k < n; ++k) {
      VehicleRec v;
      v.cust = static_cast<std::uint32_t>(&c - m.customers.data());
      v.model = static_cast<std::uint16_t>(r.Below(vocab::Vehicles().size()));
      // Model years 1998 to 2024 are kept as two digits: 2005 is stored as 5.
      v.year = static_cast<std::uint8_t>((r.Between(1998, 2024)) % 100);
      v.color = static_cast<std::uint8_t>(r.Below(vocab::Colors().size()));
      const double p = r.Real();
      // Fleet vehicles get profile C; other vehicles get A (62%), B (30%) or X (8%).
      v.profile = c.type == 'F' ? 'C' : p < 0.62 ? 'A' : p < 0.92 ? 'B' : 'X';
      v.milesPerDay = static_cast<float>(r.Between(15, 60));
      // The odometer on the reference day covers at least 3000 days of driving plus 1000 to 120000
      // miles.
      v.milesAtRef = static_cast<std::int32_t>(v.milesPerDay * 3000) +
                     r.Between(1000, 120000);
      m.vehicles.push_back(v);
    }
  }
  m.vehStart.push_back(static_cast<std::uint32_t>(m.vehicles.size()));
}

// Picks the status of a current-era order. 3% are estimates. Orders under three days old are open
// (1 to 4). Of those under 30 days old, 40% have an open invoice (6 to 8). All the rest are
// closed.
char CurrentStatus(Prng& r, int day) {
  const int age = kReferenceDay - day;
  if (r.Chance(0.03)) return '0';  // estimates never turned into orders
  if (age < 3) return static_cast<char>('1' + r.Below(4));
  if (age < 30 && r.Chance(0.4)) return static_cast<char>('6' + r.Below(3));
  return '9';
}

// Appends one order, with its tasks and parts, to the model. Numbers follow the order count, so
// calling this in date order keeps numbers in date order. firstTask and firstPart record where the
// order's rows start in the shared tasks and orderParts lists.
void AddOrder(ShopModel& m, Prng& r, std::uint8_t era, int day) {
  OrderRec o;
  o.number = 1001 + static_cast<int>(m.orders.size());
  o.era = era;
  o.day = day;
  o.cust = static_cast<std::uint32_t>(r.Below(m.customers.size()));
  const std::uint32_t first = m.vehStart[o.cust];
  o.veh = first +
          static_cast<std::uint32_t>(r.Below(m.vehStart[o.cust + 1] - first));
  // Archive orders are always closed.
  o.status = era == 2 ? CurrentStatus(r, day) : '9';
  // Employee 1 writes 80% of orders.
  o.writer = r.Chance(0.8)
                 ? 1
                 : static_cast<std::uint16_t>(r.Below(m.employees.size()));
  // The minute falls between 480 and 1080 of the day.
  o.minute = r.Between(8 * 60, 18 * 60);
  if (m.customers[o.cust].type == 'F') {
    o.method = 'A';
  } else {
    // V and M appear twice, so each is twice as likely as C, K or D.
    static constexpr char kMethods[] = {'C', 'K', 'V', 'V', 'M', 'M', 'D'};
    o.method = kMethods[r.Below(sizeof kMethods)];
  }
  o.firstTask = static_cast<std::uint32_t>(m.tasks.size());
  o.firstPart = static_cast<std::uint32_t>(m.orderParts.size());
  const auto tasks = vocab::Tasks();
  // An order has one task with chance 0.5, two with 0.35 and three with 0.15.
  const int n = r.Chance(0.5) ? 1 : r.Chance(0.7) ? 2 : 3;
  for (int k = 0; k < n; ++k) {
    OrderTask t;
    // Oil changes are a third of the shop's work.
    t.task = static_cast<std::uint16_t>(
        k == 0 && r.Chance(0.35) ? 0 : r.Below(tasks.size()));
    t.tech = m.techs[r.Below(m.techs.size())];
    // Actual hours are 80% to 129% of the estimate, rounded to tenths.
    t.hours = static_cast<float>(
        std::round(tasks[t.task].EstHours * (0.8 + r.Below(50) / 100.0) * 10) /
        10);
    // Labor bills the estimated hours at the shop rate, not the actual hours.
    o.labor += Round2(tasks[t.task].EstHours * kLaborRate);
    if (t.task == 0) o.haz += 2.5;
    m.tasks.push_back(t);
    const auto group = tasks[t.task].PartGroup;
    // Each task uses no parts with chance 0.25, otherwise one or two, so an order has at most six
    // parts, which fits nParts' 8 bits.
    const int partsOfTask = r.Chance(0.25) ? 0 : r.Between(1, 2);
    for (int p = 0; p < partsOfTask; ++p) {
      OrderPart op;
      // A part of the task's group when the inventory has one.
      op.part = static_cast<std::uint32_t>(r.Below(m.parts.size()));
      // Up to eight redraws look for a part whose group or category matches the task's group
      // initial; after that the last draw is kept even if it doesn't match.
      for (int tries = 0; tries < 8; ++tries) {
        const auto& v = vocab::Parts()[m.parts[op.part].vocab];
        if (v.Group[0] == group[0] || v.Cat[0] == group[0]) break;
        op.part = static_cast<std::uint32_t>(r.Below(m.parts.size()));
      }
      op.qty = static_cast<std::uint16_t>(
          t.task == 0 && p == 0 ? 5 : r.Between(1, 2));
      op.taskSlot = static_cast<std::uint8_t>(k);
      o.parts += Round2(m.parts[op.part].price * op.qty);
      o.partsCost += Round2(m.parts[op.part].cost * op.qty);
      m.orderParts.push_back(op);
    }
  }
  o.nTasks = static_cast<std::uint8_t>(n);
  o.nParts = static_cast<std::uint8_t>(m.orderParts.size() - o.firstPart);
  o.labor = Round2(o.labor);
  o.parts = Round2(o.parts);
  // Tax applies to parts only. Shop supplies are 5% of labor capped at 25: labor of 190 gives
  // 9.50, and labor of 600 gives 25.
  o.tax = Round2(o.parts * kPartsTaxRate);
  o.supplies = Round2(std::min(25.0, o.labor * 0.05));
  m.orders.push_back(o);
}

// Creates three current orders per customer, and a tenth of that, but at least five, for each
// archive year. The archive eras come first, each in day order, then the current era, so order
// numbers follow date order.
void AddOrders(ShopModel& m, Prng& r, int customers) {
  const int start = kReferenceDay - kSpanDays + 1;
  const std::int64_t current = 3LL * customers;
  const std::int64_t perArchive = std::max<std::int64_t>(5, current / 10);
  m.orders.reserve(static_cast<std::size_t>(current + 2 * perArchive));
  for (std::uint8_t era = 0; era < 2; ++era) {
    // Era 0 covers the year two years before the current span and era 1 the year just before it.
    // Orders sit k × 365 / perArchive days into their year, so with 30 orders, k = 1 falls on day
    // 12.
    const int from = start - 365 * (2 - era);
    for (std::int64_t k = 0; k < perArchive; ++k)
      AddOrder(m, r, era, from + static_cast<int>(k * 365 / perArchive));
  }
  // Current orders are spread evenly over the 1096 days up to the reference day.
  for (std::int64_t k = 0; k < current; ++k)
    AddOrder(m, r, 2, start + static_cast<int>(k * kSpanDays / current));
}

}  // namespace

// Projects the odometer back from the reference day at the vehicle's daily mileage, never below
// 10: 50000 miles at 30 a day gives 20000 a thousand days earlier.
int VehicleRec::MilesOn(int day) const {
  return std::max(
      10, milesAtRef - static_cast<int>(milesPerDay * (kReferenceDay - day)));
}

// A linear search; returns orders.size() when no order is current.
std::size_t ShopModel::CurrentBegin() const {
  auto it = std::find_if(orders.begin(), orders.end(),
                         [](const OrderRec& o) { return o.era == 2; });
  return static_cast<std::size_t>(it - orders.begin());
}

std::string CustId(std::uint32_t i) { return Padded("C", i); }
std::string AutoId(std::uint32_t j) { return Padded("A", j); }
std::string SuppId(std::uint32_t k) { return Padded("S", k); }
// Task 0 gets TaskID 100 and task 3 gets 130.
int TaskId(std::size_t t) { return 100 + 10 * static_cast<int>(t); }

// Runs the steps in this order with one generator. Orders need the employees, technicians, parts,
// customers and vehStart made by the earlier steps, and changing the order or number of draws
// changes every later value.
ShopModel BuildModel(int customers, std::uint64_t seed, bool newStructure) {
  ShopModel m;
  m.newStructure = newStructure;
  m.seed = seed;
  Prng r(seed);
  AddEmployees(m, r, customers);
  AddParts(m, r, customers);
  AddCustomers(m, r, customers);
  AddOrders(m, r, customers);
  return m;
}

}  // namespace glf::sample
