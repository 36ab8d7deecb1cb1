// Remote writer queues of the collator: their life (creation, activation, deactivation), the
// commit of their entries in sequence-number order with whole coherent sets, the move of the
// protocol's first relevant sequence number, retries of committal and the last committed
// sequence numbers of virtual writers.
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/values/property.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Entry = PRESCstReaderCollatorEntry;
using Queue = PRESCstReaderCollatorRemoteWriterQueue;
using Instance = PRESCstReaderCollatorRegisteredInstance;

// An entry follows the coherent-set rules only when the reader asks for coherent access and the
// entry carries the first number of its set. With coherent access off, entries of a set are
// committed one by one like plain entries.
bool isCoherent(const Collator *me, const Entry *entry) {
  return me->_property.presentationQos.coherentAccess && !snIsUnknown(entry->setFirstSn);
}

// What happened to one entry offered to the visibility step or to the virtual queue.
enum class Outcome { Committed, Returned, Wait };

// Offers an entry of the queue and finishes it: removed from the queue and, when it did not stay
// visible or in a virtual sample, given back. Wait: the entry stays in the queue.
Outcome commitEntry(Collator *me, Queue *queue, Entry *entry, int32_t count, int *dataAvailable, int32_t *lostCount,
                    int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason,
                    PRESTypePluginInstanceHandle *rejectedInstanceKeyHash, const QEXNtpTime *timestamp,
                    const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState,
                    const char *method) {
  // The virtual queue may take the entry over, drop it or refuse it. The callee fills locals,
  // which are then merged, so the totals gathered from earlier entries of the same walk are kept.
  if (usesVirtualQueue(me)) {
    int dropped = 0, available = 0;
    int32_t lc = 0, lr = 0, rc = 0, rr = 0;
    const int ok = PRESCstReaderCollator_addCollatorEntryToVirtualQueue(me, queue, entry, &dropped, &available, &lc,
                                                                       &lr, &rc, &rr, rejectedInstanceKeyHash,
                                                                       timestamp, now, readConditionState,
                                                                       queryConditionState);
    *dataAvailable |= available;
    addLost(lostCount, lostReason, lc, lr);
    addRejected(rejectedCount, rejectedReason, rc, rr);
    // A drop is logged as a limit loss only when it came with rejected samples; other drops show
    // up in the counts alone.
    if (ok && dropped && rc > 0) logLimitLoss(me, queue, rc, rr, method);
    if (!ok) {
      return Outcome::Wait;
    }
    if (!dropped) {
      return Outcome::Committed;  // the virtual sample holds it; it has left the queue already
    }
    // The order matters: the removal and sampleCountOf() still read the entry, so giving it back
    // comes last. Callers pass sampleCountOf(entry) as count, so the queue's hold and the reader's
    // total go down by the same amount.
    PRESCstReaderCollator_removeEntryFromRemoteWriterQueue(me, queue, entry, count);
    queue->heldSampleCount -= count;
    me->_sampleCount -= sampleCountOf(entry);
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    return Outcome::Returned;
  }
  // Without a virtual queue the entry goes straight to the polled step. Here lost and rejected are
  // flags and not amounts, so the full count is reported: an entry of 3 samples that is lost adds
  // 3.
  int failReason = 0, silent = 0, available = 0, lost = 0, rejected = 0;
  int32_t lr = 0, rr = 0;
  const int ok = PRESCstReaderCollator_addCollatorEntryToPolled(me, &failReason, &silent, &available, &lost, &lr,
                                                               &rejected, &rr, rejectedInstanceKeyHash, entry, timestamp,
                                                               now, queue, nullptr, readConditionState,
                                                               queryConditionState);
  *dataAvailable |= available;
  if (lost) addLost(lostCount, lostReason, count, lr);
  if (rejected) addRejected(rejectedCount, rejectedReason, count, rr);
  // Given up for a limit of the reader after the protocol took it as received.
  if (ok && rejected) logLimitLoss(me, queue, count, rr, method);
  // The entry stays queued, to be offered again. A plain entry that meets a limit is only worth a
  // warning. A coherent one has already passed coherentSetRule(), so a limit failure at this point
  // is logged as an error, like other failures.
  if (!ok) {
    if (failReason == PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT && !isCoherent(me, entry)) {
      PRES_COLLATOR_WARNING(method, &QEX_LOG_ADD_FAILURE_s, "to polled");
    } else {
      PRES_COLLATOR_ERROR(method, &QEX_LOG_ADD_FAILURE_s, "to polled");
    }
    return Outcome::Wait;
  }
  PRESCstReaderCollator_removeEntryFromRemoteWriterQueue(me, queue, entry, count);
  // The queue's hold ends in both cases below. The reader's _sampleCount is lowered only for a
  // silent entry, since samples that stay visible still belong to the reader's total.
  queue->heldSampleCount -= count;
  if (silent) {
    me->_sampleCount -= sampleCountOf(entry);
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    return Outcome::Returned;
  }
  return Outcome::Committed;
}

// An entry given up: out of the queue, its samples out of the counts, given back.
void loseEntry(Collator *me, Queue *queue, Entry *entry, int32_t count) {
  // This reports nothing: a caller that has to count the loss does so itself. The entry must not
  // be touched after this call, and the walk must already hold the following node.
  PRESCstReaderCollator_removeEntryFromRemoteWriterQueue(me, queue, entry, count);
  queue->heldSampleCount -= count;
  me->_sampleCount -= sampleCountOf(entry);
  PRESCstReaderCollator_returnCollatorEntry(me, entry);
}

// The top node is the position ahead of the first element, so one step from it gives the lowest
// entry. An empty list gives null, which ends the walks at once.
REDASkiplistNode *firstNode(Queue *queue) {
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(&queue->entryList, &node);
  return REDASkiplist_gotoNextNode(&queue->entryList, &node) ? node : nullptr;
}
// The node is a copy, so the caller's own cursor does not move. The walks that can remove entries
// call this before they handle the current one, because a removed entry's node can no longer be
// followed.
REDASkiplistNode *nextNode(Queue *queue, REDASkiplistNode *node) {
  return REDASkiplist_gotoNextNode(&queue->entryList, &node) ? node : nullptr;
}

// The coherent-set state of a walk: the sets it found committable or never committable.
struct SetState {
  // Both fields start as kSnUnknown, which has to compare lower than a real set number so that the
  // first set of a walk is looked at. The state lives for one walk only, so a later retry judges
  // the sets afresh.
  REDASequenceNumber committable = kSnUnknown;
  REDASequenceNumber skipped = kSnUnknown;
};

// The coherent-set rule of a commit walk for an entry of a set: Committed (go on), Returned
// (lost, reason 5), Wait (no room now, or the set is not complete yet).
Outcome coherentSetRule(Collator *me, Queue *queue, Entry *entry, REDASkiplistNode *node, SetState *sets,
                        const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState) {
  // Sets are released in order of their first number. With 10 as the highest complete set, entries
  // of set 10 go on and entries of set 14 wait until a walk finds that set complete.
  if (snCompare(entry->setFirstSn, queue->highestCompleteSetFirstSn) > 0) {
    return Outcome::Wait;
  }
  // The costly room check runs once for each set. For set 10 with entries 10, 11 and 12, entry 10
  // asks and records 10 as committable; entries 11 and 12 then compare equal and pass without
  // asking again.
  if (snCompare(entry->setFirstSn, sets->committable) > 0) {
    // The set was already judged too large at its first entry, so its remaining entries are lost
    // with the same result and no second check.
    if (snCompare(entry->setFirstSn, sets->skipped) == 0) {
      return Outcome::Returned;
    }
    int failReason = 0;
    // The node passed here is the one after the entry, from which the check reads on through the
    // rest of the set.
    if (PRESCstReaderCollator_isSetCommittable(me, &failReason, queue, entry, node, now, readConditionState,
                                               queryConditionState)) {
      sets->committable = entry->setFirstSn;
    } else if (failReason == PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY) {
      return Outcome::Wait;
    } else {
      // Remembering the set makes its later entries follow the first one out, so no part of the
      // set reaches the reader.
      sets->skipped = entry->setFirstSn;
      return Outcome::Returned;
    }
  }
  return Outcome::Committed;
}

// Offers an entry that the walk's order and loss rules let through: the coherent-set rule first
// (an entry of a set that can never fit is lost, reason 5, and given back), then the commit.
Outcome offerEntry(Collator *me, Queue *queue, Entry *entry, REDASkiplistNode *after, SetState *sets, bool coherent,
                   int32_t count, int *dataAvailable, int32_t *lostCount, int32_t *lostReason, int32_t *rejectedCount,
                   int32_t *rejectedReason, PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                   const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState,
                   uint32_t *queryConditionState, const char *method) {
  if (coherent) {
    const Outcome outcome = coherentSetRule(me, queue, entry, after, sets, now, readConditionState, queryConditionState);
    if (outcome == Outcome::Returned) {
      addLost(lostCount, lostReason, count, PRES_SAMPLE_LOST_BY_LARGE_COHERENT_SET);
      if (!queue->bestEffort && me->_property.reliabilityQos.kind == PRES_RELIABLE_RELIABILITY_QOS) {
        // A reliable writer's set that can never fit max_samples_per_instance: the protocol took
        // it as received, so it is also rejected for that limit, and logged.
        addRejected(rejectedCount, rejectedReason, count, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT);
        handleFromKeyHash(rejectedInstanceKeyHash, entry->keyHash, isValidWordOf(me));
        logLimitLoss(me, queue, count, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT, method);
      }
      // The entry is given up only after the reporting above, which still reads its key hash.
      loseEntry(me, queue, entry, count);
    }
    // A Returned entry has been given back already, so it must leave here and not reach
    // commitEntry(). A waiting one stays in the queue untouched.
    if (outcome != Outcome::Committed) {
      return outcome;
    }
  }
  return commitEntry(me, queue, entry, count, dataAvailable, lostCount, lostReason, rejectedCount, rejectedReason,
                     rejectedInstanceKeyHash, timestamp, now, readConditionState, queryConditionState, method);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The queue's life
// ---------------------------------------------------------------------------------------------
PRESCstReaderCollatorRemoteWriterQueue *PRESCstReaderCollator_getRemoteWriterQueue(
    PRESCstReaderCollator *me, int *failReason, REDASequenceNumber *lastAppProcessedSn, const MIGRtpsGuid *guid,
    const MIGRtpsGuid *virtualGuid, const MIGRtpsGuid *groupVirtualGuid, const PRESLifespanQosPolicy *lifespan,
    const int32_t *writerAttribute, const PRESServiceQosPolicy *serviceQos, const char *const *roleName,
    const PRESPresentationQosPolicy *presentationQos, const PRESPropertyQosPolicy *properties,
    int bypassResourceLimits) {
  // Creation runs in stages: the limit, the virtual writers, a buffer from the pool, the entry
  // list and the role name. Only after the last step that can fail is the queue linked into the
  // reader's list and filled in, so a failure has no links to undo.
  constexpr const char *METHOD = "PRESCstReaderCollator_getRemoteWriterQueue";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || guid == nullptr || lifespan == nullptr || serviceQos == nullptr ||
                                 presentationQos == nullptr,
                             "me == ((void *)0) || guid == ((void *)0)", return nullptr);
  HeapActivity activity(me, METHOD);
  if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT;
  // A negative maximum means no limit. With a maximum of 2, two counted queues make the third
  // request fail. Queues that bypass the limits are neither tested here nor counted below.
  if (!bypassResourceLimits && me->_maxRemoteWriters >= 0 && me->_remoteWriterCount >= me->_maxRemoteWriters) {
    PRES_COLLATOR_WARNING(METHOD, &PRESLog_COLLATOR_EXCEEDED_MAX_s, "remoteWriters");
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_VIRTUAL_WRITER;
    return nullptr;
  }
  // A missing or zero virtual GUID falls back to the writer's own GUID, and a missing or zero
  // group GUID falls back to the virtual one. The code below can then compare them without special
  // cases.
  MIGRtpsGuid vGuid = virtualGuid != nullptr && !guidIsZero(*virtualGuid) ? *virtualGuid : *guid;
  MIGRtpsGuid gGuid = groupVirtualGuid != nullptr && !guidIsZero(*groupVirtualGuid) ? *groupVirtualGuid : vGuid;
  PRESReaderQueueVirtualWriter *vw = nullptr;
  PRESReaderQueueVirtualWriter *gvw = nullptr;
  // Unknown tells the caller that no earlier position is available. It is replaced below only when
  // there is a virtual writer list and application acknowledgement is not in use.
  if (lastAppProcessedSn != nullptr) *lastAppProcessedSn = kSnUnknown;
  auto assertVirtual = [&](const MIGRtpsGuid &g) -> PRESReaderQueueVirtualWriter * {
    int reason = 0;
    // The condition groups as (not instance scope, or application acknowledgement) ? 1 : 0. So
    // persist is 0 only for instance scope without application acknowledgement.
    const int persist = !isInstanceScope(me) || usesAppAck(me) ? 1 : 0;
    PRESReaderQueueVirtualWriter *w =
        PRESReaderQueueVirtualWriterList_assertVirtualWriter(me->_virtualWriterList, me->_virtualReader, &reason, &g,
                                                            persist);
    if (w != nullptr) {
      w->namedByRelay = 0;  // a matched writer writes for it
    } else {
      // Running out of resources is an expected limit: a warning, with the virtual writer reason.
      // Other failures are logged as errors and reported with the general limit reason.
      if (reason == PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES) {
        PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
        if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_VIRTUAL_WRITER;
      } else {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
        if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT;
      }
    }
    return w;
  };
  if (me->_virtualWriterList != nullptr) {
    vw = assertVirtual(vGuid);
    if (vw == nullptr) {
      return nullptr;
    }
    if (lastAppProcessedSn != nullptr && !usesAppAck(me)) {
      *lastAppProcessedSn = vw->lastCommittedVirtualSn;
    }
    if (serviceQos->kind == PRES_PERSISTENCE_SERVICE_QOS) {
      PRESReaderQueueVirtualWriter_stopWaitingForRequiredMatchedEndpointGroups(vw);
    }
    // A separate group virtual writer is needed only for group scope, a writer that is not a
    // persistence service, and a group GUID that differs from the virtual one. Otherwise gvw stays
    // null and vw serves alone.
    if (presentationQos->accessScope == PRES_GROUP_PRESENTATION_QOS && serviceQos->kind != PRES_PERSISTENCE_SERVICE_QOS &&
        !guidEquals(gGuid, vGuid)) {
      gvw = assertVirtual(gGuid);
      if (gvw == nullptr) {
        return nullptr;
      }
    }
  }
  auto *queue = static_cast<Queue *>(REDAFastBufferPool_getBuffer(me->_remoteWriterPool));
  if (queue == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "remoteWriterQueue");
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT;
    return nullptr;
  }
  // Pool buffers are reused, so the old content is wiped. The counts of stored, held and
  // virtual-queue samples, and the flags not set below, rely on starting at zero.
  std::memset(static_cast<void *>(queue), 0, sizeof(*queue));
  // The compare function gives the list its order. The commit walks depend on ascending sequence
  // numbers to see gaps and to release entries in order.
  if (!REDASkiplist_init(&queue->entryList, &me->_remoteWriterQueueListDescription, PRESCstReaderCollatorEntry_compare,
                         nullptr, 0, 0)) {
    REDAFastBufferPool_returnBuffer(me->_remoteWriterPool, queue);
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "remoteWriterQueue");
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT;
    return nullptr;
  }
  // The role name first: it is the one step after the pool that can still fail.
  if (const size_t length = PRESCollator_copyRoleName(&queue->roleName, queue->roleNameBuffer,
                                                      roleName != nullptr ? *roleName : nullptr)) {
    // Nothing points to the queue yet, so undoing it means finalizing the list and then returning
    // the buffer, the reverse of the order in which they were obtained.
    PRES_COLLATOR_ERROR(METHOD, &PRESLog_COLLATOR_NO_SPACE_STRING_d, static_cast<int>(length));
    REDASkiplist_finalize(&queue->entryList);
    REDAFastBufferPool_returnBuffer(me->_remoteWriterPool, queue);
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_VIRTUAL_WRITER;
    return nullptr;
  }
  // The list nodes are embedded in the queue. Each carries a pointer back to it, which is how a
  // walk such as findRemoteWriterQueue() gets from a node to its queue. The owners must be set
  // before a node is linked.
  queue->collatorNode.owner = queue;
  queue->matchNode.owner = queue;
  queue->ackedNode.owner = queue;
  REDAInlineList_addNodeToFrontEA(&me->_remoteWriterQueueList, &queue->collatorNode.node);
  REDAInlineList_init(&queue->physicalWriterList);
  REDAInlineList_init(&queue->appAckIntervalList);
  // The acknowledgement state is built on the queue's own interval list, so that list has to be
  // initialized first.
  if (usesAppAck(me)) {
    queue->appAckIntervalListInitialized = 1;
    MIGRtpsAppAck_setFromList(&queue->acknowledgementState, &queue->appAckIntervalList);
  }
  queue->readerQueue = me;
  queue->writerGuid = *guid;
  queue->virtualGuid = vGuid;
  queue->virtualWriter = vw;
  queue->groupVirtualWriter = gvw;
  // This is the lowest 32-bit signed value, so no strength set later can be below it.
  queue->ownershipStrength = static_cast<int32_t>(0x80000000u);
  queue->isActive = 1;
  // Zero means that nothing has been received. The lowest number starts at 1, the first sequence
  // number a writer can use.
  queue->nextExpectedSn = kSnZero;
  queue->lowestSn = snPlusOne(kSnZero);
  queue->lifespanQos = *lifespan;
  // One writer with a finite lifespan is enough to turn on expiration checks for the whole reader.
  if (!isInfinite(lifespan->duration)) {
    me->_checkExpiration = 1;
  }
  queue->serviceQos = *serviceQos;
  queue->presentationQos = *presentationQos;
  // A persistence service gets no group virtual writer above, so its group scope is lowered to
  // topic scope in the queue's own copy. The caller's policy is not changed.
  if (presentationQos->accessScope == PRES_GROUP_PRESENTATION_QOS && serviceQos->kind == PRES_PERSISTENCE_SERVICE_QOS) {
    queue->presentationQos.accessScope = PRES_TOPIC_PRESENTATION_QOS;
  }
  // These three must be set explicitly: the zero left by the wipe would not read as unknown, and
  // checks such as the one on lostSetLimitSn would take it for a real limit.
  queue->lostSetLimitSn = kSnUnknown;
  queue->highestCompleteSetFirstSn = kSnUnknown;
  queue->trackedSetFirstSn = kSnUnknown;
  queue->firstRelevantSn = kSnZero;
  queue->retrySn = kSnZero;
  queue->lastLocalSn = kSnZero;
  queue->bypassResourceLimits = bypassResourceLimits ? 1 : 0;
  queue->allPhysicalWritersInList = 1;
  if (writerAttribute != nullptr) {
    queue->writerAttribute[0] = writerAttribute[0];
    queue->writerAttribute[1] = writerAttribute[1];
  }
  // When the property is absent or cannot be read, the flag keeps the zero from the wipe, and
  // ownsVirtualWriter follows it.
  int autopurge = 0;
  if (properties != nullptr && PRESSequenceProperty_getBoolean(properties, &autopurge, "dds.data_writer.autopurge_virtual_guid")) {
    queue->autopurgeVirtualGuid = autopurge ? 1 : 0;
  }
  queue->ownsVirtualWriter = queue->autopurgeVirtualGuid;
  // A reader that is not reliable treats each writer as best effort. A reliable one still does so
  // when its durability is transient or persistent, its reliability is delegated, thirdWord is not
  // 1 and the writer is not a persistence service. The flag decides below whether an
  // acknowledgement state is handed over, and in offerEntry() whether an oversized set also counts
  // as rejected.
  if (me->_property.reliabilityQos.kind != PRES_RELIABLE_RELIABILITY_QOS) {
    queue->bestEffort = 1;
  } else {
    const int32_t durability = me->_property.durabilityQos.kind;
    queue->bestEffort = (durability == PRES_TRANSIENT_DURABILITY_QOS || durability == PRES_PERSISTENT_DURABILITY_QOS) &&
                                me->_property.durabilityQos.thirdWord != 1 &&
                                serviceQos->kind != PRES_PERSISTENCE_SERVICE_QOS && me->_property.delegateReliability
                            ? 1
                            : 0;
  }
  // The queue is registered as a physical writer under its virtual writer and, if there is one,
  // under the group virtual writer. A failure is logged but does not undo the queue, which is
  // still returned.
  if ((usesVirtualQueue(me) || usesAppAck(me)) && vw != nullptr) {
    PRESReaderQueueVirtualWriter *writers[2] = {vw, gvw};
    for (PRESReaderQueueVirtualWriter *w : writers) {
      if (w == nullptr) continue;
      int reason = 0, existed = 0;
      PRESReaderQueuePhysicalWriter *pw = PRESReaderQueueVirtualWriter_assertPhysicalWriter(
          w, &reason, &existed, queue->bestEffort ? nullptr : &queue->acknowledgementState, &queue->writerGuid,
          queue->roleName, queue, &queue->presentationQos, &queue->serviceQos, &queue->lowestSn,
          PRES_READER_QUEUE_OWNER_KIND_COLLATOR);
      if (pw == nullptr) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "physical writer into virtual writer");
      } else {
        linkPhysicalWriter(queue, pw, &PRESCstReaderCollatorRemoteWriterQueue::allPhysicalWritersInList);
      }
    }
  }
  // This mirrors the test at the top: only queues that are subject to the limit use up a place.
  if (!bypassResourceLimits) {
    ++me->_remoteWriterCount;
  }
  if (me->_remoteWriterCount > me->_statistics->remoteWriterCountPeak) {
    me->_statistics->remoteWriterCountPeak = me->_remoteWriterCount;
  }
  // With anonymous data, instances may already be registered under this writer's GUID. They are
  // tied to the new queue now; a failure for one instance is only a warning and the others are
  // still tried.
  if (me->_anonymousData) {
    for (Instance *instance = me->_registeredInstanceFirst; instance != nullptr; instance = instance->next) {
      if (guidEquals(instance->anonymousWriterGuid, *guid) &&
          !PRESCstReaderCollator_assertRemoteWriterInstance(me, instance, queue)) {
        PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_CREATION_FAILURE_s, "assert remote writer instance");
      }
    }
  }
  return queue;
}

PRESCstReaderCollatorListNode *PRESCstReaderCollator_getRemoteWriterQueueNode(
    PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *queue) {
  constexpr const char *METHOD = "PRESCstReaderCollator_getRemoteWriterQueueNode";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  PRES_COLLATOR_PRECONDITION(METHOD, queue == nullptr, "queue == ((void *)0)", return nullptr);
  // The node is part of the queue, so nothing is allocated and it is valid only as long as the
  // queue is. It is a different node from the one that links the queue into the reader's own list.
  return &queue->matchNode;
}

PRESCstReaderCollatorRemoteWriterQueue *PRESCstReaderCollator_findRemoteWriterQueue(PRESCstReaderCollator *me,
                                                                                    const MIGRtpsGuid *queueWriterGuid) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_findRemoteWriterQueue", me == nullptr || queueWriterGuid == nullptr,
                             "me == ((void *)0) || queueWriterGuid == ((void *)0)", return nullptr);
  // A linear search by the writer's own GUID and not its virtual one. New queues are put at the
  // front, so the newest are compared first. Null means that no queue has this GUID.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_remoteWriterQueueList); n != nullptr; n = n->next) {
    Queue *queue = ownerOf<Queue>(n);
    if (guidEquals(queue->writerGuid, *queueWriterGuid)) {
      return queue;
    }
  }
  return nullptr;
}

void PRESCstReaderCollator_activateRemoteWriterQueue(PRESCstReaderCollator *me,
                                                     PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_activateRemoteWriterQueue",
                             me == nullptr || remoteWriterQueue == nullptr,
                             "me == ((void *)0) || remoteWriterQueue == ((void *)0)", return);
  // Queues are created active, so this does work only after an inactivation. Without the early
  // return, a second call would raise the active writer counts twice.
  if (remoteWriterQueue->isActive) {
    return;
  }
  remoteWriterQueue->isActive = 1;
  for (Instance *instance = me->_registeredInstanceFirst; instance != nullptr; instance = instance->next) {
    for (PRESCstReaderCollatorRemoteWriterPerInstance *w = instance->writerFirst; w != nullptr; w = w->next) {
      if (w->queue != remoteWriterQueue) {
        continue;
      }
      // The writer is counted again in each instance it has a record in. The instance state is not
      // changed here.
      w->outOfOwnership = 0;
      ++instance->activeWriterCount;
      // With exclusive ownership and deadlines enabled, a returning writer that should own the
      // instance takes it over at once, with GUIDs and strength set together so that they describe
      // the same writer.
      if (isExclusive(me) && me->_deadlineEnabled &&
          PRESCstReaderCollator_shouldBeOwner(me, instance, remoteWriterQueue)) {
        instance->ownerGuid = remoteWriterQueue->writerGuid;
        instance->ownerVirtualGuid = remoteWriterQueue->virtualGuid;
        instance->ownerStrength = remoteWriterQueue->ownershipStrength;
      }
      // The search in this instance ends at the first record of the queue, so its count goes up by
      // at most one.
      break;
    }
  }
}

int PRESCstReaderCollator_inactivateRemoteWriterQueue(PRESCstReaderCollator *me,
                                                      PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                      uint32_t *readConditionState, uint32_t *queryConditionState,
                                                      const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_inactivateRemoteWriterQueue",
                             me == nullptr || remoteWriterQueue == nullptr || now == nullptr,
                             "me == ((void *)0) || remoteWriterQueue == ((void *)0) || now == ((void *)0)", return 0);
  // An inactive queue has already been taken out of the counts; going on would lower them a second
  // time. Zero tells the caller that no instance changed.
  if (!remoteWriterQueue->isActive) {
    return 0;
  }
  remoteWriterQueue->isActive = 0;
  int result = 0;
  for (Instance *instance = me->_registeredInstanceFirst; instance != nullptr; instance = instance->next) {
    for (PRESCstReaderCollatorRemoteWriterPerInstance *w = instance->writerFirst; w != nullptr; w = w->next) {
      if (w->queue != remoteWriterQueue) {
        continue;
      }
      // The guard keeps the count from going below zero.
      if (instance->activeWriterCount > 0) {
        --instance->activeWriterCount;
      }
      // Only an alive instance that lost its last active writer changes state. Going from 2
      // writers to 1 leaves it alive, going from 1 to 0 makes it no-writers, and an instance in
      // another state keeps that state.
      if (instance->activeWriterCount == 0 && instance->instanceState == PRES_ALIVE_INSTANCE_STATE) {
        PRESCstReaderCollator_changeInstanceState(me, instance, instance->viewState,
                                                  PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, queryConditionState,
                                                  "inactivateRemoteWriterQueue ->NO_WRITERS");
        if (me->_indexCount > 0) {
          PRESCstReaderCollator_updateInstanceInIndexManager(me, instance);
        }
        instance->notAliveTime = *now;
        PRESCstReaderCollator_addNotAliveSample(me, instance, nullptr, receptionTimestamp, now,
                                                &remoteWriterQueue->writerGuid, &remoteWriterQueue->virtualGuid,
                                                nullptr, queryConditionState, nullptr);
        // Zero reads as no sample accepted yet, so the minimum separation test in
        // isSetCommittable() does not hold back the first data after the writers return.
        instance->lastAcceptedTime = kZeroTime;
        result = 1;
      }
      // Ownership must not stay with a writer that is gone. With deadlines enabled an owner is
      // worked out again now; otherwise the instance is left with an unknown owner at the lowest
      // strength.
      if (isExclusive(me) && guidEquals(remoteWriterQueue->writerGuid, instance->ownerGuid)) {
        if (me->_deadlineEnabled) {
          PRESCstReaderCollator_recalculateInstanceOwnership(me, instance, 0);
        } else {
          instance->ownerGuid = GUID_UNKNOWN;
          instance->ownerVirtualGuid = GUID_UNKNOWN;
          instance->ownerStrength = static_cast<int32_t>(0x80000000u);
        }
      }
      break;
    }
  }
  // This takes the place of the caller's read condition state when none was passed, since the
  // prune below wants somewhere to write.
  uint32_t scratch = 0;
  if (result) {
    // Every instance that lost its writers gets the no-writers purge delay: one prune by state.
    PRESCstReaderCollator_pruneAndUpdate(me, now, 0, 1, nullptr, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE,
                                         &me->_property.readerDataLifecycleQos.autopurgeNowriterSamplesDelay, 0,
                                         readConditionState != nullptr ? readConditionState : &scratch,
                                         queryConditionState);
  }
  // Read after the prune, so the caller sees the state that results from it.
  if (readConditionState != nullptr) *readConditionState = me->_readConditionState;
  return result;
}

int PRESCstReaderCollator_getRemoteWriterLowestSn(PRESCstReaderCollator *me, REDASequenceNumber *sn,
                                                  PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue) {
  // The value handed out is what the last commit walk left: the number of the entry that had to
  // wait, or the next expected number when nothing waited. A null argument is logged and gives 0
  // without a value.
  if (me == nullptr || sn == nullptr || remoteWriterQueue == nullptr) {
    PRES_COLLATOR_ERROR("PRESCstReaderCollator_getRemoteWriterLowestSn", &QEX_LOG_PRECONDITION);
    return 0;
  }
  *sn = remoteWriterQueue->lowestSn;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Commit
// ---------------------------------------------------------------------------------------------
namespace {

int commitOrLose(Collator *me, int32_t *lostCount, int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason,
                 PRESTypePluginInstanceHandle *rejectedInstanceKeyHash, Queue *queue,
                 const REDASequenceNumber *firstRelevantSn, int32_t reservedCount, const QEXNtpTime *timestamp,
                 const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker,
                 int lost, const char *method) {
  // The queue must be active, so a writer that was inactivated has to be activated again before
  // its data can be committed or declared lost.
  PRES_COLLATOR_PRECONDITION(method,
                             me == nullptr || lostCount == nullptr || lostReason == nullptr || rejectedCount == nullptr ||
                                 rejectedReason == nullptr || rejectedInstanceKeyHash == nullptr || queue == nullptr ||
                                 firstRelevantSn == nullptr || timestamp == nullptr || now == nullptr ||
                                 readConditionState == nullptr || !queue->isActive,
                             "me == ((void *)0) || remoteWriterQueue == ((void *)0) || !(remoteWriterQueue->isActive)",
                             return 0);
  HeapActivity activity(me, method);
  // A count of -1 leaves the hold as it is. Otherwise the old hold is taken off the reader's total
  // before it is replaced. With a total of 20, a hold of 5, 2 reserved, 3 stored and 1 in the
  // virtual queue, the new hold is 6 and the total 21.
  if (reservedCount != -1) {
    me->_sampleCount -= queue->heldSampleCount;
    queue->heldSampleCount = reservedCount + queue->storedSampleCount + queue->virtualQueueSampleCount;
    me->_sampleCount += queue->heldSampleCount;
  }
  // On a commit, an unknown number means going on from where the queue stands. For lost data the
  // given number is used as it is, because it marks the end of the lost range.
  const REDASequenceNumber sn = !lost && snIsUnknown(*firstRelevantSn) ? queue->nextExpectedSn : *firstRelevantSn;
  int needs = 0;
  *lostCount = 0;
  *rejectedCount = 0;
  // The first relevant number moves before the commit. This step settles the entries below it and
  // raises the next expected number, and the commit then looks for gaps from the same number.
  int result = PRESCstReaderCollator_updateRemoteWriterQueueFirstRelevant(
      me, &needs, lostCount, lostReason, rejectedCount, rejectedReason, rejectedInstanceKeyHash, queue, &sn, timestamp,
      now, lost, readConditionState, queryConditionState, worker);
  int needs2 = 0;
  int32_t lc = 0, lr = 0, rc = 0, rr = 0;
  // The commit gets its own counters because it sets the ones it is given to zero, which would
  // wipe the losses and rejections of the step before.
  result |= PRESCstReaderCollator_commitRemoteWriterQueue(me, &needs2, &lc, &lr, &rc, &rr, rejectedInstanceKeyHash,
                                                          queue, &sn, timestamp, now, readConditionState,
                                                          queryConditionState);
  addLost(lostCount, lostReason, lc, lr);
  addRejected(rejectedCount, rejectedReason, rc, rr);
  // The queue goes on the retry list when either step left an entry waiting and comes off it when
  // neither did.
  setQueueRetry(me, queue, needs || needs2);
  *readConditionState = me->_readConditionState;
  return result;
}

}  // namespace

int PRESCstReaderCollator_commitData(PRESCstReaderCollator *me, int32_t *lostCount, int32_t *lostReason,
                                     int32_t *rejectedCount, int32_t *rejectedReason,
                                     PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                     PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                     const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                     const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                     uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker) {
  // The 0 marks received data: entries below the new first relevant number are still offered to
  // the reader.
  return commitOrLose(me, lostCount, lostReason, rejectedCount, rejectedReason, rejectedInstanceKeyHash,
                      remoteWriterQueue, firstRelevantSn, reservedCount, timestamp, now, readConditionState,
                      queryConditionState, worker, 0, "PRESCstReaderCollator_commitData");
}

int PRESCstReaderCollator_lostData(PRESCstReaderCollator *me, int32_t *lostCount, int32_t *lostReason,
                                   int32_t *rejectedCount, int32_t *rejectedReason,
                                   PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                   PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                   const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                   const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState,
                                   uint32_t *queryConditionState, REDAWorker *worker) {
  // The 1 marks a lost range: entries between the old and the new first relevant number are given
  // up instead of offered.
  return commitOrLose(me, lostCount, lostReason, rejectedCount, rejectedReason, rejectedInstanceKeyHash,
                      remoteWriterQueue, firstRelevantSn, reservedCount, timestamp, now, readConditionState,
                      queryConditionState, worker, 1, "PRESCstReaderCollator_lostData");
}

int PRESCstReaderCollator_commitRemoteWriterQueue(PRESCstReaderCollator *me, int *needsToBeRetried, int32_t *lostCount,
                                                  int32_t *lostReason, int32_t *rejectedCount,
                                                  int32_t *rejectedReason,
                                                  PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                                  PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                  const REDASequenceNumber *firstRelevantSn,
                                                  const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                                  uint32_t *readConditionState, uint32_t *queryConditionState) {
  // The method first finds out which coherent sets are complete, then offers entries in order up
  // to the first gap, then records how far it got. Entries that cannot be taken yet stay in the
  // queue and are reported through needsToBeRetried.
  constexpr const char *METHOD = "PRESCstReaderCollator_commitRemoteWriterQueue";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || needsToBeRetried == nullptr || lostCount == nullptr ||
                                 rejectedCount == nullptr || remoteWriterQueue == nullptr || firstRelevantSn == nullptr ||
                                 now == nullptr || readConditionState == nullptr,
                             "me == ((void *)0) || remoteWriterQueue == ((void *)0)", return 0);
  Queue *queue = remoteWriterQueue;
  const REDASequenceNumber first = *firstRelevantSn;
  // Step 1: which coherent sets are complete.
  if (me->_property.presentationQos.coherentAccess) {
    // A set is complete once an entry outside it follows without a gap. From first = 5 with
    // entries 5 and 6 of set 5 and entry 7 of set 7, expected moves to 8 and set 5 is complete,
    // while set 7 is still open. If 7 is missing and 8 is there, the walk ends at 8 and set 5
    // stays open.
    REDASequenceNumber expected = first;
    REDASequenceNumber previousSet = kSnUnknown, lastSet = kSnUnknown, highestComplete = kSnUnknown;
    REDASkiplistNode *node = firstNode(queue);
    const REDASequenceNumber firstSet = node != nullptr ? entryOfNode(node)->setFirstSn : kSnUnknown;
    for (; node != nullptr; node = nextNode(queue, node)) {
      const Entry *e = entryOfNode(node);
      // Numbers below first are no longer waited for, so gaps among them do not end the walk.
      if (snCompare(e->sn, first) >= 0) {
        if (snCompare(e->sn, expected) > 0) {
          break;
        }
        if (snCompare(e->sn, expected) == 0) {
          expected = snPlusOne(expected);
        }
      }
      lastSet = e->setFirstSn;
      // An entry outside any set has an unknown set number, which also differs from the previous
      // one and so closes that set.
      if (snCompare(lastSet, previousSet) != 0) {
        if (!snIsUnknown(previousSet)) {
          highestComplete = previousSet;
        }
        previousSet = lastSet;
      }
    }
    // The mark only goes up, so a set found complete earlier stays complete after its entries have
    // left the queue.
    if (snCompare(highestComplete, queue->highestCompleteSetFirstSn) > 0) {
      queue->highestCompleteSetFirstSn = highestComplete;
    }
    // When the queue is at its per-writer limit and the walk began and ended in the same set, the
    // rest of that set has no place to arrive. With a limit of 4 and four stored samples of set
    // 10, the mark becomes 11, and the walk below loses entries of sets that begin before 11.
    if (!snIsUnknown(firstSet) && snCompare(firstSet, lastSet) == 0 && me->_property.maxSamplesPerRemoteWriter >= 0 &&
        queue->storedSampleCount >= me->_property.maxSamplesPerRemoteWriter) {
      queue->lostSetLimitSn = snPlusOne(lastSet);
    }
  }
  // Step 2: the commit walk.
  *lostCount = 0;
  *rejectedCount = 0;
  int result = 0;
  REDASequenceNumber expected = first;
  SetState sets;
  bool stopped = false;
  for (REDASkiplistNode *node = firstNode(queue); node != nullptr;) {
    // Fetched first, because handling the entry may remove it from the list and give it back.
    REDASkiplistNode *after = nextNode(queue, node);
    Entry *entry = entryOfNode(node);
    const int32_t count = sampleCountOf(entry);
    // With first = 5 and entries 5, 6 and 8, entries 5 and 6 are offered, expected ends at 7 and
    // the walk stops at 8. Entries below first are offered without a gap test.
    if (snCompare(entry->sn, first) >= 0) {
      if (snCompare(entry->sn, expected) > 0) {
        break;
      }
      if (snCompare(entry->sn, expected) == 0) {
        expected = snPlusOne(expected);
      }
    }
    const bool coherent = isCoherent(me, entry);
    // This test comes before the one for a stopped walk, so that entries of a set that was given
    // up still leave the queue and free their space when an earlier entry has to wait.
    if (coherent && !snIsUnknown(queue->lostSetLimitSn) && snCompare(entry->setFirstSn, queue->lostSetLimitSn) < 0) {
      addLost(lostCount, lostReason, count, PRES_SAMPLE_LOST_BY_INCOMPLETE_COHERENT_SET);
      loseEntry(me, queue, entry, count);
      node = after;
      continue;
    }
    // After a Wait nothing more is offered, or later entries would overtake the waiting one. The
    // walk still goes on, to advance expected and to clear out lost sets.
    if (stopped) {
      node = after;
      continue;
    }
    const Outcome outcome =
        offerEntry(me, queue, entry, after, &sets, coherent, count, &result, lostCount, lostReason, rejectedCount,
                   rejectedReason, rejectedInstanceKeyHash, timestamp, now, readConditionState, queryConditionState,
                   METHOD);
    if (outcome == Outcome::Wait) {
      // The waiting entry holds the lowest number back, which getRemoteWriterLowestSn() then
      // reports.
      queue->lowestSn = entry->sn;
      stopped = true;
    }
    node = after;
  }
  // Step 3.
  if (snCompare(expected, queue->nextExpectedSn) > 0) {
    queue->nextExpectedSn = expected;
  }
  if (!stopped) {
    queue->lowestSn = queue->nextExpectedSn;
  }
  *needsToBeRetried = stopped ? 1 : 0;
  *readConditionState = me->_readConditionState;
  return result;
}

int PRESCstReaderCollator_isSetCommittable(PRESCstReaderCollator *me, int *failReason,
                                           PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                           PRESCstReaderCollatorEntry *entry, REDASkiplistNode *node,
                                           const QEXNtpTime *timestamp, uint32_t *readConditionState,
                                           uint32_t *queryConditionState) {
  // This is a trial run: it counts, for each instance, the samples the set would add, compares
  // them with max_samples_per_instance, and prunes where that can make room. No entry of the set
  // is committed or removed from the queue.
  constexpr const char *METHOD = "PRESCstReaderCollator_isSetCommittable";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || failReason == nullptr || remoteWriterQueue == nullptr || entry == nullptr ||
                                 timestamp == nullptr || snIsUnknown(entry->setFirstSn),
                             "me == ((void *)0) || entry == ((void *)0) || entry->setFirstSn is unknown", return 0);
  // With keep-last history new samples replace old ones, so the instance limit cannot hold a set
  // back.
  if (isKeepLast(me)) {
    return 1;
  }
  // The instances met are chained through their own scratch fields, so no memory is needed for the
  // list. Those fields must be clear on entry, and the last loop clears them again for the next
  // call.
  Instance *touched = nullptr;
  Instance *touchedLast = nullptr;
  const REDASequenceNumber set = entry->setFirstSn;
  PRESContentFilterPolicy *cf = me->_contentFilter;
  // The walk ends at the first entry of another set or at the end of the queue. The sets found
  // complete by the callers are already in the queue, so this sees their remaining entries.
  for (Entry *e = entry; e != nullptr && snCompare(e->setFirstSn, set) == 0;) {
    Entry *next = nullptr;
    if (node != nullptr) {
      next = entryOfNode(node);
      node = nextNode(remoteWriterQueue, node);
    }
    // Entries without data (unregisters, disposes) need no room in their instance.
    if (!e->hasData) {
      e = next;
      continue;
    }
    int existed = 0;
    PRESCstReaderCollatorKeyedEntry *keyed =
        PRESCstReaderCollator_assertInstance(me, &existed, nullptr, e, nullptr, timestamp, nullptr, 1);
    if (keyed == nullptr || keyed->registeredInstance == nullptr) {
      e = next;
      continue;
    }
    Instance *instance = keyed->registeredInstance;
    if (!instance->scratchListed) {
      instance->scratchListed = 1;
      instance->scratchNext = nullptr;
      // An instance created just for this count is marked for removal. That is settled the first
      // time the instance is met, because a later entry of the same set would find it existing.
      instance->scratchRemove = existed ? 0 : 1;
      if (touchedLast != nullptr) {
        touchedLast->scratchNext = instance;
      } else {
        touched = instance;
      }
      touchedLast = instance;
    }
    // Entries that would not take up room are left out: those from a writer that should not own an
    // existing instance, those not directed to this reader, and those held back by the time-based
    // filter.
    bool counts = true;
    if (isExclusive(me) && existed && !PRESCstReaderCollator_shouldBeOwner(me, instance, remoteWriterQueue)) {
      counts = false;
    } else if (!e->isDirectedToReader) {
      // With a minimum separation, one counted entry per instance is enough, since the following
      // ones of the set fall within the same period.
      counts = false;
    } else if (instance->scratchCount > 0 && !isZero(me->_property.timeBasedFilterQos.minimumSeparation)) {
      // An entry is left out while the separation since the last accepted sample has not passed.
      // With the last one at 10 s and a separation of 2 s, a timestamp of 11 s is left out and one
      // of 12 s counts. A zero time means there is no earlier sample.
      counts = false;
    } else if (!isZero(instance->lastAcceptedTime) &&
               compareTime(*timestamp, addTime(instance->lastAcceptedTime, me->_property.timeBasedFilterQos.minimumSeparation)) <
                   0) {
      counts = false;
    }
    if (counts) {
      // With a content filter each sample is judged on its own, and one whose result is 2 needs no
      // room. Without a filter all samples of the entry count.
      if (cf != nullptr && cf->evaluate != nullptr) {
        for (PRESCstReaderCollatorSample *s = firstSampleOf(e); s != nullptr; s = nextSampleOf(s)) {
          evaluateContentFilter(me, keyed, e, s);
          if (s->contentFilterResult != 2) {
            ++instance->scratchCount;
          }
        }
      } else {
        instance->scratchCount += sampleCountOf(e);
      }
    }
    e = next;
  }
  const int32_t max = me->_property.maxSamplesPerInstance;
  bool neverFits = false;
  bool noRoom = false;
  // With a limit of 5, an instance that needs 6 can never fit the set. One that needs 3 and
  // already holds 4 would reach 7, so 2 samples have to be pruned; if that fails, there is no room
  // for now. A negative limit skips the check.
  for (Instance *i = touched; i != nullptr; i = i->scratchNext) {
    if (i->scratchCount == 0 || neverFits || max < 0) {
      continue;
    }
    if (i->scratchCount > max) {
      neverFits = true;
    } else if (!noRoom && i->scratchCount + i->resourceSampleCount > max) {
      if (!PRESCstReaderCollator_pruneByInstance(me, i, timestamp, i->scratchCount + i->resourceSampleCount - max,
                                                 queryConditionState)) {
        noRoom = true;
      }
    }
  }
  // This runs whatever the verdict, since leftover marks would spoil the next check. The next
  // pointer is read first because the instance may be removed here.
  for (Instance *i = touched; i != nullptr;) {
    Instance *next = i->scratchNext;
    i->scratchCount = 0;
    i->scratchNext = nullptr;
    i->scratchListed = 0;
    if (i->scratchRemove) {
      i->scratchRemove = 0;
      // Only an instance that was created by this check and is still without samples is taken away
      // again.
      if (i->sampleCount == 0 && !PRESCstReaderCollator_removeInstance(me, i->keyedEntry, 0)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_REMOVE_FAILURE_s, "instance");
      }
    }
    i = next;
  }
  (void)readConditionState;
  // Never fitting is tested before lack of room, as both may be set in one check. Waiting would
  // not help a set that is too large, and this reason makes the caller lose it instead of
  // retrying.
  if (neverFits) {
    *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT;
    return 0;
  }
  if (noRoom) {
    *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The protocol's first relevant sequence number, retries, last committed numbers
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_updateRemoteWriterQueueFirstRelevant(
    PRESCstReaderCollator *me, int *needsToBeRetried, int32_t *lostCount, int32_t *lostReason, int32_t *rejectedCount,
    int32_t *rejectedReason, PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
    PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue, const REDASequenceNumber *firstRelevantSn,
    const QEXNtpTime *timestamp, const QEXNtpTime *now, int lost, uint32_t *readConditionState,
    uint32_t *queryConditionState, REDAWorker *) {
  // The queue's old first relevant number and the new one split the entries into three bands:
  // those below the old one were left over from earlier, those between the two are settled now,
  // and those at or above both are left to the commit walk. The worker argument is not used.
  constexpr const char *METHOD = "PRESCstReaderCollator_updateRemoteWriterQueueFirstRelevant";
  PRES_COLLATOR_PRECONDITION(
      METHOD,
      me == nullptr || needsToBeRetried == nullptr || lostCount == nullptr || lostReason == nullptr ||
          rejectedCount == nullptr || rejectedReason == nullptr || rejectedInstanceKeyHash == nullptr ||
          remoteWriterQueue == nullptr || firstRelevantSn == nullptr || timestamp == nullptr || now == nullptr,
      "me == ((void *)0) || needsToBeRetried == ((void *)0) || lostCount == ((void *)0) || lostReason == ((void *)0) || "
      "rejectedCount == ((void *)0) || rejectedReason == ((void *)0) || rejectedInstanceKeyHash == ((void *)0) || "
      "remoteWriterQueue == ((void *)0) || firstRelevantSn == ((void *)0) || timestamp == ((void *)0) || now == ((void "
      "*)0)",
      return 0);
  Queue *queue = remoteWriterQueue;
  const REDASequenceNumber first = *firstRelevantSn;
  const bool coherentAccess = me->_property.presentationQos.coherentAccess != 0;
  uint32_t scratch = 0;
  uint32_t *rcs = readConditionState != nullptr ? readConditionState : &scratch;
  if (coherentAccess) {
    // After a loss, sets that began before the new number can no longer be whole, so tracking
    // restarts there. Otherwise the tracked number is set only once, the first time this runs.
    if (lost) {
      queue->trackedSetFirstSn = first;
    } else {
      if (snIsUnknown(queue->trackedSetFirstSn)) {
        queue->trackedSetFirstSn = first;
      }
      REDASequenceNumber previous = kSnUnknown;
      bool havePrevious = false;
      // Gaps are not tested here, unlike in the commit walk, because missing numbers below the
      // first relevant one are not awaited. The entry at first is still read so that it can close
      // the set before it: with first = 8, entry 8 of set 8 completes set 5.
      for (REDASkiplistNode *node = firstNode(queue); node != nullptr; node = nextNode(queue, node)) {
        const Entry *e = entryOfNode(node);
        if (snCompare(e->sn, first) > 0 && snCompare(e->sn, queue->firstRelevantSn) > 0) {
          break;
        }
        if (havePrevious && snCompare(e->setFirstSn, previous) != 0 && !snIsUnknown(previous) &&
            snCompare(previous, queue->highestCompleteSetFirstSn) > 0) {
          queue->highestCompleteSetFirstSn = previous;
        }
        previous = e->setFirstSn;
        havePrevious = true;
      }
    }
  }
  *lostCount = 0;
  *rejectedCount = 0;
  int result = 0;
  bool pending = false;
  SetState sets;
  for (REDASkiplistNode *node = firstNode(queue); node != nullptr;) {
    REDASkiplistNode *after = nextNode(queue, node);
    Entry *entry = entryOfNode(node);
    const int32_t count = sampleCountOf(entry);
    // The comparison uses the old number, which is moved only after the walk. With 5 as the old
    // number and 9 as the new one, entry 3 is below it, entry 7 lies in the moved range and entry
    // 9 ends the walk.
    const bool atOrAboveQueue = snCompare(entry->sn, queue->firstRelevantSn) >= 0;
    if (snCompare(entry->sn, first) >= 0 && atOrAboveQueue) {
      break;
    }
    if (lost && atOrAboveQueue) {
      // Between the old and the new first relevant number of a lost range: the caller counts them.
      loseEntry(me, queue, entry, count);
      node = after;
      continue;
    }
    const bool coherent = isCoherent(me, entry);
    // Two kinds of set cannot become whole: on a loss, a left-over set that was not complete yet;
    // and, in the moved range, a set that began before tracking did. With tracking from 9, entry
    // 10 of set 7 is lost because its set began too early.
    if (coherent && ((lost && snCompare(entry->setFirstSn, queue->highestCompleteSetFirstSn) > 0) ||
                     (atOrAboveQueue && snCompare(entry->setFirstSn, queue->trackedSetFirstSn) < 0))) {
      addLost(lostCount, lostReason, count, PRES_SAMPLE_LOST_BY_INCOMPLETE_COHERENT_SET);
      loseEntry(me, queue, entry, count);
      node = after;
      continue;
    }
    // Once an entry waits, later ones are not offered, to keep the order. The loss rules above
    // still apply to them.
    if (pending) {
      node = after;
      continue;
    }
    const Outcome outcome =
        offerEntry(me, queue, entry, after, &sets, coherent, count, &result, lostCount, lostReason, rejectedCount,
                   rejectedReason, rejectedInstanceKeyHash, timestamp, now, rcs, queryConditionState, METHOD);
    if (outcome == Outcome::Wait) {
      // The number of the first waiting entry is kept as the queue's retry position.
      queue->retrySn = entry->sn;
      pending = true;
    }
    node = after;
  }
  // An older number from the caller does not move the queue back.
  if (snCompare(first, queue->firstRelevantSn) > 0) {
    queue->firstRelevantSn = first;
  }
  // Numbers below the first relevant one will not be waited for, so the next expected number is
  // raised along with it: from 6 to 9 when the first relevant number becomes 9. Without this the
  // queue would go on expecting number 6.
  if (snCompare(queue->firstRelevantSn, queue->nextExpectedSn) > 0) {
    queue->nextExpectedSn = queue->firstRelevantSn;
  }
  // With nothing waiting, the retry position follows the first relevant number.
  if (!pending) {
    queue->retrySn = queue->firstRelevantSn;
  }
  *needsToBeRetried = pending ? 1 : 0;
  return result;
}

int PRESCstReaderCollator_retryCommittal(PRESCstReaderCollator *me, int32_t *lostCount, int32_t *lostReason,
                                         int32_t *rejectedCount, int32_t *rejectedReason,
                                         PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                         const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                         uint32_t *readConditionState, uint32_t *queryConditionState,
                                         REDAWorker *worker) {
  constexpr const char *METHOD = "PRESCstReaderCollator_retryCommittal";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || lostCount == nullptr || lostReason == nullptr || rejectedCount == nullptr ||
                                 rejectedReason == nullptr || rejectedInstanceKeyHash == nullptr ||
                                 timestamp == nullptr || now == nullptr,
                             "me == ((void *)0) || lostCount == ((void *)0) || lostReason == ((void *)0) || "
                             "rejectedCount == ((void *)0) || rejectedReason == ((void *)0) || rejectedInstanceKeyHash "
                             "== ((void *)0) || timestamp == ((void *)0) || now == ((void *)0)",
                             return 0);
  // Waiting virtual writers are retried first, then the waiting writer queues. What can now be
  // taken leaves the retry lists, and the rest stays for another call.
  HeapActivity activity(me, METHOD);
  *lostCount = 0;
  *rejectedCount = 0;
  uint32_t scratch = 0;
  uint32_t *rcs = readConditionState != nullptr ? readConditionState : &scratch;
  int result = 0;
  if (usesVirtualQueue(me) || usesAppAck(me)) {
    for (PRESReaderQueueVirtualWriter *vw = me->_retryVirtualWriterFirst; vw != nullptr;) {
      // Saved first, because ending the retry takes the virtual writer off the list that is being
      // walked.
      PRESReaderQueueVirtualWriter *next = vw->next;
      int needs = 0;
      int32_t lc = 0, lr = 0, rc = 0, rr = 0;
      result |= PRESCstReaderCollator_commitVirtualWriter(me, vw, &needs, &lc, &lr, &rc, &rr, rejectedInstanceKeyHash,
                                                          timestamp, now, rcs, queryConditionState);
      addLost(lostCount, lostReason, lc, lr);
      addRejected(rejectedCount, rejectedReason, rc, rr);
      if (!needs) {
        setVirtualWriterRetry(me, vw, false);
      }
      vw = next;
    }
  }
  for (Queue *queue = me->_retryCommittalQueueFirst; queue != nullptr;) {
    // Saved for the same reason: the queue may leave the retry list below.
    Queue *next = queue->next;
    // The queue's own number is used, so nothing moves: the first step only offers again what
    // waits below it, and the second commits what follows.
    const REDASequenceNumber first = queue->firstRelevantSn;
    int needs = 0;
    int32_t lc = 0, lr = 0, rc = 0, rr = 0;
    result |= PRESCstReaderCollator_updateRemoteWriterQueueFirstRelevant(me, &needs, &lc, &lr, &rc, &rr,
                                                                        rejectedInstanceKeyHash, queue, &first,
                                                                        timestamp, now, 0, rcs, queryConditionState,
                                                                        worker);
    addLost(lostCount, lostReason, lc, lr);
    addRejected(rejectedCount, rejectedReason, rc, rr);
    int needs2 = 0;
    // The counts and reasons are cleared between the two steps. The commit resets only the counts,
    // so an old reason would otherwise be reported again with its results.
    lc = lr = rc = rr = 0;
    result |= PRESCstReaderCollator_commitRemoteWriterQueue(me, &needs2, &lc, &lr, &rc, &rr, rejectedInstanceKeyHash,
                                                            queue, &first, timestamp, now, rcs, queryConditionState);
    addLost(lostCount, lostReason, lc, lr);
    addRejected(rejectedCount, rejectedReason, rc, rr);
    // Both steps must have finished. An entry waiting below or above the first relevant number is
    // reason enough to keep the queue on the list.
    if (!needs && !needs2) {
      setQueueRetry(me, queue, false);
    }
    queue = next;
  }
  if (readConditionState != nullptr) *readConditionState = me->_readConditionState;
  return result;
}

void PRESCstReaderCollator_updateLastCommitedSn(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                                PRESReaderQueueVirtualWriter *originalVirtualWriter,
                                                PRESCstReaderCollatorInstanceWriter *originalInstanceWriter,
                                                const REDASequenceNumber *newLastCommitedOrigSn,
                                                PRESReaderQueueVirtualWriter *virtualWriter,
                                                PRESCstReaderCollatorInstanceWriter *instanceWriter,
                                                const REDASequenceNumber *newLastCommitedSn, REDAWorker *) {
  constexpr const char *METHOD = "PRESCstReaderCollator_updateLastCommitedSn";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || originalVirtualWriter == nullptr || newLastCommitedOrigSn == nullptr,
                             "me == ((void *)0) || originalVirtualWriter == ((void *)0) || newLastCommitedOrigSn == "
                             "((void *)0)",
                             return);
  // The application cannot acknowledge numbers that were never presented to it, so these gaps are
  // acknowledged here on its behalf. This has to happen before the last committed numbers are
  // moved, as the start of each gap is derived from them.
  if (usesAppAck(me)) {
    REDASequenceNumber last = originalInstanceWriter != nullptr ? originalInstanceWriter->lastCommittedVirtualSn
                                                                : originalVirtualWriter->lastCommittedVirtualSn;
    if (entry != nullptr) {
      // A mismatch is only logged; the update still goes on with the writers that were passed in.
      if (originalVirtualWriter != entry->originalVirtualWriter ||
          (entry->writerQueue != nullptr && virtualWriter != entry->writerQueue->virtualWriter)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_PRECONDITION_s,
                            "originalVirtualWriter != entry->originalVirtualWriter || virtualWriter != "
                            "entry->writerQueue->virtualWriter");
      }
      // With 4 as the last number, samples 7 and 8 and a new last number of 10, the loop
      // acknowledges 5 to 6 and leaves 7 and 8 to the application. The step after the loop then
      // acknowledges 9 to 10.
      for (PRESCstReaderCollatorSample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) {
        const REDASequenceNumber next = snPlusOne(last);
        if (snCompare(s->originalVirtualSn, next) > 0) {
          const REDASequenceNumber gapEnd = snMinusOne(s->originalVirtualSn);
          // Zero is not the number of a sample, so it cannot end a range to acknowledge.
          if (snIsZero(gapEnd)) {
            PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_PRECONDITION_s, "((&gapEnd)->high == 0 && (&gapEnd)->low == 0)");
          } else if (!PRESCstReaderCollator_acknowledgeVirtualSamples(me, entry->originalVirtualWriter, nullptr, &next,
                                                                       &gapEnd, nullptr)) {
            PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "automatically acknowledge gap samples");
          }
        }
        // A sample with an older number does not pull the position back, so no range is
        // acknowledged twice.
        if (snCompare(s->originalVirtualSn, last) > 0) {
          last = s->originalVirtualSn;
        }
      }
    }
    // This covers the tail behind the last sample or, without an entry, the whole range up to the
    // new number. When the next number is already past the new one, there is nothing left to
    // acknowledge.
    const REDASequenceNumber next = snPlusOne(last);
    if (snCompare(next, *newLastCommitedOrigSn) <= 0 &&
        !PRESCstReaderCollator_acknowledgeVirtualSamples(me, originalVirtualWriter, nullptr, &next,
                                                         newLastCommitedOrigSn, nullptr)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "automatically acknowledge gap samples");
    }
  }
  // With an instance writer the position is kept there and the virtual writer's number is left
  // alone. Without one, in instance scope and without application acknowledgement, the virtual
  // writer gets zero, because a single number for all instances would be misleading.
  if (originalInstanceWriter == nullptr) {
    originalVirtualWriter->lastCommittedVirtualSn =
        isInstanceScope(me) && !usesAppAck(me) ? kSnZero : *newLastCommitedOrigSn;
  } else {
    originalInstanceWriter->lastCommittedVirtualSn = *newLastCommitedOrigSn;
  }
  // This part is for a sample that came through a virtual writer other than its original one. When
  // both have the same GUID, the update above has already done the work.
  if (virtualWriter != nullptr && newLastCommitedSn != nullptr &&
      !guidEquals(virtualWriter->virtualGuid, originalVirtualWriter->virtualGuid)) {
    if (usesAppAck(me)) {
      // The range starts from the old position, so it must be read before the number is moved
      // below.
      const REDASequenceNumber next = snPlusOne(virtualWriter->lastCommittedVirtualSn);
      if (snCompare(next, *newLastCommitedSn) <= 0 &&
          !PRESCstReaderCollator_acknowledgeVirtualSamples(me, virtualWriter, nullptr, &next, newLastCommitedSn,
                                                           nullptr)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "acknowledge not presented sequence numbers");
      }
    }
    // In instance scope a position needs an instance writer, unless application acknowledgement is
    // in use. Without either, the virtual writer keeps its number and no committer is recorded.
    if (!(isInstanceScope(me) && instanceWriter == nullptr && !usesAppAck(me))) {
      virtualWriter->lastCommittedVirtualSn = *newLastCommitedSn;
      if (entry != nullptr) {
        for (PRESCstReaderCollatorSample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) {
          // Each sample remembers who committed it and up to which number. The array has a fixed
          // size; once it is full, further committers are not recorded.
          if (s->committerCount < PRES_CST_READER_COLLATOR_COMMITTER_MAX) {
            s->committers[s->committerCount++] = {virtualWriter, instanceWriter, *newLastCommitedSn};
          }
        }
      }
    }
  }
}

void PRESCstReaderCollator_resetRetryCommitForRejectedSamples(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_resetRetryCommitForRejectedSamples", me == nullptr,
                             "me == ((void *)0)", return);
  // Only this flag is cleared. The retry lists of queues and virtual writers stay as they are, so
  // entries that wait are still picked up by retryCommittal().
  me->_retryCommitForRejectedSamples = 0;
}
