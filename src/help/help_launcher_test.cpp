// F1 in the core: where the help folder comes from (settings table, either
// location file, remembered afterwards), what is started with which
// arguments, the two install questions, the private label, the switches
// that turn F1 off, and programs that cannot be started.
#include "help/help_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "help/hooks.h"
#include "help/test_registry.h"
#include "platform/files.h"
#include "shell/test_fixture.h"

namespace glf::help {
namespace {

using shell::MsgAnswer;
using shell::MsgIcon;
using testing::MakeRegistryDatabase;
using testing::RegistryRows;

constexpr const char* kInitialInstall =
    "An Initial Install is needed to use the Quarlend Help System.  Would you "
    "like to perform the installation now?";
constexpr const char* kReInstall =
    "A Re-Install is needed to use the Quarlend Help System.  Would you like "
    "to perform the installation now?";

struct Started {
  std::string program;
  std::vector<std::string> args;
};

class HelpTest : public shell::testing::MainFormTest {
 protected:
  HelpTest() {
    ::setenv("GLFDBM_DRIVE_C", drive.Path().c_str(), 1);
    ::setenv("GLFDBM_LOCCODE", "WS01", 1);
  }
  ~HelpTest() override {
    ::unsetenv("GLFDBM_DRIVE_C");
    ::unsetenv("GLFDBM_LOCCODE");
  }

  // Loads the window with `commandLine` and wires the launcher, which
  // records what it would start.
  void Load(const std::string& commandLine = "") {
    form.Form_Load(commandLine, dir.Path());
    Wire(form.hooks, launcher);
    launcher.start = [this](const std::string& program,
                            const std::vector<std::string>& args) {
      started.push_back({program, args});
    };
  }
  // A folder (made below `root`) holding a viewer named `viewerName`.
  static void MakeViewer(const std::string& folder,
                         const std::string& viewerName = "winhelp.exe") {
    std::filesystem::create_directories(folder);
    platform::WriteTextFile(platform::PosixFileSystem(),
                            folder + "/" + viewerName, "#!/bin/sh\n");
  }

  platform::testing::TestFolder drive, help;
  std::vector<Started> started;
  HelpLauncher launcher{form};
};

// A stored folder without its "\" is used with it; a Windows path of drive C
// finds the viewer under the drive's root, in any case; the viewer's
// argument keeps the stored text.
TEST_F(HelpTest, StoredFolderStartsTheViewerAtTheTopic) {
  MakeViewer(drive / "Help Files", "WinHelp.EXE");
  MakeRegistryDatabase(dir / "gearloft.mdb",
                       {{"GLFHLP", "C:\\help files", "WS01"}});
  Load();
  form.KeyF1();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, drive / "Help Files/WinHelp.EXE");
  EXPECT_EQ(started[0].args, std::vector<std::string>{"|068C:\\help files\\"});
  EXPECT_TRUE(ui.messages.empty());
  // Reading the table changed nothing in it.
  EXPECT_EQ(RegistryRows(dir / "gearloft.mdb"),
            std::vector<std::string>{"GLFHLP|C:\\help files|WS01"});
}

// A folder found only in a location file is stored for this workstation
// with its "\" and read from the table by the next F1. A POSIX path works as
// well, blanks and quotes included.
TEST_F(HelpTest, LocationFileFolderIsRememberedInTheSettingsTable) {
  const std::string folder = help / "My \"Help\" Files/";
  MakeViewer(folder);
  MakeRegistryDatabase(dir / "gearloft.mdb", {{"GLFHLP", "C:\\Old\\", "WS02"}});
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "quarlend.loc",
                          "[Quarlend]\r\nglfhlp= " + folder + " \r\n");
  Load();
  form.KeyF1();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, folder + "winhelp.exe");
  EXPECT_EQ(started[0].args, std::vector<std::string>{"|068" + folder});
  EXPECT_EQ(RegistryRows(dir / "gearloft.mdb"),
            (std::vector<std::string>{"GLFHLP|C:\\Old\\|WS02",
                                      "GLFHLP|" + folder + "|WS01"}));

  platform::DeleteFile(platform::PosixFileSystem(), dir / "quarlend.loc");
  form.KeyF1();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1].args, started[0].args);
  EXPECT_TRUE(ui.messages.empty());
}

// "c:\Quarlend\quarlend.loc" is read before the working folder's file; a
// Windows folder gets its "\" there too. Without a settings table the
// folder is still used, and storing it fails silently.
TEST_F(HelpTest, FixedLocationFileComesFirst) {
  MakeViewer(drive / "QHelp");
  std::filesystem::create_directories(drive / "Quarlend");
  platform::WriteTextFile(platform::PosixFileSystem(),
                          drive / "Quarlend/Quarlend.LOC",
                          "GLFHLP=C:\\QHelp\r\n");
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "quarlend.loc",
                          "GLFHLP=C:\\Other\\\r\n");
  Load();
  form.KeyF1();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].args, std::vector<std::string>{"|068C:\\QHelp\\"});
  EXPECT_FALSE(
      platform::FileExists(platform::PosixFileSystem(), dir / "gearloft.mdb"));
}

TEST_F(HelpTest, PrivateLabelUsesItsOwnSetting) {
  MakeViewer(drive / "Rivet");
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "rivetgh.ini", "");
  MakeRegistryDatabase(
      dir / "gearloft.mdb",
      {{"GLFHLP", "C:\\Nothing\\", "WS01"}, {"RGHHLP", "C:\\Rivet\\", "ALL*"}});
  Load();
  form.KeyF1();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].args, std::vector<std::string>{"|068C:\\Rivet\\"});
}

// No folder: "An Initial Install"; a folder without the viewer: "A
// Re-Install". No stops; Yes starts the working folder's installer without
// arguments, or says that the installation is not available.
TEST_F(HelpTest, InstallQuestions) {
  Load();
  ui.Expect(kInitialInstall, MsgIcon::Question, MsgAnswer::No);
  form.KeyF1();
  ui.Expect(kInitialInstall, MsgIcon::Question, MsgAnswer::Yes);
  ui.Expect(
      "The Help File installation is not available.  Please re-install "
      "Quarlend Gearloft to enable Help File Installation.",
      MsgIcon::Exclamation);
  form.KeyF1();
  ui.Verify();
  EXPECT_EQ(ui.beeps, 1);
  EXPECT_TRUE(started.empty());

  std::filesystem::create_directories(drive / "Help");
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "quarlend.loc",
                          "GLFHLP=C:\\Help\r\n");
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "WinHelp70.exe",
                          "#!/bin/sh\n");
  ui.Expect(kReInstall, MsgIcon::Question, MsgAnswer::Yes);
  form.KeyF1();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, dir / "WinHelp70.exe");
  EXPECT_TRUE(started[0].args.empty());
}

TEST_F(HelpTest, HelpSwitchesTurnF1Off) {
  MakeViewer(drive / "Help");
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "quarlend.loc",
                          "GLFHLP=C:\\Help\\\r\n");
  for (const char* commandLine : {"/h1", "1111 /H2", "x/H1y"}) {
    SCOPED_TRACE(commandLine);
    form.run = {};
    Load(commandLine);
    form.KeyF1();
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(ui.messages.empty());
  }
  form.run = {};
  Load("/H3");
  form.KeyF1();
  EXPECT_EQ(started.size(), 1u);
}

// A viewer that cannot run is reported with the system's description, and
// the utility goes on; so is a location file that cannot be read, after
// which the help is looked for as if it had given nothing.
TEST_F(HelpTest, ProgramsAndFilesThatFail) {
  MakeViewer(drive / "Help");  // not executable
  platform::WriteTextFile(platform::PosixFileSystem(), dir / "quarlend.loc",
                          "GLFHLP=C:\\Help\\\r\n");
  form.Form_Load("", dir.Path());
  Wire(form.hooks, launcher);
  ui.Expect("The help viewer could not be started.  Permission denied: '" +
                (drive / "Help/winhelp.exe") + "'.",
            MsgIcon::Exclamation);
  form.KeyF1();
  ui.Verify();
  EXPECT_FALSE(form.Ended());
  EXPECT_EQ(ui.beeps, 1);

  platform::DeleteFile(platform::PosixFileSystem(), dir / "quarlend.loc");
  std::filesystem::create_directories(drive / "Quarlend/quarlend.loc");
  ui.Expect(kInitialInstall, MsgIcon::Question, MsgAnswer::No);
  form.KeyF1();  // a folder where the file should be counts as no file
  ui.Verify();
}

// A location code given on the command line that cannot be one is reported
// once for the run, and the next source is used.
TEST_F(HelpTest, RefusedLocationCodeIsReportedOnce) {
  MakeViewer(drive / "Help");
  MakeRegistryDatabase(dir / "gearloft.mdb",
                       {{"GLFHLP", "C:\\Help\\", "WS01"}});
  Load("/LCALL*");
  ui.ExpectContaining("\"ALL*\" after /LC is not used", MsgIcon::Exclamation);
  form.KeyF1();
  form.KeyF1();
  EXPECT_EQ(started.size(), 2u);
  EXPECT_EQ(launcher.LocationCode(), "WS01");
}

TEST(ViewerArgument, ContextInThreeDigits) {
  EXPECT_EQ(ViewerArgument(68, "C:\\Help\\"), "|068C:\\Help\\");
  EXPECT_EQ(ViewerArgument(0, "x"), "|000x");
  EXPECT_EQ(ViewerArgument(1234, ""), "|1234");
  EXPECT_EQ(ViewerArgument(-5, ""), "|-005");
}

}  // namespace
}  // namespace glf::help
