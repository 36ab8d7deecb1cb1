// Polls a condition every 20 ms until it holds or the bound passes: the wait of the tests whose
// participants meet over the loopback interface.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace korvane::test {

// True once done() holds; false when it still does not after milliseconds.
inline bool waitUntil(const std::function<bool()> &done, int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace korvane::test
