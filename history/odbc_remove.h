// Removal of samples and instances from the database-kept writer history, and making room when a
// new sample or instance would exceed the history's limits.
//
// A sample is held while it counts in sampleCount, has a row while its stored mark is set and is
// lent while its loanCount is above 0. Removing a lent sample deletes its row at once and keeps it
// in the sample cache (state NOT_STORED) until its last loan comes back; whoever returns that loan
// calls WriterHistoryOdbcPlugin_checkRemoveSample again. An instance loses its row once it is
// unregistered and none of its samples has one, and is released once it is also neither lent nor
// holding a sample.
//
// Every operation runs inside the writer's exclusive area, on the history's prepared statements.
// With separate connections an operation that deleted a row commits before it returns.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "history/odbc_history.h"
#include "history/odbc_sample.h"
#include "rtps/primitives.h"

// Room for one more instance (instanceReusable_in) and/or one more sample (sampleReusable_in) of
// the history: prunes expired lifespans and elapsed keep durations, deletes unused instances,
// removes the oldest reclaimable samples and, when replaceInstance is set and the instance
// replacement kind allows it, replaces a whole instance (the listener's on_replace_instance is told
// first). Results (ZOVA_WRITERHISTORY_RETCODE_*): 0 room made (also for a missing history or no
// request: precondition), 2 the replacement failed, 3 full (no instance may be replaced), 5 out of
// resources (nothing could go, or a database step failed).
int32_t WriterHistoryOdbcPlugin_createResources(WriterHistoryOdbcHistory *hnd_in, int instanceReusable_in,
                                                int sampleReusable_in, int replaceInstance,
                                                int includeEmptyInstances);

// Room for one more sample of a keyed history's instance: 1 when room was made (or the instance has
// nothing left to remove), 0 when no sample of the instance can go or a step failed.
int WriterHistoryOdbcPlugin_createInstanceResources(WriterHistoryOdbcHistory *hnd_in,
                                                    WriterHistoryOdbcInstance *instance_in);

// Removes one sample: deletes its row (updating the instance row and the WH row when it was the
// last stored one), marks it NOT_STORED and acknowledged, and releases it when it is not lent
// (sampleReusable_out 1). advanceFirstAvailableSn_in moves firstAvailableSn on when it was that
// sample; checkInstance_in releases its instance once every sample of it is without a row
// (instanceReusable_out 1). Both outputs start at 0. 1 success, 0 failure (rolled back).
int WriterHistoryOdbcPlugin_checkRemoveSample(int32_t *sampleReusable_out, int32_t *instanceReusable_out,
                                              WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcSample *sample_in,
                                              int advanceFirstAvailableSn_in, int checkInstance_in);

// Keyed histories: deletes the instance's row when it is unregistered and holds no stored sample,
// and releases it (instanceReusable_out 1 when given, instanceCount - 1) when it is also not lent
// and holds no sample; notifyReplace_in tells the listener's on_replace_instance first. 1 success,
// 0 failure.
int WriterHistoryOdbcPlugin_checkRemoveInstance(int32_t *instanceReusable_out, WriterHistoryOdbcHistory *hnd_in,
                                                WriterHistoryOdbcInstance *instance_in, int notifyReplace_in);

// Keyed histories: deletes the row of one sample that is not in the sample cache, with the instance
// row and WH row upkeep and the commit; the counters follow, and with an entry of the in-memory
// state (info_in, may be null) that entry goes too. instance_in may be null. 1 success, 0 failure
// (rolled back).
int WriterHistoryOdbcPlugin_deleteDatabaseSample(WriterHistoryOdbcHistory *hnd_in, const REDASequenceNumber *sn,
                                                 WriterHistoryOdbcInstance *instance_in,
                                                 WriterHistoryOdbcSampleInfo *info_in);

// Keyed histories: releases instances that hold no sample: the first unregistered one, and with
// includeEmptyInstances_in and the replace-empty-instances property also every registered or
// disposed one. instanceReusable_out (not null) is 1 when one went. 1 success, 0 failure.
int WriterHistoryOdbcPlugin_deleteUnusedInstances(int32_t *instanceReusable_out, WriterHistoryOdbcHistory *hnd_in,
                                                  int includeEmptyInstances_in);

// Keyed histories: the instance that gives way under the property's instance replacement kind, its
// key hash in host order into instanceKeyHash_out. 0 chosen, 2 failure (or precondition), 3 every
// candidate holds a sample that cannot be reclaimed, 5 no instance is in a replaceable state.
int32_t WriterHistoryOdbcPlugin_getInstanceToReplace(MIGRtpsKeyHash *instanceKeyHash_out,
                                                     WriterHistoryOdbcHistory *hnd_in);

// In-memory state with the replace-empty-instances property: an instance that holds no sample any
// more moves to the back of the empty list of its state (unregistered, disposed, alive).
void WriterHistoryOdbc_moveToEmptyList(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcInstance *instance_in);

// Shared by the removal operations.

// targetSn and its 64-bit parameter form (the sn parameter of findSampleStmt and deleteSampleStmt).
void WriterHistoryOdbc_setTargetSn(WriterHistoryOdbcHistory *hnd_in, const REDASequenceNumber &sn);
// After the row of a sample was deleted (counters not yet changed): rewrites the instance row when
// it was the instance's last stored sample (keyed, durable, no deadline; instance_in may be null),
// the WH row when it was the history's last stored sample, then commits. A failure rolls back (a
// failed commit only with rollbackOnCommitFailure_in) and returns 0.
int WriterHistoryOdbc_updateRowsAfterSampleDelete(WriterHistoryOdbcHistory *hnd_in,
                                                  WriterHistoryOdbcInstance *instance_in, int rollbackOnCommitFailure_in,
                                                  const char *method);
