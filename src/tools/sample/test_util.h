// Helpers of the sample generator's tests: building a small sample in a
// temporary folder and reading its tables through the engine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/test_folder.h"
#include "tools/sample/sample.h"

namespace glf::sample::testing {

// 2024-11-15: the --today of the tests.
constexpr int kTestToday = 45611;

inline SampleOptions SmallOptions(const std::string& folder,
                                  int customers = 50) {
  SampleOptions o;
  o.folder = folder;
  o.customers = customers;
  o.seed = 7;
  o.today = kTestToday;
  return o;
}

// Every row of a SELECT on a database of the folder, as values.
inline std::vector<std::vector<engine::Value>> Rows(engine::DBEngine& engine,
                                                    const std::string& path,
                                                    const std::string& sql) {
  auto db = engine.OpenDatabase(path);
  auto rs = db->OpenRecordset(sql, engine::RecordsetType::Snapshot);
  std::vector<std::vector<engine::Value>> rows;
  for (; !rs->Eof(); rs->MoveNext()) {
    std::vector<engine::Value> row;
    for (int i = 0; i < rs->FieldCount(); ++i) row.push_back(rs->Get(i));
    rows.push_back(std::move(row));
  }
  rs->Close();
  db->Close();
  return rows;
}

// A text dump of every table and stored query of a database (row order as
// stored): what "the same content" means for two samples.
inline std::string Dump(engine::DBEngine& engine, const std::string& path) {
  std::string out;
  auto db = engine.OpenDatabase(path);
  for (const auto& def : db->TableDefs()) {
    out += "[" + def.Name + "]\n";
    auto rs = db->OpenRecordset(def.Name, engine::RecordsetType::Snapshot);
    for (; !rs->Eof(); rs->MoveNext()) {
      for (int i = 0; i < rs->FieldCount(); ++i) {
        const engine::Value v = rs->Get(i);
        out += (v.IsNull() ? std::string("<null>") : v.AsText()) + "|";
      }
      out += "\n";
    }
    rs->Close();
  }
  for (const auto& q : db->QueryDefs())
    out += "query " + q.Name + ": " + q.SQL + "\n";
  db->Close();
  return out;
}

}  // namespace glf::sample::testing
