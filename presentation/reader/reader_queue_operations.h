// What a reader's conditions and topic queries ask of the unkeyed reader queue, the sample store
// of readers whose entity kind is 0x03, 0x04 or 0x3C (every other reader keeps its samples in the
// keyed collator). The forms follow the collator's operations of the same names.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/reader/reader_queue_index.h"
#include "presentation/reader/topic_query_queue_info.h"
#include "presentation/values/qos_policy.h"
#include "rtps/guid.h"

struct PRESPsReaderQueue;
struct PRESPsReaderQueueRemoteWriterQueue;
struct PRESSampleInfo;
struct PRESTypePluginInstanceHandle;
struct REDAWorker;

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
PRESTopicQueryQueueInfo *PRESPsReaderQueue_getTopicQueryQueueInfo(PRESPsReaderQueue *self);
PRESPsReaderQueueRemoteWriterQueue *PRESPsReaderQueue_getRemoteWriterQueue(
    PRESPsReaderQueue *me, int *failReason, REDASequenceNumber *lastAppProcessedSn, const MIGRtpsGuid *guid,
    const MIGRtpsGuid *virtualGuid, const MIGRtpsGuid *groupVirtualGuid, const PRESLifespanQosPolicy *lifespan,
    const int32_t *writerAttribute, const PRESServiceQosPolicy *serviceQos, const char *const *roleName,
    const PRESPresentationQosPolicy *presentationQos, const PRESPropertyQosPolicy *properties,
    int bypassResourceLimits);
REDAInlineListNode *PRESPsReaderQueue_getRemoteWriterQueueNode(PRESPsReaderQueue *me,
                                                               PRESPsReaderQueueRemoteWriterQueue *queue);
int PRESPsReaderQueue_commitData(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                 int32_t *rejectedCount, int32_t *rejectedReason,
                                 PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                 PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                 const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                 const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState,
                                 uint32_t *queryConditionState, REDAWorker *worker);
PRESPsReaderQueue *PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(PRESPsReaderQueueRemoteWriterQueue *queue);
int PRESPsReaderQueue_returnRemoteWriterQueue(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue,
                                              uint32_t *readConditionState, uint32_t *queryConditionState,
                                              const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now);
void PRESPsReaderQueue_activateRemoteWriterQueue(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue);
