// The in-order commit of the unkeyed reader queue's remote-writer queues: stored entries leave
// their writer queue in ascending sequence number, never past a gap and, with coherent access,
// only as whole sets.
#include "presentation/reader_queue/reader_queue_commit.h"

#include "platform/log.h"
#include "presentation/pres_log.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/reader_queue/reader_queue_visibility.h"

namespace {

#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (COND), (TEXT), ACTION)
#define PRES_QUEUE_ERROR(METHOD, ...) PRES_logError(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), __VA_ARGS__)

constexpr REDASequenceNumber UNKNOWN_SN = {-1, 0xFFFFFFFFu};
constexpr int32_t LOST_BY_INCOMPLETE_COHERENT_SET = 4;

bool isUnknown(const REDASequenceNumber &sn) { return sn.high == UNKNOWN_SN.high && sn.low == UNKNOWN_SN.low; }
bool same(const REDASequenceNumber &a, const REDASequenceNumber &b) { return REDASequenceNumber_compare(a, b) == 0; }
bool below(const REDASequenceNumber &a, const REDASequenceNumber &b) { return REDASequenceNumber_compare(a, b) < 0; }

PRESPsReaderQueueEntry *firstStored(PRESPsReaderQueueRemoteWriterQueue *queue, REDASkiplistNode **node) {
  REDASkiplist_gotoTopNode(&queue->entryList, node);
  if (!REDASkiplist_gotoNextNode(&queue->entryList, node)) return nullptr;
  return static_cast<PRESPsReaderQueueEntry *>((*node)->userData);
}

PRESPsReaderQueueEntry *nextStored(PRESPsReaderQueueRemoteWriterQueue *queue, REDASkiplistNode **node) {
  if (*node == nullptr || !REDASkiplist_gotoNextNode(&queue->entryList, node)) return nullptr;
  return static_cast<PRESPsReaderQueueEntry *>((*node)->userData);
}

void unlinkStored(PRESPsReaderQueueRemoteWriterQueue *queue, PRESPsReaderQueueEntry *entry, const char *method) {
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&queue->entryList, entry);
  if (node == nullptr) {
    PRES_QUEUE_ERROR(method, &QEX_LOG_REMOVE_FAILURE_s, "node");
  } else {
    REDASkiplist_freeNode(&queue->entryList, node);
  }
  queue->storedSampleCount -= entry->sampleCount;
}

// Removes a stored entry from the queue and gives it back with its samples.
void giveBackStored(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue, PRESPsReaderQueueEntry *entry,
                    const char *method) {
  unlinkStored(queue, entry, method);
  queue->heldSampleCount -= entry->sampleCount;
  me->_sampleCount -= entry->sampleCount;
  PRESPsReaderQueue_returnQueueEntry(me, entry);
}

struct StageCounts {
  int32_t lost = 0;
  int32_t rejected = 0;
  int result = 0;
};

void deliver(PRESPsReaderQueue *me, StageCounts *counts, int32_t *lostReason, int32_t *rejectedReason,
             PRESPsReaderQueueRemoteWriterQueue *queue, PRESPsReaderQueueEntry *entry, const QEXNtpTime *timestamp,
             const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState, const char *method) {
  unlinkStored(queue, entry, method);
  int32_t lost = 0;
  int32_t rejected = 0;
  int result;
  if (me->_property.virtualReliabilityKind == 2) {
    result = PRESPsReaderQueue_addQueueEntryToVirtualWriterQueue(me, &lost, lostReason, &rejected, rejectedReason,
                                                                 queue, entry, timestamp, now, readConditionState,
                                                                 queryConditionState);
  } else {
    queue->heldSampleCount -= entry->sampleCount;
    result = PRESPsReaderQueue_addQueueEntryToPolled(me, &lost, lostReason, &rejected, rejectedReason, entry,
                                                     timestamp, now, queue, readConditionState, queryConditionState);
  }
  counts->lost += lost;
  counts->rejected += rejected;
  counts->result |= result;
}

void dropAsLost(PRESPsReaderQueue *me, StageCounts *counts, int32_t *lostReason,
                PRESPsReaderQueueRemoteWriterQueue *queue, PRESPsReaderQueueEntry *entry, const char *method) {
  *lostReason = LOST_BY_INCOMPLETE_COHERENT_SET;
  counts->lost += entry->sampleCount;
  giveBackStored(me, queue, entry, method);
}

// The candidate rule: when an entry's set differs from the previous entry's known set, the
// previous set is complete.
void noteSet(const REDASequenceNumber &set, REDASequenceNumber *previous, REDASequenceNumber *candidate) {
  if (!same(set, *previous) && !isUnknown(*previous)) {
    if (isUnknown(*candidate) || below(*candidate, *previous)) *candidate = *previous;
  }
  *previous = set;
}

void raiseCompleteSet(PRESPsReaderQueueRemoteWriterQueue *queue, const REDASequenceNumber &candidate) {
  if (isUnknown(candidate)) return;
  if (isUnknown(queue->highestCompleteSetFirstSn) || below(queue->highestCompleteSetFirstSn, candidate)) {
    queue->highestCompleteSetFirstSn = candidate;
  }
}

// 1 when the entry was handled as lost or delivered, 0 when its set is not yet complete.
enum class Outcome { HANDLED, HELD };
Outcome settle(PRESPsReaderQueue *me, StageCounts *counts, int32_t *lostReason, int32_t *rejectedReason,
               PRESPsReaderQueueRemoteWriterQueue *queue, PRESPsReaderQueueEntry *entry, const QEXNtpTime *timestamp,
               const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState, const char *method) {
  const bool coherent = me->_property.presentationQos.coherentAccess != 0;
  if (coherent && !isUnknown(entry->setFirstSn)) {
    if (!isUnknown(queue->lostSetLimitSn) && below(entry->setFirstSn, queue->lostSetLimitSn)) {
      dropAsLost(me, counts, lostReason, queue, entry, method);
      return Outcome::HANDLED;
    }
    if (isUnknown(queue->highestCompleteSetFirstSn) || below(queue->highestCompleteSetFirstSn, entry->setFirstSn)) {
      queue->lowestSn = entry->sn;
      return Outcome::HELD;
    }
  }
  deliver(me, counts, lostReason, rejectedReason, queue, entry, timestamp, now, readConditionState,
          queryConditionState, method);
  return Outcome::HANDLED;
}

// The arguments every commit stage needs.
bool missingStageArgument(const PRESPsReaderQueue *me, const int32_t *lostCount, const int32_t *lostReason,
                          const int32_t *rejectedCount, const int32_t *rejectedReason,
                          const PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                          const REDASequenceNumber *firstRelevantSn) {
  return me == nullptr || lostCount == nullptr || lostReason == nullptr || rejectedCount == nullptr ||
         rejectedReason == nullptr || remoteWriterQueue == nullptr || firstRelevantSn == nullptr;
}

void updateReservation(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue, int32_t reservedCount) {
  if (reservedCount == -1) return;
  me->_sampleCount -= queue->heldSampleCount;
  queue->heldSampleCount = queue->storedSampleCount + queue->virtualQueueSampleCount + reservedCount;
  me->_sampleCount += queue->heldSampleCount;
}

}  // namespace

int PRESPsReaderQueue_updateRemoteWriterQueueFirstRelevant(
    PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason,
    PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue, const REDASequenceNumber *firstRelevantSn, int discard,
    const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState) {
  constexpr const char *METHOD = "PRESPsReaderQueue_updateRemoteWriterQueueFirstRelevant";
  PRES_QUEUE_PRECONDITION(METHOD,
                          missingStageArgument(me, lostCount, lostReason, rejectedCount, rejectedReason,
                                               remoteWriterQueue, firstRelevantSn),
                          "me == ((void *)0) || remoteWriterQueue == ((void *)0) || firstRelevantSn == ((void *)0)",
                          return 0);
  PRESPsReaderQueueRemoteWriterQueue *queue = remoteWriterQueue;
  const REDASequenceNumber first = *firstRelevantSn;
  REDASkiplistNode *node = nullptr;
  if (me->_property.presentationQos.coherentAccess != 0) {
    if (discard) {
      queue->lostSetLimitSn = first;
    } else {
      if (isUnknown(queue->lostSetLimitSn)) queue->lostSetLimitSn = first;
      REDASequenceNumber previous = UNKNOWN_SN;
      REDASequenceNumber candidate = UNKNOWN_SN;
      for (PRESPsReaderQueueEntry *e = firstStored(queue, &node); e != nullptr && !below(first, e->sn);
           e = nextStored(queue, &node)) {
        noteSet(e->setFirstSn, &previous, &candidate);
      }
      raiseCompleteSet(queue, candidate);
    }
  }
  StageCounts counts;
  bool held = false;
  PRESPsReaderQueueEntry *entry = firstStored(queue, &node);
  while (entry != nullptr && below(entry->sn, first)) {
    PRESPsReaderQueueEntry *next = nextStored(queue, &node);
    if (discard) {
      giveBackStored(me, queue, entry, METHOD);
    } else if (settle(me, &counts, lostReason, rejectedReason, queue, entry, timestamp, now, readConditionState,
                      queryConditionState, METHOD) == Outcome::HELD) {
      held = true;
      break;
    }
    entry = next;
  }
  if (!held && below(queue->lowestSn, first)) queue->lowestSn = first;
  *lostCount = counts.lost;
  *rejectedCount = counts.rejected;
  return counts.result;
}

int PRESPsReaderQueue_commitRemoteWriterQueue(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                              int32_t *rejectedCount, int32_t *rejectedReason,
                                              PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                              const REDASequenceNumber *firstRelevantSn, const QEXNtpTime *timestamp,
                                              const QEXNtpTime *now, uint32_t *readConditionState,
                                              uint32_t *queryConditionState) {
  constexpr const char *METHOD = "PRESPsReaderQueue_commitRemoteWriterQueue";
  PRES_QUEUE_PRECONDITION(METHOD,
                          missingStageArgument(me, lostCount, lostReason, rejectedCount, rejectedReason,
                                               remoteWriterQueue, firstRelevantSn),
                          "me == ((void *)0) || remoteWriterQueue == ((void *)0) || firstRelevantSn == ((void *)0)",
                          return 0);
  PRESPsReaderQueueRemoteWriterQueue *queue = remoteWriterQueue;
  const REDASequenceNumber first = *firstRelevantSn;
  REDASkiplistNode *node = nullptr;
  if (me->_property.presentationQos.coherentAccess != 0) {
    PRESPsReaderQueueEntry *head = firstStored(queue, &node);
    const REDASequenceNumber firstSet = head != nullptr ? head->setFirstSn : UNKNOWN_SN;
    REDASequenceNumber expected = first;
    REDASequenceNumber previous = UNKNOWN_SN;
    REDASequenceNumber candidate = UNKNOWN_SN;
    for (PRESPsReaderQueueEntry *e = head; e != nullptr; e = nextStored(queue, &node)) {
      if (!below(e->sn, first)) {
        if (below(expected, e->sn)) break;
        if (same(e->sn, expected)) REDASequenceNumber_plusplus(&expected);
      }
      noteSet(e->setFirstSn, &previous, &candidate);
    }
    raiseCompleteSet(queue, candidate);
    // The walked entries begin and end in one set that already fills the writer's share: it can
    // never complete.
    if (!isUnknown(firstSet) && same(firstSet, previous) && me->_property.maxSamplesPerRemoteWriter >= 0 &&
        queue->storedSampleCount >= me->_property.maxSamplesPerRemoteWriter) {
      queue->lostSetLimitSn = REDASequenceNumber_plusOne(firstSet);
    }
  }
  StageCounts counts;
  REDASequenceNumber expected = first;
  bool held = false;
  PRESPsReaderQueueEntry *entry = firstStored(queue, &node);
  while (entry != nullptr) {
    PRESPsReaderQueueEntry *next = nextStored(queue, &node);
    if (!below(entry->sn, first)) {
      if (below(expected, entry->sn)) break;
      if (same(entry->sn, expected)) REDASequenceNumber_plusplus(&expected);
    }
    if (settle(me, &counts, lostReason, rejectedReason, queue, entry, timestamp, now, readConditionState,
               queryConditionState, METHOD) == Outcome::HELD) {
      held = true;
      break;
    }
    entry = next;
  }
  if (!held && below(queue->lowestSn, expected)) queue->lowestSn = expected;
  *lostCount = counts.lost;
  *rejectedCount = counts.rejected;
  return counts.result;
}

namespace {

int commitBothStages(PRESPsReaderQueue *me, const char *method, int lost, int32_t *lostCount, int32_t *lostReason,
                     int32_t *rejectedCount, int32_t *rejectedReason,
                     PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue, const REDASequenceNumber *firstRelevantSn,
                     int32_t reservedCount, const QEXNtpTime *timestamp, const QEXNtpTime *now,
                     uint32_t *readConditionState, uint32_t *queryConditionState) {
  PRES_QUEUE_PRECONDITION(method,
                          missingStageArgument(me, lostCount, lostReason, rejectedCount, rejectedReason,
                                               remoteWriterQueue, firstRelevantSn) ||
                              readConditionState == nullptr,
                          "me == ((void *)0) || remoteWriterQueue == ((void *)0) || firstRelevantSn == ((void *)0)",
                          return 0);
  PRES_QUEUE_PRECONDITION(method, !remoteWriterQueue->isActive, "!(remoteWriterQueue->isActive)", return 0);
  updateReservation(me, remoteWriterQueue, reservedCount);
  int32_t lost1 = 0, rejected1 = 0, lost2 = 0, rejected2 = 0;
  int result = PRESPsReaderQueue_updateRemoteWriterQueueFirstRelevant(
      me, &lost1, lostReason, &rejected1, rejectedReason, remoteWriterQueue, firstRelevantSn, lost, timestamp, now,
      readConditionState, queryConditionState);
  result |= PRESPsReaderQueue_commitRemoteWriterQueue(me, &lost2, lostReason, &rejected2, rejectedReason,
                                                      remoteWriterQueue, firstRelevantSn, timestamp, now,
                                                      readConditionState, queryConditionState);
  if (lost) {
    *lostCount += lost1 + lost2;
    *rejectedCount += rejected1 + rejected2;
  } else {
    *lostCount = lost1 + lost2;
    *rejectedCount = rejected1 + rejected2;
  }
  *readConditionState = PRESPsReaderQueue_getReadConditionState(me);
  return result;
}

}  // namespace

int PRESPsReaderQueue_commitData(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                 int32_t *rejectedCount, int32_t *rejectedReason,
                                 PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                 const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                 const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState,
                                 uint32_t *queryConditionState, REDAWorker *) {
  return commitBothStages(me, "PRESPsReaderQueue_commitData", 0, lostCount, lostReason, rejectedCount,
                          rejectedReason, remoteWriterQueue, firstRelevantSn, reservedCount, timestamp, now,
                          readConditionState, queryConditionState);
}

int PRESPsReaderQueue_lostData(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                               int32_t *rejectedCount, int32_t *rejectedReason,
                               PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                               const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                               const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState,
                               uint32_t *queryConditionState, REDAWorker *) {
  return commitBothStages(me, "PRESPsReaderQueue_lostData", 1, lostCount, lostReason, rejectedCount, rejectedReason,
                          remoteWriterQueue, firstRelevantSn, reservedCount, timestamp, now, readConditionState,
                          queryConditionState);
}

int PRESPsReaderQueue_getRemoteWriterLowestSn(PRESPsReaderQueue *me, REDASequenceNumber *lowestSn,
                                              PRESPsReaderQueueRemoteWriterQueue *queue) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getRemoteWriterLowestSn",
                          me == nullptr || lowestSn == nullptr || queue == nullptr,
                          "me == ((void *)0) || lowestSn == ((void *)0) || queue == ((void *)0)", return 0);
  *lowestSn = queue->lowestSn;
  return 1;
}

REDAInlineListNode *PRESPsReaderQueue_getRemoteWriterQueueNode(PRESPsReaderQueue *, PRESPsReaderQueueRemoteWriterQueue *queue) {
  return queue != nullptr ? &queue->matchListNode : nullptr;
}

PRESPsReaderQueue *PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(PRESPsReaderQueueRemoteWriterQueue *queue) {
  return queue != nullptr ? queue->readerQueue : nullptr;
}
