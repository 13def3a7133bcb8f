#include "corrections/common.h"

#include <algorithm>
#include <cctype>

#include "platform/names.h"

namespace glf::corrections::detail {

OpenDb::~OpenDb() {
  try {
    db_->Close();
  } catch (...) {
  }
}

std::string FieldList(std::vector<std::string> fields,
                      const std::vector<std::string>& more) {
  for (const std::string& m : more) {
    bool present = false;
    for (const std::string& f : fields) present = present || EqualsNoCase(f, m);
    if (!present) fields.push_back("[" + m + "]");
  }
  std::string list;
  for (const std::string& f : fields) list += (list.empty() ? "" : ", ") + f;
  return list;
}

std::string Trim(const std::string& s) {
  const auto begin = s.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return platform::NamesEqual(a, b);
}

std::size_t CharCount(const std::string& s) {
  // Every byte but the continuation bytes (10xxxxxx) starts a character.
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace glf::corrections::detail
