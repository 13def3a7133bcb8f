// Column and value mapping: what maps exactly, and every value that would
// otherwise be rounded or refused in silence comes back changed or lost with
// its reason.
#include "jet/mapping.h"

#include <gtest/gtest.h>

#include <limits>

namespace glf::jet {
namespace {

using engine::FieldType;

TEST(JetMapping, ColumnsMapToTheEngineTypes) {
  struct Case {
    JetType type;
    std::uint32_t size;
    FieldType want;
    int wantSize;
    bool noted;
  };
  // wantSize is checked only for Text results, and noted says whether a note is expected. Every
  // column gets kColumnAllowZeroLength, so the check below shows that flag surviving only for Text
  // and Memo.
  const Case cases[] = {
      {JetType::Boolean, 0, FieldType::Boolean, 0, false},
      {JetType::Long, 4, FieldType::Long, 0, false},
      {JetType::Currency, 8, FieldType::Currency, 0, false},
      {JetType::DateTime, 8, FieldType::DateTime, 0, false},
      {JetType::Text, 40, FieldType::Text, 40, false},
      {JetType::Text, 0, FieldType::Text, 255, true},
      {JetType::Memo, 0, FieldType::Memo, 0, false},
      {JetType::Ole, 0, FieldType::LongBinary, 0, false},
      {JetType::Binary, 16, FieldType::LongBinary, 0, true},
      {JetType::Guid, 16, FieldType::Text, 38, true},
      {JetType::Numeric, 17, FieldType::Double, 0, true},
  };
  for (const Case& c : cases) {
    std::string note;
    // usable starts false so that the check proves MapColumn sets it.
    bool usable = false;
    // note and usable are fresh for each case, so any note can only come from this call.
    ColumnInfo col{"F",    static_cast<std::uint8_t>(c.type),
                   c.size, kColumnAllowZeroLength,
                   0,      0};
    engine::FieldDef f = MapColumn(col, &note, &usable);
    EXPECT_TRUE(usable);
    EXPECT_EQ(f.Type, c.want) << int(c.type);
    if (c.want == FieldType::Text) {
      EXPECT_EQ(f.Size, c.wantSize);
    }
    EXPECT_EQ(!note.empty(), c.noted) << note;
    // Only texts know zero-length strings.
    EXPECT_EQ(f.AllowZeroLength,
              c.want == FieldType::Text || c.want == FieldType::Memo);
  }
  std::string note;
  bool usable = true;
  // A type code that MapColumn does not map must come back unusable, with a note saying the field
  // was left out.
  MapColumn(ColumnInfo{"Attachments", 0x12, 4, 0, 0, 0}, &note, &usable);
  EXPECT_FALSE(usable);
  EXPECT_NE(note.find("left out"), std::string::npos);
  // The Fixed and AutoNumber flags must combine into both engine attributes. note and usable are
  // left over from the previous call and are not checked here.
  engine::FieldDef id = MapColumn(
      ColumnInfo{"ID", 0x04, 4, kColumnFixed | kColumnAutoNumber, 0, 0}, &note,
      &usable);
  EXPECT_EQ(id.Attributes, engine::kFixedField | engine::kAutoIncrField);
}

RowValue Number(ValueTag tag, double d) {
  RowValue v;
  v.tag = tag;
  v.number = d;
  return v;
}

RowValue Decimal(const char* text) {
  RowValue v;
  v.tag = ValueTag::Decimal;
  v.text = text;
  return v;
}

TEST(JetMapping, ValuesAreExactChangedWithAReasonOrLostWithAReason) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    RowValue value;
    ValueOutcome want;
  };
  // -1.25 lies inside the date range and is a whole number of seconds (a quarter day is 21600 s),
  // so dates before serial zero map exactly. -657500 lies below kMinDate and 2958466.5 above
  // kMaxDate.
  const Case cases[] = {
      {"date and time", Number(ValueTag::Date, 36892.75), ValueOutcome::Exact},
      {"date before 1899", Number(ValueTag::Date, -1.25), ValueOutcome::Exact},
      {"milliseconds", Number(ValueTag::Date, 36892.5 + 0.25 / 86400),
       ValueOutcome::Changed},
      {"year 10000", Number(ValueTag::Date, 2958466.5), ValueOutcome::Lost},
      {"year 99", Number(ValueTag::Date, -657500), ValueOutcome::Lost},
      {"NaN date", Number(ValueTag::Date, nan), ValueOutcome::Lost},
      {"NaN double", Number(ValueTag::Double, nan), ValueOutcome::Lost},
      {"decimal", Decimal("12345.6789"), ValueOutcome::Exact},
      {"negative decimal", Decimal("-0.0500"), ValueOutcome::Exact},
      {"28 digits", Decimal("1234567890123456789.012345678"),
       ValueOutcome::Changed},
      {"not a decimal", Decimal("12,5"), ValueOutcome::Lost},
  };
  for (const Case& c : cases) {
    engine::Value out;
    std::string problem;
    // problem is fresh for each case, so whether it is empty reflects this call alone.
    EXPECT_EQ(MapValue(c.value, &out, &problem), c.want) << c.what;
    EXPECT_EQ(problem.empty(), c.want == ValueOutcome::Exact) << c.what;
    if (c.want == ValueOutcome::Lost) {
      EXPECT_TRUE(out.IsNull()) << c.what;
    }
  }
  engine::Value out;
  std::string problem;
  RowValue amount;
  amount.tag = ValueTag::Currency;
  // The magnitude is far above 2^53, beyond where a Double keeps every unit, so an exact round
  // trip shows the amount is carried as an integer.
  amount.integer = -922337203685477580;
  ASSERT_EQ(MapValue(amount, &out, &problem), ValueOutcome::Exact);
  EXPECT_EQ(out.AsCurrencyUnits(), -922337203685477580);
  // "-0.0500" parses to the nearest double, the same one the literal -0.05 gives, so exact
  // equality holds.
  ASSERT_EQ(MapValue(Decimal("-0.0500"), &out, &problem), ValueOutcome::Exact);
  EXPECT_EQ(out.AsDouble(), -0.05);
}

}  // namespace
}  // namespace glf::jet
