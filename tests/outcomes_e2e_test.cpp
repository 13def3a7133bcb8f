// What glfdbm-cli says and returns: the exit status of --repair and
// --reset-queries for each way they can end, and links planted in the data
// folder under the names of the logs, the lock files and the temporary
// files, which are never followed.
#include <unistd.h>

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

struct Folders {
  TestFolder shop;
  TestFolder outside;
};

TEST(CliOutcomes, ExitStatusOfRepairAndReset) {
  struct Case {
    const char* name;
    // Prepares the folders; what it returns holds a database meanwhile.
    std::function<std::unique_ptr<Holder>(Folders&)> arrange;
    std::function<std::vector<std::string>(Folders&)> args;
    int status;
    std::vector<std::string> says;                  // fragments of the output
    std::function<void(Folders&)> check = nullptr;  // files afterwards
  };
  auto none = [](Folders&) { return std::unique_ptr<Holder>(); };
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
         return std::make_unique<Holder>(f.shop / "gearloft.mdb",
                                         DatabaseLock::Mode::Exclusive);
       },
       words({"--repair", "gearloft.mdb"}),
       1,
       {"Unable to repair the database.  The database is currently in use."}},
      {"not a database",
       [](Folders& f) {
         shell::testing::DamageFile(f.shop / "mgmtdata.mdb");
         return std::unique_ptr<Holder>();
       },
       words({"--repair", "mgmtdata.mdb"}),
       1,
       {"An error occurred attempting to compact the database."}},
      {"no archives",
       [](Folders& f) {
         for (const auto& name : platform::FindFiles(platform::PosixFileSystem(), f.shop.Path(), "*.arc"))
           platform::DeleteFile(platform::PosixFileSystem(), f.shop / name);
         return std::unique_ptr<Holder>();
       },
       words({"--repair", "*.arc"}),
       1,
       {"No archive files found."}},
      {"a file in another folder, compacted there",
       [](Folders& f) {
         platform::CopyFile(platform::PosixFileSystem(), f.shop / "Arch2020.arc", f.outside / "old.arc");
         return std::unique_ptr<Holder>();
       },
       [](Folders& f) {
         return std::vector<std::string>{"--repair", f.outside / "old.arc"};
       },
       0,
       {"Compacting complete."},
       [](Folders& f) {
         EXPECT_TRUE(FileExists(platform::PosixFileSystem(), f.outside / "Other.BAK"));
         EXPECT_FALSE(FileExists(platform::PosixFileSystem(), f.outside / "GLF-TEMP.MDB"));
         EXPECT_FALSE(FileExists(platform::PosixFileSystem(), f.shop / "Other.BAK"));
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
  Folders base;
  MakeSample(base.shop.Path(), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folders f;
    CopyFolder(base.shop.Path(), f.shop.Path());
    auto holder = c.arrange(f);
    std::vector<std::string> args = {"--data", f.shop.Path(), "--no-pause"};
    for (const std::string& a : c.args(f)) args.push_back(a);
    const Result r = RunCli(args);
    holder.reset();
    EXPECT_EQ(r.status, c.status) << r.output;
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
  struct Case {
    const char* link;  // planted in the data folder
    std::vector<std::string> args;
    int status;
    const char* says;
  };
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
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(c.link) + (dangling ? " dangling" : ""));
      Folders f;
      CopyFolder(base.shop.Path(), f.shop.Path());
      const std::string target = f.outside / "target";
      if (!dangling) platform::WriteTextFile(platform::PosixFileSystem(), target, "outside");
      ASSERT_EQ(::symlink(target.c_str(), (f.shop / c.link).c_str()), 0);
      std::vector<std::string> args = {"--data", f.shop.Path(), "--no-pause"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Result r = RunCli(args);
      EXPECT_EQ(r.status, c.status) << r.output;
      EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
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

}  // namespace
}  // namespace glf::e2e
