// The reader driver against a stand-in reader program (fake_reader.cpp) that
// crashes, hangs or sends garbage on demand: the unit under way ends with
// its rows kept, a fresh reader goes on after it, and nothing reaches the
// sink that breaks the stream's rules.
#include "jet/reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/error.h"
#include "platform/test_folder.h"

namespace glf::jet {
namespace {

// Records what the reader hands over.
struct RecordingSink : JetSink {
  // Each call replaces the table names and catalog problems, so after a read they hold what the
  // last Hello carried.
  void OnHello(const HelloInfo& h) override {
    tables = h.tables;
    catalog = h.catalogProblems;
  }
  void OnTable(const TableInfo& t) override { defined.push_back(t.name); }
  void OnIndexes(const TableInfo& t) override { indexed.push_back(t.name); }
  void OnQuery(const QueryInfo&) override {}
  void OnRowsBegin(std::uint32_t) override {}
  // Rows are grouped by the table ordinal the sink is given, not by unit number. Only the first
  // value's integer is kept. row.at(0) throws std::out_of_range on an empty row, which would fail
  // the test.
  void OnRow(std::uint32_t table, const std::vector<RowValue>& row) override {
    rows[table].push_back(row.at(0).integer);
  }
  void OnNote(std::uint32_t, const std::string& text) override {
    notes.push_back(text);
  }
  void OnLostValue(std::uint32_t unit, const std::string& text) override {
    lost.push_back(std::to_string(unit) + ": " + text);
  }
  // Keyed by unit number. With two tables, units 0 and 1 are the definitions, 2 is the queries,
  // and 3 and 4 are the rows (RowsUnit(2, t) = 3 + t).
  void OnUnitEnd(std::uint32_t unit, const std::string& failure) override {
    ended[unit] = failure;
  }
  std::vector<std::string> tables, defined, indexed, notes, catalog, lost;
  std::map<std::uint32_t, std::vector<std::int64_t>> rows;
  std::map<std::uint32_t, std::string> ended;  // unit -> failure
};

// The 300 ms limit keeps the hang case short. It is also why the expected reason reads "no
// progress for 0.3 seconds".
ReadOptions Fake() {
  ReadOptions o;
  o.program = GLF_FAKE_READER;
  o.timeLimit = std::chrono::milliseconds(300);
  return o;
}

// Two tables give 2 * 2 + 1 = 5 units: two definitions, the queries and two row units. Every one
// must end with an empty failure.
TEST(JetReader, ReadsEveryUnitOfAHealthyStream) {
  RecordingSink s;
  ReadJetFile("fine", Fake(), s);
  EXPECT_EQ(s.tables, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(s.defined, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(s.indexed, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(s.rows[0], (std::vector<std::int64_t>{300, 301, 302, 303, 304}));
  EXPECT_EQ(s.rows[1], (std::vector<std::int64_t>{400, 401}));
  ASSERT_EQ(s.ended.size(), 5u);
  for (const auto& [unit, failure] : s.ended) EXPECT_EQ(failure, "") << unit;
}

// A reader that crashes, hangs or sends garbage in the rows of the first
// table: those rows so far are kept, that unit ends with the reason, and a
// fresh reader (started after it) reads the second table completely.
TEST(JetReader, AFailingUnitKeepsItsRowsAndTheNextReaderGoesOn) {
  // Maps each fake reader mode to text that unit 3 (the rows of table 0) must name as its failure.
  const std::map<std::string, std::string> cases = {
      {"crash-rows", "signal SIGABRT"},
      {"hang-rows", "no progress for 0.3 seconds"},
      {"garbage-rows", "data that cannot be read"},
      {"bad-tag", "data that cannot be read"},
  };
  for (const auto& [mode, reason] : cases) {
    SCOPED_TRACE(mode);
    RecordingSink s;
    ReadJetFile(mode, Fake(), s);
    // The rows expected to survive. In bad-tag mode only one row arrives before the stream breaks;
    // the other modes deliver three.
    std::vector<std::int64_t> kept =
        mode == "bad-tag" ? std::vector<std::int64_t>{300}
                          : std::vector<std::int64_t>{300, 301, 302};
    EXPECT_EQ(s.rows[0], kept);
    EXPECT_NE(s.ended[3].find(reason), std::string::npos) << s.ended[3];
    EXPECT_EQ(s.rows[1], (std::vector<std::int64_t>{400, 401}));
    EXPECT_EQ(s.ended.at(4), "");
    // The last note records how the fresh reader was started. It begins at unit 4 (RowsUnit(2,
    // 1)), just after the failed unit 3.
    EXPECT_EQ(s.notes.back(), "started as: " + mode + " --from 4");
  }
}

// The lost value is reported under unit 1, which is DefinitionUnit(1), the second table's
// definition. Table 1's rows still arrive.
TEST(JetReader, CatalogProblemsAndLostValuesReachTheSink) {
  RecordingSink s;
  ReadJetFile("damaged-catalog", Fake(), s);
  EXPECT_EQ(s.catalog,
            (std::vector<std::string>{"pages of it that cannot be read: 9"}));
  EXPECT_EQ(s.lost, (std::vector<std::string>{"1: its properties"}));
  EXPECT_EQ(s.rows[1], (std::vector<std::int64_t>{400, 401}));
}

// Unit 1, the second table's definition, crashes. The fresh reader starts at 2 and skips unit 4,
// because 4 is RowsUnit(2, 1), the rows of that same table. So there are no rows for table 1 and
// unit 4 never ends. Table 0's five rows are untouched.
TEST(JetReader, ATableWhoseDefinitionFailsIsNotAskedForItsRows) {
  RecordingSink s;
  ReadJetFile("crash-def", Fake(), s);
  EXPECT_EQ(s.defined, (std::vector<std::string>{"First"}));
  EXPECT_NE(s.ended[1].find("SIGABRT"), std::string::npos);
  EXPECT_EQ(s.notes.back(), "started as: crash-def --from 2 --skip 4");
  EXPECT_EQ(s.rows[0].size(), 5u);
  EXPECT_EQ(s.rows.count(1), 0u);
  EXPECT_EQ(s.ended.count(4), 0u);
}

// The crash in unit 0 comes after First's columns were sent, so First is defined but never
// indexed. The restart goes on from unit 1.
TEST(JetReader, IndexesThatCannotBeReadCostOnlyTheIndexes) {
  RecordingSink s;
  ReadJetFile("crash-indexes", Fake(), s);
  EXPECT_EQ(s.defined, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(s.indexed, (std::vector<std::string>{"Second"}));
  EXPECT_NE(s.ended[0].find("SIGABRT"), std::string::npos);
  EXPECT_EQ(s.rows[0].size(), 5u);
  EXPECT_EQ(s.notes.back(), "started as: crash-indexes --from 1");
}

TEST(JetReader, AReaderThatNeverListsTheTablesIsAnError) {
  // Neither mode delivers a table list, so both must raise glf::Error naming the file. Only fatal
  // mode carries a reason sent by the reader itself.
  for (const char* mode : {"fatal", "silent"}) {
    RecordingSink s;
    try {
      ReadJetFile(mode, Fake(), s);
      ADD_FAILURE() << mode << " did not raise";
    } catch (const glf::Error& e) {
      std::string text = e.Description();
      EXPECT_NE(
          text.find("The file '" + std::string(mode) + "' cannot be read: "),
          std::string::npos)
          << text;
      if (std::string(mode) == "fatal") {
        EXPECT_NE(text.find("libmdb cannot open the file"), std::string::npos);
      }
    }
    // Nothing reaches the sink before the error.
    EXPECT_TRUE(s.tables.empty());
  }
}

// The reader restarted at unit 4 dies as well. Unit 4 still gets an end carrying the signal
// reason, and no rows for table 1 appear.
TEST(JetReader, WhenARestartedReaderDiesAtOnceTheRestEndsWithTheReason) {
  RecordingSink s;
  ReadJetFile("crash-again", Fake(), s);
  EXPECT_EQ(s.rows[0].size(), 3u);
  ASSERT_EQ(s.ended.count(4), 1u);
  EXPECT_NE(s.ended[4].find("SIGABRT"), std::string::npos) << s.ended[4];
  EXPECT_EQ(s.rows.count(1), 0u);
}

// The reader program itself opens only a regular file, never through a
// link and never blocking, for a name swapped after the caller's check.
TEST(JetReader, TheReaderProgramOpensOnlyARegularFile) {
  // Runs the real reader, found through FindReaderProgram because options.program is left empty.
  // It is given a FIFO and a symbolic link to GLF_NWIND.
  platform::testing::TestFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.mdb").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(GLF_NWIND, (dir / "link.mdb").c_str()), 0);
  const std::map<std::string, std::string> cases = {
      {"pipe.mdb", "it is not a regular file"},
      {"link.mdb", "it is a symbolic link, which is never followed"},
  };
  ReadOptions options;
  // A generous limit, so a blocked open would show up as a failure rather than end the test
  // quickly.
  options.timeLimit = std::chrono::seconds(10);
  for (const auto& [name, reason] : cases) {
    RecordingSink s;
    try {
      ReadJetFile(dir / name, options, s);
      ADD_FAILURE() << name << " was read";
    } catch (const glf::Error& e) {
      // The expected texts are the ones OpenRegularFile reports through the reader's Fatal frame.
      EXPECT_NE(e.Description().find(reason), std::string::npos)
          << e.Description();
    }
    EXPECT_TRUE(s.tables.empty());
  }
}

TEST(JetReader, TagsMustFitTheirColumnType) {
  // A tag fits only the column types that can hold it. Null and PartialText fit Memo, while Text
  // does not fit Long and Double does not fit DateTime.
  EXPECT_TRUE(
      TagFitsType(ValueTag::Int, static_cast<std::uint8_t>(JetType::Byte)));
  EXPECT_TRUE(
      TagFitsType(ValueTag::Null, static_cast<std::uint8_t>(JetType::Memo)));
  EXPECT_TRUE(TagFitsType(ValueTag::PartialText,
                          static_cast<std::uint8_t>(JetType::Memo)));
  EXPECT_FALSE(
      TagFitsType(ValueTag::Text, static_cast<std::uint8_t>(JetType::Long)));
  EXPECT_FALSE(TagFitsType(ValueTag::Double,
                           static_cast<std::uint8_t>(JetType::DateTime)));
  EXPECT_FALSE(TagFitsType(ValueTag::Int, 0x42));
}

}  // namespace
}  // namespace glf::jet
