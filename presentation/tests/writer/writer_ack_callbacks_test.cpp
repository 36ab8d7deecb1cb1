// The writer's acknowledgement callbacks over the real driver and in-memory history: an
// acknowledgement reclaims and wakes a writer blocked on its "pres semaphore" record, a writer
// that gave up already costs a warning, the send window rescales the watermarks and reports a
// crossing once, and the keep-duration pacing keeps long and infinite durations.
#include "presentation/writer/writer_ack_callbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "containers/cursor.h"
#include "platform/semaphore.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_queue_status.h"

namespace korvane::test {
namespace {

// Runs the writer's listener callbacks and pacing helpers against the fixture's real driver, then
// compares sample counts, statuses, posted events and log text with expected values. Most tests
// enable the writer, write and finish a few samples, set the state under test directly in rw_, and
// call one callback through the service's own listener table. The callbacks receive the writer as
// a COMMENDWriterInfo built from its weak self reference, while blocked writers are represented by
// records in the semaphore table. That table is always reached in the order start cursor, lock
// table, change record, finish cursor.
class WriterAckCallbacksTest : public WriterFixture {
 protected:
  COMMENDWriterSampleListener *sampleListener() { return &service_->protocolListeners.writerSampleListener; }
  COMMENDWriterInfo storage(int32_t sessionId = 0) {
    const PRESPsServiceWriterStorage s{rw_->endpoint.selfReference, sessionId};
    return PRESPsServiceWriterStorage_toWriterInfo(&s);
  }
  // Returns a cursor already started for worker_, the same worker the tests hand to the callbacks.
  // The caller owns the finish: both helpers below end with REDACursor_finish.
  REDACursor *semaphoreCursor() {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, service_->tables.semaphoreCursor->_objectPerWorker));
    EXPECT_EQ(1, REDACursor_start(c, nullptr));
    return c;
  }
  // A "pres semaphore" record as the blocking side makes it, with its semaphore.
  REDAWeakReference addSemaphoreRecord(uint32_t id, QEXOsapiSemaphore *semaphore) {
    REDACursor *c = semaphoreCursor();
    REDAWeakReference wr{};
    // Keyed by the semaphore; a record without one takes a made-up key.
    const PRESPsServiceSemaphoreKey key{semaphore != nullptr ? semaphore
                                                             : reinterpret_cast<QEXOsapiSemaphore *>(uintptr_t{id})};
    int exists = 0;
    EXPECT_EQ(1, REDACursor_lockTable(c, nullptr));
    auto *area = static_cast<PRESPsServiceSemaphoreRW *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &exists, &wr, &key, nullptr, service_->_blockingWriteEa));
    // A function that returns a value cannot use the fatal ASSERT macros, so a null area is
    // recorded as a failure and then guarded by hand, letting the cursor still be finished.
    EXPECT_NE(nullptr, area);
    if (area != nullptr) area->semaphore = semaphore;
    // The write area is closed before the cursor, and the weak reference filled in above is what
    // the caller keeps to name the record later.
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return wr;
  }
  // Finds the record through its weak reference, not its key, so it works equally for a record
  // with a real semaphore and for one with a made-up key.
  void removeSemaphoreRecord(const REDAWeakReference &wr) {
    REDACursor *c = semaphoreCursor();
    EXPECT_EQ(1, REDACursor_lockTable(c, nullptr));
    EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    EXPECT_EQ(1, REDACursor_removeRecord(c, nullptr, nullptr));
    REDACursor_finish(c);
  }
};

TEST_F(WriterAckCallbacksTest, AnAcknowledgementReclaimsAndWakesTheBlockedWriter) {
  // A fatal failure inside a helper only leaves that helper. This wrapper makes it end the test
  // too, before rw_ is used half set up.
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  rw_->_currentSendWindowSize = -1;
  // With the high mark at 100, the three samples written here stay far below it, so the test is
  // about reclaiming and waking only.
  rw_->_reliableWriter.highWatermark = 100;
  rw_->_reliableWriter.lowWatermark = 1;
  for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  ASSERT_EQ(std::make_pair(3, 3), counts());

  // The blocked side: its semaphore record, its unblock request with the driver, a thread waiting.
  QEXOsapiSemaphore *semaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  ASSERT_NE(nullptr, semaphore);
  const REDAWeakReference wr = addSemaphoreRecord(1, semaphore);
  // The driver gets the listener and the weak reference, not the semaphore itself. The semaphore
  // is found through the record when the request is served, so the record must exist by then.
  ASSERT_EQ(1, PRESWriterHistoryDriver_addUnblockRequest(rw_->_whDriver,
                                                         PRESPsService_getUnblockWriterListener(service_), &wr, worker_));
  // Starting from ERROR means that OK below can only have come from a take that succeeded.
  QEXOsapiSemaphoreStatus woken = QEX_OSAPI_SEMAPHORE_STATUS_ERROR;
  // The acknowledgement may arrive before this thread reaches the take. A binary semaphore keeps
  // an earlier give, so either order works, and the 30 s timeout turns a lost wake-up into a
  // failure instead of a hang.
  std::thread blocked([&] {
    const QEXNtpTime timeout{30, 0};
    woken = QEXOsapiSemaphore_take(semaphore, &timeout);
  });

  // The first two samples are acknowledged by every reader.
  const COMMENDWriterInfo info = storage();
  // The number is the first one still unacknowledged, so 3 acknowledges samples 1 and 2. Of the
  // three written, one stays, which gives the counts of 1 below.
  const REDASequenceNumber firstUnacked{0, 3};
  EXPECT_EQ(1, sampleListener()->onFirstUnackedSnChange(sampleListener(), nullptr, &info, nullptr, 0, &firstUnacked,
                                                        worker_))
      << log_.text();
  // Joining comes before reading woken, which the other thread writes without a lock.
  blocked.join();
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, woken);
  EXPECT_EQ(std::make_pair(1, 1), counts());
  EXPECT_EQ(1, rw_->_unacknowledgedSampleCount);
  EXPECT_EQ(1, rw_->statuses.publicationReliableQueue.unacknowledgedSampleCount);
  // The record holds the semaphore's pointer, so it goes first and the semaphore is deleted after
  // it.
  removeSemaphoreRecord(wr);
  QEXOsapiSemaphore_delete(semaphore);
}

TEST_F(WriterAckCallbacksTest, AWriterThatGaveUpAlreadyCostsAWarning) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  // The record is made and removed at once, leaving a weak reference that no longer leads
  // anywhere, as when a writer stops waiting before the unblock arrives. No semaphore is needed
  // because none is ever reached.
  const REDAWeakReference wr = addSemaphoreRecord(2, nullptr);
  removeSemaphoreRecord(wr);
  log_.clear();
  PRESService_unblockWriter(PRESPsService_getUnblockWriterListener(service_), &wr, worker_);
  EXPECT_NE(std::string::npos, log_.text().find("!goto WR pres semaphore")) << log_.text();
}

TEST_F(WriterAckCallbacksTest, ACallbackForAWriterNotEnabledDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  // The writer is fully enabled first and only its state is put back, so the refusal comes from
  // the state check and not from missing setup.
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  const COMMENDWriterInfo info = storage();
  const REDASequenceNumber firstUnacked{0, 1};
  EXPECT_EQ(0, sampleListener()->onFirstUnackedSnChange(sampleListener(), nullptr, &info, nullptr, 0, &firstUnacked,
                                                        worker_));
  EXPECT_NE(std::string::npos, log_.text().find("pres psWriter already destroyed")) << log_.text();
}

// The send window of 100 samples goes to 40: the watermarks 25 and 10 scale to 10 and 4.
TEST_F(WriterAckCallbacksTest, SendWindowChangeTable) {
  struct Row {
    const char *what;
    int32_t unacked, fromWindow, toWindow;
    int32_t posts;  // reliable-queue events
  };
  // For a change from 100 to 40 the high mark drops from 25 to 10. Twelve samples are under 25 but
  // over 10, so the change itself causes a crossing; 5 are under both marks, and 25 had already
  // reached the old one.
  const Row rows[] = {
      {"between the new and the old high watermark", 12, 100, 40, 1},
      {"below the new high watermark", 5, 100, 40, 0},
      {"at the old high watermark already", 25, 100, 40, 0},
      {"unchanged window", 12, 40, 40, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(enableWriter());
    useQueueOfHundred();
    for (int32_t k = 0; k < row.unacked; ++k) ASSERT_EQ(1, write(k)) << log_.text();
    finishAll();
    const COMMENDWriterInfo info = storage();
    int32_t perHeartbeat = -1;
    // Puts the driver in the row's starting window. The statuses and recorded posts are cleared
    // afterwards, so what is counted below comes from the callback alone.
    PRESWriterHistoryDriver_setSendWindowSize(rw_->_whDriver, &rw_->_currentSendWindowSize, row.fromWindow, 0);
    ASSERT_EQ(row.fromWindow, rw_->_currentSendWindowSize);
    PRESPsWriterStatuses_initialize(&rw_->statuses);
    generator_->posts.clear();
    EXPECT_EQ(1, sampleListener()->onSendWindowChange(sampleListener(), &info, &perHeartbeat, row.toWindow, worker_))
        << log_.text();
    EXPECT_EQ(row.toWindow, rw_->_currentSendWindowSize);
    // The queue's quarter, at most the window, and at least 16 heartbeats in the window.
    EXPECT_EQ(std::min(std::min(row.toWindow, 25), std::max(1, row.toWindow / PRES_HEARTBEATS_PER_SEND_WINDOW)),
              perHeartbeat);
    const auto posts = queueStatusPosts();
    ASSERT_EQ(static_cast<size_t>(row.posts), posts.size());
    const PRESReliableQueueEventCount &high =
        rw_->statuses.publicationReliableQueue.events[PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK];
    // The row's post count doubles as the expected event count, so a crossing must raise the
    // status once and post once, and the other rows must do neither.
    EXPECT_EQ(row.posts, high.totalCount);
    EXPECT_EQ(row.posts, high.totalCountChange);
    if (row.posts == 1) {
      EXPECT_EQ(PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK, rw_->statuses.publicationReliableQueue.currentEventKind);
      EXPECT_EQ(PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK, rw_->_lastWatermarkSwitch);
      const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceReliableQueueEventStorage>(&posts[0].storage);
      EXPECT_EQ(PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK, s.argument);
    }
    // Each row enables the writer again, so the driver of this row is deleted and its pointer
    // cleared before the next pass.
    PRESWriterHistoryDriver_delete(rw_->_whDriver);
    rw_->_whDriver = nullptr;
  }
}

TEST_F(WriterAckCallbacksTest, SamplesPerHeartbeatTable) {
  struct Row {
    const char *what;
    int32_t maxSamples, perMax, window, want;
  };
  // The result is the queue size over the heartbeats per queue, capped by the window: 100 / 2 = 50
  // is cut to 40, while 100 / 4 = 25 stands. An unlimited queue with a window of 40 divides the
  // window instead, 40 / 8 = 5. Zero heartbeats gives 0 and never reaches the division.
  const Row rows[] = {
      {"no heartbeats per queue", 100, 0, 40, 0},
      {"unlimited queue and window", -1, 8, -1, 100000000 / 8},
      {"unlimited queue, window 40", -1, 8, 40, 5},
      {"queue 100, unlimited window", 100, 4, 0, 25},
      {"quotient above the window", 100, 2, 40, 40},
      {"quotient within the window", 100, 4, 40, 25},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    rw_->_resourceLimits.maxSamples = row.maxSamples;
    rw_->_reliableWriter.heartbeatsPerMaxSamples = row.perMax;
    EXPECT_EQ(row.want, PRESPsService_getSamplesPerHeartbeat(rw_, row.window));
  }
}

// The pacing period is the keep duration over the queue size, in 64 bits: durations past 2^16 s
// and the infinite one keep their value.
TEST_F(WriterAckCallbacksTest, KeepDurationPacingTable) {
  struct Row {
    const char *what;
    int32_t maxSamples;
    QEXNtpTime keep;
    QEXNtpTime wantPeriod;
    int32_t wantThreshold;
  };
  // The fraction counts units of 2^-32 s, so 1 s over 4 is 0x40000000. The thresholds in these
  // rows equal three quarters of the queue rounded up: 10 gives 7.5, hence 8, and 2 gives 1.5,
  // hence 2. An infinite duration is not divided, yet its threshold is still set.
  const Row rows[] = {
      {"1 s over 4", 4, {1, 0}, {0, 0x40000000u}, 3},
      {"N = 10 gives threshold 8", 10, {10, 0}, {1, 0}, 8},
      {"N = 1", 1, {3, 0}, {3, 0}, 1},
      {"40,000 s over 4", 4, {40000, 0}, {10000, 0}, 3},
      {"70,000 s over 2", 2, {70000, 0}, {35000, 0}, 2},
      {"infinite", 4, {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX}, {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX}, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    rw_->_batch.enable = 0;
    rw_->_resourceLimits.maxSamples = row.maxSamples;
    PRESPsService_updateKeepDurationPacing(rw_, &row.keep);
    EXPECT_EQ(row.wantPeriod.sec, rw_->_keepDurationPacingPeriod.sec);
    EXPECT_EQ(row.wantPeriod.frac, rw_->_keepDurationPacingPeriod.frac);
    EXPECT_EQ(row.wantThreshold, rw_->_keepDurationPacingThreshold);
  }
  // Without a queue size nothing is recomputed.
  rw_->_resourceLimits.maxSamples = -1;
  // The last row left an infinite period, so a recomputation from 5 s would show up in the
  // seconds.
  const QEXNtpTime before = rw_->_keepDurationPacingPeriod;
  const QEXNtpTime keep{5, 0};
  PRESPsService_updateKeepDurationPacing(rw_, &keep);
  EXPECT_EQ(before.sec, rw_->_keepDurationPacingPeriod.sec);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// A best-effort writer publishing asynchronously: the completion of its samples makes them
// reclaimable and wakes the thread waiting for the whole queue.
TEST_F(WriterAckCallbacksTest, AsynchronousCompletionReclaimsAndWakesTheWaiter) {
  // Reliability is set in two places: in the driver's properties before the writer is enabled, and
  // in the writer's own flag afterwards. Both must say best effort for this path.
  driverProperty_.reliabilityQos.kind = PRES_BEST_EFFORT_RELIABILITY_QOS;
  driverProperty_.asynchronousPublishing = 1;
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  rw_->_isReliable = 0;
  for (int32_t k = 0; k < 2; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  // Both samples are still held after being written and finished, since their asynchronous
  // publication has not been reported complete.
  ASSERT_EQ(2, counts().first);
  struct Waiter {
    PRESPsServiceWriterAckWaiter waiter{};
    int fired = 0;
  } w;
  w.waiter.mode = 0;
  w.waiter.identity.sn = {-1, 0xFFFFFFFFu};
  w.waiter.data = &w;
  // Counts its calls instead of waking a thread, so the test can check for exactly one trigger.
  // The data pointer leads back to the enclosing Waiter.
  w.waiter.triggerFunction = [](PRESPsServiceWriterAckWaiter *, void *, void *data, void *, REDAWorker *) {
    ++static_cast<Waiter *>(data)->fired;
  };
  REDAInlineList_addNodeToBackEA(&rw_->_ackWaiterList, &w.waiter.node);
  const COMMENDWriterInfo info = storage();
  // Completion up to number 2 covers both samples, so the queue empties and the waiter's condition
  // is met.
  const REDASequenceNumber completed{0, 2};
  EXPECT_EQ(1, sampleListener()->onBeAsynchPubCompleted(sampleListener(), &info, &completed, 1, worker_))
      << log_.text();
  EXPECT_EQ(0, counts().first);
  EXPECT_EQ(1, w.fired);
  // The list links to a node inside a local variable, so it must be unlinked before the test
  // returns.
  REDAInlineList_removeNodeEA(&rw_->_ackWaiterList, &w.waiter.node);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// A queue update prunes the samples past their lifespan at the service clock's time; with an
// infinite lifespan it touches nothing.
TEST_F(WriterAckCallbacksTest, AQueueUpdatePrunesOnlyAFiniteLifespan) {
  driverProperty_.lifespanQos.duration = {5, 0};
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  const auto before = counts();
  // Sixty seconds is well past the 5 s lifespan, so the samples have expired before either update
  // runs.
  advance(60);
  const COMMENDWriterInfo info = storage();
  REDASequenceNumber firstSn{}, firstVirtualSn{};
  // The driver keeps its 5 s lifespan throughout. Only the writer's own value changes, which shows
  // that this value decides whether the callback prunes at all.
  rw_->_lifespan = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  EXPECT_EQ(1, sampleListener()->onQueueUpdate(sampleListener(), &firstSn, &firstVirtualSn, &info, worker_));
  EXPECT_EQ(before, counts());
  rw_->_lifespan = {5, 0};
  EXPECT_EQ(1, sampleListener()->onQueueUpdate(sampleListener(), &firstSn, &firstVirtualSn, &info, worker_))
      << log_.text();
  // The same expired samples that survived the first call are now pruned; the check asks for fewer
  // samples, not for an empty queue.
  EXPECT_LT(counts().first, before.first);
}

}  // namespace
}  // namespace korvane::test
