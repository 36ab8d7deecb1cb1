/*
 * Keeps named flow controllers as records in a participant table and ties each record to one token
 * bucket in the job dispatcher. A record's key is a weak reference to the name in the
 * participant's string table, so create adds the name, then asserts the record, then asserts the
 * bucket, and undoes the earlier steps when a later one fails. Destroy works the other way round,
 * starting with the bucket, and refuses while the writer count is above zero. The accessors that
 * change or read a property, trigger the bucket or count writers go back to the record through the
 * weak reference stored in it, using the worker's own cursor. Create, lookup and iteration hand
 * out pointers straight into the record's read-write area.
 */
#include "presentation/participant/participant_flow_controllers.h"

#include <cstring>

#include "protocol/comparators.h"
#include "protocol/facade.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

const char *const PRES_FLOW_CONTROLLER_TABLE_NAME = "flowController";

// Taken by create when the caller passes a null property. The first value is the policy, the inner
// braces fill the token bucket fields in their declaration order.
const PRESFlowControllerProperty PRES_FLOW_CONTROLLER_PROPERTY_DEFAULT = {
    PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF, {0, 2, -1, 5, 0, {1, 0}}};

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
const char *const TABLE = PRES_FLOW_CONTROLLER_TABLE_NAME;

// The arguments at the call must follow the format: the table name first, then the limit.
const QEXLogMessage EXCEED_MAX_sd = {QEXLog_makeId(M, 1, 0x040), "%s exceed maximum count %d\n"};
const QEXLogMessage HAS_WRITERS_d = {QEXLog_makeId(M, 1, 0x045), "has %d writers on flowcontroller\n"};

// Supplies the table name as the only argument, so it fits only messages whose format takes a
// single string.
void logTable(const char *method, const QEXLogMessage &message) { PRES_logError(SUB, method, &message, TABLE); }

// Null while the participant has no facade; create then treats the token bucket as failed and
// rolls back.
QEXEventJobDispatcher *dispatcherOf(const PRESParticipant *me) {
  return me->facade == nullptr ? nullptr : me->facade->jobDispatcher;
}

PRESParticipantStringTable stringsOf(const PRESParticipant *me) { return PRESParticipant_getStringTable(me); }

// The worker's cursor on the table, started, positioned on the controller's record and its area
// opened; null after logging.
PRESFlowController *openRecord(PRESFlowController *me, REDAWorker *worker, const char *method, REDACursor **cursor) {
  *cursor = PRESParticipantTable_startCursor(me->participant->flowControllerCursorPerWorker, worker, method, TABLE,
                                             false);
  // The only failure that leaves the caller's cursor null. After the later failures the cursor is
  // still started, so callers must finish it whenever it is not null, even when the returned
  // record is null.
  if (*cursor == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(*cursor, nullptr, &me->flowControllerWR)) {
    logTable(method, PRESLog_GOTO_WR_FAILURE_s);
    return nullptr;
  }
  auto *rw = static_cast<PRESFlowController *>(REDACursor_modifyReadWriteArea(*cursor, nullptr));
  if (rw == nullptr) logTable(method, PRESLog_MODIFY_FAILURE_s);
  return rw;
}

}  // namespace

// The name reference is the key's only member, so a pointer to the key is also a pointer to the
// reference. Two keys are equal when they refer to the same string table entry; the characters of
// the name are not compared here.
int32_t PRESFlowControllerKey_compare(const void *left, const void *right) {
  return REDAWeakReference_compare(left, right);
}

// Orders records by the address of their user object; two records without one compare equal. The
// addresses are turned into integers because C++ leaves the order of unrelated pointers
// unspecified.
int32_t PRESFlowController_compareReadWriteArea(const void *left, const void *right) {
  auto a = reinterpret_cast<uintptr_t>(static_cast<const PRESFlowController *>(left)->userObject);
  auto b = reinterpret_cast<uintptr_t>(static_cast<const PRESFlowController *>(right)->userObject);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Places the user object behind the fixed struct, at the next multiple of its alignment. The table
// is created with this size and create later computes the offset with the same function, so both
// must be given the same user object size and alignment; otherwise the offset could point outside
// the area that was reserved.
void PRESFlowController_getReadWriteAreaLayout(int32_t userObjectSize, int32_t userObjectAlignment, int32_t *size,
                                               int32_t *alignment, int32_t *userObjectOffset) {
  int32_t align = static_cast<int32_t>(alignof(PRESFlowController));
  int32_t total = static_cast<int32_t>(sizeof(PRESFlowController));
  *userObjectOffset = 0;
  // With size 0 the offset stays 0, which create reads as no user object. A real offset can't be
  // 0, since the struct comes first.
  if (userObjectSize > 0) {
    // An alignment of zero or less counts as 1, which also keeps the division below from dividing
    // by zero. Example: total 100 and objectAlign 16 give (100 + 15) / 16 * 16 = 112, and a user
    // object of 40 bytes makes the size 152.
    int32_t objectAlign = userObjectAlignment > 0 ? userObjectAlignment : 1;
    *userObjectOffset = (total + objectAlign - 1) / objectAlign * objectAlign;
    total = *userObjectOffset + userObjectSize;
    // The area takes the stricter of the two alignments, so that the struct and the user object
    // are both aligned when the area itself is.
    if (objectAlign > align) align = objectAlign;
  }
  *size = total;
  *alignment = align;
}

int PRESParticipant_createFlowControllerTable(REDAWeakReference *table, REDACursorPerWorker **cursorPerWorker,
                                              REDADatabase *database, REDAExclusiveArea *tableEA,
                                              const REDAFastBufferPoolGrowthProperty *growth,
                                              int32_t hashBucketCount, int32_t userObjectSize,
                                              int32_t userObjectAlignment, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_createFlowControllerTable";
  REDAOrderedDataType key, rw;
  REDAOrderedDataType_define(&key, sizeof(PRESFlowControllerKey), alignof(PRESFlowControllerKey),
                             &PRESFlowControllerKey_compare, nullptr);
  int32_t size = 0, alignment = 0, offset = 0;
  // The record size is fixed here for the whole table, so each controller reserves room for a user
  // object of the same size.
  PRESFlowController_getReadWriteAreaLayout(userObjectSize, userObjectAlignment, &size, &alignment, &offset);
  REDAOrderedDataType_define(&rw, size, alignment, &PRESFlowController_compareReadWriteArea, nullptr);
  REDAHashDefinition hash = {&PRESParticipantTable_hashWeakReference, hashBucketCount};
  return PRESParticipantTable_create(database, table, cursorPerWorker, 1, TABLE, &key, nullptr, &rw, &hash, tableEA,
                                     nullptr, nullptr, growth, METHOD, worker);
}

// Returns a pointer into the new record, or null with the cause in failReason. The name must be
// new among the controllers; an existing controller is neither returned nor changed.
PRESFlowController *PRESParticipant_createFlowController(PRESParticipant *me, int *failReason, const char *name,
                                                         int32_t isBuiltin, const PRESFlowControllerProperty *property,
                                                         REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_createFlowController";
  // Starts as a general error so that an early return already reports failure; only the success
  // path at the end sets it to OK.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || name == nullptr || worker == nullptr,
                    "me == (0) || name == (0) || worker == (0)", return nullptr);
  if (property == nullptr) property = &PRES_FLOW_CONTROLLER_PROPERTY_DEFAULT;
  REDACursor *cursor = PRESParticipantTable_startCursor(me->flowControllerCursorPerWorker, worker, METHOD, TABLE, true);
  if (cursor == nullptr) return nullptr;
  PRESFlowController *result = nullptr;
  int32_t maxCount = me->_property.flowControllerTable.growth.maximal;
  PRESParticipantStringTable strings = stringsOf(me);
  PRESFlowControllerKey key{};
  // A negative maximum means no limit. With a maximum of 4, the fifth create is refused here. The
  // test comes before the name is added, so this path has nothing to undo.
  if (maxCount >= 0 && REDACursor_getTableRecordCount(cursor) >= maxCount) {
    PRES_logError(SUB, METHOD, &EXCEED_MAX_sd, TABLE, maxCount);
  } else if (PRESParticipantStringTable_add(&strings, failReason, &key.nameWR, name, worker)) {
    // The string table was given failReason as well, so the general error is set again before the
    // steps that follow.
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
    int exists = 0;
    int reason = 0;
    REDAWeakReference recordWR{};
    auto *fc = static_cast<PRESFlowController *>(REDACursor_assertAndModifyReadWriteArea(
        cursor, &reason, &exists, &recordWR, &key, nullptr, me->recordEa));
    // Both outcomes mean that the name is taken: either the record was found, or one with this key
    // exists with different content. Clearing fc skips the initialisation below, which would
    // otherwise overwrite the living controller, its bucket pointer and its writer count.
    if ((fc != nullptr && exists) || (fc == nullptr && reason == REDA_FAIL_REASON_RECORD_MISMATCH)) {
      PRES_logWarning(SUB, METHOD, &PRESLog_NAME_NOT_UNIQUE_s, name);
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK + 11);
      fc = nullptr;
      exists = 1;
    } else if (fc == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, name);
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OUT_OF_RESOURCES);
    }
    if (fc != nullptr) {
      int32_t size = 0, alignment = 0, offset = 0;
      PRESFlowController_getReadWriteAreaLayout(me->_property.flowControllerUserObjectSize,
                                                me->_property.flowControllerUserObjectAlignment, &size, &alignment,
                                                &offset);
      // The user object lives in the same area as the struct, so it goes when the record goes and
      // needs no allocation of its own.
      fc->userObject = offset > 0 ? reinterpret_cast<unsigned char *>(fc) + offset : nullptr;
      fc->participant = me;
      // Kept in the record so that the other methods can find it again from the bare controller
      // pointer.
      fc->flowControllerWR = recordWR;
      fc->writerCount = 0;
      fc->isBuiltin = isBuiltin;
      fc->property = *property;
      // The policy selects two comparison functions and one attribute function for the bucket; for
      // another policy value all three stay null. They are chosen only here, so the policy can't
      // be changed later by just storing a new value.
      QEXEventJobDispatcherPriorityCompare first = nullptr, second = nullptr;
      QEXEventJobDispatcherPriorityAttributeFunction attribute = nullptr;
      if (property->schedPolicy == PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF) {
        first = second = &COMMENDJobPriority_compareRoundRobin;
        attribute = &COMMENDJobPriority_getRoundRobin;
      } else if (property->schedPolicy == PRES_FLOW_CONTROLLER_SCHED_POLICY_HPF) {
        first = &COMMENDJobPriority_compareEarliestDeadline;
        second = &COMMENDJobPriority_compareEarliestDeadlineGroup;
        attribute = &COMMENDJobPriority_getEarliestDeadline;
      }
      QEXEventJobDispatcher *dispatcher = dispatcherOf(me);
      fc->tokenBucket = dispatcher == nullptr ? nullptr
                                              : QEXEventJobDispatcher_assertTokenBucket(
                                                    dispatcher, nullptr, first, second, attribute, nullptr,
                                                    &fc->property.tokenBucket, worker);
      if (fc->tokenBucket == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_CREATE_FAILURE_s, "tokenBucket");
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
        // The record was asserted only for this controller, so it is taken out again; otherwise a
        // lookup would find a controller without a bucket and the name would stay taken. Its area
        // is finished before the removal.
        REDACursor_finishReadWriteArea(cursor);
        REDACursor_removeRecord(cursor, nullptr, nullptr);
      } else {
        result = fc;
        PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
      }
    }
    // Pairs with the add above on each failure after it, the duplicate name included, so that a
    // failed create leaves no extra use of the name behind.
    if (result == nullptr) PRESParticipantStringTable_remove(&strings, &key.nameWR, worker);
  }
  REDACursor_finish(cursor);
  return result;
}

// The cursor must stand on the record that flowControllerRW belongs to, with its area opened for
// modification. It is not finished here: the single destroy finishes it afterwards, and the
// destroy of all user controllers goes on walking with it.
int PRESParticipant_destroyOneFlowControllerWithCursor(PRESParticipant *me, int *failReason,
                                                       REDACursor *flowControllerCursor,
                                                       PRESFlowController *flowControllerRW, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_destroyOneFlowControllerWithCursor";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || flowControllerCursor == nullptr || flowControllerRW == nullptr || worker == nullptr,
                    "me == (0) || flowControllerCursor == (0) || flowControllerRW == (0) || worker == (0)", return 0);
  // The count is kept by PRESFlowController_changeWriterCount. One writer is enough to refuse, and
  // nothing has been touched yet, so the controller goes on working.
  if (flowControllerRW->writerCount >= 1) {
    PRES_logWarning(SUB, METHOD, &HAS_WRITERS_d, flowControllerRW->writerCount);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
    return 0;
  }
  const auto *keyArea = static_cast<const PRESFlowControllerKey *>(REDACursor_getKey(flowControllerCursor));
  if (keyArea == nullptr) {
    logTable(METHOD, PRESLog_GET_KEY_FAILURE_s);
    return 0;
  }
  // Copied by value because the name is removed after the record, when the key area no longer
  // belongs to a live record.
  PRESFlowControllerKey key = *keyArea;
  // The bucket goes first: while it cannot be removed the controller stays whole (its name, its
  // user object and its record), so a later destroy can still succeed.
  if (!QEXEventJobDispatcher_removeTokenBucket(dispatcherOf(me), flowControllerRW->tokenBucket, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, "tokenBucket");
    return 0;
  }
  // If removing the record fails below, the record stays in the table, and this keeps
  // PRESFlowController_getTokenBucket from handing out a bucket that is gone.
  flowControllerRW->tokenBucket = nullptr;
  void *userObject = flowControllerRW->userObject;
  if (!REDACursor_removeRecord(flowControllerCursor, nullptr, nullptr)) {
    logTable(METHOD, PRESLog_REMOVE_RECORD_FAILURE_s);
    return 0;
  }
  PRESParticipantStringTable strings = stringsOf(me);
  int ok = PRESParticipantStringTable_remove(&strings, &key.nameWR, worker);
  // Runs even when removing the name failed, because the record is already out of the table by
  // then. The return value still reports the failed name removal.
  if (me->userObjectFinalizer.flowController.finalize != nullptr && userObject != nullptr) {
    me->userObjectFinalizer.flowController.finalize(me->userObjectFinalizer.flowController.parameter, userObject,
                                                    worker);
  }
  if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return ok;
}

// Finds the record through the weak reference in the given controller and leaves the work to
// PRESParticipant_destroyOneFlowControllerWithCursor. failReason is passed through, so a refusal
// because of writers reaches the caller as PRES_RETCODE_PRECONDITION_NOT_MET.
int PRESParticipant_destroyFlowController(PRESParticipant *me, int *failReason, PRESFlowController *flowController,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_destroyFlowController";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  // A null controller gives 0 with the general error and no log entry, unlike a null participant
  // or worker.
  if (flowController == nullptr) return 0;
  REDACursor *cursor = PRESParticipantTable_startCursor(me->flowControllerCursorPerWorker, worker, METHOD, TABLE, true);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &flowController->flowControllerWR)) {
    logTable(METHOD, PRESLog_GOTO_WR_FAILURE_s);
  } else if (auto *rw = static_cast<PRESFlowController *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else if (!(ok = PRESParticipant_destroyOneFlowControllerWithCursor(me, failReason, cursor, rw, worker))) {
    PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, TABLE);
  }
  REDACursor_finish(cursor);
  return ok;
}

// One failure doesn't stop the walk: a controller that still has writers is logged and left, and
// the remaining ones are still destroyed.
int PRESParticipant_destroyUserFlowControllers(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_destroyUserFlowControllers";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->flowControllerCursorPerWorker, worker, METHOD, TABLE, true);
  if (cursor == nullptr) return 0;
  int ok = 1;
  int last = PRES_RETCODE_OK;
  for (REDACursor_gotoTop(cursor); REDACursor_gotoNext(cursor);) {
    auto *rw = static_cast<PRESFlowController *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
      ok = 0;
      continue;
    }
    // Each controller gets its own reason, so a later success can't overwrite the reason
    // remembered from an earlier failure.
    int local = PRES_RETCODE_ERROR;
    if (!rw->isBuiltin && !PRESParticipant_destroyOneFlowControllerWithCursor(me, &local, cursor, rw, worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_DELETE_FAILURE_s, "flow controller");
      ok = 0;
      last = local;
    }
    // Closes the area opened in this turn before the cursor moves on to the next record.
    REDACursor_finishReadWriteArea(cursor);
  }
  REDACursor_finish(cursor);
  PRESParticipantTable_setFailReason(failReason, ok ? PRES_RETCODE_OK : last);
  return ok;
}

// Works in two steps, since the key holds a reference and not text: the string table turns the
// name into its reference, then the cursor looks for a record with that key.
PRESFlowController *PRESParticipant_lookupFlowController(PRESParticipant *me, int *failReason, const char *name,
                                                         REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupFlowController";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || name == nullptr || worker == nullptr,
                    "me == (0) || name == (0) || worker == (0)", return nullptr);
  PRESParticipantStringTable strings = stringsOf(me);
  PRESFlowControllerKey key{};
  REDACursor *cursor = PRESParticipantTable_startCursor(me->flowControllerCursorPerWorker, worker, METHOD, TABLE, false);
  if (cursor == nullptr) return nullptr;
  PRESFlowController *fc = nullptr;
  if (!PRESParticipantStringTable_lookup(&strings, &key.nameWR, name, worker) ||
      !REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    // Covers two cases: the string table doesn't know the name, or it knows the name but no
    // controller uses it. In the first case the record search is skipped, because the key was not
    // filled.
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
  } else if ((fc = static_cast<PRESFlowController *>(REDACursor_modifyReadWriteArea(cursor, nullptr))) == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  }
  REDACursor_finish(cursor);
  return fc;
}

// Returns 0 for a null participant or a cursor that can't be started, so the result alone doesn't
// tell a failure from an empty table.
int PRESParticipant_getFlowControllerCount(PRESParticipant *me, REDAWorker *worker) {
  REDACursor *cursor =
      me == nullptr ? nullptr
                    : PRESParticipantTable_startCursor(me->flowControllerCursorPerWorker, worker,
                                                       "PRESParticipant_getFlowControllerCount", TABLE, false);
  if (cursor == nullptr) return 0;
  int count = REDACursor_getTableRecordCount(cursor);
  REDACursor_finish(cursor);
  return count;
}

// A null participant gives 0 before the worker is used, and failReason is then left as it was.
// Each successful call needs its matching unlock by the same worker.
int PRESParticipant_lockFlowController(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  return me != nullptr && REDAWorker_enterExclusiveAreaOrLog(worker, failReason, me->tableEa, PRESLog_g_module, SUB,
                                                             "PRESParticipant_lockFlowController");
}

int PRESParticipant_unlockFlowController(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  return me != nullptr && REDAWorker_leaveExclusiveAreaOrLog(worker, failReason, me->tableEa, PRESLog_g_module, SUB,
                                                             "PRESParticipant_unlockFlowController");
}

// The caller owns the returned cursor and must hand it back with
// PRESParticipant_returnFlowControllerIterator, also when it stops before the last controller.
REDACursor *PRESParticipant_getFlowControllerIterator(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getFlowControllerIterator";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->flowControllerCursorPerWorker, worker, METHOD, TABLE, false);
  if (cursor == nullptr) return nullptr;
  // Stands before the first record, so the first call to PRESParticipant_getNextFlowController
  // yields the first controller and not the second.
  REDACursor_gotoTop(cursor);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return cursor;
}

// Null has two meanings that only failReason separates: OK when the walk has reached its end, an
// error when an argument was null or the record couldn't be opened. Built-in controllers are
// returned too.
PRESFlowController *PRESParticipant_getNextFlowController(PRESParticipant *me, int *failReason, REDACursor *iterator,
                                                          REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getNextFlowController";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, iterator == nullptr, "iterator == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);
  if (!REDACursor_gotoNext(iterator)) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    return nullptr;
  }
  auto *fc = static_cast<PRESFlowController *>(REDACursor_modifyReadWriteArea(iterator, nullptr));
  if (fc == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, TABLE);
    return nullptr;
  }
  // Closes the area so that the next step can move the cursor; the pointer to the record is still
  // returned.
  REDACursor_finishReadWriteArea(iterator);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return fc;
}

void PRESParticipant_returnFlowControllerIterator(PRESParticipant *, REDACursor *iterator) {
  if (iterator != nullptr) REDACursor_finish(iterator);
}

// Goes from the controller to its record, from the record's key to the name reference, and from
// there to the text in the string table. No copy of the text is made here.
const char *PRESFlowController_getName(PRESFlowController *me, REDAWorker *worker) {
  const char *const METHOD = "PRESFlowController_getName";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return nullptr);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->participant->flowControllerCursorPerWorker, worker, METHOD,
                                                        TABLE, false);
  if (cursor == nullptr) return nullptr;
  const char *name = nullptr;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &me->flowControllerWR)) {
    logTable(METHOD, PRESLog_GOTO_WR_FAILURE_s);
    REDACursor_finish(cursor);
    return nullptr;
  }
  // Copied so that the cursor can be finished before the string table is asked; the key area
  // belongs to the cursor's current record.
  PRESFlowControllerKey key = *static_cast<const PRESFlowControllerKey *>(REDACursor_getKey(cursor));
  REDACursor_finish(cursor);
  PRESParticipantStringTable strings = stringsOf(me->participant);
  name = PRESParticipantStringTable_get(&strings, &key.nameWR, worker);
  return name;
}

// Reads the record through a copy and doesn't open it for modification. On failure the caller's
// property is left untouched.
int PRESFlowController_getProperty(PRESFlowController *me, PRESFlowControllerProperty *property, REDAWorker *worker) {
  const char *const METHOD = "PRESFlowController_getProperty";
  PRES_precondition(SUB, METHOD, me == nullptr || property == nullptr || worker == nullptr,
                    "me == (0) || property == (0) || worker == (0)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->participant->flowControllerCursorPerWorker, worker, METHOD,
                                                        TABLE, false);
  if (cursor == nullptr) return 0;
  int ok = 0;
  // Only the fixed struct is copied, from offset 0; a user object behind it is left out.
  PRESFlowController copy{};
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &me->flowControllerWR)) {
    logTable(METHOD, PRESLog_GOTO_WR_FAILURE_s);
  } else if (REDACursor_copyReadWriteArea(cursor, nullptr, &copy, sizeof copy, 0, 0)) {
    *property = copy.property;
    ok = 1;
  }
  REDACursor_finish(cursor);
  return ok;
}

// Changes the bucket settings of a living controller. The policy in the new property must equal
// the stored one, so a caller should start from PRESFlowController_getProperty and change only the
// bucket part.
int PRESFlowController_setProperty(PRESFlowController *me, const PRESFlowControllerProperty *property,
                                   REDAWorker *worker) {
  const char *const METHOD = "PRESFlowController_setProperty";
  PRES_precondition(SUB, METHOD, me == nullptr || property == nullptr || worker == nullptr,
                    "me == (0) || property == (0) || worker == (0)", return 0);
  REDACursor *cursor = nullptr;
  PRESFlowController *rw = openRecord(me, worker, METHOD, &cursor);
  int ok = 0;
  // Nothing to do here: the failure was already logged when the record was opened, and ok is still
  // 0.
  if (rw == nullptr) {
  } else if (property->schedPolicy != rw->property.schedPolicy) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "tokenBucket property schedPolicy immutable");
  } else if (!QEXEventJobDispatcher_setTokenBucketProperty(dispatcherOf(me->participant), rw->tokenBucket,
                                                           &property->tokenBucket, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "tokenBucket property");
  } else {
    // Stored only after the dispatcher has accepted the settings, so the record keeps describing
    // what the bucket really uses when they are refused.
    rw->property = *property;
    ok = 1;
  }
  if (cursor != nullptr) REDACursor_finish(cursor);
  return ok;
}

// Asks the dispatcher to add tokens to the controller's bucket. The bucket is taken from the
// record reached through the weak reference, so a record that can't be found ends the call before
// the dispatcher is involved.
int PRESFlowController_trigger(PRESFlowController *me, REDAWorker *worker) {
  const char *const METHOD = "PRESFlowController_trigger";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  REDACursor *cursor = nullptr;
  PRESFlowController *rw = openRecord(me, worker, METHOD, &cursor);
  int ok = 0;
  if (rw != nullptr) {
    ok = QEXEventJobDispatcher_addTokens(dispatcherOf(me->participant), rw->tokenBucket, worker);
    if (!ok) PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "tokenBucket addTokens");
  }
  if (cursor != nullptr) REDACursor_finish(cursor);
  return ok;
}

// The change is signed: a count of 2 with a change of -1 becomes 1. Adding and removing writers
// must balance, because destroy is refused as long as the result is 1 or more.
int PRESFlowController_changeWriterCount(PRESFlowController *me, int32_t change, REDAWorker *worker) {
  const char *const METHOD = "PRESFlowController_changeWriterCount";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  REDACursor *cursor = nullptr;
  PRESFlowController *rw = openRecord(me, worker, METHOD, &cursor);
  if (rw != nullptr) rw->writerCount += change;
  if (cursor != nullptr) REDACursor_finish(cursor);
  return rw != nullptr ? 1 : 0;
}

// Reads the pointer directly, without a cursor. It is set once at create and is null when the
// participant's user object size for flow controllers is 0.
void *PRESFlowController_getUserObject(PRESFlowController *me) {
  PRES_precondition(SUB, "PRESFlowController_getUserObject", me == nullptr, "me == (0)", return nullptr);
  return me->userObject;
}

// Accepts a null controller quietly and returns null, where the user object getter logs a failed
// precondition.
QEXEventJobDispatcherTokenBucket *PRESFlowController_getTokenBucket(PRESFlowController *me) {
  return me == nullptr ? nullptr : me->tokenBucket;
}
