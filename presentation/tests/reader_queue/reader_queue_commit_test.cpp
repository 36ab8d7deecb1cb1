// The unkeyed reader queue's remote-writer queues and their in-order commit: the life of a writer
// queue (limits, role names, lifespans, activation, return), the commit order over gaps, the
// reservation, coherent sets held back whole, and the queue's sample count over match and unmatch.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_commit.h"
#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/tests/reader_queue/reader_queue_commit_fixture.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::HandQueue;
using korvane::test::kUnknownSn;
using korvane::test::sn;
using korvane::test::snCmp;

// ---------------------------------------------------------------------------------------------
// Commit order
// ---------------------------------------------------------------------------------------------
// One step of a writer: a DATA stored (0: none, as for a GAP), then a commit up to the first
// number the protocol still waits for.
struct Step {
  uint32_t stored;
  uint32_t firstRelevant;
};
struct OrderRow {
  const char *name;
  std::vector<Step> steps;
  std::vector<uint32_t> visible;
  uint32_t lowest;
  int32_t held;  // samples still stored behind a gap
};

TEST(ReaderQueueCommit, EntriesBecomeVisibleInSequenceOrderNeverPastAGap) {
  const std::vector<OrderRow> rows = {
      {"1,3,2", {{1, 2}, {3, 2}, {2, 4}}, {1, 2, 3}, 4, 0},
      {"5,(GAP 6),7", {{5, 6}, {0, 7}, {7, 8}}, {5, 7}, 8, 0},
      {"5,6,8 waiting for 7", {{5, 5}, {6, 6}, {8, 7}}, {5, 6}, 7, 1},
      {"5,6,8 then 7", {{5, 5}, {6, 6}, {8, 7}, {7, 9}}, {5, 6, 7, 8}, 9, 0},
      {"7,8 then 5,6", {{7, 5}, {8, 5}, {5, 6}, {6, 9}}, {5, 6, 7, 8}, 9, 0},
  };
  for (const OrderRow &row : rows) {
    SCOPED_TRACE(row.name);
    HandQueue h;
    PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(1);
    ASSERT_NE(w, nullptr);
    for (const Step &step : row.steps) {
      if (step.stored != 0) h.store(w, step.stored);
      h.commit(w, step.firstRelevant);
    }
    EXPECT_EQ(h.visible(), row.visible);
    EXPECT_EQ(snCmp(w->lowestSn, sn(row.lowest)), 0);
    EXPECT_EQ(w->storedSampleCount, row.held);
    EXPECT_EQ(w->heldSampleCount, row.held);
    EXPECT_EQ(h.q()->_sampleCount, static_cast<int32_t>(row.visible.size()) + row.held);
    EXPECT_EQ(h.q()->_polledSampleCount, static_cast<int32_t>(row.visible.size()));
  }
}

TEST(ReaderQueueCommit, TwoWritersCommitEachInItsOwnOrder) {
  HandQueue h;
  PRESPsReaderQueueRemoteWriterQueue *a = h.addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *b = h.addWriter(2);
  h.store(a, 2);
  EXPECT_EQ(h.commit(a, 1).available, 0);  // a still waits for 1
  h.store(b, 1);
  EXPECT_EQ(h.commit(b, 2).available, 1);
  h.store(a, 1);
  EXPECT_EQ(h.commit(a, 3).available, 1);
  EXPECT_EQ(h.visible(), (std::vector<uint32_t>{1, 1, 2}));
  EXPECT_EQ(h.q()->_polledEntryFirst->remoteWriterQueue, b);
}

TEST(ReaderQueueCommit, NothingStoredRaisesTheLowestNumberToTheFirstRelevant) {
  HandQueue h;
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(1);
  const HandQueue::Result r = h.commit(w, 5);
  EXPECT_EQ(r.available, 0);
  EXPECT_EQ(r.lost, 0);
  REDASequenceNumber lowest{};
  ASSERT_EQ(PRESPsReaderQueue_getRemoteWriterLowestSn(h.q(), &lowest, w), 1);
  EXPECT_EQ(snCmp(lowest, sn(5)), 0);
  h.commit(w, 3);  // a lower first relevant number never moves it back
  EXPECT_EQ(snCmp(w->lowestSn, sn(5)), 0);
}

TEST(ReaderQueueCommit, ReservationFollowsTheProtocolAndMinusOneKeepsIt) {
  HandQueue h;
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(1);
  h.store(w, 9);  // held behind the gap from 1
  h.commit(w, 1, 3);
  EXPECT_EQ(w->heldSampleCount, 1 + 3);
  EXPECT_EQ(h.q()->_sampleCount, 4);
  h.commit(w, 1, -1);
  EXPECT_EQ(w->heldSampleCount, 4);
  EXPECT_EQ(h.q()->_sampleCount, 4);
  h.commit(w, 1, 0);
  EXPECT_EQ(w->heldSampleCount, 1);
  EXPECT_EQ(h.q()->_sampleCount, 1);
}

TEST(ReaderQueueCommit, CoherentSetsAreHeldBackUntilTheNextSetBegins) {
  HandQueue h(true);
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(1);
  h.store(w, 1, sn(1));
  h.store(w, 2, sn(1));
  EXPECT_EQ(h.commit(w, 1).available, 0);
  EXPECT_EQ(w->storedSampleCount, 2);
  EXPECT_EQ(snCmp(w->lowestSn, sn(1)), 0);
  // The first commit settles the point below which sets are never delivered.
  EXPECT_EQ(snCmp(w->lostSetLimitSn, sn(1)), 0);
  EXPECT_EQ(snCmp(w->highestCompleteSetFirstSn, kUnknownSn), 0);
  EXPECT_TRUE(h.visible().empty());
  // The next set's first sample completes set 1, which becomes visible whole; set 3 waits.
  h.store(w, 3, sn(3));
  EXPECT_EQ(h.commit(w, 4).available, 1);
  EXPECT_EQ(h.visible(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(snCmp(w->highestCompleteSetFirstSn, sn(1)), 0);
  EXPECT_EQ(snCmp(w->lowestSn, sn(3)), 0);
  EXPECT_EQ(w->storedSampleCount, 1);
}

TEST(ReaderQueueCommit, AnInactiveWriterQueueIsRefused) {
  HandQueue h;
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(1);
  w->isActive = 0;
  h.store(w, 1);
  EXPECT_EQ(h.commit(w, 2, 2).available, 0);
  EXPECT_EQ(snCmp(w->lowestSn, sn(1)), 0);
  EXPECT_EQ(w->heldSampleCount, 1);
  EXPECT_TRUE(h.visible().empty());
  EXPECT_GE(h.log.count("!(remoteWriterQueue->isActive)"), 1);
}

// ---------------------------------------------------------------------------------------------
// The life of a writer queue
// ---------------------------------------------------------------------------------------------
TEST(ReaderQueueRemoteWriterQueue, CreationSetsTheRecordAndTheAccessorsNameIt) {
  HandQueue h;
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(7);
  ASSERT_NE(w, nullptr);
  const MIGRtpsGuid guid = HandQueue::writerGuid(7);
  EXPECT_EQ(MIGRtpsGuid_compare(&w->writerGuid, &guid), 0);
  EXPECT_EQ(MIGRtpsGuid_compare(&w->virtualGuid, &guid), 0);  // a zero virtual GUID is the writer's own
  EXPECT_EQ(w->isActive, 1);
  EXPECT_EQ(w->ownershipStrength, INT_MIN);
  EXPECT_EQ(snCmp(w->lowestSn, sn(1)), 0);
  EXPECT_EQ(snCmp(w->lostSetLimitSn, kUnknownSn), 0);
  EXPECT_EQ(w->bestEffort, 0);
  EXPECT_EQ(h.q()->_remoteWriterCount, 1);
  EXPECT_EQ(h.q()->_activeRemoteWriterCount, 1);
  EXPECT_EQ(h.statistics.remoteWriterCountPeak, 1);
  EXPECT_EQ(PRESPsReaderQueue_findRemoteWriterQueue(h.q(), &guid), w);
  const MIGRtpsGuid other = HandQueue::writerGuid(8);
  EXPECT_EQ(PRESPsReaderQueue_findRemoteWriterQueue(h.q(), &other), nullptr);
  EXPECT_EQ(PRESPsReaderQueue_getRemoteWriterQueueNode(h.q(), w), &w->matchListNode.node);
  EXPECT_EQ(w->matchListNode.owner, w) << "the match record finds the queue through its node";
  EXPECT_EQ(PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(w), h.q());
  EXPECT_EQ(MIGRtpsGuid_compare(PRESPsReaderQueueRemoteWriterQueue_getWriterGuid(w), &guid), 0);
}

TEST(ReaderQueueRemoteWriterQueue, TheWriterLimitRefusesWithReasonTwoAndBypassQueuesAreNotCounted) {
  HandQueue h;
  h.q()->_maxRemoteWriters = 1;
  ASSERT_NE(h.addWriter(1), nullptr);
  int failReason = 0;
  EXPECT_EQ(h.addWriter(2, {0x7FFFFFFF, 0xFFFFFFFF}, 0, nullptr, &failReason), nullptr);
  EXPECT_EQ(failReason, 2);
  EXPECT_EQ(h.log.count("exceeded max remoteWriters"), 1);
  PRESPsReaderQueueRemoteWriterQueue *bypass = h.addWriter(3, {0x7FFFFFFF, 0xFFFFFFFF}, 1);
  ASSERT_NE(bypass, nullptr);
  EXPECT_EQ(h.q()->_remoteWriterCount, 1);
  EXPECT_EQ(h.q()->_activeRemoteWriterCount, 2);
}

TEST(ReaderQueueRemoteWriterQueue, RoleNamesUpTo64CharactersStayInTheRecord) {
  HandQueue h;
  const std::string name64(64, 'r');
  const std::string name65(65, 's');
  PRESPsReaderQueueRemoteWriterQueue *a = h.addWriter(1, {0x7FFFFFFF, 0xFFFFFFFF}, 0, name64.c_str());
  PRESPsReaderQueueRemoteWriterQueue *b = h.addWriter(2, {0x7FFFFFFF, 0xFFFFFFFF}, 0, name65.c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->roleName, a->roleNameBuffer);
  EXPECT_EQ(a->roleName, name64);
  EXPECT_NE(b->roleName, b->roleNameBuffer);
  EXPECT_EQ(b->roleName, name65);
  uint32_t state = 0;
  EXPECT_EQ(PRESPsReaderQueue_returnRemoteWriterQueue(h.q(), b, &state, nullptr, &h.now, &h.now), 0);
}

TEST(ReaderQueueRemoteWriterQueue, DifferentLifespansWarnOnceAndAFiniteOneStartsExpiration) {
  HandQueue h;
  ASSERT_NE(h.addWriter(1), nullptr);
  EXPECT_EQ(h.q()->_checkExpiration, 0);
  ASSERT_NE(h.addWriter(2, {5, 0}), nullptr);
  EXPECT_EQ(h.log.count("inconsistent lifespan between writers of the same instance"), 1);
  EXPECT_EQ(h.q()->_checkExpiration, 1);
}

TEST(ReaderQueueRemoteWriterQueue, ActivationCountsOnceAndInactivationBeforeAnySampleLeavesTheStateAlone) {
  HandQueue h;
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(1);
  uint32_t state = 0xFFu;
  EXPECT_EQ(PRESPsReaderQueue_inactivateRemoteWriterQueue(h.q(), w, &state, h.changes, &h.now, &h.now), 0);
  EXPECT_EQ(w->isActive, 0);
  EXPECT_EQ(h.q()->_activeRemoteWriterCount, 0);
  EXPECT_EQ(h.q()->_instanceState, 0);  // no visible sample yet: nothing to leave
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(PRESPsReaderQueue_inactivateRemoteWriterQueue(h.q(), w, &state, h.changes, &h.now, &h.now), 0);
  EXPECT_EQ(h.q()->_activeRemoteWriterCount, 0);
  PRESPsReaderQueue_activateRemoteWriterQueue(h.q(), w);
  PRESPsReaderQueue_activateRemoteWriterQueue(h.q(), w);
  EXPECT_EQ(h.q()->_activeRemoteWriterCount, 1);
}

// A writer that asks for it takes its virtual writer along when it goes; the others leave theirs.
TEST(ReaderQueueRemoteWriterQueue, AnAutopurgingWriterDeletesItsVirtualWriterOnReturn) {
  HandQueue h;
  h.enableVirtualWriters();
  PRESProperty autopurge{const_cast<char *>("dds.data_writer.autopurge_virtual_guid"), const_cast<char *>("true"), 0};
  const PRESPropertyQosPolicy properties{1, 1, &autopurge, 0, 0, nullptr};
  const QEXNtpTime infinite{0x7FFFFFFF, 0xFFFFFFFF};
  PRESPsReaderQueueRemoteWriterQueue *purging = h.addWriter(1, infinite, 0, nullptr, nullptr, &properties);
  PRESPsReaderQueueRemoteWriterQueue *keeping = h.addWriter(2);
  ASSERT_NE(purging, nullptr);
  ASSERT_NE(keeping, nullptr);
  EXPECT_EQ(purging->autopurgeVirtualGuid, 1);
  EXPECT_EQ(keeping->autopurgeVirtualGuid, 0);
  const MIGRtpsGuid purged = purging->virtualGuid;
  const MIGRtpsGuid kept = keeping->virtualGuid;
  uint32_t state = 0;
  PRESPsReaderQueue_returnRemoteWriterQueue(h.q(), purging, &state, nullptr, &h.now, &h.now);
  PRESPsReaderQueue_returnRemoteWriterQueue(h.q(), keeping, &state, nullptr, &h.now, &h.now);
  EXPECT_EQ(PRESReaderQueueVirtualWriterList_findVirtualWriter(h.q()->_virtualWriterList, &purged), nullptr);
  EXPECT_NE(PRESReaderQueueVirtualWriterList_findVirtualWriter(h.q()->_virtualWriterList, &kept), nullptr);
  EXPECT_EQ(h.q()->_remoteWriterCount, 0);
  EXPECT_EQ(REDAInlineList_getFirst(&h.q()->_remoteWriterQueueList), nullptr);
}

// A returned writer gives back everything it held in the queue's count, the protocol's
// reservation included: match and unmatch never ratchet the count.
TEST(ReaderQueueRemoteWriterQueue, ReturnGivesBackTheWritersWholeHeldCount) {
  HandQueue h;
  PRESPsReaderQueueRemoteWriterQueue *anchor = h.addWriter(1);  // keeps the instance's writers
  h.store(anchor, 1);
  h.commit(anchor, 2);
  PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(2);
  h.commit(w, 1, 5);  // the protocol still expects five samples
  EXPECT_EQ(h.q()->_sampleCount, 1 + 5);
  uint32_t state = 0;
  EXPECT_EQ(PRESPsReaderQueue_returnRemoteWriterQueue(h.q(), w, &state, h.changes, &h.now, &h.now), 0);
  EXPECT_EQ(h.q()->_sampleCount, 1);
  EXPECT_EQ(h.q()->_remoteWriterCount, 1);
  EXPECT_EQ(h.q()->_activeRemoteWriterCount, 1);
  const MIGRtpsGuid gone = HandQueue::writerGuid(2);
  EXPECT_EQ(PRESPsReaderQueue_findRemoteWriterQueue(h.q(), &gone), nullptr);
}

// Seeded rounds of matches, reservations, deliveries and unmatches: after every step the queue's
// sample count is the visible samples plus what every matched writer holds.
TEST(ReaderQueueRemoteWriterQueue, SampleCountMatchesTheOracleOverSeededMatchRounds) {
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed);
  HandQueue h;
  PRESPsReaderQueueRemoteWriterQueue *anchor = h.addWriter(1);
  std::vector<PRESPsReaderQueueRemoteWriterQueue *> matched;
  std::vector<uint32_t> next;  // each matched writer's next sequence number
  uint32_t object = 2;
  auto oracle = [&]() {
    int32_t held = anchor->heldSampleCount;
    for (PRESPsReaderQueueRemoteWriterQueue *w : matched) held += w->heldSampleCount;
    return h.q()->_polledSampleCount + held;
  };
  for (int round = 0; round < 1000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    switch (random() % 4) {
      case 0: {
        PRESPsReaderQueueRemoteWriterQueue *w = h.addWriter(object++);
        ASSERT_NE(w, nullptr);
        matched.push_back(w);
        next.push_back(1);
        break;
      }
      case 1:
      case 2: {
        if (matched.empty()) break;
        const size_t i = random() % matched.size();
        const int32_t reserved = static_cast<int32_t>(random() % 6) - 1;  // -1 keeps the last one
        const uint32_t count = static_cast<uint32_t>(random() % 3);
        for (uint32_t k = 0; k < count; ++k) h.store(matched[i], next[i]++);
        h.commit(matched[i], next[i], reserved);
        break;
      }
      default: {
        if (matched.empty()) break;
        const size_t i = random() % matched.size();
        uint32_t state = 0;
        PRESPsReaderQueue_returnRemoteWriterQueue(h.q(), matched[i], &state, h.changes, &h.now, &h.now);
        matched.erase(matched.begin() + static_cast<std::ptrdiff_t>(i));
        next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    ASSERT_EQ(h.q()->_sampleCount, oracle()) << "seed " << seed;
  }
  for (PRESPsReaderQueueRemoteWriterQueue *w : matched) {
    uint32_t state = 0;
    PRESPsReaderQueue_returnRemoteWriterQueue(h.q(), w, &state, h.changes, &h.now, &h.now);
  }
  EXPECT_EQ(h.q()->_sampleCount, h.q()->_polledSampleCount) << "seed " << seed;
  EXPECT_EQ(h.q()->_remoteWriterCount, 1);
}

}  // namespace

namespace {

using korvane::test::ReaderQueueCommitTest;

// ---------------------------------------------------------------------------------------------
// Losses, on a queue made by its own creation
// ---------------------------------------------------------------------------------------------
TEST_F(ReaderQueueCommitTest, LostDataGivesBackWhatIsBelowTheFirstRelevantNumberUncounted) {
  makeReliable();
  keepAll();
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  stored(w, 7, 70);
  stored(w, 8, 80);
  commitUpTo(w, 5);  // 5 and 6 missing: nothing moves
  expectOracle("7 and 8 held");
  const HandQueue::Result lost = commitUpTo(w, 9, true);
  EXPECT_EQ(lost.available, 0);
  EXPECT_EQ(lost.lost, 0);  // given up by the writer, not lost by the reader
  EXPECT_EQ(w->storedSampleCount, 0);
  EXPECT_EQ(snCmp(w->lowestSn, sn(9)), 0);
  EXPECT_TRUE(visibleValues().empty());
  expectOracle("after lostData");
  stored(w, 10, 100);
  stored(w, 9, 90);
  EXPECT_EQ(commitUpTo(w, 11).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{90, 100}));
  expectOracle("9 and 10 committed");
}

TEST_F(ReaderQueueCommitTest, CoherentSetsBegunBeforeTheFirstCommitAreLost) {
  makeReliable();
  keepAll();
  prop_.presentationQos.coherentAccess = 1;
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  stored(w, 3, 30, sn(2));
  stored(w, 4, 40, sn(2));
  stored(w, 5, 50, sn(5));
  stored(w, 6, 60, sn(6));
  const HandQueue::Result r = commitUpTo(w, 5);
  EXPECT_EQ(r.lost, 2);
  EXPECT_EQ(r.lostReason, 4);
  EXPECT_EQ(r.available, 1);  // set 5 is complete once set 6 has begun
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{50}));
  expectOracle("set 2 lost, set 5 delivered");
}

// A writer's share of the queue filled by one coherent set that has not ended: it can never
// complete, so it is lost whole.
TEST_F(ReaderQueueCommitTest, AnOpenSetAtThePerWriterLimitIsLostWhole) {
  makeReliable();
  keepAll();
  prop_.presentationQos.coherentAccess = 1;
  prop_.maxSamplesPerRemoteWriter = 4;
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  for (uint32_t n = 1; n <= 3; ++n) stored(w, n, static_cast<int32_t>(n), sn(1));
  HandQueue::Result r = commitUpTo(w, 1);
  EXPECT_EQ(r.lost, 0);
  EXPECT_EQ(w->storedSampleCount, 3);  // below the limit the set waits
  stored(w, 4, 4, sn(1));
  r = commitUpTo(w, 1);
  EXPECT_EQ(r.lost, 4);
  EXPECT_EQ(r.lostReason, 4);
  EXPECT_EQ(r.available, 0);
  EXPECT_EQ(w->storedSampleCount, 0);
  EXPECT_EQ(w->heldSampleCount, 0);
  EXPECT_EQ(snCmp(w->lostSetLimitSn, sn(2)), 0);
  EXPECT_TRUE(visibleValues().empty());
  expectOracle("set 1 lost");
  // The next set is delivered when it completes.
  stored(w, 5, 5, sn(5));
  stored(w, 6, 6, sn(6));
  EXPECT_EQ(commitUpTo(w, 5).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{5}));
  expectOracle("set 5 delivered");
}

TEST_F(ReaderQueueCommitTest, ReturningAWriterGivesBackItsStoredEntriesAndReservation) {
  makeReliable();
  keepAll();
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *anchor = addWriter(1);
  deliver(anchor, 1, 10);
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(2);
  stored(w, 3, 30);
  stored(w, 4, 40);
  commitUpTo(w, 1, false, 2);  // waits for 1 and 2, which the protocol reserved
  EXPECT_EQ(q()._sampleCount, 1 + 2 + 2);
  expectOracle("held behind the gap");
  EXPECT_EQ(removeWriter(w), 0);
  EXPECT_EQ(q()._sampleCount, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{10}));
  expectOracle("writer 2 returned");
}

}  // namespace

namespace {

// The same rounds on a queue made by its own creation, with entries held behind gaps when their
// writer goes: after every step the oracle recounts the visible samples and what each writer
// holds, and the heap is whole after the delete.
TEST_F(ReaderQueueCommitTest, SampleCountMatchesTheOracleOverSeededRoundsWithHeldEntries) {
  makeReliable();
  keepAll();
  ASSERT_TRUE(create());
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed);
  struct Writer {
    PRESPsReaderQueueRemoteWriterQueue *queue;
    uint32_t next;     // the next number it sends
    uint32_t missing;  // a number the protocol still waits for (0: none)
  };
  std::vector<Writer> matched;
  uint32_t object = 1;
  int32_t value = 0;
  int held = 0;  // rounds that ended with entries stored behind a gap
  for (int round = 0; round < 1000; ++round) {
    const std::string where = "seed " + std::to_string(seed) + " round " + std::to_string(round);
    const uint64_t op = random() % 6;
    if (op == 0 || matched.empty()) {
      PRESPsReaderQueueRemoteWriterQueue *w = addWriter(object++);
      ASSERT_NE(w, nullptr) << where;
      matched.push_back({w, 1, 0});
    } else if (op <= 2) {
      Writer &w = matched[random() % matched.size()];
      if (w.missing == 0 && random() % 3 == 0) w.missing = w.next++;  // lost on the way, for now
      stored(w.queue, w.next++, ++value);
      const int32_t reserved = static_cast<int32_t>(random() % 5) - 1;
      commitUpTo(w.queue, w.missing != 0 ? w.missing : w.next, false, reserved);
    } else if (op == 3) {
      // The missing number arrives late, or the writer gives it up.
      Writer &w = matched[random() % matched.size()];
      if (w.missing != 0) {
        const bool late = random() % 2 == 0;
        if (late) stored(w.queue, w.missing, ++value);
        commitUpTo(w.queue, w.next, !late);
        w.missing = 0;
      }
    } else if (op == 4) {
      takeAll();
    } else {
      const size_t i = random() % matched.size();
      if (matched[i].queue->storedSampleCount > 0) ++held;
      removeWriter(matched[i].queue);
      matched.erase(matched.begin() + static_cast<std::ptrdiff_t>(i));
    }
    expectOracle(where);
    if (HasFailure()) return;
  }
  while (!matched.empty()) {
    removeWriter(matched.back().queue);
    matched.pop_back();
  }
  expectOracle("every writer gone");
  EXPECT_EQ(q()._sampleCount, q()._polledSampleCount) << "seed " << seed;
  EXPECT_GT(held, 0) << "no writer went with entries still held";
}

}  // namespace

namespace {

// Handing out a writer's acknowledgement state marks its virtual writers as waiting for the
// writer's confirmation.
TEST_F(ReaderQueueCommitTest, TheAcknowledgementStateMarksItsVirtualWritersAsWaiting) {
  makeReliable();
  keepAll();
  prop_.reliabilityQos.acknowledgmentKind = 3;
  ASSERT_TRUE(create());
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->virtualWriter, nullptr);
  ASSERT_FALSE(REDAInlineList_getFirst(&w->physicalWriterList) == nullptr) << "the writer is its virtual writer's";
  deliver(w, 1, 1);
  readAll();
  ASSERT_EQ(PRESPsReaderQueue_acknowledgeAllReadSamples(queue_, nullptr), 1);
  w->virtualWriter->waitingForAppAckConf = 0;  // as after a confirmation
  MIGRtpsAppAck out{};
  EXPECT_EQ(PRESPsReaderQueueRemoteWriterQueue_getAcknowledgementState(w, &out), 1);
  EXPECT_EQ(w->virtualWriter->waitingForAppAckConf, 1);
  EXPECT_EQ(MIGRtpsAppAck_getFirstVirtualWriter(&out), MIGRtpsAppAck_getFirstVirtualWriter(&w->acknowledgementState));
  EXPECT_NE(MIGRtpsAppAck_getFirstVirtualWriter(&out), nullptr);
}

}  // namespace

namespace {

// Under virtual reliability an entry may wait in its virtual writer for an earlier number that
// another writer of the same virtual writer still owes; a writer that goes takes its waiting
// entries out of the virtual samples and gives them back with everything it held.
TEST_F(ReaderQueueCommitTest, AReturnedWriterTakesItsWaitingEntriesOutOfTheVirtualSamples) {
  makeReliable();
  keepAll();
  prop_.virtualReliabilityKind = 2;
  prop_.maxDataAvailabilityWaitingTime = {100, 0};
  korvane::test::RecordingReaderQueueListener listener;
  listener_ = &listener;
  ASSERT_TRUE(create());
  const MIGRtpsGuid shared = korvane::test::guidOf(1);
  PRESPsReaderQueueRemoteWriterQueue *a = addWriter(1);
  PRESPsReaderQueueRemoteWriterQueue *b = addWriter(2, {0x7FFFFFFF, 0xFFFFFFFFu}, {0}, nullptr, &shared);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->virtualWriter, b->virtualWriter);
  stored(b, 2, 20);
  commitUpTo(b, 3);  // b gave up its 1: the virtual writer still waits for a's
  EXPECT_TRUE(visibleValues().empty());
  EXPECT_EQ(b->virtualQueueSampleCount, 1);
  expectOracle("waiting for 1");
  EXPECT_EQ(removeWriter(b), 0);
  EXPECT_EQ(q()._sampleCount, 0);
  EXPECT_EQ(PRESReaderQueueVirtualWriter_getFirstVirtualSample(a->virtualWriter), nullptr);
  expectOracle("b returned");
  EXPECT_EQ(deliver(a, 1, 10).available, 1);
  EXPECT_EQ(visibleValues(), (std::vector<int32_t>{10}));
  expectOracle("a delivers");
}

}  // namespace
