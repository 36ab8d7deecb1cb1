/*
 * Checks what the anon writer puts on the wire: first the samples and heartbeats it sends on a
 * write or on a timer, then the answers it gives to ACKNACKs. Tests adjust the fixture's property,
 * create the writer from it, and then drive it with write(), advance() or a received ACKNACK.
 * sent() hands over the captured messages and empties the capture, so each call sees only what
 * came since the last one. The history lends samples to the writer and counts both ways, and
 * several tests compare lent with returned to catch a sample that was not given back.
 */
#include <gtest/gtest.h>

#include "protocol/anon_writer_service.h"
#include "protocol/tests/anon_writer_fixture.h"

using namespace korvane::test;

namespace {

const MIGRtpsGuid kPeer = {PEER_PREFIX, PEER_READER_OID};
const MIGRtpsGuid kOther = {{0x0E0E0E0E, 1, 2}, 0x000201C4};

// Tests set property before calling makeWriter, since the writer is created from it there. A
// failed ASSERT inside the helper ends the helper alone, not the test that called it.
class AnonWriterSendTest : public AnonWriterFixture {
 protected:
  // A writer with one reader on one UDPv4 locator.
  void makeWriter(uint32_t oid = USER_ANON_WRITER_OID) {
    ASSERT_EQ(1, create(oid, &writer, history, &property));
    ASSERT_EQ(1, assertReader(writer, kPeer, {readerLocator}));
  }
  ScriptedHistory history;
  // One little-endian parameter of 8 bytes, no sentinel.
  static constexpr char INLINE_QOS_PARAMETER[8] = {0x70, 0x00, 0x04, 0x00, 1, 2, 3, 4};

  // Sample 1 of the history with INLINE_QOS_PARAMETER as its inline QoS, in qos, a buffer of pool.
  MIGGeneratorSample *sampleWithInlineQos(REDAFastBufferPool *pool, char *qos) {
    std::memcpy(qos, INLINE_QOS_PARAMETER, sizeof INLINE_QOS_PARAMETER);
    MIGGeneratorSample *s = history.add(1);
    // The length covers the parameter without its sentinel, which the write has to append in the
    // same buffer. The pool goes along with the buffer because its buffer size decides whether
    // there is room: 64 bytes are enough, 8 are not.
    s->flags |= MIG_RTPS_DATA_FLAG_Q;
    s->inlineQos = {8, qos};
    s->inlineQosLength = 8;
    s->inlineQosPool = pool;
    return s;
  }

  REDAWeakReference writer{};
  QEXNetioLocator readerLocator = locatorOf(1, "127.0.0.1", 7411);
};

TEST_F(AnonWriterSendTest, PeriodicRepeatSurvivesARoundWithoutData) {
  property.heartbeatRate = {1, 0};
  makeWriter(COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID);
  ASSERT_EQ(1, write(writer, history.add(1)));
  std::vector<SentMessage> m = sent(udp4);
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ("RTPS", m[0].magic);
  EXPECT_EQ(std::vector<int64_t>{1}, m[0].dataSns());
  EXPECT_EQ(0u, m[0].submessages.back().readerId) << "to every reader";
  EXPECT_EQ(COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, m[0].submessages.back().writerId);
  advance(1);
  EXPECT_EQ(std::vector<int64_t>{1}, only(sent(udp4)).dataSns());
  // One round in which the history gives nothing: skipped, and the repeats go on.
  history.failRequests = 1;
  advance(1);
  EXPECT_TRUE(sent(udp4).empty());
  advance(1);
  EXPECT_EQ(std::vector<int64_t>{1}, only(sent(udp4)).dataSns()) << "the announcements went on";
  EXPECT_EQ(history.lent, history.returned);
}

TEST_F(AnonWriterSendTest, WriterThatDoesNotRepeatSendsHeartbeats) {
  property.repeatLastSample = 0;
  property.heartbeatRate = {2, 0};
  makeWriter();
  advance(2);
  std::vector<SentMessage> m = sent(udp4);
  ASSERT_EQ(1u, m.size());
  ASSERT_EQ(1, m[0].countOf(MIG_RTPS_HEARTBEAT));
  const SentSubmessage &hb = m[0].submessages.back();
  // The mask covers the final bit 0x02 and the liveliness bit 0x04: a periodic heartbeat is final,
  // so it demands no ACKNACK, and it makes no statement on liveliness.
  EXPECT_EQ(0x02, hb.flags & 0x06);
  EXPECT_EQ(1, hb.sn);
  EXPECT_EQ(0, hb.second);
  EXPECT_EQ(1, hb.count);
  advance(2);
  EXPECT_EQ(2, only(sent(udp4)).submessages.back().count);
}

TEST_F(AnonWriterSendTest, LivelinessDelayPlacesTheFirstAndTheRateTheOthers) {
  property.livelinessDelay = {3, 0};
  // With a delay of 3 s and a rate of 10 s the liveliness heartbeats are due at 3 and 13, not at
  // 10 and 20. The loop stops at 13, before the next one at 23.
  property.heartbeatRate = {10, 0};
  property.repeatLastSample = 0;
  makeWriter();
  std::vector<int> at;
  for (int t = 1; t <= 13; ++t) {
    advance(1);
    for (const SentMessage &m : sent(udp4)) {
      for (const SentSubmessage &s : m.submessages) {
        // The bit 0x04 singles out liveliness heartbeats; the ordinary periodic one, due at 10 s
        // because this writer does not repeat samples, is left out of the list.
        if (s.id == MIG_RTPS_HEARTBEAT && (s.flags & 0x04)) at.push_back(t);
      }
    }
  }
  EXPECT_EQ((std::vector<int>{3, 13}), at);
  ASSERT_EQ(1, methods()->assertLiveliness(methods(), &writer, worker));
  const SentSubmessage hb = only(sent(udp4)).submessages.back();
  EXPECT_EQ(0x06, hb.flags & 0x06);
}

TEST_F(AnonWriterSendTest, DirectedSamples) {
  AnonLogCapture log;
  makeWriter();
  ASSERT_EQ(1, assertReader(writer, kOther, {locatorOf(1, "127.0.0.2", 7412)}));
  MIGGeneratorSample *s = history.add(1);
  s->targetReaderGuid = kOther;
  ASSERT_EQ(1, write(writer, s));
  const SentMessage m = only(sent(udp4));
  EXPECT_EQ(7412u, m.port) << "only the directed reader";
  EXPECT_EQ(kOther.objectId, m.submessages.back().readerId);
  // An unknown reader: nothing sent, not a failure.
  s->targetReaderGuid = {{9, 9, 9}, 9};
  EXPECT_EQ(1, write(writer, s));
  EXPECT_TRUE(sent(udp4).empty());
  // The announcement writer keeps no reader per peer.
  REDAWeakReference announcer{};
  ASSERT_EQ(1, create(COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, &announcer, history, &property));
  s->targetReaderGuid = kOther;
  EXPECT_EQ(0, write(announcer, s));
  EXPECT_TRUE(log.contains("!(((*writerKey) != (0x000100C2)) && ((*writerKey) != (0x00020182)))")) << log.text();
}

TEST_F(AnonWriterSendTest, LocatorListSelectsDestinationsAndFallsBackToTheDomainBroadcast) {
  property.domainBroadcastLocator = locatorOf(1, "239.255.0.1", 7400);
  ASSERT_EQ(1, create(COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, &writer, history, &property));
  std::vector<QEXNetioLocator> peers;
  for (uint32_t i = 0; i < 20; ++i) peers.push_back(locatorOf(1, "127.0.0.1", 7500 + i));
  ASSERT_EQ(1, assertReader(writer, kPeer, peers));
  MIGGeneratorSample *s = history.add(1);
  // Twenty matching locators: the one message goes to all twenty.
  s->destinationLocators = peers.data();
  s->destinationLocatorCount = 20;
  ASSERT_EQ(1, write(writer, s));
  EXPECT_EQ(20u, sent(udp4).size());
  const QEXNetioLocator two[] = {peers[3], peers[17]};
  // The sample points into two, which must outlive the write. peers[3] and peers[17] are ports
  // 7503 and 7517, compared as sets so that the order of sending does not matter.
  s->destinationLocators = two;
  s->destinationLocatorCount = 2;
  ASSERT_EQ(1, write(writer, s));
  std::vector<SentMessage> m = sent(udp4);
  ASSERT_EQ(2u, m.size());
  EXPECT_EQ((std::set<uint32_t>{7503, 7517}), (std::set<uint32_t>{m[0].port, m[1].port}));
  // No peer matches, the broadcast locator does: an "RTPX" message to it alone.
  const QEXNetioLocator broadcast[] = {locatorOf(1, "127.0.0.9", 1), property.domainBroadcastLocator};
  s->destinationLocators = broadcast;
  s->destinationLocatorCount = 2;
  ASSERT_EQ(1, write(writer, s));
  const SentMessage b = only(sent(udp4));
  EXPECT_EQ("RTPX", b.magic);
  EXPECT_EQ(7400u, b.port);
  // Nothing matches at all: nothing sent, not a failure.
  s->destinationLocatorCount = 1;
  EXPECT_EQ(1, write(writer, s));
  EXPECT_TRUE(sent(udp4).empty());
}

TEST_F(AnonWriterSendTest, DomainBroadcastRepeatsTheLastSampleInRtpxMessages) {
  // A 100 s rate keeps the ordinary repeat out of the 20 s watched, and no reader is asserted, so
  // anything captured has to be a broadcast.
  property.heartbeatRate = {100, 0};
  property.domainBroadcastPeriod = {5, 0};
  ASSERT_EQ(1, create(COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, &writer, history, &property));
  // Set later, as participant discovery does.
  property.domainBroadcastLocator = locatorOf(1, "239.255.0.1", 7400);
  ASSERT_EQ(1, methods()->setWriterProperty(methods(), &writer,
                                             reinterpret_cast<const COMMENDSrWriterServiceWriterProperty *>(&property),
                                             worker));
  // Number 4 rather than 1 shows that the broadcast takes the last sample written, not the start
  // of the range.
  ASSERT_EQ(1, write(writer, history.add(4)));
  int broadcasts = 0;
  for (int t = 0; t < 20; ++t) {
    advance(1);
    for (const SentMessage &m : sent(udp4)) {
      EXPECT_EQ("RTPX", m.magic);
      EXPECT_EQ(7400u, m.port);
      EXPECT_EQ(std::vector<int64_t>{4}, m.dataSns());
      ++broadcasts;
    }
  }
  // Due at 0, 5, 10, 15 and 20 s, which makes five; the one due at 0 is collected in the first
  // round of the loop.
  EXPECT_EQ(5, broadcasts) << "at once, then every 5 s from the posted time";
}

TEST_F(AnonWriterSendTest, InlineQosSentinelIsAddedOnce) {
  makeWriter();
  REDAFastBufferPoolProperty pp = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  REDAFastBufferPool *pool = REDAFastBufferPool_new(64, 8, &pp);
  ASSERT_NE(nullptr, pool);
  char *qos = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
  MIGGeneratorSample *s = sampleWithInlineQos(pool, qos);
  ASSERT_EQ(1, write(writer, s));
  EXPECT_EQ(12, s->inlineQos.length);
  EXPECT_EQ(std::string("\x01\x00\x00\x00", 4), std::string(qos + 8, 4)) << "the sentinel, length 0";
  // The first write changed the sample in place, 8 bytes plus 4 making 12. Were the sentinel
  // appended again, the length would grow to 16.
  ASSERT_EQ(1, write(writer, s));
  EXPECT_EQ(12, s->inlineQos.length) << "the second write finds its sentinel";
  std::vector<SentMessage> m = sent(udp4);
  ASSERT_EQ(2u, m.size());
  EXPECT_EQ(m[0].submessages.back().payload, m[1].submessages.back().payload);
  // The buffer was taken by the test and goes back before the pool is deleted; s still points at
  // it and must not be written again.
  REDAFastBufferPool_returnBuffer(pool, qos);
  REDAFastBufferPool_delete(pool);
}

// A list that fills its buffer leaves no room for the sentinel: the write fails rather than send
// a list without its end or with half of one.
TEST_F(AnonWriterSendTest, InlineQosWithoutRoomForTheSentinelIsNotSent) {
  AnonLogCapture log;
  makeWriter();
  REDAFastBufferPoolProperty pp = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  REDAFastBufferPool *pool = REDAFastBufferPool_new(8, 8, &pp);
  ASSERT_NE(nullptr, pool);
  // Guards the test itself: a pool that rounded the buffer size up would leave room for the
  // sentinel, and the failure expected below would not come.
  ASSERT_EQ(8, REDAFastBufferPool_getBufferSize(pool));
  char *qos = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
  MIGGeneratorSample *s = sampleWithInlineQos(pool, qos);
  EXPECT_EQ(0, write(writer, s));
  EXPECT_TRUE(log.contains("room for the inline QoS sentinel")) << log.text();
  EXPECT_EQ(8, s->inlineQos.length);
  EXPECT_EQ(std::string(INLINE_QOS_PARAMETER, 8), std::string(qos, 8));
  EXPECT_TRUE(sent(udp4).empty());
  REDAFastBufferPool_returnBuffer(pool, qos);
  REDAFastBufferPool_delete(pool);
}

// ---------------------------------------------------------------------------------------------
// Answers to ACKNACKs

class AnonWriterAnswerTest : public AnonWriterSendTest {
 protected:
  // Creates a writer that answers requests, with its samples already in the history and not passed
  // to write(). The range given to create runs from 1 to the last entry, or to 0 for an empty
  // list, so the numbers must ascend. {1, 2, 3, 5} yields the range 1 to 5, with 4 as a hole that
  // the range does not show.
  void makeReplyWriter(const std::vector<int64_t> &sns, size_t size = 8) {
    property.replyOnly = 1;
    property.repeatLastSample = 0;
    for (int64_t sn : sns) history.add(sn, size);
    const REDASequenceNumber first = REDASequenceNumber_fromInt64(1);
    const REDASequenceNumber last = REDASequenceNumber_fromInt64(sns.empty() ? 0 : sns.back());
    ASSERT_EQ(1, create(USER_ANON_WRITER_OID, &writer, history, &property, &first, &last));
    ASSERT_EQ(1, assertReader(writer, kPeer, {readerLocator}));
  }
  // bits[i] asks for number lead + i, so ask(3, {1}) requests 3 alone. A null reply makes a
  // request without a reply locator.
  void ask(int64_t lead, const std::vector<int> &bits, const QEXNetioLocator *reply, bool final = false) {
    receive(acknack(PEER_PREFIX, PEER_READER_OID, USER_ANON_WRITER_OID, lead, bits, reply, final));
  }
  // The DATA numbers, GAP ranges and heartbeats of the messages, in order.
  static std::vector<std::string> contents(const std::vector<SentMessage> &messages) {
    std::vector<std::string> v;
    for (const SentMessage &m : messages) {
      for (const SentSubmessage &s : m.submessages) {
        if (s.id == MIG_RTPS_DATA) v.push_back("D" + std::to_string(s.sn));
        // For a GAP the second number is the first one not covered: G4-5 declares 4 alone
        // irrelevant. For a heartbeat it is the last number of the range, so H1-5 includes 5.
        if (s.id == MIG_RTPS_GAP) v.push_back("G" + std::to_string(s.sn) + "-" + std::to_string(s.second));
        if (s.id == MIG_RTPS_HEARTBEAT) v.push_back("H" + std::to_string(s.sn) + "-" + std::to_string(s.second));
      }
    }
    return v;
  }
};

struct ReplyKind {
  const char *name;
  int32_t kind;
  const char *address;
  int transport;  // 0 UDPv4, 1 UDPv6, 2 shared memory
};

class AnonWriterReplyKindTest : public AnonWriterAnswerTest, public ::testing::WithParamInterface<ReplyKind> {};

// Exactly the numbers asked for: DATA for those the history has, a GAP for the hole; and the
// answer goes to the reply locator with the kind it came with.
TEST_P(AnonWriterReplyKindTest, AnswersExactlyTheRequestToTheReplyLocator) {
  makeReplyWriter({1, 2, 3, 5});
  const QEXNetioLocator reply = locatorOf(GetParam().kind, GetParam().address, 7600);
  // Asks for 1, 3, 4 and 5 (4 is not in the history; 5 is where data goes on).
  ask(1, {1, 0, 1, 1, 1}, &reply);
  FakePlugin *plugins[] = {&udp4, &udp6, &shmem};
  FakePlugin &plugin = *plugins[GetParam().transport];
  std::vector<SentMessage> m = sent(plugin);
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ(7600u, m[0].port);
  EXPECT_EQ(0, std::memcmp(&reply.address, &m[0].address, sizeof reply.address));
  // Number 2 is in the history but was not requested, so it appears neither as DATA nor as GAP. 4
  // was requested and is missing, hence G4-5, and a heartbeat of the whole range ends the answer.
  EXPECT_EQ((std::vector<std::string>{"D1", "D3", "G4-5", "D5", "H1-5"}), contents(m));
  for (FakePlugin *p : plugins) {
    if (p != &plugin) {
      EXPECT_TRUE(sent(*p).empty()) << "nothing through another transport";
    }
  }
  EXPECT_EQ(history.lent, history.returned);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AnonWriterReplyKindTest,
                         ::testing::Values(ReplyKind{"UDPv4", 1, "127.0.0.5", 0},
                                           ReplyKind{"UDPv6", 2, "::1", 1},
                                           ReplyKind{"Shmem", QEX_NETIO_LOCATOR_KIND_SHMEM, "::5", 2}),
                         [](const ::testing::TestParamInfo<ReplyKind> &i) { return i.param.name; });

TEST_F(AnonWriterAnswerTest, RequestsThatAreNotAnswered) {
  AnonLogCapture log;
  makeReplyWriter({1, 2});
  const QEXNetioLocator reply = locatorOf(1, "127.0.0.5", 7600);
  ask(1, {0, 0}, &reply, true);
  EXPECT_TRUE(sent(udp4).empty()) << "a final ACKNACK that asks for nothing";
  // The request asks for a sample this time, but without a reply locator there is nowhere to send
  // the answer, so it is dropped with a log entry.
  ask(1, {1}, nullptr);
  EXPECT_TRUE(sent(udp4).empty());
  EXPECT_TRUE(log.contains("!valid reply destination")) << log.text();
  // A writer that repeats its data periodically ignores requests.
  COMMENDAnonWriterServiceWriterProperty_getDefault(&property);
  REDAWeakReference pushing{};
  // Another object id, because the first writer still exists. The request below has a set bit and
  // a reply locator, so only this writer's periodic mode explains the silence.
  ASSERT_EQ(1, create(0x000202C3, &pushing, history, &property));
  ASSERT_EQ(1, assertReader(pushing, kPeer, {readerLocator}));
  receive(acknack(PEER_PREFIX, PEER_READER_OID, 0x000202C3, 1, {1}, &reply));
  EXPECT_TRUE(sent(udp4).empty());
}

// A missing number whose history names no next relevant one is declared irrelevant alone, so
// that the answer moves on instead of asking for it for ever.
TEST_F(AnonWriterAnswerTest, MissingNumberWithoutNextRelevantMovesOn) {
  makeReplyWriter({1, 3});
  // With this set the history reports 2 as missing without saying where data goes on; the writer
  // has to step to 3 by itself, which gives G2-3 followed by D3.
  history.keepNextRelevant = true;
  const QEXNetioLocator reply = locatorOf(1, "127.0.0.5", 7600);
  ask(1, {1, 1, 1}, &reply);
  EXPECT_EQ((std::vector<std::string>{"D1", "G2-3", "D3", "H1-3"}), contents(sent(udp4)));
}

TEST_F(AnonWriterAnswerTest, ThirtyTwoSamplesPerMessageAndTheByteBudget) {
  std::vector<int64_t> sns;
  for (int64_t i = 1; i <= 40; ++i) sns.push_back(i);
  makeReplyWriter(sns, 100);
  const QEXNetioLocator reply = locatorOf(1, "127.0.0.5", 7600);
  // 40 samples of 100 bytes come to 4000, which the budget in force here must allow, so the limit
  // at work is the 32 samples lent at once: 32 first, then 8.
  ask(1, std::vector<int>(40, 1), &reply);
  std::vector<SentMessage> m = sent(udp4);
  std::vector<int64_t> all;
  for (const SentMessage &one : m) {
    const std::vector<int64_t> d = one.dataSns();
    all.insert(all.end(), d.begin(), d.end());
  }
  EXPECT_EQ(sns, all);
  EXPECT_EQ(32, history.mostLent) << "at most 32 samples lent at once";
  EXPECT_EQ(history.lent, history.returned);

  property.maxReplyBytes = 1050;
  ASSERT_EQ(1, methods()->setWriterProperty(methods(), &writer,
                                             reinterpret_cast<const COMMENDSrWriterServiceWriterProperty *>(&property),
                                             worker));
  ask(1, std::vector<int>(40, 1), &reply);
  size_t answered = 0;
  for (const SentMessage &one : sent(udp4)) answered += one.dataSns().size();
  // Ten samples take 1000 of the 1050 bytes; the eleventh would make 1100.
  EXPECT_EQ(10u, answered) << "the eleventh sample would pass the budget";
  EXPECT_EQ(history.lent, history.returned) << "the sample that did not fit is given back";
}

// Immediate answers to many peers: each reply destination is given back once its answer left.
TEST_F(AnonWriterAnswerTest, ImmediateAnswersGiveTheirDestinationsBack) {
  makeReplyWriter({1, 2});
  for (uint32_t peer = 0; peer < 100; ++peer) {
    // Every request comes from the same reader GUID; the reply port alone makes each one a new
    // destination.
    const QEXNetioLocator reply = locatorOf(1, "127.0.0.5", 20000 + peer);
    ask(1, {1, 1}, &reply);
  }
  EXPECT_EQ(100u, sent(udp4).size());
  cleanup();
  EXPECT_LE(udp4.liveSendResources(), 1) << "reply destinations are given back";
}

// A first requested sample larger than the whole budget: no DATA, only the heartbeat.
TEST_F(AnonWriterAnswerTest, SampleLargerThanTheBudgetIsNotSent) {
  // Must be set before makeReplyWriter, which creates the writer from property. A sample of 100
  // bytes cannot fit in 50, yet the heartbeat still tells the reader the range.
  property.maxReplyBytes = 50;
  makeReplyWriter({1, 2}, 100);
  const QEXNetioLocator reply = locatorOf(1, "127.0.0.5", 7600);
  ask(1, {1, 1}, &reply);
  EXPECT_EQ((std::vector<std::string>{"H1-2"}), contents(sent(udp4)));
  EXPECT_EQ(history.lent, history.returned);
}

// Requests within the reply delay are merged into one answer; once answered, the next request is
// answered again.
TEST_F(AnonWriterAnswerTest, DelayedRequestsMergeAndLaterOnesAreAnsweredAgain) {
  property.replyDelay = {1, 0};
  makeReplyWriter({1, 2, 3, 4});
  const QEXNetioLocator reply = locatorOf(1, "127.0.0.5", 7600);
  ask(1, {1}, &reply);
  // Lead 3 by itself acknowledges 1 and 2, but the earlier request for 1 must survive the merge:
  // the answer holds D1 and D3, and no GAP for 2, which was not asked for.
  ask(3, {1}, &reply);
  EXPECT_TRUE(sent(udp4).empty());
  EXPECT_EQ(1, recordCount(service->groupCursor));
  advance(2);
  EXPECT_EQ((std::vector<std::string>{"D1", "D3", "H1-4"}), contents(sent(udp4)));
  EXPECT_EQ(0, recordCount(service->groupCursor));
  ask(2, {1}, &reply);
  advance(2);
  EXPECT_EQ((std::vector<std::string>{"D2", "H1-4"}), contents(sent(udp4)));
}

// Many peers' requests: at most the cap of answers wait at once, each answer stays within the
// byte budget, and every reply destination is given back once answered.
TEST_F(AnonWriterAnswerTest, FloodOfRequestsStaysBounded) {
  AnonLogCapture log;
  property.replyDelay = {1, 0};
  // 300 bytes hold three of the 100-byte samples, while each request asks for 20.
  property.maxReplyBytes = 300;
  std::vector<int64_t> sns;
  for (int64_t i = 1; i <= 20; ++i) sns.push_back(i);
  makeReplyWriter(sns, 100);
  for (uint32_t peer = 0; peer < 3 * COMMEND_ANON_PENDING_REPLY_MAX; ++peer) {
    const QEXNetioLocator reply = locatorOf(1, "127.0.0.5", 10000 + peer);
    ask(1, std::vector<int>(20, 1), &reply);
  }
  EXPECT_EQ(COMMEND_ANON_PENDING_REPLY_MAX, recordCount(service->groupCursor));
  EXPECT_TRUE(log.contains("request dropped")) << log.text();
  advance(2);
  std::vector<SentMessage> m = sent(udp4);
  EXPECT_EQ(static_cast<size_t>(COMMEND_ANON_PENDING_REPLY_MAX), m.size());
  for (const SentMessage &one : m) {
    size_t bytes = 0;
    for (const SentSubmessage &s : one.submessages) bytes += s.id == MIG_RTPS_DATA ? s.payload : 0;
    EXPECT_LE(bytes, 300u);
  }
  EXPECT_EQ(0, recordCount(service->groupCursor));
  EXPECT_EQ(history.lent, history.returned);
  cleanup();
  EXPECT_LE(udp4.liveSendResources(), 1) << "reply destinations are given back";
}

}  // namespace
