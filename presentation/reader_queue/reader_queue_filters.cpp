// The unkeyed reader queue's query-condition filters (which visible samples pass each filter and
// how many of them are READ and NOT_READ) and the forwarding of the reader's index operations to
// the queue's index manager.
#include "presentation/reader_queue/reader_queue_filters.h"

#include "cdr/stream.h"
#include "platform/log.h"
#include "presentation/collator/reader_collator_internal.h"
#include "presentation/pres_log.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/sample_info.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_read.h"

namespace {

// Maintains, for each query-condition slot, the list of visible samples that pass its filter and
// their READ and NOT_READ counts, and turns those counts into state words. Installing a filter
// resets its slot and then walks the polled entries, evaluating, counting and linking each passing
// sample. Changes are reported in an array of 33 words: word 0 is a bit mask of slots, word 1 + i
// the state of slot i. The same bit numbering is used in the queue's filter mask and in each
// sample's evaluated and passed masks. The rest hands samples to the index manager through a
// temporary sample info built from the sample.
#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (COND), (TEXT), ACTION)
#define PRES_QUEUE_ERROR(METHOD, ...) PRES_logError(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), __VA_ARGS__)

// One bit per filter in a uint32_t mask, so 32 is a hard ceiling: a larger value would make 1u <<
// i undefined. Change records must hold 1 + 32 = 33 words, since slot 31 writes to word 32.
constexpr int FILTER_MAX = 32;
constexpr int32_t READ_STATE = 1;
constexpr int32_t NOT_READ_STATE = 2;

// Reads me, so callers test me for null first in the same condition and rely on short-circuiting.
// With maxQueryConditionFilters at 4, indexes 0 to 3 pass and 4 is refused; with the filter array
// absent every index is refused.
bool validFilterIndex(const PRESPsReaderQueue *me, int filterIndex) {
  return filterIndex >= 0 && filterIndex < FILTER_MAX && filterIndex < me->_property.maxQueryConditionFilters &&
         me->_queryConditionFilterInfo != nullptr;
}

using pres_collator::filtersOnSerialized;

}  // namespace

// Checks nothing, so the index must already be validated and the filter array present. View state,
// instance state and queue kind belong to the queue as a whole, because an unkeyed queue has a
// single instance; only the two counts differ between filters.
uint32_t PRESPsReaderQueue_queryFilterStateWord(PRESPsReaderQueue *me, int filterIndex) {
  const PRESPsReaderQueueQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[filterIndex];
  return PRESReadCondition_computeQueueState(filter.readCount, filter.notReadCount,
                                             static_cast<uint32_t>(me->_viewState),
                                             static_cast<uint32_t>(me->_instanceState),
                                             static_cast<uint32_t>(me->_queueKind));
}

// Call it after the count has changed: the word is computed from the counts as they stand now. For
// filter 2 it sets bit 2 of word 0 and overwrites word 3. Bits already set for other filters stay,
// so one record can gather several changes.
void PRESPsReaderQueue_markQueryFilterChanged(PRESPsReaderQueue *me, int filterIndex,
                                              uint32_t *queryConditionState) {
  if (queryConditionState == nullptr) return;
  queryConditionState[0] |= 1u << filterIndex;
  queryConditionState[1 + filterIndex] = PRESPsReaderQueue_queryFilterStateWord(me, filterIndex);
}

// The counts are kept even when there is no change record; only the reporting is skipped. The
// caller must pass the state the sample was counted under: counting in as NOT_READ and out as READ
// would leave both counters off by one.
void PRESPsReaderQueue_countSampleInQueryFilter(PRESPsReaderQueue *me, int filterIndex, int32_t sampleState,
                                                int up, uint32_t *queryConditionState) {
  PRESPsReaderQueueQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[filterIndex];
  // Any state other than READ goes to the NOT_READ counter.
  int32_t &count = sampleState == READ_STATE ? filter.readCount : filter.notReadCount;
  if (up) {
    // The post-increment tests the old value: going from 0 to 1 marks the filter, going from 1 to
    // 2 does not, as the filter already had a sample in that state.
    if (count++ == 0) PRESPsReaderQueue_markQueryFilterChanged(me, filterIndex, queryConditionState);
  } else if (count > 0 && --count == 0) {
    // Reached only when the last sample of that state leaves, 1 to 0. A count already at 0 is left
    // alone and so can't go negative.
    PRESPsReaderQueue_markQueryFilterChanged(me, filterIndex, queryConditionState);
  }
}

uint32_t PRESPsReaderQueue_getReadConditionState(PRESPsReaderQueue *self) {
  // The condition given to the macro describes the violation, not the requirement; the last
  // argument is the statement that leaves the method.
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getReadConditionState", self == nullptr, "self == ((void *)0)",
                          return 0);
  // Same computation as for a filter's word, but from the counts of the whole queue, so it covers
  // samples that pass no filter.
  return PRESReadCondition_computeQueueState(self->_readEntryCount, self->_unreadEntryCount,
                                             static_cast<uint32_t>(self->_viewState),
                                             static_cast<uint32_t>(self->_instanceState),
                                             static_cast<uint32_t>(self->_queueKind));
}

void PRESPsReaderQueue_getQueryConditionState(PRESPsReaderQueue *self, uint32_t *queryConditionState) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getQueryConditionState",
                          self == nullptr || queryConditionState == nullptr,
                          "self == ((void *)0) || queryConditionState == ((void *)0)", return);
  // Every installed filter is listed, a zero state too: a reader that brings only the listed
  // filters up to date must see the one whose last passing sample went away.
  queryConditionState[0] = self->_queryConditionFilterInfo != nullptr ? self->_queryConditionFilterMask : 0;
  // Writes all 32 words whatever the mask holds. With mask 0b101, words 1 and 3 get computed
  // states and the others 0. When the filter array is null the mask word was set to 0 above, so
  // the array is never indexed.
  for (int i = 0; i < FILTER_MAX; ++i) {
    queryConditionState[1 + i] =
        (queryConditionState[0] & (1u << i)) != 0 ? PRESPsReaderQueue_queryFilterStateWord(self, i) : 0;
  }
}

// One node joins two lists: the filter's members, found through node, and the sample's
// memberships, found through membershipNode. This lets a sample leave its filters and a filter
// drop its samples without searching. There is no check for duplicates, so link a sample to a
// given filter only once.
int PRESPsReaderQueue_addSampleToQueryFilterQueueFnc(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample,
                                                     int filterIndex) {
  constexpr const char *METHOD = "PRESPsReaderQueue_addSampleToQueryFilterQueueFnc";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || sample == nullptr || !validFilterIndex(me, filterIndex),
                          "me == ((void *)0) || sample == ((void *)0)", return 0);
  auto *node = static_cast<PRESPsReaderQueueSampleFilterMemberNode *>(
      REDAFastBufferPool_getBuffer(me->_sampleFilterMemberNodePool));
  // Nothing has been linked yet, so failing here leaves both lists as they were.
  if (node == nullptr) {
    PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sampleFilterMemberNode");
    return 0;
  }
  REDAInlineListNode_init(&node->node);
  REDAInlineListNode_init(&node->membershipNode.node);
  // The membership node is not at the start of the structure; owner is the way back from it to the
  // enclosing node when walking a sample's memberships.
  node->membershipNode.owner = node;
  node->sample = sample;
  node->filterIndex = filterIndex;
  REDAInlineList_addNodeToBackEA(&me->_queryConditionFilterInfo[filterIndex].memberList, &node->node);
  REDAInlineList_addNodeToBackEA(&sample->filterMembership, &node->membershipNode.node);
  return 1;
}

// Each sample's verdict is kept in two bit masks: one says that this filter has judged it, the
// other that it passed. A remembered verdict saves the evaluation but not the counting and
// linking, so calling this twice for the same entry and filter would count its passing samples
// twice.
int PRESPsReaderQueue_evaluateEntryForQueryCondition(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                                     int filterIndex, int reset, REDABuffer *buffer,
                                                     uint32_t *queryConditionState, const char *callingLocation) {
  constexpr const char *METHOD = "PRESPsReaderQueue_evaluateEntryForQueryCondition";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || entry == nullptr || queryConditionState == nullptr ||
                              callingLocation == nullptr || !validFilterIndex(me, filterIndex),
                          "me == ((void *)0) || entry == ((void *)0) || queryConditionState == ((void *)0)",
                          return 0);
  PRESPsReaderQueueQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[filterIndex];
  // The plain evaluate function is required even when the serialized one ends up being used.
  PRES_QUEUE_PRECONDITION(METHOD, filter.evaluate == nullptr,
                          "me->_queryConditionFilterInfo[filterIndex].evaluate == ((void *)0)", return 0);
  const uint32_t bit = 1u << filterIndex;
  // The serialized form is used only when the queue filters on it, the filter has a typeValue and
  // it supplies a serialized evaluator; otherwise the filter sees the deserialized user data.
  const bool serialized = filtersOnSerialized(me) && filter.typeValue != nullptr && filter.evaluateOnSerialized != nullptr;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sampleList); n != nullptr;
       n = n->next) {
    // The list node is the first member of a sample, so the node's address is also the sample's.
    auto *sample = reinterpret_cast<PRESPsReaderQueueSample *>(n);
    // Done before the skip below, so that a sample without data also loses a verdict left by an
    // earlier filter in this slot.
    if (reset) sample->queryEvaluatedMask &= ~bit;
    // A sample that carries no user data of its own gives the filter nothing to look at, so it is
    // neither evaluated nor counted, nor linked.
    if (!sample->ownsUserData || sample->userData == nullptr) continue;
    if ((sample->queryEvaluatedMask & bit) == 0) {
      // The old verdict is cleared first. If serialization fails below, the sample is left neither
      // passed nor evaluated, and a later call evaluates it again.
      sample->queryPassedMask &= ~bit;
      PRESFilterSampleInfo info{};
      PRESFilterSampleInfo_initialize(&info, &sample->relatedOriginalVirtualWriterGuid,
                                      &sample->relatedOriginalVirtualSn, &sample->relatedSourceGuid,
                                      &sample->relatedReaderGuid, 0);
      int pass = 0;
      if (serialized) {
        // A filter on the serialized form needs somewhere to write the sample; without a buffer
        // the whole entry stops here with 0, and samples handled before this one stay counted.
        if (buffer == nullptr || buffer->pointer == nullptr) {
          PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_s, "serialize failed");
          return 0;
        }
        QEXCdrStream stream;
        QEXCdrStream_init(&stream);
        // The stream is set to the start of the shared buffer for each sample, so one sample's
        // bytes overwrite those of the one before. An evaluator must not keep pointers into it.
        QEXCdrStream_set(&stream, buffer->pointer, buffer->length);
        if (!me->_typePlugin->serializeFnc(me->_typePluginEndpointData, sample->userData, &stream, 0, 1, 1,
                                           me->_property.endpointPluginQos)) {
          PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_s, "serialize failed");
          return 0;
        }
        // The order matters: the length is cut to what was written, and only then is the position
        // rewound. With a 1024-byte buffer and a 60-byte sample, the evaluator gets a 60-byte
        // stream at position 0; rewinding first would give it length 0.
        QEXCdrStream_setBufferLength(&stream, QEXCdrStream_getCurrentPositionOffset(&stream));
        QEXCdrStream_resetPosition(&stream);
        pass = filter.evaluateOnSerialized(filter.filterData, filter.handle, &stream, &info);
      } else {
        pass = filter.evaluate(filter.filterData, filter.handle, sample->userData, &info);
      }
      if (pass) sample->queryPassedMask |= bit;
      // Set only after an evaluator has really run, whether the sample passed or not.
      sample->queryEvaluatedMask |= bit;
    }
    // Outside the evaluation block on purpose: a sample whose verdict was remembered is counted
    // and linked too.
    if ((sample->queryPassedMask & bit) != 0) {
      PRESPsReaderQueue_countSampleInQueryFilter(me, filterIndex, sample->sampleState, 1, queryConditionState);
      if (!PRESPsReaderQueue_addSampleToQueryFilterQueueFnc(me, sample, filterIndex)) return 0;
    }
  }
  return 1;
}

// Clears the state word of this slot only; the changed mask and the other words keep what the
// caller gathered before. The filter's counts and member list must be empty on entry, since
// everything found is added to them.
void PRESPsReaderQueue_initializeQueryConditionInventory(PRESPsReaderQueue *me, int filterIndex,
                                                         uint32_t *queryConditionState) {
  constexpr const char *METHOD = "PRESPsReaderQueue_initializeQueryConditionInventory";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || queryConditionState == nullptr || !validFilterIndex(me, filterIndex),
                          "me == ((void *)0) || queryConditionState == ((void *)0)", return);
  queryConditionState[1 + filterIndex] = 0;
  const PRESPsReaderQueueQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[filterIndex];
  REDABuffer buffer{0, nullptr};
  if (filtersOnSerialized(me) && filter.typeValue != nullptr && me->_property.poolBufferMaxSize < 0) {
    int32_t size = 0;
    // One scratch buffer is borrowed for the whole walk and reused for every sample, rather than
    // one per sample.
    buffer.pointer = PRESPsReaderQueue_getSampleBuffer(me, &size, nullptr, -1, 0);
    if (buffer.pointer == nullptr) {
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "buffer");
      return;
    }
    buffer.length = size;
  }
  for (PRESPsReaderQueueEntry *entry = me->_polledEntryFirst; entry != nullptr; entry = entry->polledNext) {
    // Reset is 1 because the slot may have held another filter before, and the samples' mask bits
    // could still carry that filter's verdicts.
    if (!PRESPsReaderQueue_evaluateEntryForQueryCondition(me, entry, filterIndex, 1,
                                                          buffer.pointer != nullptr ? &buffer : nullptr,
                                                          queryConditionState, METHOD)) {
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "evaluate sample for query condition");
      // Leaves the loop instead of the method, so that the scratch buffer is still given back at
      // the end.
      break;
    }
  }
  if (me->_pseudoSamplePresent) {
    for (int i = 0; i < FILTER_MAX; ++i) {
      if ((me->_queryConditionFilterMask & (1u << i)) == 0) continue;
      PRESPsReaderQueue_countSampleInQueryFilter(me, i, me->_pseudoSampleState, 1, queryConditionState);
    }
  }
  if (buffer.pointer != nullptr) PRESPsReaderQueue_returnSampleBuffer(me, buffer.pointer);
}

// Fills the slot, zeroes its counts, sets its mask bit and empties its list before the inventory
// runs, because the inventory calls the evaluators and adds to the counts. The slot must be free:
// the member list is reinitialized without returning nodes still linked in it. With a null
// queryConditionState the filter is installed, but samples already in the queue are not evaluated
// against it.
void PRESPsReaderQueue_addQueryConditionFilter(PRESPsReaderQueue *me, int filterIndex, void *reserved, void *handle,
                                               PRESContentFilter_EvaluateFunction evaluate,
                                               PRESContentFilter_EvaluateOnSerializedFunction evaluateOnSerialized,
                                               void *filterData, int perInstanceResults, void *typeValue,
                                               uint32_t *queryConditionState) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_addQueryConditionFilter", me == nullptr || !validFilterIndex(me, filterIndex),
                          "me == ((void *)0) || filterIndex out of range", return);
  PRESPsReaderQueueQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[filterIndex];
  filter.reserved = reserved;
  filter.handle = handle;
  filter.evaluate = evaluate;
  filter.evaluateOnSerialized = evaluateOnSerialized;
  filter.filterData = filterData;
  filter.perInstanceResults = perInstanceResults;
  filter.typeValue = typeValue;
  filter.state = 0;
  filter.readCount = 0;
  filter.notReadCount = 0;
  me->_queryConditionFilterMask |= 1u << filterIndex;
  REDAInlineList_init(&filter.memberList);
  if (queryConditionState != nullptr) {
    PRESPsReaderQueue_initializeQueryConditionInventory(me, filterIndex, queryConditionState);
  }
}

// Creating and deleting indexes and their conditions goes through the PRESStore operations, while
// the two queries further down ask the index manager directly.
int PRESPsReaderQueue_createIndex(PRESPsReaderQueue *self, const char *index_name,
                                  PRESReaderQueueIndexCompareFunction compareFnc, REDAExclusiveArea *conditionEa,
                                  int32_t userObjectSize, int32_t userObjectAlignment) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_createIndex", self == nullptr, "self == ((void *)0)", return 0);
  return PRESStore_createIndex(self, index_name, compareFnc, conditionEa, userObjectSize, userObjectAlignment);
}

int PRESPsReaderQueue_deleteIndex(PRESPsReaderQueue *self, const char *index_name, int *failReason) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_deleteIndex", self == nullptr, "self == ((void *)0)", return 0);
  return PRESStore_deleteIndex(self, index_name, failReason);
}

PRESPsIndexCondition *PRESPsReaderQueue_createIndexCondition(PRESPsReaderQueue *self, void *owner,
                                                             const char *indexName,
                                                             const PRESSampleInfo *presSampleInfo,
                                                             int32_t sampleStateMask, int32_t viewStateMask,
                                                             int32_t instanceStateMask) {
  constexpr const char *METHOD = "PRESPsReaderQueue_createIndexCondition";
  PRES_QUEUE_PRECONDITION(METHOD, self == nullptr, "self == ((void *)0)", return nullptr);
  PRESPsIndexCondition *condition = PRESStore_createIndexCondition(self, owner, indexName, presSampleInfo,
                                                                   sampleStateMask, viewStateMask, instanceStateMask);
  // The failure is logged here, but null is still returned, so the caller has to check for it.
  if (condition == nullptr) PRES_QUEUE_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "index condition from index manager");
  return condition;
}

int PRESPsReaderQueue_deleteIndexCondition(PRESPsReaderQueue *self, void *owner, PRESPsIndexCondition *indexCondition) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_deleteIndexCondition", self == nullptr || indexCondition == nullptr,
                          "self == ((void *)0) || indexCondition == ((void *)0)", return 0);
  return PRESStore_deleteIndexCondition(self, owner, indexCondition);
}

int PRESPsReaderQueue_containsIndexCondition(PRESPsReaderQueue *self, void *owner,
                                             PRESPsIndexCondition *indexCondition) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_containsIndexCondition", self == nullptr, "self == ((void *)0)",
                          return 0);
  return PRESReaderQueueIndexManager_containsIndexCondition(self->_indexManager, owner, indexCondition);
}

void PRESPsReaderQueue_getIndexConditionLists(PRESPsReaderQueue *self, REDAInlineList **outActiveList,
                                              REDAInlineList **outInactivatedList) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getIndexConditionLists", self == nullptr, "self == ((void *)0)", return);
  PRESReaderQueueIndexManager_getIndexConditionLists(self->_indexManager, outActiveList, outInactivatedList);
}

// Takes no change record, so the caller has to handle the filter's last reported state itself. The
// typeValue and filterData pointers stay in the slot until the next installation overwrites them.
void PRESPsReaderQueue_removeQueryConditionFilter(PRESPsReaderQueue *me, int filterIndex) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_removeQueryConditionFilter",
                          me == nullptr || !validFilterIndex(me, filterIndex),
                          "me == ((void *)0) || filterIndex out of range", return);
  PRESPsReaderQueueQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[filterIndex];
  filter.handle = nullptr;
  // With evaluate null, a stray evaluation of this slot is stopped by the precondition in
  // PRESPsReaderQueue_evaluateEntryForQueryCondition.
  filter.evaluate = nullptr;
  filter.evaluateOnSerialized = nullptr;
  me->_queryConditionFilterMask &= ~(1u << filterIndex);
  filter.readCount = 0;
  filter.notReadCount = 0;
  // The member nodes come from a pool shared by all filters, so they have to be unlinked before
  // the slot is used again.
  if (REDAInlineList_getFirst(&filter.memberList) != nullptr) PRESPsReaderQueue_removeFilterSampleNodes(me, filterIndex);
}

// ---------------------------------------------------------------------------------------------
// Index upkeep
// ---------------------------------------------------------------------------------------------
namespace {

// Gives null for an entry without samples, which ends the callers' loops at once. The cast depends
// on the node being the first member of a sample.
PRESPsReaderQueueSample *firstSampleOf(const PRESPsReaderQueueEntry *entry) {
  return reinterpret_cast<PRESPsReaderQueueSample *>(REDAInlineList_getFirst(&entry->sampleList));
}
PRESPsReaderQueueSample *nextSampleOf(const PRESPsReaderQueueSample *sample) {
  return reinterpret_cast<PRESPsReaderQueueSample *>(sample->node.next);
}

// The index's view of a sample, handed to one of the manager's operations.
template <typename Operation>
int withIndexView(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample, Operation operation) {
  // Built afresh for each call, so it shows the sample as it is now. It lives on this stack frame
  // and ends with the call; an operation must not keep its address.
  PRESSampleInfo info{};
  PRESPsReaderQueue_loanedSampleInfoFromSample(me, &info, sample);
  return operation(info);
}

void removeFromIndexes(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample) {
  withIndexView(me, sample, [&](const PRESSampleInfo &info) {
    return PRESReaderQueueIndexManager_removeSample(me->_indexManager, &info);
  });
}

}  // namespace

// Adds all samples of the entry or none. The manager gets both the sample's address and its
// current view.
int PRESPsReaderQueue_addEntryToIndexManager(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry) {
  constexpr const char *METHOD = "PRESPsReaderQueue_addEntryToIndexManager";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || entry == nullptr, "me == ((void *)0) || entry == ((void *)0)",
                          return 0);
  for (PRESPsReaderQueueSample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) {
    const int added = withIndexView(me, s, [&](const PRESSampleInfo &info) {
      return PRESReaderQueueIndexManager_addSample(me->_indexManager, s, &info);
    });
    if (!added) {
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "index sample");
      // Undoes the samples before the failed one. If the third of three fails, the first two are
      // removed and the loop stops at the third, which was not added.
      for (PRESPsReaderQueueSample *done = firstSampleOf(entry); done != s; done = nextSampleOf(done)) {
        removeFromIndexes(me, done);
      }
      return 0;
    }
  }
  return 1;
}

void PRESPsReaderQueue_removeEntryFromIndexManager(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_removeEntryFromIndexManager", me == nullptr || entry == nullptr,
                          "me == ((void *)0) || entry == ((void *)0)", return);
  for (PRESPsReaderQueueSample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) removeFromIndexes(me, s);
}

void PRESPsReaderQueue_removeSampleFromIndexManager(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_removeSampleFromIndexManager", me == nullptr || sample == nullptr,
                          "me == ((void *)0) || sample == ((void *)0)", return);
  removeFromIndexes(me, sample);
}

// Call it after the sample's fields have changed, since the view handed over is read from them at
// this moment.
void PRESPsReaderQueue_updateSampleInIndexManager(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_updateSampleInIndexManager", me == nullptr || sample == nullptr,
                          "me == ((void *)0) || sample == ((void *)0)", return);
  withIndexView(me, sample, [&](const PRESSampleInfo &info) {
    return PRESReaderQueueIndexManager_updateSample(me->_indexManager, &info);
  });
}

void PRESPsReaderQueue_updateInstanceStateInIndexManager(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_updateInstanceStateInIndexManager", me == nullptr,
                          "me == ((void *)0)", return);
  // Without a counted index condition the walk over every visible sample is skipped.
  if (me->_indexConditionCount == 0) return;
  for (PRESPsReaderQueueEntry *entry = me->_polledEntryFirst; entry != nullptr; entry = entry->polledNext) {
    for (PRESPsReaderQueueSample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) {
      // The whole queue shares one instance state, so a change to it touches the view of every
      // visible sample, not just one.
      PRESPsReaderQueue_updateSampleInIndexManager(me, s);
    }
  }
}
