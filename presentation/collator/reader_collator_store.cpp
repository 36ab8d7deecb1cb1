// Storing received samples into collator entries: the entries of one DATA, batch or local
// sample, the inline QoS and key hash of a received sample, the per-sample information of a
// batch, and the payload (filters on serialized data, sample hash, deserialization).
//
// Everything read from a DATA is read within its bounds: a parameter within the inline QoS, a
// parameter's value within the parameter, a batch record within the batch information, a
// sample's payload within the serialized data. Extension meanings (vendor-range parameter ids)
// are read only from senders whose vendor id is this system's own.
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/store/store_walk.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Entry = PRESCstReaderCollatorEntry;
using Sample = PRESCstReaderCollatorSample;
using KeyedEntry = PRESCstReaderCollatorKeyedEntry;

// The name is shared between storeInlineQos and the walk traits below, so messages logged by the
// shared walk carry the name of the method that started it.
constexpr const char *kStoreInlineQos = "PRESCstReaderCollator_storeInlineQos";

// The message kind of status-info bits (0x01 dispose, 0x02 unregister).
int32_t messageKindOf(uint32_t statusInfo) {
  // Only the two low bits count. For example, 0x03 gives dispose-unregister, 0x02 unregister, 0x01
  // dispose, and 0x00 or 0x04 gives data, so a sample without status info is an ordinary data
  // sample.
  const bool dispose = (statusInfo & 0x01) != 0;
  if (statusInfo & 0x02) {
    return dispose ? PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE_UNREGISTER
                   : PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_UNREGISTER;
  }
  return dispose ? PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE : PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DATA;
}


// The collator's side of the walks it shares with the unkeyed reader queue.
struct CollatorWalkTraits {
  using Store = Collator;
  using Entry = PRESCstReaderCollatorEntry;
  using Sample = PRESCstReaderCollatorSample;
  using RemoteWriterQueue = PRESCstReaderCollatorRemoteWriterQueue;
  static constexpr bool kKeyed = true;
  static constexpr uint32_t kSubmodule = PRESLog_SUBMODULE_COLLATOR;
  static constexpr const char *kInlineQosMethod = kStoreInlineQos;
  static constexpr const char *kSentinelMissing = "sentinel not found when deserializing inline params";
  // This accessor and the three after it return references, so a shared walk can write through
  // them into fields that bear other names in the collator's own structures.
  static uint32_t &inlineQosMask(Entry *entry) { return entry->inlineQosMask; }
  static int32_t &topicQueryFlag(Entry *entry) { return entry->topicQueryMismatch; }
  static MIGRtpsGuid &sampleVirtualWriterGuid(Sample *sample) { return sample->originalVirtualWriterGuid; }
  static REDASequenceNumber &sampleVirtualSn(Sample *sample) { return sample->originalVirtualSn; }
  // The queue is dereferenced without a check, so a caller must have a queue in hand.
  // storeBatchSampleInfo refuses a null queue before it asks.
  static bool isRelay(const RemoteWriterQueue *queue) { return queue->serviceQos.kind == PRES_PERSISTENCE_SERVICE_QOS; }
};

// The duplicate check of one sample: its virtual sequence number is not above the last one seen
// for its virtual writer (or, with instance scope, for its virtual writer in its instance).
// -1 on an error that fails the store, 1 duplicate, 0 not.
int isDuplicate(Collator *me, Entry *entry, Sample *sample, PRESCstReaderCollatorRemoteWriterQueue *queue, bool inBatch,
                int *sampleLost, int32_t *lostReason, int *sampleRejected, int32_t *rejectedReason,
                PRESTypePluginInstanceHandle *rejectedInstanceKeyHash, int32_t *count, int *failReason) {
  // This helper logs under the name of its caller, because storeSampleToEntry is the method a
  // reader of the log knows.
  constexpr const char *METHOD = "PRESCstReaderCollator_storeSampleToEntry";
  PRESReaderQueueVirtualWriter *vw = nullptr;
  // A sample from the queue's own virtual writer takes the pointer kept in the queue and needs no
  // lookup. Samples that name another writer, and local samples without a queue, are looked up or
  // asserted in the else branch.
  if (queue != nullptr && guidEquals(sample->originalVirtualWriterGuid, queue->virtualGuid)) {
    vw = queue->virtualWriter;
  } else {
    // The flag is 0 only with instance scope and no application acknowledgment. In that case the
    // comparison further down uses the number kept per instance, not the one kept in the virtual
    // writer.
    const int persist = !(isInstanceScope(me) && !usesAppAck(me));
    int reason = 0;
    // A queue's sample names another writer only when the queue relays (the inline QoS walk sees
    // to that): it counts against the relays' limit.
    vw = queue != nullptr ? assertNamedVirtualWriter(me, sample->originalVirtualWriterGuid, true, persist, &reason)
                          : PRESReaderQueueVirtualWriterList_assertVirtualWriter(
                                me->_virtualWriterList, me->_virtualReader, &reason, &sample->originalVirtualWriterGuid,
                                persist);
    // Both outcomes return -1 and so fail the whole store. Running out of resources is also
    // reported to the caller as a lost and rejected sample, while other reasons are only logged.
    if (vw == nullptr) {
      if (reason == PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES) {
        PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
        *sampleLost = 1;
        *lostReason = PRES_SAMPLE_LOST_BY_REMOTE_VIRTUAL_WRITERS_LIMIT;
        *sampleRejected = 1;
        *rejectedReason = PRES_SAMPLE_REJECTED_BY_REMOTE_VIRTUAL_WRITERS_LIMIT;
        handleFromKeyHash(rejectedInstanceKeyHash, entry->keyHash, isValidWordOf(me));
        if (count != nullptr) ++*count;
        if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_VIRTUAL_WRITER;
      } else {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
      }
      return -1;
    }
  }
  // Only the queue's own pointer can still be null here, since a failed assert has already
  // returned. Without a writer there is no last number to compare with, so the sample counts as
  // new.
  if (vw == nullptr) {
    return 0;
  }
  REDASequenceNumber last = vw->lastCommittedVirtualSn;
  // With instance scope, a batch sample is compared per instance even when application
  // acknowledgment is in use. An unbatched sample is then compared with the number of the whole
  // virtual writer.
  const bool perInstance = isInstanceScope(me) && (inBatch || !usesAppAck(me));
  if (perInstance) {
    KeyedEntry *keyed = PRESCstReaderCollator_findInstance(me, &sample->keyHash);
    bool temporary = false;
    // The instance may not exist yet, but the per-instance number is reached through one. A
    // temporary instance is therefore asserted through the entry, which for that call carries the
    // sample's key hash and claims neither data nor key.
    if (keyed == nullptr) {
      const int hasData = entry->hasData, hasKey = entry->hasKey;
      entry->hasData = entry->hasKey = 0;
      const MIGRtpsKeyHash saved = entry->keyHash;
      entry->keyHash = sample->keyHash;
      keyed = PRESCstReaderCollator_assertInstance(me, nullptr, nullptr, entry, nullptr, &kZeroTime, nullptr, 1);
      // The borrowed fields are put back before the result is tested, so the entry is unchanged on
      // the failure path as well as on success.
      entry->keyHash = saved;
      entry->hasData = hasData;
      entry->hasKey = hasKey;
      if (keyed == nullptr) {
        logGivenUp(me, METHOD, "assert instance");
        *sampleLost = 1;
        *lostReason = PRES_SAMPLE_LOST_BY_INSTANCES_LIMIT;
        *sampleRejected = 1;
        *rejectedReason = PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT;
        handleFromKeyHash(rejectedInstanceKeyHash, sample->keyHash, isValidWordOf(me));
        if (count != nullptr) ++*count;
        return -1;
      }
      // Remembers that the instance exists only for this comparison. Each exit after this point
      // has to remove it again, or a duplicate check would leave an instance behind for a sample
      // that may never be kept.
      temporary = true;
    }
    int reason = 0;
    PRESCstReaderCollatorInstanceWriter *iw = PRESCstReaderCollator_getInstanceVirtualWriterEntry(me, &reason, keyed, vw);
    // The number is copied out here because a temporary instance is removed before the comparison.
    // If there is no writer entry for a reason other than the general one, the last number is
    // taken as zero, so a sample numbered 5 is new.
    last = iw != nullptr ? iw->lastCommittedVirtualSn : kSnZero;
    if (iw == nullptr && reason == PRES_CST_READER_COLLATOR_FAIL_REASON_OTHER) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "instance virtual writer entry");
      if (temporary) PRESCstReaderCollator_removeInstance(me, keyed, 0);
      return -1;
    }
    if (temporary && !PRESCstReaderCollator_removeInstance(me, keyed, 0)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_REMOVE_FAILURE_s, "instance");
      return -1;
    }
  }
  // An equal number is a duplicate too: with 7 as the last number, samples 6 and 7 give 1 and
  // sample 8 gives 0. The check stores no new last number, so two samples with the same number in
  // one batch are both compared with the old value.
  return snCompare(sample->originalVirtualSn, last) <= 0 ? 1 : 0;
}

// Counts a sample kept in an entry: the caller's count and the collator's held entries.
void countSample(Collator *me, Entry *entry, int32_t *count) {
  // Runs once for each kept sample, not once for each entry: a batch entry holding three samples
  // adds three to _entryCount. The data pass of a batch relies on this when it subtracts one for
  // each sample it drops.
  if (count != nullptr) ++*count;
  entry->isCounted = 1;
  ++me->_entryCount;
  entryCountChanged(me);
}

// Entries left without samples are given back.
void returnEmptyEntries(Collator *me, REDAInlineList *entryList) {
  for (Entry *e = reinterpret_cast<Entry *>(REDAInlineList_getFirst(entryList)); e != nullptr;) {
    // The successor is read first, because the node is unlinked and its entry given back before
    // the loop moves on.
    Entry *next = reinterpret_cast<Entry *>(e->listNode.next);
    if (sampleCountOf(e) == 0) {
      REDAInlineList_removeNodeEA(entryList, &e->listNode);
      PRESCstReaderCollator_returnCollatorEntry(me, e);
    }
    e = next;
  }
}

// Tells whether finding the instance before filtering can pay off: either the content filter or at
// least one other filter keeps its results by instance.
bool perInstanceFilterResults(const Collator *me) {
  return me->_contentFilterCachesPerInstance != 0 || me->_instanceCachedFilterCount > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Inline QoS
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_storeInlineQos(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                         const MIGGeneratorSample *data,
                                         const PRESCstReaderCollatorLocalData *localData,
                                         PRESSecurityHandle decodingKeyHandle,
                                         PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue, REDAWorker *) {
  constexpr const char *METHOD = kStoreInlineQos;
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, entry == nullptr, "entry == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, data == nullptr && localData == nullptr,
                             "(data == ((void *)0) && localData == ((void *)0))", return 0);
  // A local sample has no inline QoS to parse. Its key hash, kind and identity come straight from
  // the local data, and this branch returns without touching the streams or the walk's scratch
  // fields.
  if (localData != nullptr) {
    // A key hash supplied with the local data wins, otherwise it is computed from the user data.
    // With neither, the entry keeps the key hash it already had.
    if (localData->keyHashValid) {
      entry->keyHash = localData->keyHash;
    } else if (localData->userData != nullptr) {
      PRESTypePluginKeyHash hash{};
      if (!me->_typePlugin->instanceToKeyHashFnc(me->_typePluginEndpointData, &hash, localData->userData)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "instance to keyhash for localData");
        return 0;
      }
      std::memcpy(entry->keyHash.value, hash.value, 16);
      entry->keyHash.length = hash.length;
    }
    entry->messageKind = messageKindOf(localData->kindFlags);
    if (remoteWriterQueue != nullptr) {
      entry->remoteWriterGuid = remoteWriterQueue->writerGuid;
      entry->remoteVirtualWriterGuid = remoteWriterQueue->virtualGuid;
      // The queue's virtual writer is only a default for an entry that names none.
      // takeLocalIdentity runs after this, so whatever it sets has the last word.
      if (guidIsZero(entry->originalVirtualWriterGuid)) {
        entry->originalVirtualWriterGuid = remoteWriterQueue->virtualGuid;
      }
      entry->hasRemoteWriterQueue = 1;
    } else {
      entry->hasRemoteWriterQueue = 0;
    }
    entry->isDirectedToReader = 1;
    takeLocalIdentity(entry, localData);
    return 1;
  }
  const bool batch = data->batchSampleInfo.pointer != nullptr;
  StoreInlineQosFindings findings;
  int walk = 1;
  // These two collator fields are read further down as results of this DATA. Resetting them first
  // keeps a DATA without inline QoS from taking over the coherent set or the directed reader of
  // the one before it.
  me->_dataCoherentSetSn = kSnUnknown;
  me->_dataDirectedWriteGuid = GUID_UNKNOWN;
  if (data->flags & 0x02) {
    // Inline QoS is walked only when flag 0x02 is set. A negative result fails the store here;
    // other results are returned at the end once the entry is filled in, and the initial 1 makes a
    // DATA without inline QoS succeed.
    walk = walkInlineQos<CollatorWalkTraits>(me, entry, data, remoteWriterQueue, &findings);
    if (walk < 0) {
      return 0;
    }
  }
  // For a batch, the kind and key hash belong to the individual records, so storeBatchSampleInfo
  // supplies them and the entry's are set when its first sample joins.
  if (!batch) {
    entry->messageKind = messageKindOf(findings.statusInfo);
    // A key hash received in the inline QoS saves reading the payload. Otherwise it is derived
    // from serialized data (0x04) or, without that, from a serialized key (0x08). With neither
    // flag there is nothing to derive it from and the entry's key hash stays as it is.
    if (!findings.keyHashReceived && (data->flags & (0x04 | 0x08))) {
      // The key is read from the same stream that storeSampleData later takes the payload from, so
      // the read is kept inside a guard.
      StreamGuard guard(me->_stream);
      if (data->flags & 0x04) {
        if (!serializedSampleKeyHash(me, &entry->keyHash, me->_stream, 1, decodingKeyHandle, METHOD)) {
          return 0;
        }
      } else if (!PRESCstReaderCollator_serializedKeyToKeyHash(me, &entry->keyHash, me->_stream, 1)) {
        PRES_COLLATOR_INPUT_FAULT(METHOD, "key hash cannot be computed from the serialized key", &QEX_LOG_ANY_FAILURE_s, "serialized key to keyhash");
        return 0;
      }
    }
  }
  entry->setFirstSn = me->_dataCoherentSetSn;
  if (remoteWriterQueue != nullptr) {
    entry->remoteWriterGuid = remoteWriterQueue->writerGuid;
    entry->remoteVirtualWriterGuid = remoteWriterQueue->virtualGuid;
    // The defaults come after the walk, so a writer or source named in the inline QoS is kept and
    // only a zero GUID is replaced by the queue's virtual writer.
    if (guidIsZero(entry->originalVirtualWriterGuid)) {
      entry->originalVirtualWriterGuid = remoteWriterQueue->virtualGuid;
    }
    if (guidIsZero(entry->sourceGuid)) {
      entry->sourceGuid = remoteWriterQueue->virtualGuid;
    }
    entry->hasRemoteWriterQueue = 1;
  } else {
    entry->hasRemoteWriterQueue = 0;
  }
  // A DATA that names no reader is meant for everyone, and one that names this reader's GUID is
  // meant for it. Otherwise the flag is 0, but the entry is still stored and the call does not
  // fail for it.
  entry->isDirectedToReader =
      guidIsZero(me->_dataDirectedWriteGuid) || guidEquals(me->_dataDirectedWriteGuid, me->_property.guid) ? 1 : 0;
  return walk;
}

// Reads parameters one after another and ignores their contents until the sentinel. The loop has
// no other successful end: a list that stops without a sentinel ends in a failed read and returns
// 0.
int PRESCstReaderCollator_skipInlineParameters(PRESCstReaderCollator *me, QEXCdrStream *stream) {
  constexpr const char *METHOD = "PRESCstReaderCollator_skipInlineParameters";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || stream == nullptr, "me == ((void *)0) || stream == ((void *)0)",
                             return 0);
  for (;;) {
    Parameter p;
    if (!readParameter(stream, &p)) {
      PRES_COLLATOR_INPUT_FAULT(METHOD, "inline QoS parameter runs past the list", &QEX_LOG_ANY_FAILURE_s, "deserialize inline parameter");
      return 0;
    }
    if (p.id == kPidSentinel) {
      return 1;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Batch sample information
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_storeBatchSampleInfo(PRESCstReaderCollator *me, int32_t *serializedDataLength,
                                               MIGRtpsKeyHash *keyHash, int32_t *messageKind,
                                               PRESCstReaderCollatorEntry *entry, PRESCstReaderCollatorSample *sample,
                                               const MIGGeneratorSample *data, PRESSecurityHandle decodingKeyHandle,
                                               PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                               int createUserData, const PRESCstReaderCollatorSample *previousSample) {
  constexpr const char *METHOD = "PRESCstReaderCollator_storeBatchSampleInfo";
  PRES_COLLATOR_PRECONDITION(
      METHOD,
      me == nullptr || entry == nullptr || data == nullptr || serializedDataLength == nullptr ||
          remoteWriterQueue == nullptr || keyHash == nullptr || messageKind == nullptr || sample == nullptr,
      "me == ((void *)0) || entry == ((void *)0) || data == ((void *)0) || serializedDataLength == ((void *)0) || "
      "remoteWriterQueue == ((void *)0) || keyHash == ((void *)0) || messageKind == ((void *)0)",
      return 0);
  QEXCdrStream *info = me->_batchSampleInfoStream;
  const bool own = isOwnVendor(data->sourceVendorId);
  // The sample is given back here only when createUserData is set, and the caller must not touch
  // it afterwards. With 0, as storeSampleToEntry passes, the caller still owns the sample and
  // returns it itself.
  auto fail = [&]() {
    if (createUserData) {
      PRESCstReaderCollator_returnQueueSample(me, entry, sample);
    }
    PRES_COLLATOR_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize batch sample info");
    return 0;
  };
  BatchRecord record{};
  if (!readBatchRecord(info, &record)) {
    return fail();
  }
  // The previous sample, the entry's source timestamp and the DATA's virtual sequence number go in
  // as reference values for this record. previousSample is null for the first record, and the
  // entry must have been stamped before its records are read.
  if (!readBatchRecordTimeAndSn<CollatorWalkTraits>(info, record, sample, previousSample,
                                                    entry->firstSample.sourceTimestamp,
                                                    entry->firstSample.hasSourceTimestamp, data->virtualSn)) {
    return fail();
  }
  // At most one of the three flags ends up set: dropped beats key, and key beats data. A record
  // flagged with both key and data gives hasKey 1 and hasData 0, and a dropped record gives 0 for
  // both.
  sample->isDropped = (record.flags & kBatchDropped) ? 1 : 0;
  sample->hasKey = !sample->isDropped && (record.flags & kBatchKey) ? 1 : 0;
  sample->hasData = !sample->isDropped && !sample->hasKey && (record.flags & kBatchData) ? 1 : 0;
  *serializedDataLength = record.serializedDataLength;
  // A record with neither data nor key points at the collator's shared sample and is marked as not
  // owning it. Its length becomes 0 whatever the record declared, so the payload stream does not
  // move for it. A dropped record keeps its length, because its payload still has to be skipped.
  if (!sample->isDropped && !sample->hasKey && !sample->hasData) {
    sample->userData = me->_deserializationSample;
    sample->ownsUserData = 0;
    *serializedDataLength = 0;
  }
  // These defaults must be in place before the record's inline QoS is walked, since the walk works
  // on the same sample and may find an identity of its own for it.
  sample->originalVirtualSn = sample->sn;
  sample->originalVirtualWriterGuid = entry->remoteVirtualWriterGuid;
  sample->relatedOriginalVirtualWriterGuid = GUID_UNKNOWN;
  sample->relatedOriginalVirtualSn = kSnUnknown;
  sample->relatedReaderGuid = GUID_UNKNOWN;
  sample->relatedSourceGuid = GUID_UNKNOWN;
  sample->sourceGuid = entry->sourceGuid;
  gotoBatchRecordInlineQos(info, record);
  StoreInlineQosFindings findings;
  // Both conditions are needed: the sender has this system's vendor id and the queue belongs to a
  // persistence service. The walk below gets the result, and the vendor check, as separate
  // arguments.
  const bool relay = own && CollatorWalkTraits::isRelay(remoteWriterQueue);
  if (record.flags & kBatchInlineQos) {
    // The two bad outcomes differ in reach. Zero means the list cannot be read, which fails the
    // record and with it the batch. A negative result costs only this sample.
    const int walk = walkBatchSampleInlineQos<CollatorWalkTraits>(info, sample, own, relay, keyHash, &findings, METHOD);
    if (walk == 0) {
      return fail();
    }
    if (walk < 0) {
      // A parameter this reader must understand and does not: the sample is dropped, its payload
      // still skipped by its length.
      sample->isDropped = 1;
      sample->hasKey = 0;
      sample->hasData = 0;
    }
  }
  *messageKind = messageKindOf(findings.statusInfo);
  // The key is read at the payload stream's current position, so the caller must have moved that
  // stream past the payloads of all earlier records. Records without data or key skip this and
  // keep the hash the caller passed in.
  if (!findings.keyHashReceived && (sample->hasData || sample->hasKey)) {
    // The length comes from the record, not from the payload stream, so it is checked against what
    // is left there before it is used to narrow the stream to this one sample.
    if (record.serializedDataLength > QEXCdrStream_getRemainder(me->_stream)) {
      return fail();
    }
    StreamGuard guard(me->_stream);
    QEXCdrStreamState state{};
    QEXCdrStream_setDirtyBit(me->_stream, 0);
    QEXCdrStream_pushState(me->_stream, &state, record.serializedDataLength);
    int ok = 0;
    if (sample->hasKey) {
      ok = PRESCstReaderCollator_serializedKeyToKeyHash(me, keyHash, me->_stream, 0);
      if (!ok) PRES_COLLATOR_INPUT_FAULT(METHOD, "key hash cannot be computed from the serialized key", &QEX_LOG_ANY_FAILURE_s, "serialized key to keyhash");
    } else {
      ok = serializedSampleKeyHash(me, keyHash, me->_stream, 0, decodingKeyHandle, METHOD);
    }
    if (!ok) {
      return fail();
    }
  }
  sample->keyHash = *keyHash;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Sample payload
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_storeSampleData(PRESCstReaderCollator *me, PRESCstReaderCollatorKeyedEntry **instanceEntry,
                                          int inBatch, PRESCstReaderCollatorSample *sample,
                                          const MIGGeneratorSample *data,
                                          const PRESCstReaderCollatorLocalData *localData,
                                          PRESSecurityHandle decodingKeyHandle, int32_t serializedDataLength,
                                          REDAWorker *) {
  constexpr const char *METHOD = "PRESCstReaderCollator_storeSampleData";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || instanceEntry == nullptr || sample == nullptr ||
                                         (data == nullptr && localData == nullptr),
                             "me == ((void *)0) || instanceEntry == ((void *)0) || (data == ((void *)0) && localData "
                             "== ((void *)0))",
                             return 0);
  // Local data is already in memory as a sample: it is copied, and none of the filtering, hashing
  // or stream handling below applies to it.
  if (localData != nullptr) {
    return copyLocalData<PRESLog_SUBMODULE_COLLATOR>(me, sample, localData->userData, METHOD);
  }
  QEXCdrStream *stream = me->_stream;
  // The start is remembered so that the final skip can place the stream after this payload,
  // however much of it the filters and the deserialization have read. In a batch, the next sample
  // depends on that position.
  char *const start = samplePayloadStart<PRESLog_SUBMODULE_COLLATOR>(stream, serializedDataLength, METHOD);
  if (start == nullptr) {
    return 0;
  }
  // A dropped sample goes straight to the final skip. Its payload is neither filtered nor
  // deserialized, but the stream still moves past it.
  if (!sample->isDropped) {
    // A contentFilterResult of 0 means not evaluated yet, 1 passed and 2 rejected. The filter is
    // pending only while the value is 0, so a result taken over from the entry is not computed
    // again.
    const bool cfPending = me->_contentFilter != nullptr && me->_contentFilter->evaluate != nullptr &&
                           sample->contentFilterResult == 0;
    if (filtersOnSerialized(me) && sample->hasData && (me->_queryConditionFilterMask != 0 || cfPending)) {
      // The lookup runs only when some filter keeps results by instance and the caller has not
      // supplied the instance. It may find none, so later uses of the instance test for null.
      if (perInstanceFilterResults(me) && *instanceEntry == nullptr) {
        *instanceEntry = PRESCstReaderCollator_findInstance(me, &sample->keyHash);
        // A cached result counts only if its generation matches the collator's current one. Once
        // the filter generation moves on, older results are ignored without having to be cleared
        // from each instance.
        if (*instanceEntry != nullptr && me->_contentFilterCachesPerInstance &&
            (*instanceEntry)->filterGeneration == me->_contentFilterGeneration) {
          sample->contentFilterResult = (*instanceEntry)->cachedFilterResult;
        }
      }
      // If the cache has just settled the content filter and no query condition filters are set,
      // the payload need not be opened for filtering at all.
      if (me->_queryConditionFilterMask != 0 || sample->contentFilterResult == 0) {
        StreamGuard guard(stream);
        QEXCdrStreamState window{};
        QEXCdrStream decoded;
        QEXCdrStream *s = nullptr;
        if (!openPayloadWindow<PRESLog_SUBMODULE_COLLATOR>(me, stream, &window, &decoded, &s, serializedDataLength,
                                                           decodingKeyHandle, METHOD)) {
          return 0;
        }
        // An unbatched sample carries its own encapsulation header. A batch has one for all its
        // samples, which storeSampleToEntry reads before the first record.
        if (!inBatch && !readEncapsulation(s)) {
          PRES_COLLATOR_INPUT_FAULT(METHOD, "encapsulation header of the sample cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize cdr encapsulation");
          return 0;
        }
        alignSampleData(me, s, inBatch);
        // Taken after the header and the alignment, this is where the filters' data begins. A
        // filter moves the stream as it reads, so each query filter that evaluates is first sent
        // back here.
        char *const dataStart = QEXCdrStream_getCurrentPosition(s);
        PRESFilterSampleInfo info = filterSampleInfoOf(sample);
        PRESContentFilterPolicy *cf = me->_contentFilter;
        if (cf != nullptr && cf->evaluate != nullptr && sample->contentFilterResult == 0 &&
            cf->evaluateOnSerialized != nullptr && cf->evaluateOnSerializedEnabled) {
          sample->contentFilterResult = cf->evaluateOnSerialized(cf->filterData, cf->handle, s, &info) ? 1 : 2;
          if (me->_contentFilterCachesPerInstance && *instanceEntry != nullptr) {
            (*instanceEntry)->cachedFilterResult = sample->contentFilterResult;
            (*instanceEntry)->filterGeneration = me->_contentFilterGeneration;
          }
        }
        // A sample the content filter has rejected is not offered to the query filters. One that
        // is still unevaluated goes through them.
        if (me->_queryConditionFilterMask != 0 && sample->contentFilterResult != 2) {
          // Visits the set bits from lowest to highest, because mask & (mask - 1) clears the
          // lowest one. With mask 0b1010 the first round has i = 1 and bit 0b0010, the second i =
          // 3 and bit 0b1000, and then the mask is 0.
          for (uint32_t mask = me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
            const int i = __builtin_ctz(mask);
            const uint32_t bit = 1u << i;
            const PRESCstReaderCollatorQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[i];
            KeyedEntry *keyed = *instanceEntry;
            // A stored answer replaces evaluation only if this filter allows results by instance
            // and the instance holds one for this bit in the current query generation. The
            // sample's bit is then set or cleared to match it.
            if (filter.perInstanceResults && keyed != nullptr &&
                PRESCstReaderCollatorKeyedEntry_hasQueryResult(keyed, me->_queryFilterGeneration, bit)) {
              sample->queryPassedMask = (keyed->cachedQueryMask & bit) ? (sample->queryPassedMask | bit)
                                                                       : (sample->queryPassedMask & ~bit);
            } else if (filter.evaluateOnSerialized != nullptr) {
              QEXCdrStream_setCurrentPosition(s, dataStart);
              if (filter.evaluateOnSerialized(filter.filterData, filter.handle, s, &info)) {
                sample->queryPassedMask |= bit;
              }
            }
            sample->queryEvaluatedMask |= bit;
            if (keyed != nullptr) {
              PRESCstReaderCollatorKeyedEntry_cacheQueryResult(keyed, me->_queryFilterGeneration, bit,
                                                               (sample->queryPassedMask & bit) != 0);
            }
          }
        }
      }
    }
    // Deserialization.
    {
      // Deserialization opens the payload a second time, independently of the filtering above,
      // whose own guard and window have ended by now.
      StreamGuard guard(stream);
      QEXCdrStreamState window{};
      if (inBatch) {
        QEXCdrStream_setDirtyBit(stream, 0);
      }
      QEXCdrStream decoded;
      QEXCdrStream *s = nullptr;
      // The decoding key goes along only for data. A payload holding just a key is opened with a
      // null handle.
      if (!openPayloadWindow<PRESLog_SUBMODULE_COLLATOR>(me, stream, &window, &decoded, &s, serializedDataLength,
                                                         sample->hasData ? decodingKeyHandle : nullptr, METHOD)) {
        return 0;
      }
      // The hash is taken from the opened window before deserialization uses the same stream.
      hashPayload(me, sample, s, !inBatch);
      if (sample->hasData || sample->hasKey) {
        deserializeIntoSample<PRESLog_SUBMODULE_COLLATOR>(me, sample, s, !inBatch, !sample->hasData,
                                                          data->sourceVendorId, METHOD);
      }
    }
  }
  // Success here does not mean that the sample is to be kept. Callers also test isDropped once
  // this method has returned 1.
  return skipSamplePayload<PRESLog_SUBMODULE_COLLATOR>(stream, start, serializedDataLength, METHOD);
}

// ---------------------------------------------------------------------------------------------
// Entries of one delivery
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_storeSampleToEntry(PRESCstReaderCollator *me, int *failReason, int32_t *count,
                                             REDAInlineList *entryList, int *sampleLost, int32_t *lostReason,
                                             int *sampleRejected, int32_t *rejectedReason,
                                             PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                             PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                             const MIGGeneratorSample *data,
                                             const PRESCstReaderCollatorLocalData *localData,
                                             PRESSecurityHandle decodingKeyHandle, int32_t writerStrength, int inBatch,
                                             int checkVirtualSn, int createEntries, int storeData, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESCstReaderCollator_storeSampleToEntry";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || entryList == nullptr || sampleLost == nullptr || lostReason == nullptr ||
                                 sampleRejected == nullptr || rejectedReason == nullptr ||
                                 rejectedInstanceKeyHash == nullptr || (data == nullptr && localData == nullptr),
                             "me == ((void *)0) || entryList == ((void *)0) || (data == ((void *)0) && localData == "
                             "((void *)0))",
                             return 0);
  // Set in advance, so that a failure without a more specific reason still reports one. Exits that
  // know better overwrite it.
  if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_OTHER;
  *sampleLost = 0;
  *sampleRejected = 0;
  // Local data is always handled as a single sample. This also keeps the batch code below from
  // running without a DATA to read.
  if (localData != nullptr) {
    inBatch = 0;
  }
  const bool checkDuplicates = checkVirtualSn && me->_virtualWriterList != nullptr;
  // One failure gives up the whole delivery, including entries already completed. A sample that is
  // not yet linked into an entry is not reached through the list, so the batch loop returns it
  // before calling this.
  auto failAll = [&]() {
    PRESCstReaderCollator_returnCurrentEntries(me, entryList, nullptr, nullptr);
    return 0;
  };
  Entry *entry = nullptr;
  REDASequenceNumber rememberedVirtualSn = kSnZero;
  MIGRtpsGuid rememberedVirtualWriter = GUID_UNKNOWN;
  // The work can be done in one pass or two. With createEntries and storeData both set, entries
  // and payloads are handled together. Otherwise a first call makes and counts the entries and a
  // second one, with createEntries 0, fills in the payloads from the same streams.
  if (createEntries) {
    int32_t kind = PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DATA;
    bool hasData = false, hasKey = false;
    if (localData != nullptr) {
      kind = messageKindOf(localData->kindFlags);
      // A local sample that disposes or unregisters is stored as key only. For example, kindFlags
      // 0x01 gives hasData false and hasKey true.
      hasData = kind == PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DATA;
      hasKey = !hasData;
    } else {
      hasData = (data->flags & 0x04) != 0;
      hasKey = !hasData && (data->flags & 0x08) != 0;
      // The streams must be attached before storeInlineQos, which may compute the key hash from
      // them. A later data pass does not attach them again: it only repositions them, so they must
      // still refer to the same DATA.
      bufferStream(me->_stream, data->data.pointer, data->data.length, data->flags);
      if (inBatch) {
        bufferStream(me->_batchSampleInfoStream, data->batchSampleInfo.pointer, data->batchSampleInfo.length,
                     data->flags);
      }
    }
    int reason = 0;
    // A batch entry is requested with 0 where a single sample has 1. The batch loop depends on the
    // entry starting out without samples, as its first kept sample then joins unconditionally.
    entry = PRESCstReaderCollator_getCollatorEntry(me, &reason, inBatch ? 0 : 1, hasData, hasKey, 0, 0);
    if (entry == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "entry");
      if (failReason != nullptr) *failReason = reason;
      return failAll();
    }
    // Linked before anything else can fail, so that failAll finds the entry in the list and gives
    // it back.
    REDAInlineList_addNodeToBackEA(entryList, &entry->listNode);
    if (!PRESCstReaderCollator_storeInlineQos(me, entry, data, localData, decodingKeyHandle, remoteWriterQueue, worker)) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store inline qos in entry");
      return failAll();
    }
    entry->indexInData = 0;
    if (localData != nullptr) {
      entry->sn = localData->sn;
      // A local sample without a number gets the one after the queue's last local number: after 41
      // it becomes 42. The queue itself advances only once the data is stored, so a failed store
      // uses up no number.
      if (snIsUnknown(entry->sn) && remoteWriterQueue != nullptr) {
        entry->sn = snPlusOne(remoteWriterQueue->lastLocalSn);
        if (snIsZero(entry->originalVirtualSn)) {
          entry->originalVirtualSn = entry->sn;
        }
      }
    } else {
      entry->sn = data->sn;
    }
    // Kept aside because the batch loop overwrites both fields of the entry with those of each
    // sample it adds, while the values found for the whole DATA must apply to every record.
    rememberedVirtualSn = entry->originalVirtualSn;
    rememberedVirtualWriter = entry->originalVirtualWriterGuid;
    entry->writerStrength = writerStrength;
    Sample &stamp = entry->firstSample;
    if (localData != nullptr) {
      PRESDdsTime_toNtpTime(&stamp.sourceTimestamp, &localData->timestamp);
      stamp.hasSourceTimestamp = 1;
    } else if (data->flags2 & MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID) {
      stamp.sourceTimestamp = data->sourceTimestamp;
      stamp.hasSourceTimestamp = 1;
    }
  } else {
    // A data pass starts from the entries left in the list by the entry pass. With an empty list
    // there is nothing to fill in or to give back, so it simply fails.
    entry = reinterpret_cast<Entry *>(REDAInlineList_getFirst(entryList));
    if (entry == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get first batch entry");
      return 0;
    }
  }

  if (!inBatch) {
    Sample *sample = &entry->firstSample;
    // On a data pass the sample already has its identity from the entry pass, and only the payload
    // stream has to be taken back to its beginning.
    if (!createEntries) {
      QEXCdrStream_resetPosition(me->_stream);
    } else {
      sample->contentFilterResult = entry->contentFilterResult;
      sample->sn = localData != nullptr ? entry->sn : data->virtualSn;
      sample->keyHash = entry->keyHash;
      sample->originalVirtualWriterGuid = entry->originalVirtualWriterGuid;
      sample->relatedOriginalVirtualWriterGuid = entry->relatedOriginalVirtualWriterGuid;
      sample->relatedOriginalVirtualSn = entry->relatedOriginalVirtualSn;
      // A zero number means that the inline QoS named none, so the sample's own number stands in.
      // The duplicate check compares this value.
      sample->originalVirtualSn = !snIsZero(entry->originalVirtualSn) ? entry->originalVirtualSn : sample->sn;
      sample->relatedReaderGuid = entry->relatedReaderGuid;
      sample->relatedSourceGuid = entry->relatedSourceGuid;
      sample->sourceGuid = entry->sourceGuid;
    }
    if (storeData && (entry->hasData || entry->hasKey)) {
      if (!obtainStoreUserData(me, sample)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sample");
        if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
        return failAll();
      }
      sample->serializedSize = localData != nullptr ? 0 : data->data.length;
      // The address of the entry's own slot is passed, so an instance found while filtering stays
      // recorded in the entry.
      if (!PRESCstReaderCollator_storeSampleData(me, &entry->instanceSlot, 0, sample, data, localData,
                                                 decodingKeyHandle, sample->serializedSize, worker)) {
        PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store sample data");
        return failAll();
      }
      // The queue's last local number moves only when entry and data are made in the same call and
      // the sample was not dropped.
      if (!sample->isDropped && localData != nullptr && createEntries && remoteWriterQueue != nullptr) {
        remoteWriterQueue->lastLocalSn = entry->sn;
      }
      // A dropped sample is not a failure: its entry is given back, nothing is added to the count,
      // and the call returns 1. Callers therefore must not assume that success leaves an entry in
      // the list.
      if (sample->isDropped) {
        PRESCstReaderCollator_returnCurrentEntries(me, entryList, nullptr, nullptr);
        return 1;
      }
      if (me->_contentFilterCachesPerInstance) {
        entry->contentFilterResult = sample->contentFilterResult;
      }
    }
    if (checkDuplicates && !sample->isDropped) {
      const int dup = isDuplicate(me, entry, sample, remoteWriterQueue, false, sampleLost, lostReason, sampleRejected,
                                  rejectedReason, rejectedInstanceKeyHash, count, failReason);
      if (dup < 0) {
        return failAll();
      }
      // A duplicate ends like a dropped sample, with success and its entry given back, whereas an
      // error in the check fails the delivery.
      if (dup > 0) {
        PRESCstReaderCollator_returnCurrentEntries(me, entryList, nullptr, nullptr);
        return 1;
      }
    }
    // Counting belongs to the pass that makes the entry, so a following data pass does not count
    // the same sample twice.
    if (createEntries) {
      countSample(me, entry, count);
    }
    return 1;
  }

  // A batch.
  if (createEntries) {
    if (!readBatchEncapsulation<PRESLog_SUBMODULE_COLLATOR>(me, "batch encapsulation header", METHOD)) {
      return failAll();
    }
  } else {
    QEXCdrStream_resetPosition(me->_batchSampleInfoStream);
  }
  QEXCdrStream *info = me->_batchSampleInfoStream;
  if (!createEntries) {
    // A data pass over the entries an entry pass made: each sample's payload was located then.
    for (Entry *e = entry; e != nullptr; e = reinterpret_cast<Entry *>(e->listNode.next)) {
      for (Sample *sample = firstSampleOf(e); sample != nullptr;) {
        // The successor is taken first, because a dropped sample is unlinked and returned before
        // the loop advances.
        Sample *nextSample = nextSampleOf(sample);
        if (storeData) {
          // Each payload is found by the position saved in the entry pass. Samples removed since
          // then leave gaps in the payload stream, so moving on from the previous kept sample
          // would not reach the right place.
          QEXCdrStream_setCurrentPosition(me->_stream, sample->payloadPosition);
          if ((sample->hasData || sample->hasKey) && !obtainStoreUserData(me, sample)) {
            PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sample");
            if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
            return failAll();
          }
          // A local copy, so an instance found for this sample is not written back into the entry.
          KeyedEntry *slot = e->instanceSlot;
          if (!PRESCstReaderCollator_storeSampleData(me, &slot, 1, sample, data, nullptr, decodingKeyHandle,
                                                     sample->serializedSize, worker)) {
            PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store sample data");
            return failAll();
          }
          releaseStoreDecodeBuffer(me);
        }
        if (sample->isDropped) {
          REDAInlineList_removeNodeEA(&e->sampleList, &sample->node);
          PRESCstReaderCollator_returnQueueSample(me, e, sample);
          // Undoes one countSample step per dropped sample. An entry that loses all its samples
          // this way is removed by returnEmptyEntries after the loop.
          if (e->isCounted) {
            --me->_entryCount;
            entryCountChanged(me);
          }
        }
        sample = nextSample;
      }
    }
    returnEmptyEntries(me, entryList);
    return 1;
  }
  Entry *current = entry;
  Sample previous{};
  bool havePrevious = false;
  int32_t records = 0;
  int32_t nextIndex = 1;
  const int32_t limit = data->batchSampleCount;
  while (QEXCdrStream_getCurrentPositionOffset(info) < QEXCdrStream_getBufferLength(info)) {
    if (records >= limit) {
      // More records than the batch counts: the limits were checked against the count.
      PRES_COLLATOR_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize batch sample info");
      return failAll();
    }
    // The sample stays unlinked until it has passed every check, so each early exit has to hand it
    // back itself: straight to the pool before its user data is obtained, through
    // returnQueueSample after storeSampleData has worked on it.
    Sample *sample = takeSampleFromPool(me, current);
    if (sample == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sample");
      if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
      return failAll();
    }
    int32_t length = 0;
    MIGRtpsKeyHash keyHash = nilKeyHash();
    int32_t kind = 0;
    if (!PRESCstReaderCollator_storeBatchSampleInfo(me, &length, &keyHash, &kind, current, sample, data,
                                                    decodingKeyHandle, remoteWriterQueue, 0,
                                                    havePrevious ? &previous : nullptr)) {
      REDAFastBufferPool_returnBuffer(me->_samplePool, sample);
      PRES_COLLATOR_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "store batch sample info");
      return failAll();
    }
    ++records;
    sample->serializedSize = length;
    KeyedEntry *slot = nullptr;
    // A sample with the entry's key starts from the entry's filter result and instance, which can
    // spare it a lookup and an evaluation. Any other sample starts with no instance.
    if (keyHashEquals(sample->keyHash, current->keyHash)) {
      sample->contentFilterResult = current->contentFilterResult;
      slot = current->instanceSlot;
    }
    // A virtual number given for the whole DATA replaces the identity each record brought along,
    // so every sample of the batch then carries the same number and writer.
    if (!snIsZero(rememberedVirtualSn)) {
      sample->originalVirtualSn = rememberedVirtualSn;
      sample->originalVirtualWriterGuid = rememberedVirtualWriter;
    }
    // The next record is read relative to this one even if this sample turns out dropped or
    // duplicate. A copy is needed because the sample itself may already be back in the pool by
    // then.
    previous = *sample;
    havePrevious = true;
    sample->payloadPosition = QEXCdrStream_getCurrentPosition(me->_stream);
    // Without storing, the payload is only located and stepped over, once its length is known to
    // fit. With lengths 16 and 24 and a first payload at p, the next two positions are p + 16 and
    // p + 40.
    if (!storeData) {
      if (length > QEXCdrStream_getRemainder(me->_stream)) {
        REDAFastBufferPool_returnBuffer(me->_samplePool, sample);
        PRES_COLLATOR_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "store batch sample info");
        return failAll();
      }
      QEXCdrStream_incrementCurrentPosition(me->_stream, length);
    } else {
      if ((sample->hasData || sample->hasKey) && !obtainStoreUserData(me, sample)) {
        REDAFastBufferPool_returnBuffer(me->_samplePool, sample);
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sample");
        if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
        return failAll();
      }
      if (!PRESCstReaderCollator_storeSampleData(me, &slot, 1, sample, data, nullptr, decodingKeyHandle, length,
                                                 worker)) {
        PRESCstReaderCollator_returnQueueSample(me, current, sample);
        PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store sample data");
        return failAll();
      }
      releaseStoreDecodeBuffer(me);
    }
    // The payload has been read or skipped by now, so leaving out a duplicate does not disturb the
    // position of the next one. A duplicate costs one sample, while an error gives up the batch.
    if (checkDuplicates && !sample->isDropped) {
      const int dup = isDuplicate(me, current, sample, remoteWriterQueue, true, sampleLost, lostReason, sampleRejected,
                                  rejectedReason, rejectedInstanceKeyHash, count, failReason);
      if (dup != 0) {
        PRESCstReaderCollator_returnQueueSample(me, current, sample);
        if (dup < 0) {
          return failAll();
        }
        continue;
      }
    }
    if (sample->isDropped) {
      PRESCstReaderCollator_returnQueueSample(me, current, sample);
      continue;
    }
    // Only the latest entry is considered, which keeps samples in batch order: for keys A, A, B, A
    // the result is three entries with two, one and one samples. With virtual queues, each kept
    // sample gets an entry of its own.
    const bool joins = sampleCountOf(current) == 0 ||
                       (keyHashEquals(sample->keyHash, current->keyHash) && !usesVirtualQueue(me) &&
                        kind == current->messageKind &&
                        guidEquals(sample->originalVirtualWriterGuid, current->originalVirtualWriterGuid));
    if (!joins) {
      int reason = 0;
      Entry *next = PRESCstReaderCollator_getCollatorEntry(me, &reason, 0, 0, 0, 0, 0);
      if (next == nullptr) {
        PRESCstReaderCollator_returnQueueSample(me, current, sample);
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "batch entry");
        if (failReason != nullptr) *failReason = reason;
        return failAll();
      }
      // Everything that describes the DATA as a whole is carried over from the current entry,
      // since the inline QoS is parsed only once. What depends on the sample is filled in below
      // when the first one joins.
      next->sn = current->sn;
      next->writerStrength = current->writerStrength;
      next->ownershipStrength = current->ownershipStrength;
      next->lifespan = current->lifespan;
      next->inlineLatencyBudget = current->inlineLatencyBudget;
      next->inlineQosMask = current->inlineQosMask;
      next->inlineDeadline = current->inlineDeadline;
      next->contentFilterResult = current->contentFilterResult;
      next->hasRemoteWriterQueue = current->hasRemoteWriterQueue;
      next->remoteWriterGuid = current->remoteWriterGuid;
      next->remoteVirtualWriterGuid = current->remoteVirtualWriterGuid;
      next->sourceGuid = current->sourceGuid;
      next->setFirstSn = current->setFirstSn;
      next->isDirectedToReader = current->isDirectedToReader;
      next->topicQueryMismatch = current->topicQueryMismatch;
      // The source timestamp has to travel with the entry, because storeBatchSampleInfo uses the
      // current entry's value as its reference for the records that follow.
      next->firstSample.sourceTimestamp = current->firstSample.sourceTimestamp;
      next->firstSample.hasSourceTimestamp = current->firstSample.hasSourceTimestamp;
      // Entries of one DATA share its sequence number, and this index tells them apart: 0 for the
      // first entry, then 1, 2 and so on in batch order.
      next->indexInData = nextIndex++;
      REDAInlineList_addNodeToBackEA(entryList, &next->listNode);
      current = next;
    }
    // The first sample gives the entry its key, kind and payload flags. Later samples join only
    // with the same key and kind, so those two need no update.
    if (sampleCountOf(current) == 0) {
      current->keyHash = sample->keyHash;
      current->messageKind = kind;
      current->hasData = sample->hasData;
      current->hasKey = sample->hasKey;
      current->instanceSlot = slot;
    }
    sample->entry = current;
    REDAInlineList_addNodeToBackEA(&current->sampleList, &sample->node);
    current->groupSample.sampleState = &sample->sampleState;
    // After each addition the entry carries the writer and virtual number of its newest sample.
    // Its virtual number is therefore that of the last sample in it, not of the first.
    current->originalVirtualWriterGuid = sample->originalVirtualWriterGuid;
    current->originalVirtualSn = sample->originalVirtualSn;
    if (me->_contentFilterCachesPerInstance) {
      current->contentFilterResult = sample->contentFilterResult;
    }
    countSample(me, current, count);
  }
  if (createEntries && records != limit) {
    // Fewer records than the batch counts: the batch's two descriptions disagree.
    PRES_COLLATOR_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize batch sample info");
    return failAll();
  }
  // New entries are made only for a sample that is added at once, so in this pass only the first
  // entry can be empty, when every record was dropped or a duplicate. The call still succeeds,
  // with an empty list.
  returnEmptyEntries(me, entryList);
  return 1;
}
