// Test helper: locators built from their parts.
#pragma once

#include <cstdint>

#include "netio/locator.h"

namespace korvane::test {

// A UDPv4 locator of the address a.b.c.d and the port.
inline QEXNetioLocator udpv4Locator(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint32_t port = 7400) {
  QEXNetioLocator l{};
  l.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
  l.address.network_ordered_value[12] = a;
  l.address.network_ordered_value[13] = b;
  l.address.network_ordered_value[14] = c;
  l.address.network_ordered_value[15] = d;
  l.port = port;
  return l;
}

}  // namespace korvane::test
