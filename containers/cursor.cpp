/*
 * Moves a cursor over the records of one table and reads, adds, changes and removes them. The bits
 * in _state decide which calls are allowed and _current holds the node the cursor is at; the
 * public calls check the bits first, and a failed check ends the call before it acts. A cursor is
 * started, may lock the table, is positioned, used and then finished; adding and removing need the
 * table lock. Writes to a read-write area run inside the record's exclusive area, under a freeze
 * and with the modification epoch open, which lets a copy made without the lock notice them.
 */
#include "containers/cursor.h"

#include <cstring>

#include "containers/database_info.h"
#include "containers/precondition.h"
#include "containers/string.h"
#include "containers/thread_counters.h"
#include "platform/heap.h"

// The id is built from the module, 0xB and NUMBER, so NUMBER has to stay unique within this list.
#define REDA_CURSOR_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_REDA, 0xB, NUMBER), FORMAT}

REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_COPY_FAILURE_s, 0x000, "!copy in table %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_CREATE_WR_FAILURE_s, 0x001, "!create WR %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_GOTO_KEY_FAILURE_s, 0x002, "!goto key %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_GOTO_WR_FAILURE_s, 0x003, "!goto WR %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_LOCK_FAILURE_s, 0x004, "!lock %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_MODIFY_FAILURE_s, 0x005, "!modify %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s, 0x006, "!remove record %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_REMOVE_TABLE_FAILURE_s, 0x007, "!remove table %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_START_FAILURE_s, 0x008, "!start %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_GET_KEY_FAILURE_s, 0x009, "!getKey %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_GET_READ_ONLY_AREA_FAILURE_s, 0x00A, "!getReadOnlyArea %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_GET_WEAK_REFERENCE_FAILURE_s, 0x00B, "!getWeakReference %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_FREEZE_FAILURE_s, 0x00C, "!freeze %s\n");
REDA_CURSOR_MESSAGE(REDA_LOG_CURSOR_UNFREEZE_FAILURE_s, 0x00D, "!unfreeze %s\n");

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_TABLE;

// The check texts, logged as they stand.
constexpr const char *TEXT_STARTED = "!( ((c)!=((void *)0)) && (((c)->_state) & 0x02) )";
// The texts spell the state bits as numbers: 0x01 bound, 0x02 started, 0x04 on a record, 0x08
// locked, 0x10 modifying. They are plain strings that no compiler check ties to the conditions
// beside them, so a changed condition or bit has to be carried over by hand.
constexpr const char *TEXT_NOT_STARTED = "!( ((c)!=((void *)0)) && !(((c)->_state) & 0x02) )";
constexpr const char *TEXT_LOCKABLE =
    "c == ((void *)0) || !(c->_state & 0x02) || (c->_state & 0x08) || (c->_state & 0x10)";
constexpr const char *TEXT_LOCKED = "!( (c!=((void *)0)) && ((c->_state) & 0x08) )";
constexpr const char *TEXT_POSITIONING =
    "!( ((c)!=((void *)0)) && (((c)->_state) & 0x02) && !(((c)->_state) & 0x10) )";
constexpr const char *TEXT_KEY_POSITIONING =
    "(k==((void *)0)) || !( ((c)!=((void *)0)) && (((c)->_state) & 0x02) && !(((c)->_state) & 0x10) )";
constexpr const char *TEXT_WR_POSITIONING =
    "(wr==((void *)0)) || !( ((c)!=((void *)0)) && (((c)->_state) & 0x02) && !(((c)->_state) & 0x10) )";
constexpr const char *TEXT_NEXT =
    "!( ((c)!=((void *)0)) && (((c)->_state) & 0x02) && (((c)->_current) != ((void *)0)) && !(((c)->_state) & "
    "0x10) )";
constexpr const char *TEXT_ON_RECORD = "!( (c!=((void *)0)) && ((c->_state) & 0x04) )";
constexpr const char *TEXT_WR_ON_RECORD = "(wr == ((void *)0)) || !( (c!=((void *)0)) && ((c->_state) & 0x04) )";
constexpr const char *TEXT_ON_RECORD_LOCKED =
    "!( (c!=((void *)0)) && ((c->_state) & 0x04) && ((c->_state) & 0x08) )";
constexpr const char *TEXT_WR_ON_RECORD_LOCKED =
    "(wr == ((void *)0)) || !( (c!=((void *)0)) && ((c->_state) & 0x04) && ((c->_state) & 0x08) )";
constexpr const char *TEXT_REMOVE_TABLE =
    "!( ((c)!=((void *)0)) && ((c)->_state & 0x08) && !((c)->_state & 0x10) )";
constexpr const char *TEXT_MODIFYING = "!( (c!=((void *)0)) && ((c->_state) & 0x10) )";

using reda_cursor_detail::adminOf;
using reda_cursor_detail::has;
using reda_cursor_detail::openModificationEpoch;
using reda_cursor_detail::publishModificationEpoch;
using reda_cursor_detail::readWriteAreaOf;
using reda_cursor_detail::recordOf;
using reda_cursor_detail::releaseFreeze;
using reda_cursor_detail::takeFreeze;

// Reads c without a null test, so in a condition it has to stand after the part that rules out a
// null cursor.
bool isModifying(const REDACursor *c) { return (c->_state & REDA_CURSOR_STATE_MODIFYING) != 0; }

void setFailReason(int *failReason, int value) {
  if (failReason != nullptr) {
    *failReason = value;
  }
}


// Copies an area that a writer may change meanwhile; the caller validates the copy with the
// sequence word. The bytes are read outside the thread sanitizer's view: a torn copy is detected
// and refused, which is the point of the sequence word.
#if defined(__SANITIZE_THREAD__)
#define REDA_SEQLOCK_COPY_ATTRIBUTE __attribute__((no_sanitize("thread"), noinline))
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The noinline part matters as much as no_sanitize: merged into an instrumented caller, the loop
// could be watched again. The test for __has_feature stands in its own nested #if because a
// preprocessor without that operator could not parse the call.
#define REDA_SEQLOCK_COPY_ATTRIBUTE __attribute__((no_sanitize("thread"), noinline))
#endif
#endif
#ifdef REDA_SEQLOCK_COPY_ATTRIBUTE
REDA_SEQLOCK_COPY_ATTRIBUTE void copyUnderSequenceWord(void *to, const void *from, size_t n) {
  // Volatile byte accesses keep the compiler from turning the loop into a call of memcpy, which
  // the sanitizer intercepts and would report although this function is exempt.
  volatile unsigned char *d = static_cast<volatile unsigned char *>(to);
  const volatile unsigned char *s = static_cast<const volatile unsigned char *>(from);
  for (size_t i = 0; i < n; ++i) {
    d[i] = s[i];
  }
}
#else
// Without the sanitizer a plain memcpy does. It gives no protection by itself: the bytes count
// only after the caller has compared the modification epoch before and after the copy.
void copyUnderSequenceWord(void *to, const void *from, size_t n) { std::memcpy(to, from, n); }
#endif

// Asserts a record of a table with a read-write area. A new record is counted into its area, and
// reference counts of shared areas change only under the admin area (where the database's
// cleanup looks for areas nobody references any more): for a new record, enter it first. The
// table's area is held, so the record's absence cannot change meanwhile.
REDASkiplistNode *assertRecordWithArea(REDACursor *c, int *failReason, int *alreadyExists, const void *k,
                                       const void *readOnlyArea, REDAExclusiveArea *ea) {
  REDATable *table = c->_te_table;
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDAHashedSkiplist_findNode(table->_hashedSkiplist, &node, &found, k);
  // Only a call that is about to add a record needs the admin area, so a key that is already
  // there, or a table marked as removed, goes on without it. The callers hold the table's area and
  // ea by now, which makes the admin area the last one entered.
  bool counting = !found && table->_tableEpoch.load(std::memory_order_relaxed) != REDA_TABLE_EPOCH_REMOVED;
  if (counting && !REDAWorker_enterExclusiveArea(c->_worker, failReason, table->_adminEA)) {
    return nullptr;
  }
  // The first search served only to decide about the admin area; its node is overwritten here by
  // the node of the assert, which is null on failure.
  node = REDATable_assertRecordTableEA(table, failReason, alreadyExists, k, readOnlyArea, ea);
  if (counting) {
    REDAWorker_leaveExclusiveArea(c->_worker, nullptr, table->_adminEA);
  }
  return node;
}

// Prints one area with its type's print function, or in hexadecimal without one.
void printArea(const REDAOrderedDataType *type, const void *area, int indent) {
  if (type->printFnc != nullptr) {
    type->printFnc(area, nullptr, indent);
  } else {
    REDAString_printIndent(indent);
    REDAString_printHex(area, type->size);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle and locking

// Reached when the inline start's test fails: the preconditions report why. A cursor that passes
// them is started by the inline form.
int reda_cursor_detail::start(REDACursor *c, int *failReason) {
  const char *const METHOD_NAME = "REDACursor_start";
  REDA_PRECONDITION(SUB, METHOD_NAME, !(c != nullptr && !(c->_state & REDA_CURSOR_STATE_STARTED)),
                    TEXT_NOT_STARTED, return 0);
  REDA_PRECONDITION(SUB, METHOD_NAME, !(c->_state & REDA_CURSOR_STATE_BOUND) || c->_te_table == nullptr,
                    "!(((c)->_state) & 0x01) || (c)->_te_table == ((void *)0)", return 0);
  // The checks above have to refuse whatever the inline test refuses. If one of them were loosened
  // alone, the inline form and this function would call each other without end.
  return REDACursor_start(c, failReason);
}

void reda_cursor_detail::finish(REDACursor *c) {
  REDA_PRECONDITION(SUB, "REDACursor_finish", !has(c, REDA_CURSOR_STATE_STARTED), TEXT_STARTED, return);
  // A cursor finished in the middle of a write ends that write first. The freeze is given back and
  // the epoch published while the record's area is still held, so the next worker to enter the
  // area finds both settled.
  if (isModifying(c)) {
    REDARecordAdminArea *admin = adminOf(c);
    releaseFreeze(c, admin);
    publishModificationEpoch(c, admin);
    REDAWorker_leaveExclusiveArea(c->_worker, nullptr, admin->_recordEA);
  }
  // Both exclusive areas are reached through the record and the table, so they are left before the
  // epoch store below, after which this cursor no longer keeps a removed record from being freed.
  if (c->_state & REDA_CURSOR_STATE_LOCKED) {
    REDAWorker_leaveExclusiveArea(c->_worker, nullptr, c->_te_table->_tableEA);
  }
  // Release: what the cursor read is read before a cleaner that sees it finished frees a record
  // (the epochs' rule, containers/table.cpp).
  c->_te_tableEpoch.store(REDA_TABLE_EPOCH_NOT_STARTED, std::memory_order_release);
  // Dropping every bit but the bound one also forgets the position and the lock, while the cursor
  // stays tied to its table and can be started again without a new bind.
  c->_state = REDA_CURSOR_STATE_BOUND;
}

// Locking is not recursive: a cursor that already holds the table is refused. So is one with a
// write open, since the table's area is entered before a record's area, as
// REDACursor_assertAndModifyReadWriteArea does. failReason is left untouched, so after a 0 it
// still holds the caller's old value.
int REDACursor_lockTable(REDACursor *c, int * /*failReason*/) {
  REDA_PRECONDITION(SUB, "REDACursor_lockTable",
                    c == nullptr || !(c->_state & REDA_CURSOR_STATE_STARTED) ||
                        (c->_state & REDA_CURSOR_STATE_LOCKED) || isModifying(c),
                    TEXT_LOCKABLE, return 0);
  if (!REDAWorker_enterExclusiveArea(c->_worker, nullptr, c->_te_table->_tableEA)) {
    return 0;
  }
  c->_state |= REDA_CURSOR_STATE_LOCKED;
  return 1;
}

void REDACursor_unlockTable(REDACursor *c) {
  REDA_PRECONDITION(SUB, "REDACursor_unlockTable", !has(c, REDA_CURSOR_STATE_LOCKED), TEXT_LOCKED, return);
  // The bit is cleared only when the area was really left; otherwise REDACursor_finish still sees
  // the cursor as locked and tries once more.
  if (REDAWorker_leaveExclusiveArea(c->_worker, nullptr, c->_te_table->_tableEA)) {
    c->_state &= ~REDA_CURSOR_STATE_LOCKED;
  }
}

void REDACursor_unbind(REDACursor *c, REDAWorker *worker) {
  const char *const METHOD_NAME = "REDACursor_unbind";
  REDA_PRECONDITION(SUB, METHOD_NAME, !(c != nullptr && !(c->_state & REDA_CURSOR_STATE_STARTED)),
                    TEXT_NOT_STARTED, return);
  REDA_PRECONDITION(SUB, METHOD_NAME, worker == nullptr, "worker == ((void *)0)", return);
  if (!(c->_state & REDA_CURSOR_STATE_BOUND)) {
    return;  // never bound: nothing to undo
  }
  // While this value stands, the cursor counts as one that may hold removed records back, which is
  // why the failed enter below sets it back before returning.
  c->_te_tableEpoch.store(REDA_TABLE_EPOCH_STARTING, std::memory_order_seq_cst);
  // The cursor's own pointer to the admin area is used, so the table does not have to be touched
  // before _tableFinalized has told whether it is still there.
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, c->_adminEA)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &REDA_LOG_WORKER_ENTER_EA_FAILURE_s,
                REDAWorker_getLogName(worker));
    // Still bound: it must not hold removed records back.
    c->_te_tableEpoch.store(REDA_TABLE_EPOCH_NOT_STARTED, std::memory_order_seq_cst);
    return;
  }
  // A finalized table has no use for the unbind any more, so only the cursor's own fields are
  // reset. The flag is tested inside the admin area, and the table is used only when the flag is
  // clear.
  if (!c->_tableFinalized.load(std::memory_order_acquire)) {
    REDATable_unbindCursor(c->_te_table, nullptr, c);
  }
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, c->_adminEA)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &REDA_LOG_WORKER_LEAVE_EA_FAILURE_s,
                REDAWorker_getLogName(worker));
    return;
  }
  // With the state at 0 a second unbind returns at the bound test above and never reaches the
  // pointers cleared here.
  c->_te_tableEpoch.store(REDA_TABLE_EPOCH_NOT_STARTED, std::memory_order_relaxed);
  c->_te_table = nullptr;
  c->_state = 0;
  c->_worker = nullptr;
  c->_current = nullptr;
  c->_adminEA = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Positioning

void REDACursor_gotoTop(REDACursor *c) {
  REDA_PRECONDITION(SUB, "REDACursor_gotoTop", !(has(c, REDA_CURSOR_STATE_STARTED) && !isModifying(c)),
                    TEXT_POSITIONING, return);
  // The top node stands before the first record, so the cursor is not on a record yet. With
  // records A and B, REDACursor_gotoTop followed by three calls of REDACursor_gotoNext gives A,
  // then B, then 0; in an empty table the first of them gives 0.
  REDAHashedSkiplist_gotoTopNode(c->_te_table->_hashedSkiplist, &c->_current);
  c->_state &= ~REDA_CURSOR_STATE_ON_RECORD;
}

int REDACursor_gotoNext(REDACursor *c) {
  REDA_PRECONDITION(SUB, "REDACursor_gotoNext",
                    !(has(c, REDA_CURSOR_STATE_STARTED) && c->_current != nullptr && !isModifying(c)), TEXT_NEXT,
                    return 0);
  // _previous is set before the outcome is known, so after a move past the end it still names the
  // node the cursor came from.
  c->_previous = c->_current;
  REDASkiplistNode *node = c->_current;
  if (REDAHashedSkiplist_gotoNextNode(c->_te_table->_hashedSkiplist, &node) && node != nullptr) {
    c->_current = node;
    c->_state |= REDA_CURSOR_STATE_ON_RECORD;
    return 1;
  }
  // Past the end there is no node to go on from: a further REDACursor_gotoNext fails its
  // precondition instead of starting over, until another positioning call supplies a node.
  c->_current = nullptr;
  c->_state &= ~REDA_CURSOR_STATE_ON_RECORD;
  return 0;
}

namespace {

// Shared search of the two key moves. methodName is passed in so that a failed check is logged
// under the name of the function the caller used.
int gotoKey(REDACursor *c, int *failReason, const void *k, bool equalOnly, const char *methodName) {
  REDA_PRECONDITION(SUB, methodName, k == nullptr || !(has(c, REDA_CURSOR_STATE_STARTED) && !isModifying(c)),
                    TEXT_KEY_POSITIONING, setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return 0);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDAHashedSkiplist_findNode(c->_te_table->_hashedSkiplist, &node, &found, k);
  // _current takes the node even when the search counts as a miss. Whether the cursor stands on a
  // record is told by the ON_RECORD bit, not by a non-null _current.
  c->_current = node;
  // Suppose the search for 15 finds no equal key but returns the node of 20: the larger-or-equal
  // move stands on 20 and returns 1, while the equal move returns 0 with NOT_FOUND. A null node is
  // a miss for both.
  if (found || (!equalOnly && node != nullptr)) {
    c->_state |= REDA_CURSOR_STATE_ON_RECORD;
    return 1;
  }
  setFailReason(failReason, REDA_FAIL_REASON_NOT_FOUND);
  c->_state &= ~REDA_CURSOR_STATE_ON_RECORD;
  return 0;
}

}  // namespace

int REDACursor_gotoKeyEqual(REDACursor *c, int *failReason, const void *k) {
  return gotoKey(c, failReason, k, true, "REDACursor_gotoKeyEqual");
}

int REDACursor_gotoKeyLargerOrEqual(REDACursor *c, int *failReason, const void *k) {
  return gotoKey(c, failReason, k, false, "REDACursor_gotoKeyLargerOrEqual");
}

// Reached when the inline move's test fails: the precondition reports why. A cursor that passes it
// is moved by the inline form.
int reda_cursor_detail::gotoWeakReference(REDACursor *c, int *failReason, const REDAWeakReference *wr) {
  REDA_PRECONDITION(SUB, "REDACursor_gotoWeakReference",
                    wr == nullptr || !(has(c, REDA_CURSOR_STATE_STARTED) && !isModifying(c)), TEXT_WR_POSITIONING,
                    setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return 0);
  return REDACursor_gotoWeakReference(c, failReason, wr);
}

// ---------------------------------------------------------------------------------------------
// Reading

const void *reda_cursor_detail::getKey(REDACursor *c) {
  // Like the start above, this logs a cursor that is not on a record and otherwise hands the call
  // back to REDACursor_getKey.
  REDA_PRECONDITION(SUB, "REDACursor_getKey", !has(c, REDA_CURSOR_STATE_ON_RECORD), TEXT_ON_RECORD,
                    return nullptr);
  return REDACursor_getKey(c);
}

const void *reda_cursor_detail::getReadOnlyArea(REDACursor *c) {
  REDA_PRECONDITION(SUB, "REDACursor_getReadOnlyArea", !has(c, REDA_CURSOR_STATE_ON_RECORD), TEXT_ON_RECORD,
                    return nullptr);
  return REDACursor_getReadOnlyArea(c);
}

REDAExclusiveArea *REDACursor_getRecordEA(REDACursor *c) {
  REDA_PRECONDITION(SUB, "REDACursor_getRecordEA", !has(c, REDA_CURSOR_STATE_ON_RECORD), TEXT_ON_RECORD,
                    return nullptr);
  // The area is only handed out, not entered; entering and leaving it is up to the caller.
  return adminOf(c)->_recordEA;
}

int REDACursor_copyReadWriteArea(REDACursor *c, int *failReason, void *buffer, int numBytesToCopy,
                                 int recordOffset, int noLock) {
  const char *const METHOD_NAME = "REDACursor_copyReadWriteArea";
  // The end of the range is added up in 64 bits, because a large offset plus the count could
  // overflow an int and slip past the test. With an area of 64 bytes, offset 60 and 4 bytes pass
  // (64), while offset 60 and 8 bytes are refused (68). A table without a read-write area has size
  // 0 and fails for every count.
  REDA_PRECONDITION(
      SUB, METHOD_NAME,
      !has(c, REDA_CURSOR_STATE_ON_RECORD) || isModifying(c) || buffer == nullptr || numBytesToCopy <= 0 ||
          recordOffset < 0 ||
          static_cast<int64_t>(REDATable_getReadWriteAreaSize(c->_te_table)) <
              static_cast<int64_t>(recordOffset) + numBytesToCopy,
      "!( (c!=((void *)0)) && ((c->_state) & 0x04) ) || ( (c!=((void *)0)) && ((c->_state) & 0x10) ) || "
      "(buffer==((void *)0)) || (numBytesToCopy<=0) || (recordOffset<0) || ((((((c)->_te_table))->_readWriteAreaType "
      "!= ((void *)0)) ? (((((c)->_te_table))->_readWriteAreaType)->_instanceSize) : 0) < recordOffset + "
      "numBytesToCopy)",
      setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
      return 0);
  REDARecordAdminArea *admin = adminOf(c);
  const unsigned char *from = readWriteAreaOf(c) + recordOffset;
  if (noLock) {
    // Acquire keeps the reads of the copy from moving ahead of this load, so the bytes are at
    // least as new as the epoch they are checked against.
    uint32_t before = admin->_modificationEpoch.load(std::memory_order_acquire);
    if (before == 0) {
      return 0;  // a write is going on
    }
    copyUnderSequenceWord(buffer, from, static_cast<size_t>(numBytesToCopy));
    // The fence keeps the copy's reads ahead of the second load; otherwise the check could pass on
    // an epoch read before the bytes. If the first load gave 7 and the second gives 0 or another
    // value, a writer came in between: the result is 0, the buffer may mix old and new bytes, and
    // the caller may simply try again. failReason is not set on this path.
    std::atomic_thread_fence(std::memory_order_acquire);
    return admin->_modificationEpoch.load(std::memory_order_relaxed) == before ? 1 : 0;
  }
  // The locked copy waits for a writer instead of failing. It returns 0 when the area cannot be
  // left, even though the buffer has been filled by then.
  if (!REDAWorker_enterExclusiveArea(c->_worker, nullptr, admin->_recordEA)) {
    return 0;
  }
  std::memcpy(buffer, from, static_cast<size_t>(numBytesToCopy));
  return REDAWorker_leaveExclusiveArea(c->_worker, nullptr, admin->_recordEA);
}

int REDACursor_lookupWeakReference(REDACursor *c, int *failReason, REDAWeakReference *wr) {
  REDA_PRECONDITION(SUB, "REDACursor_lookupWeakReference", wr == nullptr || !has(c, REDA_CURSOR_STATE_ON_RECORD),
                    TEXT_WR_ON_RECORD, setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return 0);
  REDATable *table = c->_te_table;
  // In contrast to REDACursor_getWeakReference this asks for a lookup and not for a creation, and
  // it does without the table lock.
  return REDAWeakReferenceManager_lookupWeakReference(table->_weakReferenceManager, failReason, wr, c->_current,
                                                      table, c->_worker);
}

int REDACursor_getWeakReference(REDACursor *c, int *failReason, REDAWeakReference *wr) {
  REDA_PRECONDITION(SUB, "REDACursor_getWeakReference",
                    wr == nullptr || !has(c, REDA_CURSOR_STATE_ON_RECORD | REDA_CURSOR_STATE_LOCKED),
                    TEXT_WR_ON_RECORD_LOCKED, setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return 0);
  REDATable *table = c->_te_table;
  // A record removed meanwhile (by another worker, while this cursor stood on it) has given its
  // referent back for good: a new one would outlive the record.
  if (adminOf(c)->_te_tableEpoch.load(std::memory_order_relaxed) != REDA_TABLE_EPOCH_NOT_STARTED) {
    // On a record, an epoch other than NOT_STARTED marks it as removed. The relaxed load is enough
    // because REDACursor_removeRecord demands the table lock and this cursor holds it. The
    // reference is invalidated so that the caller does not go on with what wr held before.
    REDAWeakReference_setInvalid(wr);
    setFailReason(failReason, REDA_FAIL_REASON_REFERENT_GONE);
    return 0;
  }
  return REDAWeakReferenceManager_createWeakReferenceTableEA(table->_weakReferenceManager, failReason, wr,
                                                             c->_current, table, c->_worker);
}

namespace {

// The table of a started cursor, for the table getters; null after a failed check.
const REDATable *startedTable(const REDACursor *c, const char *methodName) {
  REDA_PRECONDITION(SUB, methodName, !has(c, REDA_CURSOR_STATE_STARTED), TEXT_STARTED, return nullptr);
  return c->_te_table;
}

}  // namespace

REDAExclusiveArea *REDACursor_getTableEA(REDACursor *c) {
  const REDATable *table = startedTable(c, "REDACursor_getTableEA");
  return table != nullptr ? table->_tableEA : nullptr;
}

int REDACursor_getTableRecordCount(REDACursor *c) {
  const REDATable *table = startedTable(c, "REDACursor_getTableRecordCount");
  // A failed check gives -1, which keeps it apart from the 0 of an empty table.
  return table != nullptr ? REDAHashedSkiplist_getNodeCount(table->_hashedSkiplist) : -1;
}

void *REDACursor_getTableUserData(REDACursor *c) {
  const REDATable *table = startedTable(c, "REDACursor_getTableUserData");
  return table != nullptr ? table->_userData : nullptr;
}

int REDACursor_getReadWriteAreaSize(REDACursor *c) {
  const REDATable *table = startedTable(c, "REDACursor_getReadWriteAreaSize");
  // Here 0 stands both for a failed check and for a table without a read-write area; only the log
  // tells them apart.
  return table != nullptr ? REDATable_getReadWriteAreaSize(table) : 0;
}

int REDACursor_tableHasReadOnlyArea(REDACursor *c) {
  const REDATable *table = startedTable(c, "REDACursor_tableHasReadOnlyArea");
  return table != nullptr && REDATable_getReadOnlyAreaSize(table) > 0 ? 1 : 0;
}

int REDACursor_tableHasReadWriteArea(REDACursor *c) {
  const REDATable *table = startedTable(c, "REDACursor_tableHasReadWriteArea");
  return table != nullptr && REDATable_getReadWriteAreaSize(table) > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Changing

int REDACursor_assertRecord(REDACursor *c, int *failReason, int *alreadyExists, REDAWeakReference *wr,
                            const void *k, const void *readOnlyArea) {
  REDA_PRECONDITION(SUB, "REDACursor_assertRecord",
                    k == nullptr || !(has(c, REDA_CURSOR_STATE_LOCKED) && !isModifying(c)) ||
                        REDATable_getReadWriteAreaSize(c->_te_table) != 0,
                    "(k==((void *)0)) || !( ((c)!=((void *)0)) && ((c)->_state & 0x08) && !((c)->_state & 0x10) ) "
                    "|| ((((((c)->_te_table))->_readWriteAreaType != ((void *)0)) ? "
                    "(((((c)->_te_table))->_readWriteAreaType)->_instanceSize) : 0)!=0)",
                    setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return 0);
  // The null argument is the record's exclusive area: this call serves only tables without a
  // read-write area, which the precondition enforces. Tables that have one go through the two
  // functions below, which demand an area.
  REDASkiplistNode *node =
      REDATable_assertRecordTableEA(c->_te_table, failReason, alreadyExists, k, readOnlyArea, nullptr);
  c->_current = node;
  if (node == nullptr) {
    c->_state &= ~REDA_CURSOR_STATE_ON_RECORD;
    return 0;
  }
  c->_state |= REDA_CURSOR_STATE_ON_RECORD;
  // When the reference cannot be made the call returns 0, yet the record is in the table and the
  // cursor stands on it, so a 0 does not prove that nothing was added.
  if (wr != nullptr && !REDACursor_getWeakReference(c, failReason, wr)) {
    return 0;
  }
  return 1;
}

int REDACursor_assertAndReplaceRecord(REDACursor *c, int *failReason, int *alreadyExists, REDAWeakReference *wr,
                                      const void *k, const void *readOnlyArea, const void *rwa,
                                      REDAExclusiveArea *ea) {
  REDA_PRECONDITION(SUB, "REDACursor_assertAndReplaceRecord",
                    ea == nullptr || k == nullptr || rwa == nullptr ||
                        !(has(c, REDA_CURSOR_STATE_LOCKED) && !isModifying(c)) ||
                        REDATable_getReadWriteAreaSize(c->_te_table) == 0,
                    "(ea==((void *)0)) || (k==((void *)0)) || (rwa==((void *)0)) || !( ((c)!=((void *)0)) && "
                    "((c)->_state & 0x08) && !((c)->_state & 0x10) ) || ((((((c)->_te_table))->_readWriteAreaType "
                    "!= ((void *)0)) ? (((((c)->_te_table))->_readWriteAreaType)->_instanceSize) : 0)==0)",
                    setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return 0);
  // The record's area is entered before the record is added, so whoever enters it after finding
  // the new record has to wait until its bytes are written.
  if (!REDAWorker_enterExclusiveArea(c->_worker, failReason, ea)) {
    return 0;
  }
  int result = 0;
  REDASkiplistNode *node = assertRecordWithArea(c, failReason, alreadyExists, k, readOnlyArea, ea);
  c->_current = node;
  if (node == nullptr) {
    c->_state &= ~REDA_CURSOR_STATE_ON_RECORD;
  } else {
    REDARecordAdminArea *admin = adminOf(c);
    // Holding ea does not shut out another cursor of the same worker, which may have entered it
    // already. The freeze does, and it is taken before the first byte changes.
    if (!takeFreeze(c, admin)) {
      // Another cursor of this worker has the area open.
      c->_state &= ~REDA_CURSOR_STATE_ON_RECORD;
    } else {
      c->_state |= REDA_CURSOR_STATE_ON_RECORD;
      // From here until the epoch is published, a copy made without the lock sees 0 and gives up;
      // one that started earlier finds the epoch changed at its second load.
      openModificationEpoch(c, admin);
      unsigned char *area = readWriteAreaOf(c);
      // A caller may pass the record's own area as the new contents. Copying it onto itself would
      // be undefined for memcpy, so only the epoch moves on. Any other rwa has to hold the table's
      // full read-write area size.
      if (rwa != area) {
        std::memcpy(area, rwa, static_cast<size_t>(REDATable_getReadWriteAreaSize(c->_te_table)));
      }
      publishModificationEpoch(c, admin);
      result = 1;
      // The reference is made after the contents are published, so a failure here makes the call
      // return 0 but does not bring the old contents back.
      if (wr != nullptr && !REDACursor_getWeakReference(c, failReason, wr)) {
        c->_state &= ~REDA_CURSOR_STATE_ON_RECORD;
        result = 0;
      }
      releaseFreeze(c, admin);
    }
  }
  // The area is left on every path past the enter, and the call succeeds only if both the
  // replacement and the leaving did.
  int left = REDAWorker_leaveExclusiveArea(c->_worker, nullptr, ea);
  return result && left;
}

void *REDACursor_assertAndModifyReadWriteArea(REDACursor *c, int *failReason, int *alreadyExists,
                                              REDAWeakReference *wr, const void *k, const void *readOnlyArea,
                                              REDAExclusiveArea *ea) {
  // On success the write stays open: ea is held, the freeze is taken and the epoch is open when
  // the pointer is returned. The caller fills the area and then ends the write with
  // REDACursor_finishReadWriteArea; if it does not, REDACursor_finish closes it.
  const char *const METHOD_NAME = "REDACursor_assertAndModifyReadWriteArea";
  REDA_PRECONDITION(SUB, METHOD_NAME,
                    !(has(c, REDA_CURSOR_STATE_LOCKED) && !isModifying(c)) || k == nullptr || ea == nullptr ||
                        REDATable_getReadWriteAreaSize(c->_te_table) == 0,
                    "!( ((c)!=((void *)0)) && ((c)->_state & 0x08) && !((c)->_state & 0x10) ) || (k==((void *)0)) "
                    "|| (ea == ((void *)0)) || ((((((c)->_te_table))->_readWriteAreaType != ((void *)0)) ? "
                    "(((((c)->_te_table))->_readWriteAreaType)->_instanceSize) : 0)==0)",
                    setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return nullptr);
  if (!REDAWorker_enterExclusiveAreaOrLog(c->_worker, failReason, ea, REDALog_g_module, SUB, METHOD_NAME)) {
    return nullptr;
  }
  // The whole state is written at once, as the precondition has already shown the cursor to be
  // started, locked and not modifying. ON_RECORD has to be set before the record is known, because
  // REDACursor_getWeakReference below checks it; the failure path takes both new bits away again.
  c->_state = REDA_CURSOR_STATE_BOUND | REDA_CURSOR_STATE_STARTED | REDA_CURSOR_STATE_ON_RECORD |
              REDA_CURSOR_STATE_LOCKED | REDA_CURSOR_STATE_MODIFYING;
  // A local flag is needed because the caller may pass a null alreadyExists, while the clearing of
  // a new area below depends on the answer. The caller's variable is written only on success.
  int exists = 0;
  REDASkiplistNode *node = assertRecordWithArea(c, failReason, &exists, k, readOnlyArea, ea);
  c->_current = node;
  bool opened = false;
  if (node != nullptr) {
    REDARecordAdminArea *admin = adminOf(c);
    if (takeFreeze(c, admin)) {
      // The reference is made before the epoch is opened, so a failure has only the freeze and the
      // area to undo.
      if (wr != nullptr && !REDACursor_getWeakReference(c, failReason, wr)) {
        releaseFreeze(c, admin);
      } else {
        opened = true;
      }
    }
  }
  // One exit serves a failed assert, a refused freeze and a failed reference. The table stays
  // locked, as it was on entry, and the cursor is on no record.
  if (!opened) {
    REDAWorker_leaveExclusiveArea(c->_worker, nullptr, ea);
    c->_state = REDA_CURSOR_STATE_BOUND | REDA_CURSOR_STATE_STARTED | REDA_CURSOR_STATE_LOCKED;
    return nullptr;
  }
  openModificationEpoch(c, adminOf(c));
  unsigned char *area = readWriteAreaOf(c);
  // A new record's area is zeroed so that the caller starts from known bytes; an existing one
  // keeps its contents and can be changed in part.
  if (!exists) {
    std::memset(area, 0, static_cast<size_t>(REDATable_getReadWriteAreaSize(c->_te_table)));
  }
  if (alreadyExists != nullptr) {
    *alreadyExists = exists;
  }
  return area;
}

void *reda_cursor_detail::modifyReadWriteArea(REDACursor *c, int *failReason) {
  const char *const METHOD_NAME = "REDACursor_modifyReadWriteArea";
  // The conditions are checked one by one so that the log names the one that failed. Their order
  // matters: the later ones read the state and the table through c, which the first has shown not
  // to be null.
  REDA_PRECONDITION(SUB, METHOD_NAME, c == nullptr, "c == ((void *)0)",
                    setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return nullptr);
  REDA_PRECONDITION(SUB, METHOD_NAME, !has(c, REDA_CURSOR_STATE_ON_RECORD), TEXT_ON_RECORD,
                    setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return nullptr);
  REDA_PRECONDITION(SUB, METHOD_NAME, isModifying(c), "( (c!=((void *)0)) && ((c->_state) & 0x10) )",
                    setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return nullptr);
  REDA_PRECONDITION(SUB, METHOD_NAME, REDATable_getReadWriteAreaSize(c->_te_table) == 0,
                    "((((((c)->_te_table))->_readWriteAreaType != ((void *)0)) ? "
                    "(((((c)->_te_table))->_readWriteAreaType)->_instanceSize) : 0)==0)",
                    setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return nullptr);
  return REDACursor_modifyReadWriteArea(c, failReason);
}

void *reda_cursor_detail::modifyEnterFailed(REDACursor *c) {
  // Exit for a record area that could not be entered, so there is nothing to leave here.
  QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, "REDACursor_modifyReadWriteArea",
              &REDA_LOG_WORKER_ENTER_EA_FAILURE_s, REDAWorker_getLogName(c->_worker));
  return nullptr;
}

void *reda_cursor_detail::modifyFreezeFailed(REDACursor *c, int *failReason, REDAExclusiveArea *recordEA) {
  setFailReason(failReason, REDA_FAIL_REASON_OUT_OF_RESOURCES);
  QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, "REDACursor_modifyReadWriteArea",
              &REDA_LOG_CURSOR_FREEZE_FAILURE_s, "read write area");
  // At this point the record's area has been entered but no write was opened, so leaving it is all
  // there is to undo. Without this the worker would keep the area after a call that returned null.
  REDAWorker_leaveExclusiveArea(c->_worker, nullptr, recordEA);
  return nullptr;
}

int reda_cursor_detail::finishReadWriteArea(REDACursor *c) {
  REDA_PRECONDITION(SUB, "REDACursor_finishReadWriteArea", !has(c, REDA_CURSOR_STATE_MODIFYING), TEXT_MODIFYING,
                    return 0);
  // Reached with a write open, the call goes back to the form that closes it; without one, the
  // check has already logged and returned 0.
  return REDACursor_finishReadWriteArea(c);
}

int reda_cursor_detail::unfreezeReadWriteArea(REDACursor *c) {
  REDA_PRECONDITION(SUB, "REDACursor_unfreezeReadWriteArea", !has(c, REDA_CURSOR_STATE_MODIFYING),
                    TEXT_MODIFYING, return 0);
  return REDACursor_unfreezeReadWriteArea(c);
}

int REDACursor_removeRecord(REDACursor *c, int *failReason, int *alreadyRemoved) {
  REDA_PRECONDITION(SUB, "REDACursor_removeRecord",
                    !has(c, REDA_CURSOR_STATE_ON_RECORD | REDA_CURSOR_STATE_LOCKED), TEXT_ON_RECORD_LOCKED,
                    setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return 0);
  // Another cursor may have removed the record while this one stood on it. That counts as success,
  // with alreadyRemoved telling the difference, so two removals of the same record both return 1.
  // The table lock keeps a second removal from coming between this test and the call below.
  if (adminOf(c)->_te_tableEpoch.load(std::memory_order_relaxed) != REDA_TABLE_EPOCH_NOT_STARTED) {
    if (alreadyRemoved != nullptr) {
      *alreadyRemoved = 1;
    }
    return 1;
  }
  if (alreadyRemoved != nullptr) {
    *alreadyRemoved = 0;
  }
  // The record is removed by key, and the key is taken from the record itself at the table's key
  // offset, so the caller need not supply it. ON_RECORD stays set: the record is not freed before
  // this cursor finishes.
  return REDATable_removeRecordTableEA(c->_te_table, failReason, recordOf(c) + c->_te_table->_keyOffset,
                                       c->_worker);
}

int REDACursor_removeTable(REDACursor *c, int *failReason, int *alreadyRemoved) {
  REDA_PRECONDITION(SUB, "REDACursor_removeTable", !(has(c, REDA_CURSOR_STATE_LOCKED) && !isModifying(c)),
                    TEXT_REMOVE_TABLE, setFailReason(failReason, REDA_FAIL_REASON_PRECONDITION);
                    return 0);
  // As with a record, removing a table that is already removed succeeds and only sets
  // alreadyRemoved; the cursor's position is left as it is in that case.
  if (c->_te_table->_tableEpoch.load(std::memory_order_relaxed) == REDA_TABLE_EPOCH_REMOVED) {
    if (alreadyRemoved != nullptr) {
      *alreadyRemoved = 1;
    }
    return 1;
  }
  // The position is given up before the table goes, in contrast to REDACursor_removeRecord, and it
  // stays given up if the removal fails. The lock is kept, so the caller still has to unlock or
  // finish.
  c->_state &= ~REDA_CURSOR_STATE_ON_RECORD;
  if (alreadyRemoved != nullptr) {
    *alreadyRemoved = 0;
  }
  return REDATable_removeTableTableEA(c->_te_table, failReason, c->_worker);
}

// ---------------------------------------------------------------------------------------------
// Printing

void REDACursor_printKey(REDACursor *c, int indent) {
  REDA_PRECONDITION(SUB, "REDACursor_printKey", !has(c, REDA_CURSOR_STATE_ON_RECORD), TEXT_ON_RECORD, return);
  printArea(c->_te_table->_keyType, recordOf(c) + c->_te_table->_keyOffset, indent);
}

void REDACursor_printReadOnlyArea(REDACursor *c, int indent) {
  REDA_PRECONDITION(SUB, "REDACursor_printReadOnlyArea", !has(c, REDA_CURSOR_STATE_ON_RECORD), TEXT_ON_RECORD,
                    return);
  // Without a read-only area nothing is printed, and its type is not touched.
  if (REDATable_getReadOnlyAreaSize(c->_te_table) > 0) {
    printArea(c->_te_table->_readOnlyAreaType, recordOf(c) + c->_te_table->_readOnlyAreaOffset, indent);
  }
}

void REDACursor_printReadWriteArea(REDACursor *c, int indent) {
  REDA_PRECONDITION(SUB, "REDACursor_printReadWriteArea", !has(c, REDA_CURSOR_STATE_ON_RECORD), TEXT_ON_RECORD,
                    return);
  const REDAOrderedDataType *type = c->_te_table->_readWriteAreaType;
  if (type == nullptr || type->size <= 0) {
    return;
  }
  // A private copy: the area itself may be written meanwhile.
  void *copy = nullptr;
  // The buffer takes the type's alignment because the type's print function may read it as the
  // real structure.
  if (QEXOsapiHeap_allocateBufferAligned(&copy, static_cast<size_t>(type->size), type->alignment) == nullptr) {
    return;
  }
  // The last argument asks for the copy without a lock, so printing does not wait for a writer. If
  // a write is going on or comes in between, nothing is printed. A cursor with its own write open
  // fails the copy's precondition, which is logged.
  if (REDACursor_copyReadWriteArea(c, nullptr, copy, type->size, 0, 1)) {
    printArea(type, copy, indent);
  }
  // The buffer belongs to this function and is freed whether or not the copy succeeded.
  QEXOsapiHeap_freeBufferAligned(copy);
}

void REDACursor_printAdminArea(REDACursor *c, int indent) {
  REDA_PRECONDITION(SUB, "REDACursor_printAdminArea", !has(c, REDA_CURSOR_STATE_ON_RECORD), TEXT_ON_RECORD,
                    return);
  const REDARecordAdminArea *admin = adminOf(c);
  REDAString_printIndent(indent);
  // The two values are loaded one after the other without a lock, so they need not belong to the
  // same moment. The modification epoch is unsigned but printed as an int: 4294967295 appears as
  // -1.
  QEXLog_printf("tableEpoch = %d modificationEpoch = %d",
                static_cast<int>(admin->_te_tableEpoch.load(std::memory_order_relaxed)),
                static_cast<int>(admin->_modificationEpoch.load(std::memory_order_relaxed)));
}

void REDACursor_printTableStatus(REDACursor *c, int indent, int detail) {
  REDA_PRECONDITION(SUB, "REDACursor_printTableStatus", !has(c, REDA_CURSOR_STATE_STARTED), TEXT_STARTED, return);
  // The info object is made for this one print and deleted here; when it cannot be made, nothing
  // is printed.
  REDATableInfo *info = REDATableInfo_new(c->_te_table);
  if (info != nullptr) {
    REDATableInfo_print(info, indent, detail);
    REDATableInfo_delete(info);
  }
}
