/*
 * Creates, runs and tears down the participant's active database together with the timer,
 * semaphore and listener record that its cleanup thread uses. The thread reports back through the
 * three callbacks at the end, which all find the listener record through their parameter. Stopping
 * is a handshake: the database is asked to shut down, the stop callback gives the binary
 * semaphore, and the waiter that takes it sets threadEnded, because there is one give to consume.
 * The usual order is initialize, attach, prefinalize, finalize; finalize also copes with a
 * prefinalize that was skipped or timed out, and with a half-built record.
 */
#include "api/domain/participant_database.h"

#include <new>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/qos/thread_settings_conversions.h"
#include "containers/smart_timer.h"
#include "korvane/dds_time.h"
#include "platform/heap.h"
#include "platform/semaphore.h"
#include "platform/thread.h"
#include "presentation/participant/participant_dispatch.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
// How often finalize looks whether the thread has passed its end report.
constexpr QEXNtpTime kStopCheckPeriod = {0, 0x00418937u};  // 1 ms

// The cast holds because initialize stores the listener record itself as the parameter of all
// three callbacks.
DDS_DomainParticipantDatabaseListener *listenerOf(void *param) {
  return static_cast<DDS_DomainParticipantDatabaseListener *>(param);
}

// True once the thread is past its last access to the listener, the semaphore and the timer.
bool threadHasEnded(const QEXEventActiveDatabase *activeDatabase) {
  // A database without a thread object counts as ended. finalize asks this after a failed delete,
  // to decide whether the listener, semaphore and timer may be freed.
  return activeDatabase->thread == nullptr || activeDatabase->thread->exited.load(std::memory_order_acquire) != 0;
}
// Stops the cleanup thread (when prefinalize did not, or timed out) and waits for its end without
// limit: the thread uses the listener, the semaphore and the timer until it has ended.
void joinThread(DDS_DomainParticipantDatabase *self, REDAWorker *worker, const char *method) {
  QEXEventActiveDatabase *activeDatabase = self->activeDatabase;
  // When prefinalize has already taken the semaphore, its one give is used up; taking it again
  // here without a limit would block for good.
  if (self->threadEnded == 0) {
    // A prefinalize that timed out has already asked for the shutdown, so the request is made only
    // while the thread still counts as running.
    if (activeDatabase->state.load(std::memory_order_acquire) == QEX_EVENT_THREAD_STATE_RUNNING &&
        !QEXEventActiveDatabase_shutdown(activeDatabase, worker)) {
      DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "shut down database");
    }
    // A thread that stopped on its own has given the semaphore already.
    if (QEXOsapiSemaphore_take(self->shutdownSemaphore, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      self->threadEnded = 1;
    } else {
      // threadEnded stays 0 here, so the loop below is skipped and join_threadI answers false.
      DDSLog_error(SUB, method, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    }
  }
  // The end report runs before the thread marks itself stopped.
  while (self->threadEnded != 0 &&
         activeDatabase->state.load(std::memory_order_acquire) != QEX_EVENT_THREAD_STATE_STOPPED) {
    // Nothing signals the final change of state, so it is polled. The period's fraction 0x00418937
    // is 4294967, and 4294967 / 2^32 of a second is about 1 ms.
    QEXOsapiThread_sleep(&kStopCheckPeriod);
  }
}
}  // namespace

// The parts are made in the order they depend on each other: timer, semaphore, the listener that
// points to the semaphore, then the active database that takes timer and listener. The variable
// failure is both flag and log text: once it is set, the later steps are skipped and the common
// exit undoes the earlier ones.
DDS_ReturnCode_t DDS_DomainParticipantDatabase_initialize(DDS_DomainParticipantDatabase *self, DDS_DomainId_t domainId,
                                                          DDS_Long participantId, DDS_Boolean participantIdIsExplicit,
                                                          const DDS_DatabaseQosPolicy *qos,
                                                          REDAExclusiveArea *databaseEA,
                                                          REDAWorkerFactory *workerFactory,
                                                          const COMMENDActiveFacadeThreadListener *threadListener,
                                                          QEXOsapiThreadFactory *threadFactory, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDatabase_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, databaseEA == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, workerFactory == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, worker == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // The fields are cleared before anything can fail, so that finalize on the failure path frees
  // only what was really made.
  self->timer = nullptr;
  self->shutdownSemaphore = nullptr;
  self->activeDatabase = nullptr;
  self->listener = nullptr;
  self->threadEnded = 0;
  self->shutdownTimeout = qos->shutdown_timeout;
  // The cast only fits the type of the field. The callbacks go through the const pointer kept in
  // the listener record.
  self->threadListener = const_cast<COMMENDActiveFacadeThreadListener *>(threadListener);

  const char *failure = nullptr;
  self->timer = QEXEventSmartTimer_new();
  if (self->timer == nullptr) {
    failure = "timer";
  }
  if (failure == nullptr) {
    // A binary semaphore keeps a give until somebody takes it, so a thread that stops before
    // anyone waits is still noticed.
    self->shutdownSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
    if (self->shutdownSemaphore == nullptr) {
      failure = "semaphore";
    }
  }
  if (failure == nullptr) {
    if (QEXOsapiHeap_allocateStructureOrLog(&self->listener, "struct DDS_DomainParticipantDatabaseListener",
                                            DDSLog_g_module, SUB, METHOD) == nullptr) {
      failure = "DDS_DomainParticipantDatabaseListener";
    } else {
      // The heap call only provides memory. Placement new starts the life of the atomic and the
      // other members, which is why finalize calls the destructor by hand before it frees the
      // memory.
      DDS_DomainParticipantDatabaseListener *listener = new (self->listener) DDS_DomainParticipantDatabaseListener();
      // The record is filled completely before the active database is created, as the cleanup
      // thread may call back as soon as it runs.
      listener->base.onStopped = &DDS_DomainParticipantDatabase_onShutdown;
      listener->base.onStoppedParam = listener;
      listener->base.onStarted = &DDS_DomainParticipantDatabase_onStarted;
      listener->base.onStartedParam = listener;
      listener->base.onCleanup = &DDS_DomainParticipantDatabase_onCleanup;
      listener->base.onCleanupParam = listener;
      listener->threadListener = threadListener;
      listener->shutdownSemaphore = self->shutdownSemaphore;
      // Relaxed order is enough: no cleanup thread exists yet that could read it.
      listener->participant.store(nullptr, std::memory_order_relaxed);
    }
  }
  if (failure == nullptr) {
    QEXEventActiveDatabaseProperty property;
    DDS_DatabaseQosPolicy_to_active_database_property(qos, &property, domainId, participantId,
                                                      participantIdIsExplicit ? 1 : 0);
    self->activeDatabase = QEXEventActiveDatabase_new(workerFactory, databaseEA, self->timer, &self->listener->base,
                                                      &property, threadFactory, worker);
    if (self->activeDatabase == nullptr) {
      failure = "active database";
    } else {
      // The requested property is copied first and then overwritten with what the database
      // reports, and get_qos answers from this copy. The callbacks do not read it, so it can be
      // written while the thread already runs.
      self->listener->property = property;
      QEXEventActiveDatabase_getProperty(self->activeDatabase, &self->listener->property, worker);
    }
  }
  if (failure != nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, failure);
    // finalize skips the parts that are still null, so it fits a failure at any of the steps. Each
    // of them is reported as OUT_OF_RESOURCES.
    DDS_DomainParticipantDatabase_finalize(self, worker);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantDatabase_attach_presentationI(DDS_DomainParticipantDatabase *self,
                                                        PRESParticipant *participant) {
  if (self == nullptr || self->listener == nullptr) {
    return;
  }
  // The release store pairs with the acquire load in onCleanup: a cleanup cycle that sees the
  // pointer also sees the participant as it was built before this call. A cycle that has already
  // loaded the old value finishes with it.
  self->listener->participant.store(participant, std::memory_order_release);
}

DDS_ReturnCode_t DDS_DomainParticipantDatabase_prefinalize(DDS_DomainParticipantDatabase *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDatabase_prefinalize";
  // With no database, or with the end already recorded, there is nothing to wait for, so repeated
  // calls return OK at once.
  if (self == nullptr || self->activeDatabase == nullptr || self->threadEnded != 0) {
    return DDS_RETCODE_OK;
  }
  // A second call after a time-out finds the thread shutting down already and only waits again.
  if (self->activeDatabase->state.load(std::memory_order_acquire) == QEX_EVENT_THREAD_STATE_RUNNING &&
      !QEXEventActiveDatabase_shutdown(self->activeDatabase, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "shut down database");
    // The semaphore is not waited for after a refused shutdown. threadEnded stays 0, so finalize
    // tries again.
    return DDS_RETCODE_ERROR;
  }
  QEXNtpTime timeout;
  DDS_Duration_to_ntp_time(&self->shutdownTimeout, &timeout);
  const QEXOsapiSemaphoreStatus status = QEXOsapiSemaphore_take(self->shutdownSemaphore, &timeout);
  if (status == QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    // Records that the give has been consumed. It means that the stop callback has run up to its
    // give, not that the thread has exited; finalize still waits for the stopped state.
    self->threadEnded = 1;
    return DDS_RETCODE_OK;
  }
  if (status == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "database shutdown timeout");
    // threadEnded stays 0 and the late give remains in the semaphore, where a second prefinalize
    // or finalize takes it.
    return DDS_RETCODE_TIMEOUT;
  }
  DDSLog_error(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
  return DDS_RETCODE_ERROR;
}

DDS_Boolean DDS_DomainParticipantDatabase_join_threadI(DDS_DomainParticipantDatabase *self, REDAWorker *worker) {
  if (self == nullptr || self->activeDatabase == nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  joinThread(self, worker, "DDS_DomainParticipantDatabase_join_threadI");
  // Still false when taking the semaphore failed; the caller must then not assume that the
  // thread's work is complete.
  return self->threadEnded != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_ReturnCode_t DDS_DomainParticipantDatabase_finalize(DDS_DomainParticipantDatabase *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDatabase_finalize";
  if (self == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // Holds unless a delete fails: with no database there is no thread, and a successful delete has
  // joined it.
  bool threadGone = true;
  if (self->activeDatabase != nullptr) {
    QEXEventActiveDatabase *activeDatabase = self->activeDatabase;
    joinThread(self, worker, METHOD);
    // Cleared before the delete, so the record no longer refers to the database whatever the
    // result. The local pointer is kept for the check after a failed delete.
    self->activeDatabase = nullptr;
    if (!QEXEventActiveDatabase_delete(activeDatabase, worker)) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "database");
      result = DDS_RETCODE_ERROR;
      threadGone = threadHasEnded(activeDatabase);
    }
  }
  if (!threadGone) {
    // Never free what a thread still uses: these stay allocated.
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "join database thread: its listener is kept");
    self->listener = nullptr;
    self->shutdownSemaphore = nullptr;
    self->timer = nullptr;
    return result;
  }
  if (self->listener != nullptr) {
    // The listener goes first because it points to the semaphore freed next.
    self->listener->~DDS_DomainParticipantDatabaseListener();
    QEXOsapiHeap_freeStructure(self->listener);
    self->listener = nullptr;
  }
  if (self->shutdownSemaphore != nullptr) {
    QEXOsapiSemaphore_delete(self->shutdownSemaphore);
    self->shutdownSemaphore = nullptr;
  }
  if (self->timer != nullptr) {
    QEXEventSmartTimer_delete(self->timer);
    self->timer = nullptr;
  }
  // The record is back in its empty state, and a second finalize finds only null pointers and does
  // nothing.
  self->threadEnded = 0;
  return result;
}

void DDS_DomainParticipantDatabase_get_qos(const DDS_DomainParticipantDatabase *self, DDS_DatabaseQosPolicy *qos) {
  if (self->listener != nullptr) {
    DDS_DatabaseQosPolicy_from_active_database_property(qos, &self->listener->property);
  }
  // Written last, from the record, so it holds whatever the conversion put there, and also when
  // there is no listener to convert from.
  qos->shutdown_timeout = self->shutdownTimeout;
}

DDS_ReturnCode_t DDS_DomainParticipantDatabase_set_qos(const DDS_DomainParticipantDatabase *self,
                                                       const DDS_DatabaseQosPolicy *qos) {
  static const char *const METHOD = "DDS_DomainParticipantDatabase_set_qos";
  DDS_DatabaseQosPolicy current;
  // Starting from the caller's policy makes fields that get_qos does not write compare equal. The
  // values in force are then laid over it, and the two fields set back below are left out of the
  // comparison. For example, a time-out changed from 15 s to 20 s passes the comparison as 20
  // against 20 and is caught by the separate check, 20 against 15, which can name the field in its
  // message.
  current = *qos;
  DDS_DomainParticipantDatabase_get_qos(self, &current);
  current.shutdown_timeout = qos->shutdown_timeout;
  current.shutdown_cleanup_period = qos->shutdown_cleanup_period;
  if (!DDS_DatabaseQosPolicy_equals(&current, qos)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "database");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  if (DDS_Duration_compare(&qos->shutdown_timeout, &self->shutdownTimeout) != 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "database.shutdown_timeout");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantDatabase_onStarted(QEXEventActiveDatabase *, void *param, REDAWorker *worker) {
  DDS_DomainParticipantDatabaseListener *listener = listenerOf(param);
  const COMMENDActiveFacadeThreadListener *threadListener = listener->threadListener;
  // Both the listener and its operation are optional. The facade argument is null because this
  // thread belongs to a database, not to a facade.
  if (threadListener != nullptr && threadListener->onThreadStarted != nullptr) {
    threadListener->onThreadStarted(nullptr, threadListener->onThreadStartedParam, worker);
  }
}

void DDS_DomainParticipantDatabase_onShutdown(QEXEventActiveDatabase *, void *param, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantDatabase_onShutdown";
  DDS_DomainParticipantDatabaseListener *listener = listenerOf(param);
  // The give comes before the thread listener is told, so a waiter can go on while the rest of
  // this callback runs. The listener record is still read after the give, which is why joinThread
  // also waits for the stopped state before anything is freed.
  if (QEXOsapiSemaphore_give(listener->shutdownSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  }
  const COMMENDActiveFacadeThreadListener *threadListener = listener->threadListener;
  if (threadListener != nullptr && threadListener->onThreadStopped != nullptr) {
    threadListener->onThreadStopped(nullptr, threadListener->onThreadStoppedParam, worker);
  }
}

// Unlike the other two callbacks this one receives the listener's base, so the record is fetched
// through the parameter stored in it.
void DDS_DomainParticipantDatabase_onCleanup(QEXEventActiveDatabaseListener *listener, REDAWorker *worker) {
  DDS_DomainParticipantDatabaseListener *self = listenerOf(listener->onCleanupParam);
  PRESParticipant *participant = self->participant.load(std::memory_order_acquire);
  // Null until attach_presentationI has run, and cycles before that have nothing to do here.
  if (participant != nullptr) {
    PRESParticipant_cleanup(participant, worker);
  }
}
