// The end of a remote writer queue: its entries, its places in the virtual writers, its
// instances and its record go back; and the removal of one entry from a queue.
#include <cstddef>
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Entry = PRESCstReaderCollatorEntry;
using Instance = PRESCstReaderCollatorRegisteredInstance;
using Queue = PRESCstReaderCollatorRemoteWriterQueue;
using VW = PRESReaderQueueVirtualWriter;

// Something the collator still holds names the virtual writer: a visible entry that came from it
// or a visible sample it committed, a loan (whose entries can no longer be reached from the
// instances), or a virtual sample of it that waits.
bool virtualWriterInUse(Collator *me, VW *virtualWriter) {
  if (me->_outstandingLoanCount > 0 || PRESReaderQueueVirtualWriter_getFirstVirtualSample(virtualWriter) != nullptr) {
    return true;
  }
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_nonEmptyInstanceList); n != nullptr; n = n->next) {
    auto *instance = reinterpret_cast<Instance *>(n);
    for (Entry *entry = firstEntryOf(instance); entry != nullptr; entry = nextInInstance(entry)) {
      if (entry->originalVirtualWriter == virtualWriter) {
        return true;
      }
      for (PRESCstReaderCollatorSample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) {
        for (int32_t c = 0; c < s->committerCount; ++c) {
          if (s->committers[c].virtualWriter == virtualWriter) {
            return true;
          }
        }
      }
    }
  }
  return false;
}

// Drops every instance's record of the virtual writer before the virtual writer goes.
void forgetInstanceVirtualWriter(Collator *me, VW *virtualWriter) {
  PRESCstReaderCollatorInstanceWriter key{};
  key.virtualWriter = virtualWriter;
  REDASkiplistNode *node = nullptr;
  REDAHashedSkiplist_gotoTopNode(me->_keyedList, &node);
  while (REDAHashedSkiplist_gotoNextNode(me->_keyedList, &node)) {
    auto *keyed = static_cast<PRESCstReaderCollatorKeyedEntry *>(node->userData);
    if (!REDASkiplist_isInitialized(&keyed->virtualWriterList)) {
      continue;
    }
    REDASkiplistNode *found = REDASkiplist_removeNodeEA(&keyed->virtualWriterList, &key);
    if (found != nullptr) {
      void *record = found->userData;
      if (keyed->lastFoundWriter == record) {
        keyed->lastFoundWriter = nullptr;
      }
      REDASkiplist_freeNode(&keyed->virtualWriterList, found);
      REDAFastBufferPool_returnBuffer(me->_virtualWriterPerInstancePool, record);
    }
  }
}

// Gives back the copies the queue holds in the virtual writer's waiting samples; a sample left
// without copies goes.
void returnQueueCopies(Collator *me, VW *virtualWriter, Queue *queue) {
  PRESReaderQueueVirtualSample *vs = PRESReaderQueueVirtualWriter_getFirstVirtualSample(virtualWriter);
  while (vs != nullptr) {
    PRESReaderQueueVirtualSample *next = PRESReaderQueueVirtualWriter_getNextVirtualSample(virtualWriter);
    if (vs->ownerKind != PRES_READER_QUEUE_OWNER_KIND_QUEUE) {
      int32_t i = 0;
      while (i < vs->copyCount) {
        auto *copy = static_cast<Entry *>(vs->copies[i]);
        if (copy->writerQueue != queue) {
          ++i;
          continue;
        }
        // Its samples are in the queue's held count, which the return takes away whole.
        PRESCstReaderCollator_returnCollatorEntry(me, copy);
        std::memmove(&vs->copies[i], &vs->copies[i + 1], sizeof(void *) * static_cast<size_t>(vs->copyCount - i - 1));
        --vs->copyCount;
      }
      if (vs->copyCount == 0) {
        PRESReaderQueueVirtualWriter_removeVirtualSample(virtualWriter, vs);
      }
    }
    vs = next;
  }
}

}  // namespace

namespace pres_collator {

bool isQueueVirtualWriter(const PRESCstReaderCollator *me, const PRESReaderQueueVirtualWriter *virtualWriter) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_remoteWriterQueueList); n != nullptr; n = n->next) {
    const auto *queue = ownerOf<Queue>(n);
    if (queue->virtualWriter == virtualWriter || queue->groupVirtualWriter == virtualWriter ||
        guidEquals(queue->virtualGuid, virtualWriter->virtualGuid)) {
      return true;
    }
  }
  return false;
}

void deleteUnusedRelayedVirtualWriters(PRESCstReaderCollator *me) {
  auto markHeld = [me](auto mark) {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_nonEmptyInstanceList); n != nullptr; n = n->next) {
      auto *instance = reinterpret_cast<Instance *>(n);
      for (Entry *entry = firstEntryOf(instance); entry != nullptr; entry = nextInInstance(entry)) {
        mark(entry->originalVirtualWriter);
        for (PRESCstReaderCollatorSample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) {
          for (int32_t c = 0; c < s->committerCount; ++c) mark(s->committers[c].virtualWriter);
        }
      }
    }
  };
  deleteUnheldRelayedVirtualWriters(me, markHeld, [me](VW *vw) {
    setVirtualWriterRetry(me, vw, false);
    forgetInstanceVirtualWriter(me, vw);
  });
}

}  // namespace pres_collator

int PRESCstReaderCollator_returnRemoteWriterQueue(PRESCstReaderCollator *me,
                                                  PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                  uint32_t *readConditionState, uint32_t *queryConditionState,
                                                  const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now,
                                                  int stateChange) {
  constexpr const char *METHOD = "PRESCstReaderCollator_returnRemoteWriterQueue";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || remoteWriterQueue == nullptr || now == nullptr,
                             "me == ((void *)0) || remoteWriterQueue == ((void *)0) || now == ((void *)0)", return 0);
  Queue *queue = remoteWriterQueue;
  HeapActivity activity(me, METHOD);
  // 1. Out of the retry and acknowledgement lists.
  setQueueRetry(me, queue, false);
  if (REDAInlineList_isNodeInList(&me->_ackedRemoteWriterList, &queue->ackedNode.node)) {
    REDAInlineList_removeNodeEA(&me->_ackedRemoteWriterList, &queue->ackedNode.node);
  }
  // 2. Every sample the queue holds leaves the collator's count at once: the uncommitted
  // entries, the copies waiting in virtual samples and what the protocol had reserved.
  me->_sampleCount -= queue->heldSampleCount;
  if (me->_sampleCount < 0) {
    me->_sampleCount = 0;
  }
  queue->heldSampleCount = 0;
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(&queue->entryList, &node);
  while (REDASkiplist_gotoNextNode(&queue->entryList, &node)) {
    PRESCstReaderCollator_returnCollatorEntry(me, entryOfNode(node));
  }
  REDASkiplist_finalize(&queue->entryList);
  queue->storedSampleCount = 0;
  // 3. Its places in the virtual writers, and 4. the virtual writer it owns.
  if (me->_virtualWriterList != nullptr && (usesVirtualQueue(me) || usesAppAck(me))) {
    PRESReaderQueueVirtualWriterList *list = me->_virtualWriterList;
    queue->physicalWriterCursor = nullptr;
    queue->physicalWriterCursorVirtualWriter = nullptr;
    for (VW *vw = PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(list); vw != nullptr;
         vw = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(list)) {
      if (!PRESReaderQueueVirtualWriter_removePhysicalWriter(vw, &queue->writerGuid)) {
        continue;
      }
      returnQueueCopies(me, vw, queue);
      // What waited for this writer may be committable now; the next retry commits it.
      if (PRESReaderQueueVirtualWriter_getNextComittableVirtualSample(vw) != nullptr) {
        setVirtualWriterRetry(me, vw, true);
      }
    }
    queue->virtualQueueSampleCount = 0;
    if (queue->ownsVirtualWriter) {
      VW *own = PRESReaderQueueVirtualWriterList_findVirtualWriter(list, &queue->virtualGuid);
      // A virtual writer that a visible or lent sample still names stays, as the virtual writers
      // of other writers do; so does one in a list shared with other readers.
      if (own != nullptr && me->_ownsVirtualWriterList && !virtualWriterInUse(me, own)) {
        setVirtualWriterRetry(me, own, false);
        forgetInstanceVirtualWriter(me, own);
        PRESReaderQueueVirtualWriterList_deleteVirtualWriter(list, me->_virtualReader, own);
      }
    }
  }
  queue->virtualWriter = nullptr;
  queue->groupVirtualWriter = nullptr;
  // 5. The instances it wrote.
  const DetachKind kind = stateChange ? DetachKind::Return : DetachKind::QuietReturn;
  uint32_t scratch = 0;
  uint32_t *rcs = readConditionState != nullptr ? readConditionState : &scratch;
  int moved = 0;
  for (Instance *instance = me->_registeredInstanceFirst; instance != nullptr;) {
    Instance *next = instance->next;
    moved |= detachWriterFromInstance(me, instance, queue, nullptr, receptionTimestamp, now, rcs, queryConditionState,
                                      nullptr, kind);
    instance = next;
  }
  // 6. Every instance the return moved gets the no-writers purge delay: one prune by state.
  if (moved) {
    PRESCstReaderCollator_pruneAndUpdate(me, now, 0, 1, nullptr, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE,
                                         &me->_property.readerDataLifecycleQos.autopurgeNowriterSamplesDelay, 0, rcs,
                                         queryConditionState);
  }
  // Virtual writers that relays named and that nothing holds any more go with it: a peer that
  // names ever new original writers cannot make the list grow for good.
  deleteUnusedRelayedVirtualWriters(me);
  // 7. The record.
  if (REDAInlineList_isNodeInList(&me->_remoteWriterQueueList, &queue->collatorNode.node)) {
    REDAInlineList_removeNodeEA(&me->_remoteWriterQueueList, &queue->collatorNode.node);
  }
  PRESCollator_freeRoleName(&queue->roleName, queue->roleNameBuffer);
  if (!queue->bypassResourceLimits && me->_remoteWriterCount > 0) {
    --me->_remoteWriterCount;
  }
  REDAFastBufferPool_returnBuffer(me->_remoteWriterPool, queue);
  // 8.
  if (readConditionState != nullptr) {
    *readConditionState = me->_readConditionState;
  }
  return moved;
}

int PRESCstReaderCollator_returnAllRemoteWriterQueues(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_returnAllRemoteWriterQueues", me == nullptr, "me == ((void *)0)",
                             return 0);
  QEXNtpTime now = kZeroTime;
  me->_clock->getTime(me->_clock, &now);
  REDAInlineListNode *n = REDAInlineList_getFirst(&me->_remoteWriterQueueList);
  while (n != nullptr) {
    REDAInlineListNode *next = n->next;
    uint32_t scratch = 0;
    PRESCstReaderCollator_returnRemoteWriterQueue(me, ownerOf<Queue>(n), &scratch, nullptr, &now, &now, 0);
    n = next;
  }
  return 1;
}

void PRESCstReaderCollator_removeEntryFromRemoteWriterQueue(PRESCstReaderCollator *me,
                                                            PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                            PRESCstReaderCollatorEntry *entry, int32_t sampleCount) {
  constexpr const char *METHOD = "PRESCstReaderCollator_removeEntryFromRemoteWriterQueue";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_COLLATOR_PRECONDITION(METHOD, remoteWriterQueue == nullptr, "remoteWriterQueue == ((void *)0)", return);
  PRES_COLLATOR_PRECONDITION(METHOD, entry == nullptr, "entry == ((void *)0)", return);
  // Another entry of the same number and batch index is not this one: it stays.
  REDASkiplistNode *node = REDASkiplist_removeNodeOfUserDataEA(&remoteWriterQueue->entryList, entry, entry);
  if (node == nullptr) {
    return;
  }
  REDASkiplist_freeNode(&remoteWriterQueue->entryList, node);
  remoteWriterQueue->storedSampleCount -= sampleCount;
}
