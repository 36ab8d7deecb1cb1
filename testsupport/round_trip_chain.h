// The timing of a chain of round trips that a receive thread answers itself: the benchmark's
// thread writes the first sample and waits; each time the echo of the last sample comes back, the
// receive thread that took it notes the round trip and writes the next one at once, with no
// hand-off to another thread, until the chain's length is reached (or a write fails), and only then
// wakes the waiting thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace korvane::test {

struct RoundTripChain {
  using Clock = std::chrono::steady_clock;

  std::mutex mutex;
  std::condition_variable ended;
  int remaining = 0;  // samples still to write after the one in flight
  Clock::time_point sent{};
  std::vector<double> us;  // the round trips, in microseconds
  bool broken = false;
  bool runs = false;

  // Starts a chain of length round trips (under the mutex); the caller writes the first sample.
  void begin(int length) {
    remaining = length - 1;
    broken = false;
    sent = Clock::now();
    runs = true;
  }
  // The echo of the sample in flight came back (under the mutex): its round trip is noted; true
  // when the caller is to write the next sample, false when the chain has ended.
  bool replied() {
    const Clock::time_point now = Clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(now - sent).count());
    if (remaining <= 0) {
      runs = false;
      return false;
    }
    --remaining;
    sent = now;
    return true;
  }
  // A write of the chain failed: it ends broken, and the waiting thread is woken.
  void breakOff() {
    {
      std::lock_guard<std::mutex> g(mutex);
      broken = true;
      runs = false;
    }
    ended.notify_one();
  }
  // Waits (at most the time given) for the chain's end; false when it broke or did not end in time.
  template <class Duration>
  bool waitForEnd(Duration timeout) {
    std::unique_lock<std::mutex> g(mutex);
    return ended.wait_for(g, timeout, [&] { return !runs; }) && !broken;
  }
  // The round trips noted so far, taken away.
  std::vector<double> takeRoundTrips() {
    std::lock_guard<std::mutex> g(mutex);
    std::vector<double> taken;
    taken.swap(us);
    return taken;
  }
};

}  // namespace korvane::test
