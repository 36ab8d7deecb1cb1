// The in-order commit of the unkeyed reader queue's remote-writer queues: the paths that hold
// entries back or only move the writer queue's numbers and reservation.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "containers/skiplist_default_allocator.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_commit.h"

namespace {

constexpr REDASequenceNumber UNKNOWN = {-1, 0xFFFFFFFFu};

REDASequenceNumber sn(uint32_t low) { return {0, low}; }

// A queue with one active writer queue whose entry list is a real skip list of hand-made entries.
struct CommitQueue {
  std::unique_ptr<PRESPsReaderQueue> queue = std::make_unique<PRESPsReaderQueue>();
  std::unique_ptr<PRESPsReaderQueueRemoteWriterQueue> writer = std::make_unique<PRESPsReaderQueueRemoteWriterQueue>();
  REDASkiplistDescription description{};
  std::vector<std::unique_ptr<PRESPsReaderQueueEntry>> entries;
  QEXNtpTime now{10, 0};
  uint32_t readState = 0;
  uint32_t changes[33] = {};

  explicit CommitQueue(bool coherent = false) {
    EXPECT_EQ(REDASkiplist_newDefaultAllocator(&description, 8, 4), 1);
    EXPECT_EQ(REDASkiplist_init(&writer->entryList, &description, PRESPsReaderQueueEntry_compare, nullptr, 0, 0), 1);
    queue->_property.presentationQos.coherentAccess = coherent ? 1 : 0;
    queue->_property.maxSamplesPerRemoteWriter = -1;
    queue->_viewState = 1;
    queue->_instanceState = 1;
    queue->_queueKind = 1;
    writer->isActive = 1;
    writer->lowestSn = sn(1);
    writer->lostSetLimitSn = UNKNOWN;
    writer->highestCompleteSetFirstSn = UNKNOWN;
    writer->readerQueue = queue.get();
  }
  ~CommitQueue() {
    REDASkiplist_finalize(&writer->entryList);
    REDASkiplist_deleteDefaultAllocator(&description);
  }

  // Stores an entry of one sample, counted as the receive path counts it.
  void store(uint32_t number, REDASequenceNumber setFirst = UNKNOWN) {
    auto entry = std::make_unique<PRESPsReaderQueueEntry>();
    entry->sn = sn(number);
    entry->setFirstSn = setFirst;
    entry->sampleCount = 1;
    entry->remoteWriterQueue = writer.get();
    ASSERT_NE(REDASkiplist_assertNodeEA(&writer->entryList, nullptr, entry.get(), 0, 0), nullptr);
    writer->storedSampleCount += 1;
    writer->heldSampleCount += 1;
    queue->_sampleCount += 1;
    entries.push_back(std::move(entry));
  }

  int commit(uint32_t firstRelevant, int32_t reserved = -1, int32_t *lost = nullptr) {
    int32_t lostCount = 0, lostReason = 0, rejectedCount = 0, rejectedReason = 0;
    const REDASequenceNumber first = sn(firstRelevant);
    const int result = PRESPsReaderQueue_commitData(queue.get(), &lostCount, &lostReason, &rejectedCount,
                                                    &rejectedReason, writer.get(), &first, reserved, &now, &now,
                                                    &readState, changes, nullptr);
    if (lost != nullptr) *lost = lostCount;
    return result;
  }
};

TEST(ReaderQueueCommit, NothingStoredRaisesTheLowestNumberToTheFirstRelevant) {
  CommitQueue c;
  int32_t lost = -1;
  EXPECT_EQ(c.commit(5, -1, &lost), 0);
  EXPECT_EQ(lost, 0);
  REDASequenceNumber lowest{};
  ASSERT_EQ(PRESPsReaderQueue_getRemoteWriterLowestSn(c.queue.get(), &lowest, c.writer.get()), 1);
  EXPECT_EQ(REDASequenceNumber_compare(lowest, sn(5)), 0);
  // A lower first relevant number never moves it back.
  EXPECT_EQ(c.commit(3), 0);
  EXPECT_EQ(REDASequenceNumber_compare(c.writer->lowestSn, sn(5)), 0);
}

TEST(ReaderQueueCommit, AGapHoldsBackWhatFollowsIt) {
  CommitQueue c;
  c.store(7);
  c.store(8);
  EXPECT_EQ(c.commit(5), 0);  // 5 and 6 have not arrived
  EXPECT_EQ(c.writer->storedSampleCount, 2);
  EXPECT_EQ(REDASequenceNumber_compare(c.writer->lowestSn, sn(5)), 0);
  EXPECT_EQ(c.queue->_sampleCount, 2);
}

TEST(ReaderQueueCommit, ReservationFollowsTheProtocolAndMinusOneKeepsIt) {
  CommitQueue c;
  c.store(9);  // held behind the gap from 1
  EXPECT_EQ(c.commit(1, 3), 0);
  EXPECT_EQ(c.writer->heldSampleCount, 1 + 3);
  EXPECT_EQ(c.queue->_sampleCount, 4);
  EXPECT_EQ(c.commit(1, -1), 0);
  EXPECT_EQ(c.writer->heldSampleCount, 4);
  EXPECT_EQ(c.queue->_sampleCount, 4);
  EXPECT_EQ(c.commit(1, 0), 0);
  EXPECT_EQ(c.writer->heldSampleCount, 1);
  EXPECT_EQ(c.queue->_sampleCount, 1);
}

TEST(ReaderQueueCommit, AnUnfinishedCoherentSetIsHeldBackWhole) {
  CommitQueue c(true);
  c.store(1, sn(1));
  c.store(2, sn(1));
  EXPECT_EQ(c.commit(1), 0);
  EXPECT_EQ(c.writer->storedSampleCount, 2);
  EXPECT_EQ(REDASequenceNumber_compare(c.writer->lowestSn, sn(1)), 0);
  // The first commit settles the point below which sets are never delivered.
  EXPECT_EQ(REDASequenceNumber_compare(c.writer->lostSetLimitSn, sn(1)), 0);
  EXPECT_EQ(REDASequenceNumber_compare(c.writer->highestCompleteSetFirstSn, UNKNOWN), 0);
}

TEST(ReaderQueueCommit, AnInactiveWriterQueueIsRefused) {
  CommitQueue c;
  c.writer->isActive = 0;
  EXPECT_EQ(c.commit(5, 2), 0);
  EXPECT_EQ(REDASequenceNumber_compare(c.writer->lowestSn, sn(1)), 0);
  EXPECT_EQ(c.writer->heldSampleCount, 0);
}

TEST(ReaderQueueCommit, AccessorsNameTheWriterQueuesParts) {
  CommitQueue c;
  EXPECT_EQ(PRESPsReaderQueue_getRemoteWriterQueueNode(c.queue.get(), c.writer.get()), &c.writer->matchListNode);
  EXPECT_EQ(PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(c.writer.get()), c.queue.get());
}

}  // namespace
