// Test fixture of the generator: a worker factory, a worker, a generator over the capturing
// sender double, and helpers that split captured datagrams into submessages.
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

inline std::string hexOfBytes(const std::vector<char> &v) { return hexOf(v.data(), v.size()); }

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override { create(nullptr); }
  void TearDown() override { destroy(); }

  void create(const MIGGeneratorProperty *p) {
    factory = REDAWorkerFactory_new(16);
    ASSERT_NE(nullptr, factory);
    worker = REDAWorkerFactory_createWorker(factory, "generator test");
    ASSERT_NE(nullptr, worker);
    generator = MIGGenerator_new(0x01020304u, 0x05060708u, 0x090A0B0Cu, SenderCapture::sender(), p, clock, factory);
    ASSERT_NE(nullptr, generator);
  }
  void destroy() {
    if (generator != nullptr) MIGGenerator_delete(generator, worker);
    if (worker != nullptr) REDAWorkerFactory_destroyWorker(factory, worker);
    if (factory != nullptr) REDAWorkerFactory_delete(factory);
    generator = nullptr;
    worker = nullptr;
    factory = nullptr;
  }
  void recreate(const MIGGeneratorProperty &p) {
    destroy();
    create(&p);
  }
  bool begin(int endianness = MIG_GENERATOR_ENDIAN_UNKNOWN, MIGGeneratorSecureReceivers *sr = nullptr) {
    static const REDAWeakReference destination = {};
    return MIGGenerator_beginMessage(generator, endianness, nullptr, &destination, 1, 3, sr, worker) == 1;
  }
  std::vector<CapturedMessage> sent() const { return capture.messages(); }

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
