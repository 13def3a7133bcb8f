/*
 * Converts ledger lines to and from their text form, and also handles the ledger's time stamps,
 * run identifiers and database paths. ParseLedgerLine picks the format by the length of the first
 * column: 19 characters sends the line to ParseOld, which turns the earlier format's escapes into
 * exact texts, while 25 characters means the current thirteen-column form. FormatLedgerLine and
 * FormatPairs write the current form, and ParsePairs reads pairs back. The only state shared
 * between calls is the run counter in NewLedgerRun.
 */
#include "corrections/ledger_format.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "base/civil_date.h"
#include "engine/value_text.h"
#include "platform/files.h"

namespace glf::corrections {

// Thirteen names, matching kColumns, so a line's columns line up with the header's.
const char* const kLedgerHeader =
    "time\trun\tchange\taction\tdatabase\ttable\tkey\tfield\ttype\told "
    "value\tnew value\trecord\tundoes";

namespace {

constexpr std::size_t kColumns = 13;

// Always returns at least one part: an empty text gives one empty part, and "a\t\tb" gives three
// parts, the middle one empty. On the last part, substr clamps the npos length to the end of the
// text.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(sep, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Any value other than Delete or Insert is written as "update".
const char* ActionName(LedgerAction a) {
  switch (a) {
    case LedgerAction::Delete:
      return "delete";
    case LedgerAction::Insert:
      return "insert";
    default:
      return "update";
  }
}

// An empty text is not digits, so an empty field fails every stamp check.
bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Callers check IsDigits first; if from_chars cannot read a number, n stays 0.
int Number(std::string_view s) {
  int n = 0;
  std::from_chars(s.data(), s.data() + s.size(), n);
  return n;
}

// "yyyy-mm-dd hh:nn:ss" at the start of `s`.
bool IsPlainStamp(std::string_view s) {
  // The header begins with "time" and a torn line is shorter than 19 characters, so both fail
  // here.
  return s.size() >= 19 && IsDigits(s.substr(0, 4)) && s[4] == '-' &&
         IsDigits(s.substr(5, 2)) && s[7] == '-' && IsDigits(s.substr(8, 2)) &&
         s[10] == ' ' && IsDigits(s.substr(11, 2)) && s[13] == ':' &&
         IsDigits(s.substr(14, 2)) && s[16] == ':' && IsDigits(s.substr(17, 2));
}

// The earlier format's escapes (\\, \t, \r, \n; any other backslash stays).
std::string OldUnescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the end, or one before any other character, is copied as it is; "\x"
    // stays "\x".
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[i + 1];
      const char* into = c == '\\'  ? "\\"
                         : c == 't' ? "\t"
                         : c == 'r' ? "\r"
                         : c == 'n' ? "\n"
                                    : nullptr;
      if (into) {
        out += into;
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A value of the earlier format as an exact text; "NULL" marks the line.
std::string OldValue(std::string_view s, bool* ambiguous) {
  const std::string raw = OldUnescape(s);
  // The flag is only ever set, never cleared, so one "NULL" anywhere in the line marks the whole
  // line ambiguous.
  if (raw == "NULL") *ambiguous = true;
  return engine::EscapeExact(raw);
}

bool ParseOld(const std::vector<std::string_view>& cols, LedgerLine* out) {
  // The shortest earlier-format line has six columns: time, database, table, field, old value and
  // new value, with no key column.
  if (cols.size() < 6 || cols[0].size() != 19) return false;
  LedgerLine l;
  l.oldFormat = true;
  l.time = std::string(cols[0]);
  l.database = OldUnescape(cols[1]);
  l.table = OldUnescape(cols[2]);
  std::size_t i = 3;
  // Key columns are the run of columns containing '='; the first column without one is taken as
  // the field.
  for (; i < cols.size() && cols[i].find('=') != std::string_view::npos; ++i) {
    const auto eq = cols[i].find('=');
    l.key.emplace_back(OldUnescape(cols[i].substr(0, eq)),
                       OldValue(cols[i].substr(eq + 1), &l.ambiguous));
  }
  // The field, its old value and one more column must follow the key columns.
  if (i + 3 > cols.size()) return false;
  l.field = OldUnescape(cols[i]);
  l.oldValue = OldValue(cols[i + 1], &l.ambiguous);
  // A "<deleted>" in the new-value column marks a delete, and every column after it must be a
  // name=value pair of the record.
  if (cols[i + 2] == "<deleted>") {
    l.action = LedgerAction::Delete;
    for (std::size_t k = i + 3; k < cols.size(); ++k) {
      const auto eq = cols[k].find('=');
      if (eq == std::string_view::npos) return false;
      l.record.emplace_back(OldUnescape(cols[k].substr(0, eq)),
                            OldValue(cols[k].substr(eq + 1), &l.ambiguous));
    }
  } else {
    // An update ends right after its new value: for time, db, table, Id=3, Name, old, new, i is 4
    // and i + 3 equals the 7 columns.
    if (i + 3 != cols.size()) return false;
    l.newValue = OldValue(cols[i + 2], &l.ambiguous);
  }
  *out = std::move(l);
  return true;
}

// A name of a pair: also '=' and ';' escaped.
std::string PairName(const std::string& name) {
  std::string out;
  // The escaping happens after EscapeExact, so a backslash that EscapeExact adds before ';' or '='
  // is kept in the output.
  for (char c : engine::EscapeExact(name)) {
    if (c == ';' || c == '=') out += '\\';
    out += c;
  }
  return out;
}

// Splits at each `sep` that no backslash escapes.
std::vector<std::string_view> SplitUnescaped(std::string_view text, char sep,
                                             bool firstOnly) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // A backslash skips the character after it, so "\;" never splits. With firstOnly, "a=b=c" gives
  // "a" and "b=c".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] == sep) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
      if (firstOnly) break;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Normalised components of an absolute path.
std::vector<std::string> Components(std::string path) {
  // A relative path is made absolute against the working folder. A ".." at the root is dropped.
  if (path.empty() || path[0] != '/') path = platform::CurrentFolder() + path;
  std::vector<std::string> parts;
  for (std::string_view p : Split(path, '/')) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(p);
  }
  return parts;
}

}  // namespace

// Values are already exact texts, so only ';' is escaped in them. A '=' in a value needs no escape
// because ParsePairs splits each item at its first unescaped '='.
std::string FormatPairs(const LedgerPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += ';';
    out += PairName(name) + "=";
    for (char c : value) {
      if (c == ';') out += '\\';
      out += c;
    }
  }
  return out;
}

// An empty text gives an empty list, not one empty pair. An item without an unescaped '=' fails
// the whole list.
bool ParsePairs(std::string_view text, LedgerPairs* out) {
  LedgerPairs pairs;
  if (!text.empty()) {
    for (std::string_view item : SplitUnescaped(text, ';', false)) {
      const auto parts = SplitUnescaped(item, '=', true);
      if (parts.size() != 2) return false;
      std::string name;
      if (!engine::UnescapeExact(parts[0], &name)) return false;
      // The value stays an exact text, only its "\;" read back.
      std::string value;
      // Only "\;" becomes ';'. Any other escape is copied with both its characters, so "\N" stays
      // "\N" and "x\;y" becomes "x;y".
      for (std::size_t i = 0; i < parts[1].size(); ++i) {
        if (parts[1][i] == '\\' && i + 1 < parts[1].size() &&
            parts[1][i + 1] == ';') {
          value += ';';
          ++i;
          continue;
        }
        value += parts[1][i];
        if (parts[1][i] == '\\' && i + 1 < parts[1].size())
          value += parts[1][++i];
      }
      pairs.emplace_back(std::move(name), std::move(value));
    }
  }
  *out = std::move(pairs);
  return true;
}

// Names are escaped here. Type, values, run and undoes are written as they are held, since the
// values are already exact texts.
std::string FormatLedgerLine(const LedgerLine& l) {
  std::string s =
      l.time + "\t" + l.run + "\t" + std::to_string(l.change) + "\t" +
      ActionName(l.action) + "\t" + engine::EscapeExact(l.database) + "\t" +
      engine::EscapeExact(l.table) + "\t" + FormatPairs(l.key) + "\t" +
      engine::EscapeExact(l.field) + "\t" + l.type + "\t" + l.oldValue + "\t" +
      l.newValue + "\t" + FormatPairs(l.record) + "\t" + l.undoes;
  return s;
}

bool ParseLedgerLine(std::string_view text, LedgerLine* out) {
  // A trailing CR is removed so that lines split only at LF still parse.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (!IsPlainStamp(text)) return false;  // the header, a torn line ...
  const auto cols = Split(text, '\t');
  // The current stamp "yyyy-mm-dd hh:nn:ss+hh:mm" is 25 characters long, and the earlier one,
  // without an offset, is 19.
  if (cols[0].size() == 19) return ParseOld(cols, out);
  if (cols.size() != kColumns || cols[0].size() != 25) return false;
  LedgerLine l;
  l.time = std::string(cols[0]);
  l.run = std::string(cols[1]);
  if (!IsDigits(cols[2])) return false;
  // cols[2] was checked to be digits only, so from_chars reads all of it.
  std::from_chars(cols[2].data(), cols[2].data() + cols[2].size(), l.change);
  if (cols[3] == "update") {
    l.action = LedgerAction::Update;
  } else if (cols[3] == "delete") {
    l.action = LedgerAction::Delete;
  } else if (cols[3] == "insert") {
    l.action = LedgerAction::Insert;
  } else {
    return false;
  }
  // A line of the current format needs a run, and all of its names and pair lists must read back.
  if (l.run.empty() || !engine::UnescapeExact(cols[4], &l.database) ||
      !engine::UnescapeExact(cols[5], &l.table) ||
      !ParsePairs(cols[6], &l.key) ||
      !engine::UnescapeExact(cols[7], &l.field) ||
      !ParsePairs(cols[11], &l.record))
    return false;
  l.type = std::string(cols[8]);
  l.oldValue = std::string(cols[9]);
  l.newValue = std::string(cols[10]);
  l.undoes = std::string(cols[12]);
  *out = std::move(l);
  return true;
}

std::string LedgerTypeText(engine::FieldType type, int size) {
  std::string name = engine::FieldTypeName(type);
  // Only Text carries its size, as in "Text(7)".
  if (type == engine::FieldType::Text) name += "(" + std::to_string(size) + ")";
  return name;
}

std::string LedgerStamp(const platform::ZonedDateTime& z) {
  const platform::LocalDateTime& t = z.local;
  // The sign is printed separately from the absolute value, so -330 minutes is written "-05:30"
  // (330 / 60 = 5, 330 % 60 = 30).
  const int offset =
      z.utcOffsetMinutes < 0 ? -z.utcOffsetMinutes : z.utcOffsetMinutes;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d%c%02d:%02d",
                t.year, t.month, t.day, t.hour, t.minute, t.second,
                z.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return buf;
}

bool LedgerTimeToUtc(const std::string& text, std::int64_t* seconds) {
  // yyyy-mm-dd
  if (text.size() < 10 || !IsDigits(text.substr(0, 4)) || text[4] != '-' ||
      !IsDigits(text.substr(5, 2)) || text[7] != '-' ||
      !IsDigits(text.substr(8, 2)))
    return false;
  int y = Number(std::string_view(text).substr(0, 4)),
      mo = Number(std::string_view(text).substr(5, 2)),
      d = Number(std::string_view(text).substr(8, 2));
  int h = 0, mi = 0, s = 0;
  std::size_t i = 10;
  if (i < text.size() && text[i] == ' ') {
    if (text.size() < i + 6 || !IsDigits(text.substr(i + 1, 2)) ||
        text[i + 3] != ':' || !IsDigits(text.substr(i + 4, 2)))
      return false;
    h = Number(std::string_view(text).substr(i + 1, 2));
    mi = Number(std::string_view(text).substr(i + 4, 2));
    i += 6;
    if (i < text.size() && text[i] == ':') {
      if (text.size() < i + 3 || !IsDigits(text.substr(i + 1, 2))) return false;
      s = Number(std::string_view(text).substr(i + 1, 2));
      i += 3;
    }
  }
  // Each field is checked against its own range only; the day is not checked against the month.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
    return false;
  if (i == text.size()) {
    struct tm local = {};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = s;
    // With -1, mktime decides from the local rules whether daylight saving time applied.
    local.tm_isdst = -1;
    const time_t t = ::mktime(&local);
    // mktime returns -1 when it fails, and that is reported as false.
    if (t == static_cast<time_t>(-1)) return false;
    *seconds = static_cast<std::int64_t>(t);
    return true;
  }
  if (text.size() != i + 6 || (text[i] != '+' && text[i] != '-') ||
      !IsDigits(text.substr(i + 1, 2)) || text[i + 3] != ':' ||
      !IsDigits(text.substr(i + 4, 2)))
    return false;
  // For "2026-12-11 19:30:15+01:00" the offset is 60 minutes, so the result is the day's seconds +
  // 70215 - 3600, which is 18:30:15 UTC.
  const int offset = (Number(std::string_view(text).substr(i + 1, 2)) * 60 +
                      Number(std::string_view(text).substr(i + 4, 2))) *
                     (text[i] == '-' ? -1 : 1);
  *seconds = base::DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s -
             static_cast<std::int64_t>(offset) * 60;
  return true;
}

std::string NewLedgerRun(const platform::LocalDateTime& start) {
  // The counter is shared by every call in the process, and the pre-increment makes the first run
  // 1.
  static std::atomic<int> runs{0};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", start.year,
                start.month, start.day, start.hour, start.minute, start.second);
  return std::string(buf) + "-" + platform::HostTag() + "-" +
         std::to_string(::getpid()) + "-" + std::to_string(++runs);
}

std::string RelativeToFolder(const std::string& folder,
                             const std::string& path) {
  const auto base = Components(folder);
  const auto target = Components(path);
  std::size_t common = 0;
  // The loop stops before the target's last component, so the file name always remains. With
  // folder "/a/b/", "/a/b/x.mdb" gives "x.mdb" and "/a/other/x.mdb" gives "../other/x.mdb".
  while (common < base.size() && common + 1 < target.size() &&
         base[common] == target[common])
    ++common;
  std::string rel;
  for (std::size_t i = common; i < base.size(); ++i) rel += "../";
  for (std::size_t i = common; i < target.size(); ++i)
    rel += target[i] + (i + 1 < target.size() ? "/" : "");
  return rel;
}

std::string PathInFolder(const std::string& folder,
                         const std::string& relative) {
  std::string path;
  // The two are joined before normalising, so "/a/b/" with "../other/x.mdb" becomes
  // "/a/other/x.mdb".
  for (const std::string& part : Components(folder + relative))
    path += "/" + part;
  return path;
}

}  // namespace glf::corrections
