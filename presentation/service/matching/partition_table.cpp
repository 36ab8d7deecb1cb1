/*
 * Stores each partition list once as a table record keyed by its text, with a count of the holders
 * that refer to it, and decides whether two holders' lists match. Creation sets the key size and
 * the per-worker cursors that the other operations depend on, so it must succeed before they can
 * run. Adding and removing lock the table and change the count; moving a holder to another list is
 * built from lookup, add and remove. Matching reads both holders' texts through two cursors, then
 * applies the service's two default-partition settings. Each operation finishes its cursors
 * through a scope object on every return path.
 */
#include "presentation/service/matching/partition_table.h"

#include <cstring>
#include <memory>
#include <new>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/string.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"

const char *const PRES_PARTITION_TABLE_NAME = "pres partition";

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
const QEXLogMessage PARTITION_TOO_SMALL = {QEXLog_makeId(M, 4, 0x001),
                                           "!partition sequence not large enough to be copied\n"};

const char *const TABLE = PRES_PARTITION_TABLE_NAME;

// Both parts must hold: a reference without a manager, or with the invalid index, stands for the
// default partition and has no record to go to.
bool isValid(const REDAWeakReference *wr) {
  return wr->_manager != nullptr && wr->_referentIndex != REDA_WEAK_REFERENCE_INDEX_INVALID;
}

// Finishes the started cursors when the operation returns, last started first.
struct CursorScope {
  // There is room for two cursors and push does not check the bound, so an operation may hand over
  // at most two. Matching is the one that uses both places.
  REDACursor *cursors[2] = {};
  int count = 0;
  void push(REDACursor *c) { cursors[count++] = c; }
  ~CursorScope() {
    while (count > 0) REDACursor_finish(cursors[--count]);
  }
};

REDACursor *start(REDACursorPerWorker *perWorker, REDAWorker *worker, const char *method, bool lock) {
  return PRESParticipantTable_startCursor(perWorker, worker, method, TABLE, lock);
}

// The worker's first cursor on the table, started (and locked when asked) and handed to the scope;
// null after a logged failure.
REDACursor *startFirstCursor(CursorScope *scope, PRESPsService *me, REDAWorker *worker, const char *method,
                             bool lock) {
  // The condition given to the macro is the failing one: when it is true, the given return
  // statement runs. A null slot here means the table has not been created or has already been
  // destroyed.
  PRES_precondition(SUB, method, me->tables._partitionCursorPerWorker == nullptr,
                    "me->_partitionCursorPerWorker == (0)", return nullptr);
  REDACursor *cursor = start(me->tables._partitionCursorPerWorker, worker, method, lock);
  // Only a started cursor goes into the scope, so the destructor never finishes a null one.
  if (cursor != nullptr) scope->push(cursor);
  return cursor;
}

// The record's text, read through the cursor; null after a logged failure.
const char *gotoText(REDACursor *cursor, const REDAWeakReference *wr, const char *method) {
  // The cursor has to stand on the record before its key can be read. The returned text is the
  // pointer the cursor gives, not a copy, so callers use it before their scope finishes the
  // cursor.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, wr)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, TABLE);
    return nullptr;
  }
  const auto *text = static_cast<const char *>(REDACursor_getKey(cursor));
  if (text == nullptr) PRES_logError(SUB, method, &PRESLog_GET_KEY_FAILURE_s, TABLE);
  return text;
}

// The text of a holder: its record's, or the empty text (the default partition).
bool holderText(const char **text, REDACursor *cursor, const REDAWeakReference *wr, const char *method) {
  // The default partition has no record, so the cursor is left where it is and the call still
  // succeeds. A false result therefore means a failed read, not an empty list.
  if (!isValid(wr)) {
    *text = "";
    return true;
  }
  *text = gotoText(cursor, wr, method);
  return *text != nullptr;
}

bool fitsTable(const PRESPsService *me, const PRESPartitionQosPolicy *partition) {
  // The sum is widened to 64 bits so that a length of 4294967295 becomes 4294967296 instead of
  // wrapping to 0 and passing. The added 1 is the terminator: with a maximum of 256, a text of 255
  // characters fits and one of 256 does not.
  return static_cast<int64_t>(partition->_length) + 1 <= me->partitionMaximumCumulativeLength;
}

}  // namespace

// Gives the table its key order, so both texts must be terminated. Length decides first: "b" sorts
// before "aa", although strcmp alone would put it after. Only bytes up to the terminator count, so
// whatever follows it in the fixed key area does not affect equality.
int32_t PRESPsQosTable_comparePartitionKey(const void *left, const void *right) {
  const char *l = static_cast<const char *>(left);
  const char *r = static_cast<const char *>(right);
  const size_t ll = std::strlen(l);
  const size_t rl = std::strlen(r);
  if (ll != rl) return ll < rl ? -1 : 1;
  const int c = std::strcmp(l, r);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void PRESPsQosTable_printPartitionKey(const void *key, const char *description, int32_t indent) {
  REDAString_printLabel(description, indent);
  QEXLog_printf("%s\n", key == nullptr ? "NULL" : static_cast<const char *>(key));
}

void PRESPsQosTable_printPartitionRW(const void *rw, const char *description, int32_t indent) {
  REDAString_printLabel(description, indent);
  if (rw == nullptr) {
    QEXLog_printf("NULL\n");
    return;
  }
  QEXLog_printf("%d\n", static_cast<const PRESPsQosTablePartitionRW *>(rw)->referenceCount);
}

int PRESPsQosTable_createPartitionTable(PRESPsService *me, const PRESPsServiceProperty *property,
                                        REDADatabase *database, REDAExclusiveArea *tableEa, REDAWorker *worker) {
  const char *const METHOD = "PRESPsQosTable_createPartitionTable";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, property == nullptr, "property == (0)", return 0);
  PRES_precondition(SUB, METHOD, database == nullptr, "database == (0)", return 0);
  PRES_precondition(SUB, METHOD, property->partitionMaxCumulativeLength < 1,
                    "property->partitionMaxCumulativeLength < 1", return 0);
  // Stored before the key is defined because it is the key size. Later the same value limits the
  // texts that are accepted and sizes the key buffer when a record is added.
  me->partitionMaximumCumulativeLength = property->partitionMaxCumulativeLength;
  REDAOrderedDataType key;
  REDAOrderedDataType_define(&key, me->partitionMaximumCumulativeLength, 1, &PRESPsQosTable_comparePartitionKey,
                             &PRESPsQosTable_printPartitionKey);
  REDAOrderedDataType rw;
  REDAOrderedDataType_define(&rw, sizeof(PRESPsQosTablePartitionRW), alignof(PRESPsQosTablePartitionRW),
                             &PRESParticipantTable_compareLeadingCount, &PRESPsQosTable_printPartitionRW);
  const REDAFastBufferPoolGrowthProperty growth = {2, -1, -1};
  // Two cursors per worker let matching stand on two records at once. The other operations use
  // only the first.
  REDACursorPerWorker *cursors[2] = {};
  if (!PRESParticipantTable_create(database, &me->tables.partitionTable, cursors, 2, TABLE, &key, nullptr, &rw,
                                   nullptr, tableEa, nullptr, nullptr, &growth, METHOD, worker)) {
    return 0;
  }
  // The slots are filled only after the table exists; until then, starting a first cursor is
  // refused by its null check.
  me->tables._partitionCursorPerWorker = cursors[0];
  me->tables._partitionCompareCursorPerWorker = cursors[1];
  return 1;
}

void PRESPsQosTable_destroyPartitionTable(PRESPsService *me, REDAWorker *worker) {
  if (me == nullptr || me->_database == nullptr) return;
  REDACursorPerWorker *cursors[2] = {me->tables._partitionCursorPerWorker,
                                     me->tables._partitionCompareCursorPerWorker};
  PRESParticipantTable_destroy(me->_database, &me->tables.partitionTable, cursors, 2, worker);
  // Clearing the slots makes later operations fail their precondition instead of starting cursors
  // on a removed table.
  me->tables._partitionCursorPerWorker = nullptr;
  me->tables._partitionCompareCursorPerWorker = nullptr;
}

int PRESPsQosPolicy_addPartition(PRESPsService *me, int *resultCode, REDAWeakReference *partitionWR,
                                 const PRESPartitionQosPolicy *partition, REDAWorker *worker) {
  const char *const METHOD = "PRESPsQosPolicy_addPartition";
  // The result starts as an error and becomes OK only on the last step, so every early return
  // below already reports failure.
  PRESParticipantTable_setFailReason(resultCode, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || partitionWR == nullptr || partition == nullptr || worker == nullptr,
                    "me == (0) || partitionWR == (0) || partition == (0) || worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, partition->str == nullptr, "partition->name.str == (0)", return 0);
  PRES_precondition(SUB, METHOD, !fitsTable(me, partition),
                    "partition->name._length + 1 > me->partitionMaximumCumulativeLength", return 0);
  // The stored length drives the size check and the copy, while key comparison stops at the
  // terminator, so the two must agree. A text "A", a zero byte and "B" with length 3 is refused,
  // because strlen gives 1.
  PRES_precondition(SUB, METHOD, std::strlen(partition->str) != partition->_length,
                    "strlen(partition->name.str) != partition->name._length", return 0);
  CursorScope scope;
  // The table is locked from the search to the count change or insertion, so two workers adding
  // the same new text cannot both miss it and both insert.
  REDACursor *cursor = startFirstCursor(&scope, me, worker, METHOD, true);
  if (cursor == nullptr) return 0;

  if (REDACursor_gotoKeyEqual(cursor, nullptr, partition->str)) {
    auto *rw = static_cast<PRESPsQosTablePartitionRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, TABLE);
      return 0;
    }
    // The reference is fetched before the count goes up, so a failure here leaves the count as it
    // was. The read-write area is still open and has to be finished before returning.
    if (!REDACursor_getWeakReference(cursor, nullptr, partitionWR)) {
      REDACursor_finishReadWriteArea(cursor);
      PRES_logError(SUB, METHOD, &PRESLog_GET_WEAK_REFERENCE_FAILURE_s, TABLE);
      return 0;
    }
    ++rw->referenceCount;
    REDACursor_finishReadWriteArea(cursor);
  } else {
    // The key area is read as the table's whole key size: a shorter source goes through a buffer
    // of that size first.
    const auto keySize = static_cast<size_t>(me->partitionMaximumCumulativeLength);
    std::unique_ptr<char[]> scratch;
    const char *key = partition->str;
    if (partition->_maximum < keySize) {
      // The buffer is zero-filled, so the bytes after the text are defined when the whole key area
      // is read. With a key size of 256 and "A,B" in a 4-byte source, 4 bytes are copied and 252
      // stay zero. A source whose maximum already covers the key size is passed directly.
      scratch.reset(new (std::nothrow) char[keySize]());
      if (scratch == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, TABLE);
        return 0;
      }
      // The copy includes the terminator and cannot overrun the buffer, because the length plus 1
      // was checked against the same maximum on entry.
      std::memcpy(scratch.get(), partition->str, partition->_length + 1u);
      key = scratch.get();
    }
    int alreadyExists = 0;
    auto *rw = static_cast<PRESPsQosTablePartitionRW *>(REDACursor_assertAndModifyReadWriteArea(
        cursor, nullptr, &alreadyExists, partitionWR, key, nullptr, me->_tableEa));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, TABLE);
      return 0;
    }
    // A new record starts at 1, which is the reference handed to this caller; the caller gives it
    // back with one remove.
    rw->referenceCount = 1;
    REDACursor_finishReadWriteArea(cursor);
  }
  PRESParticipantTable_setFailReason(resultCode, PRES_RETCODE_OK);
  return 1;
}

int PRESPsQosTable_lookupPartition(PRESPsService *me, REDAWeakReference *partitionWR,
                                   const PRESPartitionQosPolicy *partition, REDAWorker *worker) {
  const char *const METHOD = "PRESPsQosTable_lookupPartition";
  PRES_precondition(SUB, METHOD, me == nullptr || partitionWR == nullptr || partition == nullptr ||
                                     partition->str == nullptr || worker == nullptr,
                    "me == (0) || partitionWR == (0) || partition == (0) || worker == (0)", return 0);
  CursorScope scope;
  REDACursor *cursor = startFirstCursor(&scope, me, worker, METHOD, false);
  if (cursor == nullptr) return 0;
  // A missing text is an ordinary answer and is not logged, unlike the failure below, but both
  // return 0. Since no count is taken, the reference found here does not keep the record alive.
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, partition->str)) return 0;
  // Every record got its reference when it was added; the table stays unlocked.
  if (!REDACursor_lookupWeakReference(cursor, nullptr, partitionWR)) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_WEAK_REFERENCE_FAILURE_s, TABLE);
    return 0;
  }
  return 1;
}

namespace {

// Adds delta to the count of the record the reference names; with removeAtZero, a count no longer
// above 0 removes the record.
int changeReferenceCount(PRESPsService *me, const REDAWeakReference *partitionWR, int32_t delta, bool lock,
                         bool removeAtZero, const char *method, REDAWorker *worker) {
  PRES_precondition(SUB, method, me == nullptr || partitionWR == nullptr || worker == nullptr,
                    "me == (0) || partition == (0) || worker == (0)", return 0);
  CursorScope scope;
  REDACursor *cursor = startFirstCursor(&scope, me, worker, method, lock);
  if (cursor == nullptr) return 0;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, partitionWR)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, TABLE);
    return 0;
  }
  auto *rw = static_cast<PRESPsQosTablePartitionRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, TABLE);
    return 0;
  }
  rw->referenceCount += delta;
  // The decision is kept in a local because the count is not read again once the area is finished.
  // With a delta of -1, a count of 2 becomes 1 and the record stays, while a count of 1 becomes 0
  // and the record goes.
  const bool remove = removeAtZero && rw->referenceCount <= 0;
  REDACursor_finishReadWriteArea(cursor);
  // The removal acts on the record the cursor still stands on, after its read-write area has been
  // finished.
  if (remove && !REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, method, &PRESLog_REMOVE_RECORD_FAILURE_s, TABLE);
    return 0;
  }
  return 1;
}

}  // namespace

int PRESPsQosTable_incrementPartitionReferenceCount(PRESPsService *me, const REDAWeakReference *partitionWR,
                                                    REDAWorker *worker) {
  return changeReferenceCount(me, partitionWR, 1, false, false, "PRESPsQosTable_incrementPartitionReferenceCount",
                              worker);
}

// Runs with the table locked, as adding does, so a record cannot be removed between an adder's
// search and its count change.
int PRESPsQosTable_removePartition(PRESPsService *me, const REDAWeakReference *partitionWR, REDAWorker *worker) {
  return changeReferenceCount(me, partitionWR, -1, true, true, "PRESPsQosTable_removePartition", worker);
}

int PRESPsQosTable_copyPartitionString(PRESPsService *me, PRESPartitionQosPolicy *destination,
                                       const REDAWeakReference *partitionWR, REDAWorker *worker) {
  const char *const METHOD = "PRESPsQosTable_copyPartitionString";
  PRES_precondition(SUB, METHOD, me == nullptr || destination == nullptr || partitionWR == nullptr ||
                                     worker == nullptr,
                    "me == (0) || partition == (0) || partitionWR == (0) || worker == (0)", return 0);
  CursorScope scope;
  REDACursor *cursor = startFirstCursor(&scope, me, worker, METHOD, false);
  if (cursor == nullptr) return 0;
  const char *text = gotoText(cursor, partitionWR, METHOD);
  if (text == nullptr) return 0;
  const size_t length = std::strlen(text);
  // The destination needs room for the terminator too: "A,B" needs a maximum of at least 4. On
  // refusal neither its buffer nor its length has been changed.
  if (destination->str == nullptr || length + 1 > destination->_maximum) {
    PRES_logError(SUB, METHOD, &PARTITION_TOO_SMALL);
    return 0;
  }
  std::memcpy(destination->str, text, length + 1);
  // The length leaves out the terminator, which is the form that adding a partition requires, so a
  // copied list can be added again as it is.
  destination->_length = static_cast<uint32_t>(length);
  return 1;
}

// Keeps the holder owning exactly one reference, or none for the default partition. The four cases
// are valid to empty, valid to the same list, valid to another list, and default to anything. The
// holder's reference is overwritten only after the table operations for its case have succeeded.
int PRESPsService_updateGroupPartition(PRESPsService *me, REDAWeakReference *partitionWR,
                                       const PRESPartitionQosPolicy *partition, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_updateGroupPartition";
  PRES_precondition(SUB, METHOD, me == nullptr || partitionWR == nullptr || partition == nullptr || worker == nullptr,
                    "me == (0) || partitionWR == (0) || partition == (0) || worker == (0)", return 0);
  // Zero length, a null string and a leading terminator all mean the default partition, so none of
  // them reaches the add, which refuses a null string.
  const bool empty = partition->_length == 0 || partition->str == nullptr || partition->str[0] == '\0';
  if (!empty && !fitsTable(me, partition)) return 0;
  if (isValid(partitionWR)) {
    if (empty) {
      if (!PRESPsQosTable_removePartition(me, partitionWR, worker)) return 0;
      // Done only after the count was dropped, so that a failed remove leaves the holder with its
      // old reference.
      REDAWeakReference_setInvalid(partitionWR);
      return 1;
    }
    REDAWeakReference current;
    // When the text leads to the record already held, nothing changes, and the lookup took no
    // reference that would have to be given back. A failed lookup simply falls through to the add.
    if (PRESPsQosTable_lookupPartition(me, &current, partition, worker) &&
        REDAWeakReference_compare(&current, partitionWR) == 0) {
      return 1;
    }
    REDAWeakReference added;
    // The new list is added before the old one is dropped, so a failed add leaves the holder
    // untouched. Moving the only holder of "A" to a new list "B" creates "B" with count 1, then
    // takes "A" from 1 to 0 and removes it.
    if (!PRESPsQosPolicy_addPartition(me, nullptr, &added, partition, worker)) return 0;
    if (!PRESPsQosTable_removePartition(me, partitionWR, worker)) {
      // Give the new reference back, so that the holder keeps exactly the one it had.
      PRESPsQosTable_removePartition(me, &added, worker);
      return 0;
    }
    *partitionWR = added;
    return 1;
  }
  REDAWeakReference added;
  // Moving from default to default skips the add, so this invalid value is what gets stored in the
  // holder.
  REDAWeakReference_setInvalid(&added);
  if (!empty && !PRESPsQosPolicy_addPartition(me, nullptr, &added, partition, worker)) return 0;
  *partitionWR = added;
  return 1;
}

int PRESPsService_copyGroupPartition(PRESPsService *me, PRESPartitionQosPolicy *destination,
                                     const REDAWeakReference *partitionWR, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_copyGroupPartition";
  PRES_precondition(SUB, METHOD, me == nullptr || destination == nullptr || partitionWR == nullptr,
                    "me == (0) || partition == (0) || partitionWR == (0)", return 0);
  if (!isValid(partitionWR)) {
    destination->_length = 0;
    // A destination with no buffer or no room still succeeds; only its length is set to 0.
    if (destination->str != nullptr && destination->_maximum > 0) destination->str[0] = '\0';
    return 1;
  }
  return PRESPsQosTable_copyPartitionString(me, destination, partitionWR, worker);
}

int PRESPsService_matchPartitions(PRESPsService *me, const REDAWeakReference *remotePartitionWR,
                                  const REDAWeakReference *localPartitionWR, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_matchPartitions";
  PRES_precondition(SUB, METHOD, me == nullptr || remotePartitionWR == nullptr || localPartitionWR == nullptr,
                    "me == (0) || remotePartitionWR == (0) || localPartitionWR == (0)", return 0);
  // Two default holders match whatever the service settings are, and the table is not read at all.
  // All other pairs are compared as comma-separated lists.
  if (!isValid(remotePartitionWR) && !isValid(localPartitionWR)) return 1;
  return PRESPsQosTable_hasMatchingStringElement(me, remotePartitionWR, localPartitionWR, ',', worker);
}

// Tries the rules from cheapest to most special: a default holder when the default matches all, a
// direct element match, lists made only of patterns, and finally an empty element. A result of 0
// means either no match or a failure, which the return value alone does not tell apart.
int PRESPsQosTable_hasMatchingStringElement(PRESPsService *me, const REDAWeakReference *leftWR,
                                            const REDAWeakReference *rightWR, char delimiter, REDAWorker *worker) {
  const char *const METHOD = "PRESPsQosTable_hasMatchingStringElement";
  PRES_precondition(SUB, METHOD, me == nullptr || leftWR == nullptr || rightWR == nullptr || worker == nullptr,
                    "me == (0) || left == (0) || right == (0) || worker == (0)", return 0);
  const bool matchesAll = me->defaultPartitionMatchesAll != 0;
  const bool patternsExclude = me->patternsExcludeDefaultPartition != 0;
  CursorScope scope;
  REDACursor *left = startFirstCursor(&scope, me, worker, METHOD, false);
  if (left == nullptr) return 0;
  // The second cursor comes from the other per-worker slot, so that reading the right text does
  // not move the left cursor off the record whose text is still in use.
  REDACursor *right = start(me->tables._partitionCompareCursorPerWorker, worker, METHOD, false);
  if (right == nullptr) return 0;
  scope.push(right);

  const char *const E = "";
  const char *l = nullptr;
  const char *r = nullptr;
  // With this setting a default holder matches without its partner's list being read. It also
  // means that, past the same test for the right side, both references are valid whenever the
  // setting is on; a default holder gets further only when it is off, and is then compared as the
  // empty text.
  if (!isValid(leftWR) && matchesAll) return 1;
  if (!holderText(&l, left, leftWR, METHOD)) return 0;
  if (!isValid(rightWR) && matchesAll) return 1;
  if (!holderText(&r, right, rightWR, METHOD)) return 0;

  if (REDAString_hasMatchingPatternElement(l, r, delimiter)) return 1;
  if (!patternsExclude) {
    // A default holder never counts as patterns only, whatever the helper would say of an empty
    // text, because validity is tested first.
    const bool lp = isValid(leftWR) && REDAString_hasPatternsOnly(l, delimiter);
    const bool rp = isValid(rightWR) && REDAString_hasPatternsOnly(r, delimiter);
    // Each pattern-only list is replaced by the empty text and compared again, so two such lists
    // come down to empty against empty. If the default matches all, they match without that
    // comparison.
    if (lp && rp) return matchesAll ? 1 : REDAString_hasMatchingPatternElement(E, E, delimiter);
    // Only the right list is replaced here: the left text is tested against the empty one, so a
    // default left holder is compared as empty against empty. The next line mirrors this for the
    // left list. The argument order stays left then right throughout.
    if (rp) return matchesAll || REDAString_hasMatchingPatternElement(l, E, delimiter) ? 1 : 0;
    if (lp) return matchesAll || REDAString_hasMatchingPatternElement(E, r, delimiter) ? 1 : 0;
  }
  // Reached when patterns exclude the default partition or when neither list is patterns only.
  // Both holders have records here if the default matches all, so this looks for an empty element
  // inside a stored list and lets it match everything, as a default holder does above.
  if (matchesAll &&
      (REDAString_hasMatchingElement(r, E, delimiter) || REDAString_hasMatchingElement(l, E, delimiter))) {
    return 1;
  }
  return 0;
}
