#include "rtps/generator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "containers/crc32.h"
#include "netio/sender.h"
#include "platform/clock.h"
#include "rtps/generator_internal.h"
#include "rtps/interpreter.h"
#include "rtps/tests/generator_fixture.h"

using namespace korvane::test;

namespace {


std::vector<F> infoDst(bool) { return {{'b', 0x0e}, {'f', 0}, {'h', 12}, {'W', 0x11111111}, {'W', 0x22222222}, {'W', 0x33333333}}; }

struct FakeClock {
  QEXClock base{};
  std::atomic<int32_t> sec{100};
  static bool getTime(QEXClock *c, QEXNtpTime *t) {
    auto *self = reinterpret_cast<FakeClock *>(c);
    t->sec = self->sec.load();
    t->frac = 0;
    return true;
  }
  FakeClock() { base.getTime = &getTime; }
};

// A reliability submessage's layout: its header fields, the local reader's and writer's ids, the
// rest.
std::vector<F> withIds(std::vector<F> head, const std::vector<F> &tail) {
  const std::vector<F> ids = {{'W', kLocalReader}, {'W', kLocalWriter}};
  head.insert(head.end(), ids.begin(), ids.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// One submessage a table case adds, and the layout it must have.
struct LayoutCase {
  const char *what;
  std::function<int()> add;
  std::vector<F> expected;
};

}  // namespace

// Every reliability submessage, byte for byte, in both byte orders.
TEST_F(GeneratorTest, ReliabilitySubmessageLayouts) {
  MIGRtpsBitmap gapList;
  const REDASequenceNumber five = {0, 5};
  MIGRtpsBitmap_reset(&gapList, &five, 40);
  gapList.bits[0] = 0x80000001u;
  gapList.bits[1] = 0x40000000u;
  MIGRtpsBitmap empty;
  const REDASequenceNumber four = {0, 4};
  MIGRtpsBitmap_reset(&empty, &four, 0);
  MIGRtpsBitmap oneWord;
  MIGRtpsBitmap_reset(&oneWord, &four, 3);
  oneWord.bits[0] = 0xA0000000u;
  MIGRtpsBitmap frags;
  const REDASequenceNumber two = {0, 2};
  MIGRtpsBitmap_reset(&frags, &two, 3);
  frags.bits[0] = 0xA0000000u;
  const REDASequenceNumber s1 = {0, 1}, s5 = {0, 5}, s2 = {0, 2}, s9 = {0, 9}, s3 = {0, 3}, s8 = {1, 8};
  const LayoutCase cases[] = {
      {"HEARTBEAT", [&] { return MIGGenerator_addHeartbeat(generator, 0x02, &kReader, kLocalWriter, &s1, &s5, nullptr, nullptr, 7, 1, worker); },
       withIds({{'b', 0x07}, {'f', 0x02}, {'h', 28}}, {{'w', 0}, {'w', 1}, {'w', 0}, {'w', 5}, {'w', 7}})},
      {"HEARTBEAT_BATCH", [&] { return MIGGenerator_addHeartbeat(generator, 0x06, &kReader, kLocalWriter, &s1, &s5, &s2, &s9, 8, 2, worker); },
       withIds({{'b', 0x19}, {'f', 0x06}, {'h', 44}}, {{'w', 0}, {'w', 1}, {'w', 0}, {'w', 5}, {'w', 0}, {'w', 2}, {'w', 0}, {'w', 9}, {'w', 8}})},
      {"HEARTBEAT_SESSION", [&] { return MIGGenerator_addHeartbeat(generator, 0, &kReader, kLocalWriter, &s1, &s5, &s2, &s9, 9, 3, worker); },
       withIds({{'b', 0x1b}, {'f', 0}, {'h', 44}}, {{'w', 0}, {'w', 1}, {'w', 0}, {'w', 5}, {'w', 0}, {'w', 2}, {'w', 0}, {'w', 9}, {'w', 9}})},
      {"HEARTBEAT_FRAG", [&] { return MIGGenerator_addHeartbeatFrag(generator, 0, &kReader, kLocalWriter, &s3, 9, 2, worker); },
       withIds({{'b', 0x13}, {'f', 0}, {'h', 24}}, {{'w', 0}, {'w', 3}, {'w', 9}, {'w', 2}})},
      {"GAP with two bitmap words", [&] { int32_t sz = 0; int r = MIGGenerator_addGap(generator, &sz, 0, &kReader, kLocalWriter, &s3, &gapList, worker); EXPECT_EQ(40, sz); return r; },
       withIds({{'b', 0x08}, {'f', 0}, {'h', 36}}, {{'w', 0}, {'w', 3}, {'w', 0}, {'w', 5}, {'w', 40}, {'w', 0x80000001u}, {'w', 0x40000000u}})},
      {"ACK with an empty bitmap", [&] { int32_t sz = 0; int r = MIGGenerator_addAck(generator, &sz, 0x02, kLocalReader, &kWriter, &empty, 3, 1, worker); EXPECT_EQ(28, sz); return r; },
       withIds({{'b', 0x06}, {'f', 0x02}, {'h', 24}}, {{'w', 0}, {'w', 4}, {'w', 0}, {'w', 3}})},
      {"ACK_BATCH", [&] { return MIGGenerator_addAck(generator, nullptr, 0, kLocalReader, &kWriter, &oneWord, 4, 2, worker); },
       withIds({{'b', 0x17}, {'f', 0}, {'h', 28}}, {{'w', 0}, {'w', 4}, {'w', 3}, {'w', 0xA0000000u}, {'w', 4}})},
      {"ACK_SESSION", [&] { return MIGGenerator_addAck(generator, nullptr, 0, kLocalReader, &kWriter, &oneWord, 5, 3, worker); },
       withIds({{'b', 0x1a}, {'f', 0}, {'h', 28}}, {{'w', 0}, {'w', 4}, {'w', 3}, {'w', 0xA0000000u}, {'w', 5}})},
      {"NACK_FRAG", [&] { return MIGGenerator_addNackFrag(generator, 0, kLocalReader, &kWriter, &s8, &frags, 4, worker); },
       withIds({{'b', 0x12}, {'f', 0}, {'h', 32}}, {{'w', 1}, {'w', 8}, {'w', 2}, {'w', 3}, {'w', 0xA0000000u}, {'w', 4}})},
  };
  for (int endianness : {MIG_GENERATOR_ENDIAN_UNKNOWN, MIG_GENERATOR_ENDIAN_LITTLE, MIG_GENERATOR_ENDIAN_BIG}) {
    const bool little = endianness != MIG_GENERATOR_ENDIAN_BIG;
    for (const LayoutCase &c : cases) {
      capture.clear();
      ASSERT_TRUE(begin(endianness));
      ASSERT_EQ(1, c.add()) << c.what;
      ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
      const CapturedMessage &m = only(sent());
      EXPECT_EQ(rtpsHeaderHex(), hexOf(m.bytes.data(), 20)) << c.what;
      const std::vector<Submessage> subs = splitMessage(m.bytes);
      ASSERT_EQ(2u, subs.size()) << c.what;
      EXPECT_EQ(layout(infoDst(little), little), hexOfBytes(subs[0].bytes)) << c.what;
      EXPECT_EQ(layout(c.expected, little), hexOfBytes(subs[1].bytes)) << c.what << (little ? " LE" : " BE");
      EXPECT_EQ(3, m.transportPriority);
    }
  }
}

// A set goes out with only the bits its count covers: the record may hold others past the count
// (an inverted set has its whole last word flipped), and a receiver must see them as zero.
TEST_F(GeneratorTest, SetsCarryNoBitPastTheirCount) {
  const REDASequenceNumber s4 = {0, 4}, s3 = {0, 3}, s8 = {1, 8}, s2 = {0, 2};
  MIGRtpsBitmap ack;  // 3 bits, 4 and 6 received: 5 asked for
  MIGRtpsBitmap_reset(&ack, &s4, 3);
  ack.bits[0] = 0xA0000000u;
  MIGRtpsBitmap_invert(&ack);
  MIGRtpsBitmap frags;  // 35 fragments, none received
  MIGRtpsBitmap_reset(&frags, &s2, 35);
  MIGRtpsBitmap_invert(&frags);
  MIGRtpsBitmap gapList;  // 40 bits with stray bits in both words and in an unused one
  MIGRtpsBitmap_reset(&gapList, &s4, 40);
  gapList.bits[0] = 0x80000001u;
  gapList.bits[1] = 0xFFFFFFFFu;
  gapList.bits[2] = 0xFFFFFFFFu;
  const LayoutCase cases[] = {
      {"ACKNACK of an inverted set",
       [&] { return MIGGenerator_addAck(generator, nullptr, 0, kLocalReader, &kWriter, &ack, 3, 1, worker); },
       withIds({{'b', 0x06}, {'f', 0}, {'h', 28}}, {{'w', 0}, {'w', 4}, {'w', 3}, {'w', 0x40000000u}, {'w', 3}})},
      {"NACK_FRAG of an inverted set",
       [&] { return MIGGenerator_addNackFrag(generator, 0, kLocalReader, &kWriter, &s8, &frags, 4, worker); },
       withIds({{'b', 0x12}, {'f', 0}, {'h', 36}},
            {{'w', 1}, {'w', 8}, {'w', 2}, {'w', 35}, {'w', 0xFFFFFFFFu}, {'w', 0xE0000000u}, {'w', 4}})},
      {"GAP with stray bits",
       [&] { return MIGGenerator_addGap(generator, nullptr, 0, &kReader, kLocalWriter, &s3, &gapList, worker); },
       withIds({{'b', 0x08}, {'f', 0}, {'h', 36}},
            {{'w', 0}, {'w', 3}, {'w', 0}, {'w', 4}, {'w', 40}, {'w', 0x80000001u}, {'w', 0xFF000000u}})},
  };
  for (int endianness : {MIG_GENERATOR_ENDIAN_LITTLE, MIG_GENERATOR_ENDIAN_BIG}) {
    const bool little = endianness == MIG_GENERATOR_ENDIAN_LITTLE;
    for (const LayoutCase &c : cases) {
      capture.clear();
      ASSERT_TRUE(begin(endianness));
      ASSERT_EQ(1, c.add()) << c.what;
      ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
      const std::vector<Submessage> subs = splitMessage(only(sent()).bytes);
      ASSERT_EQ(2u, subs.size()) << c.what;
      EXPECT_EQ(layout(c.expected, little), hexOfBytes(subs[1].bytes)) << c.what << (little ? " LE" : " BE");
    }
  }
  EXPECT_EQ(0x5FFFFFFFu, ack.bits[0]) << "the record itself is left as it was";
}

// Numbers count from 1, and a heartbeat's last is at least first - 1: a heartbeat or a GAP that
// breaks either rule is dropped by every receiver, so the generator never writes one.
TEST_F(GeneratorTest, HeartbeatsAndGapsOutsideTheNumberingAreRefused) {
  const auto sn = [](int64_t v) { return REDASequenceNumber_fromInt64(v); };
  struct HeartbeatCase {
    int64_t first, last;
    bool accepted;
  } heartbeats[] = {
      {1, 0, true},      // nothing written yet
      {1, 1, true},      // one sample
      {15, 14, true},    // everything below 15 is gone, nothing is available
      {15, 20, true},
      {15, 13, false},   // last below first - 1
      {15, 0, false},
      {0, 5, false},     // first below 1
      {0, -1, false},
      {-1, 3, false},
      {0x100000000ll, 0xFFFFFFFFll, true},  // the range across the low word's end
      {0x100000000ll, 0xFFFFFFFEll, false},
  };
  for (const HeartbeatCase &c : heartbeats) {
    for (int kind = 1; kind <= 3; ++kind) {
      SCOPED_TRACE(testing::Message() << "HEARTBEAT kind " << kind << " " << c.first << ".." << c.last);
      RtpsLogCapture log;
      capture.clear();
      ASSERT_TRUE(begin());
      const REDASequenceNumber first = sn(c.first), last = sn(c.last);
      EXPECT_EQ(c.accepted ? 1 : 0, MIGGenerator_addHeartbeat(generator, 0, &kReader, kLocalWriter, &first, &last,
                                                              &first, &last, 7, kind, worker));
      EXPECT_EQ(c.accepted ? 0 : 1, log.count("!precondition"));
      ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
      const std::vector<CapturedMessage> m = sent();
      EXPECT_EQ(c.accepted ? 1u : 0u, m.size()) << "a refused heartbeat leaves nothing to send";
    }
  }
  struct GapCase {
    int64_t start, listBase;
    bool accepted;
  } gaps[] = {
      {1, 2, true},
      {1, 1, true},
      {0, 1, false},   // gapStart below 1
      {-3, 1, false},
      {1, 0, false},   // the list's base below 1
  };
  for (const GapCase &c : gaps) {
    SCOPED_TRACE(testing::Message() << "GAP from " << c.start << ", list at " << c.listBase);
    RtpsLogCapture log;
    capture.clear();
    ASSERT_TRUE(begin());
    const REDASequenceNumber start = sn(c.start), base = sn(c.listBase);
    MIGRtpsBitmap list;
    MIGRtpsBitmap_reset(&list, &base, 0);
    EXPECT_EQ(c.accepted ? 1 : 0,
              MIGGenerator_addGap(generator, nullptr, 0, &kReader, kLocalWriter, &start, &list, worker));
    EXPECT_EQ(c.accepted ? 0 : 1, log.count("!precondition"));
    ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
    EXPECT_EQ(c.accepted ? 1u : 0u, sent().size());
  }
}

TEST_F(GeneratorTest, ReliabilityArgumentsAreChecked) {
  RtpsLogCapture log;
  const REDASequenceNumber s1 = {0, 1};
  MIGRtpsBitmap bad;
  MIGRtpsBitmap_reset(&bad, &s1, 0);
  ASSERT_TRUE(begin());
  EXPECT_EQ(1, heartbeat()) << "kind 1 needs no virtual sequence numbers";
  EXPECT_EQ(0, MIGGenerator_addHeartbeat(generator, 0, &kReader, kLocalWriter, &s1, &s1, nullptr, nullptr, 1, 2, worker));
  EXPECT_EQ(0, MIGGenerator_addAck(generator, nullptr, 0, kLocalReader, &kWriter, &bad, 1, 4, worker));
  bad.bitCount = -1;
  EXPECT_EQ(0, MIGGenerator_addAck(generator, nullptr, 0, kLocalReader, &kWriter, &bad, 1, 1, worker));
  EXPECT_EQ(0, MIGGenerator_addNackFrag(generator, 0, kLocalReader, &kWriter, &s1, &bad, 1, worker));
  bad.bitCount = 257;
  EXPECT_EQ(0, MIGGenerator_addGap(generator, nullptr, 0, &kReader, kLocalWriter, &s1, &bad, worker));
  EXPECT_GE(log.count("!precondition"), 5);
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  const std::vector<Submessage> subs = splitMessage(only(sent()).bytes);
  ASSERT_EQ(2u, subs.size()) << "only the accepted heartbeat and its INFO_DST were written";
  EXPECT_EQ(MIG_RTPS_HEARTBEAT, subs[1].id);
}

namespace {

struct SampleBuffers {
  std::vector<char> payload;
  std::vector<char> qos;
  MIGGeneratorSerializedData data[2] = {};
  MIGGeneratorSample sample{};
  SampleBuffers(size_t payloadLength, size_t qosLength, uint8_t flags, const QEXNtpTime *ts,
                REDASequenceNumber sn = {0, 42}) {
    payload.resize(payloadLength);
    for (size_t i = 0; i < payloadLength; ++i) payload[i] = static_cast<char>(i + 1);
    qos.resize(qosLength);
    for (size_t i = 0; i < qosLength; ++i) qos[i] = static_cast<char>(0xA0 + i);
    data[1].buffer = {static_cast<int32_t>(payloadLength), payload.data()};
    const REDABuffer q = {static_cast<int32_t>(qosLength), qos.data()};
    EXPECT_EQ(1, MIGGeneratorSample_set(&sample, &sn, nullptr, nullptr, 0, nullptr, ts, nullptr, flags, 0x1234, nullptr,
                                        nullptr, qosLength ? &q : nullptr, nullptr, nullptr, nullptr, data));
  }
};

std::string bytesHex(const std::vector<char> &v, size_t from, size_t n) { return hexOf(v.data() + from, n); }

}  // namespace

// DATA with every flag combination and sample byte orders that differ from the message's.
TEST_F(GeneratorTest, DataSubmessageLayouts) {
  const QEXNtpTime ts = {5, 0x80000000u};
  struct Case {
    const char *what;
    int messageEndian;
    uint8_t flags;
    size_t qos, payload;
    uint8_t sentFlags;  // Q only with inline QoS, D or K only with a payload
  } cases[] = {
      {"D, little-endian sample in a little-endian message", 1, 0x05, 0, 8, 0x05},
      {"Q and D, big-endian sample in a little-endian message", 1, 0x06, 8, 12, 0x06},
      {"Q only: no payload entry", 0, 0x03, 4, 8, 0x03},
      {"K: the payload is the key", 0, 0x08, 0, 16, 0x08},
      {"Q and K little-endian in a big-endian message", 0, 0x0B, 12, 4, 0x0B},
      {"Q without inline QoS goes without Q", 0, 0x07, 0, 8, 0x05},
      {"D with an empty payload goes without D", 1, 0x07, 4, 0, 0x03},
      {"K with an empty payload and no inline QoS: no flag but E", 0, 0x0B, 0, 0, 0x01},
  };
  for (const Case &c : cases) {
    capture.clear();
    SampleBuffers b(c.payload, c.qos, c.flags, &ts);
    ASSERT_TRUE(begin(c.messageEndian));
    int32_t size = -1;
    ASSERT_EQ(1, MIGGenerator_addData(generator, &size, &kReader, kLocalWriter, &b.sample, 1, worker)) << c.what;
    ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
    const CapturedMessage &m = only(sent());
    const std::vector<Submessage> subs = splitMessage(m.bytes);
    ASSERT_EQ(3u, subs.size()) << c.what;
    const bool msgLittle = c.messageEndian != 0;
    EXPECT_EQ(layout({{'b', 0x09}, {'f', 0}, {'h', 8}, {'w', 5}, {'w', 0x80000000u}}, msgLittle), hexOfBytes(subs[0].bytes))
        << c.what << ": INFO_TS keeps the message's order";
    EXPECT_EQ(layout(infoDst(msgLittle), msgLittle), hexOfBytes(subs[1].bytes)) << c.what;
    const bool little = (c.flags & 1) != 0;
    const bool withQos = (c.sentFlags & 0x02) != 0;
    const bool withPayload = (c.sentFlags & 0x0C) != 0;
    const size_t expectSize = 24 + (withQos ? c.qos : 0) + (withPayload ? c.payload : 0);
    EXPECT_EQ(static_cast<int32_t>(expectSize), size) << c.what;
    const std::vector<char> &d = subs[2].bytes;
    ASSERT_EQ(expectSize, d.size()) << c.what;
    EXPECT_EQ(layout({{'b', 0x15}, {'b', c.sentFlags}, {'h', static_cast<uint32_t>(expectSize - 4)}, {'H', 0x1234}, {'h', 16},
                      {'W', kReader.objectId}, {'W', kLocalWriter}, {'w', 0}, {'w', 42}},
                     little),
              bytesHex(d, 0, 24))
        << c.what;
    size_t at = 24;
    if (withQos) {
      EXPECT_EQ(hexOfBytes(b.qos), bytesHex(d, at, c.qos)) << c.what;
      at += c.qos;
    }
    if (withPayload) {
      EXPECT_EQ(hexOfBytes(b.payload), bytesHex(d, at, c.payload)) << c.what;
    }
  }
}

TEST_F(GeneratorTest, SessionAndBatchLayouts) {
  SampleBuffers b(8, 4, 0x07, nullptr, {0, 7});
  b.sample.virtualSn = {0, 70};
  b.sample.batchSnOffset = 3;
  b.sample.batchSampleCount = 4;
  std::vector<char> info(8, 0x5A);
  REDABuffer infos[2] = {{0, nullptr}, {8, info.data()}};
  b.sample.batchSampleInfoList = infos;
  for (int endianness : {1, 0}) {
    capture.clear();
    ASSERT_TRUE(begin(endianness));
    ASSERT_EQ(1, MIGGenerator_addDataSession(generator, nullptr, &kReader, kLocalWriter, &b.sample, 1, worker));
    ASSERT_EQ(1, MIGGenerator_addDataBatch(generator, nullptr, &kReader, kLocalWriter, &b.sample, 1, worker));
    ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
    const std::vector<Submessage> subs = splitMessage(only(sent()).bytes);
    ASSERT_EQ(3u, subs.size()) << "no INFO_TS: the sample has no timestamp and none was in effect";
    EXPECT_EQ(MIG_RTPS_INFO_DST, subs[0].id);
    EXPECT_EQ(layout({{'b', 0x14}, {'b', 0x07}, {'h', 32 + 4 + 8 - 4}, {'H', 0x1234}, {'h', 24}, {'W', kReader.objectId},
                      {'W', kLocalWriter}, {'w', 0}, {'w', 7}, {'w', 0}, {'w', 70}, {'w', 0xA3A2A1A0u}},
                     true) + " 01 02 03 04 05 06 07 08",
              hexOfBytes(subs[1].bytes));
    EXPECT_EQ(layout({{'b', 0x18}, {'b', 0x07}, {'h', 40 + 4 + 8 + 8 - 4}, {'H', 0x1234}, {'h', 32}, {'W', kReader.objectId},
                      {'W', kLocalWriter}, {'w', 0}, {'w', 7}, {'w', 0}, {'w', 70}, {'w', 3}, {'w', 4}, {'w', 0xA3A2A1A0u}},
                     true) + " 5a 5a 5a 5a 5a 5a 5a 5a 01 02 03 04 05 06 07 08",
              hexOfBytes(subs[2].bytes));
    EXPECT_EQ(MIG_RTPS_DATA_BATCH, subs[2].id);
  }
}

TEST_F(GeneratorTest, TimestampsAndDestinationsAreWrittenOnlyWhenTheyChange) {
  const QEXNtpTime ts = {9, 1};
  SampleBuffers a(4, 0, 0x05, &ts), b(4, 0, 0x05, &ts), none(4, 0, 0x05, nullptr);
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &a.sample, 1, worker));
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &b.sample, 1, worker));
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &none.sample, 1, worker));
  const MIGRtpsGuid other = {{7, 7, 7}, 0};
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &other, kLocalWriter, &none.sample, 1, worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  std::vector<uint8_t> ids;
  const std::vector<Submessage> subs = splitMessage(only(sent()).bytes);
  for (const Submessage &s : subs) ids.push_back(s.id);
  EXPECT_EQ((std::vector<uint8_t>{0x09, 0x0e, 0x15, 0x15, 0x09, 0x15, 0x0e, 0x15}), ids);
  EXPECT_EQ("09 03 00 00", hexOfBytes(subs[4].bytes)) << "invalidating INFO_TS: I flag, no body";
  EXPECT_EQ(0, MIGGenerator_finishMessage(generator, worker) - 1) << "an empty finish succeeds";
  EXPECT_EQ(1u, capture.count()) << "and sends nothing";
}

TEST_F(GeneratorTest, DataFragLayouts) {
  SampleBuffers b(100, 8, 0x07, nullptr, {0, 9});
  int32_t count = -1, size = 0;
  // 100 bytes, fragment size 30, fragment 4 of at most 5: 10 bytes and 2 bytes of padding.
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_addDataFrag_new(generator, &size, &kReader, kLocalWriter, &b.sample, 5, 4, 30, &count, 0, 1,
                                            worker));
  EXPECT_EQ(1, count);
  EXPECT_EQ(48, size);
  // Fragment 1 carries the inline QoS; fragment 2 does not, nor its Q flag.
  ASSERT_EQ(1, MIGGenerator_addDataFrag_new(generator, &size, &kReader, kLocalWriter, &b.sample, 1, 1, 30, &count, 0, 1,
                                            worker));
  ASSERT_EQ(1, MIGGenerator_addDataFrag_new(generator, &size, &kReader, kLocalWriter, &b.sample, 1, 2, 30, &count, 1, 1,
                                            worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  const std::vector<Submessage> subs = splitMessage(only(sent()).bytes);
  ASSERT_EQ(4u, subs.size());
  auto head = [&](uint8_t flags, uint32_t len, uint32_t first, uint32_t n) {
    return layout({{'b', 0x16}, {'b', flags}, {'h', len}, {'H', 0x1234}, {'h', 28}, {'W', kReader.objectId},
                   {'W', kLocalWriter}, {'w', 0}, {'w', 9}, {'w', first}, {'h', n}, {'h', 30}, {'w', 100}},
                  true);
  };
  EXPECT_EQ(head(0x01, 44, 4, 1) + " " + bytesHex(b.payload, 90, 10) + " 01 02", hexOfBytes(subs[1].bytes));
  EXPECT_EQ(head(0x03, 36 + 8 + 30 + 2 - 4, 1, 1) + " " + hexOfBytes(b.qos) + " " + bytesHex(b.payload, 0, 30) +
                " 01 02",
            hexOfBytes(subs[2].bytes));
  EXPECT_EQ(head(0x05, 36 + 30 + 2 - 4, 2, 1) + " " + bytesHex(b.payload, 30, 30) + " 01 02", hexOfBytes(subs[3].bytes))
      << "no Q after fragment 1; the data-flag mode repeats D in bit 0x04";

  // A sample that asks for Q without any inline QoS: its first fragment goes without Q.
  capture.clear();
  SampleBuffers noQos(100, 0, 0x07, nullptr, {0, 9});
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_addDataFrag_new(generator, &size, &kReader, kLocalWriter, &noQos.sample, 1, 1, 30, &count,
                                            0, 1, worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  const std::vector<Submessage> noQosSubs = splitMessage(only(sent()).bytes);
  ASSERT_EQ(2u, noQosSubs.size());
  EXPECT_EQ(head(0x01, 36 + 30 + 2 - 4, 1, 1) + " " + bytesHex(noQos.payload, 0, 30) + " 01 02",
            hexOfBytes(noQosSubs[1].bytes));

  // Only 2 of 5 fragments fit: 2 are placed and the message goes out at once.
  capture.clear();
  capture.setMessageSizeMax(20 + 16 + 36 + 2 * 16 + 3);
  SampleBuffers big(160, 0, 0x05, nullptr);
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_addDataFrag_new(generator, &size, &kReader, kLocalWriter, &big.sample, 5, 1, 16, &count, 0,
                                            1, worker));
  EXPECT_EQ(2, count);
  ASSERT_EQ(1u, capture.count()) << "sent right after the fragment";
  EXPECT_EQ(20u + 16 + 36 + 32, sent()[0].bytes.size());
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(1u, capture.count());

  // Not even one fragment fits: the operation fails.
  RtpsLogCapture log;
  capture.setMessageSizeMax(20 + 16 + 36 + 8);
  ASSERT_TRUE(begin());
  EXPECT_EQ(0, MIGGenerator_addDataFrag_new(generator, &size, &kReader, kLocalWriter, &big.sample, 5, 1, 16, &count, 0,
                                            1, worker));
  EXPECT_EQ(1, log.count("serialize buffer too small"));
  // A first fragment beyond the representation is refused.
  EXPECT_EQ(0, MIGGenerator_addDataFrag_new(generator, &size, &kReader, kLocalWriter, &big.sample, 5, 11, 16, &count, 0,
                                            1, worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(1u, capture.count()) << "nothing was sent for the failed fragments";
}

// At the end of the room, fragments of sizes that are not multiples of 4 and their padding stay
// within the message size limit, and as many whole fragments go as fit with it.
TEST_F(GeneratorTest, DataFragPaddingCountsInTheRoom) {
  const auto padded = [](int64_t n) { return (n + 3) & ~int64_t{3}; };
  for (int32_t fragmentSize : {1, 2, 3, 5, 13, 30, 1343}) {
    for (int32_t extra : {0, 1, 2, 3}) {
      SCOPED_TRACE("fragment size " + std::to_string(fragmentSize) + ", room of 3 fragments and " +
                   std::to_string(extra));
      const int32_t room = 3 * fragmentSize + extra;
      const int32_t limit = 20 + 16 + 36 + room;
      capture.clear();
      capture.setMessageSizeMax(limit);
      SampleBuffers big(static_cast<size_t>(40 * fragmentSize), 0, 0x05, nullptr);  // more than the room
      int32_t expected = room / fragmentSize;
      while (padded(int64_t{expected} * fragmentSize) > room) --expected;
      ASSERT_TRUE(begin());
      int32_t count = -1, size = 0;
      const int added = MIGGenerator_addDataFrag_new(generator, &size, &kReader, kLocalWriter, &big.sample, 20, 1,
                                                     fragmentSize, &count, 0, 1, worker);
      if (expected == 0) {
        // One octet and its padding need 4: the sample fits in no message of this size.
        EXPECT_EQ(0, added);
        ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
        EXPECT_EQ(0u, capture.count());
        continue;
      }
      ASSERT_EQ(1, added);
      EXPECT_EQ(expected, count);
      ASSERT_EQ(1u, capture.count()) << "a message that holds fewer fragments than asked goes out at once";
      EXPECT_LE(sent()[0].bytes.size(), static_cast<size_t>(limit));
      EXPECT_EQ(static_cast<size_t>(20 + 16 + 36 + padded(int64_t{count} * fragmentSize)), sent()[0].bytes.size());
      ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
    }
  }
}

TEST_F(GeneratorTest, DataPreconditions) {
  RtpsLogCapture log;
  SampleBuffers odd(6, 0, 0x05, nullptr);
  SampleBuffers oddQos(8, 6, 0x07, nullptr);
  ASSERT_TRUE(begin());
  EXPECT_EQ(0, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &odd.sample, 1, worker));
  EXPECT_EQ(0, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &oddQos.sample, 1, worker));
  EXPECT_EQ(0, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, nullptr, 1, worker));
  EXPECT_EQ(3, log.count("!precondition"));
  MIGGeneratorSample s{};
  const REDABuffer nullData = {4, nullptr};
  const REDASequenceNumber sn = {0, 1};
  EXPECT_EQ(0, MIGGeneratorSample_set(&s, &sn, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, nullptr,
                                      &nullData, nullptr, nullptr, nullptr, nullptr, nullptr));
  s.sourceVendorId = MIG_RTPS_OWN_VENDOR_ID;  // left by an earlier use of the descriptor
  ASSERT_EQ(1, MIGGeneratorSample_set(&s, &sn, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, s.sourceVendorId) << "a sample made here names no sender's vendor";
  EXPECT_EQ(-1, s.virtualSn.high);
  EXPECT_EQ(0xFFFFFFFFu, s.relatedSn.low);
  EXPECT_EQ(16u, s.keyHash.length);
  EXPECT_EQ(0u, s.flags2);
  EXPECT_EQ(-1, s.filterInfoOffset);
  EXPECT_EQ(&s.batchSampleInfo, s.batchSampleInfoList);
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(0u, capture.count()) << "refused samples leave no INFO_DST behind";
}

TEST_F(GeneratorTest, FullMessagesAreSentEarlyAndTheSubmessageRetried) {
  const QEXNtpTime ts = {1, 2};
  SampleBuffers a(8, 0, 0x05, &ts), b(8, 0, 0x05, &ts);
  capture.setMessageSizeMax(100);  // header, INFO_TS, INFO_DST and one 32-byte DATA: 80
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &a.sample, 1, worker));
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &b.sample, 1, worker));
  ASSERT_EQ(1u, capture.count());
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  ASSERT_EQ(2u, capture.count());
  for (const CapturedMessage &m : sent()) {
    std::vector<uint8_t> ids;
    for (const Submessage &s : splitMessage(m.bytes)) ids.push_back(s.id);
    EXPECT_EQ((std::vector<uint8_t>{0x09, 0x0e, 0x15}), ids) << "INFO_TS and INFO_DST are repeated after the flush";
    EXPECT_EQ(80u, m.bytes.size());
  }

  // A DATA that fits in no message: not reported as sent, and no datagram of information alone.
  RtpsLogCapture log;
  capture.clear();
  SampleBuffers huge(200, 0, 0x05, &ts);
  ASSERT_TRUE(begin());
  int32_t size = -1;
  EXPECT_EQ(0, MIGGenerator_addData(generator, &size, &kReader, kLocalWriter, &huge.sample, 1, worker));
  EXPECT_EQ(1, log.count("serialize buffer too small"));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(0u, capture.count());
}

TEST_F(GeneratorTest, GatherEntryLimitAndOversizedSubmessages) {
  capture.setGatherCountMax(4);
  SampleBuffers a(8, 0, 0x05, nullptr), b(8, 0, 0x05, nullptr);
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &a.sample, 1, worker));
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &b.sample, 1, worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  ASSERT_EQ(2u, capture.count()) << "the second payload needs a gather entry beyond the limit";
  for (const CapturedMessage &m : sent()) EXPECT_LE(m.bufferCount, 4);

  capture.clear();
  capture.setGatherCountMax(0x7FFFFFFF);
  SampleBuffers big(70000, 0, 0x05, nullptr);
  ASSERT_TRUE(begin());
  int32_t size = 0;
  ASSERT_EQ(1, MIGGenerator_addData(generator, &size, &kReader, kLocalWriter, &big.sample, 1, worker));
  EXPECT_EQ(70024, size);
  ASSERT_EQ(1u, capture.count()) << "an oversized submessage is sent at once";
  const std::vector<Submessage> subs = splitMessage(sent()[0].bytes);
  ASSERT_EQ(2u, subs.size());
  EXPECT_EQ("00 00", bytesHex(subs[1].bytes, 2, 2)) << "octetsToNextHeader 0 above 65536";
  EXPECT_EQ(70024u, subs[1].bytes.size());
  ASSERT_EQ(1, heartbeat());
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  ASSERT_EQ(2u, capture.count());
  EXPECT_EQ(MIG_RTPS_INFO_DST, splitMessage(sent()[1].bytes)[0].id) << "the next message starts afresh";
}

TEST_F(GeneratorTest, CrcSubmessage) {
  MIGGeneratorProperty p = MIG_GENERATOR_PROPERTY_DEFAULT;
  p.computeCrc = 1;
  recreate(p);
  const MIGRtpsGuid dst = {{0x11111111u, 0x22222222u, 0x33333333u}, 0};
  struct {
    int endianness;
    const char *expected;
  } cases[] = {
      {1, "80 01 08 00 30 00 00 00 41 73 f0 f3 0e 01 0c 00 11 11 11 11 22 22 22 22 33 33 33 33"},
      {0, "80 00 00 08 00 00 00 30 b0 7b 93 46 0e 00 00 0c 11 11 11 11 22 22 22 22 33 33 33 33"},
  };
  for (const auto &c : cases) {
    capture.clear();
    ASSERT_TRUE(begin(c.endianness));
    ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
    EXPECT_EQ(0u, capture.count()) << "a message of the CRC placeholder alone is not sent";
    ASSERT_EQ(1, MIGGenerator_addInfoDestination(generator, 0, &dst, worker));
    ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
    const CapturedMessage &m = only(sent());
    ASSERT_EQ(48u, m.bytes.size());
    EXPECT_EQ(c.expected, bytesHex(m.bytes, 20, 28));
  }
}

TEST_F(GeneratorTest, AlternateHeaderOnlyOnTheFinishThatAsksForIt) {
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, heartbeat());
  ASSERT_EQ(1, MIGGenerator_finishMessageRtpx(generator, worker));
  // A message flushed early afterwards carries "RTPS".
  capture.setMessageSizeMax(20 + 16 + 32 + 10);
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, heartbeat(2));
  ASSERT_EQ(1, heartbeat(3));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  const std::vector<CapturedMessage> m = sent();
  ASSERT_EQ(3u, m.size());
  EXPECT_EQ(rtpsHeaderHex('X'), hexOf(m[0].bytes.data(), 20));
  EXPECT_EQ(rtpsHeaderHex('S'), hexOf(m[1].bytes.data(), 20));
  EXPECT_EQ(rtpsHeaderHex('S'), hexOf(m[2].bytes.data(), 20));
}

// A sender that can no longer send (its tables are gone): the message is dropped and reported
// as failed, and no later message can begin.
TEST_F(GeneratorTest, SendAndQueryFailures) {
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, heartbeat());
  capture.shutDownSender();
  EXPECT_EQ(0, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(1, MIGGenerator_finishMessage(generator, worker)) << "the failed message was dropped; nothing is left";
  EXPECT_EQ(0u, capture.count());
  EXPECT_FALSE(begin()) << "the capability query fails too";
}

// The CRC corruption window works only with fault injection, and ends after its duration.
TEST_F(GeneratorTest, CorruptionWindow) {
  FakeClock fake;
  clock = &fake.base;
  MIGGeneratorProperty p = MIG_GENERATOR_PROPERTY_DEFAULT;
  p.computeCrc = 1;
  p.corruptionDuration = 5;
  const MIGRtpsGuid dst = {{1, 2, 3}, 0};
  auto crcOk = [&]() {
    capture.clear();
    EXPECT_TRUE(begin());
    EXPECT_EQ(1, MIGGenerator_addInfoDestination(generator, 0, &dst, worker));
    EXPECT_EQ(1, MIGGenerator_finishMessage(generator, worker));
    std::vector<char> m = only(sent()).bytes;
    uint32_t sent = 0;
    memcpy(&sent, m.data() + 28, 4);
    memset(m.data() + 28, 0, 4);
    return sent == REDACrc32_compute(m.data(), static_cast<uint32_t>(m.size()), 0);
  };
  recreate(p);
  EXPECT_TRUE(crcOk()) << "off unless fault injection is enabled";

  MIGGenerator_setFaultInjectionEnabled(1);
  recreate(p);
  EXPECT_FALSE(crcOk());
  fake.sec = 105;
  EXPECT_FALSE(crcOk()) << "5 seconds are not more than 5";
  fake.sec = 106;
  EXPECT_TRUE(crcOk());
  EXPECT_TRUE(crcOk());
  MIGGeneratorProperty now{};
  MIGGenerator_getProperty(generator, &now);
  EXPECT_EQ(0, now.corruptionDuration);
  MIGGenerator_setFaultInjectionEnabled(0);
}

namespace {

struct MockEncoder {
  MIGGeneratorEncoder base{};
  std::vector<MIGRtpsObjectId> senders;
  std::vector<int32_t> rooms;
  int32_t encodedLength = 8;
  int result = 1;
  static int encode(MIGGeneratorEncoder *e, REDABuffer *out, const REDABuffer *in, int count, MIGRtpsObjectId sender,
                    void *, REDAInlineList *, REDAWorker *) {
    auto *self = reinterpret_cast<MockEncoder *>(e);
    self->senders.push_back(sender);
    self->rooms.push_back(out->length);
    int32_t total = 0;
    for (int i = 0; i < count; ++i) total += in[i].length;
    const int32_t n = self->encodedLength < 0 ? total + 100 : self->encodedLength;
    if (n > 0 && n <= out->length) memset(out->pointer, 0x33, static_cast<size_t>(n));
    out->length = n;
    return self->result;
  }
  MockEncoder() { base.encode = &encode; }
};

}  // namespace

TEST_F(GeneratorTest, SubmessageProtection) {
  MockEncoder enc;
  MIGGeneratorProperty p = MIG_GENERATOR_PROPERTY_DEFAULT;
  p.submessageProtectionEnabled = 1;
  p.encoder = &enc.base;
  recreate(p);
  MIGGeneratorSecureReceivers sr;
  MIGGeneratorSecureReceivers_initialize(&sr);
  sr.submessageProtected = 1;
  const MIGRtpsGuid other = {{9, 9, 9}, 0x4c7};
  ASSERT_TRUE(begin(1, &sr));
  ASSERT_EQ(1, heartbeat());
  ASSERT_EQ(1, heartbeat(1, &other));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  // INFO_DST at the start is not encoded (no sender yet); the heartbeats and the INFO_DST between
  // them (the writer's) are.
  EXPECT_EQ((std::vector<MIGRtpsObjectId>{kLocalWriter, kLocalWriter, kLocalWriter}), enc.senders);
  const CapturedMessage &m = only(sent());
  EXPECT_EQ(20u + 16 + 3 * 8, m.bytes.size());
  EXPECT_EQ("33 33 33 33 33 33 33 33", bytesHex(m.bytes, 36, 8));
  for (int32_t room : enc.rooms) EXPECT_GT(room, 0) << "the encoder is told its room";

  // An encoder that leaves the submessage as it is: the plain submessage is sent.
  capture.clear();
  enc.encodedLength = 0;
  ASSERT_TRUE(begin(1, &sr));
  ASSERT_EQ(1, heartbeat());
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  const std::vector<Submessage> subs = splitMessage(only(sent()).bytes);
  ASSERT_EQ(2u, subs.size());
  EXPECT_EQ(MIG_RTPS_HEARTBEAT, subs[1].id);

  // An encoder that claims more than its room: refused, nothing added.
  RtpsLogCapture log;
  capture.clear();
  enc.encodedLength = MIG_GENERATOR_ENCODE_BUFFER_SIZE + 1;
  ASSERT_TRUE(begin(1, &sr));
  EXPECT_EQ(0, heartbeat());
  EXPECT_EQ(1, log.count("exceeds room"));
  // An encoder failure: refused too.
  enc.encodedLength = 8;
  enc.result = 0;
  EXPECT_EQ(0, heartbeat());
  EXPECT_GE(log.count("!encode_submessage"), 1);
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  for (const CapturedMessage &c : sent()) {
    for (const Submessage &s : splitMessage(c.bytes)) EXPECT_NE(MIG_RTPS_HEARTBEAT, s.id);
  }
}

TEST_F(GeneratorTest, MessageProtection) {
  MockEncoder enc;
  MIGGeneratorProperty p = MIG_GENERATOR_PROPERTY_DEFAULT;
  p.messageProtectionEnabled = 1;
  p.encoder = &enc.base;
  recreate(p);
  MIGGeneratorSecureReceivers sr;
  MIGGeneratorSecureReceivers_initialize(&sr);
  sr.messageProtected = 1;
  enc.encodedLength = 40;
  ASSERT_TRUE(begin(1, &sr));
  ASSERT_EQ(1, heartbeat());
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ((std::vector<MIGRtpsObjectId>{0}), enc.senders);
  EXPECT_EQ(40u, only(sent()).bytes.size()) << "the encoded message replaces the plain one";

  RtpsLogCapture log;
  capture.clear();
  capture.setMessageSizeMax(1000);
  enc.encodedLength = 1100;
  ASSERT_TRUE(begin(1, &sr));
  ASSERT_EQ(1, heartbeat());
  EXPECT_EQ(0, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(0u, capture.count());
  EXPECT_EQ(1, log.count("message_size_max by 300, but do not increase it to more than 65507"));
}

TEST_F(GeneratorTest, SecureReceiverLists) {
  MIGGeneratorSecureReceivers sr;
  MIGGeneratorSecureReceivers_initialize(&sr);
  sr.submessageProtected = 1;
  int h = 1;
  MIGGeneratorCryptoReceiverNode n[4] = {{{}, &h}, {{}, &h}, {{}, &h}, {{}, nullptr}};
  const MIGGeneratorRemoteEndpointReceivers remote = {&n[0], &n[1], &n[2], &n[3]};
  ASSERT_EQ(1, MIGGeneratorSecureReceivers_addRemoteEndpoint(&sr, &remote));
  ASSERT_EQ(1, MIGGeneratorSecureReceivers_addRemoteEndpoint(&sr, &remote));
  EXPECT_EQ(1, sr.allSubmessageReceivers._size);
  EXPECT_EQ(0, sr.allMessageReceivers._size) << "a node without a handle is never listed";
  ASSERT_EQ(1, MIGGeneratorSecureReceivers_addToMessage(&sr, &remote));
  EXPECT_EQ(1, sr.messageSubmessageReceivers._size);
  EXPECT_EQ(0, sr.messageMessageReceivers._size) << "messages are not protected";
  sr.perMessage = 1;
  ASSERT_TRUE(begin(1, &sr));
  EXPECT_EQ(0, sr.messageSubmessageReceivers._size) << "begin empties the per-message lists";
  ASSERT_EQ(1, MIGGeneratorSecureReceivers_addToMessage(&sr, &remote));
  ASSERT_EQ(1, MIGGeneratorSecureReceivers_removeRemoteEndpoint(&sr, &remote));
  EXPECT_EQ(0, sr.allSubmessageReceivers._size);
  EXPECT_EQ(0, sr.messageSubmessageReceivers._size);
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
}

namespace {

struct Recorder {
  std::vector<uint8_t> submessages;
  int before = 0, after = 0;
  int32_t shortenTo = -1;
  static void onSubmessage(void *d, REDABuffer *buffers, int count, uint8_t id, const MIGRtpsGuid *sender) {
    auto *r = static_cast<Recorder *>(d);
    r->submessages.push_back(id);
    EXPECT_EQ(0x01020304u, sender->prefix.hostId);
    if (id == MIG_RTPS_DATA && count >= 2) {
      buffers[1].pointer[0] = 0x77;  // edits a copy, never the writer's buffer
      if (r->shortenTo >= 0) buffers[1].length = r->shortenTo;
    }
  }
  static void onBefore(void *d, REDABuffer *, int, const MIGRtpsGuidPrefix *) { ++static_cast<Recorder *>(d)->before; }
  static void onAfter(void *d, REDABuffer *, int, const MIGRtpsGuidPrefix *) { ++static_cast<Recorder *>(d)->after; }
};

}  // namespace

TEST_F(GeneratorTest, ListenerHooksNeedFaultInjection) {
  Recorder r;
  const MIGGeneratorListener l = {&r, &Recorder::onSubmessage, &Recorder::onBefore, &Recorder::onAfter};
  {
    RtpsLogCapture log;
    EXPECT_EQ(0, MIGGenerator_setListener(generator, &l));
    EXPECT_EQ(1, log.count("fault injection is disabled"));
  }
  SampleBuffers b(8, 0, 0x05, nullptr);
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &b.sample, 1, worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_TRUE(r.submessages.empty());

  MIGGenerator_setFaultInjectionEnabled(1);
  ASSERT_EQ(1, MIGGenerator_setListener(generator, &l));
  capture.clear();
  r.shortenTo = 4;
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &kReader, kLocalWriter, &b.sample, 1, worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ((std::vector<uint8_t>{MIG_RTPS_INFO_DST, MIG_RTPS_DATA}), r.submessages);
  EXPECT_EQ(1, r.before);
  EXPECT_EQ(1, r.after);
  const std::vector<Submessage> subs = splitMessage(only(sent()).bytes);
  ASSERT_EQ(2u, subs.size());
  EXPECT_EQ(28u, subs[1].bytes.size()) << "the shortened payload is what is sent";
  EXPECT_EQ("77 02 03 04", bytesHex(subs[1].bytes, 24, 4));
  EXPECT_EQ(1, b.payload[0]) << "the writer's buffer is untouched";
  MIGGenerator_setFaultInjectionEnabled(0);
}

namespace {
int retiredListenerCount(const MIGGenerator *g) {
  int n = 0;
  for (const MIGGeneratorListenerRecord *r = g->retiredListeners; r != nullptr; r = r->retired) ++n;
  return n;
}
}  // namespace

// Replacing the listener frees the records no context still uses: memory stays bounded however
// often the listener is replaced, and a message being built keeps the record it started with.
TEST_F(GeneratorTest, ReplacedListenerRecordsAreFreedOnceUnused) {
  MIGGenerator_setFaultInjectionEnabled(1);
  Recorder first, others;
  const MIGGeneratorListener a = {&first, &Recorder::onSubmessage, &Recorder::onBefore, &Recorder::onAfter};
  const MIGGeneratorListener b = {&others, &Recorder::onSubmessage, &Recorder::onBefore, &Recorder::onAfter};
  ASSERT_EQ(1, MIGGenerator_setListener(generator, &a));
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, heartbeat());
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(1, MIGGenerator_setListener(generator, &b));
  }
  EXPECT_EQ(1, retiredListenerCount(generator)) << "only the record of the message in progress is kept";
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(1, first.before) << "the message finished with the record it was built with";
  EXPECT_EQ(1, first.after);
  EXPECT_EQ(0, others.before);

  // The next message takes the current record; the one before is freed at the next replacement.
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_setListener(generator, &a));
  EXPECT_EQ(1, retiredListenerCount(generator));
  ASSERT_EQ(1, heartbeat(2));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ(2, first.before);
  EXPECT_EQ(0, others.before);
  EXPECT_EQ(1, retiredListenerCount(generator));

  // A context that is gone holds nothing back.
  REDAWorker *other = REDAWorkerFactory_createWorker(factory, "second builder");
  ASSERT_NE(nullptr, other);
  ASSERT_EQ(1, MIGGenerator_beginMessage(generator, -1, nullptr, capture.destination(), 1, 0, nullptr, other));
  ASSERT_EQ(1, MIGGenerator_setListener(generator, &b));
  ASSERT_TRUE(begin());
  ASSERT_EQ(1, MIGGenerator_setListener(generator, &a));
  EXPECT_EQ(2, retiredListenerCount(generator)) << "one record per context";
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, other));
  REDAWorkerFactory_destroyWorker(factory, other);
  ASSERT_EQ(1, MIGGenerator_setListener(generator, &b));
  EXPECT_EQ(1, retiredListenerCount(generator)) << "the remaining context's record";
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  MIGGenerator_setFaultInjectionEnabled(0);
}

TEST_F(GeneratorTest, TamperedPayloadByteIsRestoredAfterTheSend) {
  MIGGeneratorSecureReceivers sr;
  MIGGeneratorSecureReceivers_initialize(&sr);
  sr.tamperPayload = 1;
  SampleBuffers b(8, 0, 0x05, nullptr, {0, 11});  // 11 mod 8: byte 3
  const MIGRtpsGuid all = {kReader.prefix, 0};
  ASSERT_TRUE(begin(1, &sr));
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &all, kLocalWriter, &b.sample, 1, worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ("01 02 03 04 05 06 07 08", bytesHex(splitMessage(only(sent()).bytes)[1].bytes, 24, 8))
      << "no marked byte without fault injection";

  MIGGenerator_setFaultInjectionEnabled(1);
  capture.clear();
  ASSERT_TRUE(begin(1, &sr));
  ASSERT_EQ(1, MIGGenerator_addData(generator, nullptr, &all, kLocalWriter, &b.sample, 1, worker));
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  EXPECT_EQ("01 02 03 fb 05 06 07 08", bytesHex(splitMessage(only(sent()).bytes)[1].bytes, 24, 8));
  EXPECT_EQ(4, b.payload[3]) << "restored after the send";
  MIGGenerator_setFaultInjectionEnabled(0);
}

TEST_F(GeneratorTest, GroupDestinationsGoThroughTheGroupsSender) {
  ASSERT_EQ(1, MIGGenerator_beginMessage(generator, -1, capture.group(), nullptr, 0, 7, nullptr, worker));
  ASSERT_EQ(1, heartbeat());
  ASSERT_EQ(1, MIGGenerator_finishMessage(generator, worker));
  const CapturedMessage m = only(sent());
  EXPECT_EQ(SenderCapture::kGroupPort, m.port) << "sent to the group's destination";
  EXPECT_EQ(7, m.transportPriority);
  EXPECT_EQ(20u + 16 + 32, m.bytes.size()) << "INFO_DST and HEARTBEAT";
}
