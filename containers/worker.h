// Workers and exclusive areas.
//
// A REDAWorker is an execution context used by one thread at a time: a name, the exclusive areas
// it holds with the highest level among them, and one slot per registered per-worker object.
// Nearly every core function takes the worker as its last argument.
//
// A REDAExclusiveArea is a recursive lock with a level, entered and left only through a worker. A
// worker may enter an area it does not hold only when the area's level is strictly higher than
// the highest level it holds: any other order is refused at once (fail reason 1, a "deadlock risk"
// line) and never blocks. Re-entry by the holder only counts. Areas may be left in any order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "containers/inline_list.h"
#include "containers/thread_counters.h"
#include "platform/log.h"
#include "platform/semaphore.h"
#include "platform/thread.h"

// Submodule bits in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_WORKER = 0x100;
constexpr uint32_t REDALog_SUBMODULE_ATOMIC_LONG_LONG = 0x8000;

// Fail reasons of enter and leave.
enum : int32_t {
  REDA_WORKER_FAIL_REASON_LEVEL = 1,  // enter refused: the area's level is not above the worker's
  REDA_WORKER_FAIL_REASON_OS = 2,     // taking or giving the area's mutex failed
};

// The slot count of a worker factory that a per-thread registry makes for itself.
constexpr int32_t REDA_WORKER_PER_THREAD_STORAGE_COUNT = 1024;

struct REDAWorker;
struct REDAWorkerFactory;

// Makes the object of one worker; may return null (the next assert then tries again).
typedef void *(*REDAObjectPerWorkerCreateFunction)(void *createParam, REDAWorker *worker);
// Frees one worker's object (called with a null object too).
typedef void (*REDAObjectPerWorkerDestroyFunction)(void *object, void *destroyParam, REDAWorker *callingWorker);

// The descriptor of one kind of per-worker object: each worker gets its own instance in the slot
// _index on first use.
struct REDAObjectPerWorker {
  const char *_name;  // optional, not copied
  int32_t _index;
  REDAObjectPerWorkerCreateFunction _createFnc;
  void *_createParam;
  REDAObjectPerWorkerDestroyFunction _destroyFnc;
  void *_destroyParam;
};

struct REDAWorkerFactory {
  QEXOsapiSemaphore *_mutex;                // guards the worker list and the descriptor array
  REDAInlineList _workerList;               // every worker of the factory, newest first
  int32_t _maxStorageCount;                 // per-worker object slots, fixed at creation
  REDAObjectPerWorker **_objectPerWorker;   // slot i: the descriptor of index i, or null
};

// An action that a worker runs once it has left every exclusive area it held
// (REDAWorker_deferUntilOutsideAreas): its context and a copy of its argument.
using REDAWorkerDeferredAction = void (*)(void *context, const void *argument);
constexpr int32_t REDA_WORKER_DEFERRED_MAX = 4;
constexpr size_t REDA_WORKER_DEFERRED_ARGUMENT_SIZE = 32;
struct REDAWorkerDeferred {
  REDAWorkerDeferredAction action;
  void *context;
  alignas(8) unsigned char argument[REDA_WORKER_DEFERRED_ARGUMENT_SIZE];
};

struct REDAWorker {
  REDAInlineListNode _node;       // first member: links the worker into its factory's list
  char *_name;                    // owned copy, or null
  REDAWorkerFactory *_manager;
  void **_workerSpecificObject;   // slot i: this worker's object of descriptor i, or null
  REDAInlineList _inEA;           // the areas held, most recently first-entered at the front
  int32_t _currentLevel;          // the highest level in _inEA, 0 when none
  int32_t _deferredCount;         // actions waiting for the last area to be left, in their order
  REDAWorkerDeferred _deferred[REDA_WORKER_DEFERRED_MAX];
};

struct REDAExclusiveArea {
  REDAInlineListNode node;  // first member: in the holder's _inEA while held
  // The holder, or null while free. Other workers read it without the mutex (the owner test of
  // enter); only the holder writes it, after taking the mutex and before giving it.
  std::atomic<REDAWorker *> _workerInEA;
  int32_t _enteredCount;    // entries of the holder not yet left
  QEXOsapiSemaphore *_mutex;
  int32_t _level;           // at least 1, fixed at creation
  // Objects sharing the area; atomic, as a timed event drops its reference from its own thread.
  std::atomic<int32_t> _refCount;
};

// Maps the calling thread to its worker through thread-specific storage.
struct REDAWorkerPerThread {
  REDAWorkerFactory *_factory;
  int _ownsFactory;
  QEXOsapiThreadTssKey _tssKey;  // REDA_WORKER_PER_THREAD_TSS_KEY_INVALID until made
  QEXOsapiThreadTssFactory *_tssFactory;
  int _ownsTssFactory;
};
constexpr QEXOsapiThreadTssKey REDA_WORKER_PER_THREAD_TSS_KEY_INVALID = 0xFFFFFFFFu;

// A 64-bit counter whose every access runs inside an exclusive area.
struct REDAAtomicLongLong {
  int64_t _value;
  REDAExclusiveArea *_ea;  // not owned
};

// Worker templates.
extern const QEXLogMessage REDA_LOG_WORKER_EA_FAILURE_s;            // "worker %s !EA\n"
extern const QEXLogMessage REDA_LOG_WORKER_DEADLOCK_RISK_spdd;      // "worker %s deadlock risk: ..."
extern const QEXLogMessage REDA_LOG_WORKER_ENTER_EA_FAILURE_s;      // "!enter worker (%s)'s exclusive area\n"
extern const QEXLogMessage REDA_LOG_WORKER_LEAVE_EA_FAILURE_s;      // "!leave worker (%s)'s exclusive area\n"

// Worker factory.
REDAWorkerFactory *REDAWorkerFactory_new(int32_t maxStorageCount);
// Destroys every worker, then the factory. Descriptors are destroyed by their creators before. A
// worker that still holds an area can't be destroyed: it is unlinked, reported and left
// allocated, so that the areas that name it stay valid.
void REDAWorkerFactory_delete(REDAWorkerFactory *m);
REDAWorker *REDAWorkerFactory_createWorker(REDAWorkerFactory *m, const char *workerName);
void REDAWorkerFactory_destroyWorker(REDAWorkerFactory *m, REDAWorker *w);
int32_t REDAWorkerFactory_getWorkerCount(REDAWorkerFactory *m);
int32_t REDAWorkerFactory_getMaxStorageCount(const REDAWorkerFactory *m);
REDAExclusiveArea *REDAWorkerFactory_createExclusiveArea(REDAWorkerFactory *m, int32_t level);
// Only a free, unreferenced area can be destroyed; a null area does nothing.
void REDAWorkerFactory_destroyExclusiveArea(REDAWorkerFactory *m, REDAExclusiveArea *ea);
REDAObjectPerWorker *REDAWorkerFactory_createObjectPerWorker(REDAWorkerFactory *m, const char *name,
                                                            REDAObjectPerWorkerCreateFunction createFnc,
                                                            void *createParam,
                                                            REDAObjectPerWorkerDestroyFunction destroyFnc,
                                                            void *destroyParam);
// Destroys every worker's object of the descriptor (on the calling thread), then the descriptor.
void REDAWorkerFactory_destroyObjectPerWorker(REDAWorkerFactory *m, REDAObjectPerWorker *objectPerWorker,
                                              REDAWorker *worker);

// Worker.
namespace reda_worker_detail {
// Enter and leave in full: the first entry and the last leave, with every check and refusal.
int enterExclusiveArea(REDAWorker *worker, int32_t *failReason, REDAExclusiveArea *exclusiveArea);
int leaveExclusiveArea(REDAWorker *worker, int32_t *failReason, REDAExclusiveArea *exclusiveArea);
void *assertObject(REDAWorker *worker, REDAObjectPerWorker *objectPerWorker);
// The holder's own view of an area it holds with consistent bookkeeping (what the invariant
// test asks of a held area): only the holder writes these fields.
inline bool heldConsistently(const REDAWorker *worker, const REDAExclusiveArea *exclusiveArea, int32_t atLeast) {
  return worker != nullptr && exclusiveArea != nullptr &&
         exclusiveArea->_workerInEA.load(std::memory_order_acquire) == worker &&
         exclusiveArea->_enteredCount >= atLeast && exclusiveArea->node.inlineList == &worker->_inEA;
}
}  // namespace reda_worker_detail

// A re-entry by the holder and a leave that is not its last only count, here; the rest is
// reda_worker_detail's.
inline int REDAWorker_enterExclusiveArea(REDAWorker *worker, int32_t *failReason, REDAExclusiveArea *exclusiveArea) {
  if (reda_worker_detail::heldConsistently(worker, exclusiveArea, 1)) {
    ++exclusiveArea->_enteredCount;
    ++REDAThreadCounters_g_own.exclusiveAreaReentries;
    return 1;
  }
  return reda_worker_detail::enterExclusiveArea(worker, failReason, exclusiveArea);
}
inline int REDAWorker_leaveExclusiveArea(REDAWorker *worker, int32_t *failReason, REDAExclusiveArea *exclusiveArea) {
  if (reda_worker_detail::heldConsistently(worker, exclusiveArea, 2)) {
    --exclusiveArea->_enteredCount;
    return 1;
  }
  return reda_worker_detail::leaveExclusiveArea(worker, failReason, exclusiveArea);
}
// Runs action(context, argument) as the worker leaves the last exclusive area it holds, after
// giving that area back: true when it is kept for then (its argument copied), false when the
// worker holds no area, already keeps as many actions as it can or the argument is longer than
// REDA_WORKER_DEFERRED_ARGUMENT_SIZE; the caller then acts at once. Work that wakes another
// thread for records the worker holds lets that thread find them free.
bool REDAWorker_deferUntilOutsideAreas(REDAWorker *worker, REDAWorkerDeferredAction action, void *context,
                                       const void *argument, size_t length);
// Enter and leave for callers that report a refusal themselves: false after logging "worker <name>
// !EA" under the caller's module, submodule and method.
bool REDAWorker_enterExclusiveAreaOrLog(REDAWorker *worker, int32_t *failReason, REDAExclusiveArea *exclusiveArea,
                                        QEXLogModule &module, uint32_t submodule, const char *method);
bool REDAWorker_leaveExclusiveAreaOrLog(REDAWorker *worker, int32_t *failReason, REDAExclusiveArea *exclusiveArea,
                                        QEXLogModule &module, uint32_t submodule, const char *method);
// The worker's name in messages: "" for no worker or a worker without a name.
inline const char *REDAWorker_getLogName(const REDAWorker *worker) {
  return worker != nullptr && worker->_name != nullptr ? worker->_name : "";
}
int REDAWorker_testEaInvariants(const char *methodName, REDAWorker *worker, REDAExclusiveArea *exclusiveArea);
// The worker's object of the descriptor, made on its first use.
inline void *REDAWorker_assertObject(REDAWorker *worker, REDAObjectPerWorker *objectPerWorker) {
  if (worker != nullptr && objectPerWorker != nullptr) {
    void *object = worker->_workerSpecificObject[objectPerWorker->_index];
    if (object != nullptr) return object;
  }
  return reda_worker_detail::assertObject(worker, objectPerWorker);
}
void *REDAWorker_getObject(REDAWorker *worker, REDAObjectPerWorker *objectPerWorker);
void REDAWorker_destroyObject(REDAWorker *worker, REDAObjectPerWorker *objectPerWorker,
                              REDAWorker *callingThreadWorker);

// Exclusive-area accessors; the caller holds whatever guards the objects that share the area.
int32_t REDAExclusiveArea_getLevel(const REDAExclusiveArea *ea);
void REDAExclusiveArea_addReference(REDAExclusiveArea *ea);
void REDAExclusiveArea_removeReference(REDAExclusiveArea *ea);
int32_t REDAExclusiveArea_getReferenceCount(const REDAExclusiveArea *ea);

// Worker per thread.
REDAWorkerPerThread *REDAWorkerPerThread_new(REDAWorkerFactory *workerFactory);
REDAWorkerPerThread *REDAWorkerPerThread_newWithTss(REDAWorkerFactory *workerFactory,
                                                    QEXOsapiThreadTssFactory *tssFactory);
int REDAWorkerPerThread_initialize(REDAWorkerPerThread *self, REDAWorkerFactory *workerFactory,
                                   QEXOsapiThreadTssFactory *tssFactory);
void REDAWorkerPerThread_finalize(REDAWorkerPerThread *self);
void REDAWorkerPerThread_delete(REDAWorkerPerThread *self);
// The calling thread's worker, created on first use and named after the thread's identifier.
REDAWorker *REDAWorkerPerThread_getWorker(REDAWorkerPerThread *self);
REDAWorker *REDAWorkerPerThread_getWorkerWithName(REDAWorkerPerThread *self, const char *workerName);
void REDAWorkerPerThread_deleteWorker(REDAWorkerPerThread *self);

// Guarded 64-bit counter.
int REDAAtomicLongLong_initialize(REDAAtomicLongLong *self, REDAExclusiveArea *ea);
void REDAAtomicLongLong_finalize(REDAAtomicLongLong *self);
int REDAAtomicLongLong_read(REDAAtomicLongLong *self, int64_t *epoch, REDAWorker *worker);
int REDAAtomicLongLong_increment(REDAAtomicLongLong *self, int64_t *epoch, REDAWorker *worker);
int REDAAtomicLongLong_decrement(REDAAtomicLongLong *self, int64_t *epoch, REDAWorker *worker);

// Alignment: (value + alignment - 1) with the low bits cleared; the alignment is a positive power
// of two. A value already aligned is returned unchanged.
constexpr size_t REDA_alignSize(size_t value, size_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}
inline void *REDA_alignPointer(void *address, size_t alignment) {
  return reinterpret_cast<void *>(REDA_alignSize(reinterpret_cast<uintptr_t>(address), alignment));
}
