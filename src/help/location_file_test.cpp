// The location file reader: which line gives the value, line ends, files
// that are not there, are folders, cannot be read or are very large, and the
// order of the two location files.
#include "help/location_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/test_folder.h"
#include "platform/test_nobody.h"

namespace glf::help {
namespace {

using platform::testing::TestFolder;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(ReadIniValue, WhichLineGivesTheValue) {
  struct Case {
    const char* name;
    std::string text;
    const char* value;
  } cases[] = {
      {"plain", "GLFHLP=C:\\Help", "C:\\Help"},
      {"small letters", "glfhlp=C:\\Help\r\n", "C:\\Help"},
      {"blank before =", "GLFHLP =C:\\Help\r\n", ""},
      {"blank before the key", " GLFHLP=C:\\Help\r\n", ""},
      {"longer key", "GLFHLPX=no\r\nGLFHLP=yes\r\n", "yes"},
      {"shorter line", "GLFHL\r\nGLFHLP\r\nGLFHLP=yes", "yes"},
      {"first match wins", "GLFHLP=first\nGLFHLP=second\n", "first"},
      {"section and other keys",
       "[Quarlend]\r\nDATA=C:\\Data\r\n"
       "GLFHLP=  C:\\Help Files\\  \r\n",
       "C:\\Help Files\\"},
      {"LF line ends", "[Quarlend]\nOTHER=1\nGLFHLP=C:\\Help\n", "C:\\Help"},
      {"CR line ends", "OTHER=1\rGLFHLP=C:\\Help\r", "C:\\Help"},
      {"value holds =", "GLFHLP=a=b", "a=b"},
      {"quotes kept", "GLFHLP=\"C:\\My Help\"", "\"C:\\My Help\""},
      {"empty value", "GLFHLP=   \r\nGLFHLP=later", ""},
      {"byte-order mark", "\xEF\xBB\xBFGLFHLP=C:\\Help", "C:\\Help"},
      {"empty file", "", ""},
  };
  TestFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(dir / "quarlend.loc", c.text);
    EXPECT_EQ(ReadIniValue(platform::PosixFileSystem(), dir / "quarlend.loc",
                           "GLFHLP"),
              c.value);
  }
  // Found without regard to the case of the file's name.
  Write(dir / "quarlend.loc", "GLFHLP=later");
  EXPECT_EQ(
      ReadIniValue(platform::PosixFileSystem(), dir / "QUARLEND.LOC", "glfhlp"),
      "later");
}

TEST(ReadIniValue, NoFileAFolderAnUnreadableFile) {
  TestFolder dir;
  EXPECT_EQ(
      ReadIniValue(platform::PosixFileSystem(), dir / "quarlend.loc", "GLFHLP"),
      "");
  ASSERT_EQ(::mkdir((dir / "quarlend.loc").c_str(), 0700), 0);
  EXPECT_EQ(
      ReadIniValue(platform::PosixFileSystem(), dir / "quarlend.loc", "GLFHLP"),
      "");

  const std::string locked = dir / "locked.loc";
  Write(locked, "GLFHLP=C:\\Help\r\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string outcome = platform::testing::RunAsNobody([&] {
    return ReadIniValue(platform::PosixFileSystem(), locked, "GLFHLP");
  });
  EXPECT_EQ(outcome, "raised: The location file '" + locked +
                         "' could not be read (Permission denied).");
}

// The file is read a block at a time and a line is kept only while it can
// be the key's: a long line, or a large file, costs no memory.
TEST(ReadIniValue, LongLinesAndLargeFiles) {
  TestFolder dir;
  const std::string path = dir / "quarlend.loc";
  const std::string filler(3 * kMaxLocationLine, 'x');
  Write(path, "GLFHLQ=" + filler + "\r\n" + filler + "\r\nGLFHLP=C:\\Help\r\n");
  EXPECT_EQ(ReadIniValue(platform::PosixFileSystem(), path, "GLFHLP"),
            "C:\\Help");

  Write(path, "GLFHLP=" + filler + "\r\n");
  try {
    ReadIniValue(platform::PosixFileSystem(), path, "GLFHLP");
    ADD_FAILURE() << "a matching line longer than any folder was taken";
  } catch (const glf::Error& e) {
    EXPECT_NE(e.Description().find("too long to name a folder"),
              std::string::npos);
  }
  // A value with a NUL or another control character names no folder: it is
  // refused like an over-long line, never handed on to be stored.
  for (const std::string& bad :
       {std::string("C:\\He\0lp", 8), std::string("C:\\Help\t")}) {
    Write(path, "GLFHLP=" + bad + "\r\n");
    try {
      ReadIniValue(platform::PosixFileSystem(), path, "GLFHLP");
      ADD_FAILURE() << "a value with a control character was taken";
    } catch (const glf::Error& e) {
      EXPECT_NE(e.Description().find("control character"), std::string::npos);
    }
  }

  // 64 MB in one line, sparse so that it takes no disk: the key is not
  // found, and the process never grew by anything near the file's size.
  const std::string huge = dir / "huge.loc";
  Write(huge, "GLFHLP=");
  ASSERT_EQ(::truncate(huge.c_str(), 64LL << 20), 0);
  struct rusage before {};
  ::getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(ReadIniValue(platform::PosixFileSystem(), huge, "OTHER"), "");
  try {
    ReadIniValue(platform::PosixFileSystem(), huge,
                 "GLFHLP");  // matches, then runs past the limit
    ADD_FAILURE() << "a 64 MB line was taken";
  } catch (const glf::Error&) {
  }
  struct rusage after {};
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024);  // KiB
}

// "c:\Quarlend\quarlend.loc" (below GLFDBM_DRIVE_C here) comes first; the
// working folder's "quarlend.loc" is read only when it gives nothing.
TEST(ReadLocationFile, FixedPlaceFirstThenTheWorkingFolder) {
  TestFolder drive, work;
  ASSERT_EQ(::setenv("GLFDBM_DRIVE_C", drive.Path().c_str(), 1), 0);
  ASSERT_EQ(::mkdir((drive / "Quarlend").c_str(), 0700), 0);
  const std::string fixed = drive / "Quarlend/quarlend.loc";

  EXPECT_EQ(
      ReadLocationFile(platform::PosixFileSystem(), "GLFHLP", work.Path()), "");
  Write(work / "quarlend.loc", "GLFHLP=D:\\Second\r\n");
  EXPECT_EQ(
      ReadLocationFile(platform::PosixFileSystem(), "GLFHLP", work.Path()),
      "D:\\Second");
  Write(fixed, "RGHHLP=C:\\Rivet\r\n");
  EXPECT_EQ(
      ReadLocationFile(platform::PosixFileSystem(), "GLFHLP", work.Path()),
      "D:\\Second");
  EXPECT_EQ(
      ReadLocationFile(platform::PosixFileSystem(), "RGHHLP", work.Path()),
      "C:\\Rivet");
  Write(fixed, "GLFHLP=C:\\First\r\n");
  EXPECT_EQ(
      ReadLocationFile(platform::PosixFileSystem(), "GLFHLP", work.Path()),
      "C:\\First");

  // A first file that cannot be read is noted, and the second one is read.
  ASSERT_EQ(::chmod(fixed.c_str(), 0), 0);
  for (const std::string& folder :
       {drive.Path(), drive / "Quarlend", work.Path()}) {
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  }
  const std::string outcome = platform::testing::RunAsNobody([&] {
    std::vector<std::string> problems;
    std::string value = ReadLocationFile(platform::PosixFileSystem(), "GLFHLP",
                                         work.Path(), &problems);
    for (const std::string& p : problems) value += "|" + p;
    return value;
  });
  EXPECT_EQ(outcome, "D:\\Second|The location file '" + fixed +
                         "' could not be read (Permission denied).");
  ::unsetenv("GLFDBM_DRIVE_C");
}

}  // namespace
}  // namespace glf::help
