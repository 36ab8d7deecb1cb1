// The IPv4 loopback address with a port, as the test and benchmark programs' plain sockets send to
// and bind it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

namespace korvane::test {

inline sockaddr_in loopbackTo(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace korvane::test
