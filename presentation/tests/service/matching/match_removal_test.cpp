// Removing the matches of a departed remote endpoint, over a real service with recording protocol
// services, match records put in through the table interface as matching leaves them: a remote
// reader leaves every RTPS writer of its local writers and the writer history and is reported gone
// once; a remote writer leaves the RTPS readers and gives its queues back to the readers' stores,
// whose instances it alone kept alive lose their writers, whose wait sets wake, and whose counts
// return to where they were.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "presentation/conditions/condition.h"
#include "presentation/entity.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/match_removal.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/status/match_status.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/fixtures/writer_fixture.h"

namespace korvane::test {
namespace {

constexpr int32_t ACTIVE = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
constexpr int32_t INACTIVE = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE;
constexpr uint32_t ALL = 0xFFFFFFFFu;

PRESInstanceHandle handleOf(const MIGRtpsGuid &guid) {
  PRESInstanceHandle h{};
  PRESTopic_guidToInstanceHandle(&h, &guid);
  return h;
}
bool sameHandle(const PRESInstanceHandle &a, const PRESInstanceHandle &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The monitoring hook's deleted pairs.
struct DeletedPairs {
  PRESPsServiceStatusListener listener{};
  std::vector<std::pair<MIGRtpsGuid, MIGRtpsGuid>> pairs;
  DeletedPairs() {
    listener.listenerData = this;
    listener.onDeletedMatchingPair = [](void *data, const MIGRtpsGuid *local, const MIGRtpsGuid *remote, REDAWorker *) {
      static_cast<DeletedPairs *>(data)->pairs.emplace_back(*local, *remote);
    };
  }
};

// ---------------------------------------------------------------------------------------------
// Writer side
// ---------------------------------------------------------------------------------------------
class WriterMatchRemovalTest : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    if (HasFatalFailure()) return;
    enableWriter();
    rw_->_rtpsWriterCount = 2;
    // The history's removals of remote readers, recorded on their way to the plug-in.
    historyRemovals_ = &removedFromHistory_;
    originalRemove_ = plugin_->remove_app_ack_reader;
    plugin_->remove_app_ack_reader = [](ZOVA_WriterHistory_Plugin *self, int32_t *reusable, ZOVA_WriterHistory_Handle *h,
                                        const MIGRtpsGuid *reader, const MIGRtpsGuid *virtualGuid, int32_t appAck,
                                        int32_t session) {
      historyRemovals_->emplace_back(*reader, session);
      return originalRemove_(self, reusable, h, reader, virtualGuid, appAck, session);
    };
  }
  void TearDown() override {
    if (plugin_ != nullptr && originalRemove_ != nullptr) plugin_->remove_app_ack_reader = originalRemove_;
    originalRemove_ = nullptr;
    WriterFixture::TearDown();
  }
  REDAWeakReference addRemoteReader(const MIGRtpsGuid &guid) {
    PRESPsServiceRemoteReaderRO ro{};
    ro.isReliable = 1;
    PRESPsServiceRemoteReaderRW rw{};
    rw.isAsserted = 1;
    return insertRecord(service_->tables.remoteReaderCursor[0], &guid, &ro, &rw);
  }
  // A linked match of the writer with the remote reader, reported NEW_ACTIVE when reported.
  REDAWeakReference linkReader(const MIGRtpsGuid &guid, int32_t state, bool reported, uint32_t mask,
                               const MIGRtpsGuid &virtualGuid) {
    const REDAWeakReference reader = addRemoteReader(guid);
    const ReaderMatch m = addReaderMatch(guid, reader, state, reported ? 1 : 0);
    EXPECT_TRUE(modifyRecord<PRESPsServiceWrrRW>(service_->tables.writerMatchCursor[0], m.matchWR,
                                                 [&](PRESPsServiceWrrRW &rw, const void *, const void *) {
                                                   rw._isMatched = 1;
                                                   rw._matchingKindMask = mask;
                                                   rw._remoteReaderVirtualGuid = virtualGuid;
                                                   rw._filterIndex = PRES_PS_SERVICE_NO_FILTER_INDEX;
                                                 }));
    if (PRESEntity_isCountedKind(guid.objectId)) ++service_->_userWrrCount;
    if (reported) {
      PRESPsService_updateLocalWriterMatchStatus(service_, rw_, &guid, 1, PRES_PS_SERVICE_MATCH_NEW_ACTIVE, worker_);
    }
    return m.matchWR;
  }
  int32_t matchCount() { return tableRecordCount(worker_, service_->tables.writerMatchCursor[1]); }

  std::vector<std::pair<MIGRtpsGuid, int32_t>> removedFromHistory_;
  static inline std::vector<std::pair<MIGRtpsGuid, int32_t>> *historyRemovals_ = nullptr;
  static inline decltype(ZOVA_WriterHistory_Plugin::remove_app_ack_reader) originalRemove_ = nullptr;
};

// Removing a remote reader unmatches it: every RTPS writer of the writer lets it go, the history
// forgets it, the publication-matched count falls back and the monitoring hook hears of the pair.
TEST_F(WriterMatchRemovalTest, ARemovedRemoteReaderLeavesEveryChannelAndTheHistoryAndIsReportedGone) {
  const MIGRtpsGuid reader = guidOf(3, 0x00000107u);
  linkReader(reader, ACTIVE, true, PRES_PS_SERVICE_MATCHING_RELIABLE, reader);
  const int32_t wrrAtStart = service_->_userWrrCount - 1;
  ASSERT_EQ(1, rw_->statuses.publicationMatch.currentCount);
  DeletedPairs deleted;
  PRESPsService_setStatusListener(service_, &deleted.listener, worker_);
  protocolCalls_.clear();

  ASSERT_EQ(1, PRESPsService_removeRemoteReaderInWrrTable(service_, &reader, worker_)) << log_.text();
  EXPECT_EQ(2, protocolCalls_.count("srw", "removeRemoteReader")) << "one per channel";
  EXPECT_EQ(0, protocolCalls_.count("bew", "removeRemoteReader"));
  EXPECT_EQ(0, rw_->statuses.publicationMatch.currentCount);
  EXPECT_TRUE(sameHandle(handleOf(reader), rw_->statuses.publicationMatch.lastSubscriptionHandle));
  EXPECT_EQ(0, matchCount());
  EXPECT_EQ(wrrAtStart, service_->_userWrrCount);
  ASSERT_EQ(1u, deleted.pairs.size());
  EXPECT_EQ(0, std::memcmp(&deleted.pairs[0].first, &writer_->parent.guid, sizeof(MIGRtpsGuid)));
  EXPECT_EQ(0, std::memcmp(&deleted.pairs[0].second, &reader, sizeof(MIGRtpsGuid)));
  // The history forgets the reader on both channels.
  ASSERT_EQ(2u, removedFromHistory_.size());
  for (int32_t channel = 0; channel < 2; ++channel) {
    EXPECT_EQ(0, std::memcmp(&removedFromHistory_[channel].first, &reader, sizeof reader));
    EXPECT_EQ(channel, removedFromHistory_[channel].second);
  }
  // A second removal finds nothing and changes nothing.
  protocolCalls_.clear();
  EXPECT_EQ(1, PRESPsService_removeRemoteReaderInWrrTable(service_, &reader, worker_));
  EXPECT_EQ(0, static_cast<int>(protocolCalls_.calls.size()));
  EXPECT_EQ(1u, deleted.pairs.size());
  PRESPsService_setStatusListener(service_, nullptr, worker_);
}

// Of two remote readers, one with positive acknowledgements disabled: when that one is removed,
// the reliable writer service's report of the changed acknowledgement mode reaches the writer
// (its record is not held by the removal while the service runs), so the writer no longer counts
// readers without positive acknowledgements and the history's keep duration follows; the other
// reader stays matched.
TEST_F(WriterMatchRemovalTest, RemovingTheReaderWithoutPositiveAcksBringsTheWriterBackToPositiveAcks) {
  // One RTPS writer: the history has the one session its storage names.
  rw_->_rtpsWriterCount = 1;
  const MIGRtpsGuid acking = guidOf(5, 0x00000107u);
  const MIGRtpsGuid ackless = guidOf(6, 0x00000107u);
  linkReader(acking, ACTIVE, true, PRES_PS_SERVICE_MATCHING_RELIABLE, acking);
  linkReader(ackless, ACTIVE, true, PRES_PS_SERVICE_MATCHING_RELIABLE, ackless);
  // What the writer service reported when the reader without acknowledgements was asserted.
  rw_->_positiveAcksDisabledByReaders = 1;
  ASSERT_EQ(2, rw_->statuses.publicationMatch.currentCount);
  // The reliable writer service: the leaving of the one reader without positive
  // acknowledgements turns the mode back, reported from inside removeRemoteReader.
  static MIGRtpsGuid s_ackless;
  static std::vector<int> s_answers;
  s_ackless = ackless;
  s_answers.clear();
  const auto original = srWriter_.methods.removeRemoteReader;
  srWriter_.methods.removeRemoteReader = [](COMMENDWriterService *me, uint32_t oid, const MIGRtpsGuid *reader,
                                            REDAWorker *) {
    if (std::memcmp(reader, &s_ackless, sizeof s_ackless) == 0) {
      s_answers.push_back(reportAckModeChanged(0, 1, 0));
    }
    return FakeWriterService::of(me)->note("removeRemoteReader", oid);
  };
  log_.clear();

  const int removed = PRESPsService_removeRemoteReaderInWrrTable(service_, &ackless, worker_);
  srWriter_.methods.removeRemoteReader = original;

  ASSERT_EQ(1, removed) << log_.text();
  ASSERT_EQ(1u, s_answers.size());
  EXPECT_EQ(1, s_answers[0]) << log_.text();
  EXPECT_EQ(0, rw_->_positiveAcksDisabledByReaders);
  EXPECT_EQ(0, log_.count("!freeze")) << log_.text();
  EXPECT_EQ(0, log_.count("!get pres psWriter")) << log_.text();
  // The removal itself is whole: the writer service and the history let the reader go, and it is
  // reported gone; the reader with acknowledgements stays.
  EXPECT_EQ(1, protocolCalls_.count("srw", "removeRemoteReader"));
  EXPECT_EQ(1u, removedFromHistory_.size());
  EXPECT_EQ(1, rw_->statuses.publicationMatch.currentCount);
  EXPECT_EQ(1, log_.count("writer liveliness change to ACTIVE_DELETED")) << log_.text();
  EXPECT_EQ(1, matchCount());
}

// The removal's report and its protocol calls follow the record: an inactive match is dropped
// (INACTIVE_DROPPED), a match never reported goes silently, a channel the reader's locator filter
// left out is not told, and a reliable reader without a virtual GUID never reaches the history.
TEST_F(WriterMatchRemovalTest, ReportsAndProtocolCallsFollowTheMatchRecord) {
  struct Row {
    const char *name;
    int32_t state;
    bool reported;
    uint32_t mask;
    int32_t channelZeroMatched;  // -1: no locator filter
    int srw, bew, currentCountAfter;
    const char *line;
  };
  const Row rows[] = {
      {"active reported", ACTIVE, true, PRES_PS_SERVICE_MATCHING_RELIABLE, -1, 2, 0, 0, "ACTIVE_DELETED"},
      {"inactive reported", INACTIVE, true, PRES_PS_SERVICE_MATCHING_RELIABLE, -1, 2, 0, 0, "INACTIVE_DROPPED"},
      {"never reported", ACTIVE, false, PRES_PS_SERVICE_MATCHING_BEST_EFFORT, -1, 0, 2, 0, nullptr},
      {"channel 0 filtered out", ACTIVE, true, PRES_PS_SERVICE_MATCHING_BEST_EFFORT, 0, 0, 1, 0, "ACTIVE_DELETED"},
  };
  uint32_t n = 10;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const MIGRtpsGuid reader = guidOf(++n, 0x00000107u);
    const REDAWeakReference m = linkReader(reader, row.state, row.reported, row.mask, MIGRtpsGuid{});
    if (row.channelZeroMatched >= 0) {
      ASSERT_TRUE(modifyRecord<PRESPsServiceWrrRW>(
          service_->tables.writerMatchCursor[0], m, [&](PRESPsServiceWrrRW &rw, const void *, const void *) {
            ASSERT_EQ(1, PRESPsService_getBufferForSequenceLocatorFilterMatchStatus(
                             &rw._seqFilterMatchStatus, service_->pools.locatorFilterMatchStatusBufferPool, 2));
            rw._seqFilterMatchStatus._length = 2;
            rw._seqFilterMatchStatus._buffer[0].isMatched = row.channelZeroMatched;
            rw._seqFilterMatchStatus._buffer[1].isMatched = 1;
          }));
    }
    protocolCalls_.clear();
    log_.clear();
    ASSERT_EQ(1, PRESPsService_removeRemoteReaderInWrrTable(service_, &reader, worker_)) << log_.text();
    EXPECT_EQ(row.srw, protocolCalls_.count("srw", "removeRemoteReader"));
    EXPECT_EQ(row.bew, protocolCalls_.count("bew", "removeRemoteReader"));
    EXPECT_EQ(row.currentCountAfter, rw_->statuses.publicationMatch.currentCount);
    EXPECT_TRUE(removedFromHistory_.empty()) << "a reader without a virtual GUID never reaches the history";
    if (row.line != nullptr) {
      EXPECT_EQ(1, log_.count(std::string("writer liveliness change to ") + row.line)) << log_.text();
    } else {
      EXPECT_EQ(0, log_.count("liveliness change to")) << log_.text();
    }
    EXPECT_EQ(0, matchCount());
  }
  EXPECT_EQ(0, service_->_userWrrCount);
}

// The removal event of a remote reader runs the writer-side removal; on a service not enabled,
// and for a removed endpoint of a group kind, it does nothing.
TEST_F(WriterMatchRemovalTest, TheRemovalEventRemovesOnlyOnAnEnabledServiceAndForAnEndpointKind) {
  const MIGRtpsGuid reader = guidOf(4, 0x00000107u);
  linkReader(reader, ACTIVE, true, PRES_PS_SERVICE_MATCHING_RELIABLE, MIGRtpsGuid{});
  auto fire = [&](const MIGRtpsGuid &guid, uint32_t kind) {
    QEXEventGeneratorListenerStorage storage =
        PRESPsServiceEvent_toStorage(PRESPsServiceRemoveRemoteEndpointEventStorage{guid, kind, 0, 0});
    QEXEventGeneratorListener *l = &service_->eventListeners.removeRemoteEndpoint.base;
    QEXNtpTime newTime{}, newSnooze{};
    const QEXNtpTime t = now();
    return PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent(l, &newTime, &newSnooze, &t, &t, &t, &storage,
                                                                     worker_);
  };
  service_->_enabled.store(0);
  EXPECT_EQ(0, fire(reader, 0x07));
  EXPECT_EQ(1, matchCount()) << "a service not enabled removes nothing";
  service_->_enabled.store(1);
  EXPECT_EQ(0, fire(reader, 0x09));
  EXPECT_EQ(1, matchCount()) << "a group kind is no endpoint";
  EXPECT_EQ(0, fire(reader, 0x07));
  EXPECT_EQ(0, matchCount());
  EXPECT_EQ(0, rw_->statuses.publicationMatch.currentCount);
}

// A record already DELETED (another walk met it first) is passed over: no protocol call, no
// report; the removal still succeeds.
TEST_F(WriterMatchRemovalTest, ADeletedRecordIsPassedOver) {
  const MIGRtpsGuid reader = guidOf(5, 0x00000107u);
  const REDAWeakReference m = linkReader(reader, ACTIVE, true, PRES_PS_SERVICE_MATCHING_RELIABLE, MIGRtpsGuid{});
  ASSERT_TRUE(modifyRecord<PRESPsServiceWrrRW>(service_->tables.writerMatchCursor[0], m,
                                               [](PRESPsServiceWrrRW &rw, const void *, const void *) {
                                                 rw._state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED;
                                               }));
  protocolCalls_.clear();
  EXPECT_EQ(1, PRESPsService_removeRemoteReaderInWrrTable(service_, &reader, worker_)) << log_.text();
  EXPECT_TRUE(protocolCalls_.calls.empty());
  EXPECT_EQ(1, rw_->statuses.publicationMatch.currentCount);
  EXPECT_EQ(1, matchCount());
}

// ---------------------------------------------------------------------------------------------
// Reader side
// ---------------------------------------------------------------------------------------------
class ReaderMatchRemovalTest : public ReaderFixture {
 protected:
  void TearDown() override {
    for (auto &[e, c] : conditions_) {
      EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reinterpret_cast<PRESPsReader *>(e), c, worker_));
    }
    ReaderFixture::TearDown();
  }
  // The match of reader e with session s of w, made active by one DATA of instance key and
  // reported NEW_ACTIVE with the writer's GUID when reported; raises the counts linking raises.
  REDAWeakReference activeMatch(FixtureRemoteWriter &w, PRESLocalEndpoint *e, int32_t session, uint8_t key,
                                bool reported, bool pairCounted) {
    const REDAWeakReference m = addMatch(w, e, session);
    modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], m,
                                     [&](PRESPsServiceRrwRW &rw, const void *, const void *) {
                                       rw._isMatchReported = reported ? 1 : 0;
                                       rw._isPairCounted = pairCounted ? 1 : 0;
                                     });
    ++recordOf(e)->_matchRecordCount;
    if (pairCounted) ++service_->_userRrwCount;
    const REDASequenceNumber first = snOf(1), next = snOf(2);
    const QEXNtpTime t = now();
    REDAWeakReference storage = m;
    COMMENDReaderServiceSampleListener *l = &service_->protocolListeners.readerSampleListener;
    EXPECT_EQ(1, l->onNewData(l, &first, &next, &sample(1, key, 1), -1, &t, &storage, worker_)) << log_.text();
    EXPECT_EQ(ACTIVE, matchOf(m)._state);
    if (reported) {
      PRESPsService_updateLocalReaderMatchStatus(service_, recordOf(e), &w.guid, PRES_PS_SERVICE_MATCH_NEW_ACTIVE,
                                                 worker_);
    }
    return m;
  }
  // Samples of reader e in the instance states of the mask, read (not taken).
  int32_t readCount(PRESLocalEndpoint *e, uint32_t instanceStates) {
    PRESCstReaderCollator *c = recordOf(e)->_collator;
    void **data = nullptr;
    void **infos = nullptr;
    int32_t dataCount = 0, infoCount = 0, success = 0;
    uint32_t readState = 0;
    uint32_t queryState[33] = {};
    if (PRESCstReaderCollator_read(c, &success, &data, &dataCount, &infos, &infoCount, -1, PRES_ANY_STATE_MASK,
                                   PRES_ANY_STATE_MASK, static_cast<int32_t>(instanceStates), -1, nullptr, &readState,
                                   queryState, worker_) != 1) {
      return 0;
    }
    if (infoCount > 0 || data != nullptr || infos != nullptr) {
      PRESCstReaderCollator_finish(c, data, dataCount, infos, infoCount, &readState, queryState, worker_);
    }
    return infoCount;
  }
  int removeWriter(FixtureRemoteWriter &w, int32_t sessions) {
    const QEXNtpTime t = now();
    const int ok = PRESPsService_removeRemoteWriterInRrwTable(service_, &w.guid, &t, sessions, worker_);
    w.matchWRs.clear();  // gone with the removal
    return ok;
  }
  // A read condition of reader e on the instances without writers.
  PRESCondition *noWritersCondition(PRESLocalEndpoint *e) {
    PRESCondition *c = PRESPsReader_createReadCondition(reinterpret_cast<PRESPsReader *>(e), ALL, ALL,
                                                        PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, ALL, worker_);
    EXPECT_NE(nullptr, c) << log_.text();
    if (c != nullptr) conditions_.emplace_back(e, c);
    return c;
  }
  int32_t matchCount() { return tableRecordCount(worker_, service_->tables.readerMatchCursor[1]); }
  std::vector<std::pair<PRESLocalEndpoint *, PRESCondition *>> conditions_;
};

// A removed remote writer leaves the RTPS readers, its queue goes back to the collator and the
// instance it alone kept alive loses its writers; the pair's subscription-matched count falls and
// the reader's counts return to their start.
TEST_F(ReaderMatchRemovalTest, ARemovedRemoteWriterLeavesTheReaderAndItsInstancesLoseTheirWriter) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const int32_t rrwAtStart = service_->_userRrwCount;
  activeMatch(w, reader_, 0, 5, true, true);
  ASSERT_EQ(1, reader()->statuses.subscriptionMatch.currentCount);
  ASSERT_EQ(0, readCount(reader_, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE));
  protocolCalls_.clear();
  ASSERT_EQ(1, removeWriter(w, 1)) << log_.text();
  EXPECT_EQ(1, protocolCalls_.count("srr", "removeRemoteWriter"));
  EXPECT_EQ(0, matchCount());
  EXPECT_EQ(0, reader()->statuses.subscriptionMatch.currentCount);
  EXPECT_EQ(0, reader()->_matchRecordCount);
  EXPECT_EQ(rrwAtStart, service_->_userRrwCount);
  EXPECT_EQ(nullptr, PRESCstReaderCollator_findRemoteWriterQueue(collator(), &w.guid));
  EXPECT_LT(0, readCount(reader_, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE));
}

// A remote writer announcing 3 sessions, linked on all three and removed, leaves the pair count as
// it found it: the pair was counted once, by one record, and is lowered once.
TEST_F(ReaderMatchRemovalTest, ThreeSessionsRemovedLowerThePairCountOnce) {
  FixtureRemoteWriter &w = addRemoteWriter(1, 3);
  const int32_t rrwAtStart = service_->_userRrwCount;
  activeMatch(w, reader_, 0, 5, true, true);
  activeMatch(w, reader_, 1, 6, false, false);
  activeMatch(w, reader_, 2, 7, false, false);
  ASSERT_EQ(rrwAtStart + 1, service_->_userRrwCount);
  ASSERT_EQ(1, removeWriter(w, 3)) << log_.text();
  EXPECT_EQ(rrwAtStart, service_->_userRrwCount);
  EXPECT_EQ(0, reader()->_matchRecordCount);
  EXPECT_EQ(0, matchCount());
  EXPECT_EQ(3, protocolCalls_.count("srr", "removeRemoteWriter"));
  EXPECT_EQ(0, reader()->statuses.subscriptionMatch.currentCount) << "the pair is reported gone once";
}

// The instances a writer kept alive through the only session it matched with the reader lose
// their writer when it goes, though the writer announced more sessions than the reader matched.
TEST_F(ReaderMatchRemovalTest, AWriterMatchedOnlyOnItsFirstOfTwoSessionsLeavesItsInstancesWithoutWriters) {
  FixtureRemoteWriter &w = addRemoteWriter(1, 2);
  activeMatch(w, reader_, 0, 5, true, true);
  ASSERT_EQ(1, removeWriter(w, 2)) << log_.text();
  EXPECT_LT(0, readCount(reader_, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE));
}

// A remote writer matched with two readers: after its removal the wait set of each reader's read
// condition on the instances without writers is woken, not only the last reader's.
TEST_F(ReaderMatchRemovalTest, RemovingAWriterOfTwoReadersWakesTheConditionsOfBoth) {
  PRESLocalEndpoint *second = makeReader();
  ASSERT_NE(nullptr, second);
  FixtureRemoteWriter &w = addRemoteWriter(1);
  activeMatch(w, reader_, 0, 5, true, true);
  activeMatch(w, second, 0, 6, true, true);
  PRESCondition *first = noWritersCondition(reader_);
  PRESCondition *other = noWritersCondition(second);
  ASSERT_TRUE(first != nullptr && other != nullptr);
  ASSERT_EQ(0, PRESCondition_get_trigger_value(first, worker_));
  ASSERT_EQ(0, PRESCondition_get_trigger_value(other, worker_));
  ASSERT_EQ(1, removeWriter(w, 1)) << log_.text();
  EXPECT_EQ(1, PRESCondition_get_trigger_value(first, worker_));
  EXPECT_EQ(1, PRESCondition_get_trigger_value(other, worker_));
}

// A reader whose counted match waits for historical data is released when the writer goes before
// its first heartbeat, also when the match had become inactive.
TEST_F(ReaderMatchRemovalTest, ACountedMatchWaitingForHistoricalDataIsReleasedWhateverItsState) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference m = activeMatch(w, reader_, 0, 5, true, true);
  ASSERT_TRUE(modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], m,
                                               [&](PRESPsServiceRrwRW &rw, const void *, const void *) {
                                                 rw._state = INACTIVE;
                                                 rw._historicalCounted = 1;
                                                 rw._firstHeartbeatSn = {-1, 0xFFFFFFFFu};
                                               }));
  reader()->_historicalPendingCount = 1;
  ASSERT_EQ(1, removeWriter(w, 1)) << log_.text();
  EXPECT_EQ(0, reader()->_historicalPendingCount);
}

// The session count bounds the walk: no session removes nothing, and a count far past what a
// writer may have removes what exists and nothing else.
TEST_F(ReaderMatchRemovalTest, TheSessionCountBoundsTheWalk) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  activeMatch(w, reader_, 0, 5, true, true);
  const std::vector<REDAWeakReference> matches = w.matchWRs;
  const QEXNtpTime t = now();
  EXPECT_EQ(1, PRESPsService_removeRemoteWriterInRrwTable(service_, &w.guid, &t, 0, worker_)) << log_.text();
  EXPECT_EQ(1, matchCount());
  EXPECT_EQ(1, PRESPsService_removeRemoteWriterInRrwTable(service_, &w.guid, &t, 1000000, worker_)) << log_.text();
  EXPECT_EQ(0, matchCount());
  EXPECT_EQ(0, reader()->statuses.subscriptionMatch.currentCount);
  w.matchWRs.clear();
}

// A remote writer whose access scope is GROUP leaves the virtual writer list of every
// group-ordered subscriber, all its sessions, before its matches go.
TEST_F(ReaderMatchRemovalTest, AGroupScopedWriterLeavesTheSubscribersVirtualWriterList) {
  auto *group = reinterpret_cast<PRESPsServiceReaderGroupRW *>(reinterpret_cast<char *>(subscriber_) -
                                                               offsetof(PRESPsServiceReaderGroupRW, group));
  PRESReaderQueueVirtualWriterListProperty property = listProperty();
  property.presentationQos.accessScope = PRES_GROUP_PRESENTATION_QOS;
  group->virtualWriterList = PRESReaderQueueVirtualWriterList_new(&property, nullptr, nullptr);
  ASSERT_NE(nullptr, group->virtualWriterList);
  group->group.virtualWriterList = group->virtualWriterList;
  group->_accessScope = 2;
  subscriber_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  FixtureRemoteWriter &w = addRemoteWriter(1, 2);
  activeMatch(w, reader_, 0, 5, true, true);
  MIGRtpsGuid second = w.guid;
  second.objectId += 256;
  ASSERT_EQ(1, PRESReaderQueueVirtualWriterList_assertRemoteWriter(group->virtualWriterList, &w.guid));
  ASSERT_EQ(1, PRESReaderQueueVirtualWriterList_assertRemoteWriter(group->virtualWriterList, &second));
  QEXEventGeneratorListenerStorage storage =
      PRESPsServiceEvent_toStorage(PRESPsServiceRemoveRemoteEndpointEventStorage{w.guid, 0x02, 2, 2});
  QEXEventGeneratorListener *l = &service_->eventListeners.removeRemoteEndpoint.base;
  QEXNtpTime newTime{}, newSnooze{};
  const QEXNtpTime t = now();
  EXPECT_EQ(0, PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent(l, &newTime, &newSnooze, &t, &t, &t, &storage,
                                                                         worker_));
  w.matchWRs.clear();
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_existsRemoteWriter(group->virtualWriterList, &w.guid));
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_existsRemoteWriter(group->virtualWriterList, &second));
  EXPECT_EQ(0, matchCount());
  subscriber_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// A match whose queues the store never took (a store at its limit skips one) leaves the reader's
// condition state as the store reported it last: its removal reports nothing of the store.
TEST_F(ReaderMatchRemovalTest, AMatchWithoutQueuesLeavesTheReadersConditionStateAlone) {
  FixtureRemoteWriter &kept = addRemoteWriter(1);
  activeMatch(kept, reader_, 0, 5, true, true);
  FixtureRemoteWriter &w = addRemoteWriter(2);
  const REDAWeakReference m = addMatch(w, reader_, 0, ACTIVE);
  const QEXNtpTime t = now();
  ASSERT_TRUE(modifyRecord<PRESPsServiceRrwRW>(
      service_->tables.readerMatchCursor[0], m, [&](PRESPsServiceRrwRW &rw, const void *, const void *) {
        PRESPsService_returnMatchingRemoteWriterQueues(nullptr, nullptr, nullptr, &rw, &t, &t, 1, 1);
      }));
  reader()->_readConditionState.currentState = 0x1234;
  ASSERT_EQ(1, removeWriter(w, 1)) << log_.text();
  EXPECT_EQ(0x1234u, reader()->_readConditionState.currentState);
  EXPECT_EQ(1, matchCount());
}

// A remote writer active for one reader and inactive for another goes from the first as
// ACTIVE_DELETED and from the second as INACTIVE_DROPPED: each reader's liveliness counts fall
// where the match stood.
TEST_F(ReaderMatchRemovalTest, TheReportFollowsEachReadersMatchState) {
  PRESLocalEndpoint *second = makeReader();
  ASSERT_NE(nullptr, second);
  FixtureRemoteWriter &w = addRemoteWriter(1);
  activeMatch(w, reader_, 0, 5, true, true);
  const REDAWeakReference inactive = activeMatch(w, second, 0, 6, true, true);
  ASSERT_TRUE(modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], inactive,
                                               [](PRESPsServiceRrwRW &rw, const void *, const void *) {
                                                 rw._state = INACTIVE;
                                               }));
  PRESPsService_updateLocalReaderMatchStatus(service_, recordOf(second), &w.guid,
                                             PRES_PS_SERVICE_MATCH_BECAME_INACTIVE, worker_);
  const PRESLivelinessChangedStatus first = reader()->statuses.livelinessChanged;
  const PRESLivelinessChangedStatus other = recordOf(second)->statuses.livelinessChanged;
  log_.clear();
  ASSERT_EQ(1, removeWriter(w, 1)) << log_.text();
  EXPECT_EQ(first.aliveCount - 1, reader()->statuses.livelinessChanged.aliveCount);
  EXPECT_EQ(first.notAliveCount, reader()->statuses.livelinessChanged.notAliveCount);
  EXPECT_EQ(other.aliveCount, recordOf(second)->statuses.livelinessChanged.aliveCount);
  EXPECT_EQ(other.notAliveCount - 1, recordOf(second)->statuses.livelinessChanged.notAliveCount);
  EXPECT_EQ(0, reader()->statuses.subscriptionMatch.currentCount);
  EXPECT_EQ(0, recordOf(second)->statuses.subscriptionMatch.currentCount);
  EXPECT_EQ(1, log_.count("reader liveliness change to ACTIVE_DELETED")) << log_.text();
  EXPECT_EQ(1, log_.count("reader liveliness change to INACTIVE_DROPPED")) << log_.text();
}

// ---------------------------------------------------------------------------------------------
// A remote participant
// ---------------------------------------------------------------------------------------------
class ParticipantMatchRemovalTest : public ReaderMatchRemovalTest {
 protected:
  void SetUp() override {
    ReaderMatchRemovalTest::SetUp();
    if (HasFatalFailure()) return;
    int failReason = 0;
    publisher_ = ops()->createGroup(ops(), &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr, worker_);
    ASSERT_NE(nullptr, publisher_);
    writer_ = ops()->createLocalEndpoint(ops(), &failReason, nullptr, publisher_, &topic_->localTopicWR, &typePlugin_,
                                         0x02, nullptr, nullptr, 0, worker_);
    ASSERT_NE(nullptr, writer_);
    writerRecord()->_rtpsWriterCount = 1;
    writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
    generator_ = std::make_unique<RecordingGenerator>(service_->_facade);
  }
  void TearDown() override {
    generator_.reset();
    if (writer_ != nullptr) writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
    ReaderMatchRemovalTest::TearDown();
  }
  PRESPsServiceWriterRW *writerRecord() {
    return reinterpret_cast<PRESPsServiceWriterRW *>(reinterpret_cast<char *>(writer_) -
                                                     offsetof(PRESPsServiceWriterRW, endpoint));
  }
  // A remote reader of participant n matched with the writer, reported; counted as linking counts.
  void addMatchedRemoteReader(uint32_t n, uint32_t objectId) { addMatchedRemoteReader(guidOf(n, objectId)); }
  void addMatchedRemoteReader(const MIGRtpsGuid &guid) {
    const uint32_t objectId = guid.objectId;
    PRESPsServiceRemoteReaderRO ro{};
    PRESPsServiceRemoteReaderRW rw{};
    rw.isAsserted = 1;
    const REDAWeakReference reader = insertRecord(service_->tables.remoteReaderCursor[0], &guid, &ro, &rw);
    if (PRESEntity_isCountedKind(objectId)) ++service_->_userRemoteReaderCount;
    const PRESPsServiceMatchingKey key{guid, writer_->parent.guid.objectId};
    const PRESPsServiceWrrRO mro{reinterpret_cast<PRESPsWriter *>(writer_)->selfReference, reader, 0};
    PRESPsServiceWrrRW m{};
    m._state = ACTIVE;
    m._isMatched = 1;
    m._isMatchReported = 1;
    m._matchingKindMask = PRES_PS_SERVICE_MATCHING_BEST_EFFORT;
    m._filterIndex = PRES_PS_SERVICE_NO_FILTER_INDEX;
    insertRecord(service_->tables.writerMatchCursor[0], &key, &mro, &m);
    if (PRESEntity_isCountedKind(objectId)) ++service_->_userWrrCount;
    PRESPsService_updateLocalWriterMatchStatus(service_, writerRecord(), &guid, 0, PRES_PS_SERVICE_MATCH_NEW_ACTIVE,
                                               worker_);
  }
  int removeParticipant(const MIGRtpsGuid &pattern, int removeBootstrap) {
    generator_->posts.clear();
    if (!PRESPsService_removeMatchingRemoteEndpoints(ops(), &pattern, removeBootstrap, worker_)) return 0;
    EXPECT_EQ(1u, generator_->posts.size());
    if (generator_->posts.empty()) return 0;
    EXPECT_EQ(&service_->eventListeners.removeMatchingRemoteEndpoints.base, generator_->posts[0].listener);
    QEXEventGeneratorListenerStorage storage = generator_->posts[0].storage;
    QEXNtpTime newTime{}, newSnooze{};
    const QEXNtpTime t = now();
    return PRESPsService_onRemoveMatchingRemoteEndpointsListener(
               &service_->eventListeners.removeMatchingRemoteEndpoints.base, &newTime, &newSnooze, &t, &t, &t,
               &storage, worker_) == 0
               ? 1
               : 0;
  }
  int32_t remoteCount(REDACursorPerWorker *handle) { return tableRecordCount(worker_, handle); }

  PRESGroup *publisher_ = nullptr;
  PRESLocalEndpoint *writer_ = nullptr;
  std::unique_ptr<RecordingGenerator> generator_;
};

// Removing a remote participant removes its endpoints with their matches and zeroes every count;
// the reader's loss is reported with the handle its gain was reported with, though the match that
// reported it was the writer's second session.
TEST_F(ParticipantMatchRemovalTest, ARemovedParticipantTakesItsEndpointsAndMatchesAndZeroesEveryCount) {
  FixtureRemoteWriter &w = addRemoteWriter(1, 2);
  ++service_->_userRemoteWriterCount;
  activeMatch(w, reader_, 1, 5, true, true);  // only the second session serves the reader
  addMatchedRemoteReader(1, 0x00000107u);
  addMatchedRemoteReader(2, 0x00000207u);  // another participant's
  ASSERT_EQ(2, writerRecord()->statuses.publicationMatch.currentCount);
  const PRESInstanceHandle gained = reader()->statuses.subscriptionMatch.lastPublicationHandle;
  ASSERT_TRUE(sameHandle(handleOf(w.guid), gained));
  DeletedPairs deleted;
  PRESPsService_setStatusListener(service_, &deleted.listener, worker_);

  ASSERT_EQ(1, removeParticipant(MIGRtpsGuid{guidOf(1, 0).prefix, 0}, 1)) << log_.text();
  PRESPsService_setStatusListener(service_, nullptr, worker_);
  writers_.clear();  // its records went with the participant
  EXPECT_EQ(0, remoteCount(service_->tables.remoteWriterCursor[1]));
  EXPECT_EQ(1, remoteCount(service_->tables.remoteReaderCursor[1])) << "the other participant's reader stays";
  EXPECT_EQ(0, service_->_userRemoteWriterCount);
  EXPECT_EQ(1, service_->_userRemoteReaderCount);
  EXPECT_EQ(0, matchCount());
  EXPECT_EQ(1, tableRecordCount(worker_, service_->tables.writerMatchCursor[1]));
  EXPECT_EQ(1, service_->_userWrrCount);
  EXPECT_EQ(0, service_->_userRrwCount);
  EXPECT_EQ(0, reader()->_matchRecordCount);
  EXPECT_EQ(0, reader()->statuses.subscriptionMatch.currentCount);
  EXPECT_EQ(1, writerRecord()->statuses.publicationMatch.currentCount);
  EXPECT_TRUE(sameHandle(gained, reader()->statuses.subscriptionMatch.lastPublicationHandle))
      << "the loss names the writer as its gain did";
  ASSERT_EQ(2u, deleted.pairs.size());
  for (const auto &[local, remote] : deleted.pairs) {
    EXPECT_EQ(1u, remote.prefix.instanceId);
    if (local.objectId == reader_->parent.guid.objectId) {
      EXPECT_EQ(0, std::memcmp(&remote, &w.guid, sizeof remote));
    }
  }
  EXPECT_LT(0, readCount(reader_, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE));
}

// Without the bootstrap endpoints asked for, the participant's announcement and stateless message
// endpoints keep their records and matches; every other endpoint of it goes.
TEST_F(ParticipantMatchRemovalTest, TheBootstrapEndpointsStayUnlessAskedFor) {
  addMatchedRemoteReader(1, PRES_SPDP_READER_OBJECT_ID);
  addMatchedRemoteReader(1, PRES_STATELESS_MESSAGE_READER_OBJECT_ID);
  addMatchedRemoteReader(1, 0x00000107u);
  const MIGRtpsGuid participant{guidOf(1, 0).prefix, 0};
  ASSERT_EQ(1, removeParticipant(participant, 0)) << log_.text();
  EXPECT_EQ(2, remoteCount(service_->tables.remoteReaderCursor[1]));
  EXPECT_EQ(2, tableRecordCount(worker_, service_->tables.writerMatchCursor[1]));
  EXPECT_EQ(0, service_->_userRemoteReaderCount);
  EXPECT_EQ(0, service_->_userWrrCount);
  ASSERT_EQ(1, removeParticipant(participant, 1)) << log_.text();
  EXPECT_EQ(0, remoteCount(service_->tables.remoteReaderCursor[1]));
  EXPECT_EQ(0, tableRecordCount(worker_, service_->tables.writerMatchCursor[1]));
  EXPECT_EQ(0, writerRecord()->statuses.publicationMatch.currentCount);
}

// The object-id form removes the endpoints with that id in every participant, records and
// matches; a pattern of neither form is refused, and so is a bootstrap id without the bootstrap
// endpoints asked for.
TEST_F(ParticipantMatchRemovalTest, TheObjectIdFormRemovesInEveryParticipantAndOtherPatternsAreRefused) {
  addMatchedRemoteReader(1, 0x00000107u);
  addMatchedRemoteReader(2, 0x00000107u);
  addMatchedRemoteReader(2, 0x00000207u);
  struct Refused {
    const char *name;
    MIGRtpsGuid pattern;
  };
  const Refused refused[] = {
      {"prefix and object id", {{0x0A0B0C0Du, 7, 1}, 0x107}},
      {"partly zero prefix and object id", {{0, 7, 1}, 0x107}},
      {"all zero", {{0, 0, 0}, 0}},
  };
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.name);
    log_.clear();
    EXPECT_EQ(0, PRESPsService_removeMatchingRemoteEndpoints(ops(), &r.pattern, 1, worker_));
    EXPECT_EQ(1, log_.count("!precondition")) << log_.text();
  }
  log_.clear();
  const MIGRtpsGuid spdp{{0, 0, 0}, PRES_SPDP_WRITER_OBJECT_ID};
  const QEXNtpTime t = now();
  EXPECT_EQ(0, PRESPsService_internalRemoveMatchingRemoteEndpoints(service_, &spdp, 0, nullptr, &t, worker_));
  EXPECT_EQ(1, log_.count("!precondition")) << log_.text();
  EXPECT_EQ(3, remoteCount(service_->tables.remoteReaderCursor[1]));

  ASSERT_EQ(1, removeParticipant(MIGRtpsGuid{{0, 0, 0}, 0x00000107u}, 1)) << log_.text();
  EXPECT_EQ(1, remoteCount(service_->tables.remoteReaderCursor[1]));
  EXPECT_EQ(1, tableRecordCount(worker_, service_->tables.writerMatchCursor[1]));
  EXPECT_EQ(1, service_->_userRemoteReaderCount);
  EXPECT_EQ(1, service_->_userWrrCount);
  EXPECT_EQ(1, writerRecord()->statuses.publicationMatch.currentCount);
}

// A participant's prefix may hold zero words (another implementation's participants have prefixes
// such as 010f7f01.xxxxxxxx.00000000): its pattern is a participant pattern like any other, which
// takes that participant's endpoints and matches and leaves the others'.
TEST_F(ParticipantMatchRemovalTest, APrefixWithZeroWordsSelectsItsParticipant) {
  addMatchedRemoteReader(2, 0x00000107u);  // another participant's
  const MIGRtpsGuidPrefix prefixes[] = {
      {0x01020304u, 0x05060708u, 0}, {0x01020304u, 0, 0x090A0B0Cu}, {0, 0x05060708u, 0x090A0B0Cu}, {0, 0, 1}};
  for (const MIGRtpsGuidPrefix &prefix : prefixes) {
    SCOPED_TRACE(::testing::Message() << std::hex << prefix.hostId << "." << prefix.appId << "." << prefix.instanceId);
    log_.clear();
    addMatchedRemoteReader(MIGRtpsGuid{prefix, 0x00000107u});
    addMatchedRemoteReader(MIGRtpsGuid{prefix, 0x00000207u});
    ASSERT_EQ(3, remoteCount(service_->tables.remoteReaderCursor[1]));
    ASSERT_EQ(1, removeParticipant(MIGRtpsGuid{prefix, 0}, 1)) << log_.text();
    EXPECT_EQ(0, log_.count("!precondition")) << log_.text();
    EXPECT_EQ(1, remoteCount(service_->tables.remoteReaderCursor[1])) << "the other participant's reader stays";
    EXPECT_EQ(1, tableRecordCount(worker_, service_->tables.writerMatchCursor[1]));
    EXPECT_EQ(1, service_->_userRemoteReaderCount);
    EXPECT_EQ(1, service_->_userWrrCount);
    EXPECT_EQ(1, writerRecord()->statuses.publicationMatch.currentCount);
  }
}

// The participant removal event does nothing on a service not enabled.
TEST_F(ParticipantMatchRemovalTest, TheEventDoesNothingOnAServiceNotEnabled) {
  addMatchedRemoteReader(1, 0x00000107u);
  QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(
      PRESPsServiceRemoveMatchingRemoteEndpointsEventStorage{{{0, 0, 0}, 0x00000107u}, 1, nullptr});
  QEXNtpTime newTime{}, newSnooze{};
  const QEXNtpTime t = now();
  service_->_enabled.store(0);
  EXPECT_EQ(0, PRESPsService_onRemoveMatchingRemoteEndpointsListener(
                   &service_->eventListeners.removeMatchingRemoteEndpoints.base, &newTime, &newSnooze, &t, &t, &t,
                   &storage, worker_));
  service_->_enabled.store(1);
  EXPECT_EQ(1, remoteCount(service_->tables.remoteReaderCursor[1]));
  EXPECT_EQ(1, tableRecordCount(worker_, service_->tables.writerMatchCursor[1]));
}

// A local writer being destroyed lets the participant's reader go from its RTPS writers but keeps
// the match record, which its own destruction removes.
TEST_F(ParticipantMatchRemovalTest, AWriterBeingDestroyedKeepsItsRecordButLeavesTheProtocol) {
  addMatchedRemoteReader(1, 0x00000107u);
  writer_->parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  protocolCalls_.clear();
  ASSERT_EQ(1, removeParticipant(MIGRtpsGuid{guidOf(1, 0).prefix, 0}, 1)) << log_.text();
  EXPECT_EQ(1, protocolCalls_.count("bew", "removeRemoteReader"));
  EXPECT_EQ(1, tableRecordCount(worker_, service_->tables.writerMatchCursor[1]));
  EXPECT_EQ(0, remoteCount(service_->tables.remoteReaderCursor[1]));
}

}  // namespace
}  // namespace korvane::test
