// What the collator's own files share: log sites and messages, time and sequence-number helpers,
// the state-slot index and the list helpers of the collator's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "platform/log.h"
#include "presentation/collator/collator_common.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_local_types.h"
#include "rtps/interpreter.h"

// The collator's messages (presentation module, group 7).
extern const QEXLogMessage PRESLog_COLLATOR_EXCEEDED_MAX_s;         // "exceeded max %s"
// "exceeded max remote virtual writers: dropped what writer 0x%08X,0x%08X,0x%08X,0x%08X named%s"
extern const QEXLogMessage PRESLog_COLLATOR_VIRTUAL_WRITERS_LIMIT_XXXXs;
extern const QEXLogMessage PRESLog_COLLATOR_DESERIALIZE_ERROR_sss;  // "deserialize %s error in topic '%s' with type '%s'"
extern const QEXLogMessage PRESLog_COLLATOR_BATCH_REJECTED_dsd;     // "Batch rejected. ..."
extern const QEXLogMessage PRESLog_COLLATOR_QUERY_CONDITION_MEMORY; // "There was an error allocating memory ..."
extern const QEXLogMessage PRESLog_COLLATOR_NO_SPACE_STRING_d;      // "no space on heap for string of %d characters"
extern const QEXLogMessage PRESLog_COLLATOR_NO_SPACE_STRUCTURE_d;   // "no space on heap for structure of size %d bytes"

// A store's cache statistics copied out; with clearChanges (and not keepChanges) the four change
// counts of the store's record are then set to 0.
inline void PRESPsDataReaderCacheStatus_copyOut(PRESPsDataReaderCacheStatus *stats, PRESPsDataReaderCacheStatus *out,
                                                int keepChanges, int clearChanges) {
  *out = *stats;
  if (clearChanges && !keepChanges) {
    stats->contentFilteredSampleCountChange = 0;
    stats->contentFilteredSampleBytesChange = 0;
    stats->timeFilteredSampleCountChange = 0;
    stats->timeFilteredSampleBytesChange = 0;
  }
}

// The serialized-sample buffers of a store (the collator or the unkeyed queue): the size is the
// type's serialized size of the sample, or the given size (-1: the store's maximum), with payload
// protection when encode is set, and never above 0x7FFFFBFF; the store's preallocated buffer when
// it fits and is free, else a heap buffer aligned to 4; only heap buffers are freed on return.
constexpr int32_t PRES_STORE_SAMPLE_BUFFER_SIZE_MAX = 0x7FFFFBFF;
template <class Store>
char *PRESStore_getSampleBufferWithSize(Store *me, int32_t size) {
  if (size <= me->_serializedSampleBufferSize && me->_serializedSampleBuffer != nullptr &&
      !me->_serializedSampleBufferLent) {
    me->_serializedSampleBufferLent = 1;
    return me->_serializedSampleBuffer;
  }
  void *buffer = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&buffer, static_cast<size_t>(size == 0 ? 4 : size), 4) == nullptr) {
    return nullptr;
  }
  return static_cast<char *>(buffer);
}
template <class Store>
char *PRESStore_getSampleBuffer(Store *me, int32_t *size, const void *userSample, int32_t explicitSize, int encode) {
  int64_t n = 0;
  if (userSample != nullptr) {
    n = me->_typePlugin->getSerializedSampleSizeFnc(me->_typePluginEndpointData, 1, ENCAPSULATION_ID_CDR_LE, 0,
                                                    userSample);
  } else {
    n = explicitSize == -1 ? static_cast<int64_t>(me->_serializedSampleMaxSize) : explicitSize;
  }
  if (n > PRES_STORE_SAMPLE_BUFFER_SIZE_MAX) n = PRES_STORE_SAMPLE_BUFFER_SIZE_MAX;
  if (n < 0) n = 0;
  if (encode && me->_security.participant != nullptr) {
    n = PRESParticipant_getEncodedSerializedSampleSize(me->_security.participant, static_cast<uint32_t>(n));
    if (n > PRES_STORE_SAMPLE_BUFFER_SIZE_MAX) n = PRES_STORE_SAMPLE_BUFFER_SIZE_MAX;
  }
  *size = static_cast<int32_t>(n);
  return PRESStore_getSampleBufferWithSize(me, *size);
}
template <class Store>
void PRESStore_returnSampleBuffer(Store *me, char *buffer) {
  if (buffer == me->_serializedSampleBuffer) {
    me->_serializedSampleBufferLent = 0;
    return;
  }
  QEXOsapiHeap_freeBufferAligned(buffer);
}

// A pair of empty arrays of a store's pointer-array pool, the data array first; on failure the
// one obtained goes back and 0 is returned (logged at warning level under submodule and method).
template <class Store>
int PRESStore_getSampleArrays(Store *me, void ***infoArray, void ***dataArray, uint32_t submodule,
                              const char *method) {
  *dataArray = static_cast<void **>(REDAFastBufferPool_getBuffer(me->_ptrArrayPool));
  if (*dataArray == nullptr) {
    PRES_logWarning(submodule, method, &QEX_LOG_CREATION_FAILURE_s, "data array");
    return 0;
  }
  *infoArray = static_cast<void **>(REDAFastBufferPool_getBuffer(me->_ptrArrayPool));
  if (*infoArray == nullptr) {
    PRES_logWarning(submodule, method, &QEX_LOG_CREATION_FAILURE_s, "info array");
    REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, *dataArray);
    *dataArray = nullptr;
    return 0;
  }
  return 1;
}

// The identity of a stored sample in the information lent with it (what an index compares):
// its entry's publication and reception numbers and virtual writers, the sample's own numbers,
// related writers and readers; originalVirtualSn is the sample's original virtual number.
template <class Sample, class Entry>
void PRESStore_fillSampleIdentity(PRESSampleInfo *info, const Sample *sample, const Entry *entry,
                                  const REDASequenceNumber &originalVirtualSn) {
  if (entry != nullptr) {
    info->publication_sequence_number = entry->sn;
    info->reception_sequence_number = entry->receptionSn;
    PRESOctetGuid_fromRtpsGuid(&info->publication_virtual_guid, &entry->remoteVirtualWriterGuid);
    PRESOctetGuid_fromRtpsGuid(&info->original_publication_virtual_guid, &entry->originalVirtualWriterGuid);
  }
  info->publication_virtual_sequence_number = sample->sn;
  info->original_publication_virtual_sequence_number = originalVirtualSn;
  PRESOctetGuid_fromRtpsGuid(&info->related_original_publication_virtual_guid,
                             &sample->relatedOriginalVirtualWriterGuid);
  info->related_original_publication_virtual_sequence_number = sample->relatedOriginalVirtualSn;
  PRESOctetGuid_fromRtpsGuid(&info->related_subscription_guid, &sample->relatedReaderGuid);
  PRESOctetGuid_fromRtpsGuid(&info->related_source_guid, &sample->relatedSourceGuid);
  PRESOctetGuid_fromRtpsGuid(&info->source_guid, &sample->sourceGuid);
  info->sample = const_cast<Sample *>(sample);
}

// The publication handle of a writer: its GUID's four words, each most significant octet first,
// length 16, valid.
inline void PRESStore_writerHandle(PRESTypePluginInstanceHandle *handle, const MIGRtpsGuid &guid) {
  const uint32_t words[4] = {guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId, guid.objectId};
  for (int i = 0; i < 4; ++i) MIGRtps_writeBigEndian32(reinterpret_cast<char *>(handle->keyHash) + 4 * i, words[i]);
  handle->length = 16;
  handle->isValid = 1;
}

// The information lent with a stored sample, every public field written: the instance's states
// and handle as the store keeps them, the writer's handle when the entry knows its writer, and
// the sample's identity (PRESStore_fillSampleIdentity).
template <class Store, class Sample, class Entry>
void PRESStore_fillSampleInfo(Store *me, PRESSampleInfo *info, const Sample *sample, const Entry *entry,
                              int32_t viewState, int32_t instanceState,
                              const PRESTypePluginInstanceHandle &instanceHandle, bool writerKnown, bool validData,
                              const REDASequenceNumber &originalVirtualSn) {
  std::memset(static_cast<void *>(info), 0, offsetof(PRESSampleInfo, extension));
  info->sample_state = sample->sampleState;
  info->view_state = viewState;
  info->instance_state = instanceState;
  if (sample->hasSourceTimestamp) {
    PRESDdsTime_fromNtpTime(&info->source_timestamp, &sample->sourceTimestamp);
  } else {
    info->source_timestamp = PRES_DDS_TIME_INVALID;
  }
  info->instance_handle = instanceHandle;
  if (writerKnown) {
    PRESStore_writerHandle(&info->publication_handle, entry->remoteWriterGuid);
  } else {
    info->publication_handle = PRES_CST_READER_COLLATOR_NIL_HANDLE;
  }
  info->disposed_generation_count = entry->disposedGeneration;
  info->no_writers_generation_count = entry->noWritersGeneration;
  info->valid_data = validData ? 1 : 0;
  PRESDdsTime_fromNtpTime(&info->reception_timestamp, &entry->receptionTime);
  PRESStore_fillSampleIdentity(info, sample, entry, originalVirtualSn);
  if (!writerKnown) {
    std::memset(&info->publication_virtual_guid, 0, sizeof info->publication_virtual_guid);
    std::memset(&info->original_publication_virtual_guid, 0, sizeof info->original_publication_virtual_guid);
  }
  info->flag = static_cast<int32_t>(sample->statusFlags);
  info->topic_query_guid = me->_property.topicQueryGuid;
  if (me->_computeSampleHash) {
    PRESSampleHash_copy(&info->sample_hash, &sample->sampleHash);
  } else {
    PRESSampleHash_initialize(&info->sample_hash);
    PRESSampleHash_setInvalid(&info->sample_hash);
  }
  info->sample_signature = entry->signature;
  info->owner = me;
}

// The end of a next-sample read: the lent sample copied into the caller's data (not for an
// instance-state pseudo-sample) and the public part of its information into the caller's. 0 when
// the type could not copy it (logged).
template <class Store>
int PRESStore_copyOutNextSample(Store *me, int *validSample, void *data, PRESSampleInfo *info,
                                const PRESSampleInfo *record, void *lentData, uint32_t submodule,
                                const char *method) {
  if (record->valid_data && !me->_typePlugin->copySampleFnc(me->_typePluginEndpointData, data, lentData)) {
    PRES_logError(submodule, method, &QEX_LOG_ANY_FAILURE_s, "copy");
    return 0;
  }
  std::memcpy(static_cast<void *>(info), record, offsetof(PRESSampleInfo, extension));
  *validSample = 1;
  return 1;
}

// The info-pool notifications of a store: the caller's hooks, when given, on the info's extension.
template <class Store>
int PRESStore_initializeSampleInfo(void *info, Store *me) {
  if (me->_infoHooks != nullptr && me->_infoHooks->initializeFnc != nullptr) {
    me->_infoHooks->initializeFnc(&static_cast<PRESSampleInfo *>(info)->extension, me->_infoHooks->initializeParam);
  }
  return 1;
}
template <class Store>
void PRESStore_finalizeSampleInfo(void *info, Store *me) {
  if (me->_infoHooks != nullptr && me->_infoHooks->finalizeFnc != nullptr) {
    me->_infoHooks->finalizeFnc(&static_cast<PRESSampleInfo *>(info)->extension, me->_infoHooks->finalizeParam);
  }
}

// A store's named indexes: the index manager does the work, the store counts its indexes and the
// index conditions that select by view or instance state (those the store walks again when its
// instances change state).
inline bool PRESStore_selectsByInstance(int32_t viewStateMask, int32_t instanceStateMask) {
  return viewStateMask != -1 || instanceStateMask != -1;
}
template <class Store>
int PRESStore_createIndex(Store *me, const char *indexName, PRESReaderQueueIndexCompareFunction compareFnc,
                          REDAExclusiveArea *conditionEa, int32_t userObjectSize, int32_t userObjectAlignment) {
  if (!PRESReaderQueueIndexManager_createIndex(me->_indexManager, indexName, compareFnc, conditionEa, userObjectSize,
                                               userObjectAlignment)) {
    return 0;
  }
  ++me->_indexCount;
  return 1;
}
template <class Store>
int PRESStore_deleteIndex(Store *me, const char *indexName, int *failReason) {
  if (!PRESReaderQueueIndexManager_deleteIndex(me->_indexManager, failReason, indexName)) return 0;
  if (me->_indexCount > 0) --me->_indexCount;
  return 1;
}
// Null when the manager made none; the caller logs.
template <class Store>
PRESPsIndexCondition *PRESStore_createIndexCondition(Store *me, void *owner, const char *indexName,
                                                     const PRESSampleInfo *presSampleInfo, int32_t sampleStateMask,
                                                     int32_t viewStateMask, int32_t instanceStateMask) {
  PRESPsIndexCondition *condition = PRESReaderQueueIndexManager_createIndexCondition(
      me->_indexManager, owner, indexName, presSampleInfo, sampleStateMask, viewStateMask, instanceStateMask);
  if (condition != nullptr && PRESStore_selectsByInstance(viewStateMask, instanceStateMask)) ++me->_indexConditionCount;
  return condition;
}
template <class Store>
int PRESStore_deleteIndexCondition(Store *me, void *owner, PRESPsIndexCondition *indexCondition) {
  const bool counted = PRESStore_selectsByInstance(indexCondition->viewStateMask, indexCondition->instanceStateMask);
  if (!PRESReaderQueueIndexManager_deleteIndexCondition(me->_indexManager, owner, indexCondition)) return 0;
  if (counted && me->_indexConditionCount > 0) --me->_indexConditionCount;
  return 1;
}

namespace pres_collator {

constexpr QEXNtpTime kInfinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
constexpr QEXNtpTime kZeroTime = {0, 0};

inline bool isInfinite(const QEXNtpTime &t) { return t.sec == QEX_NTP_TIME_SEC_MAX; }
inline bool isZero(const QEXNtpTime &t) { return t.sec == 0 && t.frac == 0; }

// a + b of core times: infinite when either is infinite or when the seconds would pass the
// largest finite value (the sum never wraps).
inline QEXNtpTime addTime(const QEXNtpTime &a, const QEXNtpTime &b) {
  if (isInfinite(a) || isInfinite(b)) {
    return kInfinite;
  }
  const uint64_t frac = static_cast<uint64_t>(a.frac) + b.frac;
  const int64_t sec = static_cast<int64_t>(a.sec) + b.sec + static_cast<int64_t>(frac >> 32);
  if (sec >= QEX_NTP_TIME_SEC_MAX) {
    return kInfinite;
  }
  if (sec < INT32_MIN) {
    return QEXNtpTime{INT32_MIN, 0};
  }
  return QEXNtpTime{static_cast<int32_t>(sec), static_cast<uint32_t>(frac)};
}
inline int compareTime(const QEXNtpTime &a, const QEXNtpTime &b) { return QEXNtpTime_compare(a, b); }
// A duration that is neither infinite nor above the largest finite value the collator takes.
inline bool isWithinMaxDuration(const QEXNtpTime &t) {
  return isInfinite(t) || compareTime(t, PRES_CST_READER_COLLATOR_MAX_DURATION) <= 0;
}

inline int64_t snValue(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }
inline bool snIsUnknown(const REDASequenceNumber &sn) { return sn.high == -1 && sn.low == 0xFFFFFFFFu; }
inline int snCompare(const REDASequenceNumber &a, const REDASequenceNumber &b) {
  return REDASequenceNumber_compare(a, b);
}
inline REDASequenceNumber snPlusOne(REDASequenceNumber sn) { return REDASequenceNumber_plusOne(sn); }
inline REDASequenceNumber snMinusOne(REDASequenceNumber sn) {
  REDASequenceNumber_minusminus(&sn);
  return sn;
}
inline bool snIsZero(const REDASequenceNumber &sn) { return sn.high == 0 && sn.low == 0; }
constexpr REDASequenceNumber kSnUnknown = {-1, 0xFFFFFFFFu};
constexpr REDASequenceNumber kSnZero = {0, 0};

inline int guidCompare(const MIGRtpsGuid &a, const MIGRtpsGuid &b) { return MIGRtpsGuid_compare(&a, &b); }
inline bool guidEquals(const MIGRtpsGuid &a, const MIGRtpsGuid &b) { return guidCompare(a, b) == 0; }
inline bool guidIsZero(const MIGRtpsGuid &g) {
  return g.prefix.hostId == 0 && g.prefix.appId == 0 && g.prefix.instanceId == 0 && g.objectId == 0;
}

// Key hashes: the shorter first, then the first length octets.
inline int keyHashCompare(const MIGRtpsKeyHash &a, const MIGRtpsKeyHash &b) {
  if (a.length != b.length) {
    return a.length < b.length ? -1 : 1;
  }
  const uint32_t n = a.length > 16 ? 16 : a.length;
  return n == 0 ? 0 : std::memcmp(a.value, b.value, n);
}
inline bool keyHashEquals(const MIGRtpsKeyHash &a, const MIGRtpsKeyHash &b) { return keyHashCompare(a, b) == 0; }
inline MIGRtpsKeyHash nilKeyHash() {
  MIGRtpsKeyHash h{};
  h.length = 16;
  return h;
}
// A key hash as the four big-endian words the prune walks compare with.
inline void keyHashToWords(const MIGRtpsKeyHash &keyHash, uint32_t words[4]) {
  for (int i = 0; i < 4; ++i) {
    words[i] = (static_cast<uint32_t>(keyHash.value[4 * i]) << 24) | (static_cast<uint32_t>(keyHash.value[4 * i + 1]) << 16) |
               (static_cast<uint32_t>(keyHash.value[4 * i + 2]) << 8) | keyHash.value[4 * i + 3];
  }
}
// The handle form of a key hash.
inline void handleFromKeyHash(PRESTypePluginInstanceHandle *handle, const MIGRtpsKeyHash &keyHash, int32_t isValid) {
  std::memcpy(handle->keyHash, keyHash.value, 16);
  handle->length = keyHash.length;
  handle->isValid = isValid;
}
inline MIGRtpsKeyHash keyHashFromHandle(const PRESTypePluginInstanceHandle &handle) {
  MIGRtpsKeyHash h{};
  std::memcpy(h.value, handle.keyHash, 16);
  h.length = handle.length;
  return h;
}
inline bool handleIsNil(const PRESTypePluginInstanceHandle &h) {
  if (h.isValid != 0 || h.length != 16) return false;
  for (unsigned char c : h.keyHash) {
    if (c != 0) return false;
  }
  return true;
}

// The state slot of a combination: ((instance state & 6) << 1) | (2 view - 2) | s, plus 12 for
// stream kind 2. -1 for an illegal state.
inline int stateSlot(int32_t streamKind, int32_t viewState, int32_t instanceState, int32_t sampleState) {
  if (streamKind < 1 || streamKind > 2 || (viewState != 1 && viewState != 2) ||
      (instanceState != 1 && instanceState != 2 && instanceState != 4) || (sampleState != 1 && sampleState != 2)) {
    return -1;
  }
  return 12 * (streamKind - 1) + ((instanceState & 6) << 1) + (2 * viewState - 2) + (sampleState == 2 ? 1 : 0);
}

// Counting rule of a counter set: increment or decrement combination b; the state word's bit b
// follows whether the counter is above 0. Returns true when the bit changed.
inline bool incrementSlot(int32_t *counters, uint32_t *state, int slot) {
  if (counters[slot]++ == 0) {
    *state |= 1u << slot;
    return true;
  }
  return false;
}
inline bool decrementSlot(int32_t *counters, uint32_t *state, int slot) {
  if (counters[slot] <= 0) {
    counters[slot] = 0;
    return false;
  }
  if (--counters[slot] == 0) {
    *state &= ~(1u << slot);
    return true;
  }
  return false;
}

// The collator's doubly linked chains (registered instances, retry lists, the polled list): an
// item is appended at the tail or unlinked, its links named by the two member pointers.
template <typename T, T *T::*Next = &T::next, T *T::*Previous = &T::previous>
inline void chainAppend(T *item, T **first, T **last) {
  item->*Previous = *last;
  item->*Next = nullptr;
  if (*last != nullptr) {
    (*last)->*Next = item;
  } else {
    *first = item;
  }
  *last = item;
}
template <typename T, T *T::*Next = &T::next, T *T::*Previous = &T::previous>
inline void chainUnlink(T *item, T **first, T **last) {
  if (item->*Previous != nullptr) {
    (item->*Previous)->*Next = item->*Next;
  } else {
    *first = item->*Next;
  }
  if (item->*Next != nullptr) {
    (item->*Next)->*Previous = item->*Previous;
  } else {
    *last = item->*Previous;
  }
  item->*Next = nullptr;
  item->*Previous = nullptr;
}
// Appends a visible entry at the tail of the polled list with its samples.
inline void appendToPolledList(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry, int32_t sampleCount) {
  chainAppend<PRESCstReaderCollatorEntry, &PRESCstReaderCollatorEntry::polledNext,
              &PRESCstReaderCollatorEntry::polledPrevious>(entry, &me->_polledEntryFirst, &me->_polledEntryLast);
  entry->inPolledList = 1;
  me->_polledSampleCount += sampleCount;
}

// Record of a node of the collator's secondary lists.
template <typename T>
inline T *ownerOf(REDAInlineListNode *node) {
  return node == nullptr ? nullptr : static_cast<T *>(reinterpret_cast<PRESCstReaderCollatorListNode *>(node)->owner);
}
inline PRESCstReaderCollatorEntry *entryOfInstanceNode(REDAInlineListNode *node) {
  return ownerOf<PRESCstReaderCollatorEntry>(node);
}
inline PRESCstReaderCollatorEntry *firstEntryOf(const PRESCstReaderCollatorRegisteredInstance *instance) {
  return entryOfInstanceNode(REDAInlineList_getFirst(&instance->entryList));
}
inline PRESCstReaderCollatorEntry *nextInInstance(const PRESCstReaderCollatorEntry *entry) {
  return entryOfInstanceNode(entry->instanceNode.node.next);
}
inline PRESCstReaderCollatorSample *firstSampleOf(const PRESCstReaderCollatorEntry *entry) {
  return reinterpret_cast<PRESCstReaderCollatorSample *>(REDAInlineList_getFirst(&entry->sampleList));
}
inline PRESCstReaderCollatorSample *lastSampleOf(const PRESCstReaderCollatorEntry *entry) {
  return reinterpret_cast<PRESCstReaderCollatorSample *>(REDAInlineList_getLast(&entry->sampleList));
}
inline PRESCstReaderCollatorSample *nextSampleOf(const PRESCstReaderCollatorSample *sample) {
  return reinterpret_cast<PRESCstReaderCollatorSample *>(sample->node.next);
}
inline int32_t sampleCountOf(const PRESCstReaderCollatorEntry *entry) { return entry->sampleList._size; }
inline PRESCstReaderCollatorRegisteredInstance *instanceOfNonEmptyNode(REDAInlineListNode *node) {
  return reinterpret_cast<PRESCstReaderCollatorRegisteredInstance *>(node);
}
inline PRESCstReaderCollatorKeyedEntry *keyedEntryOfNode(REDASkiplistNode *node) {
  return node == nullptr ? nullptr : static_cast<PRESCstReaderCollatorKeyedEntry *>(node->userData);
}
inline PRESCstReaderCollatorEntry *entryOfNode(REDASkiplistNode *node) {
  return node == nullptr ? nullptr : static_cast<PRESCstReaderCollatorEntry *>(node->userData);
}

// Links a physical-writer record into a remote writer queue's own list (either store); a record
// already in another queue's list means the queue's list no longer holds all of its records, and
// the queue's complete flag (complete) is cleared so that its walks go through the virtual writers.
template <class WriterQueue>
void linkPhysicalWriter(WriterQueue *queue, PRESReaderQueuePhysicalWriter *pw, int32_t WriterQueue::*complete) {
  if (pw->ownerNode.inlineList == nullptr) {
    REDAInlineList_addNodeToBackEA(&queue->physicalWriterList, &pw->ownerNode);
  } else if (pw->ownerNode.inlineList != &queue->physicalWriterList) {
    queue->*complete = 0;
  }
}

// A writer's DATA of number sn is next in the writer's order, so that it may be committed at once:
// its number is not past bound (null: no bound) nor past the first entry the writer's queue still
// holds (either store: Entry is the store's entry record).
template <class Entry, class WriterQueue>
bool isNextInOrder(const WriterQueue *queue, const REDASequenceNumber &sn, const REDASequenceNumber *bound) {
  if (bound != nullptr && snCompare(sn, *bound) > 0) {
    return false;
  }
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(const_cast<REDASkiplist *>(&queue->entryList), &node);
  if (REDASkiplist_gotoNextNode(const_cast<REDASkiplist *>(&queue->entryList), &node)) {
    return snCompare(sn, static_cast<const Entry *>(node->userData)->sn) <= 0;
  }
  return true;
}

// One parameter of a parameter list: its id (with the must-understand bit as received), its
// declared length and where its value lies; misaligned when a read failed on a length that is
// not a multiple of 4.
struct Parameter {
  uint16_t id;
  uint16_t length;
  char *value;
  bool misaligned;
};
constexpr uint16_t kPidSentinel = 0x0001;
constexpr uint16_t kPidMustUnderstand = 0x4000;
constexpr uint16_t kPidVendorRange = 0x8000;

// Reads the parameter header at the stream's position and moves past the value. 0 when fewer
// than 4 bytes remain for the header, the value is longer than what remains after it (a
// parameter never reaches beyond the list) or its length is not a multiple of 4 (no valid list
// holds one: the next header would be misplaced). The sentinel is its four header octets alone:
// its length field carries no value length (writers put 0 or 1 there), so it is neither checked
// nor skipped, and a list that ends with it ends with the stream.
inline int readParameter(QEXCdrStream *s, Parameter *p) {
  *p = Parameter{0, 0, nullptr, false};
  if (!QEXCdrStream_checkSize(s, 4)) {
    return 0;
  }
  QEXCdrStream_deserialize2ByteFast(s, &p->id);
  QEXCdrStream_deserialize2ByteFast(s, &p->length);
  if (p->id == kPidSentinel) {
    p->length = 0;
    p->value = QEXCdrStream_getCurrentPosition(s);
    return 1;
  }
  if (p->length % 4 != 0) {
    p->misaligned = true;
    return 0;
  }
  if (!QEXCdrStream_checkSize(s, p->length)) {
    return 0;
  }
  p->value = QEXCdrStream_getCurrentPosition(s);
  QEXCdrStream_incrementCurrentPosition(s, p->length);
  return 1;
}
// A stream over a parameter's value alone, in the list's byte order: a value reader never reads
// past its parameter.
inline void valueStream(QEXCdrStream *value, const QEXCdrStream *list, const Parameter &p) {
  QEXCdrStream_init(value);
  QEXCdrStream_set(value, p.value, p.length);
  QEXCdrStream_setEndian(value, QEXCdrStream_getEndian(list));
}
// A stream over a buffer in the byte order of submessage flags (bit 0x1: little endian).
inline void bufferStream(QEXCdrStream *stream, char *buffer, int32_t length, uint8_t submessageFlags) {
  QEXCdrStream_init(stream);
  QEXCdrStream_set(stream, buffer, length < 0 ? 0 : length);
  QEXCdrStream_setEndian(stream, (submessageFlags & 0x01) ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
}
inline bool isOwnVendor(uint16_t vendorId) { return vendorId == MIG_RTPS_OWN_VENDOR_ID; }

// The fixed part of one record of a batch's sample information.
struct BatchRecord {
  uint8_t flags;
  uint16_t octetsToInlineQos;
  int32_t serializedDataLength;
  char *start;
};
constexpr uint8_t kBatchTimestamp = 0x01;
constexpr uint8_t kBatchInlineQos = 0x02;
constexpr uint8_t kBatchSnOffset = 0x04;
constexpr uint8_t kBatchData = 0x08;
constexpr uint8_t kBatchDropped = 0x10;
constexpr uint8_t kBatchKey = 0x20;
// Reads a record's first 8 bytes and checks that octetsToInlineQos covers the optional fields its
// flags announce and stays within the stream; the stream stays behind the 8 bytes.
inline int readBatchRecord(QEXCdrStream *s, BatchRecord *r) {
  r->start = QEXCdrStream_getCurrentPosition(s);
  if (!QEXCdrStream_checkSize(s, 8)) {
    return 0;
  }
  uint8_t ignored = 0;
  uint32_t length = 0;
  r->flags = 0;
  r->octetsToInlineQos = 0;
  QEXCdrStream_deserialize1ByteFast(s, &ignored);
  QEXCdrStream_deserialize1ByteFast(s, &r->flags);
  QEXCdrStream_deserialize2ByteFast(s, &r->octetsToInlineQos);
  QEXCdrStream_deserialize4ByteFast(s, &length);
  const uint32_t covered = 4u + ((r->flags & kBatchTimestamp) ? 8u : 0u) + ((r->flags & kBatchSnOffset) ? 4u : 0u);
  if (length > static_cast<uint32_t>(INT32_MAX) || r->octetsToInlineQos < covered) {
    return 0;
  }
  r->serializedDataLength = static_cast<int32_t>(length);
  const int64_t end = (r->start - QEXCdrStream_getBuffer(s)) + 4 + static_cast<int64_t>(r->octetsToInlineQos);
  return end <= QEXCdrStream_getBufferLength(s) ? 1 : 0;
}
// The position of a record's inline QoS (or its end without them).
inline void gotoBatchRecordInlineQos(QEXCdrStream *s, const BatchRecord &r) {
  QEXCdrStream_setCurrentPosition(s, r.start + 4 + r.octetsToInlineQos);
}

// The collator's heap activity context for one operation: the topic and the operation while heap
// monitoring is on; the previous labels come back at the end of the scope.
class HeapActivity {
 public:
  template <class Store>
  HeapActivity(const Store *me, const char *activity) {
    context_ = QEXOsapiHeap_getContext();
    if (context_ != nullptr) {
      topic_ = context_->topic_name;
      activity_ = context_->activity;
      context_->topic_name = me->_property.topicName;
      context_->activity = activity;
    }
  }
  ~HeapActivity() {
    if (context_ != nullptr) {
      context_->topic_name = topic_;
      context_->activity = activity_;
    }
  }
  HeapActivity(const HeapActivity &) = delete;
  HeapActivity &operator=(const HeapActivity &) = delete;

 private:
  QEXOsapiHeapContext *context_ = nullptr;
  const char *topic_ = nullptr;
  const char *activity_ = nullptr;
};

// The reason outs a store or commit step adds to.
struct Report {
  int32_t *lostCount;
  int32_t *lostReason;
  int32_t *rejectedCount;
  int32_t *rejectedReason;
  PRESTypePluginInstanceHandle *rejectedInstanceKeyHash;
};

// Adds n samples to a lost or rejected count (when one is asked for) with the reason of the last.
// The counts hold what peers declare (a batch's sample count): they stop at the largest value.
inline void addLost(int32_t *lostCount, int32_t *lostReason, int32_t n, int32_t reason) {
  if (n <= 0 || lostCount == nullptr) return;
  *lostCount = *lostCount > INT32_MAX - n ? INT32_MAX : *lostCount + n;
  if (lostReason != nullptr) *lostReason = reason;
}
inline void addRejected(int32_t *rejectedCount, int32_t *rejectedReason, int32_t n, int32_t reason) {
  if (n <= 0 || rejectedCount == nullptr) return;
  *rejectedCount = *rejectedCount > INT32_MAX - n ? INT32_MAX : *rejectedCount + n;
  if (rejectedReason != nullptr) *rejectedReason = reason;
}

inline int32_t isValidWordOf(const PRESCstReaderCollator *me) { return me->_property.forceMd5KeyHash ? 2 : 1; }
inline int32_t keyKindOf(const PRESCstReaderCollator *me) { return me->_typePlugin->getKeyKindFnc(); }
inline bool usesVirtualQueue(const PRESCstReaderCollator *me) {
  return me->_property.virtualReliabilityKind == PRES_RELIABLE_VIRTUAL_RELIABILITY;
}
// The reader acknowledges samples as its application does (either store).
template <class Store>
inline bool usesAppAck(const Store *me) {
  return me->_property.reliabilityQos.acknowledgmentKind != PRES_PROTOCOL_ACKNOWLEDGMENT_MODE;
}
inline bool isKeepLast(const PRESCstReaderCollator *me) { return me->_property.historyQos.kind == PRES_KEEP_LAST_HISTORY_QOS; }
inline bool isInstanceScope(const PRESCstReaderCollator *me) {
  return me->_property.presentationQos.accessScope == PRES_INSTANCE_PRESENTATION_QOS;
}
inline bool isExclusive(const PRESCstReaderCollator *me) {
  return me->_property.ownershipQos.kind == PRES_EXCLUSIVE_OWNERSHIP_QOS;
}
inline bool bySourceTimestamp(const PRESCstReaderCollator *me) {
  return me->_property.destinationOrderQos.kind == PRES_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
}
inline bool usesOdbc(const PRESCstReaderCollator *me) {
  return me->_virtualWriterList != nullptr && me->_virtualReader != nullptr &&
         PRESReaderQueueVirtualReader_usesOdbc(me->_virtualReader);
}
// Filters run on the serialized data for these language kinds, or when the reader asks for it
// (either store).
template <class Store>
inline bool filtersOnSerialized(const Store *me) {
  const auto language = me->_typePlugin != nullptr ? me->_typePlugin->languageKind : 0;
  return language == PRES_TYPEPLUGIN_NON_DDS_TYPE || language == PRES_TYPEPLUGIN_JAVA_LANGUAGE ||
         me->_filterOnSerializedOnly != 0;
}

// The cache status's sample count follows _entryCount (of either store).
template <class Store>
inline void entryCountChanged(Store *me) {
  me->_statistics->sampleCount = me->_entryCount;
  if (me->_statistics->sampleCount > me->_statistics->sampleCountPeak) {
    me->_statistics->sampleCountPeak = me->_statistics->sampleCount;
  }
}

// Removes a sample's contribution to every count and list a visible sample is in: the read
// conditions, the query conditions and their member nodes, the index.
void removeVisibleSampleFromCounts(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                   PRESCstReaderCollatorSample *sample, uint32_t *queryConditionState,
                                   const char *callingLocation);
// Unlinks a visible entry from its instance (cursors, not-alive entry, the instance list) and
// from the polled list and the group sample list, and marks it removed.
void unlinkVisibleEntry(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry);
// Removes an instance without samples when the purge verdict allows (not ALIVE, no writer or
// replaceable); logs a failed removal.
void applyPurgeVerdict(PRESCstReaderCollator *me, PRESCstReaderCollatorRegisteredInstance *instance);
// The rejected-instance key hash of a refused DATA.
void reportRejectedKeyHash(PRESCstReaderCollator *me, PRESTypePluginInstanceHandle *out, const MIGGeneratorSample *data,
                           const PRESCstReaderCollatorLocalData *localData, PRESSecurityHandle decodingKeyHandle);
// Adds a sample to the index manager and to the query filters when the entry becomes visible.
PRESCstReaderCollatorSample *takeSampleFromPool(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry);
void initializeSample(PRESCstReaderCollatorSample *sample, PRESCstReaderCollatorEntry *entry);
// Persists a virtual writer's state; logs "error persisting virtual writer state".
void persistVirtualWriter(PRESCstReaderCollator *me, PRESReaderQueueVirtualWriter *virtualWriter, int update,
                          const char *method);
// A reliable writer's samples given up for a resource limit of the reader, after the protocol
// took them as received (the writer will not send them again): counted by the caller as rejected,
// logged here once per writer queue as an error naming the writer and the limit.
void logLimitLoss(PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *queue, int32_t count,
                  int32_t rejectedReason, const char *method);
// Whether the entries of a reliable writer's DATA find their instances, or room for them under
// max_instances (after pruning), and their writer among the instances' writers, or room for it
// under max_remote_writers_per_instance. When not: the reason and the refused instance's key hash;
// the DATA is then refused unacknowledged, and the writer offers it again until room is made.
bool instancesHaveRoom(PRESCstReaderCollator *me, REDAInlineList *entries,
                       PRESCstReaderCollatorRemoteWriterQueue *queue, const QEXNtpTime *now,
                       uint32_t *readConditionState, uint32_t *queryConditionState, int32_t *rejectedReason,
                       MIGRtpsKeyHash *keyHash);
// Takes a remote writer queue into or out of the retry-committal list.
void setQueueRetry(PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *queue, bool retry);
void setVirtualWriterRetry(PRESCstReaderCollator *me, PRESReaderQueueVirtualWriter *virtualWriter, bool retry);

// Drops one visible sample of an entry (KEEP_LAST replacement and room making): out of the
// counts, the lists and the index, unlinked and marked removed; given back unless it is on loan.
// Returns 1 when the sample was given back.
int dropVisibleSample(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                      PRESCstReaderCollatorSample *sample, uint32_t *queryConditionState,
                      const char *callingLocation);
// A visible entry whose last sample was dropped: out of the read-condition counts and every list,
// marked removed, given back unless on loan (the purge verdict then applies to its instance).
void removeEmptiedEntry(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry, const char *callingLocation);
// Takes one sample out of an entry that is not visible yet: unlinked and given back, out of
// _entryCount (the samples of counted entries) and _sampleCount.
void removeSampleFromEntry(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                           PRESCstReaderCollatorSample *sample);

// How a writer leaves an instance: by unregistering it (a disposed instance may go on to
// NOT_ALIVE_NO_WRITERS and the instance is pruned at once), or with its queue's return (the caller
// prunes every moved instance once; a quiet return changes no instance state).
enum class DetachKind { Unregister, Return, QuietReturn };
// Takes the queue's writer out of the instance: its record, its alive count, its ownership, the
// move to NOT_ALIVE_NO_WRITERS when it was the last alive writer, and the purge verdict. 1 when
// the instance moved; 0 also when the writer was not the instance's.
int detachWriterFromInstance(PRESCstReaderCollator *me, PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                             PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                             const QEXNtpTime *sourceTimestamp, const QEXNtpTime *receptionTimestamp,
                             const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState,
                             const PRESSampleSignature *signature, DetachKind kind);
// What follows a writer's leaving an instance it was the last alive writer of (writerGuid and
// virtualGuid name it in the not-alive sample): the move to NOT_ALIVE_NO_WRITERS, the prune of an
// unregistration, and the purge verdict.
int afterWriterLeft(PRESCstReaderCollator *me, PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                    const MIGRtpsGuid *writerGuid, const MIGRtpsGuid *virtualGuid, const QEXNtpTime *sourceTimestamp,
                    const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now, uint32_t *rcs,
                    uint32_t *queryConditionState, const PRESSampleSignature *signature, DetachKind kind);

// A virtual writer that a remote writer queue of the store writes for (its own or its group's).
bool isQueueVirtualWriter(const PRESCstReaderCollator *me, const PRESReaderQueueVirtualWriter *virtualWriter);
bool isQueueVirtualWriter(const PRESPsReaderQueue *me, const PRESReaderQueueVirtualWriter *virtualWriter);
// Deletes the relayed virtual writers that have no physical writer and that no sample, loan or
// waiting virtual sample names (a list of the store's own only).
void deleteUnusedRelayedVirtualWriters(PRESCstReaderCollator *me);
void deleteUnusedRelayedVirtualWriters(PRESPsReaderQueue *me);

// The virtual writers of the store's list that relays added by naming original writers (and that
// no matched writer of the store writes for).
template <class Store>
int32_t relayedVirtualWriterCount(Store *me) {
  int32_t count = 0;
  PRESReaderQueueVirtualWriterList *list = me->_virtualWriterList;
  for (PRESReaderQueueVirtualWriter *vw = PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(list); vw != nullptr;
       vw = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(list)) {
    if (vw->namedByRelay && !isQueueVirtualWriter(me, vw)) {
      ++count;
    }
  }
  return count;
}

// The deletion of a store's unused relayed virtual writers. markHeld(mark) calls mark(vw) for every
// virtual writer that a visible entry or sample of the store names; forget(vw) drops what the store
// keeps of a virtual writer before it goes. The visible entries are walked once, not once per
// virtual writer, so that a flood of new original writers costs one walk.
template <class Store, class MarkHeld, class Forget>
void deleteUnheldRelayedVirtualWriters(Store *me, MarkHeld &&markHeld, Forget &&forget) {
  // Only a list of the store's own: another reader of the subscriber may use a shared one. A loan
  // may hold entries that the store no longer reaches: nothing goes while one is out.
  if (me->_virtualWriterList == nullptr || !me->_ownsVirtualWriterList || me->_outstandingLoanCount > 0) {
    return;
  }
  constexpr int32_t kNamed = 1;
  constexpr int32_t kInUse = 2;
  markHeld([](PRESReaderQueueVirtualWriter *vw) {
    if (vw != nullptr && vw->namedByRelay == kNamed) vw->namedByRelay = kInUse;
  });
  PRESReaderQueueVirtualWriterList *list = me->_virtualWriterList;
  bool deleted = true;
  while (deleted) {
    // The list's cursor does not survive a deletion: start again after each.
    deleted = false;
    for (PRESReaderQueueVirtualWriter *vw = PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(list);
         vw != nullptr; vw = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(list)) {
      if (vw->namedByRelay != kNamed || isQueueVirtualWriter(me, vw) ||
          REDASkiplist_getNodeCount(&vw->physicalWriterList) != 0 ||
          PRESReaderQueueVirtualWriter_getFirstVirtualSample(vw) != nullptr) {
        continue;
      }
      forget(vw);
      PRESReaderQueueVirtualWriterList_deleteVirtualWriter(list, me->_virtualReader, vw);
      deleted = true;
      break;
    }
  }
  for (PRESReaderQueueVirtualWriter *vw = PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(list); vw != nullptr;
       vw = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(list)) {
    if (vw->namedByRelay == kInUse) vw->namedByRelay = kNamed;
  }
}

// The virtual writer that a remote writer names by a GUID other than its own virtual GUID: as the
// original writer of a sample it relays, or in the writer information of its virtual heartbeats.
// Any writer reaches the virtual writers the list has already (the reader then knows them too);
// only a relay, the durable-data service, adds new ones, and at most maxRelayedVirtualWriters of
// them: those nothing holds any more make room first. Null on failure, with *failReason 3 at that
// limit or with an exhausted pool, 1 after another failure, and 0 when the writer may add none.
template <class Store>
PRESReaderQueueVirtualWriter *assertNamedVirtualWriter(Store *me, const MIGRtpsGuid &guid, bool relay, int persist,
                                                       int *failReason) {
  PRESReaderQueueVirtualWriterList *list = me->_virtualWriterList;
  *failReason = 0;
  if (PRESReaderQueueVirtualWriterList_findVirtualWriter(list, &guid) != nullptr) {
    return PRESReaderQueueVirtualWriterList_assertVirtualWriter(list, me->_virtualReader, failReason, &guid, persist);
  }
  if (!relay) {
    return nullptr;
  }
  const int32_t limit = me->_property.maxRelayedVirtualWriters;
  if (limit >= 0 && relayedVirtualWriterCount(me) >= limit) {
    deleteUnusedRelayedVirtualWriters(me);
    if (relayedVirtualWriterCount(me) >= limit) {
      *failReason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES;
      return nullptr;
    }
  }
  PRESReaderQueueVirtualWriter *vw =
      PRESReaderQueueVirtualWriterList_assertVirtualWriter(list, me->_virtualReader, failReason, &guid, persist);
  if (vw != nullptr) {
    vw->namedByRelay = 1;
  }
  return vw;
}

// The reader's content filter on a sample not evaluated yet (1 passes, 2 fails): with per-instance
// caching the instance's result of the current filter epoch (kept in the entry too), else the
// filter's evaluate operation, whose result the entry and the instance then keep.
void evaluateContentFilter(PRESCstReaderCollator *me, PRESCstReaderCollatorKeyedEntry *keyed,
                           PRESCstReaderCollatorEntry *entry, PRESCstReaderCollatorSample *sample);

// Ends the ownership of an instance whose owner left: cleared without a finite deadline, elected
// again among the remaining writers with one.
void releaseOwnership(PRESCstReaderCollator *me, PRESCstReaderCollatorRegisteredInstance *instance);

// The first node of the instance table ordered after the key (its own node when keepExactMatch),
// continuing across buckets.
REDASkiplistNode *positionAfterKey(PRESCstReaderCollator *me, const MIGRtpsKeyHash *keyHash, int keepExactMatch);
// The key hash of the serialized sample at the stream's position (decoded first with a decoding
// context); 0 after logging.
int serializedSampleKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash, QEXCdrStream *stream,
                            int withEncapsulation, PRESSecurityHandle decodingKeyHandle, const char *method);
// The key hash that names a refused batch: its first sample's that has one.
int batchKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash, const MIGGeneratorSample *data,
                 PRESSecurityHandle decodingKeyHandle, const char *method);

// ---------------------------------------------------------------------------------------------
// Creation of a store (the collator and the reader queue share these steps)
// ---------------------------------------------------------------------------------------------
// A count product or sum of resource limits in 64 bits: a maximum that does not fit a 32-bit
// count is unlimited; an initial count that does not fit cannot be allocated.
inline int32_t maximumOf(int64_t value) { return value < 0 || value > INT32_MAX ? -1 : static_cast<int32_t>(value); }
inline bool initialOf(int64_t value, int32_t *out) {
  if (value < 1 || value > INT32_MAX) {
    return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}
// maximal a x b when both are non-negative, else unlimited.
inline int32_t maximumProduct(int32_t a, int32_t b) {
  if (a < 0 || b < 0) {
    return -1;
  }
  return maximumOf(static_cast<int64_t>(a) * b);
}

// The defaults both stores' properties share: pools of 32 samples and infos, 2 writers, one
// outstanding read of up to 256 samples, best effort, topic scope with ordered access, KEEP_LAST
// 1, infinite deadline and autopurge delays, automatic buffer sizes, 1024 virtual writers that
// relays may add. The record is cleared first.
template <class Property>
void setStoreDefaults(Property *p) {
  std::memset(static_cast<void *>(p), 0, sizeof(*p));
  p->sampleCount = {32, -1, -1};
  p->maxSamplesPerRemoteWriter = -1;
  p->remoteWriterCount = {2, -1, -1};
  p->remoteVirtualWriterCount = {2, -1, -1};
  p->infoCount = {32, -1, -1};
  p->outstandingReadCount = {1, -1, -1};
  p->maxSamplesPerRead = 256;
  p->reliabilityQos.kind = PRES_BEST_EFFORT_RELIABILITY_QOS;
  p->presentationQos.accessScope = PRES_TOPIC_PRESENTATION_QOS;
  p->presentationQos.orderedAccess = 1;
  p->deadlineQos.period = kInfinite;
  p->destinationOrderQos.sourceTimestampTolerance = {30, 0};
  p->historyQos = {PRES_KEEP_LAST_HISTORY_QOS, 1, 1};
  p->readerDataLifecycleQos = {kInfinite, kInfinite, kInfinite};
  p->durabilityQos.directCommunication = 1;
  p->disableZeroOnAlign = 2;
  p->checkpointFrequency = 1;
  p->maxRemoteWritersPerSample = 5;
  p->samplesPerAppAck = 1;
  p->maxRelayedVirtualWriters = 1024;
  p->virtualReaderAllocation = {32, -1, -1};
  p->remoteWriterAllocation = {32, -1, -1};
  p->poolBufferMaxSize = -1;
}

// Gives back a store's physical copies in the virtual samples of one virtual writer: each copy of
// ownerKind that mine(copy) claims goes to giveBack(copy) and leaves the sample's array (later
// copies move down); with removeEmptied, a virtual sample left without copies is removed.
template <class Mine, class GiveBack>
void returnVirtualWriterSampleCopies(PRESReaderQueueVirtualWriter *vw, int32_t ownerKind, Mine &&mine,
                                     GiveBack &&giveBack, bool removeEmptied) {
  PRESReaderQueueVirtualSample *vs = PRESReaderQueueVirtualWriter_getFirstVirtualSample(vw);
  while (vs != nullptr) {
    PRESReaderQueueVirtualSample *next = PRESReaderQueueVirtualWriter_getNextVirtualSample(vw);
    if (vs->ownerKind == ownerKind) {
      for (int32_t i = 0; i < vs->copyCount;) {
        if (!mine(vs->copies[i])) {
          ++i;
          continue;
        }
        giveBack(vs->copies[i]);
        std::memmove(&vs->copies[i], &vs->copies[i + 1], sizeof(void *) * static_cast<size_t>(vs->copyCount - i - 1));
        --vs->copyCount;
      }
      if (removeEmptied && vs->copyCount == 0) PRESReaderQueueVirtualWriter_removeVirtualSample(vw, vs);
    }
    vs = next;
  }
}
// The same over every virtual writer of a store's virtual reader.
template <class Mine, class GiveBack>
void returnVirtualSampleCopies(PRESReaderQueueVirtualReader *virtualReader, int32_t ownerKind, Mine &&mine,
                               GiveBack &&giveBack) {
  for (PRESReaderQueueVirtualWriter *vw = PRESReaderQueueVirtualReader_getFirstVirtualWriter(virtualReader);
       vw != nullptr; vw = PRESReaderQueueVirtualReader_getNextVirtualWriter(virtualReader)) {
    returnVirtualWriterSampleCopies(vw, ownerKind, mine, giveBack, false);
  }
}

// A pool of buffers of size bytes with the growth given; null when the growth is not one a pool
// takes (no initial buffer, a maximal below the initial count) or the pool cannot be made. A pool
// that grows preallocates only a page of its initial buffers and makes the rest as samples come;
// its maximal count stays. (The sample-information pool is made apart and keeps its initial count.)
inline REDAFastBufferPool *newPool(size_t size, size_t alignment, const REDAFastBufferPoolGrowthProperty &growth) {
  if (size > static_cast<size_t>(INT32_MAX) || growth.initial < 1 ||
      (growth.maximal >= 0 && growth.maximal < growth.initial)) {
    return nullptr;
  }
  const REDAFastBufferPoolProperty property = {growth, 0, 0, 0};
  return REDAFastBufferPool_newOnDemand(static_cast<int32_t>(size), static_cast<int32_t>(alignment), &property);
}

// A skip-list node allocator sized for expectedCount nodes per list, with initialNodes made at
// once (at least one); false when that count does not fit or the allocator cannot be made.
inline bool newDescription(REDASkiplistDescription *description, int32_t expectedCount, int64_t initialNodes) {
  int32_t initial = 0;
  if (!initialOf(initialNodes < 1 ? 1 : initialNodes, &initial)) {
    return false;
  }
  const int8_t level = static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(expectedCount));
  return REDASkiplist_newDefaultAllocator(description, level < 1 ? 1 : level, initial) != 0;
}

// The virtual writer list's property from a store's property as its caller gave it (whose
// sampleCount.maximal is still the reader's limit).
template <class Property>
PRESReaderQueueVirtualWriterListProperty virtualWriterListPropertyOf(const Property &p) {
  PRESReaderQueueVirtualWriterListProperty l{};
  l.physicalWriterAllocation = p.remoteWriterCount;
  l.virtualWriterAllocation = p.remoteVirtualWriterCount;
  l.virtualSampleAllocation = p.sampleCount;
  l.intervalAllocation = {32, -1, -1};
  l.maxPhysicalSamplesPerVirtualSample = p.maxRemoteWritersPerSample;
  l.availability.enable_required_subscriptions = p.reserved;
  l.availability.max_data_availability_waiting_time = p.maxDataAvailabilityWaitingTime;
  l.availability.max_endpoint_availability_waiting_time = p.maxEndpointAvailabilityWaitingTime;
  l.availability.required_matched_endpoint_groups = p.requiredMatchedEndpointGroups;
  l.acknowledgmentKind = p.reliabilityQos.acknowledgmentKind;
  l.intervalUserDataSize = p.maxAppAckResponseLength;
  l.presentationQos = p.presentationQos;
  l.virtualReaderAllocation = p.virtualReaderAllocation;
  l.remoteWriterAllocation = p.remoteWriterAllocation;
  l.reliabilityQos = p.reliabilityQos;
  l.ownerData[0] = p.durabilityQos.kind;
  l.ownerData[1] = p.durabilityQos.directCommunication;
  l.ownerData[2] = p.durabilityQos.thirdWord;
  return l;
}

// The store's virtual writers, when its reliability or acknowledgement asks for them: the group's
// list or one of its own, and its virtual reader there. False after logging the failed step under
// method (the store is then deleted by its caller).
template <class Store, class Property>
bool newVirtualWriters(Store *me, const Property &given, PRESOdbcDatabaseConnection *odbcConnection,
                       PRESReaderQueueVirtualWriterList *groupVirtualWriterList, const char *method) {
  const Property &p = me->_property;
  if (p.virtualReliabilityKind == 0 && p.reliabilityQos.acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE) {
    return true;
  }
  if (p.virtualReliabilityKind == PRES_RELIABLE_VIRTUAL_RELIABILITY && !me->_listenerSet) {
    PRES_COLLATOR_PRECONDITION(method, true, "!me->_listenerSet", return false);
  }
  if (groupVirtualWriterList != nullptr) {
    me->_virtualWriterList = groupVirtualWriterList;
  } else {
    const PRESReaderQueueVirtualWriterListProperty listProperty = virtualWriterListPropertyOf(given);
    const bool withListener = p.virtualReliabilityKind == PRES_RELIABLE_VIRTUAL_RELIABILITY;
    me->_virtualWriterList = PRESReaderQueueVirtualWriterList_new(
        &listProperty, withListener ? &me->_listener : nullptr, withListener ? &me->_listenerParam : nullptr);
    if (me->_virtualWriterList == nullptr) {
      PRES_COLLATOR_ERROR(method, &QEX_LOG_CREATION_FAILURE_s, "virtualWriterList");
      return false;
    }
    me->_ownsVirtualWriterList = 1;
  }
  const QEXNtpTime &tolerance = p.destinationOrderQos.sourceTimestampTolerance;
  const PRESReaderQueueVirtualReaderProperty readerProperty = {
      p.restoreState,
      p.checkpointFrequency < 1 ? 1 : p.checkpointFrequency,
      p.destinationOrderQos.kind,
      {p.destinationOrderQos.scope, tolerance.sec, static_cast<int32_t>(tolerance.frac)},
      0x7FFF};
  me->_virtualReader = PRESReaderQueueVirtualWriterList_assertVirtualReader(me->_virtualWriterList, &p.virtualGuid,
                                                                           &readerProperty, odbcConnection);
  if (me->_virtualReader == nullptr) {
    PRES_COLLATOR_ERROR(method, &QEX_LOG_CREATION_FAILURE_s, "virtualReader");
    return false;
  }
  return true;
}

// The store's preallocated serialized-sample buffer: poolBufferMaxSize bytes when set, the type's
// largest serialized sample when that is automatic (-1) and the reader decodes protected data,
// else none. False after logging under method.
template <class Store>
bool newSerializedSampleBuffer(Store *me, const char *method) {
  size_t bufferSize = 0;
  if (me->_property.poolBufferMaxSize >= 1) {
    bufferSize = static_cast<size_t>(me->_property.poolBufferMaxSize);
  } else if (me->_property.poolBufferMaxSize == -1 && me->_security.participant != nullptr &&
             me->_security.readerCryptoHandle != nullptr) {
    bufferSize = me->_serializedSampleMaxSize;
  }
  if (bufferSize == 0) {
    return true;
  }
  void *buffer = nullptr;
  if (bufferSize > static_cast<size_t>(INT32_MAX) || QEXOsapiHeap_allocateBufferAligned(&buffer, bufferSize, 4) == nullptr) {
    PRES_COLLATOR_ERROR(method, &QEX_LOG_CREATION_FAILURE_s, "_serializedSampleBuffer");
    return false;
  }
  me->_serializedSampleBuffer = static_cast<char *>(buffer);
  me->_serializedSampleBufferSize = static_cast<int32_t>(bufferSize);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Receiving (the collator and the reader queue share these steps)
// ---------------------------------------------------------------------------------------------
// The coherent set of a DATA: the first sequence number its inline QoS names (0x0056), unknown
// without one.
REDASequenceNumber coherentSetOf(const MIGGeneratorSample *data);

// Writer information with nothing announced.
inline MIGRtpsVirtualWriterInfo emptyVirtualWriterInfo() {
  MIGRtpsVirtualWriterInfo info{};
  info.lastReceivedVirtualSn = kSnUnknown;
  info.lastAvailableVirtualSn = kSnUnknown;
  info.lastReceivedRtpsSn = kSnUnknown;
  info.lastAvailableRtpsSn = kSnUnknown;
  return info;
}

// A limit on instances or their entries that a received sample reached (what: a literal naming
// it), which every sample of a peer can reach: "exceeded max <what>", the first, then a count at
// most every 10 s per limit.
void logLimit(PRESCstReaderCollator *me, const char *method, const char *what);
// What a caller gives up because of such a limit ("!<what>"), rate-limited in the same way.
void logGivenUp(PRESCstReaderCollator *me, const char *method, const char *what);

// A virtual writer refused at the store's limit, which a writer can name in every sample or
// announcement: the first, then a count at most every 10 s (platform/log_rate.h), naming the
// writer whose input named it.
template <class Store>
void logVirtualWriterLimit(Store *me, const MIGRtpsGuid &writer, uint32_t submodule, const char *method) {
  QEXNtpTime now = {0, 0};
  if (me->_clock != nullptr) me->_clock->getTime(me->_clock, &now);
  QEXLog_emitRateLimited(&me->_virtualWriterLimitLog, &now, PRESLog_g_module, submodule, QEXLog_LEVEL_WARNING, method,
                         &PRESLog_COLLATOR_VIRTUAL_WRITERS_LIMIT_XXXXs, writer.prefix.hostId, writer.prefix.appId,
                         writer.prefix.instanceId, writer.objectId);
}

// Enters a store's remote writer queue as a physical writer of the virtual writer of one
// announcement (the queue's own one when the GUIDs match) and links it to the queue, with the
// writer's service kind; null when either cannot be asserted (logged under method). created
// tells a physical writer new. A virtual GUID the list does not know is taken only from a relay
// (virtual heartbeats come from this system's vendor alone), within the relays' limit; from any
// other writer the announcement is passed over.
template <class Store, class WriterQueue>
PRESReaderQueuePhysicalWriter *assertAnnouncedPhysicalWriter(Store *me, WriterQueue *queue,
                                                             const MIGRtpsGuid &virtualGuid,
                                                             PRESReaderQueueVirtualWriter **virtualWriter,
                                                             int *created, const PRESServiceQosPolicy &serviceQos,
                                                             int persist, int32_t ownerKind, const char *method) {
  PRESReaderQueueVirtualWriter *vw = queue->virtualWriter;
  const bool own = guidEquals(virtualGuid, queue->virtualGuid);
  if (vw == nullptr || !own) {
    int reason = 0;
    vw = own ? PRESReaderQueueVirtualWriterList_assertVirtualWriter(me->_virtualWriterList, me->_virtualReader, &reason,
                                                                   &virtualGuid, persist)
             : assertNamedVirtualWriter(me, virtualGuid, serviceQos.kind == PRES_PERSISTENCE_SERVICE_QOS, persist,
                                        &reason);
    if (vw == nullptr) {
      if (reason == PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES) {
        logVirtualWriterLimit(me, queue->writerGuid, PRESLog_SUBMODULE_COLLATOR, method);
      } else if (reason != 0) {
        PRES_COLLATOR_ERROR(method, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
      }
      return nullptr;
    }
  }
  int reason = 0;
  int existed = 0;
  PRESReaderQueuePhysicalWriter *pw = PRESReaderQueueVirtualWriter_assertPhysicalWriter(
      vw, &reason, &existed, queue->bestEffort ? nullptr : &queue->acknowledgementState, &queue->writerGuid,
      queue->roleName, queue, &queue->presentationQos, &serviceQos, &queue->lowestSn, ownerKind);
  if (pw == nullptr) {
    PRES_COLLATOR_ERROR(method, &QEX_LOG_ASSERT_FAILURE_s, "physical writer into virtual writer");
    return nullptr;
  }
  if (pw->ownerNode.inlineList == nullptr) {
    REDAInlineList_addNodeToBackEA(&queue->physicalWriterList, &pw->ownerNode);
  }
  *virtualWriter = vw;
  *created = existed ? 0 : 1;
  return pw;
}

}  // namespace pres_collator
