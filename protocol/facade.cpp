/*
 * Builds, runs and takes down the messaging parts of a protocol facade. The threaded facade keeps
 * a table of receive threads matched to its entry ports; each one receives a datagram, has it
 * parsed and gives the receive resource back. Two counts under one mutex steer its end:
 * preShutdownWakeup waits until no thread is left, shutdown until every counted part has reported
 * its stop, and delete refuses to run before that. The thread-less facade does its work on the
 * caller's thread through processMessage and fireEvents, and runs the database cleanup itself when
 * deleted.
 */
#include "protocol/facade.h"

#include <cstdio>
#include <cstring>

#include "containers/logger.h"
#include "platform/heap.h"
#include "protocol/commend_log.h"
#include "protocol/comparators.h"
#include "protocol/unreachable_locator_log.h"

// One string serves as the name of the thread table and as the argument of the log lines about it.
const char *const COMMEND_ACTIVE_FACADE_THREAD_TABLE_NAME = "RCV";

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_FACADE;
const char *const RCV = COMMEND_ACTIVE_FACADE_THREAD_TABLE_NAME;

// Gives the worker its own cursor of the table, made on first use. A null per-worker object, as
// after a creation that stopped early, gives null, which startCursor reports as a failed start.
REDACursor *cursorOf(REDACursorPerWorker *perWorker, REDAWorker *worker) {
  return perWorker == nullptr ? nullptr
                              : static_cast<REDACursor *>(REDAWorker_assertObject(worker, perWorker->_objectPerWorker));
}

// The worker's cursor of the thread table, started; null after "!start RCV".
REDACursor *startCursor(REDACursorPerWorker *perWorker, const char *method, uint32_t level, REDAWorker *worker) {
  REDACursor *c = cursorOf(perWorker, worker);
  if (c == nullptr || !REDACursor_start(c, nullptr)) {
    COMMEND_log(SUB, level, method, &COMMENDLog_START_FAILURE_s, RCV);
    return nullptr;
  }
  return c;
}

// Deletes the message generator and interpreter, the receiver, the sender and the job dispatcher
// that both facades hold, those that exist, the last made first.
void deleteMessagingParts(COMMENDFacade *me, REDAWorker *worker) {
  if (me->generator != nullptr) MIGGenerator_delete(me->generator, worker);
  if (me->interpreter != nullptr) MIGInterpreter_delete(me->interpreter, worker);
  if (me->receiver != nullptr) QEXNetioReceiver_delete(me->receiver, worker);
  if (me->sender != nullptr) QEXNetioSender_delete(me->sender, worker);
  if (me->jobDispatcher != nullptr) QEXEventJobDispatcher_delete(me->jobDispatcher, worker);
}

// Logs its own failure, so callers only have to back out. After a false result the fields guarded
// by the mutex must not be touched.
bool takeMutex(COMMENDActiveFacade *me, const char *method) {
  if (QEXOsapiSemaphore_take(me->mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return false;
  }
  return true;
}

bool giveMutex(COMMENDActiveFacade *me, const char *method) {
  if (QEXOsapiSemaphore_give(me->mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return false;
  }
  return true;
}

// Changes one of the two counts under the mutex and logs the new value. The semaphore is given
// under the mutex too: the shutdown reads the counts under it, and once it reads the last change
// it may delete the facade, so no thread may reach the facade after it let the mutex go.
void changeCount(COMMENDActiveFacade *me, int32_t COMMENDActiveFacade::*count, int32_t by, const char *what,
                 const char *method) {
  // Without a mutex nothing is counted. That is the state of a facade whose creation failed before
  // the mutex was made, when no thread or part exists either.
  if (me->mutex == nullptr || !takeMutex(me, method)) {
    return;
  }
  // The new value is copied while the mutex is held, because the log lines after giveMutex may run
  // when the facade is already gone. They use only this copy and the texts passed in.
  const int32_t value = (me->*count += by);
  if (me->countChanged != nullptr) QEXOsapiSemaphore_give(me->countChanged);
  giveMutex(me, method);
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_REF_COUNT_sd, what, value);
  if (value < 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INVARIANCE_VIOLATION);
  }
}

// Reads a count under the mutex; false when the mutex fails.
bool readCount(COMMENDActiveFacade *me, int32_t COMMENDActiveFacade::*count, int32_t *value, const char *method) {
  if (!takeMutex(me, method)) return false;
  *value = me->*count;
  return giveMutex(me, method);
}

// Counts the parts whose stop the shutdown must wait for: the thread table, the event generator,
// the sender, the receiver and the interpreter. Creation adds 1 as each comes into being and its
// stop callback takes 1 away. The job dispatcher is not among them; only its threads are counted.
void countActiveObject(COMMENDActiveFacade *me, int32_t by, const char *method) {
  changeCount(me, &COMMENDActiveFacade::activeObjectCount, by, "active object count", method);
}

// The acquire load pairs with the release stores of the state, so a thread that sees RUNNING also
// sees the parts that creation stored before it.
bool isRunning(const COMMENDActiveFacade *me) {
  return me->state.load(std::memory_order_acquire) == COMMEND_ACTIVE_FACADE_STATE_RUNNING;
}

// The listener and each of its two callbacks are optional. The call runs on the thread that starts
// or stops, without the facade's mutex.
void callThreadListener(COMMENDActiveFacade *me, bool started, REDAWorker *worker) {
  const COMMENDActiveFacadeThreadListener *l = me->threadListener;
  if (l == nullptr) return;
  if (started && l->onThreadStarted != nullptr) l->onThreadStarted(me, l->onThreadStartedParam, worker);
  if (!started && l->onThreadStopped != nullptr) l->onThreadStopped(me, l->onThreadStoppedParam, worker);
}

// Asks the active database's own timer to run a cleanup pass, which is where removed records and
// tables get finalized. The pass is only requested here, so its effects show up later through the
// finalize callbacks and the counts.
int wakeCleanup(COMMENDActiveFacade *me) {
  QEXEventTimer *timer = me->activeDatabase != nullptr ? me->activeDatabase->timer : nullptr;
  return timer != nullptr && timer->wakeup(timer) ? 1 : 0;
}

// Adapts the interpreter's callback type to the common stop handler, which ignores its first
// argument.
void onInterpreterStopped(MIGInterpreter *, void *facade, REDAWorker *worker) {
  COMMENDActiveFacade_onStopped(nullptr, facade, worker);
}

}  // namespace

// Fills in every default except the identity: the creation functions refuse a hostId or appId of
// 0, so the caller has to set both before using the property.
void COMMENDActiveFacadeProperty_getDefault(COMMENDActiveFacadeProperty *p) {
  *p = COMMENDActiveFacadeProperty{};
  p->passiveEventGeneratorProperty = QEX_EVENT_PASSIVE_GENERATOR_PROPERTY_DEFAULT;
  p->jobDispatcherProperty = {0, {20, -1, 20}, {50, -1, 50}, {10, -1, 10}, {10, -1, 10}, {3, -1, 3}, {3, -1, 3}, 0, 0,
                              0};
  p->generatorProperty = MIG_GENERATOR_PROPERTY_DEFAULT;
  p->generatorProperty.computeCrc = 0;
  p->interpreterProperty = MIG_INTERPRETER_PROPERTY_DEFAULT;
  p->receiverProperty = {2, {16, -1, -1}, {8, -1, -1}};
  p->senderProperty = {{32, -1, -1}, {64, -1, -1}, {256, -1, -1}};
  p->activeEventGeneratorProperty = QEX_EVENT_ACTIVE_GENERATOR_PROPERTY_DEFAULT;
  p->receiveThreadPriority = 0;
  p->receiveThreadStackSize = -1;
  p->receiveThreadOptions = 0x12;
  // A size of -2 means to be determined: addReceiverThread replaces it with the largest message
  // size that the configurator reports. Any other value that is not positive makes it refuse to
  // start a thread.
  p->receiveBufferSize = -2;
  p->receiveBufferAlignment = 4;
  p->threadTableAllocation = {8, -1, -1};
  // Three whole seconds, the longest that one wait for a count lasts before the shutdown loops
  // look again. It does not limit the shutdown as a whole.
  p->shutdownPollPeriod = {3, 0};
}

// ---- The threaded facade: slots ----------------------------------------------------------------

int COMMENDActiveFacade_addEntryport(COMMENDFacade *facade, REDAWeakReference *entryportOut,
                                     const QEXNetioLocatorInfo *entryport, REDAWorker *worker) {
  const char *const METHOD = "COMMENDActiveFacade_addEntryport";
  auto *me = static_cast<COMMENDActiveFacade *>(facade);
  COMMEND_preconditionNoText(SUB, METHOD, me == nullptr || entryport == nullptr || worker == nullptr, return 0);
  // The area is held from the add through the comparison of threads with ports, so that another
  // add or remove cannot change one of the two numbers in between.
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, me->exclusiveArea)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_WORKER_EA_FAILURE_s, REDAWorker_getLogName(worker));
    return 0;
  }
  int ok = 0;
  bool undone = false;
  // A port added outside the running state would get no thread, since a new receive thread ends as
  // soon as it sees another state.
  if (!isRunning(me)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
  } else if (QEXNetioReceiver_addEntryport(me->receiver, entryportOut, entryport, worker)) {
    const int n = QEXNetioReceiver_getEntryportCount(me->receiver, worker);
    // No thread is surplus any more; those already on their way out still hold their records.
    me->surplusThreadCount.store(0);
    // Leaving threads still have a record in the table, so the target has to include them. With 3
    // ports and 3 records of which 1 is leaving, the target is 4: one thread is added, and 3
    // remain once the leaving one is gone.
    const int leaving = me->leavingThreadCount.load();
    ok = n >= 0 && COMMENDActiveFacade_addReceiverThread(me, n + leaving, worker) >= n + leaving ? 1 : 0;
    if (!ok) {
      // No thread would serve the port: take back this add, so that the caller holds no reference
      // to a port that stays bound, and let the threads it did start go as surplus.
      QEXNetioReceiver_removeEntryport(me->receiver, entryportOut, worker);
      // The caller's reference was filled in by the add. It is cleared so that the failed call
      // does not hand out a reference to a port already taken back.
      REDAWeakReference_setInvalid(entryportOut);
      const int resources = QEXNetioReceiver_getEntryportCount(me->receiver, worker);
      const int threads = COMMENDActiveFacade_getReceiverThreadCount(me, worker) - me->leavingThreadCount.load();
      if (resources >= 0 && threads > resources) me->surplusThreadCount.store(threads - resources);
      undone = true;
    }
  }
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, me->exclusiveArea)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_WORKER_EA_FAILURE_s, REDAWorker_getLogName(worker));
  }
  // The cleanup is woken only after the area is left, and only when a port was taken back, since
  // the receiver's removed records wait for a cleanup pass.
  if (undone) wakeCleanup(me);
  return ok;
}

int COMMENDActiveFacade_removeEntryport(COMMENDFacade *facade, const REDAWeakReference *entryport, REDAWorker *worker) {
  const char *const METHOD = "COMMENDActiveFacade_removeEntryport";
  auto *me = static_cast<COMMENDActiveFacade *>(facade);
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, me->exclusiveArea)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_WORKER_EA_FAILURE_s, REDAWorker_getLogName(worker));
    return 0;
  }
  // The port goes first, so that the count read next already excludes it and the surplus comes out
  // right.
  QEXNetioReceiver_removeEntryport(me->receiver, entryport, worker);
  // Threads left without a receive resource end, so that entry ports that come and go (they follow
  // what remote endpoints announce) cannot pile up idle threads.
  const int resources = QEXNetioReceiver_getEntryportCount(me->receiver, worker);
  // Threads already leaving are not counted again. With 4 records, 1 thread leaving and 2 ports
  // left, 3 threads stay for 2 ports and the surplus is 1.
  const int threads = COMMENDActiveFacade_getReceiverThreadCount(me, worker) - me->leavingThreadCount.load();
  // The surplus is stored as a fresh total and not added to the old one, so several removals in a
  // row do not ask the same thread to go twice.
  if (resources >= 0 && threads > resources) me->surplusThreadCount.store(threads - resources);
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, me->exclusiveArea)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_WORKER_EA_FAILURE_s, REDAWorker_getLogName(worker));
  }
  return wakeCleanup(me);
}

int COMMENDActiveFacade_checkEntryports(COMMENDFacade *facade, int *found, const REDAWeakReference *address,
                                        REDAWorker *worker) {
  auto *me = static_cast<COMMENDActiveFacade *>(facade);
  const int result = QEXNetioReceiver_checkEntryports(me->receiver, found, address, worker);
  // The check's own result is what the caller gets; a wake-up that fails here only delays the
  // cleanup and is not reported.
  wakeCleanup(me);
  return result;
}

// Takes the destination out of the group at once and leaves the freeing to the cleanup. The result
// tells only whether the cleanup could be woken, not whether the destination was found.
int COMMENDActiveFacade_removeDestination(COMMENDFacade *facade, QEXNetioSenderDestinationGroup *group,
                                          const REDAWeakReference *destination, REDAWorker *worker) {
  auto *me = static_cast<COMMENDActiveFacade *>(facade);
  QEXNetioSender_removeDestination(me->sender, group, destination, worker);
  return wakeCleanup(me);
}

// ---- Counters and thread callbacks --------------------------------------------------------------

void COMMENDActiveFacade_threadStarted(COMMENDActiveFacade *me, REDAWorker *) {
  // Counts event, dispatcher and receive threads together, which is the number that
  // preShutdownWakeup waits on.
  changeCount(me, &COMMENDActiveFacade::threadCount, 1, "thread count", "COMMENDActiveFacade_threadStarted");
}

void COMMENDActiveFacade_threadStopped(COMMENDActiveFacade *me, REDAWorker *) {
  changeCount(me, &COMMENDActiveFacade::threadCount, -1, "thread count", "COMMENDActiveFacade_threadStopped");
}

// Shared by the sender, the receiver and, through an adapter, the interpreter. It takes one from
// the active object count, which may be what lets a waiting shutdown finish, so a part must call
// it once and as its last use of the facade.
void COMMENDActiveFacade_onStopped(void *, void *facade, REDAWorker *) {
  countActiveObject(static_cast<COMMENDActiveFacade *>(facade), -1, "COMMENDActiveFacade_onStopped");
}

namespace {
// A thread of the event generator or the job dispatcher started or stopped.
void onPartThread(void *facade, bool started, REDAWorker *worker) {
  auto *me = static_cast<COMMENDActiveFacade *>(facade);
  // The listener runs before the count changes. On a stop the facade is therefore still counted as
  // having this thread while the callback uses it, and preShutdownWakeup cannot return yet.
  callThreadListener(me, started, worker);
  if (started) {
    COMMENDActiveFacade_threadStarted(me, worker);
  } else {
    COMMENDActiveFacade_threadStopped(me, worker);
  }
}
}  // namespace

void COMMENDActiveFacade_onEventThreadStarted(QEXEventActiveGenerator *, void *facade, REDAWorker *worker) {
  onPartThread(facade, true, worker);
}

void COMMENDActiveFacade_onEventThreadStopped(QEXEventActiveGenerator *, void *facade, REDAWorker *worker) {
  // The event generator is one of the parts that report their stop.
  countActiveObject(static_cast<COMMENDActiveFacade *>(facade), -1, "COMMENDActiveFacade_onEventThreadStopped");
  // The thread count drops last, after the listener has been told. Until then preShutdownWakeup
  // keeps waiting, so the facade outlives the callback.
  onPartThread(facade, false, worker);
}

void COMMENDActiveFacade_onDispatcherThreadStarted(QEXEventJobDispatcher *, void *facade, REDAWorker *worker) {
  onPartThread(facade, true, worker);
}

void COMMENDActiveFacade_onDispatcherThreadStopped(QEXEventJobDispatcher *, void *facade, REDAWorker *worker) {
  onPartThread(facade, false, worker);
}

// Called once the database has finalized the thread table, some time after shutdown removed it. It
// balances the 1 that creation added when the table was made.
void COMMENDActiveFacade_onThreadTableFinalized(void *facade, void *, void *, REDAWorker *) {
  const char *const METHOD = "COMMENDActiveFacade_onThreadTableFinalized";
  countActiveObject(static_cast<COMMENDActiveFacade *>(facade), -1, METHOD);
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_STOPPED_s, RCV);
}

namespace {

// Joins and destroys the threads of a list taken off the facade's and frees their loop data. A
// thread that has not ended yet is waited for first, so that its loop data goes only once it no
// longer touches it, whatever the thread factory's destroy does. The facade's mutex is not held.
void joinThreads(COMMENDActiveFacade *me, COMMENDActiveFacadeReceiverLoopData *list) {
  const QEXNtpTime pause = {0, QEXNtpTime_fractionFromMilliseconds(1)};
  while (list != nullptr) {
    COMMENDActiveFacadeReceiverLoopData *next = list->nextUnjoined;
    // The acquire load pairs with the release store at the end of the receive loop. Once it reads
    // nonzero, everything the thread wrote is visible and it will not read its loop data again.
    while (list->ended.load(std::memory_order_acquire) == 0) {
      QEXNtpTime sleep = pause;
      QEXOsapiThread_sleep(&sleep);
    }
    // The factory is needed here, so delete has to run this before it deletes a factory that the
    // facade owns.
    QEXOsapiThreadFactory_destroyThread(me->receiveThreadFactory, list->thread);
    QEXOsapiHeap_freeStructure(list);
    list = next;
  }
}

// Takes the unjoined threads off the facade's list: those that have ended, or with all every one.
COMMENDActiveFacadeReceiverLoopData *takeUnjoined(COMMENDActiveFacade *me, bool all, const char *method) {
  COMMENDActiveFacadeReceiverLoopData *taken = nullptr;
  if (!takeMutex(me, method)) return nullptr;
  // The link points at the pointer that leads to the current entry, first the list head and then a
  // nextUnjoined field. Unlinking an entry is then one store, with no special case for the first.
  COMMENDActiveFacadeReceiverLoopData **link = &me->unjoinedThreads;
  while (*link != nullptr) {
    COMMENDActiveFacadeReceiverLoopData *loop = *link;
    if (all || loop->ended.load(std::memory_order_acquire) != 0) {
      *link = loop->nextUnjoined;
      // Taken entries are pushed at the front, so they come back in reverse order. The list
      // belongs to the caller alone, which is why joinThreads can wait on it without the mutex.
      loop->nextUnjoined = taken;
      taken = loop;
    } else {
      link = &loop->nextUnjoined;
    }
  }
  giveMutex(me, method);
  return taken;
}

}  // namespace

// Frees what a thread record owns: the thread handle with its loop data, and the receive buffer. A
// record whose thread was never created has a null handle, so only its buffer is freed.
void COMMENDActiveFacade_finalizeThreadRecord(void *facade, void *, void *readOnlyArea, void *readWriteArea,
                                              REDAWorker *) {
  const char *const METHOD = "COMMENDActiveFacade_finalizeThreadRecord";
  auto *me = static_cast<COMMENDActiveFacade *>(facade);
  auto *rw = static_cast<COMMENDActiveFacadeThreadRW *>(readWriteArea);
  if (rw != nullptr && rw->thread != nullptr) {
    // The thread has removed this record, but may still be on its way out, waiting for the worker
    // factory; this runs with an area held that the factory's holder may wait for. It is joined
    // here only once it has ended, else later (by a later finalization or the delete).
    COMMENDActiveFacadeReceiverLoopData *loop = rw->loop;
    if (loop != nullptr && me->mutex != nullptr && takeMutex(me, METHOD)) {
      // The handle moves from the record to the loop data, since the record disappears after this
      // call while the join may come much later.
      loop->thread = rw->thread;
      loop->nextUnjoined = me->unjoinedThreads;
      me->unjoinedThreads = loop;
      giveMutex(me, METHOD);
      // Joins every listed thread that has ended, possibly including this one. Those still running
      // stay on the list, so joinThreads does not have to wait here.
      joinThreads(me, takeUnjoined(me, false, METHOD));
    } else {
      // No list to put it on (the facade has no mutex, or taking it failed), or no loop data:
      // destroyed here as it stands, and its loop data with it once the thread has ended (the
      // default factory's destroy waits for that; after any other's it may be left behind).
      QEXOsapiThreadFactory_destroyThread(me->receiveThreadFactory, rw->thread);
      if (loop != nullptr && loop->ended.load(std::memory_order_acquire) != 0) QEXOsapiHeap_freeStructure(loop);
    }
    // Both pointers are cleared because the thread and its data now belong to the list or are
    // gone; a second finalization of the same area would otherwise handle them twice.
    rw->thread = nullptr;
    rw->loop = nullptr;
  }
  auto *buffer = static_cast<COMMENDActiveFacadeReceiveBuffer *>(readOnlyArea);
  if (buffer != nullptr && buffer->address != nullptr) {
    QEXOsapiHeap_freeBufferAligned(buffer->address);
    buffer->address = nullptr;
  }
}

// ---- Receive threads -------------------------------------------------------------------------

int COMMENDActiveFacade_getReceiverThreadCount(COMMENDActiveFacade *me, REDAWorker *worker) {
  // Counts table records, so a thread that has decided to leave still counts until it removes its
  // record. A cursor that cannot be started gives -1, which is distinct from an empty table.
  REDACursor *c =
      startCursor(me->threadTableCursor, "COMMENDActiveFacade_getReceiverThreadCount", QEXLog_LEVEL_ERROR, worker);
  if (c == nullptr) return -1;
  const int n = REDACursor_getTableRecordCount(c);
  REDACursor_finish(c);
  return n;
}

// Adds threads until the table holds targetCount records and returns the number reached, which
// callers compare with their target. Nothing is undone when it stops early: the threads already
// started stay and the caller decides about them. A target at or below the present count adds
// none.
int COMMENDActiveFacade_addReceiverThread(COMMENDActiveFacade *me, int targetCount, REDAWorker *worker) {
  const char *const METHOD = "COMMENDActiveFacade_addReceiverThread";
  int i = COMMENDActiveFacade_getReceiverThreadCount(me, worker);
  if (i < 0) return 0;
  REDACursor *c = startCursor(me->threadTableCursor, METHOD, QEXLog_LEVEL_ERROR, worker);
  if (c == nullptr) return i;
  // The table stays locked until all threads are started. A new thread needs this lock to remove
  // its record, so it cannot take the record away before its handle and loop data are stored
  // there.
  if (!REDACursor_lockTable(c, nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_LOCK_FAILURE_s, RCV);
    REDACursor_finish(c);
    return i;
  }
  // A reference into the facade and not a copy: the buffer size found below and the advanced CPU
  // cursor are kept for the next thread and the next call.
  COMMENDActiveFacadeProperty &p = me->property;
  while (i < targetCount) {
    COMMENDActiveFacadeReceiverLoopData *loop = nullptr;
    if (QEXOsapiHeap_allocateStructureOrLog(&loop, "struct COMMENDActiveFacadeReceiverLoopData", COMMENDLog_g_module,
                                            SUB, METHOD) == nullptr) {
      break;
    }
    char name[32];
    // The name takes the thread's index, the domain and the participant, the last in decimal after
    // a p or in hexadecimal. Index 1, domain 5 and participant 2 give rR01005p2; in the other form
    // participant 26 gives rR010051a.
    if (p.participantIdKind == 1) {
      std::snprintf(name, sizeof name, "rR%02d%03dp%d", i, p.domainId, p.participantId);
    } else {
      std::snprintf(name, sizeof name, "rR%02d%03d%x", i, p.domainId, static_cast<unsigned>(p.participantId));
    }
    if (p.receiveBufferSize == -2) {
      int32_t size = 0;
      if (!QEXNetioConfigurator_getMaxMaxMessageSize(me->configurator, &size, worker) || size <= 0) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s,
                    "failed to determine max max message size");
        QEXOsapiHeap_freeStructure(loop);
        break;
      }
      // Kept in the property, so the configurator is asked only once and getProperty afterwards
      // reports the real size instead of -2.
      p.receiveBufferSize = size;
    }
    if (p.receiveBufferSize <= 0) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_INVALID_s, "receive buffer size");
      QEXOsapiHeap_freeStructure(loop);
      break;
    }
    void *bufferAddress = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&bufferAddress, static_cast<size_t>(p.receiveBufferSize),
                                           p.receiveBufferAlignment) == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_NO_HEAP_STRUCTURE_ALIGNED_dd, p.receiveBufferSize,
                  p.receiveBufferAlignment);
      QEXOsapiHeap_freeStructure(loop);
      break;
    }
    loop->facade = me;
    // Each receive thread gets a worker of its own, which is also the key of its record. Records
    // stay distinct even when two threads end up with the same name.
    loop->worker = REDAWorkerFactory_createWorker(me->workerFactory, name);
    if (loop->worker == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, name);
      QEXOsapiHeap_freeBufferAligned(bufferAddress);
      QEXOsapiHeap_freeStructure(loop);
      break;
    }
    // The buffer goes into the read-only area, which fixes it for the life of the record. The
    // handle and loop data start as null in the read-write area, since the thread does not exist
    // yet.
    const COMMENDActiveFacadeReceiveBuffer ro = {p.receiveBufferSize, static_cast<char *>(bufferAddress)};
    const COMMENDActiveFacadeThreadRW rwInit = {nullptr, nullptr};
    int existed = 0;
    // From success on, the record owns the buffer. Before that point each failure path has to free
    // it by hand; after it, removing the record is enough and a second free would be wrong.
    if (!REDACursor_assertAndReplaceRecord(c, nullptr, &existed, &loop->threadRecord, &loop->worker, &ro, &rwInit,
                                           me->exclusiveArea)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ASSERT_FAILURE_s, name);
      REDAWorkerFactory_destroyWorker(me->workerFactory, loop->worker);
      QEXOsapiHeap_freeBufferAligned(bufferAddress);
      QEXOsapiHeap_freeStructure(loop);
      break;
    }
    auto *rw = static_cast<COMMENDActiveFacadeThreadRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (rw == nullptr) {
      // The record owns the buffer now; its finalization frees it.
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_MODIFY_FAILURE_s, RCV);
      REDACursor_removeRecord(c, nullptr, nullptr);
      REDAWorkerFactory_destroyWorker(me->workerFactory, loop->worker);
      QEXOsapiHeap_freeStructure(loop);
      break;
    }
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &COMMENDLog_RECEIVE_THREAD_STARTING_sdd, name,
                p.receiveThreadPriority, p.receiveThreadStackSize);
    // Counted before the thread can run, so that a thread that ends at once never drives the count
    // below zero.
    COMMENDActiveFacade_threadStarted(me, worker);
    REDAWorker *threadWorker = loop->worker;
    // The new thread may run before this call returns. Its worker, facade and record reference are
    // therefore set in the loop data beforehand, and its handle is needed only by the
    // finalization, which the table lock holds off.
    rw->thread = QEXOsapiThreadFactory_createThread(
        me->receiveThreadFactory, name, p.receiveThreadPriority, p.receiveThreadOptions, p.receiveThreadStackSize,
        &p.receiveThreadCpuSettings, &COMMENDActiveFacadeReceiver_loop, loop);
    // Undoes the steps in turn: the record goes, and with it the buffer, then the count is taken
    // back, then the worker and the loop data are freed. No thread exists that could do any of it.
    if (rw->thread == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, name);
      REDACursor_finishReadWriteArea(c);
      REDACursor_removeRecord(c, nullptr, nullptr);
      COMMENDActiveFacade_threadStopped(me, worker);
      REDAWorkerFactory_destroyWorker(me->workerFactory, threadWorker);
      QEXOsapiHeap_freeStructure(loop);
      break;
    }
    rw->loop = loop;
    // Moves on only when a thread was really created, so a failed attempt does not use up a
    // position in the CPU settings.
    ++p.receiveThreadCpuSettings.cursor;
    REDACursor_finishReadWriteArea(c);
    ++i;
  }
  REDACursor_unlockTable(c);
  REDACursor_finish(c);
  return i;
}

// Body of one receive thread: it holds a cursor on its record while it receives, then removes the
// record, reports its stop and destroys its worker. Each exit takes the thread out of the count
// exactly once, with the flag counted telling whether that has happened. The loop data may be
// touched until the final store and not after it.
void *COMMENDActiveFacadeReceiver_loop(void *param) {
  const char *const METHOD = "COMMENDActiveFacadeReceiver_loop";
  auto *loop = static_cast<COMMENDActiveFacadeReceiverLoopData *>(param);
  COMMENDActiveFacade *me = loop->facade;
  REDAWorker *worker = loop->worker;
  const char *name = REDAWorker_getLogName(worker);
  ADVLOGLogger_initializeThread(worker);
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_CREATED_s, name);
  QEXOsapiThread_setName(name);
  callThreadListener(me, true, worker);
  bool counted = false;
  bool leaving = false;
  REDACursor *c = nullptr;
  // The facade may have left the running state between the thread's creation and this point. The
  // thread then skips the table work, and its record is finalized when shutdown removes the table.
  if (isRunning(me)) {
    c = startCursor(me->loopCursor, METHOD, QEXLog_LEVEL_WARNING, worker);
  }
  if (c != nullptr && isRunning(me)) {
    if (!REDACursor_gotoWeakReference(c, nullptr, &loop->threadRecord)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_GOTO_WR_FAILURE_s, RCV);
    } else {
      // The cursor stays on the record for the whole loop. The record's finalization frees the
      // buffer, so it must not run while the receive still writes there.
      const auto *ro = static_cast<const COMMENDActiveFacadeReceiveBuffer *>(REDACursor_getReadOnlyArea(c));
      const ZOVA_Transport_Buffer buffer = {ro->length, ro->address};
      // The state is read once per pass, so a thread blocked in the receive notices a shutdown
      // only when the receive returns. That is why preShutdownWakeup also wakes the receiver.
      while (isRunning(me)) {
        QEXNetioReceiverMessage message{};
        REDAWeakReference resource;
        // Starts as invalid, so that a receive that hands out no resource leaves nothing for
        // interpretMessage to give back.
        REDAWeakReference_setInvalid(&resource);
        MIGInterpreterContext *context = MIGInterpreter_getContext(me->interpreter, worker);
        if (context == nullptr) {
          // During a shutdown a missing context is expected and stays silent; while running it is
          // an error. The thread ends in both cases.
          if (isRunning(me)) {
            COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_GET_CONTEXT_FAILURE_s, name);
          }
          break;
        }
        if (QEXNetioReceiver_receiveFast(me->receiver, &message, &resource, &buffer, worker) <= 0) {
          // Nothing received, or the receiver is going down: what the receive took it gave back.
          // An idle thread ends when there are more threads than receive resources.
          int32_t surplus = me->surplusThreadCount.load();
          // Claims one surplus place by compare and exchange, so that no more threads leave than
          // asked. With a surplus of 1 and two idle threads, one swaps 1 for 0 and leaves; the
          // other's failed exchange reloads 0 and it goes on receiving.
          while (surplus > 0 && !me->surplusThreadCount.compare_exchange_weak(surplus, surplus - 1)) {
          }
          if (surplus > 0) {
            // Raised before the record is removed, so that adding and removing ports can subtract
            // this thread while the table still counts it.
            me->leavingThreadCount.fetch_add(1);
            leaving = true;
            break;
          }
          continue;
        }
        COMMENDFacade_interpretMessage(me, context, &message, &resource, worker);
      }
    }
    if (!REDACursor_lockTable(c, nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_LOCK_FAILURE_s, RCV);
    } else {
      // The cursor is placed on the record again under the lock, which also covers the case where
      // the first lookup failed and the loop never ran.
      if (REDACursor_gotoWeakReference(c, nullptr, &loop->threadRecord) &&
          REDACursor_removeRecord(c, nullptr, nullptr)) {
        callThreadListener(me, false, worker);
        COMMENDActiveFacade_threadStopped(me, worker);
        counted = true;
        // Lowered only after the record is gone. Lowered earlier, the thread would look like one
        // that stays, and a port added at that moment could be left without a thread.
        if (leaving) me->leavingThreadCount.fetch_sub(1);
        leaving = false;
      } else {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_REMOVE_RECORD_FAILURE_s, RCV);
      }
      REDACursor_unlockTable(c);
    }
  }
  // The cursor is released before the worker is destroyed, and the cleanup can finalize the record
  // only once no cursor stands on it.
  if (c != nullptr) REDACursor_finish(c);
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_STOPPED_s, name);
  // Reached when the loop never started or the record could not be removed. The count has to drop
  // here too, or preShutdownWakeup would wait for this thread without end.
  if (!counted) {
    callThreadListener(me, false, worker);
    COMMENDActiveFacade_threadStopped(me, worker);
  }
  if (leaving) me->leavingThreadCount.fetch_sub(1);
  // The thread's worker goes with it (its cursors and contexts with it), so that threads that
  // come and go leave no workers behind.
  REDAWorkerFactory_destroyWorker(me->workerFactory, worker);
  // The last step: the facade joins the thread and frees its loop data from here on.
  loop->ended.store(1, std::memory_order_release);
  return nullptr;
}

// Shared by both facades for one received message. A message too short for a header is not parsed,
// but its resource is still given back below; skipping that would keep the resource from being
// received on again.
void COMMENDFacade_interpretMessage(COMMENDFacade *me, MIGInterpreterContext *context,
                                    const QEXNetioReceiverMessage *message, const REDAWeakReference *resource,
                                    REDAWorker *worker) {
  // Every datagram that can hold a header goes to the interpreter, which decides.
  if (message->message.buffer.length >= COMMEND_FACADE_RTPS_HEADER_SIZE) {
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, "COMMENDFacade_interpretMessage", &COMMENDLog_PARSING_MESSAGE_s,
                REDAWorker_getLogName(worker));
    MIGInterpreter_parse(me->interpreter, context, message, worker);
  }
  if (!QEXNetioWeakReference_isInvalid(resource)) {
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, "COMMENDFacade_interpretMessage", &COMMENDLog_DISOWNING_RESOURCE_s,
                REDAWorker_getLogName(worker));
    // The order matters: parsing is finished with the message, then the loan on it is returned,
    // and only then is ownership of the resource given up to other workers.
    QEXNetioReceiver_returnLoan(me->receiver, resource, message, worker);
    QEXNetioReceiver_disownResource(me->receiver, resource, worker);
  }
}

// ---- The threaded facade: life cycle ------------------------------------------------------------

COMMENDActiveFacade *COMMENDActiveFacade_new(REDAWorkerFactory *workerFactory, QEXEventActiveDatabase *activeDatabase,
                                             REDAExclusiveArea *exclusiveArea, QEXClock *internalClock,
                                             QEXClock *externalClock, COMMENDActiveFacadeThreadListener *threadListener,
                                             const COMMENDActiveFacadeProperty *property,
                                             QEXNetioConfigurator *configurator,
                                             QEXOsapiThreadFactory *receiveThreadFactory,
                                             QEXOsapiThreadFactory *eventThreadFactory,
                                             QEXOsapiThreadFactory *dispatcherThreadFactory, REDAWorker *worker) {
  // Makes the parts in the order in which they need each other and starts the receive threads
  // last. Any failure leaves the block through break and goes through the same wake-up, shutdown
  // and delete as a normal end, which is why those three accept a facade with null parts.
  const char *const METHOD = "COMMENDActiveFacade_new";
  COMMEND_preconditionNoText(SUB, METHOD,
                             property == nullptr || configurator == nullptr || property->hostId == 0 ||
                                 property->appId == 0 || workerFactory == nullptr || activeDatabase == nullptr ||
                                 exclusiveArea == nullptr || worker == nullptr,
                             return nullptr);
  COMMENDActiveFacade *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct COMMENDActiveFacade", COMMENDLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  // The structure holds atomics: made in place over the zeroed block.
  new (me) COMMENDActiveFacade();
  me->log = COMMENDFacadeLog_new();
  me->state.store(COMMEND_ACTIVE_FACADE_STATE_CREATING, std::memory_order_release);
  me->property = *property;
  me->threadListener = threadListener;
  // Marks the table as not made. Shutdown tests this reference to find a table that exists
  // although its cursors were never created.
  REDAWeakReference_setInvalid(&me->threadTable);
  const char *failed = nullptr;
  bool tableFailed = false, objectFailed = false;
  do {
    me->receiveThreadFactory = receiveThreadFactory;
    if (me->receiveThreadFactory == nullptr) {
      me->receiveThreadFactory = QEXOsapiThreadFactory_newDefault();
      if (me->receiveThreadFactory == nullptr) {
        failed = "receive thread factory";
        break;
      }
      // Only a factory made here is deleted with the facade; one passed in stays the caller's and
      // has to outlive the facade, since delete still joins threads through it.
      me->ownsThreadFactory = 1;
    }
    // These function slots make the two facade kinds interchangeable for code that holds only the
    // common part.
    me->addEntryport = &COMMENDActiveFacade_addEntryport;
    me->removeEntryport = &COMMENDActiveFacade_removeEntryport;
    me->checkEntryports = &COMMENDActiveFacade_checkEntryports;
    me->removeDestination = &COMMENDActiveFacade_removeDestination;
    me->workerFactory = workerFactory;
    me->exclusiveArea = exclusiveArea;
    me->database = activeDatabase->database;
    me->internalClock = internalClock;
    me->externalClock = externalClock;
    me->configurator = configurator;
    me->activeDatabase = activeDatabase;
    // The callbacks get the facade as their parameter and are set before any part exists, since a
    // part's thread may report its start while its creation function is still running.
    me->eventGeneratorListener = {&COMMENDActiveFacade_onEventThreadStopped, me,
                                  &COMMENDActiveFacade_onEventThreadStarted, me};
    me->dispatcherThreadListener = {&COMMENDActiveFacade_onDispatcherThreadStarted, me,
                                    &COMMENDActiveFacade_onDispatcherThreadStopped, me};
    me->stoppedListener = {&COMMENDActiveFacade_onStopped, me};
    me->interpreterStoppedListener = {&onInterpreterStopped, me};
    me->mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
    if (me->mutex == nullptr) {
      failed = "mutex";
      break;
    }
    // A binary semaphore remembers one signal. A count that changes between reading it and waiting
    // on it therefore ends the wait at once, and several changes may merge into one, so waiters
    // always read the count again.
    me->countChanged = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
    if (me->countChanged == nullptr) {
      failed = "semaphore";
      break;
    }
    REDAOrderedDataType key, ro, rw;
    REDAOrderedDataType_define(&key, sizeof(REDAWorker *), alignof(REDAWorker *), &REDAOrderedDataType_comparePointer,
                               nullptr);
    REDAOrderedDataType_define(&ro, sizeof(COMMENDActiveFacadeReceiveBuffer), alignof(COMMENDActiveFacadeReceiveBuffer),
                               REDAOrderedDataType_defineCompareFromSize(sizeof(COMMENDActiveFacadeReceiveBuffer)),
                               nullptr);
    REDAOrderedDataType_define(&rw, sizeof(COMMENDActiveFacadeThreadRW), alignof(COMMENDActiveFacadeThreadRW),
                               &REDAOrderedDataType_comparePointer, nullptr);
    // The facade is registered for both finalizers: one frees what each record owns, the other
    // reports that the whole table is gone. The table is protected by the same exclusive area that
    // the port functions enter.
    if (!REDADatabase_createTable(me->database, &me->threadTable, RCV, &key, &ro, &rw, nullptr, exclusiveArea,
                                  &COMMENDActiveFacade_onThreadTableFinalized, me,
                                  &COMMENDActiveFacade_finalizeThreadRecord, me, &me->property.threadTableAllocation,
                                  nullptr, worker)) {
      tableFailed = true;
      break;
    }
    // Counted only once the table exists, because from here on its finalizer will take the 1 away.
    // A count added for a part that was never made would keep shutdown waiting.
    countActiveObject(me, 1, METHOD);
    me->threadTableCursor = REDADatabase_createCursorPerWorker(me->database, &me->threadTable);
    // A second cursor for the receive loop, which keeps it started for as long as it runs.
    // Counting, adding and shutdown use the other one, so a call made from a receive thread does
    // not start the cursor that its own loop is holding.
    me->loopCursor = REDADatabase_createCursorPerWorker(me->database, &me->threadTable);
    if (me->threadTableCursor == nullptr || me->loopCursor == nullptr) {
      objectFailed = true;
      break;
    }
    me->timer = QEXEventSmartTimer_new();
    if (me->timer == nullptr) {
      failed = "timer";
      break;
    }
    // The generator gets a copy of the settings, so whatever it does with them does not alter the
    // facade's property.
    QEXEventActiveGeneratorProperty eventProperty = me->property.activeEventGeneratorProperty;
    QEXEventActiveGenerator *eventGenerator =
        QEXEventActiveGenerator_new(nullptr, workerFactory, internalClock, me->timer, &me->eventGeneratorListener,
                                    &eventProperty, eventThreadFactory, worker);
    if (eventGenerator == nullptr) {
      failed = "eventGenerator";
      break;
    }
    me->eventGenerator = eventGenerator;
    countActiveObject(me, 1, METHOD);
    // Needs the event generator, which is therefore made before it and deleted after it. No count
    // is added, since it reports only its threads and not its own stop.
    me->jobDispatcher =
        QEXEventJobDispatcher_new(internalClock, me->eventGenerator, workerFactory, dispatcherThreadFactory, nullptr,
                                  &COMMENDFacade_compareThreadKeys, nullptr, &me->dispatcherThreadListener,
                                  &me->property.jobDispatcherProperty, worker);
    if (me->jobDispatcher == nullptr) {
      failed = "jobDispatcher";
      break;
    }
    me->sender = QEXNetioSender_new(internalClock, exclusiveArea, me->database, &me->stoppedListener, configurator,
                                    &me->property.senderProperty, worker);
    if (me->sender == nullptr) {
      failed = "sender";
      break;
    }
    countActiveObject(me, 1, METHOD);
    me->receiver = QEXNetioReceiver_new(internalClock, exclusiveArea, me->database, &me->stoppedListener, configurator,
                                        &me->property.receiverProperty, worker);
    if (me->receiver == nullptr) {
      failed = "receiver";
      break;
    }
    countActiveObject(me, 1, METHOD);
    me->interpreter =
        MIGInterperter_new(me->database, exclusiveArea, property->hostId, property->appId, property->instanceId,
                           &me->interpreterStoppedListener, &me->property.interpreterProperty, internalClock, worker);
    if (me->interpreter == nullptr) {
      failed = "messageInterpreter";
      break;
    }
    countActiveObject(me, 1, METHOD);
    // Sends through the sender made above, so it is the last part made and the first one deleted.
    // It has no stop callback and adds no count.
    me->generator = MIGGenerator_new(property->hostId, property->appId, property->instanceId, me->sender,
                                     &me->property.generatorProperty, internalClock, workerFactory);
    if (me->generator == nullptr) {
      failed = "messageGenerator";
      break;
    }
    // Has to come before the receive threads are started: a thread that does not see RUNNING skips
    // its loop and ends at once.
    me->state.store(COMMEND_ACTIVE_FACADE_STATE_RUNNING, std::memory_order_release);
    // The new receiver may already have receive resources, and each gets a thread. With none the
    // target is 0 and threads are added later with the ports.
    const int n = QEXNetioReceiver_getEntryportCount(me->receiver, worker);
    if (n >= 0 && COMMENDActiveFacade_addReceiverThread(me, n, worker) >= n) {
      return me;
    }
    failed = "receive threads";
  } while (false);
  if (tableFailed) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_CREATE_TABLE_FAILURE_s, RCV);
  } else if (objectFailed) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_CREATE_WORKER_OBJECT_FAILURE);
  } else if (failed != nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, failed);
  }
  // A failed creation ends like a normal life. Threads already started are woken and waited for,
  // then the parts that exist are shut down, and the facade is freed only when both steps succeed.
  if (!COMMENDActiveFacade_preShutdownWakeup(me, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s, "preShutdownWakeup");
    return nullptr;
  }
  if (COMMENDActiveFacade_shutdown(me, worker)) {
    COMMENDActiveFacade_delete(me, worker);
  }
  return nullptr;
}

namespace {
// The result of one part's shutdown step, logged as "!delete <part>" when it failed.
bool partStopped(int ok, const char *method, const char *part) {
  // Failure is logged here under the caller's method name, so the callers only have to return 0.
  if (!ok) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s, part);
  return ok != 0;
}

// How long the shutdown waits for a count to change before it wakes the database cleanup again.
// A cleanup pass that finalizes nothing (it ran before what the parts removed could be
// finalized, a cursor of another thread still on it) changes no count and so gives no signal;
// without a further wake-up nothing would run the next pass before the cleanup's own period.
constexpr QEXNtpTime kCleanupRewakeInterval = {0, QEXNtpTime_fractionFromMilliseconds(50)};

// Waits until one of the counts changes, for at most the poll period (at least 10 ms when the
// facade has no semaphore to wait on). A count that changed before the wait ends it at once. With
// rewakeCleanup the database cleanup is woken again at every interval the wait goes on.
void awaitCountChange(COMMENDActiveFacade *me, bool rewakeCleanup = false) {
  const QEXNtpTime period = me->property.shutdownPollPeriod;
  // With nothing to wait on, the whole period is slept through even if a count changes meanwhile,
  // and the wait is entered in the statistics as one that timed out.
  if (me->countChanged == nullptr) {
    QEXNtpTime sleep = period;
    QEXOsapiThread_sleep(&sleep);
    ++me->shutdownWaitTimeouts;
    return;
  }
  // Threads that stop signal by themselves and need no cleanup pass, so for them a single wait
  // over the whole period is enough.
  if (!rewakeCleanup) {
    QEXNtpTime wait = period;
    if (QEXOsapiSemaphore_take(me->countChanged, &wait) != QEX_OSAPI_SEMAPHORE_STATUS_OK) ++me->shutdownWaitTimeouts;
    return;
  }
  const bool endless = QEXNtpTime_isInfinite(&period);
  QEXNtpTime waited = {0, 0};
  for (;;) {
    QEXNtpTime slice = kCleanupRewakeInterval;
    if (!endless) {
      // The last slice is cut to what is left of the period. With a period of 120 ms the slices
      // are 50, 50 and 20 ms: the cleanup is woken after the first two, and after the third the
      // wait counts as timed out.
      const QEXNtpTime left = QEXNtpTime_subtract(period, waited);
      if (QEXNtpTime_compare(left, slice) < 0) slice = left;
    }
    const QEXOsapiSemaphoreStatus status = QEXOsapiSemaphore_take(me->countChanged, &slice);
    if (status == QEX_OSAPI_SEMAPHORE_STATUS_OK) return;
    // An error other than a timeout ends the wait instead of trying again, since a semaphore that
    // fails at once would turn this loop into a busy one.
    if (status != QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT) {
      ++me->shutdownWaitTimeouts;
      return;
    }
    waited = QEXNtpTime_add(waited, slice);
    if (!endless && QEXNtpTime_compare(waited, period) >= 0) {
      ++me->shutdownWaitTimeouts;
      return;
    }
    wakeCleanup(me);
  }
}
}  // namespace

// First half of the end: stops the event generator, wakes the dispatcher and the receiver, and
// returns 1 once no thread is counted any more. It must not be called from one of the facade's own
// threads, since that thread would wait for itself.
int COMMENDActiveFacade_preShutdownWakeup(COMMENDActiveFacade *me, REDAWorker *worker) {
  const char *const METHOD = "COMMENDActiveFacade_preShutdownWakeup";
  COMMEND_preconditionNoText(SUB, METHOD, me == nullptr, return 0);
  const int32_t state = me->state.load(std::memory_order_acquire);
  COMMEND_preconditionNoText(SUB, METHOD, state != 0 && state != 1 && state != 2, return 0);
  // A second call in this state returns at once and does not wait for the threads again.
  if (state == COMMEND_ACTIVE_FACADE_STATE_WOKEN) {
    return 1;
  }
  // From here every receive thread leaves its loop after its current pass.
  me->state.store(COMMEND_ACTIVE_FACADE_STATE_WOKEN, std::memory_order_release);
  if (me->jobDispatcher != nullptr &&
      !partStopped(QEXEventJobDispatcher_preShutdownWakeup(me->jobDispatcher, worker), METHOD, "job dispatcher"))
    return 0;
  // The event generator is shut down completely here and not just woken. It has a thread of its
  // own, and that thread has to end before the count below can reach 0.
  auto *events = static_cast<QEXEventActiveGenerator *>(me->eventGenerator);
  if (events != nullptr && !partStopped(QEXEventActiveGenerator_shutdown(events, worker), METHOD, "generator"))
    return 0;
  // Receive threads may be blocked in the receive. The state alone does not reach them there, so
  // the receiver has to wake them.
  if (me->receiver != nullptr &&
      !partStopped(QEXNetioReceiver_preShutdownWakeup(me->receiver, worker), METHOD, "receiver"))
    return 0;
  // Without the mutex creation failed before any part was made, so there are no threads to wait
  // for.
  if (me->mutex == nullptr) {
    return 1;
  }
  // No wait once the threads have stopped: each one that stops gives the semaphore.
  for (;;) {
    int32_t count = 0;
    if (!readCount(me, &COMMENDActiveFacade::threadCount, &count, METHOD)) return 0;
    if (count <= 0) return 1;
    awaitCountChange(me);
  }
}

// Second half of the end, allowed only after preShutdownWakeup. It asks each part to stop and
// removes the thread table, then waits until the stop callbacks have brought the active object
// count to 0. The parts still exist afterwards; delete frees them.
int COMMENDActiveFacade_shutdown(COMMENDActiveFacade *me, REDAWorker *worker) {
  const char *const METHOD = "COMMENDActiveFacade_shutdown";
  COMMEND_preconditionNoText(
      SUB, METHOD, me == nullptr || me->state.load(std::memory_order_acquire) != COMMEND_ACTIVE_FACADE_STATE_WOKEN,
      return 0);
  me->state.store(COMMEND_ACTIVE_FACADE_STATE_SHUTTING_DOWN, std::memory_order_release);
  if (me->jobDispatcher != nullptr &&
      !partStopped(QEXEventJobDispatcher_shutdown(me->jobDispatcher, worker), METHOD, "job dispatcher"))
    return 0;
  if (me->receiver != nullptr && !partStopped(QEXNetioReceiver_shutdown(me->receiver, worker), METHOD, "receiver"))
    return 0;
  // The thread table goes also when creation failed before the receiver was made: its
  // finalization is one of the stops the wait below counts.
  if (me->threadTableCursor != nullptr) {
    REDACursor *c = startCursor(me->threadTableCursor, METHOD, QEXLog_LEVEL_ERROR, worker);
    if (c == nullptr) return 0;
    if (!REDACursor_lockTable(c, nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_LOCK_FAILURE_s, RCV);
      REDACursor_finish(c);
      return 0;
    }
    // Only marks the table as removed; its records and the table itself are finalized by a later
    // cleanup pass. The result is kept in a variable so that the lock and the cursor are released
    // before a failure returns.
    const int removed = REDACursor_removeTable(c, nullptr, nullptr);
    REDACursor_unlockTable(c);
    REDACursor_finish(c);
    if (!removed) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &COMMENDLog_REMOVE_TABLE_FAILURE_s, RCV);
      return 0;
    }
  } else if (!QEXNetioWeakReference_isInvalid(&me->threadTable)) {
    // The table exists without its cursors: removed through a cursor of its own.
    REDACursor c{};
    // The steps are chained so that the table is removed only through a cursor that was bound,
    // started and locked. The unbind below runs in each case, as the cursor lives on this stack
    // frame.
    if (REDADatabase_bindCursor(me->database, &c, &me->threadTable, worker) && REDACursor_start(&c, nullptr)) {
      if (REDACursor_lockTable(&c, nullptr)) {
        REDACursor_removeTable(&c, nullptr, nullptr);
        REDACursor_unlockTable(&c);
      }
      REDACursor_finish(&c);
    }
    REDACursor_unbind(&c, worker);
  }
  if (me->interpreter != nullptr &&
      !partStopped(MIGInterpreter_shutdown(me->interpreter, worker), METHOD, "interpreter"))
    return 0;
  if (me->sender != nullptr && !partStopped(QEXNetioSender_shutdown(me->sender, worker), METHOD, "sender")) return 0;
  // No mutex means no counts, so there is nothing to wait for and the facade can be deleted
  // straight away.
  if (me->mutex == nullptr) {
    me->state.store(COMMEND_ACTIVE_FACADE_STATE_SHUT_DOWN, std::memory_order_release);
    return 1;
  }
  // The database's cleanup finalizes what the parts removed and so brings the count down: it is
  // woken each round, and the round ends as soon as the count changes. Done once it is 0.
  for (;;) {
    if (me->state.load(std::memory_order_acquire) != COMMEND_ACTIVE_FACADE_STATE_SHUTTING_DOWN) return 1;
    if (!wakeCleanup(me)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s, "wake up db");
      return 0;
    }
    if (!takeMutex(me, METHOD)) return 0;
    // Tested under the mutex, which changeCount also holds while it signals. When 0 is read here
    // and the mutex is given back, the callback that made the last change has finished with the
    // facade.
    const bool stopped = me->activeObjectCount == 0;
    if (stopped) me->state.store(COMMEND_ACTIVE_FACADE_STATE_SHUT_DOWN, std::memory_order_release);
    if (!giveMutex(me, METHOD)) return 0;
    if (stopped) return 1;
    // Waits with repeated wake-ups, because a cleanup pass that finalizes nothing sends no signal.
    // With the default period of 3 seconds the cleanup is woken about every 50 ms until a count
    // changes.
    awaitCountChange(me, true);
  }
}

// Frees the facade and everything it owns. It takes null as already deleted, and returns 0 with
// the facade untouched unless shutdown has completed and no part is still active.
int COMMENDActiveFacade_delete(COMMENDActiveFacade *me, REDAWorker *worker) {
  const char *const METHOD = "COMMENDActiveFacade_delete";
  if (me == nullptr) return 1;
  int32_t objects = 0;
  if (me->mutex != nullptr && !readCount(me, &COMMENDActiveFacade::activeObjectCount, &objects, METHOD)) return 0;
  COMMEND_preconditionNoText(
      SUB, METHOD, me->state.load(std::memory_order_acquire) != COMMEND_ACTIVE_FACADE_STATE_SHUT_DOWN || objects != 0,
      return 0);
  // Every receive thread has stopped and its record is finalized; those still on their way out
  // are waited for.
  if (me->mutex != nullptr) joinThreads(me, takeUnjoined(me, true, METHOD));
  // The counts still held by the rate-limited lines are written before the parts go.
  COMMENDFacade_flushUnreachableLog(me, 1);
  if (me->interpreter != nullptr) QEXLogRateTable_flush(&me->interpreter->droppedSubmessageLog, 1, nullptr);
  // These parts go before the event generator and the timer below, since the dispatcher was built
  // on the generator and the generator on the timer.
  deleteMessagingParts(me, worker);
  if (me->eventGenerator != nullptr) {
    QEXEventActiveGenerator_delete(static_cast<QEXEventActiveGenerator *>(me->eventGenerator), worker);
  }
  if (me->timer != nullptr) QEXEventSmartTimer_delete(me->timer);
  // The cursors are destroyed through the database, which belongs to the caller and so has to
  // outlive the facade.
  if (me->threadTableCursor != nullptr)
    REDADatabase_destroyCursorPerWorker(me->database, me->threadTableCursor, worker);
  if (me->loopCursor != nullptr) REDADatabase_destroyCursorPerWorker(me->database, me->loopCursor, worker);
  if (me->ownsThreadFactory && me->receiveThreadFactory != nullptr) {
    QEXOsapiThreadFactory_delete(me->receiveThreadFactory);
  }
  // The semaphores go after the parts and the joined threads, so nothing is left that could still
  // report a stop through them.
  if (me->countChanged != nullptr) QEXOsapiSemaphore_delete(me->countChanged);
  if (me->mutex != nullptr) QEXOsapiSemaphore_delete(me->mutex);
  COMMENDFacadeLog_delete(me->log);
  // Matches the placement new in the creation function; the block itself came from the heap
  // functions and goes back to them separately.
  me->~COMMENDActiveFacade();
  std::memset(static_cast<void *>(me), 0, sizeof(*me));
  QEXOsapiHeap_freeStructure(me);
  return 1;
}

// Gives a copy, including what the facade changed since its creation, such as a receive buffer
// size that was determined for the first thread.
int COMMENDActiveFacade_getProperty(COMMENDActiveFacade *me, COMMENDActiveFacadeProperty *propertyOut) {
  COMMEND_preconditionNoText(SUB, "COMMENDActiveFacade_getProperty", me == nullptr || propertyOut == nullptr, return 0);
  *propertyOut = me->property;
  return 1;
}

// ---- The thread-less facade ---------------------------------------------------------------------

namespace {

// Unlike the threaded version it starts no thread and enters no exclusive area: the port is served
// whenever the caller runs processMessage.
int passiveAddEntryport(COMMENDFacade *me, REDAWeakReference *entryportOut, const QEXNetioLocatorInfo *entryport,
                        REDAWorker *worker) {
  return QEXNetioReceiver_addEntryport(me->receiver, entryportOut, entryport, worker);
}
// The removed port is only marked here and nobody is woken, as this facade has no active database.
// The result is 1 whatever the receiver did.
int passiveRemoveEntryport(COMMENDFacade *me, const REDAWeakReference *entryport, REDAWorker *worker) {
  QEXNetioReceiver_removeEntryport(me->receiver, entryport, worker);
  return 1;
}
int passiveCheckEntryports(COMMENDFacade *me, int *found, const REDAWeakReference *address, REDAWorker *worker) {
  return QEXNetioReceiver_checkEntryports(me->receiver, found, address, worker);
}
int passiveRemoveDestination(COMMENDFacade *me, QEXNetioSenderDestinationGroup *group,
                             const REDAWeakReference *destination, REDAWorker *worker) {
  QEXNetioSender_removeDestination(me->sender, group, destination, worker);
  return 1;
}

// Deletes the parts that exist, the last made first.
void deletePassiveParts(COMMENDPassiveFacade *me, REDAWorker *worker) {
  // Expects shutdownPassiveParts to have run first. The event generator goes after the dispatcher,
  // which was created on top of it.
  deleteMessagingParts(me, worker);
  if (me->eventGenerator != nullptr) {
    QEXEventPassiveGenerator_delete(static_cast<QEXEventPassiveGenerator *>(me->eventGenerator));
  }
  COMMENDFacadeLog_delete(me->log);
  std::memset(static_cast<void *>(me), 0, sizeof(*me));
  QEXOsapiHeap_freeStructure(me);
}

// The shutdown steps of the parts, in order, each run until it succeeds once. The receiver's
// wake-up goes with its shutdown, which it makes possible again after a shutdown that stopped.
struct PassiveShutdownStep {
  const char *part;  // logged as "!delete <part>" when the step fails
  bool (*run)(COMMENDPassiveFacade *me, REDAWorker *worker);
};
// One part's step: done at once when the part was never made.
template <typename Part, Part *COMMENDFacade::*member, int (*step)(Part *, REDAWorker *)>
bool shutdownStep(COMMENDPassiveFacade *me, REDAWorker *worker) {
  // The part and its step function are template arguments, so each combination becomes a plain
  // function whose address fits the table below. A null part counts as done, which lets a
  // half-built facade use the same steps.
  return me->*member == nullptr || step(me->*member, worker) != 0;
}
bool wakeAndShutdownReceiver(COMMENDPassiveFacade *me, REDAWorker *worker) {
  return shutdownStep<QEXNetioReceiver, &COMMENDFacade::receiver, &QEXNetioReceiver_preShutdownWakeup>(me, worker) &&
         shutdownStep<QEXNetioReceiver, &COMMENDFacade::receiver, &QEXNetioReceiver_shutdown>(me, worker);
}
// The order is a rule: the dispatcher is woken before it is shut down, and it stops before the
// interpreter, the sender and the receiver do.
constexpr PassiveShutdownStep PASSIVE_SHUTDOWN_STEPS[] = {
    {"dispatcher pre shutdown",
     &shutdownStep<QEXEventJobDispatcher, &COMMENDFacade::jobDispatcher, &QEXEventJobDispatcher_preShutdownWakeup>},
    {"dispatcher shutdown",
     &shutdownStep<QEXEventJobDispatcher, &COMMENDFacade::jobDispatcher, &QEXEventJobDispatcher_shutdown>},
    {"interpreter", &shutdownStep<MIGInterpreter, &COMMENDFacade::interpreter, &MIGInterpreter_shutdown>},
    {"sender", &shutdownStep<QEXNetioSender, &COMMENDFacade::sender, &QEXNetioSender_shutdown>},
    {"receiver", &wakeAndShutdownReceiver},
};
constexpr int32_t PASSIVE_SHUTDOWN_STEP_COUNT =
    static_cast<int32_t>(sizeof PASSIVE_SHUTDOWN_STEPS / sizeof PASSIVE_SHUTDOWN_STEPS[0]);

// Shuts the parts down from the first step not done yet, then cleans the database so that what
// they removed is freed (their tables' finalization is what lets the interpreter and the receiver
// be deleted): 0 after logging the step that failed.
int shutdownPassiveParts(COMMENDPassiveFacade *me, REDAWorker *worker) {
  const char *const METHOD = "COMMENDPassiveFacade_delete";
  // The progress is kept in the facade, so a repeated delete resumes at the step that failed. If
  // the sender fails, index 3, the three steps before it are not run again; once all five are
  // done, only the cleanup is repeated.
  for (; me->shutdownStepsDone < PASSIVE_SHUTDOWN_STEP_COUNT; ++me->shutdownStepsDone) {
    const PassiveShutdownStep &step = PASSIVE_SHUTDOWN_STEPS[me->shutdownStepsDone];
    if (!step.run(me, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, step.part);
      return 0;
    }
  }
  int deletable = 0;
  // The cleanup runs on this thread and finalizes what the steps removed. The states are checked
  // afterwards because a pass can succeed and still leave something behind, such as a record that
  // a cursor is standing on.
  const bool stopped =
      REDADatabase_cleanup(me->database, &deletable, worker) &&
      (me->interpreter == nullptr ||
       me->interpreter->state.load(std::memory_order_acquire) == MIG_INTERPRETER_STATE_STOPPED) &&
      (me->receiver == nullptr || me->receiver->state.load() == QEX_NETIO_RECEIVER_STATE_STOPPED);
  if (!stopped) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "database cleanup");
    return 0;
  }
  return 1;
}

}  // namespace

// Makes the same parts as the threaded facade but without threads, mutex, counts or timer, so
// calls on it have to come from threads that the caller coordinates. The database is a plain one
// that the caller owns, and the facade cleans it itself when it is deleted.
COMMENDPassiveFacade *COMMENDPassiveFacade_new(REDAWorkerFactory *workerFactory, REDADatabase *database,
                                               REDAExclusiveArea *exclusiveArea, QEXClock *internalClock,
                                               QEXClock *externalClock, const COMMENDActiveFacadeProperty *property,
                                               QEXNetioConfigurator *configurator, REDAWorker *worker) {
  const char *const METHOD = "COMMENDPassiveFacade_new";
  COMMEND_preconditionNoText(SUB, METHOD,
                             property == nullptr || property->hostId == 0 || property->appId == 0 ||
                                 workerFactory == nullptr || database == nullptr || exclusiveArea == nullptr ||
                                 worker == nullptr,
                             return nullptr);
  COMMENDPassiveFacade *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct COMMENDPassiveFacade", COMMENDLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  me->log = COMMENDFacadeLog_new();
  me->property = *property;  // the leading part
  me->addEntryport = &passiveAddEntryport;
  me->removeEntryport = &passiveRemoveEntryport;
  me->checkEntryports = &passiveCheckEntryports;
  me->removeDestination = &passiveRemoveDestination;
  me->workerFactory = workerFactory;
  me->exclusiveArea = exclusiveArea;
  me->database = database;
  me->internalClock = internalClock;
  me->externalClock = externalClock;
  me->configurator = configurator;
  const char *failed = nullptr;
  do {
    QEXEventPassiveGenerator *events =
        QEXEventPassiveGenerator_new(internalClock, &me->property.passiveEventGeneratorProperty);
    if (events == nullptr) {
      failed = "eventGenerator";
      break;
    }
    me->eventGenerator = events;
    // Set in the facade's own copy, so the caller's property stays as it was. The passive flag of
    // the receiver further down is handled the same way.
    me->property.jobDispatcherProperty.isPassive = 1;
    me->jobDispatcher = QEXEventJobDispatcher_new(internalClock, me->eventGenerator, workerFactory, nullptr, nullptr,
                                                  &COMMENDFacade_compareThreadKeys, nullptr, nullptr,
                                                  &me->property.jobDispatcherProperty, worker);
    if (me->jobDispatcher == nullptr) {
      failed = "jobDispatcher";
      break;
    }
    // No stop listener is passed here or to the receiver and interpreter, since there is no count
    // to keep. Delete looks at the parts' states after the cleanup instead.
    me->sender = QEXNetioSender_new(internalClock, exclusiveArea, database, nullptr, configurator,
                                    &me->property.senderProperty, worker);
    if (me->sender == nullptr) {
      failed = "sender";
      break;
    }
    me->property.receiverProperty.flags |= QEX_NETIO_RECEIVER_FLAG_PASSIVE;
    me->receiver = QEXNetioReceiver_new(internalClock, exclusiveArea, database, nullptr, configurator,
                                        &me->property.receiverProperty, worker);
    if (me->receiver == nullptr) {
      failed = "receiver";
      break;
    }
    me->interpreter =
        MIGInterperter_new(database, exclusiveArea, property->hostId, property->appId, property->instanceId, nullptr,
                           &me->property.interpreterProperty, internalClock, worker);
    if (me->interpreter == nullptr) {
      failed = "messageInterpreter";
      break;
    }
    me->generator = MIGGenerator_new(property->hostId, property->appId, property->instanceId, me->sender,
                                     &me->property.generatorProperty, internalClock, workerFactory);
    if (me->generator == nullptr) {
      failed = "messageGenerator";
      break;
    }
    return me;
  } while (false);
  COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, failed);
  // The parts made so far are shut down and cleaned up before they are freed; those never made are
  // null and count as done.
  shutdownPassiveParts(me, worker);
  deletePassiveParts(me, worker);
  return nullptr;
}

// Receives and interprets one message on the calling thread, using the caller's buffer. The result
// 1 means that a message was received and handed on; it does not tell whether the message was long
// enough to be parsed or was accepted.
int COMMENDPassiveFacade_processMessage(COMMENDPassiveFacade *me, const ZOVA_Transport_Buffer *buffer,
                                        REDAWorker *worker) {
  const char *const METHOD = "COMMENDPassiveFacade_processMessage";
  COMMEND_preconditionNoText(SUB, METHOD, me == nullptr || buffer == nullptr || worker == nullptr, return 0);
  // The context is obtained before the receive, so that a failure here does not leave a received
  // message and its resource to be given back.
  MIGInterpreterContext *context = MIGInterpreter_getContext(me->interpreter, worker);
  if (context == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, "context");
    return 0;
  }
  QEXNetioReceiverMessage message{};
  REDAWeakReference resource;
  REDAWeakReference_setInvalid(&resource);
  if (QEXNetioReceiver_receiveFast(me->receiver, &message, &resource, buffer, worker) <= 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s, "receive");
    return 0;
  }
  COMMENDFacade_interpretMessage(me, context, &message, &resource, worker);
  return 1;
}

// Runs events on the caller's thread. Nothing else fires them in this facade, so timed work stands
// still between calls.
int COMMENDPassiveFacade_fireEvents(COMMENDPassiveFacade *me, REDAWorker *worker) {
  COMMEND_preconditionNoText(SUB, "COMMENDPassiveFacade_fireEvents", me == nullptr, return 0);
  return QEXEventPassiveGenerator_fire(static_cast<QEXEventPassiveGenerator *>(me->eventGenerator), worker);
}

// Does the whole end in one call. A return of 0 leaves the facade in place with its progress
// recorded, and the call can be repeated, for example after the caller has finished a cursor that
// kept the cleanup from completing.
int COMMENDPassiveFacade_delete(COMMENDPassiveFacade *me, REDAWorker *worker) {
  if (me == nullptr) return 1;
  if (!shutdownPassiveParts(me, worker)) return 0;
  // The counts still held by the rate-limited lines are written before the parts go.
  COMMENDFacade_flushUnreachableLog(me, 1);
  if (me->interpreter != nullptr) QEXLogRateTable_flush(&me->interpreter->droppedSubmessageLog, 1, nullptr);
  deletePassiveParts(me, worker);
  return 1;
}
