// Application and durable acknowledgement of the database-kept writer history, and the remote
// readers and durable subscriptions it serves.
//
// Acknowledgements travel in two stages: the remote-reader and durable-subscription managers merge
// each acknowledgement (or removal of a reader or subscription) into their state and queue the
// virtual writer concerned on one of the virtual-writer list's change lists; the sweeps below then
// write what became acknowledged into the is_appack / is_durack flags of the rows (one statement
// pair per virtual-sn interval), deleting the rows they complete in a VOLATILE history.
#pragma once

#include <cstdint>

#include "history/odbc_cache.h"
#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/writer_history.h"
#include "rtps/guid.h"

struct MIGRtpsAppAckPerVirtualWriter;
struct WriterHistoryDurableSubscription;

// Method-table operations (ZOVA_WRITERHISTORY_RETCODE_*: 0 success, 1 precondition, 2 failure).

// Slot 45: a matched remote reader became active (active non-zero) or inactive, or was linked to
// the writer with its durable subscription name. isAppAckReader 0: protocol acknowledgement only.
int32_t WriterHistoryOdbcPlugin_assertRemoteReader(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   const MIGRtpsGuid *remoteReaderGuid,
                                                   const MIGRtpsGuid *remoteReaderVirtualGuid,
                                                   const char *durableSubscriptionName, int32_t isAppAckReader,
                                                   int32_t sessionId, int32_t active);
// Slot 46 (remove_app_ack_reader): drops one reference of an application-acknowledging reader; the
// last one sweeps what no longer waits for it. With ackMode 0 it drops one reference of a
// protocol-only reader registered for its durable subscription, without a sweep.
int32_t WriterHistoryOdbcPlugin_removeRemoteReader(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   const MIGRtpsGuid *remoteReaderGuid,
                                                   const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t ackMode,
                                                   int32_t sessionId);
// Slot 47: one virtual writer's part of an APP_ACK message from one remote reader.
int32_t WriterHistoryOdbcPlugin_assertAppAck(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                             ZOVA_WriterHistory_Handle *history_in,
                                             MIGRtpsAppAckPerVirtualWriter *appAck,
                                             const MIGRtpsGuid *remoteReaderGuid,
                                             const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t sessionId,
                                             const QEXNtpTime *now, REDAWorker *worker);
// Slot 48: replaces the writer's set of durable subscriptions.
int32_t WriterHistoryOdbcPlugin_setDurableSubscriptions(ZOVA_WriterHistory_Plugin *self,
                                                        int32_t *samplesReusable_out,
                                                        ZOVA_WriterHistory_Handle *history_in,
                                                        const ZOVA_WriterHistory_DurableSubscription *groups,
                                                        int32_t length);
// Slot 49: the manager's own record of a subscription (not a copy), or null.
int32_t WriterHistoryOdbcPlugin_getDurableSubscriptionInfo(ZOVA_WriterHistory_Plugin *self,
                                                           WriterHistoryDurableSubscription **durSub_out,
                                                           ZOVA_WriterHistory_Handle *history_in,
                                                           const char *durSubName);
// Slot 50: merges acknowledged intervals into a subscription, at every quorum level.
int32_t WriterHistoryOdbcPlugin_setDurableSubscriptionInfo(ZOVA_WriterHistory_Plugin *self,
                                                           ZOVA_WriterHistory_Handle *history_in,
                                                           WriterHistoryDurableSubscription *durSub_in);
// Slot 54: whether every application-acknowledging reader acknowledged the sample.
int32_t WriterHistoryOdbcPlugin_isSampleAppAck(ZOVA_WriterHistory_Plugin *self, int32_t *is_app_ack,
                                               ZOVA_WriterHistory_Handle *history_in,
                                               const ZOVA_WriterHistory_OriginalWriterInfo *identity);

// The sweeps (0 success, 1 null history, 2 failure; the caller sets the error state on 2).

// Writes the application acknowledgement of every virtual writer queued on the application change
// list into the rows, then runs the durable sweep without its own cache sweep. With commitFlag and
// separate connections the changes are committed before it returns.
int32_t WriterHistoryOdbcPlugin_changeAppAckState(WriterHistoryOdbcHistory *hnd, int32_t *samplesReusable_out,
                                                  int commitFlag);
// Writes the durable acknowledgement of every virtual writer queued on the durable change list into
// the rows. sweepFlag: sweep the sample cache first and commit (separate connections) at the end;
// forceFlag: run even without durable subscriptions (the queued writers' whole range then counts).
int32_t WriterHistoryOdbcPlugin_changeDurAckState(WriterHistoryOdbcHistory *hnd, int32_t *samplesReusable_out,
                                                  int sweepFlag, int forceFlag);

// Executes a prepared UPDATE or DELETE; rows_out (may be null) receives the rows it changed (a
// change of no row is no error). False when the execution or the row count failed (logged).
bool WriterHistoryOdbc_executeChange(WriterHistoryOdbcHistory *hnd, SQLHSTMT stmt, SQLLEN *rows_out,
                                     const char *method, const char *action);
// The counts after statements deleted or completed reclaimed rows: in a VOLATILE history whose
// stored samples all went the WH row is rewritten first; with reclaimed rows samplesReusable_out
// (may be null) becomes 1, sampleCount (VOLATILE) and nonReclaimableSampleCount drop by them and
// firstAvailableSn becomes unknown (VOLATILE). False when the WH row could not be written.
bool WriterHistoryOdbc_accountReclaimedRows(WriterHistoryOdbcHistory *hnd, int64_t reclaimed,
                                            int32_t *samplesReusable_out, const char *method);
// Rewrites the history's WH row with lastAvailableSn and lastSourceTimestamp
// (updateWriterHistoryRowStmt, "update writer history row"). False when it failed (logged).
bool WriterHistoryOdbc_writeWriterHistoryRow(WriterHistoryOdbcHistory *hnd, const char *method);

// Walks one of the history's caches (records of type Record) in key order; visit(record) gives 1
// to go on, 0 for a failure, -1 to stop. The walk moves past a record before visiting it, since the
// visit may take it out of the cache. False on a failure (a failed reset of the iteration is logged
// with resetText).
template <typename Record, typename Visit>
bool WriterHistoryOdbc_walkCache(WriterHistoryOdbcCache *cache, const char *method, const char *resetText,
                                 Visit visit) {
  if (!WriterHistoryOdbcCache_resetIteration(cache)) {
    WriterHistoryOdbcPlugin_logFatal(method, resetText);
    return false;
  }
  void *item = nullptr;
  bool more = WriterHistoryOdbcCache_getNextNode(&item, cache) != 0;
  while (more) {
    auto *record = static_cast<Record *>(item);
    more = WriterHistoryOdbcCache_getNextNode(&item, cache) != 0;
    const int result = visit(record);
    if (result == 0) {
      return false;
    }
    if (result < 0) {
      break;
    }
  }
  return true;
}

// The walk of the sample cache, in sn order.
template <typename Visit>
bool WriterHistoryOdbc_walkSampleCache(WriterHistoryOdbcHistory *hnd, const char *method, Visit visit) {
  return WriterHistoryOdbc_walkCache<WriterHistoryOdbcSample>(&hnd->sampleCache, method,
                                                              "reset sample cache iteration", visit);
}
