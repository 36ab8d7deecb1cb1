// The reliable writer's write path on the wire: what one write sends to one and to several remote
// readers, piggyback heartbeats, the lazy GAP, writer-side filtering, and the writer's available
// and first unacknowledged sequence numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netio/sender.h"
#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

// Writes samples through the reliable writer service and checks both what reaches a capturing
// sender and what the writer's records hold afterwards. The usual path is that set-up makes a
// writer, readers are added directly or matched through the service, samples are written, and the
// captured traffic is reduced to short strings whose order is compared. Reading the traffic also
// takes it away, so successive reads show just what was sent between them. Activity counts,
// periods and limits that a test depends on are set directly in the records, and the heartbeat
// test moves the clock by hand before it fires events.
REDASequenceNumber sn(int64_t v) { return REDASequenceNumber_fromInt64(v); }
int64_t i64(const REDASequenceNumber &s) { return REDASequenceNumber_toInt64(s); }

class WriteTest : public WriterWireFixture {
 protected:
  void SetUp() override {
    WriterWireFixture::SetUp();
    makeWriter();
  }
  // Readers on locators of their own, counted active.
  void readers(int n) {
    for (int i = 0; i < n; ++i) rs.push_back(addWireReader(0x107 + 0x100u * static_cast<uint32_t>(i), 7600 + i));
    // The two counts are set by hand and must match the readers just added, each on a locator of
    // its own. With no active reader the writer takes a sample as needing no acknowledgement.
    writerArea([&](COMMENDSrWriterRW *w) {
      w->_numActiveRR = n;
      w->_activeUnicastLocatorCount = n;
    });
  }
  int write(int64_t seq, REDASequenceNumber *firstUnacked = nullptr, COMMENDFilterStatusEx *filter = nullptr,
            size_t size = 12) {
    // A sample already in the history under this number is reused, and size then has no effect; a
    // test that needs a special sample adds it before calling write.
    MIGGeneratorSample *s = history.samples.count(seq) ? &history.samples[seq]->sample : history.add(seq, size);
    const REDASequenceNumber first = sn(1);
    return COMMENDSrWriterService_write(&service->methods, firstUnacked, &writer, &first, &first, s, &clock.now,
                                        &clock.now, filter, worker);
  }
  // Turns each DATA, GAP and HEARTBEAT submessage into a short string and drops the others, so
  // order and numbers can be compared in one step. D7 is sample 7. In G4-6 the second number is
  // the first one not covered, so it stands for 4 and 5. H2#1 is a heartbeat whose last sample is
  // 2 and whose count is 1.
  static std::vector<std::string> shape(const std::vector<WireSub> &t) {
    std::vector<std::string> out;
    for (const WireSub &s : t) {
      if (s.id == 0x15) out.push_back("D" + std::to_string(s.sn));
      if (s.id == 0x08) out.push_back("G" + std::to_string(s.sn) + "-" + std::to_string(s.last));
      if (s.id == 0x07) out.push_back("H" + std::to_string(s.last) + "#" + std::to_string(s.count));
    }
    return out;
  }
  std::vector<WireReader> rs;
};

TEST_F(WriteTest, SynchronousWriteToOneReader) {
  readers(1);
  // The value -5 is not a number this write could give, so finding it again shows that the output
  // was left alone rather than set.
  REDASequenceNumber firstUnacked = sn(-5);
  ASSERT_EQ(1, write(1, &firstUnacked));
  const std::vector<CapturedMessage> m = capture.messages();
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ(7600u, m[0].port);
  const std::vector<WireSub> t = traffic();
  ASSERT_EQ(1u, t.size());
  EXPECT_EQ(0x15, t[0].id);
  EXPECT_EQ(0u, t[0].readerId) << "data to a group of locators names no reader";
  EXPECT_EQ(0x102u, t[0].writerId);
  EXPECT_EQ(1, t[0].sn);
  EXPECT_EQ(TestHistory::payloadOf(1), t[0].payload);
  EXPECT_EQ(-5, i64(firstUnacked)) << "a reader owes the acknowledgement";
  const COMMENDLocalWriterStatistics st = writerStats();
  EXPECT_EQ(1u, st.pushed_sample_count);
  EXPECT_EQ(1, i64(st.last_available_sample_sequence_number));
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], rs[0].locator, [](COMMENDSrWriterLocatorRW *l) {
    EXPECT_EQ(1, i64(l->highestSnAnnounced));
    EXPECT_EQ(1, i64(l->highestWrittenSn));
    EXPECT_EQ(1u, l->matchedStats->pushed_sample_count);
  });
  change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], rs[0].wr,
                                        [&](COMMENDSrWriterRemoteReaderRW *rr) {
    EXPECT_EQ(1u, rr->stats->pushed_sample_count);
    EXPECT_EQ(1, i64(rr->lastWrittenSn));
    EXPECT_EQ(1, rr->needsHeartbeat) << "no piggyback heartbeat went with the data";
  });
  writerArea([](COMMENDSrWriterRW *w) { EXPECT_EQ(1, w->_unicastPendingAckList._size); });
  EXPECT_EQ(0, history.loans.load());
}

TEST_F(WriteTest, SynchronousWriteToSeveralReadersIsOneDatagramPerDestination) {
  readers(3);
  ASSERT_EQ(1, write(1));
  ASSERT_EQ(1, write(2));
  const std::vector<CapturedMessage> m = capture.messages();
  ASSERT_EQ(6u, m.size());
  std::vector<uint32_t> ports;
  for (const CapturedMessage &c : m) ports.push_back(c.port);
  EXPECT_EQ((std::vector<uint32_t>{7600, 7601, 7602, 7600, 7601, 7602}), ports);
  const std::vector<WireSub> t = traffic();
  ASSERT_EQ(6u, t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(0x15, t[i].id);
    EXPECT_EQ(i < 3 ? 1 : 2, t[i].sn);
  }
  EXPECT_EQ(2u, writerStats().pushed_sample_count) << "one count per sample, not per destination";
  for (const WireReader &r : rs) {
    change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], r.wr,
                                          [](COMMENDSrWriterRemoteReaderRW *rr) {
      EXPECT_EQ(2u, rr->stats->pushed_sample_count);
    });
  }
  // The list counts readers that owe something, not samples owed: two writes to three readers
  // leave three entries, not six.
  writerArea([](COMMENDSrWriterRW *w) { EXPECT_EQ(3, w->_unicastPendingAckList._size); });
}

// More destinations than one message may name: the full group goes while the walk still stands
// on a locator, the rest after it; every locator and reader counts the sample either way.
TEST_F(WriteTest, AGroupSentInTheMiddleOfTheWalkCountsItsLocatorsAndReaders) {
  // Creation refuses a fan-out below 16, so the limit is lowered in the finished service. With 2,
  // the three locators split into a group of two, sent during the walk, and a group of one, sent
  // after it.
  service->_destinationFanoutMax = 2;
  readers(3);
  ASSERT_EQ(1, write(1));
  std::vector<uint32_t> ports;
  for (const CapturedMessage &c : capture.messages()) ports.push_back(c.port);
  EXPECT_EQ((std::vector<uint32_t>{7600, 7601, 7602}), ports);
  for (const WireReader &r : rs) {
    change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], r.locator, [&](COMMENDSrWriterLocatorRW *l) {
      EXPECT_EQ(1u, l->matchedStats->pushed_sample_count) << "the locator of port " << r.port;
    });
    change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], r.wr,
                                          [&](COMMENDSrWriterRemoteReaderRW *rr) {
      EXPECT_EQ(1u, rr->stats->pushed_sample_count) << "the reader of port " << r.port;
    });
  }
}

TEST_F(WriteTest, PiggybackHeartbeatEverySoManySamples) {
  readers(1);
  struct Case {
    int32_t every;
    std::vector<std::string> expected;
  };
  // The sample numbers in this table restart at 1 for each row, though the real ones run on. The
  // heartbeat count after the # is the real one, as it is reset for each row.
  const Case cases[] = {
      {1, {"D1", "H1#1", "D2", "H2#2", "D3", "H3#3"}},
      {2, {"D1", "D2", "H2#1", "D3"}},
      {0, {"D1", "D2", "D3"}},
  };
  int64_t seq = 0;
  for (const Case &c : cases) {
    writerArea([&](COMMENDSrWriterRW *w) {
      w->_samplesPerPiggybackHeartbeat = c.every;
      w->_piggybackHeartbeatCounter = 0;
      w->_heartbeatCount = 0;
    });
    for (int i = 0; i < 3; ++i) ASSERT_EQ(1, write(++seq));
    std::vector<std::string> got = shape(traffic());
    // Relative numbers: the case's first sample is 1.
    std::vector<std::string> expected;
    for (std::string e : c.expected) {
      // Takes the digits between the letter and the #, or to the end if there is none, and shifts
      // them to the row's range. In the second row seq ends at 6, so H2#1 gives 2 + 6 - 3 = 5 and
      // becomes H5#1.
      const int64_t n = std::stoll(e.substr(1, e.find('#') == std::string::npos ? std::string::npos : e.find('#') - 1));
      std::string rest = e.find('#') == std::string::npos ? "" : e.substr(e.find('#'));
      expected.push_back(e.substr(0, 1) + std::to_string(n + seq - 3) + rest);
    }
    EXPECT_EQ(expected, got) << "a heartbeat every " << c.every;
  }
}

// A burst whose samples carry no heartbeat is announced by one heartbeat the trailing delay after
// its last write, however long it lasts (its writes come closer together than the delay), and
// the periodic heartbeat keeps its time; a burst whose last sample carried one, or a writer
// without the trailing heartbeat, gets none before the period.
TEST_F(WriteTest, ABurstWithoutAPiggybackHeartbeatIsAnnouncedOnceAfterTheTrailingDelay) {
  readers(1);
  {
    // The periodic pass reaches the reader's read-only area through its record, as matching
    // leaves it.
    REDACursor *c = cursorOf(service->_remoteReaderCursorPW[1]);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &rs[0].wr));
    const auto *rro = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(c));
    auto *rr = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rr);
    rr->roPtr = rro;
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }
  constexpr QEXNtpTime kPeriod = {30, 0};
  constexpr QEXNtpTime kDelay = {0, 0x33333333u};   // 0.2 s
  constexpr QEXNtpTime kAlmost = {0, 0x30000000u};  // 0.1875 s
  // Half the delay: each write comes before the trailing heartbeat of the one before it would be
  // due. The ten writes span 0.9 s, more than four delays, without a pause long enough to let it
  // out.
  constexpr QEXNtpTime kApart = {0, 0x1999999Au};   // 0.1 s between the writes of the burst
  // The time of the writer's pending event of the listener; sec -1 when none is pending.
  auto pending = [&](const COMMENDSrWriterServiceEventListener &l) {
    // The cast from list node to event works only while the node is the event's first member.
    // Entries marked not valid are passed over, and the first match in list order is returned.
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&events->eventList); n != nullptr; n = n->next) {
      const auto *e = reinterpret_cast<const QEXEventGeneratorEvent *>(n);
      if (e->listener == &l.base && e->valid) return e->time;
    }
    return QEXNtpTime{-1, 0};
  };
  // piggybackEvery is the number of samples per piggyback heartbeat, zero for none; with 10, the
  // heartbeat falls on the tenth and last sample of the burst. afterTheDelay is written for a
  // burst ending at sample 10 and is shifted to the real number later.
  struct Case {
    const char *what;
    int32_t trailing;
    int32_t piggybackEvery;
    std::vector<std::string> afterTheDelay;
  };
  const Case cases[] = {
      {"no piggyback heartbeat", 1, 0, {"H10#1"}},
      {"the last sample carried one", 1, 10, {}},
      {"trailing heartbeat off", 0, 0, {}},
  };
  // The writer's periodic heartbeat, a period from now, as matching a reader starts it.
  writerArea([&](COMMENDSrWriterRW *w) {
    // Posted once, ahead of the three cases. Each case expects a periodic event to be pending when
    // it starts, so the event has to go on by itself after it fires in the quiet stretch that ends
    // a case.
    const QEXNtpTime at = QEXNtpTime_add(clock.now, kPeriod);
    ASSERT_EQ(1, COMMENDSrWriterService_postWriterEvent(service, &service->_heartbeatEventListener, &at, &w->_selfWR,
                                                        w->_heartbeatEpoch, "test", "event"));
  });
  int64_t seq = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writerArea([&](COMMENDSrWriterRW *w) {
      // The four periods get the same 30 s, so that a switch between normal, fast and late-joiner
      // heartbeats cannot move the periodic event that the case compares before and after.
      w->parent._heartbeatPeriod = kPeriod;
      w->_fastHeartbeatPeriod = kPeriod;
      w->_currentHeartbeatPeriod = kPeriod;
      w->_lateJoinerHeartbeatPeriod = kPeriod;
      w->_samplesPerPiggybackHeartbeat = c.piggybackEvery;
      w->_piggybackHeartbeatCounter = 0;
      w->_heartbeatCount = 0;
      w->_trailingHeartbeat = c.trailing;
      w->_trailingHeartbeatDelay = kDelay;
      w->_maxHeartbeatRetries = -1;  // the reader stays active however long it is silent
    });
    const QEXNtpTime periodic = pending(service->_heartbeatEventListener);
    ASSERT_GE(periodic.sec, 0) << "the periodic heartbeat is pending";
    size_t written = 0;
    for (int i = 0; i < 10; ++i) {
      if (i > 0) {
        clock.now = QEXNtpTime_add(clock.now, kApart);
        // Events get the chance to fire between writes; without this a trailing heartbeat that
        // came due too early would stay unseen until the burst was over.
        QEXEventPassiveGenerator_fire(events, worker);
      }
      ASSERT_EQ(1, write(++seq));
      written += traffic().size();
    }
    EXPECT_EQ(c.piggybackEvery == 10 ? 11u : 10u, written) << "the samples and nothing between them";
    const QEXNtpTime last = clock.now;
    // 0.1875 s lies just under the delay of 0.2 s, so a heartbeat timed from an earlier write
    // would already be out at this point and fail the check.
    clock.now = QEXNtpTime_add(last, kAlmost);
    QEXEventPassiveGenerator_fire(events, worker);
    EXPECT_EQ(std::vector<std::string>{}, shape(traffic())) << "not before the delay after the last write";
    clock.now = QEXNtpTime_add(last, kDelay);
    QEXEventPassiveGenerator_fire(events, worker);
    std::vector<std::string> expected;
    // Keeps the heartbeat count from the expected string and puts in the real sample number: H10#1
    // gives #1, so a burst ending at sample 30 would read H30#1.
    for (const std::string &e : c.afterTheDelay) expected.push_back("H" + std::to_string(seq) + e.substr(3));
    EXPECT_EQ(expected, shape(traffic()));
    writerArea([&](COMMENDSrWriterRW *w) {
      EXPECT_EQ(0, w->_trailingHeartbeatPosted) << "the next burst posts the trailing heartbeat again";
    });
    EXPECT_EQ(0, QEXNtpTime_compare(periodic, pending(service->_heartbeatEventListener)))
        << "the periodic heartbeat keeps its time";
    EXPECT_LT(pending(service->_trailingHeartbeatEventListener).sec, 0) << "the trailing heartbeat is not repeated";
    // Nothing more until the periodic heartbeat is due.
    clock.now = QEXNtpTime_subtract(periodic, QEXNtpTime{1, 0});
    QEXEventPassiveGenerator_fire(events, worker);
    EXPECT_TRUE(traffic().empty()) << "one heartbeat for the burst";
    // The reader acknowledges everything, so that the next case starts quiet.
    change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], rs[0].wr,
                                          [&](COMMENDSrWriterRemoteReaderRW *rr) {
      // An acknowledgement names the first number not yet received, so seq + 1 means that the
      // reader has everything up to seq.
      rr->firstUnackedSn = sn(seq + 1);
      rr->needsHeartbeat = 0;
      rr->timeOfLastHeartbeat = clock.now;
    });
    change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], rs[0].locator,
                                     [&](COMMENDSrWriterLocatorRW *l) { l->lastHbTime = clock.now; });
    writerArea([&](COMMENDSrWriterRW *w) { w->_firstUnackedSn = sn(seq + 1); });
    // The clock stood 1 s before the periodic heartbeat, so 60 s more takes it 59 s past. With
    // everything acknowledged the event must send nothing, yet one must be pending again for the
    // next case's first check.
    clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{60, 0});
    QEXEventPassiveGenerator_fire(events, worker);
    EXPECT_TRUE(traffic().empty()) << "a quiet writer";
  }
}

// The locator has heard of numbers up to 3, so writing 6 first gaps 4 and 5. Sending 6 moves the
// mark to 6, and 7 then follows without a hole.
TEST_F(WriteTest, LazyGapAnnouncesWhatTheLocatorNeverHeardOf) {
  readers(1);
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], rs[0].locator, [](COMMENDSrWriterLocatorRW *l) {
    l->highestSnAnnounced = sn(3);
  });
  ASSERT_EQ(1, write(6));
  EXPECT_EQ((std::vector<std::string>{"G4-6", "D6"}), shape(traffic()));
  ASSERT_EQ(1, write(7));
  EXPECT_EQ((std::vector<std::string>{"D7"}), shape(traffic())) << "nothing left to GAP";
  EXPECT_EQ(1u, writerStats().sent_gap_count);
}

TEST_F(WriteTest, AvailableNumbersFollowTheMaximumWhileSlotSevenAssigns) {
  readers(1);
  ASSERT_EQ(1, write(5));
  ASSERT_EQ(1, write(3));
  // Writing 3 after 5 does not move the last available number back: a write keeps the larger of
  // the two. The call below assigns instead, and so brings it down from 5 to 4.
  writerArea([](COMMENDSrWriterRW *w) { EXPECT_EQ(5, i64(w->parent._lastAvailableSn)); });
  const REDASequenceNumber first = sn(2), last = sn(4);
  ASSERT_EQ(1, COMMENDSrWriterService_firstLastSequenceNumberChanged(&service->methods, &writer, &first, &last,
                                                                     &first, &last, worker));
  writerArea([](COMMENDSrWriterRW *w) {
    EXPECT_EQ(2, i64(w->parent._firstAvailableSn));
    EXPECT_EQ(4, i64(w->parent._lastAvailableSn));
    EXPECT_EQ(4, i64(w->parent._stats->last_available_sample_sequence_number));
  });
  EXPECT_EQ(0, COMMENDSrWriterService_firstLastSequenceNumberChanged(&service->methods, &writer, nullptr, &last,
                                                                     &first, &last, worker));
}

TEST_F(WriteTest, WithoutActiveReadersTheFirstUnackedFollowsTheWrite) {
  REDASequenceNumber firstUnacked{};
  ASSERT_EQ(1, write(1, &firstUnacked));
  EXPECT_EQ(2, i64(firstUnacked)) << "nobody has to acknowledge";
  EXPECT_EQ(0u, capture.count());
  EXPECT_EQ(2, i64(writerStats().first_unacknowledged_sample_sequence_number));
}

TEST_F(WriteTest, SampleTooLargeForASynchronousWriterFails) {
  readers(1);
  writerArea([](COMMENDSrWriterRW *) {});
  REDACursor *c = cursorOf(service->_writerCursorPW[2]);
  ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &writer));
  REDACursor_finish(c);
  WriterLogCapture log;
  {
    // Fragmentation allowed, no flow controller.
    REDACursor *w = cursorOf(service->_writerCursorPW[2]);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(w, nullptr, &writer));
    auto *ro = const_cast<COMMENDSrWriterRO *>(static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(w)));
    ro->_fragmentationEnabled = 1;
    REDACursor_finish(w);
  }
  EXPECT_EQ(0, write(1, nullptr, nullptr, 70000));
  EXPECT_TRUE(log.contains("write. Reliable large data requires asynchronous writer."));
  EXPECT_EQ(0u, capture.count());
  EXPECT_EQ(0, history.loans.load());
}

// A sample too large for one of the destinations fails the write before any destination has it,
// so that a caller who writes it again does not leave the other readers with two copies.
TEST_F(WriteTest, FailureForOneDestinationSendsToNone) {
  readers(2);
  // The second reader's locator takes 200 bytes at most, too few for the 500 written below. It
  // comes after the first in the walk, so the size has to be checked for both before the first
  // datagram goes.
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], rs[1].locator,
                                   [](COMMENDSrWriterLocatorRW *l) { l->destinationMessageSizeMax = 200; });
  WriterLogCapture log;
  EXPECT_EQ(0, write(1, nullptr, nullptr, 500));
  EXPECT_EQ(0u, capture.count()) << "the first reader's destination got nothing either";
  EXPECT_TRUE(log.contains("fragment data. Not supported by this writer."));
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], rs[0].locator, [](COMMENDSrWriterLocatorRW *l) {
    EXPECT_EQ(0, i64(l->highestSnAnnounced)) << "nothing announced";
  });
  EXPECT_EQ(1, write(2, nullptr, nullptr, 100)) << "a sample that fits everywhere still goes";
  EXPECT_EQ((std::vector<std::string>{"G1-2", "G1-2", "D2", "D2"}), shape(traffic()))
      << "each destination is told that sample 1 will not come";
}

// The same with the writer's floor of its locators' limits where making the locators leaves it:
// the floor lets a sample within it skip the check, never one above it.
TEST_F(WriteTest, AFloorAtTheSmallestLocatorLimitStillStopsATooLargeSampleEverywhere) {
  readers(2);
  change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], rs[1].locator,
                                   [](COMMENDSrWriterLocatorRW *l) { l->destinationMessageSizeMax = 200; });
  // At or below the floor a sample fits both locators, so 100 bytes need no look at the single
  // limits. 500 is above 200 and goes through the check of the locators, which finds the second
  // one too small.
  writerArea([](COMMENDSrWriterRW *w) { w->_locatorMessageSizeMaxFloor = 200; });
  WriterLogCapture log;
  EXPECT_EQ(0, write(1, nullptr, nullptr, 500));
  EXPECT_EQ(0u, capture.count()) << "the first reader's destination got the sample";
  EXPECT_TRUE(log.contains("fragment data. Not supported by this writer."));
  EXPECT_EQ(1, write(2, nullptr, nullptr, 100)) << "a sample within the floor goes";
  EXPECT_EQ((std::vector<std::string>{"G1-2", "G1-2", "D2", "D2"}), shape(traffic()));
}

// Two readers on one locator with writer-side filters: the one the sample passes is marked in the
// content-filter information of the one message.
class FilteredWriteTest : public WriteTest {
 protected:
  void SetUp() override {
    WriteTest::SetUp();
    rs.push_back(addWireReader(0x107, 7600));
    // Passing the first reader's locator and destination puts both readers on one locator record,
    // so one datagram serves the two.
    rs.push_back(addWireReader(0x207, 7600, &rs[0].locator, &rs[0].destination));
    for (int i = 0; i < 2; ++i) {
      change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], rs[i].wr,
                                            [&](COMMENDSrWriterRemoteReaderRW *rr) {
        // The filter index is the bit position in the result mask of a write, and the signature
        // bytes 0xA0 and 0xA1 let the test tell which reader stands where in the message.
        rr->filterIndex = i;
        std::memset(rr->filterSignature, 0xA0 + i, 16);
      });
    }
    change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], rs[0].locator,
                                     [](COMMENDSrWriterLocatorRW *l) { l->filteredReaderCount = 2; });
    writerArea([&](COMMENDSrWriterRW *w) {
      w->_numActiveRR = 2;
      w->_activeUnicastLocatorCount = 1;
    });
    REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    qosPool = REDAFastBufferPool_new(256, 8, &p);
    ASSERT_NE(nullptr, qosPool);
  }
  void TearDown() override {
    // Samples can still hold inline QoS buffers taken from the pool. These go back first, then the
    // samples and the pool are dropped, since a buffer cannot be returned to a deleted pool.
    for (auto &e : history.samples) {
      if (e.second->sample.inlineQos.pointer != nullptr) {
        REDAFastBufferPool_returnBuffer(qosPool, e.second->sample.inlineQos.pointer);
      }
    }
    history.samples.clear();
    REDAFastBufferPool_delete(qosPool);
    WriteTest::TearDown();
  }
  MIGGeneratorSample *sampleWithPool(int64_t seq) {
    // Call this before write: write makes a sample without this pool if the history has none under
    // the number, and the filter information takes its buffer from the pool.
    MIGGeneratorSample *s = history.add(seq);
    s->inlineQosPool = qosPool;
    return s;
  }
  REDAFastBufferPool *qosPool = nullptr;
};

TEST_F(FilteredWriteTest, OneAcceptingReaderIsMarkedInTheFilterInformation) {
  sampleWithPool(1);
  COMMENDFilterStatusEx filter{};
  // A set bit means rejection, so 1 << 1 = 2 turns away the reader with index 1 and lets index 0
  // through.
  filter.resultMask = 1u << 1;  // index 1 rejects
  ASSERT_EQ(1, write(1, nullptr, &filter));
  const std::vector<WireSub> t = traffic();
  ASSERT_EQ(1u, t.size());
  EXPECT_EQ(0x15, t[0].id);
  EXPECT_EQ(0u, t[0].readerId) << "two readers listed: no reader named";
  // The length is a 4-byte parameter header, three 4-byte words, two 16-byte signatures and a
  // 4-byte end marker, 52 bytes together. The header's own length of 44 covers just the words and
  // signatures: 12 + 32.
  ASSERT_EQ(4u + 12u + 32u + 4u, t[0].inlineQos.size());
  const auto *q = reinterpret_cast<const unsigned char *>(t[0].inlineQos.data());
  const bool little = (t[0].flags & 1) != 0;
  EXPECT_EQ(0x0055u, little ? (q[0] | (q[1] << 8)) : ((q[0] << 8) | q[1]));
  EXPECT_EQ(44u, little ? (q[2] | (q[3] << 8)) : ((q[2] << 8) | q[3]));
  EXPECT_EQ(1u, wireWord32(q + 4, little));
  // The three words are the number of bitmap words, the bitmap and the number of signatures. The
  // bitmap counts from the highest bit: signature 0 is 0x80000000, and a pass by signature 1 would
  // add 0x40000000.
  EXPECT_EQ(0x80000000u, wireWord32(q + 8, little)) << "the first signature's reader passes";
  EXPECT_EQ(2u, wireWord32(q + 12, little));
  EXPECT_EQ(0xA0, q[16]);
  EXPECT_EQ(0xA1, q[32]);
  EXPECT_EQ(1u, writerStats().filtered_sample_count);
  change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], rs[1].wr,
                                        [](COMMENDSrWriterRemoteReaderRW *rr) {
    EXPECT_EQ(1u, rr->stats->filtered_sample_count);
  });
}

TEST_F(FilteredWriteTest, SampleEveryReaderRejectsIsGappedBeforeTheNextOne) {
  sampleWithPool(1);
  sampleWithPool(2);
  COMMENDFilterStatusEx rejectAll{};
  rejectAll.resultMask = 0x3;
  ASSERT_EQ(1, write(1, nullptr, &rejectAll));
  EXPECT_TRUE(traffic().empty()) << "without virtual heartbeats nothing goes now";
  COMMENDFilterStatusEx passAll{};
  ASSERT_EQ(1, write(2, nullptr, &passAll));
  const std::vector<WireSub> t = traffic();
  std::vector<std::string> got = shape(t);
  ASSERT_EQ((std::vector<std::string>{"G1-2", "G1-2", "D2"}), got) << "one GAP per reader of the locator, then data";
  EXPECT_EQ(0x107u, t[0].readerId);
  EXPECT_EQ(0x207u, t[1].readerId);
  // Both readers rejected sample 1 and neither rejected sample 2, so the count is 2: it goes up
  // per reader, not per sample.
  EXPECT_EQ(2u, writerStats().filtered_sample_count);
}


// ---------------------------------------------------------------------------------------------
// Matching remote readers: the record, its destinations and writer locators, the preemptive
// heartbeat, and the first write that reaches it.

class AssertReaderTest : public WriterWireFixture {
 protected:
  void SetUp() override {
    WriterWireFixture::SetUp();
    // The capture's transport plug-in, as the sender reports it for a destination.
    void *plugins[1] = {};
    int excess = 0, count = 0;
    QEXNetioLocatorInfo info{};
    info.locator = locatorOn(7699);
    REDAWeakReference probe{};
    // The writer's encapsulation entry must name the plug-in that the sender uses for these
    // locators. A probe destination on port 7699, which no reader here uses, is added to get that
    // pointer before the writer is made.
    ASSERT_EQ(1, QEXNetioSender_addDestination(capture.sender(), &excess, &count,
                                               reinterpret_cast<ZOVA_Transport_Plugin **>(plugins), 1, &probe, nullptr,
                                               &info, worker));
    destinations.push_back(probe);
    ASSERT_EQ(1, count);
    plugin = plugins[0];
    makeWriter(nullptr, [&](COMMENDSrWriterRO &ro) {
      QEXOsapiHeap_allocateArray(&ro._transportEncapsulations, 1, "COMMENDTransportEncapsulationInfo");
      ro._transportEncapsulations[0] = {plugin, 1, {1}};
      ro._transportEncapsulationCount = 1;
      REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
      ro._pluginArrayPool = REDAFastBufferPool_new(sizeof(void *), alignof(void *), &p);
      ro._destinationGroup = QEXNetioSender_createDestinationGroup(capture.sender());
      ro._ea = tableEA;
    });
    writerArea([](COMMENDSrWriterRW *w) {
      w->_firstUnackedSn = REDASequenceNumber_fromInt64(1);
      w->_currentHeartbeatPeriod = {1, 0};
      w->_lateJoinerHeartbeatPeriod = {1, 0};
      w->_samplesPerPiggybackHeartbeat = 0;
    });
    REDAInlineList_init(&unicast);
  }
  static QEXNetioLocator locatorOn(uint32_t port) {
    QEXNetioLocator l{};
    l.kind = SenderCapture::kClassId;
    l.address.network_ordered_value[15] = 1;
    l.port = port;
    return l;
  }
  void addUnicast(uint32_t port) {
    // The list links nodes that it does not own. Holding each by unique_ptr keeps its address
    // fixed when the vector grows, and the nodes must live as long as the list is passed to the
    // service.
    nodes.push_back(std::make_unique<COMMENDRemoteReaderLocatorNode>());
    COMMENDRemoteReaderLocatorNode &n = *nodes.back();
    REDAInlineListNode_init(&n.node);
    n.locator = locatorOn(port);
    REDAInlineList_addNodeToBackEA(&unicast, &n.node);
  }
  // existed comes back as 0 for a new reader and 1 for a known one. The list holds whatever
  // addUnicast has collected so far, so a second call after another addUnicast passes the old
  // locator and the new one.
  int assertReader(const MIGRtpsGuid &guid, int *existed, REDAWeakReference *wr = nullptr) {
    COMMENDRemoteReaderProperty p{};
    p.unicastLocators = &unicast;
    p.filterIndex = COMMEND_SRW_FILTER_INDEX_NONE;
    p.historyMode = 2;
    REDAWeakReference out{};
    const COMMENDPresReaderRef ref{{1, 2, 3, 4, 5}};
    return COMMENDSrWriterService_assertRemoteReader(&service->methods, wr != nullptr ? wr : &out, existed, &writer,
                                                     nullptr, &guid, nullptr, 0, &ref, &p, worker);
  }
  // Unlike the shape of the write tests, this one shows both ends of a heartbeat, an F if the
  // final flag is set, and the port. H1-0@7700 has no sample to offer, as its last number is below
  // its first, and without the F it asks for an answer.
  static std::vector<std::string> shape(const std::vector<WireSub> &t) {
    std::vector<std::string> out;
    for (const WireSub &s : t) {
      if (s.id == 0x15) out.push_back("D" + std::to_string(s.sn) + "@" + std::to_string(s.port));
      if (s.id == 0x07) {
        out.push_back("H" + std::to_string(s.sn) + "-" + std::to_string(s.last) + ((s.flags & 0x02) ? "F" : "") +
                      "@" + std::to_string(s.port));
      }
    }
    return out;
  }
  void *plugin = nullptr;
  REDAInlineList unicast{};
  std::vector<std::unique_ptr<COMMENDRemoteReaderLocatorNode>> nodes;
  const MIGRtpsGuid guid{{0x44, 0x55, 0x66}, 0x107};
};

TEST_F(AssertReaderTest, NewReaderIsReachedHeartbeatedAndWrittenTo) {
  addUnicast(7700);
  int existed = -1;
  REDAWeakReference wr{};
  ASSERT_EQ(1, assertReader(guid, &existed, &wr));
  EXPECT_EQ(0, existed);
  const std::vector<WireSub> hb = traffic();
  EXPECT_EQ((std::vector<std::string>{"H1-0@7700"}), shape(hb))
      << "a preemptive heartbeat that asks for an answer: the reader's own first ACKNACK may have come before the match";
  ASSERT_EQ(1u, hb.size());
  EXPECT_EQ(0x107u, hb[0].readerId);
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(hb[0].destination, guid.prefix)) << "INFO_DST names the reader";
  change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], wr, [](COMMENDSrWriterRemoteReaderRW *rr) {
    EXPECT_EQ(COMMEND_SRW_RR_FLAG_VALID | COMMEND_SRW_RR_FLAG_ACTIVE, rr->flags);
    EXPECT_EQ(1, rr->unicastLocatorCount);
    EXPECT_EQ(1, rr->unicastDesignatedEncapsulation[0]);
    EXPECT_EQ(1, i64(rr->firstUnackedSn)) << "a volatile reader starts at the writer's first unacknowledged";
    EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, rr->timeOfLastRepair.sec) << "never repaired";
    EXPECT_EQ(1u, rr->stats->sent_heartbeat_count);
    EXPECT_EQ(1, rr->awaitingFirstAck) << "not heard from yet";
  });
  writerArea([](COMMENDSrWriterRW *w) {
    EXPECT_EQ(1, w->_numAwaitingFirstAckRR);
    EXPECT_EQ(1, w->_numActiveRR);
    EXPECT_EQ(0, w->_unicastPendingAckList._size) << "nothing announced yet: nothing owed";
    EXPECT_EQ(1u, w->_heartbeatCount);
  });

  history.add(1);
  const REDASequenceNumber first = sn(1);
  ASSERT_EQ(1, COMMENDSrWriterService_write(&service->methods, nullptr, &writer, &first, &first,
                                            &history.samples[1]->sample, &clock.now, &clock.now, nullptr, worker));
  EXPECT_EQ((std::vector<std::string>{"D1@7700"}), shape(traffic()));
  writerArea([](COMMENDSrWriterRW *w) { EXPECT_EQ(1, w->_unicastPendingAckList._size) << "now it owes sample 1"; });
}

TEST_F(AssertReaderTest, KnownReaderIsUpdatedWithoutHeartbeatOrNewCounts) {
  addUnicast(7700);
  int existed = -1;
  ASSERT_EQ(1, assertReader(guid, &existed));
  traffic();
  addUnicast(7701);
  ASSERT_EQ(1, assertReader(guid, &existed));
  EXPECT_EQ(1, existed);
  EXPECT_TRUE(traffic().empty()) << "no heartbeat for a known reader";
  writerArea([](COMMENDSrWriterRW *w) {
    EXPECT_EQ(1, w->_numActiveRR);
    EXPECT_EQ(0, w->_numRRAtCurUnackedSn);
  });
  history.add(1);
  const REDASequenceNumber first = sn(1);
  ASSERT_EQ(1, COMMENDSrWriterService_write(&service->methods, nullptr, &writer, &first, &first,
                                            &history.samples[1]->sample, &clock.now, &clock.now, nullptr, worker));
  EXPECT_EQ((std::vector<std::string>{"D1@7700", "D1@7701"}), shape(traffic())) << "both locators now";
}

TEST_F(AssertReaderTest, TooManyLocatorsFailTheAssertionAndChangeNothing) {
  for (uint32_t i = 0; i < 17; ++i) addUnicast(7700 + i);
  WriterLogCapture log;
  int existed = -1;
  EXPECT_EQ(0, assertReader(guid, &existed));
  EXPECT_TRUE(log.contains("!precondition"));
  EXPECT_TRUE(traffic().empty());
  // A refused reader must not be left in the active count, since an active reader keeps a written
  // sample from counting as acknowledged at once.
  writerArea([](COMMENDSrWriterRW *w) { EXPECT_EQ(0, w->_numActiveRR); });
}

}  // namespace
}  // namespace korvane::test
