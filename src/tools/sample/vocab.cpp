// clang-format off
#include "tools/sample/vocab.h"

namespace glf::sample::vocab {
namespace {

// The arrays in this anonymous namespace are reached only through the accessors at the end of the
// file, each returning a span over the whole array, so adding, removing or reordering entries
// changes what a caller finds at a given position.
constexpr const char* kFirst[] = {
    "Maria", "James", "Linda", "Robert", "Patricia", "Michael", "Barbara",
    "William", "Susan", "David", "Jessica", "Richard", "Karen", "Joseph",
    "Nancy", "Thomas", "Lisa", "Charles", "Betty", "Daniel", "Sandra",
    "Matthew", "Ashley", "Anthony", "Emily", "Mark", "Donna", "Steven",
    "Michelle", "Paul", "Carol", "Andrew", "Amanda", "Joshua", "Melissa",
    "Kevin", "Deborah", "Brian", "Laura", "George", "Rebecca", "Edward",
    "Sharon", "Ronald", "Cynthia", "Timothy", "Kathleen", "Jason", "Amy",
    "Ryan", "Angela", "Jacob", "Helen", "Gary", "Anna", "Nicholas", "Brenda",
    "Eric", "Pamela", "Jonathan", "Nicole", "Larry", "Samantha", "Justin",
    "Katherine", "Scott", "Christine", "Frank", "Rachel", "Raymond", "Carolyn",
};

// Last names, returned whole by LastNames(); vocab.h gives no size limit for them, unlike most
// lists here.
constexpr const char* kLast[] = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller",
    "Davis", "Rodriguez", "Martinez", "Hernandez", "Lopez", "Gonzalez",
    "Wilson", "Anderson", "Thomas", "Taylor", "Moore", "Jackson", "Martin",
    "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez", "Clark",
    "Ramirez", "Lewis", "Robinson", "Walker", "Young", "Allen", "King",
    "Wright", "Scott", "Torres", "Nguyen", "Hill", "Flores", "Green",
    "Adams", "Nelson", "Baker", "Hall", "Rivera", "Campbell", "Mitchell",
    "Carter", "Roberts", "Gomez", "Phillips", "Evans", "Turner", "Diaz",
    "Parker", "Cruz", "Edwards", "Collins", "Reyes", "Stewart", "Morris",
    "Morales", "Murphy", "Cook", "Rogers", "Gutierrez", "Ortiz", "Morgan",
    "Cooper", "Peterson", "Bailey", "Reed", "Kelly", "Howard", "Ramos",
    "Kim", "Cox", "Ward", "Richardson", "Watson", "Brooks", "Chavez",
    "Wood", "James", "Bennett", "Gray", "Mendoza", "Ruiz", "Hughes",
    "Price", "Alvarez", "Castillo", "Sanders", "Patel", "Myers", "Long",
    "Ross", "Foster", "Jimenez", "Whitfield", "Okafor", "Lindqvist",
};

// Street names with no house number; the span from Streets() has one element per string.
constexpr const char* kStreets[] = {
    "Oak Lane", "Pine Court", "Harbor Street", "Maple Avenue", "Elm Street",
    "Cedar Road", "Lakeview Drive", "Hillcrest Way", "Sunset Boulevard",
    "River Road", "Park Place", "Willow Bend", "Meadow Lane", "Industrial Way",
    "Mission Street", "Orchard Drive", "Canyon Road", "Valley View Court",
    "Railroad Avenue", "Ridge Road", "Church Street", "Mill Street",
    "Spring Street", "Granite Circle", "Vineyard Lane", "Foothill Drive",
};

// Complete company names, each one string, given in vocab.h as the fleet customers.
constexpr const char* kCompanies[] = {
    "Brooks Hauling LLC", "Valley Plumbing", "Sierra Courier", "Metro Taxi Co",
    "Greenline Landscaping", "Riverton Schools", "Summit Electric",
    "Cal Fresh Produce", "Harbor Rentals", "Delta Ag Supply",
    "Northside Pest Control", "Golden State Movers",
};

// Each row keeps a city together with its own state, zip and area code, in Place's field order;
// City is limited to 16 characters, and the longest here, "Rancho Cordova" and "Citrus Heights",
// have 14.
constexpr Place kPlaces[] = {
    {"Riverton", "CA", "95814", "916"}, {"Westfield", "CA", "95691", "916"},
    {"Elk Grove", "CA", "95624", "916"}, {"Folsom", "CA", "95630", "916"},
    {"Roseville", "CA", "95678", "916"}, {"Davis", "CA", "95616", "530"},
    {"Woodland", "CA", "95695", "530"}, {"Lodi", "CA", "95240", "209"},
    {"Galt", "CA", "95632", "209"}, {"Rancho Cordova", "CA", "95670", "916"},
    {"Citrus Heights", "CA", "95610", "916"}, {"Carson City", "NV", "89701", "775"},
    {"Reno", "NV", "89502", "775"}, {"Auburn", "CA", "95603", "530"},
};

// Make, Model, EngDisp and Cyl in Vehicle's order, all text: displacement and cylinder count are
// strings such as "2.5" and "4", within the 4 and 2 characters vocab.h allows; the longest model,
// "Silverado 1500", has 14 of its 16.
constexpr Vehicle kVehicles[] = {
    {"Toyota", "Camry LE", "2.5", "4"},      {"Toyota", "Corolla", "1.8", "4"},
    {"Toyota", "Tacoma", "3.5", "6"},        {"Toyota", "RAV4 XLE", "2.5", "4"},
    {"Honda", "Civic EX", "2.0", "4"},       {"Honda", "Accord", "1.5", "4"},
    {"Honda", "CR-V", "1.5", "4"},           {"Honda", "Odyssey", "3.5", "6"},
    {"Ford", "F-150 XLT", "5.0", "8"},       {"Ford", "Escape", "1.5", "4"},
    {"Ford", "Explorer", "3.5", "6"},        {"Ford", "Transit 250", "3.5", "6"},
    {"Chevrolet", "Silverado 1500", "5.3", "8"}, {"Chevrolet", "Malibu", "1.5", "4"},
    {"Chevrolet", "Equinox", "1.5", "4"},    {"Nissan", "Altima", "2.5", "4"},
    {"Nissan", "Frontier", "3.8", "6"},      {"Subaru", "Outback", "2.5", "4"},
    {"Subaru", "Forester", "2.5", "4"},      {"Hyundai", "Elantra", "2.0", "4"},
    {"Kia", "Sorento", "2.5", "4"},          {"Jeep", "Wrangler", "3.6", "6"},
    {"Ram", "1500", "5.7", "8"},             {"Volkswagen", "Jetta", "1.4", "4"},
    {"Mazda", "CX-5", "2.5", "4"},           {"BMW", "328i", "2.0", "4"},
    {"Dodge", "Grand Caravan", "3.6", "6"},  {"GMC", "Sierra 2500", "6.6", "8"},
};

// Plain color words; vocab.h gives no size for them.
constexpr const char* kColors[] = {
    "Silver", "White", "Black", "Blue", "Red", "Gray", "Green", "Gold",
    "Maroon", "Tan", "Charcoal", "Pearl White",
};

// No, description, A miles/months, B miles/months, C miles/months, single
// use.
constexpr Service kServices[] = {
    {1, "Oil and filter change", 5000, 6, 3000, 3, 5000, 4, false},
    {2, "Brake inspection", 15000, 12, 10000, 6, 12000, 6, false},
    {3, "Coolant system flush", 30000, 24, 30000, 24, 30000, 24, false},
    {4, "Tire rotation", 7500, 6, 6000, 6, 6000, 4, false},
    {5, "Transmission service", 60000, 48, 30000, 24, 45000, 36, false},
    {6, "Air filter replacement", 15000, 12, 12000, 12, 12000, 12, false},
    {7, "Cabin air filter", 20000, 12, 15000, 12, 15000, 12, false},
    {8, "Spark plugs", 60000, 60, 60000, 48, 50000, 48, false},
    {9, "Wheel alignment", 20000, 24, 15000, 12, 15000, 12, false},
    {10, "Battery test", 12000, 12, 12000, 12, 12000, 12, false},
    {11, "Timing belt replacement", 90000, 84, 90000, 84, 90000, 84, true},
    {12, "Fuel system cleaning", 30000, 24, 30000, 24, 0, 0, false},
};

// Position here fixes the TaskID: the first task, "Oil and filter change", is 0 * 10 + 100 = 100,
// the third is 120, so inserting a row renumbers every later task. ServiceNo matches a No of
// kServices (0 for none), and one service may have several tasks, as No 2 has three.
constexpr Task kTasks[] = {
    {"Oil and filter change", 1, 0.5, "O"},
    {"Brake inspection", 2, 0.4, "B"},
    {"Front brake pads and rotors", 2, 2.2, "B"},
    {"Rear brake shoes", 2, 1.8, "B"},
    {"Coolant system flush", 3, 1.0, "C"},
    {"Tire rotation", 4, 0.5, "T"},
    {"Tire rotation and balance", 4, 0.8, "T"},
    {"Transmission fluid service", 5, 1.2, "X"},
    {"Air filter replacement", 6, 0.2, "F"},
    {"Cabin air filter", 7, 0.3, "F"},
    {"Spark plugs replacement", 8, 1.5, "E"},
    {"Four wheel alignment", 9, 1.0, "S"},
    {"Battery test and terminal clean", 10, 0.3, "L"},
    {"Timing belt replacement", 11, 4.5, "E"},
    {"Fuel injection cleaning", 12, 1.1, "E"},
    {"Multi-point inspection", 0, 0.8, "G"},
    {"Check engine light diagnosis", 0, 1.0, "E"},
    {"A/C performance check", 0, 0.9, "A"},
    {"Replace serpentine belt", 0, 0.7, "E"},
    {"Replace water pump", 0, 3.0, "C"},
    {"Replace starter", 0, 1.6, "L"},
    {"Replace alternator", 0, 1.8, "L"},
    {"Front struts replacement", 0, 3.2, "S"},
    {"Exhaust leak repair", 0, 1.4, "X"},
};

// Brand, Prefix, Desc, Group, Cat and a cost range in dollars; every Cat here is one of the codes
// in kCategories, and each row has CostLo below CostHi, for example the timing belt kit from 90 to
// 260.
constexpr Part kParts[] = {
    {"Motorcraft", "FL", "Oil filter", "FILT", "FLT", 4, 9},
    {"Wix", "WX", "Oil filter", "FILT", "FLT", 4, 8},
    {"Fram", "CA", "Engine air filter", "FILT", "FLT", 9, 18},
    {"Fram", "CF", "Cabin air filter", "FILT", "FLT", 10, 20},
    {"Castrol", "GTX", "5W-30 motor oil quart", "OIL", "LUB", 4, 7},
    {"Mobil 1", "M1", "0W-20 synthetic quart", "OIL", "LUB", 6, 10},
    {"Bosch", "BP", "Ceramic brake pad set", "BRK", "BRK", 28, 65},
    {"Raybestos", "RT", "Brake rotor", "BRK", "BRK", 35, 90},
    {"Wagner", "WS", "Rear brake shoe set", "BRK", "BRK", 22, 48},
    {"Prestone", "AF", "Antifreeze gallon", "COOL", "FLU", 12, 19},
    {"Gates", "WP", "Water pump", "COOL", "ENG", 45, 140},
    {"Gates", "SB", "Serpentine belt", "BELT", "ENG", 18, 45},
    {"Gates", "TB", "Timing belt kit", "BELT", "ENG", 90, 260},
    {"NGK", "SP", "Iridium spark plug", "IGN", "IGN", 6, 14},
    {"Denso", "ST", "Starter reman", "ELEC", "ELC", 90, 210},
    {"Denso", "AL", "Alternator reman", "ELEC", "ELC", 120, 260},
    {"Interstate", "BT", "Battery group 24F", "ELEC", "ELC", 95, 160},
    {"Monroe", "MS", "Quick strut assembly", "SUSP", "SUS", 80, 170},
    {"Walker", "WM", "Exhaust gasket kit", "EXH", "EXH", 8, 25},
    {"Valvoline", "ATF", "ATF quart", "OIL", "LUB", 6, 11},
    {"BG", "BG", "Fuel system cleaner", "CHEM", "FLU", 9, 20},
    {"Dorman", "DM", "Hose clamp assortment", "MISC", "MSC", 3, 12},
};

// Supplier names and a contact each; the longest name, "Pacific Electric Rebuild", has 24 of the
// 26 characters vocab.h allows.
constexpr Supplier kSuppliers[] = {
    {"Valley Auto Parts", "Greg Hollis"},
    {"NAPA Riverton", "Sue Marsh"},
    {"Carquest West", "Dan Ruiz"},
    {"Sierra Tire Supply", "Lena Park"},
    {"Capitol Brake & Clutch", "Omar Haddad"},
    {"Delta Lubricants", "Rick Fontaine"},
    {"Pacific Electric Rebuild", "Tina Yu"},
    {"Northgate Dealer Parts", "Ben Carver"},
};

// Category names with the Cat codes that kParts rows refer to, ten in all; a new Cat in kParts
// needs a row here to have a name.
constexpr Category kCategories[] = {
    {"Filters", "FLT"},   {"Lubricants", "LUB"},  {"Brakes", "BRK"},
    {"Fluids", "FLU"},    {"Engine", "ENG"},      {"Ignition", "IGN"},
    {"Electrical", "ELC"}, {"Suspension", "SUS"}, {"Exhaust", "EXH"},
    {"Miscellaneous", "MSC"},
};

// One-character marketing source codes of the older structure, nine in all.
constexpr const char* kSources[] = {"1", "2", "3", "4", "5", "6", "7", "R", "W"};
// Four-character codes of the newer structure, ten in all, so positions in this list and in
// kSources cannot be paired one to one.
constexpr const char* kSources4[] = {"~~~1", "~~~2", "~~~3", "~~~5", "~~~7",
                                     "RADI", "WEBS", "REF2", "YELP", "MAIL"};

}  // namespace

// Each accessor returns a read-only span over a static constexpr array, so the view stays valid
// for the whole program and its size is the array's length.
std::span<const char* const> FirstNames() { return kFirst; }
std::span<const char* const> LastNames() { return kLast; }
std::span<const char* const> Streets() { return kStreets; }
std::span<const char* const> Companies() { return kCompanies; }
std::span<const Place> Places() { return kPlaces; }
std::span<const Vehicle> Vehicles() { return kVehicles; }
std::span<const char* const> Colors() { return kColors; }
std::span<const Service> Services() { return kServices; }
// The index of a task in this span is the position the TaskID formula in vocab.h uses.
std::span<const Task> Tasks() { return kTasks; }
std::span<const Part> Parts() { return kParts; }
std::span<const Supplier> Suppliers() { return kSuppliers; }
std::span<const Category> Categories() { return kCategories; }
std::span<const char* const> SourceCodes() { return kSources; }
std::span<const char* const> SourceCodes4() { return kSources4; }

}  // namespace glf::sample::vocab
// clang-format on
