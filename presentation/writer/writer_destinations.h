// A writer's liveliness and destinations: the explicit liveliness assertion, the resends of the
// writer's latest sample (to every destination or to given locators), the pooled locator lists
// handed to the locator-ping channel and to directed writes, the locators the writer's protocol
// writers send to, and the walk over the remote readers matched with the writer.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/cursor.h"
#include "containers/inline_list.h"
#include "netio/locator.h"
#include "platform/ntp_time.h"
#include "presentation/values/value_types.h"
#include "presentation/writer/ps_writer.h"

struct REDAWorker;

// Asserts the writer's liveliness: refreshes its last write time and, for user writers, the
// participant's liveliness; a manual-by-topic writer also asks its protocol writers to assert it.
// failReason (may be null) is 0x020D1001 on entry and is left so.
int PRESPsWriter_assertLiveliness(PRESPsWriter *me, int *failReason, REDAWorker *worker);

// Schedules count resends of the writer's latest sample, each after a random wait between
// minWait and maxWait. With locators in either policy (each may be null) the resends go to
// those locators only, under an event of their own; without, they go to every destination and
// merge with a pending resend whose window the new one encloses. A zero maxWait or count
// schedules nothing. failReason (may be null) is 0x020D1001 on entry and is left so.
int PRESPsWriter_resend(PRESPsWriter *me, int *failReason, const QEXNtpTime *minWait, const QEXNtpTime *maxWait,
                        int32_t count, const PRESLocatorQosPolicy *firstLocators,
                        const PRESLocatorQosPolicy *secondLocators, REDAWorker *worker);

// A list of the count locators (nodes QEXNetioLocatorInlineList) taken from the service's pools,
// its user data 0; null when a pool has none left (everything taken is back).
REDAInlineList *PRESPsWriter_getLocatorList(PRESPsWriter *me, const QEXNetioLocator *locators, int32_t count,
                                            REDAWorker *worker);
// Gives a list from PRESPsWriter_getLocatorList (or one a resend owned) and its nodes back.
void PRESPsWriter_returnLocatorList(PRESPsWriter *me, REDAInlineList *list, REDAWorker *worker);

// The number of locators the writer's protocol writers send to, best-effort ones first. With
// locators set (may be null: only counted), at most capacity of them are written; the answer is
// the full count all the same, so a caller whose array was too small learns the room it needs.
int32_t PRESPsWriter_getMatchedDestinations(PRESPsWriter *me, QEXNetioLocator *locators, int32_t capacity,
                                            REDAWorker *worker);

// The remote readers matched with the writer: begin locks the writer's exclusive area and hands
// out the iterator, end gives it back and unlocks. recordCount (may be null) is the number of
// match records of every writer of the service.
int PRESPsWriter_beginGetMatchingPsReaders(PRESPsWriter *me, REDACursor **iterator, int32_t *recordCount,
                                           REDAWorker *worker);
// The iterator alone, the locking left to the caller; null when the cursor cannot be started.
REDACursor *PRESPsWriter_getMatchingPsReaderIterator(PRESPsWriter *me, int32_t *recordCount, REDAWorker *worker);
// 1 with the next linked and compatible remote reader of this writer in handle (its GUID, length
// 16, valid); 0 at the end (the next call starts from the first record again) or after a failure.
int PRESPsWriter_getNextMatchingPsReader(PRESPsWriter *me, int *failReason, REDACursor *iterator,
                                         PRESTypePluginInstanceHandle *handle, REDAWorker *worker);
void PRESPsWriter_returnMatchingPsReaderIterator(REDACursor *iterator);
int PRESPsWriter_endGetMatchingPsReaders(PRESPsWriter *me, REDACursor *iterator, REDAWorker *worker);
