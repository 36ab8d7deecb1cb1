// The writer-history driver: the adapter between a presentation writer and its writer-history
// plug-in. It owns the history, turns the writer's settings into the history property, hands the
// plug-in the listener through which the plug-in has samples and keys serialized, prepares every
// sample (serialization, encoding, inline QoS, signature), adds samples, instances, disposes and
// unregisters, answers the acknowledgement and counting questions of the write road, serves the
// unblock requests of blocked writers, filters on the writer's side, batches samples, and keeps the
// crypto tokens of durable histories.
//
// The driver has no lock: every call runs under the writer's exclusive area (creation, enabling
// and deletion under the areas the service holds for them), and the plug-in calls the history
// listener on the caller's thread.
//
// The PRESWriterHistoryDriver_ functions by file (all in presentation/driver/): the property, the
// history property and the result mapping in writer_history_driver_property.cpp; creation,
// deletion, enabling, the listener and the default allocator in writer_history_driver_new.cpp;
// sample preparation and the security steps in writer_history_driver_sample.cpp; adds in
// writer_history_driver_add.cpp; instances and keys in writer_history_driver_instance.cpp;
// writer-side filtering in writer_history_driver_filter.cpp; acknowledgement, reclaim and unblock
// requests in writer_history_driver_ack.cpp; timing, durable subscriptions, sessions and statistics
// in writer_history_driver_settings.cpp; batches in writer_history_driver_batch.cpp; the crypto
// tokens of durable histories in writer_history_driver_crypto.cpp.
#pragma once

#include <cstdint>

#include "cdr/stream.h"
#include "cdr/type_plugin.h"
#include "containers/buffer.h"
#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/skiplist.h"
#include "history/writer_history.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "platform/sample_hash.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/values/property.h"
#include "presentation/values/sample_signature.h"
#include "presentation/values/value_types.h"
#include "rtps/filter_status.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"
#include "rtps/writer_info.h"

struct MIGRtpsAppAckPerVirtualWriter;
struct PRESContentFilterPolicy;
struct PRESParticipant;
struct PRESPsWriterWriteParams;
struct PRESSecurityChannelSample;
struct REDAWorker;
struct WriterHistoryDurableSubscription;

// Submodule bit of the writer-history driver in the presentation module's mask pair.
constexpr uint32_t PRESLog_SUBMODULE_WRITER_HISTORY_DRIVER = 0x200;

// ---------------------------------------------------------------------------------------------
// Fail reasons
// ---------------------------------------------------------------------------------------------
enum : int32_t {
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OK = 0,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR = 1,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_RESOURCE_CONTENTION = 2,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_HISTORY_FULL = 3,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OUT_OF_RESOURCES = 4,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_NOT_FOUND = 5,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_KEY_HASH = 6,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER = 7,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_LIFESPAN_EXPIRED = 8,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_FLUSH_BATCH = 9,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_BATCH_FULL = 10,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_DESERIALIZE_KEY = 11,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_NOT_REGISTERED = 12,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_HISTORY_FULL = 13,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL = 15,
  PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEQUENCE_NUMBER_ORDER = 16,
};

// Refilter kind: filters evaluated when a reader asks for a sample.
constexpr int32_t PRES_ON_DEMAND_REFILTER_QOS = 2;
// Filter index of no reader.
constexpr int32_t PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX = 0x7FFFFFFF;
// Session ids with a meaning of their own: the whole history, the largest over all sessions and
// the sum over all sessions (the last two for the counting operations only).
constexpr int32_t PRES_WRITER_HISTORY_DRIVER_VIRTUAL_SESSION_ID = -1;
constexpr int32_t PRES_WRITER_HISTORY_DRIVER_MAX_ACROSS_SESSIONS_ID = -2;
constexpr int32_t PRES_WRITER_HISTORY_DRIVER_SUM_ACROSS_SESSIONS_ID = -3;
// Language kind of samples the writer can only filter in serialized form, besides non-DDS types.
constexpr uint32_t PRES_TYPEPLUGIN_SERIALIZED_ONLY_LANGUAGE = 0x4A415641;
// The deadline and lifespan a writer may have, unless infinite.
constexpr int32_t PRES_WRITER_HISTORY_DRIVER_MAX_DURATION_SEC = 100000000;
// The property that names the key material text of durable crypto tokens.
extern const char *const PRES_WRITER_HISTORY_DRIVER_KEY_MATERIAL_PROPERTY;  // "dds.data_writer.history.key_material_key"

// ---------------------------------------------------------------------------------------------
// The writer's channels: the compiled multi-channel set (filled by the QoS layer). A channel whose
// filter result may not be cached makes its session non-cacheable.
// ---------------------------------------------------------------------------------------------
struct PRESFilterSampleInfo;
typedef int (*PRESWriterHistoryDriverChannel_EvaluateFunction)(void *filterData, void *compiledFilter,
                                                              const void *sample,
                                                              const PRESFilterSampleInfo *sampleInfo);
typedef int (*PRESWriterHistoryDriverChannel_EvaluateOnSerializedFunction)(void *filterData, void *compiledFilter,
                                                                          QEXCdrStream *stream,
                                                                          const PRESFilterSampleInfo *sampleInfo);

struct PRESWriterHistoryDriverChannel {
  void *compiledFilter;
  int32_t passAll;          // the channel takes every sample
  int32_t cacheable;        // 0: the channel's result may not be cached for the instance
  int32_t needsSampleData;  // the filter reads more than the meta data
};

struct PRESWriterHistoryDriverChannelList {
  int32_t count;
  PRESWriterHistoryDriverChannel *channels;
  void *filterData;
  PRESWriterHistoryDriverChannel_EvaluateFunction evaluate;
  PRESWriterHistoryDriverChannel_EvaluateOnSerializedFunction evaluateOnSerialized;
  int32_t evaluateOnSerializedData;  // the set asks for evaluation on the serialized sample
};

// ---------------------------------------------------------------------------------------------
// The driver property: the writer's settings, filled by the service when the writer is enabled,
// copied into the driver at creation. The fields named after history-property fields are handed
// to the history unchanged.
// ---------------------------------------------------------------------------------------------
struct PRESWriterHistoryDriverReliabilityQos {
  int32_t kind;  // PRES_BEST_EFFORT_RELIABILITY_QOS or PRES_RELIABLE_RELIABILITY_QOS
  QEXNtpTime maxBlockingTime;
  int32_t acknowledgmentKind;  // PRES_PROTOCOL_ACKNOWLEDGMENT_MODE or an application mode
};

struct PRESWriterHistoryDriverProperty {
  ZOVA_WriterHistory_AllocationSettings sampleAllocation;  // 32, -1, -1
  int32_t maxSamplesPerInstance;                           // -1
  int32_t instanceHashBuckets;                             // 1
  ZOVA_WriterHistory_AllocationSettings instanceAllocation;     // 8, -1, -1
  ZOVA_WriterHistory_AllocationSettings secondEntryAllocation;  // 8, -1, -1
  ZOVA_WriterHistory_AllocationSettings unblockRequestAllocation;  // 1, 4, -1
  int32_t disposeSetting;  // 1: a dispose also unregisters
  int32_t asynchronousPublishing;
  PRESWriterHistoryDriverReliabilityQos reliabilityQos;
  struct {
    QEXNtpTime deadlinePeriod;  // infinite
  } deadlineQos;
  int32_t historyKind;  // 0 keep last, 1 keep all
  int32_t writerWord;   // 1, not read
  int32_t historyDepth;  // 1
  int32_t durabilityKind;  // 0 volatile
  int32_t durabilityWord;
  int32_t destinationOrderKind;   // 1 by source timestamp
  int32_t destinationOrderScope;  // 1 topic
  QEXNtpTime sourceTimestampTolerance;  // 100 ms
  int32_t rtpsServiceKind;
  struct {
    QEXNtpTime duration;  // infinite
  } lifespanQos;
  void *typePluginQos;  // the last argument of every serialization, key and filter call
  int32_t zeroPadding;  // 0: every stream zero-fills its alignment padding
  int32_t replaceUnackedSamples;  // 1
  int32_t serializedSampleSize;   // -1: the type plug-in's maximum
  int32_t reservedWord;           // -1
  int32_t disableInlineKeyHash;
  int32_t disableInlineKeyHashInDispose;
  int32_t disableSerializeKeyInDispose;
  int32_t writeSetting;  // 1: a write whose handle names no instance registers it
  int32_t numberOfSessions;         // 1
  int32_t enableHistoricalSession;  // 0
  const PRESWriterHistoryDriverChannelList *channelList;  // null for a single-channel writer
  int32_t poolBufferMaxSize;                           // -1 unlimited
  int32_t poolBufferThresholds[PRES_TYPEPLUGIN_ENCAPSULATION_MAX];  // -1 each
  int32_t batchEnabled;
  int32_t batchWord;
  int32_t enforceMaxDataBytes;
  int32_t batchMaxDataBytes;      // -1
  int32_t batchMaxMetaDataBytes;  // -1
  int32_t batchMaxSamples;        // -1
  int32_t initialBatches;         // 1
  int32_t maxBatches;             // -1
  QEXNtpTime batchSourceTimestampResolution;  // infinite
  QEXNtpTime minKeepDuration;                 // 1 ms
  QEXNtpTime maxKeepDuration;                 // 1 s
  int32_t dynamicKeepDuration;
  QEXNtpTime keepDurationTuning;  // 100 us
  int32_t cookieMaxSize;          // 128
  int32_t sendWindowSize;         // -1 unlimited
  int32_t instanceReplacementKind;
  int32_t replaceEmptyInstances;
  int32_t virtualWriterInfoEnabled;
  REDASequenceNumber firstVirtualSn;  // {-1, 0xFFFFFFFF}: automatic
  int32_t appAckRemoteReaderCount;  // -1
  int32_t remoteReaderCountMax;     // -1
  ZOVA_WriterHistory_AllocationSettings virtualWriterAllocation;  // 1, -1, -1
  int32_t accessScope;     // PRES_TOPIC_PRESENTATION_QOS
  int32_t coherentAccess;  // 0
  int32_t orderedAccess;   // 1
  int32_t allowOutOfOrderWrite;
  QEXNtpTime autopurgeUnregisteredInstancesDelay;  // infinite
  QEXNtpTime autopurgeDisposedInstancesDelay;      // infinite
  int32_t maxRemoteReaderFilters;  // 32; -1 unlimited
  int32_t filterWord;              // 1: the samples keep their filter status
  int32_t keyOnlyReaderPoolEnabled;
  REDAFastBufferPoolProperty keyOnlyReaderPoolGrowth;  // 2, -1, -1, 0, 0, 0
  int32_t supportsRequiredSubscriptions;
  int32_t keepReaderAppAckState;  // 1
  int32_t reportApplicationAcknowledgements;  // 1
  struct {
    int32_t enabled;
    int32_t frequencyMin;           // 10
    int32_t frequencyMax;           // 10000
    int32_t largestBatchSize;       // 32725
    int32_t samplesPerReevaluation;  // 100
  } turboMode;
  int32_t use42eAlignment;
  int32_t filterOnSerializedOnly;
  char *keyMaterialKey;  // the text that encodes durable crypto tokens; null when not set
  int32_t forceMD5KeyHash;
  int32_t endianness;  // -1 keeps the requested byte order
  int32_t computeSampleSignature;
  uint32_t signatureKey;  // the participant's session nonce when signatures are computed
  int32_t refilterKind;   // PRES_ON_DEMAND_REFILTER_QOS evaluates on data requests
  char *topicName;
  char *typeName;
};

// The default property (the values in the comments above).
void PRESWriterHistoryDriverProperty_getDefault(PRESWriterHistoryDriverProperty *property);
// Copies from into to with duplicated topic, type and key material texts ("unknown" for a missing
// name); 0 on a precondition or an allocation failure (to keeps nothing new).
int PRESWriterHistoryDriverProperty_copy(PRESWriterHistoryDriverProperty *to,
                                         const PRESWriterHistoryDriverProperty *from);
// Frees the duplicated texts and clears them; accepts null.
void PRESWriterHistoryDriverProperty_finalize(PRESWriterHistoryDriverProperty *property);

// ---------------------------------------------------------------------------------------------
// The writer's listener and the security record given at creation.
// ---------------------------------------------------------------------------------------------
struct PRESWriterHistoryDriverListener;
struct PRESWriterHistoryDriverListenerStorage {
  void *value[4];
};

struct PRESWriterHistoryDriverListener {
  int (*onSampleRemoved)(PRESWriterHistoryDriverListener *listener, const REDABuffer *cookie,
                         PRESWriterHistoryDriverListenerStorage *storage);
  int (*onInstanceReplaced)(PRESWriterHistoryDriverListener *listener, const MIGRtpsKeyHash *keyHash,
                            PRESWriterHistoryDriverListenerStorage *storage);
  int (*onApplicationAcknowledgement)(PRESWriterHistoryDriverListener *listener, const MIGRtpsGuid *writerGuid,
                                      const REDASequenceNumber *virtualSn, const REDABuffer *cookie,
                                      const REDABuffer *response, int32_t responseValid,
                                      const MIGRtpsGuid *readerVirtualGuid, int32_t sessionId,
                                      ZOVA_WriterHistory_Sample *sessionSample,
                                      PRESWriterHistoryDriverListenerStorage *storage, REDAWorker *worker);
};

// The participant, the writer's encoding key handle and the buffer that holds a plain serialized
// sample while the driver lends it. Security is on when the participant and the handle are set.
struct PRESWriterHistoryDriverSecurity {
  PRESParticipant *participant;
  PRESSecurityHandle encodingKeyHandle;
  REDABuffer serializedSampleBuffer;
};

// The forms of the security forwarder operations the driver calls (each returns non-zero on
// success). An output buffer comes in with its capacity as its length and leaves with the octets
// written; an operation must not write past the capacity it is given.
typedef int (*PRESSecurityForwarder_PrivateSignFunction)(PRESParticipant *participant, REDABuffer *signature,
                                                         const REDABuffer *dataToSign);
typedef int (*PRESSecurityForwarder_TransformOutgoingSerializedDataFunction)(PRESParticipant *participant,
                                                                            REDABuffer *encoded,
                                                                            const REDABuffer *plain, int flag,
                                                                            PRESSecurityHandle writerCryptoHandle);
typedef int (*PRESSecurityForwarder_TransformIncomingSerializedDataFunction)(PRESParticipant *participant,
                                                                            REDABuffer *plain,
                                                                            const REDABuffer *encoded,
                                                                            PRESSecurityHandle localCryptoHandle,
                                                                            PRESSecurityHandle cryptoHandle);
typedef int (*PRESSecurityForwarder_AssertLocalEndpointInterceptorStateFunction)(
    PRESParticipant *participant, void *tokens, PRESSecurityHandle writerCryptoHandle,
    PRESSecurityHandle writerCryptoHandle2, const MIGRtpsGuid *genericWriterGuid,
    const MIGRtpsGuid *genericWriterGuid2);
typedef int (*PRESSecurityForwarder_TransformOutgoingLocalDataWriterInterceptorStateFunction)(
    PRESParticipant *participant, REDABuffer *encoded, void *tokens, const REDABuffer *keyMaterial);
typedef int (*PRESSecurityForwarder_TransformIncomingLocalDataWriterInterceptorStateFunction)(
    PRESParticipant *participant, const REDABuffer *encoded, void *tokens, const REDABuffer *keyMaterial);
typedef int (*PRESSecurityForwarder_SetLocalDataWriterInterceptorStateFunction)(PRESParticipant *participant,
                                                                               PRESSecurityHandle writerCryptoHandle,
                                                                               void *tokens);

// ---------------------------------------------------------------------------------------------
// The driver
// ---------------------------------------------------------------------------------------------
// The driver's record of one virtual writer (its own, and each foreign one a write names).
struct PRESWriterHistoryDriverVirtualWriterInfo {
  MIGRtpsGuid virtualGuid;  // first: the skip list orders by it
  REDASequenceNumber nextVirtualSn;
};

// One unblock request: a listener whose first member is the callback, and four storage words.
struct PRESWriterHistoryDriverUnblockListener;
typedef void (*PRESWriterHistoryDriverUnblockListener_OnUnblock)(PRESWriterHistoryDriverUnblockListener *listener,
                                                                 const void *storage, REDAWorker *worker);
struct PRESWriterHistoryDriverUnblockListener {
  PRESWriterHistoryDriverUnblockListener_OnUnblock onUnblock;
};
constexpr int32_t PRES_WRITER_HISTORY_DRIVER_UNBLOCK_STORAGE_SIZE = 16;
struct PRESWriterHistoryDriverUnblockRequest {
  REDAInlineListNode node;  // first
  PRESWriterHistoryDriverUnblockListener *listener;
  unsigned char storage[PRES_WRITER_HISTORY_DRIVER_UNBLOCK_STORAGE_SIZE];
};

// A key-only filtered reader an instance passes: a node of the instance's list.
struct PRESWriterHistoryDriverKeyOnlyReaderNode {
  REDAInlineListNode node;  // first
  REDAWeakReference filteredwrrWR;
};

// The batch group sample information of one session: where the group's first sample information
// starts in that session's batch (an offset into the sample-information buffer of encapsulation
// 0) and how many octets the group's sample informations take. This is the history's 8-octet
// batch-position record.
struct PRESWriterHistoryDriverBatchPosition {
  int32_t offset;
  int32_t length;
};
static_assert(sizeof(PRESWriterHistoryDriverBatchPosition) == 8, "the history keeps 8 octets per session");

// One group of consecutive samples of the open batch: same instance, kind, sessions and options.
struct PRESWriterHistoryDriverBatchSampleGroup {
  REDAInlineListNode node;  // first: in the driver's list of closed groups
  ZOVA_WriterHistory_BatchSampleGroup group;  // what the history is given
  int32_t keyHashNeeded;
  uint8_t sampleInfoFlags;
  uint32_t statusInfo;
  uint16_t sampleFlag;
  int32_t hasOriginalWriterInfo;
  int32_t hasRelatedOriginalWriterInfo;
  int32_t hasWriteParamGuid[3];
  int32_t inlineSessionId;
  PRESWriterHistoryDriverBatchPosition inlinePosition;
  char *heapKeyBuffers[PRES_TYPEPLUGIN_ENCAPSULATION_MAX];  // keys too long for the pool, or null
};

// The open batch of one session.
struct PRESWriterHistoryDriverBatchStatus {
  REDASequenceNumber firstSn;
  REDASequenceNumber lastSn;
  QEXNtpTime startTime;
  int32_t sampleCount;
  // The rollback copy taken before each sample.
  struct {
    int32_t priority;
    REDABuffer *sampleInfo;      // per encapsulation
    REDABuffer *serializedData;  // per encapsulation
    char **streamPosition;       // per encapsulation
    char *sampleInfoStreamPosition;
    REDASequenceNumber lastSn;
  } rollback;
  QEXCdrStream *dataStream;  // per encapsulation, over the batch's serialized data
  QEXCdrStream sampleInfoStream;  // over the sample information of encapsulation 0
  int32_t *batchOffsets;          // per encapsulation: two words (the sample's driver area)
  // The virtual writer information that includes the open batch (getWriterInfo).
  MIGRtpsWriterInfo writerInfo;
  REDAInlineList virtualWriterInfoList;
  MIGRtpsVirtualWriterInfo virtualWriterInfo;
};

// Turbo mode state.
struct PRESWriterHistoryDriverTurboMode {
  int32_t enabled;
  int32_t frequencyMin;
  int32_t frequencyMax;
  int32_t largestBatchSize;
  int32_t samplesPerReevaluation;
  int32_t currentMaxDataBytes;
  int32_t samplesSinceReevaluation;
  int32_t frequencyMinCopy;
  int32_t factor;
  QEXNtpTime lastReevaluation;
  QEXNtpTime blockingTime;  // accumulated since the last re-evaluation
};

struct PRESWriterHistoryDriver {
  ZOVA_WriterHistory_Plugin *_whPlugin;
  ZOVA_WriterHistory_Handle *_whHnd;
  ZOVA_WriterHistory_Listener _historyListener;
  PRESWriterHistoryDriverListener _listener;
  PRESWriterHistoryDriverListenerStorage _listenerStorage;
  REDAFastBufferPool *unblockRequestPool;
  REDAInlineList unblockRequestList;
  PRESWriterHistoryDriverProperty _property;
  ZOVA_WriterHistory_Property _whProperty;
  MIGRtpsGuid _virtualGuid;
  void *_filterSample;  // the deserialization sample of writer-side filtering, made on first use
  QEXCdrStream *stream;
  QEXCdrStream *batchSampleInfoStream;
  QEXCdrStream *finalizeBatchSampleInfoStream;
  PRESTypePlugin *_typePlugin;
  void *_endpointData;
  int32_t _pluginKeyKind;
  QEXClock *_clock;
  QEXClock *_timestampClock;
  QEXCdrStream *_parameterStreams;  // one per session
  REDASequenceNumber *lastAcknowledgedSn;        // per session
  REDASequenceNumber *lastAsynchPubCompletedSn;  // per session
  // Batches.
  PRESWriterHistoryDriverBatchStatus *_batchStatus;  // per session
  int32_t _batchSampleCapacity;
  ZOVA_WriterHistory_Sample **_batchInProgress;  // per session
  int32_t _coherentSet;
  int32_t _batchCoherentSet;  // the coherent-set flag the open batch was started with
  int32_t _sampleInfoBufferSize;
  QEXNtpTime _firstNonReclaimableTimestamp;
  int32_t _flushBatch;
  MIGRtpsGuid _batchReaderGuid;
  int32_t _batchHasReaderGuid;
  QEXNtpTime _lastSourceTimestamp;         // writer-wide
  QEXNtpTime _lastWrittenTimestamp;        // in a sample information of the open batch
  QEXNtpTime _lastWrittenReceptionTime;
  REDAFastBufferPool **_batchSerializedKeyPool;  // per encapsulation, or null
  REDAFastBufferPool *_batchSerializedKeyArrayPool;
  REDAFastBufferPool *_batchSessionIdPool;
  REDAFastBufferPool *_batchGroupSampleInfoPool;
  REDAFastBufferPool *_batchSampleGroupPool;
  QEXNtpTime *_batchTimestamps;  // per sample slot, when the timestamp resolution is finite
  int32_t _batchTimestampCount;
  ZOVA_WriterHistory_OriginalWriterInfo *_batchOriginalWriterInfos;
  int32_t _batchOriginalWriterInfoCount;
  PRESWriterHistoryDriverBatchSampleGroup *_currentGroup;
  REDAInlineList _closedGroupList;
  int32_t _batchKeyed;
  int32_t _use42eAlignment;
  int32_t _sessionCount;
  int32_t *_sessionIds;
  int32_t *_sessionCounts;  // scratch of the counting operations
  int32_t _selectedSessionCount;
  int32_t *_selectedSessions;
  int32_t _nonCacheableSessionCount;
  int32_t *_nonCacheableSessionIds;
  REDAFastBufferPool *serializedSamplePool;
  // The default allocator's pools of serialized samples, when the type plug-in has no allocator.
  void *_defaultPools;
  int32_t _encapsulationCount;
  QEXEncapsulationInfo *_encapsulationInfo;
  ZOVA_WriterHistory_SizeAndAlignment *_sampleBufferProperty;
  ZOVA_WriterHistory_SizeAndAlignment *_keyBufferProperty;
  int32_t _hasCdrEncapsulation;
  int32_t _cdrEncapsulationIndex;
  int32_t _sendWindowSize;
  int32_t *_sendWindowSizes;  // per session
  REDAFastBufferPool *_virtualWriterInfoPool;
  REDASkiplistDescription _virtualWriterInfoSkiplistDescription;
  int32_t _virtualWriterInfoSkiplistDescriptionMade;
  REDASkiplist _virtualWriterInfoList;
  int32_t _virtualWriterInfoListMade;
  PRESWriterHistoryDriverVirtualWriterInfo *_ownVirtualWriterInfo;
  ZOVA_WriterHistory_OriginalWriterInfo *_groupInfo;
  int32_t _filteredReadersLimited;
  REDAFastBufferPool *_keyOnlyReaderPool;
  int32_t _durableSubscriptionsSet;
  PRESWriterHistoryDriverTurboMode _turboMode;
  int32_t _filterOnSerializedOnly;
  int32_t _keyBufferLimited;
  REDABuffer _preAllocatedSerializedSampleBuffer;
  REDABuffer _preAllocatedSerializedBatchSampleBuffer;
  uint32_t _signatureKey;
  PRESWriterHistoryDriverSecurity _security;
  // The plain serialized sample of a protected writer while a filter reads it.
  REDABuffer _decodeBuffer;
};

// ---------------------------------------------------------------------------------------------
// Creation, configuration and plug-in results
// ---------------------------------------------------------------------------------------------
// Durable subscriptions handed over at creation.
struct PRESWriterHistoryDriverDurableSubscriptions {
  int32_t count;
  const ZOVA_WriterHistory_DurableSubscription *subscriptions;
};

// owner is the writer's exclusive area, under which every call of the driver runs; the plug-in
// is given it with the history (a database history commits its batches inside it).
PRESWriterHistoryDriver *PRESWriterHistoryDriver_new(
    REDASequenceNumber *firstSn, REDASequenceNumber *lastSn, REDASequenceNumber *lowestUnackSn,
    const PRESWriterHistoryDriverProperty *property, const MIGRtpsGuid *guid, const MIGRtpsGuid *virtualGuid,
    ZOVA_WriterHistory_OriginalWriterInfo *groupInfo,
    const PRESWriterHistoryDriverDurableSubscriptions *durableSubscriptions,
    const PRESPropertyQosPolicy *participantProperties, const PRESPropertyQosPolicy *dwProperties,
    PRESTypePlugin *typePlugin, void *endpointData, const char *whPluginName, ZOVA_WriterHistory_Plugin *whPlugin,
    int32_t sessionCount, int32_t *sessionIds, QEXClock *clock, QEXClock *timestampClock,
    int32_t encapsulationCount, const QEXEncapsulationInfo *encapsulations,
    const PRESWriterHistoryDriverListener *listener_in, const PRESWriterHistoryDriverListenerStorage *listenerStorage,
    REDAExclusiveArea *owner, const PRESWriterHistoryDriverSecurity *security);
// Destroys the history and frees everything; accepts a partly built driver and null. Every
// unblock request still queued is served first, so that no writer stays blocked on a driver that
// is gone.
void PRESWriterHistoryDriver_delete(PRESWriterHistoryDriver *me);
int PRESWriterHistoryDriver_enable(PRESWriterHistoryDriver *me, void *ignored1, void *ignored2, REDAWorker *worker);
int32_t PRESWriterHistoryDriver_getPluginClassId(const PRESWriterHistoryDriver *me);
void PRESWriterHistoryDriver_setListener(PRESWriterHistoryDriver *me, const PRESWriterHistoryDriverListener *listener);
int PRESWriterHistoryDriver_propertyToWriterHistoryProperty(PRESWriterHistoryDriver *me,
                                                            ZOVA_WriterHistory_Property *whProperty,
                                                            const PRESWriterHistoryDriverProperty *property,
                                                            int32_t sampleInfoSize, int32_t sessionCount,
                                                            int32_t *sessionIds, const MIGRtpsGuid *virtualGuid);
int32_t PRESWriterHistoryDriver_mapPluginRetcode(const char *callerName, int32_t pluginCode,
                                                 const char *operationName);
// History-listener callbacks (0 done, 1 bad argument, 2 error).
int PRESWriterHistoryDriver_onRemoveSample(ZOVA_WriterHistory_Listener *listener, const REDABuffer *cookie);
int PRESWriterHistoryDriver_onReplaceInstance(ZOVA_WriterHistory_Listener *listener, const MIGRtpsKeyHash *keyHash);
int PRESWriterHistoryDriver_onApplicationAcknowledgement(ZOVA_WriterHistory_Listener *listener,
                                                         const MIGRtpsGuid *writerGuid,
                                                         const REDASequenceNumber *virtualSn,
                                                         const REDABuffer *cookie, const REDABuffer *response,
                                                         int32_t responseValid, const MIGRtpsGuid *readerVirtualGuid,
                                                         int32_t sessionId, ZOVA_WriterHistory_Sample *sessionSample,
                                                         REDAWorker *worker);
// The default allocator of serialized samples.
void *PRESWriterHistoryDriver_createDefaultPool(ZOVA_WriterHistory_Listener *listener, int32_t bufferSize,
                                                int32_t alignment, int32_t initialCount);
void PRESWriterHistoryDriver_deleteDefaultPool(void *pool);
int PRESWriterHistoryDriver_getDefaultPoolBuffer(void *pool, REDABuffer *buffer, uint16_t encapsulationId,
                                                 int32_t size);
void PRESWriterHistoryDriver_returnDefaultPoolBuffer(void *pool, REDABuffer *buffer, uint16_t encapsulationId);
// The size classes below the largest sample that the default allocator keeps.
constexpr int32_t PRES_WRITER_HISTORY_DRIVER_SIZE_CLASS_MAX = 16;
int32_t PRESWriterHistoryDriver_getDefaultPoolBufferClassCount(void *pool);
// The octets a buffer the default allocator gave out can hold.
int32_t PRESWriterHistoryDriver_getDefaultPoolBufferCapacity(void *pool, const char *pointer);

// ---------------------------------------------------------------------------------------------
// Sample preparation
// ---------------------------------------------------------------------------------------------
// initialize_sample: serializationOption points to the byte order asked for (-1 default, 0 big,
// 1 little endian) and statusExtension to the write's 32-bit flags (their low 16 bits are the
// sample flag); either may be null.
int PRESWriterHistoryDriver_initializeSample(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Sample *sample,
                                             ZOVA_WriterHistory_Instance *instance, int initialize,
                                             void *serializationOption,
                                             const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
                                             const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo,
                                             void *statusExtension, const ZOVA_WriterHistory_WriteParams *writeParams,
                                             const void *userData);
int PRESWriterHistoryDriver_serializeSample(PRESWriterHistoryDriver *me, void *ignored, REDABuffer *buffer,
                                            ZOVA_WriterHistory_Sample *sample, uint16_t encapsulationId,
                                            REDAWorker *worker);
int PRESWriterHistoryDriver_returnSerializationBuffer(PRESWriterHistoryDriver *me, void *ignored, REDABuffer *buffer,
                                                      uint16_t encapsulationId, REDAWorker *worker);
char *PRESWriterHistoryDriver_getSampleBufferWithSize(PRESWriterHistoryDriver *me, int32_t size, int forBatch);
void PRESWriterHistoryDriver_returnSampleBuffer(PRESWriterHistoryDriver *me, char *buffer);
void PRESWriterHistoryDriver_returnKeyBuffer(PRESWriterHistoryDriver *me, char *keyBuffer, int32_t encapsulationIndex);
void PRESWriterHistoryDriver_getSampleHash(PRESWriterHistoryDriver *me, PRESSampleHash *hash,
                                          const REDABuffer *serializedData);
int PRESWriterHistoryDriver_getSampleSerializedSize(ZOVA_WriterHistory_Listener *listener, int32_t *size,
                                                    const void *userData);
int PRESWriterHistoryDriver_generateSampleSignature(PRESWriterHistoryDriver *me, PRESSampleSignature *signature,
                                                    uint32_t statusInfo, const PRESSampleHash *sampleHash);
// 0 done, 1 bad argument, 2 error, 3 the output buffer is too small.
int PRESWriterHistoryDriverSecurity_encode(PRESWriterHistoryDriverSecurity *security, REDABuffer *encodedSampleBuffer,
                                           const REDABuffer *serializedSampleBuffer,
                                           PRESSecurityHandle encodingKeyHandle);
int PRESWriterHistoryDriverSecurity_sign(PRESWriterHistoryDriverSecurity *security, PRESSampleSignature *signature,
                                         const REDABuffer *dataToSign);

// ---------------------------------------------------------------------------------------------
// Adding samples
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_addWrite(PRESWriterHistoryDriver *me, int32_t *failReason, PRESOriginalWriterInfo *identityOut,
                                     REDASequenceNumber *firstSns, REDASequenceNumber *firstVirtualSns,
                                     ZOVA_WriterHistory_Sample **samples, int32_t *sampleCount_out,
                                     int32_t *sessionId_out, int32_t endianness, const MIGRtpsGuid *readerGuid,
                                     const PRESOriginalWriterInfo *origWriterInfo,
                                     const PRESOriginalWriterInfo *relatedOrigWriterInfo, const void *data,
                                     const PRESTypePluginInstanceHandle *handle, const QEXNtpTime *timestamp,
                                     const QEXNtpTime *now, const COMMENDFilterStatusEx *filterStatus,
                                     const REDABuffer *cookie, int skipWindowCheck, int32_t priority, int32_t flags,
                                     const PRESPsWriterWriteParams *writeParams, REDAWorker *worker);
int PRESWriterHistoryDriver_addHistorical(PRESWriterHistoryDriver *me, int32_t *failReason,
                                          ZOVA_WriterHistory_Sample **sample_out, REDASequenceNumber *firstSns,
                                          REDASequenceNumber *firstVirtualSns, int32_t *sessionId_out,
                                          ZOVA_WriterHistory_Sample *existingSample, const QEXNtpTime *identityField,
                                          int32_t endianness, const PRESOctetGuid *topicQueryGuid,
                                          const MIGRtpsGuid *readerGuid, int isLastSample, const QEXNtpTime *now,
                                          int skipWindowCheck, REDAWorker *worker);
int PRESWriterHistoryDriver_checkSendWindow(PRESWriterHistoryDriver *me, int32_t *failReason);
PRESWriterHistoryDriverVirtualWriterInfo *PRESWriterHistoryDriver_resolveAndCheckOriginalWriterInfo(
    PRESWriterHistoryDriver *me, int32_t *failReason, PRESOriginalWriterInfo *origWriterInfo, int allowOutOfOrderSn);
void PRESWriterHistoryDriver_finish(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Sample *sample,
                                    const QEXNtpTime *now, REDAWorker *worker);
int PRESWriterHistoryDriver_assertDecodedStream(PRESWriterHistoryDriver *me, QEXCdrStream **stream_out,
                                                QEXCdrStream *tmpStream, QEXCdrStream *serializedStream);
void PRESWriterHistoryDriver_releaseDecodeBuffer(PRESWriterHistoryDriver *me);

// ---------------------------------------------------------------------------------------------
// Writer-side filtering
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_evaluateFilter(PRESWriterHistoryDriver *me, int *result, ZOVA_WriterHistory_Sample *sample,
                                           const PRESContentFilterPolicy *policy);
void PRESWriterHistoryDriver_initializeFilterSampleInfoFromSample(PRESWriterHistoryDriver *me,
                                                                  const ZOVA_WriterHistory_Sample *sample,
                                                                  PRESFilterSampleInfo *metaData);
int PRESWriterHistoryDriver_requestData(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Sample **sample_out,
                                        int *dataValid, REDASequenceNumber *firstRelevantSn,
                                        REDASequenceNumber *nextRelevantSn, REDASequenceNumber *firstRelevantVirtualSn,
                                        REDASequenceNumber *nextRelevantVirtualSn, const REDASequenceNumber *requestSn,
                                        const MIGRtpsGuid *requestContext, int32_t filterIndex,
                                        COMMENDFilterStatusEx *filterStatus_in, const PRESContentFilterPolicy *policy,
                                        int32_t sessionId, const QEXNtpTime *now, REDAWorker *worker);
void PRESWriterHistoryDriver_refilter(PRESWriterHistoryDriver *me, int32_t filterIndex,
                                      const PRESContentFilterPolicy *policy, int32_t sessionCount,
                                      const int32_t *sessionIds);
int PRESWriterHistoryDriver_isFilterOnSerializedData(const PRESWriterHistoryDriver *me);
void PRESWriterHistoryDriver_saveSampleFilterStatus(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Sample *sample,
                                                    const COMMENDFilterStatusEx *filterStatus);
int PRESWriterHistoryDriver_getUse42eAlignment(const PRESWriterHistoryDriver *me);
int PRESWriterHistoryDriver_addFilteredReaderToInstance(PRESWriterHistoryDriver *me,
                                                        ZOVA_WriterHistory_Instance *instance,
                                                        const REDAWeakReference *filteredwrrWR);
void PRESWriterHistoryDriver_removeFilteredReaderFromInstance(PRESWriterHistoryDriver *me,
                                                              ZOVA_WriterHistory_Instance *instance,
                                                              PRESWriterHistoryDriverKeyOnlyReaderNode *node);
void PRESWriterHistoryDriver_resetFilteredReaderList(PRESWriterHistoryDriver *me,
                                                     ZOVA_WriterHistory_Instance *instance);

// Filter status bits of index i (0 .. 31 inline, above in the extension). An index beyond a
// status's extension reads as unevaluated and is never written: a stored sample keeps the
// extension it had when it was written, while the writer's index space may have grown since.
int PRESFilterStatus_isIndexEvaluated(const COMMENDFilterStatusEx *status, int32_t index);
int PRESFilterStatus_isIndexFiltered(const COMMENDFilterStatusEx *status, int32_t index);
void PRESFilterStatus_setIndexFiltered(COMMENDFilterStatusEx *status, int32_t index, int filtered);
// evaluated 1 clears the unevaluated bit (raising the highest entry in use to the index's entry);
// evaluated 0 sets it (recomputing the highest entry in use when it was the index's entry).
void PRESFilterStatus_setIndexEvaluated(COMMENDFilterStatusEx *status, int32_t index, int evaluated);
// Copies the bits the destination has room for; the destination's entries beyond the source's are
// marked unevaluated. The lists are not copied.
void PRESFilterStatus_copyFitting(COMMENDFilterStatusEx *destination, const COMMENDFilterStatusEx *source);

// The cookies a filter type's writer evaluation returns: one per passing reader, each an octet
// sequence that starts with the weak reference of the reader's "pres writer matching remote reader"
// record, followed by the reader's GUID (four host-order words) when the filter knows it.
struct PRESContentFilterCookie {
  uint32_t _maximum;
  uint32_t _length;
  uint8_t *_buffer;
};
struct PRESContentFilterCookieData {
  REDAWeakReference matchWR;
  MIGRtpsGuid readerGuid;
};
struct PRESContentFilterCookieSeq {
  uint32_t _maximum;
  uint32_t _length;
  PRESContentFilterCookie *_buffer;
};

// ---------------------------------------------------------------------------------------------
// Instances and keys
// ---------------------------------------------------------------------------------------------
// The nil instance handle: 16 zero octets, length 16, not valid.
void PRESTypePluginInstanceHandle_setNil(PRESTypePluginInstanceHandle *handle);
// Equal validity, a length of 16 and equal octets. A handle whose length is not 16 is never equal
// to another one (it is not a valid handle).
int PRESTypePluginInstanceHandle_equals(const PRESTypePluginInstanceHandle *left,
                                        const PRESTypePluginInstanceHandle *right);
int PRESTypePluginInstanceHandle_isNil(const PRESTypePluginInstanceHandle *handle);
// Whether a handle that is not nil names the instance of key_holder's key: 1 when the key hash
// of key_holder equals the handle's octets, 0 when it names another instance, -1 (logged) when
// the key hash cannot be computed.
int PRESWriterHistoryDriver_handleNamesKey(PRESWriterHistoryDriver *me, const PRESTypePluginInstanceHandle *handle,
                                           const void *key_holder);

int PRESWriterHistoryDriver_registerInstance(PRESWriterHistoryDriver *me, int32_t *failReason,
                                             PRESTypePluginInstanceHandle *handle_out, const void *instance,
                                             const PRESTypePluginInstanceHandle *instanceHandle,
                                             const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now,
                                             REDAWorker *worker);
int PRESWriterHistoryDriver_registerInstanceX(PRESWriterHistoryDriver *me, int32_t *failReason,
                                              PRESTypePluginInstanceHandle *handle_out, const MIGRtpsGuid *key,
                                              const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now,
                                              REDAWorker *worker);
void PRESWriterHistoryDriver_lookupInstance(PRESWriterHistoryDriver *me, const void *key_holder,
                                            PRESTypePluginInstanceHandle *handle);
void PRESWriterHistoryDriver_lookupInstanceX(PRESWriterHistoryDriver *me, const MIGRtpsGuid *key,
                                             PRESTypePluginInstanceHandle *handle);
int PRESWriterHistoryDriver_getInstance(PRESWriterHistoryDriver *me, const void *key_holder,
                                        const PRESTypePluginInstanceHandle *myHandle,
                                        ZOVA_WriterHistory_Instance **instance_out, int noLoan);
void PRESWriterHistoryDriver_getInstanceHandle(PRESWriterHistoryDriver *me, PRESTypePluginInstanceHandle *handle,
                                               const ZOVA_WriterHistory_Instance *instance);
int PRESWriterHistoryDriver_getKey(PRESWriterHistoryDriver *me, int32_t *failReason, void *keyHolder,
                                   const PRESTypePluginInstanceHandle *handle, REDAWorker *worker);
int PRESWriterHistoryDriver_getKeyX(PRESWriterHistoryDriver *me, int32_t *failReason, MIGRtpsGuid *key_out,
                                    const PRESTypePluginInstanceHandle *handle, REDAWorker *worker);
int PRESWriterHistoryDriver_freeInstance(PRESWriterHistoryDriver *me, int32_t *failReason, const void *instance,
                                         const PRESTypePluginInstanceHandle *handle, REDAWorker *worker);
int PRESWriterHistoryDriver_addDispose(PRESWriterHistoryDriver *me, int32_t *failReason,
                                       PRESOriginalWriterInfo *identityOut, REDASequenceNumber *firstSns,
                                       REDASequenceNumber *firstVirtualSns, ZOVA_WriterHistory_Sample **samples,
                                       int32_t *sampleCount_out, int32_t *sessionId_out, const MIGRtpsGuid *readerGuid,
                                       const PRESOriginalWriterInfo *origWriterInfo,
                                       const PRESOriginalWriterInfo *relatedOrigWriterInfo, const void *data,
                                       const PRESTypePluginInstanceHandle *handle, const QEXNtpTime *sourceTimestamp,
                                       const QEXNtpTime *now, int skipWindowCheck, int32_t priority, int32_t flags,
                                       const PRESPsWriterWriteParams *writeParams, REDAWorker *worker);
int PRESWriterHistoryDriver_unregisterInstance(
    PRESWriterHistoryDriver *me, int32_t *failReason, PRESOriginalWriterInfo *identityOut, REDASequenceNumber *firstSns,
    REDASequenceNumber *firstVirtualSns, ZOVA_WriterHistory_Sample **samples, int32_t *sampleCount_out,
    int32_t *sessionId_out, const MIGRtpsGuid *readerGuid, const void *instance,
    const PRESTypePluginInstanceHandle *handle, const PRESOriginalWriterInfo *origWriterInfo,
    const PRESOriginalWriterInfo *relatedOrigWriterInfo, const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now,
    int skipWindowCheck, int32_t priority, int disposed, int32_t flags, const PRESPsWriterWriteParams *writeParams,
    REDAWorker *worker);
void PRESWriterHistoryDriver_beginInstanceIteration(PRESWriterHistoryDriver *me);
ZOVA_WriterHistory_Instance *PRESWriterHistoryDriver_getInstanceIteration(PRESWriterHistoryDriver *me);
void PRESWriterHistoryDriver_endInstanceIteration(PRESWriterHistoryDriver *me);
void PRESWriterHistoryDriver_returnInstanceLoan(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Instance *instance);
int PRESWriterHistoryDriver_initializeInstance(ZOVA_WriterHistory_Listener *listener,
                                               ZOVA_WriterHistory_Instance *instance_inout, int initialize,
                                               const void *keyHolder);
int PRESWriterHistoryDriver_finalizeInstance(ZOVA_WriterHistory_Listener *listener,
                                             ZOVA_WriterHistory_Instance *instance_in);

// ---------------------------------------------------------------------------------------------
// Acknowledgement, reclaim and unblock requests
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_changeFirstUnackedSn(PRESWriterHistoryDriver *me, REDASequenceNumber *snOut,
                                                 const REDASequenceNumber *firstUnackedSn, int32_t sessionId,
                                                 const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t flag,
                                                 const QEXNtpTime *now, REDAWorker *worker);
int PRESWriterHistoryDriver_completeBeAsynchPub(PRESWriterHistoryDriver *me, const REDASequenceNumber *completedSn,
                                                int32_t sessionId, const QEXNtpTime *now, REDAWorker *worker);
int PRESWriterHistoryDriver_completeBeAsynchPubBySample(PRESWriterHistoryDriver *me,
                                                        ZOVA_WriterHistory_Sample *completedSample, int32_t sessionId,
                                                        const QEXNtpTime *now, REDAWorker *worker);
int PRESWriterHistoryDriver_completeBeAsynchPubAndPrior(PRESWriterHistoryDriver *me,
                                                        const REDASequenceNumber *completedSn, int32_t sessionId,
                                                        const QEXNtpTime *now, REDAWorker *worker);
int PRESWriterHistoryDriver_assertAckDelayElapsed(PRESWriterHistoryDriver *me, REDASequenceNumber *firstNonElapsedSn,
                                                  QEXNtpTime *firstNonElapsedTimestamp,
                                                  const QEXNtpTime *expirationTime, int32_t sessionCount,
                                                  const int32_t *sessionIds, REDAWorker *worker);
int PRESWriterHistoryDriver_assertAppAck(PRESWriterHistoryDriver *me, int32_t *failReason,
                                         MIGRtpsAppAckPerVirtualWriter *vwAppAck, const MIGRtpsGuid *remoteReaderGuid,
                                         const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t sessionId,
                                         const QEXNtpTime *now, REDAWorker *worker);
int PRESWriterHistoryDriver_assertRemoteReader(PRESWriterHistoryDriver *me, const MIGRtpsGuid *remoteReaderGuid,
                                               const MIGRtpsGuid *remoteReaderVirtualGuid,
                                               const char *durableSubscriptionName, int32_t sessionId, int32_t ackMode,
                                               int32_t isActive, REDAWorker *worker);
int PRESWriterHistoryDriver_removeRemoteReader(PRESWriterHistoryDriver *me, const MIGRtpsGuid *remoteReaderGuid,
                                               const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t sessionId,
                                               int32_t ackMode, REDAWorker *worker);
int PRESWriterHistoryDriver_isSampleAppAck(PRESWriterHistoryDriver *me, int32_t *failReason, int32_t *isAppAck,
                                           const PRESOriginalWriterInfo *identity);
int PRESWriterHistoryDriver_getFirstNonReclaimableSn(PRESWriterHistoryDriver *me,
                                                     REDASequenceNumber *firstNonReclaimableSn,
                                                     QEXNtpTime *firstNonReclaimableTimestamp, int32_t sessionCount,
                                                     const int32_t *sessionIds, REDAWorker *worker);
int PRESWriterHistoryDriver_getLastAvailableSn(PRESWriterHistoryDriver *me, REDASequenceNumber *lastAvailableSn,
                                               int32_t sessionCount, const int32_t *sessionIds);
void PRESWriterHistoryDriver_getNonReclaimableCount(PRESWriterHistoryDriver *me, int32_t *counts, int32_t count,
                                                    int32_t *sessionIds);
void PRESWriterHistoryDriver_getAppAckNonReclaimableCount(PRESWriterHistoryDriver *me, int32_t *counts, int32_t count,
                                                          int32_t *sessionIds);
void PRESWriterHistoryDriver_getHighestReclaimableSn(PRESWriterHistoryDriver *me, REDASequenceNumber *sns,
                                                     int32_t count, const int32_t *sessionIds);
int PRESWriterHistoryDriver_getFirstNonReclaimableTimestamp(PRESWriterHistoryDriver *me, QEXNtpTime *timestamp);
int PRESWriterHistoryDriver_addUnblockRequest(PRESWriterHistoryDriver *me,
                                              PRESWriterHistoryDriverUnblockListener *listener, const void *storage,
                                              REDAWorker *worker);
void PRESWriterHistoryDriver_removeUnblockRequest(PRESWriterHistoryDriver *me,
                                                  PRESWriterHistoryDriverUnblockListener *listener, const void *storage,
                                                  REDAWorker *worker);
void PRESWriterHistoryDriver_serviceUnblockRequests(PRESWriterHistoryDriver *me, REDAWorker *worker);
int PRESWriterHistoryDriverVirtualWriterInfo_compareFnc(const void *left, const void *right);

// ---------------------------------------------------------------------------------------------
// Timing settings, durable subscriptions, sessions and statistics
// ---------------------------------------------------------------------------------------------
void PRESWriterHistoryDriver_setDeadlinePeriod(PRESWriterHistoryDriver *me, const QEXNtpTime *deadlinePeriod);
void PRESWriterHistoryDriver_setLifespan(PRESWriterHistoryDriver *me, const QEXNtpTime *lifespanQos);
void PRESWriterHistoryDriver_setSampleKeepDuration(PRESWriterHistoryDriver *me, const QEXNtpTime *minKeepDuration,
                                                   const QEXNtpTime *maxKeepDuration);
void PRESWriterHistoryDriver_scaleSampleKeepDuration(PRESWriterHistoryDriver *me, const QEXNtpTime *keepDuration);
int PRESWriterHistoryDriver_setSampleKeepDurationMode(PRESWriterHistoryDriver *me, int32_t sessionCount,
                                                      const int32_t *sessionIds, int32_t mode, int32_t flag);
void PRESWriterHistoryDriver_setAutopurgeInstanceOnDisposeDelay(PRESWriterHistoryDriver *me,
                                                                const QEXNtpTime *autoPurgeInstanceOnDisposeDelay);
void PRESWriterHistoryDriver_setAutopurgeInstanceOnUnregisterDelay(
    PRESWriterHistoryDriver *me, const QEXNtpTime *autoPurgeInstanceOnUnregisterDelay);
int PRESWriterHistoryDriver_checkDeadline(PRESWriterHistoryDriver *me, int32_t *deadlineMissedCount,
                                          PRESTypePluginInstanceHandle *lastHandle, QEXNtpTime *minNextDeadline,
                                          const QEXNtpTime *now);
int PRESWriterHistoryDriver_pruneLifespanExpiredEntries(PRESWriterHistoryDriver *me, REDASequenceNumber *firstAvailableSn,
                                                        REDASequenceNumber *firstAvailableVirtualSn, int32_t sessionId,
                                                        const QEXNtpTime *now, int32_t flag, REDAWorker *worker);
int PRESWriterHistoryDriver_setDurableSubscriptions(PRESWriterHistoryDriver *me,
                                                    const ZOVA_WriterHistory_DurableSubscription *durableSubscriptions,
                                                    int32_t count, REDAWorker *worker);
int PRESWriterHistoryDriver_getDurableSubscriptionInfo(PRESWriterHistoryDriver *me,
                                                       WriterHistoryDurableSubscription **durSub,
                                                       const char *durSubName);
int PRESWriterHistoryDriver_setDurableSubscriptionInfo(PRESWriterHistoryDriver *me,
                                                       WriterHistoryDurableSubscription *durSub);
int32_t PRESWriterHistoryDriver_getSessionCount(const PRESWriterHistoryDriver *me);
const int32_t *PRESWriterHistoryDriver_getSessions(const PRESWriterHistoryDriver *me);
int PRESWriterHistoryDriver_getSessionSampleCount(PRESWriterHistoryDriver *me, int32_t *failReason, int32_t *count,
                                                  int32_t sessionId);
int PRESWriterHistoryDriver_getStatistics(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Statistics *stats);
int PRESWriterHistoryDriver_setStatistics(PRESWriterHistoryDriver *me, const ZOVA_WriterHistory_Statistics *stats);
int PRESWriterHistoryDriver_getWriterInfo(PRESWriterHistoryDriver *me, MIGRtpsWriterInfo **writerInfo,
                                          int32_t sessionId);
void PRESWriterHistoryDriver_setSendWindowSize(PRESWriterHistoryDriver *me, int32_t *minSendWindowSize,
                                               int32_t sendWindowSize, int32_t sessionId);
void *PRESWriterHistoryDriver_createTypePluginPool(ZOVA_WriterHistory_Listener *listener, int32_t bufferSize,
                                                   int32_t alignment, int32_t initialCount);

// ---------------------------------------------------------------------------------------------
// Batches
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_serializeSampleInBatch(
    PRESWriterHistoryDriver *me, int32_t *failReason, PRESOriginalWriterInfo *identityOut, int *flushBatch_out,
    ZOVA_WriterHistory_SampleKind kind, int32_t endianness, const MIGRtpsGuid *readerGuid,
    const PRESOriginalWriterInfo *origWriterInfo, const PRESOriginalWriterInfo *relatedOrigWriterInfo,
    const void *sample, const PRESTypePluginInstanceHandle *handle, const QEXNtpTime *sourceTimestamp,
    int32_t priority, uint16_t sampleFlag, const PRESPsWriterWriteParams *writeParams, REDAWorker *worker);
int PRESWriterHistoryDriver_flush(PRESWriterHistoryDriver *me, int32_t *failReason, REDASequenceNumber *firstAvailableSns,
                                  REDASequenceNumber *firstAvailableVirtualSns, ZOVA_WriterHistory_Sample **samples,
                                  int32_t *sampleCount_out, int32_t *sessionIds_out, const QEXNtpTime *timestamp,
                                  int force, REDAWorker *worker);
int PRESWriterHistoryDriver_endCoherentChanges(PRESWriterHistoryDriver *me, int32_t *failReason,
                                               ZOVA_WriterHistory_Sample **sample_out, int32_t *sampleCount_out,
                                               int32_t *sessionId_out);
void PRESWriterHistoryDriver_beginCoherentChanges(PRESWriterHistoryDriver *me);
ZOVA_WriterHistory_Sample *PRESWriterHistoryDriver_getBatchInProgress(PRESWriterHistoryDriver *me,
                                                                      int *flushBatch_out);
int PRESWriterHistoryDriver_getFlushBatch(const PRESWriterHistoryDriver *me);
ZOVA_WriterHistory_OriginalWriterInfo *PRESWriterHistoryDriver_getGroupInfo(const PRESWriterHistoryDriver *me);
int32_t PRESWriterHistoryDriver_getAccessScope(const PRESWriterHistoryDriver *me);
int32_t PRESWriterHistoryDriver_getKeyKind(const PRESWriterHistoryDriver *me);
int32_t PRESWriterHistoryDriver_getServiceKind(const PRESWriterHistoryDriver *me);
int PRESWriterHistoryDriver_isTurboModeEnabled(const PRESWriterHistoryDriver *me);
int PRESWriterHistoryDriver_updateTurboModeCurrentBlockingTime(PRESWriterHistoryDriver *me,
                                                               const QEXNtpTime *timeElapsed);
void PRESWriterHistoryDriver_reevaluateTurboMode(PRESWriterHistoryDriver *me, const QEXNtpTime *now);
int PRESWriterHistoryDriver_closeBatch(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Sample *batch);
// position is the group's batch-position record (offset and length into the first encapsulation's
// sample-information buffer); count entries are marked invalid after skipping skip entries.
int PRESWriterHistoryDriver_finalizeBatchSample(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Sample *batch,
                                                void *position, int32_t count, int32_t skip);
int PRESWriterHistoryDriver_evaluateSample(ZOVA_WriterHistory_Listener *listener, const void *sample,
                                           ZOVA_WriterHistory_SampleMetadata *metadata, int32_t sessionId,
                                           int32_t *passed, int32_t *cacheable);
int32_t PRESWriterHistoryDriver_initializeSampleInBatch(
    PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Sample *batch, PRESWriterHistoryDriverBatchStatus *status,
    const REDASequenceNumber *previousSn, const REDASequenceNumber *sn, const MIGRtpsKeyHash *keyHash,
    const QEXNtpTime *timestamp, const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo, const PRESPsWriterWriteParams *writeParams,
    const void *sample, const PRESWriterHistoryDriverBatchSampleGroup *group, ZOVA_WriterHistory_Instance *instance);
PRESWriterHistoryDriverBatchSampleGroup *PRESWriterHistoryDriver_getBatchSampleGroup(
    PRESWriterHistoryDriver *me, ZOVA_WriterHistory_SampleKind kind, const MIGRtpsKeyHash *keyHash, const void *sample,
    int32_t sessionCount, const int32_t *sessionIds, int hasOriginalWriterInfo, int hasRelatedOriginalWriterInfo,
    const int *hasWriteParamGuid, uint16_t sampleFlag);
void PRESWriterHistoryDriver_returnBatchSampleGroup(PRESWriterHistoryDriver *me,
                                                    PRESWriterHistoryDriverBatchSampleGroup *group);

// ---------------------------------------------------------------------------------------------
// Crypto tokens of durable histories
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_getCryptoTokens(PRESWriterHistoryDriver *me, PRESSecurityChannelSample **cryptoTokensOut,
                                            ZOVA_WriterHistory_Property *whProperty, const char *keyMaterialKey);
int PRESWriterHistoryDriver_setCryptoTokens(PRESWriterHistoryDriver *me, const REDABuffer *restoredTokens,
                                            const char *keyMaterialKey);
void PRESWriterHistoryDriver_returnCryptoTokens(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Property *whProperty,
                                                PRESSecurityChannelSample *cryptoTokens);
