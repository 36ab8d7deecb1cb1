// Reclaiming samples of the database-kept writer history on protocol acknowledgement.
//
// A sample stays non-reclaimable while the reliable protocol has not acknowledged it (sample_state
// below KEEP_IF_POSSIBLE), while its keep duration runs, and, in database mode, while its is_appack
// or is_durack flag is 0. Protocol acknowledgements are applied per sequence-number range: the
// cached images in memory, the rows by one statement per state transition. A VOLATILE history
// deletes the rows that become fully reclaimable; any other history keeps them in state 4.
//
// In the in-memory-state mode the history decides reclaimability from firstUnackSn and
// firstNotElapsedSn over its ordered sample-information list and runs SQL only to delete the rows
// of a VOLATILE history.
//
// Every operation runs inside the writer's exclusive area.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "history/odbc_history.h"
#include "history/odbc_sample.h"
#include "history/writer_history.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"

// Method-table operations (ZOVA_WRITERHISTORY_RETCODE_*: 0 success, 1 precondition, 2 failure).

// Slot 12: the protocol acknowledged every sample below firstNonReclaimableSn_in (0: nothing to
// do). remoteReaderGuid (may be null) is the remote reader's virtual GUID; with skip set the
// acknowledgement concerns that one reader only. firstNonReclaimableVirtualSn_out may be null.
int32_t WriterHistory_changeFirstNonReclaimableSn(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                  REDASequenceNumber *firstNonReclaimableVirtualSn_out,
                                                  ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
                                                  const MIGRtpsGuid *remoteReaderGuid, int32_t skip,
                                                  const REDASequenceNumber *firstNonReclaimableSn_in,
                                                  const QEXNtpTime *now_in);
// Slot 13: a best-effort asynchronous writer has sent one sample (the sample, or else its sequence
// number). now_in may be null (the history's clock).
int32_t WriterHistoryOdbcPlugin_makeSampleReclaimable(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                      ZOVA_WriterHistory_Handle *history_in,
                                                      ZOVA_WriterHistory_Sample *sample_in, int32_t sessionId_in,
                                                      const REDASequenceNumber *sn_in, const QEXNtpTime *now_in);
// Slot 14: entry i gets the non-reclaimable count for session id -1, the protocol-unacknowledged
// count for any other session id. Prunes expired samples and applies the keep duration first.
int32_t WriterHistoryOdbcPlugin_getNonReclaimableSamplesCount(ZOVA_WriterHistory_Plugin *self, int32_t *count_out,
                                                              ZOVA_WriterHistory_Handle *history_in,
                                                              int32_t sessionCount_in, const int32_t *sessionId_in);

// Internal operations.

// Database mode: applies a protocol acknowledgement of [reportedFirstUnackSn, *firstUnackSn_in) to
// the cached images and the rows, and moves reportedFirstUnackSn. 0 success, 1 bad argument, 2
// failure (the caller sets the error state). Nothing is committed here.
int32_t WriterHistoryOdbcPlugin_changeFirstNonReclaimableSnI(WriterHistoryOdbcHistory *hnd_in,
                                                             int32_t *samplesReusable_out,
                                                             const REDASequenceNumber *firstUnackSn_in,
                                                             int32_t sessionId_in, const QEXNtpTime *now_in);
// In-memory state: takes a new firstUnackSn (firstUnackSn_in may be null: none), recomputes
// firstNotElapsedSn from the keep duration at now_in and reclaims every sample that stopped being
// non-reclaimable. firstNotElapsedSn_out and expirationTime_out (may be null) receive the first
// not-elapsed sequence number and the time its keep duration elapses (infinite: none). 0 success,
// 1 bad argument, 2 failure (the caller sets the error state).
int32_t WriterHistoryOdbcPlugin_adjustFirstNonReclaimableSnWithInMemoryState(
    WriterHistoryOdbcHistory *hnd_in, int32_t *sampleReusable_out, REDASequenceNumber *firstNotElapsedSn_out,
    QEXNtpTime *expirationTime_out, const REDASequenceNumber *firstUnackSn_in, int32_t sessionId_in,
    const QEXNtpTime *now_in);

// Outside the in-memory state, after rows of a volatile history went by statements over a range of
// sequence numbers (removed rows of samples outside the cache: their instances are not known one
// by one): every cached instance's sample count is read again from its rows, plus the samples it
// holds without one, and an unregistered instance left without samples is released; the single
// instance of an unkeyed history gives up removedRows_in. With separate connections the deletions
// are committed first (the count reads the autocommitted view). True on success (false logged).
bool WriterHistoryOdbcPlugin_recountInstanceSamples(WriterHistoryOdbcHistory *hnd_in, int64_t removedRows_in,
                                                    const char *method_in);

// 1 when the cached sample is still non-reclaimable, else 0 (also 0 after a precondition message).
// protocolOnly: only the protocol side counts (sample_state below KEEP_IF_POSSIBLE). In the
// in-memory-state mode the rule of WriterHistoryOdbcPlugin_isNonReclaimableSampleSn on its sn.
int WriterHistoryOdbcPlugin_isNonReclaimableSample(const WriterHistoryOdbcHistory *hnd,
                                                   const WriterHistoryOdbcSample *sample, int protocolOnly);
// In-memory state: 1 when the sequence number is non-reclaimable (at or above firstUnackSn, and/or
// at or above firstNotElapsedSn in keep-duration mode), else 0 (also 0 after a precondition message).
int WriterHistoryOdbcPlugin_isNonReclaimableSampleSn(const WriterHistoryOdbcHistory *hnd,
                                                     const REDASequenceNumber *sn);
