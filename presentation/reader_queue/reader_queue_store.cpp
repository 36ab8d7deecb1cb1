// Storing received data in the unkeyed reader queue: the entries of one DATA, batch or local
// sample with their samples, the inline QoS of a received DATA, the per-sample information of a
// batch and the payload (filters on serialized data, sample hash, deserialization); entries,
// samples and serialized-sample buffers taken and given back.
//
// The inline-QoS walk, the batch records' timestamps, numbers and parameters and the payload
// decoding are the ones the keyed collator runs (presentation/store/store_walk.h): everything
// is read within its bounds, vendor-range ids only from this system's own senders, and an
// original writer (0x0061) only from a relay of this system's own.
#include <cstdint>
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/pres_log.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/store/store_walk.h"

// ACTION is a whole statement, such as return nullptr, so a failed check leaves the method that
// uses the macro. Code after such a line may take it that the condition did not hold.
#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (COND), (TEXT), ACTION)
#define PRES_QUEUE_ERROR(METHOD, ...) PRES_logError(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), __VA_ARGS__)
#define PRES_QUEUE_WARNING(METHOD, ...) PRES_logWarning(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), __VA_ARGS__)
// A fault of a peer's sample: noted for the drop's one log line, the detail as a warning.
#define PRES_QUEUE_INPUT_FAULT(METHOD, FAULT, ...) \
  PRES_logInputFault(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (FAULT), __VA_ARGS__)

using namespace pres_collator;

namespace {

using Queue = PRESPsReaderQueue;
using Entry = PRESPsReaderQueueEntry;
using Sample = PRESPsReaderQueueSample;
using WriterQueue = PRESPsReaderQueueRemoteWriterQueue;

// The values getQueueEntry and storeSampleToEntry put in failReason. The limit reason arises only
// when getQueueEntry is called with checkLimit set. The calls made by storeSampleToEntry pass 0
// there, so a failed allocation in that method reports only the out-of-resources reason.
constexpr int kFailReasonLimit = 1;
constexpr int kFailReasonOutOfResources = 2;

// The queue's side of the walks it shares with the keyed collator.
struct QueueWalkTraits {
  using Store = Queue;
  using Entry = PRESPsReaderQueueEntry;
  using Sample = PRESPsReaderQueueSample;
  using RemoteWriterQueue = WriterQueue;
  static constexpr bool kKeyed = false;
  static constexpr uint32_t kSubmodule = PRESLog_SUBMODULE_READER_QUEUE;
  static constexpr const char *kInlineQosMethod = "PRESPsReaderQueue_storeInlineQos";
  static constexpr const char *kSentinelMissing = "sentinel not found in inline params";
  static uint32_t &inlineQosMask(Entry *entry) { return entry->receivedInlineQosBitmap; }
  static int32_t &topicQueryFlag(Entry *entry) { return entry->isTopicQuerySample; }
  static MIGRtpsGuid &sampleVirtualWriterGuid(Sample *sample) { return sample->virtualWriterGuid; }
  static REDASequenceNumber &sampleVirtualSn(Sample *sample) { return sample->virtualSn; }
  static bool isRelay(const RemoteWriterQueue *queue) { return queue->serviceQos == PRES_PERSISTENCE_SERVICE_QOS; }
};

// These four helpers turn a list node pointer straight into its owner, so listNode must stay the
// first member of the entry and node the first member of the sample. Moving either one would make
// every list walk here read wrong addresses.
Entry *firstEntryOf(REDAInlineList *list) { return reinterpret_cast<Entry *>(REDAInlineList_getFirst(list)); }
Entry *nextEntryOf(Entry *entry) { return reinterpret_cast<Entry *>(entry->listNode.next); }
Sample *firstSampleOf(Entry *entry) { return reinterpret_cast<Sample *>(REDAInlineList_getFirst(&entry->sampleList)); }
Sample *nextSampleOf(Sample *sample) { return reinterpret_cast<Sample *>(sample->node.next); }

// Clears the whole record without releasing anything, so it may run only on a record that holds no
// data. Zero is already right for most fields: no user data, none owned, and a contentFilterResult
// of 0, meaning not evaluated yet. The sequence numbers need an explicit unknown, because zero is
// a distinct value.
void initializeSample(Sample *sample, Entry *entry) {
  std::memset(static_cast<void *>(sample), 0, sizeof(*sample));
  REDAInlineListNode_init(&sample->node);
  REDAInlineList_init(&sample->filterMembership);
  sample->entry = entry;
  sample->sampleState = PRES_NOT_READ_SAMPLE_STATE;
  sample->sn = kSnUnknown;
  sample->virtualSn = kSnUnknown;
  sample->relatedOriginalVirtualSn = kSnUnknown;
  PRESSampleHash_initialize(&sample->sampleHash);
}

// A sample joins its entry and the queue's sample count.
void addSampleToEntry(Queue *me, Entry *entry, Sample *sample) {
  sample->entry = entry;
  REDAInlineList_addNodeToBackEA(&entry->sampleList, &sample->node);
  entry->sampleCount = entry->sampleList._size;
  // The queue's _entryCount grows by one for each sample, not for each entry: an entry with three
  // batch samples adds 3. This is the figure getQueueEntry compares with _maxSamples, and
  // releaseSample takes the same one off again.
  ++me->_entryCount;
  entryCountChanged(me);
}

// An entry whose unread samples the application will never see once given back: a visible
// entry (it has a reception number) of a queue under application acknowledgement. An entry given
// back before it was visible is the protocol's to receive again, not acknowledged.
bool underApplicationAcknowledgement(const Queue *me, const Entry *entry) {
  // Without a virtual writer list there is nowhere to record an acknowledgement. An entry flagged
  // autoAcknowledge qualifies even when it has no reception number yet.
  return me->_virtualWriterList != nullptr &&
         me->_property.reliabilityQos.acknowledgmentKind != PRES_PROTOCOL_ACKNOWLEDGMENT_MODE &&
         (entry->autoAcknowledge || !snIsUnknown(entry->receptionSn));
}

// Acknowledges a sample given back unread under application acknowledgement: on its original
// virtual writer and, when that is another, on the sending writer's. Returns whether a virtual
// writer's state changed (for a single persist at the end).
bool autoAcknowledge(Queue *me, Entry *entry, Sample *sample, int persistNow, const char *method) {
  // A sample the application has already read is left alone here; only one still in the not-read
  // state is acknowledged on its way back to the pool.
  if (sample->sampleState != PRES_NOT_READ_SAMPLE_STATE || !underApplicationAcknowledgement(me, entry)) {
    return false;
  }
  bool changed = false;
  int modified = 0;
  // The original writer is acknowledged by the virtual number and the sending writer, further
  // down, by the sample's own number. If writer A's sample 7 arrives through sender B as B's 12, A
  // is acknowledged for 7 and B for 12. A failure is logged and does not stop the sample from
  // being given back.
  if (!PRESPsReaderQueue_acknowledgeVirtualSample(me, &modified, entry->originalVirtualWriter,
                                                  &entry->originalVirtualWriterGuid, &sample->virtualSn, nullptr,
                                                  persistNow)) {
    PRES_QUEUE_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "automatically acknowledge sample");
  } else if (modified) {
    changed = true;
  }
  if (entry->hasRemoteWriterGuids && !guidEquals(entry->originalVirtualWriterGuid, entry->remoteVirtualWriterGuid)) {
    modified = 0;
    if (!PRESPsReaderQueue_acknowledgeVirtualSample(me, &modified, nullptr, &entry->remoteVirtualWriterGuid,
                                                    &sample->sn, nullptr, persistNow)) {
      PRES_QUEUE_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "automatically acknowledge sample");
    } else if (modified) {
      changed = true;
    }
  }
  return changed;
}

// Both pointers are tested before the call because a queue may have no virtual writer list or no
// virtual reader. persist uses _virtualReader without a test of its own, so it must be called only
// after this returned true.
bool usesOdbc(const Queue *me) {
  return me->_virtualWriterList != nullptr && me->_virtualReader != nullptr &&
         PRESReaderQueueVirtualReader_usesOdbc(me->_virtualReader);
}

void persist(Queue *me, PRESReaderQueueVirtualWriter *virtualWriter, const char *text, const char *method) {
  // A virtual writer that a lookup did not find arrives as null and is passed over. A failed write
  // is only logged, so giving back the entry goes on.
  if (virtualWriter != nullptr && !PRESReaderQueueVirtualReader_persistVirtualWriter(me->_virtualReader, virtualWriter, 1)) {
    PRES_QUEUE_ERROR(method, &QEX_LOG_ANY_s, text);
  }
}

// Gives back one sample of an entry: automatic acknowledgement, its own data, its pool record.
void releaseSample(Queue *me, Entry *entry, Sample *sample, int persistNow, bool *changed, const char *method) {
  // The acknowledgement reads the sample's state and numbers, so it must come before the record
  // returns to its pool. The changed flag is only ever raised here, never cleared, which lets a
  // caller gather one answer over several samples.
  if (autoAcknowledge(me, entry, sample, persistNow, method) && changed != nullptr) {
    *changed = true;
  }
  releaseStoreUserData(me, sample);
  // The node is unlinked only if it is in this entry's list. The unlinking is also what ends the
  // loop in returnQueueEntry, which keeps taking the first sample until none is left.
  if (sample->node.inlineList == &entry->sampleList) {
    REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
    entry->sampleCount = entry->sampleList._size;
  }
  if (me->_entryCount > 0) {
    --me->_entryCount;
    entryCountChanged(me);
  }
  // The entry's embedded first sample is part of the entry's own memory and goes back with it.
  // Only records taken from the sample pool may be returned there.
  if (sample != &entry->firstSample) {
    REDAFastBufferPool_returnBuffer(me->_samplePool, sample);
  }
}

void returnEntryList(Queue *me, REDAInlineList *entryList) {
  while (Entry *entry = firstEntryOf(entryList)) {
    // The entry has to leave the list before it is given back, since its list node lies inside the
    // memory that returns to the pool.
    REDAInlineList_removeNodeEA(entryList, &entry->listNode);
    PRESPsReaderQueue_returnQueueEntry(me, entry);
  }
}

// Entries left without samples leave the list and go back.
void returnEmptyEntries(Queue *me, REDAInlineList *entryList) {
  for (Entry *e = firstEntryOf(entryList); e != nullptr;) {
    // The successor is read first, because the entry may be back in its pool before the loop moves
    // on.
    Entry *next = nextEntryOf(e);
    if (e->sampleList._size == 0) {
      REDAInlineList_removeNodeEA(entryList, &e->listNode);
      PRESPsReaderQueue_returnQueueEntry(me, e);
    }
    e = next;
  }
}

// The duplicate check of one sample: its virtual sequence number is not above the last one
// committed for its original virtual writer. -1 when the virtual writer cannot be had, 1 a
// duplicate, 0 not.
int isDuplicate(Queue *me, Entry *entry, Sample *sample, WriterQueue *queue) {
  constexpr const char *METHOD = "PRESPsReaderQueue_storeSampleToEntry";
  PRESReaderQueueVirtualWriter *vw = nullptr;
  // The common case: the sample belongs to the sender's own virtual writer, which the remote
  // writer queue already holds, so no lookup is needed.
  if (queue != nullptr && guidEquals(sample->virtualWriterGuid, queue->virtualGuid)) {
    vw = queue->virtualWriter;
  } else {
    // A queue's sample names another writer only when the queue relays (the inline QoS walk sees
    // to that): it counts against the relays' limit. At that limit the sample is no duplicate of a
    // writer the reader keeps; making it visible then loses it for the limit.
    int reason = 0;
    vw = queue != nullptr ? assertNamedVirtualWriter(me, sample->virtualWriterGuid, true, 1, &reason)
                          : PRESReaderQueueVirtualWriterList_assertVirtualWriter(
                                me->_virtualWriterList, me->_virtualReader, &reason, &sample->virtualWriterGuid, 1);
    if (vw == nullptr) {
      if (reason == PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES) return 0;
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "find virtual writer entry");
      return -1;
    }
  }
  entry->originalVirtualWriter = vw;
  // With 10 as the last committed number, samples 9 and 10 are duplicates and 11 is not. Only the
  // committed number is compared and nothing is advanced here, so two records with the same new
  // number in one batch do not count as duplicates of each other. A sender without a virtual
  // writer gives no duplicate.
  const bool duplicate = vw != nullptr && snCompare(sample->virtualSn, vw->lastCommittedVirtualSn) <= 0;
  entry->originalVirtualWriter = nullptr;
  return duplicate ? 1 : 0;
}

// What the queue filters and hashes on the serialized form of a sample, with the stream at its
// data (behind an encapsulation header of a first sample).
void filterSerialized(Queue *me, Sample *sample, QEXCdrStream *s) {
  PRESFilterSampleInfo info = filterSampleInfoOf(sample);
  char *const dataStart = QEXCdrStream_getCurrentPosition(s);
  PRESContentFilterPolicy *cf = me->_contentFilter;
  // A contentFilterResult of 0 means undecided, 1 passed and 2 filtered out. The filter runs only
  // while the result is 0, so a verdict that came with the sample is kept and not computed again.
  if (cf != nullptr && cf->evaluate != nullptr && sample->contentFilterResult == 0 && cf->evaluateOnSerialized != nullptr &&
      cf->evaluateOnSerializedEnabled) {
    sample->contentFilterResult = cf->evaluateOnSerialized(cf->filterData, cf->handle, s, &info) ? 1 : 2;
  }
  // Query conditions are not evaluated for a sample the reader's filter has rejected, nor for one
  // without data of its own.
  if (me->_queryConditionFilterMask == 0 || sample->contentFilterResult == 2 || !sample->ownsUserData ||
      me->_queryConditionFilterInfo == nullptr) {
    return;
  }
  // Visits the set bits from the lowest up, as mask &= mask - 1 clears the lowest one each time: a
  // mask of binary 1010 gives index 1, then 3. Because the indexes only rise, the first one beyond
  // the filter table ends the loop.
  for (uint32_t mask = me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
    const int i = __builtin_ctz(mask);
    if (i >= me->_property.maxQueryConditionFilters) {
      break;
    }
    const PRESPsReaderQueueQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[i];
    // A condition that cannot work on serialized data gets neither bit, so it stays recognizable
    // as not evaluated instead of looking like one that failed.
    if (filter.evaluateOnSerialized == nullptr) {
      continue;
    }
    // The content filter and each earlier query filter may have moved the stream, so every filter
    // starts again from the beginning of the sample's data.
    QEXCdrStream_setCurrentPosition(s, dataStart);
    const uint32_t bit = 1u << i;
    if (filter.evaluateOnSerialized(filter.filterData, filter.handle, s, &info)) {
      sample->queryPassedMask |= bit;
    }
    // The evaluated bit is set for either outcome and the passed bit only for a match. If filters
    // 0 and 2 run and only 0 matches, queryPassedMask gets binary 001 and queryEvaluatedMask
    // binary 101.
    sample->queryEvaluatedMask |= bit;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entries, samples and buffers
// ---------------------------------------------------------------------------------------------
PRESPsReaderQueueEntry *PRESPsReaderQueue_getQueueEntry(PRESPsReaderQueue *me, int *failReason, int withSample,
                                                        int sampleHasData, int allocateDataNow, int checkLimit) {
  constexpr const char *METHOD = "PRESPsReaderQueue_getQueueEntry";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || failReason == nullptr,
                          "me == ((void *)0) || failReason == ((void *)0)", return nullptr);
  // A negative _maxSamples means no limit. With a limit of 5 the call is refused once 5 samples
  // are held. Callers that pass checkLimit as 0 must have made sure of the room themselves.
  if (checkLimit && me->_maxSamples >= 0 && me->_entryCount >= me->_maxSamples) {
    *failReason = kFailReasonLimit;
    return nullptr;
  }
  auto *entry = static_cast<Entry *>(REDAFastBufferPool_getBuffer(me->_entryPool));
  if (entry == nullptr) {
    PRES_QUEUE_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
    *failReason = kFailReasonOutOfResources;
    return nullptr;
  }
  // A pooled buffer may still hold the values of its last use, so everything is cleared first and
  // then the fields whose neutral value is not zero are set. A new field with such a neutral value
  // needs its own line below.
  std::memset(static_cast<void *>(entry), 0, sizeof(*entry));
  REDAInlineListNode_init(&entry->listNode);
  REDAInlineListNode_init(&entry->writerNode.node);
  entry->writerNode.owner = entry;
  REDAInlineListNode_init(&entry->groupSample.groupNode);
  REDAInlineListNode_init(&entry->groupSample.notReadNode.node);
  entry->groupSample.notReadNode.sample = &entry->groupSample;
  entry->groupSample.reader = me->_reader;
  // The group sample points at states kept elsewhere and does not copy them. View and instance
  // state are the queue's own, shared by all its entries, as an unkeyed queue has a single
  // instance. The sample state starts at the embedded sample and is pointed elsewhere when a
  // batch's pooled samples join.
  entry->groupSample.sampleState = &entry->firstSample.sampleState;
  entry->groupSample.viewState = &me->_viewState;
  entry->groupSample.instanceState = &me->_instanceState;
  REDAInlineList_init(&entry->sampleList);
  entry->queue = me;
  entry->sn = kSnUnknown;
  entry->originalVirtualSn = kSnZero;  // zero: no original writer information
  entry->setFirstSn = kSnUnknown;
  entry->relatedOriginalVirtualSn = kSnUnknown;
  entry->receptionSn = kSnUnknown;
  entry->lifespan = kInfinite;
  entry->expirationTime = kInfinite;
  // The lowest 32-bit value, -2147483648, so that no real strength compares below an entry whose
  // strength has not been set yet.
  entry->ownershipStrength = static_cast<int32_t>(0x80000000u);
  entry->isDirectedToReader = 1;
  initializeSample(&entry->firstSample, entry);
  // The batch path takes this exit: its samples come from the sample pool, nothing is counted yet,
  // and the embedded sample only holds the batch's source timestamp for the records to refer to.
  if (!withSample) {
    return entry;
  }
  Sample *sample = &entry->firstSample;
  if (!sampleHasData) {
    if (me->_deserializationSample == nullptr) {
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "shared sample");
      REDAFastBufferPool_returnBuffer(me->_entryPool, entry);
      *failReason = kFailReasonOutOfResources;
      return nullptr;
    }
    // A sample without data borrows the queue's one shared sample. With ownsUserData at 0 the
    // entry does not count it as its own, and the deserialize step of storeSampleToEntry allocates
    // nothing for it.
    sample->userData = me->_deserializationSample;
    sample->ownsUserData = 0;
  } else if (allocateDataNow && !obtainStoreUserData(me, sample)) {
    PRES_QUEUE_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "sample");
    // The entry goes directly to its pool and not through returnQueueEntry, because no sample has
    // joined it and the queue's count was not raised.
    REDAFastBufferPool_returnBuffer(me->_entryPool, entry);
    *failReason = kFailReasonOutOfResources;
    return nullptr;
  } else {
    sample->ownsUserData = 1;  // its data comes with the deserialize pass when not now
  }
  addSampleToEntry(me, entry, sample);
  return entry;
}

// Gives back one sample and acknowledges it with immediate persistence. The entry stays where it
// is even when this was its last sample, so the caller has to give back an empty entry, as
// returnEmptyEntries does. The sample pointer must not be used afterwards.
void PRESPsReaderQueue_returnQueueSample(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                         PRESPsReaderQueueSample *sample) {
  constexpr const char *METHOD = "PRESPsReaderQueue_returnQueueSample";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || entry == nullptr || sample == nullptr || sample->entry != entry,
                          "me == ((void *)0) || entry == ((void *)0) || sample == ((void *)0) || sample->entry != entry",
                          return);
  releaseSample(me, entry, sample, 1, nullptr, METHOD);
}

// Gives back all that the entry holds and then the entry itself. It does not touch the entry's own
// list node, so a caller that keeps the entry in a list must unlink it first.
void PRESPsReaderQueue_returnQueueEntry(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry) {
  constexpr const char *METHOD = "PRESPsReaderQueue_returnQueueEntry";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || entry == nullptr, "me == ((void *)0) || entry == ((void *)0)",
                          return);
  // Several samples: the durable virtual writers are persisted once, at the end.
  const bool single = entry->sampleList._size <= 1;
  // One sample is persisted as it is acknowledged. For an entry of three samples, each
  // acknowledgement runs with persistNow at 0 and the virtual writers are written once after the
  // loop.
  const int persistNow = single ? 1 : 0;
  bool changed = false;
  while (Sample *sample = firstSampleOf(entry)) {
    releaseSample(me, entry, sample, persistNow, &changed, METHOD);
  }
  // The embedded record of an entry whose samples all left it earlier holds nothing of its own.
  releaseStoreUserData(me, &entry->firstSample);
  // Runs only if some acknowledgement changed a writer's state. The original writer is found by
  // its GUID when the entry has no pointer to it, and the sending writer is added under the same
  // test autoAcknowledge uses, so a writer that is both is persisted once.
  if (!single && changed && usesOdbc(me)) {
    PRESReaderQueueVirtualWriter *original =
        entry->originalVirtualWriter != nullptr
            ? entry->originalVirtualWriter
            : PRESReaderQueueVirtualWriterList_findVirtualWriter(me->_virtualWriterList, &entry->originalVirtualWriterGuid);
    persist(me, original, "error persisting original virtual writer", METHOD);
    if (entry->hasRemoteWriterGuids && !guidEquals(entry->originalVirtualWriterGuid, entry->remoteVirtualWriterGuid)) {
      persist(me,
              PRESReaderQueueVirtualWriterList_findVirtualWriter(me->_virtualWriterList, &entry->remoteVirtualWriterGuid),
              "error persisting virtual writer", METHOD);
    }
  }
  // The group sample is embedded in the entry, so it must leave the group list before the entry's
  // memory is returned, or that list would keep a link into a recycled buffer.
  if (me->_virtualWriterList != nullptr && entry->groupSample.groupNode.inlineList != nullptr) {
    PRESPsReaderQueueGroupSampleList_removeSample(&me->_virtualWriterList->groupSampleList, &entry->groupSample);
  }
  if (entry->signature != nullptr) {
    REDAFastBufferPool_returnBuffer(me->_sampleSignaturePool, entry->signature);
    entry->signature = nullptr;
  }
  REDAFastBufferPool_returnBuffer(me->_entryPool, entry);
}

char *PRESPsReaderQueue_getSampleBuffer(PRESPsReaderQueue *me, int32_t *sizeOut, const void *sample, int32_t size,
                                        int encode) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getSampleBuffer", me == nullptr || sizeOut == nullptr,
                          "me == ((void *)0) || size == ((void *)0)", return nullptr);
  return PRESStore_getSampleBuffer(me, sizeOut, sample, size, encode);
}

char *PRESPsReaderQueue_getSampleBufferWithSize(PRESPsReaderQueue *me, int32_t size) {
  // A negative size is refused here together with a null queue; a size of zero is passed on.
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getSampleBufferWithSize", me == nullptr || size < 0,
                          "me == ((void *)0)", return nullptr);
  return PRESStore_getSampleBufferWithSize(me, size);
}

void PRESPsReaderQueue_returnSampleBuffer(PRESPsReaderQueue *me, char *buffer) {
  constexpr const char *METHOD = "PRESPsReaderQueue_returnSampleBuffer";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_QUEUE_PRECONDITION(METHOD, buffer == nullptr, "buffer == ((void *)0)", return);
  PRESStore_returnSampleBuffer(me, buffer);
}

// ---------------------------------------------------------------------------------------------
// Inline QoS
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_storeInlineQos(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                     const MIGGeneratorSample *data, const PRESCstReaderCollatorLocalData *localData,
                                     PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue, REDAWorker *) {
  constexpr const char *METHOD = QueueWalkTraits::kInlineQosMethod;
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_QUEUE_PRECONDITION(METHOD, entry == nullptr, "entry == ((void *)0)", return 0);
  PRES_QUEUE_PRECONDITION(METHOD, data == nullptr && localData == nullptr,
                          "(data == ((void *)0) && localData == ((void *)0))", return 0);
  PRES_QUEUE_PRECONDITION(METHOD, localData != nullptr && remoteWriterQueue == nullptr,
                          "localData != ((void *)0) && remoteWriterQueue == ((void *)0)", return 0);
  // A sample from a local writer carries no inline QoS to parse. The writer's own identity is
  // filled in first, so that whatever takeLocalIdentity sets on the entry afterwards stands.
  if (localData != nullptr) {
    entry->originalVirtualWriterGuid = remoteWriterQueue->virtualGuid;
    entry->isDirectedToReader = 1;
    takeLocalIdentity(entry, localData);
    return 1;
  }
  StoreInlineQosFindings findings;
  int result = 1;
  // These two queue fields carry findings from the walk back to this method. They are reset for
  // each DATA, since otherwise a DATA without those parameters would take on the coherent set or
  // the directed reader of the one before.
  me->_dataCoherentSetSn = kSnUnknown;
  me->_dataDirectedWriteGuid = GUID_UNKNOWN;
  // In an RTPS DATA submessage this flag says that inline QoS is present. Without it the walk is
  // skipped and the method succeeds with the defaults below.
  if (data->flags & 0x02) {
    // Zero and negative results both fail the whole DATA here. storeBatchSampleInfo is more
    // lenient: there a negative result drops only the one sample.
    result = walkInlineQos<QueueWalkTraits>(me, entry, data, remoteWriterQueue, &findings) > 0 ? 1 : 0;
  }
  entry->setFirstSn = me->_dataCoherentSetSn;
  if (remoteWriterQueue != nullptr) {
    // A GUID that is still zero after the walk was not named by the sender, so the sending
    // writer's virtual GUID stands in. This must follow the walk, or it would hide which of them
    // were given.
    if (guidIsZero(entry->originalVirtualWriterGuid)) {
      entry->originalVirtualWriterGuid = remoteWriterQueue->virtualGuid;
    }
    if (guidIsZero(entry->sourceGuid)) {
      entry->sourceGuid = remoteWriterQueue->virtualGuid;
    }
  }
  // A zero GUID means the sample is addressed to no reader in particular, so it counts as directed
  // to this one. Any other GUID must equal the reader's own.
  entry->isDirectedToReader =
      guidIsZero(me->_dataDirectedWriteGuid) || guidEquals(me->_dataDirectedWriteGuid, me->_property.guid) ? 1 : 0;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Batch sample information
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_storeBatchSampleInfo(PRESPsReaderQueue *me, int32_t *serializedDataLength,
                                           PRESPsReaderQueueEntry *entry, PRESPsReaderQueueSample *sample,
                                           const MIGGeneratorSample *data,
                                           PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                           const PRESPsReaderQueueSample *previousSample) {
  constexpr const char *METHOD = "PRESPsReaderQueue_storeBatchSampleInfo";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || serializedDataLength == nullptr || entry == nullptr || sample == nullptr ||
                              data == nullptr,
                          "me == ((void *)0) || serializedDataLength == ((void *)0) || entry == ((void *)0) || "
                          "sample == ((void *)0) || data == ((void *)0)",
                          return 0);
  QEXCdrStream *info = me->_batchSampleInfoStream;
  auto fail = [&]() {
    PRES_QUEUE_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize batch sample info");
    return 0;
  };
  BatchRecord record{};
  if (!readBatchRecord(info, &record)) {
    return fail();
  }
  // The first record refers to the embedded sample, where storeSampleToEntry has put the timestamp
  // of the whole DATA. Each later record refers to the sample of the record before it.
  const Sample *defaults = previousSample != nullptr ? previousSample : &entry->firstSample;
  if (!readBatchRecordTimeAndSn<QueueWalkTraits>(info, record, sample, previousSample, defaults->sourceTimestamp,
                                                 defaults->hasSourceTimestamp, data->virtualSn)) {
    return fail();
  }
  *serializedDataLength = record.serializedDataLength;
  // The dropped flag is tested before the data flag and wins if both are set. The record's length
  // is kept, because the caller still has to step over that many payload bytes.
  if (record.flags & kBatchDropped) {
    // Key only: an unkeyed reader has no instance for it.
    sample->isDropped = 1;
    sample->userData = nullptr;
    sample->ownsUserData = 0;
  } else if (record.flags & kBatchData) {
    // Only the ownership is noted. The user data itself stays null until storeSampleToEntry
    // obtains it, in the same call or in the later deserialize pass.
    sample->ownsUserData = 1;
  } else {
    // With neither flag the record has no payload: the sample borrows the shared one and the
    // length is forced to 0, so the payload stream does not move for it.
    sample->userData = me->_deserializationSample;
    sample->ownsUserData = 0;
    *serializedDataLength = 0;
  }
  // These are the values for a record that names nothing else: the sending writer and the sample's
  // own number. They have to be set before the inline-QoS walk, which may replace them.
  sample->virtualWriterGuid = entry->remoteVirtualWriterGuid;
  sample->virtualSn = sample->sn;
  sample->relatedOriginalVirtualWriterGuid = GUID_UNKNOWN;
  sample->relatedOriginalVirtualSn = kSnUnknown;
  sample->statusFlags = 0;
  sample->relatedReaderGuid = GUID_UNKNOWN;
  sample->relatedSourceGuid = GUID_UNKNOWN;
  sample->sourceGuid = entry->sourceGuid;
  gotoBatchRecordInlineQos(info, record);
  if (record.flags & kBatchInlineQos) {
    // Both conditions are needed for a relay: the DATA comes from this system's own vendor id, and
    // the sending queue has the persistence service kind.
    const bool own = isOwnVendor(data->sourceVendorId);
    const bool relay = own && remoteWriterQueue != nullptr && QueueWalkTraits::isRelay(remoteWriterQueue);
    StoreInlineQosFindings findings;
    const int walk = walkBatchSampleInlineQos<QueueWalkTraits>(info, sample, own, relay, nullptr, &findings, METHOD);
    // Zero means the parameters could not be read, which also leaves the position of the next
    // record in doubt, so the batch fails. A negative result concerns only this sample.
    if (walk == 0) {
      return fail();
    }
    if (walk < 0) {
      // A parameter this reader must understand and does not: the sample is dropped, its payload
      // still skipped by its length.
      sample->isDropped = 1;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Sample payload
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_storeSampleData(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                      PRESPsReaderQueueSample *sample, const MIGGeneratorSample *data,
                                      const PRESCstReaderCollatorLocalData *localData,
                                      PRESSecurityHandle decodingKeyHandle, int32_t serializedDataLength, REDAWorker *) {
  constexpr const char *METHOD = "PRESPsReaderQueue_storeSampleData";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || entry == nullptr || sample == nullptr ||
                              (data == nullptr && localData == nullptr),
                          "me == ((void *)0) || entry == ((void *)0) || sample == ((void *)0) || (data == ((void "
                          "*)0) && localData == ((void *)0))",
                          return 0);
  constexpr uint32_t SUBMODULE = PRESLog_SUBMODULE_READER_QUEUE;
  // A local sample is copied from the writer's object, so the stream, the decoding and the
  // serialized filters below play no part in it.
  if (localData != nullptr) {
    return copyLocalData<SUBMODULE>(me, sample, localData->userData, METHOD);
  }
  // The caller must have placed this stream at the first byte of the sample's payload, as start is
  // taken from its current position.
  QEXCdrStream *stream = me->_stream;
  // A declared length never reaches past the payload.
  char *const start = samplePayloadStart<SUBMODULE>(stream, serializedDataLength, METHOD);
  if (start == nullptr) {
    return 0;
  }
  // The first sample of a DATA carries the encapsulation header; a batch's samples follow one
  // header read for the whole batch.
  const bool first = sample == &entry->firstSample;
  bool failed = false;
  if (!sample->isDropped) {
    const PRESContentFilterPolicy *cf = me->_contentFilter;
    const bool cfPending = cf != nullptr && cf->evaluate != nullptr && sample->contentFilterResult == 0;
    // This extra pass over the payload is made only when there is something to evaluate: an active
    // query condition, or a reader filter whose result is still 0. It opens its own window,
    // separate from the one used for deserialization.
    if (filtersOnSerialized(me) && (me->_queryConditionFilterMask != 0 || cfPending)) {
      StreamGuard guard(stream);
      QEXCdrStreamState window{};
      QEXCdrStream decoded;
      QEXCdrStream *s = nullptr;
      failed = !openPayloadWindow<SUBMODULE>(me, stream, &window, &decoded, &s, serializedDataLength,
                                             decodingKeyHandle, METHOD);
      // Only a sample embedded in its entry has a header to step over here. For a pooled batch
      // sample the header was read once, before the first record.
      if (!failed && first && !readEncapsulation(s)) {
        PRES_QUEUE_INPUT_FAULT(METHOD, "encapsulation header of the sample cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize encapsulation");
        failed = true;
      }
      if (!failed) {
        alignSampleData(me, s, !first);
        filterSerialized(me, sample, s);
      }
    }
    // A Java reader whose content filter has no serialized form is an exception: its sample is
    // deserialized even if the result is already 2. For the others a result of 2 skips hashing and
    // deserialization.
    const bool java = me->_typePlugin->languageKind == PRES_TYPEPLUGIN_JAVA_LANGUAGE;
    // Filtered out, by the writer's information or the reader's own filter just now: not read.
    const bool skip = filtersOnSerialized(me) && sample->contentFilterResult == 2 &&
                      !(java && cf != nullptr && cf->evaluateOnSerialized == nullptr);
    if (!skip && !failed) {
      StreamGuard guard(stream);
      QEXCdrStreamState window{};
      if (!first) {
        QEXCdrStream_setDirtyBit(stream, 0);
      }
      QEXCdrStream decoded;
      QEXCdrStream *s = nullptr;
      failed = !openPayloadWindow<SUBMODULE>(me, stream, &window, &decoded, &s, serializedDataLength,
                                             decodingKeyHandle, METHOD);
      if (!failed) {
        // The hash is taken before deserialization, from the same window. A sample refused while
        // being deserialized shows up as isDropped, which storeSampleToEntry tests after this call
        // returns.
        hashPayload(me, sample, s, first);
        deserializeIntoSample<SUBMODULE>(me, sample, s, first, false, data->sourceVendorId, METHOD);
      }
    }
  }
  // Released before the result is looked at, so a failed sample gives up the decode buffer as
  // well.
  releaseStoreDecodeBuffer(me);
  if (failed) {
    return 0;
  }
  // Moves on from start by the declared length, however far the filters or the deserializer have
  // read. That puts the stream at the next batch sample, also when this one was dropped or
  // filtered out.
  return skipSamplePayload<SUBMODULE>(stream, start, serializedDataLength, METHOD);
}

// ---------------------------------------------------------------------------------------------
// Entries of one delivery
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_storeSampleToEntry(PRESPsReaderQueue *me, int *failReason, int32_t *count,
                                         REDAInlineList *entryList,
                                         PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                         const MIGGeneratorSample *data,
                                         const PRESCstReaderCollatorLocalData *localData,
                                         PRESSecurityHandle decodingKeyHandle, int32_t writerStrength, int inBatch,
                                         int checkVirtualWriter, int allocate, int deserialize, REDAWorker *worker) {
  // Works in one call or two. The allocate pass makes entries and samples and fills in their
  // information; the deserialize pass, with allocate at 0, fills in the payload of the entries
  // already in entryList and needs the same DATA. A result of 1 with an empty list means that
  // everything was dropped or duplicate, not that it failed.
  constexpr const char *METHOD = "PRESPsReaderQueue_storeSampleToEntry";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || entryList == nullptr || (data == nullptr && localData == nullptr),
                          "me == ((void *)0) || entryList == ((void *)0) || (data == ((void *)0) && localData == "
                          "((void *)0))",
                          return 0);
  int reasonStore = 0;
  // getQueueEntry insists on a place for the reason, so a caller that passes null gets a local
  // one.
  int *reason = failReason != nullptr ? failReason : &reasonStore;
  if (localData != nullptr) {
    inBatch = 0;
  } else if (inBatch && data->batchSampleInfo.pointer == nullptr) {
    inBatch = 0;
  }
  const bool checkDuplicates = checkVirtualWriter && me->_virtualWriterList != nullptr;
  // Gives back every entry in the list, not only the one being worked on. After a failure the
  // caller finds the list empty and has nothing left to release.
  auto failAll = [&]() {
    returnEntryList(me, entryList);
    return 0;
  };

  if (!inBatch) {
    Entry *entry = nullptr;
    // In an RTPS DATA submessage this flag says that a data payload is present. A local sample
    // always counts as having data.
    const bool hasData = localData != nullptr || (data->flags & 0x04) != 0;
    REDASequenceNumber localDataSn = kSnUnknown;
    if (allocate) {
      entry = PRESPsReaderQueue_getQueueEntry(me, reason, 1, hasData ? 1 : 0, 0, 0);
      if (entry == nullptr) {
        PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "entry");
        return failAll();
      }
      // The entry joins the list before anything else can fail, so that failAll finds it and gives
      // it back.
      REDAInlineList_addNodeToBackEA(entryList, &entry->listNode);
      if (!PRESPsReaderQueue_storeInlineQos(me, entry, data, localData, remoteWriterQueue, worker)) {
        PRES_QUEUE_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store inline qos");
        return failAll();
      }
      if (localData != nullptr) {
        localDataSn = localData->sn;
        // A local sample without a number gets the one after the last kept: after 41 it becomes
        // 42. Since lastLocalSn moves only at the end, a failed attempt leaves 42 free for the
        // next sample. This needs remoteWriterQueue, which storeInlineQos demands for local data.
        if (snIsUnknown(localDataSn)) {
          localDataSn = snPlusOne(remoteWriterQueue->lastLocalSn);
        }
        entry->sn = localDataSn;
        if (snIsZero(entry->originalVirtualSn)) {
          entry->originalVirtualSn = localDataSn;
        }
      } else {
        entry->sn = data->sn;
      }
      entry->ownershipStrength = writerStrength;
      if (remoteWriterQueue != nullptr) {
        entry->remoteWriterGuid = remoteWriterQueue->writerGuid;
        entry->remoteVirtualWriterGuid = remoteWriterQueue->virtualGuid;
        entry->remoteWriterQueue = remoteWriterQueue;
        entry->hasRemoteWriterGuids = 1;
      }
      Sample *sample = &entry->firstSample;
      if (localData != nullptr) {
        PRESDdsTime_toNtpTime(&sample->sourceTimestamp, &localData->timestamp);
        sample->hasSourceTimestamp = 1;
      } else if (data->flags2 & MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID) {
        sample->sourceTimestamp = data->sourceTimestamp;
        sample->hasSourceTimestamp = 1;
      }
      sample->contentFilterResult = entry->contentFilterResult;
      sample->sn = localData != nullptr ? localDataSn : data->virtualSn;
      sample->virtualWriterGuid = entry->originalVirtualWriterGuid;
      sample->relatedOriginalVirtualWriterGuid = entry->relatedOriginalVirtualWriterGuid;
      sample->relatedOriginalVirtualSn = entry->relatedOriginalVirtualSn;
      // The original number is used when the inline QoS gave one, with zero meaning none. A sample
      // sent as 12 with an original number of 7 gets sn 12 and virtualSn 7; without the original
      // number both are 12.
      sample->virtualSn = !snIsZero(entry->originalVirtualSn) ? entry->originalVirtualSn : sample->sn;
      sample->relatedReaderGuid = entry->relatedReaderGuid;
      sample->relatedSourceGuid = entry->relatedSourceGuid;
      sample->sourceGuid = entry->sourceGuid;
    } else {
      // The deserialize pass works on the first entry in the list, which the allocate pass made.
      // An empty list is an error, but there is nothing to give back.
      entry = firstEntryOf(entryList);
      if (entry == nullptr) {
        PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "entry");
        return 0;
      }
      localDataSn = entry->sn;
    }
    Sample *sample = &entry->firstSample;
    if (localData == nullptr) {
      bufferStream(me->_stream, data->data.pointer, data->data.length, data->flags);
    }
    if (deserialize && hasData) {
      // Data is obtained only for a sample that owns its data and has none yet, so a sample that
      // was filled earlier is not given a second object.
      if (sample->ownsUserData && sample->userData == nullptr && !obtainStoreUserData(me, sample)) {
        PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sample");
        *reason = kFailReasonOutOfResources;
        return failAll();
      }
      sample->serializedSize = localData != nullptr ? 0 : data->data.length;
      if (!PRESPsReaderQueue_storeSampleData(me, entry, sample, data, localData, decodingKeyHandle,
                                             sample->serializedSize, worker)) {
        PRES_QUEUE_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store sample data");
        return failAll();
      }
      if (sample->isDropped) {
        returnEntryList(me, entryList);  // dropped at the type plug-in's request, not failed
        return 1;
      }
    }
    if (checkDuplicates && !sample->isDropped) {
      const int dup = isDuplicate(me, entry, sample, remoteWriterQueue);
      if (dup < 0) {
        return failAll();
      }
      // A duplicate is a success with nothing to deliver: the list is emptied and count does not
      // move.
      if (dup > 0) {
        returnEntryList(me, entryList);
        return 1;
      }
    }
    // Only the allocate pass counts the sample, so calling again to deserialize the same sample
    // does not count it twice.
    if (allocate) {
      if (localData != nullptr) {
        remoteWriterQueue->lastLocalSn = localDataSn;  // only once the sample is kept
      }
      if (count != nullptr) ++*count;
    }
    return 1;
  }

  // A batch.
  Entry *entry = nullptr;
  REDASequenceNumber rememberedVirtualSn = kSnZero;
  MIGRtpsGuid rememberedVirtualWriter = GUID_UNKNOWN;
  QEXCdrStream *info = me->_batchSampleInfoStream;
  if (allocate) {
    bufferStream(me->_stream, data->data.pointer, data->data.length, data->flags);
    // Taken without a sample: the embedded record never joins the entry's list in a batch and
    // serves only as the first record's timestamp reference.
    entry = PRESPsReaderQueue_getQueueEntry(me, reason, 0, 0, 0, 0);
    if (entry == nullptr) {
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "entry");
      return failAll();
    }
    REDAInlineList_addNodeToBackEA(entryList, &entry->listNode);
    if (remoteWriterQueue != nullptr) {
      entry->remoteWriterGuid = remoteWriterQueue->writerGuid;
      entry->remoteVirtualWriterGuid = remoteWriterQueue->virtualGuid;
      entry->remoteWriterQueue = remoteWriterQueue;
      entry->hasRemoteWriterGuids = 1;
    }
    if (!PRESPsReaderQueue_storeInlineQos(me, entry, data, nullptr, remoteWriterQueue, worker)) {
      PRES_QUEUE_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store inline qos");
      return failAll();
    }
    // Kept aside because the entry's originalVirtualWriterGuid is overwritten each time a sample
    // joins it, while these values have to apply to every record of the batch.
    rememberedVirtualSn = entry->originalVirtualSn;
    rememberedVirtualWriter = entry->originalVirtualWriterGuid;
    bufferStream(info, data->batchSampleInfo.pointer, data->batchSampleInfo.length, data->flags);
    if (!readBatchEncapsulation<PRESLog_SUBMODULE_READER_QUEUE>(me, "batch encapsulation header", METHOD)) {
      return failAll();
    }
    entry->sn = data->sn;
    entry->ownershipStrength = writerStrength;
    if (data->flags2 & MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID) {
      entry->firstSample.sourceTimestamp = data->sourceTimestamp;
      entry->firstSample.hasSourceTimestamp = 1;
    }
  } else {
    entry = firstEntryOf(entryList);
    if (entry == nullptr) {
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "entry");
      return 0;
    }
    QEXCdrStream_resetPosition(info);
    bufferStream(me->_stream, data->data.pointer, data->data.length, data->flags);
  }

  if (!allocate) {
    // A deserialize pass over the entries an allocate pass made: each sample's payload was
    // located then.
    for (Entry *e = entry; e != nullptr; e = nextEntryOf(e)) {
      for (Sample *sample = firstSampleOf(e); sample != nullptr;) {
        // The next sample is read first, since this one may be back in its pool before the loop
        // continues.
        Sample *next = nextSampleOf(sample);
        if (deserialize && sample->ownsUserData && !sample->isDropped) {
          if (sample->userData == nullptr && !obtainStoreUserData(me, sample)) {
            PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sample");
            *reason = kFailReasonOutOfResources;
            return failAll();
          }
          // A sample of size 0 still gets its data object, but no payload is read into it.
          if (sample->serializedSize > 0) {
            // The payload the allocate pass located lies in this DATA's payload, or the entries
            // are not this DATA's.
            const int64_t at = sample->serializedPosition - data->data.pointer;
            // With a payload of 100 bytes and a sample of 30, an offset of 70 is accepted and 71
            // is refused. Subtracting the size from the length in 64 bits keeps the comparison
            // clear of overflow.
            if (at < 0 || at > static_cast<int64_t>(data->data.length) - sample->serializedSize) {
              PRES_QUEUE_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store sample data");
              return failAll();
            }
            // Each sample is located by its stored position, because records dropped in the
            // allocate pass leave gaps between the samples that remain.
            QEXCdrStream_setCurrentPosition(me->_stream, sample->serializedPosition);
            if (!PRESPsReaderQueue_storeSampleData(me, e, sample, data, nullptr, decodingKeyHandle,
                                                   sample->serializedSize, worker)) {
              PRES_QUEUE_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store sample data");
              return failAll();
            }
          }
        }
        // The sample leaves at once but its entry stays, even if empty, because the outer loop
        // still needs the entry's link to the next one. Empty entries are collected after the
        // loops.
        if (sample->isDropped) {
          PRESPsReaderQueue_returnQueueSample(me, e, sample);
        }
        sample = next;
      }
    }
    returnEmptyEntries(me, entryList);
    return 1;
  }

  // A sample of the pool that joins no entry goes back with its data.
  auto discard = [me](Sample *sample) {
    // The sample has not been through addSampleToEntry, so it is not in the queue's count.
    // releaseSample would be wrong here, as it would take one off that count.
    releaseStoreUserData(me, sample);
    REDAFastBufferPool_returnBuffer(me->_samplePool, sample);
  };
  Entry *current = entry;
  current->indexInData = 1;
  // The previous record's sample as the next one's reference (timestamp, number), also when it
  // was dropped.
  Sample previousCopy{};
  const Sample *previous = nullptr;
  int32_t records = 0;
  int32_t nextIndex = 2;
  const int32_t declared = data->batchSampleCount;
  while (QEXCdrStream_getCurrentPositionOffset(info) < QEXCdrStream_getBufferLength(info)) {
    if (records >= declared) {
      // More records than the batch counts: the limits were checked against the count.
      PRES_QUEUE_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "store batch sample info");
      return failAll();
    }
    auto *sample = static_cast<Sample *>(REDAFastBufferPool_getBuffer(me->_samplePool));
    if (sample == nullptr) {
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sample");
      *reason = kFailReasonOutOfResources;
      return failAll();
    }
    initializeSample(sample, current);
    // A filter verdict that came with the whole DATA applies to each of its samples, and it keeps
    // the filter from being run again for them.
    sample->contentFilterResult = current->contentFilterResult;
    int32_t length = 0;
    if (!PRESPsReaderQueue_storeBatchSampleInfo(me, &length, current, sample, data, remoteWriterQueue, previous)) {
      discard(sample);
      PRES_QUEUE_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "store batch sample info");
      return failAll();
    }
    // Counted before the sample can be dropped, so that dropped and duplicate records count too
    // when the total is compared with the declared number.
    ++records;
    // An original number given for the whole DATA replaces the writer and number that the record
    // itself supplied.
    if (!snIsZero(rememberedVirtualSn)) {
      sample->virtualSn = rememberedVirtualSn;
      sample->virtualWriterGuid = rememberedVirtualWriter;
    }
    sample->serializedSize = length;
    // The size and position are what the later deserialize pass goes by, so they must be stored
    // before the stream is moved past this payload.
    sample->serializedPosition = QEXCdrStream_getCurrentPosition(me->_stream);
    // A declared length never reaches past the payload.
    if (length > QEXCdrStream_getRemainder(me->_stream)) {
      discard(sample);
      PRES_QUEUE_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "store batch sample info");
      return failAll();
    }
    if (!deserialize || sample->isDropped) {
      QEXCdrStream_incrementCurrentPosition(me->_stream, length);  // located for the deserialize pass
    } else {
      if (sample->ownsUserData && !obtainStoreUserData(me, sample)) {
        discard(sample);
        PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sample");
        *reason = kFailReasonOutOfResources;
        return failAll();
      }
      if (length > 0 &&
          !PRESPsReaderQueue_storeSampleData(me, current, sample, data, nullptr, decodingKeyHandle, length, worker)) {
        discard(sample);
        PRES_QUEUE_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store sample data");
        return failAll();
      }
    }
    if (checkDuplicates && !sample->isDropped) {
      const int dup = isDuplicate(me, current, sample, remoteWriterQueue);
      if (dup < 0) {
        discard(sample);
        return failAll();
      }
      if (dup > 0) {
        // A duplicate in a batch only marks its own sample as dropped and the loop goes on with
        // the next record, whereas a single DATA ends at its duplicate.
        sample->isDropped = 1;
      }
    }
    // A copy is needed because the sample may go back to its pool just below. The copy owns
    // nothing: its user data pointer is not to be used or released.
    previousCopy = *sample;
    previous = &previousCopy;
    if (sample->isDropped) {
      discard(sample);
      continue;
    }
    // The current entry takes its first sample whatever the writer. After that a change of writer
    // starts a new entry: records from A, A, B, A give three entries, holding two, one and one
    // samples. Under reliable virtual reliability each sample gets its own entry, which here makes
    // four.
    if (current->sampleList._size > 0 &&
        (!guidEquals(sample->virtualWriterGuid, current->originalVirtualWriterGuid) ||
         me->_property.virtualReliabilityKind == PRES_RELIABLE_VIRTUAL_RELIABILITY)) {
      Entry *next = PRESPsReaderQueue_getQueueEntry(me, reason, 0, 0, 0, 0);
      if (next == nullptr) {
        discard(sample);
        PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "entry");
        return failAll();
      }
      next->indexInData = nextIndex++;
      // The DATA's inline QoS was stored only on the first entry, so what it set is handed on from
      // entry to entry. A further entry field that holds for the whole DATA has to be copied here
      // too, or only the first entry would have it.
      next->sn = current->sn;
      next->ownershipStrength = current->ownershipStrength;
      next->originalVirtualWriterGuid = current->originalVirtualWriterGuid;
      next->originalVirtualSn = current->originalVirtualSn;
      next->lifespan = current->lifespan;
      next->receivedInlineQosBitmap = current->receivedInlineQosBitmap;
      next->contentFilterResult = current->contentFilterResult;
      next->hasRemoteWriterGuids = current->hasRemoteWriterGuids;
      next->remoteWriterGuid = current->remoteWriterGuid;
      next->remoteVirtualWriterGuid = current->remoteVirtualWriterGuid;
      next->remoteWriterQueue = current->remoteWriterQueue;
      next->sourceGuid = current->sourceGuid;
      next->relatedSourceGuid = current->relatedSourceGuid;
      next->relatedReaderGuid = current->relatedReaderGuid;
      next->isTopicQuerySample = current->isTopicQuerySample;
      next->isDirectedToReader = current->isDirectedToReader;
      next->setFirstSn = current->setFirstSn;
      next->firstSample.sourceTimestamp = current->firstSample.sourceTimestamp;
      next->firstSample.hasSourceTimestamp = current->firstSample.hasSourceTimestamp;
      REDAInlineList_addNodeToBackEA(entryList, &next->listNode);
      current = next;
    }
    addSampleToEntry(me, current, sample);
    // Points the group sample at the first sample actually in the list. The embedded record it
    // pointed at from getQueueEntry never joins the list in a batch, so its state would say
    // nothing about the delivered samples.
    current->groupSample.sampleState = &firstSampleOf(current)->sampleState;
    // The entry takes on its sample's writer, which is what the next record's writer is compared
    // with when deciding whether to start a new entry.
    current->originalVirtualWriterGuid = sample->virtualWriterGuid;
    if (count != nullptr) ++*count;
  }
  if (records != declared) {
    // Fewer records than the batch counts: the batch's two descriptions disagree.
    PRES_QUEUE_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize batch sample info");
    return failAll();
  }
  // If every record was dropped, the entry made in advance is still empty. It is given back here,
  // and the call succeeds with an empty list.
  returnEmptyEntries(me, entryList);
  return 1;
}
