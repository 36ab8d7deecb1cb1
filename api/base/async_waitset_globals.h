// The state every asynchronous wait set of the process shares: a worker registry of its own, the
// thread-specific slot in which each of the wait sets' pool threads keeps its thread record, and
// access to the participant factory's workers. Each participant factory record holds one
// reference on the instance; the last reference deletes it.
#pragma once

#include "containers/worker.h"
#include "korvane/dds_types.h"
#include "platform/thread.h"

struct DDS_DomainParticipantFactoryImpl;

struct DDS_AsyncWaitSetGlobals {
  // The oldest holder of a reference (null when none is left); follows the holders.
  DDS_DomainParticipantFactoryImpl *_factory;
  // Made on the first get_instance; null until then.
  REDAWorkerPerThread *_workerPerThread;
  QEXOsapiThreadTssFactory *_tssFactory;
  QEXOsapiThreadTssKey _tssKey;
  DDS_Boolean _keyCreated;
  // The factory records holding a reference, one entry per create_instance.
  DDS_DomainParticipantFactoryImpl **_holders;
  DDS_Long _holderCount;
  DDS_Long _holderCapacity;
};

// The instance, created on the first call; each call takes a reference for the factory.
DDS_AsyncWaitSetGlobals *DDS_AsyncWaitSetGlobals_create_instance(DDS_DomainParticipantFactoryImpl *factory);
// Drops the factory's reference (one of its create_instance calls); the last deletes the instance.
// A factory without a reference changes nothing. Always 0.
DDS_ReturnCode_t DDS_AsyncWaitSetGlobals_finalize_instance(DDS_DomainParticipantFactoryImpl *factory);
// The instance as it stands, or null when there is none; sets nothing up and logs nothing.
DDS_AsyncWaitSetGlobals *DDS_AsyncWaitSetGlobals_peek_instance();
// The instance with its worker registry and key set up; null when there is none or the set-up
// failed.
DDS_AsyncWaitSetGlobals *DDS_AsyncWaitSetGlobals_get_instance();

DDS_Boolean DDS_AsyncWaitSetGlobals_initialize(DDS_AsyncWaitSetGlobals *self, DDS_DomainParticipantFactoryImpl *factory);
DDS_Boolean DDS_AsyncWaitSetGlobals_initializeConcurrency(DDS_AsyncWaitSetGlobals *self);
void DDS_AsyncWaitSetGlobals_finalize(DDS_AsyncWaitSetGlobals *self);

// The calling thread's worker in the globals' own registry, made on first use.
REDAWorker *DDS_AsyncWaitSetGlobals_getWorker(DDS_AsyncWaitSetGlobals *self);
void DDS_AsyncWaitSetGlobals_deleteWorker(DDS_AsyncWaitSetGlobals *self);
void DDS_AsyncWaitSetGlobals_deleteWorkerI(DDS_AsyncWaitSetGlobals *self, REDAWorker *worker);
// The calling thread's worker of the participant factory (the participant globals' worker).
REDAWorker *DDS_AsyncWaitSetGlobals_getDdsWorker(DDS_AsyncWaitSetGlobals *self);
void DDS_AsyncWaitSetGlobals_deleteDdsWorkerI(DDS_AsyncWaitSetGlobals *self, REDAWorker *worker);

void *DDS_AsyncWaitSetGlobals_getThreadSpecific(DDS_AsyncWaitSetGlobals *self);
DDS_Boolean DDS_AsyncWaitSetGlobals_setThreadSpecific(DDS_AsyncWaitSetGlobals *self, void *value);
// 4 on a pool thread of an asynchronous wait set (its worker stays); else the thread's worker of
// the globals' registry goes and the result is 0.
DDS_ReturnCode_t DDS_AsyncWaitSetGlobals_unregisterThread(DDS_AsyncWaitSetGlobals *self);
