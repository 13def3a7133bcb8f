// Internal to the salvage: the rules recovered rows are checked against
// (the catalog's field types and sizes), the catalog tables' own definitions,
// and the text form of a row that is set aside.
#pragma once

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/salvage_pages.h"

namespace glf::engine::salvage {

inline std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

inline bool SameName(const std::string& a, const std::string& b) {
  return Lower(a) == Lower(b);
}

inline std::string Quote(const std::string& name) {
  std::string q = "\"";
  for (char c : name) {
    q += c;
    if (c == '"') q += '"';
  }
  return q + "\"";
}

// Characters of a UTF-8 text (continuation bytes not counted).
inline std::int64_t Utf8Length(const std::string& s) {
  std::int64_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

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
    char* end = nullptr;
    errno = 0;
    long long i = std::strtoll(v.s.c_str(), &end, 10);
    if (!v.s.empty() && *end == 0 && errno == 0) {
      *out = i;
      return true;
    }
    d = std::strtod(v.s.c_str(), &end);
    if (v.s.empty() || *end != 0) return false;
  } else {
    return false;
  }
  if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e18) {
    return false;
  }
  *out = static_cast<std::int64_t>(d);
  return true;
}

inline bool IsNumberText(const std::string& s) {
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return !s.empty() && *end == 0;
}

// A column of a table being rebuilt: its name, its SQLite affinity and what
// the catalog says of the field.
struct Column {
  std::string name;
  char affinity = 'B';  // T text, I integer, R real, N numeric, B blob/none
  int fieldType = 0;    // catalog type code, 0 when the catalog is silent
  int size = 0;
};

struct CatalogSpec {
  const char* name;
  const char* sql;
};
constexpr CatalogSpec kCatalog[] = {
    {"MSysDatabase",
     "CREATE TABLE MSysDatabase(Key TEXT PRIMARY KEY, Value TEXT)"},
    {"MSysTables",
     "CREATE TABLE MSysTables(Ordinal INTEGER PRIMARY KEY, Name TEXT NOT "
     "NULL)"},
    {"MSysFields",
     "CREATE TABLE MSysFields(TableName TEXT, Ordinal INTEGER, Name TEXT, "
     "Type INTEGER, Size INTEGER, Attributes INTEGER, AllowZeroLength "
     "INTEGER)"},
    {"MSysIndexes",
     "CREATE TABLE MSysIndexes(TableName TEXT, Ordinal INTEGER, Name TEXT, "
     "Fields TEXT, IsPrimary INTEGER, IsUnique INTEGER)"},
    {"MSysQueries",
     "CREATE TABLE MSysQueries(Ordinal INTEGER PRIMARY KEY, Name TEXT NOT "
     "NULL, SQL TEXT NOT NULL)"},
};

inline bool ValidFieldType(std::int64_t t) {
  return (t >= 1 && t <= 8) || (t >= 10 && t <= 12);
}

// Content checks for the catalog tables when their pages must be recognised
// without a root page.
inline std::function<bool(const Record&)> CatalogCheck(
    const std::string& name) {
  if (name == "MSysDatabase") {
    return [](const Record& r) {
      if (r.empty() || r[0].type != SQLITE_TEXT) return false;
      std::string k = Lower(r[0].s);
      return k == "format" || k == "locale" || k == "magic";
    };
  }
  if (name == "MSysFields") {
    return [](const Record& r) {
      return r.size() > 3 && r[3].type == SQLITE_INTEGER &&
             ValidFieldType(r[3].i);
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

inline char AffinityOf(const std::string& declared) {
  std::string t = Lower(declared);
  if (t.find("int") != std::string::npos) return 'I';
  if (t.find("char") != std::string::npos ||
      t.find("clob") != std::string::npos ||
      t.find("text") != std::string::npos) {
    return 'T';
  }
  if (t.empty() || t.find("blob") != std::string::npos) return 'B';
  if (t.find("real") != std::string::npos ||
      t.find("floa") != std::string::npos ||
      t.find("doub") != std::string::npos) {
    return 'R';
  }
  return 'N';
}

// The CREATE TABLE text for a table known only from the catalog.
inline std::string TableSqlFromFields(const std::string& name,
                                      const std::vector<Column>& fields) {
  std::string sql = "CREATE TABLE " + Quote(name) + "(";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const char* type = "BLOB";
    switch (fields[i].fieldType) {
      case 1:
      case 2:
      case 3:
      case 4:
        type = "INTEGER";
        break;
      case 5:
      case 6:
      case 7:
      case 8:
        type = "REAL";
        break;
      case 10:
      case 12:
        type = "TEXT COLLATE NOCASE";
        break;
      default:
        break;
    }
    sql += (i ? ", " : "") + Quote(fields[i].name) + " " + type;
  }
  return sql + ")";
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
      case SQLITE_FLOAT:
        std::snprintf(buf, sizeof buf, "%.17g", v.d);
        out += buf;
        break;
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
          std::snprintf(buf, sizeof buf, "%02X", c);
          out += buf;
        }
        out += "'";
        break;
      default:
        break;
    }
  }
  return out;
}

inline void Bind(sqlite3_stmt* st, int i, const Val& v, int encoding) {
  switch (v.type) {
    case SQLITE_INTEGER:
      sqlite3_bind_int64(st, i, v.i);
      break;
    case SQLITE_FLOAT:
      sqlite3_bind_double(st, i, v.d);
      break;
    case SQLITE_TEXT:
      sqlite3_bind_text64(st, i, v.s.data(), v.s.size(), SQLITE_TRANSIENT,
                          static_cast<unsigned char>(encoding));
      break;
    case SQLITE_BLOB:
      sqlite3_bind_blob64(st, i, v.s.data(), v.s.size(), SQLITE_TRANSIENT);
      break;
    default:
      sqlite3_bind_null(st, i);
  }
}

inline bool IsUniqueIndexSql(const std::string& sql) {
  std::string s = Lower(sql);
  std::size_t p = s.find("create");
  if (p == std::string::npos) return false;
  p = s.find_first_not_of(" \t\r\n", p + 6);
  return p != std::string::npos && s.compare(p, 6, "unique") == 0;
}

// A value a field of catalog type `t` (and Text size `size`) cannot hold.
inline bool BreaksField(const Val& v, int t, int size) {
  if (v.type == SQLITE_NULL) return false;
  std::int64_t i = 0;
  switch (t) {
    case 1:
      return !AsExactInteger(v, &i) || (i != 0 && i != -1);
    case 2:
      return !AsExactInteger(v, &i) || i < 0 || i > 255;
    case 3:
      return !AsExactInteger(v, &i) || i < -32768 || i > 32767;
    case 4:
      return !AsExactInteger(v, &i) || i < INT32_MIN || i > INT32_MAX;
    case 5:
    case 6:
    case 7:
    case 8:
      return v.type == SQLITE_BLOB ||
             (v.type == SQLITE_TEXT && !IsNumberText(v.s));
    case 10:
    case 12:
      if (v.type == SQLITE_BLOB) return true;
      return t == 10 && size > 0 && v.type == SQLITE_TEXT &&
             Utf8Length(v.s) > size;
    default:
      return false;
  }
}

}  // namespace glf::engine::salvage
