// The schema data against the structure each database must have: the table
// summaries (an independent statement of every table's field and index
// counts and primary index), spot checks of single fields, the fields that
// refuse zero-length text, and the changes of the template structure.
#include "schema/schema.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace glf::schema {
namespace {

using engine::FieldType;
using engine::kFixedField;
using engine::kVariableField;

// One row per database with the totals over all its tables. The per-table summaries below restate
// the same numbers. A field moved from one table to another keeps these totals but changes a
// summary, so the two tests catch different mistakes.
struct Totals {
  Kind kind;
  int tables, fields, indexes;
};

// Each count is a sum over every table of one database as returned by the one-argument SchemaOf.
// For ShopData, 12, 129 and 24 equal the sums of the table, field and index arrays in its data
// file.
TEST(SchemaData, TotalsPerDatabase) {
  const Totals cases[] = {
      {Kind::Gearloft, 12, 131, 20},
      {Kind::MgmtData, 9, 162, 32},
      {Kind::ShopData, 12, 129, 24},
      {Kind::WOrders, 8, 97, 22},
  };
  for (const Totals& c : cases) {
    const Schema& s = SchemaOf(c.kind);
    // SCOPED_TRACE adds the database name to any failure in this iteration, since the three
    // expectations alone would not say which database failed.
    SCOPED_TRACE(KindName(c.kind));
    EXPECT_EQ(static_cast<int>(s.Tables.size()), c.tables);
    EXPECT_EQ(s.FieldCount(), c.fields);
    EXPECT_EQ(s.IndexCount(), c.indexes);
  }
}

// Expected shape of one table: its name, its field and index counts, and the name of its primary
// index, where "" means the table must have none.
struct Summary {
  const char* table;
  int fields, indexes;
  const char* primary;  // "" for none
};

// Compares a database's tables position by position, so table order is checked as well as content.
// The size check is an ASSERT because the loop reads s.Tables[k] for every expected row and must
// not run past the end of s.Tables.
void ExpectSummary(Kind kind, const std::vector<Summary>& expected) {
  const Schema& s = SchemaOf(kind);
  ASSERT_EQ(s.Tables.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const Table& t = s.Tables[k];
    SCOPED_TRACE(t.Name);
    EXPECT_EQ(t.Name, expected[k].table);
    EXPECT_EQ(static_cast<int>(t.Fields.size()), expected[k].fields);
    EXPECT_EQ(static_cast<int>(t.Indexes.size()), expected[k].indexes);
    // primary stays "" when no index is flagged, which is how a table without a primary is written
    // in the expected rows. With two flagged indexes the later name would win, so the count is
    // kept separately and limited to one.
    std::string primary;
    int primaries = 0;
    for (const Index& i : t.Indexes) {
      if (i.Primary) {
        primary = i.Name;
        ++primaries;
      }
    }
    EXPECT_LE(primaries, 1);
    EXPECT_EQ(primary, expected[k].primary);
  }
}

// Rows follow each database's creation order. A table whose expected primary is "" must have no
// index flagged primary, not just a differently named one.
TEST(SchemaData, TableOrderCountsAndPrimaryIndexes) {
  ExpectSummary(Kind::Gearloft, {{"Automobile", 24, 4, "Auto"},
                                 {"Config", 13, 0, ""},
                                 {"Customer", 28, 4, "Cust"},
                                 {"Employees", 23, 2, ""},
                                 {"History", 8, 2, ""},
                                 {"Labor", 12, 5, ""},
                                 {"Profiles", 5, 1, ""},
                                 {"ProfileTypes", 2, 1, "Type"},
                                 {"Services", 3, 1, ""},
                                 {"Terms", 5, 0, ""},
                                 {"Phones", 4, 0, ""},
                                 {"Exempt", 4, 0, ""}});
  ExpectSummary(Kind::MgmtData, {{"Allocations", 5, 2, ""},
                                 {"ARBillings", 15, 5, ""},
                                 {"Inventory", 13, 3, ""},
                                 {"Invoices", 24, 4, "Inv"},
                                 {"Orders", 31, 6, "Order"},
                                 {"Payments", 15, 4, ""},
                                 {"Services", 18, 5, ""},
                                 {"Summary", 37, 2, "When"},
                                 {"TimeSheets", 4, 1, ""}});
  ExpectSummary(Kind::ShopData, {{"Category", 2, 2, ""},
                                 {"CrossRef", 3, 0, ""},
                                 {"Discount", 4, 1, "ID"},
                                 {"Inventory", 47, 9, "PartNumber"},
                                 {"Matrix", 2, 1, ""},
                                 {"Orders", 7, 0, ""},
                                 {"Parts", 6, 2, ""},
                                 {"Pricing", 5, 3, ""},
                                 {"Supplier", 13, 4, "SupID"},
                                 {"Tasks", 13, 2, "ID"},
                                 {"Cores", 12, 0, ""},
                                 {"Surcharges", 15, 0, ""}});
  ExpectSummary(Kind::WOrders, {{"Orders", 22, 9, "Order"},
                                {"Parts", 16, 3, ""},
                                {"Payments", 8, 1, ""},
                                {"Quotes", 10, 1, ""},
                                {"Subs", 11, 2, ""},
                                {"Surcharges", 8, 1, ""},
                                {"Tasks", 17, 5, ""},
                                {"Techs", 5, 0, ""}});
}

// One field checked at a fixed 1-based position, so the test fails if the field is moved as well
// as if its type, size, attributes or zero-length rule change.
struct FieldCase {
  Kind kind;
  const char* table;
  const char* field;
  int position;  // 1-based
  FieldType type;
  int size;
  int attributes;
  ZeroLength zero;
};

TEST(SchemaData, SpotChecksOfSingleFields) {
  using enum ZeroLength;
  // Several rows pin entries that differ from their neighbours, such as numeric fields passed with
  // size 0, a numeric field marked variable, or a Text field marked fixed. Each of these is held
  // exactly as written in the data.
  const FieldCase cases[] = {
      {Kind::Gearloft, "Automobile", "AutoMileage", 9, FieldType::Text, 6,
       kVariableField, Allowed},
      {Kind::Gearloft, "Automobile", "Options2", 24, FieldType::Text, 8,
       kVariableField, NotSet},
      {Kind::Gearloft, "Automobile", "AveMileage", 17, FieldType::Double, 8,
       kFixedField, NotApplicable},
      {Kind::Gearloft, "Customer", "Source", 15, FieldType::Text, 1,
       kVariableField, Allowed},
      {Kind::Gearloft, "Customer", "CARFAX", 28, FieldType::Integer, 0,
       kVariableField, NotApplicable},
      {Kind::Gearloft, "Exempt", "ExemptID", 1, FieldType::Long, 0,
       kVariableField, NotApplicable},
      {Kind::Gearloft, "Phones", "PhoneNum", 2, FieldType::Text, 18,
       kVariableField, NotSet},
      {Kind::Gearloft, "Labor", "Notes", 12, FieldType::Memo, 0, kVariableField,
       Allowed},
      {Kind::MgmtData, "Invoices", "CARFAX", 24, FieldType::DateTime, 0,
       kFixedField, NotApplicable},
      {Kind::MgmtData, "Orders", "CARFAX", 31, FieldType::DateTime, 0,
       kVariableField, NotApplicable},
      {Kind::MgmtData, "Orders", "Archive", 22, FieldType::Text, 8,
       kVariableField, Allowed},
      {Kind::MgmtData, "Summary", "WIP Labor", 26, FieldType::Single, 4,
       kFixedField, NotApplicable},
      {Kind::MgmtData, "Payments", "PayID", 10, FieldType::Long, 4, kFixedField,
       NotApplicable},
      {Kind::MgmtData, "Allocations", "CustID", 5, FieldType::Text, 7,
       kVariableField, NotSet},
      {Kind::ShopData, "Inventory", "Result2", 47, FieldType::Currency, 8,
       kFixedField, NotApplicable},
      {Kind::ShopData, "Inventory", "InvApplicability", 6, FieldType::Text, 64,
       kVariableField, Allowed},
      {Kind::ShopData, "Tasks", "LinkID", 13, FieldType::Single, 0, kFixedField,
       NotApplicable},
      {Kind::ShopData, "Surcharges", "SurID", 1, FieldType::Integer, 0,
       kFixedField, NotApplicable},
      {Kind::ShopData, "Surcharges", "Amount", 3, FieldType::Single, 0,
       kVariableField, NotApplicable},
      {Kind::ShopData, "Surcharges", "Max", 10, FieldType::Single, 0,
       kFixedField, NotApplicable},
      {Kind::ShopData, "Surcharges", "Acctg", 11, FieldType::Text, 2,
       kFixedField, Allowed},
      {Kind::ShopData, "Surcharges", "sType", 15, FieldType::Text, 1,
       kFixedField, Allowed},
      {Kind::ShopData, "Cores", "CoreDesc", 4, FieldType::Text, 24,
       kVariableField, Allowed},
      {Kind::WOrders, "Orders", "Mileage", 9, FieldType::Text, 6,
       kVariableField, Allowed},
      {Kind::WOrders, "Orders", "Archive", 21, FieldType::Boolean, 1,
       kFixedField, NotApplicable},
      {Kind::WOrders, "Payments", "PayNum", 2, FieldType::Text, 1,
       kVariableField, Allowed},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.field);
    const Table* t = SchemaOf(c.kind).FindTable(c.table);
    ASSERT_NE(t, nullptr);
    // Makes sure position - 1 is inside Fields before the field is read. The ASSERT stops this
    // case, which the trace names as table.field.
    ASSERT_GE(static_cast<int>(t->Fields.size()), c.position);
    const Field& f = t->Fields[c.position - 1];
    EXPECT_EQ(f.Name, c.field);
    EXPECT_EQ(f.Type, c.type);
    EXPECT_EQ(f.Size, c.size);
    EXPECT_EQ(f.Attributes, c.attributes);
    EXPECT_EQ(f.ZeroLengthText, c.zero);
  }
}

// Same position-based scheme as the field spot checks, applied to index name, field list and
// primary flag. The field list is compared as one string, so a changed sign or order of entries
// fails.
TEST(SchemaData, SpotChecksOfIndexes) {
  struct IndexCase {
    Kind kind;
    const char* table;
    int position;
    const char* name;
    const char* fields;
    bool primary;
  };
  const IndexCase cases[] = {
      {Kind::WOrders, "Orders", 5, "Order", "-OrderNumber", true},
      {Kind::WOrders, "Tasks", 4, "Stat", "+Status;+OrderNumber", false},
      {Kind::Gearloft, "Automobile", 3, "AutoCust",
       "+CustID;-AutoYear;+AutoMake", false},
      {Kind::Gearloft, "History", 2, "When", "-DueDate", false},
      {Kind::MgmtData, "Payments", 1, "ARList", "+CustID;+PayDate;+OrderNumber",
       false},
      {Kind::MgmtData, "Summary", 2, "When", "+WDate", true},
      {Kind::ShopData, "Inventory", 6, "PartNumber", "+InvPartNo", true},
      {Kind::ShopData, "Inventory", 5, "PartGroups",
       "+InvGroup;+InvBrand;+InvPartNo", false},
      {Kind::ShopData, "Matrix", 1, "ID", "+MatrixID", false},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.name);
    const Table* t = SchemaOf(c.kind).FindTable(c.table);
    ASSERT_NE(t, nullptr);
    ASSERT_GE(static_cast<int>(t->Indexes.size()), c.position);
    const Index& i = t->Indexes[c.position - 1];
    EXPECT_EQ(i.Name, c.name);
    EXPECT_EQ(i.Fields, c.fields);
    EXPECT_EQ(i.Primary, c.primary);
  }
}

// Collects every field whose rule is NotSet in a database and compares the set with the expected
// one, so both a missing refusal and an extra one fail. WOrders expects an empty set.
TEST(SchemaData, OnlyTheListedTextFieldsRefuseZeroLength) {
  struct Case {
    Kind kind;
    std::set<std::string> notSet;
  };
  const Case cases[] = {
      {Kind::Gearloft,
       {"Automobile.Options2", "Phones.PhoneDesc", "Phones.PhoneNum"}},
      {Kind::MgmtData, {"Allocations.CustID"}},
      {Kind::ShopData,
       {"Cores.CoreID", "Cores.Location", "Cores.CustID", "Cores.SuppID",
        "Cores.OrderNumber", "Cores.CondPartReturned"}},
      {Kind::WOrders, {}},
  };
  for (const Case& c : cases) {
    std::set<std::string> found;
    for (const Table& t : SchemaOf(c.kind).Tables) {
      for (const Field& f : t.Fields) {
        // Memo counts as text here. Text and Memo fields must carry Allowed or NotSet, and any
        // other type must carry NotApplicable.
        const bool text =
            f.Type == FieldType::Text || f.Type == FieldType::Memo;
        // Text and Memo always carry a rule; other types never do.
        EXPECT_EQ(text, f.ZeroLengthText != ZeroLength::NotApplicable)
            << t.Name << "." << f.Name;
        if (f.ZeroLengthText == ZeroLength::NotSet)
          found.insert(t.Name + "." + f.Name);
        // Memo fields must always allow zero length, so within a database only Text fields may
        // appear in the NotSet set.
        if (f.Type == FieldType::Memo) {
          EXPECT_EQ(f.ZeroLengthText, ZeroLength::Allowed)
              << t.Name << "." << f.Name;
        }
      }
    }
    EXPECT_EQ(found, c.notSet) << KindName(c.kind);
  }
}

// Rules that hold across whole databases; a mistyped row breaks one of them.
TEST(SchemaData, DatabaseWideRules) {
  // Width in bytes of each non-text type. Every type not listed, such as Double, Currency and
  // DateTime, is treated as 8.
  auto width = [](FieldType t) {
    switch (t) {
      case FieldType::Boolean:
        return 1;
      case FieldType::Integer:
        return 2;
      case FieldType::Long:
      case FieldType::Single:
        return 4;
      default:
        return 8;
    }
  };
  for (Kind kind : kAllKinds) {
    for (const Table& t : SchemaOf(kind).Tables) {
      for (const Field& f : t.Fields) {
        SCOPED_TRACE(t.Name + "." + f.Name);
        if (f.Type == FieldType::Text) {
          EXPECT_GE(f.Size, 1);
          EXPECT_LE(f.Size, 64);
        } else if (f.Type == FieldType::Memo) {
          EXPECT_EQ(f.Size, 0);
          EXPECT_EQ(f.Attributes, kVariableField);
        } else {
          // A numeric field carries either its width or 0, and one with a nonzero size must be
          // fixed. A zero size leaves the attribute unchecked. That is how Surcharges.Amount, with
          // size 0 and kVariableField, passes while Inventory.Result2 must be Currency 8 and
          // fixed.
          EXPECT_TRUE(f.Size == width(f.Type) || f.Size == 0);
          // A numeric field passed with its width is always fixed.
          if (f.Size != 0) {
            EXPECT_EQ(f.Attributes, kFixedField);
          }
        }
        // WOrders is stricter: none of its numeric fields may use size 0 or a variable attribute.
        if (kind == Kind::WOrders && f.Type != FieldType::Text &&
            f.Type != FieldType::Memo) {
          EXPECT_EQ(f.Attributes, kFixedField);
          EXPECT_EQ(f.Size, width(f.Type));
        }
      }
      // Every MgmtData table except Allocations must start with a DateTime field WDate. Every
      // WOrders table must start with a 9-character OrderNumber and have a Boolean Archive field
      // somewhere.
      if (kind == Kind::MgmtData && t.Name != "Allocations") {
        EXPECT_EQ(t.Fields[0].Name, "WDate") << t.Name;
        EXPECT_EQ(t.Fields[0].Type, FieldType::DateTime) << t.Name;
      }
      if (kind == Kind::WOrders) {
        EXPECT_EQ(t.Fields[0].Name, "OrderNumber") << t.Name;
        EXPECT_EQ(t.Fields[0].Size, 9) << t.Name;
        const Field* archive = t.FindField("Archive");
        ASSERT_NE(archive, nullptr) << t.Name;
        EXPECT_EQ(archive->Type, FieldType::Boolean) << t.Name;
      }
    }
  }
}

// Runs over both structures of every database. Field names must be unique within a table, and
// every entry of an index list must be a sign followed by the name of a field in the same table.
TEST(SchemaData, IndexFieldListsNameFieldsOfTheirTable) {
  for (Kind kind : kAllKinds) {
    for (Structure st : {Structure::Jet16, Structure::Jet32Template}) {
      for (const Table& t : SchemaOf(kind, st).Tables) {
        std::set<std::string> names;
        for (const Field& f : t.Fields) {
          EXPECT_TRUE(names.insert(f.Name).second) << t.Name << "." << f.Name;
        }
        for (const Index& i : t.Indexes) {
          std::size_t start = 0;
          for (;;) {
            // When find returns npos, semi - start wraps around and substr takes the rest of the
            // string, so the last entry needs no special case. For example "+Zip;+SupplierName"
            // gives "+Zip", then with start 5 gives "+SupplierName" and stops.
            const std::size_t semi = i.Fields.find(';', start);
            const std::string entry = i.Fields.substr(start, semi - start);
            // An empty or one-character entry, as from ";;" or a trailing ';', has no field name
            // after its sign.
            ASSERT_GE(entry.size(), 2u) << t.Name << "." << i.Name;
            EXPECT_TRUE(entry[0] == '+' || entry[0] == '-') << i.Fields;
            EXPECT_EQ(names.count(entry.substr(1)), 1u)
                << t.Name << " " << i.Fields;
            if (semi == std::string::npos) break;
            start = semi + 1;
          }
        }
      }
    }
  }
}

// The template structure is the 16-bit one with the listed changes only.
TEST(SchemaData, TemplateStructureIsTheOldOnePlusTheChanges) {
  struct Resize {
    const char* table;
    const char* field;
    int size;
  };
  // Per database, the fields whose size changes in the template and the names of the tables
  // appended after the 16-bit ones. Empty lists, as for MgmtData and ShopData, demand an identical
  // structure.
  struct Case {
    Kind kind;
    std::vector<Resize> resized;
    std::vector<std::string> added;
  };
  const Case cases[] = {
      {Kind::Gearloft,
       {{"Automobile", "AutoMileage", 7}, {"Customer", "Source", 4}},
       {"Ver", "Registry"}},
      {Kind::MgmtData, {}, {}},
      {Kind::ShopData, {}, {}},
      {Kind::WOrders, {{"Orders", "Mileage", 7}}, {"Ver"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.kind));
    const Schema& old16 = SchemaOf(c.kind, Structure::Jet16);
    const Schema& tpl = SchemaOf(c.kind, Structure::Jet32Template);
    // Added tables come only after all old ones. The old tables must keep their positions in the
    // template, and the new ones are checked by name at the end.
    ASSERT_EQ(tpl.Tables.size(), old16.Tables.size() + c.added.size());
    for (std::size_t k = 0; k < old16.Tables.size(); ++k) {
      const Table& a = old16.Tables[k];
      const Table& b = tpl.Tables[k];
      ASSERT_EQ(a.Name, b.Name);
      ASSERT_EQ(a.Fields.size(), b.Fields.size());
      for (std::size_t i = 0; i < a.Fields.size(); ++i) {
        // The expected size starts as the 16-bit size and is replaced only when a resize row names
        // this table and field. For example Gearloft's Automobile.AutoMileage goes from 6 to 7.
        int size = a.Fields[i].Size;
        for (const Resize& r : c.resized) {
          if (a.Name == r.table && a.Fields[i].Name == r.field) size = r.size;
        }
        EXPECT_EQ(b.Fields[i].Name, a.Fields[i].Name);
        EXPECT_EQ(b.Fields[i].Type, a.Fields[i].Type);
        EXPECT_EQ(b.Fields[i].Size, size) << a.Name << "." << a.Fields[i].Name;
        EXPECT_EQ(b.Fields[i].Attributes, a.Fields[i].Attributes);
        EXPECT_EQ(b.Fields[i].ZeroLengthText, a.Fields[i].ZeroLengthText);
      }
      ASSERT_EQ(a.Indexes.size(), b.Indexes.size());
      // Index names are not compared here, only field lists and primary flags.
      for (std::size_t i = 0; i < a.Indexes.size(); ++i) {
        EXPECT_EQ(b.Indexes[i].Fields, a.Indexes[i].Fields);
        EXPECT_EQ(b.Indexes[i].Primary, a.Indexes[i].Primary);
      }
    }
    for (std::size_t j = 0; j < c.added.size(); ++j) {
      EXPECT_EQ(tpl.Tables[old16.Tables.size() + j].Name, c.added[j]);
    }
  }
  // The markers and the settings table.
  for (Kind kind : {Kind::Gearloft, Kind::WOrders}) {
    // Both databases that gain a Ver table must have Mileage and Source fields in it.
    const Table* ver =
        SchemaOf(kind, Structure::Jet32Template).FindTable("Ver");
    ASSERT_NE(ver, nullptr);
    EXPECT_NE(ver->FindField("Mileage"), nullptr);
    EXPECT_NE(ver->FindField("Source"), nullptr);
  }
  const Table* reg =
      SchemaOf(Kind::Gearloft, Structure::Jet32Template).FindTable("Registry");
  ASSERT_NE(reg, nullptr);
  for (const char* name : {"Name", "Data", "LocCode"}) {
    const Field* f = reg->FindField(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->Type, FieldType::Text);
  }
  // The loop above has already asserted that LocCode exists, so this FindField call finds it.
  EXPECT_GE(reg->FindField("LocCode")->Size, 4);
}

TEST(SchemaData, TableDefCarriesThePropertiesTheBuilderSets) {
  const Table* t = SchemaOf(Kind::Gearloft).FindTable("Automobile");
  ASSERT_NE(t, nullptr);
  // ToTableDef keeps field and index order, so the 9th schema field AutoMileage is def.Fields[8].
  // Its ZeroLength rule becomes AllowZeroLength: true for Allowed, and false for NotSet or a
  // non-text field. The primary index comes out with Unique false.
  const engine::TableDef def = ToTableDef(*t);
  EXPECT_EQ(def.Name, "Automobile");
  ASSERT_EQ(def.Fields.Count(), 24u);
  EXPECT_TRUE(def.Fields[8].AllowZeroLength);    // AutoMileage, allowed
  EXPECT_FALSE(def.Fields[23].AllowZeroLength);  // Options2, not set
  EXPECT_FALSE(def.Fields[7].AllowZeroLength);   // AutoLastIn, a date
  EXPECT_EQ(def.Fields[8].Size, 6);
  EXPECT_EQ(def.Fields[8].Attributes, kVariableField);
  ASSERT_EQ(def.Indexes.Count(), 4u);
  EXPECT_TRUE(def.Indexes[0].Primary);
  EXPECT_FALSE(def.Indexes[1].Primary);
  EXPECT_FALSE(def.Indexes[0].Unique);
  EXPECT_EQ(def.Indexes[1].Fields, "-AutoYear;+AutoMake");
}

// ParseKind accepts "shopdata" in lower case and "W_ORDERS" with an underscore, but rejects the
// prefix "shop". On success the parsed kind is written through the pointer. TemplateFileName gives
// the ".db" name for a kind.
TEST(SchemaData, KindNames) {
  Kind k = Kind::Gearloft;
  EXPECT_TRUE(ParseKind("W_ORDERS", &k));
  EXPECT_EQ(k, Kind::WOrders);
  EXPECT_TRUE(ParseKind("shopdata", &k));
  EXPECT_EQ(k, Kind::ShopData);
  EXPECT_FALSE(ParseKind("shop", &k));
  EXPECT_STREQ(TemplateFileName(Kind::MgmtData), "MgmtData.db");
}

}  // namespace
}  // namespace glf::schema
