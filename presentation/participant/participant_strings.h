// The participant's "string" table: every name the participant keeps (types, topics, filters,
// flow controllers, remote topics and types) is interned once with a use count; other tables hold
// the record's weak reference instead of the text and compare that.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/ordered_data_type.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"

extern const char *const PRES_STRING_TABLE_NAME;  // "string"

// Longest name the table holds, in characters before the terminator.
constexpr int32_t PRES_PARTICIPANT_STRING_LENGTH_MAX = 255;

// Key: the zero-terminated name; bytes behind the terminator are not significant.
struct PRESParticipantStringKey {
  char name[PRES_PARTICIPANT_STRING_LENGTH_MAX + 1];
};
// Read-write area: the use count.
struct PRESParticipantStringRW {
  int32_t useCount;
};
static_assert(offsetof(PRESParticipantStringRW, useCount) == 0, "the count leads the area");

// What the string operations need of their owner: the table, the per-worker cursors and the area
// new records are asserted with. The participant embeds one.
struct PRESParticipantStringTable {
  REDAWeakReference table;
  REDACursorPerWorker *cursorPerWorker;
  REDAExclusiveArea *recordEA;
};

// The ordered types and hash of the table's areas.
int32_t PRESParticipantStringKey_compare(const void *left, const void *right);
void PRESParticipantStringKey_print(const void *value, const char *description, int32_t indent);
int PRESParticipantStringKey_hash(const void *key, int32_t bucketCount);

// Creates the table (guarded by tableEA) and its cursors; on failure logs, leaves nothing behind
// and returns 0.
int PRESParticipantStringTable_create(PRESParticipantStringTable *me, REDADatabase *database,
                                      REDAExclusiveArea *tableEA, REDAExclusiveArea *recordEA,
                                      const REDAFastBufferPoolGrowthProperty *growth, int32_t hashBucketCount,
                                      REDAWorker *worker);
// Removes the table and its cursors (records still in it are dropped with it).
void PRESParticipantStringTable_destroy(PRESParticipantStringTable *me, REDADatabase *database, REDAWorker *worker);

// The operations. me is the owner's table; each returns 1 on success, 0 on failure (get: the
// name or null). add writes the fail reason (may be null): OK, or error.
int PRESParticipantStringTable_add(PRESParticipantStringTable *me, int *failReason,
                                   REDAWeakReference *weakReference, const char *name, REDAWorker *worker);
int PRESParticipantStringTable_changeCount(PRESParticipantStringTable *me, const REDAWeakReference *stringWR,
                                           int32_t change, REDAWorker *worker);
int PRESParticipantStringTable_copy(PRESParticipantStringTable *me, char *name, int32_t maxLength,
                                    const REDAWeakReference *weakReference, REDAWorker *worker);
const char *PRESParticipantStringTable_get(PRESParticipantStringTable *me, const REDAWeakReference *weakReference,
                                           REDAWorker *worker);
int PRESParticipantStringTable_lookup(PRESParticipantStringTable *me, REDAWeakReference *weakReference,
                                      const char *name, REDAWorker *worker);
int PRESParticipantStringTable_remove(PRESParticipantStringTable *me, const REDAWeakReference *weakReference,
                                      REDAWorker *worker);

// The operations on a participant's own table.
struct PRESParticipant;
int PRESParticipant_addStringWeakReference(PRESParticipant *me, int *failReason, REDAWeakReference *weakReference,
                                           const char *name, REDAWorker *worker);
int PRESParticipant_changeCountInStringWeakReference(PRESParticipant *me, const REDAWeakReference *stringWR,
                                                     int32_t change, REDAWorker *worker);
int PRESParticipant_copyStringFromStringWeakReference(PRESParticipant *me, char *name, int32_t maxLength,
                                                      const REDAWeakReference *weakReference, REDAWorker *worker);
const char *PRESParticipant_getStringFromStringWeakReference(PRESParticipant *me,
                                                             const REDAWeakReference *weakReference,
                                                             REDAWorker *worker);
int PRESParticipant_lookupStringWeakReference(PRESParticipant *me, REDAWeakReference *weakReference,
                                              const char *name, REDAWorker *worker);
int PRESParticipant_removeStringWeakReference(PRESParticipant *me, const REDAWeakReference *weakReference,
                                              REDAWorker *worker);
// The view of a participant's string table (all null for a null participant).
PRESParticipantStringTable PRESParticipant_getStringTable(const PRESParticipant *me);
