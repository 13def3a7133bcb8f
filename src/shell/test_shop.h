// Small shop data folders for tests, built with the engine: the four
// databases with the tables the evaluation and the automatic run open
// (Customer, Inventory, Orders, Summary, Tasks) and, where asked, the table
// "Ver" with its structure-marker fields; plus Version.dat and the product
// settings file.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"
#include "shell/database_set.h"

namespace glf::shell::testing {

struct ShopSpec {
  // Structure markers in "Ver" of gearloft.mdb and w_orders.mdb; a database
  // without any marker has no "Ver" table at all.
  bool gearloftMileage = true;
  bool gearloftSource = true;
  bool wordersMileage = true;
  // Version.dat's code ("" writes no Version.dat) and the DATAVERSION of
  // Gearloft.ini ("" writes no settings file).
  std::string formatCode = "1111";
  std::string dataVersion = "4";
};

// Builds the four databases (replacing none: the folder must not hold them)
// and the two text files in `folder` (ending in '/').
void BuildShop(const std::string& folder, const ShopSpec& spec = {});

// Creates one database of the set in `folder` with a row in each table.
void BuildDatabase(engine::DBEngine& engine, const std::string& folder,
                   schema::Kind kind, const ShopSpec& spec = {});

// Overwrites the start of a file with bytes that no database begins with.
void DamageFile(const std::string& path);

}  // namespace glf::shell::testing
