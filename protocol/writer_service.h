// The reliable writer service: the stateful RTPS writer of every reliable local data writer of a
// participant. It keeps each writer's protocol state, the remote readers matched with it and the
// destinations through which they are reached, in five tables of the participant's table
// database, reached through per-worker cursors, so any thread that holds a worker may call it.
// The publish/subscribe service drives it only through the operation record at its head
// (COMMENDWriterService) and is called back through the three writer listener records.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/job_dispatcher.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "protocol/facade.h"
#include "protocol/writer_records.h"
#include "rtps/interpreter.h"

struct COMMENDWriterService;
struct COMMENDSrWriterService;
struct COMMENDRemoteReaderProperty;
struct COMMENDFilterStatusEx;

// Submodule bit of the reliable writer in the protocol module's mask pair.
constexpr uint32_t COMMENDLog_SUBMODULE_SR_WRITER = 0x40;

// The names of the service's tables.
extern const char *const COMMEND_SRW_WRITER_TABLE_NAME;                // "srw writer"
extern const char *const COMMEND_SRW_REMOTE_READER_TABLE_NAME;         // "srw remote reader"
extern const char *const COMMEND_SRW_GROUP_TABLE_NAME;                 // "srw group"
extern const char *const COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME;        // "srw writer locator table"
extern const char *const COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME; // "srw writer reader locator table"

// The least number of entries of the destination scratch arrays.
constexpr int32_t COMMEND_SRW_DESTINATION_FANOUT_MIN = 16;

// ---------------------------------------------------------------------------------------------
// The operation record shared by the writer services

typedef int (*COMMENDWriterService_CreateWriterFunction)(
    COMMENDWriterService *me, REDAWeakReference *recordWR, uint32_t writerOid, COMMENDWriterSampleListener *sListener,
    COMMENDWriterActivityListener *aListener, COMMENDWriterStatusListener *statusListener,
    const COMMENDWriterInfo *writerInfo, const COMMENDSrWriterServiceWriterProperty *property,
    const REDASequenceNumber *firstAvailableSn, const REDASequenceNumber *lastAvailableSn,
    const REDASequenceNumber *firstAvailableVirtualSn, const REDASequenceNumber *lastAvailableVirtualSn,
    const REDASequenceNumber *firstUnackedSn, REDAExclusiveArea *ea, REDAWorker *worker);
typedef int (*COMMENDWriterService_SetWriterPropertyFunction)(COMMENDWriterService *me,
                                                              const REDAWeakReference *writer,
                                                              const COMMENDSrWriterServiceWriterProperty *property,
                                                              REDAWorker *worker);
typedef int (*COMMENDWriterService_DestroyWriterFunction)(COMMENDWriterService *me, uint32_t writerOid,
                                                          REDAWorker *worker);
typedef int (*COMMENDWriterService_AssertRemoteReaderFunction)(
    COMMENDWriterService *me, REDAWeakReference *reader, int *readerAlreadyExisted, const REDAWeakReference *writer,
    void *unused, const MIGRtpsGuid *readerGuid, const MIGRtpsGuid *virtualGuid, int32_t perReaderAckNotification,
    const COMMENDPresReaderRef *presReaderRef, const COMMENDRemoteReaderProperty *property, REDAWorker *worker);
typedef int (*COMMENDWriterService_RemoveRemoteReaderFunction)(COMMENDWriterService *me, uint32_t writerOid,
                                                               const MIGRtpsGuid *readerGuid, REDAWorker *worker);
typedef int (*COMMENDWriterService_WriteFunction)(COMMENDWriterService *me, REDASequenceNumber *firstUnackedSnOut,
                                                  const REDAWeakReference *writer, const REDASequenceNumber *firstSn,
                                                  const REDASequenceNumber *firstVirtualSn, MIGGeneratorSample *sample,
                                                  const QEXNtpTime *now, const QEXNtpTime *maxBlockingTime,
                                                  COMMENDFilterStatusEx *filterResult, REDAWorker *worker);
typedef int (*COMMENDWriterService_FirstLastSnChangedFunction)(COMMENDWriterService *me,
                                                               const REDAWeakReference *writer,
                                                               const REDASequenceNumber *firstSn,
                                                               const REDASequenceNumber *lastSn,
                                                               const REDASequenceNumber *firstVirtualSn,
                                                               const REDASequenceNumber *lastVirtualSn,
                                                               REDAWorker *worker);
typedef int (*COMMENDWriterService_AssertLivelinessFunction)(COMMENDWriterService *me,
                                                             const REDAWeakReference *writer, REDAWorker *worker);
typedef void (*COMMENDWriterService_ShutdownFunction)(COMMENDWriterService *me, REDAWorker *worker);
typedef void (*COMMENDWriterService_DeleteFunction)(COMMENDWriterService *me, REDAWorker *worker);
typedef int (*COMMENDWriterService_GetMatchedDestinationsFunction)(COMMENDWriterService *me,
                                                                   int32_t *matchedLocatorCount,
                                                                   QEXNetioLocator *matchedLocators,
                                                                   const REDAWeakReference *writer,
                                                                   REDAWorker *worker);
typedef int (*COMMENDWriterService_GetLocalWriterStatisticsFunction)(COMMENDWriterService *me,
                                                                     COMMENDLocalWriterStatistics *stats,
                                                                     const REDAWeakReference *writer,
                                                                     int32_t clearChange, REDAWorker *worker);
typedef int (*COMMENDWriterService_SetLocalWriterStatisticsFunction)(COMMENDWriterService *me,
                                                                     const COMMENDLocalWriterStatistics *stats,
                                                                     const REDAWeakReference *writer,
                                                                     REDAWorker *worker);
typedef int (*COMMENDWriterService_GetMatchedSubscriptionStatisticsFunction)(
    COMMENDWriterService *me, COMMENDMatchedSubscriptionStats *status, const MIGRtpsGuid *guid,
    const REDAWeakReference *writer, int32_t clearChange, REDAWorker *worker);
typedef int (*COMMENDWriterService_GetMatchedLocatorStatisticsFunction)(COMMENDWriterService *me,
                                                                        COMMENDMatchedLocatorStats *status,
                                                                        const QEXNetioLocator *locator,
                                                                        const REDAWeakReference *writer,
                                                                        int32_t clearChange, REDAWorker *worker);
typedef int (*COMMENDWriterService_SetMatchedSubscriptionStatisticsFunction)(
    COMMENDWriterService *me, const COMMENDMatchedSubscriptionStats *status, const MIGRtpsGuid *guid,
    const REDAWeakReference *writer, REDAWorker *worker);
typedef int (*COMMENDWriterService_SetMatchedLocatorStatisticsFunction)(COMMENDWriterService *me,
                                                                        const COMMENDMatchedLocatorStats *status,
                                                                        const QEXNetioLocator *locator,
                                                                        const REDAWeakReference *writer,
                                                                        REDAWorker *worker);

// Every entry takes the service first and the worker last. An entry whose operation this build
// does not have yet is null.
struct COMMENDWriterService {
  COMMENDWriterService_CreateWriterFunction createWriter;
  COMMENDWriterService_SetWriterPropertyFunction setWriterProperty;
  COMMENDWriterService_DestroyWriterFunction destroyWriter;
  COMMENDWriterService_AssertRemoteReaderFunction assertRemoteReader;
  COMMENDWriterService_RemoveRemoteReaderFunction removeRemoteReader;
  COMMENDWriterService_RemoveRemoteReaderFunction invalidateRemoteReaderFilter;
  COMMENDWriterService_WriteFunction write;
  COMMENDWriterService_FirstLastSnChangedFunction firstLastSequenceNumberChanged;
  COMMENDWriterService_AssertLivelinessFunction assertLiveliness;
  COMMENDWriterService_ShutdownFunction shutdown;
  COMMENDWriterService_DeleteFunction deleteService;
  COMMENDWriterService_GetMatchedDestinationsFunction getMatchedDestinations;
  COMMENDWriterService_GetLocalWriterStatisticsFunction getLocalWriterStatistics;
  COMMENDWriterService_GetMatchedSubscriptionStatisticsFunction getMatchedSubscriptionStatistics;
  COMMENDWriterService_GetMatchedLocatorStatisticsFunction getMatchedSubscriptionStatisticsByLocator;
  COMMENDWriterService_SetLocalWriterStatisticsFunction setLocalWriterStatistics;
  COMMENDWriterService_SetMatchedSubscriptionStatisticsFunction setMatchedSubscriptionStatistics;
  COMMENDWriterService_SetMatchedLocatorStatisticsFunction setMatchedSubscriptionStatisticsByLocator;
};

// ---------------------------------------------------------------------------------------------
// The service

// Growth and hashing of one table.
struct COMMENDSrWriterServiceAllocation {
  int32_t initialCount;
  int32_t maximumCount;
  int32_t increment;
  int32_t hashBucketCount;
};

struct COMMENDSrWriterServiceProperty {
  COMMENDSrWriterServiceAllocation writerAllocation;  // also the two locator tables
  COMMENDSrWriterServiceAllocation remoteReaderAllocation;
  COMMENDSrWriterServiceAllocation groupAllocation;
  int32_t destinationFanoutMax;  // at least 16
};

// A timed-event listener of the service: the event generator calls base, the handler reaches the
// service through it.
struct COMMENDSrWriterServiceEventListener {
  QEXEventGeneratorListener base;  // first member
  COMMENDSrWriterService *service;
};

struct COMMENDSrWriterService {
  COMMENDWriterService methods;  // first: the service is its own operation record
  REDADatabase *_database;
  COMMENDFacade *_facade;
  REDACursorPerWorker *_writerCursorPW[3];
  REDACursorPerWorker *_groupCursorPW;
  REDACursorPerWorker *_remoteReaderCursorPW[4];
  REDACursorPerWorker *_locatorCursorPW[3];
  REDACursorPerWorker *_readerLocatorCursorPW;
  REDAObjectPerWorker *_destinationArrayPW;
  REDAObjectPerWorker *_largeDestinationArrayPW;
  REDAObjectPerWorker *_destinationArray2PW;
  MIGInterpreterListener _onSubmessageListener;
  COMMENDSrWriterServiceEventListener _heartbeatEventListener;
  COMMENDSrWriterServiceEventListener _lateJoinerHeartbeatEventListener;
  COMMENDSrWriterServiceEventListener _virtualHeartbeatEventListener;
  COMMENDSrWriterServiceEventListener _sendDataEventListener;
  COMMENDSrWriterServiceEventListener _ackDelayUpdateEventListener;
  COMMENDSrWriterServiceEventListener _sendWindowEventListener;
  int32_t _destinationFanoutMax;
  int32_t _largeDestinationArraySize;
  REDAFastBufferPool *_weakReferencePool;
  // The table references, kept for the cursor-per-worker handles.
  REDAWeakReference _writerTable;
  REDAWeakReference _remoteReaderTable;
  REDAWeakReference _groupTable;
  REDAWeakReference _locatorTable;
  REDAWeakReference _readerLocatorTable;
};

COMMENDSrWriterService *COMMENDSrWriterService_new(REDADatabase *database, COMMENDFacade *facade,
                                                   const COMMENDSrWriterServiceProperty *property,
                                                   REDAExclusiveArea *tableEA, REDAWorker *worker);
// Removes the five tables; no other operation may follow but delete.
void COMMENDSrWriterService_shutdown(COMMENDWriterService *service, REDAWorker *worker);
// Frees the service (null: nothing).
void COMMENDSrWriterService_delete(COMMENDWriterService *service, REDAWorker *worker);
// The worker factory's create function of the destination arrays: entryCount points to the
// number of entries; each is the invalid weak reference.
void *COMMENDSrWriterService_createDestinationArray(void *entryCount, REDAWorker *worker);

// Frees what a writer's read-only area owns: its encapsulation copies, its pools and its
// destination group.
void COMMENDSrWriterRO_release(COMMENDSrWriterRO *ro, QEXNetioSender *sender);

// The record finalizer of "srw writer": releases what the record still owns, the writer's
// destination group at least (param: the facade).
void COMMENDSrWriterService_finalizeWriterRecord(void *facade, void *key, void *readOnlyArea, void *readWriteArea,
                                                 REDAWorker *worker);

// The worker's cursor of a cursor-per-worker handle, started, and locked when lock is set; null
// after logging "!start %s" or "!lock %s" with the table's name under method.
REDACursor *COMMENDSrWriterService_startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker,
                                               const char *method, const char *table, bool lock);

// ---------------------------------------------------------------------------------------------
// Writers

// The largest fragment size: the wire's fragment size is 16 bits, and a fragment is a multiple
// of 4 octets.
constexpr int32_t COMMEND_SRW_FRAGMENT_SIZE_MAX = 65532;

// The storage of the writer's timed events: the writer record and, for the periodic heartbeat,
// the writer's heartbeat epoch. Every post matches the whole event storage, so a post for an
// event that is pending re-times it.
struct COMMENDSrWriterEventStorage {
  REDAWeakReference writer;
  int32_t epoch;
};
static_assert(sizeof(COMMENDSrWriterEventStorage) <= sizeof(QEXEventGeneratorListenerStorage));

// The parameter of the job-dispatcher groups of an asynchronous writer: 0 new samples, 1 repaired
// samples, 2 repaired fragments; and the job key of the fragment-repair group.
struct COMMENDSrWriterJobGroupStorage {
  int32_t kind;
  REDAWeakReference writer;
};
struct COMMENDSrWriterFragmentJobKey {
  REDASequenceNumber sn;
  int32_t firstFragment;
  int32_t lastFragment;
};
static_assert(sizeof(COMMENDSrWriterJobGroupStorage) <= sizeof(QEXEventJobDispatcherParam));
static_assert(sizeof(COMMENDSrWriterFragmentJobKey) <= sizeof(QEXEventJobDispatcherParam));

int COMMENDSrWriterService_createWriter(COMMENDWriterService *service, REDAWeakReference *recordWR,
                                        uint32_t writerOid, COMMENDWriterSampleListener *sListener,
                                        COMMENDWriterActivityListener *aListener,
                                        COMMENDWriterStatusListener *statusListener,
                                        const COMMENDWriterInfo *writerInfo,
                                        const COMMENDSrWriterServiceWriterProperty *property,
                                        const REDASequenceNumber *firstAvailableSn,
                                        const REDASequenceNumber *lastAvailableSn,
                                        const REDASequenceNumber *firstAvailableVirtualSn,
                                        const REDASequenceNumber *lastAvailableVirtualSn,
                                        const REDASequenceNumber *firstUnackedSn, REDAExclusiveArea *ea,
                                        REDAWorker *worker);
int COMMENDSrWriterService_setWriterProperty(COMMENDWriterService *service, const REDAWeakReference *writer,
                                             const COMMENDSrWriterServiceWriterProperty *property,
                                             REDAWorker *worker);
// Cuts the writer off from its listeners, then removes its remote readers, their
// writer-reader-locator records, its groups, its record and its locators.
int COMMENDSrWriterService_destroyWriter(COMMENDWriterService *service, uint32_t writerOid, REDAWorker *worker);
// The group record of the key, made when missing; the caller holds the group table.
int COMMENDSrWriterService_assertGroup(COMMENDSrWriterService *me, REDAWeakReference *groupWR, int *alreadyExisted,
                                       const COMMENDSrWriterGroupKey *key, const COMMENDSrWriterRO *roWriter,
                                       const COMMENDSrWriterRW *rwWriter, REDACursor *groupCursor,
                                       REDAWorker *worker);
// Takes the reader on which remoteReaderCursor stands out of the locator's reader entries.
int COMMENDSrWriterService_freeFilterIndex(const COMMENDSrWriterLocatorKey *locatorKey,
                                           const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                           const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                           REDACursor *remoteReaderCursor, REDACursor *locatorCursor,
                                           REDAWorker *worker);

// Posts a timed event of a writer with the service's listener; 0 after logging "!add %s" with
// what (also when the listener has no handler).
int COMMENDSrWriterService_postWriterEvent(COMMENDSrWriterService *me, COMMENDSrWriterServiceEventListener *listener,
                                           const QEXNtpTime *time, const REDAWeakReference *writer, int32_t epoch,
                                           const char *method, const char *what);
// Core time sum, infinite when either operand is; and a time scaled by percent (the product
// with 655/65536 standing for 1/100).
QEXNtpTime COMMENDSrWriterService_addTime(const QEXNtpTime &a, const QEXNtpTime &b);
QEXNtpTime COMMENDSrWriterService_scaleTime(const QEXNtpTime &t, int32_t percent);

// ---------------------------------------------------------------------------------------------
// Statistics

int COMMENDSrWriterService_getLocalWriterStatistics(COMMENDWriterService *service,
                                                    COMMENDLocalWriterStatistics *stats,
                                                    const REDAWeakReference *writer, int32_t clearChange,
                                                    REDAWorker *worker);
int COMMENDSrWriterService_setLocalWriterStatistics(COMMENDWriterService *service,
                                                    const COMMENDLocalWriterStatistics *stats,
                                                    const REDAWeakReference *writer, REDAWorker *worker);
// Counts one sent sample of sampleSize bytes (and a piggybacked heartbeat when heartbeatSent) in
// the writer's statistics and in those of the given locators and remote readers, through the
// caller's cursors. A locator or reader that no longer resolves is skipped with a warning.
void COMMENDSrWriterService_updateWriteStatistics(COMMENDSrWriterService *me, COMMENDSrWriterRW *rwWriter,
                                                  int32_t sampleSize, REDACursor *locatorStatCursor,
                                                  int32_t locatorCount, const REDAWeakReference *statsLocatorWRs,
                                                  REDACursor *remoteReaderStatCursor, int32_t readerCount,
                                                  const REDAWeakReference *statsRemoteReaderWRs,
                                                  int32_t heartbeatSent);
