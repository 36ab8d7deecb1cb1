// Reader filter expressions come from remote subscriptions: parsing one and testing it against a
// writer channel's expression must never crash, read out of bounds or grow without bound.
// Input: the writer expression, a newline, the reader expression.
#include <cstddef>
#include <cstdint>
#include <string>

#include "containers/pattern_intersection.h"
#include "containers/sql_expression.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // Parse errors are expected here; keep the output quiet.
  REDALog_setBitmaps(0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) {
    return 0;
  }
  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t split = input.find('\n');
  const std::string writer = split == std::string::npos ? std::string("x = 1") : input.substr(0, split);
  const std::string reader = split == std::string::npos ? input : input.substr(split + 1);
  const char texts[] = "'a'\0" "12\0" "x*";
  const REDASqlExpressionParameters parameters = {texts, 3};
  REDAString_sqlExpressionsIntersect(writer.c_str(), reader.c_str(), ' ', &parameters);
  REDASqlExpressionTerm *expression = nullptr;
  if (REDAString_parseSQLExpression(&expression, reader.c_str(), ' ', &parameters)) {
    REDAString_freeSQLExpression(expression);
  }
  int flags = REDA_FNMATCH_NOESCAPE | REDA_FNMATCH_PATHNAME;
  REDAString_patternsIntersect(writer.c_str(), reader.c_str(), &flags);
  flags = REDA_FNMATCH_CASEFOLD | REDA_FNMATCH_PATHNAME | REDA_FNMATCH_DOT_SEPARATOR;
  REDAString_hasIntersectingPatternElement(writer.c_str(), reader.c_str(), ',', &flags);
  return 0;
}
