// The routine table-access messages of the participant's tables, the creation and removal of a
// table with its per-worker cursors, and the cursor start every participant table operation
// begins with.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/hashed_skiplist.h"
#include "containers/ordered_data_type.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "platform/log.h"

extern const QEXLogMessage PRESLog_START_CURSOR_FAILURE_s;        // "!start %s"
extern const QEXLogMessage PRESLog_LOCK_TABLE_FAILURE_s;          // "!lock %s"
extern const QEXLogMessage PRESLog_GOTO_WR_FAILURE_s;             // "!goto WR %s"
extern const QEXLogMessage PRESLog_MODIFY_FAILURE_s;              // "!modify %s"
extern const QEXLogMessage PRESLog_GET_KEY_FAILURE_s;             // "!getKey %s"
extern const QEXLogMessage PRESLog_GET_WEAK_REFERENCE_FAILURE_s;  // "!getWeakReference %s"
extern const QEXLogMessage PRESLog_REMOVE_RECORD_FAILURE_s;       // "!remove record %s"
extern const QEXLogMessage PRESLog_CREATE_TABLE_FAILURE_s;        // "!create table %s"
extern const QEXLogMessage PRESLog_CREATE_CURSOR_FAILURE_s;       // "!create cursor per worker %s"
extern const QEXLogMessage PRESLog_NAME_NOT_UNIQUE_s;             // "name '%s' is not unique"
extern const QEXLogMessage PRESLog_ASSERT_FAILURE_s;              // "!assert %s"
extern const QEXLogMessage PRESLog_CREATE_FAILURE_s;              // "!create %s"
extern const QEXLogMessage PRESLog_DELETE_FAILURE_s;              // "!delete %s"
extern const QEXLogMessage PRESLog_GET_FAILURE_s;                 // "!get %s"
extern const QEXLogMessage PRESLog_ANY_FAILURE_s;                 // "!%s"
extern const QEXLogMessage PRESLog_TEXT_s;                        // "%s"
extern const QEXLogMessage PRESLog_GOTO_KEY_FAILURE_s;            // "!goto key %s"
extern const QEXLogMessage PRESLog_GET_READ_ONLY_AREA_FAILURE_s;  // "!getReadOnlyArea %s"
extern const QEXLogMessage PRESLog_COPY_IN_TABLE_FAILURE_s;       // "!copy in table %s"

// Fail reasons of the participant's tables beside those of pres_log.h: no such entry (+8), the
// name is in use by an equal entry (+11), by a different type (+20).
constexpr int32_t PRES_RETCODE_NOT_FOUND = 0x020D1008;
constexpr int32_t PRES_RETCODE_ALREADY_EXISTS = 0x020D100B;
constexpr int32_t PRES_RETCODE_TYPE_NAME_TAKEN = 0x020D1014;

// Writes a fail reason the caller may not want (null).
inline void PRESParticipantTable_setFailReason(int *failReason, int value) {
  if (failReason != nullptr) *failReason = value;
}

// The order of two addresses (operations or objects) as unsigned numbers.
template <typename P>
int32_t PRESParticipantTable_compareAddress(P left, P right) {
  auto a = reinterpret_cast<uintptr_t>(left);
  auto b = reinterpret_cast<uintptr_t>(right);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The worker's cursor of a table, started (and, with lock, the table locked). Logs "!start %s" or
// "!lock %s" with the table name under method and returns null on failure, with no cursor left
// started.
REDACursor *PRESParticipantTable_startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker,
                                             const char *method, const char *tableName, bool lock);

// One table of the participant with cursorCount per-worker cursors (stored in cursors). On a
// failure it logs "!create table %s" or "!create worker-specific object" under method, removes
// what it made and returns 0.
int PRESParticipantTable_create(REDADatabase *database, REDAWeakReference *table, REDACursorPerWorker **cursors,
                                int cursorCount, const char *name, const REDAOrderedDataType *key,
                                const REDAOrderedDataType *readOnlyArea, const REDAOrderedDataType *readWriteArea,
                                const REDAHashDefinition *hash, REDAExclusiveArea *tableEa,
                                REDARecordFinalizeFunction recordFinalize, void *recordFinalizeParam,
                                const REDAFastBufferPoolGrowthProperty *growth, const char *method,
                                REDAWorker *worker);
// Destroys the cursors and removes the table, each when present, and clears them.
void PRESParticipantTable_destroy(REDADatabase *database, REDAWeakReference *table, REDACursorPerWorker **cursors,
                                  int cursorCount, REDAWorker *worker);

// A view of a participant's table (or registry) that is null for a null participant, so that the
// operation's precondition reports the null participant.
template <typename T>
struct PRESParticipantTableView {
  T view{};
  bool null = true;
  T *get() { return null ? nullptr : &view; }
};

// The order and print form ("%#X") of read-write areas that begin with a signed 32-bit count.
int32_t PRESParticipantTable_compareLeadingCount(const void *left, const void *right);
void PRESParticipantTable_printLeadingCount(const void *value, const char *description, int32_t indent);

// The hash of keys that begin with a weak reference: the sum of its words (the referent's
// address folded to 32 bits, slot, epoch) modulo the bucket count, never negative.
int PRESParticipantTable_hashWeakReference(const void *key, int32_t bucketCount);
