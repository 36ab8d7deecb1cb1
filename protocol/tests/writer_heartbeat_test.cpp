// The reliable writer's heartbeats on an injected clock: the periodic heartbeat, the late-joiner
// heartbeat, the virtual heartbeat, the acknowledgement delay, liveliness, and destroying a writer
// whose events are pending.
#include "protocol/tests/writer_protocol_fixture.h"
#include "rtps/writer_info.h"

namespace korvane::test {
namespace {

constexpr QEXNtpTime HALF_SECOND = {0, 0x80000000u};
constexpr QEXNtpTime ONE_SECOND = {1, 0};

// The presentation layer's writer-information list: the writer alone, without virtual writers.
struct EmptyWriterInfoList {
  static inline REDAInlineList writers, virtualWriters;
  static inline MIGRtpsWriterInfo self;
  static inline MIGRtpsWriterInfoList list;
  static int request(COMMENDWriterSampleListener *l, const COMMENDWriterInfo *, MIGRtpsWriterInfoList **out, int32_t,
                     REDAWorker *) {
    ++SrwListeners::of(l)->writerInfoRequests;
    REDAInlineList_init(&writers);
    REDAInlineList_init(&virtualWriters);
    self = MIGRtpsWriterInfo{};
    REDAInlineListNode_init(&self.node);
    self.writerGuid = {LOCAL_PREFIX, kSrwWriterOid};
    self.virtualWriterInfoList = &virtualWriters;
    REDAInlineList_addNodeToBackEA(&writers, &self.node);
    MIGRtpsWriterInfoList_initFromInlineList(&list, &writers);
    *out = &list;
    return 1;
  }
};

class WriterHeartbeatTest : public SrwFixture {
 protected:
  std::vector<SentSubmessage> heartbeats() { return only(sent(), 0x07); }

 public:
  // What the matching layer does from within a listener: remove a reader (and let the database's
  // cleanup free what nobody holds), match another.
  int removeFromCallback(const MIGRtpsGuid &guid, REDAWorker *w) {
    const int removed = service->methods.removeRemoteReader(&service->methods, kSrwWriterOid, &guid, w);
    int canBeDeleted = 0;
    for (int i = 0; i < 4; ++i) REDADatabase_cleanup(capture.database(), &canBeDeleted, w);
    return removed;
  }
  REDAWeakReference addReaderFromCallback(uint32_t host) { return addReader(host); }

 protected:
  // A destination on the port given in the writer's destination group (every reader's), and its
  // removal.
  REDAWeakReference addToGroup(uint32_t port) {
    QEXNetioLocatorInfo info{};
    info.locator.kind = SenderCapture::kClassId;
    info.locator.port = port;
    REDAWeakReference inGroup{};
    writerState([&](COMMENDSrWriterRO *ro, COMMENDSrWriterRW *) {
      ASSERT_EQ(1, QEXNetioSender_addDestination(capture.sender(), nullptr, nullptr, nullptr, 0, &inGroup,
                                                 ro->_destinationGroup, &info, worker));
    });
    return inGroup;
  }
  void removeFromGroup(const REDAWeakReference &inGroup) {
    writerState([&](COMMENDSrWriterRO *ro, COMMENDSrWriterRW *) {
      QEXNetioSender_removeDestination(capture.sender(), ro->_destinationGroup, &inGroup, worker);
    });
  }
  // Runs the periodic event n times, a period apart.
  void periods(int n) {
    for (int i = 0; i < n; ++i) advance(ONE_SECOND);
  }
};

TEST_F(WriterHeartbeatTest, AReaderThatOwesAcknowledgementsIsHeartbeatedOncePerPeriod) {
  makeWriter();
  holdSamples(1, 5);
  const REDAWeakReference r = addReader(1);
  const uint32_t count0 = writerCopy()._heartbeatCount;
  advance(HALF_SECOND);
  EXPECT_TRUE(heartbeats().empty()) << "not before the period";
  advance(HALF_SECOND);
  std::vector<SentSubmessage> hb = heartbeats();
  ASSERT_EQ(1u, hb.size());
  EXPECT_EQ(kSrwReaderOid, hb[0].readerId);
  EXPECT_EQ(kSrwWriterOid, hb[0].writerId);
  EXPECT_EQ(1, hb[0].first);
  EXPECT_EQ(5, hb[0].last);
  EXPECT_EQ(0, hb[0].flags & 0x02) << "a reply is expected";
  EXPECT_EQ(count0 + 1, hb[0].count);
  EXPECT_EQ(7501u, hb[0].port);
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(hb[0].destination, MIGRtpsGuidPrefix{1, REMOTE_PREFIX.appId,
                                                                             REMOTE_PREFIX.instanceId}));
  advance(HALF_SECOND);
  EXPECT_TRUE(heartbeats().empty());
  advance(HALF_SECOND);
  hb = heartbeats();
  ASSERT_EQ(1u, hb.size());
  EXPECT_EQ(count0 + 2, hb[0].count);
  // Counted for the writer, the reader and its locator.
  EXPECT_EQ(2u, writerStats().sent_heartbeat_count);
  EXPECT_EQ(64u, writerStats().sent_heartbeat_bytes);
  EXPECT_EQ(2u, readerCopy(r).stats->sent_heartbeat_count);
}

// A heartbeat less than a period old puts the periodic one off, unless samples were written to the
// reader since without a heartbeat (a write without a piggybacked one leaves the reader needing
// one): that heartbeat announced none of them, and waiting a further period for the next pass
// holds the reader's acknowledgement back by up to two periods.
TEST_F(WriterHeartbeatTest, ARecentHeartbeatPutsThePeriodicOneOffOnlyWhenNothingWasWrittenSince) {
  const struct {
    int32_t writtenWithoutHeartbeat;
    size_t heartbeatsAtThePeriod;
  } cases[] = {{0, 0u}, {1, 1u}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.writtenWithoutHeartbeat);
    restart();
    makeWriter();
    holdSamples(1, 5);
    const REDAWeakReference r = addReader(1);
    advance(HALF_SECOND);
    ASSERT_TRUE(heartbeats().empty());
    // A repair's heartbeat half a period before the event, then (or not) samples written to the
    // reader without one.
    readerState(r, [&](COMMENDSrWriterRemoteReaderRW *rr) {
      rr->timeOfLastHeartbeat = clock.now;
      rr->needsHeartbeat = c.writtenWithoutHeartbeat;
    });
    advance(HALF_SECOND);
    std::vector<SentSubmessage> hb = heartbeats();
    ASSERT_EQ(c.heartbeatsAtThePeriod, hb.size());
    if (!hb.empty()) {
      EXPECT_EQ(kSrwReaderOid, hb[0].readerId);
      EXPECT_EQ(5, hb[0].last);
    }
    EXPECT_EQ(0, readerCopy(r).needsHeartbeat) << "the periodic heartbeat announces what was written";
    // From here the period alone decides.
    advance(HALF_SECOND);
    EXPECT_TRUE(heartbeats().empty());
    advance(HALF_SECOND);
    EXPECT_EQ(1u, heartbeats().size());
  }
}

// The reader's locator announced up to 5 when the history dropped everything below 18 (a keep-last
// history overtaking an asynchronous writer's agent): the heartbeat says that nothing below 18 is
// available, in the one form a standard reader takes (last = first - 1), and is sent.
// A reader matched and not heard from since (its first ACKNACK may have come before the match and
// been dropped) is asked once a period with a heartbeat that wants an answer, though the writer
// has nothing written, until its first ACKNACK arrives; then the writer is quiet again. A reader
// that is owed nothing and has answered is never asked.
TEST_F(WriterHeartbeatTest, AReaderNotHeardFromSinceItsMatchIsAskedEachPeriodUntilItAnswers) {
  makeWriter();
  const REDAWeakReference quiet = addReader(2);
  const REDAWeakReference r = addReader(1, {.awaitingFirstAck = true});
  EXPECT_EQ(1, writerCopy()._numAwaitingFirstAckRR);
  for (int period = 0; period < 2; ++period) {
    SCOPED_TRACE(period);
    periods(1);
    const std::vector<SentSubmessage> hb = heartbeats();
    ASSERT_EQ(1u, hb.size()) << "the reader not heard from, only";
    EXPECT_EQ(7501u, hb[0].port);
    EXPECT_EQ(kSrwReaderOid, hb[0].readerId);
    EXPECT_EQ(0, hb[0].flags & 0x02) << "a reply is expected";
    EXPECT_EQ(1, hb[0].first);
    EXPECT_EQ(0, hb[0].last) << "nothing written";
  }
  EXPECT_EQ(2u, readerCopy(r).stats->sent_heartbeat_count);
  EXPECT_EQ(0u, readerCopy(quiet).stats->sent_heartbeat_count);
  acknack(1, 1, 0, {}, 1, 0x02);
  EXPECT_EQ(0, readerCopy(r).awaitingFirstAck);
  EXPECT_EQ(0, writerCopy()._numAwaitingFirstAckRR);
  periods(3);
  EXPECT_TRUE(heartbeats().empty()) << "answered: nothing more to ask";
}

// A reader that has never answered (a forged or vanished participant's, say) is asked a bounded
// number of times with back-off, whichever event asks it: the pass for readers not heard from
// (nothing written), the periodic pass (it owes samples) and the late-joiner event. The waits
// start at the heartbeat period (1 s) and double up to the ceiling; with no bound it is asked at
// every chance. Its first ACKNACK ends the bound: a reader owed samples is heartbeated again.
TEST_F(WriterHeartbeatTest, AReaderThatNeverAnswersIsAskedABoundedNumberOfTimesWithBackOff) {
  enum class Kind { NothingWritten, OwesSamples, LateJoiner };
  struct Row {
    const char *name;
    int32_t maxRequests;
    int32_t ceilingSec;
    std::vector<double> times;  // empty: no bound
  };
  const Row rows[] = {
      {"four, ceiling 4 s", 4, 4, {1, 2, 4, 8}},
      {"six, ceiling 2 s", 6, 2, {1, 2, 4, 6, 8, 10}},
      {"ceiling below the period", 3, 0, {1, 2, 3}},
      {"no bound", 0, 8, {}},
  };
  for (const Kind kind : {Kind::NothingWritten, Kind::OwesSamples, Kind::LateJoiner}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", kind " + std::to_string(static_cast<int>(kind)));
      restart();
      property.maxHeartbeatRetries = -1;  // inactivation is not what is looked at here
      property.silentPeerMaxRequests = row.maxRequests;
      property.silentPeerMaxPeriod = {row.ceilingSec, 0};
      makeWriter();
      uint32_t port = 7501;
      if (kind == Kind::OwesSamples) {
        holdSamples(1, 5);
        addReader(1, {.awaitingFirstAck = true});
      } else if (kind == Kind::LateJoiner) {
        holdSamples(1, 20);
        addReader(1, {.firstUnacked = 15});
        addReader(2, {.firstUnacked = 1, .lateJoiner = true, .caughtUp = false, .historyMode = 1,
                      .awaitingFirstAck = true});
        writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_firstUnackedSn = {0, 15}; });
        port = 7502;
      } else {
        addReader(1, {.awaitingFirstAck = true});
      }
      std::vector<double> times;
      for (int step = 1; step <= 80; ++step) {  // 20 s in quarter seconds
        advance({0, 0x40000000u});
        drainEvents();
        for (const SentSubmessage &h : heartbeats()) {
          if (h.port == port) times.push_back(step / 4.0);
        }
      }
      if (row.times.empty()) {
        EXPECT_GE(times.size(), 19u) << "asked at every chance";
        continue;
      }
      EXPECT_EQ(row.times, times);
      if (kind == Kind::NothingWritten) continue;
      // It answers: owed samples, it is heartbeated every period again.
      acknack(port - 7500, kind == Kind::LateJoiner ? 1 : 1, 0, {}, 1);
      EXPECT_EQ(0, writerCopy()._numAwaitingFirstAckRR);
      int after = 0;
      for (int step = 0; step < 16; ++step) {
        advance({0, 0x40000000u});
        drainEvents();
        for (const SentSubmessage &h : heartbeats()) after += h.port == port ? 1 : 0;
      }
      EXPECT_GE(after, 3) << "answered: heartbeated as any reader";
    }
  }
}

// A writer whose history is full asks at once, without waiting for the period: one heartbeat that
// wants an answer to every reader, announcing what it holds. A writer owed nothing, or without
// readers that acknowledge, sends nothing.
TEST_F(WriterHeartbeatTest, ARequestForAcknowledgementsIsOneHeartbeatToEveryReaderAtOnce) {
  makeWriter();
  holdSamples(1, 4);
  EXPECT_EQ(1, service->methods.requestAcknowledgements(&service->methods, &writerWR, worker));
  EXPECT_TRUE(sent().empty()) << "no reader, nothing sent";
  addReader(1);
  const REDAWeakReference inGroup = addToGroup(7800);
  const uint32_t count0 = writerCopy()._heartbeatCount;
  EXPECT_EQ(1, service->methods.requestAcknowledgements(&service->methods, &writerWR, worker));
  std::vector<SentSubmessage> hb = only(sent(), 0x07);
  ASSERT_EQ(1u, hb.size()) << "at once, the clock not moved";
  EXPECT_EQ(7800u, hb[0].port);
  EXPECT_EQ(0, hb[0].flags & 0x06) << "neither final nor liveliness";
  EXPECT_EQ(0u, hb[0].readerId);
  EXPECT_EQ(1, hb[0].first);
  EXPECT_EQ(4, hb[0].last);
  EXPECT_EQ(count0 + 1, hb[0].count);
  // Everything acknowledged: nothing to ask for.
  writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_firstUnackedSn = {0, 5}; });
  EXPECT_EQ(1, service->methods.requestAcknowledgements(&service->methods, &writerWR, worker));
  EXPECT_TRUE(sent().empty());
  removeFromGroup(inGroup);
}

TEST_F(WriterHeartbeatTest, AHeartbeatBehindTheFirstAvailableNumberAnnouncesOnlyThatEverythingBelowIsGone) {
  makeWriter();
  holdSamples(1, 5);
  addReader(1, {.firstUnacked = 3});
  writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) {
    rw->parent._firstAvailableSn = {0, 18};
    rw->parent._lastAvailableSn = {0, 20};
  });
  SrwLogCapture log;
  periods(1);
  const std::vector<SentSubmessage> hb = heartbeats();
  ASSERT_EQ(1u, hb.size()) << log.text();
  EXPECT_EQ(18, hb[0].first);
  EXPECT_EQ(17, hb[0].last);
}

TEST_F(WriterHeartbeatTest, AWriterWhoseSamplesAreAllAcknowledgedStaysQuiet) {
  makeWriter();
  holdSamples(1, 5);
  addReader(1, {.firstUnacked = 6});
  writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_firstUnackedSn = {0, 6}; });
  periods(3);
  EXPECT_TRUE(heartbeats().empty());
  EXPECT_EQ(1, writerCopy()._currentHeartbeatPeriod.sec);
  EXPECT_TRUE(listeners.firstUnacked.empty());
}

TEST_F(WriterHeartbeatTest, WithoutActiveReadersEverythingCountsAsAcknowledged) {
  makeWriter();
  holdSamples(1, 7);
  periods(1);
  EXPECT_EQ((std::vector<int64_t>{8}), listeners.firstUnacked);
  EXPECT_EQ(8, REDASequenceNumber_toInt64(writerCopy()._firstUnackedSn));
  EXPECT_EQ(8, REDASequenceNumber_toInt64(writerStats().first_unacknowledged_sample_sequence_number));
  EXPECT_TRUE(heartbeats().empty());
}

TEST_F(WriterHeartbeatTest, TheWritersFirstUnacknowledgedNumberFollowsItsSlowestReader) {
  makeWriter();
  holdSamples(1, 10);
  const REDAWeakReference a = addReader(1, {.firstUnacked = 4});
  addReader(2, {.firstUnacked = 6});
  periods(1);
  EXPECT_EQ((std::vector<int64_t>{4}), listeners.firstUnacked);
  EXPECT_EQ(1, writerCopy()._numRRAtCurUnackedSn);
  readerState(a, [](COMMENDSrWriterRemoteReaderRW *rr) { rr->firstUnackedSn = {0, 9}; });
  writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_recomputeFirstUnackedByAll = 1; });
  periods(1);
  EXPECT_EQ((std::vector<int64_t>{4, 6}), listeners.firstUnacked);
}

// A reader that answers no heartbeat is inactivated in the first pass in which its
// non-progress count exceeds the retries; readers without positive acknowledgements and every
// reader of a writer with negative retries are never inactivated.
TEST_F(WriterHeartbeatTest, ReadersThatStopAnsweringAreInactivatedAfterTheirRetries) {
  struct Case {
    const char *name;
    int32_t retries;
    SrwReaderOptions reader;
    int passes;
    int inactive;
  };
  const Case cases[] = {
      {"default retries", 10, {}, 10, 0},
      {"default retries", 10, {}, 11, 1},
      {"two retries", 2, {}, 3, 1},
      {"negative retries", -1, {}, 30, 0},
      {"no positive acknowledgements", 2, {.positiveAcks = false}, 10, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    listeners.inactive = 0;
    property.maxHeartbeatRetries = c.retries;
    makeWriter();
    holdSamples(1, 5);
    const REDAWeakReference r = addReader(1, c.reader);
    periods(c.passes);
    EXPECT_EQ(c.inactive, listeners.inactive);
    const COMMENDSrWriterRW w = writerCopy();
    EXPECT_EQ(c.inactive, w._numInactiveRR);
    EXPECT_EQ(1 - c.inactive, w._numActiveRR);
    EXPECT_EQ(c.inactive ? 0u : COMMEND_SRW_RR_FLAG_ACTIVE, readerCopy(r).flags & COMMEND_SRW_RR_FLAG_ACTIVE);
  }
}

// The matching layer may take a reader away from within the inactivation callback, and match
// another one, whose record can take the memory of the removed one once the database's cleanup has
// run. Neither the periodic pass nor the late joiners' pass may touch the removed reader's record
// after the callback: the reader matched meanwhile stays active and gets no heartbeat meant for the
// removed one, and the removed one is counted neither active nor inactive.
TEST_F(WriterHeartbeatTest, AReaderRemovedByItsInactivationCallbackIsNotTouchedAgain) {
  struct Matching {
    COMMENDWriterActivityListener activity{};
    WriterHeartbeatTest *fixture = nullptr;
    int calls = 0, removals = 0;
    REDAWeakReference matched{};
    static int onInactive(COMMENDWriterActivityListener *l, const COMMENDSrWriterRemoteReaderRO *ro, REDAWorker *w) {
      auto *me = static_cast<Matching *>(l->listenerData);
      ++me->calls;
      if (me->removals == 0 && ro != nullptr) {
        const MIGRtpsGuid guid = ro->virtualGuid;
        me->removals += me->fixture->removeFromCallback(guid, w);
        me->matched = me->fixture->addReaderFromCallback(3);
      }
      return 1;
    }
  };
  struct Case {
    const char *pass;
    SrwReaderOptions readers;  // of the first two
  } cases[] = {
      {"periodic", {}},
      {"late joiners", {.lateJoiner = true, .caughtUp = false, .historyMode = 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pass);
    restart();
    Matching matching;
    matching.activity = listeners.activity;
    matching.activity.onRemoteReaderInactive = &Matching::onInactive;
    matching.activity.listenerData = &matching;
    matching.fixture = this;
    property.maxHeartbeatRetries = 2;
    ASSERT_EQ(1, service->methods.createWriter(&service->methods, &writerWR, kSrwWriterOid, &listeners.sample,
                                               &matching.activity, &listeners.status, nullptr, &property, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, capture.tableEA(), worker));
    writerMade = true;
    holdSamples(1, 5);
    addReader(1, c.readers);
    const REDAWeakReference second = addReader(2, c.readers);
    if (c.readers.lateJoiner) {
      // Behind the writer, which others have brought on to 4; the late joiners' event runs.
      writerState([&](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) {
        rw->_firstUnackedSn = {0, 4};
        const QEXNtpTime at = clock.now;
        ASSERT_EQ(1, COMMENDSrWriterService_postLateJoinerHeartbeatEvent(service, rw, &at, "test"));
      });
    }
    periods(3);
    for (const SentSubmessage &hb : heartbeats()) {
      EXPECT_EQ(7500 + hb.destination.hostId, hb.port) << "a heartbeat names the reader it goes to";
    }
    EXPECT_EQ(2, matching.calls) << "both first readers stopped answering";
    ASSERT_EQ(1, matching.removals);
    ASSERT_NE(nullptr, matching.matched._manager);
    EXPECT_EQ(COMMEND_SRW_RR_FLAG_VALID | COMMEND_SRW_RR_FLAG_ACTIVE, readerCopy(matching.matched).flags)
        << "the reader matched in the callback is left as it was made";
    EXPECT_EQ(0u, readerCopy(second).flags & COMMEND_SRW_RR_FLAG_ACTIVE);
    const COMMENDSrWriterRW w = writerCopy();
    EXPECT_EQ(1, w._numActiveRR) << "the reader matched in the callback";
    EXPECT_EQ(1, w._numInactiveRR) << "the second reader; the removed one is counted nowhere";
    capture.clear();
    periods(1);
    EXPECT_FALSE(heartbeats().empty()) << "the writer goes on heartbeating its readers";
  }
}

TEST_F(WriterHeartbeatTest, ReadersBehindOneMulticastDestinationShareOneHeartbeatPerPass) {
  property.sendMulticastPeriodicHeartbeats = 1;
  makeWriter();
  holdSamples(1, 5);
  const REDAWeakReference group = destination(7700);
  addReader(1, {.multicastDestination = &group});
  addReader(2, {.multicastDestination = &group});
  for (int pass = 0; pass < 2; ++pass) {
    periods(1);
    std::vector<SentSubmessage> hb = heartbeats();
    ASSERT_EQ(1u, hb.size()) << "pass " << pass;
    EXPECT_EQ(7700u, hb[0].port);
    EXPECT_EQ(0u, hb[0].readerId) << "the zero GUID";
  }
}

TEST_F(WriterHeartbeatTest, AReaderWhoseGroupWasJustRepairedByMulticastWaitsAPeriod) {
  makeWriter();
  holdSamples(1, 5);
  const REDAWeakReference r = addReader(1);
  // A group record of the writer whose last multicast repair is fresh at every pass.
  REDACursor *c = COMMENDSrWriterService_startCursor(service->_groupCursorPW, worker, "test", "test", true);
  ASSERT_NE(nullptr, c);
  COMMENDSrWriterGroupKey key{};
  key.writerOid = kSrwWriterOid;
  key.kindWord = -1;
  key.destinationWR = destination(7700);
  COMMENDSrWriterGroupRW area{};
  REDAWeakReference_setInvalid(&area.repairReaderWR);
  area.timeOfLastMulticastRepair = QEXNtpTime_add(clock.now, {0, 0xC0000000u});
  REDAWeakReference groupWR{};
  int existed = 0;
  ASSERT_EQ(1, REDACursor_assertAndReplaceRecord(c, nullptr, &existed, &groupWR, &key, nullptr, &area,
                                                 capture.tableEA()));
  REDACursor_finish(c);
  readerState(r, [&](COMMENDSrWriterRemoteReaderRW *rr) {
    rr->groupWRs[0] = groupWR;
    rr->groupCount = 1;
  });
  periods(1);  // repaired 0.25 s ago
  EXPECT_TRUE(heartbeats().empty());
  periods(1);  // 1.25 s ago
  EXPECT_EQ(1u, heartbeats().size());
}

// One failing pass used to end the periodic event for good: the writer then never announced
// its samples again.
TEST_F(WriterHeartbeatTest, APassThatFailsDoesNotSilenceTheWriter) {
  makeWriter();
  holdSamples(1, 5);
  const REDAWeakReference r = addReader(1);
  REDAWeakReference bogus;
  REDAWeakReference_setInvalid(&bogus);
  readerState(r, [&](COMMENDSrWriterRemoteReaderRW *rr) {
    rr->groupWRs[0] = bogus;
    rr->groupCount = 1;
  });
  {
    SrwLogCapture log;
    periods(1);
    EXPECT_TRUE(log.contains("!goto WR srw group")) << log.text();
  }
  EXPECT_TRUE(heartbeats().empty());
  readerState(r, [&](COMMENDSrWriterRemoteReaderRW *rr) { rr->groupCount = 0; });
  periods(1);
  EXPECT_EQ(1u, heartbeats().size());
}

TEST_F(WriterHeartbeatTest, AFastHeartbeatWriterUsesTheFastPeriodAndCapsTheLateJoinerPeriod) {
  property.useFastHeartbeat = 1;
  property.lateJoinerHeartbeatRate = {5, 0};
  makeWriter();
  holdSamples(1, 5);
  addReader(1);
  const COMMENDSrWriterRW before = writerCopy();
  EXPECT_EQ(0x40000000u, before._currentHeartbeatPeriod.frac);
  EXPECT_EQ(0, QEXNtpTime_compare(before._lateJoinerHeartbeatPeriod, before._currentHeartbeatPeriod));
  // Heartbeats come every quarter second.
  int got = 0;
  for (int i = 0; i < 4; ++i) {
    advance({0, 0x40000000u});
    got += static_cast<int>(heartbeats().size());
  }
  EXPECT_EQ(4, got);
}

TEST_F(WriterHeartbeatTest, ALateJoinerIsHeartbeatedUntilItCatchesUpAndThenTheEventEnds) {
  property.lateJoinerHeartbeatRate = {0, 0x40000000u};
  makeWriter();
  holdSamples(1, 20);
  addReader(1, {.firstUnacked = 15});
  const REDAWeakReference late = addReader(2, {.firstUnacked = 1, .lateJoiner = true, .caughtUp = false,
                                               .historyMode = 1});
  writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_firstUnackedSn = {0, 15}; });
  auto toLateJoiner = [&] {
    int n = 0;
    for (const SentSubmessage &h : heartbeats()) {
      if (h.port == 7502) {
        EXPECT_EQ(1, h.first);
        EXPECT_EQ(20, h.last);
        ++n;
      }
    }
    return n;
  };
  // The periodic pass gives the late joiner no heartbeat of its own but posts its event, which
  // fires at once and then every late-joiner period.
  periods(1);
  EXPECT_EQ(0, toLateJoiner());
  EXPECT_EQ(1, writerCopy()._lateJoinerHeartbeatPosted);
  drainEvents();
  EXPECT_EQ(1, toLateJoiner());
  advance({0, 0x40000000u});
  EXPECT_EQ(1, toLateJoiner());
  EXPECT_EQ(1, writerCopy()._lateJoinerHeartbeatPosted);
  // It catches up with the others: no further late-joiner heartbeat, the event ends and the next
  // late joiner posts it anew.
  readerState(late, [](COMMENDSrWriterRemoteReaderRW *rr) { rr->firstUnackedSn = {0, 15}; });
  advance({0, 0x40000000u});
  EXPECT_EQ(0, toLateJoiner());
  EXPECT_EQ(0, writerCopy()._lateJoinerHeartbeatPosted);
  EXPECT_EQ(0, readerCopy(late).lateJoiner);
  EXPECT_EQ(1, readerCopy(late).caughtUp);
  advance({0, 0x40000000u});
  EXPECT_EQ(0, toLateJoiner());
}

TEST_F(WriterHeartbeatTest, TheVirtualHeartbeatGoesToTheReadersThatTakeIt) {
  listeners.sample.onWriterInfoListRequest = &EmptyWriterInfoList::request;
  property.virtualHeartbeatRate = {2, 0};
  makeWriter();
  holdSamples(1, 3);
  addReader(1, {.virtualHeartbeats = true});
  addReader(2);
  const uint32_t count0 = writerCopy()._virtualHeartbeatCount;
  advance({2, 0});
  const std::vector<SentSubmessage> all = sent();
  const std::vector<SentSubmessage> virtualHb = only(all, 0x1e);
  ASSERT_EQ(1u, virtualHb.size());
  EXPECT_EQ(7501u, virtualHb[0].port);
  EXPECT_EQ(kSrwReaderOid, virtualHb[0].readerId);
  EXPECT_EQ(count0 + 1, writerCopy()._virtualHeartbeatCount);
  EXPECT_EQ(1, listeners.writerInfoRequests);
}

TEST_F(WriterHeartbeatTest, LivelinessIsOneFinalHeartbeatToEveryReader) {
  makeWriter();
  holdSamples(1, 4);
  EXPECT_EQ(1, service->methods.assertLiveliness(&service->methods, &writerWR, worker));
  EXPECT_TRUE(sent().empty()) << "no reader, nothing sent";
  addReader(1);
  const REDAWeakReference inGroup = addToGroup(7800);
  const uint32_t count0 = writerCopy()._heartbeatCount;
  EXPECT_EQ(1, service->methods.assertLiveliness(&service->methods, &writerWR, worker));
  const std::vector<SentSubmessage> hb = only(sent(), 0x07);
  ASSERT_EQ(1u, hb.size());
  EXPECT_EQ(7800u, hb[0].port);
  EXPECT_EQ(0x06, hb[0].flags & 0x06) << "F and L";
  EXPECT_EQ(0u, hb[0].readerId);
  EXPECT_EQ(1, hb[0].first);
  EXPECT_EQ(4, hb[0].last);
  EXPECT_EQ(count0 + 1, hb[0].count);
  EXPECT_EQ(0u, writerStats().sent_heartbeat_count) << "liveliness heartbeats are not counted";
  removeFromGroup(inGroup);
}

class WriterAckDelayTest : public WriterHeartbeatTest {
 protected:
  // The acknowledgement-delay event posted as the write path posts it.
  void postAckDelay() {
    writerState([&](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) {
      rw->_ackStateUpdateEventPosted = 1;
      rw->_nextAckDelayCheckTime = clock.now;
      ASSERT_EQ(1, COMMENDSrWriterService_postWriterEvent(service, &service->_ackDelayUpdateEventListener,
                                                          &clock.now, &writerWR, 0, "test", "event"));
    });
  }
};

TEST_F(WriterAckDelayTest, SamplesCountAsAcknowledgedOnceTheirKeepDurationElapsed) {
  property.adaptiveSampleKeepDuration = 0;
  makeWriter();
  holdSamples(1, 10);
  addReader(1, {.positiveAcks = false});
  writerState([](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_firstUnelapsedKeepDurationSn = {0, 1}; });
  listeners.firstNonElapsed = 6;
  listeners.nextExpiry = QEXNtpTime_add(clock.now, HALF_SECOND);
  postAckDelay();
  drainEvents();
  EXPECT_EQ(1, listeners.nonElapsedCalls);
  COMMENDSrWriterRW w = writerCopy();
  EXPECT_EQ(6, REDASequenceNumber_toInt64(w._firstUnackedSn));
  EXPECT_EQ(6, REDASequenceNumber_toInt64(writerStats().first_unelapsed_keep_duration_sample_sequence_number));
  EXPECT_EQ(1, w._ackStateUpdateEventPosted);
  EXPECT_EQ(0, QEXNtpTime_compare(w._nextAckDelayCheckTime, listeners.nextExpiry));
  // Everything elapsed: the event ends.
  listeners.firstNonElapsed = 0x7FFFFFFFFFFFFFFF;
  advance(HALF_SECOND);
  EXPECT_EQ(2, listeners.nonElapsedCalls);
  w = writerCopy();
  EXPECT_EQ(11, REDASequenceNumber_toInt64(w._firstUnelapsedKeepDurationSn));
  EXPECT_EQ(11, REDASequenceNumber_toInt64(w._firstUnackedSn));
  EXPECT_EQ(0, w._ackStateUpdateEventPosted);
  advance({5, 0});
  EXPECT_EQ(2, listeners.nonElapsedCalls);
}

TEST_F(WriterAckDelayTest, TheEventEndsWhenNoReaderWorksWithoutPositiveAcknowledgements) {
  makeWriter();
  holdSamples(1, 10);
  addReader(1);
  postAckDelay();
  drainEvents();
  EXPECT_EQ(0, listeners.nonElapsedCalls);
  EXPECT_EQ(0, writerCopy()._ackStateUpdateEventPosted);
}

TEST_F(WriterAckDelayTest, TheAdaptiveKeepDurationShrinksTowardsItsMinimum) {
  property.adaptiveSampleKeepDuration = 1;
  property.minSampleKeepDuration = {0, 0x10000000u};
  property.maxSampleKeepDuration = {1, 0};
  property.keepDurationDecreaseFactor = 50;
  makeWriter();
  holdSamples(1, 10);
  addReader(1, {.positiveAcks = false});
  const QEXNtpTime before = writerCopy()._sampleKeepDuration;
  postAckDelay();
  drainEvents();
  const QEXNtpTime after = writerCopy()._sampleKeepDuration;
  EXPECT_LT(QEXNtpTime_compare(after, before), 0);
  EXPECT_GE(QEXNtpTime_compare(after, property.minSampleKeepDuration), 0);
}

// Destroying a writer leaves its periodic, late-joiner, virtual and acknowledgement-delay events
// pending; each then ends without a message when it fires, and nothing of the writer survives.
TEST_F(WriterHeartbeatTest, DestroyingAWriterEndsItsPendingEventsSilently) {
  listeners.sample.onWriterInfoListRequest = &EmptyWriterInfoList::request;
  property.virtualHeartbeatRate = {1, 0};
  makeWriter();
  holdSamples(1, 5);
  addReader(1, {.lateJoiner = true, .caughtUp = false, .historyMode = 1});
  addReader(2, {.positiveAcks = false});
  writerState([&](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) {
    ASSERT_EQ(1, COMMENDSrWriterService_postLateJoinerHeartbeatEvent(service, rw, &clock.now, "test"));
    rw->_ackStateUpdateEventPosted = 1;
    ASSERT_EQ(1, COMMENDSrWriterService_postWriterEvent(service, &service->_ackDelayUpdateEventListener, &clock.now,
                                                        &writerWR, 0, "test", "event"));
  });
  destroyWriter();
  capture.clear();
  SrwLogCapture log;
  for (int i = 0; i < 5; ++i) advance(ONE_SECOND);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ("", log.text());
  // No event is left: the generator's list is empty.
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(&events->eventList));
  REDACursor *c = COMMENDSrWriterService_startCursor(service->_writerCursorPW[2], worker, "test", "test", false);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(0, REDACursor_gotoWeakReference(c, nullptr, &writerWR));
  REDACursor_finish(c);
}

}  // namespace
}  // namespace korvane::test
