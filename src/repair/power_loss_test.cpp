// A power loss at any moment of a compaction. The form's engine, and with it
// the compaction's copy, deletes, renames, swap note and folder syncs, works
// through a file system that loses power at step N (every change not yet
// synced is undone on the disk); for N = 1, 2, ... until the compaction runs
// through. After each, the next run's recovery (what every repair does
// first) must find the database under its name with every row, old or
// compacted, and a repair after it must complete normally. A disk that
// fills at any write is reported as a full disk.
#include <functional>
#include <string>
#include <vector>

#include "platform/fault_filesystem.h"
#include "platform/files.h"
#include "repair/test_support.h"

namespace glf::repair::testing {
namespace {

using platform::FaultFileSystem;
using platform::FileExists;
using shell::ControlId;

// A second run of the utility on the test's shop whose engine works through
// `fs`, loaded and with the customer database selected; `plan` is called on
// `fs` (counting from 0) right before the compaction. Returns the messages
// the run showed.
std::vector<shell::TestUi::Message> CompactThrough(
    FaultFileSystem& fs, const std::string& folder,
    const std::function<void(FaultFileSystem&)>& plan) {
  platform::FakeClock clock;
  shell::TestUi faultUi(&clock);
  faultUi.AllowUnexpected(true);
  shell::MainForm faultForm(faultUi, clock, nullptr, fs);
  RepairCommands faultCommands(faultForm);
  Wire(faultForm.hooks, faultCommands);
  faultForm.Form_Load("", folder);
  faultForm.Option_Click(ControlId::optGearloft);
  fs.Reset();
  plan(fs);
  faultCommands.Compact();
  return faultUi.messages;
}

TEST_F(RepairTest, PowerLossAtAnyStepOfACompaction) {
  StartShop();
  AddCustomers(Path("gearloft.mdb"), 200);
  const std::string before = CustomerFingerprint(Path("gearloft.mdb"));
  ASSERT_FALSE(before.empty());

  FaultFileSystem fs;
  int steps = 0;
  bool sawHalfSwap = false;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("power lost at step " + std::to_string(n));
    CompactThrough(fs, dir.Path(),
                   [n](FaultFileSystem& f) { f.PowerLossAt(n); });
    const bool lost = fs.PowerLost();
    steps = fs.Steps();
    fs.Reset();
    // Lost between the two renames: the name is free, the note says so.
    if (!FileExists(platform::PosixFileSystem(), Path("gearloft.mdb"))) {
      EXPECT_TRUE(
          FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.SWP")));
      sawHalfSwap = true;
    }

    // The next run: its recovery, then the database under its name.
    commands().RecoverInterruptedSwap();
    ASSERT_EQ(CustomerFingerprint(Path("gearloft.mdb")), before);
    if (!lost) break;
  }
  // The copy's pages and syncs and the swap's renames were all steps: a swap
  // that bypassed the file system would never be caught between its renames.
  EXPECT_GT(steps, 10);
  EXPECT_TRUE(sawHalfSwap);
  ASSERT_TRUE(FileExists(platform::PosixFileSystem(), Path("Gearloft.BAK")));
  ui.AllowUnexpected(true);
  Repair(ControlId::optGearloft);
  EXPECT_EQ(ui.messages.back().text, "Compacting complete.");
  EXPECT_EQ(CustomerFingerprint(Path("gearloft.mdb")), before);
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.MDB")));
  EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("GLF-TEMP.SWP")));
}

// A disk that fills at any write of the compaction: the report names a full
// disk (never a damaged database) and the database stays as it was.
TEST_F(RepairTest, FullDiskDuringACompactionIsReportedAsSuch) {
  StartShop();
  AddCustomers(Path("gearloft.mdb"), 200);
  const std::string before = CustomerFingerprint(Path("gearloft.mdb"));
  FaultFileSystem fs;
  int failures = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("disk full from step " + std::to_string(n));
    const auto shown = CompactThrough(
        fs, dir.Path(), [n](FaultFileSystem& f) { f.DiskFullAt(n); });
    fs.Reset();
    ASSERT_FALSE(shown.empty());
    const std::string& said = shown.back().text;
    if (said == "Compacting complete.") break;
    ++failures;
    EXPECT_NE(said.find("An error occurred attempting to compact"),
              std::string::npos)
        << said;
    const bool full = said.find("Disk full") != std::string::npos ||
                      said.find("disk is full") != std::string::npos;
    EXPECT_TRUE(full) << said;
    EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
    EXPECT_EQ(CustomerFingerprint(Path("gearloft.mdb")), before);
    EXPECT_FALSE(FileExists(platform::PosixFileSystem(), Path("Gearloft.BAK")));
  }
  EXPECT_GT(failures, 3);
  EXPECT_EQ(CustomerFingerprint(Path("gearloft.mdb")), before);
}

}  // namespace
}  // namespace glf::repair::testing
