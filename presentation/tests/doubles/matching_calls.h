// What the stand-ins for matching were asked: each call's operation name, in order. The
// stand-ins report success, as matching does when there is nothing to link, evaluate or remove.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace korvane::test {

struct MatchingCalls {
  std::vector<std::string> calls;
  static MatchingCalls &instance();
  int count(const std::string &name) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
  }
  void clear() { calls.clear(); }
};

inline int noteMatchingCall(const char *name) {
  MatchingCalls::instance().calls.emplace_back(name);
  return 1;
}

}  // namespace korvane::test
