// Test fixture of the generator: a generator over a real network sender whose transport captures
// every datagram (the capture's worker factory and worker serve the generator too), and helpers
// that split captured datagrams into submessages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/worker.h"
#include "rtps/generator.h"
#include "rtps/message_format.h"
#include "rtps/tests/rtps_log_capture.h"
#include "rtps/tests/sender_capture.h"

namespace korvane::test {

// The remote endpoints and the local ones the generator tests address.
inline const MIGRtpsGuid kReader = {{0x11111111u, 0x22222222u, 0x33333333u}, 0x000004C7u};
inline const MIGRtpsGuid kWriter = {{0x11111111u, 0x22222222u, 0x33333333u}, 0x000003C2u};
inline constexpr MIGRtpsObjectId kLocalWriter = 0x000003C2u;
inline constexpr MIGRtpsObjectId kLocalReader = 0x000004C7u;

struct Submessage {
  uint8_t id;
  uint8_t flags;
  std::vector<char> bytes;  // header included
};

// Splits a datagram after its 20-byte header; a length of 0 extends to the end (except INFO_TS).
inline std::vector<Submessage> splitMessage(const std::vector<char> &m) {
  std::vector<Submessage> out;
  size_t p = 20;
  while (p + 4 <= m.size()) {
    const uint8_t id = static_cast<uint8_t>(m[p]);
    const uint8_t flags = static_cast<uint8_t>(m[p + 1]);
    const uint8_t a = static_cast<uint8_t>(m[p + 2]), b = static_cast<uint8_t>(m[p + 3]);
    size_t len = (flags & 1) ? (a | (b << 8)) : ((a << 8) | b);
    if (len == 0 && id != MIG_RTPS_INFO_TS && id != MIG_RTPS_PAD) {
      len = m.size() - p - 4;
    }
    const size_t end = std::min(m.size(), p + 4 + len);
    out.push_back({id, flags, std::vector<char>(m.begin() + static_cast<long>(p), m.begin() + static_cast<long>(end))});
    p = end;
  }
  return out;
}

// One field of an expected layout: raw bytes, or a number in the submessage's order ('h', 'w') or
// big-endian ('H', 'W'); 'f' is the flags byte, whose bit 0 becomes E.
struct F {
  char t;
  uint32_t v;
};

inline std::string layout(const std::vector<F> &fields, bool little) {
  std::vector<char> b;
  auto push = [&](uint32_t v, int n, bool le) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * (le ? i : n - 1 - i))));
  };
  for (const F &f : fields) {
    switch (f.t) {
      case 'b': push(f.v, 1, true); break;
      case 'f': push((f.v & ~1u) | (little ? 1u : 0u), 1, true); break;
      case 'h': push(f.v, 2, little); break;
      case 'H': push(f.v, 2, false); break;
      case 'w': push(f.v, 4, little); break;
      case 'W': push(f.v, 4, false); break;
    }
  }
  return hexOf(b.data(), b.size());
}

inline CapturedMessage only(const std::vector<CapturedMessage> &m) {
  EXPECT_EQ(1u, m.size());
  return m.empty() ? CapturedMessage{} : m[0];
}

inline std::string hexOfBytes(const std::vector<char> &v) { return hexOf(v.data(), v.size()); }

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override { create(nullptr); }
  void TearDown() override { destroy(); }

  void create(const MIGGeneratorProperty *p) {
    ASSERT_TRUE(capture.ok()) << "the capturing sender could not be made";
    factory = capture.factory();
    worker = capture.worker();
    generator = MIGGenerator_new(0x01020304u, 0x05060708u, 0x090A0B0Cu, capture.sender(), p, clock, factory);
    ASSERT_NE(nullptr, generator);
  }
  void destroy() {
    if (generator != nullptr) MIGGenerator_delete(generator, worker);
    generator = nullptr;
  }
  void recreate(const MIGGeneratorProperty &p) {
    destroy();
    create(&p);
  }
  bool begin(int endianness = MIG_GENERATOR_ENDIAN_UNKNOWN, MIGGeneratorSecureReceivers *sr = nullptr) {
    return MIGGenerator_beginMessage(generator, endianness, nullptr, capture.destination(), 1, 3, sr, worker) == 1;
  }
  std::vector<CapturedMessage> sent() const { return capture.messages(); }
  // A heartbeat to the reader from the local writer that announces sample 1 alone (kind 1, no
  // virtual sequence numbers).
  int heartbeat(int32_t count = 1, const MIGRtpsGuid *reader = &kReader) {
    const REDASequenceNumber s1 = {0, 1};
    return MIGGenerator_addHeartbeat(generator, 0, reader, kLocalWriter, &s1, &s1, nullptr, nullptr, count, 1, worker);
  }

  SenderCapture capture;
  QEXClock *clock = nullptr;
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  MIGGenerator *generator = nullptr;
};

// The header the fixture's generator writes.
inline std::string rtpsHeaderHex(char last = 'S') {
  return std::string("52 54 50 ") + (last == 'S' ? "53" : "58") + " 02 01 0f 01 01 02 03 04 05 06 07 08 09 0a 0b 0c";
}

}  // namespace korvane::test
