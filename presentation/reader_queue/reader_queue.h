// The unkeyed reader queue's records: the queue itself, its entries (one per DATA, or per run of a
// batch), their samples and the queue of each remote writer, with the operations of making the
// queue, its settings, receiving and storing received data. The queue holds a single instance;
// its property, statistics and creation arguments are those of the keyed collator less the
// instance settings. What the service asks of the queue is declared in
// presentation/reader/reader_queue_operations.h; the rest of the queue's operations are declared
// here.
#pragma once

#include <cstdint>

#include "platform/log_rate.h"
#include "cdr/stream.h"
#include "cdr/type_plugin.h"
#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/skiplist.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "platform/sample_hash.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/group_sample_list.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/topic_query_queue_info.h"
#include "presentation/store/reader_queue_index.h"
#include "presentation/store/reader_queue_security.h"
#include "presentation/store/virtual_reader.h"
#include "presentation/store/virtual_writer.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/sample_signature.h"
#include "rtps/app_ack.h"
#include "rtps/generator.h"
#include "rtps/guid.h"

struct PRESPsReaderQueueEntry;
struct PRESPsReaderQueueSample;

// Bits of the received inline-QoS bitmap: which policies a DATA carried in its inline QoS.
enum : uint32_t {
  PRES_PS_READER_QUEUE_INLINE_DURABILITY = 0x1,
  PRES_PS_READER_QUEUE_INLINE_PRESENTATION = 0x2,
  PRES_PS_READER_QUEUE_INLINE_DEADLINE = 0x4,
  PRES_PS_READER_QUEUE_INLINE_LATENCY_BUDGET = 0x8,
  PRES_PS_READER_QUEUE_INLINE_OWNERSHIP = 0x10,
  PRES_PS_READER_QUEUE_INLINE_OWNERSHIP_STRENGTH = 0x20,
  PRES_PS_READER_QUEUE_INLINE_LIVELINESS = 0x40,
  PRES_PS_READER_QUEUE_INLINE_PARTITION = 0x80,
  PRES_PS_READER_QUEUE_INLINE_RELIABILITY = 0x100,
  PRES_PS_READER_QUEUE_INLINE_TRANSPORT_PRIORITY = 0x200,
  PRES_PS_READER_QUEUE_INLINE_LIFESPAN = 0x400,
  PRES_PS_READER_QUEUE_INLINE_DESTINATION_ORDER = 0x800,
  PRES_PS_READER_QUEUE_INLINE_COHERENT_SET = 0x1000,
  PRES_PS_READER_QUEUE_INLINE_CONTENT_FILTER_INFO = 0x2000,
};

// A node of one of the queue's lists that knows the record it belongs to.
struct PRESPsReaderQueueListNode {
  REDAInlineListNode node;  // first member
  void *owner;
};

// ---------------------------------------------------------------------------------------------
// Query filters
// ---------------------------------------------------------------------------------------------
// A sample in a query filter's member list and in the sample's own membership list.
struct PRESPsReaderQueueSampleFilterMemberNode {
  REDAInlineListNode node;                   // in the filter's member list; first member
  PRESPsReaderQueueListNode membershipNode;  // in the sample's list; owner: this node
  PRESPsReaderQueueSample *sample;
  int32_t filterIndex;
};

// The filter operations of a query condition and its READ / NOT_READ counts of passing samples.
struct PRESPsReaderQueueQueryConditionContentFilterEntry {
  REDAInlineList memberList;  // PRESPsReaderQueueSampleFilterMemberNode
  void *reserved;
  void *handle;
  PRESContentFilter_EvaluateFunction evaluate;
  PRESContentFilter_EvaluateOnSerializedFunction evaluateOnSerialized;
  void *filterData;
  int32_t perInstanceResults;
  void *typeValue;
  uint32_t state;
  int32_t readCount;
  int32_t notReadCount;
};

// ---------------------------------------------------------------------------------------------
// Entries and samples
// ---------------------------------------------------------------------------------------------
// A relaying virtual writer that committed a sample, and the sequence number it gave it.
struct PRESPsReaderQueueSampleRelay {
  PRESReaderQueueVirtualWriter *virtualWriter;
  REDASequenceNumber sn;
};
constexpr int32_t PRES_PS_READER_QUEUE_SAMPLE_RELAY_MAX = 5;

struct PRESPsReaderQueueSample {
  REDAInlineListNode node;  // in its entry's sample list; first member
  PRESPsReaderQueueEntry *entry;
  REDASequenceNumber sn;
  REDASequenceNumber virtualSn;
  MIGRtpsGuid virtualWriterGuid;
  MIGRtpsGuid relatedOriginalVirtualWriterGuid;  // inline QoS 0x800F
  REDASequenceNumber relatedOriginalVirtualSn;
  void *userData;
  void *userDataHandle;  // the type plug-in's handle for userData
  int32_t ownsUserData;  // 1 its own data, 0 the queue's shared deserialization sample
  int32_t isDropped;
  QEXNtpTime sourceTimestamp;
  int32_t hasSourceTimestamp;
  int32_t sampleState;          // PRES_NOT_READ_SAMPLE_STATE (2) at creation, PRES_READ_SAMPLE_STATE (1)
  int32_t contentFilterResult;  // 0 not evaluated, 1 passed, 2 filtered out
  uint32_t queryEvaluatedMask;  // one bit per query-filter index
  uint32_t queryPassedMask;
  REDAInlineList filterMembership;  // PRESPsReaderQueueSampleFilterMemberNode::membershipNode
  int32_t serializedSize;
  char *serializedPosition;  // where its payload lies in the received DATA, for a later pass
  uint32_t statusFlags;      // status-info bits
  MIGRtpsGuid relatedReaderGuid;
  MIGRtpsGuid relatedSourceGuid;
  MIGRtpsGuid sourceGuid;
  PRESSampleHash sampleHash;
  // Loans and removal (read, take and pruning).
  int32_t loanCount;
  int32_t taken;
  int32_t removed;
  int32_t persisted;
  PRESPsReaderQueueSampleRelay relays[PRES_PS_READER_QUEUE_SAMPLE_RELAY_MAX];
  int32_t relayCount;
};

struct PRESPsReaderQueueEntry {
  REDAInlineListNode listNode;               // in a caller's entry list; first member
  PRESPsReaderQueueListNode writerNode;      // in its remote writer queue's virtual order
  PRESPsReaderQueueGroupSample groupSample;  // in the subscriber's group sample list
  PRESPsReaderQueue *queue;
  REDASequenceNumber sn;
  int32_t indexInData;  // position in its batch: 1, 2, ...
  REDASequenceNumber originalVirtualSn;  // inline QoS 0x0061
  MIGRtpsGuid originalVirtualWriterGuid;
  PRESPsReaderQueueSample firstSample;
  REDAInlineList sampleList;  // its samples
  int32_t sampleCount;
  int32_t ownershipStrength;
  int32_t contentFilterResult;  // from the writer's content-filter information: 0, 1 passed, 2 filtered out
  int32_t isDirectedToReader;
  REDASequenceNumber setFirstSn;  // first sequence number of its coherent set; unknown when none
  QEXNtpTime lifespan;
  MIGRtpsGuid remoteWriterGuid;
  MIGRtpsGuid remoteVirtualWriterGuid;
  int32_t hasRemoteWriterGuids;
  MIGRtpsGuid relatedOriginalVirtualWriterGuid;  // inline QoS 0x800F
  REDASequenceNumber relatedOriginalVirtualSn;
  uint32_t receivedInlineQosBitmap;
  PRESReaderQueueVirtualWriter *originalVirtualWriter;  // set only while duplicates are checked
  PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue;
  MIGRtpsGuid relatedReaderGuid;
  MIGRtpsGuid relatedSourceGuid;
  MIGRtpsGuid sourceGuid;
  int32_t isTopicQuerySample;
  PRESSampleSignature *signature;
  // Visibility, pruning and loans.
  REDASequenceNumber receptionSn;
  QEXNtpTime receptionTime;
  QEXNtpTime commitTime;
  QEXNtpTime expirationTime;
  int32_t disposedGeneration;
  int32_t noWritersGeneration;
  int32_t readCount;  // samples in the READ state
  int32_t loanCount;
  int32_t isCounted;  // counted in the queue's sample count
  int32_t autoAcknowledge;
  PRESPsReaderQueueEntry *polledNext;
  PRESPsReaderQueueEntry *polledPrevious;
  int32_t inPolledList;
  int32_t removed;
};

// ---------------------------------------------------------------------------------------------
// Remote writer queue
// ---------------------------------------------------------------------------------------------
struct PRESPsReaderQueueRemoteWriterQueue {
  REDAInlineListNode ackedListNode;  // in the queue's _ackedRemoteWriterList; first member
  REDASkiplist entryList;            // uncommitted entries, by PRESPsReaderQueueEntry_compare
  MIGRtpsGuid writerGuid;
  MIGRtpsGuid virtualGuid;  // the writer's own GUID when it announces none
  PRESLifespanQosPolicy lifespanQos;
  int32_t ownershipStrength;  // INT_MIN until its first committed entry
  int32_t isActive;
  int32_t deadlineMissed;
  int32_t heldSampleCount;    // stored + parked + reserved
  int32_t storedSampleCount;  // samples in the entries of entryList
  REDASequenceNumber lowestSn;  // the next to commit; 1 at creation
  REDASequenceNumber lostSetLimitSn;
  REDASequenceNumber highestCompleteSetFirstSn;
  PRESPsReaderQueueRemoteWriterQueue *next;  // every writer queue of the reader queue, oldest first
  PRESPsReaderQueueRemoteWriterQueue *prev;
  PRESReaderQueueVirtualWriter *virtualWriter;
  MIGRtpsAppAck acknowledgementState;
  REDAInlineList appAckIntervalList;  // the acknowledged intervals behind acknowledgementState
  int32_t serviceQos;                 // 1: a durable-data service writer
  char *roleName;                     // roleNameBuffer, a heap string, or null
  char roleNameBuffer[65];
  PRESPresentationQosPolicy presentationQos;
  int32_t maxBatchSampleCount;
  REDASequenceNumber lastLocalSn;  // the last number given to a sample the reader added itself
  int32_t bypassResourceLimits;
  int32_t virtualQueueSampleCount;
  int32_t bestEffort;
  REDAInlineList physicalWriterList;  // PRESReaderQueuePhysicalWriter::ownerNode
  int32_t ownsPhysicalWriters;
  PRESPsReaderQueue *readerQueue;
  REDAInlineListNode queueListNode;  // in the queue's _remoteWriterQueueList
  PRESPsReaderQueueListNode matchListNode;  // in the caller's match record; owner: this queue
  int32_t autopurgeVirtualGuid;
  int32_t unreportedAckCount;  // acknowledged samples not yet announced in an APP_ACK
  int32_t limitLossLogged;     // a sample of the reliable writer was given up for a limit (logged once)
};

// ---------------------------------------------------------------------------------------------
// Queue
// ---------------------------------------------------------------------------------------------
struct PRESPsReaderQueue {
  PRESReaderQueueComittalInfo _committalInfo;  // first member: the queue's address is its committal info
  PRESPsReaderQueueProperty _property;
  PRESPsDataReaderCacheStatus *_statistics;
  REDAFastBufferPool *_entryPool;
  REDAFastBufferPool *_sampleSignaturePool;
  REDAFastBufferPool *_samplePool;
  REDAFastBufferPool *_remoteWriterPool;
  int32_t _maxSamples;
  int32_t _sampleCount;
  int32_t _entryCount;
  int32_t _maxRemoteWriters;
  int32_t _remoteWriterCount;
  REDAInlineList _ackedRemoteWriterList;
  REDAFastBufferPool *_infoPool;
  REDAFastBufferPool *_ptrArrayPool;
  QEXCdrStream *_stream;
  QEXCdrStream *_batchSampleInfoStream;
  PRESTypePlugin *_typePlugin;
  PRESTypePluginEndpointData _typePluginEndpointData;
  void *_deserializationSample;
  int32_t _checkExpiration;
  int32_t _deadlineEnabled;
  PRESContentFilterPolicy *_contentFilter;
  QEXClock *_clock;
  // The virtual writers that samples or announcements would add beyond the limit: logged
  // rate-limited.
  QEXLogRate _virtualWriterLimitLog;
  const PRESSampleInfoHooks *_infoHooks;
  PRESReaderQueueVirtualWriterList *_virtualWriterList;
  int32_t _ownsVirtualWriterList;
  PRESReaderQueueVirtualReader *_virtualReader;
  int32_t _use42eAlignment;
  int32_t _listenerSet;
  PRESReaderQueueListener _listener;
  PRESReaderQueueListenerStorage _listenerParam;
  void *_reader;
  REDAInlineList _committalInfoList;
  PRESReaderQueueIndexManager *_indexManager;
  int32_t _indexConditionCount;
  int32_t _indexCount;
  REDAInlineList _remoteWriterQueueList;
  int32_t _filterOnSerializedOnly;
  char *_serializedSampleBuffer;
  int32_t _serializedSampleBufferSize;
  int32_t _serializedSampleBufferLent;
  uint32_t _serializedSampleMaxSize;
  int32_t _queueKind;  // 1 the reader's own, 2 a topic query's
  PRESTopicQueryQueueInfo _topicQueryQueueInfo;
  PRESReaderQueueSecurity _security;
  int32_t _computeSampleHash;
  REDASequenceNumber _nextReceptionSn;
  int32_t _maxBatchSampleCount;
  int32_t _outstandingLoanCount;
  QEXNtpTime _lastSourceTimestamp;
  PRESPsReaderQueueQueryConditionContentFilterEntry *_queryConditionFilterInfo;
  REDAFastBufferPool *_sampleFilterMemberNodePool;
  uint32_t _queryConditionFilterMask;
  // Committed entries not taken yet, oldest first.
  PRESPsReaderQueueEntry *_polledEntryFirst;
  PRESPsReaderQueueEntry *_polledEntryLast;
  int32_t _polledSampleCount;
  PRESPsReaderQueueEntry *_firstUnreadEntry;

  REDASkiplistDescription _remoteWriterQueueListDescription;
  int32_t _descriptionCreated;
  // The single instance's state.
  int32_t _viewState;
  int32_t _instanceState;
  int32_t _readEntryCount;
  int32_t _unreadEntryCount;
  int32_t _disposedGenerationCount;
  int32_t _noWritersGenerationCount;
  QEXNtpTime _notAliveTime;
  QEXNtpTime _notAliveSourceTimestamp;
  QEXNtpTime _lastCommitTime;
  QEXNtpTime _lastSampleTime;  // deadline base
  MIGRtpsGuid _lastWriterGuid;
  // The instance-state pseudo-entry that stands for the instance in the subscriber's group list.
  PRESPsReaderQueueGroupSample _pseudoSample;
  PRESPsReaderQueueListNode _pseudoSampleNode;  // the second list node; owner: the queue
  int32_t _pseudoSampleSampleState;             // its sample part
  int32_t _pseudoSamplePresent;
  int32_t _pseudoSampleState;
  QEXNtpTime _pseudoSamplePurgeTime;  // infinite at creation
  REDASequenceNumber _pseudoSampleReceptionSn;
  MIGRtpsGuid _pseudoSampleWriterGuid;
  MIGRtpsGuid _pseudoSampleWriterVirtualGuid;
  int32_t _pseudoSampleHasWriterGuid;
  // Exclusive ownership.
  MIGRtpsGuid _ownerGuid;
  MIGRtpsGuid _ownerVirtualGuid;
  int32_t _ownerStrength;  // INT_MIN: no owner
  // Remote writers.
  PRESPsReaderQueueRemoteWriterQueue *_remoteWriterQueueChainFirst;
  PRESPsReaderQueueRemoteWriterQueue *_remoteWriterQueueChainLast;
  int32_t _activeRemoteWriterCount;
  int32_t _isEnabled;
  // The DATA being stored: what its inline QoS said about its coherent set and its addressee.
  REDASequenceNumber _dataCoherentSetSn;
  MIGRtpsGuid _dataDirectedWriteGuid;
};

// ---------------------------------------------------------------------------------------------
// Data model, creation and settings
// ---------------------------------------------------------------------------------------------
void PRESPsReaderQueueProperty_getDefault(PRESPsReaderQueueProperty *property);
int PRESPsReaderQueueProperty_copy(PRESPsReaderQueueProperty *to, const PRESPsReaderQueueProperty *src);
void PRESPsReaderQueueProperty_finalize(PRESPsReaderQueueProperty *property);
// Sequence number (high word signed, low word unsigned), then the index within the batch.
int PRESPsReaderQueueEntry_compare(const void *left, const void *right);
void PRESPsReaderQueue_delete(PRESPsReaderQueue *me);
void PRESPsReaderQueue_setContentFilterPolicy(PRESPsReaderQueue *me, PRESContentFilterPolicy *policy);
void PRESPsReaderQueue_setMinimumSeparation(PRESPsReaderQueue *me, const QEXNtpTime *minimumSeparation);
void PRESPsReaderQueue_setReaderDataLifecyclePolicy(PRESPsReaderQueue *me,
                                                    const PRESReaderDataLifecycleQosPolicy *policy,
                                                    const QEXNtpTime *now, uint32_t *readConditionState,
                                                    REDAWorker *worker);
int PRESPsReaderQueue_hasOutstandingLoans(PRESPsReaderQueue *me);
PRESReaderQueueVirtualReader *PRESPsReaderQueue_getVirtualReader(PRESPsReaderQueue *me);
// The queue's own virtual writer list passes to the caller (a group-ordered subscriber): the
// queue's deletion leaves it.
void PRESPsReaderQueue_giveUpVirtualWriterList(PRESPsReaderQueue *me);
int PRESPsReaderQueue_initializeSampleInfo(void *info, void *queue);
void PRESPsReaderQueue_finalizeSampleInfo(void *info, void *queue);
void PRESPsReaderQueue_finalizeOdbc(PRESPsReaderQueue *me);
// Closes the database state of the queue's durable reader state, if any, before the reader's
// record goes; a second call (deletion's) does nothing.
void PRESPsReaderQueue_finalizeDurableState(PRESPsReaderQueue *me);

// ---------------------------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------------------------
// The sample kind of PRESPsReaderQueue_addSample: a data sample; any other value is a not-alive
// notification.
constexpr int32_t PRES_PS_READER_QUEUE_SAMPLE_KIND_DATA = 0;
// 1 when a sample may become visible after the queue's last one by source timestamp: not earlier
// than it, at the same time only from a writer whose GUID is not greater, and not from beyond the
// tolerance ahead of referenceTime.
int PRESPsReaderQueue_isSampleInDestinationOrder(PRESPsReaderQueue *me, const PRESPsReaderQueueSample *sample,
                                                 const QEXNtpTime *referenceTime, const QEXNtpTime *tolerance);
// The first visible sample, in the polled order, of that original virtual writer with that
// virtual sequence number; null when there is none.
PRESPsReaderQueueSample *PRESPsReaderQueue_findEntrySampleByVirtualSn(PRESPsReaderQueue *me,
                                                                      const MIGRtpsGuid *virtualWriterGuid,
                                                                      const REDASequenceNumber *virtualSn);

// ---------------------------------------------------------------------------------------------
// Storing received data
// ---------------------------------------------------------------------------------------------
// Turns one DATA (or batch, or local sample) into entries of entryList: the allocate pass makes
// the entries and samples, the deserialize pass fills their data. 1, or 0 after giving back every
// entry of the list.
int PRESPsReaderQueue_storeSampleToEntry(PRESPsReaderQueue *me, int *failReason, int32_t *count,
                                         REDAInlineList *entryList,
                                         PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                         const MIGGeneratorSample *data,
                                         const PRESCstReaderCollatorLocalData *localData,
                                         PRESSecurityHandle decodingKeyHandle, int32_t writerStrength, int inBatch,
                                         int checkVirtualWriter, int allocate, int deserialize, REDAWorker *worker);
int PRESPsReaderQueue_storeInlineQos(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                     const MIGGeneratorSample *data, const PRESCstReaderCollatorLocalData *localData,
                                     PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue, REDAWorker *worker);
int PRESPsReaderQueue_storeBatchSampleInfo(PRESPsReaderQueue *me, int32_t *serializedDataLength,
                                           PRESPsReaderQueueEntry *entry, PRESPsReaderQueueSample *sample,
                                           const MIGGeneratorSample *data,
                                           PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                           const PRESPsReaderQueueSample *previousSample);
int PRESPsReaderQueue_storeSampleData(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                      PRESPsReaderQueueSample *sample, const MIGGeneratorSample *data,
                                      const PRESCstReaderCollatorLocalData *localData,
                                      PRESSecurityHandle decodingKeyHandle, int32_t serializedDataLength,
                                      REDAWorker *worker);
// failReason 1: the sample limit; 2: out of resources.
PRESPsReaderQueueEntry *PRESPsReaderQueue_getQueueEntry(PRESPsReaderQueue *me, int *failReason, int withSample,
                                                        int sampleHasData, int allocateDataNow, int checkLimit);
void PRESPsReaderQueue_returnQueueEntry(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry);
void PRESPsReaderQueue_returnQueueSample(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                         PRESPsReaderQueueSample *sample);
// size -1: the type's maximum serialized size.
char *PRESPsReaderQueue_getSampleBuffer(PRESPsReaderQueue *me, int32_t *sizeOut, const void *sample, int32_t size,
                                        int encode);
char *PRESPsReaderQueue_getSampleBufferWithSize(PRESPsReaderQueue *me, int32_t size);
void PRESPsReaderQueue_returnSampleBuffer(PRESPsReaderQueue *me, char *buffer);
