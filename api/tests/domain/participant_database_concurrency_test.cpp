// The cleanup thread held past the shutdown time-out: prefinalize reports the time-out, and
// finalize still waits for the thread's end before it frees what the thread uses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "api/tests/api_log_capture.h"
#include "presentation/participant/participant_core.h"
#include "api/tests/domain/participant_database_fixture.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::ParticipantDatabaseTest;
using korvane::test::RecordingThreadListener;
using korvane::test::threadsNamed;

// Another worker holds the database area: the cleanup thread cannot finish its last cleanup nor
// report its end until the holder lets go.
class AreaHolder {
 public:
  AreaHolder(REDAWorkerFactory *factory, REDAExclusiveArea *area) : area_(area) {
    worker_ = REDAWorkerFactory_createWorker(factory, "holder");
    thread_ = std::thread([this] {
      ASSERT_TRUE(REDAWorker_enterExclusiveArea(worker_, nullptr, area_));
      held_.set_value();
      release_.get_future().wait();
      EXPECT_TRUE(REDAWorker_leaveExclusiveArea(worker_, nullptr, area_));
    });
    held_.get_future().wait();
  }
  void release() {
    if (thread_.joinable()) {
      release_.set_value();
      thread_.join();
    }
  }
  ~AreaHolder() { release(); }

 private:
  REDAExclusiveArea *area_;
  REDAWorker *worker_ = nullptr;
  std::promise<void> held_;
  std::promise<void> release_;
  std::thread thread_;
};

// The presentation participant the cleanup thread cleans each cycle: enabled, without services;
// its table area is the one the cleanup enters.
struct CleanedParticipant {
  std::unique_ptr<PRESParticipant> participant = std::make_unique<PRESParticipant>();
  CleanedParticipant(REDAWorkerFactory *factory) {
    participant->tableEa = REDAWorkerFactory_createExclusiveArea(factory, PRES_AREA_LEVEL_PARTICIPANT_TABLE);
    REDAInlineList_init(&participant->serviceList);
    participant->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  }
};

// The cleanup thread held past a timed-out prefinalize: its next cycle waits for the attached
// participant's table area, which another worker holds, outside the database's own.
class HeldCleanupTest : public ParticipantDatabaseTest {
 protected:
  void holdPastPrefinalize(int32_t shutdownTimeoutNs) {
    qos_.shutdown_timeout = DDS_Duration_t{0, static_cast<DDS_UnsignedLong>(shutdownTimeoutNs)};
    qos_.cleanup_period = DDS_Duration_t{0, 10000000};  // 10 ms
    cleaned_ = std::make_unique<CleanedParticipant>(factory_);
    ASSERT_NE(cleaned_->participant->tableEa, nullptr);
    ASSERT_EQ(initialize(0, 2, true, &recorder_.listener), DDS_RETCODE_OK);
    holder_ = std::make_unique<AreaHolder>(factory_, cleaned_->participant->tableEa);
    DDS_DomainParticipantDatabase_attach_presentationI(&db_, cleaned_->participant.get());
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantDatabase_prefinalize(&db_, worker_), DDS_RETCODE_TIMEOUT);
    EXPECT_TRUE(log.contains("!database shutdown timeout")) << log.text();
  }
  // Runs call on another thread: true when it had not returned 200 ms later, while the thread was
  // held; the holder then lets go and the call is awaited.
  bool blocksUntilReleased(const std::function<void()> &call) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      call();
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const bool blocked = !done.load();
    holder_->release();
    t.join();
    return blocked;
  }
  void TearDown() override {
    holder_.reset();
    // The area is destroyed once the database (and so its thread) is gone.
    EXPECT_EQ(DDS_DomainParticipantDatabase_finalize(&db_, worker_), DDS_RETCODE_OK);
    if (cleaned_ != nullptr) REDAWorkerFactory_destroyExclusiveArea(factory_, cleaned_->participant->tableEa);
    ParticipantDatabaseTest::TearDown();
  }

  RecordingThreadListener recorder_;
  std::unique_ptr<CleanedParticipant> cleaned_;
  std::unique_ptr<AreaHolder> holder_;
};

TEST_F(HeldCleanupTest, HeldThreadTimesOutPrefinalizeAndFinalizeJoinsIt) {
  ASSERT_NO_FATAL_FAILURE(holdPastPrefinalize(50000000));  // 50 ms
  EXPECT_EQ(recorder_.stopped.load(), 0);
  EXPECT_EQ(threadsNamed("rDtb000p2"), 1);
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  // While the thread is held, finalize waits and frees nothing the thread uses.
  EXPECT_TRUE(blocksUntilReleased([&] { rc = DDS_DomainParticipantDatabase_finalize(&db_, worker_); }));
  EXPECT_EQ(rc, DDS_RETCODE_OK);
  // The thread reported its end through the listener before finalize returned, and is gone.
  EXPECT_EQ(recorder_.stopped.load(), 1);
  EXPECT_EQ(threadsNamed("rDtb000p2"), 0);
  EXPECT_EQ(db_.activeDatabase, nullptr);
  EXPECT_EQ(db_.listener, nullptr);
}

// The join after a timed-out prefinalize waits for the held thread's end and keeps the database:
// what the thread finalized on its way out can still be deleted against it before finalize.
TEST_F(HeldCleanupTest, JoinAfterATimedOutPrefinalizeWaitsForTheThreadAndKeepsTheDatabase) {
  ASSERT_NO_FATAL_FAILURE(holdPastPrefinalize(1000000));  // 1 ms
  DDS_Boolean ended = DDS_BOOLEAN_FALSE;
  EXPECT_TRUE(blocksUntilReleased([&] { ended = DDS_DomainParticipantDatabase_join_threadI(&db_, worker_); }))
      << "the join returned while the thread was held";
  EXPECT_TRUE(ended);
  EXPECT_EQ(recorder_.stopped.load(), 1);
  // The database is still there for what must be deleted against it; its thread has stopped.
  ASSERT_NE(db_.activeDatabase, nullptr);
  EXPECT_EQ(db_.activeDatabase->state.load(), QEX_EVENT_THREAD_STATE_STOPPED);
  EXPECT_NE(db_.activeDatabase->database, nullptr);
  EXPECT_EQ(DDS_DomainParticipantDatabase_finalize(&db_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(db_.activeDatabase, nullptr);
  // The stopped thread is joined by the deletion.
  EXPECT_EQ(threadsNamed("rDtb000p2"), 0);
}

}  // namespace
