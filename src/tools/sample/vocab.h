// Word lists the sample shop is made of: names, places, vehicles, the
// shop's services, standard tasks, parts, suppliers and categories. Every
// text fits the field it goes into (sizes of the customer, inventory,
// work-orders and management structures).
#pragma once

#include <span>

namespace glf::sample::vocab {

struct Place {
  const char* City;   // <= 16
  const char* State;  // 2
  const char* Zip;    // 5 digits
  const char* Area;   // 3-digit phone area code
};

struct Vehicle {
  const char* Make;     // <= 12
  const char* Model;    // <= 16
  const char* EngDisp;  // <= 4
  const char* Cyl;      // <= 2
};

// A maintenance service of the shop, with its interval per profile type
// (A passenger car, B light truck, C fleet). Months 0 in a profile means the
// service has no row for that type; SingleUse services are done once.
struct Service {
  int No;
  const char* Desc;  // <= 32
  int MilesA, MonthsA, MilesB, MonthsB, MilesC, MonthsC;
  bool SingleUse;
};

// A standard task of the inventory database; TaskIDs are its position * 10
// + 100 (see model.cpp).
struct Task {
  const char* Desc;  // <= 32
  int ServiceNo;     // 0: not a maintenance service
  double EstHours;
  const char* PartGroup;  // 1 character
};

struct Part {
  const char* Brand;   // <= 12
  const char* Prefix;  // part number prefix, <= 8
  const char* Desc;    // <= 24
  const char* Group;   // <= 4
  const char* Cat;     // <= 4
  int CostLo, CostHi;  // dollars
};

struct Supplier {
  const char* Name;     // <= 26
  const char* Contact;  // <= 16
};

struct Category {
  const char* Name;  // <= 20
  const char* Cat;   // <= 4
};

std::span<const char* const> FirstNames();
std::span<const char* const> LastNames();
std::span<const char* const> Streets();
std::span<const char* const> Companies();  // fleet customers, <= 20
std::span<const Place> Places();
std::span<const Vehicle> Vehicles();
std::span<const char* const> Colors();
std::span<const Service> Services();
std::span<const Task> Tasks();
std::span<const Part> Parts();
std::span<const Supplier> Suppliers();
std::span<const Category> Categories();
// Marketing sources (how a customer found the shop): one-character codes
// of the older structure.
std::span<const char* const> SourceCodes();
// Four-character codes of the newer structure.
std::span<const char* const> SourceCodes4();

}  // namespace glf::sample::vocab
