// The data corrections that run around every repair and compaction: empty
// fields filled or their records deleted, service recommendations given
// back and de-duplicated, identifiers and prices resolved, marketing-source
// codes normalised.
//
// One Corrections object serves one main window for one run of corrections
// (a correction chain); the routines keep no state between runs. What a
// chain shares with the repair command that runs it (the Other database's
// name, the count of corrections, the ledger's "failure already reported"
// mark) is that command's repair::RepairRun. Every routine:
//   * opens the databases it needs and closes them before it returns
//     (`Data1`, the main window's general-purpose Data control, is left
//     released after every null-field pass);
//   * writes its count line and its failure line through WriteErrorLog and
//     every change it makes to the ledger (ledger.h);
//   * never raises, except ProgramEnded from a turn of the message loop.
// Counters are 64-bit; a routine counts a change once it is committed
// (FixNullField counts every empty record it meets). Database names are used as
// given: a bare name is a file in the working folder, a name with a leading '/'
// a path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "corrections/ledger.h"
#include "repair/repair_run.h"
#include "shell/main_form.h"

namespace glf::corrections {

// What the last null-field pass read, for tests and the benchmark.
struct PassStats {
  std::int64_t recordsRead = 0;  // records the walk looked at
  std::int64_t emptyFound = 0;   // of which empty
};

class Corrections {
 public:
  // A chain of the repair command whose state is `run`.
  Corrections(shell::MainForm& form, repair::RepairRun& run);
  // A chain outside a repair command (a structure update's, a tool's): it
  // has a run of its own.
  explicit Corrections(shell::MainForm& form);
  Corrections(const Corrections&) = delete;
  Corrections& operator=(const Corrections&) = delete;

  // ---- Null fields ----------------------------------------------------------

  // Fills every record of `table` whose `field` is Null or a zero-length
  // text, or deletes it when `defaultText` is "DELETE". The value written
  // by the field's type: Integer and Single 0, or with `unique` the field's
  // highest value + 1, + 2 ... in walk order (1, 2 ... when every value is
  // empty); Long, Currency, Double 0; Date/Time 1 Jan 1970; Text and Memo
  // `defaultText`, or with `unique` a random seven-digit number drawn from
  // the form's generator for each record (drawn again when a unique index
  // already holds it); other types: the record is saved unchanged. Reads
  // only the empty records, in the field's ascending order, through the
  // engine's index of the field's empty values (which the first pass over
  // a database without it makes, with one pass over the table). Adds 1
  // to NullFixCount per empty record met. Any error ends the pass with the
  // line "Unable to perform null data correction for Table: <table> Field:
  // <field>.  Error: <description>"; records handled before stay changed.
  void FixNullField(const std::string& database, const std::string& table,
                    const std::string& field, bool unique,
                    const std::string& defaultText);
  // The correction sets: FixNullField row by row on "gearloft.mdb",
  // "shopdata.mdb", "mgmtdata.mdb", on `database` (then ClearTechNull on
  // it) and on the run state's OtherDbName.
  void FixNullsGearloft();
  void FixNullsShopData();
  void FixNullsMgmtData();
  void FixNullsWOrders(const std::string& database);
  void FixNullsOther();
  const PassStats& lastPass() const { return lastPass_; }
  // Called at the end of every null-field pass (table, field, what it
  // read); empty in the product, set by the benchmark.
  std::function<void(const std::string&, const std::string&, const PassStats&)>
      onPass;

  // ---- Service history ------------------------------------------------------

  // Gives a due date and due mileage back to history records of the last
  // 124 days that have none ("gearloft.mdb", working folder): due date =
  // LastDate + profile months x 30 days, due mileage = LastMileage +
  // profile mileage. Skips records without vehicle, of profile type "X", of
  // service 0 or without service number, without a (non-single-use)
  // profile row, and those whose mileage or intervals cannot be read or are
  // 0. Count line " recommended services restored."; no failure line.
  void RepairRecomm();
  // Deletes, per vehicle and service, every due record but the latest
  // ("gearloft.mdb", data folder). Count line " duplicate recommendation
  // records removed."; an error ends it with "<description> during
  // CheckRecomm".
  void CheckRecomm();
  // The profile type of vehicle `autoId` ("gearloft.mdb", working folder),
  // "X" when the vehicle, its type or the database cannot be read.
  std::string GetVehiProfile(const std::string& autoId);

  // ---- Identifiers and prices -----------------------------------------------

  // Empty list prices of inventory items become 1, empty price levels the
  // list price ("shopdata.mdb", data folder). Count line " null prices
  // resolved in the inventory listing."; an error ends it with "Unable to
  // resolve null prices in the inventory listing; <description>".
  void ResolveNullPrices();
  // Allocations without a seven-character customer identifier take the one
  // of their payment (same PayDate and PayID) ("mgmtdata.mdb", data
  // folder); allocations without a payment date are skipped. Count line "
  // Customer Identifiers resolved in allocation table."; an error ends it
  // with "<description> during ResolveAllocCustIDs".
  void ResolveAllocCustIDs();
  // Receivable, non-void payments with an empty, zero or negative PayID get
  // consecutive numbers above the highest ("mgmtdata.mdb", working folder).
  // Count line " Null PayIDs resolved in the payments table."; an error
  // ends it with "<description> during ResolvePayIDs".
  void ResolvePayIDs();
  // Tasks of the work-orders database `database` without a technician take
  // "~" + the employee of the matching service record of their order in
  // "mgmtdata.mdb" (working folder); adds 1 to NullFixCount per task
  // filled. The fill ends at the first task whose order has no service
  // records. Errors are skipped step by step; no log line.
  void ClearTechNull(const std::string& database);

  // ---- Marketing sources ----------------------------------------------------

  // When "gearloft.mdb" (working folder) has the field "Source" in its table
  // "Ver": empty codes become "~~~0" and one-character codes get "~~~" in
  // front. Count line " source records repaired successfully."; an error
  // writes "VerifySources <description>" and then the count line.
  void VerifySources();
  // Every code shorter than four characters is padded on the left with "~"
  // to four, an empty one becomes "~~~0", every code loses its surrounding
  // blanks. Count line " customer record source fields were updated." (the
  // records saved with a padded or default code); an error ends it with
  // "VerifySourceField <description>" and then the count line.
  void VerifySourceField();

  Ledger& ledger() { return ledger_; }
  // The run this chain counts in.
  repair::RepairRun& run() { return run_; }

 private:
  shell::MainForm& form_;
  repair::RepairRun ownRun_;
  repair::RepairRun& run_;
  Ledger ledger_;
  PassStats lastPass_;
};

}  // namespace glf::corrections
