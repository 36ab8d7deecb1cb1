// Waiting in tests for something another thread or process does: the condition is looked at every
// few milliseconds, for at most 20 seconds, so that a loaded machine cannot fail a test.
#pragma once

#include <chrono>
#include <thread>

namespace korvane::test {

template <typename Condition>
bool eventually(Condition condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) {
      return condition();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace korvane::test
