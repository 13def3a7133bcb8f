#include "corrections/hooks.h"

#include "corrections/corrections.h"

namespace glf::corrections {

void Wire(shell::MainForm& form, repair::CorrectionHooks& hooks) {
  using repair::RepairRun;
  shell::MainForm* f = &form;
  auto after = [&hooks](repair::Target target) -> auto& {
    return hooks.AfterCompaction[static_cast<std::size_t>(target)];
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
  after(repair::Target::Gearloft) = [f](RepairRun& run) {
    Corrections c(*f, run);
    c.FixNullsGearloft();
    c.CheckRecomm();
    c.VerifySources();
  };
  after(repair::Target::ShopData) = [f](RepairRun& run) {
    Corrections(*f, run).FixNullsShopData();
  };
  after(repair::Target::WOrders) = [f](RepairRun& run) {
    Corrections(*f, run).FixNullsWOrders("w_Orders.mdb");
  };
  after(repair::Target::MgmtData) = [f](RepairRun& run) {
    Corrections c(*f, run);
    c.FixNullsMgmtData();
    c.ResolveAllocCustIDs();
    c.ResolvePayIDs();
  };
  after(repair::Target::Other) = [f](RepairRun& run) {
    Corrections c(*f, run);
    c.FixNullsOther();
    c.FixNullsWOrders(run.OtherDbName);
  };
}

}  // namespace glf::corrections
