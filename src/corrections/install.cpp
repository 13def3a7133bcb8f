/*
 * Fills a main window's repair hooks with the correction routines: settling the change ledger,
 * fixes after repairing the customer and inventory databases, and per-database chains run after
 * each compaction. Each hook holds the window's address and builds its own Corrections object when
 * it runs.
 */
#include "corrections/install.h"

#include "corrections/corrections.h"
#include "repair/install.h"
#include "schema/databases.h"

namespace glf::corrections {

using schema::Kind;

void Install(shell::MainForm& form) {
  repair::CorrectionHooks& hooks = repair::CommandsOf(form).corrections;
  shell::MainForm* f = &form;
  // Returns a reference, so assigning to after(kind) replaces that target's stored hook.
  auto after = [&hooks](repair::Target target) -> std::function<void()>& {
    return hooks.AfterCompactionOf(target);
  };
  hooks.SettleLedger = [f](const std::string& path) {
    Ledger(*f).Settle(path);
  };
  hooks.RepairRecomm = [f] { Corrections(*f).RepairRecomm(); };
  hooks.ResolveNullPrices = [f] { Corrections(*f).ResolveNullPrices(); };
  after(Kind::Gearloft) = [f] {
    Corrections c(*f);
    c.FixNullsGearloft();
    c.CheckRecomm();
    c.VerifySources();
  };
  after(Kind::ShopData) = [f] { Corrections(*f).FixNullsShopData(); };
  after(Kind::WOrders) = [f] {
    Corrections(*f).FixNullsWOrders("w_Orders.mdb");
  };
  after(Kind::MgmtData) = [f] {
    Corrections c(*f);
    c.FixNullsMgmtData();
    c.ResolveAllocCustIDs();
    c.ResolvePayIDs();
  };
  // OtherDbName is read when the hook runs, not at install.
  after(repair::kOther) = [f] {
    Corrections c(*f);
    c.FixNullsOther();
    c.FixNullsWOrders(f->run.OtherDbName);
  };
}

}  // namespace glf::corrections
