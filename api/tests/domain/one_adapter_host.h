// The host the application-id tests and the factory demo run on: loopback and one Ethernet adapter
// (10.1.2.3, 00-1A-2B-3C-4D-5E), over a fake interface table.
#pragma once

#include <net/if.h>
#include <net/if_arp.h>

#include "platform/tests/fake_interfaces.h"

namespace korvane::test {

inline void addOneAdapterHost(FakeInterfaces &f) {
  constexpr unsigned int UP = IFF_UP | IFF_RUNNING | IFF_MULTICAST;
  f.add("lo", 1, UP | IFF_LOOPBACK, {"127.0.0.1"}, ARPHRD_LOOPBACK);
  f.add("eth0", 2, UP, {"10.1.2.3"}, ARPHRD_ETHER, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
}

}  // namespace korvane::test
