/*
 * Keeps the ignored participants and endpoints in one table, under one size limit, and takes
 * locators out of a second table. A participant entry can also hang on two lists threaded through
 * its record: one gives the order of replacement when the table is full, the other holds entries
 * made by a denial of access. Ignoring writes the entry first, closes the cursor, and then removes
 * what is known of the remote side. A record must leave both lists before its memory goes, so
 * explicit removal and the record finalizer share the same unlinking step.
 */
#include "presentation/participant/remote/ignore_table.h"

#include <cstddef>

#include "containers/cursor.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/remote/remote_participant_removal.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *IE = "ignoredEntity";
constexpr const char *IL = "ignoredLocator";

bool isEnabled(const PRESParticipant *me) {
  return me->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}

// Whether the table may take one more entry under the participant's limit (-1: no limit).
bool belowLimit(const PRESParticipant *me, REDACursor *cursor) {
  // With a limit of 3, counts 0 to 2 let an entry in and a count of 3 does not; a limit of 0
  // admits nothing.
  const int32_t limit = me->_property.ignoredEntityTable.growth.maximal;
  return limit == -1 || REDACursor_getTableRecordCount(cursor) < limit;
}

// Finds or creates the entry of key, with exists telling which. On success the read-write area is
// left open, so the caller has to finish it before the cursor moves on. Callers that don't need
// failReason or wr pass null.
PRESIgnoredEntityRW *assertEntry(PRESParticipant *me, REDACursor *cursor, const MIGRtpsGuid &key, int *failReason,
                                 int *exists, REDAWeakReference *wr) {
  return static_cast<PRESIgnoredEntityRW *>(
      REDACursor_assertAndModifyReadWriteArea(cursor, failReason, exists, wr, &key, nullptr, me->tableEa));
}

// Takes an entry out of both lists of participant entries, before its record goes.
void unlinkEntry(PRESParticipant *me, PRESIgnoredEntityRW *rw) {
  // The node's own list pointer says whether it is linked. An entry may be on one list, both or
  // neither: a denied participant without NOT_ALIVE_FIRST is on the denied list alone, an endpoint
  // on none.
  if (rw->node.inlineList == &me->ignoredEntityList) REDAInlineList_removeNodeEA(&me->ignoredEntityList, &rw->node);
  if (rw->deniedNode.inlineList == &me->deniedEntityList) {
    REDAInlineList_removeNodeEA(&me->deniedEntityList, &rw->deniedNode);
  }
}

// Removes the entry whose area is rw, unlinked first.
bool removeEntry(PRESParticipant *me, REDACursor *cursor, PRESIgnoredEntityRW *rw, const char *method) {
  unlinkEntry(me, rw);
  // Copied because rw lies inside the record being removed, and the finalizer resets recordWR. The
  // reference is filled in by ignoreParticipant, so this works for entries taken from the two
  // lists, not for endpoint entries.
  const REDAWeakReference victim = rw->recordWR;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &victim) || !REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, method, &PRESLog_REMOVE_RECORD_FAILURE_s, IE);
    return false;
  }
  return true;
}

// Drops the participant entry seen alive longest ago (NOT_ALIVE_FIRST on a full table).
bool evictLeastRecentlySeen(PRESParticipant *me, REDACursor *cursor, const char *method) {
  REDAInlineListNode *oldest = REDAInlineList_getFirst(&me->ignoredEntityList);
  // The list is empty when the table was filled by endpoint entries alone; nothing may then be
  // replaced and the new participant is not entered.
  if (oldest == nullptr) {
    PRES_logError(SUB, method, &PRESLog_ASSERT_FAILURE_s, IE);
    return false;
  }
  return removeEntry(me, cursor, reinterpret_cast<PRESIgnoredEntityRW *>(oldest), method);
}
static_assert(offsetof(PRESIgnoredEntityRW, node) == 0, "the list node leads an ignored entry");

// Unlike node, deniedNode is not at the start of the entry, so its offset is subtracted: at an
// offset of 40, a node at address 1040 belongs to the entry at 1000.
PRESIgnoredEntityRW *entryOfDeniedNode(REDAInlineListNode *node) {
  return reinterpret_cast<PRESIgnoredEntityRW *>(reinterpret_cast<char *>(node) -
                                                 offsetof(PRESIgnoredEntityRW, deniedNode));
}

// Keeps the entries of denied access within their ceiling, dropping the oldest: every denied
// participant would otherwise leave an entry for the life of the participant.
void boundDeniedEntries(PRESParticipant *me, REDACursor *cursor, const char *method) {
  const int32_t maximum = me->_property.ignoredDeniedParticipantMax;
  // A negative maximum means no ceiling, while 0 keeps no denied entry, not even the one just
  // added.
  if (maximum < 0) return;
  // With a maximum of 2, a third entry makes the size 3 and the front one goes. The size is above
  // 0 here, so there is a first node, and each removal unlinks one, which ends the loop.
  while (me->deniedEntityList._size > maximum) {
    if (!removeEntry(me, cursor, entryOfDeniedNode(REDAInlineList_getFirst(&me->deniedEntityList)), method)) return;
  }
}

// Ignores the participant of guidIn; denied tells an entry of denied access, which the ceiling of
// such entries may drop later, from one the application asked for, which stays.
int ignoreParticipant(PRESParticipant *me, const MIGRtpsGuid *guidIn, bool denied, REDAWorker *worker,
                      const char *METHOD) {
  PRES_precondition(SUB, METHOD, me == nullptr || guidIn == nullptr || worker == nullptr || !isEnabled(me),
                    "me == ((void *)0) || !guidIn || worker == ((void *)0) || !((me->_parent).state == "
                    "PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->ignoredEntityCursorPerWorker, worker, METHOD, IE, true);
  if (cursor == nullptr) return 0;
  // Whatever object id guidIn carries, the key has 0, so two GUIDs with the same prefix share one
  // entry.
  const MIGRtpsGuid key = {guidIn->prefix, 0};
  const bool notAliveFirst = me->_property.ignoredEntityReplacementKind == PRES_IGNORED_ENTITY_REPLACEMENT_NOT_ALIVE_FIRST;
  int exists = 0;
  REDAWeakReference wr{};
  PRESIgnoredEntityRW *rw = nullptr;
  // Stays true when the limit check already refuses the entry. If the table itself refuses, the
  // reason decides: a failure other than an exceeded limit must not cost another participant its
  // entry.
  bool full = true;
  if (belowLimit(me, cursor)) {
    int reason = 0;
    rw = assertEntry(me, cursor, key, &reason, &exists, &wr);
    full = rw == nullptr && reason == REDA_FAIL_REASON_EXCEED_LIMIT;
  }
  if (rw == nullptr) {
    if (!notAliveFirst || !full) {
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, IE);
      REDACursor_finish(cursor);
      return 0;
    }
    if (!evictLeastRecentlySeen(me, cursor, METHOD)) {
      REDACursor_finish(cursor);
      return 0;
    }
    // The eviction has freed one place, so this is tried once, and the failure reason no longer
    // matters.
    rw = assertEntry(me, cursor, key, nullptr, &exists, &wr);
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, IE);
      REDACursor_finish(cursor);
      return 0;
    }
  }
  // Only a new record is linked; linking an existing one again would corrupt the lists. A denial
  // of a participant the application already ignores changes nothing.
  if (!exists) {
    // Kept so that removeEntry can later get from a list node back to the record.
    rw->recordWR = wr;
    // New entries join at the back, which leaves the front as the next to be replaced.
    if (notAliveFirst) {
      REDAInlineListNode_init(&rw->node);
      REDAInlineList_addNodeToBackEA(&me->ignoredEntityList, &rw->node);
    }
    if (denied) {
      REDAInlineListNode_init(&rw->deniedNode);
      REDAInlineList_addNodeToBackEA(&me->deniedEntityList, &rw->deniedNode);
    }
  } else if (!denied && rw->deniedNode.inlineList == &me->deniedEntityList) {
    // The application now ignores a participant that was denied: its entry stays from now on.
    REDAInlineList_removeNodeEA(&me->deniedEntityList, &rw->deniedNode);
  }
  // Closed before the ceiling is applied, since that moves this cursor to other records and may
  // remove this very one.
  REDACursor_finishReadWriteArea(cursor);
  if (!exists && denied) boundDeniedEntries(me, cursor, METHOD);
  REDACursor_finish(cursor);
  // An entry that was already there ends the work: the listener is not told again and no removal
  // is repeated.
  if (exists) return 1;

  // Loaded once, so the pointer tested is the pointer called. The listener runs before the
  // removals, while the participant's records can still be there.
  PRESLocalParticipantConfigListener *listener = me->localParticipantConfigListener.load(std::memory_order_acquire);
  if (listener != nullptr) listener->onBeforeRemoteParticipantIgnored(listener, guidIn, worker);
  int reason = PRES_RETCODE_OK;
  // Endpoints go first, and if that fails the participant is not touched. NOT_FOUND counts as
  // success, because a participant may be ignored before it was ever discovered.
  if (!PRESParticipant_removeRemoteEndpointsFromServices(me, &key, 1, worker) ||
      (!PRESParticipant_removeRemoteParticipant(me, &reason, &key.prefix, worker) && reason != PRES_RETCODE_NOT_FOUND)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "remove remote participant with all its entities");
    return 0;
  }
  return 1;
}

}  // namespace

// The method name is handed down so that log messages name the public call and not the shared
// helper.
int PRESParticipant_ignoreRemoteParticipant(PRESParticipant *me, const MIGRtpsGuid *guidIn, REDAWorker *worker) {
  return ignoreParticipant(me, guidIn, false, worker, "PRESParticipant_ignoreRemoteParticipant");
}

int PRESParticipant_ignoreDeniedRemoteParticipant(PRESParticipant *me, const MIGRtpsGuid *guidIn,
                                                  REDAWorker *worker) {
  return ignoreParticipant(me, guidIn, true, worker, "PRESParticipant_ignoreDeniedRemoteParticipant");
}

int PRESParticipant_assertEntityToIgnoreTable(PRESParticipant *me, const MIGRtpsGuid *guidIn, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_assertEntityToIgnoreTable";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, guidIn == nullptr, "guidIn == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, !isEnabled(me), "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->ignoredEntityCursorPerWorker, worker, METHOD, IE, true);
  if (cursor == nullptr) return 0;
  // Filled in but not consulted: below the limit, a GUID entered twice succeeds both times.
  int exists = 0;
  // An entry is never replaced here, and never joins the list of participant entries.
  PRESIgnoredEntityRW *rw = belowLimit(me, cursor) ? assertEntry(me, cursor, *guidIn, nullptr, &exists, nullptr) : nullptr;
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, IE);
    REDACursor_finish(cursor);
    return 0;
  }
  // Nothing is written to the area, but assertEntry left it open.
  REDACursor_finishReadWriteArea(cursor);
  REDACursor_finish(cursor);
  return 1;
}

int PRESParticipant_ignoreRemoteEndpoint(PRESParticipant *me, int32_t serviceId, const MIGRtpsGuid *guidIn,
                                         REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_ignoreRemoteEndpoint";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, guidIn == nullptr, "guidIn == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, !isEnabled(me), "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)", return 0);
  // The entry comes before the removal; if it can't be made, the endpoint stays in its service.
  if (!PRESParticipant_assertEntityToIgnoreTable(me, guidIn, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "assert entity to ignore table");
    return 0;
  }
  // Starts as OK, so a removal that fails without giving a reason is reported as an error; an
  // endpoint not yet known gives NOT_FOUND and passes.
  int reason = PRES_RETCODE_OK;
  if (!PRESParticipant_removeRemoteEndpoint(me, &reason, serviceId, guidIn, worker) &&
      reason != PRES_RETCODE_NOT_FOUND) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "remove remote endpoint");
    return 0;
  }
  return 1;
}

int PRESParticipant_unignoreLocator(PRESParticipant *me, const QEXNetioLocator *locator, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_unignoreLocator";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, locator == nullptr, "locator == ((void *)0)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->ignoredLocatorCursorPerWorker, worker, METHOD, IL, true);
  if (cursor == nullptr) return 0;
  int ok = 1;
  // A locator that isn't in the table skips the removal and leaves ok at 1. Unlike the ignore
  // calls, this one does not require an enabled participant.
  if (REDACursor_gotoKeyEqual(cursor, nullptr, locator) && !REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, IL);
    ok = 0;
  }
  REDACursor_finish(cursor);
  return ok;
}

// Covers records that go by a path other than removeEntry, which would otherwise leave the lists
// pointing into a record that is gone. After removeEntry the entry has already been unlinked.
void PRESParticipant_finalizeIgnoredEntityRecord(void *participant, void * /*key*/, void * /*readOnlyArea*/,
                                                 void *readWriteArea, REDAWorker * /*worker*/) {
  auto *me = static_cast<PRESParticipant *>(participant);
  auto *rw = static_cast<PRESIgnoredEntityRW *>(readWriteArea);
  if (me == nullptr || rw == nullptr) return;
  rw->recordWR = REDAWeakReference{nullptr, REDA_WEAK_REFERENCE_INDEX_INVALID, 0};
  // The database cleans up inside the table's area, the participant's, which guards the lists.
  unlinkEntry(me, rw);
}
