// What the stand-ins for the security channel's tracked samples were asked, and how many calls a
// test expects of each (beyond that they fail the test).
#pragma once

#include <vector>

struct PRESSecurityChannelSample;

namespace korvane::test {

struct TrackedSampleCalls {
  int processedAllowed = 0;
  int processed = 0;
  int returnedAllowed = 0;
  std::vector<PRESSecurityChannelSample *> returned;
  static TrackedSampleCalls &instance();
  void reset(int processes, int returns) {
    processedAllowed = processes;
    processed = 0;
    returnedAllowed = returns;
    returned.clear();
  }
};

}  // namespace korvane::test
