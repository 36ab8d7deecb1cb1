// The guard of a data writer's or data reader's stored listener. set_listener replaces the record
// while a receive or event thread copies it for a callback; both copy under the lock of the
// endpoint's stripe, so no copy mixes two listeners. The lock is a leaf: nothing else is taken
// while it is held, so it can be taken at any exclusive-area level (a receive thread holds the
// endpoint's record area, which ranks above the group's area and so cannot enter it).
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>

namespace korvane_endpoint_listener {

inline constexpr size_t kStripes = 64;

inline std::mutex &stripeOf(const void *endpoint) {
  static std::mutex stripes[kStripes];
  return stripes[std::hash<const void *>{}(endpoint) % kStripes];
}

template <typename Listener>
Listener read(const void *endpoint, const Listener &stored) {
  std::lock_guard<std::mutex> guard(stripeOf(endpoint));
  return stored;
}

template <typename Listener>
void write(const void *endpoint, Listener *stored, const Listener &listener) {
  std::lock_guard<std::mutex> guard(stripeOf(endpoint));
  *stored = listener;
}

}  // namespace korvane_endpoint_listener
