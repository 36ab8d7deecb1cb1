// Creation, deletion and enabling of the writer-history driver, the listener plumbing between the
// plug-in and the writer, and the default allocator of serialized samples.
#include <cstring>

#include "cdr/endpoint_data.h"
#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"
#include "presentation/driver/writer_history_driver_internal.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/values/property_history.h"

namespace {

// Upper bound that withinBound applies to the finite deadline period and lifespan. The fraction is
// zero, so a duration of exactly this many seconds passes and one fraction unit more fails.
constexpr QEXNtpTime kMaxDuration = {PRES_WRITER_HISTORY_DRIVER_MAX_DURATION_SEC, 0};
// Shared by the helpers below, so that their error messages carry the name of the public creation
// function rather than their own.
constexpr const char *METHOD_NEW = "PRESWriterHistoryDriver_new";

// A seconds field of QEX_NTP_TIME_SEC_MAX is let through before the comparison. It stands for an
// unlimited duration and would otherwise fail against kMaxDuration. Finite values pass up to and
// including the bound.
bool withinBound(const QEXNtpTime &t) {
  return t.sec == QEX_NTP_TIME_SEC_MAX || QEXNtpTime_compare(t, kMaxDuration) <= 0;
}

// Builds the growth settings for the pools of this driver. The initial count is raised to at least
// 1, so a configured 0 or a negative value still gives a pool that starts with one buffer. The
// maximal count and the increment go through unchanged, with -1 used by callers that want no fixed
// limit. The structure is value-initialized first, so fields not named here stay zero.
REDAFastBufferPoolProperty poolProperty(int32_t initial, int32_t maximal, int32_t increment, int32_t multiThreaded,
                                        int32_t zero) {
  REDAFastBufferPoolProperty p{};
  p.growth.initial = initial < 1 ? 1 : initial;
  p.growth.maximal = maximal;
  p.growth.increment = increment;
  p.multiThreadedAccess = multiThreaded;
  p.zeroBufferContent = zero;
  return p;
}

// An array of count elements, or null with the heap message.
template <typename T>
bool allocateArray(T **out, size_t count, const char *typeName) {
  *out = nullptr;
  // A count of zero still allocates one element, so a null pointer afterwards means failure and
  // nothing else. The message reports the count that was asked for, not the adjusted one.
  if (QEXOsapiHeap_allocateArray(out, count == 0 ? 1 : count, typeName) == nullptr) {
    WHD_ERROR(METHOD_NEW, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, static_cast<int>(count),
              static_cast<int>(sizeof(T)));
    return false;
  }
  // Zeroing matters for cleanup as much as for use: several of these arrays hold pointers or
  // structures with pointers, and PRESWriterHistoryDriver_delete tests them against null. If
  // creation stops halfway, the entries not yet filled are then skipped.
  std::memset(static_cast<void *>(*out), 0, sizeof(T) * (count == 0 ? 1 : count));
  return true;
}

// Creates a pool and logs its name on failure. The null result is passed on, so callers need only
// test it and return; adding a second message is not necessary.
REDAFastBufferPool *newPool(int32_t size, int32_t alignment, const REDAFastBufferPoolProperty &property,
                            const char *name) {
  REDAFastBufferPool *pool = REDAFastBufferPool_new(size, alignment, &property);
  if (pool == nullptr) {
    WHD_ERROR(METHOD_NEW, &QEX_LOG_CREATION_FAILURE_s, name);
  }
  return pool;
}

// The history listener's slots whose form differs from the driver's operations.
void onRemoveSampleSlot(ZOVA_WriterHistory_Listener *listener, const REDABuffer *cookie) {
  PRESWriterHistoryDriver_onRemoveSample(listener, cookie);
}
// Adapter for the history listener's slot, which takes no result: the status code of the driver
// function is dropped here. A failure in the application-acknowledgement callback is therefore
// logged by that function but does not reach the history.
void onAppAckSlot(ZOVA_WriterHistory_Listener *listener, const MIGRtpsGuid *writerGuid,
                  const REDASequenceNumber *virtualSn, const REDABuffer *cookie, const REDABuffer *response,
                  int32_t responseValid, const MIGRtpsGuid *readerVirtualGuid, int32_t sessionId,
                  ZOVA_WriterHistory_Sample *sessionSample, REDAWorker *worker) {
  PRESWriterHistoryDriver_onApplicationAcknowledgement(listener, writerGuid, virtualSn, cookie, response,
                                                       responseValid, readerVirtualGuid, sessionId, sessionSample,
                                                       worker);
}

// The type plug-in's own buffer operations, in the form of the history allocator.
int typePluginGetBuffer(void *endpointData, REDABuffer *buffer, uint16_t encapsulationId, int32_t /*size*/) {
  // The endpoint data's type plug-in is not reachable from here; the driver installs this slot only
  // together with the operations below through its listener data.
  (void)endpointData;
  (void)buffer;
  (void)encapsulationId;
  return 0;
}

// What one creation holds until its end, released on every way out.
struct Creation {
  // Set once the driver is allocated and zeroed. Until then it is null, and the destructor skips
  // the token steps and hands a null pointer to the delete function, which returns at once.
  PRESWriterHistoryDriver *me = nullptr;
  ZOVA_WriterHistory_AttributeSeq attributes{};
  QEXNtpTime *firstTimestamp = nullptr;
  REDASequenceNumber *firstVirtualSn = nullptr;
  REDABuffer restoredTokens{};
  // Tells whether restoredTokens is on loan from the history plug-in. The buffer's length cannot
  // tell this, because an empty result also has to be given back.
  bool restoredTokensTaken = false;
  PRESSecurityChannelSample *cryptoTokens = nullptr;
  // Set to true just before the finished driver is returned. While it is false, leaving the
  // creation function deletes the driver, which is why the failure paths below can simply return
  // null.
  bool ok = false;

  // Runs on success as well as on failure. The order counts: restored tokens go back through the
  // history handle, and the driver's own tokens need the driver and its _whProperty, so both must
  // be done before PRESWriterHistoryDriver_delete destroys the history and frees the driver.
  ~Creation() {
    if (me != nullptr) {
      if (restoredTokensTaken && me->_whPlugin->return_crypto_tokens != nullptr && me->_whHnd != nullptr) {
        me->_whPlugin->return_crypto_tokens(me->_whPlugin, me->_whHnd);
      }
      PRESWriterHistoryDriver_returnCryptoTokens(me, &me->_whProperty, cryptoTokens);
    }
    // The scratch arrays belong to the creation alone and are released in both outcomes. The
    // attribute array may already have been freed and reset by the creation function, which the
    // null test covers.
    if (attributes.attributes != nullptr) QEXOsapiHeap_freeArray(attributes.attributes);
    if (firstTimestamp != nullptr) QEXOsapiHeap_freeArray(firstTimestamp);
    if (firstVirtualSn != nullptr) QEXOsapiHeap_freeArray(firstVirtualSn);
    if (!ok) {
      PRESWriterHistoryDriver_delete(me);
    }
  }
};

// Prepares what batching needs: per-session streams and rollback records, and pools shared by the
// sessions. It has to run after _whProperty is filled in, because the batch capacity is read from
// there. On failure it returns false and leaves what it made attached to the driver, where
// PRESWriterHistoryDriver_delete finds and releases it.
bool makeBatchState(PRESWriterHistoryDriver *me, const PRESWriterHistoryDriverProperty *p) {
  const int32_t n = me->_sessionCount;
  const int32_t e = me->_encapsulationCount;
  const int32_t capacity = me->_whProperty.maxSamplesPerBatch;
  size_t slots = 0;
  // One slot is reserved per sample of a full batch in each session: 4 sessions with 1000 samples
  // per batch give 4000 slots. The product is checked because it sizes arrays and is also passed
  // to the pools as a 32-bit maximal count. A negative capacity becomes a huge size_t and is
  // refused here too.
  if (!QEXOsapiHeap_multiplySize(static_cast<size_t>(n), static_cast<size_t>(capacity), &slots) ||
      slots > static_cast<size_t>(INT32_MAX)) {
    WHD_ERROR(METHOD_NEW, &QEX_LOG_ANY_FAILURE_s, "batch capacity times sessions exceeds the pools' sizes");
    return false;
  }
  if (!allocateArray(&me->_batchOriginalWriterInfos, slots, "struct ZOVA_WriterHistory_OriginalWriterInfo") ||
      !allocateArray(&me->_batchInProgress, static_cast<size_t>(n), "ZOVA_WriterHistory_Sample *") ||
      !allocateArray(&me->_batchStatus, static_cast<size_t>(n), "struct PRESWriterHistoryDriverBatchStatus")) {
    return false;
  }
  // Each session gets its own batch status, with one data stream and one set of rollback entries
  // per encapsulation. With 2 encapsulations, dataStream and the three rollback arrays hold 2
  // entries and batchOffsets holds 4, as it is allocated with two integers per encapsulation.
  for (int32_t s = 0; s < n; ++s) {
    PRESWriterHistoryDriverBatchStatus *st = &me->_batchStatus[s];
    QEXCdrStream_init(&st->sampleInfoStream);
    REDAInlineList_init(&st->virtualWriterInfoList);
    if (!allocateArray(&st->dataStream, static_cast<size_t>(e), "struct QEXCdrStream") ||
        !allocateArray(&st->rollback.sampleInfo, static_cast<size_t>(e), "struct REDABuffer") ||
        !allocateArray(&st->rollback.serializedData, static_cast<size_t>(e), "struct REDABuffer") ||
        !allocateArray(&st->rollback.streamPosition, static_cast<size_t>(e), "char *") ||
        !allocateArray(&st->batchOffsets, static_cast<size_t>(2 * e), "int32_t")) {
      return false;
    }
    // The data streams start without memory: a null buffer of length 0. They are set up in a
    // separate loop because the allocations above must all have succeeded first.
    for (int32_t i = 0; i < e; ++i) {
      PRESWriterHistoryDriver_setStream(me, &st->dataStream[i], nullptr, 0, 1);
    }
  }
  // The first encapsulation decides whether the batch is keyed. A nonzero key size there switches
  // on the key pools below; with size 0 none of them is made, and delete copes with their null
  // pointers.
  me->_batchKeyed = me->_keyBufferProperty[0].size != 0 ? 1 : 0;
  me->_batchSampleCapacity = capacity;
  // Timestamps are kept per slot only when the source timestamp resolution is finite. With an
  // unlimited resolution the array stays null, so code using it has to allow for that.
  if (p->batchSourceTimestampResolution.sec != QEX_NTP_TIME_SEC_MAX &&
      !allocateArray(&me->_batchTimestamps, slots, "struct QEXNtpTime")) {
    return false;
  }
  // The group pool begins with one buffer and can grow to one group per slot. Its buffers are
  // cleared when handed out, unlike those of the key and session-id pools below, which ask for no
  // clearing.
  if ((me->_batchSampleGroupPool =
           newPool(sizeof(PRESWriterHistoryDriverBatchSampleGroup), alignof(PRESWriterHistoryDriverBatchSampleGroup),
                   poolProperty(1, static_cast<int32_t>(slots), -1, 0, 1), "batchSampleGroupPool")) == nullptr) {
    return false;
  }
  if (me->_batchKeyed) {
    if (!allocateArray(&me->_batchSerializedKeyPool, static_cast<size_t>(e), "REDAFastBufferPool *")) {
      WHD_ERROR(METHOD_NEW, &QEX_LOG_CREATION_FAILURE_s, "batchSerializedKeyArrayPool");
      return false;
    }
    for (int32_t i = 0; i < e; ++i) {
      // An encapsulation without a key size gets no pool: its entry in the array stays null from
      // allocateArray. Readers of _batchSerializedKeyPool must test the entry, as the delete
      // function does.
      int32_t k = me->_keyBufferProperty[i].size;
      if (k == 0) continue;
      // A nonnegative poolBufferMaxSize smaller than the key caps the pooled size, rounded up to a
      // multiple of 4. For a key of 100 octets and a limit of 50, k becomes 52 and
      // _keyBufferLimited is set, recording that a key may not fit its pooled buffer. A negative
      // limit leaves the full key size.
      if (p->poolBufferMaxSize >= 0 && p->poolBufferMaxSize < k) {
        me->_keyBufferLimited = 1;
        k = (p->poolBufferMaxSize + 3) & ~3;
      }
      // Alignment is raised to at least 4, and the buffers are made four octets longer than the
      // key size computed above: k of 52 gives buffers of 56.
      const int32_t alignment = me->_keyBufferProperty[i].alignment < 4 ? 4 : me->_keyBufferProperty[i].alignment;
      if ((me->_batchSerializedKeyPool[i] = newPool(k + 4, alignment, poolProperty(1, static_cast<int32_t>(slots), -1, 0, 0),
                                                    "batchSerializedKeyPool")) == nullptr) {
        return false;
      }
    }
    // With several encapsulations a sample needs an array of key buffers, one REDABuffer per
    // encapsulation. With a single one no array is needed, so the pool stays null.
    if (e >= 2 && (me->_batchSerializedKeyArrayPool =
                       newPool(static_cast<int32_t>(sizeof(REDABuffer)) * e, alignof(REDABuffer),
                               poolProperty(1, static_cast<int32_t>(slots), -1, 0, 1),
                               "batchSerializedKeyArrayPool")) == nullptr) {
      return false;
    }
  }
  // These two pools exist only for writers with at least two sessions. Their buffers hold one
  // entry per session, 4 octets in the first pool and 8 in the second, so 3 sessions give buffers
  // of 12 and 24 octets.
  if (n >= 2) {
    if ((me->_batchSessionIdPool = newPool(4 * n, 4, poolProperty(1, static_cast<int32_t>(slots), -1, 0, 0),
                                           "_batchSessionIdPool")) == nullptr ||
        (me->_batchGroupSampleInfoPool = newPool(8 * n, 4, poolProperty(1, static_cast<int32_t>(slots), -1, 0, 0),
                                                 "_batchGroupSampleInfoPool")) == nullptr) {
      return false;
    }
  }
  if (!allocateArray(&me->_selectedSessions, static_cast<size_t>(n), "int32_t")) {
    return false;
  }
  REDAInlineList_init(&me->_closedGroupList);
  return true;
}

}  // namespace

// Builds the driver in numbered steps, each relying on the earlier ones, and returns it or null.
// The caller passes firstSn, lastSn and lowestUnackSn as arrays with room for sessionCount
// entries; they are filled from the history near the end. On failure the destructor of the local
// Creation releases what was built, so a new step needs only a log message and a return, provided
// delete can recognise its result.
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
    REDAExclusiveArea *owner, const PRESWriterHistoryDriverSecurity *security) {
  const char *const METHOD = METHOD_NEW;
  // 1. Arguments.
  WHD_PRECONDITION(METHOD,
                   guid == nullptr || clock == nullptr || timestampClock == nullptr || dwProperties == nullptr ||
                       typePlugin == nullptr || whPlugin == nullptr || firstSn == nullptr || lastSn == nullptr ||
                       lowestUnackSn == nullptr || listener_in == nullptr || virtualGuid == nullptr ||
                       sessionCount < 1 || sessionIds == nullptr || encapsulationCount < 0 ||
                       encapsulationCount > PRES_TYPEPLUGIN_ENCAPSULATION_MAX ||
                       (encapsulationCount > 0 && encapsulations == nullptr),
                   "guid == ((void *)0) || clock == ((void *)0) || timestampClock == ((void *)0) || dwProperties == "
                   "((void *)0) || typePlugin == ((void *)0) || whPlugin == ((void *)0) || firstSn == ((void *)0) || "
                   "lastSn == ((void *)0) || lowestUnackSn == ((void *)0) || listener_in == ((void *)0)",
                   return nullptr);
  // The limits are checked only for a property given by the caller. A null property is legal and
  // is replaced by the defaults just below, after this test.
  WHD_PRECONDITION(METHOD,
                   property != nullptr &&
                       (!withinBound(property->deadlineQos.deadlinePeriod) ||
                        !withinBound(property->lifespanQos.duration)),
                   "property->deadlineQos.deadlinePeriod > maxDeadlinePeriod || property->lifespanQos.duration > "
                   "maxLifespanDuration",
                   return nullptr);
  PRESWriterHistoryDriverProperty defaultProperty;
  PRESWriterHistoryDriverProperty_getDefault(&defaultProperty);
  if (property == nullptr) {
    property = &defaultProperty;
  }

  // Declared before the heap context, so it is destroyed after it. When creation fails, the driver
  // is thus deleted once the context object has already ended.
  Creation c;
  // 2. The history attributes.
  if (whPluginName != nullptr &&
      !PRESSequenceProperty_to_writerHistoryAttributeSeq(&c.attributes, participantProperties, dwProperties,
                                                         whPluginName)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "to_writerHistoryAttributeSeq");
    c.ok = true;  // nothing of the driver exists yet
    return nullptr;
  }
  // 3. The driver.
  PRESWriterHistoryDriver *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct PRESWriterHistoryDriver") == nullptr) {
    WHD_ERROR(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(PRESWriterHistoryDriver)));
    c.ok = true;
    return nullptr;
  }
  // The zeroed structure is the base of all cleanup: PRESWriterHistoryDriver_delete decides by
  // null pointers and zero flags which parts exist. It must be cleared before c.me is set, since
  // from then on a failing step deletes it.
  std::memset(static_cast<void *>(me), 0, sizeof(*me));
  me->_whPlugin = whPlugin;
  REDAInlineList_init(&me->unblockRequestList);
  c.me = me;
  // 4. The heap activity context names the writer's topic during creation.
  PRESWriterHistoryDriverHeapContext heapContext(property->topicName, METHOD);

  // 5. Settings given by the caller.
  me->_groupInfo = groupInfo;
  // The listener and its storage are copied into the driver, so the caller's structures need not
  // outlive this call. Pointers held inside them must stay valid, however.
  me->_listener = *listener_in;
  if (listenerStorage != nullptr) {
    me->_listenerStorage = *listenerStorage;
  }
  me->_sessionCount = sessionCount;
  // An encapsulation count of zero is turned into one, with the default entry filled in below. The
  // rest of the driver can then index element 0 without a test.
  me->_encapsulationCount = encapsulationCount == 0 ? 1 : encapsulationCount;
  const int32_t e = me->_encapsulationCount;
  // The streams made below follow the zero-padding setting of the given property.
  me->_property.zeroPadding = property->zeroPadding;

  // 6. Encapsulations.
  if (!allocateArray(&me->_encapsulationInfo, static_cast<size_t>(e), "struct QEXEncapsulationInfo") ||
      !allocateArray(&me->_sampleBufferProperty, static_cast<size_t>(e), "struct ZOVA_WriterHistory_BufferProperty") ||
      !allocateArray(&me->_keyBufferProperty, static_cast<size_t>(e), "struct ZOVA_WriterHistory_BufferProperty")) {
    return nullptr;
  }
  // Without a list from the caller, the driver works with little-endian CDR alone and records it
  // as the CDR entry at index 0.
  if (encapsulationCount == 0) {
    me->_encapsulationInfo[0] = {ENCAPSULATION_ID_CDR_LE, 0, 0, 0};
    me->_hasCdrEncapsulation = 1;
    me->_cdrEncapsulationIndex = 0;
  } else {
    for (int32_t i = 0; i < e; ++i) {
      me->_encapsulationInfo[i] = encapsulations[i];
      const uint16_t id = PRESWriterHistoryDriver_encapsulationId(encapsulations[i]);
      // The loop does not stop at the first match, so the last plain CDR entry wins. If the
      // big-endian form is at index 0 and the little-endian form at index 1,
      // _cdrEncapsulationIndex ends as 1. The index has meaning only while _hasCdrEncapsulation is
      // 1, as it is also 0 when no entry matched.
      if (id == ENCAPSULATION_ID_CDR_BE || id == ENCAPSULATION_ID_CDR_LE) {
        me->_hasCdrEncapsulation = 1;
        me->_cdrEncapsulationIndex = i;
      }
    }
  }
  // 7. Sessions, unblock requests, batch time.
  if (!allocateArray(&me->_sessionIds, static_cast<size_t>(sessionCount), "int32_t") ||
      !allocateArray(&me->_sessionCounts, static_cast<size_t>(sessionCount), "int32_t")) {
    return nullptr;
  }
  // The driver's own session ids are the indexes 0 to sessionCount - 1. They are passed to the
  // history when sequence numbers are read, and the result arrays are indexed the same way. The
  // caller's sessionIds are used separately, for the history property and the non-cacheable
  // sessions.
  for (int32_t i = 0; i < sessionCount; ++i) {
    me->_sessionIds[i] = i;
  }
  me->_firstNonReclaimableTimestamp = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  // 8. Per-session sequence numbers and send windows.
  if (!allocateArray(&me->lastAcknowledgedSn, static_cast<size_t>(sessionCount), "struct REDASequenceNumber") ||
      !allocateArray(&me->lastAsynchPubCompletedSn, static_cast<size_t>(sessionCount), "struct REDASequenceNumber") ||
      !allocateArray(&me->_sendWindowSizes, static_cast<size_t>(sessionCount), "int32_t")) {
    return nullptr;
  }
  // The configured window is kept as it is in _sendWindowSize, while the per-session windows apply
  // to reliable writers. For another reliability kind they are set to 0.
  me->_sendWindowSize = property->sendWindowSize;
  for (int32_t i = 0; i < sessionCount; ++i) {
    me->_sendWindowSizes[i] =
        property->reliabilityQos.kind == PRES_RELIABLE_RELIABILITY_QOS ? property->sendWindowSize : 0;
  }
  // 9. The property.
  if (!PRESWriterHistoryDriverProperty_copy(&me->_property, property)) {
    WHD_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "property");
    return nullptr;
  }
  // The security record: before the history property, whose sample sizes depend on encoding.
  if (security != nullptr) {
    me->_security = *security;
  }
  if (me->_property.computeSampleSignature && PRESWriterHistoryDriver_getForwarder(&me->_security) == nullptr) {
    // A signature needs the security plug-ins: none is made up without them.
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "compute_sample_signature needs a security plug-in");
    return nullptr;
  }
  // 10. Clocks and type plug-in.
  me->_timestampClock = timestampClock;
  me->_clock = clock;
  me->_typePlugin = typePlugin;
  me->_endpointData = endpointData;
  // A type plug-in without a key-kind function is treated as having no key, which affects the
  // sample-information size below and the key-only reader pool.
  me->_pluginKeyKind = typePlugin->getKeyKindFnc != nullptr ? typePlugin->getKeyKindFnc() : PRES_TYPEPLUGIN_NO_KEY;
  me->_virtualGuid = *virtualGuid;
  // 11. Sample-information size of a batch.
  int32_t sampleInfoSize =
      me->_pluginKeyKind == PRES_TYPEPLUGIN_NO_KEY || me->_property.disableInlineKeyHash ? 140 : 160;
  if (me->_property.batchSourceTimestampResolution.sec != QEX_NTP_TIME_SEC_MAX) {
    sampleInfoSize += 8;
  }
  // 12. The history property.
  if (!PRESWriterHistoryDriver_propertyToWriterHistoryProperty(me, &me->_whProperty, &me->_property, sampleInfoSize,
                                                               sessionCount, sessionIds, virtualGuid)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "propertyToWriterHistoryProperty");
    return nullptr;
  }
  // 13. Batching.
  if (me->_whProperty.batchEnabled && !makeBatchState(me, &me->_property)) {
    return nullptr;
  }
  // The non-cacheable sessions are the first entries of the caller's id list, so the count must
  // not exceed sessionCount. With no such session the array stays null and the count is still
  // stored below.
  if (me->_whProperty.nonCacheableSessionCount >= 1) {
    if (!allocateArray(&me->_nonCacheableSessionIds, static_cast<size_t>(me->_whProperty.nonCacheableSessionCount),
                       "int32_t")) {
      return nullptr;
    }
    std::memcpy(me->_nonCacheableSessionIds, sessionIds,
                sizeof(int32_t) * static_cast<size_t>(me->_whProperty.nonCacheableSessionCount));
  }
  me->_nonCacheableSessionCount = me->_whProperty.nonCacheableSessionCount;
  // 14. Streams.
  if ((me->stream = QEXCdrStream_new()) == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "stream");
    return nullptr;
  }
  // The setting is turned over on its way to the stream: a zeroPadding of 0 passes 1, and another
  // value passes 0. The batch information stream below gets the same treatment, so the two must be
  // changed together.
  QEXCdrStream_setZeroOnAlign(me->stream, me->_property.zeroPadding == 0 ? 1 : 0);
  if ((me->batchSampleInfoStream = QEXCdrStream_new()) == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "batchSampleInfoStream");
    return nullptr;
  }
  QEXCdrStream_setZeroOnAlign(me->batchSampleInfoStream, me->_property.zeroPadding == 0 ? 1 : 0);
  // 15. The history listener.
  me->_filteredReadersLimited = me->_property.filterWord && me->_property.maxRemoteReaderFilters != -1 ? 1 : 0;
  ZOVA_WriterHistory_Listener &l = me->_historyListener;
  // Links the history's callbacks back to this driver. They receive the listener and find the
  // driver through it, so the listener must stay embedded in the driver for as long as the history
  // exists.
  l.listener_data = me;
  // Chooses where serialized samples are stored. A type plug-in with neither buffer function gets
  // the size-class allocator at the end of this code. One with both supplies its own buffers
  // through the adapters below. Having just one is refused, because a buffer taken from one side
  // could not be given back to the same side.
  if (typePlugin->getBufferFnc == nullptr && typePlugin->returnBufferFnc == nullptr) {
    l.allocator.newAllocator = PRESWriterHistoryDriver_createDefaultPool;
    l.allocator.deleteAllocator = PRESWriterHistoryDriver_deleteDefaultPool;
    l.allocator.getBuffer = PRESWriterHistoryDriver_getDefaultPoolBuffer;
    l.allocator.returnBuffer = PRESWriterHistoryDriver_returnDefaultPoolBuffer;
  } else if (typePlugin->getBufferFnc != nullptr && typePlugin->returnBufferFnc != nullptr) {
    l.allocator.newAllocator = PRESWriterHistoryDriver_createTypePluginPool;
    // The adapters below cast the allocator handle straight to the driver, so there is no separate
    // pool object that would have to be deleted.
    l.allocator.deleteAllocator = nullptr;
    // The lambda captures nothing; the driver reaches it through the handle. createTypePluginPool
    // must therefore hand the driver itself to the history as its allocator handle.
    l.allocator.getBuffer = [](void *handle, REDABuffer *buffer, uint16_t encapsulationId, int32_t size) -> int {
      auto *d = static_cast<PRESWriterHistoryDriver *>(handle);
      // Without a sample the plug-in sizes the buffer by its length: the size the history asks for.
      buffer->length = size;
      return d->_typePlugin->getBufferFnc(d->_endpointData, buffer, encapsulationId, nullptr);
    };
    l.allocator.returnBuffer = [](void *handle, REDABuffer *buffer, uint16_t encapsulationId) {
      auto *d = static_cast<PRESWriterHistoryDriver *>(handle);
      d->_typePlugin->returnBufferFnc(d->_endpointData, buffer, encapsulationId);
    };
  } else {
    WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s,
              "typePlugin: getBuffer/returnBuffer can be either both NULL or both not NULL");
    return nullptr;
  }
  (void)typePluginGetBuffer;
  l.initialize_sample = PRESWriterHistoryDriver_initializeSample;
  l.finalize_sample = nullptr;
  l.initialize_instance = PRESWriterHistoryDriver_initializeInstance;
  l.finalize_instance = PRESWriterHistoryDriver_finalizeInstance;
  l.close_batch = PRESWriterHistoryDriver_closeBatch;
  l.finalize_sample_in_batch = PRESWriterHistoryDriver_finalizeBatchSample;
  // Evaluation is installed only when the channel list has at least one entry. Otherwise the slot
  // is null, which tells the history that no sample needs evaluating.
  l.evaluate_sample = me->_property.channelList != nullptr && me->_property.channelList->count >= 1
                          ? PRESWriterHistoryDriver_evaluateSample
                          : nullptr;
  l.on_remove_sample = onRemoveSampleSlot;
  l.on_replace_instance = PRESWriterHistoryDriver_onReplaceInstance;
  l.on_app_ack = onAppAckSlot;
  l.get_sample_serialized_size = PRESWriterHistoryDriver_getSampleSerializedSize;
  // 16. Virtual writers.
  const ZOVA_WriterHistory_AllocationSettings &vw = me->_property.virtualWriterAllocation;
  // The skip list's level is derived from the maximal number of virtual writers, and its allocator
  // starts with at least one node even when the configured initial count is smaller.
  if (!REDASkiplist_newDefaultAllocator(&me->_virtualWriterInfoSkiplistDescription,
                                        static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(vw.maximalCount)),
                                        vw.initialCount < 1 ? 1 : vw.initialCount)) {
    WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "_virtualWriterInfoSkiplistDescription");
    return nullptr;
  }
  // The description and the list are embedded structures, so no null pointer can show whether they
  // were initialized. These flags do that for PRESWriterHistoryDriver_delete and must be set
  // directly after each successful step, before another one can fail.
  me->_virtualWriterInfoSkiplistDescriptionMade = 1;
  if (!REDASkiplist_init(&me->_virtualWriterInfoList, &me->_virtualWriterInfoSkiplistDescription,
                         PRESWriterHistoryDriverVirtualWriterInfo_compareFnc, nullptr, 0, 0)) {
    WHD_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "_virtualWriterInfoList");
    return nullptr;
  }
  me->_virtualWriterInfoListMade = 1;
  me->_durableSubscriptionsSet = 0;
  // 17. Filtering on serialized data only.
  {
    // The value from the driver property is the starting point, and the named property in the
    // writer's QoS is then looked up into the same variable. Without an entry the configured value
    // is meant to remain.
    int onSerializedOnly = me->_property.filterOnSerializedOnly;
    PRESSequenceProperty_getBoolean(dwProperties, &onSerializedOnly, "dds.data_writer.test.filter_on_serialized_only");
    me->_filterOnSerializedOnly = onSerializedOnly;
  }
  // 18. The writer's own virtual-writer record.
  if ((me->_virtualWriterInfoPool =
           newPool(sizeof(PRESWriterHistoryDriverVirtualWriterInfo), alignof(PRESWriterHistoryDriverVirtualWriterInfo),
                   poolProperty(vw.initialCount, vw.maximalCount, -1, 0, 1), "_virtualWriterInfoPool")) == nullptr) {
    return nullptr;
  }
  me->_ownVirtualWriterInfo =
      static_cast<PRESWriterHistoryDriverVirtualWriterInfo *>(REDAFastBufferPool_getBuffer(me->_virtualWriterInfoPool));
  if (me->_ownVirtualWriterInfo == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "virtualWriterInfo");
    return nullptr;
  }
  // The GUID goes in before the record joins the list, because the list places records with its
  // compare function as they are inserted.
  me->_ownVirtualWriterInfo->virtualGuid = *virtualGuid;
  int exists = 0;
  if (REDASkiplist_assertNodeEA(&me->_virtualWriterInfoList, &exists, me->_ownVirtualWriterInfo, 0, 0) == nullptr) {
    // A record that did not enter the list has to be returned by hand. The delete function gives
    // back the records it meets while walking the list and would miss this one.
    REDAFastBufferPool_returnBuffer(me->_virtualWriterInfoPool, me->_ownVirtualWriterInfo);
    me->_ownVirtualWriterInfo = nullptr;
    WHD_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "virtualWriterInfo");
    return nullptr;
  }
  // 19. Buffers of protected samples.
  if (PRESWriterHistoryDriver_isEncodingOn(me)) {
    PRESTypePluginDefaultParticipantData participantData{};
    participantData._participant = me->_security.participant;
    participantData._getEncodedSerializedSampleSize = PRESParticipant_getEncodedSerializedSampleSize;
    PRESTypePluginEncapsulationInfo encapsulationInfos[PRES_TYPEPLUGIN_ENCAPSULATION_MAX]{};
    // The local array has PRES_TYPEPLUGIN_ENCAPSULATION_MAX entries. The argument check at the top
    // bounds the encapsulation count by the same constant, which keeps this loop inside it.
    for (int32_t i = 0; i < e; ++i) {
      encapsulationInfos[i].encapsulationId = PRESWriterHistoryDriver_encapsulationId(me->_encapsulationInfo[i]);
    }
    PRESTypePluginEndpointInfo info;
    PRESTypePluginEndpointInfo_initialize(&info);
    info.batchEnabled = me->_property.batchEnabled;
    info.maxBatchDataBytes = me->_property.batchMaxDataBytes;
    info.maxSamplesPerBatch = me->_property.batchMaxSamples;
    info.enforceMaxBatchDataBytes = me->_property.enforceMaxDataBytes;
    info.encapsulationCount = e;
    info.encapsulations = encapsulationInfos;
    int32_t thresholds[PRES_TYPEPLUGIN_ENCAPSULATION_MAX];
    // The calculation gets a local copy of the thresholds, so the driver's stored property keeps
    // its configured values.
    std::memcpy(thresholds, me->_property.poolBufferThresholds, sizeof(thresholds));
    int32_t maxWriterPoolBufferSize = 0;
    if (typePlugin->getSerializedSampleMaxSizeFnc == nullptr ||
        !PRESTypePlugin_configurePreallocatedBufferSizes(&maxWriterPoolBufferSize, nullptr, nullptr, nullptr,
                                                         thresholds, &participantData, &info,
                                                         typePlugin->getSerializedSampleMaxSizeFnc,
                                                         endpointData != nullptr ? endpointData : me, 1)) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "configurePreallocatedBufferSizes");
      return nullptr;
    }
    // A result of 0 or less means that no buffer is set aside; the creation still succeeds and the
    // pointers stay null. With batching a second buffer of the same size is made, so that a single
    // sample and a whole batch do not share memory.
    if (maxWriterPoolBufferSize >= 1) {
      void *p = nullptr;
      if (QEXOsapiHeap_allocateBufferAligned(&p, static_cast<size_t>(maxWriterPoolBufferSize), 4) == nullptr) {
        WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "_preAllocatedSerializedSampleBuffer");
        return nullptr;
      }
      me->_preAllocatedSerializedSampleBuffer = {maxWriterPoolBufferSize, static_cast<char *>(p)};
      if (me->_whProperty.batchEnabled) {
        void *b = nullptr;
        if (QEXOsapiHeap_allocateBufferAligned(&b, static_cast<size_t>(maxWriterPoolBufferSize), 4) == nullptr) {
          WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "_preAllocatedSerializedBatchSampleBuffer");
          return nullptr;
        }
        me->_preAllocatedSerializedBatchSampleBuffer = {maxWriterPoolBufferSize, static_cast<char *>(b)};
      }
    }
  }
  // 20. Crypto tokens of a history that stores them.
  const bool tokensSupported = whPlugin->get_crypto_tokens != nullptr && whPlugin->return_crypto_tokens != nullptr;
  const bool securityOn = PRESWriterHistoryDriver_isEncodingOn(me);
  if (securityOn && tokensSupported) {
    if (me->_property.keyMaterialKey == nullptr || me->_property.keyMaterialKey[0] == 0) {
      // The stored tokens are encoded with this text; there is no text built into the middleware.
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s,
                "crypto tokens of a durable writer history need the property "
                "dds.data_writer.history.key_material_key");
      return nullptr;
    }
    // This has to precede create_history, because the tokens travel to the history inside
    // _whProperty. They are remembered in c.cryptoTokens, and the destructor of Creation gives
    // them back however the function ends.
    if (!PRESWriterHistoryDriver_getCryptoTokens(me, &c.cryptoTokens, &me->_whProperty, me->_property.keyMaterialKey)) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "getCryptoTokens");
      return nullptr;
    }
  }
  // 21. The history.
  if (whPlugin->create_history(whPlugin, &me->_whHnd, &me->_whProperty, &me->_historyListener, guid, virtualGuid,
                               &c.attributes, clock, owner) != 0) {
    // Clears whatever a failed call may have left in the handle. Otherwise cleanup would try to
    // destroy a history that was not created.
    me->_whHnd = nullptr;
    WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "_whHnd");
    return nullptr;
  }
  // 22. The tokens the history restored.
  if (tokensSupported) {
    if (whPlugin->get_crypto_tokens(whPlugin, &c.restoredTokens, me->_whHnd) != 0) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get_crypto_tokens");
      return nullptr;
    }
    // Set before the contents are judged, so that the mismatch cases below also give the buffer
    // back.
    c.restoredTokensTaken = true;
    // The tokens and the security setting must agree. Tokens with security on are installed; no
    // tokens with security off needs nothing. The two mixed cases end the creation, since the
    // history and the writer would then disagree about protection. It follows that, with security
    // on, a newly created history has to return tokens here as well.
    if (c.restoredTokens.length > 0 && securityOn) {
      if (!PRESWriterHistoryDriver_setCryptoTokens(me, &c.restoredTokens, me->_property.keyMaterialKey)) {
        WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "setCryptoTokens");
        return nullptr;
      }
    } else if (c.restoredTokens.length == 0 && securityOn) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_s,
                "using security, but retrieved empty crypto tokens from non-secure durable writer history.");
      return nullptr;
    } else if (c.restoredTokens.length > 0 && !securityOn) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_s,
                "not using security, but retrieved non-empty crypto tokens from secure durable writer history.");
      return nullptr;
    }
  }
  // 23. Sequence numbers of a restored history.
  if (!allocateArray(&c.firstTimestamp, static_cast<size_t>(sessionCount), "struct QEXNtpTime") ||
      !allocateArray(&c.firstVirtualSn, static_cast<size_t>(sessionCount), "struct REDASequenceNumber")) {
    return nullptr;
  }
  // This writes the first sequence number that cannot yet be reclaimed into lastAcknowledgedSn,
  // one past what the field's name says. The loop further down corrects it, so the array must not
  // be used between the two.
  if (whPlugin->get_first_non_reclaimable_sn(whPlugin, me->lastAcknowledgedSn, c.firstTimestamp, me->_whHnd,
                                             sessionCount, me->_sessionIds) != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get_first_non_reclaimable_sn");
    return nullptr;
  }
  if (whPlugin->get_first_available_sn(whPlugin, firstSn, c.firstVirtualSn, me->_whHnd, sessionCount,
                                       me->_sessionIds) != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get_first_available_sn");
    return nullptr;
  }
  if (whPlugin->get_last_available_sn(whPlugin, lastSn, me->_whHnd, sessionCount, me->_sessionIds) != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get_last_available_sn");
    return nullptr;
  }
  // Turns the first non-reclaimable number into the values kept per session. If the history
  // reports 11, lowestUnackSn becomes 11, while lastAcknowledgedSn and lastAsynchPubCompletedSn
  // become 10. The caller's value must be saved before the subtraction.
  for (int32_t i = 0; i < sessionCount; ++i) {
    lowestUnackSn[i] = me->lastAcknowledgedSn[i];
    me->lastAcknowledgedSn[i] = PRESWriterHistoryDriver_snMinusOne(me->lastAcknowledgedSn[i]);
    me->lastAsynchPubCompletedSn[i] = me->lastAcknowledgedSn[i];
  }
  // 24. The next virtual sequence number of the writer.
  {
    // Asks for one session only, the reserved virtual one, and stores the answer in the writer's
    // own record. That record must exist by now, and numbering continues from what a restored
    // history already holds.
    const int32_t virtualSessionId = PRES_WRITER_HISTORY_DRIVER_VIRTUAL_SESSION_ID;
    if (whPlugin->get_next_sn(whPlugin, &me->_ownVirtualWriterInfo->nextVirtualSn, me->_whHnd, 1,
                              &virtualSessionId) != 0) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get_next_sn");
      return nullptr;
    }
  }
  // 26. Unblock requests.
  {
    const ZOVA_WriterHistory_AllocationSettings &u = me->_property.unblockRequestAllocation;
    // This pool uses the configured initial, maximal and incremental counts. Its existence also
    // tells PRESWriterHistoryDriver_delete whether requests may be waiting and must be served
    // first.
    if ((me->unblockRequestPool =
             newPool(sizeof(PRESWriterHistoryDriverUnblockRequest), alignof(PRESWriterHistoryDriverUnblockRequest),
                     poolProperty(u.initialCount, u.maximalCount, u.incrementalCount, 0, 0), "unblockRequestPool")) ==
        nullptr) {
      return nullptr;
    }
    REDAInlineList_init(&me->unblockRequestList);
  }
  // 27. The stream that invalidates samples inside a batch.
  if ((me->finalizeBatchSampleInfoStream = QEXCdrStream_new()) == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "finalizeBatchSampleInfoStream");
    return nullptr;
  }
  // 28. One parameter stream per session.
  if (QEXOsapiHeap_allocateArray(&me->_parameterStreams, static_cast<size_t>(sessionCount), "struct QEXCdrStream") ==
      nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "parameterStream");
    return nullptr;
  }
  for (int32_t i = 0; i < sessionCount; ++i) {
    PRESWriterHistoryDriver_setStream(me, &me->_parameterStreams[i], nullptr, 0, 1);
  }
  // 29. Attributes are no longer needed.
  if (c.attributes.attributes != nullptr) {
    QEXOsapiHeap_freeArray(c.attributes.attributes);
    // Resetting the sequence keeps the destructor of Creation from freeing the array a second
    // time.
    c.attributes = ZOVA_WriterHistory_AttributeSeq{};
  }
  me->_use42eAlignment = me->_property.use42eAlignment;
  // 30. The pool of serialized samples that channel filters read.
  if (typePlugin->languageKind != PRES_TYPEPLUGIN_BUILTIN_TYPE && me->_property.channelList != nullptr &&
      me->_property.channelList->count > 0 && me->_hasCdrEncapsulation && me->_property.poolBufferMaxSize != 0) {
    const ZOVA_WriterHistory_SizeAndAlignment &s = me->_sampleBufferProperty[me->_cdrEncapsulationIndex];
    if ((me->serializedSamplePool =
             newPool(s.size < 4 ? 4 : s.size, s.alignment < 4 ? 4 : s.alignment,
                     poolProperty(1, -1, -1, me->_whProperty.batchEnabled, 0), "serializedSamplePool")) == nullptr) {
      return nullptr;
    }
  }
  // 31. The history property the driver keeps points at its own copy of the non-cacheable ids.
  me->_whProperty.nonCacheableSessionIds = me->_nonCacheableSessionIds;
  // 32. Key-only filtered readers.
  if (me->_property.keyOnlyReaderPoolEnabled && me->_pluginKeyKind == PRES_TYPEPLUGIN_USER_KEY) {
    REDAFastBufferPoolProperty growth = me->_property.keyOnlyReaderPoolGrowth;
    if (growth.growth.initial < 1) growth.growth.initial = 1;
    if ((me->_keyOnlyReaderPool =
             newPool(sizeof(PRESWriterHistoryDriverKeyOnlyReaderNode), alignof(PRESWriterHistoryDriverKeyOnlyReaderNode),
                     growth, "Key Only Filtered Readers BufferPool")) == nullptr) {
      return nullptr;
    }
  }
  // 33. Turbo mode.
  {
    PRESWriterHistoryDriverTurboMode &t = me->_turboMode;
    t.enabled = me->_property.turboMode.enabled;
    t.frequencyMin = me->_property.turboMode.frequencyMin;
    t.frequencyMax = me->_property.turboMode.frequencyMax;
    t.largestBatchSize = me->_property.turboMode.largestBatchSize;
    t.samplesPerReevaluation = me->_property.turboMode.samplesPerReevaluation;
    // With turbo mode on, the batch limit starts at 1 byte instead of the configured maximum, so
    // batches begin small. With it off, the configured limit applies from the start.
    t.currentMaxDataBytes = t.enabled ? 1 : me->_property.batchMaxDataBytes;
    t.samplesSinceReevaluation = t.samplesPerReevaluation;
    t.frequencyMinCopy = t.frequencyMin;
    // An empty or reversed frequency range gets the factor 1, which also avoids a division by zero
    // below.
    if (t.frequencyMax <= t.frequencyMin) {
      t.factor = 1;
    } else {
      // Spreads the largest batch size over the frequency range. A size of 65536 with frequencies
      // from 100 to 1124 gives 65536 / 1024 = 64 bytes per step. A size of 100 over a range of
      // 1000 would give 0 and is raised to 1. The 64-bit arithmetic keeps the subtraction from
      // overflowing, and the result is capped at INT32_MAX.
      const int64_t factor = static_cast<int64_t>(t.largestBatchSize) /
                             (static_cast<int64_t>(t.frequencyMax) - static_cast<int64_t>(t.frequencyMin));
      t.factor = factor < 1 ? 1 : static_cast<int32_t>(factor > INT32_MAX ? INT32_MAX : factor);
    }
  }
  // 34. Durable subscriptions.
  if (durableSubscriptions != nullptr) {
    // Placed after the other steps, when the history and the virtual-writer list are in place.
    PRESWriterHistoryDriver_setDurableSubscriptions(me, durableSubscriptions->subscriptions, durableSubscriptions->count,
                                                    nullptr);
  }
  c.ok = true;
  return me;
}

// Releases a complete driver as well as one whose creation stopped at some step, which is why
// nearly each part is tested before it is released. A null driver is accepted. The order is
// waiting writers, the history, what the history relied on, and finally the property and the
// structure. A new field needs its release here, guarded by a test that holds on a zeroed driver.
void PRESWriterHistoryDriver_delete(PRESWriterHistoryDriver *me) {
  if (me == nullptr) {
    return;
  }
  // A writer blocked on this driver's history is woken first: after the driver goes, nothing
  // would serve its request. A woken writer finds its record gone and gives up.
  if (me->unblockRequestPool != nullptr) {
    PRESWriterHistoryDriver_serviceUnblockRequests(me, nullptr);
  }
  if (me->_whHnd != nullptr) {
    // A batch still open belongs to the history, which gives it back with itself.
    me->_whPlugin->destroy_history(me->_whPlugin, me->_whHnd);
    me->_whHnd = nullptr;
  }
  if (me->_preAllocatedSerializedSampleBuffer.pointer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(me->_preAllocatedSerializedSampleBuffer.pointer);
  }
  if (me->_preAllocatedSerializedBatchSampleBuffer.pointer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(me->_preAllocatedSerializedBatchSampleBuffer.pointer);
  }
  if (me->stream != nullptr) QEXCdrStream_delete(me->stream);
  if (me->batchSampleInfoStream != nullptr) QEXCdrStream_delete(me->batchSampleInfoStream);
  if (me->finalizeBatchSampleInfoStream != nullptr) QEXCdrStream_delete(me->finalizeBatchSampleInfoStream);
  if (me->_parameterStreams != nullptr) QEXOsapiHeap_freeArray(me->_parameterStreams);
  if (me->unblockRequestPool != nullptr) REDAFastBufferPool_delete(me->unblockRequestPool);
  // The filter sample belongs to the type plug-in, so it goes back through the plug-in's own
  // function with the same endpoint data. The endpoint data must therefore still be valid when the
  // driver is deleted.
  if (me->_filterSample != nullptr && me->_typePlugin != nullptr && me->_typePlugin->destroySampleFnc != nullptr) {
    me->_typePlugin->destroySampleFnc(me->_endpointData, me->_filterSample);
  }
  if (me->_batchSampleGroupPool != nullptr) {
    // Groups must be returned before the pools further down are deleted. Each one is unlinked
    // first, because returning it gives up the memory that holds its list node. The cast relies on
    // that node being at the start of the group structure.
    while (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_closedGroupList)) {
      REDAInlineList_removeNodeEA(&me->_closedGroupList, n);
      PRESWriterHistoryDriver_returnBatchSampleGroup(me, reinterpret_cast<PRESWriterHistoryDriverBatchSampleGroup *>(n));
    }
    if (me->_currentGroup != nullptr) {
      PRESWriterHistoryDriver_returnBatchSampleGroup(me, me->_currentGroup);
      me->_currentGroup = nullptr;
    }
  }
  if (me->_batchSerializedKeyPool != nullptr) {
    // Entries may be null, either because that encapsulation has no key or because creation
    // stopped partway through the array.
    for (int32_t i = 0; i < me->_encapsulationCount; ++i) {
      if (me->_batchSerializedKeyPool[i] != nullptr) REDAFastBufferPool_delete(me->_batchSerializedKeyPool[i]);
    }
    QEXOsapiHeap_freeArray(me->_batchSerializedKeyPool);
  }
  if (me->_batchSerializedKeyArrayPool != nullptr) REDAFastBufferPool_delete(me->_batchSerializedKeyArrayPool);
  if (me->_batchSessionIdPool != nullptr) REDAFastBufferPool_delete(me->_batchSessionIdPool);
  if (me->_batchGroupSampleInfoPool != nullptr) REDAFastBufferPool_delete(me->_batchGroupSampleInfoPool);
  if (me->_batchSampleGroupPool != nullptr) REDAFastBufferPool_delete(me->_batchSampleGroupPool);
  if (me->_batchTimestamps != nullptr) QEXOsapiHeap_freeArray(me->_batchTimestamps);
  if (me->_batchInProgress != nullptr) QEXOsapiHeap_freeArray(me->_batchInProgress);
  if (me->_batchOriginalWriterInfos != nullptr) QEXOsapiHeap_freeArray(me->_batchOriginalWriterInfos);
  // The status array was zeroed on allocation, so sessions whose inner arrays were not reached
  // have null pointers here. The inner arrays go first, as their addresses are kept in the array
  // being freed.
  if (me->_batchStatus != nullptr) {
    for (int32_t s = 0; s < me->_sessionCount; ++s) {
      PRESWriterHistoryDriverBatchStatus *st = &me->_batchStatus[s];
      if (st->dataStream != nullptr) QEXOsapiHeap_freeArray(st->dataStream);
      if (st->rollback.sampleInfo != nullptr) QEXOsapiHeap_freeArray(st->rollback.sampleInfo);
      if (st->rollback.serializedData != nullptr) QEXOsapiHeap_freeArray(st->rollback.serializedData);
      if (st->rollback.streamPosition != nullptr) QEXOsapiHeap_freeArray(st->rollback.streamPosition);
      if (st->batchOffsets != nullptr) QEXOsapiHeap_freeArray(st->batchOffsets);
    }
    QEXOsapiHeap_freeArray(me->_batchStatus);
  }
  if (me->lastAcknowledgedSn != nullptr) QEXOsapiHeap_freeArray(me->lastAcknowledgedSn);
  if (me->lastAsynchPubCompletedSn != nullptr) QEXOsapiHeap_freeArray(me->lastAsynchPubCompletedSn);
  if (me->_selectedSessions != nullptr) QEXOsapiHeap_freeArray(me->_selectedSessions);
  if (me->_sessionIds != nullptr) QEXOsapiHeap_freeArray(me->_sessionIds);
  if (me->_sessionCounts != nullptr) QEXOsapiHeap_freeArray(me->_sessionCounts);
  if (me->_sendWindowSizes != nullptr) QEXOsapiHeap_freeArray(me->_sendWindowSizes);
  if (me->_nonCacheableSessionIds != nullptr) QEXOsapiHeap_freeArray(me->_nonCacheableSessionIds);
  if (me->serializedSamplePool != nullptr) REDAFastBufferPool_delete(me->serializedSamplePool);
  if (me->_encapsulationInfo != nullptr) QEXOsapiHeap_freeArray(me->_encapsulationInfo);
  if (me->_sampleBufferProperty != nullptr) QEXOsapiHeap_freeArray(me->_sampleBufferProperty);
  if (me->_keyBufferProperty != nullptr) QEXOsapiHeap_freeArray(me->_keyBufferProperty);
  // Walks the list to return the records, the writer's own among them, to their pool. After that
  // come the list, its allocator description and the record pool, in that order, since each is
  // needed by the one before it. If the pool could not be made, the list is empty and the loop
  // does not run.
  if (me->_virtualWriterInfoListMade) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(&me->_virtualWriterInfoList, &node);
    while (REDASkiplist_gotoNextNode(&me->_virtualWriterInfoList, &node)) {
      REDAFastBufferPool_returnBuffer(me->_virtualWriterInfoPool, node->userData);
    }
    REDASkiplist_finalize(&me->_virtualWriterInfoList);
  }
  if (me->_virtualWriterInfoSkiplistDescriptionMade) {
    REDASkiplist_deleteDefaultAllocator(&me->_virtualWriterInfoSkiplistDescription);
  }
  if (me->_virtualWriterInfoPool != nullptr) REDAFastBufferPool_delete(me->_virtualWriterInfoPool);
  if (me->_keyOnlyReaderPool != nullptr) REDAFastBufferPool_delete(me->_keyOnlyReaderPool);
  PRESWriterHistoryDriverProperty_finalize(&me->_property);
  std::memset(static_cast<void *>(me), 0, sizeof(*me));
  QEXOsapiHeap_freeStructure(me);
}

// Registers an instance with the history, which must already exist. Returns 1 on success and 0 on
// failure, after the plug-in's code has been handled by mapPluginRetcode. The two opaque
// parameters and the worker are not used.
int PRESWriterHistoryDriver_enable(PRESWriterHistoryDriver *me, void * /*ignored1*/, void * /*ignored2*/,
                                   REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_enable";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  const MIGRtpsKeyHash zeroKeyHash = {{0}, 16};
  const int32_t r = me->_whPlugin->register_instance(me->_whPlugin, me->_whHnd, &zeroKeyHash, nullptr, nullptr, nullptr);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "register_instance");
    return 0;
  }
  return 1;
}

// Forwards the class id stored in the plug-in. A null driver gives -1, so callers should not take
// that value for a class.
int32_t PRESWriterHistoryDriver_getPluginClassId(const PRESWriterHistoryDriver *me) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_getPluginClassId", me == nullptr, "me == ((void *)0)", return -1);
  return me->_whPlugin->classId;
}

// Replaces the whole set of callbacks by copying the structure; slots left null in the new one
// become inactive. The listener storage given at creation is kept and continues to be passed to
// the new callbacks.
void PRESWriterHistoryDriver_setListener(PRESWriterHistoryDriver *me, const PRESWriterHistoryDriverListener *listener) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_setListener", me == nullptr || listener == nullptr,
                   "me == ((void *)0) || listener == ((void *)0)", return);
  me->_listener = *listener;
}

// ---------------------------------------------------------------------------------------------
// Listener forwarding
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_onRemoveSample(ZOVA_WriterHistory_Listener *listener, const REDABuffer *cookie) {
  const char *const METHOD = "PRESWriterHistoryDriver_onRemoveSample";
  WHD_PRECONDITION(METHOD, listener == nullptr || cookie == nullptr,
                   "self == ((void *)0) || cookie == ((void *)0)", return 1);
  PRESWriterHistoryDriver *me = PRESWriterHistoryDriver_ofListener(listener);
  if (me->_listener.onSampleRemoved != nullptr &&
      !me->_listener.onSampleRemoved(&me->_listener, cookie, &me->_listenerStorage)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "onSampleRemoved");
    return 2;
  }
  return 0;
}

// Tells the writer which instance, named by its key hash, the history has replaced. It works like
// the sample-removal function above, but is installed in the listener directly, so the history
// does receive its code.
int PRESWriterHistoryDriver_onReplaceInstance(ZOVA_WriterHistory_Listener *listener, const MIGRtpsKeyHash *keyHash) {
  const char *const METHOD = "PRESWriterHistoryDriver_onReplaceInstance";
  WHD_PRECONDITION(METHOD, listener == nullptr || keyHash == nullptr,
                   "self == ((void *)0) || keyHash == ((void *)0)", return 1);
  PRESWriterHistoryDriver *me = PRESWriterHistoryDriver_ofListener(listener);
  if (me->_listener.onInstanceReplaced != nullptr &&
      !me->_listener.onInstanceReplaced(&me->_listener, keyHash, &me->_listenerStorage)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "onInstanceReplaced");
    return 2;
  }
  return 0;
}

int PRESWriterHistoryDriver_onApplicationAcknowledgement(ZOVA_WriterHistory_Listener *listener,
                                                         const MIGRtpsGuid *writerGuid,
                                                         const REDASequenceNumber *virtualSn,
                                                         const REDABuffer *cookie, const REDABuffer *response,
                                                         int32_t responseValid, const MIGRtpsGuid *readerVirtualGuid,
                                                         int32_t sessionId, ZOVA_WriterHistory_Sample *sessionSample,
                                                         REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_onApplicationAcknowledgement";
  WHD_PRECONDITION(METHOD, listener == nullptr || writerGuid == nullptr || virtualSn == nullptr,
                   "self == ((void *)0) || writerGuid == ((void *)0) || vSN == ((void *)0)", return 1);
  PRESWriterHistoryDriver *me = PRESWriterHistoryDriver_ofListener(listener);
  // Static, so the pointer given to the callback remains valid after this function returns. The
  // callback can read the cookie's length without testing for null.
  static const REDABuffer kEmptyCookie = {0, nullptr};
  if (cookie == nullptr) {
    cookie = &kEmptyCookie;
  }
  // An acknowledgement without response data is dropped with a success code unless reporting is
  // switched on. A valid response of 8 octets is forwarded even with reporting off; a valid
  // response of length 0 is not.
  if ((responseValid == 0 || response == nullptr || response->length == 0) &&
      me->_property.reportApplicationAcknowledgements == 0) {
    return 0;
  }
  if (me->_listener.onApplicationAcknowledgement != nullptr &&
      !me->_listener.onApplicationAcknowledgement(&me->_listener, writerGuid, virtualSn, cookie, response,
                                                  responseValid, readerVirtualGuid, sessionId, sessionSample,
                                                  &me->_listenerStorage, worker)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "onApplicationAcknowledgement");
    return 2;
  }
  return 0;
}

// Default allocator
// ---------------------------------------------------------------------------------------------
// Samples come in all sizes up to the type's largest, and a reliable writer can hold thousands of
// them while it waits for acknowledgements. Besides the pool of largest-size buffers, the allocator
// keeps pools of smaller size classes (half of the next, from 128 octets) that it makes when a
// sample first asks for one; a buffer asked for with the size its sample needs comes from the
// smallest class that holds it, a buffer asked for without a size from the largest. Each buffer
// is preceded by a header naming its class, so that it goes back to the pool it came from.
namespace {

constexpr int32_t kSmallestSizeClass = 128;
// Limits how many smaller classes exist, and sizes the arrays in DefaultPools.
constexpr int32_t kLargestClassIndex = PRES_WRITER_HISTORY_DRIVER_SIZE_CLASS_MAX;

// The allocator handle given to the history. Indexes below classCount name the smaller classes;
// the index equal to classCount names the largest-size pool, which is why the pool array has one
// element more than classSize. That same index is written into the header of a buffer.
struct DefaultPools {
  PRESWriterHistoryDriver *driver;  // null when made without a driver
  int32_t bufferSize;               // the largest sample's
  int32_t alignment;
  int32_t header;        // octets before each buffer, a multiple of the alignment
  int32_t initialCount;  // of every pool
  int32_t classCount;    // size classes below the largest
  int32_t classSize[kLargestClassIndex];
  REDAFastBufferPool *pool[kLargestClassIndex + 1];  // the classes, then the largest; null until asked for
};

// Returns the pool of an index, making it at the first request. If creation fails, null is both
// stored and returned, so a later request tries again.
REDAFastBufferPool *poolOf(DefaultPools *d, int32_t index) {
  if (d->pool[index] == nullptr) {
    const int32_t size = index < d->classCount ? d->classSize[index] : d->bufferSize;
    // Unlimited and doubling: the writer's initial count of large buffers comes as it writes
    // (a participant's announcers would each hold sixteen buffers of the largest announcement).
    const REDAFastBufferPoolProperty p = poolProperty(d->initialCount, -1, -1, 0, 0);
    // The header is added to the buffer size here, so a class of 128 octets with a header of 8
    // uses blocks of 136. As the header is a multiple of the alignment, the address after it is
    // aligned as well.
    d->pool[index] = REDAFastBufferPool_newOnDemand(size + d->header, d->alignment, &p);
  }
  return d->pool[index];
}

// The class of a buffer of size octets: the smallest that holds it, or the largest when size is
// not given, when it is larger than every class, or when the writer protects its payloads (an
// encoded sample is larger than its serialized form).
int32_t classFor(const DefaultPools *d, int32_t size) {
  if (size <= 0 || (d->driver != nullptr && PRESWriterHistoryDriver_isEncodingOn(d->driver))) {
    return d->classCount;
  }
  // Rounds up to a multiple of 4 before comparing: 125 becomes 128 and fits the first class, 129
  // becomes 132 and needs the next. The sum is done in 64 bits because a size near INT32_MAX would
  // overflow.
  const int64_t needed = (static_cast<int64_t>(size) + 3) & ~int64_t{3};
  for (int32_t i = 0; i < d->classCount; ++i) {
    if (needed <= d->classSize[i]) return i;
  }
  return d->classCount;
}

}  // namespace

// Creates the allocator for buffers of up to bufferSize octets and returns it as an opaque handle,
// or null on failure. The listener may be null; then no driver is linked, and classes are chosen
// by size alone.
void *PRESWriterHistoryDriver_createDefaultPool(ZOVA_WriterHistory_Listener *listener, int32_t bufferSize,
                                                int32_t alignment, int32_t initialCount) {
  DefaultPools *d = nullptr;
  if (QEXOsapiHeap_allocateStructure(&d, "struct PRESWriterHistoryDriverDefaultPools") == nullptr) {
    return nullptr;
  }
  std::memset(static_cast<void *>(d), 0, sizeof(*d));
  d->driver = listener != nullptr ? PRESWriterHistoryDriver_ofListener(listener) : nullptr;
  d->bufferSize = bufferSize < 1 ? 1 : bufferSize;
  d->alignment = alignment < 1 ? 4 : alignment;
  // The header holds a 32-bit index but takes at least 8 octets, or the alignment if that is
  // larger: alignment 4 gives 8 and alignment 16 gives 16.
  d->header = d->alignment > 8 ? d->alignment : 8;
  d->initialCount = initialCount < 1 ? 1 : initialCount;
  // A class is added while its double still fits into the largest size. For a bufferSize of 1000
  // this gives 128 and 256; 512 is left out because 1024 exceeds 1000, so a sample of 300 octets
  // takes the largest buffer. Below 256 there are no smaller classes. The 64-bit counter keeps the
  // doubling from overflowing.
  for (int64_t size = kSmallestSizeClass; d->classCount < kLargestClassIndex && 2 * size <= d->bufferSize;
       size *= 2) {
    d->classSize[d->classCount++] = static_cast<int32_t>(size);
  }
  // The overflow test must come first, since poolOf adds the header to the size. The largest pool
  // is made right away, unlike the classes, because getDefaultPoolBuffer falls back on it. If this
  // fails no pool exists yet, so freeing the structure is enough.
  if (d->bufferSize > INT32_MAX - d->header || poolOf(d, d->classCount) == nullptr) {
    QEXOsapiHeap_freeStructure(d);
    return nullptr;
  }
  if (d->driver != nullptr) {
    d->driver->_defaultPools = d;
  }
  return d;
}

// Deletes the pools that were made, and with them their memory, so buffers must have been returned
// before. A null handle is ignored.
void PRESWriterHistoryDriver_deleteDefaultPool(void *pools) {
  auto *d = static_cast<DefaultPools *>(pools);
  if (d == nullptr) {
    return;
  }
  for (REDAFastBufferPool *p : d->pool) {
    if (p != nullptr) REDAFastBufferPool_delete(p);
  }
  // The driver's pointer is cleared only if it still refers to this allocator; one created later
  // for the same driver keeps its link.
  if (d->driver != nullptr && d->driver->_defaultPools == d) {
    d->driver->_defaultPools = nullptr;
  }
  QEXOsapiHeap_freeStructure(d);
}

// Takes a buffer from the class that fits the size and writes the class index in front of it. A
// null handle returns 0. When no memory can be had, the result is 1 with a null pointer and length
// 0, so callers have to look at the pointer as well as the result.
int PRESWriterHistoryDriver_getDefaultPoolBuffer(void *pools, REDABuffer *buffer, uint16_t /*encapsulationId*/,
                                                 int32_t size) {
  auto *d = static_cast<DefaultPools *>(pools);
  if (d == nullptr) {
    return 0;
  }
  int32_t index = classFor(d, size);
  REDAFastBufferPool *pool = poolOf(d, index);
  char *start = pool != nullptr ? static_cast<char *>(REDAFastBufferPool_getBuffer(pool)) : nullptr;
  if (start == nullptr && index < d->classCount) {
    // A class that cannot be made or grown: the largest buffer holds the sample too.
    index = d->classCount;
    pool = poolOf(d, index);
    // The pool needs no null test here: createDefaultPool does not succeed without the largest
    // pool.
    start = static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
  }
  if (start == nullptr) {
    buffer->pointer = nullptr;
    buffer->length = 0;
    return 1;
  }
  // Records the class finally used, after a possible fallback, because returnDefaultPoolBuffer and
  // getDefaultPoolBufferCapacity depend on it. Code writing to the buffer must not touch the
  // octets before its pointer.
  std::memcpy(start, &index, sizeof index);
  buffer->pointer = start + d->header;
  // The length reports the capacity of the buffer, not the size asked for. A request for 200
  // octets served from the 256 class comes back with length 256.
  buffer->length = index < d->classCount ? d->classSize[index] : d->bufferSize;
  return 1;
}

// Finds the pool from the header, so neither the encapsulation nor the buffer's length matters.
// The pointer must be exactly the one handed out, since the header is located by stepping back
// from it. The caller's buffer structure is left unchanged and still holds the old pointer.
void PRESWriterHistoryDriver_returnDefaultPoolBuffer(void *pools, REDABuffer *buffer, uint16_t /*encapsulationId*/) {
  auto *d = static_cast<DefaultPools *>(pools);
  if (d == nullptr || buffer->pointer == nullptr) {
    return;
  }
  char *start = buffer->pointer - d->header;
  int32_t index = 0;
  std::memcpy(&index, start, sizeof index);
  // The upper bound is inclusive, as classCount is the index of the largest pool. An index outside
  // the range, or one whose pool was not made, is ignored.
  if (index >= 0 && index <= d->classCount && d->pool[index] != nullptr) {
    REDAFastBufferPool_returnBuffer(d->pool[index], start);
  }
}

// Counts the smaller classes without the largest-size pool, so 0 means that one buffer size serves
// every request, or that the handle is null.
int32_t PRESWriterHistoryDriver_getDefaultPoolBufferClassCount(void *pools) {
  const auto *d = static_cast<const DefaultPools *>(pools);
  return d != nullptr ? d->classCount : 0;
}

// Reads the capacity from the buffer's header, for callers that kept the pointer but not the
// length. The pointer must come from this allocator and not yet have been returned; a null handle
// or pointer gives 0. An index outside the smaller classes yields the largest size.
int32_t PRESWriterHistoryDriver_getDefaultPoolBufferCapacity(void *pools, const char *pointer) {
  const auto *d = static_cast<const DefaultPools *>(pools);
  if (d == nullptr || pointer == nullptr) {
    return 0;
  }
  int32_t index = 0;
  std::memcpy(&index, pointer - d->header, sizeof index);
  return index >= 0 && index < d->classCount ? d->classSize[index] : d->bufferSize;
}
