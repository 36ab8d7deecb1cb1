// The receive side of the collator: DATA and batches of matched writers (with the resource
// limits, the room KEEP_LAST makes and the reasons of every sample given up), DATA of anonymous
// writers, the writer information of virtual heartbeats and samples added inside the participant.
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/participant/dropped_input.h"
#include "presentation/store/store_walk.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Entry = PRESCstReaderCollatorEntry;
using Queue = PRESCstReaderCollatorRemoteWriterQueue;
using Instance = PRESCstReaderCollatorRegisteredInstance;
using KeyedEntry = PRESCstReaderCollatorKeyedEntry;
using Sample = PRESCstReaderCollatorSample;

// The cast works because the list node sits at the start of an entry: node pointer and entry
// pointer are the same address. Moving listNode inside the entry would break both helpers without
// a compile error.
Entry *firstOf(REDAInlineList *list) { return reinterpret_cast<Entry *>(REDAInlineList_getFirst(list)); }
Entry *nextOf(Entry *entry) { return reinterpret_cast<Entry *>(entry->listNode.next); }

// Whether an entry becomes visible in an instance when committed: data, or a dispose (an answer
// to another reader's topic query is dropped first).
bool needsInstance(const Entry *e) {
  // An unregister without data gives false, since it carries neither hasData nor the dispose bit.
  // The capacity check in instancesHaveRoom then passes over it, and it can't cause a refusal for
  // lack of an instance.
  return !e->topicQueryMismatch &&
         (e->hasData || (e->messageKind & PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE) != 0);
}

// A linear walk over the writers recorded for the instance. It lets a full instance still take
// samples of a writer that already occupies one of its places.
bool isWriterOf(const Instance *instance, const Queue *queue) {
  for (const PRESCstReaderCollatorRemoteWriterPerInstance *w = instance->writerFirst; w != nullptr; w = w->next) {
    if (w->queue == queue) return true;
  }
  return false;
}

}  // namespace

// Stays silent for a missing queue, a best-effort writer or a reader that isn't reliable. The
// limitLossLogged field of the queue goes in by address, so what has been logged is remembered per
// writer and not for the whole collator.
void pres_collator::logLimitLoss(PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *queue,
                                 int32_t count, int32_t rejectedReason, const char *method) {
  if (queue == nullptr || queue->bestEffort || me->_property.reliabilityQos.kind != PRES_RELIABLE_RELIABILITY_QOS) {
    return;
  }
  PRESReaderStore_logLimitLoss(&queue->limitLossLogged, &queue->writerGuid, count, rejectedReason,
                               PRESLog_SUBMODULE_COLLATOR, method);
}

// A trial run over the entries before they are stored: it counts the instances they would need and
// makes none of them. The first entry that doesn't fit ends it with false, and rejectedReason and
// keyHash are written in that case alone. It isn't free of effects, because a shortage of
// instances prunes the collator and can change the condition states.
bool pres_collator::instancesHaveRoom(PRESCstReaderCollator *me, REDAInlineList *entries,
                                      PRESCstReaderCollatorRemoteWriterQueue *queue, const QEXNtpTime *now,
                                      uint32_t *readConditionState, uint32_t *queryConditionState,
                                      int32_t *rejectedReason, MIGRtpsKeyHash *keyHash) {
  const int32_t maxInstances = me->_property.instanceCount.maximal;
  // A negative limit means unlimited here and in the tests below, so a queue that bypasses
  // resource limits gets -1 for the writers of an instance. The instance limit above has no such
  // bypass.
  const int32_t maxWriters = queue->bypassResourceLimits ? -1 : me->_property.remoteWritersPerInstance.maximal;
  int32_t newInstances = 0;
  bool pruned = false;
  for (Entry *e = firstOf(entries); e != nullptr; e = nextOf(e)) {
    if (!needsInstance(e)) continue;
    KeyedEntry *keyed = PRESCstReaderCollator_findInstance(me, &e->keyHash);
    const Instance *instance = keyed != nullptr ? keyed->registeredInstance : nullptr;
    if (instance != nullptr) {
      // With a limit of 2 and writerCount at 2, a third writer is refused, while a sample from one
      // of the two recorded writers goes through. That is why the list of writers is searched once
      // the count has reached the limit.
      if (maxWriters >= 0 && instance->writerCount >= maxWriters && !isWriterOf(instance, queue)) {
        *rejectedReason = PRES_SAMPLE_REJECTED_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT;
        *keyHash = e->keyHash;
        return false;
      }
      continue;
    }
    // A new instance: one per key among the entries.
    bool counted = false;
    // Looks back at the entries before this one, so a key is counted at its first appearance.
    // Entries with the new keys A, B, A make newInstances 2, not 3. The helper needsInstance is
    // applied to the earlier entry as well, since one that needs no instance hasn't been counted
    // for its key.
    for (Entry *f = firstOf(entries); f != e && !counted; f = nextOf(f)) {
      counted = needsInstance(f) && keyHashEquals(f->keyHash, e->keyHash);
    }
    if (counted) continue;
    ++newInstances;
    // An instance that doesn't exist yet has no writers, so a limit above 0 has room for its first
    // one. With a limit of 0 no new instance could take this writer, whatever the room for
    // instances.
    if (maxWriters == 0) {
      *rejectedReason = PRES_SAMPLE_REJECTED_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT;
      *keyHash = e->keyHash;
      return false;
    }
    // The sum is made in 64 bits so that it can't overflow. With 9 registered instances and a
    // limit of 10, the first new key passes (9 + 1) and a second one (9 + 2 = 11) goes on to the
    // pruning below.
    if (maxInstances < 0 || static_cast<int64_t>(me->_registeredInstanceCount) + newInstances <= maxInstances) {
      continue;
    }
    // As making an instance does: expired samples and the instances they leave empty go first.
    if (!pruned) {
      // Both amounts passed are 0: the call isn't asked for a given number of samples, it just
      // lets go of what has expired at the time now. The pruned flag keeps this to one run per
      // check, as the same now would be passed again.
      PRESCstReaderCollator_pruneAndUpdate(me, now, 0, 0, nullptr, 0, nullptr, 0, readConditionState,
                                           queryConditionState);
      pruned = true;
    }
    // The registered count is read again because pruning may have lowered it. Testing the value
    // from before would refuse samples for which room has just been made.
    if (static_cast<int64_t>(me->_registeredInstanceCount) + newInstances > maxInstances) {
      *rejectedReason = PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT;
      *keyHash = e->keyHash;
      return false;
    }
  }
  return true;
}

// The coherent set of a DATA: the first sequence number its inline QoS names (0x0056), unknown
// without one.
REDASequenceNumber pres_collator::coherentSetOf(const MIGGeneratorSample *data) {
  // Bit 0x02 of the flags says that inline QoS is present. A null pointer is accepted because
  // samples written in the same process come as local data, with no DATA to look into; they yield
  // the unknown number.
  if (data == nullptr || !(data->flags & 0x02)) {
    return kSnUnknown;
  }
  QEXCdrStream list;
  bufferStream(&list, data->inlineQos.pointer, data->inlineQos.length, data->flags);
  Parameter p;
  // The walk ends at the sentinel or at the first parameter that can't be read, so a truncated
  // list gives the unknown number unless the set was found before the cut.
  while (readParameter(&list, &p) && p.id != kPidSentinel) {
    // The must-understand bit is masked off first, so the parameter is recognised whether or not
    // the sender set that bit.
    if ((p.id & static_cast<uint16_t>(~kPidMustUnderstand)) == 0x0056) {
      QEXCdrStream value;
      valueStream(&value, &list, p);
      REDASequenceNumber sn{};
      // A value that can't be read as a sequence number doesn't end the search: the loop goes on
      // to the next parameter, and a later one with the same id can still supply the number.
      if (MIGRtps_deserializeSequenceNumberValue(nullptr, &sn, &value)) {
        return sn;
      }
    }
  }
  return kSnUnknown;
}

// Gives the application a handle for the instance of a refused sample. The key hash may have to be
// decoded from the payload, which can fail; the handle is then made from the nil hash and a
// warning is logged, so out is filled either way.
void pres_collator::reportRejectedKeyHash(PRESCstReaderCollator *me, PRESTypePluginInstanceHandle *out,
                                          const MIGGeneratorSample *data,
                                          const PRESCstReaderCollatorLocalData *localData,
                                          PRESSecurityHandle decodingKeyHandle) {
  MIGRtpsKeyHash keyHash = nilKeyHash();
  if (!PRESCstReaderCollator_getLastInstanceKeyHash(me, &keyHash, data, localData, decodingKeyHandle)) {
    PRES_COLLATOR_WARNING("PRESCstReaderCollator_newData", &QEX_LOG_ANY_FAILURE_s, "get last instance keyhash");
    // Set again because the failed call had the hash by address and may have written part of it.
    keyHash = nilKeyHash();
  }
  // The key hash is a local copy by now, so the decode buffer can go before the handle is made.
  releaseStoreDecodeBuffer(me);
  handleFromKeyHash(out, keyHash, isValidWordOf(me));
}

// The inRetryList flag mirrors membership in the chain. Asking for the state the queue already has
// changes nothing, which prevents a second append that would corrupt the links. Changes to the
// chain and to the flag must stay paired.
void pres_collator::setQueueRetry(PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *queue,
                                  bool retry) {
  if (retry && !queue->inRetryList) {
    chainAppend(queue, &me->_retryCommittalQueueFirst, &me->_retryCommittalQueueLast);
    queue->inRetryList = 1;
  } else if (!retry && queue->inRetryList) {
    chainUnlink(queue, &me->_retryCommittalQueueFirst, &me->_retryCommittalQueueLast);
    queue->inRetryList = 0;
  }
}

int PRESCstReaderCollator_newData(PRESCstReaderCollator *me, int *dataAvailable, int32_t *lostCount,
                                  int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason,
                                  PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                  uint32_t *receivedInlineQosBitmap,
                                  PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                  const REDASequenceNumber *firstRelevantSn, const REDASequenceNumber *nextRelevantSn,
                                  int accept, const MIGGeneratorSample *data,
                                  const PRESCstReaderCollatorLocalData *localData,
                                  PRESSecurityHandle decodingKeyHandle, int32_t writerStrength, int32_t reservedCount,
                                  const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState,
                                  uint32_t *queryConditionState, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESCstReaderCollator_newData";
  // This test comes first and alone because the next ones read through me and remoteWriterQueue.
  PRES_COLLATOR_PRECONDITION(
      METHOD,
      me == nullptr || dataAvailable == nullptr || lostCount == nullptr || lostReason == nullptr ||
          rejectedCount == nullptr || rejectedReason == nullptr || rejectedInstanceKeyHash == nullptr ||
          remoteWriterQueue == nullptr || timestamp == nullptr || now == nullptr || readConditionState == nullptr,
      "me == ((void *)0) || remoteWriterQueue == ((void *)0) || timestamp == ((void *)0) || now == ((void *)0)",
      return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, !remoteWriterQueue->isActive, "!(remoteWriterQueue->isActive)", return 0);
  // Delivery is reliable when both sides are: a reliable reader still treats a best-effort
  // writer's queue as unreliable. This one value decides below between storing for a later commit
  // and handing samples on at once, and whether a refusal can expect the sample to come again.
  const bool reliable = me->_property.reliabilityQos.kind == PRES_RELIABLE_RELIABILITY_QOS && !remoteWriterQueue->bestEffort;
  PRES_COLLATOR_PRECONDITION(METHOD, reliable && firstRelevantSn == nullptr,
                             "me->_property.reliabilityQos.kind == PRES_RELIABLE_RELIABILITY_QOS && firstRelevantSn == "
                             "((void *)0) && !remoteWriterQueue->bestEffort",
                             return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, data == nullptr && localData == nullptr,
                             "data == ((void *)0) && localData == ((void *)0)", return 0);
  HeapActivity activity(me, METHOD);
  *dataAvailable = 0;
  *lostCount = 0;
  *rejectedCount = 0;
  // The test of localData comes first: with local data the DATA pointer may be null and must not
  // be read. Local samples are therefore handled as single ones.
  const bool batch = localData == nullptr && data->batchSampleInfo.pointer != nullptr;
  int32_t n = batch ? data->batchSampleCount : 1;
  // A batch whose sample count is below 1 is logged and answered with 1, as taken, without
  // counting a loss or a rejection. Nothing has been stored or reserved at this point, so there is
  // nothing to undo.
  if (batch && n < 1) {
    PRES_COLLATOR_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize batch sample info");
    *readConditionState = me->_readConditionState;
    return 1;
  }
  // Keeps the count as received. Further down n is replaced by the number of samples the first
  // store pass made and then reduced as entries are handed on, while the batch maxima and the size
  // warning need the original number.
  const int32_t nReceived = n;
  const int32_t maxPerWriter = me->_property.maxSamplesPerRemoteWriter;
  bool retry = false;
  bool moved = false;
  // Step 2: what the protocol already settled below the first relevant number.
  if (reliable) {
    // Runs before the limits are tested and before the counters are saved, so what it settles
    // stays settled even if this DATA is refused. Its losses and rejections go into the same out
    // counters as those of the DATA itself.
    int needs = 0;
    int32_t lc = 0, lr = 0, rc = 0, rr = 0;
    *dataAvailable |= PRESCstReaderCollator_updateRemoteWriterQueueFirstRelevant(
        me, &needs, &lc, &lr, &rc, &rr, rejectedInstanceKeyHash, remoteWriterQueue, firstRelevantSn, timestamp, now, 0,
        readConditionState, queryConditionState, worker);
    if (lc > 0) addLost(lostCount, lostReason, lc, lr);
    if (rc > 0) addRejected(rejectedCount, rejectedReason, rc, rr);
    // Collected over the updates and the commit: one of them asking for a retry is enough to put
    // the queue in the retry list.
    retry |= needs != 0;
    // True when the next relevant number lies beyond the direct successor of the first. With first
    // 10 and next 11 nothing more has to be settled; with next 14 the commit takes 14 as its
    // limit, after a second update when one is asked for.
    moved = nextRelevantSn != nullptr && snCompare(*nextRelevantSn, snPlusOne(*firstRelevantSn)) > 0;
  }
  const REDASequenceNumber *commitSn = moved ? nextRelevantSn : firstRelevantSn;
  // Makes a reliable queue's samples visible up to commitSn and records whether the queue needs
  // another try. It does nothing for other queues, whose firstRelevantSn may be null. The
  // secondUpdate argument is true after the new entries were stored and false when the DATA was
  // refused.
  auto commit = [&](bool secondUpdate) {
    if (!reliable) {
      return;
    }
    int needs = 0;
    int32_t lc = 0, lr = 0, rc = 0, rr = 0;
    // The second update has to wait until the entries of this DATA are in the queue. Run earlier,
    // it would move the first relevant number on while the new samples were still outside the
    // queue.
    if (secondUpdate && moved) {
      *dataAvailable |= PRESCstReaderCollator_updateRemoteWriterQueueFirstRelevant(
          me, &needs, &lc, &lr, &rc, &rr, rejectedInstanceKeyHash, remoteWriterQueue, nextRelevantSn, timestamp, now, 0,
          readConditionState, queryConditionState, worker);
      if (lc > 0) addLost(lostCount, lostReason, lc, lr);
      if (rc > 0) addRejected(rejectedCount, rejectedReason, rc, rr);
      retry |= needs != 0;
    }
    needs = 0;
    // Cleared because the same variables served the update above; left as they were, its counts
    // could be added a second time.
    lc = lr = rc = rr = 0;
    *dataAvailable |= PRESCstReaderCollator_commitRemoteWriterQueue(me, &needs, &lc, &lr, &rc, &rr,
                                                                    rejectedInstanceKeyHash, remoteWriterQueue,
                                                                    commitSn, timestamp, now, readConditionState,
                                                                    queryConditionState);
    if (lc > 0) addLost(lostCount, lostReason, lc, lr);
    if (rc > 0) addRejected(rejectedCount, rejectedReason, rc, rr);
    retry |= needs != 0;
    setQueueRetry(me, remoteWriterQueue, retry);
  };
  // Step 3: refusal of the whole DATA.
  if (!accept || (maxPerWriter >= 0 && maxPerWriter < n)) {
    int result = 1;
    bool counted = true;
    if (reliable) {
      const REDASequenceNumber setSn = coherentSetOf(data);
      if (!snIsUnknown(setSn)) {
        // A member of a coherent set is given up at once if its set starts at or below the queue's
        // lowestSn. A later set takes the other branch: nothing is counted and the result is 0, so
        // the DATA isn't taken yet.
        if (snCompare(setSn, remoteWriterQueue->lowestSn) <= 0) {
          // The limit is the number after the set's first one: set 7 gives 8. It is raised and not
          // lowered, so with a limit of 12 already recorded, refusing a member of set 7 leaves 12
          // in place.
          const REDASequenceNumber limit = snPlusOne(setSn);
          if (snIsUnknown(remoteWriterQueue->lostSetLimitSn) || snCompare(limit, remoteWriterQueue->lostSetLimitSn) > 0) {
            remoteWriterQueue->lostSetLimitSn = limit;
          }
        } else {
          counted = false;
          result = 0;
        }
      }
    }
    if (counted) {
      // The same samples are reported both as lost and as rejected, with the DATA's full sample
      // count in each.
      addLost(lostCount, lostReason, n, PRES_SAMPLE_LOST_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT);
      addRejected(rejectedCount, rejectedReason, n, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT);
      reportRejectedKeyHash(me, rejectedInstanceKeyHash, data, localData, decodingKeyHandle);
      // The DATA can never fit: a reliable writer's is given up, and the protocol takes it as received.
      if (reliable) {
        logLimitLoss(me, remoteWriterQueue, n, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT, METHOD);
      }
      // Tested again because the path is also taken when accept is false; the size warning would
      // be wrong for a batch that fits.
      if (batch && maxPerWriter >= 0 && n > maxPerWriter) {
        PRES_COLLATOR_WARNING(METHOD, &PRESLog_COLLATOR_BATCH_REJECTED_dsd, n, "max_samples_per_remote_writer",
                              maxPerWriter);
      }
    }
    // Refusing this DATA doesn't stop the samples stored earlier: the relevant number may have
    // moved, so they get their commit here.
    commit(false);
    *readConditionState = me->_readConditionState;
    return result;
  }
  // Step 4.
  const int32_t savedHeld = remoteWriterQueue->heldSampleCount;
  const int32_t savedSampleCount = me->_sampleCount;
  // Samples removed from KEEP_LAST instances to make room. They are gone even if the DATA is
  // refused afterwards, so the restored sample count has to be lowered by them.
  int32_t droppedForRoom = 0;
  REDAInlineList entries;
  REDAInlineList_init(&entries);
  int result = 1;
  bool keepCounts = false;  // an early end after samples already became visible
  // Samples for which the pre-store has already made entries. The entry count of the collator
  // includes them, so step 8 adds n - made and not n.
  int32_t made = 0;
  int sampleLost = 0, sampleRejected = 0;
  int32_t storeLostReason = 0, storeRejectedReason = 0;
  // Counts all n samples as rejected and sets the result to 0, which sends the end of the function
  // into its restoring branch. It doesn't leave the loop: callers have to break after it.
  auto reject = [&](int32_t reason, bool withKeyHash) {
    addRejected(rejectedCount, rejectedReason, n, reason);
    if (withKeyHash) {
      reportRejectedKeyHash(me, rejectedInstanceKeyHash, data, localData, decodingKeyHandle);
    }
    result = 0;
  };
  // Turns a failed store into counts. For a reliable writer a rejection covers the whole DATA and
  // gives 0, so that it is offered again. In the other cases the result stays 1, the DATA is
  // finished with, and the samples stored so far are counted, or one sample if the failure came
  // before the first.
  auto storeFailure = [&](int failReason, int32_t stored) {
    if (failReason != PRES_CST_READER_COLLATOR_FAIL_REASON_VIRTUAL_WRITER) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_GET_FAILURE_s, "entries");
    }
    const int32_t k = stored > 0 ? stored : 1;
    if (reliable && sampleRejected) {
      // Refused for a limit: not taken, so that the writer offers it again once room is made.
      addRejected(rejectedCount, rejectedReason, n, storeRejectedReason);
      result = 0;
      return;
    }
    if (sampleRejected) addRejected(rejectedCount, rejectedReason, k, storeRejectedReason);
    if (sampleLost) addLost(lostCount, lostReason, k, storeLostReason);
  };
  // A block that runs once. A break leads to the common clean-up behind it, and result tells
  // whether counters are restored there.
  do {
    // Step 5: KEEP_LAST pre-store, to know the instances room is made in.
    if (isKeepLast(me) && me->_maxSamples >= 0 && static_cast<int64_t>(me->_sampleCount) + n > me->_maxSamples) {
      int failReason = 0;
      if (!PRESCstReaderCollator_storeSampleToEntry(me, &failReason, &made, &entries, &sampleLost, &storeLostReason,
                                                    &sampleRejected, &storeRejectedReason, rejectedInstanceKeyHash,
                                                    remoteWriterQueue, data, localData, decodingKeyHandle,
                                                    writerStrength, batch ? 1 : 0, 1, 1, 0, worker)) {
        storeFailure(failReason, made);
        made = 0;
        break;
      }
      // A store that succeeds without leaving an entry ends here with the result still 1: the DATA
      // is taken and there is nothing to reserve or hand on.
      if (REDAInlineList_getFirst(&entries) == nullptr) {
        break;
      }
      n = made;
    }
    // Step 6: the protocol's reservation.
    bool prunedShort = false;
    // A count of -1 means that the protocol made no reservation, and the held count stays as it
    // is.
    if (reservedCount != -1) {
      // The held count is rebuilt from its parts, and the collator's total moves by the
      // difference, so it keeps including what the queue holds. With 3 stored, 1 in the virtual
      // queue and 4 reserved, held becomes 8; if it was 5 before, the total rises by 3.
      const int32_t held = remoteWriterQueue->storedSampleCount + remoteWriterQueue->virtualQueueSampleCount + reservedCount;
      me->_sampleCount += held - remoteWriterQueue->heldSampleCount;
      remoteWriterQueue->heldSampleCount = held;
      if (maxPerWriter >= 0 && held > maxPerWriter) {
        reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT, true);
        break;
      }
      if (me->_maxSamples >= 0 && me->_sampleCount > me->_maxSamples) {
        const int32_t excess = me->_sampleCount - me->_maxSamples;
        // A prune that falls short is remembered in prunedShort, so that step 8 goes straight to
        // dropping instead of pruning a second time.
        if (!PRESCstReaderCollator_pruneAndUpdate(me, now, excess, 0, nullptr, 0, nullptr, 0, readConditionState,
                                                  queryConditionState)) {
          prunedShort = true;
        }
        if (me->_sampleCount > me->_maxSamples) {
          const int32_t still = me->_sampleCount - me->_maxSamples;
          // History is given up for at most as many samples as this DATA brings. With n = 1 and
          // still 2 over the limit, the sample is refused; with n = 2 the instance may drop two. A
          // KEEP_ALL reader drops nothing and refuses.
          if (still > n || !isKeepLast(me)) {
            reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT, true);
            break;
          }
          MIGRtpsKeyHash keyHash = nilKeyHash();
          // The result isn't tested: on a failure the drop works with whatever the hash holds, and
          // the check of the sample count below decides whether the DATA can stay.
          PRESCstReaderCollator_getLastInstanceKeyHash(me, &keyHash, data, localData, decodingKeyHandle);
          releaseStoreDecodeBuffer(me);
          int32_t dropped = 0;
          PRESCstReaderCollator_dropCollatorEntries(me, &dropped, &keyHash, readConditionState, queryConditionState,
                                                    still, 0);
          droppedForRoom += dropped;
          if (me->_sampleCount > me->_maxSamples) {
            PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entries");
            reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT, true);
            break;
          }
        }
      }
    }
    // Step 7: the virtual queues of the writer.
    if (usesVirtualQueue(me) && maxPerWriter > 0 && remoteWriterQueue->virtualQueueSampleCount + n > maxPerWriter) {
      reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT, true);
      // A best-effort writer doesn't repeat its samples, so the rejection is final and the DATA
      // counts as taken. For a reliable one the result stays 0.
      if (remoteWriterQueue->bestEffort) {
        result = 1;
      }
      break;
    }
    // Step 8: the samples the entries hold (_entryCount counts samples, not entries).
    auto overLimit = [&]() {
      return me->_maxSamples >= 0 && static_cast<int64_t>(me->_entryCount) - 1 + n - made >= me->_maxSamples;
    };
    if (overLimit()) {
      const int32_t excess = static_cast<int32_t>(static_cast<int64_t>(me->_entryCount) + n - made - me->_maxSamples);
      if (prunedShort ||
          !PRESCstReaderCollator_pruneAndUpdate(me, now, excess, 0, nullptr, 0, nullptr, 0, readConditionState,
                                                queryConditionState)) {
        const REDASequenceNumber sn = localData != nullptr ? localData->sn : data->sn;
        // Visible history is given up under two conditions: the reader keeps the last samples, and
        // a reliable sample is next in the writer's order. One that is ahead of its turn couldn't
        // be committed yet, so readable samples aren't traded for it.
        if (!isKeepLast(me) || (reliable && !isNextInOrder<Entry>(remoteWriterQueue, sn, &remoteWriterQueue->nextExpectedSn))) {
          reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT, true);
          break;
        }
        // Computed anew, since a prune that fell short may still have removed some samples. Using
        // excess again would drop more history than needed.
        const int32_t need = static_cast<int32_t>(static_cast<int64_t>(me->_entryCount) + n - made - me->_maxSamples);
        if (!batch) {
          MIGRtpsKeyHash keyHash = nilKeyHash();
          PRESCstReaderCollator_getLastInstanceKeyHash(me, &keyHash, data, localData, decodingKeyHandle);
          releaseStoreDecodeBuffer(me);
          int32_t dropped = 0;
          PRESCstReaderCollator_dropCollatorEntries(me, &dropped, &keyHash, readConditionState, queryConditionState,
                                                    need, 0);
          droppedForRoom += dropped;
          // The key hash is already known here, so the rejection is written out directly. Calling
          // reject would derive the hash from the data a second time.
          if (dropped < need) {
            addRejected(rejectedCount, rejectedReason, n, PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT);
            handleFromKeyHash(rejectedInstanceKeyHash, keyHash, isValidWordOf(me));
            result = 0;
            break;
          }
        } else {
          int32_t remaining = need;
          // Each entry's instance gives up part of what is missing, in the order of the batch. If
          // 5 are needed and the first instance yields 2, the next is asked for 3. The loop ends
          // as soon as nothing remains.
          for (Entry *e = firstOf(&entries); e != nullptr && remaining > 0; e = nextOf(e)) {
            int32_t dropped = 0;
            PRESCstReaderCollator_dropCollatorEntries(me, &dropped, &e->keyHash, readConditionState,
                                                      queryConditionState, remaining, 1);
            droppedForRoom += dropped;
            remaining -= dropped;
          }
        }
        // Needed for a batch above all: its loop may run out of entries with samples still
        // missing, and nothing before this line would notice.
        if (overLimit()) {
          PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entries");
          reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT, true);
          break;
        }
      }
    }
    // Step 9: the data.
    {
      int failReason = 0;
      int32_t stored = 0;
      // If step 5 already made the entries, the second-last flag is 0 and this pass fills them;
      // otherwise it is 1 and entries and data are made in one go. Passing 1 in both cases would
      // make the entries twice.
      const bool preStored = REDAInlineList_getFirst(&entries) != nullptr;
      if (!PRESCstReaderCollator_storeSampleToEntry(me, &failReason, &stored, &entries, &sampleLost, &storeLostReason,
                                                    &sampleRejected, &storeRejectedReason, rejectedInstanceKeyHash,
                                                    remoteWriterQueue, data, localData, decodingKeyHandle,
                                                    writerStrength, batch ? 1 : 0, 0, preStored ? 0 : 1, 1, worker)) {
        storeFailure(failReason, stored);
        break;
      }
      // The store may succeed and leave no entry. Leaving here also protects the steps below,
      // which read the first entry without a test.
      if (REDAInlineList_getFirst(&entries) == nullptr) {
        break;
      }
    }
    // Step 10.
    if (!reliable && me->_property.presentationQos.coherentAccess && !snIsUnknown(firstOf(&entries)->setFirstSn)) {
      result = 0;
      break;
    }
    // A reliable writer's samples become visible at commit, after the protocol took them as
    // received: one that would find no instance then is refused now, unacknowledged, and the
    // writer offers it again until room is made.
    if (reliable) {
      int32_t reason = 0;
      MIGRtpsKeyHash refused = nilKeyHash();
      if (!instancesHaveRoom(me, &entries, remoteWriterQueue, now, readConditionState, queryConditionState, &reason,
                             &refused)) {
        addRejected(rejectedCount, rejectedReason, n, reason);
        handleFromKeyHash(rejectedInstanceKeyHash, refused, isValidWordOf(me));
        result = 0;
        break;
      }
    }
    // Step 11: hand the entries on.
    if (receivedInlineQosBitmap != nullptr) {
      *receivedInlineQosBitmap = firstOf(&entries)->inlineQosMask;
    }
    for (Entry *e = firstOf(&entries); e != nullptr;) {
      // Read before the entry is handed on, because below it may be taken out of this list or
      // given back, and its link can then no longer be followed.
      Entry *next = nextOf(e);
      e->writerQueue = remoteWriterQueue;
      // Taken before the entry is handed on: the call may remove samples from it, and the
      // difference is needed when it fails.
      const int32_t count = sampleCountOf(e);
      if (!reliable) {
        // Once out of the local list, the entry is no longer reached by the clean-up at the end,
        // which would otherwise give back an entry that readers can already see.
        REDAInlineList_removeNodeEA(&entries, &e->listNode);
        me->_sampleCount += count;
        int failReason = 0, silent = 0, available = 0, lost = 0, rejected = 0;
        int32_t lr = 0, rr = 0;
        int ok = 0;
        // The virtual queue reports numbers of samples and the polled list a yes or no for the
        // whole entry. The numbers are added at once and the two flags stay 0, so the lines after
        // the call don't count the same samples again.
        if (usesVirtualQueue(me)) {
          int32_t lc = 0, rc = 0;
          ok = PRESCstReaderCollator_addCollatorEntryToVirtualQueue(me, remoteWriterQueue, e, &silent, &available, &lc,
                                                                    &lr, &rc, &rr, rejectedInstanceKeyHash, timestamp,
                                                                    now, readConditionState, queryConditionState);
          if (lc > 0) addLost(lostCount, lostReason, lc, lr);
          if (rc > 0) addRejected(rejectedCount, rejectedReason, rc, rr);
          lost = rejected = 0;
        } else {
          ok = PRESCstReaderCollator_addCollatorEntryToPolled(me, &failReason, &silent, &available, &lost, &lr,
                                                              &rejected, &rr, rejectedInstanceKeyHash, e, timestamp, now,
                                                              remoteWriterQueue, nullptr, readConditionState,
                                                              queryConditionState);
        }
        if (!ok) {
          // The rejection covers what is left of the DATA, less the samples that have already gone
          // from this entry. With n = 10, an entry of 4 samples and 3 still in it, 10 - 1 = 9 are
          // counted.
          if (rejected) addRejected(rejectedCount, rejectedReason, n - (count - sampleCountOf(e)), rr);
          if (failReason == PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY) {
            PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "to polled");
          } else {
            PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ADD_FAILURE_s, "to polled");
          }
          me->_sampleCount -= sampleCountOf(e);
          PRESCstReaderCollator_returnCollatorEntry(me, e);
          // The entries not yet handed on are given back here. The flag keepCounts then keeps the
          // end of the function from restoring the saved counters, which would wipe out the
          // samples of entries that were handed on before this one.
          PRESCstReaderCollator_returnCurrentEntries(me, &entries, nullptr, nullptr);
          *dataAvailable = 0;
          result = 0;
          keepCounts = true;
          break;
        }
        // From here on n stands for the samples of the entries still to come, so a failure of a
        // later entry doesn't count this one again.
        n -= count;
        if (rejected) addRejected(rejectedCount, rejectedReason, count, rr);
        if (lost) addLost(lostCount, lostReason, count, lr);
        *dataAvailable |= available;
        // A silent entry wasn't kept by the call, so it is still owned here: its samples leave the
        // total and it goes back.
        if (silent) {
          me->_sampleCount -= sampleCountOf(e);
          PRESCstReaderCollator_returnCollatorEntry(me, e);
        }
      } else {
        int exists = 0;
        // The entry is now in the queue's ordered list and also still in the local one. That
        // double membership is what lets a failure on a later entry give all of them back, with
        // the queue passed to returnCurrentEntries.
        REDASkiplistNode *node = REDASkiplist_assertNodeEA(&remoteWriterQueue->entryList, &exists, e, 0, 0);
        if (node == nullptr) {
          PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "node");
          result = 0;
          break;
        }
        // The sequence number is already stored. The earlier entry stays, the new one goes back
        // uncounted, and the result remains 1, so a repeated sample is simply taken.
        if (exists) {
          REDAInlineList_removeNodeEA(&entries, &e->listNode);
          PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ALREADY_CREATED_s, "node");
          PRESCstReaderCollator_returnCollatorEntry(me, e);
        } else {
          // The queue's held count includes what it stores, and the collator's count includes
          // every queue's held count: a stored sample counts against max_samples until it is
          // committed (it then counts as visible) or given back.
          remoteWriterQueue->storedSampleCount += count;
          remoteWriterQueue->heldSampleCount += count;
          me->_sampleCount += count;
        }
      }
      e = next;
    }
    // The break on a failure inside the loop above leaves just that loop; this test carries it on
    // to the clean-up.
    if (result == 0) {
      break;
    }
    if (reliable) {
      // Has to come before the commit. The queue owns the entries now and the commit may move or
      // return them; with the nodes still linked, the clean-up at the end would give them back
      // again.
      REDAInlineList_removeAllNodesEA(&entries);
      commit(true);
    }
    if (batch) {
      // Both maxima are raised after the batch has been handed on, with the count as received.
      // Refused batches leave them alone.
      if (remoteWriterQueue->maxBatchSampleCount < nReceived) remoteWriterQueue->maxBatchSampleCount = nReceived;
      if (me->_maxBatchSampleCount < nReceived) me->_maxBatchSampleCount = nReceived;
    }
  } while (false);
  releaseStoreDecodeBuffer(me);
  // A refusal puts both counters back to where they stood after step 2, less the history that was
  // dropped: 100 saved and 3 dropped gives 97. The queue is passed along so that entries already
  // in its list can be taken out of it.
  if (result == 0 && !keepCounts) {
    PRESCstReaderCollator_returnCurrentEntries(me, &entries, nullptr, remoteWriterQueue);
    remoteWriterQueue->heldSampleCount = savedHeld;
    me->_sampleCount = savedSampleCount - droppedForRoom;
    if (batch && *rejectedReason == PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT && me->_maxSamples >= 0 &&
        nReceived > me->_maxSamples) {
      PRES_COLLATOR_WARNING(METHOD, &PRESLog_COLLATOR_BATCH_REJECTED_dsd, nReceived, "max_samples", me->_maxSamples);
    }
  } else {
    // What the store kept of entries that were neither handed on nor refused goes back too.
    PRESCstReaderCollator_returnCurrentEntries(me, &entries, nullptr, nullptr);
  }
  *readConditionState = me->_readConditionState;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Anonymous writers
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_newAnonData(PRESCstReaderCollator *me, int *dataAvailable, int32_t *lostCount,
                                      int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason,
                                      PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                      const MIGGeneratorSample *data, const QEXNtpTime *timestamp,
                                      const QEXNtpTime *now, uint32_t *readConditionState,
                                      uint32_t *queryConditionState) {
  // An anonymous writer has no queue, so there is no order to keep and no commit to wait for: one
  // entry is made, filled from inline QoS and payload, and put straight into the polled list. The
  // result is 1 when the sample was handled, and 0 when it was refused, dropped or failed.
  constexpr const char *METHOD = "PRESCstReaderCollator_newAnonData";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || dataAvailable == nullptr || lostCount == nullptr ||
                                 rejectedCount == nullptr || data == nullptr || timestamp == nullptr ||
                                 now == nullptr || readConditionState == nullptr,
                             "me == ((void *)0) || data == ((void *)0)", return 0);
  HeapActivity activity(me, METHOD);
  *dataAvailable = 0;
  *lostCount = 0;
  *rejectedCount = 0;
  const int hasData = (data->flags & 0x04) != 0;
  // The key flag counts only when there is no data, so the two are never true together and the
  // entry is made for one kind of payload.
  const int hasKey = !hasData && (data->flags & 0x08) != 0;
  int failReason = 0;
  Entry *entry = PRESCstReaderCollator_getCollatorEntry(me, &failReason, 1, hasData, hasKey, 1, 1);
  if (entry == nullptr) {
    // Lack of room is a rejection with a reason and an instance handle. Another cause is logged as
    // an error and counted nowhere. Both return 0.
    if (failReason == PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
      addRejected(rejectedCount, rejectedReason, 1, PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT);
      reportRejectedKeyHash(me, rejectedInstanceKeyHash, data, nullptr, nullptr);
    } else {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
    }
    *readConditionState = me->_readConditionState;
    return 0;
  }
  // The writer of an anonymous DATA comes with the descriptor, as the key hash octets.
  MIGRtpsGuid writerGuid{};
  // The sixteen octets are read as four big-endian words, whatever the byte order of the host:
  // octets 01 02 03 04 give the hostId 0x01020304. Offsets 4, 8 and 12 supply the other three
  // parts.
  writerGuid.prefix.hostId = MIGRtps_readBigEndian32(reinterpret_cast<const char *>(data->keyHash.value));
  writerGuid.prefix.appId = MIGRtps_readBigEndian32(reinterpret_cast<const char *>(data->keyHash.value) + 4);
  writerGuid.prefix.instanceId = MIGRtps_readBigEndian32(reinterpret_cast<const char *>(data->keyHash.value) + 8);
  writerGuid.objectId = MIGRtps_readBigEndian32(reinterpret_cast<const char *>(data->keyHash.value) + 12);
  if (hasData || hasKey) {
    bufferStream(me->_stream, data->data.pointer, data->data.length, data->flags);
  }
  // Leaves the sample count alone, so it suits the failures before the count is raised. The
  // failure of the polled list, further down, has to lower the count itself before calling it.
  auto giveBack = [&]() {
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    releaseStoreDecodeBuffer(me);
    *readConditionState = me->_readConditionState;
    return 0;
  };
  if (!PRESCstReaderCollator_storeInlineQos(me, entry, data, nullptr, nullptr, nullptr, nullptr)) {
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ADD_FAILURE_s, "store inline QoS");
    return giveBack();
  }
  entry->sn = data->sn;
  // The smallest 32-bit value, -2147483648: a writer without a known strength ranks no higher than
  // one that announces its strength.
  entry->ownershipStrength = static_cast<int32_t>(0x80000000u);
  entry->writerStrength = static_cast<int32_t>(0x80000000u);
  Sample *sample = &entry->firstSample;
  if (data->flags2 & MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID) {
    sample->sourceTimestamp = data->sourceTimestamp;
    sample->hasSourceTimestamp = 1;
  }
  sample->sn = data->virtualSn;
  // A zero number means that inline QoS named no original, and the sample's own virtual number
  // stands in. This and the copies below rely on storeInlineQos having filled the entry, so they
  // can't be moved above it.
  sample->originalVirtualSn = !snIsZero(entry->originalVirtualSn) ? entry->originalVirtualSn : sample->sn;
  sample->keyHash = entry->keyHash;
  sample->originalVirtualWriterGuid = entry->originalVirtualWriterGuid;
  sample->relatedOriginalVirtualWriterGuid = entry->relatedOriginalVirtualWriterGuid;
  sample->relatedOriginalVirtualSn = entry->relatedOriginalVirtualSn;
  sample->relatedReaderGuid = entry->relatedReaderGuid;
  sample->relatedSourceGuid = entry->relatedSourceGuid;
  sample->sourceGuid = entry->sourceGuid;
  entry->remoteWriterGuid = writerGuid;
  // A DATA with neither data nor key has no payload to store; what inline QoS says about it is all
  // it brings, and it goes on to the polled list as it is.
  if (hasData || hasKey) {
    sample->serializedSize = data->data.length;
    if (!PRESCstReaderCollator_storeSampleData(me, &entry->instanceSlot, 0, sample, data, nullptr, nullptr,
                                               data->data.length, nullptr)) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store sampleData");
      return giveBack();
    }
    // The store can succeed and still mark the sample as dropped. The entry goes back and 0 is
    // returned, with neither a loss nor a rejection counted.
    if (sample->isDropped) {
      return giveBack();
    }
  }
  releaseStoreDecodeBuffer(me);
  // Raised before the entry is handed on; the failure path and the silent path below each take it
  // back.
  ++me->_sampleCount;
  int silent = 0, available = 0, lost = 0, rejected = 0;
  int32_t lr = 0, rr = 0;
  failReason = 0;
  // The queue argument is null, so the writer is identified by the GUID passed by address.
  if (!PRESCstReaderCollator_addCollatorEntryToPolled(me, &failReason, &silent, &available, &lost, &lr, &rejected, &rr,
                                                      rejectedInstanceKeyHash, entry, timestamp, now, nullptr,
                                                      &writerGuid, readConditionState, queryConditionState)) {
    if (rejected) addRejected(rejectedCount, rejectedReason, 1, rr);
    if (failReason == PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "to polled");
    } else {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ADD_FAILURE_s, "to polled");
    }
    --me->_sampleCount;
    return giveBack();
  }
  if (silent) {
    --me->_sampleCount;
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
  }
  if (rejected) addRejected(rejectedCount, rejectedReason, 1, rr);
  if (lost) addLost(lostCount, lostReason, 1, lr);
  *dataAvailable = available;
  // Set once and not cleared here; a sample that stayed silent sets it too, because the call as
  // such succeeded.
  me->_anonymousData = 1;
  *readConditionState = me->_readConditionState;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Writer information of virtual heartbeats
// ---------------------------------------------------------------------------------------------
namespace {

// Enters the queue's writer as a physical writer of the virtual writer of one announcement.
PRESReaderQueuePhysicalWriter *assertAnnouncedWriter(Collator *me, Queue *queue, const MIGRtpsGuid &virtualGuid,
                                                     PRESReaderQueueVirtualWriter **virtualWriter, int *created) {
  // The number argument is 1 unless the access scope is the instance and application
  // acknowledgment is off.
  return assertAnnouncedPhysicalWriter(me, queue, virtualGuid, virtualWriter, created, queue->serviceQos,
                                       !isInstanceScope(me) || usesAppAck(me) ? 1 : 0,
                                       PRES_READER_QUEUE_OWNER_KIND_COLLATOR, "PRESCstReaderCollator_newWriterInfo");
}

}  // namespace

// Brings the virtual writers up to date with what a heartbeat announces. The first pass finds the
// queue's writer in the list; then its own announcements, its physical writers that weren't
// announced and the other writers' announcements are applied in that order. Each update is
// followed by a commit of the virtual writer, and the result combines what the commits returned.
int PRESCstReaderCollator_newWriterInfo(PRESCstReaderCollator *me, int32_t *lostCount, int32_t *lostReason,
                                        int32_t *rejectedCount, int32_t *rejectedReason,
                                        PRESTypePluginInstanceHandle *rejectedInstanceKeyHash, int *newVirtualWriter,
                                        PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                        const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                        uint32_t *readConditionState, uint32_t *queryConditionState,
                                        MIGRtpsWriterInfoList *writerInfoList) {
  constexpr const char *METHOD = "PRESCstReaderCollator_newWriterInfo";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || lostCount == nullptr || rejectedCount == nullptr ||
                                 remoteWriterQueue == nullptr || writerInfoList == nullptr || now == nullptr ||
                                 readConditionState == nullptr,
                             "me == ((void *)0) || remoteWriterQueue == ((void *)0) || writerInfoList == ((void *)0)",
                             return 0);
  if (newVirtualWriter != nullptr) *newVirtualWriter = 0;
  if ((!usesVirtualQueue(me) && !usesAppAck(me)) || me->_virtualWriterList == nullptr) {
    return 0;
  }
  *lostCount = 0;
  *rejectedCount = 0;
  int result = 0;
  // Step 1: the queue's writer in the list, and whether every writer named is known.
  int allKnown = 1;
  int32_t matchIndex = -1;
  int32_t index = 0;
  for (MIGRtpsWriterInfo *w = MIGRtpsWriterInfoList_getFirstWriterInfo(writerInfoList); w != nullptr;
       w = MIGRtpsWriterInfoList_getNextWriterInfo(writerInfoList), ++index) {
    // The first match wins. Below group scope the search may stop there, since the other writers
    // don't matter for allKnown; in group scope it has to run through the whole list.
    if (matchIndex < 0 && guidEquals(w->writerGuid, remoteWriterQueue->writerGuid)) {
      matchIndex = index;
      if (me->_property.presentationQos.accessScope < PRES_GROUP_PRESENTATION_QOS) {
        break;
      }
    }
    if (me->_property.presentationQos.accessScope >= PRES_GROUP_PRESENTATION_QOS &&
        !PRESReaderQueueVirtualWriterList_existsRemoteWriter(me->_virtualWriterList, &w->writerGuid)) {
      allKnown = 0;
    }
  }
  // The list has to name the queue's own writer. Without it there is no announcement to start
  // from, and the call ends before a virtual writer has been changed.
  if (matchIndex < 0) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "writer info");
    return 0;
  }
  // Commits one virtual writer and adds up its losses and rejections. With retryList set, it also
  // enters or removes the writer in the retry list, depending on whether the commit needs another
  // try.
  auto commitVirtualWriter = [&](PRESReaderQueueVirtualWriter *vw, bool retryList) {
    int needs = 0;
    int32_t lc = 0, lr = 0, rc = 0, rr = 0;
    result |= PRESCstReaderCollator_commitVirtualWriter(me, vw, &needs, &lc, &lr, &rc, &rr, rejectedInstanceKeyHash,
                                                        timestamp, now, readConditionState, queryConditionState);
    if (lc > 0) addLost(lostCount, lostReason, lc, lr);
    if (rc > 0) addRejected(rejectedCount, rejectedReason, rc, rr);
    if (retryList) setVirtualWriterRetry(me, vw, needs != 0);
  };
  // Step 2: the queue's own writer information.
  index = 0;
  // The list hands out its elements through a position it keeps itself, so the walk starts over
  // and counts up to the match: for matchIndex 2, one call for the first and two for the next.
  MIGRtpsWriterInfo *own = MIGRtpsWriterInfoList_getFirstWriterInfo(writerInfoList);
  while (own != nullptr && index < matchIndex) {
    own = MIGRtpsWriterInfoList_getNextWriterInfo(writerInfoList);
    ++index;
  }
  PRESReaderQueueVirtualWriter *previous = nullptr;
  REDASequenceNumber lastAvailable = kSnUnknown;
  for (MIGRtpsVirtualWriterInfo *info = own != nullptr ? MIGRtpsWriterInfo_getFirstVirtualWriterInfo(own) : nullptr;
       info != nullptr; info = MIGRtpsWriterInfo_getNextVirtualWriterInfo(own)) {
    PRESReaderQueueVirtualWriter *vw = nullptr;
    int created = 0;
    // A copy, because info points into storage of the list, and further calls on the list are made
    // while the values are still needed.
    const MIGRtpsVirtualWriterInfo current = *info;
    PRESReaderQueuePhysicalWriter *pw = assertAnnouncedWriter(me, remoteWriterQueue, current.virtualGuid, &vw, &created);
    // Without a physical writer this announcement is skipped and the rest are still applied.
    if (pw == nullptr) {
      continue;
    }
    pw->inOrder = allKnown;
    if (created) {
      if (newVirtualWriter != nullptr) *newVirtualWriter = 1;
      if (usesAppAck(me)) {
        PRESCstReaderCollator_assertAckedRemoteWritersFromVirtualWriter(me, vw, 0xFFFFFFFFu);
      }
    }
    // The last available number belongs to the virtual writer, so it is looked up when the writer
    // changes: announcements for A, A, B take two look-ups. In between, lastAvailable keeps its
    // value.
    if (vw != previous) {
      MIGRtpsWriterInfoList_getLastAvailableVirtualSn(writerInfoList, &lastAvailable, &current.virtualGuid);
      previous = vw;
    }
    PRESReaderQueueVirtualWriter_updateVirtualWriterInfo(vw, pw, &current, &lastAvailable);
    // Marks the physical writer as announced. Step 3 tells the others apart by this mark and
    // clears it again.
    pw->visitedMark = 1;
    commitVirtualWriter(vw, true);
  }
  // Step 3: the queue's other physical writers, announced in no information.
  for (auto *pw = reinterpret_cast<PRESReaderQueuePhysicalWriter *>(REDAInlineList_getFirst(&remoteWriterQueue->physicalWriterList));
       pw != nullptr; pw = reinterpret_cast<PRESReaderQueuePhysicalWriter *>(pw->ownerNode.next)) {
    // Clearing the mark on the way through leaves the list ready for the next heartbeat, which
    // would otherwise take this writer as announced.
    if (pw->visitedMark) {
      pw->visitedMark = 0;
      continue;
    }
    pw->inOrder = allKnown;
    // Empty information with an unknown last number stands for "nothing announced". The virtual
    // writer then no longer goes by what this physical writer said in an earlier heartbeat.
    const MIGRtpsVirtualWriterInfo none = emptyVirtualWriterInfo();
    PRESReaderQueueVirtualWriter_updateVirtualWriterInfo(pw->virtualWriter, pw, &none, &kSnUnknown);
    commitVirtualWriter(pw->virtualWriter, true);
  }
  // Step 4: the other writers' virtual writers.
  index = 0;
  for (MIGRtpsWriterInfo *w = MIGRtpsWriterInfoList_getFirstWriterInfo(writerInfoList); w != nullptr;
       w = MIGRtpsWriterInfoList_getNextWriterInfo(writerInfoList), ++index) {
    if (index == matchIndex) {
      continue;
    }
    for (MIGRtpsVirtualWriterInfo *info = MIGRtpsWriterInfo_getFirstVirtualWriterInfo(w); info != nullptr;
         info = MIGRtpsWriterInfo_getNextVirtualWriterInfo(w)) {
      PRESReaderQueueVirtualWriter *vw = nullptr;
      int created = 0;
      const MIGRtpsVirtualWriterInfo current = *info;
      // The queue's own writer is entered here under virtual writers that other writers announced,
      // which makes those virtual writers known before this queue delivers something for them.
      PRESReaderQueuePhysicalWriter *pw =
          assertAnnouncedWriter(me, remoteWriterQueue, current.virtualGuid, &vw, &created);
      // One that existed before belongs to the queue's physical writers and was dealt with in step
      // 2 or 3. Updating it again would replace that state with another writer's announcement.
      if (pw == nullptr || !created) {
        continue;
      }
      pw->inOrder = allKnown;
      if (newVirtualWriter != nullptr) *newVirtualWriter = 1;
      REDASequenceNumber last = kSnUnknown;
      MIGRtpsWriterInfoList_getLastAvailableVirtualSn(writerInfoList, &last, &current.virtualGuid);
      PRESReaderQueueVirtualWriter_updateVirtualWriterInfo(vw, pw, &current, &last);
      // The retry list is left as it is for these writers.
      commitVirtualWriter(vw, false);
    }
  }
  *readConditionState = me->_readConditionState;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Samples made inside the participant
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_addSample(PRESCstReaderCollator *me, int *dataAvailable, int *sampleLost,
                                    int32_t *lostReason, int *sampleRejected, int32_t *rejectedReason,
                                    PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                    PRESCstReaderCollatorTransformFunction transformFnc, const void *data,
                                    void *transformParam, const MIGRtpsGuid *writerGuid, const MIGRtpsKeyHash *keyHash,
                                    const QEXNtpTime *sourceTimestamp, int32_t sampleKind,
                                    const QEXNtpTime *receptionTsIn, const QEXNtpTime *now,
                                    uint32_t *readConditionState, uint32_t *queryConditionState) {
  // Delivers a sample with no remote writer queue behind it, so it becomes readable in this call
  // without a commit. The entry belongs to this function until addEntryToInstance takes it; the
  // ends before that give it back and lower the sample count. A result of 1 doesn't mean that the
  // sample is visible: filtered, lost and needless ones return 1 too, and dataAvailable tells.
  constexpr const char *METHOD = "PRESCstReaderCollator_addSample";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || dataAvailable == nullptr || sampleLost == nullptr ||
                                 sampleRejected == nullptr || writerGuid == nullptr || keyHash == nullptr ||
                                 now == nullptr || readConditionState == nullptr ||
                                 (sampleKind == PRES_CST_READER_COLLATOR_SAMPLE_KIND_DATA && transformFnc == nullptr),
                             "me == ((void *)0) || writerGuid == ((void *)0) || keyHash == ((void *)0)", return 0);
  HeapActivity activity(me, METHOD);
  *dataAvailable = 0;
  *sampleLost = 0;
  *sampleRejected = 0;
  const bool isData = sampleKind == PRES_CST_READER_COLLATOR_SAMPLE_KIND_DATA;
  const QEXNtpTime reception = receptionTsIn != nullptr ? *receptionTsIn : *now;
  // The helpers below write query condition states, so they get this local array when the caller
  // passed none; its content is then discarded.
  uint32_t scratch[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
  uint32_t *qcs = queryConditionState != nullptr ? queryConditionState : scratch;
  auto rejectWith = [&](int32_t reason, const MIGRtpsKeyHash &hash) {
    *sampleRejected = 1;
    if (rejectedReason != nullptr) *rejectedReason = reason;
    if (rejectedInstanceKeyHash != nullptr) handleFromKeyHash(rejectedInstanceKeyHash, hash, isValidWordOf(me));
  };
  int failReason = 0;
  Entry *entry = PRESCstReaderCollator_getCollatorEntry(me, &failReason, 1, isData, 0, 1, 1);
  // With the limit reached, a KEEP_LAST reader gives up one sample of the same instance and asks
  // once more. If nothing could be dropped, or history is KEEP_ALL, the sample is rejected.
  if (entry == nullptr && failReason == PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT) {
    bool again = false;
    if (isKeepLast(me)) {
      int32_t dropped = 0;
      PRESCstReaderCollator_dropCollatorEntries(me, &dropped, keyHash, readConditionState, qcs, 1, 0);
      if (dropped == 1) {
        entry = PRESCstReaderCollator_getCollatorEntry(me, &failReason, 1, isData, 0, 1, 1);
        again = true;
      }
    }
    if (entry == nullptr) {
      if (again) PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
      rejectWith(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT, *keyHash);
      *readConditionState = me->_readConditionState;
      return 0;
    }
  }
  if (entry == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
    *readConditionState = me->_readConditionState;
    return 0;
  }
  // Counted as soon as the entry exists. The early ends below have to lower it again, through
  // giveBack or by hand.
  ++me->_sampleCount;
  entry->messageKind = isData ? PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DATA
                              : (sampleKind == PRES_CST_READER_COLLATOR_SAMPLE_KIND_DISPOSE
                                     ? PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE
                                     : PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_UNREGISTER);
  entry->keyHash = *keyHash;
  Sample *sample = &entry->firstSample;
  sample->keyHash = *keyHash;
  if (sourceTimestamp != nullptr) {
    sample->sourceTimestamp = *sourceTimestamp;
    sample->hasSourceTimestamp = 1;
  }
  // A sample made inside the participant has no separate original, so the writer given is entered
  // in both roles.
  entry->remoteWriterGuid = *writerGuid;
  entry->originalVirtualWriterGuid = *writerGuid;
  sample->originalVirtualWriterGuid = *writerGuid;
  auto giveBack = [&](int result) {
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    --me->_sampleCount;
    *readConditionState = me->_readConditionState;
    return result;
  };
  // The payload is written into the entry's own storage by the caller's function. A failure
  // returns 0 with neither sampleLost nor sampleRejected set. A dispose or unregister has no
  // payload and skips this.
  if (isData && !transformFnc(sample->userData, data, transformParam)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "transform");
    return giveBack(0);
  }
  int alreadyExists = 0;
  PRESCstReaderCollatorKeyedEntry *keyed =
      PRESCstReaderCollator_assertInstance(me, &alreadyExists, nullptr, entry, nullptr, now, nullptr, 1);
  // No room for the instance counts both as a loss and as a rejection, yet the result is 1. The
  // key hash is read from the entry, so rejectWith has to run before giveBack returns it.
  if (keyed == nullptr || keyed->registeredInstance == nullptr) {
    logGivenUp(me, METHOD, "assert instance");
    *sampleLost = 1;
    if (lostReason != nullptr) *lostReason = PRES_SAMPLE_LOST_BY_INSTANCES_LIMIT;
    rejectWith(PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT, entry->keyHash);
    return giveBack(1);
  }
  Instance *instance = keyed->registeredInstance;
  // Remembered so that an instance made just for this sample doesn't stay behind empty when the
  // sample comes to nothing.
  const bool createdHere = !alreadyExists;
  // The common end once an instance exists. If no data became available, an instance made here and
  // still without samples is removed. It is looked up again by the caller's key, because the entry
  // may have been returned by now. A failed removal turns the result into 0.
  auto finish = [&](int result) {
    *readConditionState = me->_readConditionState;
    if (!*dataAvailable && createdHere) {
      PRESCstReaderCollatorKeyedEntry *again = PRESCstReaderCollator_findInstance(me, keyHash);
      if (again != nullptr && again->registeredInstance != nullptr && again->registeredInstance->sampleCount == 0 &&
          !PRESCstReaderCollator_removeInstance(me, again, 0)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_REMOVE_FAILURE_s, "instance");
        return 0;
      }
    }
    return result;
  };
  // A dispose or unregister says something new about a living instance only. For one that is
  // already not alive, or was just made and has no state yet, it has no effect, and finish removes
  // an instance made for it.
  if (!isData && instance->instanceState != PRES_ALIVE_INSTANCE_STATE) {
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    --me->_sampleCount;
    return finish(1);
  }
  if (bySourceTimestamp(me)) {
    const QEXNtpTime &tolerance = me->_property.destinationOrderQos.sourceTimestampTolerance;
    bool accepted = false;
    // When samples are ordered by source timestamp, one without a timestamp can't be placed and is
    // lost. The others are compared within their instance or within the topic, as the scope says,
    // with the tolerance applied.
    if (sample->hasSourceTimestamp) {
      accepted = me->_property.destinationOrderQos.scope == PRES_INSTANCE_SCOPE_DESTINATIONORDER_QOS
                     ? PRESCstReaderCollator_isSampleInInstanceDestinationOrder(instance, sample, &reception, &tolerance)
                     : PRESCstReaderCollator_isSampleInTopicDestinationOrder(me, sample, &reception, &tolerance);
    }
    if (!accepted) {
      PRESCstReaderCollator_returnCollatorEntry(me, entry);
      --me->_sampleCount;
      *sampleLost = 1;
      return finish(1);
    }
  }
  if (isData) {
    const QEXNtpTime &separation = me->_property.timeBasedFilterQos.minimumSeparation;
    // With the last sample accepted at 10 s and a separation of 2 s, one at 11.5 s is filtered and
    // one at 12 s passes. A zero lastAcceptedTime means there is nothing to measure from, so the
    // sample passes. Filtered samples appear in the statistics alone, neither as lost nor as
    // rejected.
    if (!isZero(instance->lastAcceptedTime) && !isInfinite(separation) &&
        compareTime(*now, addTime(instance->lastAcceptedTime, separation)) < 0) {
      me->_statistics->timeFilteredSampleCount += 1;
      me->_statistics->timeFilteredSampleCountChange += 1;
      me->_statistics->timeFilteredSampleBytes += sample->serializedSize;
      me->_statistics->timeFilteredSampleBytesChange += sample->serializedSize;
      PRESCstReaderCollator_returnCollatorEntry(me, entry);
      --me->_sampleCount;
      return finish(1);
    }
    // With a depth of 3 and 3 visible samples, the oldest entry leaves before the new one is
    // added, so the depth isn't exceeded in between. This comes after the order and time checks,
    // so a sample that is turned away costs no history.
    if (isKeepLast(me) && instance->visibleSampleCount >= me->_property.historyQos.depth) {
      // The oldest entry of the instance makes room.
      Entry *oldest = firstEntryOf(instance);
      if (oldest != nullptr && oldest->hasData) {
        const int32_t count = sampleCountOf(oldest);
        for (Sample *s = firstSampleOf(oldest); s != nullptr; s = nextSampleOf(s)) {
          s->removed = 1;
        }
        // Read conditions, query conditions and indexes are given the entry itself, so they have
        // to be updated while it is still whole, before it is unlinked and perhaps returned.
        PRESCstReaderCollator_removeEntryFromReadConditionCount(me, oldest, "addSample");
        if (me->_queryConditionFilterMask != 0) {
          for (Sample *s = firstSampleOf(oldest); s != nullptr; s = nextSampleOf(s)) {
            PRESCstReaderCollator_removeSampleFromQueryConditionCounts(me, instance, s, qcs, "addSample");
            PRESCstReaderCollator_removeSampleFromQueryConditionFilters(me, s);
          }
        }
        if (me->_indexCount > 0) {
          PRESCstReaderCollator_removeEntryFromIndexManager(me->_indexManager, oldest);
        }
        unlinkVisibleEntry(me, oldest);
        me->_polledSampleCount -= count;
        if (oldest->isCounted) instance->visibleSampleCount -= count;
        // An entry on loan leaves the visible samples now but keeps its memory, so it goes on
        // counting in sampleCount, resourceSampleCount and the collator's total. Returning it here
        // would pull the data from under the reader that holds the loan.
        if (oldest->loanCount == 0) {
          instance->sampleCount -= count;
          if (oldest->isCounted) instance->resourceSampleCount -= count;
          if (oldest->isCounted) me->_sampleCount -= count;
          PRESCstReaderCollator_returnCollatorEntry(me, oldest);
        }
      }
    }
  }
  failReason = 0;
  if (!PRESCstReaderCollator_addEntryToInstance(me, &failReason, instance, entry, isData ? 1 : 0)) {
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ADD_FAILURE_s, "keyed entry");
    // The limit of the instance is the one cause reported as a rejection; others are just logged.
    // Both give 0.
    if (failReason == PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT) {
      rejectWith(PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT, instance->keyedEntry->keyHash);
    }
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    --me->_sampleCount;
    return finish(0);
  }
  // A dispose or unregister adds to sampleCount alone, so it uses up neither the history depth nor
  // the resource limit of the instance.
  if (isData) {
    ++instance->visibleSampleCount;
    ++instance->resourceSampleCount;
  }
  ++instance->sampleCount;
  bool stateChanged = false;
  // Data brings a disposed or abandoned instance back to life. The waiting not-alive sample is
  // removed first, then the generation matching the old state goes up by one and the view becomes
  // NEW. The generation has to be chosen before the state is overwritten.
  if (isData && instance->instanceState != PRES_ALIVE_INSTANCE_STATE && instance->instanceState != 0) {
    if (instance->notAliveEntry != nullptr) {
      PRESCstReaderCollator_removeNotAliveSample(me, instance, qcs);
    }
    if (instance->instanceState == PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE) {
      ++instance->noWritersGeneration;
    } else {
      ++instance->disposedGeneration;
    }
    PRESCstReaderCollator_changeInstanceState(me, instance, PRES_NEW_VIEW_STATE, PRES_ALIVE_INSTANCE_STATE, qcs,
                                              "addSample !ALIVE->NEW,ALIVE");
    stateChanged = true;
  } else if (instance->instanceState == 0) {
    // A new instance gets its first state directly. This isn't a change, so stateChanged stays
    // false and the pruning at the end is skipped.
    instance->viewState = PRES_NEW_VIEW_STATE;
    instance->instanceState = PRES_ALIVE_INSTANCE_STATE;
  }
  // Copied after the generations may have gone up, so data that revives an instance disposed once
  // carries generation 1 and not 0.
  entry->disposedGeneration = instance->disposedGeneration;
  entry->noWritersGeneration = instance->noWritersGeneration;
  entry->receptionTime = reception;
  entry->commitTime = *now;
  int32_t purgeKind = 0;
  if (isData) {
    instance->lastAcceptedTime = *now;
    instance->lastUpdateTime = *now;
  } else {
    instance->notAliveTime = *now;
    if (sampleKind == PRES_CST_READER_COLLATOR_SAMPLE_KIND_DISPOSE) {
      PRESCstReaderCollator_changeInstanceState(me, instance, instance->viewState,
                                                PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, qcs, "addSample ->DISPOSED");
      purgeKind = PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
    } else {
      PRESCstReaderCollator_changeInstanceState(me, instance, instance->viewState,
                                                PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, qcs,
                                                "addSample ->NO_WRITERS");
      purgeKind = PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE;
    }
    stateChanged = true;
    // The entry that reports the end of an instance doesn't count against max_samples: isCounted
    // is cleared, the entry count drops, and the sample count raised at the start is taken back.
    // Whoever removes the entry later must go by isCounted, or the totals would be lowered twice.
    instance->notAliveEntry = entry;
    entry->isCounted = 0;
    --me->_entryCount;
    entryCountChanged(me);
    --me->_sampleCount;
    // Zero switches the time-based filter off for the next data, so a revived instance is seen at
    // once, however soon it comes.
    instance->lastAcceptedTime = kZeroTime;
  }
  appendToPolledList(me, entry, sampleCountOf(entry));
  // Takes the number that is raised further down: with 41 as the next one, this entry gets 41 and
  // the following one 42.
  entry->receptionSn = me->_nextReceptionSn;
  entry->instance = instance;
  // Pointers into the instance and not copies: a later change of state shows in the entries
  // already delivered. The instance therefore has to outlive its entries.
  entry->viewState = &instance->viewState;
  entry->instanceState = &instance->instanceState;
  entry->groupSample.viewState = &instance->viewState;
  entry->groupSample.instanceState = &instance->instanceState;
  // The latest source timestamp is kept for the whole collator and for the key, along with the
  // writer it came from. A sample without a timestamp leaves the old values in place.
  if (sample->hasSourceTimestamp) {
    me->_lastSourceTimestamp = sample->sourceTimestamp;
    me->_lastSourceTimestampWriterGuid = *writerGuid;
    keyed->lastSourceTimestamp = sample->sourceTimestamp;
    instance->lastWriterGuid = *writerGuid;
  }
  // The entry was appended at the end of the list, so it becomes the first unread or first new one
  // only where there was none.
  if (me->_firstUnreadEntry == nullptr) me->_firstUnreadEntry = entry;
  if (instance->firstNewEntry == nullptr) instance->firstNewEntry = entry;
  PRESCstReaderCollator_addEntryToReadConditionCount(me, entry, "addSample");
  me->_nextReceptionSn = snPlusOne(me->_nextReceptionSn);
  *dataAvailable = 1;
  // A change of state may make the instance ready for purging. The call gets its key hash as four
  // words, the new state and the purge delay for a disposed or abandoned instance; for a revived
  // one the delay is null. The amount is 0, as no room is asked for.
  if (stateChanged) {
    uint32_t words[4];
    keyHashToWords(keyed->keyHash, words);
    const QEXNtpTime *delay =
        purgeKind == PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE
            ? &me->_property.readerDataLifecycleQos.autopurgeDisposedSamplesDelay
            : (purgeKind == PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE
                   ? &me->_property.readerDataLifecycleQos.autopurgeNowriterSamplesDelay
                   : nullptr);
    PRESCstReaderCollator_pruneAndUpdate(me, now, 0, 1, words, purgeKind == 0 ? PRES_ALIVE_INSTANCE_STATE : purgeKind,
                                         delay, 0, readConditionState, qcs);
  }
  // Data is marked available by now, so finish leaves the instance alone and just reports the
  // condition state.
  return finish(1);
}
