// The sample shop as a model in memory, before any database is written: the
// entities every database refers to (customers, vehicles, employees,
// suppliers, inventory items, standard tasks) and every work order with its
// tasks and parts. The database writers (gen_*.cpp) turn it into rows, so
// the identifiers agree across the four databases and the archives.
//
// Identifiers: customer i is "C" + (100001 + i), vehicle j "A" + (100001 +
// j), supplier k "S" + (100001 + k), work order numbers count up from 1001
// in date order (archive orders first), standard task t has TaskID 100 +
// 10 t. Dates are whole day serials before a fixed reference date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glf::sample {

// The newest day of the sample's business (06/28/2024), as a date serial.
constexpr int kReferenceDay = 45471;
// The current orders span three years up to the reference day; each of the
// two archives holds one older year.
constexpr int kSpanDays = 1096;
// Shop rates.
constexpr double kLaborRate = 95.0;
constexpr double kPartsTaxRate = 0.0775;

struct CustomerRec {
  char type = 'R';          // R retail, F fleet (on account), X inactive
  std::uint16_t place = 0;  // vocab::Places index
};

struct VehicleRec {
  std::uint32_t cust = 0;
  std::uint16_t model = 0;  // vocab::Vehicles index
  std::uint8_t year = 0;    // two-digit model year
  std::uint8_t color = 0;
  char profile = 'A';  // A, B, C, or X (no maintenance profile)
  float milesPerDay = 30;
  std::int32_t milesAtRef = 0;  // odometer on the reference day
  int MilesOn(int day) const;
};

struct EmployeeRec {
  std::string name, nick, id;  // id: "ddd-dd-dddd"
  bool tech = false;
  double payRate = 0;
  int startDay = 0;
  std::uint16_t place = 0;
};

struct PartRec {
  std::uint16_t vocab = 0;  // vocab::Parts index
  std::string no;           // InvPartNo, unique
  double cost = 0, price = 0;
  std::uint16_t supp = 0;
};

struct OrderTask {
  std::uint16_t task = 0;  // vocab::Tasks index
  std::uint16_t tech = 0;  // employees index
  float hours = 0;
};

struct OrderPart {
  std::uint32_t part = 0;  // parts index
  std::uint16_t qty = 1;
  std::uint8_t taskSlot = 0;  // which task of the order it belongs to
};

struct OrderRec {
  int number = 0;
  std::uint8_t era = 2;  // 0, 1: archive years; 2: current
  char status = '9';     // 0 estimate, 1-4 open, 6-8 open invoice, 9 closed
  char method = 'C';     // payment method: C cash, K check, V, M cards, A acct
  std::uint32_t cust = 0, veh = 0;
  int day = 0;
  std::uint16_t writer = 0;  // employees index
  std::uint32_t firstTask = 0, firstPart = 0;
  std::uint8_t nTasks = 0, nParts = 0;
  int minute = 0;  // time of day of the payment, minutes
  double labor = 0, parts = 0, partsCost = 0, tax = 0, haz = 0, supplies = 0;
  double Total() const { return labor + parts + tax + haz + supplies; }
  std::string Number() const { return std::to_string(number); }
};

struct ShopModel {
  // The newer structure (Ver markers, 4-character sources); false for the
  // builder's structure of 16-bit shops and of 32-bit --structure old ones.
  bool newStructure = true;
  std::uint64_t seed = 1;
  std::vector<CustomerRec> customers;
  std::vector<std::uint32_t> vehStart;  // vehicles of customer i: [i], [i+1)
  std::vector<VehicleRec> vehicles;
  std::vector<EmployeeRec> employees;
  std::vector<std::uint16_t> techs;  // employees who work on vehicles
  std::vector<PartRec> parts;
  std::vector<OrderRec> orders;  // date order, archive eras first
  std::vector<OrderTask> tasks;
  std::vector<OrderPart> orderParts;

  std::size_t CurrentBegin() const;  // first order of era 2
};

std::string CustId(std::uint32_t i);
std::string AutoId(std::uint32_t j);
std::string SuppId(std::uint32_t k);
int TaskId(std::size_t t);

// Builds the model of a shop with `customers` customers from `seed`.
ShopModel BuildModel(int customers, std::uint64_t seed, bool newStructure);

}  // namespace glf::sample
