/*
 * Checks the data-format helpers against fixed cases: Val's number reading, line splitting,
 * reading and writing the Version.dat record, the DATAVERSION key of the settings file and
 * FieldExists on a table built for it. Every file case gets its own TestFolder, so a file written
 * for one case is never seen by the next. Writes are checked by reading the file back, both as raw
 * text and through the reading function, so that writer and reader are shown to agree.
 */
#include "format/data_format.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/engine.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/test_folder.h"
#include "platform/test_nobody.h"

namespace glf::format {
namespace {

using platform::testing::TestFolder;

// The cases pin the edge rules. "1 1 1 1" gives 1111 because blanks between digits are skipped.
// "1.2.3" stops at the second point and gives 1.2. "12-3" stops at a sign that follows digits and
// gives 12. A lone "-" and "" both give 0.
TEST(ValTest, ReadsTheNumberAtTheStart) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},       {"0000", 0},       {"1111", 1111}, {"0101", 101},
      {"0110", 110}, {"3.95", 3.95},    {"4", 4},       {"abc", 0},
      {" 12x", 12},  {"1 1 1 1", 1111}, {"-2", -2},     {"1.2.3", 1.2},
      {"12-3", 12},  {".5", 0.5},       {"-", 0},
  };
  // The streamed text names the failing case, since the table loop gives no other clue.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.value) << c.text;
}

TEST(SplitLinesTest, AcceptsEveryLineEnd) {
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"),
            (std::vector<std::string>{"a", "b", "c", "d"}));
  // A final line end adds no empty last line, but an empty line between two ends is kept:
  // "a\r\n\r\n" gives "a" and "".
  EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(SplitLines("").empty());
}

// codeBefore shows when the code is left as it was. An empty file or a header alone keeps "" or
// "1111". "leading blank" keeps "" because the name before '=' is not trimmed. The value after '='
// is stored untrimmed while its Val is still 110.
TEST(FormatRecordTest, ReadsTheCodeFromVersionDat) {
  struct Case {
    const char* name;
    const char* contents;  // nullptr: no file
    const char* codeBefore;
    const char* code;
    float value;
  } cases[] = {
      {"missing file", nullptr, "", "0000", 0},
      {"empty file", "", "", "", 0},
      {"only the header", "[Version Of Databases]\r\n", "", "", 0},
      {"header keeps code", "[Version Of Databases]\r\n", "1111", "1111", 1111},
      {"32-bit", "[Version Of Databases]\r\nDatabaseString=1111\r\n", "",
       "1111", 1111},
      {"empty value", "[Version Of Databases]\r\nDatabaseString=\r\n", "",
       "0000", 0},
      {"lower-case name", "databasestring=1111\r\n", "", "1111", 1111},
      {"leading blank", " DatabaseString=1111\r\n", "", "", 0},
      {"last line wins", "DatabaseString=1111\r\nDatabaseString=0000\r\n", "",
       "0000", 0},
      {"mixed", "DatabaseString=0101\r\n", "", "0101", 101},
      {"value kept as it stands", "DatabaseString= 0110 x\r\n", "", " 0110 x",
       110},
      {"LF only", "DatabaseString=1111\n", "", "1111", 1111},
  };
  for (const Case& c : cases) {
    TestFolder dir;
    // A null contents writes no file, which takes the missing-file branch: the code becomes
    // "0000".
    if (c.contents)
      platform::WriteTextFile(platform::PosixFileSystem(), dir / "Version.dat",
                              c.contents);
    std::string code = c.codeBefore;
    EXPECT_EQ(DataBaseVersionFromConversionRoutine(platform::PosixFileSystem(),
                                                   dir.Path(), code),
              c.value)
        << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
}

// The file is written in capitals and is still found, so the lookup of Version.dat does not depend
// on the case of the name.
TEST(FormatRecordTest, FindsVersionDatInAnyCase) {
  TestFolder dir;
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "VERSION.DAT",
                          "DatabaseString=1111\r\n");
  std::string code;
  EXPECT_EQ(DataBaseVersionFromConversionRoutine(platform::PosixFileSystem(),
                                                 dir.Path(), code),
            1111);
}

// The cases show that the first DATAVERSION line wins (3.95, not 4), that the section it sits in
// does not matter, and that a missing key or an empty value gives 0 rather than an error.
TEST(DataVersionTest, ReadsTheFirstDataVersionLine) {
  struct Case {
    const char* contents;
    float value;
  } cases[] = {
      {"[Gearloft]\r\nDATAVERSION=3.95\r\n", 3.95f},
      {"[Other]\r\nx=1\r\n[More]\r\nDataVersion=4\r\n", 4.0f},
      {"DATAVERSION=3.95\r\nDATAVERSION=4\r\n", 3.95f},
      {"[Gearloft]\r\nPath=C:\\\r\n", 0.0f},
      {"DATAVERSION=\r\n", 0.0f},
  };
  for (const Case& c : cases) {
    TestFolder dir;
    platform::WriteTextFile(platform::PosixFileSystem(), dir / "Gearloft.ini",
                            c.contents);
    EXPECT_EQ(
        ReadDataVersion(platform::PosixFileSystem(), dir.Path(), "Gearloft"),
        c.value)
        << c.contents;
  }
}

// A missing settings file raises, unlike a missing key, which gives 0. A different short name
// reads a different file.
TEST(DataVersionTest, UsesTheProductShortNameAndRaisesWhenMissing) {
  TestFolder dir;
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "Gearloft.ini",
                          "DATAVERSION=3.95\r\n");
  EXPECT_THROW(
      ReadDataVersion(platform::PosixFileSystem(), dir.Path(), "RivetGH"),
      glf::Error);
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "RivetGH.ini",
                          "DATAVERSION=5\r\n");
  EXPECT_EQ(ReadDataVersion(platform::PosixFileSystem(), dir.Path(), "RivetGH"),
            5.0f);
}

// Only a code whose Val is 0 or 1111 is accepted. "" has value 0 and is written, while "0101"
// (101) and "2222" are refused and left unchanged. Position 2 yields "1111" in both list layouts,
// whatever the entry's text. Position 3 yields "1111" only because its text is "Database to 32".
TEST(SaveFormatTest, WritesTheChoiceOrRefusesAMixedCode) {
  struct Case {
    const char* codeBefore;
    int listIndex;
    const char* listText;
    bool written;
    const char* code;
  } cases[] = {
      {"0000", 1, "Database to 16", true, "0000"},
      {"1111", 1, "Database to 16", true, "0000"},
      {"0000", 2, "Database to 32", true, "1111"},  // three-entry list
      {"1111", 2, "Database is 32", true, "1111"},  // four-entry list
      {"0000", 3, "Database to 32", true, "1111"},
      {"", 2, "Database to 32", true, "1111"},  // empty code has value 0
      {"0101", 2, "Database to 32", false, "0101"},
      {"2222", 1, "Database to 16", false, "2222"},
  };
  for (const Case& c : cases) {
    TestFolder dir;
    std::string code = c.codeBefore;
    EXPECT_EQ(WriteDatabaseFormat(platform::PosixFileSystem(), dir.Path(), code,
                                  c.listIndex, c.listText),
              c.written)
        << c.codeBefore << " " << c.listIndex;
    EXPECT_EQ(code, c.code);
    if (c.written) {
      // The file must be exactly the two CR LF lines, and the reading function must then recover
      // the same code.
      EXPECT_EQ(platform::ReadTextFile(platform::PosixFileSystem(),
                                       dir / "Version.dat"),
                std::string("[Version Of Databases]\r\nDatabaseString=") +
                    c.code + "\r\n");
      std::string reread;
      DataBaseVersionFromConversionRoutine(platform::PosixFileSystem(),
                                           dir.Path(), reread);
      EXPECT_EQ(reread, c.code);
    } else {
      // A refused choice creates no file at all.
      EXPECT_FALSE(platform::FileExists(platform::PosixFileSystem(),
                                        dir / "Version.dat"));
    }
  }
  // The prompt text is compared exactly as the product shows it, spelling included.
  EXPECT_EQ(ConvertedPrompt("Database to 32"),
            "The convertion tool has converted the Database to 32 Bit");
}

// The old file is longer than the new record, so an in-place overwrite would leave the tail of its
// third line. Equality with the two lines alone proves the file is replaced.
TEST(SaveFormatTest, ReplacesTheWholeFile) {
  TestFolder dir;
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "Version.dat",
                          "[Version Of Databases]\r\nDatabaseString=0000\r\n"
                          "Comment=a much longer line than the new record\r\n");
  std::string code = "0000";
  ASSERT_TRUE(WriteDatabaseFormat(platform::PosixFileSystem(), dir.Path(), code,
                                  2, "Database to 32"));
  EXPECT_EQ(
      platform::ReadTextFile(platform::PosixFileSystem(), dir / "Version.dat"),
      "[Version Of Databases]\r\nDatabaseString=1111\r\n");
}

// Run as a user the folder's permissions apply to (also when the tests run
// as root).
TEST(SaveFormatTest, ReadOnlyFolderRaises) {
  TestFolder dir;
  // Mode 0555 removes write permission on the folder, so creating Version.dat must fail.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  // The attempt runs under RunAsNobody because root ignores folder permissions. It returns a text
  // instead of asserting, so the outcome comes back to this thread for checking.
  const std::string outcome = platform::testing::RunAsNobody([&] {
    std::string code = "0000";
    try {
      WriteDatabaseFormat(platform::PosixFileSystem(), dir.Path(), code, 1,
                          "Database to 16");
    } catch (const glf::Error& e) {
      return std::string("glf::Error: ") + e.what();
    }
    return std::string("no error");
  });
  ::chmod(dir.Path().c_str(), 0755);
  // rfind with start 0 returns 0 only when the outcome begins with the prefix, i.e. when
  // glf::Error was raised.
  EXPECT_EQ(outcome.rfind("glf::Error: ", 0), 0u) << outcome;
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), dir / "Version.dat"));
}

class FieldExistsTest : public ::testing::Test {
 protected:
  // Builds a database holding one table "Ver" with a 10-character text field for each name given.
  void MakeVer(const std::string& path,
               const std::vector<std::string>& fields) {
    auto db = engine.CreateDatabase(path, engine::kLocaleGeneral);
    engine::TableDef ver;
    ver.Name = "Ver";
    for (const auto& f : fields) {
      engine::FieldDef fd;
      fd.Name = f;
      fd.Type = engine::FieldType::Text;
      fd.Size = 10;
      ver.Fields.Append(fd);
    }
    db->AppendTableDef(ver);
    // Closed here so that the later exclusive open is not blocked by this handle.
    db->Close();
  }
  TestFolder dir;
  engine::DBEngine engine;
};

TEST_F(FieldExistsTest, TrueOnlyWhenTheFieldCanBeSelected) {
  MakeVer(dir / "gearloft.mdb", {"Version", "Mileage"});
  EXPECT_TRUE(FieldExists(engine, dir / "gearloft.mdb", "Ver", "Mileage"));
  // The path, table and field names match regardless of case.
  EXPECT_TRUE(FieldExists(engine, dir / "GEARLOFT.MDB", "ver", "mileage"));
  EXPECT_FALSE(FieldExists(engine, dir / "gearloft.mdb", "Ver", "Source"));
  EXPECT_FALSE(FieldExists(engine, dir / "gearloft.mdb", "Nope", "Mileage"));
  // No such file exists, so the open fails and the answer is false instead of an error.
  EXPECT_FALSE(FieldExists(engine, dir / "w_orders.mdb", "Ver", "Mileage"));
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "junk.mdb",
                          "this is not a database at all");
  EXPECT_FALSE(FieldExists(engine, dir / "junk.mdb", "Ver", "Mileage"));
  // Nothing is left open: the file can be opened exclusively afterwards.
  auto db =
      engine.OpenDatabase(dir / "gearloft.mdb", engine::OpenMode::Exclusive);
  db->Close();
}

}  // namespace
}  // namespace glf::format
