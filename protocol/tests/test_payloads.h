// Payloads of the protocol tests in the forms a receiver expects of them: a user sample begins
// with an encapsulation header (CDR, little-endian), and what a participant announcer sends is
// participant data, a parameter list naming the participant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtps/guid.h"
#include "rtps/message_format.h"

namespace korvane::test {

// The CDR little-endian encapsulation header.
inline constexpr char kCdrLeHeader[4] = {0x00, 0x01, 0x00, 0x00};

// Puts the encapsulation header over the first four octets of a payload of at least four.
inline void putCdrHeader(std::vector<char> &payload) {
  for (size_t i = 0; i < 4 && i < payload.size(); ++i) payload[i] = kCdrLeHeader[i];
}

// size octets (four at least): the encapsulation header, then fill(i) for each later octet i.
template <typename Fill>
std::vector<char> cdrPayload(size_t size, Fill fill) {
  std::vector<char> p(kCdrLeHeader, kCdrLeHeader + 4);
  while (p.size() < size) p.push_back(static_cast<char>(fill(p.size())));
  return p;
}
inline std::vector<char> cdrPayload(size_t size, char fill) {
  return cdrPayload(size, [fill](size_t) { return fill; });
}

// The participant data of an announcement from the participant of the prefix: parameter-list CDR
// (little-endian) with the protocol version, the vendor id and the participant's GUID.
inline std::vector<char> participantAnnouncement(const MIGRtpsGuidPrefix &prefix) {
  std::vector<char> p = {0x00, 0x03, 0x00, 0x00};
  auto parameter = [&](uint16_t pid, const std::vector<char> &value) {
    p.push_back(static_cast<char>(pid & 0xFF));
    p.push_back(static_cast<char>(pid >> 8));
    p.push_back(static_cast<char>(value.size() & 0xFF));
    p.push_back(static_cast<char>(value.size() >> 8));
    p.insert(p.end(), value.begin(), value.end());
  };
  parameter(0x0015, {MIG_RTPS_PROTOCOL_VERSION_MAJOR, MIG_RTPS_PROTOCOL_VERSION_MINOR, 0, 0});  // protocol version
  parameter(0x0016, {MIG_RTPS_VENDOR_ID_MAJOR, MIG_RTPS_VENDOR_ID_MINOR, 0, 0});  // vendor id
  std::vector<char> guid;
  for (uint32_t word : {prefix.hostId, prefix.appId, prefix.instanceId, 0x000001C1u}) {
    for (int shift = 24; shift >= 0; shift -= 8) guid.push_back(static_cast<char>(word >> shift));
  }
  parameter(0x0050, guid);  // participant GUID
  parameter(0x0001, {});    // sentinel
  return p;
}

}  // namespace korvane::test
