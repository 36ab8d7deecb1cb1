/*
 * Links the samples of several readers in commit order and lets iterators walk them by state.
 * Adding a sample appends it to the main list, and to the not-read list if it is unread, while a
 * count of consecutive same-reader runs is kept up to date. Removing one repairs that count and
 * moves the iterators standing on it before the sample is unlinked. The walks share one step
 * function, which can use the not-read list as a shortcut, and test the states that the samples'
 * stores hold at that moment.
 */
#include "presentation/reader/group_sample_list.h"

#include "platform/heap.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

using Sample = PRESPsReaderQueueGroupSample;
using Iterator = PRESPsReaderQueueGroupSampleIterator;

// The group node is the sample's first member: a node of sampleList is its sample.
Sample *sampleOf(REDAInlineListNode *groupNode) { return reinterpret_cast<Sample *>(groupNode); }

// After the last sample the node pointer is null, and the cast keeps it null, so callers can test
// the result for the end of the list.
Sample *nextInSampleList(const Sample *sample) { return sampleOf(sample->groupNode.next); }
Sample *previousInSampleList(const PRESPsReaderQueueGroupSampleList *list, const Sample *sample) {
  // The first node's predecessor is the list's own head node.
  if (sample->groupNode.prev == &list->sampleList._head) {
    return nullptr;
  }
  return sampleOf(sample->groupNode.prev);
}

Sample *sampleOfNotReadNode(REDAInlineListNode *node) {
  return node == nullptr ? nullptr : reinterpret_cast<PRESPsReaderQueueGroupSampleNode *>(node)->sample;
}

// The states are read through pointers into the store, so a change made there after the sample was
// added counts at once. A mask of 0 accepts nothing.
bool accepted(const Sample *sample, int32_t sampleStates, int32_t viewStates, int32_t instanceStates) {
  return (*sample->sampleState & sampleStates) != 0 && (*sample->viewState & viewStates) != 0 &&
         (*sample->instanceState & instanceStates) != 0;
}

// One step of a walk from the sample at the iterator's list.
Sample *advance(const PRESPsReaderQueueGroupSampleList *list, Sample *from, int32_t sampleStates) {
  if (sampleStates == PRES_NOT_READ_SAMPLE_STATE) {
    // Membership alone is not enough: a sample that was read after it was added stays in
    // notReadList until it is removed. Both the state and the link are therefore checked before
    // its not-read successor is followed.
    if (*from->sampleState == PRES_NOT_READ_SAMPLE_STATE &&
        REDAInlineList_isNodeInList(&list->notReadList, &from->notReadNode.node)) {
      return sampleOfNotReadNode(from->notReadNode.node.next);
    }
    if (REDAInlineList_getFirst(&list->sampleList) == &from->groupNode) {
      return sampleOfNotReadNode(REDAInlineList_getFirst(&list->notReadList));
    }
  }
  return nextInSampleList(from);
}

}  // namespace

void PRESPsReaderQueueGroupSampleList_initialize(PRESPsReaderQueueGroupSampleList *me) {
  PRES_precondition(SUB, "PRESPsReaderQueueGroupSampleList_initialize", me == nullptr, "me == ((void *)0)", return );
  REDAInlineList_init(&me->sampleList);
  REDAInlineList_init(&me->notReadList);
  REDAInlineList_init(&me->iteratorList);
  me->runCount = 0;
  me->iteratorFactory = nullptr;
}

void PRESPsReaderQueueGroupSampleList_addSample(PRESPsReaderQueueGroupSampleList *me, Sample *sample) {
  PRES_precondition(SUB, "PRESPsReaderQueueGroupSampleList_addSample", me == nullptr || sample == nullptr,
                    "me == ((void *)0) || sample == ((void *)0)", return );
  // Taken before the append, since afterwards the last sample would be the new one and no run
  // would ever be counted. Samples of readers A, A, B, A give a runCount of 3.
  Sample *last = sampleOf(REDAInlineList_getLast(&me->sampleList));
  REDAInlineList_addNodeToBackEA(&me->sampleList, &sample->groupNode);
  // Set for read samples as well; it is the way back from a notReadList node, which is not the
  // sample's first member.
  sample->notReadNode.sample = sample;
  if (*sample->sampleState == PRES_NOT_READ_SAMPLE_STATE) {
    REDAInlineList_addNodeToBackEA(&me->notReadList, &sample->notReadNode.node);
  }
  if (last == nullptr || last->reader != sample->reader) {
    ++me->runCount;
  }
}

// Works out everything that depends on the neighbours first and unlinks last, because unlinking
// destroys the links to the previous and next samples.
void PRESPsReaderQueueGroupSampleList_removeSample(PRESPsReaderQueueGroupSampleList *me, Sample *sample) {
  constexpr const char *METHOD = "PRESPsReaderQueueGroupSampleList_removeSample";
  PRES_precondition(SUB, METHOD, me == nullptr || sample == nullptr, "me == ((void *)0) || sample == ((void *)0)",
                    return );
  PRES_precondition(SUB, METHOD, !REDAInlineList_isNodeInList(&me->sampleList, &sample->groupNode),
                    "sample not in the group sample list", return );
  Sample *next = nextInSampleList(sample);
  // Any linked iterator may stand on the sample, so all are checked; otherwise one would keep
  // pointing at a sample its store may drop. The successor is taken without testing it against any
  // state mask, which is what PRESPsReaderQueueGroupSampleIterator_reposition makes up for.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->iteratorList); n != nullptr; n = n->next) {
    Iterator *iterator = reinterpret_cast<Iterator *>(n);
    if (iterator->current == sample) {
      iterator->current = next;
    }
  }
  Sample *previous = previousInSampleList(me, sample);
  if (previous != nullptr && next != nullptr) {
    // Between two different readers, as in A B C, removing B ends one run and 3 becomes 2. In A A
    // B, removing the second A ends none, as its run lives on. Between samples of one reader, as
    // in A B A, removing B takes 3 to 1.
    if (previous->reader != next->reader) {
      if (sample->reader != previous->reader && sample->reader != next->reader) {
        --me->runCount;
      }
    } else if (sample->reader != previous->reader) {
      // Its own run goes, and the runs on both sides join.
      me->runCount -= 2;
    }
  } else if (next != nullptr) {
    // At either end of the list there is one neighbour, so no runs can join; the count drops only
    // if the sample was a run by itself.
    if (sample->reader != next->reader) {
      --me->runCount;
    }
  } else if (previous != nullptr) {
    if (sample->reader != previous->reader) {
      --me->runCount;
    }
  } else {
    // The sample was the whole list, so the count goes from 1 to 0.
    --me->runCount;
  }
  REDAInlineList_removeNodeEA(&me->sampleList, &sample->groupNode);
  // Decided by the link and not by the sample state, which may have turned to read since the
  // sample was added.
  if (REDAInlineList_isNodeInList(&me->notReadList, &sample->notReadNode.node)) {
    REDAInlineList_removeNodeEA(&me->notReadList, &sample->notReadNode.node);
  }
}

void *PRESPsReaderQueueGroupSampleIterator_new(void *, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsReaderQueueGroupSampleIterator_new";
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return nullptr);
  Iterator *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct PRESPsReaderQueueGroupSampleIterator", PRESLog_g_module, SUB,
                                          METHOD) == nullptr) {
    return nullptr;
  }
  // The delete function looks at the node's list pointer to decide whether to unlink, so the node
  // must be initialized even for an iterator that is never linked.
  REDAInlineListNode_init(&me->node);
  return me;
}

void PRESPsReaderQueueGroupSampleIterator_delete(void *instance, void *, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESPsReaderQueueGroupSampleIterator_delete", instance == nullptr || worker == nullptr,
                    "instance == ((void *)0) || worker == ((void *)0)", return );
  Iterator *me = static_cast<Iterator *>(instance);
  // A list must not keep an iterator that is gone.
  if (me->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(me->node.inlineList, &me->node);
  }
  QEXOsapiHeap_freeStructure(me);
}

Sample *PRESPsReaderQueueGroupSampleIterator_nextSampleWithState(Iterator *me, int32_t sampleStates, int32_t viewStates,
                                                                 int32_t instanceStates) {
  PRES_precondition(SUB, "PRESPsReaderQueueGroupSampleIterator_nextSampleWithState", me == nullptr, "me == ((void *)0)",
                    return nullptr);
  // Once a walk has run out, current is null and further calls return null until a position is set
  // again.
  if (me->current == nullptr || me->list == nullptr) {
    return nullptr;
  }
  // Steps once before testing, so the walk leaves the current sample even if that sample would be
  // accepted.
  Sample *position = advance(me->list, me->current, sampleStates);
  while (position != nullptr && !accepted(position, sampleStates, viewStates, instanceStates)) {
    position = advance(me->list, position, sampleStates);
  }
  me->current = position;
  return position;
}

// Unlike the next-sample function, this tests the current sample before it steps. After a removal
// has moved the iterator to an unvisited successor, this call can return that successor, whereas a
// next call would skip it.
Sample *PRESPsReaderQueueGroupSampleIterator_reposition(Iterator *me, int32_t sampleStates, int32_t viewStates,
                                                        int32_t instanceStates) {
  PRES_precondition(SUB, "PRESPsReaderQueueGroupSampleIterator_reposition", me == nullptr, "me == ((void *)0)",
                    return nullptr);
  Sample *position = me->current;
  while (position != nullptr && me->list != nullptr && !accepted(position, sampleStates, viewStates, instanceStates)) {
    position = advance(me->list, position, sampleStates);
  }
  // Stored even when null, so a search without a match also ends the walk for later next calls.
  me->current = position;
  return position;
}
