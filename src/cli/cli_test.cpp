// End-to-end runs of glfdbm-cli on small generated shop folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/files.h"
#include "platform/test_folder.h"
#include "shell/test_shop.h"

// The child is spawned with this process's environment.
extern char** environ;

namespace glf::cli {
namespace {

using platform::testing::TestFolder;
using shell::testing::BuildShop;
using shell::testing::DamageFile;
using shell::testing::ShopSpec;

// Status stays -1 when the spawn fails or the child does not exit normally, and no test expects
// that value.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, n);
  return s;
}

// Runs the program with `args` (no shell), stdin from /dev/null.
Result RunCli(const std::vector<std::string>& args) {
  // The program's path comes from the GLF_CLI_PATH macro given at build time.
  const std::string program = GLF_CLI_PATH;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int out[2], err[2];
  // One pipe each for the child's stdout and stderr, with index 1 as the write end.
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child closes its copies of the read ends; only the parent reads them.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  pid_t pid = 0;
  Result r;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr,
                               argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its write ends above, so each Slurp reaches end of file once the child
  // has closed its own copies.
  EXPECT_EQ(rc, 0) << program;
  // Stderr is small; read stdout first, then stderr.
  r.out = Slurp(out[0]);
  r.err = Slurp(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  // The child is reaped only when the spawn worked, and the exit code is kept only for a normal
  // exit.
  if (rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    r.status = WEXITSTATUS(status);
  }
  return r;
}

const char* const kGearloftMessage =
    "[information] Upon preliminary evaluation, the Gearloft.MDB file "
    "requires repair.\n";

TEST(CliTest, HealthyShopInteractiveRunSaysNothing) {
  TestFolder dir;
  BuildShop(dir.Path());
  // A healthy shop gives no output and leaves no repair log behind.
  const Result r = RunCli({"--data", dir.Path(), "--no-pause", "1111"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), dir / "repair.log"));
}

TEST(CliTest, MissingDamagedAndHeldDatabasesAreReportedInOrder) {
  TestFolder dir;
  BuildShop(dir.Path());
  platform::DeleteFile(platform::PosixFileSystem(), dir / "gearloft.mdb");
  DamageFile(dir / "shopdata.mdb");
  // This test process holds w_orders.mdb open exclusively while the
  // program runs.
  engine::DBEngine other;
  // The held handle must be closed after RunCli returns, so that the program meets the file locked
  // for the whole run.
  auto held =
      other.OpenDatabase(dir / "w_orders.mdb", engine::OpenMode::Exclusive);
  const Result r = RunCli({"--data", dir.Path(), "--no-pause", "1111"});
  held->Close();
  EXPECT_EQ(r.status, 0) << r.err;
  // One message per database in this order: the missing one, the damaged one, then the one held
  // elsewhere.
  EXPECT_EQ(r.out,
            std::string(kGearloftMessage) +
                "[information] Upon preliminary evaluation, the ShopData.MDB "
                "file requires repair.\n"
                "[information] Upon preliminary evaluation, the W_Orders.MDB "
                "file requires repair.\n");
}

TEST(CliTest, MixedFormatWarningOnTwoLines) {
  TestFolder dir;
  ShopSpec spec;
  spec.formatCode = "0101";
  BuildShop(dir.Path(), spec);
  const Result r = RunCli({"--data", dir.Path(), "--no-pause", "1111"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[message] You are trying to run one or more databases that are "
            "converted to the 32 bit platform. \n"
            "Recommend converting all the databases to 32 Bit or 16 Bit. Dont "
            "mix the data platforms.\n");
}

TEST(CliTest, AutomaticModeStatusLinesFollowTheDataVersion) {
  struct Case {
    const char* dataVersion;
    bool checkingLine;
  } cases[] = {{"3.95", true}, {"4", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataVersion);
    TestFolder dir;
    ShopSpec spec;
    spec.dataVersion = c.dataVersion;
    BuildShop(dir.Path(), spec);
    platform::DeleteFile(platform::PosixFileSystem(), dir / "gearloft.mdb");
    const Result r =
        RunCli({"--data", dir.Path(), "--no-pause", "1111", "/SQ"});
    // Automatic: the evaluation logs instead of showing a message box.
    EXPECT_EQ(r.out.find("[information] Upon"), std::string::npos) << r.out;
    const std::string expectedStart =
        std::string(c.checkingLine ? "status: Checking databases ...\n" : "") +
        "status: Gearloft.MDB file requires repair.\n";
    // Only the start of stdout is compared, since later status lines follow.
    EXPECT_EQ(r.out.substr(0, expectedStart.size()), expectedStart) << r.out;
    // gearloft.mdb is missing, so the run cannot succeed.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string log =
        platform::ReadTextFile(platform::PosixFileSystem(), dir / "repair.log");
    // The log's lines end in "\r\n", unlike stdout.
    EXPECT_NE(log.find(" Gearloft.MDB file requires repair.\r\n"),
              std::string::npos);
  }
}

// The automatic run: a run that ends in its success message
// restarts the main application and exits 0; one that cannot start it stops
// before its end and exits 1.
TEST(CliTest, AutomaticRunExitStatus) {
  for (bool mainApplication : {true, false}) {
    SCOPED_TRACE(mainApplication);
    TestFolder dir;
    BuildShop(dir.Path());
    if (mainApplication) {
      platform::WriteTextFile(platform::PosixFileSystem(), dir / "Gearloft.exe",
                              "#!/bin/sh\nexit 0\n");
      ::chmod((dir / "Gearloft.exe").c_str(), 0700);
    }
    const Result r =
        RunCli({"--data", dir.Path(), "--no-pause", "0000", "/SQ"});
    EXPECT_NE(r.out.find("[information] Repairs successful.  Quarlend "
                         "Gearloft system will now be re-started.\n"),
              std::string::npos)
        << r.out;
    // Without an executable to restart, the run exits 1, even though the success message was
    // printed.
    EXPECT_EQ(r.status, mainApplication ? 0 : 1) << r.err;
  }
}

TEST(CliTest, UsageErrorsExitWithTwo) {
  // Each malformed command line must exit 2 and print the usage on stderr.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--yes", "--no"},
        std::vector<std::string>{"--data"},
        std::vector<std::string>{"--bogus"}}) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
  TestFolder dir;
  // A data folder that does not exist is also a usage error.
  const Result r = RunCli({"--data", dir / "nowhere", "1111"});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace glf::cli
