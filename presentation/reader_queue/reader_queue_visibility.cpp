// Making the unkeyed reader queue's committed entries visible: the filters an entry passes on its
// way to the polled list, the single instance's state machine with its instance-state
// pseudo-sample, the KEEP_LAST depth and replacement, and the virtual writers' last committed
// sequence numbers.
#include "presentation/reader_queue/reader_queue_visibility.h"

#include <climits>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/participant/dropped_input.h"
#include "presentation/pres_log.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_filters.h"
#include "presentation/reader_queue/reader_queue_prune.h"
#include "presentation/reader_queue/reader_queue_read.h"
#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/service/records/endpoint_property.h"

using namespace pres_collator;

namespace {

// COND states the violation, not the requirement: when it is true, ACTION is the statement meant
// to run, such as "return 0". A new check must therefore be written as the bad case.
#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (COND), (TEXT), ACTION)
#define PRES_QUEUE_ERROR(METHOD, ...) PRES_logError(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), __VA_ARGS__)
#define PRES_QUEUE_WARNING(METHOD, ...) PRES_logWarning(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), __VA_ARGS__)

using Queue = PRESPsReaderQueue;
using Entry = PRESPsReaderQueueEntry;
using Sample = PRESPsReaderQueueSample;
using WriterQueue = PRESPsReaderQueueRemoteWriterQueue;

constexpr int32_t NOT_READ = 2;
// _instanceState holds one of these three values, or 0 while the queue has had no visible sample
// yet. Step 12 of addQueueEntryToPolled relies on that fourth value.
constexpr int32_t ALIVE = 1;
constexpr int32_t DISPOSED = 2;
constexpr int32_t NO_WRITERS = 4;
constexpr int32_t NEW_VIEW = 1;
// Reason codes handed out through lostReason. The virtual writer limit is also reported as a
// rejection, while an index failure counts as a loss alone.
constexpr int32_t LOST_BY_VIRTUAL_WRITERS_LIMIT = 7;
constexpr int32_t LOST_BY_INDEX_MANAGER = 11;


// The casts between list node and sample hold only while node is the first member of the sample.
// An empty list gives null, which the loops below take as their end.
Sample *firstSample(const Entry *entry) {
  return reinterpret_cast<Sample *>(REDAInlineList_getFirst(&entry->sampleList));
}
Sample *nextSample(const Sample *sample) { return reinterpret_cast<Sample *>(sample->node.next); }
// Walks the whole list, so the cost grows with the number of samples in the entry. Null for an
// empty entry.
Sample *lastSample(const Entry *entry) {
  Sample *last = nullptr;
  for (Sample *s = firstSample(entry); s != nullptr; s = nextSample(s)) last = s;
  return last;
}

bool usesOdbc(const Queue *me) {
  return me->_virtualReader != nullptr && PRESReaderQueueVirtualReader_usesOdbc(me->_virtualReader);
}
bool isExclusive(const Queue *me) { return me->_property.ownershipQos.kind == PRES_EXCLUSIVE_OWNERSHIP_QOS; }
bool bySourceTimestamp(const Queue *me) {
  return me->_property.destinationOrderQos.kind == PRES_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
}

// Removes one sample of an entry that is not visible yet.
void removeSample(Queue *me, Entry *entry, Sample *sample) {
  // The sample is unlinked before it is returned, so a loop must fetch nextSample first. Both the
  // entry's count and the queue's total go down. _polledSampleCount is left alone, because the
  // entry joins it only in appendToPolled.
  REDAInlineList_removeNodeEA(&entry->sampleList, &sample->node);
  --entry->sampleCount;
  PRESPsReaderQueue_returnQueueSample(me, entry, sample);
  --me->_sampleCount;
}

void giveBack(Queue *me, Entry *entry) {
  // Takes off just the samples still in the entry, since removeSample has already counted the
  // others. With 10 samples in the queue and an entry of 3, removing one gives 9, and giving back
  // the remaining two gives 7. The count is read before the entry is returned, as it may not be
  // touched afterwards.
  me->_sampleCount -= entry->sampleCount;
  PRESPsReaderQueue_returnQueueEntry(me, entry);
}

// Each statistic is a pair, a running total and a change value, and both must move together. The
// sample's size is read here, so this has to run before removeSample.
void countRemovedBySeparation(Queue *me, const Sample *sample) {
  PRESPsDataReaderCacheStatus *stats = me->_statistics;
  stats->timeFilteredSampleCount += 1;
  stats->timeFilteredSampleCountChange += 1;
  stats->timeFilteredSampleBytes += sample->serializedSize;
  stats->timeFilteredSampleBytesChange += sample->serializedSize;
}

// A duplicate a relay delivered again, with durable state under protocol acknowledgement: the
// visible sample it repeats records the relay when it can still take one, else the relay's
// virtual writer remembers the number in the durable state.
void recordRelayedDuplicate(Queue *me, WriterQueue *queue, Entry *entry, const Sample *duplicate, const char *method) {
  PRESReaderQueueVirtualWriter *writer = queue->virtualWriter;
  if (writer == nullptr) return;
  Sample *visible = PRESPsReaderQueue_findEntrySampleByVirtualSn(me, &entry->originalVirtualWriterGuid, &duplicate->virtualSn);
  if (visible != nullptr && !visible->persisted && visible->relayCount < PRES_PS_READER_QUEUE_SAMPLE_RELAY_MAX) {
    // The relay is stored with the duplicate's own number, sn, which is in the relay's numbering.
    // virtualSn, used for the search above, is in the original writer's.
    visible->relays[visible->relayCount++] = {writer, duplicate->sn};
    return;
  }
  // The stored number only moves forward: a late duplicate with a lower number leaves it as it is,
  // but the state is still persisted below. A failure there is logged and the caller goes on.
  if (snCompare(duplicate->sn, writer->storedVirtualSn) > 0) writer->storedVirtualSn = duplicate->sn;
  if (!PRESReaderQueueVirtualReader_persistVirtualWriter(me->_virtualReader, writer, 1)) {
    PRES_QUEUE_ERROR(method, &QEX_LOG_ANY_s, "error persisting virtual wirter state");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The instance's state machine
// ---------------------------------------------------------------------------------------------
void PRESPsReaderQueue_changeToNoWriters(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *cause,
                                         const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                         uint32_t *readConditionState, uint32_t *queryConditionState) {
  constexpr const char *METHOD = "PRESPsReaderQueue_changeToNoWriters";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || cause == nullptr || now == nullptr,
                          "me == ((void *)0) || cause == ((void *)0) || now == ((void *)0)", return);
  // The new state is set before the indexes are updated, because the update call gets nothing but
  // the queue and has to find the state there.
  me->_instanceState = NO_WRITERS;
  if (me->_indexCount > 0) PRESPsReaderQueue_updateInstanceStateInIndexManager(me);
  me->_pseudoSamplePresent = 1;
  me->_pseudoSampleState = NOT_READ;
  // The pseudo-sample is a single member of the queue, so it can be in the group list once at
  // most. The null check on inlineList keeps a repeated change from linking it a second time. It
  // joins only when the access scope is wider than topic.
  if (me->_virtualWriterList != nullptr && me->_property.presentationQos.accessScope > PRES_TOPIC_PRESENTATION_QOS &&
      me->_pseudoSample.groupNode.inlineList == nullptr) {
    PRESPsReaderQueueGroupSampleList_addSample(&me->_virtualWriterList->groupSampleList, &me->_pseudoSample);
  }
  // The pseudo-sample counts as one unread entry, although it is in neither _sampleCount nor
  // _polledSampleCount.
  me->_unreadEntryCount += 1;
  // Clearing the lowest set bit on each round visits just the filters in use. A mask of binary
  // 1010 handles filter 1, then filter 3, and ends at 0.
  for (uint32_t mask = me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
    PRESPsReaderQueue_countSampleInQueryFilter(me, __builtin_ctz(mask), NOT_READ, 1, queryConditionState);
  }
  // The pseudo-sample has no entry of its own to name a writer, so the GUIDs of the writer queue
  // that caused the change are copied here. changeToAlive clears the flag again.
  me->_pseudoSampleWriterGuid = cause->writerGuid;
  me->_pseudoSampleWriterVirtualGuid = cause->virtualGuid;
  me->_pseudoSampleHasWriterGuid = 1;
  me->_notAliveSourceTimestamp = timestamp != nullptr ? *timestamp : *now;
  me->_notAliveTime = *now;
  // The pseudo-sample takes a reception number from the same counter as real entries, which places
  // it in order among them.
  me->_pseudoSampleReceptionSn = me->_nextReceptionSn;
  REDASequenceNumber_plusplus(&me->_nextReceptionSn);
  uint32_t scratch = 0;
  // Prunes under the new state with the no-writers autopurge delay. The caller may pass no
  // readConditionState, so a local value takes the result in that case.
  PRESPsReaderQueue_pruneAndUpdate(me, now, 0, 1, nullptr, NO_WRITERS,
                                   &me->_property.readerDataLifecycleQos.autopurgeNowriterSamplesDelay, 0,
                                   readConditionState != nullptr ? readConditionState : &scratch,
                                   queryConditionState);
  // A zero commit time switches off the minimum separation check for the next entry, so the first
  // sample after the writers are gone is not held back by one from before.
  me->_lastCommitTime = kZeroTime;
}

void PRESPsReaderQueue_changeToAlive(PRESPsReaderQueue *me, uint32_t *queryConditionState) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_changeToAlive", me == nullptr, "me == ((void *)0)", return);
  // The pseudo-sample announces the state that is now ending, so it is withdrawn while
  // _instanceState still holds that state.
  PRESPsReaderQueue_withdrawPseudoSample(me, queryConditionState);
  me->_pseudoSampleHasWriterGuid = 0;
  // The old state decides which generation is counted, so this must come before _instanceState is
  // overwritten. Coming from 0, the very first sample, counts neither generation.
  if (me->_instanceState == NO_WRITERS) {
    ++me->_noWritersGenerationCount;
  } else if (me->_instanceState == DISPOSED) {
    ++me->_disposedGenerationCount;
  }
  me->_viewState = NEW_VIEW;
  me->_instanceState = ALIVE;
}

// ---------------------------------------------------------------------------------------------
// Withdrawing visible samples
// ---------------------------------------------------------------------------------------------
namespace {

// Withdraws the oldest visible sample; true when it was given back.
bool withdrawOldest(Queue *me, uint32_t *queryConditionState) {
  // The polled list is in commit order, so its head is the oldest entry and the head's first
  // sample the oldest sample. An entry found without samples is unlinked and the result is false,
  // so dropQueueEntries does not count it as a dropped sample.
  Entry *entry = me->_polledEntryFirst;
  Sample *sample = entry != nullptr ? firstSample(entry) : nullptr;
  if (sample == nullptr) {
    if (entry != nullptr) PRESPsReaderQueue_removePolledEntry(me, entry, queryConditionState);
    return false;
  }
  const bool removed = PRESPsReaderQueue_withdrawVisibleSample(me, entry, sample, 1, queryConditionState) != 0;
  // An entry leaves the polled list with its last sample. While other samples remain it stays at
  // the head, and the next call goes on with it.
  if (entry->sampleCount == 0) PRESPsReaderQueue_removePolledEntry(me, entry, queryConditionState);
  return removed;
}

void appendToPolled(Queue *me, Entry *entry) {
  // The entry keeps the generation counts as they are now, so changeToAlive must already have run.
  // If an instance disposed with count 2 comes back, the count becomes 3 and the entry records 3.
  entry->disposedGeneration = me->_disposedGenerationCount;
  entry->noWritersGeneration = me->_noWritersGenerationCount;
  entry->removed = 0;
  chainAppend<Entry, &Entry::polledNext, &Entry::polledPrevious>(entry, &me->_polledEntryFirst, &me->_polledEntryLast);
  entry->inPolledList = 1;
  me->_polledSampleCount += entry->sampleCount;
  // Entries are appended at the end, so an existing first unread entry is older and stays first.
  // The new one takes the place only when there was none.
  if (me->_firstUnreadEntry == nullptr) me->_firstUnreadEntry = entry;
}

void evaluateQueryConditions(Queue *me, Entry *entry, uint32_t *queryConditionState, const char *method) {
  REDABuffer buffer{0, nullptr};
  // One buffer is borrowed for the whole loop, and only when the filters work on serialized data
  // and poolBufferMaxSize is negative. In other cases the evaluation gets a null buffer.
  if (filtersOnSerialized(me) && me->_property.poolBufferMaxSize < 0) {
    int32_t size = 0;
    buffer.pointer = PRESPsReaderQueue_getSampleBuffer(me, &size, nullptr, -1, 0);
    if (buffer.pointer == nullptr) {
      PRES_QUEUE_WARNING(method, &PRESLog_COLLATOR_QUERY_CONDITION_MEMORY);
      // Without a buffer no query condition is evaluated for this entry. It is already in the
      // polled list and stays visible.
      return;
    }
    buffer.length = size;
  }
  for (uint32_t mask = me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
    if (!PRESPsReaderQueue_evaluateEntryForQueryCondition(me, entry, __builtin_ctz(mask), 0,
                                                          buffer.pointer != nullptr ? &buffer : nullptr,
                                                          queryConditionState, method)) {
      PRES_QUEUE_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "evaluate sample for query condition");
      // The first failure ends the loop and leaves the remaining filters unevaluated. It is a
      // break rather than a return so that the borrowed buffer is still given back below.
      break;
    }
  }
  if (buffer.pointer != nullptr) PRESPsReaderQueue_returnSampleBuffer(me, buffer.pointer);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Making an entry visible
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_addQueueEntryToPolled(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                            int32_t *rejectedCount, int32_t *rejectedReason,
                                            PRESPsReaderQueueEntry *entry, const QEXNtpTime *receptionTsIn,
                                            const QEXNtpTime *now,
                                            PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                            uint32_t *readConditionState, uint32_t *queryConditionState) {
  constexpr const char *METHOD = "PRESPsReaderQueue_addQueueEntryToPolled";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || lostCount == nullptr || lostReason == nullptr || rejectedCount == nullptr ||
                              rejectedReason == nullptr || entry == nullptr || now == nullptr ||
                              readConditionState == nullptr,
                          "me == ((void *)0) || entry == ((void *)0) || now == ((void *)0)", return 0);
  // With virtual writers in use, the steps below take the writer's GUID, service kind and virtual
  // writer from this queue. Exclusive ownership likewise compares the queue's strength with the
  // owner's.
  PRES_QUEUE_PRECONDITION(METHOD, remoteWriterQueue == nullptr && me->_virtualWriterList != nullptr,
                          "(remoteWriterQueue == ((void *)0) && me->_virtualWriterList != ((void *)0))", return 0);
  PRES_QUEUE_PRECONDITION(METHOD, remoteWriterQueue == nullptr && isExclusive(me),
                          "(remoteWriterQueue == ((void *)0) && me->_property.ownershipQos.kind == "
                          "PRES_EXCLUSIVE_OWNERSHIP_QOS)",
                          return 0);
  *lostCount = 0;
  *rejectedCount = 0;
  WriterQueue *queue = remoteWriterQueue;
  const QEXNtpTime reception = receptionTsIn != nullptr ? *receptionTsIn : *now;
  // Each return after this point goes through finish, so the caller gets a fresh read condition
  // state even when the entry is dropped. Use it for any new exit as well.
  auto finish = [&](int result) {
    *readConditionState = PRESPsReaderQueue_getReadConditionState(me);
    return result;
  };
  auto giveBackEntry = [&]() {
    giveBack(me, entry);
    return finish(0);
  };

  // 1. The answer to another topic query.
  if (entry->isTopicQuerySample) return giveBackEntry();
  // 2. The numbers every later drop moves the virtual writers past.
  REDASequenceNumber lastSn = entry->sn;
  // Both numbers are taken before any filter removes samples. If an entry holds 5, 6 and 7 and a
  // filter removes 7, the writers must still move to 7, or 7 would stay open as not yet committed.
  REDASequenceNumber lastOriginalSn = entry->originalVirtualSn;
  if (const Sample *last = lastSample(entry); last != nullptr) {
    lastSn = last->sn;
    lastOriginalSn = last->virtualSn;
  }
  PRESReaderQueueVirtualWriter *original = nullptr;
  // For entries refused by a filter: the virtual writers first move past the numbers, then the
  // entry goes back. Until step 4 has set original, this does the same as giveBackEntry. A null
  // entry is passed on, so no sample counts as presented and the whole range is treated as a gap.
  auto dropEntry = [&]() {
    if (original != nullptr) {
      PRESPsReaderQueue_updateLastCommitedSn(me, nullptr, original, &lastOriginalSn,
                                             queue != nullptr ? queue->virtualWriter : nullptr, &lastSn);
    }
    return giveBackEntry();
  };
  auto dropWhenEmpty = [&]() { return entry->sampleCount == 0; };

  // 3. Readers of durable data take only the durable-data service's samples.
  const int32_t durability = me->_property.durabilityQos.kind;
  if ((durability == PRES_TRANSIENT_DURABILITY_QOS || durability == PRES_PERSISTENT_DURABILITY_QOS) &&
      me->_property.durabilityQos.directCommunication == 0 && queue != nullptr &&
      queue->serviceQos != PRES_PERSISTENCE_SERVICE_QOS) {
    // original is still null at this point, so the entry goes back without moving any virtual
    // writer.
    return dropEntry();
  }
  // 4. Virtual writers and duplicates.
  entry->originalVirtualWriter = nullptr;
  if (me->_virtualWriterList != nullptr && queue != nullptr) {
    // Only a relay (the durable-data service) writes for another original writer; anything
    // else a writer claims in its original-writer information is its own sample.
    bool relayed = !guidEquals(entry->originalVirtualWriterGuid, queue->virtualGuid);
    if (relayed && queue->serviceQos != PRES_PERSISTENCE_SERVICE_QOS) {
      relayed = false;
      entry->originalVirtualWriterGuid = queue->virtualGuid;
      entry->originalVirtualSn = entry->sn;
      // The samples are rewritten along with the entry, because the duplicate check below compares
      // each sample's virtualSn and not the entry's.
      for (Sample *s = firstSample(entry); s != nullptr; s = nextSample(s)) {
        s->virtualWriterGuid = queue->virtualGuid;
        s->virtualSn = s->sn;
      }
      // The number taken earlier was in the numbering of the claimed writer. Left as it was, it
      // would later be stored as the last committed number of this writer.
      lastOriginalSn = lastSn;
    }
    if (!relayed) {
      original = queue->virtualWriter;
    } else {
      int reason = 0;
      original = assertNamedVirtualWriter(me, entry->originalVirtualWriterGuid, true, 1, &reason);
      // Application acknowledgement also needs the relay registered as a physical writer of the
      // original virtual writer, and linked to this writer queue.
      if (original != nullptr && usesAppAck(me)) {
        int existed = 0;
        const PRESServiceQosPolicy service{queue->serviceQos};
        PRESReaderQueuePhysicalWriter *pw = PRESReaderQueueVirtualWriter_assertPhysicalWriter(
            original, &reason, &existed, queue->bestEffort ? nullptr : &queue->acknowledgementState,
            &queue->writerGuid, queue->roleName, queue, &queue->presentationQos,
            &service, &queue->lowestSn,
            PRES_READER_QUEUE_OWNER_KIND_QUEUE);
        if (pw == nullptr) {
          // Clearing original sends this failure down the same error path as a missing virtual
          // writer. reason tells there whether a resource limit was the cause.
          original = nullptr;
        } else {
          linkPhysicalWriter(queue, pw, &WriterQueue::ownsPhysicalWriters);
        }
      }
      if (original == nullptr) {
        if (reason == PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES) {
          *lostCount = *rejectedCount = entry->sampleCount;
          *lostReason = *rejectedReason = LOST_BY_VIRTUAL_WRITERS_LIMIT;
          logVirtualWriterLimit(me, queue != nullptr ? queue->writerGuid : entry->remoteWriterGuid,
                                PRESLog_SUBMODULE_READER_QUEUE, METHOD);
          // A reliable writer's sample, which the protocol took as received.
          if (queue != nullptr && !queue->bestEffort &&
              me->_property.reliabilityQos.kind == PRES_RELIABLE_RELIABILITY_QOS) {
            PRESReaderStore_logLimitLoss(&queue->limitLossLogged, &queue->writerGuid, entry->sampleCount,
                                         LOST_BY_VIRTUAL_WRITERS_LIMIT, PRESLog_SUBMODULE_READER_QUEUE, METHOD);
          }
        } else {
          PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
        }
        return dropEntry();
      }
    }
    entry->originalVirtualWriter = original;
    // Under application acknowledgement a virtual writer may hold committed numbers above its last
    // committed one (restored from the durable state): every sample is then checked against them.
    const bool committedBeyond = usesAppAck(me) && original->appAckIntervalListInitialized &&
                                 snCompare(original->highestRestoredAckedVirtualSn, original->lastCommittedVirtualSn) > 0;
    // With last committed 10, samples 9, 10 and 11 lose 9 and 10, and the scan stops at 11. If 11
    // and 13 were restored as acknowledged, samples 11, 12 and 13 lose 11 and 13 and keep 12.
    for (Sample *s = firstSample(entry); s != nullptr;) {
      Sample *next = nextSample(s);
      const bool duplicate =
          snCompare(s->virtualSn, original->lastCommittedVirtualSn) <= 0 ||
          (committedBeyond && REDASequenceNumberInterval_containsSequenceNumber(&original->appAckList, &s->virtualSn));
      if (!duplicate) {
        // Stopping at the first new sample relies on the samples being in ascending virtual order.
        // With restored numbers above the last committed one, a duplicate can still follow, so the
        // scan goes on.
        if (!committedBeyond) break;
        s = next;
        continue;
      }
      if (relayed && usesOdbc(me) && !usesAppAck(me)) recordRelayedDuplicate(me, queue, entry, s, METHOD);
      PRESReaderQueueVirtualWriter *writer = queue->virtualWriter;
      // The number is used up in the delivering writer's numbering even though the sample is
      // dropped. from is worked out before the field is overwritten; under application
      // acknowledgement, a relay's numbers from there up to this one are acknowledged together.
      if (writer != nullptr && snCompare(s->sn, writer->lastCommittedVirtualSn) > 0) {
        const REDASequenceNumber from = snPlusOne(writer->lastCommittedVirtualSn);
        writer->lastCommittedVirtualSn = s->sn;
        if (relayed && usesAppAck(me) &&
            !PRESPsReaderQueue_acknowledgeVirtualSamples(me, writer, nullptr, &from, &s->sn, nullptr)) {
          PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "automatically acknowledge duplicate sample");
        }
      }
      removeSample(me, entry, s);
      s = next;
    }
    // giveBackEntry is used on purpose, not dropEntry. updateLastCommitedSn stores its number
    // without comparing, so an entry holding just the duplicates 7 and 8 would set a last
    // committed number of 10 back to 8.
    if (dropWhenEmpty()) return giveBackEntry();
  }
  // 5. Samples not newer than the last visible one.
  if (me->_property.filterOldSamples) {
    for (Sample *s = firstSample(entry); s != nullptr;) {
      Sample *next = nextSample(s);
      if (s->hasSourceTimestamp) {
        // An equal timestamp counts as old and is removed too. The first newer sample ends the
        // scan, and a sample without a source timestamp is passed over and kept.
        if (compareTime(s->sourceTimestamp, me->_lastSourceTimestamp) > 0) break;
        removeSample(me, entry, s);
      }
      s = next;
    }
    if (dropWhenEmpty()) return dropEntry();
  }
  // 6. Exclusive ownership.
  if (isExclusive(me) && queue != nullptr) {
    // The queue takes over the entry's strength, and its missed deadline is cleared, before any
    // comparison, since shouldBeOwner and recalculateOwnership are given the queue and not the
    // entry.
    queue->ownershipStrength = entry->ownershipStrength;
    queue->deadlineMissed = 0;
    if (guidEquals(queue->writerGuid, me->_ownerGuid)) {
      if (queue->ownershipStrength > me->_ownerStrength) {
        me->_ownerStrength = queue->ownershipStrength;
      } else if (queue->ownershipStrength < me->_ownerStrength) {
        // Without a deadline the owner keeps its place at the lower strength, and another writer
        // is considered when an entry of its own gets here. With a deadline, ownership is worked
        // out again at once, and this entry is dropped if its writer loses it.
        if (!me->_deadlineEnabled) {
          me->_ownerStrength = queue->ownershipStrength;
        } else {
          PRESPsReaderQueue_recalculateOwnership(me, 0);
          if (!guidEquals(queue->writerGuid, me->_ownerGuid)) return dropEntry();
        }
      }
    } else if (PRESPsReaderQueue_shouldBeOwner(me, queue)) {
      me->_ownerGuid = queue->writerGuid;
      me->_ownerVirtualGuid = queue->virtualGuid;
      me->_ownerStrength = queue->ownershipStrength;
    } else if (!(me->_property.virtualOwnership &&
                 guidEquals(entry->originalVirtualWriterGuid, me->_ownerVirtualGuid))) {
      // Reached by a writer that is not the owner and cannot become it. The exception in the
      // condition is virtual ownership: an entry whose original virtual writer is the owner's
      // passes, whichever writer delivered it.
      return dropEntry();
    }
  }
  // 7. A first sample without data (it holds the queue's shared sample, or nothing).
  if (Sample *first = firstSample(entry); first != nullptr && !first->ownsUserData) {
    removeSample(me, entry, first);
    if (dropWhenEmpty()) return dropEntry();
  }
  // 8. Written for another reader.
  if (!entry->isDirectedToReader) return giveBackEntry();
  // 9. The content filter, evaluated once per sample.
  PRESContentFilterPolicy *cf = me->_contentFilter;
  // Skipped when the filter is set to evaluate on serialized data and the queue filters that way,
  // because the call below works on the deserialized userData.
  if (cf != nullptr && cf->handle != nullptr && cf->evaluate != nullptr &&
      !(filtersOnSerialized(me) && cf->evaluateOnSerialized != nullptr && cf->evaluateOnSerializedEnabled)) {
    for (Sample *s = firstSample(entry); s != nullptr;) {
      Sample *next = nextSample(s);
      // contentFilterResult is 0 while not evaluated, 1 for a pass and 2 for a rejection. Keeping
      // the result in the sample avoids a second call of the filter.
      if (s->contentFilterResult == 0) {
        PRESFilterSampleInfo info{};
        PRESFilterSampleInfo_initialize(&info, &s->relatedOriginalVirtualWriterGuid, &s->relatedOriginalVirtualSn,
                                        &s->relatedSourceGuid, &s->relatedReaderGuid, 0);
        s->contentFilterResult = cf->evaluate(cf->filterData, cf->handle, s->userData, &info) ? 1 : 2;
      }
      if (s->contentFilterResult == 2) {
        PRESPsDataReaderCacheStatus *stats = me->_statistics;
        stats->contentFilteredSampleCount += 1;
        stats->contentFilteredSampleCountChange += 1;
        stats->contentFilteredSampleBytes += s->serializedSize;
        stats->contentFilteredSampleBytesChange += s->serializedSize;
        removeSample(me, entry, s);
      }
      s = next;
    }
    if (dropWhenEmpty()) return dropEntry();
  }
  // 10. The minimum separation: one sample per separation.
  const QEXNtpTime &separation = me->_property.timeBasedFilterQos.minimumSeparation;
  if (!isZero(separation)) {
    // With a separation of 10 seconds and the last commit at 100, an entry at 104 is dropped whole
    // and one at exactly 110 passes. A zero last commit time, as left by changeToNoWriters, skips
    // the test.
    if (!isZero(me->_lastCommitTime) && compareTime(*now, addTime(me->_lastCommitTime, separation)) < 0) {
      for (Sample *s = firstSample(entry); s != nullptr; s = nextSample(s)) countRemovedBySeparation(me, s);
      return dropEntry();
    }
    if (Sample *first = firstSample(entry); first != nullptr) {
      // All samples of an entry are committed at the same moment, so only the first can satisfy
      // the separation. Of 5, 6 and 7, sample 5 stays, while 6 and 7 are counted as filtered and
      // removed.
      for (Sample *s = nextSample(first); s != nullptr;) {
        Sample *next = nextSample(s);
        countRemovedBySeparation(me, s);
        removeSample(me, entry, s);
        s = next;
      }
    }
  }
  // 11. Destination order by source timestamp.
  if (bySourceTimestamp(me)) {
    // Removes samples from the front until one is in destination order, and the ones behind it are
    // not checked. A sample without a source timestamp does not end the scan and is removed.
    for (Sample *s = firstSample(entry); s != nullptr;) {
      Sample *next = nextSample(s);
      if (s->hasSourceTimestamp &&
          PRESPsReaderQueue_isSampleInDestinationOrder(me, s, &reception,
                                                       &me->_property.destinationOrderQos.sourceTimestampTolerance)) {
        break;
      }
      removeSample(me, entry, s);
      s = next;
    }
    if (dropWhenEmpty()) return dropEntry();
  }
  // 12. The instance comes alive.
  const int32_t previousState = me->_instanceState;
  bool cameAlive = false;
  if (previousState != ALIVE) {
    // Must come before appendToPolled, which copies the generation counts raised here into the
    // entry. It also withdraws the pseudo-sample before the new data becomes visible.
    PRESPsReaderQueue_changeToAlive(me, queryConditionState);
    // A queue that never had a visible sample has nothing to re-time.
    cameAlive = previousState != 0;
  }
  // 13. The indexes.
  entry->receptionSn = me->_nextReceptionSn;
  if (me->_indexCount > 0 && !PRESPsReaderQueue_addEntryToIndexManager(me, entry)) {
    PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "indexed entry");
    *lostCount = entry->sampleCount;
    *lostReason = LOST_BY_INDEX_MANAGER;
    return dropEntry();
  }
  // 14.-19. Visible.
  entry->readCount = 0;
  appendToPolled(me, entry);
  // The commit time is what the minimum separation of step 10 measures from, so it changes for
  // visible entries and not for dropped ones.
  me->_lastCommitTime = *now;
  me->_lastSampleTime = *now;
  const Sample *last = lastSample(entry);
  // Step 5 compares later samples with this timestamp. If the last sample has none, the earlier
  // value stays in force.
  if (last != nullptr && last->hasSourceTimestamp) me->_lastSourceTimestamp = last->sourceTimestamp;
  if (bySourceTimestamp(me) && me->_virtualWriterList != nullptr && usesOdbc(me)) {
    PRESReaderQueueInstanceEntryState state{};
    state.keyHash.length = 16;
    state.lastSourceTimestamp = me->_lastSourceTimestamp;
    // A failure to persist is logged and nothing is undone: the entry is already visible and the
    // call still ends with 1.
    if (!PRESReaderQueueVirtualReader_persistInstanceEntry(me->_virtualReader, &state, 1)) {
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "persist instance state");
    }
  }
  me->_lastWriterGuid = entry->remoteWriterGuid;
  entry->commitTime = *now;
  entry->receptionTime = reception;
  entry->receptionSn = me->_nextReceptionSn;
  // The counter advances only once the entry is visible, so a dropped entry uses up no reception
  // number.
  REDASequenceNumber_plusplus(&me->_nextReceptionSn);
  if (cameAlive && me->_indexCount > 0) PRESPsReaderQueue_updateInstanceStateInIndexManager(me);
  // Counts entries, not samples: an entry with three samples adds one.
  if (entry->sampleCount > 0) me->_unreadEntryCount += 1;
  // 20. Query conditions.
  if (me->_queryConditionFilterMask != 0) evaluateQueryConditions(me, entry, queryConditionState, METHOD);
  // 21. The KEEP_LAST depth. The entry is held as if on loan meanwhile: the depth may withdraw
  // its own samples, and what follows still reads it.
  ++entry->loanCount;
  if (me->_property.historyQos.kind == PRES_KEEP_LAST_HISTORY_QOS) {
    // The depth limits samples, not entries. With depth 3, two samples visible and three arriving,
    // the sum is 5 and the two oldest go. If one entry alone brings five, its own first two are
    // withdrawn.
    while (me->_polledSampleCount > me->_property.historyQos.depth && me->_polledEntryFirst != nullptr) {
      withdrawOldest(me, queryConditionState);
    }
  }
  // 22. Lifespan; the sum saturates at infinite, so a huge lifespan never wraps into the past.
  if (queue != nullptr && !isInfinite(queue->lifespanQos.duration)) {
    entry->lifespan = queue->lifespanQos.duration;
    // An entry committed at 100 with a lifespan of 30 expires at 130. The time runs from the local
    // commit and not from the source timestamp.
    entry->expirationTime = addTime(entry->commitTime, entry->lifespan);
  } else {
    entry->lifespan = kInfinite;
    entry->expirationTime = kInfinite;
  }
  // 23. Re-time what is visible after the instance came back.
  if (cameAlive) {
    PRESPsReaderQueue_pruneAndUpdate(me, now, 0, 1, nullptr, ALIVE, nullptr, 0, readConditionState,
                                     queryConditionState);
  }
  // 24. The virtual writers move past the entry.
  if (entry->originalVirtualWriter != nullptr) {
    // Unlike a drop, this passes the entry itself, so that the samples still in it are left for
    // the application to acknowledge. The numbers are those taken before the filters ran.
    PRESPsReaderQueue_updateLastCommitedSn(me, entry, entry->originalVirtualWriter, &lastOriginalSn,
                                           queue != nullptr ? queue->virtualWriter : nullptr, &lastSn);
  }
  // If the depth withdrew all samples of this entry, it was marked removed but held back by the
  // loan taken above. Its return is made up for here, as the last use of the entry.
  if (--entry->loanCount == 0 && entry->removed) PRESPsReaderQueue_returnQueueEntry(me, entry);
  return finish(1);
}

// ---------------------------------------------------------------------------------------------
// KEEP_LAST replacement and the last committed numbers
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_dropQueueEntries(PRESPsReaderQueue *me, int32_t *droppedCount, int32_t count,
                                       uint32_t *readConditionState, uint32_t *queryConditionState) {
  constexpr const char *METHOD = "PRESPsReaderQueue_dropQueueEntries";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || readConditionState == nullptr,
                          "me == ((void *)0) || readConditionState == ((void *)0)", return 0);
  PRES_QUEUE_PRECONDITION(METHOD, me->_property.historyQos.kind != PRES_KEEP_LAST_HISTORY_QOS,
                          "me->_property.historyQos.kind != PRES_KEEP_LAST_HISTORY_QOS", return 0);
  int32_t removed = 0;
  // Stops early when nothing visible is left. A count of 0 removes nothing and succeeds.
  while (removed < count && me->_polledEntryFirst != nullptr) {
    if (withdrawOldest(me, queryConditionState)) ++removed;
  }
  if (droppedCount != nullptr) *droppedCount = removed;
  *readConditionState = PRESPsReaderQueue_getReadConditionState(me);
  // A result of 0 does not undo anything: the samples already withdrawn stay withdrawn, and
  // droppedCount, when given, tells how many there were.
  return removed == count ? 1 : 0;
}

void PRESPsReaderQueue_updateLastCommitedSn(PRESPsReaderQueue *me, PRESPsReaderQueueEntry *entry,
                                            PRESReaderQueueVirtualWriter *originalVirtualWriter,
                                            const REDASequenceNumber *newLastCommitedOrigSn,
                                            PRESReaderQueueVirtualWriter *virtualWriter,
                                            const REDASequenceNumber *newLastCommitedSn) {
  constexpr const char *METHOD = "PRESPsReaderQueue_updateLastCommitedSn";
  PRES_QUEUE_PRECONDITION(METHOD, me == nullptr || originalVirtualWriter == nullptr || newLastCommitedOrigSn == nullptr,
                          "me == ((void *)0) || originalVirtualWriter == ((void *)0) || newLastCommitedOrigSn == "
                          "((void *)0)",
                          return);
  // Numbers the application will not see are acknowledged on its behalf. With last committed 4 and
  // an entry that came as 5 to 8 and kept 6 and 7, the loop acknowledges 5, the step after it
  // acknowledges 8, and 6 and 7 wait for the application.
  if (usesAppAck(me)) {
    REDASequenceNumber previous = originalVirtualWriter->lastCommittedVirtualSn;
    if (entry != nullptr) {
      if (originalVirtualWriter != entry->originalVirtualWriter ||
          (entry->remoteWriterQueue != nullptr && virtualWriter != entry->remoteWriterQueue->virtualWriter)) {
        PRES_QUEUE_ERROR(METHOD, &QEX_LOG_PRECONDITION_s,
                         "originalVirtualWriter != entry->originalVirtualWriter || virtualWriter != "
                         "entry->writerQueue->virtualWriter");
      }
      for (Sample *s = firstSample(entry); s != nullptr; s = nextSample(s)) {
        const REDASequenceNumber expected = snPlusOne(previous);
        if (snCompare(s->virtualSn, expected) != 0) {
          const REDASequenceNumber gapEnd = snMinusOne(s->virtualSn);
          // A first sample numbered 1 leaves 0 before it, which is no valid end of an interval.
          // The comparison that follows also skips an empty gap, where the sample lies below the
          // expected number.
          if (snIsZero(gapEnd)) {
            PRES_QUEUE_ERROR(METHOD, &QEX_LOG_PRECONDITION_s, "((&gapEnd)->high == 0 && (&gapEnd)->low == 0)");
          } else if (snCompare(expected, gapEnd) <= 0 &&
                     !PRESPsReaderQueue_acknowledgeVirtualSamples(me, originalVirtualWriter, nullptr, &expected,
                                                                  &gapEnd, nullptr)) {
            PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "automatically acknowledge gap samples");
          }
        }
        previous = s->virtualSn;
      }
    }
    // Covers what was filtered off the end of the entry. Without an entry, previous is still the
    // last committed number, so the whole range up to the new one is acknowledged.
    const REDASequenceNumber next = snPlusOne(previous);
    if (snCompare(next, *newLastCommitedOrigSn) <= 0 &&
        !PRESPsReaderQueue_acknowledgeVirtualSamples(me, originalVirtualWriter, nullptr, &next, newLastCommitedOrigSn,
                                                     nullptr)) {
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "automatically acknowledge gap samples");
    }
  }
  // Stored without a comparison, so the caller must not pass a number below the current one.
  originalVirtualWriter->lastCommittedVirtualSn = *newLastCommitedOrigSn;
  // What follows is for a relay, whose own numbering must advance as well. When both virtual
  // writers are the same, the work is already done above.
  if (virtualWriter == nullptr || newLastCommitedSn == nullptr ||
      guidEquals(virtualWriter->virtualGuid, originalVirtualWriter->virtualGuid)) {
    return;
  }
  if (usesAppAck(me)) {
    // Worked out before lastCommittedVirtualSn is overwritten below. In the relay's numbering the
    // whole range is acknowledged, including the numbers under which visible samples arrived.
    const REDASequenceNumber next = snPlusOne(virtualWriter->lastCommittedVirtualSn);
    if (snCompare(next, *newLastCommitedSn) <= 0 &&
        !PRESPsReaderQueue_acknowledgeVirtualSamples(me, virtualWriter, nullptr, &next, newLastCommitedSn, nullptr)) {
      PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "acknowledge not presented sequence numbers");
    }
  }
  virtualWriter->lastCommittedVirtualSn = *newLastCommitedSn;
  // A dropped entry comes as null, so there is no visible sample to record the relay in.
  if (entry == nullptr) return;
  for (Sample *s = firstSample(entry); s != nullptr; s = nextSample(s)) {
    // The relay array has a fixed size. Once it is full, a further relay is not recorded in the
    // sample.
    if (s->relayCount < PRES_PS_READER_QUEUE_SAMPLE_RELAY_MAX) {
      s->relays[s->relayCount++] = {virtualWriter, *newLastCommitedSn};
    }
  }
}
