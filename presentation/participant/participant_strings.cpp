/*
 * Interns names as counted records in one database table, so that equal names share a record and
 * callers keep a weak reference to it. Adding a name finds or creates its record and takes a use;
 * removing gives one back and deletes the record with the last. The other operations reach a
 * record by name or by weak reference. Each operation runs on the calling worker's own cursor,
 * which has to be finished on every path once it was started. The participant-level functions
 * build a view of the participant's handles for each call and pass it to the table-level ones.
 */
#include "presentation/participant/participant_strings.h"

#include <cstring>

#include "containers/hashed_skiplist.h"
#include "containers/string.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

// Serves both as the table's name in the database and as the text that the log messages show.
const char *const PRES_STRING_TABLE_NAME = "string";

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

void logTable(const char *method, const QEXLogMessage &message) {
  PRES_logError(SUB, method, &message, PRES_STRING_TABLE_NAME);
}

}  // namespace

// Brings strcmp's result, of which only the sign is defined, to exactly -1, 0 or 1. Reading stops
// at the terminator, so a plain string can be compared with a full key record.
int32_t PRESParticipantStringKey_compare(const void *left, const void *right) {
  int r = std::strcmp(static_cast<const char *>(left), static_cast<const char *>(right));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void PRESParticipantStringKey_print(const void *value, const char *, int32_t indent) {
  REDAString_printIndent(indent);
  QEXLog_printf("%s\n", value == nullptr ? "NULL" : static_cast<const char *>(value));
}

// Hashes by length alone: "Square" has 6 characters and lands in bucket 2 of 4. Names of equal
// length share a bucket, and the compare function tells them apart. Like the compare, it reads
// nothing behind the terminator, so equal names hash alike whatever follows them.
int PRESParticipantStringKey_hash(const void *key, int32_t bucketCount) {
  // Without this guard a count of zero would divide by zero, and a negative one would turn into a
  // huge unsigned divisor.
  if (bucketCount <= 0) return 0;
  return static_cast<int>(std::strlen(static_cast<const char *>(key)) % static_cast<size_t>(bucketCount));
}


// Clears the handles first, so that a failed creation leaves an empty table that can still be
// passed to destroy. The record has a key and a read-write area but no read-only one, hence the
// null between them. tableEA goes to the table itself, while recordEA is only kept for add to hand
// over with each new record.
int PRESParticipantStringTable_create(PRESParticipantStringTable *me, REDADatabase *database,
                                      REDAExclusiveArea *tableEA, REDAExclusiveArea *recordEA,
                                      const REDAFastBufferPoolGrowthProperty *growth, int32_t hashBucketCount,
                                      REDAWorker *worker) {
  const char *const METHOD = "PRESParticipantStringTable_create";
  *me = PRESParticipantStringTable{};
  REDAOrderedDataType key;
  REDAOrderedDataType_define(&key, sizeof(PRESParticipantStringKey), alignof(PRESParticipantStringKey),
                             &PRESParticipantStringKey_compare, &PRESParticipantStringKey_print);
  REDAOrderedDataType rw;
  // The generic leading-count functions fit here because useCount is an int32_t at offset 0 of the
  // area; moving it would break them.
  REDAOrderedDataType_define(&rw, sizeof(PRESParticipantStringRW), alignof(PRESParticipantStringRW),
                             &PRESParticipantTable_compareLeadingCount, &PRESParticipantTable_printLeadingCount);
  REDAHashDefinition hash = {&PRESParticipantStringKey_hash, hashBucketCount};
  if (!PRESParticipantTable_create(database, &me->table, &me->cursorPerWorker, 1, PRES_STRING_TABLE_NAME, &key, nullptr,
                                   &rw, &hash, tableEA, nullptr, nullptr, growth, METHOD, worker)) {
    return 0;
  }
  me->recordEA = recordEA;
  return 1;
}

// Does not look at use counts, so references still held elsewhere lose their records. The handles
// are cleared on the way, which makes a second call do nothing.
void PRESParticipantStringTable_destroy(PRESParticipantStringTable *me, REDADatabase *database, REDAWorker *worker) {
  PRESParticipantTable_destroy(database, &me->table, &me->cursorPerWorker, 1, worker);
}

// Finds or creates the record for name, fills weakReference and takes one use. Each success has to
// be matched by one remove, otherwise the record outlives its users.
int PRESParticipantStringTable_add(PRESParticipantStringTable *me, int *failReason,
                                   REDAWeakReference *weakReference, const char *name, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_addStringWeakReference";
  // Set before the arguments are checked, so that every early return already reports an error;
  // only the success path below overwrites it.
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  // The null tests come before strlen, which must not see a null name. The length limit protects
  // the fixed key buffer filled further down.
  PRES_precondition(SUB, METHOD,
                    me == nullptr || weakReference == nullptr || name == nullptr || worker == nullptr ||
                        std::strlen(name) > static_cast<size_t>(PRES_PARTICIPANT_STRING_LENGTH_MAX),
                    "me == (0) || weakReference == (0) || name == (0) || worker == (0) || strlen(name) > (255)",
                    return 0);
  // The table is locked for the whole operation because a miss is followed by an insertion: search
  // and insertion have to act as one step, or two workers could both miss the same name.
  REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, METHOD,
                                                        PRES_STRING_TABLE_NAME, true);
  if (cursor == nullptr) return 0;
  int ok = 0;
  PRESParticipantStringRW *rw = nullptr;
  // The bare string can stand in for a key record, since hash and compare read only up to the
  // terminator.
  if (REDACursor_gotoKeyEqual(cursor, nullptr, name)) {
    rw = static_cast<PRESParticipantStringRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
    } else if (!REDACursor_getWeakReference(cursor, nullptr, weakReference)) {
      logTable(METHOD, PRESLog_GET_WEAK_REFERENCE_FAILURE_s);
      // Clearing rw skips the increment below: a caller that got no reference must not leave a use
      // behind.
      rw = nullptr;
    }
  } else {
    PRESParticipantStringKey key{};
    // Copies the terminator too. The longest accepted name has 255 characters, so at most 256
    // bytes go into the 256-byte buffer.
    std::memcpy(key.name, name, std::strlen(name) + 1);
    rw = static_cast<PRESParticipantStringRW *>(REDACursor_assertAndModifyReadWriteArea(
        cursor, nullptr, nullptr, weakReference, &key, nullptr, me->recordEA));
    if (rw == nullptr) logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  }
  if (rw != nullptr) {
    // One increment serves both the found and the newly asserted record.
    ++rw->useCount;
    ok = 1;
    if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
  }
  REDACursor_finish(cursor);
  return ok;
}

// Adjusts the count by change, which may be negative, without touching the record's existence: a
// count brought to zero here does not delete the record, only remove does that. This is why the
// table is not locked.
int PRESParticipantStringTable_changeCount(PRESParticipantStringTable *me, const REDAWeakReference *stringWR,
                                           int32_t change, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_changeCountInStringWeakReference";
  PRES_precondition(SUB, METHOD, me == nullptr || stringWR == nullptr || worker == nullptr,
                    "me == (0) || stringWR == (0) || worker == (0)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, METHOD,
                                                        PRES_STRING_TABLE_NAME, false);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, stringWR)) {
    logTable(METHOD, PRESLog_GOTO_WR_FAILURE_s);
  } else if (auto *rw = static_cast<PRESParticipantStringRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else {
    rw->useCount += change;
    ok = 1;
  }
  REDACursor_finish(cursor);
  return ok;
}

namespace {

// Positions the worker's cursor on the record and returns its name, or null after logging.
const char *gotoName(PRESParticipantStringTable *me, const REDAWeakReference *weakReference, REDAWorker *worker,
                     const char *method, REDACursor **cursorOut) {
  *cursorOut = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, method, PRES_STRING_TABLE_NAME, false);
  if (*cursorOut == nullptr) return nullptr;
  // From here on the cursor is started, so the caller has to finish it even when null is returned.
  // Only a failed start leaves the caller's cursor null.
  if (!REDACursor_gotoWeakReference(*cursorOut, nullptr, weakReference)) {
    logTable(method, PRESLog_GOTO_WR_FAILURE_s);
    return nullptr;
  }
  const auto *key = static_cast<const PRESParticipantStringKey *>(REDACursor_getKey(*cursorOut));
  if (key == nullptr) {
    logTable(method, PRESLog_GET_KEY_FAILURE_s);
    return nullptr;
  }
  return key->name;
}

}  // namespace

// Gives the caller its own copy of the name. maxLength counts characters without the terminator,
// so the buffer needs maxLength + 1 bytes: with maxLength 3, "abc" fits and writes 4 bytes, while
// "abcd" returns 0.
int PRESParticipantStringTable_copy(PRESParticipantStringTable *me, char *name, int32_t maxLength,
                                    const REDAWeakReference *weakReference, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_copyStringFromStringWeakReference";
  PRES_precondition(SUB, METHOD, me == nullptr || weakReference == nullptr || name == nullptr || worker == nullptr,
                    "me == (0) || weakReference == (0) || name == (0) || worker == (0)", return 0);
  REDACursor *cursor = nullptr;
  const char *stored = gotoName(me, weakReference, worker, METHOD, &cursor);
  int ok = 0;
  if (stored != nullptr) {
    size_t length = std::strlen(stored);
    // The sign is tested first because a negative maxLength would become a huge size_t in the
    // cast. A name that is too long is not cut: the buffer stays untouched and nothing is logged.
    if (maxLength >= 0 && length <= static_cast<size_t>(maxLength)) {
      std::memcpy(name, stored, length + 1);
      ok = 1;
    }
  }
  if (cursor != nullptr) REDACursor_finish(cursor);
  return ok;
}

// Returns the pointer obtained from the record's key without copying the text, after the cursor is
// finished. Callers therefore depend on a use that keeps the record in the table; copy is the
// choice for text that must outlast it.
const char *PRESParticipantStringTable_get(PRESParticipantStringTable *me, const REDAWeakReference *weakReference,
                                           REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getStringFromStringWeakReference";
  PRES_precondition(SUB, METHOD, me == nullptr || weakReference == nullptr || worker == nullptr,
                    "me == (0) || weakReference == (0) || worker == (0)", return nullptr);
  REDACursor *cursor = nullptr;
  const char *stored = gotoName(me, weakReference, worker, METHOD, &cursor);
  if (cursor != nullptr) REDACursor_finish(cursor);
  return stored;
}

// Searches by name without creating a record or taking a use, so a reference obtained here must
// not be paired with a remove. An unknown name returns 0 without a log entry, as that is an
// ordinary answer.
int PRESParticipantStringTable_lookup(PRESParticipantStringTable *me, REDAWeakReference *weakReference,
                                      const char *name, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupStringWeakReference";
  PRES_precondition(SUB, METHOD, me == nullptr || weakReference == nullptr || name == nullptr || worker == nullptr,
                    "me == (0) || weakReference == (0) || name == (0) || worker == (0)", return 0);
  // No stored name can be this long, so the answer is simply "not found", where add treats the
  // same length as a broken precondition.
  if (std::strlen(name) > static_cast<size_t>(PRES_PARTICIPANT_STRING_LENGTH_MAX)) return 0;
  REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, METHOD,
                                                        PRES_STRING_TABLE_NAME, false);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (REDACursor_gotoKeyEqual(cursor, nullptr, name)) {
    if (REDACursor_lookupWeakReference(cursor, nullptr, weakReference)) {
      ok = 1;
    } else {
      logTable(METHOD, PRESLog_GET_WEAK_REFERENCE_FAILURE_s);
    }
  }
  REDACursor_finish(cursor);
  return ok;
}

// Gives back one use and deletes the record when none is left. With a count of 2 the first call
// leaves 1 and the record stays; the second reaches 0 and removes it. The table is locked because
// the record may go.
int PRESParticipantStringTable_remove(PRESParticipantStringTable *me, const REDAWeakReference *weakReference,
                                      REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_removeStringWeakReference";
  PRES_precondition(SUB, METHOD, me == nullptr || weakReference == nullptr || worker == nullptr,
                    "me == (0) || weakReference == (0) || worker == (0)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(me->cursorPerWorker, worker, METHOD,
                                                        PRES_STRING_TABLE_NAME, true);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, weakReference)) {
    logTable(METHOD, PRESLog_GOTO_WR_FAILURE_s);
  } else if (auto *rw = static_cast<PRESParticipantStringRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else if (--rw->useCount > 0) {
    // Other users remain, so giving back the use is all there is to do.
    ok = 1;
  } else if (REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    ok = 1;
  } else {
    ++rw->useCount;  // the record stays, and with it the use it was not freed of
    logTable(METHOD, PRESLog_REMOVE_RECORD_FAILURE_s);
  }
  REDACursor_finish(cursor);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// The participant's table

PRESParticipantStringTable PRESParticipant_getStringTable(const PRESParticipant *me) {
  if (me == nullptr) return PRESParticipantStringTable{};
  // A copy of the handles, not of the table: operations on the view act on the participant's own
  // records.
  return PRESParticipantStringTable{me->stringTable, me->stringCursorPerWorker, me->recordEa};
}

namespace {
// The flag keeps a null participant distinct from one whose string table was not created, as both
// yield null handles.
PRESParticipantTableView<PRESParticipantStringTable> viewOf(const PRESParticipant *me) {
  return {PRESParticipant_getStringTable(me), me == nullptr};
}
}  // namespace

int PRESParticipant_addStringWeakReference(PRESParticipant *me, int *failReason, REDAWeakReference *weakReference,
                                           const char *name, REDAWorker *worker) {
  auto v = viewOf(me);
  return PRESParticipantStringTable_add(v.get(), failReason, weakReference, name, worker);
}

int PRESParticipant_changeCountInStringWeakReference(PRESParticipant *me, const REDAWeakReference *stringWR,
                                                     int32_t change, REDAWorker *worker) {
  auto v = viewOf(me);
  return PRESParticipantStringTable_changeCount(v.get(), stringWR, change, worker);
}

int PRESParticipant_copyStringFromStringWeakReference(PRESParticipant *me, char *name, int32_t maxLength,
                                                      const REDAWeakReference *weakReference, REDAWorker *worker) {
  auto v = viewOf(me);
  return PRESParticipantStringTable_copy(v.get(), name, maxLength, weakReference, worker);
}

const char *PRESParticipant_getStringFromStringWeakReference(PRESParticipant *me,
                                                             const REDAWeakReference *weakReference,
                                                             REDAWorker *worker) {
  auto v = viewOf(me);
  return PRESParticipantStringTable_get(v.get(), weakReference, worker);
}

int PRESParticipant_lookupStringWeakReference(PRESParticipant *me, REDAWeakReference *weakReference,
                                              const char *name, REDAWorker *worker) {
  auto v = viewOf(me);
  return PRESParticipantStringTable_lookup(v.get(), weakReference, name, worker);
}

// Gives back a use taken through PRESParticipant_addStringWeakReference.
int PRESParticipant_removeStringWeakReference(PRESParticipant *me, const REDAWeakReference *weakReference,
                                              REDAWorker *worker) {
  auto v = viewOf(me);
  return PRESParticipantStringTable_remove(v.get(), weakReference, worker);
}
