// Names without regard to case, the way Windows compares file names: each
// character is replaced by its simple upper-case form (one character for one,
// no locale), so "Kunde", "KUNDE" and "kunde" are one name, and so are
// "Müller" and "MÜLLER". File names, table names, field names, index names
// and stored-query names all compare by this one rule.
#pragma once

#include <string>
#include <string_view>

namespace glf::platform {

// The folded (upper-case) form of a UTF-8 name: ASCII letters, the Latin-1
// and Latin Extended-A letters, Greek and Cyrillic letters and the fullwidth
// Latin letters map to their upper-case forms; every other character, and
// every byte that is not valid UTF-8, stays as it is. Never depends on the
// process locale.
std::string FoldName(std::string_view name);

// True when two names are equal after FoldName.
bool NamesEqual(std::string_view a, std::string_view b);

}  // namespace glf::platform
