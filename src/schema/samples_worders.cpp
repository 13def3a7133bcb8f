// Sample rows of the work-orders template "W_Orders.db": two work orders and
// an estimate with their tasks, parts, payments and sublets.
// clang-format off
#include "schema/samples_data.h"

namespace glf::schema::detail {

// Returns the work-order tables in the shared table-name, header and bar-separated row layout;
// dates here carry a time, as in 02/27/2024 16:10. Order 10245 has status E and empty promised,
// complete and paid dates, and its task and sublet rows are also marked E. Orders 10238 and 10241
// carry completion and payment dates.
const std::vector<SampleTable>& WOrdersSamples() {
  // Built on the first call and kept for the program. Payments settle each total: order 10238's
  // check of 200 and its 412.4 on account add up to its Total of 612.4, and 10241's one Visa
  // payment of 89.95 equals its Total.
  static const std::vector<SampleTable> samples = {
      {"Orders",
       "OrderNumber|CustID|AutoID|EstWODate|PromisedDate|CompleteDate|PaidDate|WrittenBy|Mileage|"
       "Status|RepairInst|Recommendations|Statements|DiagScan|Discount|DiscType|EmplID|Total|"
       "PartsTaxRate|LaborTaxRate|Archive|Reference",
       {"10238|C100002|A100002|02/26/2024 08:05|02/27/2024 17:00|02/27/2024 15:40|02/27/2024 16:10|"
        "Karen|1023877|P|Replace front brake pads and rotors.|Coolant flush due||No codes stored.|0|D|"
        "412-55-0187|612.4|0.08|0|No|Fleet PO 7781",
        "10241|C100001|A100001|03/12/2024 07:50|03/12/2024 12:00|03/12/2024 10:05|03/12/2024 11:20|"
        "Karen|58210|P|Oil service and tire rotation check.|Replace wiper blades|||0|D|412-55-0187|"
        "89.95|0.08|0|No|",
        "10245|C100003|A100003|03/14/2024 09:30||||Karen|31442|E|Estimate: noise from rear on turns.|"
        "||Rear wheel bearing play.|0|D|412-55-0187|348.6|0.08|0|No|"}},
      {"Parts",
       "OrderNumber|TaskID|PartNo|PartDesc|PartCondition|PartBrand|Quantity|UnitPrice|Cost|HazWaste|"
       "Taxable|SuppID|NonInventory|Archive|SuggList|HazWasteType",
       {"10238|205|MKD1210|Ceramic brake pads|N|Akebono|1|84.5|38.2|0|Yes|S000012|No|No|89.99|0",
        "10238|205|18A1705A|Brake rotor, front|R|Motorcraft|2|99.95|46.1|0|Yes|S000012|No|No|104.99|0",
        "10241|101|51515|Oil filter|N|Wix|1|8.99|3.85|1.5|Yes|S000011|No|No|9.49|1"}},
      {"Payments",
       "OrderNumber|PayNum|PaymentDate|PayMethod|PayAmount|PayReference|PayStatus|Archive",
       {"10238|1|02/27/2024 16:10|K|200|Check 4471|P|No",
        "10238|2|02/27/2024 16:10|A|412.4|On account|P|No",
        "10241|1|03/12/2024 11:20|V|89.95|Auth 019233|P|No"}},
      {"Quotes",
       "OrderNumber|QuoteNum|When|Amount|Auth|Reason|InPerson|PhoneNum|TotalTasks|Archive",
       {"10238|1|02/26/2024 09:10|612.4|R. Brooks|Brakes as estimated|No|(916) 555-0390|1|No",
        "10245|1|03/14/2024 10:00|348.6|T. Nguyen|Rear wheel bearing|Yes||1|No"}},
      {"Subs",
       "OrderNumber|SuppID|Description|Amount|TaskID|DetailedDesc|ServiceNo|Status|Cost|Archive|Tax",
       {"10238|S000013|Wheel alignment|89|205|Four-wheel alignment after brake work.|2|C|60|No|N",
        "10245|S000013|Press rear hub bearing|65|0|Bearing pressed at machine shop.|0|E|45|No|N"}},
      {"Surcharges",
       "OrderNumber|Description|Amount|SType|Min|Acctg|Max|Archive",
       {"10238|Shop supplies|6.5|P|2|S|25|No",
        "10241|Shop supplies|2.5|P|2|S|25|No",
        "10241|Hazardous waste|1.5|F|0|H|0|No"}},
      {"Tasks",
       "OrderNumber|TaskID|TaskDescription|Status|ServiceNo|DetailedDesc|EstHours|ActHours|Rate|Tech|"
       "LaborTaxable|PartGroup|Warranty|WarrSuppID|Schedule|Source|Archive",
       {"10238|205|Front brake pads and rotors|C|2|Replace front pads and rotors.|2|2.2|95|Danny|No|B|No|"
        "|02/27/2024 10:00|S|No",
        "10241|101|Oil and filter change|C|1|Drain oil, replace filter, refill.|0.5|0.5|95|Danny|No|A|"
        "No||03/12/2024 08:00|S|No",
        "10245|412|Rear wheel bearing|E|0|Replace left rear hub bearing.|2.5|0|95||No||No||"
        "03/18/2024 08:00|C|No"}},
      {"Techs",
       "OrderNumber|TechID|Task|Hours|Archive",
       {"10238|412-55-0187|205|2.2|No",
        "10241|412-55-0187|101|0.5|No"}},
      {"Ver",
       "Mileage|Source",
       {"7|4"}},
  };
  // Task 205's ActHours of 2.2 reappears as the Techs hours of technician 412-55-0187. The Ver row
  // repeats the customer template's 7|4. This template's newer structure widens Orders.Mileage to
  // seven digits, which 1023877 fills.
  return samples;
}

}  // namespace glf::schema::detail
// clang-format on
