// Read and take of the keyed collator: the walks in instance, reception, group, query-condition
// and index order, the loans of samples and sample information with their ranks, and the end of
// a loan (finish).
#include <cstddef>
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Entry = PRESCstReaderCollatorEntry;
using Sample = PRESCstReaderCollatorSample;
using Instance = PRESCstReaderCollatorRegisteredInstance;
using KeyedEntry = PRESCstReaderCollatorKeyedEntry;
using SampleNode = PRESCstReaderCollatorSampleFilterMemberNode;
using InstanceNode = PRESCstReaderCollatorInstanceFilterMemberNode;

// The helpers of the walk log under this name too and pass it on as calling location, so their
// messages all point to the one public operation.
constexpr const char *kReadOrTake = "PRESCstReaderCollator_readOrTake";

// Steps back from the embedded group sample to the entry that contains it. Null stays null, so
// callers can test the result for the end of the group list.
Entry *entryOfGroupSample(PRESPsReaderQueueGroupSample *sample) {
  return sample == nullptr ? nullptr
                           : reinterpret_cast<Entry *>(reinterpret_cast<char *>(sample) - offsetof(Entry, groupSample));
}

// The cast from the list node to the group sample relies on groupNode being the first member of
// that structure.
PRESPsReaderQueueGroupSample *nextGroupSample(PRESPsReaderQueueGroupSample *sample) {
  return reinterpret_cast<PRESPsReaderQueueGroupSample *>(sample->groupNode.next);
}

// Each state is a bit and has to meet its own mask, so a 0 in any one mask matches nothing. A mask
// of -1 accepts any non-zero state; readOrTakeNextSample uses it for view and instance state.
bool masksMatch(int32_t sampleState, int32_t viewState, int32_t instanceState, int32_t sMask, int32_t vMask,
                int32_t iMask) {
  return (sampleState & sMask) != 0 && (viewState & vMask) != 0 && (instanceState & iMask) != 0;
}

// The first entry of an instance a walk starts at: the first unread with the NOT_READ-only mask.
Entry *startOfInstance(Instance *instance, bool notReadOnly) {
  // With the NOT_READ-only mask the result may be null although the instance has entries: all of
  // them have then been read.
  return notReadOnly ? instance->firstNewEntry : firstEntryOf(instance);
}

// The walk's state for one call.
struct Walk {
  // Shared by the walk functions, which return little themselves: they report through the flags
  // here and through the fill count.
  Collator *me = nullptr;
  int32_t sMask = 0, vMask = 0, iMask = 0;
  int take = 0;
  // An absolute fill level, not a number of samples to add. With a limit of 5 and two slots
  // already filled, three more samples can be lent.
  int32_t limit = 0;       // L
  int32_t *n = nullptr;    // the running fill
  void **data = nullptr;
  void **info = nullptr;
  // Set when no information record could be had. Nothing more is lent, but plain walks may still
  // pass over later entries and remove the expired ones.
  bool lendingStopped = false;
  // Set on an inconsistency or on a read number that could not be recorded. Samples may already
  // have been lent by then.
  bool failed = false;
  // Together with now, this makes the call read the clock at most once, and not at all while it
  // meets no finite expiration time.
  bool clockRead = false;
  QEXNtpTime now{};
  int32_t *successReason = nullptr;
  int32_t *failReason = nullptr;
  uint32_t *queryConditionState = nullptr;
  // Non-null in group order alone. Its cursor then decides which of this reader's entries may be
  // lent.
  PRESPsReaderQueueGroupSampleIterator *group = nullptr;
  // The group's next sample is missing or belongs to another reader, so the walk has to end here
  // for the order across readers to hold.
  bool groupEnded = false;
  REDAWorker *worker = nullptr;
};

void fillInfo(Collator *me, PRESSampleInfo *info, const Sample *sample, const Entry *entry) {
  // View and instance state are those of the instance at the moment of lending. The ranks are not
  // known yet and are filled in when readOrTake ends.
  const Instance *instance = entry->instance;
  PRESTypePluginInstanceHandle instanceHandle{};
  handleFromKeyHash(&instanceHandle, entry->keyHash, isValidWordOf(me));
  // An anonymous reader has no queue per writer, but each of its samples names the writer that
  // sent it: the information carries that writer too.
  const bool writerKnown = entry->hasRemoteWriterQueue != 0 || !guidIsZero(entry->remoteWriterGuid);
  PRESStore_fillSampleInfo(me, info, sample, entry, instance->viewState, instance->instanceState, instanceHandle,
                           writerKnown, sample->hasData != 0, sample->originalVirtualSn);
}

// The lifespan test of an entry met by a walk.
bool entryExpired(Walk &w, const Entry *entry) {
  // The infinite case comes first, so a reader whose samples do not expire avoids the cost of the
  // clock.
  if (isInfinite(entry->expirationTime)) {
    return false;
  }
  // One reading serves the whole walk, so all entries are judged against the same instant, however
  // long the walk takes. As in pruning, an entry whose time equals now has expired.
  if (!w.clockRead) {
    w.me->_clock->getTime(w.me->_clock, &w.now);
    w.clockRead = true;
  }
  return compareTime(entry->expirationTime, w.now) <= 0;
}

// Skipped lets the walk go on to the next sample, and Stop ends the visit of this entry without
// lending. With Fail the sample has been lent and counted, yet the walk must end after it.
enum class Visit { Skipped, Lent, Stop, Fail };

// One sample of a live entry (steps 11.3.1 to 11.3.12).
Visit visitSample(Walk &w, Entry *entry, Sample *sample) {
  Collator *me = w.me;
  Instance *instance = entry->instance;
  // A state of 0 has no bit set and could not match any mask. It is logged and passed over, so
  // that one bad sample does not end the walk.
  if (instance == nullptr || instance->instanceState == 0 || instance->viewState == 0 || sample->sampleState == 0) {
    PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "illegal state");
    return Visit::Skipped;
  }
  // The masks are tested before the group cursor is looked at, so a sample that does not match
  // leaves the cursor where it is.
  if (!masksMatch(sample->sampleState, instance->viewState, instance->instanceState, w.sMask, w.vMask, w.iMask)) {
    return Visit::Skipped;
  }
  if (w.group != nullptr) {
    // Merges this entry into the group order by reception number. With the cursor at 5 and the
    // group going on 6, 7, an entry numbered 4 is skipped; 5 matches and moves the cursor to 6; an
    // entry numbered 7 then moves it past 6 and matches at 7.
    for (;;) {
      Entry *current = entryOfGroupSample(w.group->current);
      if (current == nullptr) {
        w.groupEnded = true;
        return Visit::Stop;
      }
      const int c = snCompare(entry->receptionSn, current->receptionSn);
      // The entry lies before the group's position, so the cursor stays and the walk tries the
      // next entry.
      if (c < 0) {
        return Visit::Skipped;
      }
      // The cursor moves past a match as well, ready for the next entry and for the check in the
      // reception-order loop that the group's next sample still belongs to this reader.
      w.group->current = nextGroupSample(w.group->current);
      if (c == 0) {
        break;
      }
      Entry *after = entryOfGroupSample(w.group->current);
      // The next sample in the group belongs to another reader, and it must be delivered before
      // anything further from this one.
      if (after == nullptr || after->collator != me) {
        w.groupEnded = true;
        return Visit::Stop;
      }
    }
  }
  // Samples with and without data draw on separate budgets of information records. A budget of 0
  // is used up, and a negative one is unlimited and is not counted down. finish gives the record
  // back to the same budget.
  int32_t *budget = sample->hasData ? &me->_maxInfos : &me->_maxInvalidDataInfos;
  PRESSampleInfo *info = nullptr;
  if (*budget != 0) {
    info = static_cast<PRESSampleInfo *>(REDAFastBufferPool_getBuffer(me->_infoPool));
  }
  // A spent budget and an empty pool end up here alike. This is a shortage and not a failure: the
  // call still succeeds with what it has lent, and successReason tells the caller why it stopped.
  if (info == nullptr) {
    PRES_COLLATOR_WARNING(kReadOrTake, &QEX_LOG_CREATION_FAILURE_s, "info");
    if (w.successReason != nullptr) *w.successReason = PRES_RETCODE_OUT_OF_RESOURCES;
    w.lendingStopped = true;
    return Visit::Stop;
  }
  // Filled while the sample still has the state it had before this call; it is set to READ further
  // down.
  fillInfo(me, info, sample, entry);
  // Data and information share one index, which is advanced only at the end of the visit, once
  // everything about the sample is settled.
  w.data[*w.n] = sample->userData;
  w.info[*w.n] = info;
  if (*budget > 0) --*budget;
  // Both counts go up together, since an entry may go back only when none of its samples is lent,
  // and a sample only when its own loans have ended.
  ++entry->loanCount;
  ++sample->loanCount;
  // Index of the condition counter for read samples in the present view and instance state. The
  // counter for unread samples in the same states is the one after it, hence readSlot + 1 below.
  const int readSlot = stateSlot(me->_queueKind, instance->viewState, instance->instanceState, PRES_READ_SAMPLE_STATE);
  const bool wasNotRead = sample->sampleState == PRES_NOT_READ_SAMPLE_STATE;
  if (wasNotRead) {
    // The short circuit matters: the instance's count rises only with the entry's first read
    // sample, and the condition counter only with the instance's first such entry. In an entry of
    // three unread samples, the first one lent raises all three counts and the other two raise
    // readCount alone.
    if (entry->readCount++ == 0 && instance->readEntryCount++ == 0) {
      incrementSlot(me->_readConditionCounts, &me->_readConditionState, readSlot);
    }
    // The entry has just become fully read, so it stops counting as unread. This test needs the
    // sample to be still in the list, as the size is compared with a readCount that includes it.
    if (entry->readCount == sampleCountOf(entry) && instance->unreadEntryCount > 0 &&
        --instance->unreadEntryCount == 0) {
      decrementSlot(me->_readConditionCounts, &me->_readConditionState, readSlot + 1);
    }
  }
  // The sample was counted as read just above and is now taken off again. For an entry of two
  // unread samples, the first take moves readCount to 1 and back to 0. After the unlink the size
  // is 1, so the second take meets the fully-read test.
  if (w.take) {
    sample->taken = 1;
    --me->_polledSampleCount;
    if (me->_indexCount > 0) {
      PRESCstReaderCollator_removeSampleFromIndexManager(me->_indexManager, sample);
    }
    if (entry->isCounted) {
      --instance->visibleSampleCount;
    }
    if (entry->readCount > 0 && --entry->readCount == 0 && instance->readEntryCount > 0 &&
        --instance->readEntryCount == 0) {
      decrementSlot(me->_readConditionCounts, &me->_readConditionState, readSlot);
    }
  }
  if (instance->filteredSampleCounts != nullptr) {
    // Visits the set bits from the lowest up, clearing one per round: for 0b1010 the filters 1 and
    // 3 are handled. Filters that the sample did not pass, or that are no longer active, are
    // masked out.
    for (uint32_t mask = sample->queryPassedMask & me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
      const int i = __builtin_ctz(mask);
      PRESCstReaderCollatorQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[i];
      PRESCstReaderCollatorFilteredSampleCount &slot = instance->filteredSampleCounts[i];
      bool changed = false;
      // An unread sample leaves the filter's unread count. A read adds it to the read count, but a
      // take does not, since the sample is leaving. The condition counters change only when a
      // count reaches or leaves 0.
      if (wasNotRead) {
        if (slot.notReadCount > 0 && --slot.notReadCount == 0) {
          changed |= decrementSlot(filter.counters, &filter.state, readSlot + 1);
        }
        if (!w.take && slot.readCount++ == 0) {
          changed |= incrementSlot(filter.counters, &filter.state, readSlot);
        }
      } else if (w.take && slot.readCount > 0 && --slot.readCount == 0) {
        changed |= decrementSlot(filter.counters, &filter.state, readSlot);
      }
      // Word 0 collects one bit per changed filter, and word 1 + i holds the new state of filter
      // i. A change in filter 3 sets bit value 8 in word 0 and writes word 4.
      if (changed && w.queryConditionState != nullptr) {
        w.queryConditionState[0] |= 1u << i;
        w.queryConditionState[1 + i] = filter.state;
      }
    }
  }
  sample->sampleState = PRES_READ_SAMPLE_STATE;
  // Moves the sample to its new place in the index under its READ state. A take has already
  // removed it from the index above.
  if (!w.take && me->_indexCount > 0) {
    PRESCstReaderCollator_updateSampleInIndexManager(me->_indexManager, sample);
  }
  // The group list keeps its own chain of unread samples. Membership is checked first, since an
  // entry may have left that chain with an earlier sample or may not have been in it.
  if (me->_virtualWriterList != nullptr &&
      REDAInlineList_isNodeInList(&me->_virtualWriterList->groupSampleList.notReadList,
                                  &entry->groupSample.notReadNode.node)) {
    REDAInlineList_removeNodeEA(&me->_virtualWriterList->groupSampleList.notReadList,
                                &entry->groupSample.notReadNode.node);
  }
  // A read number that cannot be recorded ends the walk after this sample, which is lent like the
  // others: a take still unlinks it, so that nothing keeps it once its loan returns.
  bool readSnFailed = false;
  // Applies to the acknowledgment kinds that sort above the automatic one. For the automatic kind,
  // finish acknowledges the samples when the loan ends.
  if (me->_property.reliabilityQos.acknowledgmentKind > PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE &&
      entry->originalVirtualWriter != nullptr &&
      !PRESReaderQueueVirtualWriterList_assertReadSequenceNumber(me->_virtualWriterList, entry->originalVirtualWriter,
                                                                 &sample->originalVirtualSn)) {
    PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "Assert sequence number of read sample");
    if (w.failReason != nullptr) *w.failReason = PRES_RETCODE_ERROR;
    readSnFailed = true;
  }
  // The sample is unlinked late because the steps above still count it as part of its entry. It
  // stays reachable for finish through its information record.
  if (w.take) {
    if (me->_queryConditionFilterMask != 0) {
      PRESCstReaderCollator_removeSampleFromQueryConditionFilters(me, sample);
    }
    REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
  }
  // Counts the samples of this instance lent in the current call. The closing loop of readOrTake
  // counts it down again to get the sample ranks, which brings it back to 0.
  ++instance->collectionCount;
  // Overwritten by each lent sample, so that after the walk these hold the generations of the
  // instance's last one, the reference point for generation_rank.
  instance->lastCollectionDisposedGeneration = entry->disposedGeneration;
  instance->lastCollectionNoWritersGeneration = entry->noWritersGeneration;
  ++*w.n;
  return readSnFailed ? Visit::Fail : Visit::Lent;
}

// After the visit of an entry: the unread cursors move past a fully read entry; an expired or
// emptied entry leaves the collator.
void afterEntry(Walk &w, Entry *entry, bool expired) {
  Collator *me = w.me;
  Instance *instance = entry->instance;
  // The entry stays in the collator. The unread cursors move on only if all its samples are read;
  // while one is unread they must keep pointing here, or a NOT_READ walk would miss it.
  if (!expired && sampleCountOf(entry) > 0) {
    if (entry->readCount == sampleCountOf(entry)) {
      if (me->_firstUnreadEntry == entry) me->_firstUnreadEntry = entry->polledNext;
      if (instance->firstNewEntry == entry) instance->firstNewEntry = nextInInstance(entry);
    }
    return;
  }
  // An emptied entry is removed here if this take emptied it and nobody has unlinked it yet. An
  // expired one goes on regardless of what is left in it.
  if (!expired && (!w.take || entry->removed)) {
    return;
  }
  PRESCstReaderCollator_removeEntryFromReadConditionCount(me, entry, kReadOrTake);
  // The count is 0 for an entry emptied by a take, whose samples were subtracted one by one as
  // they were lent. The subtractions below thus have an effect only for an expired entry that
  // still has samples.
  const int32_t count = sampleCountOf(entry);
  if (me->_queryConditionFilterMask != 0) {
    for (Sample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) {
      PRESCstReaderCollator_removeSampleFromQueryConditionCounts(me, instance, s, w.queryConditionState, kReadOrTake);
      PRESCstReaderCollator_removeSampleFromQueryConditionFilters(me, s);
    }
  }
  if (me->_indexCount > 0) {
    PRESCstReaderCollator_removeEntryFromIndexManager(me->_indexManager, entry);
  }
  unlinkVisibleEntry(me, entry);
  if (entry->isCounted) {
    instance->visibleSampleCount -= count;
  }
  me->_polledSampleCount -= count;
  // Samples lent by this very call keep loanCount above 0, so an entry emptied by a take normally
  // waits here for finish. An expired entry without loans is returned at once.
  if (entry->loanCount == 0) {
    instance->sampleCount -= count;
    if (entry->isCounted) {
      instance->resourceSampleCount -= count;
      me->_sampleCount -= count;
    }
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    applyPurgeVerdict(me, instance);
  }
}

// Visits the samples of an entry in a plain walk. False when the walk must end.
bool visitEntry(Walk &w, Entry *entry) {
  // Expiry is judged once per entry. An expired one lends nothing and goes straight to afterEntry,
  // which removes it.
  const bool expired = entryExpired(w, entry);
  if (!expired) {
    // The successor is fetched before the visit, because a take unlinks the sample and a later
    // step could not follow its node.
    for (Sample *s = firstSampleOf(entry); s != nullptr && *w.n < w.limit && !w.lendingStopped;) {
      Sample *next = nextSampleOf(s);
      const Visit v = visitSample(w, entry, s);
      if (v == Visit::Fail) {
        w.failed = true;
        break;
      }
      if (v == Visit::Stop) {
        break;
      }
      s = next;
    }
  }
  afterEntry(w, entry, expired);
  // A reached limit does not count as an end. The entries that follow then lend nothing, but those
  // that have expired are still cleared away.
  return !w.failed && !w.groupEnded;
}

// A source of samples driven by filter nodes or by the index.
struct NodeSource {
  // FilterInstances follows one filter's instances and the samples under each, FilterSamples a
  // flat chain of one filter's samples, and Index an array found by an index condition.
  enum Kind { FilterInstances, FilterSamples, Index } kind;
  InstanceNode *instanceNode = nullptr;
  SampleNode *node = nullptr;
  // Set for a read of one given instance: the source then ends with that instance instead of
  // moving to the next in the filter.
  bool singleInstance = false;
  PRESReaderQueueIndexedSampleIterator iterator{};
  Sample *indexed = nullptr;

  Sample *current() const {
    if (kind == Index) return indexed;
    return node != nullptr ? node->sample : nullptr;
  }
  // Steps to the next sample; false when there is none (moving to the next instance node only when
  // allowed).
  bool next(bool mayChangeInstance) {
    if (kind == Index) {
      indexed = static_cast<Sample *>(PRESReaderQueueIndexedSampleIterator_next(&iterator));
      return indexed != nullptr;
    }
    // The cast needs the list node to be the first member of the filter node. Running past the
    // last sample gives null, which either ends the source or leads on to the next instance.
    node = node != nullptr ? reinterpret_cast<SampleNode *>(node->node.next) : nullptr;
    if (node == nullptr && kind == FilterInstances && !singleInstance && mayChangeInstance && instanceNode != nullptr) {
      instanceNode = reinterpret_cast<InstanceNode *>(instanceNode->node.next);
      node = instanceNode != nullptr ? reinterpret_cast<SampleNode *>(REDAInlineList_getFirst(&instanceNode->sampleList))
                                     : nullptr;
      // A filter lists an instance only while it has matching samples there, so an empty one means
      // that the bookkeeping disagrees. The source is marked inconsistent and nodeWalk turns this
      // into a failure.
      if (instanceNode != nullptr && node == nullptr) {
        PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "filter has non-zero size but no samples");
        inconsistent = true;
        return false;
      }
    }
    return node != nullptr;
  }
  // Separates a broken filter from an ordinary end of the source, since next returns false for
  // both.
  bool inconsistent = false;
};

// oneInstance (next-instance mode): the walk moves on to a further instance only while nothing
// has been lent since it began, so that one call lends the samples of one instance.
void nodeWalk(Walk &w, NodeSource &src, bool orderZeroWithoutHandle, bool oneInstance = false) {
  // The fill on entry, compared later to see whether this walk has lent anything yet. A caller's
  // earlier samples do not count.
  const int32_t start = *w.n;
  while (!w.failed && !w.groupEnded) {
    Sample *first = src.current();
    if (first == nullptr) {
      break;
    }
    Entry *entry = first->entry;
    // The source yields samples, but expiry belongs to the entry, so it is decided once for the
    // whole run of samples that share it.
    const bool expired = entryExpired(w, entry);
    // The samples of this entry in the source, visited while they come.
    for (;;) {
      Sample *s = src.current();
      if (s == nullptr || s->entry != entry) {
        break;
      }
      // In instance order the source may not step to another instance once the limit is reached.
      // It still finishes the present one.
      const bool allowInstanceChange = !orderZeroWithoutHandle || *w.n < w.limit;
      // The source steps on before the visit. A take removes the sample's filter nodes, and a
      // source still standing on one of them could not continue.
      src.next(allowInstanceChange);
      // Samples past the limit are stepped over without being lent, so that the run ends and the
      // entry gets its closing step below.
      if (!expired && *w.n < w.limit && !w.lendingStopped) {
        const Visit v = visitSample(w, entry, s);
        if (v == Visit::Fail) {
          w.failed = true;
          break;
        }
      }
      if (src.inconsistent) {
        break;
      }
    }
    // Called when the source has left the entry, so that a removal here does not pull samples from
    // under the inner loop.
    afterEntry(w, entry, expired);
    if (src.inconsistent) {
      if (w.failReason != nullptr) *w.failReason = PRES_RETCODE_INCONSISTENT;
      w.failed = true;
      break;
    }
    // Applies to instance filters when the limit is reached or, in next-instance mode, when
    // something has been lent. The walk ends as soon as the source points to a different instance
    // or to nothing.
    if (((orderZeroWithoutHandle && *w.n >= w.limit) || (oneInstance && *w.n > start)) &&
        src.kind == NodeSource::FilterInstances) {
      // No further instance once the limit is reached: the rest of this instance only.
      Sample *s = src.current();
      if (s == nullptr || s->entry->instance != entry->instance) {
        break;
      }
    }
  }
}

}  // namespace

// Both out pointers must refer to null on entry, so that an array the caller still holds is not
// overwritten and lost.
int PRESCstReaderCollator_getSampleArrays(PRESCstReaderCollator *me, void ***infoArray, void ***dataArray) {
  constexpr const char *METHOD = "PRESCstReaderCollator_getSampleArrays";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, infoArray == nullptr || *infoArray != nullptr,
                             "infoArray == ((void *)0) || *infoArray != ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, dataArray == nullptr || *dataArray != nullptr,
                             "dataArray == ((void *)0) || *dataArray != ((void *)0)", return 0);
  return PRESStore_getSampleArrays(me, infoArray, dataArray, PRESLog_SUBMODULE_COLLATOR, METHOD);
}

// Brings the states in an information record up to date with the sample as it is now. If the
// sample has no entry or instance, the view and instance state in the record are left as they
// were.
void PRESCstReaderCollator_loanedSampleInfoFromSample(PRESSampleInfo *loanedSampleInfo,
                                                      const PRESCstReaderCollatorSample *sample) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_loanedSampleInfoFromSample",
                             loanedSampleInfo == nullptr || sample == nullptr,
                             "loanedSampleInfo == ((void *)0) || sample == ((void *)0)", return);
  const Entry *entry = sample->entry;
  loanedSampleInfo->sample_state = sample->sampleState;
  if (entry != nullptr && entry->instance != nullptr) {
    loanedSampleInfo->view_state = entry->instance->viewState;
    loanedSampleInfo->instance_state = entry->instance->instanceState;
  }
  PRESStore_fillSampleIdentity(loanedSampleInfo, sample, entry, sample->originalVirtualSn);
}

// Settles the limit and the arrays first, then the order, then runs one walk, and computes the
// ranks at the end. A null array is borrowed from the pool; an array passed in is kept and filled
// from *dataCount on. On success n may be 0, so callers must look at the count.
int PRESCstReaderCollator_readOrTake(PRESCstReaderCollator *me, int32_t *successReason, int32_t *failReason,
                                     void ***dataArray, int32_t *dataCount, void ***infoArray, int32_t *infoCount,
                                     int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                     int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                                     int32_t queryConditionIndex, PRESPsIndexCondition *indexCondition,
                                     uint32_t *readConditionState, uint32_t *queryConditionState,
                                     PRESTypePluginInstanceHandle *outputHandle, int nextInstance, int take,
                                     REDAWorker *worker) {
  // Preset so that an exit without a more specific reason still reports an error. The exits for a
  // missing instance and for an inconsistency overwrite it.
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  PRES_COLLATOR_PRECONDITION(kReadOrTake,
                             me == nullptr || dataArray == nullptr || dataCount == nullptr || infoArray == nullptr ||
                                 infoCount == nullptr || (indexCondition != nullptr && handle != nullptr),
                             "me == ((void *)0) || dataArray == ((void *)0) || dataCount == ((void *)0) || infoArray "
                             "== ((void *)0) || infoCount == ((void *)0) || (indexCondition != ((void *)0) && handle "
                             "!= ((void *)0))",
                             return 0);
  HeapActivity activity(me, kReadOrTake);
  // Kept so that an early exit can hand the counts back as they came, with the caller's earlier
  // samples intact.
  const int32_t initialFill = *dataCount;
  const int32_t q = queryConditionIndex;
  // The index must be in range and its filter active. An index of 0 or more that fails this test
  // is not an error: the call ends below with success and no samples.
  const bool withQuery = q >= 0 && q < me->_property.maxQueryConditionFilters &&
                         (me->_queryConditionFilterMask & (1u << q)) != 0;
  // Record which arrays were borrowed by this call. The early exit returns those alone and leaves
  // arrays supplied by the caller in place.
  bool lentData = false, lentInfo = false;
  void **sampleArray = nullptr;
  // Common way out before anything has been lent, for failures and for empty successes alike. It
  // restores the counts, gives back what was borrowed and still reports the read-condition state,
  // because expired entries may have been removed meanwhile.
  auto shortExit = [&](int result) {
    *dataCount = initialFill;
    *infoCount = initialFill;
    if (lentData) {
      REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, *dataArray);
      *dataArray = nullptr;
    }
    if (lentInfo) {
      REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, *infoArray);
      *infoArray = nullptr;
    }
    if (sampleArray != nullptr) REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, sampleArray);
    if (readConditionState != nullptr) *readConditionState = me->_readConditionState;
    if (result && successReason != nullptr) *successReason = PRES_RETCODE_OK;
    return result;
  };
  // A handle that names no instance is refused whether or not the reader holds samples (an empty
  // reader used to answer it with no data).
  if (handle != nullptr && !nextInstance) {
    const MIGRtpsKeyHash keyHash = keyHashFromHandle(*handle);
    KeyedEntry *keyed = PRESCstReaderCollator_findInstance(me, &keyHash);
    if (keyed == nullptr || keyed->registeredInstance == nullptr) {
      PRES_COLLATOR_WARNING(kReadOrTake, &QEX_LOG_ANY_s, "no such instance");
      if (failReason != nullptr) *failReason = PRES_RETCODE_NO_INSTANCE;
      return shortExit(0);
    }
  }
  // A query whose member list is empty has no matching sample, so the call succeeds without
  // borrowing arrays or walking.
  if (maxSamples == 0 || (q >= 0 && (!withQuery || REDAInlineList_getFirst(&me->_queryConditionFilterInfo[q].memberList) == nullptr))) {
    return shortExit(1);
  }
  // Computed in 64 bits so that the sum cannot overflow. With 10 visible samples, 2 slots filled
  // and maxSamples 5, the limit is 5 and three samples can be added.
  int64_t limit = static_cast<int64_t>(me->_polledSampleCount) + initialFill;
  // -1 means no cap from the caller. The reader's own maxSamplesPerRead applies in either case,
  // and a negative result is clamped to 0.
  if (maxSamples != -1 && maxSamples < limit) limit = maxSamples;
  if (me->_property.maxSamplesPerRead < limit) limit = me->_property.maxSamplesPerRead;
  const int32_t L = static_cast<int32_t>(limit < 0 ? 0 : limit);
  if (L != 0) {
    // The two arrays are tested separately, since a caller may supply one or both. A borrowed
    // array starts at a fill of 0.
    if (*dataArray == nullptr) {
      *dataArray = static_cast<void **>(REDAFastBufferPool_getBuffer(me->_ptrArrayPool));
      if (*dataArray == nullptr) {
        PRES_COLLATOR_WARNING(kReadOrTake, &QEX_LOG_CREATION_FAILURE_s, "data array");
        return shortExit(0);
      }
      lentData = true;
      *dataCount = 0;
    }
    if (*infoArray == nullptr) {
      *infoArray = static_cast<void **>(REDAFastBufferPool_getBuffer(me->_ptrArrayPool));
      if (*infoArray == nullptr) {
        PRES_COLLATOR_WARNING(kReadOrTake, &QEX_LOG_CREATION_FAILURE_s, "info array");
        return shortExit(0);
      }
      lentInfo = true;
      *infoCount = 0;
    }
    // Working space for the samples that the index finds. It is separate from the data array and
    // goes back to the pool on both ways out.
    if (indexCondition != nullptr) {
      sampleArray = static_cast<void **>(REDAFastBufferPool_getBuffer(me->_ptrArrayPool));
      if (sampleArray == nullptr) {
        PRES_COLLATOR_WARNING(kReadOrTake, &QEX_LOG_CREATION_FAILURE_s, "reader queue sample array");
        return shortExit(0);
      }
    }
  }
  int32_t n = *dataCount;
  // Start of the records added by this call. Ranks and the loan count cover the range from here to
  // n, so earlier records of the caller are not processed twice.
  const int32_t first = n;
  Walk w;
  w.me = me;
  w.sMask = sampleStateMask;
  w.vMask = viewStateMask;
  w.iMask = instanceStateMask;
  w.take = take;
  w.limit = L;
  w.n = &n;
  w.data = *dataArray;
  w.info = *infoArray;
  w.successReason = successReason;
  w.failReason = failReason;
  w.queryConditionState = queryConditionState;
  w.worker = worker;
  // Holds for exactly this mask. If READ is asked for as well, the walk must start at the first
  // entry, since the unread cursor skips fully read ones.
  const bool notReadOnly = sampleStateMask == PRES_NOT_READ_SAMPLE_STATE;
  int32_t order = 0;
  // 0 walks by instance, 1 in reception order, and 2 or 3 in group order. A plain read of one
  // instance keeps 0, because it has its own walk.
  if (me->_property.presentationQos.orderedAccess && (handle == nullptr || withQuery)) {
    order = me->_property.presentationQos.accessScope;
  }
  // With a single visible sample both orders give the same result, and the reception chain reaches
  // it directly. A query is left out because its member list is read as instance nodes or as
  // sample nodes depending on the order.
  if (order == 0 && !withQuery && me->_polledSampleCount == 1) order = 1;
  if (indexCondition != nullptr) order = 1;
  // Group order.
  Entry *groupStart = nullptr;
  if ((order == 2 || order == 3) && me->_virtualWriterList != nullptr &&
      me->_virtualWriterList->groupSampleList.iteratorFactory != nullptr) {
    auto *iterator = static_cast<PRESPsReaderQueueGroupSampleIterator *>(REDAWorker_assertObject(
        worker, static_cast<REDAObjectPerWorker *>(me->_virtualWriterList->groupSampleList.iteratorFactory)));
    if (iterator == nullptr) {
      PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "!create worker-specific object");
      return shortExit(0);
    }
    // Group order needs an open group access by this worker. Without one the walk falls back to
    // reception order.
    if (iterator->accessCount > 0) {
      PRESPsReaderQueueGroupSampleIterator_reposition(iterator, sampleStateMask, viewStateMask, instanceStateMask);
      Entry *current = entryOfGroupSample(iterator->current);
      // The group's next matching sample belongs to another reader or there is none. This reader
      // has nothing to deliver yet, so the call succeeds with no samples.
      if (current == nullptr || current->collator != me) {
        return shortExit(1);
      }
      w.group = iterator;
      groupStart = current;
    } else {
      order = 1;
    }
  } else if (order == 2 || order == 3) {
    order = 1;
  }
  if (L != 0) {
    // The walks.
    if (indexCondition != nullptr) {
      int32_t count = 0;
      // Collects at most L samples that meet the condition. An empty result is no error and leaves
      // n as it is.
      PRESReaderQueueIndexManager_getSamplesWithCondition(me->_indexManager, sampleArray, &count, L, indexCondition);
      if (count > 0) {
        NodeSource src{NodeSource::Index};
        PRESReaderQueueIndexedSampleIterator_init(&src.iterator, sampleArray, count);
        src.indexed = static_cast<Sample *>(PRESReaderQueueIndexedSampleIterator_next(&src.iterator));
        if (src.indexed == nullptr) {
          PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "index has non-zero size but no samples");
          if (failReason != nullptr) *failReason = PRES_RETCODE_INCONSISTENT;
          return shortExit(0);
        }
        nodeWalk(w, src, false);
      }
    } else if (handle != nullptr && !nextInstance) {
      const MIGRtpsKeyHash keyHash = keyHashFromHandle(*handle);
      KeyedEntry *keyed = PRESCstReaderCollator_findInstance(me, &keyHash);
      if (keyed == nullptr || keyed->registeredInstance == nullptr) {
        PRES_COLLATOR_WARNING(kReadOrTake, &QEX_LOG_ANY_s, "no such instance");
        if (failReason != nullptr) *failReason = PRES_RETCODE_NO_INSTANCE;
        return shortExit(0);
      }
      Instance *instance = keyed->registeredInstance;
      if (withQuery) {
        InstanceNode *node = instance->filteredSampleCounts != nullptr ? instance->filteredSampleCounts[q].node : nullptr;
        // The instance exists, but none of its samples passes the query, which is a success
        // without data.
        if (node == nullptr) {
          return shortExit(1);
        }
        NodeSource src{NodeSource::FilterInstances};
        src.instanceNode = node;
        // Keeps the walk inside the instance the caller named, as the filter also chains the other
        // instances that have matches.
        src.singleInstance = true;
        src.node = reinterpret_cast<SampleNode *>(REDAInlineList_getFirst(&node->sampleList));
        if (src.node == nullptr) {
          PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "filter instance has non-zero size but no samples");
          if (failReason != nullptr) *failReason = PRES_RETCODE_INCONSISTENT;
          return shortExit(0);
        }
        nodeWalk(w, src, false);
      } else {
        for (Entry *e = startOfInstance(instance, notReadOnly); e != nullptr;) {
          // Fetched ahead, because the visit may unlink the entry and return it.
          Entry *next = nextInInstance(e);
          if (!visitEntry(w, e)) break;
          e = next;
        }
      }
    } else if (handle != nullptr && nextInstance) {
      // Nil on return tells nextInstanceCall that no further instance follows. It must be set
      // before the search, which may end without finding one.
      if (outputHandle != nullptr) *outputHandle = PRES_CST_READER_COLLATOR_NIL_HANDLE;
      const MIGRtpsKeyHash keyHash = keyHashFromHandle(*handle);
      // Continues across buckets: the instances of later buckets follow in table order.
      for (REDASkiplistNode *node = positionAfterKey(me, &keyHash, handleIsNil(*handle)); node != nullptr;) {
        KeyedEntry *keyed = keyedEntryOfNode(node);
        Instance *instance = keyed != nullptr ? keyed->registeredInstance : nullptr;
        // Instances without visible entries are passed over, so they do not cost the caller a
        // round.
        if (instance != nullptr && REDAInlineList_getFirst(&instance->entryList) != nullptr) {
          if (!withQuery) {
            // Reported even if no sample of the instance matches the masks, so that
            // nextInstanceCall can resume the search behind it.
            if (outputHandle != nullptr) handleFromKeyHash(outputHandle, keyed->keyHash, isValidWordOf(me));
            for (Entry *e = firstEntryOf(instance); e != nullptr;) {
              Entry *next = nextInInstance(e);
              if (!visitEntry(w, e)) break;
              e = next;
            }
            // One call covers one instance, including the case where it lent nothing.
            break;
          }
          // With a query the output handle stays nil. nodeWalk itself moves on to further
          // instances in the filter until one has lent something, so no second round is needed.
          InstanceNode *fnode = instance->filteredSampleCounts != nullptr ? instance->filteredSampleCounts[q].node : nullptr;
          if (fnode != nullptr) {
            NodeSource src{NodeSource::FilterInstances};
            src.instanceNode = fnode;
            src.node = reinterpret_cast<SampleNode *>(REDAInlineList_getFirst(&fnode->sampleList));
            if (src.node == nullptr) {
              PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "filter instance has non-zero size but no samples");
              if (failReason != nullptr) *failReason = PRES_RETCODE_INCONSISTENT;
              return shortExit(0);
            }
            nodeWalk(w, src, true, true);
            break;
          }
        }
        // Passing the last node sets node to null, which ends the loop with the output handle
        // still nil.
        if (!REDAHashedSkiplist_gotoNextNode(me->_keyedList, &node)) node = nullptr;
      }
    } else if (withQuery && order == 0) {
      // In instance order the member list is read as instance nodes, each with its own list of
      // samples. The branch after this one reads it as a flat list of sample nodes.
      auto *instanceNode =
          reinterpret_cast<InstanceNode *>(REDAInlineList_getFirst(&me->_queryConditionFilterInfo[q].memberList));
      if (instanceNode == nullptr) {
        PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "filter has non-zero size but no instances");
        if (failReason != nullptr) *failReason = PRES_RETCODE_INCONSISTENT;
        return shortExit(0);
      }
      NodeSource src{NodeSource::FilterInstances};
      src.instanceNode = instanceNode;
      src.node = reinterpret_cast<SampleNode *>(REDAInlineList_getFirst(&instanceNode->sampleList));
      if (src.node == nullptr) {
        PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "filter has non-zero size but no samples");
        if (failReason != nullptr) *failReason = PRES_RETCODE_INCONSISTENT;
        return shortExit(0);
      }
      nodeWalk(w, src, true);
    } else if (withQuery) {
      NodeSource src{NodeSource::FilterSamples};
      src.node = reinterpret_cast<SampleNode *>(REDAInlineList_getFirst(&me->_queryConditionFilterInfo[q].memberList));
      if (src.node == nullptr) {
        PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_FAILURE_s, "filter has non-zero size but no samples");
        if (failReason != nullptr) *failReason = PRES_RETCODE_INCONSISTENT;
        return shortExit(0);
      }
      nodeWalk(w, src, false);
    } else if (order == 0) {
      // Instance by instance.
      if (me->_property.instanceOrderByKeyHash) {
        REDASkiplistNode *node = nullptr;
        REDAHashedSkiplist_gotoTopNode(me->_keyedList, &node);
        // Goes through the instances in the order of the key table. Unlike a single entry visit,
        // this loop does end at the limit, so instances behind it are not searched for expired
        // entries.
        while (!w.failed && n < L && REDAHashedSkiplist_gotoNextNode(me->_keyedList, &node)) {
          Instance *instance = keyedEntryOfNode(node)->registeredInstance;
          if (instance == nullptr) continue;
          for (Entry *e = startOfInstance(instance, notReadOnly); e != nullptr;) {
            Entry *next = nextInInstance(e);
            if (!visitEntry(w, e)) break;
            e = next;
          }
        }
      } else {
        for (REDAInlineListNode *in = REDAInlineList_getFirst(&me->_nonEmptyInstanceList);
             in != nullptr && !w.failed && n < L;) {
          Instance *instance = instanceOfNonEmptyNode(in);
          // Fetched before the visits, since taking the instance's last sample removes it from
          // this list.
          REDAInlineListNode *nextInstanceNode = in->next;
          Entry *e = startOfInstance(instance, notReadOnly);
          // No unread entry is normal for an instance that has been fully read, and the walk just
          // moves on. No entry at all contradicts the list, so the instance is unlinked and the
          // walk ends.
          if (e == nullptr && firstEntryOf(instance) == nullptr) {
            PRES_COLLATOR_ERROR(kReadOrTake, &QEX_LOG_ANY_s, "unexpected empty instance");
            REDAInlineList_removeNodeEA(&me->_nonEmptyInstanceList, in);
            break;
          }
          while (e != nullptr) {
            Entry *next = nextInInstance(e);
            if (!visitEntry(w, e)) break;
            e = next;
          }
          in = nextInstanceNode;
        }
      }
    } else {
      // Starts at the group's position if there is one, otherwise at the first unread entry when
      // that is enough, and else at the oldest.
      Entry *e = groupStart != nullptr ? groupStart : (notReadOnly ? me->_firstUnreadEntry : me->_polledEntryFirst);
      while (e != nullptr) {
        Entry *next = e->polledNext;
        if (!visitEntry(w, e)) break;
        // The cursor has moved during the visit. If the group's next sample is not ours, going on
        // would lend samples ahead of another reader's.
        if (w.group != nullptr) {
          Entry *current = entryOfGroupSample(w.group->current);
          if (current == nullptr || current->collator != me) break;
        }
        e = next;
      }
    }
  }
  // A walk that found an inconsistency or could not record a read number after lending keeps what
  // it lent: the loans end through finish as always, and the records go back to the pool there.
  if (w.failed && n == first) {
    return shortExit(0);
  }
  // After a shortage the reason was already set to out of resources and must not be overwritten
  // with success.
  if (!w.lendingStopped && successReason != nullptr) *successReason = PRES_RETCODE_OK;
  *dataCount = n;
  *infoCount = n;
  // Nothing was lent and there was nothing before, so borrowed arrays go back now and the caller
  // has no arrays to return.
  if (n == 0) {
    if (lentData) {
      REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, *dataArray);
      *dataArray = nullptr;
    }
    if (lentInfo) {
      REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, *infoArray);
      *infoArray = nullptr;
    }
  }
  if (sampleArray != nullptr) REDAFastBufferPool_returnBuffer(me->_ptrArrayPool, sampleArray);
  // Runs after the walk because ranks look backwards: a sample's rank depends on how many samples
  // of its instance came after it.
  for (int32_t i = first; i < n; ++i) {
    auto *info = static_cast<PRESSampleInfo *>((*infoArray)[i]);
    auto *sample = static_cast<Sample *>(info->sample);
    Instance *instance = sample->entry->instance;
    // Three samples of one instance get the ranks 2, 1 and 0: the number of later samples of the
    // same instance in this result.
    info->sample_rank = --instance->collectionCount;
    const int32_t recordSum = info->disposed_generation_count + info->no_writers_generation_count;
    // The distance in generations to the last sample lent for the instance. If this record sums to
    // 1 and the last one to 3, the rank is 2.
    info->generation_rank =
        instance->lastCollectionDisposedGeneration + instance->lastCollectionNoWritersGeneration - recordSum;
    // The same distance to the instance as it is now. With a record sum of 1 and a present sum of
    // 4, the absolute rank is 3.
    info->absolute_generation_rank = instance->disposedGeneration + instance->noWritersGeneration - recordSum;
    // Rank 0 means that a sample of the present generation has been delivered, so the instance is
    // no longer new. A sample from an older generation does not prove that. The change waits until
    // the walk is over, so all samples of this call were lent under the earlier view state.
    if (info->absolute_generation_rank == 0 && instance->viewState != PRES_NOT_NEW_VIEW_STATE) {
      PRESCstReaderCollator_changeInstanceState(me, instance, PRES_NOT_NEW_VIEW_STATE, instance->instanceState,
                                                queryConditionState, "readOrTake exit ->NOT_NEW");
      if (me->_indexCount > 0) {
        PRESCstReaderCollator_updateInstanceInIndexManager(me, instance);
      }
    }
  }
  // Counts the records added here. finish subtracts the records it accepts, so both sides use the
  // same unit.
  me->_outstandingLoanCount += n - first;
  // Read after the view states have changed, so that the caller sees the state with those changes
  // included.
  if (readConditionState != nullptr) *readConditionState = me->_readConditionState;
  if (w.failed) {
    // The inconsistency is reported beside what was lent.
    if (successReason != nullptr) *successReason = PRES_RETCODE_OK;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Wrappers
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_read(PRESCstReaderCollator *me, int32_t *successReason, void ***dataArray,
                               int32_t *dataCount, void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                               int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                               int32_t queryConditionIndex, PRESPsIndexCondition *indexCondition,
                               uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_read",
                             me == nullptr || dataArray == nullptr || dataCount == nullptr || infoArray == nullptr ||
                                 infoCount == nullptr,
                             "me == ((void *)0) || dataArray == ((void *)0) || dataCount == ((void *)0) || infoArray "
                             "== ((void *)0) || infoCount == ((void *)0)",
                             return 0);
  // No handle is passed, so the walk covers all instances. A reason for failure is not offered to
  // callers of this variant, who see the zero result alone.
  return PRESCstReaderCollator_readOrTake(me, successReason, nullptr, dataArray, dataCount, infoArray, infoCount,
                                          maxSamples, nullptr, sampleStateMask, viewStateMask, instanceStateMask,
                                          queryConditionIndex, indexCondition, readConditionState, queryConditionState,
                                          nullptr, 0, 0, worker);
}

// Differs from the read in the take flag: lent samples leave the visible set at once, and finish
// gives back their memory.
int PRESCstReaderCollator_take(PRESCstReaderCollator *me, int32_t *successReason, void ***dataArray,
                               int32_t *dataCount, void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                               int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                               int32_t queryConditionIndex, PRESPsIndexCondition *indexCondition,
                               uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_take",
                             me == nullptr || dataArray == nullptr || dataCount == nullptr || infoArray == nullptr ||
                                 infoCount == nullptr,
                             "me == ((void *)0) || dataArray == ((void *)0) || dataCount == ((void *)0) || infoArray "
                             "== ((void *)0) || infoCount == ((void *)0)",
                             return 0);
  return PRESCstReaderCollator_readOrTake(me, successReason, nullptr, dataArray, dataCount, infoArray, infoCount,
                                          maxSamples, nullptr, sampleStateMask, viewStateMask, instanceStateMask,
                                          queryConditionIndex, indexCondition, readConditionState, queryConditionState,
                                          nullptr, 0, 1, worker);
}

namespace {

// Text for the log alone. The test itself is handleIsNil in instanceCall, so both have to be
// changed together.
const char *const kInstancePrecondition =
    "me == ((void *)0) || dataArray == ((void *)0) || dataCount == ((void *)0) || infoArray == ((void *)0) || "
    "infoCount == ((void *)0) || handle == ((void *)0) || (((handle)->isValid - (&nilHandle)->isValid) ? "
    "((handle)->isValid - (&nilHandle)->isValid) : ((((&(handle)->keyHash)->length < "
    "(&(&nilHandle)->keyHash)->length) ? -1 : ((&(handle)->keyHash)->length > (&(&nilHandle)->keyHash)->length) ? 1 "
    ": ((((&(handle)->keyHash)->length) == 0) ? 0 : memcmp((&(handle)->keyHash)->value, "
    "(&(&nilHandle)->keyHash)->value, (&(handle)->keyHash)->length))))) == 0";

// Shared by reading and taking one instance. A nil handle is refused here, whereas the
// next-instance calls accept it as the start of the table.
int instanceCall(PRESCstReaderCollator *me, int32_t *successReason, int32_t *failReason, void ***dataArray,
                 int32_t *dataCount, void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                 const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask, int32_t viewStateMask,
                 int32_t instanceStateMask, int32_t queryConditionIndex, uint32_t *readConditionState,
                 uint32_t *queryConditionState, REDAWorker *worker, int take, const char *method) {
  PRES_COLLATOR_PRECONDITION(method,
                             me == nullptr || dataArray == nullptr || dataCount == nullptr || infoArray == nullptr ||
                                 infoCount == nullptr || handle == nullptr || handleIsNil(*handle),
                             kInstancePrecondition, return 0);
  return PRESCstReaderCollator_readOrTake(me, successReason, failReason, dataArray, dataCount, infoArray, infoCount,
                                          maxSamples, handle, sampleStateMask, viewStateMask, instanceStateMask,
                                          queryConditionIndex, nullptr, readConditionState, queryConditionState,
                                          nullptr, 0, take, worker);
}

int nextInstanceCall(PRESCstReaderCollator *me, int32_t *successReason, void ***dataArray, int32_t *dataCount,
                     void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                     const PRESTypePluginInstanceHandle *handle, int32_t sampleStateMask, int32_t viewStateMask,
                     int32_t instanceStateMask, int32_t queryConditionIndex, uint32_t *readConditionState,
                     uint32_t *queryConditionState, REDAWorker *worker, int take, const char *method) {
  PRES_COLLATOR_PRECONDITION(method,
                             me == nullptr || dataArray == nullptr || dataCount == nullptr || infoArray == nullptr ||
                                 infoCount == nullptr || handle == nullptr,
                             "me == ((void *)0) || dataArray == ((void *)0) || dataCount == ((void *)0) || infoArray "
                             "== ((void *)0) || infoCount == ((void *)0) || handle == ((void *)0)",
                             return 0);
  // The loop needs the reason to recognise a shortage, so a local one stands in when the caller
  // passes null.
  int32_t localReason = 0;
  int32_t *reason = successReason != nullptr ? successReason : &localReason;
  // A copy moves through the table, and the caller's handle stays unchanged.
  PRESTypePluginInstanceHandle current = *handle;
  const int32_t before = *dataCount;
  // Repeats until an instance lends something or none is left. If A comes first but has no
  // matching samples, the first round lends nothing and reports A; the second starts behind A and
  // looks at B.
  for (;;) {
    PRESTypePluginInstanceHandle output = PRES_CST_READER_COLLATOR_NIL_HANDLE;
    if (!PRESCstReaderCollator_readOrTake(me, reason, nullptr, dataArray, dataCount, infoArray, infoCount, maxSamples,
                                          &current, sampleStateMask, viewStateMask, instanceStateMask,
                                          queryConditionIndex, nullptr, readConditionState, queryConditionState,
                                          &output, 1, take, worker)) {
      return 0;
    }
    // Must be tested before moving on. After a shortage an empty result does not mean that the
    // instance had no match, and the next round would skip its samples.
    if (*reason == PRES_RETCODE_OUT_OF_RESOURCES) {
      return 1;
    }
    current = output;
    // Either samples were added or the search reached the end of the table. Both are a success,
    // told apart by the count.
    if (*dataCount != before || handleIsNil(output)) {
      return 1;
    }
  }
}

}  // namespace

int PRESCstReaderCollator_readInstance(PRESCstReaderCollator *me, int32_t *successReason, int32_t *failReason,
                                       void ***dataArray, int32_t *dataCount, void ***infoArray, int32_t *infoCount,
                                       int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                       int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                                       int32_t queryConditionIndex, uint32_t *readConditionState,
                                       uint32_t *queryConditionState, REDAWorker *worker) {
  return instanceCall(me, successReason, failReason, dataArray, dataCount, infoArray, infoCount, maxSamples, handle,
                      sampleStateMask, viewStateMask, instanceStateMask, queryConditionIndex, readConditionState,
                      queryConditionState, worker, 0, "PRESCstReaderCollator_readInstance");
}

int PRESCstReaderCollator_takeInstance(PRESCstReaderCollator *me, int32_t *successReason, int32_t *failReason,
                                       void ***dataArray, int32_t *dataCount, void ***infoArray, int32_t *infoCount,
                                       int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                       int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                                       int32_t queryConditionIndex, uint32_t *readConditionState,
                                       uint32_t *queryConditionState, REDAWorker *worker) {
  return instanceCall(me, successReason, failReason, dataArray, dataCount, infoArray, infoCount, maxSamples, handle,
                      sampleStateMask, viewStateMask, instanceStateMask, queryConditionIndex, readConditionState,
                      queryConditionState, worker, 1, "PRESCstReaderCollator_takeInstance");
}

int PRESCstReaderCollator_readNextInstance(PRESCstReaderCollator *me, int32_t *successReason, void ***dataArray,
                                           int32_t *dataCount, void ***infoArray, int32_t *infoCount,
                                           int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                           int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                                           int32_t queryConditionIndex, uint32_t *readConditionState,
                                           uint32_t *queryConditionState, REDAWorker *worker) {
  return nextInstanceCall(me, successReason, dataArray, dataCount, infoArray, infoCount, maxSamples, handle,
                          sampleStateMask, viewStateMask, instanceStateMask, queryConditionIndex, readConditionState,
                          queryConditionState, worker, 0, "PRESCstReaderCollator_readNextInstance");
}

int PRESCstReaderCollator_takeNextInstance(PRESCstReaderCollator *me, int32_t *successReason, void ***dataArray,
                                           int32_t *dataCount, void ***infoArray, int32_t *infoCount,
                                           int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                           int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                                           int32_t queryConditionIndex, uint32_t *readConditionState,
                                           uint32_t *queryConditionState, REDAWorker *worker) {
  return nextInstanceCall(me, successReason, dataArray, dataCount, infoArray, infoCount, maxSamples, handle,
                          sampleStateMask, viewStateMask, instanceStateMask, queryConditionIndex, readConditionState,
                          queryConditionState, worker, 1, "PRESCstReaderCollator_takeNextInstance");
}

// Wraps a whole loan in one call: it lends one unread sample, copies it to the caller's buffers
// and ends the loan again. The caller therefore has nothing to finish or return.
int PRESCstReaderCollator_readOrTakeNextSample(PRESCstReaderCollator *me, int *validSample, void *data,
                                               PRESSampleInfo *info, int take, uint32_t *readConditionState,
                                               uint32_t *queryConditionState, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESCstReaderCollator_readOrTakeNextSample";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || validSample == nullptr || data == nullptr || info == nullptr,
                             "me == ((void *)0) || validSample == ((void *)0) || data == ((void *)0) || info == ((void "
                             "*)0)",
                             return 0);
  void **dataArray = nullptr;
  void **infoArray = nullptr;
  int32_t dataCount = 0, infoCount = 0, reason = 0;
  // A limit of 1 with the NOT_READ mask lets the walk start at an unread cursor. The -1 masks
  // accept any view and instance state, and the -1 index means no query.
  if (!PRESCstReaderCollator_readOrTake(me, &reason, nullptr, &dataArray, &dataCount, &infoArray, &infoCount, 1,
                                        nullptr, PRES_NOT_READ_SAMPLE_STATE, -1, -1, -1, nullptr, readConditionState,
                                        queryConditionState, nullptr, 0, take, worker) ||
      reason == PRES_RETCODE_OUT_OF_RESOURCES) {
    // A shortage is treated as a failure here, unlike in the plain read. Anything that was lent is
    // finished first, and then the arrays go back.
    if (dataCount > 0) {
      PRESCstReaderCollator_finish(me, dataArray, dataCount, infoArray, infoCount, readConditionState,
                                   queryConditionState, worker);
    }
    if (dataArray != nullptr || infoArray != nullptr) {
      PRESCstReaderCollator_returnSampleArrays(me, &infoArray, &dataArray);
    }
    return 0;
  }
  // Success without data. The arrays have already gone back to the pool inside readOrTake, which
  // returns borrowed ones when nothing was lent.
  if (dataCount == 0) {
    *validSample = 0;
    return 1;
  }
  // The copy has to be made while the loan is open, as finish may give the sample back. A failed
  // copy does not skip the clean-up below; its result is returned afterwards.
  const int ok = PRESStore_copyOutNextSample(me, validSample, data, info, static_cast<PRESSampleInfo *>(infoArray[0]),
                                             dataArray[0], PRESLog_SUBMODULE_COLLATOR, METHOD);
  PRESCstReaderCollator_finish(me, dataArray, dataCount, infoArray, infoCount, readConditionState, queryConditionState,
                               worker);
  // finish returns the information records but not the arrays that held them, hence this separate
  // step.
  PRESCstReaderCollator_returnSampleArrays(me, &infoArray, &dataArray);
  return ok;
}

int PRESCstReaderCollator_readNextSample(PRESCstReaderCollator *me, int *validSample, void *data, PRESSampleInfo *info,
                                         uint32_t *readConditionState, uint32_t *queryConditionState,
                                         REDAWorker *worker) {
  return PRESCstReaderCollator_readOrTakeNextSample(me, validSample, data, info, 0, readConditionState,
                                                    queryConditionState, worker);
}

int PRESCstReaderCollator_takeNextSample(PRESCstReaderCollator *me, int *validSample, void *data, PRESSampleInfo *info,
                                         uint32_t *readConditionState, uint32_t *queryConditionState,
                                         REDAWorker *worker) {
  return PRESCstReaderCollator_readOrTakeNextSample(me, validSample, data, info, 1, readConditionState,
                                                    queryConditionState, worker);
}

// ---------------------------------------------------------------------------------------------
// Finish
// ---------------------------------------------------------------------------------------------
void PRESCstReaderCollator_finish(PRESCstReaderCollator *me, void **dataArray, int32_t dataCount, void **infoArray,
                                  int32_t infoCount, uint32_t *readConditionState, uint32_t *queryConditionState,
                                  REDAWorker *) {
  constexpr const char *METHOD = "PRESCstReaderCollator_finish";
  // The steps below must keep their order. Persisting and acknowledging still read the samples and
  // entries, which the last step may give back.
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  (void)dataArray;
  (void)dataCount;
  // The information array alone decides what is finished, so without it there is no loan to end.
  if (infoArray == nullptr || infoCount <= 0) {
    if (readConditionState != nullptr) *readConditionState = me->_readConditionState;
    return;
  }
  // Accepts records that belong to this reader and are still present. The last step sets each
  // finished slot to null, so a second pass over the same array skips it.
  auto mine = [&](int32_t i) -> PRESSampleInfo * {
    auto *info = static_cast<PRESSampleInfo *>(infoArray[i]);
    return info != nullptr && info->owner == me ? info : nullptr;
  };
  // 1. Durable reader state with protocol acknowledgement.
  if (usesOdbc(me) && !usesAppAck(me)) {
    // Goes backwards so that higher numbers tend to come first. For samples 5, 6 and 7 of one
    // writer, 7 raises the mark and is persisted once; 6 and 5 are then not above it and cost no
    // write.
    for (int32_t i = infoCount - 1; i >= 0; --i) {
      PRESSampleInfo *info = mine(i);
      if (info == nullptr) continue;
      auto *sample = static_cast<Sample *>(info->sample);
      // A sample may be lent several times. The persisted flag lets it through this step once, and
      // a sample without a known number has nothing to store.
      if (sample == nullptr || sample->persisted || snIsUnknown(sample->originalVirtualSn)) continue;
      Entry *entry = sample->entry;
      auto raise = [&](PRESReaderQueueVirtualWriter *vw, PRESCstReaderCollatorInstanceWriter *iw) {
        if (vw == nullptr) return;
        REDASequenceNumber *mark = nullptr;
        // Outside instance scope there is one mark per virtual writer. In instance scope each
        // instance has its own, held by the instance writer, and without one nothing is raised.
        if (!isInstanceScope(me)) {
          mark = &vw->storedVirtualSn;
        } else if (iw != nullptr) {
          mark = &iw->storedVirtualSn;
        }
        // The mark moves upwards only, so finishing loans out of order cannot set the stored state
        // back.
        if (mark == nullptr || snCompare(sample->originalVirtualSn, *mark) <= 0) return;
        *mark = sample->originalVirtualSn;
        // The virtual writer is what gets persisted, so in instance scope it is given the number
        // and the key hash of the instance concerned just before the write.
        if (isInstanceScope(me)) {
          vw->storedVirtualSn = sample->originalVirtualSn;
          vw->instanceKeyHash = entry->keyHash;
        }
        if (!PRESReaderQueueVirtualReader_persistVirtualWriter(me->_virtualReader, vw, 1)) {
          PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "error persisting virtual writer state");
        }
      };
      raise(entry->originalVirtualWriter, entry->originalInstanceWriter);
      // A sample may have reached the reader through further writers, the committers. Their marks
      // are raised in the same way as the original writer's.
      for (int32_t c = 0; c < sample->committerCount; ++c) {
        raise(sample->committers[c].virtualWriter, sample->committers[c].instanceWriter);
      }
      sample->persisted = 1;
    }
  }
  // 2. Automatic application acknowledgement.
  if (me->_property.reliabilityQos.acknowledgmentKind == PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE) {
    // Distinct writers whose state changed. They are persisted once each after all
    // acknowledgements, instead of once per sample.
    PRESReaderQueueVirtualWriter *changed[PRES_CST_READER_COLLATOR_COMMITTER_MAX * 4] = {};
    int changedCount = 0;
    for (int32_t i = 0; i < infoCount; ++i) {
      PRESSampleInfo *info = mine(i);
      if (info == nullptr) continue;
      auto *sample = static_cast<Sample *>(info->sample);
      Entry *entry = sample != nullptr ? sample->entry : nullptr;
      if (entry == nullptr || entry->originalVirtualWriter == nullptr) continue;
      int modified = 0;
      // A failure is logged and the loop goes on, so one bad sample does not keep the others from
      // being acknowledged or their loans from ending.
      if (!PRESCstReaderCollator_acknowledgeVirtualSample(me, &modified, entry->originalVirtualWriter, nullptr,
                                                          &info->original_publication_virtual_sequence_number, nullptr,
                                                          0)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "error acknowledging sample");
      } else if (modified && usesOdbc(me)) {
        bool listed = false;
        for (int c = 0; c < changedCount; ++c) listed |= changed[c] == entry->originalVirtualWriter;
        if (!listed) {
          // When the fixed table is full, a further writer is persisted at once. That may repeat a
          // write for the same writer, but no change is left out.
          if (changedCount < static_cast<int>(sizeof(changed) / sizeof(changed[0]))) {
            changed[changedCount++] = entry->originalVirtualWriter;
          } else if (!PRESReaderQueueVirtualReader_persistVirtualWriter(me->_virtualReader,
                                                                        entry->originalVirtualWriter, 1)) {
            PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "error persisting virtual writer");
          }
        }
      }
    }
    for (int c = 0; c < changedCount; ++c) {
      if (!PRESReaderQueueVirtualReader_persistVirtualWriter(me->_virtualReader, changed[c], 1)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "error persisting virtual writer");
      }
    }
  }
  // 3. The loans.
  int32_t counted = 0;
  // Ends one loan per record. A sample that was merely read stays visible for later calls; one
  // that is taken or belongs to a removed entry is given back when its last loan ends.
  for (int32_t i = 0; i < infoCount; ++i) {
    PRESSampleInfo *info = mine(i);
    if (info == nullptr) continue;
    ++counted;
    auto *sample = static_cast<Sample *>(info->sample);
    Entry *entry = sample->entry;
    Instance *instance = entry->instance;
    // Concerns a sample that was read and not taken, and whose entry is still visible. The clock
    // is read for such samples alone.
    if (!sample->taken && !entry->removed && !isInfinite(entry->expirationTime)) {
      QEXNtpTime now{};
      me->_clock->getTime(me->_clock, &now);
      if (compareTime(now, entry->expirationTime) >= 0) {
        // Expired while lent: it leaves the counts, the filters and the index like any removed sample.
        removeVisibleSampleFromCounts(me, entry, sample, queryConditionState, METHOD);
        if (sample->sampleState == PRES_READ_SAMPLE_STATE && entry->readCount > 0) --entry->readCount;
        // Marking the sample as taken sends it through the release step below, as if a take had
        // lent it.
        sample->taken = 1;
        REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
        if (entry->isCounted) --instance->visibleSampleCount;
        --me->_polledSampleCount;
        // The last sample is gone, so the entry leaves the lists now. This also sets its removed
        // flag, and the release step below does not unlink it a second time.
        if (sampleCountOf(entry) == 0) {
          unlinkVisibleEntry(me, entry);
        }
      }
    }
    --sample->loanCount;
    --entry->loanCount;
    // Needs the last loan to end. A sample read by one call and taken by another has loanCount 2:
    // the first finish lowers it to 1 and keeps it, the second gives it back. givenBack guards
    // against returning a sample twice.
    if ((sample->taken || entry->removed) && sample->loanCount == 0 && !sample->givenBack) {
      --instance->sampleCount;
      if (entry->isCounted) --instance->resourceSampleCount;
      // A taken sample was unlinked when it was lent. One whose entry was dropped or expired as a
      // whole can still be in the list and is unlinked here.
      if (sample->node.inlineList == &entry->sampleList) {
        REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
      }
      if (entry->isCounted) --me->_sampleCount;
      PRESCstReaderCollator_returnQueueSample(me, entry, sample);
      if (entry->isCounted) {
        --me->_entryCount;
        entryCountChanged(me);
      }
      // The entry goes back with its last sample and last loan. Until then it must stay, since the
      // other lent samples point to it.
      if (sampleCountOf(entry) == 0 && entry->loanCount == 0) {
        if (!entry->removed) {
          // A take emptied it while others were lent: it leaves the visible lists now.
          PRESCstReaderCollator_removeEntryFromReadConditionCount(me, entry, METHOD);
          unlinkVisibleEntry(me, entry);
        }
        PRESCstReaderCollator_returnCollatorEntry(me, entry);
      }
      // Giving back a sample may have been the last thing that kept the instance, so the verdict
      // is applied even if the entry itself remains.
      applyPurgeVerdict(me, instance);
    }
    int32_t *budget = info->valid_data ? &me->_maxInfos : &me->_maxInvalidDataInfos;
    // The counterpart of the lending step. A negative budget is unlimited and must not be raised:
    // -1 would become 0, which means used up, and lending would stop.
    if (*budget >= 0) ++*budget;
    REDAFastBufferPool_returnBuffer(me->_infoPool, info);
    // Cleared because the record is back in the pool and may soon describe another sample.
    infoArray[i] = nullptr;
  }
  // Records that were null or belonged to another reader are not counted, so the total goes down
  // by the loans that really ended.
  me->_outstandingLoanCount -= counted;
  if (readConditionState != nullptr) *readConditionState = me->_readConditionState;
}
