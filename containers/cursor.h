// Cursors: a worker's access to one table. Every read, insertion, change and removal of a record
// goes through a cursor, which belongs to one worker and is used only by that worker's thread.
//
// A cursor is bound to its table for its whole life, started for each unit of work and finished
// at its end. Starting stamps it with the table's epoch, which keeps every record removed after
// that moment in memory until the cursor is finished; reading and positioning need no lock.
// Locking enters the table's exclusive area, which any change of the table's set of records
// requires; opening a record's read-write area enters the record's own area. Finishing releases
// whatever the cursor still holds.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/table.h"
#include "containers/thread_counters.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"

// State bits of REDACursor::_state.
enum : int32_t {
  REDA_CURSOR_STATE_BOUND = 0x01,
  REDA_CURSOR_STATE_STARTED = 0x02,
  REDA_CURSOR_STATE_ON_RECORD = 0x04,
  REDA_CURSOR_STATE_LOCKED = 0x08,
  REDA_CURSOR_STATE_MODIFYING = 0x10,
};

// Fail reasons written to the optional failReason argument (untouched on success).
enum : int {
  REDA_FAIL_REASON_PRECONDITION = 0x0204B001,
  REDA_FAIL_REASON_NOT_FOUND = 0x0204B003,
  REDA_FAIL_REASON_TABLE_REMOVED = 0x0204B006,
  REDA_FAIL_REASON_REFERENT_GONE = 0x0204B007,
  // Written by callers that enforce a record-count limit themselves; the database never writes it.
  REDA_FAIL_REASON_EXCEED_LIMIT = 0x0204B008,
  REDA_FAIL_REASON_RECORD_MISMATCH = 0x0204B009,
  REDA_FAIL_REASON_OUT_OF_RESOURCES = 0x0204B00A,
};

struct REDACursor {
  REDAInlineListNode _node;  // links the cursor into its table's _cursorList
  REDATable *_te_table;
  // Set by the worker that removes the table (under the admin area), read when the cursor starts.
  std::atomic<int> _tableRemoved;
  // Set by the worker that finalizes the table (under the admin area).
  std::atomic<int> _tableFinalized;
  // Written by the cursor's own thread without a lock, read by cleaning workers.
  std::atomic<uint32_t> _te_tableEpoch;
  int32_t _state;
  REDAWorker *_worker;
  REDASkiplistNode *_current;
  REDASkiplistNode *_previous;
  uint32_t _modificationEpoch;
  REDAExclusiveArea *_adminEA;
};

namespace reda_cursor_detail {
// The operations in full, with every precondition and its log line.
int start(REDACursor *c, int *failReason);
void finish(REDACursor *c);
int gotoWeakReference(REDACursor *c, int *failReason, const REDAWeakReference *wr);
const void *getKey(REDACursor *c);
const void *getReadOnlyArea(REDACursor *c);
void *modifyReadWriteArea(REDACursor *c, int *failReason);
int finishReadWriteArea(REDACursor *c);
int unfreezeReadWriteArea(REDACursor *c);
// The failures of a modification that passed its preconditions, logged: the record's area could
// not be entered, or another cursor has the area open (the record's area is left again).
void *modifyEnterFailed(REDACursor *c);
void *modifyFreezeFailed(REDACursor *c, int *failReason, REDAExclusiveArea *recordEA);

// The current record, its admin area and its read-write area.
inline unsigned char *recordOf(const REDACursor *c) { return REDATable_getRecord(c->_current); }
inline REDARecordAdminArea *adminOf(const REDACursor *c) {
  return REDATable_getAdminArea(c->_te_table, c->_current);
}
inline unsigned char *readWriteAreaOf(const REDACursor *c) {
  return recordOf(c) + c->_te_table->_readWriteAreaOffset;
}
inline bool has(const REDACursor *c, int32_t bits) { return c != nullptr && (c->_state & bits) == bits; }

// The freeze: at most one cursor at a time has a record's read-write area open.
inline bool takeFreeze(REDACursor *c, REDARecordAdminArea *admin) {
  if (admin->_modifyingCursor != nullptr && admin->_modifyingCursor != c) {
    return false;
  }
  admin->_modifyingCursor = c;
  return true;
}
inline void releaseFreeze(REDACursor *c, REDARecordAdminArea *admin) {
  if (admin->_modifyingCursor == c) {
    admin->_modifyingCursor = nullptr;
  }
}

// The modification epoch is the read-write area's sequence word: 0 while a write is going on,
// a new non-zero value once it is done, published before the record's area is left.
inline void openModificationEpoch(REDACursor *c, REDARecordAdminArea *admin) {
  uint32_t next = admin->_modificationEpoch.load(std::memory_order_relaxed) + 1;
  c->_modificationEpoch = next == 0 ? 1 : next;
  admin->_modificationEpoch.store(0, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
}
inline void publishModificationEpoch(REDACursor *c, REDARecordAdminArea *admin) {
  if (c->_modificationEpoch != 0) {
    admin->_modificationEpoch.store(c->_modificationEpoch, std::memory_order_release);
    c->_modificationEpoch = 0;
  }
}
}  // namespace reda_cursor_detail

// Life cycle and locking. A bound cursor's start, and the finish of a cursor that neither locks
// its table nor modifies a record, run here; the rest is reda_cursor_detail's.
inline int REDACursor_start(REDACursor *c, int *failReason) {
  if (c != nullptr && (c->_state & REDA_CURSOR_STATE_STARTED) == 0 && (c->_state & REDA_CURSOR_STATE_BOUND) != 0 &&
      c->_te_table != nullptr) {
    ++REDAThreadCounters_g_own.cursorStarts;
    if (!REDATableEpoch_startCursor(c, failReason)) {
      return 0;
    }
    // A position left from an earlier start may name a record freed since: start without one.
    c->_current = nullptr;
    c->_previous = nullptr;
    c->_state = REDA_CURSOR_STATE_BOUND | REDA_CURSOR_STATE_STARTED;
    return 1;
  }
  return reda_cursor_detail::start(c, failReason);
}
inline void REDACursor_finish(REDACursor *c) {
  if (c != nullptr && (c->_state & REDA_CURSOR_STATE_STARTED) != 0 &&
      (c->_state & (REDA_CURSOR_STATE_MODIFYING | REDA_CURSOR_STATE_LOCKED)) == 0) {
    // Release: what the cursor read is read before a cleaner that sees it finished frees a record
    // (the epochs' rule, containers/table.cpp).
    c->_te_tableEpoch.store(REDA_TABLE_EPOCH_NOT_STARTED, std::memory_order_release);
    c->_state = REDA_CURSOR_STATE_BOUND;
    return;
  }
  reda_cursor_detail::finish(c);
}
int REDACursor_lockTable(REDACursor *c, int *failReason);
void REDACursor_unlockTable(REDACursor *c);
void REDACursor_unbind(REDACursor *c, REDAWorker *worker);

// Positioning.
void REDACursor_gotoTop(REDACursor *c);
int REDACursor_gotoNext(REDACursor *c);
int REDACursor_gotoKeyEqual(REDACursor *c, int *failReason, const void *k);
int REDACursor_gotoKeyLargerOrEqual(REDACursor *c, int *failReason, const void *k);
// A started cursor that modifies no record goes to the reference's record here; the rest is
// reda_cursor_detail's.
inline int REDACursor_gotoWeakReference(REDACursor *c, int *failReason, const REDAWeakReference *wr) {
  if (wr != nullptr && c != nullptr && (c->_state & REDA_CURSOR_STATE_STARTED) != 0 &&
      (c->_state & REDA_CURSOR_STATE_MODIFYING) == 0) {
    ++REDAThreadCounters_g_own.weakReferenceLookups;
    REDASkiplistNode *node = nullptr;
    int referentFailReason = 0;
    REDAWeakReference_getReferent(wr, &node, &referentFailReason, c->_te_table);
    if (node != nullptr) {
      c->_current = node;
      c->_state |= REDA_CURSOR_STATE_ON_RECORD;
      return 1;
    }
    if (failReason != nullptr) *failReason = REDA_FAIL_REASON_REFERENT_GONE;
    c->_state &= ~REDA_CURSOR_STATE_ON_RECORD;
    return 0;
  }
  return reda_cursor_detail::gotoWeakReference(c, failReason, wr);
}

// Reading. A cursor on a record reads its key and read-only area here; the rest is
// reda_cursor_detail's.
inline const void *REDACursor_getKey(REDACursor *c) {
  if (reda_cursor_detail::has(c, REDA_CURSOR_STATE_ON_RECORD)) {
    return reda_cursor_detail::recordOf(c) + c->_te_table->_keyOffset;
  }
  return reda_cursor_detail::getKey(c);
}
inline const void *REDACursor_getReadOnlyArea(REDACursor *c) {
  if (reda_cursor_detail::has(c, REDA_CURSOR_STATE_ON_RECORD)) {
    if (REDATable_getReadOnlyAreaSize(c->_te_table) == 0) {
      return nullptr;
    }
    return reda_cursor_detail::recordOf(c) + c->_te_table->_readOnlyAreaOffset;
  }
  return reda_cursor_detail::getReadOnlyArea(c);
}
REDAExclusiveArea *REDACursor_getRecordEA(REDACursor *c);
int REDACursor_copyReadWriteArea(REDACursor *c, int *failReason, void *buffer, int numBytesToCopy,
                                 int recordOffset, int noLock);
int REDACursor_lookupWeakReference(REDACursor *c, int *failReason, REDAWeakReference *wr);
int REDACursor_getWeakReference(REDACursor *c, int *failReason, REDAWeakReference *wr);
REDAExclusiveArea *REDACursor_getTableEA(REDACursor *c);
int REDACursor_getTableRecordCount(REDACursor *c);
void *REDACursor_getTableUserData(REDACursor *c);
int REDACursor_getReadWriteAreaSize(REDACursor *c);
int REDACursor_tableHasReadOnlyArea(REDACursor *c);
int REDACursor_tableHasReadWriteArea(REDACursor *c);

// Changing.
int REDACursor_assertRecord(REDACursor *c, int *failReason, int *alreadyExists, REDAWeakReference *wr,
                            const void *k, const void *readOnlyArea);
int REDACursor_assertAndReplaceRecord(REDACursor *c, int *failReason, int *alreadyExists, REDAWeakReference *wr,
                                      const void *k, const void *readOnlyArea, const void *rwa,
                                      REDAExclusiveArea *ea);
void *REDACursor_assertAndModifyReadWriteArea(REDACursor *c, int *failReason, int *alreadyExists,
                                              REDAWeakReference *wr, const void *k, const void *readOnlyArea,
                                              REDAExclusiveArea *ea);
// Opening, closing and unfreezing a record's read-write area: a cursor that passes the
// preconditions does it here; the rest is reda_cursor_detail's, which reports the precondition.
inline void *REDACursor_modifyReadWriteArea(REDACursor *c, int *failReason) {
  if (c != nullptr && (c->_state & (REDA_CURSOR_STATE_ON_RECORD | REDA_CURSOR_STATE_MODIFYING)) ==
                          REDA_CURSOR_STATE_ON_RECORD &&
      REDATable_getReadWriteAreaSize(c->_te_table) != 0) {
    REDARecordAdminArea *admin = reda_cursor_detail::adminOf(c);
    if (!REDAWorker_enterExclusiveArea(c->_worker, failReason, admin->_recordEA)) {
      return reda_cursor_detail::modifyEnterFailed(c);
    }
    if (!reda_cursor_detail::takeFreeze(c, admin)) {
      return reda_cursor_detail::modifyFreezeFailed(c, failReason, admin->_recordEA);
    }
    c->_state |= REDA_CURSOR_STATE_MODIFYING;
    reda_cursor_detail::openModificationEpoch(c, admin);
    return reda_cursor_detail::readWriteAreaOf(c);
  }
  return reda_cursor_detail::modifyReadWriteArea(c, failReason);
}
inline int REDACursor_finishReadWriteArea(REDACursor *c) {
  if (reda_cursor_detail::has(c, REDA_CURSOR_STATE_MODIFYING)) {
    REDARecordAdminArea *admin = reda_cursor_detail::adminOf(c);
    reda_cursor_detail::releaseFreeze(c, admin);
    reda_cursor_detail::publishModificationEpoch(c, admin);
    if (!REDAWorker_leaveExclusiveArea(c->_worker, nullptr, admin->_recordEA)) {
      return 0;
    }
    c->_state &= ~REDA_CURSOR_STATE_MODIFYING;
    return 1;
  }
  return reda_cursor_detail::finishReadWriteArea(c);
}
inline int REDACursor_unfreezeReadWriteArea(REDACursor *c) {
  if (reda_cursor_detail::has(c, REDA_CURSOR_STATE_MODIFYING)) {
    reda_cursor_detail::releaseFreeze(c, reda_cursor_detail::adminOf(c));
    return 1;
  }
  return reda_cursor_detail::unfreezeReadWriteArea(c);
}
int REDACursor_removeRecord(REDACursor *c, int *failReason, int *alreadyRemoved);
int REDACursor_removeTable(REDACursor *c, int *failReason, int *alreadyRemoved);

// Printing through the plain print function; indent counts indentation levels.
void REDACursor_printKey(REDACursor *c, int indent);
void REDACursor_printReadOnlyArea(REDACursor *c, int indent);
void REDACursor_printReadWriteArea(REDACursor *c, int indent);
void REDACursor_printAdminArea(REDACursor *c, int indent);
void REDACursor_printTableStatus(REDACursor *c, int indent, int detail);

// Messages that callers log on cursor failures, each with the table's (or the object's) name.
extern const QEXLogMessage REDA_LOG_CURSOR_COPY_FAILURE_s;            // "!copy in table %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_CREATE_WR_FAILURE_s;       // "!create WR %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_GOTO_KEY_FAILURE_s;        // "!goto key %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_GOTO_WR_FAILURE_s;         // "!goto WR %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_LOCK_FAILURE_s;            // "!lock %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_MODIFY_FAILURE_s;          // "!modify %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s;   // "!remove record %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_REMOVE_TABLE_FAILURE_s;    // "!remove table %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_START_FAILURE_s;           // "!start %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_GET_KEY_FAILURE_s;         // "!getKey %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_GET_READ_ONLY_AREA_FAILURE_s;  // "!getReadOnlyArea %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_GET_WEAK_REFERENCE_FAILURE_s;  // "!getWeakReference %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_FREEZE_FAILURE_s;          // "!freeze %s\n"
extern const QEXLogMessage REDA_LOG_CURSOR_UNFREEZE_FAILURE_s;        // "!unfreeze %s\n"
