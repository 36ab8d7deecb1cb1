// How visible samples leave the collator besides read and take: expiry (lifespan and the reader
// data lifecycle's purge delays, with the recomputation of expiration times), KEEP_LAST room
// making, the expired samples of a full instance and the purge of disposed instances; and the
// per-instance deadline with the iteration over instances.
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Entry = PRESCstReaderCollatorEntry;
using Sample = PRESCstReaderCollatorSample;
using Instance = PRESCstReaderCollatorRegisteredInstance;
using KeyedEntry = PRESCstReaderCollatorKeyedEntry;

// Upper bound for a finite duration passed to pruneAndUpdate. An infinite duration is accepted
// separately and is not compared with it.
constexpr QEXNtpTime kMaxLease = PRES_CST_READER_COLLATOR_MAX_DURATION;

// The bound is inclusive: an entry that expires at 10 s is expired when now is exactly 10 s. An
// infinite expiration time is tested first, so such an entry is not expired whatever now is.
bool isExpired(const Entry *entry, const QEXNtpTime &now) {
  return !isInfinite(entry->expirationTime) && compareTime(entry->expirationTime, now) <= 0;
}

// Compares word by word in the order host, application, instance, object. pruneAndUpdate uses this
// reading of its guid argument for the lifespan kind, where the four words name a remote writer.
bool wordsEqualGuid(const uint32_t *guid, const MIGRtpsGuid &g) {
  return guid[0] == g.prefix.hostId && guid[1] == g.prefix.appId && guid[2] == g.prefix.instanceId &&
         guid[3] == g.objectId;
}
// For the instance kinds the same four-word argument carries a key hash instead. The entry's hash
// is first turned into words, so that both sides have the same form when their 16 bytes are
// compared.
bool wordsEqualKeyHash(const uint32_t *guid, const MIGRtpsKeyHash &keyHash) {
  uint32_t words[4];
  keyHashToWords(keyHash, words);
  return std::memcmp(words, guid, sizeof(words)) == 0;
}

QEXNtpTime earlier(const QEXNtpTime &a, const QEXNtpTime &b) { return compareTime(a, b) <= 0 ? a : b; }

// Removes a visible entry (expired, or given up). Returns the samples removed. The purge verdict
// applies to its instance when applyVerdict is set and the entry was given back.
int32_t removeVisibleEntry(Collator *me, Entry *entry, uint32_t *queryConditionState, const char *callingLocation,
                           bool applyVerdict) {
  // The instance pointer is kept in a local because it is still needed after the entry has been
  // given back at the end.
  Instance *instance = entry->instance;
  const int32_t count = sampleCountOf(entry);
  PRESCstReaderCollator_removeEntryFromReadConditionCount(me, entry, callingLocation);
  // With no active query filter the mask is 0 and the walk over the samples is saved. Otherwise
  // each sample leaves the query counts and the filter lists while it is still linked to its
  // entry.
  if (me->_queryConditionFilterMask != 0) {
    for (Sample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) {
      PRESCstReaderCollator_removeSampleFromQueryConditionCounts(me, instance, s, queryConditionState,
                                                                 callingLocation);
      PRESCstReaderCollator_removeSampleFromQueryConditionFilters(me, s);
    }
  }
  unlinkVisibleEntry(me, entry);
  me->_polledSampleCount -= count;
  // _polledSampleCount covers every visible sample, but the per-instance visible count covers
  // counted entries alone. An uncounted entry must therefore leave visibleSampleCount untouched,
  // or the KEEP_LAST decisions that read it would go wrong.
  if (entry->isCounted) {
    instance->visibleSampleCount -= count;
  }
  int32_t removed = 0;
  // A lent entry cannot go back whole. Its samples are unlinked one by one: those without a loan
  // are returned now, and the lent ones keep their memory and their place in sampleCount until
  // finish. With three samples of which one is lent, the result is 2.
  if (entry->loanCount > 0) {
    for (Sample *s = firstSampleOf(entry); s != nullptr;) {
      // The successor is read before the sample is unlinked and perhaps returned, since its node
      // cannot be followed afterwards.
      Sample *next = nextSampleOf(s);
      if (me->_indexCount > 0) {
        PRESCstReaderCollator_removeSampleFromIndexManager(me->_indexManager, s);
      }
      REDAInlineList_removeNodeEA(&entry->sampleList, &s->node);
      s->removed = 1;
      if (s->loanCount == 0) {
        --instance->sampleCount;
        if (entry->isCounted) {
          --instance->resourceSampleCount;
          --me->_sampleCount;
          --me->_entryCount;
          entryCountChanged(me);
        }
        ++removed;
        PRESCstReaderCollator_returnQueueSample(me, entry, s);
      }
      s = next;
    }
    // No purge verdict is applied on this branch, because the loans still hold the entry. finish
    // applies it when it gives back a sample of this entry.
    return removed;
  }
  if (me->_indexCount > 0) {
    PRESCstReaderCollator_removeEntryFromIndexManager(me->_indexManager, entry);
  }
  // Nothing is lent here, so all samples leave the totals at once: a counted entry of three lowers
  // sampleCount, resourceSampleCount and _sampleCount by 3 each.
  instance->sampleCount -= count;
  if (entry->isCounted) {
    instance->resourceSampleCount -= count;
    me->_sampleCount -= count;
  }
  PRESCstReaderCollator_returnCollatorEntry(me, entry);
  // The verdict is the last step, after the last use of the instance and after the counts have
  // reached their new values.
  if (applyVerdict) {
    applyPurgeVerdict(me, instance);
  }
  return count;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared removal steps
// ---------------------------------------------------------------------------------------------
void pres_collator::unlinkVisibleEntry(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry) {
  // Detaches the entry from every place where a walk could meet it: the instance's list, the
  // reception chain and the group list. Sample counts and memory are left to the callers, which
  // adjust the counts and return the entry once no loan holds it.
  Instance *instance = entry->instance;
  if (instance != nullptr) {
    // The unread cursor moves on before the node is unlinked, because its successor is found
    // through that node. If the entry was the last one, the cursor becomes null.
    if (instance->firstNewEntry == entry) {
      instance->firstNewEntry = nextInInstance(entry);
    }
    // The node's list pointer is checked so that an entry not linked in this instance is passed
    // over rather than removed from a list it is not in.
    if (entry->instanceNode.node.inlineList == &instance->entryList) {
      REDAInlineList_removeNodeEA(&instance->entryList, &entry->instanceNode.node);
    }
    // An instance without entries must leave the non-empty list: the instance-order walk of
    // readOrTake treats an empty instance found there as an error and stops.
    if (REDAInlineList_getFirst(&instance->entryList) == nullptr &&
        REDAInlineList_isNodeInList(&me->_nonEmptyInstanceList, &instance->nonEmptyNode)) {
      REDAInlineList_removeNodeEA(&me->_nonEmptyInstanceList, &instance->nonEmptyNode);
    }
    // The instance remembers one entry without data in notAliveEntry. The pointer is cleared here
    // so that it does not outlive the entry.
    if (!entry->hasData && instance->notAliveEntry == entry) {
      instance->notAliveEntry = nullptr;
    }
  }
  if (entry->inPolledList) {
    // Same rule as for the instance cursor, this time in reception order: move the cursor first,
    // then cut the chain link it depends on.
    if (me->_firstUnreadEntry == entry) {
      me->_firstUnreadEntry = entry->polledNext;
    }
    chainUnlink<PRESCstReaderCollatorEntry, &PRESCstReaderCollatorEntry::polledNext,
                &PRESCstReaderCollatorEntry::polledPrevious>(entry, &me->_polledEntryFirst, &me->_polledEntryLast);
    entry->inPolledList = 0;
  }
  if (me->_virtualWriterList != nullptr && entry->groupSample.groupNode.inlineList != nullptr) {
    PRESPsReaderQueueGroupSampleList_removeSample(&me->_virtualWriterList->groupSampleList, &entry->groupSample);
  }
  // The flag outlives the unlinking for a lent entry. finish reads it to know that the samples
  // must be given back when their last loan ends.
  entry->removed = 1;
}

// Takes a single sample out of a visible entry and returns the number of samples given back: 1, or
// 0 when a loan still holds it. The entry stays linked even when this was its last sample, so the
// caller must follow up with removeEmptiedEntry.
int pres_collator::dropVisibleSample(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                     PRESCstReaderCollatorSample *sample, uint32_t *queryConditionState,
                                     const char *callingLocation) {
  Instance *instance = entry->instance;
  removeVisibleSampleFromCounts(me, entry, sample, queryConditionState, callingLocation);
  sample->removed = 1;
  REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
  --me->_polledSampleCount;
  if (entry->isCounted) {
    --instance->visibleSampleCount;
  }
  // Keeps readCount equal to the read samples still in the list. With three samples of which two
  // are read, dropping a read one leaves two samples and readCount 1. The test for a fully read
  // entry compares exactly these two numbers.
  if (sample->sampleState == PRES_READ_SAMPLE_STATE && entry->readCount > 0) {
    --entry->readCount;
  }
  // The sample is out of sight but its memory is still in use, so sampleCount and the resource
  // counts keep it and the caller gets no credit for it.
  if (sample->loanCount > 0) {
    return 0;
  }
  --instance->sampleCount;
  if (entry->isCounted) {
    --instance->resourceSampleCount;
    --me->_entryCount;
    entryCountChanged(me);
    --me->_sampleCount;
  }
  PRESCstReaderCollator_returnQueueSample(me, entry, sample);
  return 1;
}

// Second half of a drop that emptied the entry. The read-condition counts are corrected while the
// entry is still linked, then it is unlinked. A lent entry stays allocated and is returned by
// finish, which also applies the verdict then.
void pres_collator::removeEmptiedEntry(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                       const char *callingLocation) {
  PRESCstReaderCollator_removeEntryFromReadConditionCount(me, entry, callingLocation);
  Instance *instance = entry->instance;
  unlinkVisibleEntry(me, entry);
  if (entry->loanCount == 0) {
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    applyPurgeVerdict(me, instance);
  }
}

// ---------------------------------------------------------------------------------------------
// Pruning
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_pruneAndUpdate(PRESCstReaderCollator *me, const QEXNtpTime *now, int32_t maxRemovedSamples,
                                         int updateExpirations, const uint32_t *guid, int32_t kind,
                                         const QEXNtpTime *duration, int forceWalk, uint32_t *readConditionState,
                                         uint32_t *queryConditionState) {
  constexpr const char *METHOD = "PRESCstReaderCollator_pruneAndUpdate";
  // A removal cap excludes both an update and a forced walk: the loop stops at the cap, whereas an
  // update has to reach all entries. A finite duration must also stay within the largest allowed
  // one.
  if (me == nullptr || now == nullptr || maxRemovedSamples < 0 || (updateExpirations && maxRemovedSamples > 0) ||
      (updateExpirations && duration != nullptr && !isInfinite(*duration) && compareTime(*duration, kMaxLease) > 0) ||
      (maxRemovedSamples > 0 && forceWalk)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_PRECONDITION);
    return 0;
  }
  int32_t removed = 0;
  // When nothing is marked for expiration checks and no walk is forced, the whole list is skipped
  // and the result is 0.
  if (me->_checkExpiration || forceWalk) {
    for (Entry *entry = me->_polledEntryFirst; entry != nullptr;) {
      Entry *next = entry->polledNext;
      bool expired = isExpired(entry, *now);
      // An entry that has already expired is not recalculated, so a longer lifespan or purge delay
      // arriving now cannot bring it back.
      if (!expired && updateExpirations) {
        // Here guid names a remote writer. Its entries take the new lifespan, infinite when
        // duration is null, and entries with data expire at commit time plus lifespan: committed
        // at 100 s with 5 s gives 105 s. Entries without data keep their time, which comes from a
        // purge delay.
        if (kind == PRES_CST_READER_COLLATOR_PRUNE_KIND_LIFESPAN) {
          if (guid == nullptr) {
            PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_PRECONDITION_s, "remoteWriterGuid == ((void *)0)");
          } else if (wordsEqualGuid(guid, entry->remoteWriterGuid)) {
            entry->lifespan = duration != nullptr ? *duration : kInfinite;
            if (entry->hasData) {
              entry->expirationTime = addTime(entry->commitTime, entry->lifespan);
            }
          }
        } else if (kind == PRES_ALIVE_INSTANCE_STATE) {
          if (guid == nullptr) {
            PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_PRECONDITION_s, "remoteWriterGuid == ((void *)0)");
          } else if (wordsEqualKeyHash(guid, entry->keyHash)) {
            // The instance is alive again, so a purge delay no longer applies. Data goes back to
            // its lifespan alone, and an entry without data stops expiring.
            entry->expirationTime = entry->hasData ? addTime(entry->commitTime, entry->lifespan) : kInfinite;
          }
        } else if ((guid == nullptr || wordsEqualKeyHash(guid, entry->keyHash)) && entry->instance != nullptr &&
                   entry->instance->instanceState == kind) {
          // For the other kinds the delay runs from the moment the instance stopped being alive,
          // and a null guid selects all instances in that state. Committed at 100 s with lifespan
          // 30 s gives 130 s; not alive since 110 s with delay 5 s gives 115 s. Data takes the
          // earlier, 115 s, and an entry without data takes the purge time alone.
          const QEXNtpTime purge =
              duration == nullptr || isInfinite(*duration) ? kInfinite : addTime(*duration, entry->instance->notAliveTime);
          entry->expirationTime =
              entry->hasData ? earlier(addTime(entry->commitTime, entry->lifespan), purge) : purge;
        }
        // Tested again because the new time may already have passed; such an entry then goes in
        // this same walk.
        expired = isExpired(entry, *now);
      }
      if (expired) {
        removed += removeVisibleEntry(me, entry, queryConditionState, "pruneAndUpdate", true);
        // A cap of 0 means no cap. The count may overshoot because entries are removed with all
        // their samples: with a cap of 2, an entry of three unlent samples yields 3.
        if (maxRemovedSamples > 0 && removed >= maxRemovedSamples) {
          break;
        }
      }
      entry = next;
    }
  }
  if (readConditionState != nullptr) *readConditionState = me->_readConditionState;
  // With a cap of 0 or 1, a single removed sample is enough for success. With a cap of 5, fewer
  // than 5 removals return 0 although those samples are gone.
  const int32_t target = maxRemovedSamples > 1 ? maxRemovedSamples : 1;
  return removed >= target ? 1 : 0;
}

int PRESCstReaderCollator_pruneByInstance(PRESCstReaderCollator *me,
                                          PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                          const QEXNtpTime *now, int32_t requiredEntryCount,
                                          uint32_t *queryConditionState) {
  PRES_COLLATOR_PRECONDITION(
      "PRESCstReaderCollator_pruneByInstance",
      me == nullptr || instanceEntry == nullptr || now == nullptr || requiredEntryCount < 1,
      "me == ((void *)0) || instanceEntry == ((void *)0) || now == ((void *)0) || requiredEntryCount < 1", return 0);
  // Expired entries are removed in the instance's list order until enough samples have been given
  // back. No purge verdict is applied during this walk, so it does not itself put the instance it
  // is walking up for purging.
  int32_t removed = 0;
  for (Entry *entry = firstEntryOf(instanceEntry); entry != nullptr;) {
    Entry *next = nextInInstance(entry);
    if (isExpired(entry, *now)) {
      removed += removeVisibleEntry(me, entry, queryConditionState, "pruneByInstance", false);
      if (removed >= requiredEntryCount) {
        return 1;
      }
    }
    entry = next;
  }
  return 0;
}

int PRESCstReaderCollator_dropCollatorEntries(PRESCstReaderCollator *me, int32_t *droppedCount,
                                              const MIGRtpsKeyHash *keyHash, uint32_t *readConditionState,
                                              uint32_t *queryConditionState, int32_t requiredCount, int batch) {
  PRES_COLLATOR_PRECONDITION(
      "PRESCstReaderCollator_dropCollatorEntries",
      me == nullptr || keyHash == nullptr || me->_property.historyQos.kind != PRES_KEEP_LAST_HISTORY_QOS,
      "me == ((void *)0) || keyHash == ((void *)0) || me->_property.historyQos.kind != PRES_KEEP_LAST_HISTORY_QOS",
      return 0);
  // The instance of the new sample gives way first, by its oldest counted entry with data. The
  // whole reader is searched if that instance is unknown or has nothing to offer.
  int32_t dropped = 0;
  KeyedEntry *keyed = PRESCstReaderCollator_findInstance(me, keyHash);
  Instance *target = keyed != nullptr ? keyed->registeredInstance : nullptr;
  bool done = false;
  if (target != nullptr && target->visibleSampleCount > 0) {
    Entry *oldest = nullptr;
    for (Entry *e = firstEntryOf(target); e != nullptr; e = nextInInstance(e)) {
      if (e->hasData && e->isCounted && sampleCountOf(e) > 0) {
        oldest = e;
        break;
      }
    }
    if (oldest != nullptr && batch) {
      // In a batch the samples go one at a time, so newer samples of the same batch can stay. Lent
      // samples leave the visible set but add 0 to dropped, and the loop then goes on to the next
      // one.
      for (Sample *s = firstSampleOf(oldest); s != nullptr && dropped < requiredCount;) {
        Sample *next = nextSampleOf(s);
        if (s->hasData) {
          dropped += dropVisibleSample(me, oldest, s, queryConditionState, "dropCollatorEntries drop batch sample");
        }
        s = next;
      }
      if (sampleCountOf(oldest) == 0) {
        removeEmptiedEntry(me, oldest, "dropCollatorEntries drop batch entry");
      }
      // The search ends here even if loans kept dropped below requiredCount. Other instances do
      // not pay for samples that are merely lent.
      done = true;
    } else if (oldest != nullptr) {
      // The oldest entry goes whole.
      const int32_t count = sampleCountOf(oldest);
      Sample *first = firstSampleOf(oldest);
      first->removed = 1;
      if (me->_indexCount > 0) {
        PRESCstReaderCollator_removeSampleFromIndexManager(me->_indexManager, first);
      }
      PRESCstReaderCollator_removeEntryFromReadConditionCount(me, oldest, "dropCollatorEntries drop 1st sample");
      if (me->_queryConditionFilterMask != 0) {
        for (Sample *s = first; s != nullptr; s = nextSampleOf(s)) {
          PRESCstReaderCollator_removeSampleFromQueryConditionCounts(me, target, s, queryConditionState,
                                                                     "dropCollatorEntries drop 1st sample");
          PRESCstReaderCollator_removeSampleFromQueryConditionFilters(me, s);
        }
      }
      unlinkVisibleEntry(me, oldest);
      me->_polledSampleCount -= count;
      target->visibleSampleCount -= count;
      // A lent entry is already invisible but its memory is not free, so it adds nothing to
      // dropped and finish settles its counts later.
      if (oldest->loanCount == 0) {
        target->sampleCount -= count;
        target->resourceSampleCount -= count;
        me->_sampleCount -= count;
        PRESCstReaderCollator_returnCollatorEntry(me, oldest);
        applyPurgeVerdict(me, target);
        dropped += count;
      }
      done = true;
    }
  }
  if (!done) {
    // Samples of instances that keep at least one visible sample, then any.
    for (int pass = 0; pass < 2 && dropped < requiredCount; ++pass) {
      for (Entry *e = me->_polledEntryFirst; e != nullptr && dropped < requiredCount;) {
        Entry *next = e->polledNext;
        if (e->hasData && e->isCounted) {
          for (Sample *s = firstSampleOf(e); s != nullptr && dropped < requiredCount;) {
            Sample *nextSample = nextSampleOf(s);
            if (!s->hasData) {
              break;
            }
            Instance *instance = e->instance;
            // The first pass spares the last visible sample of other instances. The count falls
            // with each drop, so an instance with three visible samples can lose two here, and its
            // third goes in the second pass at the earliest.
            const bool allowed = pass == 1 || instance->visibleSampleCount > 1 ||
                                 (instance->visibleSampleCount == 1 && instance == target);
            if (!allowed) {
              break;
            }
            dropped += dropVisibleSample(me, e, s,
                                         queryConditionState,
                                         pass == 0 ? "dropCollatorEntries drop sample"
                                                   : "dropCollatorEntries drop sample promisciously");
            s = nextSample;
          }
          if (sampleCountOf(e) == 0) {
            removeEmptiedEntry(me, e, "dropCollatorEntries");
          }
        }
        e = next;
      }
    }
  }
  if (readConditionState != nullptr) *readConditionState = me->_readConditionState;
  if (droppedCount != nullptr) *droppedCount = dropped;
  // Success requires the exact number asked for. A caller that needs the real figure reads
  // droppedCount, which is set in both cases.
  return dropped == requiredCount ? 1 : 0;
}

void PRESCstReaderCollator_pruneDisposedInstances(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_pruneDisposedInstances", me == nullptr, "me == ((void *)0)",
                             return);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_disposedInstanceList); n != nullptr;) {
    REDAInlineListNode *next = n->next;
    KeyedEntry *keyed = ownerOf<KeyedEntry>(n);
    // sampleCount still includes lent samples, so an instance with an open loan is not removed. A
    // failed removal is logged and the walk goes on with the next instance.
    if (keyed->registeredInstance != nullptr && keyed->registeredInstance->sampleCount == 0 &&
        !PRESCstReaderCollator_removeInstance(me, keyed, me->_property.instanceCount.maximal == -1 ? 1 : 0)) {
      PRES_COLLATOR_ERROR("PRESCstReaderCollator_pruneDisposedInstances", &QEX_LOG_REMOVE_FAILURE_s, "InstanceEntry");
    }
    n = next;
  }
}

// ---------------------------------------------------------------------------------------------
// Deadlines
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_checkInstanceDeadline(PRESCstReaderCollator *me, QEXNtpTime *nextDeadline,
                                                const QEXNtpTime *now,
                                                PRESCstReaderCollatorRegisteredInstance *instance) {
  PRES_COLLATOR_PRECONDITION(
      "PRESCstReaderCollator_checkInstanceDeadline",
      me == nullptr || nextDeadline == nullptr || now == nullptr || instance == nullptr,
      "me == ((void *)0) || nextDeadline == ((void *)0) || now == ((void *)0) || instance == ((void *)0)", return 0);
  // Returns 1 when the deadline was missed and 0 when it was not. Past the precondition,
  // nextDeadline is set on each path, so the caller can schedule its next check from it.
  const QEXNtpTime &period = me->_property.deadlineQos.period;
  if (isInfinite(period) || instance->instanceState != PRES_ALIVE_INSTANCE_STATE) {
    *nextDeadline = kInfinite;
    return 0;
  }
  const QEXNtpTime next = addTime(instance->lastUpdateTime, period);
  // Updated at 10 s with a period of 2 s, the deadline is 12 s. A check at 11 s reports nothing
  // and returns 12 s as the next deadline, while a check at exactly 12 s counts as a miss.
  if (compareTime(next, *now) > 0) {
    *nextDeadline = next;
    return 0;
  }
  // The new period starts at now, not at the missed deadline. If the deadline of 12 s is checked
  // at 17 s with a period of 2 s, the next one is 19 s, so a late check reports one miss and not
  // several.
  instance->lastUpdateTime = *now;
  *nextDeadline = addTime(*now, period);
  // Under exclusive ownership a missed deadline can cost the owner its instance, so ownership is
  // worked out again.
  if (isExclusive(me)) {
    PRESCstReaderCollator_recalculateInstanceOwnership(me, instance, 1);
  }
  return 1;
}

// One iteration at a time: the cursor must be null, so a previous iteration has to be closed with
// endInstanceIteration. The cursor starts ahead of the first node, because getInstanceIteration
// steps before it reads.
void PRESCstReaderCollator_beginInstanceIteration(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_beginInstanceIteration",
                             me == nullptr || me->_iteratorNode != nullptr,
                             "me == ((void *)0) || me->_iteratorNode != ((void *)0)", return);
  REDAHashedSkiplist_gotoTopNode(me->_keyedList, &me->_iteratorNode);
}

PRESCstReaderCollatorRegisteredInstance *PRESCstReaderCollator_getInstanceIteration(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getInstanceIteration",
                             me == nullptr || me->_iteratorNode == nullptr,
                             "me == ((void *)0) || me->_iteratorNode == ((void *)0)", return nullptr);
  // Keys without a registered instance are passed over, so a null result means the end of the
  // table and not a gap in it.
  while (REDAHashedSkiplist_gotoNextNode(me->_keyedList, &me->_iteratorNode)) {
    KeyedEntry *keyed = keyedEntryOfNode(me->_iteratorNode);
    if (keyed != nullptr && keyed->registeredInstance != nullptr) {
      return keyed->registeredInstance;
    }
  }
  // At the end the cursor stays on the table's head, so that later calls stay at the end too.
  REDAHashedSkiplist *list = me->_keyedList;
  REDASkiplist *lastBucket = list->hashBucket[list->bucketCount - 1];
  // The last node of the last bucket, or its head if that bucket is empty, has no successor.
  // Parking here also keeps the cursor non-null, which the precondition of this method demands on
  // a further call.
  me->_iteratorNode = lastBucket->last != nullptr ? lastBucket->last : lastBucket->head;
  return nullptr;
}

void PRESCstReaderCollator_endInstanceIteration(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_endInstanceIteration", me == nullptr, "me == ((void *)0)", return);
  // Clearing the cursor is what lets the next beginInstanceIteration pass its precondition.
  // Calling this without an open iteration changes nothing.
  me->_iteratorNode = nullptr;
}
