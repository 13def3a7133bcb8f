/*
 * Turns an engine repair report into one sentence. SalvageSummary walks the per-table counts once,
 * summing totals and listing only troubled tables. The totals and each table's figures go through
 * the same Figures formatter; only the totals get the " rows" unit and the MSysSalvaged phrase.
 * The result is "" for a repair that did not salvage or has nothing to report.
 */
#include "repair/salvage_report.h"

#include <cstdint>

#include "platform/files.h"

namespace glf::repair {

namespace {

// "180<unit> saved, 3 set aside<where>, 12 lost": saved always, the others
// only when not zero. Rows lost in a number that cannot be known make it
// "12 lost and an unknown number more", or "an unknown number lost".
std::string Figures(std::int64_t saved, std::int64_t setAside,
                    std::int64_t lost, bool unknown, const std::string& unit,
                    const std::string& where) {
  std::string text = std::to_string(saved) + unit + " saved";
  if (setAside > 0) {
    text += ", " + std::to_string(setAside) + " set aside" + where;
  }
  if (lost > 0) text += ", " + std::to_string(lost) + " lost";
  // The unknown part attaches to whatever came before: lost 12 gives "12 lost and an unknown
  // number more", while lost 0 gives ", an unknown number lost".
  if (unknown)
    text +=
        lost > 0 ? " and an unknown number more" : ", an unknown number lost";
  return text;
}

}  // namespace

std::string SalvageSummary(const std::string& database,
                           const engine::RepairReport& report) {
  if (!report.Salvaged) return "";
  std::int64_t saved = 0, setAside = 0, lost = 0;
  bool unknown = false;
  std::string tables;
  for (const auto& t : report.Tables) {
    // Only the saved total skips catalog tables; their set-aside and lost rows still count.
    // Healthy test data of MSysTables 12, Customer 200 and Orders 5 gives 205 saved.
    if (!engine::IsCatalogTableName(t.Table)) saved += t.Saved;
    setAside += t.SetAside;
    lost += t.Lost;
    unknown |= t.LostUnknown;
    // A table with nothing set aside or lost still adds to the totals but never appears in the
    // parentheses.
    if (t.SetAside == 0 && t.Lost == 0 && !t.LostUnknown) continue;
    tables += (tables.empty() ? " (" : "; ") + t.Table + ": " +
              Figures(t.Saved, t.SetAside, t.Lost, t.LostUnknown, "", "");
  }
  // A salvage with clean counts still speaks when the engine left notes or kept the damaged copy.
  if (setAside == 0 && lost == 0 && !unknown && report.Notes.empty() &&
      report.DamagedCopy.empty())
    return "";
  std::string text = "The repair of " + database +
                     " salvaged a damaged file: " +
                     Figures(saved, setAside, lost, unknown, " rows",
                             " in its table MSysSalvaged") +
                     (tables.empty() ? "" : tables + ")") + ".";
  for (const std::string& note : report.Notes) text += " " + note;
  if (!report.DamagedCopy.empty())
    text += " The damaged file was kept as " +
            platform::FileNameOf(report.DamagedCopy) + ".";
  return text;
}

}  // namespace glf::repair
