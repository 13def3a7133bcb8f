/*
 * LocationCodeFrom tries the /LC switch, then the environment value, then the host-name hash,
 * adding one refusal message for each given code that Usable rejects. GetLocationCode only gathers
 * this process's inputs.
 */
#include "help/location_code.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "base/text.h"

namespace glf::help {

namespace {

// Upper-casing a copy makes "all*" or "All*" match kAllWorkstations too.
bool Usable(const std::string& code) {
  if (code.size() != 4) return false;
  std::string upper;
  for (char c : code) {
    if (c < '!' || c > '~') return false;  // printable, no blank
    upper += base::AsciiUpper(c);
  }
  return upper != kAllWorkstations;
}

std::string Refusal(const std::string& code, const std::string& source) {
  return "The location code \"" + code + "\" " + source +
         " is not used: a location code is four characters without blanks, "
         "and ALL* marks the settings of all workstations.";
}

// The text after the first "/LC" (any case) up to the next blank; false
// when the command line has no "/LC".
bool SwitchValue(const std::string& commandLine, std::string* value) {
  // The bound keeps i + 1 and i + 2 in range. "/LC" at the very end gives an empty value, which
  // Usable then refuses.
  for (std::size_t i = 0; i + 3 <= commandLine.size(); ++i) {
    if (commandLine[i] == '/' && base::AsciiUpper(commandLine[i + 1]) == 'L' &&
        base::AsciiUpper(commandLine[i + 2]) == 'C') {
      const std::size_t start = i + 3;
      const std::size_t end = commandLine.find_first_of(" \t", start);
      *value = commandLine.substr(
          start, end == std::string::npos ? std::string::npos : end - start);
      return true;
    }
  }
  return false;
}

// Four letters and digits from a 32-bit FNV-1a hash of the lower-cased host
// name (host names compare without regard to case).
std::string CodeOfHost(const std::string& hostName) {
  std::uint32_t hash = 2166136261u;
  for (char c : hostName) {
    hash ^= static_cast<unsigned char>(base::AsciiLower(c));
    hash *= 16777619u;
  }
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string code(4, '0');
  // Writes the hash's lowest four base-36 digits from right to left and drops the rest, so even an
  // empty host name gives four characters.
  for (int i = 3; i >= 0; --i) {
    code[static_cast<std::size_t>(i)] = kDigits[hash % 36];
    hash /= 36;
  }
  return code;
}

}  // namespace

LocationCode LocationCodeFrom(const std::string& commandLine,
                              const char* environment,
                              const std::string& hostName) {
  LocationCode result;
  std::string given;
  if (SwitchValue(commandLine, &given)) {
    if (Usable(given)) {
      result.code = given;
      return result;
    }
    result.refusals.push_back(Refusal(given, "after /LC"));
  }
  // An empty variable counts as unset and adds no refusal.
  if (environment != nullptr && *environment != '\0') {
    given = environment;
    if (Usable(given)) {
      result.code = given;
      return result;
    }
    result.refusals.push_back(
        Refusal(given, std::string("in ") + kLocationCodeVariable));
  }
  result.code = CodeOfHost(hostName);
  return result;
}

LocationCode GetLocationCode(const std::string& commandLine) {
  char host[HOST_NAME_MAX + 1] = {};
  // One byte is held back and the buffer starts zeroed, so a truncated name stays terminated. On
  // failure, the empty name still hashes to a code.
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return LocationCodeFrom(commandLine, std::getenv(kLocationCodeVariable),
                          host);
}

}  // namespace glf::help
