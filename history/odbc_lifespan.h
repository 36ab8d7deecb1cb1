// Lifespan and sample keep duration of the database-kept writer history, and the periodic
// acknowledgement sweep.
//
// The lifespan removes every data sample whose writer timestamp lies more than the lifespan before
// the history's `now`, acknowledged or not. In keep-duration mode a sample stays at least the keep
// duration after its writer timestamp before it may become reclaimable; once that elapsed it moves
// on (KEEP to ELAPSED while acknowledgements are awaited, else KEEP and NOT_ELAPSED to
// KEEP_IF_POSSIBLE, or out of a VOLATILE history without application or durable acknowledgement).
//
// Every operation runs inside the writer's exclusive area; callers that make room, count or take
// loans back pick the variant by hnd->inMemoryState.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "history/odbc_history.h"
#include "history/writer_history.h"
#include "platform/ntp_time.h"

// Method-table operations (ZOVA_WRITERHISTORY_RETCODE_*: 0 success, 1 bad argument, 2 failure).

// Slot 16. now_in may be null (the history's clock). A longer lifespan first prunes under the old
// one (failure: error state, the lifespan stays); a shorter one prunes under the new one.
int32_t WriterHistoryOdbcPlugin_setLifespan(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                            const QEXNtpTime *lifespanDuration_in, const QEXNtpTime *now_in);
// Slot 17. now_in may be null; stopAtFirst is not used.
int32_t WriterHistoryOdbcPlugin_pruneLifespanExpiredSamples(ZOVA_WriterHistory_Plugin *self,
                                                            int32_t *samplesReusable_out,
                                                            ZOVA_WriterHistory_Handle *history_in,
                                                            const QEXNtpTime *now_in, int32_t stopAtFirst);
// Slot 11: the keep-duration update at expiration_time_in (the time of the check); sn_out and
// nextExpirationTime_out receive the oldest sample whose keep duration has not elapsed and the time
// it elapses (nextSn and infinite when there is none). Keep-duration mode off: 0, outputs but
// samplesReusable_out untouched.
int32_t WriterHistoryOdbcPlugin_checkSampleKeepDuration(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                        REDASequenceNumber *sn_out,
                                                        QEXNtpTime *nextExpirationTime_out,
                                                        ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                        const int32_t *sessionId_in,
                                                        const QEXNtpTime *expiration_time_in);
// Slot 27: new bounds; the keep duration in force is moved into them.
int32_t WriterHistoryOdbcPlugin_setSampleKeepDuration(ZOVA_WriterHistory_Plugin *self,
                                                      ZOVA_WriterHistory_Handle *history_in,
                                                      const QEXNtpTime *minKeepDuration_in,
                                                      const QEXNtpTime *maxKeepDuration_in);
// Slot 28: the keep duration in force, outside the bounds too. sessionId is not used.
int32_t WriterHistoryOdbcPlugin_scaleSampleKeepDuration(ZOVA_WriterHistory_Plugin *self,
                                                        ZOVA_WriterHistory_Handle *history_in, int32_t sessionId,
                                                        const QEXNtpTime *keep_duration_in);
// Slot 41: acksAwaited and keepDurationMode as integers. Turning the mode off releases every hold.
int32_t WriterHistoryOdbcPlugin_setSampleKeepDurationMode(ZOVA_WriterHistory_Plugin *self,
                                                          ZOVA_WriterHistory_Handle *history_in,
                                                          int32_t sessionCount_in, const int32_t *sessionId_in,
                                                          int32_t acksAwaited, int32_t keepDurationMode);

// Internal operations.

// Lifespan pruning at hnd_in->now, database variant and in-memory-state variant: 1 success, 0
// failure. The outputs tell that a sample buffer, respectively an instance, was freed.
int WriterHistoryOdbcPlugin_pruneLifespan(int32_t *sampleReusable_out, int32_t *instanceReusable_out,
                                          WriterHistoryOdbcHistory *hnd_in);
int WriterHistoryOdbcPlugin_pruneLifespanWithInMemoryState(int32_t *sampleReusable_out,
                                                           int32_t *instanceReusable_out,
                                                           WriterHistoryOdbcHistory *hnd_in);
// The keep-duration update at expiration_time_in: 0 success, 1 bad argument, 2 failure (the caller
// sets the error state). sn_out and firstNonElapsedTimestamp_out may be null (no search for the
// oldest not-elapsed sample); sessionCount_in is not used.
int32_t WriterHistoryOdbcPlugin_updateSampleKeepDuration(WriterHistoryOdbcHistory *hnd_in,
                                                         int32_t *samplesReusable_out, REDASequenceNumber *sn_out,
                                                         QEXNtpTime *firstNonElapsedTimestamp_out,
                                                         int32_t sessionCount_in, const int32_t *sessionId_in,
                                                         const QEXNtpTime *expiration_time_in);
int32_t WriterHistoryOdbcPlugin_updateSampleKeepDurationWithInMemoryState(
    WriterHistoryOdbcHistory *hnd_in, int32_t *samplesReusable_out, REDASequenceNumber *sn_out,
    QEXNtpTime *firstNonElapsedTimestamp_out, int32_t sessionCount_in, const int32_t *sessionId_in,
    const QEXNtpTime *expiration_time_in);
// The variant by inMemoryState, without outputs.
int32_t WriterHistoryOdbcPlugin_updateSampleKeepDurationI(WriterHistoryOdbcHistory *hnd, int32_t sessionCount_in,
                                                          const int32_t *sessionId_in,
                                                          const QEXNtpTime *expiration_time_in);

// The acknowledgement event of a history (every "ack_period"): inside the writer's area runs the
// application and durable sweeps; a failure puts the history into its error state. A withdrawn
// event touches nothing.
int32_t HistoryOdbcPlugin_onAckEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                     const QEXNtpTime *now, const QEXNtpTime *time, const QEXNtpTime *snooze,
                                     QEXEventGeneratorListenerStorage *listenerStorage, REDAWorker *worker);
