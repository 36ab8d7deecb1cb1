// Making the unkeyed reader queue's entries visible: the single instance's state, the counters
// behind the read and query conditions, reception numbers, lifespan stamps, exclusive ownership,
// anonymous entries, and the virtual writers' last committed numbers.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_filters.h"
#include "presentation/reader_queue/reader_queue_visibility.h"
#include "presentation/tests/reader_queue/reader_queue_commit_fixture.h"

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
