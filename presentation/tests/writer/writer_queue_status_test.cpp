// A writer's reliable queue: the watermarks scaled to the send window and the heartbeats per queue
// size, the queue events a change of the non-reclaimable counts makes and the one status event per
// writer that reports them, and the acknowledgement waiters woken over the real driver.
#include "presentation/writer/writer_queue_status.h"

#include <gtest/gtest.h>

#include <cstring>

#include "containers/worker.h"
#include "presentation/pres_log.h"
#include "presentation/tests/fixtures/writer_fixture.h"

namespace korvane::test {
namespace {

class WriterQueueStatusTest : public WriterFixture {};

// The scaled watermarks and the heartbeat value over queue size, maximum window and current window.
TEST_F(WriterQueueStatusTest, ReliabilityParameterEdgeTable) {
  struct Row {
    const char *what;
    int32_t maxSamples, maxBatches, batching, maxWindow, window, high, low, perMax;
    int32_t wantHigh, wantLow, wantHeartbeat;
  };
  const Row rows[] = {
      {"unlimited queue, no window", -1, -1, 0, -1, -1, 25, 10, 8, 25, 10, 100000000 / 8},
      {"window 40 of 100 scales both", 100, -1, 0, -1, 40, 25, 10, 4, 10, 4, 25 * 40 / 100},
      {"both scale to 0: high raised", 100, -1, 0, -1, 1, 1, 0, 4, 1, 0, 0},
      {"equal watermarks unscaled: high raised", 100, -1, 0, -1, 100, 5, 5, 4, 6, 5, 25},
      {"no heartbeats per queue", 100, -1, 0, -1, -1, 25, 10, 0, 25, 10, 0},
      {"maximum window caps the queue", 100, -1, 0, 50, 50, 25, 10, 5, 25, 10, 10},
      {"maximum window caps an unlimited queue", -1, -1, 0, 200, 100, 20, 10, 4, 10, 5, 25},
      {"batching counts batches", 100, 20, 1, -1, 10, 16, 4, 2, 8, 2, 5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    rw_->_resourceLimits.maxSamples = row.maxSamples;
    rw_->_writerResourceLimits.maxBatches = row.maxBatches;
    rw_->_batch.enable = row.batching;
    rw_->_reliableWriter.maxSendWindowSize = row.maxWindow;
    rw_->_currentSendWindowSize = row.window;
    rw_->_reliableWriter.highWatermark = row.high;
    rw_->_reliableWriter.lowWatermark = row.low;
    rw_->_reliableWriter.heartbeatsPerMaxSamples = row.perMax;
    int32_t high = -9, low = -9, heartbeat = -9;
    PRESPsService_updateReliabilityParameter(rw_, &high, &low, &heartbeat);
    EXPECT_EQ(row.wantHigh, high);
    EXPECT_EQ(row.wantLow, low);
    EXPECT_EQ(row.wantHeartbeat, heartbeat);
  }
  // Exactly one of the watermark outputs is refused and changes nothing.
  int32_t high = -9, heartbeat = -9;
  PRESPsService_updateReliabilityParameter(rw_, &high, nullptr, &heartbeat);
  EXPECT_EQ(-9, high);
  EXPECT_EQ(-9, heartbeat);
  EXPECT_NE(std::string::npos, log_.text().find("scaledHighWatermark_out == (0)"));
  // Neither: only the heartbeat value.
  PRESPsService_updateReliabilityParameter(rw_, nullptr, nullptr, &heartbeat);
  EXPECT_EQ(5, heartbeat);
}

// The events of one change of the counts, without batching; the send window is 10, the high
// watermark 8 and the low watermark 2.
TEST_F(WriterQueueStatusTest, QueueEventCountTable) {
  rw_->_isReliable = 1;
  rw_->_currentSendWindowSize = 10;
  rw_->_reliableWriter.highWatermark = 8;
  rw_->_reliableWriter.lowWatermark = 2;
  struct Row {
    const char *what;
    int32_t oldCount, newCount, oldMax, newMax;
    int32_t kind;  // the event counted, or NONE
    int32_t watermarkState;
  };
  const Row rows[] = {
      {"9 -> 10 fills the window", 9, 10, 5, 5, PRES_RELIABLE_QUEUE_EVENT_FULL, 0},
      {"10 -> 11 is past full", 10, 11, 5, 5, PRES_RELIABLE_QUEUE_EVENT_NONE, 0},
      {"1 -> 0 empties", 1, 0, 5, 5, PRES_RELIABLE_QUEUE_EVENT_EMPTY, 0},
      {"0 -> 0 stays empty", 0, 0, 5, 5, PRES_RELIABLE_QUEUE_EVENT_NONE, 0},
      {"7 -> 8 reaches the high watermark", 5, 5, 7, 8, PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK, 2},
      {"8 -> 9 is past it", 5, 5, 8, 9, PRES_RELIABLE_QUEUE_EVENT_NONE, 0},
      {"3 -> 2 reaches the low watermark", 5, 5, 3, 2, PRES_RELIABLE_QUEUE_EVENT_LOW_WATERMARK, 1},
      {"2 -> 1 is past it", 5, 5, 2, 1, PRES_RELIABLE_QUEUE_EVENT_NONE, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    PRESPsWriterStatuses_initialize(&rw_->statuses);
    rw_->_watermarkState = 0;
    generator_->posts.clear();
    PRESPsService_checkReliableQueueStatus(service_, rw_, row.oldCount, row.newCount, row.oldMax, row.newMax, worker_);
    const PRESPublicationReliableQueueStatus &s = rw_->statuses.publicationReliableQueue;
    for (int32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(k == row.kind ? 1 : 0, s.events[k].totalCount) << "kind " << k;
      EXPECT_EQ(k == row.kind ? 1 : 0, s.events[k].totalCountChange) << "kind " << k;
    }
    EXPECT_EQ(row.kind, s.currentEventKind);
    EXPECT_EQ(row.newCount, s.unacknowledgedSampleCount);
    EXPECT_EQ(row.newCount, rw_->_unacknowledgedSampleCount);
    EXPECT_EQ(row.watermarkState, rw_->_watermarkState);
    const auto posts = queueStatusPosts();
    ASSERT_EQ(row.kind == PRES_RELIABLE_QUEUE_EVENT_NONE ? 0u : 1u, posts.size());
    if (!posts.empty()) {
      // Coalesced over the whole weak reference of the writer, which leads the storage.
      EXPECT_EQ(static_cast<int32_t>(sizeof(REDAWeakReference)), posts[0].length);
      const auto storage = PRESPsServiceEvent_fromStorage<PRESPsServiceReliableQueueEventStorage>(&posts[0].storage);
      EXPECT_EQ(0, std::memcmp(&storage.writerWR, &rw_->endpoint.selfReference, sizeof storage.writerWR));
      EXPECT_EQ(row.watermarkState, storage.argument);
    }
  }
}

TEST_F(WriterQueueStatusTest, FullAndHighWatermarkInOneChangeCountBothAndPostOnce) {
  rw_->_isReliable = 1;
  rw_->_currentSendWindowSize = 8;
  rw_->_reliableWriter.highWatermark = 8;
  rw_->_reliableWriter.lowWatermark = 2;
  PRESPsService_checkReliableQueueStatus(service_, rw_, 7, 8, 7, 8, worker_);
  const PRESPublicationReliableQueueStatus &s = rw_->statuses.publicationReliableQueue;
  EXPECT_EQ(1, s.events[PRES_RELIABLE_QUEUE_EVENT_FULL].totalCount);
  EXPECT_EQ(1, s.events[PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK].totalCount);
  EXPECT_EQ(PRES_RELIABLE_QUEUE_EVENT_FULL, s.currentEventKind);
  EXPECT_EQ(8, s.unacknowledgedSampleCountPeak);
  EXPECT_EQ(1u, queueStatusPosts().size());
}

// Inside an exclusive area the status event waits until the worker has left it (and every other
// area it holds), so that the event thread it wakes finds the writer's records free; the events
// are counted at once all the same.
TEST_F(WriterQueueStatusTest, TheStatusEventIsPostedOnceTheWorkerHoldsNoArea) {
  rw_->_isReliable = 1;
  rw_->_currentSendWindowSize = 10;
  REDAExclusiveArea *ea = REDAWorkerFactory_createExclusiveArea(worker_->_manager, 90);
  ASSERT_NE(nullptr, ea);
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(worker_, nullptr, ea));
  PRESPsService_checkReliableQueueStatus(service_, rw_, 9, 10, 0, 0, worker_);
  EXPECT_EQ(1, rw_->statuses.publicationReliableQueue.events[PRES_RELIABLE_QUEUE_EVENT_FULL].totalCount);
  EXPECT_TRUE(queueStatusPosts().empty()) << "posted inside the area";
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(worker_, nullptr, ea));
  EXPECT_EQ(1u, queueStatusPosts().size());
  REDAWorkerFactory_destroyExclusiveArea(worker_->_manager, ea);
}

TEST_F(WriterQueueStatusTest, ABestEffortWriterIsRefusedAndNothingChanges) {
  rw_->_isReliable = 0;
  rw_->_currentSendWindowSize = 10;
  PRESPsWriterStatuses_initialize(&rw_->statuses);
  const PRESPublicationReliableQueueStatus before = rw_->statuses.publicationReliableQueue;
  PRESPsService_checkReliableQueueStatus(service_, rw_, 9, 10, 0, 0, worker_);
  EXPECT_EQ(0, std::memcmp(&before, &rw_->statuses.publicationReliableQueue, sizeof before));
  EXPECT_TRUE(generator_->posts.empty());
  EXPECT_NE(std::string::npos, log_.text().find("!rwWriter->_isReliable"));
}

TEST_F(WriterQueueStatusTest, AFailedPostIsLogged) {
  rw_->_isReliable = 1;
  rw_->_currentSendWindowSize = 10;
  generator_->answer = 0;
  PRESPsService_checkReliableQueueStatus(service_, rw_, 9, 10, 0, 0, worker_);
  EXPECT_EQ(1, rw_->statuses.publicationReliableQueue.events[PRES_RELIABLE_QUEUE_EVENT_FULL].totalCount);
  EXPECT_NE(std::string::npos, log_.text().find("!add event"));
}

// Waiters over the real driver: mode 0 fires when the history count reaches 0, mode 2 when the
// largest session count does, a waiter for one sample asks the history.
struct WaiterRecord {
  PRESPsServiceWriterAckWaiter waiter{};
  int fired = 0;
  PRESPsService *seen = nullptr;
  static void trigger(PRESPsServiceWriterAckWaiter *w, void *, void *data, void *, REDAWorker *) {
    auto *me = static_cast<WaiterRecord *>(data);
    ++me->fired;
    me->seen = w->service;
  }
  explicit WaiterRecord(int32_t mode) {
    waiter.mode = mode;
    waiter.identity.sn = {-1, 0xFFFFFFFFu};
    waiter.triggerFunction = &trigger;
    waiter.data = this;
  }
};

TEST_F(WriterQueueStatusTest, WaitersFireWhenTheirCountReachesZero) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  WaiterRecord fully(0), perSession(2);
  REDAInlineList_addNodeToBackEA(&rw_->_ackWaiterList, &fully.waiter.node);
  REDAInlineList_addNodeToBackEA(&rw_->_ackWaiterList, &perSession.waiter.node);
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsService_waitForAcknowledgementsTrigger(rw_, service_, 3, 0, worker_));
  EXPECT_EQ(0, fully.fired);
  EXPECT_EQ(1, perSession.fired);
  EXPECT_EQ(service_, perSession.seen);
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsService_waitForAcknowledgementsTrigger(rw_, service_, 0, 0, worker_));
  EXPECT_EQ(1, fully.fired);
  EXPECT_EQ(2, perSession.fired);
  // The trigger leaves them in the list: the waiting side removes them.
  EXPECT_EQ(2, rw_->_ackWaiterList._size);
  REDAInlineList_removeNodeEA(&rw_->_ackWaiterList, &fully.waiter.node);
  REDAInlineList_removeNodeEA(&rw_->_ackWaiterList, &perSession.waiter.node);
}

}  // namespace
}  // namespace korvane::test
