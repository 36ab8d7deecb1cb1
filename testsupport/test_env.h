// What a test may assume of the machine it runs on.
#pragma once

#include <cstdint>

namespace korvane::test {

// The seed of a randomized test: KORVANE_TEST_SEED when set, else a fresh one. Printed either way,
// so a failing run can be repeated.
uint64_t seed();

// True inside the private network and mount namespace that scripts/test makes: loopback is up with
// multicast on and a route for 224.0.0.0/4, and /dev/shm is a fresh tmpfs.
bool inPrivateNamespace();

// True when multicast on the loopback interface can be used (inside the private namespace, or when
// KORVANE_TEST_MULTICAST=1 says the host allows it).
bool loopbackMulticastAvailable();

// True when the IPv6 loopback address ::1 can be bound.
bool ipv6LoopbackAvailable();

}  // namespace korvane::test
