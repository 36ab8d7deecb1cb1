// What the other implementation's capture (the 90 datagrams of one session, in the order they were
// sent) says about its two participants, as the tests' own reading of it finds it: the RTPS framing
// walked submessage by submessage (protocol/tests/wire_rules.h) and the discovery payloads read by
// the tests' own parameter-list decoder (pl_reference.h), nothing of the code under test. The
// foreign-traffic tests hold what our discovery makes of the capture against this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "discovery/tests/fixtures/capture_receiver.h"
#include "discovery/tests/fixtures/foreign_fields.h"
#include "discovery/tests/fixtures/pl_reference.h"
#include "protocol/tests/wire_rules.h"

namespace disctest {

// The writers of the discovery channels and of the participant messages.
constexpr uint32_t kParticipantAnnouncer = 0x000100c2;
constexpr uint32_t kPublicationAnnouncer = 0x000003c2;
constexpr uint32_t kSubscriptionAnnouncer = 0x000004c2;
constexpr uint32_t kParticipantMessageWriter = 0x000200c2;
// Parameter ids of the inline QoS.
constexpr uint32_t kPidKeyHash = 0x0070;
constexpr uint32_t kPidStatusInfo = 0x0071;

// One DATA of a discovery or participant-message writer, as the capture has it.
struct CapturedData {
  size_t datagram = 0;  // its index in the capture
  uint32_t writer = 0;
  int64_t sequenceNumber = 0;
  bool hasKeyHash = false;
  uint32_t statusInfo = 0;  // 0 when the inline QoS has none
  bool serializedKey = false;  // K: the payload is the key only
  pltest::Bytes payload;       // encapsulation header included
};

struct ForeignEndpoint {
  pltest::Guid guid;
  bool isWriter = false;
  std::string topic, type;
};

// One participant of the capture.
struct ForeignParticipant {
  MIGRtpsGuidPrefix prefix{};
  uint16_t headerVendor = 0;  // the vendor id of its datagrams' header
  uint16_t vendor = 0;        // the one its announcement carries
  pltest::Duration lease;
  uint32_t endpointSet = 0;
  std::vector<std::string> locators;  // parameter id:address:port, in announcement order
  std::vector<uint32_t> participantParameterIds;  // of its first announcement, in order
  // Its endpoints, once each, in the order first announced.
  std::vector<ForeignEndpoint> endpoints;
  // The endpoints and the participant whose disposal (status info 3) it sent, in order.
  std::vector<pltest::Guid> disposedEndpoints;
  bool participantDisposed = false;
  bool disposalsCarryKeyHash = false;
  // The participant messages it sent: their key's GUID prefix and kind.
  struct Message {
    MIGRtpsGuidPrefix keyPrefix{};
    uint32_t kind = 0;
  };
  std::vector<Message> messages;
  std::vector<CapturedData> data;  // every DATA of the writers above, in order
};

inline MIGRtpsGuidPrefix prefixOfOctets(const unsigned char *p) {
  auto be = [&](int i) {
    return (static_cast<uint32_t>(p[i]) << 24) | (static_cast<uint32_t>(p[i + 1]) << 16) |
           (static_cast<uint32_t>(p[i + 2]) << 8) | p[i + 3];
  };
  return MIGRtpsGuidPrefix{be(0), be(4), be(8)};
}

// The DATA submessages of the writers named, from every datagram of the sender. A DATA is laid out
// as: extra flags (2), octets to inline QoS (2), reader id, writer id, writer sequence number,
// then (after the octets to inline QoS, counted from the octet after that field) the inline QoS
// when Q is set and the serialized data or key when D or K is.
inline std::vector<CapturedData> capturedData(const std::vector<std::vector<char>> &datagrams,
                                              const MIGRtpsGuidPrefix &sender, std::string *error) {
  std::vector<CapturedData> out;
  for (size_t i = 0; i < datagrams.size(); ++i) {
    const std::vector<unsigned char> d(datagrams[i].begin(), datagrams[i].end());
    korvane::test::WireHeader header{};
    std::string why;
    bool broken = false;
    const bool walked = korvane::test::walkRtpsDatagram(d, &header, &why, [&](const korvane::test::WireSubmessage &s) {
      if (s.id != 0x15 || broken) return;
      if (s.length < 20) {
        broken = true;
        why = "DATA shorter than its fixed part";
        return;
      }
      CapturedData c;
      c.datagram = i;
      c.writer = korvane::test::wireEntity(s, 8);
      c.sequenceNumber = korvane::test::wireSn(s, 12);
      const uint32_t payloadAt = 4 + korvane::test::wireU16(s, 2);
      if (payloadAt > s.length) {
        broken = true;
        why = "octets to inline QoS past the submessage";
        return;
      }
      uint32_t at = payloadAt;
      if ((s.flags & 0x02) != 0) {
        const pltest::Bytes rest(s.body + at, s.body + s.length);
        std::string plWhy;
        std::optional<pltest::List> qos = pltest::decode(rest, false, s.little, &plWhy);
        if (!qos) {
          broken = true;
          why = "inline QoS: " + plWhy;
          return;
        }
        // The payload follows the sentinel.
        uint32_t end = 0;
        for (;;) {
          const uint16_t id = pltest::get16(&rest[end], s.little);
          const uint16_t length = pltest::get16(&rest[end + 2], s.little);
          if (id == 0x0001) {
            end += 4;
            break;
          }
          // An extended parameter's own length follows its 32-bit id.
          end += 4 + length + ((id & 0x3FFF) == 0x3F01 ? pltest::get32(&rest[end + 8], s.little) : 0);
        }
        at += end;
        c.hasKeyHash = qos->first(kPidKeyHash) != nullptr;
        if (const pltest::Param *p = qos->first(kPidStatusInfo); p != nullptr && p->value.size() == 4) {
          // Status info is four octets whose flags sit in the last one.
          c.statusInfo = p->value[3];
        }
      }
      c.serializedKey = (s.flags & 0x08) != 0;
      if ((s.flags & 0x0C) != 0 && at <= s.length) c.payload.assign(s.body + at, s.body + s.length);
      out.push_back(std::move(c));
    });
    if (!walked || broken) {
      *error = "datagram " + std::to_string(i) + ": " + why;
      return {};
    }
    if (!MIGRtpsGuidPrefix_equals(prefixOfOctets(header.prefix), sender)) {
      // Another sender's: dropped again below.
      while (!out.empty() && out.back().datagram == i) out.pop_back();
    }
  }
  return out;
}

// The participant of the capture with the prefix, as its datagrams describe it; nullopt with the
// reason when a payload does not decode.
inline std::optional<ForeignParticipant> foreignParticipant(const std::vector<std::vector<char>> &datagrams,
                                                            const MIGRtpsGuidPrefix &prefix, std::string *error) {
  ForeignParticipant f;
  f.prefix = prefix;
  for (const std::vector<char> &d : datagrams) {
    if (d.size() >= 20 &&
        MIGRtpsGuidPrefix_equals(prefixOfOctets(reinterpret_cast<const unsigned char *>(&d[8])), prefix)) {
      f.headerVendor = static_cast<uint16_t>((static_cast<uint8_t>(d[6]) << 8) | static_cast<uint8_t>(d[7]));
      break;
    }
  }
  f.data = capturedData(datagrams, prefix, error);
  if (f.data.empty()) return std::nullopt;
  bool announced = false;
  for (const CapturedData &c : f.data) {
    if (c.writer != kParticipantAnnouncer && c.writer != kPublicationAnnouncer &&
        c.writer != kSubscriptionAnnouncer && c.writer != kParticipantMessageWriter) {
      continue;
    }
    if (c.writer == kParticipantMessageWriter) {
      // The key first: the sender's GUID prefix and the kind, big endian.
      if (c.payload.size() < 4 + 16) {
        *error = "a participant message without its key";
        return std::nullopt;
      }
      ForeignParticipant::Message m;
      m.keyPrefix = prefixOfOctets(&c.payload[4]);
      m.kind = pltest::get32(&c.payload[16], false);
      f.messages.push_back(m);
      continue;
    }
    std::string why;
    std::optional<pltest::List> list = pltest::decode(c.payload, true, false, &why);
    if (!list) {
      *error = "sequence number " + std::to_string(c.sequenceNumber) + " of writer " + std::to_string(c.writer) +
               ": " + why;
      return std::nullopt;
    }
    if ((c.statusInfo & 0x1) != 0) {
      if (c.hasKeyHash) f.disposalsCarryKeyHash = true;
      if (c.writer == kParticipantAnnouncer) {
        f.participantDisposed = true;
      } else if (std::optional<pltest::Guid> g = pltest::guidOf(list->first(0x005a), list->little)) {
        f.disposedEndpoints.push_back(*g);
      }
      continue;
    }
    if (c.writer == kParticipantAnnouncer) {
      const ParticipantFields p = participantFields(*list);
      f.vendor = p.vendor;
      f.lease = p.lease;
      f.endpointSet = p.endpoints;
      f.locators = p.locators;
      if (!announced) f.participantParameterIds = list->ids();
      announced = true;
      continue;
    }
    const EndpointFields e = endpointFields(*list);
    bool seen = false;
    for (const ForeignEndpoint &known : f.endpoints) seen = seen || known.guid == e.guid;
    if (!seen) f.endpoints.push_back({e.guid, c.writer == kPublicationAnnouncer, e.topic, e.type});
  }
  return f;
}

}  // namespace disctest
