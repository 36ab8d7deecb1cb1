// The reliable reader against a writer's datagrams built from the standard: delivery order, the
// window, heartbeats and GAPs, and the ACKNACK and NACK_FRAG bytes it answers with.
#include <algorithm>

#include "protocol/tests/sr_reader_fixture.h"

namespace korvane::test {
namespace {

using SrReaderTest = SrReaderFixture;

uint32_t malformedCount(MIGInterpreter *interpreter, REDAWorker *worker) {
  MIGInterpreterStat s{};
  MIGInterpreter_getStat(interpreter, &s, 0, worker);
  return s.malformedSubmessageCount;
}

TEST_F(SrReaderTest, OutOfOrderSamplesAreHandedOverAtOnceWithLeadNextAndReservedCount) {
  makeReaderAndWriter();
  sendData(1);
  sendData(3);
  sendData(2);
  ASSERT_EQ(3u, listeners.deliveries.size());
  const struct {
    int64_t sn, lead, next;
    int32_t reserved;
  } expected[] = {{1, 1, 2, 1}, {3, 2, 2, 2}, {2, 2, 4, -1}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(expected[i].sn, listeners.deliveries[i].sn) << i;
    EXPECT_EQ(expected[i].lead, listeners.deliveries[i].lead) << i;
    EXPECT_EQ(expected[i].next, listeners.deliveries[i].nextRelSn) << i;
    EXPECT_EQ(expected[i].reserved, listeners.deliveries[i].reservedCount) << i;
  }
  EXPECT_EQ(payloadOf(3), listeners.deliveries[1].payload);
  EXPECT_EQ(4, lead());
  EXPECT_EQ(0, matched().uncommitted_sample_count);
}

TEST_F(SrReaderTest, DuplicatesOldAndBeyondWindowSamplesAreCountedApart) {
  readerProperty.receiveWindowSize = 64;
  makeReaderAndWriter();
  sendData(1);
  sendData(1);   // duplicate below the lead
  sendData(3);
  sendData(3);   // duplicate inside the window
  sendData(66);  // lead 2 + 64: beyond the window
  EXPECT_EQ(2u, listeners.deliveries.size());
  COMMENDLocalReaderStatistics s = local();
  EXPECT_EQ(2u, s.received_sample_count);
  EXPECT_EQ(2u, s.duplicate_sample_count);
  EXPECT_EQ(2u, matched().duplicate_sample_count);
  sendData(65);  // the last number inside the window is taken
  EXPECT_EQ(3u, listeners.deliveries.size());
}

TEST_F(SrReaderTest, ARejectedSampleIsAskedForAgain) {
  makeReaderAndWriter();
  listeners.reject = {2};
  sendData(1);
  sendData(2);
  sendData(3);
  EXPECT_EQ(1u, local().rejected_sample_count);
  sendHeartbeat(1, 3);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(0x06, acks[0].id);
  EXPECT_EQ(2, acks[0].base);
  EXPECT_EQ(std::vector<int64_t>({2}), acks[0].set);
  EXPECT_FALSE(acks[0].final());
  sendData(2);
  EXPECT_EQ(4, lead());
}

TEST_F(SrReaderTest, HeartbeatRepliesNackTheHolesThenAcknowledgeWithTheFinalFlag) {
  makeReaderAndWriter();
  sendData(1);
  sendData(3);
  sendData(5);
  const COMMENDLocalReaderStatistics before = local();
  sendHeartbeat(1, 6);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  const DecodedAck first = acks[0];
  EXPECT_EQ(kReaderOid, first.readerId);
  EXPECT_EQ(kWriterId, first.writerId);
  EXPECT_EQ(2, first.base);
  EXPECT_EQ((std::vector<int64_t>{2, 4, 6}), first.set);
  EXPECT_FALSE(first.final());
  EXPECT_EQ(before.sent_nack_count + 1, local().sent_nack_count);

  // A repeated count is stale: nothing changes, nothing is sent (past the suppression delay, so
  // that only the count keeps the reply back).
  advanceClock(1);
  --hbCount;
  sendHeartbeat(1, 6);
  EXPECT_TRUE(sent().empty());

  sendData(2);
  sendData(4);
  sendData(6);
  advanceClock(1);
  sendHeartbeat(1, 6);
  acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(7, acks[0].base);
  EXPECT_EQ(0u, acks[0].numBits);
  EXPECT_TRUE(acks[0].final());
  EXPECT_GT(acks[0].count, first.count);
  EXPECT_EQ(before.sent_ack_count + 1, local().sent_ack_count);

  // A final HEARTBEAT with nothing missing gets no reply.
  sendHeartbeat(1, 6, 0x02);
  EXPECT_TRUE(sent().empty());
}

// first = last announces one sample: the writer has something, so its count is filtered like any.
TEST_F(SrReaderTest, ARepeatedCountIsStaleWhenFirstEqualsLast) {
  makeReaderAndWriter();
  sendData(1);
  sendHeartbeat(2, 2);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(std::vector<int64_t>({2}), acks[0].set);
  advanceClock(1);
  --hbCount;
  sendHeartbeat(2, 2);
  EXPECT_TRUE(sent().empty()) << "the same count again is stale";
  advanceClock(1);
  sendHeartbeat(2, 2);
  EXPECT_EQ(1u, sent().size()) << "a newer count is answered";
}

TEST_F(SrReaderTest, RepeatedNackOfTheSameLeadIsSuppressedWithinTheSuppressionDuration) {
  makeReaderAndWriter();
  sendData(2);
  sendHeartbeat(1, 2);
  ASSERT_EQ(1u, sent().size());
  sendHeartbeat(1, 2);
  EXPECT_TRUE(sent().empty()) << "suppressed within 1/32 s";
  advanceClock(1);
  sendHeartbeat(1, 2);
  EXPECT_EQ(1u, sent().size());
}

TEST_F(SrReaderTest, FreeCountLimitsWhatIsAskedFor) {
  makeReaderAndWriter();
  sendData(1);
  listeners.freeCount = 3;
  sendHeartbeat(1, 100);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(2, acks[0].base);
  ASSERT_FALSE(acks[0].set.empty());
  EXPECT_LE(acks[0].set.back(), 4) << "nothing beyond highestDeliveredSn + free count";
}

TEST_F(SrReaderTest, FirstHeartbeatAheadOfTheLeadCommitsWithoutLossLaterOnesReportLoss) {
  makeReaderAndWriter();
  sendHeartbeat(5, 10);
  EXPECT_TRUE(listeners.losses.empty());
  ASSERT_EQ(1u, listeners.commits.size());
  EXPECT_EQ(5, listeners.commits[0]);
  EXPECT_EQ(-1, listeners.commitReserved[0]);
  EXPECT_EQ(1, listeners.firstHeartbeats);
  sent();
  sendHeartbeat(8, 10);
  ASSERT_EQ(1u, listeners.losses.size());
  EXPECT_EQ(3, listeners.losses[0].lostCount);
  EXPECT_EQ(8, lead());
}

// A HEARTBEAT with the liveliness flag (with the final flag, as writers send it) asserts the
// writer's liveliness and announces its range like any other.
TEST_F(SrReaderTest, LivelinessHeartbeatAlsoAnnouncesItsRange) {
  constexpr uint8_t kFinalLiveliness = 0x02 | 0x04;
  makeReaderAndWriter();
  sendData(1, kForeignVendor);
  sendData(3, kForeignVendor);
  listeners.clear();
  sendHeartbeat(1, 4, kFinalLiveliness, kForeignVendor);
  EXPECT_GT(listeners.activeReports, 0);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size()) << "what is missing is asked for, even after a final HEARTBEAT";
  EXPECT_EQ((std::vector<int64_t>{2, 4}), acks[0].set);
  advanceClock(1);
  sendHeartbeat(3, 5, kFinalLiveliness, kForeignVendor);
  ASSERT_EQ(1u, listeners.losses.size()) << "2 is no longer available";
  EXPECT_EQ(1, listeners.losses[0].lostCount);
  EXPECT_EQ(4, lead());
}

TEST_F(SrReaderTest, EmptyHeartbeatMakesAnyNextCountAcceptable) {
  makeReaderAndWriter();
  sendHeartbeat(1, 0);
  sent();
  hbCount = 0;  // the writer restarted its counts
  sendData(2);
  sendHeartbeat(1, 2);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(std::vector<int64_t>({1}), acks[0].set);
}

TEST_F(SrReaderTest, GapWithRangeAndBitmapMarksNumbersIrrelevant) {
  makeReaderAndWriter();
  sendData(1);
  // GAP: 2..4 from the range, 5 and 7 from the list based at 5; 6 stays missing.
  Datagram d = datagram();
  Wire::gap(d, 2, 5, {true, false, true});
  parse(d);
  EXPECT_EQ(6, lead());
  ASSERT_FALSE(listeners.commits.empty());
  EXPECT_EQ(6, listeners.commits.back());
  EXPECT_EQ(1u, local().received_gap_count);
  sendData(6);
  EXPECT_EQ(8, lead());
}

TEST_F(SrReaderTest, PreemptiveAckNackIsBasedAtTheLead) {
  makeReader();
  makeWriter();
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(0x06, acks[0].id);
  EXPECT_EQ(1, acks[0].base) << "a set based at 0 is invalid";
  EXPECT_EQ(0u, acks[0].numBits);
  EXPECT_FALSE(acks[0].final());
}

TEST_F(SrReaderTest, PreemptiveAckNackAsksForWhatThePropertyAnnounced) {
  makeReader();
  writerProperty.highestSn = REDASequenceNumber{0, 10};
  makeWriter();
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(1, acks[0].base);
  EXPECT_EQ(10u, acks[0].set.size());
}

TEST_F(SrReaderTest, PeriodicAckNackBeforeTheFirstHeartbeatIsBasedAtTheLeadAndStops) {
  makeReader();
  writerProperty.highestSn = REDASequenceNumber{0, 3};  // announced by discovery; nothing arrived
  makeWriter();
  sent();
  advanceClock(6);
  fireEvents();
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(1, acks[0].base) << "based at the lead: a base at highestSn would acknowledge 1 and 2";
  EXPECT_EQ(0u, acks[0].numBits);
  // After the first HEARTBEAT it asks only until that HEARTBEAT's data came.
  sendHeartbeat(1, 3);
  sent();
  advanceClock(6);
  fireEvents();
  acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), acks[0].set);
  sendData(1);
  sendData(2);
  sendData(3);
  advanceClock(6);
  fireEvents();
  EXPECT_TRUE(sent().empty());
  advanceClock(6);
  fireEvents();
  EXPECT_TRUE(sent().empty()) << "the event stopped";
}

// A writer that has never sent anything (a forged or vanished participant's, say) gets a bounded
// number of periodic preemptive ACKNACKs, the waits doubling from the NACK period (5 s) up to the
// ceiling; with no bound one every period. Once it speaks the reader answers it as any writer.
class SilentWriterTest : public SrReaderTest {
 protected:
  // The seconds after the match at which ACKNACKs go over two minutes; then the writer speaks
  // and whether the reader answers it.
  std::vector<int> run(int32_t maxRequests, int32_t ceilingSec, bool *answered) {
    readerProperty.silentPeerMaxRequests = maxRequests;
    readerProperty.silentPeerMaxPeriod = {ceilingSec, 0};
    makeReaderAndWriter();
    std::vector<int> times;
    for (int t = 1; t <= 120; ++t) {
      advanceClock(1);
      fireEvents();
      for (size_t i = sent().size(); i > 0; --i) times.push_back(t);
    }
    sendHeartbeat(1, 3);
    for (int t = 0; t < 12; ++t) {
      advanceClock(1);
      fireEvents();
    }
    *answered = !sent().empty();
    return times;
  }
};

TEST_F(SilentWriterTest, TheWaitsDoubleFromTheNackPeriodUpToTheCeilingAndThenStop) {
  bool answered = false;
  EXPECT_EQ((std::vector<int>{5, 10, 20, 40}), run(4, 20, &answered));
  EXPECT_TRUE(answered) << "heard from: answered as any writer";
}

TEST_F(SilentWriterTest, ACeilingOfTheNackPeriodKeepsTheWaitsAtThePeriod) {
  bool answered = false;
  EXPECT_EQ((std::vector<int>{5, 10, 15}), run(3, 5, &answered));
  EXPECT_TRUE(answered);
}

TEST_F(SilentWriterTest, WithoutABoundItIsAskedEveryPeriod) {
  bool answered = false;
  EXPECT_GE(run(0, 20, &answered).size(), 20u);
  EXPECT_TRUE(answered);
}

TEST_F(SrReaderTest, DelayedReplyGoesOutFromTheEvent) {
  listeners.delayReplies = true;
  makeReaderAndWriter();
  sendData(2);
  sendHeartbeat(1, 2);
  sendHeartbeat(1, 2);
  EXPECT_TRUE(sent().empty()) << "the reply waits for the event";
  advanceClock(1);
  fireEvents();
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(std::vector<int64_t>({1}), acks[0].set);
}

// A writer that asks again while the pending event still owes the answer to its first request gets
// the answer at once, for both, once the reader's shortest response delay has passed since the
// first (the event then has nothing left to send); a sample alone answers nothing; before that
// delay, or when either HEARTBEAT was final, the event alone answers.
TEST_F(SrReaderTest, ASecondRequestWhileAnAnswerIsOwedIsAnsweredOnceTheFirstsShortestDelayHasPassed) {
  struct Row {
    const char *name;
    uint32_t shortestDelay;  // fractions of a second
    uint8_t firstFlags;
    uint8_t secondFlags;
    uint32_t secondAfter;    // fractions of a second after the first HEARTBEAT
    bool answeredAtOnce;
  };
  const Row rows[] = {
      {"no shortest delay", 0, 0, 0, 0, true},
      {"a quarter second, the second request an eighth later", 0x40000000u, 0, 0, 0x20000000u, false},
      {"a quarter second, the second request half a second later", 0x40000000u, 0, 0, 0x80000000u, true},
      {"a final first HEARTBEAT", 0, 0x02, 0, 0, false},
      {"a final second HEARTBEAT", 0, 0, 0x02, 0, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    if (readerMade) {
      ASSERT_EQ(1, COMMENDSrReaderService_destroyReader(&service->methods, kReaderOid, worker));
      readerMade = false;
    }
    fireEvents();
    listeners.clear();
    listeners.delayReplies = true;
    listeners.replyDelay = QEXNtpTime{0, row.shortestDelay};
    makeReaderAndWriter();
    hbCount = 0;
    sendData(1);
    sendHeartbeat(1, 2, row.firstFlags);
    EXPECT_TRUE(sent().empty()) << "the first HEARTBEAT is answered later";
    advanceClock(0, row.secondAfter);
    sendData(2);
    EXPECT_TRUE(sent().empty()) << "a sample alone answers nothing";
    sendHeartbeat(1, 2, row.secondFlags);
    std::vector<DecodedAck> acks = sent();
    if (row.answeredAtOnce) {
      ASSERT_EQ(1u, acks.size());
      EXPECT_EQ(3, acks[0].base) << "both samples acknowledged";
      EXPECT_TRUE(acks[0].set.empty());
      EXPECT_TRUE(acks[0].final());
    } else {
      EXPECT_TRUE(acks.empty());
    }
    advanceClock(1);
    fireEvents();
    acks = sent();
    if (row.answeredAtOnce) {
      EXPECT_TRUE(acks.empty()) << "nothing left for the event";
    } else {
      ASSERT_EQ(1u, acks.size()) << "the event answers";
      EXPECT_EQ(3, acks[0].base);
      EXPECT_TRUE(acks[0].set.empty());
    }
  }
}

// After an answer at once the event is still pending; the next request waits its own shortest
// delay before a later one may draw the answer, and one that misses a sample draws a NACK.
TEST_F(SrReaderTest, TheNextRequestWhileTheEventIsPendingWaitsItsOwnShortestDelay) {
  listeners.delayReplies = true;
  listeners.replyDelay = QEXNtpTime{0, 0x40000000u};  // a quarter second
  makeReaderAndWriter();
  sendData(1);
  sendHeartbeat(1, 1);
  advanceClock(0, 0x80000000u);
  sendHeartbeat(1, 1);
  ASSERT_EQ(1u, sent().size()) << "the first request answered half a second on";
  sendData(2);
  sendHeartbeat(1, 2);
  advanceClock(0, 0x20000000u);
  sendData(4);
  sendHeartbeat(1, 4);
  EXPECT_TRUE(sent().empty()) << "an eighth after the next request";
  advanceClock(0, 0x40000000u);
  sendHeartbeat(1, 4);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size()) << "three eighths after it";
  EXPECT_EQ(3, acks[0].base);
  EXPECT_EQ(std::vector<int64_t>({3}), acks[0].set) << "the missing sample asked for";
}

// Windows over 256 numbers: standard writers get one ACKNACK, since the base of a second one would
// acknowledge the holes of the first; this system's own writers get the later chunks too.
TEST_F(SrReaderTest, LaterAckNackChunksGoOnlyToThisSystemsWriters) {
  for (uint16_t vendor : {kForeignVendor, MIG_RTPS_OWN_VENDOR_ID}) {
    SCOPED_TRACE(vendor);
    if (readerMade) {
      ASSERT_EQ(1, COMMENDSrReaderService_destroyReader(&service->methods, kReaderOid, worker));
      readerMade = false;
    }
    readerProperty.receiveWindowSize = 512;
    listeners.clear();
    makeReaderAndWriter();
    for (int64_t s = 2; s <= 400; ++s) {
      if (s != 301) sendData(s, vendor);
    }
    sent();
    hbCount = 0;
    sendHeartbeat(1, 400, 0, vendor);
    std::vector<DecodedAck> acks = sent();
    ASSERT_FALSE(acks.empty());
    EXPECT_EQ(1, acks[0].base);
    EXPECT_EQ(std::vector<int64_t>({1}), acks[0].set);
    if (vendor == MIG_RTPS_OWN_VENDOR_ID) {
      ASSERT_EQ(2u, acks.size());
      EXPECT_EQ(257, acks[1].base);
      EXPECT_EQ(std::vector<int64_t>({301}), acks[1].set);
      EXPECT_EQ(0x04, acks[1].flags & 0x04);
    } else {
      EXPECT_EQ(1u, acks.size());
    }
  }
}

TEST_F(SrReaderTest, SetLastReceivedSnRestartsTheWindowOnce) {
  readerProperty.receiveWindowSize = 64;
  makeReaderAndWriter();
  int32_t reason = -1;
  REDASequenceNumber zero{0, 0}, hundred{0, 100}, negative{-1, 5};
  EXPECT_EQ(1, COMMENDSrReaderService_setLastReceivedSn(&service->methods, &reason, kReaderOid, &kWriterGuid, 0,
                                                        &zero, worker));
  EXPECT_EQ(0, COMMENDSrReaderService_setLastReceivedSn(&service->methods, &reason, kReaderOid, &kWriterGuid, 0,
                                                        &negative, worker));
  EXPECT_EQ(COMMEND_SRR_FAIL_REASON_PRECONDITION, reason);
  EXPECT_EQ(1, COMMENDSrReaderService_setLastReceivedSn(&service->methods, &reason, kReaderOid, &kWriterGuid, 0,
                                                        &hundred, worker));
  EXPECT_EQ(0, COMMENDSrReaderService_setLastReceivedSn(&service->methods, &reason, kReaderOid, &kWriterGuid, 0,
                                                        &hundred, worker));
  EXPECT_EQ(COMMEND_SRR_FAIL_REASON_PRECONDITION, reason);
  sendData(164);  // the last number of the 64-bit window
  sendData(165);
  ASSERT_EQ(1u, listeners.deliveries.size());
  EXPECT_EQ(164, listeners.deliveries[0].sn);
  EXPECT_EQ(101, listeners.deliveries[0].lead);
}

TEST_F(SrReaderTest, LossEmulationDropsAndTheDropsAreRepaired) {
  // 50 %, for 255 s (no end), every SN: the even low words are dropped.
  readerProperty.common.lossSettings = 50 | (255 << 8) | (0xFFFF << 16);
  readerProperty.common.lossModeR = 0;
  makeReaderAndWriter();
  for (int64_t s = 1; s <= 6; ++s) sendData(s);
  std::vector<int64_t> got;
  for (const Delivery &d : listeners.deliveries) got.push_back(d.sn);
  EXPECT_EQ((std::vector<int64_t>{1, 3, 5}), got);
  sendHeartbeat(1, 6);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ((std::vector<int64_t>{2, 4, 6}), acks[0].set);
}

TEST_F(SrReaderTest, MatchedStatisticsOfAnUnmatchedWriterAreNotFound) {
  makeReaderAndWriter();
  MIGRtpsGuid other = kWriterGuid;
  other.objectId = 0x00000202u;
  COMMENDMatchedPublicationStatistics s{};
  s.received_sample_count = 77;
  EXPECT_EQ(0, COMMENDSrReaderService_getMatchedPublicationStatistics(&service->methods, &s, &other, &readerWR, 0,
                                                                      worker));
  EXPECT_EQ(77u, s.received_sample_count) << "left untouched";
  sendData(1);
  COMMENDMatchedPublicationStatistics first{};
  ASSERT_EQ(1, COMMENDSrReaderService_getMatchedPublicationStatistics(&service->methods, &first, &kWriterGuid,
                                                                      &readerWR, 1, worker));
  EXPECT_EQ(1u, first.received_sample_count_change);
  EXPECT_EQ(0u, matched().received_sample_count_change);
  EXPECT_EQ(1u, matched().received_sample_count);
}

TEST_F(SrReaderTest, RemovedWriterGetsNothingMore) {
  makeReaderAndWriter();
  sendData(1);
  ASSERT_EQ(1, COMMENDSrReaderService_removeRemoteWriter(&service->methods, kReaderOid, &kWriterGuid, worker));
  sendData(2);
  EXPECT_EQ(1u, listeners.deliveries.size());
  EXPECT_EQ(0, COMMENDSrReaderService_removeRemoteWriter(&service->methods, kReaderOid, &kWriterGuid, worker));
}

TEST_F(SrReaderTest, CreatingAReaderTwiceFailsAndKeepsTheFirst) {
  makeReaderAndWriter();
  EXPECT_EQ(0, COMMENDSrReaderService_createReader(&service->methods, nullptr, kReaderOid, &listeners.sample,
                                                   &listeners.activity, nullptr, &readerProperty, capture.tableEA(),
                                                   worker));
  sendData(1);
  EXPECT_EQ(1u, listeners.deliveries.size());
}

TEST_F(SrReaderTest, HeartbeatCountsCompareAsSerialNumbersAcrossTheWrap) {
  makeReaderAndWriter();
  sendData(2);
  hbCount = 0x7FFFFFFEu;
  sendHeartbeat(1, 2);  // count 0x7FFFFFFF
  ASSERT_EQ(1u, sent().size());
  advanceClock(1);
  sendHeartbeat(1, 2);  // 0x80000000 is newer
  EXPECT_EQ(1u, sent().size());
  advanceClock(1);
  hbCount = 0x7FFFFFF0u;
  sendHeartbeat(1, 2);  // older: stale
  EXPECT_TRUE(sent().empty());
}

TEST_F(SrReaderTest, StartupOffsetHoldsSamplesUntilTheFirstHeartbeatMovesTheLead) {
  readerProperty.initialSnOffset = 5;
  writerProperty.applySnOffset = 1;
  makeReaderAndWriter();
  sendData(7);
  EXPECT_TRUE(listeners.deliveries.empty()) << "counted, not delivered";
  EXPECT_EQ(1u, local().received_sample_count);
  sendHeartbeat(1, 20);  // the lead moves to 20 - 5 + 1
  EXPECT_EQ(16, lead());
  sendData(16);
  ASSERT_EQ(1u, listeners.deliveries.size());
  EXPECT_EQ(16, listeners.deliveries[0].sn);
}

TEST_F(SrReaderTest, RoundTripTimeKeepsRecentNacksFromBeingRepeated) {
  readerProperty.roundTripTime = QEXNtpTime{2, 0};
  makeReaderAndWriter();
  sendData(1);
  sendData(3);
  sendHeartbeat(1, 3);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(std::vector<int64_t>({2}), acks[0].set);
  advanceClock(1);
  sendHeartbeat(1, 3);
  acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_TRUE(acks[0].set.empty()) << "2 was asked for less than the round trip ago";
  EXPECT_TRUE(acks[0].final());
  advanceClock(2);
  sendHeartbeat(1, 3);
  acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(std::vector<int64_t>({2}), acks[0].set) << "asked for again after the round trip";
}

TEST_F(SrReaderTest, ReassertingAWriterReplacesOnlyTheLocatorThatChanged) {
  writerProperty.unicastLocatorCount = 2;
  writerProperty.unicastLocators[1] = writerProperty.unicastLocators[0];
  writerProperty.unicastLocators[1].port = 7501;
  makeReaderAndWriter();
  writerProperty.unicastLocators[0].port = 7502;  // 7500 goes, 7501 stays, 7502 comes
  makeWriter();
  sent();
  sendData(2);
  sendHeartbeat(1, 2);
  std::vector<uint32_t> ports;
  for (const CapturedMessage &m : capture.messages()) ports.push_back(m.port);
  std::sort(ports.begin(), ports.end());
  EXPECT_EQ((std::vector<uint32_t>{7501, 7502}), ports);
}

TEST_F(SrReaderTest, AnUnreachableWriterIsAssertedAndItsSamplesArrive) {
  writerProperty.unicastLocators[0].kind = QEX_NETIO_LOCATOR_KIND_UDPv6;  // no such transport here
  makeReaderAndWriter();
  sendData(1);
  EXPECT_EQ(1u, listeners.deliveries.size());
  sendHeartbeat(1, 2);
  EXPECT_TRUE(sent().empty()) << "nowhere to send the reply";
}

// Ranges the standard rules out are dropped before they take a count or move the window, and are
// counted with the malformed submessages; the valid forms next to them are taken.
TEST_F(SrReaderTest, InvalidHeartbeatsAreDroppedBeforeTheCountFilter) {
  makeReaderAndWriter();
  sendData(1);
  sendHeartbeat(1, 1);
  sent();
  const struct {
    const char *what;
    int64_t first, last;
  } invalid[] = {
      {"last below first - 1", 10, 3},
      {"last 0 below first - 1", 2, 0},
      {"first negative", -1, 5},
      {"first 0", 0, 5},  // last: its count must stay free for the next HEARTBEAT
  };
  for (const auto &c : invalid) {
    SCOPED_TRACE(c.what);
    listeners.clear();
    advanceClock(1);  // past the suppression delay: a HEARTBEAT taken would be answered
    const uint32_t before = malformedCount(interpreter, worker);
    const COMMENDLocalReaderStatistics stats = local();
    sendHeartbeat(c.first, c.last);
    EXPECT_TRUE(sent().empty()) << "no reply";
    EXPECT_TRUE(listeners.losses.empty());
    EXPECT_TRUE(listeners.commits.empty());
    EXPECT_EQ(2, lead()) << "the window stays";
    EXPECT_EQ(before + 1, malformedCount(interpreter, worker));
    EXPECT_EQ(stats.received_heartbeat_count, local().received_heartbeat_count);
  }
  // The count of the dropped HEARTBEAT was not taken: a valid one with the same count is answered.
  --hbCount;
  advanceClock(1);
  sendHeartbeat(1, 3);
  std::vector<DecodedAck> acks = sent();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ((std::vector<int64_t>{2, 3}), acks[0].set);
  // first = last + 1 announces nothing available: valid, and below it everything is lost.
  const uint32_t before = malformedCount(interpreter, worker);
  advanceClock(1);
  sendHeartbeat(4, 3);
  ASSERT_EQ(1u, listeners.losses.size());
  EXPECT_EQ(2, listeners.losses[0].lostCount);
  EXPECT_EQ(4, lead());
  EXPECT_EQ(before, malformedCount(interpreter, worker));
}

TEST_F(SrReaderTest, GapsFromZeroAreDroppedAndCountedAsMalformed) {
  makeReaderAndWriter();
  sendData(1);
  const struct {
    const char *what;
    int64_t start, base;
    std::vector<bool> bits;
  } invalid[] = {
      {"start 0", 0, 5, {}},
      {"start negative", -1, 5, {true}},
      {"list based at 0", 2, 0, {true, true, true}},
  };
  for (const auto &c : invalid) {
    SCOPED_TRACE(c.what);
    listeners.clear();
    const uint32_t before = malformedCount(interpreter, worker);
    Datagram d = datagram();
    Wire::gap(d, c.start, c.base, c.bits);
    parse(d);
    EXPECT_TRUE(listeners.commits.empty());
    EXPECT_EQ(2, lead()) << "the window stays";
    EXPECT_EQ(before + 1, malformedCount(interpreter, worker));
    EXPECT_EQ(0u, local().received_gap_count);
    EXPECT_EQ(0, listeners.activeReports) << "a dropped GAP shows nothing";
  }
  // A GAP from 1, the lowest number, is taken, and shows its writer active as a DATA would.
  Datagram d = datagram();
  Wire::gap(d, 1, 5, {});
  parse(d);
  EXPECT_EQ(5, lead());
  EXPECT_EQ(1u, local().received_gap_count);
  EXPECT_EQ(1, listeners.activeReports);
}

}  // namespace
}  // namespace korvane::test
