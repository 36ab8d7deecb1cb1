// The routine table-access messages of the participant's tables and the cursor start every
// participant table operation begins with.
#pragma once

#include "containers/cursor.h"
#include "containers/database.h"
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

// The worker's cursor of a table, started (and, with lock, the table locked). Logs "!start %s" or
// "!lock %s" with the table name under method and returns null on failure, with no cursor left
// started.
REDACursor *PRESParticipantTable_startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker,
                                             const char *method, const char *tableName, bool lock);

// A view of a participant's table (or registry) that is null for a null participant, so that the
// operation's precondition reports the null participant.
template <typename T>
struct PRESParticipantTableView {
  T view{};
  bool null = true;
  T *get() { return null ? nullptr : &view; }
};

// The hash of keys that begin with a weak reference: the sum of its words (the referent's
// address folded to 32 bits, slot, epoch) modulo the bucket count, never negative.
int PRESParticipantTable_hashWeakReference(const void *key, int32_t bucketCount);
