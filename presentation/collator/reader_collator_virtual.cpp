// The collator in the virtual writer model: committed entries become virtual samples, committable
// virtual samples are made visible in the stores that own their entries, and the application
// acknowledgement operations of the collator.
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/store/reader_queue_app_ack.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Entry = PRESCstReaderCollatorEntry;
using Queue = PRESCstReaderCollatorRemoteWriterQueue;
using VW = PRESReaderQueueVirtualWriter;

// A remote writer queue of a collator counts newly acknowledged samples with its collator's
// threshold; a best-effort writer takes no APP_ACK.
int countForQueue(void *writerQueue, uint32_t n) {
  // The store hands the queue back as an untyped pointer, so this callback is valid only in a
  // store whose writer queues are collator queues. storeOf pairs it with the collator owner kind
  // for that reason.
  auto *queue = static_cast<Queue *>(writerQueue);
  Collator *owner = queue->readerQueue;
  // A queue with no owning collator has neither a threshold nor an acked list to join, so it is
  // answered like a best-effort one: nothing is counted and 0 is returned.
  if (queue->bestEffort || owner == nullptr) {
    return 0;
  }
  if (!PRESReaderQueueAppAckStore_countAcknowledged(&queue->unreportedAckCount, owner->_property.samplesPerAppAck, n)) {
    return 0;
  }
  // The list is intrusive and the node lives inside the queue, so adding it a second time would
  // corrupt the links. A queue that is already listed still returns 1, because its threshold was
  // reached again.
  if (!REDAInlineList_isNodeInList(&owner->_ackedRemoteWriterList, &queue->ackedNode.node)) {
    REDAInlineList_addNodeToBackEA(&owner->_ackedRemoteWriterList, &queue->ackedNode.node);
  }
  return 1;
}

// Builds a small descriptor by value that ties this collator to the acknowledgement code shared
// through the store, with countForQueue as the callback for counting. The acknowledgement
// operations below make a fresh one per call, so it holds no state between calls.
PRESReaderQueueAppAckStore storeOf(Collator *me) {
  return PRESReaderQueueAppAckStore_of(me, PRES_READER_QUEUE_OWNER_KIND_COLLATOR, countForQueue,
                                       PRESLog_SUBMODULE_COLLATOR);
}

// Drop of an entry the virtual queue cannot hold: its samples go back, the record is the caller's.
void dropEntry(Collator *me, Entry *entry, int *dropped) {
  // The loop ends only because removeSampleFromEntry takes the head sample off the entry, which
  // makes firstSampleOf return the next one and finally null. An entry without samples skips the
  // loop and is still reported as dropped.
  while (PRESCstReaderCollatorSample *s = firstSampleOf(entry)) {
    removeSampleFromEntry(me, entry, s);
  }
  *dropped = 1;
}

}  // namespace

// Keeps the collator's chain of virtual writers whose commit has to be tried again. The
// inRetryList flag mirrors membership in the chain and must change together with it. Asking for
// the state the writer already has does nothing, so callers may pass the outcome of each commit
// without checking first.
void pres_collator::setVirtualWriterRetry(PRESCstReaderCollator *me, PRESReaderQueueVirtualWriter *virtualWriter,
                                          bool retry) {
  if (retry && !virtualWriter->inRetryList) {
    chainAppend(virtualWriter, &me->_retryVirtualWriterFirst, &me->_retryVirtualWriterLast);
    virtualWriter->inRetryList = 1;
  } else if (!retry && virtualWriter->inRetryList) {
    chainUnlink(virtualWriter, &me->_retryVirtualWriterFirst, &me->_retryVirtualWriterLast);
    virtualWriter->inRetryList = 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Acknowledgement
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_acknowledgeVirtualSample(PRESCstReaderCollator *me, int *modified,
                                                   PRESReaderQueueVirtualWriter *virtualWriter,
                                                   const MIGRtpsGuid *virtualWriterGuid,
                                                   const REDASequenceNumber *virtualSn,
                                                   const PRESAckResponseData *responseData, int persistNow) {
  // The virtual writer can be named by pointer or by GUID, and one of the two is enough. Only a
  // call with neither, or without a collator, is refused with 0.
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_acknowledgeVirtualSample",
                             me == nullptr || (virtualWriter == nullptr && virtualWriterGuid == nullptr),
                             "me == ((void *)0) || (virtualWriter == ((void *)0) && virtualWriterGuid == ((void *)0))",
                             return 0);
  // The store lives on the stack and is passed by address, so it is valid only for the duration of
  // the call below.
  const PRESReaderQueueAppAckStore store = storeOf(me);
  return PRESReaderQueueAppAckStore_acknowledgeVirtualSample(&store, modified, virtualWriter, virtualWriterGuid,
                                                             virtualSn, responseData, persistNow,
                                                             "PRESCstReaderCollator_acknowledgeVirtualSample");
}

int PRESCstReaderCollator_acknowledgeVirtualSamples(PRESCstReaderCollator *me,
                                                    PRESReaderQueueVirtualWriter *virtualWriter,
                                                    const MIGRtpsGuid *virtualWriterGuid,
                                                    const REDASequenceNumber *firstSn, const REDASequenceNumber *lastSn,
                                                    const PRESAckResponseData *responseData) {
  // As for a single sample, either the virtual writer pointer or its GUID must be given. The
  // sequence number range is not checked here but handed on as it is.
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_acknowledgeVirtualSamples",
                             me == nullptr || (virtualWriter == nullptr && virtualWriterGuid == nullptr),
                             "me == ((void *)0) || (virtualWriter == ((void *)0) && virtualWriterGuid == ((void *)0))",
                             return 0);
  const PRESReaderQueueAppAckStore store = storeOf(me);
  return PRESReaderQueueAppAckStore_acknowledgeVirtualSamples(&store, virtualWriter, virtualWriterGuid, firstSn, lastSn,
                                                              responseData,
                                                              "PRESCstReaderCollator_acknowledgeVirtualSamples");
}

int PRESCstReaderCollator_acknowledgeAllReadSamples(PRESCstReaderCollator *me, const PRESAckResponseData *responseData) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_acknowledgeAllReadSamples", me == nullptr, "self == ((void *)0)",
                             return 0);
  const PRESReaderQueueAppAckStore store = storeOf(me);
  return PRESReaderQueueAppAckStore_acknowledgeAllReadSamples(&store, responseData,
                                                              "PRESCstReaderCollator_acknowledgeAllReadSamples");
}

int PRESCstReaderCollator_confirmAcknowledgement(PRESCstReaderCollator *me, const MIGRtpsGuid *remoteWriterGuid,
                                                 MIGRtpsAppAck *appAckConf, const QEXNtpTime *now) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_confirmAcknowledgement", me == nullptr, "me == ((void *)0)",
                             return 0);
  const PRESReaderQueueAppAckStore store = storeOf(me);
  return PRESReaderQueueAppAckStore_confirmAcknowledgement(&store, remoteWriterGuid, appAckConf, now,
                                                           "PRESCstReaderCollator_confirmAcknowledgement");
}

void PRESCstReaderCollator_assertAckedRemoteWritersFromVirtualWriter(PRESCstReaderCollator *me,
                                                                     PRESReaderQueueVirtualWriter *virtualWriter,
                                                                     uint32_t newlyAcknowledged) {
  // This operation has no result, so a failed precondition simply returns and no remote writer is
  // marked as acknowledged.
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_assertAckedRemoteWritersFromVirtualWriter",
                             me == nullptr || virtualWriter == nullptr,
                             "me == ((void *)0) || virtualWriter == ((void *)0)", return);
  const PRESReaderQueueAppAckStore store = storeOf(me);
  PRESReaderQueueAppAckStore_assertAckedRemoteWritersFromVirtualWriter(
      &store, virtualWriter, newlyAcknowledged, "PRESCstReaderCollator_assertAckedRemoteWritersFromVirtualWriter");
}

// ---------------------------------------------------------------------------------------------
// Virtual samples
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_addCollatorEntryToVirtualQueue(
    PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
    PRESCstReaderCollatorEntry *entry, int *dropped, int *dataAvailable, int32_t *lostCount, int32_t *lostReason,
    int32_t *rejectedCount, int32_t *rejectedReason, PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
    const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState) {
  constexpr const char *METHOD = "PRESCstReaderCollator_addCollatorEntryToVirtualQueue";
  // Besides the three main arguments, both output flags and the collator's virtual writer list are
  // required, since they are used below without further tests. The count, reason and key hash
  // outputs are not part of this check.
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || remoteWriterQueue == nullptr || entry == nullptr || dropped == nullptr ||
                                 dataAvailable == nullptr || me->_virtualWriterList == nullptr,
                             "me == ((void *)0) || remoteWriterQueue == ((void *)0) || entry == ((void *)0)",
                             return 0);
  Queue *queue = remoteWriterQueue;
  *dropped = 0;
  *dataAvailable = 0;
  // The counts start at zero because the failure paths and the commit loop below add to them. The
  // reasons are not reset, so a caller should read a reason only when its count is above zero.
  if (lostCount != nullptr) *lostCount = 0;
  if (rejectedCount != nullptr) *rejectedCount = 0;
  // Taken once while the entry still has all its samples. The same number serves the loss and
  // rejection reports and the removal from the writer queue.
  const int32_t count = sampleCountOf(entry);
  auto reportKeyHash = [&]() {
    if (rejectedInstanceKeyHash != nullptr) handleFromKeyHash(rejectedInstanceKeyHash, entry->keyHash, isValidWordOf(me));
  };
  // Such an entry is dropped without being counted as lost or rejected. The return value is still
  // 1: the entry was dealt with, and the dropped flag tells the caller that its record is free
  // again.
  if (entry->topicQueryMismatch || count == 0) {
    dropEntry(me, entry, dropped);
    return 1;
  }
  PRESCstReaderCollatorSample *first = firstSampleOf(entry);
  PRESReaderQueueVirtualSample *vs = nullptr;
  int existed = 0;
  int reason = 0;
  PRESReaderQueuePhysicalWriter *pw = nullptr;
  // A best-effort writer has no acknowledgement state to share with the virtual writer, so null is
  // passed on in its place.
  MIGRtpsAppAck *appAck = queue->bestEffort ? nullptr : &queue->acknowledgementState;
  // Default case: the sample belongs to the queue's own virtual writer and is numbered by its own
  // sequence number. The branch below replaces both values when the entry names another original
  // writer.
  VW *target = queue->virtualWriter;
  REDASequenceNumber vsn = first->sn;
  // Example: the queue's virtual GUID is A, and the entry carries original GUID B, sequence number
  // 7 and original virtual number 3. The sample is then filed under B with number 3, while the
  // queue is still registered as a physical writer of A.
  if (!guidEquals(entry->originalVirtualWriterGuid, queue->virtualGuid)) {
    // The resolved writer is cached on the entry, so the lookup is skipped when the entry already
    // holds one.
    if (entry->originalVirtualWriter == nullptr) {
      // The value is 0 only for instance scope without application acknowledgement. Any wider
      // scope, or the use of application acknowledgement, gives 1.
      const int persist = !isInstanceScope(me) || usesAppAck(me) ? 1 : 0;
      entry->originalVirtualWriter = PRESReaderQueueVirtualWriterList_assertVirtualWriter(
          me->_virtualWriterList, me->_virtualReader, &reason, &entry->originalVirtualWriterGuid, persist);
      if (entry->originalVirtualWriter == nullptr) {
        // Running out of resources is an expected limit: it is logged as a warning, and all
        // samples of the entry are reported as both lost and rejected. Any other reason is logged
        // as an error and adds to neither count. Both cases then drop the entry.
        if (reason == PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES) {
          PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
          addLost(lostCount, lostReason, count, PRES_SAMPLE_LOST_BY_REMOTE_VIRTUAL_WRITERS_LIMIT);
          addRejected(rejectedCount, rejectedReason, count, PRES_SAMPLE_REJECTED_BY_REMOTE_VIRTUAL_WRITERS_LIMIT);
          reportKeyHash();
        } else {
          PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
        }
        dropEntry(me, entry, dropped);
        return 1;
      }
    }
    target = entry->originalVirtualWriter;
    vsn = first->originalVirtualSn;
    int physicalExisted = 0;
    PRESReaderQueuePhysicalWriter *own = nullptr;
    // The sample goes to the original writer, but the queue also has to be known as a physical
    // writer of its own virtual writer, because that one is committed below as well.
    if (queue->virtualWriter != nullptr) {
      own = PRESReaderQueueVirtualWriter_assertPhysicalWriter(queue->virtualWriter, &reason, &physicalExisted, appAck,
                                                              &queue->writerGuid, queue->roleName, queue,
                                                              &queue->presentationQos, &queue->serviceQos,
                                                              &queue->lowestSn, PRES_READER_QUEUE_OWNER_KIND_COLLATOR);
      if (own == nullptr) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "physical writer into virtual writer");
        dropEntry(me, entry, dropped);
        return 1;
      }
      linkPhysicalWriter(queue, own, &PRESCstReaderCollatorRemoteWriterQueue::allPhysicalWritersInList);
    }
  } else {
    // Recording the queue's own writer here makes the comparison before the commit loop find both
    // equal, so the writer is committed once and not twice.
    entry->originalVirtualWriter = queue->virtualWriter;
  }
  // Null is possible here only when the entry uses the queue's own virtual GUID and the queue has
  // no virtual writer, since the other branch has already returned on a failed lookup.
  if (target == nullptr) {
    dropEntry(me, entry, dropped);
    return 1;
  }
  // The entry is filed as a whole under one virtual number, taken from its first sample. The call
  // also reports through existed whether the virtual sample was already there, and through pw a
  // physical writer that still has to be linked to the queue.
  vs = PRESReaderQueueVirtualWriter_assertVirtualSample(target, &reason, &existed, &pw, appAck, &vsn, entry,
                                                        &queue->writerGuid, queue->roleName, queue,
                                                        &queue->presentationQos, &queue->serviceQos, &queue->lowestSn,
                                                        PRES_READER_QUEUE_OWNER_KIND_COLLATOR);
  if (vs == nullptr) {
    if (reason == PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual sample");
      addLost(lostCount, lostReason, count, PRES_SAMPLE_LOST_BY_VIRTUAL_SAMPLE_LIMIT);
      addRejected(rejectedCount, rejectedReason, count, PRES_SAMPLE_REJECTED_BY_VIRTUAL_SAMPLE_LIMIT);
      reportKeyHash();
    } else {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual sample");
    }
    dropEntry(me, entry, dropped);
    return 1;
  }
  if (pw != nullptr) {
    linkPhysicalWriter(queue, pw, &PRESCstReaderCollatorRemoteWriterQueue::allPhysicalWritersInList);
  }
  // The queue's held count covers what waits in virtual samples: an entry stored in the queue's
  // list moves within it, one that was never stored (a best-effort writer's) joins it here. The
  // commit of the virtual sample takes it out again.
  ++queue->virtualQueueSampleCount;
  // Comparing the stored count before and after the removal shows whether the entry was in the
  // queue's list. If it was 5 and stays 5, the entry was never stored and joins the held count
  // now; if it falls, the held count already covers it.
  const int32_t storedBefore = queue->storedSampleCount;
  PRESCstReaderCollator_removeEntryFromRemoteWriterQueue(me, queue, entry, count);
  if (queue->storedSampleCount == storedBefore) {
    ++queue->heldSampleCount;
  }
  // The virtual sample was known before, so this entry only joins it, and no commit pass is
  // started on its account.
  if (existed) {
    return 1;
  }
  // Both writers may have been changed above, so both are committed, the queue's own one first. A
  // null slot stands for a missing writer or for the same writer named twice, and the loop skips
  // it.
  VW *writers[2] = {queue->virtualWriter, entry->originalVirtualWriter != queue->virtualWriter ? entry->originalVirtualWriter : nullptr};
  for (VW *vw : writers) {
    if (vw == nullptr) continue;
    int needs = 0;
    // Separate counters are needed because commitVirtualWriter sets the counts it is given to zero
    // on entry. Passing the caller's pointers would let the second writer wipe the result of the
    // first: with 2 samples lost and then 1, only 1 would be left.
    int32_t lc = 0, lr = 0, rc = 0, rr = 0;
    *dataAvailable |= PRESCstReaderCollator_commitVirtualWriter(me, vw, &needs, &lc, &lr, &rc, &rr,
                                                               rejectedInstanceKeyHash, timestamp, now,
                                                               readConditionState, queryConditionState);
    addLost(lostCount, lostReason, lc, lr);
    addRejected(rejectedCount, rejectedReason, rc, rr);
    // Puts the writer on the retry chain when its commit stopped early, and takes it off again
    // once a pass gets through.
    setVirtualWriterRetry(me, vw, needs != 0);
  }
  return 1;
}

int PRESCstReaderCollator_commitVirtualWriter(PRESCstReaderCollator *me, PRESReaderQueueVirtualWriter *virtualWriter,
                                              int *needsRetry, int32_t *lostCount, int32_t *lostReason,
                                              int32_t *rejectedCount, int32_t *rejectedReason,
                                              PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                              const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                              uint32_t *readConditionState, uint32_t *queryConditionState) {
  // A null collator is allowed and means that the commit is run for the virtual writer itself.
  // With a collator, the call is refused when virtual reliability is not the reliable kind and
  // acknowledgement is at protocol level.
  PRES_COLLATOR_PRECONDITION(
      "PRESCstReaderCollator_commitVirtualWriter",
      virtualWriter == nullptr || needsRetry == nullptr ||
          (me != nullptr && (me->_property.virtualReliabilityKind != PRES_RELIABLE_VIRTUAL_RELIABILITY &&
                             me->_property.reliabilityQos.acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE)),
      "(me != ((void *)0) && (me->_property.virtualReliabilityKind != PRES_RELIABLE_VIRTUAL_RELIABILITY && "
      "me->_property.reliabilityQos.acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE))",
      return 0);
  *needsRetry = 0;
  if (lostCount != nullptr) *lostCount = 0;
  if (rejectedCount != nullptr) *rejectedCount = 0;
  // Without a collator, the list that collects commit results and the access scope both come from
  // the virtual writer. The two choices must follow the same test.
  REDAInlineList *committal = me != nullptr ? &me->_committalInfoList : &virtualWriter->committalList;
  const int32_t scope = me != nullptr ? me->_property.presentationQos.accessScope : virtualWriter->accessScope;
  int result = 0;
  // Takes committable samples one at a time until none is left. A sample is removed from the
  // virtual writer only after its commit went through.
  while (PRESReaderQueueVirtualSample *vs = PRESReaderQueueVirtualWriter_getNextComittableVirtualSample(virtualWriter)) {
    if (vs->ownerKind == PRES_READER_QUEUE_OWNER_KIND_COLLATOR) {
      int retry = 0;
      result |= PRESCstReaderCollator_commitVirtualSample(me, vs, committal, &retry, lostCount, lostReason,
                                                          rejectedCount, rejectedReason, rejectedInstanceKeyHash,
                                                          timestamp, now, readConditionState, queryConditionState,
                                                          scope);
      // Stopping here leaves the sample in the virtual writer and keeps later samples of the same
      // writer from being committed ahead of it. The result still tells whether earlier samples
      // made data available.
      if (retry) {
        *needsRetry = 1;
        return result;
      }
    } else {
      int32_t lc = 0, lr = 0, rc = 0, rr = 0;
      uint32_t rcs = 0;
      // A sample of the other owner kind is committed by that queue's own routine. This call gives
      // no retry signal, so the sample is removed in the same pass.
      PRESPsReaderQueue_commitVirtualSample(nullptr, vs, committal, &lc, &lr, &rc, &rr, timestamp, now, &rcs,
                                            queryConditionState, scope);
    }
    PRESReaderQueueVirtualWriter_removeVirtualSample(virtualWriter, vs);
  }
  return result;
}

int PRESCstReaderCollator_commitVirtualSample(PRESCstReaderCollator *me, PRESReaderQueueVirtualSample *virtualSample,
                                              REDAInlineList *committalInfoList, int *needsRetry, int32_t *lostCount,
                                              int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason,
                                              PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                              const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                              uint32_t *readConditionState, uint32_t *queryConditionState,
                                              int32_t accessScope) {
  constexpr const char *METHOD = "PRESCstReaderCollator_commitVirtualSample";
  // The caller must set *needsRetry to 0 beforehand: this method only ever sets it to 1, and it
  // reads it again further down.
  PRES_COLLATOR_PRECONDITION(METHOD, virtualSample == nullptr || needsRetry == nullptr,
                             "virtualSample == ((void *)0) || needsRetry == ((void *)0)", return 0);
  int result = 0;
  const bool group = accessScope >= PRES_GROUP_PRESENTATION_QOS;
  // The copies of one virtual sample may belong to different collators, so owner and queue are
  // read from the entry of each copy. Going from the last to the first keeps the indexes still to
  // be visited valid while copies are taken out.
  for (int32_t i = virtualSample->copyCount - 1; i >= 0; --i) {
    auto *entry = static_cast<Entry *>(virtualSample->copies[i]);
    Collator *owner = entry->collator;
    Queue *queue = entry->writerQueue;
    // Read before the entry is handed to the polled store, so that loss and rejection are reported
    // with the size it had on arrival.
    const int32_t count = sampleCountOf(entry);
    // In group scope or wider, the entry joins its owner's group sample list before it becomes
    // visible. A null inlineList means that the node is in no list yet, which prevents a second
    // insertion.
    if (group && owner->_virtualWriterList != nullptr && entry->groupSample.groupNode.inlineList == nullptr) {
      PRESPsReaderQueueGroupSampleList_addSample(&owner->_virtualWriterList->groupSampleList, &entry->groupSample);
    }
    // Results are gathered per copy in locals, because they go to the owner's commit record, to
    // the caller, or to both, depending on scope and owner.
    int failReason = 0, silent = 0, available = 0, lost = 0, rejected = 0;
    int32_t localLostReason = 0, localRejectedReason = 0;
    PRESTypePluginInstanceHandle keyHash = PRES_CST_READER_COLLATOR_NIL_HANDLE;
    uint32_t rcs = 0;
    uint32_t qcs[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
    const int ok = PRESCstReaderCollator_addCollatorEntryToPolled(owner, &failReason, &silent, &available, &lost,
                                                                  &localLostReason, &rejected, &localRejectedReason,
                                                                  &keyHash, entry, timestamp, now, queue, nullptr,
                                                                  &rcs, qcs);
    if (lostReason != nullptr && lost) *lostReason = localLostReason;
    if (rejectedReason != nullptr && rejected) *rejectedReason = localRejectedReason;
    if (!ok) {
      if (failReason == PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "to polled");
      } else {
        PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ADD_FAILURE_s, "to polled");
      }
      // Undoes the group list insertion, since an entry that did not reach the polled store must
      // not appear in the group order.
      if (owner->_virtualWriterList != nullptr && entry->groupSample.groupNode.inlineList != nullptr) {
        PRESPsReaderQueueGroupSampleList_removeSample(&owner->_virtualWriterList->groupSampleList, &entry->groupSample);
      }
      *needsRetry = 1;
    }
    // Owners other than the caller cannot be reached through the output arguments, so what
    // happened to them is stored in their own commit record. A copy with nothing available, lost
    // or rejected leaves no record.
    if ((group || me == nullptr) && (available || lost || rejected)) {
      PRESReaderQueueComittalInfo *ci = &owner->_committalInfo;
      // The record is reset only when it joins the list. While it stays there, further copies and
      // samples add to it, so a reset at any other moment would lose earlier counts.
      if (!REDAInlineList_isNodeInList(committalInfoList, &ci->node)) {
        PRESReaderQueueComittalInfo_reset(ci);
        REDAInlineList_addNodeToBackEA(committalInfoList, &ci->node);
      }
      if (lost) {
        ci->lostReason = localLostReason;
        ci->lostCount += count;
      }
      if (rejected) {
        ci->rejectedReason = localRejectedReason;
        ci->rejectedCount += count;
        std::memcpy(ci->rejectedInstanceKeyHash.value, keyHash.keyHash, 16);
        ci->rejectedInstanceKeyHash.length = keyHash.length;
      }
      // The read condition state is replaced by the latest value, while the committed flag is only
      // ever raised and so remembers that some copy became available.
      ci->readConditionState = rcs;
      ci->committed |= available;
      if (owner->_queryConditionFilterMask != 0) {
        ci->queryConditionState[0] |= qcs[0];
        // Word 0 is a bit mask, and word 1 + k holds the state of filter k. With a mask of 5, bits
        // 0 and 2 are set, so words 1 and 3 are copied and the others keep their earlier values.
        for (int k = 0; k < PRES_CST_READER_COLLATOR_QUERY_FILTER_MAX; ++k) {
          if (qcs[0] & (1u << k)) ci->queryConditionState[1 + k] = qcs[1 + k];
        }
      }
      if (*needsRetry) {
        return result;
      }
    }
    // Counterpart of the bookkeeping in addCollatorEntryToVirtualQueue: the entry no longer waits
    // in a virtual sample, so it leaves both counts by the same step of one.
    if (queue != nullptr) {
      --queue->heldSampleCount;
      --queue->virtualQueueSampleCount;
    }
    // The output arguments describe the calling collator only. When the call is made without a
    // collator this test is false for any owner, and the commit records are the way results are
    // passed on.
    if (owner == me) {
      if (lost) addLost(lostCount, lostReason, count, localLostReason);
      if (rejected) {
        addRejected(rejectedCount, rejectedReason, count, localRejectedReason);
        if (rejectedInstanceKeyHash != nullptr) *rejectedInstanceKeyHash = keyHash;
      }
      if (readConditionState != nullptr) *readConditionState = rcs;
      result |= available;
      if (queryConditionState != nullptr) {
        queryConditionState[0] |= qcs[0];
        for (int k = 0; k < PRES_CST_READER_COLLATOR_QUERY_FILTER_MAX; ++k) {
          if (qcs[0] & (1u << k)) queryConditionState[1 + k] = qcs[1 + k];
        }
      }
    }
    // A silent result means that the owner does not keep the entry. Its samples must be subtracted
    // first, because the entry may no longer be read once it has been returned.
    if (silent) {
      owner->_sampleCount -= sampleCountOf(entry);
      PRESCstReaderCollator_returnCollatorEntry(owner, entry);
    }
    // Closes the gap left by this copy, and the count has to drop with it. As the walk starts at
    // the end, the tail is normally empty: with three copies and i at 2, 3 - 2 - 1 = 0 pointers
    // are moved.
    std::memmove(&virtualSample->copies[i], &virtualSample->copies[i + 1],
                 sizeof(void *) * static_cast<size_t>(virtualSample->copyCount - i - 1));
    --virtualSample->copyCount;
  }
  return result;
}
