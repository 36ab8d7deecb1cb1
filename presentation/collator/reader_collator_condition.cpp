// The collator's condition counts: the read-condition counters and the per-filter counters of
// query conditions (how many instances show each state combination), the evaluation of samples
// for query filters and their member nodes, the inventory of a new filter, the removal
// counterparts, and the forwarding of index operations and index upkeep to the index manager.
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Instance = PRESCstReaderCollatorRegisteredInstance;
using Entry = PRESCstReaderCollatorEntry;
using Sample = PRESCstReaderCollatorSample;
using Filter = PRESCstReaderCollatorQueryConditionContentFilterEntry;
using SampleNode = PRESCstReaderCollatorSampleFilterMemberNode;
using InstanceNode = PRESCstReaderCollatorInstanceFilterMemberNode;

// Word 0 of the caller's array is a bit mask of the filters reported, and word 1 + index holds
// that filter's state. For index 2 this sets bit 0x4 and writes word 3. Bits are only added here,
// so the caller must clear word 0 before a new round. A null array means the caller wants no
// report.
void reportFilter(const Filter &filter, int index, uint32_t *queryConditionState) {
  if (queryConditionState != nullptr) {
    queryConditionState[0] |= 1u << index;
    queryConditionState[1 + index] = filter.state;
  }
}

// Filter i's counter of the instance's states and sample state s, moved by one.
void moveFilterSlot(Collator *me, Instance *instance, int i, int32_t sampleState, bool up,
                    uint32_t *queryConditionState, const char *callingLocation) {
  // The slot comes from the instance's view and instance state as they are now. A sample must
  // therefore be removed under the same states it was added under, or another counter is lowered.
  const int slot = stateSlot(me->_queueKind, instance->viewState, instance->instanceState, sampleState);
  if (slot < 0) {
    PRES_COLLATOR_ERROR(callingLocation != nullptr ? callingLocation : "PRESCstReaderCollator",
                        &QEX_LOG_ANY_FAILURE_s, "illegal state");
    return;
  }
  Filter &filter = me->_queryConditionFilterInfo[i];
  // The slot helpers update both the counter and filter.state, and their result tells whether
  // there is a change to report. Moves without one leave the caller's array alone, so it lists
  // just the filters whose state was affected.
  const bool changed =
      up ? incrementSlot(filter.counters, &filter.state, slot) : decrementSlot(filter.counters, &filter.state, slot);
  if (changed) {
    reportFilter(filter, i, queryConditionState);
  }
}

// Whether the reader's query filters keep members by instance (else by sample in the filter).
bool membersByInstance(const Collator *me) {
  // The answer decides what filter.memberList holds: instance nodes with their own sample lists,
  // or sample nodes directly. Adding and removing both ask here and cast the list nodes
  // accordingly, so the answer must not change while a filter has members. It is false just for
  // ordered access whose scope is not the instance.
  return !(me->_property.presentationQos.orderedAccess && !isInstanceScope(me));
}

// A sample node sits in two lists through two different links. The membership link is not at a
// fixed cast from the node, so the way back goes through the owner pointer, which
// addSampleToQueryFilterQueueFnc sets when it takes the node from the pool.
SampleNode *sampleNodeOfMembership(REDAInlineListNode *node) {
  return node == nullptr ? nullptr : static_cast<SampleNode *>(reinterpret_cast<PRESCstReaderCollatorListNode *>(node)->owner);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Counting
// ---------------------------------------------------------------------------------------------
void PRESCstReaderCollator_addEntryToReadConditionCount(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                                        const char *callingLocation) {
  // The entry is counted as unread whatever its samples' states are, so this suits an entry that
  // has just become visible. The read-condition counters count instances, not entries, hence the
  // per-instance unreadEntryCount in between.
  constexpr const char *METHOD = "PRESCstReaderCollator_addEntryToReadConditionCount";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || entry == nullptr || entry->instance == nullptr,
                             "me == ((void *)0) || entry == ((void *)0)", return);
  Instance *instance = entry->instance;
  const int slot = stateSlot(me->_queueKind, instance->viewState, instance->instanceState, PRES_NOT_READ_SAMPLE_STATE);
  // The state is checked before any count is touched, so an illegal combination leaves
  // unreadEntryCount and the slot counter in step.
  if (slot < 0) {
    PRES_COLLATOR_ERROR(callingLocation != nullptr ? callingLocation : METHOD, &QEX_LOG_ANY_FAILURE_s,
                        "illegal state");
    return;
  }
  // An entry without samples shows nothing to a read condition and must not make its instance look
  // unread.
  if (sampleCountOf(entry) < 1) {
    return;
  }
  // Just the step from 0 to 1 makes the instance show the unread state. With two entries added,
  // the first moves the count from 0 to 1 and raises the slot, and the second moves it from 1 to 2
  // and leaves the slot alone.
  if (instance->unreadEntryCount++ == 0) {
    incrementSlot(me->_readConditionCounts, &me->_readConditionState, slot);
  }
}

// Counts one passing sample that is already read. The per-instance readCount gathers samples,
// while the filter's slot counter gathers instances, so the slot moves only for the first such
// sample of the instance. The caller must have established that the sample passes the filter.
void PRESCstReaderCollator_addReadSampleToQueryConditionCount(PRESCstReaderCollator *me,
                                                              PRESCstReaderCollatorRegisteredInstance *instance,
                                                              int filterIndex, uint32_t *queryConditionState,
                                                              const char *callingLocation) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_addReadSampleToQueryConditionCount",
                             me == nullptr || instance == nullptr || instance->filteredSampleCounts == nullptr,
                             "me == ((void *)0) || instance == ((void *)0)", return);
  // Checked ahead of the increment: were the count raised and the slot then refused, later samples
  // would find a non-zero count and the slot would stay unraised.
  if (stateSlot(me->_queueKind, instance->viewState, instance->instanceState, PRES_READ_SAMPLE_STATE) < 0) {
    PRES_COLLATOR_ERROR(callingLocation, &QEX_LOG_ANY_FAILURE_s, "illegal state");
    return;
  }
  if (instance->filteredSampleCounts[filterIndex].readCount++ == 0) {
    moveFilterSlot(me, instance, filterIndex, PRES_READ_SAMPLE_STATE, true, queryConditionState, callingLocation);
  }
}

// The unread twin of addReadSampleToQueryConditionCount. An instance can stand in both slots of a
// filter at once, when it has passing samples in both sample states.
void PRESCstReaderCollator_addSampleToQueryConditionCount(PRESCstReaderCollator *me,
                                                          PRESCstReaderCollatorRegisteredInstance *instance,
                                                          int filterIndex, uint32_t *queryConditionState,
                                                          const char *callingLocation) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_addSampleToQueryConditionCount",
                             me == nullptr || instance == nullptr || instance->filteredSampleCounts == nullptr,
                             "me == ((void *)0) || instance == ((void *)0)", return);
  if (stateSlot(me->_queueKind, instance->viewState, instance->instanceState, PRES_NOT_READ_SAMPLE_STATE) < 0) {
    PRES_COLLATOR_ERROR(callingLocation, &QEX_LOG_ANY_FAILURE_s, "illegal state");
    return;
  }
  // The old value is tested, so the slot is raised on the first unread passing sample. A third one
  // moves the count from 2 to 3 and changes nothing else.
  if (instance->filteredSampleCounts[filterIndex].notReadCount++ == 0) {
    moveFilterSlot(me, instance, filterIndex, PRES_NOT_READ_SAMPLE_STATE, true, queryConditionState, callingLocation);
  }
}

// Links a passing sample to a filter with a pooled node that joins two lists: the sample's
// filterMembership, used when the sample goes away, and a list on the filter's side, used when the
// filter goes away. It returns 0 when a pool gives no buffer, and in that case nothing has been
// linked. Counting is left to the caller.
int PRESCstReaderCollator_addSampleToQueryFilterQueueFnc(PRESCstReaderCollator *me,
                                                         PRESCstReaderCollatorRegisteredInstance *instance,
                                                         PRESCstReaderCollatorSample *sample, int filterIndex) {
  constexpr const char *METHOD = "PRESCstReaderCollator_addSampleToQueryFilterQueueFnc";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || instance == nullptr || sample == nullptr,
                             "me == ((void *)0) || instance == ((void *)0) || sample == ((void *)0)", return 0);
  auto *node = static_cast<SampleNode *>(REDAFastBufferPool_getBuffer(me->_sampleFilterMemberNodePool));
  if (node == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sampleFilterMemberNode");
    return 0;
  }
  // The zeroed fields matter later: a null instanceNode marks a node held directly by the filter,
  // and a null inlineList tells the removal that there is no list to unlink from.
  std::memset(static_cast<void *>(node), 0, sizeof(*node));
  // Without the owner, sampleNodeOfMembership could not get from the membership link back to this
  // node.
  node->membershipNode.owner = node;
  node->sample = sample;
  node->filterIndex = filterIndex;
  Filter &filter = me->_queryConditionFilterInfo[filterIndex];
  if (membersByInstance(me)) {
    PRESCstReaderCollatorFilteredSampleCount &slot = instance->filteredSampleCounts[filterIndex];
    // The first passing sample of an instance creates its instance node and hangs it on the
    // filter; later samples find it through slot.node. Each filter thus has at most one node per
    // instance.
    if (slot.node == nullptr) {
      auto *instanceNode = static_cast<InstanceNode *>(REDAFastBufferPool_getBuffer(me->_instanceFilterMemberNodePool));
      if (instanceNode == nullptr) {
        // The sample node is not linked anywhere yet, so it has to go back to its pool here or it
        // would be lost.
        REDAFastBufferPool_returnBuffer(me->_sampleFilterMemberNodePool, node);
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "instanceFilterMemberNode");
        return 0;
      }
      std::memset(static_cast<void *>(instanceNode), 0, sizeof(*instanceNode));
      REDAInlineList_init(&instanceNode->sampleList);
      // The node points into the instance's filteredSampleCounts array so that removal can clear
      // slot->node. The array must therefore stay in place as long as the node exists.
      instanceNode->slot = &slot;
      instanceNode->instance = instance;
      slot.node = instanceNode;
      REDAInlineList_addNodeToBackEA(&filter.memberList, &instanceNode->node);
    }
    node->instanceNode = slot.node;
    REDAInlineList_addNodeToBackEA(&slot.node->sampleList, &node->node);
  } else {
    // Here samples of different instances share one list. Adding at the back keeps them in the
    // order in which they were linked.
    REDAInlineList_addNodeToBackEA(&filter.memberList, &node->node);
  }
  REDAInlineList_addNodeToBackEA(&sample->filterMembership, &node->membershipNode.node);
  return 1;
}

// Decides for each sample of the entry whether it passes the filter, records that in the sample's
// two masks, then counts and links those that pass. A sample evaluated earlier skips the
// evaluation but is still counted and linked if its pass bit is set, so an entry must not be run
// twice for one filter without a removal between. On a return of 0, samples handled before the
// failing one keep their counts and nodes.
int PRESCstReaderCollator_evaluateEntryForQueryCondition(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                                         int filterIndex, int reEvaluate, REDABuffer *buffer,
                                                         uint32_t *queryConditionState, const char *callingLocation) {
  constexpr const char *METHOD = "PRESCstReaderCollator_evaluateEntryForQueryCondition";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || entry == nullptr || entry->instance == nullptr,
                             "me == ((void *)0) || entry == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, me->_queryConditionFilterInfo[filterIndex].evaluate == nullptr,
                             "me->_queryConditionFilterInfo[filterIndex].evaluate == ((void *)0)", return 0);
  Filter &filter = me->_queryConditionFilterInfo[filterIndex];
  Instance *instance = entry->instance;
  PRESCstReaderCollatorKeyedEntry *keyed = instance->keyedEntry;
  // One bit per filter is used in the sample masks and in the instance's cached mask alike; filter
  // 3 uses 0x8.
  const uint32_t m = 1u << filterIndex;
  // For filters whose result holds for the whole instance, an earlier result of the current
  // generation replaces the evaluation. The test is made once, before the loop, so with a stale
  // cache every sample of this entry is evaluated and the last one's result stays cached.
  const bool cacheCurrent =
      filter.perInstanceResults && PRESCstReaderCollatorKeyedEntry_hasQueryResult(keyed, me->_queryFilterGeneration, m);
  for (Sample *sample = firstSampleOf(entry); sample != nullptr; sample = nextSampleOf(sample)) {
    // Dropping the evaluated bit forces a fresh decision, which is needed when the bit may stem
    // from a former filter at the same index.
    if (reEvaluate) {
      sample->queryEvaluatedMask &= ~m;
    }
    // With neither data nor key there is nothing to hand to the filter. If the entry is the
    // instance's notAliveEntry, the sample passes unless a current cached result says otherwise
    // and _alwaysPassNotAliveSamples is off. In other entries the pass bit is left as it was.
    if (!sample->hasData && !sample->hasKey) {
      if (instance->notAliveEntry == entry) {
        bool pass = true;
        if (!me->_alwaysPassNotAliveSamples && cacheCurrent) {
          // For filter 1 the mask is 2, so a cachedQueryMask of 1 means the instance failed this
          // filter and the sample fails with it.
          pass = (keyed->cachedQueryMask & m) != 0;
        }
        sample->queryPassedMask = pass ? (sample->queryPassedMask | m) : (sample->queryPassedMask & ~m);
      }
      // Set for these samples as well, so that a later call without reEvaluate does not take them
      // for undecided.
      sample->queryEvaluatedMask |= m;
    } else if (!(sample->queryEvaluatedMask & m)) {
      PRESFilterSampleInfo info{};
      PRESFilterSampleInfo_initialize(&info, &sample->relatedOriginalVirtualWriterGuid,
                                      &sample->relatedOriginalVirtualSn, &sample->relatedSourceGuid,
                                      &sample->relatedReaderGuid, 0);
      // The pass bit is cleared first, and the evaluated bit is set only after a result exists. If
      // serialization fails and the method returns, the sample is left as not evaluated and not
      // passed.
      sample->queryPassedMask &= ~m;
      int pass = 0;
      if (cacheCurrent) {
        // The serialized form is used only when the collator filters that way, the filter has a
        // typeValue and it brings a function for streams. Otherwise the sample's user data goes
        // straight to evaluate.
        pass = (keyed->cachedQueryMask & m) != 0;
      } else if (filtersOnSerialized(me) && filter.typeValue != nullptr && filter.evaluateOnSerialized != nullptr) {
        // A buffer from the caller is reused for sample after sample. Without one, a buffer is
        // borrowed for this sample alone, and a non-null local.pointer later marks it as ours to
        // return.
        REDABuffer local{0, nullptr};
        REDABuffer *use = buffer;
        if (use == nullptr || use->pointer == nullptr) {
          local.pointer = PRESCstReaderCollator_getSampleBuffer(me, &local.length, sample->userData, -1, 0);
          use = &local;
        }
        if (use->pointer == nullptr) {
          PRES_COLLATOR_WARNING(METHOD, &PRESLog_COLLATOR_QUERY_CONDITION_MEMORY);
          return 0;
        }
        QEXCdrStream stream;
        QEXCdrStream_init(&stream);
        QEXCdrStream_set(&stream, use->pointer, use->length);
        const int serialized = me->_typePlugin->serializeFnc(me->_typePluginEndpointData, sample->userData, &stream, 1,
                                                             QEXCdrStream_getNativeEncapsulationId(), 1,
                                                             me->_property.endpointPluginQos);
        if (serialized) {
          // The length is cut to the bytes just written before the stream is rewound, so the
          // filter cannot read leftovers of a larger earlier sample in a shared buffer. After the
          // reset the current position would no longer give that length.
          QEXCdrStream_setBufferLength(&stream, QEXCdrStream_getCurrentPositionOffset(&stream));
          QEXCdrStream_resetPosition(&stream);
          pass = filter.evaluateOnSerialized(filter.filterData, filter.handle, &stream, &info);
        }
        // The return comes before the check for failure, so the borrowed buffer goes back on both
        // paths. The caller's own buffer is not touched.
        if (local.pointer != nullptr) {
          PRESCstReaderCollator_returnSampleBuffer(me, local.pointer);
        }
        if (!serialized) {
          PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "serialize failed");
          return 0;
        }
      } else {
        pass = filter.evaluate(filter.filterData, filter.handle, sample->userData, &info);
      }
      if (pass) {
        sample->queryPassedMask |= m;
      }
      // Storing the result lets later entries of the same instance skip the filter. It is stored
      // with the current generation, so it stops counting as current once that number moves on.
      if (filter.perInstanceResults && !cacheCurrent) {
        PRESCstReaderCollatorKeyedEntry_cacheQueryResult(keyed, me->_queryFilterGeneration, m, pass != 0);
      }
      sample->queryEvaluatedMask |= m;
    }
    if (sample->queryPassedMask & m) {
      // An illegal state skips this sample only. The loop goes on, and the method can still return
      // 1.
      if (stateSlot(me->_queueKind, instance->viewState, instance->instanceState, sample->sampleState) < 0) {
        PRES_COLLATOR_ERROR(callingLocation, &QEX_LOG_ANY_FAILURE_s, "illegal state");
        continue;
      }
      // The sample's own state picks the counter, so read samples that pass are kept apart from
      // unread ones, as conditions select between the two.
      if (sample->sampleState == PRES_NOT_READ_SAMPLE_STATE) {
        PRESCstReaderCollator_addSampleToQueryConditionCount(me, instance, filterIndex, queryConditionState,
                                                             callingLocation);
      } else {
        PRESCstReaderCollator_addReadSampleToQueryConditionCount(me, instance, filterIndex, queryConditionState,
                                                                 callingLocation);
      }
      if (!PRESCstReaderCollator_addSampleToQueryFilterQueueFnc(me, instance, sample, filterIndex)) {
        return 0;
      }
    }
  }
  return 1;
}

// Fills the filter slot, marks it active and, if the caller passes a state array, takes stock of
// the entries already there. With a null array no existing sample is evaluated, and the filter
// starts with an empty member list and zero state.
void PRESCstReaderCollator_addQueryConditionFilter(PRESCstReaderCollator *me, int filterIndex, void *reserved,
                                                   void *handle, PRESContentFilter_EvaluateFunction evaluate,
                                                   PRESContentFilter_EvaluateOnSerializedFunction evaluateOnSerialized,
                                                   void *filterData, int perInstanceResults, void *typeValue,
                                                   uint32_t *queryConditionState) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_addQueryConditionFilter",
                             me == nullptr || filterIndex < 0 || filterIndex >= me->_property.maxQueryConditionFilters,
                             "me == ((void *)0) || filterIndex < 0 || filterIndex >= maxQueryConditionFilters",
                             return);
  Filter &filter = me->_queryConditionFilterInfo[filterIndex];
  filter.reserved = reserved;
  filter.handle = handle;
  filter.evaluate = evaluate;
  filter.evaluateOnSerialized = evaluateOnSerialized;
  filter.filterData = filterData;
  filter.perInstanceResults = perInstanceResults;
  filter.typeValue = typeValue;
  // Every counter starts at zero: a slot reused by a topic-query collator leaves none behind.
  filter.state = 0;
  std::memset(filter.counters, 0, sizeof(filter.counters));
  // The mask bit makes the filter take part in removal and in getQueryConditionState; a slot
  // without it is treated as inactive.
  me->_queryConditionFilterMask |= 1u << filterIndex;
  // Counts the active filters with instance-wide results. removeQueryConditionFilter lowers it by
  // the same flag, so the flag must not change while the filter is active.
  if (perInstanceResults) {
    ++me->_instanceCachedFilterCount;
  }
  // The list has to be empty before the inventory below, which appends to it. Any links still in
  // it would be forgotten here, so an earlier filter at this index must have been removed first.
  REDAInlineList_init(&filter.memberList);
  if (queryConditionState != nullptr) {
    PRESCstReaderCollator_initializeQueryConditionInventory(me, filterIndex, queryConditionState);
  }
}

// Runs the new filter over the entries on the polled list and reports the state that results. The
// evaluation raises the counters from what they are, so they must be zero at the start, as
// addQueryConditionFilter leaves them.
void PRESCstReaderCollator_initializeQueryConditionInventory(PRESCstReaderCollator *me, int filterIndex,
                                                             uint32_t *queryConditionState) {
  constexpr const char *METHOD = "PRESCstReaderCollator_initializeQueryConditionInventory";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || queryConditionState == nullptr,
                             "me == ((void *)0) || queryConditionState == ((void *)0)", return);
  Filter &filter = me->_queryConditionFilterInfo[filterIndex];
  queryConditionState[1 + filterIndex] = 0;
  REDABuffer buffer{0, nullptr};
  // One buffer is taken for the whole walk when poolBufferMaxSize is negative. In other cases a
  // null buffer is passed on and the evaluation borrows one for each sample it has to serialize.
  if (filtersOnSerialized(me) && filter.typeValue != nullptr && me->_property.poolBufferMaxSize < 0) {
    buffer.pointer = PRESCstReaderCollator_getSampleBuffer(me, &buffer.length, nullptr, -1, 0);
    if (buffer.pointer == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "buffer");
      // Leaving here keeps the filter's word at 0 and does not set its bit in word 0, so the
      // filter is not reported.
      return;
    }
  }
  // Instances may hold results cached for a previous filter at this index. With a new generation
  // they are no longer current, and the filter is asked again.
  if (filter.perInstanceResults) {
    ++me->_queryFilterGeneration;
  }
  for (Entry *entry = me->_polledEntryFirst; entry != nullptr; entry = entry->polledNext) {
    // The 1 asks for re-evaluation, because the samples may carry evaluated bits from a former use
    // of this index.
    if (!PRESCstReaderCollator_evaluateEntryForQueryCondition(me, entry, filterIndex, 1,
                                                              buffer.pointer != nullptr ? &buffer : nullptr,
                                                              queryConditionState, METHOD)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "evaluate entry for query condition");
      // The walk ends at the first failure, but the state gathered so far is still reported below
      // and the shared buffer is still returned.
      break;
    }
  }
  // The bit is set even when no sample passed, so the caller learns that the filter's state is
  // known and zero.
  queryConditionState[0] |= 1u << filterIndex;
  queryConditionState[1 + filterIndex] = filter.state;
  if (buffer.pointer != nullptr) {
    PRESCstReaderCollator_returnSampleBuffer(me, buffer.pointer);
  }
}

uint32_t PRESCstReaderCollator_getReadConditionState(PRESCstReaderCollator *self) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getReadConditionState", self == nullptr, "self == ((void *)0)",
                             return 0);
  // The counting methods keep this word up to date whenever an instance enters or leaves a slot,
  // so no walk over the entries is needed here.
  return self->_readConditionState;
}

void PRESCstReaderCollator_getQueryConditionState(PRESCstReaderCollator *self, uint32_t *queryConditionState) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getQueryConditionState",
                             self == nullptr || queryConditionState == nullptr,
                             "self == ((void *)0) || queryConditionState == ((void *)0)", return);
  // Every active filter is listed, a zero state too: a reader that updates only the listed
  // filters must see the one whose last passing sample went away.
  queryConditionState[0] = self->_queryConditionFilterMask;
  // The array must have room for one word more than PRES_CST_READER_COLLATOR_QUERY_FILTER_MAX.
  // With filters 0 and 2 active, word 0 is 5, words 1 and 3 hold their states, and word 2 is
  // written as 0.
  for (int i = 0; i < PRES_CST_READER_COLLATOR_QUERY_FILTER_MAX; ++i) {
    queryConditionState[1 + i] =
        (self->_queryConditionFilterMask & (1u << i)) != 0 ? self->_queryConditionFilterInfo[i].state : 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Removal counterparts
// ---------------------------------------------------------------------------------------------
void PRESCstReaderCollator_removeEntryFromReadConditionCount(PRESCstReaderCollator *me,
                                                             PRESCstReaderCollatorEntry *entry,
                                                             const char *callingLocation) {
  // Takes a whole entry out of the read-condition counters. It works from the entry's current
  // sample and read counts and the instance's current states, so it has to run before any of these
  // change.
  constexpr const char *METHOD = "PRESCstReaderCollator_removeEntryFromReadConditionCount";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || entry == nullptr || entry->instance == nullptr,
                             "me == ((void *)0) || entry == ((void *)0)", return);
  Instance *instance = entry->instance;
  // Only the slot for read samples is looked up. The unread slot of the same view and instance
  // state lies directly above it, which is why the code below uses slot + 1.
  const int slot = stateSlot(me->_queueKind, instance->viewState, instance->instanceState, PRES_READ_SAMPLE_STATE);
  if (slot < 0) {
    PRES_COLLATOR_ERROR(callingLocation != nullptr ? callingLocation : METHOD, &QEX_LOG_ANY_FAILURE_s,
                        "illegal state");
    return;
  }
  // An entry with 3 samples of which 1 is read counts on both sides: 1 < 3 takes it off the unread
  // count here, and 1 > 0 takes it off the read count below. The tests for a count above zero keep
  // the counters from going negative.
  if (entry->readCount < sampleCountOf(entry) && instance->unreadEntryCount > 0 && --instance->unreadEntryCount == 0) {
    decrementSlot(me->_readConditionCounts, &me->_readConditionState, slot + 1);
  }
  if (entry->readCount > 0 && instance->readEntryCount > 0 && --instance->readEntryCount == 0) {
    decrementSlot(me->_readConditionCounts, &me->_readConditionState, slot);
  }
}

// Takes one sample out, which matters to the counters only if it is the last of its sample state
// in the entry. The sample must still be included in the entry's readCount and sample count when
// this is called, since the tests below compare against the totals before removal.
void PRESCstReaderCollator_removeSampleFromReadConditionCount(PRESCstReaderCollator *me,
                                                              PRESCstReaderCollatorEntry *entry,
                                                              PRESCstReaderCollatorSample *sample,
                                                              const char *callingLocation) {
  constexpr const char *METHOD = "PRESCstReaderCollator_removeSampleFromReadConditionCount";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || entry == nullptr || sample == nullptr || entry->instance == nullptr,
                             "me == ((void *)0) || entry == ((void *)0) || sample == ((void *)0)", return);
  Instance *instance = entry->instance;
  const int slot = stateSlot(me->_queueKind, instance->viewState, instance->instanceState, PRES_READ_SAMPLE_STATE);
  // The sample state must be exactly one of the two values; anything else is reported and leaves
  // all counts as they are.
  if (slot < 0 || (sample->sampleState != PRES_READ_SAMPLE_STATE && sample->sampleState != PRES_NOT_READ_SAMPLE_STATE)) {
    PRES_COLLATOR_ERROR(callingLocation != nullptr ? callingLocation : METHOD, &QEX_LOG_ANY_FAILURE_s,
                        "illegal state");
    return;
  }
  if (sample->sampleState == PRES_READ_SAMPLE_STATE) {
    // A readCount of 1 means this sample is the only read one, so the entry stops counting as
    // read. The slot follows only if no other entry of the instance has read samples.
    if (entry->readCount == 1 && instance->readEntryCount > 0 && --instance->readEntryCount == 0) {
      decrementSlot(me->_readConditionCounts, &me->_readConditionState, slot);
    }
  } else if (entry->readCount == sampleCountOf(entry) - 1 && instance->unreadEntryCount > 0 &&
             --instance->unreadEntryCount == 0) {
    // Reached when this was the last unread sample of the instance's last unread entry. With 3
    // samples and 2 read, 2 == 3 - 1 holds and the entry stops being unread; with 1 read, 1
    // differs from 2 and another unread sample remains.
    decrementSlot(me->_readConditionCounts, &me->_readConditionState, slot + 1);
  }
}

// Lowers the per-instance counts of each active filter the sample passed. The sample's pass bits
// stay set, so a second call for the same sample would lower the counts again. It must run while
// sampleState and the instance's states are still those the sample was counted under.
void PRESCstReaderCollator_removeSampleFromQueryConditionCounts(PRESCstReaderCollator *me,
                                                                PRESCstReaderCollatorRegisteredInstance *instance,
                                                                PRESCstReaderCollatorSample *sample,
                                                                uint32_t *queryConditionState,
                                                                const char *callingLocation) {
  constexpr const char *METHOD = "PRESCstReaderCollator_removeSampleFromQueryConditionCounts";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || instance == nullptr || sample == nullptr,
                             "me == ((void *)0) || instance == ((void *)0) || sample == ((void *)0)", return);
  // An instance without per-filter counts has nothing to take back, so this is a normal exit and
  // not an error.
  if (instance->filteredSampleCounts == nullptr) {
    return;
  }
  if (stateSlot(me->_queueKind, instance->viewState, instance->instanceState, sample->sampleState) < 0) {
    PRES_COLLATOR_ERROR(callingLocation != nullptr ? callingLocation : METHOD, &QEX_LOG_ANY_FAILURE_s,
                        "illegal state");
    return;
  }
  // Visits just the set bits: mask & (mask - 1) drops the lowest one. A mask of 10, binary 1010,
  // gives filter 1, then becomes 8 and gives filter 3. The loop condition also keeps zero away
  // from __builtin_ctz, whose result is undefined for it.
  for (uint32_t mask = sample->queryPassedMask & me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
    const int i = __builtin_ctz(mask);
    PRESCstReaderCollatorFilteredSampleCount &slot = instance->filteredSampleCounts[i];
    // A reference, so the decrement below lands in the instance's own count.
    int32_t &count = sample->sampleState == PRES_READ_SAMPLE_STATE ? slot.readCount : slot.notReadCount;
    if (count > 0 && --count == 0) {
      moveFilterSlot(me, instance, i, sample->sampleState, false, queryConditionState, callingLocation);
    }
  }
}

// Releases all nodes that tie the sample to filters, together with instance nodes that become
// empty by it. Counts and masks are not changed here; removeSampleFromQueryConditionCounts does
// the counting part.
void PRESCstReaderCollator_removeSampleFromQueryConditionFilters(PRESCstReaderCollator *me,
                                                                 PRESCstReaderCollatorSample *sample) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_removeSampleFromQueryConditionFilters",
                             me == nullptr || sample == nullptr, "me == ((void *)0) || sample == ((void *)0)", return);
  while (REDAInlineListNode *m = REDAInlineList_getFirst(&sample->filterMembership)) {
    SampleNode *node = sampleNodeOfMembership(m);
    REDAInlineList_removeNodeEA(&sample->filterMembership, m);
    // Takes the node off the filter's side, which is either the instance node's sample list or the
    // filter's member list. The link itself knows which list it is in.
    if (node->node.inlineList != nullptr) {
      REDAInlineList_removeNodeEA(node->node.inlineList, &node->node);
    }
    // Read before the node goes back to the pool, after which its fields must no longer be used.
    InstanceNode *instanceNode = node->instanceNode;
    REDAFastBufferPool_returnBuffer(me->_sampleFilterMemberNodePool, node);
    if (instanceNode != nullptr && REDAInlineList_getFirst(&instanceNode->sampleList) == nullptr) {
      // With slot->node cleared, the next passing sample of this instance builds a new instance
      // node and does not append to a released one.
      instanceNode->slot->node = nullptr;
      if (instanceNode->node.inlineList != nullptr) {
        REDAInlineList_removeNodeEA(instanceNode->node.inlineList, &instanceNode->node);
      }
      REDAFastBufferPool_returnBuffer(me->_instanceFilterMemberNodePool, instanceNode);
    }
  }
}

// Makes the filter slot free for reuse: functions, mask bit, state, counters and members all go.
// With evaluate null, an evaluation at this index stops at its precondition.
void PRESCstReaderCollator_removeQueryConditionFilter(PRESCstReaderCollator *me, int filterIndex) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_removeQueryConditionFilter",
                             me == nullptr || filterIndex < 0 || filterIndex >= me->_property.maxQueryConditionFilters,
                             "me == ((void *)0)", return);
  Filter &filter = me->_queryConditionFilterInfo[filterIndex];
  filter.handle = nullptr;
  filter.evaluate = nullptr;
  filter.evaluateOnSerialized = nullptr;
  // The mask bit is tested while it is still set, before the line below clears it. A second
  // removal of the same index thus does not lower the count twice.
  if ((me->_queryConditionFilterMask & (1u << filterIndex)) != 0 && filter.perInstanceResults) {
    --me->_instanceCachedFilterCount;
  }
  me->_queryConditionFilterMask &= ~(1u << filterIndex);
  filter.state = 0;
  std::memset(filter.counters, 0, sizeof(filter.counters));
  PRESCstReaderCollator_removeFilterMembership(me, filterIndex);
}

// Drops all members of one filter, clears its per-instance counts and removes its bits from the
// member samples. The filter's own counters are not lowered one by one, since
// removeQueryConditionFilter zeroes them as a whole.
void PRESCstReaderCollator_removeFilterMembership(PRESCstReaderCollator *me, int filterIndex) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_removeFilterMembership", me == nullptr, "me == ((void *)0)",
                             return);
  Filter &filter = me->_queryConditionFilterInfo[filterIndex];
  // A mask with every bit but the filter's, so results of other filters survive; for filter 2 it
  // is 0xFFFFFFFB.
  const uint32_t keep = ~(1u << filterIndex);
  if (membersByInstance(me)) {
    while (REDAInlineListNode *n = REDAInlineList_getFirst(&filter.memberList)) {
      auto *instanceNode = reinterpret_cast<InstanceNode *>(n);
      REDAInlineList_removeNodeEA(&filter.memberList, n);
      Instance *instance = instanceNode->instance;
      // The cached instance result belongs to the filter being removed. Clearing its bit and the
      // generation keeps a later filter at this index from taking it over.
      instance->keyedEntry->cachedQueryMask &= keep;
      instance->keyedEntry->queryGeneration = 0;
      instanceNode->slot->readCount = 0;
      instanceNode->slot->notReadCount = 0;
      // The sample nodes go before the instance node, because the head of their list lives inside
      // it. The cast relies on the list link standing at the start of a sample node.
      PRESCstReaderCollator_removeSampleNodesFromFilter(
          me, reinterpret_cast<SampleNode *>(REDAInlineList_getFirst(&instanceNode->sampleList)), keep);
      instanceNode->slot->node = nullptr;
      REDAFastBufferPool_returnBuffer(me->_instanceFilterMemberNodePool, instanceNode);
    }
  } else {
    // The per-instance counts of the condition are cleared instance by instance.
    for (Instance *instance = me->_registeredInstanceFirst; instance != nullptr; instance = instance->next) {
      // Members hang directly on the filter in this mode, so no list leads to the instances
      // concerned and the registered instances are walked. Those without a counts array are passed
      // over.
      if (instance->filteredSampleCounts != nullptr) {
        instance->filteredSampleCounts[filterIndex] = PRESCstReaderCollatorFilteredSampleCount{0, 0, nullptr};
      }
    }
    PRESCstReaderCollator_removeSampleNodesFromFilter(
        me, reinterpret_cast<SampleNode *>(REDAInlineList_getFirst(&filter.memberList)), keep);
  }
  // removeSampleNodesFromFilter releases nodes without unlinking them from this list, so its head
  // would point at released buffers if it were not reset.
  REDAInlineList_init(&filter.memberList);
}

// Walks a chain of sample nodes by their next links and releases each. The nodes are unlinked from
// their samples but not from the list being walked, so the caller must discard or reset that list
// afterwards.
void PRESCstReaderCollator_removeSampleNodesFromFilter(PRESCstReaderCollator *me,
                                                       PRESCstReaderCollatorSampleFilterMemberNode *first,
                                                       uint32_t keepMask) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_removeSampleNodesFromFilter", me == nullptr, "me == ((void *)0)",
                             return);
  for (SampleNode *node = first; node != nullptr;) {
    // Fetched first, because the node is back in the pool by the time the loop moves on.
    SampleNode *next = reinterpret_cast<SampleNode *>(node->node.next);
    node->sample->queryPassedMask &= keepMask;
    // The evaluated bit goes as well, so a new filter at this index is really asked about the
    // sample and does not inherit an answer.
    node->sample->queryEvaluatedMask &= keepMask;
    // If the sample kept this link, removeSampleFromQueryConditionFilters would later follow it to
    // a released node.
    REDAInlineList_removeNodeEA(&node->sample->filterMembership, &node->membershipNode.node);
    REDAFastBufferPool_returnBuffer(me->_sampleFilterMemberNodePool, node);
    node = next;
  }
}

// The full removal of one visible sample: read-condition counts, query counts, filter nodes, then
// indexes. Call it while the sample is still part of its entry and all states are unchanged, since
// each step derives its slots or its sample info from them.
void pres_collator::removeVisibleSampleFromCounts(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                                  PRESCstReaderCollatorSample *sample, uint32_t *queryConditionState,
                                                  const char *callingLocation) {
  PRESCstReaderCollator_removeSampleFromReadConditionCount(me, entry, sample, callingLocation);
  // With no active filter there is no count or node to take back, so both query steps are skipped.
  if (me->_queryConditionFilterMask != 0) {
    PRESCstReaderCollator_removeSampleFromQueryConditionCounts(me, entry->instance, sample, queryConditionState,
                                                               callingLocation);
    PRESCstReaderCollator_removeSampleFromQueryConditionFilters(me, sample);
  }
  // The index manager is used only when at least one index exists.
  if (me->_indexCount > 0) {
    PRESCstReaderCollator_removeSampleFromIndexManager(me->_indexManager, sample);
  }
}

// ---------------------------------------------------------------------------------------------
// Indexes
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_createIndex(PRESCstReaderCollator *self, const char *index_name,
                                      PRESReaderQueueIndexCompareFunction compareFnc, REDAExclusiveArea *conditionEa,
                                      int32_t userObjectSize, int32_t userObjectAlignment) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_createIndex", self == nullptr, "self == ((void *)0)", return 0);
  return PRESStore_createIndex(self, index_name, compareFnc, conditionEa, userObjectSize, userObjectAlignment);
}

int PRESCstReaderCollator_deleteIndex(PRESCstReaderCollator *self, const char *index_name, int *failReason) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_deleteIndex", self == nullptr, "self == ((void *)0)", return 0);
  // When the precondition fails, failReason is left unwritten, so a caller should set it
  // beforehand if it reads it after a 0.
  return PRESStore_deleteIndex(self, index_name, failReason);
}

PRESPsIndexCondition *PRESCstReaderCollator_createIndexCondition(PRESCstReaderCollator *self, void *owner,
                                                                 const char *indexName,
                                                                 const PRESSampleInfo *presSampleInfo,
                                                                 int32_t sampleStateMask, int32_t viewStateMask,
                                                                 int32_t instanceStateMask) {
  constexpr const char *METHOD = "PRESCstReaderCollator_createIndexCondition";
  PRES_COLLATOR_PRECONDITION(METHOD, self == nullptr, "self == ((void *)0)", return nullptr);
  PRESPsIndexCondition *condition = PRESStore_createIndexCondition(self, owner, indexName, presSampleInfo,
                                                                   sampleStateMask, viewStateMask, instanceStateMask);
  // The failure is logged here, but the null still goes back to the caller, who has to check for
  // it.
  if (condition == nullptr) PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "index condition from index manager");
  return condition;
}

int PRESCstReaderCollator_deleteIndexCondition(PRESCstReaderCollator *self, void *owner,
                                               PRESPsIndexCondition *indexCondition) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_deleteIndexCondition", self == nullptr || indexCondition == nullptr,
                             "self == ((void *)0) || indexCondition == ((void *)0)", return 0);
  return PRESStore_deleteIndexCondition(self, owner, indexCondition);
}

int PRESCstReaderCollator_containsIndexCondition(PRESCstReaderCollator *self, void *owner,
                                                 PRESPsIndexCondition *indexCondition) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_containsIndexCondition", self == nullptr, "self == ((void *)0)",
                             return 0);
  // Asks the index manager directly, unlike creation and deletion, which go through PRESStore. The
  // condition pointer is passed on without a null check here.
  return PRESReaderQueueIndexManager_containsIndexCondition(self->_indexManager, owner, indexCondition);
}

void PRESCstReaderCollator_getIndexConditionLists(PRESCstReaderCollator *self, REDAInlineList **outActiveList,
                                                  REDAInlineList **outInactivatedList) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getIndexConditionLists", self == nullptr, "self == ((void *)0)",
                             return);
  PRESReaderQueueIndexManager_getIndexConditionLists(self->_indexManager, outActiveList, outInactivatedList);
}

// All samples of the entry get indexed or none: a failure undoes what this call has added.
int PRESCstReaderCollator_addEntryToIndexManager(PRESReaderQueueIndexManager *indexManager,
                                                 PRESCstReaderCollatorEntry *entry) {
  constexpr const char *METHOD = "PRESCstReaderCollator_addEntryToIndexManager";
  PRES_COLLATOR_PRECONDITION(METHOD, indexManager == nullptr || entry == nullptr,
                             "indexManager == ((void *)0) || entry == ((void *)0)", return 0);
  for (Sample *sample = firstSampleOf(entry); sample != nullptr; sample = nextSampleOf(sample)) {
    if (!PRESCstReaderCollator_addSampleToIndexManager(indexManager, sample)) {
      // Removes the samples ahead of the failing one, which was not added itself. If the third of
      // three samples fails, the first two are taken out and 0 is returned.
      for (Sample *added = firstSampleOf(entry); added != sample; added = nextSampleOf(added)) {
        PRESCstReaderCollator_removeSampleFromIndexManager(indexManager, added);
      }
      return 0;
    }
  }
  return 1;
}

int PRESCstReaderCollator_addSampleToIndexManager(PRESReaderQueueIndexManager *indexManager,
                                                  PRESCstReaderCollatorSample *sample) {
  constexpr const char *METHOD = "PRESCstReaderCollator_addSampleToIndexManager";
  PRES_COLLATOR_PRECONDITION(METHOD, indexManager == nullptr || sample == nullptr,
                             "indexManager == ((void *)0) || sample == ((void *)0)", return 0);
  PRESSampleInfo info{};
  // The index manager gets a sample info built from the sample's current fields along with the
  // sample pointer, so these fields must be complete before the sample is added.
  PRESCstReaderCollator_loanedSampleInfoFromSample(&info, sample);
  if (!PRESReaderQueueIndexManager_addSample(indexManager, sample, &info)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "index sample");
    return 0;
  }
  return 1;
}

void PRESCstReaderCollator_removeEntryFromIndexManager(PRESReaderQueueIndexManager *indexManager,
                                                       PRESCstReaderCollatorEntry *entry) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_removeEntryFromIndexManager",
                             indexManager == nullptr || entry == nullptr,
                             "indexManager == ((void *)0) || entry == ((void *)0)", return);
  for (Sample *sample = firstSampleOf(entry); sample != nullptr; sample = nextSampleOf(sample)) {
    PRESCstReaderCollator_removeSampleFromIndexManager(indexManager, sample);
  }
}

// The index manager is given only the info, not the sample pointer. The sample must therefore
// still be intact and yield the info it is indexed under.
void PRESCstReaderCollator_removeSampleFromIndexManager(PRESReaderQueueIndexManager *indexManager,
                                                        PRESCstReaderCollatorSample *sample) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_removeSampleFromIndexManager",
                             indexManager == nullptr || sample == nullptr,
                             "indexManager == ((void *)0) || sample == ((void *)0)", return);
  PRESSampleInfo info{};
  PRESCstReaderCollator_loanedSampleInfoFromSample(&info, sample);
  PRESReaderQueueIndexManager_removeSample(indexManager, &info);
}

void PRESCstReaderCollator_updateSampleInIndexManager(PRESReaderQueueIndexManager *indexManager,
                                                      PRESCstReaderCollatorSample *sample) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_updateSampleInIndexManager",
                             indexManager == nullptr || sample == nullptr,
                             "indexManager == ((void *)0) || sample == ((void *)0)", return);
  PRESSampleInfo info{};
  // The info is built anew at each call, so the update has to follow the change of the sample's or
  // instance's state; called before it, the old states would be passed on again.
  PRESCstReaderCollator_loanedSampleInfoFromSample(&info, sample);
  PRESReaderQueueIndexManager_updateSample(indexManager, &info);
}

// Passes a change of an instance's states on to the indexes. They hold samples and not instances,
// so every sample of every entry of the instance is updated singly. Call it after the new states
// have been stored in the instance.
void PRESCstReaderCollator_updateInstanceInIndexManager(PRESCstReaderCollator *me,
                                                        PRESCstReaderCollatorRegisteredInstance *instance) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_updateInstanceInIndexManager", me == nullptr || instance == nullptr,
                             "me == ((void *)0) || instance == ((void *)0)", return);
  // Every index keeps the states it was last given, also while no condition selects by view or
  // instance state: a condition created later counts and reads by those states.
  if (me->_indexCount <= 0) {
    return;
  }
  for (Entry *entry = firstEntryOf(instance); entry != nullptr; entry = nextInInstance(entry)) {
    for (Sample *sample = firstSampleOf(entry); sample != nullptr; sample = nextSampleOf(sample)) {
      PRESCstReaderCollator_updateSampleInIndexManager(me->_indexManager, sample);
    }
  }
}
