// Re-evaluating reader-side matches after a remote writer or a local reader changed: pairs that
// stop matching leave the protocol services and give their queues back, pairs that start matching
// are linked, each reported once; the pairs owing historical data, the pair count and the
// instances a departing writer alone kept alive follow.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/semaphore.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/conditions/condition.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/status/match_status.h"
#include "presentation/tests/service/reader_matching_fixture.h"
#include "testsupport/test_env.h"

namespace korvane::test {
namespace {

class ReaderRematchingTest : public ReaderMatchingFixture {
 protected:
  // A DATA of the pair's session 0 as the reliable protocol hands it over.
  int deliver(const MatchingRemoteWriter &w, PRESLocalEndpoint *e, int64_t sn, uint8_t key, int32_t value) {
    const std::vector<MatchCopy> records = matchesOf(w, e);
    EXPECT_FALSE(records.empty());
    if (records.empty()) return 0;
    REDAWeakReference storage = matchWR(records[0]);
    const REDASequenceNumber first = snOf(sn);
    const REDASequenceNumber next = snOf(sn + 1);
    const QEXNtpTime t = now();
    COMMENDReaderServiceSampleListener *l = &service_->protocolListeners.readerSampleListener;
    return l->onNewData(l, &first, &next, &sample(sn, key, value), -1, &t, &storage, worker_);
  }
  // The instance state of the key in the reader's collator; 0 when it has no such instance.
  uint32_t instanceStateOf(PRESLocalEndpoint *e, uint8_t keyByte) {
    auto data = makeTestSample(keyByte, 0);
    PRESTypePluginKeyHash hash{};
    EXPECT_EQ(1, type_.plugin.instanceToKeyHashFnc(type_.endpointData(), &hash, data.get()));
    MIGRtpsKeyHash key{};
    std::memcpy(key.value, hash.value, 16);
    key.length = 16;
    PRESCstReaderCollatorKeyedEntry *entry = PRESCstReaderCollator_findInstance(recordOf(e)->_collator, &key);
    return entry != nullptr && entry->registeredInstance != nullptr ? entry->registeredInstance->instanceState : 0;
  }
};

// The remote writer re-announced in another partition and back: the match ends and comes back,
// each reported once, and the counts return to where they started.
TEST_F(ReaderRematchingTest, APartitionChangeOfTheWriterEndsAndRestoresTheMatch) {
  setReaderPartition(reader_, "A");
  const int32_t pairsBefore = service_->_userRrwCount;
  const int32_t historicalBefore = reader()->_historicalPendingCount;
  MatchingRemoteWriter &w = addWriter(1, "A", 2);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  ASSERT_EQ(1, reader()->statuses.subscriptionMatch.currentCount);

  movePartition(w, "B");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  const PRESSubscriptionMatchStatus &s = reader()->statuses.subscriptionMatch;
  EXPECT_EQ(0, s.currentCount) << "ACTIVE_DELETED once for the pair, not once per session";
  EXPECT_EQ(1, s.totalCount);
  EXPECT_EQ(2, protocolCount("srr", "removeRemoteWriter", reader_));
  for (const MatchCopy &m : matchesOf(w)) {
    EXPECT_EQ(0, m.rw._isMatched);
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, m.rw._state);
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_NONE, m.rw._matchingKindMask);
    EXPECT_EQ(nullptr, m.rw._collatorRemoteWriterQueue);
    EXPECT_EQ(0, m.rw._isMatchReported);
  }
  EXPECT_EQ(pairsBefore, service_->_userRrwCount);
  EXPECT_EQ(historicalBefore, reader()->_historicalPendingCount);
  EXPECT_EQ(0, writerOf(w)._matchedReaderCount);
  EXPECT_EQ(0, reader()->statuses.requestedIncompatibleQos.totalCount) << "partitions are no QoS";

  movePartition(w, "A");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  EXPECT_EQ(1, s.currentCount);
  EXPECT_EQ(2, s.totalCount);
  EXPECT_TRUE(handleNames(s.lastPublicationHandle, w.guid));
  EXPECT_EQ(4, protocolCount("srr", "assertRemoteWriter", reader_));
  EXPECT_EQ(pairsBefore + 1, service_->_userRrwCount);
  EXPECT_EQ(historicalBefore + 2, reader()->_historicalPendingCount) << "each session owes its history";
  EXPECT_EQ(2, writerOf(w)._matchedReaderCount);
}

// The monitoring hook hears of every pair that starts and ends, with the reader's and the
// writer's own GUIDs.
struct PairCalls {
  int added = 0;
  int deleted = 0;
  MIGRtpsGuid local{};
  MIGRtpsGuid remote{};
};
PairCalls g_pairs;

TEST_F(ReaderRematchingTest, TheStatusListenerHearsOfEachPairStartingAndEnding) {
  g_pairs = PairCalls{};
  PRESPsServiceStatusListener listener{};
  listener.onNewMatchingPair = [](void *, const MIGRtpsGuid *local, const MIGRtpsGuid *remote, REDAWorker *) {
    ++g_pairs.added;
    g_pairs.local = *local;
    g_pairs.remote = *remote;
  };
  listener.onDeletedMatchingPair = [](void *, const MIGRtpsGuid *, const MIGRtpsGuid *remote, REDAWorker *) {
    ++g_pairs.deleted;
    g_pairs.remote = *remote;
  };
  PRESPsService_setStatusListener(service_, &listener, worker_);
  setReaderPartition(reader_, "A");
  MatchingRemoteWriter &w = addWriter(1, "A", 2);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  EXPECT_EQ(1, g_pairs.added);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&g_pairs.local, &reader_->parent.guid));
  EXPECT_EQ(0, MIGRtpsGuid_compare(&g_pairs.remote, &w.guid));
  movePartition(w, "B");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  EXPECT_EQ(1, g_pairs.deleted);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&g_pairs.remote, &w.guid)) << "the writer's own GUID, not a session's";
  PRESPsService_setStatusListener(service_, nullptr, worker_);
}

// A session the reader's liveliness checks made inactive that stops matching ends as
// INACTIVE_DROPPED: the not-alive count goes back, the alive count is left alone.
TEST_F(ReaderRematchingTest, AnInactiveMatchThatStopsIsDroppedNotDeleted) {
  setReaderPartition(reader_, "A");
  MatchingRemoteWriter &w = addWriter(1, "A");
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  // What the liveliness check does when the writer's lease runs out.
  ASSERT_TRUE(modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], matchWR(matchesOf(w)[0]),
                                               [](PRESPsServiceRrwRW &m, const void *, const void *) {
                                                 m._state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE;
                                               }));
  changeWriter(w, [](PRESPsServiceRemoteWriterRW &r) { --r._matchedReaderCount; });
  PRESPsService_updateLocalReaderMatchStatus(service_, reader(), &w.guid, PRES_PS_SERVICE_MATCH_BECAME_INACTIVE,
                                             worker_);
  const PRESLivelinessChangedStatus &l = reader()->statuses.livelinessChanged;
  ASSERT_EQ(0, l.aliveCount);
  ASSERT_EQ(1, l.notAliveCount);

  movePartition(w, "B");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  EXPECT_EQ(0, l.aliveCount);
  EXPECT_EQ(0, l.notAliveCount);
  EXPECT_EQ(0, reader()->statuses.subscriptionMatch.currentCount);
  EXPECT_EQ(0, writerOf(w)._matchedReaderCount);
  EXPECT_EQ(1, protocolCount("srr", "removeRemoteWriter", reader_));
}

TEST_F(ReaderRematchingTest, AReaderThatStopsMatchingOnlyByQosRaisesItsIncompatibleStatus) {
  MatchingRemoteWriter &w = addWriter(1, "", 1, [](PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &rw) {
    rw.deadlineQosPolicy = {10, 0};
  });
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  ASSERT_EQ(1, reader()->statuses.subscriptionMatch.currentCount);
  reader()->_deadline = {5, 0};
  ASSERT_EQ(1, reevaluateReader(reader_)) << log_.text();
  EXPECT_EQ(0, reader()->statuses.subscriptionMatch.currentCount);
  EXPECT_EQ(1, reader()->statuses.requestedIncompatibleQos.totalCount);
  EXPECT_EQ(4, reader()->statuses.requestedIncompatibleQos.lastPolicyId);
  EXPECT_EQ(1, protocolCount("srr", "removeRemoteWriter", reader_));

  // Still apart: nothing more is reported.
  ASSERT_EQ(1, reevaluateReader(reader_)) << log_.text();
  EXPECT_EQ(1, reader()->statuses.requestedIncompatibleQos.totalCount);
  EXPECT_EQ(1, reader()->statuses.subscriptionMatch.totalCount);
}

TEST_F(ReaderRematchingTest, APairThatNeverMatchedReportsNothing) {
  setReaderPartition(reader_, "A");
  MatchingRemoteWriter &w = addWriter(1, "B");
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  protocolCalls_.clear();
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  ASSERT_EQ(1, reevaluateReader(reader_)) << log_.text();
  EXPECT_TRUE(protocolCalls_.calls.empty());
  EXPECT_EQ(0, reader()->statuses.subscriptionMatch.totalCount);
  EXPECT_EQ(0, reader()->statuses.requestedIncompatibleQos.totalCount);
}

// The pairs owing historical data: unmatched at link, matched, unmatched again, and the same after
// a link whose protocol assertion failed; the count ends where it started every time.
TEST_F(ReaderRematchingTest, HistoricalPendingCountReturnsToItsStartAcrossRematching) {
  setReaderPartition(reader_, "A");
  const int32_t start = reader()->_historicalPendingCount;
  MatchingRemoteWriter &w = addWriter(1, "B");
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  EXPECT_EQ(start, reader()->_historicalPendingCount);
  movePartition(w, "A");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  EXPECT_EQ(start + 1, reader()->_historicalPendingCount);
  movePartition(w, "B");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  EXPECT_EQ(start, reader()->_historicalPendingCount);

  // A link that failed in the protocol leaves a matched, unlinked record; re-evaluation links it.
  MatchingRemoteWriter &x = addWriter(2, "A");
  srReader_.answer = 0;
  EXPECT_EQ(0, linkWriter(x));
  srReader_.answer = 1;
  EXPECT_EQ(start, reader()->_historicalPendingCount);
  ASSERT_EQ(1, reevaluateWriter(x)) << log_.text();
  EXPECT_EQ(start + 1, reader()->_historicalPendingCount);
  movePartition(x, "B");
  ASSERT_EQ(1, reevaluateWriter(x)) << log_.text();
  EXPECT_EQ(start, reader()->_historicalPendingCount);
}

// A pair whose link failed in the protocol and that re-evaluation linked later is reported
// NEW_ACTIVE then, and its end once: the reports of a pair alternate.
TEST_F(ReaderRematchingTest, APairLinkedOnlyByReevaluationIsReportedStartAndEnd) {
  setReaderPartition(reader_, "A");
  MatchingRemoteWriter &x = addWriter(1, "A");
  srReader_.answer = 0;
  EXPECT_EQ(0, linkWriter(x));
  srReader_.answer = 1;
  const PRESSubscriptionMatchStatus &s = reader()->statuses.subscriptionMatch;
  EXPECT_EQ(0, s.totalCount);
  ASSERT_EQ(1, reevaluateWriter(x)) << log_.text();
  EXPECT_EQ(1, s.currentCount);
  EXPECT_EQ(1, s.totalCount);
  ASSERT_EQ(1, reevaluateWriter(x)) << log_.text();
  EXPECT_EQ(1, s.totalCount) << "still matched: nothing new";
  movePartition(x, "B");
  ASSERT_EQ(1, reevaluateWriter(x)) << log_.text();
  EXPECT_EQ(0, s.currentCount);
  ASSERT_EQ(1, reevaluateWriter(x)) << log_.text();
  EXPECT_EQ(0, s.currentCount) << "ended once";
}

// The last pair a waiting reader counted stops matching before its history came: the waiter is
// released.
TEST_F(ReaderRematchingTest, TheLastOwedPairStoppingReleasesTheHistoricalWaiter) {
  setReaderPartition(reader_, "A");
  MatchingRemoteWriter &w = addWriter(1, "A");
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  ASSERT_EQ(1, reader()->_historicalPendingCount);
  QEXOsapiSemaphore *waiter = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  ASSERT_NE(nullptr, waiter);
  reader()->_historicalWaitSemaphore = waiter;
  movePartition(w, "B");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  EXPECT_EQ(0, reader()->_historicalPendingCount);
  const QEXNtpTime noWait = {0, 0};
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(waiter, &noWait)) << "the waiter was woken";
  reader()->_historicalWaitSemaphore = nullptr;
  QEXOsapiSemaphore_delete(waiter);
}

// W matched with R1 and R2 stops matching R1 only: R1's instances that W alone kept alive have no
// writers any more, while R2 keeps W and its instances.
TEST_F(ReaderRematchingTest, AWriterLeavingOneReaderTakesItsInstancesThereOnly) {
  PRESLocalEndpoint *r1 = reader_;
  PRESLocalEndpoint *r2 = addReader();
  ASSERT_NE(nullptr, r2);
  setReaderPartition(r1, "A");
  setReaderPartition(r2, "A,C");
  MatchingRemoteWriter &w = addWriter(1, "A");
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  ASSERT_EQ(1, deliver(w, r1, 1, 5, 50)) << log_.text();
  ASSERT_EQ(1, deliver(w, r2, 1, 5, 50)) << log_.text();
  ASSERT_EQ(PRES_ALIVE_INSTANCE_STATE, instanceStateOf(r1, 5));
  ASSERT_EQ(PRES_ALIVE_INSTANCE_STATE, instanceStateOf(r2, 5));

  movePartition(w, "C");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  EXPECT_EQ(PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, instanceStateOf(r1, 5));
  EXPECT_EQ(PRES_ALIVE_INSTANCE_STATE, instanceStateOf(r2, 5));
  EXPECT_EQ(0, recordOf(r1)->statuses.subscriptionMatch.currentCount);
  EXPECT_EQ(1, recordOf(r2)->statuses.subscriptionMatch.currentCount);
  EXPECT_EQ(1, writerOf(w)._matchedReaderCount);
}

// Two readers of one writer whose conditions change in one pass: each reader's read condition on
// instances without writers is set once the writer leaves both.
TEST_F(ReaderRematchingTest, EachReadersConditionsFollowWhenTheWriterLeavesThemInOnePass) {
  PRESLocalEndpoint *r1 = reader_;
  PRESLocalEndpoint *r2 = addReader();
  ASSERT_NE(nullptr, r2);
  setReaderPartition(r1, "A");
  setReaderPartition(r2, "A");
  MatchingRemoteWriter &w = addWriter(1, "A");
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  PRESCondition *conditions[2];
  PRESLocalEndpoint *readers[2] = {r1, r2};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(1, deliver(w, readers[i], 1, 5, 50)) << log_.text();
    conditions[i] = PRESPsReader_createReadCondition(reinterpret_cast<PRESPsReader *>(readers[i]), 3, 3,
                                                     PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, 3, worker_);
    ASSERT_NE(nullptr, conditions[i]) << log_.text();
    EXPECT_EQ(0, PRESCondition_get_trigger_value(conditions[i], worker_));
  }
  movePartition(w, "B");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, instanceStateOf(readers[i], 5));
    EXPECT_EQ(1, PRESCondition_get_trigger_value(conditions[i], worker_));
    PRESPsReader_deleteReadCondition(reinterpret_cast<PRESPsReader *>(readers[i]), conditions[i], worker_);
  }
}

// A changed lifespan reaches the queue of every reader the writer matches, then the mark goes.
TEST_F(ReaderRematchingTest, ALifespanChangeReachesEveryMatchedReader) {
  PRESLocalEndpoint *r2 = addReader();
  ASSERT_NE(nullptr, r2);
  MatchingRemoteWriter &w = addWriter(1);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  changeWriter(w, [](PRESPsServiceRemoteWriterRW &r) {
    r.lifespanQosPolicy = {30, 0};
    r.lifespanChanged = 1;
  });
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  for (PRESLocalEndpoint *e : {reader_, r2}) {
    const std::vector<MatchCopy> records = matchesOf(w, e);
    ASSERT_EQ(1u, records.size());
    auto *q = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(records[0].rw._collatorRemoteWriterQueue);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(30, q->lifespanQos.duration.sec);
  }
  EXPECT_EQ(0, writerOf(w).lifespanChanged);
}

// A writer that changes only its locators is asserted again in the reliable service; nothing is
// reported.
TEST_F(ReaderRematchingTest, AStillMatchedWriterIsAssertedAgainWithoutAReport) {
  MatchingRemoteWriter &w = addWriter(1);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  changeWriter(w, [](PRESPsServiceRemoteWriterRW &r) {
    r.unicastLocator.value.count = 1;
    r.unicastLocator.value.locators[0].kind = 1;
    r.unicastLocator.value.locators[0].port = 7411;
  });
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  EXPECT_EQ(2, protocolCount("srr", "assertRemoteWriter", reader_));
  EXPECT_EQ(0, protocolCount("srr", "removeRemoteWriter", reader_));
  EXPECT_EQ(1, reader()->statuses.subscriptionMatch.totalCount);
  EXPECT_EQ(1, reader()->statuses.subscriptionMatch.currentCount);
}

// A small world driven at random: two readers and three remote writers (one or two sessions)
// whose partitions and the readers' deadlines change, each change re-evaluated from its side,
// with links repeated in between. After every step each pair is linked exactly when the model
// says it matches, and the statuses and counts agree with the records: the current count with the
// reported pairs, the pair count with the counted records and the linked pairs, the pairs owing
// historical data with the counted records.
TEST_F(ReaderRematchingTest, RandomChangesKeepStatusesAndCountsInStepWithTheRecords) {
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const char *const partitions[] = {"A", "B"};
  PRESLocalEndpoint *readers[2] = {reader_, addReader()};
  ASSERT_NE(nullptr, readers[1]);
  int readerPartition[2] = {0, 0};
  bool readerStrict[2] = {false, false};  // a deadline shorter than the writers offer
  for (PRESLocalEndpoint *e : readers) setReaderPartition(e, "A");
  MatchingRemoteWriter *writers[3];
  int writerPartition[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    writers[i] = &addWriter(static_cast<uint32_t>(i + 1), "A", i == 2 ? 2 : 1,
                            [](PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &rw) {
                              rw.deadlineQosPolicy = {10, 0};
                            });
  }
  const int32_t pairBase = service_->_userRrwCount;
  ASSERT_EQ(1, linkReader(readers[0])) << log_.text();
  ASSERT_EQ(1, linkReader(readers[1])) << log_.text();

  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    switch (random() % 4) {
      case 0: {
        const int i = static_cast<int>(random() % 3);
        writerPartition[i] = static_cast<int>(random() % 2);
        movePartition(*writers[i], partitions[writerPartition[i]]);
        ASSERT_EQ(1, reevaluateWriter(*writers[i])) << log_.text();
        break;
      }
      case 1: {
        const int r = static_cast<int>(random() % 2);
        readerPartition[r] = static_cast<int>(random() % 2);
        setReaderPartition(readers[r], partitions[readerPartition[r]]);
        ASSERT_EQ(1, reevaluateReader(readers[r])) << log_.text();
        break;
      }
      case 2: {
        const int r = static_cast<int>(random() % 2);
        readerStrict[r] = !readerStrict[r];
        recordOf(readers[r])->_deadline = readerStrict[r] ? QEXNtpTime{5, 0} : kInfinite;
        ASSERT_EQ(1, reevaluateReader(readers[r])) << log_.text();
        break;
      }
      default:
        ASSERT_EQ(1, linkWriter(*writers[random() % 3])) << log_.text();
        break;
    }
    int countedRecords = 0;
    int linkedPairs = 0;
    for (int r = 0; r < 2; ++r) {
      int reportedPairs = 0;
      int owing = 0;
      for (int i = 0; i < 3; ++i) {
        const bool expected = readerPartition[r] == writerPartition[i] && !readerStrict[r];
        bool linked = false;
        bool reported = false;
        for (const MatchCopy &m : matchesOf(*writers[i], readers[r])) {
          const bool sessionLinked = m.rw._matchingKindMask != PRES_PS_SERVICE_MATCHING_NONE;
          EXPECT_EQ(expected, sessionLinked) << "reader " << r << " writer " << i;
          EXPECT_EQ(sessionLinked, m.rw._state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE);
          linked = linked || sessionLinked;
          reported = reported || m.rw._isMatchReported != 0;
          countedRecords += m.rw._isPairCounted;
          EXPECT_TRUE(sessionLinked || !m.rw._historicalCounted) << "an unlinked pair owes nothing";
          owing += m.rw._historicalCounted;
        }
        EXPECT_EQ(linked, reported) << "reader " << r << " writer " << i;
        reportedPairs += reported ? 1 : 0;
        linkedPairs += linked ? 1 : 0;
      }
      const PRESPsServiceReaderRW *rw = recordOf(readers[r]);
      EXPECT_EQ(reportedPairs, rw->statuses.subscriptionMatch.currentCount) << "reader " << r;
      EXPECT_EQ(owing, rw->_historicalPendingCount) << "reader " << r;
      EXPECT_GE(rw->_historicalPendingCount, 0);
    }
    EXPECT_EQ(linkedPairs, countedRecords);
    EXPECT_EQ(pairBase + linkedPairs, service_->_userRrwCount);
    if (HasFailure()) break;
  }
}

TEST_F(ReaderRematchingTest, AGoneEndpointLeavesNothingToDo) {
  MatchingRemoteWriter &w = addWriter(1);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  removeAllMatches();
  ASSERT_TRUE(removeRecord(service_->tables.remoteWriterCursor[0], w.wr));
  EXPECT_EQ(1, reevaluateWriter(w));
  EXPECT_EQ(1, linkWriter(w));
  const QEXNtpTime t = now();
  EXPECT_EQ(0, PRESPsService_modifyRemoteWriterInRrwTable(service_, nullptr, &t, worker_));
  EXPECT_TRUE(log_.contains("service == ((void *)0) || remoteWriterWR == ((void *)0) || worker == ((void *)0)"));
}

}  // namespace
}  // namespace korvane::test
