// A writer blocked on a full history by one thread while another thread acts: an acknowledgement
// frees room and the blocked write goes through; deleting the writer makes a thread blocked
// without a time limit give up with "already destroyed"; under GROUP access scope another writer
// of the publisher writes while the first one waits, and the group's numbers stay in the order the
// samples are stored, without a gap, whether the wait ends with room or with a time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/semaphore.h"
#include "presentation/tests/fixtures/sample_exchange.h"
#include "presentation/tests/writer/write_road_fixture.h"
#include "presentation/writer/writer_instances.h"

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

// Two writers of one publisher under GROUP access scope: the fixture's writer, blocked with its
// history of two full by a write or a dispose, and a second one that writes while the first waits.
enum class BlockedSample { Write, Dispose };
class GroupScopeBlockingTest : public WriterBlockingConcurrencyTest,
                               public ::testing::WithParamInterface<BlockedSample> {
 protected:
  void SetUp() override {
    WriterBlockingConcurrencyTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(enable());
    driverProperty_.sampleAllocation = {4, 4, -1};
    other_ = addEnabledWriter();
    ASSERT_NE(nullptr, other_);
    for (PRESPsServiceWriterRW *rw : {rw_, other_}) rw->_groupAccessScope = 2;
    other_->_maxBlockingTime = {0, 0};
  }
  // Writes key through the other writer's road; the group number its sample took, or 0.
  int64_t writeOther(int32_t key) {
    TestTypeSample data{};
    data.key[0] = static_cast<uint8_t>(key);
    PlainWriteParams p;
    int32_t fr = 0;
    if (!PRESPsWriter_writeInternal(&other_->endpoint, &fr, -1, nullptr, nullptr, &data, &p.params, worker_)) {
      ADD_FAILURE() << std::hex << fr << log_.text();
      return 0;
    }
    return groupNumberOf(p.params.identity);
  }
  int64_t groupNumberOf(const PRESOriginalWriterInfo &identity) {
    EXPECT_EQ(0, MIGRtpsGuid_compare(&groupInfo().writerGuid, &identity.writerGuid)) << "the group's virtual writer";
    return REDASequenceNumber_toInt64(identity.sn);
  }
  // Starts, on the blocked worker's thread, the write of key 3 or the dispose of key 1; the group
  // number its sample took, or 0 with its fail reason.
  std::future<std::pair<int64_t, int32_t>> startBlockedSample() {
    return std::async(std::launch::async, [this] {
      int32_t fr = 0;
      PRESOriginalWriterInfo identity{};
      int ok = 0;
      if (GetParam() == BlockedSample::Write) {
        ok = writeKey(3, &fr, nullptr, nullptr, nullptr, blockedWorker_, &identity);
      } else {
        TestTypeSample key{};
        key.key[0] = 1;
        PlainWriteParams p;
        int reason = 0;
        ok = PRESPsWriter_disposeInternal(psWriter(), &reason, nullptr, nullptr, &key, &p.params, blockedWorker_);
        fr = reason;
        identity = p.params.identity;
      }
      if (!ok) return std::make_pair(int64_t{0}, fr);
      return std::make_pair(groupNumberOf(identity), fr);
    });
  }
  bool waitFor(std::future<std::pair<int64_t, int32_t>> &result) {
    if (result.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
    ADD_FAILURE() << "the blocked write did not end";
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      QEXOsapiSemaphore_give(static_cast<QEXOsapiSemaphore *>(
          REDAWorker_assertObject(blockedWorker_, service_->tables.semaphorePerWorker)));
    }
    return false;
  }

  PRESPsServiceWriterRW *other_ = nullptr;
};

// Room freed: the blocked sample takes the number after those the other writer took meanwhile.
TEST_P(GroupScopeBlockingTest, ASampleStoredAfterItsWaitTakesTheNextNumber) {
  ASSERT_NO_FATAL_FAILURE(fillHistory());
  EXPECT_EQ(2, REDASequenceNumber_toInt64(groupInfo().sn));
  rw_->_maxBlockingTime = kInfiniteTime;
  auto result = startBlockedSample();
  ASSERT_TRUE(waitUntilBlocked(rw_->_whDriver)) << log_.text();
  EXPECT_EQ(3, writeOther(1));
  EXPECT_EQ(4, writeOther(2));

  const COMMENDWriterInfo info = writerStorage();
  const REDASequenceNumber firstUnacked{0, 3};
  COMMENDWriterSampleListener *listener = &service_->protocolListeners.writerSampleListener;
  EXPECT_EQ(1, listener->onFirstUnackedSnChange(listener, nullptr, &info, nullptr, 0, &firstUnacked, worker_))
      << log_.text();
  ASSERT_TRUE(waitFor(result));
  const auto [number, fr] = result.get();
  EXPECT_EQ(5, number) << std::hex << fr << log_.text();
  EXPECT_EQ(5, REDASequenceNumber_toInt64(groupInfo().sn));
}

// A wait that ends with a time-out stores nothing and leaves no gap: the other writer's next
// sample takes the number after its last one.
TEST_P(GroupScopeBlockingTest, AWaitThatTimesOutLeavesNoGapInTheGroupsNumbers) {
  ASSERT_NO_FATAL_FAILURE(fillHistory());
  rw_->_maxBlockingTime = {100, 0};  // on the fixture's clock, which the test moves
  auto result = startBlockedSample();
  ASSERT_TRUE(waitUntilBlocked(rw_->_whDriver)) << log_.text();
  EXPECT_EQ(3, writeOther(1));
  EXPECT_EQ(4, writeOther(2));
  // Past the blocking time, and the waiting thread woken to find it spent.
  manual_.now.sec += 200;
  QEXOsapiSemaphore_give(
      static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(blockedWorker_, service_->tables.semaphorePerWorker)));
  ASSERT_TRUE(waitFor(result));
  const auto [number, fr] = result.get();
  EXPECT_EQ(0, number);
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, fr) << log_.text();
  EXPECT_EQ(4, REDASequenceNumber_toInt64(groupInfo().sn));
  EXPECT_EQ(5, writeOther(4));
}

INSTANTIATE_TEST_SUITE_P(Samples, GroupScopeBlockingTest,
                         ::testing::Values(BlockedSample::Write, BlockedSample::Dispose),
                         [](const auto &info) { return info.param == BlockedSample::Write ? "Write" : "Dispose"; });

}  // namespace
}  // namespace korvane::test
