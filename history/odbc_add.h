// The write road of the database-kept writer history: every data sample, unregister, dispose and
// end-of-coherent-set marker the driver hands over becomes one transaction that inserts the sample
// row, inserts or updates the instance row when the instance changes, and rewrites the history's
// WH row only when no held sample carries the last sequence number. Also the instance addition and
// the removal of an instance's oldest sample (keep-last depth), which the other operations of the
// history reuse, and the batching slots the database-kept history does not support.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "history/odbc_history.h"
#include "history/odbc_sample.h"
#include "history/writer_history.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"

// Method-table operations (ZOVA_WRITERHISTORY_RETCODE_* results).

// Slot 3: adds one sample and lends it to the caller (sample_out, loan count 1). Results: 0 added, 1
// precondition, 2 failure or error state, 3 history full, 4 resource contention, 5 out of
// instances, 6 unknown instance without auto-registration, 8 out of order, 9 lifespan already
// over (the sequence number is consumed), 10 empty coherent set; a dispose kind may also end with
// what the listener's initialize_sample returned. Every result 1 or 2 puts the history into its
// error state.
int32_t WriterHistoryOdbcPlugin_addSample(
    ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out, ZOVA_WriterHistory_Sample **sample_out,
    int32_t *sessionId_out, REDASequenceNumber *firstAvailableSn_out, REDASequenceNumber *firstAvailableVirtualSn_out,
    ZOVA_WriterHistory_Handle *history_in, ZOVA_WriterHistory_SampleKind kind_in,
    const MIGRtpsKeyHash *instanceKeyHash_in, const QEXNtpTime *sourceTimestamp_in, void *serializationOption,
    const void *userData_in, const REDABuffer *cookie_in, const COMMENDFilterStatusEx *filterStatus_in,
    const MIGRtpsGuid *readerGuid_in, const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo_in,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo_in, const QEXNtpTime *now_in,
    int32_t sampleValue_in, int32_t autoRegister_in, void *statusExtension,
    const ZOVA_WriterHistory_WriteParams *writeParams);

// Slots 4, 33 and 38: the history never batches; each logs and answers 11 (not supported).
int32_t WriterHistoryOdbcPlugin_addBatchSampleGroup(ZOVA_WriterHistory_Plugin *self,
                                                    ZOVA_WriterHistory_BatchSampleGroup *group_in,
                                                    ZOVA_WriterHistory_Handle *history_in,
                                                    const QEXNtpTime *timestamp_in, const QEXNtpTime *now_in);
int32_t WriterHistoryOdbcPlugin_flushBatch(ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out,
                                           ZOVA_WriterHistory_Sample **sample_out, int32_t *sessionId_out,
                                           REDASequenceNumber *firstAvailableSn_out,
                                           REDASequenceNumber *firstAvailableVirtualSn_out,
                                           ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                           const int32_t *sessionId_in);
int32_t WriterHistoryOdbcPlugin_getBatchInProgress(ZOVA_WriterHistory_Plugin *self,
                                                   ZOVA_WriterHistory_Sample **batch_out,
                                                   ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                   const int32_t *sessionId_in, void *serializationOption,
                                                   const MIGRtpsGuid *readerGuid, int32_t inCoherentSet,
                                                   const QEXNtpTime *timestamp_in, const QEXNtpTime *now_in);

// Slot 18: opens a coherent set (1 when one is open already, 2 in the error state).
int32_t WriterHistoryOdbcPlugin_beginCoherentChanges(ZOVA_WriterHistory_Plugin *self,
                                                     ZOVA_WriterHistory_Handle *history_in);

// Internal operations, under the caller's exclusive area, on the history's connection; neither
// commits: the caller's transaction carries their statements.

// Adds a registered instance for the key hash (a keyed history also inserts its WI row). Results:
// 0 added, 1 null argument, 2 failure, 3 full, 4 resource contention, 5 out of instances, or what
// the listener's initialize_instance returned (single-instance history).
int32_t WriterHistoryOdbcPlugin_addInstance(WriterHistoryOdbcInstance **instance_out, WriterHistoryOdbcHistory *hnd_in,
                                            const MIGRtpsKeyHash *instanceKeyHash_in, const void *userData_in,
                                            const QEXNtpTime *timestamp_in, const QEXNtpTime *now_in);

// Removes the oldest sample the instance holds (the keep-last depth is exceeded): 1 done or nothing
// to remove, 0 failure (logged).
int WriterHistoryOdbcPlugin_removeOldestInstanceSample(WriterHistoryOdbcHistory *hnd_in,
                                                       WriterHistoryOdbcInstance *instance_in);
