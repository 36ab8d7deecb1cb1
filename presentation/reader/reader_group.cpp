// The subscriber group's operations for the function interface's subscriber.
#include "presentation/reader/reader_group.h"

#include "containers/inline_list.h"
#include "containers/worker.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/group_sample_list.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_cleanup.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/writer/writer_record.h"
#include "protocol/facade.h"

namespace {

// Every operation on the subscriber's record goes through openGroupRecord, some also requiring the
// enabled state. On top of that sit two ways to walk the readers: a per-worker position in the
// group sample list, placed by beginAccess and released by endAccess, and a plain cursor over the
// reader table. beginGetPsReaders locks the group and picks one of the two; getNextPsReader and
// endGetPsReaders recognise the choice from the iterator handed back, and endGetPsReaders unlocks.
// The remaining functions deliver or report data on readers and hand out the group's exclusive
// area, on which the locking rests.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr PRESStatusKind DATA_ON_READERS = PRES_DATA_ON_READERS_STATUS;
// The stream kinds a reader iteration's state check selects: live samples.
constexpr uint32_t LIVE_STREAM = 1;

typedef PRESPsReaderQueueGroupSampleIterator Iterator;

void setResult(int *failReason, int value) { PRESParticipantTable_setFailReason(failReason, value); }

PRESPsService *serviceOf(const PRESPsReaderGroup *me) { return reinterpret_cast<PRESPsService *>(me->_parent.service); }

// The state is atomic and read with acquire order, so whatever a thread wrote before a releasing
// store of that state is visible to code that acts on it.
int32_t stateOf(const PRESPsReaderGroup *me) { return me->_parent._parent.state.load(std::memory_order_acquire); }

// Only such a subscriber keeps per-worker positions in its group sample list.
bool hasOrderedGroupAccess(const PRESPsReaderGroup *me) {
  // Both parts must hold: a scope of group or anything ordered above it, and ordered access
  // switched on. With either missing, begin and end of access leave the iterator alone and
  // iterations run over the reader table.
  return me->presentation.accessScope >= PRES_GROUP_PRESENTATION_QOS && me->presentation.orderedAccess != 0;
}

// The subscriber's record through the worker's cursor of the slot, its area open for change; null
// after "!start %s", "!goto WR %s" or "!modify %s". The cursor stays with cursors.
PRESPsServiceReaderGroupRW *openGroupRecord(PRESPsServiceCursors &cursors, PRESPsReaderGroup *me, int slot,
                                            const char *method, REDACursor **cursorOut = nullptr) {
  REDACursor *cursor = cursors.start(PRESPsService_getGroupCursor(serviceOf(me), MIG_RTPS_RW_TYPE_READER, slot),
                                     PRES_PS_READER_GROUP_TABLE_NAME, false);
  if (cursor == nullptr) return nullptr;
  // The record is found through the group's weak reference and not through a kept record pointer,
  // so a record that has gone shows up here as a failure.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &me->selfReference)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_READER_GROUP_TABLE_NAME);
    return nullptr;
  }
  auto *rw = static_cast<PRESPsServiceReaderGroupRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_GROUP_TABLE_NAME);
    return nullptr;
  }
  // Written on success alone, so a caller that wants the cursor must initialise its variable.
  // groupAreaOf needs it to ask for the area, callListener to unfreeze the record.
  if (cursorOut != nullptr) *cursorOut = cursor;
  return rw;
}

// The subscriber's record as above, refused with "%s already destroyed" unless enabled.
PRESPsServiceReaderGroupRW *openEnabledGroupRecord(PRESPsServiceCursors &cursors, PRESPsReaderGroup *me, int slot,
                                                   const char *method, REDACursor **cursorOut = nullptr) {
  PRESPsServiceReaderGroupRW *rw = openGroupRecord(cursors, me, slot, method, cursorOut);
  if (rw == nullptr) return nullptr;
  // Tested after the record is open, thus with its area held. The same message is logged for each
  // state other than enabled, including a group that has not been enabled yet.
  if (stateOf(me) != PRES_ENTITY_STATE_ENABLED) {
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_READER_GROUP_TABLE_NAME);
    return nullptr;
  }
  return rw;
}

// The worker's group sample iterator of the subscriber, made on first use; null after
// "!create worker-specific object".
Iterator *workerIterator(PRESPsReaderGroup *me, const char *method, REDAWorker *worker) {
  // A group without a per-worker object slot and a failed creation for this worker both end as
  // null with the same message.
  Iterator *it = me->groupSampleIterator != nullptr
                     ? static_cast<Iterator *>(REDAWorker_assertObject(worker, me->groupSampleIterator))
                     : nullptr;
  if (it == nullptr) PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "create worker-specific object");
  return it;
}

// Whether a reader iteration's iterator is the worker's group sample iterator. The iterator is told
// apart by what it is, not by the access depth alone: an access begun or ended on the worker while
// an iteration runs must not make a reader-table cursor be read as a group sample iterator, nor the
// other way round.
Iterator *orderedIteratorOf(PRESPsReaderGroup *me, void *iterator, REDAWorker *worker) {
  // Null is no error here and logs nothing: it tells the caller to treat the iterator as a
  // reader-table cursor.
  if (!hasOrderedGroupAccess(me) || me->groupSampleIterator == nullptr) return nullptr;
  auto *it = static_cast<Iterator *>(REDAWorker_assertObject(worker, me->groupSampleIterator));
  // The worker gets its same object each time, so comparing addresses is enough. Example: an
  // iteration begun outside group access holds a cursor; if beginAccess then raises accessCount to
  // 1, the addresses still differ and the iteration goes on as a cursor walk.
  return it != nullptr && it == iterator ? it : nullptr;
}

PRESPsReaderQueueGroupSample *firstSampleOf(PRESPsReaderQueueGroupSampleList *list) {
  // The group node leads the sample.
  return reinterpret_cast<PRESPsReaderQueueGroupSample *>(REDAInlineList_getFirst(&list->sampleList));
}

// Prunes the enabled reader's store at the participant's time and brings its conditions up to
// date from what the store reports, as a read does; whether the reader then holds samples in the
// states of stateMask.
bool readerHasSamplesInStates(PRESPsService *service, PRESPsServiceReaderRW *rw, uint32_t stateMask,
                              REDAWorker *worker) {
  // Pruning comes before the state is looked at, so samples it removes no longer make the reader
  // qualify.
  const QEXNtpTime now = PRESPsService_getParticipantTime(service);
  PRESPsService_pruneReaderStoreAndUpdateConditions(rw, &now, worker);
  // One shared bit is enough: with currentState 0x6, a stateMask of 0x4 answers true and 0x1
  // answers false.
  return (rw->_readConditionState.currentState & stateMask) != 0;
}

// One call consumes one run, meaning neighbouring samples in the requested states that belong to
// the same reader. If the matching samples belong to A, A, B, A, successive calls answer A, B, A
// and then null, so a reader can come back more than once.
PRESPsReader *nextOrderedReader(PRESPsReaderGroup *me, Iterator *it, uint32_t sampleStateMask,
                                uint32_t viewStateMask, uint32_t instanceStateMask) {
  // endAccess sets the list to null, so an iteration still running when the outermost access ends
  // finishes here instead of walking a released position.
  if (me->virtualWriterList == nullptr || it->list == nullptr) return nullptr;
  const auto s = static_cast<int32_t>(sampleStateMask);
  const auto v = static_cast<int32_t>(viewStateMask);
  const auto i = static_cast<int32_t>(instanceStateMask);
  // The current sample may not be in the requested states, for example right after beginAccess,
  // which places the position on the first sample whatever its states. Repositioning settles on
  // one that matches before its reader is taken.
  PRESPsReaderQueueGroupSample *sample = PRESPsReaderQueueGroupSampleIterator_reposition(it, s, v, i);
  if (sample == nullptr) return nullptr;
  void *readerRecord = sample->reader;
  // The rest of this reader's run; the iterator stops on the first sample of another reader.
  PRESPsReaderQueueGroupSample *next = nullptr;
  // The body runs at least once because the position has to leave the sample just answered;
  // otherwise the next call would answer the same run again. The sample that ends the loop is
  // where that next call resumes.
  do {
    next = PRESPsReaderQueueGroupSampleIterator_nextSampleWithState(it, s, v, i);
  } while (next != nullptr && next->reader == readerRecord);
  return static_cast<PRESPsServiceReaderRW *>(readerRecord)->_endpoint;
}

// The unordered step: the next reader of the subscriber in key order that qualifies. *failed is
// set after a logged failure; the cursor then, as at the end, stands before the first record.
PRESPsReader *nextUnorderedReader(PRESPsReaderGroup *me, REDACursor *cursor, int32_t stateCheck, uint32_t stateMask,
                                  bool *failed, const char *method, REDAWorker *worker) {
  // Reader records sort by their group's object id first, so this group's readers form one
  // unbroken stretch of the table.
  const uint32_t groupObjectId = me->_parent._parent.guid.objectId;
  for (;;) {
    bool onRecord = false;
    // A cursor that is not on a record means the iteration is at its start. As the end of the walk
    // puts the cursor back there, another call after null begins again with the first reader.
    if ((cursor->_state & REDA_CURSOR_STATE_ON_RECORD) == 0) {
      // Object id 0 makes this the lowest key of the group. For group 5 with readers 2 and 7,
      // searching {5, 0} lands on {5, 2}; with no readers in group 5 it lands on a later group,
      // which the key check below turns into the end.
      const PRESPsServiceEndpointKey first = {groupObjectId, 0};
      onRecord = REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &first) != 0;
    } else {
      onRecord = REDACursor_gotoNext(cursor) != 0;
    }
    if (!onRecord) break;
    const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, PRES_PS_READER_TABLE_NAME);
      *failed = true;
      break;
    }
    // The first key of another group ends the walk, since none of this group's readers can follow
    // it.
    if (key->groupObjectId != groupObjectId) break;
    // Opened for change although the caller only asks a question, because the state check may
    // prune the store and update the reader's conditions.
    auto *rw = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_TABLE_NAME);
      *failed = true;
      break;
    }
    PRESPsReader *reader = rw->_endpoint;
    // Without a state check the reader is answered as it is, enabled or not, and its store is not
    // pruned.
    bool answer = stateCheck == 0;
    // Under a state check a reader that is not enabled is passed over, and its store is left
    // untouched.
    if (!answer && reader->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED) {
      answer = readerHasSamplesInStates(serviceOf(me), rw, stateMask, worker);
    }
    // The reader's record is closed before the reader is handed out or the walk goes on. The
    // cursor stays on the record, which is how the next call knows to step forward.
    REDACursor_finishReadWriteArea(cursor);
    if (answer) return reader;
  }
  // Reached at the end and after a failure alike; *failed is what lets the caller tell them apart.
  REDACursor_gotoTop(cursor);
  return nullptr;
}

// The exclusive area of the subscriber's record; with refuseDestroyed, null after
// "%s already destroyed" while the group is being destroyed.
REDAExclusiveArea *groupAreaOf(PRESPsReaderGroup *me, bool refuseDestroyed, const char *method, REDAWorker *worker) {
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = nullptr;
  if (openGroupRecord(cursors, me, PRES_PS_SERVICE_GROUP_CURSOR_SUBSCRIBER, method, &cursor) == nullptr) {
    return nullptr;
  }
  // Just the two states of destruction are refused. Unlike openEnabledGroupRecord, a group not yet
  // enabled still yields its area, so it can be locked while it is being set up.
  const int32_t state = stateOf(me);
  if (refuseDestroyed && (state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED)) {
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_READER_GROUP_TABLE_NAME);
    return nullptr;
  }
  // The area is only looked up, not entered on the caller's behalf; PRESPsReaderGroup_lock and
  // PRESPsReaderGroup_unlock do the entering and leaving.
  return REDACursor_getRecordEA(cursor);
}

// What begin and end of access start with: the enabled subscriber's record open and, when the
// subscriber orders across its readers, the worker's iterator (else *it stays null). False after a
// logged failure.
bool openAccess(PRESPsServiceCursors &cursors, PRESPsReaderGroup *me, const char *method, REDAWorker *worker,
                PRESPsServiceReaderGroupRW **rw, Iterator **it) {
  // PRES_precondition takes the condition that must not hold, followed by its text for the log and
  // the statement that leaves the function.
  PRES_precondition(SUB, method, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return false);
  *rw = openEnabledGroupRecord(cursors, me, PRES_PS_SERVICE_GROUP_CURSOR_SUBSCRIBER, method);
  if (*rw == nullptr) return false;
  // Success with *it still null is how callers learn that there is no position to keep; both test
  // it before touching the access count.
  if (!hasOrderedGroupAccess(me)) return true;
  *it = workerIterator(me, method, worker);
  return *it != nullptr;
}

}  // namespace

int PRESPsReaderGroup_beginAccess(PRESPsReaderGroup *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_beginAccess";
  // Set first, so that each early return below reports ERROR without setting it again.
  setResult(failReason, PRES_RETCODE_ERROR);
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderGroupRW *rw = nullptr;
  Iterator *it = nullptr;
  if (!openAccess(cursors, me, METHOD, worker, &rw, &it)) return 0;
  // The count rises with each begin, but the position is placed on the step from 0 to 1 only. A
  // nested begin, 1 to 2, leaves it where the outer access has got to.
  if (it != nullptr && ++it->accessCount == 1 && rw->virtualWriterList != nullptr) {
    PRESPsReaderQueueGroupSampleList *list = &rw->virtualWriterList->groupSampleList;
    // The node can be linked only once, and its inlineList pointer tells whether it already is.
    if (it->node.inlineList == nullptr) REDAInlineList_addNodeToBackEA(&list->iteratorList, &it->node);
    it->list = list;
    it->current = firstSampleOf(list);
  }
  setResult(failReason, PRES_RETCODE_OK);
  return 1;
}

int PRESPsReaderGroup_endAccess(PRESPsReaderGroup *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_endAccess";
  setResult(failReason, PRES_RETCODE_ERROR);
  PRESPsServiceCursors cursors(worker, METHOD);
  PRESPsServiceReaderGroupRW *rw = nullptr;
  Iterator *it = nullptr;
  if (!openAccess(cursors, me, METHOD, worker, &rw, &it)) return 0;
  if (it != nullptr) {
    // Checked before the decrement, so an unmatched end gets its own result code and the count
    // never drops below 0.
    if (it->accessCount == 0) {
      setResult(failReason, PRES_RETCODE_GROUP_ACCESS_NOT_BEGUN);
      return 0;
    }
    // Mirrors beginAccess: going from 2 to 1 keeps the position, going from 1 to 0 releases it.
    if (--it->accessCount == 0 && rw->virtualWriterList != nullptr) {
      if (it->node.inlineList != nullptr) REDAInlineList_removeNodeEA(it->node.inlineList, &it->node);
      // The null list is the mark that nextOrderedReader and endGetPsReaders look for when an
      // access ends in the middle of an iteration.
      it->list = nullptr;
      it->current = nullptr;
    }
  }
  setResult(failReason, PRES_RETCODE_OK);
  return 1;
}

REDACursor *PRESPsReaderGroup_getPsReaders(PRESPsReaderGroup *me, int32_t *count, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_getPsReaders";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return nullptr);
  // The count comes first, so a failure here returns before a reader cursor has been started that
  // somebody would have to finish. It covers all the group's local readers whatever their state,
  // hence only an upper bound.
  if (count != nullptr) {
    PRESPsServiceCursors cursors(worker, METHOD);
    PRESPsServiceReaderGroupRW *rw = openGroupRecord(cursors, me, PRES_PS_SERVICE_GROUP_CURSOR_SUBSCRIBER, METHOD);
    if (rw == nullptr) return nullptr;
    *count = rw->_endpointCount;
  }
  // Not started through a PRESPsServiceCursors object, because this cursor outlives the function:
  // the caller owns it and gives it back with PRESPsReaderGroup_returnPsReaderIterator.
  REDACursor *cursor = PRESParticipantTable_startCursor(
      PRESPsService_getEndpointCursor(serviceOf(me), MIG_RTPS_RW_TYPE_READER,
                                      PRES_PS_SERVICE_READER_CURSOR_SUBSCRIBER_ITERATION),
      worker, METHOD, PRES_PS_READER_TABLE_NAME, false);
  if (cursor == nullptr) return nullptr;
  // nextUnorderedReader takes a cursor that stands on no record as the start of the walk, so any
  // earlier position must be dropped.
  REDACursor_gotoTop(cursor);
  return cursor;
}

int PRESPsReaderGroup_beginGetPsReaders(PRESPsReaderGroup *me, void **iterator, int32_t *count, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_beginGetPsReaders";
  PRES_precondition(SUB, METHOD, me == nullptr || iterator == nullptr || worker == nullptr,
                    "me == ((void *)0) || iterator == ((void *)0) || worker == ((void *)0)", return 0);
  // From here on the group is locked; each failure below has to unlock before returning, while
  // success leaves the lock for endGetPsReaders to release.
  if (!PRESPsReaderGroup_lock(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsReaderGroup_lock");
    return 0;
  }
  if (hasOrderedGroupAccess(me)) {
    Iterator *it = workerIterator(me, METHOD, worker);
    if (it == nullptr) {
      PRESPsReaderGroup_unlock(me, worker);
      return 0;
    }
    // Ordered presentation alone is not enough: outside an access the iterator has no position,
    // and the iteration falls through to the reader-table cursor.
    if (it->accessCount >= 1) {
      int32_t runs = 0;
      if (me->virtualWriterList != nullptr && it->list != nullptr) {
        // Remembered so that endGetPsReaders can rewind, which lets the worker iterate again over
        // the same samples within one access.
        it->start = it->current;
        // Counts the runs without regard to sample states. Filtering by state can only leave as
        // many or fewer, so fewer readers may come out.
        runs = it->list->runCount;
      }
      if (count != nullptr) *count = runs;
      *iterator = it;
      return 1;
    }
  }
  REDACursor *cursor = PRESPsReaderGroup_getPsReaders(me, count, worker);
  if (cursor == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsReaderGroup_getPsReaderIterator");
    PRESPsReaderGroup_unlock(me, worker);
    return 0;
  }
  *iterator = cursor;
  return 1;
}

PRESPsReader *PRESPsReaderGroup_getNextPsReader(PRESPsReaderGroup *me, int *failReason, void *iterator,
                                                int32_t stateCheck, uint32_t sampleStateMask,
                                                uint32_t viewStateMask, uint32_t instanceStateMask,
                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_getNextPsReader";
  setResult(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || iterator == nullptr || worker == nullptr,
                    "me == ((void *)0) || iterator == ((void *)0) || worker == ((void *)0)", return nullptr);
  PRESPsReader *reader = nullptr;
  // The ordered walk does not look at stateCheck: the three masks apply there even when it is 0.
  if (Iterator *it = orderedIteratorOf(me, iterator, worker)) {
    reader = nextOrderedReader(me, it, sampleStateMask, viewStateMask, instanceStateMask);
  } else {
    bool failed = false;
    // The cursor walk compares one combined mask with the reader's condition state, whereas the
    // ordered walk hands the three masks to the iterator separately.
    const uint32_t stateMask =
        PRESReadCondition_getStateMask(sampleStateMask, viewStateMask, instanceStateMask, LIVE_STREAM);
    reader = nextUnorderedReader(me, static_cast<REDACursor *>(iterator), stateCheck, stateMask, &failed, METHOD,
                                 worker);
    // The result code is still ERROR from the entry, which separates this null from the null at
    // the end of the iteration.
    if (failed) return nullptr;
  }
  setResult(failReason, PRES_RETCODE_OK);
  return reader;
}

int PRESPsReaderGroup_endGetPsReaders(PRESPsReaderGroup *me, void *iterator, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_endGetPsReaders";
  PRES_precondition(SUB, METHOD, me == nullptr || iterator == nullptr || worker == nullptr,
                    "me == ((void *)0) || iterator == ((void *)0) || worker == ((void *)0)", return 0);
  if (Iterator *it = orderedIteratorOf(me, iterator, worker)) {
    // An access ended during the iteration has released the position already.
    if (me->virtualWriterList != nullptr && it->list != nullptr) it->current = it->start;
  } else {
    PRESPsReaderGroup_returnPsReaderIterator(static_cast<REDACursor *>(iterator));
  }
  // Comes last, so the position or the cursor is given back while the group is still locked. If
  // unlocking fails the answer is 0, yet the iteration is over and must not be ended again.
  if (!PRESPsReaderGroup_unlock(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsReaderGroup_unLock");
    return 0;
  }
  return 1;
}

void PRESPsReaderGroup_returnPsReaderIterator(REDACursor *cursor) {
  PRES_precondition(SUB, "PRESPsReaderGroup_returnPsReaderIterator", cursor == nullptr, "cursor == ((void *)0)",
                    return);
  // Takes no part in locking: a cursor obtained directly from PRESPsReaderGroup_getPsReaders came
  // without a lock and ends here without an unlock.
  REDACursor_finish(cursor);
}

int PRESPsReaderGroup_callListener(PRESPsReaderGroup *me, int *failReason, PRESStatusKind mask, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_callListener";
  setResult(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  if (mask == 0) {
    setResult(failReason, PRES_RETCODE_OK);
    return 1;
  }
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  // Uses a cursor slot of its own. The record stays open during the callback, and a listener that
  // calls back into this group, for instance to lock it, goes through the other slot and does not
  // move this cursor.
  PRESPsServiceReaderGroupRW *rw =
      openEnabledGroupRecord(cursors, me, PRES_PS_SERVICE_GROUP_CURSOR_SUBSCRIBER_LISTENER, METHOD, &cursor);
  if (rw == nullptr) return 0;
  if ((mask & DATA_ON_READERS) != 0) {
    // The record stays open (its area held) but not frozen: the listener may use the subscriber.
    if (!REDACursor_unfreezeReadWriteArea(cursor)) {
      PRES_logError(SUB, METHOD, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_READER_GROUP_TABLE_NAME);
      return 0;
    }
    const PRESPsServiceListener *serviceListener = nullptr;
    PRESStatusKind serviceMask = 0;
    PRESPsService_getServiceListenerAndMask(serviceOf(me), &serviceListener, &serviceMask);
    PRESPsReaderListener *listener = nullptr;
    // The subscriber's own mask decides first. If it has the bit but no listener is installed, the
    // service's listener is not tried and the data stays pending. The service's listener is
    // considered only when the own mask lacks the bit, and not for groups whose object id ends in
    // the virtual reader group suffix.
    if ((rw->listenerMask & DATA_ON_READERS) != 0) {
      listener = static_cast<PRESPsReaderListener *>(rw->listener);
    } else if ((serviceMask & DATA_ON_READERS) != 0 &&
               (me->_parent._parent.guid.objectId & 0xFFu) != PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP &&
               serviceListener != nullptr) {
      // The service hands out its listener as const, while the callback expects a pointer it may
      // change.
      listener = const_cast<PRESPsReaderListener *>(&serviceListener->reader);
    }
    if (listener != nullptr) {
      // A listener without this callback still counts as having taken the status, so the pending
      // mark is cleared for it too.
      if (listener->onDataOnReaders != nullptr) listener->onDataOnReaders(listener, me, worker);
      me->_dataOnReadersPending = 0;
    } else {
      // Kept for PRESPsReaderGroup_getStatusChange, which reports it until a later call finds a
      // listener.
      me->_dataOnReadersPending = 1;
    }
    PRESStatusCondition_reset_trigger(&me->_parent._parent.statusCondition, DATA_ON_READERS, worker);
  }
  setResult(failReason, PRES_RETCODE_OK);
  return 1;
}

PRESStatusKind PRESPsReaderGroup_getStatusChange(PRESPsReaderGroup *me, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_getStatusChange";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  // Opened only so that the mark is read with the record's area held. A failure also answers 0, so
  // the caller cannot tell it from nothing pending.
  if (openGroupRecord(cursors, me, PRES_PS_SERVICE_GROUP_CURSOR_SUBSCRIBER, METHOD) == nullptr) return 0;
  return stateOf(me) == PRES_ENTITY_STATE_ENABLED && me->_dataOnReadersPending != 0 ? DATA_ON_READERS : 0;
}

int PRESPsReaderGroup_notifyPsReaders(PRESPsReaderGroup *me, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_notifyPsReaders";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(me);
  // The event carries the group's weak reference rather than a pointer to the group, since
  // delivery happens after this call has returned.
  return PRESPsService_postNotifyListenerEvent(service, nullptr, &service->eventListeners.notifyPsReaders.base,
                                               &me->selfReference, 0, METHOD);
}

void PRESPsReaderGroup_getInstanceHandle(const PRESPsReaderGroup *me, PRESInstanceHandle *handle) {
  PRES_precondition(SUB, "PRESPsReaderGroup_getInstanceHandle", me == nullptr || handle == nullptr,
                    "me == ((void *)0) || handle == ((void *)0)", return);
  // Works from the GUID in the group itself, with no record opened and no state checked, so it
  // needs no worker.
  PRESTopic_guidToInstanceHandle(handle, &me->_parent._parent.guid);
}

REDAExclusiveArea *PRESPsReaderGroup_getEA(PRESPsReaderGroup *me, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_getEA";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return nullptr);
  return groupAreaOf(me, true, METHOD, worker);
}

int PRESPsReaderGroup_lock(PRESPsReaderGroup *me, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_lock";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  REDAExclusiveArea *ea = PRESPsReaderGroup_getEA(me, worker);
  // The null test must come first so that a missing area is never entered. When getEA refuses, its
  // own message precedes this one in the log.
  if (ea == nullptr || !REDAWorker_enterExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  return 1;
}

int PRESPsReaderGroup_unlock(PRESPsReaderGroup *me, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReaderGroup_unlock";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  // The area is left in any state: a lock taken before the group began its destruction is still
  // given back.
  REDAExclusiveArea *ea = groupAreaOf(me, false, METHOD, worker);
  // A group whose area cannot be obtained counts as unlocked and answers 1, whereas
  // PRESPsReaderGroup_lock answers 0 in that case.
  if (ea == nullptr) return 1;
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}
