// A made-up interface list for the tests of the interface lists and the tracker: installed as the
// source of QEXOsapiInterfaces_*, it answers every query with the interfaces the test describes.
// The test may change the description while other threads query.
#pragma once

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/interfaces.h"

namespace korvane::test {

class FakeInterfaces {
 public:
  struct Entry {
    std::string name;
    unsigned int flags;
    int family;  // AF_INET, AF_INET6 or AF_PACKET
    std::string address;  // numeric text for AF_INET and AF_INET6
    int index;        // AF_PACKET
    int hardwareType; // AF_PACKET
    std::vector<uint8_t> hardwareAddress;  // AF_PACKET; empty: the link has none
  };

  FakeInterfaces() {
    instance().store(this);
    QEXOsapiInterfaces_setSource(&get, &release);
  }
  ~FakeInterfaces() {
    QEXOsapiInterfaces_setSource(nullptr, nullptr);
    instance().store(nullptr);
  }
  FakeInterfaces(const FakeInterfaces &) = delete;
  FakeInterfaces &operator=(const FakeInterfaces &) = delete;

  // Adds an interface: its link entry (with the hardware address, up to 8 octets, when given),
  // then one entry per address (IPv4 or IPv6 by their text).
  void add(const std::string &name, int index, unsigned int flags, const std::vector<std::string> &addresses,
           int hardwareType = ARPHRD_ETHER, const std::vector<uint8_t> &hardwareAddress = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back({name, flags, AF_PACKET, "", index, hardwareType, hardwareAddress});
    for (const std::string &a : addresses) {
      entries_.push_back({name, flags, a.find(':') == std::string::npos ? AF_INET : AF_INET6, a, index, 0, {}});
    }
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }
  // Changes the flags of every entry of the interface.
  void setFlags(const std::string &name, unsigned int flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry &e : entries_) {
      if (e.name == name) {
        e.flags = flags;
      }
    }
  }
  // Replaces the interface's first address of that family.
  void setAddress(const std::string &name, const std::string &address) {
    std::lock_guard<std::mutex> lock(mutex_);
    int family = address.find(':') == std::string::npos ? AF_INET : AF_INET6;
    for (Entry &e : entries_) {
      if (e.name == name && e.family == family) {
        e.address = address;
        return;
      }
    }
  }
  void remove(const std::string &name) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Entry> kept;
    for (const Entry &e : entries_) {
      if (e.name != name) {
        kept.push_back(e);
      }
    }
    entries_ = kept;
  }
  // Makes the next queries fail with the error.
  void failWith(int error) { failure_.store(error); }
  int queries() const { return queries_.load(); }

 private:
  // One list node with room for any address.
  struct Node {
    ifaddrs ifa;
    sockaddr_storage address;
    char name[IFNAMSIZ];
  };

  static std::atomic<FakeInterfaces *> &instance() {
    static std::atomic<FakeInterfaces *> i{nullptr};
    return i;
  }

  static int get(ifaddrs **list) {
    FakeInterfaces *self = instance().load();
    self->queries_.fetch_add(1);
    int error = self->failure_.load();
    if (error != 0) {
      errno = error;
      return -1;
    }
    std::lock_guard<std::mutex> lock(self->mutex_);
    ifaddrs *head = nullptr;
    ifaddrs **tail = &head;
    for (const Entry &e : self->entries_) {
      Node *n = new Node{};
      std::strncpy(n->name, e.name.c_str(), IFNAMSIZ - 1);
      n->ifa.ifa_name = n->name;
      n->ifa.ifa_flags = e.flags;
      n->ifa.ifa_addr = reinterpret_cast<sockaddr *>(&n->address);
      if (e.family == AF_PACKET) {
        sockaddr_ll link{};
        link.sll_family = AF_PACKET;
        link.sll_ifindex = e.index;
        link.sll_hatype = static_cast<unsigned short>(e.hardwareType);
        link.sll_halen = static_cast<unsigned char>(std::min<size_t>(e.hardwareAddress.size(), sizeof link.sll_addr));
        if (link.sll_halen > 0) {
          std::memcpy(link.sll_addr, e.hardwareAddress.data(), link.sll_halen);
        }
        std::memcpy(&n->address, &link, sizeof link);
      } else if (e.family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, e.address.c_str(), &a.sin_addr);
        std::memcpy(&n->address, &a, sizeof a);
      } else {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, e.address.c_str(), &a.sin6_addr);
        std::memcpy(&n->address, &a, sizeof a);
      }
      *tail = &n->ifa;
      tail = &n->ifa.ifa_next;
    }
    *list = head;
    return 0;
  }

  static void release(ifaddrs *list) {
    while (list != nullptr) {
      ifaddrs *next = list->ifa_next;
      delete reinterpret_cast<Node *>(list);  // ifa is the node's first member
      list = next;
    }
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::atomic<int> failure_{0};
  std::atomic<int> queries_{0};
};

// The numeric text of a description's address.
inline std::string addressText(const QEXOsapiSocket_InterfaceDescription &d) {
  char text[INET6_ADDRSTRLEN] = "";
  if (d.address == nullptr) {
    return "";
  }
  if (d.address->sa_family == AF_INET) {
    sockaddr_in a;
    std::memcpy(&a, d.address, sizeof a);
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  } else if (d.address->sa_family == AF_INET6) {
    sockaddr_in6 a;
    std::memcpy(&a, d.address, sizeof a);
    inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
  }
  return text;
}

}  // namespace korvane::test
