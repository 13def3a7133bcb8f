// Internal to the salvage: the rules recovered rows are checked against
// (the catalog's field types and sizes), the content checks that recognise
// catalog pages, and the text form of a row that is set aside. Numbers are
// read and written without regard to the process locale.
#pragma once

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "engine/internal/connection.h"
#include "engine/internal/schema_text.h"
#include "engine/salvage/pages.h"
#include "engine/value.h"

namespace glf::engine::salvage {

// Names fold, compare and are quoted as everywhere in the engine.
using detail::FoldName;
using detail::NamesEqual;

// The integer a value converts to without loss, as INTEGER affinity would.
inline bool AsExactInteger(const Val& v, std::int64_t* out) {
  if (v.type == SQLITE_INTEGER) {
    *out = v.i;
    return true;
  }
  double d;
  if (v.type == SQLITE_FLOAT) {
    d = v.d;
  } else if (v.type == SQLITE_TEXT) {
    std::int64_t i = 0;
    const char* first = v.s.data();
    const char* last = first + v.s.size();
    auto [p, ec] = std::from_chars(first, last, i);
    if (!v.s.empty() && ec == std::errc() && p == last) {
      *out = i;
      return true;
    }
    if (!base::ParseNumberText(v.s, &d)) return false;
  } else {
    return false;
  }
  if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e18) {
    return false;
  }
  *out = static_cast<std::int64_t>(d);
  return true;
}

// A text that SQLite's numeric affinity reads as a number ("True" is none).
inline bool IsNumberText(const std::string& s) {
  double d;
  return base::ParseNumberText(s, &d);
}

// A column of a table being rebuilt: its name, its SQLite affinity and what
// the catalog says of the field.
struct Column {
  std::string name;
  char affinity = 'B';  // T text, I integer, R real, N numeric, B blob/none
  std::optional<FieldType> type;  // none when the catalog is silent
  int size = 0;
};

// The field type a recovered catalog value names; none for anything that is
// not one of the engine's type codes.
inline std::optional<FieldType> FieldTypeOf(const Val& v) {
  if (v.type != SQLITE_INTEGER || v.i < 0 || v.i > 255 ||
      !IsValidFieldType(static_cast<int>(v.i)))
    return std::nullopt;
  return static_cast<FieldType>(v.i);
}

// Content checks for the catalog tables when their pages must be recognised
// without a root page.
inline std::function<bool(const Record&)> CatalogCheck(
    const std::string& table) {
  const CatalogTable* catalog = FindCatalogTable(table);
  const std::string_view name = catalog ? catalog->name : "";
  if (name == "MSysDatabase") {
    return [](const Record& r) {
      if (r.empty() || r[0].type != SQLITE_TEXT) return false;
      std::string k = FoldName(r[0].s);
      return k == "FORMAT" || k == "LOCALE" || k == "MAGIC";
    };
  }
  if (name == "MSysFields") {
    return [](const Record& r) {
      return r.size() > 3 && FieldTypeOf(r[3]).has_value();
    };
  }
  if (name == "MSysTables") {
    return [](const Record& r) {
      return r.size() == 2 && r[0].type == SQLITE_NULL &&
             r[1].type == SQLITE_TEXT;
    };
  }
  if (name == "MSysQueries") {
    return [](const Record& r) {
      return r.size() == 3 && r[0].type == SQLITE_NULL &&
             r[1].type == SQLITE_TEXT && r[2].type == SQLITE_TEXT;
    };
  }
  if (name == "MSysIndexes") {
    return [](const Record& r) {
      return r.size() > 3 && r[3].type == SQLITE_TEXT &&
             r[3].s.find_first_not_of("+-;") != std::string::npos;
    };
  }
  return nullptr;
}

// The SQLite affinity of the column the engine makes for a field type
// (ColumnType); 'B' when the catalog names none.
inline char AffinityOfField(std::optional<FieldType> type) {
  return type ? detail::AffinityOf(detail::ColumnType(*type)) : 'B';
}

// The values of a row as text, tab-separated: NULL as nothing, blobs as
// X'..', tabs, line breaks and backslashes in texts escaped.
inline std::string RowText(const Record& r) {
  std::string out;
  char buf[64];
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (i) out += '\t';
    const Val& v = r[i];
    switch (v.type) {
      case SQLITE_INTEGER:
        out += std::to_string(v.i);
        break;
      case SQLITE_FLOAT: {
        // The shortest text that reads back as the same number.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.d);
        out.append(buf, ec == std::errc() ? end : buf);
        break;
      }
      case SQLITE_TEXT:
        for (char c : v.s) {
          if (c == '\t')
            out += "\\t";
          else if (c == '\n')
            out += "\\n";
          else if (c == '\r')
            out += "\\r";
          else if (c == '\\')
            out += "\\\\";
          else
            out += c;
        }
        break;
      case SQLITE_BLOB:
        out += "X'";
        for (unsigned char c : v.s) {
          out += "0123456789ABCDEF"[c >> 4];
          out += "0123456789ABCDEF"[c & 15];
        }
        out += "'";
        break;
      default:
        break;
    }
  }
  return out;
}

// A value a field of catalog type `t` (and Text size `size`) cannot hold;
// nothing breaks a field whose type the catalog does not name.
inline bool BreaksField(const Val& v, std::optional<FieldType> t, int size) {
  if (v.type == SQLITE_NULL || !t) return false;
  std::int64_t i = 0;
  switch (*t) {
    case FieldType::Boolean:
      return !AsExactInteger(v, &i) || (i != 0 && i != -1);
    case FieldType::Byte:
      return !AsExactInteger(v, &i) || i < 0 || i > 255;
    case FieldType::Integer:
      return !AsExactInteger(v, &i) || i < -32768 || i > 32767;
    case FieldType::Long:
      return !AsExactInteger(v, &i) || i < INT32_MIN || i > INT32_MAX;
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::DateTime:
      return v.type == SQLITE_BLOB ||
             (v.type == SQLITE_TEXT && !IsNumberText(v.s));
    case FieldType::Text:
    case FieldType::Memo:
      if (v.type == SQLITE_BLOB) return true;
      return *t == FieldType::Text && size > 0 && v.type == SQLITE_TEXT &&
             base::Utf8Length(v.s) > static_cast<std::size_t>(size);
    case FieldType::LongBinary:
      return false;
  }
  return false;
}

}  // namespace glf::engine::salvage
