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
  const Case cases[] = {
      {JetType::kBoolean, 0, FieldType::Boolean, 0, false},
      {JetType::kLong, 4, FieldType::Long, 0, false},
      {JetType::kCurrency, 8, FieldType::Currency, 0, false},
      {JetType::kDateTime, 8, FieldType::DateTime, 0, false},
      {JetType::kText, 40, FieldType::Text, 40, false},
      {JetType::kText, 0, FieldType::Text, 255, true},
      {JetType::kMemo, 0, FieldType::Memo, 0, false},
      {JetType::kOle, 0, FieldType::LongBinary, 0, false},
      {JetType::kBinary, 16, FieldType::LongBinary, 0, true},
      {JetType::kGuid, 16, FieldType::Text, 38, true},
      {JetType::kNumeric, 17, FieldType::Double, 0, true},
  };
  for (const Case& c : cases) {
    std::string note;
    bool usable = false;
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
  MapColumn(ColumnInfo{"Attachments", 0x12, 4, 0, 0, 0}, &note, &usable);
  EXPECT_FALSE(usable);
  EXPECT_NE(note.find("left out"), std::string::npos);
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
  v.tag = ValueTag::kDecimal;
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
  const Case cases[] = {
      {"date and time", Number(ValueTag::kDate, 36892.75),
       ValueOutcome::kExact},
      {"date before 1899", Number(ValueTag::kDate, -1.25),
       ValueOutcome::kExact},
      {"milliseconds", Number(ValueTag::kDate, 36892.5 + 0.25 / 86400),
       ValueOutcome::kChanged},
      {"year 10000", Number(ValueTag::kDate, 2958466.5), ValueOutcome::kLost},
      {"year 99", Number(ValueTag::kDate, -657500), ValueOutcome::kLost},
      {"NaN date", Number(ValueTag::kDate, nan), ValueOutcome::kLost},
      {"NaN double", Number(ValueTag::kDouble, nan), ValueOutcome::kLost},
      {"decimal", Decimal("12345.6789"), ValueOutcome::kExact},
      {"negative decimal", Decimal("-0.0500"), ValueOutcome::kExact},
      {"28 digits", Decimal("1234567890123456789.012345678"),
       ValueOutcome::kChanged},
      {"not a decimal", Decimal("12,5"), ValueOutcome::kLost},
  };
  for (const Case& c : cases) {
    engine::Value out;
    std::string problem;
    EXPECT_EQ(MapValue(c.value, &out, &problem), c.want) << c.what;
    EXPECT_EQ(problem.empty(), c.want == ValueOutcome::kExact) << c.what;
    if (c.want == ValueOutcome::kLost) {
      EXPECT_TRUE(out.IsNull()) << c.what;
    }
  }
  engine::Value out;
  std::string problem;
  RowValue amount;
  amount.tag = ValueTag::kCurrency;
  amount.integer = -922337203685477580;
  ASSERT_EQ(MapValue(amount, &out, &problem), ValueOutcome::kExact);
  EXPECT_EQ(out.AsCurrencyUnits(), -922337203685477580);
  ASSERT_EQ(MapValue(Decimal("-0.0500"), &out, &problem), ValueOutcome::kExact);
  EXPECT_EQ(out.AsDouble(), -0.05);
}

}  // namespace
}  // namespace glf::jet
