// The data corrections' part of a repair area (repair::CorrectionHooks), so
// that every repair command runs them where they belong:
//   around the engine's repair of a database   the settling of the change
//                                              ledger's journal for it
//   after the repair of the customer database   RepairRecomm
//   after the repair of the inventory database  ResolveNullPrices
//   after the compaction of
//     the customer database     FixNullsGearloft, CheckRecomm, VerifySources
//     the inventory database    FixNullsShopData
//     the work-orders database  FixNullsWOrders on "w_Orders.mdb"
//     the management database   FixNullsMgmtData, ResolveAllocCustIDs,
//                               ResolvePayIDs
//     an Other database or archive  FixNullsOther, then FixNullsWOrders on
//                                   the repair run's OtherDbName
// Each hook runs one chain with a Corrections object of its own, in the
// repair command's RepairRun.
#pragma once

#include "repair/repair_commands.h"
#include "shell/main_form.h"

namespace glf::corrections {

// Fills `hooks` with the corrections of `form`'s databases. `form` must
// outlive the hooks.
void Wire(shell::MainForm& form, repair::CorrectionHooks& hooks);

}  // namespace glf::corrections
