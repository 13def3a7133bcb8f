// What glfdbm-cli says and returns: the exit status of --repair and
// --reset-queries for each way they can end, and links planted in the data
// folder under the names of the logs, the lock files and the temporary
// files, which are never followed.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>

#include "platform/files.h"
#include "repair/test_support.h"
#include "shell/test_shop.h"
#include "shop_support.h"

namespace glf::e2e {
namespace {

using platform::DatabaseLock;
using platform::FileExists;
using platform::testing::TestFolder;
using repair::testing::Holder;

// Each case gets two fresh test folders: `shop` receives a copy of the sample data and is passed
// as --data, and `outside` is a separate folder for files that must stay untouched or that a run
// should reach only when named by path.
struct Folders {
  TestFolder shop;
  TestFolder outside;
};

// Table-driven. For each case the base sample is copied into fresh folders and the case's arrange
// step runs. The CLI then runs with --data, --no-pause and the case's words, any lock is released,
// and the status, the output fragments and the optional file check are tested.
TEST(CliOutcomes, ExitStatusOfRepairAndReset) {
  struct Case {
    const char* name;
    // Prepares the folders; what it returns holds a database meanwhile.
    std::function<std::unique_ptr<Holder>(Folders&)> arrange;
    std::function<std::vector<std::string>(Folders&)> args;
    // The expected exit status: 0 for the cases that complete or are declined, 1 for every failure
    // here.
    int status;
    std::vector<std::string> says;                  // fragments of the output
    // The check defaults to nullptr so that cases with nothing to check on disk can leave it out;
    // the loop tests it before calling.
    std::function<void(Folders&)> check = nullptr;  // files afterwards
  };
  // Arrange step that prepares nothing; its empty holder makes the later reset a no-op.
  auto none = [](Folders&) { return std::unique_ptr<Holder>(); };
  // Builds an args function that ignores the folders; `w` is captured by value, so the returned
  // lambda keeps its own copy after `words` returns.
  auto words = [](std::vector<std::string> w) {
    return [w](Folders&) { return w; };
  };
  const Case cases[] = {
      {"repaired",
       none,
       words({"--repair", "gearloft.mdb"}),
       0,
       {"Compacting complete."}},
      {"missing file",
       none,
       words({"--repair", "nothere.mdb"}),
       1,
       {"did not complete: Could not find file"}},
      {"in use",
       [](Folders& f) {
         // The holder keeps an exclusive lock on gearloft.mdb from here until the loop resets it
         // after RunCli, so the repair meets a database in use.
         return std::make_unique<Holder>(f.shop / "gearloft.mdb",
                                         DatabaseLock::Mode::Exclusive);
       },
       words({"--repair", "gearloft.mdb"}),
       1,
       {"Unable to repair the database.  The database is currently in use."}},
      {"not a database",
       [](Folders& f) {
         // The damaged mgmtdata.mdb cannot be compacted, which is the error this case expects.
         shell::testing::DamageFile(f.shop / "mgmtdata.mdb");
         return std::unique_ptr<Holder>();
       },
       words({"--repair", "mgmtdata.mdb"}),
       1,
       {"An error occurred attempting to compact the database."}},
      {"no archives",
       [](Folders& f) {
         // Every .arc file is deleted, so the pattern *.arc matches nothing when the run expands
         // it.
         for (const auto& name : platform::FindFiles(
                  platform::PosixFileSystem(), f.shop.Path(), "*.arc"))
           platform::DeleteFile(platform::PosixFileSystem(), f.shop / name);
         return std::unique_ptr<Holder>();
       },
       words({"--repair", "*.arc"}),
       1,
       {"No archive files found."}},
      {"a file in another folder, compacted there",
       [](Folders& f) {
         // An archive is copied into the other folder under a different name, and the run is given
         // its absolute path.
         platform::CopyFile(platform::PosixFileSystem(),
                            f.shop / "Arch2020.arc", f.outside / "old.arc");
         return std::unique_ptr<Holder>();
       },
       [](Folders& f) {
         return std::vector<std::string>{"--repair", f.outside / "old.arc"};
       },
       0,
       {"Compacting complete."},
       [](Folders& f) {
         // The backup must be made next to the named file as Other.BAK, the temporary database
         // must be gone there, and no backup may appear in the shop folder.
         EXPECT_TRUE(
             FileExists(platform::PosixFileSystem(), f.outside / "Other.BAK"));
         EXPECT_FALSE(FileExists(platform::PosixFileSystem(),
                                 f.outside / "GLF-TEMP.MDB"));
         EXPECT_FALSE(
             FileExists(platform::PosixFileSystem(), f.shop / "Other.BAK"));
       }},
      {"reset",
       none,
       words({"--yes", "--reset-queries", "w_orders.mdb"}),
       0,
       {"Query Def restoration complete."}},
      {"reset declined",
       none,
       words({"--no", "--reset-queries", "w_orders.mdb"}),
       0,
       {" -> no"}},
      {"reset in use",
       [](Folders& f) {
         // A shared lock is enough for the query reset to refuse with "currently in use".
         return std::make_unique<Holder>(f.shop / "w_orders.mdb",
                                         DatabaseLock::Mode::Shared);
       },
       words({"--yes", "--reset-queries", "w_orders.mdb"}),
       1,
       {"The database is currently in use."}},
      {"reset of a missing file",
       none,
       words({"--yes", "--reset-queries", "nothere.mdb"}),
       1,
       {"Query Def restoration complete.",
        "did not complete: Could not find file"}},
  };
  // The sample shop is made once. Each case works on its own copy, so no case sees another's
  // changes.
  Folders base;
  MakeSample(base.shop.Path(), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folders f;
    CopyFolder(base.shop.Path(), f.shop.Path());
    // The returned holder stays alive across RunCli; for cases that return none it is empty.
    auto holder = c.arrange(f);
    std::vector<std::string> args = {"--data", f.shop.Path(), "--no-pause"};
    for (const std::string& a : c.args(f)) args.push_back(a);
    const Result r = RunCli(args);
    // The lock, if any, is dropped as soon as the run ends, before the output and file checks.
    holder.reset();
    EXPECT_EQ(r.status, c.status) << r.output;
    // Each fragment only has to appear somewhere in the output; their order is not checked.
    for (const std::string& text : c.says) {
      EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n"
                                                        << r.output;
    }
    if (c.check) c.check(f);
  }
}

// A link planted under the name of a log, a lock file or a temporary file,
// to a file outside the data folder or to nothing: the run never writes,
// creates or reads through it, and says why where it cannot go on.
TEST(CliOutcomes, LinksInTheDataFolderAreNeverFollowed) {
  // `link` is the name the symbolic link takes inside the data folder, and `args` are the words
  // after --data and --no-pause.
  struct Case {
    const char* link;  // planted in the data folder
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // The words "1111" "/X" are the automatic run; --repair covers the lock files and the temporary
  // files of a compaction.
  const Case cases[] = {
      {"repair.log", {"1111", "/X"}, 1, "is a symbolic link"},
      {"Errorlog.DAT",
       {"--repair", "nothere.mdb"},
       1,
       "the error log could not be written"},
      {"gearloft.mdb.ldb",
       {"--repair", "gearloft.mdb"},
       1,
       "is a symbolic link"},
      {"GLF-TEMP.MDB.ldb",
       {"--repair", "shopdata.mdb"},
       1,
       "is a symbolic link"},
      {"GLF-TEMP.SWP", {"--repair", "shopdata.mdb"}, 1, "is a symbolic link"},
      // A link as the temporary file itself is deleted (the link, not what
      // it points to) before the compaction writes its own file.
      {"GLF-TEMP.MDB", {"--repair", "shopdata.mdb"}, 0, "Compacting complete."},
  };
  Folders base;
  MakeSample(base.shop.Path(), "");
  for (const Case& c : cases) {
    // Each case runs twice: once with the target holding "outside", once with no target at all, so
    // that the link dangles.
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(c.link) + (dangling ? " dangling" : ""));
      Folders f;
      CopyFolder(base.shop.Path(), f.shop.Path());
      const std::string target = f.outside / "target";
      // Only the non-dangling pass creates the target.
      if (!dangling)
        platform::WriteTextFile(platform::PosixFileSystem(), target, "outside");
      // symlink fails if the name already exists, and ASSERT ends the test if the link cannot be
      // made.
      ASSERT_EQ(::symlink(target.c_str(), (f.shop / c.link).c_str()), 0);
      std::vector<std::string> args = {"--data", f.shop.Path(), "--no-pause"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Result r = RunCli(args);
      EXPECT_EQ(r.status, c.status) << r.output;
      EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
      // A dangling link must not have created its target, and a live one must still hold exactly
      // "outside", so nothing was written through it.
      if (dangling) {
        EXPECT_FALSE(FileExists(platform::PosixFileSystem(), target));
      } else {
        EXPECT_EQ(Bytes(target), "outside");
      }
      // The data is all there once the link is gone.
      ::unlink((f.shop / c.link).c_str());
      EXPECT_FALSE(RowTexts(f.shop / "gearloft.mdb").empty());
    }
  }
}

// Nothing found in the data folder is trusted: a link under a name the
// utility uses, a fifo under a database's name, a forged swap note and two
// names that differ only in case. Each run ends at once with a true status,
// touches nothing outside the data folder, and leaves the databases whole.
TEST(CliOutcomes, NothingFoundInTheDataFolderIsTrusted) {
  // `arrange` returns nothing here, unlike the first test: these cases hold no lock during the
  // run.
  struct Case {
    const char* name;
    std::function<void(Folders&)> arrange;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> says;  // in the output or the error log
    std::function<void(Folders&)> check = nullptr;
  };
  // Writes the outside target, then removes whatever file has the name so that symlink can take
  // it. An ASSERT inside this lambda only returns from the lambda; the failure is still recorded.
  auto link = [](const char* name) {
    return [name](Folders& f) {
      platform::WriteTextFile(platform::PosixFileSystem(), f.outside / "target",
                              "outside");
      ::unlink((f.shop / name).c_str());  // the link takes the name
      ASSERT_EQ(
          ::symlink((f.outside / "target").c_str(), (f.shop / name).c_str()),
          0);
    };
  };
  auto outsideUntouched = [](Folders& f) {
    EXPECT_EQ(Bytes(f.outside / "target"), "outside");
  };
  // lstat examines the entry itself rather than what it points to, so a link is reported as a link
  // even when its target exists.
  auto isLink = [](const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  const Case cases[] = {
      {"a link under a conversion's work file",
       link("DBF1_32.mdb"),
       {"--yes", "--convert", "32"},
       0,
       {"Gearloft.mdb repaired successfully"},
       [&](Folders& f) {
         // The outside target must be unchanged, the backup must be a real entry rather than a
         // link, and the work file's name must be gone from the shop.
         outsideUntouched(f);
         EXPECT_FALSE(isLink(f.shop / "Gearloft.BAK"));
         EXPECT_FALSE(platform::StatusOf(platform::PosixFileSystem(),
                                         f.shop / "DBF1_32.mdb")
                          .exists());
       }},
      {"a link under the archives' work file",
       link("DBF4_32.mdb"),
       {"--yes", "--convert", "archives"},
       0,
       {},
       outsideUntouched},
      {"a link under a database's own name",
       [](Folders& f) {
         // The real database is moved out of the shop and a link to it takes its name, so the data
         // is still readable through the target.
         platform::RenameFile(platform::PosixFileSystem(),
                              f.shop / "gearloft.mdb", f.outside / "target");
         ASSERT_EQ(::symlink((f.outside / "target").c_str(),
                             (f.shop / "gearloft.mdb").c_str()),
                   0);
       },
       {"--repair", "gearloft.mdb"},
       1,
       {"is a symbolic link, which is never followed: it is not a "
        "database."},
       [&](Folders& f) {
         EXPECT_TRUE(isLink(f.shop / "gearloft.mdb"));
         EXPECT_FALSE(platform::StatusOf(platform::PosixFileSystem(),
                                         f.shop / "Gearloft.BAK")
                          .exists());
         // The refusal left the moved database whole: its rows still read at the target.
         EXPECT_FALSE(RowTexts(f.outside / "target").empty());
       }},
      {"a fifo under a database's name",
       [](Folders& f) {
         // The database is replaced by a fifo with its name, which the run must reject as not a
         // normal file.
         platform::DeleteFile(platform::PosixFileSystem(),
                              f.shop / "gearloft.mdb");
         ASSERT_EQ(::mkfifo((f.shop / "gearloft.mdb").c_str(), 0644), 0);
       },
       {"1111", "/X"},
       1,
       {"is not a normal file, so it is not a database."}},
      {"a forged conversion note",
       [](Folders& f) {
         platform::WriteTextFile(platform::PosixFileSystem(),
                                 f.outside / "source.txt", "outside");
         // The note's third line is a relative path that climbs out of the data folder into
         // `outside`. The substr drops the folder path's trailing separator so that FileNameOf
         // yields the folder's own name.
         platform::WriteTextFile(
             platform::PosixFileSystem(), f.shop / "GLF-CONV.SWP",
             "gearloft.mdb\r\n1211193015Gearloft.mdb\r\n../" +
                 platform::FileNameOf(
                     f.outside.Path().substr(0, f.outside.Path().size() - 1)) +
                 "/source.txt\r\nGARBAGE\r\n0000\r\n");
         // gearloft.mdb is moved aside as keep.mdb, so the name the note gives holds no database.
         platform::RenameFile(platform::PosixFileSystem(),
                              f.shop / "gearloft.mdb", f.shop / "keep.mdb");
       },
       {},
       0,
       {"The swap note GLF-CONV.SWP was refused"},
       [](Folders& f) {
         // The refused note is left in place, the outside file is unchanged, and no line of the
         // forged note reached Version.dat.
         EXPECT_EQ(Bytes(f.outside / "source.txt"), "outside");
         EXPECT_TRUE(
             FileExists(platform::PosixFileSystem(), f.shop / "GLF-CONV.SWP"));
         EXPECT_EQ(Bytes(f.shop / "Version.dat").find("GARBAGE"),
                   std::string::npos);
       }},
      {"two database names that differ only in case",
       [](Folders& f) {
         // Made behind the utility's back: its own copy refuses the name.
         std::ofstream(f.shop / "GEARLOFT.MDB", std::ios::binary)
             << Bytes(f.shop / "gearloft.mdb");
       },
       {"--yes", "--convert", "16"},
       1,
       {"Gearloft.mdb stays as it was: the names '", "'GEARLOFT.MDB'",
        "'gearloft.mdb'", "in the data folder differ only in case",
        "gearloft.mdb was left alone"},
       [](Folders& f) {
         // No swap note is left behind, and the two differently cased copies still hold the same
         // rows.
         EXPECT_FALSE(
             FileExists(platform::PosixFileSystem(), f.shop / "GLF-CONV.SWP"));
         EXPECT_EQ(RowTexts(f.shop / "gearloft.mdb"),
                   RowTexts(f.shop / "GEARLOFT.MDB"));
       }},
      {"a link under the data-format record",
       link("Version.dat"),
       {"--yes", "--convert", "16"},
       0,
       {"The data-format record Version.dat was not written: The file"},
       outsideUntouched},
  };
  Folders base;
  MakeSample(base.shop.Path(), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folders f;
    CopyFolder(base.shop.Path(), f.shop.Path());
    // Unlike the first test, nothing the arrange step makes outlives it.
    c.arrange(f);
    std::vector<std::string> args = {"--data", f.shop.Path(), "--no-pause"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, c.status) << r.output;
    // Output and error log are joined, so each expected fragment may come from either.
    const std::string said = r.output + Bytes(f.shop / "Errorlog.DAT");
    for (const std::string& text : c.says)
      EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    if (c.check) c.check(f);
  }
}

}  // namespace
}  // namespace glf::e2e
