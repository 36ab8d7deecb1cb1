// The participant's table database: an active database whose cleanup thread ("rDtb%03dp%d" or
// "rDtb%03d%x") removes deleted records once per cleanup period and, once the presentation
// participant exists, lets it clean up too. Deletion asks the thread to stop and waits for it at
// most the policy's shutdown time-out (prefinalize); finalize joins the thread before it frees
// the listener, the semaphore and the timer the thread uses.
#pragma once

#include <atomic>

#include "api/domain/participant_modules.h"
#include "containers/active_database.h"
#include "korvane/dds_thread_settings.h"
#include "korvane/dds_types.h"
#include "protocol/facade.h"

struct REDAWorkerFactory;
struct QEXOsapiThreadFactory;
struct PRESParticipant;

// What the active database calls: the thread-ended, thread-started and cleanup operations with
// their parameters, then the sub-module's thread listener and shutdown semaphore.
// The cleanup operation stays installed; it does nothing until the presentation participant is
// attached (the cleanup thread reads the participant while the creating thread attaches it).
struct DDS_DomainParticipantDatabaseListener {
  QEXEventActiveDatabaseListener base;
  const COMMENDActiveFacadeThreadListener *threadListener;
  QEXOsapiSemaphore *shutdownSemaphore;
  std::atomic<PRESParticipant *> participant;
  // The active database's property as it read back after creation: it never changes.
  QEXEventActiveDatabaseProperty property;
};

// 0, or OUT_OF_RESOURCES after undoing what was made. participantId names the cleanup thread:
// "rDtb%03dp%d" when participantIdIsExplicit, else "rDtb%03d%x". threadListener (may be null) is
// told when the cleanup thread starts and ends (with a null facade); threadFactory null means the
// OS layer's default.
DDS_ReturnCode_t DDS_DomainParticipantDatabase_initialize(DDS_DomainParticipantDatabase *self, DDS_DomainId_t domainId,
                                                          DDS_Long participantId, DDS_Boolean participantIdIsExplicit,
                                                          const DDS_DatabaseQosPolicy *qos,
                                                          REDAExclusiveArea *databaseEA,
                                                          REDAWorkerFactory *workerFactory,
                                                          const COMMENDActiveFacadeThreadListener *threadListener,
                                                          QEXOsapiThreadFactory *threadFactory, REDAWorker *worker);
// From now on every cleanup cycle also cleans the presentation participant.
void DDS_DomainParticipantDatabase_attach_presentationI(DDS_DomainParticipantDatabase *self,
                                                        PRESParticipant *participant);
// Asks the cleanup thread to stop and waits for it at most the shutdown time-out: 0, ERROR when
// the database refused to shut down, TIMEOUT when the thread did not end in time.
DDS_ReturnCode_t DDS_DomainParticipantDatabase_prefinalize(DDS_DomainParticipantDatabase *self, REDAWorker *worker);
// Stops the cleanup thread and waits for its end without limit, leaving the database in place:
// what the thread finalizes on its way out (a network configurator whose shutdown timed out) is
// then complete and can be deleted before the database is. True once the thread has ended.
DDS_Boolean DDS_DomainParticipantDatabase_join_threadI(DDS_DomainParticipantDatabase *self, REDAWorker *worker);
// Deletes the active database (joining its thread), then frees the listener, the semaphore and
// the timer: 0, or ERROR when the database could not be deleted (the rest is freed all the same
// only once the thread is known to have ended).
DDS_ReturnCode_t DDS_DomainParticipantDatabase_finalize(DDS_DomainParticipantDatabase *self, REDAWorker *worker);
// 0, or IMMUTABLE_POLICY ("database", "database.shutdown_timeout"); only shutdown_cleanup_period
// may differ.
DDS_ReturnCode_t DDS_DomainParticipantDatabase_set_qos(const DDS_DomainParticipantDatabase *self,
                                                       const DDS_DatabaseQosPolicy *qos);
// DDS_DomainParticipantDatabase_get_qos is declared with the participant record.

// The active database's calls (param = the listener record).
void DDS_DomainParticipantDatabase_onStarted(QEXEventActiveDatabase *activeDatabase, void *param, REDAWorker *worker);
void DDS_DomainParticipantDatabase_onShutdown(QEXEventActiveDatabase *activeDatabase, void *param,
                                              REDAWorker *worker);
void DDS_DomainParticipantDatabase_onCleanup(QEXEventActiveDatabaseListener *listener, REDAWorker *worker);
