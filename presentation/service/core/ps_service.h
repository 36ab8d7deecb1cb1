// The publish/subscribe service of a participant: its record, the description and property it is
// created from, and the status listener. The record begins with the service method table, so a
// pointer to the service is a pointer to its table. Its tables, pools, cursors and listener
// records are made at creation; the operations that fill and use them come with the service core,
// the endpoint lifecycle and matching.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "containers/buffer_pool.h"
#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/core/writer_history_plugin_list.h"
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
struct PRESPsService;
struct PRESSampleInfoHooks;
struct QEXNetioConfigurator;
struct QEXOsapiSemaphore;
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
  PRESPsServiceTopicQueryListenerEnabler topicQueryListenerEnabler;
  const PRESPsServiceEntityFinalizeListener *entityFinalizeListener;  // may be null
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
  const PRESPsServiceListener *serviceListener;  // may be null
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

// A timed event's listener: the handler, then the service it works for.
struct PRESPsServiceEventListener {
  QEXEventGeneratorListener base;  // first: the generator hands the handler its address
  PRESPsService *service;
};

// The service of an event's listener.
inline PRESPsService *PRESPsServiceEventListener_getService(QEXEventGeneratorListener *listener) {
  return reinterpret_cast<PRESPsServiceEventListener *>(listener)->service;
}

// The service's timed events, one listener record each, in record order.
struct PRESPsServiceEventListeners {
  PRESPsServiceEventListener writerDeadline;
  PRESPsServiceEventListener readerDeadline;
  PRESPsServiceEventListener writerLiveliness;
  PRESPsServiceEventListener readerLiveliness;
  PRESPsServiceEventListener writerResend;
  PRESPsServiceEventListener writerCallReliableQueueStatus;
  PRESPsServiceEventListener readerAppAckSend;
  PRESPsServiceEventListener writerServiceRequestAccepted;
  PRESPsServiceEventListener linkToRemoteEndpoint;
  PRESPsServiceEventListener linkToLocalEndpoint;
  PRESPsServiceEventListener modifyRemoteEndpoint;
  PRESPsServiceEventListener processEndpointCryptoTokens;
  PRESPsServiceEventListener removeRemoteEndpoint;
  PRESPsServiceEventListener modifyLocalEndpoint;
  PRESPsServiceEventListener removeMatchingRemoteEndpoints;
  PRESPsServiceEventListener notifyPsReaders;
  PRESPsServiceEventListener findMinAssertPeriodOrLeaseDuration;
  PRESPsServiceEventListener notifyPsParticipantListener;
  PRESPsServiceEventListener notifyPsReaderGroupListener;
  PRESPsServiceEventListener notifyPsWriterGroupListener;
  PRESPsServiceEventListener notifyPsReaderEndPointListener;
  PRESPsServiceEventListener notifyPsWriterEndPointListener;
  PRESPsServiceEventListener writerAutoAckDelayUpdate;
  PRESPsServiceEventListener sampleRemoved;
  PRESPsServiceEventListener instanceReplaced;
  PRESPsServiceEventListener readerRetryCommit;
  PRESPsServiceEventListener virtualWriterAvailabilityTimeout;
  PRESPsServiceEventListener dataAvailabilityTimeout;
  PRESPsServiceEventListener secondVirtualWriterAvailabilityTimeout;
  PRESPsServiceEventListener unblockWriter;
  // Sends a new match's local endpoint tokens once the matching code has let go of its tables.
  PRESPsServiceEventListener sendEndpointCryptoTokens;
};
static_assert(sizeof(PRESPsServiceEventListeners) == 31 * sizeof(PRESPsServiceEventListener),
              "the service has thirty-one event listener records");

// A thread waiting until a publisher's writers are acknowledged: one buffer of
// "WriterGroup WaitFor BufferPool".
struct PRESPsWriterGroupWaitNode {
  REDAInlineListNode node;
  int32_t pendingWriterCount;
  QEXOsapiSemaphore *semaphore;  // the waiting thread's
};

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
constexpr int PRES_PS_SERVICE_READER_CURSOR_COUNT = 10;
constexpr int PRES_PS_SERVICE_REMOTE_WRITER_CURSOR_COUNT = 2;
// The remote reader table's slot of the write road, its own: a write may run inside a pass that
// holds the others (a writer's listener, called as a pass over the matches reports a reader gained
// or lost, may write).
constexpr int PRES_PS_SERVICE_REMOTE_READER_CURSOR_WRITE = 2;
constexpr int PRES_PS_SERVICE_REMOTE_READER_CURSOR_COUNT = PRES_PS_SERVICE_REMOTE_READER_CURSOR_WRITE + 1;
constexpr int PRES_PS_SERVICE_MATCH_CURSOR_COUNT = 2;
constexpr int PRES_PS_SERVICE_GROUP_CURSOR_COUNT = 6;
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

// The service listener and its status mask, replaced while the event thread reads them. A reader
// takes both from one change: the sequence is odd while a change is under way, and a read that saw
// the sequence move is made again.
struct PRESPsServiceListenerSlot {
  std::atomic<uint32_t> sequence;
  std::atomic<const PRESPsServiceListener *> listener;
  std::atomic<PRESStatusKind> mask;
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
  // 1 once a creator chose an id of the kind itself: its counter then skips ids in use.
  int32_t objectIdChosen[PRES_PS_SERVICE_OBJECT_ID_COUNTER_COUNT];

  // Liveliness: the smallest assertion periods and leases of the local endpoints, the detection
  // bound, and the epochs that retire pending liveliness events (read by the event thread).
  QEXNtpTime automaticMinAssertPeriod;         // writers with automatic liveliness
  QEXNtpTime automaticFlaggedMinAssertPeriod;  // the same for writers whose entity flags have 0x20
  QEXNtpTime manualByParticipantMinLeaseDuration;
  QEXNtpTime readerMinLeaseDuration;
  QEXNtpTime maxLivelinessLossDetectionPeriod;
  QEXNtpTime readerLivelinessCheckPeriod;  // min(readerMinLeaseDuration, maxLivelinessLossDetectionPeriod)
  std::atomic<uint32_t> manualByParticipantLivelinessEpoch;
  std::atomic<uint32_t> manualByTopicLivelinessEpoch;
  std::atomic<uint32_t> readerLivelinessEpoch;

  // Listeners and forwarders. The configuration listeners and the service listener are read
  // without the service's area by the threads that notify them.
  std::atomic<PRESPsServiceLocalEndpointConfigListener *> _localEndpointConfigListener;
  std::atomic<PRESPsServiceRemoteEndpointConfigListener *> _remoteEndpointConfigListener;
  PRESPsServiceListenerSlot _serviceListener;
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
  std::atomic<PRESPsServiceStatusListener *> _statusListener;  // changed under the service's area
  PRESPsWriterHistoryPluginList _writerHistoryPluginList;
  int32_t endpointGroupMaxCount;
  int32_t endpointGroupMaxCumulativeLength;
  std::atomic<uint64_t> spinPerMicrosecond;  // 0 until set

  // Matching and stores.
  QEXClock *_receptionClock;
  QEXClock *_eventClock;
  // The hooks every store's sample-info pool calls on the infos it makes and finalizes; null: none.
  const PRESSampleInfoHooks *perSampleBufferCallbacks;
  REDAFastBufferPoolGrowthProperty readerQueueSampleAllocation;    // 32, -1, -1
  REDAFastBufferPoolGrowthProperty readerQueueInstanceAllocation;  // 32, -1, -1
};
static_assert(offsetof(PRESPsService, _parent) == 0, "the method table leads the service record");
static_assert(std::is_standard_layout_v<PRESPsService>, "a pointer to the method table is a pointer to the service");

// The service behind its method table.
inline PRESPsService *PRESPsService_fromService(PRESService *service) {
  return reinterpret_cast<PRESPsService *>(service);
}
inline PRESService *PRESPsService_asService(PRESPsService *service) {
  return service == nullptr ? nullptr : &service->_parent;
}
