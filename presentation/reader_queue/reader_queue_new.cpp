// The unkeyed reader queue's creation from the reader's resource limits, its deletion, the
// built-in default property and the finalization of its durable reader state.
#include <climits>
#include <cstddef>
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/pres_log.h"
#include "presentation/reader_queue/reader_queue.h"

using namespace pres_collator;

namespace {

using Queue = PRESPsReaderQueue;
using Growth = REDAFastBufferPoolGrowthProperty;

// Builds a reader queue in stages and takes it apart again. PRESPsReaderQueue_new checks its
// arguments, zeroes the record, sets up the lists, statistics and property copy, and leaves pools,
// index manager, streams and virtual writers to build. When a later stage fails, the half-built
// queue goes to deleteQueue, the same routine that public deletion uses, which relies on the
// zeroed fields and a few flags to tell what exists. Deletion runs in order: entries go back while
// their pools still exist, and the virtual reader's copies before that reader goes.
#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (COND), (TEXT), ACTION)
#define PRES_QUEUE_ERROR(METHOD, ...) PRES_logError(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), __VA_ARGS__)

constexpr const char *kNewMethod = "PRESPsReaderQueue_new";

void setDefault(PRESPsReaderQueueProperty *p) { setStoreDefaults(p); }

// These two adapt the queue's own hooks to the callback form of the info pool; param is the queue.
int initializeInfo(void *buffer, void *param) { return PRESPsReaderQueue_initializeSampleInfo(buffer, param); }
void finalizeInfo(void *buffer, void *param) { PRESPsReaderQueue_finalizeSampleInfo(buffer, param); }

// Declared ahead because PRESPsReaderQueue_new needs it on its failure paths.
void deleteQueue(Queue *me);

// Gives false so that each step of build can log and leave in one statement. It frees nothing:
// cleanup is left to the caller of build.
bool fail(const char *what) {
  PRES_QUEUE_ERROR(kNewMethod, &QEX_LOG_CREATION_FAILURE_s, what);
  return false;
}

// The pseudo-entry that stands for the single instance in the subscriber's group sample list.
void initializePseudoSample(Queue *me, void *reader) {
  // The pseudo-sample and its node live inside the queue record, and the state pointers below
  // point back into that same record. The queue must therefore stay at its address for its whole
  // life, and later changes to its view or instance state show through without copying.
  PRESPsReaderQueueGroupSample &s = me->_pseudoSample;
  REDAInlineListNode_init(&s.groupNode);
  REDAInlineListNode_init(&s.notReadNode.node);
  s.notReadNode.sample = &s;
  s.reader = reader;
  s.sampleState = &me->_pseudoSampleSampleState;
  s.viewState = &me->_viewState;
  s.instanceState = &me->_instanceState;
  REDAInlineListNode_init(&me->_pseudoSampleNode.node);
  me->_pseudoSampleNode.owner = me;
}

// Creation after the record, its statistics and its property: false after logging the failed
// step. Sizes that multiply or add limits are computed in 64 bits: a maximum that does not fit is
// unlimited, an initial count that does not fit fails creation.
bool build(Queue *me, const PRESPsReaderQueueProperty *given, const PRESSampleInfoHooks *infoHooks,
           PRESOdbcDatabaseConnection *odbcConnection, PRESReaderQueueVirtualWriterList *groupVirtualWriterList,
           const PRESReaderQueueSecurity *security) {
  // This is the queue's own copy of the property, and the steps below change it: zero increments
  // are raised and two maxima replaced. Later code reading these fields sees the changed values.
  PRESPsReaderQueueProperty &p = me->_property;
  // The entry lists of the remote writer queues.
  int32_t descriptionNodes = 0;
  // The two initial counts are added in 64 bits: 32 samples and 2 writers give 34 nodes, while a
  // sum beyond the 32-bit range fails creation instead of wrapping to a negative count.
  if (!initialOf(static_cast<int64_t>(p.sampleCount.initial) + p.remoteWriterCount.initial, &descriptionNodes) ||
      !REDASkiplist_newDefaultAllocator(&me->_remoteWriterQueueListDescription, 31, descriptionNodes)) {
    return fail("skiplistDescription");
  }
  // Set only after success, because deleteQueue uses it to decide whether there is an allocator to
  // delete.
  me->_descriptionCreated = 1;
  // Entries and samples.
  if (p.sampleCount.increment == 0) {
    p.sampleCount.increment = 1;
  }
  // The limit moves to _maxSamples and the property's maximum becomes -1, so the pools themselves
  // don't enforce it. Given initial 32, maximum 256 and increment 0, _maxSamples is 256 and the
  // growth is {32, -1, 1}. Code that takes samples has to compare its own count with _maxSamples.
  me->_maxSamples = p.sampleCount.maximal;
  p.sampleCount.maximal = -1;
  const Growth sampleGrowth = {p.sampleCount.initial, -1, p.sampleCount.increment};
  if ((me->_entryPool = newPool(sizeof(PRESPsReaderQueueEntry), alignof(PRESPsReaderQueueEntry), sampleGrowth)) ==
      nullptr) {
    return fail("entryPool");
  }
  // Without deserializeSampleSignature this pool stays null, so users of it must look at that
  // property first.
  if (p.deserializeSampleSignature &&
      (me->_sampleSignaturePool = newPool(sizeof(PRESSampleSignature), 8, sampleGrowth)) == nullptr) {
    return fail("sampleSignaturePool");
  }
  // Needs _reader, which PRESPsReaderQueue_new sets before it calls build.
  initializePseudoSample(me, me->_reader);
  if ((me->_samplePool = newPool(sizeof(PRESPsReaderQueueSample), alignof(PRESPsReaderQueueSample), sampleGrowth)) ==
      nullptr) {
    return fail("samplePool");
  }
  const PRESReaderQueueIndexManagerProperty indexProperty = {sampleGrowth, -1, 10, 32};
  me->_indexManager = PRESReaderQueueIndexManager_new(&indexProperty);
  me->_indexConditionCount = 0;
  me->_indexCount = 0;
  if (me->_indexManager == nullptr) {
    return fail("index manager");
  }
  // Remote writers.
  if (p.remoteWriterCount.increment == 0) {
    p.remoteWriterCount.increment = 1;
  }
  // Same move as for the samples: the limit is kept in _maxRemoteWriters and the pool can grow
  // without bound.
  me->_maxRemoteWriters = p.remoteWriterCount.maximal;
  p.remoteWriterCount.maximal = -1;
  const Growth writerGrowth = {p.remoteWriterCount.initial, -1, p.remoteWriterCount.increment};
  if ((me->_remoteWriterPool = newPool(sizeof(PRESPsReaderQueueRemoteWriterQueue),
                                       alignof(PRESPsReaderQueueRemoteWriterQueue), writerGrowth)) == nullptr) {
    return fail("remoteWriterPool");
  }
  // Infos.
  me->_infoHooks = infoHooks;
  {
    // The hooks were stored in the queue just before, since the pool may initialize its first
    // records while it is being made, and it hands them this queue as parameter.
    const Growth &g = p.infoCount;
    // At least one info is required, and a bounded maximum may not lie below the initial count:
    // initial 4 with maximum 2 fails, initial 4 with a negative maximum passes.
    if (g.initial < 1 || (g.maximal >= 0 && g.maximal < g.initial)) {
      return fail("infoPool");
    }
    const REDAFastBufferPoolProperty property = {g, 0, 0, 0};
    // The hooks see every record the pool makes and finalizes, and only when they are set.
    me->_infoPool = REDAFastBufferPool_newWithNotification(
        static_cast<int32_t>(sizeof(PRESSampleInfo)), static_cast<int32_t>(alignof(PRESSampleInfo)),
        infoHooks != nullptr ? initializeInfo : nullptr, me, infoHooks != nullptr ? finalizeInfo : nullptr, me,
        &property);
    if (me->_infoPool == nullptr) {
      return fail("infoPool");
    }
  }
  // The pointer arrays of the loans: one slot more than a read may return.
  Growth arrayGrowth = {0, maximumProduct(3, p.outstandingReadCount.maximal), p.outstandingReadCount.increment};
  // Twice the initial reads are preallocated, and three arrays per outstanding read are allowed at
  // most. With 2 initial reads, a maximum of 8 and maxSamplesPerRead at 1024, that is 4 arrays at
  // first and up to 24, each with room for 1025 pointers. The sign of maxSamplesPerRead is tested
  // first, because a negative value cast to size_t would become huge.
  if (p.maxSamplesPerRead < 0 || !initialOf(2 * static_cast<int64_t>(p.outstandingReadCount.initial), &arrayGrowth.initial) ||
      (me->_ptrArrayPool = newPool(sizeof(void *) * (static_cast<size_t>(p.maxSamplesPerRead) + 1), alignof(void *),
                                   arrayGrowth)) == nullptr) {
    return fail("ptrArrayPool");
  }
  // Query filters.
  const int32_t n = p.maxQueryConditionFilters;
  // With no filters allowed the array stays null, and the filter operations then refuse every
  // index.
  if (n >= 1) {
    if (n > PRES_CST_READER_COLLATOR_QUERY_FILTER_MAX ||
        QEXOsapiHeap_allocateArray(&me->_queryConditionFilterInfo, static_cast<size_t>(n),
                                   "struct PRESPsReaderQueueQueryConditionContentFilterEntry") == nullptr) {
      return fail("_queryConditionFilterInfo");
    }
    // Comes before the list initialization, which it would otherwise wipe. It leaves every slot
    // with zero counts and no evaluator until a filter is installed.
    std::memset(static_cast<void *>(me->_queryConditionFilterInfo), 0,
                sizeof(PRESPsReaderQueueQueryConditionContentFilterEntry) * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      REDAInlineList_init(&me->_queryConditionFilterInfo[i].memberList);
    }
    // A sample uses one node for every filter it passes, so a sample passing 3 filters holds 3
    // nodes at once; this is why the maximum is multiplied by the number of filters.
    const Growth g = {p.sampleCount.initial, maximumProduct(p.sampleCount.maximal, n), p.sampleCount.increment};
    if ((me->_sampleFilterMemberNodePool = newPool(sizeof(PRESPsReaderQueueSampleFilterMemberNode),
                                                   alignof(PRESPsReaderQueueSampleFilterMemberNode), g)) == nullptr) {
      return fail("sampleFilterMemberNodePool");
    }
  }
  if ((me->_stream = QEXCdrStream_new()) == nullptr) {
    return fail("stream");
  }
  if ((me->_batchSampleInfoStream = QEXCdrStream_new()) == nullptr) {
    return fail("batchSampleInfoStream");
  }
  // One sample made by the type plugin and kept for the life of the queue; it is handed back to
  // the plugin in deleteQueue.
  me->_deserializationSample = me->_typePlugin->createSampleFnc(me->_typePluginEndpointData);
  // The lowest possible strength, so no writer's strength can be below it.
  me->_ownerStrength = INT_MIN;
  // An infinite period means that no deadline is watched.
  me->_deadlineEnabled = isInfinite(p.deadlineQos.period) ? 0 : 1;
  // Reception numbers start at zero plus one, so zero is never given to a sample by this starting
  // value.
  me->_nextReceptionSn = snPlusOne(kSnZero);
  me->_pseudoSamplePurgeTime = kInfinite;
  me->_lastSourceTimestamp = kZeroTime;
  // Virtual writers, and the durable destination-order state of the single instance.
  if (!newVirtualWriters(me, *given, odbcConnection, groupVirtualWriterList, kNewMethod)) {
    return false;
  }
  // Only ordering by source timestamp needs the last timestamp to survive a restart, and only a
  // virtual reader that uses ODBC can keep it.
  if (me->_virtualReader != nullptr && p.destinationOrderQos.kind == PRES_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS &&
      PRESReaderQueueVirtualReader_usesOdbc(me->_virtualReader)) {
    PRESReaderQueueInstanceEntryState state{};
    // An unkeyed queue has one instance and no key, so its state is stored under the nil key hash.
    state.keyHash = nilKeyHash();
    int found = 0;
    // Neither a failed restore nor a failed persist stops creation: the error is logged and the
    // queue goes on with the zero timestamp set above.
    if (!PRESReaderQueueVirtualReader_restoreInstanceEntry(me->_virtualReader, &state, &found)) {
      PRES_QUEUE_ERROR(kNewMethod, &QEX_LOG_ANY_FAILURE_s, "restore instance state");
    } else if (found) {
      me->_lastSourceTimestamp = state.lastSourceTimestamp;
    } else {
      // Nothing stored yet: the starting timestamp is written, so that the instance has a record
      // from now on.
      state.lastSourceTimestamp = me->_lastSourceTimestamp;
      if (!PRESReaderQueueVirtualReader_persistInstanceEntry(me->_virtualReader, &state, 0)) {
        PRES_QUEUE_ERROR(kNewMethod, &QEX_LOG_ANY_FAILURE_s, "persist instance state");
      }
    }
  }
  me->_use42eAlignment = p.use42eAlignment;
  me->_serializedSampleMaxSize =
      me->_typePlugin->getSerializedSampleMaxSizeFnc(me->_typePluginEndpointData, 1, ENCAPSULATION_ID_CDR_LE, 0);
  if (security != nullptr) {
    me->_security = *security;
  }
  if (!newSerializedSampleBuffer(me, kNewMethod)) {
    return false;
  }
  // Points back to the queue that holds it, another reason why the record can't be moved.
  me->_topicQueryQueueInfo.queue = me;
  PRESOctetGuid_toRtpsGuid(&p.topicQueryGuid, &me->_topicQueryQueueInfo.topicQueryGuid);
  me->_topicQueryQueueInfo.deleted = 0;
  me->_computeSampleHash = p.computeSampleHash;
  return true;
}

// Gives back the entries still waiting in a remote writer queue and its heap role name (a queue
// deleted with writers still matched).
void releaseRemoteWriterQueue(Queue *me, PRESPsReaderQueueRemoteWriterQueue *queue) {
  // A writer queue whose entry list was never initialized has nothing to walk or finalize.
  if (REDASkiplist_isInitialized(&queue->entryList)) {
    REDASkiplistNode *node = nullptr;
    // Starts on the list's top node, which holds no entry; the first step of the loop moves to the
    // first real one. Each entry goes back to the queue while the list is still whole, and
    // finalizing then drops only the nodes.
    REDASkiplist_gotoTopNode(&queue->entryList, &node);
    while (REDASkiplist_gotoNextNode(&queue->entryList, &node)) {
      PRESPsReaderQueue_returnQueueEntry(me, static_cast<PRESPsReaderQueueEntry *>(node->userData));
    }
    REDASkiplist_finalize(&queue->entryList);
  }
  PRESCollator_freeRoleName(&queue->roleName, queue->roleNameBuffer);
}

// Gives back this queue's physical samples of every virtual sample of its virtual reader.
void releaseVirtualSamples(Queue *me) {
  // A virtual reader can hold copies that belong to other owners. Owner kind and queue pointer are
  // both matched, so only entries of this queue go back to its pools.
  returnVirtualSampleCopies(
      me->_virtualReader, PRES_READER_QUEUE_OWNER_KIND_QUEUE,
      [me](void *copy) { return static_cast<PRESPsReaderQueueEntry *>(copy)->queue == me; },
      [me](void *copy) { PRESPsReaderQueue_returnQueueEntry(me, static_cast<PRESPsReaderQueueEntry *>(copy)); });
}

}  // namespace

void PRESPsReaderQueueProperty_getDefault(PRESPsReaderQueueProperty *property) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueueProperty_getDefault", property == nullptr, "property == ((void *)0)",
                          return);
  setDefault(property);
}

PRESPsReaderQueue *PRESPsReaderQueue_new(const PRESPsReaderQueueProperty *property,
                                         const PRESReaderQueueListener *listener,
                                         const PRESReaderQueueListenerStorage *listenerParam,
                                         PRESTypePlugin *typePlugin, PRESTypePluginEndpointData typePluginEndpointData,
                                         QEXClock *clock, PRESContentFilterPolicy *contentFilter,
                                         const PRESSampleInfoHooks *infoHooks,
                                         PRESOdbcDatabaseConnection *odbcConnection,
                                         PRESReaderQueueVirtualWriterList *groupVirtualWriterList,
                                         const PRESReaderQueueSecurity *security, void *reader) {
  // The two plugin functions tested here are called in build without another check. The destroy
  // function is not demanded, and deleteQueue tests for it. A property is optional, but if given,
  // its minimum separation may not exceed the maximum duration, and its deadline must be within
  // it.
  const bool bad = typePlugin == nullptr || clock == nullptr || typePlugin->createSampleFnc == nullptr ||
                   typePlugin->getSerializedSampleMaxSizeFnc == nullptr ||
                   (property != nullptr &&
                    (compareTime(property->timeBasedFilterQos.minimumSeparation, PRES_CST_READER_COLLATOR_MAX_DURATION) >
                         0 ||
                     !isWithinMaxDuration(property->deadlineQos.period)));
  PRES_QUEUE_PRECONDITION(
      kNewMethod, bad,
      "typePlugin == ((void *)0) || clock == ((void *)0) || (property != ((void *)0) && "
      "(QEXNtpTime_compare(property->timeBasedFilterQos.minimumSeparation, maxMinimumSeparation) > 0 || "
      "(property->deadlineQos.deadlinePeriod.sec != 0x7FFFFFFF && QEXNtpTime_compare(property->deadlineQos."
      "deadlinePeriod, maxDeadlinePeriod) > 0)))",
      return nullptr);
  Queue *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct PRESPsReaderQueue") == nullptr) {
    PRES_QUEUE_ERROR(kNewMethod, &PRESLog_COLLATOR_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(Queue)));
    return nullptr;
  }
  // Everything that follows depends on this: deleteQueue reads null pointers and zero flags as
  // things not made yet.
  std::memset(static_cast<void *>(me), 0, sizeof(*me));
  PRESPsReaderQueueProperty defaults;
  setDefault(&defaults);
  // The defaults live on this stack frame. That is enough, because the queue keeps its own copy
  // and build uses the pointer only during this call.
  const PRESPsReaderQueueProperty *given = property != nullptr ? property : &defaults;
  me->_filterOnSerializedOnly = given->filterOnSerializedOnly;
  // Initialized before the first step that can fail, as deleteQueue walks the remote writer list
  // even for a queue that got no further.
  REDAInlineList_init(&me->_remoteWriterQueueList);
  REDAInlineList_init(&me->_ackedRemoteWriterList);
  if (QEXOsapiHeap_allocateStructure(&me->_statistics, "struct PRESPsDataReaderCacheStatus") == nullptr) {
    PRES_QUEUE_ERROR(kNewMethod, &PRESLog_COLLATOR_NO_SPACE_STRUCTURE_d,
                     static_cast<int>(sizeof(PRESPsDataReaderCacheStatus)));
    deleteQueue(me);
    return nullptr;
  }
  std::memset(me->_statistics, 0, sizeof(*me->_statistics));
  me->_reader = reader;
  REDAInlineList_init(&me->_committalInfoList);
  PRESReaderQueueComittalInfo_initialize(&me->_committalInfo, PRES_READER_QUEUE_COMITTAL_INFO_KIND_QUEUE, me, reader);
  if (!PRESPsReaderQueueProperty_copy(&me->_property, given)) {
    PRES_QUEUE_ERROR(kNewMethod, &QEX_LOG_INIT_FAILURE_s, "property");
    deleteQueue(me);
    return nullptr;
  }
  // A zero topic query GUID gives kind 1, any other kind 2. The kind enters every read and query
  // condition state word.
  me->_queueKind = PRESOctetGuid_isZero(&me->_property.topicQueryGuid) ? 1 : 2;
  if (listener != nullptr) {
    // The listener and its storage are copied by value, so the caller's structures needn't outlive
    // this call. Without listenerParam the stored copy stays zero.
    me->_listenerSet = 1;
    me->_listener = *listener;
    if (listenerParam != nullptr) {
      me->_listenerParam = *listenerParam;
    }
  }
  // One finite autopurge delay is enough to turn expiration checks on; with both infinite nothing
  // can expire this way.
  me->_checkExpiration = !isInfinite(me->_property.readerDataLifecycleQos.autopurgeNowriterSamplesDelay) ||
                                 !isInfinite(me->_property.readerDataLifecycleQos.autopurgeDisposedSamplesDelay)
                             ? 1
                             : 0;
  me->_clock = clock;
  me->_typePlugin = typePlugin;
  me->_typePluginEndpointData = typePluginEndpointData;
  me->_contentFilter = contentFilter;
  if (!build(me, given, infoHooks, odbcConnection, groupVirtualWriterList, security)) {
    deleteQueue(me);
    return nullptr;
  }
  return me;
}

namespace {

// A queue's deletion, with the virtual writer list it made unless a group-ordered subscriber took
// that list over.
void deleteQueue(Queue *me) {
  // Runs while the virtual reader still exists; if creation failed before there was one, it does
  // nothing.
  PRESPsReaderQueue_finalizeOdbc(me);
  if (me->_serializedSampleBuffer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(me->_serializedSampleBuffer);
    me->_serializedSampleBuffer = nullptr;
  }
  // The pseudo-sample is part of this record, but the group list it may be linked in can outlive
  // the queue. Left linked, it would leave that list pointing into freed memory.
  if (me->_virtualWriterList != nullptr &&
      REDAInlineList_isNodeInList(&me->_virtualWriterList->groupSampleList.sampleList, &me->_pseudoSample.groupNode)) {
    PRESPsReaderQueueGroupSampleList_removeSample(&me->_virtualWriterList->groupSampleList, &me->_pseudoSample);
  }
  while (me->_polledEntryFirst != nullptr) {
    PRESPsReaderQueueEntry *entry = me->_polledEntryFirst;
    // The next pointer is read before the entry is returned, since the entry may be reused or
    // changed from then on.
    me->_polledEntryFirst = entry->polledNext;
    PRESPsReaderQueue_returnQueueEntry(me, entry);
  }
  me->_polledEntryLast = nullptr;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_remoteWriterQueueList); n != nullptr;) {
    // The list node lies inside the writer queue, so its offset is subtracted to get the start of
    // the structure. The structures themselves aren't freed one by one; they go with
    // _remoteWriterPool.
    auto *queue = reinterpret_cast<PRESPsReaderQueueRemoteWriterQueue *>(
        reinterpret_cast<char *>(n) - offsetof(PRESPsReaderQueueRemoteWriterQueue, queueListNode));
    n = n->next;
    releaseRemoteWriterQueue(me, queue);
  }
  if (me->_virtualWriterList != nullptr) {
    if (me->_virtualReader != nullptr) {
      // Must come before the virtual reader is deleted, because the copies are found through it,
      // and before the pools go, because the entries return to them.
      releaseVirtualSamples(me);
      PRESReaderQueueVirtualWriterList_deleteVirtualReader(me->_virtualWriterList, me->_virtualReader);
      me->_virtualReader = nullptr;
    }
    // When the flag has been cleared by PRESPsReaderQueue_giveUpVirtualWriterList, the list
    // belongs to someone else and is only forgotten here.
    if (me->_ownsVirtualWriterList) {
      PRESReaderQueueVirtualWriterList_delete(me->_virtualWriterList);
    }
    me->_virtualWriterList = nullptr;
  }
  PRESReaderQueueIndexManager_delete(me->_indexManager);
  QEXCdrStream_delete(me->_stream);
  QEXCdrStream_delete(me->_batchSampleInfoStream);
  QEXOsapiHeap_freeArray(me->_queryConditionFilterInfo);
  // Every entry has been handed back by this point, so no later step needs these pools.
  REDAFastBufferPool *pools[] = {me->_sampleFilterMemberNodePool, me->_ptrArrayPool, me->_infoPool,
                                 me->_remoteWriterPool, me->_entryPool, me->_sampleSignaturePool};
  for (REDAFastBufferPool *pool : pools) {
    REDAFastBufferPool_delete(pool);
  }
  if (me->_deserializationSample != nullptr && me->_typePlugin != nullptr &&
      me->_typePlugin->destroySampleFnc != nullptr) {
    me->_typePlugin->destroySampleFnc(me->_typePluginEndpointData, me->_deserializationSample);
  }
  REDAFastBufferPool_delete(me->_samplePool);
  QEXOsapiHeap_freeStructure(me->_statistics);
  // Comes after everything that was sized or configured from the property is gone.
  PRESPsReaderQueueProperty_finalize(&me->_property);
  if (me->_descriptionCreated) {
    REDASkiplist_deleteDefaultAllocator(&me->_remoteWriterQueueListDescription);
  }
  std::memset(static_cast<void *>(me), 0, sizeof(*me));
  QEXOsapiHeap_freeStructure(me);
}

}  // namespace

void PRESPsReaderQueue_delete(PRESPsReaderQueue *me) {
  if (me == nullptr) {
    return;
  }
  // Loaned samples still point into the queue's pools, so a queue with outstanding loans isn't
  // deleted: the call returns, the queue stays whole, and the caller can try again once the loans
  // are back.
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_delete", me->_outstandingLoanCount != 0,
                          "me->_outstandingLoanCount != 0", return);
  deleteQueue(me);
}

// Call it once another owner has taken the list. From then on deleting this queue removes only its
// virtual reader from the list, and the new owner has to delete the list itself.
void PRESPsReaderQueue_giveUpVirtualWriterList(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_giveUpVirtualWriterList", me == nullptr, "me == ((void *)0)", return);
  me->_ownsVirtualWriterList = 0;
}

// Ends only the database side of the virtual reader. The reader stays in place, so the queue must
// still be deleted afterwards, and that deletion calls this again.
void PRESPsReaderQueue_finalizeDurableState(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_finalizeDurableState", me == nullptr, "me == ((void *)0)", return);
  if (me->_virtualReader != nullptr) {
    PRESReaderQueueVirtualReader_finalizeOdbc(me->_virtualReader);
  }
}

void PRESPsReaderQueue_finalizeOdbc(PRESPsReaderQueue *me) { PRESPsReaderQueue_finalizeDurableState(me); }
