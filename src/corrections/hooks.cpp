/*
 * Fills the repair area's correction hooks with lambdas that each build a Corrections object for
 * the RepairRun they are given and run one chain of passes on the form's databases. The lambdas
 * hold a pointer to the form, so the form must outlive the hooks. `after` returns the hook slot
 * for a target by reference, so each assignment below stores its chain there.
 */
#include "corrections/hooks.h"

#include "corrections/corrections.h"
#include "schema/databases.h"

namespace glf::corrections {

void Wire(shell::MainForm& form, repair::CorrectionHooks& hooks) {
  using repair::RepairRun;
  using schema::Kind;
  shell::MainForm* f = &form;
  auto after = [&hooks](repair::Target target) -> auto& {
    return hooks.AfterCompactionOf(target);
  };
  hooks.SettleLedger = [f](RepairRun& run, const std::string& path) {
    Ledger(*f, run).Settle(path);
  };
  hooks.RepairRecomm = [f](RepairRun& run) {
    Corrections(*f, run).RepairRecomm();
  };
  hooks.ResolveNullPrices = [f](RepairRun& run) {
    Corrections(*f, run).ResolveNullPrices();
  };
  // One Corrections object runs all three passes, in this order.
  after(Kind::Gearloft) = [f](RepairRun& run) {
    Corrections c(*f, run);
    c.FixNullsGearloft();
    c.CheckRecomm();
    c.VerifySources();
  };
  after(Kind::ShopData) = [f](RepairRun& run) {
    Corrections(*f, run).FixNullsShopData();
  };
  after(Kind::WOrders) = [f](RepairRun& run) {
    Corrections(*f, run).FixNullsWOrders("w_Orders.mdb");
  };
  after(Kind::MgmtData) = [f](RepairRun& run) {
    Corrections c(*f, run);
    c.FixNullsMgmtData();
    c.ResolveAllocCustIDs();
    c.ResolvePayIDs();
  };
  after(repair::kOther) = [f](RepairRun& run) {
    Corrections c(*f, run);
    c.FixNullsOther();
    c.FixNullsWOrders(run.OtherDbName);
  };
}

}  // namespace glf::corrections
