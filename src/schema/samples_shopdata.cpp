// Sample rows of the inventory template "ShopData.db": a few parts with their
// suppliers, standard tasks, discounts, the price matrix and surcharges.
// clang-format off
#include "schema/samples_data.h"

namespace glf::schema::detail {

// Returns the inventory tables in the shared table-name, header and bar-separated row layout.
// Codes join them: Category's Cat codes reappear as Inventory's InvGroup and Cat, and Inventory's
// SuppID names a Supplier row. Inventory's MatrixID names a Matrix row whose Pricing rows give
// margins by threshold. Task 205's two Parts rows match CrossRef R0000002 and carry PartOrder 1
// and 2.
const std::vector<SampleTable>& ShopDataSamples() {
  // Built once, on the first call, as a function-local static. Inventory's InvAvgSales is the mean
  // of the three monthly sales: the oil filter's 14, 11 and 9 average 11.3, and each brake part's
  // monthly figures sum to 4, giving 1.3.
  static const std::vector<SampleTable> samples = {
      {"Category",
       "Name|Cat",
       {"Filters|FILT",
        "Brakes|BRAK",
        "Wipers|WIPE"}},
      {"CrossRef",
       "RegID|TaskID|PartNo",
       {"R0000001|101|51515",
        "R0000002|205|MKD1210",
        "R0000002|205|18A1705A"}},
      {"Discount",
       "DiscID|DiscDesc|DiscType|Discount",
       {"1|Senior 10%|P|10",
        "2|Fleet 15%|P|15",
        "3|Coupon $20|D|20"}},
      {"Inventory",
       "InvBrand|InvCondition|InvPartNo|InvPartDesc|InvGroup|InvApplicability|InvAvgCost|InvLastCost|"
       "InvPrice|InvPriceW|InvPriceC|InvPriceS|InvStock|InvOrdered|InvMinLevel|InvOrderLevel|"
       "InvJanSales|InvFebSales|InvMarSales|InvAvgSales|SuppID|HazWaste|Taxable|InvOrderDate|InvMemo|"
       "InvSuggList|InvXRef1|InvXRef2|OrderRef|CoreCharge|MatrixID|Cat|Result|Result1|Result2",
       {"Wix|N|51515|Oil filter|FILT|Toyota 2.5L 2012-2023, Lexus ES 2013-2023|3.8|3.85|8.99|6.5|8.99|"
        "7.2|24|0|6|12|14|11|9|11.3|S000011|0|Yes|03/01/2024|Stocked by the case of 12.|9.49|PH7317|"
        "L14610||0|1|FILT|0|0|3.85",
        "Akebono|N|MKD1210|Ceramic brake pads|BRAK|Ford F-150 2015-2020 front|37.9|38.2|84.5|61|84.5|"
        "70|4|2|2|4|1|2|1|1.3|S000012|0|Yes|02/20/2024||89.99|D1210|7796D||0|2|BRAK|0|0|38.2",
        "Motorcraft|R|18A1705A|Brake rotor, front|BRAK|Ford F-150 2015-2020 front|45.5|46.1|99.95|72|"
        "99.95|84|2|0|2|4|0|2|2|1.3|S000012|0|Yes|02/20/2024|Reman, core charge applies.|104.99|"
        "BRRF318|54199||15|2|BRAK|0|0|46.1"}},
      {"Matrix",
       "MatrixID|Description",
       {"1|Filters and fluids",
        "2|Brake parts"}},
      {"Orders",
       "PartNo|PartDesc|SuppID|Cost|OrderDate|Quantity|OrderRef",
       {"MKD1210|Ceramic brake pads|S000012|38.2|03/14/2024|2|PO 3319",
        "51515|Oil filter|S000011|3.85|03/14/2024|12|PO 3320"}},
      {"Parts",
       "TaskID|PartNo|Quantity|Taxable|SuppID|PartOrder",
       {"101|51515|1|Yes|S000011|1",
        "205|MKD1210|1|Yes|S000012|1",
        "205|18A1705A|2|Yes|S000012|2"}},
      {"Pricing",
       "MatrixID|CType|PLevel|Threshold|Margin",
       {"1|R|1|10|55",
        "1|R|2|50|45",
        "2|W|1|100|35"}},
      {"Supplier",
       "SupplierName|SuppID|Address1|Address2|City|State|Zip|Phone|Contact|FAX|Comments|AcctNo|CustID",
       {"Valley Auto Parts|S000011|3300 Commerce Blvd||Riverton|CA|95815|(916) 555-0600|Gary Lutz|"
        "916-555-0601|Delivers twice a day.|VAP-22817|",
        "Capitol Brake Supply|S000012|81 Foundry Road|Building C|Sacramento|CA|95811|(916) 555-0720|"
        "Irene Park|916-555-0721|Net 30.|CBS-1004|"}},
      {"Tasks",
       "TaskID|TaskDescription|TaskApplicability|ServiceNo|DetailedDesc|EstHours|Rate|LaborTaxable|"
       "PartGroup|FlatRate|VendID|Specific|LinkID",
       {"101|Oil and filter change|All gasoline engines up to 6 quarts|1|"
        "Drain oil, replace filter, refill, reset service light.|0.5|95|No|A|47.5||No|0",
        "205|Front brake pads and rotors|Light trucks with front disc brakes|2|"
        "Replace front pads and rotors, clean and lube slides, road test.|2|95|No|B|190||No|0",
        "310|Multi-point inspection|All vehicles|0|Inspect fluids, belts, hoses, tires, lights.|0.8|95|"
        "No||0||No|0"}},
      {"Cores",
       "WDate|CoreID|CoreNumber|CoreDesc|Location|CustID|Cost|SuppID|OrderNumber|DateSLDINSTL|"
       "DateReturned|CondPartReturned",
       {"02/27/2024|18A1705A|1|Brake rotor core|Back shelf|C100002|15|S000012|10238|02/27/2024|"
        "03/05/2024|Good",
        "02/27/2024|18A1705A|2|Brake rotor core|Back shelf|C100002|15|S000012|10238|02/27/2024||Pending"}},
      {"Surcharges",
       "SurID|Description|Amount|Fixed|Labor|Parts|Sublet|Surcharge|Min|Max|Acctg|Taxable|WorkOrders|"
       "Counters|sType",
       {"1|Shop supplies|5|No|Yes|No|No|Yes|2|25|SS|No|Yes|No|P",
        "2|Hazardous waste|3.5|Yes|No|No|No|Yes|0|0|HW|Yes|Yes|Yes|F",
        "3|Tire disposal|2.5|Yes|No|Yes|No|Yes|0|0|TD|Yes|Yes|Yes|F"}},
  };
  // The returned reference stays valid for the whole program. For tasks 101 and 205, FlatRate is
  // EstHours times Rate, so 0.5 hours at 95 gives 47.5 and 2 hours gives 190. The rotor's
  // CoreCharge of 15 is the Cost of each Cores row for part 18A1705A. Discount 2, Fleet 15%, is
  // the DiscID of fleet customer C100002 in the customer samples.
  return samples;
}

}  // namespace glf::schema::detail
// clang-format on
