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
// Asks the writer's readers for their acknowledgements now (a writer whose history is full must
// not wait a heartbeat period for the room they free); 1 also when nobody owes any.
typedef int (*COMMENDWriterService_RequestAcknowledgementsFunction)(COMMENDWriterService *me,
                                                                     const REDAWeakReference *writer,
                                                                     REDAWorker *worker);
typedef void (*COMMENDWriterService_DeleteFunction)(COMMENDWriterService *me, REDAWorker *worker);
// The destinations of a writer. *matchedLocatorCount is in/out: with an array, on entry the
// room of the array (at most that many locators are written; negative is no room), on return
// the full count of destinations, which may be more than was written. A null array only counts.
typedef int (*COMMENDWriterService_GetMatchedDestinationsFunction)(COMMENDWriterService *me,
                                                                   int32_t *matchedLocatorCount,
                                                                   QEXNetioLocator *matchedLocators,
                                                                   const REDAWeakReference *writer,
                                                                   REDAWorker *worker);
// The room a getMatchedDestinations caller gave: *matchedLocatorCount on entry with an array, none
// without one or for a negative count.
inline int32_t COMMENDWriterService_getDestinationCapacity(const int32_t *matchedLocatorCount,
                                                           const QEXNetioLocator *matchedLocators) {
  if (matchedLocators == nullptr || matchedLocatorCount == nullptr || *matchedLocatorCount < 0) return 0;
  return *matchedLocatorCount;
}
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
  // Only the reliable writer service has it; null elsewhere.
  COMMENDWriterService_RequestAcknowledgementsFunction requestAcknowledgements;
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
  COMMENDSrWriterServiceEventListener _trailingHeartbeatEventListener;
  COMMENDSrWriterServiceEventListener _virtualHeartbeatEventListener;
  COMMENDSrWriterServiceEventListener _sendDataEventListener;
  COMMENDSrWriterServiceEventListener _ackDelayUpdateEventListener;
  COMMENDSrWriterServiceEventListener _sendWindowEventListener;
  int32_t _destinationFanoutMax;
  int32_t _largeDestinationArraySize;
  REDAFastBufferPool *_weakReferencePool;
  // The work function of the send agents of asynchronous writers; until it is set, a writer
  // locator of an asynchronous writer cannot be made.
  QEXEventJobDispatcherAgentFunction _agentFunction;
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
// Writer locators

// The candidate locators of a remote reader: at most 4 multicast and 16 unicast (more are
// logged and left out), each with a plug-in array of the writer's pool.
int COMMENDSrWriterService_getCandidateRemoteReaderLocatorsFromProperty(
    COMMENDSrWriterService *me, QEXNetioLocator *multicastCandidates, int32_t *multicastCount,
    QEXNetioLocator *unicastCandidates, int32_t *unicastCount, COMMENDTransportPluginList *multicastPlugins,
    COMMENDTransportPluginList *unicastPlugins, const COMMENDSrWriterRO *roWriter, const COMMENDSrWriterRW *rwWriter,
    const COMMENDRemoteReaderProperty *property, REDAWorker *worker);
// The writer locator of the destination for the reader, made or shared.
int COMMENDSrWriterService_assertUnicastLocator(COMMENDSrWriterService *me, REDAWeakReference *unicastLocatorWR,
                                                const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                COMMENDSrWriterRW *rwWriter,
                                                const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                const REDAWeakReference *destination, REDACursor *locatorCursor,
                                                REDAWorker *worker);
int COMMENDSrWriterService_assertMulticastLocator(COMMENDSrWriterService *me, REDAWeakReference *multicastLocatorWR,
                                                  const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                  COMMENDSrWriterRW *rwWriter,
                                                  const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                  const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                  const REDAWeakReference *destination, REDACursor *locatorCursor,
                                                  REDAWorker *worker);
int COMMENDSrWriterService_addRemoteReaderToLocator(COMMENDSrWriterService *me, const REDAWeakReference *remoteReaderWR,
                                                    const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                    const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                    const REDAWeakReference *locatorWR, REDACursor *locatorCursor);
// Takes the reader on which remoteReaderCursor stands out of the unicast writer locator of the
// destination; the record goes with its last reader.
int COMMENDSrWriterService_removeRemoteReaderLocator(COMMENDSrWriterService *me, const REDAWeakReference *destination,
                                                     const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                     COMMENDSrWriterRW *rwWriter,
                                                     const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                     COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                     REDACursor *remoteReaderCursor, REDACursor *locatorCursor,
                                                     REDAWorker *worker);
int COMMENDSrWriterService_removeRemoteReaderMulticastLocator(COMMENDSrWriterService *me,
                                                              const REDAWeakReference *destination,
                                                              const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                              COMMENDSrWriterRW *rwWriter,
                                                              const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                              const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                              REDACursor *locatorCursor, REDAWorker *worker);
// Brings a known reader's unicast (multicast) locators to the new list: those gone are removed,
// those kept keep their destination, writer locator and encapsulation, new ones are added.
int COMMENDSrWriterService_updateRemoteReaderUnicastLocators(
    COMMENDSrWriterService *me, QEXNetioLocator *updatedUnicastLocators, int32_t *updatedUnicastLocatorsCount,
    const QEXNetioLocator *newUnicastLocators, int32_t newCount, const void *writerKey,
    const COMMENDSrWriterRO *roWriter, COMMENDSrWriterRW *rwWriter, const MIGRtpsGuid *guid,
    const COMMENDSrWriterRemoteReaderRO *roRemoteReader, COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
    COMMENDTransportPluginList *unicastPlugins, REDACursor *remoteReaderCursor, REDACursor *locatorCursor,
    REDACursor *readerLocatorCursor, REDAExclusiveArea *ea, int32_t previousGroupCount, REDAWorker *worker);
int COMMENDSrWriterService_updateRemoteReaderMulticastLocators(
    COMMENDSrWriterService *me, QEXNetioLocator *updatedMulticastLocators, int32_t *updatedMulticastLocatorsCount,
    const QEXNetioLocator *newMulticastLocators, int32_t newCount, const void *writerKey,
    const COMMENDSrWriterRO *roWriter, COMMENDSrWriterRW *rwWriter, const MIGRtpsGuid *guid,
    const COMMENDSrWriterRemoteReaderRO *roRemoteReader, COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
    COMMENDTransportPluginList *multicastPlugins, REDACursor *remoteReaderCursor, REDACursor *groupCursor,
    REDACursor *locatorCursor, REDACursor *readerLocatorCursor, REDAExclusiveArea *ea, REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// First unacknowledged sequence number

// Walks the writer's pending readers: every multicast one first, then every unicast one. Readers
// must not leave the lists during a walk.
struct COMMENDSrWriterServiceRRPendingAckIterator {
  COMMENDSrWriterRW *rwWriter;
  REDAInlineListNode *node;
  bool inMulticastList;
};
void COMMENDSrWriterServiceRRPendingAckIterator_initialize(COMMENDSrWriterServiceRRPendingAckIterator *iterator,
                                                           COMMENDSrWriterRW *rwWriter);
// The next pending reader, or null at the end.
COMMENDSrWriterRemoteReaderRW *COMMENDSrWriterServiceRRPendingAckIterator_next(
    COMMENDSrWriterServiceRRPendingAckIterator *iterator);

// One reader's first unacknowledged number from an acknowledgement whose lead is firstUnackSn,
// with the state of the reader's locators; the reader leaves the unicast pending list once it has
// acknowledged everything written to it.
int COMMENDSrWriterService_updateLowestUnackSn(REDASequenceNumber *highestSnAnnounced,
                                               REDASequenceNumber *highestVirtualSnAnnounced,
                                               int32_t trackLocatorSnState, COMMENDSrWriterRW *rwWriter,
                                               REDACursor *locatorCursor,
                                               const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                               COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                               const REDASequenceNumber *firstUnackSn);
// Moves a listed reader between the at and behind counters after its update (prevCmp and newCmp:
// its number against the writer's before and after). 1 applied; 2 the counters did not match,
// _recomputeFirstUnackedByAll is set for a full recount; 0 the writer's reader count is broken.
int COMMENDSrWriterService_updateUnackedCounters(COMMENDSrWriterRW *rwWriter, int32_t prevCmp, int32_t newCmp,
                                                 const char *method);
// The writer's first unacknowledged number once both counters reached zero, reported to the
// sample listener with the acknowledging reader's virtual GUID.
void COMMENDSrWriterService_recomputeFirstUnackedSn(COMMENDSrWriterRW *rwWriter, const COMMENDSrWriterRO *roWriter,
                                                    const MIGRtpsGuid *virtualGuid, REDAWorker *worker);
// The minima a pass over the pending readers tracks: the least first unacknowledged number
// above the writer's and how many readers stand at it, and the bounds set by the late joiners.
struct COMMENDSrWriterServiceMinima {
  REDASequenceNumber minUnacked{};
  int32_t atMin = 0;
  int32_t behindMin = 0;
  REDASequenceNumber minNonLJ = {0x7FFFFFFF, 0xFFFFFFFFu};
  REDASequenceNumber minLJLast = {0x7FFFFFFF, 0xFFFFFFFFu};
  bool haveNonLJ = false;
  bool haveLJ = false;
  int32_t behind = 0;  // readers behind and at the writer's number, counted by countAgainstWriter
  int32_t at = 0;
  // Counts a reader behind or at the writer's number; while none is, it may set the minimum.
  void countAgainstWriter(COMMENDSrWriterRW *rw, const COMMENDSrWriterRemoteReaderRW *rr);
  void trackLateJoiners(const COMMENDSrWriterRemoteReaderRW *rr);
  void trackMinimum(COMMENDSrWriterRW *rw, const COMMENDSrWriterRemoteReaderRW *rr);
  void passLateJoiners(COMMENDSrWriterRW *rw);
};
// An active reader with positive acknowledgements: only those hold the writer's number back.
bool COMMENDSrWriterService_countsForMinimum(const COMMENDSrWriterRemoteReaderRW *rr);
// The reader becomes the statistics' first unacknowledged subscription.
void COMMENDSrWriterService_setFirstUnackedSubscription(COMMENDSrWriterRW *rw, const COMMENDSrWriterRemoteReaderRW *rr);
// The full recount of the writer's number and both counters.
int COMMENDSrWriterService_updateLowestUnackedSnByAll(COMMENDSrWriterRW *rwWriter, const COMMENDSrWriterRO *roWriter,
                                                      const void *writerKey, COMMENDSrWriterService *service,
                                                      REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Send window

// The send-window event of a writer (storage: the writer record): resizes the window once per
// period and re-posts itself; ends silently when the writer is gone or cut off.
int32_t COMMENDSrWriterService_onSendWindowEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                 QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                 const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                 REDAWorker *worker);
// 1 when the size changed.
int COMMENDSrWriterService_resizeWindowBasedOnNacks(const COMMENDSrWriterRO *roWriter, COMMENDSrWriterRW *rwWriter);
int COMMENDSrWriterService_resizeWindowBasedOnPushPullRatio(const COMMENDSrWriterRO *roWriter,
                                                            COMMENDSrWriterRW *rwWriter, const QEXNtpTime *now);

// ---------------------------------------------------------------------------------------------
// Locator iterator

// Walk kinds: 0 one reader's unicast locators then the writer's multicast locators, 1 every
// locator of the writer, 2 the multicast locators then the unicast locators of the readers of
// a writer-side filter result, 3 the multicast locators.
struct COMMENDSrWriterServiceLocatorIterator {
  int32_t kind;
  REDACursor *locatorCursor;  // stands on the locator given by each step
  int32_t index;
  REDACursor *readerCursor;  // kinds 0 and 2 step through readers with it; kind 1 may go without
  int32_t done;
  int32_t locatorCount;
  REDAWeakReference locatorWRs[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  uint32_t writerOid;
  REDAInlineList *filteredReaders;
  REDAInlineList *notFilteredReaders;
  REDAInlineListNode *currentReaderNode;
  int32_t multicastDone;
  COMMENDSrWriterRW *rwWriter;
};

int COMMENDSrWriterServiceLocatorIterator_initialize(COMMENDSrWriterServiceLocatorIterator *iterator, int32_t kind,
                                                     const MIGRtpsGuid *readerGuid, REDACursor *locatorCursor,
                                                     REDACursor *readerCursor, COMMENDSrWriterRW *rwWriter,
                                                     const uint32_t *writerOid, REDAInlineList *filteredReaders,
                                                     REDAInlineList *notFilteredReaders);
// 1 with *done 0 when the locator cursor stands on the next locator, 1 with *done 1 at the end.
int COMMENDSrWriterServiceLocatorIterator_next(COMMENDSrWriterServiceLocatorIterator *iterator, int32_t *done,
                                               COMMENDSrWriterRW *rwWriter);
// Puts one reader, or every reader of a locator, on the writer's unicast pending-acknowledgement
// list, counting the active ones at or behind the writer's first unacknowledged number.
int COMMENDWriterService_addRRToUnicastPendingAckList(COMMENDSrWriterRW *rwWriter, COMMENDSrWriterLocatorRW *rwLocator,
                                                      const REDASequenceNumber *oldHighestSnAnnounced,
                                                      REDACursor *remoteReaderCursor,
                                                      COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                      int32_t needsHeartbeat, int32_t needsVirtualHeartbeat);

// ---------------------------------------------------------------------------------------------
// Designated encapsulation

// Makes the record {writer, reader, multicast locator}; it takes the plug-in array of the list
// over (the list no longer owns it). 0 also when the record existed (its old array is given back
// and its area replaced).
int COMMENDSrWriterService_assertReaderWriterMulticastLocator(const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                              COMMENDTransportPluginList *multicastPlugins,
                                                              const QEXNetioLocator *multicastLocator,
                                                              const REDAWeakReference *remoteWR,
                                                              const REDAWeakReference *locatorWR,
                                                              REDACursor *readerLocatorCursor, REDAExclusiveArea *ea);
// Counts the reader on which remoteReaderCursor stands for the writer locator's designated
// encapsulation, choosing or recomputing it; when nothing fits the listener hears of an
// unreachable destination and the result is still 1.
int COMMENDSrWriterService_calculateDesignatedEncapsulationMulticast(
    uint16_t *designatedEncapsulation, int32_t *encapsulationIndex, const void *writerKey,
    const COMMENDSrWriterRO *roWriter, const COMMENDSrWriterRW *rwWriter, const MIGRtpsGuid *guid,
    const REDAWeakReference *multicastLocatorWR, const QEXNetioLocator *multicastLocator,
    const COMMENDTransportPluginList *multicastPlugins, REDACursor *remoteReaderCursor, REDACursor *locatorCursor,
    REDACursor *readerLocatorCursor, REDAWorker *worker);
// The same for a unicast locator, making the reader's record first.
int COMMENDSrWriterService_calculateDesignatedEncapsulationUnicast(
    uint16_t *designatedEncapsulation, int32_t *encapsulationIndex, const void *writerKey,
    const COMMENDSrWriterRO *roWriter, const COMMENDSrWriterRW *rwWriter, const MIGRtpsGuid *guid,
    const REDAWeakReference *unicastLocatorWR, const QEXNetioLocator *unicastLocator,
    COMMENDTransportPluginList *unicastPlugins, REDACursor *remoteReaderCursor, REDACursor *locatorCursor,
    REDACursor *readerLocatorCursor, REDAExclusiveArea *ea, REDAWorker *worker);
int COMMENDSrWriterService_removeWriterReaderLocator(const void *writerKey, const COMMENDSrWriterRO *roWriter,
                                                     const REDAWeakReference *remoteReaderWR,
                                                     const REDAWeakReference *locatorWR,
                                                     REDACursor *readerLocatorCursor);
// Serializes the sample in the locator's designated encapsulation when it is not yet; 0 when the
// listener refuses.
int COMMENDSrWriterService_getLocatorSerializedData(MIGGeneratorSample *sample, COMMENDSrWriterLocatorRW *rwLocator,
                                                    const COMMENDSrWriterRO *roWriter,
                                                    const COMMENDSrWriterRW *rwWriter, REDAWorker *worker);
// Gives back the serialized forms of the encapsulations that are serialized on demand.
void COMMENDSrWriterService_returnLocatorsSerializedData(MIGGeneratorSample *sample, const COMMENDSrWriterRO *roWriter,
                                                         const COMMENDSrWriterRW *rwWriter, REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Statistics

int COMMENDSrWriterService_getLocalWriterStatistics(COMMENDWriterService *service,
                                                    COMMENDLocalWriterStatistics *stats,
                                                    const REDAWeakReference *writer, int32_t clearChange,
                                                    REDAWorker *worker);
int COMMENDSrWriterService_setLocalWriterStatistics(COMMENDWriterService *service,
                                                    const COMMENDLocalWriterStatistics *stats,
                                                    const REDAWeakReference *writer, REDAWorker *worker);
// Event kinds of the matched statistics; of several bits only the first of pushed, pulled,
// heartbeat, GAP and filtered counts.
constexpr uint32_t COMMEND_SRW_STATS_EVENT_GAP = 0x01;
constexpr uint32_t COMMEND_SRW_STATS_EVENT_PUSHED = 0x02;
constexpr uint32_t COMMEND_SRW_STATS_EVENT_FILTERED = 0x04;
constexpr uint32_t COMMEND_SRW_STATS_EVENT_PULLED = 0x08;
constexpr uint32_t COMMEND_SRW_STATS_EVENT_HEARTBEAT = 0x10;

// An event counted for a reader, added to its writer locators' blocks: its multicast locators
// when it has any, else its unicast locators (which do not count filtered samples). Without a
// cursor the operation starts the worker's second locator cursor.
int COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(
    COMMENDSrWriterService *me, const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
    const COMMENDSrWriterRemoteReaderRW *rwRemoteReader, uint32_t kind, uint32_t bytes, REDACursor *locatorCursor,
    REDAWorker *worker);
// An event counted for a locator, added to the blocks of its named readers (pushed samples,
// heartbeats and GAPs only). A named reader that has left is passed over with a warning.
int COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator(COMMENDSrWriterService *me,
                                                                     const COMMENDSrWriterLocatorRW *rwLocator,
                                                                     uint32_t kind, uint32_t bytes,
                                                                     REDACursor *remoteReaderCursor,
                                                                     REDAWorker *worker);
// The clock's time into timeOfLastVirtualHeartbeat of the locator's named readers.
int COMMENDSrWriterServiceMatchedStats_updateRemoteReaderTimeOfLastVirtualHbFromLocator(
    COMMENDSrWriterService *me, const COMMENDSrWriterLocatorRW *rwLocator, REDACursor *remoteReaderCursor,
    REDAWorker *worker);
// A reader's block (clearing its changes when asked); 1 also when no reader of the writer has
// the GUID, status then unchanged.
int COMMENDSrWriterService_getMatchedSubscriptionStatistics(COMMENDWriterService *service,
                                                            COMMENDMatchedSubscriptionStats *status,
                                                            const MIGRtpsGuid *guid, const REDAWeakReference *writer,
                                                            int32_t clearChange, REDAWorker *worker);
int COMMENDSrWriterService_setMatchedSubscriptionStatistics(COMMENDWriterService *service,
                                                            const COMMENDMatchedSubscriptionStats *status,
                                                            const MIGRtpsGuid *guid, const REDAWeakReference *writer,
                                                            REDAWorker *worker);
// Adds the blocks of every writer locator whose destination has the locator into status.
int COMMENDSrWriterService_getMatchedSubscriptionStatisticsByLocator(COMMENDWriterService *service,
                                                                     COMMENDMatchedLocatorStats *status,
                                                                     const QEXNetioLocator *locator,
                                                                     const REDAWeakReference *writer,
                                                                     int32_t clearChange, REDAWorker *worker);
int COMMENDSrWriterService_setMatchedSubscriptionStatisticsByLocator(COMMENDWriterService *service,
                                                                     const COMMENDMatchedLocatorStats *status,
                                                                     const QEXNetioLocator *locator,
                                                                     const REDAWeakReference *writer,
                                                                     REDAWorker *worker);

// Counts one sent sample of sampleSize bytes (and a piggybacked heartbeat when heartbeatSent) in
// the writer's statistics and in those of the given locators and remote readers, through the
// caller's cursors. A locator or reader that no longer resolves is skipped with a warning.
// A non-null heartbeatTime (virtualHeartbeatTime) is stored as each locator's last heartbeat
// (last virtual heartbeat) time in the same visit, so that the message's locators are resolved
// once after the send.
void COMMENDSrWriterService_updateWriteStatistics(COMMENDSrWriterService *me, COMMENDSrWriterRW *rwWriter,
                                                  int32_t sampleSize, REDACursor *locatorStatCursor,
                                                  int32_t locatorCount, const REDAWeakReference *statsLocatorWRs,
                                                  REDACursor *remoteReaderStatCursor, int32_t readerCount,
                                                  const REDAWeakReference *statsRemoteReaderWRs,
                                                  int32_t heartbeatSent, const QEXNtpTime *heartbeatTime = nullptr,
                                                  const QEXNtpTime *virtualHeartbeatTime = nullptr);

// ---------------------------------------------------------------------------------------------
// Remote readers

// Takes the reader out of its locators, the writer's counts and pending-acknowledgement lists,
// the writer-reader-locator table and the message interpreter, then removes its record.
int COMMENDSrWriterService_removeRemoteReader(COMMENDWriterService *service, uint32_t writerOid,
                                              const MIGRtpsGuid *readerGuid, REDAWorker *worker);
// The writer stops filtering for the reader: it leaves the reader entries of its unicast
// locators and its filter index is cleared.
int COMMENDSrWriterService_invalidateRemoteFilterPolicy(COMMENDWriterService *service, uint32_t writerOid,
                                                        const MIGRtpsGuid *readerGuid, REDAWorker *worker);
// The destinations of the writer's locators, unicast and multicast; a null array only counts.
// The count is in/out as the slot's type says: at most the room given is written, the full count
// comes back. 0 without a message when the writer is gone.
int COMMENDSrWriterService_getMatchedDestinations(COMMENDWriterService *service, int32_t *matchedLocatorCount,
                                                  QEXNetioLocator *matchedLocators, const REDAWeakReference *writer,
                                                  REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Write path, repairs and the asynchronous send agent

// The heartbeat kind of a writer: 2 (batch) with batching, else 3 (session) with sessions, else 1.
int COMMENDSrWriterService_heartbeatKind(const COMMENDSrWriterRW *rwWriter);
// Adds a heartbeat of the writer announcing [firstSn, lastSn] (MIGGenerator_addHeartbeat). What a
// locator or a reader was last announced can lie below the history's first available number, when
// the samples between were dropped before they went out: lastSn is then raised to firstSn - 1,
// which says that nothing below firstSn is available, so that every reader still takes the
// heartbeat.
int COMMENDSrWriterService_addHeartbeat(MIGGenerator *generator, uint8_t flags, const MIGRtpsGuid *readerGuid,
                                        uint32_t writerOid, const REDASequenceNumber *firstSn,
                                        const REDASequenceNumber *lastSn, const REDASequenceNumber *firstVirtualSn,
                                        const REDASequenceNumber *lastVirtualSn, int32_t count, int kind,
                                        REDAWorker *worker);

// The highest sequence numbers announced to a reader: with trackLocatorSnState 0 the writer's last
// available ones; otherwise the largest over the reader's multicast locators when it has any, else
// over its unicast ones (0 when none). Either output may be null.
int COMMENDSrWriterService_getHighestSnAnnounced(REDASequenceNumber *highestSnAnnounced,
                                                 REDASequenceNumber *highestVirtualSnAnnounced,
                                                 int32_t trackLocatorSnState, COMMENDSrWriterRW *rwWriter,
                                                 REDACursor *locatorCursor,
                                                 const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                 COMMENDSrWriterRemoteReaderRW *rwRemoteReader);
// The same locators are told that everything up to the writer's last available numbers is
// announced and written (a reader that is asserted again).
int COMMENDSrWriterService_resetHighestSnAnnounced(COMMENDSrWriterRW *rwWriter, REDACursor *locatorCursor,
                                                   const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                                   COMMENDSrWriterRemoteReaderRW *rwRemoteReader);

// The storage of the NACK response event: the remote reader and, for a pure NACK, its set, listed
// in the reader's pureNackBitmaps (given back by the event, or by the reader's removal when the
// reader goes first), else null.
struct COMMENDSrWriterSendDataEventStorage {
  REDAWeakReference remoteReaderWR;
  COMMENDSrWriterPureNackBitmap *pureNackBitmap;
};
static_assert(sizeof(COMMENDSrWriterSendDataEventStorage) <= sizeof(QEXEventGeneratorListenerStorage));

// The NACK response event (storage COMMENDSrWriterSendDataEventStorage): answers what the reader,
// or its multicast groups, asked for; a synchronous writer sends the repair, an asynchronous one
// schedules repair jobs. Never re-posts itself.
int32_t COMMENDSrWriterService_onSendDataEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                               QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                               const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                               REDAWorker *worker);
// Repairs the requested set (clear bits from firstMissingSn on) to one reader, once per
// encapsulation of its destinations: DATA for what the history holds for the reader, GAPs for the
// rest, then a heartbeat when anyNack. The set is not changed. A sample too large for a message is
// GAPed so that the reader does not ask for it forever. Uses the worker's destination array and,
// for the statistics, the worker's second writer-locator cursor: the caller must hold neither.
int COMMENDSrWriterService_sendSyncRepairData(COMMENDSrWriterService *me, int32_t useMulticast, int32_t anyNack,
                                              const REDASequenceNumber *highestSnAnnounced,
                                              const REDASequenceNumber *highestVirtualSnAnnounced,
                                              const REDASequenceNumber *firstMissingSn,
                                              const MIGRtpsBitmap *missingBitmapPtr, const COMMENDSrWriterRO *roWriter,
                                              COMMENDSrWriterRW *rwWriter,
                                              const COMMENDSrWriterRemoteReaderKey *remoteReaderKey,
                                              const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                              COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                              const REDAWeakReference *groupDestWRs, const QEXNtpTime *now,
                                              REDAWorker *worker);
// A GAP [gapLeadSn, gapEnd) to one reader (gapEnd null: gapLeadSn alone). With isMessageStarted
// pointing to 0, a message to the destinations is begun first and *isMessageStarted set; without
// isMessageStarted the GAP joins the worker's current message. Nothing is sent for an empty range.
int COMMENDSrWriterService_sendGapToRR(COMMENDSrWriterService *me, int32_t *gapSize, int32_t *isMessageStarted,
                                       const REDASequenceNumber *gapLeadSn, const REDASequenceNumber *gapEnd,
                                       int32_t destinationCount, const REDAWeakReference *destinations,
                                       const uint32_t *writerKey, COMMENDSrWriterRW *rwWriter,
                                       const MIGRtpsGuid *remoteReaderGuid,
                                       const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                       COMMENDSrWriterRemoteReaderRW *rwRemoteReader, void *statistics,
                                       const QEXNtpTime *now, REDAWorker *worker);
// A GAP [firstSn, lastSn) (lastSn null: firstSn alone) to every reader of a writer locator: one
// to GUID_UNKNOWN for a multicast locator, one per live reader (8 per message) for a unicast one.
// With restartMessage the caller's current message is finished first and a new one to the
// locator begun afterwards.
int COMMENDSrWriterService_sendGapToLocator(COMMENDSrWriterService *me, const uint32_t *writerKey,
                                            COMMENDSrWriterRW *rwWriter, const COMMENDSrWriterLocatorKey *keyLocator,
                                            COMMENDSrWriterLocatorRW *rwLocator, REDACursor *remoteReaderCursor,
                                            int32_t restartMessage, const REDASequenceNumber *firstSn,
                                            const REDASequenceNumber *lastSn, REDAWorker *worker);

// What each scheduling of an asynchronous writer's job on a send agent carries (the agent writes
// into its own copy): the reader a repair is for (invalid for new samples), the next fragment to
// send (0: the sample goes whole; else 1-based), the units granted that have not yet paid for a
// whole fragment, and the representation the scheduler chose.
struct COMMENDSrWriterScheduleStorage {
  REDAWeakReference remoteReaderWR;
  uint32_t nextFragment;
  uint32_t accumulatedUnits;
  int32_t encapsulationIndex;
};
static_assert(sizeof(COMMENDSrWriterScheduleStorage) <= sizeof(QEXEventJobDispatcherParam));

// The write of a new sample (operation record slot write): brings the available numbers up to
// date, sends the sample at once to every destination locator (or schedules it on each
// locator's agent for an asynchronous writer), GAPs it to readers whose writer-side filter
// rejects it, lists the readers that owe an acknowledgement and, when none has to, hands out the
// writer's new first unacknowledged number.
int COMMENDSrWriterService_write(COMMENDWriterService *service, REDASequenceNumber *firstUnackedSnOut,
                                 const REDAWeakReference *writer, const REDASequenceNumber *firstSn,
                                 const REDASequenceNumber *firstVirtualSn, MIGGeneratorSample *sample,
                                 const QEXNtpTime *now, const QEXNtpTime *maxBlockingTime,
                                 COMMENDFilterStatusEx *filterResult, REDAWorker *worker);
// Overwrites the writer's four available numbers (they may go down); nothing is sent.
int COMMENDSrWriterService_firstLastSequenceNumberChanged(COMMENDWriterService *service,
                                                          const REDAWeakReference *writer,
                                                          const REDASequenceNumber *firstSn,
                                                          const REDASequenceNumber *lastSn,
                                                          const REDASequenceNumber *firstVirtualSn,
                                                          const REDASequenceNumber *lastVirtualSn, REDAWorker *worker);

// The asynchronous branch of the NACK response event: the shaped set (a clear bit is a number to
// answer, up to bitmapLastSn) becomes repair jobs scheduled on the agents of the reader's locators
// (locatorWRs); runs of numbers the history has nothing for go out at once as GAPs to the
// destinations. Nothing is returned of the set.
int COMMENDSrWriterService_scheduleRepairJobs(
    COMMENDSrWriterService *me, const COMMENDSrWriterRO *roWriter, COMMENDSrWriterRW *rwWriter,
    const COMMENDSrWriterRemoteReaderKey *remoteReaderKey, const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
    COMMENDSrWriterRemoteReaderRW *rwRemoteReader, const REDAWeakReference *remoteReaderWR, MIGRtpsBitmap *missingBitmap,
    const REDASequenceNumber *bitmapLastSn, const REDASequenceNumber *highestSnAnnounced,
    const REDASequenceNumber *highestVirtualSnAnnounced, int32_t anyNack, const MIGRtpsGuid *remoteReaderGuid,
    const REDAWeakReference *destinations, int32_t destinationCount, const REDAWeakReference *locatorWRs,
    int32_t locatorCount, REDACursor *locatorCursor, const QEXNtpTime *now, REDAWorker *worker);

// The send agent of a writer locator of an asynchronous writer (agent parameter: the service,
// then the locator record's weak reference): sends what the granted units pay for, from the front
// of the scheduled jobs, and returns the units it did not use. A job whose writer, reader or
// sample is gone, or whose fragments cannot be built, is dropped (its remaining size set to 0).
int32_t COMMENDSrWriterService_agentFunction(const QEXEventJobDispatcherParam *bucketParam,
                                             const QEXEventJobDispatcherParam *threadParam,
                                             const QEXEventJobDispatcherParam *agentStorage, int32_t unitsReceived,
                                             REDASkiplist *jobInfoList, REDAWorker *worker);

// A remote reader matched with the writer (operation record slot assertRemoteReader). A new
// reader gets its record, destinations, writer locators, groups and designated encapsulations,
// the acknowledgement state it is owed (the history for a durable reader, nothing written before
// the writer's first unacknowledged sample for a volatile one), its interpreter listener and a
// preemptive heartbeat; a known one only its locators, filter index and signature. A reader
// that was never repaired carries the time "never" (seconds 0x7FFFFFFF) as its last repair.
int COMMENDSrWriterService_assertRemoteReader(COMMENDWriterService *service, REDAWeakReference *reader,
                                              int *readerAlreadyExisted, const REDAWeakReference *writer, void *unused,
                                              const MIGRtpsGuid *readerGuid, const MIGRtpsGuid *virtualGuid,
                                              int32_t perReaderAckNotification,
                                              const COMMENDPresReaderRef *presReaderRef,
                                              const COMMENDRemoteReaderProperty *property, REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Heartbeats, liveliness and acknowledgements

// The cursors an operation started, finished in the reverse order of starting on every way out.
struct COMMENDSrWriterCursorStack {
  REDACursor *cursors[6] = {};
  int count = 0;
  REDACursor *push(REDACursor *c) {
    if (c != nullptr && count < 6) cursors[count++] = c;
    return c;
  }
  ~COMMENDSrWriterCursorStack() {
    while (count > 0) REDACursor_finish(cursors[--count]);
  }
};
// The read-write area of the record a weak reference names, open for change through the cursor;
// null after logging "!goto WR %s" or "!modify %s" with the table's name under method.
void *COMMENDSrWriterService_modifyRecord(REDACursor *cursor, const REDAWeakReference *record, const char *method,
                                          const char *table);
// The time from since to now; zero when since is infinite (never) or later than now.
QEXNtpTime COMMENDSrWriterService_elapsedSince(const QEXNtpTime &now, const QEXNtpTime &since);
// Whether the heartbeat events may ask the reader for an answer now: always once it has answered;
// while it has not, a bounded number of times with back-off (the writer's silent-peer settings).
bool COMMENDSrWriterService_maySolicitSilentReader(const COMMENDSrWriterRW *rwWriter,
                                                   const COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                   const QEXNtpTime &now);
// Counts a heartbeat sent to a reader not heard from yet and sets when the next may go.
void COMMENDSrWriterService_noteSilentReaderSolicited(const COMMENDSrWriterRW *rwWriter,
                                                      COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                                      const QEXNtpTime &now);
// The reader has answered (an ACKNACK of any kind, or a NACK_FRAG: a reader whose first incomplete
// sample is the first a heartbeat announces answers with that alone): it is no longer one never
// heard from, and the bound on asking it ends.
void COMMENDSrWriterService_noteReaderAnswered(COMMENDSrWriterRW *rwWriter,
                                              COMMENDSrWriterRemoteReaderRW *rwRemoteReader);
// Counts one sent heartbeat (32 bytes, event kind 0x10) or one sent GAP of gapSize bytes (kind 1)
// in the writer's statistics, the reader's and those of the reader's locators (through
// locatorCursor, which must not stand in a read-write area).
void COMMENDSrWriterService_countSentHeartbeat(COMMENDSrWriterService *me, COMMENDSrWriterRW *rwWriter,
                                               const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                               COMMENDSrWriterRemoteReaderRW *rwRemoteReader,
                                               REDACursor *locatorCursor, REDAWorker *worker);
void COMMENDSrWriterService_countSentGap(COMMENDSrWriterService *me, COMMENDSrWriterRW *rwWriter,
                                         const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
                                         COMMENDSrWriterRemoteReaderRW *rwRemoteReader, int32_t gapSize,
                                         REDACursor *locatorCursor, REDAWorker *worker);
// Posts the late-joiner heartbeat event of the writer at time unless it is pending already; 0
// after logging "!add %s" with "event late joiner heartbeat".
int COMMENDSrWriterService_postLateJoinerHeartbeatEvent(COMMENDSrWriterService *me, COMMENDSrWriterRW *rwWriter,
                                                        const QEXNtpTime *time, const char *method);
// The adaptive increase of the sample keep duration after a NACK (readers without positive
// acknowledgements): the hold-off and minimum-expiry times move, the duration grows by the
// increase factor up to its maximum and the sample listener hears of it. 0 when it refuses.
int COMMENDSrWriterService_increaseKeepDuration(const COMMENDSrWriterRO *roWriter, COMMENDSrWriterRW *rwWriter,
                                                const QEXNtpTime *now, const char *method, REDAWorker *worker);

// The writer's timed events (storage COMMENDSrWriterEventStorage): the periodic heartbeat, the
// late-joiner heartbeat, the virtual heartbeat and the acknowledgement delay of readers without
// positive acknowledgements.
int32_t COMMENDSrWriterService_onSendHeartbeatEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                    QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                    const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t COMMENDSrWriterService_onSendLateJoinerHeartbeatEvent(QEXEventGeneratorListener *listener,
                                                              QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                                              const QEXNtpTime *now, const QEXNtpTime *time,
                                                              const QEXNtpTime *snooze,
                                                              QEXEventGeneratorListenerStorage *storage,
                                                              REDAWorker *worker);
// The heartbeat after a burst: once the writer wrote nothing for the trailing delay, a heartbeat
// to each reader written samples that no heartbeat announced yet; the periodic heartbeat keeps
// its own schedule.
int32_t COMMENDSrWriterService_onSendTrailingHeartbeatEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                            QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                            const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                            QEXEventGeneratorListenerStorage *storage,
                                                            REDAWorker *worker);
int32_t COMMENDSrWriterService_onSendHeartbeatVirtualEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                           QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                           const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                           QEXEventGeneratorListenerStorage *storage,
                                                           REDAWorker *worker);
int32_t COMMENDSrWriterService_onAckDelayUpdateEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                     QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                     const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                     QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
// One liveliness heartbeat (flags F and L) to every reader of the writer; 1 also when the writer
// has no reader and nothing is sent.
// One HEARTBEAT that asks for an answer, to every reader of the writer, when an active reader
// still owes acknowledgements of what the writer holds; nothing otherwise.
int COMMENDSrWriterService_requestAcknowledgements(COMMENDWriterService *service, const REDAWeakReference *writer,
                                                   REDAWorker *worker);
int COMMENDSrWriterService_assertLiveliness(COMMENDWriterService *service, const REDAWeakReference *writer,
                                            REDAWorker *worker);

// The interpreter listener of the service: the ACKNACK kinds, NACK_FRAG and APP_ACK a matched
// reader sends to one of the writers (storage: the remote reader's weak reference).
int COMMENDSrWriterService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                        const QEXNtpTime *now, void *storage, REDAWorker *worker);

// What the acknowledgement handling hands to the fragment-repair and application-acknowledgement
// handling: the records of the reader and of the writer it was sent to.
struct COMMENDSrWriterServiceAckContext {
  COMMENDSrWriterService *service;
  MIGInterpreterContext *context;
  const QEXNtpTime *now;
  const REDAWeakReference *readerWR;
  const COMMENDSrWriterRemoteReaderKey *key;
  const COMMENDSrWriterRemoteReaderRO *roReader;
  COMMENDSrWriterRemoteReaderRW *rwReader;
  const COMMENDSrWriterRO *roWriter;
  COMMENDSrWriterRW *rwWriter;
  REDACursor *readerCursor;
  REDACursor *writerCursor;
  REDAWeakReference *destinations;
  int heartbeatKind;
  REDAWorker *worker;
};
void COMMENDSrWriterService_onNackFrag(COMMENDSrWriterServiceAckContext *ack);
void COMMENDSrWriterService_onAppAck(COMMENDSrWriterServiceAckContext *ack);

// ---------------------------------------------------------------------------------------------
// Shared by the write path, the repairs and the send agent

// The writer's data submessage for the sample: DATA_BATCH with batching, else DATA_SESSION with
// sessions, else DATA; *name receives the submessage's name for the caller's failure message.
int COMMENDSrWriterService_addDataSubmessage(MIGGenerator *generator, const COMMENDSrWriterRW *rwWriter,
                                             int32_t *size, const MIGRtpsGuid *readerGuid, uint32_t writerOid,
                                             const MIGGeneratorSample *sample, int32_t representationIndex,
                                             const char **name, REDAWorker *worker);
// Writes, in the byte order given, the head of a content-filter information parameter (id
// 0x0055) for signatureCount signatures of which bitmap marks those that pass, at p; the
// signatures follow it.
void COMMENDSrWriterService_putFilterInfoHead(char *p, int32_t signatureCount, uint32_t bitmap, bool little);
// Writes the sentinel parameter (id 1, length 0) at p.
void COMMENDSrWriterService_putSentinel(char *p, bool little);
// The job storage of a new sample of an asynchronous writer: its number and whether a piggyback
// heartbeat and a piggyback virtual heartbeat go with it (repair jobs carry only the number).
struct COMMENDSrWriterSampleJobStorage {
  REDASequenceNumber sn;
  int32_t piggybackHeartbeat;
  int32_t virtualHeartbeat;
};
static_assert(sizeof(COMMENDSrWriterSampleJobStorage) <= sizeof(QEXEventJobDispatcherParam));
