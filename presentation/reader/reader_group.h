// The subscriber group as the function interface's subscriber sees it: group access (a per-worker
// position in the group sample list while the subscriber orders its samples across its readers),
// the iteration behind the subscriber's list of data readers, the explicit data-on-readers
// listener call and status-change mask, the request to notify the readers of data available, and
// the group's instance handle and exclusive area with locking and unlocking.
//
// A reader iteration runs begin, next until it answers null, end, with the group locked from its
// begin to its end. Its iterator is the worker's group sample iterator while the worker is inside
// ordered group access, else a started cursor on "pres psReader" (its records are keyed by their
// group's object id first, so the readers of one group lie together).
//
// A result code, where an operation takes one, may be null; it is set to ERROR on entry.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/status/endpoint_status.h"

struct REDAExclusiveArea;
struct REDAWorker;

// The result code of an end of group access that no begin on the worker opened.
constexpr int32_t PRES_RETCODE_GROUP_ACCESS_NOT_BEGUN = 0x020D1012;

// Group access. Only a subscriber with group access scope (or higher) and ordered access keeps
// positions; for any other both succeed and change nothing. Begins nest per worker: the outermost
// places the worker's iterator on the oldest sample of the group sample list, the matching end
// releases it. Both need the subscriber enabled ("%s already destroyed").
int PRESPsReaderGroup_beginAccess(PRESPsReaderGroup *me, int *failReason, REDAWorker *worker);
int PRESPsReaderGroup_endAccess(PRESPsReaderGroup *me, int *failReason, REDAWorker *worker);

// Locks the subscriber and hands out the iterator (see above). count, when given, is an upper bound
// of what the iteration yields: the local reader count, or the group sample list's run count in
// ordered mode. 0 when locking or making the iterator failed (the subscriber left unlocked).
int PRESPsReaderGroup_beginGetPsReaders(PRESPsReaderGroup *me, void **iterator, int32_t *count, REDAWorker *worker);
// The worker's reader-table cursor, started and placed before the first record, with the local
// reader count when asked for; null on failure.
REDACursor *PRESPsReaderGroup_getPsReaders(PRESPsReaderGroup *me, int32_t *count, REDAWorker *worker);
// The next reader of the iteration, or null at its end (result code OK) or after a logged failure
// (result code ERROR). In ordered mode a reader comes once per run of its samples in the requested
// states, in reception order; else each reader of the subscriber at most once, in key order, when
// it is enabled and its store holds samples in the states (every reader when stateCheck is 0).
PRESPsReader *PRESPsReaderGroup_getNextPsReader(PRESPsReaderGroup *me, int *failReason, void *iterator,
                                                int32_t stateCheck, uint32_t sampleStateMask,
                                                uint32_t viewStateMask, uint32_t instanceStateMask,
                                                REDAWorker *worker);
// Ends the iteration: the ordered position back where the begin found it, or the cursor finished;
// then the subscriber unlocked.
int PRESPsReaderGroup_endGetPsReaders(PRESPsReaderGroup *me, void *iterator, REDAWorker *worker);
// Finishes a reader-table cursor of PRESPsReaderGroup_getPsReaders.
void PRESPsReaderGroup_returnPsReaderIterator(REDACursor *cursor);

// Data on readers (0x0004 in mask) to the subscriber's listener, or the service's; the pending
// mark stays set when nobody takes it, and the subscriber's condition loses the bit either way.
// Other bits are ignored; a mask of 0 succeeds without looking at the subscriber.
int PRESPsReaderGroup_callListener(PRESPsReaderGroup *me, int *failReason, PRESStatusKind mask, REDAWorker *worker);
// 0x0004 while data on readers waits for a listener, else 0; nothing is cleared.
PRESStatusKind PRESPsReaderGroup_getStatusChange(PRESPsReaderGroup *me, REDAWorker *worker);
// Posts, due at once on the receive facade's event generator, the delivery of data available to
// the subscriber's readers that hold pending data; the listeners run later on the event thread.
int PRESPsReaderGroup_notifyPsReaders(PRESPsReaderGroup *me, REDAWorker *worker);

// The subscriber's GUID as a handle: each of its four words most significant octet first, length
// 16, valid.
void PRESPsReaderGroup_getInstanceHandle(const PRESPsReaderGroup *me, PRESInstanceHandle *handle);
// The exclusive area of the subscriber's record (also before it is enabled); null when it is being
// destroyed or cannot be reached.
REDAExclusiveArea *PRESPsReaderGroup_getEA(PRESPsReaderGroup *me, REDAWorker *worker);
// Enters ("!take semaphore") and leaves ("!give semaphore") that area through the worker. Unlocking
// leaves it in any state of the subscriber, so that a lock taken before its destruction began is
// given back; unlocking a subscriber whose record is gone succeeds.
int PRESPsReaderGroup_lock(PRESPsReaderGroup *me, REDAWorker *worker);
int PRESPsReaderGroup_unlock(PRESPsReaderGroup *me, REDAWorker *worker);
