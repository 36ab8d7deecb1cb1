// A reader's wait for the historical data of its matched writers, over a real service: threads
// that wait while the test's thread completes the owing pairs with received DATA, deletes the
// reader or waits alongside; and a failing semaphore take.
#include "presentation/reader/reader_historical_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/semaphore.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/reader/reader_timed_events.h"
#include "presentation/service/events/service_events.h"
#include "presentation/tests/fixtures/reader_fixture.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;

struct WaitOutcome {
  int result = -1;
  int failReason = 0;
};

class ReaderHistoricalData : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    reader()->_durability.kind = 1;  // transient local: the reader waits for what came before it
    waiter_ = REDAWorkerFactory_createWorker(factory_, "historical wait");
    ASSERT_NE(nullptr, waiter_);
  }

  PRESPsReader *psReader(PRESLocalEndpoint *e = nullptr) {
    return reinterpret_cast<PRESPsReader *>(e != nullptr ? e : reader_);
  }
  WaitOutcome wait(QEXNtpTime timeout, REDAWorker *worker, PRESLocalEndpoint *e = nullptr) {
    WaitOutcome out;
    out.result = PRESPsReader_waitForHistoricalData(psReader(e), &out.failReason, &timeout, worker);
    return out;
  }

  // An active pair of a new remote writer with the reader that owes everything up to the
  // writer's first announced number, lastSn, counted as matching counts it.
  REDAWeakReference owingPair(uint32_t n, int64_t lastSn) {
    FixtureRemoteWriter &w = addRemoteWriter(n);
    const REDAWeakReference match = addMatch(w, nullptr, 0, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE);
    PRESPsServiceReaderRW *r = reader();
    modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], match,
                                     [&](PRESPsServiceRrwRW &m, const void *ro, const void *) {
                                       m._firstHeartbeatSn = snOf(lastSn);
                                       PRESPsService_countOwingHistoricalData(
                                           r, static_cast<const PRESPsServiceRrwRO *>(ro), &m);
                                     });
    return match;
  }

  // The reader record's waiter and count, read inside the record's area.
  bool waiterSet() {
    bool set = false;
    modifyRecord<PRESPsServiceReaderRW>(service_->tables.readerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_LOOKUP],
                                        psReader()->selfReference,
                                        [&](PRESPsServiceReaderRW &rw, const void *, const void *) {
                                          set = rw._historicalWaitSemaphore != nullptr;
                                        });
    return set;
  }
  // Until a thread waits on the reader (at most a few seconds).
  bool untilWaiting() {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!waiterSet()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // A wait on the waiting thread's worker, in a thread of its own.
  struct BackgroundWait {
    std::thread thread;
    std::atomic<bool> done{false};
    WaitOutcome outcome;
    ~BackgroundWait() {
      if (thread.joinable()) thread.join();
    }
  };
  void startWait(BackgroundWait &b, QEXNtpTime timeout) {
    b.thread = std::thread([this, &b, timeout] {
      b.outcome = wait(timeout, waiter_);
      b.done.store(true);
    });
  }

  REDAWorker *waiter_ = nullptr;
  const QEXNtpTime kLong{10, 0};
};

TEST_F(ReaderHistoricalData, BestEffortOrVolatileReadersReturnAtOnce) {
  (void)owingPair(1, 5);
  ASSERT_EQ(1, reader()->_historicalPendingCount);
  PRESLocalEndpoint *bestEffort = makeReader(false);
  ASSERT_NE(nullptr, bestEffort);
  recordOf(bestEffort)->_durability.kind = 1;
  recordOf(bestEffort)->_historicalPendingCount = 1;
  reader()->_durability.kind = 0;
  const auto start = Clock::now();
  const WaitOutcome volatileReader = wait(kLong, worker_);
  const WaitOutcome bestEffortReader = wait(kLong, worker_, bestEffort);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(1, volatileReader.result) << log_.text();
  EXPECT_EQ(1, bestEffortReader.result) << log_.text();
  recordOf(bestEffort)->_historicalPendingCount = 0;
}

TEST_F(ReaderHistoricalData, NothingOwedReturnsAtOnceAndATimeOutGivesTimeout) {
  EXPECT_EQ(1, wait(kLong, worker_).result);
  (void)owingPair(1, 5);
  const auto start = Clock::now();
  const WaitOutcome timedOut = wait(QEXNtpTime{0, 0x20000000u}, worker_);  // 125 ms
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(120));
  EXPECT_EQ(0, timedOut.result);
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, timedOut.failReason);
  EXPECT_FALSE(waiterSet()) << "the waiter is cleared after a time-out";
}

TEST_F(ReaderHistoricalData, AThreadWakesExactlyWhenTheLastOwingPairCompletes) {
  const REDAWeakReference first = owingPair(1, 1);
  const REDAWeakReference second = owingPair(2, 1);
  ASSERT_EQ(2, reader()->_historicalPendingCount);
  BackgroundWait waiting;
  startWait(waiting, kLong);
  ASSERT_TRUE(untilWaiting());

  // A second waiter on the same reader is refused at once.
  const auto start = Clock::now();
  const WaitOutcome refused = wait(kLong, worker_);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(0, refused.result);
  EXPECT_EQ(PRES_RETCODE_ERROR, refused.failReason);

  EXPECT_EQ(1, deliver(first, 1, 3, 30)) << log_.text();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(waiting.done.load()) << "one pair still owes its historical data";
  EXPECT_EQ(1, deliver(second, 1, 4, 40)) << log_.text();
  waiting.thread.join();
  EXPECT_EQ(1, waiting.outcome.result) << std::hex << waiting.outcome.failReason << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, waiting.outcome.failReason);
  EXPECT_FALSE(waiterSet());
  EXPECT_EQ(2, takeAllCount());
}

TEST_F(ReaderHistoricalData, AReaderDeletedWhileAThreadWaitsGivesNotEnabled) {
  (void)owingPair(1, 5);
  BackgroundWait waiting;
  startWait(waiting, kLong);
  ASSERT_TRUE(untilWaiting());
  int failReason = 0;
  EXPECT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, subscriber_, reader_, worker_))
      << std::hex << failReason << log_.text();
  waiting.thread.join();
  readers_.clear();  // the record went with the reader
  reader_ = nullptr;
  EXPECT_EQ(0, waiting.outcome.result);
  EXPECT_EQ(PRES_RETCODE_NOT_ENABLED, waiting.outcome.failReason);
}

TEST_F(ReaderHistoricalData, ASemaphoreFailureClearsTheWaiterSoTheNextWaitWorks) {
  (void)owingPair(1, 5);
  QEXOsapiSemaphore_setTakeFailureCountdown(0);
  const WaitOutcome failed = wait(kLong, worker_);
  QEXOsapiSemaphore_setTakeFailureCountdown(-1);
  EXPECT_EQ(0, failed.result);
  EXPECT_EQ(PRES_RETCODE_ERROR, failed.failReason);
  EXPECT_TRUE(log_.contains("!take semaphore")) << log_.text();
  EXPECT_FALSE(waiterSet());

  // The next wait is not refused as a second waiter: it waits its time.
  const WaitOutcome next = wait(QEXNtpTime{0, 0x10000000u}, worker_);
  EXPECT_EQ(0, next.result);
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, next.failReason);
}

// The writer announced 2 as its last number and the second sample waits behind the instance
// limit: the thread waits on until the retried commit, after a take made room, completes the pair.
TEST_F(ReaderHistoricalData, ARetriedCommitThatCompletesTheLastPairWakesTheThread) {
  ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &property) {
    property.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
    property.maxSamplesPerInstance = 1;
  }));
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], match,
                                   [&](PRESPsServiceRrwRW &m, const void *, const void *) {
                                     m._firstHeartbeatSn = snOf(2);
                                   });
  EXPECT_EQ(1, deliver(match, 1, 1, 11)) << log_.text();
  deliver(match, 2, 1, 12);
  ASSERT_EQ(1, reader()->_historicalPendingCount) << "the second sample is still owed";

  BackgroundWait waiting;
  startWait(waiting, kLong);
  ASSERT_TRUE(untilWaiting());
  EXPECT_EQ(1, takeAllCount());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(waiting.done.load()) << "a take alone completes nothing";

  QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(
      PRESPsServiceReaderRetryCommitEventStorage{psReader()->selfReference, PRESOctetGuid{}});
  QEXNtpTime newTime{}, newSnooze{};
  const QEXNtpTime at = now();
  const QEXNtpTime zero{};
  PRESPsServiceEventListener &retry = service_->eventListeners.readerRetryCommit;
  EXPECT_EQ(0, retry.base.onEvent(&retry.base, &newTime, &newSnooze, &at, &at, &zero, &storage, worker_))
      << log_.text();
  waiting.thread.join();
  EXPECT_EQ(1, waiting.outcome.result) << std::hex << waiting.outcome.failReason << log_.text();
  EXPECT_EQ(0, reader()->_historicalPendingCount);
}

// A snapshot reader counts its owing pairs when it starts to wait: the active pair that has not
// delivered up to its announced number, not the one that has, nor another reader's.
TEST_F(ReaderHistoricalData, ASnapshotReaderCountsItsOwingPairsWhenTheWaitStarts) {
  reader()->_takeSnapshot = 1;
  auto activePair = [&](uint32_t n, PRESLocalEndpoint *e, int64_t lastSn) {
    FixtureRemoteWriter &w = addRemoteWriter(n);
    const REDAWeakReference match = addMatch(w, e, 0, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE);
    modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], match,
                                     [&](PRESPsServiceRrwRW &m, const void *, const void *) {
                                       m._firstHeartbeatSn = snOf(lastSn);
                                     });
    return match;
  };
  const REDAWeakReference owing = activePair(1, nullptr, 3);
  const REDAWeakReference complete = activePair(2, nullptr, 1);
  EXPECT_EQ(1, deliver(complete, 1, 2, 20)) << log_.text();
  PRESLocalEndpoint *other = makeReader();
  ASSERT_NE(nullptr, other);
  (void)activePair(3, other, 3);
  ASSERT_EQ(0, reader()->_historicalPendingCount) << "matching left the counting to the wait";

  const WaitOutcome timedOut = wait(QEXNtpTime{0, 0x10000000u}, worker_);
  EXPECT_EQ(0, timedOut.result);
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, timedOut.failReason);
  EXPECT_EQ(1, reader()->_historicalPendingCount);
  EXPECT_EQ(1, matchOf(owing)._historicalCounted);
  EXPECT_EQ(0, matchOf(complete)._historicalCounted);
  EXPECT_EQ(0, recordOf(other)->_historicalPendingCount);

  // A second wait does not count the same pair again.
  EXPECT_EQ(0, wait(QEXNtpTime{0, 0x10000000u}, worker_).result);
  EXPECT_EQ(1, reader()->_historicalPendingCount);
}

}  // namespace
}  // namespace korvane::test
