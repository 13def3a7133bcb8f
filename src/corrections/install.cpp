#include "corrections/install.h"

#include "corrections/corrections.h"
#include "repair/install.h"

namespace glf::corrections {

void Install(shell::MainForm& form) {
  repair::CorrectionHooks& hooks = repair::CommandsOf(form).corrections;
  shell::MainForm* f = &form;
  auto after = [&hooks](repair::Target target) -> std::function<void()>& {
    return hooks.AfterCompaction[static_cast<std::size_t>(target)];
  };
  hooks.SettleLedger = [f](const std::string& path) {
    Ledger(*f).Settle(path);
  };
  hooks.RepairRecomm = [f] { Corrections(*f).RepairRecomm(); };
  hooks.ResolveNullPrices = [f] { Corrections(*f).ResolveNullPrices(); };
  after(repair::Target::Gearloft) = [f] {
    Corrections c(*f);
    c.FixNullsGearloft();
    c.CheckRecomm();
    c.VerifySources();
  };
  after(repair::Target::ShopData) = [f] { Corrections(*f).FixNullsShopData(); };
  after(repair::Target::WOrders) = [f] {
    Corrections(*f).FixNullsWOrders("w_Orders.mdb");
  };
  after(repair::Target::MgmtData) = [f] {
    Corrections c(*f);
    c.FixNullsMgmtData();
    c.ResolveAllocCustIDs();
    c.ResolvePayIDs();
  };
  after(repair::Target::Other) = [f] {
    Corrections c(*f);
    c.FixNullsOther();
    c.FixNullsWOrders(f->run.OtherDbName);
  };
}

}  // namespace glf::corrections
