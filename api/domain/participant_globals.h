// The one record that all participants of the process share: the worker factory every worker of
// the middleware comes from, the thread-specific slot that maps each thread to its worker, the
// record of the listener callback running on each worker, the three clocks, the GUID prefix
// generator and the mutex of its lazy parts. On top of these it decides whether an operation a
// thread wants to run is legal inside a listener callback.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/logger.h"
#include "containers/worker.h"
#include "korvane/dds_types.h"
#include "platform/clock.h"
#include "platform/semaphore.h"
#include "platform/thread.h"

struct DDS_Entity;
struct DDS_RtpsAppIdGenerator;
struct DDS_DomainParticipantFactoryQos;

// One per worker, made zeroed on the worker's first use of the slot and freed with the slot. A
// callback is in progress on the worker exactly when the record exists and entity is non-null.
struct DDS_DomainParticipantCallbackInfo {
  DDS_Entity *entity;                // whose listener callback runs on this worker
  REDAExclusiveArea *exclusiveArea;  // that entity's exclusive area
  int32_t statusKind;                // the status whose callback runs
  int32_t forbidOperations;          // non-zero: the running callback allows no operation at all
  int32_t depth;                     // nesting depth of the callbacks recorded on this worker
};

// All fields zero at load; the single instance is DDS_DomainParticipantGlobals_get_instanceI's.
struct DDS_DomainParticipantGlobals {
  uint32_t refCount;  // initializations not yet finalized
  // Made lazily by initializeWorkerFactoryI. The fast path reads both without a lock: the factory
  // is published only after the slot exists.
  std::atomic<REDAWorkerFactory *> workerFactory;
  std::atomic<REDAObjectPerWorker *> callbackInfoPerWorker;
  QEXClock *monotonicClock;       // null when the platform has none or making it failed
  QEXClock *systemClock;          // required
  QEXClock *highResolutionClock;  // may be null
  DDS_RtpsAppIdGenerator *rtpsAppIdGenerator;
  // Recursive "participant globals mutex"; non-null exactly while the globals are initialized.
  std::atomic<QEXOsapiSemaphore *> mutex;
  QEXOsapiThreadTssKey workerTssKey;  // per-thread value: that thread's REDAWorker
  QEXOsapiThreadTssFactory *tssFactory;
  // Participant factories that recorded that their participants made participant (or endpoint)
  // discovery: the process-wide discovery type plug-ins go only with the last of them. Changed
  // under mutex.
  uint32_t participantDiscoveryUsers;
  uint32_t endpointDiscoveryUsers;
  // The advanced logger's worker listener over this record, handed to the logger with the
  // worker factory and kept as long as the factory.
  ADVLOGLoggerThreadCallbacks loggerWorkerListener;
};

// The process's single record.
DDS_DomainParticipantGlobals *DDS_DomainParticipantGlobals_get_instanceI();

// The first call makes the mutex, thread-specific slot, clocks and GUID prefix generator; later
// calls only count. DDS_RETCODE_OK, DDS_RETCODE_ERROR or DDS_RETCODE_OUT_OF_RESOURCES; a failure
// leaves the globals uninitialized.
DDS_ReturnCode_t DDS_DomainParticipantGlobals_initializeI(DDS_DomainParticipantGlobals *self);
// Counts one initialization down; the last tears everything down. Null accepted. Always OK.
DDS_ReturnCode_t DDS_DomainParticipantGlobals_finalizeI(DDS_DomainParticipantGlobals *self);
DDS_Boolean DDS_DomainParticipantGlobals_is_initializedI(const DDS_DomainParticipantGlobals *self);

// The worker factory, made once (with the QoS's resource_limits.max_objects_per_thread slots)
// under factoryMutex and then the globals' mutex; the advanced logger is started on it. existed
// (optional) is 1 when the factory was there before the call, 0 when this call made it. Null
// after a logged failure, and before the globals are initialized.
REDAWorkerFactory *DDS_DomainParticipantGlobals_initializeWorkerFactoryI(DDS_DomainParticipantGlobals *self,
                                                                       const DDS_DomainParticipantFactoryQos *qos,
                                                                       QEXOsapiSemaphore *factoryMutex,
                                                                       int *existed);

// The calling thread's worker, made on the thread's first call (named "U" and the thread's id as
// 16 lower-case hexadecimal digits) and kept in the thread's slot. Null after a logged failure:
// null globals, no worker factory yet, a worker that cannot be made or stored.
REDAWorker *DDS_DomainParticipantGlobals_get_worker_per_threadI(DDS_DomainParticipantGlobals *self);
// Assigns the worker to the calling thread (middleware threads before they call a listener).
DDS_ReturnCode_t DDS_DomainParticipantGlobals_set_worker_per_threadI(DDS_DomainParticipantGlobals *self,
                                                                   REDAWorker *worker);

// Records a listener callback on the worker: 1 recorded, 0 refused (a callback that forbids
// operations already runs there). A nested callback keeps the outer entity, area and status.
DDS_Boolean DDS_DomainParticipantGlobals_set_callback_infoI(DDS_DomainParticipantGlobals *self, DDS_Entity *entity,
                                                          REDAExclusiveArea *exclusiveArea, int32_t statusKind,
                                                          DDS_Boolean forbidOperations, REDAWorker *worker);
// Undoes one set_callback_infoI: 1, or 0 when the worker has no record.
DDS_Boolean DDS_DomainParticipantGlobals_clear_callback_infoI(DDS_DomainParticipantGlobals *self,
                                                            REDAWorker *worker);
// 1 when an operation that enters exclusiveArea (null: a factory-level operation) and deletes
// entityToDelete (may be null) may run on the worker now; 0 with a logged reason otherwise.
DDS_Boolean DDS_DomainParticipantGlobals_is_operation_legalI(DDS_DomainParticipantGlobals *self,
                                                           REDAExclusiveArea *exclusiveArea,
                                                           DDS_Entity *entityToDelete, REDAWorker *worker);
REDAObjectPerWorker *DDS_DomainParticipantGlobals_get_callbackInfoPerWorkerI(DDS_DomainParticipantGlobals *self);

// A participant factory records (once per flag) that its participants made participant or
// endpoint discovery and so hold the process-wide discovery type plug-ins; the matching release
// is DDS_DomainParticipantGlobals_remove_discovery_type_plugin_userI at the factory's deletion.
// Both change the counts under the mutex only: a mutex that cannot be taken is logged and the
// call changes nothing. The add answers whether it counted the use.
DDS_Boolean DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(DDS_DomainParticipantGlobals *self,
                                                                 DDS_Boolean participantDiscovery,
                                                                 DDS_Boolean endpointDiscovery);

// The kinds of discovery type plug-ins whose last user went (the result of the release).
constexpr uint32_t DDS_DISCOVERY_TYPE_PLUGINS_PARTICIPANT = 0x1;
constexpr uint32_t DDS_DISCOVERY_TYPE_PLUGINS_ENDPOINT = 0x2;

// Releases one use of each flagged kind and returns the kinds that have no user left; for each
// of those the matching finalize function (null: none) runs before the mutex is given back.
uint32_t DDS_DomainParticipantGlobals_remove_discovery_type_plugin_userI(DDS_DomainParticipantGlobals *self,
                                                                      DDS_Boolean participantDiscovery,
                                                                      DDS_Boolean endpointDiscovery,
                                                                      void (*finalizeParticipantPlugins)(),
                                                                      void (*finalizeEndpointPlugins)());
