// The help end to end: "glfdbm-cli --press-f1" on sample shops, which carry
// the viewer stand-in "Help/winhelp.exe", the installer stand-in
// "WinHelp70.exe" and a location file naming the help folder; and
// "glfdb registry" on their settings table.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "e2e_support.h"
#include "platform/files.h"
#include "platform/test_folder.h"

namespace glf::e2e {
namespace {

using platform::testing::TestFolder;

constexpr const char* kInitialInstall =
    "[question] An Initial Install is needed to use the Quarlend Help System. "
    " Would you like to perform the installation now? -> ";

class HelpEndToEnd : public ::testing::Test {
 protected:
  HelpEndToEnd() {
    // Nothing of this machine's drive C, and one workstation code.
    ::setenv("GLFDBM_DRIVE_C", drive.Path().c_str(), 1);
    ::setenv("GLFDBM_LOCCODE", "WS01", 1);
    MakeSample(shop.Path(), "");
  }
  ~HelpEndToEnd() override {
    ::unsetenv("GLFDBM_DRIVE_C");
    ::unsetenv("GLFDBM_LOCCODE");
  }
  Result PressF1(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--data", shop.Path(), "--no-pause",
                                     "--press-f1"};
    args.insert(args.end(), more.begin(), more.end());
    return RunCli(args);
  }
  std::string Setting() {
    return RunGlfdb({"registry", "get", shop / "gearloft.mdb", "GLFHLP"})
        .output;
  }

  TestFolder drive, shop;
};

// The shop's location file names the folder: the viewer starts with the
// topic and the folder, the folder is stored for this workstation, and the
// next F1 finds it in the settings table alone.
TEST_F(HelpEndToEnd, ViewerStartsAndTheFolderIsRemembered) {
  const std::string help = shop / "Help/";
  EXPECT_EQ(Setting(), "\n");
  Result r = PressF1();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
  EXPECT_TRUE(WaitForText(shop / "Help/programs.log",
                          "winhelp.exe\t|068" + help + "\t"))
      << Bytes(shop / "Help/programs.log");
  EXPECT_EQ(Setting(), help + "\n");

  platform::DeleteFile(platform::PosixFileSystem(), shop / "quarlend.loc");
  platform::DeleteFile(platform::PosixFileSystem(), shop / "Help/programs.log");
  r = PressF1();
  EXPECT_EQ(r.output, "");
  EXPECT_TRUE(WaitForText(shop / "Help/programs.log", "|068" + help));
}

// "c:\Quarlend\quarlend.loc" (below GLFDBM_DRIVE_C) is read first; a Windows
// path there is found below the drive, and the viewer gets it unchanged.
TEST_F(HelpEndToEnd, FixedLocationFileWithAWindowsPath) {
  std::filesystem::create_directories(drive / "Quarlend");
  std::filesystem::create_directories(drive / "Help Files");
  std::filesystem::copy_file(shop / "Help/winhelp.exe",
                             drive / "Help Files/WINHELP.EXE");
  platform::WriteTextFile(platform::PosixFileSystem(),
                          drive / "Quarlend/quarlend.loc",
                          "GLFHLP=C:\\Help Files\r\n");
  const Result r = PressF1();
  EXPECT_EQ(r.output, "");
  // (The stand-in notes the name it was made with.)
  EXPECT_TRUE(WaitForText(drive / "Help Files/programs.log",
                          "winhelp.exe\t|068C:\\Help Files\\\t"))
      << Bytes(drive / "Help Files/programs.log");
  EXPECT_EQ(Setting(), "C:\\Help Files\\\n");
}

// No folder anywhere: the initial install question; No does nothing, Yes
// starts the installer. A folder without the viewer: the re-install one.
TEST_F(HelpEndToEnd, InstallQuestions) {
  platform::DeleteFile(platform::PosixFileSystem(), shop / "quarlend.loc");
  Result r = PressF1({"--no"});
  EXPECT_EQ(r.output, kInitialInstall + std::string("no\n"));
  r = PressF1({"--yes"});
  EXPECT_EQ(r.output, kInitialInstall + std::string("yes\n"));
  ASSERT_TRUE(WaitForText(shop / "programs.log", "WinHelp70.exe\t\t"))
      << Bytes(shop / "programs.log");
  // Only the run answered Yes started it.
  const std::string log = Bytes(shop / "programs.log");
  EXPECT_EQ(log.find("WinHelp70.exe"), log.rfind("WinHelp70.exe")) << log;

  platform::DeleteFile(platform::PosixFileSystem(), shop / "Help/winhelp.exe");
  platform::WriteTextFile(platform::PosixFileSystem(), shop / "quarlend.loc",
                          "GLFHLP=" + shop / "Help" + "\r\n");
  r = PressF1({"--no"});
  EXPECT_EQ(r.output,
            "[question] A Re-Install is needed to use the Quarlend Help "
            "System.  Would you like to perform the installation now? -> "
            "no\n");
}

TEST_F(HelpEndToEnd, HelpSwitchesTurnF1Off) {
  for (const char* word : {"/h1", "/H2"}) {
    const Result r = PressF1({word});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
  }
  EXPECT_EQ(Setting(), "\n");  // nothing was looked up or stored
  EXPECT_FALSE(platform::FileExists(platform::PosixFileSystem(),
                                    shop / "Help/programs.log"));
}

// glfdb registry reads and writes by the table's rules; a database that
// cannot be used is an error there.
TEST_F(HelpEndToEnd, RegistryVerb) {
  const std::string db = shop / "gearloft.mdb";
  EXPECT_EQ(RunGlfdb({"registry", "get", db, "dbindex"}).output, "1\n");
  EXPECT_EQ(RunGlfdb({"registry", "put", db, "Tech's Note", "it's"}).status, 0);
  EXPECT_EQ(RunGlfdb({"registry", "get", db, "TECH'S NOTE"}).output, "it's\n");
  ::setenv("GLFDBM_LOCCODE", "WS02", 1);
  EXPECT_EQ(RunGlfdb({"registry", "get", db, "Tech's Note"}).output, "\n");
  EXPECT_EQ(RunGlfdb({"registry", "put", db, "DBIndex", "2"}).status, 0);
  ::setenv("GLFDBM_LOCCODE", "WS01", 1);
  EXPECT_EQ(RunGlfdb({"registry", "get", db, "DBIndex"}).output, "2\n");

  const Result missing =
      RunGlfdb({"registry", "put", shop / "nowhere.mdb", "A", "B"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("Nothing was stored: Could not find file"),
            std::string::npos)
      << missing.output;
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), shop / "nowhere.mdb"));
  EXPECT_EQ(RunGlfdb({"registry", "get", db}).status, 2);
  EXPECT_EQ(RunGlfdb({"registry", "list", db}).status, 2);
}

}  // namespace
}  // namespace glf::e2e
