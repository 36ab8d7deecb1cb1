/*
 * Keeps the samples of a writer's history in per-session lists ordered by sequence number, and
 * supplies their memory from pools that the sessions share. A sample is obtained with
 * getNewSample, which leaves it outside the list; addSessionSample links it and advances the
 * session's number. To leave, it is unlinked by removeSample and given back by returnSample,
 * either directly or through releaseLoan once no loan or remaining entry holds it. Each session
 * has one iteration cursor, which lends out the sample it stands on, and cached cursors that
 * removal has to keep valid. Keep durations and acknowledgement flags set when a sample is created
 * and added later decide which sample counts as the first non-reclaimable one.
 */
#include "history/session_manager.h"

#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUBMODULE = WriterHistoryLog_SUBMODULE_MEMORY;

// COND describes the bad state, not the required one, and ACTION is the statement that leaves the
// method in that case. A method without a result passes a bare return.
#define WH_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_precondition(WriterHistoryLog_g_module, SUBMODULE, METHOD, COND, ACTION)
#define WH_ERROR(METHOD, ...) QEXLog_emit(WriterHistoryLog_g_module, SUBMODULE, QEXLog_LEVEL_ERROR, METHOD, __VA_ARGS__)

// Products of configured limits are formed in 64 bits and cut here, so that an overflowing product
// becomes the largest count instead of a negative one, which the pools would take as unlimited.
// Only the upper end is cut.
int32_t clampCount(int64_t v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(v); }

// The growth of the per-session pools.
REDAFastBufferPoolProperty sessionPoolProperty(const WriterHistorySessionManagerProperty &p) {
  // Limits are configured per session but the pools serve all sessions, so both are multiplied by
  // the session count. With 4 sessions, initialSamples 32 and maxSamples 10 with batching, the
  // initial count is 128 and the maximum 10 * 4 + 4 = 44, which is then raised to 128.
  REDAFastBufferPoolProperty prop = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  const int64_t n = p.numberOfSessions;
  int64_t initial = static_cast<int64_t>(p.initialSamples) * n;
  prop.growth.initial = clampCount(initial < 1 ? 1 : initial);
  // A negative maxSamples means no limit, and is passed on as -1 instead of being multiplied.
  if (p.maxSamples < 0) {
    prop.growth.maximal = -1;
  } else {
    // With batching each session gets one buffer more than its limit, which leaves room for a
    // batch still being filled beside the stored ones.
    prop.growth.maximal = clampCount(static_cast<int64_t>(p.maxSamples) * n + (p.batchEnabled ? n : 0));
    // The maximum must not lie below the initial count, so the initial count wins when the two
    // settings disagree.
    if (prop.growth.maximal < prop.growth.initial) {
      prop.growth.maximal = prop.growth.initial;
    }
  }
  prop.growth.increment = -1;
  return prop;
}

// Sizes and alignments below 1 are raised to 1, so a property that configures a zero size still
// yields a pool. A failure is logged here under the pool's name; the caller only has to clean up
// and return.
REDAFastBufferPool *newPool(int32_t size, int32_t alignment, const REDAFastBufferPoolProperty &prop, const char *name) {
  REDAFastBufferPool *pool = REDAFastBufferPool_new(size < 1 ? 1 : size, alignment < 1 ? 1 : alignment, &prop);
  if (pool == nullptr) {
    WH_ERROR("WriterHistorySessionManager_new", &QEX_LOG_CREATION_FAILURE_s, name);
  }
  return pool;
}

// Accepts a pool that was not created, which lets the manager's deletion run after a creation that
// stopped halfway.
void deletePool(REDAFastBufferPool **pool) {
  if (*pool != nullptr) {
    REDAFastBufferPool_delete(*pool);
    *pool = nullptr;
  }
}

// Gives the order of the session lists. The sequence number must stay the first member of a
// sample, and must not change while the sample is linked, or searches would miss it.
int compareSampleSn(const void *nodeUserData, const void *searchArgument) {
  // The search argument is a sample or a bare sequence number: both begin with the sequence number.
  const REDASequenceNumber *a = static_cast<const REDASequenceNumber *>(nodeUserData);
  const REDASequenceNumber *b = static_cast<const REDASequenceNumber *>(searchArgument);
  return REDASequenceNumber_compare(*a, *b);
}

struct SampleBufferContext {
  int32_t copyFilterStatus;
  int32_t capacity;
};

// Runs when the pool sets up a buffer, not each time a sample is taken. The filter status may get
// storage here that stays with the buffer across uses, which is why getNewSample has to carry it
// over its own clearing. The result of the set-up is passed on to the pool.
int initializeSampleBuffer(void *buffer, void *param) {
  const SampleBufferContext *ctx = static_cast<const SampleBufferContext *>(param);
  ZOVA_WriterHistory_Sample *s = static_cast<ZOVA_WriterHistory_Sample *>(buffer);
  std::memset(s, 0, sizeof(*s));
  if (ctx->copyFilterStatus) {
    return COMMENDFilterStatusEx_initialize(&s->filterStatus, ctx->capacity);
  }
  return 1;
}

// Counterpart of the set-up above, registered for the same pool. It also meets buffers whose
// filter status was only zeroed, because the set-up initializes it just when copyFilterStatus is
// on.
void finalizeSampleBuffer(void *buffer, void * /*param*/) {
  COMMENDFilterStatusEx_finalize(&static_cast<ZOVA_WriterHistory_Sample *>(buffer)->filterStatus);
}

// 16.16 fixed point of a time (the seconds cut to 16 bits are kept whole here: 64-bit arithmetic).
uint64_t toFixed(const QEXNtpTime &t) {
  // The lower 16 bits of the fraction are dropped. For 1.5 s, sec 1 and frac 0x80000000 give
  // 0x18000.
  return (static_cast<uint64_t>(static_cast<uint32_t>(t.sec)) << 16) | (t.frac >> 16);
}
// Reverses toFixed: 0x18000 gives sec 1 and frac 0x80000000. Seconds that do not fit below the
// largest signed 32-bit value become the infinite time instead of wrapping to a negative one.
QEXNtpTime fromFixed(uint64_t q) {
  QEXNtpTime t;
  const uint64_t sec = q >> 16;
  if (sec >= 0x7FFFFFFFu) {
    return WRITERHISTORY_TIME_INFINITE;
  }
  t.sec = static_cast<int32_t>(sec);
  t.frac = static_cast<uint32_t>(q << 16);
  return t;
}

// Computes the step by which getNewSample spaces the keep-duration ends of successive samples.
// Without batching it is the keep duration divided by the history's sample limit: 10 s and 5
// samples give 2 s. The caller chooses the fraction of a second used when there is no positive
// limit to divide by.
QEXNtpTime computeKeepDurationDelta(const WriterHistorySessionManagerProperty &p, const QEXNtpTime &k,
                                    uint32_t minimumFraction) {
  const QEXNtpTime minimum = {0, minimumFraction};
  const uint64_t k16 = toFixed(k);
  if (p.batchEnabled) {
    // A batch limit takes the place of the sample limit, since whole batches are what is stored:
    // 10 s and 4 batches give 2.5 s.
    if (p.maxBatches >= 1) {
      return fromFixed(k16 / static_cast<uint64_t>(p.maxBatches));
    }
    if (p.historyMaxSamples < 1) {
      return minimum;
    }
    // The fixed-point time can take 48 bits and the sample limit 31, so their product with the
    // other factors does not fit 64 bits.
    unsigned __int128 q = static_cast<unsigned __int128>(k16) * 100u * static_cast<uint64_t>(p.historyMaxSamples);
    q = q * 655u / 65536u;
    if (p.maxSamplesPerBatch > 0) {
      q /= static_cast<uint64_t>(p.maxSamplesPerBatch);
    }
    // The comparison has to be made before narrowing to 64 bits, which could drop high bits and
    // turn a huge value into a small one.
    return q > 0xFFFFFFFFFFFFull ? WRITERHISTORY_TIME_INFINITE : fromFixed(static_cast<uint64_t>(q));
  }
  // No positive sample limit is set, so there is nothing to divide by.
  if (p.historyMaxSamples < 1) {
    return minimum;
  }
  return fromFixed(k16 / static_cast<uint64_t>(p.historyMaxSamples));
}

// The sign is tested before the cast, so that a negative id is refused before it can be read as a
// large unsigned number.
bool validSession(const WriterHistorySessionManager *me, int32_t sessionId) {
  return sessionId >= 0 && static_cast<uint32_t>(sessionId) < me->numberOfSessions;
}

// Encapsulations for which this holds get no buffer from the allocator in getNewSample, and
// returnSample gives none back for them. Both must use the same test, or buffers would be lost or
// handed to an allocator that did not supply them.
bool encapsulationProvidedByDriver(const QEXEncapsulationInfo &info) { return info.flags1 != 0 || info.flags3 != 0; }

// The sample's array of one serialized-data record per encapsulation, without buffers yet.
bool takeSerializedDataArray(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample *s, const char *method) {
  // On failure the member stays null, which tells returnSample that there is no array to give
  // back.
  s->serializedData =
      static_cast<ZOVA_WriterHistory_SerializedData *>(REDAFastBufferPool_getBuffer(me->sampleSerializedDataPool));
  if (s->serializedData == nullptr) {
    WH_ERROR(method, &QEX_LOG_GET_FAILURE_s, "sample.serializedData");
    return false;
  }
  for (int32_t i = 0; i < me->encapsulationCount; ++i) {
    s->serializedData[i].encapsulationId = static_cast<uint16_t>(me->encapsulationInfos[i].encapsulationId);
    s->serializedData[i].buffer.length = 0;
    // The array comes from a pool and may hold old contents. returnSample gives back each buffer
    // whose pointer is not null, so the pointers must be cleared before the first allocation can
    // fail.
    s->serializedData[i].buffer.pointer = nullptr;
  }
  return true;
}

// Gives a cookie buffer back where it came from.
void returnCookie(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample *sample) {
  if (sample->cookie.pointer == nullptr) {
    return;
  }
  // The choice between pool and heap is made again from the length, with the same test
  // getNewSample used when allocating. The length of a stored cookie must therefore not change,
  // nor may cookieMaxSize.
  if (me->cookiePool != nullptr && sample->cookie.length <= me->property.cookieMaxSize) {
    REDAFastBufferPool_returnBuffer(me->cookiePool, sample->cookie.pointer);
  } else {
    QEXOsapiHeap_freeBufferAligned(sample->cookie.pointer);
  }
}

// Accepts a null node, and yields null for the list head, which carries no sample.
ZOVA_WriterHistory_Sample *sampleOf(REDASkiplistNode *node) {
  return node == nullptr ? nullptr : static_cast<ZOVA_WriterHistory_Sample *>(node->userData);
}

}  // namespace

// Ends the loan of the sample the session's iteration stands on.
static void releaseIterationLoan(WriterHistorySessionManager *me, WriterHistorySession *session) {
  if (session->iteratorSample != nullptr) {
    ZOVA_WriterHistory_Sample *previous = session->iteratorSample;
    // The session forgets the sample before the loan ends, because ending it can call the listener
    // and return the sample to its pool. The session must not point at it by then.
    session->iteratorSample = nullptr;
    WriterHistorySessionManager_releaseLoan(me, previous);
  }
}

QEXNtpTime WriterHistory_addTime(const QEXNtpTime &a, const QEXNtpTime &b) {
  // Infinity is absorbing: if either time is infinite, so is the sum, whatever the other one
  // holds.
  if (a.sec == QEX_NTP_TIME_SEC_MAX || b.sec == QEX_NTP_TIME_SEC_MAX) {
    return WRITERHISTORY_TIME_INFINITE;
  }
  // The carry out of the fraction goes into the seconds. For 1.75 s + 0.5 s the fractions
  // 0xC0000000 and 0x80000000 add up to 0x140000000, so the carry is 1 and the result is 2 s with
  // fraction 0x40000000, or 2.25 s.
  const int64_t frac = static_cast<int64_t>(a.frac) + b.frac;
  const int64_t sec = static_cast<int64_t>(a.sec) + b.sec + (frac >> 32);
  // A sum that reaches the infinite marker is turned into infinity rather than left to overflow
  // the 32-bit seconds.
  if (sec >= QEX_NTP_TIME_SEC_MAX) {
    return WRITERHISTORY_TIME_INFINITE;
  }
  QEXNtpTime r;
  r.sec = static_cast<int32_t>(sec);
  r.frac = static_cast<uint32_t>(frac);
  return r;
}

// Builds the manager step by step and, once the structure exists, hands each failure to
// WriterHistorySessionManager_delete, which releases just what was made. The counter behind nextSn
// is kept by address and stays the caller's, so it must outlive the manager. With shareSn the
// sessions take their numbers from it; otherwise each numbers its own samples from 1.
WriterHistorySessionManager *WriterHistorySessionManager_new(const WriterHistorySessionManagerProperty *property,
                                                             REDASequenceNumber *nextSn, int shareSn) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_new";
  WH_PRECONDITION(METHOD_NAME, property == ((void *)0) || nextSn == ((void *)0), return nullptr);
  WH_PRECONDITION(METHOD_NAME, property->numberOfSessions < 1 || property->encapsulationCount < 1, return nullptr);
  WriterHistorySessionManager *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct WriterHistorySessionManager", WriterHistoryLog_g_module,
                                          SUBMODULE, METHOD_NAME) == nullptr) {
    return nullptr;
  }
  // Deletion tells finished parts from missing ones by null pointers and zero flags, so everything
  // must be zero before the first step that can fail.
  std::memset(static_cast<void *>(me), 0, sizeof(*me));
  // The copy is shallow. The encapsulation array is replaced by an own copy at the end, but the
  // listener and the serializedKeyMaxSizes array are still used through the caller's pointers and
  // must stay valid.
  me->property = *property;
  me->numberOfSessions = static_cast<uint32_t>(property->numberOfSessions);
  me->nextVirtualSnPtr = nextSn;
  const WriterHistorySessionManagerProperty &p = me->property;
  const REDAFastBufferPoolProperty growth = sessionPoolProperty(p);
  const int32_t n = p.numberOfSessions;

  if (!REDASkiplist_newDefaultAllocator(&me->skiplistDescription, REDA_SKIPLIST_LEVEL_MAX,
                                        p.initialSamples < 1 ? 1 : p.initialSamples)) {
    WH_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "skiplistDescription");
    WriterHistorySessionManager_delete(me);
    return nullptr;
  }
  // The description is embedded and has no pointer to test for null, so this flag tells deletion
  // whether its allocator exists.
  me->skiplistDescriptionReady = 1;

  // One pooled buffer holds the records of all encapsulations of a sample.
  const int32_t arraySize = clampCount(static_cast<int64_t>(p.encapsulationCount) *
                                       static_cast<int64_t>(sizeof(ZOVA_WriterHistory_SerializedData)));
  if ((me->sampleSerializedDataPool = newPool(arraySize, alignof(ZOVA_WriterHistory_SerializedData), growth,
                                              "sampleSerializedDataPool")) == nullptr ||
      (me->refCountPool = newPool(sizeof(int32_t), alignof(int32_t), growth, "refCountPool")) == nullptr) {
    WriterHistorySessionManager_delete(me);
    return nullptr;
  }
  // A creation function is optional. When there is one, its handle replaces the handle in the
  // copied property; otherwise the property's own handle is used as it came.
  if (p.allocator.newAllocator != nullptr) {
    me->property.allocatorHandle =
        p.allocator.newAllocator(p.listener, p.serializedDataMaxSize,
                                 p.serializedDataAlignment > 4 ? p.serializedDataAlignment : 4, growth.growth.initial);
    if (me->property.allocatorHandle == nullptr) {
      WH_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "newAllocator");
      WriterHistorySessionManager_delete(me);
      return nullptr;
    }
  }
  if ((me->sampleInlineQosPool = newPool(p.inlineQosMaxSize, p.inlineQosAlignment < 1 ? 4 : p.inlineQosAlignment,
                                         growth, "sampleInlineQosPool")) == nullptr) {
    WriterHistorySessionManager_delete(me);
    return nullptr;
  }
  if (p.batchEnabled) {
    // Without a sample limit per batch, the entry count follows from the size of the info area,
    // one entry for each 8 bytes: 1024 bytes give 128 entries. The result is at least 1, so the
    // pointer array is not empty.
    me->maxEntriesPerBatch = p.maxSamplesPerBatch > 0 ? p.maxSamplesPerBatch : p.batchSampleInfoSize / 8;
    if (me->maxEntriesPerBatch < 1) {
      me->maxEntriesPerBatch = 1;
    }
    REDAFastBufferPoolProperty infoGrowth = growth;
    // A batch takes one info area for each encapsulation, so a limit of 44 batches with 2
    // encapsulations becomes 88 areas. An unlimited maximum of -1 is left alone, as multiplying it
    // would yield another negative number.
    if (infoGrowth.growth.maximal > 0) {
      infoGrowth.growth.maximal = clampCount(static_cast<int64_t>(infoGrowth.growth.maximal) * p.encapsulationCount);
    }
    REDAFastBufferPoolProperty zeroed = growth;
    zeroed.zeroBufferContent = 1;
    if ((me->virtualSamplePtrArrayPool =
             newPool(clampCount(static_cast<int64_t>(me->maxEntriesPerBatch) * sizeof(void *)), alignof(void *), growth,
                     "virtualSamplePtrArrayPool")) == nullptr ||
        (me->batchEncapsulationKindPool = newPool(clampCount(static_cast<int64_t>(p.encapsulationCount) * 2), 2, growth,
                                                  "batchEncapsulationKindPool")) == nullptr ||
        (me->sampleInfoPool = newPool(p.batchSampleInfoSize, 4, infoGrowth, "sampleInfoPool")) == nullptr ||
        (p.encapsulationCount > 1 &&
         (me->sampleInfoArrayPool = newPool(clampCount(static_cast<int64_t>(p.encapsulationCount) * sizeof(REDABuffer)),
                                            alignof(REDABuffer), zeroed, "sampleInfoArrayPool")) == nullptr) ||
        (me->batchStatusPool = newPool(sizeof(ZOVA_WriterHistory_BatchStatus), alignof(ZOVA_WriterHistory_BatchStatus),
                                       growth, "batchStatusPool")) == nullptr) {
      WriterHistorySessionManager_delete(me);
      return nullptr;
    }
  }
  // A capacity of -1 turns copying off even with writer-side filtering. This must be decided
  // before the sample pool is created, since the pool's set-up callback reads it.
  me->copyFilterStatus = p.writerSideFiltering && p.filterStatusCapacity != -1;
  // The buffer notifications read the capacity through the manager's property, which lives as
  // long as the pool.
  me->samplePool = REDAFastBufferPool_newWithNotification(
      sizeof(ZOVA_WriterHistory_Sample), alignof(ZOVA_WriterHistory_Sample),
      [](void *buffer, void *param) -> int {
        // The callback receives the manager itself, so it can run again whenever the pool grows,
        // long after this method has returned.
        WriterHistorySessionManager *m = static_cast<WriterHistorySessionManager *>(param);
        SampleBufferContext ctx = {m->copyFilterStatus, m->property.filterStatusCapacity};
        return initializeSampleBuffer(buffer, &ctx);
      },
      me, finalizeSampleBuffer, me, &growth);
  if (me->samplePool == nullptr) {
    WH_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "samplePool");
    WriterHistorySessionManager_delete(me);
    return nullptr;
  }
  // Without a positive cookieMaxSize there is no pool, and getNewSample takes cookies from the
  // heap.
  if (p.cookieMaxSize >= 1) {
    REDAFastBufferPoolProperty cookieGrowth = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    // Unlike the other pools, this one is not multiplied by the number of sessions. A sample that
    // shares another's serialized data takes no cookie buffer of its own. With maxSamples 10 and
    // batching the maximum is 11.
    cookieGrowth.growth.initial = p.initialSamples < 1 ? 1 : p.initialSamples;
    cookieGrowth.growth.maximal =
        p.maxSamples < 0 ? -1 : clampCount(static_cast<int64_t>(p.maxSamples) + (p.batchEnabled ? 1 : 0));
    if (cookieGrowth.growth.maximal >= 0 && cookieGrowth.growth.maximal < cookieGrowth.growth.initial) {
      cookieGrowth.growth.maximal = cookieGrowth.growth.initial;
    }
    cookieGrowth.growth.increment = -1;
    if ((me->cookiePool = newPool(p.cookieMaxSize, 8, cookieGrowth, "cookiePool")) == nullptr) {
      WriterHistorySessionManager_delete(me);
      return nullptr;
    }
  }
  if (QEXOsapiHeap_allocateArray(&me->_sessions, static_cast<size_t>(n), "struct WriterHistorySession") == nullptr) {
    WH_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "sessions");
    WriterHistorySessionManager_delete(me);
    return nullptr;
  }
  // Cleared at once, because from here on deletion walks all sessions and relies on their pointers
  // and ready flags.
  std::memset(static_cast<void *>(me->_sessions), 0, sizeof(WriterHistorySession) * static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    WriterHistorySession *s = &me->_sessions[i];
    // The pointer also serves as the mark of the numbering mode: other methods compare it with the
    // address of the session's own counter. That address lies inside the array, so the sessions
    // must not be moved.
    if (shareSn) {
      s->nextSnPtr = nextSn;
    } else {
      s->nextSn = REDASequenceNumber_fromInt64(1);
      s->nextSnPtr = &s->nextSn;
    }
    s->ackRequired = 1;
    s->firstUnackedSn = REDASequenceNumber_fromInt64(1);  // numbering starts at 1
    // Infinity stands for "no sample yet" and makes getNewSample start the spacing of
    // keep-duration ends from the first sample.
    s->keepDurationBase = WRITERHISTORY_TIME_INFINITE;
    if (p.dynamicKeepDuration) {
      if (p.minKeepDuration.sec == QEX_NTP_TIME_SEC_MAX) {
        s->keepDuration = WRITERHISTORY_TIME_INFINITE;
      } else {
        // A dynamic keep duration starts halfway between minimum and maximum. For 2 s and 5 s the
        // difference is 0x30000 in 16.16 fixed point, its half 0x18000 is 1.5 s, and the session
        // starts with 3.5 s.
        const QEXNtpTime diff = QEXNtpTime_subtract(p.maxKeepDuration, p.minKeepDuration);
        const uint32_t diff16 = ((static_cast<uint32_t>(diff.sec) & 0xFFFFu) << 16) | (diff.frac >> 16);
        const uint32_t half = diff16 / 2;
        const QEXNtpTime halfTime = {static_cast<int32_t>(half >> 16), (half & 0xFFFFu) << 16};
        s->keepDuration = WriterHistory_addTime(p.minKeepDuration, halfTime);
      }
    } else {
      s->keepDuration = p.minKeepDuration;
    }
  }
  // Any session would do, as they all start with the same keep duration. The step belongs to the
  // manager and is shared by its sessions.
  me->keepDurationDelta = computeKeepDurationDelta(p, me->_sessions[0].keepDuration, 0xA7C5u);
  for (int32_t i = 0; i < n; ++i) {
    WriterHistorySession *s = &me->_sessions[i];
    if (!REDASkiplist_init(&s->sampleList, &me->skiplistDescription, compareSampleSn, nullptr, 0, 0)) {
      WH_ERROR(METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "sampleList");
      WriterHistorySessionManager_delete(me);
      return nullptr;
    }
    // Set only after the list was initialized; deletion neither walks nor finalizes a list without
    // it.
    s->sampleListReady = 1;
    REDAInlineListNode_init(&s->writerInfo.node);
    REDAInlineList_init(&s->writerInfoVirtualWriters);
    // Points into the session itself, another reason why the session array must stay where it is.
    s->writerInfo.virtualWriterInfoList = &s->writerInfoVirtualWriters;
    s->writerInfo.writerGuid = p.writerGuid;
    // Each session gets its own writer id by adding its index above the lowest byte, which stays
    // the same. An object id of 0x102 becomes 0x402 for session 3.
    s->writerInfo.writerGuid.objectId += 256u * static_cast<uint32_t>(i);
  }
  if (QEXOsapiHeap_allocateArray(&me->encapsulationInfos, static_cast<size_t>(p.encapsulationCount),
                                 "struct QEXEncapsulationInfo") == nullptr) {
    WH_ERROR(METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, p.encapsulationCount,
             static_cast<int>(sizeof(QEXEncapsulationInfo)));
    WriterHistorySessionManager_delete(me);
    return nullptr;
  }
  // Set only once the array exists, because the loops in getNewSample and returnSample use this
  // count to index it.
  me->encapsulationCount = p.encapsulationCount;
  for (int32_t i = 0; i < p.encapsulationCount; ++i) {
    me->encapsulationInfos[i] = p.encapsulationInfos[i];
  }
  // From here the property no longer refers to the caller's array.
  me->property.encapsulationInfos = me->encapsulationInfos;
  return me;
}

// Takes a finished manager or one whose creation failed at any step, and null. Samples must go
// back first, as returning them needs the pools, the encapsulation infos and the allocator handle;
// the structure itself goes last. Samples still linked are returned even when on loan, so no
// sample pointer may be used afterwards.
void WriterHistorySessionManager_delete(WriterHistorySessionManager *me) {
  if (me == nullptr) {
    return;
  }
  if (me->_sessions != nullptr) {
    for (uint32_t i = 0; i < me->numberOfSessions; ++i) {
      WriterHistorySession *s = &me->_sessions[i];
      // The list node is embedded in the session, so it must leave its list before the session
      // array is freed.
      if (s->writerInfo.node.inlineList != nullptr) {
        REDAInlineList_removeNodeEA(s->writerInfo.node.inlineList, &s->writerInfo.node);
      }
      if (s->sampleListReady) {
        REDASkiplistNode *node = nullptr;
        REDASkiplist_gotoTopNode(&s->sampleList, &node);
        // Returning a sample leaves its list node in place, so the walk can go on from that node;
        // the nodes are released with the list afterwards.
        while (REDASkiplist_gotoNextNode(&s->sampleList, &node)) {
          ZOVA_WriterHistory_Sample *sample = sampleOf(node);
          // returnSample refuses a sample with loans, so open ones are dropped here.
          sample->loanCount = 0;
          if (sample == s->batchInProgress) {
            s->batchInProgress = nullptr;
          }
          WriterHistorySessionManager_returnSample(me, sample);
        }
        REDASkiplist_finalize(&s->sampleList);
        s->sampleListReady = 0;
      }
      // A batch still being filled is not linked into the list, so the walk above did not reach
      // it.
      if (s->batchInProgress != nullptr) {
        ZOVA_WriterHistory_Sample *batch = s->batchInProgress;
        batch->loanCount = 0;
        WriterHistorySessionManager_returnSample(me, batch);
      }
    }
    QEXOsapiHeap_freeArray(me->_sessions);
    me->_sessions = nullptr;
  }
  deletePool(&me->samplePool);
  deletePool(&me->sampleSerializedDataPool);
  deletePool(&me->refCountPool);
  deletePool(&me->sampleInfoPool);
  deletePool(&me->sampleInfoArrayPool);
  deletePool(&me->sampleInlineQosPool);
  deletePool(&me->virtualSamplePtrArrayPool);
  deletePool(&me->batchStatusPool);
  deletePool(&me->batchEncapsulationKindPool);
  deletePool(&me->cookiePool);
  QEXOsapiHeap_freeArray(me->encapsulationInfos);
  // Comes after the samples were returned, because their data buffers went back through this
  // handle.
  if (me->property.allocator.deleteAllocator != nullptr && me->property.allocatorHandle != nullptr) {
    me->property.allocator.deleteAllocator(me->property.allocatorHandle);
  }
  if (me->skiplistDescriptionReady) {
    REDASkiplist_deleteDefaultAllocator(&me->skiplistDescription);
  }
  QEXOsapiHeap_freeStructure(me);
}

// Takes a sample from the pool and equips it for its kind, without linking it. On failure the
// result is null and failReason tells why: 1 for a bad argument, 5 when the allocator succeeded
// but gave no memory, 2 for the rest. All failures after the sample was taken end at one label
// that returns whatever was collected. The caller must then add the sample or give it back.
ZOVA_WriterHistory_Sample *WriterHistorySessionManager_getNewSample(
    WriterHistorySessionManager *me, int32_t *failReason, int32_t sessionId, const REDASequenceNumber *vSn,
    ZOVA_WriterHistory_SampleKind kind, const MIGRtpsKeyHash *vKeyHash, const REDABuffer *serializedKeys,
    const REDASequenceNumber *vSetFirstSn, const QEXNtpTime *vTimestamp, const QEXNtpTime *now,
    const MIGRtpsGuid *readerGuid, const COMMENDFilterStatusEx *vFilterStatus, int needsData,
    ZOVA_WriterHistory_SerializedData *sharedSerializedData, int32_t *sharedRefCount, const void *userData,
    const REDABuffer *cookie) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_getNewSample";
  int32_t reasonStore = 0;
  int32_t *reason = failReason != nullptr ? failReason : &reasonStore;
  *reason = 1;
  WH_PRECONDITION(METHOD_NAME,
                  me == ((void *)0) || sessionId < 0 || ((uint32_t)sessionId) >= me->numberOfSessions ||
                      vTimestamp == ((void *)0) || vSn == ((void *)0) || vKeyHash == ((void *)0) ||
                      vSetFirstSn == ((void *)0) || vFilterStatus == ((void *)0) ||
                      me->property.allocator.getBuffer == ((void *)0),
                  return nullptr);
  WH_PRECONDITION(METHOD_NAME, now == ((void *)0), return nullptr);
  *reason = 2;
  WriterHistorySession *session = &me->_sessions[sessionId];
  ZOVA_WriterHistory_Sample *s = static_cast<ZOVA_WriterHistory_Sample *>(REDAFastBufferPool_getBuffer(me->samplePool));
  if (s == nullptr) {
    WH_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "sample");
    return nullptr;
  }
  // Clearing the sample would lose the filter status storage that belongs to the pooled buffer, so
  // its extension is saved and put back.
  const COMMENDFilterStatusEx keptStatus = s->filterStatus;
  std::memset(static_cast<void *>(s), 0, sizeof(*s));
  s->filterStatus.extension = keptStatus.extension;
  // The sample counts as removed until addSessionSample links it, so removeSample leaves it alone
  // and releaseLoan may return it.
  s->isRemoved = 1;
  s->sessionId = sessionId;
  s->sessionIdCopy = sessionId;
  s->virtualSn = *vSn;
  s->sentinelTruncationPosition = -1;
  const int32_t encCount = me->encapsulationCount;

  if (!me->property.batchEnabled) {
    // The session's counter is only read here and moves on in addSessionSample. Two samples taken
    // in a row without adding the first get the same number, and the second cannot be added. With
    // a shared counter the session number equals the virtual one.
    s->sn = session->nextSnPtr == &session->nextSn ? session->nextSn : *vSn;
    s->kind = kind;
    s->keyHash = *vKeyHash;
    s->entries = &s->inlineEntry;
  } else {
    // Marks the batch before anything can fail; returnSample clears the mark again on the failure
    // path.
    session->batchInProgress = s;
    s->kind = ZOVA_WRITERHISTORY_BATCH_SAMPLE;
    std::memset(&s->keyHash, 0, sizeof(s->keyHash));
    s->keyHash.length = 16;
    s->sn = *session->nextSnPtr;
    // The array pool exists only for more than one encapsulation; a single area uses the record
    // inside the sample.
    if (encCount > 1) {
      s->batchSampleInfo = static_cast<REDABuffer *>(REDAFastBufferPool_getBuffer(me->sampleInfoArrayPool));
      if (s->batchSampleInfo == nullptr) {
        WH_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "batchSampleInfoData");
        goto fail;
      }
      // If a later area cannot be obtained, returnSample must find null pointers behind the areas
      // already taken.
      std::memset(s->batchSampleInfo, 0, sizeof(REDABuffer) * static_cast<size_t>(encCount));
    } else {
      s->batchSampleInfo = &s->inlineBatchSampleInfo;
    }
    for (int32_t i = 0; i < encCount; ++i) {
      s->batchSampleInfo[i].pointer = static_cast<char *>(REDAFastBufferPool_getBuffer(me->sampleInfoPool));
      if (s->batchSampleInfo[i].pointer == nullptr) {
        WH_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "batchSampleInfoData");
        goto fail;
      }
      s->batchSampleInfo[i].length = me->property.batchSampleInfoSize;
    }
    s->entries = static_cast<WriterHistoryMemoryEntry **>(REDAFastBufferPool_getBuffer(me->virtualSamplePtrArrayPool));
    if (s->entries == nullptr) {
      WH_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "virtualSamples");
      goto fail;
    }
    std::memset(s->entries, 0, sizeof(void *) * static_cast<size_t>(me->maxEntriesPerBatch));
    s->batchStatus = static_cast<ZOVA_WriterHistory_BatchStatus *>(REDAFastBufferPool_getBuffer(me->batchStatusPool));
    if (s->batchStatus == nullptr) {
      WH_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "batchStatus");
      goto fail;
    }
    // Clears encapsulationIds too, so that a failure on the next step does not give back a stray
    // pointer.
    std::memset(s->batchStatus, 0, sizeof(*s->batchStatus));
    s->batchStatus->encapsulationIds =
        static_cast<uint16_t *>(REDAFastBufferPool_getBuffer(me->batchEncapsulationKindPool));
    if (s->batchStatus->encapsulationIds == nullptr) {
      WH_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "batchEncapsulationKind");
      goto fail;
    }
  }
  s->setFirstSn = *vSetFirstSn;
  s->inlineQosPool = me->sampleInlineQosPool;

  // Samples can share one set of serialized data, for instance across sessions. The counter is
  // raised for the new user, and returnSample frees the data when the last one is gone.
  if (sharedSerializedData != nullptr) {
    s->serializedData = sharedSerializedData;
    s->refCount = sharedRefCount;
    if (s->refCount != nullptr) {
      ++*s->refCount;
    }
  } else if (needsData || me->property.batchEnabled || kind == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE ||
             kind == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE) {
    if (!takeSerializedDataArray(me, s, METHOD_NAME)) {
      goto fail;
    }
    if (cookie != nullptr && cookie->length > 0) {
      // A cookie longer than the pooled buffers goes to the heap.
      if (me->cookiePool != nullptr && cookie->length <= me->property.cookieMaxSize) {
        s->cookie.pointer = static_cast<char *>(REDAFastBufferPool_getBuffer(me->cookiePool));
      } else {
        void *p = nullptr;
        s->cookie.pointer = static_cast<char *>(QEXOsapiHeap_allocateBufferAligned(&p, cookie->length, 8));
      }
      if (s->cookie.pointer == nullptr) {
        WH_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "sample.cookie");
        goto fail;
      }
      // Set only after the allocation succeeded; returnCookie reads it to choose between pool and
      // heap.
      s->cookie.length = cookie->length;
    }
    // The counter first: a failure below gives the buffers back through returnSample.
    s->refCount = static_cast<int32_t *>(REDAFastBufferPool_getBuffer(me->refCountPool));
    if (s->refCount == nullptr) {
      WH_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "refCount");
      goto fail;
    }
    *s->refCount = 1;
    // A data sample's buffers are asked for with the size it serializes to (0 when unknown), so
    // that an allocator with buffers of several sizes need not give it one of the largest.
    int32_t dataSize = 0;
    ZOVA_WriterHistory_Listener *listener = me->property.listener;
    // A batch holds more than one sample's data, so no single size applies to it and it asks with
    // 0. A listener that reports a failure also leads to 0.
    if (kind == ZOVA_WRITERHISTORY_DATA_SAMPLE && userData != nullptr && !me->property.batchEnabled &&
        listener != nullptr && listener->get_sample_serialized_size != nullptr &&
        listener->get_sample_serialized_size(listener, &dataSize, userData) != 0) {
      dataSize = 0;
    }
    for (int32_t i = 0; i < encCount; ++i) {
      if (encapsulationProvidedByDriver(me->encapsulationInfos[i])) {
        continue;
      }
      int32_t size = dataSize;
      // A dispose without user data carries only a key. The buffer is sized by the serialized key
      // if there is one, else by the largest key for this encapsulation, and stays 0 if neither is
      // known.
      if ((kind == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE || kind == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE) &&
          userData == nullptr && !me->property.batchEnabled) {
        if (serializedKeys != nullptr && serializedKeys[i].length > 0) {
          size = serializedKeys[i].length;
        } else if (me->property.serializedKeyMaxSizes != nullptr) {
          size = me->property.serializedKeyMaxSizes[i].size;
        }
      }
      if (!me->property.allocator.getBuffer(me->property.allocatorHandle, &s->serializedData[i].buffer,
                                            s->serializedData[i].encapsulationId, size)) {
        WH_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "allocator.getBuffer");
        goto fail;
      }
      // The allocator reported success without memory. This gets its own reason, so the caller can
      // tell it from an allocator failure.
      if (s->serializedData[i].buffer.pointer == nullptr) {
        *reason = 5;
        goto fail;
      }
    }
  } else {
    // No data was asked for, so the sample gets an array of empty records and no counter;
    // returnSample handles that case separately.
    if (!takeSerializedDataArray(me, s, METHOD_NAME)) {
      goto fail;
    }
  }
  if (me->copyFilterStatus) {
    COMMENDFilterStatusEx_copy(&s->filterStatus, vFilterStatus);
  }
  s->timestamp = *vTimestamp;
  s->receptionTime = *now;
  // Without the mode the end is the reception time, so it holds nothing back. With it, samples are
  // spaced: for a minimum of 10 s and a step of 1 s, a first sample at 0 s ends at 10 s. A second
  // at 0.2 s ends at 10 + 1 = 11 s and sets the base to 10.2 s, so a third at 5 s ends at 11.2 s.
  if (!session->keepDurationMode) {
    s->keepDurationEnd = s->receptionTime;
  } else if (session->keepDurationBase.sec != QEX_NTP_TIME_SEC_MAX) {
    // The old base must be read before the next line replaces it with the one for the following
    // sample.
    s->keepDurationEnd = WriterHistory_addTime(session->keepDurationBase, me->keepDurationDelta);
    session->keepDurationBase = WriterHistory_addTime(s->receptionTime, me->property.minKeepDuration);
  } else {
    session->keepDurationBase = WriterHistory_addTime(s->receptionTime, me->property.minKeepDuration);
    s->keepDurationEnd = session->keepDurationBase;
  }
  if (readerGuid != nullptr) {
    s->readerGuid = *readerGuid;
  }
  *reason = 0;
  return s;

fail:
  // The sample has no loan and is in no list here, so it can be returned directly, however far its
  // set-up got.
  WriterHistorySessionManager_returnSample(me, s);
  return nullptr;
}

// Links a sample from getNewSample into its session's list and fixes its initial state. If its
// number is already present or no node can be had, it returns 0 without changing the session's
// counters, and the sample remains the caller's to give back.
int WriterHistorySessionManager_addSessionSample(WriterHistorySessionManager *me,
                                                 ZOVA_WriterHistory_Sample *sessionSample) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_addSessionSample";
  WH_PRECONDITION(METHOD_NAME, me == ((void *)0) || sessionSample == ((void *)0), return 0);
  WriterHistorySession *session = &me->_sessions[sessionSample->sessionId];
  int exists = 0;
  REDASkiplistNode *node = REDASkiplist_assertNodeEA(&session->sampleList, &exists, sessionSample, 0, 0);
  if (node == nullptr || exists) {
    WH_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "assert node");
    return 0;
  }
  // Only the session's own counter moves on. A counter shared by the sessions is not advanced
  // here.
  REDASequenceNumber_plusplus(&session->nextSn);
  // A batch that is linked is finished, so the session can start another one.
  if (session->batchInProgress == sessionSample) {
    session->batchInProgress = nullptr;
  }
  sessionSample->isRemoved = 0;
  // Both flags follow from the session's mode at this moment; changing the mode later does not
  // touch samples already linked.
  sessionSample->isReclaimable = !session->keepDurationMode;
  sessionSample->isAcked = !session->ackRequired;
  // Only moves forward, so adding a lower number does not take the acknowledged position back.
  if (sessionSample->isAcked && REDASequenceNumber_compare(sessionSample->sn, session->lastAckedSn) > 0) {
    session->lastAckedSn = sessionSample->sn;
  }
  // End-of-coherency samples are left out of this count, here as well as in removeSample.
  if (sessionSample->kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    ++session->nonReclaimableCount;
  }
  return 1;
}

// Unlinks the sample but keeps its memory, which the caller releases through releaseLoan or
// returnSample. Cursors are corrected first, while the node still has its neighbours. Returns 0
// for a sample that is not linked, so a second removal changes nothing.
int WriterHistorySessionManager_removeSample(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample *sample) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_removeSample";
  WH_PRECONDITION(METHOD_NAME, me == ((void *)0) || sample == ((void *)0), return 0);
  WriterHistorySession *session = &me->_sessions[sample->sessionId];
  if (sample->isRemoved) {
    return 0;
  }
  // An iteration standing on the sample moves back one node, so that its next step goes on after
  // the sample; the iteration keeps the sample's loan until then.
  if (session->iteratorNode != nullptr && session->iteratorNode->userData == sample) {
    session->iteratorNode = session->iteratorNode->backward;
  }
  // The iteration was begun at this sample but has not reached it yet, so its start moves on to
  // the following one.
  if (session->initialNode != nullptr && session->initialNode->userData == sample) {
    REDASkiplistNode *next = session->initialNode;
    session->initialNode = REDASkiplist_gotoNextNode(&session->sampleList, &next) ? next : nullptr;
    if (session->initialNode == nullptr) {
      // Nothing after it: the iteration stands at the end.
      REDASkiplist_gotoLastNode(&session->sampleList, &session->iteratorNode);
      // The sample is still linked here and may itself be the last node, in which case the cursor
      // has to go one further back before the node is freed.
      if (session->iteratorNode != nullptr && session->iteratorNode->userData == sample) {
        session->iteratorNode = session->iteratorNode->backward;
      }
    }
  }
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&session->sampleList, sample);
  if (node == nullptr) {
    return 0;
  }
  REDASkiplist_freeNode(&session->sampleList, node);
  // The count covers samples that are not both acknowledged and reclaimable. One that has become
  // both is taken as already discounted, so it must not be subtracted again.
  if (!(sample->isAcked && sample->isReclaimable) && sample->kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    --session->nonReclaimableCount;
  }
  if (!session->isVolatile) {
    // The entries still unacknowledged leave the session's total together with the sample.
    session->appAckUnackCount -= sample->appAckUnackCount;
  }
  // Both cached cursors refer to samples whose memory may be reused after this, so they must not
  // survive the removal.
  if (session->keepDurationCursor == sample) {
    session->keepDurationCursor = nullptr;
  }
  if (session->firstNonReclaimableCursor == sample) {
    session->firstNonReclaimableCursor = nullptr;
  }
  sample->isRemoved = 1;
  return 1;
}

// Gives back everything a sample holds and then the sample itself. Each part is tested on its own,
// so it also serves samples whose set-up stopped halfway. It does not unlink: a linked sample must
// go through removeSample first, and one with open loans is refused.
int WriterHistorySessionManager_returnSample(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample *sample) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_returnSample";
  WH_PRECONDITION(METHOD_NAME,
                  me == ((void *)0) || sample == ((void *)0) || sample->loanCount > 0 ||
                      me->property.allocator.returnBuffer == ((void *)0),
                  return 0);
  const int32_t encCount = me->encapsulationCount;
  if (sample->serializedData != nullptr) {
    if (sample->refCount != nullptr) {
      // Only the last user of shared data frees it; earlier ones just lower the counter. The
      // buffers must go before the array that holds their records.
      if (--*sample->refCount <= 0) {
        for (int32_t i = 0; i < encCount; ++i) {
          if (!encapsulationProvidedByDriver(me->encapsulationInfos[i]) &&
              sample->serializedData[i].buffer.pointer != nullptr) {
            me->property.allocator.returnBuffer(me->property.allocatorHandle, &sample->serializedData[i].buffer,
                                                sample->serializedData[i].encapsulationId);
            sample->serializedData[i].buffer.pointer = nullptr;
            sample->serializedData[i].buffer.length = 0;
          }
        }
        REDAFastBufferPool_returnBuffer(me->refCountPool, sample->refCount);
        REDAFastBufferPool_returnBuffer(me->sampleSerializedDataPool, sample->serializedData);
        returnCookie(me, sample);
      }
    } else {
      // A failed set-up can leave an array without counter, and with a cookie.
      REDAFastBufferPool_returnBuffer(me->sampleSerializedDataPool, sample->serializedData);
      returnCookie(me, sample);
    }
    sample->serializedData = nullptr;
    sample->refCount = nullptr;
    sample->cookie.pointer = nullptr;
    sample->cookie.length = 0;
  }
  if (sample->inlineQos != nullptr) {
    REDAFastBufferPool_returnBuffer(me->sampleInlineQosPool, sample->inlineQos);
    sample->inlineQos = nullptr;
  }
  if (sample->batchSampleInfo != nullptr) {
    // The record inside the sample stands for one area, whereas an array from the pool has one for
    // each encapsulation. Only the array goes back to a pool.
    const int32_t areas = sample->batchSampleInfo == &sample->inlineBatchSampleInfo ? 1 : encCount;
    for (int32_t i = 0; i < areas; ++i) {
      if (sample->batchSampleInfo[i].pointer != nullptr) {
        REDAFastBufferPool_returnBuffer(me->sampleInfoPool, sample->batchSampleInfo[i].pointer);
      }
    }
    if (sample->batchSampleInfo != &sample->inlineBatchSampleInfo) {
      REDAFastBufferPool_returnBuffer(me->sampleInfoArrayPool, sample->batchSampleInfo);
    }
    sample->batchSampleInfo = nullptr;
  }
  // A sample outside a batch points at its own inline entry, which did not come from the pool.
  if (sample->entries != nullptr && sample->entries != &sample->inlineEntry) {
    REDAFastBufferPool_returnBuffer(me->virtualSamplePtrArrayPool, sample->entries);
  }
  sample->entries = nullptr;
  if (sample->batchStatus != nullptr) {
    // The id array hangs on the status record, so it must be returned before that record.
    if (sample->batchStatus->encapsulationIds != nullptr) {
      REDAFastBufferPool_returnBuffer(me->batchEncapsulationKindPool, sample->batchStatus->encapsulationIds);
    }
    REDAFastBufferPool_returnBuffer(me->batchStatusPool, sample->batchStatus);
    sample->batchStatus = nullptr;
  }
  // Without this the session would keep pointing at a batch whose memory is back in the pool.
  if (sample->sessionId >= 0 && static_cast<uint32_t>(sample->sessionId) < me->numberOfSessions &&
      me->_sessions[sample->sessionId].batchInProgress == sample) {
    me->_sessions[sample->sessionId].batchInProgress = nullptr;
  }
  REDAFastBufferPool_returnBuffer(me->samplePool, sample);
  return 1;
}

// Ends one loan and returns the sample once nothing needs it. It may also be called without an
// open loan, to release a sample just removed. The result is 1 only if the sample went back to its
// pool, after which it must not be touched.
int WriterHistorySessionManager_releaseLoan(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample *sample) {
  if (me == nullptr || sample == nullptr) {
    return 0;
  }
  if (sample->loanCount > 0) {
    --sample->loanCount;
  }
  // A batch being filled is marked as removed and may have no loans or entries yet, so it needs
  // its own test or it would be taken away from under the writer.
  if (sample->loanCount == 0 && sample->isRemoved && sample->remainingEntryCount == 0 &&
      me->_sessions[sample->sessionId].batchInProgress != sample) {
    ZOVA_WriterHistory_Listener *listener = me->property.listener;
    // The listener is told first, while the sample's contents are still there.
    if (listener != nullptr && listener->finalize_sample != nullptr) {
      listener->finalize_sample(listener, sample);
    }
    return WriterHistorySessionManager_returnSample(me, sample);
  }
  return 0;
}

// Looks for an exact number and, if all four range pointers are given, also reports the first
// number held and the next relevant one, in session and virtual numbering. The result is 0 when
// found, 7 when not and 1 for bad arguments. The sample is handed out without a loan.
int32_t WriterHistorySessionManager_findSample(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample **sample,
                                               REDASequenceNumber *firstRelevantSn, REDASequenceNumber *nextRelevantSn,
                                               REDASequenceNumber *firstRelevantVirtualSn,
                                               REDASequenceNumber *nextRelevantVirtualSn, int32_t sessionId,
                                               const REDASequenceNumber *requestSn) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_findSample";
  WH_PRECONDITION(METHOD_NAME,
                  me == ((void *)0) || sessionId < 0 || ((uint32_t)sessionId) >= me->numberOfSessions ||
                      requestSn == ((void *)0) || sample == ((void *)0),
                  return 1);
  *sample = nullptr;
  WriterHistorySession *session = &me->_sessions[sessionId];
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&session->sampleList, &node, &found, requestSn);
  const bool relevance = firstRelevantSn != nullptr && nextRelevantSn != nullptr && firstRelevantVirtualSn != nullptr &&
                         nextRelevantVirtualSn != nullptr;
  if (!relevance) {
    if (found) {
      *sample = sampleOf(node);
      return 0;
    }
    return 7;
  }
  REDASkiplistNode *first = nullptr;
  REDASkiplist_gotoTopNode(&session->sampleList, &first);
  // An empty list is reported as a range whose end lies before its start: with 8 as the next
  // number, the first relevant is 8 and the next 7.
  if (!REDASkiplist_gotoNextNode(&session->sampleList, &first)) {
    *firstRelevantSn = session->nextSnPtr == &session->nextSn ? session->nextSn : *me->nextVirtualSnPtr;
    *firstRelevantVirtualSn = *me->nextVirtualSnPtr;
    *nextRelevantSn = *firstRelevantSn;
    REDASequenceNumber_minusminus(nextRelevantSn);
    *nextRelevantVirtualSn = *firstRelevantVirtualSn;
    REDASequenceNumber_minusminus(nextRelevantVirtualSn);
    return 7;
  }
  *firstRelevantSn = sampleOf(first)->sn;
  *firstRelevantVirtualSn = sampleOf(first)->virtualSn;
  if (found) {
    ZOVA_WriterHistory_Sample *s = sampleOf(node);
    *sample = s;
    REDASkiplistNode *next = node;
    if (REDASkiplist_gotoNextNode(&session->sampleList, &next)) {
      *nextRelevantSn = sampleOf(next)->sn;
      *nextRelevantVirtualSn = sampleOf(next)->virtualSn;
    } else {
      *nextRelevantSn = s->sn;
      // The last sample has no successor to report. For a batch the range ends at the last sample
      // in it: a batch of 5 that starts at virtual number 20 gives 24.
      const int64_t offset =
          s->kind == ZOVA_WRITERHISTORY_BATCH_SAMPLE && s->batchSampleCount > 0 ? s->batchSampleCount - 1 : 0;
      *nextRelevantVirtualSn = REDASequenceNumber_fromInt64(REDASequenceNumber_toInt64(s->virtualSn) + offset);
    }
    return 0;
  }
  // A miss can still leave the search on a node, and that node's numbers are then the next
  // relevant ones.
  if (node != nullptr) {
    *nextRelevantSn = sampleOf(node)->sn;
    *nextRelevantVirtualSn = sampleOf(node)->virtualSn;
    return 7;
  }
  *nextRelevantSn = *session->nextSnPtr;
  // Nothing follows the requested number, so the range ends at the last number given out, one
  // below the next.
  REDASequenceNumber_minusminus(nextRelevantSn);
  *nextRelevantVirtualSn = *me->nextVirtualSnPtr;
  REDASequenceNumber_minusminus(nextRelevantVirtualSn);
  return 7;
}

// Finds only an exact number; a miss leaves the sample null and exact at 0. No loan is taken, so
// the result is valid only until the sample is removed and returned.
void WriterHistorySessionManager_findSampleBySn(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample **sample,
                                                const REDASequenceNumber *sessionSn, int32_t sessionId, int *exact) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_findSampleBySn";
  WH_PRECONDITION(METHOD_NAME, me == ((void *)0) || sample == ((void *)0) || sessionSn == ((void *)0), return );
  *sample = nullptr;
  if (exact != nullptr) {
    *exact = 0;
  }
  // Only the lower 24 bits of the id select the session: 0x01000002 means session 2. An id out of
  // range is answered like a miss, not as a failed precondition.
  const uint32_t id = static_cast<uint32_t>(sessionId) & 0xFFFFFFu;
  if (id >= me->numberOfSessions) {
    return;
  }
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&me->_sessions[id].sampleList, &node, &found, sessionSn);
  if (found) {
    *sample = sampleOf(node);
    if (exact != nullptr) {
      *exact = 1;
    }
  }
}

// Reports the lowest number held, or the next one to be given out if the session is empty. Either
// output may be null, but not both.
int WriterHistorySessionManager_getFirstAvailableSn(WriterHistorySessionManager *me, REDASequenceNumber *sn,
                                                    REDASequenceNumber *virtualSn, int32_t sessionId) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_getFirstAvailableSn";
  WH_PRECONDITION(METHOD_NAME,
                  me == ((void *)0) || sessionId < 0 || ((uint32_t)sessionId) >= me->numberOfSessions ||
                      (sn == ((void *)0) && virtualSn == ((void *)0)),
                  return 0);
  WriterHistorySession *session = &me->_sessions[sessionId];
  REDASkiplistNode *first = nullptr;
  REDASkiplist_gotoTopNode(&session->sampleList, &first);
  if (REDASkiplist_gotoNextNode(&session->sampleList, &first)) {
    if (sn != nullptr) *sn = sampleOf(first)->sn;
    if (virtualSn != nullptr) *virtualSn = sampleOf(first)->virtualSn;
  } else {
    if (sn != nullptr) *sn = *session->nextSnPtr;
    if (virtualSn != nullptr) *virtualSn = *me->nextVirtualSnPtr;
  }
  return 1;
}

// Reports the first sample that is not yet both acknowledged and reclaimable, and optionally when
// its keep duration ends. The walk resumes at the sample found last time instead of the list's
// start, which holds only as long as no earlier sample turns non-reclaimable again.
int WriterHistorySessionManager_getFirstNonReclaimableSn(WriterHistorySessionManager *me, REDASequenceNumber *sn,
                                                         QEXNtpTime *keepDurationEnd, int32_t sessionId) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_getFirstNonReclaimableSn";
  WH_PRECONDITION(
      METHOD_NAME,
      me == ((void *)0) || sessionId < 0 || ((uint32_t)sessionId) >= me->numberOfSessions || sn == ((void *)0),
      return 0);
  WriterHistorySession *session = &me->_sessions[sessionId];
  REDASkiplistNode *node = nullptr;
  int found = 0;
  if (session->firstNonReclaimableCursor != nullptr) {
    // The cached sample itself is the search key, so it is read here; removeSample clears the
    // cursor to keep this from touching returned memory.
    REDASkiplist_findNode(&session->sampleList, &node, &found, session->firstNonReclaimableCursor);
  }
  if (!found) {
    REDASkiplist_gotoTopNode(&session->sampleList, &node);
    if (!REDASkiplist_gotoNextNode(&session->sampleList, &node)) {
      node = nullptr;
    }
  }
  for (; node != nullptr;) {
    ZOVA_WriterHistory_Sample *s = sampleOf(node);
    if (!(s->isAcked && s->isReclaimable)) {
      *sn = s->sn;
      if (keepDurationEnd != nullptr) {
        // The earlier of two ends counts. A sample received at 100 s with a session keep duration
        // of 5 s gives 105 s, but if its own stored end is 103 s, the result is 103 s.
        QEXNtpTime end = WriterHistory_addTime(s->receptionTime, session->keepDuration);
        if (QEXNtpTime_compare(s->keepDurationEnd, end) < 0) {
          end = s->keepDurationEnd;
        }
        *keepDurationEnd = end;
      }
      session->firstNonReclaimableCursor = s;
      return 1;
    }
    if (!REDASkiplist_gotoNextNode(&session->sampleList, &node)) {
      node = nullptr;
    }
  }
  *sn = *session->nextSnPtr;
  // Nothing is held back, so there is no end to wait for, and the number reported is the next one
  // to be given out.
  if (keepDurationEnd != nullptr) {
    *keepDurationEnd = WRITERHISTORY_TIME_INFINITE;
  }
  return 1;
}

// Places the session's single cursor, before the first sample or at a given number. A running
// iteration is replaced only if endPreviousIteration is set, otherwise the call is refused with 1.
// After a result of 7 no iteration is open, and nextSample must not be called.
int32_t WriterHistorySessionManager_beginSampleIteration(WriterHistorySessionManager *me, int32_t sessionId,
                                                         const REDASequenceNumber *firstSn, int endPreviousIteration) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_beginSampleIteration";
  WH_PRECONDITION(METHOD_NAME, me == ((void *)0) || !validSession(me, sessionId), return 1);
  WriterHistorySession *session = &me->_sessions[sessionId];
  WH_PRECONDITION(
      METHOD_NAME,
      endPreviousIteration == (0) && (session->iteratorNode != ((void *)0) || session->initialNode != ((void *)0)),
      return 1);
  releaseIterationLoan(me, session);
  session->iteratorNode = nullptr;
  session->initialNode = nullptr;
  if (firstSn != nullptr) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_findNode(&session->sampleList, &node, nullptr, firstSn);
    if (node == nullptr) {
      return 7;
    }
    // A start node is kept apart from the cursor, because the first step has to deliver this very
    // node and not the one after it.
    session->initialNode = node;
  } else {
    // Stands on the list head, so the first step leads to the first sample, even if that is added
    // only later.
    REDASkiplist_gotoTopNode(&session->sampleList, &session->iteratorNode);
  }
  return 0;
}

// Delivers the next sample with a loan and ends the loan of the one before, so a sample stays
// valid until the following call. At the end it returns 0 with a null sample; the iteration stays
// open, and a sample added later is delivered by a further call.
int32_t WriterHistorySessionManager_nextSample(WriterHistorySessionManager *me, ZOVA_WriterHistory_Sample **sample,
                                               int32_t sessionId) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_nextSample";
  WH_PRECONDITION(METHOD_NAME, me == ((void *)0) || sample == ((void *)0) || !validSession(me, sessionId), return 1);
  WriterHistorySession *session = &me->_sessions[sessionId];
  WH_PRECONDITION(METHOD_NAME, session->iteratorNode == ((void *)0) && session->initialNode == ((void *)0), return 1);
  *sample = nullptr;
  // Ending the loan may return the sample's memory, but not the cursor's node: if the sample was
  // removed, removeSample has already moved the cursor back.
  releaseIterationLoan(me, session);
  if (session->initialNode != nullptr) {
    session->iteratorNode = session->initialNode;
    session->initialNode = nullptr;
  } else if (!REDASkiplist_gotoNextNode(&session->sampleList, &session->iteratorNode)) {
    return 0;  // at the end: the cursor stays on the last node
  }
  ZOVA_WriterHistory_Sample *s = sampleOf(session->iteratorNode);
  ++s->loanCount;
  session->iteratorSample = s;
  *sample = s;
  return 0;
}

// Ends the open loan and clears both cursors, which permits a new iteration to begin without
// replacing one. Calling it without an iteration does no harm.
int32_t WriterHistorySessionManager_endSampleIteration(WriterHistorySessionManager *me, int32_t sessionId) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_endSampleIteration";
  WH_PRECONDITION(METHOD_NAME, me == ((void *)0) || !validSession(me, sessionId), return 1);
  WriterHistorySession *session = &me->_sessions[sessionId];
  releaseIterationLoan(me, session);
  session->iteratorNode = nullptr;
  session->initialNode = nullptr;
  return 0;
}

// Looks back from the iteration without moving it and without a loan. With no iteration open, the
// answer is the last sample of the session.
ZOVA_WriterHistory_Sample *WriterHistorySessionManager_getPreviousSample(WriterHistorySession *session) {
  if (session == nullptr) {
    return nullptr;
  }
  REDASkiplistNode *node = nullptr;
  // The start node has not been delivered yet, so the sample before it is the previous one.
  if (session->initialNode != nullptr) {
    node = session->initialNode;
    if (!REDASkiplist_gotoPreviousNode(&session->sampleList, &node)) {
      return nullptr;
    }
    return sampleOf(node);
  }
  if (session->iteratorNode != nullptr) {
    node = session->iteratorNode;
    // Steps back only if the cursor still stands on the sample on loan. If that sample was
    // removed, the cursor already moved to its predecessor; at the end of the list no sample is on
    // loan and the cursor's own sample is the answer.
    if (session->iteratorSample != nullptr && node->userData == session->iteratorSample) {
      if (!REDASkiplist_gotoPreviousNode(&session->sampleList, &node)) {
        return nullptr;
      }
    }
    return sampleOf(node);  // the head has no sample
  }
  if (!REDASkiplist_gotoLastNode(&session->sampleList, &node)) {
    return nullptr;
  }
  return sampleOf(node);
}

int WriterHistorySessionManager_makeSessionVolatile(WriterHistorySessionManager *me, int32_t sessionId) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_makeSessionVolatile";
  WH_PRECONDITION(METHOD_NAME, me == ((void *)0) || !validSession(me, sessionId), return 0);
  // Volatile sessions keep no count of application acknowledgements. Switching with samples
  // present would leave their counts in the session's total, since removeSample no longer
  // subtracts them.
  WH_PRECONDITION(METHOD_NAME, REDASkiplist_getNodeCount(&me->_sessions[sessionId].sampleList) != 0, return 0);
  me->_sessions[sessionId].isVolatile = 1;
  return 1;
}

int32_t WriterHistorySessionManager_setSampleKeepDurationMode(WriterHistorySessionManager *me, int32_t sessionId,
                                                              int32_t ackRequired, int32_t mode) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_setSampleKeepDurationMode";
  WH_PRECONDITION(METHOD_NAME, me == ((void *)0) || !validSession(me, sessionId), return 1);
  WriterHistorySession *session = &me->_sessions[sessionId];
  session->keepDurationMode = mode;
  // Without the mode, acknowledgement is forced on. A new sample would otherwise start both
  // acknowledged and reclaimable, be counted as non-reclaimable by addSessionSample and not be
  // subtracted by removeSample.
  session->ackRequired = mode ? ackRequired : 1;
  return 0;
}

int32_t WriterHistorySessionManager_setDynamicSampleKeepDuration(WriterHistorySessionManager *me, int32_t sessionId,
                                                                 const QEXNtpTime *keepDuration_in) {
  const char *const METHOD_NAME = "WriterHistorySessionManager_setDynamicSampleKeepDuration";
  WH_PRECONDITION(METHOD_NAME,
                  me == ((void *)0) || sessionId < 0 || keepDuration_in == ((void *)0) ||
                      ((uint32_t)sessionId) >= me->numberOfSessions,
                  return 1);
  me->_sessions[sessionId].keepDuration = *keepDuration_in;
  // The step is shared by all sessions, so the latest call sets it for every one of them, while
  // the keep duration itself changes only for this session.
  me->keepDurationDelta = computeKeepDurationDelta(me->property, *keepDuration_in, 0x68DB8u);
  return 0;
}

// Sample and session counters move by the same amount, so that removeSample can subtract what the
// sample has left. If 3 are added and 1 is acknowledged, removal takes the remaining 2 from the
// session.
void WriterHistorySessionManager_increaseAppAckUnackCount(WriterHistorySessionManager *me,
                                                          ZOVA_WriterHistory_Sample *sample, int32_t count) {
  if (me == nullptr || sample == nullptr || me->_sessions[sample->sessionId].isVolatile) {
    return;
  }
  sample->appAckUnackCount += count;
  me->_sessions[sample->sessionId].appAckUnackCount += count;
}

void WriterHistorySessionManager_decreaseAppAckUnackCount(WriterHistorySessionManager *me,
                                                          ZOVA_WriterHistory_Sample *sample) {
  if (me == nullptr || sample == nullptr || me->_sessions[sample->sessionId].isVolatile) {
    return;
  }
  // Lowers both counters by one and does not stop at zero, so a call must match an earlier
  // increase.
  --sample->appAckUnackCount;
  --me->_sessions[sample->sessionId].appAckUnackCount;
}
