// The active database and its cleanup thread, with short cleanup periods.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "containers/active_database.h"
#include "containers/cursor.h"
#include "containers/ordered_data_type.h"
#include "containers/smart_timer.h"
#include "containers/tests/event_test_support.h"
#include "platform/tests/eventually.h"

namespace {

using korvane::test::eventually;
using korvane::test::EventLogCapture;
using korvane::test::ntpFromMilliseconds;

struct Observer {
  QEXEventActiveDatabaseListener listener{};
  std::atomic<int> started{0};
  std::atomic<int> stopped{0};
  std::atomic<int> cleanups{0};
  std::atomic<int> stateAtStop{-1};

  Observer() {
    listener.onStarted = [](QEXEventActiveDatabase *, void *param, REDAWorker *) {
      static_cast<Observer *>(param)->started.fetch_add(1);
    };
    listener.onStartedParam = this;
    listener.onStopped = [](QEXEventActiveDatabase *db, void *param, REDAWorker *) {
      auto *self = static_cast<Observer *>(param);
      self->stateAtStop = db->state.load();
      self->stopped.fetch_add(1);
    };
    listener.onStoppedParam = this;
    listener.onCleanup = [](QEXEventActiveDatabaseListener *l, REDAWorker *) {
      static_cast<Observer *>(l->onCleanupParam)->cleanups.fetch_add(1);
    };
    listener.onCleanupParam = this;
  }
};

// A timer whose start fails: the thread then stops without ever running.
int32_t failingStart(QEXEventTimer *) { return 0; }

class ActiveDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = REDAWorkerFactory_new(32);
    ASSERT_NE(nullptr, factory);
    worker = REDAWorkerFactory_createWorker(factory, "owner");
    adminEA = REDAWorkerFactory_createExclusiveArea(factory, 50);
    timer = QEXEventSmartTimer_new();
    ASSERT_TRUE(worker && adminEA && timer);
    QEXEventActiveDatabaseProperty_getDefault(&property);
    property.cleanupPeriod = ntpFromMilliseconds(20);
  }
  void TearDown() override {
    if (active != nullptr) {
      if (active->state.load() == QEX_EVENT_THREAD_STATE_RUNNING) {
        EXPECT_EQ(1, QEXEventActiveDatabase_shutdown(active, worker));
      }
      EXPECT_TRUE(eventually([&] { return observer.stopped.load() == 1; }));
      EXPECT_EQ(1, QEXEventActiveDatabase_delete(active, worker));
    }
    QEXEventSmartTimer_delete(timer);
    REDAWorkerFactory_destroyExclusiveArea(factory, adminEA);
    REDAWorkerFactory_destroyWorker(factory, worker);
    EXPECT_EQ(0, REDAWorkerFactory_getWorkerCount(factory));  // the thread's worker went too
    REDAWorkerFactory_delete(factory);
  }
  QEXEventActiveDatabase *create(const QEXEventActiveDatabaseProperty *p) {
    return QEXEventActiveDatabase_new(factory, adminEA, timer, &observer.listener, p, nullptr, worker);
  }

  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDAExclusiveArea *adminEA = nullptr;
  QEXEventSmartTimer *timer = nullptr;
  QEXEventActiveDatabaseProperty property{};
  Observer observer;
  QEXEventActiveDatabase *active = nullptr;
};

// Creation returns once the thread runs. A null property gives the name rDtb0000 and a 30 s
// period; shutdown wakes the thread at once, which cleans an empty database, finds it deletable
// and stops.
TEST_F(ActiveDatabaseTest, DefaultsAndAPromptStopOfAnEmptyDatabase) {
  EventLogCapture log;
  active = create(nullptr);
  ASSERT_NE(nullptr, active);
  EXPECT_EQ(QEX_EVENT_THREAD_STATE_RUNNING, active->state.load());
  EXPECT_EQ(1, observer.started.load());
  EXPECT_STREQ("rDtb0000", QEXEventActiveDatabase_getName(active));
  QEXEventActiveDatabaseProperty got;
  std::memset(&got, 0xFF, sizeof got);
  QEXEventActiveDatabase_getProperty(active, &got, worker);
  EXPECT_EQ(30, got.cleanupPeriod.sec);
  EXPECT_EQ(0u, got.cleanupPeriod.frac);
  EXPECT_EQ(2, got.databaseProperty.growth.initial);
  EXPECT_EQ(0x12, got.threadOptions);
  EXPECT_TRUE(log.contains("database gc thread starting up: name=rDtb0000, priority=0, stack=-1B"));

  EXPECT_EQ(1, QEXEventActiveDatabase_shutdown(active, worker));  // the 30 s sleep ends now
  EXPECT_TRUE(log.contains("owner shutting down"));
  ASSERT_TRUE(eventually([&] { return observer.stopped.load() == 1; }));
  EXPECT_EQ(1, observer.cleanups.load());
  EXPECT_EQ(QEX_EVENT_THREAD_STATE_SHUTTING_DOWN, observer.stateAtStop.load());  // onStopped comes first
  EXPECT_EQ(QEX_EVENT_THREAD_STATE_STOPPED, active->state.load());
  EXPECT_TRUE(eventually([&] { return log.contains("stopped rDtb0000"); }));
  EXPECT_EQ(1, QEXEventActiveDatabase_delete(active, worker));
  active = nullptr;
  EXPECT_EQ(1, QEXEventActiveDatabase_delete(nullptr, worker));
}

// Delete joins the cleanup thread: when it returns the thread is gone, also when the thread was
// still running after its stop report as delete began.
TEST_F(ActiveDatabaseTest, DeleteJoinsTheCleanupThread) {
  korvane::test::LingeringThreadFactory lingering;
  QEXEventActiveDatabase *db =
      QEXEventActiveDatabase_new(factory, adminEA, timer, &observer.listener, &property, lingering.factory, worker);
  ASSERT_NE(nullptr, db);
  EXPECT_EQ(1, lingering.started.load());
  ASSERT_EQ(1, QEXEventActiveDatabase_shutdown(db, worker));
  ASSERT_TRUE(eventually([&] { return observer.stopped.load() == 1; }));
  EXPECT_EQ(1, QEXEventActiveDatabase_delete(db, worker));
  EXPECT_EQ(1, lingering.ended.load());
}

TEST_F(ActiveDatabaseTest, ThreadNames) {
  struct Case {
    int32_t participantId, isIndex;
    const char *name;
  } cases[] = {{2, 1, "rDtb003p2"}, {0x1a2b, 0, "rDtb0031a2b"}};
  for (const Case &c : cases) {
    property.domainId = 3;
    property.participantId = c.participantId;
    property.participantIdIsIndex = c.isIndex;
    observer.stopped = 0;
    QEXEventActiveDatabase *db = create(&property);
    ASSERT_NE(nullptr, db);
    EXPECT_STREQ(c.name, QEXEventActiveDatabase_getName(db));
    EXPECT_EQ(1, QEXEventActiveDatabase_shutdown(db, worker));
    ASSERT_TRUE(eventually([&] { return observer.stopped.load() == 1; }));
    EXPECT_EQ(1, QEXEventActiveDatabase_delete(db, worker));
  }
}

// A record removed from a table is finalized by the cleanup thread within its period, with no
// cleanup run by anyone else.
TEST_F(ActiveDatabaseTest, CleanupThreadPurgesARemovedRecord) {
  active = create(&property);
  ASSERT_NE(nullptr, active);
  REDADatabase *database = active->database;
  REDAExclusiveArea *tableEA = REDADatabase_createExclusiveArea(database, 10, worker);
  ASSERT_NE(nullptr, tableEA);
  REDAOrderedDataType key;
  REDAOrderedDataType_define(&key, 4, 4, &REDAOrderedDataType_compareUInt, nullptr);
  std::atomic<int> finalized{0};
  REDAWeakReference table{};
  const REDAFastBufferPoolGrowthProperty growth = {2, -1, -1};
  ASSERT_EQ(1, REDADatabase_createTable(
                   database, &table, "records", &key, nullptr, nullptr, nullptr, tableEA, nullptr, nullptr,
                   [](void *param, void *, void *, void *, REDAWorker *) {
                     static_cast<std::atomic<int> *>(param)->fetch_add(1);
                   },
                   &finalized, &growth, nullptr, worker));
  REDACursorPerWorker *cursors = REDADatabase_createCursorPerWorker(database, &table);
  ASSERT_NE(nullptr, cursors);
  auto *cursor = static_cast<REDACursor *>(REDAWorker_assertObject(worker, cursors->_objectPerWorker));
  ASSERT_NE(nullptr, cursor);
  const uint32_t k = 7;
  ASSERT_EQ(1, REDACursor_start(cursor, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(cursor, nullptr));
  ASSERT_EQ(1, REDACursor_assertRecord(cursor, nullptr, nullptr, nullptr, &k, nullptr));
  ASSERT_EQ(1, REDACursor_gotoKeyEqual(cursor, nullptr, &k));
  ASSERT_EQ(1, REDACursor_removeRecord(cursor, nullptr, nullptr));
  REDACursor_finish(cursor);
  EXPECT_EQ(0, finalized.load());
  EXPECT_TRUE(eventually([&] { return finalized.load() == 1; }));
  EXPECT_GE(observer.cleanups.load(), 1);

  // Take the table and its area away again; the thread frees them.
  ASSERT_EQ(1, REDACursor_start(cursor, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(cursor, nullptr));
  ASSERT_EQ(1, REDACursor_removeTable(cursor, nullptr, nullptr));
  REDACursor_finish(cursor);
  REDADatabase_destroyCursorPerWorker(database, cursors, worker);
  REDADatabase_destroyExclusiveArea(database, tableEA, worker);
}

// After shutdown the thread goes on cleaning, period after period, while the database is not
// deletable (an area is still held); delete is refused meanwhile, as while running. Once the area
// is released the next cleanup finds the database deletable and the thread ends.
TEST_F(ActiveDatabaseTest, CleansAfterShutdownUntilDeletableAndRefusesDeleteMeanwhile) {
  EventLogCapture log;
  active = create(&property);
  ASSERT_NE(nullptr, active);
  REDAExclusiveArea *held = REDADatabase_createExclusiveArea(active->database, 20, worker);
  ASSERT_NE(nullptr, held);
  ASSERT_TRUE(eventually([&] { return observer.cleanups.load() >= 1; }));
  EXPECT_EQ(0, QEXEventActiveDatabase_delete(active, worker));  // running
  EXPECT_TRUE(log.contains("QEXEventActiveDatabase_delete:!precondition"));

  ASSERT_EQ(1, QEXEventActiveDatabase_shutdown(active, worker));
  const int atShutdown = observer.cleanups.load();
  ASSERT_TRUE(eventually([&] { return observer.cleanups.load() >= atShutdown + 3; }));
  EXPECT_EQ(QEX_EVENT_THREAD_STATE_SHUTTING_DOWN, active->state.load());
  EXPECT_EQ(0, observer.stopped.load());
  log.clear();
  EXPECT_EQ(0, QEXEventActiveDatabase_delete(active, worker));    // shutting down
  EXPECT_EQ(0, QEXEventActiveDatabase_shutdown(active, worker));  // only a running one
  EXPECT_EQ(2, log.count("!precondition"));

  REDADatabase_destroyExclusiveArea(active->database, held, worker);
  ASSERT_TRUE(eventually([&] { return observer.stopped.load() == 1; }));
  EXPECT_EQ(1, QEXEventActiveDatabase_delete(active, worker));
  active = nullptr;
}

// A thread that cannot start its timer stops without running; delete then is refused as long as
// the database is not deletable, and can be repeated.
TEST_F(ActiveDatabaseTest, DeleteCanBeRepeatedWhileTheDatabaseRefuses) {
  EventLogCapture log;
  QEXEventTimer broken = *static_cast<QEXEventTimer *>(timer);
  broken.start = &failingStart;
  QEXEventActiveDatabase *db =
      QEXEventActiveDatabase_new(factory, adminEA, &broken, &observer.listener, &property, nullptr, worker);
  ASSERT_NE(nullptr, db);
  ASSERT_TRUE(eventually([&] { return observer.stopped.load() == 1; }));
  EXPECT_EQ(0, observer.started.load());
  EXPECT_TRUE(log.contains("!start timer"));
  EXPECT_EQ(0, QEXEventActiveDatabase_shutdown(db, worker));

  REDAExclusiveArea *held = REDADatabase_createExclusiveArea(db->database, 20, worker);
  ASSERT_NE(nullptr, held);
  EXPECT_EQ(0, QEXEventActiveDatabase_delete(db, worker));
  EXPECT_TRUE(log.contains("!delete parent"));
  EXPECT_EQ(nullptr, db->thread);  // the thread is gone, the database stays
  REDADatabase_destroyExclusiveArea(db->database, held, worker);
  EXPECT_EQ(1, QEXEventActiveDatabase_delete(db, worker));
}

// A thread factory that breaks the start confirmation of the thread it creates: the semaphore the
// thread gives and creation takes answers with an error.
struct UnconfirmedStartThreadFactory {
  QEXOsapiThreadFactory *factory = nullptr;
  UnconfirmedStartThreadFactory() { factory = QEXOsapiThreadFactory_new(&create, &destroy, this); }
  ~UnconfirmedStartThreadFactory() { QEXOsapiThreadFactory_delete(factory); }
  UnconfirmedStartThreadFactory(const UnconfirmedStartThreadFactory &) = delete;
  UnconfirmedStartThreadFactory &operator=(const UnconfirmedStartThreadFactory &) = delete;
  static void *create(QEXOsapiThreadFactory *f, const char *name, int32_t priority, int32_t options,
                      int32_t stackSize, const QEXOsapiCpuBitmap *cpu, QEXOsapiThreadOnSpawnedMethod entry,
                      void *param) {
    static_cast<QEXEventActiveDatabaseThread *>(param)->activeDatabase->syncSemaphore->kind = 0;
    return QEXOsapiThreadFactory_defaultCreateThread(f, name, priority, options, stackSize, cpu, entry, param);
  }
  static void destroy(QEXOsapiThreadFactory *f, void *thread) { QEXOsapiThreadFactory_defaultDestroyThread(f, thread); }
};

// Creation on another thread: a creation that never returns ends the test program with a failure
// rather than hanging it.
QEXEventActiveDatabase *newWithin(std::chrono::seconds limit, REDAWorkerFactory *factory, REDAExclusiveArea *adminEA,
                                  QEXEventTimer *timer, QEXEventActiveDatabaseListener *listener,
                                  const QEXEventActiveDatabaseProperty *property, QEXOsapiThreadFactory *threads,
                                  REDAWorker *worker) {
  auto made = std::make_shared<std::promise<QEXEventActiveDatabase *>>();
  auto result = made->get_future();
  std::thread([=] { made->set_value(QEXEventActiveDatabase_new(factory, adminEA, timer, listener, property, threads, worker)); })
      .detach();
  if (result.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "QEXEventActiveDatabase_new did not return within %lld s\n", static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  return result.get();
}

// A failed start confirmation stops the started thread and frees everything once it has ended;
// nothing is left running or allocated (the sanitizer build checks the leaks).
TEST_F(ActiveDatabaseTest, AFailedStartConfirmationEndsTheThreadAndFreesEverything) {
  EventLogCapture log;
  UnconfirmedStartThreadFactory broken;
  QEXEventActiveDatabase *db = newWithin(std::chrono::seconds(30), factory, adminEA, timer, &observer.listener,
                                         &property, broken.factory, worker);
  EXPECT_EQ(nullptr, db);
  EXPECT_TRUE(log.contains("!take semaphore"));
  EXPECT_EQ(1, observer.stopped.load()) << "the thread ended before creation returned";
}

// When the started thread cannot end yet (its database is not deletable), creation leaves the
// record shutting down instead of dropping it with the thread still using it: delete is refused
// until the thread has stopped, and then finishes it.
TEST_F(ActiveDatabaseTest, AFailedStartConfirmationWithAThreadThatCannotEndLeavesARecordThatDeleteFinishes) {
  EventLogCapture log;
  UnconfirmedStartThreadFactory broken;
  struct Holder {
    Observer *observer;
    std::atomic<REDAExclusiveArea *> held{nullptr};
    std::atomic<REDADatabase *> database{nullptr};
  } holder{&observer};
  // The first cleanup makes an area in the database, which keeps it from being deletable.
  observer.listener.onCleanupParam = &holder;
  observer.listener.onCleanup = [](QEXEventActiveDatabaseListener *l, REDAWorker *w) {
    auto *h = static_cast<Holder *>(l->onCleanupParam);
    h->observer->cleanups.fetch_add(1);
    if (h->held.load() == nullptr && h->database.load() != nullptr) {
      h->held = REDADatabase_createExclusiveArea(h->database.load(), 20, w);
    }
  };
  // The database is known to the listener before the thread's first cleanup: through the record
  // the factory is handed.
  struct Spy {
    static void *create(QEXOsapiThreadFactory *f, const char *name, int32_t priority, int32_t options,
                        int32_t stackSize, const QEXOsapiCpuBitmap *cpu, QEXOsapiThreadOnSpawnedMethod entry,
                        void *param) {
      auto *record = static_cast<QEXEventActiveDatabaseThread *>(param);
      static_cast<Holder *>(record->activeDatabase->listener->onCleanupParam)->database = record->activeDatabase->database;
      return UnconfirmedStartThreadFactory::create(f, name, priority, options, stackSize, cpu, entry, param);
    }
  };
  QEXOsapiThreadFactory *spying = QEXOsapiThreadFactory_new(&Spy::create, &UnconfirmedStartThreadFactory::destroy, nullptr);
  ASSERT_NE(nullptr, spying);
  QEXEventActiveDatabase *db =
      newWithin(std::chrono::seconds(30), factory, adminEA, timer, &observer.listener, &property, spying, worker);
  ASSERT_NE(nullptr, db);
  EXPECT_TRUE(log.contains("kept for a later delete")) << log.text();
  EXPECT_EQ(QEX_EVENT_THREAD_STATE_SHUTTING_DOWN, db->state.load());
  EXPECT_EQ(0, QEXEventActiveDatabase_delete(db, worker));
  ASSERT_NE(nullptr, holder.held.load());
  REDADatabase_destroyExclusiveArea(db->database, holder.held.load(), worker);
  ASSERT_TRUE(eventually([&] { return observer.stopped.load() == 1; }));
  EXPECT_EQ(1, QEXEventActiveDatabase_delete(db, worker));
  QEXOsapiThreadFactory_delete(spying);
}

TEST_F(ActiveDatabaseTest, CreationArgumentChecks) {
  EventLogCapture log;
  EXPECT_EQ(nullptr, QEXEventActiveDatabase_new(nullptr, adminEA, timer, &observer.listener, nullptr, nullptr, worker));
  EXPECT_EQ(nullptr, QEXEventActiveDatabase_new(factory, nullptr, timer, &observer.listener, nullptr, nullptr, worker));
  EXPECT_EQ(nullptr, QEXEventActiveDatabase_new(factory, adminEA, timer, nullptr, nullptr, nullptr, worker));
  EXPECT_EQ(3, log.count("!precondition"));
  // Without a worker the database can't be made; nothing is left behind.
  EXPECT_EQ(nullptr, QEXEventActiveDatabase_new(factory, adminEA, timer, &observer.listener, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.contains("!create parent"));
  EXPECT_EQ(0, QEXEventActiveDatabase_shutdown(nullptr, worker));
}

}  // namespace
