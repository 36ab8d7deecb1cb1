// Datagrams between thread-less test participants: what each one sends is kept with the port it
// went to and its sender, and handed on to every participant that port reaches (its unicast
// ports reach their owner; the domain's multicast port every participant but the sender).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "discovery/tests/fixtures/discovery_harness.h"
#include "platform/ntp_time.h"
#include "protocol/facade.h"
#include "rtps/tests/interpreter_feed.h"

namespace korvane::test {

// A thread-less participant's facade.
inline COMMENDPassiveFacade *DatagramRelay_facadeOf(DiscoveryParticipant &p) {
  return static_cast<COMMENDPassiveFacade *>(p.participant->facade);
}

class DatagramRelay {
 public:
  void add(int from, const std::vector<unsigned char> &d, uint32_t port) {
    inFlight_.push_back({std::vector<char>(d.begin(), d.end()), port, from});
  }
  bool empty() const { return inFlight_.empty(); }

  // Hands every datagram on its way to the participants (count of them) its port reaches, until
  // nothing more is sent (what a participant answers goes out in turn).
  void deliver(DiscoveryParticipant *sides, int count, const QEXNtpTime &now) {
    for (int handed = 0; !inFlight_.empty(); ++handed) {
      ASSERT_LT(handed, 100000) << "the participants never stop answering each other";
      const InFlight d = inFlight_.front();
      inFlight_.pop_front();
      for (int j = 0; j < count; ++j) {
        DiscoveryParticipant &p = sides[j];
        if (p.participant == nullptr) continue;
        const DomainPorts &ports = p.settings.ports;
        const bool toIt = d.port == ports.metatrafficMulticast
                              ? j != d.from
                              : d.port == ports.metatrafficUnicast || d.port == ports.userUnicast;
        if (toIt) parseDatagram(DatagramRelay_facadeOf(p)->interpreter, d.bytes, now, p.worker);
      }
    }
  }

 private:
  struct InFlight {
    std::vector<char> bytes;
    uint32_t port = 0;
    int from = 0;
  };
  std::deque<InFlight> inFlight_;
};

}  // namespace korvane::test
