/*
 * Sets up, shares and tears down the state common to all participants of the process, and judges
 * which operations a thread may run inside a listener callback. Initialization is counted: the
 * first call makes the mutex, the thread-specific key, the clocks and the id generator, and the
 * last finalization undoes them. The worker factory comes later, on request, together with the
 * slot for callback records and the logger. A thread then finds its worker through the key, and
 * the worker leads to its callback record. Callbacks are bracketed by a set and a clear of that
 * record, which the legality check reads in between.
 */
#include "api/domain/participant_globals.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "api/base/api_log.h"
#include "api/base/logger_config.h"
#include "api/domain/domain_log.h"
#include "api/domain/rtps_app_id_generator.h"
#include "containers/logger.h"
#include "korvane/dds_factory_qos.h"
#include "platform/time_utility.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// The message ids below combine the module, this group and a number from 0x370 to 0x375; a new
// message needs a number of its own.
constexpr uint32_t GROUP = 0x07;

const QEXLogMessage LOG_CREATE_WORKER_OBJECT = {QEXLog_makeId(M, GROUP, 0x370), "!create worker-specific object\n"};
// The two %d conversions take int, hence the casts of the int32_t status kinds at the call.
const QEXLogMessage LOG_RECURSIVE_CALLBACK_dd = {
    QEXLog_makeId(M, GROUP, 0x371),
    "INTERNAL ERROR: recursive callback detected, previous status kind: %d current status kind: %d\n"};
const QEXLogMessage LOG_CALLBACK_FORBIDS = {QEXLog_makeId(M, GROUP, 0x372),
                                            "ERROR: Callback does not allow recursive operation\n"};
const QEXLogMessage LOG_ILLEGAL_IN_CALLBACK = {QEXLog_makeId(M, GROUP, 0x373),
                                               "ERROR: This operation is illegal in callback\n"};
const QEXLogMessage LOG_DELETE_IN_OWN_CALLBACK = {QEXLog_makeId(M, GROUP, 0x374),
                                                  "ERROR: Cannot delete entity within the entity's callback\n"};
const QEXLogMessage LOG_EA_LEVEL_dd = {
    QEXLog_makeId(M, GROUP, 0x375),
    "INTERNAL ERROR: illegal operation due to exclusive area problem. Cannot enter EA from level %d to level %d\n"};

// Logged when a worker factory is requested while the globals have no mutex, that is, while this
// copy of them is not initialized.
const char *const LIBRARY_MISMATCH =
    "Potential library mismatch.\n"
    "This may happen if your application uses both the static and the shared (dynamic) core\n"
    "libraries of the middleware at the same time: each copy then has participant globals of its\n"
    "own, and the copy that made the participant factory is not the one asked for a worker.\n"
    "Link the application against one kind of the middleware's libraries only.";

// Static storage starts zeroed, so refCount is 0 and the first initializeI takes the full set-up
// path.
DDS_DomainParticipantGlobals g_globals;

// The logger's worker listener: the calling thread's worker from the slot (never made here), and
// the assignment of a worker to the calling thread.
REDAWorker *loggerGetWorker(ADVLOGLoggerThreadCallbacks *callbacks) {
  // param is the globals record that initializeWorkerFactoryI stored there before it handed the
  // callbacks to the logger.
  auto *self = static_cast<DDS_DomainParticipantGlobals *>(callbacks->param);
  return static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(self->workerTssKey));
}

// The callback has no result to return, so a failure shows only in the log entry written by
// set_worker_per_threadI.
void loggerSetWorker(ADVLOGLoggerThreadCallbacks *callbacks, REDAWorker *worker) {
  DDS_DomainParticipantGlobals_set_worker_per_threadI(static_cast<DDS_DomainParticipantGlobals *>(callbacks->param),
                                                      worker);
}


// Zeroed memory leaves entity null and depth 0, so a fresh record reads as "no callback in
// progress" without further set-up.
void *createCallbackInfo(void *, REDAWorker *) {
  // Zeroed, with the C library's allocator (freed with free by destroyCallbackInfo).
  return std::calloc(1, sizeof(DDS_DomainParticipantCallbackInfo));
}

void destroyCallbackInfo(void *object, void *, REDAWorker *) { std::free(object); }

// A missing record and a record with a null entity mean the same. Records outlive their callbacks,
// so existence alone proves nothing; clear_callback_infoI ends a callback by setting entity back
// to null.
bool callbackInProgress(const DDS_DomainParticipantCallbackInfo *info) {
  return info != nullptr && info->entity != nullptr;
}

// With make, a missing record is created for the worker; without it the record is only looked up,
// so a mere query allocates nothing. Null also comes back when the slot does not exist yet or
// there is no worker: set_callback_infoI treats that as a failure, is_operation_legalI as no
// callback running.
DDS_DomainParticipantCallbackInfo *callbackInfoOf(DDS_DomainParticipantGlobals *self, REDAWorker *worker,
                                                  bool make) {
  REDAObjectPerWorker *slot = self->callbackInfoPerWorker.load(std::memory_order_acquire);
  if (slot == nullptr || worker == nullptr) {
    return nullptr;
  }
  return static_cast<DDS_DomainParticipantCallbackInfo *>(make ? REDAWorker_assertObject(worker, slot)
                                                               : REDAWorker_getObject(worker, slot));
}

// A failed give is only logged: the work done under the mutex stands, and the caller's result does
// not change.
void giveOrLog(QEXOsapiSemaphore *semaphore, const char *method) {
  if (QEXOsapiSemaphore_give(semaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
}
}  // namespace

DDS_DomainParticipantGlobals *DDS_DomainParticipantGlobals_get_instanceI() { return &g_globals; }

DDS_ReturnCode_t DDS_DomainParticipantGlobals_initializeI(DDS_DomainParticipantGlobals *self) {
  static const char *const METHOD = "DDS_DomainParticipantGlobals_initializeI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_ERROR);
  // Only the first initialization builds anything. With a count of 1, a second call makes it 2 and
  // returns, and two finalizations are then needed before the teardown runs.
  if (self->refCount != 0) {
    ++self->refCount;
    return DDS_RETCODE_OK;
  }
  // Counted before anything can fail, because the failure path relies on finalizeI bringing 1 down
  // to 0. With the count still 0, finalizeI would return at once and leave the parts already made
  // behind.
  self->refCount = 1;
  // Every pointer starts at null so that finalizeI, when called from a half-done set-up, can tell
  // what was made from what was not.
  self->workerFactory.store(nullptr);
  self->callbackInfoPerWorker.store(nullptr);
  self->monotonicClock = nullptr;
  self->systemClock = nullptr;
  self->highResolutionClock = nullptr;
  self->rtpsAppIdGenerator = nullptr;
  self->mutex.store(nullptr);
  self->workerTssKey = 0;
  self->tssFactory = nullptr;
  self->participantDiscoveryUsers = 0;
  self->endpointDiscoveryUsers = 0;

  QEXOsapiUtility_seedRandom();
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  QEXOsapiSemaphore *mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (mutex == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "participant globals mutex");
    result = DDS_RETCODE_ERROR;
    goto fail;
  }
  // is_initializedI goes by this pointer alone, and the release store pairs with the acquire loads
  // of its readers.
  self->mutex.store(mutex, std::memory_order_release);
  self->tssFactory = QEXOsapiThread_getTssFactory();
  if (self->tssFactory == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "thread-specific storage factory");
    result = DDS_RETCODE_ERROR;
    goto fail;
  }
  if (!QEXOsapiThread_createKey(&self->workerTssKey, self->tssFactory)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "thread-specific storage");
    // No key was made: nothing to delete for it.
    QEXOsapiThread_deleteTssFactory(self->tssFactory);
    // Null tells finalizeI to skip both the key, which was never made, and the factory, which has
    // just been deleted.
    self->tssFactory = nullptr;
    result = DDS_RETCODE_ERROR;
    goto fail;
  }
  // Not having a monotonic clock is tolerated: an unsupported platform passes silently, a failed
  // creation costs a warning, and the field stays null in both cases.
  if (QEXMonotonicClock_isSupported()) {
    self->monotonicClock = QEXMonotonicClock_new();
    if (self->monotonicClock == nullptr) {
      DDSLog_warning(SUB, METHOD, &DDS_LOG_CREATE_s, "monotonicClock");
    }
  }
  // Unlike the other two clocks this one is required, so its absence ends the initialization.
  self->systemClock = QEXSystemClock_init();
  if (self->systemClock == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "systemClock");
    result = DDS_RETCODE_OUT_OF_RESOURCES;
    goto fail;
  }
  self->highResolutionClock = QEXHighResolutionClock_new();
  if (self->highResolutionClock == nullptr) {
    DDSLog_local(SUB, METHOD, &DDS_LOG_CREATE_s, "highResolutionClock");
  }
  self->rtpsAppIdGenerator = DDS_RtpsAppIdGenerator_newI();
  if (self->rtpsAppIdGenerator == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "rtps app id generator");
    result = DDS_RETCODE_OUT_OF_RESOURCES;
    goto fail;
  }
  return DDS_RETCODE_OK;

fail:
  // refCount is 1: this finalization tears down whatever was made.
  DDS_DomainParticipantGlobals_finalizeI(self);
  return result;
}

DDS_ReturnCode_t DDS_DomainParticipantGlobals_finalizeI(DDS_DomainParticipantGlobals *self) {
  // A surplus finalization stops here, which keeps the unsigned count from wrapping below 0.
  if (self == nullptr || self->refCount == 0) {
    return DDS_RETCODE_OK;
  }
  if (--self->refCount != 0) {
    return DDS_RETCODE_OK;
  }
  // The field is emptied before the generator is deleted, so the record does not point at it
  // during the deletion.
  DDS_RtpsAppIdGenerator *generator = self->rtpsAppIdGenerator;
  self->rtpsAppIdGenerator = nullptr;
  DDS_RtpsAppIdGenerator_delete(generator);

  // The calling thread's worker, made if missing while the factory is still reachable; the logger
  // is stopped with it.
  REDAWorker *worker = self->workerFactory.load(std::memory_order_acquire) != nullptr
                           ? DDS_DomainParticipantGlobals_get_worker_per_threadI(self)
                           : nullptr;
  // Taken out only after the worker lookup above, since get_worker_per_threadI reads this field
  // when it has to make a worker. From here on no new worker can be made from the record.
  REDAWorkerFactory *workerFactory = self->workerFactory.exchange(nullptr);
  if (workerFactory != nullptr) {
    // The logger was started with the system clock and the thread-specific storage factory, so it
    // is stopped before either of them is deleted.
    ZOVA_Config_Logger_finalizeI(worker);
  }
  if (QEXMonotonicClock_isSupported() && self->monotonicClock != nullptr) {
    QEXMonotonicClock_delete(self->monotonicClock);
  }
  self->monotonicClock = nullptr;
  if (self->systemClock != nullptr) {
    QEXSystemClock_delete(self->systemClock);
    self->systemClock = nullptr;
  }
  if (self->highResolutionClock != nullptr) {
    QEXHighResolutionClock_delete(self->highResolutionClock);
    self->highResolutionClock = nullptr;
  }
  // The slot goes back to the factory that made it, so this has to precede the deletion of the
  // worker factory. The local copy is needed because the field was already emptied.
  REDAObjectPerWorker *slot = self->callbackInfoPerWorker.exchange(nullptr);
  if (slot != nullptr && workerFactory != nullptr) {
    REDAWorkerFactory_destroyObjectPerWorker(workerFactory, slot, worker);
  }
  if (self->tssFactory != nullptr) {
    // The calling thread's entry is emptied before the key goes, and both happen before the worker
    // factory is deleted, so the entry does not outlast the worker it names.
    QEXOsapiThread_setTssValue(self->workerTssKey, nullptr);
    QEXOsapiThread_deleteKey(self->tssFactory, self->workerTssKey);
    self->workerTssKey = 0;
  }
  if (workerFactory != nullptr) {
    REDAWorkerFactory_delete(workerFactory);
  }
  // Deleted after the key, because deleteKey needs this factory.
  if (self->tssFactory != nullptr) {
    QEXOsapiThread_deleteTssFactory(self->tssFactory);
    self->tssFactory = nullptr;
  }
  // The mutex goes last; once the pointer is null, is_initializedI answers false.
  QEXOsapiSemaphore *mutex = self->mutex.exchange(nullptr);
  if (mutex != nullptr) {
    QEXOsapiSemaphore_delete(mutex);
  }
  self->participantDiscoveryUsers = 0;
  self->endpointDiscoveryUsers = 0;
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_DomainParticipantGlobals_is_initializedI(const DDS_DomainParticipantGlobals *self) {
  return self != nullptr && self->mutex.load(std::memory_order_acquire) != nullptr ? DDS_BOOLEAN_TRUE
                                                                                   : DDS_BOOLEAN_FALSE;
}

// Double-checked creation: a look without a lock, then a second look under both mutexes, and only
// then the construction. The mutexes are taken in a fixed order, factoryMutex before the globals'
// mutex, and each early exit gives back what was taken up to that point.
REDAWorkerFactory *DDS_DomainParticipantGlobals_initializeWorkerFactoryI(DDS_DomainParticipantGlobals *self,
                                                                       const DDS_DomainParticipantFactoryQos *qos,
                                                                       QEXOsapiSemaphore *factoryMutex,
                                                                       int *existed) {
  static const char *const METHOD = "DDS_DomainParticipantGlobals_initializeWorkerFactoryI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  // The fast path: the factory is published only after the slot exists.
  REDAWorkerFactory *factory = self->workerFactory.load(std::memory_order_acquire);
  // Both pointers must be there, since a caller that gets the factory may go on to record
  // callbacks, which needs the slot.
  if (factory != nullptr && self->callbackInfoPerWorker.load(std::memory_order_acquire) != nullptr) {
    if (existed != nullptr) {
      *existed = 1;
    }
    return factory;
  }
  // Checked only after the fast path, so qos and factoryMutex matter only when the factory may
  // still have to be made.
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, factoryMutex == ((void *)0), return nullptr);
  if (QEXOsapiSemaphore_take(factoryMutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return nullptr;
  }
  QEXOsapiSemaphore *mutex = self->mutex.load(std::memory_order_acquire);
  if (mutex == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, LIBRARY_MISMATCH);
    giveOrLog(factoryMutex, METHOD);
    return nullptr;
  }
  if (QEXOsapiSemaphore_take(mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    giveOrLog(factoryMutex, METHOD);
    return nullptr;
  }
  REDAWorkerFactory *result = nullptr;
  // Read again under the mutex: another thread may have built the factory between the first look
  // and the take, and a second one would replace it and strand its workers.
  factory = self->workerFactory.load(std::memory_order_acquire);
  if (factory != nullptr && self->callbackInfoPerWorker.load(std::memory_order_acquire) != nullptr) {
    if (existed != nullptr) {
      *existed = 1;
    }
    result = factory;
  } else {
    factory = REDAWorkerFactory_new(qos->resource_limits.max_objects_per_thread);
    if (factory == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "workerFactory");
    } else {
      if (existed != nullptr) {
        *existed = 0;
      }
      // The slot first, so that a failure leaves nothing behind: the half-made factory is
      // deleted and the next request starts clean.
      REDAObjectPerWorker *slot = REDAWorkerFactory_createObjectPerWorker(
          factory, "DDS_DomainParticipantCallbackInfo", &createCallbackInfo, nullptr, &destroyCallbackInfo, nullptr);
      if (slot == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "callbackInfoPerWorker");
        REDAWorkerFactory_delete(factory);
      } else {
        // The logger's own result does not change this call's.
        self->loggerWorkerListener.getWorker = &loggerGetWorker;
        self->loggerWorkerListener.initializeThread = &loggerSetWorker;
        self->loggerWorkerListener.param = self;
        ZOVA_Config_Logger_initializeI(factory, &self->loggerWorkerListener, self->systemClock, self->tssFactory,
                                       METHOD);
        // The order of the two stores matters. A reader whose acquire load sees the factory then
        // also sees the slot; swapped, it could find a factory without a slot.
        self->callbackInfoPerWorker.store(slot, std::memory_order_release);
        self->workerFactory.store(factory, std::memory_order_release);
        result = factory;
      }
    }
  }
  // Given back in the reverse order of taking, after the new pointers are stored.
  giveOrLog(mutex, METHOD);
  giveOrLog(factoryMutex, METHOD);
  return result;
}

// The thread's entry is the cache: the first call on a thread makes a worker and stores it, and
// later calls end at the first test. No lock is needed, as each thread reads and writes only its
// own entry.
REDAWorker *DDS_DomainParticipantGlobals_get_worker_per_threadI(DDS_DomainParticipantGlobals *self) {
  static const char *const METHOD = "DDS_DomainParticipantGlobals_get_worker_per_threadI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  auto *worker = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(self->workerTssKey));
  if (worker != nullptr) {
    return worker;
  }
  // "U" + 16 digits + the terminator.
  char name[1 + 16 + 1];
  // Zero padding gives names of equal length: thread id 0x1a2b becomes "U0000000000001a2b", 17
  // characters that fill the buffer exactly with the terminator.
  std::snprintf(name, sizeof(name), "U%016" PRIx64, QEXOsapiThread_getCurrentThreadId());
  REDAWorkerFactory *factory = self->workerFactory.load(std::memory_order_acquire);
  if (factory != nullptr) {
    worker = REDAWorkerFactory_createWorker(factory, name);
  }
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "struct REDAWorker");
    return nullptr;
  }
  if (!QEXOsapiThread_setTssValue(self->workerTssKey, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "failed to add worker to TSS");
    // An unstored worker could not be found again, and each further call would make another, so it
    // is destroyed here. The factory is non-null at this point because the worker came from it.
    REDAWorkerFactory_destroyWorker(factory, worker);
    return nullptr;
  }
  return worker;
}

DDS_ReturnCode_t DDS_DomainParticipantGlobals_set_worker_per_threadI(DDS_DomainParticipantGlobals *self,
                                                                   REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantGlobals_set_worker_per_threadI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_ERROR);
  // Storing the worker that is already there is skipped, so repeated assignments on a middleware
  // thread cost one read.
  if (QEXOsapiThread_getTssValue(self->workerTssKey) == worker) {
    return DDS_RETCODE_OK;
  }
  if (!QEXOsapiThread_setTssValue(self->workerTssKey, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "failed to add worker to TSS");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Each call that returns true needs one clear_callback_infoI on the same worker. A refused call
// changes nothing and must not be cleared, or the clear would end the callback that is still
// running.
DDS_Boolean DDS_DomainParticipantGlobals_set_callback_infoI(DDS_DomainParticipantGlobals *self, DDS_Entity *entity,
                                                          REDAExclusiveArea *exclusiveArea, int32_t statusKind,
                                                          DDS_Boolean forbidOperations, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantGlobals_set_callback_infoI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDS_DomainParticipantCallbackInfo *info = callbackInfoOf(self, worker, true);
  if (info == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_CREATE_WORKER_OBJECT);
    return DDS_BOOLEAN_FALSE;
  }
  if (callbackInProgress(info) && info->forbidOperations != 0) {
    DDSLog_error(SUB, METHOD, &LOG_RECURSIVE_CALLBACK_dd, static_cast<int>(info->statusKind),
                 static_cast<int>(statusKind));
    return DDS_BOOLEAN_FALSE;
  }
  // Only the outermost callback fills in the record. If A's callback leads to one of B, depth goes
  // from 1 to 2 while entity stays A, so legality is still judged against A and its area.
  if (!callbackInProgress(info)) {
    info->entity = entity;
    info->exclusiveArea = exclusiveArea;
    info->statusKind = statusKind;
    info->depth = 0;
  }
  // A nested callback can get here only if the one around it allowed operations, so the value
  // overwritten is 0. It may itself forbid them for as long as it runs.
  info->forbidOperations = forbidOperations != 0 ? 1 : 0;
  ++info->depth;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DomainParticipantGlobals_clear_callback_infoI(DDS_DomainParticipantGlobals *self,
                                                            REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantGlobals_clear_callback_infoI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDS_DomainParticipantCallbackInfo *info = callbackInfoOf(self, worker, false);
  if (info == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "worker-specific object");
    return DDS_BOOLEAN_FALSE;
  }
  // The guard keeps depth from going negative when a clear has no matching set.
  if (info->depth > 0) {
    --info->depth;
  }
  // The entity is kept until the outermost callback ends: from depth 2 the first clear leaves 1
  // and A recorded, the second leaves 0 and empties the record.
  if (info->depth == 0) {
    info->entity = nullptr;
    info->exclusiveArea = nullptr;
  }
  // Resetting to 0 is right for a nested end too, because the callback around it had 0 or the
  // nested one would have been refused.
  info->forbidOperations = 0;
  return DDS_BOOLEAN_TRUE;
}

// The tests run from the broadest refusal to the narrowest: a callback that forbids everything, a
// factory-level operation, the deletion of the entity whose callback runs, and last the order of
// the exclusive areas. A worker with no callback in progress passes at once.
DDS_Boolean DDS_DomainParticipantGlobals_is_operation_legalI(DDS_DomainParticipantGlobals *self,
                                                           REDAExclusiveArea *exclusiveArea,
                                                           DDS_Entity *entityToDelete, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantGlobals_is_operation_legalI";
  if (self == nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  const DDS_DomainParticipantCallbackInfo *info = callbackInfoOf(self, worker, false);
  if (!callbackInProgress(info)) {
    return DDS_BOOLEAN_TRUE;
  }
  if (info->forbidOperations != 0) {
    DDSLog_error(SUB, METHOD, &LOG_CALLBACK_FORBIDS);
    return DDS_BOOLEAN_FALSE;
  }
  if (exclusiveArea == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_IN_CALLBACK);
    return DDS_BOOLEAN_FALSE;
  }
  // Compared with the outermost callback's entity, since that is the one recorded; other entities
  // go on to the area check.
  if (entityToDelete != nullptr && entityToDelete == info->entity) {
    DDSLog_error(SUB, METHOD, &LOG_DELETE_IN_OWN_CALLBACK);
    return DDS_BOOLEAN_FALSE;
  }
  // Staying in the area already recorded, or having none recorded, raises no question of order.
  if (info->exclusiveArea == nullptr || info->exclusiveArea == exclusiveArea) {
    return DDS_BOOLEAN_TRUE;
  }
  const int32_t recorded = REDAExclusiveArea_getLevel(info->exclusiveArea);
  const int32_t wanted = REDAExclusiveArea_getLevel(exclusiveArea);
  // Areas are entered in strictly rising level, which keeps two threads from waiting for each
  // other's area. With level 3 recorded, a different area of level 4 is allowed, while one of
  // level 3 or 2 is refused.
  if (wanted > recorded) {
    return DDS_BOOLEAN_TRUE;
  }
  DDSLog_error(SUB, METHOD, &LOG_EA_LEVEL_dd, static_cast<int>(recorded), static_cast<int>(wanted));
  return DDS_BOOLEAN_FALSE;
}

REDAObjectPerWorker *DDS_DomainParticipantGlobals_get_callbackInfoPerWorkerI(DDS_DomainParticipantGlobals *self) {
  return self == nullptr ? nullptr : self->callbackInfoPerWorker.load(std::memory_order_acquire);
}

DDS_Boolean DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(DDS_DomainParticipantGlobals *self,
                                                                 DDS_Boolean participantDiscovery,
                                                                 DDS_Boolean endpointDiscovery) {
  static const char *const METHOD = "DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  QEXOsapiSemaphore *mutex = self->mutex.load(std::memory_order_acquire);
  if (mutex != nullptr && QEXOsapiSemaphore_take(mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return DDS_BOOLEAN_FALSE;
  }
  // The two kinds are counted apart, so a factory that made only one kind of discovery does not
  // hold the plug-ins of the other.
  if (participantDiscovery) {
    ++self->participantDiscoveryUsers;
  }
  if (endpointDiscovery) {
    ++self->endpointDiscoveryUsers;
  }
  if (mutex != nullptr) {
    giveOrLog(mutex, METHOD);
  }
  return DDS_BOOLEAN_TRUE;
}

uint32_t DDS_DomainParticipantGlobals_remove_discovery_type_plugin_userI(DDS_DomainParticipantGlobals *self,
                                                                      DDS_Boolean participantDiscovery,
                                                                      DDS_Boolean endpointDiscovery,
                                                                      void (*finalizeParticipantPlugins)(),
                                                                      void (*finalizeEndpointPlugins)()) {
  static const char *const METHOD = "DDS_DomainParticipantGlobals_remove_discovery_type_plugin_userI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 0);
  // With no kind flagged there is nothing to release, so the mutex is left alone. A result of 0
  // also stands for a failed take and for kinds that still have users.
  if (!participantDiscovery && !endpointDiscovery) {
    return 0;
  }
  QEXOsapiSemaphore *mutex = self->mutex.load(std::memory_order_acquire);
  if (mutex != nullptr && QEXOsapiSemaphore_take(mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return 0;
  }
  // One user fewer; a kind that had none counted stays at none (and still has none left).
  auto release = [](uint32_t *users) {
    // The counts are unsigned; without this test a release at 0 would wrap to 4294967295 and the
    // plug-ins would seem in use from then on.
    if (*users > 0) {
      --*users;
    }
    return *users == 0;
  };
  // Collects one bit per flagged kind left without users. If participant users go from 1 to 0 and
  // endpoint users from 2 to 1, the result is 0x1 and only the participant function runs.
  uint32_t reachedZero = 0;
  if (participantDiscovery && release(&self->participantDiscoveryUsers)) {
    reachedZero |= DDS_DISCOVERY_TYPE_PLUGINS_PARTICIPANT;
  }
  if (endpointDiscovery && release(&self->endpointDiscoveryUsers)) {
    reachedZero |= DDS_DISCOVERY_TYPE_PLUGINS_ENDPOINT;
  }
  // Still under the mutex: a factory that adds itself now finds the plug-ins gone, not going.
  if ((reachedZero & DDS_DISCOVERY_TYPE_PLUGINS_PARTICIPANT) != 0 && finalizeParticipantPlugins != nullptr) {
    // Runs with the mutex held, so the function must not wait for another thread that needs this
    // mutex.
    finalizeParticipantPlugins();
  }
  if ((reachedZero & DDS_DISCOVERY_TYPE_PLUGINS_ENDPOINT) != 0 && finalizeEndpointPlugins != nullptr) {
    finalizeEndpointPlugins();
  }
  if (mutex != nullptr) {
    giveOrLog(mutex, METHOD);
  }
  // The bits are returned even where no finalize function was given, so the caller can still act
  // on them.
  return reachedZero;
}
