// Installs the data corrections into a main window: fills the correction
// hooks of the repair area (repair::CorrectionHooks) so that every repair
// command runs them where they belong:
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
//                                   the run state's OtherDbName
// Each hook runs one chain with a Corrections object of its own.
#pragma once

#include "shell/main_form.h"

namespace glf::corrections {

// Fills the hooks (installing the repair commands when needed). Calling it
// again fills them again, the same way.
void Install(shell::MainForm& form);

}  // namespace glf::corrections
