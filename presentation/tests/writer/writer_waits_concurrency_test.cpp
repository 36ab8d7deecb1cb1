// Waits for acknowledgements over the real history driver: a thread waiting for a reliable
// writer's samples returns OK when another thread's acknowledgement state change fires its node,
// and TIMEOUT (0x020D100A) when none does; a sample wait without application acknowledgements is
// an error, never a success; the forced wake-up reaches only the nodes its identity matches.
#include "presentation/writer/writer_waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "containers/buffer_pool.h"
#include "containers/worker.h"
#include "platform/semaphore.h"
#include "presentation/pres_log.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/status/endpoint_status_access.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/values/property.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_queue_status.h"

namespace korvane::test {
namespace {

class WriterWaitsTest : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(enableWriter());
    ASSERT_NO_FATAL_FAILURE(giveWaitPool(rw_));
    other_ = REDAWorkerFactory_createWorker(factory_, "acknowledgements");
    ASSERT_NE(nullptr, other_);
  }
  void TearDown() override {
    if (other_ != nullptr) REDAWorkerFactory_destroyWorker(factory_, other_);
    WriterFixture::TearDown();
  }
  // What enabling gives a writer: its pool of wait nodes.
  static void giveWaitPool(PRESPsServiceWriterRW *rw) {
    REDAFastBufferPoolProperty growth = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    rw->_waitForAcknowledgementPool = REDAFastBufferPool_newWithNotification(
        sizeof(PRESPsWriterWaitNode), alignof(PRESPsWriterWaitNode),
        [](void *buffer, void *) { return PRESPsService_writerWaitForAcknowledgementBufferInitialize(buffer); }, nullptr,
        nullptr, nullptr, &growth);
    ASSERT_NE(nullptr, rw->_waitForAcknowledgementPool);
  }
  PRESPsWriter *writer() { return reinterpret_cast<PRESPsWriter *>(writer_); }
  // What the acknowledgement callbacks do once every sample is acknowledged: the trigger with
  // both counts 0, under the writer's record, on the calling thread's worker.
  void acknowledgeAll(REDAWorker *worker) { acknowledgeAll(writer(), worker); }
  void acknowledgeAll(PRESPsWriter *w, REDAWorker *worker) {
    PRESPsServiceEndpointRecord<PRESPsWriter> record(w, PRESPsServiceEndpointStateRule::Enabled, "test", worker);
    ASSERT_NE(nullptr, record.rw());
    PRESPsService_waitForAcknowledgementsTrigger(record.rw(), service_, 0, 0, worker);
  }
  int32_t waiterCount() { return rw_->_ackWaiterList._size; }
  // The waiter count of a writer, read under its record on the worker.
  int32_t waitersOf(PRESPsWriter *w, REDAWorker *worker) {
    PRESPsServiceEndpointRecord<PRESPsWriter> record(w, PRESPsServiceEndpointStateRule::Enabled, "test", worker);
    return record.rw() != nullptr ? record.rw()->_ackWaiterList._size : -1;
  }
  // Waits up to 20 s for the other worker's wait to end; past that the test fails and the waiting
  // thread is released through its semaphore.
  void awaitWaiter(std::future<int32_t> &result, const char *failure) {
    if (result.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
    ADD_FAILURE() << failure;
    auto *sem = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(other_, service_->tables.semaphorePerWorker));
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) QEXOsapiSemaphore_give(sem);
  }
  PRESPsWriterGroup *publisher() { return reinterpret_cast<PRESPsWriterGroup *>(publisher_); }
  PRESPsServiceWriterGroupRW *publisherRecord() {
    return reinterpret_cast<PRESPsServiceWriterGroupRW *>(reinterpret_cast<char *>(publisher_) -
                                                          offsetof(PRESPsServiceWriterGroupRW, group));
  }
  REDAWorker *other_ = nullptr;
};

TEST_F(WriterWaitsTest, AWaitEndsOkOnAnAcknowledgementFromAnotherThreadAndTimesOutWithout) {
  ASSERT_EQ(1, write(1));
  finishAll();
  const QEXNtpTime shortWait{0, 0x19999999u};  // 100 ms
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, PRESPsWriter_waitForAcknowledgements(writer(), &shortWait, worker_));
  EXPECT_EQ(0, waiterCount()) << "the node leaves with its wait";

  std::atomic<bool> stop{false};
  std::thread acker([&] {
    // Until the waiter's node is there, then once more: the state change fires it.
    while (!stop.load()) {
      bool registered;
      {
        PRESPsServiceEndpointRecord<PRESPsWriter> record(writer(), PRESPsServiceEndpointStateRule::Enabled, "test",
                                                         other_);
        registered = record.rw() != nullptr && record.rw()->_ackWaiterList._size > 0;
      }
      if (registered) {
        acknowledgeAll(other_);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const QEXNtpTime longWait{20, 0};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsWriter_waitForAcknowledgements(writer(), &longWait, worker_)) << log_.text();
  stop.store(true);
  acker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(0, waiterCount());
}

// The acknowledgement comes just after the time-out: the acknowledging thread holds the writer's
// record across the waiter's time-out and fires the node before the waiter can reopen the record
// to remove it. The wait still reports TIMEOUT, and the late give is consumed: the thread's
// semaphore is balanced, so its next wait is not ended early.
TEST_F(WriterWaitsTest, AGiveRacingTheTimeOutLeavesTheNextWaitUnaffected) {
  ASSERT_EQ(1, write(1));
  finishAll();
  auto *sem = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(worker_, service_->tables.semaphorePerWorker));
  ASSERT_NE(nullptr, sem);
  const QEXNtpTime zero{0, 0};
  const QEXNtpTime wait{0, 0x0CCCCCCCu};  // 50 ms
  std::atomic<bool> holding{false};
  std::thread acker([&] {
    // Until the waiter's node is there; then hold the record past the time-out and fire it.
    for (;;) {
      PRESPsServiceEndpointRecord<PRESPsWriter> record(writer(), PRESPsServiceEndpointStateRule::Enabled, "test",
                                                       other_);
      if (record.rw() == nullptr) return;
      if (record.rw()->_ackWaiterList._size > 0) {
        holding.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        PRESPsService_waitForAcknowledgementsTrigger(record.rw(), service_, 0, 0, other_);
        return;
      }
      std::this_thread::yield();
    }
  });
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, PRESPsWriter_waitForAcknowledgements(writer(), &wait, worker_));
  acker.join();
  EXPECT_TRUE(holding.load());
  EXPECT_EQ(0, waiterCount());
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(sem, &zero)) << "a stale give is left";
  // With nothing acknowledging, the next wait times out rather than ending at once.
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, PRESPsWriter_waitForAcknowledgements(writer(), &wait, worker_));
}

TEST_F(WriterWaitsTest, NothingToWaitForOrABestEffortWriterReturnsOkAtOnce) {
  const QEXNtpTime infinite{0x7FFFFFFF, 0};
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsWriter_waitForAcknowledgements(writer(), &infinite, worker_)) << "empty history";
  ASSERT_EQ(1, write(1));
  finishAll();
  rw_->_isReliable = 0;
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsWriter_waitForAcknowledgements(writer(), &infinite, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsWriter_waitForAsynchronousPublishing(writer(), &infinite, worker_))
      << "not publishing asynchronously";
  EXPECT_EQ(0, waiterCount());
}

// Without application acknowledgements nothing can ever say the sample is acknowledged: the wait
// reports an error after "not supported" rather than claiming success.
TEST_F(WriterWaitsTest, ASampleWaitWithoutApplicationAcknowledgementIsAnError) {
  ASSERT_EQ(1, write(1));
  finishAll();
  PRESOriginalWriterInfo identity{};
  identity.writerGuid = writer_->parent.guid;
  identity.sn = {0, 1};
  const QEXNtpTime infinite{0x7FFFFFFF, 0};
  log_.clear();
  EXPECT_EQ(PRES_RETCODE_ERROR, PRESPsWriter_waitForSampleAcknowledgement(writer(), &identity, &infinite, worker_));
  EXPECT_NE(std::string::npos, log_.text().find("property not supported")) << log_.text();
  EXPECT_EQ(0, waiterCount());
}

// Two nodes on the writer, one for all samples and one for a sample: the forced wake-up without
// identity fires the first only, with the sample's identity the second only, with another
// identity neither.
TEST_F(WriterWaitsTest, AForcedWakeUpFiresOnlyTheNodesItsIdentityMatches) {
  ASSERT_EQ(1, write(1));
  finishAll();
  struct Seen {
    static void onUnblock(PRESPsServiceWriterAckWaiter *w, void *, void *storage, void *, REDAWorker *) {
      ++*reinterpret_cast<int *>(static_cast<PRESPsWriterWaitForStorage *>(storage)->groupWR._manager);
      (void)w;
    }
  };
  int firedAll = 0, firedSample = 0;
  PRESPsWriterWaitForStorage all{}, one{};
  all.groupWR._manager = reinterpret_cast<REDAWeakReferenceManager *>(&firedAll);
  one.groupWR._manager = reinterpret_cast<REDAWeakReferenceManager *>(&firedSample);
  all.sem = reinterpret_cast<QEXOsapiSemaphore *>(0x10);
  one.sem = reinterpret_cast<QEXOsapiSemaphore *>(0x20);
  const PRESPsWriterWaitForListener listener{&Seen::onUnblock, nullptr};
  int32_t pending = 0;
  ASSERT_EQ(PRES_RETCODE_OK,
            PRESPsWriter_registerWaitForAckCallback(rw_, service_, &listener, &all, nullptr, &pending));
  EXPECT_EQ(1, pending);
  ASSERT_EQ(PRES_RETCODE_OK,
            PRESPsWriter_registerWaitForAckCallback(rw_, service_, &listener, &one, nullptr, &pending));
  PRESOriginalWriterInfo identity{};
  identity.writerGuid = writer_->parent.guid;
  identity.sn = {0, 1};
  auto *second = reinterpret_cast<PRESPsWriterWaitNode *>(REDAInlineList_getLast(&rw_->_ackWaiterList));
  second->waiter.identity = identity;  // as a sample wait registers it

  EXPECT_EQ(PRES_RETCODE_OK, PRESPsService_forceWaitForAcknowledgementsTrigger(writer(), nullptr, worker_));
  EXPECT_EQ(1, firedAll);
  EXPECT_EQ(0, firedSample);
  PRESOriginalWriterInfo another = identity;
  another.sn = {0, 2};
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsService_forceWaitForAcknowledgementsTrigger(writer(), &another, worker_));
  EXPECT_EQ(1, firedAll);
  EXPECT_EQ(0, firedSample);
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsService_forceWaitForAcknowledgementsTrigger(writer(), &identity, worker_));
  EXPECT_EQ(1, firedAll);
  EXPECT_EQ(1, firedSample);
  EXPECT_EQ(2, waiterCount()) << "the waiting threads remove their nodes";
  int32_t signaled = -1;
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsWriter_unregisterWaitForAckCallback(&signaled, rw_, &all));
  EXPECT_EQ(0, signaled) << "its callback did not count it down";
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsWriter_unregisterWaitForAckCallback(&signaled, rw_, &one));
  EXPECT_EQ(0, waiterCount());
}

// The queries beside the waits answer from the writer's history.
TEST_F(WriterWaitsTest, TheSessionCountAndAppAckQueriesAnswerFromTheHistory) {
  ASSERT_EQ(1, write(1));
  ASSERT_EQ(1, write(2));
  finishAll();
  int32_t count = -1;
  EXPECT_EQ(PRES_RETCODE_OK, PRESWriter_getSessionSampleCount(writer(), &count, 0, worker_)) << log_.text();
  EXPECT_EQ(2, count);
  PRESOriginalWriterInfo identity{};
  identity.writerGuid = writer_->parent.guid;
  identity.sn = {0, 1};
  // The history's own answer, passed on: a failure of the history is ERROR after "!isSampleAppAck".
  int32_t direct = -1, failReason = 0;
  const bool answered = PRESWriterHistoryDriver_isSampleAppAck(rw_->_whDriver, &failReason, &direct, &identity) != 0;
  int32_t acknowledged = -1;
  log_.clear();
  EXPECT_EQ(answered ? PRES_RETCODE_OK : PRES_RETCODE_ERROR,
            PRESWriter_isSampleAppAck(writer(), &acknowledged, &identity, worker_));
  if (answered) {
    EXPECT_EQ(direct, acknowledged);
  } else {
    EXPECT_NE(std::string::npos, log_.text().find("!isSampleAppAck")) << log_.text();
  }
}

// Deleting the writer wakes a thread waiting for it without a time limit: the deletion fires the
// wait nodes before they go with the record, and the woken thread, finding the writer gone, gives
// up with "already destroyed" without touching the record or the history.
TEST_F(WriterWaitsTest, DeletingTheWriterWakesAnInfiniteWaitWithAlreadyDestroyed) {
  ASSERT_EQ(1, write(1));
  finishAll();
  PRESPsWriter *w = writer();
  const QEXNtpTime infinite{0x7FFFFFFF, 0xFFFFFFFFu};
  auto result = std::async(std::launch::async,
                           [&] { return PRESPsWriter_waitForAcknowledgements(w, &infinite, other_); });
  bool registered = false;
  for (int i = 0; i < 1000 && !registered; ++i) {
    {
      // The record's area is held only for the look, never across the sleep: the waiting thread
      // needs it to register.
      PRESPsServiceEndpointRecord<PRESPsWriter> record(w, PRESPsServiceEndpointStateRule::Enabled, "test", worker_);
      registered = record.rw() != nullptr && record.rw()->_ackWaiterList._size > 0;
    }
    if (!registered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(registered);
  int failReason = 0;
  PRESLocalEndpoint *endpoint = writer_;
  rw_ = nullptr;  // the fixture leaves the deleted writer alone
  writer_ = nullptr;
  ASSERT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, publisher_, endpoint, worker_)) << log_.text();
  awaitWaiter(result, "the wait was not woken by the deletion");
  EXPECT_EQ(PRES_RETCODE_ERROR, result.get());
  EXPECT_NE(std::string::npos, log_.text().find("PRESPsWriter_waitFor:pres psWriter already destroyed")) << log_.text();
}


// With application acknowledgements a sample wait registers a node for that sample: it times out
// while nothing says the sample is acknowledged, and ends OK when another thread's wake-up names
// the sample.
TEST_F(WriterWaitsTest, ASampleWaitWithApplicationAcknowledgementWaitsForThatSample) {
  // A writer whose history keeps application acknowledgements.
  driverProperty_.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  PRESPsServiceWriterRW *rw = addEnabledWriter();
  ASSERT_NE(nullptr, rw);
  ASSERT_NO_FATAL_FAILURE(giveWaitPool(rw));
  ASSERT_EQ(1, writeTo(rw, 1));
  char name[] = "dds.data_writer.ack_mode_in_wait_for_acknowledgments";
  char value[] = "APP_ACK";
  PRESProperty entry{name, value, 0};
  const PRESPropertyQosPolicy kept = rw->_propertyList;
  rw->_propertyList = PRESPropertyQosPolicy{1, 1, &entry, 0, 0, nullptr};
  PRESPsWriter *w = rw->_endpoint;
  PRESOriginalWriterInfo identity{};
  identity.writerGuid = w->_parent.parent.guid;
  identity.sn = {0, 1};
  const QEXNtpTime shortWait{0, 0x19999999u};  // 100 ms
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, PRESPsWriter_waitForSampleAcknowledgement(w, &identity, &shortWait, worker_))
      << log_.text();
  std::thread waker([&] {
    for (int i = 0; i < 2000 && waitersOf(w, other_) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(PRES_RETCODE_OK, PRESPsService_forceWaitForAcknowledgementsTrigger(w, &identity, other_));
  });
  const QEXNtpTime longWait{20, 0};
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsWriter_waitForSampleAcknowledgement(w, &identity, &longWait, worker_))
      << log_.text();
  waker.join();
  rw->_propertyList = kept;
  EXPECT_EQ(0, waitersOf(w, worker_));
}

// With "dds.data_writer.timout_delay_in_wait_for_acknowledgments" at 1, a wait that times out
// sleeps a further second before it reports TIMEOUT.
TEST_F(WriterWaitsTest, ATimedOutWaitSleepsTheConfiguredDelayBeforeReturning) {
  ASSERT_EQ(1, write(1));
  finishAll();
  char name[] = "dds.data_writer.timout_delay_in_wait_for_acknowledgments";
  char value[] = "1";
  PRESProperty entry{name, value, 0};
  const PRESPropertyQosPolicy kept = rw_->_propertyList;
  rw_->_propertyList = PRESPropertyQosPolicy{1, 1, &entry, 0, 0, nullptr};
  const QEXNtpTime wait{0, 0x0CCCCCCCu};  // 50 ms
  const auto start = std::chrono::steady_clock::now();
  const int32_t result = PRESPsWriter_waitForAcknowledgements(writer(), &wait, worker_);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  rw_->_propertyList = kept;
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, result) << log_.text();
  EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
  EXPECT_EQ(0, waiterCount());
}

// A publisher over three reliable writers, the third with nothing to acknowledge: its wait leaves a
// node on the first two only and ends OK once both are acknowledged, not after the first alone.
// A publisher with nothing pending anywhere returns OK at once.
TEST_F(WriterWaitsTest, APublisherWaitOverThreeWritersEndsWhenTheTwoPendingOnesAreAcknowledged) {
  PRESPsServiceWriterRW *second = addEnabledWriter();
  PRESPsServiceWriterRW *third = addEnabledWriter();
  ASSERT_TRUE(second != nullptr && third != nullptr);
  ASSERT_NO_FATAL_FAILURE(giveWaitPool(second));
  ASSERT_NO_FATAL_FAILURE(giveWaitPool(third));
  publisher_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  const QEXNtpTime infinite{0x7FFFFFFF, 0xFFFFFFFFu};
  log_.clear();
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsWriterGroup_waitForAcknowledgements(publisher(), &infinite, worker_))
      << "nothing pending: " << log_.text();
  EXPECT_FALSE(log_.contains("precondition")) << "the publisher's record is closed once: " << log_.text();

  ASSERT_EQ(1, write(1));
  finishAll();
  ASSERT_EQ(1, writeTo(second, 2));
  PRESPsWriter *writers[3] = {writer(), second->_endpoint, third->_endpoint};
  auto result = std::async(std::launch::async,
                           [&] { return PRESPsWriterGroup_waitForAcknowledgements(publisher(), &infinite, other_); });
  bool registered = false;
  for (int i = 0; i < 2000 && !registered; ++i) {
    registered = waitersOf(writers[0], worker_) == 1 && waitersOf(writers[1], worker_) == 1;
    if (!registered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(registered) << log_.text();
  EXPECT_EQ(0, waitersOf(writers[2], worker_)) << "nothing to wait for on the third writer";
  acknowledgeAll(writers[0], worker_);
  EXPECT_EQ(std::future_status::timeout, result.wait_for(std::chrono::milliseconds(200)))
      << "one writer of two acknowledged";
  acknowledgeAll(writers[1], worker_);
  awaitWaiter(result, "the publisher wait was not woken");
  EXPECT_EQ(PRES_RETCODE_OK, result.get()) << log_.text();
  for (PRESPsWriter *w : writers) EXPECT_EQ(0, waitersOf(w, worker_)) << "every writer's node leaves with the wait";
  EXPECT_EQ(0, publisherRecord()->waitForList._size);
}

// A publisher wait that times out takes its nodes off every writer, so a later acknowledgement
// gives nothing to the thread's semaphore.
TEST_F(WriterWaitsTest, APublisherWaitThatTimesOutLeavesNoNodeBehind) {
  PRESPsServiceWriterRW *second = addEnabledWriter();
  ASSERT_NE(nullptr, second);
  ASSERT_NO_FATAL_FAILURE(giveWaitPool(second));
  publisher_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  ASSERT_EQ(1, write(1));
  finishAll();
  ASSERT_EQ(1, writeTo(second, 2));
  const QEXNtpTime wait{0, 0x19999999u};  // 100 ms
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, PRESPsWriterGroup_waitForAcknowledgements(publisher(), &wait, worker_))
      << log_.text();
  EXPECT_EQ(0, waitersOf(writer(), worker_));
  EXPECT_EQ(0, waitersOf(second->_endpoint, worker_));
  EXPECT_EQ(0, publisherRecord()->waitForList._size);
  auto *sem = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(worker_, service_->tables.semaphorePerWorker));
  const QEXNtpTime zero{0, 0};
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(sem, &zero));
}

// Deleting the only pending writer of a publisher wakes the publisher's wait: the deletion fires the
// writer's node, and with nothing left pending the wait ends.
TEST_F(WriterWaitsTest, DeletingAPublishersPendingWriterEndsThePublisherWait) {
  publisher_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  ASSERT_EQ(1, write(1));
  finishAll();
  const QEXNtpTime infinite{0x7FFFFFFF, 0xFFFFFFFFu};
  auto result = std::async(std::launch::async,
                           [&] { return PRESPsWriterGroup_waitForAcknowledgements(publisher(), &infinite, other_); });
  bool registered = false;
  for (int i = 0; i < 1000 && !registered; ++i) {
    registered = waitersOf(writer(), worker_) == 1;
    if (!registered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(registered);
  int failReason = 0;
  PRESLocalEndpoint *endpoint = writer_;
  rw_ = nullptr;
  writer_ = nullptr;
  ASSERT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, publisher_, endpoint, worker_)) << log_.text();
  awaitWaiter(result, "the publisher wait was not woken by the deletion");
  EXPECT_EQ(PRES_RETCODE_OK, result.get()) << log_.text();
  EXPECT_EQ(0, publisherRecord()->waitForList._size);
}

}  // namespace
}  // namespace korvane::test
