// The trigger values of a reader's read and query conditions.
#include "presentation/reader/condition_trigger_state.h"

#include "presentation/collator/reader_collator.h"
#include "presentation/conditions/condition.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/topic_query.h"
#include "presentation/store/reader_queue_index.h"

namespace {

// In a state word the even bits stand for read samples and the odd bits for not-read ones. The 24
// bits cover two sample states, two view states, three instance states and two stream kinds.
constexpr uint32_t READ_BITS = 0x555555, NOT_READ_BITS = 0xAAAAAA;
constexpr int32_t SIGNAL_ONLY = 2;  // the wait sets count an event; the trigger value stays

// The triple of one set of conditions.
struct Triple {
  // These are references into the reader's record, so update can take a Triple by value and its
  // write to lastApplied still reaches the record.
  uint32_t &current;
  uint32_t &watched;
  uint32_t &lastApplied;
};

Triple readTriple(PRESPsServiceReaderRW *rw) {
  PRESPsServiceReadConditionState &s = rw->_readConditionState;
  return {s.currentState, s.watchedStates, s.lastAppliedState};
}

// The index goes straight into the state arrays. The query-condition entry points check it with
// validIndex first; for an index out of range they change nothing and still return 1.
Triple queryTriple(PRESPsServiceReaderRW *rw, int32_t index) {
  PRESPsServiceQueryConditionState &s = rw->_queryConditionState;
  return {s.states[index], s.watchedStates[index], s.lastAppliedStates[index]};
}

bool validIndex(int32_t index) { return index >= 0 && index < PRES_QUERY_CONDITION_STATE_COUNT; }

// The conditions of the list that the update concerns: every read condition, or the query
// conditions of the filter index (-1 for the read conditions).
template <typename F>
void forEachCondition(PRESPsServiceReaderRW *rw, int32_t filterIndex, F f) {
  REDAInlineList *list = filterIndex < 0 ? PRESPsReader_getReadConditionListEA(rw)
                                         : PRESPsReader_getQueryConditionListEA(rw);
  // The cast works because the list node is the condition's first member. The next pointer is read
  // after f returns, so f must not unlink the condition it is given.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    auto *c = reinterpret_cast<PRESPsReadCondition *>(n);
    // Several query conditions can share one filter index, so the walk goes on after a match. A
    // condition without a filter matches no index.
    if (filterIndex >= 0 && (c->queryFilter == nullptr || c->queryFilter->filterIndex != filterIndex)) continue;
    f(c);
  }
}

// Compares the watched combinations present now with those last applied, and touches just the
// conditions whose mask meets a difference. With watched 0110, current 0011 and last applied 0100,
// present is 0010 and changed is 0110, so 0010 rises and 0100 falls. A condition with mask 0100 is
// then reset, while one with mask 0110 is set, because rising is tested first.
void update(PRESPsServiceReaderRW *rw, Triple t, int32_t filterIndex, bool delayed, REDAWorker *worker) {
  const uint32_t present = t.watched & t.current;
  const uint32_t changed = t.lastApplied ^ present;
  if (changed == 0) return;
  const uint32_t rising = t.current & changed;
  // A falling bit alone does not reset a condition; none of its other bits may be present either.
  // With mask 0110, losing 0100 while 0010 stays present leaves the trigger value as it is.
  const uint32_t falling = changed & ~t.current;
  forEachCondition(rw, filterIndex, [&](PRESPsReadCondition *c) {
    if ((c->conditionStateMask & rising) != 0) {
      if (delayed) {
        // A reset that comes before the fire does not clear this tag, so the fire still reports
        // the event, then as a signal.
        c->tagged = 1;
      } else {
        PRESCondition_set_trigger_valueI(&c->base, 1, worker);
      }
    } else if ((c->conditionStateMask & falling) != 0 && (c->conditionStateMask & t.current) == 0) {
      // Resets are never delayed: no thread is woken for a condition that became false.
      PRESCondition_set_trigger_valueI(&c->base, 0, worker);
    }
  });
  // Stored in the delayed form too, so a second update with the same words finds no change. From
  // here on the tags alone remember the pending triggers, until
  // PRESReadCondition_fireDelayedTriggers consumes them.
  t.lastApplied = present;
}

}  // namespace

// The counts select the even or odd bits, and the mask narrows them to one combination of view,
// instance and stream. With readCount 2 and notReadCount 0, just the read bit of that combination
// remains; with both counts 0 the result is 0.
uint32_t PRESReadCondition_computeQueueState(int32_t readCount, int32_t notReadCount, uint32_t viewState,
                                             uint32_t instanceState, uint32_t streamKind) {
  uint32_t state = (readCount > 0 ? READ_BITS : 0) | (notReadCount > 0 ? NOT_READ_BITS : 0);
  // Each of the three values must be a single state. A combined value such as 3 would mark several
  // combinations as present, so it yields 0.
  if (viewState != 1 && viewState != 2) return 0;
  if (instanceState != 1 && instanceState != 2 && instanceState != 4) return 0;
  if (streamKind != 1 && streamKind != 2) return 0;
  return state & PRESReadCondition_getStateMask(3, viewState, instanceState, streamKind);
}

int PRESReadCondition_updateReadConditionTriggers(PRESPsServiceReaderRW *rwReader, REDAWorker *worker) {
  if (rwReader != nullptr) update(rwReader, readTriple(rwReader), -1, false, worker);
  return 1;
}

int PRESReadCondition_updateReadConditionTriggersDelayed(PRESPsServiceReaderRW *rwReader, REDAWorker *worker) {
  if (rwReader != nullptr) update(rwReader, readTriple(rwReader), -1, true, worker);
  return 1;
}

int PRESReadCondition_updateQueryConditionTriggers(PRESPsServiceReaderRW *rwReader, int32_t filterIndex,
                                                   REDAWorker *worker) {
  if (rwReader != nullptr && validIndex(filterIndex)) {
    update(rwReader, queryTriple(rwReader, filterIndex), filterIndex, false, worker);
  }
  return 1;
}

int PRESReadCondition_updateQueryConditionTriggersDelayed(PRESPsServiceReaderRW *rwReader, int32_t filterIndex,
                                                          REDAWorker *worker) {
  if (rwReader != nullptr && validIndex(filterIndex)) {
    update(rwReader, queryTriple(rwReader, filterIndex), filterIndex, true, worker);
  }
  return 1;
}

// Completes the delayed updates of both condition sets. It judges each tagged condition by the
// state words at the time of this call, not by those at the time of tagging, and returns 1 even if
// it only signalled.
int PRESReadCondition_fireDelayedTriggers(PRESPsServiceReaderRW *rwReader, REDAWorker *worker) {
  if (rwReader == nullptr) return 0;
  int fired = 0;
  auto fire = [&](PRESPsReadCondition *c, uint32_t current) {
    if (!c->tagged) return;
    // The matching samples may have gone since the tagging, and setting the value to 1 would then
    // leave the condition true with nothing to read. Signalling reports the event without changing
    // the value.
    PRESCondition_set_trigger_valueI(&c->base, (c->conditionStateMask & current) != 0 ? 1 : SIGNAL_ONLY, worker);
    c->tagged = 0;
    fired = 1;
  };
  forEachCondition(rwReader, -1, [&](PRESPsReadCondition *c) { fire(c, rwReader->_readConditionState.currentState); });
  // Walked directly because forEachCondition serves one filter index per call, while here each
  // condition selects the state word of its own filter.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(PRESPsReader_getQueryConditionListEA(rwReader)); n != nullptr;
       n = n->next) {
    auto *c = reinterpret_cast<PRESPsReadCondition *>(n);
    if (c->queryFilter != nullptr && validIndex(c->queryFilter->filterIndex)) {
      fire(c, rwReader->_queryConditionState.states[c->queryFilter->filterIndex]);
    }
  }
  return fired;
}

namespace {

constexpr int32_t STATE_WORDS = 1 + PRES_QUERY_CONDITION_STATE_COUNT;

// A reader without an endpoint counts as keyed, so its collator is consulted and not its queue.
bool unkeyed(const PRESPsServiceReaderRW *rw) {
  return rw->_endpoint != nullptr && PRESPsReader_isUnkeyedKind(rw->_endpoint->_parent.parent.guid.objectId);
}

// Calls f with every store of the reader: its own (when it has one), then each topic query's.
template <typename OnQueue, typename OnCollator>
void forEachStore(PRESPsServiceReaderRW *rw, OnQueue onQueue, OnCollator onCollator) {
  // The reader's kind decides which of its own two stores is used. A topic query has no such
  // choice: whichever of its stores exist are visited.
  if (unkeyed(rw)) {
    if (rw->_queue != nullptr) onQueue(rw->_queue);
  } else if (rw->_collator != nullptr) {
    onCollator(rw->_collator);
  }
  for (PRESTopicQuery *q = rw->_topicQueryList; q != nullptr; q = PRESTopicQuery_getNextTopicQuery(q)) {
    if (q->queue != nullptr) onQueue(q->queue);
    if (q->collator != nullptr) onCollator(q->collator);
  }
}

// The reader's own store's active and inactivated index-condition lists; false without a store.
bool indexConditionLists(PRESPsServiceReaderRW *rw, REDAInlineList **active, REDAInlineList **inactivated) {
  *active = nullptr;
  *inactivated = nullptr;
  if (unkeyed(rw)) {
    if (rw->_queue == nullptr) return false;
    PRESPsReaderQueue_getIndexConditionLists(rw->_queue, active, inactivated);
  } else {
    if (rw->_collator == nullptr) return false;
    PRESCstReaderCollator_getIndexConditionLists(rw->_collator, active, inactivated);
  }
  return true;
}

template <typename F>
void forEachIndexConditionNode(REDAInlineList *list, F f) {
  // Both list pointers start as null in the callers, so a list that was not supplied is treated as
  // empty.
  if (list == nullptr) return;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    f(reinterpret_cast<PRESReaderQueueIndexConditionNode *>(n));
  }
}

// The result 0 covers both a reader without a store and a store with nothing to report. The lists
// themselves are only read here, not emptied.
int updateIndexConditions(PRESPsServiceReaderRW *rw, bool delayed, REDAWorker *worker) {
  if (rw == nullptr) return 0;
  REDAInlineList *active = nullptr;
  REDAInlineList *inactivated = nullptr;
  if (!indexConditionLists(rw, &active, &inactivated)) return 0;
  int changed = 0;
  forEachIndexConditionNode(active, [&](PRESReaderQueueIndexConditionNode *node) {
    if (delayed) {
      node->tagged = 1;
    } else {
      // An immediate set also settles an earlier delayed one; with the tag left on,
      // PRESIndexCondition_wakeupTagged would trigger the condition again.
      node->tagged = 0;
      PRESCondition_set_trigger_valueI(&node->condition._base, 1, worker);
    }
    changed = 1;
  });
  forEachIndexConditionNode(inactivated, [&](PRESReaderQueueIndexConditionNode *node) {
    PRESCondition_set_trigger_valueI(&node->condition._base, 0, worker);
    changed = 1;
  });
  return changed;
}

}  // namespace

uint32_t PRESReadCondition_getReadConditionState(PRESPsServiceReaderRW *rwReader) {
  if (rwReader == nullptr) return 0;
  uint32_t state = 0;
  // The words are combined with OR, so a combination is present as soon as one store has a sample
  // for it.
  forEachStore(
      rwReader, [&](PRESPsReaderQueue *q) { state |= PRESPsReaderQueue_getReadConditionState(q); },
      [&](PRESCstReaderCollator *c) { state |= PRESCstReaderCollator_getReadConditionState(c); });
  return state;
}

void PRESReadCondition_getQueryConditionState(PRESPsServiceReaderRW *rwReader, uint32_t *queryConditionState) {
  if (queryConditionState == nullptr) return;
  // Cleared before the reader is checked, so a caller without a reader gets an all-zero record and
  // not stale words.
  for (int32_t w = 0; w < STATE_WORDS; ++w) queryConditionState[w] = 0;
  if (rwReader == nullptr) return;
  // Each store writes its record here and orIn merges it into the result, so no store's words
  // displace another's. The buffer is not cleared between stores, so each store has to fill all
  // STATE_WORDS words.
  uint32_t one[STATE_WORDS];
  auto orIn = [&]() {
    for (int32_t w = 0; w < STATE_WORDS; ++w) queryConditionState[w] |= one[w];
  };
  forEachStore(
      rwReader,
      [&](PRESPsReaderQueue *q) {
        PRESPsReaderQueue_getQueryConditionState(q, one);
        orIn();
      },
      [&](PRESCstReaderCollator *c) {
        PRESCstReaderCollator_getQueryConditionState(c, one);
        orIn();
      });
}

int PRESPsReader_updateIndexConditionChanges(PRESPsServiceReaderRW *rwReader, REDAWorker *worker) {
  return updateIndexConditions(rwReader, false, worker);
}

int PRESPsReader_updateIndexConditionChangesDelayedFnc(PRESPsServiceReaderRW *rwReader, REDAWorker *worker) {
  return updateIndexConditions(rwReader, true, worker);
}

// Second half of the delayed index-condition update. The active list is fetched again, so a tagged
// node that has left it in the meantime is not set; unlike the read conditions, it gets no signal
// either.
int PRESIndexCondition_wakeupTagged(PRESPsServiceReaderRW *rwReader, REDAWorker *worker) {
  if (rwReader == nullptr) return 0;
  REDAInlineList *active = nullptr;
  REDAInlineList *inactivated = nullptr;
  if (!indexConditionLists(rwReader, &active, &inactivated)) return 0;
  int fired = 0;
  forEachIndexConditionNode(active, [&](PRESReaderQueueIndexConditionNode *node) {
    if (!node->tagged) return;
    node->tagged = 0;
    PRESCondition_set_trigger_valueI(&node->condition._base, 1, worker);
    fired = 1;
  });
  return fired;
}
