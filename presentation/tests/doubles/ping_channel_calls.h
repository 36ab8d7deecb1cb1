// How many calls of the locator ping channel's remote-endpoint destinations a test expects, what
// they answer, and how many came (beyond the expected ones a call fails the test).
#pragma once

#include <cstdint>
#include <vector>

namespace korvane::test {

struct PingChannelCalls {
  int assertsAllowed = 0;
  int asserts = 0;
  int assertAnswer = 0;
  int removesAllowed = 0;
  int removes = 0;
  int removeAnswer = 0;
  std::vector<std::vector<uint32_t>> removedPorts;  // the locators' ports of each removal call
  static PingChannelCalls &instance();
  void reset() { *this = PingChannelCalls{}; }
};

}  // namespace korvane::test
