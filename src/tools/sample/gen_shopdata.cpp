// The inventory database "shopdata.mdb": suppliers, categories, the pricing
// matrices, every inventory item with its costs, price levels, stock and
// monthly sales, the standard tasks with the parts they use, parts on order
// with suppliers, core returns and the shop's surcharges.
#include <algorithm>
#include <cmath>

#include "tools/sample/gen.h"
#include "tools/sample/vocab.h"

namespace glf::sample {
namespace {

using engine::Value;

// Rounds to whole cents by scaling to hundredths and back: 12.3456 becomes 12.35.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// Writes one Supplier row per vocabulary supplier. Supplier k takes place k modulo the place
// count, so places repeat once suppliers outnumber them. Its SuppID comes from SuppId(k), the
// identifier that inventory, parts on order and work orders use for supplier index k. Each row
// draws a street, two phone numbers and six account digits from r.
void WriteSuppliers(DbWriter& db, Prng& r) {
  auto t = db.Rows("Supplier");
  const auto all = vocab::Suppliers();
  for (std::uint32_t k = 0; k < all.size(); ++k) {
    const vocab::Place& p = vocab::Places()[k % vocab::Places().size()];
    t.Set("SupplierName", all[k].Name);
    t.Set("SuppID", SuppId(k));
    t.Set("Address1", Street(r));
    t.Set("City", p.City);
    t.Set("State", p.State);
    t.Set("Zip", p.Zip);
    // The phone is built as "(area) " followed by Phone's result minus its first four characters;
    // the FAX uses Phone's result unchanged.
    t.Set("Phone",
          "(" + std::string(p.Area) + ") " + Phone(r, p.Area).substr(4));
    t.Set("Contact", all[k].Contact);
    t.Set("FAX", Phone(r, p.Area));
    t.Set("AcctNo", "HSA-" + r.Digits(6));
    t.Add();
  }
}

void WriteCategories(DbWriter& db) {
  auto t = db.Rows("Category");
  for (const vocab::Category& c : vocab::Categories()) {
    t.Set("Name", c.Name);
    t.Set("Cat", c.Cat);
    t.Add();
  }
}

// Writes three matrices, and for each of them prices for customer types R and F at three levels,
// giving 3 × 2 × 3 = 18 Pricing rows. Nothing here draws from the generator.
void WriteMatrices(DbWriter& db) {
  auto matrix = db.Rows("Matrix");
  const char* kNames[] = {"Standard parts", "Fleet parts", "Tires"};
  for (int id = 1; id <= 3; ++id) {
    matrix.Set("MatrixID", id);
    matrix.Set("Description", kNames[id - 1]);
    matrix.Add();
  }
  auto pricing = db.Rows("Pricing");
  for (int id = 1; id <= 3; ++id) {
    for (const char* type : {"R", "F"}) {
      for (int level = 1; level <= 3; ++level) {
        pricing.Set("MatrixID", id);
        pricing.Set("CType", type);
        pricing.Set("PLevel", level);
        // The three levels start at amounts 0, 25 and 100.
        pricing.Set("Threshold", level == 1 ? 0.0 : level == 2 ? 25.0 : 100.0);
        // The margin starts at 0.45 for R and 0.30 for F, then falls 0.05 per level and 0.02 per
        // matrix. R at level 1 of matrix 1 gives 0.45 − 0.05 − 0.02 = 0.38; F at level 3 of matrix
        // 3 gives 0.30 − 0.15 − 0.06 = 0.09.
        pricing.Set("Margin",
                    (type[0] == 'F' ? 0.30 : 0.45) - 0.05 * level - 0.02 * id);
        pricing.Add();
      }
    }
  }
  auto disc = db.Rows("Discount");
  struct D {
    int id;
    const char* desc;
    const char* type;
    double pct;
  };
  // The "P" rows hold a percentage and the "D" row an amount, the coupon's 20.
  constexpr D kDisc[] = {{1, "Senior 10%", "P", 10},
                         {2, "Fleet 5%", "P", 5},
                         {3, "Coupon $20", "D", 20},
                         {4, "Employee 15%", "P", 15}};
  for (const D& d : kDisc) {
    disc.Set("DiscID", d.id);
    disc.Set("DiscDesc", d.desc);
    disc.Set("DiscType", d.type);
    disc.Set("Discount", d.pct);
    disc.Add();
  }
  auto sur = db.Rows("Surcharges");
  struct S {
    int id;
    const char* desc;
    double amount;
    bool fixed;
    const char* type;
  };
  // These agree with the model's order totals: shop supplies are 5% of labor capped at 25, the Max
  // below, and each oil change adds 2.5 of hazardous waste.
  constexpr S kSur[] = {{1, "Shop supplies", 5, false, "L"},
                        {2, "Hazardous waste", 2.5, true, "H"},
                        {3, "Tire disposal", 3, true, "T"}};
  for (const S& s : kSur) {
    sur.Set("SurID", s.id);
    sur.Set("Description", s.desc);
    sur.Set("Amount", s.amount);
    sur.Set("Fixed", s.fixed);
    // Each surcharge is either labor-based, not fixed and capped at Max 25, or fixed, with Max 0
    // and also offered at the counter.
    sur.Set("Labor", !s.fixed);
    sur.Set("Surcharge", true);
    sur.Set("Max", s.fixed ? 0.0 : 25.0);
    sur.Set("Acctg", "40");
    sur.Set("Taxable", false);
    sur.Set("WorkOrders", true);
    sur.Set("Counters", s.fixed);
    sur.Set("sType", s.type);
    sur.Add();
  }
}

// Writes one Inventory row per model part, in model order; sold[i] is the quantity of part i sold
// in the current era. Each row draws stock, an ordered flag, twelve monthly offsets and an
// order-date flag from r, so any added or reordered draw here shifts every later value.
void WriteInventory(const ShopModel& m, DbWriter& db, Prng& r,
                    const std::vector<double>& sold) {
  auto t = db.Rows("Inventory");
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                            "May", "Jun", "Jul", "Aug",
                                            "Sep", "Oct", "Nov", "Dec"};
  for (std::size_t i = 0; i < m.parts.size(); ++i) {
    const PartRec& p = m.parts[i];
    const vocab::Part& v = vocab::Parts()[p.vocab];
    // Average monthly sales over the 36 months of the current years, rounded to tenths: 50 sold
    // gives 50 / 36 ≈ 1.39, stored as 1.4.
    const double perMonth = std::round(sold[i] / 36.0 * 10) / 10;
    t.Set("InvBrand", v.Brand);
    t.Set("InvCondition", "N");
    t.Set("InvPartNo", p.no);
    t.Set("InvPartDesc", v.Desc);
    t.Set("InvGroup", v.Group);
    t.Set("InvApplicability", "Most domestic and import");
    // Average cost is 2% under the last cost; the three alternative prices are 85%, 92% and 95% of
    // the list price.
    t.Set("InvAvgCost", Round2(p.cost * 0.98));
    t.Set("InvLastCost", p.cost);
    t.Set("InvPrice", p.price);
    t.Set("InvPriceW", Round2(p.price * 0.85));
    t.Set("InvPriceC", Round2(p.price * 0.92));
    t.Set("InvPriceS", Round2(p.price * 0.95));
    t.Set("InvStock", static_cast<double>(r.Between(0, 24)));
    // About one item in ten is on order, 2 to 12 units; the rest have 0.
    t.Set("InvOrdered",
          static_cast<double>(r.Chance(0.1) ? r.Between(2, 12) : 0));
    t.Set("InvMinLevel", 2.0);
    t.Set("InvOrderLevel", 6.0);
    // Each month is the average moved by a whole number from −2 to 2 and floored at 0, so the
    // months need not add up to twelve times InvAvgSales.
    for (const char* month : kMonths)
      t.Set(std::string("Inv") + month + "Sales",
            std::max(0.0, perMonth + r.Between(-2, 2)));
    t.Set("InvAvgSales", perMonth);
    t.Set("SuppID", SuppId(p.supp));
    t.Set("HazWaste", v.Group[0] == 'O' ? 0.5 : 0.0);
    t.Set("Taxable", true);
    // Only about a fifth of the rows get an InvOrderDate, 1 to 90 days before the reference day.
    if (r.Chance(0.2))
      t.Set("InvOrderDate", Day(kReferenceDay - r.Between(1, 90)));
    t.Set("InvSuggList", Round2(p.price * 1.1));
    // The core charge is 25 only where both the group and the category start with 'E'; that is the
    // same Cost written for every core.
    t.Set("CoreCharge", v.Group[0] == 'E' && v.Cat[0] == 'E' ? 25.0 : 0.0);
    t.Set("MatrixID", 1.0);
    t.Set("Cat", v.Cat);
    t.Add();
  }
}

// For each standard task, writes one Tasks row, then up to two Parts rows, each with a matching
// CrossRef row. Nothing here draws from the generator, so the output depends only on the model's
// part list.
void WriteTasks(const ShopModel& m, DbWriter& db) {
  auto tasks = db.Rows("Tasks");
  auto parts = db.Rows("Parts");
  auto xref = db.Rows("CrossRef");
  const auto all = vocab::Tasks();
  for (std::size_t t = 0; t < all.size(); ++t) {
    tasks.Set("TaskID", TaskId(t));
    tasks.Set("TaskDescription", all[t].Desc);
    tasks.Set("TaskApplicability", "All vehicles");
    tasks.Set("ServiceNo", all[t].ServiceNo);
    tasks.Set("EstHours", all[t].EstHours);
    tasks.Set("Rate", kLaborRate);
    tasks.Set("LaborTaxable", false);
    tasks.Set("PartGroup", all[t].PartGroup);
    tasks.Set("FlatRate", Round2(all[t].EstHours * kLaborRate));
    tasks.Add();
    // The standard parts of the task: the first inventory items of its group.
    int order = 0;
    // Scans the inventory in order and takes the first two items whose group or category initial
    // equals the initial of the task's PartGroup. A task with no such item gets no Parts or
    // CrossRef rows.
    for (std::size_t i = 0; i < m.parts.size() && order < 2; ++i) {
      const vocab::Part& v = vocab::Parts()[m.parts[i].vocab];
      if (v.Group[0] != all[t].PartGroup[0] && v.Cat[0] != all[t].PartGroup[0])
        continue;
      ++order;
      parts.Set("TaskID", TaskId(t));
      parts.Set("PartNo", m.parts[i].no);
      // Task 0's first part has quantity 5, as the model gives the first part of an oil change;
      // every other part has 1.
      parts.Set("Quantity", t == 0 && order == 1 ? 5.0 : 1.0);
      parts.Set("Taxable", true);
      parts.Set("SuppID", SuppId(m.parts[i].supp));
      parts.Set("PartOrder", order);
      parts.Add();
      // RegID is "R" followed by 1000001 + t, for example "R1000001" for task 0, and both parts of
      // a task share it.
      xref.Set("RegID", "R" + std::to_string(1000001 + t));
      xref.Set("TaskID", TaskId(t));
      xref.Set("PartNo", m.parts[i].no);
      xref.Add();
    }
  }
}

void WriteOrdersAndCores(const ShopModel& m, DbWriter& db, Prng& r) {
  auto orders = db.Rows("Orders");
  // Writes at least five orders, otherwise one per twenty inventory items: 1000 parts give 50.
  // Parts are drawn at random, so one part can appear in several rows.
  const std::size_t onOrder = std::max<std::size_t>(5, m.parts.size() / 20);
  for (std::size_t k = 0; k < onOrder; ++k) {
    const PartRec& p = m.parts[r.Below(m.parts.size())];
    orders.Set("PartNo", p.no);
    orders.Set("PartDesc", vocab::Parts()[p.vocab].Desc);
    orders.Set("SuppID", SuppId(p.supp));
    orders.Set("Cost", p.cost);
    orders.Set("OrderDate", Day(kReferenceDay - r.Between(0, 20)));
    orders.Set("Quantity", static_cast<double>(r.Between(1, 12)));
    orders.Set("OrderRef", "PO " + std::to_string(5000 + k));
    orders.Add();
  }
  // Cores: rebuilt parts sold with a core charge whose old part goes back.
  auto cores = db.Rows("Cores");
  // Cores come only from current-era orders, and the step yields about 40 rows. With 3000 current
  // orders the step is 3000 / 40 + 1 = 76, visiting begin, begin + 76 and so on for 40 rows. With
  // no current orders the loop doesn't run.
  const std::size_t begin = m.CurrentBegin();
  const std::size_t step =
      std::max<std::size_t>(1, (m.orders.size() - begin) / 40 + 1);
  for (std::size_t i = begin; i < m.orders.size(); i += step) {
    const OrderRec& o = m.orders[i];
    const PartRec& p = m.parts[r.Below(m.parts.size())];
    cores.Set("WDate", Day(o.day));
    cores.Set("CoreID", "CR-" + p.no);
    // Count() is read before Add, so cores are numbered 1, 2, 3 in row order.
    cores.Set("CoreNumber", static_cast<double>(cores.Count() + 1));
    cores.Set("CoreDesc", vocab::Parts()[p.vocab].Desc);
    cores.Set("Location", "Back shelf");
    cores.Set("CustID", CustId(o.cust));
    cores.Set("Cost", 25.0);
    cores.Set("SuppID", SuppId(p.supp));
    cores.Set("OrderNumber", o.Number());
    cores.Set("DateSLDINSTL", Day(o.day));
    // A core from an order more than 30 days old is returned 14 days after the order and marked
    // Good; newer ones stay Pending with no return date.
    const bool back = o.day < kReferenceDay - 30;
    if (back) cores.Set("DateReturned", Day(o.day + 14));
    cores.Set("CondPartReturned", back ? "Good" : "Pending");
    cores.Add();
  }
}

}  // namespace

// Writes the shop database from the model. r is seeded from the model's seed combined with a fixed
// constant, so its stream is separate from the model builder's. The draws then follow the order of
// the writer calls below, and reordering those calls changes the generated values.
void WriteShopData(const ShopModel& m, DbWriter& db) {
  Prng r(m.seed ^ 0x73686f70ULL);
  // sold totals, for each part, the quantities of every current-era order, found through each
  // order's firstPart and nParts range into orderParts; it feeds the monthly sales in Inventory.
  std::vector<double> sold(m.parts.size(), 0);
  const std::size_t begin = m.CurrentBegin();
  for (std::size_t i = begin; i < m.orders.size(); ++i) {
    const OrderRec& o = m.orders[i];
    for (int k = 0; k < o.nParts; ++k) {
      const OrderPart& p = m.orderParts[o.firstPart + k];
      sold[p.part] += p.qty;
    }
  }
  WriteSuppliers(db, r);
  WriteCategories(db);
  WriteMatrices(db);
  WriteInventory(m, db, r, sold);
  WriteTasks(m, db);
  WriteOrdersAndCores(m, db, r);
}

}  // namespace glf::sample
