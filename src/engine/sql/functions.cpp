// The text functions of the Jet dialect as SQLite functions, with Jet's
// rules for counts and positions (in characters of UTF-8 text):
//   glf_left(s, n)            the first n characters; all of s when n is
//                             beyond its length;
//   glf_right(s, n)           the last n characters, likewise;
//   glf_mid(s, start[, len])  from character `start` (1 = first): "" when
//                             start is beyond s, the rest of s when len is
//                             omitted or beyond it.
// A Null s gives Null. A count is rounded to a whole number (half to even);
// a negative n or len, or a start below 1, is "Invalid procedure call or
// argument.", a Null count "Invalid use of Null.", a count that is no
// number "Type mismatch.". Counts too large for 64 bits count as the
// largest, so no position ever wraps.
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/sql/jetsql.h"
#include "platform/error_numbers.h"

namespace glf::engine::sql {
namespace {

constexpr long long kMaxCount = std::numeric_limits<long long>::max();

void Fail(sqlite3_context* ctx, ErrorNumber code, const char* text) {
  const std::string msg = "glf:" + std::to_string(code) + ":" + text;
  sqlite3_result_error(ctx, msg.c_str(), -1);
}

// Reads a count argument; false (with the error set) when it is not one.
bool ReadCount(sqlite3_context* ctx, sqlite3_value* v, long long* out) {
  double d = 0;
  switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER:
      *out = sqlite3_value_int64(v);
      return true;
    case SQLITE_FLOAT:
      d = std::nearbyint(sqlite3_value_double(v));
      if (std::isnan(d)) break;
      *out = d >= 9.2e18    ? kMaxCount
             : d <= -9.2e18 ? -kMaxCount
                            : static_cast<long long>(d);
      return true;
    case SQLITE_NULL:
      Fail(ctx, kErrInvalidUseOfNull, "Invalid use of Null.");
      return false;
    default:
      break;
  }
  Fail(ctx, kErrTypeMismatch, "Type mismatch.");
  return false;
}

// The byte offset of character `n` (0 = first) of UTF-8 text, or its size
// when it has no more characters.
std::size_t ByteOffset(const unsigned char* s, std::size_t size, long long n) {
  std::size_t i = 0;
  for (; i < size && n > 0; --n) {
    ++i;
    while (i < size && (s[i] & 0xC0) == 0x80) ++i;
  }
  return i;
}

long long CharCount(const unsigned char* s, std::size_t size) {
  long long n = 0;
  for (std::size_t i = 0; i < size; ++i) n += (s[i] & 0xC0) != 0x80;
  return n;
}

void Substring(sqlite3_context* ctx, sqlite3_value* text, long long from,
               long long count) {
  const auto* s = sqlite3_value_text(text);
  const auto size = static_cast<std::size_t>(sqlite3_value_bytes(text));
  const std::size_t begin = ByteOffset(s, size, from);
  const std::size_t end = begin + ByteOffset(s + begin, size - begin, count);
  sqlite3_result_text(ctx, reinterpret_cast<const char*>(s + begin),
                      static_cast<int>(end - begin), SQLITE_TRANSIENT);
}

void Left(sqlite3_context* ctx, int, sqlite3_value** argv) {
  long long n = 0;
  if (!ReadCount(ctx, argv[1], &n)) return;
  if (n < 0)
    return Fail(ctx, kErrInvalidArgument,
                "Invalid procedure call or argument.");
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  Substring(ctx, argv[0], 0, n);
}

void Right(sqlite3_context* ctx, int, sqlite3_value** argv) {
  long long n = 0;
  if (!ReadCount(ctx, argv[1], &n)) return;
  if (n < 0)
    return Fail(ctx, kErrInvalidArgument,
                "Invalid procedure call or argument.");
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  const auto* s = sqlite3_value_text(argv[0]);
  const long long length =
      CharCount(s, static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
  Substring(ctx, argv[0], n >= length ? 0 : length - n, kMaxCount);
}

void Mid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  long long start = 0, count = kMaxCount;
  if (!ReadCount(ctx, argv[1], &start)) return;
  if (argc == 3 && !ReadCount(ctx, argv[2], &count)) return;
  if (start < 1 || count < 0)
    return Fail(ctx, kErrInvalidArgument,
                "Invalid procedure call or argument.");
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  Substring(ctx, argv[0], start - 1, count);
}

}  // namespace

void RegisterFunctions(sqlite3* db) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  struct Fn {
    const char* name;
    int args;
    void (*call)(sqlite3_context*, int, sqlite3_value**);
  };
  static const Fn kFns[] = {{"glf_left", 2, Left},
                            {"glf_right", 2, Right},
                            {"glf_mid", 2, Mid},
                            {"glf_mid", 3, Mid}};
  for (const Fn& f : kFns) {
    if (sqlite3_create_function_v2(db, f.name, f.args, kFlags, nullptr, f.call,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
      throw Error(std::string("Cannot register the function ") + f.name + ": " +
                  sqlite3_errmsg(db));
  }
}

}  // namespace glf::engine::sql
