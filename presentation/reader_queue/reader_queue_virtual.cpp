// The unkeyed reader queue in the virtual writer model: committed entries become virtual samples,
// committable virtual samples are made visible in the queues that own their entries, and the
// queue's application acknowledgement (through the acknowledgement logic both stores share).
#include "presentation/reader_queue/reader_queue_virtual.h"

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/pres_log.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/group_sample_list.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_visibility.h"
#include "presentation/store/reader_queue_app_ack.h"

using pres_collator::addLost;
using pres_collator::addRejected;

namespace {

using Queue = PRESPsReaderQueue;
using Entry = PRESPsReaderQueueEntry;
using Sample = PRESPsReaderQueueSample;
using WriterQueue = PRESPsReaderQueueRemoteWriterQueue;
using VW = PRESReaderQueueVirtualWriter;

// The submodule id that the three logging macros below pass on, so call sites name just the method
// and the text.
constexpr uint32_t SUB = PRESLog_SUBMODULE_READER_QUEUE;
// One bit per query filter in the first word of a change record, so this cannot exceed the 32 bits
// of that word. mergeChanges shifts 1u by 0 to 31.
constexpr int FILTER_MAX = 32;

// ACTION is pasted in as a statement, which lets the same macro serve functions returning int
// (return 0), a pointer (return nullptr) or nothing (return).
#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) PRES_precondition(SUB, (METHOD), (COND), (TEXT), ACTION)
#define PRES_QUEUE_ERROR(METHOD, ...) PRES_logError(SUB, (METHOD), __VA_ARGS__)
#define PRES_QUEUE_WARNING(METHOD, ...) PRES_logWarning(SUB, (METHOD), __VA_ARGS__)

// Text logged when the check in withoutVirtualPath fails a call. It spells out that condition by
// hand, so the two have to be changed together.
constexpr const char *kVirtualPathText =
    "me->_property.virtualReliabilityKind != PRES_RELIABLE_VIRTUAL_RELIABILITY && "
    "me->_property.reliabilityQos.acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE";

// True only when both hold: virtual reliability is not the reliable kind, and acknowledgement is
// left to the protocol. Either reliable virtual reliability or another acknowledgement kind is
// enough to let commitVirtualWriter run for the queue.
bool withoutVirtualPath(const Queue *me) {
  return me->_property.virtualReliabilityKind != PRES_RELIABLE_VIRTUAL_RELIABILITY &&
         me->_property.reliabilityQos.acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE;
}

// The node address is taken as the sample address, so the list node has to stay at the very start
// of the sample. An empty list gives null, which addQueueEntryToVirtualWriterQueue refuses in its
// precondition.
Sample *firstSampleOf(const Entry *entry) {
  return reinterpret_cast<Sample *>(REDAInlineList_getFirst(&entry->sampleList));
}

// A remote writer queue of a reader queue counts newly acknowledged samples with its queue's
// threshold; a best-effort writer takes no APP_ACK.
int countForQueue(void *writerQueue, uint32_t n) {
  // The acknowledgement store calls back with an untyped owner pointer. It is a remote writer
  // queue because this file registers its physical writers with PRES_READER_QUEUE_OWNER_KIND_QUEUE
  // and the queue itself as owner.
  auto *queue = static_cast<WriterQueue *>(writerQueue);
  Queue *owner = queue->readerQueue;
  if (queue->bestEffort || owner == nullptr) return 0;
  // The running count lives in the writer queue, so acknowledgements from separate calls add up.
  // Until the shared counter reports that samplesPerAppAck is met, the writer stays off the acked
  // list and 0 is returned.
  if (!PRESReaderQueueAppAckStore_countAcknowledged(&queue->unreportedAckCount, owner->_property.samplesPerAppAck,
                                                    n)) {
    return 0;
  }
  // Listing the writer in its queue's acked list is how the need for an acknowledgement message is
  // passed on; the 1 tells the store that this writer was listed.
  REDAInlineList_assertNodeToBackEA(&owner->_ackedRemoteWriterList, &queue->ackedListNode);
  return 1;
}

// Binds the shared acknowledgement logic to this queue: its owner kind, its counting callback and
// its log submodule. The entry points below hold the result in a local variable and pass its
// address, so that address must not be kept after the call.
PRESReaderQueueAppAckStore storeOf(Queue *me) {
  return PRESReaderQueueAppAckStore_of(me, PRES_READER_QUEUE_OWNER_KIND_QUEUE, countForQueue, SUB);
}

// Moves a mark forward and never back: a mark at 7 stays at 7 for sequence number 5 and becomes 9
// for 9. Late or repeated samples therefore cannot undo progress.
void raiseTo(REDASequenceNumber *mark, const REDASequenceNumber &sn) {
  if (REDASequenceNumber_compare(*mark, sn) < 0) *mark = sn;
}

// An entry the virtual writers cannot hold goes back with what it held.
int dropEntry(Queue *me, WriterQueue *queue, Entry *entry) {
  // The size is read before the entry is returned, because the entry must not be touched
  // afterwards. virtualQueueSampleCount is left alone: callers drop an entry only before its
  // samples are added to that count. The result is 0 so that a caller can return it directly as
  // "nothing became visible".
  const int32_t count = entry->sampleList._size;
  me->_sampleCount -= count;
  if (queue != nullptr) queue->heldSampleCount -= count;
  PRESPsReaderQueue_returnQueueEntry(me, entry);
  return 0;
}

// A virtual writer or virtual sample that could not be asserted: with the limit as the reason its
// samples count as lost and rejected for that reason (a warning), else the error alone.
void reportAssertFailure(const char *method, int reason, const char *what, int32_t count, int32_t limitReason,
                         int32_t *lostCount, int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason) {
  // A failure for any other reason is logged as an error and leaves the lost and rejected counts
  // as they were.
  if (reason != PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES) {
    PRES_QUEUE_ERROR(method, &QEX_LOG_ASSERT_FAILURE_s, what);
    return;
  }
  PRES_QUEUE_WARNING(method, &QEX_LOG_ASSERT_FAILURE_s, what);
  // The same count goes to both statistics: an entry of 3 samples that hits the limit is reported
  // as 3 lost and 3 rejected, with limitReason for both.
  addLost(lostCount, lostReason, count, limitReason);
  addRejected(rejectedCount, rejectedReason, count, limitReason);
}

// Word 0 is a bit mask of changed filters and word 1 + k holds the state of filter k. With
// changes[0] equal to 5, words 1 and 3 are copied and the others keep what earlier merges put
// there. If a filter changed twice, the later state wins. Both arrays need at least FILTER_MAX + 1
// words.
void mergeChanges(uint32_t *into, const uint32_t *changes) {
  into[0] |= changes[0];
  for (int k = 0; k < FILTER_MAX; ++k) {
    if (changes[0] & (1u << k)) into[1 + k] = changes[1 + k];
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Virtual samples
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_addQueueEntryToVirtualWriterQueue(PRESPsReaderQueue *me, int32_t *lostCount,
                                                        int32_t *lostReason, int32_t *rejectedCount,
                                                        int32_t *rejectedReason,
                                                        PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                                        PRESPsReaderQueueEntry *entry, const QEXNtpTime *timestamp,
                                                        const QEXNtpTime *now, uint32_t *readConditionState,
                                                        uint32_t *queryConditionState) {
  // Takes over an entry already counted in _sampleCount and heldSampleCount. It picks the virtual
  // writer and sequence number the entry belongs to, stores it as a copy of that virtual sample,
  // then commits whatever this made committable. The result is 0 if the entry was dropped, 1 if
  // the virtual sample already existed, else whether a commit made something visible in this
  // queue.
  constexpr const char *METHOD = "PRESPsReaderQueue_addQueueEntryToVirtualWriterQueue";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || remoteWriterQueue == nullptr || entry == nullptr ||
                              me->_virtualWriterList == nullptr || firstSampleOf(entry) == nullptr,
                          "me == ((void *)0) || remoteWriterQueue == ((void *)0) || entry == ((void *)0) || "
                          "me->_virtualWriterList == ((void *)0)",
                          return 0);
  // Cleared up front because the steps below add to these totals. A call refused by the
  // precondition leaves them untouched.
  if (lostCount != nullptr) *lostCount = 0;
  if (rejectedCount != nullptr) *rejectedCount = 0;
  WriterQueue *queue = remoteWriterQueue;
  // A topic query sample takes no part in virtual ordering here: it is given back with its counts,
  // and nothing is reported as lost or rejected.
  if (entry->isTopicQuerySample) return dropEntry(me, queue, entry);
  const int32_t count = entry->sampleList._size;
  Sample *first = firstSampleOf(entry);
  // A best-effort writer has no acknowledgement to track, so the virtual writer code gets null in
  // place of the state.
  MIGRtpsAppAck *appAck = queue->bestEffort ? nullptr : &queue->acknowledgementState;
  PRESServiceQosPolicy serviceQos{queue->serviceQos};
  int reason = 0;
  // The defaults are for a sample that comes straight from its own writer: the queue's virtual
  // writer and the physical sequence number. The relayed branch replaces both.
  VW *target = queue->virtualWriter;
  REDASequenceNumber vsn = first->sn;
  // Differing GUIDs mean that the remote writer forwards another writer's sample. For instance, a
  // relay's sample 12 may carry sample 5 of the original writer: it is filed under the original
  // writer as 5, while the relay's own marks move to 12.
  if (!pres_collator::guidEquals(entry->originalVirtualWriterGuid, queue->virtualGuid)) {
    // Relayed: the sample belongs to its original virtual writer.
    if (entry->originalVirtualWriter == nullptr) {
      // The writer found is kept in the entry, since the commit loop at the end and
      // deleteUnusedRelayedVirtualWriters both read it from there.
      entry->originalVirtualWriter =
          pres_collator::assertNamedVirtualWriter(me, entry->originalVirtualWriterGuid, true, 1, &reason);
      if (entry->originalVirtualWriter == nullptr) {
        reportAssertFailure(METHOD, reason, "virtual writer", count, PRES_SAMPLE_LOST_BY_REMOTE_VIRTUAL_WRITERS_LIMIT,
                            lostCount, lostReason, rejectedCount, rejectedReason);
        return dropEntry(me, queue, entry);
      }
    }
    target = entry->originalVirtualWriter;
    vsn = first->virtualSn;
    // The relay's own virtual writer gets no virtual sample for this number, as the entry is filed
    // under the original writer. Its physical writer's marks are raised instead, to record that
    // the number has arrived.
    if (queue->virtualWriter != nullptr) {
      int existed = 0;
      PRESReaderQueuePhysicalWriter *own = PRESReaderQueueVirtualWriter_assertPhysicalWriter(
          queue->virtualWriter, &reason, &existed, appAck, &queue->writerGuid, queue->roleName, queue,
          &queue->presentationQos, &serviceQos, &queue->lowestSn, PRES_READER_QUEUE_OWNER_KIND_QUEUE);
      if (own == nullptr) {
        PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "physical writer into virtual writer");
        return dropEntry(me, queue, entry);
      }
      pres_collator::linkPhysicalWriter(queue, own, &WriterQueue::ownsPhysicalWriters);
      raiseTo(&own->contiguousVirtualSn, first->sn);
      raiseTo(&own->announcedVirtualSn, first->sn);
      raiseTo(&own->lastVirtualSn, first->sn);
      // When nothing announced is still outstanding, the contiguous and announced marks catch up
      // with the last one. With marks 6, 6 and 9 (contiguous, announced, last) and sample 7, the
      // raises give 7, 7, 9 and this step gives 9, 9, 9. If announced were 8, contiguous 7 would
      // stay.
      if (REDASequenceNumber_compare(own->contiguousVirtualSn, own->announcedVirtualSn) >= 0 &&
          REDASequenceNumber_compare(own->lastVirtualSn, own->contiguousVirtualSn) > 0) {
        own->contiguousVirtualSn = own->lastVirtualSn;
        own->announcedVirtualSn = own->lastVirtualSn;
      }
    }
  } else {
    // Naming the queue's own writer here makes the second slot of the commit array below null, so
    // a direct sample is committed through one virtual writer, not twice through the same one.
    entry->originalVirtualWriter = queue->virtualWriter;
  }
  // Reached with null only on the direct path, when the queue has no virtual writer; the relayed
  // branch has already returned if it could not get one.
  if (target == nullptr) return dropEntry(me, queue, entry);
  int existed = 0;
  PRESReaderQueuePhysicalWriter *pw = nullptr;
  // From here on the virtual sample holds the entry as one of its copies, and commitVirtualSample
  // takes it out again. The physical writer involved comes back through pw.
  PRESReaderQueueVirtualSample *vs = PRESReaderQueueVirtualWriter_assertVirtualSample(
      target, &reason, &existed, &pw, appAck, &vsn, entry, &queue->writerGuid, queue->roleName, queue,
      &queue->presentationQos, &serviceQos, &queue->lowestSn, PRES_READER_QUEUE_OWNER_KIND_QUEUE);
  if (vs == nullptr) {
    reportAssertFailure(METHOD, reason, "virtual sample", count, PRES_SAMPLE_LOST_BY_VIRTUAL_SAMPLE_LIMIT, lostCount,
                        lostReason, rejectedCount, rejectedReason);
    return dropEntry(me, queue, entry);
  }
  // The flag passed by member pointer is the one that getFirstPhysicalWriter and
  // getNextPhysicalWriter test to choose how they walk.
  if (pw != nullptr) pres_collator::linkPhysicalWriter(queue, pw, &WriterQueue::ownsPhysicalWriters);
  // The writer queue keeps counting what waits in virtual samples until their commit.
  queue->virtualQueueSampleCount += count;
  // A further copy of a known virtual sample starts no commit pass; it is already counted as
  // waiting and leaves with that virtual sample's commit.
  if (existed) return 1;
  int result = 0;
  // A relayed sample can free samples in two places: under the relay, whose marks moved, and under
  // the original writer, which gained a sample. Both pointers are read before the loop because a
  // commit may give the entry back.
  VW *writers[2] = {queue->virtualWriter,
                    entry->originalVirtualWriter != queue->virtualWriter ? entry->originalVirtualWriter : nullptr};
  for (VW *vw : writers) {
    if (vw == nullptr) continue;
    int32_t lc = 0, lr = 0, rc = 0, rr = 0;
    // commitVirtualWriter zeroes the counters it is given, so each pass gets fresh locals that are
    // added up afterwards. Passing the caller's counters directly would let the second pass erase
    // the losses of the first.
    result |= PRESPsReaderQueue_commitVirtualWriter(me, &lc, &lr, &rc, &rr, vw, timestamp, now, readConditionState,
                                                    queryConditionState);
    if (lc > 0) addLost(lostCount, lostReason, lc, lr);
    if (rc > 0) addRejected(rejectedCount, rejectedReason, rc, rr);
  }
  return result;
}

// Drains a virtual writer of its committable samples in the order the writer hands them out. A
// null queue is allowed: the virtual writer's own committal list and access scope are then used,
// and results reach the queues through their committal records alone. Returns nonzero if something
// became visible in the given queue.
int PRESPsReaderQueue_commitVirtualWriter(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                          int32_t *rejectedCount, int32_t *rejectedReason,
                                          PRESReaderQueueVirtualWriter *virtualWriter, const QEXNtpTime *timestamp,
                                          const QEXNtpTime *now, uint32_t *readConditionState,
                                          uint32_t *queryConditionState) {
  // The virtual path condition is a property of a queue, so it is checked only when one is given.
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_commitVirtualWriter",
                          virtualWriter == nullptr || (me != nullptr && withoutVirtualPath(me)), kVirtualPathText,
                          return 0);
  if (lostCount != nullptr) *lostCount = 0;
  if (rejectedCount != nullptr) *rejectedCount = 0;
  REDAInlineList *committal = me != nullptr ? &me->_committalInfoList : &virtualWriter->committalList;
  const int32_t scope = me != nullptr ? me->_property.presentationQos.accessScope : virtualWriter->accessScope;
  int result = 0;
  while (PRESReaderQueueVirtualSample *vs = PRESReaderQueueVirtualWriter_getNextComittableVirtualSample(virtualWriter)) {
    // A virtual sample's copies are either collator entries or queue entries, and ownerKind
    // decides which type the untyped copies are cast to. Taking the wrong branch would misread the
    // memory.
    if (vs->ownerKind == PRES_READER_QUEUE_OWNER_KIND_COLLATOR) {
      // The collator's entries: its retry request is not taken up here.
      int retry = 0;
      int32_t lc = 0, lr = 0, rc = 0, rr = 0;
      PRESCstReaderCollator_commitVirtualSample(nullptr, vs, committal, &retry, &lc, &lr, &rc, &rr, nullptr,
                                                timestamp, now, nullptr, nullptr, scope);
    } else {
      // Unlike this function, commitVirtualSample adds to the counters without clearing them, so
      // the caller's pointers can be passed on every turn.
      result |= PRESPsReaderQueue_commitVirtualSample(me, vs, committal, lostCount, lostReason, rejectedCount,
                                                      rejectedReason, timestamp, now, readConditionState,
                                                      queryConditionState, scope);
    }
    // The sample is taken out after its copies were handed over and before the next one is asked
    // for, which is what moves the loop on.
    PRESReaderQueueVirtualWriter_removeVirtualSample(virtualWriter, vs);
  }
  return result;
}

// The copies of one virtual sample may belong to different reader queues, so each goes to the
// queue that owns it. Results for the given queue go straight to the output parameters; under
// group access, or with no queue given, they are also gathered in the owner's committal record.
// Returns nonzero if a copy became visible in the given queue.
int PRESPsReaderQueue_commitVirtualSample(PRESPsReaderQueue *me, PRESReaderQueueVirtualSample *virtualSample,
                                          REDAInlineList *committalInfoList, int32_t *lostCount, int32_t *lostReason,
                                          int32_t *rejectedCount, int32_t *rejectedReason,
                                          const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                          uint32_t *readConditionState, uint32_t *queryConditionState,
                                          int32_t accessScope) {
  constexpr const char *METHOD = "PRESPsReaderQueue_commitVirtualSample";
  PRES_QUEUE_PRECONDITION(METHOD, virtualSample == nullptr || committalInfoList == nullptr,
                          "virtualSample == ((void *)0) || committalInfoList == ((void *)0)", return 0);
  int result = 0;
  const bool group = accessScope >= PRES_GROUP_PRESENTATION_QOS;
  // Counting down matches the removal below: with 3 copies, i runs 2, 1, 0 while copyCount falls
  // to 2, 1, 0. The slot removed is the last one, so no unvisited copy is moved or skipped.
  for (int32_t i = virtualSample->copyCount - 1; i >= 0; --i) {
    auto *entry = static_cast<Entry *>(virtualSample->copies[i]);
    Queue *owner = entry->queue;
    WriterQueue *queue = entry->remoteWriterQueue;
    // Owner, writer queue and size are read now, because the visibility step may give the entry
    // back.
    const int32_t count = entry->sampleList._size;
    if (queue != nullptr) {
      // The samples stop waiting in virtual samples, undoing the addition made when the entry was
      // filed, and stop counting as held by the writer queue.
      queue->virtualQueueSampleCount -= count;
      queue->heldSampleCount -= count;
    }
    // A null inlineList means the entry is not linked yet; adding a linked node again would
    // corrupt the list. This happens before the visibility step, while the entry is certain to
    // exist.
    if (group && owner->_virtualWriterList != nullptr && entry->groupSample.groupNode.inlineList == nullptr) {
      PRESPsReaderQueueGroupSampleList_addSample(&owner->_virtualWriterList->groupSampleList, &entry->groupSample);
    }
    int32_t lost = 0, localLostReason = 0, rejected = 0, localRejectedReason = 0;
    uint32_t rcs = 0;
    // Fresh state for each copy, so changes in one owner's conditions are not credited to the next
    // owner.
    uint32_t qcs[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
    const int available = PRESPsReaderQueue_addQueueEntryToPolled(owner, &lost, &localLostReason, &rejected,
                                                                  &localRejectedReason, entry, timestamp, now, queue,
                                                                  &rcs, qcs);
    // The entry left the virtual sample: visible, or given back by the visibility step.
    virtualSample->copies[i] = virtualSample->copies[virtualSample->copyCount - 1];
    --virtualSample->copyCount;
    if ((group || me == nullptr) && (available || lost > 0 || rejected > 0)) {
      PRESReaderQueueComittalInfo *ci = &owner->_committalInfo;
      // The record is embedded in the owner, so a queue has one however many copies it receives.
      // It is reset only on joining the list; later copies add to it. Losses of 2 and then 1 give
      // lostCount 3, with the reason of the second.
      if (!REDAInlineList_isNodeInList(committalInfoList, &ci->node)) {
        PRESReaderQueueComittalInfo_reset(ci);
        REDAInlineList_addNodeToBackEA(committalInfoList, &ci->node);
      }
      ci->readConditionState = rcs;
      if (owner->_queryConditionFilterInfo != nullptr) mergeChanges(ci->queryConditionState, qcs);
      if (lost > 0) {
        ci->lostCount += lost;
        ci->lostReason = localLostReason;
      }
      if (rejected > 0) {
        ci->rejectedCount += rejected;
        ci->rejectedReason = localRejectedReason;
      }
      ci->committed |= available;
    }
    // Copies owned by other queues must not show up in this caller's totals or result. With no
    // queue given, no copy matches.
    if (owner == me) {
      if (lost > 0) addLost(lostCount, lostReason, lost, localLostReason);
      if (rejected > 0) addRejected(rejectedCount, rejectedReason, rejected, localRejectedReason);
      result |= available;
      // The read condition state is replaced by that of the latest copy, while query condition
      // changes are merged filter by filter.
      if (readConditionState != nullptr) *readConditionState = rcs;
      if (queryConditionState != nullptr) mergeChanges(queryConditionState, qcs);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Acknowledgement
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_acknowledgeVirtualSample(PRESPsReaderQueue *me, int *modified,
                                               PRESReaderQueueVirtualWriter *virtualWriter,
                                               const MIGRtpsGuid *virtualWriterGuid,
                                               const REDASequenceNumber *virtualSn,
                                               const PRESAckResponseData *responseData, int persistNow) {
  // The virtual writer may be given by pointer or by GUID, but one of them is required. The work
  // is done by the shared store logic, which comes back to countForQueue for owners of the queue
  // kind.
  constexpr const char *METHOD = "PRESPsReaderQueue_acknowledgeVirtualSample";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || virtualSn == nullptr || (virtualWriter == nullptr && virtualWriterGuid == nullptr),
                          "me == ((void *)0) || (virtualWriter == ((void *)0) && virtualWriterGuid == ((void *)0))",
                          return 0);
  const PRESReaderQueueAppAckStore store = storeOf(me);
  return PRESReaderQueueAppAckStore_acknowledgeVirtualSample(&store, modified, virtualWriter, virtualWriterGuid,
                                                             virtualSn, responseData, persistNow, METHOD);
}

// The range form of acknowledgeVirtualSample: both bounds are required, and the virtual writer is
// again named by pointer or GUID.
int PRESPsReaderQueue_acknowledgeVirtualSamples(PRESPsReaderQueue *me, PRESReaderQueueVirtualWriter *virtualWriter,
                                                const MIGRtpsGuid *virtualWriterGuid,
                                                const REDASequenceNumber *firstSn, const REDASequenceNumber *lastSn,
                                                const PRESAckResponseData *responseData) {
  constexpr const char *METHOD = "PRESPsReaderQueue_acknowledgeVirtualSamples";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || firstSn == nullptr || lastSn == nullptr ||
                              (virtualWriter == nullptr && virtualWriterGuid == nullptr),
                          "me == ((void *)0) || (virtualWriter == ((void *)0) && virtualWriterGuid == ((void *)0))",
                          return 0);
  const PRESReaderQueueAppAckStore store = storeOf(me);
  return PRESReaderQueueAppAckStore_acknowledgeVirtualSamples(&store, virtualWriter, virtualWriterGuid, firstSn, lastSn,
                                                              responseData, METHOD);
}

int PRESPsReaderQueue_acknowledgeAllReadSamples(PRESPsReaderQueue *me, const PRESAckResponseData *responseData) {
  constexpr const char *METHOD = "PRESPsReaderQueue_acknowledgeAllReadSamples";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr, "self == ((void *)0)", return 0);
  const PRESReaderQueueAppAckStore store = storeOf(me);
  return PRESReaderQueueAppAckStore_acknowledgeAllReadSamples(&store, responseData, METHOD);
}

// Only the queue is checked here; the writer GUID, confirmation and time go to the shared logic as
// they are.
int PRESPsReaderQueue_confirmAcknowledgement(PRESPsReaderQueue *me, const MIGRtpsGuid *remoteWriterGuid,
                                             MIGRtpsAppAck *appAckConf, const QEXNtpTime *now) {
  constexpr const char *METHOD = "PRESPsReaderQueue_confirmAcknowledgement";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  const PRESReaderQueueAppAckStore store = storeOf(me);
  return PRESReaderQueueAppAckStore_confirmAcknowledgement(&store, remoteWriterGuid, appAckConf, now, METHOD);
}

// Takes a count of samples already acknowledged in the virtual writer and lets the store pass it
// to the remote writers behind it, where countForQueue applies the samplesPerAppAck threshold.
void PRESPsReaderQueue_assertAckedRemoteWritersFromVirtualWriter(PRESPsReaderQueue *me,
                                                                 PRESReaderQueueVirtualWriter *virtualWriter,
                                                                 uint32_t newlyAcknowledged) {
  constexpr const char *METHOD = "PRESPsReaderQueue_assertAckedRemoteWritersFromVirtualWriter";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || virtualWriter == nullptr,
                          "me == ((void *)0) || virtualWriter == ((void *)0)", return);
  const PRESReaderQueueAppAckStore store = storeOf(me);
  PRESReaderQueueAppAckStore_assertAckedRemoteWritersFromVirtualWriter(&store, virtualWriter, newlyAcknowledged,
                                                                       METHOD);
}

// ---------------------------------------------------------------------------------------------
// Physical writers of a remote writer queue (the cursor in the list's user data)
// ---------------------------------------------------------------------------------------------
namespace {

// The next virtual writer of the list, from the list's own iterator position, that holds the
// remote writer as a physical writer.
PRESReaderQueuePhysicalWriter *nextHolding(Queue *me, WriterQueue *queue, VW *vw) {
  // The starting writer is tested first, and the list iterator moves on only after a miss. On a
  // hit it stays at the holder, so the next call has to advance before searching.
  for (; vw != nullptr; vw = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(me->_virtualWriterList)) {
    if (PRESReaderQueuePhysicalWriter *pw = PRESReaderQueueVirtualWriter_findPhysicalWriter(vw, &queue->writerGuid)) {
      return pw;
    }
  }
  return nullptr;
}

}  // namespace

// Starts a walk that getNextPhysicalWriter continues. A queue that owns its physical writers walks
// its own list; otherwise the virtual writers are searched for those holding this remote writer.
// The cursor is stored in the remote writer queue, so two walks over the same one cannot be
// interleaved.
PRESReaderQueuePhysicalWriter *PRESPsReaderQueue_getFirstPhysicalWriter(
    PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getFirstPhysicalWriter", me == nullptr || remoteWriterQueue == nullptr,
                          "me == ((void *)0) || remoteWriterQueue == ((void *)0)", return nullptr);
  PRESReaderQueuePhysicalWriter *cursor = nullptr;
  if (remoteWriterQueue->ownsPhysicalWriters) {
    cursor = reinterpret_cast<PRESReaderQueuePhysicalWriter *>(
        REDAInlineList_getFirst(&remoteWriterQueue->physicalWriterList));
  } else if (me->_virtualWriterList != nullptr) {
    cursor = nextHolding(me, remoteWriterQueue,
                         PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(me->_virtualWriterList));
  }
  REDAInlineList_setUserData(&remoteWriterQueue->physicalWriterList, cursor);
  return cursor;
}

// Needs a prior getFirstPhysicalWriter, which sets the cursor this reads.
PRESReaderQueuePhysicalWriter *PRESPsReaderQueue_getNextPhysicalWriter(
    PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getNextPhysicalWriter", me == nullptr || remoteWriterQueue == nullptr,
                          "me == ((void *)0) || remoteWriterQueue == ((void *)0)", return nullptr);
  auto *current = static_cast<PRESReaderQueuePhysicalWriter *>(
      REDAInlineList_getUserData(&remoteWriterQueue->physicalWriterList));
  PRESReaderQueuePhysicalWriter *cursor = nullptr;
  // A finished walk stays finished: null is stored again until getFirstPhysicalWriter restarts it.
  if (current == nullptr) {
    cursor = nullptr;
  } else if (remoteWriterQueue->ownsPhysicalWriters) {
    // The link is read from the current writer, so that writer has to remain in the list until
    // this call; unlinking it earlier would lose the rest of the walk.
    cursor = reinterpret_cast<PRESReaderQueuePhysicalWriter *>(current->ownerNode.next);
  } else if (me->_virtualWriterList != nullptr) {
    // This path continues from the virtual writer list's own iterator, not from the cursor.
    // Another walk over that list between two calls would shift the position.
    cursor = nextHolding(me, remoteWriterQueue,
                         PRESReaderQueueVirtualWriterList_getNextVirtualWriter(me->_virtualWriterList));
  }
  REDAInlineList_setUserData(&remoteWriterQueue->physicalWriterList, cursor);
  return cursor;
}

// ---------------------------------------------------------------------------------------------
// Virtual writers that relays named
// ---------------------------------------------------------------------------------------------
namespace pres_collator {

// Tells writers that belong to a connected remote writer from those known only through relays. The
// GUID comparison also catches a remote writer queue whose pointer does not refer to this virtual
// writer. Neither argument may be null.
bool isQueueVirtualWriter(const PRESPsReaderQueue *me, const PRESReaderQueueVirtualWriter *virtualWriter) {
  for (const WriterQueue *queue = me->_remoteWriterQueueChainFirst; queue != nullptr; queue = queue->next) {
    if (queue->virtualWriter == virtualWriter || guidEquals(queue->virtualGuid, virtualWriter->virtualGuid)) {
      return true;
    }
  }
  return false;
}

void deleteUnusedRelayedVirtualWriters(PRESPsReaderQueue *me) {
  // A visible entry names its original virtual writer, each of its samples its own by GUID, and a
  // sample relayed again the relays that committed it.
  auto markHeld = [me](auto mark) {
    // The lookup result is handed on unchecked, so the mark function has to cope with a GUID that
    // matches no virtual writer.
    for (Entry *entry = me->_polledEntryFirst; entry != nullptr; entry = entry->polledNext) {
      mark(entry->originalVirtualWriter);
      for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sampleList); n != nullptr; n = n->next) {
        const auto *sample = reinterpret_cast<const Sample *>(n);
        mark(PRESReaderQueueVirtualWriterList_findVirtualWriter(me->_virtualWriterList, &sample->virtualWriterGuid));
        for (int32_t r = 0; r < sample->relayCount; ++r) mark(sample->relays[r].virtualWriter);
      }
    }
  };
  // The shared routine does the deleting and gets the walk above as a callback. The empty last
  // callback means the queue has nothing of its own to do for a writer passed to it.
  deleteUnheldRelayedVirtualWriters(me, markHeld, [](VW *) {});
}

}  // namespace pres_collator
