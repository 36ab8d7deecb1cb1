// What the stand-in for the processing of endpoint crypto tokens was asked, and how many calls a
// test expects (beyond that it fails the test).
#pragma once

namespace korvane::test {

struct TrackedSampleCalls {
  int processedAllowed = 0;
  int processed = 0;
  static TrackedSampleCalls &instance();
  void reset(int processes) {
    processedAllowed = processes;
    processed = 0;
  }
};

}  // namespace korvane::test
