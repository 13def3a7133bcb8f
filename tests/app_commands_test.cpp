// The composition the front ends make: every hook of the main window is
// wired while it lives, and none is left pointing into it once it is gone.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "platform/clock.h"
#include "shell/test_ui.h"

namespace glf::app {
namespace {

TEST(Commands, WiresEveryHookAndEmptiesThemWhenItGoes) {
  platform::FakeClock clock;
  shell::TestUi ui(&clock);
  shell::MainForm form(ui, clock);
  auto wired = [&] {
    const shell::MainFormHooks& h = form.hooks;
    return std::vector<bool>{
        !h.AtLoad.empty(),        static_cast<bool>(h.AutoRepair),
        bool(h.cmdRepair_Click),  bool(h.ResetQueryDefs),
        bool(h.cmdMileage_Click), bool(h.cmdSource_Click),
        bool(h.cmdConvert_Click), bool(h.Help)};
  };
  {
    Commands commands(form);
    EXPECT_EQ(wired(), std::vector<bool>(8, true));
    // The corrections run in every repair the commands make.
    for (const auto& after : commands.repair.corrections.AfterCompaction)
      EXPECT_TRUE(after);
    EXPECT_TRUE(commands.repair.corrections.AfterOtherCompaction);
    EXPECT_TRUE(commands.repair.corrections.SettleLedger);
    EXPECT_TRUE(commands.convert.updates.VerifySourceField);
    // The conversion drives this form's repair commands.
    EXPECT_EQ(&commands.convert.repair, &commands.repair);
  }
  EXPECT_EQ(wired(), std::vector<bool>(8, false));
}

}  // namespace
}  // namespace glf::app
