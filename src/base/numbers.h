// Numbers read from text without regard to the process locale: '.' is the
// decimal point and nothing groups digits.
#pragma once

#include <string_view>

namespace glf::base {

// A number in plain decimal: an optional sign, digits with at most one '.'
// (digits on at least one side of it), and an optional exponent ('e' or
// 'E', an optional sign, digits); nothing before or after. A value too small
// to tell from zero reads as zero; one too large for a double, and "inf" or
// "nan", are no number. Returns false (and leaves *out) for anything else.
bool ParseDecimal(std::string_view text, double* out);

// What ParseNumberText makes of the words "True" and "False".
enum class TruthWords {
  Rejected,  // no number (the way SQLite's numeric affinity reads a text)
  Numbers,   // True is -1 and False 0 in any case (the engine's values)
};

// A number written in a text: ParseDecimal of the text without its
// whitespace at both ends (base::TrimWhitespace), or, as `words` says, the
// word True or False. Returns false for anything else.
bool ParseNumberText(std::string_view text, double* out,
                     TruthWords words = TruthWords::Rejected);

}  // namespace glf::base
