// What the collator's own files share: log sites and messages, time and sequence-number helpers,
// the state-slot index and the list helpers of the collator's records.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "platform/log.h"
#include "presentation/collator/collator_common.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_local_types.h"
#include "rtps/interpreter.h"

// The collator's messages (presentation module, group 7).
extern const QEXLogMessage PRESLog_COLLATOR_EXCEEDED_MAX_s;         // "exceeded max %s"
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

// One parameter of a parameter list: its id (with the must-understand bit as received), its
// declared length and where its value lies.
struct Parameter {
  uint16_t id;
  uint16_t length;
  char *value;
};
constexpr uint16_t kPidSentinel = 0x0001;
constexpr uint16_t kPidMustUnderstand = 0x4000;
constexpr uint16_t kPidVendorRange = 0x8000;

// Reads the parameter header at the stream's position and moves past the value. 0 when fewer
// than 4 bytes remain for the header or the value is longer than what remains after it: a
// parameter never reaches beyond the list. The sentinel is its four header octets alone: its
// length field carries no value length (writers put 0 or 1 there), so it is neither checked nor
// skipped, and a list that ends with it ends with the stream.
inline int readParameter(QEXCdrStream *s, Parameter *p) {
  *p = Parameter{0, 0, nullptr};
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
  HeapActivity(const PRESCstReaderCollator *me, const char *activity) {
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
inline bool usesAppAck(const PRESCstReaderCollator *me) {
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
// Filters run on the serialized data for these language kinds, or when the reader asks for it.
inline bool filtersOnSerialized(const PRESCstReaderCollator *me) {
  return me->_typePlugin->languageKind == PRES_TYPEPLUGIN_NON_DDS_TYPE ||
         me->_typePlugin->languageKind == PRES_TYPEPLUGIN_JAVA_LANGUAGE || me->_filterOnSerializedOnly;
}

// The cache status's sample count follows _entryCount.
inline void entryCountChanged(PRESCstReaderCollator *me) {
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
// Own user data for a sample from the type plug-in (its get operation, else its create
// operation); false when none can be had.
bool obtainUserData(PRESCstReaderCollator *me, PRESCstReaderCollatorSample *sample);
// Persists a virtual writer's state; logs "error persisting virtual writer state".
void persistVirtualWriter(PRESCstReaderCollator *me, PRESReaderQueueVirtualWriter *virtualWriter, int update,
                          const char *method);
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
// _entryCount (counted entries) and _sampleCount.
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

// A virtual writer that a remote writer queue of the collator writes for (its own or its group's).
bool isQueueVirtualWriter(const PRESCstReaderCollator *me, const PRESReaderQueueVirtualWriter *virtualWriter);
// The virtual writers of the list that relays added by naming original writers (and that no
// matched writer writes for).
int32_t relayedVirtualWriterCount(PRESCstReaderCollator *me);
// Deletes the relayed virtual writers that have no physical writer and that no sample, loan or
// waiting virtual sample names (a list of the collator's own only).
void deleteUnusedRelayedVirtualWriters(PRESCstReaderCollator *me);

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
// Decodes length protected bytes at the stream's position once per sample into the collator's
// decoding buffer and sets decoded over the plain bytes.
int decodePayload(PRESCstReaderCollator *me, QEXCdrStream *decoded, QEXCdrStream *stream, int32_t length,
                  PRESSecurityHandle decodingKeyHandle, const char *method);
// Gives the decoding buffer back and clears the decoded mark.
void releaseDecodeBuffer(PRESCstReaderCollator *me);
// The key hash that names a refused batch: its first sample's that has one.
int batchKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash, const MIGGeneratorSample *data,
                 PRESSecurityHandle decodingKeyHandle, const char *method);

}  // namespace pres_collator
