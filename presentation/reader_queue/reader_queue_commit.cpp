// The in-order commit of the unkeyed reader queue's remote-writer queues: stored entries leave
// their writer queue in ascending sequence number, never past a gap and, with coherent access,
// only as whole sets.
#include "presentation/reader_queue/reader_queue_commit.h"

#include <climits>
#include <cstddef>
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/reader_queue/reader_queue_prune.h"
#include "presentation/reader_queue/reader_queue_read.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/store/app_ack_state.h"
#include "presentation/values/property.h"

#include "platform/log.h"
#include "presentation/pres_log.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/reader_queue/reader_queue_visibility.h"

namespace {

// COND describes the failing case, so callers pass tests such as `me == nullptr`. ACTION is a bare
// statement such as `return 0`, which must leave the calling function itself.
#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (COND), (TEXT), ACTION)
#define PRES_QUEUE_ERROR(METHOD, ...) PRES_logError(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), __VA_ARGS__)

// Marks "no set" and "no limit yet". It is not a position in the stream, so the code tests
// isUnknown before it orders such a field with below.
constexpr REDASequenceNumber UNKNOWN_SN = {-1, 0xFFFFFFFFu};
constexpr int32_t LOST_BY_INCOMPLETE_COHERENT_SET = 4;

bool isUnknown(const REDASequenceNumber &sn) { return sn.high == UNKNOWN_SN.high && sn.low == UNKNOWN_SN.low; }
bool same(const REDASequenceNumber &a, const REDASequenceNumber &b) { return REDASequenceNumber_compare(a, b) == 0; }
bool below(const REDASequenceNumber &a, const REDASequenceNumber &b) { return REDASequenceNumber_compare(a, b) < 0; }

// Rewinds the cursor to the top node and steps once, which lands on the entry with the lowest
// sequence number. The cursor stays on the returned entry, so nextStored can go on from there; an
// empty list gives null.
PRESPsReaderQueueEntry *firstStored(PRESPsReaderQueueRemoteWriterQueue *queue, REDASkiplistNode **node) {
  REDASkiplist_gotoTopNode(&queue->entryList, node);
  if (!REDASkiplist_gotoNextNode(&queue->entryList, node)) return nullptr;
  return static_cast<PRESPsReaderQueueEntry *>((*node)->userData);
}

// Moves on from the cursor's present node. Because unlinkStored frees the node of the entry it
// removes, a loop that removes entries has to call this before it handles the current one.
PRESPsReaderQueueEntry *nextStored(PRESPsReaderQueueRemoteWriterQueue *queue, REDASkiplistNode **node) {
  if (*node == nullptr || !REDASkiplist_gotoNextNode(&queue->entryList, node)) return nullptr;
  return static_cast<PRESPsReaderQueueEntry *>((*node)->userData);
}

// Lowers only storedSampleCount. heldSampleCount and the reader queue's _sampleCount are left to
// the caller, because delivery, give-back and the return of the whole writer queue each treat
// those two differently.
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
  // The writer's held count is a part of the reader queue's _sampleCount, as updateReservation
  // shows, so a sample that leaves for good has to come off both.
  queue->heldSampleCount -= entry->sampleCount;
  me->_sampleCount -= entry->sampleCount;
  PRESPsReaderQueue_returnQueueEntry(me, entry);
}

// Totals of one stage over the entries it handles. The result flags are ORed, so a single entry
// that changed something is enough to make the stage report it.
struct StageCounts {
  int32_t lost = 0;
  int32_t rejected = 0;
  int result = 0;
};

// Hands one entry on to the next holder: the virtual writer queue when virtualReliabilityKind is
// 2, otherwise the polled entries. The entry is unlinked first, so the skiplist no longer refers
// to it once the callee has taken it over.
void deliver(PRESPsReaderQueue *me, StageCounts *counts, int32_t *lostReason, int32_t *rejectedReason,
             PRESPsReaderQueueRemoteWriterQueue *queue, PRESPsReaderQueueEntry *entry, const QEXNtpTime *timestamp,
             const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState, const char *method) {
  unlinkStored(queue, entry, method);
  // Fresh zeroed locals for each entry keep the stage totals right whether the callee assigns its
  // outputs or adds to them.
  int32_t lost = 0;
  int32_t rejected = 0;
  int result;
  if (me->_property.virtualReliabilityKind == 2) {
    result = PRESPsReaderQueue_addQueueEntryToVirtualWriterQueue(me, &lost, lostReason, &rejected, rejectedReason,
                                                                 queue, entry, timestamp, now, readConditionState,
                                                                 queryConditionState);
  } else {
    // On this path the samples stop counting against the writer, while _sampleCount is left as it
    // is, since they stay in the reader queue. The virtual path above skips this step because
    // parked samples are still part of the writer's held count, through virtualQueueSampleCount.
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
  // The count is read before the entry is given back, as the entry must not be touched after it
  // has returned to the pool.
  counts->lost += entry->sampleCount;
  giveBackStored(me, queue, entry, method);
}

// The candidate rule: when an entry's set differs from the previous entry's known set, the
// previous set is complete.
void noteSet(const REDASequenceNumber &set, REDASequenceNumber *previous, REDASequenceNumber *candidate) {
  // With set numbers 5, 5, 8, 8, 11 in a walk, the first 8 makes 5 the candidate and the 11 raises
  // it to 8. Set 11 stays open because nothing after it shows that it has ended. An entry without
  // a set also ends the set before it.
  if (!same(set, *previous) && !isUnknown(*previous)) {
    if (isUnknown(*candidate) || below(*candidate, *previous)) *candidate = *previous;
  }
  *previous = set;
}

void raiseCompleteSet(PRESPsReaderQueueRemoteWriterQueue *queue, const REDASequenceNumber &candidate) {
  if (isUnknown(candidate)) return;
  // The mark only moves up. A later walk that sees fewer entries, because earlier ones have been
  // delivered, therefore cannot reopen a set that was already found complete.
  if (isUnknown(queue->highestCompleteSetFirstSn) || below(queue->highestCompleteSetFirstSn, candidate)) {
    queue->highestCompleteSetFirstSn = candidate;
  }
}

// 1 when the entry was handled as lost or delivered, 0 when its set is not yet complete.
enum class Outcome { HANDLED, HELD };
// Decides the fate of one entry. Without coherent access, or for an entry that belongs to no set,
// both set tests are skipped and the entry is delivered at once. A HELD result leaves the entry
// stored, and the caller has to stop its walk there to keep the order.
Outcome settle(PRESPsReaderQueue *me, StageCounts *counts, int32_t *lostReason, int32_t *rejectedReason,
               PRESPsReaderQueueRemoteWriterQueue *queue, PRESPsReaderQueueEntry *entry, const QEXNtpTime *timestamp,
               const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState, const char *method) {
  const bool coherent = me->_property.presentationQos.coherentAccess != 0;
  if (coherent && !isUnknown(entry->setFirstSn)) {
    // The limit is exclusive: with a limit of 8, an entry of set 5 is dropped and an entry of set
    // 8 goes on to the next test. This test comes first, so a set that is given up is dropped even
    // if it lies at or below the highest complete one.
    if (!isUnknown(queue->lostSetLimitSn) && below(entry->setFirstSn, queue->lostSetLimitSn)) {
      dropAsLost(me, counts, lostReason, queue, entry, method);
      return Outcome::HANDLED;
    }
    // The mark is inclusive: when the highest complete set is 5, entries of set 5 are delivered
    // and those of set 8 wait.
    if (isUnknown(queue->highestCompleteSetFirstSn) || below(queue->highestCompleteSetFirstSn, entry->setFirstSn)) {
      // The held entry is the lowest one still outstanding. The callers skip their own update of
      // lowestSn when they get HELD, so this value stands, even if the stage has already walked
      // past later numbers in its scan.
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
  // The timestamps and the condition-state pointers are not tested here; the stages pass them on
  // as they come. commitBothStages adds its own test for readConditionState because it writes
  // through it.
  return me == nullptr || lostCount == nullptr || lostReason == nullptr || rejectedCount == nullptr ||
         rejectedReason == nullptr || remoteWriterQueue == nullptr || firstRelevantSn == nullptr;
}

// Rebuilds the writer's held count from its three parts and moves _sampleCount by the difference.
// With 3 stored, 2 in the virtual queue and 4 reserved, the held count becomes 9; if it was 7
// before, _sampleCount grows by 2. A reservedCount of -1 leaves the present reservation alone.
void updateReservation(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue, int32_t reservedCount) {
  if (reservedCount == -1) return;
  me->_sampleCount -= queue->heldSampleCount;
  queue->heldSampleCount = queue->storedSampleCount + queue->virtualQueueSampleCount + reservedCount;
  me->_sampleCount += queue->heldSampleCount;
}

}  // namespace

// First stage: deals with the stored entries below the first relevant number. With discard they
// are given back; without it they are delivered, dropped as part of a lost set, or held. Gaps
// between them do not matter, because nothing below that number is still awaited.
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
      // A set that began before the first relevant number can no longer become whole. With first
      // at 10, an entry 11 whose set began at 9 is then dropped by settle in the second stage.
      queue->lostSetLimitSn = first;
    } else {
      // The limit is taken from the first call only. If it followed each new first relevant
      // number, a set still waiting for its end would be dropped as soon as that number passed the
      // start of the set.
      if (isUnknown(queue->lostSetLimitSn)) queue->lostSetLimitSn = first;
      REDASequenceNumber previous = UNKNOWN_SN;
      REDASequenceNumber candidate = UNKNOWN_SN;
      // The walk includes the entry at the first relevant number itself, as that entry may end the
      // set before it. With entries 8 and 9 in set 8, entry 10 in set 10 and first at 10, only the
      // look at entry 10 shows that set 8 is complete.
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
    // The successor is fetched before the entry is handled, because both ways of removing the
    // entry free its skiplist node and the cursor must not stand on it.
    PRESPsReaderQueueEntry *next = nextStored(queue, &node);
    if (discard) {
      // Discarded entries go straight back to the pool and are not added to counts.lost; in this
      // stage only settle feeds the counts.
      giveBackStored(me, queue, entry, METHOD);
    } else if (settle(me, &counts, lostReason, rejectedReason, queue, entry, timestamp, now, readConditionState,
                      queryConditionState, METHOD) == Outcome::HELD) {
      held = true;
      break;
    }
    entry = next;
  }
  // Everything below first has been dealt with, so the low mark may move up to it. It is not
  // lowered if it already lies higher, and after a hold it has to stay on the held entry.
  if (!held && below(queue->lowestSn, first)) queue->lowestSn = first;
  *lostCount = counts.lost;
  *rejectedCount = counts.rejected;
  return counts.result;
}

// Second stage: walks the entries in order and settles them up to the first gap. With first at 5
// and entries 5, 6 and 8 stored, 5 and 6 are settled, 8 stays, and lowestSn becomes 7. With
// coherent access a scan over the same entries comes first, since settle needs to know which sets
// are complete.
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
    // Remembered for the test after the scan: if the first and the last walked entries share one
    // set, no set boundary was found between the two ends.
    const REDASequenceNumber firstSet = head != nullptr ? head->setFirstSn : UNKNOWN_SN;
    REDASequenceNumber expected = first;
    REDASequenceNumber previous = UNKNOWN_SN;
    REDASequenceNumber candidate = UNKNOWN_SN;
    for (PRESPsReaderQueueEntry *e = head; e != nullptr; e = nextStored(queue, &node)) {
      // Entries below the first relevant number are left out of the gap check. They may still be
      // here because the first stage held them, and the numbers missing among them will not
      // arrive.
      if (!below(e->sn, first)) {
        // This stops at the same gap as the delivery loop below. A set is therefore proved
        // complete only by an entry that was reached without a missing number, as a missing one
        // could belong to the set.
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
      // Setting the limit one past the start of the set makes settle drop exactly this set and
      // older ones. For a set that begins at 5 the limit becomes 6, so its entries are counted as
      // lost and their room is freed, while a set beginning at 6 is kept. A negative
      // maxSamplesPerRemoteWriter means no share, so the case cannot arise.
      queue->lostSetLimitSn = REDASequenceNumber_plusOne(firstSet);
    }
  }
  StageCounts counts;
  // Counted afresh from first, because the scan above advanced a copy of its own and removed
  // nothing.
  REDASequenceNumber expected = first;
  bool held = false;
  PRESPsReaderQueueEntry *entry = firstStored(queue, &node);
  while (entry != nullptr) {
    PRESPsReaderQueueEntry *next = nextStored(queue, &node);
    if (!below(entry->sn, first)) {
      // The number in expected has not arrived, so this entry and those after it stay stored until
      // a later call finds the gap filled or first moved past it.
      if (below(expected, entry->sn)) break;
      if (same(entry->sn, expected)) REDASequenceNumber_plusplus(&expected);
    }
    // An incomplete set stops the whole walk, even if entries without a set are stored behind it;
    // letting those pass would break the ascending order.
    if (settle(me, &counts, lostReason, rejectedReason, queue, entry, timestamp, now, readConditionState,
               queryConditionState, METHOD) == Outcome::HELD) {
      held = true;
      break;
    }
    entry = next;
  }
  // After a walk without a hold, expected is the first number not yet received, which is where the
  // next commit has to go on. The test keeps the mark from moving back.
  if (!held && below(queue->lowestSn, expected)) queue->lowestSn = expected;
  *lostCount = counts.lost;
  *rejectedCount = counts.rejected;
  return counts.result;
}

namespace {

// Common body of commitData and lostData. The first stage has to run before the second: the second
// exempts entries below the first relevant number from the gap check and would deliver those that
// a lost call is meant to discard.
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
  // A call for an inactive writer ends here, before the reservation, the stored entries or the
  // caller's counts are touched.
  PRES_QUEUE_PRECONDITION(method, !remoteWriterQueue->isActive, "!(remoteWriterQueue->isActive)", return 0);
  // Done before the stages, because they lower the held count as entries leave and need it to
  // start from the new reservation.
  updateReservation(me, remoteWriterQueue, reservedCount);
  // Each stage assigns its output counts instead of adding to them, so sharing one pair of
  // variables would lose the first stage's numbers.
  int32_t lost1 = 0, rejected1 = 0, lost2 = 0, rejected2 = 0;
  int result = PRESPsReaderQueue_updateRemoteWriterQueueFirstRelevant(
      me, &lost1, lostReason, &rejected1, rejectedReason, remoteWriterQueue, firstRelevantSn, lost, timestamp, now,
      readConditionState, queryConditionState);
  result |= PRESPsReaderQueue_commitRemoteWriterQueue(me, &lost2, lostReason, &rejected2, rejectedReason,
                                                      remoteWriterQueue, firstRelevantSn, timestamp, now,
                                                      readConditionState, queryConditionState);
  // A lost call adds to the caller's counters, which must therefore hold a valid value beforehand;
  // a commit call overwrites them. If a counter holds 2 and the stages count 3, the caller ends
  // with 5 after lostData and with 3 after commitData.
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
  // The 0 keeps the entries below the first relevant number eligible for delivery: they were
  // received, and only the numbers missing between them are given up.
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
  // The 1 makes the first stage throw away the entries below the first relevant number and makes
  // the counts add up over calls.
  return commitBothStages(me, "PRESPsReaderQueue_lostData", 1, lostCount, lostReason, rejectedCount, rejectedReason,
                          remoteWriterQueue, firstRelevantSn, reservedCount, timestamp, now, readConditionState,
                          queryConditionState);
}

// The value is either the entry held back for its incomplete set or the first number not yet
// settled. The return value only says whether the arguments were usable.
int PRESPsReaderQueue_getRemoteWriterLowestSn(PRESPsReaderQueue *me, REDASequenceNumber *lowestSn,
                                              PRESPsReaderQueueRemoteWriterQueue *queue) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getRemoteWriterLowestSn",
                          me == nullptr || lowestSn == nullptr || queue == nullptr,
                          "me == ((void *)0) || lowestSn == ((void *)0) || queue == ((void *)0)", return 0);
  *lowestSn = queue->lowestSn;
  return 1;
}

// A new record starts with a zeroed owner, and it is this call that fills it in. The node should
// therefore be fetched through here and not taken from the record directly.
REDAInlineListNode *PRESPsReaderQueue_getRemoteWriterQueueNode(PRESPsReaderQueue *, PRESPsReaderQueueRemoteWriterQueue *queue) {
  if (queue == nullptr) return nullptr;
  queue->matchListNode.owner = queue;  // the match record's walks find the queue through its node
  return &queue->matchListNode.node;
}

PRESPsReaderQueue *PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(PRESPsReaderQueueRemoteWriterQueue *queue) {
  return queue != nullptr ? queue->readerQueue : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The life of a remote-writer queue
// ---------------------------------------------------------------------------------------------
namespace {

using namespace pres_collator;

// FAIL_RECORD is reported when the pool gives no record or its list cannot be set up. FAIL_LIMIT
// covers the writer limit, a virtual writer that could not be asserted and a role name that could
// not be stored.
constexpr int FAIL_RECORD = 1;
constexpr int FAIL_LIMIT = 2;
constexpr int32_t ALIVE = 1;

// Asked both when a writer queue is made and when it is returned, so that physical writers are
// removed under the same condition under which they were added.
bool tracksPhysicalWriters(const PRESPsReaderQueue *me) {
  return me->_property.virtualReliabilityKind == 2 || usesAppAck(me);
}

// Whatever reason the list gives for a failure, the caller is told FAIL_LIMIT. failReason may be
// null, and it is not written on success.
PRESReaderQueueVirtualWriter *assertVirtualWriter(PRESPsReaderQueue *me, const MIGRtpsGuid &guid, int *failReason,
                                                  const char *method) {
  int reason = 0;
  PRESReaderQueueVirtualWriter *writer =
      PRESReaderQueueVirtualWriterList_assertVirtualWriter(me->_virtualWriterList, me->_virtualReader, &reason, &guid, 1);
  if (writer == nullptr) {
    PRES_QUEUE_ERROR(method, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer entry");
    if (failReason != nullptr) *failReason = FAIL_LIMIT;
  } else {
    writer->namedByRelay = 0;  // a matched writer writes for it
  }
  return writer;
}

// A failure here is logged and goes no further; the writer queue is still handed out. The call
// reads the queue's GUID, role name, QoS and bestEffort flag, so all of these must be filled in
// first. A best-effort queue passes no acknowledgement state.
void assertPhysicalWriter(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue,
                          PRESReaderQueueVirtualWriter *writer, const char *method) {
  int reason = 0, existed = 0;
  const PRESServiceQosPolicy service{queue->serviceQos};
  PRESReaderQueuePhysicalWriter *pw = PRESReaderQueueVirtualWriter_assertPhysicalWriter(
      writer, &reason, &existed, queue->bestEffort ? nullptr : &queue->acknowledgementState, &queue->writerGuid,
      queue->roleName, queue, &queue->presentationQos, &service, &queue->lowestSn, PRES_READER_QUEUE_OWNER_KIND_QUEUE);
  if (pw == nullptr) {
    PRES_QUEUE_ERROR(method, &QEX_LOG_ASSERT_FAILURE_s, "physical writer into virtual writer");
  } else {
    pres_collator::linkPhysicalWriter(queue, pw, &PRESPsReaderQueueRemoteWriterQueue::ownsPhysicalWriters);
  }
  (void)me;
}

// Gives back an entry that never became visible: its samples leave the query filters they were
// linked into, and the record goes back to the pool. The caller has counted the samples out.
void returnUnseenEntry(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sampleList); n != nullptr; n = n->next) {
    // The plain cast relies on the list node being the first member of the sample. The writer
    // queue's node has no such promise, which is why its lookups subtract an offset.
    auto *sample = reinterpret_cast<PRESPsReaderQueueSample *>(n);
    if (REDAInlineList_getFirst(&sample->filterMembership) != nullptr) {
      PRESPsReaderQueue_removeSampleFromQueryConditionFilters(me, sample);
    }
  }
  PRESPsReaderQueue_returnQueueEntry(me, entry);
}

// The writer is gone or not alive: the last active one leaves the instance without writers, and
// an owner hands the ownership on. 1 when the instance became NOT_ALIVE_NO_WRITERS.
int makeInactive(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue, const QEXNtpTime *timestamp,
                 const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState) {
  // Both callers test isActive before they come here, so one deactivation lowers the active count
  // once, even if a writer is first inactivated and then returned.
  queue->isActive = 0;
  int result = 0;
  if (me->_activeRemoteWriterCount > 0) --me->_activeRemoteWriterCount;
  // Only an instance that is ALIVE changes to the no-writers state; an instance already in another
  // state keeps it when its last writer goes.
  if (me->_activeRemoteWriterCount == 0 && me->_instanceState == ALIVE) {
    PRESPsReaderQueue_changeToNoWriters(me, queue, timestamp, now, readConditionState, queryConditionState);
    result = 1;
  }
  if (me->_property.ownershipQos.kind == PRES_EXCLUSIVE_OWNERSHIP_QOS && guidEquals(queue->writerGuid, me->_ownerGuid)) {
    // With deadlines enabled a new owner is worked out right away. Otherwise the owner is cleared,
    // and its strength falls to INT_MIN, the lowest value a writer can have.
    if (me->_deadlineEnabled) {
      PRESPsReaderQueue_recalculateOwnership(me, 0);
    } else {
      me->_ownerGuid = GUID_UNKNOWN;
      me->_ownerVirtualGuid = GUID_UNKNOWN;
      me->_ownerStrength = INT_MIN;
    }
  }
  return result;
}

}  // namespace

// Makes the record for a newly matched writer. The steps that can fail with a null result come
// before the record is linked into any list, so their cleanup is only the skiplist and the pool
// buffer. It does not look for an existing queue with the same GUID; findRemoteWriterQueue serves
// for that.
PRESPsReaderQueueRemoteWriterQueue *PRESPsReaderQueue_getRemoteWriterQueue(
    PRESPsReaderQueue *me, int *failReason, REDASequenceNumber *lastAppProcessedSn, const MIGRtpsGuid *guid,
    const MIGRtpsGuid *virtualGuid, const MIGRtpsGuid *groupVirtualGuid, const PRESLifespanQosPolicy *lifespan,
    const int32_t *writerAttribute, const PRESServiceQosPolicy *serviceQos, const char *const *roleName,
    const PRESPresentationQosPolicy *presentationQos, const PRESPropertyQosPolicy *properties,
    int bypassResourceLimits) {
  constexpr const char *METHOD = "PRESPsReaderQueue_getRemoteWriterQueue";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || guid == nullptr || lifespan == nullptr || serviceQos == nullptr ||
                              presentationQos == nullptr,
                          "me == ((void *)0) || guid == ((void *)0)", return nullptr);
  // 1. The limit, for queues that count.
  if (!bypassResourceLimits && me->_maxRemoteWriters >= 0 && me->_remoteWriterCount >= me->_maxRemoteWriters) {
    PRES_logWarning(PRESLog_SUBMODULE_READER_QUEUE, METHOD, &PRESLog_COLLATOR_EXCEEDED_MAX_s, "remoteWriters");
    if (failReason != nullptr) *failReason = FAIL_LIMIT;
    return nullptr;
  }
  // 2.-3. The virtual writers; a zero (or absent) virtual GUID is the writer's own.
  const MIGRtpsGuid vGuid = virtualGuid == nullptr || guidIsZero(*virtualGuid) ? *guid : *virtualGuid;
  // The defaults build on each other: without a group GUID the virtual GUID is used, and without
  // that the writer's own. A writer that names neither thus has one GUID in all three roles.
  const MIGRtpsGuid gGuid = groupVirtualGuid == nullptr || guidIsZero(*groupVirtualGuid) ? vGuid : *groupVirtualGuid;
  const bool relay = serviceQos->kind == PRES_PERSISTENCE_SERVICE_QOS;
  PRESReaderQueueVirtualWriter *writer = nullptr;
  PRESReaderQueueVirtualWriter *groupWriter = nullptr;
  // Written before anything else can fail, so the caller reads "unknown" unless a virtual writer
  // exists and the acknowledgment kind is 0.
  if (lastAppProcessedSn != nullptr) *lastAppProcessedSn = kSnUnknown;
  if (me->_virtualWriterList != nullptr) {
    writer = assertVirtualWriter(me, vGuid, failReason, METHOD);
    if (writer == nullptr) return nullptr;
    if (lastAppProcessedSn != nullptr && me->_property.reliabilityQos.acknowledgmentKind == 0) {
      *lastAppProcessedSn = writer->storedVirtualSn;
    }
    if (relay) PRESReaderQueueVirtualWriter_stopWaitingForRequiredMatchedEndpointGroups(writer);
    // The group writer is asserted only if its GUID differs from the virtual one; otherwise the
    // same virtual writer would be asserted twice and get two physical writers for this queue.
    if (presentationQos->accessScope == PRES_GROUP_PRESENTATION_QOS && !relay && !guidEquals(gGuid, vGuid)) {
      groupWriter = assertVirtualWriter(me, gGuid, failReason, METHOD);
      if (groupWriter == nullptr) return nullptr;
    }
  }
  // 4. The record.
  auto *queue = static_cast<PRESPsReaderQueueRemoteWriterQueue *>(REDAFastBufferPool_getBuffer(me->_remoteWriterPool));
  if (queue == nullptr) {
    PRES_QUEUE_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "remoteWriterQueue");
    if (failReason != nullptr) *failReason = FAIL_RECORD;
    return nullptr;
  }
  // Pool buffers can carry the contents of an earlier record. Later code counts on the zeros: the
  // sample counts start from them, and returnRemoteWriterQueue takes a null
  // ackedListNode.inlineList to mean that the queue is not in the acknowledged list.
  std::memset(static_cast<void *>(queue), 0, sizeof(*queue));
  if (!REDASkiplist_init(&queue->entryList, &me->_remoteWriterQueueListDescription, PRESPsReaderQueueEntry_compare,
                         nullptr, 0, 0)) {
    PRES_QUEUE_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "remoteWriterQueue");
    REDAFastBufferPool_returnBuffer(me->_remoteWriterPool, queue);
    if (failReason != nullptr) *failReason = FAIL_RECORD;
    return nullptr;
  }
  // 7. The role name, the one later step that can fail.
  if (const size_t length = PRESCollator_copyRoleName(&queue->roleName, queue->roleNameBuffer,
                                                      roleName != nullptr ? *roleName : nullptr)) {
    PRES_QUEUE_ERROR(METHOD, &PRESLog_COLLATOR_NO_SPACE_STRING_d, static_cast<int>(length));
    REDASkiplist_finalize(&queue->entryList);
    REDAFastBufferPool_returnBuffer(me->_remoteWriterPool, queue);
    if (failReason != nullptr) *failReason = FAIL_LIMIT;
    return nullptr;
  }
  // 5.-6. Lists and fields.
  REDAInlineList_addNodeToFrontEA(&me->_remoteWriterQueueList, &queue->queueListNode);
  REDAInlineList_init(&queue->physicalWriterList);
  REDAInlineList_init(&queue->appAckIntervalList);
  // Comes after the init of the interval list, since the acknowledgement state is set from that
  // list.
  if (usesAppAck(me)) MIGRtpsAppAck_setFromList(&queue->acknowledgementState, &queue->appAckIntervalList);
  queue->writerGuid = *guid;
  queue->virtualGuid = vGuid;
  queue->virtualWriter = writer;
  // The strength is not known at this point; the lowest value keeps the writer from winning
  // ownership by a leftover zero.
  queue->ownershipStrength = INT_MIN;
  queue->isActive = 1;
  queue->lifespanQos = *lifespan;
  queue->presentationQos = *presentationQos;
  // A relay gets no group virtual writer above, so its group scope is lowered to topic scope in
  // the queue's own copy; the caller's QoS is not changed.
  if (queue->presentationQos.accessScope == PRES_GROUP_PRESENTATION_QOS && relay) {
    queue->presentationQos.accessScope = PRES_TOPIC_PRESENTATION_QOS;
  }
  queue->readerQueue = me;
  queue->serviceQos = serviceQos->kind;
  // Sequence numbers start at 1, so nothing has been settled yet.
  queue->lowestSn = REDASequenceNumber{0, 1};
  // Both set marks need the explicit unknown value: the zeros from the memset would count as a
  // known sequence number in settle and raiseCompleteSet.
  queue->lostSetLimitSn = kSnUnknown;
  queue->highestCompleteSetFirstSn = kSnUnknown;
  queue->ownsPhysicalWriters = 1;
  (void)writerAttribute;  // stored by the matching code's record, never read here
  // The flag stays off unless the property is present and true. It is read when the queue is
  // returned, to decide whether the virtual writer is deleted along with it.
  int autopurge = 0;
  if (properties != nullptr &&
      PRESSequenceProperty_getBoolean(properties, &autopurge, "dds.data_writer.autopurge_virtual_guid")) {
    queue->autopurgeVirtualGuid = autopurge ? 1 : 0;
  }
  // 8.-9. Counts and the lifespan.
  if (!isInfinite(lifespan->duration)) me->_checkExpiration = 1;
  chainAppend<PRESPsReaderQueueRemoteWriterQueue, &PRESPsReaderQueueRemoteWriterQueue::next,
              &PRESPsReaderQueueRemoteWriterQueue::prev>(queue, &me->_remoteWriterQueueChainFirst,
                                                         &me->_remoteWriterQueueChainLast);
  queue->bypassResourceLimits = bypassResourceLimits ? 1 : 0;
  if (!bypassResourceLimits) {
    ++me->_remoteWriterCount;
    if (me->_remoteWriterCount > me->_statistics->remoteWriterCountPeak) {
      me->_statistics->remoteWriterCountPeak = me->_remoteWriterCount;
    }
  }
  // Bypassing queues count as active too, unlike in _remoteWriterCount, because the instance has a
  // living writer whichever way that writer was admitted.
  ++me->_activeRemoteWriterCount;
  // The new queue is already in the chain and matches itself, so only another writer can differ.
  // The loop stops at the first mismatch and thus warns once; the writer is accepted all the same.
  for (PRESPsReaderQueueRemoteWriterQueue *w = me->_remoteWriterQueueChainFirst; w != nullptr; w = w->next) {
    if (compareTime(w->lifespanQos.duration, lifespan->duration) != 0) {
      PRES_logWarning(PRESLog_SUBMODULE_READER_QUEUE, METHOD, &QEX_LOG_ANY_s,
                      "inconsistent lifespan between writers of the same instance");
      break;
    }
  }
  // 10. Best effort as the reader sees it.
  if (me->_property.reliabilityQos.kind != PRES_RELIABLE_RELIABILITY_QOS) {
    queue->bestEffort = 1;
  } else {
    const int32_t durability = me->_property.durabilityQos.kind;
    // A reliable reader treats a writer as best effort only if all of these hold: transient or
    // persistent durability, thirdWord other than 1, reliability delegated, and a writer that is
    // not a relay. Relays stay reliable here, so their physical writers are given the
    // acknowledgement state.
    queue->bestEffort = (durability == PRES_TRANSIENT_DURABILITY_QOS || durability == PRES_PERSISTENT_DURABILITY_QOS) &&
                                me->_property.durabilityQos.thirdWord != 1 && !relay &&
                                me->_property.delegateReliability
                            ? 1
                            : 0;
  }
  // 11. The physical writers.
  if (tracksPhysicalWriters(me)) {
    if (writer != nullptr) assertPhysicalWriter(me, queue, writer, METHOD);
    if (groupWriter != nullptr) assertPhysicalWriter(me, queue, groupWriter, METHOD);
  }
  return queue;
}

PRESPsReaderQueueRemoteWriterQueue *PRESPsReaderQueue_findRemoteWriterQueue(PRESPsReaderQueue *me,
                                                                            const MIGRtpsGuid *queueWriterGuid) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_findRemoteWriterQueue", me == nullptr || queueWriterGuid == nullptr,
                          "me == ((void *)0) || queueWriterGuid == ((void *)0)", return nullptr);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_remoteWriterQueueList); n != nullptr; n = n->next) {
    // The list links the node embedded in the record, so the member's offset is subtracted to get
    // from the node back to its queue.
    auto *queue = reinterpret_cast<PRESPsReaderQueueRemoteWriterQueue *>(
        reinterpret_cast<char *>(n) - offsetof(PRESPsReaderQueueRemoteWriterQueue, queueListNode));
    if (guidEquals(queue->writerGuid, *queueWriterGuid)) return queue;
  }
  return nullptr;
}

void PRESPsReaderQueue_activateRemoteWriterQueue(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_activateRemoteWriterQueue", me == nullptr || queue == nullptr,
                          "me == ((void *)0) || queue == ((void *)0)", return);
  // A second activation must change nothing, or the active count would rise twice for one writer
  // and the instance would keep a living writer after it had gone.
  if (queue->isActive) return;
  queue->isActive = 1;
  ++me->_activeRemoteWriterCount;
  if (me->_property.ownershipQos.kind != PRES_EXCLUSIVE_OWNERSHIP_QOS) return;
  queue->deadlineMissed = 0;
  // Ownership is taken over here only with deadlines enabled. Without them the present owner stays
  // as it is on this path.
  if (me->_deadlineEnabled && PRESPsReaderQueue_shouldBeOwner(me, queue)) {
    me->_ownerGuid = queue->writerGuid;
    me->_ownerVirtualGuid = queue->virtualGuid;
    me->_ownerStrength = queue->ownershipStrength;
  }
}

// The record, its stored entries and its held samples all stay, so activateRemoteWriterQueue can
// bring the writer back. The result is 1 only when this call left an ALIVE instance without
// writers; for a queue that was already inactive it is 0, but the read condition state is still
// refreshed.
int PRESPsReaderQueue_inactivateRemoteWriterQueue(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue,
                                                  uint32_t *readConditionState, uint32_t *queryConditionState,
                                                  const QEXNtpTime *timestamp, const QEXNtpTime *now) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_inactivateRemoteWriterQueue",
                          me == nullptr || queue == nullptr || now == nullptr,
                          "me == ((void *)0) || queue == ((void *)0) || now == ((void *)0)", return 0);
  int result = 0;
  if (queue->isActive) result = makeInactive(me, queue, timestamp, now, readConditionState, queryConditionState);
  if (readConditionState != nullptr) *readConditionState = PRESPsReaderQueue_getReadConditionState(me);
  return result;
}

// Takes a writer queue apart for good: out of the chain, samples counted out, entries given back,
// virtual writers cleaned, then inactivated and returned to the pool. The queue pointer is dead
// afterwards, so the caller must drop its copies.
int PRESPsReaderQueue_returnRemoteWriterQueue(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *queue,
                                              uint32_t *readConditionState, uint32_t *queryConditionState,
                                              const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now) {
  constexpr const char *METHOD = "PRESPsReaderQueue_returnRemoteWriterQueue";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || queue == nullptr || now == nullptr,
                          "me == ((void *)0) || queue == ((void *)0) || now == ((void *)0)", return 0);
  // 1. Out of the chain and the acknowledged list.
  chainUnlink<PRESPsReaderQueueRemoteWriterQueue, &PRESPsReaderQueueRemoteWriterQueue::next,
              &PRESPsReaderQueueRemoteWriterQueue::prev>(queue, &me->_remoteWriterQueueChainFirst,
                                                         &me->_remoteWriterQueueChainLast);
  if (queue->ackedListNode.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(&me->_ackedRemoteWriterList, &queue->ackedListNode);
  }
  // 2. Everything the writer still holds in the queue's count goes: stored and parked samples and
  // the protocol's reservation alike (the reservation has no other way back).
  me->_sampleCount -= queue->heldSampleCount;
  // The whole share has been taken off at once, for example 9 for 3 stored, 2 virtual and 4
  // reserved. The loops below therefore use unlinkStored and returnUnseenEntry; giveBackStored
  // would subtract the stored samples a second time.
  queue->heldSampleCount = 0;
  REDASkiplistNode *node = nullptr;
  // Starts again from the front on each pass, because unlinkStored frees the node under the
  // cursor. The list shrinks by one entry each time until it is empty, and only then is it
  // finalized.
  for (PRESPsReaderQueueEntry *entry = firstStored(queue, &node); entry != nullptr;
       entry = firstStored(queue, &node)) {
    unlinkStored(queue, entry, METHOD);
    returnUnseenEntry(me, entry);
  }
  REDASkiplist_finalize(&queue->entryList);
  // 3. The virtual samples that came through the writer.
  if (tracksPhysicalWriters(me) && me->_virtualWriterList != nullptr) {
    for (PRESReaderQueueVirtualWriter *w = PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(me->_virtualWriterList);
         w != nullptr; w = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(me->_virtualWriterList)) {
      // A virtual writer that this physical writer was not registered with is skipped, so its
      // sample copies are not searched.
      if (!PRESReaderQueueVirtualWriter_removePhysicalWriter(w, &queue->writerGuid)) continue;
      returnVirtualWriterSampleCopies(
          w, PRES_READER_QUEUE_OWNER_KIND_QUEUE,
          [queue](void *copy) { return static_cast<PRESPsReaderQueueEntry *>(copy)->remoteWriterQueue == queue; },
          [me](void *copy) { returnUnseenEntry(me, static_cast<PRESPsReaderQueueEntry *>(copy)); }, true);
    }
    queue->virtualQueueSampleCount = 0;
  }
  // Runs after the physical writer has been removed and its copies returned, so the deleted
  // virtual writer holds nothing more from this queue. It is looked up again by GUID and may be
  // absent.
  if (queue->autopurgeVirtualGuid && me->_virtualWriterList != nullptr) {
    PRESReaderQueueVirtualWriter *own =
        PRESReaderQueueVirtualWriterList_findVirtualWriter(me->_virtualWriterList, &queue->virtualGuid);
    if (own != nullptr) PRESReaderQueueVirtualWriterList_deleteVirtualWriter(me->_virtualWriterList, me->_virtualReader, own);
  }
  // Virtual writers that relays named and that nothing holds any more go with it: a peer that
  // names ever new original writers cannot make the list grow for good.
  pres_collator::deleteUnusedRelayedVirtualWriters(me);
  // 4. The writer goes inactive.
  int result = 0;
  // Has to come while the record is intact, because makeInactive compares writerGuid with the
  // owner and passes the queue on. A writer that was inactivated earlier is skipped, so it is not
  // counted out twice.
  if (queue->isActive) result = makeInactive(me, queue, receptionTimestamp, now, readConditionState, queryConditionState);
  // 5. The record goes back.
  REDAInlineList_removeNodeEA(&me->_remoteWriterQueueList, &queue->queueListNode);
  PRESCollator_freeRoleName(&queue->roleName, queue->roleNameBuffer);
  // Mirrors the creation: a queue that bypassed the limit was not counted in and must not be
  // counted out.
  if (!queue->bypassResourceLimits && me->_remoteWriterCount > 0) --me->_remoteWriterCount;
  REDAFastBufferPool_returnBuffer(me->_remoteWriterPool, queue);
  if (readConditionState != nullptr) *readConditionState = PRESPsReaderQueue_getReadConditionState(me);
  return result;
}

int PRESPsReaderQueue_returnAllRemoteWriterQueues(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_returnAllRemoteWriterQueues", me == nullptr, "me == ((void *)0)",
                          return 0);
  // Without a clock the time stays zero and serves as both the reception timestamp and the current
  // time.
  QEXNtpTime now = kZeroTime;
  if (me->_clock != nullptr) me->_clock->getTime(me->_clock, &now);
  uint32_t scratch = 0;
  // Takes the head anew each time, since the call below unlinks and frees it; a saved next pointer
  // is not needed, and the loop ends when the list is empty.
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_remoteWriterQueueList)) {
    auto *queue = reinterpret_cast<PRESPsReaderQueueRemoteWriterQueue *>(
        reinterpret_cast<char *>(n) - offsetof(PRESPsReaderQueueRemoteWriterQueue, queueListNode));
    // The condition states have no reader here: the read state goes into a scratch variable and
    // the query state is passed as null.
    PRESPsReaderQueue_returnRemoteWriterQueue(me, queue, &scratch, nullptr, &now, &now);
  }
  return 1;
}

// More than a read: the virtual writers are told to wait for the confirmation of the
// acknowledgement that is being handed out, so it should be called only when the state is really
// about to be used.
int PRESPsReaderQueueRemoteWriterQueue_getAcknowledgementState(PRESPsReaderQueueRemoteWriterQueue *queue,
                                                               MIGRtpsAppAck *appAckOut) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueueRemoteWriterQueue_getAcknowledgementState",
                          queue == nullptr || appAckOut == nullptr || queue->readerQueue == nullptr,
                          "queue == ((void *)0) || appAckOut == ((void *)0)", return 0);
  PRESPsReaderQueue *me = queue->readerQueue;
  if (me->_virtualWriterList != nullptr) {
    // Comes before the copy, because it is given the queue's own state and the caller should get
    // that state as it stands afterwards.
    PRESReaderQueueVirtualWriterList_setWaitingForAppAckConf(me->_virtualWriterList, &queue->acknowledgementState);
  }
  *appAckOut = queue->acknowledgementState;
  return 1;
}

// The pointer leads into the queue's record, so it is valid only until returnRemoteWriterQueue
// gives the record back; a caller that needs the GUID longer has to copy it.
const MIGRtpsGuid *PRESPsReaderQueueRemoteWriterQueue_getWriterGuid(PRESPsReaderQueueRemoteWriterQueue *queue) {
  return queue != nullptr ? &queue->writerGuid : nullptr;
}
