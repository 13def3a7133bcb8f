/*
 * Keeps one fixed list of named SQL queries for each database kind and finds it either by kind or
 * by a file name. The lists live in a function-local static built on first use, so the references
 * handed out stay valid for the rest of the run. A kind with no list throws std::logic_error,
 * while an unknown file name gets a shared empty list instead.
 */
#include "schema/standard_queries.h"

#include <stdexcept>

#include "base/text.h"

namespace glf::schema {

namespace {

struct QuerySet {
  Kind kind;
  std::vector<StandardQuery> queries;
};

const std::vector<QuerySet>& QuerySets() {
  // Status is one-character text, so Between '6' and '8' compares strings: '6', '7' and '8' match,
  // and '9' or 'A' do not. Two WOrders entries share the same SQL under different names.
  static const std::vector<QuerySet> kSets = {
      {Kind::Gearloft,
       {{"Autos by CustID", "SELECT * FROM Automobile ORDER BY CustID"},
        {"Customer by CustID",
         "SELECT CustID, Name FROM Customer ORDER BY CustID"},
        {"Customers by Name", "SELECT * FROM Customer ORDER BY Name"},
        {"Active Customers",
         "Select * from Customer Where Type <> 'X' Order by Name"}}},
      {Kind::ShopData,
       {{"Suppliers by Name", "SELECT * FROM Supplier ORDER BY SupplierName"}}},
      {Kind::MgmtData,
       {{"Billing List", "SELECT * FROM ARBillings ORDER BY TDate DESC"},
        {"Summary by Status", "SELECT * FROM Summary ORDER BY Status"}}},
      {Kind::WOrders,
       {{"End of Day Invoices",
         "SELECT * FROM Orders WHERE Status Between '6' and '8'"},
        {"End of Day Orders",
         "SELECT * FROM Orders WHERE Status Between '2' and '4'"},
        {"Estimates Only", "SELECT * FROM Orders WHERE Status = '0'"},
        {"Only In Process Tasks", "SELECT * FROM Tasks WHERE Status = '2'"},
        {"Only Not Started Tasks", "SELECT * FROM Tasks WHERE Status = '1'"},
        {"Open Invoices Only",
         "SELECT * FROM Orders WHERE Status Between '6' and '8'"},
        {"Open Orders Only",
         "SELECT * FROM Orders WHERE Status Between '1' and '4'"},
        {"Open Payments",
         "SELECT * FROM Payments WHERE PayStatus Between '0' and '1'"},
        {"Orders by Status", "SELECT * FROM Orders ORDER BY Status"},
        {"Tasks by Status", "SELECT * FROM Tasks ORDER BY Status"}}},
  };
  return kSets;
}

}  // namespace

const std::vector<StandardQuery>& StandardQueriesOf(Kind kind) {
  for (const QuerySet& set : QuerySets()) {
    if (set.kind == kind) return set.queries;
  }
  throw std::logic_error("no standard queries listed for a database");
}

// Both sides are upper-cased before comparing, so "shopdata.MDB" matches a listed name that
// differs only in case. The first listed match wins.
const std::vector<StandardQuery>& StandardQueriesOf(const std::string& file) {
  const std::string upper = base::AsciiUpper(file);
  for (const DatabaseFacts& d : Databases()) {
    if (upper == base::AsciiUpper(d.file)) return StandardQueriesOf(d.kind);
  }
  static const std::vector<StandardQuery> kNone;
  return kNone;
}

}  // namespace glf::schema
