// Physical writers, virtual samples and the order in which virtual samples are committed.
#include "presentation/store/virtual_writer.h"

#include <cstddef>
#include <cstring>

#include "presentation/collator/collator_common.h"

namespace {

using VW = PRESReaderQueueVirtualWriter;
using PW = PRESReaderQueuePhysicalWriter;
using Sample = PRESReaderQueueVirtualSample;
using List = PRESReaderQueueVirtualWriterList;

// Both offsets let a lookup start from a bare key: physical writers are searched by guid and
// virtual samples by virtualSn, so no complete record has to be built for a search.
constexpr size_t kPhysicalWriterKey = offsetof(PW, guid);
constexpr size_t kSampleKey = offsetof(Sample, virtualSn);

int compare(const REDASequenceNumber &a, const REDASequenceNumber &b) { return REDASequenceNumber_compare(a, b); }
REDASequenceNumber plusOne(const REDASequenceNumber &sn) { return REDASequenceNumber_plusOne(sn); }
REDASequenceNumber minusOne(REDASequenceNumber sn) {
  REDASequenceNumber_minusminus(&sn);
  return sn;
}
bool isUnknown(const REDASequenceNumber &sn) { return compare(sn, PRES_READER_QUEUE_SEQUENCE_NUMBER_UNKNOWN) == 0; }
// Only ever moves the number up, so a late or repeated sample with a lower number leaves the
// progress already recorded as it is.
void raiseTo(REDASequenceNumber *sn, const REDASequenceNumber &to) {
  if (compare(*sn, to) < 0) {
    *sn = to;
  }
}

// Zero turns endpoint group counting off altogether. Infinite means that no timeout event is
// requested, so the wait can end only through matching writers or an explicit stop.
const QEXNtpTime *endpointTimeout(const List *list) {
  return &list->_property.availability.max_endpoint_availability_waiting_time;
}
const QEXNtpTime *dataTimeout(const List *list) {
  return &list->_property.availability.max_data_availability_waiting_time;
}

// Puts the virtual writer into one of the two wait lists (it is in at most one).
void moveToWaitList(List *list, VW *vw, REDAInlineList *waitList) {
  // The two wait lists share this one node, so it has to be unlinked from whichever list holds it
  // before it is linked again; otherwise the links of the old list would be broken.
  if (vw->waitListNode.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(vw->waitListNode.inlineList, &vw->waitListNode);
  }
  REDAInlineList_addNodeToBackEA(waitList, &vw->waitListNode);
  (void)list;
}
// Does nothing when the node is not in the given list, so callers may use it without knowing
// whether a wait was ever started.
void leaveWaitList(REDAInlineList *waitList, REDAInlineListNode *node) {
  if (REDAInlineList_isNodeInList(waitList, node)) {
    REDAInlineList_removeNodeEA(waitList, node);
  }
}

// Counts a physical writer of the role in (delta -1) or out (delta +1) of the virtual writer's
// required groups; true when no group still needs a writer.
bool countRole(VW *vw, const char *roleName, int32_t delta) {
  bool allMatched = true;
  for (uint32_t i = 0; i < vw->endpointGroups.length; ++i) {
    PRESEndpointGroup &group = vw->endpointGroups.buffer[i];
    if (group.role_name != nullptr && std::strcmp(group.role_name, roleName) == 0) {
      // The count is the number of writers still missing and may go below zero. With a quorum of
      // 2, a third writer brings it to -1, and losing that writer brings it back to 0, which is
      // still matched.
      group.quorum_count += delta;
    }
    // Every group is checked, not only those of this role, because the result speaks for the
    // virtual writer as a whole. For the same reason the loop does not stop at the first unmatched
    // group.
    if (group.quorum_count > 0) {
      allMatched = false;
    }
  }
  return allMatched;
}

// Adding and removing a physical writer both ask this same question, so a writer is counted out
// under the same conditions as it was counted in. Once the group list has been emptied the answer
// is false and counting stops.
bool countsEndpointGroups(const VW *vw, const char *roleName) {
  return roleName != nullptr && vw->endpointGroups.length > 0 && vw->endpointGroups.buffer != nullptr &&
         !PRESCollator_isZeroTime(endpointTimeout(vw->virtualWriterList));
}

// The virtual writer lost a writer of a required group: it waits for endpoints again.
void restartEndpointWait(List *list, VW *vw, const char *method) {
  leaveWaitList(&list->initialDataAvailabilityWaitList, &vw->waitListNode);
  // With this flag at 0, getNextComittableVirtualSample holds back any sample that has a gap
  // before it, even one whose own wait is over.
  vw->endpointWaitOver = 0;
  vw->initialDataWaitOver = 0;
  // Without a listener, or with an infinite timeout, the virtual writer enters no wait list, but
  // both flags stay 0 and the wait goes on until the groups match again or the wait is stopped.
  if (!QEXNtpTime_isInfinite(endpointTimeout(list)) && list->listenerSet) {
    moveToWaitList(list, vw, &list->endpointAvailabilityWaitList);
    // If the timeout event cannot be set up, nothing would end this wait in time. Both waits are
    // therefore declared over at once, so that samples are not held for an event that will not
    // come.
    if (!list->listener.onLostRequiredMatchedEndpointGroups(&list->listener, &list->listenerStorage, vw)) {
      leaveWaitList(&list->endpointAvailabilityWaitList, &vw->waitListNode);
      vw->endpointWaitOver = 1;
      vw->initialDataWaitOver = 1;
      PRES_COLLATOR_ERROR(method, &QEX_LOG_ADD_FAILURE_s, "virtual writer endpoint availability timeout event");
    }
  }
}

// Every required group is matched: the endpoint wait ends, the wait for initial data may begin.
void endEndpointWait(List *list, VW *vw, const char *method) {
  vw->endpointWaitOver = 1;
  vw->initialDataWaitOver = 0;
  leaveWaitList(&list->endpointAvailabilityWaitList, &vw->waitListNode);
  const QEXNtpTime *timeout = dataTimeout(list);
  // Only a finite, non-zero timeout needs an event. With zero there is nothing to wait for. With
  // infinite the flag is set as well, yet a sample that has to wait keeps its own waitOver at 0,
  // so this flag alone does not release it.
  if (!PRESCollator_isZeroTime(timeout) && !QEXNtpTime_isInfinite(timeout) && list->listenerSet) {
    moveToWaitList(list, vw, &list->initialDataAvailabilityWaitList);
    // The node is put into the wait list before the listener is called, so a failure has to take
    // it out again and end the wait by hand.
    if (!list->listener.onDiscoveredRequiredMatchedEndpointGroups(&list->listener, &list->listenerStorage, vw)) {
      leaveWaitList(&list->initialDataAvailabilityWaitList, &vw->waitListNode);
      PRES_COLLATOR_ERROR(method, &QEX_LOG_ADD_FAILURE_s, "virtual writer data availability timeout event");
      vw->initialDataWaitOver = 1;
    }
  } else {
    vw->initialDataWaitOver = 1;
  }
}

// The record can carry acknowledgments in three forms, an interval list, a single interval or a
// plain count, and one of them is enough. An interval list that exists but is empty does not
// count.
bool hasSomethingToSend(MIGRtpsAppAckPerVirtualWriter *record) {
  return (record->intervalList != nullptr &&
          REDASequenceNumberIntervalList_getIntervalCount(record->intervalList) > 0) ||
         record->singleInterval != nullptr || record->intervalCount != 0;
}

Sample *sampleOf(REDASkiplistNode *node) { return node == nullptr ? nullptr : static_cast<Sample *>(node->userData); }

}  // namespace

// Returns the physical writer of the GUID, creating it when it is new. For a known GUID the
// existing record comes back unchanged and the other arguments are ignored. A new one is filled
// from the pool, counted in the required groups, given its acknowledgment record and put into the
// list. The value in failReason is set before the outcome is known, so it has meaning only when
// null is returned.
PW *PRESReaderQueueVirtualWriter_assertPhysicalWriter(VW *me, int *failReason, int *alreadyExisted,
                                                      MIGRtpsAppAck *appAck, const MIGRtpsGuid *physicalWriterGuid,
                                                      const char *roleName, void *writer,
                                                      const PRESPresentationQosPolicy *presentationQos,
                                                      const PRESServiceQosPolicy *serviceQos,
                                                      const REDASequenceNumber *writerSn, int32_t ownerKind) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriter_assertPhysicalWriter";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || physicalWriterGuid == nullptr || writer == nullptr ||
                                 presentationQos == nullptr || serviceQos == nullptr,
                             "me == ((void *)0) || physicalWriterGuid == ((void *)0) || writer == ((void *)0) || "
                             "presentationQos == ((void *)0) || serviceQos == ((void *)0)",
                             return nullptr);
  if (failReason != nullptr) {
    *failReason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_ERROR;
  }
  PW *pw = PRESReaderQueueVirtualWriter_findPhysicalWriter(me, physicalWriterGuid);
  if (pw != nullptr) {
    if (alreadyExisted != nullptr) {
      *alreadyExisted = 1;
    }
    return pw;
  }
  List *list = me->virtualWriterList;
  pw = static_cast<PW *>(REDAFastBufferPool_getBuffer(list->physicalWriterPool));
  if (pw == nullptr) {
    if (failReason != nullptr) {
      *failReason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES;
    }
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_GET_FAILURE_s, "physical writer");
    return nullptr;
  }
  // Pool buffers may hold an earlier record. Zeroing starts the virtual sequence numbers at zero
  // and leaves appAckFlag clear, and it gives removeFromParent a defined record even when no
  // acknowledgment is set up below.
  std::memset(static_cast<void *>(pw), 0, sizeof *pw);
  pw->guid = *physicalWriterGuid;
  REDAInlineList_init(&pw->writerList);
  REDAInlineListNode_init(&pw->writerNode.node);
  pw->writerNode.writer = writer;
  REDAInlineList_addNodeToBackEA(&pw->writerList, &pw->writerNode.node);
  pw->virtualWriter = me;
  // The pointer is kept, not the number: updateVirtualWriterInfo reads the value current at that
  // time. The number must therefore outlive this physical writer, and so must the roleName string,
  // which is read again on removal.
  pw->writerSn = writerSn;
  pw->serviceWord = serviceQos->kind;
  pw->ownerKind = ownerKind;
  REDAInlineListNode_init(&pw->ownerNode);
  REDAInlineListNode_init(&pw->awaitingConfirmationNode.node);
  pw->awaitingConfirmationNode.physicalWriter = pw;
  // Set for access scopes below group and for best-effort readers. It matters when a gap is
  // judged: a single writer without it keeps a sample behind a gap waiting until the wait times
  // are over, even if all writers have caught up.
  pw->inOrder = presentationQos->accessScope < PRES_GROUP_PRESENTATION_QOS ||
                        list->_property.reliabilityQos.kind == PRES_BEST_EFFORT_RELIABILITY_QOS
                    ? 1
                    : 0;
  pw->roleName = roleName;

  if (countsEndpointGroups(me, roleName)) {
    const bool allMatched = countRole(me, roleName, -1);
    // The wait is ended only once. A writer that arrives after the wait has timed out still
    // changes the counts but does not start the initial data wait again.
    if (allMatched && !me->endpointWaitOver) {
      endEndpointWait(list, me, METHOD);
    }
    me->allRequiredGroupsMatched = allMatched ? 1 : 0;
  }

  if (me->appAckIntervalListInitialized && appAck != nullptr) {
    pw->appAckFlag = 1;
    MIGRtpsAppAckPerVirtualWriter_initialize(&pw->appAck, &me->virtualGuid, &me->appAckList, nullptr, me->epoch);
    MIGRtpsAppAck_assertVirtualWriter(appAck, &pw->appAck);
    // The record must be built and joined to the message before it can be judged. An empty one is
    // taken out again, so only writers with something to confirm stand in the awaiting
    // confirmation list.
    if (hasSomethingToSend(&pw->appAck)) {
      REDAInlineList_addNodeToBackEA(&me->awaitingConfirmationList, &pw->awaitingConfirmationNode.node);
    } else {
      MIGRtpsAppAckPerVirtualWriter_removeFromParent(&pw->appAck);
    }
  }

  if (REDASkiplist_assertNodeEA(&me->physicalWriterList, nullptr, pw, 0, 0) == nullptr) {
    MIGRtpsAppAckPerVirtualWriter_removeFromParent(&pw->appAck);
    leaveWaitList(&me->awaitingConfirmationList, &pw->awaitingConfirmationNode.node);
    REDAFastBufferPool_returnBuffer(list->physicalWriterPool, pw);
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "physical writer");
    return nullptr;
  }
  if (alreadyExisted != nullptr) {
    *alreadyExisted = 0;
  }
  return pw;
}

PW *PRESReaderQueueVirtualWriter_findPhysicalWriter(VW *self, const MIGRtpsGuid *physicalWriterGuid) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriter_findPhysicalWriter",
                             self == nullptr || physicalWriterGuid == nullptr,
                             "self == ((void *)0) || physicalWriterGuid == ((void *)0)", return nullptr);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&self->physicalWriterList, &node, &found,
                        REDASkiplist_searchKey<kPhysicalWriterKey>(physicalWriterGuid));
  return found ? static_cast<PW *>(node->userData) : nullptr;
}

// Takes the writer out of everything that points to it before its buffer returns to the pool. The
// given GUID is last read by the list removal, so it may be the guid field of the record being
// removed. Returns 0 when the GUID is not known.
int PRESReaderQueueVirtualWriter_removePhysicalWriter(VW *virtualWriter, const MIGRtpsGuid *physicalWriterGuid) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriter_removePhysicalWriter";
  PRES_COLLATOR_PRECONDITION(METHOD, virtualWriter == nullptr || physicalWriterGuid == nullptr,
                             "virtualWriter == ((void *)0) || physicalWriterGuid == ((void *)0)", return 0);
  VW *me = virtualWriter;
  PW *pw = PRESReaderQueueVirtualWriter_findPhysicalWriter(me, physicalWriterGuid);
  if (pw == nullptr) {
    return 0;
  }
  List *list = me->virtualWriterList;
  if (countsEndpointGroups(me, pw->roleName)) {
    const bool allMatched = countRole(me, pw->roleName, +1);
    // Only the step from matched to unmatched starts a new wait. With a quorum of 1 and two
    // writers the count is -1; the first removal gives 0 and changes nothing, the second gives 1
    // and restarts the wait.
    if (!allMatched && me->allRequiredGroupsMatched) {
      restartEndpointWait(list, me, METHOD);
    }
    me->allRequiredGroupsMatched = allMatched ? 1 : 0;
  }
  if (pw->appAckFlag) {
    leaveWaitList(&me->awaitingConfirmationList, &pw->awaitingConfirmationNode.node);
  }
  // Neither an APP_ACK message nor the owner may keep the node of a writer that is gone.
  MIGRtpsAppAckPerVirtualWriter_removeFromParent(&pw->appAck);
  if (pw->ownerNode.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(pw->ownerNode.inlineList, &pw->ownerNode);
  }
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&me->physicalWriterList,
                                                     REDASkiplist_searchKey<kPhysicalWriterKey>(physicalWriterGuid));
  // Freeing the list node does not release the record, which belongs to the physical writer pool
  // and is returned separately.
  if (node != nullptr) {
    REDASkiplist_freeNode(&me->physicalWriterList, node);
  }
  REDAFastBufferPool_returnBuffer(list->physicalWriterPool, pw);
  return 1;
}

// Registers a received copy under its virtual sequence number. The physical writer is asserted
// first and its progress raised, then the copy joins an existing virtual sample or opens a new
// one, for which the need to wait is decided. If a later step fails, the physical writer stays
// registered with its raised numbers.
Sample *PRESReaderQueueVirtualWriter_assertVirtualSample(VW *me, int *failReason, int *alreadyExisted,
                                                         PW **physicalWriter, MIGRtpsAppAck *appAck,
                                                         const REDASequenceNumber *virtualSn, void *sample,
                                                         const MIGRtpsGuid *physicalWriterGuid, const char *roleName,
                                                         void *writer, const PRESPresentationQosPolicy *presentationQos,
                                                         const PRESServiceQosPolicy *serviceQos,
                                                         const REDASequenceNumber *writerSn, int32_t ownerKind) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriter_assertVirtualSample";
  PRES_COLLATOR_PRECONDITION(
      METHOD,
      me == nullptr || virtualSn == nullptr || sample == nullptr || physicalWriterGuid == nullptr || writer == nullptr,
      "me == ((void *)0) || virtualSn == ((void *)0) || sample == ((void *)0) || "
      "physicalWriterGuid == ((void *)0) || writer == ((void *)0)",
      return nullptr);
  int ignoredReason = 0;
  int *reason = failReason != nullptr ? failReason : &ignoredReason;
  *reason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_ERROR;
  int ignoredExisted = 0;
  int *existed = alreadyExisted != nullptr ? alreadyExisted : &ignoredExisted;
  // Kept apart from the caller's alreadyExisted, which tells about the virtual sample and not
  // about the physical writer.
  int physicalExisted = 0;
  PW *pw = PRESReaderQueueVirtualWriter_assertPhysicalWriter(me, reason, &physicalExisted, appAck, physicalWriterGuid,
                                                             roleName, writer, presentationQos, serviceQos, writerSn,
                                                             ownerKind);
  if (pw == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "physical writer");
    return nullptr;
  }
  *reason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_ERROR;
  if (physicalWriter != nullptr) {
    *physicalWriter = pw;
  }
  const REDASequenceNumber vsn = *virtualSn;
  raiseTo(&pw->contiguousVirtualSn, vsn);
  raiseTo(&pw->announcedVirtualSn, vsn);
  raiseTo(&pw->lastVirtualSn, vsn);
  // When nothing announced is outstanding, the writer moves on to its last virtual number. With 4
  // contiguous, 4 announced and 9 last, sample 5 gives 5, 5 and 9, and then both become 9. With 7
  // announced, contiguous stays at 5 because 6 and 7 may still come.
  if (compare(pw->contiguousVirtualSn, pw->announcedVirtualSn) >= 0 &&
      compare(pw->contiguousVirtualSn, pw->lastVirtualSn) < 0) {
    pw->contiguousVirtualSn = pw->lastVirtualSn;
    pw->announcedVirtualSn = pw->lastVirtualSn;
  }

  List *list = me->virtualWriterList;
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&me->virtualSampleList, &node, &found, REDASkiplist_searchKey<kSampleKey>(&vsn));
  if (found) {
    *existed = 1;
    Sample *existing = sampleOf(node);
    // A further copy of the same virtual sample, for example through another physical writer, is
    // added without a new wait decision. The limit keeps the index inside the copies array; at the
    // limit the copy is refused as out of resources, with alreadyExisted set to 1.
    if (existing->copyCount < list->_property.maxPhysicalSamplesPerVirtualSample) {
      existing->copies[existing->copyCount++] = sample;
      return existing;
    }
    *reason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES;
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ADD_FAILURE_s, "physical sample");
    return nullptr;
  }

  Sample *vs = static_cast<Sample *>(REDAFastBufferPool_getBuffer(list->virtualSamplePool));
  if (vs == nullptr) {
    *reason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES;
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_GET_FAILURE_s, "virtual sample");
    return nullptr;
  }
  void **copies = static_cast<void **>(REDAFastBufferPool_getBuffer(list->physicalSampleArrayPool));
  if (copies == nullptr) {
    REDAFastBufferPool_returnBuffer(list->virtualSamplePool, vs);
    *reason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES;
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_GET_FAILURE_s, "virtual sample");
    return nullptr;
  }
  *existed = 0;
  std::memset(static_cast<void *>(vs), 0, sizeof *vs);
  REDAInlineListNode_init(&vs->waitListNode);
  vs->virtualSn = vsn;
  vs->copies = copies;
  vs->copies[0] = sample;
  vs->copyCount = 1;
  vs->waitOver = 0;
  vs->virtualWriter = me;
  vs->ownerKind = ownerKind;
  if (REDASkiplist_assertNodeEA(&me->virtualSampleList, nullptr, vs, 0, 0) == nullptr) {
    REDAFastBufferPool_returnBuffer(list->physicalSampleArrayPool, copies);
    REDAFastBufferPool_returnBuffer(list->virtualSamplePool, vs);
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "virtual sample");
    return nullptr;
  }

  const QEXNtpTime *timeout = dataTimeout(list);
  bool mustWait = true;
  // No wait is needed for a number already passed or directly next. With 10 committed, 11 is free
  // at once, while 14 goes on to the writer check below.
  if (PRESCollator_isZeroTime(timeout) || compare(vsn, me->lastCommittedVirtualSn) <= 0 ||
      compare(vsn, plusOne(me->lastCommittedVirtualSn)) == 0) {
    mustWait = false;
  } else {
    const REDASequenceNumber previous = minusOne(vsn);
    REDASkiplistNode *w = nullptr;
    REDASkiplist_gotoTopNode(&me->physicalWriterList, &w);
    while (mustWait && REDASkiplist_gotoNextNode(&me->physicalWriterList, &w)) {
      // A writer that stands exactly at the previous number shows that the sample follows on from
      // it: sample 14 need not wait if some writer is contiguous up to 13.
      if (compare(static_cast<PW *>(w->userData)->contiguousVirtualSn, previous) == 0) {
        mustWait = false;
      }
    }
  }
  if (!mustWait) {
    // With an infinite timeout a sample that must wait enters neither branch: waitOver stays 0 and
    // no event is requested, so only progress of the writers or of the committed number can
    // release it.
    vs->waitOver = 1;
  } else if (!QEXNtpTime_isInfinite(timeout)) {
    REDAInlineList_addNodeToBackEA(&list->dataAvailabilityWaitList, &vs->waitListNode);
    if (list->listenerSet && !list->listener.onNewVirtualSample(&list->listener, &list->listenerStorage, me, vs)) {
      // A wait that cannot be timed never holds the data back.
      REDAInlineList_removeNodeEA(&list->dataAvailabilityWaitList, &vs->waitListNode);
      vs->waitOver = 1;
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "virtual sample data availability timeout event");
    }
  }
  return vs;
}

// Looks only at the lowest stored sample, since committing a later one first would break the
// order. The sample is neither removed nor recorded as committed here; until the caller does so,
// the same one can be returned again.
Sample *PRESReaderQueueVirtualWriter_getNextComittableVirtualSample(VW *virtualWriter) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriter_getNextComittableVirtualSample", virtualWriter == nullptr,
                             "virtualWriter == ((void *)0)", return nullptr);
  VW *me = virtualWriter;
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(&me->virtualSampleList, &node);
  if (!REDASkiplist_gotoNextNode(&me->virtualSampleList, &node)) {
    return nullptr;
  }
  Sample *lowest = sampleOf(node);
  if (compare(lowest->virtualSn, me->lastCommittedVirtualSn) <= 0 ||
      compare(lowest->virtualSn, plusOne(me->lastCommittedVirtualSn)) == 0) {
    return lowest;
  }
  // A gap before it: wait while a writer may still fill it.
  const REDASequenceNumber n = minusOne(lowest->virtualSn);
  bool someMayFill = false;
  bool allCaughtUp = true;
  bool allInOrder = true;
  REDASkiplistNode *w = nullptr;
  REDASkiplist_gotoTopNode(&me->physicalWriterList, &w);
  while (REDASkiplist_gotoNextNode(&me->physicalWriterList, &w)) {
    const PW *pw = static_cast<const PW *>(w->userData);
    // Take 10 committed and 14 lowest, so n is 13. A writer contiguous to 10 that has announced 13
    // may still fill the gap. One that has announced only 10 is behind but has nothing
    // outstanding, so it clears allCaughtUp without blocking.
    if (compare(pw->contiguousVirtualSn, n) < 0) {
      allCaughtUp = false;
      if (compare(pw->announcedVirtualSn, pw->contiguousVirtualSn) > 0) {
        someMayFill = true;
      }
    }
    if (!pw->inOrder) {
      allInOrder = false;
    }
  }
  // This comes before the timeouts are looked at: a writer with announced samples outstanding
  // holds the sample back even when its wait is over.
  if (someMayFill || !me->endpointWaitOver) {
    return nullptr;
  }
  // The gap is passed either because no writer can fill it any more or because both wait times
  // have run out. With no physical writers the loop leaves both flags true, so the sample is
  // released as soon as the endpoint wait is over.
  if ((allCaughtUp && allInOrder) || (lowest->waitOver && me->initialDataWaitOver)) {
    return lowest;
  }
  return nullptr;
}

// The position is kept in the virtual writer itself, so only one walk over its samples can be
// under way at a time; calling this again restarts it.
Sample *PRESReaderQueueVirtualWriter_getFirstVirtualSample(VW *virtualWriter) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriter_getFirstVirtualSample", virtualWriter == nullptr,
                             "virtualWriter == ((void *)0)", return nullptr);
  return static_cast<Sample *>(
      PRESCollator_firstRecord(&virtualWriter->virtualSampleList, &virtualWriter->virtualSampleIterator));
}

Sample *PRESReaderQueueVirtualWriter_getNextVirtualSample(VW *virtualWriter) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriter_getNextVirtualSample", virtualWriter == nullptr,
                             "virtualWriter == ((void *)0)", return nullptr);
  return static_cast<Sample *>(
      PRESCollator_nextRecord(&virtualWriter->virtualSampleList, &virtualWriter->virtualSampleIterator));
}

void PRESReaderQueueVirtualWriter_removeVirtualSample(VW *me, Sample *virtualSample) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriter_removeVirtualSample",
                             me == nullptr || virtualSample == nullptr,
                             "me == ((void *)0) || virtualSample == ((void *)0)", return );
  List *list = me->virtualWriterList;
  leaveWaitList(&list->dataAvailabilityWaitList, &virtualSample->waitListNode);
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&me->virtualSampleList, virtualSample);
  if (node == nullptr) {
    return;  // not a sample of this virtual writer
  }
  // The walk must not keep pointing to a node that is freed on the next line.
  if (me->virtualSampleIterator == node) {
    me->virtualSampleIterator = nullptr;
  }
  REDASkiplist_freeNode(&me->virtualSampleList, node);
  // The array goes back first because its address is held in the sample. The copies it lists are
  // not released here; they remain the caller's concern.
  REDAFastBufferPool_returnBuffer(list->physicalSampleArrayPool, virtualSample->copies);
  REDAFastBufferPool_returnBuffer(list->virtualSamplePool, virtualSample);
}

void PRESReaderQueueVirtualWriter_updateVirtualWriterInfo(VW *me, PW *physicalWriter,
                                                          const MIGRtpsVirtualWriterInfo *info,
                                                          const REDASequenceNumber *lastVirtualSn) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriter_updateVirtualWriterInfo",
                             me == nullptr || info == nullptr || physicalWriter == nullptr,
                             "me == ((void *)0) || info == ((void *)0) || physicalWriter == ((void *)0)", return );
  PW *pw = physicalWriter;
  // The record's positions: first and last available virtual sequence numbers, then the physical
  // sequence numbers of the first and of the last.
  const REDASequenceNumber &firstAvailable = info->lastReceivedVirtualSn;
  const REDASequenceNumber &lastAvailable = info->lastAvailableVirtualSn;
  const REDASequenceNumber &lastAvailablePhysical = info->lastAvailableRtpsSn;
  // Nothing is available from this writer, so what it announced earlier will not come. Treating it
  // as caught up keeps it from blocking a gap; lastVirtualSn is left as it was.
  if (isUnknown(lastAvailable)) {
    raiseTo(&pw->contiguousVirtualSn, pw->announcedVirtualSn);
    return;
  }
  // With 4 contiguous and 8 first available, contiguous becomes 7, so the writer no longer counts
  // as able to fill 5 to 7.
  if (compare(pw->contiguousVirtualSn, firstAvailable) < 0) {
    // What comes before the first available one is no longer to be had from this writer.
    pw->contiguousVirtualSn = minusOne(firstAvailable);
  }
  pw->announcedVirtualSn = lastAvailable;
  if (!isUnknown(lastAvailablePhysical) && pw->writerSn != nullptr &&
      compare(lastAvailablePhysical, *pw->writerSn) < 0) {
    // The queue already holds everything announced.
    raiseTo(&pw->contiguousVirtualSn, pw->announcedVirtualSn);
  }
  // The assignment above may have lowered the announced number. With 9 contiguous and 7 announced
  // it is brought back to 9, so announced never ends up below contiguous.
  raiseTo(&pw->announcedVirtualSn, pw->contiguousVirtualSn);
  const REDASequenceNumber last = lastVirtualSn != nullptr ? *lastVirtualSn : PRES_READER_QUEUE_SEQUENCE_NUMBER_UNKNOWN;
  // With 7 contiguous, 7 announced and 12 last, both move to 12, since the writer has nothing to
  // offer in between. With 10 announced they stay, because 8 to 10 are still expected.
  if (compare(pw->contiguousVirtualSn, pw->announcedVirtualSn) >= 0 && compare(pw->contiguousVirtualSn, last) < 0) {
    pw->contiguousVirtualSn = last;
    pw->announcedVirtualSn = last;
  }
  // Assigned rather than raised, so this update replaces an earlier value even with a lower one,
  // and a null argument stores the unknown number.
  pw->lastVirtualSn = last;
}

void PRESReaderQueueVirtualWriter_stopWaitingForRequiredMatchedEndpointGroups(VW *me) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriter_stopWaitingForRequiredMatchedEndpointGroups", me == nullptr,
                             "me == ((void *)0)", return );
  List *list = me->virtualWriterList;
  // The node may be in either wait list or in none, depending on how far the wait had got, so both
  // are tried.
  leaveWaitList(&list->endpointAvailabilityWaitList, &me->waitListNode);
  leaveWaitList(&list->initialDataAvailabilityWaitList, &me->waitListNode);
  me->endpointWaitOver = 1;
  me->initialDataWaitOver = 1;
  me->allRequiredGroupsMatched = 1;
  // An empty group list makes countsEndpointGroups false from now on, so writers that come or go
  // later can no longer restart the endpoint wait.
  me->endpointGroups.length = 0;
}
