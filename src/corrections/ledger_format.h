// The lines of the change ledger "repair-changes.log": UTF-8 text, lines
// ending in CR LF, thirteen tab-separated columns, the first line of each
// file the header naming them:
//
//   time      "yyyy-mm-dd hh:nn:ss+hh:mm": local time with its UTC offset
//   run       the run of the utility that made the change
//             ("20261211T193015-host-4242-1": local start time, host,
//             process, the process's count of runs)
//   change    the save's number in its run (1, 2 ...): the lines of one
//             saved record share it
//   action    update (a field changed), delete (a record deleted), insert
//             (a record put back by an undo)
//   database  the database's path relative to the ledger's folder
//   table     as the database spells it
//   key       the row's identity, "name=value" pairs joined by ';': the
//             primary-key fields or, for a table without a primary key,
//             every field but Memo and Long Binary ones; as the row is
//             after the change (a deleted record: as it was)
//   field     the field changed (delete: the field the record was deleted
//             for; insert: the field of the line undone)
//   type      the field's type as it was ("Text(7)", "Long", "Date/Time")
//   old value the field's value before (insert: empty)
//   new value the value stored (delete: empty)
//   record    delete and insert: every field of the record, "name=value"
//             pairs joined by ';'; otherwise empty
//   undoes    a line an undo made: "<run>/<change>" of the line it undid;
//             otherwise empty
//
// Values are exact texts (engine/value_text.h): Null is \N, the empty text
// an empty value. Inside key and record pairs a ';' is written \; and, in
// a name, '=' is written \=.
//
// Lines of the earlier format (time without offset, no run, a column per
// key field, "NULL" for Null and for the text "NULL" alike) are read too,
// marked oldFormat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "platform/clock.h"

namespace glf::corrections {

inline constexpr const char* kLedgerName = "repair-changes.log";

enum class LedgerAction { Update, Delete, Insert };

// name and exact text of a value.
using LedgerPairs = std::vector<std::pair<std::string, std::string>>;

struct LedgerLine {
  std::string time;
  std::string run;
  std::int64_t change = 0;
  LedgerAction action = LedgerAction::Update;
  std::string database;
  std::string table;
  LedgerPairs key;
  std::string field;
  std::string type;
  std::string oldValue;
  std::string newValue;
  LedgerPairs record;
  std::string undoes;
  // A line of the earlier format: no run, change or type; its values were
  // read from that format's text (see ParseLedgerLine).
  bool oldFormat = false;
  // An earlier-format line with a value "NULL", which may have been Null
  // or the text "NULL": it can never be undone.
  bool ambiguous = false;

  // "<run>/<change>": how an undo line names this line's save.
  std::string SaveId() const { return run + "/" + std::to_string(change); }
};

// The first line of every ledger file (without CR LF).
extern const char* const kLedgerHeader;

// The line's text, without CR LF.
std::string FormatLedgerLine(const LedgerLine& line);
// Reads a line of either format (without its CR LF). False for the header,
// an empty line and anything that is no complete line.
bool ParseLedgerLine(std::string_view text, LedgerLine* out);

// "name=value;..." with ';' and '=' escaped as above, and back (false for
// a text that is no such list).
std::string FormatPairs(const LedgerPairs& pairs);
bool ParsePairs(std::string_view text, LedgerPairs* out);

// "Text(50)" for Text, the type's name for the others ("Date/Time").
std::string LedgerTypeText(engine::FieldType type, int size);

// "yyyy-mm-dd hh:nn:ss+hh:mm" of a time and its offset.
std::string LedgerStamp(const platform::ZonedDateTime& t);
// Seconds since 1970 (UTC) of a line's time; one without an offset (an
// earlier-format line, or a time a user gave: "yyyy-mm-dd[ hh:nn[:ss]]"
// with an optional "+hh:mm" / "-hh:mm") is read as this machine's local
// time. False when the text is no such time.
bool LedgerTimeToUtc(const std::string& text, std::int64_t* seconds);

// A new run identifier: "<yyyymmdd>T<hhnnss>-<host>-<process>-<n>", n
// counting the runs this process began (so two runs of one process never
// share one, also at the same second).
std::string NewLedgerRun(const platform::LocalDateTime& start);

// `path` relative to `folder` (ending in '/'), both made absolute against
// the working folder: "gearloft.mdb", "sub/x.mdb", "../other/x.mdb".
std::string RelativeToFolder(const std::string& folder,
                             const std::string& path);
// The path of a ledger's database column: `folder` followed by the
// relative path, with "." and ".." components resolved.
std::string PathInFolder(const std::string& folder,
                         const std::string& relative);

}  // namespace glf::corrections
