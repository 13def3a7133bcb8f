// Sample rows of the customer template "Gearloft.db": three customers with
// their vehicles, service history and phones, two employees, and the
// reference tables a new shop starts with.
// clang-format off
#include "schema/samples_data.h"

namespace glf::schema::detail {

// Returns the same table list on every call. Each SampleTable is a table name, a header of field
// names split by '|', and row strings whose bar-separated values follow that header, with an empty
// slot between two bars as an empty value. Keys tie the rows together: CustID C100001 links
// Customer, Automobile and Phones, AutoID A100001 links Automobile and History, and IDNumber
// 412-55-0187 ties Labor to Employees.
const std::vector<SampleTable>& GearloftSamples() {
  // A function-local static, built on the first call with initialization the language makes
  // thread-safe. The rows need the newer structure. Ver and Registry exist only among the tables
  // the 32-bit templates add. The Ford's mileage 1023877 needs the seven digits AutoMileage widens
  // to, and Source codes such as REF2 fill the four characters Customer.Source widens to. Ver's
  // one row, 7|4, records those two widths.
  static const std::vector<SampleTable> samples = {
      {"Automobile",
       "AutoMake|AutoModel|AutoYear|AutoEngDisp|AutoCyl|AutoLicPlate|AutoVIN|AutoLastIn|AutoMileage|"
       "AutoOptions|CustID|AutoID|ProfileType|ProdDate|Notes|Recommendations|AveMileage|CurMileage|"
       "Fleet|Color|State|FullRecom|RegID|Options2",
       {"Toyota|Camry LE|18|2.5|4|7KXR213|4T1B11HK5JU512874|03/12/2024|58210|AC|C100001|A100001|A|"
        "06/01/2018|Customer waits in lobby.|Replace wiper blades|11200|58210||Silver|CA|"
        "Replace wiper blades; rotate tires at next visit|R0000001|PS",
        "Ford|F-150 XLT|15|5.0|8|8BNT552|1FTEW1EF3FFA40291|02/27/2024|1023877|4W|C100002|A100002|B|"
        "09/15/2014|Fleet truck, bill to company.|Front brake pads at 3 mm|14600|1023877|Brooks Hauling|"
        "White|CA|Front brake pads at 3 mm; coolant flush due|R0000002|TOW",
        "Honda|Civic EX|20|2.0|4|8MJL904|2HGFC2F73LH530118|01/09/2024|31442|AC|C100003|A100003|A|"
        "11/20/2019||Cabin air filter|8900|31442||Blue|CA|Cabin air filter|R0000003|SR"}},
      {"Config",
       "CompanyName|SerialNumber|BarNumber|Address1|Address2|City|State|Zip|PhoneNumber|FaxNumber|"
       "ShipDate|InstallDate|Selection",
       {"Harbor Street Auto Care|GL-2024-000118|ARD 00271845|1420 Harbor Street|Suite B|Riverton|CA|"
        "95814|(916) 555-0142|916-555-0143|01/15/2024|01/22/2024|1",
        "Harbor Street Auto Care|GL-2024-000119|ARD 00271845|1420 Harbor Street|Bay 4|Riverton|CA|"
        "95814|(916) 555-0142|916-555-0143|01/15/2024|02/05/2024|2"}},
      {"Customer",
       "Name|Address1|Address2|City|State|ZipCode|HomePhone|WorkPhone|Type|CustID|CreditLimit|AcctBal|"
       "Notes|Since|Source|LastIn|DollarsSpent|Visits|QBCust|Tax|DiscID|Result|TermID|Interest|BegBal|"
       "Phone1Desc|Phone2Desc|CARFAX",
       {"Alvarez, Maria|208 Oak Lane||Riverton|CA|95814|916-555-0187|(916) 555-2200|R|C100001|0|0|"
        "Prefers text reminders.|04/03/2018|~~~1|03/12/2024|2184.55|11|No|Y|0|0|1|No|0|Home|Work|0",
        "Brooks Hauling LLC|77 Industrial Way|Unit 12|Riverton|CA|95815|916-555-0311|(916) 555-0390|F|"
        "C100002|5000|412.8|Net 30 fleet account.|08/19/2015|REF2|02/27/2024|9610.4|37|Yes|Y|2|0|2|Yes|"
        "0|Office|Dispatch|1",
        "Nguyen, Thomas|1933 Pine Court|Apt 4|Westfield|CA|95691|916-555-0456||R|C100003|0|0||"
        "11/30/2019|~~~3|01/09/2024|689.2|4|No|Y|0|0|1|No|0|Cell||0"}},
      {"Employees",
       "Name|Address1|Address2|City|State|ZipCode|HomePhone|OtherPhone|NickName|IDNumber|StartDate|"
       "Specialties|WorkSchedule|JobClass|JobGrade|PayType|PayRate|Password|Security|LaborCom|PartsCom|"
       "Status|Notes",
       {"Daniel Ortiz|55 Elm Street||Riverton|CA|95814|916-555-0901||Danny|412-55-0187|03/01/2016|"
        "Brakes|MTWTF|Technician|A|H|31.5|ortiz|Tech|0.1|0|A|ASE certified.",
        "Karen Whitfield|9 Lakeview Drive||Westfield|CA|95691|916-555-0924|(916) 555-0990|Karen|"
        "538-21-4470|06/14/2012|Service desk|MTWTFS|Advisor|S|S|52000|whitfield|Manager|0|0.05|A|"}},
      {"History",
       "AutoID|ServiceNo|LastDate|LastMileage|OrderNumber|DueDate|DueMileage|ReminderDate",
       {"A100001|1|03/12/2024|58210|10241|06/12/2024|61210|05/29/2024",
        "A100002|2|02/27/2024|1023877|10238|08/27/2024|1033877|08/13/2024",
        "A100003|1|01/09/2024|31442|10230|04/09/2024|34442|03/26/2024"}},
      {"Labor",
       "IDNumber|OrderNumber|TaskID|Description|Date|Time|Hours|Status|RecID|Rate|WDate|Notes",
       {"412-55-0187|10241|101|Oil and filter change|03/12/2024|08:30|0.5|C|1|95|03/12/2024|",
        "412-55-0187|10238|205|Front brake pads and rotors|02/27/2024|10:15|2.2|C|2|95|02/27/2024|"
        "Rotors below minimum.",
        "538-21-4470|10230|310|Multi-point inspection|01/09/2024|13:45|0.8|C|3|95|01/09/2024|"}},
      {"Profiles",
       "ProfileType|ServiceNo|Mileage|Months|SingleUse",
       {"A|1|3000|3|No",
        "A|2|15000|12|No",
        "B|2|10000|6|No"}},
      {"ProfileTypes",
       "ProfileType|ProfileTypeDesc",
       {"A|Passenger car, normal use",
        "B|Light truck, severe use",
        "C|Fleet vehicle"}},
      {"Services",
       "ServiceNo|ServiceDesc|Status",
       {"1|Oil and filter change|A",
        "2|Brake inspection|A",
        "3|Coolant system flush|A"}},
      {"Terms",
       "TermID|Descr|Type|Day|Delay",
       {"1|COD|C|0|0",
        "2|Net 30|N|0|30",
        "3|10th|D|10|0"}},
      {"Phones",
       "PhoneDesc|PhoneNum|CustID|PhoneOrder",
       {"Cell|916-555-0188|C100001|1",
        "Dispatch|(916) 555-0390|C100002|1",
        "Cell|916-555-0457|C100003|1"}},
      {"Exempt",
       "ExemptID|TargetID|eType|CustID",
       {"1|3|S|C100002",
        "2|2|T|C100002"}},
      {"Ver",
       "Mileage|Source",
       {"7|4"}},
      {"Registry",
       "Name|Data|LocCode",
       {"DBIndex|1|ALL*",
        "ReportPrinter|Front Desk LaserJet|0001",
        "LastBackup|03/12/2024|0001"}},
  };
  // Callers get a reference into the static, so it stays valid for the whole run. Registry rows
  // with LocCode ALL* apply to every workstation and the others to workstation 0001. Both Exempt
  // rows point at the fleet customer C100002.
  return samples;
}

}  // namespace glf::schema::detail
// clang-format on
