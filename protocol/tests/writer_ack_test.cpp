// Acknowledgement processing of the reliable writer, fed through the message interpreter as a
// reader's datagrams: the count rules, positive acknowledgements, stale leads, NACKs and their
// repairs, multicast groups, the keep duration, and hostile bodies that must change nothing.
#include "protocol/tests/writer_protocol_fixture.h"

namespace korvane::test {
namespace {

constexpr uint8_t FINAL = 0x02;
constexpr uint8_t PURE_NACK = 0x04;

class WriterAckTest : public SrwFixture {
 protected:
  int64_t readerFirst(const REDAWeakReference &r) { return REDASequenceNumber_toInt64(readerCopy(r).firstUnackedSn); }
  int64_t writerFirst() { return REDASequenceNumber_toInt64(writerCopy()._firstUnackedSn); }
  // A writer holding 1..10 and one reader at 1.
  REDAWeakReference standard() {
    makeWriter();
    holdSamples(1, 10);
    REDAWeakReference r = addReader(1);
    capture.clear();
    return r;
  }
  // A writer holding 1..10 whose readers have acknowledged up to 4, and one volatile reader there.
  REDAWeakReference volatileReaderAtFive() {
    makeWriter();
    holdSamples(1, 10);
    REDAWeakReference r = addReader(1, {.firstUnacked = 5});
    writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_firstUnackedSn = {0, 5}; });
    capture.clear();
    return r;
  }
};

TEST_F(WriterAckTest, AFinalAcknowledgementMovesTheReaderAndTheWriter) {
  const REDAWeakReference r = standard();
  acknack(1, 6, 0, {}, 1, FINAL);
  EXPECT_EQ(6, readerFirst(r));
  EXPECT_EQ(6, writerFirst());
  EXPECT_EQ((std::vector<int64_t>{6}), listeners.firstUnacked);
  EXPECT_TRUE(sent().empty()) << "a positive acknowledgement asks for nothing";
  const COMMENDLocalWriterStatistics s = writerStats();
  EXPECT_EQ(1u, s.received_ack_count);
  EXPECT_EQ(0u, s.received_nack_count);
  EXPECT_EQ(static_cast<uint64_t>(8 + 4 + 4 + 12), s.received_ack_bytes);
  // Everything acknowledged: the reader leaves the pending list.
  acknack(1, 11, 0, {}, 2, FINAL);
  EXPECT_EQ(11, writerFirst());
  EXPECT_EQ(nullptr, readerCopy(r).pendingAckNode.inlineList);
}

// The count rule: a repeated or older count changes nothing; a count that wrapped past
// 0xFFFFFFFF is newer; an ACKNACK based at 0 is no ACKNACK at all and leaves the count as it was.
TEST_F(WriterAckTest, RepeatedAndOlderCountsAreIgnored) {
  const REDAWeakReference r = standard();
  struct Step {
    int64_t lead;
    uint32_t count;
    int64_t expected;
  };
  const Step steps[] = {
      {3, 0xFFFFFFF0u, 3},  // the first is taken whatever its count
      {5, 0xFFFFFFF0u, 3},  // the same count
      {5, 0xFFFFFFE0u, 3},  // older
      {5, 0x00000002u, 5},  // wrapped: newer
      {0, 0x00000004u, 5},  // based at 0: dropped, its count not taken
      {7, 0x00000003u, 7},  // so 3 is still newer
      {8, 0x00000001u, 7},  // older
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.lead);
    acknack(1, s.lead, 0, {}, s.count, FINAL);
    EXPECT_EQ(s.expected, readerFirst(r));
  }
}

TEST_F(WriterAckTest, AVolatileReaderBelowItsFirstRelevantNumberGetsAGapAndAFinalHeartbeat) {
  const REDAWeakReference r = volatileReaderAtFive();
  acknack(1, 2, 0, {}, 1, FINAL);
  const std::vector<CapturedMessage> messages = capture.messages();
  ASSERT_EQ(1u, messages.size()) << "one message";
  const std::vector<SentSubmessage> all = sent();
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ(0x08, all[0].id);
  EXPECT_EQ(2, all[0].first) << "GAP from the lead";
  EXPECT_EQ(5, all[0].last) << "up to the first number the reader may still get";
  EXPECT_TRUE(all[0].set.empty());
  EXPECT_EQ(0x07, all[1].id);
  EXPECT_EQ(FINAL, all[1].flags & FINAL);
  EXPECT_EQ(10, all[1].last);
  EXPECT_EQ(1u, writerStats().sent_gap_count);
  EXPECT_EQ(1u, writerStats().sent_heartbeat_count);
  EXPECT_EQ(5, readerFirst(r)) << "the stale lead does not move the reader back";
}

// Sequence numbers count from 1: an ACKNACK whose set is based below is invalid and dropped as a
// malformed one, whatever it asks for. A volatile reader behind the writer's first relevant number
// gets no GAP from 0 for it.
TEST_F(WriterAckTest, AnAcknackBasedBelowOneIsDroppedAsMalformed) {
  const REDAWeakReference r = volatileReaderAtFive();
  struct Case {
    int64_t lead;
    uint32_t numBits;
    std::vector<int64_t> set;
    uint8_t flags;
  } cases[] = {
      {0, 0, {}, 0},          // the preemptive form some readers send
      {0, 0, {}, FINAL},
      {0, 8, {1, 2}, 0},
      {-1, 4, {1}, 0},
      {-0x100000000ll, 0, {}, FINAL},
  };
  uint32_t count = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "lead " << c.lead << ", " << c.numBits << " bits");
    SrwLogCapture log;
    acknack(1, c.lead, c.numBits, c.set, count++, c.flags);
    EXPECT_TRUE(log.contains("malformed ACKNACK dropped")) << log.text();
    EXPECT_TRUE(sent().empty()) << "nothing answers it";
  }
  const COMMENDSrWriterRemoteReaderRW rr = readerCopy(r);
  EXPECT_EQ(5u, rr.droppedAckCount);
  EXPECT_EQ(5, readerFirst(r));
  EXPECT_EQ(1, rr.acceptNextAckCount) << "the count state is untouched";
  EXPECT_EQ(0u, writerStats().received_ack_count + writerStats().received_nack_count);
  EXPECT_EQ(0u, writerStats().sent_gap_count);
}

// A reader's preemptive ACKNACK, based at 1 without bits, asks the writer to announce itself. A
// volatile reader that joined after samples 1..10 gets the GAP of what it must not wait for and
// heartbeats of 1..10; the reader of a writer that holds nothing yet gets the heartbeat of an
// empty writer.
TEST_F(WriterAckTest, APreemptiveAcknackIsAnsweredWithAHeartbeat) {
  struct Case {
    const char *name;
    int64_t held;  // the writer holds 1..held
    int64_t readerFirst;
    std::vector<std::string> expected;
  } cases[] = {
      {"volatile reader after ten samples", 10, 11, {"G1-11", "H1-10", "H1-10"}},
      {"writer without samples", 0, 1, {"H1-0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    makeWriter();
    if (c.held > 0) holdSamples(1, c.held);
    const REDAWeakReference r = addReader(1, {.firstUnacked = c.readerFirst});
    writerState([&](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) {
      rw->_firstUnackedSn = REDASequenceNumber_fromInt64(c.readerFirst);
    });
    capture.clear();
    acknack(1, 1, 0, {}, 1);
    std::vector<std::string> shape;
    for (const SentSubmessage &s : sent()) {
      if (s.id == 0x08) shape.push_back("G" + std::to_string(s.first) + "-" + std::to_string(s.last));
      if (s.id == 0x07) shape.push_back("H" + std::to_string(s.first) + "-" + std::to_string(s.last));
    }
    EXPECT_EQ(c.expected, shape);
    EXPECT_EQ(0u, readerCopy(r).droppedAckCount);
    EXPECT_EQ(c.readerFirst, readerFirst(r));
  }
}

TEST_F(WriterAckTest, ADurableReaderBelowItsFirstRelevantNumberBecomesALateJoiner) {
  makeWriter();
  holdSamples(1, 10);
  const REDAWeakReference r = addReader(1, {.firstUnacked = 5, .historyMode = 1});
  readerState(r, [](COMMENDSrWriterRemoteReaderRW *rr) { rr->lateJoinerLastSn = {0, 10}; });
  writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_firstUnackedSn = {0, 5}; });
  capture.clear();
  acknack(1, 1, 0, {}, 1, FINAL);
  EXPECT_EQ(1, readerCopy(r).lateJoiner);
  EXPECT_EQ(0, readerCopy(r).caughtUp);
  EXPECT_EQ(1, writerCopy()._lateJoinerHeartbeatPosted);
  EXPECT_TRUE(only(sent(), 0x08).empty()) << "no GAP for a reader that gets the history";
}

TEST_F(WriterAckTest, ANackIsRepairedAtOnceWithTheMissingSamplesAndAHeartbeat) {
  const REDAWeakReference r = standard();
  acknack(1, 3, 4, {3, 5}, 1);
  EXPECT_EQ(3, readerFirst(r));
  const std::vector<SentSubmessage> all = sent();
  const std::vector<SentSubmessage> data = only(all, 0x15);
  ASSERT_EQ(2u, data.size());
  EXPECT_EQ(3, data[0].first);
  EXPECT_EQ(5, data[1].first);
  EXPECT_FALSE(only(all, 0x07).empty()) << "the repair closes with a heartbeat";
  EXPECT_EQ(1u, writerStats().received_nack_count);
  EXPECT_EQ(0, listeners.history.loans) << "every loan returned";
}

TEST_F(WriterAckTest, ANonFinalEmptyAcknowledgementIsANackAnsweredWithAHeartbeat) {
  standard();
  acknack(1, 4, 0, {}, 1);
  EXPECT_EQ(1u, writerStats().received_nack_count);
  EXPECT_EQ(0u, writerStats().received_ack_count);
  EXPECT_FALSE(only(sent(), 0x07).empty());
}

// The pure-NACK flag is this system's own meaning of a bit the standard reserves: from one of its
// readers the set only asks for repairs; from another vendor's reader the flag means nothing and
// the ACKNACK also acknowledges what lies below its base.
TEST_F(WriterAckTest, APureNackRepairsWhatItListsAndLeavesTheAcknowledgementStateOnlyFromThisVendor) {
  struct Case {
    const char *name;
    uint16_t vendor;
    int64_t acknowledged;  // the reader's first unacknowledged number afterwards
  } cases[] = {
      {"this system's reader", MIG_RTPS_OWN_VENDOR_ID, 1},
      {"another vendor's reader", 0x0101, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    listeners.firstUnacked.clear();
    const REDAWeakReference r = standard();
    Datagram d({1, REMOTE_PREFIX.appId, REMOTE_PREFIX.instanceId}, c.vendor);
    d.infoDst(LOCAL_PREFIX);
    d.sub(0x06, 0x01 | PURE_NACK, ackBody(6, 2, {6, 7}, 1, true));
    parse(d);
    EXPECT_EQ(c.acknowledged, readerFirst(r));
    EXPECT_EQ(c.acknowledged, writerFirst());
    const std::vector<SentSubmessage> data = only(sent(), 0x15);
    ASSERT_EQ(2u, data.size());
    EXPECT_EQ(6, data[0].first);
    EXPECT_EQ(7, data[1].first);
  }
}

// A delayed answer to a pure NACK keeps the NACK's set in a buffer of the writer until the NACK
// response event runs. The event gives it back; when the reader goes first, its removal does, and
// the event, finding no reader, sends nothing and touches nothing.
TEST_F(WriterAckTest, ThePureNackSetOfADelayedAnswerIsGivenBackByTheEventOrTheReadersRemoval) {
  listeners.delayResponse = true;
  standard();
  const auto inUse = [&] {
    int32_t n = -1;
    writerState([&](COMMENDSrWriterRO *ro, COMMENDSrWriterRW *) {
      REDAFastBufferPoolInfo info{};
      REDAFastBufferPool_getInfo(ro->_nackBitmapPool, &info);
      n = info.buffersInUse;
    });
    return n;
  };
  acknack(1, 6, 2, {6, 7}, 1, PURE_NACK);
  EXPECT_EQ(1, inUse()) << "held for the event";
  EXPECT_TRUE(sent().empty()) << "the answer waits";
  advance(listeners.responseDelay);
  EXPECT_EQ(2u, only(sent(), 0x15).size()) << "the event repairs what the set lists";
  EXPECT_EQ(0, inUse()) << "and gives the set back";

  acknack(1, 8, 1, {8}, 2, PURE_NACK);
  acknack(1, 9, 1, {9}, 3, PURE_NACK);
  EXPECT_EQ(2, inUse());
  const MIGRtpsGuid guid = {{1, REMOTE_PREFIX.appId, REMOTE_PREFIX.instanceId}, kSrwReaderOid};
  ASSERT_EQ(1, service->methods.removeRemoteReader(&service->methods, kSrwWriterOid, &guid, worker));
  EXPECT_EQ(0, inUse()) << "the reader's removal gives back what its events still held";
  int canBeDeleted = 0;
  for (int i = 0; i < 4; ++i) REDADatabase_cleanup(capture.database(), &canBeDeleted, worker);
  advance(listeners.responseDelay);
  EXPECT_TRUE(sent().empty()) << "nothing for a reader that is gone";
  EXPECT_EQ(0, inUse());
}

TEST_F(WriterAckTest, BatchAndSessionAcknowledgementsNeedTheirWriterKinds) {
  const REDAWeakReference r = standard();
  acknack(1, 5, 0, {}, 1, FINAL, 0x17);
  acknack(1, 6, 0, {}, 2, FINAL, 0x1a);
  EXPECT_EQ(1, readerFirst(r));
  writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->parent._batchingEnabled = 1; });
  acknack(1, 5, 0, {}, 3, FINAL, 0x17);
  EXPECT_EQ(5, readerFirst(r));
}

TEST_F(WriterAckTest, NackSuppressionHoldsBackARepeatedNackUntilItsDurationElapsed) {
  property.nackSuppressionDuration = {1, 0};
  const REDAWeakReference r = standard();
  // A reader never repaired is never held back, even below the last NACK it sent.
  readerState(r, [](COMMENDSrWriterRemoteReaderRW *rr) { rr->lastNackFirstMissingSn = {0, 5}; });
  acknack(1, 3, 1, {3}, 1);
  EXPECT_EQ(1u, only(sent(), 0x15).size());
  readerState(r, [&](COMMENDSrWriterRemoteReaderRW *rr) { rr->timeOfLastRepair = clock.now; });
  SrwLogCapture log;
  clock.now = QEXNtpTime_add(clock.now, {0, 0x80000000u});
  acknack(1, 3, 1, {3}, 2);
  EXPECT_TRUE(only(sent(), 0x15).empty()) << "suppressed";
  clock.now = QEXNtpTime_add(clock.now, {0, 0x80000000u});
  acknack(1, 3, 1, {3}, 3);
  EXPECT_EQ(1u, only(sent(), 0x15).size()) << "the duration has elapsed";
}

TEST_F(WriterAckTest, AnInactiveReaderThatProgressesIsActiveAgain) {
  const REDAWeakReference r = standard();
  writerState([&](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) {
    readerState(r, [](COMMENDSrWriterRemoteReaderRW *rr) { rr->flags &= ~COMMEND_SRW_RR_FLAG_ACTIVE; });
    --rw->_numActiveRR;
    ++rw->_numInactiveRR;
    --rw->_numRRAtCurUnackedSn;
  });
  acknack(1, 4, 0, {}, 1, FINAL);
  EXPECT_EQ(1, listeners.active);
  const COMMENDSrWriterRW w = writerCopy();
  EXPECT_EQ(1, w._numActiveRR);
  EXPECT_EQ(0, w._numInactiveRR);
  EXPECT_EQ(4, REDASequenceNumber_toInt64(w._firstUnackedSn));
}

TEST_F(WriterAckTest, TheAdaptiveKeepDurationGrowsByItsFactorOnANack) {
  property.adaptiveSampleKeepDuration = 1;
  property.minSampleKeepDuration = {0, 0x00418937u};  // 1 ms
  property.maxSampleKeepDuration = {1, 0};
  makeWriter();
  holdSamples(1, 10);
  addReader(1, {.positiveAcks = false});
  writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_sampleKeepDuration = {0, 0x00418937u}; });
  acknack(1, 3, 1, {3}, 1);
  ASSERT_EQ(1u, listeners.keepDurations.size());
  // 150 % under the 655/65536 scaling: 1.4991 ms, not 1.5 ms.
  EXPECT_EQ(0, listeners.keepDurations[0].sec);
  EXPECT_EQ(0x00623FFFu, listeners.keepDurations[0].frac);
  EXPECT_EQ(0, QEXNtpTime_compare(writerCopy()._sampleKeepDuration, listeners.keepDurations[0]));
}

// Multicast resend threshold: 1, the first NACK marks the group for multicast; 2, the second
// distinct reader does; 3, the third distinct reader does, and repeats of a reader do not.
TEST_F(WriterAckTest, TheMulticastResendThresholdDecidesHowAGroupIsRepaired) {
  struct Case {
    int32_t threshold;
    std::vector<uint32_t> nackingHosts;
    bool multicast;
  };
  const Case cases[] = {
      {1, {1}, true},       {2, {1}, false},       {2, {1, 1}, false}, {2, {1, 2}, true},
      {3, {1, 2}, false},   {3, {1, 2, 2}, false}, {3, {1, 2, 3}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << ", " << c.nackingHosts.size() << " NACKs");
    TearDown();
    readers.clear();
    destinations.clear();
    capture.clear();
    SetUp();
    property.multicastResendThreshold = c.threshold;
    listeners.delayResponse = true;  // keep the group's collected state for the delayed answer
    service->_sendDataEventListener.base.onEvent = [](QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *,
                                                      const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                      QEXEventGeneratorListenerStorage *, REDAWorker *) -> int32_t {
      return 0;
    };
    makeWriter();
    holdSamples(1, 10);
    const REDAWeakReference group = destination(7700);
    const REDAWeakReference groupWR = groupOn(group);
    for (uint32_t host : {1u, 2u, 3u}) addReader(host, {.multicastDestination = &group, .groupRecord = &groupWR});
    uint32_t count = 1;
    for (uint32_t host : c.nackingHosts) acknack(host, 3, 2, {3, 4}, count++);
    REDACursor *gc = COMMENDSrWriterService_startCursor(service->_groupCursorPW, worker, "test", "test", false);
    ASSERT_NE(nullptr, gc);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(gc, nullptr, &groupWR));
    const auto *g = static_cast<const COMMENDSrWriterGroupRW *>(REDACursor_modifyReadWriteArea(gc, nullptr));
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(c.multicast, (g->flags & COMMEND_SRW_GROUP_FLAG_MULTICAST) != 0);
    EXPECT_NE(0u, g->flags & COMMEND_SRW_GROUP_FLAG_REPAIR_PENDING);
    REDACursor_finish(gc);
  }
}

// Hostile bodies reach the writer only as the interpreter checked them: short bodies and bit
// counts above 256 are dropped (and counted) there, and none of them moves the reader's
// acknowledgement state or makes the writer send.
TEST_F(WriterAckTest, MalformedAcknowledgementsAreDroppedWithoutEffect) {
  const REDAWeakReference r = standard();
  struct Case {
    const char *name;
    Bytes body;
  };
  std::vector<Case> cases;
  {
    Bytes b = ackBody(6, 32, {}, 1, true);
    b.v.resize(b.v.size() - 4);  // no count
    cases.push_back({"without its count", b});
  }
  {
    Bytes b = ackBody(6, 64, {}, 1, true);
    b.v.resize(8 + 8 + 4 + 4);  // one of two words
    cases.push_back({"short of its words", b});
  }
  {
    Bytes b;
    b.be32(kSrwReaderOid).be32(kSrwWriterOid).sn(0, 6, true).u32(300, true);
    for (int i = 0; i < 10; ++i) b.u32(0, true);
    cases.push_back({"300 bits", b});
  }
  {
    Bytes b;
    b.be32(kSrwReaderOid).be32(kSrwWriterOid).sn(0, 6, true);
    cases.push_back({"without its bit count", b});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t before = interpreterStat().malformedSubmessageCount;
    Datagram d = from(1);
    d.sub(0x06, 0x01 | FINAL, c.body);
    parse(d);
    EXPECT_EQ(before + 1, interpreterStat().malformedSubmessageCount);
    EXPECT_EQ(1, readerFirst(r));
    EXPECT_EQ(0u, writerStats().received_ack_count + writerStats().received_nack_count);
    EXPECT_TRUE(sent().empty());
  }
  // The writer still answers a sound acknowledgement afterwards.
  acknack(1, 6, 0, {}, 9, FINAL);
  EXPECT_EQ(6, readerFirst(r));
}

// The handler does not trust a context whose length is shorter than what its set needs, even
// when the octets behind the length would read as a sound acknowledgement.
TEST_F(WriterAckTest, AContextShorterThanItsSetIsDroppedByTheWriter) {
  const REDAWeakReference r = standard();
  Bytes body = ackBody(6, 32, {6}, 1, true);
  std::vector<char> octets(body.v.begin() + 8, body.v.end());  // after the entity ids
  MIGInterpreterContext ctx{};
  ctx.sourceVersion = 0x0201;
  ctx.sourceVendorId = MIG_RTPS_OWN_VENDOR_ID;
  ctx.submessageId = 0x06;
  ctx.submessageFlags = 0x01 | FINAL;
  ctx.submessageBody = octets.data();
  ctx.submessageLength = 12;  // the lead and the bit count only
  ctx.setBitCount = 32;
  MIGInterpreterListenerStorage storage{};
  std::memcpy(storage.octets, &r, sizeof r);
  SrwLogCapture log;
  COMMENDSrWriterService_onSubmessage(&service->_onSubmessageListener, &ctx, &clock.now, &storage, worker);
  EXPECT_TRUE(log.contains("malformed ACKNACK")) << log.text();
  EXPECT_EQ(1u, readerCopy(r).droppedAckCount);
  EXPECT_EQ(1, readerFirst(r));
  EXPECT_EQ(0u, writerStats().received_nack_count);
  EXPECT_TRUE(sent().empty());
}

// Counters that disagree with where the acknowledging reader stood used to drop the
// acknowledgement after the reader had already moved: the writer's number stayed behind.
TEST_F(WriterAckTest, DriftedCountersAreRecountedAndTheWriterMovesOn) {
  const REDAWeakReference r = standard();
  writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_numRRAtCurUnackedSn = 0; });  // lost track
  acknack(1, 11, 0, {}, 1, FINAL);
  EXPECT_EQ(11, readerFirst(r));
  EXPECT_EQ(11, writerFirst()) << "the writer follows its reader at once";
  EXPECT_EQ((std::vector<int64_t>{11}), listeners.firstUnacked);
  const COMMENDSrWriterRW w = writerCopy();
  EXPECT_EQ(0, w._numRRAtCurUnackedSn);
  EXPECT_EQ(0, w._numRRBehindCurUnackedSn);
  EXPECT_EQ(0, w._recomputeFirstUnackedByAll);
}

TEST_F(WriterAckTest, SubmessagesOfAReaderThatIsNoLongerValidAreIgnored) {
  const REDAWeakReference r = standard();
  readerState(r, [](COMMENDSrWriterRemoteReaderRW *rr) { rr->flags &= ~COMMEND_SRW_RR_FLAG_VALID; });
  acknack(1, 6, 0, {}, 1, FINAL);
  EXPECT_EQ(1, readerFirst(r));
  EXPECT_EQ(0u, writerStats().received_ack_count);
}

}  // namespace
}  // namespace korvane::test
