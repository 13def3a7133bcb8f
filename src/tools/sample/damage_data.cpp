// Data damage through the engine. Each word opens the database it concerns,
// walks the rows of a table as an updatable record set and edits the rows
// it picks (spread over the first rows of the table, a different set of
// rows per field), or adds rows; stored queries are deleted and created.
#include <algorithm>
#include <set>
#include <stdexcept>

#include "platform/error.h"
#include "platform/names.h"
#include "tools/sample/damage.h"
#include "tools/sample/gen.h"
#include "tools/sample/vocab.h"

namespace glf::sample {
namespace {

using engine::FieldType;
using engine::Recordset;
using engine::Value;

// Each array below is walked in order by NullSet, and a pair's position f fixes which rows it
// damages, so reordering an array moves the damage to other rows. The field is matched to the
// table's fields without regard to case, and a pair whose field the table lacks is skipped without
// an error.
struct NullField {
  const char* table;
  const char* field;
};

// The (table, field) pairs the null-field correction sets visit.
constexpr NullField kGearloftNulls[] = {
    {"customer", "custid"},         {"customer", "name"},
    {"customer", "city"},           {"customer", "state"},
    {"customer", "zipcode"},        {"customer", "source"},
    {"customer", "Carfax"},         {"automobile", "autoid"},
    {"automobile", "autoyear"},     {"automobile", "automake"},
    {"automobile", "autolicplate"}, {"automobile", "AutoOptions"},
    {"employees", "name"},          {"employees", "address1"},
    {"employees", "city"},          {"employees", "state"},
    {"employees", "zipcode"},       {"employees", "homephone"},
    {"employees", "nickname"},      {"employees", "idnumber"},
    {"employees", "startdate"},     {"employees", "payrate"},
    {"history", "serviceno"}};
constexpr NullField kShopDataNulls[] = {{"supplier", "suppid"},
                                        {"supplier", "suppliername"},
                                        {"supplier", "city"},
                                        {"supplier", "state"},
                                        {"supplier", "zip"},
                                        {"supplier", "phone"},
                                        {"supplier", "contact"},
                                        {"inventory", "InvPartNo"},
                                        {"inventory", "InvBrand"},
                                        {"inventory", "InvPartDesc"},
                                        {"inventory", "InvCondition"},
                                        {"inventory", "SuppID"},
                                        {"inventory", "InvLastCost"},
                                        {"inventory", "InvPrice"},
                                        {"inventory", "InvStock"},
                                        {"inventory", "InvGroup"},
                                        {"inventory", "MatrixID"},
                                        {"inventory", "Cat"},
                                        {"tasks", "TaskID"},
                                        {"tasks", "TaskDescription"},
                                        {"category", "name"},
                                        {"category", "cat"},
                                        {"Cores", "WDate"},
                                        {"Cores", "CoreID"},
                                        {"Cores", "CoreNumber"},
                                        {"Cores", "CoreDesc"},
                                        {"Cores", "CustID"},
                                        {"Cores", "SuppID"}};
constexpr NullField kMgmtDataNulls[] = {
    {"orders", "PartsTax"}, {"orders", "LaborTax"}, {"orders", "WarPTax"},
    {"orders", "WarLTax"},  {"orders", "EmplID"},   {"orders", "NonTaxable"},
    {"orders", "Misc2"},    {"orders", "Misc1"},    {"orders", "Freight"},
    {"orders", "Restock"},  {"orders", "Supplies"}, {"orders", "Commission"},
    {"orders", "WarSuppl"}, {"orders", "WarTotal"}, {"orders", "WarHaz"},
    {"orders", "HazWaste"}, {"orders", "Total"},    {"orders", "ptaxrate"},
    {"orders", "ltaxrate"}};
// Its first pair alone is also applied to Arch2020.arc by Nulls.
constexpr NullField kWOrdersNulls[] = {
    {"tasks", "taskdescription"}, {"parts", "partno"},  {"parts", "partdesc"},
    {"parts", "PartBrand"},       {"orders", "custid"}, {"orders", "autoid"},
    {"payments", "ordernumber"}};

// One engine transaction per database touched: one sync instead of one per
// edited row. Rolled back when left by an error.
class Batch {
 public:
  // The transaction starts when the Batch is built, so each Batch is built right after its
  // database is opened and before any record set on it. The destructor swallows a failing rollback
  // because it can run while an exception is already unwinding.
  explicit Batch(engine::DBEngine& e) : e_(e) { e_.BeginTrans(); }
  ~Batch() {
    if (!done_) {
      try {
        e_.Rollback();
      } catch (...) {
      }
    }
  }
  // done_ is set before CommitTrans, so a commit that throws does not lead the destructor into a
  // rollback as well.
  void Commit() {
    done_ = true;
    e_.CommitTrans();
  }

 private:
  engine::DBEngine& e_;
  bool done_ = false;
};

// Each public method carries out one data damage word. It opens the databases it needs
// exclusively, uses one Batch per database, and commits that Batch before closing the database.
// The ShopModel is held by reference and must outlive the Damager.
class Damager {
 public:
  Damager(engine::DBEngine& engine, const std::string& folder,
          const ShopModel& m, int today)
      : engine_(engine), folder_(folder), m_(m), today_(today) {}

  void Nulls() {
    NullSet("gearloft.mdb", kGearloftNulls);
    NullSet("shopdata.mdb", kShopDataNulls);
    NullSet("mgmtdata.mdb", kMgmtDataNulls);
    NullSet("w_orders.mdb", kWOrdersNulls);
    // The span holds just the first pair of kWOrdersNulls, so the archive loses only task
    // descriptions.
    NullSet("Arch2020.arc", std::span<const NullField>(kWOrdersNulls, 1));
  }

  void History() {
    auto db = Open("gearloft.mdb");
    Batch batch(engine_);
    auto rs = db->OpenRecordset("SELECT * FROM History");
    struct Dup {
      Value autoId, serviceNo;
      double last, lastMiles, due, dueMiles;
      int miles, months;
    };
    std::vector<Dup> dups;
    int lost = 0;
    // The walk stops once 6 due dates are lost and 3 duplicates are noted. i counts every row,
    // including rows skipped for lacking an interval, so the picks are rows 5, 42, 79, … for lost
    // dates and rows 20, 61, 102, … for duplicates. The lost branch wins when both tests hold.
    for (std::int64_t i = 0; !rs->Eof() && (lost < 6 || dups.size() < 3);
         rs->MoveNext(), ++i) {
      int miles = 0, months = 0;
      if (!HasInterval(*rs, &miles, &months)) continue;
      if (lost < 6 && i % 37 == 5) {
        rs->Edit();
        // For lost = 0 to 5, LastDate becomes today - 10, -25, -40, -55, -70 and -85, all inside
        // the header's window of 10 to 100 days.
        rs->Set("LastDate", Value::Date(today_ - 10 - 15 * lost));
        rs->Set("DueDate", Value());
        rs->Set("DueMileage", Value());
        rs->Set("ReminderDate", Value());
        rs->Update();
        ++lost;
      } else if (dups.size() < 3 && i % 41 == 20 &&
                 !rs->Get("DueDate").IsNull()) {
        dups.push_back({rs->Get("AutoID"), rs->Get("ServiceNo"),
                        rs->Get("LastDate").AsDate(),
                        rs->Get("LastMileage").AsDouble(),
                        rs->Get("DueDate").AsDate(),
                        rs->Get("DueMileage").AsDouble(), miles, months});
      }
    }
    rs->Close();
    // The duplicates are added through a second record set on the table, opened after the scan is
    // closed.
    auto add = db->OpenRecordset("History");
    for (const Dup& d : dups) {
      for (int k = 1; k <= 2;
           ++k) {  // two older due records of the same service
        add->AddNew();
        add->Set("AutoID", d.autoId);
        add->Set("ServiceNo", d.serviceNo);
        // Record k steps back k intervals. For example, with months 6, miles 5000 and k = 2, it
        // lies 360 days and 10000 miles earlier. LastMileage is clamped at 0, but DueMileage is
        // not.
        add->Set("LastDate", Value::Date(d.last - d.months * 30 * k));
        add->Set("LastMileage", std::max(0.0, d.lastMiles - d.miles * k));
        add->Set("OrderNumber", "");
        add->Set("DueDate", Value::Date(d.due - d.months * 30 * k));
        add->Set("DueMileage", d.dueMiles - d.miles * k);
        add->Update();
      }
    }
    add->Close();
    batch.Commit();
    db->Close();
  }

  void Prices() {
    auto db = Open("shopdata.mdb");
    Batch batch(engine_);
    auto rs = db->OpenRecordset("SELECT * FROM Inventory");
    // Only the first 12 rows are changed, and i % 4 picks the pattern. Rows 0, 4 and 8 lose the
    // list price only. Rows 1, 5 and 9 lose every price. Rows 2, 6 and 10 lose InvPriceS. Rows 3,
    // 7 and 11 lose InvPriceW and InvPriceC.
    for (int i = 0; !rs->Eof() && i < 12; rs->MoveNext(), ++i) {
      std::vector<const char*> fields;
      switch (i % 4) {
        case 0:
          fields = {"InvPrice"};
          break;
        case 1:
          fields = {"InvPrice", "InvPriceW", "InvPriceC", "InvPriceS"};
          break;
        case 2:
          fields = {"InvPriceS"};
          break;
        default:
          fields = {"InvPriceW", "InvPriceC"};
          break;
      }
      rs->Edit();
      for (const char* f : fields) rs->Set(f, Value());
      rs->Update();
    }
    rs->Close();
    batch.Commit();
    db->Close();
  }

  void Ids() {
    auto mgmt = Open("mgmtdata.mdb");
    Batch mgmtBatch(engine_);
    {
      // Allocations of even PayIDs lose their customer; receivable payments
      // of odd PayIDs lose their PayID: each allocation keeps the payment
      // that can supply its customer.
      auto rs = mgmt->OpenRecordset("SELECT * FROM Allocations");
      for (int done = 0; !rs->Eof() && done < 3; rs->MoveNext()) {
        if (rs->Get("PayID").AsInt() % 2 != 0) continue;
        rs->Edit();
        rs->Set("CustID", Value());
        rs->Update();
        ++done;
      }
      rs->Close();
    }
    {
      auto rs = mgmt->OpenRecordset(
          "SELECT * FROM Payments WHERE OrderNumber Like 'AR*'");
      // Indexed by done: the first two payments get Null, the third 0 and the fourth -3. The loop
      // stops at 4 so the index stays in range.
      const Value kIds[] = {Value(), Value(), Value(0), Value(-3)};
      int done = 0;
      for (; !rs->Eof() && done < 4; rs->MoveNext()) {
        // Void payments are passed over, so every changed payment is one still in effect.
        if (rs->Get("PayID").AsInt() % 2 == 0 || rs->Get("Void").AsBool())
          continue;
        rs->Edit();
        rs->Set("PayID", kIds[done++]);
        rs->Update();
      }
      rs->Close();
    }
    mgmtBatch.Commit();
    mgmt->Close();
    auto wo = Open("w_orders.mdb");
    Batch woBatch(engine_);
    auto rs = wo->OpenRecordset("SELECT * FROM Tasks");
    int done = 0;
    for (std::int64_t i = 0; !rs->Eof() && done < 4; rs->MoveNext(), ++i) {
      // Only tasks of invoiced orders: the management database has their
      // service lines to take the technician from.
      const std::size_t o = static_cast<std::size_t>(
          std::stol(rs->Get("OrderNumber").AsText()) - 1001);
      // Only rows 4, 27, 50, … are candidates. Their order must be in the model, with a status of
      // '6' or above.
      if (i % 23 != 4 || o >= m_.orders.size() || m_.orders[o].status < '6')
        continue;
      rs->Edit();
      // The fourth task gets a zero-length text instead of Null.
      rs->Set("Tech", done == 3 ? Value("") : Value());
      rs->Update();
      ++done;
    }
    rs->Close();
    woBatch.Commit();
    wo->Close();
  }

  void Sources() {
    auto db = Open("gearloft.mdb");
    Batch batch(engine_);
    auto rs = db->OpenRecordset("SELECT * FROM Customer");
    std::vector<Value> codes = {Value(), Value(""), Value("5"),
                                Value(), Value(""), Value("R")};
    if (m_.newStructure)
      for (const char* c : {"12", "WEB", "7", "R1", "~~5"})
        codes.emplace_back(c);
    // Only rows with i % 3 == 1 are edited, and row i takes codes[i / 3]. For example, row 7 gets
    // codes[2], "5". The walk covers 18 rows, or 33 when the five codes for newStructure are
    // added.
    for (std::size_t i = 0; !rs->Eof() && i < 3 * codes.size();
         rs->MoveNext(), ++i) {
      if (i % 3 != 1) continue;
      rs->Edit();
      rs->Set("Source", codes[i / 3]);
      rs->Update();
    }
    rs->Close();
    batch.Commit();
    db->Close();
  }

  void Queries() {
    struct Change {
      const char* file;
      const char* name;
      const char* sql;
    };
    // sql null: delete; an existing name: edited; a new name: a user query.
    constexpr Change kChanges[] = {
        {"gearloft.mdb", "Active Customers", nullptr},
        {"gearloft.mdb", "Customers by Name",
         "SELECT * FROM Customer ORDER BY Name DESC"},
        {"gearloft.mdb", "Fleet Customers",
         "SELECT * FROM Customer WHERE Type = 'F' ORDER BY Name"},
        {"shopdata.mdb", "Suppliers by Name", nullptr},
        {"shopdata.mdb", "Low Stock Parts",
         "SELECT * FROM Inventory WHERE InvStock < 2"},
        {"mgmtdata.mdb", "Billing List",
         "SELECT * FROM ARBillings ORDER BY TDate"},
        {"w_orders.mdb", "Open Payments", nullptr},
        {"w_orders.mdb", "Estimates Only", nullptr},
        {"w_orders.mdb", "Orders by Status",
         "SELECT * FROM Orders ORDER BY Status DESC"},
        {"w_orders.mdb", "My Open Orders",
         "SELECT * FROM Orders WHERE Status = '2' ORDER BY OrderNumber"},
    };
    // Each change opens its own file and commits on its own. An existing query of that name is
    // deleted first, so CreateQueryDef meets a free name. The name check is an exact,
    // case-sensitive comparison.
    for (const Change& c : kChanges) {
      auto db = Open(c.file);
      Batch batch(engine_);
      bool exists = false;
      for (const auto& q : db->QueryDefs()) exists = exists || q.Name == c.name;
      if (exists) db->DeleteQueryDef(c.name);
      if (c.sql) db->CreateQueryDef(c.name, c.sql);
      batch.Commit();
      db->Close();
    }
  }

 private:
  std::shared_ptr<engine::Database> Open(const std::string& file) {
    return engine_.OpenDatabase(folder_ + file, engine::OpenMode::Exclusive);
  }

  // Whether the history record's vehicle and service have a profile
  // interval (so a due date can be given back).
  bool HasInterval(Recordset& rs, int* miles, int* months) {
    // A Null or empty AutoID, or a Null ServiceNo, gives no interval.
    const Value id = rs.Get("AutoID");
    const Value no = rs.Get("ServiceNo");
    if (id.IsEmpty() || no.IsNull()) return false;
    const std::string text = id.AsText();
    // The AutoID text without its first character, minus 100001, is the vehicle index, so an id
    // ending in 100001 maps to vehicle 0. Indexes outside the model give false.
    const long j = std::stol(text.substr(1)) - 100001;
    if (j < 0 || static_cast<std::size_t>(j) >= m_.vehicles.size())
      return false;
    return Interval(m_.vehicles[static_cast<std::size_t>(j)].profile,
                    static_cast<int>(no.AsInt()), miles, months);
  }

  template <std::size_t N>
  void NullSet(const std::string& file, const NullField (&fields)[N]) {
    // Forwards a whole array, with its length taken from the type, to the span overload.
    NullSet(file, std::span<const NullField>(fields, N));
  }

  // For field number f of the set: three rows at positions 2f, 2f + 5 and
  // 2f + 10 (modulo the rows there are); the first gets a zero-length text
  // where the field allows one, the others Null.
  void NullSet(const std::string& file, std::span<const NullField> fields) {
    auto db = Open(file);
    Batch batch(engine_);
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const engine::TableDef def = db->GetTableDef(fields[f].table);
      const engine::FieldDef* fd = nullptr;
      for (const auto& x : def.Fields)
        if (platform::NamesEqual(x.Name, fields[f].field)) fd = &x;
      // A field the table does not have is passed over silently.
      if (!fd) continue;
      const bool zeroLength =
          (fd->Type == FieldType::Text && fd->AllowZeroLength) ||
          fd->Type == FieldType::Memo;
      auto rs = db->OpenRecordset(std::string("SELECT * FROM ") + def.Name);
      std::int64_t rows = 0;
      // At most 64 rows are counted, so every pick lies among the first 64 rows. For example, f =
      // 3 with 64 rows picks rows 6, 11 and 16. With 8 rows it picks 6, 3 and 0.
      for (; !rs->Eof() && rows < 64; rs->MoveNext()) ++rows;
      // An empty table is skipped, which also keeps the modulo below from dividing by zero.
      if (rows == 0) continue;
      std::set<std::int64_t> picks;
      for (int k = 0; k < 3; ++k)
        picks.insert((static_cast<std::int64_t>(2 * f) + 5 * k) % rows);
      // Counting moved the record set to the end or to row 64, so it is rewound before the edits.
      rs->MoveFirst();
      bool first = true;
      for (std::int64_t i = 0; !rs->Eof() && i <= *picks.rbegin();
           rs->MoveNext(), ++i) {
        if (!picks.count(i)) continue;
        rs->Edit();
        // "first" means the lowest picked row, which is not always position 2f. For f = 3 with 8
        // rows, row 0 gets the zero-length text.
        rs->Set(fd->Name, first && zeroLength ? Value("") : Value());
        rs->Update();
        first = false;
      }
      rs->Close();
    }
    batch.Commit();
    db->Close();
  }

  engine::DBEngine& engine_;
  std::string folder_;
  const ShopModel& m_;
  int today_;
};

}  // namespace

void ApplyDataDamage(engine::DBEngine& engine, const std::string& folder,
                     const ShopModel& model,
                     const std::vector<std::string>& words, int today,
                     std::uint64_t /*seed*/) {
  Damager d(engine, folder, model, today);
  std::set<std::string> done;
  for (const std::string& w : words) {
    // Words other than the six data words, such as file words, match no branch and are ignored.
    // The kinds run in the order the words give them.
    if (!done.insert(w).second) continue;  // each kind once
    if (w == "nulls")
      d.Nulls();
    else if (w == "history")
      d.History();
    else if (w == "prices")
      d.Prices();
    else if (w == "ids")
      d.Ids();
    else if (w == "sources")
      d.Sources();
    else if (w == "queries")
      d.Queries();
  }
}

}  // namespace glf::sample
