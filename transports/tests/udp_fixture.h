// Test helpers of the UDP transport tests: a property restricted to the loopback interface, plug-ins
// and resources that clean up after themselves, and a worker.
#pragma once

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "containers/worker.h"
#include "platform/interface_tracker.h"
#include "platform/interfaces.h"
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

// Interface sources that alternate between the loopback alone and loopback plus a multicast
// interface 198.51.100.77 that replaces it, so that each update replaces the interface and socket
// arrays and closes and reopens the loopback's multicast sockets. 198.51.100.77 is a documentation
// address that no host here has: its multicast sockets fail and stay -1, and TTL 0 keeps every
// multicast datagram on this host all the same. The loopback's flags are the test's to change.
inline std::atomic<bool> g_fakeWithSecond{false};
inline std::atomic<unsigned> g_fakeLoopbackFlags{IFF_UP | IFF_RUNNING | IFF_LOOPBACK};
struct FakeList {
  ifaddrs entries[2];
  sockaddr_in addresses[2];
  char names[2][8];
};

inline int fakeGet(ifaddrs **list) {
  auto *f = new FakeList{};
  int n = g_fakeWithSecond.load() ? 2 : 1;
  for (int i = 0; i < n; ++i) {
    std::snprintf(f->names[i], sizeof f->names[i], i == 0 ? "lo" : "dummy0");
    f->addresses[i].sin_family = AF_INET;
    f->addresses[i].sin_addr.s_addr = htonl(i == 0 ? INADDR_LOOPBACK : 0xC633644Du);
    f->entries[i].ifa_name = f->names[i];
    f->entries[i].ifa_flags = i == 0 ? g_fakeLoopbackFlags.load() : IFF_UP | IFF_RUNNING | IFF_MULTICAST;
    f->entries[i].ifa_addr = reinterpret_cast<sockaddr *>(&f->addresses[i]);
    f->entries[i].ifa_next = i + 1 < n ? &f->entries[i + 1] : nullptr;
  }
  *list = &f->entries[0];
  return 0;
}

inline void fakeFree(ifaddrs *list) { delete reinterpret_cast<FakeList *>(list); }

// The tracker's event about the second interface (ADDED; tests change the kind).
struct SecondInterfaceEvent {
  sockaddr_in address{AF_INET, 0, {htonl(0xC633644Du)}, {}};
  QEXOsapiSocket_InterfaceDescription description{nullptr, 0, reinterpret_cast<sockaddr *>(&address), 0};
  QEXOsapiInterfaceTrackerEvent event{QEX_OSAPI_INTERFACE_TRACKER_EVENT_ADDED, &description};
  SecondInterfaceEvent() = default;
  SecondInterfaceEvent(const SecondInterfaceEvent &) = delete;
  SecondInterfaceEvent &operator=(const SecondInterfaceEvent &) = delete;
};

// The tracker's event about the loopback interface 127.0.0.1, of the kind given (tests change it).
struct LoopbackInterfaceEvent {
  sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
  char name[3] = "lo";
  QEXOsapiSocket_InterfaceDescription description{name, 1, reinterpret_cast<sockaddr *>(&address), 0};
  QEXOsapiInterfaceTrackerEvent event;
  explicit LoopbackInterfaceEvent(int32_t kind) : event{kind, &description} {}
  LoopbackInterfaceEvent(const LoopbackInterfaceEvent &) = delete;
  LoopbackInterfaceEvent &operator=(const LoopbackInterfaceEvent &) = delete;
};

// The fake interfaces for a test's life, loopback alone to begin with, and the property of a
// transport over them: no tracker (the tests call the tracker's callback), no pings, and TTL 0.
struct FakeInterfaceSource {
  FakeInterfaceSource() {
    g_fakeWithSecond.store(false);
    g_fakeLoopbackFlags.store(IFF_UP | IFF_RUNNING | IFF_LOOPBACK);
    QEXOsapiInterfaces_setSource(&fakeGet, &fakeFree);
  }
  ~FakeInterfaceSource() {
    QEXOsapiInterfaces_setSource(nullptr, nullptr);
    g_fakeWithSecond.store(false);
  }
  FakeInterfaceSource(const FakeInterfaceSource &) = delete;
  FakeInterfaceSource &operator=(const FakeInterfaceSource &) = delete;
  static ZOVA_Transport_UDP_Property property() {
    ZOVA_Transport_UDP_Property p = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
    p.disable_interface_tracking = 1;
    p.send_ping = 0;
    p.multicast_ttl = 0;
    return p;
  }
};

}  // namespace korvane::test
