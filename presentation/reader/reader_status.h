// What a reader offers around its statuses: a getter and a setter for each of the six statuses
// kept in its record (a clearing read also resets the status's bit in the reader's status
// condition), the mask of the statuses that changed since they were last read (data available
// among them), the explicit listener call with its data-available and data-on-readers rules, the
// cache and protocol statistics gathered from the reader's stores and protocol readers, the type
// plug-in's endpoint data, the record's exclusive area with lock and unlock, and the walk over the
// remote writers matched with the reader.
//
// Every operation takes the reader first and the worker last. A result code, where there is one,
// is set to 0x020D1001 on entry and left so: it means something only when the call fails.
#pragma once

#include <cstdint>

#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/status/endpoint_status.h"
#include "protocol/reader_statistics.h"

struct MIGRtpsGuid;
struct PRESPsReader;
struct REDACursor;
struct REDAExclusiveArea;
struct REDAWorker;

// The reader's protocol status: the local statistics of its protocol readers, then the cache
// status of its own store.
struct PRESDataReaderProtocolStatus {
  COMMENDLocalReaderStatistics statistics;
  PRESPsDataReaderCacheStatus cache;
};
// One matched writer's protocol status.
typedef COMMENDMatchedPublicationStatistics PRESMatchedPublicationProtocolStatus;

// ---------------------------------------------------------------------------------------------
// Statuses
// ---------------------------------------------------------------------------------------------
int PRESPsReader_getRequestedDeadlineMissedStatus(PRESPsReader *me, PRESRequestedDeadlineMissedStatus *status,
                                                  int clearChange, REDAWorker *worker);
int PRESPsReader_getRequestedIncompatibleQosStatus(PRESPsReader *me, PRESRequestedIncompatibleQosStatus *status,
                                                   int clearChange, REDAWorker *worker);
int PRESPsReader_getSampleRejectedStatus(PRESPsReader *me, PRESSampleRejectedStatus *status, int clearChange,
                                         REDAWorker *worker);
int PRESPsReader_getLivelinessChangedStatus(PRESPsReader *me, PRESLivelinessChangedStatus *status, int clearChange,
                                            REDAWorker *worker);
int PRESPsReader_getSampleLostStatus(PRESPsReader *me, PRESSampleLostStatus *status, int clearChange,
                                     REDAWorker *worker);
int PRESPsReader_getSubscriptionMatchStatus(PRESPsReader *me, PRESSubscriptionMatchStatus *status, int clearChange,
                                            REDAWorker *worker);

// Overwrite the whole status in any state; the status condition and the listeners are left alone.
int PRESPsReader_setRequestedDeadlineMissedStatus(PRESPsReader *me, int *failReason,
                                                  const PRESRequestedDeadlineMissedStatus *status,
                                                  REDAWorker *worker);
int PRESPsReader_setRequestedIncompatibleQosStatus(PRESPsReader *me, int *failReason,
                                                   const PRESRequestedIncompatibleQosStatus *status,
                                                   REDAWorker *worker);
int PRESPsReader_setSampleRejectedStatus(PRESPsReader *me, int *failReason, const PRESSampleRejectedStatus *status,
                                         REDAWorker *worker);
int PRESPsReader_setLivelinessChangedStatus(PRESPsReader *me, int *failReason,
                                            const PRESLivelinessChangedStatus *status, REDAWorker *worker);
int PRESPsReader_setSampleLostStatus(PRESPsReader *me, int *failReason, const PRESSampleLostStatus *status,
                                     REDAWorker *worker);
int PRESPsReader_setSubscriptionMatchStatus(PRESPsReader *me, int *failReason,
                                            const PRESSubscriptionMatchStatus *status, REDAWorker *worker);

// The statuses that changed since they were last read, and data available while the reader's
// flag is set; 0 for a reader that is not enabled.
PRESStatusKind PRESPsReader_getStatusChange(PRESPsReader *me, REDAWorker *worker);
// Delivers each status of the mask through the first listener that takes it.
int PRESPsReader_callListener(PRESPsReader *me, int *failReason, PRESStatusKind mask, REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Statistics
// ---------------------------------------------------------------------------------------------
int PRESPsReader_getDataReaderCacheStatus(PRESPsReader *me, PRESPsDataReaderCacheStatus *status, int ignored,
                                          REDAWorker *worker);
int PRESPsReader_setDataReaderCacheStatus(PRESPsReader *me, const PRESPsDataReaderCacheStatus *status,
                                          REDAWorker *worker);
int PRESPsReader_getDataReaderProtocolStatus(PRESPsReader *me, PRESDataReaderProtocolStatus *status, int clearChange,
                                             REDAWorker *worker);
int PRESPsReader_setDataReaderProtocolStatus(PRESPsReader *me, const PRESDataReaderProtocolStatus *status,
                                             REDAWorker *worker);
int PRESPsReader_getMatchedPublicationDataReaderProtocolStatus(PRESPsReader *me,
                                                               PRESMatchedPublicationProtocolStatus *status,
                                                               const MIGRtpsGuid *publicationGuid, int clearChange,
                                                               REDAWorker *worker);
int PRESPsReader_setMatchedPublicationDataReaderProtocolStatus(PRESPsReader *me,
                                                               const PRESMatchedPublicationProtocolStatus *status,
                                                               const MIGRtpsGuid *publicationGuid,
                                                               REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Accessors and the exclusive area
// ---------------------------------------------------------------------------------------------
// What the type plug-in returned for this reader; null for a reader that is not enabled.
void *PRESPsReader_getEndpointData(PRESPsReader *me, REDAWorker *worker);
// The exclusive area of the reader's record; null for a reader that is not enabled.
REDAExclusiveArea *PRESPsReader_getEA(PRESPsReader *me, REDAWorker *worker);
int PRESPsReader_lock(PRESPsReader *me, REDAWorker *worker);
// Succeeds without leaving anything when the reader has no area to leave.
int PRESPsReader_unlock(PRESPsReader *me, REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// The remote writers matched with the reader: begin, next until it answers false, end; the
// reader's exclusive area is held from begin to end.
// ---------------------------------------------------------------------------------------------
// count (may be null): the record count of the whole match table, an upper bound.
int PRESPsReader_beginGetMatchingPsWriters(PRESPsReader *me, REDACursor **iterator, int32_t *count,
                                           REDAWorker *worker);
// The worker's cursor on the match table, started and before its first record; null after the
// logged failure.
REDACursor *PRESPsReader_getMatchingPsWriterIterator(PRESPsReader *me, int32_t *count, REDAWorker *worker);
// The next remote writer in an active, compatible and security-matched match of this reader, as a
// handle of its GUID; false at the end.
int PRESPsReader_getNextMatchingPsWriter(PRESPsReader *me, int *failReason, REDACursor *iterator,
                                         PRESInstanceHandle *handle, REDAWorker *worker);
int PRESPsReader_endGetMatchingPsWriters(PRESPsReader *me, REDACursor *iterator, REDAWorker *worker);
// Finishes the cursor of a matching-writer iteration.
void PRESPsReader_returnMatchingPsWriterIterator(REDACursor *iterator);
