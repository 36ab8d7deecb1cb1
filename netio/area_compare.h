// The compare of the tables' read-only areas that are compared octet by octet (the installed
// plug-ins, the routes, the send and the receive resources). Their producers zero-fill each area
// before they write it, so padding compares equal.
#pragma once

#include <cstdint>
#include <cstring>

template <typename T>
int32_t QEXNetioArea_compareBytes(const void *a, const void *b) {
  int c = std::memcmp(a, b, sizeof(T));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
