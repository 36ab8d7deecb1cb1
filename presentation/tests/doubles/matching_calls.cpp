#include "presentation/tests/doubles/matching_calls.h"

namespace korvane::test {
MatchingCalls &MatchingCalls::instance() {
  static MatchingCalls calls;
  return calls;
}
}  // namespace korvane::test
