// Sample rows of the management template "MgmtData.db": two closed business
// days with their orders, invoices, payments and allocations.
// clang-format off
#include "schema/samples_data.h"

namespace glf::schema::detail {

const std::vector<SampleTable>& MgmtDataSamples() {
  // Built once, on the first call, and kept for the program's life. ARBillings carries the
  // receivable through. The 612.4 charged, less 200 paid, plus 4.12 interest, leaves 416.52, split
  // as 412.4 over thirty days and 4.12 over sixty. March's payment of 416.52 brings the balance to
  // 0.
  static const std::vector<SampleTable> samples = {
      {"Allocations",
       "PmtDate|PayID|OrderNumber|Amount|CustID",
       {"02/27/2024|5001|10238|612.4|C100002",
        "03/12/2024|5002|10241|89.95|C100001"}},
      {"ARBillings",
       "WDate|LDate|TDate|SDate|CustID|Charges|Payments|Interest|Fees|Balance|Days30|Days60|Days90|"
       "Days120|ICode",
       {"02/29/2024|01/31/2024|02/29/2024|02/29/2024|C100002|612.4|200|4.12|0|416.52|412.4|4.12|0|0|1",
        "03/31/2024|02/29/2024|03/31/2024|03/31/2024|C100002|0|416.52|0|0|0|0|0|0|0|1"}},
      {"Inventory",
       "WDate|PartNumber|OrderNumber|Cost|Price|Quan|SpecialOrder|QuanUsed|SuppID|Desc|Ref|CashPay|EmplID",
       {"03/12/2024|51515|10241|3.85|8.99|1|No|1|S000011|Oil filter|INV 88213|No|412-55-0187",
        "02/27/2024|MKD1210|10238|38.2|84.5|1|No|1|S000012|Ceramic brake pads|INV 71902|No|412-55-0187",
        "02/27/2024|18A1705A|10238|46.1|99.95|2|Yes|2|S000012|Brake rotor, front|INV 71902|No|"
        "412-55-0187"}},
      {"Invoices",
       "WDate|IDate|InvoiceNumber|Desc|CustID|EmplID|NoCharge|PartsCharge|PartsCost|PartsTax|Total|"
       "Commission|Discount|DiscType|Archive|Supplies|Restock|Freight|Misc1|Misc2|PTaxRate|LTaxRate|"
       "NonTaxable|CARFAX",
       {"03/04/2024|03/04/2024|I20051|Wiper blades, counter|C100003|538-21-4470|No|32.5|14.2|2.6|"
        "35.1|0|0|D||0|0|0|0|0|0.08|0|0|",
        "03/08/2024|03/08/2024|I20052|Motor oil, counter|C100001|538-21-4470|No|41.94|22.1|3.36|"
        "45.3|0|0|D||0|0|0|0|0|0.08|0|0|"}},
      {"Orders",
       "WDate|ODate|OrderNumber|Desc|CustID|AutoID|EmplID|Services|NoCharge|LaborTax|PartsTax|HazWaste|"
       "Total|WarLTax|WarPTax|WarHaz|WarTotal|WarSuppl|Commission|Discount|DiscType|Archive|Supplies|"
       "Restock|Freight|Misc1|Misc2|PTaxRate|LTaxRate|NonTaxable|CARFAX",
       {"02/27/2024|02/26/2024|10238|Front brakes|C100002|A100002|412-55-0187|2|No|0|22.67|3.5|612.4|0|"
        "0|0|0||20.9|0|D||6.5|0|0|0|0|0.08|0|0|",
        "03/12/2024|03/12/2024|10241|Oil service|C100001|A100001|412-55-0187|1|No|0|0.72|1.5|89.95|0|"
        "0|0|0||4.75|0|D||2.5|0|0|0|0|0.08|0|0|"}},
      {"Payments",
       "WDate|PayDate|OrderNumber|CustID|Amount|Method|Reference|Void|ICode|PayID|PmtID|Allocated|PrevBal|"
       "Paid|DueOn",
       {"02/27/2024|02/27/2024|10238|C100002|200|K|Check 4471|No|0|5001|1|200|0|No|03/28/2024",
        "03/12/2024|03/12/2024|10241|C100001|89.95|V|Auth 019233|No|0|5002|1|89.95|0|Yes|03/12/2024"}},
      {"Services",
       "WDate|AutoID|OrderNumber|Warranty|ServiceNo|ServiceMiles|LaborCharge|LaborCost|PartsCharge|"
       "PartsCost|SubletCharge|SubletCost|EmplID|Commission|ActHours|EstHours|SplitDetail|Description",
       {"02/27/2024|A100002|10238|No|2|1023877|209|69.3|284.4|130.4|0|0|412-55-0187|20.9|2.2|2|No|"
        "Front brake pads and rotors",
        "03/12/2024|A100001|10241|No|1|58210|47.5|15.75|30.24|13.9|0|0|412-55-0187|4.75|0.5|0.5|No|"
        "Oil and filter change"}},
      {"Summary",
       "WDate|Status|CashDrawer|LaborCharge|LaborCost|LaborTax|PartsCharge|PartsCost|PartsTax|"
       "SubletCharge|SubletCost|HazWaste|Overhead|WOActivity|InvoiceActivity|CashIn|CheckIn|ATMIn|"
       "MCardIn|VisaIn|AMEXIn|DiscIn|AcctIn|OBCIn|OtherIn|WIP Labor|IndLabor|ARPayments|Supplies|"
       "Restock|Freight|Misc1|Misc2|NonTaxable|AdjIn|Units|SentToQB",
       {"02/27/2024|C|150|209|69.3|0|284.4|130.4|22.67|0|0|3.5|0|612.4|0|0|200|0|0|0|0|0|412.4|0|0|0|"
        "0|0|6.5|0|0|0|0|0|0|1|Yes",
        "03/12/2024|C|150|47.5|15.75|0|30.24|13.9|0.72|0|0|1.5|0|89.95|0|0|0|0|0|89.95|0|0|0|0|0|0|0|0|"
        "2.5|0|0|0|0|0|0|1|No"}},
      {"TimeSheets",
       "WDate|IDNumber|TSDate|Hours",
       {"02/27/2024|412-55-0187|02/27/2024|8",
        "02/27/2024|538-21-4470|02/27/2024|8.5",
        "03/12/2024|412-55-0187|03/12/2024|7.5"}},
  };
  // The Summary rows close each day against its orders. On 02/27/2024 a 200 check and 412.4 on
  // account make the 612.4 of work-order activity. On 03/12/2024 the 89.95 Visa payment equals
  // that day's activity. Invoice totals add 8 percent parts tax, so 32.5 becomes 35.1 and 41.94
  // becomes 45.3.
  return samples;
}

}  // namespace glf::schema::detail
// clang-format on
