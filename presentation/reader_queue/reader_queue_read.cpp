// Read and take of the unkeyed reader queue: the walks in commit, unread, group, query-condition
// and index order over the single instance, the loans of samples and sample information with
// their ranks, the instance-state pseudo-sample, and the end of a loan (finish).
#include "presentation/reader_queue/reader_queue_read.h"

#include <cstddef>
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/pres_log.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/sample_info.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_filters.h"
#include "presentation/reader_queue/reader_queue_prune.h"
#include "presentation/reader_queue/reader_queue_virtual.h"

namespace {

using pres_collator::compareTime;
using pres_collator::isInfinite;

using Queue = PRESPsReaderQueue;
using Entry = PRESPsReaderQueueEntry;
using Sample = PRESPsReaderQueueSample;
using FilterNode = PRESPsReaderQueueSampleFilterMemberNode;

// The submodule constant goes into each logging macro below and into the shared PRESStore helpers,
// so that messages from this code carry the reader queue's submodule.
constexpr uint32_t SUB = PRESLog_SUBMODULE_READER_QUEUE;
constexpr const char *kReadOrTake = "PRESPsReaderQueue_readOrTake";
// Filters are kept as bits of a uint32_t mask, so an index must stay below 32: a shift of 1u by 32
// or more is undefined in C++. filterUsable and the removal helpers test against this bound before
// they shift or index.
constexpr int FILTER_MAX = 32;
// Stands in the pseudo-sample's information wherever a publication number would go, since no real
// publication lies behind it.
constexpr REDASequenceNumber UNKNOWN_SN = {-1, 0xFFFFFFFFu};

// ACTION is a statement such as return 0 or (void)0, which is why it is handed on without the
// parentheses that the other arguments get.
#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) PRES_precondition(SUB, (METHOD), (COND), (TEXT), ACTION)
#define PRES_QUEUE_ERROR(METHOD, ...) PRES_logError(SUB, (METHOD), __VA_ARGS__)
#define PRES_QUEUE_WARNING(METHOD, ...) PRES_logWarning(SUB, (METHOD), __VA_ARGS__)

// The cast from list node to sample gives the right address only while the node is the sample's
// first member. The same holds for nextSampleOf and for the filter nodes further down; moving that
// member would break the walks without a compile error.
Sample *firstSampleOf(const Entry *entry) {
  return reinterpret_cast<Sample *>(REDAInlineList_getFirst(&entry->sampleList));
}
Sample *nextSampleOf(const Sample *sample) { return reinterpret_cast<Sample *>(sample->node.next); }
// Counts the samples still linked to the entry. A take unlinks its sample while the loan goes on,
// so taken samples are not part of this number, and readCount is compared with it to tell whether
// an entry is fully read.
int32_t visibleCountOf(const Entry *entry) { return entry->sampleList._size; }

// Steps back from the group node embedded in an entry to the entry itself. Null needs its own
// test, because the subtraction would otherwise turn the end of the list into a non-null address.
Entry *entryOfGroupSample(PRESPsReaderQueueGroupSample *sample) {
  return sample == nullptr ? nullptr
                           : reinterpret_cast<Entry *>(reinterpret_cast<char *>(sample) - offsetof(Entry, groupSample));
}

bool isNilHandle(const PRESTypePluginInstanceHandle *handle) { return pres_collator::handleIsNil(*handle); }

// Called with the queue's view state as it stands during the walk. readOrTake changes that state
// after the walk, so the samples gathered by one call are described with the state from before the
// call.
void fillInfo(Queue *me, PRESSampleInfo *info, const Sample *sample, const Entry *entry) {
  PRESStore_fillSampleInfo(me, info, sample, entry, me->_viewState, me->_instanceState,
                           PRES_CST_READER_COLLATOR_NIL_HANDLE, entry->hasRemoteWriterGuids != 0, true,
                           sample->virtualSn);
}

// The walk's state for one call.
struct Walk {
  Queue *me = nullptr;
  int32_t sMask = 0;
  int take = 0;
  // An end position in the arrays, not a number of samples to add: n starts at the caller's
  // *dataCount, and the walks go on while n is below limit.
  int32_t limit = 0;
  // The next free slot in both data and info; the two arrays are filled in step, so one index
  // serves both.
  int32_t n = 0;
  void **data = nullptr;
  void **info = nullptr;
  bool lendingStopped = false;  // the info pool ran out: what was gathered is lent
  bool failed = false;          // a read number could not be recorded, or a sample had no entry
  bool inconsistent = false;
  bool clockRead = false;
  QEXNtpTime now{};
  int32_t *failReason = nullptr;
  // Word 0 has one bit per filter whose state moved during the call. reportChanges uses that word
  // alone and asks for the final state words at the end, so several moves of one filter cost one
  // report.
  uint32_t changes[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
  // Null unless the worker has a group access open and its iterator stands on an entry of this
  // queue; a non-null value makes visitSample ask groupStep before it lends.
  PRESPsReaderQueueGroupSampleIterator *group = nullptr;
  // Set when the iterator runs out, or when passing over a node brings it to another queue. Both
  // kinds of walk test it and stop.
  bool groupEnded = false;
  void **indexSamples = nullptr;  // the index's array, its later slots cleared as their entries go
  int32_t indexCount = 0;
};

// An entry whose expiration equals the current time already counts as expired. With an expiration
// of 10 s, a clock at 10 s gives a comparison of 0 and the entry is not lent.
bool entryExpired(Walk &w, const Entry *entry) {
  if (isInfinite(entry->expirationTime)) return false;
  // The clock is read on the first entry with a finite lifespan and then kept, so the entries of
  // one walk are judged against the same instant, and a walk over infinite lifespans does without
  // the clock.
  if (!w.clockRead) {
    w.me->_clock->getTime(w.me->_clock, &w.now);
    w.clockRead = true;
  }
  return compareTime(entry->expirationTime, w.now) <= 0;
}

// The group-order test of a candidate sample against the iterator's node: Skip leaves it for a
// later round, Take lends it, Stop ends the whole read.
enum class GroupStep { Skip, Take, Stop };
// Merges this queue's entries with the subscriber's list by reception number. With the iterator at
// 7, an entry numbered 5 is skipped and the iterator stays; entry 7 is taken and the iterator
// moves on; entry 9 makes the iterator step past 7 and compare again. If that step reaches a node
// of another queue or the end of the list, the read stops, as this queue's turn is over.
GroupStep groupStep(Walk &w, const Entry *entry) {
  for (;;) {
    Entry *current = entryOfGroupSample(w.group->current);
    if (current == nullptr) {
      w.groupEnded = true;
      return GroupStep::Stop;
    }
    const int c = REDASequenceNumber_compare(entry->receptionSn, current->receptionSn);
    if (c < 0) return GroupStep::Skip;
    // The iterator moves both on a match and when the entry is already past the node. On a match
    // it may now stand on another queue's node, which is not tested here; entryWalk does that once
    // the entry is settled.
    w.group->current = reinterpret_cast<PRESPsReaderQueueGroupSample *>(w.group->current->groupNode.next);
    if (c == 0) return GroupStep::Take;
    Entry *after = entryOfGroupSample(w.group->current);
    if (after == nullptr || after->queue != w.me) {
      w.groupEnded = true;
      return GroupStep::Stop;
    }
  }
}

// Lends one sample of a live entry. False when the walk must end after it.
bool visitSample(Walk &w, Entry *entry, Sample *sample) {
  Queue *me = w.me;
  // Returning true without lending means that the walk goes on: a sample that does not qualify
  // says nothing about the ones after it.
  if ((sample->sampleState & w.sMask) == 0 || sample->taken || sample->removed) return true;
  // The group test comes before the info buffer is taken, so neither Skip nor Stop has a buffer to
  // give back.
  if (w.group != nullptr) {
    const GroupStep step = groupStep(w, entry);
    if (step == GroupStep::Skip) return true;
    if (step == GroupStep::Stop) return false;
  }
  // The buffer is obtained before any count or state of the sample and entry changes. When the
  // pool is empty, this sample stays as it was, while the samples gathered earlier remain lent and
  // the caller learns of it through failReason.
  auto *info = static_cast<PRESSampleInfo *>(REDAFastBufferPool_getBuffer(me->_infoPool));
  if (info == nullptr) {
    PRES_QUEUE_WARNING(kReadOrTake, &QEX_LOG_CREATION_FAILURE_s, "info");
    if (w.failReason != nullptr) *w.failReason = PRES_RETCODE_OUT_OF_RESOURCES;
    w.lendingStopped = true;
    return false;
  }
  // The information is filled in while sampleState still has its value from before this call; the
  // switch to read comes near the end. Moving that switch up would show a first-time sample as
  // already read.
  fillInfo(me, info, sample, entry);
  w.data[w.n] = sample->userData;
  w.info[w.n] = info;
  ++w.n;
  // Two counts hold the memory in place: the sample's keeps its own buffer and the entry's keeps
  // the entry. finish lowers both and gives back what has reached zero.
  ++entry->loanCount;
  ++sample->loanCount;
  const bool wasNotRead = sample->sampleState == PRES_NOT_READ_SAMPLE_STATE;
  // Moves the entry between the queue's two counters, which can both include it. In an entry of
  // three unread samples, the first read makes readCount 1 and adds the entry to _readEntryCount;
  // the third makes it 3, equal to the visible count, and removes the entry from
  // _unreadEntryCount. The comparison needs the sample still linked, so a take must unlink it
  // later than this.
  if (wasNotRead) {
    if (entry->readCount++ == 0) ++me->_readEntryCount;
    if (entry->readCount == visibleCountOf(entry) && me->_unreadEntryCount > 0) --me->_unreadEntryCount;
  }
  if (me->_queryConditionFilterInfo != nullptr) {
    // Visits the set bits from the lowest up, since mask &= mask - 1 clears the lowest one: 0b101
    // gives filter 0, then filter 2. Bits of filters no longer in the queue's mask are dropped
    // first.
    for (uint32_t mask = sample->queryPassedMask & me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
      const int i = __builtin_ctz(mask);
      // A read of a new sample moves it from the filter's not-read count to its read count. A take
      // removes it from the count it was in and adds it to neither; a repeated read changes
      // nothing.
      if (wasNotRead) {
        PRESPsReaderQueue_countSampleInQueryFilter(me, i, PRES_NOT_READ_SAMPLE_STATE, 0, w.changes);
        if (!w.take) PRESPsReaderQueue_countSampleInQueryFilter(me, i, PRES_READ_SAMPLE_STATE, 1, w.changes);
      } else if (w.take) {
        PRESPsReaderQueue_countSampleInQueryFilter(me, i, PRES_READ_SAMPLE_STATE, 0, w.changes);
      }
    }
  }
  // A read number that cannot be recorded ends the walk after this sample, which is lent like the
  // others: its loan ends through finish, so that nothing stays counted as lent.
  bool keepGoing = true;
  // The test relies on the order of the acknowledgement kinds: those beyond the automatic one
  // record the read number at this point, whereas finish deals with the automatic and the protocol
  // kinds when the loan ends.
  if (me->_property.reliabilityQos.acknowledgmentKind > PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE &&
      entry->originalVirtualWriter != nullptr &&
      !PRESReaderQueueVirtualWriterList_assertReadSequenceNumber(me->_virtualWriterList, entry->originalVirtualWriter,
                                                                 &sample->virtualSn)) {
    PRES_QUEUE_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "Assert sequence number of read sample");
    w.failed = true;
    keepGoing = false;
  }
  if (w.take) {
    // The sample stays allocated, since it is on loan; the mark tells finish to give it back with
    // the last loan, and keeps other walks from lending it again. _polledSampleCount falls now,
    // but _sampleCount not until finish.
    sample->taken = 1;
    --me->_polledSampleCount;
    if (me->_indexCount > 0) PRESPsReaderQueue_removeSampleFromIndexManager(me, sample);
    // Undoes the increment above for a sample that was new, or the one from an earlier read.
    // Taking the single unread sample of an entry moves readCount from 0 to 1 and back to 0,
    // leaving _readEntryCount as it was and _unreadEntryCount one lower.
    if (entry->readCount > 0 && --entry->readCount == 0 && me->_readEntryCount > 0) --me->_readEntryCount;
    if (sample->filterMembership._size > 0) PRESPsReaderQueue_removeSampleFromQueryConditionFilters(me, sample);
    // Once the sample is unlinked the visible count drops, which is how afterEntry notices that a
    // take has emptied the entry. finish looks at the node's list to see that the unlinking is
    // already done.
    REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
    --entry->sampleCount;
  }
  sample->sampleState = PRES_READ_SAMPLE_STATE;
  if (!w.take && me->_indexCount > 0) PRESPsReaderQueue_updateSampleInIndexManager(me, sample);
  // The entry leaves the group's not-read list at its first lent sample. The membership test
  // covers a node that is already off the list, for example after an earlier read in group order.
  if (w.group != nullptr && me->_virtualWriterList != nullptr &&
      REDAInlineList_isNodeInList(&me->_virtualWriterList->groupSampleList.notReadList,
                                  &entry->groupSample.notReadNode.node)) {
    REDAInlineList_removeNodeEA(&me->_virtualWriterList->groupSampleList.notReadList,
                                &entry->groupSample.notReadNode.node);
  }
  // False ends the walk even though this sample was lent, either because the arrays are full up to
  // the limit or because its read number was not recorded.
  return keepGoing && w.n < w.limit;
}

// Clears the later slots of the index's array that hold samples of an entry about to go back.
void forgetIndexedSamplesOf(Walk &w, const Entry *entry) {
  // Walks over entries and over filter nodes do not set the array, so there is nothing to clear
  // for them.
  if (w.indexSamples == nullptr) return;
  for (int32_t i = 0; i < w.indexCount; ++i) {
    auto *s = static_cast<Sample *>(w.indexSamples[i]);
    if (s != nullptr && s->entry == entry) w.indexSamples[i] = nullptr;
  }
}

// After the visit of an entry: the unread cursor moves past a fully read entry; an expired or
// emptied entry leaves the polled list, and goes back unless a sample of it is on loan.
void afterEntry(Walk &w, Entry *entry, bool expired) {
  Queue *me = w.me;
  // A live entry with samples left stays in the list, and just the cursor may move. It goes one
  // entry forward at a time; if the next one is fully read too, its own visit in the walk moves
  // the cursor again.
  if (!expired && visibleCountOf(entry) > 0) {
    if (me->_firstUnreadEntry == entry && entry->readCount == visibleCountOf(entry)) {
      me->_firstUnreadEntry = entry->polledNext;
    }
    return;
  }
  if (!entry->inPolledList) return;
  // The array is cleared before the entry is removed, because the test reads the entry pointer out
  // of the samples and the removal may give those samples back.
  forgetIndexedSamplesOf(w, entry);
  PRESPsReaderQueue_removePolledEntry(me, entry, w.changes);
}

// The plain walk over entries in polled-list order from start.
void entryWalk(Walk &w, Entry *start) {
  // The conditions are tested between entries, so an entry that was begun is settled by afterEntry
  // before the walk ends.
  for (Entry *entry = start; entry != nullptr && w.n < w.limit && !w.lendingStopped && !w.failed;) {
    // The successor is read before the visit, since afterEntry may give the entry back, and its
    // links with it. For the same reason the inner loop fetches the next sample first: a take
    // unlinks the current one.
    Entry *next = entry->polledNext;
    const bool expired = entryExpired(w, entry);
    if (!expired) {
      for (Sample *s = firstSampleOf(entry); s != nullptr;) {
        Sample *nextSample = nextSampleOf(s);
        // Leaves just the sample loop. afterEntry must still run, or an entry emptied by a take
        // that reached the limit would stay in the polled list.
        if (!visitSample(w, entry, s)) break;
        s = nextSample;
      }
    }
    afterEntry(w, entry, expired);
    if (w.groupEnded) break;
    if (w.group != nullptr) {
      // After a match the iterator has already moved on. If it now stands on another queue's node,
      // or on none, further entries here would break the subscriber's order.
      Entry *current = entryOfGroupSample(w.group->current);
      if (current == nullptr || current->queue != w.me) break;
    }
    entry = next;
  }
}

// A walk driven by a filter's member nodes or by the index's array: the samples of one entry are
// visited while they come, then the entry is settled.
struct NodeSource {
  FilterNode *node = nullptr;
  PRESReaderQueueIndexedSampleIterator iterator{};
  // Chooses which half of the struct is in use: the iterator and indexed when true, node when
  // false.
  bool index = false;
  // The sample already fetched from the iterator but not yet visited. The source therefore runs
  // one step ahead, and its creator has to fetch the first sample before nodeWalk starts.
  Sample *indexed = nullptr;

  // In filter form a null result can also mean a member node without a sample, so the end of the
  // walk has to be asked of atEnd, not read from this pointer.
  Sample *current() const { return index ? indexed : (node != nullptr ? node->sample : nullptr); }
  bool atEnd() const { return index ? indexed == nullptr : node == nullptr; }
  void next() {
    if (index) {
      // A null from the iterator can be a slot cleared by forgetIndexedSamplesOf and not the end.
      // With slots A, null, B the loop passes the null after A and stops on B; it gives up when
      // position reaches numSamples.
      do {
        indexed = static_cast<Sample *>(PRESReaderQueueIndexedSampleIterator_next(&iterator));
      } while (indexed == nullptr && iterator.position < iterator.numSamples);
    } else {
      node = reinterpret_cast<FilterNode *>(node->node.next);
    }
  }
};

void nodeWalk(Walk &w, NodeSource &src) {
  while (!src.atEnd() && w.n < w.limit && !w.lendingStopped && !w.failed && !w.groupEnded) {
    Sample *first = src.current();
    // A member node without a sample has no entry to settle, so it is logged and passed over, and
    // the walk goes on with the next node.
    if (first == nullptr) {
      PRES_QUEUE_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "filterNode has NULL sample");
      src.next();
      continue;
    }
    Entry *entry = first->entry;
    if (entry == nullptr) {
      PRES_QUEUE_PRECONDITION(kReadOrTake, true, "sample->entry == ((void *)0)", (void)0);
      w.failed = true;
      break;
    }
    const bool expired = entryExpired(w, entry);
    // When lending stops, because the entry has expired or visitSample said so, the inner loop
    // still runs through the neighbouring nodes of the same entry. The source must stand beyond
    // them before afterEntry, which may give back the very samples and nodes it would otherwise
    // point to.
    bool lending = !expired;
    while (!src.atEnd()) {
      Sample *s = src.current();
      if (s != nullptr && s->entry != entry) break;
      src.next();  // before the visit: a take gives the sample's member node back
      if (s == nullptr || !lending) continue;
      if (!visitSample(w, entry, s)) lending = false;
    }
    afterEntry(w, entry, expired);
  }
}

// The instance-state pseudo-sample, lent after the real samples.
bool lendPseudoSample(Walk &w) {
  Queue *me = w.me;
  // The caller has already checked that there is room below the limit and that the pseudo-sample's
  // state passes the mask; neither is tested again here.
  auto *info = static_cast<PRESSampleInfo *>(REDAFastBufferPool_getBuffer(me->_infoPool));
  if (info == nullptr) {
    PRES_QUEUE_WARNING(kReadOrTake, &QEX_LOG_CREATION_FAILURE_s, "info");
    if (w.failReason != nullptr) *w.failReason = PRES_RETCODE_OUT_OF_RESOURCES;
    return false;
  }
  // The data slot needs some object to point to even though it has no valid content. Without one
  // nothing can be lent, and the info buffer taken just above has to go back to its pool.
  if (me->_deserializationSample == nullptr) {
    PRES_QUEUE_ERROR(kReadOrTake, &QEX_LOG_GET_FAILURE_s, "shared instance");
    if (w.failReason != nullptr) *w.failReason = PRES_RETCODE_OUT_OF_RESOURCES;
    REDAFastBufferPool_returnBuffer(me->_infoPool, info);
    return false;
  }
  // Clears the members that lie before extension and leaves extension and what follows it alone.
  // Guids that are not set below thus read as zero.
  std::memset(static_cast<void *>(info), 0, offsetof(PRESSampleInfo, extension));
  info->sample_state = me->_pseudoSampleState;
  info->view_state = me->_viewState;
  info->instance_state = me->_instanceState;
  // Tells the application to look at the states alone: the data pointer stored below is the
  // queue's shared sample and carries no received value.
  info->valid_data = 0;
  info->source_timestamp = PRES_DDS_TIME_INVALID;
  info->instance_handle = PRES_CST_READER_COLLATOR_NIL_HANDLE;
  info->publication_sequence_number = UNKNOWN_SN;
  info->publication_virtual_sequence_number = UNKNOWN_SN;
  info->original_publication_virtual_sequence_number = UNKNOWN_SN;
  info->related_original_publication_virtual_sequence_number = UNKNOWN_SN;
  // Of the sequence numbers, this one is real: the pseudo-sample has a place in reception order,
  // and its reception time is the moment kept in _notAliveTime.
  info->reception_sequence_number = me->_pseudoSampleReceptionSn;
  PRESDdsTime_fromNtpTime(&info->reception_timestamp, &me->_notAliveTime);
  if (me->_pseudoSampleHasWriterGuid) {
    PRESStore_writerHandle(&info->publication_handle, me->_pseudoSampleWriterGuid);
    PRESOctetGuid_fromRtpsGuid(&info->publication_virtual_guid, &me->_pseudoSampleWriterVirtualGuid);
    PRESOctetGuid_fromRtpsGuid(&info->original_publication_virtual_guid, &me->_pseudoSampleWriterVirtualGuid);
    PRESOctetGuid_fromRtpsGuid(&info->related_original_publication_virtual_guid, &me->_pseudoSampleWriterVirtualGuid);
  } else {
    info->publication_handle = PRES_CST_READER_COLLATOR_NIL_HANDLE;
  }
  // These equal the queue's own counts, so the absolute generation rank worked out later is 0.
  // Returning the pseudo-sample therefore also moves the view state to NOT_NEW.
  info->disposed_generation_count = me->_disposedGenerationCount;
  info->no_writers_generation_count = me->_noWritersGenerationCount;
  PRESSampleHash_initialize(&info->sample_hash);
  PRESSampleHash_setInvalid(&info->sample_hash);
  info->topic_query_guid = me->_property.topicQueryGuid;
  // With a null sample, finish gives back the info buffer but touches no sample or entry counts.
  // The owner is needed all the same, because finish passes over information that does not name
  // its queue.
  info->sample = nullptr;
  info->owner = me;
  w.data[w.n] = me->_deserializationSample;
  w.info[w.n] = info;
  ++w.n;
  PRESPsReaderQueueGroupSampleList *group =
      me->_virtualWriterList != nullptr ? &me->_virtualWriterList->groupSampleList : nullptr;
  // The withdrawal comes after the information is complete, since the writer guid, states and
  // counts above are read from the queue.
  if (w.take) {
    PRESPsReaderQueue_withdrawPseudoSample(me, w.changes);
    me->_pseudoSampleHasWriterGuid = 0;
  } else if (me->_pseudoSampleState == PRES_NOT_READ_SAMPLE_STATE) {
    // The group sample list sees the state through the pseudo-sample's sample part.
    me->_pseudoSampleState = PRES_READ_SAMPLE_STATE;
    me->_pseudoSampleSampleState = PRES_READ_SAMPLE_STATE;
    if (w.group != nullptr && group != nullptr &&
        REDAInlineList_isNodeInList(&group->notReadList, &me->_pseudoSample.notReadNode.node)) {
      REDAInlineList_removeNodeEA(&group->notReadList, &me->_pseudoSample.notReadNode.node);
    }
    // The pseudo-sample is counted like an entry of its own, so its first read moves one from the
    // unread to the read entries.
    if (me->_unreadEntryCount > 0) --me->_unreadEntryCount;
    ++me->_readEntryCount;
    if (me->_queryConditionFilterInfo != nullptr) {
      // The whole filter mask is used, as the pseudo-sample has no data to evaluate and no
      // queryPassedMask: it counts in each active filter.
      for (uint32_t mask = me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
        const int i = __builtin_ctz(mask);
        PRESPsReaderQueue_countSampleInQueryFilter(me, i, PRES_NOT_READ_SAMPLE_STATE, 0, w.changes);
        PRESPsReaderQueue_countSampleInQueryFilter(me, i, PRES_READ_SAMPLE_STATE, 1, w.changes);
      }
    }
  }
  return true;
}

// The changes of one call merged into the caller's record with their final state words.
void reportChanges(Queue *me, const uint32_t *changes, uint32_t *queryConditionState) {
  if (queryConditionState == nullptr || me->_queryConditionFilterInfo == nullptr) return;
  for (uint32_t mask = changes[0] & me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
    const int i = __builtin_ctz(mask);
    // Bits are added to the caller's word, so changes recorded there earlier survive. A change in
    // filter 3 sets bit 3 of word 0 and writes the filter's state to word 4.
    queryConditionState[0] |= 1u << i;
    queryConditionState[1 + i] = PRESPsReaderQueue_queryFilterStateWord(me, i);
  }
}

void **takeArray(Queue *me, const char *what) {
  auto *array = static_cast<void **>(REDAFastBufferPool_getBuffer(me->_ptrArrayPool));
  if (array == nullptr) PRES_QUEUE_WARNING(kReadOrTake, &QEX_LOG_CREATION_FAILURE_s, what);
  return array;
}

// The order of the tests matters: the range checks protect the shift, and the null check covers
// callers that go on to index _queryConditionFilterInfo with q.
bool filterUsable(const Queue *me, int32_t q) {
  return q >= 0 && q < FILTER_MAX && q < me->_property.maxQueryConditionFilters &&
         me->_queryConditionFilterInfo != nullptr && (me->_queryConditionFilterMask & (1u << q)) != 0;
}

}  // namespace

// Common core of the read and take forms. It rules out calls that cannot match, borrows arrays the
// caller left null, picks one walk (filter, index, group or plain), adds the pseudo-sample if
// there is room, and then works out ranks and states. New samples go behind those already counted
// in *dataCount. A result of 1 covers an empty read too; 0 is a failure with nothing lent.
int PRESPsReaderQueue_readOrTake(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount,
                                 void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                 const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask,
                                 int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                                 PRESPsIndexCondition *indexCondition, uint32_t *readConditionState,
                                 uint32_t *queryConditionState, int take, REDAWorker *worker) {
  PRES_QUEUE_PRECONDITION(kReadOrTake,
                          me == nullptr || dataArray == nullptr || dataCount == nullptr || infoArray == nullptr ||
                              infoCount == nullptr,
                          "me == ((void *)0) || dataArray == ((void *)0) || dataCount == ((void *)0) || infoArray == "
                          "((void *)0) || infoCount == ((void *)0)",
                          return 0);
  if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
  // Kept so that an early exit can put the caller's counts back to what they were on entry.
  const int32_t start = *dataCount;
  const int32_t q = queryConditionIndex;
  bool lentData = false, lentInfo = false;
  void **indexArray = nullptr;
  // Returns just what this call borrowed. Arrays that came in from the caller may hold samples of
  // earlier calls and stay as they are.
  auto giveBackArrays = [&]() {
    if (lentData) {
      REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, *dataArray);
      *dataArray = nullptr;
    }
    if (lentInfo) {
      REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, *infoArray);
      *infoArray = nullptr;
    }
    if (indexArray != nullptr) REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, indexArray);
    indexArray = nullptr;
  };
  // Common early exit, for empty results (1) and failures (0) alike. The read condition state is
  // reported here as well, because the caller may rely on it whatever was found.
  auto nothing = [&](int result) {
    *dataCount = start;
    *infoCount = start;
    giveBackArrays();
    if (readConditionState != nullptr) *readConditionState = PRESPsReaderQueue_getReadConditionState(me);
    return result;
  };
  const int32_t pseudo = me->_pseudoSamplePresent ? 1 : 0;
  // View and instance state belong to the single instance, so a mask that misses them rules out
  // the whole queue without a walk. The same goes for a handle that is not nil, as an unkeyed
  // queue has no such instance. An empty filter ends the call just when there is no pseudo-sample,
  // which could still qualify.
  if (maxSamples == 0 || (handle != nullptr && !isNilHandle(handle)) || (viewStateMask & me->_viewState) == 0 ||
      (instanceStateMask & me->_instanceState) == 0 ||
      (q >= 0 && (!filterUsable(me, q) || me->_queryConditionFilterInfo[q].memberList._size == 0) && pseudo == 0) ||
      me->_polledSampleCount + pseudo == 0) {
    return nothing(1);
  }
  int32_t maximum = maxSamples;
  // A maxSamples of -1 asks for as many as the configured maximum per read; larger requests are
  // cut to that maximum.
  if (maximum == -1 || maximum > me->_property.maxSamplesPerRead) maximum = me->_property.maxSamplesPerRead;
  // The sum is formed in 64 bits so that adding the counts cannot overflow. With 2 samples already
  // in the arrays, 3 polled and a pseudo-sample, 6 are available; a maximum of 4 then gives a
  // limit of 4, which leaves room for two more.
  const int64_t available = static_cast<int64_t>(start) + me->_polledSampleCount + pseudo;
  const int32_t limit = static_cast<int32_t>(available < maximum ? available : maximum);
  if (*dataArray == nullptr) {
    if ((*dataArray = takeArray(me, "data array")) == nullptr) return nothing(0);
    lentData = true;
    *dataCount = 0;
  }
  if (*infoArray == nullptr) {
    if ((*infoArray = takeArray(me, "info array")) == nullptr) return nothing(0);
    lentInfo = true;
    *infoCount = 0;
  }
  // The index fills an array of its own, separate from the one lent to the caller; it goes back to
  // the pool before the call returns.
  if (indexCondition != nullptr && (indexArray = takeArray(me, "reader queue sample array")) == nullptr) {
    return nothing(0);
  }
  Walk w;
  w.me = me;
  w.sMask = sampleStateMask;
  w.take = take;
  w.limit = limit;
  w.n = *dataCount;
  w.data = *dataArray;
  w.info = *infoArray;
  w.failReason = failReason;
  const int32_t first = w.n;
  // Group order: the subscriber's iterator of this worker decides which sample comes next.
  Entry *groupStart = nullptr;
  bool groupPseudo = false;
  // Without an iterator factory the subscriber imposes no order and this part is skipped. The
  // iterator belongs to the calling worker, so different workers keep separate positions.
  if (me->_virtualWriterList != nullptr && me->_virtualWriterList->groupSampleList.iteratorFactory != nullptr) {
    auto *iterator = static_cast<PRESPsReaderQueueGroupSampleIterator *>(REDAWorker_assertObject(
        worker, static_cast<REDAObjectPerWorker *>(me->_virtualWriterList->groupSampleList.iteratorFactory)));
    if (iterator == nullptr) {
      PRES_QUEUE_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "!create worker-specific object");
      return nothing(0);
    }
    // An open access is what puts group order in force. The iterator is repositioned with this
    // call's masks before its node is looked at.
    if (iterator->accessCount > 0) {
      PRESPsReaderQueueGroupSampleIterator_reposition(iterator, sampleStateMask, viewStateMask, instanceStateMask);
      PRESPsReaderQueueGroupSample *node = iterator->current;
      // The pseudo-sample's group node is a member of the queue and not of an entry, so it has to
      // be recognised before entryOfGroupSample is applied.
      if (node == &me->_pseudoSample) {
        groupPseudo = true;
      } else {
        Entry *current = entryOfGroupSample(node);
        // Another queue, or none, holds the next sample in order: an empty but successful read,
        // not an error.
        if (current == nullptr || current->queue != me) return nothing(1);
        groupStart = current;
        w.group = iterator;
      }
    }
  }
  if (groupPseudo) {
    // Only the instance-state pseudo-sample is next in group order.
  } else if (q >= 0 && filterUsable(me, q) && me->_queryConditionFilterInfo[q].memberList._size > 0) {
    // The member nodes replace the polled list as the source of samples. Group order still applies
    // if w.group was set, since visitSample checks it for each candidate.
    NodeSource src;
    src.node = reinterpret_cast<FilterNode *>(REDAInlineList_getFirst(&me->_queryConditionFilterInfo[q].memberList));
    if (src.node == nullptr) {
      PRES_QUEUE_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "filter has non-zero size but no samples");
      return nothing(1);
    }
    nodeWalk(w, src);
  } else if (q >= 0) {
    // The filter holds nothing: only the pseudo-sample may qualify.
  } else if (indexCondition != nullptr) {
    int32_t count = 0;
    // The index is asked for no more than the free slots, limit - first, so its matches cannot
    // exceed what the arrays may take.
    PRESReaderQueueIndexManager_getSamplesWithCondition(me->_indexManager, indexArray, &count, limit - first,
                                                        indexCondition);
    if (count > 0) {
      NodeSource src;
      src.index = true;
      PRESReaderQueueIndexedSampleIterator_init(&src.iterator, indexArray, count);
      // The walk must know the array before it starts; otherwise afterEntry would leave pointers
      // to returned samples in the slots still to come.
      w.indexSamples = indexArray;
      w.indexCount = count;
      src.indexed = static_cast<Sample *>(PRESReaderQueueIndexedSampleIterator_next(&src.iterator));
      if (src.indexed == nullptr) {
        PRES_QUEUE_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "index has non-zero size but no samples");
        return nothing(1);
      }
      nodeWalk(w, src);
    }
  } else if (groupStart != nullptr) {
    entryWalk(w, groupStart);
  } else {
    // For a mask of not-read samples alone, the walk starts at the cursor that afterEntry keeps,
    // leaving out the leading entries that were fully read. Any other mask can match those too and
    // starts at the head.
    entryWalk(w, sampleStateMask == PRES_NOT_READ_SAMPLE_STATE ? me->_firstUnreadEntry : me->_polledEntryFirst);
  }
  // In group order the pseudo-sample waits for its own turn. When it is the iterator's next node,
  // w.group was left null and no walk ran, so it passes this test and is lent alone.
  if (w.n < w.limit && !w.lendingStopped && !w.failed && me->_pseudoSamplePresent && (w.group == nullptr) &&
      (me->_pseudoSampleState & sampleStateMask) != 0) {
    lendPseudoSample(w);
  }
  if (w.failed) {
    // What was gathered before the failure stays lent (its loans end through finish); nothing
    // gathered is a failure.
    if (w.n == first) {
      // Expired entries may have been dropped before the failure, and the filters they changed
      // must be reported although no sample is returned.
      reportChanges(me, w.changes, queryConditionState);
      return nothing(0);
    }
    // The call still returns 1 in this case, so a caller has to look at failReason as well and has
    // to end the loan of what it received.
    if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  }
  *dataCount = w.n;
  *infoCount = w.n;
  if (w.n == 0) {
    // The caller should not be left with empty borrowed arrays: they go back and its pointers
    // become null again.
    giveBackArrays();
  } else if (indexArray != nullptr) {
    REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, indexArray);
    indexArray = nullptr;
  }
  // Ranks, and the view state: NOT_NEW once a sample of the current generation was returned.
  if (w.n > first) {
    // Ranks are relative to the last sample returned. With generation sums 1, 1, 2 and a queue sum
    // of 3, the sample ranks are 2, 1, 0, the generation ranks 1, 1, 0 and the absolute ranks 2,
    // 2, 1. No absolute rank is 0 there, so the view state stays.
    const auto *lastInfo = static_cast<PRESSampleInfo *>((*infoArray)[w.n - 1]);
    const int32_t lastSum = lastInfo->disposed_generation_count + lastInfo->no_writers_generation_count;
    const int32_t queueSum = me->_disposedGenerationCount + me->_noWritersGenerationCount;
    bool current = false;
    for (int32_t k = first; k < w.n; ++k) {
      auto *info = static_cast<PRESSampleInfo *>((*infoArray)[k]);
      const int32_t sum = info->disposed_generation_count + info->no_writers_generation_count;
      info->sample_rank = w.n - 1 - k;
      info->generation_rank = lastSum - sum;
      info->absolute_generation_rank = queueSum - sum;
      current |= info->absolute_generation_rank == 0;
    }
    if (current && me->_viewState != PRES_NOT_NEW_VIEW_STATE) {
      me->_viewState = PRES_NOT_NEW_VIEW_STATE;
      if (me->_indexCount > 0) PRESPsReaderQueue_updateInstanceStateInIndexManager(me);
      // Every filter's state word names the view state.
      w.changes[0] |= me->_queryConditionFilterMask;
    }
  }
  // Counts the information lent by this call, the pseudo-sample's included; finish takes off the
  // same number as the loans end.
  me->_outstandingLoanCount += w.n - first;
  // Both reports come last, after the view state may have changed, because the state words are
  // computed from the queue as it is now.
  reportChanges(me, w.changes, queryConditionState);
  if (readConditionState != nullptr) *readConditionState = PRESPsReaderQueue_getReadConditionState(me);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The forms the reader calls
// ---------------------------------------------------------------------------------------------
namespace {

const char *const kArgumentsText =
    "me == ((void *)0) || dataArray == ((void *)0) || dataCount == ((void *)0) || infoArray == ((void *)0) || "
    "infoCount == ((void *)0)";

// readOrTake makes the same test. Doing it in the public forms too puts the name of the called
// method into the log.
bool argumentsMissing(const PRESPsReaderQueue *me, void ***dataArray, const int32_t *dataCount, void ***infoArray,
                      const int32_t *infoCount) {
  return me == nullptr || dataArray == nullptr || dataCount == nullptr || infoArray == nullptr ||
         infoCount == nullptr;
}

// Shared by the forms that name an instance. With nilOnly a handle that is not nil is a
// precondition failure. Without it such a handle goes on to readOrTake, which answers with a
// successful empty read. A null handle is refused here, although readOrTake itself would take it
// as no restriction. These forms have no index condition.
int instanceForm(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount, void ***infoArray,
                 int32_t *infoCount, int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                 int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                 int32_t queryConditionIndex, uint32_t *readConditionState, uint32_t *queryConditionState, int take,
                 bool nilOnly, REDAWorker *worker, const char *method) {
  PRES_QUEUE_PRECONDITION(method,
                          argumentsMissing(me, dataArray, dataCount, infoArray, infoCount) || handle == nullptr ||
                              (nilOnly && !isNilHandle(handle)),
                          "me == ((void *)0) || dataArray == ((void *)0) || dataCount == ((void *)0) || infoArray == "
                          "((void *)0) || infoCount == ((void *)0) || handle == ((void *)0) || handle != nil",
                          return 0);
  return PRESPsReaderQueue_readOrTake(me, failReason, dataArray, dataCount, infoArray, infoCount, maxSamples, handle,
                                      sampleStateMask, viewStateMask, instanceStateMask, queryConditionIndex, nullptr,
                                      readConditionState, queryConditionState, take, worker);
}

}  // namespace

// Passes a null handle, so no instance is asked for, and 0 for take, which leaves the samples in
// the queue marked as read.
int PRESPsReaderQueue_read(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount,
                           void ***infoArray, int32_t *infoCount, int32_t maxSamples, int32_t sampleStateMask,
                           int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                           PRESPsIndexCondition *indexCondition, uint32_t *readConditionState,
                           uint32_t *queryConditionState, REDAWorker *worker) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_read", argumentsMissing(me, dataArray, dataCount, infoArray, infoCount),
                          kArgumentsText, return 0);
  return PRESPsReaderQueue_readOrTake(me, failReason, dataArray, dataCount, infoArray, infoCount, maxSamples, nullptr,
                                      sampleStateMask, viewStateMask, instanceStateMask, queryConditionIndex,
                                      indexCondition, readConditionState, queryConditionState, 0, worker);
}

// Differs from the read form in the take flag: the samples leave the queue's lists now, and their
// memory goes back once finish ends the last loan.
int PRESPsReaderQueue_take(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount,
                           void ***infoArray, int32_t *infoCount, int32_t maxSamples, int32_t sampleStateMask,
                           int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                           PRESPsIndexCondition *indexCondition, uint32_t *readConditionState,
                           uint32_t *queryConditionState, REDAWorker *worker) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_take", argumentsMissing(me, dataArray, dataCount, infoArray, infoCount),
                          kArgumentsText, return 0);
  return PRESPsReaderQueue_readOrTake(me, failReason, dataArray, dataCount, infoArray, infoCount, maxSamples, nullptr,
                                      sampleStateMask, viewStateMask, instanceStateMask, queryConditionIndex,
                                      indexCondition, readConditionState, queryConditionState, 1, worker);
}

int PRESPsReaderQueue_readInstance(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount,
                                   void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                   const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask,
                                   int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                                   uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker) {
  return instanceForm(me, failReason, dataArray, dataCount, infoArray, infoCount, maxSamples, handle, sampleStateMask,
                      viewStateMask, instanceStateMask, queryConditionIndex, readConditionState, queryConditionState,
                      0, true, worker, "PRESPsReaderQueue_readInstance");
}

int PRESPsReaderQueue_takeInstance(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray, int32_t *dataCount,
                                   void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                   const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask,
                                   int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                                   uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker) {
  return instanceForm(me, failReason, dataArray, dataCount, infoArray, infoCount, maxSamples, handle, sampleStateMask,
                      viewStateMask, instanceStateMask, queryConditionIndex, readConditionState, queryConditionState,
                      1, true, worker, "PRESPsReaderQueue_takeInstance");
}

// The nil handle stands before the single instance and yields its samples; a call with any other
// handle finds no next instance and returns 1 with nothing, which lets a loop over instances end.
int PRESPsReaderQueue_readNextInstance(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray,
                                       int32_t *dataCount, void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                       const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask,
                                       int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                                       uint32_t *readConditionState, uint32_t *queryConditionState,
                                       REDAWorker *worker) {
  return instanceForm(me, failReason, dataArray, dataCount, infoArray, infoCount, maxSamples, handle, sampleStateMask,
                      viewStateMask, instanceStateMask, queryConditionIndex, readConditionState, queryConditionState,
                      0, false, worker, "PRESPsReaderQueue_readNextInstance");
}

int PRESPsReaderQueue_takeNextInstance(PRESPsReaderQueue *me, int32_t *failReason, void ***dataArray,
                                       int32_t *dataCount, void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                       const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask,
                                       int32_t viewStateMask, int32_t instanceStateMask, int32_t queryConditionIndex,
                                       uint32_t *readConditionState, uint32_t *queryConditionState,
                                       REDAWorker *worker) {
  return instanceForm(me, failReason, dataArray, dataCount, infoArray, infoCount, maxSamples, handle, sampleStateMask,
                      viewStateMask, instanceStateMask, queryConditionIndex, readConditionState, queryConditionState,
                      1, false, worker, "PRESPsReaderQueue_takeNextInstance");
}

// Copies one not-read sample into the caller's own buffers. The loan it needs for this is taken
// and ended inside the call, so the caller has nothing to finish.
int PRESPsReaderQueue_readOrTakeNextSample(PRESPsReaderQueue *me, int *validSample, void *data, PRESSampleInfo *info,
                                           uint32_t *readConditionState, uint32_t *queryConditionState, int take,
                                           REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsReaderQueue_readOrTakeNextSample";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || validSample == nullptr || data == nullptr || info == nullptr,
                          "me == ((void *)0) || validSample == ((void *)0) || data == ((void *)0) || info == ((void "
                          "*)0)",
                          return 0);
  void **dataArray = nullptr;
  void **infoArray = nullptr;
  int32_t dataCount = 0, infoCount = 0, reason = PRES_RETCODE_OK;
  // A maximum of 1 gives a single sample. The masks of -1 have every bit set and match any view or
  // instance state, whereas the third -1 is the query condition index and means no filter.
  const int ok = PRESPsReaderQueue_readOrTake(me, &reason, &dataArray, &dataCount, &infoArray, &infoCount, 1, nullptr,
                                              PRES_NOT_READ_SAMPLE_STATE, -1, -1, -1, nullptr, readConditionState,
                                              queryConditionState, take, worker);
  // finish has to run before the arrays go back, as it finds the loans through infoArray. With
  // nothing lent the arrays are already null, and returning them does nothing.
  auto settle = [&]() {
    if (dataCount > 0) {
      PRESPsReaderQueue_finish(me, dataArray, dataCount, infoArray, infoCount, readConditionState, queryConditionState,
                               worker);
    }
    PRESPsReaderQueue_returnSampleArrays(me, &infoArray, &dataArray);
  };
  // An exhausted pool can come with a result of 1, so the reason is tested too. settle still runs,
  // in case something was lent.
  if (!ok || reason == PRES_RETCODE_OUT_OF_RESOURCES) {
    settle();
    return 0;
  }
  if (dataCount == 0) {
    *validSample = 0;
    settle();
    return 1;
  }
  // The result is kept while settle runs: after a take, settle may give back the sample, so the
  // copy has to be complete by then.
  const int result = PRESStore_copyOutNextSample(me, validSample, data, info,
                                                 static_cast<PRESSampleInfo *>(infoArray[0]), dataArray[0], SUB, METHOD);
  settle();
  return result;
}

int PRESPsReaderQueue_readNextSample(PRESPsReaderQueue *me, int *validSample, void *data, PRESSampleInfo *info,
                                     uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker) {
  return PRESPsReaderQueue_readOrTakeNextSample(me, validSample, data, info, readConditionState, queryConditionState,
                                                0, worker);
}

int PRESPsReaderQueue_takeNextSample(PRESPsReaderQueue *me, int *validSample, void *data, PRESSampleInfo *info,
                                     uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker) {
  return PRESPsReaderQueue_readOrTakeNextSample(me, validSample, data, info, readConditionState, queryConditionState,
                                                1, worker);
}

// ---------------------------------------------------------------------------------------------
// Finish and the arrays
// ---------------------------------------------------------------------------------------------
void PRESPsReaderQueue_finish(PRESPsReaderQueue *me, void **dataArray, int32_t dataCount, void **infoArray,
                              int32_t infoCount, uint32_t *readConditionState, uint32_t *queryConditionState,
                              REDAWorker *) {
  constexpr const char *METHOD = "PRESPsReaderQueue_finish";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  (void)dataArray;
  (void)dataCount;
  // The loans are found through the information alone. Even with nothing to end, the caller gets
  // the current read condition state.
  if (infoArray == nullptr || infoCount <= 0) {
    if (readConditionState != nullptr) *readConditionState = PRESPsReaderQueue_getReadConditionState(me);
    return;
  }
  // Gives null for an empty slot and for information lent by another queue, so an array with gaps
  // or with mixed owners can be passed in.
  auto mine = [&](int32_t i) -> PRESSampleInfo * {
    auto *info = static_cast<PRESSampleInfo *>(infoArray[i]);
    return info != nullptr && info->owner == me ? info : nullptr;
  };
  const bool odbc = me->_virtualReader != nullptr && PRESReaderQueueVirtualReader_usesOdbc(me->_virtualReader);
  // 1. Durable reader state with protocol acknowledgement: the last number the application saw.
  if (odbc && me->_property.reliabilityQos.acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE) {
    // Going from the back usually meets the highest number first and saves writes. For 5, 6, 7 of
    // one writer, 7 is stored, and 6 and 5 then fail the comparison.
    for (int32_t i = infoCount - 1; i >= 0; --i) {
      PRESSampleInfo *info = mine(i);
      auto *sample = info != nullptr ? static_cast<Sample *>(info->sample) : nullptr;
      // The mark keeps a sample that was read several times from being looked at again in later
      // calls. The pseudo-sample has no sample behind it and is passed over here.
      if (sample == nullptr || sample->persisted) continue;
      PRESReaderQueueVirtualWriter *vw = sample->entry != nullptr ? sample->entry->originalVirtualWriter : nullptr;
      if (vw != nullptr && REDASequenceNumber_compare(sample->virtualSn, vw->storedVirtualSn) > 0) {
        vw->storedVirtualSn = sample->virtualSn;
        if (!PRESReaderQueueVirtualReader_persistVirtualWriter(me->_virtualReader, vw, 1)) {
          PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_s, "error persisting virtual writer state");
        }
      }
      sample->persisted = 1;
    }
  }
  // 2. Automatic application acknowledgement: the end of the loan acknowledges the sample.
  if (me->_property.reliabilityQos.acknowledgmentKind == PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE) {
    // Collects the writers whose state changed so that each is stored once, after the
    // acknowledgements: ten samples from two writers cost two writes. When 64 different writers
    // are listed, a further one is stored at once instead.
    PRESReaderQueueVirtualWriter *changed[64] = {};
    int changedCount = 0;
    for (int32_t i = 0; i < infoCount; ++i) {
      PRESSampleInfo *info = mine(i);
      auto *sample = info != nullptr ? static_cast<Sample *>(info->sample) : nullptr;
      Entry *entry = sample != nullptr ? sample->entry : nullptr;
      if (entry == nullptr || entry->originalVirtualWriter == nullptr) continue;
      int modified = 0;
      if (!PRESPsReaderQueue_acknowledgeVirtualSample(me, &modified, entry->originalVirtualWriter, nullptr,
                                                      &info->original_publication_virtual_sequence_number, nullptr,
                                                      0)) {
        PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_s, "error acknowledging sample");
        continue;
      }
      // Nothing needs storing when the acknowledgement changed nothing or when the reader's state
      // is not durable.
      if (!modified || !odbc) continue;
      bool listed = false;
      for (int c = 0; c < changedCount; ++c) listed |= changed[c] == entry->originalVirtualWriter;
      if (listed) continue;
      if (changedCount < static_cast<int>(sizeof changed / sizeof changed[0])) {
        changed[changedCount++] = entry->originalVirtualWriter;
      } else if (!PRESReaderQueueVirtualReader_persistVirtualWriter(me->_virtualReader, entry->originalVirtualWriter,
                                                                    1)) {
        PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_s, "error persisting virtual writer");
      }
    }
    for (int c = 0; c < changedCount; ++c) {
      if (!PRESReaderQueueVirtualReader_persistVirtualWriter(me->_virtualReader, changed[c], 1)) {
        PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_s, "error persisting virtual writer");
      }
    }
  }
  // 3. The loans.
  uint32_t changes[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
  int32_t counted = 0;
  bool prune = false;
  bool clockRead = false;
  QEXNtpTime now{};
  for (int32_t i = 0; i < infoCount; ++i) {
    PRESSampleInfo *info = mine(i);
    if (info == nullptr) continue;
    ++counted;
    if (auto *sample = static_cast<Sample *>(info->sample)) {
      Entry *entry = sample->entry;
      // An entry may pass its expiration while on loan. This is noted for samples still in the
      // queue, and the removal waits until the loop has ended the loans. Taken or removed samples
      // are given back below anyway.
      if (!sample->taken && !sample->removed && !entry->removed && !isInfinite(entry->expirationTime)) {
        if (!clockRead) {
          me->_clock->getTime(me->_clock, &now);
          clockRead = true;
        }
        if (compareTime(entry->expirationTime, now) <= 0) prune = true;
      }
      --entry->loanCount;
      --sample->loanCount;
      // Another read may still hold the same sample, so its memory goes back with the last loan. A
      // sample that was merely read stays in the queue.
      if ((sample->taken || sample->removed || entry->removed) && sample->loanCount == 0) {
        --me->_sampleCount;
        // A taken sample was unlinked by visitSample and its counts were settled there. One marked
        // as removed can still be linked, and then its unlinking and its counts are made up for
        // here.
        if (sample->node.inlineList == &entry->sampleList) {
          REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
          --entry->sampleCount;
          if (sample->sampleState == PRES_READ_SAMPLE_STATE) {
            // Once an unread sample is gone, the rest may all be read. With three visible and two
            // read, dropping the unread one leaves 2 equal to 2, and the entry no longer counts as
            // unread.
            if (entry->readCount > 0 && --entry->readCount == 0 && me->_readEntryCount > 0) --me->_readEntryCount;
          } else if (entry->readCount == visibleCountOf(entry) && me->_unreadEntryCount > 0) {
            --me->_unreadEntryCount;
          }
          PRESPsReaderQueue_removeSampleFromFilterCounts(me, sample, changes);
        }
        PRESPsReaderQueue_returnQueueSample(me, entry, sample);
        // The entry outlives its samples until none is visible and none is lent. It is given back
        // after its sample, because returning the sample needs the entry; neither is used after
        // this.
        if (visibleCountOf(entry) == 0 && entry->loanCount == 0) {
          // A take emptied it while others of it were lent: it leaves the polled list now.
          if (entry->inPolledList) {
            PRESPsReaderQueue_unlinkPolledEntry(me, entry);
          }
          PRESPsReaderQueue_returnQueueEntry(me, entry);
        }
      }
    }
    // The buffer goes back after its last use above. The cleared slot makes a second finish over
    // the same array skip it.
    REDAFastBufferPool_returnBuffer(me->_infoPool, info);
    infoArray[i] = nullptr;
  }
  // Lowers the total by the loans that were this queue's own, not by infoCount, which can include
  // empty slots.
  me->_outstandingLoanCount -= counted;
  // Runs after the loop, when the loans of this call no longer hold the expired entries. The time
  // in now is valid, as prune is set just after the clock was read.
  if (prune) {
    // An entry is known to have expired: the walk runs whatever the queue's lifespans say.
    uint32_t readScratch = 0;
    PRESPsReaderQueue_pruneAndUpdate(me, &now, 0, 0, nullptr, 0, nullptr, 1, &readScratch, changes);
  }
  // Comes after the pruning, so one report covers the filters changed by both the ended loans and
  // the expired entries.
  reportChanges(me, changes, queryConditionState);
  if (readConditionState != nullptr) *readConditionState = PRESPsReaderQueue_getReadConditionState(me);
}

// Both pointers must be null on entry: overwriting an array still held would lose it to the pool.
int PRESPsReaderQueue_getSampleArray(PRESPsReaderQueue *me, void ***infoArray, void ***dataArray) {
  constexpr const char *METHOD = "PRESPsReaderQueue_getSampleArray";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || infoArray == nullptr || *infoArray != nullptr || dataArray == nullptr ||
                              *dataArray != nullptr,
                          "me == ((void *)0) || infoArray == ((void *)0) || *infoArray != ((void *)0) || dataArray == "
                          "((void *)0) || *dataArray != ((void *)0)",
                          return 0);
  return PRESStore_getSampleArrays(me, infoArray, dataArray, SUB, METHOD);
}

// Takes the information array first and the data array second, the reverse of the read forms. Null
// arguments and null arrays are passed over, and the pointers are cleared, so a repeated call does
// nothing.
void PRESPsReaderQueue_returnSampleArrays(PRESPsReaderQueue *me, void ***infoArray, void ***dataArray) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_returnSampleArrays", me == nullptr, "me == ((void *)0)", return);
  for (void ***array : {infoArray, dataArray}) {
    if (array != nullptr && *array != nullptr) {
      REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, *array);
      *array = nullptr;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Helpers the receive path and the filters share
// ---------------------------------------------------------------------------------------------
void PRESPsReaderQueue_loanedSampleInfoFromSample(PRESPsReaderQueue *me, PRESSampleInfo *loanedSampleInfo,
                                                  const PRESPsReaderQueueSample *sample) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_loanedSampleInfoFromSample",
                          me == nullptr || loanedSampleInfo == nullptr || sample == nullptr,
                          "me == ((void *)0) || loanedSampleInfo == ((void *)0) || sample == ((void *)0)", return);
  // The sample state comes from the sample, while view and instance state come from the queue,
  // which has one instance for all its samples.
  loanedSampleInfo->sample_state = sample->sampleState;
  loanedSampleInfo->view_state = me->_viewState;
  loanedSampleInfo->instance_state = me->_instanceState;
  PRESStore_fillSampleIdentity(loanedSampleInfo, sample, sample->entry, sample->virtualSn);
}

int32_t PRESPsReaderQueue_getPolledSampleCount(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getPolledSampleCount", me == nullptr, "me == ((void *)0)", return 0);
  // Leaves out samples that were taken, even if still on loan, and the pseudo-sample, which
  // readOrTake adds for itself.
  return me->_polledSampleCount;
}

// Gives back the entries from first to the end of the chain, or from the head of entryList when
// first is null. A remote writer's skiplist that also refers to them is cleaned on the way, so it
// keeps no entry that has gone back.
void PRESPsReaderQueue_returnCurrentEntries(PRESPsReaderQueue *me, REDAInlineList *entryList,
                                            PRESPsReaderQueueEntry *first,
                                            PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_returnCurrentEntries", me == nullptr || entryList == nullptr,
                          "me == ((void *)0) || entryList == ((void *)0)", return);
  Entry *entry = first != nullptr ? first : reinterpret_cast<Entry *>(REDAInlineList_getFirst(entryList));
  while (entry != nullptr) {
    // The link is part of the entry, so it has to be read before the entry is returned.
    Entry *next = reinterpret_cast<Entry *>(entry->listNode.next);
    if (remoteWriterQueue != nullptr) {
      // Removing from the skiplist unlinks the node but does not release it, hence the separate
      // free. An entry that the skiplist does not hold is simply passed over.
      if (REDASkiplistNode *node = REDASkiplist_removeNodeEA(&remoteWriterQueue->entryList, entry)) {
        REDASkiplist_freeNode(&remoteWriterQueue->entryList, node);
      }
    }
    if (entry->listNode.inlineList == entryList) REDAInlineList_removeNodeEA(entryList, &entry->listNode);
    PRESPsReaderQueue_returnQueueEntry(me, entry);
    entry = next;
  }
}

// A member node hangs in two lists, the filter's memberList and the sample's filterMembership, and
// must leave both before it returns to the pool. This walks the sample's side until it is empty.
// Neither the filter counts nor the sample's masks are touched, so callers such as visitSample
// settle the counts themselves.
void PRESPsReaderQueue_removeSampleFromQueryConditionFilters(PRESPsReaderQueue *me, PRESPsReaderQueueSample *sample) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_removeSampleFromQueryConditionFilters",
                          me == nullptr || sample == nullptr, "me == ((void *)0) || sample == ((void *)0)", return);
  while (REDAInlineListNode *membership = REDAInlineList_getFirst(&sample->filterMembership)) {
    // The membership node is not at the start of the member node, so its owner pointer leads back
    // to it instead of a plain cast.
    auto *node = static_cast<FilterNode *>(reinterpret_cast<PRESPsReaderQueueListNode *>(membership)->owner);
    REDAInlineList_removeNodeEA(&sample->filterMembership, membership);
    if (node->filterIndex >= 0 && node->filterIndex < FILTER_MAX && me->_queryConditionFilterInfo != nullptr &&
        node->node.inlineList == &me->_queryConditionFilterInfo[node->filterIndex].memberList) {
      REDAInlineList_removeNodeEA(&me->_queryConditionFilterInfo[node->filterIndex].memberList, &node->node);
    }
    REDAFastBufferPool_returnBuffer(me->_sampleFilterMemberNodePool, node);
  }
}

// The counterpart from the filter's side: empties one filter's memberList and takes the nodes out
// of the samples that passed it. The samples themselves stay in the queue.
void PRESPsReaderQueue_removeFilterSampleNodes(PRESPsReaderQueue *me, int filterIndex) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_removeFilterSampleNodes",
                          me == nullptr || filterIndex < 0 || filterIndex >= FILTER_MAX ||
                              me->_queryConditionFilterInfo == nullptr,
                          "me == ((void *)0)", return);
  REDAInlineList &members = me->_queryConditionFilterInfo[filterIndex].memberList;
  while (REDAInlineListNode *first = REDAInlineList_getFirst(&members)) {
    auto *node = reinterpret_cast<FilterNode *>(first);
    REDAInlineList_removeNodeEA(&members, first);
    if (Sample *sample = node->sample) {
      // Clears both bits so that no result of this filter stays with the sample; visitSample, for
      // one, counts by queryPassedMask. For filter 3 a mask of 0b1010 becomes 0b0010, and the
      // other filters keep their results.
      sample->queryPassedMask &= ~(1u << filterIndex);
      sample->queryEvaluatedMask &= ~(1u << filterIndex);
      if (node->membershipNode.node.inlineList == &sample->filterMembership) {
        REDAInlineList_removeNodeEA(&sample->filterMembership, &node->membershipNode.node);
      }
    }
    REDAFastBufferPool_returnBuffer(me->_sampleFilterMemberNodePool, node);
  }
}
