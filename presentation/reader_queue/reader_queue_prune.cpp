// The unkeyed reader queue's deadline and exclusive ownership: one owner for the queue's single
// instance, the strongest active writer (the lowest GUID among equals), passed on when the owner
// misses the deadline.
#include "presentation/reader_queue/reader_queue_prune.h"

#include <climits>
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/pres_log.h"
#include "presentation/reader/group_sample_list.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_filters.h"
#include "presentation/reader_queue/reader_queue_read.h"
#include "rtps/guid.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int32_t EXCLUSIVE_OWNERSHIP = 1;

bool isZeroGuid(const MIGRtpsGuid &g) { return MIGRtpsGuid_compare(&g, &GUID_UNKNOWN) == 0; }

// INT_MIN lies below or level with every strength, so after this reset any writer can pass the
// ownership rule: a higher strength wins outright, and a writer at INT_MIN itself passes through
// the zero-GUID test.
void clearOwner(PRESPsReaderQueue *me) {
  std::memset(&me->_ownerGuid, 0, sizeof me->_ownerGuid);
  std::memset(&me->_ownerVirtualGuid, 0, sizeof me->_ownerVirtualGuid);
  me->_ownerStrength = INT_MIN;
}

// The ownership rule against the owner record: higher strength wins, then no owner, then the
// lower GUID word by word (the owner itself passes).
bool passesOwnershipRule(const PRESPsReaderQueue *me, const PRESPsReaderQueueRemoteWriterQueue *w) {
  // Strength alone decides whenever it differs; GUIDs matter only on a tie. Against an owner of
  // strength 5, a writer of 7 passes and one of 3 fails whatever their GUIDs.
  if (w->ownershipStrength != me->_ownerStrength) return w->ownershipStrength > me->_ownerStrength;
  if (isZeroGuid(me->_ownerGuid)) return true;
  return MIGRtpsGuid_compare(&w->writerGuid, &me->_ownerGuid) <= 0;
}

}  // namespace

int PRESPsReaderQueue_shouldBeOwner(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue) {
  const char *const METHOD = "PRESPsReaderQueue_shouldBeOwner";
  PRES_precondition(SUB, METHOD, me == nullptr || remoteWriterQueue == nullptr,
                    "me == ((void *)0) || remoteWriterQueue == ((void *)0)", return 0);
  return passesOwnershipRule(me, remoteWriterQueue) ? 1 : 0;
}

// A single pass elects the owner: each writer that passes is written into the owner record at
// once, so the next is measured against the best so far. With strengths 3, 7, 5 the record goes 3,
// then 7, and 5 fails. If no writer is eligible, the record stays cleared.
void PRESPsReaderQueue_recalculateOwnership(PRESPsReaderQueue *me, int excludeOwner) {
  const char *const METHOD = "PRESPsReaderQueue_recalculateOwnership";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return);
  MIGRtpsGuid excluded{};
  // Only the value 1 excludes the owner; with no owner recorded there is nobody to exclude, and
  // the election is an ordinary one.
  const bool exclude = excludeOwner == 1 && !isZeroGuid(me->_ownerGuid);
  // The owner's GUID must be copied before clearOwner wipes it, or the loop could not recognise
  // the writer to leave out.
  if (exclude) excluded = me->_ownerGuid;
  clearOwner(me);
  for (PRESPsReaderQueueRemoteWriterQueue *w = me->_remoteWriterQueueChainFirst; w != nullptr; w = w->next) {
    if (exclude && MIGRtpsGuid_compare(&w->writerGuid, &excluded) == 0) {
      // The mark outlasts this call: later elections skip the writer too, even without
      // excludeOwner, for as long as deadlineMissed stays set.
      w->deadlineMissed = 1;
      continue;
    }
    if (!w->isActive || w->deadlineMissed || !passesOwnershipRule(me, w)) continue;
    me->_ownerGuid = w->writerGuid;
    me->_ownerVirtualGuid = w->virtualGuid;
    me->_ownerStrength = w->ownershipStrength;
  }
}

// Returns 1 when the period has run out since _lastSampleTime, and always gives the time of the
// next deadline through nextDeadline once the preconditions hold. An infinite period yields an
// infinite deadline and no miss.
int PRESPsReaderQueue_checkDeadline(PRESPsReaderQueue *me, QEXNtpTime *nextDeadline, const QEXNtpTime *now) {
  const char *const METHOD = "PRESPsReaderQueue_checkDeadline";
  PRES_precondition(SUB, METHOD, me == nullptr || nextDeadline == nullptr || now == nullptr,
                    "me == ((void *)0) || nextDeadline == ((void *)0) || now == ((void *)0)", return 0);
  const QEXNtpTime &period = me->_property.deadlineQos.period;
  if (pres_collator::isInfinite(period)) {
    *nextDeadline = pres_collator::kInfinite;
    return 0;
  }
  *nextDeadline = pres_collator::addTime(me->_lastSampleTime, period);
  // A deadline exactly equal to now counts as missed.
  if (!me->_isEnabled || pres_collator::compareTime(*nextDeadline, *now) > 0) return 0;
  // The new period starts at now, not at the deadline that passed, so a late check reports one
  // miss rather than several. With last sample 10, period 2 and now 15, it returns 1 and the next
  // deadline is 17.
  me->_lastSampleTime = *now;
  *nextDeadline = pres_collator::addTime(*now, period);
  if (me->_property.ownershipQos.kind == EXCLUSIVE_OWNERSHIP) PRESPsReaderQueue_recalculateOwnership(me, 1);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Removal of visible samples and entries
// ---------------------------------------------------------------------------------------------
namespace {

using pres_collator::addTime;
using pres_collator::compareTime;
using pres_collator::isInfinite;

constexpr uint32_t QSUB = PRESLog_SUBMODULE_READER_QUEUE;
constexpr int32_t READ_STATE = 1;
constexpr int32_t NOT_READ_STATE = 2;
// These kinds choose how pruneAndUpdate re-times entries and the pseudo-sample; any other value
// leaves their times as they are.
constexpr int32_t UPDATE_LIFESPAN = 0;
constexpr int32_t UPDATE_ALIVE = 1;
constexpr int32_t UPDATE_NO_WRITERS = 4;

using Entry = PRESPsReaderQueueEntry;
using Sample = PRESPsReaderQueueSample;

int32_t visibleCountOf(const Entry *entry) { return entry->sampleList._size; }

Sample *firstSampleOf(const Entry *entry) {
  // The cast from list node to sample relies on the node sitting at the very start of the sample;
  // the loops that follow node.next rely on it too.
  return reinterpret_cast<Sample *>(REDAInlineList_getFirst(&entry->sampleList));
}

PRESPsReaderQueueGroupSampleList *groupListOf(PRESPsReaderQueue *me) {
  return me->_virtualWriterList != nullptr ? &me->_virtualWriterList->groupSampleList : nullptr;
}

// Lowers the filter counts of a sample in the given state for each filter it passes.
void countOutOfFilters(PRESPsReaderQueue *me, uint32_t passedMask, int32_t sampleState,
                       uint32_t *queryConditionState) {
  if (me->_queryConditionFilterInfo == nullptr) return;
  // Each round handles the lowest set bit and then clears it, and the loop ends at zero, for which
  // __builtin_ctz is undefined. A passed mask of 1101 with a filter mask of 0101 visits filters 0
  // and 2.
  for (uint32_t mask = passedMask & me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
    PRESPsReaderQueue_countSampleInQueryFilter(me, __builtin_ctz(mask), sampleState, 0, queryConditionState);
  }
}

// An entry's writer is the one named by four words (null: every writer).
bool writerMatches(const Entry *entry, const uint32_t *guid) {
  if (guid == nullptr) return true;
  const MIGRtpsGuid &g = entry->remoteWriterGuid;
  return g.prefix.hostId == guid[0] && g.prefix.appId == guid[1] && g.prefix.instanceId == guid[2] &&
         g.objectId == guid[3];
}

// The earlier of two times; the second when they are equal.
QEXNtpTime earlierOf(const QEXNtpTime &a, const QEXNtpTime &b) { return compareTime(a, b) < 0 ? a : b; }

// Re-times an entry by the update table; the sums never wrap (a sum past the largest finite time
// is infinite).
void retime(PRESPsReaderQueue *me, Entry *entry, int32_t kind, const QEXNtpTime *duration) {
  switch (kind) {
    case UPDATE_LIFESPAN:
      if (duration == nullptr) return;
      // The new lifespan is stored as well as applied, because the other two kinds recompute the
      // expiration from it.
      entry->lifespan = *duration;
      entry->expirationTime = addTime(entry->commitTime, entry->lifespan);
      return;
    case UPDATE_ALIVE:
      // Recomputing from commit time and lifespan undoes any earlier shortening by
      // UPDATE_NO_WRITERS.
      entry->expirationTime = addTime(entry->commitTime, entry->lifespan);
      return;
    case UPDATE_NO_WRITERS:
      if (duration == nullptr || me->_instanceState != PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE) return;
      // The delay can only bring the expiration forward from commit time plus lifespan. Commit
      // 100, lifespan 60, not alive since 110 and a delay of 20 give the earlier of 160 and 130,
      // so 130.
      entry->expirationTime =
          earlierOf(addTime(entry->commitTime, entry->lifespan), addTime(me->_notAliveTime, *duration));
      return;
    default:
      return;
  }
}

// Visible samples are examined once a writer has a finite lifespan or an autopurge delay is
// finite (the setters turn _checkExpiration on), or when the caller forces the walk.
bool examinesVisibleSamples(const PRESPsReaderQueue *me, int force) { return force || me->_checkExpiration; }

}  // namespace

void PRESPsReaderQueue_unlinkPolledEntry(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry) {
  // This test makes a second call harmless: the polled sample count is lowered only once for an
  // entry.
  if (!entry->inPolledList) return;
  // The cursor has to move while polledNext still belongs to the linked entry; it becomes null
  // when the entry was the last.
  if (me->_firstUnreadEntry == entry) me->_firstUnreadEntry = entry->polledNext;
  pres_collator::chainUnlink<Entry, &Entry::polledNext, &Entry::polledPrevious>(entry, &me->_polledEntryFirst,
                                                                                &me->_polledEntryLast);
  entry->inPolledList = 0;
  PRESPsReaderQueueGroupSampleList *group = groupListOf(me);
  if (group != nullptr && entry->groupSample.groupNode.inlineList == &group->sampleList) {
    PRESPsReaderQueueGroupSampleList_removeSample(group, &entry->groupSample);
  }
  entry->removed = 1;
  me->_polledSampleCount -= visibleCountOf(entry);
}

void PRESPsReaderQueue_removeSampleFromFilterCounts(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample,
                                                    uint32_t *queryConditionState) {
  countOutOfFilters(me, sample->queryPassedMask, sample->sampleState, queryConditionState);
  if (sample->filterMembership._size > 0) PRESPsReaderQueue_removeSampleFromQueryConditionFilters(me, sample);
}

int PRESPsReaderQueue_withdrawVisibleSample(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                            PRESPsReaderQueueSample *sample, int countPolled,
                                            uint32_t *queryConditionState) {
  // An entry counts as read while it has a read sample and as unread while it has an unread one,
  // so it can be in both totals. Withdrawing one sample lowers a total only when it was the
  // entry's last in that state.
  sample->taken = 1;
  if (countPolled) --me->_polledSampleCount;
  if (me->_indexCount > 0) PRESPsReaderQueue_removeSampleFromIndexManager(me, sample);
  if (sample->node.inlineList == &entry->sampleList) {
    REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
    --entry->sampleCount;
  }
  // The unread test needs the sample already off the list. With 3 visible and 2 read, withdrawing
  // the unread one leaves 2 visible and 2 read, so the entry stops counting as unread.
  if (sample->sampleState == READ_STATE) {
    if (entry->readCount > 0 && --entry->readCount == 0 && me->_readEntryCount > 0) --me->_readEntryCount;
  } else if (entry->readCount == visibleCountOf(entry) && me->_unreadEntryCount > 0) {
    --me->_unreadEntryCount;
  }
  PRESPsReaderQueue_removeSampleFromFilterCounts(me, sample, queryConditionState);
  // A lent sample stays in _sampleCount and is not returned here, since its borrower still holds
  // it.
  if (sample->loanCount != 0) return 0;
  PRESPsReaderQueue_returnQueueSample(me, entry, sample);
  --me->_sampleCount;
  return 1;
}

void PRESPsReaderQueue_giveBackUnlinkedEntry(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                             uint32_t *queryConditionState) {
  if (me->_indexCount > 0) PRESPsReaderQueue_removeEntryFromIndexManager(me, entry);
  // The count is that of the samples still listed. Zero means that earlier withdrawals have
  // already settled the read and unread totals, so these are left alone.
  const int32_t count = visibleCountOf(entry);
  me->_sampleCount -= count;
  if (count > 0) {
    // Both totals can drop for one entry: with 3 visible samples and 1 read, it leaves the unread
    // and the read total alike.
    if (entry->readCount < count && me->_unreadEntryCount > 0) --me->_unreadEntryCount;
    if (entry->readCount > 0 && me->_readEntryCount > 0) --me->_readEntryCount;
  }
  for (Sample *s = firstSampleOf(entry); s != nullptr; s = reinterpret_cast<Sample *>(s->node.next)) {
    // The filters must be settled sample by sample before the entry is returned, as its list may
    // not be walked afterwards.
    PRESPsReaderQueue_removeSampleFromFilterCounts(me, s, queryConditionState);
  }
  PRESPsReaderQueue_returnQueueEntry(me, entry);
}

int32_t PRESPsReaderQueue_removePolledEntry(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                            uint32_t *queryConditionState) {
  PRESPsReaderQueue_unlinkPolledEntry(me, entry);
  if (entry->loanCount == 0) {
    // The count is taken first because the entry must not be read once it has been given back.
    const int32_t count = visibleCountOf(entry);
    PRESPsReaderQueue_giveBackUnlinkedEntry(me, entry, queryConditionState);
    return count;
  }
  int32_t removed = 0;
  for (Sample *s = firstSampleOf(entry); s != nullptr;) {
    // The successor is saved first, since the withdrawal unlinks the sample and may return it.
    Sample *next = reinterpret_cast<Sample *>(s->node.next);
    // countPolled is 0 because unlinkPolledEntry has already subtracted all the entry's visible
    // samples. Samples on loan add nothing to the result: 3 visible with 1 lent gives 2.
    removed += PRESPsReaderQueue_withdrawVisibleSample(me, entry, s, 0, queryConditionState);
    s = next;
  }
  return removed;
}

void PRESPsReaderQueue_withdrawPseudoSample(PRESPsReaderQueue *me, uint32_t *queryConditionState) {
  if (!me->_pseudoSamplePresent) return;
  me->_pseudoSamplePresent = 0;
  PRESPsReaderQueueGroupSampleList *group = groupListOf(me);
  if (group != nullptr && me->_pseudoSample.groupNode.inlineList == &group->sampleList) {
    PRESPsReaderQueueGroupSampleList_removeSample(group, &me->_pseudoSample);
  }
  // The pseudo-sample counts as an entry of its own, in the total matching its single state; the
  // sample and polled counts are not touched.
  int32_t &entries = me->_pseudoSampleState == READ_STATE ? me->_readEntryCount : me->_unreadEntryCount;
  if (entries > 0) --entries;
  countOutOfFilters(me, 0xFFFFFFFFu, me->_pseudoSampleState, queryConditionState);
}

// Removes whole entries whose time has come, optionally re-timing the others first, then deals
// with the pseudo-sample. A maxRemovedSamples of 0 means no limit, and then 1 is returned if any
// sample went back.
int PRESPsReaderQueue_pruneAndUpdate(PRESPsReaderQueue *me, const QEXNtpTime *now, int32_t maxRemovedSamples,
                                     int updateExpirations, const uint32_t *guid, int32_t kind,
                                     const QEXNtpTime *duration, int forceWalk, uint32_t *readConditionState,
                                     uint32_t *queryConditionState) {
  const char *const METHOD = "PRESPsReaderQueue_pruneAndUpdate";
  // Re-timing demands an unlimited walk, because stopping at a limit would leave later entries
  // with their old expiration.
  if (me == nullptr || now == nullptr || maxRemovedSamples < 0 ||
      (updateExpirations && (maxRemovedSamples != 0 ||
                             (duration != nullptr && !pres_collator::isWithinMaxDuration(*duration))))) {
    QEXLog_emit(PRESLog_g_module, QSUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
    return 0;
  }
  int32_t removed = 0;
  if (examinesVisibleSamples(me, forceWalk)) {
    for (Entry *entry = me->_polledEntryFirst; entry != nullptr;) {
      Entry *next = entry->polledNext;
      bool expired = compareTime(entry->expirationTime, *now) <= 0;
      // An entry already expired under its old time is removed without re-timing, so an update
      // cannot revive it.
      if (!expired && updateExpirations && writerMatches(entry, guid)) {
        retime(me, entry, kind, duration);
        // Re-timing may put the expiration in the past, so it is tested again: commit 100 with a
        // new lifespan of 5 is removed in this same pass when now is 110.
        expired = compareTime(entry->expirationTime, *now) <= 0;
      }
      if (expired) removed += PRESPsReaderQueue_removePolledEntry(me, entry, queryConditionState);
      // The limit is tested between entries and can be overshot: with a limit of 2, an entry of 3
      // unlent samples goes whole and 3 are counted.
      if (maxRemovedSamples != 0 && removed >= maxRemovedSamples) break;
      entry = next;
    }
  }
  if (me->_pseudoSamplePresent) {
    // This part runs even when the walk is skipped, and ignores guid and the removal limit. A
    // purge time equal to now already withdraws the pseudo-sample.
    if (compareTime(*now, me->_pseudoSamplePurgeTime) < 0) {
      if (updateExpirations && kind == UPDATE_ALIVE) {
        me->_pseudoSamplePurgeTime = pres_collator::kInfinite;
      } else if (updateExpirations && kind == UPDATE_NO_WRITERS && duration != nullptr &&
                 me->_instanceState == PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE) {
        // The delay runs from now here, whereas entries measure it from _notAliveTime.
        me->_pseudoSamplePurgeTime = addTime(*now, *duration);
      }
    } else {
      PRESPsReaderQueue_withdrawPseudoSample(me, queryConditionState);
    }
  }
  // The state is read last so that it reflects all the removals above.
  if (readConditionState != nullptr) *readConditionState = PRESPsReaderQueue_getReadConditionState(me);
  return removed > 0 && removed >= maxRemovedSamples ? 1 : 0;
}
