// The participant's waiters for topics ("topicSemaphore"): a thread that looks for a topic not
// yet enabled registers its worker's semaphore under the topic name and sleeps on it; enabling a
// topic gives the semaphores of everyone waiting for its name while holding the table's lock.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "platform/semaphore.h"

extern const char *const PRES_TOPIC_SEMAPHORE_TABLE_NAME;  // "topicSemaphore"

// One waiting worker: the name it waits for, then its semaphore. Compared bytewise, so the
// waiters of one name lie together, starting at (name, null).
struct PRESTopicSemaphoreKey {
  REDAWeakReference topicNameWR;
  QEXOsapiSemaphore *semaphore;
};
static_assert(sizeof(PRESTopicSemaphoreKey) == sizeof(REDAWeakReference) + sizeof(void *), "no padding");

int32_t PRESTopicSemaphoreKey_compare(const void *left, const void *right);

// Creates the table (its lock is the participant's record area) and its per-worker cursors.
int PRESParticipant_createTopicSemaphoreTable(REDAWeakReference *table, REDACursorPerWorker **cursorPerWorker,
                                              REDADatabase *database, REDAExclusiveArea *recordEA,
                                              const REDAFastBufferPoolGrowthProperty *growth, REDAWorker *worker);

// Each worker's binary semaphore for waiting, made on first use, destroyed with the descriptor.
REDAObjectPerWorker *PRESParticipant_createTopicSemaphorePerWorker(REDAWorkerFactory *factory);

// Checks, with the "topicSemaphore" table locked, whether what the caller waits for is there.
typedef bool (*PRESTopicWaitCheck)(void *param, REDAWorker *worker);

// Calls check with the "topicSemaphore" table locked and, while it answers false, waits on the
// worker's semaphore until the time-out (core time, relative; 0x7FFFFFFF seconds: no limit)
// has passed, checking again after each wake-up. A give left over from an earlier wait is drained
// before registering, and a wake-up that finds nothing waits again for the rest of the time-out,
// so only the time-out ends a wait without a match. The registration never outlives the call.
// Returns the last answer of check (false also on a failure, which is logged).
bool PRESParticipant_waitForTopicName(REDACursorPerWorker *semaphoreCursors, REDAObjectPerWorker *semaphorePerWorker,
                                      const REDAWeakReference *topicNameWR, const QEXNtpTime *timeout,
                                      PRESTopicWaitCheck check, void *param, REDAWorker *worker);

// Gives the semaphore of every worker waiting for the name. The caller holds the "topicSemaphore"
// table lock through cursor (started and locked), so that no waiter registers in between.
bool PRESParticipant_giveTopicWaiters(REDACursor *cursor, const REDAWeakReference *topicNameWR);
