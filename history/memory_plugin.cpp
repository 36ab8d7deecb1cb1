/*
 * Builds the function table of a writer history plugin that keeps its samples in memory, and
 * creates and tears down the histories behind it. A caller first obtains the table, then creates a
 * history, whose handle is passed back into later calls. Creation copies the settings into one
 * WriterHistoryMemory record, then builds lists, pools, the session manager and the
 * acknowledgement managers, in an order that lets teardown clean up a half-built record. Teardown
 * returns instances and entries to their pools before deleting the pools. Status 0 means success,
 * 1 a rejected argument, 2 a failed resource or inner step, and 11 an unsupported setting.
 */
#include "history/memory_plugin.h"

#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"

namespace {

// Stamped into the table at creation. Several methods below compare classId with 1 and reject a
// table that carries another value, so the two must agree.
constexpr int32_t CLASS_ID = ZOVA_WRITERHISTORY_MEMORY_CLASS_ID;

// Turns configured counts into pool growth settings that agree with each other. The pool starts
// with at least one buffer, and a limit that is not negative is raised to that start, so 0 and 0
// become 1 and 1. A negative maximum passes through unchanged. With an initial count of 4, a
// maximum of 10 and a step of 0, the step becomes -1.
REDAFastBufferPoolProperty poolProperty(int32_t initial, int32_t maximal, int32_t increment) {
  REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  p.growth.initial = initial < 1 ? 1 : initial;
  p.growth.maximal = maximal;
  if (maximal >= 0 && maximal < p.growth.initial) {
    p.growth.maximal = p.growth.initial;
  }
  // A pool that may not grow has its maximum at the start; otherwise it grows, doubling when no
  // step is given.
  p.growth.increment = increment == 0 && p.growth.maximal != p.growth.initial ? -1 : increment;
  return p;
}

REDAFastBufferPoolProperty poolProperty(const ZOVA_WriterHistory_AllocationSettings &a) {
  return poolProperty(a.initialCount, a.maximalCount, a.incrementalCount);
}

// Multiplies in 64 bits and clamps, so that a large product cannot wrap to a small or negative
// size. For example, 70000 times 70000 yields 0x7FFFFFFF. A product below -1 becomes -1, so -1
// times 4 stays -1 instead of turning into -4.
int32_t multiplyCount(int32_t a, int32_t b) {
  const int64_t v = static_cast<int64_t>(a) * b;
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -1 ? -1 : static_cast<int32_t>(v));
}

// Key order of the instance list: the length first, then the octets.
int compareKeyHash(const void *nodeUserData, const void *searchArgument) {
  const MIGRtpsKeyHash *a = static_cast<const MIGRtpsKeyHash *>(nodeUserData);
  const MIGRtpsKeyHash *b = static_cast<const MIGRtpsKeyHash *>(searchArgument);
  if (a->length != b->length) {
    return a->length < b->length ? -1 : 1;
  }
  // No more than 16 octets are read, even if the length field says more, so two keys of the same
  // larger length count as equal when their first 16 octets match. Two empty keys are equal.
  const uint32_t n = a->length > 16 ? 16 : a->length;
  return n == 0 ? 0 : std::memcmp(a->value, b->value, n);
}

// Picks the bucket from the same octets that compareKeyHash looks at, so keys that compare equal
// land in the same bucket. The length is not mixed in: one zero octet and two zero octets both
// hash to 0, and the comparison tells them apart.
int hashKeyHash(const void *key, int32_t bucketCount) {
  const MIGRtpsKeyHash *k = static_cast<const MIGRtpsKeyHash *>(key);
  uint32_t h = 0;
  const uint32_t n = k->length > 16 ? 16 : k->length;
  for (uint32_t i = 0; i < n; ++i) {
    // The arithmetic is unsigned, so overflow wraps in a defined way. Octets 1 and 2 give 1, then
    // 2 + 65599 = 65601, which is bucket 1 of 10.
    h = k->value[i] + h * 65599u;
  }
  // A bucket count below 1 is treated as 1, which avoids a division by zero.
  return static_cast<int>(h % static_cast<uint32_t>(bucketCount < 1 ? 1 : bucketCount));
}

// Accepts a pool that was never created and clears the pointer after deletion. Teardown of a
// partly built history depends on the first.
void deletePool(REDAFastBufferPool **pool) {
  if (*pool != nullptr) {
    REDAFastBufferPool_delete(*pool);
    *pool = nullptr;
  }
}

// Recognises the pair of high -1 and low 0xFFFFFFFF, which createHistory takes to mean that no
// first virtual sequence number was chosen.
bool isAutoSn(const REDASequenceNumber &s) { return s.high == -1 && s.low == 0xFFFFFFFFu; }

}  // namespace

// A time supplied by the caller wins, which lets a sequence of steps share one instant. Otherwise
// the history's clock is read, and the result stays at zero if there is no clock or it has no
// getTime function.
QEXNtpTime WriterHistoryMemory_now(WriterHistoryMemory *wh, const QEXNtpTime *now_in) {
  if (now_in != nullptr) {
    return *now_in;
  }
  QEXNtpTime t{0, 0};
  if (wh->_clock != nullptr && wh->_clock->getTime != nullptr) {
    wh->_clock->getTime(wh->_clock, &t);
  }
  return t;
}

// There is no state at plugin level to set up. What a history needs is built in createHistory, so
// the arguments are ignored and success is reported.
int32_t WriterHistoryMemoryPlugin_initialize(ZOVA_WriterHistory_Plugin * /*self*/,
                                             const ZOVA_WriterHistory_AttributeSeq * /*attributes_in*/,
                                             const ZOVA_WriterHistory_PluginContext * /*context_in*/) {
  return 0;
}

// Allocates the table and fills in its entry points. The output is cleared before the allocation
// and set only once the table is complete, so a failed allocation leaves the caller with null and
// status 2. The caller releases the table through its destroy entry.
int32_t ZOVA_WriterHistory_MemoryPlugin_create(ZOVA_WriterHistory_Plugin **plugin_out) {
  const char *const METHOD_NAME = "ZOVA_WriterHistory_MemoryPlugin_create";
  WHM_PRECONDITION(METHOD_NAME, plugin_out == ((void *)0), return 2);
  *plugin_out = nullptr;
  ZOVA_WriterHistory_Plugin *p = nullptr;
  if (QEXOsapiHeap_allocateStructure(&p, "struct ZOVA_WriterHistory_Plugin") == nullptr) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_MALLOC_FAILURE_l, static_cast<unsigned long>(sizeof(ZOVA_WriterHistory_Plugin)));
    return 2;
  }
  // Zeroing first means that a slot without an assignment below reads as null instead of stale
  // heap content.
  std::memset(static_cast<void *>(p), 0, sizeof(*p));
  p->classId = CLASS_ID;
  p->create_history = WriterHistoryMemoryPlugin_createHistory;
  p->destroy_history = WriterHistoryMemoryPlugin_destroyHistory;
  p->add_sample = WriterHistoryMemoryPlugin_addSample;
  p->add_historical_sample = WriterHistoryMemoryPlugin_addHistoricalSample;
  p->return_sample_loan = WriterHistoryMemoryPlugin_returnSampleLoan;
  p->find_sample = WriterHistoryMemoryPlugin_findSample;
  p->get_first_available_sn = WriterHistoryMemoryPlugin_getFirstAvailableSn;
  p->get_last_available_sn = WriterHistoryMemoryPlugin_getLastAvailableSn;
  p->get_first_non_reclaimable_sn = WriterHistoryMemoryPlugin_getFirstNonReclaimableSn;
  p->check_sample_keep_duration = WriterHistoryMemoryPlugin_checkSampleKeepDuration;
  p->change_first_non_reclaimable_sn = WriterHistoryMemoryPlugin_changeFirstReclaimableSn;
  p->make_sample_reclaimable = WriterHistoryMemoryPlugin_makeReclaimable;
  p->get_non_reclaimable_samples_count = WriterHistoryMemoryPlugin_getNonReclaimableSamplesCount;
  p->get_app_ack_non_reclaimable_samples_count = WriterHistoryMemoryPlugin_getAppAckNonReclaimableSamplesCount;
  p->set_lifespan = WriterHistoryMemoryPlugin_setLifespan;
  p->prune_lifespan_expired_samples = WriterHistoryMemoryPlugin_pruneLifespanExpiredSamples;
  p->begin_sample_iteration = WriterHistoryMemoryPlugin_beginSampleIteration;
  p->next_sample = WriterHistoryMemoryPlugin_nextSample;
  p->end_sample_iteration = WriterHistoryMemoryPlugin_endSampleIteration;
  p->register_instance = WriterHistoryMemoryPlugin_registerInstance;
  p->unregister_instance = WriterHistoryMemoryPlugin_unregisterInstance;
  p->find_instance = WriterHistoryMemoryPlugin_findInstance;
  p->return_instance_loan = WriterHistoryPlugin_returnInstanceLoan;
  p->set_sample_keep_duration = WriterHistoryMemoryPlugin_setSampleKeepDuration;
  p->scale_sample_keep_duration = WriterHistoryMemoryPlugin_scaleSampleKeepDuration;
  p->initialize = WriterHistoryMemoryPlugin_initialize;
  p->destroy = WriterHistoryMemoryPlugin_destroy;
  p->get_statistics = WriterHistoryMemoryPlugin_getStatistics;
  p->set_statistics = WriterHistoryMemoryPlugin_setStatistics;
  p->get_next_sn = WriterHistoryMemoryPlugin_getNextSn;
  p->set_sample_keep_duration_mode = WriterHistoryMemoryPlugin_setSampleKeepDurationMode;
  p->get_serialization_buffer = WriterHistoryMemoryPlugin_getSerializationBuffer;
  p->return_serialization_buffer = WriterHistoryMemoryPlugin_returnSerializationBuffer;
  p->purge_instance = WriterHistoryMemoryPlugin_purgeInstance;
  p->set_autopurge_instance_on_unregister_delay = WriterHistoryMemoryPlugin_setAutopurgeInstanceOnUnregisterDelay;
  p->set_autopurge_instance_on_dispose_delay = WriterHistoryMemoryPlugin_setAutopurgeInstanceOnDisposeDelay;
  p->get_session_sample_count = WriterHistoryMemoryPlugin_getSessionSampleCount;
  p->add_batch_sample_group = WriterHistoryMemoryPlugin_addBatchSampleGroup;
  p->begin_coherent_changes = WriterHistoryMemoryPlugin_beginCoherentChanges;
  p->flush_batch = WriterHistoryMemoryPlugin_flushBatch;
  p->get_batch_in_progress = WriterHistoryMemoryPlugin_getBatchInProgressFcn;
  p->assert_remote_reader = WriterHistoryMemoryPlugin_assertRemoteReader;
  p->remove_app_ack_reader = WriterHistoryMemoryPlugin_removeRemoteReader;
  p->assert_app_ack = WriterHistoryPlugin_assertAppAck;
  p->set_durable_subscriptions = WriterHistoryMemoryPlugin_setDurableSubscriptions;
  p->is_sample_app_ack = WriterHistoryMemoryPlugin_isSampleAppAck;
  p->get_durable_subscription_info = WriterHistoryMemoryPlugin_getDurableSubscriptionInfo;
  p->set_durable_subscription_info = WriterHistoryMemoryPlugin_setDurableSubscriptionInfo;
  p->get_virtual_writer_info_list = WriterHistoryMemoryPlugin_getVirtualWriterInfoList;
  p->set_deadline = WriterHistoryMemoryPlugin_setDeadlineFcn;
  p->check_deadline = WriterHistoryMemoryPlugin_checkDeadlineFcn;
  p->begin_instance_iteration = WriterHistoryMemoryPlugin_beginInstanceIteration;
  p->next_instance = WriterHistoryMemoryPlugin_nextInstance;
  p->end_instance_iteration = WriterHistoryMemoryPlugin_endInstanceIteration;
  *plugin_out = p;
  return 0;
}

// Frees only the table. Histories made through it are not touched, and destroyHistory needs a
// valid table as its first argument, so they have to be destroyed before this call.
int32_t WriterHistoryMemoryPlugin_destroy(ZOVA_WriterHistory_Plugin *self) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_destroy";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || self->classId != (1), return 1);
  QEXOsapiHeap_freeStructure(self);
  return 0;
}

// Builds a history in stages and hands it out only at the very end. The order matters: the record
// is zeroed before anything is attached to it, the lists are initialised before the first failure
// that goes through destroyHistory, and the session manager exists before a session is made
// volatile.
int32_t WriterHistoryMemoryPlugin_createHistory(ZOVA_WriterHistory_Plugin *self,
                                                ZOVA_WriterHistory_Handle **history_out,
                                                const ZOVA_WriterHistory_Property *property_in,
                                                const ZOVA_WriterHistory_Listener *historyListener_in,
                                                const MIGRtpsGuid *dwGuid_in, const MIGRtpsGuid *dwVirtualGuid_in,
                                                const ZOVA_WriterHistory_AttributeSeq * /*attributes*/,
                                                QEXClock *clock_in, REDAExclusiveArea * /*ea_in*/) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_createHistory";
  // Cleared ahead of the argument checks, so that a rejected call also leaves the caller with a
  // null handle.
  if (history_out != nullptr) {
    *history_out = nullptr;
  }
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || dwGuid_in == ((void *)0) || dwVirtualGuid_in == ((void *)0) ||
                       clock_in == ((void *)0) || property_in == ((void *)0) || historyListener_in == ((void *)0) ||
                       history_out == ((void *)0) || self->classId != (1),
                   return 1);
  // This check dereferences the listener and the property, so it has to follow the null checks
  // above. The two batch callbacks are required only when batching is on.
  WHM_PRECONDITION(
      METHOD_NAME,
      historyListener_in->initialize_instance == ((void *)0) || historyListener_in->initialize_sample == ((void *)0) ||
          (property_in->batchEnabled == 1 && (historyListener_in->finalize_sample_in_batch == ((void *)0) ||
                                              historyListener_in->close_batch == ((void *)0))) ||
          historyListener_in->allocator.getBuffer == ((void *)0) ||
          historyListener_in->allocator.returnBuffer == ((void *)0) || property_in->encapsulationCount == 0,
      return 1);
  // The historical session takes the last session id, so at least one other session must remain
  // for ordinary samples.
  WHM_PRECONDITION(METHOD_NAME, property_in->enableHistoricalSession && property_in->numberOfSessions < 2, return 1);
  // Counts the history indexes with must be sane; a session count below 1 has no meaning.
  WHM_PRECONDITION(
      METHOD_NAME,
      property_in->numberOfSessions < 1 || property_in->encapsulationCount < 0 ||
          property_in->encapsulationInfos == ((void *)0) || property_in->nonCacheableSessionCount < 0 ||
          property_in->nonCacheableSessionCount > property_in->numberOfSessions ||
          (property_in->nonCacheableSessionCount > 0 && property_in->nonCacheableSessionIds == ((void *)0)),
      return 1);
  const QEXNtpTime &dispose = property_in->autopurgeDisposedInstancesDelay;
  // Infinity is recognised by the seconds alone, whatever the fraction holds. A delay of one
  // second, or of zero seconds with a nonzero fraction, is refused with status 11.
  if (!((dispose.sec == 0 && dispose.frac == 0) || dispose.sec == 0x7FFFFFFF)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
              "The Memory writer-history plugin only supports an autopurge_disposed_instances_delay value of zero or "
              "infinite");
    return 11;
  }
  WriterHistoryMemory *wh = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&wh, "struct WriterHistoryMemory", WriterHistoryLog_g_module,
                                          WriterHistoryLog_SUBMODULE_MEMORY, METHOD_NAME) == nullptr) {
    return 2;
  }
  // destroyHistory decides what to release by looking for null pointers and unset flags, so the
  // record must start out as zeros.
  std::memset(static_cast<void *>(wh), 0, sizeof(*wh));
  wh->_property = *property_in;
  // The stored settings drop the crypto tokens, so the history keeps no pointer to them after this
  // call.
  wh->_property.encodedCryptoTokens.length = 0;
  wh->_property.encodedCryptoTokens.pointer = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&wh->_statistics, "struct ZOVA_WriterHistory_Statistics",
                                          WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_MEMORY,
                                          METHOD_NAME) == nullptr) {
    // Released by hand here and in the next failure branch, because destroyHistory would also
    // delete the skiplist allocator, which does not exist yet.
    QEXOsapiHeap_freeStructure(wh);
    return 2;
  }
  std::memset(wh->_statistics, 0, sizeof(*wh->_statistics));
  const ZOVA_WriterHistory_Property &p = wh->_property;
  const int32_t maxSamples = p.sampleCount.maximalCount;
  const int32_t maxInstances = p.instanceCount.maximalCount;
  // True when keeping historyDepth samples for each instance can never exceed the sample limit.
  // With 10 instances and a depth of 5, the limit must be at least 50 or unlimited (-1). Unlimited
  // instances with limited samples never qualify. The product is taken in 64 bits so that large
  // settings cannot overflow.
  wh->_depthFitsInMaxSamples =
      p.historyKind == 0 &&
      (maxSamples == -1 ||
       (maxInstances != -1 && static_cast<int64_t>(maxSamples) >= static_cast<int64_t>(maxInstances) * p.historyDepth));
  wh->_listener = *historyListener_in;
  wh->_clock = clock_in;
  wh->_virtualGuid = *dwVirtualGuid_in;
  wh->_singleInstanceEntry = nullptr;
  wh->_lastFoundInstance = nullptr;
  wh->_historicalSessionId = -1;
  wh->_purgeInstanceOnUnregisterDelay = p.autopurgeUnregisteredInstancesDelay;
  wh->_purgeInstanceOnDisposeDelay = p.autopurgeDisposedInstancesDelay;
  // The choice between the single-instance and the keyed routines is made once here, so later code
  // can call through the pointers without testing the setting again.
  if (p.singleInstance) {
    wh->_dropSamplesFcn = WriterHistoryMemoryPlugin_dropSingleInstanceSamples;
    wh->_removeEntryFcn = WriterHistoryMemoryPlugin_removeSingleInstanceEntry;
  } else {
    wh->_dropSamplesFcn = WriterHistoryMemoryPlugin_dropSamples;
    wh->_removeEntryFcn = WriterHistoryMemoryPlugin_removeEntry;
  }
  if (!REDASkiplist_newDefaultAllocator(&wh->skiplistDescription,
                                        static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(maxInstances)),
                                        p.instanceCount.initialCount < 1 ? 1 : p.instanceCount.initialCount)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "skiplistDescription");
    QEXOsapiHeap_freeStructure(wh->_statistics);
    QEXOsapiHeap_freeStructure(wh);
    return 2;
  }
  // These lists have to be ready before the first call to fail, since destroyHistory walks the
  // entry list and releases the removed instances even when nothing else was built.
  REDAInlineList_init(&wh->_entryList);
  REDAInlineList_init(&wh->_disposedInstanceList);
  REDAInlineList_init(&wh->_aliveInstanceList);
  REDAInlineList_init(&wh->_unregisteredInstanceList);
  REDAInlineList_init(&wh->_emptyDisposedInstanceList);
  REDAInlineList_init(&wh->_emptyAliveInstanceList);
  REDAInlineList_init(&wh->_emptyUnregisteredInstanceList);
  REDAInlineList_init(&wh->_removedInstanceList);

  // From here on a failure goes through destroy_history, which tolerates a partial record.
  auto fail = [&](const QEXLogMessage *message, const char *what) -> int32_t {
    WHM_ERROR(METHOD_NAME, message, what);
    WriterHistoryMemoryPlugin_destroyHistory(self, wh);
    return 2;
  };
  // The same bucket count reaches hashKeyHash as its modulus, so a setting below 1 is raised to 1
  // here as well.
  REDAHashDefinition hash = {hashKeyHash, p.instanceHashBuckets < 1 ? 1 : p.instanceHashBuckets};
  wh->keyedList = REDAHashedSkiplist_new(&wh->skiplistDescription, compareKeyHash, &hash);
  if (wh->keyedList == nullptr) {
    return fail(&QEX_LOG_INIT_FAILURE_s, "keyedList");
  }
  if (p.virtualWriterInfoEnabled) {
    if (!REDASkiplist_newDefaultAllocator(&wh->virtualWriterInfoListDescription, REDA_SKIPLIST_LEVEL_MAX, 2)) {
      return fail(&QEX_LOG_CREATION_FAILURE_s, "virtualWriterInfoListDescription");
    }
    if (!REDASkiplist_init(&wh->virtualWriterInfoList, &wh->virtualWriterInfoListDescription,
                           WriterHistoryMemoryPlugin_compareVirtualWriterInfo, nullptr, 0, 0)) {
      // The ready flag is not set yet, so destroyHistory will skip this allocator. It must be
      // deleted here or it would leak.
      REDASkiplist_deleteDefaultAllocator(&wh->virtualWriterInfoListDescription);
      return fail(&QEX_LOG_CREATION_FAILURE_s, "virtualWriterInfoList");
    }
    // Set only when both the allocator and the list exist, because destroyHistory uses this one
    // flag to release the pair.
    wh->_virtualWriterInfoListReady = 1;
  }
  const REDAFastBufferPoolProperty sampleGrowth = poolProperty(p.sampleCount);
  if ((wh->entryPool = REDAFastBufferPool_new(sizeof(WriterHistoryMemoryEntry), alignof(WriterHistoryMemoryEntry),
                                              &sampleGrowth)) == nullptr) {
    return fail(&QEX_LOG_CREATION_FAILURE_s, "entryPool");
  }
  if ((wh->virtualSampleInfoPool = REDAFastBufferPool_new(sizeof(WriterHistoryMemoryVirtualSample),
                                                          alignof(WriterHistoryMemoryVirtualSample), &sampleGrowth)) ==
      nullptr) {
    return fail(&QEX_LOG_CREATION_FAILURE_s, "virtualSampleInfoPool");
  }
  const REDAFastBufferPoolProperty writerGrowth = poolProperty(p.virtualWriterCount);
  if ((wh->virtualWriterNodePool =
           REDAFastBufferPool_new(sizeof(WriterHistoryMemoryVirtualWriterNode),
                                  alignof(WriterHistoryMemoryVirtualWriterNode), &writerGrowth)) == nullptr) {
    return fail(&QEX_LOG_CREATION_FAILURE_s, "virtualWriterNodePool");
  }
  // Identity nodes start from the sample count but have no upper limit, unlike the entry and
  // virtual sample pools, which follow the configured sample maximum.
  const REDAFastBufferPoolProperty identityGrowth =
      poolProperty(p.sampleCount.initialCount, -1, p.sampleCount.incrementalCount);
  if ((wh->virtualSampleIdentityPool =
           REDAFastBufferPool_new(sizeof(WriterHistoryMemorySampleIdentityNode),
                                  alignof(WriterHistoryMemorySampleIdentityNode), &identityGrowth)) == nullptr) {
    return fail(&QEX_LOG_CREATION_FAILURE_s, "virtualSampleIdentityPool");
  }
  // The counter is held one below the first number until the end of creation. Without a chosen
  // start it goes from 0 to 1; with a start of 10 it is set to 9 here and reaches 10 after the
  // final increment.
  wh->_nextVirtualSn = REDASequenceNumber_fromInt64(0);
  if (!isAutoSn(p.firstVirtualSn)) {
    // The first sample written receives exactly firstVirtualSn (the advance below adds the 1).
    wh->_nextVirtualSn = p.firstVirtualSn;
    REDASequenceNumber_minusminus(&wh->_nextVirtualSn);
  }
  {
    WriterHistorySessionManagerProperty smp{};
    smp.numberOfSessions = p.numberOfSessions;
    smp.sampleSize = sizeof(ZOVA_WriterHistory_Sample);
    smp.sampleAlignment = alignof(ZOVA_WriterHistory_Sample);
    // With batching, one buffer holds a whole batch, so the size comes from the batch limit and
    // the counts are counts of batches.
    if (p.batchEnabled) {
      smp.serializedDataMaxSize = p.maxBatchDataSize;
      smp.serializedDataAlignment = 4;
      smp.batchSampleInfoSize = p.batchSampleInfoSize;
      smp.batchSampleInfoAlignment = 4;
      smp.initialSamples = p.initialBatches;
      smp.maxSamples = p.maxBatches;
    } else {
      // Without batching, one buffer layout has to serve all encapsulations, so the largest size
      // and the largest alignment are picked independently. Entries of size 100 with alignment 4
      // and size 60 with alignment 8 give size 100 with alignment 8. If there is no size table,
      // both stay 0.
      for (int32_t i = 0; i < p.encapsulationCount; ++i) {
        if (p.serializedSampleMaxSizes != nullptr) {
          if (p.serializedSampleMaxSizes[i].size > smp.serializedDataMaxSize) {
            smp.serializedDataMaxSize = p.serializedSampleMaxSizes[i].size;
          }
          if (p.serializedSampleMaxSizes[i].alignment > smp.serializedDataAlignment) {
            smp.serializedDataAlignment = p.serializedSampleMaxSizes[i].alignment;
          }
        }
      }
      smp.initialSamples = p.sampleCount.initialCount;
      // The manager's own maximum is left at -1, and the configured sample limit is passed
      // separately in historyMaxSamples.
      smp.maxSamples = -1;
    }
    smp.serializedDataArraySize =
        multiplyCount(p.encapsulationCount, static_cast<int32_t>(sizeof(ZOVA_WriterHistory_SerializedData)));
    smp.serializedDataArrayAlignment = 4;
    smp.inlineQosMaxSize = p.inlineQosMaxSize;
    smp.inlineQosAlignment = p.inlineQosAlignment;
    smp.reserved1 = -1;
    smp.initialBatches = p.initialBatches;
    smp.maxBatches = p.maxBatches;
    smp.reserved2 = -1;
    smp.batchEnabled = p.batchEnabled;
    smp.maxSamplesPerBatch = p.maxSamplesPerBatch;
    smp.minKeepDuration = p.minKeepDuration;
    smp.maxKeepDuration = p.maxKeepDuration;
    smp.dynamicKeepDuration = p.dynamicKeepDuration;
    smp.keepDurationTuning[0] = p.keepDurationTuning[0];
    smp.keepDurationTuning[1] = p.keepDurationTuning[1];
    smp.historyMaxSamples = maxSamples;
    smp.allocator = wh->_listener.allocator;
    // Points at the copy inside the history, not at the caller's listener, so the caller's
    // structure need not outlive this call.
    smp.listener = &wh->_listener;
    smp.encapsulationCount = p.encapsulationCount;
    smp.encapsulationInfos = p.encapsulationInfos;
    smp.serializedKeyMaxSizes = p.serializedKeyMaxSizes;
    smp.cookieMaxSize = p.cookieMaxSize;
    smp.writerGuid = *dwGuid_in;
    smp.filterStatusCapacity = p.filterStatusCapacity;
    smp.writerSideFiltering = p.writerSideFiltering;
    // The manager receives the address of the counter, which at this moment is still one below the
    // first number. The last argument is 1 only for a history without batching that has exactly
    // one session.
    wh->_sessionManager = WriterHistorySessionManager_new(&smp, &wh->_nextVirtualSn,
                                                          p.batchEnabled == 0 && p.numberOfSessions == 1 ? 1 : 0);
    if (wh->_sessionManager == nullptr) {
      return fail(&QEX_LOG_CREATION_FAILURE_s, "sessionManager");
    }
  }
  const int32_t sessions = p.numberOfSessions;
  // Each buffer holds one 32-bit value per session. The limit is three above the instance maximum
  // because the history itself takes three such arrays below: with 10 instances the maximum is 13.
  // A negative instance maximum stays unlimited.
  const REDAFastBufferPoolProperty idGrowth =
      poolProperty(p.instanceCount.initialCount,
                   p.instanceCount.maximalCount < 0 ? -1 : multiplyCount(p.instanceCount.maximalCount, 1) + 3,
                   p.instanceCount.incrementalCount);
  if ((wh->sessionIdArrayPool = REDAFastBufferPool_new(multiplyCount(sessions, 4), 4, &idGrowth)) == nullptr) {
    return fail(&QEX_LOG_CREATION_FAILURE_s, "sessionIdArrayPool");
  }
  if ((wh->_sessionIds = static_cast<int32_t *>(REDAFastBufferPool_getBuffer(wh->sessionIdArrayPool))) == nullptr) {
    return fail(&QEX_LOG_GET_FAILURE_s, "sessionIds");
  }
  // The default list names the sessions in order, so for three sessions it holds 0, 1 and 2.
  for (int32_t i = 0; i < sessions; ++i) {
    wh->_sessionIds[i] = i;
  }
  if (p.enableHistoricalSession) {
    // The last session becomes the historical one, for example id 2 of three sessions. Without
    // this setting the id keeps its earlier value of -1.
    wh->_historicalSessionId = sessions - 1;
    if (!WriterHistorySessionManager_makeSessionVolatile(wh->_sessionManager, wh->_historicalSessionId)) {
      WriterHistoryMemoryPlugin_destroyHistory(self, wh);
      return 2;
    }
  }
  if ((wh->_nonCacheableSessionIds = static_cast<int32_t *>(REDAFastBufferPool_getBuffer(wh->sessionIdArrayPool))) ==
      nullptr) {
    return fail(&QEX_LOG_GET_FAILURE_s, "nonCacheableSessionIds");
  }
  wh->_nonCacheableSessionCount = p.nonCacheableSessionCount;
  // The copy fits because the argument check has already limited this count to the number of
  // sessions, which is the capacity of the buffer.
  for (int32_t i = 0; i < p.nonCacheableSessionCount; ++i) {
    wh->_nonCacheableSessionIds[i] = p.nonCacheableSessionIds[i];
  }
  if ((wh->_nonCacheableSessionIdsMap = static_cast<int32_t *>(REDAFastBufferPool_getBuffer(wh->sessionIdArrayPool))) ==
      nullptr) {
    return fail(&QEX_LOG_GET_FAILURE_s, "nonCacheableSessionIdsMap");
  }
  // The map is indexed by session id, so membership can be tested without searching the list. With
  // three sessions and non-cacheable ids 0 and 2 it becomes 1, 0, 1. Pool buffers are not assumed
  // to be zero, hence the explicit clear.
  std::memset(wh->_nonCacheableSessionIdsMap, 0, sizeof(int32_t) * static_cast<size_t>(sessions));
  for (int32_t i = 0; i < p.nonCacheableSessionCount; ++i) {
    const int32_t id = p.nonCacheableSessionIds[i];
    if (id >= 0 && id < sessions) {  // an id outside the sessions names none of them
      wh->_nonCacheableSessionIdsMap[id] = 1;
    }
  }
  // Links between samples and sessions are counted per pair, so 32 initial samples and 4 sessions
  // give 128 initial links. The step is scaled the same way, while a negative step becomes -1
  // instead of being multiplied.
  const REDAFastBufferPoolProperty linkGrowth =
      poolProperty(multiplyCount(p.sampleCount.initialCount, sessions), -1,
                   p.sampleCount.incrementalCount < 0 ? -1 : multiplyCount(p.sampleCount.incrementalCount, sessions));
  if ((wh->sessionSampleInfoPool =
           REDAFastBufferPool_new(sizeof(SessionSampleInfo), alignof(SessionSampleInfo), &linkGrowth)) == nullptr) {
    return fail(&QEX_LOG_CREATION_FAILURE_s, "sessionSampleInfoPool");
  }
  // A history with a single instance needs exactly one record, so its pool starts at one buffer
  // and cannot grow.
  const REDAFastBufferPoolProperty instanceGrowth =
      p.singleInstance ? poolProperty(1, 1, 0) : poolProperty(p.instanceCount);
  if ((wh->keyedEntryPool = REDAFastBufferPool_new(sizeof(WriterHistoryMemoryInstanceEntry),
                                                   alignof(WriterHistoryMemoryInstanceEntry), &instanceGrowth)) ==
      nullptr) {
    return fail(&QEX_LOG_CREATION_FAILURE_s, "keyedEntryPool");
  }
  if (QEXOsapiHeap_allocateArray(&wh->keyedDataPoolArray, static_cast<size_t>(p.encapsulationCount),
                                 "struct REDAFastBufferPool *") == nullptr) {
    return fail(&QEX_LOG_CREATION_FAILURE_s, "keyedDataPoolArray");
  }
  // Slots must be null before the loop: it skips some encapsulations and may fail halfway, and
  // destroyHistory deletes whatever each slot holds.
  std::memset(wh->keyedDataPoolArray, 0, sizeof(REDAFastBufferPool *) * static_cast<size_t>(p.encapsulationCount));
  wh->_keyBufferOverflow = 0;
  for (int32_t i = 0; i < p.encapsulationCount; ++i) {
    // An encapsulation without a key size gets no pool, and its slot stays null. returnKeyBuffer
    // checks for that before it touches the pool.
    if (p.serializedKeyMaxSizes == nullptr || p.serializedKeyMaxSizes[i].size <= 0) {
      continue;
    }
    int32_t size = p.serializedKeyMaxSizes[i].size;
    // A nonnegative inline limit smaller than the largest key caps the pooled size, and the flag
    // records that some keys may not fit. The cap is rounded up to a multiple of 4, so a limit of
    // 10 gives 12 bytes. A negative limit leaves the full key size in place.
    if (p.keyMaxInlineSize >= 0 && p.keyMaxInlineSize < size) {
      wh->_keyBufferOverflow = 1;
      size = (p.keyMaxInlineSize + 3) & ~3;
    }
    const int32_t alignment = p.serializedKeyMaxSizes[i].alignment < 4 ? 4 : p.serializedKeyMaxSizes[i].alignment;
    // The 4 extra bytes in front of the key hold the marker that returnKeyBuffer reads. The
    // alignment is at least 4 so that this marker is aligned too.
    if ((wh->keyedDataPoolArray[i] = REDAFastBufferPool_new(size + 4, alignment, &instanceGrowth)) == nullptr) {
      return fail(&QEX_LOG_CREATION_FAILURE_s, "keyDataPool");
    }
  }
  // A separate array of key buffers is needed only when an instance can have keys in two or more
  // encapsulations. Its pool is asked for zeroed content, so that unused elements start out empty.
  if (p.encapsulationCount >= 2) {
    REDAFastBufferPoolProperty zeroed = instanceGrowth;
    zeroed.zeroBufferContent = 1;
    if ((wh->keyDataArrayPool = REDAFastBufferPool_new(multiplyCount(p.encapsulationCount, sizeof(REDABuffer)),
                                                       alignof(REDABuffer), &zeroed)) == nullptr) {
      return fail(&QEX_LOG_CREATION_FAILURE_s, "keyDataArrayPool");
    }
  }
  if (!WriterHistoryMemoryPlugin_createAckManagers(wh, dwGuid_in)) {
    WriterHistoryMemoryPlugin_destroyHistory(self, wh);
    return 2;
  }
  // The end-of-coherency marker is an entry embedded in the history and not taken from entryPool.
  // Code that returns entries must therefore recognise its kind and leave it alone, as
  // destroyHistory does.
  WriterHistoryMemoryEntry *marker = &wh->_endCoherencyEntry;
  std::memset(static_cast<void *>(marker), 0, sizeof(*marker));
  marker->kind = ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE;
  marker->numberOfSamples = 1;
  marker->isRemoved = 1;
  // The nodes refer back to the marker itself, so whichever list it is linked into leads back to
  // the right entry.
  marker->entryNode.owner = marker;
  marker->instanceNode.owner = marker;
  marker->notAliveNode.owner = marker;
  REDAInlineList_init(&marker->sampleInfoList);
  // This draws on the session link pool, so it can run only after that pool exists, and the links
  // must go back before the pool is deleted.
  WriterHistoryMemoryEntry_initializeSessionSampleInfoList(wh, marker);
  std::memset(static_cast<void *>(&wh->_endCoherencyVirtualSample), 0, sizeof(wh->_endCoherencyVirtualSample));
  wh->_endCoherencyVirtualSample.entry = marker;
  // The marker carries no data that a reader would acknowledge, so its virtual sample starts out
  // acknowledged in both respects.
  wh->_endCoherencyVirtualSample.isAppAcked = 1;
  wh->_endCoherencyVirtualSample.isDurAcked = 1;
  REDAInlineList_init(&wh->_endCoherencyVirtualSample.identityNodes);

  // Completes the setup of the counter, which now holds the number for the first sample.
  REDASequenceNumber_plusplus(&wh->_nextVirtualSn);
  wh->_coherentSetFirstVirtualSn = WRITERHISTORY_SN_UNKNOWN;
  wh->_inCoherentSet = 0;
  wh->_keyedIteratorNode = nullptr;
  wh->_initialKeyedNode = nullptr;
  wh->_keyedIteratorInstance = nullptr;
  *history_out = wh;
  return 0;
}

// Releases a complete or partly built history. Contents go back first and the pools that own them
// follow. A failure along the way is recorded in the result but does not stop the teardown, so the
// handle is gone even when a nonzero status is returned.
int32_t WriterHistoryMemoryPlugin_destroyHistory(ZOVA_WriterHistory_Plugin *self,
                                                 ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_destroyHistory";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0) || self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  int32_t result = 0;
  if (wh->keyedList != nullptr) {
    REDASkiplistNode *node = nullptr;
    REDAHashedSkiplist_gotoTopNode(wh->keyedList, &node);
    while (REDAHashedSkiplist_gotoNextNode(wh->keyedList, &node)) {
      WriterHistoryMemoryPlugin_releaseInstanceRecord(
          wh, static_cast<WriterHistoryMemoryInstanceEntry *>(node->userData), &result);
    }
    REDAHashedSkiplist_delete(wh->keyedList);
    wh->keyedList = nullptr;
    // The cached lookup may refer to one of the records just released, so it is cleared together
    // with the list.
    wh->_lastFoundInstance = nullptr;
  }
  // Instances taken out of the list while lent are freed here too: nothing may still hold them.
  WriterHistoryMemoryPlugin_releaseRemovedInstances(wh, &result);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_entryList); n != nullptr;) {
    WriterHistoryMemoryEntry *entry = WriterHistoryMemoryEntry_fromNode(n);
    // Advance before the entry is unlinked and returned, since its node can no longer be followed
    // afterwards.
    n = n->next;
    // The marker lives inside the history record, so it must not be given to the pool. Its session
    // links are returned further down.
    if (entry->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
      continue;
    }
    REDAInlineList_removeNodeEA(&wh->_entryList, &entry->entryNode.node);
    if (WriterHistoryMemoryPlugin_returnEntry(self, wh, entry) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "return entry");
      result = 2;
    }
  }
  if (wh->_virtualWriterInfoListReady) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(&wh->virtualWriterInfoList, &node);
    while (REDASkiplist_gotoNextNode(&wh->virtualWriterInfoList, &node)) {
      WriterHistoryMemoryVirtualWriterNode *vw = static_cast<WriterHistoryMemoryVirtualWriterNode *>(node->userData);
      for (REDAInlineListNode *i = REDAInlineList_getFirst(&vw->identityList); i != nullptr;) {
        // The successor is read before the buffer goes back to the pool. The list node's address
        // is passed as the buffer address, so the node has to stay at the very start of the
        // identity structure.
        REDAInlineListNode *next = i->next;
        REDAFastBufferPool_returnBuffer(wh->virtualSampleIdentityPool, i);
        i = next;
      }
      // A virtual writer may also be linked into another list through its info node. It is
      // unlinked first, so that this list keeps no pointer into a returned buffer.
      if (vw->info.node.inlineList != nullptr) {
        REDAInlineList_removeNodeEA(vw->info.node.inlineList, &vw->info.node);
      }
      REDAFastBufferPool_returnBuffer(wh->virtualWriterNodePool, vw);
    }
    // The list is finalised while its allocator still exists, and only then is the allocator
    // deleted.
    REDASkiplist_finalize(&wh->virtualWriterInfoList);
    wh->_virtualWriterInfoListReady = 0;
    REDASkiplist_deleteDefaultAllocator(&wh->virtualWriterInfoListDescription);
  }
  // If creation failed before this pool was made, the marker has no links to return. Otherwise
  // they must go back now, ahead of the pool's deletion.
  if (wh->sessionSampleInfoPool != nullptr) {
    WriterHistoryMemoryEntry_clearSessionSampleInfos(wh, &wh->_endCoherencyEntry);
  }
  if (wh->keyedDataPoolArray != nullptr) {
    // Slots that were skipped or never reached during creation are null, and deletePool passes
    // over them.
    for (int32_t i = 0; i < wh->_property.encapsulationCount; ++i) {
      deletePool(&wh->keyedDataPoolArray[i]);
    }
    QEXOsapiHeap_freeArray(wh->keyedDataPoolArray);
    wh->keyedDataPoolArray = nullptr;
  }
  deletePool(&wh->keyDataArrayPool);
  // The manager was given pointers to the listener and the sequence counter inside this record, so
  // it has to go before the record is freed.
  WriterHistorySessionManager_delete(wh->_sessionManager);
  wh->_sessionManager = nullptr;
  deletePool(&wh->sessionIdArrayPool);  // its buffers (the three id arrays) go with it
  deletePool(&wh->sessionSampleInfoPool);
  deletePool(&wh->virtualSampleInfoPool);
  deletePool(&wh->virtualWriterNodePool);
  deletePool(&wh->virtualSampleIdentityPool);
  QEXOsapiHeap_freeStructure(wh->_statistics);
  deletePool(&wh->keyedEntryPool);
  deletePool(&wh->entryPool);
  WriterHistoryMemoryPlugin_deleteAckManagers(wh);
  // The keyed list was built on this allocator, so the allocator is released only after the list
  // is gone.
  REDASkiplist_deleteDefaultAllocator(&wh->skiplistDescription);
  std::memset(static_cast<void *>(wh), 0, sizeof(*wh));
  QEXOsapiHeap_freeStructure(wh);
  return result;
}

// Copies out the whole statistics structure, so the caller holds a snapshot that later activity
// does not change.
int32_t WriterHistoryMemoryPlugin_getStatistics(ZOVA_WriterHistory_Plugin *self,
                                                ZOVA_WriterHistory_Statistics *stats_out,
                                                ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getStatistics";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || stats_out == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, history_in == ((void *)0), return 1);
  *stats_out = *WriterHistoryMemory_fromHandle(history_in)->_statistics;
  return 0;
}

// Overwrites the whole structure, not single counters. To change one value, read the statistics,
// edit the copy and write it back.
int32_t WriterHistoryMemoryPlugin_setStatistics(ZOVA_WriterHistory_Plugin *self,
                                                const ZOVA_WriterHistory_Statistics *stats_in,
                                                ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_setStatistics";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || stats_in == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, history_in == ((void *)0), return 1);
  *WriterHistoryMemory_fromHandle(history_in)->_statistics = *stats_in;
  return 0;
}

// Obtains a buffer through the listener's allocator. The caller must pass an empty descriptor,
// with a null pointer and length 0, so that a buffer it still holds is not overwritten and lost.
// An allocator failure is logged and gives status 2.
int32_t WriterHistoryMemoryPlugin_getSerializationBuffer(ZOVA_WriterHistory_Plugin *self, REDABuffer *buffer,
                                                         ZOVA_WriterHistory_Handle *history_in,
                                                         uint16_t encapsulationId, int32_t size) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getSerializationBuffer";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || buffer == ((void *)0) || buffer->pointer != ((void *)0) ||
                       buffer->length != 0 || history_in == ((void *)0) || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  // The handle comes from the session manager's properties, and returnSerializationBuffer uses the
  // same one, so a buffer goes back to where it was obtained.
  if (!wh->_listener.allocator.getBuffer(wh->_sessionManager->property.allocatorHandle, buffer, encapsulationId,
                                         size)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "get serialization buffer");
    return 2;
  }
  return 0;
}

// The counterpart of getSerializationBuffer. It expects a filled descriptor, so one with a null
// pointer or a zero length is rejected with status 1 before the allocator sees it.
int32_t WriterHistoryMemoryPlugin_returnSerializationBuffer(ZOVA_WriterHistory_Plugin *self, REDABuffer *buffer,
                                                            ZOVA_WriterHistory_Handle *history_in,
                                                            uint16_t encapsulationId) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_returnSerializationBuffer";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || buffer == ((void *)0) || buffer->pointer == ((void *)0) ||
                       buffer->length == 0 || history_in == ((void *)0) || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  wh->_listener.allocator.returnBuffer(wh->_sessionManager->property.allocatorHandle, buffer, encapsulationId);
  return 0;
}

// Gives back a key buffer, which comes either from a pool or from the heap. The caller holds the
// address of the key, while the real allocation begins 4 bytes earlier with a marker: nonzero
// means pooled, zero means heap. The index must be the encapsulation the buffer was taken for,
// because it selects the pool.
void WriterHistoryMemoryPlugin_returnKeyBuffer(WriterHistoryMemory *wh, char *buffer, int32_t encapsulationIndex) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_returnKeyBuffer";
  WHM_PRECONDITION(METHOD_NAME, wh == ((void *)0) || buffer == ((void *)0), return );
  char *storage = buffer - 4;
  uint32_t marker = 0;
  // Copying the bytes reads the marker without treating character storage as an integer object.
  std::memcpy(&marker, storage, sizeof(marker));
  if (marker != 0 && wh->keyedDataPoolArray != nullptr && wh->keyedDataPoolArray[encapsulationIndex] != nullptr) {
    REDAFastBufferPool_returnBuffer(wh->keyedDataPoolArray[encapsulationIndex], storage);
  } else {
    QEXOsapiHeap_freeBufferAligned(storage);
  }
}

// Orders virtual writers by GUID and then by session id, so the same GUID can appear once for each
// session. Both arguments must be complete nodes, including a search key.
int WriterHistoryMemoryPlugin_compareVirtualWriterInfo(const void *left, const void *right) {
  const WriterHistoryMemoryVirtualWriterNode *a = static_cast<const WriterHistoryMemoryVirtualWriterNode *>(left);
  const WriterHistoryMemoryVirtualWriterNode *b = static_cast<const WriterHistoryMemoryVirtualWriterNode *>(right);
  const int c = MIGRtpsGuid_compare(&a->virtualGuid, &b->virtualGuid);
  if (c != 0) {
    return c;
  }
  // The ids are compared and not subtracted, so values far apart cannot overflow and reverse the
  // order. Sessions 1 and 3 of the same GUID give -1.
  return a->sessionId == b->sessionId ? 0 : (a->sessionId < b->sessionId ? -1 : 1);
}
