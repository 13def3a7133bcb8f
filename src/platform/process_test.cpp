#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/test_folder.h"

namespace glf::platform {
namespace {

using testing::TestFolder;

// Writes every argument on its own line into `out`, then renames the file
// into place so that a reader never sees half of it.
std::string MakeArgumentWriter(const TestFolder& dir, const std::string& out) {
  std::string script = dir / "ChkData.sh";
  WriteTextFile(platform::PosixFileSystem(), script,
                "#!/bin/sh\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                    out +
                    ".tmp'; done\n"
                    "mv '" +
                    out + ".tmp' '" + out + "'\n");
  ::chmod(script.c_str(), 0755);
  return script;
}

// Waits for a file the started program writes (no time limit: a slow
// machine only makes the test slower; ctest's own timeout ends a hang).
std::string WaitForFile(const std::string& path) {
  while (!FileExists(platform::PosixFileSystem(), path)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ReadTextFile(platform::PosixFileSystem(), path);
}

TEST(StartProgram, PassesArgumentsVerbatimWithoutAShell) {
  TestFolder dir;
  std::string out = dir / "args.txt";
  std::string script = MakeArgumentWriter(dir, out);
  std::string marker = dir / "injected";
  std::vector<std::string> args = {"1111",
                                   "two words",
                                   "quote\"d 'single'",
                                   "a;b",
                                   "$(touch " + marker + ")",
                                   "`touch " + marker + "`",
                                   ""};
  // The program name resolves without regard to case.
  StartProgram(dir / "CHKDATA.SH", args, WindowStyle::Hidden);

  std::string expected;
  for (const std::string& a : args) expected += a + "\n";
  EXPECT_EQ(WaitForFile(out), expected);
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), marker));
  // The intermediate child was reaped and the program is not our child.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(StartProgram, RaisesWhenTheProgramCannotStart) {
  TestFolder dir;
  std::string missing = dir / "winhelp.exe";
  try {
    StartProgram(missing, {"x"});
    ADD_FAILURE() << "a missing program started";
  } catch (const Error& e) {
    EXPECT_EQ(e.Description(), "File not found: '" + missing + "'.");
  }

  std::string plain = dir / "notes.txt";
  WriteTextFile(platform::PosixFileSystem(), plain, "not a program");
  ::chmod(plain.c_str(), 0644);
  EXPECT_THROW(StartProgram(plain, {}), Error);

  // Executable, but the system cannot run it: the exec failure comes back.
  std::string broken = dir / "broken.exe";
  WriteTextFile(platform::PosixFileSystem(), broken,
                "#!/nonexistent/interpreter\n");
  ::chmod(broken.c_str(), 0755);
  EXPECT_THROW(StartProgram(broken, {}), Error);

  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  EXPECT_THROW(StartProgram(dir / "folder", {}), Error);
}

}  // namespace
}  // namespace glf::platform
