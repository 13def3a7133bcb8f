// Helpers for the correction tests: a main window on a fake clock, the test
// Ui and a scripted random generator, with its working and data folder in a
// test folder; databases of the real structures (emptied templates) and
// readers of rows, the error log and the ledger.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "corrections/corrections.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/test_folder.h"
#include "schema/schema.h"
#include "shell/main_form.h"
#include "shell/test_ui.h"

namespace glf::corrections::testing {

// Gives the scripted numbers in order, then a fixed sequence spread over
// [0, 1).
class ScriptedRandom : public platform::Random {
 public:
  double Next() override {
    if (script.empty()) {
      next_ += 0.6180339887498949;
      next_ -= static_cast<int>(next_);
      return next_;
    }
    const double r = script.front();
    script.pop_front();
    return r;
  }
  std::deque<double> script;

 private:
  double next_ = 0;
};

// Every row of a SELECT on the database at `path`, its values as the query
// output shows them, joined by '|'.
std::vector<std::string> RowsOf(const std::string& path, const std::string& sql,
                                const std::vector<engine::Value>& params = {});

// The uniform number that makes the seven-digit draw `value`.
double DrawOf(int value);

class CorrectionsTest : public ::testing::Test {
 protected:
  CorrectionsTest();
  ~CorrectionsTest() override;

  std::string Path(const std::string& name) const { return dir / name; }
  // Writes database `kind` of the newer (32-bit template) structure, or of
  // the 16-bit structure, under `name` (default: its usual file name), with
  // every table empty.
  void Make(schema::Kind kind, const std::string& name = "",
            schema::Structure structure = schema::Structure::Jet32Template);
  // Runs an INSERT / UPDATE / DELETE on the database file `name`.
  void Exec(const std::string& name, const std::string& sql,
            const std::vector<engine::Value>& params = {});
  // Every row of a SELECT on `name`, its values as the query output shows
  // them, joined by '|'.
  std::vector<std::string> Rows(const std::string& name,
                                const std::string& sql);
  // The texts of the error log's lines (after "<caption> <stamp>: ").
  std::vector<std::string> ErrorLog() const;
  // The ledger's lines from the action column on (time, run and change
  // differ from run to run; empty columns at the end are left off).
  std::vector<std::string> Ledger() const;

  platform::testing::TestFolder dir;
  platform::FakeClock clock;
  shell::TestUi ui;
  ScriptedRandom random;
  shell::MainForm form;
  Corrections corrections;

 private:
  std::string previous_;
};

}  // namespace glf::corrections::testing
