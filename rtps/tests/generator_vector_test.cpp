// The generator rebuilds, from the same field values, submessages captured from another RTPS
// implementation's traffic, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "rtps/generator.h"
#include "rtps/tests/generator_fixture.h"

using namespace korvane::test;

namespace {

uint32_t word(const std::vector<char> &b, size_t at, bool little) {
  const auto *u = reinterpret_cast<const unsigned char *>(b.data() + at);
  return little ? (u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24))
                : ((static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3]);
}

REDASequenceNumber snAt(const std::vector<char> &b, size_t at, bool little) {
  return {static_cast<int32_t>(word(b, at, little)), word(b, at + 4, little)};
}

// The first captured submessage with the id that the predicate accepts.
bool findSubmessage(const std::vector<std::vector<char>> &all, uint8_t id, Submessage *found,
                    bool (*accept)(const Submessage &) = nullptr) {
  for (const std::vector<char> &d : all) {
    for (const Submessage &s : splitMessage(d)) {
      if (s.id == id && (accept == nullptr || accept(s))) {
        *found = s;
        return true;
      }
    }
  }
  return false;
}

// The submessage the generator wrote with the given id.
Submessage generated(const std::vector<CapturedMessage> &sent, uint8_t id) {
  for (const CapturedMessage &m : sent)
    for (const Submessage &s : splitMessage(m.bytes))
      if (s.id == id) return s;
  return {};
}

const MIGRtpsGuid kRemote = {{1, 2, 3}, 0};

}  // namespace

class GeneratorVectorTest : public GeneratorTest {
 protected:
  std::vector<std::vector<char>> all = capturedDatagrams();
};

TEST_F(GeneratorVectorTest, RebuildsACapturedHeartbeat) {
  ASSERT_EQ(90u, all.size());
  Submessage hb;
  ASSERT_TRUE(findSubmessage(all, MIG_RTPS_HEARTBEAT, &hb));
  const std::vector<char> &b = hb.bytes;
  ASSERT_EQ(32u, b.size());
  const bool little = hb.flags & 1;
  const REDASequenceNumber first = snAt(b, 12, little), last = snAt(b, 20, little);
  const MIGRtpsGuid reader = {kRemote.prefix, word(b, 4, false)};
  ASSERT_TRUE(begin(little ? MIG_GENERATOR_ENDIAN_LITTLE : MIG_GENERATOR_ENDIAN_BIG));
  ASSERT_EQ(1, MIGGenerator_addHeartbeat(generator, hb.flags & ~1, &reader, word(b, 8, false), &first, &last, nullptr,
                                         nullptr, static_cast<int32_t>(word(b, 28, little)), 1, worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(hexOfBytes(b), hexOfBytes(generated(sent(), MIG_RTPS_HEARTBEAT).bytes));
}

TEST_F(GeneratorVectorTest, RebuildsACapturedAckNack) {
  Submessage ack;
  ASSERT_TRUE(findSubmessage(all, MIG_RTPS_ACK, &ack, [](const Submessage &s) { return s.bytes.size() > 28; }))
      << "an ACKNACK with at least one bitmap word";
  const std::vector<char> &b = ack.bytes;
  const bool little = ack.flags & 1;
  MIGRtpsBitmap state;
  const char *p = b.data() + 12;
  ASSERT_EQ(1, MIGRtpsBitmap_deserialize(&state, &p, little ? 0 : 1));
  const int32_t count = static_cast<int32_t>(word(b, static_cast<size_t>(p - b.data()), little));
  const MIGRtpsGuid writer = {kRemote.prefix, word(b, 8, false)};
  ASSERT_TRUE(begin(little ? MIG_GENERATOR_ENDIAN_LITTLE : MIG_GENERATOR_ENDIAN_BIG));
  ASSERT_EQ(1, MIGGenerator_addAck(generator, nullptr, ack.flags & ~1, word(b, 4, false), &writer, &state, count, 1,
                                   worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(hexOfBytes(b), hexOfBytes(generated(sent(), MIG_RTPS_ACK).bytes));
}

TEST_F(GeneratorVectorTest, RebuildsACapturedData) {
  // A DATA with a payload of whole words (the capture's DATA carry no inline QoS; when one does,
  // its parameter list goes into the inline-QoS buffer).
  auto qosLengthOf = [](const Submessage &s) -> long {
    if ((s.flags & 0x02) == 0) return 0;
    const char *p = s.bytes.data() + 24;
    if (!MIGRtps_skipParameterList(&p, (s.flags & 1) ? 0 : 1, static_cast<uint32_t>(s.bytes.size() - 24))) return -1;
    return p - s.bytes.data() - 24;
  };
  static long (*qosOf)(const Submessage &) = nullptr;
  qosOf = +qosLengthOf;
  Submessage data;
  ASSERT_TRUE(findSubmessage(all, MIG_RTPS_DATA, &data, [](const Submessage &s) {
    if ((s.flags & 0x04) == 0 || s.bytes.size() < 28) return false;
    const long qos = qosOf(s);
    return qos >= 0 && qos % 4 == 0 && (s.bytes.size() - 24 - static_cast<size_t>(qos)) % 4 == 0;
  }));
  std::vector<char> &b = data.bytes;
  const bool little = data.flags & 1;
  const size_t qosLength = static_cast<size_t>(qosLengthOf(data));
  std::vector<char> qos(b.begin() + 24, b.begin() + 24 + static_cast<long>(qosLength));
  std::vector<char> payload(b.begin() + 24 + static_cast<long>(qosLength), b.end());
  MIGGeneratorSerializedData rep = {0, {static_cast<int32_t>(payload.size()), payload.data()}};
  const REDABuffer q = {static_cast<int32_t>(qos.size()), qos.empty() ? nullptr : qos.data()};
  const REDASequenceNumber sn = snAt(b, 16, little);
  MIGGeneratorSample s{};
  ASSERT_EQ(1, MIGGeneratorSample_set(&s, &sn, nullptr, nullptr, 0, nullptr, nullptr, nullptr, data.flags,
                                      static_cast<uint16_t>(word(b, 4, false) >> 16), nullptr, nullptr, &q, nullptr,
                                      nullptr, nullptr, &rep));
  const MIGRtpsGuid reader = {kRemote.prefix, word(b, 8, false)};
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &reader, word(b, 12, false), &s, 0, worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(hexOfBytes(b), hexOfBytes(generated(sent(), MIG_RTPS_DATA).bytes));
}

TEST_F(GeneratorVectorTest, RebuildsACapturedDataFragWithAShortLastFragment) {
  // The last DATA_FRAG of a sample: whole fragments, then the sample's shorter last one.
  Submessage frag;
  ASSERT_TRUE(findSubmessage(all, MIG_RTPS_DATA_FRAG, &frag, [](const Submessage &s) {
    if ((s.flags & 0x02) != 0 || s.bytes.size() < 36) return false;
    const bool little = s.flags & 1;
    const uint64_t first = word(s.bytes, 24, little), count = word(s.bytes, 28, little) & 0xFFFF;
    const uint64_t sizes = word(s.bytes, 28, little) >> 16, sample = word(s.bytes, 32, little);
    return (first - 1 + count) * sizes > sample;
  }));
  const std::vector<char> &b = frag.bytes;
  const bool little = frag.flags & 1;
  const uint32_t first = word(b, 24, little);
  const int32_t count = static_cast<int32_t>(word(b, 28, little) & 0xFFFF);
  const int32_t fragmentSize = static_cast<int32_t>(word(b, 28, little) >> 16);
  const uint32_t sampleSize = word(b, 32, little);
  ASSERT_EQ(1344, fragmentSize);
  ASSERT_EQ(30004u, sampleSize);
  // The sample's representation with the captured fragments in their place.
  std::vector<char> sample(sampleSize, 0);
  const size_t at = static_cast<size_t>(first - 1) * static_cast<size_t>(fragmentSize);
  ASSERT_EQ(sampleSize - at, b.size() - 36);
  std::copy(b.begin() + 36, b.end(), sample.begin() + static_cast<long>(at));
  MIGGeneratorSerializedData rep = {0, {static_cast<int32_t>(sample.size()), sample.data()}};
  const REDASequenceNumber sn = snAt(b, 16, little);
  MIGGeneratorSample s{};
  ASSERT_EQ(1, MIGGeneratorSample_set(&s, &sn, nullptr, nullptr, 0, nullptr, nullptr, nullptr, frag.flags,
                                      static_cast<uint16_t>(word(b, 4, false) >> 16), nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, &rep));
  const MIGRtpsGuid reader = {kRemote.prefix, word(b, 8, false)};
  int32_t placed = 0;
  ASSERT_TRUE(begin(little ? MIG_GENERATOR_ENDIAN_LITTLE : MIG_GENERATOR_ENDIAN_BIG));
  ASSERT_EQ(1, MIGGenerator_addDataFrag_new(generator, nullptr, &reader, word(b, 12, false), &s, count, first,
                                            fragmentSize, &placed, 0, 0, worker));
  EXPECT_EQ(count, placed);
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(hexOfBytes(b), hexOfBytes(generated(sent(), MIG_RTPS_DATA_FRAG).bytes));
}

TEST_F(GeneratorVectorTest, RebuildsACapturedHeartbeatFrag) {
  Submessage hb;
  ASSERT_TRUE(findSubmessage(all, MIG_RTPS_HEARTBEAT_FRAG, &hb));
  const std::vector<char> &b = hb.bytes;
  ASSERT_EQ(28u, b.size());
  const bool little = hb.flags & 1;
  const REDASequenceNumber sn = snAt(b, 12, little);
  const MIGRtpsGuid reader = {kRemote.prefix, word(b, 4, false)};
  ASSERT_TRUE(begin(little ? MIG_GENERATOR_ENDIAN_LITTLE : MIG_GENERATOR_ENDIAN_BIG));
  ASSERT_EQ(1, MIGGenerator_addHeartbeatFrag(generator, hb.flags & ~1, &reader, word(b, 8, false), &sn,
                                             word(b, 20, little), static_cast<int32_t>(word(b, 24, little)), worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(hexOfBytes(b), hexOfBytes(generated(sent(), MIG_RTPS_HEARTBEAT_FRAG).bytes));
}
