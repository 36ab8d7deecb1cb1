/*
 * Holds the log messages for table operations and the plumbing that the participant's tables
 * share. Creation builds a table together with its per-worker cursors and falls back on the
 * destroy function when a cursor fails, so a caller gets all or nothing. Operations then obtain
 * their worker's started cursor through one helper and must finish it themselves. The remaining
 * functions hash, compare and print record areas by their raw bytes, so that tables with different
 * records can use them.
 */
#include "presentation/participant/participant_table_access.h"

#include <cstring>

#include "containers/cursor.h"
#include "containers/string.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
}  // namespace

// The messages up to the copy failure each take exactly one string, usually the table's name.
// Their numbers run upwards without a repeat, and a new message needs an unused one.
const QEXLogMessage PRESLog_START_CURSOR_FAILURE_s = {QEXLog_makeId(M, 1, 0x001), "!start %s\n"};
const QEXLogMessage PRESLog_LOCK_TABLE_FAILURE_s = {QEXLog_makeId(M, 1, 0x002), "!lock %s\n"};
const QEXLogMessage PRESLog_GOTO_WR_FAILURE_s = {QEXLog_makeId(M, 1, 0x003), "!goto WR %s\n"};
const QEXLogMessage PRESLog_MODIFY_FAILURE_s = {QEXLog_makeId(M, 1, 0x004), "!modify %s\n"};
const QEXLogMessage PRESLog_GET_KEY_FAILURE_s = {QEXLog_makeId(M, 1, 0x005), "!getKey %s\n"};
const QEXLogMessage PRESLog_GET_WEAK_REFERENCE_FAILURE_s = {QEXLog_makeId(M, 1, 0x006), "!getWeakReference %s\n"};
const QEXLogMessage PRESLog_REMOVE_RECORD_FAILURE_s = {QEXLog_makeId(M, 1, 0x007), "!remove record %s\n"};
const QEXLogMessage PRESLog_CREATE_TABLE_FAILURE_s = {QEXLog_makeId(M, 1, 0x008), "!create table %s\n"};
const QEXLogMessage PRESLog_CREATE_CURSOR_FAILURE_s = {QEXLog_makeId(M, 1, 0x009), "!create cursor per worker %s\n"};
const QEXLogMessage PRESLog_NAME_NOT_UNIQUE_s = {QEXLog_makeId(M, 1, 0x00A), "name '%s' is not unique\n"};
const QEXLogMessage PRESLog_ASSERT_FAILURE_s = {QEXLog_makeId(M, 1, 0x00B), "!assert %s\n"};
const QEXLogMessage PRESLog_CREATE_FAILURE_s = {QEXLog_makeId(M, 1, 0x00C), "!create %s\n"};
const QEXLogMessage PRESLog_DELETE_FAILURE_s = {QEXLog_makeId(M, 1, 0x00D), "!delete %s\n"};
const QEXLogMessage PRESLog_GET_FAILURE_s = {QEXLog_makeId(M, 1, 0x00E), "!get %s\n"};
const QEXLogMessage PRESLog_ANY_FAILURE_s = {QEXLog_makeId(M, 1, 0x00F), "!%s\n"};
const QEXLogMessage PRESLog_TEXT_s = {QEXLog_makeId(M, 1, 0x010), "%s\n"};
const QEXLogMessage PRESLog_GOTO_KEY_FAILURE_s = {QEXLog_makeId(M, 1, 0x011), "!goto key %s\n"};
const QEXLogMessage PRESLog_GET_READ_ONLY_AREA_FAILURE_s = {QEXLog_makeId(M, 1, 0x012), "!getReadOnlyArea %s\n"};
const QEXLogMessage PRESLog_COPY_IN_TABLE_FAILURE_s = {QEXLog_makeId(M, 1, 0x013), "!copy in table %s\n"};

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
// Takes no string, unlike the messages above, so it is logged without a table name.
const QEXLogMessage CREATE_WORKER_OBJECT_FAILURE = {QEXLog_makeId(M, 2, 0x011), "!create worker-specific object\n"};
}  // namespace

// Creates the table, then cursorCount cursors for it. The entries of cursors have to be null on
// entry: if one creation fails, destroy walks the whole array and treats every non-null entry as a
// cursor to free.
int PRESParticipantTable_create(REDADatabase *database, REDAWeakReference *table, REDACursorPerWorker **cursors,
                                int cursorCount, const char *name, const REDAOrderedDataType *key,
                                const REDAOrderedDataType *readOnlyArea, const REDAOrderedDataType *readWriteArea,
                                const REDAHashDefinition *hash, REDAExclusiveArea *tableEa,
                                REDARecordFinalizeFunction recordFinalize, void *recordFinalizeParam,
                                const REDAFastBufferPoolGrowthProperty *growth, const char *method,
                                REDAWorker *worker) {
  if (!REDADatabase_createTable(database, table, name, key, readOnlyArea, readWriteArea, hash, tableEa, nullptr,
                                nullptr, recordFinalize, recordFinalizeParam, growth, nullptr, worker)) {
    PRES_logError(SUB, method, &PRESLog_CREATE_TABLE_FAILURE_s, name);
    *table = REDAWeakReference{};
    return 0;
  }
  for (int i = 0; i < cursorCount; ++i) {
    cursors[i] = REDADatabase_createCursorPerWorker(database, table);
    if (cursors[i] == nullptr) {
      PRES_logError(SUB, method, &CREATE_WORKER_OBJECT_FAILURE);
      // Undoes the cursors made so far and the table. If the third of three fails, the first two
      // are destroyed and the null third is skipped.
      PRESParticipantTable_destroy(database, table, cursors, cursorCount, worker);
      return 0;
    }
  }
  return 1;
}

// Accepts a partly built or already destroyed table: null cursors are skipped, and a reference
// without a manager ends the work early. Both are cleared on the way out, which makes repeated
// calls harmless.
void PRESParticipantTable_destroy(REDADatabase *database, REDAWeakReference *table, REDACursorPerWorker **cursors,
                                  int cursorCount, REDAWorker *worker) {
  for (int i = 0; i < cursorCount; ++i) {
    if (cursors[i] != nullptr) {
      REDADatabase_destroyCursorPerWorker(database, cursors[i], worker);
      cursors[i] = nullptr;
    }
  }
  if (table->_manager == nullptr) {
    return;
  }
  // The per-worker cursors are gone by now, so a temporary one is bound just for the removal. The
  // table is locked before it is removed, and whatever was reached is undone in reverse order,
  // finish before unbind.
  REDACursor cursor{};
  if (REDADatabase_bindCursor(database, &cursor, table, worker)) {
    if (REDACursor_start(&cursor, nullptr)) {
      if (REDACursor_lockTable(&cursor, nullptr)) {
        REDACursor_removeTable(&cursor, nullptr, nullptr);
      }
      REDACursor_finish(&cursor);
    }
    REDACursor_unbind(&cursor, worker);
  }
  *table = REDAWeakReference{};
}

// Returns the worker's cursor, started and, if asked, with the table locked. The string table asks
// for the lock where records may be added or removed. A null result has been logged and leaves
// nothing to finish; otherwise the caller must call REDACursor_finish.
REDACursor *PRESParticipantTable_startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker,
                                             const char *method, const char *tableName, bool lock) {
  auto *cursor = perWorker == nullptr || worker == nullptr
                     ? nullptr
                     : static_cast<REDACursor *>(REDAWorker_assertObject(worker, perWorker->_objectPerWorker));
  if (cursor == nullptr || !REDACursor_start(cursor, nullptr)) {
    PRES_logError(PRESLog_SUBMODULE_PARTICIPANT, method, &PRESLog_START_CURSOR_FAILURE_s, tableName);
    return nullptr;
  }
  if (lock && !REDACursor_lockTable(cursor, nullptr)) {
    PRES_logError(PRESLog_SUBMODULE_PARTICIPANT, method, &PRESLog_LOCK_TABLE_FAILURE_s, tableName);
    // The cursor was already started, and the caller, seeing null, will not finish it.
    REDACursor_finish(cursor);
    return nullptr;
  }
  return cursor;
}

// Adds both halves of the manager's address, the index and the epoch. Address 0x100000010 gives 16
// + 1; with index 5 and epoch 2 the sum is 24, which is bucket 4 of 10. Unsigned wrap-around is
// harmless, since equal references still give equal sums.
int PRESParticipantTable_hashWeakReference(const void *key, int32_t bucketCount) {
  if (bucketCount <= 0) return 0;
  REDAWeakReference wr;
  // Copied out rather than cast, so the key's bytes need no particular alignment.
  std::memcpy(&wr, key, sizeof wr);
  auto address = reinterpret_cast<uintptr_t>(wr._manager);
  uint32_t sum = static_cast<uint32_t>(address) + static_cast<uint32_t>(address >> 32) + wr._referentIndex +
                 wr._referentEpochAtCreation;
  return static_cast<int>(sum % static_cast<uint32_t>(bucketCount));
}

// Works for any area that starts with an int32_t count; bytes behind it do not take part, so areas
// that differ only there compare as equal.
int32_t PRESParticipantTable_compareLeadingCount(const void *left, const void *right) {
  int32_t a = 0, b = 0;
  std::memcpy(&a, left, sizeof a);
  std::memcpy(&b, right, sizeof b);
  // Compares instead of subtracting, because a difference such as INT32_MIN - 1 would overflow.
  return a < b ? -1 : (a > b ? 1 : 0);
}

void PRESParticipantTable_printLeadingCount(const void *value, const char *, int32_t indent) {
  int32_t count = 0;
  std::memcpy(&count, value, sizeof count);
  REDAString_printIndent(indent);
  // Prints in hexadecimal, so a count of 26 appears as 0X1A and -1 as 0XFFFFFFFF.
  QEXLog_printf("%#X\n", static_cast<unsigned>(count));
}
