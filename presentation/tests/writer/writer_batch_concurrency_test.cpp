// The batch road with a second thread: a reliable batching writer whose history is full ends its
// coherent set once another thread's acknowledgement makes room (the end's flush waits with the
// group's record left, so that the acknowledgement can reach the writer); and a writer whose batch
// policy does not ask for thread-safe writes appends to its batch while the flush event fires on
// another thread, every sample sent once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <thread>

#include "platform/semaphore.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/service/records/group_record.h"
#include "presentation/tests/writer/batch_writer_fixture.h"
#include "presentation/writer/publisher_group.h"
#include "presentation/writer/writer_instances.h"

namespace korvane::test {
namespace {

class WriterBatchConcurrencyTest : public BatchWriterFixture {
 protected:
  void SetUp() override {
    BatchWriterFixture::SetUp();
    if (HasFatalFailure()) return;
    otherWorker_ = REDAWorkerFactory_createWorker(factory_, "second thread");
    ASSERT_NE(nullptr, otherWorker_);
  }
  void TearDown() override {
    if (otherWorker_ != nullptr) REDAWorkerFactory_destroyWorker(factory_, otherWorker_);
    otherWorker_ = nullptr;
    if (group_ != nullptr) group_->_parent._parent.state.store(PRES_ENTITY_STATE_CREATED);
    BatchWriterFixture::TearDown();
  }
  PRESPsServiceWriterGroupRW *groupRecord() {
    return reinterpret_cast<PRESPsServiceWriterGroupRW *>(reinterpret_cast<char *>(group_) -
                                                          offsetof(PRESPsServiceWriterGroupRW, group));
  }
  // Waits (up to ten seconds) until a thread waits for room in the writer's history; read under
  // the writer's area, which a thread that waits must have left.
  bool waitUntilBlocked() {
    for (int i = 0; i < 1000; ++i) {
      bool requested = false;
      modifyRecord<PRESPsServiceWriterRW>(service_->tables.writerCursor[0], rw_->endpoint.selfReference,
                                          [&](PRESPsServiceWriterRW &, const void *, const void *) {
                                            requested = rw_->_whDriver->unblockRequestList._size > 0;
                                          });
      if (requested) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A waiting thread the test must not leave behind: its semaphore given until it returns.
  template <typename T>
  void release(std::future<T> &result) {
    auto *semaphore =
        static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(otherWorker_, service_->tables.semaphorePerWorker));
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      QEXOsapiSemaphore_give(semaphore);
    }
  }

  REDAWorker *otherWorker_ = nullptr;
};

TEST_F(WriterBatchConcurrencyTest, AnEndWaitingOnAFullHistoryEndsWhenAnotherThreadAcknowledges) {
  ASSERT_NO_FATAL_FAILURE(useMonotonicClock());
  // Batches of four and a history of two entries: a set's batch and its marker fill it.
  ASSERT_NO_FATAL_FAILURE(enableBatching(4, 2, PRES_PS_SERVICE_TIME_INFINITE));
  group_->_parent._parent.state.store(PRES_ENTITY_STATE_ENABLED);
  groupRecord()->_coherentAccess = 1;
  int32_t fr = 0;
  ASSERT_EQ(1, PRESPsWriterGroup_beginCoherentChanges(group_, &fr, worker_)) << log_.text();
  ASSERT_EQ(1, batchWrite(1, 1, &fr)) << log_.text();
  ASSERT_EQ(1, PRESPsWriterGroup_endCoherentChanges(group_, &fr, worker_)) << log_.text();
  ASSERT_EQ(2u, reliableWrites().size());
  ASSERT_EQ(1, PRESPsWriterGroup_beginCoherentChanges(group_, &fr, worker_)) << log_.text();
  ASSERT_EQ(1, batchWrite(1, 2, &fr)) << log_.text();

  // A generous bound: the end must not need it.
  rw_->_maxBlockingTime = {5, 0};
  auto result = std::async(std::launch::async, [this] {
    int32_t reason = 0;
    const int ok = PRESPsWriterGroup_endCoherentChanges(group_, &reason, otherWorker_);
    return std::make_pair(ok, reason);
  });
  ASSERT_TRUE(waitUntilBlocked()) << "the end's flush waits with the writer's and the group's records left"
                                  << log_.text();
  EXPECT_EQ(std::future_status::timeout, result.wait_for(std::chrono::milliseconds(50)));
  acknowledgeUpTo(REDASequenceNumber{0, 3});
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the waiting end was not woken";
    release(result);
  }
  const auto [ok, reason] = result.get();
  EXPECT_EQ(1, ok) << std::hex << reason << log_.text();
  const std::vector<RoadWrite> w = reliableWrites();
  ASSERT_EQ(4u, w.size()) << log_.text();
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 3}, w[2].sn)) << "the batch";
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 4}, w[3].sn)) << "then the marker";
  EXPECT_EQ(0, groupRecord()->coherentChangesDepth);
  EXPECT_EQ(0, semaphoreRecordCount());
}

// Under GROUP access scope a batched sample that must wait for the open batch's flush (it cannot
// join a batch of a higher priority, and the history is full) takes its number once the flush made
// room: the numbers another writer of the publisher took while it waited come before it.
TEST_F(WriterBatchConcurrencyTest, ASampleWaitingForTheOpenBatchsFlushTakesTheGroupNumberAfterTheWait) {
  // Batches of four and a history of one batch.
  ASSERT_NO_FATAL_FAILURE(enableBatching(4, 1, PRES_PS_SERVICE_TIME_INFINITE));
  driverProperty_.batchEnabled = 0;
  driverProperty_.sampleAllocation = {4, 4, -1};
  PRESPsServiceWriterRW *other = addEnabledWriter();
  ASSERT_NE(nullptr, other);
  for (PRESPsServiceWriterRW *rw : {rw_, other}) rw->_groupAccessScope = 2;
  other->_maxBlockingTime = {0, 0};
  rw_->_maxBlockingTime = kInfiniteTime;
  // The group number a write took; 0 when it failed.
  auto write = [&](PRESPsServiceWriterRW *rw, int32_t value, int32_t priority, REDAWorker *worker) -> int64_t {
    TestTypeSample data{};
    data.key[0] = 1;
    data.value = value;
    PRESTypePluginInstanceHandle nil;
    PRESTypePluginInstanceHandle_setNil(&nil);
    PRESPsWriterWriteParams params{};
    params.handle = &nil;
    params.priority = priority;
    params.identity.sn = {-1, 0xFFFFFFFFu};
    params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
    int32_t fr = 0;
    const int ok = rw == rw_ ? PRESPsWriter_writeBatchInternal(&rw->endpoint, &fr, PRES_PS_WRITER_BATCH_KIND_WRITE, -1,
                                                               nullptr, nullptr, &data, nullptr, &params, worker)
                             : PRESPsWriter_writeInternal(&rw->endpoint, &fr, -1, nullptr, nullptr, &data, &params,
                                                          worker);
    if (!ok) return 0;
    EXPECT_EQ(0, MIGRtpsGuid_compare(&groupInfo().writerGuid, &params.identity.writerGuid));
    return REDASequenceNumber_toInt64(params.identity.sn);
  };
  // A full batch fills the history; a sample of priority 5 opens the next batch.
  for (int32_t i = 1; i <= 4; ++i) ASSERT_EQ(i, write(rw_, i, 0, worker_)) << log_.text();
  ASSERT_EQ(1u, reliableWrites().size());
  ASSERT_EQ(5, write(rw_, 5, 5, worker_)) << log_.text();

  auto result = std::async(std::launch::async, [&] { return write(rw_, 6, 0, otherWorker_); });
  ASSERT_TRUE(waitUntilBlocked()) << log_.text();
  EXPECT_EQ(6, write(other, 1, 0, worker_)) << log_.text();
  EXPECT_EQ(7, write(other, 2, 0, worker_)) << log_.text();
  acknowledgeUpTo(REDASequenceNumber{0, 2});
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the waiting write was not woken";
    release(result);
  }
  EXPECT_EQ(8, result.get()) << log_.text();
  EXPECT_EQ(8, REDASequenceNumber_toInt64(groupInfo().sn));
}

TEST_F(WriterBatchConcurrencyTest, WritesNotDeclaredThreadSafeDoNotRaceTheFlushEvent) {
  constexpr int32_t kSamples = 400;
  // Batches of eight that thread-unsafe writes may append to, and a history that keeps them all.
  driverProperty_.batchWord = 0;
  ASSERT_NO_FATAL_FAILURE(enableBatching(8, kSamples, QEXNtpTime{0, 42949673}));
  rw_->_batch.threadSafeWrite = 0;
  psWriter()->exposedDriver = rw_->_whDriver;
  // Registered instances: a write with a valid handle into an open batch is the kind such a
  // writer could append without the writer's area.
  PRESTypePluginInstanceHandle handles[5];
  for (int32_t k = 0; k < 5; ++k) {
    TestTypeSample keyHolder{};
    keyHolder.key[0] = static_cast<uint8_t>(1 + k);
    ASSERT_EQ(1, PRESPsWriter_registerInstance(psWriter(), &handles[k], &keyHolder, nullptr, worker_)) << log_.text();
  }
  int32_t fr = 0;
  ASSERT_EQ(1, batchWrite(1, 0, &fr, PRES_PS_WRITER_BATCH_KIND_WRITE, worker_, &handles[0])) << log_.text();
  std::atomic<bool> done{false};
  std::atomic<int> fired{0};
  std::atomic<bool> eventFailed{false};
  auto events = std::async(std::launch::async, [&] {
    while (!done.load()) {
      QEXNtpTime next{};
      if (fireFlushEvent(manual_.now, &next, otherWorker_) != 1) {
        eventFailed.store(true);
        return;
      }
      fired.fetch_add(1);
      std::this_thread::yield();
    }
  });
  int failed = 0;
  for (int32_t i = 1; i < kSamples; ++i) {
    // The writes and the flushes interleave: one event at least every twenty writes.
    while (fired.load() < i / 20 && !eventFailed.load()) std::this_thread::yield();
    failed += batchWrite(1 + i % 5, i, &fr, PRES_PS_WRITER_BATCH_KIND_WRITE, worker_, &handles[i % 5]) == 1 ? 0 : 1;
  }
  done.store(true);
  events.get();
  EXPECT_FALSE(eventFailed.load()) << log_.text();
  EXPECT_GE(fired.load(), kSamples / 20 - 1);
  EXPECT_EQ(0, failed) << log_.text();
  ASSERT_EQ(1, PRESPsWriter_flushBatchInternal(psWriter(), &fr, 1, worker_)) << log_.text();
  // Every sample went out once and in order: each batch starts where the one before ended.
  int64_t next = 1;
  for (const RoadWrite &w : reliableWrites()) {
    EXPECT_EQ(next, static_cast<int64_t>(w.virtualSn.low)) << "batch " << w.sn.low;
    next += w.batchSampleCount;
  }
  EXPECT_EQ(kSamples + 1, next);
}

}  // namespace
}  // namespace korvane::test
