// Reclaiming samples of the database-kept writer history on protocol acknowledgement: the protocol
// sweep over the cached images and the rows, the in-memory-state walk, the single-sample reclaim of
// a best-effort asynchronous writer and the counts the driver reads.
#include <sqlext.h>

#include "history/bookkeeping.h"
#include "history/durable_subscription.h"
#include "history/odbc_app_ack.h"
#include "history/odbc_cache.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_lifespan.h"
#include "history/odbc_reclaim.h"
#include "history/odbc_remove.h"
#include "history/odbc_state_statements.h"
#include "history/remote_reader_manager.h"
#include "history/virtual_writer_list.h"

namespace {

using History = WriterHistoryOdbcHistory;

constexpr int32_t OK = ZOVA_WRITERHISTORY_RETCODE_OK;
constexpr int32_t PRECONDITION = ZOVA_WRITERHISTORY_RETCODE_PRECONDITION;
constexpr int32_t FAILURE = ZOVA_WRITERHISTORY_RETCODE_FAILURE;

// The numeric order of these states matters: the code tests "below STATE_KEEP_IF_POSSIBLE" for a
// sample that still waits for its protocol acknowledgement or keep duration, and "at or above" for
// one that is through with both. A new state must be numbered with those comparisons in mind.
constexpr uint8_t STATE_KEEP = ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP;
constexpr uint8_t STATE_ELAPSED = ZOVA_WRITERHISTORY_SAMPLE_STATE_ELAPSED;
constexpr uint8_t STATE_NOT_ELAPSED = ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_ELAPSED;
constexpr uint8_t STATE_KEEP_IF_POSSIBLE = ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE;

// Stands for "no time at all": addOrInfinite returns it unchanged, and the in-memory walk reports
// it as the expiration when no sample is still waiting for its keep duration.
constexpr QEXNtpTime INFINITE_TIME = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
constexpr REDASequenceNumber INFINITE_SN = {0x7FFFFFFF, 0xFFFFFFFFu};

// Decides between the two forms of reclaiming used below: a volatile history removes a reclaimed
// sample with its row, any other kind keeps the sample and only marks or counts it as reclaimable.
bool isVolatile(const History *me) { return me->property.durabilityKind == 0; }

// Application acknowledgement or required subscriptions: rows then wait for their flags too.
bool waitsForFlags(const History *me) {
  return me->property.supportsAppAck || me->property.supportsRequiredSubscriptions;
}

// A zero ackPeriod means that durable acknowledgements are applied within the call that brings
// them, and a zero autopurge delay that disposed instances are purged within the call.
bool isZeroTime(const QEXNtpTime &t) { return t.sec == 0 && t.frac == 0; }

// Logs only. The error state and the rollback are left to the caller, either through
// failInErrorState or further up the call chain.
void fatal(const char *method, const char *text) { WHODBC_FATAL(method, QEX_LOG_ANY_FAILURE_s, text); }

// A failed operation leaves nothing open on the manual-commit connection: what it ran there is
// rolled back (nothing is with batched commits, as everywhere).
int32_t failInErrorState(History *me, const char *method, const char *text) {
  fatal(method, text);
  WriterHistoryOdbcPlugin_rollbackTx(me->connection);
  me->inErrorState.store(1);
  return FAILURE;
}

// Guards the addition against an infinite operand: the largest time plus a duration would
// otherwise leave the range instead of staying infinite.
QEXNtpTime addOrInfinite(const QEXNtpTime &a, const QEXNtpTime &b) {
  if (QEXNtpTime_isInfinite(&a) || QEXNtpTime_isInfinite(&b)) {
    return INFINITE_TIME;
  }
  return QEXNtpTime_add(a, b);
}

// The time of the operation: the caller's, else the history's clock; also its bound form.
bool takeNow(History *me, const QEXNtpTime *now_in, const char *method) {
  if (now_in != nullptr) {
    me->now = *now_in;
  } else if (!me->clock->getTime(me->clock, &me->now)) {
    fatal(method, "get current time");
    return false;
  }
  // The bound form must be set together with me->now, or a statement that reads it would work with
  // the time of an earlier call.
  me->bigints.now = WriterHistoryOdbc_timeToBigint(&me->now);
  return true;
}

// The cast relies on the list node being the first member of WriterHistoryOdbcNode; the owner
// pointer then leads back to the entry. A null node gives null, so a walk ends by itself at the
// end of the list.
WriterHistoryOdbcSampleInfo *sampleInfoOf(REDAInlineListNode *node) {
  return node == nullptr
             ? nullptr
             : static_cast<WriterHistoryOdbcSampleInfo *>(reinterpret_cast<WriterHistoryOdbcNode *>(node)->owner);
}

// Reads the link inside the entry, so it has to be called before the entry is dropped.
WriterHistoryOdbcSampleInfo *nextSampleInfo(WriterHistoryOdbcSampleInfo *info) {
  return sampleInfoOf(info->listNode.node.next);
}

// In-memory state: the entry of a sequence number, or null.
WriterHistoryOdbcSampleInfo *findSampleInfo(History *me, const REDASequenceNumber &sn) {
  // Relies on the list being in ascending sequence number order and stops at the first entry not
  // below the target. With entries 3, 5 and 8, a search for 6 stops at 8 and gives null.
  WriterHistoryOdbcSampleInfo *info = sampleInfoOf(REDAInlineList_getFirst(&me->sampleInfoList));
  while (info != nullptr && REDASequenceNumber_compare(info->sn, sn) < 0) {
    info = nextSampleInfo(info);
  }
  return info != nullptr && REDASequenceNumber_compare(info->sn, sn) == 0 ? info : nullptr;
}

// Null means that no image of the sample is cached. Callers then work on its row or its in-memory
// entry alone.
WriterHistoryOdbcSample *cachedSample(History *me, const REDASequenceNumber &sn) {
  void *record = nullptr;
  if (!WriterHistoryOdbcCache_findNode(&record, &me->sampleCache, &sn)) {
    return nullptr;
  }
  return static_cast<WriterHistoryOdbcSample *>(record);
}

// Commits with separate connections; a failure rolls back. 1 on success.
bool commitOrRollBack(History *me, const char *method) {
  return WriterHistoryOdbcPlugin_commitIfSeparate(me->connection, method) != 0;
}

// Zero also stands for a history without required subscriptions or without a manager.
// sweepCachedSample takes zero as "nobody to wait for" and sets the durable flag at once.
int32_t durableSubscriptionCount(const History *me) {
  return me->property.supportsRequiredSubscriptions && me->durableSubscriptionManager != nullptr
             ? WriterHistoryDurableSubscriptionManager_getDurSubCount(me->durableSubscriptionManager)
             : 0;
}

// A null instance is accepted because the instance of a sample that is only a row may not be
// known; the history-wide counts are then the only ones that change.
void decrementInstance(WriterHistoryOdbcInstance *instance) {
  if (instance != nullptr) {
    --instance->nonReclaimableSampleCount;
  }
}
void incrementInstance(WriterHistoryOdbcInstance *instance) {
  if (instance != nullptr) {
    ++instance->nonReclaimableSampleCount;
  }
}

WriterHistoryOdbcInstance *instanceOf(WriterHistoryOdbcSample *sample) {
  return WriterHistoryOdbcInstance_fromParent(sample->parent.instance);
}

// The protocol sweep's handling of one cached sample below the acknowledged number.
int32_t sweepCachedSample(History *me, WriterHistoryOdbcSample *s, int32_t durableSubscriptions, int32_t *reusable,
                          const char *method) {
  // The flag is only raised here: once a sample counts as durably acknowledged, the lookup in the
  // virtual writer list is not repeated by later sweeps.
  if (!s->isDurAck) {
    s->isDurAck = durableSubscriptions == 0 ||
                          WriterHistoryVirtualWriterList_isSampleDurAck(me->virtualWriterList, nullptr,
                                                                        &s->virtualWriterGuid, &s->parent.virtualSn,
                                                                        &s->parent.sn)
                      ? 1
                      : 0;
  }
  // Copied because the sample may be released further down, while the counting at the end still
  // needs the state it had on entry.
  const uint8_t state = s->sampleState;
  // With keepDurationMode on, protocol acknowledgement alone does not finish a STATE_KEEP sample:
  // it becomes STATE_NOT_ELAPSED below and still waits for its keep duration. With the mode off
  // the same sample is finished at once.
  const bool done = (state == STATE_KEEP && !me->keepDurationMode) || state == STATE_ELAPSED ||
                    state >= STATE_KEEP_IF_POSSIBLE;
  if (!done) {
    if (state == STATE_KEEP) {
      s->sampleState = STATE_NOT_ELAPSED;
    }
    return OK;
  }
  // Only a sample that stops being non-reclaimable here is taken off the counts: one already
  // reclaimable (kept in the cache of a durable history) was counted off before.
  const bool wasNonReclaimable = WriterHistoryOdbcPlugin_isNonReclaimableSample(me, s, 0) != 0;
  // Read before the removal for the same reason as the state: afterwards the sample may no longer
  // exist.
  const bool stored = s->stored != 0;
  bool removed = false;
  // A volatile sample goes only when both flags are set as well. With one of them missing it is
  // moved to STATE_KEEP_IF_POSSIBLE instead, which records that the protocol side is done.
  if (isVolatile(me) && s->isAppAck && s->isDurAck) {
    int32_t sampleReusable = 0;
    int32_t instanceReusable = 0;
    // s may be released by the removal.
    if (!WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, s, 1, 1)) {
      fatal(method, "check sample removal");
      return FAILURE;
    }
    removed = true;
    *reusable = 1;
  } else if (state < STATE_KEEP_IF_POSSIBLE) {
    s->sampleState = STATE_KEEP_IF_POSSIBLE;
  }
  // Samples with rows are counted by the range statements.
  if ((removed || !stored) && wasNonReclaimable) {
    --me->nonReclaimableSampleCount;
    // A sample that came in at STATE_KEEP_IF_POSSIBLE or above already had its protocol part
    // finished, so lowering this count again would count it twice.
    if (state < STATE_KEEP_IF_POSSIBLE) {
      --me->protocolUnackedSampleCount;
    }
    // The remembered number may belong to this sample, so it is forgotten here;
    // changeFirstNonReclaimableSnI has it computed once the cache walk is over.
    me->firstAvailableSn = SN_UNKNOWN;
  }
  return OK;
}

// One range statement of the protocol sweep, its rows added to the sums it counts for.
struct RangeStep {
  // SQL_NULL_HSTMT marks a step that does not apply to the current settings; the loop skips it.
  SQLHSTMT statement;
  const char *action;
  // False when the changed rows may still wait for application or durable acknowledgement: they
  // then lower the protocol count but are not reported as reclaimed.
  bool reclaims;
};

// Drops the entry of the in-memory state of a sample whose row went, and moves the first
// available number on when it was that sample.
int dropAndAdvance(History *me, WriterHistoryOdbcSampleInfo *info, WriterHistoryOdbcSampleInfo **next_out) {
  // Copied first because the entry is gone after the drop, and the comparison with the first
  // available number still needs it.
  const REDASequenceNumber sn = info->sn;
  *next_out = WriterHistoryOdbc_dropSampleInfo(me, info);
  if (REDASequenceNumber_compare(sn, me->firstAvailableSn) == 0) {
    return WriterHistoryOdbc_advanceFirstAvailableSn(me);
  }
  return 1;
}

// Moves a boundary on only when it stands exactly on the removed number. With the boundary at 7,
// removing 7 gives 8, while removing 6 leaves it at 7.
void stepPast(REDASequenceNumber *sn, const REDASequenceNumber &removed) {
  if (REDASequenceNumber_compare(*sn, removed) == 0) {
    REDASequenceNumber_plusplus(sn);
  }
}

// The in-memory walk's handling of a cached sample that became reclaimable.
int32_t reclaimCachedInfo(History *me, WriterHistoryOdbcSampleInfo *info, WriterHistoryOdbcSample *s,
                          WriterHistoryOdbcSampleInfo **next_out, int32_t *reusable, const char *method) {
  // The instance and the number are taken now, since both are needed after the sample and its
  // entry may have been released.
  WriterHistoryOdbcInstance *instance = info->instance;
  const REDASequenceNumber sn = info->sn;
  // The counts are lowered before the removal is tried; the failure branch below has to restore
  // the same three if the sample stays.
  --me->nonReclaimableSampleCount;
  --me->protocolUnackedSampleCount;
  decrementInstance(instance);
  // A history that is not volatile keeps the sample and its entry, so there is nothing to drop and
  // the walk steps on by itself. A sample still on loan is not reported as reusable.
  if (!isVolatile(me)) {
    if (s->parent.loanCount == 0) {
      *reusable = 1;
    }
    *next_out = nextSampleInfo(info);
    return OK;
  }
  int32_t sampleReusable = 0;
  int32_t instanceReusable = 0;
  if (!WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, s, 0, 0)) {
    fatal(method, "remove sample");
    // The counts go back up only if the sample was not removed and the boundaries still hold its
    // number as non-reclaimable. Restoring them for a removed sample would leave the history
    // waiting for one that no longer exists.
    if (!sampleReusable && WriterHistoryOdbcPlugin_isNonReclaimableSampleSn(me, &sn)) {
      ++me->nonReclaimableSampleCount;
      ++me->protocolUnackedSampleCount;
      incrementInstance(instance);
    }
    return FAILURE;
  }
  if (sampleReusable) {
    *reusable = 1;
  }
  // Both boundaries leave the removed number before its entry is dropped, so neither goes on
  // naming a sample that is gone.
  stepPast(&me->firstUnackSn, sn);
  stepPast(&me->firstNotElapsedSn, sn);
  if (!dropAndAdvance(me, info, next_out)) {
    fatal(method, "advance first available sn");
    return FAILURE;
  }
  // Equal counts mean that the instance has no rows left: 2 samples with 2 not in the database
  // lead to the check, 3 samples with 2 not in the database mean one row remains and the instance
  // is left alone.
  if (!me->property.singleInstance && instance != nullptr &&
      static_cast<int32_t>(instance->sampleCount) == instance->notInDbSampleCount &&
      !WriterHistoryOdbcPlugin_checkRemoveInstance(&instanceReusable, me, instance, 0)) {
    fatal(method, "remove instance");
    return FAILURE;
  }
  return OK;
}

// The in-memory walk's handling of a sample that is only a row.
int32_t reclaimStoredInfo(History *me, WriterHistoryOdbcSampleInfo *info, WriterHistoryOdbcSampleInfo **next_out,
                          int32_t *reusable, const char *method) {
  // Kept in a local because the entry is dropped before the instance is used for the last time.
  WriterHistoryOdbcInstance *instance = info->instance;
  *reusable = 1;
  // No statement runs in this case. The row stays as it is, and what makes the sample reclaimable
  // is its position below the boundaries.
  if (!isVolatile(me)) {
    --me->nonReclaimableSampleCount;
    --me->protocolUnackedSampleCount;
    decrementInstance(instance);
    *next_out = nextSampleInfo(info);
    return OK;
  }
  // Puts the number where the delete statement takes its parameter from, so it must come directly
  // before the execution.
  WriterHistoryOdbc_setTargetSn(me, info->sn);
  if (!WriterHistoryOdbc_executeChange(me, me->deleteSampleStmt, nullptr, method, "delete sample")) {
    return FAILURE;
  }
  // When this deletion takes the last row, the writer history row is written in the same
  // transaction. With 5 samples of which 4 are not in the database, one row is left and 5 - 1
  // equals 4, so it is written; with 6 samples it is not.
  if ((me->sampleCount - 1 == me->notInDbSampleCount && !WriterHistoryOdbc_writeWriterHistoryRow(me, method)) ||
      !commitOrRollBack(me, method)) {
    WriterHistoryOdbcPlugin_rollbackTx(me->connection);
    return FAILURE;
  }
  // Instance and history counts change only after the commit succeeded, so a deletion that was
  // rolled back leaves them in agreement with the rows.
  if (instance != nullptr) {
    --instance->sampleCount;
    if (me->property.replaceEmptyInstances && instance->sampleCount == 0) {
      WriterHistoryOdbc_moveToEmptyList(me, instance);
    }
  }
  if (!dropAndAdvance(me, info, next_out)) {
    fatal(method, "advance first available sn");
  }
  --me->sampleCount;
  --me->statistics.sampleCount;
  --me->nonReclaimableSampleCount;
  --me->protocolUnackedSampleCount;
  decrementInstance(instance);
  int32_t instanceReusable = 0;
  if (!me->property.singleInstance && instance != nullptr &&
      !WriterHistoryOdbcPlugin_checkRemoveInstance(&instanceReusable, me, instance, 0)) {
    fatal(method, "check for instance removal");
    return FAILURE;
  }
  return OK;
}

}  // namespace

// Corrects the per-instance sample counts after a statement deleted rows without telling which
// instances they belonged to. It counts the rows of each cached instance that is not empty, adds
// the samples not yet in the database and lowers the stored count to that sum. Instances left
// empty go to the empty list, and those without rows are checked for removal.
bool WriterHistoryOdbcPlugin_recountInstanceSamples(WriterHistoryOdbcHistory *hnd_in, int64_t removedRows_in,
                                                    const char *method_in) {
  History *me = hnd_in;
  // Nothing deleted means nothing to correct. With in-memory state the callers lower the instance
  // counts through the entry of each sample, so a recount would have nothing to add.
  if (removedRows_in <= 0 || me->inMemoryState) {
    return true;
  }
  if (me->property.singleInstance) {
    uint32_t &count = me->odbcInstance->sampleCount;
    // Stops at zero, because the count is unsigned and would wrap around: 5 samples less 3 rows
    // gives 2, while 3 samples less 5 rows gives 0.
    count = static_cast<int64_t>(count) > removedRows_in ? count - static_cast<uint32_t>(removedRows_in) : 0u;
    return true;
  }
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  SQLHSTMT countStmt = me->countInstanceSamplesStmt;
  // The count runs on the autocommit connection: it sees the deletions once they are committed.
  if (!WriterHistoryOdbcPlugin_commitIfSeparate(cx, method_in)) {
    return false;
  }
  // The walk moves past an instance before it is looked at: its release takes it out of the cache.
  return WriterHistoryOdbc_walkCache<WriterHistoryOdbcInstance>(
      &me->instanceCache, method_in, "reset instance cache iteration", [&](WriterHistoryOdbcInstance *instance) {
        // An empty instance has no count to lower, so the query is saved.
        if (instance->sampleCount == 0) {
          return 1;
        }
        // The count statement is told its instance through this shared buffer, which holds the key
        // hash in network order; it has to be filled before the execution.
        MIGRtpsKeyHash_toNetworkOrder(&me->keyHashBuffer, &instance->parent.keyHash);
        // The result arrives in this shared field. It is cleared first so that a fetch without a
        // row, which is accepted as success, reads as zero and not as the count of the previous
        // instance.
        me->odbcInstance->sampleCount = 0;
        const bool counted =
            WriterHistoryBookkeeping_execute(cx, countStmt, method_in, "count instance samples") &&
            WriterHistoryBookkeeping_fetch(cx, countStmt, method_in, "fetch instance sample count") >= 0;
        // The cursor is closed even when counting failed, since the same statement is executed
        // again for the next instance.
        const SQLRETURN closeRc = cx->driver.SQLFreeStmt(countStmt, SQL_CLOSE);
        if (!counted || !WriterHistoryOdbcPlugin_handleOdbcError(nullptr, closeRc, WRITERHISTORY_ODBC_HANDLE_STMT,
                                                                 countStmt, cx, 0, 1, method_in, "close cursor")) {
          return 0;
        }
        // What the instance really holds is its rows plus the samples not yet written. With 2 rows
        // and 1 unwritten sample this is 3, so a stored count of 5 is lowered to 3.
        const int64_t held = static_cast<int64_t>(me->odbcInstance->sampleCount) +
                             (instance->notInDbSampleCount > 0 ? instance->notInDbSampleCount : 0);
        // The recount only lowers. A stored count at or below the sum is left as it is.
        if (held >= static_cast<int64_t>(instance->sampleCount)) {
          return 1;
        }
        instance->sampleCount = static_cast<uint32_t>(held);
        if (held == 0) {
          WriterHistoryOdbc_moveToEmptyList(me, instance);
        }
        int32_t released = 0;
        // Without rows left the instance may be releasable. This must be the last use of it,
        // because the check may release it.
        if (static_cast<int64_t>(instance->sampleCount) == instance->notInDbSampleCount &&
            !WriterHistoryOdbcPlugin_checkRemoveInstance(&released, me, instance, 0)) {
          fatal(method_in, "check for instance removal");
          return 0;
        }
        return 1;
      });
}

// With in-memory state a sample is judged by its number against two boundaries. With firstUnackSn
// 10 and firstNotElapsedSn 7, number 8 is reclaimable when keepDurationMode is off and
// non-reclaimable when it is on. With the boundaries at 10 and 15, number 8 is held back by its
// keep duration alone.
int WriterHistoryOdbcPlugin_isNonReclaimableSampleSn(const WriterHistoryOdbcHistory *hnd,
                                                     const REDASequenceNumber *sn) {
  WHODBC_PRECONDITION("WriterHistoryOdbcPlugin_isNonReclaimableSampleSn",
                      hnd == ((void *)0) || sn == ((void *)0) || !hnd->inMemoryState, return 0);
  const bool unacked = REDASequenceNumber_compare(*sn, hnd->firstUnackSn) >= 0;
  if (!hnd->keepDurationMode) {
    return unacked ? 1 : 0;
  }
  const bool notElapsed = REDASequenceNumber_compare(*sn, hnd->firstNotElapsedSn) >= 0;
  // When acknowledgement is required too, either boundary is enough to hold the sample; otherwise
  // the keep duration alone decides and a missing acknowledgement does not matter.
  if (hnd->keepDurationModeAckRequired) {
    return unacked || notElapsed ? 1 : 0;
  }
  return notElapsed ? 1 : 0;
}

// Answers from the boundaries with in-memory state, where protocolOnly makes no difference, and
// from the sample's own state and flags otherwise. Callers compare the answer before and after a
// change to decide whether the counts may be lowered.
int WriterHistoryOdbcPlugin_isNonReclaimableSample(const WriterHistoryOdbcHistory *hnd,
                                                   const WriterHistoryOdbcSample *sample, int protocolOnly) {
  WHODBC_PRECONDITION("WriterHistoryOdbcPlugin_isNonReclaimableSample", hnd == ((void *)0) || sample == ((void *)0),
                      return 0);
  if (hnd->inMemoryState) {
    return WriterHistoryOdbcPlugin_isNonReclaimableSampleSn(hnd, &sample->parent.sn);
  }
  // Leaves the two flags out: a sample can be finished for the protocol and still be held by an
  // application or a durable subscription.
  if (protocolOnly) {
    return sample->sampleState < STATE_KEEP_IF_POSSIBLE ? 1 : 0;
  }
  return sample->sampleState >= STATE_KEEP_IF_POSSIBLE && sample->isAppAck && sample->isDurAck ? 0 : 1;
}

// Runs the protocol sweep for a history without in-memory state: first the cached images below the
// given number, then the rows through range statements, then the counts. The number itself is
// excluded, so 15 covers samples up to 14. Statements run here may still be open on return: the
// caller commits on success and, on failure, rolls back and sets the error state.
int32_t WriterHistoryOdbcPlugin_changeFirstNonReclaimableSnI(WriterHistoryOdbcHistory *hnd_in,
                                                             int32_t *samplesReusable_out,
                                                             const REDASequenceNumber *firstUnackSn_in,
                                                             int32_t /*sessionId_in*/, const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_changeFirstNonReclaimableSnI";
  WHODBC_PRECONDITION(METHOD,
                      hnd_in == ((void *)0) || samplesReusable_out == ((void *)0) || firstUnackSn_in == ((void *)0) ||
                          now_in == ((void *)0),
                      return PRECONDITION);
  History *me = hnd_in;
  const REDASequenceNumber upper = *firstUnackSn_in;
  int32_t reusable = 0;
  const int32_t durableSubscriptions = durableSubscriptionCount(me);
  // A sample is handled once the walk has moved past it: its removal takes it out of the cache.
  if (!WriterHistoryOdbc_walkSampleCache(me, METHOD, [&](WriterHistoryOdbcSample *sample) {
        if (REDASequenceNumber_compare(sample->parent.sn, upper) >= 0) {
          // Ends the walk without failure. It relies on the cache being walked in ascending order,
          // so that nothing below the limit can follow.
          return -1;
        }
        return sweepCachedSample(me, sample, durableSubscriptions, &reusable, METHOD) == OK ? 1 : 0;
      })) {
    return FAILURE;
  }
  // Must follow the cache walk, which may have removed the first available sample and forgotten
  // its number.
  REDASequenceNumber firstAvailable{};
  if (!WriterHistoryOdbcPlugin_computeFirstAvailableSn(&firstAvailable, me)) {
    // The cached images changed already: the caller puts the history into its error state.
    fatal(METHOD, "get first available sn");
    return FAILURE;
  }
  // These fields feed the range statements. The lower bound is the number stored by the last sweep
  // that succeeded: with 10 stored and 15 given now, the parameters are 10 and 15.
  me->odbcSample->parent.sn = upper;
  me->upperSnParam = WriterHistoryOdbc_snToBigint(&upper);
  me->lowerSnParam = WriterHistoryOdbc_snToBigint(&me->reportedFirstUnackSn);
  const bool flags = waitsForFlags(me);
  // With keepDurationMode on, kept rows must wait for their duration, so the two steps that turn
  // them straight into reclaimable ones are left out.
  const bool keepReleased = me->keepDurationModeUsed && !me->keepDurationMode;
  // The order matters. For the same starting state the "if acknowledged" step runs first and its
  // rows count as reclaimed; the plain step then takes the remaining rows, which count for the
  // protocol only. If the first changes 3 rows and the second 2, the sums are 3 reclaimed and 5
  // acknowledged. Without flags to wait for, the plain step does both.
  const RangeStep steps[] = {
      {keepReleased && flags ? me->changeKeepToKeepIfPossibleIfAckStmt : SQL_NULL_HSTMT,
       "change sample states from keep to if_possible if acknowledged", true},
      {keepReleased ? me->changeKeepToPossibleForReclaimSnStmt : SQL_NULL_HSTMT,
       "change sample states from keep to if_possible (or delete samples for volatile durability)", !flags},
      {flags ? me->changeElapsedToKeepIfPossibleIfAckStmt : SQL_NULL_HSTMT,
       "change sample states from elapsed to if_possible", true},
      {me->changeElapsedToPossibleForReclaimSnStmt, "change sample states from elapsed to if_possible", !flags},
  };
  // The counterpart for rows of what sweepCachedSample does to a kept image. The samples go on
  // waiting, so the number of changed rows is not asked for.
  if (me->keepDurationMode &&
      !WriterHistoryOdbc_executeChange(me, me->changeKeepToNotElapsedForReclaimSnStmt, nullptr, METHOD,
                      "change sample states from keep to not elapsed")) {
    return FAILURE;
  }
  SQLLEN reclaimed = 0;
  SQLLEN protocolAcked = 0;
  for (const RangeStep &step : steps) {
    if (step.statement == SQL_NULL_HSTMT) {
      continue;
    }
    SQLLEN rows = 0;
    if (!WriterHistoryOdbc_executeChange(me, step.statement, &rows, METHOD, step.action)) {
      return FAILURE;
    }
    protocolAcked += rows;
    if (step.reclaims) {
      reclaimed += rows;
    }
  }
  // Takes the reclaimed sum and not the acknowledged one: rows that still wait for a flag must
  // stay in the non-reclaimable count.
  if (!WriterHistoryOdbc_accountReclaimedRows(me, reclaimed, &reusable, METHOD)) {
    return FAILURE;
  }
  // The deleted rows were of samples outside the cache: their instances hold fewer samples now.
  if (isVolatile(me) && !WriterHistoryOdbcPlugin_recountInstanceSamples(me, reclaimed, METHOD)) {
    return FAILURE;
  }
  if (protocolAcked > 0) {
    me->protocolUnackedSampleCount -= static_cast<int32_t>(protocolAcked);
  }
  *samplesReusable_out = reusable;
  // With a zero period the durable acknowledgements are applied right after the protocol sweep.
  // The result goes to a separate variable so that it can add to what the sweep reported but not
  // clear it.
  if (isZeroTime(me->ackPeriod)) {
    int32_t durableReusable = 0;
    if (WriterHistoryOdbcPlugin_changeDurAckState(me, &durableReusable, 0, 0) != OK) {
      fatal(METHOD, "change dur ack state");
      return FAILURE;
    }
    if (durableReusable) {
      *samplesReusable_out = 1;
    }
  }
  // Stored last, since it is the lower bound of the next sweep: after a failure the old number
  // stays and the same range would be covered again.
  me->reportedFirstUnackSn = upper;
  return OK;
}

// With in-memory state, acknowledging means moving two boundaries and walking the entries they
// release. The walk starts where the previous one ended and stops at the first entry that is still
// held. A null firstUnackSn_in leaves the acknowledgement boundary alone, so that only the keep
// duration is judged again.
int32_t WriterHistoryOdbcPlugin_adjustFirstNonReclaimableSnWithInMemoryState(
    WriterHistoryOdbcHistory *hnd_in, int32_t *sampleReusable_out, REDASequenceNumber *firstNotElapsedSn_out,
    QEXNtpTime *expirationTime_out, const REDASequenceNumber *firstUnackSn_in, int32_t /*sessionId_in*/,
    const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_adjustFirstNonReclaimableSnWithInMemoryState";
  WHODBC_PRECONDITION(METHOD,
                      hnd_in == ((void *)0) || !hnd_in->inMemoryState || sampleReusable_out == ((void *)0) ||
                          now_in == ((void *)0),
                      return PRECONDITION);
  History *me = hnd_in;
  int32_t reusable = 0;
  // Comes before everything that reads the list, so that neither the search nor the walk below
  // meets an invalid entry.
  if (!WriterHistoryOdbc_removeInvalidSampleInfo(me)) {
    fatal(METHOD, "remove invalid sample info");
    return FAILURE;
  }
  if (firstUnackSn_in != nullptr) {
    me->firstUnackSn = *firstUnackSn_in;
  }
  if (firstNotElapsedSn_out != nullptr) {
    *firstNotElapsedSn_out = INFINITE_SN;
  }
  if (expirationTime_out != nullptr) {
    *expirationTime_out = INFINITE_TIME;
  }
  // A sample written after this time is still within its keep duration. At 100 s with a duration
  // of 30 s the threshold is 70 s: a sample from 75 s is held, one from exactly 70 s has elapsed.
  // An infinite duration gives threshold zero, so every positive timestamp is held.
  const QEXNtpTime threshold = QEXNtpTime_isInfinite(&me->sampleKeepDuration)
                                   ? QEXNtpTime{0, 0}
                                   : QEXNtpTime_subtract(*now_in, me->sampleKeepDuration);
  QEXNtpTime notElapsedTime = INFINITE_TIME;
  // The starting value says that no existing sample is held by its duration. It stays so when
  // keepDurationMode is off or when every entry looked at has elapsed.
  me->firstNotElapsedSn = me->nextSn;
  if (me->keepDurationMode) {
    for (WriterHistoryOdbcSampleInfo *info = me->firstNonReclaimableSampleInfo; info != nullptr;
         info = nextSampleInfo(info)) {
      // The first entry still within its duration sets the boundary, and the later ones are then
      // held by their numbers without a look at their times.
      if (QEXNtpTime_compare(info->writerTimestamp, threshold) > 0) {
        me->firstNotElapsedSn = info->sn;
        notElapsedTime = info->writerTimestamp;
        break;
      }
    }
  }
  if (firstNotElapsedSn_out != nullptr) {
    *firstNotElapsedSn_out = me->firstNotElapsedSn;
  }
  // The time at which the first held sample elapses: written at 75 s with a duration of 30 s it is
  // 105 s. If no sample is held, or the duration is infinite, the result is infinite.
  if (expirationTime_out != nullptr) {
    *expirationTime_out = addOrInfinite(notElapsedTime, me->sampleKeepDuration);
  }
  WriterHistoryOdbcSampleInfo *info = me->firstNonReclaimableSampleInfo;
  // Both boundaries cut the ascending list at one point, so the walk can stop at the first held
  // entry; those after it are held as well.
  while (info != nullptr && !WriterHistoryOdbcPlugin_isNonReclaimableSampleSn(me, &info->sn)) {
    // Filled by the handler, because the current entry may be dropped there and its link can then
    // no longer be read.
    WriterHistoryOdbcSampleInfo *next = nullptr;
    WriterHistoryOdbcSample *s = cachedSample(me, info->sn);
    const int32_t r = s != nullptr ? reclaimCachedInfo(me, info, s, &next, &reusable, METHOD)
                                   : reclaimStoredInfo(me, info, &next, &reusable, METHOD);
    if (r != OK) {
      *sampleReusable_out = reusable;
      return r;
    }
    info = next;
  }
  // The next call starts here. Null means that every entry was reclaimed.
  me->firstNonReclaimableSampleInfo = info;
  *sampleReusable_out = reusable;
  return OK;
}

// Takes a new acknowledged number from the protocol and chooses how to apply it: the boundary walk
// with in-memory state, or the sweep over cache and rows. Without in-memory state, an
// acknowledging reader of a durable subscription is recorded first, so that the sweep already sees
// it. After the commit, disposed instances may be purged. Failures past the repair step put the
// history into its error state.
int32_t WriterHistory_changeFirstNonReclaimableSn(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                  REDASequenceNumber *firstNonReclaimableVirtualSn_out,
                                                  ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
                                                  const MIGRtpsGuid *remoteReaderGuid, int32_t skip,
                                                  const REDASequenceNumber *firstNonReclaimableSn_in,
                                                  const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistory_changeFirstNonReclaimableSn";
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || self->classId != (2) || samplesReusable_out == ((void *)0) ||
                          history_in == ((void *)0) || history_in == ((void *)0) ||
                          firstNonReclaimableSn_in == ((void *)0),
                      return PRECONDITION);
  *samplesReusable_out = 0;
  History *me = static_cast<History *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return FAILURE;
  }
  const REDASequenceNumber sn = *firstNonReclaimableSn_in;
  // Zero means that nothing has been acknowledged yet, so the call returns before it touches the
  // clock, the counts or the database.
  if (sn.high == 0 && sn.low == 0) {
    return OK;
  }
  if (!WriterHistoryOdbc_repairState(me, METHOD)) {
    return FAILURE;
  }
  if (!takeNow(me, now_in, METHOD)) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  int32_t result = OK;
  if (me->inMemoryState) {
    result = WriterHistoryOdbcPlugin_adjustFirstNonReclaimableSnWithInMemoryState(
        me, samplesReusable_out, nullptr, nullptr, &sn, sessionId_in, &me->now);
  } else {
    WriterHistoryRemoteReader *reader = nullptr;
    if (me->property.supportsRequiredSubscriptions && remoteReaderGuid != nullptr &&
        me->remoteReaderManager != nullptr) {
      reader = WriterHistoryRemoteReaderManager_findRemoteReader(me->remoteReaderManager, remoteReaderGuid, 0);
      // Only a reader with a durable subscription that acknowledges by the protocol alone is
      // credited here; for any other the pointer is cleared and the steps below leave the
      // subscription alone.
      if (reader != nullptr && (!reader->hasDurableSubscription || reader->isAppAck)) {
        reader = nullptr;
      }
    }
    if (reader != nullptr) {
      int moved = 0;
      REDASequenceNumberListInterval acked{};
      WriterHistoryRemoteReaderManager_updateRemoteReaderProtocolAckState(me->remoteReaderManager, &moved, &acked,
                                                                          &sn, reader);
      // A repeated number that does not move the reader's state changes nothing for the
      // subscription, so its update is skipped.
      if (moved) {
        if (!WriterHistoryDurableSubscriptionManager_updateDurSubAckState(me->durableSubscriptionManager, nullptr,
                                                                          reader, &me->virtualGuid, &acked, nullptr)) {
          return failInErrorState(me, METHOD, "update durable subscription app ack state");
        }
        // Has to come between recording the interval and the durable sweep below, which works from
        // the computed state.
        if (isZeroTime(me->ackPeriod) &&
            !WriterHistoryDurableSubscriptionManager_updateDurAckState(me->durableSubscriptionManager,
                                                                       &me->virtualGuid)) {
          return failInErrorState(me, METHOD, "update dur ack state");
        }
      }
    }
    // With skip set the protocol sweep is left out, and with it the durable sweep it ends with.
    // The durable sweep is then called directly, or the acknowledgement just recorded for the
    // reader would not reach the samples in this call.
    if (!skip) {
      result = WriterHistoryOdbcPlugin_changeFirstNonReclaimableSnI(me, samplesReusable_out, &sn, sessionId_in,
                                                                    &me->now);
    } else if (reader != nullptr && isZeroTime(me->ackPeriod)) {
      result = WriterHistoryOdbcPlugin_changeDurAckState(me, samplesReusable_out, 1, 0);
    }
  }
  if (result != OK) {
    return failInErrorState(me, METHOD, "adjust first non reclaimable sn");
  }
  // With in-memory state there is nothing to commit here, because reclaimStoredInfo commits each
  // row deletion itself.
  if (!me->inMemoryState && !commitOrRollBack(me, METHOD)) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  if (firstNonReclaimableVirtualSn_out != nullptr) {
    *firstNonReclaimableVirtualSn_out = sn;
  }
  // Comes last because instances can become purgeable through the samples reclaimed above. A
  // single-instance history has no instances to purge.
  if (isZeroTime(me->property.autopurgeDisposedInstancesDelay) && !me->property.singleInstance) {
    int32_t kept = 0;
    if (!WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(me, &kept)) {
      WriterHistoryOdbcPlugin_rollbackTx(me->connection);
      return failInErrorState(me, METHOD, "purge reclaimable disposed instances");
    }
  }
  return OK;
}

// Reclaims one sample, given by its record or by its number, without waiting for the ones before
// it. A cached sample is marked, or removed when the history is volatile; one that is only a row
// is handled by a statement and then accounted for. The counts, the first available number and the
// walk's starting point are brought into line afterwards.
int32_t WriterHistoryOdbcPlugin_makeSampleReclaimable(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                      ZOVA_WriterHistory_Handle *history_in,
                                                      ZOVA_WriterHistory_Sample *sample_in, int32_t /*sessionId_in*/,
                                                      const REDASequenceNumber *sn_in, const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_makeSampleReclaimable";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, samplesReusable_out == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, sample_in == ((void *)0) && sn_in == ((void *)0), return PRECONDITION);
  History *me = static_cast<History *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD) || !WriterHistoryOdbc_repairState(me, METHOD)) {
    return FAILURE;
  }
  if (!takeNow(me, now_in, METHOD)) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  // The record wins when both are given. The number is copied because removing the sample may
  // release the record that holds it.
  const REDASequenceNumber sn = sample_in != nullptr ? sample_in->sn : *sn_in;
  // The statements that may run below read the number from different fields, so all of them are
  // set before the path is chosen.
  me->odbcSample->parent.sn = sn;
  me->bigints.sampleParams.sn = WriterHistoryOdbc_snToBigint(&sn);
  me->upperSnParam = me->bigints.sampleParams.sn;
  WriterHistoryOdbcSample *cached =
      sample_in != nullptr ? WriterHistoryOdbcSample_fromParent(sample_in) : cachedSample(me, sn);
  // In-memory state: whether the walk's next stop is this sample.
  const bool firstKept = me->inMemoryState && me->firstNonReclaimableSampleInfo != nullptr &&
                         REDASequenceNumber_compare(me->firstNonReclaimableSampleInfo->sn, sn) == 0;
  // Whether a statement ran on the manual-commit connection and waits for its commit.
  bool pendingCommit = false;
  bool removedRow = false;
  if (cached != nullptr) {
    *samplesReusable_out = cached->parent.loanCount == 0 ? 1 : 0;
    // Asks for the protocol part only. A sample already reclaimed for the protocol falls through
    // without touching the counts, so naming it twice does no harm to them.
    if (WriterHistoryOdbcPlugin_isNonReclaimableSample(me, cached, 1)) {
      WriterHistoryOdbcInstance *instance = instanceOf(cached);
      if (!isVolatile(me)) {
        cached->sampleState = STATE_KEEP_IF_POSSIBLE;
        if (!me->inMemoryState && cached->stored) {
          pendingCommit = true;
          const char *failed = nullptr;
          // The steps stop at the first failure. The changeable fields are stored last, after the
          // row has taken the update.
          if (!WriterHistoryOdbcPlugin_copyToODBCSampleForUpdate(me, cached)) {
            failed = "copy to ODBC sample for update";
          } else if (!WriterHistoryOdbc_executeChange(me, me->updateSampleStmt, nullptr, METHOD, "update sample")) {
            failed = "update sample";
          } else if (!WriterHistoryOdbcPlugin_storeChangeableSampleFields(me, cached)) {
            failed = "store changeable sample fields";
          }
          if (failed != nullptr) {
            WriterHistoryOdbcPlugin_rollbackTx(me->connection);
            return failInErrorState(me, METHOD, failed);
          }
        }
        // With application or durable acknowledgement outstanding the sample stays non-reclaimable.
        if (!WriterHistoryOdbcPlugin_isNonReclaimableSample(me, cached, 0)) {
          --me->nonReclaimableSampleCount;
          decrementInstance(instance);
        }
        // Lowered even when the sample stays non-reclaimable because of a flag, since its protocol
        // part is finished either way.
        --me->protocolUnackedSampleCount;
      } else {
        --me->nonReclaimableSampleCount;
        --me->protocolUnackedSampleCount;
        decrementInstance(instance);
        // The sample keeps its stored mark: the removal deletes its row (and commits) and counts
        // it as every other removal does.
        int32_t sampleReusable = 0;
        int32_t instanceReusable = 0;
        if (!WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, cached, 1, 1)) {
          // The counts were lowered ahead of the removal. They are restored only for a sample that
          // is still there and still held.
          if (!sampleReusable && WriterHistoryOdbcPlugin_isNonReclaimableSample(me, cached, 0)) {
            ++me->nonReclaimableSampleCount;
            ++me->protocolUnackedSampleCount;
            incrementInstance(instance);
          }
          return failInErrorState(me, METHOD, "check sample removal");
        }
        // Set even for a sample that had no row: below it tells that the sample is gone and that
        // the first available number may have to move.
        removedRow = true;
        if (me->inMemoryState) {
          stepPast(&me->firstUnackSn, sn);
          stepPast(&me->firstNotElapsedSn, sn);
          // The sample is gone: so is its entry (the removal took it only when it was the first).
          if (WriterHistoryOdbcSampleInfo *info = findSampleInfo(me, sn)) {
            WriterHistoryOdbc_dropSampleInfo(me, info);
          }
        }
      }
    }
  } else {
    // Looked up so that its own count can follow the history's. If instanceReplacementKind is 0 in
    // a history with several instances, it is not looked up here.
    WriterHistoryOdbcInstance *instance = nullptr;
    if (me->property.singleInstance) {
      instance = me->odbcInstance;
    } else if (me->property.instanceReplacementKind != 0) {
      WriterHistoryOdbc_setTargetSn(me, sn);
      WriterHistoryOdbcDatabaseConnection *cx = me->connection;
      SQLHSTMT stmt = me->getSampleInstanceStmt;
      if (!WriterHistoryBookkeeping_execute(cx, stmt, METHOD, "get sample instance")) {
        WriterHistoryOdbcPlugin_rollbackTx(cx);
        me->inErrorState.store(1);
        return FAILURE;
      }
      // A negative result is a failure, zero means that the sample has no row, and a positive one
      // that the key hash was read. The cursor is closed before the result is judged, so that no
      // outcome leaves it open.
      const int fetched = WriterHistoryBookkeeping_fetch(cx, stmt, METHOD, "fetch instance");
      const SQLRETURN closeRc = cx->driver.SQLFreeStmt(stmt, SQL_CLOSE);
      const bool closed = WriterHistoryOdbcPlugin_handleOdbcError(nullptr, closeRc, WRITERHISTORY_ODBC_HANDLE_STMT,
                                                                  stmt, cx, 0, 1, METHOD, "close cursor") != 0;
      if (fetched < 0 || !closed) {
        WriterHistoryOdbcPlugin_rollbackTx(cx);
        me->inErrorState.store(1);
        return FAILURE;
      }
      if (fetched > 0) {
        MIGRtpsKeyHash keyHash{};
        // The length must be checked before the conversion, which would otherwise build a key from
        // a column that was not filled as expected.
        if (!WriterHistoryOdbc_checkFetchedLength(me->indicators.columns.instanceKeyHash,
                                                  WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH, "instance_key_hash") ||
            !WriterHistoryOdbc_keyHashToHostOrder(&keyHash, &me->keyHashBuffer)) {
          return failInErrorState(me, METHOD, "instance present");
        }
        const ZOVA_WriterHistory_ReturnCode present = WriterHistoryOdbcPlugin_instancePresent(&instance, me, &keyHash);
        if (present == ZOVA_WRITERHISTORY_RETCODE_FAILURE) {
          return failInErrorState(me, METHOD, "instance present");
        }
        // An answer that is neither success nor failure leaves the instance out: the history's
        // counts are still adjusted, those of the instance are not.
        if (present != OK) {
          instance = nullptr;
        }
      }
    }
    SQLLEN rows = 0;
    pendingCommit = true;
    if (!WriterHistoryOdbc_executeChange(me, me->setReclaimableStmt, &rows, METHOD, "set sample to reclaimable")) {
      WriterHistoryOdbcPlugin_rollbackTx(me->connection);
      me->inErrorState.store(1);
      return FAILURE;
    }
    *samplesReusable_out = rows >= 1 ? 1 : 0;
    const auto count = static_cast<int32_t>(rows);
    // Only the delete form removes the row (a volatile history waiting for application or durable
    // acknowledgements keeps it, marked, until those sweeps take it and count it off).
    if (isVolatile(me) && !waitsForFlags(me)) {
      // The writer history row is written before the counts are lowered, so the test subtracts the
      // deleted rows itself. It runs before the commit, so both changes are kept or rolled back
      // together.
      if (me->sampleCount - count == me->notInDbSampleCount && !WriterHistoryOdbc_writeWriterHistoryRow(me, METHOD)) {
        WriterHistoryOdbcPlugin_rollbackTx(me->connection);
        me->inErrorState.store(1);
        return FAILURE;
      }
      me->sampleCount -= count;
      me->statistics.sampleCount -= count;
      removedRow = count > 0;
      WriterHistoryOdbcSampleInfo *info = removedRow && me->inMemoryState ? findSampleInfo(me, sn) : nullptr;
      if (info != nullptr) {
        // The row is gone: its entry goes too, and its instance holds one sample less.
        if (instance == nullptr) {
          // The entry knows the instance even when no query was made for it, so the
          // non-reclaimable count can still be lowered at the end.
          instance = info->instance;
        }
        if (info->instance != nullptr) {
          --info->instance->sampleCount;
          if (me->property.replaceEmptyInstances && info->instance->sampleCount == 0) {
            WriterHistoryOdbc_moveToEmptyList(me, info->instance);
          }
        }
        WriterHistoryOdbc_dropSampleInfo(me, info);
      }
      // Covers the case without in-memory state; with it the instance was lowered through the
      // entry just above and this call returns at once.
      if (!WriterHistoryOdbcPlugin_recountInstanceSamples(me, count, METHOD)) {
        return failInErrorState(me, METHOD, "count instance samples");
      }
    }
    if (count > 0 && !me->inMemoryState && (!isVolatile(me) || waitsForFlags(me))) {
      // The row stays, marked reclaimable: it may have been so already (acknowledged, or named
      // here before), so the counts are read back from the rows instead of lowered once more.
      // (The in-memory state keeps the acknowledgement state out of the rows.)
      const int32_t before = me->nonReclaimableSampleCount;
      int32_t nonReclaimable = 0;
      int32_t protocolUnacked = 0;
      // The mark is committed before the counts are read back, so that the reading finds the row
      // already changed.
      if (!commitOrRollBack(me, METHOD)) {
        me->inErrorState.store(1);
        return FAILURE;
      }
      if (WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(me, &nonReclaimable, &protocolUnacked) != OK) {
        me->inconsistentState = 1;
        return failInErrorState(me, METHOD, "get non reclaimable sample count");
      }
      // The instance gets the same difference as the history: 8 before and 7 after lowers it by 1,
      // and an unchanged count leaves it alone. A negative earlier value means that the count was
      // not known, so no difference can be taken from it.
      if (instance != nullptr && before >= 0) {
        instance->nonReclaimableSampleCount += me->nonReclaimableSampleCount - before;
      }
    } else {
      // Reached when the row was deleted, when the state is kept in memory, or when no row was
      // changed. In the last case count is 0 and nothing moves.
      me->nonReclaimableSampleCount -= count;
      me->protocolUnackedSampleCount -= count;
      if (instance != nullptr) {
        instance->nonReclaimableSampleCount -= count;
      }
    }
  }
  // With separate connections every change of this call is committed before it returns, whatever
  // the durability.
  if (pendingCommit && !commitOrRollBack(me, METHOD)) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  // Only a sample that is really gone can move this number; one that was merely marked is still
  // available.
  if (isVolatile(me) && removedRow && REDASequenceNumber_compare(sn, me->firstAvailableSn) == 0 &&
      !WriterHistoryOdbc_advanceFirstAvailableSn(me)) {
    fatal(METHOD, "advance first available sn");
  }
  // The walk moves on past this sample only: a sample reclaimed out of order leaves the older
  // ones where they are. (Its entry's removal moved the walk on already.)
  if (firstKept) {
    // A reference, so that stepping on changes the history's own pointer and not a copy.
    WriterHistoryOdbcSampleInfo *&first = me->firstNonReclaimableSampleInfo;
    if (first != nullptr && REDASequenceNumber_compare(first->sn, sn) == 0) {
      first = nextSampleInfo(first);
    }
    // The boundary follows the walk's new first entry. With no entry left it becomes the next
    // number to be written, so no existing sample counts as unacknowledged.
    me->firstUnackSn = first != nullptr ? first->sn : me->nextSn;
  }
  return OK;
}

// Reports how many samples are still held, for a list of sessions. It first lets expired samples
// go and applies the keep duration, so the answer reflects the time of the call and asking for it
// can change rows and counts.
int32_t WriterHistoryOdbcPlugin_getNonReclaimableSamplesCount(ZOVA_WriterHistory_Plugin *self, int32_t *count_out,
                                                              ZOVA_WriterHistory_Handle *history_in,
                                                              int32_t sessionCount_in, const int32_t *sessionId_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getNonReclaimableSamplesCount";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, count_out == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, sessionCount_in > 0 && sessionId_in == ((void *)0), return PRECONDITION);
  History *me = static_cast<History *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD) || !WriterHistoryOdbc_repairState(me, METHOD)) {
    return FAILURE;
  }
  // Expired samples are not counted: they go first, at the time of this call.
  if (!takeNow(me, nullptr, METHOD)) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  int32_t sampleReusable = 0;
  int32_t instanceReusable = 0;
  const int pruned =
      me->inMemoryState ? WriterHistoryOdbcPlugin_pruneLifespanWithInMemoryState(&sampleReusable, &instanceReusable, me)
                        : WriterHistoryOdbcPlugin_pruneLifespan(&sampleReusable, &instanceReusable, me);
  if (!pruned) {
    WriterHistoryOdbcPlugin_rollbackTx(me->connection);
    return failInErrorState(me, METHOD, "prune lifespan");
  }
  // Samples whose duration has passed since the last call stop being held here; without this step
  // they would still be counted.
  if (me->keepDurationMode) {
    const int32_t updated =
        me->inMemoryState
            ? WriterHistoryOdbcPlugin_updateSampleKeepDurationWithInMemoryState(me, &sampleReusable, nullptr, nullptr,
                                                                                sessionCount_in, sessionId_in, &me->now)
            : WriterHistoryOdbcPlugin_updateSampleKeepDuration(me, &sampleReusable, nullptr, nullptr, sessionCount_in,
                                                               sessionId_in, &me->now);
    if (updated != OK) {
      WriterHistoryOdbcPlugin_rollbackTx(me->connection);
      return failInErrorState(me, METHOD, "prune sample keep duration");
    }
  }
  // The pruning and the keep duration may have changed rows.
  if (!commitOrRollBack(me, METHOD)) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  // The value -1 marks counts that are not known, which are then read again from the rows. The
  // results are taken from the history's fields below and not from these two locals.
  if (me->nonReclaimableSampleCount == -1) {
    int32_t count = 0;
    int32_t unacked = 0;
    const int32_t r = WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(me, &count, &unacked);
    if (r != OK) {
      me->inconsistentState = 1;
      me->inErrorState.store(1);
      return r;
    }
  }
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    // Session -1 asks for every held sample, and any other id gets the samples the protocol has
    // not acknowledged, whichever session it names. For the ids -1 and 4 with counts 9 and 3 the
    // output is 9 and 3. With no sessions given nothing is written.
    count_out[i] = sessionId_in[i] == -1 ? me->nonReclaimableSampleCount : me->protocolUnackedSampleCount;
  }
  return OK;
}
