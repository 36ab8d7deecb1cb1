// The receive side of the unkeyed reader queue: DATA and batches of matched writers (with the
// resource limits, the room KEEP_LAST makes and the reasons of every sample given up), DATA of
// anonymous writers, the writer information of virtual heartbeats and samples added inside the
// participant.
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/participant/dropped_input.h"
#include "presentation/pres_log.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_commit.h"
#include "presentation/reader_queue/reader_queue_prune.h"
#include "presentation/reader_queue/reader_queue_read.h"
#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/reader_queue/reader_queue_visibility.h"
#include "rtps/interpreter.h"

using namespace pres_collator;

namespace {

using Queue = PRESPsReaderQueue;
using Entry = PRESPsReaderQueueEntry;
using Sample = PRESPsReaderQueueSample;
using WriterQueue = PRESPsReaderQueueRemoteWriterQueue;

// COND states the forbidden case, not the required one: callers pass tests such as me == nullptr.
// ACTION is a statement expanded in the calling function, which is how return 0 can leave that
// function from inside the macro.
#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (COND), (TEXT), ACTION)
#define PRES_QUEUE_ERROR(METHOD, ...) PRES_logError(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), __VA_ARGS__)
// A fault of a peer's sample: noted for the drop's one log line, the detail as a warning.
#define PRES_QUEUE_INPUT_FAULT(METHOD, FAULT, ...) \
  PRES_logInputFault(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (FAULT), __VA_ARGS__)
#define PRES_QUEUE_WARNING(METHOD, ...) PRES_logWarning(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), __VA_ARGS__)

// The failure reason of getQueueEntry that means a resource limit was met. The code below counts a
// rejection for this reason alone, and addSample makes room and retries for it; other reasons are
// just logged as errors.
constexpr int kFailReasonLimit = 1;

// The list deals in nodes, and the cast turns a node back into its entry without an offset. It
// holds only while listNode sits at the very start of an entry, so do not put a member before it.
Entry *firstOf(REDAInlineList *list) { return reinterpret_cast<Entry *>(REDAInlineList_getFirst(list)); }
Entry *nextOf(Entry *entry) { return reinterpret_cast<Entry *>(entry->listNode.next); }
// An entry carries one or more samples, chained through sample->node; the samples of a batch are
// reached this way. As with entries, the cast needs node at the start of the sample.
Sample *firstSampleOf(Entry *entry) { return reinterpret_cast<Sample *>(REDAInlineList_getFirst(&entry->sampleList)); }
Sample *nextSampleOf(Sample *sample) { return reinterpret_cast<Sample *>(sample->node.next); }

bool isKeepLast(const Queue *me) { return me->_property.historyQos.kind == PRES_KEEP_LAST_HISTORY_QOS; }

// Rebuilds the condition state word from the queue's current counts and states. The receive
// methods store it as one of their last steps, so that the caller sees the state after all
// additions, drops and prunings rather than one from the middle.
uint32_t stateWordOf(const Queue *me) {
  return PRESReadCondition_computeQueueState(me->_readEntryCount, me->_unreadEntryCount,
                                             static_cast<uint32_t>(me->_viewState),
                                             static_cast<uint32_t>(me->_instanceState),
                                             static_cast<uint32_t>(me->_queueKind));
}

// The counts of one stage of the queue, added to the caller's.
struct StageCounts {
  // Helpers write their counts and reasons here rather than straight into the caller's variables,
  // so a later stage cannot overwrite what an earlier stage reported.
  int32_t lost = 0;
  int32_t lostReason = 0;
  int32_t rejected = 0;
  int32_t rejectedReason = 0;
  // Merges one stage into the caller's totals. A stage with a zero count is skipped together with
  // its reason, so a reason reported earlier survives a later stage that gave up nothing.
  void addTo(int32_t *lostCount, int32_t *lostReason_, int32_t *rejectedCount, int32_t *rejectedReason_) const {
    if (lost > 0) addLost(lostCount, lostReason_, lost, lostReason);
    if (rejected > 0) addRejected(rejectedCount, rejectedReason_, rejected, rejectedReason);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// DATA of matched writers
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_newData(PRESPsReaderQueue *me, int *dataAvailable, int32_t *lostCount, int32_t *lostReason,
                              int32_t *rejectedCount, int32_t *rejectedReason, uint32_t *receivedInlineQosBitmap,
                              PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                              const REDASequenceNumber *firstRelevantSn, const REDASequenceNumber *nextRelevantSn,
                              int accept, const MIGGeneratorSample *data,
                              const PRESCstReaderCollatorLocalData *localData, PRESSecurityHandle decodingKeyHandle,
                              int32_t writerStrength, int32_t reservedCount, const QEXNtpTime *timestamp,
                              const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState,
                              REDAWorker *worker) {
  // The DATA is checked against the limits, turned into entries on a local list, and then handed
  // on: entries of a reliable writer wait in the writer queue's skiplist until a commit, the
  // others go directly to the polled list or the virtual writer queue. Lost and rejected counts
  // start at zero and gather over the stages.
  constexpr const char *METHOD = "PRESPsReaderQueue_newData";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || dataAvailable == nullptr || lostCount == nullptr ||
                              rejectedCount == nullptr || rejectedReason == nullptr || remoteWriterQueue == nullptr,
                          "me == ((void *)0) || dataAvailable == ((void *)0) || lostCount == ((void *)0) || "
                          "rejectedCount == ((void *)0) || rejectedReason == ((void *)0) || remoteWriterQueue == "
                          "((void *)0)",
                          return 0);
  PRES_QUEUE_PRECONDITION(METHOD, !remoteWriterQueue->isActive, "!(remoteWriterQueue->isActive)", return 0);
  // Both ends must be reliable. A reliable reader matched with a best-effort writer takes the
  // best-effort path: there is no first relevant number, no ordering list and no commit.
  const bool reliable =
      me->_property.reliabilityQos.kind == PRES_RELIABLE_RELIABILITY_QOS && !remoteWriterQueue->bestEffort;
  // firstRelevantSn is dereferenced on the reliable path without another check, so it has to be
  // refused here when null. A best-effort caller may leave it null.
  PRES_QUEUE_PRECONDITION(METHOD, reliable && firstRelevantSn == nullptr,
                          "me->_property.reliabilityQos.kind == PRES_RELIABLE_RELIABILITY_QOS && "
                          "!remoteWriterQueue->bestEffort && firstRelevantSn == ((void *)0)",
                          return 0);
  // One of data and localData is enough. When both are given, localData supplies the sequence
  // number and the DATA counts as a single sample, never as a batch.
  PRES_QUEUE_PRECONDITION(METHOD, (data == nullptr && localData == nullptr) || timestamp == nullptr || now == nullptr,
                          "(data == ((void *)0) && localData == ((void *)0)) || timestamp == ((void *)0) || now == "
                          "((void *)0)",
                          return 0);
  HeapActivity activity(me, METHOD);
  *dataAvailable = 0;
  *lostCount = 0;
  *rejectedCount = 0;
  // The helpers below write through the state pointer without asking whether the caller wanted the
  // result, so a null argument is replaced by a local word that is thrown away on return.
  uint32_t stateScratch = 0;
  uint32_t *state = readConditionState != nullptr ? readConditionState : &stateScratch;
  const bool batch = localData == nullptr && data->batchSampleInfo.pointer != nullptr;
  int32_t n = batch ? data->batchSampleCount : 1;
  // A batch that announces no samples is answered before the queue or the writer queue changes. It
  // returns 1 with both counts at zero, so the DATA is taken as dealt with.
  if (batch && n < 1) {
    PRES_QUEUE_INPUT_FAULT(METHOD, "batch sample information cannot be read", &QEX_LOG_ANY_FAILURE_s, "deserialize batch sample info");
    *state = stateWordOf(me);
    return 1;
  }
  // Step 5 may lower n to the number of samples really added. The size as received is still needed
  // for the largest-batch records and for the max_samples warning at the end.
  const int32_t nReceived = n;
  // For both limits a negative value means unlimited, which is why each comparison against them is
  // guarded by a test for zero or more.
  const int32_t maxPerWriter = me->_property.maxSamplesPerRemoteWriter;
  const int32_t sampleCountLimit = me->_maxSamples;
  const REDASequenceNumber dataSn = localData != nullptr ? localData->sn : data->sn;

  // Step 2: what the protocol already settled below the first relevant number.
  bool jump = false;
  if (reliable) {
    StageCounts c;
    *dataAvailable |= PRESPsReaderQueue_updateRemoteWriterQueueFirstRelevant(
        me, &c.lost, &c.lostReason, &c.rejected, &c.rejectedReason, remoteWriterQueue, firstRelevantSn, 0, timestamp,
        now, state, queryConditionState);
    c.addTo(lostCount, lostReason, rejectedCount, rejectedReason);
    // True when the next relevant number skips at least one number after the first. With first 10
    // and next 14, 14 is above 11 and there is a gap to pass over; with next 11 there is none.
    jump = nextRelevantSn != nullptr && snCompare(*nextRelevantSn, snPlusOne(*firstRelevantSn)) > 0;
  }
  const REDASequenceNumber *commitSn = jump ? nextRelevantSn : firstRelevantSn;
  // Shared by the refusal and the storing path. With advance set and a gap present, the first
  // relevant number is moved to nextRelevantSn before the commit; a refused DATA passes false and
  // goes directly to the commit.
  auto commit = [&](bool advance) {
    StageCounts c;
    if (advance && jump) {
      *dataAvailable |= PRESPsReaderQueue_updateRemoteWriterQueueFirstRelevant(
          me, &c.lost, &c.lostReason, &c.rejected, &c.rejectedReason, remoteWriterQueue, nextRelevantSn, 0, timestamp,
          now, state, queryConditionState);
      c.addTo(lostCount, lostReason, rejectedCount, rejectedReason);
      // The counts of the advance have just been merged. Without this reset the merge after the
      // commit would add them a second time.
      c = StageCounts{};
    }
    *dataAvailable |= PRESPsReaderQueue_commitRemoteWriterQueue(me, &c.lost, &c.lostReason, &c.rejected,
                                                                &c.rejectedReason, remoteWriterQueue, commitSn,
                                                                timestamp, now, state, queryConditionState);
    c.addTo(lostCount, lostReason, rejectedCount, rejectedReason);
  };

  // Step 3: refusal of the whole DATA by the per-writer limit.
  if (!accept || (maxPerWriter >= 0 && maxPerWriter < n)) {
    // With a limit of 8 per writer, a batch of 10 is refused whole, since it would not fit even
    // into an empty queue; a limit of 0 refuses everything. The accept flag of the caller leads to
    // the same refusal whatever the size.
    int result = 1;
    bool counted = true;
    if (reliable) {
      const REDASequenceNumber setSn = localData != nullptr ? kSnUnknown : coherentSetOf(data);
      if (!snIsUnknown(setSn)) {
        if (snCompare(setSn, *firstRelevantSn) <= 0) {
          // The rest of the set can never complete: it is dropped as lost when it comes.
          const REDASequenceNumber limit = snPlusOne(setSn);
          // The limit is one past the set's number and only ever rises: a refused DATA of set 7
          // gives 8, and if the stored limit is already 12 it stays 12. Lowering it would bring
          // back a set already given up.
          if (snIsUnknown(remoteWriterQueue->lostSetLimitSn) ||
              snCompare(limit, remoteWriterQueue->lostSetLimitSn) > 0) {
            remoteWriterQueue->lostSetLimitSn = limit;
          }
        } else {
          // The set lies above the first relevant number, for example set 20 with first relevant
          // 15. Nothing is counted or logged as lost, and the result 0 tells the caller that this
          // DATA was not taken.
          counted = false;
          result = 0;
        }
      }
    }
    if (counted) {
      // The same n samples are entered as lost and as rejected, unlike the refusals of the later
      // steps, which count a rejection alone.
      addLost(lostCount, lostReason, n, PRES_SAMPLE_LOST_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT);
      addRejected(rejectedCount, rejectedReason, n, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT);
      // The DATA can never fit: a reliable writer's is given up, and the protocol takes it as received.
      if (reliable) {
        PRESReaderStore_logLimitLoss(&remoteWriterQueue->limitLossLogged, &remoteWriterQueue->writerGuid, n,
                                     PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT,
                                     PRESLog_SUBMODULE_READER_QUEUE, METHOD);
      }
    }
    if (reliable) {
      // Even with the DATA refused, samples already waiting in the writer queue may now be in
      // order, so they are still committed.
      commit(false);
    }
    if (batch && maxPerWriter >= 0 && n > maxPerWriter &&
        *rejectedReason == PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT) {
      PRES_QUEUE_WARNING(METHOD, &PRESLog_COLLATOR_BATCH_REJECTED_dsd, n, "max_samples_per_remote_writer",
                         maxPerWriter);
    }
    *state = stateWordOf(me);
    return result;
  }

  // Step 4: what a failure restores.
  const int32_t savedHeld = remoteWriterQueue->heldSampleCount;
  const int32_t savedSampleCount = me->_sampleCount;
  const int32_t savedEntryCount = me->_entryCount;
  int32_t freed = 0;  // samples pruning and dropping removed for good
  REDAInlineList entries;
  REDAInlineList_init(&entries);
  int result = 1;
  bool keepCounts = false;  // entries already handed on: their counts stay
  // Counts all n samples at once and sets the result to 0. It does not leave the block itself, so
  // each use is followed by a break.
  auto reject = [&](int32_t reason) {
    addRejected(rejectedCount, rejectedReason, n, reason);
    result = 0;
  };
  // Prunes (asked for excess) and drops with KEEP_LAST when the DATA may make room; the samples
  // removed count as freed.
  auto prune = [&](int32_t excess) {
    // The number removed is taken from the change in the queue's sample count. A count that did
    // not fall adds nothing to freed.
    const int32_t before = me->_sampleCount;
    PRESPsReaderQueue_pruneAndUpdate(me, now, excess, 0, nullptr, 0, nullptr, 0, state, queryConditionState);
    if (me->_sampleCount < before) freed += before - me->_sampleCount;
  };
  // Visible samples may be sacrificed only with KEEP_LAST. For a reliable writer the DATA must
  // also be the next in order; otherwise old samples would be lost for one that still has to wait
  // behind a gap.
  auto mayDrop = [&]() {
    if (!isKeepLast(me)) return false;
    return !reliable || isNextInOrder<Entry>(remoteWriterQueue, dataSn, firstRelevantSn);
  };
  // A true result means that the drop itself went well, not that enough room was made. Callers
  // test the limit again afterwards.
  auto drop = [&](int32_t count) {
    const int32_t before = me->_sampleCount;
    int32_t dropped = 0;
    const int ok = PRESPsReaderQueue_dropQueueEntries(me, &dropped, count, state, queryConditionState);
    if (me->_sampleCount < before) freed += before - me->_sampleCount;
    return ok != 0;
  };
  bool preStored = false;
  // The loop body runs once. Every break leads to the common ending, where entries still on the
  // local list are given back and, on failure, the counts are restored; a return from inside would
  // skip both.
  do {
    // Step 5: KEEP_LAST near the limit: count what will really be added.
    if (isKeepLast(me) && sampleCountLimit >= 0 && static_cast<int64_t>(me->_sampleCount) + n > sampleCountLimit) {
      // The sample count plus n would pass max_samples, so entries are prepared first to learn how
      // many samples will be added. The three flags before worker are 1, 1, 0 here; step 9 passes
      // 0, 0, 1 and then works on the entries already in the list instead of making them again.
      int failReason = 0;
      int32_t made = 0;
      if (!PRESPsReaderQueue_storeSampleToEntry(me, &failReason, &made, &entries, remoteWriterQueue, data, localData,
                                                decodingKeyHandle, writerStrength, batch ? 1 : 0, 1, 1, 0, worker)) {
        PRES_QUEUE_WARNING(METHOD, &QEX_LOG_GET_FAILURE_s, "entries");
        result = 0;
        break;
      }
      // Nothing of this DATA is to be added, so no room is needed and no older sample has to go.
      // The result stays 1, and the steps that store and commit are skipped.
      if (made == 0 || firstOf(&entries) == nullptr) {
        PRESPsReaderQueue_returnCurrentEntries(me, &entries, nullptr, nullptr);
        break;
      }
      // Room is sought for the samples that will be added, not for those received: if 4 of a batch
      // of 10 are kept, making room for 10 would push out 6 samples needlessly.
      n = made;
      preStored = true;
    }
    // Step 6: whether the samples fit the reader's max_samples.
    const int32_t allocated = me->_entryCount - savedEntryCount;
    auto fits = [&]() {
      return sampleCountLimit < 0 || static_cast<int64_t>(me->_entryCount) + n - allocated <= sampleCountLimit;
    };
    // Step 7: the protocol's reservation.
    if (reservedCount != -1) {
      // The writer's share is recomputed from what it has stored, what its virtual queues hold and
      // what the protocol reserved, and the queue's total moves by the difference. With 3 stored,
      // 2 virtual and 4 reserved the share is 9; if it was 7 before, _sampleCount rises by 2.
      const int32_t held =
          remoteWriterQueue->storedSampleCount + remoteWriterQueue->virtualQueueSampleCount + reservedCount;
      me->_sampleCount += held - remoteWriterQueue->heldSampleCount;
      remoteWriterQueue->heldSampleCount = held;
      // This comes after the counts have been changed. That is allowed because the failing result
      // makes the ending put the saved values back.
      if (maxPerWriter >= 0 && (held < 0 || held > maxPerWriter)) {
        reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT);
        break;
      }
      if (sampleCountLimit >= 0 && me->_sampleCount > sampleCountLimit) {
        // Pruning is tried before dropping, and for exactly the excess: a count of 103 against a
        // limit of 100 asks for 3.
        prune(me->_sampleCount - sampleCountLimit);
        if (me->_sampleCount > sampleCountLimit) {
          // This DATA justifies dropping at most n samples. With a limit of 100 and n of 2, a
          // count of 102 may drop 2, but 103 is refused, because the excess then does not come
          // from this DATA alone.
          if (static_cast<int64_t>(me->_sampleCount) > static_cast<int64_t>(sampleCountLimit) + n || !mayDrop() ||
              !drop(me->_sampleCount - sampleCountLimit)) {
            reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT);
            break;
          }
          // A drop can report success and still free fewer samples than asked, so the limit is
          // tested once more before the DATA goes on.
          if (me->_sampleCount > sampleCountLimit) {
            PRES_QUEUE_WARNING(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
            reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT);
            break;
          }
        }
      }
    }
    // Step 8: the per-writer limit of virtual writer queues, then max_samples.
    if (me->_property.virtualReliabilityKind == 2 && maxPerWriter > 0 &&
        static_cast<int64_t>(remoteWriterQueue->storedSampleCount) + n > maxPerWriter) {
      reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT);
      // A best-effort writer's DATA is counted as rejected but reported as dealt with. The result
      // 1 also means that the restoring of the counts at the end does not run.
      if (remoteWriterQueue->bestEffort) result = 1;
      break;
    }
    if (!fits()) {
      // The excess over the limit: 100 entries, 3 new samples, none prepared and a limit of 100
      // give 3. It is worked out anew for the drop below, so if pruning removed 2 the drop is
      // asked for 1 only.
      prune(static_cast<int32_t>(static_cast<int64_t>(me->_entryCount) + n - allocated - sampleCountLimit));
      if (!fits()) {
        if (!mayDrop() ||
            !drop(static_cast<int32_t>(static_cast<int64_t>(me->_entryCount) + n - allocated - sampleCountLimit))) {
          reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT);
          break;
        }
        if (!fits()) {
          PRES_QUEUE_WARNING(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
          reject(PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT);
          break;
        }
      }
    }
    // Step 9: the data.
    {
      // Entries prepared in step 5 are filled here; otherwise this one call both makes and fills
      // them. On failure the entries still on the list go back at the end.
      int failReason = 0;
      if (!PRESPsReaderQueue_storeSampleToEntry(me, &failReason, nullptr, &entries, remoteWriterQueue, data, localData,
                                                decodingKeyHandle, writerStrength, batch ? 1 : 0, 0,
                                                preStored ? 0 : 1, 1, worker)) {
        PRES_QUEUE_WARNING(METHOD, &QEX_LOG_GET_FAILURE_s, "entries");
        result = 0;
        break;
      }
      // Storing can succeed and leave no entry behind. The result stays 1, and leaving here
      // protects the lines below, which read the first entry without a check.
      if (firstOf(&entries) == nullptr) {
        break;
      }
    }
    // Step 10: hand the entries on.
    if (receivedInlineQosBitmap != nullptr) {
      *receivedInlineQosBitmap = firstOf(&entries)->receivedInlineQosBitmap;
    }
    // Samples of a coherent set are not accepted from a best-effort writer when the reader asks
    // for coherent access. The entries are still on the local list at this point, so the ending
    // gives them back.
    if (!reliable && me->_property.presentationQos.coherentAccess && !snIsUnknown(firstOf(&entries)->setFirstSn)) {
      result = 0;
      break;
    }
    for (Entry *e = firstOf(&entries); e != nullptr;) {
      // The successor is read first because the entry is about to be unlinked and may be given
      // back, after which its link can no longer be followed.
      Entry *next = nextOf(e);
      e->remoteWriterQueue = remoteWriterQueue;
      const int32_t count = e->sampleCount;
      if (!reliable) {
        // The entry leaves the local list before it is handed on. If it stayed, the ending would
        // give back an entry that another list now holds.
        REDAInlineList_removeNodeEA(&entries, &e->listNode);
        // The count has to be in place before the hand-over, since a helper that turns the entry
        // away gives it back together with its count. From here on the saved totals must not be
        // restored, or this entry would go missing from them.
        me->_sampleCount += count;
        keepCounts = true;
        StageCounts c;
        int available = 0;
        if (me->_property.virtualReliabilityKind == 2) {
          remoteWriterQueue->heldSampleCount += count;
          available = PRESPsReaderQueue_addQueueEntryToVirtualWriterQueue(
              me, &c.lost, &c.lostReason, &c.rejected, &c.rejectedReason, remoteWriterQueue, e, timestamp, now, state,
              queryConditionState);
        } else {
          available = PRESPsReaderQueue_addQueueEntryToPolled(me, &c.lost, &c.lostReason, &c.rejected,
                                                              &c.rejectedReason, e, timestamp, now, remoteWriterQueue,
                                                              state, queryConditionState);
        }
        c.addTo(lostCount, lostReason, rejectedCount, rejectedReason);
        *dataAvailable |= available;
      } else {
        int exists = 0;
        // The entry stays on the local list until the skiplist has taken it. If no node can be
        // made, the ending therefore still finds it and gives it back; unlinking it earlier would
        // leak it.
        REDASkiplistNode *node = REDASkiplist_assertNodeEA(&remoteWriterQueue->entryList, &exists, e, 0, 0);
        if (node == nullptr) {
          PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "node");
          result = 0;
          break;
        }
        REDAInlineList_removeNodeEA(&entries, &e->listNode);
        // The writer queue already has an entry that compares equal, so this one is a duplicate.
        // It goes back before any count has been raised, and the result stays 1 so that the commit
        // still takes place.
        if (exists) {
          PRES_QUEUE_WARNING(METHOD, &QEX_LOG_ALREADY_CREATED_s, "node");
          PRESPsReaderQueue_returnQueueEntry(me, e);
        } else {
          // A stored sample counts against max_samples until it is committed (it then counts as
          // visible) or given back.
          remoteWriterQueue->storedSampleCount += count;
          // Three totals rise together: what the writer has stored, its share of the queue and the
          // queue's own total. A change to one alone would make the difference computed in step 7
          // wrong for the next DATA.
          remoteWriterQueue->heldSampleCount += count;
          me->_sampleCount += count;
          keepCounts = true;
        }
      }
      e = next;
    }
    // Reached with 0 when the skiplist had no node. Entries filed earlier in the loop remain
    // stored with their counts, but nothing is committed in this call.
    if (result == 0) {
      break;
    }
    // Step 11: commit what is now in order.
    if (reliable) {
      commit(true);
    }
    // Step 12.
    if (batch) {
      // Both records keep the largest batch size seen, per writer and for the queue, and use the
      // size as received rather than the number that was kept.
      if (remoteWriterQueue->maxBatchSampleCount < nReceived) remoteWriterQueue->maxBatchSampleCount = nReceived;
      if (me->_maxBatchSampleCount < nReceived) me->_maxBatchSampleCount = nReceived;
    }
  } while (false);
  // Step 13.
  PRESPsReaderQueue_returnCurrentEntries(me, &entries, nullptr, nullptr);
  // Undoes the reservation without bringing back samples that are really gone. If the queue held
  // 10, the reservation raised it to 12 and pruning removed 3, the count becomes 10 - 3 = 7, not
  // 10.
  if (result == 0 && !keepCounts) {
    remoteWriterQueue->heldSampleCount = savedHeld;
    me->_sampleCount = savedSampleCount - freed;
    if (batch && *rejectedReason == PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT && sampleCountLimit >= 0 &&
        nReceived > sampleCountLimit) {
      PRES_QUEUE_WARNING(METHOD, &PRESLog_COLLATOR_BATCH_REJECTED_dsd, nReceived, "max_samples", sampleCountLimit);
    }
  }
  *state = stateWordOf(me);
  return result;
}

// ---------------------------------------------------------------------------------------------
// DATA of anonymous writers
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_newAnonData(PRESPsReaderQueue *me, int *dataAvailable, int32_t *lostCount, int32_t *lostReason,
                                  int32_t *rejectedCount, int32_t *rejectedReason, const MIGGeneratorSample *data,
                                  const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *queryConditionState) {
  // There is no remote-writer queue here, so no ordering, reservation or per-writer limit applies.
  // One entry is taken, filled from the descriptor and sent straight to the polled list with a
  // null writer queue.
  constexpr const char *METHOD = "PRESPsReaderQueue_newAnonData";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || dataAvailable == nullptr || lostCount == nullptr || lostReason == nullptr ||
                              rejectedCount == nullptr || rejectedReason == nullptr || data == nullptr ||
                              timestamp == nullptr || now == nullptr,
                          "me == ((void *)0) || dataAvailable == ((void *)0) || lostCount == ((void *)0) || "
                          "lostReason == ((void *)0) || rejectedCount == ((void *)0) || rejectedReason == ((void *)0) "
                          "|| data == ((void *)0) || timestamp == ((void *)0) || now == ((void *)0)",
                          return 0);
  HeapActivity activity(me, METHOD);
  *dataAvailable = 0;
  *lostCount = 0;
  *rejectedCount = 0;
  const int hasData = (data->flags & 0x04) != 0;
  int failReason = 0;
  Entry *entry = PRESPsReaderQueue_getQueueEntry(me, &failReason, 1, hasData, 1, 1);
  if (entry == nullptr) {
    PRES_QUEUE_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
    // Both kinds of failure return 0, but only a limit is reported to the caller as a rejected
    // sample.
    if (failReason == kFailReasonLimit) {
      addRejected(rejectedCount, rejectedReason, 1, PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT);
    }
    return 0;
  }
  // Used only before _sampleCount is raised, so it has no count to take back. Do not call it after
  // the entry has been passed to the polled list, which then decides what becomes of it.
  auto giveBack = [&]() {
    PRESPsReaderQueue_returnQueueEntry(me, entry);
    return 0;
  };
  if (hasData) {
    bufferStream(me->_stream, data->data.pointer, data->data.length, data->flags);
  }
  // The writer of an anonymous DATA comes with the descriptor, as the key hash octets.
  const char *writer = reinterpret_cast<const char *>(data->keyHash.value);
  // The sixteen octets are read as four big-endian words, so the GUID is the same on hosts of
  // either byte order: octets 00 00 01 02 give 258.
  entry->originalVirtualWriterGuid = {{MIGRtps_readBigEndian32(writer), MIGRtps_readBigEndian32(writer + 4),
                                       MIGRtps_readBigEndian32(writer + 8)},
                                      MIGRtps_readBigEndian32(writer + 12)};
  // Copied before the inline QoS is stored into the entry, so that an original writer named there
  // cannot change the GUID used below as the publication handle.
  const MIGRtpsGuid writerGuid = entry->originalVirtualWriterGuid;
  if (!PRESPsReaderQueue_storeInlineQos(me, entry, data, nullptr, nullptr, nullptr)) {
    PRES_QUEUE_WARNING(METHOD, &QEX_LOG_ADD_FAILURE_s, "store inline QoS");
    return giveBack();
  }
  // The writer is known, though unmatched: its GUID is the sample's publication handle, as a
  // matched writer's is, so that the reader can tell who sent a message whatever it claims.
  entry->remoteWriterGuid = writerGuid;
  entry->remoteVirtualWriterGuid = writerGuid;
  entry->hasRemoteWriterGuids = 1;
  entry->sn = data->sn;
  // The bit pattern becomes -2147483648, the smallest int32_t. An anonymous writer therefore
  // cannot outrank a writer with any other ownership strength.
  entry->ownershipStrength = static_cast<int32_t>(0x80000000u);
  Sample *sample = &entry->firstSample;
  if (data->flags2 & MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID) {
    sample->sourceTimestamp = data->sourceTimestamp;
    sample->hasSourceTimestamp = 1;
  }
  sample->contentFilterResult = entry->contentFilterResult;
  sample->sn = data->virtualSn;
  // The entry's original virtual number wins when it is set, otherwise the sample's own number is
  // used: original 0 with number 12 gives 12, original 7 gives 7. This has to come after the
  // inline QoS has been stored into the entry.
  sample->virtualSn = !snIsZero(entry->originalVirtualSn) ? entry->originalVirtualSn : sample->sn;
  sample->virtualWriterGuid = entry->originalVirtualWriterGuid;
  sample->relatedOriginalVirtualWriterGuid = entry->relatedOriginalVirtualWriterGuid;
  sample->relatedOriginalVirtualSn = entry->relatedOriginalVirtualSn;
  sample->relatedReaderGuid = entry->relatedReaderGuid;
  sample->relatedSourceGuid = entry->relatedSourceGuid;
  sample->sourceGuid = entry->sourceGuid;
  if (hasData) {
    sample->serializedSize = data->data.length;
    if (!PRESPsReaderQueue_storeSampleData(me, entry, sample, data, nullptr, nullptr, data->data.length, nullptr)) {
      PRES_QUEUE_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "store sampleData");
      return giveBack();
    }
    if (sample->isDropped) {
      giveBack();
      return 1;  // dropped at the type plug-in's request
    }
  }
  // Raised only after the last point where the entry could be given back here, because the call
  // below removes the count itself when it turns the entry away.
  ++me->_sampleCount;
  StageCounts c;
  uint32_t stateScratch = 0;
  const int available = PRESPsReaderQueue_addQueueEntryToPolled(me, &c.lost, &c.lostReason, &c.rejected,
                                                                &c.rejectedReason, entry, timestamp, now, nullptr,
                                                                &stateScratch, queryConditionState);
  c.addTo(lostCount, lostReason, rejectedCount, rejectedReason);
  // The result is 1 if the refusal shows up as a lost or rejected sample, and 0 if the entry went
  // away without being counted.
  if (!available) {
    // The entry went back with its count (filtered, out of order, or no room).
    return c.lost > 0 || c.rejected > 0 ? 1 : 0;
  }
  *dataAvailable = 1;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Writer information of virtual heartbeats
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_newWriterInfo(PRESPsReaderQueue *me, int32_t *lostCount, int32_t *lostReason,
                                    int32_t *rejectedCount, int32_t *rejectedReason, int *newVirtualWriter,
                                    PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue, const QEXNtpTime *timestamp,
                                    const QEXNtpTime *now, uint32_t *readConditionState,
                                    uint32_t *queryConditionState, MIGRtpsWriterInfoList *writerInfoList) {
  // Works through the announced virtual writers in four steps: find this queue's writer, bring its
  // announced virtual writers up to date, then its unannounced ones, and last add the new ones of
  // other writers. The result is nonzero when one of the commits on the way reported a result, so
  // 0 can also mean that there was simply nothing to commit.
  constexpr const char *METHOD = "PRESPsReaderQueue_newWriterInfo";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || lostCount == nullptr || lostReason == nullptr || rejectedCount == nullptr ||
                              rejectedReason == nullptr || remoteWriterQueue == nullptr || writerInfoList == nullptr ||
                              now == nullptr,
                          "me == ((void *)0) || lostCount == ((void *)0) || rejectedCount == ((void *)0) || "
                          "remoteWriterQueue == ((void *)0) || writerInfoList == ((void *)0) || now == ((void *)0)",
                          return 0);
  if ((me->_property.virtualReliabilityKind != 2 &&
       me->_property.reliabilityQos.acknowledgmentKind == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE) ||
      me->_virtualWriterList == nullptr) {
    // This return comes before the counts are cleared, so the caller's values stay as they were.
    return 0;
  }
  HeapActivity activity(me, METHOD);
  *lostCount = 0;
  *rejectedCount = 0;
  if (newVirtualWriter != nullptr) *newVirtualWriter = 0;
  uint32_t stateScratch = 0;
  uint32_t *state = readConditionState != nullptr ? readConditionState : &stateScratch;
  const bool appAck = me->_property.reliabilityQos.acknowledgmentKind != PRES_PROTOCOL_ACKNOWLEDGMENT_MODE;
  const bool groupScope = me->_property.presentationQos.accessScope >= PRES_GROUP_PRESENTATION_QOS;
  int result = 0;
  // Step 1: the queue's writer in the list, and whether every writer named is known.
  int allKnown = 1;
  int32_t matchIndex = -1;
  int32_t index = 0;
  for (MIGRtpsWriterInfo *w = MIGRtpsWriterInfoList_getFirstWriterInfo(writerInfoList); w != nullptr;
       w = MIGRtpsWriterInfoList_getNextWriterInfo(writerInfoList), ++index) {
    if (matchIndex < 0 && guidEquals(w->writerGuid, remoteWriterQueue->writerGuid)) {
      matchIndex = index;
      // Group scope has to see the whole list to judge allKnown. Without it the search can end at
      // the queue's own writer.
      if (!groupScope) break;
    }
    if (groupScope && !PRESReaderQueueVirtualWriterList_existsRemoteWriter(me->_virtualWriterList, &w->writerGuid)) {
      allKnown = 0;
    }
  }
  if (matchIndex < 0) {
    PRES_QUEUE_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "writer info");
    return 0;
  }
  // Finds or makes the physical writer that ties this remote writer to a virtual GUID. It can come
  // back null, in which case the callers skip that announcement and go on; created tells a new one
  // from one that was already there.
  auto announced = [&](const MIGRtpsGuid &virtualGuid, PRESReaderQueueVirtualWriter **vw, int *created) {
    const PRESServiceQosPolicy service = {remoteWriterQueue->serviceQos};
    return assertAnnouncedPhysicalWriter(me, remoteWriterQueue, virtualGuid, vw, created, service, 1,
                                         PRES_READER_QUEUE_OWNER_KIND_QUEUE, METHOD);
  };
  auto commitVirtualWriter = [&](PRESReaderQueueVirtualWriter *vw) {
    StageCounts c;
    result |= PRESPsReaderQueue_commitVirtualWriter(me, &c.lost, &c.lostReason, &c.rejected, &c.rejectedReason, vw,
                                                    timestamp, now, state, queryConditionState);
    c.addTo(lostCount, lostReason, rejectedCount, rejectedReason);
  };
  // Step 2: the queue's own writer information.
  index = 0;
  // The list itself keeps the position of the walk, since the next call takes nothing but the
  // list. The search above may have run to the end, so the walk starts again and counts forward to
  // matchIndex.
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
    // Copied so that the update below does not depend on what the pointer shows after further
    // calls on the same list.
    const MIGRtpsVirtualWriterInfo current = *info;
    PRESReaderQueuePhysicalWriter *pw = announced(current.virtualGuid, &vw, &created);
    if (pw == nullptr) continue;
    pw->inOrder = allKnown;
    if (created) {
      if (newVirtualWriter != nullptr) *newVirtualWriter = 1;
      if (appAck) PRESPsReaderQueue_assertAckedRemoteWritersFromVirtualWriter(me, vw, 0xFFFFFFFFu);
    }
    // The last available number belongs to the virtual writer, so it is looked up again only when
    // that changes. Three announcements in a row for one virtual writer and a fourth for another
    // need two lookups.
    if (vw != previous) {
      MIGRtpsWriterInfoList_getLastAvailableVirtualSn(writerInfoList, &lastAvailable, &current.virtualGuid);
      previous = vw;
    }
    PRESReaderQueueVirtualWriter_updateVirtualWriterInfo(vw, pw, &current, &lastAvailable);
    // Tells step 3 that this physical writer has been handled. The mark is set before the commit
    // and lives only until step 3 passes over it.
    pw->visitedMark = 1;
    commitVirtualWriter(vw);
  }
  // Step 3: the queue's other physical writers, announced in no information.
  for (auto *pw = reinterpret_cast<PRESReaderQueuePhysicalWriter *>(
           REDAInlineList_getFirst(&remoteWriterQueue->physicalWriterList));
       pw != nullptr; pw = reinterpret_cast<PRESReaderQueuePhysicalWriter *>(pw->ownerNode.next)) {
    // Clearing the mark keeps the rule that none is set between calls. A mark left behind would
    // make the next heartbeat skip a writer that it did not announce.
    if (pw->visitedMark) {
      pw->visitedMark = 0;
      continue;
    }
    pw->inOrder = allKnown;
    // A writer that was not announced is updated with an empty announcement, so that the virtual
    // writer stops waiting on it for numbers it no longer offers. The loop reads the next link
    // after the commit, so the commit must leave this physical writer in the list.
    const MIGRtpsVirtualWriterInfo none = emptyVirtualWriterInfo();
    REDASequenceNumber last = kSnUnknown;
    MIGRtpsWriterInfoList_getLastAvailableVirtualSn(writerInfoList, &last, &pw->virtualWriter->virtualGuid);
    PRESReaderQueueVirtualWriter_updateVirtualWriterInfo(pw->virtualWriter, pw, &none, &last);
    commitVirtualWriter(pw->virtualWriter);
  }
  // Step 4: the other writers' virtual writers: only a new physical writer is brought up to date.
  index = 0;
  for (MIGRtpsWriterInfo *w = MIGRtpsWriterInfoList_getFirstWriterInfo(writerInfoList); w != nullptr;
       w = MIGRtpsWriterInfoList_getNextWriterInfo(writerInfoList), ++index) {
    if (index == matchIndex) continue;
    for (MIGRtpsVirtualWriterInfo *info = MIGRtpsWriterInfo_getFirstVirtualWriterInfo(w); info != nullptr;
         info = MIGRtpsWriterInfo_getNextVirtualWriterInfo(w)) {
      PRESReaderQueueVirtualWriter *vw = nullptr;
      int created = 0;
      const MIGRtpsVirtualWriterInfo current = *info;
      PRESReaderQueuePhysicalWriter *pw = announced(current.virtualGuid, &vw, &created);
      // Physical writers of other remote writers that exist already are left alone here, because
      // each is brought up to date by a call for its own queue. Committing them here as well would
      // repeat that work.
      if (pw == nullptr || !created) continue;
      pw->inOrder = allKnown;
      if (newVirtualWriter != nullptr) *newVirtualWriter = 1;
      if (appAck) PRESPsReaderQueue_assertAckedRemoteWritersFromVirtualWriter(me, vw, 0xFFFFFFFFu);
      REDASequenceNumber last = kSnUnknown;
      MIGRtpsWriterInfoList_getLastAvailableVirtualSn(writerInfoList, &last, &current.virtualGuid);
      PRESReaderQueueVirtualWriter_updateVirtualWriterInfo(vw, pw, &current, &last);
      commitVirtualWriter(vw);
    }
  }
  *state = stateWordOf(me);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Samples added inside the participant
// ---------------------------------------------------------------------------------------------
int PRESPsReaderQueue_isSampleInDestinationOrder(PRESPsReaderQueue *me, const PRESPsReaderQueueSample *sample,
                                                 const QEXNtpTime *referenceTime, const QEXNtpTime *tolerance) {
  // A sample passes if it is not older than the last one accepted, wins the tie on equal
  // timestamps, and is not too far ahead of the reference. The last test is strict: with reference
  // 100 and tolerance 5, a source time of 104 passes and 105 is refused.
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_isSampleInDestinationOrder",
                          me == nullptr || sample == nullptr || referenceTime == nullptr || tolerance == nullptr,
                          "me == ((void *)0) || sample == ((void *)0) || referenceTime == ((void *)0) || tolerance == "
                          "((void *)0)",
                          return 0);
  const int order = compareTime(sample->sourceTimestamp, me->_lastSourceTimestamp);
  if (order < 0) return 0;
  const Entry *entry = sample->entry;
  // On equal timestamps a writer with a GUID greater than the last writer's is refused. The tie is
  // judged only for entries that carry remote writer GUIDs, so a sample from addSample, which
  // clears that flag, passes it.
  if (order == 0 && entry != nullptr && entry->hasRemoteWriterGuids &&
      guidCompare(entry->remoteWriterGuid, me->_lastWriterGuid) > 0) {
    return 0;
  }
  // reference > source - tolerance, summed on the reference side so that nothing wraps (an
  // infinite tolerance lets every sample pass).
  return compareTime(addTime(*referenceTime, *tolerance), sample->sourceTimestamp) > 0 ? 1 : 0;
}

// Searches the visible entries from the oldest on and returns the first match, or null. Samples
// still waiting in a writer queue are not found. The writer is compared once per entry and the
// number per sample, since an entry can hold several; the result stays the queue's property.
PRESPsReaderQueueSample *PRESPsReaderQueue_findEntrySampleByVirtualSn(PRESPsReaderQueue *me,
                                                                      const MIGRtpsGuid *virtualWriterGuid,
                                                                      const REDASequenceNumber *virtualSn) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_findEntrySampleByVirtualSn",
                          me == nullptr || virtualWriterGuid == nullptr || virtualSn == nullptr,
                          "me == ((void *)0) || virtualWriterGuid == ((void *)0) || virtualSn == ((void *)0)",
                          return nullptr);
  for (Entry *e = me->_polledEntryFirst; e != nullptr; e = e->polledNext) {
    if (!guidEquals(e->originalVirtualWriterGuid, *virtualWriterGuid)) continue;
    for (Sample *s = firstSampleOf(e); s != nullptr; s = nextSampleOf(s)) {
      if (snCompare(s->virtualSn, *virtualSn) == 0) return s;
    }
  }
  return nullptr;
}

int PRESPsReaderQueue_addSample(PRESPsReaderQueue *me, int *dataAvailable, int *sampleRejected,
                                int32_t *rejectedReason, PRESCstReaderCollatorTransformFunction transformFnc,
                                const void *data, void *transformParam, const MIGRtpsGuid *writerGuid,
                                const QEXNtpTime *sourceTimestamp, int32_t sampleKind,
                                const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now,
                                uint32_t *readConditionState, uint32_t *queryConditionState) {
  // Takes a sample directly, without a matched writer queue. The entry is counted as soon as it is
  // obtained, and the refusals before the history step go through giveBack; from there on the
  // sample is sure to become visible. transformFnc is demanded only for data, as a notification
  // never calls it.
  constexpr const char *METHOD = "PRESPsReaderQueue_addSample";
  const bool isData = sampleKind == PRES_PS_READER_QUEUE_SAMPLE_KIND_DATA;
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || dataAvailable == nullptr || sampleRejected == nullptr ||
                              rejectedReason == nullptr || writerGuid == nullptr || receptionTimestamp == nullptr ||
                              now == nullptr || (isData && transformFnc == nullptr),
                          "me == ((void *)0) || dataAvailable == ((void *)0) || sampleRejected == ((void *)0) || "
                          "rejectedReason == ((void *)0) || writerGuid == ((void *)0) || receptionTimestamp == "
                          "((void *)0) || now == ((void *)0)",
                          return 0);
  HeapActivity activity(me, METHOD);
  *dataAvailable = 0;
  *sampleRejected = 0;
  uint32_t stateScratch = 0;
  uint32_t *state = readConditionState != nullptr ? readConditionState : &stateScratch;
  // All exits after this point pass through here, so the state word is written after the last
  // change to the queue.
  auto finish = [&](int result) {
    *state = stateWordOf(me);
    return result;
  };
  if (!isData) {
    // A not-alive notification: the instance loses its writers, a pseudo-sample tells it.
    if (me->_instanceState == PRES_ALIVE_INSTANCE_STATE) {
      // A stand-alone value that carries just the two GUIDs, as there is no real writer queue
      // behind the notification. It lives on the stack, so changeToNoWriters must not keep a
      // pointer to it. A second notification in a row finds the instance no longer alive and
      // reports no new data.
      WriterQueue cause{};
      cause.writerGuid = *writerGuid;
      cause.virtualGuid = *writerGuid;
      PRESPsReaderQueue_changeToNoWriters(me, &cause, receptionTimestamp, now, state, queryConditionState);
      *dataAvailable = 1;
    }
    return finish(1);
  }
  // Step 1: an entry, making room once with KEEP_LAST.
  int failReason = 0;
  Entry *entry = PRESPsReaderQueue_getQueueEntry(me, &failReason, 1, 1, 1, 1);
  if (entry == nullptr && failReason == kFailReasonLimit && isKeepLast(me)) {
    int32_t dropped = 0;
    if (PRESPsReaderQueue_dropQueueEntries(me, &dropped, 1, state, queryConditionState)) {
      // The retry overwrites failReason, so the check below judges the latest attempt. If it fails
      // at the limit again, the sample is reported as rejected and no further drop is made.
      entry = PRESPsReaderQueue_getQueueEntry(me, &failReason, 1, 1, 1, 1);
    }
  }
  if (entry == nullptr) {
    PRES_QUEUE_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
    if (failReason == kFailReasonLimit) {
      *sampleRejected = 1;
      *rejectedReason = PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT;
    }
    return finish(1);
  }
  // Step 2: the sample.
  ++me->_sampleCount;
  Sample *sample = &entry->firstSample;
  if (sourceTimestamp != nullptr) {
    sample->sourceTimestamp = *sourceTimestamp;
    sample->hasSourceTimestamp = 1;
  }
  entry->remoteWriterGuid = *writerGuid;
  entry->remoteVirtualWriterGuid = *writerGuid;
  // The GUIDs are filled in but flagged as not those of a matched remote writer. One effect is
  // that the destination order check skips its tie-break by GUID.
  entry->hasRemoteWriterGuids = 0;
  // Undoes the count first raised in step 2 and then gives the entry back. Once the entry has been
  // linked into the polled list this must no longer be used.
  auto giveBack = [&](int result) {
    --me->_sampleCount;
    PRESPsReaderQueue_returnQueueEntry(me, entry);
    return finish(result);
  };
  if (!transformFnc(sample->userData, data, transformParam)) {
    PRES_QUEUE_ERROR(METHOD, &QEX_LOG_ANY_s, "transform");
    return giveBack(0);
  }
  // Step 3: the time-based filter.
  if (!isZero(me->_lastCommitTime) &&
      compareTime(*now, addTime(me->_lastCommitTime, me->_property.timeBasedFilterQos.minimumSeparation)) < 0) {
    // The sample came too soon. With the last commit at 10 s and a separation of 2 s, 11.5 s is
    // filtered and 12 s passes; a zero commit time lets the first sample through. Both the running
    // totals and the change counters are raised.
    PRESPsDataReaderCacheStatus *stats = me->_statistics;
    stats->timeFilteredSampleCount += entry->sampleCount;
    stats->timeFilteredSampleCountChange += entry->sampleCount;
    stats->timeFilteredSampleBytes += sample->serializedSize;
    stats->timeFilteredSampleBytesChange += sample->serializedSize;
    return giveBack(0);
  }
  // Step 4: the destination order by source timestamp.
  if (me->_property.destinationOrderQos.kind == PRES_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS &&
      (!sample->hasSourceTimestamp ||
       !PRESPsReaderQueue_isSampleInDestinationOrder(me, sample, receptionTimestamp,
                                                     &me->_property.destinationOrderQos.sourceTimestampTolerance))) {
    // An out-of-order sample is dropped quietly: the result is 1, but neither dataAvailable nor
    // sampleRejected is set.
    return giveBack(1);
  }
  // Step 5: the history depth.
  if (isKeepLast(me) && me->_polledEntryFirst != nullptr && me->_polledSampleCount >= me->_property.historyQos.depth) {
    // Removes the oldest visible entry once the depth is reached; with depth 1 a single visible
    // sample is replaced. It follows the filter and order checks so that a sample refused there
    // pushes nothing out of the history.
    PRESPsReaderQueue_removePolledEntry(me, me->_polledEntryFirst, queryConditionState);
  }
  // Step 6: the instance comes back alive.
  const bool instanceChanged = me->_instanceState != PRES_ALIVE_INSTANCE_STATE;
  // The change is remembered because changeToAlive alters the state that was tested, and the
  // pruning at the end still needs to know about it.
  if (instanceChanged) {
    PRESPsReaderQueue_changeToAlive(me, queryConditionState);
  }
  // Step 7: visible.
  entry->disposedGeneration = me->_disposedGenerationCount;
  entry->noWritersGeneration = me->_noWritersGenerationCount;
  entry->polledNext = nullptr;
  // The entry goes to the tail, so the list runs from the oldest to the newest. On an empty list
  // it becomes the first entry as well.
  entry->polledPrevious = me->_polledEntryLast;
  if (me->_polledEntryLast != nullptr) {
    me->_polledEntryLast->polledNext = entry;
  } else {
    me->_polledEntryFirst = entry;
  }
  me->_polledEntryLast = entry;
  entry->inPolledList = 1;
  // Set only when nothing is unread. The new entry is the last one, so an unread entry that is
  // already recorded comes before it and must stay the first.
  if (me->_firstUnreadEntry == nullptr) me->_firstUnreadEntry = entry;
  // Counts samples, while _unreadEntryCount further down counts entries. The history depth is
  // compared with this sum.
  me->_polledSampleCount += entry->sampleCount;
  // These values are what the next sample is judged by: the commit time by the time-based filter,
  // the source timestamp and writer GUID by the destination order. They change only once a sample
  // has been accepted.
  me->_lastCommitTime = *now;
  me->_lastSampleTime = *now;
  me->_lastSourceTimestamp = sample->sourceTimestamp;
  me->_lastWriterGuid = entry->remoteWriterGuid;
  entry->commitTime = *now;
  entry->receptionTime = *receptionTimestamp;
  // The entry takes the current number and the counter then moves on, so reception numbers rise in
  // the order of the polled list: with 41 next, the entry gets 41 and the following one 42.
  entry->receptionSn = me->_nextReceptionSn;
  REDASequenceNumber_plusplus(&me->_nextReceptionSn);
  entry->expirationTime = kInfinite;
  ++me->_unreadEntryCount;
  // Runs after the new entry has been linked and counted, so that the update for the returning
  // instance already includes it.
  if (instanceChanged) {
    PRESPsReaderQueue_pruneAndUpdate(me, now, 0, 1, nullptr, PRES_ALIVE_INSTANCE_STATE, nullptr, 0, state,
                                     queryConditionState);
  }
  *dataAvailable = 1;
  return finish(1);
}
