// The reader activity listener and the first-heartbeat bookkeeping over the fixture's keyed
// reader: the historical-data count and the semaphore a waiting thread sleeps on, a wait set that a
// waiting thread sleeps on, the heartbeat response window, and a writer that shows activity.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/semaphore.h"
#include "presentation/conditions/condition.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/tests/fixtures/reader_fixture.h"

namespace korvane::test {
namespace {

// Calls the service's sample and activity listeners directly, in an order the test chooses, and
// reads the effect in the reader, match and remote writer records. The order of deliver and
// firstHeartbeat on one match decides whether that pair owes historical data. The two tests with a
// second thread give it something to block on, act from the main thread, and join before they free
// what the thread uses.
class ReaderControlTest : public ReaderFixture {
 protected:
  COMMENDReaderServiceSampleListener *samples() { return &service_->protocolListeners.readerSampleListener; }
  COMMENDReaderServiceActivityListener *activity() { return &service_->protocolListeners.readerActivityListener; }
  // Passes the half-open range from sn to sn + 1, so deliver(match, 1) hands over the single
  // number 1. The key is fixed at 1 and the value equals sn. The reference is copied because the
  // listener takes a pointer to non-const storage.
  int deliver(const REDAWeakReference &match, int64_t sn) {
    const REDASequenceNumber first = snOf(sn);
    const REDASequenceNumber next = snOf(sn + 1);
    const QEXNtpTime t = now();
    REDAWeakReference storage = match;
    return samples()->onNewData(samples(), &first, &next, &sample(sn, 1, static_cast<int32_t>(sn)), -1, &t, &storage,
                                worker_);
  }
  // lastSn is the last number the writer announces, so 0 stands for a writer with nothing to send
  // and 1 announces one sample.
  int firstHeartbeat(const REDAWeakReference &match, int64_t lastSn) {
    REDAWeakReference storage = match;
    const REDASequenceNumber sn = snOf(lastSn);
    return activity()->onFirstHeartbeat(activity(), &storage, &sn, worker_);
  }
};

// Four pairs: two owe data until their first heartbeat (heartbeat after the data), one gets its
// heartbeat before the data, one is an empty writer announcing last number 0. The count reaches 0
// and the semaphore is given once, when the last owing pair gets its heartbeat.
TEST_F(ReaderControlTest, TheLastOwingPairsHeartbeatWakesTheWaitingThreadOnce) {
  FixtureRemoteWriter &w1 = addRemoteWriter(1);
  FixtureRemoteWriter &w2 = addRemoteWriter(2);
  FixtureRemoteWriter &w3 = addRemoteWriter(3);
  FixtureRemoteWriter &w4 = addRemoteWriter(4);
  const REDAWeakReference after1 = addMatch(w1);
  const REDAWeakReference after2 = addMatch(w2);
  const REDAWeakReference before = addMatch(w3);
  const REDAWeakReference empty = addMatch(w4);
  QEXOsapiSemaphore *semaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  ASSERT_NE(nullptr, semaphore);
  reader()->_historicalWaitSemaphore = semaphore;
  std::atomic<int> wakes{0};
  std::atomic<bool> stop{false};
  std::thread waiter([&] {
    const QEXNtpTime slice{0, 0x1999999A};  // 100 ms
    // The take gives up after each slice, so the thread sees stop within about 100 ms; an endless
    // take would leave the join hanging once the one give is consumed. A time-out does not count
    // as a wake.
    while (!stop.load()) {
      if (QEXOsapiSemaphore_take(semaphore, &slice) == QEX_OSAPI_SEMAPHORE_STATUS_OK) wakes.fetch_add(1);
    }
  });

  EXPECT_EQ(1, firstHeartbeat(before, 1)) << "heartbeat before the data";
  EXPECT_EQ(1, firstHeartbeat(empty, 0)) << "an empty writer";
  EXPECT_EQ(1, deliver(after1, 1));
  EXPECT_EQ(1, deliver(after2, 1));
  EXPECT_EQ(1, deliver(before, 1));
  EXPECT_EQ(2, reader()->_historicalPendingCount) << "the two pairs without a heartbeat owe data";
  EXPECT_EQ(1, firstHeartbeat(after1, 1));
  EXPECT_EQ(1, reader()->_historicalPendingCount);
  // The pair already left the count with its heartbeat above, so a new last number of 5 must not
  // lower it from 1 to 0 and wake the waiter early.
  EXPECT_EQ(1, firstHeartbeat(after1, 5)) << "a second first heartbeat changes nothing";
  EXPECT_EQ(1, reader()->_historicalPendingCount);
  EXPECT_EQ(0, wakes.load());
  EXPECT_EQ(1, firstHeartbeat(after2, 1));
  EXPECT_EQ(0, reader()->_historicalPendingCount);
  for (int i = 0; i < 500 && wakes.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The activated empty writer has everything already; it never owes.
  EXPECT_EQ(1, deliver(empty, 1));
  EXPECT_EQ(0, reader()->_historicalPendingCount);
  // Longer than one 100 ms slice, so a second give would be taken and counted before stop ends the
  // loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  stop = true;
  waiter.join();
  EXPECT_EQ(1, wakes.load());
  // Cleared before the delete so that the reader keeps no pointer to a freed semaphore; the
  // waiter, the other user, has been joined by now.
  reader()->_historicalWaitSemaphore = nullptr;
  QEXOsapiSemaphore_delete(semaphore);
}

// A thread waiting on a wait set with a read condition of the reader wakes on the DATA that
// makes the condition true, before its time-out.
TEST_F(ReaderControlTest, ADataWakesAWaitSetOnAReadCondition) {
  PRESCondition *condition = PRESPsReader_createReadCondition(reinterpret_cast<PRESPsReader *>(reader_), 2, 3, 7, 3,
                                                              worker_);
  ASSERT_NE(nullptr, condition) << log_.text();
  REDAExclusiveArea *ea = REDAWorkerFactory_createExclusiveArea(factory_, 70);
  const QEXNtpTime noDelay{0, 0};
  PRESWaitSet *waitSet = PRESWaitSet_new(1, &noDelay, ea, worker_);
  ASSERT_NE(nullptr, waitSet);
  ASSERT_EQ(PRES_RETCODE_OK, PRESWaitSet_attach_condition(waitSet, condition, worker_));
  // Must be 0 before the waiter starts, otherwise the wait could end at once and prove nothing
  // about the sample.
  EXPECT_EQ(0, PRESCondition_get_trigger_value(condition, worker_));
  std::atomic<int32_t> woke{-1};
  // The waiter needs a worker of its own because the main thread goes on using worker_ while the
  // wait runs.
  REDAWorker *waiterWorker = REDAWorkerFactory_createWorker(factory_, "waiter");
  std::thread waiter([&] {
    // Bounds a lost wake: the thread then returns after 10 s and the result check fails, where an
    // endless wait would block the join.
    const QEXNtpTime timeout{10, 0};
    woke = PRESWaitSet_wait(waitSet, &timeout, waiterWorker);
    if (woke.load() == PRES_RETCODE_OK) PRESWaitSet_end_wait(waitSet, waiterWorker);
  });
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  // Nothing makes sure that the waiter already sleeps here. Either order ends the wait, since the
  // condition stays true until the sample is taken further down.
  EXPECT_EQ(1, deliver(match, 1));
  waiter.join();
  EXPECT_EQ(PRES_RETCODE_OK, woke.load()) << "the wait ends on the sample, not on its time-out";
  EXPECT_EQ(1, PRESCondition_get_trigger_value(condition, worker_));
  EXPECT_EQ(1, takeAllCount());
  // The condition leaves the set before either is deleted, and the area goes last because the set
  // was created with it.
  PRESWaitSet_detach_condition(waitSet, condition, worker_);
  EXPECT_EQ(1, PRESWaitSet_delete(waitSet, worker_));
  PRESPsReader_deleteReadCondition(reinterpret_cast<PRESPsReader *>(reader_), condition, worker_);
  REDAWorkerFactory_destroyWorker(factory_, waiterWorker);
  REDAWorkerFactory_destroyExclusiveArea(factory_, ea);
}

TEST_F(ReaderControlTest, AFirstHeartbeatOfAnUnmatchedPairIsRefused) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w, reader_, 0, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID);
  EXPECT_EQ(0, firstHeartbeat(match, 3));
  // The first-heartbeat number must still be the unknown one, whose high half is -1; the refused
  // call must not store the announced 3.
  const REDASequenceNumber unknown = matchOf(match)._firstHeartbeatSn;
  EXPECT_EQ(-1, unknown.high);
}

TEST_F(ReaderControlTest, TheHeartbeatResponseWindowFollowsTheReadersDelays) {
  constexpr QEXNtpTime INF = {0x7FFFFFFF, 0xFFFFFFFFu};
  struct Row {
    const char *what;
    QEXNtpTime min, max;
    int result;
    // next is the request time plus min, and snooze is max minus min. For 0.25 s and 1 s at time
    // 100 that gives 100.25 and 0.75, which is 0xC0000000 in units of 1/2^32 s. Infinite delays
    // are not added up: next is infinite and snooze 0.
    QEXNtpTime next, snooze;
  };
  const QEXNtpTime half{0, 0x80000000u};
  const Row rows[] = {
      {"no delay: answer at once", {0, 0}, {0, 0}, 0, {0, 0}, {0, 0}},
      {"up to half a second", {0, 0}, half, 1, {100, 0}, half},
      {"a quarter to a second", {0, 0x40000000u}, {1, 0}, 1, {100, 0x40000000u}, {0, 0xC0000000u}},
      {"infinite", INF, INF, 1, INF, {0, 0}},
  };
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    reader()->_reliableReader.minHeartbeatResponseDelay = row.min;
    reader()->_reliableReader.maxHeartbeatResponseDelay = row.max;
    // Starts at -1 s, which no row expects, so an output left unwritten shows up as a mismatch.
    QEXNtpTime next{-1, 0}, snooze{-1, 0};
    const QEXNtpTime t{100, 0};
    REDAWeakReference storage = match;
    EXPECT_EQ(row.result, activity()->onStateRequest(activity(), &next, &snooze, &t, &storage, worker_));
    if (row.result == 0) continue;
    EXPECT_EQ(row.next.sec, next.sec);
    EXPECT_EQ(row.next.frac, next.frac);
    EXPECT_EQ(row.snooze.sec, snooze.sec);
    EXPECT_EQ(row.snooze.frac, snooze.frac);
  }
}

TEST_F(ReaderControlTest, AWriterShowingActivityActivatesItsPairAndIsReportedAlive) {
  struct Heard {
    PRESPsReaderListener listener{};
    int updated = 0;
    MIGRtpsGuid guid{};
  } heard;
  heard.listener.unused = reinterpret_cast<PRESPsReaderListener_Operation>(
      +[](PRESPsReaderListener *l, PRESPsReader *, const void *status, REDAWorker *) {
        // listener is the first member of Heard, so its address is also that of the whole record.
        auto *h = reinterpret_cast<Heard *>(l);
        ++h->updated;
        h->guid = *static_cast<const MIGRtpsGuid *>(status);
      });
  reader()->listener = &heard.listener;
  reader()->listenerMask = PRES_LIVELINESS_UPDATED_STATUS;
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  // Moves the clock on after the match was made, so the activity time can't be confused with the
  // time of matching.
  advance(5);
  REDAWeakReference storage = match;
  activity()->onRemoteWriterActive(activity(), &storage, worker_);
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, matchOf(match)._state);
  EXPECT_EQ(1, remoteWriterOf(w)._matchedReaderCount);
  EXPECT_EQ(now().sec, remoteWriterOf(w).lastActivityTime.sec) << "the time of the writer's last activity";
  EXPECT_EQ(0, remoteWriterOf(w).persistence.sec) << "the announced persistence is no activity time";
  EXPECT_EQ(1, heard.updated);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&w.guid, &heard.guid));
  // Again: no second activation.
  activity()->onRemoteWriterActive(activity(), &storage, worker_);
  EXPECT_EQ(1, remoteWriterOf(w)._matchedReaderCount);
  EXPECT_EQ(2, heard.updated);
  // The inactive entry is never expected.
  log_.clear();
  activity()->onRemoteWriterInactive(activity(), &storage, worker_);
  EXPECT_TRUE(log_.contains("shouldn't called"));
}

}  // namespace
}  // namespace korvane::test
