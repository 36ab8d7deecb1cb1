// The reader sample listener: received data, commits, losses and virtual heartbeats at a local
// reader.
#include "presentation/reader/reader_sample_listener.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "platform/log.h"
#include "platform/semaphore.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/participant/dropped_input.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/match_removal.h"
#include "presentation/service/matching/matching_remote_writer_queues.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/service/status/match_status.h"
#include "presentation/values/worker_stat.h"
#include "protocol/facade.h"

namespace {
// Receives the reliable and best-effort protocols' callbacks for a local reader and turns them
// into store calls, status changes and listener calls. The protocol's storage pointer is a weak
// reference to a match record, or to the reader itself for anonymous data. A callback opens the
// match, then the reader, visits the remote writer's record if it must activate the pair, and
// gathers all this in a Pair whose cursors end with it. The storing callbacks release the record
// areas before they report changes. Historical-data counts shared between pair and reader are
// brought up to date after store calls and heartbeats, and may wake a waiting thread.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
// The indexes pick which of a worker's cursors on the match and remote-writer tables these
// callbacks use. The reader table has a slot of its own for callbacks, named where it is opened.
constexpr int MATCH_CURSOR = 1;
constexpr int REMOTE_WRITER_CURSOR = 1;
constexpr uint32_t VOLATILE_SECURE_READER_OID = 0xFF0202C4u;
constexpr uint32_t PRES_PARTICIPANT_STATELESS_READER_OID = 0x000201C4u;
constexpr const char *LISTENER_STORAGE_WORKER =
    "listener == ((void *)0) || storage == ((void *)0) || worker == ((void *)0)";

// The format takes eight numbers and one text: three prefix words and the object id of the local
// side, the same for the remote side, then the reason. The emitting call must keep this order.
const QEXLogMessage PRESLog_SECURITY_DROP_s = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0xA01),
    "[Local Participant: %x %x %x | Local Endpoint %x] [Remote Participant: %x %x %x | Remote Endpoint: %x] "
    "security: %s\n"};

// The listener data is the service itself, as stored by the init method at the end. The activity
// callbacks have another listener type and make the same cast on their own.
PRESPsService *serviceOf(COMMENDReaderServiceSampleListener *listener) {
  return static_cast<PRESPsService *>(listener->listenerData);
}

// The handle is shared by the workers, but the object it leads to belongs to one worker, so
// callbacks on different threads do not share a position.
REDACursor *cursorOf(REDACursorPerWorker *handle, REDAWorker *worker) {
  return static_cast<REDACursor *>(REDAWorker_assertObject(worker, handle->_objectPerWorker));
}

// The cursors a callback started, finished last started first.
struct CursorStack {
  // Room for the match, the reader and the remote writer, the most that a callback here has
  // started at once. Starting does not check the bound, so a callback that needs a fourth cursor
  // must enlarge the array.
  REDACursor *cursors[3] = {};
  int count = 0;
  CursorStack() = default;
  // Copying is forbidden because both copies would finish the same cursors when they are
  // destroyed.
  CursorStack(const CursorStack &) = delete;
  CursorStack &operator=(const CursorStack &) = delete;
  ~CursorStack() {
    while (count > 0) REDACursor_finish(cursors[--count]);
  }
  // The cursor started, or null after "!start %s".
  REDACursor *start(REDACursorPerWorker *handle, const char *table, const char *method, REDAWorker *worker) {
    REDACursor *c = cursorOf(handle, worker);
    if (c == nullptr || !REDACursor_start(c, nullptr)) {
      PRES_logError(SUB, method, &PRESLog_START_CURSOR_FAILURE_s, table);
      return nullptr;
    }
    // Entered only after a successful start, so the destructor does not finish a cursor that was
    // not started.
    cursors[count++] = c;
    return c;
  }
  // Finishes one cursor before the others.
  void finish(REDACursor *c) {
    for (int i = 0; i < count; ++i) {
      if (cursors[i] != c) continue;
      REDACursor_finish(c);
      // The gap is closed so that the rest still finish last started first. With match, remote
      // writer and reader started in that order, finishing the remote writer moves the reader from
      // place 2 to place 1 and leaves a count of 2.
      for (int j = i + 1; j < count; ++j) cursors[j - 1] = cursors[j];
      --count;
      return;
    }
  }
};

// This pair of values marks a sequence number that has not been set. It has to be tested before
// any comparison, where it would count as an ordinary low number.
bool isUnknown(const REDASequenceNumber &sn) { return sn.high == -1 && sn.low == 0xFFFFFFFFu; }

// The pair a callback works on, with the three records open.
struct Pair {
  // The destructor ends whatever is still started, so the early returns of the callbacks need no
  // cleanup. The record pointers below are for use only while this Pair exists.
  CursorStack cursors;
  REDACursor *matchCursor = nullptr;
  REDACursor *readerCursor = nullptr;
  const PRESPsServiceMatchingKey *key = nullptr;
  // The read-only part holds the weak references that lead on to the reader and to the remote
  // writer, so the match has to be opened first.
  const PRESPsServiceRrwRO *ro = nullptr;
  PRESPsServiceRrwRW *rrw = nullptr;
  PRESPsServiceReaderRW *reader = nullptr;
  bool unkeyed = false;  // the reader keeps its samples in the plain queue, not the collator
  // Set by activation and read afterwards by the status report and the historical-data count. It
  // stays false if the remote writer already had an active match.
  bool newlyActive = false;
};

// The match record of the storage, open for change; false after the failure's log.
bool openMatch(PRESPsService *service, const void *storage, Pair *p, const char *method, REDAWorker *worker) {
  const char *table = PRES_PS_READER_MATCH_TABLE_NAME;
  p->matchCursor = p->cursors.start(service->tables.readerMatchCursor[MATCH_CURSOR], table, method, worker);
  if (p->matchCursor == nullptr) return false;
  // The storage may outlive its match record, for example when the match was removed while a
  // callback was on its way. That is only worth a warning, while the missing areas below are
  // logged as errors.
  if (!REDACursor_gotoWeakReference(p->matchCursor, nullptr, static_cast<const REDAWeakReference *>(storage))) {
    PRES_logWarning(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return false;
  }
  p->key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(p->matchCursor));
  p->ro = static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(p->matchCursor));
  p->rrw = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(p->matchCursor, nullptr));
  if (p->key == nullptr || p->ro == nullptr || p->rrw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_GET_FAILURE_s, table);
    return false;
  }
  // Taken from the object id in the key, so the kind of store is known even before the reader's
  // record is opened.
  p->unkeyed = PRESPsReader_isUnkeyedKind(p->key->localObjectId);
  return true;
}

// The reader record of the pair, open for change and alive; false after the failure's log.
bool openReader(PRESPsService *service, const REDAWeakReference *readerWR, Pair *p, const char *method,
                REDAWorker *worker) {
  const char *table = PRES_PS_READER_TABLE_NAME;
  p->readerCursor = p->cursors.start(service->tables.readerCursor[PRES_PS_SERVICE_READER_CURSOR_CALLBACK], table,
                                     method, worker);
  if (p->readerCursor == nullptr) return false;
  // An anonymous callback comes here without a match, so the reference is a parameter and is not
  // read from the pair.
  if (!REDACursor_gotoWeakReference(p->readerCursor, nullptr, readerWR)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return false;
  }
  p->reader = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(p->readerCursor, nullptr));
  if (p->reader == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
    return false;
  }
  // The record can still be found while its entity is being deleted. The atomic read of the state
  // with acquire order keeps a callback from working on a reader that has left the enabled state.
  if (p->reader->_endpoint == nullptr ||
      p->reader->_endpoint->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, table);
    return false;
  }
  return true;
}

// A pair in state 2 gets its queues activated and moves to 1; newly active when the remote writer
// had no active match.
void activate(PRESPsService *service, Pair *p, PRESPsServiceRemoteWriterRW *rwWriter) {
  // Callable more than once: a pair that is already active, or is in any other state, is left
  // alone, so the remote writer's count rises once for each activation.
  if (p->rrw->_state != PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE) return;
  PRESPsService_activateMatchingRemoteWriterQueues(service, p->key->localObjectId, p->rrw);
  p->rrw->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
  // Tested before the count is raised. With a count of 0 the pair is newly active and the count
  // becomes 1; the next pair of the same writer finds 1, is not newly active and makes it 2.
  p->newlyActive = rwWriter->_matchedReaderCount == 0;
  ++rwWriter->_matchedReaderCount;
}

// The remote writer record of the pair, open for change, activation applied and the record
// given up again. rwWriterChange runs on it first; false when the callback must end.
template <typename Change>
bool withRemoteWriter(PRESPsService *service, Pair *p, const char *method, REDAWorker *worker, Change &&change) {
  const char *table = PRES_PS_REMOTE_WRITER_TABLE_NAME;
  REDACursor *c = p->cursors.start(service->tables.remoteWriterCursor[REMOTE_WRITER_CURSOR], table, method, worker);
  if (c == nullptr) return false;
  // A remote writer that has already gone is a warning and ends the callback. The cursor stays on
  // the stack and is finished with the Pair.
  if (!REDACursor_gotoWeakReference(c, nullptr, &p->ro->remoteWriterWR)) {
    PRES_logWarning(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return false;
  }
  auto *rw = static_cast<PRESPsServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
    return false;
  }
  // The change works on the open record and decides whether the callback goes on. Its answer is
  // kept, because the record must be closed in both cases.
  const bool goOn = change(*rw);
  REDACursor_finishReadWriteArea(c);
  // Finished here and not with the Pair, so that the remote writer's record is free again before
  // stores and listeners run.
  p->cursors.finish(c);
  return goOn;
}

// A callback's arguments: true, after "!precondition: %s" with the callback's text, when one is
// null.
template <typename... Args>
bool anyNull(const char *method, const char *text, const Args *...args) {
  // The arguments are tested from left to right up to the first null. The macro's return gives
  // true, which the caller reads as a reason to stop.
  PRES_precondition(SUB, method, ((args == nullptr) || ...), text, return true);
  return false;
}

// How far a callback got with the pair of its storage.
enum class PairOpened { FAILED, UNMATCHED, OPEN };

// The match record of the storage and, while the pair is matched, its reader; FAILED after the
// failure's log, UNMATCHED (the reader not opened) for a pair no longer matched.
PairOpened openMatchedPair(PRESPsService *service, const void *storage, Pair *p, const char *method,
                           REDAWorker *worker) {
  if (!openMatch(service, storage, p, method, worker)) return PairOpened::FAILED;
  // Invalid is tested as a bit, since it may be set together with other state bits; active and
  // inactive are compared as whole values elsewhere.
  if ((p->rrw->_state & PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID) != 0) return PairOpened::UNMATCHED;
  return openReader(service, &p->ro->readerWR, p, method, worker) ? PairOpened::OPEN : PairOpened::FAILED;
}

// The matched pair of the storage with its reader, activated when its queues were not yet active
// (the remote writer's record visited only then); false when the callback must end, an unmatched
// pair silently.
bool openActivePair(PRESPsService *service, const void *storage, Pair *p, const char *method, REDAWorker *worker) {
  // An unmatched pair and a failure both end in false here. Callbacks that must answer them
  // differently call openMatchedPair themselves.
  if (openMatchedPair(service, storage, p, method, worker) != PairOpened::OPEN) return false;
  // The left side being true skips the remote writer's record altogether, which is the usual path
  // once a pair has become active.
  return p->rrw->_state != PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE ||
         withRemoteWriter(service, p, method, worker, [&](PRESPsServiceRemoteWriterRW &rw) {
           activate(service, p, &rw);
           return true;
         });
}

// Releases the match first and then the reader, and logs which of them failed. Callers do this
// before any step that can reach a listener, so that the notification can open the records through
// its own cursors. The Pair's cursors remain started.
bool unfreeze(Pair *p, const char *method) {
  if (!REDACursor_unfreezeReadWriteArea(p->matchCursor)) {
    PRES_logError(SUB, method, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
    return false;
  }
  if (!REDACursor_unfreezeReadWriteArea(p->readerCursor)) {
    PRES_logError(SUB, method, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    return false;
  }
  return true;
}

void reportBecameActive(PRESPsService *service, Pair *p, REDAWorker *worker) {
  // Both conditions are needed: a status change is due only for the writer's first active pair,
  // and only if the match itself has already been reported to the reader. It therefore has to
  // follow activation.
  if (!p->newlyActive || !p->rrw->_isMatchReported) return;
  PRESPsService_updateLocalReaderMatchStatus(service, p->reader, &p->key->remoteGuid,
                                             PRES_PS_SERVICE_MATCH_BECAME_ACTIVE, worker);
}

QEXNtpTime receptionTimestampOf(PRESPsService *service, const QEXNtpTime *timestamp) {
  return PRESPsService_getReceptionTimestamp(service, timestamp);
}

// Historical data. A pair waits for it unless matching exempted it (_noHistoricalWait, or an
// extra session); a waiting pair is counted once in the reader's count of pairs owing historical
// data (_historicalCounted) while it is active and its store does not yet hold everything up to
// the writer's first announced last number, and leaves the count once it does.
bool pairWaits(const Pair *p) { return !p->ro->topicQuerySession && !p->rrw->_noHistoricalWait; }
// Complete means that the next expected number lies beyond the first announced last number. With
// 10 announced, a next number of 11 is complete and 10 is not, as sample 10 is still owed. Without
// a heartbeat nothing is known yet, so the pair counts as incomplete.
bool historyComplete(const PRESPsServiceRrwRW *m) {
  return !isUnknown(m->_firstHeartbeatSn) && REDASequenceNumber_compare(m->_nextSn, m->_firstHeartbeatSn) > 0;
}

// The pair leaves the count; the waiting thread's semaphore given when none is left.
bool releaseOwedHistoricalData(Pair *p, const char *method) {
  return PRESPsService_releaseOwedHistoricalData(p->reader, p->rrw, method) != 0;
}

// Used where a pair became active without a store call. The shared function itself skips exempt,
// already counted and complete pairs.
void countOwingHistoricalData(Pair *p) { PRESPsService_countOwingHistoricalData(p->reader, p->ro, p->rrw); }

// The historical-data accounting of a pair after a store call; false when the semaphore could not
// be given.
bool accountHistoricalData(Pair *p, bool newlyActive, const char *method) {
  // The read-only part is passed only for a newly active pair. Its absence tells the shared
  // function to refresh and release, but not to start counting.
  return PRESPsService_accountHistoricalData(p->reader, newlyActive ? p->ro : nullptr, p->rrw, p->unkeyed, method) != 0;
}

// One remote-writer queue of the pair's list with its store: the plain queue's of an unkeyed
// reader (plain, plainStore), else the collator's (keyed, keyedStore). The nodes of both kinds
// hold their queue as owner.
struct StoreQueue {
  // Exactly one pair of pointers is set, the one chosen by this flag; the other pair stays null.
  // Users must test the flag before touching either.
  bool unkeyed = false;
  PRESPsReaderQueueRemoteWriterQueue *plain = nullptr;
  PRESPsReaderQueue *plainStore = nullptr;
  PRESCstReaderCollatorRemoteWriterQueue *keyed = nullptr;
  PRESCstReaderCollator *keyedStore = nullptr;
};
StoreQueue storeQueueOf(REDAInlineListNode *n, bool unkeyed) {
  StoreQueue q;
  q.unkeyed = unkeyed;
  void *owner = reinterpret_cast<PRESCstReaderCollatorListNode *>(n)->owner;
  if (unkeyed) {
    q.plain = static_cast<PRESPsReaderQueueRemoteWriterQueue *>(owner);
    // The store is asked from the queue and not taken from the reader's record, so the call and
    // its committal record belong to the store that really holds this queue.
    q.plainStore = PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(q.plain);
  } else {
    q.keyed = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(owner);
    q.keyedStore = PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue(q.keyed);
  }
  return q;
}

// The committal record a store call reports to, on its store's list.
PRESReaderQueueComittalInfo *committalOf(const StoreQueue &q, REDAInlineList **list) {
  // The store that was called must also be the one whose record and list are used, or the
  // notification would look at another store's changes.
  if (q.unkeyed) {
    *list = PRESPsReaderQueue_getCommittalInfoList(q.plainStore);
    return PRESPsReaderQueue_getCommittalInfo(q.plainStore);
  }
  *list = PRESCstReaderCollator_getCommittalInfoList(q.keyedStore);
  return PRESCstReaderCollator_getCommittalInfo(q.keyedStore);
}


// Each of the pair's remote-writer queues: the store call (store(queue, outputs) gives the
// store's result), its outcome into the store's committal record, the changes reported, and
// (account) the historical-data accounting. The combined result of the stores, or failResult
// when the report or the accounting failed.
template <typename Store>
int storeInEachQueue(PRESPsService *service, Pair *p, PRESWorkerStat *stat, const QEXNtpTime *timestamp,
                     const QEXNtpTime *reception, bool account, int failResult, const char *method,
                     REDAWorker *worker, Store &&store) {
  // With group access or wider, the outputs replace what the committal record holds instead of
  // adding to it. A topic-query session is left out of this whatever the scope.
  const bool replace = p->reader->_groupAccessScope >= PRES_GROUP_PRESENTATION_QOS && !p->ro->topicQuerySession;
  // Starts at success, so a pair with no queues returns 1. One refusal makes it 0 for good, but
  // the remaining queues are still served: stores answering 1, 0, 1 give 0.
  int result = 1;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&p->rrw->_remoteWriterQueueList); n != nullptr; n = n->next) {
    const StoreQueue queue = storeQueueOf(n, p->unkeyed);
    REDAInlineList *list = nullptr;
    PRESReaderQueueComittalInfo *ci = committalOf(queue, &list);
    // Fresh for each queue, so that one store's losses, rejections or condition states are not
    // reported again with the next one's.
    PRESReaderQueueStoreOutputs out;
    const int stored = store(queue, &out);
    out.into(ci, replace);
    result = result && stored;
    // The record has to be on its list before the notification, which is given only the list.
    PRESReaderQueueComittalInfo_enlist(ci, list);
    if (!PRESPsService_readerNotifyOfReaderQueueChanges(service, list, stat, timestamp, reception, 1,
                                                        p->ro->topicQuerySession, worker)) {
      PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "notify reader queue changes");
      // A negative failResult asks for what the stores have answered so far, and any other value
      // is returned as it is. The shared store operation passes -1, while new data passes 0 so
      // that a failed report reaches the protocol.
      return failResult < 0 ? result : failResult;
    }
    // Comes after the notification, so a thread waiting for historical data is woken when the
    // samples it waits for have already been announced.
    if (account && !accountHistoricalData(p, p->newlyActive, method)) return failResult < 0 ? result : failResult;
  }
  REDACursor_finishReadWriteArea(p->matchCursor);
  return result;
}

// The operations that share one preparation and differ in the store call alone.
enum class StoreOp { COMMIT, LOST, WRITER_INFO };
constexpr const char *STORE_OP_PRECONDITION =
    "listener == ((void *)0) || storage == ((void *)0) || firstRelevantSn == ((void *)0) || "
    "timestamp == ((void *)0) || worker == ((void *)0)";

// Opens and activates the pair, releases the areas, reports a writer that became active and then
// runs one operation on each of the pair's queues. The callbacks that use it ignore the result,
// since their protocol side is told only that the arguments were good.
int PRESPsService_readerSampleListenerStoreOp(COMMENDReaderServiceSampleListener *listener, StoreOp op,
                                              const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                              const QEXNtpTime *timestamp, int32_t lostCount,
                                              const MIGRtpsWriterInfoList *writerInfoList, void *storage,
                                              REDAWorker *worker, const char *method) {
  PRESPsService *service = serviceOf(listener);
  Pair p;
  if (!openActivePair(service, storage, &p, method, worker)) return 0;
  if (!unfreeze(&p, method)) return 0;
  reportBecameActive(service, &p, worker);
  const QEXNtpTime reception = receptionTimestampOf(service, timestamp);
  // No worker statistics are passed, and virtual writer information skips the historical-data
  // accounting. With -1 as failResult, a failed notification leaves the stores' own answer
  // standing.
  return storeInEachQueue(service, &p, nullptr, timestamp, &reception, op != StoreOp::WRITER_INFO, -1, method, worker,
                          [&](const StoreQueue &q, PRESReaderQueueStoreOutputs *out) {
    int stored = 0;
    switch (op) {
      case StoreOp::COMMIT:
      case StoreOp::LOST: {
        // A commit and a loss take the same arguments; a loss adds the protocol's own count.
        const bool lost = op == StoreOp::LOST;
        stored = q.unkeyed ? (lost ? PRESPsReaderQueue_lostData : PRESPsReaderQueue_commitData)(
                                 q.plainStore, &out->lostCount, &out->lostReason, &out->rejectedCount,
                                 &out->rejectedReason, q.plain, firstRelevantSn, reservedCount, &reception, timestamp,
                                 &out->readState, out->queryState, worker)
                           : (lost ? PRESCstReaderCollator_lostData : PRESCstReaderCollator_commitData)(
                                 q.keyedStore, &out->lostCount, &out->lostReason, &out->rejectedCount,
                                 &out->rejectedReason, &out->keyHash, q.keyed, firstRelevantSn, reservedCount,
                                 &reception, timestamp, &out->readState, out->queryState, worker);
        // Unlike the new-data calls, these have no output for available data, so a nonzero result
        // stands for it.
        out->dataAvailable = stored != 0;
        // "Too many to count" saturates.
        if (lost) out->lostCount = PRESPsService_addSaturatedCount(out->lostCount, lostCount);
        break;
      }
      case StoreOp::WRITER_INFO: {
        // The store calls demand a place for this answer, but nothing here depends on it.
        int newVirtualWriter = 0;
        // The stores take the list as modifiable while the protocol hands it over as constant,
        // hence the cast.
        auto *list = const_cast<MIGRtpsWriterInfoList *>(writerInfoList);
        stored = q.unkeyed ? PRESPsReaderQueue_newWriterInfo(q.plainStore, &out->lostCount, &out->lostReason,
                                                             &out->rejectedCount, &out->rejectedReason,
                                                             &newVirtualWriter, q.plain, &reception, timestamp,
                                                             &out->readState, out->queryState, list)
                           : PRESCstReaderCollator_newWriterInfo(q.keyedStore, &out->lostCount, &out->lostReason,
                                                                 &out->rejectedCount, &out->rejectedReason,
                                                                 &out->keyHash, &newVirtualWriter, q.keyed,
                                                                 &reception, timestamp, &out->readState,
                                                                 out->queryState, list);
        out->dataAvailable = stored != 0;
        break;
      }
    }
    return stored;
  });
}
}  // namespace

// Uses the external clock only if there is one and it differs from the internal clock. In the
// other cases the protocol's time is already the right one and a second reading is saved.
QEXNtpTime PRESPsService_getReceptionTimestamp(PRESPsService *service, const QEXNtpTime *now) {
  COMMENDFacade *facade = service->_participant != nullptr ? service->_participant->facade : nullptr;
  QEXClock *clock = facade != nullptr ? facade->externalClock : nullptr;
  if (clock == nullptr || clock == facade->internalClock) return *now;
  // Begins as the protocol's time, so the result is defined even if the clock writes nothing.
  QEXNtpTime t = *now;
  clock->getTime(clock, &t);
  return t;
}

int PRESPsService_releaseOwedHistoricalData(PRESPsServiceReaderRW *rwReader, PRESPsServiceRrwRW *rwRrw,
                                            const char *method) {
  // The pair's flag makes the release happen once. A pair that was never counted, or has already
  // left the count, succeeds without touching the reader.
  if (!rwRrw->_historicalCounted) return 1;
  rwRrw->_historicalCounted = 0;
  // The reader's count is the number of pairs whose flag is set, so flag and count have to change
  // together.
  --rwReader->_historicalPendingCount;
  // Only the last pair wakes the waiting thread: going from 2 to 1 gives nothing, going from 1 to
  // 0 gives the semaphore. Without a semaphore nobody waits and the count alone is kept.
  if (rwReader->_historicalWaitSemaphore != nullptr && rwReader->_historicalPendingCount == 0 &&
      QEXOsapiSemaphore_give(rwReader->_historicalWaitSemaphore) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    PRES_logError(SUB, method, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}

// Refreshes the pair's next expected number from its store, lets a newly active pair enter the
// count and releases a pair that has caught up. Suppose the writer first announced 10: once the
// store's lowest number reaches 11, the pair leaves the count.
int PRESPsService_accountHistoricalData(PRESPsServiceReaderRW *rwReader, const PRESPsServiceRrwRO *newlyActiveRo,
                                        PRESPsServiceRrwRW *m, bool unkeyed, const char *method) {
  if (m->_readerQueueRemoteWriterQueue == nullptr && m->_collatorRemoteWriterQueue == nullptr) return 1;
  // The common case after start-up: the history has arrived and nothing is owed, so the store need
  // not be asked after each sample.
  if (historyComplete(m) && !m->_historicalCounted) return 1;
  if (unkeyed) {
    if (m->_readerQueueRemoteWriterQueue != nullptr) {
      // The store's lowest number is written directly into the pair, where the completeness test
      // reads it.
      PRESPsReaderQueue_getRemoteWriterLowestSn(
          rwReader->_queue, &m->_nextSn,
          static_cast<PRESPsReaderQueueRemoteWriterQueue *>(m->_readerQueueRemoteWriterQueue));
    }
  } else if (m->_collatorRemoteWriterQueue != nullptr) {
    PRESCstReaderCollator_getRemoteWriterLowestSn(
        rwReader->_collator, &m->_nextSn,
        static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(m->_collatorRemoteWriterQueue));
  }
  // Must follow the refresh above, since the count refuses a pair that is already complete and
  // would judge by an old number otherwise.
  if (newlyActiveRo != nullptr) PRESPsService_countOwingHistoricalData(rwReader, newlyActiveRo, m);
  // An incomplete pair is a success that stays counted. The only failure is a semaphore that could
  // not be given.
  return !historyComplete(m) || PRESPsService_releaseOwedHistoricalData(rwReader, m, method);
}

void PRESPsService_countOwingHistoricalData(PRESPsServiceReaderRW *rwReader, const PRESPsServiceRrwRO *roRrw,
                                            PRESPsServiceRrwRW *rwRrw) {
  // The same test as pairWaits, made on the bare records because callers outside the callbacks
  // have no Pair.
  const bool waits = !roRrw->topicQuerySession && !rwRrw->_noHistoricalWait;
  // The flag keeps a pair from being counted twice, which would leave the reader's count above
  // zero after its single release.
  if (!waits || rwRrw->_historicalCounted || historyComplete(rwRrw)) return;
  rwRrw->_historicalCounted = 1;
  ++rwReader->_historicalPendingCount;
}

// Takes a received sample through key material, session and ownership strength to the stores. The
// steps are in this order because the remote writer's record holds the session and strength data
// that the store call needs, and has to be closed again before storing. The result is the stores'
// combined answer, or 0 when the sample did not reach them.
int PRESPsService_readerSampleListenerOnNewData(COMMENDReaderServiceSampleListener *listener,
                                                const REDASequenceNumber *firstRelevantSn,
                                                const REDASequenceNumber *nextRelevantSn, MIGGeneratorSample *data,
                                                int32_t reservedCount, const QEXNtpTime *timestamp, void *storage,
                                                REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerSampleListenerOnNewData";
  if (anyNull(METHOD,
              "listener == ((void *)0) || data == ((void *)0) || timestamp == ((void *)0) || storage == "
              "((void *)0) || worker == ((void *)0)",
              listener, data, timestamp, storage, worker)) {
    return 0;
  }
  PRESPsService *service = serviceOf(listener);
  PRESWorkerStat *stat = nullptr;
  if (!PRESWorkerStat_assertForWorker(worker, &stat, METHOD)) return 0;
  Pair p;
  // The match alone is opened first, since a sample that cannot be decoded yet is dropped before
  // the reader or the remote writer is touched.
  if (!openMatch(service, storage, &p, METHOD, worker)) return 0;
  PRESSecurityHandle decodeHandle = nullptr;
  if (p.rrw->_interceptorHandleState.remoteEndpointHandle != nullptr) {
    // A remote endpoint handle means that the writer's data is protected, and without its tokens
    // it cannot be decoded. The sample is dropped with a log at remote status level, and 0 tells
    // the protocol that it was not taken.
    if (!p.rrw->remoteCryptoTokensSet) {
      const MIGRtpsGuid &local = service->_participant->_parent.guid;
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &PRESLog_SECURITY_DROP_s,
                  local.prefix.hostId, local.prefix.appId, local.prefix.instanceId, p.key->localObjectId,
                  p.key->remoteGuid.prefix.hostId, p.key->remoteGuid.prefix.appId,
                  p.key->remoteGuid.prefix.instanceId, p.key->remoteGuid.objectId,
                  "key material not yet received. Dropping data...");
      return 0;
    }
    // For this one reader the handle stays null and the store receives no decoding handle, even
    // though the pair has one.
    if (p.key->localObjectId != VOLATILE_SECURE_READER_OID) {
      decodeHandle = p.rrw->_interceptorHandleState.remoteEndpointHandle;
    }
  }
  // Sessions of a writer differ in the object id above its lowest octet. An id of 0x00000302
  // against a base of 0x00000102 gives 0x200 >> 8 = 2. An id below the base wraps round to a very
  // large index, which the range check further down refuses.
  const uint32_t sessionIndex = (p.key->remoteGuid.objectId - p.rrw->_remoteWriterGuid.objectId) >> 8;
  const REDASequenceNumber sn = data->sn;
  int32_t strength = 0;
  bool invalid = false;
  bool readerOk = true;
  if (!withRemoteWriter(service, &p, METHOD, worker, [&](PRESPsServiceRemoteWriterRW &rw) {
        // A remote writer that is not asserted ends the callback silently, and the sample is not
        // stored.
        if (!rw.isAsserted) return false;
        // The index must lie within both the announced session count and the allocated capacity,
        // hence the smaller of the two, and both arrays must exist before they are indexed.
        if (sessionIndex >= static_cast<uint32_t>(std::min(rw.sessionCount, rw._sessionCapacity)) ||
            rw.sessionSn == nullptr || rw.sessionSnMirror == nullptr) {
          PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "Internal failure: invalid remote writer's session id");
          return false;
        }
        // Keeps the highest number seen in the session. A late or repeated sample does not lower
        // it.
        if (REDASequenceNumber_compare(sn, rw.sessionSn[sessionIndex]) > 0) rw.sessionSn[sessionIndex] = sn;
        // Noted before the match is tested, because a sample shows that the writer is alive even
        // if this pair is no longer matched.
        rw.lastActivityTime = *timestamp;
        if ((p.rrw->_state & PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID) != 0) {
          PRES_logWarning(SUB, METHOD, &QEX_LOG_INVALID_s, PRES_PS_REMOTE_WRITER_TABLE_NAME);
          invalid = true;
          return false;
        }
        // Opened inside the visit so that activation happens only with a live reader. A failure
        // here leaves the pair's state and the writer's reader count as they were.
        if (!openReader(service, &p.ro->readerWR, &p, METHOD, worker)) {
          readerOk = false;
          return false;
        }
        // The mirror marks where the present strength begins. With a mirror of 20, sample 21 is
        // given the current strength, while sample 20, arriving late, is given the previous one.
        strength = REDASequenceNumber_compare(sn, rw.sessionSnMirror[sessionIndex]) > 0 ? rw.strength
                                                                                       : rw.previousStrength;
        activate(service, &p, &rw);
        return true;
      })) {
    (void)invalid;
    (void)readerOk;
    return 0;
  }
  if (!unfreeze(&p, METHOD)) return 0;
  reportBecameActive(service, &p, worker);
  const QEXNtpTime reception = receptionTimestampOf(service, timestamp);
  // These values are copied out now because they are needed after the listeners have run, for the
  // loss rule and for the drop log.
  const bool reliable = p.reader->_isReliable != 0;
  const MIGRtpsGuid writerGuid = p.key->remoteGuid;
  const uint32_t readerObjectId = p.key->localObjectId;
  // The parsers of the stores note why they refuse a sample; the drop is logged here, once. The
  // note is taken as each store returns, before the listeners its changes call.
  QEXLog_takeInputFault();
  const char *fault = nullptr;
  const int stored = storeInEachQueue(service, &p, stat, timestamp, &reception, true, 0, METHOD, worker,
                          [&](const StoreQueue &q, PRESReaderQueueStoreOutputs *out) {
    uint32_t inlineQosBitmap = 0;
    const int stored =
        q.unkeyed
            ? PRESPsReaderQueue_newData(q.plainStore, &out->dataAvailable, &out->lostCount, &out->lostReason,
                                        &out->rejectedCount, &out->rejectedReason, &inlineQosBitmap, q.plain,
                                        firstRelevantSn, nextRelevantSn, 1, data, nullptr, decodeHandle, strength,
                                        reservedCount, &reception, timestamp, &out->readState, out->queryState,
                                        worker)
            : PRESCstReaderCollator_newData(q.keyedStore, &out->dataAvailable, &out->lostCount, &out->lostReason,
                                            &out->rejectedCount, &out->rejectedReason, &out->keyHash,
                                            &inlineQosBitmap, q.keyed, firstRelevantSn, nextRelevantSn, 1, data,
                                            nullptr, decodeHandle, strength, reservedCount, &reception, timestamp,
                                            &out->readState, out->queryState, worker);
    // With several queues the last note wins, so that one sample leads to one log line at most.
    if (const char *noted = QEXLog_takeInputFault()) fault = noted;
    // A best-effort reader's refused sample is lost; a reliable one is asked for again.
    if (!reliable && stored == 0) out->lostCount = PRESPsService_addSaturatedCount(out->lostCount, 1);
    return stored;
  });
  // Logged after the notifications, with the copies taken earlier, and whether or not another
  // queue accepted the sample.
  if (fault != nullptr) {
    PRESParticipant_logDroppedSample(service->_participant, &writerGuid, readerObjectId, fault, &reception, METHOD);
  }
  return stored;
}

// Handles data that arrives without a matched writer. The storage refers to the reader's record
// directly, so there is no match, no activation and no historical-data accounting, and the
// sequence-number arguments go unused.
int PRESPsService_readerSampleListenerOnNewDataAnon(COMMENDReaderServiceSampleListener *listener,
                                                    const REDASequenceNumber *, const REDASequenceNumber *,
                                                    MIGGeneratorSample *data, int32_t, const QEXNtpTime *timestamp,
                                                    void *storage, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerSampleListenerOnNewDataAnon";
  if (anyNull(METHOD, "listener == ((void *)0) || data == ((void *)0) || timestamp == ((void *)0) || worker == ((void *)0)",
              listener, data, timestamp, worker) ||
      anyNull(METHOD, "storage == ((void *)0)", storage)) {
    return 0;
  }
  PRESPsService *service = serviceOf(listener);
  Pair p;
  if (!openReader(service, static_cast<const REDAWeakReference *>(storage), &p, METHOD, worker)) return 0;
  const QEXNtpTime reception = receptionTimestampOf(service, timestamp);
  const uint32_t objectId = p.reader->_endpoint->_parent.parent.guid.objectId;
  // Our own announcements come back to the participant detector (multicast is looped back): they
  // are no peer's input, neither stored nor counted (at a full detector they are no refusals).
  if (objectId == PRES_SPDP_READER_OBJECT_ID && service->_participant != nullptr) {
    // The first twelve octets of the key hash are the announcing participant's prefix, most
    // significant octet first. They are compared with this participant's own.
    const MIGRtpsGuidPrefix announced =
        MIGRtpsGuidPrefix_readBigEndian(reinterpret_cast<const char *>(data->keyHash.value));
    if (MIGRtpsGuidPrefix_equals(announced, service->_participant->_parent.guid.prefix)) {
      REDACursor_finishReadWriteArea(p.readerCursor);
      // Reported as taken, so that the protocol does not treat a looped-back announcement as a
      // failure.
      return 1;
    }
  }
  PRESReaderQueueStoreOutputs out;
  PRESReaderQueueComittalInfo *ci = nullptr;
  REDAInlineList *list = nullptr;
  int stored = 0;
  // Clears any older note before the store parses the sample, for the same reason as in the
  // matched path.
  QEXLog_takeInputFault();
  if (PRESPsReader_isUnkeyedKind(objectId)) {
    // Among unkeyed readers only this one may receive anonymous data. The condition describes the
    // failure, so any other unkeyed object id returns 0.
    PRES_precondition(SUB, METHOD, objectId != PRES_PARTICIPANT_STATELESS_READER_OID, "readerOid != (0x000201C4)",
                      return 0);
    // The plain call has no outputs for a read state or a key hash, so these keep their initial
    // values in the outputs merged below.
    stored = PRESPsReaderQueue_newAnonData(p.reader->_queue, &out.dataAvailable, &out.lostCount, &out.lostReason,
                                           &out.rejectedCount, &out.rejectedReason, data, &reception, timestamp,
                                           out.queryState);
    ci = PRESPsReaderQueue_getCommittalInfo(p.reader->_queue);
    list = PRESPsReaderQueue_getCommittalInfoList(p.reader->_queue);
  } else {
    stored = PRESCstReaderCollator_newAnonData(p.reader->_collator, &out.dataAvailable, &out.lostCount,
                                               &out.lostReason, &out.rejectedCount, &out.rejectedReason, &out.keyHash,
                                               data, &reception, timestamp, &out.readState, out.queryState);
    ci = PRESCstReaderCollator_getCommittalInfo(p.reader->_collator);
    list = PRESCstReaderCollator_getCommittalInfoList(p.reader->_collator);
  }
  // The note is taken before the listeners the store's changes call.
  const char *fault = QEXLog_takeInputFault();
  // A refused anonymous sample is lost, whatever the reader's reliability: nobody sends it again.
  if (stored == 0) out.lostCount = PRESPsService_addSaturatedCount(out.lostCount, 1);
  // The participant detector's instances are the remote participants it takes: a sample it
  // refuses at their ceiling is a participant refused at the full table, and said so.
  const bool tableFull = fault == nullptr && out.rejectedCount != 0 &&
                         out.rejectedReason == PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT &&
                         objectId == PRES_SPDP_READER_OBJECT_ID && p.reader->_collator != nullptr;
  // A parser's note takes precedence. The rejection reason is turned into text only when the store
  // refused a sample that it could read.
  if (fault == nullptr && out.rejectedCount != 0) fault = PRESParticipant_rejectedReasonText(out.rejectedReason);
  if (fault != nullptr) {
    // The writer of an anonymous DATA comes as the key hash octets.
    const char *octets = reinterpret_cast<const char *>(data->keyHash.value);
    // Octets 0 to 11 give the prefix and octets 12 to 15 the object id, so the log can name the
    // sender without any match record.
    const MIGRtpsGuid writerGuid{MIGRtpsGuidPrefix_readBigEndian(octets), MIGRtps_readBigEndian32(octets + 12)};
    // At the full table the line names the remote participant and the configured ceiling of
    // instances, which is the number to raise. Other drops name the writer and the fault.
    if (tableFull) {
      PRESParticipant_logRefusedRemoteParticipant(service->_participant, &writerGuid.prefix,
                                                  p.reader->_collator->_property.instanceCount.maximal, METHOD);
    } else {
      PRESParticipant_logDroppedSample(service->_participant, &writerGuid, objectId, fault, &reception, METHOD);
    }
  }
  // Releases the reader's area before the notification, as in the matched path, though there is
  // only one record to release here.
  if (!REDACursor_unfreezeReadWriteArea(p.readerCursor)) {
    PRES_logError(SUB, METHOD, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    return 0;
  }
  if (ci == nullptr || list == nullptr) return 0;
  // The outputs replace the record's earlier contents here, where the matched path decides by the
  // access scope.
  out.into(ci, true);
  PRESReaderQueueComittalInfo_enlist(ci, list);
  // The result is the store's, so the outcome of the notification does not change what the
  // protocol hears.
  PRESPsService_readerNotifyOfReaderQueueChanges(service, list, nullptr, timestamp, &reception, 1, 0, worker);
  REDACursor_finishReadWriteArea(p.readerCursor);
  return stored;
}

int PRESPsService_readerSampleListenerOnCommitData(COMMENDReaderServiceSampleListener *listener,
                                                   const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                                   const QEXNtpTime *timestamp, void *storage, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerSampleListenerOnCommitData";
  if (anyNull(METHOD, STORE_OP_PRECONDITION, listener, storage, firstRelevantSn, timestamp, worker)) return 0;
  // The result is dropped on purpose of the return value: the protocol gets 1 as soon as the
  // arguments are valid, even for a pair that is no longer matched. The lost count is 0 because a
  // commit brings none.
  PRESPsService_readerSampleListenerStoreOp(listener, StoreOp::COMMIT, firstRelevantSn, reservedCount, timestamp, 0,
                                            nullptr, storage, worker, METHOD);
  return 1;
}

int PRESPsService_readerSampleListenerOnLostData(COMMENDReaderServiceSampleListener *listener,
                                                 const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                                 const QEXNtpTime *timestamp, int32_t lostCount, void *storage,
                                                 REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerSampleListenerOnLostData";
  if (anyNull(METHOD, STORE_OP_PRECONDITION, listener, storage, firstRelevantSn, timestamp, worker)) return 0;
  // The protocol's count travels on to be added to the store's own. As for a commit, problems show
  // in the log and the reader's status, not in the return value.
  PRESPsService_readerSampleListenerStoreOp(listener, StoreOp::LOST, firstRelevantSn, reservedCount, timestamp,
                                            lostCount, nullptr, storage, worker, METHOD);
  return 1;
}

int PRESPsService_readerSampleListenerOnHbVirtual(COMMENDReaderServiceSampleListener *listener,
                                                  const MIGRtpsWriterInfoList *writerInfoList,
                                                  const QEXNtpTime *timestamp, void *storage, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerSampleListenerOnHbVirtual";
  if (anyNull(METHOD,
              "listener == ((void *)0) || storage == ((void *)0) || writerInfoList == ((void *)0) || "
              "timestamp == ((void *)0) || worker == ((void *)0)",
              listener, storage, writerInfoList, timestamp, worker)) {
    return 0;
  }
  // Virtual writer information has no first relevant number and no reservation, so null and -1
  // fill those places; the operation reads neither.
  PRESPsService_readerSampleListenerStoreOp(listener, StoreOp::WRITER_INFO, nullptr, -1, timestamp, 0,
                                            writerInfoList, storage, worker, METHOD);
  return 1;
}

// Tells the protocol how many more samples the pair can take. The answer is the smallest free
// count among its queues, because a sample is offered to each of them: 5 and 3 free give 3. A pair
// that is unmatched or fails to open gives 0.
int32_t PRESPsService_readerSampleListenerOnGetFreeCount(COMMENDReaderServiceSampleListener *listener, void *storage,
                                                         REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerSampleListenerOnGetFreeCount";
  if (anyNull(METHOD, LISTENER_STORAGE_WORKER, listener, storage, worker)) return 0;
  PRESPsService *service = serviceOf(listener);
  Pair p;
  if (!openActivePair(service, storage, &p, METHOD, worker)) return 0;
  // The starting value is also the answer for a pair without queues, where nothing limits the
  // protocol.
  int32_t freeCount = INT32_MAX;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&p.rrw->_remoteWriterQueueList); n != nullptr; n = n->next) {
    const StoreQueue q = storeQueueOf(n, p.unkeyed);
    freeCount = std::min(freeCount, q.unkeyed ? PRESPsReaderQueue_getFreeCount(q.plainStore, q.plain)
                                              : PRESCstReaderCollator_getFreeCount(q.keyedStore, q.keyed));
  }
  // This question may be the first contact with the writer, so it may have activated the pair. The
  // status report and the count are then due here, because later callbacks will find the pair
  // already active and not make them.
  if (p.newlyActive) {
    if (!unfreeze(&p, METHOD)) return 0;
    reportBecameActive(service, &p, worker);
    countOwingHistoricalData(&p);
  }
  return freeCount;
}

// Records that the writer is alive, activates the pair if needed and announces the liveliness
// update. Past the argument check the answer is 1, even for an unmatched pair or a failure, which
// shows in the log alone.
int PRESPsService_readerActivityListenerOnRemoteWriterActive(COMMENDReaderServiceActivityListener *listener,
                                                              void *storage, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerActivityListenerOnRemoteWriterActive";
  if (anyNull(METHOD, LISTENER_STORAGE_WORKER, listener, storage, worker)) return 0;
  auto *service = static_cast<PRESPsService *>(listener->listenerData);
  Pair p;
  if (openMatchedPair(service, storage, &p, METHOD, worker) != PairOpened::OPEN) return 1;
  QEXNtpTime t{};
  // The service's clock gives the first value, and the participant's internal clock overwrites it
  // when there is one.
  service->_clock->getTime(service->_clock, &t);
  COMMENDFacade *facade = service->_participant != nullptr ? service->_participant->facade : nullptr;
  if (facade != nullptr && facade->internalClock != nullptr) facade->internalClock->getTime(facade->internalClock, &t);
  // The remote writer's record is visited each time, unlike in openActivePair, because the
  // activity time has to be written even when the pair is already active.
  if (!withRemoteWriter(service, &p, METHOD, worker, [&](PRESPsServiceRemoteWriterRW &rw) {
        activate(service, &p, &rw);
        rw.lastActivityTime = t;
        return true;
      })) {
    return 1;
  }
  if (!unfreeze(&p, METHOD)) return 1;
  reportBecameActive(service, &p, worker);
  // Liveliness updated: the remote writer's GUID, to the listener that takes bit 0x1000.
  PRESPsReaderListener *taker = PRESPsService_selectReaderListener(service, p.reader, PRES_LIVELINESS_UPDATED_STATUS);
  // The listener that takes the status may still have left this entry empty, so both are tested
  // before the call.
  if (taker != nullptr && taker->unused != nullptr) {
    // The eighth entry is the liveliness-updated one; only this callback calls it.
    reinterpret_cast<PRESPsReaderListener_StatusFunction>(taker->unused)(taker, p.reader->_endpoint,
                                                                         &p.key->remoteGuid, worker);
  }
  // Triggered with or without a listener. The flag says whether one took the status.
  PRESStatusCondition_trigger(&p.reader->_endpoint->_parent.parent.statusCondition, PRES_LIVELINESS_UPDATED_STATUS,
                              taker != nullptr ? 1 : 0, worker);
  // Only a newly active pair can enter the count here. No store call follows that would count it
  // otherwise.
  if (p.newlyActive) countOwingHistoricalData(&p);
  return 1;
}

// Installed so that the listener's entry is filled, but not expected to be called; a call changes
// nothing, is logged and returns 0.
int PRESPsService_readerActivityListenerOnRemoteWriterInactive(COMMENDReaderServiceActivityListener *, void *,
                                                                REDAWorker *) {
  PRES_logError(SUB, "PRESPsService_readerActivityListenerOnRemoteWriterInactive", &PRESLog_ANY_FAILURE_s,
                "shouldn't called");
  return 0;
}

// Looks up the reader's configured heartbeat response delays and has the window computed from
// them. No activation takes place.
int PRESPsService_readerActivityListenerOnStateRequest(COMMENDReaderServiceActivityListener *listener,
                                                       QEXNtpTime *nextResponseTime, QEXNtpTime *snooze,
                                                       const QEXNtpTime *now, void *storage, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerActivityListenerOnStateRequest";
  if (anyNull(METHOD,
              "listener == ((void *)0) || nextResponseTime == ((void *)0) || snooze == ((void *)0) || now == "
              "((void *)0) || storage == ((void *)0) || worker == ((void *)0)",
              listener, nextResponseTime, snooze, now, storage, worker)) {
    return 0;
  }
  auto *service = static_cast<PRESPsService *>(listener->listenerData);
  Pair p;
  if (!openMatch(service, storage, &p, METHOD, worker)) return 0;
  if (!openReader(service, &p.ro->readerWR, &p, METHOD, worker)) return 0;
  // Copied so that both areas can be closed before the computation, which needs no record.
  const QEXNtpTime min = p.reader->_reliableReader.minHeartbeatResponseDelay;
  const QEXNtpTime max = p.reader->_reliableReader.maxHeartbeatResponseDelay;
  REDACursor_finishReadWriteArea(p.readerCursor);
  REDACursor_finishReadWriteArea(p.matchCursor);
  return PRESPsService_heartbeatResponseWindow(nextResponseTime, snooze, now, &min, &max);
}

int PRESPsService_heartbeatResponseWindow(QEXNtpTime *nextResponseTime, QEXNtpTime *snooze, const QEXNtpTime *now,
                                          const QEXNtpTime *min, const QEXNtpTime *max) {
  // When both delays are zero, 0 is returned and neither output is written, so a caller must not
  // read them in that case.
  if (min->sec == 0 && min->frac == 0 && max->sec == 0 && max->frac == 0) return 0;
  *nextResponseTime = PRESPsServiceTime_add(*now, *min);
  // With this largest number of seconds as the minimum there is no meaningful difference to take,
  // so the snooze is zero.
  if (min->sec == 0x7FFFFFFF) {
    *snooze = {0, 0};
  } else {
    *snooze = QEXNtpTime_subtract(*max, *min);
  }
  return 1;
}

// Stores the writer's first announced last number, which fixes how much historical data the pair
// waits for. It is registered with the activity listener, despite its name.
int PRESPsService_readerSampleListenerOnFirstHeartbeat(COMMENDReaderServiceActivityListener *listener, void *storage,
                                                       const REDASequenceNumber *highestSn, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerSampleListenerOnFirstHeartbeat";
  if (anyNull(METHOD, "listener == ((void *)0) || storage == ((void *)0) || sn == ((void *)0) || worker == ((void *)0)",
              listener, storage, highestSn, worker)) {
    return 0;
  }
  auto *service = static_cast<PRESPsService *>(listener->listenerData);
  Pair p;
  if (openMatchedPair(service, storage, &p, METHOD, worker) != PairOpened::OPEN) return 0;
  PRESPsServiceRrwRW *m = p.rrw;
  // The number is written once. Later heartbeats would move the goal on with each new sample, and
  // a waiting thread might not see the end.
  if (!isUnknown(m->_firstHeartbeatSn)) return 1;
  m->_firstHeartbeatSn = *highestSn;
  // The samples may have arrived before the heartbeat. The pair was then counted as incomplete for
  // want of this number, and no further store call may come to release it.
  if (pairWaits(&p) && historyComplete(m)) return releaseOwedHistoricalData(&p, METHOD) ? 1 : 0;
  return 1;
}

// Fills the protocol's acknowledgement message from the pair's own queue in the reader's store,
// read through the match record. The reader is opened first, so a reader being deleted gives no
// answer.
int PRESPsService_readerSampleListenerOnGetAppAck(COMMENDReaderServiceSampleListener *listener, void *storage,
                                                  MIGRtpsAppAck *appAck, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerSampleListenerOnGetAppAck";
  if (anyNull(METHOD, "listener == ((void *)0) || storage == ((void *)0) || appAck == ((void *)0) || worker == ((void *)0)",
              listener, storage, appAck, worker)) {
    return 0;
  }
  PRESPsService *service = serviceOf(listener);
  Pair p;
  if (!openMatch(service, storage, &p, METHOD, worker)) return 0;
  // Such a pair has nothing to acknowledge. A count of zero with success says so without
  // activating the pair or logging an error.
  if ((p.rrw->_state & PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID) != 0 ||
      p.rrw->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE) {
    appAck->virtualWriterCount = 0;
    return 1;
  }
  if (!openReader(service, &p.ro->readerWR, &p, METHOD, worker)) return 0;
  if (p.unkeyed) {
    auto *queue = static_cast<PRESPsReaderQueueRemoteWriterQueue *>(p.rrw->_readerQueueRemoteWriterQueue);
    if (queue == nullptr || !PRESPsReaderQueueRemoteWriterQueue_getAcknowledgementState(queue, appAck)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "get acknowledgement state (no key)");
      return 0;
    }
    return 1;
  }
  auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(p.rrw->_collatorRemoteWriterQueue);
  if (queue == nullptr || !PRESCstReaderCollatorRemoteWriterQueue_getAcknowledgementState(queue, appAck)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "get acknowledgement state (key)");
    return 0;
  }
  return 1;
}

// Passes the writer's confirmation of an acknowledgement to the reader's store, which is given the
// remote writer's GUID and not a queue.
int PRESPsService_readerSampleListenerOnAppAckConf(COMMENDReaderServiceSampleListener *listener, void *storage,
                                                   const MIGRtpsAppAck *confirmation, const QEXNtpTime *now,
                                                   REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerSampleListenerOnAppAckConf";
  if (anyNull(METHOD,
              "listener == ((void *)0) || storage == ((void *)0) || appAckConf == ((void *)0) || now == "
              "((void *)0) || worker == ((void *)0)",
              listener, storage, confirmation, now, worker)) {
    return 0;
  }
  Pair p;
  const PairOpened opened = openMatchedPair(serviceOf(listener), storage, &p, METHOD, worker);
  // A confirmation that arrives after the match has gone is out of date and counts as handled;
  // only a real failure gives 0.
  if (opened != PairOpened::OPEN) return opened == PairOpened::UNMATCHED ? 1 : 0;
  // The stores take the message as modifiable, while the protocol passes it as constant.
  auto *appAckConf = const_cast<MIGRtpsAppAck *>(confirmation);
  if (p.unkeyed) {
    if (!PRESPsReaderQueue_confirmAcknowledgement(p.reader->_queue, &p.key->remoteGuid, appAckConf, now)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "confirm acknowledgement (no key)");
      return 0;
    }
    return 1;
  }
  if (!PRESCstReaderCollator_confirmAcknowledgement(p.reader->_collator, &p.key->remoteGuid, appAckConf, now)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "confirm acknowledgement (key)");
    return 0;
  }
  return 1;
}

// Fills the service's three listener tables that the protocols call. The service is stored as
// listener data in each, since the callbacks recover it from there, so this has to run before a
// protocol is given the tables.
void PRESPsService_initReaderSampleListeners(PRESPsService *service) {
  COMMENDReaderServiceSampleListener &l = service->protocolListeners.readerSampleListener;
  l.onNewData = &PRESPsService_readerSampleListenerOnNewData;
  l.onLostData = &PRESPsService_readerSampleListenerOnLostData;
  l.onCommitData = &PRESPsService_readerSampleListenerOnCommitData;
  l.onGetFreeCount = &PRESPsService_readerSampleListenerOnGetFreeCount;
  l.onHbVirtual = &PRESPsService_readerSampleListenerOnHbVirtual;
  l.onGetAppAck = &PRESPsService_readerSampleListenerOnGetAppAck;
  l.onAppAckConf = &PRESPsService_readerSampleListenerOnAppAckConf;
  l.listenerData = service;
  // Only new data is installed for anonymous readers; the other entries are not set here.
  COMMENDReaderServiceSampleListener &anon = service->protocolListeners.anonReaderSampleListener;
  anon.onNewData = &PRESPsService_readerSampleListenerOnNewDataAnon;
  anon.listenerData = service;
  COMMENDReaderServiceActivityListener &a = service->protocolListeners.readerActivityListener;
  a.onRemoteWriterInactive = &PRESPsService_readerActivityListenerOnRemoteWriterInactive;
  a.onRemoteWriterActive = &PRESPsService_readerActivityListenerOnRemoteWriterActive;
  a.onStateRequest = &PRESPsService_readerActivityListenerOnStateRequest;
  a.onFirstHeartbeat = &PRESPsService_readerSampleListenerOnFirstHeartbeat;
  a.listenerData = service;
}
