#include "containers/active_database.h"

#include <cstdio>
#include <cstring>

#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = QEXEventLog_SUBMODULE_ACTIVE_DATABASE;
constexpr int kThreadNameSize = 32;
// How long delete waits for a thread that its factory did not join: 50 checks, 100 ms apart.
constexpr int kExitChecks = 50;
constexpr QEXNtpTime kExitCheckPeriod = {0, 0x19998400u};

// A null worker is refused here, without the precondition line the enter itself would log.
bool enterAdmin(QEXEventActiveDatabase *me, REDAWorker *worker, const char *methodName) {
  if (worker == nullptr || !REDAWorker_enterExclusiveArea(worker, nullptr, me->adminEA)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, methodName, &REDA_LOG_WORKER_EA_FAILURE_s,
                REDAWorker_getLogName(worker));
    return false;
  }
  return true;
}

bool leaveAdmin(QEXEventActiveDatabase *me, REDAWorker *worker, const char *methodName) {
  return REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->adminEA, QEXEventLog_g_module, SUB, methodName);
}

// Waits a bounded time for the thread's last access; true once it has passed.
bool waitForThreadExit(const QEXEventActiveDatabaseThread *thread) {
  for (int i = 0; i < kExitChecks && thread->exited.load(std::memory_order_acquire) == 0; ++i) {
    QEXOsapiThread_sleep(&kExitCheckPeriod);
  }
  return thread->exited.load(std::memory_order_acquire) != 0;
}

// Joins the thread and frees everything; 0 (and the record kept) when the thread has not ended or
// the database is not yet deletable.
int releaseActiveDatabase(QEXEventActiveDatabase *me, REDAWorker *worker) {
  const char *const METHOD_NAME = "QEXEventActiveDatabase_delete";
  if (me->thread != nullptr) {
    if (me->thread->thread != nullptr) {
      // The default factory waits for the thread's end here.
      QEXOsapiThreadFactory_destroyThread(me->threadFactory, me->thread->thread);
      me->thread->thread = nullptr;
    }
    // A factory of the caller may not wait: the thread's last access then still has to pass.
    if (!waitForThreadExit(me->thread)) {
      // Never free what a running thread uses: refuse, and let the owner try again.
      QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_DESTRUCTION_FAILURE_s,
                  "thread");
      return 0;
    }
    if (me->thread->worker != nullptr) {
      REDAWorkerFactory_destroyWorker(me->workerFactory, me->thread->worker);
    }
    QEXOsapiHeap_freeStructure(me->thread);
    me->thread = nullptr;
  }
  if (me->ownsThreadFactory && me->threadFactory != nullptr) {
    QEXOsapiThreadFactory_delete(me->threadFactory);
  }
  me->threadFactory = nullptr;
  me->ownsThreadFactory = 0;
  if (me->database != nullptr) {
    if (!REDADatabase_delete(me->database, worker)) {
      QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_DESTRUCTION_FAILURE_s,
                  "parent");
      return 0;
    }
    me->database = nullptr;
  }
  if (me->syncSemaphore != nullptr) {
    QEXOsapiSemaphore_delete(me->syncSemaphore);
  }
  QEXOsapiHeap_freeStructure(me);
  return 1;
}

}  // namespace

void QEXEventActiveDatabaseProperty_getDefault(QEXEventActiveDatabaseProperty *property) {
  std::memset(property, 0, sizeof *property);
  property->databaseProperty = REDA_DATABASE_PROPERTY_DEFAULT;
  property->threadPriority = 0;
  property->threadStackSize = -1;
  property->threadOptions = 0x12;
  property->cleanupPeriod = QEXNtpTime{30, 0};
}

const char *QEXEventActiveDatabase_getName(const QEXEventActiveDatabase *activeDatabase) {
  if (activeDatabase == nullptr || activeDatabase->thread == nullptr || activeDatabase->thread->worker == nullptr) {
    return nullptr;
  }
  return activeDatabase->thread->worker->_name;
}

QEXEventActiveDatabase *QEXEventActiveDatabase_new(REDAWorkerFactory *workerFactory, REDAExclusiveArea *adminEA,
                                                   QEXEventTimer *timer, QEXEventActiveDatabaseListener *listener,
                                                   const QEXEventActiveDatabaseProperty *property,
                                                   QEXOsapiThreadFactory *threadFactory, REDAWorker *worker) {
  const char *const METHOD_NAME = "QEXEventActiveDatabase_new";
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME,
                            workerFactory == nullptr || adminEA == nullptr || listener == nullptr || timer == nullptr,
                            return nullptr);
  QEXEventActiveDatabase *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXEventActiveDatabase", QEXEventLog_g_module, SUB,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  me->state.store(QEX_EVENT_THREAD_STATE_CREATED, std::memory_order_relaxed);
  me->listener = listener;
  me->workerFactory = workerFactory;
  me->adminEA = adminEA;
  me->timer = timer;

  QEXEventActiveDatabaseProperty defaults;
  if (property == nullptr) {
    QEXEventActiveDatabaseProperty_getDefault(&defaults);
    property = &defaults;
  }
  me->threadPriority = property->threadPriority;
  me->threadStackSize = property->threadStackSize;
  me->threadOptions = property->threadOptions;
  me->threadCpuBitmap = property->threadCpuBitmap;
  me->cleanupPeriod = property->cleanupPeriod;

  const char *failure = nullptr;
  char threadName[kThreadNameSize] = "";
  me->threadFactory = QEXEventThread_assertThreadFactory(threadFactory, &me->ownsThreadFactory);
  if (me->threadFactory == nullptr) {
    failure = "thread factory";
  }
  if (failure == nullptr) {
    me->database = REDADatabase_new(workerFactory, adminEA, &property->databaseProperty, worker);
    if (me->database == nullptr) {
      failure = "parent";
    }
  }
  if (failure == nullptr) {
    me->syncSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
    if (me->syncSemaphore == nullptr) {
      failure = "synchronization semaphore";
    }
  }
  if (failure == nullptr) {
    if (QEXOsapiHeap_allocateStructureOrLog(&me->thread, "struct QEXEventActiveDatabaseThread", QEXEventLog_g_module,
                                            SUB, METHOD_NAME) != nullptr) {
      me->thread->activeDatabase = me;
      // Until a thread runs there is nothing to wait for.
      me->thread->exited.store(1, std::memory_order_relaxed);
      QEXEventThread_formatName(threadName, sizeof threadName, "rDtb", property->domainId, property->participantId,
                                property->participantIdIsIndex);
      me->thread->worker = REDAWorkerFactory_createWorker(workerFactory, threadName);
      if (me->thread->worker == nullptr) {
        failure = threadName;
      }
    }
  }
  bool started = false;
  if (failure == nullptr && me->thread != nullptr) {
    me->thread->exited.store(0, std::memory_order_relaxed);
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME,
                &QEXEvent_LOG_GC_THREAD_STARTING_UP_sdd, threadName, me->threadPriority, me->threadStackSize);
    me->thread->thread =
        QEXOsapiThreadFactory_createThread(me->threadFactory, threadName, me->threadPriority, me->threadOptions,
                                           me->threadStackSize, &me->threadCpuBitmap,
                                           QEXEventActiveDatabaseThread_loop, me->thread);
    if (me->thread->thread == nullptr) {
      me->thread->exited.store(1, std::memory_order_release);
      failure = threadName;
    } else {
      started = true;
    }
  }
  if (started) {
    // Wait until the thread has started (it then runs, or has stopped on a failed timer start), so
    // that shutdown and delete never meet a thread that has not yet set its state.
    if (QEXOsapiSemaphore_take(me->syncSemaphore, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      return me;
    }
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    // The thread is started, and may not yet have set its state: ask it to stop either way (it
    // then never reports itself running), and free nothing it uses before it has ended.
    int32_t state = me->state.load(std::memory_order_acquire);
    while ((state == QEX_EVENT_THREAD_STATE_CREATED || state == QEX_EVENT_THREAD_STATE_RUNNING) &&
           !me->state.compare_exchange_weak(state, QEX_EVENT_THREAD_STATE_SHUTTING_DOWN, std::memory_order_acq_rel)) {
    }
    me->timer->wakeup(me->timer);
    if (waitForThreadExit(me->thread) && releaseActiveDatabase(me, worker)) {
      return nullptr;
    }
    // The thread goes on until its database can be deleted, or the database refused: the record
    // stays, never running, and the owner's delete finishes it once the thread has stopped.
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                "start confirmation: the active database is kept for a later delete");
    return me;
  }
  if (failure != nullptr) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, failure);
  }
  me->state.store(QEX_EVENT_THREAD_STATE_STOPPED, std::memory_order_release);
  releaseActiveDatabase(me, worker);
  return nullptr;
}

void *QEXEventActiveDatabaseThread_loop(void *param) {
  const char *const METHOD_NAME = "QEXEventActiveDatabaseThread_loop";
  auto *record = static_cast<QEXEventActiveDatabaseThread *>(param);
  QEXEventActiveDatabase *me = record->activeDatabase;
  REDAWorker *worker = record->worker;
  const char *name = REDAWorker_getLogName(worker);

  QEXEventThread_begin(worker, SUB, METHOD_NAME);
  bool run = true;
  if (!me->timer->start(me->timer)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "start timer");
    run = false;
  } else {
    // Creation may have given up on its wait for this start and asked the thread to stop already.
    int32_t created = QEX_EVENT_THREAD_STATE_CREATED;
    if (me->state.compare_exchange_strong(created, QEX_EVENT_THREAD_STATE_RUNNING, std::memory_order_acq_rel) &&
        me->listener->onStarted != nullptr) {
      me->listener->onStarted(me, me->listener->onStartedParam, worker);
    }
  }
  if (QEXOsapiSemaphore_give(me->syncSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  }

  int canBeDeleted = 0;
  while (run && (canBeDeleted == 0 || (me->state.load(std::memory_order_acquire) & QEX_EVENT_THREAD_STATE_RUNNING))) {
    if (!QEXEventThread_sleep(me->timer, me->cleanupPeriod, name, SUB, METHOD_NAME)) {
      break;
    }
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD_NAME, &QEXEvent_LOG_COLLECTING_GARBAGE_s,
                name);
    if (me->listener->onCleanup != nullptr) {
      me->listener->onCleanup(me->listener, worker);
    }
    if (!REDADatabase_cleanup(me->database, &canBeDeleted, worker)) {
      QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "cleanup");
      break;
    }
  }

  // The end runs inside the admin area, so that delete never sees it half done.
  const bool entered = enterAdmin(me, worker, METHOD_NAME);
  if (me->listener->onStopped != nullptr) {
    me->listener->onStopped(me, me->listener->onStoppedParam, worker);
  }
  me->state.store(QEX_EVENT_THREAD_STATE_STOPPED, std::memory_order_release);
  QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME, &QEX_LOG_STOPPED_s, name);
  if (entered) {
    leaveAdmin(me, worker, METHOD_NAME);
  }
  record->exited.store(1, std::memory_order_release);
  return nullptr;
}

int QEXEventActiveDatabase_shutdown(QEXEventActiveDatabase *activeDatabase, REDAWorker *worker) {
  const char *const METHOD_NAME = "QEXEventActiveDatabase_shutdown";
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME, activeDatabase == nullptr || worker == nullptr,
                            return 0);
  int32_t expected = QEX_EVENT_THREAD_STATE_RUNNING;
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME,
                            activeDatabase->state.load(std::memory_order_acquire) != QEX_EVENT_THREAD_STATE_RUNNING,
                            return 0);
  QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME, &QEXEvent_LOG_SHUTTING_DOWN_s,
              REDAWorker_getLogName(worker));
  // The thread may stop on a failure meanwhile; its stopped state is then kept.
  activeDatabase->state.compare_exchange_strong(expected, QEX_EVENT_THREAD_STATE_SHUTTING_DOWN,
                                                std::memory_order_acq_rel);
  if (!activeDatabase->timer->wakeup(activeDatabase->timer)) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                "wake up for garbage collection");
    return 0;
  }
  return 1;
}

int QEXEventActiveDatabase_delete(QEXEventActiveDatabase *activeDatabase, REDAWorker *worker) {
  const char *const METHOD_NAME = "QEXEventActiveDatabase_delete";
  if (activeDatabase == nullptr) {
    return 1;
  }
  QEXEventActiveDatabase *me = activeDatabase;
  if (!enterAdmin(me, worker, METHOD_NAME)) {
    return 0;
  }
  const int32_t state = me->state.load(std::memory_order_acquire);
  const bool refused = state == QEX_EVENT_THREAD_STATE_RUNNING || state == QEX_EVENT_THREAD_STATE_SHUTTING_DOWN;
  if (refused) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
  }
  if (!leaveAdmin(me, worker, METHOD_NAME) || refused) {
    return 0;
  }

  return releaseActiveDatabase(me, worker);
}

void QEXEventActiveDatabase_getProperty(QEXEventActiveDatabase *activeDatabase,
                                        QEXEventActiveDatabaseProperty *property, REDAWorker *worker) {
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, "QEXEventActiveDatabase_getProperty",
                            activeDatabase == nullptr || property == nullptr || worker == nullptr, return);
  REDADatabase_getProperty(activeDatabase->database, &property->databaseProperty, worker);
  property->threadPriority = activeDatabase->threadPriority;
  property->threadStackSize = activeDatabase->threadStackSize;
  property->threadOptions = activeDatabase->threadOptions;
  property->threadCpuBitmap = activeDatabase->threadCpuBitmap;
  property->cleanupPeriod = activeDatabase->cleanupPeriod;
}
