// Instances of the database-kept writer history: registration and unregistration, lookup and the
// instance loans, the iteration over the instances (a cursor over WI<suffix> kept open across
// calls), the purge of one instance with all its samples, the two autopurge settings and the
// offered-deadline bookkeeping (deadline period changes and the missed-deadline check).
//
// A single-instance history has no instance table: its only instance is the instance row
// odbcInstance, with the default key hash (16 zero bytes, length 16).
#pragma once

#include <cstdint>

#include "history/odbc_history.h"
#include "history/writer_history.h"
#include "platform/ntp_time.h"
#include "rtps/primitives.h"

// Method-table operations (ZOVA_WRITERHISTORY_RETCODE_* results). Every one except the autopurge
// settings refuses a history in its error state (2) and repairs inconsistent counters first.

// Slot 22: registers the instance of a key hash, adding it when unknown. 0, 1 (a single-instance
// history given another key hash than the default one), 2, 8 (source timestamp out of order), or
// the result of WriterHistoryOdbcPlugin_addInstance. sourceTimestamp and now_in may be null.
int32_t WriterHistoryOdbcPlugin_registerInstance(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                                 const MIGRtpsKeyHash *instanceKeyHash_in, const void *userData,
                                                 const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now_in);
// Slot 23: unregisters the instance (removed with its row when it holds no stored sample). 0, 1
// (single-instance history), 2, 6 (unknown instance), 8.
int32_t WriterHistoryOdbcPlugin_unregisterInstance(ZOVA_WriterHistory_Plugin *self,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   const MIGRtpsKeyHash *instanceKeyHash_in,
                                                   const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now_in);
// Slot 24: the instance of a key hash (lent, loanCount + 1, unless noLoan); 6 and null when unknown.
int32_t WriterHistoryOdbcPlugin_findInstance(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Instance **instance_out,
                                             ZOVA_WriterHistory_Handle *history_in,
                                             const MIGRtpsKeyHash *instanceKeyHash_in, int32_t noLoan);
// Slot 25: ends one loan; instanceReusable_out is 1 when the instance was released with it.
int32_t WriterHistoryOdbcPlugin_returnInstanceLoan(ZOVA_WriterHistory_Plugin *self, int32_t *instanceReusable_out,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   ZOVA_WriterHistory_Instance *instance_in);
// Slot 26: changes the deadline period; every instance's next deadline follows (rows and cache).
// Now is the history clock's time.
int32_t WriterHistoryOdbcPlugin_setDeadline(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                            const QEXNtpTime *deadlinePeriod_in);
// Slot 29: the registered, not disposed instances whose next deadline is not later than now: their
// number, the largest stored key hash among them (host order), and all of them moved to now +
// period; then the earliest next deadline (infinite when none). now_in may be null.
int32_t WriterHistoryOdbcPlugin_checkDeadline(ZOVA_WriterHistory_Plugin *self, int32_t *deadlineMissedCount_out,
                                              MIGRtpsKeyHash *lastInstanceKeyHash_out,
                                              QEXNtpTime *minNextDeadline_out, ZOVA_WriterHistory_Handle *history_in,
                                              const QEXNtpTime *now_in);
// Slots 30 to 32: the instances with a stored key hash not smaller than startKeyHash (null: all), in
// stored-key order; next_instance lends one at a time (the previous loan is returned first) and
// gives null at the end.
int32_t WriterHistoryOdbcPlugin_beginInstanceIteration(ZOVA_WriterHistory_Plugin *self,
                                                       ZOVA_WriterHistory_Handle *history_in,
                                                       const MIGRtpsKeyHash *startKeyHash,
                                                       int32_t endPreviousIteration_in);
int32_t WriterHistoryOdbcPlugin_nextInstance(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Instance **instance_out,
                                             ZOVA_WriterHistory_Handle *history_in);
int32_t WriterHistoryOdbcPlugin_endInstanceIteration(ZOVA_WriterHistory_Plugin *self,
                                                     ZOVA_WriterHistory_Handle *history_in);
// Slot 44: deletes the instance of a key hash (host order) and all its samples, in the database
// and in memory. 0, 1 (single-instance history), 2, 4 (an iteration runs or a sample of the
// instance is lent), 6 (unknown instance).
int32_t WriterHistoryOdbcPlugin_purgeInstance(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                              const MIGRtpsKeyHash *instanceKeyHash_in);
// Slot 52: only no delay or an infinite one (0); anything else 11. Changes nothing.
int32_t WriterHistoryOdbcPlugin_setAutopurgeInstanceOnUnregisterDelay(
    ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
    const QEXNtpTime *purgeInstanceOnUnregisterDelay_in);
// Slot 53: a delay of exactly zero or an infinite one (0; zero makes the disposed-instance cache
// in database mode); anything else 11.
int32_t WriterHistoryOdbcPlugin_setAutopurgeInstanceOnDisposeDelay(ZOVA_WriterHistory_Plugin *self,
                                                                   ZOVA_WriterHistory_Handle *history_in,
                                                                   const QEXNtpTime *purgeInstanceOnDisposeDelay_in);

// Internal operations (1 success, 0 failure).

// The next deadline after the period changed from oldPeriod_in to newPeriod_in. With an infinite
// period a next deadline holds the time the deadline counts from.
int WriterHistoryOdbcPlugin_recomputeNextDeadline(QEXNtpTime *nextDeadline_out, const QEXNtpTime *nextDeadline_in,
                                                  const QEXNtpTime *oldPeriod_in, const QEXNtpTime *newPeriod_in);

// The start of every instance and deadline operation: refuses a history in its error state (2),
// repairs inconsistent counters (2 when that fails) and takes now (now_in, or the history clock's
// time when null) into now and its stored form. 0 to go on.
int32_t WriterHistoryOdbcInstances_enter(WriterHistoryOdbcHistory *hnd_in, const QEXNtpTime *now_in,
                                         const char *method);
