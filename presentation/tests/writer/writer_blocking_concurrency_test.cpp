// A writer blocked on a full history by one thread while another thread acts: an acknowledgement
// frees room and the blocked write goes through; deleting the writer makes a thread blocked
// without a time limit give up with "already destroyed".
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/semaphore.h"
#include "presentation/tests/writer/write_road_fixture.h"

namespace korvane::test {
namespace {

class WriterBlockingConcurrencyTest : public WriteRoadFixture {
 protected:
  void SetUp() override {
    WriteRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    blockedWorker_ = REDAWorkerFactory_createWorker(factory_, "blocked writer");
    ASSERT_NE(nullptr, blockedWorker_);
  }
  void TearDown() override {
    if (blockedWorker_ != nullptr) REDAWorkerFactory_destroyWorker(factory_, blockedWorker_);
    blockedWorker_ = nullptr;
    WriteRoadFixture::TearDown();
  }
  void fillHistory() {
    int32_t fr = 0;
    for (int32_t key = 1; key <= 2; ++key) ASSERT_EQ(1, writeKey(key, &fr)) << log_.text();
  }
  // Starts a write of key 3 on the blocked worker's thread.
  std::future<std::pair<int, int32_t>> startBlockedWrite() {
    return std::async(std::launch::async, [this] {
      int32_t fr = 0;
      const int ok = writeKey(3, &fr, nullptr, nullptr, nullptr, blockedWorker_);
      return std::make_pair(ok, fr);
    });
  }
  // Waits (up to ten seconds) until the blocked thread has registered its wake-up with the driver;
  // read under the writer's area, which the blocked thread holds until it waits.
  bool waitUntilBlocked(PRESWriterHistoryDriver *driver) {
    for (int i = 0; i < 1000; ++i) {
      bool requested = false;
      modifyRecord<PRESPsServiceWriterRW>(service_->tables.writerCursor[0], rw_->endpoint.selfReference,
                                          [&](PRESPsServiceWriterRW &, const void *, const void *) {
                                            requested = driver->unblockRequestList._size > 0;
                                          });
      if (requested) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A blocked thread the test must not leave behind: its semaphore given until it returns.
  void releaseBlocked(std::future<std::pair<int, int32_t>> &result) {
    auto *semaphore = static_cast<QEXOsapiSemaphore *>(
        REDAWorker_assertObject(blockedWorker_, service_->tables.semaphorePerWorker));
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      QEXOsapiSemaphore_give(semaphore);
    }
  }

  REDAWorker *blockedWorker_ = nullptr;
};

TEST_F(WriterBlockingConcurrencyTest, AnAcknowledgementFromAnotherThreadLetsTheBlockedWriteThrough) {
  ASSERT_NO_FATAL_FAILURE(enable());
  ASSERT_NO_FATAL_FAILURE(fillHistory());
  rw_->_maxBlockingTime = kInfiniteTime;
  auto result = startBlockedWrite();
  ASSERT_TRUE(waitUntilBlocked(rw_->_whDriver)) << log_.text();
  EXPECT_EQ(std::future_status::timeout, result.wait_for(std::chrono::milliseconds(50)));

  // Both samples acknowledged by every reader.
  const COMMENDWriterInfo info = writerStorage();
  const REDASequenceNumber firstUnacked{0, 3};
  COMMENDWriterSampleListener *listener = &service_->protocolListeners.writerSampleListener;
  EXPECT_EQ(1, listener->onFirstUnackedSnChange(listener, nullptr, &info, nullptr, 0, &firstUnacked, worker_))
      << log_.text();
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the blocked write was not woken";
    releaseBlocked(result);
  }
  const auto [ok, fr] = result.get();
  EXPECT_EQ(1, ok) << std::hex << fr << log_.text();
  const std::vector<RoadWrite> w = roadWrites();
  ASSERT_EQ(6u, w.size());
  EXPECT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 3}, w.back().sn));
  EXPECT_EQ(0, semaphoreRecordCount());
  EXPECT_EQ(0, rw_->_whDriver->unblockRequestList._size);
}

TEST_F(WriterBlockingConcurrencyTest, DeletingTheWriterWakesAThreadBlockedWithoutLimit) {
  ASSERT_NO_FATAL_FAILURE(enable());
  ASSERT_NO_FATAL_FAILURE(fillHistory());
  rw_->_maxBlockingTime = kInfiniteTime;
  auto result = startBlockedWrite();
  ASSERT_TRUE(waitUntilBlocked(rw_->_whDriver)) << log_.text();

  int failReason = 0;
  PRESLocalEndpoint *writer = writer_;
  // The fixture leaves the deleted writer alone.
  rw_ = nullptr;
  writer_ = nullptr;
  ASSERT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, publisher_, writer, worker_)) << log_.text();
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the blocked write was not woken by the deletion";
    releaseBlocked(result);
  }
  const auto [ok, fr] = result.get();
  EXPECT_EQ(0, ok);
  EXPECT_EQ(PRES_RETCODE_ERROR, fr);
  EXPECT_NE(std::string::npos, log_.text().find("PRESPsReaderWriter_blockWriter:pres psWriter already destroyed"))
      << log_.text();
  EXPECT_EQ(0, semaphoreRecordCount());
}

}  // namespace
}  // namespace korvane::test
