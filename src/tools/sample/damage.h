// Damage for a sample shop folder: the faults the maintenance utility's
// corrections and repairs exist for, put into a finished folder.
//
// Data damage goes through the engine (record sets, Edit / Set / Update and
// AddNew), so every damaged row is one the engine accepts:
//   nulls    Null or zero-length values in several rows of every field the
//            null-field correction sets visit (identifiers of unique
//            indexes get Null, and one of them a zero-length text where the
//            field allows it; work-orders payments lose their order number,
//            history records their service number);
//   history  recent history records (LastDate 10 to 100 days before
//            --today) without due date and due mileage, for vehicles and
//            services that have a profile interval; and duplicate due
//            records (two older ones more) for some vehicle and service;
//   prices   inventory items without list price, without price levels, or
//            without both;
//   ids      allocations without customer identifier (their payment is
//            there to supply it), receivable payments with an empty, zero
//            or negative PayID, work-order tasks of invoiced orders without
//            a technician;
//   sources  customers without a marketing code (Null and zero-length)
//            and, where the field is wide enough (32-bit), with one-, two-
//            and three-character codes; one-character codes in both;
//   queries  standard stored queries deleted and edited, user queries
//            added.
// File damage, after every database is closed (FILE is a name in the
// folder, any case, never a path):
//   corrupt:FILE   a b-tree page in the middle of the file overwritten with
//                  garbage, so that SQLite reports the file as malformed;
//   truncate:FILE  the file cut in the middle of a page;
//   missing:FILE   the file deleted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tools/sample/model.h"

namespace glf::sample {

// Raises std::invalid_argument naming the first word that is not one of the
// above (or a file word without a plain file name).
void ValidateDamage(const std::vector<std::string>& words);

// Applies the data damage words to the databases of `folder` (ending in
// '/'), which the generator has just written from `model`. `today` is the
// day serial "recent" is measured from. Raises glf::Error on failure.
void ApplyDataDamage(engine::DBEngine& engine, const std::string& folder,
                     const ShopModel& model,
                     const std::vector<std::string>& words, int today,
                     std::uint64_t seed);

// Applies the file damage words; the files must be closed. Raises glf::Error
// when a named file is missing or cannot be changed.
void ApplyFileDamage(const std::string& folder,
                     const std::vector<std::string>& words, std::uint64_t seed);

}  // namespace glf::sample
