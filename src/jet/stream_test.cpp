// The reader's frames: what is written reads back the same, frames split
// correctly whatever the pieces they arrive in, and damaged payloads are
// refused without reading past their end (this test also runs under the
// sanitizers).
#include "jet/stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace glf::jet {
namespace {

// One index keys columns 0 and 2, both within the three columns, so DecodeIndexes accepts it after
// DecodeTable.
TableInfo SampleTable() {
  TableInfo t;
  t.ordinal = 3;
  t.name = "Order Details";
  t.declaredRows = 2155;
  t.columns = {{"OrderID", 0x04, 4, kColumnFixed, 0, 0},
               {"Notes", 0x0c, 0, kColumnAllowZeroLength, 0, 0},
               {"Amount", 0x10, 17, kColumnFixed, 18, 4}};
  t.indexes = {{"PrimaryKey", true, true, false, {{0, false}, {2, true}}}};
  return t;
}

// Eight values of different tags, chosen for edge cases: the lowest 32-bit integer, a currency
// beyond 32 bits, a negative date, a float value, text with an embedded zero byte, and both
// problem-carrying tags.
std::vector<RowValue> SampleRow() {
  std::vector<RowValue> row(8);
  row[0].tag = ValueTag::Int;
  // Written as -2147483647 - 1 so every operand is an int; it checks that DecodeRow sign-extends
  // the 4 bytes.
  row[0].integer = -2147483647 - 1;
  row[1].tag = ValueTag::Currency;
  row[1].integer = 123456789012345;
  row[2].tag = ValueTag::Date;
  row[2].number = -1.25;  // 29 Dec 1899 06:00
  row[3].tag = ValueTag::Single;
  // Narrowed to float first, so EncodeValue's float conversion keeps it exactly.
  row[3].number = static_cast<float>(0.15);
  row[4].tag = ValueTag::Text;
  // The explicit length keeps the zero byte and the byte after it, which a C-string constructor
  // would drop.
  row[4].text = std::string("B\xc3\xa9ton\0x", 8);
  row[5].tag = ValueTag::PartialText;
  row[5].problem = "only 10 of its 20 bytes could be read";
  row[5].text = "half";
  row[6].tag = ValueTag::Unreadable;
  row[6].problem = "the value lies outside its page";
  row[7].tag = ValueTag::True;
  return row;
}

// Values follow one another with no count; the reader supplies the column count.
std::string RowPayload(const std::vector<RowValue>& row) {
  PayloadBuilder b;
  for (const RowValue& v : row) EncodeValue(&b, v);
  return b.bytes();
}

TEST(JetStream, RecordsReadBackAsWritten) {
  // The third table name is empty, checking that a zero-length string reads back.
  HelloInfo h{1, 1252, {"Customers", "Order Details", ""}, {"page 9", "x"}};
  HelloInfo h2;
  ASSERT_TRUE(DecodeHello(EncodeHello(h), &h2));
  EXPECT_EQ(h2.jetVersion, 1);
  EXPECT_EQ(h2.codePage, 1252);
  EXPECT_EQ(h2.tables, h.tables);
  EXPECT_EQ(h2.catalogProblems, h.catalogProblems);

  TableInfo t2;
  ASSERT_TRUE(DecodeTable(EncodeTable(SampleTable()), &t2));
  EXPECT_TRUE(t2.indexes.empty());
  // Needs t2 decoded first: the ordinal must match and the keys must fall within its columns.
  ASSERT_TRUE(DecodeIndexes(EncodeIndexes(SampleTable()), &t2));
  EXPECT_EQ(t2.name, "Order Details");
  EXPECT_EQ(t2.declaredRows, 2155u);
  ASSERT_EQ(t2.columns.size(), 3u);
  EXPECT_EQ(t2.columns[2].precision, 18);
  EXPECT_EQ(t2.columns[2].scale, 4);
  ASSERT_EQ(t2.indexes.size(), 1u);
  EXPECT_TRUE(t2.indexes[0].primary);
  EXPECT_TRUE(t2.indexes[0].keys[1].descending);

  std::vector<RowValue> row = SampleRow(), back;
  ASSERT_TRUE(DecodeRow(RowPayload(row), row.size(), &back));
  EXPECT_EQ(back[0].integer, -2147483648LL);
  EXPECT_EQ(back[1].integer, 123456789012345);
  EXPECT_EQ(back[2].number, -1.25);
  EXPECT_EQ(static_cast<float>(back[3].number), static_cast<float>(0.15));
  EXPECT_EQ(back[4].text, row[4].text);
  EXPECT_EQ(back[5].problem, row[5].problem);
  EXPECT_EQ(back[5].text, "half");
  EXPECT_EQ(back[6].tag, ValueTag::Unreadable);
  EXPECT_EQ(back[7].tag, ValueTag::True);
  // The column count is part of the contract.
  EXPECT_FALSE(DecodeRow(RowPayload(row), row.size() + 1, &back));
  // A trailing byte leaves the payload not fully consumed, so AtEnd refuses it; one column too
  // many above fails on the ninth tag read.
  EXPECT_FALSE(DecodeRow(RowPayload(row) + "x", row.size(), &back));
}

TEST(JetStream, FramesSplitWhateverPiecesTheyArriveIn) {
  std::string stream;
  AppendFrame(&stream, FrameType::Hello, EncodeHello({0, 1252, {"T"}, {}}));
  AppendFrame(&stream, FrameType::Row, RowPayload(SampleRow()));
  AppendFrame(&stream, FrameType::Done, {});
  // One-byte pieces split even the header across feeds; 4096 exceeds the whole stream, so all
  // three frames arrive in one feed. Draining after every feed checks that partial frames wait.
  for (std::size_t piece : {1u, 3u, 7u, 4096u}) {
    FrameSplitter s;
    std::vector<FrameType> types;
    for (std::size_t i = 0; i < stream.size(); i += piece) {
      s.Feed(stream.data() + i, std::min(piece, stream.size() - i));
      while (auto f = s.Next()) types.push_back(f->type);
    }
    EXPECT_EQ(types, (std::vector<FrameType>{FrameType::Hello, FrameType::Row,
                                             FrameType::Done}));
    // Nothing is left once the Done frame, whose payload is empty, is taken.
    EXPECT_EQ(s.Pending(), 0u);
    EXPECT_FALSE(s.Broken());
  }
}

TEST(JetStream, AnUnknownTypeOrAnOversizedLengthBreaksTheStream) {
  // Each is exactly a 5-byte header: an unknown type, and a Row whose length exceeds kMaxPayload.
  for (std::string bad :
       {std::string("X\0\0\0\0", 5), std::string("R\xff\xff\xff\xff", 5)}) {
    FrameSplitter s;
    s.Feed(bad.data(), bad.size());
    EXPECT_FALSE(s.Next());
    EXPECT_TRUE(s.Broken());
  }
}

// Damaged payloads: every truncation and random byte changes of valid
// records either decode or are refused; none reads out of bounds.
TEST(JetStream, DamagedPayloadsAreRefusedSafely) {
  // A fixed seed makes any failure reproduce.
  std::mt19937 gen(14);
  const std::string table = EncodeTable(SampleTable());
  const std::string indexes = EncodeIndexes(SampleTable());
  const std::string row = RowPayload(SampleRow());
  TableInfo t;
  std::vector<RowValue> r;
  // Every proper prefix, from empty to one byte short, must be refused.
  for (std::size_t n = 0; n < row.size(); ++n)
    EXPECT_FALSE(DecodeRow(row.substr(0, n), 8, &r)) << n;
  for (std::size_t n = 0; n < table.size(); ++n)
    EXPECT_FALSE(DecodeTable(table.substr(0, n), &t)) << n;
  // Decoded whole so the index prefixes are checked against the matching ordinal and columns.
  ASSERT_TRUE(DecodeTable(table, &t));
  for (std::size_t n = 0; n < indexes.size(); ++n)
    EXPECT_FALSE(DecodeIndexes(indexes.substr(0, n), &t)) << n;
  // Restored before each DecodeIndexes, since a damaged DecodeTable may leave t partly
  // overwritten.
  const TableInfo columns = t;
  for (int i = 0; i < 5000; ++i) {
    std::string a = table, b = row, c = indexes;
    for (int k = 0; k < 3; ++k) {
      // Three random byte writes per copy; they may repeat a position or write the same byte, so a
      // copy can stay valid.
      a[gen() % a.size()] = static_cast<char>(gen());
      b[gen() % b.size()] = static_cast<char>(gen());
      c[gen() % c.size()] = static_cast<char>(gen());
    }
    (void)DecodeTable(a, &t);
    t = columns;
    // An accepted index list must still name only existing columns.
    if (DecodeIndexes(c, &t)) {
      for (const IndexInfo& x : t.indexes)
        for (const IndexKey& key : x.keys) {
          EXPECT_LT(key.column, t.columns.size());
        }
    }
    (void)DecodeRow(b, 8, &r);
    // Below, row bytes are decoded as a query and table bytes as a hello, feeding decoders
    // payloads of the wrong kind.
    QueryInfo q;
    HelloInfo h;
    (void)DecodeQuery(b, &q);
    (void)DecodeHello(a, &h);
  }
}

}  // namespace
}  // namespace glf::jet
