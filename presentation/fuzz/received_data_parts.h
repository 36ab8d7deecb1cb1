// For the fuzz targets over a reader store: an input's body cut into the three parts of a
// received DATA (inline QoS, batch sample information, serialized payload) by the lengths its
// head gives, each part a copy of its own, so that a read past one part is caught rather than
// landing in the next. A length past what is left takes what is left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace presfuzz {

struct ReceivedDataParts {
  std::vector<char> qos;
  std::vector<char> info;
  std::vector<char> payload;
};

inline ReceivedDataParts cutReceivedData(const uint8_t *body, size_t size, size_t qosLength, size_t infoLength) {
  ReceivedDataParts parts;
  qosLength = std::min(qosLength, size);
  infoLength = std::min(infoLength, size - qosLength);
  parts.qos.assign(body, body + qosLength);
  parts.info.assign(body + qosLength, body + qosLength + infoLength);
  parts.payload.assign(body + qosLength + infoLength, body + size);
  return parts;
}

}  // namespace presfuzz
