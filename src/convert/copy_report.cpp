// The copier's report as activity-log lines: one line per table that lost
// anything, what the new structure cannot hold apart from what failed.
#include <string>

#include "convert/record_copier.h"

namespace glf::convert {
namespace {

// Singular only for exactly one: Rows(1) is "1 row", while Rows(0) and Rows(2) take "rows".
std::string Rows(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " row" : " rows");
}

std::string Values(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " value" : " values");
}

// Separates the parts of one table's line with "; ", so a table with two kinds of loss gives "part
// one; part two" on one line.
void Add(std::string& line, const std::string& part) {
  line += (line.empty() ? "" : "; ") + part;
}

}  // namespace

// Strips every trailing full stop so that a message ending in "." does not end its line with
// ".)."; for example "disk full.." gives "(disk full)".
std::string InParentheses(const std::string& text) {
  std::string inner = text;
  while (!inner.empty() && inner.back() == '.') inner.pop_back();
  return "(" + inner + ")";
}

// Any one of these puts the table in InformationLines; they are losses the new structure causes,
// reported apart from Failed.
bool TableCopy::LostInformation() const {
  return notInTarget || !fieldsLeftBehind.empty() || !valuesNotHeld.empty() ||
         sourcesShortened > 0 || setAside > 0;
}

// An incomplete copy counts as failed even when no listed table failed.
bool CopyReport::Failed() const {
  if (!complete) return true;
  for (const TableCopy& t : tables)
    if (t.Failed()) return true;
  return false;
}

std::vector<std::string> CopyReport::InformationLines(
    const std::string& label) const {
  std::vector<std::string> lines;
  for (const TableCopy& t : tables) {
    if (!t.LostInformation()) continue;
    std::string line;
    if (t.notInTarget) {
      // A negative rowsLeftBehind means the rows could not be counted, so wording takes the place
      // of the number.
      Add(line, "not in the new structure, " +
                    (t.rowsLeftBehind < 0
                         ? std::string("its rows (which could not be counted)")
                         : Rows(t.rowsLeftBehind)) +
                    " not copied");
    }
    if (!t.fieldsLeftBehind.empty()) {
      std::string fields;
      // Fields {A: 2, B: 1} give "fields A (2 values), B (1 value) not in the new structure".
      for (const auto& [name, n] : t.fieldsLeftBehind)
        fields += (fields.empty() ? "" : ", ") + name + " (" + Values(n) + ")";
      Add(line, (t.fieldsLeftBehind.size() == 1 ? "field " : "fields ") +
                    fields + " not in the new structure");
    }
    if (!t.valuesNotHeld.empty()) {
      std::string fields;
      for (const auto& [name, n] : t.valuesNotHeld)
        fields += (fields.empty() ? "" : ", ") + name + " " + Values(n);
      Add(line,
          "values the new fields cannot hold (too long or out of range) left "
          "empty: " +
              fields);
    }
    if (t.sourcesShortened > 0) {
      Add(line,
          "sources padded with \"~\" that the new field cannot hold stored "
          "as their one character (\"~~~5\" as \"5\"): Source " +
              Values(t.sourcesShortened));
    }
    if (t.setAside > 0) {
      Add(line, Rows(t.setAside) +
                    " set aside by an earlier repair (MSysSalvaged) stay in "
                    "the old file");
    }
    // Every line ends with a full stop after its joined parts.
    lines.push_back(label + ", table " + t.table + ": " + line + ".");
  }
  return lines;
}

std::vector<std::string> CopyReport::FailureLines(
    const std::string& label) const {
  std::vector<std::string> lines;
  for (const TableCopy& t : tables) {
    if (!t.Failed()) continue;
    std::string line;
    if (t.rowsNotAdded > 0) {
      Add(line, Rows(t.rowsNotAdded) + " could not be added " +
                    InParentheses(t.addError));
    }
    if (t.readFailed) {
      std::string read;
      // The wording follows what is known: a count of unread rows when rowsNotRead is not
      // negative, else the salvage wording, else how many rows were read before the failure.
      if (t.rowsNotRead >= 0) {
        read = Rows(t.rowsNotRead) + " could not be read";
      } else if (t.salvaged) {
        read = "damaged: " + Rows(t.rowsAdded) +
               " saved by a salvage of a copy, the rows of its damaged pages "
               "could not be read or counted";
      } else {
        read = "the rest of the table after " + Rows(t.rowsRead) +
               " could not be read";
      }
      Add(line, read + " " + InParentheses(t.readError));
    }
    lines.push_back(label + ", table " + t.table + ": " + line + ".");
  }
  // The incomplete-copy line follows every table line and names no table.
  if (!complete) {
    lines.push_back(label + ": the copy did not complete " +
                    InParentheses(error) + ".");
  }
  return lines;
}

}  // namespace glf::convert
