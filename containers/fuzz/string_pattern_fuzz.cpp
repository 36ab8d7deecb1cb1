// Fuzz target over the name-pattern functions, which match names and patterns that peers send
// (partitions, aliases): byte 0 holds the match flags, byte 1 picks the list delimiter, and the rest
// is two texts split at the first line break (pattern or first list, then text or second list).
#include <cstddef>
#include <cstdint>
#include <string>

#include "containers/string.h"

namespace {

// Refused input is logged; the lines are formatted but not printed, so the run stays fast.
int discard(const char *) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&discard);
  QEXLog_setPrintFunction(&discard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) {
    return 0;
  }
  int flags = data[0] & 0x3F;
  const char delimiter = (data[1] & 1) != 0 ? ',' : '.';
  const std::string rest(reinterpret_cast<const char *>(data + 2), size - 2);
  const size_t split = rest.find('\n');
  // Texts end at their first NUL, as they would on the wire.
  const std::string first = rest.substr(0, split).c_str();
  const std::string second = split == std::string::npos ? std::string() : std::string(rest.substr(split + 1).c_str());

  REDAString_fnmatch(first.c_str(), second.c_str(), flags);
  REDAString_fnmatch(second.c_str(), first.c_str(), flags);
  REDAString_isPattern(first.c_str());
  REDAString_hasMatchingElement(first.c_str(), second.c_str(), delimiter);
  REDAString_hasMatchingPatternElement(first.c_str(), second.c_str(), delimiter);
  REDAString_hasMatchingPatternElementWithFlags(first.c_str(), second.c_str(), delimiter, &flags);
  REDAString_hasPatternsOnly(first.c_str(), delimiter);
  REDAString_getTokenCount(first.c_str(), delimiter);
  REDAString_getLastToken(first.c_str(), delimiter);
  if (!first.empty()) {
    const char *rest2 = nullptr;
    REDAString_matchBracket(first.c_str() + 1, second.empty() ? 'a' : second[0], flags, &rest2);
  }
  int32_t i = 0;
  uint32_t u = 0;
  uint16_t s = 0;
  int b = 0;
  REDAString_strToInt(first.c_str(), &i);
  REDAString_strToUnsignedLong(first.c_str(), &u);
  REDAString_strToUnsignedShort(first.c_str(), &s);
  REDAString_strToBoolean(first.c_str(), &b);
  const char *const references[] = {second.c_str(), "udp", "shmem", ""};
  if (first.size() < 512 && second.size() < 512) {  // the edit distance table is length x length
    REDAString_validateName(&i, &i, first.c_str(), references, data[1] & 2);
  }
  return 0;
}
