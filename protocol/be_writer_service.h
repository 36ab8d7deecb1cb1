// The best-effort writer service: the stateless-per-reader RTPS writer of every best-effort local
// data writer of a participant. Its state lives in four tables of the participant's table
// database: one record per writer ("bew writer"), per remote reader of a writer ("bew remote
// reader"), per destination a writer sends to ("bew group": every remote reader reached through
// one unicast or multicast destination), and per pair of remote reader and destination ("bew
// writer reader group"). A sample is sent once per group, not once per reader.
//
// The publish/subscribe service drives it only through the operation record at its head
// (COMMENDWriterService, shared with the reliable writer) and hears back through the writer
// listener records. Every operation takes the service first and the calling worker last.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "containers/job_dispatcher.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "netio/locator.h"
#include "protocol/comparators.h"
#include "protocol/facade.h"
#include "protocol/writer_records.h"
#include "protocol/writer_service.h"
#include "protocol/writer_statistics.h"
#include "rtps/generator.h"
#include "rtps/guid.h"

struct REDAFastBufferPool;
struct QEXEncapsulationInfo;
struct COMMENDFilterStatusEx;

// The names of the service's tables.
extern const char *const COMMEND_BEW_WRITER_TABLE_NAME;               // "bew writer"
extern const char *const COMMEND_BEW_REMOTE_READER_TABLE_NAME;        // "bew remote reader"
extern const char *const COMMEND_BEW_GROUP_TABLE_NAME;                // "bew group"
extern const char *const COMMEND_BEW_WRITER_READER_GROUP_TABLE_NAME;  // "bew writer reader group"

// Most unicast and multicast destinations of a remote reader, readers listed by name in a group,
// and samples in one message of the asynchronous publication agent.
constexpr int32_t COMMEND_BEW_UNICAST_DESTINATION_MAX = 16;
constexpr int32_t COMMEND_BEW_MULTICAST_DESTINATION_MAX = 4;
constexpr int32_t COMMEND_BEW_GROUP_READER_MAX = 4;
constexpr int32_t COMMEND_BEW_GAPS_PER_MESSAGE = 8;
// A filter index of none, and the property value that leaves a reader's stored index as it is.
constexpr int32_t COMMEND_BEW_FILTER_INDEX_NONE = 0x7FFFFFFF;
constexpr int32_t COMMEND_BEW_FILTER_INDEX_UNCHANGED = 0x7FFFFFFE;
constexpr uint16_t COMMEND_BEW_ENCAPSULATION_NONE = 0xFFFF;

// ---------------------------------------------------------------------------------------------
// The service

// Growth and hashing of one table: initial, maximal and increment counts, hash buckets.
struct COMMENDBeWriterServiceTableProperty {
  int32_t initial;
  int32_t maximal;
  int32_t increment;
  int32_t hashBuckets;
};

struct COMMENDBeWriterServiceProperty {
  COMMENDBeWriterServiceTableProperty writerTable;
  COMMENDBeWriterServiceTableProperty remoteReaderTable;  // its initial count also sizes the reader-node pool
  COMMENDBeWriterServiceTableProperty groupTable;          // also "bew writer reader group"
  int32_t maxGatherDestinations;
  int32_t unused;
};

// {16, -1, -1, 1} for every table, 16 gathered destinations.
void COMMENDBeWriterServiceProperty_getDefault(COMMENDBeWriterServiceProperty *property);

// A timed-event listener of the service: the event generator calls base, the handler reaches the
// service through it.
struct COMMENDBeWriterServiceEventListener {
  QEXEventGeneratorListener base;  // first member
  struct COMMENDBeWriterService *service;
};

struct COMMENDBeWriterService {
  COMMENDWriterService methods;  // first: the service is its own operation record
  REDADatabase *database;
  COMMENDFacade *facade;
  COMMENDBeWriterServiceEventListener keepLivelinessListener;
  COMMENDBeWriterServiceEventListener asynchPubCompleteListener;
  REDACursorPerWorker *writerCursor;
  REDACursorPerWorker *writerCursor2;
  REDACursorPerWorker *writerCursor3;
  REDACursorPerWorker *groupCursor;
  REDACursorPerWorker *groupCursor2;
  REDACursorPerWorker *groupCursor3;
  REDACursorPerWorker *remoteReaderCursor;
  REDACursorPerWorker *remoteReaderCursor2;
  REDACursorPerWorker *remoteReaderCursor3;
  REDACursorPerWorker *readerGroupCursor;
  REDAObjectPerWorker *destinationArray;   // maxGatherDestinations destinations
  REDAObjectPerWorker *destinationArray4;  // 4 x maxGatherDestinations remote readers
  REDAObjectPerWorker *destinationArray2;  // maxGatherDestinations groups
  int32_t maxGatherDestinations;
  int32_t destinationArray4Length;
  REDAFastBufferPool *weakReferencePool;  // reader nodes of the groups' readerList
  // The table references behind the cursor handles.
  REDAWeakReference writerTable;
  REDAWeakReference remoteReaderTable;
  REDAWeakReference groupTable;
  REDAWeakReference readerGroupTable;
};

COMMENDBeWriterService *COMMENDBeWriterService_new(REDADatabase *database, COMMENDFacade *facade,
                                                   const COMMENDBeWriterServiceProperty *property,
                                                   REDAExclusiveArea *tableEA, REDAWorker *worker);
void COMMENDBeWriterService_delete(COMMENDWriterService *service, REDAWorker *worker);
// Removes the four tables; only delete may follow.
void COMMENDBeWriterService_shutdown(COMMENDWriterService *service, REDAWorker *worker);

// The create and delete functions of the per-worker arrays: *lengthField weak references, each
// the empty one.
void *COMMENDBeWriterService_createDestinationArray(void *lengthField, REDAWorker *worker);
void COMMENDBeWriterService_deleteDestinationArray(void *array, void *param, REDAWorker *worker);
// The record finalizer of "bew writer": gives back what the read-only area still owns.
void COMMENDBeWriterService_finalizeWriterRecord(void *param, void *key, void *readOnlyArea, void *readWriteArea,
                                                 REDAWorker *worker);

// One argument of an operation and the text its precondition prints when it is missing.
struct COMMENDBeWriterServiceArgument {
  const void *value;
  const char *text;
};
// 1 when every argument is present; otherwise "!precondition: %s" with the first missing one's
// text, the precondition hook, and 0.
int COMMENDBeWriterService_checkArguments(const char *method, const COMMENDBeWriterServiceArgument *arguments,
                                          int32_t count);
template <int32_t N>
inline int COMMENDBeWriterService_checkArguments(const char *method, const COMMENDBeWriterServiceArgument (&a)[N]) {
  return COMMENDBeWriterService_checkArguments(method, a, N);
}

// Templates shared by the service's operations.
extern const QEXLogMessage COMMENDBeWriterLog_ADD_TO_MIG_s;       // "!add %s to MIG"
extern const QEXLogMessage COMMENDBeWriterLog_GET_WORKER_OBJECT;  // "!get worker-specific object"
extern const QEXLogMessage COMMENDBeWriterLog_GET_KEY_s;          // "!getKey %s"

// The worker's cursor of a handle, started (and locked when lock is set); null after logging.
REDACursor *COMMENDBeWriterService_startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker,
                                               const char *method, const char *table, bool lock);

// ---------------------------------------------------------------------------------------------
// "bew writer"

struct COMMENDBeWriterRO {
  int32_t hasKey;
  COMMENDWriterInfo listenerStorage;
  QEXNetioAliasList aliasList;
  int32_t forceFilteredLiveliness;
  int32_t fragmentationEnabled;
  int32_t fragmentSize;  // payload octets of one DATA_FRAG; 0 when the writer cannot fragment
  void *tokenBucket;     // set: the writer publishes through the job dispatcher
  void *asynchPubThread;
  int32_t asynchPubMaxFragmentSize;
  int32_t use43LargeDataFormat;
  int32_t encapsulationCount;
  QEXEncapsulationInfo *encapsulations;
  int32_t transportEncapsulationCount;
  COMMENDTransportEncapsulationInfo *transportEncapsulations;
  REDAFastBufferPool *transportPluginPool;  // buffers of transportEncapsulationCount plug-in pointers
  int32_t rtpsOverhead;
  int32_t ignoreRedundantUdpv4LoopbackDestinations;
  int32_t ignoreRedundantUdpv6LoopbackDestinations;
  int32_t channelIndex;
};

struct COMMENDBeWriterRW {
  COMMENDLocalWriterStatistics *statistics;  // right behind the area
  int32_t transportPriority;
  int32_t destroyCount;
  QEXNtpTime keepLivelinessPeriod;  // seconds 0x7FFFFFFF: infinite
  REDASequenceNumber lastSn;
  REDASequenceNumber lastVirtualSn;
  COMMENDWriterSampleListener *sampleListener;  // null: the writer is being destroyed
  COMMENDWriterStatusListener *statusListener;
  int32_t batchingEnabled;
  int32_t dataSessionEnabled;
  int32_t publicationPriority;
  MIGGeneratorSecureReceivers secureReceivers;
  REDAWeakReference groupWR;  // the writer's own group record
  // Nonzero once a destination group was made for the writer (never cleared): a write of a
  // writer that never had one has no destination to look for in the groups' table.
  int32_t destinationGroupMade;
  int32_t heartbeatCount;
  QEXEventJobDispatcherGroup *jobGroup;
  REDASequenceNumber highestCompletedAsynchPubSn;
  REDASequenceNumber _highestCommitableAsynchPubCompleteSn;
};

struct COMMENDBeWriterRWArea {
  COMMENDBeWriterRW rw;
  COMMENDLocalWriterStatistics stats;
};

// The storage of the keep-liveliness event: the writer and its destroy count when posted.
struct COMMENDBeWriterLivelinessStorage {
  REDAWeakReference writer;
  int32_t destroyCount;
};
static_assert(sizeof(COMMENDBeWriterLivelinessStorage) <= sizeof(QEXEventGeneratorListenerStorage));

// ---------------------------------------------------------------------------------------------
// "bew remote reader"

struct COMMENDBeRemoteReaderKey {
  uint32_t writerOid;
  MIGRtpsGuid readerGuid;
};

struct COMMENDBeRemoteReaderRO {
  int32_t expectsInlineQos;
};

struct COMMENDBeRemoteReaderRW {
  COMMENDMatchedSubscriptionStats *statistics;  // right behind the area
  QEXNtpTime minimumSeparation;
  uint8_t contentFilterSignature[16];
  int32_t filterIndex;
  uint16_t unicastEncapsulationIds[COMMEND_BEW_UNICAST_DESTINATION_MAX];
  int32_t unicastEncapsulationIndexes[COMMEND_BEW_UNICAST_DESTINATION_MAX];
  REDAWeakReference unicastGroups[COMMEND_BEW_UNICAST_DESTINATION_MAX];
  REDAWeakReference unicastDestinations[COMMEND_BEW_UNICAST_DESTINATION_MAX];
  int32_t unicastDestinationCount;
  REDAWeakReference multicastDestinations[COMMEND_BEW_MULTICAST_DESTINATION_MAX];
  int32_t multicastDestinationCount;
  MIGGeneratorRemoteEndpointReceivers secureEndpoint;
};

struct COMMENDBeRemoteReaderRWArea {
  COMMENDBeRemoteReaderRW rw;
  COMMENDMatchedSubscriptionStats stats;
};

// What the publish/subscribe service knows of a remote reader, handed to assertRemoteReader.
struct COMMENDBeRemoteReaderProperty {
  REDAInlineList *unicastLocators;    // COMMENDRemoteReaderLocatorNode, at most 16
  REDAInlineList *multicastLocators;  // or null; at most 4
  REDAInlineList *sessionLocators;    // or null; takes precedence over the two lists
  int32_t expectsInlineQos;
  int32_t filterIndex;  // 0x7FFFFFFF none, 0x7FFFFFFE unchanged
  uint8_t contentFilterSignature[16];
  int32_t incompatibleShmemTransport;
  MIGGeneratorRemoteEndpointReceivers secureEndpoint;
  QEXNtpTime minimumSeparation;
};

// ---------------------------------------------------------------------------------------------
// "bew group"

using COMMENDBeGroupKey = COMMENDWriterServiceGroupKey;

// A node of a group's readerList: a remote-reader record of the group's unicast destination.
using COMMENDBeWriterReaderNode = COMMENDSrWriterLocatorReaderNode;

struct COMMENDBeGroupRW {
  COMMENDMatchedLocatorStats *statistics;  // right behind the area
  QEXNtpTime lastSentTimestamp;
  QEXNtpTime minimumSeparation;
  REDAWeakReference readers[COMMEND_BEW_GROUP_READER_MAX];
  int32_t readerCount;  // +1 per unicast reader, -1 per multicast reader
  int32_t listedReaderCount;
  int32_t filteredReaderCount;
  int32_t livelinessPending;
  QEXEventJobDispatcherAgent *jobAgent;
  int32_t expectsInlineQosCount;
  uint16_t encapsulationId;
  int32_t encapsulationIndex;
  int32_t encapsulationMatchCount;
  REDAWeakReference singleReader;
  REDASequenceNumber lastSentSn;
  REDAInlineList readerList;
};

struct COMMENDBeGroupRWArea {
  COMMENDBeGroupRW rw;
  COMMENDMatchedLocatorStats stats;
};

// Byte by byte over the area's own fields (not the statistics behind it).
// The "bew writer" read-only area, byte by byte over the whole area.
int32_t COMMENDBeWriterService_compareWriterRO(const void *left, const void *right);
int32_t COMMENDBeWriterService_compareGroupRW(const void *left, const void *right);
// The indentation and "Refcount: %d" with the group's readerCount.
void COMMENDBeWriterService_printGroupRW(const void *value, const char *description, int32_t indent);

// ---------------------------------------------------------------------------------------------
// "bew writer reader group"

using COMMENDBeReaderGroupKey = COMMENDWriterServiceWriterReaderKey;

struct COMMENDBeReaderGroupRW {
  int32_t transportCount;
  void **transports;  // a buffer of the writer's transportPluginPool, owned by the record
  int32_t encapsulationCount;
  uint16_t encapsulationIds[QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX];
};

// ---------------------------------------------------------------------------------------------
// Writers

int COMMENDBeWriterService_createWriter(COMMENDWriterService *service, REDAWeakReference *recordWR,
                                        uint32_t objectId, COMMENDWriterSampleListener *sampleListener,
                                        COMMENDWriterActivityListener *activityListener,
                                        COMMENDWriterStatusListener *statusListener,
                                        const COMMENDWriterInfo *listenerStorage,
                                        const COMMENDSrWriterServiceWriterProperty *property,
                                        const REDASequenceNumber *ignored1, const REDASequenceNumber *initialLastSn,
                                        const REDASequenceNumber *ignored2,
                                        const REDASequenceNumber *initialLastVirtualSn,
                                        const REDASequenceNumber *ignored3, REDAExclusiveArea *writerEA,
                                        REDAWorker *worker);
int COMMENDBeWriterService_destroyWriter(COMMENDWriterService *service, uint32_t objectId, REDAWorker *worker);
// Sets the writer's transport priority and keep-liveliness period from the property.
int COMMENDBeWriterService_setWriterProperty(COMMENDWriterService *service, const REDAWeakReference *writerWR,
                                             const COMMENDSrWriterServiceWriterProperty *property,
                                             REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Remote readers, groups and destinations

// property is a COMMENDBeRemoteReaderProperty (the slot's type is the reliable writer's).
int COMMENDBeWriterService_assertRemoteReader(COMMENDWriterService *service, REDAWeakReference *remoteReaderWROut,
                                              int *alreadyExistedOut, const REDAWeakReference *writerWR,
                                              void *ignored, const MIGRtpsGuid *remoteReaderGuid,
                                              const MIGRtpsGuid *ignored2, int32_t ignored3,
                                              const COMMENDPresReaderRef *ignored4,
                                              const COMMENDRemoteReaderProperty *property, REDAWorker *worker);
int COMMENDBeWriterService_removeRemoteReader(COMMENDWriterService *service, uint32_t writerObjectId,
                                              const MIGRtpsGuid *remoteReaderGuid, REDAWorker *worker);
int COMMENDBeWriterService_invalidateRemoteReaderFilter(COMMENDWriterService *service, uint32_t writerObjectId,
                                                        const MIGRtpsGuid *remoteReaderGuid, REDAWorker *worker);
// The locators of the writer's destination groups; a null array only counts. The caller gives
// room for *matchedLocatorCount locators on entry when locators is set (a negative count: no
// room); no more are written, and the full count of destinations comes back.
int COMMENDBeWriterService_getMatchedDestinations(COMMENDWriterService *service, int32_t *matchedLocatorCount,
                                                  QEXNetioLocator *locators, const REDAWeakReference *writerWR,
                                                  REDAWorker *worker);

// The transports that reach one chosen locator of a reader.
struct COMMENDBeTransportPluginInfo {
  int32_t transportCount;
  void **transports;  // a buffer of the writer's transportPluginPool
  int32_t owned;      // 1 while the buffer must go back to the pool at the end
};

int COMMENDBeWriterService_calculateRemoteReaderLocatorsFromProperty(
    COMMENDBeWriterService *me, QEXNetioLocator *multicastLocators, int32_t *multicastLocatorCount,
    QEXNetioLocator *unicastLocators, int32_t *unicastLocatorCount, COMMENDBeTransportPluginInfo *multicastPlugins,
    COMMENDBeTransportPluginInfo *unicastPlugins, const COMMENDBeWriterRO *roWriter, const COMMENDBeWriterRW *rwWriter,
    const COMMENDBeRemoteReaderProperty *property, REDAWorker *worker);
int COMMENDBeWriterService_removeGroup(COMMENDBeWriterService *me, uint32_t writerObjectId,
                                       const COMMENDBeWriterRO *roWriter, COMMENDBeWriterRW *rwWriter,
                                       const COMMENDBeRemoteReaderRW *rwRemoteReader,
                                       const REDAWeakReference *remoteReaderWR, REDACursor *groupCursor,
                                       REDAWorker *worker);
int COMMENDBeWriterService_removeRemoteReaderFromGroup(COMMENDBeGroupRW *rwGroup,
                                                       const COMMENDBeRemoteReaderRW *rwRemoteReader,
                                                       const REDAWeakReference *remoteReaderWR);
int COMMENDBeWriterService_removeReaderGroup(COMMENDBeWriterService *me, REDACursor *readerGroupCursor,
                                             const COMMENDBeWriterRO *roWriter);
int COMMENDBeWriterService_unregisterRemoteReaderLocator(
    COMMENDBeWriterService *me, COMMENDBeRemoteReaderRW *rwRemoteReader, uint32_t writerObjectId,
    const COMMENDBeWriterRO *roWriter, COMMENDBeWriterRW *rwWriter, const MIGRtpsGuid *remoteReaderGuid,
    const REDAWeakReference *destinationWR, int32_t isMulticast, REDACursor *remoteReaderCursor,
    REDACursor *groupCursor, REDACursor *readerGroupCursor, REDAWorker *worker);
// The smallest minimum separation of the writer's readers that send to the destination, infinite
// when none does.
int COMMENDBeWriterService_calculateMinMs(COMMENDBeWriterService *me, QEXNtpTime *minimumSeparation,
                                          uint32_t writerOid, const REDAWeakReference *destination,
                                          REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Write

// noReaderSnOut receives the sequence number of an asynchronous sample that no destination
// waits for; jobTime is handed to the job dispatcher; filterStatus is the sample's writer-side
// filter result or null.
int COMMENDBeWriterService_write(COMMENDWriterService *service, REDASequenceNumber *noReaderSnOut,
                                 const REDAWeakReference *writerWR, const REDASequenceNumber *ignored1,
                                 const REDASequenceNumber *ignored2, MIGGeneratorSample *sample,
                                 const QEXNtpTime *ignored3, const QEXNtpTime *jobTime,
                                 COMMENDFilterStatusEx *filterStatus, REDAWorker *worker);

// Iteration modes of the group iterator.
constexpr int32_t COMMEND_BEW_ITERATOR_DIRECTED = 0;
constexpr int32_t COMMEND_BEW_ITERATOR_FROM_CURSOR = 1;
constexpr int32_t COMMEND_BEW_ITERATOR_FILTERED = 2;
constexpr int32_t COMMEND_BEW_ITERATOR_ALL = 3;

// Selects the groups a sample goes to. A directed sample goes only to its reader's groups: its
// multicast group when it has one, else its unicast groups, and nowhere when the reader is not
// matched.
struct COMMENDBeWriterServiceGroupIterator {
  int32_t mode;
  REDACursor *groupCursor;
  int32_t count;
  REDACursor *remoteReaderCursor;
  int32_t finished;
  int32_t groupWRCount;
  REDAWeakReference groupWRs[COMMEND_BEW_UNICAST_DESTINATION_MAX];
  uint32_t writerOid;
  REDAInlineList *filteredReaders;
  REDAInlineList *notFilteredReaders;
  REDAInlineListNode *currentReaderNode;
  int32_t groupsPhaseDone;
};

int COMMENDBeWriterServiceGroupIterator_initialize(COMMENDBeWriterServiceGroupIterator *iterator, int32_t mode,
                                                   const MIGRtpsGuid *readerGuid, REDACursor *groupCursor,
                                                   REDACursor *remoteReaderCursor, COMMENDBeWriterRW *rwWriter,
                                                   const uint32_t *writerOid, REDAInlineList *filteredReaders,
                                                   REDAInlineList *notFilteredReaders);
// 1 with *done 0 and the group cursor on the next group, or with *done 1 at the end.
int COMMENDBeWriterServiceGroupIterator_next(COMMENDBeWriterServiceGroupIterator *iterator, int32_t *done,
                                             COMMENDBeWriterRW *rwWriter);

// ---------------------------------------------------------------------------------------------
// Lazy GAP, liveliness

// GAPs for the sequence numbers the group was not sent since its last sample, up to sn
// (exclusive); 8 directed GAPs per message of a unicast group, one GAP for a multicast group.
int COMMENDBeWriterService_sendLazyGap(COMMENDBeWriterService *me, const uint32_t *writerKey,
                                       const COMMENDBeWriterRO *roWriter, COMMENDBeWriterRW *rwWriter,
                                       const COMMENDBeGroupKey *keyGroup, COMMENDBeGroupRW *rwGroup,
                                       REDACursor *remoteReaderCursor, const REDASequenceNumber *sn,
                                       REDAWorker *worker);
// The reliable writer's lazy GAP, under the name it has always had: the numbers between a writer
// locator's highest announced one and the sample's are declared irrelevant to the locator's
// readers (COMMENDSrWriterService_sendGapToLocator, with the caller's finish-current-message
// flag). 1, or 0 on failure.
int COMMENDBeWriterService_sendLazyGapIfNeeded(COMMENDSrWriterService *me, const uint32_t *writerKey,
                                               COMMENDSrWriterRW *rwWriter, const COMMENDSrWriterLocatorKey *keyLocator,
                                               COMMENDSrWriterLocatorRW *rwLocator, REDACursor *remoteReaderCursor,
                                               const MIGGeneratorSample *sample, int32_t restartMessage,
                                               REDAWorker *worker);
int COMMENDBeWriterService_assertLiveliness(COMMENDWriterService *service, const REDAWeakReference *writerWR,
                                            REDAWorker *worker);
int32_t COMMENDBeWriterService_onKeepLivelinessEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                     QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                     const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                     QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
// Posts the keep-liveliness event of a writer at now + its period (nothing for an infinite
// period); 0 after logging.
int COMMENDBeWriterService_postKeepLivelinessEvent(COMMENDBeWriterService *me, const REDAWeakReference *writerWR,
                                                   const COMMENDBeWriterRW *rwWriter, const char *method);

// ---------------------------------------------------------------------------------------------
// Statistics

constexpr int32_t COMMEND_BEW_STATS_MODE_GAP = 1;
constexpr int32_t COMMEND_BEW_STATS_MODE_PUSHED = 2;

int COMMENDBeWriterService_getLocalWriterStatistics(COMMENDWriterService *service,
                                                    COMMENDLocalWriterStatistics *stats,
                                                    const REDAWeakReference *writer, int32_t clearChange,
                                                    REDAWorker *worker);
int COMMENDBeWriterService_setLocalWriterStatistics(COMMENDWriterService *service,
                                                    const COMMENDLocalWriterStatistics *stats,
                                                    const REDAWeakReference *writer, REDAWorker *worker);
// 0 when no remote reader of the writer has the GUID (status unchanged).
int COMMENDBeWriterService_getMatchedSubscriptionStatistics(COMMENDWriterService *service,
                                                            COMMENDMatchedSubscriptionStats *status,
                                                            const MIGRtpsGuid *guid, const REDAWeakReference *writer,
                                                            int32_t clearChange, REDAWorker *worker);
int COMMENDBeWriterService_setMatchedSubscriptionStatistics(COMMENDWriterService *service,
                                                            const COMMENDMatchedSubscriptionStats *status,
                                                            const MIGRtpsGuid *guid, const REDAWeakReference *writer,
                                                            REDAWorker *worker);
// Adds the records of every group whose destination has the locator into status.
int COMMENDBeWriterService_getMatchedSubscriptionStatisticsByLocator(COMMENDWriterService *service,
                                                                     COMMENDMatchedLocatorStats *status,
                                                                     const QEXNetioLocator *locator,
                                                                     const REDAWeakReference *writer,
                                                                     int32_t clearChange, REDAWorker *worker);
int COMMENDBeWriterService_setMatchedSubscriptionStatisticsByLocator(COMMENDWriterService *service,
                                                                     const COMMENDMatchedLocatorStats *status,
                                                                     const QEXNetioLocator *locator,
                                                                     const REDAWeakReference *writer,
                                                                     REDAWorker *worker);
// One send to a remote reader, counted into the records of the groups of its destinations.
int COMMENDBeWriterServiceMatchedStats_updateGroupFromRemoteReader(
    COMMENDBeWriterService *me, const COMMENDBeRemoteReaderRO *roRemoteReader,
    const COMMENDBeRemoteReaderRW *rwRemoteReader, const COMMENDBeWriterRW *rwWriter, const uint32_t *writerKey,
    int32_t mode, uint32_t octets, REDACursor *groupCursor, REDAWorker *worker);
// One send to a group, counted into the records of its listed readers.
int COMMENDBeWriterServiceMatchedStats_updateRemoteReaderFromGroup(COMMENDBeWriterService *me,
                                                                   const COMMENDBeGroupRW *rwGroup, int32_t mode,
                                                                   uint32_t octets, REDACursor *remoteReaderCursor,
                                                                   REDAWorker *worker);

// Counter updates: a counter and its _change twin grow together.
template <typename S>
inline void COMMENDBeWriterStats_addPushed(S *s, uint64_t octets, uint64_t samples = 1) {
  s->pushed_sample_count += samples;
  s->pushed_sample_count_change += samples;
  s->pushed_sample_bytes += octets;
  s->pushed_sample_bytes_change += octets;
}
template <typename S>
inline void COMMENDBeWriterStats_addGap(S *s, uint64_t octets) {
  ++s->sent_gap_count;
  ++s->sent_gap_count_change;
  s->sent_gap_bytes += octets;
  s->sent_gap_bytes_change += octets;
}
template <typename S>
inline void COMMENDBeWriterStats_addFiltered(S *s) {
  ++s->filtered_sample_count;
  ++s->filtered_sample_count_change;
}
template <typename S>
inline void COMMENDBeWriterStats_count(S *s, int32_t mode, uint64_t octets) {
  if (mode == COMMEND_BEW_STATS_MODE_PUSHED) COMMENDBeWriterStats_addPushed(s, octets);
  if (mode == COMMEND_BEW_STATS_MODE_GAP) COMMENDBeWriterStats_addGap(s, octets);
}

// ---------------------------------------------------------------------------------------------
// Asynchronous publication

// The parameter of an asynchronous writer's job group, and of its groups' job agents.
struct COMMENDBeWriterJobGroupStorage {
  REDAWeakReference writer;
  COMMENDBeWriterService *service;
};
struct COMMENDBeWriterAgentStorage {
  COMMENDBeWriterService *service;
  REDAWeakReference group;
};
// The schedule record of one job on one agent: whether the sample goes in fragments, the units
// granted but not yet spent on a whole fragment, and the next fragment to send.
struct COMMENDBeWriterScheduleRecord {
  int32_t fragmented;
  int32_t carriedUnits;
  uint16_t nextFragment;
};
static_assert(sizeof(COMMENDBeWriterJobGroupStorage) <= sizeof(QEXEventJobDispatcherParam));
static_assert(sizeof(COMMENDBeWriterAgentStorage) <= sizeof(QEXEventJobDispatcherParam));
static_assert(sizeof(COMMENDBeWriterScheduleRecord) <= sizeof(QEXEventJobDispatcherParam));
static_assert(sizeof(REDASequenceNumber) <= sizeof(QEXEventJobDispatcherParam));

// Most samples in one message of the agent.
constexpr int32_t COMMEND_BEW_AGENT_SAMPLES_PER_MESSAGE = 64;

// The agent of a destination group: sends its jobs' samples within the units granted; returns the
// units left over. The asynchronous publisher's dispatcher thread must run its agents inside the
// exclusive area the writers are created under (its eaBeforeAgentFncs): write holds that area
// while it schedules jobs, and the agent and the completion take it after the dispatcher's own
// locks.
int32_t COMMENDBeWriterService_agentFunction(const QEXEventJobDispatcherParam *bucketParam,
                                             const QEXEventJobDispatcherParam *threadParam,
                                             const QEXEventJobDispatcherParam *agentStorage, int32_t unitsReceived,
                                             REDASkiplist *jobInfoList, REDAWorker *worker);
// The completion callback of a writer's job group (kind 1: the job ran to its end).
void COMMENDBeWriterService_asynchPubComplete(QEXEventJobDispatcherGroup *group,
                                              const QEXEventJobDispatcherParam *groupStorage,
                                              const QEXEventJobDispatcherParam *completedSn, int32_t kind,
                                              REDAWorker *worker);
int32_t COMMENDBeWriterService_onAsynchPubCompleteEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                        QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                        const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                        QEXEventGeneratorListenerStorage *storage,
                                                        REDAWorker *worker);

// A weak reference that names a record (not the empty one).
inline bool COMMENDBeWriterService_isValidReference(const REDAWeakReference &wr) {
  return wr._manager != nullptr && wr._referentIndex != REDA_WEAK_REFERENCE_INDEX_INVALID;
}
