// Test helpers of the UDP transport tests: a property restricted to the loopback interface, plug-ins
// and resources that clean up after themselves, and a worker.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/worker.h"
#include "transports/udp.h"

namespace korvane::test {

inline ZOVA_Transport_UDP_Property loopbackProperty(bool v6 = false) {
  static char v4Loopback[] = "127.0.0.1";
  static char v6Loopback[] = "::1";
  static char *v4List[] = {v4Loopback};
  static char *v6List[] = {v6Loopback};
  ZOVA_Transport_UDP_Property p = v6 ? ZOVA_TRANSPORT_UDPv6_PROPERTY_DEFAULT : ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  p.parent.allow_interfaces_list = v6 ? v6List : v4List;
  p.parent.allow_interfaces_list_length = 1;
  p.disable_interface_tracking = 1;
  return p;
}

inline ZOVA_Transport_Address address(const char *text) {
  ZOVA_Transport_Address a{};
  EXPECT_TRUE(ZOVA_Transport_Address_from_string(&a, text)) << text;
  return a;
}

struct Plugin {
  ZOVA_Transport_Plugin *p = nullptr;
  explicit Plugin(const ZOVA_Transport_UDP_Property &property, bool v6 = false) {
    p = v6 ? ZOVA_Transport_UDPv6_newI(&property, nullptr, nullptr, nullptr)
           : ZOVA_Transport_UDPv4_newI(&property, nullptr, nullptr, nullptr);
  }
  ~Plugin() {
    if (p != nullptr) p->delete_(p, nullptr);
  }
  ZOVA_Transport_UDP *udp() const { return reinterpret_cast<ZOVA_Transport_UDP *>(p); }
  Plugin(const Plugin &) = delete;
  Plugin &operator=(const Plugin &) = delete;
};

struct RecvResource {
  ZOVA_Transport_Plugin *p;
  ZOVA_Transport_RecvResource_t r = nullptr;
  ZOVA_Transport_Port_t port = 0;
  RecvResource(ZOVA_Transport_Plugin *plugin, ZOVA_Transport_Port_t requested = 0,
               const ZOVA_Transport_Address *group = nullptr)
      : p(plugin), port(requested) {
    p->create_recvresource_rrEA(p, &r, &port, group, 0);
  }
  ~RecvResource() {
    if (r != nullptr) p->destroy_recvresource_rrEA(p, &r);
  }
  RecvResource(const RecvResource &) = delete;
  RecvResource &operator=(const RecvResource &) = delete;
};

struct SendResource {
  ZOVA_Transport_Plugin *p;
  ZOVA_Transport_SendResource_t r = nullptr;
  SendResource(ZOVA_Transport_Plugin *plugin, const ZOVA_Transport_Address &destination, ZOVA_Transport_Port_t port,
               ZOVA_Transport_Priority priority = 0)
      : p(plugin) {
    p->create_sendresource_srEA(p, &r, &destination, port, priority);
  }
  ~SendResource() {
    if (r != nullptr) p->destroy_sendresource_srEA(p, &r);
  }
  SendResource(const SendResource &) = delete;
  SendResource &operator=(const SendResource &) = delete;
};

// A host name that no lookup resolves and that no resolver is ever asked about: its first label is
// longer than the 63 characters a DNS label may have, so the lookup fails before any query leaves
// this host.
inline const std::string &unresolvableHostName() {
  static const std::string name = std::string(64, 'u') + ".invalid";
  return name;
}

inline REDAWorker *testWorker() {
  static char name[] = "testWorker";
  static REDAWorker worker = [] {
    REDAWorker w{};
    w._name = name;
    return w;
  }();
  return &worker;
}

// A plain IPv4 socket that sends raw datagrams to a port on 127.0.0.1.
struct RawSender {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ~RawSender() { close(s); }
  void send(ZOVA_Transport_Port_t port, const void *bytes, size_t length) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(static_cast<ssize_t>(length), sendto(s, bytes, length, 0, reinterpret_cast<sockaddr *>(&to), sizeof to));
  }
};

}  // namespace korvane::test
