// Generator to interpreter: every submessage the generator writes, in both byte orders, is parsed
// by the interpreter of another participant and reaches the listener registered for it with the
// fields it was built from (ids, flags, lengths, body, source prefix, timestamp), and its contents
// read back with the wire readers give the values written.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rtps/app_ack.h"
#include "rtps/bitmap.h"
#include "rtps/generator.h"
#include "rtps/primitives.h"
#include "rtps/tests/round_trip_fixture.h"
#include "rtps/writer_info.h"

using namespace korvane::test;

namespace {

constexpr int kByteOrders[] = {MIG_GENERATOR_ENDIAN_BIG, MIG_GENERATOR_ENDIAN_LITTLE};

}  // namespace

// Heartbeats, GAP, acknowledgements and NACK_FRAG: the numbers and sets read back as written.
TEST_F(RoundTripTest, ReliabilitySubmessages) {
  const REDASequenceNumber first = {0, 3}, last = {2, 0xFFFFFFF0u}, vFirst = {0, 30}, vLast = {1, 5};
  MIGRtpsBitmap set;
  const REDASequenceNumber lead = {1, 7};
  MIGRtpsBitmap_reset(&set, &lead, 70);
  set.bits[0] = 0x80000001u;
  set.bits[2] = 0xC0000000u;
  MIGRtpsBitmap frags;
  const REDASequenceNumber fragLead = {0, 4};
  MIGRtpsBitmap_reset(&frags, &fragLead, 9);
  frags.bits[0] = 0xFF800000u;
  struct Case {
    const char *what;
    bool fromAReader;
    std::function<int(REDAWorker *)> add;
    std::function<void(const char *, bool)> check;  // over the body after the ids
  };
  const Case cases[] = {
      {"HEARTBEAT", false,
       [&](REDAWorker *w) {
         return MIGGenerator_addHeartbeat(generator, MIG_RTPS_HEARTBEAT_FLAG_F | MIG_RTPS_HEARTBEAT_FLAG_L,
                                          &kToLocalReader, kRemoteWriter, &first, &last, nullptr, nullptr, 11, 1, w);
       },
       [&](const char *p, bool little) {
         EXPECT_TRUE(sameSn(first, readSn(&p, little)));
         EXPECT_TRUE(sameSn(last, readSn(&p, little)));
         EXPECT_EQ(11u, readWord(&p, little));
       }},
      {"HEARTBEAT_BATCH", false,
       [&](REDAWorker *w) {
         return MIGGenerator_addHeartbeat(generator, 0, &kToLocalReader, kRemoteWriter, &first, &last, &vFirst, &vLast,
                                          12, 2, w);
       },
       [&](const char *p, bool little) {
         EXPECT_TRUE(sameSn(first, readSn(&p, little)));
         EXPECT_TRUE(sameSn(last, readSn(&p, little)));
         EXPECT_TRUE(sameSn(vFirst, readSn(&p, little)));
         EXPECT_TRUE(sameSn(vLast, readSn(&p, little)));
         EXPECT_EQ(12u, readWord(&p, little));
       }},
      {"HEARTBEAT_SESSION", false,
       [&](REDAWorker *w) {
         return MIGGenerator_addHeartbeat(generator, 0, &kToLocalReader, kRemoteWriter, &first, &last, &vFirst, &vLast,
                                          13, 3, w);
       },
       [&](const char *p, bool little) {
         p += 24;
         EXPECT_TRUE(sameSn(vLast, readSn(&p, little)));
         EXPECT_EQ(13u, readWord(&p, little));
       }},
      {"HEARTBEAT_FRAG", false,
       [&](REDAWorker *w) {
         return MIGGenerator_addHeartbeatFrag(generator, 0, &kToLocalReader, kRemoteWriter, &last, 77, 14, w);
       },
       [&](const char *p, bool little) {
         EXPECT_TRUE(sameSn(last, readSn(&p, little)));
         EXPECT_EQ(77u, readWord(&p, little));
         EXPECT_EQ(14u, readWord(&p, little));
       }},
      {"GAP", false,
       [&](REDAWorker *w) {
         return MIGGenerator_addGap(generator, nullptr, 0, &kToLocalReader, kRemoteWriter, &first, &set, w);
       },
       [&](const char *p, bool little) {
         EXPECT_TRUE(sameSn(first, readSn(&p, little)));
         MIGRtpsBitmap back;
         ASSERT_EQ(1, MIGRtpsBitmap_deserialize(&back, &p, little ? 0 : 1));
         EXPECT_EQ(1, MIGRtpsBitmap_equals(&back, &set));
       }},
      {"ACK", true,
       [&](REDAWorker *w) {
         return MIGGenerator_addAck(generator, nullptr, MIG_RTPS_ACK_FLAG_F, kRemoteReader, &kToLocalWriter, &set, 15, 1,
                                    w);
       },
       [&](const char *p, bool little) {
         MIGRtpsBitmap back;
         ASSERT_EQ(1, MIGRtpsBitmap_deserialize(&back, &p, little ? 0 : 1));
         EXPECT_EQ(1, MIGRtpsBitmap_equals(&back, &set));
         EXPECT_EQ(15u, readWord(&p, little));
       }},
      {"ACK_BATCH", true,
       [&](REDAWorker *w) {
         return MIGGenerator_addAck(generator, nullptr, 0, kRemoteReader, &kToLocalWriter, &set, 16, 2, w);
       },
       [&](const char *p, bool little) {
         MIGRtpsBitmap back;
         ASSERT_EQ(1, MIGRtpsBitmap_deserialize(&back, &p, little ? 0 : 1));
         EXPECT_EQ(16u, readWord(&p, little));
       }},
      {"ACK_SESSION", true,
       [&](REDAWorker *w) {
         return MIGGenerator_addAck(generator, nullptr, 0, kRemoteReader, &kToLocalWriter, &set, 17, 3, w);
       },
       [&](const char *p, bool little) {
         MIGRtpsBitmap back;
         ASSERT_EQ(1, MIGRtpsBitmap_deserialize(&back, &p, little ? 0 : 1));
         EXPECT_EQ(17u, readWord(&p, little));
       }},
      {"NACK_FRAG", true,
       [&](REDAWorker *w) {
         return MIGGenerator_addNackFrag(generator, 0, kRemoteReader, &kToLocalWriter, &last, &frags, 18, w);
       },
       [&](const char *p, bool little) {
         EXPECT_TRUE(sameSn(last, readSn(&p, little)));
         MIGRtpsBitmap back;
         ASSERT_EQ(1, MIGRtpsBitmap_deserializeFragmentNumberSet(&back, &p, little ? 0 : 1));
         EXPECT_EQ(4u, back.lead.low);
         EXPECT_EQ(9, back.bitCount);
         EXPECT_EQ(0xFF800000u, back.bits[0]);
         EXPECT_EQ(18u, readWord(&p, little));
       }},
  };
  for (int endianness : kByteOrders) {
    const bool little = endianness == MIG_GENERATOR_ENDIAN_LITTLE;
    for (const Case &c : cases) {
      Submessage g;
      Call call;
      ASSERT_TRUE(roundTrip(endianness, c.add, &g, &call)) << c.what;
      EXPECT_EQ(little ? 1 : 0, g.flags & 1) << c.what;
      expectSameEntity(g, call, c.fromAReader, c.what);
      c.check(call.body.data(), little);
      EXPECT_EQ(0, call.haveTimestamp) << c.what;
    }
  }
}

// DATA, DATA_SESSION, DATA_BATCH and DATA_FRAG: the timestamp, the inline QoS position and octets,
// the payload, and the data-submessage fields the context carries.
TEST_F(RoundTripTest, DataSubmessages) {
  std::vector<char> payload(64);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 3);
  std::vector<char> qos = {0x70, 0x00, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04, 0x01, 0x00, 0x00, 0x00};
  std::vector<char> batchInfo(8, 0x5A);
  MIGGeneratorSerializedData representation = {0, {static_cast<int32_t>(payload.size()), payload.data()}};
  const REDABuffer inlineQos = {static_cast<int32_t>(qos.size()), qos.data()};
  const REDABuffer batchInfoBuffer = {8, batchInfo.data()};
  const QEXNtpTime ts = {1234, 0x40000000u};
  const REDASequenceNumber sn = {1, 99};
  const REDASequenceNumber virtualSn = {0, 990};
  MIGGeneratorSample sample{};
  struct Case {
    const char *what;
    uint8_t sampleFlags;
    std::function<int(REDAWorker *)> add;
    size_t fixedAfterIds;  // octets between writerId and the inline QoS
  };
  const Case cases[] = {
      {"DATA with Q and D", 0x06,
       [&](REDAWorker *w) { return MIGGenerator_addData(generator, nullptr, &kToLocalReader, kRemoteWriter, &sample, 0, w); },
       8},
      {"DATA_SESSION", 0x06,
       [&](REDAWorker *w) {
         return MIGGenerator_addDataSession(generator, nullptr, &kToLocalReader, kRemoteWriter, &sample, 0, w);
       },
       16},
      {"DATA_BATCH", 0x06,
       [&](REDAWorker *w) {
         return MIGGenerator_addDataBatch(generator, nullptr, &kToLocalReader, kRemoteWriter, &sample, 0, w);
       },
       24},
      {"DATA_FRAG, first fragment", 0x06,
       [&](REDAWorker *w) {
         int32_t fragments = 0;
         int r = MIGGenerator_addDataFrag_new(generator, nullptr, &kToLocalReader, kRemoteWriter, &sample, 1, 1, 32,
                                              &fragments, 0, 0, w);
         EXPECT_EQ(1, fragments);
         return r;
       },
       20},
  };
  for (int endianness : kByteOrders) {
    const bool little = endianness == MIG_GENERATOR_ENDIAN_LITTLE;
    for (const Case &c : cases) {
      // The sample's own byte order is the message's here, so its E flag agrees.
      ASSERT_EQ(1, MIGGeneratorSample_set(&sample, &sn, nullptr, &virtualSn, 2, nullptr, &ts, nullptr,
                                          static_cast<uint8_t>(c.sampleFlags | (little ? 1 : 0)), 0, nullptr, nullptr,
                                          &inlineQos, nullptr, nullptr, &batchInfoBuffer, &representation));
      sample.batchSampleCount = 3;
      Submessage g;
      Call call;
      ASSERT_TRUE(roundTrip(endianness, c.add, &g, &call)) << c.what;
      expectSameEntity(g, call, false, c.what);
      EXPECT_EQ(1, call.haveTimestamp) << c.what << ": INFO_TS before the data";
      EXPECT_EQ(ts.sec, call.timestamp.sec) << c.what;
      EXPECT_EQ(ts.frac, call.timestamp.frac) << c.what;
      EXPECT_EQ(c.fixedAfterIds, call.octetsToInlineQos) << c.what;
      const char *p = call.body.data();
      EXPECT_TRUE(sameSn(sn, readSn(&p, little))) << c.what;
      ASSERT_GE(call.body.size(), c.fixedAfterIds + qos.size()) << c.what;
      EXPECT_EQ(hexOfBytes(qos), hexOf(call.body.data() + c.fixedAfterIds, qos.size())) << c.what;
      const char *afterQos = call.body.data() + c.fixedAfterIds + qos.size();
      const size_t rest = call.body.size() - c.fixedAfterIds - qos.size();
      if (g.id == MIG_RTPS_DATA_FRAG) {
        EXPECT_EQ(hexOf(payload.data(), 32), hexOf(afterQos, rest)) << "one 32-octet fragment";
        const char *q = call.body.data() + 8;
        EXPECT_EQ(1u, readWord(&q, little)) << "fragment number";
        uint16_t count = 0, size = 0;
        MIGRtps_deserializeUnsignedShort(&count, &q, little ? 0 : 1);
        MIGRtps_deserializeUnsignedShort(&size, &q, little ? 0 : 1);
        EXPECT_EQ(1, count);
        EXPECT_EQ(32, size);
        EXPECT_EQ(64u, readWord(&q, little)) << "sample size";
      } else if (g.id == MIG_RTPS_DATA_BATCH) {
        EXPECT_EQ(hexOfBytes(batchInfo) + " " + hexOfBytes(payload), hexOf(afterQos, rest));
      } else {
        EXPECT_EQ(hexOfBytes(payload), hexOf(afterQos, rest)) << c.what;
      }
      if (g.id == MIG_RTPS_DATA_SESSION || g.id == MIG_RTPS_DATA_BATCH) {
        const char *v = call.body.data() + 8;
        EXPECT_TRUE(sameSn(virtualSn, readSn(&v, little))) << c.what;
      }
    }
  }
}

// HEARTBEAT_VIRTUAL, APP_ACK and APP_ACK_CONF: the contents read back through the serialized forms
// of the writer-info list and the APP_ACK record.
TEST_F(RoundTripTest, ContentSubmessages) {
  REDAInlineList writers, entries[2];
  REDAInlineList_init(&writers);
  MIGRtpsWriterInfoList list{};
  MIGRtpsWriterInfoList_initFromInlineList(&list, &writers);
  MIGRtpsWriterInfo info[2] = {};
  MIGRtpsVirtualWriterInfo v[3] = {};
  const MIGRtpsGuid guids[3] = {{{7, 8, 9}, 0x102}, {{7, 8, 10}, 0x102}, {{7, 8, 11}, 0x102}};
  for (int w = 0; w < 2; ++w) {
    REDAInlineList_init(&entries[w]);
    info[w].writerGuid = {REMOTE_PREFIX, kRemoteWriter + 0x100u * static_cast<uint32_t>(w)};
    info[w].virtualWriterInfoList = &entries[w];
    MIGRtpsWriterInfoList_addWriterInfo(&list, &info[w]);
  }
  for (int i = 0; i < 3; ++i) {
    v[i].virtualGuid = guids[i];
    v[i].lastReceivedVirtualSn = {0, 10u * static_cast<uint32_t>(i) + 1};
    v[i].lastAvailableVirtualSn = {0, 10u * static_cast<uint32_t>(i) + 2};
    v[i].lastReceivedRtpsSn = {0, 10u * static_cast<uint32_t>(i) + 3};
    v[i].lastAvailableRtpsSn = {0, 10u * static_cast<uint32_t>(i) + 4};
    REDAInlineList_addNodeToBackEA(&entries[i == 2 ? 1 : 0], &v[i].node);
  }

  char userData[6] = {1, 2, 3, 4, 5, 6};
  REDASequenceNumberListInterval intervals[2] = {};
  intervals[0].firstSn = {0, 1};
  intervals[0].lastSn = {0, 9};
  intervals[0].userData = {6, userData};
  intervals[0].userDataValid = 1;
  intervals[1].firstSn = {0, 20};
  intervals[1].lastSn = {0, 20};
  MIGRtpsAppAckPerVirtualWriter perWriter[2];
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&perWriter[0], &guids[0], nullptr, &intervals[0], 5));
  ASSERT_EQ(1, MIGRtpsAppAckPerVirtualWriter_initialize(&perWriter[1], &guids[1], nullptr, &intervals[1], 6));
  REDAInlineList ackList;
  REDAInlineList_init(&ackList);
  MIGRtpsAppAck ack{};
  MIGRtpsAppAck_setFromList(&ack, &ackList);
  MIGRtpsAppAck_assertVirtualWriter(&ack, &perWriter[0]);
  MIGRtpsAppAck_assertVirtualWriter(&ack, &perWriter[1]);

  for (int endianness : kByteOrders) {
    const bool little = endianness == MIG_GENERATOR_ENDIAN_LITTLE;
    Submessage g;
    Call call;
    ASSERT_TRUE(roundTrip(endianness, [&](REDAWorker *w) {
      return MIGGenerator_addHeartbeatVirtual(generator, 0, &kToLocalReader, kRemoteWriter, &list, 21, w);
    }, &g, &call));
    expectSameEntity(g, call, false, "HEARTBEAT_VIRTUAL");
    MIGRtpsWriterInfoList back{};
    const MIGRtpsGuid sender = {REMOTE_PREFIX, kRemoteWriter};
    ASSERT_EQ(1, MIGRtpsWriterInfoList_initFromBuffer(&back, call.body.data(), call.length - 4, call.flags, &sender));
    int entry = 0;
    std::vector<uint32_t> writerIds;
    for (MIGRtpsWriterInfo *wi = MIGRtpsWriterInfoList_getFirstWriterInfo(&back); wi != nullptr;
         wi = MIGRtpsWriterInfoList_getNextWriterInfo(&back)) {
      writerIds.push_back(wi->writerGuid.objectId);
      for (MIGRtpsVirtualWriterInfo *e = MIGRtpsWriterInfo_getFirstVirtualWriterInfo(wi); e != nullptr;
           e = MIGRtpsWriterInfo_getNextVirtualWriterInfo(wi), ++entry) {
        ASSERT_LT(entry, 3);
        EXPECT_TRUE((MIGRtpsGuid_compare(&e->virtualGuid, &guids[entry]) == 0));
        EXPECT_TRUE(sameSn(v[entry].lastReceivedVirtualSn, e->lastReceivedVirtualSn));
        EXPECT_TRUE(sameSn(v[entry].lastAvailableVirtualSn, e->lastAvailableVirtualSn));
        EXPECT_TRUE(sameSn(v[entry].lastReceivedRtpsSn, e->lastReceivedRtpsSn));
        EXPECT_TRUE(sameSn(v[entry].lastAvailableRtpsSn, e->lastAvailableRtpsSn));
      }
    }
    EXPECT_EQ(3, entry);
    EXPECT_EQ((std::vector<uint32_t>{kRemoteWriter, kRemoteWriter + 0x100u}), writerIds);
    const char *countAt = call.body.data() + call.length - 4;
    EXPECT_EQ(21u, readWord(&countAt, little));

    ASSERT_TRUE(roundTrip(endianness, [&](REDAWorker *w) {
      return MIGGenerator_addAppAck(generator, 0, kRemoteReader, &kToLocalWriter, &ack, w);
    }, &g, &call));
    expectSameEntity(g, call, true, "APP_ACK");
    MIGRtpsAppAck ackBack{};
    char *p = call.body.data();
    ASSERT_EQ(1, MIGRtpsAppAck_setFromBuffer(&ackBack, &p, call.length, call.flags));
    int writersRead = 0;
    for (MIGRtpsAppAckPerVirtualWriter *r = MIGRtpsAppAck_getFirstVirtualWriter(&ackBack); r != nullptr;
         r = MIGRtpsAppAck_getNextVirtualWriter(&ackBack), ++writersRead) {
      ASSERT_LT(writersRead, 2);
      EXPECT_TRUE((MIGRtpsGuid_compare(&r->virtualGuid, &guids[writersRead]) == 0));
      EXPECT_EQ(static_cast<uint32_t>(5 + writersRead), r->epoch);
      REDASequenceNumberListInterval *i = MIGRtpsAppAckPerVirtualWriter_getFirstInterval(r);
      ASSERT_NE(nullptr, i);
      EXPECT_TRUE(sameSn(intervals[writersRead].firstSn, i->firstSn));
      EXPECT_TRUE(sameSn(intervals[writersRead].lastSn, i->lastSn));
      if (writersRead == 0) {
        EXPECT_EQ(1, i->userDataValid);
        ASSERT_EQ(6, i->userData.length);
        EXPECT_EQ(hexOf(userData, 6), hexOf(i->userData.pointer, 6));
      } else {
        EXPECT_EQ(0, i->userDataValid) << "sent without user data";
        EXPECT_EQ(nullptr, i->userData.pointer);
      }
      EXPECT_EQ(nullptr, MIGRtpsAppAckPerVirtualWriter_getNextInterval(r));
    }
    EXPECT_EQ(2, writersRead);

    ASSERT_TRUE(roundTrip(endianness, [&](REDAWorker *w) {
      return MIGGenerator_addAppAckConf(generator, 0, &kToLocalReader, kRemoteWriter, &ack, w);
    }, &g, &call));
    expectSameEntity(g, call, false, "APP_ACK_CONF");
    MIGRtpsAppAck conf{};
    p = call.body.data();
    ASSERT_EQ(1, MIGRtpsAppAck_setConfFromBuffer(&conf, &p, call.length, call.flags));
    writersRead = 0;
    for (MIGRtpsAppAckPerVirtualWriter *r = MIGRtpsAppAck_getFirstVirtualWriter(&conf); r != nullptr;
         r = MIGRtpsAppAck_getNextVirtualWriter(&conf), ++writersRead) {
      ASSERT_LT(writersRead, 2);
      EXPECT_TRUE((MIGRtpsGuid_compare(&r->virtualGuid, &guids[writersRead]) == 0));
      EXPECT_EQ(static_cast<uint32_t>(5 + writersRead), r->epoch);
      EXPECT_EQ(nullptr, MIGRtpsAppAckPerVirtualWriter_getFirstInterval(r));
    }
    EXPECT_EQ(2, writersRead);
  }
}

// INFO_DST sent to another participant: the interpreter keeps the submessages away from its
// listeners; and a readerId of 0 reaches every local reader of the remote writer.
TEST_F(RoundTripTest, DestinationsDecideWhoHearsIt) {
  const REDASequenceNumber s1 = {0, 1};
  const MIGRtpsGuid elsewhere = {{0x0A0B0C0D, 0x11111111, 0x33333333}, kReaderHere};
  std::vector<Call> more;
  Recorder second{"second reader", &more};
  ASSERT_TRUE(listen(second, keyOf(REMOTE_PREFIX, kRemoteWriter, kReaderHere + 0x100), 3));
  for (int endianness : kByteOrders) {
    capture.clear();
    calls.clear();
    more.clear();
    REDAWorker *w = capture.worker();
    ASSERT_EQ(1, MIGGenerator_beginMessage(generator, endianness, nullptr, capture.destination(), 1, 0, nullptr, w));
    ASSERT_EQ(1, MIGGenerator_addHeartbeat(generator, 0, &elsewhere, kRemoteWriter, &s1, &s1, nullptr, nullptr, 1, 1, w));
    const MIGRtpsGuid all = {LOCAL_PREFIX, 0};
    ASSERT_EQ(1, MIGGenerator_addHeartbeat(generator, 0, &all, kRemoteWriter, &s1, &s1, nullptr, nullptr, 2, 1, w));
    ASSERT_EQ(1, MIGGenerator_finishMessage(generator, w));
    parse(only(capture.messages()).bytes);
    ASSERT_EQ(1u, calls.size()) << "the heartbeat for another participant reaches no one";
    ASSERT_EQ(1u, more.size());
    for (const Call *c : {&calls[0], &more[0]}) {
      EXPECT_EQ(0u, c->readerId);
      const char *p = c->body.data() + 16;
      EXPECT_EQ(2u, readWord(&p, endianness == MIG_GENERATOR_ENDIAN_LITTLE));
    }
  }
}

// The CRC the generator computes is the one the interpreter checks: the message passes, and the
// same message with one octet changed is dropped and counted as corrupted.
TEST_F(RoundTripTest, GeneratedCrcIsCheckedByTheInterpreter) {
  MIGGenerator_delete(generator, capture.worker());
  MIGGeneratorProperty gp = MIG_GENERATOR_PROPERTY_DEFAULT;
  gp.computeCrc = 1;
  generator = MIGGenerator_new(REMOTE_PREFIX.hostId, REMOTE_PREFIX.appId, REMOTE_PREFIX.instanceId, capture.sender(),
                               &gp, nullptr, capture.factory());
  ASSERT_NE(nullptr, generator);
  MIGInterpreterProperty ip{};
  MIGInterpreter_getProperty(interpreter_, &ip);
  ip.checkCrc = 1;
  MIGInterpreter_setProperty(interpreter_, &ip);
  const REDASequenceNumber s1 = {0, 1}, s9 = {0, 9};
  for (int endianness : kByteOrders) {
    Submessage g;
    Call call;
    ASSERT_TRUE(roundTrip(endianness, [&](REDAWorker *w) {
      return MIGGenerator_addHeartbeat(generator, 0, &kToLocalReader, kRemoteWriter, &s1, &s9, nullptr, nullptr, 3, 1,
                                       w);
    }, &g, &call));
    std::vector<char> bytes = only(capture.messages()).bytes;
    ASSERT_EQ(MIG_RTPS_CRC, static_cast<uint8_t>(bytes[20])) << "the CRC follows the header";
    const MIGInterpreterStat before = stat();
    bytes.back() ^= 0x01;
    calls.clear();
    parse(bytes);
    EXPECT_TRUE(calls.empty()) << "a changed octet drops the message";
    EXPECT_EQ(before.corruptedMessageCount + 1, stat().corruptedMessageCount);
  }
}
