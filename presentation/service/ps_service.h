// The publish/subscribe service of a participant: its record, the description and property it is
// created from, and the status listener. The record begins with the service method table, so a
// pointer to the service is a pointer to its table. Its tables, pools, cursors and listener
// records are made at creation; the operations that fill and use them come with the service core,
// the endpoint lifecycle and matching.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/builtin_channel_forwarder.h"
#include "protocol/listener_records.h"
#include "protocol/writer_listener_records.h"
#include "rtps/generator.h"
#include "rtps/guid.h"
#include "rtps/interpreter.h"

struct COMMENDFacade;
struct COMMENDBeWriterService;
struct COMMENDBeReaderService;
struct COMMENDSrWriterService;
struct COMMENDSrReaderService;
struct COMMENDAnonWriterService;
struct COMMENDAnonReaderService;
struct PRESParticipant;
struct PRESPsWriterHistoryPluginList;
struct QEXNetioConfigurator;
struct REDAExclusiveArea;
struct REDAWorkerFactory;

// Entity-kind classes with their own object-id counter.
constexpr int32_t PRES_PS_SERVICE_OBJECT_ID_COUNTER_COUNT = 27;

// A user-object area of a record: size 0 means none.
struct PRESPsServiceUserObjectSetting {
  int32_t size;
  int32_t alignment;
};

// The records with a user-object area, in the property's order.
enum PRESPsServiceUserObjectKind : int32_t {
  PRES_PS_SERVICE_USER_OBJECT_WRITER_GROUP = 0,
  PRES_PS_SERVICE_USER_OBJECT_WRITER = 1,
  PRES_PS_SERVICE_USER_OBJECT_READER_GROUP = 2,
  PRES_PS_SERVICE_USER_OBJECT_READER = 3,
  PRES_PS_SERVICE_USER_OBJECT_READ_CONDITION = 4,
  PRES_PS_SERVICE_USER_OBJECT_QUERY_CONDITION = 5,
  PRES_PS_SERVICE_USER_OBJECT_INDEX_CONDITION = 6,
  PRES_PS_SERVICE_USER_OBJECT_COUNT = 7
};

// The sizes and limits of a service, from the participant's QoS.
struct PRESPsServiceProperty {
  REDAFastBufferPoolGrowthProperty writerAllocation;
  int32_t writerHashBuckets;
  REDAFastBufferPoolGrowthProperty readerAllocation;
  int32_t readerHashBuckets;
  REDAFastBufferPoolGrowthProperty remoteWriterAllocation;
  int32_t remoteWriterHashBuckets;
  REDAFastBufferPoolGrowthProperty remoteReaderAllocation;
  int32_t remoteReaderHashBuckets;
  REDAFastBufferPoolGrowthProperty readerMatchAllocation;
  int32_t readerMatchHashBuckets;
  REDAFastBufferPoolGrowthProperty writerMatchAllocation;
  int32_t writerMatchHashBuckets;
  REDAFastBufferPoolGrowthProperty writerGroupAllocation;
  int32_t writerGroupHashBuckets;
  REDAFastBufferPoolGrowthProperty readerGroupAllocation;
  int32_t readerGroupHashBuckets;
  REDAFastBufferPoolGrowthProperty remoteTopicQueryAllocation;
  int32_t remoteTopicQueryHashBuckets;
  REDAFastBufferPoolGrowthProperty readConditionAllocation;
  REDAFastBufferPoolGrowthProperty queryConditionAllocation;
  int32_t maxGatherDestinations;
  int32_t readerGroupDataMaxLength;
  int32_t writerGroupDataMaxLength;
  int32_t readerUserDataMaxLength;
  int32_t writerUserDataMaxLength;
  int32_t topicDataMaxLength;
  int32_t partitionMaxCumulativeLength;  // characters of one entity's partition list with its terminator
  int32_t contentFilterPropertyMaxLength;
  PRESPsServiceUserObjectSetting userObjects[PRES_PS_SERVICE_USER_OBJECT_COUNT];
  QEXNtpTime maxLivelinessLossDetectionPeriod;
  int32_t defaultPartitionMatchesAll;
  int32_t patternsExcludeDefaultPartition;
  int32_t writerPropertyListMaxLength;
  int32_t writerPropertyStringMaxLength;
  int32_t readerPropertyListMaxLength;
  int32_t readerPropertyStringMaxLength;
  int32_t channelSeqMaxLength;  // locator-filter channels of a writer; default 32
  int32_t channelFilterExpressionMaxLength;
  int32_t endpointGroupMaxCount;
  int32_t endpointGroupMaxCumulativeLength;
};

// The service-wide status listener of the monitoring hook: its data first, then the writer-locator
// and matching-pair operations.
typedef void (*PRESPsServiceStatusListener_WriterLocatorPairFunction)(void *listenerData,
                                                                     const MIGRtpsGuid *writerGuid,
                                                                     const QEXNetioLocator *locator,
                                                                     REDAWorker *worker);
typedef void (*PRESPsServiceStatusListener_MatchingPairFunction)(void *listenerData, const MIGRtpsGuid *localGuid,
                                                                const MIGRtpsGuid *remoteGuid, REDAWorker *worker);
struct PRESPsServiceStatusListener {
  void *listenerData;
  PRESPsServiceStatusListener_WriterLocatorPairFunction onNewWriterLocatorPair;
  PRESPsServiceStatusListener_WriterLocatorPairFunction onDeletedWriterLocatorPair;
  PRESPsServiceStatusListener_MatchingPairFunction onNewMatchingPair;
  PRESPsServiceStatusListener_MatchingPairFunction onDeletedMatchingPair;
};

// The three values the participant factory hands the service for the function interface; the
// service only stores them.
struct PRESPsServiceFunctionInterfaceHooks {
  void *topicQueryListenerEnableFunction;
  void *topicQueryListenerEnableParameter;
  void *readerCallbacks;  // among them the one that finalizes conditions
  void *factoryValue;
};

// The input of creation, read only during creation.
struct PRESPsServiceDescription {
  PRESParticipant *participant;
  QEXNetioConfigurator *configuratorIn;
  PRESPsServiceProperty property;
  REDAWorkerFactory *workerFactory;
  REDADatabase *database;
  QEXClock *clock;
  REDAExclusiveArea *tableEa;
  REDAExclusiveArea *remoteEa;
  REDAExclusiveArea *blockingWriteEa;
  PRESPsServiceStatusListener *statusListener;  // may be null
  PRESPsServiceFunctionInterfaceHooks hooks;
  void *serviceListener;  // may be null
  PRESStatusKind serviceListenerMask;
  const PRESPsServiceBuiltinChannelForwarder *builtinChannelForwarder;  // may be null
};

// The protocol services' listener records with the service as their data.
struct PRESPsServiceProtocolListeners {
  COMMENDReaderServiceSampleListener readerSampleListener;
  COMMENDReaderServiceSampleListener anonReaderSampleListener;
  COMMENDReaderServiceActivityListener readerActivityListener;
  COMMENDWriterSampleListener writerSampleListener;
  COMMENDWriterActivityListener writerActivityListener;
  COMMENDWriterStatusListener writerStatusListener;
};

// The service's timed events, one listener record each, in record order.
struct PRESPsServiceEventListeners {
  QEXEventGeneratorListener writerDeadline;
  QEXEventGeneratorListener readerDeadline;
  QEXEventGeneratorListener writerLiveliness;
  QEXEventGeneratorListener readerLiveliness;
  QEXEventGeneratorListener writerResend;
  QEXEventGeneratorListener writerCallReliableQueueStatus;
  QEXEventGeneratorListener readerAppAckSend;
  QEXEventGeneratorListener writerServiceRequestAccepted;
  QEXEventGeneratorListener linkToRemoteEndpoint;
  QEXEventGeneratorListener linkToLocalEndpoint;
  QEXEventGeneratorListener modifyRemoteEndpoint;
  QEXEventGeneratorListener processEndpointCryptoTokens;
  QEXEventGeneratorListener removeRemoteEndpoint;
  QEXEventGeneratorListener modifyLocalEndpoint;
  QEXEventGeneratorListener removeMatchingRemoteEndpoints;
  QEXEventGeneratorListener notifyPsReaders;
  QEXEventGeneratorListener findMinAssertPeriodOrLeaseDuration;
  QEXEventGeneratorListener notifyPsParticipantListener;
  QEXEventGeneratorListener notifyPsReaderGroupListener;
  QEXEventGeneratorListener notifyPsWriterGroupListener;
  QEXEventGeneratorListener notifyPsReaderEndPointListener;
  QEXEventGeneratorListener notifyPsWriterEndPointListener;
  QEXEventGeneratorListener writerAutoAckDelayUpdate;
  QEXEventGeneratorListener sampleRemoved;
  QEXEventGeneratorListener instanceReplaced;
  QEXEventGeneratorListener readerRetryCommit;
  QEXEventGeneratorListener virtualWriterAvailabilityTimeout;
  QEXEventGeneratorListener dataAvailabilityTimeout;
  QEXEventGeneratorListener secondVirtualWriterAvailabilityTimeout;
  QEXEventGeneratorListener unblockWriter;
};
static_assert(sizeof(PRESPsServiceEventListeners) == 30 * sizeof(QEXEventGeneratorListener),
              "the service has thirty event listener records");

// The buffer pools, in creation order; a conditional pool is null when its condition fails.
struct PRESPsServicePools {
  REDAFastBufferPool *writerGroupGroupDataBufferPool;
  REDAFastBufferPool *writerGroupPublisherNameBufferPool;
  REDAFastBufferPool *readerGroupGroupDataBufferPool;
  REDAFastBufferPool *readerGroupSubscriberNameBufferPool;
  REDAFastBufferPool *readerUserDataBufferPool;
  REDAFastBufferPool *readerContentFilterPolicyBufferPool;
  REDAFastBufferPool *readerFilterPropertyBufferPool;
  REDAFastBufferPool *readerSubscriptionNameBufferPool;
  REDAFastBufferPool *writerUserDataBufferPool;
  REDAFastBufferPool *writerInlineQosBufferPool;
  REDAFastBufferPool *writerLocatorFilterPropertyBufferPool;
  REDAFastBufferPool *writerLocatorFilterPolicyBufferPool;
  REDAFastBufferPool *locatorFilterMatchStatusBufferPool;
  REDAFastBufferPool *writerPublicationNameBufferPool;
  REDAFastBufferPool *remoteWriterUserDataBufferPool;
  REDAFastBufferPool *remoteWriterGroupDataBufferPool;
  REDAFastBufferPool *remoteWriterTopicDataBufferPool;
  REDAFastBufferPool *remoteWriterPublicationNameBufferPool;
  REDAFastBufferPool *remoteReaderUserDataBufferPool;
  REDAFastBufferPool *remoteReaderGroupDataBufferPool;
  REDAFastBufferPool *remoteReaderTopicDataBufferPool;
  REDAFastBufferPool *remoteReaderSubscriptionNameBufferPool;
  REDAFastBufferPool *readConditionBufferPool;
  REDAFastBufferPool *queryConditionBufferPool;
  REDAFastBufferPool *writerGroupWaitForBufferPool;
  REDAFastBufferPool *writerPropertyBufferPool;
  REDAFastBufferPool *remoteWriterPropertyBufferPool;
  REDAFastBufferPool *readerPropertyBufferPool;
  REDAFastBufferPool *remoteReaderPropertyBufferPool;
  REDAFastBufferPool *locatorBufferPool;
  REDAFastBufferPool *locatorListBufferPool;
  REDAFastBufferPool *writerEndpointGroupBufferPool;
  REDAFastBufferPool *readerEndpointGroupBufferPool;
};
static_assert(sizeof(PRESPsServicePools) == 33 * sizeof(void *), "the service has 33 buffer pools");

// Per-worker cursor handles: several per table, so that nested uses of one table never share one.
constexpr int PRES_PS_SERVICE_WRITER_CURSOR_COUNT = 7;
constexpr int PRES_PS_SERVICE_READER_CURSOR_COUNT = 8;
constexpr int PRES_PS_SERVICE_REMOTE_WRITER_CURSOR_COUNT = 2;
constexpr int PRES_PS_SERVICE_REMOTE_READER_CURSOR_COUNT = 2;
constexpr int PRES_PS_SERVICE_MATCH_CURSOR_COUNT = 2;
constexpr int PRES_PS_SERVICE_GROUP_CURSOR_COUNT = 4;
constexpr int PRES_PS_SERVICE_FILTERED_WRR_CURSOR_COUNT = 2;

// The service's tables: the weak reference of each table and its cursor handles.
struct PRESPsServiceTables {
  REDAWeakReference writerTable;
  REDAWeakReference readerTable;
  REDAWeakReference remoteReaderTable;
  REDAWeakReference remoteWriterTable;
  REDAWeakReference writerMatchTable;
  REDAWeakReference readerMatchTable;
  REDAWeakReference writerMatchPendingTable;  // invalid without authentication
  REDAWeakReference readerMatchPendingTable;
  REDAWeakReference readerGroupTable;
  REDAWeakReference writerGroupTable;
  REDAWeakReference semaphoreTable;
  REDAWeakReference filteredWriterRemoteReaderTable;
  REDAWeakReference filteredTypeWriterTable;
  REDAWeakReference remoteTopicQueryTable;
  REDAWeakReference partitionTable;  // invalid when partitions are off
  REDACursorPerWorker *writerCursor[PRES_PS_SERVICE_WRITER_CURSOR_COUNT];
  REDACursorPerWorker *readerCursor[PRES_PS_SERVICE_READER_CURSOR_COUNT];
  REDACursorPerWorker *remoteWriterCursor[PRES_PS_SERVICE_REMOTE_WRITER_CURSOR_COUNT];
  REDACursorPerWorker *remoteReaderCursor[PRES_PS_SERVICE_REMOTE_READER_CURSOR_COUNT];
  REDACursorPerWorker *writerMatchCursor[PRES_PS_SERVICE_MATCH_CURSOR_COUNT];
  REDACursorPerWorker *readerMatchCursor[PRES_PS_SERVICE_MATCH_CURSOR_COUNT];
  REDACursorPerWorker *writerMatchPendingCursor;
  REDACursorPerWorker *readerMatchPendingCursor;
  REDACursorPerWorker *writerGroupCursor[PRES_PS_SERVICE_GROUP_CURSOR_COUNT];
  REDACursorPerWorker *readerGroupCursor[PRES_PS_SERVICE_GROUP_CURSOR_COUNT];
  REDACursorPerWorker *semaphoreCursor;
  REDACursorPerWorker *filteredWriterRemoteReaderCursor[PRES_PS_SERVICE_FILTERED_WRR_CURSOR_COUNT];
  REDACursorPerWorker *filteredTypeWriterCursor;
  REDACursorPerWorker *remoteTopicQueryCursor;
  REDACursorPerWorker *_partitionCursorPerWorker;
  REDACursorPerWorker *_partitionCompareCursorPerWorker;
  REDAObjectPerWorker *semaphorePerWorker;  // a binary semaphore per worker, made on first use
};

struct PRESPsService {
  PRESService _parent;  // the method table: first
  PRESParticipant *_participant;
  REDADatabase *_database;
  REDAExclusiveArea *_tableEa;
  REDAExclusiveArea *_remoteEa;
  REDAExclusiveArea *_blockingWriteEa;
  REDAWorkerFactory *_workerFactory;
  QEXClock *_clock;
  COMMENDFacade *_facade;
  // Read without a lock by the event handlers: set by enable, cleared first by shutdown.
  std::atomic<int32_t> _enabled;

  // Copies of the property.
  REDAFastBufferPoolGrowthProperty writerAllocation;
  int32_t writerHashBuckets;
  REDAFastBufferPoolGrowthProperty readerAllocation;
  int32_t readerHashBuckets;
  REDAFastBufferPoolGrowthProperty remoteWriterAllocation;
  int32_t remoteWriterHashBuckets;
  REDAFastBufferPoolGrowthProperty remoteReaderAllocation;
  int32_t remoteReaderHashBuckets;
  REDAFastBufferPoolGrowthProperty readerMatchAllocation;
  int32_t readerMatchHashBuckets;
  REDAFastBufferPoolGrowthProperty writerMatchAllocation;
  int32_t writerMatchHashBuckets;
  REDAFastBufferPoolGrowthProperty writerGroupAllocation;
  int32_t writerGroupHashBuckets;
  REDAFastBufferPoolGrowthProperty readerGroupAllocation;
  int32_t readerGroupHashBuckets;
  REDAFastBufferPoolGrowthProperty remoteTopicQueryAllocation;
  int32_t remoteTopicQueryHashBuckets;
  REDAFastBufferPoolGrowthProperty readConditionAllocation;
  REDAFastBufferPoolGrowthProperty queryConditionAllocation;
  int32_t maxGatherDestinations;
  int32_t contentFilterPropertyMaxLength;
  int32_t writerPropertyListMaxLength;
  int32_t writerPropertyStringMaxLength;
  int32_t readerPropertyListMaxLength;
  int32_t readerPropertyStringMaxLength;
  int32_t channelSeqMaxLength;
  int32_t channelFilterExpressionMaxLength;

  PRESPsServicePools pools;

  // Counted (application) entities.
  int32_t _userWriterCount;
  int32_t _userReaderCount;
  int32_t _userWriterGroupCount;
  int32_t _userReaderGroupCount;
  int32_t _userRemoteWriterCount;
  int32_t _userRemoteReaderCount;
  // Counted match records and reader-writer pairs of ordinary user endpoints.
  int32_t _userWrrCount;
  int32_t _userRrwCount;

  PRESPsServiceUserObjectSetting userObjects[PRES_PS_SERVICE_USER_OBJECT_COUNT];

  // The protocol services, null until enabled.
  COMMENDBeWriterService *_beWriterService;
  COMMENDBeReaderService *_beReaderService;
  COMMENDSrWriterService *_srWriterService;
  COMMENDSrReaderService *_srReaderService;
  COMMENDAnonWriterService *_anonWriterService;
  COMMENDAnonReaderService *_anonReaderService;

  PRESPsServiceTables tables;

  // Object ids.
  int32_t initialAutoObjectId;
  int32_t nextObjectId[PRES_PS_SERVICE_OBJECT_ID_COUNTER_COUNT];
  int32_t objectIdWrapped[PRES_PS_SERVICE_OBJECT_ID_COUNTER_COUNT];

  // Liveliness: the shortest lease durations and assertion periods, the detection bound and the
  // liveliness event counters.
  QEXNtpTime minLivelinessTimes[6];
  QEXNtpTime maxLivelinessLossDetectionPeriod;
  QEXNtpTime readerLivelinessCheckPeriod;
  int32_t livelinessEventCounts[3];

  // Listeners and forwarders.
  void *_localEndpointConfigListener;
  void *_remoteEndpointConfigListener;
  void *_serviceListener;
  PRESStatusKind _serviceListenerMask;
  const PRESPsServiceBuiltinChannelForwarder *_builtinChannelForwarder;
  MIGGeneratorEncoder _encodeForwarder;
  MIGInterpreterDecoder _decodeForwarder;
  // The generator's and interpreter's forwarders before the service installed its own; shutdown
  // puts them back.
  MIGGeneratorEncoder *_previousEncodeForwarder;
  MIGInterpreterDecoder *_previousDecodeForwarder;
  PRESPsServiceProtocolListeners protocolListeners;
  PRESPsServiceEventListeners eventListeners;

  // Partitions.
  int32_t partitionMaximumCumulativeLength;
  int32_t defaultPartitionMatchesAll;
  int32_t patternsExcludeDefaultPartition;

  PRESPsServiceFunctionInterfaceHooks hooks;
  PRESPsServiceStatusListener *_statusListener;
  PRESPsWriterHistoryPluginList *_writerHistoryPluginList;
  int32_t endpointGroupMaxCount;
  int32_t endpointGroupMaxCumulativeLength;
  int64_t spinPerMicrosecond;

  // Matching and stores.
  QEXClock *_receptionClock;
  QEXClock *_eventClock;
  int32_t perSampleBufferCallbacks;
  REDAFastBufferPoolGrowthProperty readerQueueSampleAllocation;    // 32, -1, -1
  REDAFastBufferPoolGrowthProperty readerQueueInstanceAllocation;  // 32, -1, -1
};
static_assert(offsetof(PRESPsService, _parent) == 0, "the method table leads the service record");
