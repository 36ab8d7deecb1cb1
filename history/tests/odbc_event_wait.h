// What the tests of the plug-in's event thread share: a log capture that also hears the pools and
// the event machinery, and a wait that ends on a condition within a generous bound (never a timing
// assertion).
#pragma once

#include <chrono>
#include <thread>

#include "history/tests/bookkeeping_fixture.h"

namespace korvane::test {

// The plug-in's messages and those of the pools and the event machinery it uses.
class EventsLogCapture : public HistoryLogCapture {
 public:
  EventsLogCapture() {
    openModule(&REDALog_getBitmaps, &REDALog_setBitmaps);
    openModule(&QEXEventLog_getBitmaps, &QEXEventLog_setBitmaps);
  }
};

// True once condition() holds, false when it still does not after 20 s.
template <typename F>
bool waitForEvents(F condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace korvane::test
