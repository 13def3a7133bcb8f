// Values as text that reads back exactly: the form of the change ledger and
// of `glfdb query`. One value is one tab-free, line-free text:
//
//   Null           \N
//   Text, Memo     the text with \ as \\, tab as \t, CR as \r, LF as \n and
//                  every byte that is not part of valid UTF-8 as \xHH (two
//                  lower-case hexadecimal digits); the empty text is empty
//   Boolean        True / False
//   Byte, Integer,
//   Long           plain decimal
//   Currency       plain decimal, exact (at most four decimals)
//   Single, Double the shortest decimal that reads back as the same double
//                  ("0.1", "1e+300")
//   Date/Time      "yyyy-mm-dd hh:nn:ss"; a serial that is not a whole
//                  second is followed by '@' and the serial's shortest
//                  decimal ("2023-03-15 02:57:47@45000.1234567"), which is
//                  what reads back
//   Long Binary    0x followed by lower-case hexadecimal digits
//
// Reading needs the field's type: "7" is the number 7 in a Long field and
// the text "7" in a Text field.
#pragma once

#include <string>
#include <string_view>

#include "engine/value.h"

namespace glf::engine {

// The exact text of `v` (see above).
std::string ExactText(const Value& v);

// `text` escaped as a Text value is (without the Null marker): \\, \t, \r,
// \n and \xHH for bytes that are not valid UTF-8.
std::string EscapeExact(std::string_view text);

// Undoes EscapeExact; also reads "\;" and "\=" as ';' and '=' (the forms a
// list of name=value pairs uses). False for a dangling or unknown escape.
bool UnescapeExact(std::string_view text, std::string* out);

// Reads the exact text of a value of a field of type `type` into *out.
// False, leaving *out as it was, when the text is no such value.
bool ParseExactText(std::string_view text, FieldType type, Value* out);

}  // namespace glf::engine
