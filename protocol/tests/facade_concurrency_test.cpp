// The receive facades: one receive thread per receive resource with its name, every datagram of
// at least a header handed to the interpreter and every receive given back, the two-stage
// shutdown that joins every thread, the refusals in the wrong states, an entry port taken back
// when no thread can serve it, a creation that fails half way, and the thread-less facade's
// message step.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/heap_failure.h"
#include "protocol/tests/facade_fixture.h"

namespace {

using korvane::test::countAllocations;
using korvane::test::eventually;
using korvane::test::failAllocation;
using korvane::test::BlockingPlugin;
using korvane::test::CommendLogCapture;
using korvane::test::FacadeFixture;
using korvane::test::threadNames;

// Records the threads that the facade reports started and stopped.
struct ThreadRecorder {
  std::mutex mutex;
  std::vector<std::string> started;
  int stopped = 0;
  COMMENDActiveFacadeThreadListener listener{&onStarted, this, &onStopped, this};
  static void onStarted(COMMENDFacade *, void *param, REDAWorker *worker) {
    auto *me = static_cast<ThreadRecorder *>(param);
    std::lock_guard<std::mutex> g(me->mutex);
    me->started.emplace_back(REDAWorker_getLogName(worker));
  }
  static void onStopped(COMMENDFacade *, void *param, REDAWorker *) {
    auto *me = static_cast<ThreadRecorder *>(param);
    std::lock_guard<std::mutex> g(me->mutex);
    ++me->stopped;
  }
  size_t startedCount() {
    std::lock_guard<std::mutex> g(mutex);
    return started.size();
  }
  std::vector<std::string> names() {
    std::lock_guard<std::mutex> g(mutex);
    return started;
  }
};

// A minimal RTPS header of this system's vendor (20 octets) and optional padding after it.
std::string rtpsMessage(size_t length) {
  std::string m = "RTPS";
  m += std::string("\x02\x03\x01\x01", 4);
  m += std::string("\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15", 12);
  m.resize(length, '\0');
  return m;
}


class ActiveFacadeTest : public FacadeFixture {
 protected:
  void TearDown() override {
    EXPECT_TRUE(destroy(facade));
    FacadeFixture::TearDown();
  }
  void make(const COMMENDActiveFacadeProperty &p) {
    facade = COMMENDActiveFacade_new(factory, activeDatabase, tableEA, clock, clock, &recorder.listener, &p, registry,
                                     nullptr, nullptr, nullptr, worker);
    ASSERT_NE(nullptr, facade);
  }
  // Datagrams the interpreter has seen, whatever it made of them.
  static uint32_t reached(const MIGInterpreterStat &s) {
    return s.parsedMessageCount + s.shortMessageCount + s.badProtocolCount + s.badVersionCount +
           s.malformedSubmessageCount;
  }
  int receiveThreads() { return COMMENDActiveFacade_getReceiverThreadCount(facade, worker); }
  MIGInterpreterStat stat() {
    MIGInterpreterStat s{};
    MIGInterpreter_getStat(facade->interpreter, &s, 0, worker);
    return s;
  }

  BlockingPlugin udp{1, 65507};
  ThreadRecorder recorder;
  COMMENDActiveFacade *facade = nullptr;
};

TEST_F(ActiveFacadeTest, OneReceiveThreadPerReceiveResourceWithItsName) {
  installFake(udp);
  make(property(7, 3, 1));
  EXPECT_EQ(0, receiveThreads()) << "no receive resource yet";
  REDAWeakReference e1{}, e2{}, e3{};
  QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410);
  ASSERT_EQ(1, facade->addEntryport(facade, &e1, &a, worker));
  EXPECT_EQ(1, receiveThreads());
  ASSERT_EQ(1, facade->addEntryport(facade, &e2, &a, worker));
  EXPECT_EQ(1, receiveThreads()) << "the same port has its receive resource";
  QEXNetioLocatorInfo b = entryport("127.0.0.1", 7411);
  ASSERT_EQ(1, facade->addEntryport(facade, &e3, &b, worker));
  EXPECT_EQ(2, receiveThreads());
  // The event thread and the two receive threads report their start.
  ASSERT_TRUE(eventually([&] { return recorder.startedCount() >= 3; }));
  const std::vector<std::string> started = recorder.names();
  EXPECT_EQ(1, std::count(started.begin(), started.end(), "rR00007p3"));
  EXPECT_EQ(1, std::count(started.begin(), started.end(), "rR01007p3"));
  const auto os = threadNames();
  EXPECT_EQ(1u, os.count("rR00007p3"));
  EXPECT_EQ(1u, os.count("rR01007p3"));
}

TEST_F(ActiveFacadeTest, ThreadsLeftWithoutAReceiveResourceEnd) {
  installFake(udp);
  make(property(7, 5, 1));
  REDAWeakReference e1{}, e2{}, e3{};
  QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410), b = entryport("127.0.0.1", 7411);
  ASSERT_EQ(1, facade->addEntryport(facade, &e1, &a, worker));
  ASSERT_EQ(1, facade->addEntryport(facade, &e2, &b, worker));
  ASSERT_EQ(2, receiveThreads());
  // The port of 7411 has no entry port left: one thread ends and is joined, and its worker goes.
  const int32_t workers = REDAWorkerFactory_getWorkerCount(factory);
  EXPECT_EQ(1, facade->removeEntryport(facade, &e2, worker));
  ASSERT_TRUE(eventually([&] { return receiveThreads() == 1; }));
  ASSERT_TRUE(eventually([&] { return REDAWorkerFactory_getWorkerCount(factory) == workers - 1; }));
  ASSERT_TRUE(eventually([&] {
    waitForCleanup([] { return true; });
    const auto os = threadNames();
    return os.count("rR00007p5") + os.count("rR01007p5") == 1;
  }));
  // A receive resource again, a thread again; the remaining one still receives.
  ASSERT_EQ(1, facade->addEntryport(facade, &e3, &b, worker));
  EXPECT_EQ(2, receiveThreads());
  const MIGInterpreterStat before = stat();
  udp.push(rtpsMessage(20));
  ASSERT_TRUE(eventually([&] { return stat().parsedMessageCount == before.parsedMessageCount + 1; }));
}

TEST_F(ActiveFacadeTest, ThreadNameWithoutParticipantIndex) {
  installFake(udp);
  make(property(7, 0x2a, 0));
  REDAWeakReference e{};
  QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410);
  ASSERT_EQ(1, facade->addEntryport(facade, &e, &a, worker));
  ASSERT_TRUE(eventually([&] { return recorder.startedCount() >= 2; }));
  const std::vector<std::string> started = recorder.names();
  EXPECT_EQ(1, std::count(started.begin(), started.end(), "rR000072a"));
}

TEST_F(ActiveFacadeTest, EveryHeaderGoesToTheInterpreterAndEveryReceiveIsGivenBack) {
  udp.lendBuffers = true;
  installFake(udp);
  make(property());
  REDAWeakReference e{};
  QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410);
  ASSERT_EQ(1, facade->addEntryport(facade, &e, &a, worker));
  const MIGInterpreterStat before = stat();
  // Too short for a header; a header alone; a header and one octet; an empty wake-up.
  for (size_t length : {19u, 20u, 21u, 0u}) udp.push(rtpsMessage(length));
  ASSERT_TRUE(eventually([&] { return udp.pending() == 0; }));
  // Three lent datagrams (the empty one is no message): all given back.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> g(udp.mutex);
    return udp.loansReturned == 3;
  }));
  ASSERT_TRUE(eventually([&] { return reached(stat()) == reached(before) + 2; }));
  const MIGInterpreterStat after = stat();
  EXPECT_EQ(before.shortMessageCount, after.shortMessageCount) << "19 octets never reach the interpreter";
  EXPECT_EQ(before.parsedMessageCount + 1, after.parsedMessageCount) << "a header alone is parsed";
  EXPECT_EQ(before.malformedSubmessageCount + 1, after.malformedSubmessageCount) << "21 octets: the interpreter decides";
  // The receive resource went back each time: the thread goes on receiving.
  std::string padded = rtpsMessage(20) + std::string("\x01\x01\x00\x00", 4);  // PAD
  udp.push(padded);
  ASSERT_TRUE(eventually([&] { return stat().parsedMessageCount == before.parsedMessageCount + 2; }));
}

TEST_F(ActiveFacadeTest, TwoStageShutdownJoinsEveryThread) {
  CommendLogCapture log;
  installFake(udp);
  make(property(9, 4, 1));
  REDAWeakReference e1{}, e2{};
  QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410), b = entryport("127.0.0.1", 7411);
  ASSERT_EQ(1, facade->addEntryport(facade, &e1, &a, worker));
  ASSERT_EQ(1, facade->addEntryport(facade, &e2, &b, worker));
  ASSERT_TRUE(eventually([&] { return recorder.startedCount() >= 3; }));
  // The wrong order is refused and changes nothing.
  EXPECT_EQ(0, COMMENDActiveFacade_shutdown(facade, worker));
  EXPECT_TRUE(log.contains("COMMENDActiveFacade_shutdown:!precondition"));
  EXPECT_EQ(0, COMMENDActiveFacade_delete(facade, worker));
  EXPECT_TRUE(log.contains("COMMENDActiveFacade_delete:!precondition"));
  EXPECT_EQ(COMMEND_ACTIVE_FACADE_STATE_RUNNING, facade->state.load());

  ASSERT_EQ(1, COMMENDActiveFacade_preShutdownWakeup(facade, worker));
  EXPECT_EQ(1, COMMENDActiveFacade_preShutdownWakeup(facade, worker)) << "a second wake-up is accepted";
  EXPECT_EQ(0, facade->threadCount) << "every thread has stopped";
  {
    std::lock_guard<std::mutex> g(recorder.mutex);
    EXPECT_EQ(static_cast<int>(recorder.started.size()), recorder.stopped);
  }
  REDAWeakReference e3{};
  QEXNetioLocatorInfo c = entryport("127.0.0.1", 7412);
  EXPECT_EQ(0, facade->addEntryport(facade, &e3, &c, worker));
  EXPECT_EQ(0, COMMENDActiveFacade_delete(facade, worker)) << "still refused";
  ASSERT_EQ(1, COMMENDActiveFacade_shutdown(facade, worker));
  EXPECT_EQ(COMMEND_ACTIVE_FACADE_STATE_SHUT_DOWN, facade->state.load());
  EXPECT_EQ(0, facade->activeObjectCount);
  // The threads were joined, not left behind.
  const auto os = threadNames();
  EXPECT_EQ(0u, os.count("rR00009p4"));
  EXPECT_EQ(0u, os.count("rR01009p4"));
  EXPECT_EQ(1, COMMENDActiveFacade_delete(facade, worker));
  facade = nullptr;
}

// A receive thread that ends still needs the worker factory on its way out (its worker goes with
// it), and another thread may hold the factory while it waits for an area that the database's
// cleanup holds while it finalizes the thread's record. The fixture starts two receive threads
// through a thread factory that counts its destroys (and whether the worker factory was still
// held at each), holds the worker factory on a thread of its own, and lets both receive threads
// stop: they then wait for the factory on their way out.
class ActiveFacadeThreadExitTest : public ActiveFacadeTest {
 protected:
  void TearDown() override {
    releaseFactory();
    ActiveFacadeTest::TearDown();
    if (threads != nullptr) QEXOsapiThreadFactory_delete(threads);
  }
  // joining: the factory's destroy waits for the thread's end (the default), else it lets the
  // thread go and frees only the handle.
  void startHeldUp(bool joining) {
    installFake(udp);
    joins = joining;
    threads = QEXOsapiThreadFactory_new(&QEXOsapiThreadFactory_defaultCreateThread, &destroyThread, this);
    ASSERT_NE(nullptr, threads);
    const COMMENDActiveFacadeProperty p = property(7, 6, 1);
    facade = COMMENDActiveFacade_new(factory, activeDatabase, tableEA, clock, clock, &recorder.listener, &p,
                                     registry, threads, nullptr, nullptr, worker);
    ASSERT_NE(nullptr, facade);
    QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410), b = entryport("127.0.0.1", 7411);
    ASSERT_EQ(1, facade->addEntryport(facade, &e1, &a, worker));
    ASSERT_EQ(1, facade->addEntryport(facade, &e2, &b, worker));
    ASSERT_EQ(2, receiveThreads());
    ASSERT_TRUE(eventually([&] { return recorder.startedCount() >= 3; }));
    workers = REDAWorkerFactory_getWorkerCount(factory);
    holder = std::thread([this] {
      const bool taken = QEXOsapiSemaphore_take(factory->_mutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
      std::unique_lock<std::mutex> l(m);
      held = true;
      cv.notify_all();
      cv.wait(l, [this] { return release; });
      if (taken) QEXOsapiSemaphore_give(factory->_mutex);
    });
    {
      std::unique_lock<std::mutex> l(m);
      cv.wait(l, [this] { return held; });
    }
    // Both threads stop (their records go, they report it) and wait for the factory.
    ASSERT_EQ(1, COMMENDActiveFacade_preShutdownWakeup(facade, worker));
  }
  void releaseFactory() {
    if (!holder.joinable()) return;
    {
      std::lock_guard<std::mutex> g(m);
      release = true;
      cv.notify_all();
    }
    holder.join();
  }
  static void destroyThread(QEXOsapiThreadFactory *f, void *thread) {
    auto *me = static_cast<ActiveFacadeThreadExitTest *>(QEXOsapiThreadFactory_getUserObject(f));
    {
      std::lock_guard<std::mutex> g(me->m);
      if (!me->release) ++me->destroyedWhileHeld;
    }
    if (me->joins) {
      QEXOsapiThreadFactory_defaultDestroyThread(f, thread);
    } else {
      QEXOsapiThread_delete(static_cast<QEXOsapiThread *>(thread));
    }
    me->destroyed.fetch_add(1);
  }

  QEXOsapiThreadFactory *threads = nullptr;
  bool joins = true;
  std::atomic<int> destroyed{0};
  int destroyedWhileHeld = 0;  // under m
  REDAWeakReference e1{}, e2{};
  int32_t workers = 0;
  std::mutex m;
  std::condition_variable cv;
  bool held = false, release = false;
  std::thread holder;
};

// The finalization never waits for a thread that has not ended: the shutdown (whose thread
// table's finalization is the cleanup's) still ends, and the delete joins the threads once they
// have ended.
TEST_F(ActiveFacadeThreadExitTest, TheShutdownDoesNotWaitForAThreadHeldUpOnItsWayOut) {
  startHeldUp(true);
  std::atomic<int> shutdown{-1};
  std::thread stopper([&] { shutdown.store(COMMENDActiveFacade_shutdown(facade, worker)); });
  const bool ended = eventually([&] { return shutdown.load() != -1; });
  EXPECT_TRUE(ended) << "the shutdown waits for threads that wait for the worker factory";
  EXPECT_EQ(0, destroyed.load()) << "a thread that has not ended was joined";

  releaseFactory();
  stopper.join();
  EXPECT_EQ(1, shutdown.load());
  ASSERT_TRUE(eventually([&] { return REDAWorkerFactory_getWorkerCount(factory) == workers - 2; }));
  EXPECT_EQ(1, COMMENDActiveFacade_delete(facade, worker));
  facade = nullptr;
  EXPECT_EQ(2, destroyed.load()) << "every thread is joined by the facade's deletion";
}

// A thread factory whose destroy does not wait for the thread: the delete itself waits until each
// thread has ended before it destroys the thread and frees what the thread still uses on its way
// out.
TEST_F(ActiveFacadeThreadExitTest, TheDeleteDestroysAThreadOnlyOnceItHasEndedWhateverItsFactoryDoes) {
  startHeldUp(false);
  ASSERT_EQ(1, COMMENDActiveFacade_shutdown(facade, worker));
  std::atomic<int> deleted{-1};
  std::thread deleter([&] { deleted.store(COMMENDActiveFacade_delete(facade, worker)); });
  // The delete is under way while the threads still wait for the worker factory.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  releaseFactory();
  deleter.join();
  facade = nullptr;
  EXPECT_EQ(1, deleted.load());
  EXPECT_EQ(2, destroyed.load());
  std::lock_guard<std::mutex> g(m);
  EXPECT_EQ(0, destroyedWhileHeld) << "a thread was destroyed while it was still on its way out";
}

// The shutdown waits for the threads and the parts to stop, not for its poll period: with a poll
// period far longer than any stop takes, each stage ends on the counts it waits for, and no wait
// of either stage ran into the period.
TEST_F(ActiveFacadeTest, TheShutdownEndsWhenItsThreadsAndPartsHaveStoppedNotAtItsPollPeriod) {
  installFake(udp);
  COMMENDActiveFacadeProperty p = property(9, 4, 1);
  p.shutdownPollPeriod = {30, 0};
  make(p);
  REDAWeakReference e1{}, e2{};
  QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410), b = entryport("127.0.0.1", 7411);
  ASSERT_EQ(1, facade->addEntryport(facade, &e1, &a, worker));
  ASSERT_EQ(1, facade->addEntryport(facade, &e2, &b, worker));
  ASSERT_TRUE(eventually([&] { return recorder.startedCount() >= 3; }));

  ASSERT_EQ(1, COMMENDActiveFacade_preShutdownWakeup(facade, worker));
  EXPECT_EQ(0, facade->threadCount);
  ASSERT_EQ(1, COMMENDActiveFacade_shutdown(facade, worker));
  EXPECT_EQ(COMMEND_ACTIVE_FACADE_STATE_SHUT_DOWN, facade->state.load());
  EXPECT_EQ(0, facade->activeObjectCount);
  EXPECT_EQ(0, facade->shutdownWaitTimeouts.load()) << "a wait ran into the poll period";
  EXPECT_EQ(1, COMMENDActiveFacade_delete(facade, worker));
  facade = nullptr;
}

// The cleanup thread's timer, seen from the test: a pass of the database cleanup begins when the
// thread's sleep returns and ends when it sleeps again. Once armed with a facade, the first of the
// facade's wake-ups that finds the shutdown waiting for its last part marks the pass it starts;
// when that pass has ended, before the thread sleeps again, release runs. From then on nothing
// but the facade wakes the cleanup (its own period is the default 30 s).
class PassObservingTimer {
 public:
  PassObservingTimer() : timer_{{&start, &sleep, &wakeup}, this} {}
  QEXEventTimer *timer() { return &timer_; }
  void arm(COMMENDActiveFacade *facade, std::function<void()> release) {
    std::lock_guard<std::mutex> g(mutex_);
    facade_ = facade;
    release_ = std::move(release);
  }
  bool released() {
    std::lock_guard<std::mutex> g(mutex_);
    return released_;
  }

 private:
  // The timer the database holds, with the way back to its observer.
  struct Slot : QEXEventTimer {
    PassObservingTimer *owner;
  };
  static PassObservingTimer *of(QEXEventTimer *t) { return static_cast<Slot *>(t)->owner; }
  static int32_t start(QEXEventTimer *) { return 1; }
  static int32_t sleep(QEXEventTimer *t, const QEXNtpTime *duration) {
    PassObservingTimer *me = of(t);
    std::unique_lock<std::mutex> l(me->mutex_);
    if (me->markedPass_ > 0 && me->passesBegun_ >= me->markedPass_) {
      me->markedPass_ = 0;
      me->released_ = true;
      me->release_();
    }
    auto woken = [me] { return me->pending_; };
    if (QEXNtpTime_isInfinite(duration)) {
      me->woken_.wait(l, woken);
    } else {
      me->woken_.wait_for(l, std::chrono::milliseconds(QEXNtpTime_toMilliseconds(*duration) + 1), woken);
    }
    me->pending_ = false;
    ++me->passesBegun_;
    return 1;
  }
  static int32_t wakeup(QEXEventTimer *t) {
    PassObservingTimer *me = of(t);
    COMMENDActiveFacade *facade = nullptr;
    {
      std::lock_guard<std::mutex> g(me->mutex_);
      if (me->markedPass_ == 0 && !me->released_) facade = me->facade_;
    }
    const bool last = facade != nullptr && waitingForItsLastPart(facade);
    std::lock_guard<std::mutex> g(me->mutex_);
    // The next pass to begin takes this wake-up: it begins after it.
    if (last && me->markedPass_ == 0 && !me->released_) me->markedPass_ = me->passesBegun_ + 1;
    me->pending_ = true;
    me->woken_.notify_all();
    return 1;
  }
  static bool waitingForItsLastPart(COMMENDActiveFacade *facade) {
    if (facade->state.load() != COMMEND_ACTIVE_FACADE_STATE_SHUTTING_DOWN) return false;
    if (QEXOsapiSemaphore_take(facade->mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) return false;
    const int32_t objects = facade->activeObjectCount;
    QEXOsapiSemaphore_give(facade->mutex);
    return objects == 1;
  }

  Slot timer_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool pending_ = false;
  int passesBegun_ = 0;
  int markedPass_ = 0;  // the pass the marked wake-up starts; 0 before it (or after release)
  bool released_ = false;
  COMMENDActiveFacade *facade_ = nullptr;
  std::function<void()> release_;
};

class ActiveFacadeCleanupPassTest : public ActiveFacadeTest {
 protected:
  ActiveFacadeCleanupPassTest() { databaseTimer = observed.timer(); }
  PassObservingTimer observed;
};

// A cleanup pass that runs while the removed thread table cannot be finalized yet (another
// worker's cursor is still started on it) finalizes nothing and changes no count. The cursor is
// finished right after that pass, and nothing else wakes the cleanup: the shutdown still ends
// long before its poll period, for it wakes the cleanup again while it waits.
TEST_F(ActiveFacadeCleanupPassTest, AShutdownWhoseCleanupPassFinalizedNothingWakesTheCleanupAgain) {
  installFake(udp);
  COMMENDActiveFacadeProperty p = property(9, 5, 1);
  p.shutdownPollPeriod = {20, 0};
  make(p);
  REDAWeakReference e{};
  QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410);
  ASSERT_EQ(1, facade->addEntryport(facade, &e, &a, worker));
  ASSERT_TRUE(eventually([&] { return recorder.startedCount() >= 2; }));

  REDAWorker *holderWorker = REDAWorkerFactory_createWorker(factory, "table holder");
  ASSERT_NE(nullptr, holderWorker);
  REDACursor holder{};
  ASSERT_TRUE(REDADatabase_bindCursor(facade->database, &holder, &facade->threadTable, holderWorker));
  ASSERT_TRUE(REDACursor_start(&holder, nullptr));
  observed.arm(facade, [&holder] { REDACursor_finish(&holder); });

  ASSERT_EQ(1, COMMENDActiveFacade_preShutdownWakeup(facade, worker));
  ASSERT_EQ(1, COMMENDActiveFacade_shutdown(facade, worker));
  EXPECT_TRUE(observed.released()) << "no cleanup pass ran while the thread table was held";
  EXPECT_EQ(COMMEND_ACTIVE_FACADE_STATE_SHUT_DOWN, facade->state.load());
  EXPECT_EQ(0, facade->activeObjectCount);
  EXPECT_EQ(0, facade->shutdownWaitTimeouts.load()) << "the wait for the thread table ran into the poll period";
  EXPECT_EQ(1, COMMENDActiveFacade_delete(facade, worker));
  facade = nullptr;
  REDACursor_unbind(&holder, holderWorker);
  REDAWorkerFactory_destroyWorker(factory, holderWorker);
}

TEST_F(ActiveFacadeTest, AnEntryportWithoutAReceiveThreadIsTakenBack) {
  CommendLogCapture log;
  installFake(udp);
  COMMENDActiveFacadeProperty p = property();
  p.receiveBufferSize = -1;  // no receive thread can be made
  make(p);
  REDAWeakReference e{};
  QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410);
  EXPECT_EQ(0, facade->addEntryport(facade, &e, &a, worker));
  EXPECT_TRUE(log.contains("receive buffer size")) << log.text();
  // The caller holds no reference, and the receiver serves no entry port that nobody can remove.
  EXPECT_EQ(nullptr, e._manager);
  EXPECT_EQ(0, QEXNetioReceiver_getEntryportCount(facade->receiver, worker));
  EXPECT_EQ(0, receiveThreads());
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> g(udp.mutex);
    return udp.recvResourcesDestroyed == udp.recvResourcesCreated;
  })) << "the receive resource is let go";
  // A second try fails alike and leaves nothing either.
  EXPECT_EQ(0, facade->addEntryport(facade, &e, &a, worker));
  EXPECT_EQ(0, QEXNetioReceiver_getEntryportCount(facade->receiver, worker));
}

TEST_F(ActiveFacadeTest, CreationThatFailsAfterTheThreadTableStillEnds) {
  CommendLogCapture log;
  installFake(udp);
  COMMENDActiveFacadeProperty p = property();
  p.senderProperty.destinationGrowth = {0, 0, 0};  // a sender that cannot be made
  COMMENDActiveFacade *f = COMMENDActiveFacade_new(factory, activeDatabase, tableEA, clock, clock, nullptr, &p,
                                                   registry, nullptr, nullptr, nullptr, worker);
  EXPECT_EQ(nullptr, f);
  EXPECT_TRUE(log.contains("!create sender"));
  // Bad arguments.
  p = property();
  p.appId = 0;
  EXPECT_EQ(nullptr, COMMENDActiveFacade_new(factory, activeDatabase, tableEA, clock, clock, nullptr, &p, registry,
                                             nullptr, nullptr, nullptr, worker));
}

class PassiveFacadeTest : public FacadeFixture {
 protected:
  void TearDown() override {
    COMMENDPassiveFacade_delete(facade, worker);
    FacadeFixture::TearDown();
  }
  BlockingPlugin udp{1, 65507};
  COMMENDPassiveFacade *facade = nullptr;
};

struct FiredEvent {
  QEXEventGeneratorListener listener{&onEvent};  // first member: the listener is the record
  std::atomic<int> fired{0};
  static int32_t onEvent(QEXEventGeneratorListener *l, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *,
                         const QEXNtpTime *, const QEXNtpTime *, QEXEventGeneratorListenerStorage *, REDAWorker *) {
    reinterpret_cast<FiredEvent *>(l)->fired.fetch_add(1);
    return 0;
  }
};

TEST_F(PassiveFacadeTest, ProcessMessageAndFireEventsOnTheCallersThread) {
  CommendLogCapture log;
  installFake(udp);
  const COMMENDActiveFacadeProperty p = property();
  facade = COMMENDPassiveFacade_new(factory, activeDatabase->database, tableEA, clock, clock, &p, registry, worker);
  ASSERT_NE(nullptr, facade);
  char bytes[128];
  const ZOVA_Transport_Buffer buffer = {sizeof bytes, bytes};
  EXPECT_EQ(0, COMMENDPassiveFacade_processMessage(facade, &buffer, worker)) << "no entry port";
  EXPECT_TRUE(log.contains("COMMENDPassiveFacade_processMessage:!receive"));
  REDAWeakReference e{};
  QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410);
  ASSERT_EQ(1, facade->addEntryport(facade, &e, &a, worker));
  MIGInterpreterStat before{}, after{};
  MIGInterpreter_getStat(facade->interpreter, &before, 0, worker);
  udp.push(rtpsMessage(20));
  EXPECT_EQ(1, COMMENDPassiveFacade_processMessage(facade, &buffer, worker));
  MIGInterpreter_getStat(facade->interpreter, &after, 0, worker);
  EXPECT_EQ(before.parsedMessageCount + 1, after.parsedMessageCount);
  // Events fire only when the owner asks.
  FiredEvent event;
  QEXNtpTime now{};
  ASSERT_TRUE(clock->getTime(clock, &now));
  const QEXNtpTime zero{0, 0};
  QEXEventGeneratorListenerStorage storage{};
  ASSERT_TRUE(facade->eventGenerator->postEvent(facade->eventGenerator, &now, &zero, &event.listener, &storage, 0));
  EXPECT_EQ(0, event.fired.load());
  EXPECT_TRUE(COMMENDPassiveFacade_fireEvents(facade, worker));
  EXPECT_EQ(1, event.fired.load());
}

// Each allocation of a delete failed in turn (the shutdown of the parts takes cursors): the
// delete either frees the facade, or fails and keeps it with the steps it has done, and the next
// delete finishes.
TEST_F(PassiveFacadeTest, ADeleteStoppedByAFailedAllocationIsFinishedByTheNextOne) {
  installFake(udp);
  const COMMENDActiveFacadeProperty p = property();
  auto make = [&] {
    COMMENDPassiveFacade *f =
        COMMENDPassiveFacade_new(factory, activeDatabase->database, tableEA, clock, clock, &p, registry, worker);
    EXPECT_NE(nullptr, f);
    REDAWeakReference e{};
    QEXNetioLocatorInfo a = entryport("127.0.0.1", 7410);
    EXPECT_EQ(1, f->addEntryport(f, &e, &a, worker));
    f->removeEntryport(f, &e, worker);
    return f;
  };
  COMMENDPassiveFacade *counted = make();
  ASSERT_NE(nullptr, counted);
  int deleted = 0;
  const int64_t allocations = countAllocations([&] { deleted = COMMENDPassiveFacade_delete(counted, worker); });
  ASSERT_EQ(1, deleted);
  ASSERT_GT(allocations, 0) << "the shutdown takes cursors";
  int stopped = 0;
  for (int64_t n = 0; n < allocations; ++n) {
    CommendLogCapture log;
    facade = make();
    ASSERT_NE(nullptr, facade);
    ASSERT_TRUE(failAllocation(n, [&] { deleted = COMMENDPassiveFacade_delete(facade, worker); }))
        << "allocation " << n;
    if (deleted == 0) {
      ++stopped;
      EXPECT_TRUE(log.contains("COMMENDPassiveFacade_delete:!delete")) << "allocation " << n << "\n" << log.text();
      EXPECT_EQ(1, COMMENDPassiveFacade_delete(facade, worker)) << "allocation " << n << "\n" << log.text();
    }
    facade = nullptr;
  }
  EXPECT_GT(stopped, 0);
}

}  // namespace
