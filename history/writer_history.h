// The writer-history plug-in interface: the record of operations that a writer history fills and
// that the writer-history driver calls, one history per writer, with the records that cross it
// (history property, listener with its buffer allocator, session sample, statistics, attributes).
//
// Duties of the driver, which the histories rely on and check only where the check is cheap:
// - every operation of one history is called under the writer's exclusive area: a history takes
//   no lock of its own and runs on the caller's thread;
// - a batch holds at most maxSamplesPerBatch samples (a history refuses one more with
//   ZOVA_WRITERHISTORY_RETCODE_BATCH_FULL) and at most maxBatchDataSize bytes;
// - while a sample iteration of a session is open, nothing is removed from that session (no
//   reclaim, keep-duration or lifespan scan runs in between);
// - every lent sample and instance is given back (return_sample_loan, return_instance_loan, the end
//   of the iteration) before destroy_history: the history frees only what is not lent.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "netio/locator.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "rtps/filter_status.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"

struct QEXCdrStream;
struct MIGRtpsAppAckPerVirtualWriter;
struct MIGRtpsWriterInfo;
struct REDAExclusiveArea;
struct REDAWorker;
struct REDAWorkerFactory;
struct WriterHistoryDurableSubscription;

// Class ids.
constexpr int32_t ZOVA_WRITERHISTORY_MEMORY_CLASS_ID = 1;
constexpr int32_t ZOVA_WRITERHISTORY_ODBC_CLASS_ID = 2;

// Results of the plug-in operations.
typedef int32_t ZOVA_WriterHistory_ReturnCode;
enum : int32_t {
  ZOVA_WRITERHISTORY_RETCODE_OK = 0,
  ZOVA_WRITERHISTORY_RETCODE_PRECONDITION = 1,
  ZOVA_WRITERHISTORY_RETCODE_FAILURE = 2,
  ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL = 3,
  ZOVA_WRITERHISTORY_RETCODE_RESOURCE_CONTENTION = 4,
  ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES = 5,
  ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND = 6,
  ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND = 7,
  ZOVA_WRITERHISTORY_RETCODE_OUT_OF_ORDER = 8,
  ZOVA_WRITERHISTORY_RETCODE_LIFESPAN_EXPIRED = 9,
  ZOVA_WRITERHISTORY_RETCODE_EMPTY_COHERENT_SET = 10,
  ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED = 11,
  ZOVA_WRITERHISTORY_RETCODE_BATCH_FULL = 12,
  ZOVA_WRITERHISTORY_RETCODE_INSTANCE_HISTORY_FULL = 13,
  ZOVA_WRITERHISTORY_RETCODE_SAMPLE_DISCARDED = 14,
  ZOVA_WRITERHISTORY_RETCODE_SEND_WINDOW_FULL = 15,
};

// Sample kinds.
typedef int32_t ZOVA_WriterHistory_SampleKind;
enum : int32_t {
  ZOVA_WRITERHISTORY_DATA_SAMPLE = 0,
  ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE = 1,
  ZOVA_WRITERHISTORY_DISPOSE_SAMPLE = 2,
  ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE = 3,
  ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE = 4,
  ZOVA_WRITERHISTORY_BATCH_SAMPLE = 5,
};

// Flags octet of a sample (driver area).
enum : uint8_t {
  ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN = 0x01,
  ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS = 0x02,
  ZOVA_WRITERHISTORY_SAMPLE_FLAG_DATA = 0x04,
  ZOVA_WRITERHISTORY_SAMPLE_FLAG_KEY = 0x08,
};

// The identity of a sample's original (virtual) writer: its GUID and its sequence number. The
// unknown identity is the zero GUID with sequence number high -1, low 0xFFFFFFFF.
struct ZOVA_WriterHistory_OriginalWriterInfo {
  MIGRtpsGuid writerGuid;
  REDASequenceNumber sn;
};

// Growth of an allocation: initial, maximal (-1 unlimited), increment.
struct ZOVA_WriterHistory_AllocationSettings {
  int32_t initialCount;
  int32_t maximalCount;
  int32_t incrementalCount;
};

// One data encapsulation of the writer: the 16-bit id in the first word, then three flag words.
// A non-zero second or fourth word: the driver provides the data, the allocator gives no buffer.
struct QEXEncapsulationInfo {
  uint32_t encapsulationId;
  uint32_t flags1;
  uint32_t flags2;
  uint32_t flags3;
};

// A size and its alignment.
struct ZOVA_WriterHistory_SizeAndAlignment {
  int32_t size;
  int32_t alignment;
};

// The history configuration, filled by the driver from the writer's QoS and copied whole by
// create_history. Counts of -1 are unlimited; durations are core time (0x7FFFFFFF s infinite).
struct ZOVA_WriterHistory_Property {
  int32_t singleInstance;
  ZOVA_WriterHistory_AllocationSettings sampleCount;    // maximal: max samples
  ZOVA_WriterHistory_AllocationSettings instanceCount;  // maximal: max instances
  int32_t maxSamplesPerInstance;
  int32_t instanceHashBuckets;
  int32_t ackOnLoanReturn;
  int32_t reserved1[3];
  int32_t replaceUnackedSamples;
  QEXNtpTime deadlinePeriod;
  int32_t historyKind;  // 0 keep last, 1 keep all
  int32_t historyDepth;
  int32_t durabilityKind;  // 0 volatile
  QEXNtpTime lifespan;
  int32_t inlineQosMaxSize;
  int32_t inlineQosAlignment;
  QEXNtpTime minKeepDuration;
  QEXNtpTime maxKeepDuration;
  int32_t dynamicKeepDuration;
  int32_t keepDurationTuning[2];
  int32_t numberOfSessions;
  int32_t nonCacheableSessionCount;
  int32_t *nonCacheableSessionIds;
  int32_t enableHistoricalSession;
  int32_t batchEnabled;
  int32_t maxBatchDataSize;
  int32_t batchDataAlignment;  // 4
  int32_t maxSamplesPerBatch;
  int32_t batchSampleInfoSize;
  int32_t batchSampleInfoAlignment;  // 4
  int32_t initialBatches;
  int32_t maxBatches;
  int32_t reserved2;  // -1
  int32_t destinationOrderBySourceTimestamp;
  int32_t destinationOrderScope;  // 0 instance, otherwise topic
  QEXNtpTime sourceTimestampTolerance;
  int32_t encapsulationCount;
  QEXEncapsulationInfo *encapsulationInfos;
  ZOVA_WriterHistory_SizeAndAlignment *serializedSampleMaxSizes;
  ZOVA_WriterHistory_SizeAndAlignment *serializedKeyMaxSizes;
  int32_t keyMaxInlineSize;
  int32_t cookieMaxSize;
  int32_t instanceReplacementKind;
  int32_t replaceEmptyInstances;
  int32_t supportsAppAck;
  int32_t supportsRequiredSubscriptions;
  int32_t virtualWriterInfoEnabled;
  int32_t reserved3;
  REDASequenceNumber firstVirtualSn;  // high -1, low 0xFFFFFFFF: automatic, starts at 1
  int32_t appAckRemoteReaderCount;
  int32_t remoteReaderCountMax;
  ZOVA_WriterHistory_AllocationSettings virtualWriterCount;
  int32_t accessScope;  // 0 instance, 1 topic, 2 group
  QEXNtpTime autopurgeUnregisteredInstancesDelay;
  QEXNtpTime autopurgeDisposedInstancesDelay;
  int32_t filterStatusCapacity;
  int32_t writerSideFiltering;
  // The writer's encoded crypto tokens, for a history that keeps them with its samples (a durable
  // one); the driver's buffer, read only during create_history and cleared in the history's copy.
  REDABuffer encodedCryptoTokens;
};

// The automatic first virtual sequence number.
constexpr REDASequenceNumber ZOVA_WRITERHISTORY_AUTO_FIRST_VIRTUAL_SN = {-1, 0xFFFFFFFFu};

// One encapsulation of a sample's serialized data.
struct ZOVA_WriterHistory_SerializedData {
  uint16_t encapsulationId;
  REDABuffer buffer;
};

// Batch status of a batch session sample (from the session manager's pool).
struct ZOVA_WriterHistory_BatchStatus {
  REDASequenceNumber firstSn;
  uint16_t *encapsulationIds;
  uint16_t encapsulationOptions;
  // driver: the last sample's sequence number, and its distance from firstSn once the batch is
  // closed
  REDASequenceNumber lastSn;
  int32_t lastSnOffset;
};

// The instance header a history hands out (find_instance, next_instance) and hands to the
// listener's initialize_instance, which fills its serialized key.
struct ZOVA_WriterHistory_Instance {
  MIGRtpsKeyHash keyHash;
  REDABuffer inlineSerializedKey;  // the key slot with at most one encapsulation
  REDABuffer *serializedKey;       // one slot per encapsulation; null when no keys are kept
  int32_t registered;
  // driver: zero when the history makes the instance, never read by the history. The readers
  // whose key-only filter the instance passes, the writer filter epoch that list belongs to, and
  // the latest source timestamp the driver accepted for the instance.
  REDAInlineList keyOnlyFilteredReadersList;
  uint32_t filterEpoch;
  QEXNtpTime lastSourceTimestamp;
};

// One instance's share of a batch, built by the driver for add_batch_sample_group.
struct ZOVA_WriterHistory_BatchSampleGroup {
  ZOVA_WriterHistory_SampleKind kind;
  int32_t sampleCount;  // lowered by the history when it drops samples of the group
  MIGRtpsKeyHash instanceKeyHash;
  REDABuffer inlineSerializedKey;
  REDABuffer *serializedKey;
  QEXNtpTime *timestamps;                                      // one per sample, or null
  ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfos;  // one per sample, or null
  int32_t sessionIdCount;
  int32_t *sessionIds;
  void *groupSampleInfo;  // one 8-byte batch-position record per session (the listener's)
};

struct WriterHistoryMemoryEntry;

// The session sample: the unit a session stores and the driver sends. One per session a written
// sample enters; a batch is one session sample. The history owns it; the fields marked "driver"
// are filled and read by the driver through the listener and never read by the history.
struct ZOVA_WriterHistory_Sample {
  REDASequenceNumber sn;          // session sequence number
  REDASequenceNumber virtualSn;   // of the (first) written sample
  REDASequenceNumber setFirstSn;  // first virtual sn of its coherent set; unknown outside one
  MIGRtpsKeyHash keyHash;         // all zero, length 16, for a batch
  QEXNtpTime timestamp;           // source timestamp
  MIGRtpsGuid readerGuid;         // directed reader; all zero for every reader
  // driver
  int32_t driverCleared[2];
  QEXNetioLocator *destinationLocators;  // sent only to these when given
  int32_t destinationLocatorCount;
  uint8_t flags;        // ZOVA_WRITERHISTORY_SAMPLE_FLAG_*
  uint32_t statusInfo;  // 0x1 disposed, 0x2 unregistered, the sample flag in the upper half
  int32_t sampleValue;  // stored unchanged from add_sample
  // driver
  int32_t encapsulationIndex;  // used when the key is serialized later
  const void *userData;
  REDABuffer cookie;
  ZOVA_WriterHistory_SerializedData *serializedData;  // encapsulationCount records
  // driver
  int32_t inlineQosLength;
  char *inlineQos;  // from inlineQosPool; given back to it when the sample is freed
  // driver
  QEXCdrStream *inlineQosStream;
  REDAFastBufferPool *inlineQosPool;
  QEXNtpTime receptionTime;  // when the sample was added
  // driver
  int32_t driverCounters[2];
  int32_t sentinelTruncationPosition;  // -1 none
  int32_t driverInitialized;           // set to 1 at initialization
  int32_t sentinelPosition;
  const char *writerInlineQos;  // the writer's inline-QoS block
  int32_t includeWriterInlineQos;
  int32_t contentFilterInfoOffset;
  int32_t inlineQosEnd;
  int32_t batchSampleCount;
  REDABuffer *batchSampleInfo;       // per encapsulation: the batch's sample-information area
  REDABuffer inlineBatchSampleInfo;  // the array of a batch with one encapsulation
  // driver
  int32_t *batchOffsets;  // per encapsulation: pairs of words
  int32_t sessionId;
  ZOVA_WriterHistory_SampleKind kind;
  COMMENDFilterStatusEx filterStatus;  // its extension survives the record's reuse
  ZOVA_WriterHistory_BatchStatus *batchStatus;
  // driver
  ZOVA_WriterHistory_Instance *instance;  // whose serialized key the driver reads
  int32_t sessionIdCopy;
  int32_t loanCount;
  int32_t isAcked;
  int32_t appAckUnackCount;
  int32_t isReclaimable;
  int32_t isRemoved;
  QEXNtpTime keepDurationEnd;
  int32_t numberOfVirtualSamples;
  int32_t remainingEntryCount;
  WriterHistoryMemoryEntry *inlineEntry;
  WriterHistoryMemoryEntry **entries;
  int32_t *refCount;
};

struct ZOVA_WriterHistory_Statistics {
  int32_t sampleCount;
  int32_t sampleCountPeak;
};

struct ZOVA_WriterHistory_Attribute {
  char *name;
  char *value;
};

struct ZOVA_WriterHistory_AttributeSeq {
  int32_t length;
  int32_t maximum;
  ZOVA_WriterHistory_Attribute *attributes;
};

// The 64-byte write parameters: four 16-octet identities; the fourth, when not zero, is the GUID of
// the topic query the sample answers.
struct ZOVA_WriterHistory_WriteParams {
  unsigned char identity[4][16];
};
static_assert(sizeof(ZOVA_WriterHistory_WriteParams) == 64);

// What evaluate_sample is told about a sample.
struct ZOVA_WriterHistory_SampleMetadata {
  ZOVA_WriterHistory_OriginalWriterInfo relatedOriginalWriterInfo;
  unsigned char identity1[16];
  unsigned char identity3[16];
  int32_t sampleValue;
  int32_t passes;
  int32_t cacheable;
};

// A durable subscription: name and quorum.
struct ZOVA_WriterHistory_DurableSubscription {
  const char *name;
  int32_t quorumCount;
};

struct ZOVA_WriterHistory_Listener;

// Serialized-data buffer allocator of the driver.
struct ZOVA_WriterHistory_BufferAllocator {
  void *(*newAllocator)(ZOVA_WriterHistory_Listener *listener, int32_t bufferSize, int32_t alignment,
                        int32_t initialCount);
  void (*deleteAllocator)(void *handle);
  int (*getBuffer)(void *handle, REDABuffer *buffer, uint16_t encapsulationId, int32_t size);
  void (*returnBuffer)(void *handle, REDABuffer *buffer, uint16_t encapsulationId);
};

// The driver's callbacks; the history keeps a copy and hands that copy to every call.
struct ZOVA_WriterHistory_Listener {
  void *listener_data;
  ZOVA_WriterHistory_BufferAllocator allocator;
  int (*initialize_sample)(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Sample *sample,
                           ZOVA_WriterHistory_Instance *instance, int isNew, void *serializationOption,
                           const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
                           const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo,
                           void *statusExtension, const ZOVA_WriterHistory_WriteParams *writeParams,
                           const void *userData);
  int (*finalize_sample)(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Sample *sample);
  int (*initialize_instance)(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Instance *instance, int isNew,
                             const void *userData);
  int (*finalize_instance)(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Instance *instance);
  int (*close_batch)(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Sample *batchSample);
  int (*finalize_sample_in_batch)(ZOVA_WriterHistory_Listener *listener, ZOVA_WriterHistory_Sample *batchSample,
                                  void *batchPosition, int32_t count, int32_t firstPosition);
  int (*evaluate_sample)(ZOVA_WriterHistory_Listener *listener, const void *userData,
                         ZOVA_WriterHistory_SampleMetadata *metadata, int32_t sessionId, int32_t *passes,
                         int32_t *cacheable);
  void (*on_remove_sample)(ZOVA_WriterHistory_Listener *listener, const REDABuffer *cookie);
  int (*on_replace_instance)(ZOVA_WriterHistory_Listener *listener, const MIGRtpsKeyHash *keyHash);
  // A reader application-acknowledged one stored sample (once per sample and reader).
  void (*on_app_ack)(ZOVA_WriterHistory_Listener *listener, const MIGRtpsGuid *virtualWriterGuid,
                     const REDASequenceNumber *virtualSn, const REDABuffer *cookie, const REDABuffer *responseData,
                     int32_t validResponseData, const MIGRtpsGuid *readerVirtualGuid, int32_t sessionId,
                     ZOVA_WriterHistory_Sample *sessionSample, REDAWorker *worker);
  int (*get_sample_serialized_size)(ZOVA_WriterHistory_Listener *listener, int32_t *size, const void *userData);
};

struct ZOVA_WriterHistory_Plugin;

// What a plug-in is given when it is registered with a participant: the participant's worker
// factory and clock, for an event thread of its own. Both null when no event thread was started.
struct ZOVA_WriterHistory_PluginContext {
  REDAWorkerFactory *wf;
  QEXClock *clock;
};

typedef void ZOVA_WriterHistory_Handle;

// The operation record: the class id, then the 57 slots in this order. A slot the plug-in does not
// provide is null (the in-memory plug-in leaves 40, 56 and 57 null).
struct ZOVA_WriterHistory_Plugin {
  int32_t classId;
  /* 1 */ int32_t (*create_history)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle **history_out,
                                    const ZOVA_WriterHistory_Property *property_in,
                                    const ZOVA_WriterHistory_Listener *historyListener_in, const MIGRtpsGuid *dwGuid_in,
                                    const MIGRtpsGuid *dwVirtualGuid_in,
                                    const ZOVA_WriterHistory_AttributeSeq *attributes, QEXClock *clock_in,
                                    REDAExclusiveArea *ea_in);
  /* 2 */ int32_t (*destroy_history)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in);
  /* 3 */ int32_t (*add_sample)(ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out,
                                ZOVA_WriterHistory_Sample **sample_out, int32_t *sessionId_out,
                                REDASequenceNumber *firstAvailableSn_out,
                                REDASequenceNumber *firstAvailableVirtualSn_out, ZOVA_WriterHistory_Handle *history_in,
                                ZOVA_WriterHistory_SampleKind kind_in, const MIGRtpsKeyHash *instanceKeyHash_in,
                                const QEXNtpTime *sourceTimestamp_in, void *serializationOption,
                                const void *userData_in, const REDABuffer *cookie_in,
                                const COMMENDFilterStatusEx *filterStatus_in, const MIGRtpsGuid *readerGuid_in,
                                const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo_in,
                                const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo_in,
                                const QEXNtpTime *now_in, int32_t sampleValue_in, int32_t autoRegister_in,
                                void *statusExtension, const ZOVA_WriterHistory_WriteParams *writeParams);
  /* 4 */ int32_t (*add_batch_sample_group)(ZOVA_WriterHistory_Plugin *self,
                                            ZOVA_WriterHistory_BatchSampleGroup *group_in,
                                            ZOVA_WriterHistory_Handle *history_in, const QEXNtpTime *timestamp_in,
                                            const QEXNtpTime *now_in);
  /* 5 */ int32_t (*add_historical_sample)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out,
                                           int32_t *sessionId_out, REDASequenceNumber *firstAvailableSn_out,
                                           REDASequenceNumber *firstAvailableVirtualSn_out,
                                           ZOVA_WriterHistory_Handle *history_in, ZOVA_WriterHistory_Sample *sample_in,
                                           const QEXNtpTime *timestamp_in, void *serializationOption,
                                           const MIGRtpsGuid *readerGuid_in, const QEXNtpTime *now_in,
                                           void *statusExtension, const ZOVA_WriterHistory_WriteParams *writeParams);
  /* 6 */ int32_t (*return_sample_loan)(ZOVA_WriterHistory_Plugin *self, int32_t *sampleReusable_out,
                                        ZOVA_WriterHistory_Handle *history_in, ZOVA_WriterHistory_Sample *sample_in,
                                        const QEXNtpTime *now_in);
  /* 7 */ int32_t (*find_sample)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out,
                                 REDASequenceNumber *firstRelevantSn_out, REDASequenceNumber *nextRelevantSn_out,
                                 REDASequenceNumber *firstRelevantVirtualSn_out,
                                 REDASequenceNumber *nextRelevantVirtualSn_out, ZOVA_WriterHistory_Handle *history_in,
                                 int32_t sessionId_in, const REDASequenceNumber *requestSn_in,
                                 const MIGRtpsGuid *remoteReaderGuid, const QEXNtpTime *now_in);
  /* 8 */ int32_t (*get_first_available_sn)(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                            REDASequenceNumber *virtualSn_out, ZOVA_WriterHistory_Handle *history_in,
                                            int32_t sessionCount_in, const int32_t *sessionId_in);
  /* 9 */ int32_t (*get_last_available_sn)(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                           ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                           const int32_t *sessionId_in);
  /* 10 */ int32_t (*get_first_non_reclaimable_sn)(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                   QEXNtpTime *keepDuration_out, ZOVA_WriterHistory_Handle *history_in,
                                                   int32_t sessionCount_in, const int32_t *sessionId_in);
  /* 11 */ int32_t (*check_sample_keep_duration)(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                 REDASequenceNumber *sn_out, QEXNtpTime *nextExpirationTime_out,
                                                 ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                 const int32_t *sessionId_in, const QEXNtpTime *expiration_time_in);
  /* 12 */ int32_t (*change_first_non_reclaimable_sn)(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                      REDASequenceNumber *firstNonReclaimableVirtualSn_out,
                                                      ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
                                                      const MIGRtpsGuid *remoteReaderGuid, int32_t skip,
                                                      const REDASequenceNumber *firstNonReclaimableSn_in,
                                                      const QEXNtpTime *now_in);
  /* 13 */ int32_t (*make_sample_reclaimable)(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                              ZOVA_WriterHistory_Handle *history_in,
                                              ZOVA_WriterHistory_Sample *sample_in, int32_t sessionId_in,
                                              const REDASequenceNumber *sn_in, const QEXNtpTime *now_in);
  /* 14 */ int32_t (*get_non_reclaimable_samples_count)(ZOVA_WriterHistory_Plugin *self, int32_t *count_out,
                                                        ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                        const int32_t *sessionId_in);
  /* 15 */ int32_t (*get_app_ack_non_reclaimable_samples_count)(ZOVA_WriterHistory_Plugin *self, int32_t *count_out,
                                                                ZOVA_WriterHistory_Handle *history_in,
                                                                int32_t sessionCount_in, const int32_t *sessionId_in);
  /* 16 */ int32_t (*set_lifespan)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                   const QEXNtpTime *lifespanDuration_in, const QEXNtpTime *now_in);
  /* 17 */ int32_t (*prune_lifespan_expired_samples)(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                     ZOVA_WriterHistory_Handle *history_in, const QEXNtpTime *now_in,
                                                     int32_t stopAtFirst);
  /* 18 */ int32_t (*begin_coherent_changes)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in);
  /* 19 */ int32_t (*begin_sample_iteration)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                             int32_t sessionId_in, const REDASequenceNumber *firstSn,
                                             int32_t endPreviousIteration_in);
  /* 20 */ int32_t (*next_sample)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out,
                                  ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in);
  /* 21 */ int32_t (*end_sample_iteration)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                           int32_t sessionId_in);
  /* 22 */ int32_t (*register_instance)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                        const MIGRtpsKeyHash *instanceKeyHash_in, const void *userData,
                                        const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now_in);
  /* 23 */ int32_t (*unregister_instance)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                          const MIGRtpsKeyHash *instanceKeyHash_in, const QEXNtpTime *sourceTimestamp,
                                          const QEXNtpTime *now_in);
  /* 24 */ int32_t (*find_instance)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Instance **instance_out,
                                    ZOVA_WriterHistory_Handle *history_in, const MIGRtpsKeyHash *instanceKeyHash_in,
                                    int32_t noLoan);
  /* 25 */ int32_t (*return_instance_loan)(ZOVA_WriterHistory_Plugin *self, int32_t *instanceReusable_out,
                                           ZOVA_WriterHistory_Handle *history_in,
                                           ZOVA_WriterHistory_Instance *instance_in);
  /* 26 */ int32_t (*set_deadline)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                   const QEXNtpTime *deadlinePeriod_in);
  /* 27 */ int32_t (*set_sample_keep_duration)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                               const QEXNtpTime *minKeepDuration_in,
                                               const QEXNtpTime *maxKeepDuration_in);
  /* 28 */ int32_t (*scale_sample_keep_duration)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                                 int32_t sessionId, const QEXNtpTime *keepDuration_in);
  /* 29 */ int32_t (*check_deadline)(ZOVA_WriterHistory_Plugin *self, int32_t *deadlineMissedCount_out,
                                     MIGRtpsKeyHash *lastInstanceKeyHash_out, QEXNtpTime *minNextDeadline_out,
                                     ZOVA_WriterHistory_Handle *history_in, const QEXNtpTime *now_in);
  /* 30 */ int32_t (*begin_instance_iteration)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                               const MIGRtpsKeyHash *startKeyHash, int32_t endPreviousIteration_in);
  /* 31 */ int32_t (*next_instance)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Instance **instance_out,
                                    ZOVA_WriterHistory_Handle *history_in);
  /* 32 */ int32_t (*end_instance_iteration)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in);
  /* 33 */ int32_t (*flush_batch)(ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out,
                                  ZOVA_WriterHistory_Sample **sample_out, int32_t *sessionId_out,
                                  REDASequenceNumber *firstAvailableSn_out,
                                  REDASequenceNumber *firstAvailableVirtualSn_out,
                                  ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                  const int32_t *sessionId_in);
  /* 34 */ int32_t (*initialize)(ZOVA_WriterHistory_Plugin *self, const ZOVA_WriterHistory_AttributeSeq *attributes_in,
                                 const ZOVA_WriterHistory_PluginContext *context_in);
  /* 35 */ int32_t (*destroy)(ZOVA_WriterHistory_Plugin *self);
  /* 36 */ int32_t (*get_statistics)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Statistics *stats_out,
                                     ZOVA_WriterHistory_Handle *history_in);
  /* 37 */ int32_t (*set_statistics)(ZOVA_WriterHistory_Plugin *self, const ZOVA_WriterHistory_Statistics *stats_in,
                                     ZOVA_WriterHistory_Handle *history_in);
  /* 38 */ int32_t (*get_batch_in_progress)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **batch_out,
                                            ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                            const int32_t *sessionId_in, void *serializationOption,
                                            const MIGRtpsGuid *readerGuid, int32_t inCoherentSet,
                                            const QEXNtpTime *timestamp_in, const QEXNtpTime *now_in);
  /* 39 */ int32_t (*get_next_sn)(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                  ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                  const int32_t *sessionId_in);
  /* 40 */ int32_t (*get_last_available_virtual_sn)(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *virtualSn_out,
                                                    ZOVA_WriterHistory_Handle *history_in,
                                                    const MIGRtpsGuid *virtualWriterGuid);
  /* 41 */ int32_t (*set_sample_keep_duration_mode)(ZOVA_WriterHistory_Plugin *self,
                                                    ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                    const int32_t *sessionId_in, int32_t ackRequired, int32_t enable);
  /* 42 */ int32_t (*get_serialization_buffer)(ZOVA_WriterHistory_Plugin *self, REDABuffer *buffer,
                                               ZOVA_WriterHistory_Handle *history_in, uint16_t encapsulationId,
                                               int32_t size);
  /* 43 */ int32_t (*return_serialization_buffer)(ZOVA_WriterHistory_Plugin *self, REDABuffer *buffer,
                                                  ZOVA_WriterHistory_Handle *history_in, uint16_t encapsulationId);
  /* 44 */ int32_t (*purge_instance)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                     const MIGRtpsKeyHash *instanceKeyHash_in);
  /* 45 */ int32_t (*assert_remote_reader)(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                           ZOVA_WriterHistory_Handle *history_in, const MIGRtpsGuid *remoteReaderGuid,
                                           const MIGRtpsGuid *remoteReaderVirtualGuid,
                                           const char *durableSubscriptionName, int32_t isAppAckReader,
                                           int32_t sessionId, int32_t active);
  /* 46 */ int32_t (*remove_app_ack_reader)(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                            ZOVA_WriterHistory_Handle *history_in, const MIGRtpsGuid *remoteReaderGuid,
                                            const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t isAppAckReader,
                                            int32_t sessionId);
  /* 47 */ int32_t (*assert_app_ack)(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                     ZOVA_WriterHistory_Handle *history_in, MIGRtpsAppAckPerVirtualWriter *appAck,
                                     const MIGRtpsGuid *remoteReaderGuid, const MIGRtpsGuid *remoteReaderVirtualGuid,
                                     int32_t sessionId, const QEXNtpTime *now, REDAWorker *worker);
  /* 48 */ int32_t (*set_durable_subscriptions)(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                ZOVA_WriterHistory_Handle *history_in,
                                                const ZOVA_WriterHistory_DurableSubscription *groups, int32_t length);
  /* 49 */ int32_t (*get_durable_subscription_info)(ZOVA_WriterHistory_Plugin *self,
                                                    WriterHistoryDurableSubscription **durSub_out,
                                                    ZOVA_WriterHistory_Handle *history_in, const char *durSubName_in);
  /* 50 */ int32_t (*set_durable_subscription_info)(ZOVA_WriterHistory_Plugin *self,
                                                    ZOVA_WriterHistory_Handle *history_in,
                                                    WriterHistoryDurableSubscription *durSub_in);
  /* 51 */ int32_t (*get_virtual_writer_info_list)(ZOVA_WriterHistory_Plugin *self, MIGRtpsWriterInfo **writerInfo_out,
                                                   ZOVA_WriterHistory_Handle *history_in, int32_t sessionId);
  /* 52 */ int32_t (*set_autopurge_instance_on_unregister_delay)(ZOVA_WriterHistory_Plugin *self,
                                                                 ZOVA_WriterHistory_Handle *history_in,
                                                                 const QEXNtpTime *purgeInstanceOnUnregisterDelay_in);
  /* 53 */ int32_t (*set_autopurge_instance_on_dispose_delay)(ZOVA_WriterHistory_Plugin *self,
                                                              ZOVA_WriterHistory_Handle *history_in,
                                                              const QEXNtpTime *purgeInstanceOnDisposeDelay_in);
  /* 54 */ int32_t (*is_sample_app_ack)(ZOVA_WriterHistory_Plugin *self, int32_t *result_out,
                                        ZOVA_WriterHistory_Handle *history_in,
                                        const ZOVA_WriterHistory_OriginalWriterInfo *identity);
  /* 55 */ int32_t (*get_session_sample_count)(ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out,
                                               ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in);
  /* 56 */ int32_t (*get_crypto_tokens)(ZOVA_WriterHistory_Plugin *self, void *tokens_out,
                                        ZOVA_WriterHistory_Handle *history_in);
  /* 57 */ int32_t (*return_crypto_tokens)(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in);
};

// Submodule bits of the writer-history module's mask pair.
constexpr uint32_t WriterHistoryLog_SUBMODULE_COMMON = 0x1000;
constexpr uint32_t WriterHistoryLog_SUBMODULE_MEMORY = 0x3000;
constexpr uint32_t WriterHistoryLog_SUBMODULE_ODBC = 0x4000;

// Writer-history warnings (fixed texts).
extern const QEXLogMessage WriterHistoryLog_INSTANCE_NOT_FOUND;      // "instance not found"
extern const QEXLogMessage WriterHistoryLog_OUT_OF_ORDER;            // "out of order"
extern const QEXLogMessage WriterHistoryLog_LIFESPAN_EXPIRED;        // "lifespan expired"
extern const QEXLogMessage WriterHistoryLog_HISTORY_FULL;            // "writer history full"
extern const QEXLogMessage WriterHistoryLog_RESOURCE_CONTENTION;     // "resource contention"
extern const QEXLogMessage WriterHistoryLog_OUT_OF_RESOURCES;        // "out of resources"
extern const QEXLogMessage WriterHistoryLog_EMPTY_COHERENT_SET;      // "empty coherent set"
extern const QEXLogMessage WriterHistoryLog_SAMPLE_DISCARDED;        // "Sample discarded (no matching sessions)"
extern const QEXLogMessage WriterHistoryLog_EXCEEDED_MAX_ENTRIES;    // "exceeded max entries"
extern const QEXLogMessage WriterHistoryLog_LOANED_ENTRY;            // "loaned entry"
extern const QEXLogMessage WriterHistoryLog_UNREGISTERED_NOT_ACKED;  // "unregistered instances not fully acked"
extern const QEXLogMessage WriterHistoryLog_NO_UNREGISTERED;         // "no unregistered instances"

// Attribute sequence: the attribute whose name equals name ignoring case, or null.
ZOVA_WriterHistory_Attribute *ZOVA_WriterHistory_AttributeSeq_get_attribute(const ZOVA_WriterHistory_AttributeSeq *self,
                                                                            const char *name);
// Its value, or null.
const char *ZOVA_WriterHistory_AttributeSeq_get_attribute_value(const ZOVA_WriterHistory_AttributeSeq *self,
                                                                const char *name);
// Orders two sequences: by count, then attribute by attribute by name and value (case-sensitive).
int ZOVA_WriterHistory_AttributeSeq_compare(const ZOVA_WriterHistory_AttributeSeq *left,
                                            const ZOVA_WriterHistory_AttributeSeq *right);
