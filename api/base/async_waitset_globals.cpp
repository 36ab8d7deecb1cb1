/*
 * Keeps one process-wide record through which asynchronous wait sets find the calling thread's
 * worker and a thread-specific slot. Participant factories create the record and hold references
 * to it, and the last reference let go destroys it. The per-thread parts are built later, by the
 * first successful get_instance, because they need a worker factory that a participant factory
 * supplies. The worker and thread-specific functions take no mutex of this file, so they rely on
 * that set-up being done and on a holder keeping the record alive.
 */
#include "api/base/async_waitset_globals.h"

#include <mutex>

#include "api/base/api_log.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_globals.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_ASYNC_WAITSET;

// Guards the instance pointer, the holders and the concurrency set-up. Never held while a factory
// is asked for anything: a factory being deleted holds its own mutex when it lets go of its
// reference, so the order is always factory mutex, then this one.
std::mutex g_mutex;
DDS_AsyncWaitSetGlobals *g_instance = nullptr;
// Changes together with g_instance, under the mutex.
bool g_created = false;

// Needs g_mutex held and an existing instance. The statics are cleared first, so they do not name
// a record that is being torn down.
void destroyInstanceLocked() {
  DDS_AsyncWaitSetGlobals *globals = g_instance;
  g_created = false;
  g_instance = nullptr;
  DDS_AsyncWaitSetGlobals_finalize(globals);
  QEXOsapiHeap_freeStructure(globals);
}

// The owning factory is the oldest holder (null when none is left); every change of the holders
// ends here.
void refreshFactory(DDS_AsyncWaitSetGlobals *self) {
  // Entries stand in order of arrival, which makes index 0 the oldest.
  self->_factory = self->_holderCount > 0 ? self->_holders[0] : nullptr;
}

// Appends one holder; false when the list cannot grow.
bool addHolder(DDS_AsyncWaitSetGlobals *self, DDS_DomainParticipantFactoryImpl *factory) {
  if (self->_holderCount == self->_holderCapacity) {
    // Capacity runs 0, 2, 4, 8, so the array grows when the first, third and fifth holders arrive.
    const DDS_Long capacity = self->_holderCapacity == 0 ? 2 : self->_holderCapacity * 2;
    // Growth works on a copy of the pointer, so a failed call does not overwrite the list's own
    // pointer, and count and capacity stay as they were.
    DDS_DomainParticipantFactoryImpl **grown = self->_holders;
    const bool ok = grown == nullptr ? QEXOsapiHeap_allocateArray(&grown, static_cast<size_t>(capacity)) != nullptr
                                     : QEXOsapiHeap_reallocateArray(&grown, static_cast<size_t>(capacity)) != nullptr;
    if (!ok) return false;
    self->_holders = grown;
    self->_holderCapacity = capacity;
  }
  // Duplicates are kept on purpose of counting: a factory added twice has two entries and must let
  // go twice.
  self->_holders[self->_holderCount++] = factory;
  refreshFactory(self);
  return true;
}

// Removes one entry of the holder; false when it holds none.
bool removeHolder(DDS_AsyncWaitSetGlobals *self, DDS_DomainParticipantFactoryImpl *factory) {
  // Searching from the end removes the newest entry of a factory and keeps its oldest rank. From
  // A, B, A, removing A leaves A, B and A stays the owning factory; a search from the front would
  // leave B, A and make it B.
  for (DDS_Long i = self->_holderCount - 1; i >= 0; --i) {
    if (self->_holders[i] != factory) continue;
    // Shifts the later entries down instead of moving the last one into the gap, because their
    // order decides who owns the record next.
    for (DDS_Long j = i; j + 1 < self->_holderCount; ++j) self->_holders[j] = self->_holders[j + 1];
    --self->_holderCount;
    refreshFactory(self);
    return true;
  }
  return false;
}

}  // namespace

// Creates the record on the first call and adds one holder entry on each successful call, to be
// matched by one DDS_AsyncWaitSetGlobals_finalize_instance with the same factory.
DDS_AsyncWaitSetGlobals *DDS_AsyncWaitSetGlobals_create_instance(DDS_DomainParticipantFactoryImpl *factory) {
  const char *const METHOD = "DDS_AsyncWaitSetGlobals_create_instance";
  DDSLog_precondition(SUB, METHOD, factory == ((void *)0), return nullptr);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_created || g_instance == nullptr) {
    DDS_AsyncWaitSetGlobals *globals = nullptr;
    if (QEXOsapiHeap_allocateStructureOrLog(&globals, "DDS_AsyncWaitSetGlobals", DDSLog_g_module, SUB, METHOD) ==
        nullptr) {
      return nullptr;
    }
    // Runs with the mutex held, which is possible because it only stores the factory pointer and
    // does not call into the factory.
    if (!DDS_AsyncWaitSetGlobals_initialize(globals, factory)) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "DDS_AsyncWaitSetGlobals");
      QEXOsapiHeap_freeStructure(globals);
      return nullptr;
    }
    g_instance = globals;
    g_created = true;
  }
  if (!addHolder(g_instance, factory)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "AsyncWaitSet globals reference");
    // A record made by this very call has no holder yet, and nobody would ever destroy it. One
    // that other factories hold is left alone.
    if (g_instance->_holderCount == 0) destroyInstanceLocked();
    return nullptr;
  }
  return g_instance;
}

DDS_ReturnCode_t DDS_AsyncWaitSetGlobals_finalize_instance(DDS_DomainParticipantFactoryImpl *factory) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_created || g_instance == nullptr) return DDS_RETCODE_OK;
  // Destruction depends on this call having removed an entry, so a factory that holds none changes
  // nothing and still gets OK.
  if (removeHolder(g_instance, factory) && g_instance->_holderCount == 0) destroyInstanceLocked();
  return DDS_RETCODE_OK;
}

// Unlike get_instance, this does not build the per-thread parts. Neither function adds a holder,
// so the returned pointer does not keep the record alive.
DDS_AsyncWaitSetGlobals *DDS_AsyncWaitSetGlobals_peek_instance() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_created ? g_instance : nullptr;
}

DDS_AsyncWaitSetGlobals *DDS_AsyncWaitSetGlobals_get_instance() {
  DDS_AsyncWaitSetGlobals *globals = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_created) globals = g_instance;
  }
  // Called after the lock above has ended, since it takes the same non-recursive mutex. A null
  // record is refused there, so asking before a factory has created the instance logs an error and
  // returns null.
  if (!DDS_AsyncWaitSetGlobals_initializeConcurrency(globals)) {
    DDSLog_error(SUB, "DDS_AsyncWaitSetGlobals_get_instance", &QEX_LOG_INIT_FAILURE_s, "concurrency");
    return nullptr;
  }
  return globals;
}

DDS_Boolean DDS_AsyncWaitSetGlobals_initialize(DDS_AsyncWaitSetGlobals *self,
                                               DDS_DomainParticipantFactoryImpl *factory) {
  const char *const METHOD = "DDS_AsyncWaitSetGlobals_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  *self = DDS_AsyncWaitSetGlobals{};
  // Noted without counting as a holder; addHolder sets the field again from the list.
  self->_factory = factory;
  self->_tssKey = REDA_WORKER_PER_THREAD_TSS_KEY_INVALID;
  return DDS_BOOLEAN_TRUE;
}

// Works in two locked steps with the call to the participant factory between them, unlocked.
// Repeated calls are cheap, because an existing registry ends them at the first test.
DDS_Boolean DDS_AsyncWaitSetGlobals_initializeConcurrency(DDS_AsyncWaitSetGlobals *self) {
  const char *const METHOD = "DDS_AsyncWaitSetGlobals_initializeConcurrency";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDS_DomainParticipantFactoryImpl *factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A non-null registry is the sign that the whole set-up is done, which holds because it is
    // stored together with the key.
    if (self->_workerPerThread != nullptr) return DDS_BOOLEAN_TRUE;
    DDSLog_precondition(SUB, METHOD, self->_factory == ((void *)0), return DDS_BOOLEAN_FALSE);
    factory = self->_factory;
  }

  // The process's worker factory, which lives in the participant globals; the factory makes it
  // when none asked for a worker yet (outside the mutex: the factory takes its own mutex for it).
  REDAWorkerFactory *workerFactory = DDS_DomainParticipantFactory_get_worker_factoryI(factory, nullptr);
  if (workerFactory == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "worker factory from DomainParticipantFactory");
    return DDS_BOOLEAN_FALSE;
  }

  std::lock_guard<std::mutex> lock(g_mutex);
  // Without this second test, a thread that lost the race would overwrite the other's registry and
  // key, and nothing could release them any more.
  if (self->_workerPerThread != nullptr) return DDS_BOOLEAN_TRUE;  // made meanwhile
  REDAWorkerPerThread *registry =
      REDAWorkerPerThread_newWithTss(workerFactory, DDS_DomainParticipantGlobals_get_instanceI()->tssFactory);
  if (registry == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "REDAWorkerPerThread");
    return DDS_BOOLEAN_FALSE;
  }
  QEXOsapiThreadTssKey key = REDA_WORKER_PER_THREAD_TSS_KEY_INVALID;
  if (!QEXOsapiThread_createKey(&key, registry->_tssFactory)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "thread-specific storage for WSCT");
    // The registry is not stored in the record yet, so finalize would not find it and it has to be
    // deleted here.
    REDAWorkerPerThread_delete(registry);
    return DDS_BOOLEAN_FALSE;
  }
  // Stored only once both registry and key exist, so a failed attempt leaves the record unchanged
  // and a later call can start over.
  self->_tssFactory = registry->_tssFactory;
  self->_tssKey = key;
  self->_keyCreated = DDS_BOOLEAN_TRUE;
  self->_workerPerThread = registry;
  return DDS_BOOLEAN_TRUE;
}

// Takes no lock itself, because destroyInstanceLocked calls it with the mutex held.
void DDS_AsyncWaitSetGlobals_finalize(DDS_AsyncWaitSetGlobals *self) {
  if (self == nullptr) return;
  if (self->_keyCreated) {
    // Uses the storage factory obtained from the registry, so it comes before the registry is
    // deleted and _tssFactory is cleared.
    QEXOsapiThread_deleteKey(self->_tssFactory, self->_tssKey);
    self->_keyCreated = DDS_BOOLEAN_FALSE;
    self->_tssKey = REDA_WORKER_PER_THREAD_TSS_KEY_INVALID;
  }
  if (self->_workerPerThread != nullptr) {
    REDAWorkerPerThread_delete(self->_workerPerThread);
    self->_workerPerThread = nullptr;
  }
  self->_tssFactory = nullptr;
  QEXOsapiHeap_freeArray(self->_holders);
  self->_holders = nullptr;
  self->_holderCount = 0;
  self->_holderCapacity = 0;
  refreshFactory(self);
}

// Returns the calling thread's worker from the registry. Before the per-thread set-up has
// succeeded, the call is logged and gives null.
REDAWorker *DDS_AsyncWaitSetGlobals_getWorker(DDS_AsyncWaitSetGlobals *self) {
  DDSLog_precondition(SUB, "DDS_AsyncWaitSetGlobals_getWorker",
                      self == ((void *)0) || self->_workerPerThread == ((void *)0), return nullptr);
  return REDAWorkerPerThread_getWorker(self->_workerPerThread);
}

void DDS_AsyncWaitSetGlobals_deleteWorker(DDS_AsyncWaitSetGlobals *self) {
  DDSLog_precondition(SUB, "DDS_AsyncWaitSetGlobals_deleteWorker",
                      self == ((void *)0) || self->_workerPerThread == ((void *)0), return);
  REDAWorkerPerThread_deleteWorker(self->_workerPerThread);
}

void DDS_AsyncWaitSetGlobals_deleteWorkerI(DDS_AsyncWaitSetGlobals *self, REDAWorker *worker) {
  DDSLog_precondition(SUB, "DDS_AsyncWaitSetGlobals_deleteWorkerI",
                      self == ((void *)0) || self->_workerPerThread == ((void *)0), return);
  if (worker == nullptr) return;
  // Destroys the worker it was given, whereas DDS_AsyncWaitSetGlobals_deleteWorker names none and
  // leaves the choice to the registry.
  REDAWorkerFactory_destroyWorker(self->_workerPerThread->_factory, worker);
}

REDAWorker *DDS_AsyncWaitSetGlobals_getDdsWorker(DDS_AsyncWaitSetGlobals *self) {
  DDSLog_precondition(SUB, "DDS_AsyncWaitSetGlobals_getDdsWorker", self == ((void *)0), return nullptr);
  // This worker comes from the participant globals, not from the record's own registry; self is
  // only checked for null.
  return DDS_DomainParticipantGlobals_get_worker_per_threadI(DDS_DomainParticipantGlobals_get_instanceI());
}

void DDS_AsyncWaitSetGlobals_deleteDdsWorkerI(DDS_AsyncWaitSetGlobals *self, REDAWorker *worker) {
  const char *const METHOD = "DDS_AsyncWaitSetGlobals_deleteDdsWorkerI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  if (worker == nullptr) return;
  DDS_DomainParticipantGlobals *participantGlobals = DDS_DomainParticipantGlobals_get_instanceI();
  REDAWorkerFactory *workerFactory =
      participantGlobals != nullptr ? participantGlobals->workerFactory.load(std::memory_order_acquire) : nullptr;
  // Absent participant globals and an absent worker factory end alike: an error is logged and the
  // worker is not destroyed.
  if (workerFactory == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "worker factory from DomainParticipantFactory");
    return;
  }
  // The thread's slot must not keep naming a destroyed worker.
  if (QEXOsapiThread_getTssValue(participantGlobals->workerTssKey) == worker) {
    // Reached only when the calling thread's own slot names this worker, as a thread reads only
    // its own value under the key.
    DDS_DomainParticipantGlobals_set_worker_per_threadI(participantGlobals, nullptr);
  }
  REDAWorkerFactory_destroyWorker(workerFactory, worker);
}

void *DDS_AsyncWaitSetGlobals_getThreadSpecific(DDS_AsyncWaitSetGlobals *self) {
  DDSLog_precondition(SUB, "DDS_AsyncWaitSetGlobals_getThreadSpecific", self == ((void *)0), return nullptr);
  // Null can therefore mean that no key exists yet or that this thread has stored nothing.
  if (!self->_keyCreated) return nullptr;
  return QEXOsapiThread_getTssValue(self->_tssKey);
}

DDS_Boolean DDS_AsyncWaitSetGlobals_setThreadSpecific(DDS_AsyncWaitSetGlobals *self, void *value) {
  const char *const METHOD = "DDS_AsyncWaitSetGlobals_setThreadSpecific";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  // A missing key is an error here, unlike when reading, because the value would be lost.
  if (!self->_keyCreated || !QEXOsapiThread_setTssValue(self->_tssKey, value)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "store WSCT in thread-specific storage");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_ReturnCode_t DDS_AsyncWaitSetGlobals_unregisterThread(DDS_AsyncWaitSetGlobals *self) {
  const char *const METHOD = "DDS_AsyncWaitSetGlobals_unregisterThread";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_ERROR);
  // A stored value marks a thread that belongs to a wait set, so its worker must not be deleted
  // from under it.
  if (DDS_AsyncWaitSetGlobals_getThreadSpecific(self) != nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_s, "cannot unregister a thread owned by an AsyncWaitSet");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // Without a registry there is no worker to delete, and the call still succeeds.
  if (self->_workerPerThread != nullptr) REDAWorkerPerThread_deleteWorker(self->_workerPerThread);
  return DDS_RETCODE_OK;
}
