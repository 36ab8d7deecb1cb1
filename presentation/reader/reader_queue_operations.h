// What the service asks of the unkeyed reader queue, the sample store of readers whose entity kind
// is 0x03, 0x04 or 0x3C (every other reader keeps its samples in the keyed collator): its
// conditions and topic queries, receiving samples, its remote-writer queues with their in-order
// commit, and its virtual writers and application acknowledgement. The forms follow the
// collator's operations of the same names; the queue reports no rejected instance, having none.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/topic_query_queue_info.h"
#include "presentation/store/reader_queue_index.h"
#include "presentation/values/qos_policy.h"
#include "rtps/app_ack.h"
#include "rtps/generator.h"
#include "rtps/guid.h"
#include "rtps/writer_info.h"

struct PRESPsReaderQueue;
struct PRESPsReaderQueueRemoteWriterQueue;
struct PRESSampleInfo;
struct REDAWorker;

// The queue's cache statistics, copied; with clearChanges (and not keepChanges) its resettable
// counts are then set to 0. The setter overwrites them.
void PRESPsReaderQueue_getStatistics(PRESPsReaderQueue *me, PRESPsDataReaderCacheStatus *stats, int keepChanges,
                                     int clearChanges);
void PRESPsReaderQueue_setStatistics(PRESPsReaderQueue *me, const PRESPsDataReaderCacheStatus *stats);

// Whether a reader of that object id keeps its samples in the unkeyed reader queue.
bool PRESPsReader_isUnkeyedKind(uint32_t objectId);

// The property the queue is made from: the collator property's members of the same names and
// meanings, without the instance settings. Its deadline is the reader's own period.
struct PRESPsReaderQueueProperty {
  MIGRtpsGuid guid;
  MIGRtpsGuid virtualGuid;
  PRESOctetGuid topicQueryGuid;
  REDAFastBufferPoolGrowthProperty sampleCount;
  int32_t maxSamplesPerRemoteWriter;
  REDAFastBufferPoolGrowthProperty remoteWriterCount;
  REDAFastBufferPoolGrowthProperty remoteVirtualWriterCount;
  REDAFastBufferPoolGrowthProperty infoCount;
  REDAFastBufferPoolGrowthProperty outstandingReadCount;
  int32_t maxSamplesPerRead;
  int32_t maxQueryConditionFilters;
  PRESEndpointReliabilityQosPolicy reliabilityQos;
  PRESPresentationQosPolicy presentationQos;
  PRESDeadlineQosPolicy deadlineQos;
  PRESOwnershipQosPolicy ownershipQos;
  int32_t virtualOwnership;
  PRESDestinationOrderQosPolicy destinationOrderQos;
  PRESTimeBasedFilterQosPolicy timeBasedFilterQos;
  PRESCstReaderCollatorHistoryQosPolicy historyQos;
  PRESReaderDataLifecycleQosPolicy readerDataLifecycleQos;
  PRESCstReaderCollatorDurabilityQosPolicy durabilityQos;
  void *endpointPluginQos;
  int32_t disableZeroOnAlign;
  int32_t restoreState;
  int32_t virtualReliabilityKind;
  int32_t reserved;
  QEXNtpTime maxDataAvailabilityWaitingTime;
  QEXNtpTime maxEndpointAvailabilityWaitingTime;
  PRESSequenceEndpointGroup requiredMatchedEndpointGroups;
  int32_t filterOldSamples;
  int32_t persistenceServiceRequestDepth;
  int32_t checkpointFrequency;
  int32_t maxRemoteWritersPerSample;
  int32_t delegateReliability;
  int32_t maxAppAckResponseLength;
  QEXNtpTime appAckResponseKeepDuration;
  int32_t samplesPerAppAck;
  int32_t maxRelayedVirtualWriters;  // the most virtual writers relays may add (-1: unlimited)
  REDAFastBufferPoolGrowthProperty virtualReaderAllocation;
  REDAFastBufferPoolGrowthProperty remoteWriterAllocation;
  int32_t filterOnSerializedOnly;
  int32_t poolBufferMaxSize;
  int32_t use42eAlignment;
  int32_t computeSampleHash;
  int32_t deserializeSampleSignature;
  char *topicName;
  char *typeName;
};

// The arguments are those of PRESCstReaderCollator_new; null on failure.
PRESPsReaderQueue *PRESPsReaderQueue_new(const PRESPsReaderQueueProperty *property,
                                         const PRESReaderQueueListener *listener,
                                         const PRESReaderQueueListenerStorage *listenerParam,
                                         PRESTypePlugin *typePlugin, PRESTypePluginEndpointData typePluginEndpointData,
                                         QEXClock *clock, PRESContentFilterPolicy *contentFilter,
                                         const PRESSampleInfoHooks *infoHooks,
                                         PRESOdbcDatabaseConnection *odbcConnection,
                                         PRESReaderQueueVirtualWriterList *groupVirtualWriterList,
                                         const PRESReaderQueueSecurity *security, void *reader);

// Starts the queue's time-based bookkeeping when its reader is enabled; 1 on success.
int PRESPsReaderQueue_enable(PRESPsReaderQueue *me, const QEXNtpTime *now);

uint32_t PRESPsReaderQueue_getReadConditionState(PRESPsReaderQueue *self);
void PRESPsReaderQueue_getQueryConditionState(PRESPsReaderQueue *self, uint32_t *queryConditionState);
// The queue evaluates the filter of that index over the samples it holds and reports the record of
// query-condition states (word 0 the filters reported, word 1 + index that filter's state).
void PRESPsReaderQueue_addQueryConditionFilter(PRESPsReaderQueue *me, int filterIndex, void *reserved, void *handle,
                                               PRESContentFilter_EvaluateFunction evaluate,
                                               PRESContentFilter_EvaluateOnSerializedFunction evaluateOnSerialized,
                                               void *filterData, int perInstanceResults, void *typeValue,
                                               uint32_t *queryConditionState);
void PRESPsReaderQueue_removeQueryConditionFilter(PRESPsReaderQueue *me, int filterIndex);
int PRESPsReaderQueue_createIndex(PRESPsReaderQueue *self, const char *index_name,
                                  PRESReaderQueueIndexCompareFunction compareFnc, REDAExclusiveArea *conditionEa,
                                  int32_t userObjectSize, int32_t userObjectAlignment);
int PRESPsReaderQueue_deleteIndex(PRESPsReaderQueue *self, const char *index_name, int *failReason);
PRESPsIndexCondition *PRESPsReaderQueue_createIndexCondition(PRESPsReaderQueue *self, void *owner,
                                                             const char *indexName,
                                                             const PRESSampleInfo *presSampleInfo,
                                                             int32_t sampleStateMask, int32_t viewStateMask,
                                                             int32_t instanceStateMask);
int PRESPsReaderQueue_deleteIndexCondition(PRESPsReaderQueue *self, void *owner, PRESPsIndexCondition *indexCondition);
int PRESPsReaderQueue_containsIndexCondition(PRESPsReaderQueue *self, void *owner,
                                             PRESPsIndexCondition *indexCondition);
void PRESPsReaderQueue_getIndexConditionLists(PRESPsReaderQueue *self, REDAInlineList **outActiveList,
                                              REDAInlineList **outInactivatedList);

// Read and take, as the collator's operations of the same names: the queue appends what qualifies
// to the arrays (obtaining them from its array pool when they are none), counting what the arrays
// already hold against the maximum; failReason receives its result code. The instance forms take
// the nil handle only. The next-sample forms copy the next unread sample into the caller's data
// and info. Finish ends the loan of the queue's own samples in the arrays; the arrays go back to
// the queue's pool through returnSampleArrays.
int PRESPsReaderQueue_read(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount,
                           void ***infoArray, int32_t *infoCount, int32_t maxSamples, int32_t sampleStateMask,
                           int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                           PRESPsIndexCondition *indexCondition, uint32_t *readConditionState,
                           uint32_t *queryConditionState, REDAWorker *worker);
int PRESPsReaderQueue_take(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount,
                           void ***infoArray, int32_t *infoCount, int32_t maxSamples, int32_t sampleStateMask,
                           int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                           PRESPsIndexCondition *indexCondition, uint32_t *readConditionState,
                           uint32_t *queryConditionState, REDAWorker *worker);
int PRESPsReaderQueue_readInstance(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount,
                                   void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                   const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask,
                                   int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                                   uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker);
int PRESPsReaderQueue_takeInstance(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount,
                                   void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                   const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask,
                                   int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                                   uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker);
int PRESPsReaderQueue_readNextSample(PRESPsReaderQueue *me, int *validSample, void *data, PRESSampleInfo *info,
                                     uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker);
int PRESPsReaderQueue_takeNextSample(PRESPsReaderQueue *me, int *validSample, void *data, PRESSampleInfo *info,
                                     uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker);
void PRESPsReaderQueue_finish(PRESPsReaderQueue *me, void **dataArray, int32_t dataCount, void **infoArray,
                              int32_t infoCount, uint32_t *readConditionState, uint32_t *queryConditionState,
                              REDAWorker *worker);
int PRESPsReaderQueue_getSampleArray(PRESPsReaderQueue *me, void ***infoArray, void ***dataArray);
void PRESPsReaderQueue_returnSampleArrays(PRESPsReaderQueue *me, void ***infoArray, void ***dataArray);

// The queue's accessors and its room: the committal record it reports its changes in (at the
// start of the queue) and the list that holds the record while it has changes to report, its
// topic-query information and its virtual writers; and how many more samples it accepts from the
// writer of that remote-writer queue (0x7FFFFFFF when unlimited).
PRESReaderQueueComittalInfo *PRESPsReaderQueue_getCommittalInfo(PRESPsReaderQueue *me);
REDAInlineList *PRESPsReaderQueue_getCommittalInfoList(PRESPsReaderQueue *me);
PRESTopicQueryQueueInfo *PRESPsReaderQueue_getTopicQueryQueueInfo(PRESPsReaderQueue *self);
PRESReaderQueueVirtualWriterList *PRESPsReaderQueue_getVirtualWriterList(PRESPsReaderQueue *me);
// A remote writer's new lifespan for the samples of its queue; the state words report what
// changed, as the collator's operation of the same name.
void PRESPsReaderQueue_setRemoteWriterLifespan(PRESPsReaderQueue *me,
                                               PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                               const MIGRtpsGuid *remoteWriterGuid,
                                               const PRESLifespanQosPolicy *lifespanQos, const QEXNtpTime *now,
                                               uint32_t *readConditionState, uint32_t *queryConditionState);
int32_t PRESPsReaderQueue_getFreeCount(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue);
// Drops what the queue's limits and lifespans no longer allow at now (the collator's operation of
// the same name, with the same arguments) and reports the queue's state words.
int PRESPsReaderQueue_pruneAndUpdate(PRESPsReaderQueue *me, const QEXNtpTime *now, int32_t maxRemovedSamples,
                                     int updateExpirations, const uint32_t *guid, int32_t kind,
                                     const QEXNtpTime *duration, int forceWalk, uint32_t *readConditionState,
                                     uint32_t *queryConditionState);

// Receiving: a DATA of a matched writer (or a sample the local reader hands to a remote-writer
// queue: localData in place of data), 1 when consumed and 0 when the protocol is to receive it
// again; a DATA of an anonymous writer, 1 when stored; the virtual-writer information of a
// writer's heartbeat, 1 when a virtual writer committed samples.
int PRESPsReaderQueue_newData(PRESPsReaderQueue *me, int *dataAvailable, int32_t *lostCount, int32_t *lostReason,
                              int32_t *rejectedCount, int32_t *rejectedReason, uint32_t *receivedInlineQosBitmap,
                              PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                              const REDASequenceNumber *firstRelevantSn, const REDASequenceNumber *nextRelevantSn,
                              int accept, const MIGGeneratorSample *data,
                              const PRESCstReaderCollatorLocalData *localData, PRESSecurityHandle decodingKeyHandle,
                              int32_t writerStrength, int32_t reservedCount, const QEXNtpTime *timestamp,
                              const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState,
                              REDAWorker *worker);
int PRESPsReaderQueue_newAnonData(PRESPsReaderQueue *me, int *dataAvailable, int32_t *lostCount, int32_t *lostReason,
                                  int32_t *rejectedCount, int32_t *rejectedReason, const MIGGeneratorSample *data,
                                  const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *queryConditionState);
int PRESPsReaderQueue_newWriterInfo(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                    int32_t *rejectedCount, int32_t *rejectedReason, int *newVirtualWriter,
                                    PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue, const QEXNtpTime *timestamp,
                                    const QEXNtpTime *now, uint32_t *readConditionState,
                                    uint32_t *queryConditionState, MIGRtpsWriterInfoList *writerInfoList);

// The remote-writer queues: made for a matched writer (or a topic query's), the node that links
// one into its match record, their store, activation and inactivation with the writer's
// liveliness (inactivation 1 when it left the instance without writers), the number the next
// commit waits for, the commit of the samples below the first relevant number and the loss of
// those the writer gave up (1 when samples became available), the application acknowledgement
// state of one queue (its virtual writers then wait for the confirmation) and the queue's return.
PRESPsReaderQueueRemoteWriterQueue *PRESPsReaderQueue_getRemoteWriterQueue(
    PRESPsReaderQueue *me, int *failReason, REDASequenceNumber *lastAppProcessedSn, const MIGRtpsGuid *guid,
    const MIGRtpsGuid *virtualGuid, const MIGRtpsGuid *groupVirtualGuid, const PRESLifespanQosPolicy *lifespan,
    const int32_t *writerAttribute, const PRESServiceQosPolicy *serviceQos, const char *const *roleName,
    const PRESPresentationQosPolicy *presentationQos, const PRESPropertyQosPolicy *properties,
    int bypassResourceLimits);
REDAInlineListNode *PRESPsReaderQueue_getRemoteWriterQueueNode(PRESPsReaderQueue *me,
                                                               PRESPsReaderQueueRemoteWriterQueue *queue);
PRESPsReaderQueue *PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(PRESPsReaderQueueRemoteWriterQueue *queue);
void PRESPsReaderQueue_activateRemoteWriterQueue(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue);
int PRESPsReaderQueue_inactivateRemoteWriterQueue(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue,
                                                  uint32_t *readConditionState, uint32_t *queryConditionState,
                                                  const QEXNtpTime *timestamp, const QEXNtpTime *now);
int PRESPsReaderQueue_getRemoteWriterLowestSn(PRESPsReaderQueue *me, REDASequenceNumber *lowestSn,
                                              PRESPsReaderQueueRemoteWriterQueue *queue);
int PRESPsReaderQueue_commitData(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                 int32_t *rejectedCount, int32_t *rejectedReason,
                                 PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                 const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                 const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState,
                                 uint32_t *queryConditionState, REDAWorker *worker);
int PRESPsReaderQueue_lostData(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                               int32_t *rejectedCount, int32_t *rejectedReason,
                               PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                               const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                               const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState,
                               uint32_t *queryConditionState, REDAWorker *worker);
int PRESPsReaderQueueRemoteWriterQueue_getAcknowledgementState(PRESPsReaderQueueRemoteWriterQueue *queue,
                                                               MIGRtpsAppAck *appAckOut);
// The queue's list of remote-writer queues owed an application acknowledgement: each node is the
// leading node of its remote-writer queue, which names the writer's GUID.
REDAInlineList *PRESPsReaderQueue_getAckedRemoteWriterList(PRESPsReaderQueue *me);
const MIGRtpsGuid *PRESPsReaderQueueRemoteWriterQueue_getWriterGuid(PRESPsReaderQueueRemoteWriterQueue *queue);
int PRESPsReaderQueue_returnRemoteWriterQueue(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue,
                                              uint32_t *readConditionState, uint32_t *queryConditionState,
                                              const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now);
// The queue of a writer the application named, or null; every remote-writer queue given back (1,
// or 0 when the queue reported a failure).
PRESPsReaderQueueRemoteWriterQueue *PRESPsReaderQueue_findRemoteWriterQueue(PRESPsReaderQueue *me,
                                                                            const MIGRtpsGuid *queueWriterGuid);
int PRESPsReaderQueue_returnAllRemoteWriterQueues(PRESPsReaderQueue *me);
// A sample injected into a virtual reader's queue: data (queue kind 0) turned into the queue's
// sample by transformFnc with transformParam, or an unregister (queue kind 1) of its instance.
// 1 when handled.
int PRESPsReaderQueue_addSample(PRESPsReaderQueue *me, int *dataAvailable, int *sampleRejected,
                                int32_t *rejectedReason, PRESCstReaderCollatorTransformFunction transformFnc,
                                const void *data, void *transformParam, const MIGRtpsGuid *writerGuid,
                                const QEXNtpTime *sourceTimestamp, int32_t sampleKind,
                                const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now,
                                uint32_t *readConditionState, uint32_t *queryConditionState);

// Virtual writers and application acknowledgement: the commit of a virtual writer whose samples
// may now be delivered (with a null queue, into the virtual writer's own change record; data
// available), and a writer's confirmation of the acknowledgements it received.
int PRESPsReaderQueue_commitVirtualWriter(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                          int32_t *rejectedCount, int32_t *rejectedReason,
                                          PRESReaderQueueVirtualWriter *virtualWriter, const QEXNtpTime *timestamp,
                                          const QEXNtpTime *now, uint32_t *readConditionState,
                                          uint32_t *queryConditionState);
int PRESPsReaderQueue_confirmAcknowledgement(PRESPsReaderQueue *me, const MIGRtpsGuid *remoteWriterGuid,
                                             MIGRtpsAppAck *appAckConf, const QEXNtpTime *now);
// The plain reader queue's deadline (the queue work provides it): nonzero when the deadline was
// missed at now; nextDeadline the next one.
int PRESPsReaderQueue_checkDeadline(PRESPsReaderQueue *me, QEXNtpTime *nextDeadline, const QEXNtpTime *now);
void PRESPsReaderQueue_setDeadlinePeriod(PRESPsReaderQueue *me, const QEXNtpTime *deadlinePeriod);
