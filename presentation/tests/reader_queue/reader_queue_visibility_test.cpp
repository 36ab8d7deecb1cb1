// Making the unkeyed reader queue's entries visible: the single instance's state, the counters
// behind the read and query conditions, reception numbers, lifespan stamps, exclusive ownership,
// anonymous entries, and the virtual writers' last committed numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_filters.h"
#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/reader_queue/reader_queue_visibility.h"
#include "presentation/store/odbc_database_connection.h"
#include "presentation/tests/reader_queue/reader_queue_commit_fixture.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::HandQueue;
using korvane::test::sn;
using korvane::test::snCmp;

constexpr int32_t ALIVE = 1;
constexpr int32_t NEW_VIEW = 1;

int passAll(void *, void *, const void *, const void *) { return 1; }

int addAnonymous(HandQueue &h, PRESPsReaderQueueEntry *entry) {
  int32_t lost = 0, lostReason = 0, rejected = 0, rejectedReason = 0;
  return PRESPsReaderQueue_addQueueEntryToPolled(h.q(), &lost, &lostReason, &rejected, &rejectedReason, entry, &h.now,
                                                 &h.now, nullptr, &h.readState, h.changes);
}

TEST(ReaderQueueVisibility, TheFirstVisibleEntryMakesTheInstanceAliveAndNewAndCountsIt) {
  HandQueue h;
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(1);
  h.store(w, 1);
  h.store(w, 2);
  EXPECT_EQ(h.commit(w, 3).available, 1);
  PRESPsReaderQueue &q = *h.q();
  EXPECT_EQ(q._instanceState, ALIVE);
  EXPECT_EQ(q._viewState, NEW_VIEW);
  EXPECT_EQ(q._noWritersGenerationCount, 0);  // coming alive the first time counts no generation
  EXPECT_EQ(q._disposedGenerationCount, 0);
  EXPECT_EQ(q._unreadEntryCount, 2);
  EXPECT_EQ(q._readEntryCount, 0);
  EXPECT_EQ(h.readState, PRESReadCondition_computeQueueState(0, 2, NEW_VIEW, ALIVE, 1));
  EXPECT_NE(h.readState, 0u);
  EXPECT_EQ(q._firstUnreadEntry, q._polledEntryFirst);
  // Reception numbers from 1, in commit order.
  EXPECT_EQ(snCmp(q._polledEntryFirst->receptionSn, sn(1)), 0);
  EXPECT_EQ(snCmp(q._polledEntryLast->receptionSn, sn(2)), 0);
  EXPECT_EQ(snCmp(q._nextReceptionSn, sn(3)), 0);
  EXPECT_EQ(QEXNtpTime_compare(q._lastCommitTime, h.now), 0);
  EXPECT_EQ(QEXNtpTime_compare(q._polledEntryLast->commitTime, h.now), 0);
  EXPECT_EQ(MIGRtpsGuid_compare(&q._lastWriterGuid, &w->writerGuid), 0);
  // An infinite lifespan never expires.
  EXPECT_EQ(q._polledEntryFirst->expirationTime.sec, 0x7FFFFFFF);
}

TEST(ReaderQueueVisibility, LifespansStampTheExpirationWithoutWrapping) {
  struct Row {
    const char *name;
    QEXNtpTime now;
    QEXNtpTime lifespan;
    QEXNtpTime expiration;
  };
  // Today's clock is near 0x6B000000 s: a lifespan of 0x7FFFFFF0 s passes the largest second.
  const std::vector<Row> rows = {
      {"1 s", {10, 0}, {1, 0}, {11, 0}},
      {"0x7FFFFFF0 s from 10 s", {10, 0}, {0x7FFFFFF0, 0}, {0x7FFFFFFA, 0}},
      {"0x7FFFFFF0 s from today saturates at infinite", {0x6B000000, 0}, {0x7FFFFFF0, 0}, {0x7FFFFFFF, 0xFFFFFFFF}},
      {"infinite", {0x6B000000, 0}, {0x7FFFFFFF, 0xFFFFFFFF}, {0x7FFFFFFF, 0xFFFFFFFF}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    HandQueue h;
    h.now = row.now;
    PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(1, row.lifespan);
    h.store(w, 1);
    h.commit(w, 2);
    ASSERT_NE(h.q()->_polledEntryFirst, nullptr);
    const QEXNtpTime &expiration = h.q()->_polledEntryFirst->expirationTime;
    EXPECT_EQ(QEXNtpTime_compare(expiration, row.expiration), 0) << expiration.sec << "." << expiration.frac;
    EXPECT_GT(QEXNtpTime_compare(expiration, h.now), 0);
  }
}

TEST(ReaderQueueVisibility, VisibleEntriesAreEvaluatedForEveryInstalledQueryFilter) {
  HandQueue h;
  h.enableFilters();
  uint32_t state[33] = {};
  PRESPsReaderQueue_addQueryConditionFilter(h.q(), 0, nullptr, nullptr, passAll, nullptr, nullptr, 0, nullptr, state);
  PRESPsReaderQueue_addQueryConditionFilter(h.q(), 5, nullptr, nullptr, passAll, nullptr, nullptr, 0, nullptr, state);
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(1);
  h.store(w, 1);
  h.store(w, 2);
  h.commit(w, 3);
  for (int index : {0, 5}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(h.filters[index].notReadCount, 2);
    EXPECT_EQ(h.filters[index].memberList._size, 2);
    EXPECT_NE(h.changes[0] & (1u << index), 0u);
    EXPECT_EQ(h.changes[1 + index], PRESReadCondition_computeQueueState(0, 1, NEW_VIEW, ALIVE, 1));
  }
  EXPECT_EQ(h.changes[0] & ~((1u << 0) | (1u << 5)), 0u);
}

TEST(ReaderQueueVisibility, ExclusiveOwnershipPassesToTheStrongerWriter) {
  HandQueue h;
  h.q()->_property.ownershipQos.kind = 1;
  PRESPsReaderQueueRemoteWriterQueue *weak = h.addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *strong = h.addWriter(2);
  h.store(weak, 1)->ownershipStrength = 3;
  h.commit(weak, 2);
  EXPECT_EQ(MIGRtpsGuid_compare(&h.q()->_ownerGuid, &weak->writerGuid), 0);
  EXPECT_EQ(h.q()->_ownerStrength, 3);
  h.store(strong, 1)->ownershipStrength = 9;
  h.commit(strong, 2);
  EXPECT_EQ(MIGRtpsGuid_compare(&h.q()->_ownerGuid, &strong->writerGuid), 0);
  EXPECT_EQ(h.q()->_ownerStrength, 9);
  EXPECT_EQ(strong->ownershipStrength, 9);
  EXPECT_EQ(h.visible(), (std::vector<uint32_t>{1, 1}));
  // The owner raising its strength keeps the ownership at the new strength.
  h.store(strong, 2)->ownershipStrength = 12;
  h.commit(strong, 3);
  EXPECT_EQ(h.q()->_ownerStrength, 12);
}

TEST(ReaderQueueVisibility, AnonymousEntriesAreTakenOnlyWithoutVirtualWritersAndExclusiveOwnership) {
  HandQueue h;
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(1);
  PRESPsReaderQueueEntry *entry = h.store(w, 1);
  // Taken out of the writer queue as the anonymous path hands it over.
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&w->entryList, entry);
  ASSERT_NE(node, nullptr);
  REDASkiplist_freeNode(&w->entryList, node);
  w->storedSampleCount = w->heldSampleCount = 0;
  entry->remoteWriterQueue = nullptr;

  h.q()->_property.ownershipQos.kind = 1;
  EXPECT_EQ(addAnonymous(h, entry), 0);
  EXPECT_GE(h.log.count("PRES_EXCLUSIVE_OWNERSHIP_QOS"), 1);
  PRESReaderQueueVirtualWriterList *list = reinterpret_cast<PRESReaderQueueVirtualWriterList *>(&h);
  h.q()->_property.ownershipQos.kind = 0;
  h.q()->_virtualWriterList = list;  // only its presence is tested
  EXPECT_EQ(addAnonymous(h, entry), 0);
  EXPECT_GE(h.log.count("me->_virtualWriterList != ((void *)0)"), 1);
  h.q()->_virtualWriterList = nullptr;
  // The refusals left the entry with the caller.
  EXPECT_EQ(entry->sampleCount, 1);
  EXPECT_EQ(h.q()->_sampleCount, 1);
  EXPECT_EQ(addAnonymous(h, entry), 1);
  EXPECT_EQ(h.visible(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(entry->expirationTime.sec, 0x7FFFFFFF);
}

TEST(ReaderQueueVisibility, ReplacementIsOnlyForKeepLastHistory) {
  HandQueue h;
  int32_t dropped = -1;
  EXPECT_EQ(PRESPsReaderQueue_dropQueueEntries(h.q(), &dropped, 1, &h.readState, h.changes), 0);
  EXPECT_EQ(dropped, -1);
  EXPECT_EQ(h.log.count("me->_property.historyQos.kind != PRES_KEEP_LAST_HISTORY_QOS"), 1);
}

TEST(ReaderQueueVisibility, LastCommittedNumbersMoveAndRelaysAreRecorded) {
  HandQueue h;
  PRESReaderQueueVirtualWriter original{};
  PRESReaderQueueVirtualWriter relay{};
  original.virtualGuid = HandQueue::writerGuid(1);
  relay.virtualGuid = HandQueue::writerGuid(2);
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(2);
  PRESPsReaderQueueEntry *entry = h.store(w, 4);
  const REDASequenceNumber originalSn = sn(40);
  const REDASequenceNumber relaySn = sn(4);
  PRESPsReaderQueue_updateLastCommitedSn(h.q(), entry, &original, &originalSn, &relay, &relaySn);
  EXPECT_EQ(snCmp(original.lastCommittedVirtualSn, sn(40)), 0);
  EXPECT_EQ(snCmp(relay.lastCommittedVirtualSn, sn(4)), 0);
  ASSERT_EQ(entry->firstSample.relayCount, 1);
  EXPECT_EQ(entry->firstSample.relays[0].virtualWriter, &relay);
  EXPECT_EQ(snCmp(entry->firstSample.relays[0].sn, sn(4)), 0);
  // The relay list holds at most five pairs.
  for (int i = 0; i < 8; ++i) {
    PRESPsReaderQueue_updateLastCommitedSn(h.q(), entry, &original, &originalSn, &relay, &relaySn);
  }
  EXPECT_EQ(entry->firstSample.relayCount, PRES_PS_READER_QUEUE_SAMPLE_RELAY_MAX);
  // A writer that is its own original writer records no relay.
  PRESReaderQueueVirtualWriter self{};
  self.virtualGuid = original.virtualGuid;
  const REDASequenceNumber later = sn(41);
  PRESPsReaderQueue_updateLastCommitedSn(h.q(), nullptr, &original, &later, &self, &later);
  EXPECT_EQ(snCmp(original.lastCommittedVirtualSn, sn(41)), 0);
  EXPECT_EQ(snCmp(self.lastCommittedVirtualSn, sn(0)), 0);
}

// Claims an original writer and number for the entry's only sample, as inline QoS 0x0061 does.
void claimOriginal(PRESPsReaderQueueEntry *entry, const MIGRtpsGuid &guid, uint32_t number) {
  entry->originalVirtualWriterGuid = guid;
  entry->originalVirtualSn = sn(number);
  entry->firstSample.virtualWriterGuid = guid;
  entry->firstSample.virtualSn = sn(number);
}

// Only the durable-data service relays samples of other writers. Any other writer that names
// another original writer has written the sample itself: the named writer's virtual writer does
// not move, and the genuine writer's own samples are not taken for duplicates.
TEST(ReaderQueueVisibility, OriginalWriterClaimsCountOnlyFromRelays) {
  HandQueue h;
  h.enableVirtualWriters();
  PRESPsReaderQueueRemoteWriterQueue *claimer = h.addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *genuine = h.addWriter(2);
  ASSERT_NE(claimer, nullptr);
  ASSERT_NE(genuine, nullptr);
  ASSERT_NE(genuine->virtualWriter, nullptr);
  const int32_t writers = PRESReaderQueueVirtualWriterList_getVirtualWriterCount(h.q()->_virtualWriterList);
  claimOriginal(h.store(claimer, 1), genuine->virtualGuid, 1000);
  EXPECT_EQ(h.commit(claimer, 2).available, 1);
  ASSERT_EQ(h.visible(), (std::vector<uint32_t>{1}));
  const PRESPsReaderQueueSample &taken = h.q()->_polledEntryFirst->firstSample;
  EXPECT_EQ(MIGRtpsGuid_compare(&taken.virtualWriterGuid, &claimer->virtualGuid), 0);
  EXPECT_EQ(snCmp(taken.virtualSn, sn(1)), 0);
  EXPECT_EQ(snCmp(genuine->virtualWriter->lastCommittedVirtualSn, sn(0)), 0);
  EXPECT_EQ(snCmp(claimer->virtualWriter->lastCommittedVirtualSn, sn(1)), 0);
  EXPECT_EQ(PRESReaderQueueVirtualWriterList_getVirtualWriterCount(h.q()->_virtualWriterList), writers);
  h.store(genuine, 1);
  EXPECT_EQ(h.commit(genuine, 2).available, 1);
  EXPECT_EQ(h.visible(), (std::vector<uint32_t>{1, 1}));

  // The durable-data service's claim stands.
  PRESPsReaderQueueRemoteWriterQueue *relay = h.addWriter(3);
  relay->serviceQos = 1;
  claimOriginal(h.store(relay, 1), genuine->virtualGuid, 5);
  EXPECT_EQ(h.commit(relay, 2).available, 1);
  EXPECT_EQ(snCmp(genuine->virtualWriter->lastCommittedVirtualSn, sn(5)), 0);
  EXPECT_EQ(MIGRtpsGuid_compare(&h.q()->_polledEntryLast->firstSample.virtualWriterGuid, &genuine->virtualGuid), 0);
}

}  // namespace

namespace {

using korvane::test::ReaderQueueCommitTest;

// ---------------------------------------------------------------------------------------------
// Entries dropped on the way, and the instance's writers, on a queue made by its own creation
// ---------------------------------------------------------------------------------------------
class ReaderQueueVisibilityTest : public ReaderQueueCommitTest {
 protected:
  void SetUp() override {
    ReaderQueueCommitTest::SetUp();
    makeReliable();
    keepAll();
  }
  void setSourceTimestamp(PRESPsReaderQueueEntry *e, int32_t sec) {
    e->firstSample.sourceTimestamp = {sec, 0};
    e->firstSample.hasSourceTimestamp = 1;
  }
};

TEST_F(ReaderQueueVisibilityTest, EntriesThatMayNotBeSeenAreGivenBackUncounted) {
  struct Row {
    const char *name;
    void (*mark)(PRESPsReaderQueueEntry *);
  };
  const std::vector<Row> rows = {
      {"another topic query's answer", [](PRESPsReaderQueueEntry *e) { e->isTopicQuerySample = 1; }},
      {"written for another reader", [](PRESPsReaderQueueEntry *e) { e->isDirectedToReader = 0; }},
      {"no data", nullptr},
  };
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  uint32_t number = 1;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PRESPsReaderQueueEntry *e =
        stored(w, number, static_cast<int32_t>(number), korvane::test::kUnknownSn, row.mark != nullptr);
    if (row.mark != nullptr) row.mark(e);
    const HandQueue::Result r = commitUpTo(w, ++number);
    EXPECT_EQ(r.available, 0);
    EXPECT_EQ(r.lost, 0);
    EXPECT_TRUE(visibleValues().empty());
    expectOracle(row.name);
  }
  EXPECT_EQ(deliver(w, number, 5).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{5}));
}

TEST_F(ReaderQueueVisibilityTest, TheMinimumSeparationDropsEntriesTooCloseToTheLastOne) {
  prop_.timeBasedFilterQos.minimumSeparation = {1, 0};
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  manual_.now = {100, 0};
  EXPECT_EQ(deliver(w, 1, 1).available, 1);
  manual_.now = {100, 0x80000000u};  // half a second later
  EXPECT_EQ(deliver(w, 2, 2).available, 0);
  EXPECT_EQ(q()._statistics->timeFilteredSampleCount, 1);
  manual_.now = {101, 0x10000000u};
  EXPECT_EQ(deliver(w, 3, 3).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 3}));
  expectOracle("separated");
  // Once the instance has lost its writers, the next entry passes at once.
  const QEXNtpTime now = manual_.now;
  ASSERT_EQ(PRESPsReaderQueue_inactivateRemoteWriterQueue(queue_, w, &readConditionState_, queryConditionState_, &now,
                                                          &now),
            1);
  PRESPsReaderQueue_activateRemoteWriterQueue(queue_, w);
  EXPECT_EQ(deliver(w, 4, 4).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 3, 4}));
  expectOracle("after the writers came back");
}

TEST_F(ReaderQueueVisibilityTest, DestinationOrderBySourceTimestampDropsOlderSamples) {
  prop_.destinationOrderQos.kind = 1;
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *low = addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *high = addWriter(2);
  manual_.now = {200, 0};
  setSourceTimestamp(stored(low, 1, 1), 150);
  EXPECT_EQ(commitUpTo(low, 2).available, 1);
  setSourceTimestamp(stored(high, 1, 2), 140);  // older than the last one
  EXPECT_EQ(commitUpTo(high, 2).available, 0);
  setSourceTimestamp(stored(high, 2, 3), 150);  // same time from a greater writer GUID
  EXPECT_EQ(commitUpTo(high, 3).available, 0);
  setSourceTimestamp(stored(low, 2, 4), 150);  // same time from the same writer
  EXPECT_EQ(commitUpTo(low, 3).available, 1);
  stored(low, 3, 5);  // no source timestamp
  EXPECT_EQ(commitUpTo(low, 4).available, 0);
  setSourceTimestamp(stored(high, 3, 6), 300);  // beyond the reception time and the tolerance
  EXPECT_EQ(commitUpTo(high, 4).available, 0);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 4}));
  expectOracle("in source order");
}

TEST_F(ReaderQueueVisibilityTest, KeepLastOneWithTheSampleLentWithdrawsItWhenTheLoanEnds) {
  keepLast(1);
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  deliver(w, 1, 1);
  int result = 0;
  const std::vector<korvane::test::TakenSample> lent = readOrTake(false, -1, -1, -1, -1, &result, true);
  ASSERT_EQ(result, 1);
  ASSERT_EQ(lent.size(), 1u);
  EXPECT_EQ(deliver(w, 2, 2).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{2}));
  EXPECT_EQ(q()._polledSampleCount, 1);
  finishLoan();
  expectOracle("the lent sample went back at the loan's end");
  destroyQueue();
}

TEST_F(ReaderQueueVisibilityTest, ReplacementWithdrawsTheOldestVisibleSamples) {
  keepLast(5);
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  for (uint32_t n = 1; n <= 3; ++n) deliver(w, n, static_cast<int32_t>(n));
  int32_t dropped = -1;
  EXPECT_EQ(PRESPsReaderQueue_dropQueueEntries(queue_, &dropped, 2, &readConditionState_, queryConditionState_), 1);
  EXPECT_EQ(dropped, 2);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{3}));
  expectOracle("two dropped");
  EXPECT_EQ(PRESPsReaderQueue_dropQueueEntries(queue_, &dropped, 4, &readConditionState_, queryConditionState_), 0);
  EXPECT_EQ(dropped, 1);
  EXPECT_TRUE(visibleValues().empty());
  expectOracle("all dropped");
}

// The instance's writers: the last one leaving makes the instance NOT_ALIVE_NO_WRITERS with a
// NOT_READ pseudo-sample; the next visible entry brings it back ALIVE and NEW, one generation on.
TEST_F(ReaderQueueVisibilityTest, TheInstanceLosesItsWritersAndComesBack) {
  prop_.maxQueryConditionFilters = 4;
  ASSERT_TRUE(create());
  PRESPsReaderQueue_addQueryConditionFilter(queue_, 2, nullptr, nullptr, passAll, nullptr, nullptr, 0, nullptr,
                                            queryConditionState_);
  PRESPsReaderQueueRemoteWriterQueue *a = addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *b = addWriter(2);
  deliver(a, 1, 1);
  expectOracle("alive");
  EXPECT_EQ(q()._queryConditionFilterInfo[2].notReadCount, 1);
  EXPECT_EQ(removeWriter(a), 0);  // b still writes
  EXPECT_EQ(q()._instanceState, ALIVE);
  const QEXNtpTime now = manual_.now;
  EXPECT_EQ(PRESPsReaderQueue_inactivateRemoteWriterQueue(queue_, b, &readConditionState_, queryConditionState_,
                                                          &now, &now),
            1);
  EXPECT_EQ(q()._instanceState, 4);
  EXPECT_EQ(q()._pseudoSamplePresent, 1);
  EXPECT_EQ(q()._pseudoSampleState, 2);
  EXPECT_EQ(MIGRtpsGuid_compare(&q()._pseudoSampleWriterGuid, &b->writerGuid), 0);
  EXPECT_EQ(q()._unreadEntryCount, 2);
  EXPECT_EQ(q()._queryConditionFilterInfo[2].notReadCount, 2);
  EXPECT_EQ(q()._lastCommitTime.sec, 0);
  EXPECT_EQ(removeWriter(b), 0);  // returning an inactive writer changes nothing more
  EXPECT_EQ(q()._unreadEntryCount, 2);
  PRESPsReaderQueueRemoteWriterQueue *c = addWriter(3);
  EXPECT_EQ(deliver(c, 1, 7).available, 1);
  EXPECT_EQ(q()._instanceState, ALIVE);
  EXPECT_EQ(q()._viewState, NEW_VIEW);
  EXPECT_EQ(q()._noWritersGenerationCount, 1);
  EXPECT_EQ(q()._pseudoSamplePresent, 0);
  EXPECT_EQ(q()._unreadEntryCount, 2);
  EXPECT_EQ(q()._queryConditionFilterInfo[2].notReadCount, 2);
  EXPECT_EQ(q()._polledEntryLast->noWritersGeneration, 1);
  expectOracle("alive again");
  // Returning the last active writer of a live instance reports the change; the pseudo-sample
  // counts as a NOT_READ sample of every filter.
  EXPECT_EQ(removeWriter(c), 1);
  EXPECT_EQ(q()._instanceState, 4);
  EXPECT_EQ(q()._unreadEntryCount, 3);
  EXPECT_EQ(q()._queryConditionFilterInfo[2].notReadCount, 3);
  EXPECT_EQ(readConditionState_, PRESReadCondition_computeQueueState(0, 3, NEW_VIEW, 4, 1));
}

// Passes samples of the test type whose value is even.
int evenValue(void *, void *, const void *sample, const void *) {
  return static_cast<const korvane::test::TestTypeSample *>(sample)->value % 2 == 0;
}

TEST_F(ReaderQueueVisibilityTest, TheContentFilterDropsWhatItRejectsOnceAndCountsIt) {
  PRESContentFilterPolicy policy{};
  int compiled = 0;
  policy.handle = &compiled;
  policy.evaluate = evenValue;
  ASSERT_TRUE(create(&policy));
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  EXPECT_EQ(deliver(w, 1, 2).available, 1);
  EXPECT_EQ(deliver(w, 2, 3).available, 0);
  // The writer's own verdict stands: a sample it passed is not evaluated again.
  stored(w, 3, 5)->firstSample.contentFilterResult = 1;
  EXPECT_EQ(commitUpTo(w, 4).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(q()._statistics->contentFilteredSampleCount, 1);
  expectOracle("filtered");
}

TEST_F(ReaderQueueVisibilityTest, OldSamplesAreDroppedButSamplesWithoutTimestampPass) {
  prop_.filterOldSamples = 1;
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  setSourceTimestamp(stored(w, 1, 1), 50);
  EXPECT_EQ(commitUpTo(w, 2).available, 1);
  setSourceTimestamp(stored(w, 2, 2), 50);  // not later than the last one
  EXPECT_EQ(commitUpTo(w, 3).available, 0);
  stored(w, 3, 3);  // no source timestamp
  EXPECT_EQ(commitUpTo(w, 4).available, 1);
  setSourceTimestamp(stored(w, 4, 4), 51);
  EXPECT_EQ(commitUpTo(w, 5).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 3, 4}));
  expectOracle("old ones dropped");
}

TEST_F(ReaderQueueVisibilityTest, AWeakerWritersEntryIsDroppedUnderExclusiveOwnership) {
  prop_.ownershipQos.kind = 1;
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *strong = addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *weak = addWriter(2);
  stored(strong, 1, 1)->ownershipStrength = 8;
  EXPECT_EQ(commitUpTo(strong, 2).available, 1);
  stored(weak, 1, 2)->ownershipStrength = 3;
  EXPECT_EQ(commitUpTo(weak, 2).available, 0);
  EXPECT_EQ(weak->ownershipStrength, 3);
  // The owner weakening without a deadline keeps the ownership at its new strength.
  stored(strong, 2, 3)->ownershipStrength = 2;
  EXPECT_EQ(commitUpTo(strong, 3).available, 1);
  EXPECT_EQ(q()._ownerStrength, 2);
  // When the owner goes, the next writer's entry makes it the owner.
  EXPECT_EQ(removeWriter(strong), 0);
  stored(weak, 2, 4)->ownershipStrength = 3;
  EXPECT_EQ(commitUpTo(weak, 3).available, 1);
  EXPECT_EQ(MIGRtpsGuid_compare(&q()._ownerGuid, &weak->writerGuid), 0);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 3, 4}));
  expectOracle("ownership");
}

// Under application acknowledgement, numbers the durable state restored as acknowledged above
// the last committed one are duplicates too, wherever they stand in the entry.
TEST_F(ReaderQueueVisibilityTest, RestoredAcknowledgedNumbersAboveTheLastCommittedOneAreDuplicates) {
  prop_.reliabilityQos.acknowledgmentKind = 3;  // explicit
  ASSERT_TRUE(create());
  ASSERT_NE(q()._virtualWriterList, nullptr);
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  PRESReaderQueueVirtualWriter *vw = w->virtualWriter;
  ASSERT_NE(vw, nullptr);
  ASSERT_EQ(vw->appAckIntervalListInitialized, 1);
  const REDASequenceNumber first = sn(3);
  const REDASequenceNumber last = sn(4);
  int changed = 0;
  ASSERT_EQ(REDASequenceNumberIntervalList_assertInterval(&vw->appAckList, &changed, &first, &last, nullptr, nullptr),
            1);
  vw->highestRestoredAckedVirtualSn = sn(4);
  deliver(w, 1, 1);
  EXPECT_EQ(deliver(w, 2, 2).available, 1);
  EXPECT_EQ(deliver(w, 3, 3).available, 0);  // acknowledged before the restart
  EXPECT_EQ(deliver(w, 4, 4).available, 0);
  EXPECT_EQ(deliver(w, 5, 5).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 2, 5}));
  EXPECT_EQ(snCmp(vw->lastCommittedVirtualSn, sn(5)), 0);
  expectOracle("restored acknowledgements");
}

// A relay naming more original writers than the reader keeps virtual writers for: the entry is
// lost and rejected for the virtual-writer limit (7), and the relay's later samples still pass.
TEST_F(ReaderQueueVisibilityTest, ARelayPastTheVirtualWriterLimitLosesTheEntryWithReasonSeven) {
  prop_.reliabilityQos.acknowledgmentKind = 3;
  prop_.remoteVirtualWriterCount = {2, 2, 0};
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *relay = addWriter(1, {0x7FFFFFFF, 0xFFFFFFFFu}, {1});
  ASSERT_NE(relay, nullptr);
  claimOriginal(stored(relay, 1, 1), korvane::test::guidOf(50), 1);
  HandQueue::Result r = commitUpTo(relay, 2);
  EXPECT_EQ(r.available, 1);
  claimOriginal(stored(relay, 2, 2), korvane::test::guidOf(51), 1);
  int32_t rejected = 0, rejectedReason = 0;
  const REDASequenceNumber first = sn(3);
  const QEXNtpTime now = manual_.now;
  r.available = PRESPsReaderQueue_commitData(queue_, &r.lost, &r.lostReason, &rejected, &rejectedReason, relay, &first,
                                             -1, &now, &now, &readConditionState_, queryConditionState_, worker_);
  EXPECT_EQ(r.available, 0);
  EXPECT_EQ(r.lost, 1);
  EXPECT_EQ(r.lostReason, 7);
  EXPECT_EQ(rejected, 1);
  EXPECT_EQ(rejectedReason, 7);
  char line[128];
  std::snprintf(line, sizeof line, "exceeded max remote virtual writers: dropped what writer 0x%08X,0x%08X,0x%08X,0x%08X",
                relay->writerGuid.prefix.hostId, relay->writerGuid.prefix.appId, relay->writerGuid.prefix.instanceId,
                relay->writerGuid.objectId);
  EXPECT_EQ(log_.count(line), 1) << log_.text();
  EXPECT_EQ(deliver(relay, 3, 3).available, 1);  // its own samples
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 3}));
  expectOracle("past the limit");

  // A relay that names a new original writer in every sample writes one line, then a count with
  // the first refusal after the 10 s period.
  constexpr int kFlood = 50;
  for (int i = 0; i <= kFlood; ++i) {
    if (i == kFlood) manual_.now.sec += QEX_LOG_RATE_PERIOD_SEC + 1;
    const int64_t n = 4 + i;
    claimOriginal(stored(relay, n, static_cast<int32_t>(n)), korvane::test::guidOf(static_cast<uint32_t>(100 + i)), 1);
    const REDASequenceNumber next = sn(n);
    const QEXNtpTime at = manual_.now;
    PRESPsReaderQueue_commitData(queue_, &r.lost, &r.lostReason, &rejected, &rejectedReason, relay, &next, -1, &at,
                                 &at, &readConditionState_, queryConditionState_, worker_);
  }
  EXPECT_EQ(log_.count(line), 2) << log_.text();
  // The flood, and the refusal that reports it.
  EXPECT_EQ(log_.count(std::to_string(kFlood + 1) + " times in the last 11 s"), 1) << log_.text();
}

// Under application acknowledgement a relay's sample makes the relay a physical writer of the
// original virtual writer. The record joins the relay queue's own list also when the virtual
// writer held it already; one that sits in another queue's list leaves the relay's list
// incomplete, and the relay's walk over its physical writers then goes through the virtual writers
// and still finds it.
TEST_F(ReaderQueueVisibilityTest, ARelaysPhysicalWriterJoinsItsListOrTheWalkGoesThroughTheVirtualWriters) {
  prop_.reliabilityQos.acknowledgmentKind = 3;
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *relay = addWriter(1, {0x7FFFFFFF, 0xFFFFFFFFu}, {1});
  ASSERT_NE(relay, nullptr);
  ASSERT_EQ(relay->ownsPhysicalWriters, 1);
  // The relay's records on two original writers, made before any of their samples arrives.
  auto recordOn = [&](const MIGRtpsGuid &original) {
    int reason = 0, existed = 0;
    PRESReaderQueueVirtualWriter *vw = PRESReaderQueueVirtualWriterList_assertVirtualWriter(
        q()._virtualWriterList, q()._virtualReader, &reason, &original, 1);
    EXPECT_NE(vw, nullptr);
    if (vw == nullptr) return static_cast<PRESReaderQueuePhysicalWriter *>(nullptr);
    const PRESServiceQosPolicy service{relay->serviceQos};
    return PRESReaderQueueVirtualWriter_assertPhysicalWriter(
        vw, &reason, &existed, &relay->acknowledgementState, &relay->writerGuid, relay->roleName, relay,
        &relay->presentationQos, &service, &relay->lowestSn, PRES_READER_QUEUE_OWNER_KIND_QUEUE);
  };
  PRESReaderQueuePhysicalWriter *unlinked = recordOn(korvane::test::guidOf(50));
  PRESReaderQueuePhysicalWriter *elsewhere = recordOn(korvane::test::guidOf(51));
  ASSERT_TRUE(unlinked != nullptr && elsewhere != nullptr);
  REDAInlineList another;
  REDAInlineList_init(&another);
  REDAInlineList_addNodeToBackEA(&another, &elsewhere->ownerNode);

  claimOriginal(stored(relay, 1, 1), korvane::test::guidOf(50), 1);
  EXPECT_EQ(commitUpTo(relay, 2).available, 1);
  EXPECT_EQ(unlinked->ownerNode.inlineList, &relay->physicalWriterList)
      << "a record the virtual writer held already was left out of the relay's list";
  EXPECT_EQ(relay->ownsPhysicalWriters, 1);

  claimOriginal(stored(relay, 2, 2), korvane::test::guidOf(51), 1);
  EXPECT_EQ(commitUpTo(relay, 3).available, 1);
  EXPECT_EQ(elsewhere->ownerNode.inlineList, &another);
  EXPECT_EQ(relay->ownsPhysicalWriters, 0) << "the relay's list was taken for complete";
  bool found = false;
  for (PRESReaderQueuePhysicalWriter *pw = PRESPsReaderQueue_getFirstPhysicalWriter(queue_, relay); pw != nullptr;
       pw = PRESPsReaderQueue_getNextPhysicalWriter(queue_, relay)) {
    found = found || pw == elsewhere;
  }
  EXPECT_TRUE(found) << "the walk over the relay's physical writers missed the one in another list";
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 2}));
  REDAInlineList_removeNodeEA(&another, &elsewhere->ownerNode);
}

// With a deadline, an owner that weakens has the ownership recalculated: a stronger active writer
// takes it over, and the entry that weakened the owner is dropped.
TEST_F(ReaderQueueVisibilityTest, AWeakeningOwnerLosesToAStrongerWriterUnderADeadline) {
  prop_.ownershipQos.kind = 1;
  prop_.deadlineQos.period = {10, 0};
  ASSERT_TRUE(create());
  ASSERT_EQ(q()._deadlineEnabled, 1);
  PRESPsReaderQueueRemoteWriterQueue *a = addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *b = addWriter(2);
  stored(a, 1, 1)->ownershipStrength = 8;
  EXPECT_EQ(commitUpTo(a, 2).available, 1);
  stored(b, 1, 2)->ownershipStrength = 5;
  EXPECT_EQ(commitUpTo(b, 2).available, 0);  // weaker than the owner
  stored(a, 2, 3)->ownershipStrength = 2;
  EXPECT_EQ(commitUpTo(a, 3).available, 0);  // the owner weakened below b
  EXPECT_EQ(MIGRtpsGuid_compare(&q()._ownerGuid, &b->writerGuid), 0);
  EXPECT_EQ(q()._ownerStrength, 5);
  stored(b, 2, 4)->ownershipStrength = 5;
  EXPECT_EQ(commitUpTo(b, 3).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1, 4}));
  expectOracle("ownership passed on");
}

// Relays under durable state with protocol acknowledgement: a second relay's copy of a visible
// sample is recorded on that sample (up to five relays); once its list is full the relay's
// virtual writer keeps the number in the durable state instead.
class ReaderQueueDurableRelayTest : public ReaderQueueVisibilityTest {
 protected:
  static void SetUpTestSuite() {
    std::string reason;
    dir_ = korvane::test::makeSqliteDataSource("korvane_relay_state_", kDsn, "relay.db", &reason);
    ASSERT_FALSE(dir_.empty()) << reason;
  }
  static void TearDownTestSuite() { korvane::test::removeSqliteDataSource(dir_); }
  void SetUp() override {
    ReaderQueueVisibilityTest::SetUp();
    if (HasFatalFailure()) return;
    group_ = PRESOdbcDatabaseConnectionGroup_new();
    ASSERT_NE(group_, nullptr);
    cx_ = PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection(group_, kDsn, "operator", "", nullptr, nullptr);
    ASSERT_NE(cx_, nullptr) << "the SQLite data source does not open";
    prop_.virtualReliabilityKind = 1;  // virtual writers, delivered as committed
  }
  void TearDown() override {
    destroyQueue();
    PRESOdbcDatabaseConnectionGroup_delete(group_);
    ReaderQueueVisibilityTest::TearDown();
  }
  static constexpr const char *kDsn = "korvane_relay_state";
  static inline std::string dir_;
  PRESOdbcDatabaseConnectionGroup *group_ = nullptr;
  PRESOdbcDatabaseConnection *cx_ = nullptr;
};

TEST_F(ReaderQueueDurableRelayTest, ARelaysDuplicateIsRecordedOnTheSampleItRepeats) {
  ASSERT_TRUE(create(nullptr, nullptr, nullptr, cx_)) << log_.text();
  ASSERT_TRUE(PRESReaderQueueVirtualReader_usesOdbc(q()._virtualReader));
  PRESPsReaderQueueRemoteWriterQueue *first = addWriter(1, {0x7FFFFFFF, 0xFFFFFFFFu}, {1});
  PRESPsReaderQueueRemoteWriterQueue *second = addWriter(2, {0x7FFFFFFF, 0xFFFFFFFFu}, {1});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const MIGRtpsGuid original = korvane::test::guidOf(50);
  claimOriginal(stored(first, 1, 1), original, 7);
  EXPECT_EQ(commitUpTo(first, 2).available, 1);
  PRESPsReaderQueueSample &visible = q()._polledEntryFirst->firstSample;
  ASSERT_EQ(visible.relayCount, 1);  // the first relay itself
  claimOriginal(stored(second, 1, 2), original, 7);
  EXPECT_EQ(commitUpTo(second, 2).available, 0);  // a duplicate
  ASSERT_EQ(visible.relayCount, 2);
  EXPECT_EQ(visible.relays[1].virtualWriter, second->virtualWriter);
  EXPECT_EQ(snCmp(visible.relays[1].sn, sn(1)), 0);
  // A full relay list: the number goes to the relay's durable state.
  visible.relayCount = PRES_PS_READER_QUEUE_SAMPLE_RELAY_MAX;
  claimOriginal(stored(second, 2, 3), original, 7);
  EXPECT_EQ(commitUpTo(second, 3).available, 0);
  EXPECT_EQ(snCmp(second->virtualWriter->storedVirtualSn, sn(2)), 0);
  EXPECT_EQ(log_.count("error persisting virtual wirter state"), 0) << log_.text();
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{1}));
  expectOracle("relayed twice");
}

}  // namespace
