// Lifespan pruning and keep-duration aging of a writer history kept in a database.
//
// Both walk what the history holds in memory (the sample cache in sn order, or the sample
// information of the in-memory state) up to the first sample that stays, and leave the rest to one
// statement per state change or deletion over all rows. Counters of rows changed by a statement are
// corrected by its row count or counted again.
#include <cstring>

#include "history/bookkeeping.h"
#include "history/odbc_app_ack.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_instances.h"
#include "history/odbc_lifespan.h"
#include "history/odbc_plugin.h"
#include "history/odbc_reclaim.h"
#include "history/odbc_remove.h"
#include "history/odbc_state_statements.h"

namespace {

// The largest representable time. It stands for "does not expire" in the results below, and it is
// also passed as the expiration time when the keep-duration mode is turned off, because no finite
// time lies after it.
constexpr QEXNtpTime INFINITE_TIME = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
constexpr int32_t OK = ZOVA_WRITERHISTORY_RETCODE_OK;
constexpr int32_t PRECONDITION = ZOVA_WRITERHISTORY_RETCODE_PRECONDITION;
constexpr int32_t FAILURE = ZOVA_WRITERHISTORY_RETCODE_FAILURE;

using History = WriterHistoryOdbcHistory;

// The downcast is unchecked: the handle must be a WriterHistoryOdbcHistory. The method-table
// operations below test it for null before they come here.
History *historyOf(ZOVA_WriterHistory_Handle *handle) { return static_cast<History *>(handle); }

bool isVolatile(const History *me) { return me->property.durabilityKind == 0; }
bool isKeyed(const History *me) { return !me->property.singleInstance; }
// With either kind of acknowledgement a sample whose keep duration has elapsed may still have to
// wait for a reader, so ageRows counts its rows in two steps instead of one.
bool withAcknowledgements(const History *me) {
  return me->property.supportsAppAck || me->property.supportsRequiredSubscriptions;
}

// Keeps infinity out of the arithmetic: 100 s + 5 s gives 105 s, but an infinite operand on either
// side gives INFINITE_TIME instead of a sum built on the largest value.
QEXNtpTime addOrInfinite(const QEXNtpTime &a, const QEXNtpTime &b) {
  return QEXNtpTime_isInfinite(&a) || QEXNtpTime_isInfinite(&b) ? INFINITE_TIME : QEXNtpTime_add(a, b);
}

void logFatal(const char *method, const char *text) { WriterHistoryOdbcPlugin_logFatal(method, text); }

// The entry checks of an operation that reads its time (error state, repair) and now: the given
// time, else the history's clock.
bool enterWithNow(History *me, const QEXNtpTime *now_in, const char *method) {
  return WriterHistoryOdbcInstances_enter(me, now_in, method) == OK;
}

// The history keeps this number twice, once for its own decisions and once in the statistics.
// Changing the count through here keeps the two equal.
void setSampleCount(History *me, int32_t count) {
  me->sampleCount = count;
  me->statistics.sampleCount = count;
}

// Commits the manual-commit connection when every change is committed by its operation; batched
// commits are left to the checkpoint.
bool commit(History *me, const char *method) {
  return WriterHistoryOdbcPlugin_commitIfSeparate(me->connection, method) != 0;
}

bool execute(History *me, SQLHSTMT statement, const char *method, const char *action) {
  return WriterHistoryBookkeeping_execute(me->connection, statement, method, action) != 0;
}

bool executeChange(History *me, SQLHSTMT statement, SQLLEN *rows_out, const char *method, const char *action) {
  return WriterHistoryOdbc_executeChange(me, statement, rows_out, method, action);
}

// The WH row keeps the last sn and timestamp once no row of the history is left.
bool updateWriterHistoryRowWhenEmpty(History *me, SQLLEN deleted, const char *method) {
  if (deleted <= 0 || me->sampleCount - deleted != me->notInDbSampleCount) {
    return true;
  }
  return WriterHistoryOdbc_writeWriterHistoryRow(me, method);
}

// Writes a cached instance back to its row (updateInstanceManualStmt).
bool updateInstanceRow(History *me, const WriterHistoryOdbcInstance *instance, const char *method) {
  if (!WriterHistoryOdbcPlugin_copyToODBCInstance(me, instance)) {
    logFatal(method, "copy instance");
    return false;
  }
  return execute(me, me->updateInstanceManualStmt, method, "update instance");
}

// The instance keeps its row for a later restore when its last stored sample goes.
bool keepsInstanceRow(const History *me) {
  return isKeyed(me) && QEXNtpTime_isInfinite(&me->property.deadlinePeriod) && !isVolatile(me);
}

// Counts both counters again after rows went by a statement; the change of the non-reclaimable
// count goes to the instance when one is given.
bool recountCounters(History *me, WriterHistoryOdbcInstance *instance, const char *method) {
  const int32_t before = me->nonReclaimableSampleCount;
  int32_t count = 0;
  int32_t unacked = 0;
  if (WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(me, &count, &unacked) != OK) {
    me->inconsistentState = 1;
    logFatal(method, "get non reclaimable sample count");
    return false;
  }
  if (instance != nullptr) {
    instance->nonReclaimableSampleCount += count - before;
  }
  return true;
}

// For a VOLATILE history, whose non-reclaimable count is already corrected by the number of
// deleted rows: the protocol-unacknowledged count is the one asked for here. As in
// recountCounters, a failure leaves the inconsistency flag set.
bool recountProtocolUnacked(History *me, const char *method) {
  int32_t unacked = 0;
  if (WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(me, nullptr, &unacked) != OK) {
    me->inconsistentState = 1;
    logFatal(method, "get protocol unacked sample count");
    return false;
  }
  return true;
}

// After n expired rows went by a statement (of one instance, or of the whole history).
bool afterStatementPrune(History *me, WriterHistoryOdbcInstance *instance, SQLLEN n, const char *method) {
  me->firstAvailableSn = SN_UNKNOWN;
  setSampleCount(me, me->sampleCount - static_cast<int32_t>(n));
  if (instance != nullptr) {
    instance->sampleCount -= static_cast<uint32_t>(n);
  }
  if (!isVolatile(me)) {
    return recountCounters(me, instance, method);
  }
  me->nonReclaimableSampleCount -= static_cast<int32_t>(n);
  if (instance != nullptr) {
    instance->nonReclaimableSampleCount -= static_cast<int32_t>(n);
  }
  return recountProtocolUnacked(me, method);
}

// Expired cached samples go one by one, in sn order, up to the first data sample that stays.
bool pruneCachedSamples(History *me, int32_t *sampleReusable, int32_t *instanceReusable, const char *method) {
  // The visitor's result steers the walk: 1 goes on to the next sample, -1 ends it at a sample
  // that stays, and 0 reports a failure. Samples of other kinds than data do not expire and are
  // passed over.
  return WriterHistoryOdbc_walkSampleCache(me, method, [&](WriterHistoryOdbcSample *sample) {
    if (sample->parent.kind != ZOVA_WRITERHISTORY_DATA_SAMPLE) {
      return 1;
    }
    // A sample exactly at the threshold has expired: with a threshold of 70 s, a reception time of
    // 70 s goes and 71 s stays. Ending the walk here relies on samples of a higher sn not having
    // an earlier reception time.
    if (QEXNtpTime_compare(sample->parent.receptionTime, me->lifespanThreshold) > 0) {
      return -1;
    }
    WriterHistoryOdbcInstance *instance = WriterHistoryOdbcInstance_fromParent(sample->parent.instance);
    // Both answers are taken while the sample still exists; after the removal it may have been
    // released and can't be asked any more.
    const bool nonReclaimable = WriterHistoryOdbcPlugin_isNonReclaimableSample(me, sample, 0) != 0;
    const bool unacked = WriterHistoryOdbcPlugin_isNonReclaimableSample(me, sample, 1) != 0;
    const auto adjust = [&](int32_t by) {
      if (nonReclaimable) {
        me->nonReclaimableSampleCount += by;
        if (instance != nullptr) {
          instance->nonReclaimableSampleCount += by;
        }
      }
      if (unacked) {
        me->protocolUnackedSampleCount += by;
      }
    };
    // The counters drop before the removal and are put back only when it fails without having
    // released the sample. If sr is set despite the failure, the sample is gone and the lower
    // counts are the right ones.
    adjust(-1);
    int32_t sr = 0;
    int32_t ir = 0;
    if (!WriterHistoryOdbcPlugin_checkRemoveSample(&sr, &ir, me, sample, 1, 1)) {
      logFatal(method, "remove sample");
      if (!sr) {
        adjust(+1);
      }
      return 0;
    }
    *sampleReusable |= sr;
    *instanceReusable |= ir;
    return 1;
  });
}

// Per cached instance: its expired rows by one statement, its row and the counters after them.
bool pruneCachedInstances(History *me, int32_t *sampleReusable, int32_t *instanceReusable, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  bool visitFailed = false;
  const bool walked = WriterHistoryOdbc_walkCache<WriterHistoryOdbcInstance>(
      &me->instanceCache, method, "reset instance cache iteration", [&](WriterHistoryOdbcInstance *instance) {
        // Set on entry and cleared only at the successful end, so after a failed walk it tells
        // whether a visit failed, having done its own rollback where one was due, or the iteration
        // itself did.
        visitFailed = true;
        // The statement picks the instance by the key hash in this buffer, which the rows hold in
        // network order while the cached instance has it in host order.
        MIGRtpsKeyHash_toNetworkOrder(&me->keyHashBuffer, &instance->parent.keyHash);
        me->lifespanThresholdParam = WriterHistoryOdbc_timeToBigint(&me->lifespanThreshold);
        SQLLEN n = 0;
        // The steps run left to right and stop at the first failure. The instance row is written
        // back only when the instance has no stored sample left and must keep its row: with
        // sampleCount 4, notInDbSampleCount 1 and n 3, 4 - 3 equals 1 and the row is updated. Both
        // row checks use counts that still include the n deleted rows, so the counters may not be
        // touched before this chain is through.
        const bool ok =
            executeChange(me, me->pruneLifespanExpiredPerInstanceStmt, &n, method, "prune lifespan per instance") &&
            (static_cast<int64_t>(instance->sampleCount) - n != instance->notInDbSampleCount ||
             !keepsInstanceRow(me) || updateInstanceRow(me, instance, method)) &&
            updateWriterHistoryRowWhenEmpty(me, n, method) && commit(me, method);
        // Undoes this instance's statements. Where each operation commits its own changes,
        // instances visited earlier are already committed and keep their result.
        if (!ok) {
          WriterHistoryOdbcPlugin_rollbackTx(cx);
          return 0;
        }
        // Memory follows the database: the counters change only after the delete and the commit
        // have succeeded.
        if (n > 0) {
          *sampleReusable = 1;
          if (!afterStatementPrune(me, instance, n, method)) {
            return 0;
          }
        }
        int32_t ir = 0;
        // The instance may be released by this check, so nothing below reads it again.
        if (!WriterHistoryOdbcPlugin_checkRemoveInstance(&ir, me, instance, 1)) {
          logFatal(method, "check for instance removal");
          return 0;
        }
        *instanceReusable |= ir;
        visitFailed = false;
        return 1;
      });
  if (!walked && !visitFailed) {
    // The iteration could not start: what the cached samples' removal ran goes back.
    WriterHistoryOdbcPlugin_rollbackTx(cx);
  }
  return walked;
}

// The list links nodes and not their owners. The cast needs the list node to sit at the start of
// WriterHistoryOdbcNode, whose owner pointer leads back to the sample information. Null, the end
// of the list, stays null.
WriterHistoryOdbcSampleInfo *sampleInfoOf(REDAInlineListNode *node) {
  if (node == nullptr) {
    return nullptr;
  }
  return static_cast<WriterHistoryOdbcSampleInfo *>(reinterpret_cast<WriterHistoryOdbcNode *>(node)->owner);
}

// The in-memory walk over the sample information.
class InMemoryPrune {
 public:
  InMemoryPrune(History *me, const char *method) : me_(me), method_(method) {}

  // 1 at the end of the walk or at the first data sample that stays, 0 on failure.
  int run(int32_t *sampleReusable, int32_t *instanceReusable) {
    WriterHistoryOdbcSampleInfo *info = sampleInfoOf(REDAInlineList_getFirst(&me_->sampleInfoList));
    while (info != nullptr) {
      // The successor is read first because removing the sample also drops its information, and
      // with it the link to the next one.
      WriterHistoryOdbcSampleInfo *next = sampleInfoOf(info->listNode.node.next);
      // A sample of another kind stays and does not end the walk. The first one met becomes the
      // first available sn, and later removals no longer move it. With expired data 5, a non-data
      // sample 6 and expired data 7: dropping 5 moves firstAvailableSn to 6, sample 6 keeps it
      // there, and dropping 7 leaves it at 6.
      if (info->kind != ZOVA_WRITERHISTORY_DATA_SAMPLE) {
        if (atHead_) {
          me_->firstAvailableSn = info->sn;
        }
        // Sorted by sn, the list ends its expired part at the first data sample that is newer than
        // the threshold; a timestamp equal to the threshold has expired.
        atHead_ = false;
      } else if (QEXNtpTime_compare(info->writerTimestamp, me_->lifespanThreshold) > 0) {
        break;
      } else {
        void *cached = nullptr;
        // A cached sample has to be removed through its cache entry, with its memory and its
        // state; one that is not cached needs only its row deleted and the counts corrected.
        const bool ok = WriterHistoryOdbcCache_findNode(&cached, &me_->sampleCache, &info->sn)
                            ? removeCached(static_cast<WriterHistoryOdbcSample *>(cached), info, sampleReusable,
                                           instanceReusable)
                            : removeStored(info, sampleReusable, instanceReusable);
        if (!ok) {
          return 0;
        }
      }
      info = next;
    }
    return 1;
  }

 private:
  // When the list runs empty the first available sn becomes nextSn, the number the next written
  // sample will get: after dropping 9 as the last one with nextSn 10, it is 10.
  void drop(WriterHistoryOdbcSampleInfo *info) {
    WriterHistoryOdbcSampleInfo *next = WriterHistoryOdbc_dropSampleInfo(me_, info);
    if (atHead_) {
      me_->firstAvailableSn = next != nullptr ? next->sn : me_->nextSn;
    }
  }

  // Takes the sample out of the counters and the two sn marks first, then removes it, then drops
  // its information. The order matters because the sample can't be examined after its removal,
  // while info is still needed for its sn until drop.
  bool removeCached(WriterHistoryOdbcSample *sample, WriterHistoryOdbcSampleInfo *info, int32_t *sampleReusable,
                    int32_t *instanceReusable) {
    WriterHistoryOdbcInstance *instance = info->instance;
    const bool unacked = WriterHistoryOdbcPlugin_isNonReclaimableSample(me_, sample, 1) != 0;
    const bool nonReclaimable = WriterHistoryOdbcPlugin_isNonReclaimableSample(me_, sample, 0) != 0;
    // Saved because the marks may be moved below before it is known whether the removal succeeds.
    const REDASequenceNumber firstUnack = me_->firstUnackSn;
    const REDASequenceNumber firstNotElapsed = me_->firstNotElapsedSn;
    const auto adjust = [&](int32_t by) {
      if (unacked) {
        me_->protocolUnackedSampleCount += by;
      }
      if (nonReclaimable) {
        me_->nonReclaimableSampleCount += by;
        if (instance != nullptr) {
          instance->nonReclaimableSampleCount += by;
        }
      }
    };
    adjust(-1);
    if (nonReclaimable) {
      // A mark that points at the sample being removed would name a sample that no longer exists,
      // so it moves on by one: firstUnackSn 12 becomes 13 when sample 12 goes. A mark that points
      // elsewhere is left alone.
      for (REDASequenceNumber *sn : {&me_->firstUnackSn, &me_->firstNotElapsedSn}) {
        if (REDASequenceNumber_compare(*sn, info->sn) == 0) {
          REDASequenceNumber_plusplus(sn);
        }
      }
    }
    int32_t sr = 0;
    int32_t ir = 0;
    if (!WriterHistoryOdbcPlugin_checkRemoveSample(&sr, &ir, me_, sample, 0, 0)) {
      logFatal(method_, "remove sample");
      // The sample survived the failed removal, so the counts and both marks go back to what they
      // were.
      if (!sr) {
        adjust(+1);
        me_->firstUnackSn = firstUnack;
        me_->firstNotElapsedSn = firstNotElapsed;
      }
      return false;
    }
    drop(info);
    *sampleReusable |= sr;
    *instanceReusable |= ir;
    // Equal counts mean that the instance has no stored sample left, which makes it a candidate
    // for removal. With 2 samples left of which 2 are not in the database the check is made; with
    // 3 left and 2 not in the database, one row remains and it is skipped.
    if (isKeyed(me_) && instance != nullptr &&
        static_cast<int64_t>(instance->sampleCount) == instance->notInDbSampleCount) {
      ir = 0;
      if (!WriterHistoryOdbcPlugin_checkRemoveInstance(&ir, me_, instance, 1)) {
        logFatal(method_, "remove instance");
        return false;
      }
      *instanceReusable |= ir;
    }
    return true;
  }

  // For a sample that exists only as a row and as sample information. The database part is
  // finished first; the counts in memory follow only after it succeeded, so a failed delete leaves
  // them matching the rows.
  bool removeStored(WriterHistoryOdbcSampleInfo *info, int32_t *sampleReusable, int32_t *instanceReusable) {
    WriterHistoryOdbcInstance *instance = info->instance;
    // The delete statement takes its sn from the history's target sn, which has to be set before
    // it runs.
    WriterHistoryOdbc_setTargetSn(me_, info->sn);
    if (!execute(me_, me_->deleteSampleStmt, method_, "delete sample")) {
      return false;
    }
    // The instance row when this was its last stored sample, the WH row when it was the history's
    // last one, and the commit; a failure rolls back.
    if (!WriterHistoryOdbc_updateRowsAfterSampleDelete(me_, isKeyed(me_) ? instance : nullptr, 1, method_)) {
      return false;
    }
    *sampleReusable = 1;
    if (instance != nullptr) {
      --instance->sampleCount;
      // Comes after the decrement, as the instance belongs in the list of empty ones only by its
      // new count.
      WriterHistoryOdbc_moveToEmptyList(me_, instance);
    }
    setSampleCount(me_, me_->sampleCount - 1);
    // Has to be asked before drop, which ends the life of the info that holds the sn. In a
    // VOLATILE history the answer is not needed, since its stored rows all count as
    // non-reclaimable.
    if (isVolatile(me_) || WriterHistoryOdbcPlugin_isNonReclaimableSampleSn(me_, &info->sn)) {
      --me_->nonReclaimableSampleCount;
      --me_->protocolUnackedSampleCount;
      if (instance != nullptr) {
        --instance->nonReclaimableSampleCount;
      }
    }
    drop(info);
    // Runs last because the instance may be released here; the counts and lists above still needed
    // it.
    if (isKeyed(me_) && instance != nullptr) {
      int32_t ir = 0;
      if (!WriterHistoryOdbcPlugin_checkRemoveInstance(&ir, me_, instance, 1)) {
        logFatal(method_, "check for instance removal");
        return false;
      }
      *instanceReusable |= ir;
    }
    return true;
  }

  History *me_;
  const char *method_;
  bool atHead_ = true;  // no sample that stays has been passed yet
};

// Lifespan pruning by inMemoryState; the sample-reusable result.
bool prune(History *me, int32_t *sampleReusable) {
  int32_t instanceReusable = 0;
  return (me->inMemoryState ? WriterHistoryOdbcPlugin_pruneLifespanWithInMemoryState(sampleReusable,
                                                                                       &instanceReusable, me)
                            : WriterHistoryOdbcPlugin_pruneLifespan(sampleReusable, &instanceReusable, me)) != 0;
}

// The entry checks of the method-table operations after the precondition.
bool refused(History *me, const char *method, bool repair) {
  return WriterHistoryOdbc_refuseInErrorState(me, method) || (repair && !WriterHistoryOdbc_repairState(me, method));
}

// Keep duration elapsed for a cached sample: its next state, or its removal.
bool ageCachedSample(History *me, WriterHistoryOdbcSample *sample, int32_t *reusable, const char *method) {
  const uint8_t s = sample->sampleState;
  // Counted as non-reclaimable before this step.
  const bool wasNonReclaimable = WriterHistoryOdbcPlugin_isNonReclaimableSample(me, sample, 0) != 0;
  // Done before the eligibility test, so the sample counts as durably acknowledged from here on
  // even when its state does not allow more. Values other than 0 are left as they are.
  if (sample->isDurAck == 0) {
    sample->isDurAck = 1;
  }
  const bool eligible = (s == ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP && !me->keepDurationModeAckRequired) ||
                        s == ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_ELAPSED ||
                        s >= ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE;
  // A KEEP sample gets here when acknowledgements are still required. Its time is up but it stays
  // non-reclaimable, so it moves to ELAPSED and no counter changes.
  if (!eligible) {
    if (s == ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP) {
      sample->sampleState = ZOVA_WRITERHISTORY_SAMPLE_STATE_ELAPSED;
    }
    return true;
  }
  bool removed = false;
  // Tested after isDurAck was raised above, so a sample that lacked just that one can be removed
  // in this same step.
  if (isVolatile(me) && sample->isAppAck == 1 && sample->isDurAck == 1) {
    int32_t sr = 0;
    int32_t ir = 0;
    if (!WriterHistoryOdbcPlugin_checkRemoveSample(&sr, &ir, me, sample, 1, 1)) {
      logFatal(method, "remove sample");
      return false;
    }
    removed = sr != 0;
    *reusable |= sr;
  } else if (s < ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE) {
    sample->sampleState = ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE;
  }
  // A released sample is gone: nothing of it is read any more.
  if (removed || !sample->stored) {
    // Rows are counted by the statements; these are not. A sample that was reclaimable already, or
    // still waits for an acknowledgement, keeps its place in the count.
    if (wasNonReclaimable && (removed || WriterHistoryOdbcPlugin_isNonReclaimableSample(me, sample, 0) == 0)) {
      --me->nonReclaimableSampleCount;
    }
    if (s < ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE) {
      --me->protocolUnackedSampleCount;
    }
    me->firstAvailableSn = SN_UNKNOWN;
  }
  return true;
}

// The state changes of the rows whose keep duration elapsed: c rows left the protocol-unacknowledged
// states, r rows left the non-reclaimable count.
bool ageRows(History *me, SQLLEN *c, SQLLEN *r, const char *method) {
  const bool acks = withAcknowledgements(me) != 0;
  SQLLEN n = 0;
  const auto ifAck = [&](SQLHSTMT statement, const char *action) {
    if (!acks) {
      return true;
    }
    if (!executeChange(me, statement, &n, method, action)) {
      return false;
    }
    *c += n;
    *r += n;
    return true;
  };
  const auto toPossible = [&](SQLHSTMT statement, const char *action) {
    if (!executeChange(me, statement, &n, method, action)) {
      return false;
    }
    *c += n;
    if (!acks) {
      *r += n;
    }
    return true;
  };
  // KEEP to ELAPSED frees nothing, so its row count is not asked for and neither c nor r changes.
  if (me->keepDurationModeAckRequired) {
    if (!execute(me, me->changeKeepToElapsedForKeepDurationStmt, method,
                 "change sample states from keep to elapsed")) {
      return false;
    }
  } else if (!ifAck(me->changeKeepToKeepIfPossibleForKeepDurationIfAckStmt,
                    "change sample states from keep to if_possible") ||
             !toPossible(me->changeKeepToPossibleForKeepDurationStmt,
                         "change sample states from keep to if_possible (or delete samples for volatile durability)")) {
    return false;
  }
  // Runs in both modes: a row in the NOT_ELAPSED state was waiting for its keep duration alone, so
  // it can move on whether or not acknowledgements are required.
  return ifAck(me->changeNotElapsedToKeepIfPossibleForKeepDurationIfAckStmt,
               "change sample states from not_elapsed to if_possible") &&
         toPossible(me->changeNotElapsedToPossibleForKeepDurationStmt,
                    "change sample states from not_elapsed to if_possible (or delete samples for volatile durability)");
}

// The oldest sample whose keep duration has not elapsed, and when it elapses.
int32_t findOldestNotElapsed(History *me, REDASequenceNumber *sn_out, QEXNtpTime *time_out, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  SQLHSTMT statement = me->findOldestNonExpiredSampleStmt;
  if (!execute(me, statement, method, "select oldest keep-duration non-elapsed sample")) {
    return FAILURE;
  }
  const int fetched =
      WriterHistoryBookkeeping_fetch(cx, statement, method, "fetch oldest keep-duration non-elapsed sample");
  int32_t result = OK;
  if (fetched < 0) {
    result = FAILURE;
  } else if (fetched == 0) {
    *sn_out = me->nextSn;
    if (time_out != nullptr) {
      *time_out = INFINITE_TIME;
    }
  } else if (!WriterHistoryOdbcPlugin_copyBigintsToSample(me, me->odbcSample)) {
    logFatal(method, "copy sample bigints");
    result = FAILURE;
  } else {
    *sn_out = me->odbcSample->parent.sn;
    if (time_out != nullptr) {
      *time_out = addOrInfinite(me->odbcSample->parent.receptionTime, me->sampleKeepDuration);
    }
  }
  // Closed on each path after a successful execute, failed fetches included: ODBC refuses to
  // execute a statement again while its cursor is open. A failed close turns the result into a
  // failure.
  const SQLRETURN rc = cx->driver.SQLFreeStmt(statement, SQL_CLOSE);
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement, cx, 0, 1,
                                               method, "close cursor")) {
    result = FAILURE;
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Method-table operations

int32_t WriterHistoryOdbcPlugin_setLifespan(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                            const QEXNtpTime *lifespanDuration_in, const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_setLifespan";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || self->classId != (2) || lifespanDuration_in == ((void *)0),
                      return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return PRECONDITION);
  History *me = historyOf(history_in);
  if (!enterWithNow(me, now_in, METHOD)) {
    return FAILURE;
  }
  const int order = QEXNtpTime_compare(*lifespanDuration_in, me->property.lifespan);
  if (order == 0) {
    return OK;
  }
  int32_t reusable = 0;
  // With now 100 s and a change from 10 s to 20 s, a sample of 85 s expired at 95 s. Pruned after
  // the change, the threshold would be 80 s and the sample would come back to life. On failure the
  // old lifespan stays and the history enters its error state, in which later operations are
  // refused.
  if (order > 0 && !prune(me, &reusable)) {
    // What expired under the shorter lifespan goes before the longer one applies.
    logFatal(METHOD, "prune lifespan expired samples (lifespan has not been set)");
    me->inErrorState.store(1);
    return FAILURE;
  }
  me->property.lifespan = *lifespanDuration_in;
  // A shorter lifespan has to be stored first, since the threshold is computed from the stored
  // value. A failed prune is logged without undoing the setting, and the operation still returns
  // OK.
  if (order < 0 && !prune(me, &reusable)) {
    WriterHistoryOdbcPlugin_logError(METHOD, "prune lifespan expired samples (lifespan has been set)");
  }
  return OK;
}

// stopAtFirst is ignored; the prune runs to its end. samplesReusable_out is 0 unless the prune
// released something, also when the operation is refused by the entry checks.
int32_t WriterHistoryOdbcPlugin_pruneLifespanExpiredSamples(ZOVA_WriterHistory_Plugin *self,
                                                            int32_t *samplesReusable_out,
                                                            ZOVA_WriterHistory_Handle *history_in,
                                                            const QEXNtpTime *now_in, int32_t /*stopAtFirst*/) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_pruneLifespanExpiredSamples";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, samplesReusable_out == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return PRECONDITION);
  *samplesReusable_out = 0;
  History *me = historyOf(history_in);
  if (!enterWithNow(me, now_in, METHOD)) {
    return FAILURE;
  }
  // With an infinite lifespan nothing can expire, so the database is not touched.
  if (QEXNtpTime_isInfinite(&me->property.lifespan)) {
    return OK;
  }
  if (!prune(me, samplesReusable_out)) {
    logFatal(METHOD, "prune lifespan");
    me->inErrorState.store(1);
    return FAILURE;
  }
  return OK;
}

// Stores the new bounds and pulls the current keep duration into them: with bounds of 5 s and 30
// s, a current 2 s becomes 5 s, 40 s becomes 30 s and 10 s stays. No sample is aged here; the new
// duration takes effect at the next keep-duration update.
int32_t WriterHistoryOdbcPlugin_setSampleKeepDuration(ZOVA_WriterHistory_Plugin *self,
                                                      ZOVA_WriterHistory_Handle *history_in,
                                                      const QEXNtpTime *minKeepDuration_in,
                                                      const QEXNtpTime *maxKeepDuration_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_setSampleKeepDuration";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, minKeepDuration_in == ((void *)0) || maxKeepDuration_in == ((void *)0),
                      return PRECONDITION);
  History *me = historyOf(history_in);
  if (refused(me, METHOD, false)) {
    return FAILURE;
  }
  me->property.minKeepDuration = *minKeepDuration_in;
  me->property.maxKeepDuration = *maxKeepDuration_in;
  if (QEXNtpTime_compare(me->sampleKeepDuration, me->property.minKeepDuration) < 0) {
    me->sampleKeepDuration = me->property.minKeepDuration;
  } else if (QEXNtpTime_compare(me->sampleKeepDuration, me->property.maxKeepDuration) > 0) {
    me->sampleKeepDuration = me->property.maxKeepDuration;
  }
  return OK;
}

// The given duration replaces the current one as it stands and applies from the next keep-duration
// update on. The session id is not used, as the history has one keep duration for all sessions.
int32_t WriterHistoryOdbcPlugin_scaleSampleKeepDuration(ZOVA_WriterHistory_Plugin *self,
                                                        ZOVA_WriterHistory_Handle *history_in, int32_t /*sessionId*/,
                                                        const QEXNtpTime *keep_duration_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_scaleSampleKeepDuration";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, keep_duration_in == ((void *)0), return PRECONDITION);
  History *me = historyOf(history_in);
  if (refused(me, METHOD, false)) {
    return FAILURE;
  }
  me->sampleKeepDuration = *keep_duration_in;
  return OK;
}

// Turning the mode off releases the held samples once and ends there; in the other cases the new
// settings are stored and the samples are aged at the current time. sessionId_in has to be
// non-null, because the update refuses a null one and that failure puts the history into its error
// state.
int32_t WriterHistoryOdbcPlugin_setSampleKeepDurationMode(ZOVA_WriterHistory_Plugin *self,
                                                          ZOVA_WriterHistory_Handle *history_in,
                                                          int32_t sessionCount_in, const int32_t *sessionId_in,
                                                          int32_t acksAwaited, int32_t keepDurationMode) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_setSampleKeepDurationMode";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || history_in == ((void *)0), return PRECONDITION);
  History *me = historyOf(history_in);
  if (refused(me, METHOD, true)) {
    return FAILURE;
  }
  // Turning the mode off releases every hold: at the infinite time every finite keep duration has
  // elapsed.
  const bool released = !keepDurationMode && me->keepDurationMode;
  // Has to run while keepDurationMode is still on, since the database update returns at once when
  // it is off. It also still works under the old acknowledgement setting, which is replaced
  // further down.
  if (released && WriterHistoryOdbcPlugin_updateSampleKeepDurationI(me, sessionCount_in, sessionId_in,
                                                                     &INFINITE_TIME) != OK) {
    logFatal(METHOD, "prune sample keep duration");
    me->inErrorState.store(1);
    return FAILURE;
  }
  me->keepDurationMode = keepDurationMode;
  // Only ever set here and not cleared when the mode goes off, so it records that the mode has
  // been on at some time.
  if (keepDurationMode) {
    me->keepDurationModeUsed = 1;
  }
  me->keepDurationModeAckRequired = acksAwaited;
  // Refreshes me->now from the history's clock for the update below. The new mode is already
  // stored at this point, so a failure puts the history into its error state.
  if (!enterWithNow(me, nullptr, METHOD)) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  if (released) {
    return OK;
  }
  if (WriterHistoryOdbcPlugin_updateSampleKeepDurationI(me, sessionCount_in, sessionId_in, &me->now) != OK) {
    logFatal(METHOD, "prune sample keep duration");
    me->inErrorState.store(1);
    return FAILURE;
  }
  return OK;
}

// Ages the samples up to the given time and reports the oldest one still held and when its
// duration elapses. Any failure of the update puts the history into its error state, because
// counters and rows may have changed in part.
int32_t WriterHistoryOdbcPlugin_checkSampleKeepDuration(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                        REDASequenceNumber *sn_out,
                                                        QEXNtpTime *nextExpirationTime_out,
                                                        ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                        const int32_t *sessionId_in,
                                                        const QEXNtpTime *expiration_time_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_checkSampleKeepDuration";
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || sn_out == ((void *)0) || samplesReusable_out == ((void *)0) ||
                          history_in == ((void *)0) || sessionId_in == ((void *)0) ||
                          expiration_time_in == ((void *)0) || self->classId != (2),
                      return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, nextExpirationTime_out == ((void *)0), return PRECONDITION);
  *samplesReusable_out = 0;
  History *me = historyOf(history_in);
  if (refused(me, METHOD, true)) {
    return FAILURE;
  }
  // With the mode off nothing is aged: sn_out and nextExpirationTime_out keep what the caller had
  // in them, and just samplesReusable_out is set, to 0.
  if (!me->keepDurationMode) {
    return OK;
  }
  const int32_t result =
      me->inMemoryState
          ? WriterHistoryOdbcPlugin_updateSampleKeepDurationWithInMemoryState(
                me, samplesReusable_out, sn_out, nextExpirationTime_out, sessionCount_in, sessionId_in,
                expiration_time_in)
          : WriterHistoryOdbcPlugin_updateSampleKeepDuration(me, samplesReusable_out, sn_out, nextExpirationTime_out,
                                                             sessionCount_in, sessionId_in, expiration_time_in);
  if (result != OK) {
    logFatal(METHOD, "prune sample keep duration");
    me->inErrorState.store(1);
    return FAILURE;
  }
  return OK;
}

// ---------------------------------------------------------------------------------------------
// Lifespan pruning

int WriterHistoryOdbcPlugin_pruneLifespan(int32_t *sampleReusable_out, int32_t *instanceReusable_out,
                                          WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_pruneLifespan";
  WHODBC_PRECONDITION(METHOD,
                      sampleReusable_out == ((void *)0) || instanceReusable_out == ((void *)0) ||
                          hnd_in == ((void *)0),
                      return 0);
  History *me = hnd_in;
  int32_t sampleReusable = 0;
  int32_t instanceReusable = 0;
  *sampleReusable_out = 0;
  *instanceReusable_out = 0;
  if (QEXNtpTime_isInfinite(&me->property.lifespan)) {
    return 1;
  }
  // A sample expires when its time is not later than now minus the lifespan: with now 100 s and a
  // lifespan of 30 s the threshold is 70 s. The statements use the stored form, the cache walk
  // compares the time itself.
  me->lifespanThreshold = QEXNtpTime_subtract(me->now, me->property.lifespan);
  me->lifespanThresholdParam = WriterHistoryOdbc_timeToBigint(&me->lifespanThreshold);
  // A single-instance history has no instance cache to go through; its rows are covered by the
  // statement below.
  if (!pruneCachedSamples(me, &sampleReusable, &instanceReusable, METHOD) ||
      (isKeyed(me) && !pruneCachedInstances(me, &sampleReusable, &instanceReusable, METHOD))) {
    return 0;
  }
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  me->lifespanThresholdParam = WriterHistoryOdbc_timeToBigint(&me->lifespanThreshold);
  SQLLEN n = 0;
  // The WH row check relies on the sample count before the deletion, so the counters are corrected
  // only after this chain and its commit.
  if (!executeChange(me, me->pruneLifespanExpiredStmt, &n, METHOD, "prune lifespan") ||
      !updateWriterHistoryRowWhenEmpty(me, n, METHOD) || !commit(me, METHOD)) {
    WriterHistoryOdbcPlugin_rollbackTx(cx);
    return 0;
  }
  if (n > 0) {
    sampleReusable = 1;
    if (!afterStatementPrune(me, nullptr, n, METHOD)) {
      return 0;
    }
    // afterStatementPrune was given no instance, so the sample count of the only instance is
    // lowered here.
    if (!isKeyed(me)) {
      if (isVolatile(me)) {
        me->odbcInstance->nonReclaimableSampleCount -= static_cast<int32_t>(n);
      }
      me->odbcInstance->sampleCount -= static_cast<uint32_t>(n);
    }
  }
  if (isKeyed(me)) {
    int32_t ir = 0;
    // Comes last, when the prunes above may have left instances without samples.
    if (!WriterHistoryOdbcPlugin_deleteUnusedInstances(&ir, me, 0)) {
      logFatal(METHOD, "delete unused instances");
      return 0;
    }
    instanceReusable |= ir;
  }
  *sampleReusable_out = sampleReusable;
  *instanceReusable_out = instanceReusable;
  return 1;
}

// The same pruning for a history that keeps information on its samples in memory, where the walk
// finds the expired ones without a search in the database. Unlike the other form, it reports what
// became reusable even when the walk fails part of the way.
int WriterHistoryOdbcPlugin_pruneLifespanWithInMemoryState(int32_t *sampleReusable_out,
                                                           int32_t *instanceReusable_out,
                                                           WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_pruneLifespanWithInMemoryState";
  WHODBC_PRECONDITION(METHOD,
                      sampleReusable_out == ((void *)0) || instanceReusable_out == ((void *)0) ||
                          hnd_in == ((void *)0) || !hnd_in->inMemoryState,
                      return 0);
  History *me = hnd_in;
  *sampleReusable_out = 0;
  *instanceReusable_out = 0;
  // Done ahead of the lifespan test and thus with an infinite lifespan too. The walk needs it
  // because it takes each entry of the list for an existing sample.
  if (!WriterHistoryOdbc_removeInvalidSampleInfo(me)) {
    logFatal(METHOD, "remove invalid sample info");
    return 0;
  }
  if (QEXNtpTime_isInfinite(&me->property.lifespan)) {
    return 1;
  }
  me->lifespanThreshold = QEXNtpTime_subtract(me->now, me->property.lifespan);
  me->lifespanThresholdParam = WriterHistoryOdbc_timeToBigint(&me->lifespanThreshold);
  int32_t sampleReusable = 0;
  int32_t instanceReusable = 0;
  InMemoryPrune walk(me, METHOD);
  const int result = walk.run(&sampleReusable, &instanceReusable);
  *sampleReusable_out = sampleReusable;
  *instanceReusable_out = instanceReusable;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Keep duration

int32_t WriterHistoryOdbcPlugin_updateSampleKeepDuration(WriterHistoryOdbcHistory *hnd_in,
                                                         int32_t *samplesReusable_out, REDASequenceNumber *sn_out,
                                                         QEXNtpTime *firstNonElapsedTimestamp_out,
                                                         int32_t /*sessionCount_in*/, const int32_t *sessionId_in,
                                                         const QEXNtpTime *expiration_time_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_updateSampleKeepDuration";
  WHODBC_PRECONDITION(METHOD,
                      hnd_in == ((void *)0) || samplesReusable_out == ((void *)0) ||
                          expiration_time_in == ((void *)0) || sessionId_in == ((void *)0),
                      return PRECONDITION);
  History *me = hnd_in;
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  *samplesReusable_out = 0;
  if (!me->keepDurationMode) {
    return OK;
  }
  // An infinite keep duration gives the threshold 0, so a sample with a later reception time does
  // not elapse. Otherwise, with an expiration time of 100 s and a keep duration of 5 s, samples
  // received up to and including 95 s have elapsed.
  me->keepDurationThreshold = QEXNtpTime_isInfinite(&me->sampleKeepDuration)
                                  ? QEXNtpTime{0, 0}
                                  : QEXNtpTime_subtract(*expiration_time_in, me->sampleKeepDuration);
  me->keepDurationThresholdParam = WriterHistoryOdbc_timeToBigint(&me->keepDurationThreshold);

  int32_t cachedReusable = 0;
  const bool aged = WriterHistoryOdbc_walkSampleCache(me, METHOD, [&](WriterHistoryOdbcSample *sample) {
    // The walk ends at the first sample still within its keep duration; those with a higher sn are
    // taken to be at least as new.
    if (QEXNtpTime_compare(sample->parent.receptionTime, me->keepDurationThreshold) > 0) {
      return -1;
    }
    return ageCachedSample(me, sample, &cachedReusable, METHOD) ? 1 : 0;
  });
  if (!aged) {
    return FAILURE;
  }

  SQLLEN c = 0;
  SQLLEN r = 0;
  // In a VOLATILE history the r rows were deleted, so the WH row may have to keep the last sn. In
  // the others they only changed state and their rows remain.
  if (!ageRows(me, &c, &r, METHOD) ||
      (isVolatile(me) && !updateWriterHistoryRowWhenEmpty(me, r, METHOD))) {
    WriterHistoryOdbcPlugin_rollbackTx(cx);
    return FAILURE;
  }
  // With c 5 and r 2, the non-reclaimable count falls from 10 to 8 and the protocol-unacknowledged
  // count from 6 to 1. The sample count falls by r in a VOLATILE history alone, as only there the
  // rows are gone.
  if (r > 0) {
    *samplesReusable_out = 1;
    if (isVolatile(me)) {
      setSampleCount(me, me->sampleCount - static_cast<int32_t>(r));
      me->firstAvailableSn = SN_UNKNOWN;
    }
    me->nonReclaimableSampleCount -= static_cast<int32_t>(r);
  }
  if (c > 0) {
    me->protocolUnackedSampleCount -= static_cast<int32_t>(c);
  }
  if (cachedReusable) {
    *samplesReusable_out = 1;
  }
  // With a period of zero, durable acknowledgements are not collected for later: they are brought
  // up to date at once, within the same transaction as the aging above.
  if (me->ackPeriod.sec == 0 && me->ackPeriod.frac == 0) {
    int32_t durReusable = 0;
    if (WriterHistoryOdbcPlugin_changeDurAckState(me, &durReusable, 0, 0) != OK) {
      logFatal(METHOD, "change dur ack state");
      WriterHistoryOdbcPlugin_rollbackTx(cx);
      return FAILURE;
    }
    if (durReusable) {
      *samplesReusable_out = 1;
    }
  }
  if (!commit(me, METHOD)) {
    WriterHistoryOdbcPlugin_rollbackTx(cx);
    return FAILURE;
  }
  // The rows a VOLATILE history deleted by statement include samples outside the cache: their
  // instances hold fewer samples now.
  if (isVolatile(me) && !WriterHistoryOdbcPlugin_recountInstanceSamples(me, r, METHOD)) {
    return FAILURE;
  }
  if (isKeyed(me)) {
    int32_t ir = 0;
    // Has to follow the recount, which finds the instances that became empty. The instance result
    // is not handed on, as the operation reports samples only.
    if (!WriterHistoryOdbcPlugin_deleteUnusedInstances(&ir, me, 0)) {
      logFatal(METHOD, "delete unused instances");
      return FAILURE;
    }
  }
  // Without sn_out there is nobody to report to and the query is saved; updateSampleKeepDurationI
  // uses it this way.
  if (sn_out == nullptr) {
    return OK;
  }
  return findOldestNotElapsed(me, sn_out, firstNonElapsedTimestamp_out, METHOD);
}

// Leaves the aging to the routine that moves the first non-reclaimable sn, which works on the
// in-memory state. Just the first session id is passed on, so sessionId_in must point to at least
// one; the count is not used.
int32_t WriterHistoryOdbcPlugin_updateSampleKeepDurationWithInMemoryState(
    WriterHistoryOdbcHistory *hnd_in, int32_t *samplesReusable_out, REDASequenceNumber *sn_out,
    QEXNtpTime *firstNonElapsedTimestamp_out, int32_t /*sessionCount_in*/, const int32_t *sessionId_in,
    const QEXNtpTime *expiration_time_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_updateSampleKeepDurationWithInMemoryState";
  WHODBC_PRECONDITION(METHOD,
                      hnd_in == ((void *)0) || samplesReusable_out == ((void *)0) ||
                          expiration_time_in == ((void *)0) || sessionId_in == ((void *)0),
                      return PRECONDITION);
  if (WriterHistoryOdbcPlugin_adjustFirstNonReclaimableSnWithInMemoryState(
          hnd_in, samplesReusable_out, sn_out, firstNonElapsedTimestamp_out, nullptr, *sessionId_in,
          expiration_time_in) != OK) {
    logFatal(METHOD, "adjust first non reclaimable sn");
    return FAILURE;
  }
  return OK;
}

// For callers that want the aging but none of its results: the reusable flag is dropped, and the
// null outputs tell the update not to look for the oldest held sample. The caller has to handle a
// failure, including the error state.
int32_t WriterHistoryOdbcPlugin_updateSampleKeepDurationI(WriterHistoryOdbcHistory *hnd, int32_t sessionCount_in,
                                                          const int32_t *sessionId_in,
                                                          const QEXNtpTime *expiration_time_in) {
  int32_t reusable = 0;
  return hnd->inMemoryState
             ? WriterHistoryOdbcPlugin_updateSampleKeepDurationWithInMemoryState(
                   hnd, &reusable, nullptr, nullptr, sessionCount_in, sessionId_in, expiration_time_in)
             : WriterHistoryOdbcPlugin_updateSampleKeepDuration(hnd, &reusable, nullptr, nullptr, sessionCount_in,
                                                                sessionId_in, expiration_time_in);
}
