// Making a committed entry visible in its instance, or dropping it: topic-query and writer
// strength, virtual-writer duplicates and durable-state filters, exclusive ownership,
// destination order, the content and time-based filters, the KEEP_LAST depth, and the instance
// state machine with the condition counts, the index and the expiration times.
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Entry = PRESCstReaderCollatorEntry;
using Sample = PRESCstReaderCollatorSample;
using Queue = PRESCstReaderCollatorRemoteWriterQueue;
using Instance = PRESCstReaderCollatorRegisteredInstance;
using KeyedEntry = PRESCstReaderCollatorKeyedEntry;

constexpr const char *METHOD = "PRESCstReaderCollator_addCollatorEntryToPolled";

// The strength a writer announced with the entry: its inline strength, else the writer's.
int32_t strengthOf(const Entry *entry) {
  // An inline strength travels with a single entry, so it overrides the stored writer strength for
  // this entry.
  return (entry->inlineQosMask & 0x0020) != 0 ? entry->ownershipStrength : entry->writerStrength;
}

// An entry whose sample list is empty falls back on its embedded firstSample, so a message without
// listed samples can still supply a time. The result is null when the sample has no source
// timestamp, and it points into the sample, so it must not be used after that sample has been
// returned.
const QEXNtpTime *sourceTimestampOf(const Entry *entry) {
  const Sample *s = firstSampleOf(entry);
  if (s == nullptr) s = &entry->firstSample;
  return s->hasSourceTimestamp ? &s->sourceTimestamp : nullptr;
}

}  // namespace

// The sample is unlinked before it is returned, and the caller must have fetched the next sample
// beforehand. _entryCount moves by one per sample here, not per entry, and only while the entry is
// counted; _sampleCount moves in either case. Emptying the entry does not release it, so callers
// check sampleCountOf afterwards.
void pres_collator::removeSampleFromEntry(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                          PRESCstReaderCollatorSample *sample) {
  REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
  PRESCstReaderCollator_returnQueueSample(me, entry, sample);
  if (entry->isCounted) {
    --me->_entryCount;
    entryCountChanged(me);
  }
  --me->_sampleCount;
}

// Results are 0 for not evaluated, 1 for passed and 2 for filtered out. A sample's own result
// wins, then the entry's, then the one kept with the instance; the filter runs when none of them
// applies. The caller must have checked that a content filter with an evaluate function exists.
void pres_collator::evaluateContentFilter(PRESCstReaderCollator *me, PRESCstReaderCollatorKeyedEntry *keyed,
                                          PRESCstReaderCollatorEntry *entry, PRESCstReaderCollatorSample *sample) {
  if (sample->contentFilterResult != 0) {
    return;
  }
  const bool cached = me->_contentFilterCachesPerInstance != 0 && keyed != nullptr;
  // The instance's result holds only for the filter generation it was computed under. Once
  // _contentFilterGeneration moves on, the next sample of the instance is evaluated afresh and its
  // result is stored under the new generation.
  if (cached && entry->contentFilterResult == 0 && keyed->filterGeneration == me->_contentFilterGeneration) {
    entry->contentFilterResult = keyed->cachedFilterResult;
  }
  if (cached && entry->contentFilterResult != 0) {
    sample->contentFilterResult = entry->contentFilterResult;
    return;
  }
  PRESContentFilterPolicy *cf = me->_contentFilter;
  PRESFilterSampleInfo info{};
  PRESFilterSampleInfo_initialize(&info, &sample->relatedOriginalVirtualWriterGuid, &sample->relatedOriginalVirtualSn,
                                  &sample->relatedSourceGuid, &sample->relatedReaderGuid, 0);
  sample->contentFilterResult = cf->evaluate(cf->filterData, cf->handle, sample->userData, &info) ? 1 : 2;
  // With per-instance caching on, this one evaluation also decides for the entry's remaining
  // samples and for later entries of the instance, until the generation changes.
  if (cached) {
    entry->contentFilterResult = sample->contentFilterResult;
    keyed->cachedFilterResult = sample->contentFilterResult;
    keyed->filterGeneration = me->_contentFilterGeneration;
  }
}

// The numbered steps may each end the work early. The result is 1 both for an entry made visible
// and for one dropped, and the flags tell these apart; 0 means a failed precondition, a failed add
// to the instance, or a new instance that could not be removed again. failReason, lostReason,
// rejectedReason, rejectedInstanceKeyHash and readConditionState may be null.
int PRESCstReaderCollator_addCollatorEntryToPolled(PRESCstReaderCollator *me, int *failReason, int *silentDrop,
                                                   int *dataAvailable, int *sampleLost, int32_t *lostReason,
                                                   int *sampleRejected, int32_t *rejectedReason,
                                                   PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                                   PRESCstReaderCollatorEntry *entry, const QEXNtpTime *receptionTsIn,
                                                   const QEXNtpTime *now,
                                                   PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                   const MIGRtpsGuid *remoteWriterGuid, uint32_t *readConditionState,
                                                   uint32_t *queryConditionState) {
  PRES_COLLATOR_PRECONDITION(
      METHOD,
      me == nullptr || silentDrop == nullptr || dataAvailable == nullptr || sampleLost == nullptr ||
          sampleRejected == nullptr || entry == nullptr || now == nullptr ||
          (remoteWriterQueue == nullptr && remoteWriterGuid == nullptr),
      "me == ((void *)0) || entry == ((void *)0) || now == ((void *)0) || (remoteWriterQueue == ((void *)0) && "
      "remoteWriterGuid == ((void *)0))",
      return 0);
  *silentDrop = 0;
  *dataAvailable = 0;
  *sampleLost = 0;
  *sampleRejected = 0;
  Queue *queue = remoteWriterQueue;
  uint32_t rcsScratch = 0;
  // The helpers below get a valid pointer even when the caller does not want the read condition
  // state.
  uint32_t *rcs = readConditionState != nullptr ? readConditionState : &rcsScratch;
  const QEXNtpTime reception = receptionTsIn != nullptr ? *receptionTsIn : *now;
  PRESReaderQueueVirtualWriter *vw = nullptr;
  PRESCstReaderCollatorInstanceWriter *iw = nullptr;
  PRESCstReaderCollatorInstanceWriter *queueIw = nullptr;
  // Zero makes the duplicate check in step 6 let through every sample with a positive number,
  // which is the wanted outcome while no earlier commit is known.
  REDASequenceNumber lastCommitted = kSnZero;
  // Starting as true keeps finish from removing an instance on exits taken before step 5 has found
  // out whether it was there already.
  bool instanceExisted = true;
  KeyedEntry *keyed = nullptr;
  // What the entry holds when it arrives: its last original and own sequence numbers.
  REDASequenceNumber lastOriginalSn = entry->originalVirtualSn;
  REDASequenceNumber lastSn = entry->sn;
  // Both maxima are taken before any step removes samples, so the numbers recorded later also
  // cover samples that were filtered out. For samples 5, 6 and 7 the last original number is 7,
  // even if 7 itself is dropped.
  for (Sample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) {
    if (snCompare(s->originalVirtualSn, lastOriginalSn) > 0 || snIsUnknown(lastOriginalSn)) lastOriginalSn = s->originalVirtualSn;
    if (snCompare(s->sn, lastSn) > 0 || snIsUnknown(lastSn)) lastSn = s->sn;
  }

  // A copy is kept because the entry may already have been returned by the time finish runs for
  // the last time.
  const MIGRtpsKeyHash entryKeyHash = entry->keyHash;
  // Exits after the precondition go through here so that the read condition state is handed back.
  // It also undoes step 5 for an entry without a queue: if nothing became available and the
  // instance was created for this entry and holds no samples, the instance is removed again. If
  // that removal fails, the result turns into 0.
  auto finish = [&](int result) {
    if (readConditionState != nullptr) *readConditionState = me->_readConditionState;
    if (queue == nullptr && !*dataAvailable && !instanceExisted) {
      KeyedEntry *again = PRESCstReaderCollator_findInstance(me, &entryKeyHash);
      if (again != nullptr && again->registeredInstance != nullptr && again->registeredInstance->sampleCount == 0 &&
          !PRESCstReaderCollator_removeInstance(me, again, 0)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_REMOVE_FAILURE_s, "instance");
        if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
        return 0;
      }
    }
    return result;
  };
  // With true, the numbers captured on arrival are passed on as committed although the entry is
  // not shown, so that a later copy can be recognised as a duplicate. With false they stay as they
  // were, which suits exits where no virtual writer was settled or a resource limit was hit.
  auto dropSilently = [&](bool withVirtualWriter) {
    *silentDrop = 1;
    if (withVirtualWriter && vw != nullptr) {
      PRESCstReaderCollator_updateLastCommitedSn(me, nullptr, vw, iw, &lastOriginalSn,
                                                 queue != nullptr ? queue->virtualWriter : nullptr, queueIw, &lastSn);
    }
    return finish(1);
  };
  // A resource limit is reported both as a loss and as a rejection. Callers follow it with
  // dropSilently(false), so the function still returns 1 and the last committed numbers do not
  // move.
  auto lose = [&](int32_t lost, int32_t rejected, const MIGRtpsKeyHash &keyHash) {
    *sampleLost = 1;
    if (lostReason != nullptr) *lostReason = lost;
    *sampleRejected = 1;
    if (rejectedReason != nullptr) *rejectedReason = rejected;
    if (rejectedInstanceKeyHash != nullptr) handleFromKeyHash(rejectedInstanceKeyHash, keyHash, isValidWordOf(me));
  };
  // An unregistration without a queue (a stateless reader's) is the writer's that registered the
  // instance without one.
  auto removeWriterForUnregister = [&](bool withTimestamp) {
    // The bit test also matches a combined dispose and unregister. The instance is looked up by
    // key hash because step 4 calls this before the instance has been registered; an unknown or
    // unregistered instance leaves nothing to do. The result is or-ed into dataAvailable, so an
    // entry that is itself dropped can still report data.
    if (!(entry->messageKind & PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_UNREGISTER)) return;
    if (queue == nullptr && remoteWriterGuid == nullptr) return;
    KeyedEntry *k = PRESCstReaderCollator_findInstance(me, &entry->keyHash);
    if (k == nullptr || k->registeredInstance == nullptr) return;
    const QEXNtpTime *ts = withTimestamp ? sourceTimestampOf(entry) : nullptr;
    *dataAvailable |= queue != nullptr
                          ? PRESCstReaderCollator_removeRemoteWriterInstance(me, k->registeredInstance, queue, ts,
                                                                             &reception, now, rcs, queryConditionState,
                                                                             entry->signature)
                          : PRESCstReaderCollator_unregisterAnonymousWriterInstance(
                                me, k->registeredInstance, remoteWriterGuid, ts, &reception, now, rcs,
                                queryConditionState, entry->signature);
  };

  // 1. An answer to another topic query.
  if (entry->topicQueryMismatch) {
    *silentDrop = 1;
    // No virtual writer has been looked up yet, so this exit leaves the last committed numbers
    // untouched.
    return finish(1);
  }
  // 2. The writer's strength.
  if (queue != nullptr && isExclusive(me)) {
    const int32_t strength = strengthOf(entry);
    // Without a deadline, the new strength reaches the instances one at a time, through step 8.
    // With a deadline, ownership is recalculated at once; going from 5 to 10 passes 0, and going
    // from 10 to 5 passes 1.
    if (strength != queue->ownershipStrength) {
      const bool stronger = strength > queue->ownershipStrength;
      queue->ownershipStrength = strength;
      if (me->_deadlineEnabled) {
        PRESCstReaderCollator_recalculateRemoteWriterOwnership(me, queue, stronger ? 0 : 1);
      }
    }
  }
  // 3. The virtual writer.
  if (queue != nullptr && me->_virtualWriterList != nullptr) {
    // The last argument 0 asks for the instance without registering it, which step 5 does later
    // with 1. It is needed this early because the per-instance virtual writer records fetched
    // below hang on it.
    keyed = PRESCstReaderCollator_assertInstance(me, nullptr, nullptr, entry, nullptr, now, nullptr, 0);
    if (keyed == nullptr) {
      logGivenUp(me, METHOD, "assert instance");
      lose(PRES_SAMPLE_LOST_BY_INSTANCES_LIMIT, PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT, entry->keyHash);
      return dropSilently(false);
    }
    const bool relayed = !guidEquals(entry->originalVirtualWriterGuid, queue->virtualGuid);
    if (relayed) {
      int reason = 0;
      // In instance scope without application acknowledgement the last committed number lives in
      // the instance's own record, so the virtual writer is not marked for persisting.
      const int persist = !isInstanceScope(me) || usesAppAck(me) ? 1 : 0;
      // Only a relay's samples name another writer (the inline QoS walk sees to that).
      vw = assertNamedVirtualWriter(me, entry->originalVirtualWriterGuid, true, persist, &reason);
      if (vw == nullptr) {
        // Running out of virtual writers is a configured limit and is reported to the application
        // as lost and rejected. Another failure is an internal error and is only logged. Both drop
        // the entry without recording its numbers.
        if (reason == PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES) {
          PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
          lose(PRES_SAMPLE_LOST_BY_REMOTE_VIRTUAL_WRITERS_LIMIT, PRES_SAMPLE_REJECTED_BY_REMOTE_VIRTUAL_WRITERS_LIMIT,
               entry->keyHash);
        } else {
          PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
        }
        return dropSilently(false);
      }
      if (usesAppAck(me)) {
        int existed = 0;
        // A best-effort writer passes no acknowledgement state. If the physical writer cannot be
        // made, the entry goes on without the link.
        PRESReaderQueuePhysicalWriter *pw = PRESReaderQueueVirtualWriter_assertPhysicalWriter(
            vw, &reason, &existed, queue->bestEffort ? nullptr : &queue->acknowledgementState, &queue->writerGuid,
            queue->roleName, queue, &queue->presentationQos, &queue->serviceQos, &queue->lowestSn,
            PRES_READER_QUEUE_OWNER_KIND_COLLATOR);
        if (pw != nullptr) {
          linkPhysicalWriter(queue, pw, &PRESCstReaderCollatorRemoteWriterQueue::allPhysicalWritersInList);
        }
      }
    } else {
      vw = queue->virtualWriter;
    }
    entry->originalVirtualWriter = vw;
    if (vw != nullptr) {
      // The number that separates new samples from duplicates is kept per virtual writer, or per
      // instance and virtual writer in instance scope without application acknowledgement.
      if (!isInstanceScope(me) || usesAppAck(me)) {
        lastCommitted = vw->lastCommittedVirtualSn;
      } else {
        int reason = 0;
        iw = PRESCstReaderCollator_getInstanceVirtualWriterEntry(me, &reason, keyed, vw);
        // Only this reason ends the work. For other reasons iw stays null and lastCommitted
        // becomes zero, so the entry is taken without duplicate detection.
        if (iw == nullptr && reason == PRES_CST_READER_COLLATOR_FAIL_REASON_OTHER) {
          PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "instance virtual writer entry");
          return dropSilently(false);
        }
        // A relayed entry has two positions to record: the original writer's, through iw and
        // lastOriginalSn, and the relay's own, through queueIw and lastSn.
        if (relayed && queue->virtualWriter != nullptr) {
          queueIw = PRESCstReaderCollator_getInstanceVirtualWriterEntry(me, &reason, keyed, queue->virtualWriter);
        }
        lastCommitted = iw != nullptr ? iw->lastCommittedVirtualSn : kSnZero;
      }
      entry->originalInstanceWriter = iw;
    }
  }
  // 4. Entries without data.
  if (!entry->hasData) {
    if (!entry->isDirectedToReader || entry->messageKind == PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DATA) {
      return dropSilently(true);
    }
    // Equality is meant here, unlike the bit tests elsewhere: a plain unregister ends at this
    // point, while a combined dispose and unregister goes on so that its dispose becomes visible
    // first and its unregister follows in the actions at the end.
    if (entry->messageKind == PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_UNREGISTER) {
      removeWriterForUnregister(true);
      return dropSilently(true);
    }
  }
  // 5. The instance, registered (the one step 3 found or made, when it ran, is not looked up again).
  int alreadyExists = 0;
  // The writer's guid is passed only when there is no queue, so that the registration can later be
  // matched by an unregister from the same writer.
  keyed = PRESCstReaderCollator_assertInstance(me, &alreadyExists, nullptr, entry, keyed, now,
                                               queue == nullptr ? remoteWriterGuid : nullptr, 1);
  if (keyed == nullptr || keyed->registeredInstance == nullptr) {
    logGivenUp(me, METHOD, "assert instance");
    lose(PRES_SAMPLE_LOST_BY_INSTANCES_LIMIT, PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT, entry->keyHash);
    return dropSilently(false);
  }
  instanceExisted = alreadyExists != 0;
  Instance *instance = keyed->registeredInstance;
  // 6. The writer of the instance; durable-data readers; duplicates.
  if (queue != nullptr) {
    if (!PRESCstReaderCollator_assertRemoteWriterInstance(me, instance, queue)) {
      logGivenUp(me, METHOD, "assert remote writer instance");
      lose(PRES_SAMPLE_LOST_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT,
           PRES_SAMPLE_REJECTED_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT, keyed->keyHash);
      return dropSilently(false);
    }
    const int32_t durability = me->_property.durabilityQos.kind;
    // With direct communication off, a transient or persistent reader takes samples only from
    // writers that act as a persistence service.
    if ((durability == PRES_TRANSIENT_DURABILITY_QOS || durability == PRES_PERSISTENT_DURABILITY_QOS) &&
        me->_property.durabilityQos.directCommunication == 0 && queue->serviceQos.kind != PRES_PERSISTENCE_SERVICE_QOS) {
      return dropSilently(true);
    }
    if (me->_virtualWriterList != nullptr && vw != nullptr) {
      // The loop relies on samples lying in rising order of their original numbers and stops at
      // the first new one. With lastCommitted 10 and samples 9, 10 and 11, the first two are
      // removed and 11 stays.
      for (Sample *s = firstSampleOf(entry); s != nullptr;) {
        Sample *next = nextSampleOf(s);
        if (snCompare(s->originalVirtualSn, lastCommitted) > 0) {
          break;
        }
        if (!isInstanceScope(me) || iw != nullptr || usesAppAck(me)) {
          if (usesOdbc(me) && !usesAppAck(me) && vw != queue->virtualWriter) {
            persistVirtualWriter(me, vw, 1, METHOD);
          }
          // A duplicate is not shown to the application, which therefore cannot acknowledge it, so
          // this is done on its behalf. A failure is logged and the duplicate is removed all the
          // same.
          if (usesAppAck(me) && vw != queue->virtualWriter) {
            int modified = 0;
            if (!PRESCstReaderCollator_acknowledgeVirtualSample(me, &modified, vw, nullptr, &s->originalVirtualSn,
                                                                nullptr, 0)) {
              PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "automatically acknowledge duplicate sample");
            }
          }
        }
        removeSampleFromEntry(me, entry, s);
        s = next;
      }
      // Nothing is recorded for the original writer because its last committed number already
      // covers these samples.
      if (sampleCountOf(entry) == 0) {
        return dropSilently(false);
      }
    }
  }
  // 7. Samples older than what the durable state remembers.
  if (me->_property.filterOldSamples && lastSampleOf(entry) != nullptr && lastSampleOf(entry)->hasSourceTimestamp) {
    // The limit is copied once and compared inclusively, so a sample with the same timestamp as
    // the remembered one counts as old. With 20 remembered, 19 and 20 go and 21 stays. Samples
    // without a timestamp are kept.
    const QEXNtpTime last = me->_property.destinationOrderQos.scope == PRES_INSTANCE_SCOPE_DESTINATIONORDER_QOS
                                ? keyed->lastSourceTimestamp
                                : me->_lastSourceTimestamp;
    for (Sample *s = firstSampleOf(entry); s != nullptr;) {
      Sample *next = nextSampleOf(s);
      if (s->hasSourceTimestamp && compareTime(s->sourceTimestamp, last) <= 0) {
        removeSampleFromEntry(me, entry, s);
      }
      s = next;
    }
    if (sampleCountOf(entry) == 0) {
      // The data is too old to show, but an unregister carried with it still has to take the
      // writer off the instance.
      removeWriterForUnregister(true);
      return dropSilently(true);
    }
  }
  // 8. Exclusive ownership.
  if (isExclusive(me)) {
    // A writer that is not the owner either takes over the instance, or gets in under virtual
    // ownership when its entry names the owner's virtual writer, or loses the entry but not its
    // unregister. The remaining branches refresh the strength of the present owner when no
    // deadline recalculation does so, and refuse entries without a queue while the instance has an
    // owner.
    if (queue != nullptr && !guidEquals(queue->writerGuid, instance->ownerGuid)) {
      if (PRESCstReaderCollator_shouldBeOwner(me, instance, queue)) {
        instance->ownerGuid = queue->writerGuid;
        instance->ownerVirtualGuid = queue->virtualGuid;
        instance->ownerStrength = queue->ownershipStrength;
      } else if (!(me->_property.virtualOwnership &&
                   guidEquals(entry->remoteVirtualWriterGuid, instance->ownerVirtualGuid))) {
        removeWriterForUnregister(true);
        return dropSilently(true);
      }
    } else if (queue != nullptr && !me->_deadlineEnabled) {
      instance->ownerStrength = queue->ownershipStrength;
    } else if (queue == nullptr && !guidIsZero(instance->ownerGuid)) {
      return dropSilently(true);
    }
  }
  // 9. Disposes of instances that take none.
  const bool isDispose = !entry->hasData && (entry->messageKind & PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE);
  if (isDispose) {
    // An instance whose state is still 0, having received nothing yet, does not take a dispose
    // either.
    const bool takes = instance->instanceState == PRES_ALIVE_INSTANCE_STATE ||
                       (instance->instanceState == PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE &&
                        me->_property.propagateDisposeOfUnregisteredInstances);
    if (!takes) {
      const QEXNtpTime *ts = sourceTimestampOf(entry);
      // The time of a refused dispose is still remembered, so that with filterOldSamples in
      // instance scope an older sample arriving later is dropped by step 7.
      if (ts != nullptr) {
        keyed->lastSourceTimestamp = *ts;
      }
      if (entry->messageKind == PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE_UNREGISTER) {
        removeWriterForUnregister(true);
      }
      return dropSilently(true);
    }
  }
  // 10. Destination order by source timestamp.
  if (bySourceTimestamp(me)) {
    const Sample *last = lastSampleOf(entry);
    // Ordering is impossible without a source timestamp on the last sample, so the whole entry
    // goes, and the unregister is carried out without a timestamp.
    if (last == nullptr || !last->hasSourceTimestamp) {
      removeWriterForUnregister(false);
      return dropSilently(true);
    }
    const QEXNtpTime &tolerance = me->_property.destinationOrderQos.sourceTimestampTolerance;
    const bool instanceScope = me->_property.destinationOrderQos.scope == PRES_INSTANCE_SCOPE_DESTINATIONORDER_QOS;
    // Samples are judged one by one, so part of a batch may survive.
    for (Sample *s = firstSampleOf(entry); s != nullptr;) {
      Sample *next = nextSampleOf(s);
      const int ok = instanceScope
                         ? PRESCstReaderCollator_isSampleInInstanceDestinationOrder(instance, s, &reception, &tolerance)
                         : PRESCstReaderCollator_isSampleInTopicDestinationOrder(me, s, &reception, &tolerance);
      if (!ok) {
        removeSampleFromEntry(me, entry, s);
      }
      s = next;
    }
    if (sampleCountOf(entry) == 0) {
      removeWriterForUnregister(true);
      return dropSilently(true);
    }
  }
  // 11. Data entries.
  auto dispositionOfDropped = [&]() {
    if (entry->messageKind != PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DATA) {
      PRESCstReaderCollator_handleDisposeUnregisterActions(me, entry, instance, &reception, now, queue, rcs,
                                                           queryConditionState);
    }
  };
  if (entry->hasData) {
    if (!entry->isDirectedToReader) {
      dispositionOfDropped();
      return dropSilently(true);
    }
    PRESContentFilterPolicy *cf = me->_contentFilter;
    // The filter is skipped here when it is set up to run on the serialized form instead.
    if (cf != nullptr && cf->evaluate != nullptr &&
        !(filtersOnSerialized(me) && cf->evaluateOnSerialized != nullptr && cf->evaluateOnSerializedEnabled)) {
      for (Sample *s = firstSampleOf(entry); s != nullptr;) {
        Sample *next = nextSampleOf(s);
        evaluateContentFilter(me, keyed, entry, s);
        if (s->contentFilterResult == 2) {
          // The size is read before the removal, because the sample is handed back there.
          me->_statistics->contentFilteredSampleCount += 1;
          me->_statistics->contentFilteredSampleCountChange += 1;
          me->_statistics->contentFilteredSampleBytes += s->serializedSize;
          me->_statistics->contentFilteredSampleBytesChange += s->serializedSize;
          removeSampleFromEntry(me, entry, s);
        }
        s = next;
      }
      if (sampleCountOf(entry) == 0) {
        dispositionOfDropped();
        return dropSilently(true);
      }
    }
    // This runs after the content filter, so samples rejected there do not use up the separation
    // interval.
    const QEXNtpTime &separation = me->_property.timeBasedFilterQos.minimumSeparation;
    if (!isZero(separation)) {
      auto countFiltered = [&](const Sample *s) {
        me->_statistics->timeFilteredSampleCount += 1;
        me->_statistics->timeFilteredSampleCountChange += 1;
        me->_statistics->timeFilteredSampleBytes += s->serializedSize;
        me->_statistics->timeFilteredSampleBytesChange += s->serializedSize;
      };
      // The interval is measured in local commit time, not source time, and a zero
      // lastAcceptedTime means there is nothing to measure from. With a separation of 1 s and the
      // last acceptance at 10.0 s, an entry at 10.4 s is dropped and one at 11.0 s is taken.
      if (!isZero(instance->lastAcceptedTime) &&
          compareTime(*now, addTime(instance->lastAcceptedTime, separation)) < 0) {
        for (Sample *s = firstSampleOf(entry); s != nullptr; s = nextSampleOf(s)) {
          countFiltered(s);
        }
        dispositionOfDropped();
        return dropSilently(true);
      }
      // Samples of one batch share the same commit time, so only the first can satisfy a non-zero
      // separation; of four samples, three are counted as filtered and removed.
      for (Sample *s = nextSampleOf(firstSampleOf(entry)); s != nullptr;) {
        Sample *next = nextSampleOf(s);
        countFiltered(s);
        removeSampleFromEntry(me, entry, s);
        s = next;
      }
    }
    if (isKeepLast(me)) {
      const int32_t depth = me->_property.historyQos.depth;
      // With depth 3, three visible samples and an entry of two, excess is 2 and the two oldest
      // visible samples make room. Room is made before the entry is added, so its own samples are
      // not among those walked here.
      int32_t excess = instance->visibleSampleCount + sampleCountOf(entry) - depth;
      for (Entry *old = firstEntryOf(instance); old != nullptr && excess > 0;) {
        // The next entry is fetched first because removing the emptied one takes it out of the
        // list.
        Entry *nextOld = nextInInstance(old);
        if (old->hasData && old->isCounted) {
          for (Sample *s = firstSampleOf(old); s != nullptr && excess > 0;) {
            Sample *next = nextSampleOf(s);
            dropVisibleSample(me, old, s, queryConditionState, METHOD);
            --excess;
            s = next;
          }
          if (sampleCountOf(old) == 0) {
            removeEmptiedEntry(me, old, METHOD);
          }
        }
        old = nextOld;
      }
      // A batch can exceed the depth on its own, and then its oldest samples go too. With depth 1,
      // one visible sample and a batch of three, excess is 3: the old sample goes first, then two
      // of the batch, and the newest remains.
      while (excess > 0 && sampleCountOf(entry) > 0) {
        removeSampleFromEntry(me, entry, firstSampleOf(entry));
        --excess;
      }
      // The instance may have lost its last entry above; it is the same record still.
      keyed = instance->keyedEntry;
    }
  }
  // 12. A dispose of an instance without writers revives it first.
  bool stateChanged = false;
  int32_t newState = 0;
  if (isDispose) {
    if (instance->instanceState == PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE &&
        me->_property.propagateDisposeOfUnregisteredInstances) {
      if (instance->notAliveEntry != nullptr) {
        PRESCstReaderCollator_removeNotAliveSample(me, instance, queryConditionState);
      }
      // The generation is raised here, and since the state is then alive, step 14 does not raise
      // it a second time for the same revival.
      ++instance->noWritersGeneration;
      PRESCstReaderCollator_changeInstanceState(me, instance, PRES_NEW_VIEW_STATE, PRES_ALIVE_INSTANCE_STATE,
                                                queryConditionState, "addCollatorEntryToPolled NO_WRITERS->NEW,ALIVE");
      if (me->_indexCount > 0) {
        PRESCstReaderCollator_updateInstanceInIndexManager(me, instance);
      }
    }
    // The last argument 0 exempts a dispose from max_samples_per_instance, so this failure is not
    // reported as a rejection. The visible and resource counts are not raised for it either.
    if (!PRESCstReaderCollator_addEntryToInstance(me, nullptr, instance, entry, 0)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "keyed entry");
      if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
      return finish(0);
    }
  } else {
    // 13. Data and other entries, within max_samples_per_instance.
    int reason = 0;
    if (!PRESCstReaderCollator_addEntryToInstance(me, &reason, instance, entry, 1)) {
      bool added = false;
      // At the limit, an entry with a queue gets one more try after a prune of the instance.
      if (reason == PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT && queue != nullptr &&
          PRESCstReaderCollator_pruneByInstance(me, instance, now, 1, queryConditionState)) {
        added = PRESCstReaderCollator_addEntryToInstance(me, &reason, instance, entry, 1) != 0;
      }
      if (!added) {
        if (reason == PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT) {
          PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ADD_FAILURE_s, "keyed entry");
          if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT;
          *sampleRejected = 1;
          if (rejectedReason != nullptr) *rejectedReason = PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT;
          if (rejectedInstanceKeyHash != nullptr) {
            handleFromKeyHash(rejectedInstanceKeyHash, keyed->keyHash, isValidWordOf(me));
          }
          // Unlike a silent drop, this returns 0 and marks both the collator and the queue, so
          // that the commit can be tried again. The numbers are not recorded, or the retry would
          // look like a duplicate.
          me->_retryCommitForRejectedSamples = 1;
          if (queue != nullptr) queue->retryCommittal = 1;
        } else {
          PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "keyed entry");
          if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
        }
        return finish(0);
      }
    }
    instance->visibleSampleCount += sampleCountOf(entry);
    instance->resourceSampleCount += sampleCountOf(entry);
  }
  // 14. Revival.
  const int32_t count = sampleCountOf(entry);
  instance->sampleCount += count;
  if (instance->instanceState == 0) {
    instance->viewState = PRES_NEW_VIEW_STATE;
    instance->instanceState = PRES_ALIVE_INSTANCE_STATE;
  } else if (instance->instanceState != PRES_ALIVE_INSTANCE_STATE) {
    // The marker of the previous not-alive state is removed before the state changes. Which
    // generation counter goes up depends on the state being left, so this must precede
    // changeInstanceState.
    if (instance->notAliveEntry != nullptr) {
      PRESCstReaderCollator_removeNotAliveSample(me, instance, queryConditionState);
    }
    if (instance->instanceState == PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE) {
      ++instance->noWritersGeneration;
    } else {
      ++instance->disposedGeneration;
    }
    PRESCstReaderCollator_changeInstanceState(me, instance, PRES_NEW_VIEW_STATE, PRES_ALIVE_INSTANCE_STATE,
                                              queryConditionState, "addCollatorEntryToPolled !ALIVE->NEW,ALIVE");
    stateChanged = true;
    newState = PRES_ALIVE_INSTANCE_STATE;
  }
  // 15. The index.
  entry->instance = instance;
  // The entry points at the instance's states instead of copying them, so later changes show
  // through it without visiting the entry.
  entry->viewState = &instance->viewState;
  entry->instanceState = &instance->instanceState;
  entry->groupSample.viewState = &instance->viewState;
  entry->groupSample.instanceState = &instance->instanceState;
  entry->receptionSn = me->_nextReceptionSn;
  if (me->_indexCount > 0 && !PRESCstReaderCollator_addEntryToIndexManager(me->_indexManager, entry)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "indexed entry");
    // Takes back the counts and list links made in steps 13 and 14. A dispose raised only
    // sampleCount, so only that is lowered for it. The entry is reported as lost, and the
    // reception number is not consumed.
    instance->sampleCount -= count;
    if (!isDispose) {
      instance->visibleSampleCount -= count;
      instance->resourceSampleCount -= count;
    }
    if (instance->firstNewEntry == entry) instance->firstNewEntry = nullptr;
    REDAInlineList_removeNodeEA(&instance->entryList, &entry->instanceNode.node);
    if (REDAInlineList_getFirst(&instance->entryList) == nullptr &&
        REDAInlineList_isNodeInList(&me->_nonEmptyInstanceList, &instance->nonEmptyNode)) {
      REDAInlineList_removeNodeEA(&me->_nonEmptyInstanceList, &instance->nonEmptyNode);
    }
    entry->instance = nullptr;
    *sampleLost = 1;
    if (lostReason != nullptr) *lostReason = PRES_SAMPLE_LOST_BY_INDEX_MANAGER;
    *silentDrop = 1;
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY;
    return finish(1);
  }
  // 16. Visible.
  entry->disposedGeneration = instance->disposedGeneration;
  entry->noWritersGeneration = instance->noWritersGeneration;
  entry->commitTime = *now;
  entry->receptionTime = reception;
  if (isDispose) {
    PRESCstReaderCollator_changeInstanceState(me, instance, instance->viewState, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE,
                                              queryConditionState, "addCollatorEntryToPolled ->DISPOSED");
    stateChanged = true;
    newState = PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
    instance->notAliveTime = *now;
    instance->notAliveEntry = entry;
    // A dispose does not occupy a counted place. Clearing isCounted keeps a later removal from
    // lowering _entryCount a second time.
    if (entry->isCounted) {
      entry->isCounted = 0;
      me->_entryCount -= count;
      entryCountChanged(me);
    }
    me->_sampleCount -= count;
    // Clearing this lets the first data after a dispose through the time-based filter without
    // waiting for the separation.
    instance->lastAcceptedTime = kZeroTime;
  } else {
    instance->lastAcceptedTime = *now;
    instance->lastUpdateTime = *now;
    // Expiration runs from the local commit time: committed at 100 s with a lifespan of 5 s, the
    // entry expires at 105 s. An infinite lifespan or a missing queue leaves the entry's values
    // alone.
    if (queue != nullptr && !isInfinite(queue->lifespanQos.duration)) {
      entry->lifespan = queue->lifespanQos.duration;
      entry->expirationTime = addTime(entry->commitTime, entry->lifespan);
    }
  }
  appendToPolledList(me, entry, count);
  entry->removed = 0;
  // The null list check prevents a group sample that is already linked from being inserted twice.
  if (me->_property.presentationQos.accessScope >= PRES_GROUP_PRESENTATION_QOS && me->_virtualWriterList != nullptr &&
      entry->groupSample.groupNode.inlineList == nullptr) {
    PRESPsReaderQueueGroupSampleList_addSample(&me->_virtualWriterList->groupSampleList, &entry->groupSample);
  }
  // 17. Source timestamps.
  const Sample *last = lastSampleOf(entry);
  if (last != nullptr && last->hasSourceTimestamp) {
    // These are the values that step 7 compares later samples with, for topic and instance scope.
    // A failure to persist them below is logged and does not take the entry back.
    me->_lastSourceTimestamp = last->sourceTimestamp;
    me->_lastSourceTimestampWriterGuid = entry->remoteWriterGuid;
    keyed->lastSourceTimestamp = last->sourceTimestamp;
    instance->lastWriterGuid = entry->remoteWriterGuid;
    if (bySourceTimestamp(me) && usesOdbc(me)) {
      const PRESReaderQueueInstanceEntryState state{keyed->keyHash, keyed->lastSourceTimestamp};
      if (!PRESReaderQueueVirtualReader_persistInstanceEntry(me->_virtualReader, &state, 1)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "persist instance state");
      }
    }
  }
  // 18. Conditions.
  if (me->_firstUnreadEntry == nullptr) me->_firstUnreadEntry = entry;
  if (instance->firstNewEntry == nullptr) instance->firstNewEntry = entry;
  if (stateChanged && me->_indexCount > 0) {
    PRESCstReaderCollator_updateInstanceInIndexManager(me, instance);
  }
  PRESCstReaderCollator_addEntryToReadConditionCount(me, entry, METHOD);
  if (me->_queryConditionFilterMask != 0) {
    REDABuffer buffer{0, nullptr};
    bool evaluate = true;
    // One scratch buffer serves the query conditions in turn. If it cannot be had, their
    // evaluation is skipped with a warning, while the entry stays visible and read conditions are
    // already counted.
    if (filtersOnSerialized(me) && me->_property.poolBufferMaxSize < 0) {
      buffer.pointer = PRESCstReaderCollator_getSampleBuffer(me, &buffer.length, nullptr, -1, 0);
      if (buffer.pointer == nullptr) {
        PRES_COLLATOR_WARNING(METHOD, &PRESLog_COLLATOR_QUERY_CONDITION_MEMORY);
        evaluate = false;
      }
    }
    // Visits the set bits from the lowest up: mask 1010 in binary gives index 1, then 3, as mask -
    // 1 clears the lowest bit each time.
    for (uint32_t mask = me->_queryConditionFilterMask; evaluate && mask != 0; mask &= mask - 1) {
      if (!PRESCstReaderCollator_evaluateEntryForQueryCondition(me, entry, __builtin_ctz(mask), 0,
                                                                buffer.pointer != nullptr ? &buffer : nullptr,
                                                                queryConditionState, METHOD)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "evaluate samples for query condition");
        break;
      }
    }
    if (buffer.pointer != nullptr) {
      PRESCstReaderCollator_returnSampleBuffer(me, buffer.pointer);
    }
  }
  // The number advances only once the entry is in place, so a failed index add leaves no gap.
  me->_nextReceptionSn = snPlusOne(me->_nextReceptionSn);
  *dataAvailable = 1;
  if (vw != nullptr) {
    PRESCstReaderCollator_updateLastCommitedSn(me, entry, vw, iw, &lastOriginalSn,
                                               queue != nullptr ? queue->virtualWriter : nullptr, queueIw, &lastSn);
  }
  if (usesAppAck(me)) {
    entry->autoAcknowledge = 1;
  }
  // The prune and the actions may remove the instance, and the prune this very entry when it
  // expires at once: the instance is found again by its key hash, and the entry is held as if on
  // loan until the actions are done.
  const MIGRtpsKeyHash keyHash = keyed->keyHash;
  // Data still has its dispose or unregister to carry out. For a dispose without data the dispose
  // is done, so only the combined kind has something left.
  const bool actions = (entry->hasData && entry->messageKind != PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DATA) ||
                       (!entry->hasData && entry->messageKind == PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE_UNREGISTER);
  ++entry->loanCount;
  if (stateChanged) {
    uint32_t words[4];
    keyHashToWords(keyHash, words);
    // The autopurge delay is passed only for a move to disposed; a revival passes null.
    PRESCstReaderCollator_pruneAndUpdate(
        me, now, 0, 1, words, newState,
        newState == PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE ? &me->_property.readerDataLifecycleQos.autopurgeDisposedSamplesDelay
                                                           : nullptr,
        0, rcs, queryConditionState);
  }
  if (actions) {
    KeyedEntry *again = PRESCstReaderCollator_findInstance(me, &keyHash);
    if (again != nullptr && again->registeredInstance != nullptr) {
      PRESCstReaderCollator_handleDisposeUnregisterActions(me, entry, again->registeredInstance, &reception, now, queue,
                                                           rcs, queryConditionState);
    }
  }
  --entry->loanCount;
  // If the entry was removed while held and nobody else has it on loan, returning it falls to this
  // function. It must not be touched afterwards; finish uses the copied key hash.
  if (entry->removed && entry->loanCount == 0 && sampleCountOf(entry) == 0) {
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
  }
  return finish(1);
}
