// The ledger is exact through a power loss or a failed write at any step of
// a correction pass: the pass's engine, journal and ledger all work through
// a file system that loses power (every unsynced change undone) or fails at
// step N, for N = 1, 2 ... until the pass runs through. After each, the next
// run settles the journal; then the ledger holds one line for every change
// the database kept, and none for a change it lost.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "corrections/corrections.h"
#include "corrections/ledger.h"
#include "corrections/undo.h"
#include "platform/fault_filesystem.h"
#include "platform/files.h"
#include "platform/test_folder.h"
#include "shell/test_ui.h"

namespace glf::corrections::testing {
namespace {

using engine::FieldType;
using engine::Value;
using platform::FaultFileSystem;
using platform::PosixFileSystem;

constexpr int kRows = 6;

// "seed.mdb": Cust(Id, Name) with kRows rows whose Name is empty.
void MakeSeed(const std::string& path) {
  engine::DBEngine engine;
  auto db = engine.CreateDatabase(path, engine::kLocaleGeneral);
  engine::TableDef t;
  t.Name = "Cust";
  t.Fields.Append({"Id", FieldType::Long});
  t.Fields.Append({"Name", FieldType::Text, 20, 0, true});
  t.Indexes.Append({"Key", "+Id", true});
  db->AppendTableDef(t);
  for (int i = 1; i <= kRows; ++i)
    db->Execute("INSERT INTO Cust (Id) VALUES (?)", {Value(i)});
  db->Close();
}

// The ids whose Name the database holds filled.
std::set<std::string> Filled(const std::string& path) {
  engine::DBEngine engine;
  auto db = engine.OpenDatabase(path);
  auto rs = db->OpenRecordset("SELECT Id FROM Cust WHERE Name = 'filled'");
  std::set<std::string> ids;
  for (; !rs->Eof(); rs->MoveNext()) ids.insert(rs->Get(0).AsText());
  return ids;
}

TEST(LedgerPowerLoss, TheLedgerHoldsExactlyTheKeptChanges) {
  platform::testing::TestFolder dir;
  MakeSeed(dir / "seed.mdb");
  FaultFileSystem fs;
  for (const bool powerLoss : {true, false}) {
    SCOPED_TRACE(powerLoss ? "power loss" : "one failed step");
    std::map<std::string, int> settled;  // what the settling met, over all N
    int steps = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE("at step " + std::to_string(n));
      for (const std::string& name :
           platform::FindFiles(PosixFileSystem(), dir.Path(), "*"))
        if (name != "seed.mdb") fs.Delete(dir / name);
      platform::CopyFile(PosixFileSystem(), dir / "seed.mdb", dir / "x.mdb");
      bool hit = false;
      {
        platform::FakeClock clock;
        shell::TestUi ui(&clock);
        platform::SystemRandom random(1);
        shell::MainForm form(ui, clock, &random, fs);
        form.run.WorkingFolder = dir.Path();
        form.run.DataFolder = dir.Path();
        Corrections corrections(form);
        corrections.ledger().groupSize = 4;  // two groups
        fs.Reset();
        if (powerLoss) {
          fs.PowerLossAt(n);
        } else {
          fs.FailAt(n, EIO);
        }
        corrections.FixNullField("x.mdb", "Cust", "Name", false, "filled");
        steps = fs.Steps();
        hit = powerLoss ? fs.PowerLost() : fs.Steps() >= n;
      }
      fs.Reset();

      engine::DBEngine engine;
      const SettleReport report =
          LedgerFiles(PosixFileSystem(), dir.Path()).Settle(engine);
      settled["moved"] += report.moved;
      settled["dropped"] += report.dropped;
      EXPECT_EQ(report.pending, 0);
      std::map<std::string, int> lines;  // Id -> lines
      for (const std::string& text :
           LedgerFiles(PosixFileSystem(), dir.Path()).ReadLines()) {
        LedgerLine l;
        ASSERT_TRUE(ParseLedgerLine(text, &l)) << text;
        EXPECT_EQ(l.newValue, "filled");
        ++lines[l.key.at(0).second];
      }
      const std::set<std::string> filled = Filled(dir / "x.mdb");
      for (const auto& [id, count] : lines) {
        EXPECT_EQ(count, 1) << "Id " << id;
        EXPECT_TRUE(filled.count(id))
            << "a line for Id " << id << ", whose change was lost";
      }
      for (const std::string& id : filled)
        EXPECT_TRUE(lines.count(id)) << "no line for Id " << id;
      if (!hit) {
        EXPECT_EQ(filled.size(), static_cast<std::size_t>(kRows));
        break;
      }
    }
    // Steps from the engine's pages to the ledger's sync: a write that went
    // past the file system would never be caught in between.
    EXPECT_GT(steps, 30);
    if (powerLoss) {
      // A loss between commit and move, and one between journal and commit.
      EXPECT_GT(settled["moved"], 0);
      EXPECT_GT(settled["dropped"], 0);
    }
  }
}

// The undo's group goes the same way: after a power loss at any step of
// an undo, and the settling that follows, the database holds the undo
// whole with one ledger line per value put back, or holds none of it and
// the ledger no line of it.
TEST(LedgerPowerLoss, AnUndoIsWholeOrNotAtAllWithItsLines) {
  platform::testing::TestFolder dir;
  MakeSeed(dir / "seed.mdb");
  FaultFileSystem fs;
  int steps = 0;
  std::set<std::size_t> seen;  // how many undo lines a settled ledger held
  for (int n = 1;; ++n) {
    SCOPED_TRACE("power loss at step " + std::to_string(n));
    for (const std::string& name :
         platform::FindFiles(PosixFileSystem(), dir.Path(), "*"))
      if (name != "seed.mdb") fs.Delete(dir / name);
    platform::CopyFile(PosixFileSystem(), dir / "seed.mdb", dir / "x.mdb");
    std::string run;
    {
      platform::FakeClock clock;
      shell::TestUi ui(&clock);
      platform::SystemRandom random(1);
      shell::MainForm form(ui, clock, &random);
      form.run.WorkingFolder = dir.Path();
      form.run.DataFolder = dir.Path();
      Corrections corrections(form);
      corrections.FixNullField("x.mdb", "Cust", "Name", false, "filled");
      run = corrections.ledger().Run();
    }
    ASSERT_EQ(Filled(dir / "x.mdb").size(), static_cast<std::size_t>(kRows));
    fs.Reset();
    fs.PowerLossAt(n);
    {
      UndoRequest request;
      request.folder = dir.Path();
      request.run = run;
      platform::FakeClock clock;
      std::ostringstream out;
      try {
        RunUndo(request, clock, out, fs);
      } catch (const std::exception&) {
        // The power loss: what the disk kept is checked below.
      }
    }
    steps = fs.Steps();
    const bool hit = fs.PowerLost();
    fs.Reset();

    engine::DBEngine engine;
    EXPECT_EQ(LedgerFiles(PosixFileSystem(), dir.Path()).Settle(engine).pending,
              0);
    std::size_t undoLines = 0;
    for (const std::string& text :
         LedgerFiles(PosixFileSystem(), dir.Path()).ReadLines()) {
      LedgerLine l;
      ASSERT_TRUE(ParseLedgerLine(text, &l)) << text;
      if (!l.undoes.empty()) ++undoLines;
    }
    const std::size_t filled = Filled(dir / "x.mdb").size();
    EXPECT_TRUE((undoLines == 0 && filled == kRows) ||
                (undoLines == kRows && filled == 0))
        << undoLines << " undo lines, " << filled << " rows still filled";
    seen.insert(undoLines);
    if (!hit) {
      EXPECT_EQ(filled, 0u);
      break;
    }
  }
  EXPECT_GT(steps, 20);
  // Losses before the commit and after it were both met.
  EXPECT_EQ(seen, (std::set<std::size_t>{0, kRows}));
}

}  // namespace
}  // namespace glf::corrections::testing
