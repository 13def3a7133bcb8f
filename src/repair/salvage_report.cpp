#include "repair/salvage_report.h"

#include <cstdint>

#include "platform/files.h"

namespace glf::repair {

namespace {

// "180<unit> saved, 3 set aside<where>, 12 lost": saved always, the others
// only when not zero.
std::string Figures(std::int64_t saved, std::int64_t setAside,
                    std::int64_t lost, const std::string& unit,
                    const std::string& where) {
  std::string text = std::to_string(saved) + unit + " saved";
  if (setAside > 0) {
    text += ", " + std::to_string(setAside) + " set aside" + where;
  }
  if (lost > 0) text += ", " + std::to_string(lost) + " lost";
  return text;
}

bool IsCatalog(const std::string& table) { return table.rfind("MSys", 0) == 0; }

}  // namespace

std::string SalvageSummary(const std::string& database,
                           const engine::RepairReport& report) {
  if (!report.Salvaged) return "";
  std::int64_t saved = 0, setAside = 0, lost = 0;
  std::string tables;
  for (const auto& t : report.Tables) {
    if (!IsCatalog(t.Table)) saved += t.Saved;
    setAside += t.SetAside;
    lost += t.Lost;
    if (t.SetAside == 0 && t.Lost == 0) continue;
    tables += (tables.empty() ? " (" : "; ") + t.Table + ": " +
              Figures(t.Saved, t.SetAside, t.Lost, "", "");
  }
  if (setAside == 0 && lost == 0 && report.Notes.empty() &&
      report.DamagedCopy.empty())
    return "";
  std::string text =
      "The repair of " + database + " salvaged a damaged file: " +
      Figures(saved, setAside, lost, " rows", " in its table MSysSalvaged") +
      (tables.empty() ? "" : tables + ")") + ".";
  for (const std::string& note : report.Notes) text += " " + note;
  if (!report.DamagedCopy.empty())
    text += " The damaged file was kept as " +
            platform::FileNameOf(report.DamagedCopy) + ".";
  return text;
}

}  // namespace glf::repair
