// The cleanup thread held past the shutdown time-out: prefinalize reports the time-out, and
// finalize still waits for the thread's end before it frees what the thread uses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST_F(ParticipantDatabaseTest, HeldThreadTimesOutPrefinalizeAndFinalizeJoinsIt) {
  qos_.shutdown_timeout = DDS_Duration_t{0, 50000000};  // 50 ms
  qos_.cleanup_period = DDS_Duration_t{0, 10000000};    // 10 ms
  RecordingThreadListener recorder;
  CleanedParticipant cleaned(factory_);
  ASSERT_NE(cleaned.participant->tableEa, nullptr);
  ASSERT_EQ(initialize(0, 2, true, &recorder.listener), DDS_RETCODE_OK);
  {
    // The next cleanup cycle waits for the participant's table area, outside the database's own.
    AreaHolder holder(factory_, cleaned.participant->tableEa);
    DDS_DomainParticipantDatabase_attach_presentationI(&db_, cleaned.participant.get());
    {
      ApiLogCapture log;
      EXPECT_EQ(DDS_DomainParticipantDatabase_prefinalize(&db_, worker_), DDS_RETCODE_TIMEOUT);
      EXPECT_TRUE(log.contains("!database shutdown timeout")) << log.text();
    }
    EXPECT_EQ(recorder.stopped.load(), 0);
    EXPECT_EQ(threadsNamed("rDtb000p2"), 1);

    std::atomic<bool> finalized{false};
    DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
    std::thread deleting([&] {
      rc = DDS_DomainParticipantDatabase_finalize(&db_, worker_);
      finalized = true;
    });
    // While the thread is held, finalize waits and frees nothing the thread uses.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(finalized.load());
    holder.release();
    deleting.join();
    EXPECT_EQ(rc, DDS_RETCODE_OK);
  }
  // The thread reported its end through the listener before finalize returned, and is gone.
  EXPECT_EQ(recorder.stopped.load(), 1);
  EXPECT_EQ(threadsNamed("rDtb000p2"), 0);
  EXPECT_EQ(db_.activeDatabase, nullptr);
  EXPECT_EQ(db_.listener, nullptr);
  REDAWorkerFactory_destroyExclusiveArea(factory_, cleaned.participant->tableEa);
}


// The join after a timed-out prefinalize waits for the held thread's end and keeps the database:
// what the thread finalized on its way out can still be deleted against it before finalize.
TEST_F(ParticipantDatabaseTest, JoinAfterATimedOutPrefinalizeWaitsForTheThreadAndKeepsTheDatabase) {
  qos_.shutdown_timeout = DDS_Duration_t{0, 1000000};  // 1 ms
  qos_.cleanup_period = DDS_Duration_t{0, 10000000};   // 10 ms
  RecordingThreadListener recorder;
  CleanedParticipant cleaned(factory_);
  ASSERT_NE(cleaned.participant->tableEa, nullptr);
  ASSERT_EQ(initialize(0, 2, true, &recorder.listener), DDS_RETCODE_OK);
  {
    AreaHolder holder(factory_, cleaned.participant->tableEa);
    DDS_DomainParticipantDatabase_attach_presentationI(&db_, cleaned.participant.get());
    {
      ApiLogCapture log;
      EXPECT_EQ(DDS_DomainParticipantDatabase_prefinalize(&db_, worker_), DDS_RETCODE_TIMEOUT);
    }
    std::atomic<bool> joined{false};
    DDS_Boolean ended = DDS_BOOLEAN_FALSE;
    std::thread joining([&] {
      ended = DDS_DomainParticipantDatabase_join_threadI(&db_, worker_);
      joined = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(joined.load()) << "the join returned while the thread was held";
    holder.release();
    joining.join();
    EXPECT_TRUE(ended);
  }
  EXPECT_EQ(recorder.stopped.load(), 1);
  EXPECT_EQ(threadsNamed("rDtb000p2"), 0);
  // The database is still there for what must be deleted against it.
  ASSERT_NE(db_.activeDatabase, nullptr);
  EXPECT_NE(db_.activeDatabase->database, nullptr);
  EXPECT_EQ(DDS_DomainParticipantDatabase_finalize(&db_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(db_.activeDatabase, nullptr);
  REDAWorkerFactory_destroyExclusiveArea(factory_, cleaned.participant->tableEa);
}

}  // namespace
